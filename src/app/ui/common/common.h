// The widget helpers every panel draws with, in the palette's fixed roles, and the
// registry of the frame's widgets that automation and the accessibility survey read.
//
// The helpers draw into the toolkit's current window, in the current layout position, and
// keep nothing between frames beyond what the toolkit remembers or the caller holds.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <imgui.h>

#include "app/theme/theme.h"
#include "app/ui/icons/icons.h"

namespace quillery::ui::common {

using theme::Palette;
using theme::Rgba;

// ---- Registry of the frame's widgets ----

// What a recorded element is, as a screen reader would announce it.
enum class Role : std::uint8_t {
    Label, Heading, Paragraph, Button, Chip, Toggle, IconButton, SectionHeader, TextField,
    ListRow, Tab, TabStrip, Divider, Canvas, Swatch,
};
std::string_view role_name(Role role);

// The toolkit's drawing layer of the window an element lies in.
enum class Layer : std::uint8_t { Background, Middle, Foreground, Tooltip };
std::string_view layer_name(Layer layer);

struct Element {
    ImGuiID id = 0;
    Role role = Role::Label;
    std::string label;  // the accessible name; empty when the widget has none
    std::string painted;  // the text shown, when it differs from the accessible name
    std::string values;   // what the element shows beyond text (a canvas's camera), "key=value" words
    ImVec2 min, max;    // rectangle in points
    bool click = false, drag = false, focus = false;  // senses
    bool enabled = true;
    bool visible = true;  // inside the clip rectangle this frame
    std::optional<bool> selected;
    Layer layer = Layer::Middle;
    std::string window;  // the toolkit window's name
};

// Every element drawn through the helpers (or recorded by a panel) during a frame.
// `begin_frame` starts a new list; `end_frame` makes it the last frame's.
class Registry {
public:
    void begin_frame();
    void end_frame();
    void record(Element element);
    // The element of the current frame with that identifier (the latest recorded).
    Element* find(ImGuiID id);
    // The element recorded last in the current frame; none before the first.
    Element* latest();
    const std::vector<Element>& current() const { return current_; }
    const std::vector<Element>& last_frame() const { return last_; }

private:
    std::vector<Element> current_;
    std::vector<Element> last_;
};

// The interface thread's registry.
Registry& registry();

// One line per element: role, quoted label, x y w h, then the senses and states
// ("click focus selected …"); labels are written as `quoted_text` writes them.
std::string dump(std::span<const Element> elements);
// A text between double quotes on one line: quotes, backslashes, line breaks and tabs escaped
// with a backslash, other control characters as \u{hex}.
std::string quoted_text(std::string_view text);

// The unnamed-control survey over a frame's elements: every element that reacts to click,
// drag or focus is a control; a control whose label is blank once trimmed is reported,
// unless its shape makes it one of the toolkit's internal pieces (a drag-only area, a thin
// resize handle, a 34-high focusable button). Each report line reads
// "  sans nom : ID ORDER xX yY W×H SENSES[ (inactif)] — nœud sans libellé", followed by
// " près de « TEXT » (D px)" naming the nearest visible text within 120 points.
struct VisibleText {
    std::string text;
    ImVec2 min, max;
};
struct SurveyResult {
    std::vector<std::string> lines;
    std::size_t controls = 0;
    std::size_t internal = 0;  // internal pieces left aside
};
SurveyResult survey_unnamed_controls(std::span<const Element> elements, std::span<const VisibleText> texts);

// Gives an element of this frame the accessible name `name` (and `role` when given); the
// text it shows stays its screen text (`painted`).
void announce(Element& element, std::string_view name, std::optional<Role> role = std::nullopt);

// Records a widget drawn without the helpers (the toolkit's own inputs, a canvas), with the
// toolkit's last item as its rectangle.
void record_last_item(Role role, std::string_view label, bool click, bool drag, bool focus);

// ---- Responses ----

struct Response {
    ImGuiID id = 0;
    ImVec2 min, max;
    bool hovered = false;
    bool clicked = false;  // primary click or keyboard activation
    bool held = false;
    bool focused = false;  // has keyboard focus
    bool changed = false;  // the value the widget edits changed
    bool released = false;  // a drag or a spell of typing ended this frame
};

// ---- Labels ----

void tinted_label(const Palette& p, std::string_view text);
// `tinted_label` centred on a row of buttons and fields (`theme::interact_height`): the
// item after it on the same line (`ImGui::SameLine`) keeps the row's top.
void row_tinted_label(const Palette& p, std::string_view text);
void strong_label(const Palette& p, std::string_view text);
void mono_label(const Palette& p, std::string_view text);
void small_mono_label(const Palette& p, std::string_view text);
// Explanations: wrapped to the available width, 17.5 points a line.
void paragraph(const Palette& p, std::string_view text);
void note_label(Rgba colour, std::string_view text);
// Small monospaced text (11 points) in `colour`, for diagnostics and progress lines; wraps
// as the area wraps.
void colored_label(Rgba colour, std::string_view text);
// A label in any family, size and colour, wrapped to the available width, lines 1.3 × the
// size apart.
void wrapped_label(theme::Family family, float size, Rgba colour, std::string_view text);

// A panel heading with a rule under it.
void section_title(const Palette& p, std::string_view text);

// The body of a view that draws nothing yet: its title alone, in the middle of the
// current window, recorded as a heading.
void empty_view(const Palette& p, std::string_view title);

// A collapsible section header 26 high across the available width; a click flips `open`.
// Returns the open flag after this frame.
bool section_header(const Palette& p, std::string_view title, bool& open);

// The label column of a property row, `width` wide and 22 high; returns its identifier.
ImGuiID field_label(const Palette& p, std::string_view text, float width);

// ---- Property rows ----

Response text_row(const Palette& p, std::string_view label, std::string& text);
Response mono_text_row(const Palette& p, std::string_view label, std::string& text);
// A number row: the row's own area and the field in it. The value's change is read from
// `field`; `row` covers the whole row, label included.
struct ValueRow {
    Response row;
    Response field;
};
// One area of its own in the layout, as wide as the space left on the line and one control
// high, its items centred vertically: the label in the 56-point column, then a drag field on
// `value` moving `speed` per point dragged, without range, shown without decimals and applied
// while typing, named by the label. The field's `held` is set while it is dragged or typed
// into, `focused` while it is typed into.
ValueRow drag_value_row(const Palette& p, std::string_view label, double& value, float speed);
// The toolkit's drag field that also takes typing after a single click: a press released
// without dragging puts the caret in the field on the next frame (a drag still changes the
// value, a double click still types). Every number field of the interface goes through it.
bool drag_scalar(const char* id_text, int data_type, void* value, float speed, const void* min, const void* max,
                 const char* format, int flags = 0);
// The drag field alone, as wide as `width` (the rest of the row when 0), `format` being the
// toolkit's ("%.0f", "x %.0f"); `min` < `max` keeps the value within them.
Response drag_value(std::string_view label, const char* id_text, double& value, float speed, const char* format,
                    double min = 0.0, double max = 0.0, float width = 0.f);
// Edits `first` when `selector` is 1, else `second`; unfocused, a long text is cut with "…"
// and shown whole as the hover text.
Response hinted_text_row(const Palette& p, std::string_view label, std::uint32_t selector, std::string& first,
                         std::string& second);

// The text `hinted_text_row` shows: unchanged when `whole`, else cut to fit `width` − 2
// in the body style (the smaller of `width` and `wrap_width`, `width` alone when the wrap
// width is not finite).
struct Galley {
    std::string text;
    float width = 0.f;
};
Galley elided_galley(float width, bool whole, std::string_view text, float wrap_width);

// ---- Buttons and toggles ----

// Ready styled text for a button.
struct StyledText {
    std::string_view text;
    Rgba colour;
    theme::Family family = theme::Family::Proportional;
    float size = 12.5f;
};
// One line in the text's own family, size and colour.
void styled_label(const StyledText& text);

// A button with its own resting fill (nullopt: none), resting border and hover/pressed fill.
Response custom_button(const StyledText& text, std::optional<Rgba> fill, Rgba stroke, Rgba hover);
Response chip(const Palette& p, std::string_view text, bool selected);
Response accent_chip(const Palette& p, std::string_view text, bool selected);
Response palette_button(const Palette& p, std::string_view text);
// The primary action of a window or row: text on the accent.
Response accent_button(const Palette& p, std::string_view text);
Response selectable_button(bool selected, std::string_view text);
// Selected when `current` equals `offered`; a click makes it so and marks the response changed.
Response selectable_string(std::string& current, std::string offered, std::string_view caption);

// 24 × 24 with a 15 × 15 icon, in `colour`, in the strong text colour while hovered or focused.
Response icon_button(icons::Icon icon, Rgba colour);
// `size` × `size`; the icon is min(size − 8, 17) wide.
Response icon_toggle(const Palette& p, icons::Icon icon, bool selected, std::string_view tooltip, float size);
// Names the widget for accessibility; `text` becomes its hover text (or a popup beside it
// while it has keyboard focus and the pointer is elsewhere).
Response with_tooltip(Response response, bool selected, std::string_view text);
// The side of the icon drawn by an icon toggle of that size.
float icon_toggle_icon_side(float size);

// ---- Lists, tabs and dividers ----

Response list_row(const Palette& p, bool selected, std::string_view label, std::string_view secondary);
// The width the label of a list row may take, given the row's width and the width of its
// secondary text.
float list_row_label_width(float row_width, float secondary_width, bool has_secondary);
// One selectable button per (value, label) pair, selected when its value equals `current`;
// a click copies the pair's value into `current`. True when it changed.
bool string_choice_list(const std::vector<std::pair<std::string, std::string>>& choices, std::string& current);
// Returns true when the current index changed.
bool tab_strip(const Palette& p, std::span<const std::string> labels, std::size_t& current);
void divider(const Palette& p);

// ---- Drawing areas and swatches ----

// A framed drawing area; its draw list is clipped to the rectangle until the object goes.
class FramedCanvas {
public:
    FramedCanvas(const Palette& p, ImVec2 size);
    ~FramedCanvas();
    FramedCanvas(const FramedCanvas&) = delete;
    FramedCanvas& operator=(const FramedCanvas&) = delete;
    ImVec2 min, max;
    ImDrawList* painter = nullptr;
};

// A colour swatch; `colour` has straight alpha; none draws the half-filled "no colour" mark.
void colour_swatch(ImDrawList* painter, ImVec2 min, ImVec2 max, std::optional<Rgba> colour, const Palette& p);

// ---- Progress ----

// A progress text ("42% · 21 / 50 · left 2 min 05 s") at 11 points in the secondary text
// colour, in a box as wide as the widest text of its kind in `english`'s spacing, so the
// line does not move while the numbers change.
void progress_label(bool english, const Palette& p, std::string_view text);
// The width that box takes.
float progress_label_width(bool english);
// A bar `size` large filled to `fraction` (0…1; NaN counts as 0) in `fill`.
void progress_bar(const Palette& p, float fraction, ImVec2 size, Rgba fill);
// A turning arc `size` points wide in `colour`, for work whose amount is not known yet.
void spinner(float size, Rgba colour);

// ---- Texts ----

// "3 contours": the count, a no-break space and the noun; French takes the singular below
// 2, English for 1 only.
std::string count_noun(bool english, std::uint64_t n, std::string_view fr_singular, std::string_view fr_plural,
                       std::string_view en_singular, std::string_view en_plural);
// "3 contours", "1 contour", as `count_noun` says it.
std::string contours_text(bool english, std::uint64_t n);
// "3 contours · 42 nodes", each count as `count_noun` says it.
std::string contour_node_counts(bool english, std::uint64_t contours, std::uint64_t nodes);
// The counts line of an outline preview: "3 contour(s) · 41 nodes", "contour(s)" in both
// languages whatever the number; `approximate` writes "~41" for a count read off a path.
std::string outline_counts_line(bool english, std::uint64_t contours, std::uint64_t nodes, bool approximate = false);
// The counts line with the advance width: "3 contour(s) · 41 nodes · width 560".
std::string outline_stats_line(bool english, std::uint64_t contours, std::uint64_t nodes, double width);
// Four decimals, a decimal comma in French ("0,5000").
std::string decimal_text(bool english, double value);
// At most `max_chars` characters (scalar values): the first and last (max_chars − 1) / 2
// around "…" when the text is longer.
std::string truncate_chars(std::string_view text, std::size_t max_chars);
// The text unchanged when it fits `max_width` in `font` at `size` points; otherwise its
// longest beginning of at least five characters followed by "…" that fits, trying one
// character fewer at a time; five characters and "…" when none fits.
std::string fit_to_width(ImFont* font, float size, std::string_view text, float max_width);
// Shortcut texts are shown as written ("Ctrl+Shift+Z"): the modifiers are spelled out on Linux.
inline std::string mac_shortcut(std::string_view shortcut) { return std::string(shortcut); }

// The caption of a font palette entry: "Text"/"Texte" for 65535, "{i} · ?" past the end,
// else "{i} · #rrggbb" with "aa" added when alpha is below 255.
std::string palette_entry_label(bool english, std::span<const Rgba> colours, std::uint16_t index);

// Places the items of one row left to right from `origin`, going on to a new line when an item
// would pass `right` (a line's first item stays even when it is wider). A line starts `height`
// high and grows to its tallest item; each item is centred vertically on its line as it stands
// when the item is placed.
class WrapRow {
public:
    WrapRow(ImVec2 origin, float right, float height, ImVec2 spacing);
    // The top-left corner of the next item of `size`.
    ImVec2 place(ImVec2 size);
    // Moves the toolkit's cursor to that corner, for the item drawn next.
    void next(ImVec2 size);
    // The bottom edge of the last line.
    float bottom() const { return line_top_ + line_height_; }

private:
    float left_, right_, height_;
    ImVec2 spacing_;
    float x_, line_top_, line_height_;
    bool line_empty_ = true;
};

// Draws `content` once, in one wrapping row as wide as the available width less `margin` on the
// left and on the right, with 12 points below it; the frame around it draws nothing. Its lines
// start at the height of a button.
void side_section(std::int8_t margin, const std::function<void(WrapRow&)>& content);

// A frame without fill or border: `x` inside on the left and on the right, `top` above and
// `bottom` below the body (the inspector's sections sit in one).
void framed(float x, float top, float bottom, const std::function<void()>& body);
// The inspector's section frame: 10 points aside, 8 above and below.
void section_frame(const std::function<void()>& body);

}  // namespace quillery::ui::common
