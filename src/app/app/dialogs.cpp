// Native dialogs on Linux: zenity when it is installed, run by argv (never a shell).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "app/app/app.h"
#include "app/lang/lang.h"
#include "app/platform/platform.h"

// The process environment, which POSIX leaves to the program to declare. It is passed on so that
// the dialog finds the same display and language settings.
extern char** environ;

namespace quillery::app {

namespace {

// The status is also -1 when the program was ended by a signal, so a value of 0 or more means that
// it ran and exited by itself.
struct Run {
    int status = -1;  // exit status; -1 when the program could not run
    std::string out;
};

// Starts the program, collects its standard output and waits for it to end. The caller is blocked
// for as long as the dialog is open.
Run run(const std::string& program, const std::vector<std::string>& args) {
    Run result;
    int pipe_fds[2];
    // Close-on-exec keeps both pipe ends out of the child. The copy that dup2 places on descriptor
    // 1 does not carry the flag, so the child can still write its output.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    // The array borrows the characters of program and args, which outlive the spawn. The casts
    // only satisfy the C signature, and the list must end with a null pointer.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    // posix_spawn returns the error number itself instead of setting errno. It does not search
    // PATH, so the program has to be given as a path.
    const int err = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    if (err != 0) {
        ::close(pipe_fds[0]);
        return result;
    }
    char buffer[4096];
    // Reading ends when the last write end is closed, which is why the parent closed its own
    // first. The pipe is emptied before waiting, since a child blocked on a full pipe would never
    // exit.
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) result.out.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    int wstatus = 0;
    // A signal can interrupt the wait, so it is retried. Waiting also releases the finished child,
    // which would otherwise stay as a zombie.
    while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return result;
}

// One argument for each filter. A filter named "Fonts" with the extensions otf and ttf gives
// "--file-filter=Fonts | *.otf *.ttf", so extensions are given without a dot.
std::vector<std::string> filter_args(const std::vector<FileFilter>& filters) {
    std::vector<std::string> out;
    for (const auto& f : filters) {
        std::string patterns;
        for (const auto& ext : f.extensions) patterns += (patterns.empty() ? "*." : " *.") + ext;
        out.push_back(fmt::format("--file-filter={} | {}", f.name, patterns));
    }
    return out;
}

// Each dialog is one run of the program, whose exit status and output are turned into the answer.
// No state is kept between dialogs apart from the path.
class ZenityDialogs final : public Dialogs {
public:
    explicit ZenityDialogs(std::string program) : zenity(std::move(program)) {}

    std::expected<std::optional<std::string>, std::string> open_file(const std::vector<FileFilter>& filters,
                                                                  const std::string& start_folder,
                                                                  std::string_view title) override {
        std::vector<std::string> args = {"--file-selection"};
        if (!title.empty()) args.push_back(fmt::format("--title={}", title));
        // A folder given with its final slash opens the dialog inside it.
        if (!start_folder.empty()) args.push_back(fmt::format("--filename={}", (std::filesystem::path(start_folder) / "").string()));
        for (auto& f : filter_args(filters)) args.push_back(std::move(f));
        return chosen(run(zenity, args));
    }

    // With the folder "/tmp/x" and the proposed name "A.otf" the dialog starts at "/tmp/x/A.otf",
    // and without a folder at the bare name. The overwrite question is left to zenity, so a
    // returned path may name an existing file.
    std::expected<std::optional<std::string>, std::string> save_file(const std::vector<FileFilter>& filters,
                                                                  std::string_view proposed,
                                                                  const std::string& start_folder) override {
        const std::string name = start_folder.empty() ? std::string(proposed)
                                                      : (std::filesystem::path(start_folder) / proposed).string();
        std::vector<std::string> args = {"--file-selection", "--save", "--confirm-overwrite",
                                         fmt::format("--filename={}", name)};
        for (auto& f : filter_args(filters)) args.push_back(std::move(f));
        return chosen(run(zenity, args));
    }

    std::expected<std::optional<std::string>, std::string> pick_folder(std::string_view title) override {
        return chosen(run(zenity, {"--file-selection", "--directory", fmt::format("--title={}", title)}));
    }

