// Board commands that add, remove and send objects: placing glyph copies, pictures, SVG
// drawings, staves, guides, text lines and rectangles; deleting; opening a drawing in the
// free drawing; applying guides; sending to a glyph; the objects list's locks and duplication.
#include <cmath>
#include <filesystem>

#include <fmt/format.h>

#include "app/ui/board/commands.h"
#include "app/lang/lang.h"
#include "app/ui/svgimport/svgimport.h"
#include "core/edit/edit.h"
#include "core/files/files.h"
#include "core/model/glyph.h"
#include "core/model/glyph_names.h"
#include "core/planche/planche.h"
#include "core/svg/svg.h"

namespace quillery::ui::board {

namespace {

using quillery::board::Drawing;
using quillery::board::GlyphCopy;
using quillery::board::Picture;
using quillery::board::TextLine;

// French puts a no-break space before the colon.

std::string lossy(std::string_view bytes) {
    // Copies the text up to each invalid byte, writes U+FFFD in its place and goes on after it: 61
    // FF 62 becomes "a", U+FFFD, "b". Each round removes at least one byte, so the loop ends. File
    // names need this because the file system may hand back bytes that are not UTF-8, and the name
    // ends up in messages and in the drawing's name.
    std::string out;
    while (!bytes.empty()) {
        const auto at = files::invalid_utf8_at(bytes);
        if (!at) {
            out.append(bytes);
            break;
        }
        out.append(bytes.substr(0, *at));
        out += "\xEF\xBF\xBD";
        bytes.remove_prefix(*at + 1);
    }
    return out;
}

// Node indices belong to the object that was selected before, so they are dropped whenever the
// selected object changes.
void select_only(BoardView& view, std::size_t index) {
    view.item_selection = {index};
    view.node_selection.clear();
}

// Appends an object as one step labelled in the interface language.
void append_item(const BoardSession& ctx, std::string_view french, std::string_view english, BoardItem item) {
    // The step must be held before the object is added, since `commit_step` compares the font with
    // it. The selection is left alone: callers that want the new object selected do it afterwards,
    // with the last index.
    checkpoint_label(ctx, french, english);
    current_board(ctx).items.push_back(std::move(item));
    commit_and_touch(ctx);
}

}  // namespace

// ---- Placing objects ----

bool place_glyph(const BoardSession& ctx, std::string_view text, geom::Point at) {
    // The board must exist before anything calls `current_board`. A font that had none keeps the
    // new default board even when the glyph is then not found.
    ensure_board(ctx);
    auto copy = quillery::board::glyph_copy(ctx.doc().font, text, ctx.doc().master_id, at.x, at.y);
    if (!copy) {
        // The message shows the name the typed text resolves to, which is the one that was looked
        // up, and no step is held yet at this point.
        ctx.view.board_message =
            fmt::format("{}{} {}", lang::tr(ctx.session.english, "Glyphe introuvable", "Glyph not found"),
                        lang::colon(ctx.session.english), quillery::board::resolve_glyph_name(text).name);
        return false;
    }
    append_item(ctx, "Poser un glyphe", "Place glyph", std::move(*copy));
    select_only(ctx.view, current_board(ctx).items.size() - 1);
    return true;
}

// Both failures, an unreadable file and bytes that are no image, return before the step is taken,
// so they leave only a message. On success the picture goes in front of all the other objects, not
// at the end as the other placing commands do.
void place_image(const BoardSession& ctx, const std::string& path, geom::Point at) {
    ensure_board(ctx);
    auto bytes = files::read_bytes(path);
    if (!bytes) {
        ctx.view.board_message = lang::tr(ctx.session.english, "Image illisible", "Unreadable image");
        return;
    }
    auto image = scan::ScanImage::from_bytes(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    if (!image) {
        ctx.view.board_message = image.error();
        return;
    }
    checkpoint_label(ctx, "Image", "Image");
    // 1000 units high, its bottom-left corner on the point.
    const double s = 1000.0 / (image->h == 0 ? 1.0 : image->h);
    // Worked through for a picture 500 pixels high: the scale is 2, and y is `at.y` + 1000,
    // because the picture's y is its top edge and y grows upwards. A height of 0 divides by 1
    // instead, which keeps the scale finite.
    image->scale = s;
    image->x = at.x;
    image->y = at.y + image->h * s;
    Picture picture{std::move(*image), 0.6, false};
    Board& board = current_board(ctx);
    // Inserting at index 0 shifts the existing objects up by one, which makes an index kept from
    // before point at the wrong object. The image cache is therefore emptied and the selection set
    // afresh below.
    board.items.insert(board.items.begin(), std::move(picture));
    commit_and_touch(ctx);
    // Every index moved by one.
    ctx.view.image_cache.clear();
    select_only(ctx.view, 0);
}

bool import_svg_file(const BoardSession& ctx, const std::string& path) {
    // A file that can't be read is reported through the session's error, while problems with its
    // content are reported by `import_svg` on the board.
    auto bytes = files::read_bytes(path);
    if (!bytes) {
        ctx.session.report_error(
            fmt::format("{}{} {}", path, lang::colon(ctx.session.english), bytes.error().message()));
        return false;
    }
    const std::filesystem::path p(path);
    // A path that ends in a separator has no file name and gives an empty display name.
    const std::string name = p.has_filename() ? lossy(p.filename().string()) : std::string();
    return import_svg(ctx, *bytes, name);
}

// The staff takes its heights from the document's current master and its width from the view.
// Without such a master nothing is placed and no message is given.
void add_staff(const BoardSession& ctx, geom::Point at) {
    ensure_board(ctx);
    const model::Master* master = ctx.doc().font.master(ctx.doc().master_id);
    if (!master) return;
    Staff staff{at.x, at.y, ctx.view.staff_width, master->id, master->ascender, master->cap_height,
                master->x_height, master->descender, false};
    append_item(ctx, "Portée", "Staff", staff);
    select_only(ctx.view, current_board(ctx).items.size() - 1);
}

void add_guide(const BoardSession& ctx, std::string_view french, std::string_view english, const model::Guide& guide) {
    ensure_board(ctx);
    // Unlike a glyph or a staff, a guide is added without becoming the selection; the same holds
    // for text lines and rectangles.
    append_item(ctx, french, english, guide);
}

void add_text(const BoardSession& ctx, std::string_view french, std::string_view english, std::string text, std::string master,
              double size, double x, double y) {
    ensure_board(ctx);
    append_item(ctx, french, english, TextLine{std::move(text), std::move(master), size, x, y, false});
}

void add_rectangle(const BoardSession& ctx, std::string_view french, std::string_view english, model::Contour contour) {
    ensure_board(ctx);
    model::Layer layer;
    layer.contours.push_back(std::move(contour));
    append_item(ctx, french, english, Drawing{"Rectangle", std::move(layer), false});
}

// Returns copies, so callers can move or shift them without touching the board. An index left over
// from a longer list is skipped.
std::vector<BoardItem> selected_items(const BoardSession& ctx) {
    const Board& board = current_board(ctx);
    std::vector<BoardItem> out;
    for (std::size_t i : ctx.view.item_selection)
        if (i < board.items.size()) out.push_back(board.items[i]);
    return out;
}

bool items_contain(const BoardItem& item, const std::vector<BoardItem>& items) {
    // The records compare field by field, numbers as numbers: a NaN equals nothing.
    for (const BoardItem& other : items)
        if (other == item) return true;
    return false;
}

// ---- Deleting, opening, guides ----

void delete_selection(const BoardSession& ctx) {
    BoardView& view = ctx.view;
    Board& board = current_board(ctx);
    // With exactly one object selected and nodes picked in it, Delete removes the nodes and keeps
    // the object. This applies to drawings and glyph copies; for another kind the code goes on and
    // deletes the object itself.
    if (view.item_selection.size() == 1 && !view.node_selection.empty()) {
        const std::size_t i = *view.item_selection.begin();
        if (i < board.items.size() &&
            (std::holds_alternative<Drawing>(board.items[i]) || std::holds_alternative<GlyphCopy>(board.items[i]))) {
            checkpoint_label(ctx, "Supprimer des nœuds", "Delete nodes");
            // Runs after the step is taken, so that turning a glyph copy into an editable drawing
            // and deleting its nodes are undone together. The layer is looked up again afterwards
            // because the object at this index may have been replaced.
            copy_to_drawing(ctx, i);
            if (model::Layer* layer = drawing_layer_mut(ctx, i)) {
                edit::delete_nodes(*layer, view.node_selection);
            }
            view.node_selection.clear();
            commit_and_touch(ctx);
            return;
        }
    }
    if (view.item_selection.empty() && view.path_selection.empty()) return;
    checkpoint_label(ctx, "Supprimer", "Delete");
    std::vector<BoardItem> items;
    // Survivors are moved to a new list instead of being erased in place, so the selected indices
    // stay valid during the loop: of A, B, C, D with 1 and 3 selected, A and C remain. The
    // free-drawing contours below are filtered in the same way.
    for (std::size_t i = 0; i < board.items.size(); ++i)
        if (!view.item_selection.contains(i)) items.push_back(std::move(board.items[i]));
    board.items = std::move(items);
    std::vector<model::Contour> contours;
    for (std::size_t i = 0; i < board.canvas.contours.size(); ++i)
        if (!view.path_selection.contains(i)) contours.push_back(std::move(board.canvas.contours[i]));
    board.canvas.contours = std::move(contours);
    commit_and_touch(ctx);
    // The selections are emptied only now because both loops read them. After the removal the old
    // indices would name other objects, so the gesture and the image cache go as well.
    view.item_selection.clear();
    view.path_selection.clear();
    view.node_selection.clear();
    reset_gesture(view);
    view.image_cache.clear();
}

// Moves a drawing's contours from the object list to the end of the canvas and leaves them
// selected for editing. Other kinds of object, and an index past the end, return false before any
// step is taken.
bool open_in_free_drawing(const BoardSession& ctx, std::size_t index) {
    BoardView& view = ctx.view;
    Board& board = current_board(ctx);
    if (index >= board.items.size() || !std::holds_alternative<Drawing>(board.items[index])) return false;
    checkpoint_label(ctx, "Ouvrir dans le dessin libre", "Open in the free drawing");
    Drawing drawing = std::get<Drawing>(std::move(board.items[index]));
    board.items.erase(board.items.begin() + static_cast<std::ptrdiff_t>(index));
    // Contours already on the canvas keep their indices. With 3 there and 2 arriving, `first` is
    // 3, and the nodes selected below are those of contours 3 and 4.
    const std::size_t first = board.canvas.contours.size();
    for (model::Contour& c : drawing.layer.contours) {
        // A stroke keeps its look: it carries the drawing's brush as its own.
        if (!c.closed && !c.ink && drawing.layer.ink) c.ink = drawing.layer.ink;
        board.canvas.contours.push_back(std::move(c));
    }
    // The canvas takes the drawing's brush only if it has none, so strokes already there don't
    // change their look.
    if (!board.canvas.ink && drawing.layer.ink) board.canvas.ink = drawing.layer.ink;
    view.item_selection.clear();
    view.path_selection.clear();
    view.node_selection.clear();
    reset_gesture(view);
    view.image_cache.clear();
    ctx.edit_view.selected_nodes.clear();
    for (std::size_t c = first; c < board.canvas.contours.size(); ++c)
        for (std::size_t n = 0; n < board.canvas.contours[c].nodes.size(); ++n)
            ctx.edit_view.selected_nodes.insert({c, n});
    // The tool is set in the editor state and in the board view alike, so that both agree on
    // Select when the free drawing opens.
    ctx.edit_view.tool = editview::Tool::Select;
    view.drawing_tool = editview::Tool::Select;
    commit_and_touch(ctx);
    return true;
}

std::size_t apply_guides(const BoardSession& ctx, const std::optional<Staff>& staff, const std::vector<model::Guide>& guides,
                         const std::optional<std::string>& target) {
    const bool english = ctx.session.english;
    ensure_board(ctx);
    std::optional<std::string> name;
    // The target is resolved before the step is taken, so an unknown glyph returns 0 with nothing
    // to drop. Without a target, `name` stays empty and the guides are placed as global ones.
    if (target) {
        const auto index = quillery::board::target_glyph(ctx.doc().font, *target);
        if (!index) {
            ctx.view.board_message = fmt::format("{}{} {}", lang::tr(english, "Glyphe introuvable", "Glyph not found"),
                                                 lang::colon(english), quillery::board::trim_space(*target));
            return 0;
        }
        name = ctx.doc().font.glyphs[*index].name;
    }
    checkpoint_label(ctx, "Appliquer les repères", "Apply guides");
    const std::size_t n = quillery::board::apply_guides(ctx.doc().font, staff, guides, ctx.doc().master_id, name);
    // Nothing was placed, so the held step is forgotten here; otherwise it would stay pending
    // until the next command settled it.
    if (n == 0) {
        drop_step(ctx);
        ctx.view.board_message =
            lang::tr(english, "Aucun repère posé : ils y sont déjà, ou aucun repère n'est sélectionné.",
                     "No guide placed: they are already there, or no guide is selected.");
        return 0;
    }
    commit_and_touch(ctx);
    const bool one = n == 1;
    std::string noun =
        name ? lang::tr(english, one ? "repère posé" : "repères posés", one ? "guide placed" : "guides placed")
             : lang::tr(english, one ? "repère global posé" : "repères globaux posés",
                        one ? "global guide placed" : "global guides placed");
    ctx.view.board_message = fmt::format("{}\u00a0{}", n, noun);
    if (name) ctx.view.board_message += fmt::format(" → {}", *name);
    return n;
}

// ---- SVG import ----

bool import_svg(const BoardSession& ctx, std::string_view text, std::string_view display_name) {
    const bool english = ctx.session.english;
    ensure_board(ctx);
    // Sends the same text to the board and to the session's status line. The board gets a copy
    // first, because the string is then moved.
    auto report = [&](std::string message) {
        ctx.view.board_message = message;
        ctx.session.status = std::move(message);
    };
    auto parsed = svg::parse(text);
    if (!parsed) {
        report(fmt::format("SVG{} {}", lang::colon(english), parsed.error().message(!english)));
        return false;
    }
    const svg::Fitted fitted = svg::fit_counted(*parsed, svg::Fit::units());
    auto ignored_label = [&] {
        return fmt::format("{} {}", lang::tr(english, "ignoré\u00a0:", "ignored:"),
                           svgimport::ignored_summary(parsed->ignored, !english));
    };
    // A valid SVG can still give no contour. What was ignored is added to the message, as it may
    // explain why nothing was placed, and the board gets no empty drawing.
    if (fitted.contours.empty()) {
        std::string message = fmt::format("{}{} {}", display_name, lang::colon(english),
                                          lang::tr(english, "aucun contour dans ce SVG", "no contour in this SVG"));
        if (!parsed->ignored.empty()) message += fmt::format(" ({})", ignored_label());
        report(std::move(message));
        return false;
    }
    model::Layer layer;
    layer.contours = fitted.contours;
    const geom::Rect box = geom::bbox(layer.outline());
    const geom::Point centre = ctx.view.view_centre;
    // Centres the outline on the view with a shift rounded to whole units, so whole coordinates
    // stay whole. With the view centre at x = 1000 and the box centre at x = 250.5, the shift is
    // 749.5, rounded to 750.
    layer.transform(geom::Affine::translate(std::round(centre.x - box.center().x), std::round(centre.y - box.center().y)));
    std::string name = "SVG";
    // Only a display name with an SVG suffix names the drawing, without that suffix: "logo.svg"
    // gives "logo". Any other, such as the "clipboard" of a paste, leaves the name "SVG".
    if (display_name.ends_with(".svg") || display_name.ends_with(".SVG")) {
        std::string_view n = display_name;
        while (n.ends_with(".svg")) n.remove_suffix(4);
        while (n.ends_with(".SVG")) n.remove_suffix(4);
        name = std::string(n);
    }
    // Counted before the layer is moved into the drawing, since the message below still needs the
    // number.
    const std::size_t count = layer.contours.size();
    append_item(ctx, "Importer un SVG", "Import SVG", Drawing{std::move(name), std::move(layer), false});
    select_only(ctx.view, current_board(ctx).items.size() - 1);
    std::string message =
        fmt::format("{}{} {}\u00a0{} {}", display_name, lang::colon(english), count,
                    lang::tr(english, count == 1 ? "contour posé" : "contours posés",
                             count == 1 ? "contour placed" : "contours placed"),
                    lang::tr(english, "au centre de la vue, 1 unité = 1 unité", "at the view centre, 1 unit = 1 unit"));
    if (!parsed->ignored.empty()) message += fmt::format(" · {}", ignored_label());
    report(std::move(message));
    return true;
}

// ---- Send to glyph ----

void open_send_dialog(const BoardSession& ctx) {
    BoardView& view = ctx.view;
    const Board& board = current_board(ctx);
    view.send_open = true;
    view.send_on_staff = staff_under_selection(ctx).has_value();
    // A target name already filled in is kept; a proposal is made only for an empty field.
    if (!view.target_name.empty()) return;
    // Only the first selected index that still exists is considered. A glyph copy proposes its
    // glyph, and a drawing its own name if the font has a glyph called that; otherwise the field
    // stays empty.
    for (std::size_t i : view.item_selection) {
        if (i >= board.items.size()) continue;
        if (const auto* c = std::get_if<GlyphCopy>(&board.items[i])) {
            view.target_name = c->glyph;
        } else if (const auto* d = std::get_if<Drawing>(&board.items[i]); d && ctx.doc().font.glyph(d->name)) {
            view.target_name = d->name;
        }
        break;
    }
}

bool send_selection(const BoardSession& ctx, const std::vector<std::size_t>& items, const std::optional<Staff>& staff) {
    BoardView& view = ctx.view;
    model::Font& font = ctx.doc().font;
    ensure_board(ctx);
    // An existing glyph is accepted as it is. The name is checked only when no glyph matches,
    // since sending may then have to create one.
    if (!quillery::board::target_glyph(font, view.target_name) &&
        !quillery::board::valid_glyph_name(quillery::board::resolve_glyph_name(view.target_name).name)) {
        view.board_message = invalid_name_text(ctx.session.english);
        return false;
    }
    auto nothing = [&] {
        view.board_message = lang::tr(ctx.session.english, "Rien à envoyer", "Nothing to send");
        return false;
    };
    // Objects that give no outline would only empty the glyph (replacing) or change nothing.
    if (const model::Master* master = font.master(ctx.doc().master_id)) {
        // A trial run collects the outlines without changing the font, so an empty result is
        // refused before a step is held. If the current master isn't found, the trial is skipped
        // and `send_to_glyph` decides.
        const model::Layer sent = quillery::board::collect_layer(font, current_board(ctx), items, staff, *master);
        if (sent.contours.empty() && sent.components.empty()) return nothing();
    }
    checkpoint_label(ctx, "Envoyer vers le glyphe", "Send to glyph");
    const auto index = quillery::board::send_to_glyph(font, view.board_index, items, view.target_name,
                                                      ctx.doc().master_id, staff, view.send_replace);
    if (!index) {
        drop_step(ctx);
        return nothing();
    }
    commit_and_touch(ctx);
    // The name is read back from the font, because the target typed by the user may have been
    // resolved to another spelling. The dialog closes only here, so after a refusal the user can
    // correct the entry and try again.
    view.board_message =
        fmt::format("{} → {}", lang::tr(ctx.session.english, "Envoyé", "Sent"), font.glyphs[*index].name);
    view.send_open = false;
    return true;
}

// ---- The objects list, duplication ----

void select_listed_item(const BoardSession& ctx, std::size_t index, bool shift) {
    BoardView& view = ctx.view;
    if (!shift) {
        view.item_selection = {index};
    } else if (!view.item_selection.erase(index)) {
        view.item_selection.insert(index);
    }
    view.node_selection.clear();
}

void toggle_lock(const BoardSession& ctx, std::size_t index) {
    Board& board = current_board(ctx);
    if (index >= board.items.size()) return;
    // The state is read before the flip because the step's label names the action: a locked object
    // gives "Unlock".
    const bool locked = quillery::board::item_locked(board.items[index]);
    checkpoint_label(ctx, locked ? "Déverrouiller" : "Verrouiller", locked ? "Unlock" : "Lock");
    // Compiles only while each kind of board object has a `locked` field, so a new kind needs one
    // too.
    std::visit([](auto& it) { it.locked = !it.locked; }, current_board(ctx).items[index]);
    commit_and_touch(ctx);
}

// A drawing has no position of its own, so its whole layer is translated, and a picture keeps its
// position in its image. The remaining kinds are moved when they have both x and y; a kind lacking
// either stays where it is, decided at compile time.
void shift_item(BoardItem& item, double dx, double dy) {
    if (auto* d = std::get_if<Drawing>(&item)) {
        d->layer.transform(geom::Affine::translate(dx, dy));
    } else if (auto* p = std::get_if<Picture>(&item)) {
        p->image.x += dx;
        p->image.y += dy;
    } else {
        std::visit(
            [&](auto& it) {
                if constexpr (requires { it.x; it.y; }) {
                    it.x += dx;
                    it.y += dy;
                }
            },
            item);
    }
}

void duplicate_selection(const BoardSession& ctx) {
    BoardView& view = ctx.view;
    if (view.item_selection.empty()) return;
    // The copies are made before the board's list grows, as appending may reallocate it. Selected
    // free-drawing contours are not part of them.
    std::vector<BoardItem> copies = selected_items(ctx);
    checkpoint_label(ctx, "Dupliquer", "Duplicate");
    for (BoardItem& item : copies) shift_item(item, 20.0, -20.0);
    Board& board = current_board(ctx);
    // The copies follow the last object: with 4 objects on the board and 2 duplicated, indices 4
    // and 5 become the selection, ready to be dragged away from their sources.
    const std::size_t first = board.items.size();
    for (BoardItem& item : copies) board.items.push_back(std::move(item));
    commit_and_touch(ctx);
    view.item_selection.clear();
    for (std::size_t i = first; i < board.items.size(); ++i) view.item_selection.insert(i);
    view.node_selection.clear();
}

}  // namespace quillery::ui::board
