// The Ctrl-key shortcuts: the key of every command of the table whose shortcut text is a
// Ctrl chord, tested in a fixed order before any panel is drawn. Ctrl stands for the macOS
// Command key. A press that fires is consumed: nothing drawn later in the frame sees it,
// so a longer combination tested first keeps the shorter one sharing its key from firing
// too, and a field that has the keyboard never sees it: Ctrl+Z undoes the font from a text
// field, while Ctrl+A, Ctrl+C, Ctrl+V, Ctrl+X and Ctrl+Y, which no shortcut uses, stay the
// field's. Keys without Ctrl ("End", "Home") are the canvas's own.
#include <algorithm>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/app/app.h"
#include "app/app/commands/commands.h"

namespace quillery::app {

namespace {

// Ctrl held, plus Shift and Alt at least where asked.
bool pressed(int key, bool shift, bool alt, bool repeat) {
    ImGuiIO& io = ImGui::GetIO();
    if (!io.KeyCtrl || (shift && !io.KeyShift) || (alt && !io.KeyAlt)) return false;
    if (key < 0 || key >= static_cast<int>(IM_ARRAYSIZE(io.KeysDownDuration))) return false;
    if (!ImGui::IsKeyPressed(key, repeat)) return false;
    // Held, but no longer new this frame: later tests and widgets see no press.
    io.KeysDownDuration[key] = 1e-5f;
    return true;
}

// A field being typed in shows its own copy of the text, which it would write back once it
// lets the keyboard go. After a shortcut changed the font under it (an undo, another font
// brought forward), the field lets the keyboard go at once, and its copy is dropped without
// being taken: nothing drawn later sees it deactivated, and it shows the font as it now is.
void drop_field_edit() {
    ImGuiContext& g = *GImGui;
    if (g.ActiveId == 0) return;
    ImGui::ClearActiveID();
    g.ActiveIdPreviousFrame = 0;
    g.ActiveIdPreviousFrameHasBeenEditedBefore = false;
}

}  // namespace

namespace commands {

void handle_keys(App& app, std::span<const Command> in) {
    struct Bound {
        const Command* command;
        Chord chord;
    };
    std::vector<Bound> keys;
    for (const Command& command : in)
        if (auto c = chord(command.shortcut); c && !command.key_elsewhere) keys.push_back({&command, *c});
    // More modifiers first; between one-modifier chords of one key, Alt before Shift.
    const auto rank = [](const Chord& c) { return (c.shift ? 2 : 0) + (c.alt ? 3 : 0); };
    std::stable_sort(keys.begin(), keys.end(),
                     [&](const Bound& a, const Bound& b) { return rank(a.chord) > rank(b.chord); });
    const Params params{.source = Source::Key};
    for (const Bound& bound : keys) {
        const Command& command = *bound.command;
        // A disabled command, or one whose key the view takes, leaves the press to others.
        if (!enabled(app, command) || (command.key_taken && command.key_taken(app))) continue;
        if (!pressed(bound.chord.key, bound.chord.shift, bound.chord.alt, command.repeat)) continue;
        const std::uint64_t revision = app.revision;
        fire(app, command, params);
        if (app.text_input_focused && app.revision != revision) drop_field_edit();
    }
}

}  // namespace commands

void App::handle_shortcuts() { commands::handle_keys(*this, commands::table()); }

}  // namespace quillery::app
