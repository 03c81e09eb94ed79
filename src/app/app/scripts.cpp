// The application's side of the scripts run from the interface: its host (on the session:
// app/ui/scripts/session_host.h) and the `script` line.
#include "app/app/app.h"
#include "app/app/panels.h"
#include "app/app/commands/commands.h"
#include "app/lang/lang.h"
#include "app/ui/scripts/session_host.h"
#include "core/files/files.h"

namespace quillery::app {

ui::scripts::Host& App::scripts_host() {
    // The host is built on first use and kept; later calls return a reference to the same object.
    if (!scripts_host_) scripts_host_ = ui::scripts::session_host(session_);
    return *scripts_host_;
}

// Expects words[0] to be the command word and line to be the raw text the words were split from,
// since both leading words are searched for again in it.
void App::scripts_command(const std::vector<std::string>& words, std::string_view line) {
    if (words.size() < 2) {
        std::fputs("script : chemin, window ou stop attendu\n", stderr);
        return;
    }
    const std::string& second = words[1];
    if (second == "window") {
        commands::fire(*this, "scripts.window");
    } else if (second == "stop") {
        ui::scripts::request_stop(scripts, scripts_host());
    } else {
        // The answers are the raw text after the path, split at "|".
        std::string_view rest = line;
        const std::size_t command_at = rest.find(words[0]);
        rest.remove_prefix(command_at + words[0].size());
        // The path is searched for only after the command word has been cut off. In "script s
        // a|b", a search from the start would match the first letter of "script" instead of the
        // path.
        rest.remove_prefix(rest.find(second) + second.size());
        std::deque<std::string> answers;
        auto trim = [](std::string_view text) {
            constexpr std::string_view space = " \t\n\r\v\f";
            const auto first = text.find_first_not_of(space);
            if (first == std::string_view::npos) return std::string();
            return std::string(text.substr(first, text.find_last_not_of(space) - first + 1));
        };
        const std::string all = trim(rest);
        // Without text there are no answers at all. Otherwise empty pieces are kept so that later
        // answers hold their position: "a| |b" gives "a", "" and "b", and "a|" gives "a" and "".
        if (!all.empty()) {
            std::size_t start = 0;
            while (true) {
                const std::size_t bar = all.find('|', start);
                answers.push_back(trim(std::string_view(all).substr(start, bar == std::string::npos ? std::string::npos
                                                                                                 : bar - start)));
                // The last piece has no bar after it, so the test comes after the push.
                if (bar == std::string::npos) break;
                start = bar + 1;
            }
        }
        ui::scripts::run_file(scripts, scripts_host(), second, std::move(answers));
    }
}

}  // namespace quillery::app
