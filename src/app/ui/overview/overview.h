// The font overview and the welcome screen on the session: the overview drawn with what it
// needs and its actions applied (selection, opening, deleting, marks, the export flag, the
// list's metric fields, the sidebearing task of the sorted list), its top bar and toolbar,
// and the `font` and `language` lines of interface scripts (app/ui/overview/overview.cpp);
// the welcome screen and the card or file chosen on it (app/ui/overview/welcome.cpp). What
// they reach of the application besides the session (its command table, the glyph-set
// commands, the ghosts, the other windows' flags) comes in a `Host` the application builds
// (`App::operator ui::fontview::Host`, `App::operator ui::welcome::Host`, in
// app/app/view_hosts.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/tache/tache.h"
#include "app/ui/draw/logo.h"
#include "app/ui/fontview/fontview.h"

namespace quillery::app {
class Session;
}

namespace quillery::ui::fontview {

// The sidebearings of every listed glyph, measured in the background while the list is
// sorted by a sidebearing, for the master named here.
struct MeasureTask {
    tache::Tache<std::vector<MeasureResult>> tache;
    std::string master;
};

// Runs the command of the application's table with that id and those words.
using Fire = std::function<void(std::string_view id, std::vector<std::string> words)>;

// What the overview reaches besides the session: the sidebearing task and the flag asking
// for another frame (the application keeps them across documents), the Add glyphs window's
// flag, the ghosts of empty glyphs, the commands of the application's table its menu, cards
// and toolbar run, and the two glyph-set commands the table lacks.
struct Host {
    app::Session& session;
    std::optional<MeasureTask>& measure_task;
    bool& repaint;
    bool& add_glyphs_open;
    draw::BudgetedGhostSource ghost;
    Fire fire;
    // Removes the glyphs selected in the overview, in one undo step.
    std::function<void()> delete_glyphs;
    // Adds the named glyphs the font lacks as empty glyphs and shows the Marks category.
    std::function<void(std::vector<std::string> names)> add_charset_glyphs;
};

// Draws the overview into the central panel and applies what the user did in it.
void show(const Host& host);
// The overview's top bar (search, Grid / List, columns, sizes, Open, Delete, Add glyphs).
void top_bar(const Host& host);
// The font view's toolbar in the tool rail: Add glyphs (the ghost and specimen tools join it
// with their commands).
void toolbar(const Host& host);
// Opens the glyphs in the Edit view's line (names in ascending index order).
void open_glyphs(app::Session& session, const std::vector<std::size_t>& indices);
// A context-menu choice on a glyph.
void apply_menu(const Host& host, const MenuChoice& choice);
// Marks (or unmarks) the targets; no step when every target already carries the mark.
void set_mark(app::Session& session, std::optional<std::uint8_t> mark);
// The export flag of a glyph, or of the whole selection when the glyph is in a selection
// of several; no step when every target already has that value.
void set_export(app::Session& session, std::size_t glyph, bool value);
// A value typed into a cell of the list (Width, Lsb, Rsb or Note): one undo step when it
// changes something, a status message when it is refused.
void metric_field(app::Session& session, std::size_t glyph_index, ListColumn column, std::string_view text);
// The words after `language` in an interface script: coverage, or `add NAME`.
void language_command(app::Session& session, const std::vector<std::string>& words);
// The words after `font` in an interface script: list, sort, cols, set.
void font_list_command(app::Session& session, const std::vector<std::string>& words);

}  // namespace quillery::ui::fontview

namespace quillery::ui::welcome {

// What the welcome screen reaches besides the session: the wordmark's letters, the flag
// that shows it, and the commands of the application's table its cards, chips and recent
// files run.
struct Host {
    app::Session& session;
    const std::vector<draw::LogoLetter>& wordmark;
    bool& shown;
    fontview::Fire fire;
};

// The welcome screen in the central panel, and the action chosen on it.
void show(const Host& host);

}  // namespace quillery::ui::welcome
