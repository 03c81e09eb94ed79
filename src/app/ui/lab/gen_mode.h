// The Lab's generative mode on the application: its working style and switches, the preview
// computation on worker threads with the cache of its results, the keys that tell a current
// preview from a stale one, applying the style to one glyph or to every drawn glyph, the
// "lab gen" script words, and the ghost painter shared with the other canvases.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/generative/generative.h"
#include "core/geom/geom.h"
#include "core/model/declarations.h"
#include "app/ui/draw/draw.h"

struct ImDrawList;

namespace quillery::app {
class Session;
}  // namespace quillery::app

namespace quillery::ui::lab {
struct LabState;
}  // namespace quillery::ui::lab

namespace quillery::ui::generative {

using quillery::generative::GenParams;
using quillery::generative::GenStyle;
using ui::lab::LabState;


// The byte string a key is hashed from: numbers as 8 little-endian bytes (floating point
// as its bit pattern), or values in a fixed text form each closed by the byte 0xFF.
class KeyBytes {
public:
    KeyBytes& word(std::uint64_t v);
    KeyBytes& bits(double v);
    KeyBytes& raw(std::string_view text);
    // Text forms, each followed by 0xFF.
    KeyBytes& text_number(std::uint64_t v);
    KeyBytes& text_string(std::string_view s);
    KeyBytes& text_bool(bool b);
    KeyBytes& text_index(std::optional<std::size_t> i);
    std::uint64_t hash() const;

private:
    std::vector<std::uint8_t> bytes_;
};

// The style parameters fed to a key: kind, the four settings, variation and seed, and the
// twelve model values only for Inflate (so the model of another style changes no key).
void hash_params(KeyBytes& out, const GenParams& params);

// The style cells in the order the models panel shows them and the previews are computed.
inline constexpr GenStyle STYLE_ORDER[17] = {
    GenStyle::Inflate, GenStyle::Stripes, GenStyle::Hatch,  GenStyle::Halftone, GenStyle::Rings,  GenStyle::Neon,
    GenStyle::Wire,    GenStyle::Slices,  GenStyle::Shards, GenStyle::Voronoi,  GenStyle::Extrude, GenStyle::Shadow,
    GenStyle::Stencil, GenStyle::Rough,   GenStyle::Zigzag, GenStyle::Truchet,  GenStyle::Pixels};
// The identifier of a style in script lines ("Stripes", "Hatch", …).
std::string_view style_identifier(GenStyle style);

// A preview cell: one glyph of the grid, or one style tile showing the Lab glyph.
struct CellKey {
    bool style = false;
    std::size_t value = 0;  // glyph index, or the style byte
    static CellKey glyph(std::size_t g) { return {false, g}; }
    static CellKey of_style(GenStyle s) { return {true, static_cast<std::size_t>(s)}; }
    friend bool operator==(const CellKey&, const CellKey&) = default;
};
struct CellKeyHash {
    std::size_t operator()(const CellKey& k) const noexcept { return std::hash<std::size_t>{}(k.value * 2 + (k.style ? 1 : 0)); }
};

// One unit of preview work, and what it gives.
struct Job {
    CellKey key;
    std::uint64_t thumb = 0;  // the key of the drawing and parameters it is made from
    std::size_t glyph = 0;    // whose drawing is the source
    GenParams params;         // already varied for that glyph
};
struct Result {
    CellKey key;
    geom::BezPath path;
    std::vector<model::Contour> contours;
    std::vector<model::Contour> source;
    std::uint64_t thumb = 0;
    ui::draw::KeptFill fill;  // of `path`, made by the view
};

// Preview threads alive in this process (each computation's own thread and its workers).
std::size_t live_preview_threads();

// A running preview computation on a copy of the font. Its thread shares the jobs one by one
// among `workers` threads through an atomic index, sends each result into a queue the view
// drains, counts finished jobs, stops at the cancel flag and calls `wake` after each result.
// Destroying it cancels it and joins its threads.
class Worker {
public:
    Worker(std::vector<Job> jobs, std::shared_ptr<const model::Font> font, std::string master_id,
           bool from_background, std::uint64_t run_key, std::size_t workers, std::function<void()> wake);
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // The results received so far, without waiting.
    std::vector<Result> drain();
    std::size_t done() const;
    std::size_t total() const { return total_; }
    bool finished() const { return done() >= total_; }
    // Its thread and workers have all returned.
    bool ended() const;
    void cancel();
    std::uint64_t run_key() const { return run_key_; }

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
    std::uint64_t run_key_ = 0;
    std::size_t total_ = 0;
    std::thread thread_;
};

// The Lab's generative state, held by the application; the Lab glyph is the application's Lab
// glyph, which both modes share. Stopping or destroying it stops and joins every preview thread
// it started.
struct LabGenState {
    GenParams params = [] {
        GenParams p = GenParams::defaults(GenStyle::Stripes);
        p.seed = 7;
        return p;
    }();
    bool from_background = true;
    bool all_masters = true;
    std::unique_ptr<Worker> worker;
    std::vector<std::unique_ptr<Worker>> retired;  // cancelled, joined once they have ended
    std::uint64_t pending_run = 0;
    std::optional<std::chrono::steady_clock::time_point> pending_since;
    std::unordered_map<CellKey, Result, CellKeyHash> thumbs;
    struct Source {
        std::uint64_t drawing = 0;
        geom::BezPath path;
        ui::draw::KeptFill fill;  // of `path`, made by the view
    };
    std::unordered_map<std::size_t, Source> sources;
    std::optional<std::uint64_t> apply_pending;
    // When the view wants its next frame, as the last frame of the view asked.
    std::optional<std::chrono::milliseconds> repaint_after;
    // What every frame would work out again, kept while what it comes from stays the same: the
    // drawn glyphs for the font's revision, its glyph count and the master; the cells' keys for
    // the drawing key, the parameters, the Lab glyph and the glyph count.
    struct Memo {
        std::optional<std::vector<std::size_t>> drawn;
        std::uint64_t drawn_revision = 0;
        std::size_t drawn_glyphs = 0;
        std::string drawn_master;
        std::optional<GenParams> keys_params;
        std::uint64_t keys_drawing = 0;
        std::optional<std::size_t> keys_lab;
        std::size_t keys_glyphs = 0;
        std::unordered_map<CellKey, std::uint64_t, CellKeyHash> thumb_keys;
    };
    mutable Memo memo;

