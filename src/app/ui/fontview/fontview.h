// The font view: the overview of every glyph of the active document, as a grid of cells
// or as a sortable list, with its selection and keys, filters and search, the metric
// fields of the list and the sidebearing cache behind them.
//
// Every view, panel and window of the interface follows the shape of this module:
// - its own folder src/app/ui/<name>/ with one header <name>.h, namespace quillery::ui::<name>;
// - `State`: what it remembers between frames, held by whoever owns it (a per-document
//   state lives in the document, so switching documents brings it back as it was);
// - `Actions`: what the user asked of it in this frame, as plain data;
// - `draw`: reads only what it is handed (never the whole application state), draws into
//   the toolkit's current window and returns its actions. The frame applies them once the
//   view is drawn, so a view never calls the application's commands in mid-drawing.
//
// The commands behind the actions (opening, deleting, marking, the metric fields, the
// export flag) need the application and live beside it (app/app/overview.cpp).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/settings/settings.h"
#include "app/theme/theme.h"
#include "app/ui/draw/draw.h"
#include "core/model/declarations.h"

namespace quillery::ui::draw {
class GlyphMeshCache;
struct MeshBounds;
}
namespace quillery::progress {
struct Progress;
}
struct ImDrawList;

namespace quillery::ui::fontview {

using settings::ListColumn;
using Clock = std::chrono::steady_clock;

// ---- State ----

// The list cell being edited.
struct ListEdit {
    std::string text;
    std::size_t glyph = 0;
    bool focus_pending = true;
    ListColumn column = ListColumn::Width;
};

// What a finished list edit hands back.
struct ListEditCommit {
    std::size_t glyph = 0;
    ListColumn column = ListColumn::Width;
    std::string text;
};

// One glyph's measured sidebearings: not measured yet, measured without result (no
// outline, or no layer), or measured.
struct SidebearingEntry {
    enum class Kind : std::uint8_t { Unmeasured, Empty, Measured } kind = Kind::Unmeasured;
    double lsb = 0.0;
    double rsb = 0.0;
};

// Sidebearings of the current master, one entry per glyph, each with the layer as it was
// measured: a glyph is measured again only when its layer changed (or it has components,
// whose outline depends on other glyphs).
struct SidebearingCache {
    std::optional<std::string> master;  // none: not built yet
    std::vector<SidebearingEntry> entries;
    std::vector<std::shared_ptr<const model::Layer>> layer_copies;  // none: not measured
    std::uint64_t revision = 0;
};

// Kept per document.
struct State {
    std::set<std::size_t> grid_selection;  // glyph indices, ordered
    std::optional<std::size_t> selection_anchor;
    std::optional<std::size_t> focused_glyph;  // the keyboard cursor
    std::optional<std::size_t> cell_focus;     // the cell that held the focus last frame
    std::uint32_t cell_focus_id = 0;           // the toolkit's identifier of that cell
    bool scroll_to_focus = false;
    float grid_scroll_offset = 0.f;
    float grid_viewport_height = 0.f;

    std::uint8_t glyph_filter = 0;  // 0 none, 1 category, 2 script, 3 ghosts and empty, ... 8 colour layers
    std::uint8_t glyph_filter_arg = 0;
    std::string glyph_search;

    std::optional<ListEdit> list_edit;
    ListColumn list_sort_column = ListColumn::Name;
    std::uint8_t list_sort_direction = 2;  // 0 ascending, 1 descending, 2 unsorted
    float list_scroll_x = 0.f;

    SidebearingCache sidebearing_cache;
    std::optional<Clock::time_point> measure_deadline;
    bool measure_pending = false;

