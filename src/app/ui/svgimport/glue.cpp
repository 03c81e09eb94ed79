// SVG import into the open glyph on the session: reading a file or the clipboard, the pending drawing of
// the Paste an SVG window, the paste itself as one undo step, and the script command `svg`.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>
#include <imgui.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/svgimport/glue.h"
#include "core/files/files.h"
#include "core/model/glyph.h"
#include "core/svg/svg.h"

// Text from a file or the clipboard follows one route: it is parsed, refused with a status line
// when parsing fails or yields no contour, and otherwise parked in `Paste`, which `dialog` shows
// frame after frame until it is answered. `apply` turns the drawing into contours of the edited
// layer and is the one place here that changes the font. The script command calls it without the
// window, unless its first word is `window`. The preview and the paste both take their target from
// `fit_for`.
extern char** environ;

namespace quillery::ui::svgimport {

namespace {

// French puts a no-break space before the colon.

std::string lossy(std::string_view bytes) {
    // Copies the valid run before each invalid spot, puts U+FFFD for the one offending byte and
    // resumes right after it. "a\xFFb" becomes "a", the replacement character, "b"; `i` grows on
    // every pass, so the loop ends.
    std::string out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto at = files::invalid_utf8_at(bytes.substr(i));
        if (!at) {
            out.append(bytes.substr(i));
            break;
        }
        out.append(bytes.substr(i, *at));
        out += "\xEF\xBF\xBD";
        i += *at + 1;
    }
    return out;
}

std::string no_contour_status(bool english, std::string_view source, const std::vector<svg::Ignored>& ignored) {
    std::string s = fmt::format("{}{} {}", source, lang::colon(english),
                                lang::tr(english, "aucun contour dans ce SVG", "no contour in this SVG"));
    if (!ignored.empty())
        s += fmt::format(" ({} {})", lang::tr(english, "ignoré\u00a0:", "ignored:"),
                         ignored_summary(ignored, !english));
    return s;
}

// "/tmp/logo.svg" gives "logo.svg"; a path that ends in a slash has no file name and gives an
// empty source name.
std::string file_name(const std::string& path) {
    const std::filesystem::path p(path);
    if (!p.has_filename()) return {};
    return lossy(p.filename().string());
}

// Runs a program found on PATH and returns its standard output when it exits with 0.
std::optional<std::string> capture(const std::vector<std::string>& argv) {
    // `argv` must hold at least the program name, since `argv[0]` is read unchecked. The call
    // blocks until the program has closed its output and exited.
    int fds[2];
    // Both ends are close-on-exec, so they do not leak into a started program. The copy that dup2
    // puts on descriptor 1 does not carry the flag and stays open for the child.
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    // posix_spawnp asks for non-const pointers but leaves the strings alone; they point into
    // `argv`, which outlives the call.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int err = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    // The write end is closed right after the spawn, whether it worked or not: as long as the
    // parent held it, the read loop would never see end of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (err != 0) {
        ::close(fds[0]);
        return std::nullopt;
    }
    std::string out;
    char buffer[65536];
    constexpr std::size_t limit = std::size_t{256} << 20;  // a clipboard larger than this is not a drawing
    // An interrupted read is retried; end of file or another error ends the loop. Output past the
    // limit is still read but thrown away, so the program does not block on a full pipe and can
    // exit.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR);) {
        if (n > 0 && out.size() < limit) out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Output that reached the limit is refused whole rather than returned cut short; a program
    // ended by a signal counts as failed too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || out.size() >= limit) return std::nullopt;
    return out;
}

bool has_program(std::string_view name) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string_view rest(path);
    while (!rest.empty()) {
        const std::size_t colon_at = rest.find(':');
        const std::string_view dir = rest.substr(0, colon_at);
        // An empty PATH entry, which a shell takes as the current folder, is passed over:
        // "/usr/bin::/bin" tries /usr/bin and /bin.
        if (!dir.empty() && ::access((std::string(dir) + "/" + std::string(name)).c_str(), X_OK) == 0) return true;
        if (colon_at == std::string_view::npos) break;
        rest.remove_prefix(colon_at + 1);
    }
    return false;
}

}  // namespace

