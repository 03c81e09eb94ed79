// The colour-layer list of a colour glyph and the texts of its colours.
#include <algorithm>
#include <cstring>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/icons/icons.h"
#include "app/ui/side/side.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::ui::side {

namespace {

constexpr float ROW_HEIGHT = 30.f;
constexpr float SWATCH = 13.f;
constexpr const char* ROW_PAYLOAD = "colour-layer-row";

theme::Rgba as_theme(const model::Rgba& c) { return theme::Rgba{c[0], c[1], c[2], c[3]}; }

// The swatch colour of an index: none for the text colour, opaque black past the palette.
std::optional<theme::Rgba> swatch_colour(std::span<const model::Rgba> colours, std::uint16_t index) {
    if (index == 0xFFFF) return std::nullopt;
    if (index >= colours.size()) return theme::Rgba{0, 0, 0, 255};
    return as_theme(colours[index]);
}

void swatch_here(const theme::Palette& p, std::optional<theme::Rgba> colour, float side) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(side, side));
    common::colour_swatch(ImGui::GetWindowDrawList(), at, ImVec2(at.x + side, at.y + side), colour, p);
}

// The six dots of the grip, `hot` while hovered or dragged.
void grip_dots(const theme::Palette& p, ImVec2 at, bool hot) {
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const ImU32 colour = p.u32(hot ? theme::Text : theme::SecondaryText);
    for (float y : {2.f, 7.f, 12.f})
        for (float x : {2.f, 7.f}) painter->AddCircleFilled(ImVec2(at.x + x, at.y + y), 1.2f, colour);
}

// The picker's popup: the text colour, then every palette colour.
void color_choice_list(bool english, const theme::Palette& p, std::span<const model::Rgba> colours, std::uint16_t current,
                       std::size_t row, ColourRowRequests& requests) {
    auto choice_row = [&](std::uint16_t index) {
        ImGui::PushID(static_cast<int>(index));
        swatch_here(p, swatch_colour(colours, index), 12.f);
        ImGui::SameLine(0.f, 6.f);
        const std::string label = palette_index_label(english, colours, index);
        if (ImGui::Selectable(label.c_str(), index == current)) requests.colour = std::pair{row, index};
        common::record_last_item(common::Role::Button, label, true, false, true);
        ImGui::PopID();
    };
    choice_row(0xFFFF);
    for (std::size_t i = 0; i < colours.size() && i < 0xFFFF; ++i) choice_row(static_cast<std::uint16_t>(i));
}

// From the right edge leftward: the remove button, then the colour picker.
void color_row_tail(bool english, const theme::Palette& p, std::size_t glyph, std::size_t row, const model::ColorLayer& layer,
                    std::span<const model::Rgba> colours, float right, ColourRowRequests& requests) {
    const float picker = 96.f;
    const float y = ImGui::GetCursorScreenPos().y;
    ImGui::SetCursorScreenPos(ImVec2(right - 24.f - 7.f - picker, y));
    const std::string face = palette_index_label(english, colours, layer.color);
    ImGui::SetNextItemWidth(picker);
    ImGui::PushID(fmt::format("color-of-{}-{}", glyph, row).c_str());
    const bool open = ImGui::BeginCombo("##colour", face.c_str());
    const std::string accessible = fmt::format("{}{} {}", lang::tr(english, "Couleur du calque", "Layer colour"),
                                               lang::colon(english), face);
    common::record_last_item(common::Role::Button, accessible, true, false, true);
    if (open) {
        color_choice_list(english, p, colours, layer.color, row, requests);
        ImGui::EndCombo();
    }
    ImGui::PopID();
    ImGui::SameLine(0.f, 7.f);
    ImGui::SetCursorScreenPos(ImVec2(right - 24.f, ImGui::GetCursorScreenPos().y));
    ImGui::PushID(static_cast<int>(row));
    const common::Response remove = common::with_tooltip(
        common::icon_button(icons::Icon::Close, p[theme::SecondaryText]), false,
        lang::tr(english, "Retirer ce calque (le glyphe reste)", "Remove this layer (the glyph stays)"));
    ImGui::PopID();
    if (remove.clicked) requests.remove = row;
}

}  // namespace

std::string palette_index_label(bool english, std::span<const model::Rgba> colours, std::uint16_t index) {
    if (index == 0xFFFF) return std::string(lang::tr(english, "Texte", "Text"));
    if (index >= colours.size()) return fmt::format("{} · ?", index);
    const model::Rgba& c = colours[index];
    std::string hex = fmt::format("{:02x}{:02x}{:02x}", c[0], c[1], c[2]);
    if (c[3] < 255) hex += fmt::format("{:02x}", c[3]);
    return fmt::format("{} · #{}", index, hex);
}

std::string fallback_summary(bool english, std::size_t contours, std::size_t components) {
    const std::string contour_text = common::contours_text(english, contours);
    if (components == 0) return contour_text;
    const std::string component_text =
        common::count_noun(english, components, "composant", "composants", "component", "components");
    if (contours == 0) return component_text;
    return fmt::format("{} · {}", contour_text, component_text);
}

