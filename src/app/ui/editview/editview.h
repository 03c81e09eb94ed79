// The glyph editor canvas: its state (`EditView`), the edit line and its layout, the
// camera, the per-frame canvas with its drawing, the "Compare with" window, and Copy, Cut
// and Paste on the system clipboard (the clip text itself is core/clip's).
//
// The canvas follows the shape of every view (app/ui/fontview/fontview.h): `EditView` is
// its state, held by the document; `canvas` draws from what it is handed and returns the
// actions that need the application.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <imgui.h>

#include "app/lang/lang.h"
#include "app/ui/draw/draw.h"
#include "app/ui/icons/icons.h"
#include "core/bidi/bidi.h"
#include "core/model/declarations.h"
#include "core/model/guide.h"

namespace quillery::settings {
struct Settings;
}
namespace quillery::propose {
struct Reference;
}
namespace quillery::theme {
struct Palette;
struct Rgba;
}
namespace quillery::ui::draw {
class GlyphMeshCache;
class ImageCache;
}

namespace quillery::ui::editview {

// ---- State ----

// The editor tools, in this order (the rail shows them in another).
enum class Tool : std::uint8_t {
    Select, Lasso, Pen, Brush, Knife, Seam, Spiro, Eraser, ShapeBuilder, Pencil, Smooth,
    Rotate, Scale, Rect, Ellipse, Polygon, Liquid, Text, Note, Measure, Hand, Zoom,
};
inline constexpr int tool_count = 22;
// The variant name ("Select", ..., "Zoom").
std::string_view tool_name(Tool tool);

// A selected guide: kind 0 a guide of the edited layer, 1 of the current master, 2 none.
struct GuideRef {
    std::uint8_t kind = 2;
    std::size_t index = 0;
    friend bool operator==(const GuideRef&, const GuideRef&) = default;
};

// The drag in progress.
enum class DragKind : std::uint8_t {
    None = 0, Move = 1, Marquee = 2, Pan = 3, PenHandle = 4, Shape = 5, Measure = 6, BrushStroke = 7,
    Knife = 8, Pencil = 9, Smooth = 10, Rotate = 11, Scale = 12, Guide = 13, Note = 14, Lasso = 15,
    Eraser = 16, BoxScale = 17, BoxRotate = 18, Tunni = 19,
};

// Where the pressure of the last brush sample came from.
enum class PressureSource : std::uint8_t { None, Speed, Full, Tablet };

struct BrushSample {
    std::optional<double> angle;
    double x = 0.0;
    double y = 0.0;
    double pressure = 1.0;
};

struct Vec2d {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const Vec2d&, const Vec2d&) = default;
};

using NodeRef = std::pair<std::size_t, std::size_t>;  // (contour, node)

// What one axis of a snapped point was pulled onto.
enum class SnapKind : std::uint8_t { Node = 0, Guide = 1, Metric = 2, Grid = 3 };
struct SnapSource {
    SnapKind kind = SnapKind::Node;
    std::uint8_t list = 0;  // a guide: 0 the layer's, 1 the master's
    std::size_t index = 0;  // a guide's index in its list
    std::string name;       // a metric line's name, in the language the snap was asked in
    friend bool operator==(const SnapSource&, const SnapSource&) = default;
};
// A point after snapping. With `slanted`, x lies on the line x = offset + slope · y.
struct SnapResult {
    bool slanted = false;
    double slope = 0.0;
    double offset = 0.0;
    bool oblique = false;
    Vec2d direction;  // the oblique guide's (cos, sin)
    std::optional<SnapSource> x_source;
    std::optional<SnapSource> y_source;
    double x = 0.0;
    double y = 0.0;

    bool snapped() const { return x_source.has_value() || y_source.has_value(); }
};

// What shaping made of letters that the compiled font sets as several glyphs (a letter and
// its dots, a letter and its marks, a syllable with its reordered vowel sign or its reph): the
// characters they stand for together and, for each glyph in line order, where the compiled
// font puts its origin from the first one's, whether the font gives it no advance (it sits
// on the glyphs before it, as a mark does) and the advance the font gives it (its width with
// what the font's positioning adds, a syllable's room for its headline).
struct ShapedCluster {
    std::u32string chars;
    std::vector<Vec2d> offsets;
    std::vector<char> attached;
    std::vector<double> advances;
    friend bool operator==(const ShapedCluster&, const ShapedCluster&) = default;
};

