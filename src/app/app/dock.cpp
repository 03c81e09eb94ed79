// The right dock's tabs per view (its frame: app/ui/dock), the Edit view's canvas layers,
// intermediate layers and undo history.
#include <algorithm>
#include <chrono>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/app/app.h"
#include "app/app/dock.h"
#include "app/app/poster.h"
#include "app/app/preview.h"
#include "app/app/frame_parts.h"
#include "app/app/inspector.h"
#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/dock/dock.h"
#include "app/ui/side/side.h"
#include "core/interp/interp.h"

namespace quillery::app {

std::size_t dock_slot(View view) {
    switch (view) {
        case View::Font: return 0;
        case View::Edit: return 1;
        case View::Preview: return 2;
        case View::Cross: return 3;
        case View::Collisions: return 4;
        case View::Lab: return 5;
        case View::Poster: return 6;
        case View::Board: return 8;
    }
    return 0;
}

DockTabs dock_tabs(View view, bool liquid) {
    using Pair = std::pair<const char*, const char*>;  // French, English
    auto pick = [](std::initializer_list<Pair> pairs) {
        std::vector<std::string> out;
        for (const auto& [fr, en] : pairs) out.emplace_back(lang::tr(fr, en));
        return out;
    };
    DockTabs tabs;
    tabs.slot = dock_slot(view);
    switch (view) {
        case View::Font:
            tabs.upper = pick({{"Glyphe", "Glyph"}, {"Infos de fonte", "Font info"}});
            tabs.lower = pick({{"Catégories", "Categories"}, {"Masters", "Masters"}});
            break;
        case View::Edit:
            tabs.upper = liquid ? pick({{"Résultat", "Result"}, {"Glyphes", "Glyphs"}, {"Masters", "Masters"}})
                                : pick({{"Propriétés", "Properties"}, {"Glyphe", "Glyph"}, {"Masters", "Masters"}});
            tabs.lower = pick({{"Calques", "Layers"}, {"Historique", "History"}});
            break;
        case View::Preview:
            tabs.upper = pick({{"Texte", "Text"}, {"Axes et features", "Axes and features"}});
            tabs.lower = pick({{"Compilation", "Build"}});
            break;
        case View::Cross:
            tabs.upper = pick({{"Croisement", "Crossing"}});
            tabs.lower = pick({{"Masters", "Masters"}});
            break;
        case View::Collisions:
            tabs.upper = pick({{"Paire", "Pair"}, {"Langues", "Languages"}});
            tabs.lower = pick({{"Features", "Features"}, {"Journal", "Log"}});
            break;
        case View::Lab:
            tabs.upper = pick({{"Résultat", "Result"}, {"Glyphes", "Glyphs"}});
            tabs.lower = pick({{"Masters", "Masters"}});
            break;
        case View::Poster:
            tabs.upper = pick({{"Élément", "Element"}, {"Page", "Page"}});
            tabs.lower = pick({{"Calques", "Layers"}, {"Export", "Export"}});
            break;
        case View::Board:
            tabs.upper = pick({{"Objet", "Object"}, {"Planche", "Board"}});
            tabs.lower = pick({{"Objets", "Objects"}, {"Export", "Export"}});
            break;
    }
    return tabs;
}

ui::dock::Heights dock_heights(View view, float h) {
    return ui::dock::heights(view == View::Preview || view == View::Cross, h);
}

void dock_panel(const theme::Palette& p, App& app) {
    const View view = app.doc().view;
    const ui::editview::EditView& ev = app.doc().edit_view;
    const DockTabs tabs = dock_tabs(view, ev.tool == ui::editview::Tool::Liquid && !ev.board_mode);
    ui::dock::Context context{.palette = &p,
                              .slot = tabs.slot,
                              .upper = &tabs.upper,
                              .lower = &tabs.lower,
                              .tall_upper = view == View::Preview || view == View::Cross,
                              .upper_body = [&app](std::size_t tab) { ui::side::upper_tab_body(app, tab); },
                              .lower_body = [&app](std::size_t tab) { ui::side::lower_tab_body(app, tab); }};
    ui::dock::draw(context, app.dock);
}

model::Location new_layer_location(const std::vector<model::Axis>& axes, const std::map<std::string, double>& position) {
    model::Location out;
    for (const model::Axis& axis : axes) {
        auto it = position.find(axis.tag);
        out[axis.tag] = it == position.end() ? axis.default_ : it->second;
    }
    return out;
}

bool layer_position_occupied(const model::Font& font, const model::Glyph& glyph, const model::Location& location) {
    const std::string key = model::brace_key(location);
    for (const std::string& existing : interp::brace_layers(glyph.layers))
        if (existing == key) return true;
    for (const model::Master& master : font.masters) {
        if (master.location.size() != location.size()) continue;
        bool same = true;
        for (const auto& [tag, value] : location) {
            auto it = master.location.find(tag);
            if (it == master.location.end() || it->second != value) {
                same = false;
                break;
            }
        }
        if (same) return true;
    }
    return false;
}

bool App::add_intermediate_layer(std::size_t glyph_index, const model::Location& location) {
    model::Font& font = doc().font;
    if (glyph_index >= font.glyphs.size()) return false;
    if (layer_position_occupied(font, font.glyphs[glyph_index], location)) return false;
    const std::string key = model::brace_key(location);
    checkpoint_font(lang::tr("Calque intermédiaire", "Intermediate layer"));
    model::Glyph& glyph = font.glyphs[glyph_index];
    std::optional<model::Layer> layer = interp::Interpolator::make(font).layer(glyph, location);
    if (!layer) {
        auto it = glyph.layers.find(doc().master_id);
        layer = it != glyph.layers.end() ? it->second : model::Layer{};
    }
    glyph.layers.emplace(key, std::move(*layer));
    doc().layer_override = key;
    doc().edit_view.clear_selection();
    touch();
    return true;
}

bool App::delete_intermediate_layer(std::size_t glyph_index, const std::string& key) {
    model::Font& font = doc().font;
    if (glyph_index >= font.glyphs.size()) return false;
    if (!font.glyphs[glyph_index].layers.contains(key)) return false;
    checkpoint_font(lang::tr("Supprimer un calque intermédiaire", "Delete intermediate layer"));
    model::Glyph& glyph = font.glyphs[glyph_index];
    glyph.layers.erase(glyph.layers.find(key));
    if (doc().layer_override == key) doc().layer_override.reset();
    doc().edit_view.clear_selection();
    touch();
    return true;
}

}  // namespace quillery::app

