// The Poster view's drawing: the tool rail, the work area with its navigation and the pointer
// and keys read over it, the painting of the page with its overlays, and the export window.
#include <algorithm>
#include <cmath>

#include <GLFW/glfw3.h>
#include <fmt/format.h>
#include <imgui.h>

#include "app/lang/lang.h"
#include "app/platform/cursors.h"
#include "app/ui/common/common.h"
#include "app/ui/draw/draw.h"
#include "app/ui/icons/icons.h"
#include "app/ui/poster/poster.h"

namespace quillery::ui::poster {

namespace qp = quillery::poster;

namespace {

// The rail holds 30-point buttons with 5 points on either side. draw_canvas starts the work area
// at this offset, so a wider button needs a wider rail.
constexpr float rail_width = 40.f;

ImU32 rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) { return theme::Rgba{r, g, b, a}.u32(); }

// Paints the rail and applies a click to `view.tool` at once. draw_canvas calls it before it reads
// the pointer and the keys. The buttons are stacked 34 points apart: the fourth (index 3) starts 6
// + 34 × 3 = 108 points below the top.
void rail(bool english, const theme::Palette& p, ViewState& view, ImVec2 min, ImVec2 max) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(min, max, p.u32(theme::Panel));
    dl->AddLine(ImVec2(max.x - 0.5f, min.y), ImVec2(max.x - 0.5f, max.y), p.u32(theme::Border));
    for (std::size_t i = 0; i < TOOLS.size(); ++i) {
        const ToolEntry& row = TOOLS[i];
        const ImVec2 b0(min.x + 5.f, min.y + 6.f + 34.f * static_cast<float>(i)), b1(b0.x + 30.f, b0.y + 30.f);
        ImGui::SetCursorScreenPos(b0);
        // The button's ImGui identity comes from the tool's key letter, so two rows of TOOLS must
        // not share a letter.
        const bool clicked = ImGui::InvisibleButton(fmt::format("poster-tool{}", row.key).c_str(), ImVec2(30.f, 30.f));
        const bool hovered = ImGui::IsItemHovered();
        const std::string tip = fmt::format("{} ({})", lang::tr(english, row.french, row.english), row.key);
        // This describes the last item submitted, so no other ImGui item may come between the
        // invisible button and this call.
        common::record_last_item(common::Role::Button, tip, true, false, true);
        // Read before the click is applied below, so a newly clicked tool gets its accent
        // background on the next frame.
        const bool current = view.tool == row.tool;
        if (current) dl->AddRectFilled(b0, b1, p.u32(theme::Accent), 4.f);
        else if (hovered) dl->AddRectFilled(b0, b1, p.u32(theme::Hover), 4.f);
        icons::paint_icon(dl, ImVec2(b0.x + 5.f, b0.y + 5.f), ImVec2(b1.x - 5.f, b1.y - 5.f), row.icon,
                          p.u32(current ? theme::OnAccent : theme::Text));
        if (hovered) ImGui::SetTooltip("%s", tip.c_str());
        if (clicked) view.tool = row.tool;
    }
}

// Collects the canvas keys of this frame. GLFW key codes go straight to ImGui, which must
// therefore index its keys by the same codes.
CanvasKeys read_keys() {
    const ImGuiIO& io = ImGui::GetIO();
    // The `true` asks for key repeat: holding an arrow down gives further steps. The tool letters
    // below are read without repeat.
    auto key = [](int k) { return ImGui::IsKeyPressed(k, true); };
    CanvasKeys keys;
    keys.remove = key(GLFW_KEY_DELETE) || key(GLFW_KEY_BACKSPACE);
    // Opposite arrows pressed in the same frame cancel out: right and left together give 1 - 1 =
    // 0. Down is positive, as y grows downwards on the page.
    keys.dx = (key(GLFW_KEY_RIGHT) ? 1 : 0) - (key(GLFW_KEY_LEFT) ? 1 : 0);
    keys.dy = (key(GLFW_KEY_DOWN) ? 1 : 0) - (key(GLFW_KEY_UP) ? 1 : 0);
    keys.shift = io.KeyShift;
    // With Ctrl or Alt down the letters choose no tool, so a combination such as Ctrl+V does not
    // switch to Select. Shift does not prevent it.
    if (!io.KeyCtrl && !io.KeyAlt) {
        // Kept in the same order as TOOLS, since the index found here picks the row there: F is at
        // index 2 and gives Rectangle. A tool added or moved in one table must be added or moved
        // in the other. If several letters go down in one frame, the last in the table wins.
        static constexpr std::array<int, 7> letters{GLFW_KEY_V, GLFW_KEY_T, GLFW_KEY_F, GLFW_KEY_O,
                                                    GLFW_KEY_L, GLFW_KEY_H, GLFW_KEY_Z};
        for (std::size_t i = 0; i < letters.size(); ++i)
            if (ImGui::IsKeyPressed(letters[i], false)) keys.tool = TOOLS[i].tool;
    }
    return keys;
}

