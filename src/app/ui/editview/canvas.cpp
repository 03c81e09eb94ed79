// One frame of the glyph canvas: rectangle, edit line upkeep and layout, fit, wheel and
// zoom, pointer, tool in effect, the Hand and Zoom tools, then the drawing.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <GLFW/glfw3.h>
#include <imgui.h>

#include "app/ui/common/common.h"
#include "app/ui/draw/draw.h"
#include "app/ui/editview/editview.h"
#include "core/model/model.h"

namespace quillery::ui::editview {

namespace {

// Points scrolled per wheel notch.
constexpr float wheel_points = 40.f;

}  // namespace

CanvasActions canvas(EditView& view, const CanvasContext& ctx) {
    CanvasActions actions;
    const model::Font& font = *ctx.font;
    ImGuiIO& io = ImGui::GetIO();

    // Liquid hands the area to its own panel, which is not built yet.
    if (view.tool == Tool::Liquid && !view.board_mode) {
        common::empty_view(*ctx.palette, ctx.english ? "Liquid" : "Liquide");
        if (!ctx.keyboard_taken && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) view.tool = Tool::Select;
        return actions;
    }

    // Canvas rectangle: a strip below is kept for the reading line outside board mode.
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    float bottom = min.y + avail.y;
    bottom = view.board_mode ? std::max(min.y + 100.f, bottom) : std::max(min.y + 100.f, bottom - 64.f);
    const ImVec2 max(min.x + std::max(avail.x, 1.f), bottom);
    const ImVec2 size(max.x - min.x, max.y - min.y);
    if (!view.board_mode) {
        if (view.last_top && *view.last_top != min.y) view.pan.y -= min.y - *view.last_top;
        view.last_top = min.y;
    }
    ImGui::InvisibleButton("##glyph-canvas", size, ImGuiButtonFlags_MouseButtonLeft);
    const bool hovered = ImGui::IsItemHovered();
    common::record_last_item(common::Role::Canvas, ctx.english ? "Glyph canvas" : "Canevas du glyphe", true, true,
                             false);
    common::Element* element = common::registry().latest();
    view.half_size = ImVec2(size.x / 2.f, size.y / 2.f);

    // Edit line upkeep and layout.
    view.current = view.edit_line.empty() ? 0 : std::min(view.current, view.edit_line.size() - 1);
    view.cursor = std::min(view.cursor, view.edit_line.size());
    if (view.pen_contour) {
        // A pen contour that no longer exists, or was closed, is no longer in progress.
        const model::Layer* layer = nullptr;
        if (auto g = view.current_glyph_index(font)) {
            auto it = font.glyphs[*g].layers.find(ctx.layer_id);
            if (it != font.glyphs[*g].layers.end()) layer = &it->second;
        }
        if (layer == nullptr || *view.pen_contour >= layer->contours.size() || layer->contours[*view.pen_contour].closed) {
            view.pen_contour.reset();
        }
    }
    const std::vector<LineItem> items = layout_edit_line(view, font, {ctx.master_id, ctx.shared_direction});
    const Metrics metrics = master_metrics(font, ctx.master_id);
    const model::Layer* edited = nullptr;
    const auto glyph = view.current_glyph_index(font);
    if (glyph) {
        auto it = font.glyphs[*glyph].layers.find(ctx.layer_id);
        if (it != font.glyphs[*glyph].layers.end()) edited = &it->second;
    }
    const LineItem* current_item = nullptr;
    for (const LineItem& it : items) {
        if (it.entry == view.current) current_item = &it;
    }
    const double gx = current_item ? current_item->x : 0.0;
    const double gy = current_item ? current_item->y : 0.0;

    // Fit, or keep the current cell in view after stepping.
    if (view.fit_pending) {
        fit(view, size, items, metrics, glyph ? std::optional<double>(edited ? edited->width : 600.0) : std::nullopt);
    } else if (view.follow_current && current_item != nullptr && view.side_by_side) {
        const ImVec2 a = font_to_screen(view, ImVec2(0, 0), current_item->x0, current_item->y1);
        const ImVec2 b = font_to_screen(view, ImVec2(0, 0), current_item->x1, current_item->y0);
        if (a.x < 0.f) view.pan.x -= a.x - 12.f;
        if (b.x > size.x) view.pan.x -= b.x - size.x + 12.f;
        if (a.y < 0.f) view.pan.y -= a.y - 12.f;
        if (b.y > size.y) view.pan.y -= b.y - size.y + 12.f;
    }
    view.follow_current = false;

    // Input: Ctrl + wheel zooms about the pointer (a fixed factor per notch), the wheel pans.
    const bool live = hovered && !ctx.filter_pending;
    const ImVec2 mouse = io.MousePos;
    const ImVec2 local(mouse.x - min.x, mouse.y - min.y);
    if (live) {
        if (io.KeyCtrl && io.MouseWheel != 0.f) {
            zoom_about(view, std::pow(wheel_zoom_step, io.MouseWheel), local);
        } else if (io.MouseWheel != 0.f || io.MouseWheelH != 0.f) {
            view.pan.x += io.MouseWheelH * wheel_points;
            view.pan.y += io.MouseWheel * wheel_points;
        }
    }
    if (!ctx.keyboard_taken && io.KeyCtrl && ImGui::IsKeyPressed(GLFW_KEY_0, false)) {
        view.fit_pending = true;
    }

    // Pointer in font units; the rounding step is a tenth while Super is held.
    if (live) {
        view.pointer = screen_to_font(view, min, mouse);
    } else {
        view.pointer.reset();
    }

    // Tool in effect: Space turns every tool but Text into Hand.
    const bool space = !ctx.keyboard_taken && ImGui::IsKeyDown(GLFW_KEY_SPACE);
    const Tool in_effect = space && view.tool != Tool::Text ? Tool::Hand : view.tool;
    const bool x_held = !ctx.keyboard_taken && !ctx.filter_pending && !view.board_mode && view.tool != Tool::Text &&
                        ImGui::IsKeyDown(GLFW_KEY_X) && !io.KeyCtrl && !io.KeyAlt && !io.KeyShift && !io.KeySuper;
    const bool solid = view.solid_black || x_held;
    const bool pressed = live && ImGui::IsMouseClicked(ImGuiMouseButton_Left);
    if (pressed && in_effect != Tool::Hand && in_effect != Tool::Zoom) view.solid_black = false;
    if (!ctx.keyboard_taken && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) view.solid_black = false;

    // A press in another cell makes it current.
    if (pressed && view.side_by_side && in_effect != Tool::Text && in_effect != Tool::Hand && in_effect != Tool::Zoom &&
        view.pointer) {
        for (const LineItem& it : items) {
            if (it.entry == view.current) continue;
            if (view.pointer->x >= it.x0 && view.pointer->x <= it.x1 && view.pointer->y >= it.y0 &&
                view.pointer->y <= it.y1) {
                view.set_current(it.entry);
                break;
            }
        }
    }

    // Hand and Zoom.
    if (pressed && in_effect == Tool::Hand) {
        view.drag = DragKind::Pan;
        view.press_screen = mouse;
    } else if (pressed && in_effect == Tool::Zoom) {
        zoom_about(view, io.KeyAlt ? 0.625f : 1.6f, local);
    }
    if (view.drag == DragKind::Pan) {
        if (ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
            view.pan.x += io.MouseDelta.x;
            view.pan.y += io.MouseDelta.y;
        } else {
            view.drag = DragKind::None;
            view.press_screen.reset();
        }
    }
    if (live) {
        if (in_effect == Tool::Hand) {
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        } else if (in_effect == Tool::Text) {
            ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput);
        }
    }

