// File-system services shared by the windows: canonical paths, revealing a folder, the
// write test of a folder.
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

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

std::optional<std::string> bookmark_data(const fs::path& path) {
    if (!is_valid_utf8(path.native())) return std::nullopt;
    return std::string();
}

bool can_write_dir(const fs::path& folder) {
    const fs::path probe = folder / ".quillery-essai-ecriture";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

}  // namespace quillery::files
