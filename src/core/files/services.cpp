// File-system services shared by the windows: canonical paths, revealing a folder, the
// write test of a folder.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/files/files.h"

extern char** environ;

namespace quillery::files {

namespace fs = std::filesystem;

fs::path canonicalize(fs::path path) {
    if (path.native().find('\0') != std::string::npos) return path;
    std::error_code ec;
    fs::path resolved = fs::canonical(path, ec);
    return ec ? path : resolved;
}

void reveal_in_finder(const fs::path& path) {
    if (!is_valid_utf8(path.native())) return;
    std::error_code ec;
    const fs::path target = fs::is_directory(path, ec) ? path : path.parent_path();
    std::string program = "xdg-open";
    std::string arg = target.empty() ? std::string(".") : target.string();
    char* argv[] = {program.data(), arg.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    pid_t pid;
    // The child is reaped by nobody; a double fork would hide it, but the file manager
    // outlives us anyway and the zombie disappears with the program.
    if (posix_spawnp(&pid, "xdg-open", &actions, &attr, argv, environ) != 0) pid = 0;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
}

std::expected<Captured, int> run_capturing(const std::vector<std::string>& argv, std::size_t keep) {
    if (argv.empty()) return std::unexpected(EINVAL);
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::unexpected(errno);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = argv;
    std::vector<char*> raw;
    raw.reserve(args.size() + 1);
    for (std::string& a : args) raw.push_back(a.data());
    raw.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, raw[0], &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    if (spawned != 0) {
        ::close(pipe_fds[0]);
        return std::unexpected(spawned);
    }
    Captured got;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
        if (n > 0) {
            const std::size_t room = keep > got.output.size() ? keep - got.output.size() : 0;
            got.output.append(buffer, std::min(room, static_cast<std::size_t>(n)));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(pipe_fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    got.exited_cleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return got;
}

std::optional<std::string> bookmark_data(const fs::path& path) {
    if (!is_valid_utf8(path.native())) return std::nullopt;
    return std::string();
}

bool can_write_dir(const fs::path& folder) {
    // Created afresh and only then removed: a file that already stands at the probe's name
    // (another run's probe, or anyone's file) is neither emptied nor removed.
    const fs::path probe = fresh_temporary_path(folder / ".quillery-essai-ecriture");
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

}  // namespace quillery::files
