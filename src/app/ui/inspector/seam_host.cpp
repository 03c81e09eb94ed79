// The Seam section's side in the application: what it is handed (the seam the node selection
// designates, or the settings of the next seam) and what its actions change: the selected
// seam in every master, solved again at once (one "Seam setting" step per gesture), or the
// settings of the next seam; Sew and Unsew.
#include <algorithm>

#include "app/lang/lang.h"
#include "app/session/session.h"
#include "app/ui/editview/editview.h"
#include "app/ui/inspector/host.h"
#include "app/ui/inspector/inspector.h"
#include "core/model/glyph.h"
#include "core/seam/seam.h"

namespace quillery::ui::side {

namespace {

// The parameters written back: to the settings for the next seam (saved), else to the
// selected seam in every master of the glyph, one whole-font step per gesture.
void apply_seam_params(app::Session& session, const ui::inspector::SeamActions& a, const std::optional<model::Seam>& selected,
                       std::size_t glyph_index) {
    settings::Settings& s = session.settings;
    if (!selected) {
        s.seam_continuity = a.params.continuity == seam::Continuity::Angle     ? 0
                            : a.params.continuity == seam::Continuity::Tangent ? 1
                                                                               : 2;
        s.seam_tension = a.tension;
        s.seam_ease = a.ease;
        s.seam_live = a.params.live;
        session.save_settings();
        return;
    }
    // Pushed at the gesture's first change (every master may change): a slider drag is one
    // step, each click its own.
    if (session.undo_field == 0 || session.undo_field != a.changed_by->id) {
        session.checkpoint_font(lang::tr(session.english, "Réglage de couture", "Seam setting"));
        session.undo_field = a.changed_by->id;
    }
    model::Font& font = session.doc().font;
    if (glyph_index < font.glyphs.size()) {
        for (auto& [id, layer] : font.glyphs[glyph_index].layers) {
            auto it = std::ranges::find_if(layer.seams, [&](const model::Seam& k) { return k.id == selected->id; });
            if (it == layer.seams.end()) continue;
            it->params = a.params;
            (void)seam::solve_seam(layer, selected->id, true);
        }
    }
    session.touch();
}

}  // namespace

void seam_stack_entry(const InspectorHost& host, std::size_t glyph_index, const std::string& layer_id,
                      const model::Layer& layer) {
    app::Session& session = host.session;
    ui::inspector::SeamContext context;
    context.palette = &session.palette;
    context.english = session.english;
    context.layer = &layer;
    context.seam_tool = session.doc().edit_view.tool == ui::editview::Tool::Seam;
    context.selected = host.roads.selected_seam();
    context.params = context.selected ? context.selected->params : host.roads.next_seam_params();
    context.radius = session.settings.seam_radius;
    const model::Font& font = session.doc().font;
    if (glyph_index < font.glyphs.size()) {
        const auto& layers = font.glyphs[glyph_index].layers;
        if (auto it = layers.find(layer_id); it != layers.end()) context.edited = &it->second;
    }
    const ui::inspector::SeamActions a = ui::inspector::draw_seam(context, host.layout);

    if (a.radius) {
        session.settings.seam_radius = *a.radius;
        if (a.radius_released) session.save_settings();
    }
    if (a.changed_by) apply_seam_params(session, a, context.selected, glyph_index);
    for (std::uint64_t id : a.ended) session.end_field_gesture(id);
    if (a.sew) host.roads.sew();
    if (a.unsew) host.roads.unsew();
}

}  // namespace quillery::ui::side
