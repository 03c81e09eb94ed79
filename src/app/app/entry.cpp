// Program entry: help, version, the command-line modes and the window start.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "app/app/app.h"
#include "app/app/entry.h"
#include "app/app/fonts.h"
#include "app/lang/lang.h"
#include "app/secours/secours.h"
#include "app/selftest/selftest.h"
#include "app/settings/settings.h"
#include "core/brush/brush.h"
#include "core/edit/edit.h"
#include "core/files/files.h"
#include "core/lang/lang.h"
#include "core/lua/handover.h"
#include "core/project/project.h"

namespace quillery::app {

namespace {

// Chooses what one start of the program does, from its arguments: print the help or version, run a
// single windowless mode, or open the window. `main` does the shared setup, then gives the whole
// argument list to the `run_…` function of the mode named by argument 1. Each of these checks its
// argument count first and returns 2 when it is short, 1 on a failure reported on stderr and 0 on
// success. `run_lua` does its work here, from loading the font to saving it, while the batch,
// inspect, cross and self-test modes pass theirs to `selftest`. A start that names no mode is
// offered to a running instance before a window is opened.
constexpr const char* doc_base = "https://quillery.app/doc/";

// Without a window, what the readers and the compiler say is worded in French, whatever the
// settings speak (the windowless modes' own lines follow the settings).
constexpr bool readers_english = false;

// Written by length, because a string_view need not end with a null byte. The modes put their
// messages on stderr through this, so stdout holds only the script's output.
void print_err_line(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
}

// The font a script runs on, read the way the application opens files.
LoadResult open_font_for_script(const std::string& path) { return load_font_file(path); }

// Why the font may not be written back over its own file, if it may not.
std::optional<std::string> in_place_refusal(bool english, const model::Font& font, const std::string& path) {
    // The version test counts only when both format strings yield a version; otherwise the
    // extension alone decides. A file at version 2 against our 1 is refused, while an equal or
    // older one passes.
    const auto theirs = project::format_version(font.format);
    const auto ours = project::format_version("quillery/1");
    if (theirs && ours && *theirs > *ours)
        return lang::tr(english, "fichier d’une version plus récente : indiquez un fichier de sortie",
                        "file of a newer version: name an output file");
    // A source in another format would be overwritten by project text.
    const std::string ext = extension_of(path);
    // The extension is compared without its dot, which the message adds back: "ttf" is refused and
    // shown as ".ttf". The format string is picked by language at run time, so fmt cannot check it
    // while compiling; both wordings must keep exactly one placeholder.
    if (ext != "quillery" && ext != "sorrelwyn")
        return fmt::format(fmt::runtime(lang::tr(english,
                               "un fichier .{} ne peut pas être réécrit en projet Quillery : indiquez un fichier de sortie",
                               "a .{} file cannot be rewritten as a Quillery project: name an output file")),
                           ext);
    return std::nullopt;
}

// Reads the script, loads the font, runs the one on the other, then saves only if the font
// changed. Without argument 4 the result goes back over the source font. The script is read first,
// so a wrong script path fails before any font is opened.
int run_lua(const std::vector<std::string>& args) {
    if (args.size() < 4) {
        print_err_line("usage : quillery --lua <script.lua> <fonte> [sortie.quillery]");
        return 2;
    }
    const std::string& script_path = args[2];
    const std::string& font_path = args[3];
    // The host's own lines in the interface language, as the script's.
    const bool english = selftest::language_code() == "en";
    auto script = files::read_text(script_path);
    if (!script) {
        print_err_line(fmt::format("{} : {}", script_path, lang::io_reason(script.error(), english)));
        return 1;
    }
    auto font = open_font_for_script(font_path);
    if (!font) {
        print_err_line(fmt::format("{} : {}", font_path, font.error().message_in(english)));
        return 1;
    }

    lua::ScriptHost host;
    std::error_code ec;
    // The canonical path resolves links: if /a/run.lua links to /b/run.lua, the folder given to
    // the host is /b. When resolution fails, the script's own folder is left out and the run goes
    // on with the two support folders.
    const std::filesystem::path canonical = std::filesystem::canonical(script_path, ec);
    if (!ec && canonical.has_parent_path()) host.folders.push_back(canonical.parent_path());
    const std::filesystem::path support = settings::app_support_dir();
    host.folders.push_back(support / "scripts");
    host.folders.push_back(support / "plugins");
    // A save into a folder that takes no new file rewrites the file in place: its previous
    // version is kept beside the backups first, as the window's save keeps it, and said at once.
    host.keep_folder = secours::backup_dir();
    host.notice = [](const std::string& note) { print_err_line(note); };

    // The file's own font is judged before the script takes it over.
    const bool in_place = args.size() < 5;
    // This must be worked out before the call below, which moves the font away. It is kept and not
    // reported yet, because a script that leaves the font unchanged needs no save and should still
    // succeed. With an output file named there is nothing to refuse.
    const std::optional<std::string> refusal = in_place ? in_place_refusal(english, *font, font_path) : std::nullopt;
    // Copied out now because `host` is moved into the run, yet the value is needed again when the
    // font is settled before saving.
    const bool backdrop_follows = host.backdrop_follows;
    lua::ScriptRun result = lua::run_hosted(std::move(*font), *script, selftest::language_code(),
                                            std::chrono::seconds(120), std::move(host));
    // A failed run still carries the text printed before it stopped, so that text is shown first.
    // The flush puts it ahead of the error message, which goes to stderr and would otherwise
    // overtake the buffered stdout. Nothing is saved on this path.
    if (auto* failure = std::get_if<lua::ScriptFailure>(&result)) {
        std::fwrite(failure->output.data(), 1, failure->output.size(), stdout);
        std::fflush(stdout);
        print_err_line(failure->message);
        return 1;
    }
    auto& success = std::get<lua::ScriptSuccess>(result);
    std::fwrite(success.output.data(), 1, success.output.size(), stdout);
    std::fflush(stdout);
    // An unchanged font ends the run with success and no write, even when an output file was
    // named: that file is then not created.
    if (!success.changed) return 0;
    const std::string& target = in_place ? font_path : args[4];
    // The script's output is already printed by now; only the save is withheld, and the status is
    // 1 because the changes are lost.
    if (refusal) {
        print_err_line(fmt::format("{} : {}", font_path, *refusal));
        return 1;
    }
    // Saved as the window would hold it once it took the script's font back.
    settle_font(success.font, backdrop_follows);
    const auto announce = [&](const std::filesystem::path& kept) {
        print_err_line(fmt::format("{} : {}", target,
                                   fmt::format(fmt::runtime(lang::tr(english, "le dossier n’accepte pas de nouveau fichier ; la "
                                                                              "version précédente est gardée dans {} pendant la "
                                                                              "réécriture sur place",
                                                                     "the folder takes no new file; the previous version "
                                                                     "is kept in {} while the file is rewritten in place")),
                                               kept.string())));
    };
    if (auto saved = project::save(success.font, target, secours::backup_dir(), announce); !saved) {
        print_err_line(fmt::format("{} : {}", target, saved.error().text(english)));
        return 1;
    }
    print_err_line(fmt::format("{} {}", lang::tr(english, "enregistré :", "saved:"), target));
    return 0;
}

int run_batch(const std::vector<std::string>& args) {
    if (args.size() < 4) {
        print_err_line("usage : quillery --batch <fonte> <commandes.txt> [dossier de sortie]");
        return 2;
    }
    // The output folder is optional and its absence is passed on as such, not as an empty path.
    const std::optional<std::string> folder = args.size() > 4 ? std::optional(args[4]) : std::nullopt;
    if (auto r = selftest::run_batch(readers_english, args[2], args[3], folder); !r) {
        print_err_line(r.error());
        return 1;
    }
    return 0;
}

int run_inspect(const std::vector<std::string>& args) {
    if (args.size() < 3) {
        print_err_line("usage : quillery --inspect <fichier> [sortie.ttf]");
        return 2;
    }
    const std::optional<std::string> output = args.size() > 3 ? std::optional(args[3]) : std::nullopt;
    if (auto r = selftest::run_inspect(readers_english, args[2], output); !r) {
        print_err_line(r.error());
        return 1;
    }
    return 0;
}

int run_cross(const std::vector<std::string>& args) {
    if (args.size() < 5) {
        print_err_line("usage : quillery --cross <a> <b> <sortie.quillery> [sortie.ttf] [--auto-swap]");
        return 2;
    }
    const CrossRequest request = cross_request(args);
    if (auto r = selftest::run_cross(readers_english, request.font_a, request.font_b, request.output, request.output_font,
                                     request.auto_swap);
        !r) {
        print_err_line(r.error());
        return 1;
    }
    return 0;
}

// Runs the self-test in the folder named by argument 2, or in a new private one. Only the private
// folder is deleted afterwards; a folder named by the caller is left with whatever the run put in
// it.
int run_selftest(const std::vector<std::string>& args) {
    std::optional<std::filesystem::path> own;
    std::filesystem::path folder;
    if (args.size() > 2) {
        folder = args[2];
    } else {
        // A folder of this run's own: a fixed name in the shared temporary folder could be
        // another user's, or a link planted there.
        auto made = make_private_folder("quillery-selftest");
        if (!made) {
            print_err_line(fmt::format("autotest : {}", made.error()));
            return 1;
        }
        own = *made;
        folder = *made;
    }
    const auto result = selftest::run(readers_english, folder);
    // Removal comes before the result is looked at, so the private folder goes after a failed test
    // too. The error code overload keeps a failed removal from throwing, and its outcome does not
    // alter the exit status.
    if (own) {
        std::error_code ec;
        std::filesystem::remove_all(*own, ec);
    }
    if (!result) {
        print_err_line(fmt::format("autotest : {}", result.error()));
        return 1;
    }
    return 0;
}

}  // namespace

// The equals sign is part of the match: "--script=" counts even with nothing after it, "--script"
// does not. The size tests equal the prefix lengths, 13 and 9.
bool is_automation_argument(std::string_view arg) {
    if (arg.size() >= 13 && arg.starts_with("--screenshot=")) return true;
    if (arg.size() >= 9 && (arg.starts_with("--script=") || arg.starts_with("--record="))) return true;
    return false;
}

// Reads by position and throws std::out_of_range on a list shorter than five, which is why
// `run_cross` checks the count first. With `--cross a b out.quillery --auto-swap`, argument 5
// begins with "--", so there is no output font and the swap is on. With `out.ttf` in that place,
// it becomes the output font.
CrossRequest cross_request(const std::vector<std::string>& args) {
    CrossRequest request;
    request.font_a = args.at(2);
    request.font_b = args.at(3);
    request.output = args.at(4);
    if (args.size() > 5 && !(args[5].size() > 1 && args[5].starts_with("--"))) request.output_font = args[5];
    request.auto_swap = has_auto_swap(args);
    return request;
}

bool has_auto_swap(const std::vector<std::string>& args) {
    for (const auto& arg : args) {
        if (arg == "--auto-swap") return true;
    }
    return false;
}

std::expected<std::filesystem::path, std::string> make_private_folder(std::string_view prefix) {
    std::error_code ec;
    std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    // Without a usable temporary folder from the system, /tmp is tried; if that fails too, mkdtemp
    // below gives the reason.
    if (ec) tmp = "/tmp";
    std::string pattern = (tmp / fmt::format("{}-XXXXXX", prefix)).string();
    // mkdtemp replaces the six X in the buffer itself, so the pattern must be a writable string,
    // and it holds the real path afterwards, such as /tmp/quillery-selftest-a1B2c3. errno is read
    // at once, before another call can change it.
    if (::mkdtemp(pattern.data()) == nullptr) return std::unexpected(std::error_code(errno, std::generic_category()).message());
    return std::filesystem::path(pattern);
}

std::optional<std::string> parent_folder(std::string_view path) {
    std::filesystem::path p(path);
    // A bare name such as "font.quillery" has no parent. The root does report one, but it is
    // itself, so the second test turns "/" into none as well and a caller climbing upwards comes
    // to an end. "/a/b" gives "/a".
    if (!p.has_parent_path() || p.parent_path() == p) return std::nullopt;
    return p.parent_path().string();
}

std::string usage_text(settings::Language language) {
    const bool english = language == settings::Language::En;
    // One help row in both languages. The commands are translated along with the descriptions
    // because their placeholders are words too, such as <fonte> and <font>.
    struct Line {
        const char* fr_cmd;
        const char* fr_desc;
        const char* en_cmd;
        const char* en_desc;
    };
    auto command_line = [](std::string_view cmd, std::string_view desc) {
        std::string line = "  ";
        line += cmd;
        // Descriptions start at column 54. "  quillery --version" takes 20 characters, so 34
        // spaces follow; the `--cross` row is longer than 54 and gets two spaces instead. The size
        // counts bytes, which equals columns only while the commands stay plain ASCII; accents are
        // fine in the descriptions.
        if (line.size() < 54) {
            line.append(54 - line.size(), ' ');
        } else {
            line += "  ";
        }
        line += desc;
        line += '\n';
        return line;
    };
    static constexpr Line top[] = {
        {"quillery [fichier]", "ouvre l'application, avec ce fichier s'il est donné", "quillery [file]",
         "opens the app, with this file if given"},
        {"quillery --help, -h", "affiche cette aide, sans fenêtre", "quillery --help, -h",
         "prints this help, without a window"},
        {"quillery --version", "affiche la version", "quillery --version", "prints the version"},
    };
    static constexpr Line modes[] = {
        {"quillery --lua <script.lua> <fonte> [sortie]", "exécute un script Lua",
         "quillery --lua <script.lua> <font> [output]", "runs a Lua script"},
        {"quillery --batch <fonte> <commandes.txt> [dossier]", "applique des commandes en lot, une par ligne",
         "quillery --batch <font> <commands.txt> [folder]", "applies batch commands, one per line"},
        {"quillery --inspect <fichier> [sortie.ttf]", "relève une fonte et peut la compiler",
         "quillery --inspect <file> [output.ttf]", "reports on a font and can compile it"},
        {"quillery --cross <a> <b> <sortie.quillery> [sortie.ttf] [--auto-swap]", "croise deux fontes",
         "quillery --cross <a> <b> <output.quillery> [output.ttf] [--auto-swap]", "crosses two fonts"},
        {"quillery --selftest [dossier]", "lance l'autotest", "quillery --selftest [folder]", "runs the self-test"},
    };
    std::string text;
    text += lang::tr(english, "Quillery, éditeur de polices de caractères\n", "Quillery, a font editor\n");
    text += "\n";
    text += lang::tr(english, "Usage :\n", "Usage:\n");
    for (const Line& l : top) text += lang::tr(english, command_line(l.fr_cmd, l.fr_desc), command_line(l.en_cmd, l.en_desc));
    text += "\n";
    text += lang::tr(english, "Commandes sans fenêtre :\n", "Commands without a window:\n");
    for (const Line& l : modes) text += lang::tr(english, command_line(l.fr_cmd, l.fr_desc), command_line(l.en_cmd, l.en_desc));
    text += "\n";
    text += lang::tr(english, "Sans [sortie], --lua enregistre sur place si le script a modifié la fonte.\n",
                     "Without [output], --lua saves in place if the script changed the font.\n");
    text += lang::tr(english, fmt::format("Documentation : {}api-lua.html\n", doc_base),
                     fmt::format("Documentation: {}en/api-lua.html\n", doc_base));
    return text;
}

// The setup calls come before any argument is read, so that the windowless modes get them as well
// as the window. Modes are recognised in argument 1 only: `quillery font.quillery --lua` goes on
// towards the window.
int main(const std::vector<std::string>& args) {
    init_logging();
    // Before any other panic hook, so that every later hook sits on top of it.
    edit::silence_guarded_sweep_panics();
    // Inked layers draw, measure and export as their inked outline in every mode.
    brush::install_inker();

    // Help is answered before the automation scan and the other modes, and always succeeds.
    if (args.size() >= 2 && (args[1] == "-h" || args[1] == "--help")) {
        // The help speaks the saved interface language (the environment's without a file).
        std::string text = usage_text(settings::Settings::load().lang);
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }

    // The scan covers the whole list, so an automation option counts wherever it stands. It must
    // be done before the modes and the window start below, which run with the flag already set.
    for (const auto& arg : args) {
        if (is_automation_argument(arg)) {
            automation_mode = true;
            break;
        }
    }

    if (args.size() >= 2) {
        // An argument matching none of these names, a file path for instance, falls through to the
        // window start.
        const std::string& mode = args[1];
        if (mode == "--version") {
            std::fwrite(version_text.data(), 1, version_text.size(), stdout);
            std::fputc('\n', stdout);
            return 0;
        }
        if (mode == "--lua") return run_lua(args);
        if (mode == "--batch") return run_batch(args);
        if (mode == "--inspect") return run_inspect(args);
        if (mode == "--cross") return run_cross(args);
        if (mode == "--selftest") return run_selftest(args);
    }
    // A document or link sent by the desktop goes to the instance already running.
    if (const auto handed = hand_over_to_running(args)) return *handed;
    return run_window_from_desktop(args);
}

}  // namespace quillery::app