// The mouse and keys of this frame over the canvas, in page millimetres.
CanvasInput canvas_state(const ViewState& view, bool hovered, ImVec2 area_min) {
    // `view.zoom` divides below and must not be zero; draw_canvas calls navigate first, which
    // replaces a zoom that is not positive.
    const ImGuiIO& io = ImGui::GetIO();
    // ImGui reports a huge negative position when it has no pointer. Such a position is replaced
    // by 0 below, so that the page coordinates stay within ordinary numbers.
    const bool pointer_known = ImGui::IsMousePosValid();
    CanvasInput in;
    in.hovered = hovered;
    // A press or a double-click counts only over the work area, while `held` and `released` are
    // reported wherever the pointer is. A drag begun on the page can thus go on, and end, outside
    // it.
    in.pressed = hovered && ImGui::IsMouseClicked(0);
    in.held = ImGui::IsMouseDown(0);
    in.released = ImGui::IsMouseReleased(0);
    in.double_clicked = hovered && ImGui::IsMouseDoubleClicked(0);
    in.ctrl = io.KeyCtrl;
    in.alt = io.KeyAlt;
    in.shift = io.KeyShift;
    in.area_x = area_min.x;
    in.area_y = area_min.y;
    in.sx = pointer_known ? io.MousePos.x : 0.f;
    in.sy = pointer_known ? io.MousePos.y : 0.f;
    in.dx = io.MouseDelta.x;
    in.dy = io.MouseDelta.y;
    // The inverse of Painter::at. With the area's left edge at 40, a pan of 20 and a zoom of 4, a
    // pointer at x = 260 lies at (260 - 40 - 20) / 4 = 50 mm. The result may be negative or beyond
    // the page when the pointer is off the paper.
    in.px = (in.sx - area_min.x - view.pan_x) / view.zoom;
    in.py = (in.sy - area_min.y - view.pan_y) / view.zoom;
    return in;
}

// The page fitted the first time; Ctrl and the wheel zoom about the pointer, the wheel alone
// pans.
void navigate(const Poster& page, ViewState& view, bool hovered, ImVec2 area_min, ImVec2 area_size) {
    // Written as a negated comparison so that a zoom that is not a number is refitted too, as is
    // the initial 0. An A4 page in an 800 × 674 area gets zoom (674 - 80) / 297 = 2, then pans of
    // (800 - 420) / 2 = 190 and (674 - 594) / 2 = 40.
    if (!view.fitted || !(view.zoom > 0)) {
        view.zoom = fit_zoom(area_size.x, area_size.y, page.width, page.height);
        view.pan_x = (area_size.x - static_cast<float>(page.width) * view.zoom) / 2.f;
        view.pan_y = (area_size.y - static_cast<float>(page.height) * view.zoom) / 2.f;
        view.fitted = true;
    }
    const ImGuiIO& io = ImGui::GetIO();
    const bool pointer_known = ImGui::IsMousePosValid();
    // Placed after the fit, so the page is fitted even while the pointer is elsewhere; the wheel
    // acts only over the work area.
    if (!hovered) return;
    // One wheel step up multiplies the zoom by 1.15, two by 1.3225, and one step down divides it
    // by 1.15. Without Ctrl or without wheel movement the factor is exactly 1, which the tests
    // below rely on to tell zooming from panning.
    const float factor = ImGui::GetIO().KeyCtrl && io.MouseWheel != 0.f ? std::pow(1.15f, io.MouseWheel) : 1.f;
    // Zooming needs a pointer position to hold still. Without one, Ctrl and the wheel do nothing,
    // as the second branch takes only a factor of 1.
    if (factor != 1.f && pointer_known) {
        zoom_about(view, area_min.x, area_min.y, io.MousePos.x, io.MousePos.y, factor);
    } else if (factor == 1.f && (io.MouseWheel != 0.f || io.MouseWheelH != 0.f)) {
        // 40 screen points per wheel step whatever the zoom, so a step covers fewer millimetres of
        // the page when zoomed in.
        view.pan_x += io.MouseWheelH * 40.f;
        view.pan_y += io.MouseWheel * 40.f;
    }
}

