// The right dock's tabs per view and the application of what its tabs ask (the dock and the
// Edit view's Layers and History tabs: app/ui/dock).
#include <algorithm>
#include <chrono>
#include <cmath>

#include <fmt/format.h>

#include "app/app/app.h"
#include "app/ui/board/commands.h"
#include "app/app/dock.h"
#include "app/ui/poster/glue.h"
#include "app/app/commands/commands.h"
#include "app/ui/preview_session/preview_session.h"
#include "app/app/frame_parts.h"
#include "app/app/inspector.h"
#include "app/lang/lang.h"
#include "app/ui/dock/dock.h"
#include "app/ui/side/side.h"
#include "core/interp/interp.h"
#include "core/model/glyph.h"

namespace quillery::app {

// The number identifies the view to the dock. Each view has its own, and 7 belongs to none of
// them.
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
    // Reached only for a value outside the cases above. The switch has no default, so a compiler
    // can warn when a view is added without a slot.
    return 0;
}

// The order of the labels matters: the bodies receive the position of the selected tab, and
// lower_tab_body branches on it. Moving a label here means moving its branch there.
DockTabs dock_tabs(bool english, View view, bool liquid) {
    using Pair = std::pair<const char*, const char*>;  // French, English
    auto pick = [english](std::initializer_list<Pair> pairs) {
        std::vector<std::string> out;
        for (const auto& [fr, en] : pairs) out.emplace_back(lang::tr(english, fr, en));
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
            // Both lists have three labels, so a selected position stays in range when the liquid
            // tool is taken up or put down.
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

// The condition is the same as for tall_upper in dock_panel. The two must change together, or the
// computed heights would differ from those drawn.
ui::dock::Heights dock_heights(View view, float h) {
    return ui::dock::heights(view == View::Preview || view == View::Cross, h);
}

// Adds a layer to the glyph at a position between masters and opens it for editing. A glyph index
// out of range or a position already taken gives false, with no undo step and no change.
bool add_intermediate_layer(Session& session, std::size_t glyph_index, const model::Location& location) {
    model::Font& font = session.doc().font;
    if (glyph_index >= font.glyphs.size()) return false;
    if (layer_position_occupied(font, font.glyphs[glyph_index], location)) return false;
    const std::string key = model::brace_key(location);
    // The checkpoint comes after the refusals and before the first change, so the history gets a
    // step only for a real addition, and that step holds the font without the new layer.
    session.checkpoint_font(lang::tr(session.english, "Calque intermédiaire", "Intermediate layer"));
    model::Glyph& glyph = font.glyphs[glyph_index];
    // The new layer starts as the shape interpolated at that location. If that cannot be computed,
    // it is a copy of the current master's layer, and an empty layer if the glyph has none there.
    std::optional<model::Layer> layer = interp::Interpolator::make(font).layer(glyph, location);
    if (!layer) {
        auto it = glyph.layers.find(session.doc().master_id);
        layer = it != glyph.layers.end() ? it->second : model::Layer{};
    }
    // emplace does not replace a layer already stored under this key.
    glyph.layers.emplace(key, std::move(*layer));
    // Makes the new layer the one being edited. The selection is cleared next, since it was made
    // on the layer shown before.
    session.doc().layer_override = key;
    session.doc().edit_view.clear_selection();
    session.touch();
    return true;
}

// Removes a layer by its key. An unknown glyph or key gives false before the checkpoint, so it
// leaves no step in the history.
bool delete_intermediate_layer(Session& session, std::size_t glyph_index, const std::string& key) {
    model::Font& font = session.doc().font;
    if (glyph_index >= font.glyphs.size()) return false;
    if (!font.glyphs[glyph_index].layers.contains(key)) return false;
    session.checkpoint_font(lang::tr(session.english, "Supprimer un calque intermédiaire", "Delete intermediate layer"));
    model::Glyph& glyph = font.glyphs[glyph_index];
    glyph.layers.erase(glyph.layers.find(key));
    // The key is read again here, after the erase, so a caller must not pass a reference to the
    // map's own key. If the deleted layer was the one being edited, the override is dropped.
    if (session.doc().layer_override == key) session.doc().layer_override.reset();
    session.doc().edit_view.clear_selection();
    session.touch();
    return true;
}

namespace {

// Each early return leaves the remaining counts at their initial values, so the figures gathered
// up to that point still hold.
ui::side::CanvasLayerCounts layer_counts(const Session& session) {
    ui::side::CanvasLayerCounts c;
    const Document& d = session.doc();
    const model::Font& font = d.font;
    c.masters = font.masters.size();
    // Counted before looking for an open glyph, because these guides belong to the master and
    // exist without one.
    if (const model::Master* master = font.master(d.master_id)) c.master_guides = master->guides.size();
    const auto g = session.open_glyph();
    if (!g) return c;
    const model::Glyph& glyph = font.glyphs[*g];
    c.has_glyph = true;
    c.colour_layers = glyph.color_layers.size();
    // Only the first scan bearing the glyph's name is considered, even if it has no image.
    for (const model::ScanGlyph& scan : font.scans) {
        if (scan.name != glyph.name) continue;
        c.scan = scan.image.has_value();
        break;
    }
    // The counts describe the current master's layer, even while an intermediate layer is being
    // edited.
    auto it = glyph.layers.find(d.master_id);
    if (it == glyph.layers.end()) return c;
    const model::Layer& layer = it->second;
    c.contours = layer.contours.size();
    // Nodes are summed over the contours: one of 4 and one of 12 give 16.
    for (const model::Contour& contour : layer.contours) c.nodes += contour.nodes.size();
    c.components = layer.components.size();
    c.background = layer.background.size();
    c.layer_guides = layer.guides.size();
    return c;
}

// The settings' canvas switches in the Layers tab's row order.
std::array<bool*, 10> canvas_switches(settings::Settings& s) {
    // Position is the only link between a row and its setting, index 3 being ghost_always for
    // example. A change of order here must be matched by the tab that draws the rows.
    return {&s.show_fill,    &s.show_color,      &s.show_ghost,  &s.ghost_always, &s.show_scan,
            &s.show_masters, &s.show_background, &s.show_guides, &s.show_metrics, &s.show_coords};
}

// The Layers tab (app/ui/dock): a changed switch is saved with the settings; the layer
// choice, a deletion and an addition are applied in that order.
void canvas_layers_tab(App& app) {
    const ui::side::CanvasLayerCounts counts = layer_counts(app);
    const std::array<bool*, 10> flags = canvas_switches(app.settings);
    Document& d = app.doc();
    ui::dock::LayersContext context{.palette = &app.palette,
                                    .english = app.english,
                                    .counts = &counts,
                                    .font = &d.font,
                                    .master_id = d.master_id,
                                    .layer_override = d.layer_override};
    // The tab works on copies of the switches. The settings change only if it returns a new set,
    // which is written back through the same pointers in the same order.
    for (std::size_t i = 0; i < flags.size(); ++i) context.switches[i] = *flags[i];
    const auto g = app.open_glyph();
    // The glyph is passed only when the font has axes, since an intermediate layer is a position
    // along them.
    if (g && !d.font.axes.empty()) context.glyph = *g;
    const ui::dock::LayersActions actions = ui::dock::draw_layers(context, app.dock);
    if (actions.switches) {
        for (std::size_t i = 0; i < flags.size(); ++i) *flags[i] = (*actions.switches)[i];
        // In automation mode the switches still change in memory, but the settings file is not
        // written. A failed save is ignored and the new switches stay in force.
        if (!automation_mode.load()) (void)app.settings.save();
    }
    // The switches above apply without an open glyph, while the layer actions below need one.
    if (!g) return;
    // Because the addition runs last, its key is the one left in the override if a choice and an
    // addition arrive together.
    if (actions.layer_override) app.doc().layer_override = *actions.layer_override;
    if (actions.delete_layer) app::delete_intermediate_layer(app, *g, *actions.delete_layer);
    if (actions.add_layer) app::add_intermediate_layer(app, *g, *actions.add_layer);
}

// The History tab (app/ui/dock): undo, redo or a jump to a state of the list.
void history_tab(App& app) {
    const Document& d = app.doc();
    const auto now = app.services.clock->now();
    // An entry stamped later than the present, as after the clock was set back, counts as 0
    // seconds old. Without this test, -5 would become a huge unsigned number.
    auto age = [&](const UndoEntry& e) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - e.time).count();
        return ui::side::relative_time(app.english, elapsed > 0 ? static_cast<std::uint64_t>(elapsed) : 0);
    };
    // Labels and ages are parallel lists: position i in both describes the same entry, so they
    // must be filled together.
    std::vector<std::string> undo_labels, undo_ages, redo_labels, redo_ages;
    for (const UndoEntry& e : d.undo) {
        undo_labels.push_back(e.label);
        undo_ages.push_back(age(e));
    }
    for (const UndoEntry& e : d.redo) {
        redo_labels.push_back(e.label);
        redo_ages.push_back(age(e));
    }
    // The drawing receives a pointer to these rows, so they must stay alive until draw_history has
    // returned.
    const auto rows = ui::side::history_targets(app.english, undo_labels, undo_ages, redo_labels, redo_ages);
    const ui::dock::HistoryActions actions =
        ui::dock::draw_history({.palette = &app.palette, .english = app.english, .undo = d.undo.size(), .redo = d.redo.size(), .rows = &rows});
    // Applied after drawing, because undo, redo and a jump change the very lists the rows were
    // made from.
    if (actions.undo) app.undo_and_refresh();
    if (actions.redo) app.redo_and_refresh();
    if (actions.go_to) app.go_to_history(*actions.go_to);
}

// The content of the selected upper and lower dock tab of the current view.
void upper_tab_body(App& app, std::size_t tab) { app::inspector(app, tab); }

// The tab number is a position in the lower list of dock_tabs. Where a view has two lower tabs, 0
// is the first and any other value selects the second.
void lower_tab_body(App& app, std::size_t tab) {
    // The other views' lower tabs stay empty until their panels land.
    switch (app.doc().view) {
        case View::Edit:
            if (tab == 0) {
                canvas_layers_tab(app);
            } else {
                history_tab(app);
            }
            break;
        case View::Font:
            if (tab == 0) {
                ui::side::category_filter(app);
            } else {
                ui::side::masters_list(app, app.info);
            }
            break;
        // The preview reports a command by its identifier, and the callback fires it through the
        // command table like any other. It captures the application by reference, so it is meant
        // for use during this call.
        case View::Preview: ui::preview::show_dock_lower(app, [&app](std::string_view id) { commands::fire(app, id); }); break;
        // Both views have a single lower tab, so the tab number is not looked at.
        case View::Cross:
        case View::Lab: ui::side::masters_list(app, app.info); break;
        case View::Collisions:
            if (tab == 0) ui::collide::features_section(app);
            else ui::collide::log_section(app, app.collide);
            break;
        case View::Board:
            if (tab == 0) ui::board::objects_list(app);
            else ui::board::export_tab(app);
            break;
        case View::Poster:
            if (tab == 0) ui::poster::layers_tab(app, app.poster_state);
            else ui::poster::export_tab(app, app.poster_state);
            break;
        default: break;
    }
}

}  // namespace

// Joins the pieces above for one frame: the labels for the current view, the slot, and the two
// callbacks that draw whichever tabs are selected.
void dock_panel(const theme::Palette& p, App& app) {
    const View view = app.doc().view;
    const ui::editview::EditView& ev = app.doc().edit_view;
    // The liquid labels need both the tool and a view outside board mode. They affect only the
    // Edit view, as the other views ignore this flag.
    const DockTabs tabs = dock_tabs(app.english, view, ev.tool == ui::editview::Tool::Liquid && !ev.board_mode);
    // The context holds addresses of the palette and of the local tab lists, and its callbacks
    // refer to the application. It is valid only within this function and must not be kept by the
    // dock.
    ui::dock::Context context{.palette = &p,
                              .slot = tabs.slot,
                              .upper = &tabs.upper,
                              .lower = &tabs.lower,
                              .tall_upper = view == View::Preview || view == View::Cross,
                              .upper_body = [&app](std::size_t tab) { upper_tab_body(app, tab); },
                              .lower_body = [&app](std::size_t tab) { lower_tab_body(app, tab); }};
    ui::dock::draw(context, app.dock);
}

}  // namespace quillery::app