    // Markup is turned off so that a "<" or "&" in a message or file name is shown as written. The
    // result is ignored, as there is no answer to read.
    void error(std::string_view title, std::string_view text) override {
        run(zenity, {"--error", "--no-markup", fmt::format("--title={}", title), fmt::format("--text={}", text)});
    }

    void info(std::string_view title, std::string_view text) override {
        run(zenity, {"--info", "--no-markup", fmt::format("--title={}", title), fmt::format("--text={}", text)});
    }

    // The exit status alone cannot tell three buttons apart: the extra button ends with a non-zero
    // status, like Cancel, but prints its label. The output is therefore compared with that label.
    // If the dialog fails to run, its output is empty and the answer is Cancel.
    Answer confirm_unsaved(bool english, std::string_view name) override {
        const std::string save = lang::tr(english, "Enregistrer", "Save");
        const std::string dont = lang::tr(english, "Ne pas enregistrer", "Don’t save");
        Run r = run(zenity, {"--question", "--no-markup", "--title=Quillery",
                             fmt::format("--text={}", lang::tr(english, fmt::format("Enregistrer les modifications de «\u00a0{}\u00a0» ?", name),
                                                               fmt::format("Save the changes to “{}”?", name))),
                             fmt::format("--ok-label={}", save), fmt::format("--cancel-label={}", lang::tr(english, "Annuler",
                                                                                                           "Cancel")),
                             fmt::format("--extra-button={}", dont)});
        if (r.status == 0) return Answer::Save;
        while (!r.out.empty() && (r.out.back() == '\n' || r.out.back() == '\r')) r.out.pop_back();
        if (r.out == dont) return Answer::DontSave;
        return Answer::Cancel;
    }

private:
    // Gives three outcomes: an error when zenity did not run to its end, an empty optional when
    // the user cancelled, and otherwise the path without its final line break.
    static std::expected<std::optional<std::string>, std::string> chosen(Run r) {
        if (r.status < 0) return std::unexpected(std::string("zenity"));
        if (r.status != 0) return std::optional<std::string>{};
        while (!r.out.empty() && (r.out.back() == '\n' || r.out.back() == '\r')) r.out.pop_back();
        if (r.out.empty()) return std::optional<std::string>{};
        return std::optional<std::string>(std::move(r.out));
    }

    std::string zenity;
};

// Without zenity the window layer supplies in-window dialogs; until it does, a dialog
// that cannot appear says so and unsaved work is never dropped silently.
class NoDialogs final : public Dialogs {
public:
    std::expected<std::optional<std::string>, std::string> open_file(const std::vector<FileFilter>&, const std::string&,
                                                                  std::string_view) override {
        return std::unexpected(std::string("no dialog"));
    }
    std::expected<std::optional<std::string>, std::string> save_file(const std::vector<FileFilter>&, std::string_view,
                                                                  const std::string&) override {
        return std::unexpected(std::string("no dialog"));
    }
    // A string_view need not end with a null character, so the length is passed as the precision.
    void error(std::string_view title, std::string_view text) override {
        std::fprintf(stderr, "%.*s\n%.*s\n", static_cast<int>(title.size()), title.data(), static_cast<int>(text.size()),
                     text.data());
    }
    Answer confirm_unsaved(bool, std::string_view) override { return Answer::Cancel; }
    // Lets a caller tell that the Cancel above came without a question being put to anyone.
    bool can_ask() const override { return false; }
};

}  // namespace

// The fallback for dialog classes without their own info. NoDialogs relies on it, while
// ZenityDialogs overrides it.
void Dialogs::info(std::string_view title, std::string_view text) {
    std::fprintf(stderr, "%.*s\n%.*s\n", static_cast<int>(title.size()), title.data(), static_cast<int>(text.size()),
                 text.data());
}

// The search is made once, at this call. The caller owns the result and keeps that kind of dialog
// for as long as it holds the object.
std::unique_ptr<Dialogs> system_dialogs() {
    if (auto zenity = platform::find_on_path("zenity")) return std::make_unique<ZenityDialogs>(zenity->string());
    return std::make_unique<NoDialogs>();
}

}  // namespace quillery::app