// The cursor of the tool over the canvas; over a handle of the selection, the resizing one.
void ask_tool_cursor(const ViewState& view, const qp::Poster& edited, ImVec2 area_min) {
    const ImGuiIO& io = ImGui::GetIO();
    switch (view.tool) {
        case PosterTool::Zoom: platform::ask_cursor(platform::Cursor::ZoomIn); break;
        case PosterTool::Hand: platform::ask_cursor(platform::Cursor::OpenHand); break;
        case PosterTool::TextFrame:
        case PosterTool::Rectangle:
        case PosterTool::Ellipse:
        case PosterTool::Rule: platform::ask_cursor(platform::Cursor::Crosshair); break;
        case PosterTool::Select:
            // The selection is an index that may outlast its item, for instance after a removal,
            // so it is checked against the list before use.
            if (view.selection && *view.selection < edited.items.size()) {
                const PageRect r = item_rect(edited.items[*view.selection]);
                const float ox = area_min.x + view.pan_x, oy = area_min.y + view.pan_y;
                const PageRect screen{ox + r.x0 * view.zoom, oy + r.y0 * view.zoom, ox + r.x1 * view.zoom,
                                      oy + r.y1 * view.zoom};
                // The test is whether a handle was found, not its number: handle 0, the top-left
                // corner, counts as well.
                if (handle_at(screen, io.MousePos.x, io.MousePos.y))
                    platform::ask_cursor(platform::Cursor::ResizeNWSE);
            }
            break;
    }
}

// ---- Painting ----

struct Painter {
    ImDrawList* dl;
    // `ox` and `oy` are the screen position of the page's top-left corner, the area's corner plus
    // the pan; `z` is in points per millimetre.
    float ox, oy, z;
    // Page millimetres to screen points: with `ox` = 60 and `z` = 4, x = 50 mm lands at 60 + 200 =
    // 260.
    ImVec2 at(double x, double y) const {
        return ImVec2(ox + static_cast<float>(x) * z, oy + static_cast<float>(y) * z);
    }
};

// The page's shadow and paper, and its grid when shown.
void paint_paper(const Painter& pt, const qp::Poster& poster) {
    ImDrawList* dl = pt.dl;
    const auto at = [&](double x, double y) { return pt.at(x, y); };
    const ImVec2 page0 = at(0, 0), page1 = at(poster.width, poster.height);
    // The shadow goes first, shifted 4 points right and 6 down, so that the paper covers all but
    // its right and bottom edges. The shift is in screen points and does not grow with the zoom.
    dl->AddRectFilled(ImVec2(page0.x + 4, page0.y + 6), ImVec2(page1.x + 4, page1.y + 6), rgba(0, 0, 0, 90));
    dl->AddRectFilled(page0, page1, opaque(poster.background));
    const auto& m = poster.margins;  // top, right, bottom, left
    // Hiding the grid also hides the baselines and the margin frame, as they are all drawn below.
    if (!poster.grid.show) return;
    for (const PageRect& c : qp::columns(poster)) dl->AddRectFilled(at(c.x0, c.y0), at(c.x1, c.y1), rgba(74, 200, 222, 22));
    for (const PageRect& r : qp::rows(poster)) dl->AddRect(at(r.x0, r.y0), at(r.x1, r.y1), rgba(74, 200, 222, 90), 0.f, 0, 1.f);
    // Baselines run from the left margin to the right one: on a page 210 mm wide with margins of
    // 10 left and 15 right, from 10 to 195 mm.
    for (double y : qp::baselines(poster))
        dl->AddLine(at(m[3], y), at(poster.width - m[1], y), rgba(224, 163, 58, 80), 1.f);
    dl->AddRect(at(m[3], m[0]), at(poster.width - m[1], poster.height - m[2]), rgba(74, 200, 222, 110), 0.f, 0, 1.f);
}

