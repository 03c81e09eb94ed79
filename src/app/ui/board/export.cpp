// A board leaving the program: the whole board or its selection as a one-page poster
// written as PDF, SVG or PNG, and the selection copied to the system clipboard as SVG text
// or as a PNG image handed to the desktop's clipboard program.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>

#include <fmt/format.h>
#include <imgui.h>

#include "app/ui/board/commands.h"
#include "app/lang/lang.h"
#include "core/files/files.h"
#include "core/planche/planche.h"
#include "core/poster/poster.h"

// Three public entry points share one path. export_board_file and export_selection_file build a
// poster, render turns it into bytes or an error text, and write_file saves them and reports the
// outcome. copy_selection_as builds the same selection poster but sends SVG text to ImGui's
// clipboard and PNG bytes through a child process's standard input. Outcomes reach the user
// through report, which fills both the export panel's message and the session's status line.
extern char** environ;

namespace quillery::ui::board {

namespace {

// Changes the ASCII letters a to z only, whatever the locale, so "pdf" becomes "PDF" and the bytes
// of a multi-byte character pass through untouched.
std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// The session is const, yet the view and session it leads to stay writable. The text is copied to
// the first place before it is moved into the second; in the other order the view would get an
// emptied string.
void report(const BoardSession& ctx, std::string message) {
    ctx.view.export_message = message;
    ctx.session.status = std::move(message);
}

std::string as_text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The poster's bytes in the format; an error text when the picture cannot be made.
std::expected<std::string, std::string> render(bool english, const quillery::poster::Poster& poster,
                                               std::string_view format, bool selection, double dpi) {
    // Text is neither set nor measured by a real typesetter here: the null one and default print
    // options go to the pdf, svg and png calls alike.
    const quillery::poster::NullTypesetter none;
    const quillery::poster::PrintOptions off;
    if (format == "pdf") {
        const quillery::poster::Poster* one[] = {&poster};
        return as_text(quillery::poster::pdf_pages(one, none, off));
    }
    // Only SVG and PNG have a transparent variant for a selection; a PDF comes out the same way
    // for both. A format that is neither "pdf" nor "svg" falls through to PNG, the one branch that
    // uses dpi and can return an error.
    if (format == "svg")
        return selection ? quillery::poster::svg_transparent(poster, none, off) : quillery::poster::svg(poster, none, off);
    // A refusal is said in the language asked.
    auto png = selection ? quillery::poster::png_transparent(poster, none, dpi, english)
                         : quillery::poster::png_opts(poster, none, off, dpi, english);
    if (!png) return std::unexpected(png.error());
    return as_text(*png);
}

bool write_file(const BoardSession& ctx, const std::string& path, std::string_view format,
                const std::expected<std::string, std::string>& bytes, bool selection) {
    // A failed render is reported and ends here, so the target file is not touched.
    if (!bytes) {
        report(ctx, bytes.error());
        return false;
    }
    // Through a temporary sibling renamed over the target: a failed write leaves the old file.
    if (!files::write_atomic(path, *bytes)) {
        report(ctx, fmt::format("{} {}", lang::tr(ctx.session.english, "Échec d'écriture :", "Write failed:"), path));
        return false;
    }
    report(ctx, written_message(ctx.session.english, format, bytes->size(), selection));
    return true;
}

// Walks the colon-separated PATH. For "/usr/bin::/bin" it tests /usr/bin, skips the empty entry,
// then tests /bin. The last entry has no colon, so substr takes all that remains and the loop
// breaks.
bool on_path(std::string_view name) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string_view rest(path);
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        if (!dir.empty() && ::access(fmt::format("{}/{}", dir, name).c_str(), X_OK) == 0) return true;
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return false;
}

// Hands the bytes to the program's standard input (argv only, no shell); true when it took
// them and ended with 0. The clipboard programs stay behind on their own to serve the image.
bool pipe_to(const std::vector<std::string>& argv, std::string_view bytes) {
    int fds[2];
    // Close-on-exec keeps the child from inheriting the pipe's write end. If it held that end
    // open, it would never see end of input and the wait below would not return.
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate made on descriptor 0 does not carry the close-on-exec flag, so the child keeps
    // its standard input while the original descriptor closes.
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    // These pointers borrow the strings in argv, which must stay unchanged until the spawn
    // returns. The list has to end with a null pointer.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp returns the error number itself rather than setting errno, and looks the
    // program up on PATH.
    const int err = ::posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    if (err != 0) {
        ::close(fds[1]);
        return false;
    }
    // A program that stops reading must not kill us with SIGPIPE.
    struct sigaction ignore {}, previous {};
    // The signal setting belongs to the whole process, so the previous one is kept and put back
    // after the loop. While SIGPIPE is ignored, writing to a closed pipe returns -1 and marks the
    // transfer incomplete.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);
    bool whole = true;
    std::size_t at = 0;
    while (at < bytes.size()) {
        // A pipe may accept fewer bytes than offered, so each pass resumes at the count already
        // taken.
        const ssize_t n = ::write(fds[1], bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            whole = false;
            break;
        }
        at += static_cast<std::size_t>(n);
    }
    ::close(fds[1]);
    ::sigaction(SIGPIPE, &previous, nullptr);
    // The write end is closed before this wait; a program reading to end of input would otherwise
    // never finish, and neither would the wait.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A program killed by a signal counts as a failure, as does one that exited with 0 without
    // taking every byte.
    return whole && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The PNG on the desktop's clipboard: wl-copy under Wayland, xclip under X11.
bool copy_png(std::string_view png) {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    // A Wayland session without wl-copy falls through to xclip when DISPLAY is also set. Once a
    // program is chosen, its failure is final and the other is not tried.
    if (wayland && *wayland && on_path("wl-copy")) return pipe_to({"wl-copy", "--type", "image/png"}, png);
    if (x11 && *x11 && on_path("xclip")) return pipe_to({"xclip", "-selection", "clipboard", "-t", "image/png", "-i"}, png);
    return false;
}

std::pair<std::uint32_t, std::uint32_t> png_size(std::string_view png) {
    // In a PNG, the signature, chunk length and chunk type fill 16 bytes, then come width and
    // height, four big-endian bytes each. Shorter data gives 0 by 0.
    if (png.size() < 24) return {0, 0};
    auto be = [&](std::size_t at) {
        // Going through unsigned char stops a byte of 0x80 or more from being sign-extended over
        // the others. Bytes 00 00 04 B0 give 1200.
        return static_cast<std::uint32_t>(static_cast<unsigned char>(png[at])) << 24 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 1])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 2])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 3]));
    };
    return {be(16), be(20)};
}

}  // namespace

