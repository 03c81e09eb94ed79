// The proof strip and the spacing table above the glyph editor's canvas beside the
// application: the figures they are handed, the settings the strip changes and the table's
// values set on the glyphs' layers. The drawing itself is ui/witness.
#include "app/app/witness.h"

#include <algorithm>
#include <cmath>

#include "app/app/app.h"
#include "core/edit/edit.h"
#include "core/model/model.h"

namespace quillery::ui::witness {

namespace {

void save_settings(app::App& app) {
    if (!app.automation.run() && !app::automation_mode.load()) (void)app.settings.save();
}

// `layer_id` outlives the context: the edited layer's id is kept by the caller.
Context context(app::App& app, const std::string& edited_layer_id) {
    const model::Font& font = app.doc().font;
    Context cx;
    cx.palette = &app.palette;
    cx.font = &font;
    cx.master_id = app.doc().master_id;
    cx.edited_layer_id = edited_layer_id;
    cx.current = app.doc().edit_view.current_glyph_index(font);
    cx.revision = app.revision;
    cx.meshes = &app.glyph_meshes;
    cx.witness = &app.settings.witness;
    cx.word = app.settings.witness_word;
    cx.table_shown = app.settings.witness_table;
    cx.stored_height = app.settings.witness_h;
    return cx;
}

// The value of the cell as the layer now holds it, rounded; `fallback` when it cannot be read.
double read_back(const model::Font& font, std::size_t glyph, SpacingSide side, const std::string& layer_id,
                 double fallback) {
    const SpacingCell cell = spacing_cell(font, glyph, side, layer_id);
    return cell.value ? rounded_value(*cell.value) : fallback;
}

// One value the table asked for. After a step the cell's edit goes on with the undo step it
// took and the value the layer then holds.
void apply_set(app::App& app, const SetSide& set) {
    bool undo_taken = set.undo_taken;
    set_side(app, set.glyph, set.layer_id, set.side, undo_taken, set.value);
    if (!set.step) return;
    const auto it = app.witness_table.edits.find(set.cell);
    if (it == app.witness_table.edits.end()) return;
    CellEdit& edit = it->second;
    edit.undo_taken = undo_taken;
    const double now = read_back(app.doc().font, set.glyph, set.side, set.layer_id, edit.base_value);
    if (now != edit.base_value) {
        edit.base_value = now;
        edit.text = value_text(now);
        edit.pending = edit.text;
    }
}

}  // namespace

bool set_side(app::App& app, std::size_t glyph, const std::string& layer_id, SpacingSide side, bool& undo_taken,
              double value) {
    model::Font& font = app.doc().font;
    if (glyph >= font.glyphs.size()) return false;
    auto& layers = font.glyphs[glyph].layers;
    const auto it = layers.find(layer_id);
    if (it == layers.end()) return false;
    double present = 0.0;
    if (side == SpacingSide::Width) {
        present = it->second.width;
    } else {
        const auto sb = edit::sidebearings(font, it->second, layer_id);
        if (!sb) return false;
        present = side == SpacingSide::Left ? sb->first : sb->second;
    }
    const double target = side == SpacingSide::Width ? std::max(value, 0.0) : value;
    if (std::fabs(rounded_value(present) - target) < 0.000001) return false;
    model::Layer copy = it->second;
    if (!undo_taken) {
        app.checkpoint_layer(glyph, layer_id, std::string(side_undo_label(side)));
        undo_taken = true;
    }
    switch (side) {
        case SpacingSide::Left: edit::set_lsb(font, copy, layer_id, target); break;
        case SpacingSide::Right: edit::set_rsb(font, copy, layer_id, target); break;
        case SpacingSide::Width: copy.width = target; break;
    }
    font.glyphs[glyph].layers.insert_or_assign(layer_id, std::move(copy));
    app.touch();
    return true;
}

void proof_strip(app::App& app) {
    const std::string edited = app.edit_layer_id();
    const StripActions out = draw_strip(context(app, edited));
    settings::Settings& s = app.settings;
    if (out.text) s.witness[static_cast<std::size_t>(out.text->first)] = out.text->second;
    if (out.word) s.witness_word = *out.word;
    if (out.toggle_table) s.witness_table = !s.witness_table;
    if (out.close) s.show_witness = false;
    if (out.height) s.witness_h = *out.height;
    if (out.save || out.height) save_settings(app);
}

void spacing_panel(app::App& app) {
    const std::string edited = app.edit_layer_id();
    const TableActions out = draw_table(context(app, edited), app.witness_table);
    for (const SetSide& set : out.sets) apply_set(app, set);
}

}  // namespace quillery::ui::witness
