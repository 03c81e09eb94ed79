// The Preview view and the font build behind it: the open font compiled on a worker thread
// whenever it changed, the compiled font installed with its feature switches and axis
// location, and the view that sets the sample text with it (wrapped lines, a waterfall of
// the first axis, a composed specimen sheet), with the row of settings above it.
//
// Every view that draws with the compiled font (this one, the Poster view, the glyph
// editor's shaped line) follows one rule each frame, `follow_build`: collect a finished
// build, start a new one when none runs and the compiled font is older than the font, then
// draw with whatever compiled font is installed (possibly an older one, possibly none).
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <imgui.h>

#include "app/tache/tache.h"
#include "app/theme/theme.h"
#include "app/ui/draw/draw.h"
#include "core/bidi/bidi.h"
#include "core/model/declarations.h"
#include "core/model/maps.h"
#include "core/sfnt/sfnt.h"

namespace quillery::ui::preview {

using Bytes = std::vector<std::uint8_t>;
using Dir = bidi::Dir;
// A design-space location as the preview keeps it: (axis tag, value), in font order.
using AxisValues = std::vector<std::pair<std::string, float>>;
// What compiling the font gives: the bytes of a font binary, or the text that says why not.
using BuildResult = std::expected<Bytes, std::string>;
// The compiler a build runs; tests hand in their own.
using CompileFn = std::function<BuildResult(const model::Font&)>;
// The receiving end of a one-message channel of a worker.
using Receiver = std::shared_ptr<tache::Channel<Bytes>>;
// What a build worker sends: the binary and its build's glyph order (each glyph's name in the
// font by glyph id; empty when the compiler wrote none down).
struct Built {
    Bytes bytes;
    std::vector<std::string> glyph_order;
};
using BuildReceiver = std::shared_ptr<tache::Channel<Built>>;

// One laid-out line of the text mode: its text after wrapping and the direction of the
// paragraph it comes from (Ltr or Rtl, never Auto).
struct Line {
    std::string text;
    Dir dir = Dir::Ltr;
    bool operator==(const Line&) const = default;
};

// A texture of the raster panel, released with its last owner.
struct Texture {
    ImTextureID id{};
    unsigned width = 0, height = 0;
    std::function<void(ImTextureID)> release;
    ~Texture() {
        if (release) release(id);
    }
};

// The preview of one document; it travels with the document.
struct PreviewState {
    // --- the build ---
    std::shared_ptr<const sfnt::Compiled> compiled;  // the last successful build
    BuildReceiver build;                             // present while a build runs
    std::uint64_t build_revision = 0;                // the font revision the running build started from
    std::optional<std::chrono::steady_clock::time_point> build_started;
    std::uint64_t build_millis = 0;       // how long the last finished build took
    std::uint64_t compiled_revision = 0;  // the revision the last finished build started from
    std::optional<std::string> build_error;

    // --- what the preview applies ---
    std::map<std::string, bool> features;  // by tag: on or off
    AxisValues axis_values;                // where the preview shapes and draws
    AxisValues requested_axes;             // imposed on `axis_values` after every successful build
    std::string variation_key;             // `axis_values` when the glyph caches were last emptied
    // A sample text in the place of the settings' sample (test sentences, scripts, options,
    // and the check that the sample suits the font).
    std::optional<std::string> sample_override;

    // --- caches, emptied with every new compiled font and every new location ---
    std::map<std::uint32_t, draw::ColouredList> text_meshes;
    std::map<std::pair<std::uint32_t, int>, draw::ColouredList> waterfall_meshes;      // by (glyph, step)
    std::map<std::pair<std::uint32_t, std::uint16_t>, draw::ColouredList> sheet_meshes;  // by (glyph, size)
    std::map<std::string, std::shared_ptr<Texture>> raster_cache;
    std::vector<Line> text_lines;
    std::string text_key;
    std::string waterfall_line;
    Dir waterfall_dir = Dir::Ltr;
    std::string waterfall_key;

