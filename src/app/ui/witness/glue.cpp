// The proof strip and the spacing table above the glyph editor's canvas beside the
// session: the figures they are handed, the settings the strip changes and the table's
// values set on the glyphs' layers. The drawing itself is strip.cpp and table.cpp.
#include "app/ui/witness/glue.h"

#include <algorithm>
#include <cmath>

#include "core/edit/edit.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::ui::witness {

namespace {

// `layer_id` outlives the context: the edited layer's id is kept by the caller.
Context context(app::Session& session, const std::string& edited_layer_id) {
    const model::Font& font = session.doc().font;
    Context cx;
    cx.palette = &session.palette;
    cx.english = session.english;
    cx.font = &font;
    cx.master_id = session.doc().master_id;
    cx.edited_layer_id = edited_layer_id;
    cx.current = session.doc().edit_view.current_glyph_index(font);
    cx.revision = session.revision;
    cx.meshes = &session.glyph_meshes;
    cx.witness = &session.settings.witness;
    cx.word = session.settings.witness_word;
    cx.table_shown = session.settings.witness_table;
    cx.stored_height = session.settings.witness_h;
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
void apply_set(app::Session& session, TableState& table, const SetSide& set) {
    bool undo_taken = set.undo_taken;
    set_side(session, set.glyph, set.layer_id, set.side, undo_taken, set.value);
    if (!set.step) return;
    const auto it = table.edits.find(set.cell);
    if (it == table.edits.end()) return;
    CellEdit& edit = it->second;
    edit.undo_taken = undo_taken;
    const double now = read_back(session.doc().font, set.glyph, set.side, set.layer_id, edit.base_value);
    if (now != edit.base_value) {
        edit.base_value = now;
        edit.text = value_text(now);
        edit.pending = edit.text;
    }
}

}  // namespace

bool set_side(app::Session& session, std::size_t glyph, const std::string& layer_id, SpacingSide side,
              bool& undo_taken, double value) {
    model::Font& font = session.doc().font;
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
        session.checkpoint_layer(glyph, layer_id, std::string(side_undo_label(session.english, side)));
        undo_taken = true;
    }
    switch (side) {
        case SpacingSide::Left: edit::set_lsb(font, copy, layer_id, target, session.settings.backdrop_follows); break;
        case SpacingSide::Right: edit::set_rsb(font, copy, layer_id, target); break;
        case SpacingSide::Width: copy.width = target; break;
    }
    font.glyphs[glyph].layers.insert_or_assign(layer_id, std::move(copy));
    session.touch();
    return true;
}

void proof_strip(app::Session& session) {
    const std::string edited = session.edit_layer_id();
    const StripActions out = draw_strip(context(session, edited));
    settings::Settings& s = session.settings;
    if (out.text) s.witness[static_cast<std::size_t>(out.text->first)] = out.text->second;
    if (out.word) s.witness_word = *out.word;
    if (out.toggle_table) s.witness_table = !s.witness_table;
    if (out.close) s.show_witness = false;
    if (out.height) s.witness_h = *out.height;
    if (out.save || out.height) session.save_settings();
}

void spacing_panel(app::Session& session, TableState& table) {
    const std::string edited = session.edit_layer_id();
    const TableActions out = draw_table(context(session, edited), table);
    for (const SetSide& set : out.sets) apply_set(session, table, set);
}

}  // namespace quillery::ui::witness
