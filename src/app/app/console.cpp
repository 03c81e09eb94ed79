// The command console's command: one batch line at a time on the active font, one undo step
// for each line that changes it; and what the console's window asks (app/ui/console).
#include <algorithm>

#include <fmt/format.h>

#include "app/app/app.h"
#include "app/app/commands/commands.h"
#include "app/session/font_edit.h"
#include "app/app/frame_parts.h"
#include "core/batch/batch.h"

namespace quillery::app {

namespace {

// The log keeps at most this many entries after a command, dropping the oldest in one block.
constexpr std::size_t log_limit = 400;
constexpr std::size_t log_drop = 100;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

void trim_log(ui::console::State& console) {
    if (console.log.size() > log_limit)
        console.log.erase(console.log.begin(), console.log.begin() + static_cast<std::ptrdiff_t>(log_drop));
}

// The console's own command, which a line never fires again.
constexpr std::string_view console_command = "automations.console_line";

// A line whose first word is not the batch language's but names a command of the table runs
// that command, with the line's other words as its arguments: its enabling, its undo step and
// its status message are the table's. True when the line was the table's.
bool run_table_word(App& app, std::string_view line) {
    batch::Words words = batch::split_words(line);
    if (words.empty() || batch::find_word(words.front())) return false;
    const Command* command = commands::find_word(commands::table(), words.front());
    if (command == nullptr || command->id == console_command) return false;
    words.erase(words.begin());
    const std::string status_before = app.status;
    if (!commands::fire(app, *command, Params{.source = Source::Console, .words = std::move(words), .line = line})) {
        app.console.log.push_back(
            {true, fmt::format("! {}", lang::tr(app.english, "commande indisponible pour l’instant", "command not available now"))});
    } else if (app.status != status_before && !app.status.empty()) {
        app.console.log.push_back({false, app.status});
    }
    return true;
}

}  // namespace

void run_console(App& app, std::string_view text) {
    const std::string_view line = trimmed(text);
    if (line.empty()) return;
    app.console.log.push_back({false, fmt::format("> {}", line)});
    if (line == "?" || line == "help" || line == "aide") {
        for (std::string& help : batch::help_lines(app.english)) app.console.log.push_back({false, std::move(help)});
        return;
    }
    if (run_table_word(app, line)) {
        trim_log(app.console);
        return;
    }
    // The step is pending: it is kept only when the line succeeded and changed the font, so
    // a failed or idle line leaves the font and both histories exactly as they were.
    batch::Result result;
    bool changed = false;
    std::unique_ptr<model::Font> before;
    {
        FontEdit edit(app.doc().font);
        app.console.batch.backdrop_follows = app.settings.backdrop_follows;
        result = batch::run(edit.whole(), app.console.batch, line, app.english);
        if (!result) {
            edit.revert();
        } else if (edit.changed()) {
            changed = true;
            before = edit.before();
        }
    }
    if (!result) {
        app.console.log.push_back({true, fmt::format("! {}", result.error().message_in(app.english))});
    } else {
        if (!result->empty()) app.console.log.push_back({false, *result});
        if (changed) {
            app.push_undo(std::string(line), FontSnapshot{std::move(before)});
            app.doc().edit_view.clear_selection();
            app.touch();
        }
    }
    trim_log(app.console);
}

void console_window(App& app) {
    const ui::console::Actions actions =
        ui::console::draw({.palette = &app.palette, .english = app.english}, app.console);
    if (actions.line) {
        commands::fire(app, "automations.console_line", Params{.source = Source::Console, .line = *actions.line});
    }
}

}  // namespace quillery::app
