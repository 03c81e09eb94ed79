// Opening files: the reader by extension, the background opening task and the reports.
#include <cstdio>
#include <filesystem>
#include <string>

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <fmt/format.h>

#include "app/app/app.h"
#include "app/app/fonts.h"
#include "app/lang/lang.h"
#include "app/selftest/selftest.h"
#include "core/files/files.h"
#include "core/files/read_error.h"
#include "core/model/glyph.h"
#include "core/open/open.h"
#include "core/project/project.h"
#include "core/sfntimport/sfntimport.h"

namespace quillery::app {

namespace fs = std::filesystem;

namespace {

// Advice shown under a failed opening, with the reader's error added as the detail. The formats
// are listed by hand in both languages, whereas the file dialog asks
// `open::openable_extensions()`, so a change in the readable formats has to be carried into both
// texts.
const char* failed_open_fr =
    "Quillery ouvre les fichiers .quillery, .glyphs, .glyphspackage, .ufo, .designspace, .ttf, .otf, .ttc "
    "(première fonte), .woff et .woff2. Vérifiez que le fichier est complet et lisible, ou ouvrez-le dans "
    "l’application qui l’a créé et exportez-le dans l’un de ces formats.";
const char* failed_open_en =
    "Quillery opens .quillery, .glyphs, .glyphspackage, .ufo, .designspace, .ttf, .otf, .ttc (first font), .woff "
    "and .woff2 files. Check that the file is complete and readable, or open it in the app that made it and "
    "export it to one of these formats.";

// A path ending in a slash, such as "/fonts/A.ufo/", has an empty file name; the whole path is
// then shown instead. The result goes through `lossy_utf8` because a file name on disk need not be
// valid UTF-8.
std::string display_name(const std::string& file) {
    const std::string name = fs::path(file).filename().string();
    return settings::lossy_utf8(name.empty() ? file : name);
}

// Resolves links and dots so that one file reached by two routes compares equal. A file that does
// not exist cannot be resolved: its path comes back unchanged, and the reader is left to report
// the failure.
std::string canonical_or_same(const std::string& file) {
    std::error_code ec;
    fs::path c = fs::canonical(file, ec);
    return ec ? file : c.string();
}

}  // namespace

std::string extension_of(std::string_view file) { return open::extension_of(file); }

// Called directly by `open_now` and from inside the background task, so it works from the path
// alone and must not reach into the application's state.
LoadResult load_font_file(const std::string& file) { return open::open_font(file); }

LoadResult import_binary_font(std::vector<std::uint8_t> bytes) {
    const std::vector<std::uint8_t> owned = std::move(bytes);
    return sfntimport::import(owned);
}

std::string lossy_string(std::string_view bytes) { return settings::lossy_utf8(bytes); }

// Reduces a family name to its letters and digits in lower case, so that "Open Sans" and
// "open-sans" both give "opensans". Accented letters stay accented. A name without any letter or
// digit, such as "--", gives an empty key, so all such names share the same one.
std::string family_key(std::string_view family) {
    std::u16string kept;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(family.data());
    const auto length = static_cast<std::int32_t>(family.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        // `U8_NEXT` returns a negative value for an ill-formed sequence but still advances `i`, so
        // bad bytes are skipped and the loop ends.
        if (c < 0) continue;
        const bool alphabetic = u_hasBinaryProperty(c, UCHAR_ALPHABETIC);
        // Any numeric type counts, not only decimal digits: "½" is kept as well as "2".
        const bool numeric = u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
        if (!alphabetic && !numeric) continue;
        // A character beyond U+FFFF takes two UTF-16 units, the most `U16_APPEND_UNSAFE` writes.
        UChar units[2];
        std::int32_t n = 0;
        U16_APPEND_UNSAFE(units, n, c);
        kept.append(reinterpret_cast<const char16_t*>(units), static_cast<std::size_t>(n));
    }
    if (kept.empty()) return {};
    // Lower-casing can lengthen a text: "İ" becomes an i followed by a combining dot, two units
    // for one. The buffer leaves room for that, 16 units for 4 kept, and is cut to the written
    // length afterwards.
    std::u16string lower(kept.size() * 3 + 4, u'\0');
    UErrorCode error = U_ZERO_ERROR;
    const std::int32_t written =
        u_strToLower(reinterpret_cast<UChar*>(lower.data()), static_cast<std::int32_t>(lower.size()),
                     reinterpret_cast<const UChar*>(kept.data()), static_cast<std::int32_t>(kept.size()), "", &error);
    // A failed conversion gives the same empty key as a name with nothing to keep.
    if (U_FAILURE(error)) return {};
    lower.resize(static_cast<std::size_t>(written));
    std::string out;
    const auto* units = reinterpret_cast<const UChar*>(lower.data());
    for (std::int32_t i = 0; i < written;) {
        UChar32 c = 0;
        U16_NEXT(units, i, written, c);
        std::uint8_t buffer[4];
        std::int32_t n = 0;
        U8_APPEND_UNSAFE(buffer, n, c);
        out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
    }
    return out;
}

// `key` must already come from `family_key`, since only the document's side is reduced here: a raw
// "Open Sans" would match nothing. An index past the last document answers false.
bool App::document_has_family_key(std::string_view key, std::size_t index) const {
    if (index >= documents.size()) return false;
    return family_key(documents[index].font.info.family) == key;
}

// In automation the file is loaded before this returns, so the next step finds its document.
// Otherwise the load runs in the background and `poll_open_task` adds the document in a later
// call.
void App::open_path(const std::string& file) {
    if (automation.run() || automation_mode.load()) {
        open_now(file);
    } else {
        open_in_background(file);
    }
}

// The status is set in both cases; automation then writes to stderr and raises no dialog. The
// explicit length in the format is needed because a `string_view` need not end with a null.
void App::report_error(std::string_view message) {
    status = std::string(message);
    if (automation.run() || automation_mode.load()) {
        std::fprintf(stderr, "erreur : %.*s\n", static_cast<int>(message.size()), message.data());
        return;
    }
    services.dialogs->error("Quillery", message);
}

// The three texts go to different places: the status and stderr get the title and the detail,
// while only the dialog also carries the longer message. With no detail, the dialog shows the
// message alone.
void App::show_error(std::string_view title, std::string_view message, std::string_view detail) {
    status = fmt::format("{}{} {}", title, std::string(lang::colon(english)), detail);
    std::string text = detail.empty() ? std::string(message)
                                      : fmt::format("{}\n\n{}{} {}", message, lang::tr(english, "Détail", "Details"),
                                                    std::string(lang::colon(english)), detail);
    if (automation.run() || automation_mode.load()) {
        std::fprintf(stderr, "erreur : %s : %.*s\n", std::string(title).c_str(), static_cast<int>(detail.size()),
                     detail.data());
        return;
    }
    services.dialogs->error(title, text);
}

void App::report_open_error(const std::string& file, std::string_view error) {
    const std::string title =
        fmt::format("{} {}", lang::tr(english, "Impossible d’ouvrir", "Couldn’t open"), lang::in_quotes(english, display_name(file)));
    show_error(title, lang::tr(english, failed_open_fr, failed_open_en), error);
}

// The error is put into words here, at the moment it is shown, so it follows the interface
// language of that moment.
void App::report_open_error(const std::string& file, const files::ReadError& error) {
    report_open_error(file, error.message_in(english));
}

// The answer reads the other way round from what the name suggests: nothing is returned when the
// document was already open and has been brought forward, so the caller must stop. A returned path
// is the canonical one, still to be loaded.
std::optional<std::string> App::focus_if_open(const std::string& file) {
    const std::string canonical = canonical_or_same(file);
    if (auto index = find_document(canonical)) {
        switch_document(*index);
        status = fmt::format("{}{} {}", display_name(canonical), std::string(lang::colon(english)),
                             lang::tr(english, "déjà ouverte", "already open"));
        return std::nullopt;
    }
    return canonical;
}

void App::open_now(const std::string& file) {
    auto canonical = focus_if_open(file);
    if (!canonical) return;
    open_file(*canonical, load_font_file(*canonical));
}

// The first filter gathers every openable extension, so that all readable files can be listed
// together; one filter per kind of file follows.
std::vector<FileFilter> open_filters(bool english) {
    std::vector<FileFilter> filters = {{lang::tr(english, "Fontes et sources", "Fonts and sources"), open::openable_extensions()}};
    for (const open::FileKind& kind : open::file_kinds())
        filters.push_back({std::string(kind.label), {kind.extensions.begin(), kind.extensions.end()}});
    return filters;
}

void App::open_dialog() {
    backup_now();
    // The answer has two levels. The outer one is empty when no window could be shown, the inner
    // one when the window was closed without a choice, which leaves everything as it was.
    auto chosen = services.dialogs->open_file(open_filters(english));
    if (!chosen) {
        // No file window can appear (zenity is missing): the path is typed in the window.
        status = lang::tr(english, "La fenêtre de choix de fichier ne peut pas s’ouvrir (zenity n’est pas installé) : "
                                   "saisissez le chemin du fichier.", "The file window cannot appear (zenity is not installed): type the file’s path.");
        open_path_field = std::string();
        return;
    }
    if (!*chosen) return;
    open_path(**chosen);
}

// Only one file loads at a time. With no task running, this starts one and notes the active
// document and its view; while one runs, the path joins `pending_opens`, from which
// `poll_open_task` takes the next.
void App::open_in_background(const std::string& file) {
    Background& bg = background;
    if (!bg.opening_task) {
        auto canonical = focus_if_open(file);
        if (!canonical) return;
        const std::string name = fs::path(*canonical).filename().string();
        const std::string label = fmt::format("{} {}", lang::tr(english, "Ouverture de", "Opening"), settings::lossy_utf8(name));
        // The task receives its own copy of the path because it can outlive this call.
        const std::string target = *canonical;
        // The reader's refusal comes back as it is and is worded when shown, in the interface language.
        bg.opening_task = tache::Tache<LoadResult>::spawn(english, label, revision, active_id,
                                                          [target](progress::Progress&)
                                                              -> std::expected<LoadResult, std::string> {
                                                              return load_font_file(target);
                                                          });
        bg.open_task_path = *canonical;
        bg.open_start_document = active_index();
        bg.open_start_view = doc().view;
        return;
    }
    const std::string canonical = canonical_or_same(file);
    // The second comparison catches paths that could not be resolved and still differ in their
    // dots: "/a/./b.otf" and "/a/b.otf" are the same once normalised. It works on the text,
    // without touching the disk.
    if (canonical == bg.open_task_path ||
        fs::path(canonical).lexically_normal() == fs::path(bg.open_task_path).lexically_normal())
        return;
    for (const auto& queued : bg.pending_opens)
        if (queued == canonical) return;
    bg.pending_opens.push_back(canonical);
}

// Collects the finished load, then starts the next queued file. While the task is pending it
// returns at once, so it is meant to be called repeatedly.
void App::poll_open_task() {
    Background& bg = background;
    if (!bg.opening_task) return;
    auto answer = bg.opening_task->poll();
    if (answer.state == tache::TacheState::Pending) return;
    // The label belongs to the task, so it is copied before the task is released. The release
    // comes before the answer is handled because `open_in_background` would queue a file rather
    // than load it while a task is still held.
    const std::string label = bg.opening_task->label;
    bg.opening_task.reset();
    const std::string file = bg.open_task_path;
    // Read before `open_file`, which can change the active document.
    const View view_now = doc().view;
    switch (answer.state) {
        case tache::TacheState::Done:
            // The same file may have been opened another way while it loaded.
            if (!find_document(file)) open_file(file, std::move(*answer.value));
            break;
        // Cancelling also drops the files still waiting; a failure leaves them in the queue.
        case tache::TacheState::Cancelled:
            bg.pending_opens.clear();
            status = fmt::format("{}{} {}", label, std::string(lang::colon(english)), lang::tr(english, "annulée.", "cancelled."));
            break;
        // This is a failure of the task itself. A file the reader refuses arrives as Done, with
        // the error inside its `LoadResult`, and is reported by `open_file`.
        case tache::TacheState::Failed: report_open_error(file, answer.error); break;
        case tache::TacheState::Pending: break;
    }
    // The start options wait for the file named on the command line.
    if (bg.pending_args) {
        // The options are taken out and cleared before they are applied, so they run once. They
        // also run after a cancelled or failed load.
        const std::vector<std::string> args = std::move(*bg.pending_args);
        bg.pending_args.reset();
        apply_start_options(args);
    }
    // A view chosen while the file loaded stays.
    if (active_index() == bg.open_start_document && view_now != bg.open_start_view) doc().view = view_now;
    // A loop is needed because `open_in_background` starts no task for a file that is already
    // open. With three files waiting and the first already open, the first is brought forward, the
    // second starts loading and the third stays queued.
    while (!bg.opening_task && !bg.pending_opens.empty()) {
        const std::string next = bg.pending_opens.front();
        bg.pending_opens.pop_front();
        open_in_background(next);
    }
}

// Turns a load result into a document and reports on it; both the direct and the background road
// end here. The messages below are written to the same status in rising order of importance: glyph
// count, import summary, notes, repairs, broken cycles. The last one that applies is the one left
// showing.
void App::open_file(const std::string& file, LoadResult result) {
    const std::string ext = extension_of(file);
    if (!result) {
        report_open_error(file, result.error());
        return;
    }
    const bool project_file = open::is_project_extension(ext);
    bool newer = false;
    if (project_file) {
        // The file counts as newer only when both versions can be read and its own is the higher;
        // an unreadable version raises no warning.
        auto theirs = project::format_version(result->format);
        auto ours = project::format_version("quillery/1");
        newer = theirs && ours && *theirs > *ours;
    }
    std::string cycles;
    // The notes are turned into text now because `result` is moved into the new document below.
    // Two broken cycles A and B give "A · B".
    for (const auto& name : result->load_notes.broken_cycles) cycles += (cycles.empty() ? "" : " · ") + name;
    const std::size_t repairs = result->load_notes.repaired;
    std::string repaired_at = open::repairs_text(result->load_notes, english);
    if (!repaired_at.empty()) repaired_at = " (" + repaired_at + ")";
    const std::string summary = open::notes_summary(result->load_notes, english);
    // An imported binary's comment line and summary speak the interface language.
    sfntimport::localize_import_notes(*result, !english);
    const std::string import_summary = result->import_report ? result->import_report->summary(!english) : std::string();
    const std::size_t count = result->glyphs.size();
    // Only a project file hands its path to `add_document`. A font or source in another format is
    // remembered through `source` instead.
    add_document(std::move(*result), project_file ? std::optional<std::string>(file) : std::nullopt);
    if (!project_file) doc().source = file;
    const std::string name = display_name(file);
    if (newer) {
        report_error(fmt::format("{} {}", lang::in_quotes(english, name),
                                 lang::tr(english, "a été écrit par une version plus récente de Quillery. Il s’ouvre, mais ce "
                                                   "que cette version ne connaît pas sera perdu si vous l’enregistrez : "
                                                   "enregistrez plutôt une copie (Enregistrer sous…).",
                                          "was written by a newer version of Quillery. It opens, but whatever this "
                                          "version does not know will be lost if you save it: save a copy instead "
                                          "(Save As…).")));
    }
    // Only project files enter the recent list. A failure to write the settings is ignored, since
    // the document is already open.
    if (project_file) {
        settings.push_recent(file);
        (void)settings.save();
    }
    // After the warning about a newer version, the glyph count would overwrite it in the status.
    if (!newer) {
        // French uses the singular for 0 and 1, English for 1 only: "0 glyphe" but "0 glyphs".
        const char* word = lang::tr(english, (count < 2 ? "glyphe" : "glyphes"), (count == 1 ? "glyph" : "glyphs"));
        status = fmt::format("{}{} {}\u00a0{}", name, std::string(lang::colon(english)), count, word);
    }
    if (!import_summary.empty()) {
        status = fmt::format("{}{} {}", name, std::string(lang::colon(english)), import_summary);
        if (automation.run() || automation_mode.load()) std::fprintf(stderr, "import : %s\n", status.c_str());
    }
    if (!summary.empty()) {
        status = fmt::format("{}{} {}", name, std::string(lang::colon(english)), summary);
        if (automation.run() || automation_mode.load()) std::fprintf(stderr, "import : %s\n", status.c_str());
    }
    // The wording is picked at run time, hence `fmt::runtime`; both languages must keep the same
    // two placeholders, the count and then the places, because the compiler does not check them.
    if (repairs > 0) {
        // What was repaired is named: the glyph and master, or the record, and which of its values.
        status = fmt::format(fmt::runtime(lang::tr(english, "{} valeur(s) non finie(s) réparée(s) à l’ouverture{} : vérifiez le "
                                                            "dessin et réenregistrez.",
                                                   "{} non-finite value(s) repaired on opening{}: check the drawing and "
                                                   "save again.")),
                             repairs, repaired_at);
    }
    if (!cycles.empty()) {
        report_error(fmt::format("{}{} {}. {}",
                                 lang::tr(english, "Composants en cycle rompus à l’ouverture",
                                          "Component cycles broken on opening"),
                                 std::string(lang::colon(english)), cycles,
                                 lang::tr(english, "Le dernier composant de chaque boucle a été retiré : vérifiez ces glyphes et "
                                                   "réenregistrez.",
                                          "The last component of each loop was removed: check these glyphs and save again.")));
    }
}

}  // namespace quillery::app