// The whole interface state of the glyph canvas. Nothing of it is saved. A fresh one
// (the defaults below) fits its first glyph at its first frame.
struct EditView {
    // Edit line and text
    std::vector<std::string> edit_line;  // glyph names in reading order
    std::size_t current = 0;             // the edited entry
    std::size_t cursor = 0;              // the Text tool's insertion point, 0..=length
    std::uint8_t direction = 2;          // 0 left to right, 1 right to left, 2 follow the preview's
    bool side_by_side = false;
    bool square_grid = true;  // side-by-side cells in a square from 4 cells on
    bool text_mode = false;
    std::optional<std::string> compare_text;  // the "Compare with" window is open while present
    bool awaiting_shaping = false;
    std::map<std::string, char32_t, std::less<>> glyph_chars;
    std::map<std::string, std::u32string, std::less<>> glyph_char_lists;
    // By the names the cluster's glyphs have in the line, in line order.
    std::map<std::vector<std::string>, ShapedCluster, std::less<>> glyph_clusters;
    bool follow_current = false;  // the line was stepped through: the next frame keeps the entry in view
    bool grid_mode = false;       // the line holds the writing grid's cells, drawn into one by one

    // Camera
    ImVec2 pan{0.f, 0.f};  // the line's font origin from the canvas's top-left corner, points
    float zoom = 0.5f;     // points per font unit, 0.02..40
    bool fit_pending = true;
    ImVec2 half_size{0.f, 0.f};
    std::optional<float> last_top;

    // Tool and display
    Tool tool = Tool::Select;
    bool board_mode = false;
    bool solid_black = false;
    bool join_hint = false;

    // Selection
    std::set<NodeRef> selected_nodes;
    std::set<std::size_t> selected_anchors;
    std::set<std::size_t> selected_components;
    std::set<std::size_t> selected_contours;  // the contour list of the side panel
    GuideRef selected_guide;
    GuideRef edited_guide;
    // A guide popup gesture began and has not changed the guide yet: its undo step is taken
    // at the first change, so a focus alone leaves the history alone.
    bool guide_step_pending = false;
    std::optional<std::size_t> selected_note;

    // Drag
    DragKind drag = DragKind::None;
    std::uint8_t drag_handle = 0;
    Vec2d drag_last;
    std::optional<ImVec2> press_screen;
    Vec2d press_point;
    bool moved = false;
    bool drag_recorded = false;
    std::optional<Vec2d> pointer;  // font units from the line's origin, while over the canvas
    struct Grab {
        std::size_t contour = 0;
        std::size_t node = 0;
        Vec2d at;
    };
    std::optional<Grab> grab;
    std::optional<Vec2d> grab_target;
    std::shared_ptr<const model::Layer> drag_snapshot;  // the layer as the drag found it
    Vec2d pivot;
    double transform_angle = 0.0;
    Vec2d transform_scale{1.0, 1.0};
    Vec2d scale_anchor;
    Vec2d handle_start;
    std::optional<NodeRef> tunni_target;
    std::optional<SnapResult> snap_hint;  // what the drag in progress snapped to

    // Tool scratch state
    std::optional<std::size_t> pen_contour;
    std::optional<Vec2d> pen_out_handle;
    std::optional<Vec2d> pen_first_in_handle;
    std::optional<std::pair<Vec2d, Vec2d>> tool_line;
    std::vector<Vec2d> trace;
    std::vector<BrushSample> stroke_samples;
    std::optional<double> nib_angle;
    std::optional<float> touch_force;
    PressureSource pressure_source = PressureSource::None;
    double speed_pressure = 0.0;
    std::optional<ImVec2> last_pointer;
    std::optional<NodeRef> seam_pick;
    std::string note_text;
    std::optional<std::chrono::steady_clock::time_point> last_pressure_edit;
    unsigned polygon_sides = 6;
    double star_ratio = 0.0;
    double eraser_radius = 30.0;
    double rotate_step = 15.0;
    double scale_step = 110.0;

