// The main window's fixed panels, the focus ring and the zoom limit.
#include <algorithm>
#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/ui/shell/shell.h"

namespace quillery::ui::shell {

namespace {

// The smallest layout every panel is drawn for: the zoom never grows past what fits it.
constexpr float layout_width = 1100.f;
constexpr float layout_height = 680.f;

constexpr ImGuiWindowFlags panel_flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                         ImGuiWindowFlags_NoScrollWithMouse;

Box box(float x0, float y0, float x1, float y1) { return Box{x0, y0, x1, y1, true}; }

// A fixed panel of the window; `padding` is its inner margin (left = right, top = bottom).
bool begin_panel(const char* id, const Box& b, theme::Rgba fill, ImVec2 padding) {
    ImGui::SetNextWindowPos(ImVec2(b.x0, b.y0));
    ImGui::SetNextWindowSize(ImVec2(std::max(b.x1 - b.x0, 1.f), std::max(b.y1 - b.y0, 1.f)));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, fill.vec4());
    const bool open = ImGui::Begin(id, nullptr, panel_flags);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
    return open;
}

// The panel `id` with its body; the body runs only when the panel is open.
void panel(const char* id, const Box& b, theme::Rgba fill, ImVec2 padding, const std::function<void()>& body) {
    if (begin_panel(id, b, fill, padding) && body) body();
    ImGui::End();
}

// The whole rectangle of the toolkit's current window, margins included.
ImRect window_rect() {
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    return ImRect(window->Pos, ImVec2(window->Pos.x + window->Size.x, window->Pos.y + window->Size.y));
}

}  // namespace

Layout layout(float x, float y, float w, float h, bool welcome, bool tool_rail) {
    Layout out;
    float top = y;
    const float bottom = y + h - status_bar_height;
    out.top_bar = box(x, y, x + w, y + top_bar_height);
    top += top_bar_height;
    if (!welcome) {
        out.options_strip = box(x, top, x + w, top + options_strip_height);
        top += options_strip_height;
    }
    out.status_bar = box(x, bottom, x + w, y + h);
    float left = x;
    float right = x + w;
    if (!welcome) {
        if (tool_rail) {
            out.tool_rail = box(left, top, left + tool_rail_width, bottom);
            left += tool_rail_width;
        }
        out.side_panel = box(right - side_panel_width, top, right, bottom);
        right -= side_panel_width;
    }
    out.central = box(left, top, right, bottom);
    return out;
}

void draw(const Context& context) {
    const theme::Palette& p = *context.palette;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const Layout l = layout(viewport->Pos.x, viewport->Pos.y, viewport->Size.x, viewport->Size.y, context.welcome,
                            context.tool_rail);
    panel("##top-bar", l.top_bar, p[theme::Panel], ImVec2(0.f, 0.f), context.top_bar);
    if (l.options_strip.shown) {
        // The options strip of the current view: its rule along the bottom, then the view's controls.
        panel("##options-strip", l.options_strip, p[theme::Panel], ImVec2(10.f, 0.f), [&] {
            const ImRect r = window_rect();
            ImGui::GetWindowDrawList()->AddLine(ImVec2(r.Min.x, r.Max.y - 0.5f), ImVec2(r.Max.x, r.Max.y - 0.5f),
                                                p[theme::Border].u32());
            ImGui::SetCursorPosY(4.f);
            if (context.options_strip) context.options_strip();
        });
    }
    panel("##status-bar", l.status_bar, p[theme::TabStrip], ImVec2(12.f, 0.f), context.status_bar);
    if (l.tool_rail.shown) {
        // The font view's toolbar; the Edit view draws its tool rail beside its canvas.
        panel("##tool-rail", l.tool_rail, p[theme::Panel], ImVec2(4.f, 6.f), [&] {
            const ImRect r = window_rect();
            ImGui::GetWindowDrawList()->AddLine(ImVec2(r.Max.x - 0.5f, r.Min.y), ImVec2(r.Max.x - 0.5f, r.Max.y),
                                                p[theme::Border].u32());
            if (context.tool_column) context.tool_column();
        });
    }
    // The side panel: the right dock.
    if (l.side_panel.shown) panel("##side-panel", l.side_panel, p[theme::Panel], ImVec2(0.f, 0.f), context.dock);
    panel("##central", l.central, p[theme::WorkArea], ImVec2(0.f, 0.f), context.central);
}

void focus_ring(const theme::Palette& p) {
    const ImGuiContext& g = *GImGui;
    if (g.NavId == 0 || g.NavDisableHighlight || !g.NavIdIsAlive || g.NavWindow == nullptr) return;
    const ImRect r = ImGui::WindowRectRelToAbs(g.NavWindow, g.NavWindow->NavRectRel[g.NavLayer]);
    if (!(r.Min.x < r.Max.x && r.Min.y < r.Max.y)) return;
    // Drawn with the focused window's own drawing, within its frame: a window or dialog above
    // it (the Export window over the font grid) covers the ring as it covers the window.
    ImGuiWindow* window = g.NavWindow;
    ImDrawList* list = window->DrawList;
    list->PushClipRect(window->OuterRectClipped.Min, window->OuterRectClipped.Max, false);
    list->AddRect(ImVec2(r.Min.x - 1.f, r.Min.y - 1.f), ImVec2(r.Max.x + 1.f, r.Max.y + 1.f), p.u32(theme::Accent), 3.f, 0,
                  2.f);
    list->PopClipRect();
}

float fitted_zoom(float zoom, int w, int h) {
    if (w > 0 && h > 0) {
        float cap = static_cast<float>(h) / layout_height;
        const float width_term = static_cast<float>(w) / layout_width;
        if (!std::isnan(width_term)) cap = std::min(cap, width_term);
        cap = std::max(cap, 1.f);
        if (cap + 0.001f < zoom) zoom = cap;
    }
    if (zoom < 0.499f) zoom = 0.5f;
    return zoom;
}

void rule(const theme::Palette& p, Edge edge) {
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    const float y = edge == Edge::Top ? window->Pos.y + 0.5f : window->Pos.y + window->Size.y - 0.5f;
    ImGui::GetWindowDrawList()->AddLine(ImVec2(window->Pos.x, y), ImVec2(window->Pos.x + window->Size.x, y),
                                        p.u32(theme::Border));
}

}  // namespace quillery::ui::shell
