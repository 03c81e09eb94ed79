// Running ttfautohint: found among fixed candidates, run as a child process by argv (never
// through a shell) on a copy of the font in a private folder of its own, its output read back.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "core/cff/cff.h"
#include "core/hint/hint.h"
#include "core/lang/lang.h"

// Finds the ttfautohint program and passes a font through it, file to file. ttfautohint_with
// builds the candidate list and hands it to ttfautohint_from, which picks the first existing file,
// writes the input into a new folder, runs the program and reads the output back. The folder is
// removed whether or not the run succeeded. Failures travel as lang::Text in the std::expected
// results, so each step stops at the first error and passes its text up.
extern char** environ;

namespace quillery::hint {

namespace fs = std::filesystem;

namespace {

lang::Text system_text(int error) { return lang::io_text(std::error_code(error, std::generic_category())); }

std::optional<std::string> exe_folder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return std::nullopt;
    return exe.parent_path().string();
}

// A folder of this run alone: the name says whose it is, the random tail keeps two runs on
// inputs of the same length apart, and mkdtemp makes it readable by its owner only.
std::expected<fs::path, lang::Text> make_run_folder(std::size_t input_length) {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) return std::unexpected(lang::io_text(ec));
    std::string pattern = (base / fmt::format("quillery-hint-{}-{}-XXXXXX", static_cast<long>(::getpid()), input_length)).string();
    // mkdtemp overwrites the X characters in place, so it needs a writable, zero-terminated copy;
    // the final name is then read from this buffer.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) return std::unexpected(system_text(errno));
    return fs::path(buffer.data());
}

// Creates the file and fails if the name already exists, even as a symbolic link. Returns nullopt
// on success and the error text otherwise.
std::optional<lang::Text> write_new_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return system_text(errno);
    std::size_t done = 0;
    // write may accept fewer bytes than asked, so the loop goes on from done; an interrupted call
    // is repeated without moving it.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved first because close may overwrite errno.
            const int error = errno;
            ::close(fd);
            return system_text(error);
        }
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only at close, so its result counts as well.
    if (::close(fd) != 0) return system_text(errno);
    return std::nullopt;
}

// Reads until read returns 0, without asking for the size beforehand. An output path that is a
// symbolic link is refused by O_NOFOLLOW.
std::expected<Bytes, lang::Text> read_file(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::unexpected(system_text(errno));
    Bytes out;
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            return std::unexpected(system_text(error));
        }
        if (n == 0) break;
        out.insert(out.end(), buffer, buffer + n);
    }
    ::close(fd);
    return out;
}

struct Finished {
    int status = 0;  // waitpid's
    std::string err;
};

// Runs the program with both outputs captured (read together, so that neither pipe fills up
// and stalls the child) and waits for its end.
std::expected<Finished, lang::Text> run(const std::string& program, const std::vector<std::string>& args) {
    int out_pipe[2], err_pipe[2];
    // Close-on-exec keeps the original pipe ends out of the child. The copies made by dup2 on
    // descriptors 1 and 2 do not carry the flag and stay open there.
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) return std::unexpected(system_text(errno));
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(out_pipe[0]), ::close(out_pipe[1]);
        return std::unexpected(system_text(error));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    // argv points into these strings, so the vector must be complete before the pointers are taken
    // and must outlive the spawn. The program path itself serves as argv[0].
    std::vector<std::string> owned;
    owned.push_back(program);
    owned.insert(owned.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns the error number instead of setting errno, hence system_text(spawned)
    // below. The parent then closes its write ends; while it held them, the reads would never see
    // the end of the output.
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    if (spawned != 0) {
        ::close(out_pipe[0]), ::close(err_pipe[0]);
        return std::unexpected(system_text(spawned));
    }
    Finished done;
    std::string ignored;
    // Index 0 is standard output, which is drained and dropped; index 1 is standard error, which
    // is kept for the failure message.
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    int open_count = 2;
    char buffer[4096];
    while (open_count > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = ::read(fds[k].fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            // Zero means the write end is closed; a read error ends the stream in the same way.
            if (n <= 0) {
                ::close(fds[k].fd);
                // poll skips entries with a negative descriptor, and the final loop uses the same
                // mark to avoid closing twice.
                fds[k].fd = -1;
                --open_count;
                continue;
            }
            (k == 0 ? ignored : done.err).append(buffer, static_cast<std::size_t>(n));
        }
    }
    // Closes what is still open when poll itself failed and broke the loop.
    for (auto& f : fds)
        if (f.fd >= 0) ::close(f.fd);
    // Collects the child so that it does not remain a zombie. An interrupted wait is repeated,
    // because status is filled only by a successful one.
    while (::waitpid(pid, &done.status, 0) < 0) {
        if (errno != EINTR) return std::unexpected(system_text(errno));
    }
    return done;
}