    // The board's copy: a fresh state serving a mounted board.
    static EditView for_board();

    // Empties the three selection sets and the contour set, the selected guide and note,
    // the pen state, and ends any drag.
    void clear_selection();
    // Makes entry `index` current; the selection is reset unless it already was.
    void set_current(std::size_t index);
    // Walks the side-by-side layout by columns and rows, wrapping in reading order.
    void step(int dx, int dy);
    // Drops the names the font no longer holds.
    void sync_with_font(const model::Font& font);
    // Opens glyphs: one name in side-by-side mode replaces the current cell; otherwise the
    // names become the line, shown afresh.
    void set_glyphs(std::vector<std::string> names);
    std::optional<std::size_t> current_glyph_index(const model::Font& font) const;
};

// Ends the Pen contour in progress: when the edited layer holds it with fewer than two
// on-curve nodes it is removed (true: the layer changed). The pen state is cleared.
bool finish_pen_contour(EditView& view, model::Layer* edited);
// Chooses a tool: the pen contour is finished first; the Text tool puts the cursor after
// the current entry and empties the three selection sets. True when the layer changed.
// The caller records the last user action "outil {tool}".
bool set_tool(EditView& view, Tool tool, model::Layer* edited);

// ---- Edit line ----

// One placed glyph of the line: a cell (side by side) or a glyph of the reading line.
struct LineItem {
    enum class Kind : std::uint8_t { Cell = 1, Glyph = 2 };
    Kind kind = Kind::Glyph;
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;  // the cell (left, bottom, right, top)
    std::size_t glyph = 0;  // index in the font
    std::size_t entry = 0;  // position in the edit line
    double x = 0.0, y = 0.0;  // glyph origin, font units
    double advance = 0.0;
    bool rtl = false;
};

// What the layout reads besides the view and the font.
struct LineContext {
    std::string_view master_id;
    bidi::Dir shared_direction = bidi::Dir::Auto;  // the preview's text direction
};

// Cells (side by side) or the reading line with its bidirectional order and kerning; one
// item per name the font holds, in line order.
std::vector<LineItem> layout_edit_line(const EditView& view, const model::Font& font, const LineContext& context);
// The caret's x for a position 0..=items: the leading edge of the item it stands before,
// or the trailing edge of the last item.
double caret_x(const std::vector<LineItem>& items, std::size_t caret);
// The character a glyph stands for: its code point, the shaping caches, the base glyph of a
// suffixed name, or a "uniXXXX" base name; none when it is not a valid character.
std::optional<char32_t> char_for_glyph_name(const EditView& view, const model::Font& font, std::string_view name);
// For each character of the text, the glyph the font maps it to (characters without one skipped).
std::vector<std::string> glyph_names_for_text(std::string_view text, const model::Font& font);
// Without a compiled font the runs of the line that shaping rewrites (Arabic, the Indic
// scripts, Khmer...) wait for one: the flag says whether the line holds any.
void shape_edit_text(EditView& view, const model::Font& font);

// ---- Compare window ----

// The glyphs a "Compare with" text names: a glyph name as is, else each character's glyph.
std::vector<std::string> compare_glyph_list(const model::Font& font, std::string_view text);
// Inserts the names after the current entry and shows the line side by side, fitted.
void insert_compared(EditView& view, const std::vector<std::string>& names);
// The window, while `compare_text` is present.
void compare_window(bool english, EditView& view, const model::Font& font, const theme::Palette& p);

// ---- Camera ----

inline constexpr float min_zoom = 0.02f;
inline constexpr float max_zoom = 40.f;
// The zoom factor of one notch of Ctrl + wheel.
inline constexpr float wheel_zoom_step = 1.15f;

// Vertical metrics of the current master (800, −200, 500, 700 without one).
struct Metrics {
    double ascender = 800.0;
    double descender = -200.0;
    double x_height = 500.0;
    double cap_height = 700.0;
    double italic_angle = 0.0;
};
Metrics master_metrics(const model::Font& font, std::string_view master_id);

