// The command table: every command of the interface once, with its labels, its shortcut,
// when it is enabled and what it runs. The menus, the shortcut handler, the menu search,
// the interface-script lines, the console and the canvas find a command by its id (or its
// script word) here, so a command is wired in one place. The families live one per file
// beside this header (file.cpp, edit.cpp, glyph.cpp, path.cpp, filters.cpp, view.cpp,
// help.cpp, script.cpp); the undo step stays with the App's command roads
// (`run_font_command`, `run_glyph_command`, `run_target_layers_command`).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/script/words.h"
#include "app/ui/menus/menus.h"

namespace quillery::menus {
using namespace ui::menus;
}  // namespace quillery::menus

namespace quillery::app {

class App;
class Session;

// Where a command was fired from. A few commands do a little more or less from the
// keyboard than from their menu entry (a key toggles the window the entry opens).
enum class Source : std::uint8_t { Menu, Key, Script, Console, Canvas };

// What a command is handed besides the application.
struct Params {
    Source source = Source::Menu;
    // The arguments: a script line's words after its first, or the fixed words of a menu entry.
    std::vector<std::string> words;
    // The whole script line or console line, for the commands that read it as typed.
    std::string_view line;
    // A value handed over by the canvas (an angle, a factor, a distance).
    std::optional<double> number;
};

struct Command {
    // Stable, "family.name": menus, keys and tests name commands by it.
    std::string_view id;
    // The label of its menu entry; empty for commands no menu shows under a fixed label
    // (interface-script words, entries labelled by what they open).
    std::string_view english;
    std::string_view french;
    // The shortcut text its menu entry shows ("Ctrl+Shift+Z"). A text that starts with
    // "Ctrl+" is also the key the frame's shortcut handler fires it with; other keys ("End")
    // belong to the canvas.
    std::string_view shortcut;
    // Whether it can run now; none: always. A disabled command runs from no road.
    std::function<bool(const App&)> enabled;
    std::function<void(App&, const Params&)> run;
    // The interface-script word that fires it, the line's other words as arguments.
    std::string_view word;
    // The tooltip of its menu entry.
    std::string_view tip_english;
    std::string_view tip_french;
    // A switch: the flag its menu entry shows as a check mark; `run` flips it.
    std::function<bool*(App&)> state;
    // The key fires again while held.
    bool repeat = false;
    // Where the current view takes the key for itself: the shortcut handler leaves it alone.
    std::function<bool(const App&)> key_taken;
    // Reached by its key alone: no menu shows it.
    bool keyboard_only = false;
    // Its entry shows the key of another command, which the key fires: the shortcut handler
    // leaves this one alone.
    bool key_elsewhere = false;
};

namespace commands {

// Every command, families in menu order.
std::span<const Command> table();
// The command with this id, or none.
const Command* find(std::string_view id);
const Command* find(std::span<const Command> in, std::string_view id);
// The command an interface-script word names, or none.
const Command* find_word(std::span<const Command> in, std::string_view word);

// The label and tooltip in the language asked.
std::string_view label(bool english, const Command& command);
std::string_view tooltip(bool english, const Command& command);
bool enabled(const App& app, const Command& command);
// Runs the command when it is enabled; false when it did not run.
bool fire(App& app, const Command& command, const Params& params);
// The same by id; false as well for an id the table lacks.
bool fire(App& app, std::string_view id, const Params& params = {});

// The key of a "Ctrl+…" shortcut text: the toolkit's key code and the modifiers besides Ctrl.
struct Chord {
    int key = -1;
    bool shift = false;
    bool alt = false;
    friend bool operator==(const Chord&, const Chord&) = default;
};
std::optional<Chord> chord(std::string_view shortcut);

// The Ctrl chords of the frame: each command of `in` with one, tested before any panel
// is drawn, the chords with more modifiers first so that a shorter one sharing their key
// does not fire too. A press that fires is consumed.
void handle_keys(App& app, std::span<const Command> in);
// One interface-script line: its first word names the command, the others are its arguments.
// A word the table lacks does nothing.
void run_line(App& app, std::span<const Command> in, std::string_view line);

// The argument word `i` of a command, empty past the last.
inline std::string arg(const Params& p, std::size_t i) { return i < p.words.size() ? p.words[i] : std::string(); }

// Saves the settings; a failure shows on the status line.
void save_settings(Session& session);

// The argument words of script lines (app/script/words.h).
using script::decimal_number;
using script::joined_words;
using script::unsigned_index;

// The command of an alignment mode of the selected nodes, numbered as `app::align_nodes`
// numbers them (the canvas's keys name them so); empty past the last.
std::string_view align_nodes_id(std::uint8_t mode);

// The families, in menu order (one file each).
void add_file(std::vector<Command>& out);
void add_edit(std::vector<Command>& out);
void add_glyph(std::vector<Command>& out);
void add_path(std::vector<Command>& out);
void add_filters(std::vector<Command>& out);
void add_view(std::vector<Command>& out);
void add_help(std::vector<Command>& out);
void add_script(std::vector<Command>& out);
void add_board(std::vector<Command>& out);
void add_preview(std::vector<Command>& out);

// Every entry of the menu tree as the menu search lists it, with the id of the command
// each entry fires (empty for an entry that fires none).
void list_menus(App& app, std::vector<menus::MenuEntry>& entries, std::vector<std::string>& ids);

}  // namespace commands

}  // namespace quillery::app

namespace quillery::menus {

// The entry of the command `id` of the table, under its label (or `label` when given, for
// entries labelled by what they hold), with its shortcut text and tooltip; fires it with
// `words` as its arguments. A switch is drawn as a checkbox showing its flag.
void command_item(MenuCtx& ctx, std::string_view id, std::vector<std::string> words = {},
                  std::string_view label = {}, std::string_view tip = {});
// Hands `ctx` the application's road to the entries of its command table and its menu
// search, unless it has one.
void lend_commands(app::App& app, MenuCtx& ctx);

}  // namespace quillery::menus