// The items with the compiled font, or the notice that it builds.
void paint_items(const Painter& pt, const theme::Palette& p, const PageContext& cx) {
    const bool english = cx.english;
    const qp::Poster& poster = *cx.poster;
    ImDrawList* dl = pt.dl;
    const float z = pt.z;
    // Until a font exists nothing of the items is painted, shapes included. The return comes
    // before `cx.records` is dereferenced, so the records may be null in this case.
    if (!cx.built) {
        const ImVec2 page0 = pt.at(0, 0), page1 = pt.at(poster.width, poster.height);
        const std::string text = lang::tr(english, "Compilation de la fonte…", "Building the font…");
        ImFont* f = theme::font(theme::Family::Proportional, 13.f);
        const ImVec2 size = f->CalcTextSizeA(13.f, FLT_MAX, 0.f, text.c_str());
        dl->AddText(f, 13.f, ImVec2((page0.x + page1.x - size.x) / 2, (page0.y + page1.y - size.y) / 2), p.u32(12),
                    text.c_str());
        return;
    }
    const std::vector<DisplayRecord>& records = *cx.records;
    // Record i belongs to item i. Both lengths are checked because the records may not match the
    // poster's item count. Later items are painted over earlier ones.
    for (std::size_t i = 0; i < records.size() && i < poster.items.size(); ++i) {
        const DisplayRecord& rec = records[i];
        if (rec.shape) {
            // The fill comes before the stroke, which would otherwise lose its inner half under
            // it.
            if (rec.fill) draw::fill_path(dl, rec.path, *rec.fill, pt.ox, pt.oy, z);
            // A stroke is at least 1 point wide on screen so that thin rules stay visible: 0.2 mm
            // at zoom 2 would be 0.4 points and is drawn as 1.
            if (rec.stroke)
                draw::stroke_path(dl, rec.path, *rec.stroke, std::max(static_cast<float>(rec.stroke_width) * z, 1.f),
                                  pt.ox, pt.oy, z);
            continue;
        }
        for (const PlacedMesh& g : rec.glyphs) {
            if (!g.mesh || g.mesh->empty()) continue;
            const ImVec2 o = pt.at(g.x, g.y);
            // Millimetres per font unit times points per millimetre gives points per font unit:
            // 0.01 at zoom 4 is 0.04, so 700 units are 28 points.
            draw::place_mesh(dl, *g.mesh, rec.colour, o.x, o.y, static_cast<float>(g.scale) * z);
        }
        if (rec.overflow) {
            // Text that does not fit is marked by a 7-point square just inside the frame's
            // bottom-right corner, from 7.5 to 0.5 points off either edge. Its offsets are in
            // screen points, so it keeps its size at any zoom.
            const PageRect r = item_rect(poster.items[i]);
            const ImVec2 c = pt.at(r.x1, r.y1);
            dl->AddRectFilled(ImVec2(c.x - 4 - 3.5f, c.y - 4 - 3.5f), ImVec2(c.x - 4 + 3.5f, c.y - 4 + 3.5f), p.u32(19),
                              1.f);
        }
    }
}

