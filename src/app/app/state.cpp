// The application state: its construction without a window, and the documents.
#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "app/app/app.h"
#include "app/plantage/plantage.h"
#include "core/files/files.h"
#include "core/glyphdata/glyphdata.h"
#include "core/lang/lang.h"

namespace quillery::app {

namespace fs = std::filesystem;

std::optional<std::string> Environment::get(const char* name) const {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

App::App(Services s) : services(std::move(s)) {
    if (!services.dialogs) services.dialogs = system_dialogs();
    if (!services.clock) services.clock = std::make_unique<Clock>();
    if (!services.environment) services.environment = std::make_unique<Environment>();
}

App::~App() {
    // Workers own copies of their inputs; asking them to stop is enough for them to end.
    if (task) task->tache.cancel();
    if (open_task) open_task->cancel();
    if (backup_writer) {
        auto writer = std::move(*backup_writer);
        backup_writer.reset();
        (void)secours::wait_writer(std::move(writer));
    }
}

std::unique_ptr<App> App::create(Services services, const std::vector<std::string>& args) {
    return create(std::move(services), args, settings::Settings::load());
}

std::unique_ptr<App> App::create(Services services, const std::vector<std::string>& args,
                                 settings::Settings loaded) {
    std::unique_ptr<App> app(new App(std::move(services)));
    app->settings = std::move(loaded);
    app->settings.restore_access();
    plantage::install_hook();
    // The daily update check starts with the update module; the window frame calls it.
    app->ui_zoom = app->settings.start_ui_zoom();
    const auto now = app->services.clock->now();
    app->last_input = now;
    app->last_backup_tick = now;
    app->frame_start = now;
    app->english = app->settings.lang == settings::Lang::En;
    lang::set_english(app->english);
    app->documents.emplace_back(std::nullopt);
    app->install_font(untitled_font(app->english), std::nullopt);
    app->show_welcome = true;

    bool any_option = false;
    for (const auto& arg : args) {
        if (arg == "--dump") app->dump_state = true;
        if (arg.size() < 9) continue;
        if (arg.starts_with("--script=")) {
            app->script_path = arg.substr(9), any_option = true;
            // An unreadable script leaves no player: the run goes on as usual.
            app->script_player = script::Player::load(*app->script_path, !app->english);
        } else if (arg.starts_with("--record=")) {
            app->record_path = arg.substr(9), any_option = true;
        } else if (arg.size() >= 13 && arg.starts_with("--screenshot=")) {
            app->screenshot_path = arg.substr(13), any_option = true;
        }
    }
    if (any_option) automation_mode.store(true);
    if (args.size() >= 2 && !args[1].starts_with("--")) {
        if (any_option || app->automation_run()) {
            app->open_now(args[1]);
        } else {
            app->open_in_background(args[1]);
        }
    }
    if (app->open_task) app->pending_args = args;
    const bool secours_dir_set = app->services.environment->get("QUILLERY_SECOURS_DIR").has_value();
    if (!any_option || secours_dir_set) app->recovered = secours::scan_recoverable();
    return app;
}

bool App::automation_run() const {
    return screenshot_path.has_value() || script_path.has_value() || record_path.has_value();
}

model::Font untitled_font(bool english) {
    model::Font font;
    font.info.family = english ? "Untitled" : "Sans titre";
    glyphdata::add_charset(font, glyphdata::charset("latin1"));
    font.reindex();
    return font;
}

std::optional<std::string> localized_untitled(std::string_view family, const std::optional<std::string>& path,
                                              bool english) {
    if (path || (family != "Untitled" && family != "Sans titre")) return std::nullopt;
    const std::string wanted = english ? "Untitled" : "Sans titre";
    if (wanted == family) return std::nullopt;
    return wanted;
}

std::string file_name_of(const model::Font& font, const std::optional<std::string>& path) {
    if (path) {
        const fs::path p(*path);
        const std::string name = p.filename().string();
        if (!name.empty() && name != "." && name != "..") return settings::lossy_utf8(name);
    }
    return font.info.family;
}

bool App::holds_something() const {
    if (modified || path || !undo.empty() || font.cross) return true;
    for (const auto& glyph : font.glyphs)
        for (const auto& [id, layer] : glyph.layers)
            if (!layer.contours.empty() || !layer.components.empty()) return true;
    return false;
}

void App::install_font(model::Font new_font, std::optional<std::string> new_path) {
    font = std::move(new_font);
    font.reindex();
    path = std::move(new_path);
    modified = false;
    ++revision;
    // The first master stands for the compiled fonts' initial master until their reader exists.
    master_id = font.masters.empty() ? std::string() : font.default_master().id;
    layer_override.reset();
    undo.clear();
    redo.clear();
    grid_selection.clear();
    edit_view = EditState{};
    view = View::Font;
    backup_id = secours::new_document_id();
    backed_up_revision = revision;
}

void App::park_active_and_insert() {
    documents[active_document] = reset_document();
    ++active_document;
    documents.insert(documents.begin() + static_cast<std::ptrdiff_t>(active_document), Slot{});
}

void App::add_document(model::Font new_font, std::optional<std::string> new_path) {
    show_welcome = false;
    if (holds_something()) park_active_and_insert();
    install_font(std::move(new_font), std::move(new_path));
}

void App::new_document() {
    if (show_welcome && view == View::Font && !holds_something()) {
        show_welcome = false;
        return;
    }
    park_active_and_insert();
    install_font(untitled_font(english), std::nullopt);
}

Document App::reset_document() {
    // Edits made since the last copy would otherwise never be copied: only the active
    // document gets new copies.
    if (modified && (revision != backed_up_revision || !secours::has_copy(backup_id))) backup_now();
    finish_backup();
    Document doc;
    doc.font = std::move(font);
    doc.edit_view = std::move(edit_view);
    doc.master_id = std::move(master_id);
    doc.undo = std::move(undo);
    doc.redo = std::move(redo);
    doc.path = std::move(path);
    doc.layer_override = std::move(layer_override);
    doc.backup_id = backup_id;
    doc.modified = modified;
    doc.view = view;
    doc.grid_selection = std::move(grid_selection);
    font = model::Font{};
    edit_view = EditState{};
    master_id.clear();
    undo.clear();
    redo.clear();
    path.reset();
    layer_override.reset();
    modified = false;
    grid_selection.clear();
    return doc;
}

void App::restore_document(Document doc) {
    font = std::move(doc.font);
    path = std::move(doc.path);
    modified = doc.modified;
    master_id = std::move(doc.master_id);
    view = doc.view;
    layer_override = std::move(doc.layer_override);
    undo = std::move(doc.undo);
    redo = std::move(doc.redo);
    grid_selection = std::move(doc.grid_selection);
    edit_view = std::move(doc.edit_view);
    ++revision;
    backup_id = doc.backup_id;
    backed_up_revision = revision;
}

void App::switch_document(std::size_t index) {
    if (index == active_document || index >= documents.size() || !documents[index]) return;
    Document taken = std::move(*documents[index]);
    documents[index].reset();
    documents[active_document] = reset_document();
    restore_document(std::move(taken));
    active_document = index;
}

void App::cycle_document(int step) {
    const auto n = static_cast<long long>(documents.size());
    if (n < 2) return;
    long long next = (static_cast<long long>(active_document) + step) % n;
    if (next < 0) next += n;
    switch_document(static_cast<std::size_t>(next));
}

bool App::close_document() {
    if (modified && !services.dialogs->can_ask()) {
        // The window asks, and closes the document once answered.
        unsaved_question = UnsavedQuestion{UnsavedQuestion::Purpose::CloseDocument, active_document, {}, true};
        return false;
    }
    if (modified) {
        switch (services.dialogs->confirm_unsaved(file_name_of(font, path), english)) {
            case Dialogs::Answer::Cancel: return false;
            case Dialogs::Answer::Save:
                if (!save()) return false;
                break;
            case Dialogs::Answer::DontSave: break;
        }
    }
    finish_backup();
    secours::remove_copy(backup_id);
    if (documents.size() >= 2) {
        documents.erase(documents.begin() + static_cast<std::ptrdiff_t>(active_document));
        active_document = std::min(active_document, documents.size() - 1);
        Document taken = std::move(*documents[active_document]);
        documents[active_document].reset();
        restore_document(std::move(taken));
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
        const bool doc_modified = i == active_document ? modified : documents[i] && documents[i]->modified;
        if (!doc_modified) continue;
        switch_document(i);
        switch (services.dialogs->confirm_unsaved(file_name_of(font, path), english)) {
            case Dialogs::Answer::Cancel: return false;
            case Dialogs::Answer::DontSave: dont_save.push_back(i); break;
            case Dialogs::Answer::Save:
                if (!save()) return false;
                break;
        }
    }
    for (std::size_t i : dont_save) {
        if (i == active_document) modified = false;
        else if (documents[i]) documents[i]->modified = false;
    }
    return true;
}

bool App::request_close() {
    bool any_modified = modified;
    for (std::size_t i = 0; i < documents.size(); ++i)
        if (i != active_document && documents[i] && documents[i]->modified) any_modified = true;
    if (!any_modified) return true;
    if (services.dialogs->can_ask()) return confirm_close_all();
    if (!unsaved_question) unsaved_question = UnsavedQuestion{};
    return false;
}

bool App::answer_unsaved(std::optional<Dialogs::Answer> answer) {
    if (!unsaved_question) return false;
    UnsavedQuestion& q = *unsaved_question;
    if (q.purpose == UnsavedQuestion::Purpose::CloseDocument) {
        if (!answer) return false;
        unsaved_question.reset();
        if (*answer == Dialogs::Answer::Cancel) return false;
        if (*answer == Dialogs::Answer::Save && !save()) return false;
        modified = false;
        close_document();
        return false;
    }
    if (q.asking) {
        if (!answer) return false;
        q.asking = false;
        switch (*answer) {
            case Dialogs::Answer::Cancel: unsaved_question.reset(); return false;
            case Dialogs::Answer::DontSave: q.dont_save.push_back(active_document); break;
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
        const bool doc_modified = i == active_document ? modified : documents[i] && documents[i]->modified;
        if (!doc_modified) continue;
        switch_document(i);
        q.asking = true;
        ++q.next;
        return false;
    }
    // Every question was answered: flags are cleared only now.
    for (std::size_t i : q.dont_save) {
        if (i == active_document) modified = false;
        else if (documents[i]) documents[i]->modified = false;
    }
    unsaved_question.reset();
    return true;
}

void App::on_exit() {
    finish_backup();
    secours::remove_copy(backup_id);
    for (const auto& slot : documents)
        if (slot) secours::remove_copy(slot->backup_id);
}

std::optional<std::size_t> App::find_document(std::string_view wanted) const {
    const fs::path w = fs::path(wanted).lexically_normal();
    for (std::size_t i = 0; i < documents.size(); ++i) {
        const std::optional<std::string>& p = i == active_document ? path : documents[i]->path;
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

void App::step_glyph(int step) {
    if (view != View::Edit || font.glyphs.empty()) return;
    if (edit_view.text_mode || edit_view.position >= edit_view.line.size()) return;
    auto index = font.glyph_index(edit_view.line[edit_view.position]);
    if (!index) return;
    const auto n = static_cast<long long>(font.glyphs.size());
    long long next = (static_cast<long long>(*index) + step) % n;
    if (next < 0) next += n;
    edit_view.line[edit_view.position] = font.glyphs[static_cast<std::size_t>(next)].name;
    edit_view.selection.clear();
}

}  // namespace quillery::app
