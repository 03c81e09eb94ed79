// Telling the user that no window could be opened, and running helper programs by argv.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <cstdlib>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/platform/platform.h"
#include "core/lang/lang.h"

// Builds the text shown when no window opens and starts outside programs without a shell. Both the
// error dialog and link opening first turn a bare program name into a full path with find_on_path,
// since posix_spawn does no PATH search of its own. The dialog is then run and waited for through
// run_and_wait, while a link's process is left to a detached thread that collects it. Children
// inherit this process's environment through environ.
extern char** environ;

namespace quillery::platform {

std::string display_failure_message(bool english, std::string_view detail) {
    std::string text = lang::tr(english, "Impossible d’initialiser l’affichage (un pilote graphique compatible OpenGL 3 est requis).",
                                "Could not initialise the display (an OpenGL 3 capable graphics driver is required).");
    text += "\n\n";
    text += detail;
    return text;
}

// Tries the PATH folders in order and returns the first regular file this user may execute. A name
// with a slash is refused, as it would lead out of the folder being tried. With PATH
// "/usr/bin::bin:/opt" only /usr/bin and /opt are tried.
std::optional<std::filesystem::path> find_on_path(std::string_view name) {
    if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    std::string_view rest = path;
    while (true) {
        const std::size_t colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        // An empty entry would mean the current folder: never look there.
        if (!dir.empty() && dir.front() == '/') {
            std::filesystem::path candidate = std::filesystem::path(dir) / name;
            std::error_code ec;
            if (std::filesystem::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

// argv[0] must already be a path. The pointers in args borrow from argv's strings, which outlive
// the call, and the list must end in a null pointer.
std::optional<int> run_and_wait(const std::vector<std::string>& argv) {
    if (argv.empty()) return std::nullopt;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0].c_str(), nullptr, nullptr, args.data(), environ) != 0) return std::nullopt;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        // A signal can interrupt the wait while the child still runs, so only that error is
        // retried.
        if (errno != EINTR) return std::nullopt;
    }
    // A child killed by a signal has no exit status, so the caller gets none rather than a
    // misleading number.
    if (!WIFEXITED(status)) return std::nullopt;
    return WEXITSTATUS(status);
}

void open_link(std::string_view url) {
    const std::string_view schemes[] = {"mailto:", "http://", "https://"};
    if (std::none_of(std::begin(schemes), std::end(schemes), [&](std::string_view s) { return url.starts_with(s); })) return;
    auto program = find_on_path("xdg-open");
    if (!program) return;
    std::string path = program->string();
    // A string_view need not end in a null byte, which argv entries must, hence the copy.
    std::string link(url);
    char* argv[] = {path.data(), link.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ) == 0) {
        // xdg-open hands the link on and ends; reap it without holding the frame.
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }
    posix_spawn_file_actions_destroy(&actions);
}

void report_display_failure(bool english, std::string_view detail) {
    const std::string message = display_failure_message(english, detail);
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    // Standard error is written first, so the message is out even without zenity. The call then
    // blocks until the dialog is closed.
    if (auto zenity = find_on_path("zenity")) {
        // The message travels as one argument, shown as plain text (no markup).
        run_and_wait({zenity->string(), "--error", "--title=Quillery", "--no-markup", "--text=" + message});
    }
}

}  // namespace quillery::platform
