// The undo steps of a field's gesture: held at its first change, pushed once the font differs
// from it, ended when the field lets go.
#include "app/ui/inspector/fields.h"

#include <fmt/format.h>

#include "app/session/session.h"
#include "core/model/glyph.h"

namespace quillery::ui::side {

// Call before writing the new value: the snapshot copies the layer as it is now. False doesn't
// mean the edit is refused, as later changes of the same gesture return it too.
bool checkpoint_field(app::Session& session, const ui::common::Response& field, std::size_t glyph_index,
                      std::string_view label, std::optional<std::string> layer) {
    if (!field.changed) return false;
    // 0 stands for no gesture, so a field whose id is 0 never counts as already held.
    if (session.undo_field != 0 && session.undo_field == field.id) return false;
    const model::Font& font = session.doc().font;
    if (glyph_index >= font.glyphs.size()) return false;
    const model::Glyph& glyph = font.glyphs[glyph_index];
    std::string layer_id = layer ? std::move(*layer) : session.edit_layer_id();
    auto it = glyph.layers.find(layer_id);
    if (it == glyph.layers.end()) return false;
    session.hold_field_step(app::UndoEntry{app::LayerSnapshot{std::make_unique<model::Layer>(it->second), glyph.name, std::move(layer_id)},
                                           fmt::format("{} · {}", label, glyph.name), session.services.clock->now()});
    session.undo_field = field.id;
    return true;
}

// Call after the value is written, since the held step is settled against the changed font.
void field_edited(app::Session& session) {
    session.touch();
    session.settle_field_step();
}

void end_field(app::Session& session, const ui::common::Response& field) {
    // A field still pressed or focused may change again, and those changes belong to the same
    // step.
    if (field.held || field.focused) return;
    session.end_field_gesture(field.id);
}

}  // namespace quillery::ui::side