// The frames of the text items, the selection with its handles and its figures, and the frame
// being drawn.
void paint_overlays(const Painter& pt, const theme::Palette& p, const qp::Poster& poster, const ViewState& view) {
    ImDrawList* dl = pt.dl;
    const auto at = [&](double x, double y) { return pt.at(x, y); };
    for (std::size_t i = 0; i < poster.items.size(); ++i) {
        // With no selection the comparison is false for every index, so all text frames get the
        // faint outline. The selected item is left out because it gets the accent one below.
        if (view.selection == i || !std::holds_alternative<qp::TextFrame>(poster.items[i])) continue;
        const PageRect r = item_rect(poster.items[i]);
        dl->AddRect(at(r.x0, r.y0), at(r.x1, r.y1), rgba(74, 222, 128, 60), 0.f, 0, 1.f);
    }
    if (view.selection && *view.selection < poster.items.size()) {
        const Item& item = poster.items[*view.selection];
        const PageRect r = item_rect(item);
        const ImVec2 a = at(r.x0, r.y0), b = at(r.x1, r.y1);
        // An item of negative width or height has its corners out of order. They are sorted here
        // so that the handles keep their clockwise order from the top left and the label stays
        // below the box.
        const ImVec2 lo(std::min(a.x, b.x), std::min(a.y, b.y)), hi(std::max(a.x, b.x), std::max(a.y, b.y));
        dl->AddRect(lo, hi, p.u32(theme::Accent), 0.f, 0, 1.f);
        // The squares reach 3 points from the handle's centre, while handle_at accepts 6, so a
        // handle can be caught slightly outside its mark.
        for (const auto& h : handle_points({lo.x, lo.y, hi.x, hi.y})) {
            const float hx = static_cast<float>(h[0]), hy = static_cast<float>(h[1]);
            dl->AddRectFilled(ImVec2(hx - 3, hy - 3), ImVec2(hx + 3, hy + 3), p.u32(theme::Accent));
        }
        // The figures are page millimetres, not screen points: a frame at (20, 30) that ends at
        // (120, 80) reads "20.0, 30.0 · 100.0 × 50.0 mm".
        const std::string label = fmt::format("{} · {:.1f}, {:.1f} · {:.1f} × {:.1f} mm", qp::label(item), r.x0, r.y0,
                                              r.x1 - r.x0, r.y1 - r.y0);
        dl->AddText(theme::font(theme::Family::Monospace, 10.f), 10.f, ImVec2(lo.x, hi.y + 4), p.u32(theme::Accent),
                    label.c_str());
    }
    if (view.creation_rect) {
        // Kept in page millimetres, so the rectangle stays in place on the page if the view is
        // zoomed or panned during the drag.
        const PageRect& r = *view.creation_rect;
        dl->AddRect(at(r.x0, r.y0), at(r.x1, r.y1), p.u32(theme::Accent), 0.f, 0, 1.f);
    }
}

// The poster's name, size and count at the top left; the hint at the top right.
void status_lines(bool english, const theme::Palette& p, ImDrawList* dl, const qp::Poster& edited, ImVec2 area_min,
                  ImVec2 area_max) {
    // The size is rounded to whole millimetres: a Letter page of 215.9 × 279.4 reads "216 × 279".
    const std::string status = fmt::format("{} · {:.0f} × {:.0f} mm · {} {}", edited.name, edited.width, edited.height,
                                           edited.items.size(), lang::tr(english, "éléments", "items"));
    dl->AddText(theme::font(theme::Family::Monospace, 11.f), 11.f, ImVec2(area_min.x + 14.f, area_min.y + 10.f),
                p.u32(theme::SecondaryText), status.c_str());
    const std::string hint =
        lang::tr(english,
                 "glisser pour créer un cadre · double-clic : éditer le texte · Suppr : retirer · "
                 "flèches : 1 mm",
                 "drag to create a frame · double-click: edit text · Delete: remove · arrows: 1 mm");
    ImFont* hint_font = theme::font(theme::Family::Proportional, 11.f);
    // Measured with the font and size it is drawn in, so that the hint ends exactly 14 points
    // before the right edge.
    const float hint_w = hint_font->CalcTextSizeA(11.f, FLT_MAX, 0.f, hint.c_str()).x;
    dl->AddText(hint_font, 11.f, ImVec2(area_max.x - 14.f - hint_w, area_min.y + 10.f), p.u32(theme::FaintMark),
                hint.c_str());
}

}  // namespace

// Finds the page point under (sx, sy) at the old zoom, then chooses the pan that puts it back
// there at the new one. With the area at 0, pan 100, zoom 2 and sx = 300, the point is (300 - 100)
// / 2 = 100 mm; a factor of 1.5 gives zoom 3 and pan 300 - 100 × 3 = 0. The current zoom must not
// be zero.
void zoom_about(ViewState& view, float area_x, float area_y, float sx, float sy, float factor) {
    const float old_zoom = view.zoom;
    // Clamped before the pan is computed, so that the pan matches the zoom really used. At the
    // limit of 40 a further zoom in leaves the view where it is.
    const float new_zoom = clamp_zoom(old_zoom * factor);
    const float px = (sx - area_x - view.pan_x) / old_zoom;
    const float py = (sy - area_y - view.pan_y) / old_zoom;
    view.pan_x = (sx - area_x) - px * new_zoom;
    view.pan_y = (sy - area_y) - py * new_zoom;
    view.zoom = new_zoom;
}

