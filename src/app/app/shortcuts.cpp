// The Ctrl-key shortcuts of the commands that exist, tested in a fixed order before any
// panel is drawn. Ctrl stands for the macOS Command key. A press that fires is consumed:
// nothing drawn later in the frame sees it, so a longer combination tested first keeps
// the shorter one sharing its key from firing too. The other combinations come with their
// commands.
#include <GLFW/glfw3.h>
#include <imgui.h>

#include "app/app/app.h"
#include "core/edit/edit.h"

namespace quillery::app {

namespace {

// Ctrl held, plus Shift and Alt at least where asked.
bool pressed(int key, bool shift, bool alt, bool repeat = false) {
    ImGuiIO& io = ImGui::GetIO();
    if (!io.KeyCtrl || (shift && !io.KeyShift) || (alt && !io.KeyAlt)) return false;
    if (key < 0 || key >= static_cast<int>(IM_ARRAYSIZE(io.KeysDownDuration))) return false;
    if (!ImGui::IsKeyPressed(key, repeat)) return false;
    // Held, but no longer new this frame: later tests and widgets see no press.
    io.KeysDownDuration[key] = 1e-5f;
    return true;
}

}  // namespace

void App::handle_shortcuts() {
    if (pressed(GLFW_KEY_Z, true, false, true)) redo_and_refresh();
    if (pressed(GLFW_KEY_Z, false, false, true)) undo_and_refresh();
    if (pressed(GLFW_KEY_O, true, false)) remove_overlap_command();
    if (pressed(GLFW_KEY_L, true, false)) {
        const auto selection = applicable_selection();
        for_each_target_layer([&](model::Layer& layer) -> std::optional<std::string> {
            (void)edit::smooth_nodes(layer, selection);
            return std::nullopt;
        });
    }
    if (pressed(GLFW_KEY_D, false, true)) duplicate_contours();
    if (pressed(GLFW_KEY_T, true, true)) {
        for_each_target_layer([](model::Layer& layer) -> std::optional<std::string> {
            menus::tidy_layer(layer);
            return std::nullopt;
        });
    }
    if (pressed(GLFW_KEY_S, true, false)) save_as();
    if (pressed(GLFW_KEY_S, false, false)) save();
    if (pressed(GLFW_KEY_O, false, false)) open_dialog();
    if (pressed(GLFW_KEY_N, false, false)) new_document();
    if (documents.size() >= 2) {
        if (pressed(GLFW_KEY_RIGHT_BRACKET, true, false)) cycle_document(1);
        if (pressed(GLFW_KEY_LEFT_BRACKET, true, false)) cycle_document(-1);
    }
    if (pressed(GLFW_KEY_W, false, false)) close_document();
    if (pressed(GLFW_KEY_E, false, false)) export_open = true;
    if (pressed(GLFW_KEY_SEMICOLON, false, false)) {
        settings.show_guides = !settings.show_guides;
        if (auto saved = settings.save(); !saved) status = saved.error();
    }
    if (pressed(GLFW_KEY_APOSTROPHE, false, false)) {
        settings.show_grid = !settings.show_grid;
        if (auto saved = settings.save(); !saved) status = saved.error();
    }
    if (pressed(GLFW_KEY_B, true, false)) background_op(0);
    if (pressed(GLFW_KEY_M, false, true)) update_metric_keys(true);
    if (pressed(GLFW_KEY_D, true, false)) decompose_components();
    // After Ctrl+Shift+D and Ctrl+Alt+D, which share its key.
    if (doc().view != View::Board && pressed(GLFW_KEY_D, false, false)) duplicate_glyphs();
    if (pressed(GLFW_KEY_R, true, false)) {
        for_each_target_layer([](model::Layer& layer) -> std::optional<std::string> {
            edit::correct_directions(layer);
            return std::nullopt;
        });
    }
    // No Part gives Add anchors a key handler, and the toolkit has no zoom keys: the
    // shortcut texts of those menu entries are made true here.
    if (pressed(GLFW_KEY_U, false, false)) add_anchors();
    if (pressed(GLFW_KEY_K, true, false)) console.open = !console.open;
    if (pressed(GLFW_KEY_I, false, false)) show_info = !show_info;
    if (pressed(GLFW_KEY_EQUAL, false, false, true)) zoom_request = menus::zoom_step(zoom_request.value_or(ui_zoom), 1);
    if (pressed(GLFW_KEY_MINUS, false, false, true)) zoom_request = menus::zoom_step(zoom_request.value_or(ui_zoom), -1);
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
