// The Poster view beside the session: the pointer gestures and keys of the canvas (one
// step per gesture), the display list of the page with the compiled font, and the glue that
// hands the drawing (view.cpp) its figures.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>

#include "app/lang/lang.h"
#include "app/platform/platform.h"
#include "app/ui/draw/draw.h"
#include "app/ui/poster/glue.h"
#include "app/ui/poster/poster.h"
#include "app/ui/preview/preview.h"
#include "core/model/glyph.h"

namespace quillery::ui::poster {

namespace qp = quillery::poster;

namespace {

// Sorts two opposite corners, so a frame may be dragged in any direction: from (50, 40) to (10,
// 90) gives x 10 to 50 and y 40 to 90.
PageRect ordered(double ax, double ay, double bx, double by) {
    return {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
}

// Holding Ctrl suspends the snap setting for as long as the key is down; it is read again on each
// frame of a gesture.
bool snapping(const app::Session& session, bool ctrl) { return session.settings.snap && !ctrl; }

// With snapping on but no guide found within t, the coordinate comes back unchanged.
double snapped_x(const qp::Poster& p, double x, double t, bool on) {
    return on ? qp::snap_x(p, x, t).value_or(x) : x;
}
double snapped_y(const qp::Poster& p, double y, double t, bool on) {
    return on ? qp::snap_y(p, y, t).value_or(y) : y;
}

// Builds the item a finished drag stands for, without touching the document. The rectangle must
// already be ordered, as its sides are taken by plain subtraction.
Item made_item(app::Session& session, PosterTool tool, const PageRect& r) {
    const double w = r.x1 - r.x0, h = r.y1 - r.y0;
    // A text frame is at least 5 mm on each side: a drag of 40 by 2 mm gives a frame of 40 by 5.
    // Shapes keep the size drawn, so a rule may have no height.
    if (tool == PosterTool::TextFrame)
        return new_text_frame(session, r.x0, r.y0, std::max(w, 5.0), std::max(h, 5.0), 12.0,
                              lang::tr(session.english, "Texte", "Text"));
    qp::ShapeItem shape;
    shape.kind = tool == PosterTool::Ellipse ? qp::ShapeKind::Ellipse
                 : tool == PosterTool::Rule  ? qp::ShapeKind::Line
                                             : qp::ShapeKind::Rect;
    shape.x = r.x0;
    shape.y = r.y0;
    shape.w = w;
    shape.h = h;
    // A rule exists through its stroke alone; the other shapes start filled and without an
    // outline.
    if (tool == PosterTool::Rule) {
        shape.fill.reset();
        shape.stroke = qp::Rgb{17, 17, 17};
    } else {
        shape.fill = qp::Rgb{17, 17, 17};
        shape.stroke.reset();
    }
    shape.stroke_width = 0.3;
    return shape;
}

}  // namespace

// Runs one frame of the pointer gesture. The press chooses what the drag will be, the held frames
// apply it, and the release ends the step and clears the gesture. The state between frames lives
// in the view, so it must be called on each frame, with the release reported after the press that
// began it.
void canvas_input(app::Session& session, PosterView& view, const CanvasInput& in) {
    const qp::Poster page = current_poster(session, view);  // this frame's copy for hit-testing
    // Six screen points turned into page millimetres, so the reach feels the same at any zoom: at
    // 2 points per mm it is 3 mm, at 6 it is 1 mm.
    const double t = 6.0 / view.zoom;
    const bool snap = snapping(session, in.ctrl);
    // Looks the vector up at each use, so no reference is kept across calls that change the
    // posters or the history.
    auto items = [&]() -> std::vector<Item>& { return session.doc().font.posters[view.poster_index].items; };

    if (in.pressed && in.hovered) {
        // Held and released frames count only after a press that began on the canvas; a drag that
        // started elsewhere does nothing here.
        view.pressed = true;
        view.press_x = in.px;
        view.press_y = in.py;
        view.drag_moved = false;
        switch (view.tool) {
            case PosterTool::Select: {
                view.drag = DragNone{};
                // The handles of the selected item are tried before any item, so one that lies
                // over a neighbour still resizes the selection. They are compared in screen
                // points, hence the page rectangle scaled by the zoom and shifted by the pan.
                if (view.selection && *view.selection < page.items.size()) {
                    const PageRect r = item_rect(page.items[*view.selection]);
                    const PageRect screen{in.area_x + view.pan_x + r.x0 * view.zoom, in.area_y + view.pan_y + r.y0 * view.zoom,
                                          in.area_x + view.pan_x + r.x1 * view.zoom, in.area_y + view.pan_y + r.y1 * view.zoom};
                    if (auto h = handle_at(screen, in.sx, in.sy)) {
                        view.drag = DragResize{*h, r};
                        // Leaves the switch with the selection as it was; going on would clear it
                        // below.
                        break;
                    }
                }
                // A press on bare page ends here with nothing selected and no drag.
                view.selection.reset();
                // Searched from the last item to the first, because later items are drawn over
                // earlier ones and the topmost should answer.
                for (std::size_t k = page.items.size(); k-- > 0;) {
                    const PageRect r = item_rect(page.items[k]);
                    // Half the reach is added around the rectangle, 1.5 mm at 2 points per mm, so
                    // a rule with no height can still be clicked.
                    if (r.x0 - t / 2 <= in.px && in.px < r.x1 + t / 2 && r.y0 - t / 2 <= in.py && in.py < r.y1 + t / 2) {
                        view.selection = k;
                        view.drag = DragMove{in.px, in.py, r};
                        break;
                    }
                }
                break;
            }
            case PosterTool::TextFrame:
            case PosterTool::Rectangle:
            case PosterTool::Ellipse:
            case PosterTool::Rule:
                view.drag = DragCreate{in.px, in.py};
                // Cleared so that a release before any held frame finds no rectangle and creates
                // nothing.
                view.creation_rect.reset();
                break;
            case PosterTool::Hand: view.drag = DragPan{}; break;
            case PosterTool::Zoom:
                // Acts at once on the press and sets no drag. The factors are inverses, 1.6 ×
                // 0.625 = 1, so a click followed by an Alt click returns to the same zoom, short
                // of any limit on it.
                zoom_about(view, in.area_x, in.area_y, in.sx, in.sy, in.alt ? 0.625f : 1.6f);
                break;
        }
    } else if (in.held && view.pressed) {
        // A shaky click does not move anything: the pointer has to travel more than 3 screen
        // points from the press. Once set, the flag stays for the rest of the gesture, even if the
        // pointer comes back.
        if (std::hypot(in.px - view.press_x, in.py - view.press_y) > t / 2) view.drag_moved = true;
        // Checked on each frame, since the selection is an index and the items may have changed
        // since the press.
        const bool selected = view.selection && *view.selection < items().size();
        if (auto* mv = std::get_if<DragMove>(&view.drag); mv && view.drag_moved && selected) {
            const double dx = in.px - mv->x, dy = in.py - mv->y;
            // The free rectangle follows the pointer without snapping. Feeding the snapped one
            // back instead would hold the item on a guide, as small movements would be swallowed
            // one after the other.
            const PageRect free{mv->start.x0 + dx, mv->start.y0 + dy, mv->start.x1 + dx, mv->start.y1 + dy};
            const PageRect applied = snap ? snap_rect(page, free, t) : free;
            // Held at the first real movement and not at the press, so selecting an item leaves no
            // step; later frames of the drag find the step already held.
            if (!view.step_before) hold_step(session, view, "Déplacer", "Move");
            qp::set_rect(items()[*view.selection], applied);
            mv->x = in.px;
            mv->y = in.py;
            // Keeps the unsnapped rectangle. With a guide at 20, an item at x 19 is shown at 20,
            // yet the next 4 mm of movement start from 19 and reach 23.
            mv->start = free;
        } else if (auto* rs = std::get_if<DragResize>(&view.drag); rs && view.drag_moved && selected) {
            if (!view.step_before) hold_step(session, view, "Redimensionner", "Resize");
            const double x = snapped_x(page, in.px, t, snap), y = snapped_y(page, in.py, t, snap);
            // Computed from the rectangle at the press and not from the last result, so rounding
            // and snapping do not add up over the drag.
            qp::set_rect(items()[*view.selection], resized(rs->start, rs->handle, x, y));
        } else if (auto* cr = std::get_if<DragCreate>(&view.drag)) {
            // The starting corner is snapped again on each frame, so pressing or releasing Ctrl
            // during the drag affects both corners.
            const double ax = snapped_x(page, cr->x, t, snap), ay = snapped_y(page, cr->y, t, snap);
            const double bx = snapped_x(page, in.px, t, snap), by = snapped_y(page, in.py, t, snap);
            view.creation_rect = ordered(ax, ay, bx, by);
        } else if (std::holds_alternative<DragPan>(view.drag)) {
            // The pan is kept in screen points, so the pointer's movement is added without the
            // zoom.
            view.pan_x += in.dx;
            view.pan_y += in.dy;
        }
    }

    if (in.released && view.pressed) {
        if (std::holds_alternative<DragCreate>(view.drag) && view.creation_rect && view.drag_moved) {
            const PageRect r = *view.creation_rect;
            // One side over 1 mm is enough, so a flat rule of 50 by 0 mm is kept, while a slip of
            // 0.8 by 0.8 mm is dropped and the tool stays active.
            if (r.x1 - r.x0 > 1.0 || r.y1 - r.y0 > 1.0) {
                Item item = made_item(session, view.tool, r);
                hold_step(session, view, "Nouveau cadre", "New frame");
                items().push_back(std::move(item));
                settle_step(session, view);
                view.selection = items().size() - 1;
                // Back to Select, so the next press can move or resize the new frame, which is
                // already selected.
                view.tool = PosterTool::Select;
            }
        }
        // Ends the step held by a move or a resize; a drag that brought the item back where it was
        // leaves no step.
        settle_step(session, view);
        view.drag = DragNone{};
        view.pressed = false;
        view.creation_rect.reset();
    }

    if (in.double_clicked && in.hovered && view.tool == PosterTool::Select && view.selection &&
        *view.selection < items().size() && std::holds_alternative<qp::TextFrame>(items()[*view.selection])) {
        view.export_open = false;
        // Picked up by the text editor of the Element tab, which takes the keyboard the next time
        // it is drawn.
        view.focus_text = true;
    }
}

// Applies the keys of one frame. Delete wins over the arrows when both arrive together, and each
// arrow press is a step of its own.
void canvas_keys(app::Session& session, PosterView& view, const CanvasKeys& keys) {
    qp::Poster& poster = current_poster(session, view);
    if (view.selection && *view.selection < poster.items.size()) {
        if (keys.remove) {
            hold_step(session, view, "Retirer", "Remove");
            poster.items.erase(poster.items.begin() + static_cast<std::ptrdiff_t>(*view.selection));
            settle_step(session, view);
            view.selection.reset();
        } else if (keys.dx != 0 || keys.dy != 0) {
            const double step = keys.shift ? 10.0 : 1.0;
            hold_step(session, view, "Déplacer", "Move");
            // Looked up again after hold_step, which may have settled an earlier step first.
            Item& item = session.doc().font.posters[view.poster_index].items[*view.selection];
            PageRect r = item_rect(item);
            // Both corners move by the same amount, so the size is kept: Shift and the right arrow
            // take x 12 to 52 to x 22 to 62.
            r = {r.x0 + step * keys.dx, r.y0 + step * keys.dy, r.x1 + step * keys.dx, r.y1 + step * keys.dy};
            qp::set_rect(item, r);
            settle_step(session, view);
        }
    }
    // Applied last and whether or not something is selected, so a tool letter does not change what
    // the other keys did in this frame.
    if (keys.tool) view.tool = *keys.tool;
}

namespace {

// The location is part of the key for the compiled font's face alone. The other faces are drawn
// without a location here, so frames using them share meshes whatever their own axis values are.
std::string mesh_key(qp::Face face, std::span<const sfnt::VariationSetting> location) {
    std::string key = fmt::format("{}", static_cast<int>(face));
    if (face == qp::Face::Font) key += preview::location_key(location);
    return key;
}

// Copies an outline element by element; `flip` negates every y, turning a path whose y grows one
// way into one whose y grows the other.
geom::BezPath bez_of(const sfnt::Path& path, bool flip) {
    geom::BezPath out;
    const double s = flip ? -1.0 : 1.0;
    for (const auto& el : path) {
        // Points are read on demand, so an element's unused entries are not looked at: a line
        // reads one point, a cubic curve three.
        auto p = [&](int i) { return geom::Point{el.p[i].x, el.p[i].y * s}; };
        switch (el.kind) {
            case sfnt::PathElement::move_to: out.move_to(p(0)); break;
            case sfnt::PathElement::line_to: out.line_to(p(0)); break;
            case sfnt::PathElement::quad_to: out.quad_to(p(0), p(1)); break;
            case sfnt::PathElement::curve_to: out.curve_to(p(0), p(1), p(2)); break;
            case sfnt::PathElement::close: out.close_path(); break;
        }
    }
    return out;
}


}  // namespace

// Gives one record per item, in the order of the items, so a record's index is also its item's
// index. Without a compiled font the list is empty, even for a poster made of shapes alone.
std::vector<DisplayRecord> display_list(app::Session& session, PosterView& view, const qp::Poster& poster) {
    std::vector<DisplayRecord> out;
    const auto& compiled = session.doc().preview.compiled;
    if (!compiled) return out;
    // Glyph numbers and outlines belong to one build of the font, so the meshes of an older
    // revision are thrown away before any lookup.
    if (view.mesh_cache_revision != session.doc().preview.compiled_revision) {
        view.mesh_cache.clear();
        view.mesh_cache_revision = session.doc().preview.compiled_revision;
    }
    const qp::CompiledTypesetter font(compiled);
    for (const Item& item : poster.items) {
        DisplayRecord rec;
        if (const auto* frame = std::get_if<qp::TextFrame>(&item)) {
            const qp::TextLayout layout = qp::layout_text(*frame, poster, font);
            const qp::Typesetter& source = qp::face_typesetter(frame->face, font);
            std::vector<sfnt::VariationSetting> location;
            // Stays empty for the other faces, in step with mesh_key; both the key and the outline
            // below must use this same location.
            if (frame->face == qp::Face::Font)
                for (const auto& [tag, value] : frame->vars) location.push_back(sfnt::VariationSetting{tag, value});
            const std::string key = mesh_key(frame->face, location);
            for (const qp::LayoutLine& line : layout.lines) {
                for (const qp::PlacedGlyph& g : line.glyphs) {
                    // The size is not in the key: the mesh is shared and each placed glyph carries
                    // its own scale, so an "a" at 12 pt and one at 200 pt use a single mesh.
                    MeshKey k{g.glyph, key};
                    auto it = view.mesh_cache.find(k);
                    if (it == view.mesh_cache.end()) {
                        // Within the cells' budget, as the Preview fills the same glyphs.
                        bool reduced = false;
                        auto mesh = std::make_shared<const draw::FillMesh>(draw::tessellate_fill_within(
                            bez_of(source.outline(g.glyph, location), false), 2.f, draw::GlyphMeshCache::cell_point_budget,
                            reduced));
                        it = view.mesh_cache.emplace(std::move(k), std::move(mesh)).first;
                    }
                    rec.glyphs.push_back(PlacedMesh{it->second, g.x, g.y, g.scale});
                }
            }
            rec.colour = opaque(frame->color);
            rec.overflow = layout.overflow;
        } else if (const auto* shape = std::get_if<qp::ShapeItem>(&item)) {
            rec.shape = true;
            // Shape paths are flipped, unlike the glyph outlines above, which are passed on as
            // they come.
            if (auto path = qp::shape_path(item)) rec.path = bez_of(*path, true);
            if (shape->kind != qp::ShapeKind::Line && shape->fill) rec.fill = opaque(*shape->fill);
            if (shape->stroke) {
                rec.stroke = opaque(*shape->stroke);
                // Never thinner than 0.05 mm, so a stroke width of 0 in the document still shows.
                rec.stroke_width = std::max(shape->stroke_width, 0.05);
            }
        }
        out.push_back(std::move(rec));
    }
    return out;
}

namespace {

// The export window, and the file asked for the format clicked.
void export_window(app::Session& session, PosterView& view) {
    const std::vector<qp::Poster>& posters = session.doc().font.posters;
    const ExportContext cx{session.english, &session.palette, &posters,
                           static_cast<bool>(session.doc().preview.compiled), view.export_message};
    const std::optional<std::string_view> format = draw_export_window(cx, view);
    if (!format) return;
    std::string kind(*format);
    // The poster's name is the proposed file name, unless the whole set goes into one PDF, which
    // takes the family name instead.
    std::string proposed = posters[view.poster_index].name;
    // Every poster in one file exists for PDF alone and needs at least two; otherwise the current
    // poster is exported in the format clicked, even with the option on.
    if (*format == "pdf" && view.export_all && posters.size() >= 2) {
        kind = "pdf-all";
        proposed =
            fmt::format("{} — {}", session.doc().font.info.family, lang::tr(session.english, "affiches", "posters"));
    }
    // These characters would be read as folders or drives in a path: "Essai 1/2" is proposed as
    // "Essai 1-2".
    std::replace_if(proposed.begin(), proposed.end(), [](char c) { return c == '/' || c == '\\' || c == ':'; }, '-');
    std::string upper;
    // Plain ASCII arithmetic, which holds for the lowercase letters of the format names: "pdf"
    // becomes "PDF".
    for (char c : *format) upper.push_back(static_cast<char>(c - 'a' + 'A'));
    const std::vector<app::FileFilter> filters{app::FileFilter{upper, {std::string(*format)}}};
    auto chosen = session.services.dialogs->save_file(filters, fmt::format("{}.{}", proposed, *format), "");
    // The answer is nested, and both levels must hold before there is a path; otherwise nothing is
    // written.
    if (chosen && *chosen) export_poster(session, view, kind, **chosen);
}

}  // namespace

// One frame of the view, in a fixed order: the upkeep, the font build, the canvas with its input,
// then the page. Input goes before the display list so that the page is drawn with this frame's
// changes and not one frame late.
void view(app::Session& session, PosterView& view) {
    specimen_poster(session, view);
    preview::follow_build(session.english, session.doc().preview, session.doc().font, session.revision, platform::wake);
    const CanvasContext cx{session.english, &session.palette, &current_poster(session, view),
                           !session.text_input_focused};
    const CanvasFrame canvas = draw_canvas(cx, view);
    canvas_input(session, view, canvas.input);
    if (canvas.keys) canvas_keys(session, view, *canvas.keys);

    // Asked for again after the input, which may have changed the items or the poster itself.
    const qp::Poster& edited = current_poster(session, view);
    const std::vector<DisplayRecord> records = display_list(session, view, edited);
    const bool compiled = static_cast<bool>(session.doc().preview.compiled);
    draw_page(PageContext{session.english, &session.palette, &edited, &records, compiled}, view, canvas);
    // Comes after the page because the reference and the records above are no longer needed once
    // an export begins.
    if (view.export_open) export_window(session, view);
}

}  // namespace quillery::ui::poster