// The labelled metric lines of the canvas, from the ascender down to the descender: one per
// height, labelled with the names of the metrics at that height joined by " · " (a cap height
// and x-height of 0 sit on the baseline: one label, not three printed over one another),
// followed by the height unless it is 0. In the language asked.
struct MetricLine {
    double y = 0.0;
    std::string label;
    bool operator==(const MetricLine&) const = default;
};
std::vector<MetricLine> metric_lines(bool english, const Metrics& metrics);

// Frames the current glyph (or every cell side by side) in a canvas of `size` points;
// `advance` is the edited layer's width (none: no glyph or layer).
void fit(EditView& view, ImVec2 size, const std::vector<LineItem>& items, const Metrics& metrics,
         std::optional<double> advance);
// Multiplies the zoom by `factor` (kept in 0.02..40) about `p`, measured from the canvas corner.
void zoom_about(EditView& view, float factor, ImVec2 p);
// Rounds to a multiple of `step`, halves away from zero.
double round_to_step(double v, double step);
// The font point under `screen`, from the line's origin.
Vec2d screen_to_font(const EditView& view, ImVec2 canvas_min, ImVec2 screen);
ImVec2 font_to_screen(const EditView& view, ImVec2 canvas_min, double x, double y);

// Where a glyph's points land on screen: the origin (ox, oy) in screen points, `s` screen points
// per font unit and the glyph's offset (dx, dy) in the edit line, in font units. Screen y grows
// downwards, font y upwards.
struct ViewMapping {
    double ox = 0.0, oy = 0.0;
    double s = 1.0;
    double dx = 0.0, dy = 0.0;
};
// (ox + (x + dx)·s, oy − (y + dy)·s): worked out in doubles, so that far-off points at a high zoom
// keep their place, and only the result is rounded to the toolkit's floats.
ImVec2 glyph_to_screen(const ViewMapping& mapping, double x, double y);
// The four corners of a placed image, mapped one by one, in order.
std::array<ImVec2, 4> quad_to_screen(const ViewMapping& mapping, const std::array<geom::Point, 4>& corners);

// ---- Editing through the application ----

struct CanvasContext;

// A seam the Seam tool asks for, in the edited layer's indices.
struct SeamRequest {
    enum class Kind : std::uint8_t {
        Bridge,      // the end `first` to the end `second`
        Tangent,     // the node `first` onto the contour `second.first`
        EdgeToEdge,  // the closed contour `first.first` with the closed contour `second.first`
    };
    Kind kind = Kind::Bridge;
    NodeRef first;
    NodeRef second;
    friend bool operator==(const SeamRequest&, const SeamRequest&) = default;
};

// What the canvas asks of the application to change the font: undo steps, the touch that
// follows a change, the status line, the system clipboard, sewing. The font reached here is
// the one the context shows.
class CanvasHost {
public:
    virtual ~CanvasHost() = default;
    virtual model::Font& font() = 0;
    // A one-glyph undo step holding the glyph's edited layer as it is now.
    virtual void checkpoint_glyph(std::size_t glyph, std::string label) = 0;
    // A one-glyph undo step holding `before`, pushed after the change it takes back (a step
    // is only kept when the layer changed).
    virtual void commit_glyph_step(std::size_t glyph, model::Layer before, std::string label) = 0;
    virtual void checkpoint_font(std::string label) = 0;
    // The touch after a change of anything (font-wide data: master guides, kerning).
    virtual void touch() = 0;
    // The touch after a change confined to the glyph's layers.
    virtual void touch_glyph(std::size_t glyph) = 0;
    virtual void set_status(std::string text) = 0;
    // The last user action, for crash reports and step labels.
    virtual void record_action(std::string text) = 0;
    // Slides the single selected node along its curve (the glyph command).
    virtual void slide_node(double distance) = 0;
    // Hands the text to the system clipboard; false when it could not take it.
    virtual bool set_clipboard(std::string text) = 0;
    virtual std::optional<std::string> clipboard() = 0;
    // Opens the Paste an SVG window on the text.
    virtual void paste_svg(std::string_view text) = 0;
    // Switches the guides on (a guide was just made).
    virtual void show_guides() = 0;
    // The settings the canvas's options change, and their saving (skipped in automated runs).
    virtual settings::Settings& settings() = 0;
    virtual void save_settings() = 0;
    // The glyph commands of the Rotate and Scale tools' Apply buttons.
    virtual void rotate_selection(double radians) = 0;
    virtual void scale_selection(double factor) = 0;
    // A whole-font undo step labelled by the last user action.
    virtual void checkpoint_last_action() = 0;
    // Aligns (modes 0 to 5) or spreads (6, 7) the selected nodes of the open glyph.
    virtual void align_nodes(std::uint8_t mode) = 0;
    // Sews on the open glyph with its own undo step and status message (none when refused).
    virtual void sew(const SeamRequest& request) = 0;
    // Joins the touching strokes of the targets (the options strip's Join strokes button).
    virtual void join_touching_strokes() = 0;
};

