// The undo steps of a field's gesture, for the inspector's sections and the font-info window:
// one step per drag, or per typing while the field keeps the focus, while the edit itself is
// applied on every step (app/ui/inspector/fields.cpp).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "app/ui/common/common.h"

namespace quillery::app {
class Session;
}

namespace quillery::ui::side {

// When `field` changed and its gesture has no step yet, a step of the glyph's edited layer
// labelled `label` (the glyph name is appended) is held; `field_edited` pushes it once the
// font differs from it. True when a step was held.
// `layer_id` names the layer the step keeps when it is not the edited one.
bool checkpoint_field(app::Session& session, const ui::common::Response& field, std::size_t glyph_index,
                      std::string_view label, std::optional<std::string> layer_id = std::nullopt);
// After a field's edit: touches the font, then pushes the held step if the edit changed
// something (an edit that a metric key puts back pushes nothing).
void field_edited(app::Session& session);
// After drawing a field: ends its gesture once it is neither dragged nor typed into.
void end_field(app::Session& session, const ui::common::Response& field);

}  // namespace quillery::ui::side
