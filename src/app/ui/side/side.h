// The pieces of the side panel and of the right dock: eliding, the history list, the canvas
// layers and the intermediate layers. They draw what they are handed and return requests.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <imgui.h>

#include "app/theme/theme.h"
#include "app/ui/common/common.h"
#include "app/ui/draw/draw.h"
#include "core/model/declarations.h"
#include "core/model/guide.h"
#include "core/model/maps.h"

namespace quillery::propose {
struct Reference;
}

namespace quillery::ui::side {

// ---------------------------------------------------------------------------------
// Ghosts: the drawing proposed for a glyph a master has not drawn yet
// ---------------------------------------------------------------------------------

// The ghosts made so far for one font revision and master, so that the views showing them
// do not propose and tessellate again every frame. One per application.
struct GhostMeshCache {
    std::uint64_t revision = 0;
    std::string master;
    bool stem_measured = false;
    std::optional<double> stem;  // the master's stem width, once measured (none: no width found)
    // By glyph index times two, plus one for a forced ghost; none records "no ghost".
    std::unordered_map<std::size_t, draw::SharedGhost> entries;
    std::size_t proposals = 0;  // how many times a proposal was asked for (for tests)
    void clear() { *this = GhostMeshCache{}; }
};

// The ghost of the glyph in the master: the cached one, or a new proposal turned into a
// path and a fill; none past the glyph list or when nothing is proposed. Without `force`
// only a glyph whose layer is missing or empty gets one. A new revision or master empties
// the cache first.
draw::SharedGhost ghost_mesh(GhostMeshCache& cache, const model::Font& font, std::uint64_t revision,
                             std::string_view master_id, std::size_t glyph_index, const propose::Reference* reference,
                             bool force);
// The unforced `ghost_mesh` of the font overview, whose cells may show hundreds of ghosts at
// once: a ghost not made yet is made only within the frame's mesh budget of `meshes` (the
// one its cells use), else none and the cell waits for a later frame. The canvas and the
// inspector show one ghost and call `ghost_mesh` directly.
std::optional<draw::SharedGhost> ghost_mesh_within(GhostMeshCache& cache, draw::GlyphMeshCache& meshes,
                                                   draw::GlyphMeshCache::Clock::time_point now, const model::Font& font,
                                                   std::uint64_t revision, std::string_view master_id,
                                                   std::size_t glyph_index, const propose::Reference* reference);

// Eliding to a width belongs to the widget helpers, which the panels' rows share.
using common::fit_to_width;
// Keeps, in their order, the names of glyphs the font still holds.
void retain_existing_glyphs(std::vector<std::string>& names, const model::Font& font);

// ---------------------------------------------------------------------------------
// What the inspector keeps between frames
// ---------------------------------------------------------------------------------

// The open states of the inspector's headers and the parameters of its transformation
// buttons: shared by every open font, kept while the window lives, never saved. The
// curvature and seam headers stay unset until first resolved.
struct InspectorLayout {
    bool metrics_open = true;
    bool transform_open = true;
    bool guides_open = false;
    bool kerning_open = false;
    bool interpolation_open = true;
    std::optional<bool> curvature_open;
    std::optional<bool> seam_open;
    bool palette_open = true;
    bool seam_tool_before = false;
    bool components_open = true;
    bool anchors_open = true;
    std::array<double, 2> move_delta{10.0, 0.0};
    double scale_percent = 110.0;
    double rotation_angle = 5.0;
    double slant_angle = 12.0;
    // The kerning entry a gesture on a pair's field writes: chosen at its first step, so
    // that a value that removes an exception does not then write over the groups' entry.
    std::optional<std::pair<std::string, std::string>> kern_target;
};

// A font-wide count of the dock for one document, revision and master.
struct FontCounts {
    std::uint64_t document = 0;
    std::uint64_t revision = 0;
    std::string master;
    std::vector<std::size_t> values;
};

// What the inspector keeps for one document.
struct InspectorState {
    // The glyph whose kerning groups the two group fields hold, and those names without
    // their prefix.
    std::optional<std::string> identity_glyph;
    std::uint64_t identity_revision = 0;  // the application's revision when they were loaded
    std::string left_group_field;
    std::string right_group_field;
    // The identity fields loaded with the group fields, whether the typed-name proposals
    // show, whether the last Unicode commit could not be read (the field keeps its text in
    // the error style) and the name typed for a new anchor.
    std::string name_field;
    std::string unicode_field;
    bool name_suggestions_open = false;
    bool unicode_field_unreadable = false;
    std::string new_anchor_field;
    // The dock's font-wide counts, weighed again only when the font, its document or the
    // master changes: the category rows and the masters note's not-interpolable count.
    std::optional<FontCounts> category_counts;
    std::optional<FontCounts> interpolation_count;
};

// ---------------------------------------------------------------------------------
// Texts of the inspector's sections
// ---------------------------------------------------------------------------------

// A group field's text while it has no focus: cut to max(5, ⌊(min(field, wrap) − 2) / w0⌋)
// characters, w0 being the width of "0" in `font`, with "…" when it was longer.
std::string layout_group_text(ImFont* font, float size, std::string_view text, float field_width, float wrap_width);
// "Guides (3 + 1)" / "Repères (3 + 1)".
std::string guides_header(bool english, std::size_t master_guides, std::size_t layer_guides);
// A guide row: "Horizontal · y 500", "Vertical · x 20" or "45.0° · 120, 300".
std::string guide_row_text(const model::Guide& guide);
// "global" or "this glyph" / "ce glyphe", then " · locked" / " · verrouillé" when locked.
std::string guide_row_secondary(bool english, bool global, bool locked);
// The curvature summary of a whole layer's jumps.
std::string curvature_summary(bool english, std::size_t kinks, std::size_t joins);
// "Harmonize (3 kinks)", "Curve to line without a kink (2)" and their French forms.
std::string harmonize_label(bool english, std::size_t kinks);
std::string line_curve_label(bool english, std::size_t joins);

// ---------------------------------------------------------------------------------
// Texts of the glyph sections and of the font's lists
// ---------------------------------------------------------------------------------

// The eight label colours a glyph's `mark` indexes, with their names.
struct LabelColour {
    const char* english;
    const char* french;
    theme::Rgba colour;
};
const std::array<LabelColour, 8>& label_colours();

// The code points of a Unicode field's text: pieces split at white space, "," and ";";
// "U+"/"u+" or "uni" then hexadecimal digits (two at least), else a piece of one
// character; other pieces and values that are not Unicode scalar values are dropped.
std::vector<std::uint32_t> parse_code_points(std::string_view text);
// The field's form: "0041 00C0", empty without code points.
std::string code_points_field(const std::vector<std::uint32_t>& codes);
// The header's form: "U+0041 U+00C0", or "no Unicode" / "sans Unicode".
std::string code_points_caption(bool english, const std::vector<std::uint32_t>& codes);

// "1.005": the minor version on three digits at least.
std::string version_text(std::uint16_t major, std::uint16_t minor);
// "wght 100–900, wdth 75–100", "–" without axes.
std::string axes_summary(const std::vector<model::Axis>& axes);

// One row of the masters list.
struct MasterRow {
    std::string id;
    std::string name;
    std::size_t index = 0;
    std::string location;  // "wght 400 · wdth 100": the font's axes the master places
};
std::vector<MasterRow> master_rows(const std::vector<model::Master>& masters, const std::vector<model::Axis>& axes);
// "All glyphs are compatible." or "3 glyphs not interpolable.".
std::string interpolation_count_line(bool english, std::size_t issues);

// The rows of the category list: (kind, sub, English, French).
struct CategoryRow {
    std::uint8_t kind = 0;
    std::uint8_t sub = 0;
    const char* english;
    const char* french;
};
// The category part's rows shown for a font with `masters` masters, with or without colour
// glyphs, under the filter kind `filter_kind`.
std::vector<CategoryRow> category_rows(std::size_t masters, bool colour, std::uint8_t filter_kind);
// The script rows (kind 2), all five in script order.
const std::array<CategoryRow, 5>& script_rows();
// Whether the row is the one the filter (kind, sub) selects.
bool category_selected(const CategoryRow& row, std::uint8_t kind, std::uint8_t sub);

// ---------------------------------------------------------------------------------
// The undo history of the Edit view's dock
// ---------------------------------------------------------------------------------

// The age of a history entry: "just now" up to 4 s, then seconds, whole minutes, and hours
// with the minutes on two digits ("2 h 03"); no-break spaces between number and unit.
std::string relative_time(bool english, std::uint64_t seconds);

// One row of the history list: the state the undo history reaches at length `target`.
struct HistoryRow {
    std::string label;
    std::string age;
    std::size_t target = 0;
    bool redo = false;
};

// The rows of a history of `undo` and `redo` entries, top to bottom: the redo states from the
// farthest, the undo states from the newest, then "Opened" (target 0). `undo_labels` and
// `undo_ages` are in history order (oldest first); `redo_labels` and `redo_ages` in the redo
// list's order (its last entry is the next state to redo).
std::vector<HistoryRow> history_targets(bool english, const std::vector<std::string>& undo_labels,
                                        const std::vector<std::string>& undo_ages,
                                        const std::vector<std::string>& redo_labels,
                                        const std::vector<std::string>& redo_ages);

// One history row; a click on a row other than the current one writes its target.
void history_list(bool english, const theme::Palette& p, std::size_t current, const HistoryRow& row,
                  std::optional<std::size_t>& requested);
// The History tab body: the first 200 rows, the others in a closed fold.
void history_rows(bool english, const std::vector<HistoryRow>& rows, std::size_t current, const theme::Palette& p, std::optional<std::size_t>& requested);
// The fold's title for `hidden` rows ("1 older state", "2 états plus anciens").
std::string older_states_title(bool english, std::size_t hidden);

// "3 undoable changes · 0 redoable", no-break spaces after the counts.
std::string history_count_line(bool english, std::size_t undo, std::size_t redo);
// What the header's buttons asked.
struct HistoryAction {
    bool undo = false;
    bool redo = false;
};
// The row of the Undo and Redo buttons, each enabled only when its history has an entry.
HistoryAction undo_redo_row(bool english, const theme::Palette& p, std::size_t undo, std::size_t redo);
// The framed header of the History tab: the buttons, the count line and the help sentence.
HistoryAction history_header(bool english, const theme::Palette& p, std::size_t undo, std::size_t redo);

// ---------------------------------------------------------------------------------
// The canvas layers and intermediate layers of the Edit view's dock
// ---------------------------------------------------------------------------------

// One row of the canvas-layer list; `shown` is absent for a row that cannot be hidden.
struct CanvasLayerRow {
    std::string detail;
    std::string label;
    theme::PaletteIndex swatch = theme::Text;
    bool* shown = nullptr;
};
// What the list counts of the current glyph's layer (all 0 without a glyph).
struct CanvasLayerCounts {
    bool has_glyph = false;
    std::size_t contours = 0, nodes = 0, colour_layers = 0, components = 0, background = 0;
    std::size_t master_guides = 0, layer_guides = 0, masters = 0;
    bool scan = false;
};
// The 11 rows in their order, bound to the canvas switches of `show` (the settings' flags
// in row order: fill, colour, ghost, ghost while drawing, scan, masters, background, guides,
// metrics, coordinates).
std::vector<CanvasLayerRow> canvas_layer_rows(bool english, const CanvasLayerCounts& counts, const std::vector<bool*>& show);
// Draws the rows; true when a switch changed.
bool canvas_layer_list(bool english, const theme::Palette& p, const std::vector<CanvasLayerRow>& rows);

// One field per axis on `position` (keyed by axis tag); an axis missing from the map gets the
// fallback's value, else the axis default. Values stay within the axis range.
void axis_position_fields(const std::vector<model::Axis>& axes, std::map<std::string, double>& position,
                          const std::optional<model::Location>& fallback, theme::Rgba label_colour);

// One intermediate layer: a button that edits it and a delete button.
void intermediate_layer_row(bool english, std::optional<std::string>& layer_override, const std::string& key,
                            theme::Rgba label_colour, std::optional<std::string>& delete_request);

// The context menu of a colour-layer row, drawn inside its popup: "Move up one place"
// (index → index + 1, only below the top) and "Move down one place" (index → index − 1,
// only above the bottom). A choice fills `request` and closes the popup.
void colour_layer_row_menu(bool english, std::size_t index, std::size_t count, std::optional<std::pair<std::size_t, std::size_t>>& request);

// ---------------------------------------------------------------------------------
// Colour glyphs and palettes
// ---------------------------------------------------------------------------------

// What the Colour section, its forms and the palette section keep between frames; shared by
// every open font while the window lives, never saved.
struct ColourState {
    // The Colour header: unset until it is first drawn, then the user's choice.
    std::optional<bool> section_open;
    std::optional<std::size_t> selected_layer;  // a row of the colour-layer list
    bool form_open = false;                     // the make-colour-glyph form instead of its button
    bool fallback_components = false;           // the form's "Fallback as components of the layers"
    std::string existing_layer_name;            // the add-layer menu's "Existing glyph" field
    std::size_t current_palette = 0;
    // The hexadecimal field being typed in: its palette, its colour and the text so far.
    struct HexEdit {
        std::size_t palette = 0;
        std::size_t index = 0;
        std::string text;
    };
    std::optional<HexEdit> hex_edit;
};

// The text of a colour index against the first palette's colours: "Text"/"Texte" for 0xFFFF,
// "7 · ?" past the end, else "0 · #4ade80" ("#ff000080" when not opaque).
std::string palette_index_label(bool english, std::span<const model::Rgba> colours, std::uint16_t index);
// The fallback's drawing in a few words: "2 contours", "1 contour · 2 components", "1 component".
std::string fallback_summary(bool english, std::size_t contours, std::size_t components);

// What the colour-layer list asks of the section that draws it, at most one of each a frame.
struct ColourRowRequests {
    std::optional<std::pair<std::size_t, std::size_t>> move;      // from row, to row
    std::optional<std::pair<std::size_t, std::uint16_t>> colour;  // row, colour index
    std::optional<std::size_t> remove;
    std::optional<std::string> open;  // a layer glyph's name
};
// The rows of a colour glyph's layers, the top one first: selection, reordering by drag or
// the row menu, each row's colour picker and remove button. Changes nothing but `selected`.
void color_layer_rows(bool english, const theme::Palette& p, std::size_t glyph, const std::vector<model::ColorLayer>& layers,
                      std::span<const model::Rgba> colours, const model::Font& font,
                      std::optional<std::size_t>& selected, ColourRowRequests& requests);

}  // namespace quillery::ui::side
