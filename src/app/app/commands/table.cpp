// The table assembled from its families, and the one road every command is fired by.

#include <GLFW/glfw3.h>

#include "app/app/app.h"
#include "app/app/commands/commands.h"
#include "app/lang/lang.h"

namespace quillery::app::commands {

namespace {

// The order here is the order of the table, and both lookups stop at the first match, so if two
// families shared an id or a word, the one added earlier would win.
std::vector<Command> assemble() {
    std::vector<Command> out;
    add_file(out);
    add_edit(out);
    add_glyph(out);
    add_path(out);
    add_filters(out);
    add_view(out);
    add_help(out);
    add_script(out);
    add_board(out);
    add_preview(out);
    return out;
}

}  // namespace

std::span<const Command> table() {
    // Built on the first call and kept until the program ends, so the pointers `find` returns into
    // it stay valid between calls.
    static const std::vector<Command> commands = assemble();
    return commands;
}

const Command* find(std::span<const Command> in, std::string_view id) {
    for (const Command& command : in)
        if (command.id == id) return &command;
    return nullptr;
}

const Command* find(std::string_view id) { return find(table(), id); }

const Command* find_word(std::span<const Command> in, std::string_view word) {
    // An entry that sets no word, such as view.theme, would otherwise answer to an empty query.
    if (word.empty()) return nullptr;
    for (const Command& command : in)
        if (command.word == word) return &command;
    return nullptr;
}

std::string_view label(bool english, const Command& command) { return lang::tr(english, command.french, command.english); }

std::string_view tooltip(bool english, const Command& command) { return lang::tr(english, command.tip_french, command.tip_english); }

bool enabled(const App& app, const Command& command) { return !command.enabled || command.enabled(app); }

// True means that `run` was called, not that it changed something: view.test_sentence given a bad
// row returns early and still counts as fired.
bool fire(App& app, const Command& command, const Params& params) {
    if (!enabled(app, command) || !command.run) return false;
    command.run(app, params);
    return true;
}

bool fire(App& app, std::string_view id, const Params& params) {
    const Command* command = find(id);
    return command != nullptr && fire(app, *command, params);
}

// Ctrl is required, so it isn't recorded in the result: "Ctrl+Shift+A" gives `shift` true and
// GLFW_KEY_A, while "F5" gives nullopt.
std::optional<Chord> chord(std::string_view shortcut) {
    constexpr std::string_view ctrl = "Ctrl+";
    if (!shortcut.starts_with(ctrl)) return std::nullopt;
    shortcut.remove_prefix(ctrl.size());
    Chord out;
    // The modifiers come in any order before the key; the key itself may be "+" or "-".
    while (true) {
        // A modifier is stripped only when something follows it; "Ctrl+Shift+" therefore keeps its
        // last six characters and fails the length test below.
        if (shortcut.starts_with("Shift+") && shortcut.size() > 6) {
            out.shift = true;
            shortcut.remove_prefix(6);
        } else if (shortcut.starts_with("Alt+") && shortcut.size() > 4) {
            out.alt = true;
            shortcut.remove_prefix(4);
        } else {
            break;
        }
    }
    if (shortcut.size() != 1) return std::nullopt;
    const char c = shortcut.front();
    // GLFW numbers its letter keys in sequence, so 'C' becomes GLFW_KEY_A + 2, which is
    // GLFW_KEY_C. Lowercase letters are refused.
    if (c >= 'A' && c <= 'Z') out.key = GLFW_KEY_A + (c - 'A');
    else if (c >= '0' && c <= '9') out.key = GLFW_KEY_0 + (c - '0');
    else if (c == '=') out.key = GLFW_KEY_EQUAL;
    else if (c == '-') out.key = GLFW_KEY_MINUS;
    else if (c == ';') out.key = GLFW_KEY_SEMICOLON;
    else if (c == '\'') out.key = GLFW_KEY_APOSTROPHE;
    else if (c == '[') out.key = GLFW_KEY_LEFT_BRACKET;
    else if (c == ']') out.key = GLFW_KEY_RIGHT_BRACKET;
    else return std::nullopt;
    return out;
}

}  // namespace quillery::app::commands
