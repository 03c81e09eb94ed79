// The application command lines of interface scripts ("action" lines): the first word names
// a command of the table, the others are its arguments.
#include <fmt/format.h>

#include "app/app/app.h"
#include "app/app/commands/commands.h"
#include "app/plantage/plantage.h"
#include "core/batch/batch.h"

namespace quillery::app {

namespace commands {

void run_line(App& app, std::span<const Command> in, std::string_view line) {
    // Words at Unicode white space.
    std::vector<std::string> words = batch::split_words(line);
    if (words.empty()) return;
    const Command* command = find_word(in, words.front());
    if (command == nullptr) return;
    words.erase(words.begin());
    fire(app, *command, Params{.source = Source::Script, .words = std::move(words), .line = line});
}

}  // namespace commands

void scenario_step(App& app, std::string_view line) {
    plantage::set_last_action(fmt::format("scénario : {}", line));
    commands::run_line(app, commands::table(), line);
}

}  // namespace quillery::app
