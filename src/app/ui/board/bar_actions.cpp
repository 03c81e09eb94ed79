// The Board view's options bar, export rows, windows and objects list on the
// session: each builds its context, draws (board.h) and applies what the user
// asked through the board commands (commands.h).
#include <algorithm>
#include <cctype>

#include "app/ui/board/commands.h"
#include "app/ui/board/panels.h"
#include "app/lang/lang.h"

namespace quillery::ui::board {

namespace {

// Asks the system's save dialog for a path; none when cancelled or when no dialog can appear.
std::optional<std::string> ask_path(const BoardSession& ctx, const std::string& name, std::string_view format) {
    // The status is left as it was here, whereas a dialog that gives no path below replaces it
    // with its error text.
    if (!ctx.session.services.dialogs) return std::nullopt;
    std::string upper(format);
    // "png" becomes "PNG" for the filter's label only; the extension itself keeps the case it came
    // in. The inner cast matters because toupper is undefined for a negative char.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto chosen = ctx.session.services.dialogs->save_file({app::FileFilter{upper, {std::string(format)}}}, name);
    if (!chosen) {
        ctx.session.status = chosen.error();
        return std::nullopt;
    }
    return *chosen;
}

ExportContext export_context(const BoardSession& ctx) {
    // Objects and free-drawing contours are added together: 2 objects and 3 contours count as 5
    // selected.
    return ExportContext{ctx.session.english, &ctx.session.palette,
                         ctx.view.item_selection.size() + ctx.view.path_selection.size()};
}

// Several answers may arrive in one frame and each is applied, except that a new board wins over
// choosing one. The board change runs first, so a staff asked for in the same frame is added after
// it.
void apply_bar(const BoardSession& ctx, const BarActions& actions) {
    if (actions.new_board) new_board(ctx);
    else if (actions.choose_board) choose_board(ctx, *actions.choose_board);
    if (actions.master) ctx.doc().master_id = *actions.master;
    if (actions.staff_at_origin) add_staff(ctx, {0.0, 0.0});
    if (actions.toggle_grid) {
        // The action carries no value, so each one flips the stored setting. Every changed setting
        // is saved on its own.
        ctx.session.settings.show_grid = !ctx.session.settings.show_grid;
        ctx.session.save_settings();
    }
    if (actions.grid_step) {
        ctx.session.settings.grid_step = *actions.grid_step;
        ctx.session.save_settings();
    }
    if (actions.toggle_snap) {
        ctx.session.settings.snap = !ctx.session.settings.snap;
        ctx.session.save_settings();
    }
}

void rename_board(const BoardSession& ctx, const std::string& name) {
    // Returning before the checkpoint keeps an empty or unchanged name from making an undo step.
    if (name.empty() || name == current_board(ctx).name) return;
    // The checkpoint comes before the write and the commit after it; delete_board keeps the same
    // order.
    checkpoint_label(ctx, "Renommer la planche", "Rename board");
    current_board(ctx).name = name;
    commit_and_touch(ctx);
}

void delete_board(const BoardSession& ctx) {
    BoardView& view = ctx.view;
    checkpoint_label(ctx, "Supprimer la planche", "Delete board");
    model::Font& font = ctx.doc().font;
    // board_index must be below the number of boards, as erasing at the end is undefined; dialogs
    // calls ensure_board before it draws and gets here.
    font.boards.erase(font.boards.begin() + static_cast<std::ptrdiff_t>(view.board_index));
    commit_and_touch(ctx);
    // Deleting board 2 shows board 1. Deleting board 0 stays at 0, now the board that followed it;
    // the test keeps the unsigned index from wrapping.
    view.board_index = view.board_index == 0 ? 0 : view.board_index - 1;
    // The selections hold indices into the deleted board, and the same numbers would mark
    // unrelated objects on the board shown next.
    view.item_selection.clear();
    view.path_selection.clear();
    view.node_selection.clear();
    reset_gesture(view);
    // Textures are keyed by item index, which now counts another board's items.
    view.image_cache.clear();
    view.fit_request = true;
    view.delete_open = false;
    // Deleting the only board leaves the list empty, and dialogs goes on to apply_export, which
    // reads the current board at once.
    ensure_board(ctx);
}

}  // namespace

// The three requests are independent, and an empty format means not asked. A cancelled dialog
// skips only its own export, so the other one still gets its turn.
void apply_export(const BoardSession& ctx, const ExportActions& actions) {
    const std::string board_name = current_board(ctx).name;
    if (!actions.copy.empty()) copy_selection_as(ctx, actions.copy);
    if (!actions.selection_file.empty())
        if (auto path = ask_path(ctx, export_file_name(board_name, true, actions.selection_file), actions.selection_file))
            export_selection_file(ctx, actions.selection_file, *path);
    if (!actions.board_file.empty())
        if (auto path = ask_path(ctx, export_file_name(board_name, false, actions.board_file), actions.board_file))
            export_board_file(ctx, actions.board_file, *path);
}

void options_bar(const BoardSession& ctx) {
    ensure_board(ctx);
    // The context points into the font and the current board, so it is built after ensure_board
    // and used for this one draw. Actions are applied once drawing has returned, when boards may
    // change.
    const BarContext context{ctx.session.english,
                             &ctx.session.palette,
                             &ctx.doc().font,
                             &current_board(ctx),
                             ctx.doc().master_id,
                             ctx.session.settings.show_grid,
                             ctx.session.settings.grid_step,
                             ctx.session.settings.snap};
    apply_bar(ctx, draw_bar(context, ctx.view));
}

void dialogs(const BoardSession& ctx) {
    ensure_board(ctx);
    // The place window puts the glyph beside the selection.
    const DialogsContext context{ctx.session.english,
                                 &ctx.session.palette,
                                 &ctx.doc().font,
                                 &current_board(ctx),
                                 ctx.view.place_open ? selection_bounds(ctx) : std::nullopt,
                                 send_context(ctx)};
    const DialogsActions actions = draw_dialogs(context, ctx.view);
    // Handed over on every frame, asked or not; the request's own flag tells whether to send.
    apply_send(ctx, actions.send);
    if (actions.rename) rename_board(ctx, *actions.rename);
    if (actions.remove_board) delete_board(ctx);
    // The window closes only when the placing succeeds; otherwise it stays open with what was
    // typed.
    if (actions.place && place_glyph(ctx, actions.place->first, actions.place->second)) ctx.view.place_open = false;
    apply_export(ctx, actions.export_rows);
}

void objects_list(const BoardSession& ctx) {
    ensure_board(ctx);
    const InspectorContext context{ctx.session.english, &ctx.session.palette, &ctx.doc().font, &current_board(ctx),
                                   std::nullopt};
    const ListActions actions = draw_list(context, ctx.view);
    // Locking wins when one frame reports both, so the selection is then left alone.
    if (actions.lock) toggle_lock(ctx, *actions.lock);
    else if (actions.select) select_listed_item(ctx, *actions.select, actions.shift);
}

void export_tab(const BoardSession& ctx) { apply_export(ctx, draw_export_note(export_context(ctx), ctx.view)); }

}  // namespace quillery::ui::board