// The order matters: the rail may change the tool, navigate may change the zoom and pan, and
// canvas_state then converts the pointer with the values that result. The context's palette and
// poster must not be null.
CanvasFrame draw_canvas(const CanvasContext& cx, ViewState& view) {
    const bool english = cx.english;
    const theme::Palette& p = *cx.palette;
    CanvasFrame out;
    const ImVec2 region_min = ImGui::GetCursorScreenPos();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    // In a tiny window the region is still taken as 80 × 60 points, which leaves a work area at
    // least 40 wide. ImGui asserts on an invisible button of zero size, and the fit needs an area
    // to work with.
    const ImVec2 region_max(region_min.x + std::max(avail.x, rail_width + 40.f), region_min.y + std::max(avail.y, 60.f));
    rail(english, p, view, region_min, ImVec2(region_min.x + rail_width, region_max.y));
    const ImVec2 area_min(region_min.x + rail_width, region_min.y);
    const ImVec2 area_size(region_max.x - area_min.x, region_max.y - area_min.y);
    const ImVec2 area_max(area_min.x + area_size.x, area_min.y + area_size.y);
    ImGui::SetCursorScreenPos(area_min);
    // The button takes the left mouse button over the whole area, so that a drag on the page does
    // not move the ImGui window beneath.
    ImGui::InvisibleButton("##poster-canvas", area_size, ImGuiButtonFlags_MouseButtonLeft);
    // The flag keeps the area hovered while another item is active; the rectangle test still
    // requires the pointer to be inside.
    const bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
                         ImGui::IsMouseHoveringRect(area_min, area_max);
    common::record_last_item(common::Role::Canvas, lang::tr(english, "Page de l'affiche", "Poster page"), true, true,
                             false);
    navigate(*cx.poster, view, hovered, area_min, area_size);
    out.area_x = area_min.x;
    out.area_y = area_min.y;
    out.area_w = area_size.x;
    out.area_h = area_size.y;
    out.hovered = hovered;
    out.input = canvas_state(view, hovered, area_min);
    const ImGuiIO& io = ImGui::GetIO();
    // The keys stay empty while a field is being typed in, so that Backspace edits the text
    // instead of reaching the canvas as a removal.
    if (cx.keyboard_free && !io.WantTextInput) {
        // navigate has already run in this frame, so Ctrl+0 refits the page on the next one.
        if (io.KeyCtrl && ImGui::IsKeyPressed(GLFW_KEY_0, false)) view.fitted = false;
        out.keys = read_keys();
    }
    return out;
}

// Uses the area laid out by draw_canvas and the zoom and pan as they are now, so it must follow
// draw_canvas in the same ImGui window. The poster must be set; the records are needed once a font
// is built.
void draw_page(const PageContext& cx, const ViewState& view, const CanvasFrame& canvas) {
    const theme::Palette& p = *cx.palette;
    const ImVec2 area_min(canvas.area_x, canvas.area_y);
    const ImVec2 area_max(canvas.area_x + canvas.area_w, canvas.area_y + canvas.area_h);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Keeps a page that is panned or zoomed past the work area from painting over the rail. It
    // must be matched by the PopClipRect below.
    dl->PushClipRect(area_min, area_max, true);
    dl->AddRectFilled(area_min, area_max, p.u32(theme::WorkArea));
    const Painter pt{dl, area_min.x + view.pan_x, area_min.y + view.pan_y, view.zoom};
    // Painted from back to front: paper and grid, items, overlays, then the status lines over
    // everything.
    paint_paper(pt, *cx.poster);
    paint_items(pt, p, cx);
    paint_overlays(pt, p, *cx.poster, view);
    status_lines(cx.english, p, dl, *cx.poster, area_min, area_max);
    dl->PopClipRect();
    if (canvas.hovered) ask_tool_cursor(view, *cx.poster, area_min);
}

