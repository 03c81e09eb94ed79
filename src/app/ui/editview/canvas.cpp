// One frame of the glyph canvas: rectangle, edit line upkeep and layout, fit, wheel and
// zoom, pointer, tool in effect, the Hand and Zoom tools, then the drawing.
#include <algorithm>
#include <chrono>
#include <cmath>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/draw/draw.h"
#include "app/ui/editview/brush.h"
#include "app/ui/editview/editview.h"
#include "app/ui/editview/pressure.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::ui::editview {

namespace {

// Alt + wheel over an inked layer with nodes selected: the pressure of every selected node
// steps up or down; the notches of one burst (less than a second apart) share one undo step.
// False when the wheel is not for this.
bool pressure_wheel(EditView& view, const CanvasContext& ctx, float notches) {
    if (ctx.host == nullptr || view.selected_nodes.empty()) return false;
    model::Font& font = ctx.host->font();
    const auto glyph = view.current_glyph_index(font);
    if (!glyph) return false;
    auto it = font.glyphs[*glyph].layers.find(ctx.layer_id);
    if (it == font.glyphs[*glyph].layers.end() || !it->second.ink) return false;
    const double s = notches * 40.0 / 60.0;
    if (s == 0) return true;
    const auto now = std::chrono::steady_clock::now();
    if (starts_burst(view.last_pressure_edit, now)) ctx.host->checkpoint_glyph(*glyph, lang::tr(ctx.english, "Pression", "Pressure"));
    view.last_pressure_edit = now;
    model::Layer& layer = ctx.host->font().glyphs[*glyph].layers.at(ctx.layer_id);
    double last = 1.0;
    std::size_t count = 0;
    for (const auto& [c, n] : view.selected_nodes) {
        if (c >= layer.contours.size() || n >= layer.contours[c].nodes.size()) continue;
        model::Node& node = layer.contours[c].nodes[n];
        node.w = wheel_pressure(node.w.value_or(1.0), s);
        last = *node.w;
        ++count;
    }
    ctx.host->touch_glyph(*glyph);
    ctx.host->set_status(pressure_status(ctx.english, last, pressure_width(*layer.ink, last), count));
    return true;
}

// Points scrolled per wheel notch.
constexpr float wheel_points = 40.f;

// The keys of this frame, in the order the canvas tests them.
KeyInput read_keys(bool text_tool) {
    const ImGuiIO& io = ImGui::GetIO();
    KeyInput keys;
    keys.mods = {io.KeyAlt, io.KeyShift, io.KeyCtrl, io.KeySuper};
    static constexpr int tested[] = {
        GLFW_KEY_E, GLFW_KEY_M, GLFW_KEY_L, GLFW_KEY_V, GLFW_KEY_P, GLFW_KEY_C, GLFW_KEY_A, GLFW_KEY_B, GLFW_KEY_R,
        GLFW_KEY_S, GLFW_KEY_N, GLFW_KEY_T, GLFW_KEY_H, GLFW_KEY_Z, GLFW_KEY_Q, GLFW_KEY_G, GLFW_KEY_J, GLFW_KEY_O,
        GLFW_KEY_F, GLFW_KEY_ESCAPE, GLFW_KEY_ENTER, GLFW_KEY_KP_ENTER, GLFW_KEY_LEFT, GLFW_KEY_RIGHT, GLFW_KEY_UP,
        GLFW_KEY_DOWN, GLFW_KEY_DELETE, GLFW_KEY_BACKSPACE, GLFW_KEY_TAB, GLFW_KEY_HOME, GLFW_KEY_END,
    };
    for (int key : tested) {
        if (ImGui::IsKeyPressed(key, true)) keys.pressed.push_back(key);
    }
    if (text_tool) {
        for (ImWchar c : io.InputQueueCharacters) {
            char buffer[5] = {};
            ImTextCharToUtf8(buffer, c);
            keys.typed += buffer;
        }
    }
    // The toolkit gives no clipboard events: the usual keys stand for them.
    if (io.KeyCtrl && !io.KeyAlt && !io.KeyShift) {
        keys.copy = ImGui::IsKeyPressed(GLFW_KEY_C, false);
        keys.cut = ImGui::IsKeyPressed(GLFW_KEY_X, false);
        keys.paste = ImGui::IsKeyPressed(GLFW_KEY_V, false);
    }
    return keys;
}

// The laid-out edit line, the edited layer and the current entry of one frame.
struct LaidOutLine {
    std::vector<LineItem> items;
    Metrics metrics;
    const model::Layer* edited = nullptr;
    std::optional<std::size_t> glyph;
    const LineItem* current_item = nullptr;