// ---- Tools ----

// One row of a tool table: the shortcut as shown, the labels and the icon.
struct ToolRailEntry {
    std::string_view shortcut;
    std::string_view french;
    Tool tool;
    icons::Icon icon;
    std::string_view english;
};
// The editor's 22 tools in rail order, top to bottom.
const std::vector<ToolRailEntry>& tool_table();
// A rail button's side: the buttons and their gaps fill the height, 24 to 30 points each.
float rail_button_size(float available_height, float spacing);
// "Label (shortcut)".
std::string rail_tooltip(bool english, const ToolRailEntry& entry);
// The vertical tool rail beside the canvas; a click selects the tool.
void tool_rail(EditView& view, const CanvasContext& context);
// The tool options strip above the canvas: the tool's name, its fields and its hint.
void tool_options(EditView& view, const CanvasContext& context);
// The snap chip and its targets' popup.
void snap_control(const CanvasContext& context);
// The snapping popup's content: each switch ORs its change into `changed`; the options bar
// saves the settings when it is set.
void snap_popup(bool english, bool& changed, settings::Settings& s);
// The popup's grid row: the "Grid, step" check box and the step field, 1 to 500 units.
void grid_step_row(bool english, bool& changed, bool& snap_grid, double& grid_step);
// The Text tool's test sentences: a label and a sentence in the language asked.
struct TestSentence {
    std::string_view label;
    std::string_view sentence;
};
std::size_t test_sentence_count();
TestSentence test_sentence(bool english, std::size_t row);
// Opens the sentence's glyphs as the line, the caret after the last, the Text tool kept.
void choose_test_sentence(bool english, EditView& view, const model::Font& font, std::size_t row);
// The direction the line shows by itself: the preview's when fixed, else its first strong
// character's; and the stored direction after a click on the direction chip.
bool detected_rtl(const EditView& view, const model::Font& font, bidi::Dir shared);
std::uint8_t direction_after_click(std::uint8_t direction, bool detected);
// The usage hint of a tool, key placeholders left in; empty for a tool without one.
std::string_view tool_hint(bool english, Tool tool);
// The Measure tool's readout of a line; none for a line of 0.5 units or less.
std::optional<std::string> measure_readout(const std::optional<std::pair<Vec2d, Vec2d>>& line);
// Chooses a tool as the rail and the tool keys do: the pen contour is finished (its removal
// is one undo step), the action recorded, the Text tool's cursor placed.
void select_tool(EditView& view, const CanvasContext& context, Tool tool);
// The displayed symbol of a modifier key ("Alt", "Shift", "Ctrl"), unchanged outside macOS.
std::string key_symbol(std::string_view key);
// Replaces {alt}, {shift}, {cmd} and {ctrl} of a hint by the key symbols.
std::string expand_key_placeholders(std::string_view text);
// The status text naming components that lost their alignment; none for an empty list.
std::optional<std::string> unaligned_components_message(bool english, const std::vector<std::string>& names);

// ---- Snapping ----

// The slope of the current master's slant (tan of |italic angle| from 0.05° to 60°, while
// italic snapping is on), else 0.
double italic_slope(const model::Font& font, const settings::Settings& settings, std::string_view master_id);
// Pulls `p` onto the nearest nodes, guides, metric lines and grid within `tolerance`.
SnapResult snap_point(bool english, const model::Font& font, const settings::Settings& settings,
                      std::string_view master_id, const model::Layer& layer, const std::set<NodeRef>& excluded,
                      std::optional<GuideRef> dragged, Vec2d p, double tolerance);
