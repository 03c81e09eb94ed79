// What the recovery and internal-error windows ask (app/ui/recovery), applied to the
// application; the in-window question about unsaved changes and the in-window Open field.
#include <filesystem>

#include "app/app/app.h"
#include "app/app/fonts.h"
#include "app/app/frame_parts.h"
#include "app/lang/lang.h"
#include "app/plantage/plantage.h"
#include "app/ui/openpath/openpath.h"
#include "app/ui/recovery/recovery.h"
#include "app/ui/unsaved/unsaved.h"
#include "core/files/files.h"

namespace quillery::app {

void recovery_window(App& app) {
    const ui::recovery::Actions choice =
        ui::recovery::draw({.palette = &app.palette, .english = app.english, .recovered = &app.background.recovered});
    // At most one branch runs per call. Reopening and removing both erase a row of the recovered
    // list, so a second index taken from the same drawing could point at another row. The bounds
    // tests come before the dereferenced index is used.
    if (choice.reopen && *choice.reopen < app.background.recovered.size()) {
        app.restore_backup(*choice.reopen);
    } else if (choice.remove && *choice.remove < app.background.recovered.size()) {
        app.discard_backup(*choice.remove);
    } else if (choice.later) {
        // Later only empties the list held in memory; nothing is removed from disk here, unlike
        // the branch above.
        app.background.recovered.clear();
    }
}

void internal_error_window(Session& session) {
    const ui::recovery::ErrorActions choice = ui::recovery::draw_internal_error(session.english, session.palette);
    // write_crash_report raises this flag. Only a dismissal lowers it here, so sending the report
    // or opening the folder leaves the window pending.
    if (choice.dismiss) session.background.internal_error_pending = false;
    if (choice.send) {
        if (auto report = plantage::latest_report_path()) plantage::mail_link(*report, !session.english);
    }
    if (choice.open_folder) {
        const std::filesystem::path dir = plantage::reports_dir();
        std::error_code ec;
        // The folder may not exist yet. The error_code overload reports failure without throwing,
        // and the result is ignored, so the reveal is attempted either way.
        std::filesystem::create_directories(dir, ec);
        files::reveal_in_finder(dir);
    }
}

bool unsaved_question_window(App& app) {
    // The walk brings its next document forward before the question shows.
    if (app.unsaved_question && !app.unsaved_question->asking && app.answer_unsaved(std::nullopt)) return true;
    // Tested again because answer_unsaved, called just above, may have ended the walk and emptied
    // the question.
    if (!app.unsaved_question) return false;
    const std::string name = file_name_of(app.doc().font, app.doc().path);
    const ui::unsaved::Actions actions = ui::unsaved::draw({.palette = &app.palette, .english = app.english, .document_name = name});
    if (!actions.answer) return false;
    switch (*actions.answer) {
        case ui::unsaved::Answer::Save: return app.answer_unsaved(Dialogs::Answer::Save);
        case ui::unsaved::Answer::DontSave: return app.answer_unsaved(Dialogs::Answer::DontSave);
        case ui::unsaved::Answer::Cancel: break;
    }
    return app.answer_unsaved(Dialogs::Answer::Cancel);
}

void open_path_window(App& app) {
    if (!app.open_path_field) return;
    // The result has three states: empty while the user is still typing, true to open, false to
    // give up.
    const std::optional<bool> open = ui::openpath::draw({.palette = &app.palette, .english = app.english}, *app.open_path_field).open;
    if (!open) return;
    // The text is moved out and the field reset before open_path runs, so the field is already
    // closed whatever the opening does. Trailing spaces and newlines are then dropped: "/a/b.ttf
    // \n" becomes "/a/b.ttf", and a text of spaces alone opens nothing.
    std::string path = std::move(*app.open_path_field);
    app.open_path_field.reset();
    while (!path.empty() && (path.back() == ' ' || path.back() == '\n')) path.pop_back();
    if (*open && !path.empty()) app.open_path(path);
}

}  // namespace quillery::app