void color_layer_rows(bool english, const theme::Palette& p, std::size_t glyph, const std::vector<model::ColorLayer>& layers,
                      std::span<const model::Rgba> colours, const model::Font& font,
                      std::optional<std::size_t>& selected, ColourRowRequests& requests) {
    const std::size_t n = layers.size();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(7.f, 0.f));
    for (std::size_t k = n; k-- > 0;) {
        const std::size_t i = k;
        const model::ColorLayer& layer = layers[i];
        ImGui::PushID(static_cast<int>(i));
        ImDrawList* painter = ImGui::GetWindowDrawList();
        const ImVec2 min = ImGui::GetCursorScreenPos();
        const float width = std::max(1.f, ImGui::GetContentRegionAvail().x);
        const ImVec2 max(min.x + width, min.y + ROW_HEIGHT);

        // The row's own area: selection, double-click, right-click and drops.
        ImGui::InvisibleButton("color-row", ImVec2(width, ROW_HEIGHT));
        ImGui::SetItemAllowOverlap();
        const bool row_clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);
        const bool row_double = ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
        const std::string label = palette_index_label(english, colours, layer.color);
        const std::string row_name = fmt::format("{} {} · {}", lang::tr(english, "Calque", "Layer"), layer.glyph, label);
        common::record_last_item(common::Role::Button, row_name, true, false, true);
        if (common::Element* e = common::registry().latest()) e->selected = selected == i;
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", row_name.c_str());
        // A row that gains the keyboard focus scrolls itself into view, once.
        {
            ImGuiStorage* storage = ImGui::GetStateStorage();
            const ImGuiID key = ImGui::GetItemID();
            const bool focused = ImGui::IsItemFocused();
            if (focused && !storage->GetBool(key)) ImGui::SetScrollHereY();
            storage->SetBool(key, focused);
        }
        if (ImGui::BeginPopupContextItem("color-row-menu")) {
            std::optional<std::pair<std::size_t, std::size_t>> moved;
            colour_layer_row_menu(english, i, n, moved);
            if (moved) requests.move = moved;
            ImGui::EndPopup();
        }
        if (ImGui::BeginDragDropTarget()) {
            painter->AddLine(ImVec2(min.x, min.y + 1.f), ImVec2(max.x, min.y + 1.f), p.u32(theme::Accent), 2.f);
            if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(ROW_PAYLOAD)) {
                std::size_t from = 0;
                std::memcpy(&from, payload->Data, sizeof from);
                requests.move = std::pair{from, i};
            }
            ImGui::EndDragDropTarget();
        }
        if (selected == i) {
            painter->AddRectFilled(min, max, p.u32(theme::SelectedRow));
            painter->AddLine(ImVec2(min.x + 1.f, min.y), ImVec2(min.x + 1.f, max.y), p.u32(theme::Accent), 2.f);
        }
        if (i != 0)
            painter->AddLine(ImVec2(min.x, max.y - 0.5f), ImVec2(max.x, max.y - 0.5f), p.u32(theme::Rule), 1.f);
        if (row_clicked) selected = i;
        if (row_double) requests.open = layer.glyph;

        // The content, over the row's area.
        const ImVec2 after = ImGui::GetCursorScreenPos();
        const float left = min.x + 6.f;
        const float right = max.x - 6.f;
        ImGui::SetCursorScreenPos(ImVec2(left, min.y + (ROW_HEIGHT - 14.f) / 2.f));
        ImGui::InvisibleButton("grip", ImVec2(9.f, 14.f));
        const bool grip_hot = ImGui::IsItemHovered() || ImGui::IsItemActive();
        common::record_last_item(common::Role::Button, lang::tr(english, "Glisser pour changer l’ordre (ou clic droit sur la rangée)",
                                                                "Drag to reorder (or right-click the row)"),
                                 false, true, false);
        if (grip_hot) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        if (ImGui::IsItemHovered() && !ImGui::IsItemActive())
            ImGui::SetTooltip("%s", lang::tr(english, "Glisser pour changer l’ordre (ou clic droit sur la rangée)",
                                             "Drag to reorder (or right-click the row)"));
        if (ImGui::BeginDragDropSource()) {
            ImGui::SetDragDropPayload(ROW_PAYLOAD, &i, sizeof i);
            ImGui::TextUnformatted(layer.glyph.c_str());
            ImGui::EndDragDropSource();
        }
        grip_dots(p, ImVec2(left, min.y + (ROW_HEIGHT - 14.f) / 2.f), grip_hot);

        ImGui::SetCursorScreenPos(ImVec2(left + 9.f + 7.f, min.y + (ROW_HEIGHT - SWATCH) / 2.f));
        swatch_here(p, swatch_colour(colours, layer.color), SWATCH);

        const float name_size = 11.f;
        ImGui::SetCursorScreenPos(ImVec2(left + 9.f + 7.f + SWATCH + 7.f, min.y + (ROW_HEIGHT - name_size * 1.3f) / 2.f));
        const bool exists = font.glyph_index(layer.glyph).has_value();
        common::styled_label({layer.glyph, p[exists ? theme::StrongText : theme::Error], theme::Family::Proportional, name_size});
        if (ImGui::IsItemClicked(ImGuiMouseButton_Left)) selected = i;
        if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) requests.open = layer.glyph;

        ImGui::SetCursorScreenPos(ImVec2(left, min.y + (ROW_HEIGHT - 24.f) / 2.f));
        color_row_tail(english, p, glyph, i, layer, colours, right, requests);
        ImGui::SetCursorScreenPos(after);
        ImGui::Dummy(ImVec2(0.f, 0.f));
        ImGui::PopID();
    }
    ImGui::PopStyleVar();
}

}  // namespace quillery::ui::side
