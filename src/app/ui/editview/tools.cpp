// The tool table, the tool rail beside the canvas, the tool switch and the small texts the
// tools share (key symbols in hints, the unaligned-components message).
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>

#include "app/settings/settings.h"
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

namespace quillery::ui::editview {

std::string_view tool_hint(Tool tool, bool english) {
    switch (tool) {
        case Tool::Select:
            return english ? "Click a node, a segment or inside a contour · drag: move, marquee · {shift}: add to the selection · {alt} + click a segment: line or curve"
                           : "Clic sur un nœud, un segment ou dans un contour · glisser : déplacer, cadre · {shift} : ajoute à la sélection · {alt} + clic sur un segment : droite ou courbe";
        case Tool::Lasso:
            return english ? "Drag around the nodes to select · {shift}: add to the selection"
                           : "Glisser pour cerner les nœuds à sélectionner · {shift}\u00a0: ajoute à la sélection";
        case Tool::Pen:
            return english ? "Click: corner point · drag: curve handles · first node: close · end of an open path: continue it · Enter or Esc: finish"
                           : "Clic\u00a0: point d’angle · glisser\u00a0: poignées de courbe · premier nœud\u00a0: fermer · bout d’un tracé ouvert\u00a0: le prolonger · Entrée ou Échap\u00a0: terminer";
        case Tool::Knife:
            return english ? "Drag a line across a contour: it is cut into two closed contours"
                           : "Glisser un segment à travers un contour fermé\u00a0: là où il entre puis ressort, le contour est fendu en deux\u00a0; au-delà des deux bouts, rien n’est coupé";
        case Tool::Eraser:
            return english ? "Rub: the stroke is removed from the closed contours · skeletons stay"
                           : "Frottez\u00a0: le passage est retiré des contours fermés · les squelettes ne bougent pas";
        case Tool::ShapeBuilder:
            return english ? "Click an overlap: the closed contours there merge · {alt} + click: the shared area is removed (a single contour: deleted)"
                           : "Clic dans un chevauchement\u00a0: les contours fermés qui s’y superposent fusionnent · {alt} + clic\u00a0: la zone commune est retirée (un seul contour\u00a0: supprimé)";
        case Tool::Rotate:
            return english ? "Drag around the selection centre · {shift}: 15° steps"
                           : "Glisser autour du centre de la sélection · {shift}\u00a0: pas de 15°";
        case Tool::Scale:
            return english ? "Drag from the selection centre · {alt}: free x and y scale"
                           : "Glisser depuis le centre de la sélection · {alt}\u00a0: échelle libre en x et y";
        case Tool::Rect:
        case Tool::Ellipse:
            return english ? "Drag to draw · {shift}: square or circle" : "Glisser pour tracer · {shift}\u00a0: carré ou cercle";
        case Tool::Polygon:
            return english ? "Drag from the centre · {shift}: first vertex up, 15° steps"
                           : "Glisser depuis le centre · {shift}\u00a0: premier sommet en haut, pas de 15°";
        case Tool::Text:
            return english ? "Type text · arrows: caret · {alt} + arrows: kern the pair"
                           : "Tapez du texte · flèches\u00a0: curseur · {alt} + flèches\u00a0: crénage de la paire";
        case Tool::Measure:
            return english ? "Drag between two points to measure" : "Glisser entre deux points pour mesurer";
        case Tool::Hand:
            return english ? "Drag to pan · the space bar does it with any tool"
                           : "Glisser pour déplacer la vue · la barre d’espace le fait avec n’importe quel outil";
        case Tool::Zoom:
            return english ? "Click: zoom in · {alt} + click: zoom out · pinch or {cmd} + wheel: continuous zoom"
                           : "Clic\u00a0: agrandir · {alt} + clic\u00a0: réduire · pincer ou {cmd} + molette\u00a0: zoom continu";
        default: return {};
    }
}

std::optional<std::string> measure_readout(const std::optional<std::pair<Vec2d, Vec2d>>& line) {
    if (!line) return std::nullopt;
    const double dx = line->second.x - line->first.x, dy = line->second.y - line->first.y;
    const double d = std::hypot(dx, dy);
    if (!(d > 0.5)) return std::nullopt;
    auto whole = [](double v) { return std::round(v) == 0.0 ? 0.0 : std::round(v); };
    return fmt::format("{:.1f} u · Δx {:.0f} · Δy {:.0f} · {:.1f}°", d, whole(dx), whole(dy),
                       std::atan2(dy, dx) * 180.0 / 3.14159265358979323846);
}

void snap_control(const CanvasContext& ctx) {
    if (ctx.host == nullptr) return;
    settings::Settings& s = ctx.host->settings();
    const theme::Palette& p = *ctx.palette;
    const bool en = ctx.english;
    bool changed = false;
    const std::string tip = expand_key_placeholders(
        en ? "Dragged nodes and pen clicks join nearby nodes, guides, metrics and grid within 6 px · hold {ctrl}: no snapping and no rounding to whole units (tenths) · {shift}: 0, 45, 90° angles"
           : "Les nœuds glissés et les clics de plume rejoignent les nœuds, repères, métriques et grille à moins de 6\u00a0px · {ctrl} tenu\u00a0: sans aimant ni arrondi à l’unité (dixième d’unité) · {shift}\u00a0: angles 0, 45, 90°");
    if (common::with_tooltip(common::chip(p, en ? "Snap" : "Aimant", s.snap), s.snap, tip).clicked) {
        s.snap = !s.snap;
        changed = true;
    }
    ImGui::SameLine();
    if (common::icon_toggle(p, icons::Icon::ChevronDown, false, en ? "Snap targets" : "Cibles de l’aimant", 30.f).clicked) {
        ImGui::OpenPopup("##snap-targets");
    }
    if (ImGui::BeginPopup("##snap-targets")) {
        changed |= ImGui::Checkbox(en ? "Metrics" : "Métriques", &s.snap_metrics);
        changed |= ImGui::Checkbox(en ? "Guides" : "Repères", &s.snap_guides);
        changed |= ImGui::Checkbox(en ? "Nodes" : "Nœuds", &s.snap_nodes);
        changed |= ImGui::Checkbox(en ? "Grid" : "Grille", &s.snap_grid);
        changed |= ImGui::Checkbox(en ? "Italic angle" : "Angle italique", &s.snap_italic);
        changed |= ImGui::Checkbox(en ? "Show the grid" : "Afficher la grille", &s.show_grid);
        ImGui::SetNextItemWidth(90.f);
        double step = s.grid_step;
        if (ImGui::InputDouble(en ? "Grid step" : "Pas de la grille", &step, 0.0, 0.0, "%.0f")) {
            s.grid_step = std::clamp(step, 1.0, 1000.0);
            changed = true;
        }
        changed |= ImGui::Checkbox(en ? "Whole units" : "Unités entières", &s.int_coords);
        ImGui::EndPopup();
    }
    if (changed) ctx.host->save_settings();
}

void tool_options(EditView& view, const CanvasContext& ctx) {
    const theme::Palette& p = *ctx.palette;
    const bool en = ctx.english;
    for (const ToolRailEntry& entry : tool_table()) {
        if (entry.tool == view.tool) common::strong_label(p, en ? entry.english : entry.french);
    }
    if (view.tool == Tool::Liquid) return;
    auto next = [&] { ImGui::SameLine(); };
    auto divider = [&] {
        next();
        common::divider(p);
        next();
    };
    auto hint = [&](std::string_view text) { common::tinted_label(p, expand_key_placeholders(text)); };
    divider();
    switch (view.tool) {
        case Tool::Select:
        case Tool::Pen:
            snap_control(ctx);
            divider();
            hint(tool_hint(view.tool, en));
            return;
        case Tool::Brush:
        case Tool::Seam:
        case Tool::Spiro:
        case Tool::Pencil:
        case Tool::Smooth:
        case Tool::Note:
            // Their presses wait for the strokes, seams and traces they make.
            common::tinted_label(p, en ? "not available yet" : "pas encore disponible");
            return;
        case Tool::Eraser: {
            common::tinted_label(p, en ? "Radius" : "Rayon");
            next();
            ImGui::SetNextItemWidth(80.f);
            ImGui::DragScalar("##eraser-radius", ImGuiDataType_Double, &view.eraser_radius, 1.f, nullptr, nullptr, "%.0f u");
            view.eraser_radius = std::clamp(view.eraser_radius, 2.0, 300.0);
            break;
        }
        case Tool::Polygon: {
            common::tinted_label(p, en ? "Sides" : "Côtés");
            next();
            ImGui::SetNextItemWidth(60.f);
            int sides = static_cast<int>(view.polygon_sides);
            ImGui::DragInt("##polygon-sides", &sides, 0.1f, 3, 64);
            view.polygon_sides = static_cast<unsigned>(std::clamp(sides, 3, 64));
            next();
            common::tinted_label(p, en ? "Star" : "Étoile");
            next();
            ImGui::SetNextItemWidth(120.f);
            float ratio = static_cast<float>(view.star_ratio);
            if (ImGui::SliderFloat("##star-ratio", &ratio, 0.f, 0.95f, "")) view.star_ratio = ratio;
            if (ImGui::IsItemHovered()) {
                ImGui::SetTooltip("%s", en ? "0: plain polygon; else the inner radius as a fraction of the radius"
                                           : "0\u00a0: polygone plein\u00a0; sinon rayon des creux en fraction du rayon");
            }
            next();
            common::mono_label(p, view.star_ratio > 0.0 ? fmt::format("{:.0f}{}", view.star_ratio * 100.0, en ? "%" : "\u00a0%")
                                                        : std::string(en ? "off" : "non"));
            break;
        }
        case Tool::Rotate:
            if (view.drag == DragKind::Rotate) {
                common::mono_label(p, fmt::format("{:+.1f}°", view.transform_angle));
                divider();
            }
            common::tinted_label(p, "Angle");
            next();
            ImGui::SetNextItemWidth(80.f);
            ImGui::DragScalar("##rotate-step", ImGuiDataType_Double, &view.rotate_step, 0.5f, nullptr, nullptr, "%.1f°");
            next();
            if (common::palette_button(p, en ? "Apply" : "Appliquer").clicked && ctx.host != nullptr) {
                ctx.host->rotate_selection(view.rotate_step * 3.14159265358979323846 / 180.0);
            }
            divider();
            break;
        case Tool::Scale: {
            const char* pct = en ? "%" : "\u00a0%";
            if (view.drag == DragKind::Scale) {
                common::mono_label(p, fmt::format("{:.1f}{} × {:.1f}{}", view.transform_scale.x * 100.0, pct,
                                                  view.transform_scale.y * 100.0, pct));
                divider();
            }
            common::tinted_label(p, en ? "Scale" : "Échelle");
            next();
            ImGui::SetNextItemWidth(80.f);
            ImGui::DragScalar("##scale-step", ImGuiDataType_Double, &view.scale_step, 0.5f, nullptr, nullptr,
                              en ? "%.1f%%" : "%.1f\u00a0%%");
            view.scale_step = std::clamp(view.scale_step, 1.0, 1000.0);
            next();
            if (common::palette_button(p, en ? "Apply" : "Appliquer").clicked && ctx.host != nullptr) {
                ctx.host->scale_selection(view.scale_step / 100.0);
            }
            divider();
            break;
        }
        case Tool::Measure:
            if (auto readout = measure_readout(view.tool_line)) {
                common::mono_label(p, *readout);
                return;
            }
            break;
        default: break;
    }
    if (view.tool == Tool::Eraser || view.tool == Tool::Polygon) divider();
    hint(tool_hint(view.tool, en));
}

}  // namespace quillery::ui::editview