std::string written_message(bool english, std::string_view format, std::size_t bytes, bool selection) {
    // Rounds up to whole units of 1024 bytes, at least 1: 1500 bytes give 2523 / 1024 = 2, and an
    // empty result still shows 1.
    const std::size_t k = std::max<std::size_t>((bytes + 1023) / 1024, 1);
    return fmt::format("{} {} · {} {}", upper(format),
                       selection ? lang::tr(english, "de la sélection écrit", "of the selection written")
                                 : lang::tr(english, "écrit", "written"),
                       k, lang::tr(english, "Ko", "KB"));
}

std::string export_file_name(std::string_view board_name, bool selection, std::string_view format) {
    std::string name(board_name);
    // Path separators and colons become hyphens so a board name cannot turn into directories:
    // "A/B:1" with a selection in svg gives "A-B-1-selection.svg".
    for (char& c : name)
        if (c == '/' || c == '\\' || c == ':') c = '-';
    return fmt::format("{}{}.{}", name, selection ? "-selection" : "", format);
}

std::optional<quillery::poster::Poster> selection_poster(const BoardSession& ctx) {
    const BoardView& view = ctx.view;
    // Objects and free-drawing paths count alike; only when both sets are empty is there no
    // poster.
    if (view.item_selection.empty() && view.path_selection.empty()) return std::nullopt;
    const Board& board = current_board(ctx);
    const Board chosen = quillery::board::selection(board, view.item_selection, view.path_selection);
    quillery::poster::Poster poster = quillery::board::to_poster(ctx.doc().font, chosen);
    poster.name = fmt::format("{} · {}", board.name, lang::tr(ctx.session.english, "sélection", "selection"));
    return poster;
}