    // The camera in the registry: zoom, the line's origin and the current glyph's origin on screen.
    if (element != nullptr) {
        const ImVec2 origin(min.x + view.pan.x, min.y + view.pan.y);
        const ImVec2 g = font_to_screen(view, min, gx, gy);
        element->values = fmt::format("zoom={:.6g} origin={:.3f},{:.3f} glyph={:.3f},{:.3f}", view.zoom, origin.x,
                                      origin.y, g.x, g.y);
        element->max = max;
    }

    // The live outline of the edited glyph goes to the cache the other views draw from.
    if (edited != nullptr && glyph && ctx.layer_id == ctx.master_id && edited->components.empty() && ctx.meshes) {
        ctx.meshes->store_path(ctx.revision, *glyph, ctx.layer_id, font.layer_path(*edited, ctx.master_id));
    }

    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->PushClipRect(min, max, true);
    PaintInput input;
    input.view = &view;
    input.context = &ctx;
    input.min = min;
    input.max = max;
    input.items = &items;
    input.pointer = view.pointer;
    if (live) input.pointer_screen = mouse;
    input.tool_in_effect = in_effect;
    input.solid = solid;
    input.live = live;
    paint(painter, input);
    painter->PopClipRect();
    return actions;
}

}  // namespace quillery::ui::editview