std::string snap_description(bool english, const SnapResult& result);
Vec2d round_snapped(const SnapResult& result, double step);
// The Shift constraint: multiples of 45°, the vertical following the slope.
Vec2d constrain_direction(Vec2d start, Vec2d end, double slope);

// ---- Hit-test, press and drags ----

enum class HitKind : std::uint8_t {
    Node = 0, Anchor = 1, Segment = 2, Component = 3, Guide = 4, Note = 5, Cell = 6, Tunni = 7, Nothing = 8,
};
struct Hit {
    HitKind kind = HitKind::Nothing;
    std::uint8_t guide_kind = 0;  // 0 the layer's, 1 the master's
    std::size_t first = 0;
    std::size_t second = 0;
    double t = 0.0;
};
// What lies under `p` (font units from the current glyph's origin; `line_p` from the line's
// origin) in the edited layer, at this zoom.
Hit hit_test(const CanvasContext& context, const model::Layer& layer, const std::vector<LineItem>& items, Vec2d p,
             Vec2d line_p, float zoom);

// The transform box: handles 0..7 clockwise from the top left, or the rotation ring.
inline constexpr int box_rotate = 8;
std::optional<int> transform_box_hit(std::optional<ImVec2> pointer, const std::set<NodeRef>& selection,
                                     const model::Layer& layer, Vec2d glyph_origin, ImVec2 canvas_origin, float zoom);
Vec2d box_handle_point(double x0, double y0, double x1, double y1, int handle);

// Moves the selected nodes, anchors and components (guides and notes have drags of their
// own); returns the base names of the components whose alignment was dropped.
std::vector<std::string> move_selection(model::Layer& layer, const EditView& view, double dx, double dy);

struct Modifiers {
    bool alt = false;
    bool shift = false;
    bool command = false;  // Ctrl
    bool control = false;  // Super: a tenth for placed points
};

// The Select tool's press outside the transform box.
void select_press(EditView& view, const CanvasContext& context, std::size_t glyph, const Hit& hit, Modifiers mods,
                  const model::Layer& layer, Vec2d press);
// The Pen tool's press at a snapped point.
void pen_press(EditView& view, const CanvasContext& context, std::size_t glyph, const Hit& hit, Vec2d point);
// Deletes the selected nodes, anchors and components as one step (none when nothing went).
bool delete_selection(EditView& view, const CanvasContext& context, std::size_t glyph);

// ---- Pencil, Smooth and notes ----

// The Pencil's fitting tolerance: 2.5 points in font units, kept within 1..12.
double pencil_tolerance(float zoom);
// Ends a Pencil drag: the trace (taken from the view) becomes a contour appended to the
// edited layer, its on-curve nodes selected, as one step; a trace that fits nothing, or a
// glyph without the edited layer, changes nothing.
void finish_pencil_trace(EditView& view, const CanvasContext& context, std::size_t glyph, float zoom);
// Ends a Smooth drag: the rubbed spans of the contours holding a selected node (every
// contour without a selection) are smoothed, as one step with a status count; nothing
// smoothed leaves no step and no message.
void finish_smooth_trace(EditView& view, const CanvasContext& context, std::size_t glyph, float zoom);
// The Annotation tool's press: on a note it picks the note for moving; elsewhere it places
// a note with the options' text ("note" when blank) as one step; the note drag starts.
void annotation_press(EditView& view, const CanvasContext& context, std::size_t glyph, const Hit& hit, Vec2d press);

// The pointer of one frame, as the interaction step reads it.
struct PointerInput {
    bool live = false;
    bool solid = false;  // the solid-black preview is shown
    bool pressed = false;
    bool released = false;
    bool down = false;
    bool double_clicked = false;
    Modifiers mods;
    std::optional<Vec2d> pointer;         // font units from the line's origin, unrounded
    std::optional<ImVec2> pointer_screen; // known while the pointer is in the window
    ImVec2 min, max;                      // the canvas rectangle
    Tool tool = Tool::Select;             // in effect
};
// Hit-test, press, double click, the drag of this frame and the release.
void interact(EditView& view, const CanvasContext& context, const std::vector<LineItem>& items,
              const PointerInput& input);