    LabGenState() = default;
    LabGenState(const LabGenState&) = delete;
    LabGenState& operator=(const LabGenState&) = delete;
    ~LabGenState();
    // Cancels every computation, then joins them; the previews already received stay.
    void stop();
};

// ---- On the session ----

// The Lab's generative state, made when first asked for; a reader of a Lab state that has
// none sees the state a new one starts with. The application releases it first thing when it
// goes, which stops and joins every preview thread.
LabGenState& lab_state(LabState& lab);
const LabGenState& lab_state(const LabState& lab);
bool has_lab_state(const LabState& lab);
void release_lab_state(LabState& lab);

// The Lab glyph's index when it names a glyph of the font: the glyph of the Lab's state, which
// both modes share (`ui::lab::ensure_lab_glyph` makes it valid).
std::optional<std::size_t> lab_glyph(const app::Session& session, const LabState& lab);
// Glyphs whose layer in the current master holds a contour, a component or a background contour.
std::vector<std::size_t> drawn_glyphs(const app::Session& session, const LabState& lab);
bool is_drawn(const app::Session& session, std::size_t glyph_index);

std::uint64_t drawing_key(const app::Session& session, const LabState& lab);
std::uint64_t params_key(const app::Session& session, const LabState& lab);
std::uint64_t thumb_key(const app::Session& session, const LabState& lab, std::uint64_t drawing, CellKey key);
std::uint64_t run_key(const app::Session& session, const LabState& lab);
// The parameters of a style tile: the working ones for the current style, else that style's
// defaults with the working seed and variation.
GenParams style_params(const GenParams& params, GenStyle style);
// The job of one cell; none for a style cell without a Lab glyph.
std::optional<Job> cell_params(const app::Session& session, const LabState& lab, CellKey key);
// Whether the cell's stored result is the one its key asks for now.
bool is_current(const app::Session& session, const LabState& lab, std::uint64_t drawing, CellKey key);

// One frame of the preview computation: collects finished results, lists the missing or
// stale cells, and starts a computation for them once the parameters have been still for
// 140 ms (cancelling the one that ran for other parameters). Runs a waiting Apply to all
// when its previews are complete. Returns when the view wants its next frame.
std::optional<std::chrono::milliseconds> update_previews(app::Session& session, LabState& lab);
// The source outline of a glyph in the current master, cached by drawing key.
geom::BezPath source_path(app::Session& session, LabState& lab, std::size_t glyph_index);
// The cached source outline itself (with its kept fill): valid until the state's sources change.
LabGenState::Source& source_entry(app::Session& session, LabState& lab, std::size_t glyph_index);

// Restyles one glyph in the current master, from its stored preview when current; true when
// its layer was written.
bool apply_glyph(app::Session& session, LabState& lab, std::size_t glyph_index);
// Apply to glyph: one step when the font changed; a glyph with nothing to restyle says so.
void apply_to_glyph(app::Session& session, LabState& lab, std::size_t glyph_index);
// Apply to all drawn glyphs of the current master (and every glyph of the other masters when
// `all_masters` is set), in one step, with the counts on the status line.
void apply_to_all(app::Session& session, LabState& lab);

// Whether a preview computation runs or waits for its parameters to stay still.
bool computing(const LabState& lab);
// The options bar's "Apply to all": at once when nothing is computing, else it waits for the
// previews of the current parameters and the status line says so.
void request_apply_to_all(app::Session& session, LabState& lab);
// The options bar's "Cancel apply": the waiting Apply to all is dropped, silently.
void cancel_apply(LabState& lab);
// The seed "Shuffle" draws from the system clock: its nanoseconds since the epoch modulo
// 10,000 (wrapping), 1 before the epoch.
std::uint64_t shuffle_seed(std::chrono::system_clock::time_point now);

// "Inflate" presets, by identifier.
struct InflatePreset {
    std::string_view id;
    std::string_view fr;
    std::string_view en;
    quillery::generative::InflateModel model;
};
std::span<const InflatePreset> inflate_presets();

// Reads a decimal number: none for anything else. "inf" and "-inf" read as infinities and
// "nan" as NaN, which the callers handle (saturate, keep the field).
std::optional<double> parse_number(std::string_view word);

}  // namespace quillery::ui::generative

namespace quillery::ui::lab {

// The generative words of a "lab" line, its words after "lab": "gen …" (the Lab's own line
// keeps the mode and hands "mode …" on too, to pick the Lab glyph). Other
// words do nothing. Values out of their range are saturated, NaN leaves a field as it was.
void run_gen_command(app::Session& session, LabState& lab, const std::vector<std::string>& words);

// Paints the ghost of a glyph of the current master behind a canvas and its caption at
// `caption`: font units map to (origin_x + x·scale, baseline − y·scale). Nothing unless the
// ghost of empty glyphs is shown; a drawn glyph needs the ghost while drawing as well. The ghost
// itself comes from `ghost_of`.
void paint_ghost(const app::Session& session, const draw::GhostSource& ghost_of, ImDrawList* painter,
                 std::size_t glyph_index, float origin_x, float baseline, float scale, float caption_x, float caption_y);

// The Lab view's central region in generative mode: previews, models panel and cell grid.
void generative_view(app::Session& session, LabState& lab);
// The inspector's Before / After section of the Lab glyph.
void generative_before_after(app::Session& session, LabState& lab);

}  // namespace quillery::ui::lab