namespace quillery::ui::side {

namespace common = ui::common;
using app::App;

namespace {

// A frame with inner margins: `x` left and right, `y` above and below.
template <class F>
void margins(float x, float y, F&& body) {
    ImGui::Dummy(ImVec2(0.f, y));
    ImGui::Indent(x);
    body();
    ImGui::Unindent(x);
    ImGui::Dummy(ImVec2(0.f, y));
}

CanvasLayerCounts layer_counts(const App& app) {
    CanvasLayerCounts c;
    const app::Document& d = app.doc();
    const model::Font& font = d.font;
    c.masters = font.masters.size();
    if (const model::Master* master = font.master(d.master_id)) c.master_guides = master->guides.size();
    const auto g = app.open_glyph();
    if (!g) return c;
    const model::Glyph& glyph = font.glyphs[*g];
    c.has_glyph = true;
    c.colour_layers = glyph.color_layers.size();
    for (const model::ScanGlyph& scan : font.scans) {
        if (scan.name != glyph.name) continue;
        c.scan = scan.image.has_value();
        break;
    }
    auto it = glyph.layers.find(d.master_id);
    if (it == glyph.layers.end()) return c;
    const model::Layer& layer = it->second;
    c.contours = layer.contours.size();
    for (const model::Contour& contour : layer.contours) c.nodes += contour.nodes.size();
    c.components = layer.components.size();
    c.background = layer.background.size();
    c.layer_guides = layer.guides.size();
    return c;
}

void canvas_layers_tab(App& app) {
    const theme::Palette& p = app.palette;
    settings::Settings& s = app.settings;
    const std::vector<bool*> show = {&s.show_fill,    &s.show_color,      &s.show_ghost,  &s.ghost_always, &s.show_scan,
                                     &s.show_masters, &s.show_background, &s.show_guides, &s.show_metrics, &s.show_coords};
    const auto rows = canvas_layer_rows(layer_counts(app), show);
    if (canvas_layer_list(p, rows) && !app::automation_mode.load()) (void)s.save();
    margins(10.f, 8.f, [&] {
        common::paragraph(p, lang::tr("L’œil masque ou montre chaque couche du canevas\u00a0; le dessin reste "
                                      "toujours modifiable.",
                                      "The eye hides or shows each canvas layer; the drawing always stays editable."));
    });
    const auto g = app.open_glyph();
    if (g && !app.doc().font.axes.empty()) margins(10.f, 8.f, [&] { intermediate_layers(p, app, *g); });
}

void history_tab(App& app) {
    const app::Document& d = app.doc();
    HistoryAction action;
    margins(0.f, 0.f, [&] { action = history_header(app.palette, d.undo.size(), d.redo.size()); });
    const auto now = app.services.clock->now();
    auto age = [&](const app::UndoEntry& e) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - e.time).count();
        return relative_time(elapsed > 0 ? static_cast<std::uint64_t>(elapsed) : 0);
    };
    std::vector<std::string> undo_labels, undo_ages, redo_labels, redo_ages;
    for (const app::UndoEntry& e : d.undo) {
        undo_labels.push_back(e.label);
        undo_ages.push_back(age(e));
    }
    for (const app::UndoEntry& e : d.redo) {
        redo_labels.push_back(e.label);
        redo_ages.push_back(age(e));
    }
    const auto rows = history_targets(undo_labels, undo_ages, redo_labels, redo_ages);
    std::optional<std::size_t> requested;
    history_rows(rows, d.undo.size(), app.palette, requested);
    if (action.undo) app.undo_and_refresh();
    if (action.redo) app.redo_and_refresh();
    if (requested) app.go_to_history(*requested);
}

}  // namespace

