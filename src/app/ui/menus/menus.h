// The menus' machinery: a menu body is written once, as calls of the entry functions below,
// and one walk of it draws the menus, lists every entry for the menu search, or fires the one
// entry a request names; and the folding and matching of the menu search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/theme/theme.h"

namespace quillery::ui::menus {

// What a pass of the menu tree does: draw the menus, list every entry for the menu
// search, or fire the one entry a request names.
enum class MenuMode : std::uint8_t { Draw = 0, Collect = 1, Activate = 2 };

// One entry of the menu-search index.
struct MenuEntry {
    std::vector<std::string> path;  // the titles of the enclosing menus, outermost first
    std::string label;
    std::string shortcut;  // as the body gave it ("Ctrl+Shift+Z"); empty for checkboxes
    friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
};

// An entry named by its menu path and label, compared byte for byte.
struct MenuTarget {
    std::vector<std::string> path;
    std::string label;
};

// The menu search and the entry it chose.
struct Search {
    std::optional<MenuTarget> request;  // fired by the next frame's Activate pass
    std::string query;                  // the menu-search field
    std::vector<MenuEntry> index;       // the last Collect pass's entries
};

// One pass of the menu tree.
struct MenuCtx;

// The entry of a command of the application's table: its id, the words it is fired with,
// and the label and tooltip shown instead of the command's own when given.
struct CommandEntry {
    std::string_view id;
    std::vector<std::string> words;
    std::string_view label;
    std::string_view tip;
};

struct MenuCtx {
    // Lays out (or lists, or fires) the entry of a command of the table; the application
    // sets it before any body runs, so a body needs nothing of the application to show one.
    std::function<void(MenuCtx&, CommandEntry)> command;
    // The menu search, whose field the Help menu shows; set with `command`.
    Search* search = nullptr;
    std::vector<std::string> path;  // kept in Collect and Activate modes only
    std::vector<MenuEntry> entries;  // filled in Collect mode
    std::optional<MenuTarget> target;  // the entry to fire in Activate mode
    bool done = false;
    MenuMode mode = MenuMode::Draw;
};


// An entry: true when it fires now (a click in Draw mode, the requested entry in Activate
// mode); Collect mode lists it and returns false. A disabled entry is drawn greyed.
bool menu_item(MenuCtx& ctx, std::string_view label, std::string_view shortcut = {},
               std::string_view tooltip = {}, bool enabled = true);
// A checkbox bound to `value`: true when the value changed now (Activate flips it once).
bool menu_checkbox(MenuCtx& ctx, std::string_view label, bool& value);
// The last action: the path's titles and the label joined with " › ".
void record_menu_action(const std::vector<std::string>& path, std::string_view label);
std::string menu_action_text(const std::vector<std::string>& path, std::string_view label);
// A submenu: its title is pushed on the path while `body` runs (Collect, Activate), or a
// submenu button whose popup shows `body` (Draw).
void submenu(MenuCtx& ctx, std::string_view title, const std::function<void()>& body);
// The content of every open menu: a scroll area at most max(screen height − 120, 120) high.
void scrolling_submenu(std::string_view title, const std::function<void()>& body);
float menu_max_height(float screen_height);
// A separator line and a plain label, laid out in Draw mode only.
void separator(const MenuCtx& ctx);
void plain_label(const MenuCtx& ctx, const theme::Palette& p, std::string_view text);
// Two plain labels, never indexed by the search (Draw mode only): a line in the text colour,
// then a note in the secondary colour wrapped at 360 points.
void label_and_note(const MenuCtx& ctx, const theme::Palette& p, std::string_view label, std::string_view note);

// The search field at the top of the Help menu and its results (drawn in Draw mode only):
// typing edits `search.query`; a chosen result becomes `search.request`, the query is
// emptied and the menu closes.
void search_field(bool english, const MenuCtx& ctx, const theme::Palette& p, Search& search);
// Runs `body` (a Collect or Activate pass) inside a window far outside the screen when a
// frame is being built, so that whatever it lays out stays out of sight.
void hidden_pass(const std::function<void()>& body);

// Full Unicode lower-casing, then the Latin accents removed, æ and œ spelled out and
// apostrophes and the ellipsis turned into spaces.
std::string fold_search_text(std::string_view text);
// The query's words (already folded) all occur in the entry's folded "path label".
bool search_entry_matches(const std::vector<std::string>& words, const MenuEntry& entry);
// Whether the text is empty or only Unicode white space.
bool is_blank(std::string_view text);
// The folded query split at Unicode white space.
std::vector<std::string> search_words(std::string_view query);
inline constexpr std::size_t MAX_MENU_RESULTS = 14;
// The first 14 entries of the index that every word of the query finds.
std::vector<MenuEntry> search_results(std::string_view query, const std::vector<MenuEntry>& index);

}  // namespace quillery::ui::menus
