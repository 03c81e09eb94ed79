// The Poster view beside the session: its state, the upkeep every poster operation runs first,
// the specimen and type-card posters made from the compiled font (asked for while the font
// builds, they wait in a queue with the exports and run in order once it is built), the
// export of posters, the editing operations of the canvas and the `poster` words of the
// interface scripts. The drawing is poster.h; glue_view.cpp and glue_panels.cpp hand it its
// figures and apply what it asks.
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

#include "app/session/session.h"
#include "app/ui/draw/draw.h"
#include "core/geom/geom.h"
#include "app/ui/poster/poster.h"
#include "core/model/declarations.h"
#include "core/poster/poster.h"

namespace quillery::ui::poster {

using quillery::poster::Item;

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

// The Poster view's state of the application: what its drawings keep (`ViewState`), the
// gesture of the canvas, the waiting requests, the meshes of the compiled font and the step of
// the change under way.
struct PosterView : ViewState {
    bool pressed = false;
    double press_x = 0, press_y = 0;
    PosterDrag drag = DragNone{};
    bool drag_moved = false;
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
};

// ---- Upkeep, cards and steps ----

// The current poster (after the upkeep).
quillery::poster::Poster& current_poster(app::Session& session, PosterView& view);
// The upkeep: a poster always exists (the placeholder while the font builds), the placeholder
// becomes the specimen once, waiting requests run in order once the font is built, and the
// indices and resolution are kept valid.
void specimen_poster(app::Session& session, PosterView& view);
// The posters of a request, or none while no compiled font exists.
std::optional<std::vector<quillery::poster::Poster>> card_posters(app::Session& session, const NewPoster& request);
// Adds the posters of a request (one step; names made unique with " 2", " 3"…) and shows the
// first; while the font builds the request waits in line with the notice.
void add_card_posters(app::Session& session, PosterView& view, const NewPoster& request);
// Writes the export through a temporary sibling; while the font builds it waits in line.
void export_poster(app::Session& session, PosterView& view, std::string_view kind, const std::string& path);
// Holds a step labelled in the interface language (a step still held is settled first).
void hold_step(app::Session& session, PosterView& view, std::string_view french, std::string_view english);
// Pushes the held step when the posters changed since it was taken, else drops it; then
// touches the font when it changed. True when a step was pushed.
bool settle_step(app::Session& session, PosterView& view);

// ---- Editing ----

// Switches a feature of a text frame (on: remove every entry of the tag; off: append it).
// An item that is gone or is a shape changes nothing and pushes no step.
void toggle_feature(app::Session& session, PosterView& view, std::size_t item, bool on, std::string_view tag);
// The face of a text frame; nothing for a shape or an item that is gone.
void set_item_face(app::Session& session, PosterView& view, std::size_t item, quillery::poster::Face face);
// The alignment of a text frame (one step); a shape, an item that is gone or the alignment it
// already has changes nothing and pushes no step.
void set_item_align(app::Session& session, PosterView& view, std::size_t item, quillery::poster::Align align);
// The master a text frame is set in: its identifier, and its location copied (empty when no
// master has that identifier). One step; a shape or an item that is gone changes nothing.
void set_item_master(app::Session& session, PosterView& view, std::size_t item, std::string_view master_id);
// A named instance for a text frame: its name in place of the master's identifier and the
// location of the font's first instance of that name (empty when there is none). One step; a
// shape or an item that is gone changes nothing.
void set_item_instance(app::Session& session, PosterView& view, std::size_t item, std::string_view name);
// Exchanges the items at `from` and `to` of the current poster (one step); the selection
// follows the item at `from`.
void move_item(app::Session& session, PosterView& view, std::size_t from, std::size_t to);
// The location of the master with that identifier, in its axis order; empty when none has it.
std::vector<std::pair<std::string, float>> master_location(const model::Font& font, std::string_view master_id);
// A fresh text frame in the current master at the rectangle, "Texte" / "Text".
quillery::poster::TextFrame new_text_frame(app::Session& session, double x, double y, double w, double h, double size,
                                           std::string text);

// The press, drag, release and double-click of the canvas (Select moves and resizes with
// snapping unless Ctrl is held; the other tools draw frames, pan or zoom); one step per gesture.
void canvas_input(app::Session& session, PosterView& view, const CanvasInput& in);
// Delete, the arrows (1 mm, 10 with Shift) and the tool letters.
void canvas_keys(app::Session& session, PosterView& view, const CanvasKeys& keys);
// The display list of the poster with the compiled font (empty without one); glyph meshes
// are made once per compiled font and reused.
std::vector<DisplayRecord> display_list(app::Session& session, PosterView& view,
                                        const quillery::poster::Poster& poster);

// ---- The view's glue (glue_view.cpp, glue_panels.cpp; the drawing is view.cpp and panels.cpp) ----

// The Poster view in the central area.
void view(app::Session& session, PosterView& view);
// The posters panel of the options bar.
void posters_panel(app::Session& session, PosterView& view);
// The side panel's tabs: Element and Page above, Layers and Export below.
void element_tab(app::Session& session, PosterView& view);
void page_tab(app::Session& session, PosterView& view);
void layers_tab(app::Session& session, PosterView& view);
void export_tab(app::Session& session, PosterView& view);
// Applies a panel's changes of the current poster: a field's first change holds its step,
// letting the field go settles it; a click is one step.
void apply_changes(app::Session& session, PosterView& view, const Changes& changes);

// ---- Interface scripts ----

// The words after `poster`: new, card, bleed, landscape, format, show, select, grid, face,
// text, rect, export. Sizes and counts out of the panel's ranges leave everything as it was.
void script_command(app::Session& session, PosterView& view, const std::vector<std::string>& words);

}  // namespace quillery::ui::poster
