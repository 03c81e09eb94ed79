// The Seam section's side in the application: what it is handed (the seam the node selection
// designates, or the settings of the next seam) and what its actions change: the selected
// seam in every master, solved again at once (one "Seam setting" step per gesture), or the
// settings of the next seam; Sew and Unsew.
#include <algorithm>

#include "app/app/glyph_commands.h"
#include "app/app/inspector.h"
#include "app/app/seams.h"
#include "app/lang/lang.h"
#include "app/ui/editview/editview.h"
#include "app/ui/inspector/inspector.h"
#include "core/seam/seam.h"

namespace quillery::ui::side {

using app::App;

namespace {

// The parameters written back: to the settings for the next seam (saved), else to the
// selected seam in every master of the glyph, one whole-font step per gesture.
void apply_seam_params(App& app, const ui::inspector::SeamActions& a, const std::optional<model::Seam>& selected,
                       std::size_t glyph_index) {
    settings::Settings& s = app.settings;
    if (!selected) {
        s.seam_continuity = a.params.continuity == seam::Continuity::Angle     ? 0
                            : a.params.continuity == seam::Continuity::Tangent ? 1
                                                                               : 2;
        s.seam_tension = a.tension;
        s.seam_ease = a.ease;
        s.seam_live = a.params.live;
        if (!app::automation_mode.load()) (void)s.save();
        return;
    }
    // Pushed at the gesture's first change (every master may change): a slider drag is one
    // step, each click its own.
    if (app.undo_field == 0 || app.undo_field != a.changed_by->id) {
        app.checkpoint_font(lang::tr("Réglage de couture", "Seam setting"));
        app.undo_field = a.changed_by->id;
    }
    model::Font& font = app.doc().font;
    if (glyph_index < font.glyphs.size()) {
        for (auto& [id, layer] : font.glyphs[glyph_index].layers) {
            auto it = std::ranges::find_if(layer.seams, [&](const model::Seam& k) { return k.id == selected->id; });
            if (it == layer.seams.end()) continue;
            it->params = a.params;
            (void)seam::solve_seam(layer, selected->id, true);
        }
    }
    app.touch();
}

}  // namespace

void seam_stack_entry(App& app, std::size_t glyph_index, const std::string& layer_id, const model::Layer& layer) {
    ui::inspector::SeamContext context;
    context.palette = &app.palette;
    context.layer = &layer;
    context.seam_tool = app.doc().edit_view.tool == ui::editview::Tool::Seam;
    context.selected = app::selected_seam(app);
    context.params = context.selected ? context.selected->params : app::next_seam_params(app.settings);
    context.radius = app.settings.seam_radius;
    const model::Font& font = app.doc().font;
    if (glyph_index < font.glyphs.size()) {
        const auto& layers = font.glyphs[glyph_index].layers;
        if (auto it = layers.find(layer_id); it != layers.end()) context.edited = &it->second;
    }
    const ui::inspector::SeamActions a = ui::inspector::draw_seam(context, app.inspector_layout);

    if (a.radius) {
        app.settings.seam_radius = *a.radius;
        if (a.radius_released && !app::automation_mode.load()) (void)app.settings.save();
    }
    if (a.changed_by) apply_seam_params(app, a, context.selected, glyph_index);
    for (std::uint64_t id : a.ended) app.end_field_gesture(id);
    if (a.sew) app::sew_selection(app);
    if (a.unsew) app::unsew(app);
}

}  // namespace quillery::ui::side
