// The context menu of a colour-layer row: moving the layer one place up or down.
#include <imgui.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/side/side.h"

namespace quillery::ui::side {

// Indices grow towards the top: with a count of 3, index 2 can only move down and index 0 only up.
// For index 0 the target `index - 1` wraps around, but that entry is disabled and its target is
// never used.
void colour_layer_row_menu(bool english, std::size_t index, std::size_t count, std::optional<std::pair<std::size_t, std::size_t>>& request) {
    struct Entry {
        std::string_view label;
        bool enabled;
        std::size_t to;
    };
    const Entry entries[] = {
        {lang::tr(english, "Monter d’un rang", "Move up one place"), index + 1 < count, index + 1},
        {lang::tr(english, "Descendre d’un rang", "Move down one place"), index > 0, index - 1},
    };
    for (const Entry& e : entries) {
        // The menu call needs a null-terminated string, which a view does not promise.
        const std::string label(e.label);
        const bool chosen = ImGui::MenuItem(label.c_str(), nullptr, false, e.enabled);
        common::record_last_item(common::Role::Button, e.label, true, false, true);
        // Adjusts the element recorded just above, so nothing may be recorded in between.
        if (common::Element* element = common::registry().latest()) element->enabled = e.enabled;
        if (chosen && e.enabled) {
            request = std::pair{index, e.to};
            ImGui::CloseCurrentPopup();
        }
    }
}

}  // namespace quillery::ui::side
