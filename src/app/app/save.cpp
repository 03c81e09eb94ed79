// Saving, backups of the open documents and crash reports.
#include <cstdio>
#include <filesystem>

#include <fmt/format.h>

#include "app/app/app.h"
#include "app/app/filters.h"
#include "app/lang/lang.h"
#include "app/plantage/plantage.h"
#include "core/lang/lang.h"
#include "core/model/glyph.h"
#include "core/project/project.h"

namespace quillery::app {

namespace fs = std::filesystem;

namespace {

void print_backup_failure(const std::string& error) {
    std::fprintf(stderr, "copie de secours impossible : %s\n", error.c_str());
}

}  // namespace

// A document that has no path yet goes through the dialog. The result is true only once the file
// is written, which callers such as review_in_companion rely on.
bool App::save() { return doc().path ? save_to_path(*doc().path) : save_as(); }

bool App::save_as() {
    // The family name becomes a file name, so path separators and colons are replaced: "A/B: C" is
    // proposed as "A-B- C.quillery".
    std::string proposed = doc().font.info.family;
    for (char& c : proposed)
        if (c == '/' || c == '\\' || c == ':') c = '-';
    proposed += ".quillery";
    // Done before the dialog opens, because the message for a dialog that fails tells the user
    // that a backup copy exists.
    backup_now();
    // The window opens in the folder of the file the font is, or was read from.
    std::string folder;
    // A document never saved falls back to the source it was read from; with neither, the folder
    // stays empty.
    if (const std::optional<std::string>& beside = doc().path ? doc().path : doc().source) {
        fs::path file(*beside);
        // For "/fonts/A.ufo/" the first parent_path only strips the slash, giving "/fonts/A.ufo";
        // the next one yields "/fonts", the folder that holds the source.
        if (!file.has_filename()) file = file.parent_path();  // a folder source named with its final slash
        const fs::path parent = file.parent_path();
        if (!parent.empty()) folder = parent.string();
    }
    auto chosen = services.dialogs->save_file({{"Quillery", {"quillery"}}}, proposed, folder);
    // Two levels are tested: the outer one is empty when the dialog itself failed, which is
    // reported, and the inner one when the user cancelled, which returns false without a message.
    if (!chosen) {
        report_error(lang::tr(english, "La fenêtre « Enregistrer » n’a pas pu s’ouvrir. Votre fonte est toujours ouverte et "
                                       "une copie de secours a été faite. Réessayez Fichier › Enregistrer sous… ; si la "
                                       "fenêtre ne s’ouvre toujours pas, relancez Quillery : la copie vous sera proposée.",
                              "The Save window could not open. Your font is still open and a backup copy was made. "
                              "Try File › Save As… again; if the window still does not open, restart Quillery: the "
                              "copy will be offered to you."));
        return false;
    }
    if (!*chosen) return false;
    return save_to_path(**chosen);
}

bool App::save_to_path(const std::string& file) {
    // As in backup_tick and backup_now, the preview is cancelled before the font is read for
    // writing.
    app::cancel_preview(*this);
    // A folder that refuses new files makes the save rewrite the file in place: its previous
    // version is kept beside the backups first, so that a crash then loses nothing.
    auto saved = project::save(doc().font, file, secours::backup_dir());
    // A failure leaves here before the path, the modified flag or the backup copy is touched, so
    // the document stays unsaved and its copy stays available.
    if (!saved) {
        // A path ending in a slash has no file name; the whole path is then shown. The name is
        // made valid UTF-8 before it goes into the messages.
        std::string name = fs::path(file).filename().string();
        if (name.empty()) name = file;
        name = settings::lossy_utf8(name);
        const std::string title =
            lang::tr(english, fmt::format("Impossible d’enregistrer «\u00a0{}\u00a0»", name),
                     fmt::format("Couldn’t save “{}”", name));
        show_error(title,
                   lang::tr(english, "Vos modifications restent ouvertes dans Quillery. Choisissez Fichier › Enregistrer "
                                     "sous… pour les enregistrer ailleurs, ou vérifiez que le disque n’est pas plein et que "
                                     "le dossier accepte l’écriture.",
                            "Your changes are still open in Quillery. Choose File › Save As… to save them somewhere "
                            "else, or check that the disk isn’t full and that the folder can be written to."),
                   saved.error().text(english));
        return false;
    }
    // The background writer must end before its copy is removed; otherwise it could put a copy
    // back after the removal, and a saved font would be offered for recovery.
    finish_backup();
    secours::remove_copy(doc().backup_id);
    doc().path = file;
    doc().modified = false;
    settings.push_recent(file);
    (void)settings.save();
    status = fmt::format("{} {}", lang::tr(english, "Enregistré\u00a0:", "Saved:"), settings::lossy_utf8(file));
    return true;
}

// A copy is due for a modified document when its revision differs from the last one backed up, or
// when the copy has gone from disk even though the revisions match. Screenshot and recording runs
// make none unless the environment names a backup folder.
bool App::backup_due() const {
    if ((automation.screenshot || automation.record_path) && !services.environment->get("QUILLERY_SECOURS_DIR"))
        return false;
    if (!doc().modified) return false;
    return revision != backed_up_revision || !secours::has_copy(doc().backup_id);
}

// Waits for the background writer, if there is one, and records its outcome. The member is emptied
// before the wait, and the id and revision are read first because the writer is moved into
// wait_writer.
void App::finish_backup() {
    auto& backup_writer = background.backup_writer;
    if (!backup_writer) return;
    secours::BackupWriter writer = std::move(*backup_writer);
    backup_writer.reset();
    const std::uint64_t id = writer.id;
    const std::uint64_t written = writer.revision;
    auto result = secours::wait_writer(std::move(writer));
    if (!result) {
        // backed_up_revision describes the active document only, so a copy finished for another
        // one must not change it. After a failure it also stays as it was, and a modified document
        // remains due for a new attempt.
        print_backup_failure(result.error());
    } else if (id == active_id) {
        backed_up_revision = written;
    }
}

// Never waits for a running writer: it returns and leaves the work to a later tick. If no writer
// can be started, backup_now makes the copy on the spot.
void App::backup_tick() {
    auto& backup_writer = background.backup_writer;
    if (backup_writer) {
        if (!backup_writer->finished()) return;
        finish_backup();
    }
    if (!backup_due()) return;
    app::cancel_preview(*this);
    // The writer keeps the revision it started from. If it starts at 12 and the user edits up to
    // 14, finish_backup records 12, and the next check finds 14 different and makes another copy.
    auto writer = secours::spawn_writer(english, active_id, revision, doc().font, doc().path);
    if (!writer) {
        backup_now();
        return;
    }
    backup_writer = std::move(*writer);
    background.last_backup_tick = services.clock->now();
}

// The blocking variant. Finishing a pending writer first may already bring the copy up to date, in
// which case backup_due stops a second write.
void App::backup_now() {
    finish_backup();
    if (!backup_due()) return;
    app::cancel_preview(*this);
    auto written = secours::write_copy(english, active_id, doc().font, doc().path);
    if (!written) {
        print_backup_failure(written.error());
        return;
    }
    backed_up_revision = revision;
    background.last_backup_tick = services.clock->now();
}

// A finished writer is collected on every call; the rest runs only once per interval. The time is
// stored before backup_tick, so a failed attempt waits a full interval before the next one.
void App::backup_step() {
    const auto& backup_writer = background.backup_writer;
    if (backup_writer && backup_writer->finished()) finish_backup();
    const auto now = services.clock->now();
    if (now - background.last_backup_tick < std::chrono::seconds(secours::tick_secs())) return;
    background.last_backup_tick = now;
    backup_tick();
    // The metas of every document with a copy say this process still holds it.
    const bool writing = backup_writer.has_value();
    // The document whose copy is being written is skipped below, so its meta is not rewritten
    // meanwhile. The zero is just a filler: the separate writing flag decides whether the id
    // counts.
    const std::uint64_t busy = writing ? backup_writer->id : 0;
    for (const Document& d : documents) {
        if ((writing && busy == d.backup_id) || !secours::has_copy(d.backup_id)) continue;
        (void)secours::write_meta(english, d.backup_id, d.font.info.family, d.path);
    }
}

bool App::restore_backup(std::size_t index) {
    auto& recovered = background.recovered;
    if (index >= recovered.size()) return false;
    // The row goes whatever happens: an unreadable copy stays on disk and is offered
    // again at the next start.
    secours::RecoveryEntry entry = recovered[index];
    // The entry above is a copy and not a reference, since erasing the row would leave a reference
    // pointing at another row or at nothing.
    recovered.erase(recovered.begin() + static_cast<std::ptrdiff_t>(index));
    auto loaded = project::load(entry.copy);
    if (!loaded) {
        report_error(fmt::format("{}{} {}", lang::tr(english, "Copie de secours illisible", "Unreadable backup copy"),
                                 lang::colon(english), loaded.error().message_in(english)));
        return false;
    }
    add_document(std::move(*loaded), entry.meta.path);
    // The document goes on writing the copy it came from.
    Document& d = doc();
    // The recovered state exists only as a backup, so the document counts as modified; backup_due
    // would otherwise refuse to renew its copy.
    d.modified = true;
    d.backup_id = entry.meta.id;
    // active_id has to follow the document's id: the writers store under active_id, while
    // backup_due looks for the copy under backup_id. The copy just loaded matches the current
    // revision, so no new one is due until an edit.
    active_id = d.backup_id;
    backed_up_revision = revision;
    (void)secours::write_meta(english, d.backup_id, d.font.info.family, d.path);
    status = lang::tr(english, "Fonte récupérée\u00a0: enregistrez-la (Fichier › Enregistrer sous…).",
                      "Font recovered: save it (File › Save As…).");
    return true;
}

void App::discard_backup(std::size_t index) {
    auto& recovered = background.recovered;
    if (index >= recovered.size()) return;
    // A writer still running is waited for before the removal, so that it cannot write once the
    // copy is gone.
    finish_backup();
    secours::remove_copy(recovered[index].meta.id);
    recovered.erase(recovered.begin() + static_cast<std::ptrdiff_t>(index));
}

void App::write_crash_report() {
    // Zero makes the current nonzero revision of a modified document look not backed up, which
    // forces a fresh copy even if one was made for that revision.
    backed_up_revision = 0;
    backup_now();
    background.crash_reported = true;
    const Document& d = doc();
    plantage::ReportContext context;
    context.family = d.font.info.family;
    context.glyph_count = d.font.glyphs.size();
    if (d.path) {
        const std::string name = fs::path(*d.path).filename().string();
        if (!name.empty()) context.file_name = settings::lossy_utf8(name);
    }
    // Listed after backup_now, so the copy just made is included in the report.
    context.backup_copies = secours::list_copies();
    auto report = plantage::write_report(context);
    if (report) std::fprintf(stderr, "rapport de plantage : %s\n", report->string().c_str());
    // Raised even when the report could not be written, so the user still sees the error window.
    background.internal_error_pending = true;
}

}  // namespace quillery::app
