// The pair-scan task of the Collisions view: the view's state held by the application, the task that keeps
// the shown scan current (started again when the font, the current master or the tolerance
// changes, streamed batch by batch while it runs), its summary counts and its status line.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/session/session.h"
#include "app/tache/tache.h"
#include "app/ui/collide/collide.h"

namespace quillery::platform {
class Frame;
}

namespace quillery::ui::collide {

// How often the frame is drawn again while a scan runs.
inline constexpr auto repaint_interval = std::chrono::milliseconds(100);

// The body run on the scan thread: `scan_pairs_thread` unless a test puts a scripted one here.
using Scanner = std::function<std::expected<ScanResult, std::string>(
    model::Font, std::string, double, progress::Progress&, std::shared_ptr<BatchChannel>)>;

struct CollideState {
    CollideState() = default;
    CollideState(const CollideState&) = delete;
    CollideState& operator=(const CollideState&) = delete;
    // A scan still running when the state goes stops at its next check.
    ~CollideState() {
        if (task) task->cancel();
    }

    std::optional<std::pair<std::string, std::string>> selected;
    std::uint64_t last_ms = 0;  // the last scan that finished with a result
    std::optional<tache::Tache<ScanResult>> task;
    std::shared_ptr<BatchChannel> batches;
    std::chrono::steady_clock::time_point sorted_at;
    bool unsorted = false;  // batches were added since `sorted_at`
    // The key of the shown result.
    std::string shown_master;
    std::uint64_t shown_revision = 0;
    double shown_tolerance = 0.0;
    // Shared with whoever draws it in this frame; changed only after copying it when it is
    // shared, so a reader's list never moves under it.
    std::shared_ptr<ScanResult> result;
    double tolerance = 0.0;  // font units
    CollideFilter filter = CollideFilter::All;
    // The view drew a running scan: the frame asks for another one soon.
    bool repaint_soon = false;
    Scanner scanner;
};

// Every frame in which the view or one of its sections is drawn, before drawing: starts a scan
// when the key of the shown result is stale, takes the batches that arrived and the final
// answer. Cheap when nothing changed.
void scan_task(app::Session& session, CollideState& st);
// (scanned, found, settled) of the shown result.
Summary summary(const app::Session& session, const CollideState& st);
// The running scan as the drawings show it; none when no scan runs.
std::optional<Running> running(const CollideState& st);
// The control bar's scan line, or the running scan's progress with its Cancel button: asks the
// frame to come back soon while the scan runs, and cancels it when asked.
void scan_status(app::Session& session, CollideState& st, platform::Frame& frame, const theme::Palette& palette,
                 std::uint64_t scanned);
// What Cancel does: ends the task and keeps the pairs found so far, sorted, under the same key.
void cancel_scan(app::Session& session, CollideState& st);

// ---- The view's glue (glue_view.cpp; the drawing is view.cpp and sections.cpp) ----

// Draws the Collisions view into the central area and applies what its rows asked for.
void view(app::Session& session, CollideState& st);
// Records, changes or withdraws (no kind) the pair's answer. The whole-font step is kept only
// when the font changed; an answer over a current result does not start a new scan.
void apply_fix(app::Session& session, CollideState& st, std::string_view first, std::string_view second,
               std::optional<FixKind> kind);
// Opens the pair's line in the glyph editor; nothing happens when none of its glyphs exists.
void open_pair(app::Session& session, std::string_view first, std::string_view second);
// A copy of the selected pair of the shown result; none when it is not there.
std::optional<ScanPair> selected_pair(const CollideState& st);
// The inspector's Pair and Languages tabs, the bottom dock's Features and Log tabs, with what
// they ask for applied.
void pair_section(app::Session& session, CollideState& st);
void languages_section(app::Session& session, CollideState& st);
void features_section(app::Session& session);
void log_section(app::Session& session, CollideState& st);
// One text per answer of the font: "T·o Alternate".
std::vector<std::string> collision_fix_lines(const model::Font& font);

}  // namespace quillery::ui::collide

namespace quillery::ui::board {

// The Collisions view's group of the options bar: master, tolerance, filter chips and the scan
// status.
void collide_options(app::Session& session, collide::CollideState& st, platform::Frame& frame);

}  // namespace quillery::ui::board
