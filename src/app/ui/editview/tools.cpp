// The tool table, the tool rail beside the canvas, the tool switch and the small texts the
// tools share (key symbols in hints, the unaligned-components message).
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>

#include "app/ui/common/common.h"
#include "app/ui/editview/editview.h"
#include "core/model/model.h"

namespace quillery::ui::editview {

using icons::Icon;

const std::vector<ToolRailEntry>& tool_table() {
    static const std::vector<ToolRailEntry> table = {
        {"V", "Sélection", Tool::Select, Icon::Pointer, "Select"},
        {"Q", "Lasso", Tool::Lasso, Icon::Lasso, "Lasso"},
        {"P", "Plume", Tool::Pen, Icon::PenNib, "Pen"},
        {"O", "Spiro", Tool::Spiro, Icon::Spiro, "Spiro"},
        {"C", "Crayon", Tool::Pencil, Icon::Pencil, "Pencil"},
        {"A", "Adoucir", Tool::Smooth, Icon::Smooth, "Smooth"},
        {"B", "Pinceau", Tool::Brush, Icon::Brush, "Brush"},
        {"Shift+L", "Liquide", Tool::Liquid, Icon::Drop, "Liquid"},
        {"E", "Couteau", Tool::Knife, Icon::Knife, "Knife"},
        {"J", "Couture", Tool::Seam, Icon::Seam, "Seam"},
        {"Shift+E", "Gomme", Tool::Eraser, Icon::Eraser, "Eraser"},
        {"Shift+M", "Constructeur de formes", Tool::ShapeBuilder, Icon::ShapeBuilder, "Shape builder"},
        {"F", "Rectangle", Tool::Rect, Icon::Rectangle, "Rectangle"},
        {"Shift+F", "Ellipse", Tool::Ellipse, Icon::Circle, "Ellipse"},
        {"G", "Polygone", Tool::Polygon, Icon::Pentagon, "Polygon"},
        {"R", "Rotation", Tool::Rotate, Icon::Rotate, "Rotate"},
        {"S", "Échelle", Tool::Scale, Icon::Scale, "Scale"},
        {"T", "Texte", Tool::Text, Icon::Text, "Text"},
        {"N", "Annotation", Tool::Note, Icon::Annotation, "Annotation"},
        {"L", "Mesure", Tool::Measure, Icon::Ruler, "Measure"},
        {"H", "Main", Tool::Hand, Icon::Hand, "Hand"},
        {"Z", "Zoom", Tool::Zoom, Icon::Zoom, "Zoom"},
    };
    return table;
}

float rail_button_size(float available_height, float spacing) {
    const float n = static_cast<float>(tool_count);
    return std::floor(std::clamp((available_height - (n - 1.f) * spacing) / n, 24.f, 30.f));
}

std::string rail_tooltip(const ToolRailEntry& entry, bool english) {
    return fmt::format("{} ({})", english ? entry.english : entry.french, common::mac_shortcut(entry.shortcut));
}

void tool_rail(EditView& view, const CanvasContext& ctx) {
    const theme::Palette p = *ctx.palette;
    const float size = rail_button_size(ImGui::GetContentRegionAvail().y, ImGui::GetStyle().ItemSpacing.y);
    for (const ToolRailEntry& entry : tool_table()) {
        const std::string tip = rail_tooltip(entry, ctx.english);
        if (common::icon_toggle(p, entry.icon, view.tool == entry.tool, tip, size).clicked) {
            select_tool(view, ctx, entry.tool);
        }
    }
}

void select_tool(EditView& view, const CanvasContext& ctx, Tool tool) {
    model::Layer* edited = nullptr;
    std::optional<std::size_t> glyph;
    if (ctx.host != nullptr) {
        model::Font& font = ctx.host->font();
        glyph = view.current_glyph_index(font);
        if (glyph) {
            auto it = font.glyphs[*glyph].layers.find(ctx.layer_id);
            if (it != font.glyphs[*glyph].layers.end()) edited = &it->second;
        }
    }
    // The contour in progress may be removed: that removal is a step of its own.
    std::optional<model::Layer> before;
    if (edited != nullptr && view.pen_contour) before = *edited;
    const bool changed = set_tool(view, tool, edited);
    if (ctx.host != nullptr) {
        if (changed && before && glyph) {
            ctx.host->commit_glyph_step(*glyph, std::move(*before), ctx.english ? "Pen" : "Plume");
            ctx.host->touch();
        }
        ctx.host->record_action(fmt::format("outil {}", tool_name(tool)));
    }
}

std::string key_symbol(std::string_view key) {
    std::string s = common::mac_shortcut(std::string(key) + "+");
    while (!s.empty() && s.back() == '+') s.pop_back();
    return s;
}

std::string expand_key_placeholders(std::string_view text) {
    std::string out(text);
    auto replace_all = [&](std::string_view from, const std::string& to) {
        std::size_t at = 0;
        while ((at = out.find(from, at)) != std::string::npos) {
            out.replace(at, from.size(), to);
            at += to.size();
        }
    };
    replace_all("{alt}", key_symbol("Alt"));
    replace_all("{shift}", key_symbol("Shift"));
    replace_all("{cmd}", key_symbol("Ctrl"));
    replace_all("{ctrl}", "\u2303");
    return out;
}

std::optional<std::string> unaligned_components_message(const std::vector<std::string>& names, bool english) {
    if (names.empty()) return std::nullopt;
    std::string joined;
    for (const std::string& n : names) {
        if (!joined.empty()) joined += ", ";
        joined += n;
    }
    return english ? fmt::format("Component unaligned (Components \u203a Aligned to snap it back): {}", joined)
                   : fmt::format("Composant désaligné (Composants \u203a Aligné pour le replacer)\u00a0: {}", joined);
}

}  // namespace quillery::ui::editview