    // --- settings of the options row ---
    float tracking = 0.f;  // font units added to every advance, in the preview only
    Dir direction = Dir::Auto;
    bool waterfall = false;
    bool specimen_sheet = false;
    bool interface_colours = false;
    bool screen_rendering = false;
    std::string pixel_sizes;
    float bar_squeeze = 0.f;  // what the options row gives up to fit, 0 to 260 points

    // --- hinting of the raster panel ---
    Receiver hint_job;
    std::uint64_t hint_job_revision = 0;
    std::optional<std::uint64_t> hinted_revision;
    std::optional<Bytes> hinted_font;
    std::optional<std::string> hint_error;

    // A fresh state for a newly installed font: keeps the direction, the waterfall, the
    // screen rendering and the requested axes.
    PreviewState fresh() const;
};

// ---- The build ----

// The 42 features on by default, in their order; every other tag starts off.
std::span<const std::string_view> default_features();

// Starts a build of `font` (copied for the worker) at `revision`. A running build is
// superseded: its worker finishes alone and its result goes nowhere. `repaint` is called
// by the worker once it has sent its result. A worker that cannot start counts as a failed
// build at once. A failure is worded in `english`, the language of the start.
void spawn_build(bool english, PreviewState& state, const model::Font& font, std::uint64_t revision,
                 std::function<void()> repaint, CompileFn compile = {});
// Collects a finished build, if any, and installs its result. Never waits.
void poll_build(bool english, PreviewState& state);
// The body of a build worker: compiles, sends (a failure worded in `english`), asks for a repaint.
void compile_thread(bool english, const model::Font& font, const BuildReceiver& sender, const std::function<void()>& repaint,
                    const CompileFn& compile);
// Installs compiled bytes as the preview's font, with the build's glyph order that finds its
// glyphs in the font (`sfnt::Compiled::own_name`): the axis values and feature switches
// follow the new font, the caches are emptied. False with `build_error` set when the bytes
// cannot be loaded.
bool install_compiled(bool english, PreviewState& state, Bytes bytes, std::vector<std::string> glyph_order = {});
// The rule every view that draws with the compiled font follows, once a frame before drawing.
void follow_build(bool english, PreviewState& state, const model::Font& font, std::uint64_t revision,
                  const std::function<void()>& repaint, const CompileFn& compile = {});
// The glyph editor's road: collects a build, and starts one only when there is no compiled
// font, no running build and no recorded error.
void follow_build_once(bool english, PreviewState& state, const model::Font& font, std::uint64_t revision,
                       const std::function<void()>& repaint, const CompileFn& compile = {});

// Workers of the preview (builds and hint jobs) still running in this process, and the wait
// for them that the program's end goes through.
// Starts a worker of the preview (a build or a hint job) that the program's end waits for.
std::expected<void, std::string> start_worker(bool english, const std::string& label, std::function<void()> body);
std::size_t running_workers();
void wait_for_workers();

// ---- Build status ----

// "Static TTF · 412 glyphs · 2 KB · 180 ms"; "compiling…" while a build runs or none is
// there; "build failed" after a failure. In the language asked.
std::string build_status_text(bool english, const PreviewState& state);
// The summary of a finished build from its figures.
std::string build_summary(bool english, bool variable, std::size_t glyphs, std::size_t bytes, std::uint64_t millis);
// The short form of the summary: "2 KB · 180 ms".
std::string build_status_short(bool english, const PreviewState& state);
// What the view shows while no compiled font exists.
std::string waiting_label(bool english, const std::optional<std::string>& build_error);

// ---- Features and locations ----

std::vector<sfnt::FeatureSetting> feature_list(const PreviewState& state);
std::vector<sfnt::VariationSetting> location_of(const AxisValues& values);
// A copy of `values` in which the first entry with `tag` has `value`; unchanged without one.
AxisValues location_with(const AxisValues& values, std::string_view tag, float value);
// A text that changes whenever a tag or value of the list changes.
std::string location_key(std::span<const sfnt::VariationSetting> location);
std::string features_key(std::span<const sfnt::FeatureSetting> features);
std::string_view dir_name(Dir dir);

// ---- Text layout ----

using MeasureFn = std::function<float(std::string_view)>;

// The direction of a paragraph: `dir` when fixed, else its first strong character's
// (Ltr without one).
Dir paragraph_direction(std::string_view paragraph, Dir dir);
// Splits at line feeds (a carriage return before one dropped, no paragraph after a final one).
std::vector<std::string> paragraphs(std::string_view text);
// Greedy wrapping at U+0020 spaces; a word wider than the width stands alone.
std::vector<std::string> wrap_paragraph(std::string_view paragraph, const MeasureFn& measure, float wrap_width,
                                        float space_width);
std::vector<Line> layout_lines(std::string_view text, Dir dir, const MeasureFn& measure, float wrap_width,
                               float space_width);

// What measuring a run needs; `cache` lives for one layout pass.
struct MeasureContext {
    std::map<std::string, float, std::less<>> cache;
    const sfnt::Compiled* compiled = nullptr;
    std::span<const sfnt::FeatureSetting> features;
    std::span<const sfnt::VariationSetting> location;
    Dir direction = Dir::Auto;
    float tracking = 0.f;
    float scale = 1.f;
};
// The run's width in points (shaped once per context).
float measure_word(MeasureContext& context, std::string_view run);
// The width in font units, the sum of (advance + tracking), as the raster panel measures.
float shape_sample(MeasureContext& context, std::string_view run);

struct WidestContext {
    std::span<const std::vector<sfnt::VariationSetting>> locations;
    const sfnt::Compiled* compiled = nullptr;
    std::span<const sfnt::FeatureSetting> features;
    Dir direction = Dir::Ltr;
    float tracking = 0.f;
    float scale = 1.f;
};
// The largest width of the run over the locations, in points; 0 without a location.
float measure_word_widest(const WidestContext& context, std::string_view run);

// The seven locations of the waterfall and their values of the first axis.
std::vector<std::vector<sfnt::VariationSetting>> waterfall_locations(const AxisValues& values,
                                                                     const sfnt::CompiledAxis& axis);
float waterfall_value(const sfnt::CompiledAxis& axis, int step);

// The glyph shapes of a compiled glyph at a location: its colour layers when it is a
// colour glyph, else its outline in the text colour.
draw::ColouredList compiled_glyph_shapes(const sfnt::Compiled& compiled, std::uint32_t glyph,
                                         std::span<const sfnt::VariationSetting> location, float tolerance);

// ---- Sample texts ----

struct ScriptSample {
    std::string text;
    std::vector<char32_t> letters;
    std::string_view french_label;
    std::string_view english_label;
};
// The sample suited to the font's exported glyphs; none for a Latin font (20 ASCII
// letters or more) and for a font without letters.
std::optional<ScriptSample> script_samples(const model::Font& font);

struct HistoryRow {
    std::string_view french_title, english_title, french_text, english_text;
};
// The 26 rows of the type history, in historical order.
std::span<const HistoryRow> history();
// The row's title and text in the language asked.
std::string_view history_title(bool english, std::size_t row);
std::string_view history_text(bool english, std::size_t row);

// A replacement sample when the text holds no letter the font covers; none otherwise.
std::optional<std::string> sample_for_font(const model::Font& font, std::string_view sample);

inline constexpr std::string_view latin_lines[3] = {
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz", "0123456789 ÀÉÈÊÇŒ àéèêçœ .,;:!?«»()&@€$%"};
inline constexpr std::string_view figures_line = "0123456789 .,;:!?()";

// ---- Specimen sheet ----

struct SheetItem {
    enum class Kind : std::uint8_t { Glyph, Text, Rule } kind = Kind::Glyph;
    std::uint32_t glyph = 0;
    float x = 0.f, y = 0.f, size = 0.f;  // Glyph: origin on its baseline; Text: top-left corner
    std::string text;                    // Text: an upper-case label in the mono bold face
    bool secondary = false;
};

struct SheetInput {
    const model::Font* font = nullptr;
    std::string_view master_id;
    const sfnt::Compiled* compiled = nullptr;
    std::span<const sfnt::FeatureSetting> features;
    std::span<const sfnt::VariationSetting> location;
    float tracking = 0.f;
    float available_width = 800.f;
    bool english = true;  // the language of the sheet's labels
};

struct Sheet {
    std::vector<SheetItem> items;
    float page_width = 520.f;
    float page_height = 0.f;
};

struct BlockContext {
    const sfnt::Compiled* compiled = nullptr;
    std::span<const sfnt::FeatureSetting> features;
    std::span<const sfnt::VariationSetting> location;
    float tracking = 0.f;
    float upm = 1000.f;
    float content_width = 400.f;
    float ascent_factor = 0.82f;
    float line_factor = 1.22f;
    float margin = 60.f;
};
// Appends a block of text set in the compiled font (lines broken at spaces) and moves `y`.
void set_block(const BlockContext& context, std::string_view text, std::vector<SheetItem>& items, float& y, bool fit,
               float size);
Sheet compose_sheet(const SheetInput& input);

// Full Unicode upper case.
std::string upper(std::string_view text);

// ---- Options row ----

// Whether an instance stands at the preview's location (every axis within 0.5).
bool instance_matches(const model::Location& location, const AxisValues& values);
// The squeeze of the options row after a frame that overflowed by `overflow` points; none
// when it stays. `discard` says whether the frame must be laid out again.
struct Squeeze {
    float value = 0.f;
    bool discard = false;
};
std::optional<Squeeze> next_squeeze(float overflow, float squeeze);

// ---- Drawing ----

struct Context {
    const theme::Palette* palette = nullptr;
    const model::Font* font = nullptr;
    std::string_view master_id;
    std::string_view sample;   // the settings' sample
    float size = 72.f;         // points per em
    std::uint64_t revision = 0;
    std::function<void()> repaint;
    CompileFn compile;
    // Draws the raster panel in the current window (the screen rendering); none: no panel.
    std::function<void(std::span<const sfnt::FeatureSetting>, std::span<const sfnt::VariationSetting>)> raster_panel;
    bool english = true;  // the interface language
};

// One frame of the Preview view in the toolkit's current window.
void view(const Context& context, PreviewState& state);

// What the options row asked this frame.
struct PanelActions {
    std::optional<float> size;  // a new preview size
    bool discard_frame = false;
    bool repaint = false;
};
struct PanelContext {
    const theme::Palette* palette = nullptr;
    const model::Font* font = nullptr;
    float size = 72.f;
    std::uint64_t revision = 0;
    std::function<void()> repaint;
    CompileFn compile;
    bool trace = false;  // QUILLERY_BAR_TRACE
    bool english = true;  // the interface language
};
// The dock's "Axes and features" tab: a slider per axis of the compiled font and a chip per
// feature; the note that they come with the build while there is no compiled font.
void axes_features(bool english, const theme::Palette& p, PreviewState& state);
// While a preview build runs: a spinner and "Compiling…", left to right.
void compiling_indicator(bool english, const theme::Palette& p);
// The dock's Build section; true when its Export button was clicked.
bool build_section(bool english, const theme::Palette& p, const PreviewState& state);
// The preview's lower region of the right dock: the Build section, 10 points from the
// panel's edges; true when its Export button was clicked.
bool dock_lower(bool english, const theme::Palette& p, const PreviewState& state);

// The row of settings of the Preview view, drawn in the options bar.
PanelActions specimen_panel(const PanelContext& context, PreviewState& state);

}  // namespace quillery::ui::preview