// Inner white space stays: "  a b\n" has first = 2 and last = 4, which gives "a b". Text of white
// space alone becomes empty.
std::string trimmed(std::string text) {
    const char* space = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(space);
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(space);
    return text.substr(first, last - first + 1);
}

}  // namespace

std::vector<std::string> ttfautohint_candidates(const std::optional<std::string>& exe_folder, std::string_view path_env) {
    std::vector<std::string> out;
    if (exe_folder) {
        const fs::path dir(*exe_folder);
        out.push_back((dir / "ttfautohint").string());
        out.push_back((dir / "../Resources" / "ttfautohint").string());
        out.push_back((dir / "tools/vendor/ttfautohint" / "mac/ttfautohint").string());
    }
    // Empty entries would name a file relative to the working folder: they are skipped.
    std::size_t start = 0;
    // "/a::/b" yields "/a", an empty entry and "/b"; start then becomes 7, past the size of 6, and
    // the loop ends. An empty list makes one pass and adds nothing.
    while (start <= path_env.size()) {
        std::size_t end = path_env.find(':', start);
        if (end == std::string_view::npos) end = path_env.size();
        const std::string_view entry = path_env.substr(start, end - start);
        if (!entry.empty()) out.push_back((fs::path(entry) / "ttfautohint").string());
        start = end + 1;
    }
    for (const char* fixed : {"/opt/homebrew/bin/ttfautohint", "/usr/local/bin/ttfautohint", "/usr/bin/ttfautohint"}) out.push_back(fixed);
    return out;
}

// The error_code overloads make an unreadable path count as absent instead of throwing. Execute
// permission is not tested here: a file that cannot be started shows up as the spawn error in run.
std::optional<std::string> first_existing(const std::vector<std::string>& candidates) {
    for (const auto& c : candidates) {
        std::error_code ec;
        if (fs::exists(c, ec) && !fs::is_directory(c, ec)) return c;
    }
    return std::nullopt;
}

std::optional<std::string> ttfautohint_path() {
    const char* path = std::getenv("PATH");
    return first_existing(ttfautohint_candidates(exe_folder(), path ? path : ""));
}

// Keeps the range ordered: sizes 20 and 10 become 20 and 21, and a minimum of 0 is passed as 1.
// The addition is done in 64 bits so that the largest 32-bit minimum does not wrap to 0.
std::vector<std::string> ttfautohint_args(const HintSettings& settings, const std::string& in, const std::string& out) {
    std::vector<std::string> args = {"--no-info", fmt::format("--hinting-range-min={}", settings.min_size == 0 ? 1u : settings.min_size),
                                     fmt::format("--hinting-range-max={}", std::max<std::uint64_t>(settings.max_size, std::uint64_t{settings.min_size} + 1))};
    if (settings.strong_stems) args.push_back("--strong-stem-width=gGD");
    if (!settings.snap_x_height) args.push_back("--x-height-snapping-exceptions=-");
    args.push_back(in);
    args.push_back(out);
    return args;
}

std::expected<Bytes, lang::Text> ttfautohint_from(const std::vector<std::string>& candidates, std::span<const std::uint8_t> ttf,
                                                   const HintSettings& settings) {
    auto program = first_existing(candidates);
    // The program's own texts read the same in both languages.
    if (!program) return std::unexpected(lang::Text::as_written("ttfautohint introuvable"));
    auto folder = make_run_folder(ttf.size());
    if (!folder) return std::unexpected(folder.error());
    const fs::path in = *folder / "in.ttf", out = *folder / "out.ttf";
    // The lambda gives every outcome one exit, so the folder is removed after the output is in
    // memory and before the result is returned.
    std::expected<Bytes, lang::Text> result = [&]() -> std::expected<Bytes, lang::Text> {
        if (auto failed = write_new_file(in, ttf)) return std::unexpected(*failed);
        auto finished = run(*program, ttfautohint_args(settings, in.string(), out.string()));
        if (!finished) return std::unexpected(finished.error());
        // An end by signal counts as failure just like a non-zero exit code; the message then
        // holds whatever the program wrote to standard error, possibly nothing.
        if (!WIFEXITED(finished->status) || WEXITSTATUS(finished->status) != 0) {
            const auto* err = reinterpret_cast<const std::uint8_t*>(finished->err.data());
            return std::unexpected(lang::Text::as_written("ttfautohint : " + trimmed(cff::utf8_text({err, finished->err.size()}))));
        }
        return read_file(out);
    }();
    std::error_code ec;
    // A failed removal is ignored through ec and does not replace the result.
    fs::remove_all(*folder, ec);
    return result;
}

std::expected<Bytes, lang::Text> ttfautohint_with(std::span<const std::uint8_t> ttf, const HintSettings& settings) {
    const char* path = std::getenv("PATH");
    return ttfautohint_from(ttfautohint_candidates(exe_folder(), path ? path : ""), ttf, settings);
}

}  // namespace quillery::hint
