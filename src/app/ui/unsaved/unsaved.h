// The question about unsaved changes, asked in the window itself when no system dialog can
// appear: "Save the changes to “name”?" with Save, Don’t save and Cancel (Escape cancels).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "app/theme/theme.h"

namespace quillery::ui::unsaved {

enum class Answer : std::uint8_t { Save, DontSave, Cancel };

// What the question is handed for one frame.
struct Context {
    const theme::Palette* palette = nullptr;
    std::string_view document_name;
};

// What the user answered in this frame; none while undecided.
struct Actions {
    std::optional<Answer> answer;
};

// The modal question, opened when it is not open yet; closed once answered.
Actions draw(const Context& context);

}  // namespace quillery::ui::unsaved
