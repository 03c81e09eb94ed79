// The Board family: the interface-script word "board", whose sub-words the Board view reads
// (app/ui/board), and the View menu's Board entries.
#include "app/app/app.h"
#include "app/ui/board/commands.h"
#include "app/app/commands/commands.h"

namespace quillery::app::commands {

void add_board(std::vector<Command>& out) {
    out.push_back({.id = "script.board",
                   .run = [](App& app, const Params& p) { ui::board::scenario(app, p.words); },
                   .word = "board"});
    // The View menu's Board entries: each brings the Board view forward first.
    auto on_board = [](void (*then)(App&)) {
        return [then](App& app, const Params&) {
            app.doc().view = View::Board;
            ui::board::ensure_board(app);
            then(app);
        };
    };
    out.push_back({.id = "board.send", .english = "Send to glyph…", .french = "Envoyer vers le glyphe…",
                   .run = on_board([](App& app) { app.board.send_open = true; })});
    out.push_back({.id = "board.place_glyph", .english = "Place a glyph on the board…",
                   .french = "Poser un glyphe sur la planche…",
                   .run = on_board([](App& app) { app.board.place_open = true; })});
    out.push_back({.id = "board.staff_from_master", .english = "Staff from master", .french = "Portée depuis le master",
                   .run = on_board([](App& app) { ui::board::add_staff(app, geom::Point{0.0, 0.0}); })});
    out.push_back({.id = "board.export", .english = "Export…", .french = "Exporter…",
                   .run = on_board([](App& app) { app.board.export_open = true; })});
}

}  // namespace quillery::app::commands
