// The Transform section of the properties stack: the position and size of the selection (or
// of the whole layer), and the parameters and buttons of the transformations.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/icons/icons.h"
#include "app/ui/inspector/inspector.h"
#include "app/ui/inspector/parts.h"

namespace quillery::ui::inspector {

namespace {

// X and Y of the box's corner, editable, then its width and height.
void position_grid(const TransformContext& c, TransformActions& a) {
    const theme::Palette& p = *c.palette;
    const geom::Rect& bounds = *c.bounds;
    ImGui::PushID(fmt::format("transform-grid{}", c.glyph).c_str());
    const float row = ImGui::GetContentRegionAvail().x;
    const float letter = 14.f;
    const float cell = std::max(std::floor((row - 2.f * letter - 3.f * 6.f) / 2.f), 24.f);
    a.x = bounds.x0;
    a.y = bounds.y0;
    common::field_label(p, "X", letter);
    ImGui::SameLine(0.f, 6.f);
    a.x_field = common::drag_value("X", "##grid-x", a.x, 1.f, "%.0f", 0.0, 0.0, cell);
    ImGui::SameLine(0.f, 6.f);
    common::field_label(p, "Y", letter);
    ImGui::SameLine(0.f, 6.f);
    a.y_field = common::drag_value("Y", "##grid-y", a.y, 1.f, "%.0f", 0.0, 0.0, cell);
    common::field_label(p, lang::tr(c.english, "L", "W"), letter);
    ImGui::SameLine(0.f, 6.f);
    const float mono_x = ImGui::GetCursorPosX();
    ImGui::AlignTextToFramePadding();
    common::mono_label(p, fmt::format("{}", static_cast<long long>(std::nearbyint(bounds.width()))));
    ImGui::SameLine(mono_x + cell + 6.f);
    common::field_label(p, "H", letter);
    ImGui::SameLine(0.f, 6.f);
    common::mono_label(p, fmt::format("{}", static_cast<long long>(std::nearbyint(bounds.height()))));
    ImGui::PopID();
}

// Move by the two offsets.
void move_row(bool english, const theme::Palette& p, float row, InspectorLayout& layout, TransformActions& a) {
    const std::string move = lang::tr(english, "Déplacer", "Move");
    const float button = ImGui::CalcTextSize(move.c_str()).x + 2.f * theme::button_padding.x;
    const float field = std::max(std::floor((row - button - 2.f * theme::item_spacing.x) / 2.f), 30.f);
    common::drag_value(lang::tr(english, "Déplacement x", "Move x"), "##move-x", layout.move_delta[0], 1.f, "x %.0f",
                       0.0, 0.0, field);
    hover_tooltip(lang::tr(english, "Déplacement x", "Move x"));
    ImGui::SameLine(0.f, theme::item_spacing.x);
    common::drag_value(lang::tr(english, "Déplacement y", "Move y"), "##move-y", layout.move_delta[1], 1.f, "y %.0f",
                       0.0, 0.0, field);
    hover_tooltip(lang::tr(english, "Déplacement y", "Move y"));
    ImGui::SameLine(0.f, theme::item_spacing.x);
    if (common::palette_button(p, move).clicked) a.fired = {0, move};
}

// Scale by the percentage.
void scale_row(bool english, const theme::Palette& p, float row, InspectorLayout& layout, TransformActions& a) {
    const std::string scale = lang::tr(english, "Mettre à l’échelle", "Scale");
    const float button = ImGui::CalcTextSize(scale.c_str()).x + 2.f * theme::button_padding.x;
    common::drag_value(lang::tr(english, "Échelle", "Scale"), "##scale-percent", layout.scale_percent, 1.f,
                       lang::tr(english, "%.0f\u00a0%%", "%.0f%%"), 1.0, 1000.0,
                       std::max(row - button - theme::item_spacing.x, 30.f));
    hover_tooltip(lang::tr(english, "Échelle", "Scale"));
    ImGui::SameLine(0.f, theme::item_spacing.x);
    if (common::palette_button(p, scale).clicked) a.fired = {1, scale};
}

// Rotate either way by the angle, and slant by the other.
void rotate_slant_row(bool english, const theme::Palette& p, float row, InspectorLayout& layout, TransformActions& a) {
    const std::string slant = lang::tr(english, "Incliner", "Slant");
    const float button = ImGui::CalcTextSize(slant.c_str()).x + 2.f * theme::button_padding.x;
    const float icons = 2.f * theme::interact_height + 2.f * theme::item_spacing.x;
    const float field = std::max(std::floor((row - icons - 12.f - button - 3.f * theme::item_spacing.x) / 2.f), 30.f);
    common::drag_value(lang::tr(english, "Angle de rotation", "Rotation angle"), "##rotation-angle",
                       layout.rotation_angle, 0.5f, lang::tr(english, "%.1f\u00a0°", "%.1f°"), 0.0, 0.0, field);
    hover_tooltip(lang::tr(english, "Angle de rotation", "Rotation angle"));
    ImGui::SameLine(0.f, theme::item_spacing.x);
    const std::string left = lang::tr(english, "Tourner à gauche", "Rotate left");
    const std::string right = lang::tr(english, "Tourner à droite", "Rotate right");
    if (common::icon_toggle(p, icons::Icon::RotateMirrored, false, left, theme::interact_height).clicked)
        a.fired = {2, left};
    ImGui::SameLine(0.f, theme::item_spacing.x);
    if (common::icon_toggle(p, icons::Icon::Rotate, false, right, theme::interact_height).clicked) a.fired = {3, right};
    ImGui::SameLine(0.f, 12.f);
    common::drag_value(lang::tr(english, "Angle d’inclinaison", "Slant angle"), "##slant-angle", layout.slant_angle,
                       0.5f, lang::tr(english, "%.1f\u00a0°", "%.1f°"), -60.0, 60.0, field);
    hover_tooltip(lang::tr(english, "Angle d’inclinaison", "Slant angle"));
    ImGui::SameLine(0.f, theme::item_spacing.x);
    if (common::palette_button(p, slant).clicked) a.fired = {4, slant};
}

}  // namespace

static TransformActions transform_body(const TransformContext& c, InspectorLayout& layout) {
    TransformActions a;
    const theme::Palette& p = *c.palette;
    common::tinted_label(p, c.on_selection ? lang::tr(c.english, "Sélection", "Selection")
                                           : lang::tr(c.english, "Calque entier", "Whole layer"));
    if (c.bounds) position_grid(c, a);
    ImGui::Dummy(ImVec2(0.f, 4.f));
    const float row = ImGui::GetContentRegionAvail().x;
    move_row(c.english, p, row, layout, a);
    scale_row(c.english, p, row, layout, a);
    rotate_slant_row(c.english, p, row, layout, a);
    return a;
}

TransformActions draw_transform(const TransformContext& c, InspectorLayout& layout) {
    TransformActions a;
    section_frame([&] { a = transform_body(c, layout); });
    return a;
}

}  // namespace quillery::ui::inspector
