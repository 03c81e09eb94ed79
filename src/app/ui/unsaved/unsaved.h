// The question about unsaved changes, asked in the window itself when no system dialog can
// appear: "Save the changes to “name”?" with Save, Don’t save and Cancel (Escape cancels).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "app/theme/theme.h"

namespace quillery::ui::unsaved {

enum class Answer : std::uint8_t { Save, DontSave, Cancel };

// What a pending question remembers: for the close of the window (a walk over every
// modified document, in list order) or of the active document.
struct State {
    enum class Purpose : std::uint8_t { CloseWindow, CloseDocument } purpose = Purpose::CloseWindow;
    std::size_t next = 0;                // the walk's next document
    std::vector<std::size_t> dont_save;  // answered "Don't save" so far
    bool asking = false;                 // the active document's question is shown
};

// What the question is handed for one frame.
struct Context {
    const theme::Palette* palette = nullptr;
    bool english = false;
    std::string_view document_name;
};

// What the user answered in this frame; none while undecided.
struct Actions {
    std::optional<Answer> answer;
};

// The modal question, opened when it is not open yet; closed once answered.
Actions draw(const Context& context);

}  // namespace quillery::ui::unsaved
