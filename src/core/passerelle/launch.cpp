// Launching a side through its desktop entry, and the links received from outside.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/macopen/macopen.h"
#include "core/passerelle/passerelle.h"
#include "core/files/files.h"

extern char** environ;

namespace quillery::passerelle {

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> data_folders() {
    std::vector<fs::path> out;
    const char* home_data = std::getenv("XDG_DATA_HOME");
    if (home_data != nullptr && home_data[0] == '/') {
        out.emplace_back(home_data);
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        out.push_back(fs::path(home) / ".local" / "share");
    }
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string_view list = dirs != nullptr && *dirs != '\0' ? dirs : "/usr/local/share:/usr/share";
    while (!list.empty()) {
        const auto colon = list.find(':');
        const std::string_view entry = list.substr(0, colon);
        if (entry.starts_with('/')) out.emplace_back(std::string(entry));
        if (colon == std::string_view::npos) break;
        list.remove_prefix(colon + 1);
    }
    return out;
}

std::string trimmed(std::string text) {
    const auto begin = text.find_first_not_of(" \t\r\n\f\v");
    if (begin == std::string::npos) return {};
    const auto end = text.find_last_not_of(" \t\r\n\f\v");
    return text.substr(begin, end - begin + 1);
}

}  // namespace

std::optional<fs::path> desktop_file(Side side) {
    const std::string id = identifier(side);
    // An id is a file name, never a path.
    if (id.empty() || id.find('/') != std::string::npos || id == "." || id == "..") return std::nullopt;
    for (const fs::path& folder : data_folders()) {
        const fs::path candidate = folder / "applications" / (id + ".desktop");
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

std::expected<void, SendError> launch(Side side, const std::string& argument) {
    const auto entry = desktop_file(side);
    if (!entry) return std::unexpected(SendError{SendError::Kind::NotInstalled, {}});
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::unexpected(SendError{SendError::Kind::Failed, std::strerror(errno)});
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
    std::string args[] = {"gio", "launch", entry->string(), argument};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "gio", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    if (spawned != 0) {
        ::close(pipe_fds[0]);
        return std::unexpected(SendError{SendError::Kind::Failed, std::strerror(spawned)});
    }
    std::string errors;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
        if (n > 0) {
            errors.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(pipe_fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    return std::unexpected(SendError{SendError::Kind::Failed, trimmed(errors)});
}

std::expected<void, SendError> send_to_control(Side side, const Request& request, bool open_file_first) {
    if (open_file_first && request.file) {
        if (auto opened = launch(side, *request.file); !opened) return opened;
    }
    const auto url = request_url(side, request);
    if (!url) return {};
    return launch(side, *url);
}

std::vector<Request> take_requests(Side side) {
    std::vector<Request> out;
    for (const std::string& url : macopen::take_opened_urls())
        if (auto request = parse_request(side, url)) out.push_back(std::move(*request));
    return out;
}

}  // namespace quillery::passerelle
