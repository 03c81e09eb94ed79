// The anchors and components of a glyph's current master layer in the Glyph tab, and the
// batch commands offered when several glyphs are targeted.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/icons/icons.h"
#include "app/ui/fontview/fontview.h"
#include "app/ui/inspector/inspector.h"
#include "app/ui/inspector/parts.h"
#include "app/ui/side/side.h"
#include "core/model/layer.h"

namespace quillery::ui::inspector {

using theme::Family;

namespace {

// One anchor's row: its name, x and y, and its delete button.
AnchorField anchor_row(bool english, const theme::Palette& p, const model::Anchor& anchor, bool& doomed) {
    // The name, 64 × 18, at 11 points.
    {
        const ImVec2 at = ImGui::GetCursorScreenPos();
        ImGui::Dummy(ImVec2(64.f, theme::interact_height));
        ImFont* f = theme::font(Family::Proportional, 11.f);
        const std::string shown = side::fit_to_width(f, 11.f, anchor.name, 62.f);
        ImGui::GetWindowDrawList()->AddText(f, 11.f, ImVec2(at.x, at.y + (theme::interact_height - 11.f) / 2.f),
                                            p.u32(theme::Warning), shown.c_str());
        common::record_last_item(common::Role::Label, anchor.name, false, false, false);
    }
    AnchorField f{{}, {}, anchor.x, anchor.y};
    const float field = std::max(
        std::floor((ImGui::GetContentRegionAvail().x - 64.f - 24.f - 3.f * theme::item_spacing.x) / 2.f), 36.f);
    ImGui::SameLine(0.f, theme::item_spacing.x);
    f.x_field = common::drag_value(anchor.name + " x", "##anchor-x", f.x, 1.f, "%g", 0.0, 0.0, field);
    ImGui::SameLine(0.f, theme::item_spacing.x);
    f.y_field = common::drag_value(anchor.name + " y", "##anchor-y", f.y, 1.f, "%g", 0.0, 0.0, field);
    ImGui::SameLine(0.f, theme::item_spacing.x);
    const std::string tip =
        fmt::format("{} {}", lang::tr(english, "Supprimer l’ancre", "Delete the anchor"), anchor.name);
    doomed = common::with_tooltip(common::icon_button(icons::Icon::Close, p[theme::SecondaryText]), false, tip).clicked;
    return f;
}

// The add row: the new anchor's name, its button, and "Defaults".
void anchor_add_row(bool english, const theme::Palette& p, side::InspectorState& state, AnchorsActions& a) {
    const char* field_name = lang::tr(english, "Nom de la nouvelle ancre", "New anchor name");
    ImGui::SetNextItemWidth(70.f);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4.f, (theme::interact_height - 12.5f) / 2.f));
    ImGui::InputText("##new-anchor", &state.new_anchor_field);
    ImGui::PopStyleVar();
    common::record_last_item(common::Role::TextField, field_name, true, false, true);
    ImGui::SameLine(0.f, theme::item_spacing.x);
    const common::Response add =
        common::with_tooltip(common::icon_button(icons::Icon::Plus, p[theme::SecondaryText]), false,
                             lang::tr(english, "Ajouter l’ancre de ce nom", "Add the anchor with this name"));
    if (add.clicked) {
        const std::string name(fontview::trim_white(state.new_anchor_field));
        if (!name.empty()) a.add = name;
    }
    ImGui::SameLine(0.f, theme::item_spacing.x);
    a.defaults = common::palette_button(p, lang::tr(english, "Usuelles", "Defaults")).clicked;
}