// The keys of one frame, read from the toolkit (GLFW key codes).
struct KeyInput {
    Modifiers mods;
    std::vector<int> pressed;  // in the order tested
    std::string typed;          // text typed this frame
    bool focus_free = true;     // no widget had the keyboard focus at the start of the frame
    bool copy = false, cut = false, paste = false;
};
void canvas_keys(EditView& view, const CanvasContext& context, const KeyInput& keys);
// Copy, Cut and Paste of the canvas on the system clipboard.
void canvas_clipboard(EditView& view, const CanvasContext& context, bool copy, bool cut, bool paste);

// ---- Guide editor popup ----

// What the canvas hands the guide popup for one frame: copies of the guide's values, and the
// requests the popup raises (the canvas carries them out after drawing it).
struct GuidePopup {
    bool close_request = false;
    double x = 0.0;
    double y = 0.0;
    double angle = 0.0;
    bool locked = false;
    bool edit_started = false;  // a drag or a focus began, the lock changed, Italic was clicked
    std::optional<double> italic_direction;
    bool is_global = false;
    std::optional<bool> scope_request;  // false: into this glyph, true: global
    bool delete_request = false;
};
// The popup's content, 230 points wide: title, position, angle, scope, lock and delete, help.
void guide_popup(bool english, GuidePopup& popup, const theme::Palette& p);
// A "×" button named "Close"; a click sets `flag`.
void close_button(bool english, bool& flag);
// A "Delete" button whose text is in `colour`; a click sets `flag`.
void delete_button(bool english, const theme::Rgba& colour, bool& flag);
// The direction the Italic button offers: 90 − |α| for a master italic angle α of 0.05..60
// degrees, else none.
std::optional<double> guide_italic_direction(const model::Font& font, std::string_view master_id);
// The Italic button's angle: the direction rounded to a tenth, halves away from zero.
double italic_button_angle(double direction);
// The popup's top-left corner beside the guide, `at` being the guide's point on screen, kept
// inside the canvas (the near edges win on a canvas too small).
ImVec2 guide_popup_anchor(const model::Guide& guide, ImVec2 at, ImVec2 canvas_min, ImVec2 canvas_max);
// Carries out what the popup returned: the edited values, a move between the glyph and the
// master, the deletion, the closing; each with its undo step.
void apply_guide_popup(EditView& view, const CanvasContext& context, std::size_t glyph, const GuidePopup& popup);
// The popup beside the edited guide, drawn and applied (a step of the canvas).
void guide_editor(EditView& view, const CanvasContext& context, std::size_t glyph, ImVec2 canvas_min,
                  ImVec2 canvas_max, Vec2d glyph_origin);

// ---- Reading line ----

// The strip's glyphs, placed on screen at 36 points per em.
struct ReadingGlyph {
    std::size_t entry = 0;
    std::size_t glyph = 0;
    float x = 0.f;  // screen x of the glyph's origin
    double advance = 0.0;
    bool current = false;
    double rise = 0.0;  // the origin's height above the baseline, font units (a mark on its letter)
};
struct ReadingLine {
    bool empty = true;  // no entry: only the hint shows
    bool rtl = false;
    float scale = 0.f;  // points per font unit
    float baseline = 0.f;
    std::vector<ReadingGlyph> glyphs;  // the ones drawn, in line order
};
ReadingLine reading_line_layout(const EditView& view, const model::Font& font, const LineContext& context, ImVec2 min,
                                ImVec2 max);
// The reading line along the bottom of the editor, in the rectangle (min, max).
void reading_line(const EditView& view, const CanvasContext& context, ImVec2 min, ImVec2 max);

// ---- Select tool options ----

// The bounding box of the edited layer's outline as drawn; none for an empty outline.
std::optional<geom::Rect> drawn_bounds(const model::Layer& layer);
// The strip's bounds text, "X" "Y" "L" "H" values each rounded and padded to 5 characters.
std::array<std::string, 4> bounds_values(const geom::Rect& bounds);
// What the Select tool's strip offers for a selection: the on-curve nodes that exist, and
// whether the align buttons fit the width (else they fold into one button's menu).
std::size_t selected_on_curve_count(const model::Layer& layer, const std::set<NodeRef>& selection);
bool align_row_fits(std::size_t on_curve, float available_width);

