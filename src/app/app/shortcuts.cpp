// The Ctrl-key shortcuts: the key of every command of the table whose shortcut text is a
// Ctrl chord, tested in a fixed order before any panel is drawn. Ctrl stands for the macOS
// Command key. A press that fires is consumed: nothing drawn later in the frame sees it,
// so a longer combination tested first keeps the shorter one sharing its key from firing
// too. Keys without Ctrl ("End", "Home") are the canvas's own.
#include <algorithm>

#include <imgui.h>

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

// Select all, copy, cut, paste, undo and redo: what a text field does with Ctrl (the key
// codes of letters are their upper-case ASCII codes).
bool text_editing_key(int key) {
    return key == 'A' || key == 'C' || key == 'V' || key == 'X' || key == 'Y' || key == 'Z';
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
        // While a field has the keyboard, the chords of text editing are the field's.
        if (app.text_input_focused && text_editing_key(bound.chord.key)) continue;
        if (!pressed(bound.chord.key, bound.chord.shift, bound.chord.alt, command.repeat)) continue;
        fire(app, command, params);
    }
}

}  // namespace commands

void App::handle_shortcuts() { commands::handle_keys(*this, commands::table()); }

}  // namespace quillery::app
