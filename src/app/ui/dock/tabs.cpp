// The Edit view's lower dock tabs: the canvas layers with the glyph's intermediate layers,
// and the undo history.
#include <fmt/format.h>
#include <imgui.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/dock/dock.h"
#include "app/ui/side/side.h"
#include "core/interp/interp.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::ui::dock {

namespace {

// A frame with inner margins: `x` left and right, `y` above and below.
template <class F>
void margins(float x, float y, F&& body) {
    // Each Dummy is an item of its own, so the style's item spacing adds to `y`: with the bodies'
    // 4 points of spacing and a `y` of 8, the body starts 12 points below the Dummy's top.
    ImGui::Dummy(ImVec2(0.f, y));
    // The indent stays on the window until it is undone, so Unindent must get the same `x` and
    // `body` must not leave an indent of its own behind.
    ImGui::Indent(x);
    body();
    ImGui::Unindent(x);
    ImGui::Dummy(ImVec2(0.f, y));
}

// The glyph's intermediate layers: switch, delete, and add at a chosen position.
void intermediate_layers(const LayersContext& context, State& state, LayersActions& actions) {
    // Font and glyph are dereferenced unchecked: draw_layers calls this only when both are given.
    // The glyph index may still lie past the font's list, and then nothing is drawn.
    const theme::Palette& p = *context.palette;
    const model::Font& font = *context.font;
    const std::size_t glyph_index = *context.glyph;
    if (glyph_index >= font.glyphs.size()) return;
    // The choice is made on a copy, so that the rows after a click show it in this frame.
    std::optional<std::string> override_key = context.layer_override;
    common::section_title(p, lang::tr(context.english, "Calques intermédiaires", "Intermediate layers"));
    const model::Master* master = font.master(context.master_id);
    const std::string master_text = fmt::format("Master {}", master ? master->name : std::string());
    // An empty key stands for the master's own drawing, so this button shows as selected exactly
    // when no intermediate layer is being edited.
    if (common::selectable_button(!override_key.has_value(), master_text).clicked) override_key.reset();
    std::optional<std::string> delete_request;
    for (const std::string& key : interp::brace_layers(font.glyphs[glyph_index].layers))
        side::intermediate_layer_row(context.english, override_key, key, p[theme::SecondaryText], delete_request);
    // Going back to the master sets the outer optional with an empty inner one, which the caller
    // can tell from an untouched choice, where the outer one stays empty.
    if (override_key != context.layer_override) actions.layer_override = override_key;
    actions.delete_layer = std::move(delete_request);

    ImGui::Dummy(ImVec2(0.f, 4.f));
    common::tinted_label(p, lang::tr(context.english, "Nouveau calque à la position\u00a0:", "New layer at position:"));
    std::optional<model::Location> fallback;
    // A master that is not found, or that has no location, leaves the fields without a fallback.
    if (master && !master->location.empty()) fallback = master->location;
    const std::vector<model::Axis>& axes = font.axes;
    side::axis_position_fields(axes, state.new_layer_position, fallback, p[theme::SecondaryText]);
    // Computed after the fields are drawn, so the key on the button, the occupied test and the
    // position handed back all come from the same values.
    const model::Location location = new_layer_location(axes, state.new_layer_position);
    const std::string key = model::brace_key(location);
    const bool occupied = layer_position_occupied(font, font.glyphs[glyph_index], location);
    const std::string_view taken = lang::tr(context.english,
                                            "Un master ou un calque occupe déjà cette position\u00a0: changez une "
                                            "valeur d’axe.",
                                            "A master or a layer already sits at this position: change an axis value.");
    ImGui::BeginDisabled(occupied);
    const common::Response add =
        common::palette_button(p, fmt::format("{} {}", lang::tr(context.english, "Ajouter", "Add"), key));
    ImGui::EndDisabled();
    // ImGui reports a disabled item as not hovered unless this flag is given. The test concerns
    // the last item submitted, so it has to follow the button directly.
    if (occupied && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%.*s", static_cast<int>(taken.size()), taken.data());
    if (add.clicked && !occupied) actions.add_layer = location;
    if (occupied) common::tinted_label(p, taken);
    common::paragraph(p, lang::tr(context.english,
                                  "Un calque intermédiaire ne vaut que pour ce glyphe\u00a0; il s’exporte comme une "
                                  "source du designspace limitée à ce glyphe et compte dans la fonte variable.",
                                  "An intermediate layer applies to this glyph only; it is exported as a designspace "
                                  "source limited to this glyph and counts in the variable font."));
}

}  // namespace

// Walks the axes rather than `position`, so a value kept for a tag this font lacks is ignored.
// With wght (default 400) and wdth (default 100), a position holding only wght 650 gives wght 650,
// wdth 100.
model::Location new_layer_location(const std::vector<model::Axis>& axes, const std::map<std::string, double>& position) {
    model::Location out;
    for (const model::Axis& axis : axes) {
        auto it = position.find(axis.tag);
        out[axis.tag] = it == position.end() ? axis.default_ : it->second;
    }
    return out;
}

// Layers are compared by their key text, masters by exact values. A master counts only when it has
// as many axes as `location` and the same value on each; an empty location therefore matches a
// master whose location is empty too.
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

LayersActions draw_layers(const LayersContext& context, State& state) {
    const theme::Palette& p = *context.palette;
    LayersActions actions;
    CanvasSwitches switches = context.switches;
    std::vector<bool*> show;
    // The pointers lead into the local copy, which must outlive the rows built from them; the
    // context's own switches stay as they were, and the copy is handed back only when the list
    // reports a change.
    for (bool& flag : switches) show.push_back(&flag);
    const auto rows = side::canvas_layer_rows(context.english, *context.counts, show);
    if (side::canvas_layer_list(context.english, p, rows)) actions.switches = switches;
    margins(10.f, 8.f, [&] {
        common::paragraph(p, lang::tr(context.english,
                                      "L’œil masque ou montre chaque couche du canevas\u00a0; le dessin reste "
                                      "toujours modifiable.",
                                      "The eye hides or shows each canvas layer; the drawing always stays editable."));
    });
    if (context.glyph && context.font) margins(10.f, 8.f, [&] { intermediate_layers(context, state, actions); });
    return actions;
}

HistoryActions draw_history(const HistoryContext& context) {
    HistoryActions actions;
    side::HistoryAction header;
    margins(0.f, 0.f, [&] { header = side::history_header(context.english, *context.palette, context.undo, context.redo); });
    actions.undo = header.undo;
    actions.redo = header.redo;
    side::history_rows(context.english, *context.rows, context.undo, *context.palette, actions.go_to);
    return actions;
}

}  // namespace quillery::ui::dock
