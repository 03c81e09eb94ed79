#include "support/test_support.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "core/brush/brush.h"

extern char** environ;

namespace quillery::test {

namespace {
// Every test program draws inked layers through the brush, as the program does.
const bool INKER_INSTALLED = (brush::install_inker(), true);
}  // namespace

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillery-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Folders made read-only by a test must become writable again to be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec)) std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                                                std::filesystem::perm_options::add, ec);
    }
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string plist_file(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

void keep_screenshot(const std::filesystem::path& dir, const std::string& name) {
    const char* keep = std::getenv("QUILLERY_SHOTS");
    if (!keep) return;
    std::filesystem::create_directories(keep);
    std::filesystem::copy_file(dir / "screenshot.png", std::filesystem::path(keep) / name,
                               std::filesystem::copy_options::overwrite_existing);
}

int run_as_ordinary_user(const std::function<bool()>& work, std::uint64_t file_limit, bool killed_at_limit) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        std::signal(SIGXFSZ, killed_at_limit ? SIG_DFL : SIG_IGN);
        if (file_limit != 0) {
            const rlimit limit{file_limit, file_limit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(4);
        }
        ::_exit(work() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

namespace {

bool names_utf8(std::string_view value) {
    auto lower = std::string(value);
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

// The character set is LC_ALL's, else LC_CTYPE's, else LANG's.
void give_utf8_locale(std::vector<std::string>& environment) {
    auto value_of = [&](std::string_view name) -> std::optional<std::string> {
        for (const auto& e : environment) {
            if (e.size() > name.size() && e.starts_with(name) && e[name.size()] == '=') return e.substr(name.size() + 1);
        }
        return std::nullopt;
    };
    const auto all = value_of("LC_ALL");
    const auto ctype = value_of("LC_CTYPE");
    const auto lang = value_of("LANG");
    const std::optional<std::string> deciding =
        all && !all->empty() ? all : (ctype && !ctype->empty() ? ctype : (lang && !lang->empty() ? lang : std::nullopt));
    // LC_ALL, which also names the program's language, is left as the test set it.
    if ((deciding && names_utf8(*deciding)) || (all && !all->empty())) return;
    std::erase_if(environment, [](const std::string& e) { return e.starts_with("LC_CTYPE="); });
    environment.push_back("LC_CTYPE=C.UTF-8");
}

}  // namespace

RunResult run_program(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
    for (const auto& entry : env) {
        auto eq = entry.find('=');
        std::string name = entry.substr(0, eq);
        std::erase_if(environment, [&](const std::string& s) { return s.starts_with(name + "="); });
        if (eq != std::string::npos) environment.push_back(entry);
    }
    // The peer tools (hb-shape, hb-view, Python) convert their arguments from the locale's
    // character set: a machine with no locale (the POSIX one, as a fresh container starts)
    // makes them refuse every non-ASCII text. They get the UTF-8 form of the C locale, which
    // Debian always has; the program under test keeps the environment it was given.
    if (argv.empty() || argv[0] != quillery_exe()) give_utf8_locale(environment);
    std::vector<char*> argv_c, env_c;
    for (const auto& a : argv) argv_c.push_back(const_cast<char*>(a.c_str()));
    argv_c.push_back(nullptr);
    for (const auto& e : environment) env_c.push_back(const_cast<char*>(e.c_str()));
    env_c.push_back(nullptr);

    int out_pipe[2], err_pipe[2];
    if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, argv_c[0], &actions, nullptr, argv_c.data(), env_c.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    if (rc != 0) {
        ::close(out_pipe[0]);
        ::close(err_pipe[0]);
        throw std::runtime_error(std::string("cannot start ") + argv[0] + ": " + std::strerror(rc));
    }
    RunResult result;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_count = 2;
    while (open_count > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[8192];
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string quillery_exe() { return QUILLERY_EXE; }

std::filesystem::path corpus_dir() { return QUILLERY_CORPUS_DIR; }

}  // namespace quillery::test