// Asks in order for the SVG type, for `plain`, and, when neither gave SVG, for the list of types,
// to see whether a PDF-like one is on offer. Returned text has passed `svg::is_svg`, and
// `pdf_only` is set only when there is no text.
ClipboardText read_clipboard(const std::function<std::optional<std::string>()>& plain) {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    std::vector<std::string> svg_argv, types_argv;
    // Wayland comes first when both variables are set; without wl-paste the X11 road is still
    // tried. If neither applies, both argument lists stay empty and `plain` is the one source
    // left.
    if (wayland && *wayland && has_program("wl-paste")) {
        svg_argv = {"wl-paste", "--no-newline", "-t", "image/svg+xml"};
        types_argv = {"wl-paste", "--list-types"};
    } else if (x11 && *x11 && has_program("xclip")) {
        svg_argv = {"xclip", "-selection", "clipboard", "-t", "image/svg+xml", "-o"};
        types_argv = {"xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"};
    }
    ClipboardText out;
    if (!svg_argv.empty()) {
        // Empty output counts as no answer and leaves the turn to `plain`. Non-empty output keeps
        // `plain` from being asked, even if it then fails the SVG test.
        if (auto svg_text = capture(svg_argv); svg_text && !svg_text->empty()) out.text = lossy(*svg_text);
    }
    if (!out.text && plain) out.text = plain();
    if (out.text && svg::is_svg(*out.text)) return out;
    out.text.reset();
    if (!types_argv.empty()) {
        if (auto types = capture(types_argv)) {
            std::size_t start = 0;
            while (start < types->size()) {
                std::size_t end = types->find('\n', start);
                if (end == std::string::npos) end = types->size();
                const std::string_view type = std::string_view(*types).substr(start, end - start);
                if (type == "application/pdf" || type.find("pdf") != std::string_view::npos ||
                    type.find("aicb") != std::string_view::npos || type.find("illustrator") != std::string_view::npos)
                    out.pdf_only = true;
                start = end + 1;
            }
        }
    }
    return out;
}

// Scale 1 means cap height, 2 means x-height, and any other value means font units. The heights
// come from the document's current master, else from the first master, else they are 700 and 500.
svg::Fit fit_for(const app::Session& session, std::uint8_t scale) {
    const model::Font& font = session.doc().font;
    const model::Master* master = font.master(session.doc().master_id);
    if (!master && !font.masters.empty()) master = &font.masters.front();
    const double cap = master ? master->cap_height : 700.0;
    const double x = master ? master->x_height : 500.0;
    if (scale == 1) return svg::Fit::cap_height(cap);
    if (scale == 2) return svg::Fit::x_height(x);
    return svg::Fit::units();
}

// The glyph is checked before the file dialog, so that the user does not pick a file for nothing;
// `open` checks it again.
void import_file(app::Session& session, Paste& paste) {
    if (!session.open_glyph()) {
        session.status =
            lang::tr(session.english, "Ouvrez un glyphe dans la vue Édition.", "Open a glyph in the Edit view.");
        return;
    }
    auto chosen = session.services.dialogs->open_file({app::FileFilter{"SVG", {"svg"}}});
    if (!chosen) {
        session.report_error(chosen.error());
        return;
    }
    // An empty choice is not an error: no file was picked, and the status stays as it was.
    if (!*chosen) return;
    import_path(session, paste, **chosen);
}

void import_path(app::Session& session, Paste& paste, const std::string& path) {
    auto text = files::read_text(path);
    if (!text) {
        session.report_error(fmt::format("{}{} {}", lossy(path), lang::colon(session.english),
                                         lang::io_reason(text.error(), session.english)));
        return;
    }
    open(session, paste, *text, file_name(path));
}

void paste_from_clipboard(app::Session& session, Paste& paste) {
    const ClipboardText clip = read_clipboard([]() -> std::optional<std::string> {
        // The toolkit's clipboard call needs a current context, so without one this source is
        // simply absent. The returned text belongs to the toolkit and is copied at once.
        if (ImGui::GetCurrentContext() == nullptr) return std::nullopt;
        const char* text = ImGui::GetClipboardText();
        if (text == nullptr) return std::nullopt;
        return std::string(text);
    });
    if (clip.text) {
        open(session, paste, *clip.text, lang::tr(session.english, "presse-papiers", "clipboard"));
    } else if (clip.pdf_only) {
        session.status = lang::tr(
            session.english,
            "Le presse-papiers ne contient que du PDF. Illustrator\u00a0: exportez en SVG, ou cochez "
            "\u00ab\u00a0Inclure "
            "le code SVG\u00a0\u00bb dans Préférences \u203a Gestion du presse-papiers.",
            "The clipboard only holds PDF. Illustrator: export as SVG, or tick \u201cInclude SVG Code\u201d in "
            "Preferences \u203a Clipboard Handling.");
    } else {
        session.status =
            lang::tr(session.english,
                     "Pas de SVG dans le presse-papiers (copiez un dessin en SVG, ou le texte d'un fichier .svg).",
                     "No SVG in the clipboard (copy a drawing as SVG, or the text of an .svg file).");
    }
}