double selection_dpi(const quillery::poster::Poster& poster, double chosen_dpi) {
    // The size-based resolution makes the longest side times dpi equal 40640; a larger chosen
    // value wins, and 2400 caps both. With 300 chosen, a side of 1000 gives 40.64, so 300 is used;
    // a side of 100 gives 406.4; a side of 10 gives 4064, cut to 2400. The floor of 1 avoids
    // dividing by zero.
    const double longest = std::max({poster.width, poster.height, 1.0});
    const double chosen = std::isfinite(chosen_dpi) ? chosen_dpi : 0.0;
    return std::min(std::max(40640.0 / longest, chosen), 2400.0);
}

bool export_selection_file(const BoardSession& ctx, std::string_view format, const std::string& path) {
    auto poster = selection_poster(ctx);
    // An empty selection returns false without a message, while a failed render or write returns
    // false after reporting one.
    if (!poster) return false;
    return write_file(ctx, path, format,
                      render(ctx.session.english, *poster, format, true, selection_dpi(*poster, ctx.view.export_dpi)),
                      true);
}

void export_board_file(const BoardSession& ctx, std::string_view format, const std::string& path) {
    // Must come first, since current_board is read on the next line.
    ensure_board(ctx);
    const quillery::poster::Poster poster = quillery::board::to_poster(ctx.doc().font, current_board(ctx));
    // A finite choice is raised to at least 36; an infinite or NaN one becomes 300.
    const double dpi = std::isfinite(ctx.view.export_dpi) ? std::max(ctx.view.export_dpi, 36.0) : 300.0;
    write_file(ctx, path, format, render(ctx.session.english, poster, format, false, dpi), false);
}

void copy_selection_as(const BoardSession& ctx, std::string_view format) {
    const bool english = ctx.session.english;
    auto poster = selection_poster(ctx);
    if (!poster) return;
    if (format == "svg") {
        const std::string text =
            quillery::poster::svg_transparent(*poster, quillery::poster::NullTypesetter{}, quillery::poster::PrintOptions{});
        // ImGui keeps its clipboard functions in the current context, so the call is made only
        // when one exists.
        if (ImGui::GetCurrentContext() != nullptr) ImGui::SetClipboardText(text.c_str());
        report(ctx, lang::tr(english, "SVG de la sélection copié\u00a0: collez-le dans un éditeur ou une page.",
                             "SVG of the selection copied: paste it into an editor or a page."));
        return;
    }
    auto png = render(english, *poster, "png", true, selection_dpi(*poster, ctx.view.export_dpi));
    if (!png) {
        report(ctx, png.error());
        return;
    }
    // Nothing is said to be copied unless a clipboard program took the image.
    if (!copy_png(*png)) {
        report(ctx, lang::tr(english, "Rien n'a été copié\u00a0: ni xclip ni wl-copy n'a pris l'image.",
                             "Nothing was copied: neither xclip nor wl-copy took the image."));
        return;
    }
    // The dimensions come from the encoded image itself, so the message gives the real pixel size
    // rather than one recomputed from the dpi.
    const auto [w, h] = png_size(*png);
    report(ctx, fmt::format("{} {} × {} px {}",
                            lang::tr(english, "Image de la sélection copiée,", "Image of the selection copied,"), w, h,
                            lang::tr(english, "sur fond transparent\u00a0: collez-la dans un message ou une app.",
                                     "on a transparent background: paste it into a message or an app.")));
}

}  // namespace quillery::ui::board