// One component's row: its base and offset, then from the right the alignment box and the
// remove button.
void component_row(bool english, const theme::Palette& p, const model::Component& c, std::size_t i,
                   ComponentsActions& a) {
    const char* aligned_text = lang::tr(english, "Aligné", "Aligned");
    const float row_right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    ImGui::AlignTextToFramePadding();
    common::styled_label({c.base, p[theme::Text], Family::Proportional, 11.f});
    ImGui::SameLine(0.f, theme::item_spacing.x);
    const auto whole = [](double v) { return static_cast<long long>(std::llround(v)); };
    common::mono_label(p, fmt::format("{}, {}", whole(c.xform.e), whole(c.xform.f)));
    const float box = ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x + ImGui::CalcTextSize(aligned_text).x;
    const float start = row_right - 24.f - theme::item_spacing.x - box;
    ImGui::SameLine(0.f, theme::item_spacing.x);
    if (ImGui::GetCursorScreenPos().x < start) ImGui::SetCursorScreenPos(ImVec2(start, ImGui::GetCursorScreenPos().y));
    bool aligned = c.aligned;
    const std::string box_id = fmt::format("{}##aligned", aligned_text);
    if (ImGui::Checkbox(box_id.c_str(), &aligned)) a.align = std::pair{i, aligned};
    common::record_last_item(common::Role::Toggle, fmt::format("{} {}", aligned_text, c.base), true, false, true);
    hover_tooltip(lang::tr(english, "Suit les ancres de la base\u00a0; un glisser le désaligne",
                           "Follows the anchors of the base; dragging it unaligns it"),
                  true);
    ImGui::SameLine(0.f, theme::item_spacing.x);
    const std::string tip =
        fmt::format("{} {}", lang::tr(english, "Retirer le composant", "Remove the component"), c.base);
    if (common::with_tooltip(common::icon_button(icons::Icon::Close, p[theme::SecondaryText]), false, tip).clicked)
        a.remove = i;
    // A smart component's values on its base glyph's axes, shown as they stand.
    if (!c.piece.empty()) {
        std::string values;
        for (const auto& [axis, value] : c.piece) values += fmt::format("{}{} {:g}", values.empty() ? "" : ", ", axis, value);
        ImGui::AlignTextToFramePadding();
        common::styled_label({fmt::format("{} {}", lang::tr(english, "Intelligent\u00a0:", "Smart:"), values),
                              p[theme::SecondaryText], Family::Proportional, 11.f});
    }
}

}  // namespace

static MultiActions multi_selection_body(bool english, const theme::Palette& p, std::size_t count) {
    MultiActions a;
    common::strong_label(p, fmt::format("{} {}", count, lang::tr(english, "glyphes sélectionnés", "glyphs selected")));
    ImGui::Dummy(ImVec2(0.f, 6.f));
    a.build_composites =
        common::palette_button(p, lang::tr(english, "Construire les composites", "Build composites")).clicked;
    a.adopt_ghosts = common::palette_button(p, lang::tr(english, "Adopter les fantômes", "Adopt the ghosts")).clicked;
    for (std::uint8_t command : {0, 1}) {
        const char* label = command == 0
                                ? lang::tr(english, "Corriger le sens des contours", "Correct contour direction")
                                : lang::tr(english, "Arrondir les coordonnées", "Round coordinates");
        if (common::palette_button(p, label).clicked) a.master_command = std::pair{command, std::string(label)};
    }
    return a;
}

AnchorsActions draw_anchors(const PartsContext& c, InspectorLayout& layout, side::InspectorState& state) {
    const theme::Palette& p = *c.palette;
    AnchorsActions a;
    const std::vector<model::Anchor>& anchors = c.layer->anchors;
    const std::string title = fmt::format("{} ({})", lang::tr(c.english, "Ancres", "Anchors"), anchors.size());
    ImGui::PushID("anchors-section");
    header_section(p, title, layout.anchors_open, [&] {
        for (std::size_t i = 0; i < anchors.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            bool doomed = false;
            a.fields.push_back(anchor_row(c.english, p, anchors[i], doomed));
            if (doomed) a.remove = i;
            ImGui::PopID();
        }
        anchor_add_row(c.english, p, state, a);
    });
    ImGui::PopID();
    return a;
}

ComponentsActions draw_components(const PartsContext& c, InspectorLayout& layout) {
    const theme::Palette& p = *c.palette;
    ComponentsActions a;
    const std::vector<model::Component>& components = c.layer->components;
    if (components.empty()) return a;
    const std::string title =
        fmt::format("{} ({})", lang::tr(c.english, "Composants", "Components"), components.size());
    ImGui::PushID("components-section");
    header_section(p, title, layout.components_open, [&] {
        for (std::size_t i = 0; i < components.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            component_row(c.english, p, components[i], i, a);
            ImGui::PopID();
        }
        // The tools row.
        a.snap = common::palette_button(p, lang::tr(c.english, "Replacer sur les ancres", "Snap to anchors")).clicked;
        ImGui::SameLine(0.f, theme::item_spacing.x);
        a.decompose = common::palette_button(p, lang::tr(c.english, "Décomposer", "Decompose")).clicked;
    });
    ImGui::PopID();
    return a;
}

MultiActions draw_multi_selection(bool english, const theme::Palette& p, std::size_t count) {
    MultiActions a;
    section_frame([&] { a = multi_selection_body(english, p, count); });
    return a;
}

}  // namespace quillery::ui::inspector