// All refusals come before anything is stored, so a drawing already waiting in `paste` survives a
// failed attempt. The glyph is tested last: a broken or empty SVG is reported as such even when no
// glyph is open.
void open(app::Session& session, Paste& paste, std::string_view text, std::string source) {
    auto drawing = svg::parse(text);
    if (!drawing) {
        session.status =
            fmt::format("SVG{} {}", lang::colon(session.english), drawing.error().message(!session.english));
        return;
    }
    if (drawing->contours.empty()) {
        session.status = no_contour_status(session.english, source, drawing->ignored);
        return;
    }
    if (!session.open_glyph()) {
        session.status = lang::tr(session.english, "Ouvrez un glyphe dans la vue Édition pour y coller le SVG.",
                                  "Open a glyph in the Edit view to paste the SVG into it.");
        return;
    }
    paste.drawing = std::move(*drawing);
    paste.source = std::move(source);
    paste.open = true;
    // A preview remembers its fit but not its drawing. Kept here, it would match the same scale
    // again and show the previous drawing's counts.
    paste.preview.reset();
}

// Does not touch `Paste`, so the window and the script can both call it. Each early return gives 0
// and leaves the font and the undo history as they were.
std::size_t apply(app::Session& session, const svg::ParsedSvg& drawing, std::uint8_t scale, std::string_view source) {
    const bool english = session.english;
    const auto glyph = session.open_glyph();
    if (!glyph) {
        session.status = lang::tr(english, "Ouvrez un glyphe dans la vue Édition.", "Open a glyph in the Edit view.");
        return 0;
    }
    const svg::Fitted fitted = svg::fit_counted(drawing, fit_for(session, scale));
    std::vector<svg::Ignored> ignored = drawing.ignored;
    // Contours dropped by the fit join a copy of the parser's list, so the status line names them
    // too while `drawing` stays unchanged.
    for (std::size_t i = 0; i < fitted.dropped; ++i) ignored.push_back(svg::Ignored::degenerate_contour());
    if (fitted.contours.empty()) {
        session.status = no_contour_status(english, source, ignored);
        return 0;
    }
    const std::string layer_id = session.edit_layer_id();
    // The layer first: a glyph without the edited layer gets no empty undo step.
    model::Glyph& g = session.doc().font.glyphs[*glyph];
    if (!g.layers.contains(layer_id)) return 0;
    // The checkpoint must come before the insertion, or undo would bring back the pasted state.
    // The layer is then looked up again from the session, so that no reference taken before the
    // checkpoint is relied on.
    session.checkpoint_glyph_as(*glyph, lang::tr(english, "Importer un SVG", "Import SVG"));
    model::Layer& layer = session.doc().font.glyphs[*glyph].layers.at(layer_id);
    // Marks where the new contours begin: when a layer of 2 receives 3, `first` is 2 and the nodes
    // of contours 2, 3 and 4 become the whole selection.
    const std::size_t first = layer.contours.size();
    layer.contours.insert(layer.contours.end(), fitted.contours.begin(), fitted.contours.end());
    auto& selection = session.doc().edit_view.selected_nodes;
    selection.clear();
    for (std::size_t c = first; c < layer.contours.size(); ++c)
        for (std::size_t n = 0; n < layer.contours[c].nodes.size(); ++n) selection.emplace(c, n);
    session.touch();
    const std::size_t n = fitted.contours.size();
    std::string_view noun = lang::tr(english, (n == 1 ? "contour collé" : "contours collés"),
                                     (n == 1 ? "contour pasted" : "contours pasted"));
    std::string_view mode = scale == 1   ? lang::tr(english, "à la hauteur de capitale", "to cap height")
                            : scale == 2 ? lang::tr(english, "à la hauteur d'x", "to x-height")
                                         : lang::tr(english, "en unités", "in units");
    session.status = fmt::format("{}{} {}\u00a0{} {}", source, lang::colon(english), n, noun, mode);
    if (!ignored.empty())
        session.status +=
            fmt::format(" · {} {}", lang::tr(english, "ignoré\u00a0:", "ignored:"), ignored_summary(ignored, !english));
    return n;
}

