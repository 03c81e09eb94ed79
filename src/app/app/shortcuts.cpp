// The Ctrl-key shortcuts whose commands exist so far: undo and redo, save and save as,
// open, new font, the next and previous document, close, and the master by its number.
// Ctrl stands for the macOS Command key. The other combinations come with their commands.
#include <GLFW/glfw3.h>
#include <imgui.h>

#include "app/app/app.h"

namespace quillery::app {

namespace {

// Ctrl held, plus Shift and Alt at least where asked; the longer combinations are tested
// first, so a press fires only the one actually held.
bool pressed(int key, bool shift, bool alt, bool repeat = false) {
    const ImGuiIO& io = ImGui::GetIO();
    if (!io.KeyCtrl || (shift && !io.KeyShift) || (alt && !io.KeyAlt)) return false;
    return ImGui::IsKeyPressed(key, repeat);
}

}  // namespace

void App::handle_shortcuts() {
    if (pressed(GLFW_KEY_Z, true, false, true)) {
        redo_and_refresh();
    } else if (pressed(GLFW_KEY_Z, false, false, true)) {
        undo_and_refresh();
    }
    if (pressed(GLFW_KEY_S, true, false)) {
        save_as();
    } else if (pressed(GLFW_KEY_S, false, false)) {
        save();
    }
    if (pressed(GLFW_KEY_O, false, false) && !ImGui::GetIO().KeyShift) open_dialog();
    if (pressed(GLFW_KEY_N, false, false)) new_document();
    if (documents.size() >= 2) {
        if (pressed(GLFW_KEY_RIGHT_BRACKET, true, false)) cycle_document(1);
        if (pressed(GLFW_KEY_LEFT_BRACKET, true, false)) cycle_document(-1);
    }
    if (pressed(GLFW_KEY_W, false, false)) close_document();
    for (int n = 1; n <= 9; ++n) {
        if (!pressed(GLFW_KEY_0 + n, false, false)) continue;
        Document& d = doc();
        if (static_cast<std::size_t>(n) <= d.font.masters.size()) {
            d.master_id = d.font.masters[static_cast<std::size_t>(n - 1)].id;
            d.edit_view.clear_selection();
        }
    }
}

}  // namespace quillery::app