// ---- The canvas ----

// What the canvas is handed each frame.
struct CanvasContext {
    const model::Font* font = nullptr;
    std::string master_id;
    std::string layer_id;  // the edited layer's id
    std::uint64_t revision = 0;
    const settings::Settings* settings = nullptr;
    const theme::Palette* palette = nullptr;
    draw::GlyphMeshCache* meshes = nullptr;
    draw::ImageCache* images = nullptr;  // none: placed images are not drawn
    draw::GhostSource ghost;             // none: no ghost behind empty glyphs
    const propose::Reference* reference = nullptr;  // the ghosts' reference font, for their caption
    bool filter_pending = false;
    bool keyboard_taken = false;  // a text field wants the keyboard
    bidi::Dir shared_direction = bidi::Dir::Auto;
    class CanvasHost* host = nullptr;  // none: the canvas only shows (no edits, no undo)
    bool english = true;               // the interface language: English, else French
};

// What the canvas asks of the application after its frame.
struct CanvasActions {
    bool layer_changed = false;  // the edited layer was changed in place: mark the font touched
};

// One frame of the glyph canvas in the current window's available area: camera, pointer,
// tool in effect, then the drawing. Recorded in the widget registry as the canvas with its
// camera, where each glyph of the line is laid in font units and, last, the names of the edit
// line ("zoom=… origin=x,y glyph=x,y placed=x,y x,y line=a b c").
CanvasActions canvas(EditView& view, const CanvasContext& context);

// The drawing of one frame, from the state the interaction step left (exposed for tests).
struct PaintInput {
    const EditView* view = nullptr;
    const CanvasContext* context = nullptr;
    ImVec2 min, max;  // the canvas rectangle
    const std::vector<LineItem>* items = nullptr;
    std::optional<Vec2d> pointer;  // font units from the line origin
    std::optional<ImVec2> pointer_screen;
    Tool tool_in_effect = Tool::Select;
    bool solid = false;  // the solid-black preview is shown
    bool live = false;
};
void paint(ImDrawList* painter, const PaintInput& input);
// Where labels go: each at its wanted top-left corner, or moved up above the labels placed
// before it that it would cover; `sizes` in the same order.
std::vector<ImVec2> stack_labels(const std::vector<ImVec2>& wanted, const std::vector<ImVec2>& sizes);

// The ruler's step: the first of 10, 20, 50, …, 10000 units at least 56 points long.
double ruler_step(float zoom);
// The grid's step: `grid_step` doubled while shorter than 8 points; none below 1 unit.
std::optional<double> grid_step(double step, float zoom);
// Whether the unit grid shows at this zoom.
inline bool unit_grid_shown(float zoom, bool int_coords) { return int_coords && zoom >= 6.f; }

// ---- The Edit view's area ----

// The options bar's row in the Edit view: the zoom group, a divider, the current tool's options.
void options_row(EditView& view, const CanvasContext& context);

struct AreaContext {
    const CanvasContext* canvas = nullptr;
    // The Liquid tool's two panes, each drawn by the caller in its child window: the matter
    // panel in a column of 300 points, then the Liquid canvas.
    std::function<void()> liquid_side, liquid_area;
};
struct AreaActions {
    bool layer_changed = false;  // the canvas changed the edited layer in place
    bool leave_liquid = false;   // Escape in the Liquid tool: back to Select
};
// The tool rail (outside the board's mode) beside the canvas, or beside the Liquid tool's
// panes while it is the tool.
AreaActions view_area(EditView& view, const AreaContext& context);

// ---- Clipboard ----

// The clip text and its layer edits live in core/clip; the canvas keeps the labels.
// The undo labels of Cut and Paste, and the source label the SVG import shows for
// clipboard text.
inline const char* cut_label(bool english) { return lang::tr(english, "Couper", "Cut"); }
inline const char* paste_label(bool english) { return lang::tr(english, "Coller", "Paste"); }
inline const char* clipboard_source_label(bool english) { return lang::tr(english, "presse-papiers", "clipboard"); }

}  // namespace quillery::ui::editview