void dialog(app::Session& session, Paste& paste) {
    if (!paste.open) return;
    if (!paste.drawing) {
        paste.open = false;
        return;
    }
    // Drawing and name leave `paste` for this frame and are moved back below if no answer came;
    // after an answer they are freed on return. `source` must outlive `draw`, because
    // `Content::source` is a view of it.
    svg::ParsedSvg drawing = std::move(*paste.drawing);
    paste.drawing.reset();
    std::string source = std::move(paste.source);
    const std::uint8_t scale = session.settings.svg_scale;

    // A drawing of many elements takes a while to fit: it is fitted again only when the scale
    // or the target height changed, not on every frame the window stays open.
    const svg::Fit fit = fit_for(session, scale);
    std::optional<Preview>& preview = paste.preview;
    // The height is compared as well as the kind: a cap height edited from 700 to 720 while the
    // window is open brings a new fit, though the scale choice is the same.
    if (!preview || preview->kind != fit.kind || preview->value != fit.value) {
        const svg::Fitted fitted = svg::fit_counted(drawing, fit);
        preview = Preview{fit.kind, fit.value, fitted.contours.size(), fitted.dropped};
        ++paste.fits;
    }
    Content content;
    content.source = source;
    content.contours = preview->contours;
    content.width = drawing.bounds.width();
    content.height = drawing.bounds.height();
    content.ignored = drawing.ignored;
    for (std::size_t i = 0; i < preview->dropped; ++i) content.ignored.push_back(svg::Ignored::degenerate_contour());
    content.scale = scale;
    const Actions actions = draw(session.english, content, session.palette);

    // Handled before the answer, so a Paste in the same frame uses the newly picked scale. If
    // saving fails, the choice still holds for this session.
    if (actions.scale && *actions.scale != session.settings.svg_scale) {
        session.settings.svg_scale = *actions.scale;
        if (auto saved = session.settings.save(); !saved) session.status = saved.error();
    }
    if (actions.outcome == Outcome::Paste) {
        (void)apply(session, drawing, session.settings.svg_scale, source);
        paste.open = false;
    } else if (actions.outcome == Outcome::Cancel || actions.closed) {
        paste.open = false;
    } else {
        paste.drawing = std::move(drawing);
        paste.source = std::move(source);
    }
}

void scenario_svg(app::Session& session, Paste& paste, const std::vector<std::string>& words) {
    auto joined = [&](std::size_t from, std::size_t to) {
        std::string out;
        for (std::size_t i = from; i < to; ++i) {
            if (i > from) out += ' ';
            out += words[i];
        }
        return out;
    };
    if (!words.empty() && words[0] == "window") {
        import_path(session, paste, joined(1, words.size()));
        return;
    }
    std::uint8_t scale = session.settings.svg_scale;
    std::string path = joined(0, words.size());
    // A scale word counts only after at least one other word: `my logo.svg cap` is the path "my
    // logo.svg" at cap height, while `cap` alone is a path. Without a scale word the saved choice
    // applies.
    if (words.size() >= 2) {
        const std::string& last = words.back();
        std::optional<std::uint8_t> chosen;
        if (last == "x") chosen = 2;
        else if (last == "cap") chosen = 1;
        else if (last == "units" || last == "unites" || last == "unités") chosen = 0;
        if (chosen) {
            scale = *chosen;
            path = joined(0, words.size() - 1);
        }
    }
    auto drawing = svg::read_file(path);
    if (!drawing) {
        session.report_error(drawing.error().message(!session.english));
        return;
    }
    // `apply` extends its own copy of the skipped items, so the list printed below leaves out the
    // contours the fit dropped. The line is printed even when `n` is 0.
    const std::size_t n = apply(session, *drawing, scale, file_name(path));
    std::string labels = "[";
    for (std::size_t i = 0; i < drawing->ignored.size(); ++i) {
        if (i > 0) labels += ", ";
        labels += ui::common::quoted_text(drawing->ignored[i].label(true));
    }
    labels += "]";
    const std::string line = fmt::format("svg {} : {} contour(s), ignoré {}\n", path, n, labels);
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace quillery::ui::svgimport
