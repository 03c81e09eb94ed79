// The toolkit style of each theme. The toolkit has one style per context, so the chosen
// theme is simply installed there and never follows the desktop's appearance.
#include "app/theme/theme.h"

namespace quillery::theme {

namespace {

bool applied_light = false;

ImVec4 faded(Rgba c, float opacity) {
    ImVec4 v = c.vec4();
    v.w *= opacity;
    return v;
}

void set_colours(ImGuiStyle& style, const Palette& p, bool light) {
    ImVec4* c = style.Colors;
    const ImVec4 none(0.f, 0.f, 0.f, 0.f);
    // Hovered, pressed and open widgets share one weaker fill.
    const ImVec4 weak_hover = light ? ImVec4(0xd4 / 255.f, 0xd4 / 255.f, 0xd4 / 255.f, 1.f) : p[Hover].vec4();

    c[ImGuiCol_Text] = p[Text].vec4();
    c[ImGuiCol_TextDisabled] = p[SecondaryText].vec4();
    c[ImGuiCol_WindowBg] = p[Panel].vec4();
    c[ImGuiCol_ChildBg] = none;
    c[ImGuiCol_PopupBg] = p[Panel].vec4();
    c[ImGuiCol_Border] = p[Border].vec4();
    c[ImGuiCol_BorderShadow] = none;
    // Text fields and other recessed areas.
    c[ImGuiCol_FrameBg] = p[Field].vec4();
    c[ImGuiCol_FrameBgHovered] = p[Field].vec4();
    c[ImGuiCol_FrameBgActive] = p[Field].vec4();
    c[ImGuiCol_TitleBg] = p[Panel].vec4();
    c[ImGuiCol_TitleBgActive] = p[Panel].vec4();
    c[ImGuiCol_TitleBgCollapsed] = p[Panel].vec4();
    c[ImGuiCol_MenuBarBg] = p[Panel].vec4();
    // Scroll bars float over the content in the ordinary colours; the handle fades to 0.6
    // while the pointer is on it or drags it.
    c[ImGuiCol_ScrollbarBg] = none;
    c[ImGuiCol_ScrollbarGrab] = p[Outline].vec4();
    c[ImGuiCol_ScrollbarGrabHovered] = faded(p[Outline], 0.6f);
    c[ImGuiCol_ScrollbarGrabActive] = faded(p[Outline], 0.6f);
    c[ImGuiCol_CheckMark] = p[Accent].vec4();
    c[ImGuiCol_SliderGrab] = p[Outline].vec4();
    c[ImGuiCol_SliderGrabActive] = p[Accent].vec4();
    // Buttons rest on the faint background.
    c[ImGuiCol_Button] = p[Faint].vec4();
    c[ImGuiCol_ButtonHovered] = weak_hover;
    c[ImGuiCol_ButtonActive] = weak_hover;
    // The selection fill is the accent.
    c[ImGuiCol_Header] = p[Accent].vec4();
    c[ImGuiCol_HeaderHovered] = weak_hover;
    c[ImGuiCol_HeaderActive] = weak_hover;
    c[ImGuiCol_Separator] = p[Border].vec4();
    c[ImGuiCol_SeparatorHovered] = p[SecondaryText].vec4();
    c[ImGuiCol_SeparatorActive] = p[Accent].vec4();
    c[ImGuiCol_ResizeGrip] = none;
    c[ImGuiCol_ResizeGripHovered] = p[SecondaryText].vec4();
    c[ImGuiCol_ResizeGripActive] = p[Accent].vec4();
    c[ImGuiCol_Tab] = p[TabStrip].vec4();
    c[ImGuiCol_TabHovered] = p[Faint].vec4();
    c[ImGuiCol_TabActive] = p[Panel].vec4();
    c[ImGuiCol_TabUnfocused] = p[TabStrip].vec4();
    c[ImGuiCol_TabUnfocusedActive] = p[Panel].vec4();
    c[ImGuiCol_TableHeaderBg] = p[Faint].vec4();
    c[ImGuiCol_TableBorderStrong] = p[Border].vec4();
    c[ImGuiCol_TableBorderLight] = p[Rule].vec4();
    // Selected text keeps the normal text colour, so the selection is the accent tint:
    // text on the full accent would not be readable.
    c[ImGuiCol_TextSelectedBg] = p[AccentTint].vec4();
    c[ImGuiCol_DragDropTarget] = p[Accent].vec4();
    c[ImGuiCol_NavHighlight] = p[Accent].vec4();
}

void set_shapes(ImGuiStyle& style) {
    style.WindowRounding = corner_radius;
    style.PopupRounding = corner_radius;
    style.FrameRounding = corner_radius;
    style.GrabRounding = corner_radius;
    style.TabRounding = corner_radius;
    style.ChildRounding = 0.f;
    style.WindowBorderSize = 1.f;
    style.PopupBorderSize = 1.f;
    style.FrameBorderSize = 1.f;
    style.ItemSpacing = item_spacing;
    // Widgets are at least `interact_height` high with body text: the vertical frame
    // padding grows from the button padding's 3 points to reach it.
    style.FramePadding = ImVec2(button_padding.x, (interact_height - 12.5f) / 2.f);
    style.ScrollbarSize = 10.f;
    style.ScrollbarRounding = corner_radius;
    style.GrabMinSize = 12.f;
    style.WindowMinSize = ImVec2(32.f, 32.f);
}

}  // namespace

void apply(ImGuiContext* context, bool light) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context);
    ImGuiStyle style;  // the toolkit's defaults, then its light or dark colours
    if (light) {
        ImGui::StyleColorsLight(&style);
    } else {
        ImGui::StyleColorsDark(&style);
    }
    set_colours(style, palette(light), light);
    set_shapes(style);
    ImGui::GetStyle() = style;
    ImGui::SetCurrentContext(previous);
    applied_light = light;
}

const Palette& current_palette() {
    static const Palette dark = palette(false);
    static const Palette lightp = palette(true);
    return applied_light ? lightp : dark;
}

bool current_is_light() { return applied_light; }

}  // namespace quillery::theme