    std::optional<std::size_t> menu_glyph;  // the glyph whose context menu is open
    bool suggestions_hidden = false;         // the cards are hidden for this font
};

// ---- Text helpers ----

// A character of the Unicode White_Space property.
bool white_space(std::uint32_t c);
// Without Unicode white space at either end.
std::string_view trim_white(std::string_view text);
// ASCII letters lowered, every other byte kept.
std::string lower_ascii(std::string_view text);
// The code points of UTF-8 text (malformed bytes are U+FFFD).
std::u32string code_points(std::string_view text);
// A valid scalar value that is neither a control character nor white space.
bool printable(std::uint32_t c);
// "U+00E9": upper-case hexadecimal, at least four digits.
std::string code_point_text(std::uint32_t c);
// The shortest decimal that reads back as the same number, without exponent.
std::string number_text(double value);

// ---- Filters and search (categories, scripts, ghosts, composites, colour) ----

// The name of a filter in the filter bar ("Marks", "Ghosts and empty", ...).
std::string filter_name(bool english, std::uint8_t kind, std::uint8_t arg);
// Whether a glyph passes the filter `kind` with argument `arg` in the master `master_id`,
// asked of glyph after glyph: what the test needs from the whole font (the glyphs that colour
// layers draw) is gathered once, so that a walk over the font stays linear in its size.
class GlyphFilter {
public:
    GlyphFilter(const model::Font& font, std::string_view master_id, std::uint8_t kind, std::uint8_t arg);
    bool operator()(const model::Glyph& glyph) const;

private:
    const model::Font& font_;
    std::string_view master_id_;
    std::uint8_t kind_;
    std::uint8_t arg_;
    std::unordered_set<std::string_view> colour_sources_;
};
// How many glyphs of the font pass each filter (kind, arg), in one walk over the font.
std::vector<std::size_t> filter_counts(const model::Font& font, std::string_view master_id,
                                       const std::vector<std::pair<std::uint8_t, std::uint8_t>>& filters);

// The search text as every glyph test uses it.
struct Search {
    std::string trimmed;
    std::string lower;
    std::optional<std::uint32_t> single;  // the character when the text is exactly one
};
Search prepare_search(std::string_view text);
// The glyphs that pass the filter and the search: in font order, or with a search the
// exact name or character first, then the names that begin with it, then the rest.
std::vector<std::size_t> visible_glyphs(const model::Font& font, std::string_view master_id, std::uint8_t kind,
                                        std::uint8_t arg, const Search& search);
// "Filter: Marks · 12 glyphs" with the whole font's count of the filter.
std::string filter_bar_text(bool english, const model::Font& font, std::string_view master_id, std::uint8_t kind,
                            std::uint8_t arg);
// "All glyphs (312)".
std::string all_glyphs_text(bool english, std::size_t count);

// The entries of a request (Add glyphs syntax) that the font has neither by name nor by
// character.
std::vector<std::pair<std::string, std::optional<std::uint32_t>>> missing_requested(const model::Font& font,
                                                                                    std::string_view request);

// The messages of the empty overview.
struct EmptyPanel {
    enum class Case : std::uint8_t { NoMatch, FilterEmpty, NoGlyphs } which = Case::NoGlyphs;
    std::string label;
    std::optional<std::string> button;  // none: no button
    bool accent = false;
};
EmptyPanel empty_panel_texts(bool english, const model::Font& font, std::string_view trimmed_search);

// ---- Grid geometry, cursor and clicks ----

struct GridGeometry {
    float cell_height = 0.f;  // c × 1.12 + 16
    std::size_t columns = 1;
    std::size_t rows = 0;
    float pitch = 0.f;  // row pitch
};
GridGeometry grid_geometry(float cell, float width, std::size_t visible, float spacing, bool list);

// The rows a viewport from `top` to `bottom` lays out: [first, end) and the content height.
struct RowRange {
    std::size_t first = 0;
    std::size_t end = 0;
    float content_height = 0.f;
};
RowRange row_range(std::size_t rows, float pitch, float spacing, float top, float bottom);

// The scroll offset that brings the cursor's row into view; none when it is already in
// view or not visible.
std::optional<float> scroll_for_focus(const State& state, const std::vector<std::size_t>& visible,
                                      std::size_t columns, float pitch);

// The arrow keys: moves the cursor by `d` visible positions.
void move_cursor(State& state, const std::vector<std::size_t>& visible, long d, bool shift);
// A click on glyph `g` (a grid cell or a list row).
void apply_click(State& state, const std::vector<std::size_t>& visible, std::size_t g, bool shift, bool command);
// What a double click on `g` opens: the selection when `g` is in it, else `g` alone.
std::vector<std::size_t> open_targets(const State& state, std::size_t g);
// What Enter opens: the selection, else the focused cell's glyph or the cursor when visible.
std::vector<std::size_t> enter_targets(const State& state, const std::vector<std::size_t>& visible);
// Glyph names of the indices, in ascending order; indices that name no glyph are skipped.
std::vector<std::string> names_of(const model::Font& font, const std::vector<std::size_t>& indices);

// ---- Cell content ----

// The eight colour marks a glyph can carry, by index: the same in both themes.
struct MarkColour {
    theme::Rgba colour;
    std::string_view english;
    std::string_view french;
};
inline constexpr MarkColour MARK_COLOURS[8] = {
    {{0xF0, 0x6B, 0x6B, 255}, "Red", "Rouge"},     {{0xF5, 0x9E, 0x4A, 255}, "Orange", "Orange"},
    {{0xE0, 0xA3, 0x3A, 255}, "Yellow", "Jaune"},  {{0x5D, 0xB0, 0x75, 255}, "Green", "Vert"},
    {{0x4A, 0xC8, 0xDE, 255}, "Cyan", "Cyan"},     {{0x5A, 0x9B, 0xF6, 255}, "Blue", "Bleu"},
    {{0xB0, 0x7A, 0xF0, 255}, "Purple", "Violet"}, {{0x8F, 0x8F, 0x8F, 255}, "Grey", "Gris"},
};
// The eight mark colours; an index above 7 is read modulo 8.
theme::Rgba mark_colour(std::uint8_t mark);
std::string_view mark_name(bool english, std::uint8_t mark);
// "eacute  U+00E9 · label red".
std::string cell_description(bool english, const model::Glyph& glyph);
// The mark read from a context-menu key ("m3" → 3, "mx" → none).
std::optional<std::uint8_t> mark_from_key(std::string_view key);

// Paints a glyph's preview into [min, max]; true when the glyph's own layer is empty or
// missing. A non-positive or non-finite ascender − descender draws nothing. Drawings and
// ghosts are made within the frame's budget of `meshes` (ghosts only with it): one put
// off leaves its cell without its drawing and sets `missing_mesh`.
struct PreviewContext {
    const model::Font* font = nullptr;
    std::string_view master_id;
    std::uint64_t revision = 0;
    draw::GlyphMeshCache* meshes = nullptr;
    const theme::Palette* palette = nullptr;
    draw::BudgetedGhostSource ghost;  // none: empty glyphs show their character
    std::function<Clock::time_point()> clock;  // the time the mesh budget reads; none: the steady clock
    double ascender = 800.0;
    double descender = -200.0;
    bool missing_mesh = false;  // set when a mesh was not ready (the caller asks for a frame)
};
bool paint_preview(PreviewContext& context, ImDrawList* painter, float x0, float y0, float x1, float y1,
                   std::size_t glyph_index, float margin);
// Where a preview's drawing goes: its origin x, its baseline y and points per unit.
struct Placement {
    float ox = 0.f;
    float baseline = 0.f;
    float scale = 0.f;
};
// The drawing centred by its advance at `scale` on `baseline`; when its ink box would
// leave [x0, x1] × [y0, y1] (less a pixel), smaller until it fits, then moved inside.
Placement place_in_cell(const std::optional<draw::MeshBounds>& ink, double advance, float x0, float y0, float x1,
                        float y1, float scale, float baseline);

// ---- The list ----

std::string_view column_title(bool english, ListColumn column);
std::string_view column_long_title(bool english, ListColumn column);
float column_base_width(ListColumn column);
float column_min_width(ListColumn column);
bool numeric_column(ListColumn column);
// Name always, every other column whose key is not hidden, in table order.
std::vector<ListColumn> visible_columns(const std::vector<std::string>& hidden);
// The widths of `columns` for the available width `available` (the view's width − 20).
std::vector<float> column_widths(const std::vector<ListColumn>& columns, float available);
// A click on the header of `clicked`: ascending, descending, unsorted.
void header_click(State& state, ListColumn clicked);

// A glyph's figures in the current master.
struct GlyphRowInfo {
    std::optional<double> lsb;
    std::optional<double> rsb;
    double width = 0.0;
    std::uint64_t nodes = 0;
    std::uint64_t contours = 0;
    std::uint64_t components = 0;
};

// Left and right sidebearings of the layer with its components resolved in `master_id`;
// none for an empty outline. Pure: callable from any thread on a copy of the font.
std::optional<std::pair<double, double>> measure_sidebearings(const model::Font& font, const model::Layer& layer,
                                                              std::string_view master_id);
// Brings the cache in line with the master, the glyph count and the revision.
void sidebearing_cache_upkeep(SidebearingCache& cache, const model::Font& font, std::string_view master_id,
                              std::uint64_t revision);
// The figures of a row, from the cache or measured within the frame's 60 ms budget
// (`now` is the clock's reading; the deadline is set at the first measure of the frame).
GlyphRowInfo row_info(State& state, const model::Font& font, std::string_view master_id, std::uint64_t revision,
                      std::size_t glyph_index, Clock::time_point now);
// One glyph measured by the sidebearing task: the entry to store and the layer measured.
struct MeasureResult {
    std::size_t glyph = 0;
    SidebearingEntry entry;
    std::shared_ptr<const model::Layer> copy;
};
// The task's workers: min(processors, 8), 4 when the count cannot be read.
std::size_t measure_workers();
// The consecutive chunks `n` items make for `workers` workers: ceil(n / workers) each.
std::size_t chunk_size(std::size_t n, std::size_t workers);
// The task's job: every listed glyph measured in `master_id`, on scoped threads over
// consecutive chunks, joined in chunk order. A worker stops its chunk at the cancel flag;
// a chunk whose worker failed contributes nothing.
std::vector<MeasureResult> measure_glyphs(const model::Font& font, const std::vector<std::size_t>& glyphs,
                                          std::string_view master_id, progress::Progress& progress,
                                          std::size_t workers);
// Stores a task's results in the cache (results outside it are skipped).
void store_measures(SidebearingCache& cache, std::vector<MeasureResult> results);
// The visible glyphs the cache has not measured yet.
std::vector<std::size_t> unmeasured(const SidebearingCache& cache, const std::vector<std::size_t>& visible);

// The visible list in the list's order (a stable sort by the sort column and direction).
std::vector<std::size_t> list_order(State& state, const model::Font& font, std::string_view master_id,
                                    std::uint64_t revision, std::vector<std::size_t> visible, Clock::time_point now);

// ---- Metric fields ----

// "Width: between 0 and 65535." (minus signs as U+2212).
std::string range_message(bool english, ListColumn column, long long low, long long high);
// The label of a metric column's undo step: "Width" / "Chasse", ...
std::string_view metric_label(bool english, ListColumn column);
// A typed value for Width, Lsb or Rsb made integral and checked against the column's
// range; the status message otherwise.
std::expected<double, std::string> parse_metric(bool english, ListColumn column, std::string_view text);

// ---- Suggestion cards ----

// What the cards above the grid propose, for one master and font revision.
struct GlyphSuggestions {
    std::vector<std::uint32_t> composable;  // accented letters whose base and marks are drawn
    std::size_t waiting = 0;                // accented letters waiting for a mark
    std::vector<std::string> marks;         // the missing marks, most useful first
    std::vector<std::string> alternates;    // doubled characters without an alternate
    std::vector<std::string> ligatures;     // usual ligatures whose letters are drawn
    bool any_drawn = false;                 // some glyph has a contour or component here
};
GlyphSuggestions compute_suggestions(const model::Font& font, std::string_view master_id);

// The filters under which the cards show: none, Uppercase, Lowercase, ghosts and empty,
// composites.
bool filter_allows_suggestions(std::uint8_t kind, std::uint8_t arg);

enum class SuggestionKind : std::uint8_t { Composable, Waiting, Alternates, Ligatures };
struct SuggestionCard {
    SuggestionKind kind{};
    std::string title;
    std::string subtitle;
    std::vector<std::string> items;
    std::string button;
    std::string hover;
};
// The cards to show, in order: composable letters or the marks they wait for, alternates,
// ligatures.
std::vector<SuggestionCard> suggestion_cards(bool english, const GlyphSuggestions& suggestions,
                                             std::uint8_t filter_kind);
// The first 24 items joined by spaces, then " … +N" for the others.
std::string card_items_line(const std::vector<std::string>& items);

struct CardClicks {
    bool action = false;
    bool hide = false;
};
// Draws one card across the available width.
CardClicks suggestion_card(bool english, const theme::Palette& palette, const SuggestionCard& card);

// ---- Drawing ----

// What the view is handed for one frame.
struct Context {
    const model::Font* font = nullptr;
    std::string_view master_id;
    std::uint64_t revision = 0;
    const theme::Palette* palette = nullptr;
    float cell = 84.f;
    bool list = false;
    const std::vector<std::string>* list_hidden = nullptr;
    draw::GlyphMeshCache* meshes = nullptr;
    draw::BudgetedGhostSource ghost;  // the ghosts of empty glyphs; none when they are not shown
    std::function<Clock::time_point()> clock;  // the time the mesh budget reads; none: the steady clock
    bool add_glyphs_open = false;
    // The cards' proposals; none when they are hidden for this font.
    const GlyphSuggestions* suggestions = nullptr;
    bool hold_order = false;  // the sidebearing task runs: the list keeps the visible order
    Clock::time_point now{};
    bool english = true;  // the language of its texts
};

struct Click {
    std::size_t glyph = 0;
    bool shift = false;
    bool command = false;
};
struct MenuChoice {
    std::size_t glyph = 0;
    std::string key;  // "open", "dup", "alt", "del", "comp", "ghost", "m0" … "m7", "mx"
};

// What the user asked of the view in this frame.
struct Actions {
    std::optional<Click> click;
    std::optional<ListEditCommit> commit;
    std::optional<std::size_t> export_toggle;
    std::vector<std::size_t> open;  // glyph indices to open (ascending)
    std::optional<MenuChoice> menu;
    bool delete_selection = false;
    bool clear_filter = false;
    bool show_add_glyphs = false;
    std::vector<std::pair<std::string, std::optional<std::uint32_t>>> add_entries;
    std::optional<SuggestionKind> suggestion;  // a card's button
    bool hide_suggestions = false;
    bool repaint = false;  // another frame is wanted (meshes or measures pending)
};

// Draws the view into the current window and applies the selection rules to `state`.
Actions draw(const Context& context, State& state);

// The glyph's context menu, drawn inside its popup: the commands on the glyph, a separator
// and the mark row. A choice is posted in `slot` (key and glyph) and closes the popup.
void glyph_context_menu(bool english, std::size_t glyph, std::optional<std::uint8_t> mark,
                        const theme::Palette& palette, std::optional<MenuChoice>& slot);
// The eight swatches ("m0" … "m7"), the current mark outlined, then "No label" ("mx").
void mark_colour_row(bool english, std::optional<std::uint8_t> mark, const theme::Palette& palette, std::size_t glyph,
                     std::optional<MenuChoice>& slot);

// The overview's top bar, drawn in the options strip.
struct TopBarActions {
    std::optional<bool> list;        // the Grid / List switch
    std::optional<float> cell;       // a size chip
    bool open = false;
    bool remove = false;
    bool add_glyphs = false;
    std::optional<std::pair<ListColumn, bool>> column_toggle;  // (column, shown)
};
TopBarActions top_bar(const Context& context, State& state);

}  // namespace quillery::ui::fontview
