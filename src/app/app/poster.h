// The Poster view beside the App: its state, the upkeep every poster operation runs first,
// the specimen and type-card posters made from the compiled font (asked for while the font
// builds, they wait in a queue with the exports and run in order once it is built), the
// export of posters, the editing operations of the canvas and the `poster` words of the
// interface scripts. The drawing is in poster_view.cpp and app/ui/poster.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "app/ui/draw/draw.h"
#include "core/geom/geom.h"
#include "app/ui/poster/poster.h"
#include "core/model/model.h"
#include "core/poster/poster.h"

namespace quillery::app {
class App;
}

namespace quillery::ui::poster {

using quillery::poster::Item;

// A request for posters made from the compiled font.
struct NewPoster {
    enum class Kind : std::uint8_t { Specimen, SpecimenSized, TypeCard };
    Kind kind = Kind::Specimen;
    double width = 0, height = 0;  // SpecimenSized, mm
    bool a4 = false;               // TypeCard: A4, else A5
    friend bool operator==(const NewPoster&, const NewPoster&) = default;
};

// An export asked for: "pdf", "pdf-all", "svg", anything else writes a PNG.
struct ExportRequest {
    std::string kind;
    std::string path;
    friend bool operator==(const ExportRequest&, const ExportRequest&) = default;
};

// What waits for the font build, in the order it was asked for.
using Waiting = std::variant<NewPoster, ExportRequest>;

struct DragNone {};
struct DragMove {
    double x = 0, y = 0;  // the last pointer position, mm
    PageRect start;       // the free rectangle so far
};
struct DragResize {
    int handle = 0;
    PageRect start;
};
struct DragCreate {
    double x = 0, y = 0;
};
struct DragPan {};
using PosterDrag = std::variant<DragNone, DragMove, DragResize, DragCreate, DragPan>;

// Glyph meshes of the compiled font by (glyph, face and location).
struct MeshKey {
    std::uint32_t glyph = 0;
    std::string key;
    friend bool operator==(const MeshKey&, const MeshKey&) = default;
};
struct MeshKeyHash {
    std::size_t operator()(const MeshKey& k) const noexcept;
};
using GlyphMeshCache = std::unordered_map<MeshKey, draw::SharedMesh, MeshKeyHash>;

struct PosterView {
    std::size_t poster_index = 0;
    PosterTool tool = PosterTool::Select;
    float zoom = 0.f;  // points per mm
    float pan_x = 0.f, pan_y = 0.f;
    bool fitted = false;
    std::optional<std::size_t> selection;
    bool pressed = false;
    double press_x = 0, press_y = 0;
    PosterDrag drag = DragNone{};
    bool drag_moved = false;
    std::optional<PageRect> creation_rect;
    bool export_open = false;
    bool export_all = false;
    quillery::poster::PrintOptions export_options;
    double png_dpi = 300;
    std::string export_message;
    bool specimen_pending = false;
    std::vector<Waiting> waiting;
    GlyphMeshCache mesh_cache;
    std::uint64_t mesh_cache_revision = 0;
    // The step of the change under way: the font before it, its label and its document. It
    // joins the history when the change ends with the posters changed.
    std::unique_ptr<model::Font> step_before;
    std::string step_label;
    std::uint64_t step_document = 0;
    // The side panel field whose typing or dragging makes the held step.
    std::uint64_t step_field = 0;
    // A double-click asked the side panel's text editor to take the keyboard.
    bool focus_text = false;
};

// The pointer over the work area in one frame: page position (mm), screen position and
// movement (points), the work area's top-left corner.
struct CanvasInput {
    bool hovered = false, pressed = false, held = false, released = false, double_clicked = false;
    bool ctrl = false, alt = false, shift = false;
    double px = 0, py = 0;
    float sx = 0, sy = 0, dx = 0, dy = 0;
    float area_x = 0, area_y = 0;
};

// The keys of the canvas pressed in one frame.
struct CanvasKeys {
    bool remove = false;
    int dx = 0, dy = 0;  // arrows: -1, 0 or 1
    bool shift = false;
    std::optional<PosterTool> tool;
};

struct PlacedMesh {
    draw::SharedMesh mesh;
    double x = 0, y = 0;  // page mm
    double scale = 0;     // mm per font unit
};

// What painting an item needs: placed glyph meshes for a text frame, an outline with its
// paint for a shape.
struct DisplayRecord {
    bool shape = false;
    std::vector<PlacedMesh> glyphs;
    std::uint32_t colour = 0;
    bool overflow = false;
    geom::BezPath path;  // y up: page y negated
    std::optional<std::uint32_t> fill;
    std::optional<std::uint32_t> stroke;
    double stroke_width = 0;
};

// The Poster view's state of the application, made on first use.
PosterView& poster_view(app::App& app);

// ---- Upkeep, cards and steps ----

// The current poster (after the upkeep).
quillery::poster::Poster& current_poster(app::App& app);
// The upkeep: a poster always exists (the placeholder while the font builds), the placeholder
// becomes the specimen once, waiting requests run in order once the font is built, and the
// indices and resolution are kept valid.
void specimen_poster(app::App& app);
// The posters of a request, or none while no compiled font exists.
std::optional<std::vector<quillery::poster::Poster>> card_posters(app::App& app, const NewPoster& request);
// Adds the posters of a request (one step; names made unique with " 2", " 3"…) and shows the
// first; while the font builds the request waits in line with the notice.
void add_card_posters(app::App& app, const NewPoster& request);
// Writes the export through a temporary sibling; while the font builds it waits in line.
void export_poster(app::App& app, std::string_view kind, const std::string& path);
// Holds a step labelled in the interface language (a step still held is settled first).
void hold_step(app::App& app, std::string_view french, std::string_view english);
// Pushes the held step when the posters changed since it was taken, else drops it; then
// touches the font when it changed. True when a step was pushed.
bool settle_step(app::App& app);

// ---- Editing ----

// Switches a feature of a text frame (on: remove every entry of the tag; off: append it).
// An item that is gone or is a shape changes nothing and pushes no step.
void toggle_feature(app::App& app, std::size_t item, bool on, std::string_view tag);
// The face of a text frame; nothing for a shape or an item that is gone.
void set_item_face(app::App& app, std::size_t item, quillery::poster::Face face);
// The alignment of a text frame (one step); a shape, an item that is gone or the alignment it
// already has changes nothing and pushes no step.
void set_item_align(app::App& app, std::size_t item, quillery::poster::Align align);
// The master a text frame is set in: its identifier, and its location copied (empty when no
// master has that identifier). One step; a shape or an item that is gone changes nothing.
void set_item_master(app::App& app, std::size_t item, std::string_view master_id);
// A named instance for a text frame: its name in place of the master's identifier and the
// location of the font's first instance of that name (empty when there is none). One step; a
// shape or an item that is gone changes nothing.
void set_item_instance(app::App& app, std::size_t item, std::string_view name);
// Exchanges the items at `from` and `to` of the current poster (one step); the selection
// follows the item at `from`.
void move_item(app::App& app, std::size_t from, std::size_t to);
// The location of the master with that identifier, in its axis order; empty when none has it.
std::vector<std::pair<std::string, float>> master_location(const model::Font& font, std::string_view master_id);
// A fresh text frame in the current master at the rectangle, "Texte" / "Text".
quillery::poster::TextFrame new_text_frame(app::App& app, double x, double y, double w, double h, double size,
                                           std::string text);

// The press, drag, release and double-click of the canvas (Select moves and resizes with
// snapping unless Ctrl is held; the other tools draw frames, pan or zoom); one step per gesture.
void canvas_input(app::App& app, const CanvasInput& in);
// Delete, the arrows (1 mm, 10 with Shift) and the tool letters.
void canvas_keys(app::App& app, const CanvasKeys& keys);
// The display list of the poster with the compiled font (empty without one); glyph meshes
// are made once per compiled font and reused.
std::vector<DisplayRecord> display_list(app::App& app, const quillery::poster::Poster& poster);

// ---- Drawing ----

// The Poster view in the central area.
void view(app::App& app);
// The body of the export window.
void export_window(app::App& app);
// The posters panel of the options bar, and the menu of its "+" button: the request chosen.
void posters_panel(app::App& app);
std::optional<NewPoster> new_poster_menu(app::App& app);
// The side panel's tabs: Element and Page above, Layers and Export below.
void element_tab(app::App& app);
// Parts of the Element tab for the text frame at `item` (a copy as the frame began): the
// alignment section within `margin` of both sides, the chips of the compiled font's features
// (nothing without a compiled font or when it has no features), and the master and instance
// rows with their menus.
void side_section(app::App& app, std::int8_t margin, std::size_t item, const quillery::poster::TextFrame& frame);
void features_row(app::App& app, std::size_t item, const quillery::poster::TextFrame& frame);
// One line of the alignment section from the cursor: the 84-point label column ("Alignment"
// when `titled`, empty otherwise), then a chip per choice, selected when it is `current`,
// wrapping within the available width. The cursor goes to the start of the next line. The
// choice clicked, if any.
std::optional<quillery::poster::Align> alignment_row(const theme::Palette& palette, bool titled,
                                                     std::span<const AlignChoice> choices,
                                                     quillery::poster::Align current);

void master_rows(app::App& app, std::size_t item, const quillery::poster::TextFrame& frame);
// The menu of the instance row: one row per named instance of the font, the one the frame
// uses selected; a click sets it (`set_item_instance`).
void instance_popup(app::App& app, std::size_t item, const quillery::poster::TextFrame& frame);
void page_tab(app::App& app);
void layers_tab(app::App& app);
void export_tab(app::App& app);

// ---- Interface scripts ----

// The words after `poster`: new, card, bleed, landscape, format, show, select, grid, face,
// text, rect, export. Sizes and counts out of the panel's ranges leave everything as it was.
void script_command(app::App& app, const std::vector<std::string>& words);

}  // namespace quillery::ui::poster
