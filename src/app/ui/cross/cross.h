// The Crossing view: every glyph of a crossed font with its strain, the advice to swap and two
// strips of five thumbnails along the morph axis, one per mode; a click on a strip asks for that
// mode, a double-click on the name asks to open the glyph. Also the inspector's crossing section.
// This module holds the state the view keeps for the window's lifetime, the rules it lists and
// draws by, and the drawing itself; the operations on the application live beside it
// (app/app/cross.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "app/theme/theme.h"
#include "app/ui/draw/draw.h"
#include "core/model/declarations.h"
#include "core/morph/morph.h"

namespace quillery::ui::cross {

enum class CrossFilter : std::uint8_t { All = 0, Morphed = 1, Swapped = 2, ToCheck = 3 };

// One listed glyph, its alternatives shared between the state and the frame's actions.
struct CrossEntry {
    std::string name;
    std::shared_ptr<const morph::Alternatives> alternatives;
};

// (glyph name, column: 0 morph, 1 swap, step 0..4).
using ThumbnailKey = std::tuple<std::string, std::uint8_t, std::uint8_t>;
struct Thumbnail {
    draw::SharedMesh mesh;
    float width = 0.f;
};

// Held by the application for as long as the window lives; not per document, not saved.
struct CrossViewState {
    std::vector<CrossEntry> entries;  // by strain, highest first
    std::map<ThumbnailKey, Thumbnail> thumbnails;
    std::weak_ptr<const model::CrossSource> source_key;  // the record `entries` were built from
    std::size_t unmatched = 0;  // exported glyphs of the first font without counterpart
    double strain_threshold = 0.075;
    double seen_swap_point = -1.0;
    CrossFilter filter = CrossFilter::All;
};

// Rebuilds the entries from a crossing record: the exported glyphs of the first font that have
// a counterpart and are not marked empty, most strained first (equal strains in glyph order);
// the others without counterpart are counted. The thumbnails are emptied.
void rebuild(CrossViewState& state, const std::shared_ptr<const model::CrossSource>& source);
// Whether the entries were built from this very record.
bool built_from(const CrossViewState& state, const std::shared_ptr<const model::CrossSource>& source);

// Drops the swap column's thumbnails when the swap point moved by more than 1e-9.
void follow_swap_point(CrossViewState& state, double swap_point);

// Whether the glyph deserves a look: strain above threshold − 0.025, or a defect above 0.015.
bool to_check(const morph::Alternatives& alternatives, double threshold);
// The filter of the view for entry `i`; `swapped` maps glyph names to their mode.
bool passes_filter(const CrossViewState& state, const std::map<std::string, bool, std::less<>>& swapped,
                   double threshold, std::size_t i);
// Each entry's glyph name mapped to whether the font's swap rule swaps it.
std::map<std::string, bool, std::less<>> swapped_map(const CrossViewState& state, const model::Font& font);

// The layer drawn at factor t: the first layer moved towards the second, node by node, over the
// contours and nodes the two have in common; the advance width likewise.
model::Layer blend(const std::pair<model::Layer, model::Layer>& pair, double t);
// The pair a thumbnail shows: morph for column 0; for column 1 `after` once the swap point is at
// or below the step's position, `before` until then.
const std::pair<model::Layer, model::Layer>& thumbnail_pair(const morph::Alternatives& alternatives,
                                                            std::uint8_t column, double swap_point, std::uint8_t step);
// The positions 0, 25, 50, 75, 100 that lie below the swap point (0..5).
int slots_before_swap(double swap_point);
// The screen x of the swap marker in a strip from x0, colw wide.
float marker_x(float x0, float colw, double swap_point);
// The width of one strip column for an available width.
float column_width(float available);
// "50", "37.5": the shortest decimal form.
std::string swap_point_text(double swap_point);
// "strain 0.082" / "tension 0.082".
std::string strain_text(bool english, double strain);

// ---- The view ----

struct ViewContext {
    const theme::Palette* palette = nullptr;
    bool english = false;
    const model::Font* font = nullptr;  // the active font
    bool crossed = false;               // the font has a crossing record
    double swap_point = 50.0;
    double threshold = 0.075;
    double ascender = 800.0, descender = -200.0;
    const std::map<std::string, bool, std::less<>>* swapped = nullptr;
    const std::vector<std::size_t>* rows = nullptr;  // entry indices that pass the filter
};
struct ViewActions {
    std::optional<std::pair<std::size_t, std::uint8_t>> mode;  // (entry, column) clicked
    std::optional<std::string> open;                           // a name double-clicked
};
// Draws the view into the current window; makes the thumbnails it lacks.
ViewActions draw_view(const ViewContext& context, CrossViewState& state);

// ---- The inspector's crossing section ----

struct SectionContext {
    const theme::Palette* palette = nullptr;
    bool english = false;
    bool crossed = false;
    std::string title;  // the two source names joined by " × "
    std::size_t advised_not_applied = 0;
    std::size_t unmatched = 0;
};
struct SectionActions {
    bool swap_above_threshold = false;
};
SectionActions crossing_section(const SectionContext& context, double& threshold);
// The section in the inspector's frame (10 points inside, 8 above and below), its text wrapped.
SectionActions draw_section(const SectionContext& context, double& threshold);
// Listed glyphs whose swap is advised but that are not swapped.
std::size_t advised_not_applied(const CrossViewState& state, const model::Font& font);

// ---- The options bar ----

// The counts the options bar shows for a crossed font: results, swapped glyphs (those the
// "morph" rule swaps), glyphs to check and glyphs without counterpart.
struct CrossCounts {
    std::size_t total = 0;
    std::size_t swapped = 0;
    std::size_t to_check = 0;
    std::size_t unmatched = 0;
};
CrossCounts crossing_counts(const CrossViewState& state, const model::Font& font);
// "12 glyphs · 3 swapped · 1 without counterpart".
std::string crossing_summary(bool english, const CrossCounts& counts);

struct OptionsContext {
    const theme::Palette* palette = nullptr;
    bool english = false;
    bool crossed = false;  // a font not made by crossing gets the menu's hint alone
    CrossCounts counts;
    float swap_point = 50.f;  // the swap rule's minimum; 50 without the rule
};
struct OptionsActions {
    std::optional<float> swap_point;  // the swap point field's new value, when it changed
    std::uint32_t field = 0;          // the swap point field's id
    bool field_active = false;        // the field is being dragged or typed in
};
// The list filter's chips with their counts (the filter is the state's), the swap point field
// and the summary.
OptionsActions draw_options(const OptionsContext& context, CrossViewState& state);

}  // namespace quillery::ui::cross