    double gx() const { return current_item ? current_item->x : 0.0; }
    double gy() const { return current_item ? current_item->y : 0.0; }
};

// The line, the edited layer and the current entry; again after keys and presses changed them.
void lay_out(LaidOutLine& line, const EditView& view, const CanvasContext& ctx) {
    const model::Font& font = *ctx.font;
    line.items = layout_edit_line(view, font, {ctx.master_id, ctx.shared_direction});
    line.metrics = master_metrics(font, ctx.master_id);
    line.edited = nullptr;
    line.glyph = view.current_glyph_index(font);
    if (line.glyph) {
        auto it = font.glyphs[*line.glyph].layers.find(ctx.layer_id);
        if (it != font.glyphs[*line.glyph].layers.end()) line.edited = &it->second;
    }
    line.current_item = nullptr;
    for (const LineItem& it : line.items) {
        if (it.entry == view.current) line.current_item = &it;
    }
}

// The canvas's rectangle on screen and the item that takes its presses.
struct CanvasRect {
    ImVec2 min, max, size, avail;
    bool hovered = false;
    common::Element* element = nullptr;
};

// Canvas rectangle: a strip below is kept for the reading line outside board mode.
CanvasRect canvas_rect(bool english, EditView& view) {
    CanvasRect r;
    r.min = ImGui::GetCursorScreenPos();
    r.avail = ImGui::GetContentRegionAvail();
    const ImVec2 min = r.min;
    float bottom = min.y + r.avail.y;
    bottom = view.board_mode ? std::max(min.y + 100.f, bottom) : std::max(min.y + 100.f, bottom - 64.f);
    r.max = ImVec2(min.x + std::max(r.avail.x, 1.f), bottom);
    r.size = ImVec2(r.max.x - min.x, r.max.y - min.y);
    if (!view.board_mode) {
        if (view.last_top && *view.last_top != min.y) view.pan.y -= min.y - *view.last_top;
        view.last_top = min.y;
    }
    ImGui::InvisibleButton("##glyph-canvas", r.size, ImGuiButtonFlags_MouseButtonLeft);
    r.hovered = ImGui::IsItemHovered();
    common::record_last_item(common::Role::Canvas, lang::tr(english, "Canevas du glyphe", "Glyph canvas"), true, true,
                             false);
    r.element = common::registry().latest();
    view.half_size = ImVec2(r.size.x / 2.f, r.size.y / 2.f);
    return r;
}

// Edit line upkeep: the current entry and the cursor within the line, the pen contour still open.
void tidy_edit_line(EditView& view, const CanvasContext& ctx) {
    const model::Font& font = *ctx.font;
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
}

// Fit, or keep the current cell in view after stepping.
void fit_or_follow(EditView& view, ImVec2 size, const LaidOutLine& line) {
    if (view.fit_pending) {
        fit(view, size, line.items, line.metrics,
            line.glyph ? std::optional<double>(line.edited ? line.edited->width : 600.0) : std::nullopt);
    } else if (view.follow_current && line.current_item != nullptr && view.side_by_side) {
        const ImVec2 a = font_to_screen(view, ImVec2(0, 0), line.current_item->x0, line.current_item->y1);
        const ImVec2 b = font_to_screen(view, ImVec2(0, 0), line.current_item->x1, line.current_item->y0);
        if (a.x < 0.f) view.pan.x -= a.x - 12.f;
        if (b.x > size.x) view.pan.x -= b.x - size.x + 12.f;
        if (a.y < 0.f) view.pan.y -= a.y - 12.f;
        if (b.y > size.y) view.pan.y -= b.y - size.y + 12.f;
    }
    view.follow_current = false;
}

// Input: Ctrl + wheel zooms about the pointer (a fixed factor per notch), the wheel pans;
// Ctrl + 0 fits.
void wheel_and_fit_key(EditView& view, const CanvasContext& ctx, bool live, ImVec2 local) {
    const ImGuiIO& io = ImGui::GetIO();
    if (live) {
        if (io.KeyCtrl && io.MouseWheel != 0.f) {
            zoom_about(view, std::pow(wheel_zoom_step, io.MouseWheel), local);
        } else if (io.KeyAlt && io.MouseWheel != 0.f && pressure_wheel(view, ctx, io.MouseWheel)) {
            // The wheel set the pressure of the selected nodes.
        } else if (io.MouseWheel != 0.f || io.MouseWheelH != 0.f) {
            view.pan.x += io.MouseWheelH * wheel_points;
            view.pan.y += io.MouseWheel * wheel_points;
        }
    }
    if (!ctx.keyboard_taken && io.KeyCtrl && ImGui::IsKeyPressed(GLFW_KEY_0, false)) {
        view.fit_pending = true;
    }
}

// A press in another cell makes it current.
void press_in_other_cell(EditView& view, const std::vector<LineItem>& items) {
    for (const LineItem& it : items) {
        if (it.entry == view.current) continue;
        if (view.pointer->x >= it.x0 && view.pointer->x <= it.x1 && view.pointer->y >= it.y0 &&
            view.pointer->y <= it.y1) {
            view.set_current(it.entry);
            break;
        }
    }
}

// Hand and Zoom: a Hand press starts a pan that follows the button, a Zoom press zooms in
// (out with Alt) about the pointer.
void hand_and_zoom(EditView& view, bool pressed, Tool in_effect, ImVec2 mouse, ImVec2 local) {
    const ImGuiIO& io = ImGui::GetIO();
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
}

// Keys and the clipboard while no text field wants the keyboard.
void keys_and_clipboard(EditView& view, const CanvasContext& ctx, bool focus_free) {
    KeyInput keys = read_keys(view.tool == Tool::Text);
    keys.focus_free = focus_free;
    if (view.tool == Tool::Text && keys.paste) {
        if (auto text = ctx.host->clipboard()) keys.typed += *text;
    }
    canvas_keys(view, ctx, keys);
    canvas_clipboard(view, ctx, keys.copy, keys.cut, keys.paste);
}

// The pointer's state of this frame, for the tool in effect.
PointerInput pointer_input(const EditView& view, const CanvasRect& r, bool live, bool solid, bool pressed,
                           Tool in_effect) {
    const ImGuiIO& io = ImGui::GetIO();
    const ImVec2 mouse = io.MousePos;
    PointerInput input;
    input.live = live;
    input.solid = solid;
    input.pressed = pressed;
    input.released = ImGui::IsMouseReleased(ImGuiMouseButton_Left);
    input.down = ImGui::IsMouseDown(ImGuiMouseButton_Left);
    input.double_clicked = live && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    input.mods = {io.KeyAlt, io.KeyShift, io.KeyCtrl, io.KeySuper};
    // A drag follows the pointer beyond the canvas's edge.
    if (ImGui::IsMousePosValid()) {
        input.pointer_screen = mouse;
        if (live || (view.drag != DragKind::None && view.press_screen)) input.pointer = screen_to_font(view, r.min, mouse);
    }
    input.min = r.min;
    input.max = r.max;
    input.tool = in_effect;
    return input;
}

// The pointer's shape: a hand, a text bar, or over the Select tool's box and outline the
// shape of what a press there would do.
void pointer_shape(const EditView& view, const CanvasContext& ctx, const LaidOutLine& line, ImVec2 min, Tool in_effect,
                   bool solid) {
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const double gx = line.gx(), gy = line.gy();
    if (in_effect == Tool::Hand) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    } else if (in_effect == Tool::Text) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput);
    } else if (in_effect == Tool::Select && line.edited != nullptr && view.pointer && !solid) {
        const auto box = transform_box_hit(mouse, view.selected_nodes, *line.edited, {gx, gy},
                                           ImVec2(min.x + view.pan.x, min.y + view.pan.y), view.zoom);
        if (box) {
            static constexpr ImGuiMouseCursor shapes[] = {
                ImGuiMouseCursor_ResizeNWSE, ImGuiMouseCursor_ResizeNS, ImGuiMouseCursor_ResizeNESW, ImGuiMouseCursor_ResizeEW,
                ImGuiMouseCursor_ResizeNWSE, ImGuiMouseCursor_ResizeNS, ImGuiMouseCursor_ResizeNESW, ImGuiMouseCursor_ResizeEW,
                ImGuiMouseCursor_ResizeAll,  // the rotation ring: the toolkit has no alias shape
            };
            ImGui::SetMouseCursor(shapes[*box]);
        } else {
            const Vec2d p{view.pointer->x - gx, view.pointer->y - gy};
            const Hit hit = hit_test(ctx, *line.edited, line.items, p, *view.pointer, view.zoom);
            if (hit.kind == HitKind::Segment) {
                ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            } else if (hit.kind != HitKind::Cell && hit.kind != HitKind::Nothing) {
                ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeAll);
            }
        }
    }
}