namespace {

// The options of the export window: bleed, guides, every poster, the PNG resolution.
void export_options(bool english, const theme::Palette& p, const std::vector<Poster>& posters, ViewState& view) {
    // The checkbox needs a bool, while the option is a width in millimetres, so the state is
    // derived from it in each frame and written back on a click. That click sets bleed and crop
    // marks together: 3 mm with marks, or 0 without.
    bool bleed = view.export_options.bleed > 0;
    if (ImGui::Checkbox(lang::tr(english, "Fond perdu 3 mm et repères de coupe", "3 mm bleed and crop marks"),
                        &bleed)) {
        view.export_options.bleed = bleed ? 3.0 : 0.0;
        view.export_options.crop_marks = bleed;
    }
    ImGui::Checkbox(lang::tr(english, "Imprimer marges et grille (épreuve)", "Print margins and grid (proof)"),
                    &view.export_options.guides);
    if (posters.size() > 1) {
        const std::string label = fmt::format(
            "{} ({} {})", lang::tr(english, "PDF : toutes les affiches", "PDF: every poster"), posters.size(), "pages");
        ImGui::Checkbox(label.c_str(), &view.export_all);
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s",
                              lang::tr(english,
                                       "Un seul PDF, une affiche par page, dans l'ordre du menu des affiches (une "
                                       "fiche : recto puis verso)",
                                       "One PDF, one poster per page, in the order of the poster menu (a type "
                                       "card: front then back)"));
    }
    common::row_tinted_label(p, lang::tr(english, "PNG :", "PNG:"));
    for (double dpi : {150.0, 300.0, 600.0}) {
        ImGui::SameLine();
        // The tolerance avoids an exact comparison of doubles: any value from 299 to 301 selects
        // the 300 chip, and 200 would select none.
        if (common::chip(p, fmt::format("{:.0f} dpi", dpi), std::abs(view.png_dpi - dpi) <= 1.0).clicked)
            view.png_dpi = dpi;
    }
}

// The body of the export window.
std::optional<std::string_view> export_body(const ExportContext& cx, ViewState& view) {
    const bool english = cx.english;
    const theme::Palette& p = *cx.palette;
    const std::vector<Poster>& posters = *cx.posters;
    // `poster_index` is used unchecked: the list must not be empty and the index must lie within
    // it.
    common::strong_label(p, posters[view.poster_index].name);
    export_options(english, p, posters, view);
    // Stays empty unless a button is clicked in this frame. The names are string literals, so the
    // returned view remains valid after the call.
    std::optional<std::string_view> format;
    if (common::accent_button(p, "PDF").clicked) format = "pdf";
    ImGui::SameLine();
    if (common::palette_button(p, "SVG").clicked) format = "svg";
    ImGui::SameLine();
    if (common::palette_button(p, "PNG").clicked) format = "png";
    // This is a notice only: the buttons above stay active and a click is returned even while the
    // font builds.
    if (!cx.built)
        common::tinted_label(p, lang::tr(english, "La fonte compile encore : l'export attendra qu'elle soit prête.",
                                         "The font is still building: export will wait for it."));
    if (!cx.message.empty()) common::mono_label(p, cx.message);
    return format;
}

}  // namespace

// Does not read `export_open`: calling it is what shows the window, and it can clear that flag but
// not set it.
std::optional<std::string_view> draw_export_window(const ExportContext& cx, ViewState& view) {
    std::optional<std::string_view> format;
    // Position and size apply only when ImGui has no remembered ones. On a display 1440 points
    // wide the window starts at 1060 and, being 340 wide, leaves 40 points on its right. The
    // height of 0 lets it fit its content.
    ImGui::SetNextWindowPos(ImVec2(ImGui::GetIO().DisplaySize.x - 380.f, 72.f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(340.f, 0.f), ImGuiCond_FirstUseEver);
    bool open = true;
    // ImGui takes the window's identity from the part after "###", the same in both languages, so
    // switching language keeps its position and size.
    if (ImGui::Begin(lang::tr(cx.english, "Exporter l'affiche###poster-export", "Export poster###poster-export"), &open,
                     ImGuiWindowFlags_NoCollapse)) {
        format = export_body(cx, view);
    }
    // Called whatever Begin returned, as ImGui requires for windows.
    ImGui::End();
    // Begin clears `open` when the close button is clicked; the flag is passed on to the view's
    // state here.
    if (!open) view.export_open = false;
    return format;
}

}  // namespace quillery::ui::poster
