// The command console's command: one batch line at a time on the active font, one undo step
// for each line that changes it; and what the console's window asks (app/ui/console).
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

}  // namespace

void run_console(App& app, std::string_view text) {
    const std::string_view line = trimmed(text);
    if (line.empty()) return;
    app.console.log.push_back({false, fmt::format("> {}", line)});
    if (line == "?" || line == "help" || line == "aide") {
        for (const std::string& help : ui::console::help_lines()) app.console.log.push_back({false, help});
        return;
    }
    // The step is pending: it is kept only when the line succeeded and changed the font, so
    // a failed or idle line leaves the font and both histories exactly as they were.
    batch::Result result;
    bool changed = false;
    std::unique_ptr<model::Font> before;
    {
        FontEdit edit(app.doc().font);
        result = batch::run(edit.whole(), app.console.batch, line);
        if (!result) {
            edit.revert();
        } else if (edit.changed()) {
            changed = true;
            before = edit.before();
        }
    }
    if (!result) {
        app.console.log.push_back({true, fmt::format("! {}", result.error())});
    } else {
        if (!result->empty()) app.console.log.push_back({false, *result});
        if (changed) {
            app.push_undo(std::string(line), FontSnapshot{std::move(before)});
            app.doc().edit_view.clear_selection();
            app.touch();
        }
    }
    if (app.console.log.size() > log_limit)
        app.console.log.erase(app.console.log.begin(), app.console.log.begin() + static_cast<std::ptrdiff_t>(log_drop));
}

void console_window(App& app) {
    const ui::console::Actions actions = ui::console::draw({.palette = &app.palette}, app.console);
    if (actions.line) {
        commands::fire(app, "automations.console_line", Params{.source = Source::Console, .line = *actions.line});
    }
}

}  // namespace quillery::app
