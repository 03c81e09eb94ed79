// The Board view's options bar, export rows, windows and objects list beside the
// application: each builds its context, draws (app/ui/board) and applies what the user
// asked through the board commands (app/app/board.h).
#include <algorithm>
#include <cctype>

#include "app/app/app.h"
#include "app/app/board.h"
#include "app/app/board_panels.h"
#include "app/lang/lang.h"

namespace quillery::ui::board {

namespace {

// Automated runs must not write the user's settings. The result of the save is dropped: the new
// value is already in memory and stays in force if the write fails.
void save_settings(app::App& app) {
    if (!app.automation.run() && !app::automation_mode.load()) (void)app.settings.save();
}

// Asks the system's save dialog for a path; none when cancelled or when no dialog can appear.
std::optional<std::string> ask_path(app::App& app, const std::string& name, std::string_view format) {
    if (!app.services.dialogs) return std::nullopt;
    std::string upper(format);
    // toupper is undefined for negative values, hence the passage through unsigned char. For "svg"
    // the dialog shows the label "SVG" while the filter's extension stays in lower case.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto chosen = app.services.dialogs->save_file({app::FileFilter{upper, {std::string(format)}}}, name);
    // A failed dialog puts its error on the status line and gives no path.
    if (!chosen) {
        app.status = chosen.error();
        return std::nullopt;
    }
    return *chosen;
}

// Objects and free-drawing contours count together: 2 objects and 3 contours make a selection of
// 5.
ExportContext export_context(app::App& app) {
    return ExportContext{&app.palette, app.board.item_selection.size() + app.board.path_selection.size()};
}

void apply_bar(app::App& app, const BarActions& actions) {
    // A new board wins over a choice made in the same frame. The board changes first, before the
    // staff step further down.
    if (actions.new_board) new_board(app);
    else if (actions.choose_board) choose_board(app, *actions.choose_board);
    if (actions.master) app.doc().master_id = *actions.master;
    if (actions.staff_at_origin) add_staff(app, {0.0, 0.0});
    // The grid and snap choices are settings, not font data: they are saved at once and take no
    // checkpoint.
    if (actions.toggle_grid) {
        app.settings.show_grid = !app.settings.show_grid;
        save_settings(app);
    }
    if (actions.grid_step) {
        app.settings.grid_step = *actions.grid_step;
        save_settings(app);
    }
    if (actions.toggle_snap) {
        app.settings.snap = !app.settings.snap;
        save_settings(app);
    }
}

void rename_board(app::App& app, const std::string& name) {
    // An empty or unchanged name leaves before the checkpoint, so it adds nothing to the history.
    if (name.empty() || name == current_board(app).name) return;
    checkpoint_label(app, "Renommer la planche", "Rename board");
    current_board(app).name = name;
    commit_and_touch(app);
}

void delete_board(app::App& app) {
    BoardView& view = app.board;
    // The checkpoint must come before the erase, or undo would have no board to bring back.
    checkpoint_label(app, "Supprimer la planche", "Delete board");
    model::Font& font = app.doc().font;
    // board_index must name an existing board here, since erasing at the end of the list is
    // undefined.
    font.boards.erase(font.boards.begin() + static_cast<std::ptrdiff_t>(view.board_index));
    commit_and_touch(app);
    // The board before the deleted one becomes current: deleting index 2 shows index 1. Deleting
    // index 0 stays at 0, where the following board has moved up.
    view.board_index = view.board_index == 0 ? 0 : view.board_index - 1;
    // The selections hold positions in the deleted board's lists; kept, they would point at
    // unrelated objects of the next board.
    view.item_selection.clear();
    view.path_selection.clear();
    view.node_selection.clear();
    reset_gesture(view);
    view.image_cache.clear();
    view.fit_request = true;
    view.delete_open = false;
    // Deleting the sole board leaves the list empty, and dialogs goes on to apply_export, which
    // reads the current board's name.
    ensure_board(app);
}

}  // namespace

void apply_export(app::App& app, const ExportActions& actions) {
    const std::string board_name = current_board(app).name;
    if (!actions.copy.empty()) copy_selection_as(app, actions.copy);
    // The requests are independent: a dialog that gives no path skips its own file and the next
    // one is still handled.
    if (!actions.selection_file.empty())
        if (auto path = ask_path(app, export_file_name(board_name, true, actions.selection_file), actions.selection_file))
            export_selection_file(app, actions.selection_file, *path);
    if (!actions.board_file.empty())
        if (auto path = ask_path(app, export_file_name(board_name, false, actions.board_file), actions.board_file))
            export_board_file(app, actions.board_file, *path);
}

void options_bar(app::App& app) {
    // Needed before the context takes the address of the current board.
    ensure_board(app);
    const BarContext context{&app.palette,          &app.doc().font,        &current_board(app),
                             app.doc().master_id,   app.settings.show_grid, app.settings.grid_step,
                             app.settings.snap};
    apply_bar(app, draw_bar(context, app.board));
}

void dialogs(app::App& app) {
    ensure_board(app);
    // The place window puts the glyph beside the selection.
    const DialogsContext context{&app.palette, &app.doc().font, &current_board(app),
                                 app.board.place_open ? selection_bounds(app) : std::nullopt, send_context(app)};
    const DialogsActions actions = draw_dialogs(context, app.board);
    // Sending comes before renaming and removal, so it acts on the board the window was drawn for.
    apply_send(app, actions.send);
    if (actions.rename) rename_board(app, *actions.rename);
    if (actions.remove_board) delete_board(app);
    // The window stays open when place_glyph fails, so that the user can correct the entry.
    if (actions.place && place_glyph(app, actions.place->first, actions.place->second)) app.board.place_open = false;
    apply_export(app, actions.export_rows);
}

void objects_list(app::App& app) {
    ensure_board(app);
    const InspectorContext context{&app.palette, &app.doc().font, &current_board(app), std::nullopt};
    const ListActions actions = draw_list(context, app.board);
    // A click on the lock does not also select the row: the lock wins when both are reported.
    if (actions.lock) toggle_lock(app, *actions.lock);
    else if (actions.select) select_listed_item(app, *actions.select, actions.shift);
}

void export_tab(app::App& app) { apply_export(app, draw_export_note(export_context(app), app.board)); }

}  // namespace quillery::ui::board