void intermediate_layers(const theme::Palette& p, App& app, std::size_t glyph_index) {
    model::Font& font = app.doc().font;
    if (glyph_index >= font.glyphs.size()) return;
    std::optional<std::string>& override_key = app.doc().layer_override;
    common::section_title(p, lang::tr("Calques intermédiaires", "Intermediate layers"));
    const model::Master* master = font.master(app.doc().master_id);
    const std::string master_text = fmt::format("Master {}", master ? master->name : std::string());
    if (common::selectable_button(!override_key.has_value(), master_text).clicked) override_key.reset();
    std::optional<std::string> delete_request;
    for (const std::string& key : interp::brace_layers(font.glyphs[glyph_index].layers))
        intermediate_layer_row(override_key, key, p[theme::SecondaryText], delete_request);
    if (delete_request) app.delete_intermediate_layer(glyph_index, *delete_request);

    ImGui::Dummy(ImVec2(0.f, 4.f));
    common::tinted_label(p, lang::tr("Nouveau calque à la position\u00a0:", "New layer at position:"));
    std::optional<model::Location> fallback;
    if (master && !master->location.empty()) fallback = master->location;
    const std::vector<model::Axis> axes = font.axes;
    axis_position_fields(axes, app.new_layer_position, fallback, p[theme::SecondaryText]);
    const model::Location location = app::new_layer_location(axes, app.new_layer_position);
    const std::string key = model::brace_key(location);
    const bool occupied = app::layer_position_occupied(font, font.glyphs[glyph_index], location);
    const std::string_view taken = lang::tr("Un master ou un calque occupe déjà cette position\u00a0: changez une "
                                            "valeur d’axe.",
                                            "A master or a layer already sits at this position: change an axis value.");
    ImGui::BeginDisabled(occupied);
    const common::Response add = common::palette_button(p, fmt::format("{} {}", lang::tr("Ajouter", "Add"), key));
    ImGui::EndDisabled();
    if (occupied && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%.*s", static_cast<int>(taken.size()), taken.data());
    if (add.clicked && !occupied) app.add_intermediate_layer(glyph_index, location);
    if (occupied) common::tinted_label(p, taken);
    common::paragraph(p, lang::tr("Un calque intermédiaire ne vaut que pour ce glyphe\u00a0; il s’exporte comme une "
                                  "source du designspace limitée à ce glyphe et compte dans la fonte variable.",
                                  "An intermediate layer applies to this glyph only; it is exported as a designspace "
                                  "source limited to this glyph and counts in the variable font."));
}

void upper_tab_body(App& app, std::size_t tab) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6.f, 4.f));
    inspector(app, tab);
    ImGui::PopStyleVar();
}

void lower_tab_body(App& app, std::size_t tab) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6.f, 4.f));
    // The other views' lower tabs stay empty until their panels land.
    switch (app.doc().view) {
        case app::View::Edit:
            if (tab == 0) {
                canvas_layers_tab(app);
            } else {
                history_tab(app);
            }
            break;
        case app::View::Font:
            if (tab == 0) {
                category_filter(app);
            } else {
                masters_list(app);
            }
            break;
        case app::View::Preview: app::preview_dock_lower(app); break;
        case app::View::Cross:
        case app::View::Lab: masters_list(app); break;
        case app::View::Collisions:
            if (tab == 0) ui::collide::features_section(app);
            else ui::collide::log_section(app);
            break;
        case app::View::Board:
            if (tab == 0) ui::board::objects_list(app);
            else ui::board::export_tab(app);
            break;
        case app::View::Poster:
            if (tab == 0) ui::poster::layers_tab(app);
            else ui::poster::export_tab(app);
            break;
        default: break;
    }
    ImGui::PopStyleVar();
}

}  // namespace quillery::ui::side

