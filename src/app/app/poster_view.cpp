// The Poster view's frame: the tool rail, the page on its work area with navigation, the
// pointer gestures and keys of the canvas, the painting of the page with its overlays, and
// the export window.
#include <algorithm>
#include <cmath>

#include <GLFW/glfw3.h>
#include <fmt/format.h>
#include <imgui.h>

#include "app/app/app.h"
#include "app/app/panels.h"
#include "app/app/poster.h"
#include "app/app/preview.h"
#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/platform/cursors.h"
#include "app/ui/draw/draw.h"
#include "app/ui/icons/icons.h"

namespace quillery::ui::poster {

namespace qp = quillery::poster;

namespace {

// In screen pixels: the 30-pixel tool buttons plus 5 on either side. The canvas starts where the
// rail ends, so both follow this value.
constexpr float rail_width = 40.f;

// Works for each kind of item because they share x, y, w and h. The corners aren't sorted: a
// negative width gives x1 below x0, which is why paint sorts them for the selection frame.
PageRect item_rect(const Item& item) {
    return std::visit([](const auto& it) { return PageRect{it.x, it.y, it.x + it.w, it.y + it.h}; }, item);
}

// Lets a frame be dragged out in any direction: from (50, 40) to (20, 60) gives x 20 to 50 and y
// 40 to 60.
PageRect ordered(double ax, double ay, double bx, double by) {
    return {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
}

// Holding Ctrl suspends snapping for the gesture without touching the setting.
bool snapping(const app::App& app, bool ctrl) { return app.settings.snap && !ctrl; }

// The reach t is in page millimetres; with no snap found within it, the coordinate comes back
// unchanged.
double snapped_x(const qp::Poster& p, double x, double t, bool on) {
    return on ? qp::snap_x(p, x, t).value_or(x) : x;
}
double snapped_y(const qp::Poster& p, double y, double t, bool on) {
    return on ? qp::snap_y(p, y, t).value_or(y) : y;
}

// Keeps the page point under (sx, sy) in place while the scale changes. With area_x 0, pan 100,
// zoom 2 and sx 300, that point is at 100 mm; a factor of 1.5 gives zoom 3 and pan 0, and 100 × 3
// is 300 again. The pan is worked out from the clamped zoom, so at a zoom limit the page doesn't
// drift. The old zoom must not be zero, which view() sees to before any input.
void zoom_about(PosterView& view, float area_x, float area_y, float sx, float sy, float factor) {
    const float old_zoom = view.zoom;
    const float new_zoom = clamp_zoom(old_zoom * factor);
    const float px = (sx - area_x - view.pan_x) / old_zoom;
    const float py = (sy - area_y - view.pan_y) / old_zoom;
    view.pan_x = (sx - area_x) - px * new_zoom;
    view.pan_y = (sy - area_y) - py * new_zoom;
    view.zoom = new_zoom;
}

// Turns the dragged rectangle into an item. A text frame is widened to at least 5 mm each way, so
// a 30 × 2 mm drag makes a 30 × 5 mm frame; shapes keep the dragged size, which lets a rule be
// perfectly flat.
Item made_item(app::App& app, PosterTool tool, const PageRect& r) {
    const double w = r.x1 - r.x0, h = r.y1 - r.y0;
    if (tool == PosterTool::TextFrame)
        return new_text_frame(app, r.x0, r.y0, std::max(w, 5.0), std::max(h, 5.0), 12.0, lang::tr("Texte", "Text"));
    qp::ShapeItem shape;
    shape.kind = tool == PosterTool::Ellipse ? qp::ShapeKind::Ellipse
                 : tool == PosterTool::Rule  ? qp::ShapeKind::Line
                                             : qp::ShapeKind::Rect;
    shape.x = r.x0;
    shape.y = r.y0;
    shape.w = w;
    shape.h = h;
    // A line has no interior, so its colour goes in the stroke; the other shapes start filled and
    // without an outline.
    if (tool == PosterTool::Rule) {
        shape.fill.reset();
        shape.stroke = qp::Rgb{17, 17, 17};
    } else {
        shape.fill = qp::Rgb{17, 17, 17};
        shape.stroke.reset();
    }
    // Set for filled shapes too, where it has no effect until they are given a stroke.
    shape.stroke_width = 0.3;
    return shape;
}

}  // namespace

// Runs one gesture over several frames: the press chooses the kind of drag, the held frames apply
// it, and the release closes the step. A press has to start over the canvas to set view.pressed,
// so a button held down from elsewhere moves nothing here.
void canvas_input(app::App& app, const CanvasInput& in) {
    PosterView& view = poster_view(app);
    const qp::Poster page = current_poster(app);  // this frame's copy for hit-testing
    // Six screen pixels expressed in millimetres, 2 mm at zoom 3, so grabbing and snapping feel
    // the same at any magnification.
    const double t = 6.0 / view.zoom;
    const bool snap = snapping(app, in.ctrl);
    // Looks the live list up again at each call instead of keeping a reference across the edits.
    auto items = [&]() -> std::vector<Item>& { return app.doc().font.posters[view.poster_index].items; };

    if (in.pressed && in.hovered) {
        view.pressed = true;
        view.press_x = in.px;
        view.press_y = in.py;
        view.drag_moved = false;
        switch (view.tool) {
            case PosterTool::Select: {
                view.drag = DragNone{};
                // The handles are tried before the items, so a handle lying over another item
                // still resizes the current selection. The break leaves the switch with that
                // selection intact.
                if (view.selection && *view.selection < page.items.size()) {
                    const PageRect r = item_rect(page.items[*view.selection]);
                    // Handles have a fixed size on screen, so the item's rectangle is mapped from
                    // millimetres to pixels before the test.
                    const PageRect screen{in.area_x + view.pan_x + r.x0 * view.zoom, in.area_y + view.pan_y + r.y0 * view.zoom,
                                          in.area_x + view.pan_x + r.x1 * view.zoom, in.area_y + view.pan_y + r.y1 * view.zoom};
                    if (auto h = handle_at(screen, in.sx, in.sy)) {
                        view.drag = DragResize{*h, r};
                        break;
                    }
                }
                // Cleared first, so that a press on an empty part of the page deselects.
                view.selection.reset();
                // Goes from the last item to the first because later items are painted over
                // earlier ones. Testing before decrementing lets the unsigned index reach 0
                // without wrapping.
                for (std::size_t k = page.items.size(); k-- > 0;) {
                    const PageRect r = item_rect(page.items[k]);
                    // The margin of t / 2 is three pixels on either side, which lets a rule of
                    // zero height still be picked.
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
                // No item exists yet: held frames draw the outline and the release creates it.
                // Clearing the rectangle keeps an earlier one out of this gesture.
                view.drag = DragCreate{in.px, in.py};
                view.creation_rect.reset();
                break;
            case PosterTool::Hand: view.drag = DragPan{}; break;
            case PosterTool::Zoom:
                // The Alt factor is the inverse of the plain one, 1.6 × 0.625 = 1, so a click each
                // way restores the zoom unless a limit was met.
                zoom_about(view, in.area_x, in.area_y, in.sx, in.sy, in.alt ? 0.625f : 1.6f);
                break;
        }
    } else if (in.held && view.pressed) {
        // Three pixels of travel make a drag. The flag then stays set until the next press, so a
        // plain click neither shifts an item nor opens a step, and coming back to the start
        // doesn't cancel the movement.
        if (std::hypot(in.px - view.press_x, in.py - view.press_y) > t / 2) view.drag_moved = true;
        const bool selected = view.selection && *view.selection < items().size();
        if (auto* mv = std::get_if<DragMove>(&view.drag); mv && view.drag_moved && selected) {
            // Measured from the pointer's previous position, which is updated below together with
            // the rectangle.
            const double dx = in.px - mv->x, dy = in.py - mv->y;
            const PageRect free{mv->start.x0 + dx, mv->start.y0 + dy, mv->start.x1 + dx, mv->start.y1 + dy};
            const PageRect applied = snap ? snap_rect(page, free, t) : free;
            // Opened on the first frame that moves; later frames find it open and join it, and the
            // release settles it.
            if (!view.step_before) hold_step(app, "Déplacer", "Move");
            qp::set_rect(items()[*view.selection], applied);
            mv->x = in.px;
            mv->y = in.py;
            // The unsnapped rectangle is kept, not the one shown. With a line at 10 and a reach of
            // 2, an item at 11 is shown at 10; a further 1.5 brings it to 12.5 and frees it.
            // Starting again from the snapped 10, small movements would be pulled back each time.
            mv->start = free;
        } else if (auto* rs = std::get_if<DragResize>(&view.drag); rs && view.drag_moved && selected) {
            if (!view.step_before) hold_step(app, "Redimensionner", "Resize");
            // Here the pointer is snapped, not the rectangle, so the edge being dragged is what
            // meets the line.
            const double x = snapped_x(page, in.px, t, snap), y = snapped_y(page, in.py, t, snap);
            // Computed from the rectangle at the press, which isn't updated during the drag, so
            // rounding and snapping don't build up from frame to frame.
            qp::set_rect(items()[*view.selection], resized(rs->start, rs->handle, x, y));
        } else if (auto* cr = std::get_if<DragCreate>(&view.drag)) {
            // The starting corner is stored raw and snapped again on each frame, so pressing Ctrl
            // midway frees both corners.
            const double ax = snapped_x(page, cr->x, t, snap), ay = snapped_y(page, cr->y, t, snap);
            const double bx = snapped_x(page, in.px, t, snap), by = snapped_y(page, in.py, t, snap);
            view.creation_rect = ordered(ax, ay, bx, by);
        } else if (std::holds_alternative<DragPan>(view.drag)) {
            // The pan is in screen pixels, so the mouse delta is added without dividing by the
            // zoom.
            view.pan_x += in.dx;
            view.pan_y += in.dy;
        }
    }

    // Doesn't ask for hover: a drag that ends outside the canvas still has to be closed.
    if (in.released && view.pressed) {
        if (std::holds_alternative<DragCreate>(view.drag) && view.creation_rect && view.drag_moved) {
            const PageRect r = *view.creation_rect;
            // One side above 1 mm is enough, so a flat rule of 40 × 0 mm is created while a slip
            // of 0.5 × 0.8 mm is dropped.
            if (r.x1 - r.x0 > 1.0 || r.y1 - r.y0 > 1.0) {
                // Reads the tool before it goes back to Select below.
                Item item = made_item(app, view.tool, r);
                hold_step(app, "Nouveau cadre", "New frame");
                items().push_back(std::move(item));
                settle_step(app);
                // The new item is last in the list, hence on top. With it selected and the Select
                // tool back, the next drag can move or resize it.
                view.selection = items().size() - 1;
                view.tool = PosterTool::Select;
            }
        }
        // Closes the step that a move or resize left open. Each release of a canvas press comes
        // through here, whatever the gesture was.
        settle_step(app);
        view.drag = DragNone{};
        view.pressed = false;
        view.creation_rect.reset();
    }

    // Comes after the press handling, so the selection tested is already the item under the second
    // click. The text itself is edited elsewhere; this just raises the flag that asks for the
    // focus.
    if (in.double_clicked && in.hovered && view.tool == PosterTool::Select && view.selection &&
        *view.selection < items().size() && std::holds_alternative<qp::TextFrame>(items()[*view.selection])) {
        view.export_open = false;
        view.focus_text = true;
    }
}

// Each removal or nudge is a complete step of its own, and removal wins when an arrow is pressed
// in the same frame. The tool shortcut works with or without a selection.
void canvas_keys(app::App& app, const CanvasKeys& keys) {
    PosterView& view = poster_view(app);
    qp::Poster& poster = current_poster(app);
    if (view.selection && *view.selection < poster.items.size()) {
        if (keys.remove) {
            hold_step(app, "Retirer", "Remove");
            poster.items.erase(poster.items.begin() + static_cast<std::ptrdiff_t>(*view.selection));
            settle_step(app);
            view.selection.reset();
        } else if (keys.dx != 0 || keys.dy != 0) {
            // Millimetres per key press, ten with Shift.
            const double step = keys.shift ? 10.0 : 1.0;
            hold_step(app, "Déplacer", "Move");
            Item& item = app.doc().font.posters[view.poster_index].items[*view.selection];
            PageRect r = item_rect(item);
            // Both corners shift together, so the size is kept: x from 20 to 50 becomes 30 to 60
            // with Shift and the right arrow. Nudges don't snap.
            r = {r.x0 + step * keys.dx, r.y0 + step * keys.dy, r.x1 + step * keys.dx, r.y1 + step * keys.dy};
            qp::set_rect(item, r);
            settle_step(app);
        }
    }
    if (keys.tool) view.tool = *keys.tool;
}

namespace {

// The cache key for a face. The variation location counts just for the poster's own font; the
// other faces are told apart by their number alone.
std::string mesh_key(qp::Face face, std::span<const sfnt::VariationSetting> location) {
    std::string key = fmt::format("{}", static_cast<int>(face));
    if (face == qp::Face::Font) key += preview::location_key(location);
    return key;
}

// Copies a path element by element into the drawing type. With flip, y changes sign: (10, -20)
// becomes (10, 20). The display list asks for this for shapes and not for glyph outlines.
geom::BezPath bez_of(const sfnt::Path& path, bool flip) {
    geom::BezPath out;
    const double s = flip ? -1.0 : 1.0;
    for (const auto& el : path) {
        // Evaluated on demand, so an element's points are read only as far as its kind uses them.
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

ImU32 opaque(const qp::Rgb& c) { return theme::Rgba{c[0], c[1], c[2], 255}.u32(); }
ImU32 rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) { return theme::Rgba{r, g, b, a}.u32(); }

}  // namespace

// Gives one record per item in the same order, which paint relies on to match a record with its
// item. Without a compiled font the list is empty, shapes included.
std::vector<DisplayRecord> display_list(app::App& app, const qp::Poster& poster) {
    std::vector<DisplayRecord> out;
    const auto& compiled = app.doc().preview.compiled;
    if (!compiled) return out;
    PosterView& view = poster_view(app);
    // A new build can change the outline behind the same glyph number, so meshes from another
    // revision are thrown away.
    if (view.mesh_cache_revision != app.doc().preview.compiled_revision) {
        view.mesh_cache.clear();
        view.mesh_cache_revision = app.doc().preview.compiled_revision;
    }
    const qp::CompiledTypesetter font(compiled);
    for (const Item& item : poster.items) {
        DisplayRecord rec;
        if (const auto* frame = std::get_if<qp::TextFrame>(&item)) {
            const qp::TextLayout layout = qp::layout_text(*frame, poster, font);
            const qp::Typesetter& source = qp::face_typesetter(frame->face, font);
            std::vector<sfnt::VariationSetting> location;
            if (frame->face == qp::Face::Font)
                for (const auto& [tag, value] : frame->vars) location.push_back(sfnt::VariationSetting{tag, value});
            // Built once per frame of text; the glyph number completes it for each lookup below.
            const std::string key = mesh_key(frame->face, location);
            for (const qp::LayoutLine& line : layout.lines) {
                for (const qp::PlacedGlyph& g : line.glyphs) {
                    MeshKey k{g.glyph, key};
                    // Tessellating is the costly part, so it is done once per glyph, face and
                    // location. A letter that occurs ten times shares one mesh, placed ten times
                    // with its own position and scale.
                    auto it = view.mesh_cache.find(k);
                    if (it == view.mesh_cache.end()) {
                        auto mesh = std::make_shared<const draw::FillMesh>(
                            draw::tessellate_fill(bez_of(source.outline(g.glyph, location), false), 2.f));
                        it = view.mesh_cache.emplace(std::move(k), std::move(mesh)).first;
                    }
                    // The record shares ownership of the mesh, so emptying the cache can't pull it
                    // from under a list in use.
                    rec.glyphs.push_back(PlacedMesh{it->second, g.x, g.y, g.scale});
                }
            }
            rec.colour = opaque(frame->color);
            rec.overflow = layout.overflow;
        } else if (const auto* shape = std::get_if<qp::ShapeItem>(&item)) {
            rec.shape = true;
            // When no path comes back the record stays, with nothing to draw, so the positions
            // still match the items.
            if (auto path = qp::shape_path(item)) rec.path = bez_of(*path, true);
            // A line ignores its fill even when it has one.
            if (shape->kind != qp::ShapeKind::Line && shape->fill) rec.fill = opaque(*shape->fill);
            if (shape->stroke) {
                rec.stroke = opaque(*shape->stroke);
                // In millimetres; the floor keeps a stroke of zero width visible.
                rec.stroke_width = std::max(shape->stroke_width, 0.05);
            }
        }
        out.push_back(std::move(rec));
    }
    return out;
}

namespace {

// Paints from back to front: shadow, page, grid, items, then the editing outlines, so the
// selection and its handles stay above the content. (ox, oy) is the page's top left corner on
// screen.
void paint(app::App& app, ImDrawList* dl, const qp::Poster& poster, float ox, float oy) {
    const theme::Palette& p = app.palette;
    PosterView& view = poster_view(app);
    const float z = view.zoom;
    // Page millimetres to screen pixels, the inverse of what canvas_state does with the pointer.
    auto at = [&](double x, double y) { return ImVec2(ox + static_cast<float>(x) * z, oy + static_cast<float>(y) * z); };
    const std::vector<DisplayRecord> records = display_list(app, poster);
    const ImVec2 page0 = at(0, 0), page1 = at(poster.width, poster.height);
    // The shadow is offset in pixels, not millimetres, so it looks the same at any zoom.
    dl->AddRectFilled(ImVec2(page0.x + 4, page0.y + 6), ImVec2(page1.x + 4, page1.y + 6), rgba(0, 0, 0, 90));
    dl->AddRectFilled(page0, page1, opaque(poster.background));
    const auto& m = poster.margins;  // top, right, bottom, left
    // Drawn before the items, which therefore cover the grid.
    if (poster.grid.show) {
        for (const PageRect& c : qp::columns(poster)) dl->AddRectFilled(at(c.x0, c.y0), at(c.x1, c.y1), rgba(74, 200, 222, 22));
        for (const PageRect& r : qp::rows(poster)) dl->AddRect(at(r.x0, r.y0), at(r.x1, r.y1), rgba(74, 200, 222, 90), 0.f, 0, 1.f);
        for (double y : qp::baselines(poster))
            dl->AddLine(at(m[3], y), at(poster.width - m[1], y), rgba(224, 163, 58, 80), 1.f);
        dl->AddRect(at(m[3], m[0]), at(poster.width - m[1], poster.height - m[2]), rgba(74, 200, 222, 110), 0.f, 0, 1.f);
    }
    const bool built = static_cast<bool>(app.doc().preview.compiled);
    if (built) {
        // Bounded by both lists, since the index reads a record and its item.
        for (std::size_t i = 0; i < records.size() && i < poster.items.size(); ++i) {
            const DisplayRecord& rec = records[i];
            if (rec.shape) {
                if (rec.fill) draw::fill_path(dl, rec.path, *rec.fill, ox, oy, z);
                if (rec.stroke)
                    draw::stroke_path(dl, rec.path, *rec.stroke, std::max(static_cast<float>(rec.stroke_width) * z, 1.f),
                                      ox, oy, z);
            } else {
                for (const PlacedMesh& g : rec.glyphs) {
                    // Glyphs without an outline, such as a space, have nothing to place.
                    if (!g.mesh || g.mesh->empty()) continue;
                    const ImVec2 o = at(g.x, g.y);
                    draw::place_mesh(dl, *g.mesh, rec.colour, o.x, o.y, static_cast<float>(g.scale) * z);
                }
                // Marks text that doesn't fit with a 7-pixel square just inside the frame's lower
                // right corner, the same size at any zoom.
                if (rec.overflow) {
                    const PageRect r = item_rect(poster.items[i]);
                    const ImVec2 c = at(r.x1, r.y1);
                    dl->AddRectFilled(ImVec2(c.x - 4 - 3.5f, c.y - 4 - 3.5f), ImVec2(c.x - 4 + 3.5f, c.y - 4 + 3.5f),
                                      p.u32(19), 1.f);
                }
            }
        }
    } else {
        const std::string text = lang::tr("Compilation de la fonte…", "Building the font…");
        ImFont* f = theme::font(theme::Family::Proportional, 13.f);
        const ImVec2 size = f->CalcTextSizeA(13.f, FLT_MAX, 0.f, text.c_str());
        dl->AddText(f, 13.f, ImVec2((page0.x + page1.x - size.x) / 2, (page0.y + page1.y - size.y) / 2), p.u32(12),
                    text.c_str());
    }
    // A faint outline shows where unselected text frames are, even empty ones. With no selection,
    // the comparison with i is false for each item.
    for (std::size_t i = 0; i < poster.items.size(); ++i) {
        if (view.selection == i || !std::holds_alternative<qp::TextFrame>(poster.items[i])) continue;
        const PageRect r = item_rect(poster.items[i]);
        dl->AddRect(at(r.x0, r.y0), at(r.x1, r.y1), rgba(74, 222, 128, 60), 0.f, 0, 1.f);
    }
    // The index is checked against the list because it is stored apart from the items and could
    // outlast one.
    if (view.selection && *view.selection < poster.items.size()) {
        const Item& item = poster.items[*view.selection];
        const PageRect r = item_rect(item);
        const ImVec2 a = at(r.x0, r.y0), b = at(r.x1, r.y1);
        // Sorted so that an item of negative width or height still gets a proper frame, and its
        // label sits below it.
        const ImVec2 lo(std::min(a.x, b.x), std::min(a.y, b.y)), hi(std::max(a.x, b.x), std::max(a.y, b.y));
        dl->AddRect(lo, hi, p.u32(theme::Accent), 0.f, 0, 1.f);
        // Computed from the screen rectangle, as in the hit test, so the squares lie where a press
        // grabs them.
        for (const auto& h : handle_points({lo.x, lo.y, hi.x, hi.y})) {
            const float hx = static_cast<float>(h[0]), hy = static_cast<float>(h[1]);
            dl->AddRectFilled(ImVec2(hx - 3, hy - 3), ImVec2(hx + 3, hy + 3), p.u32(theme::Accent));
        }
        const std::string label = fmt::format("{} · {:.1f}, {:.1f} · {:.1f} × {:.1f} mm", qp::label(item), r.x0, r.y0,
                                              r.x1 - r.x0, r.y1 - r.y0);
        dl->AddText(theme::font(theme::Family::Monospace, 10.f), 10.f, ImVec2(lo.x, hi.y + 4), p.u32(theme::Accent),
                    label.c_str());
    }
    // The outline of the frame being dragged out, not yet an item of the poster.
    if (view.creation_rect) {
        const PageRect& r = *view.creation_rect;
        dl->AddRect(at(r.x0, r.y0), at(r.x1, r.y1), p.u32(theme::Accent), 0.f, 0, 1.f);
    }
}

void rail(app::App& app, ImVec2 min, ImVec2 max) {
    const theme::Palette& p = app.palette;
    PosterView& view = poster_view(app);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(min, max, p.u32(theme::Panel));
    dl->AddLine(ImVec2(max.x - 0.5f, min.y), ImVec2(max.x - 0.5f, max.y), p.u32(theme::Border));
    for (std::size_t i = 0; i < TOOLS.size(); ++i) {
        const ToolEntry& row = TOOLS[i];
        // Buttons of 30 pixels every 34, the first one 6 below the top, so the second starts at
        // 40.
        const ImVec2 b0(min.x + 5.f, min.y + 6.f + 34.f * static_cast<float>(i)), b1(b0.x + 30.f, b0.y + 30.f);
        ImGui::SetCursorScreenPos(b0);
        // The shortcut letter makes the widget's identifier, so two tools must not share a letter.
        const bool clicked = ImGui::InvisibleButton(fmt::format("poster-tool{}", row.key).c_str(), ImVec2(30.f, 30.f));
        const bool hovered = ImGui::IsItemHovered();
        const std::string tip = fmt::format("{} ({})", lang::tr(row.french, row.english), row.key);
        // Describes the last item submitted, so it has to follow the button before another widget
        // is added.
        common::record_last_item(common::Role::Button, tip, true, false, true);
        const bool current = view.tool == row.tool;
        if (current) dl->AddRectFilled(b0, b1, p.u32(theme::Accent), 4.f);
        else if (hovered) dl->AddRectFilled(b0, b1, p.u32(theme::Hover), 4.f);
        icons::paint_icon(dl, ImVec2(b0.x + 5.f, b0.y + 5.f), ImVec2(b1.x - 5.f, b1.y - 5.f), row.icon,
                          p.u32(current ? theme::OnAccent : theme::Text));
        if (hovered) ImGui::SetTooltip("%s", tip.c_str());
        // Applied after painting, so the highlight moves to the chosen tool on the next frame.
        if (clicked) view.tool = row.tool;
    }
}

CanvasKeys read_keys() {
    const ImGuiIO& io = ImGui::GetIO();
    // Repeat is on: holding an arrow keeps nudging, and each repeat is a step in the history.
    auto key = [](int k) { return ImGui::IsKeyPressed(k, true); };
    CanvasKeys keys;
    keys.remove = key(GLFW_KEY_DELETE) || key(GLFW_KEY_BACKSPACE);
    // Opposite arrows pressed together cancel out to 0.
    keys.dx = (key(GLFW_KEY_RIGHT) ? 1 : 0) - (key(GLFW_KEY_LEFT) ? 1 : 0);
    keys.dy = (key(GLFW_KEY_DOWN) ? 1 : 0) - (key(GLFW_KEY_UP) ? 1 : 0);
    keys.shift = io.KeyShift;
    // Keeps shortcuts such as Ctrl+Z from also changing the tool.
    if (!io.KeyCtrl && !io.KeyAlt) {
        // Matched to TOOLS by position: the fourth letter picks TOOLS[3]. Reordering one list
        // means reordering the other.
        static constexpr std::array<int, 7> letters{GLFW_KEY_V, GLFW_KEY_T, GLFW_KEY_F, GLFW_KEY_O,
                                                    GLFW_KEY_L, GLFW_KEY_H, GLFW_KEY_Z};
        for (std::size_t i = 0; i < letters.size(); ++i)
            if (ImGui::IsKeyPressed(letters[i], false)) keys.tool = TOOLS[i].tool;
    }
    return keys;
}

}  // namespace

void export_window(app::App& app) {
    const theme::Palette& p = app.palette;
    PosterView& view = poster_view(app);
    const std::vector<qp::Poster>& posters = app.doc().font.posters;
    common::strong_label(p, posters[view.poster_index].name);
    // The checkbox has no state of its own: it is read back from the bleed and sets the bleed and
    // crop marks together.
    bool bleed = view.export_options.bleed > 0;
    if (ImGui::Checkbox(lang::tr("Fond perdu 3 mm et repères de coupe", "3 mm bleed and crop marks"), &bleed)) {
        view.export_options.bleed = bleed ? 3.0 : 0.0;
        view.export_options.crop_marks = bleed;
    }
    ImGui::Checkbox(lang::tr("Imprimer marges et grille (épreuve)", "Print margins and grid (proof)"),
                    &view.export_options.guides);
    if (posters.size() > 1) {
        const std::string label = fmt::format("{} ({} {})", lang::tr("PDF : toutes les affiches", "PDF: every poster"),
                                              posters.size(), "pages");
        ImGui::Checkbox(label.c_str(), &view.export_all);
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", lang::tr("Un seul PDF, une affiche par page, dans l'ordre du menu des affiches (une "
                                             "fiche : recto puis verso)",
                                             "One PDF, one poster per page, in the order of the poster menu (a type "
                                             "card: front then back)"));
    }
    common::row_tinted_label(p, lang::tr("PNG :", "PNG:"));
    for (double dpi : {150.0, 300.0, 600.0}) {
        ImGui::SameLine();
        // Compared with a tolerance, as the resolution is a floating-point number.
        if (common::chip(p, fmt::format("{:.0f} dpi", dpi), std::abs(view.png_dpi - dpi) <= 1.0).clicked)
            view.png_dpi = dpi;
    }
    std::string_view format;
    if (common::accent_button(p, "PDF").clicked) format = "pdf";
    ImGui::SameLine();
    if (common::palette_button(p, "SVG").clicked) format = "svg";
    ImGui::SameLine();
    if (common::palette_button(p, "PNG").clicked) format = "png";
    if (!app.doc().preview.compiled)
        common::tinted_label(p, lang::tr("La fonte compile encore : l'export attendra qu'elle soit prête.",
                                         "The font is still building: export will wait for it."));
    if (!view.export_message.empty()) common::mono_label(p, view.export_message);
    // On frames where no format button was clicked, the work ends here, before the file dialog.
    if (format.empty()) return;
    std::string kind(format);
    std::string proposed = posters[view.poster_index].name;
    // The count is tested again because the checkbox is hidden for a single poster while its value
    // may still be set.
    if (format == "pdf" && view.export_all && posters.size() >= 2) {
        kind = "pdf-all";
        proposed = fmt::format("{} — {}", app.doc().font.info.family, lang::tr("affiches", "posters"));
    }
    // These characters would be read as part of a path: "Recto/Verso" is proposed as
    // "Recto-Verso". Working byte by byte is fine in UTF-8, where these values don't occur inside
    // longer characters.
    std::replace_if(proposed.begin(), proposed.end(), [](char c) { return c == '/' || c == '\\' || c == ':'; }, '-');
    std::string upper;
    // Plain letter arithmetic, enough because the format is one of the three lowercase words set
    // above.
    for (char c : format) upper.push_back(static_cast<char>(c - 'a' + 'A'));
    const std::vector<app::FileFilter> filters{app::FileFilter{upper, {std::string(format)}}};
    auto chosen = app.services.dialogs->save_file(filters, fmt::format("{}.{}", proposed, format), "");
    // There are two levels to test, the dialog's answer and the path within it; if either is
    // empty, nothing is exported.
    if (chosen && *chosen) export_poster(app, kind, **chosen);
}

namespace {

// The mouse and keys of this frame over the canvas, in page millimetres.
CanvasInput canvas_state(const PosterView& view, bool hovered, ImVec2 area_min) {
    const ImGuiIO& io = ImGui::GetIO();
    const bool pointer_known = ImGui::IsMousePosValid();
    CanvasInput in;
    in.hovered = hovered;
    // The press needs the pointer over the canvas; held and released don't, so a drag can leave
    // the area and still end properly.
    in.pressed = hovered && ImGui::IsMouseClicked(0);
    in.held = ImGui::IsMouseDown(0);
    in.released = ImGui::IsMouseReleased(0);
    in.double_clicked = hovered && ImGui::IsMouseDoubleClicked(0);
    in.ctrl = io.KeyCtrl;
    in.alt = io.KeyAlt;
    in.shift = io.KeyShift;
    in.area_x = area_min.x;
    in.area_y = area_min.y;
    // ImGui gives a huge negative position when there is no mouse; zero keeps the page coordinates
    // usable.
    in.sx = pointer_known ? io.MousePos.x : 0.f;
    in.sy = pointer_known ? io.MousePos.y : 0.f;
    in.dx = io.MouseDelta.x;
    in.dy = io.MouseDelta.y;
    // Undoes the screen mapping: with area 40, pan 100 and zoom 2, a pointer at 240 is at 50 mm.
    // The zoom must be set by then.
    in.px = (in.sx - area_min.x - view.pan_x) / view.zoom;
    in.py = (in.sy - area_min.y - view.pan_y) / view.zoom;
    return in;
}

// The cursor of the tool over the canvas; over a handle of the selection, the resizing one.
void ask_tool_cursor(const PosterView& view, const qp::Poster& edited, ImVec2 area_min) {
    const ImGuiIO& io = ImGui::GetIO();
    switch (view.tool) {
        case PosterTool::Zoom: platform::ask_cursor(platform::Cursor::ZoomIn); break;
        case PosterTool::Hand: platform::ask_cursor(platform::Cursor::OpenHand); break;
        case PosterTool::TextFrame:
        case PosterTool::Rectangle:
        case PosterTool::Ellipse:
        case PosterTool::Rule: platform::ask_cursor(platform::Cursor::Crosshair); break;
        case PosterTool::Select:
            if (view.selection && *view.selection < edited.items.size()) {
                const PageRect r = item_rect(edited.items[*view.selection]);
                const float ox = area_min.x + view.pan_x, oy = area_min.y + view.pan_y;
                const PageRect screen{ox + r.x0 * view.zoom, oy + r.y0 * view.zoom, ox + r.x1 * view.zoom,
                                      oy + r.y1 * view.zoom};
                // Uses the same rectangle and test as the press in canvas_input, so the cursor
                // changes where a press would resize.
                if (handle_at(screen, io.MousePos.x, io.MousePos.y))
                    platform::ask_cursor(platform::Cursor::ResizeNWSE);
            }
            break;
    }
}

}  // namespace

// One frame of the view. The fit and the wheel come before the pointer input, which needs the
// final zoom and pan; the painting comes after the edits, so it shows them in the same frame.
void view(app::App& app) {
    const theme::Palette& p = app.palette;
    specimen_poster(app);
    follow_preview_build(app);
    PosterView& view = poster_view(app);
    const ImVec2 region_min = ImGui::GetCursorScreenPos();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    // A floor on the size leaves the canvas at least 40 × 60 pixels, since ImGui refuses an
    // invisible button of zero size.
    const ImVec2 region_max(region_min.x + std::max(avail.x, rail_width + 40.f), region_min.y + std::max(avail.y, 60.f));
    rail(app, region_min, ImVec2(region_min.x + rail_width, region_max.y));
    const ImVec2 area_min(region_min.x + rail_width, region_min.y);
    const ImVec2 area_size(region_max.x - area_min.x, region_max.y - area_min.y);
    const ImVec2 area_max(area_min.x + area_size.x, area_min.y + area_size.y);
    ImGui::SetCursorScreenPos(area_min);
    ImGui::InvisibleButton("##poster-canvas", area_size, ImGuiButtonFlags_MouseButtonLeft);
    const bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
                         ImGui::IsMouseHoveringRect(area_min, area_max);
    common::record_last_item(common::Role::Canvas, lang::tr("Page de l'affiche", "Poster page"), true, true, false);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Keeps a zoomed or panned page from painting over the rail and the neighbouring panels;
    // popped once the overlays are done.
    dl->PushClipRect(area_min, area_max, true);
    dl->AddRectFilled(area_min, area_max, p.u32(theme::WorkArea));

    const qp::Poster page = current_poster(app);
    // Written as a negation so that a NaN zoom is refitted too, along with zero and negative
    // values.
    if (!view.fitted || !(view.zoom > 0)) {
        view.zoom = fit_zoom(area_size.x, area_size.y, page.width, page.height);
        // Centres the page: 210 mm at zoom 3 takes 630 of 800 pixels, leaving a pan of 85.
        view.pan_x = (area_size.x - static_cast<float>(page.width) * view.zoom) / 2.f;
        view.pan_y = (area_size.y - static_cast<float>(page.height) * view.zoom) / 2.f;
        view.fitted = true;
    }
    const ImGuiIO& io = ImGui::GetIO();
    const bool pointer_known = ImGui::IsMousePosValid();
    if (hovered) {
        // Each wheel notch with Ctrl multiplies the zoom by 1.15, so two give about 1.32 and one
        // back divides by the same amount.
        const float factor = ImGui::GetIO().KeyCtrl && io.MouseWheel != 0.f ? std::pow(1.15f, io.MouseWheel) : 1.f;
        if (factor != 1.f && pointer_known) {
            zoom_about(view, area_min.x, area_min.y, io.MousePos.x, io.MousePos.y, factor);
        } else if (factor == 1.f && (io.MouseWheel != 0.f || io.MouseWheelH != 0.f)) {
            // Without Ctrl the wheel scrolls the page, 40 pixels a notch.
            view.pan_x += io.MouseWheelH * 40.f;
            view.pan_y += io.MouseWheel * 40.f;
        }
    }
    canvas_input(app, canvas_state(view, hovered, area_min));
    // While a text field has the keyboard, Backspace and letters must go to the text, not remove
    // items or change tools.
    const bool keyboard_free = !io.WantTextInput && !app.text_input_focused;
    if (keyboard_free) {
        // Takes effect on the next frame, as this frame's fit is already done.
        if (io.KeyCtrl && ImGui::IsKeyPressed(GLFW_KEY_0, false)) view.fitted = false;
        canvas_keys(app, read_keys());
    }

    // Fetched again after input and keys, because the earlier copy lacks their edits.
    const qp::Poster& edited = current_poster(app);
    paint(app, dl, edited, area_min.x + view.pan_x, area_min.y + view.pan_y);
    const std::string status = fmt::format("{} · {:.0f} × {:.0f} mm · {} {}", edited.name, edited.width, edited.height,
                                           edited.items.size(), lang::tr("éléments", "items"));
    dl->AddText(theme::font(theme::Family::Monospace, 11.f), 11.f, ImVec2(area_min.x + 14.f, area_min.y + 10.f),
                p.u32(theme::SecondaryText), status.c_str());
    const std::string hint = lang::tr("glisser pour créer un cadre · double-clic : éditer le texte · Suppr : retirer · "
                                      "flèches : 1 mm",
                                      "drag to create a frame · double-click: edit text · Delete: remove · arrows: 1 mm");
    ImFont* hint_font = theme::font(theme::Family::Proportional, 11.f);
    const float hint_w = hint_font->CalcTextSizeA(11.f, FLT_MAX, 0.f, hint.c_str()).x;
    dl->AddText(hint_font, 11.f, ImVec2(area_max.x - 14.f - hint_w, area_min.y + 10.f), p.u32(theme::FaintMark),
                hint.c_str());
    dl->PopClipRect();
    if (hovered) ask_tool_cursor(view, edited, area_min);
    if (view.export_open) {
        ImGui::SetNextWindowPos(ImVec2(ImGui::GetIO().DisplaySize.x - 380.f, 72.f), ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowSize(ImVec2(340.f, 0.f), ImGuiCond_FirstUseEver);
        bool open = true;
        // ImGui identifies the window by what follows ###, so changing the language keeps its
        // place and size.
        if (ImGui::Begin(lang::tr("Exporter l'affiche###poster-export", "Export poster###poster-export"), &open,
                         ImGuiWindowFlags_NoCollapse)) {
            export_window(app);
        }
        // Called even when Begin returns false, as ImGui requires for windows.
        ImGui::End();
        if (!open) view.export_open = false;
    }
}

}  // namespace quillery::ui::poster
