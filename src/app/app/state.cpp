// The application state: its construction without a window, and the documents.
#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <filesystem>

#include <fmt/format.h>

#include "app/app/app.h"
#include "app/app/filters.h"
#include "app/app/fonts.h"
#include "app/app/frame_parts.h"
#include "app/ui/lab/gen_mode.h"
#include "app/app/panels.h"
#include "app/ui/specimen/host.h"
#include "app/tablet/tablet.h"
#include "app/lang/lang.h"
#include "app/plantage/plantage.h"
#include "core/files/files.h"
#include "core/glyphdata/glyphdata.h"
#include "core/model/glyph.h"
#include "core/sfntimport/sfntimport.h"

namespace quillery::app {

namespace fs = std::filesystem;

// Builds the application without a window and carries its documents through opening, switching,
// closing and quitting. `App::create` fills in the services and settings, installs an untitled
// font, then reads the start arguments. The active document is the one whose `backup_id` equals
// `active_id`, and `install_font` gives a document that id along with its font. `revision` and
// `backed_up_revision` are shared by the documents, so `leave_active` must run before another one
// becomes active. Unsaved changes are asked about in a dialog when the services can ask, otherwise
// through `unsaved_question`, whose answers come to `answer_unsaved`.
std::optional<std::string> Environment::get(const char* name) const {
    const char* value = std::getenv(name);
    // A variable set to nothing gives an empty string, not nullopt, so `has_value()` in `create`
    // counts it as set.
    if (!value) return std::nullopt;
    return std::string(value);
}

namespace {

// A save killed midway leaves its temporary beside the file: those of the recent files are
// where the next ones would pile up. Only each file's own are looked at.
void remove_stale_temporaries_of_recent(const std::vector<std::string>& recent) {
    for (const std::string& file : recent) files::remove_stale_temporaries(fs::path(file));
}

}  // namespace

// Only the services left null get the system's own; those given by the caller are kept. The rest
// of the code uses these three without testing them.
App::App(Services s) : services(std::move(s)) {
    if (!services.dialogs) services.dialogs = system_dialogs();
    if (!services.clock) services.clock = std::make_unique<Clock>();
    if (!services.environment) services.environment = std::make_unique<Environment>();
}

// The waiting is done in the body because the members are still alive here: the jobs being ended
// work with `lab` and `specimen`.
App::~App() {
    // The Lab's preview threads are stopped and joined before anything else goes.
    ui::generative::release_lab_state(lab);
    // The specimen window's jobs and card batch stop and end before the App goes.
    ui::specimen::end_specimen_jobs(specimen);
    // Workers own copies of their inputs; asking them to stop is enough for them to end.
    if (background.task) background.task->tache.cancel();
    if (background.opening_task) background.opening_task->cancel();
    if (auto& backup_writer = background.backup_writer) {
        // The writer is taken out and its slot emptied before the wait, so nothing finds a writer
        // that has already been moved from.
        auto writer = std::move(*backup_writer);
        backup_writer.reset();
        (void)secours::wait_writer(std::move(writer));
    }
}

std::unique_ptr<App> App::create(Services services, const std::vector<std::string>& args) {
    return create(std::move(services), args, settings::Settings::load());
}

// The order matters: settings come first because the zoom, the language and the recent files are
// read from them, and the language must be known before the untitled font is named and a script
// loaded.
std::unique_ptr<App> App::create(Services services, const std::vector<std::string>& args,
                                 settings::Settings loaded) {
    std::unique_ptr<App> app(new App(std::move(services)));
    app->settings = std::move(loaded);
    app->settings.restore_access();
    remove_stale_temporaries_of_recent(app->settings.recent);
    plantage::install_hook();
    install_tablet_monitor();
    // The daily update check starts with the update module; the window frame calls it.
    app->ui_zoom = app->settings.start_ui_zoom();
    const auto now = app->services.clock->now();
    app->background.last_input = now;
    app->background.last_backup_tick = now;
    app->frame_start = now;
    app->logo = logo_meshes();
    app->english = app->settings.lang == settings::Lang::En;
    // `install_font` works on `doc()`, which throws when no document bears the active id, so an
    // empty one must exist first.
    app->documents.emplace_back();
    app->install_font(untitled_font(app->english), std::nullopt);
    app->show_welcome = true;

    Automation& automation = app->automation;
    bool any_option = false;
    for (const auto& arg : args) {
        if (arg == "--dump") automation.dump_state = true;
        // "--script=" and "--record=" have 9 characters, so anything shorter is none of the
        // options below; "--dump", with 6, is tested before this line.
        if (arg.size() < 9) continue;
        if (arg.starts_with("--script=")) {
            automation.script_path = arg.substr(9), any_option = true;
            // An unreadable script leaves no player: the run goes on as usual.
            automation.script_player = script::Player::load(*automation.script_path, !app->english);
        } else if (arg.starts_with("--record=")) {
            automation.record_path = arg.substr(9), any_option = true;
        } else if (arg.size() >= 13 && arg.starts_with("--screenshot=")) {
            automation.screenshot = arg.substr(13), any_option = true;
        }
    }
    if (any_option) automation_mode.store(true);
    // The first argument is skipped as the program's own. A run with options opens the document at
    // once, so it is there before the run goes on; an ordinary start opens it in the background.
    if (args.size() >= 2 && !args[1].starts_with("--")) {
        if (any_option || automation.run()) {
            app->open_now(args[1]);
        } else {
            app->open_in_background(args[1]);
        }
    }
    if (app->background.opening_task) app->background.pending_args = args;
    const bool secours_dir_set = app->services.environment->get("QUILLERY_SECOURS_DIR").has_value();
    // A run with options does not look for recoverable copies unless the environment names a
    // folder for them.
    if (!any_option || secours_dir_set) app->background.recovered = secours::scan_recoverable();
    return app;
}

model::Font untitled_font(bool english) {
    model::Font font;
    font.info.family = lang::tr(english, "Sans titre", "Untitled");
    glyphdata::add_charset(font, glyphdata::charset("latin1"));
    font.reindex();
    return font;
}

// Gives the new name for an untitled font after a change of language, or nullopt when nothing
// changes. "Untitled" with `english` false gives "Sans titre"; a font with a path keeps its name
// even if it is one of these two.
std::optional<std::string> localized_untitled(std::string_view family, const std::optional<std::string>& path,
                                              bool english) {
    if (path || (family != "Untitled" && family != "Sans titre")) return std::nullopt;
    const std::string wanted = lang::tr(english, "Sans titre", "Untitled");
    if (wanted == family) return std::nullopt;
    return wanted;
}

std::string file_name_of(const model::Font& font, const std::optional<std::string>& path) {
    if (path) {
        const fs::path p(*path);
        const std::string name = p.filename().string();
        // A path ending in a slash, such as "a/b/", has an empty file name; it falls through to
        // the family name, as "." and ".." do.
        if (!name.empty() && name != "." && name != "..") return settings::lossy_utf8(name);
    }
    return font.info.family;
}

Document& App::doc() { return documents[active_index()]; }

const Document& App::doc() const { return documents[active_index()]; }

// The active document is searched by id, not kept as a position, because inserting or erasing a
// document shifts the positions after it.
std::size_t App::active_index() const {
    for (std::size_t i = 0; i < documents.size(); ++i)
        if (documents[i].backup_id == active_id) return i;
    // Every change of the active id goes with the document that bears it.
    throw std::logic_error("no active document");
}

// Tells whether the active document is worth keeping when a font arrives: `add_document` replaces
// it in place when this is false. The quick tests come first; the layers are walked only when none
// of them settles it.
bool App::holds_something() const {
    const Document& d = doc();
    if (d.modified || d.path || !d.undo.empty() || d.font.cross) return true;
    for (const auto& glyph : d.font.glyphs)
        for (const auto& [id, layer] : glyph.layers)
            if (!layer.contours.empty() || !layer.components.empty()) return true;
    return false;
}

// Replaces the whole content of the active document. Undo and redo, the layer override and the
// views go with the former font, which they refer to.
void App::install_font(model::Font new_font, std::optional<std::string> new_path) {
    app::cancel_preview(*this);
    Document& d = doc();
    d.font = std::move(new_font);
    d.font.reindex();
    d.path = std::move(new_path);
    d.source.reset();
    d.modified = false;
    ++revision;
    // Read from the document's font, so this must follow the move above; the same holds for the
    // preview sample below.
    d.master_id = sfntimport::initial_master(d.font);
    d.layer_override.reset();
    d.undo.clear();
    d.redo.clear();
    d.fontview_state = {};
    d.edit_view = ui::editview::EditView{};
    d.preview = d.preview.fresh();
    if (auto sample = ui::preview::sample_for_font(d.font, settings.sample)) d.preview.sample_override = std::move(*sample);
    d.view = View::Font;
    // Two documents never share an id, even with ids made in the same clock tick.
    std::uint64_t id = secours::new_document_id();
    while (std::ranges::any_of(documents, [&](const Document& other) { return other.backup_id == id; })) ++id;
    d.backup_id = id;
    active_id = id;
    // A font just installed has nothing to copy yet: a backup is due again only once `revision`
    // moves on.
    backed_up_revision = revision;
}

void App::leave_active() {
    app::cancel_preview(*this);
    // Edits made since the last copy would otherwise never be copied: only the active
    // document gets new copies.
    const Document& d = doc();
    // An unchanged revision is not enough to skip the copy: `activate` sets both numbers equal,
    // even for a modified document that has no copy.
    if (d.modified && (revision != backed_up_revision || !secours::has_copy(d.backup_id))) backup_now();
    finish_backup();
}

// Expects a valid index and, unless the former document is gone, `leave_active` called before it.
// The revision goes up so that it differs from the one the former document was shown with.
void App::activate(std::size_t index) {
    active_id = documents[index].backup_id;
    ++revision;
    backed_up_revision = revision;
}

void App::add_document(model::Font new_font, std::optional<std::string> new_path) {
    show_welcome = false;
    if (holds_something()) {
        leave_active();
        const std::size_t at = active_index() + 1;
        documents.insert(documents.begin() + static_cast<std::ptrdiff_t>(at), Document{});
        active_id = 0;  // the new document's id comes with its font
    }
    install_font(std::move(new_font), std::move(new_path));
}

void App::new_document() {
    // On the welcome screen with an untouched font, the empty document already there serves as the
    // new one.
    if (show_welcome && doc().view == View::Font && !holds_something()) {
        show_welcome = false;
        return;
    }
    leave_active();
    // The new document goes just after the active one: with index 1 active among three, it takes 2
    // and the former 2 becomes 3. Until `install_font` gives it an id, it is found by the active
    // id 0.
    const std::size_t at = active_index() + 1;
    documents.insert(documents.begin() + static_cast<std::ptrdiff_t>(at), Document{});
    active_id = 0;
    install_font(untitled_font(english), std::nullopt);
}

void App::switch_document(std::size_t index) {
    // Choosing the active document again does nothing, so it causes no backup and no new revision.
    if (index >= documents.size() || index == active_index()) return;
    leave_active();
    activate(index);
}

void App::cycle_document(int step) {
    const auto n = static_cast<long long>(documents.size());
    if (n < 2) return;
    // Signed arithmetic is needed for steps backwards. With three documents, index 0 and step -1,
    // the remainder is -1, and adding 3 gives 2, the last one.
    long long next = (static_cast<long long>(active_index()) + step) % n;
    if (next < 0) next += n;
    switch_document(static_cast<std::size_t>(next));
}

// True once the document is closed; false when the user cancels, a save fails, or the question is
// still to be answered in the window.
bool App::close_document() {
    app::cancel_preview(*this);
    if (doc().modified && !services.dialogs->can_ask()) {
        // The window asks, and closes the document once answered.
        unsaved_question = UnsavedQuestion{UnsavedQuestion::Purpose::CloseDocument, active_index(), {}, true};
        return false;
    }
    if (doc().modified) {
        switch (services.dialogs->confirm_unsaved(english, file_name_of(doc().font, doc().path))) {
            case Dialogs::Answer::Cancel: return false;
            case Dialogs::Answer::Save:
                if (!save()) return false;
                break;
            case Dialogs::Answer::DontSave: break;
        }
    }
    // The copy is removed after the backup is finished, and before the erasure or `install_font`
    // below, after which `doc()` no longer gives this id.
    finish_backup();
    secours::remove_copy(doc().backup_id);
    if (documents.size() >= 2) {
        const std::size_t closed = active_index();
        documents.erase(documents.begin() + static_cast<std::ptrdiff_t>(closed));
        // The document that moves into the freed place becomes active, or the new last one:
        // closing index 2 of three activates min(2, 1) = 1.
        activate(std::min(closed, documents.size() - 1));
    } else {
        install_font(untitled_font(english), std::nullopt);
        show_welcome = true;
    }
    return true;
}

bool App::confirm_close_all() {
    // Each modified document is brought forward before its question. Answers are
    // collected first: a Cancel anywhere leaves every document's flag as it was,
    // including those already answered "Don't save", and the window on that document.
    std::vector<std::size_t> dont_save;
    for (std::size_t i = 0; i < documents.size(); ++i) {
        if (!documents[i].modified) continue;
        switch_document(i);
        switch (services.dialogs->confirm_unsaved(english, file_name_of(doc().font, doc().path))) {
            case Dialogs::Answer::Cancel: return false;
            case Dialogs::Answer::DontSave: dont_save.push_back(i); break;
            case Dialogs::Answer::Save:
                if (!save()) return false;
                break;
        }
    }
    for (std::size_t i : dont_save) documents[i].modified = false;
    return true;
}

// True means the application may close now. Without a dialog it sets up the question and returns
// false; a question already waiting is kept, with the answers it has collected.
bool App::request_close() {
    if (std::ranges::none_of(documents, &Document::modified)) return true;
    if (services.dialogs->can_ask()) return confirm_close_all();
    if (!unsaved_question) unsaved_question = UnsavedQuestion{};
    return false;
}

// Takes the window's answer, or nullopt when there is none yet. It returns true only when the
// whole application may close, so the path for a single document always ends in false.
bool App::answer_unsaved(std::optional<Dialogs::Answer> answer) {
    if (!unsaved_question) return false;
    UnsavedQuestion& q = *unsaved_question;
    if (q.purpose == UnsavedQuestion::Purpose::CloseDocument) {
        if (!answer) return false;
        unsaved_question.reset();
        if (*answer == Dialogs::Answer::Cancel) return false;
        if (*answer == Dialogs::Answer::Save && !save()) return false;
        // With the flag cleared, `close_document` passes its own tests and does not ask a second
        // time.
        doc().modified = false;
        close_document();
        return false;
    }
    if (q.asking) {
        if (!answer) return false;
        q.asking = false;
        switch (*answer) {
            case Dialogs::Answer::Cancel: unsaved_question.reset(); return false;
            // `active_index()` is the document asked about, since the loop below brought it
            // forward with `switch_document`.
            case Dialogs::Answer::DontSave: q.dont_save.push_back(active_index()); break;
            case Dialogs::Answer::Save:
                if (!save()) {
                    unsaved_question.reset();
                    return false;
                }
                break;
        }
    }
    // The next modified document is brought forward and asked about.
    for (; q.next < documents.size(); ++q.next) {
        const std::size_t i = q.next;
        if (!documents[i].modified) continue;
        switch_document(i);
        q.asking = true;
        // Moved on before returning, so the next answer resumes after this document. With only 1
        // and 2 modified, asking about 1 leaves `next` at 2, and asking about 2 leaves it at 3.
        ++q.next;
        return false;
    }
    // Every question was answered: flags are cleared only now.
    for (std::size_t i : q.dont_save) documents[i].modified = false;
    unsaved_question.reset();
    return true;
}

void App::on_exit() {
    ui::export_::stop_runs(export_state);
    // Preview builds and hint jobs cannot be stopped midway: they are waited for.
    ui::preview::wait_for_workers();
    finish_backup();
    // The copies go after the backup is finished, so that the next start does not offer documents
    // from a run that ended normally.
    for (const Document& d : documents) secours::remove_copy(d.backup_id);
}

// Paths are compared as text, without touching the disk: "a/./b" matches "a/b", but a symbolic
// link does not match its target. Documents without a path are never found.
std::optional<std::size_t> App::find_document(std::string_view wanted) const {
    const fs::path w = fs::path(wanted).lexically_normal();
    for (std::size_t i = 0; i < documents.size(); ++i) {
        const std::optional<std::string>& p = documents[i].path;
        if (!p) continue;
        if (*p == wanted) return i;
        fs::path a = fs::path(*p).lexically_normal();
        fs::path b = w;
        // "a/b/" and "a/b" name the same file.
        if (!a.has_filename()) a = a.parent_path();
        if (!b.has_filename()) b = b.parent_path();
        if (a == b) return i;
    }
    return std::nullopt;
}

// Swaps the current glyph of the edit line for its neighbour in font order, going round at both
// ends: from the last of 200, step 1 gives (199 + 1) % 200 = 0. Nothing happens in text mode or
// when the current name is not in the font.
void App::step_glyph(int step) {
    Document& d = doc();
    model::Font& font = d.font;
    ui::editview::EditView& edit_view = d.edit_view;
    if (d.view != View::Edit || font.glyphs.empty()) return;
    if (edit_view.text_mode || edit_view.current >= edit_view.edit_line.size()) return;
    auto index = font.glyph_index(edit_view.edit_line[edit_view.current]);
    if (!index) return;
    const auto n = static_cast<long long>(font.glyphs.size());
    long long next = (static_cast<long long>(*index) + step) % n;
    if (next < 0) next += n;
    edit_view.edit_line[edit_view.current] = font.glyphs[static_cast<std::size_t>(next)].name;
    // The selection belonged to the former glyph and would not fit the new one.
    edit_view.clear_selection();
}

}  // namespace quillery::app
