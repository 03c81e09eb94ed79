// Saving, backups of the open documents and crash reports.
#include <cstdio>
#include <filesystem>

#include <fmt/format.h>

#include "app/app/app.h"
#include "app/plantage/plantage.h"
#include "core/project/project.h"

namespace quillery::app {

namespace fs = std::filesystem;

namespace {

void print_backup_failure(const std::string& error) {
    std::fprintf(stderr, "copie de secours impossible : %s\n", error.c_str());
}

}  // namespace

bool App::save() { return path ? save_to_path(*path) : save_as(); }

bool App::save_as() {
    std::string proposed = font.info.family;
    for (char& c : proposed)
        if (c == '/' || c == '\\' || c == ':') c = '-';
    proposed += ".quillery";
    backup_now();
    auto chosen = services.dialogs->save_file({{"Quillery", {"quillery"}}}, proposed);
    if (!chosen) {
        report_error(english ? "The Save window could not open. Your font is still open and a backup copy was made. "
                               "Try File › Save As… again; if the window still does not open, restart Quillery: the "
                               "copy will be offered to you."
                             : "La fenêtre « Enregistrer » n’a pas pu s’ouvrir. Votre fonte est toujours ouverte et "
                               "une copie de secours a été faite. Réessayez Fichier › Enregistrer sous… ; si la "
                               "fenêtre ne s’ouvre toujours pas, relancez Quillery : la copie vous sera proposée.");
        return false;
    }
    if (!*chosen) return false;
    return save_to_path(**chosen);
}

bool App::save_to_path(const std::string& file) {
    // A folder that refuses new files makes the save rewrite the file in place: its previous
    // version is kept beside the backups first, so that a crash then loses nothing.
    auto saved = project::save(font, file, secours::backup_dir());
    if (!saved) {
        std::string name = fs::path(file).filename().string();
        if (name.empty()) name = file;
        name = settings::lossy_utf8(name);
        const std::string title =
            english ? fmt::format("Couldn’t save “{}”", name) : fmt::format("Impossible d’enregistrer «\u00a0{}\u00a0»", name);
        show_error(title,
                   english ? "Your changes are still open in Quillery. Choose File › Save As… to save them somewhere "
                             "else, or check that the disk isn’t full and that the folder can be written to."
                           : "Vos modifications restent ouvertes dans Quillery. Choisissez Fichier › Enregistrer "
                             "sous… pour les enregistrer ailleurs, ou vérifiez que le disque n’est pas plein et que "
                             "le dossier accepte l’écriture.",
                   saved.error());
        return false;
    }
    finish_backup();
    secours::remove_copy(backup_id);
    path = file;
    modified = false;
    settings.push_recent(file);
    (void)settings.save();
    status = fmt::format("{} {}", english ? "Saved:" : "Enregistré\u00a0:", settings::lossy_utf8(file));
    return true;
}

bool App::backup_due() const {
    if ((screenshot_path || record_path) && !services.environment->get("QUILLERY_SECOURS_DIR")) return false;
    if (!modified) return false;
    return revision != backed_up_revision || !secours::has_copy(backup_id);
}

void App::finish_backup() {
    if (!backup_writer) return;
    secours::BackupWriter writer = std::move(*backup_writer);
    backup_writer.reset();
    const std::uint64_t id = writer.id;
    const std::uint64_t written = writer.revision;
    auto result = secours::wait_writer(std::move(writer));
    if (!result) {
        print_backup_failure(result.error());
    } else if (id == backup_id) {
        backed_up_revision = written;
    }
}

void App::backup_tick() {
    if (backup_writer) {
        if (!backup_writer->finished()) return;
        finish_backup();
    }
    if (!backup_due()) return;
    auto writer = secours::spawn_writer(backup_id, revision, font, path);
    if (!writer) {
        backup_now();
        return;
    }
    backup_writer = std::move(*writer);
    last_backup_tick = services.clock->now();
}

void App::backup_now() {
    finish_backup();
    if (!backup_due()) return;
    auto written = secours::write_copy(backup_id, font, path);
    if (!written) {
        print_backup_failure(written.error());
        return;
    }
    backed_up_revision = revision;
    last_backup_tick = services.clock->now();
}

void App::backup_step() {
    if (backup_writer && backup_writer->finished()) finish_backup();
    const auto now = services.clock->now();
    if (now - last_backup_tick < std::chrono::seconds(secours::tick_secs())) return;
    last_backup_tick = now;
    backup_tick();
    // The metas of every document with a copy say this process still holds it.
    const bool writing = backup_writer.has_value();
    const std::uint64_t busy = writing ? backup_writer->id : 0;
    for (std::size_t i = 0; i < documents.size(); ++i) {
        const bool active = i == active_document;
        const std::uint64_t id = active ? backup_id : documents[i]->backup_id;
        if ((writing && busy == id) || !secours::has_copy(id)) continue;
        const model::Font& f = active ? font : documents[i]->font;
        const std::optional<std::string>& p = active ? path : documents[i]->path;
        (void)secours::write_meta(id, f.info.family, p);
    }
}

bool App::restore_backup(std::size_t index) {
    if (index >= recovered.size()) return false;
    // The row goes whatever happens: an unreadable copy stays on disk and is offered
    // again at the next start.
    secours::RecoveryEntry entry = recovered[index];
    recovered.erase(recovered.begin() + static_cast<std::ptrdiff_t>(index));
    auto loaded = project::load(entry.copy);
    if (!loaded) {
        report_error(fmt::format("{}{} {}", english ? "Unreadable backup copy" : "Copie de secours illisible",
                                 english ? ":" : "\u00a0:", loaded.error()));
        return false;
    }
    add_document(std::move(*loaded), entry.meta.path);
    modified = true;
    backup_id = entry.meta.id;
    backed_up_revision = revision;
    (void)secours::write_meta(backup_id, font.info.family, path);
    status = english ? "Font recovered: save it (File › Save As…)."
                     : "Fonte récupérée\u00a0: enregistrez-la (Fichier › Enregistrer sous…).";
    return true;
}

void App::discard_backup(std::size_t index) {
    if (index >= recovered.size()) return;
    finish_backup();
    secours::remove_copy(recovered[index].meta.id);
    recovered.erase(recovered.begin() + static_cast<std::ptrdiff_t>(index));
}

void App::write_crash_report() {
    backed_up_revision = 0;
    backup_now();
    crash_reported = true;
    plantage::ReportContext context;
    context.family = font.info.family;
    context.glyph_count = font.glyphs.size();
    if (path) {
        const std::string name = fs::path(*path).filename().string();
        if (!name.empty()) context.file_name = settings::lossy_utf8(name);
    }
    context.backup_copies = secours::list_copies();
    auto report = plantage::write_report(context);
    if (report) std::fprintf(stderr, "rapport de plantage : %s\n", report->string().c_str());
    internal_error_pending = true;
}

}  // namespace quillery::app