// The camera in the registry: zoom, the line's origin and the current glyph's origin on screen,
// where each glyph of the line is laid (font units, one per glyph the font holds, in line order)
// and the names of the line.
void record_camera(const EditView& view, const CanvasRect& r, const std::vector<LineItem>& items, double gx, double gy) {
    const ImVec2 origin(r.min.x + view.pan.x, r.min.y + view.pan.y);
    const ImVec2 g = font_to_screen(view, r.min, gx, gy);
    std::string placed;
    for (const LineItem& item : items) placed += fmt::format("{}{},{}", placed.empty() ? "" : " ", std::lround(item.x), std::lround(item.y));
    r.element->values = fmt::format("zoom={:.6g} origin={:.3f},{:.3f} glyph={:.3f},{:.3f} placed={} line={}", view.zoom,
                                    origin.x, origin.y, g.x, g.y, placed, fmt::join(view.edit_line, " "));
    r.element->max = r.max;
}

// The drawing, clipped to the canvas.
void paint_canvas(EditView& view, const CanvasContext& ctx, const CanvasRect& r, const LaidOutLine& line, bool live,
                  bool solid, Tool in_effect) {
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->PushClipRect(r.min, r.max, true);
    PaintInput input;
    input.view = &view;
    input.context = &ctx;
    input.min = r.min;
    input.max = r.max;
    input.items = &line.items;
    input.pointer = view.pointer;
    if (live) input.pointer_screen = ImGui::GetIO().MousePos;
    input.tool_in_effect = in_effect;
    input.solid = solid;
    input.live = live;
    paint(painter, input);
    painter->PopClipRect();
}

}  // namespace

