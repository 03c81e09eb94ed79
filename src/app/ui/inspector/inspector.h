// The inspector's sections that draw what they are handed: the Colour section of a glyph,
// the font's palettes and the Seam section of the properties stack. Each has a `Context`
// (what it shows for one frame), returns its `Actions` (what the user asked) and changes
// nothing but its state; their session side applies the actions beside it
// (app/ui/inspector/colour_host.cpp, app/ui/inspector/seam_host.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/theme/theme.h"
#include "app/ui/common/common.h"
#include "app/ui/draw/draw.h"
#include "app/ui/side/side.h"
#include "core/geom/geom.h"
#include "core/model/declarations.h"
#include "core/seam/seam.h"

namespace quillery::ui::inspector {

using side::ColourState;
using side::InspectorLayout;

// ---- Frames shared by the sections ----

using common::framed;
using common::section_frame;

// A header over a body, its open state in `flag`.
template <class F>
void header_section(const theme::Palette& p, std::string_view title, bool& flag, F&& body) {
    bool open = flag;
    common::section_header(p, title, open);
    flag = open;
    if (open) section_frame(std::forward<F>(body));
}

// A section's header over the stack's width, its open state kept in `flag`; true when the
// section's body shows under it.
inline bool header(const theme::Palette& p, std::string_view title, bool& flag) {
    bool open = flag;
    common::section_header(p, title, open);
    flag = open;
    return open;
}

// "No active glyph: …" and "No glyph selected: …", each in a section frame.
void no_active_glyph_note(bool english, const theme::Palette& p);
void no_target_note(bool english, const theme::Palette& p);

// The toolkit's last item as a response: hovered, clicked, held and focused while active,
// changed as told.
common::Response last_item_response(bool changed);

// ---------------------------------------------------------------------------------
// The Colour section of one glyph
// ---------------------------------------------------------------------------------

struct ColourContext {
    const theme::Palette* palette = nullptr;
    bool english = false;  // the interface language
    const model::Font* font = nullptr;
    std::size_t glyph = 0;
    // The contours chosen in the editor when it shows this glyph (else none), and the
    // counts of the glyph's layer in the current master.
    std::set<std::size_t> selection;
    std::size_t contours = 0;
    std::size_t components = 0;
};

// Each change is one whole-font step of the font's colour data.
struct ColourActions {
    std::optional<std::pair<std::size_t, std::size_t>> move_layer;      // from row, to row
    std::optional<std::pair<std::size_t, std::uint16_t>> layer_colour;  // row, colour index
    std::optional<std::size_t> remove_layer;
    bool selection_to_layer = false;  // the selected contours into a new layer
    bool add_empty_layer = false;
    std::optional<std::string> add_existing_layer;  // a glyph of the font, by name
    std::optional<std::string> open;                // a glyph to open in the Edit view
    bool rebuild_fallback = false;
    bool monochrome = false;  // the colour layers removed
    // "Create" of the make-colour-glyph form, with its "Fallback as components" box.
    std::optional<bool> make_colour_glyph;
};

// The Colour header, open by itself the first time when the font has colour glyphs or a
// palette, then as the user leaves it; under it the glyph's colour layers and fallback, the
// glyph it is a layer of, or the way to make it a colour glyph.
ColourActions draw_colour(const ColourContext& context, ColourState& state);

// ---------------------------------------------------------------------------------
// The font's palettes
// ---------------------------------------------------------------------------------

struct PaletteContext {
    const theme::Palette* palette = nullptr;
    bool english = false;  // the interface language
    const model::Font* font = nullptr;
    // The field whose gesture already has its undo step (0: none): a picker drag joins it.
    std::uint64_t gesture_field = 0;
};

// One colour of one palette.
struct PaletteColour {
    std::size_t palette = 0;
    std::size_t index = 0;
    model::Rgba colour{};
};

struct PaletteActions {
    bool ensure_palette = false;  // "+ Colour" of a monochrome font
    bool add_palette = false;
    std::optional<std::size_t> drop_palette;
    // A picker's drag: its first change takes the step, the rest of the gesture joins it.
    std::optional<PaletteColour> picked;
    std::uint64_t picker_id = 0;
    std::optional<std::uint64_t> picker_released;  // the picker whose gesture ended
    std::optional<PaletteColour> typed;            // a hexadecimal field read on leaving it
    std::optional<std::uint16_t> remove_colour;
    bool add_colour = false;
    bool show_colour_glyphs = false;
};

// Chooser, colours with picker, hexadecimal field and usage, then the actions.
PaletteActions draw_palettes(const PaletteContext& context, ColourState& state);
// The same under the "Colours" header of the Font view's dock, open as `open` says.
PaletteActions draw_palette_section(const PaletteContext& context, ColourState& state, bool& open);

// ---------------------------------------------------------------------------------
// The Seam section of the properties stack
// ---------------------------------------------------------------------------------

struct SeamContext {
    const theme::Palette* palette = nullptr;
    bool english = false;                  // the interface language
    const model::Layer* layer = nullptr;   // the stack's layer: with seams, the header opens
    const model::Layer* edited = nullptr;  // the edited layer as the font holds it (none without)
    bool seam_tool = false;                // the Seam tool is chosen
    std::optional<seam::Seam> selected;    // the seam the node selection designates
    seam::Params params;                   // its parameters, else those of the next seam
    float radius = 30.f;                   // the settings' fillet radius of the next seam
};

struct SeamActions {
    // The widget whose change this frame asks for the write-back, and the parameters then.
    std::optional<common::Response> changed_by;
    seam::Params params;
    float tension = 0.f;  // the sliders' values, in percent
    float ease = 0.f;
    std::optional<float> radius;  // the next seam's radius, drawn (brought within range)
    bool radius_released = false;  // a drag that changed the radius ended
    std::vector<std::uint64_t> ended;  // fields whose gesture ends, in order
    bool sew = false;
    bool unsew = false;
};

// The Seam header and its body: the Spiro note for a selected spiro, else the parameters of
// the selected seam or of the next one, then Sew, Unsew and the Seam tool's help.
SeamActions draw_seam(const SeamContext& context, InspectorLayout& layout);

// ---------------------------------------------------------------------------------
// The Glyph tab: the identity of one glyph, its components and anchors, or the batch
// commands for several
// ---------------------------------------------------------------------------------

// What the identity section is handed for its glyph, taken before it draws.
struct IdentityContext {
    const theme::Palette* palette = nullptr;
    bool english = false;  // the interface language
    const model::Font* font = nullptr;
    std::size_t glyph = 0;
    std::string name;  // as at the start of the frame
    std::string master_id;
    bool empty = false;                // no layer in the current master, or one without contour or component
    std::optional<std::string> issue;  // the interpolation problem, in the interface language
    draw::SharedGhost ghost;           // the empty glyph's ghost, when one is proposed
    draw::GlyphMeshCache* meshes = nullptr;  // the thumbnail's meshes, for the font's revision
    std::uint64_t revision = 0;
    bool edit_view = false;  // the Edit view shows it: no "Open in edit"
};

struct IdentityActions {
    // A proposal of the name field chosen (its name and character), or the typed name
    // committed when the field lost the focus (trimmed).
    std::optional<std::pair<std::string, std::uint32_t>> chosen_name;
    std::optional<std::string> typed_name;
    std::optional<std::vector<std::uint32_t>> code_points;  // the Unicode field read on leaving it
    std::optional<std::string> suggested_name;              // "name it …"
    std::optional<std::uint32_t> suggested_code;            // "Unicode U+…"
    // A group field left: its prefix and the name typed (trimmed, without the prefix).
    std::optional<std::pair<std::string_view, std::string>> group;
    std::optional<bool> exported;
    std::optional<std::optional<std::uint8_t>> mark;  // the label chosen (none: removed)
    bool open_in_edit = false;
    bool adopt_ghost = false;
};
// Thumbnail and state, name with its proposals, code points, proposals, both groups, the
// export flag and the label, then "Open in edit" and the ghost's adoption. The fields are
// those of the document's inspector state.
IdentityActions draw_identity(const IdentityContext& context, side::InspectorState& state);

// The batch commands of several targets: 0 corrects contour directions, 1 rounds
// coordinates (with their labels).
struct MultiActions {
    bool build_composites = false;
    bool adopt_ghosts = false;
    std::optional<std::pair<std::uint8_t, std::string>> master_command;
};
MultiActions draw_multi_selection(bool english, const theme::Palette& palette, std::size_t count);

// The current master's anchors or components of one glyph.
struct PartsContext {
    const theme::Palette* palette = nullptr;
    bool english = false;                 // the interface language
    const model::Layer* layer = nullptr;  // the glyph's layer in the current master
};

struct AnchorField {
    common::Response x_field;
    common::Response y_field;
    double x = 0.0;
    double y = 0.0;
};
struct AnchorsActions {
    std::vector<AnchorField> fields;  // one per anchor, in order
    std::optional<std::size_t> remove;
    std::optional<std::string> add;  // the name typed, trimmed and not empty
    bool defaults = false;           // "Defaults": the usual anchors on every master layer
};
// Under the "Anchors (n)" header; the new anchor's name is typed into `state`.
AnchorsActions draw_anchors(const PartsContext& context, InspectorLayout& layout, side::InspectorState& state);

struct ComponentsActions {
    std::optional<std::pair<std::size_t, bool>> align;  // a component and its "Aligned" box
    std::optional<std::size_t> remove;
    bool snap = false;       // "Snap to anchors"
    bool decompose = false;  // "Decompose"
};
// Under the "Components (n)" header; nothing without components.
ComponentsActions draw_components(const PartsContext& context, InspectorLayout& layout);

// ---------------------------------------------------------------------------------
// The Transform section of the properties stack
// ---------------------------------------------------------------------------------

struct TransformContext {
    const theme::Palette* palette = nullptr;
    bool english = false;  // the interface language
    std::size_t glyph = 0;
    bool on_selection = false;         // a node selection, else the whole layer
    std::optional<geom::Rect> bounds;  // the box the position fields show (none: no fields)
};

struct TransformActions {
    // The position fields: their responses and the values typed (the box's corner).
    common::Response x_field;
    common::Response y_field;
    double x = 0.0;
    double y = 0.0;
    // A transformation button: 0 Move, 1 Scale, 2 Rotate left, 3 Rotate right, 4 Slant,
    // with its label.
    std::optional<std::pair<std::uint8_t, std::string>> fired;
};

// "Selection" or "Whole layer", the position grid, then the transformations with their
// parameters (kept in `layout`).
TransformActions draw_transform(const TransformContext& context, InspectorLayout& layout);

// ---------------------------------------------------------------------------------
// The Metrics section of the properties stack
// ---------------------------------------------------------------------------------

struct MetricsContext {
    const theme::Palette* palette = nullptr;
    bool english = false;  // the interface language
    const model::Font* font = nullptr;
    std::string glyph;  // its name
    // The shown layer's side bearings (none without a drawing) and advance width.
    std::optional<std::pair<double, double>> bearings;
    double width = 0.0;
    const model::Layer* edited = nullptr;  // the edited layer, whose metric keys show
    // Whether each key's value no longer follows it: left, right, width.
    std::array<bool, 3> drifted{};
};

// A drag field of the section and the value it holds.
struct MetricField {
    common::Response field;
    double value = 0.0;
};
// A metric-key field and its text.
struct KeyField {
    common::Response field;
    std::string text;
};
struct MetricsActions {
    std::optional<MetricField> left;  // none without side bearings
    MetricField width;
    std::optional<MetricField> right;
    // A group field left with another group: its prefix and the name typed (without it).
    std::optional<std::pair<std::string_view, std::string>> group;
    // The key fields, left, right and width; none without an edited layer.
    std::optional<std::array<KeyField, 3>> keys;
};
// Left, Width, Right, the two kerning groups (typed into the document's inspector state)
// and the three metric keys.
MetricsActions draw_metrics(const MetricsContext& context, side::InspectorState& state);

// ---------------------------------------------------------------------------------
// The other sections of the properties stack
// ---------------------------------------------------------------------------------

// The placed image of the edited layer.
struct ImageContext {
    const theme::Palette* palette = nullptr;
    bool english = false;  // the interface language
    double x = 0.0;
    double top = 0.0;
    double scale = 1.0;
    std::uint32_t width = 0;  // in pixels
    std::uint32_t height = 0;
};
struct ImageActions {
    // The X, Top and Scale fields (in that order) and the values they hold.
    std::array<common::Response, 3> fields;
    double x = 0.0;
    double top = 0.0;
    double percent = 100.0;
    bool fit_cap_height = false;
    bool trace = false;
    bool remove = false;
};
ImageActions draw_background_image(const ImageContext& context);

// The guides of the current master and of the edited layer.
struct GuidesContext {
    const theme::Palette* palette = nullptr;
    bool english = false;  // the interface language
    const std::vector<model::Guide>* global = nullptr;
    const std::vector<model::Guide>* local = nullptr;
    std::uint8_t selected_kind = 2;  // 0 a guide of the layer, 1 of the master, 2 none
    std::size_t selected_index = 0;
    bool shown = false;  // the canvas shows the guides
};
struct GuidesActions {
    std::optional<std::pair<std::uint8_t, std::size_t>> select;  // kind and index, as above
    bool add_horizontal = false;
    bool add_vertical = false;
    bool toggle_shown = false;
};
GuidesActions draw_guides(const GuidesContext& context);

// The pairs the glyph makes with its neighbours on the edit line, and their values.
struct KernPair {
    std::string left;
    std::string right;
    double value = 0.0;
};
struct KerningContext {
    const theme::Palette* palette = nullptr;
    bool english = false;  // the interface language
    std::vector<KernPair> pairs;
};
// Each pair's field, in the pairs' order, and the value it holds.
struct KernField {
    common::Response field;
    double value = 0.0;
};
struct KerningActions {
    std::vector<KernField> fields;
};
KerningActions draw_kerning(const KerningContext& context);

struct InterpolationContext {
    const theme::Palette* palette = nullptr;
    bool english = false;              // the interface language
    std::optional<std::string> issue;  // the interpolation problem, in the interface language
    std::size_t contours = 0;
    std::size_t nodes = 0;
};
struct InterpolationActions {
    bool copy_to_masters = false;  // "Copy this layer to the other masters"
};
InterpolationActions draw_interpolation(const InterpolationContext& context);

// The settings the Curvature section edits.
struct CurvatureSettings {
    bool show_comb = false;
    bool comb_marks = false;
    float comb_scale = 1.f;
    bool harmonize_handles = false;
    float harmonize_fidelity = 0.f;
};
struct CurvatureContext {
    const theme::Palette* palette = nullptr;
    bool english = false;  // the interface language
    CurvatureSettings settings;
    bool jumps = false;  // the layer has curvature jumps
    std::size_t all_kinks = 0;
    std::size_t all_joins = 0;
    bool on_selection = false;
    std::size_t kinks = 0;  // those the selection touches (all without a selection)
    std::size_t joins = 0;
};
struct CurvatureActions {
    std::optional<CurvatureSettings> settings;  // changed (or brought within range)
    bool harmonize = false;
    bool balance_handles = false;
    bool smooth_joins = false;
};
CurvatureActions draw_curvature(const CurvatureContext& context);

// The Curvature header: closed or open as the comb is shown until first resolved, then as
// the user leaves it; true when the section shows.
bool curvature_header(bool english, const theme::Palette& palette, InspectorLayout& layout, bool show_comb);

// "Fix direction", "Extremes" and "Merge" at the foot of the stack: 0, 1 or 2 when clicked.
std::optional<std::uint8_t> draw_path_actions(bool english, const theme::Palette& palette);

}  // namespace quillery::ui::inspector
