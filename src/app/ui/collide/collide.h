// The Collisions view, without the application: the scan thread's body, the batch channel it
// streams through, how streamed batches join the shown result, the summary counts, the texts,
// and the drawing of the view, its options bar and its dock sections. The task that runs the
// scan in the application, and the glue that hands these their figures, is glue.h.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/theme/theme.h"
#include "core/collide/collide.h"

namespace quillery::progress {
struct Progress;
}
namespace quillery::ui::draw {
class GlyphMeshCache;
}

namespace quillery::ui::collide {

using quillery::collide::BatchReport;
using quillery::collide::Fix;
using quillery::collide::FixKind;
using quillery::collide::ScanPair;
using quillery::collide::ScanResult;

// The filter of the pair list.
enum class CollideFilter : std::uint8_t { All = 0, Unsettled = 1, Settled = 2 };

// The channel of batch reports: the scan's workers send concurrently, the interface takes
// everything sent so far without waiting. Whoever drops their handle simply stops taking part.
class BatchChannel {
public:
    void send(BatchReport report);
    std::vector<BatchReport> take();

private:
    std::mutex mutex_;
    std::vector<BatchReport> reports_;
};

// The body of the scan thread: scans `font` (a copy the thread owns) in `master` and sends each
// finished batch through `batches` before answering with the whole result, or with the scan's
// failure text, worded in `english` or French. The batch handle is released before the answer.
std::expected<ScanResult, std::string> scan_pairs_thread(bool english, model::Font font, std::string master,
                                                         double tolerance, progress::Progress& progress,
                                                         std::shared_ptr<BatchChannel> batches);

// The order of the pair list: closest first, then by first and second name in byte order.
// Stable, so pairs that tie on all three keep their order.
void sort_pairs(std::vector<ScanPair>& pairs);

// Adds one streamed batch to the shown result; `cleared` keeps its arrival order.
void add_batch(ScanResult& result, BatchReport report);

struct Summary {
    std::uint64_t scanned = 0;
    std::uint64_t found = 0;
    std::uint64_t settled = 0;  // found pairs the font has an answer for, of either kind
};

// All zero without a result.
Summary summarize(const ScanResult* result, const std::vector<Fix>& fixes);

// ---- The pair list ----

struct NamePairHash {
    std::size_t operator()(const std::pair<std::string, std::string>& p) const;
};
// The (first, second) names of every answer of the font.
using AnsweredSet = std::unordered_set<std::pair<std::string, std::string>, NamePairHash>;
AnsweredSet answered_set(const std::vector<Fix>& fixes);

// The positions of the pairs the filter keeps, in the result's order.
std::vector<std::size_t> visible_indices(const AnsweredSet& answered, const std::vector<ScanPair>& pairs,
                                         CollideFilter filter);

// The kind of the first answer recorded for the pair; none when it has none.
std::optional<FixKind> answer_of(const std::vector<Fix>& fixes, std::string_view first, std::string_view second);

// The glyph editor's line for a pair: A B; A B A_B for a ligature that exists; A.short B A for
// an alternate.
std::vector<std::string> editor_line(const model::Font& font, std::string_view first, std::string_view second,
                                     std::optional<FixKind> answer);

// ---- Texts, in English or in French ----

// Whole units, halves away from zero: "0" for exactly 0, else the sign always written ("+12", "-40").
std::string kern_text(double kern);
// "12 u".
std::string overlap_text(double overlap);
// Where the two glyphs meet, against the master's x-height (none: no such master).
std::string_view contact_text(bool english, double bottom, double top, std::optional<double> x_height);
// "ligature · drawn", "alternate · to draw"; "to do" without an answer.
std::string state_text(bool english, std::optional<FixKind> answer, bool untouched);
// "T·o (-40)".
std::string cleared_pair_text(const ScanPair& pair);
// The footer's three items: what is left to do, what is settled, and the pairs the kerning
// keeps apart (empty when there is none).
std::vector<std::string> footer_items(bool english, std::uint64_t found, std::uint64_t settled,
                                      const std::vector<ScanPair>& cleared);
// What the view says when the scan found no pair.
std::string_view empty_message(bool english, std::uint64_t scanned);
// The note of the Languages tab for the pair and its answer.
std::vector<std::string> languages_note(bool english, std::string_view first, std::string_view second,
                                        std::optional<FixKind> answer);

// The label of the scan task.
std::string_view task_label(bool english);
// A failure of the scan as the status line shows it: the task's label, the colon (after a
// no-break space in French) and the text.
std::string failure_status(bool english, std::string_view label, std::string_view error);
std::string_view cancel_status(bool english);
// The control bar's line when no scan runs: "1200 pairs scanned · kerning applied · 85 ms".
std::string scan_line(bool english, std::uint64_t scanned, std::uint64_t last_ms);

// ---- Drawing (view.cpp, sections.cpp) ----

using NamePair = std::pair<std::string, std::string>;

// A scan that runs: its label, its progress and when it started.
struct Running {
    std::string_view label;
    const progress::Progress* progress = nullptr;
    std::chrono::steady_clock::time_point started;
};

// What the view is handed for one frame.
struct ViewContext {
    const theme::Palette* palette = nullptr;
    bool english = true;
    const model::Font* font = nullptr;
    std::string_view master_id;  // the current master
    std::uint64_t revision = 0;  // of the font, for the glyph meshes
    draw::GlyphMeshCache* meshes = nullptr;
    const ScanResult* result = nullptr;                 // the shown result (never none)
    const std::vector<std::size_t>* visible = nullptr;  // the pairs the filter keeps
    const std::optional<NamePair>* selected = nullptr;
    Summary counts;
    std::optional<Running> task;  // the running scan
};
// What the user asked of the pair list.
struct ViewActions {
    std::optional<NamePair> select;
    std::optional<std::pair<NamePair, std::optional<FixKind>>> answer;  // no kind: withdrawn
    std::optional<NamePair> open;
};
// Draws the view (header, the virtualised list, the footer) into the central area.
ViewActions draw_view(const ViewContext& context);

// The selected pair as the inspector's tabs show it.
struct PairContext {
    const theme::Palette* palette = nullptr;
    bool english = true;
    const model::Font* font = nullptr;
    std::optional<ScanPair> pair;  // none: no collision
    std::optional<double> x_height;  // of the current master
};
struct PairActions {
    std::optional<std::optional<FixKind>> answer;  // an answer button clicked (inner none: withdrawn)
    bool open = false;
};
PairActions draw_pair(const PairContext& context);
void draw_languages(const PairContext& context);
// The bottom dock's Features tab: the generated block of feature code (empty: none yet).
void draw_features(bool english, const theme::Palette& palette, std::string_view code);
struct LogContext {
    const theme::Palette* palette = nullptr;
    bool english = true;
    const model::Font* font = nullptr;
    const ScanResult* result = nullptr;  // none: no result yet
    Summary counts;
    std::uint64_t last_ms = 0;
};
void draw_log(const LogContext& context);

// The options bar's master and tolerance fields.
struct OptionsContext {
    const theme::Palette* palette = nullptr;
    bool english = true;
    const model::Font* font = nullptr;
    std::string_view master_id;
    double tolerance = 0.0;
};
struct OptionsActions {
    std::optional<std::string> master;  // another master chosen
    std::optional<double> tolerance;
};
OptionsActions draw_options(const OptionsContext& context);
// The options bar's filter chips and the scan status after them.
struct FiltersContext {
    const theme::Palette* palette = nullptr;
    bool english = true;
    Summary counts;
    CollideFilter filter = CollideFilter::All;
    std::uint64_t last_ms = 0;
    std::optional<Running> task;
};
struct FiltersActions {
    std::optional<CollideFilter> filter;
    bool cancel = false;
};
FiltersActions draw_filters(const FiltersContext& context);
// The scan line, or the running scan's progress with its Cancel button: true when Cancel was
// clicked.
bool draw_status(bool english, const theme::Palette& palette, const std::optional<Running>& task,
                 std::uint64_t scanned, std::uint64_t last_ms);

}  // namespace quillery::ui::collide