CanvasActions canvas(EditView& view, const CanvasContext& ctx) {
    CanvasActions actions;
    // Whether a widget held the keyboard focus as the frame began (Enter belongs to it then).
    const bool focus_free = ImGui::GetActiveID() == 0;
    ImGuiIO& io = ImGui::GetIO();

    // With the Liquid tool the area belongs to the Liquid view (see area.cpp); drawn alone, the
    // canvas shows an empty view that Escape leaves.
    if (view.tool == Tool::Liquid && !view.board_mode) {
        common::empty_view(*ctx.palette, lang::tr(ctx.english, "Liquide", "Liquid"));
        if (!ctx.keyboard_taken && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) view.tool = Tool::Select;
        return actions;
    }

    const CanvasRect r = canvas_rect(ctx.english, view);
    const ImVec2 min = r.min, max = r.max;
    tidy_edit_line(view, ctx);
    LaidOutLine line;
    lay_out(line, view, ctx);
    fit_or_follow(view, r.size, line);

    const bool live = r.hovered && !ctx.filter_pending;
    const ImVec2 mouse = io.MousePos;
    const ImVec2 local(mouse.x - min.x, mouse.y - min.y);
    wheel_and_fit_key(view, ctx, live, local);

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

    if (pressed && view.side_by_side && in_effect != Tool::Text && in_effect != Tool::Hand && in_effect != Tool::Zoom &&
        view.pointer) {
        press_in_other_cell(view, line.items);
    }
    hand_and_zoom(view, pressed, in_effect, mouse, local);
    // Keys and the clipboard while no text field wants the keyboard, then the pointer.
    if (ctx.host != nullptr) {
        if (!ctx.keyboard_taken) keys_and_clipboard(view, ctx, focus_free);
        const PointerInput input = pointer_input(view, r, live, solid, pressed, in_effect);
        lay_out(line, view, ctx);
        interact(view, ctx, line.items, input);
        lay_out(line, view, ctx);
    }
    const double gx = line.gx(), gy = line.gy();

    if (live) pointer_shape(view, ctx, line, min, in_effect, solid);
    if (r.element != nullptr) record_camera(view, r, line.items, gx, gy);

    // The live outline of the edited glyph goes to the cache the other views draw from.
    // Its outline is built only when the cache lacks it: a drawing of a million nodes is not
    // walked again on every frame.
    const model::Layer* edited = line.edited;
    const std::optional<std::size_t> glyph = line.glyph;
    if (edited != nullptr && glyph && ctx.layer_id == ctx.master_id && edited->components.empty() && ctx.meshes &&
        !ctx.meshes->holds(ctx.revision, *glyph, ctx.layer_id)) {
        ctx.meshes->store_path(ctx.revision, *glyph, ctx.layer_id, display_outline(ctx, *glyph, *edited));
    }

    paint_canvas(view, ctx, r, line, live, solid, in_effect);

    // The guide being edited has its popup beside it; the reading line closes the editor.
    if (glyph) guide_editor(view, ctx, *glyph, min, max, {gx, gy});
    if (!view.board_mode) reading_line(view, ctx, ImVec2(min.x, max.y), ImVec2(max.x, std::max(max.y + 1.f, min.y + r.avail.y)));
    return actions;
}

}  // namespace quillery::ui::editview
