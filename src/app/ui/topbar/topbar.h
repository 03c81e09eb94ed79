// The top bar: the 50-point strip across the top of the window with the wordmark, the
// menus, the document tabs with their close buttons, the "+" popup for new and opened fonts,
// and the view tabs with their overflow menu.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings/settings.h"
#include "app/theme/theme.h"

namespace quillery::ui::draw {
struct LogoLetter;
}

namespace quillery::ui::topbar {

// ---- Document tabs ----

// One document tab: its label and whether its document has unsaved changes.
struct DocumentTab {
    std::string label;
    bool modified = false;
};

// A name and its qualifier (the only master's name of a document without path).
struct NamedDocument {
    std::string name;
    std::optional<std::string> qualifier;
};
// "name qualifier" when the qualifier is not blank and another document bears the same
// name with another qualifier or none; else the name alone.
std::vector<std::string> disambiguated_labels(const std::vector<NamedDocument>& documents);
// A label without the leading words it shares with every other label of its first word.
std::string short_tab_label(const std::string& label, const std::vector<std::string>& labels);

// ---- View tabs ----

// How the view tabs fit the top bar: tab widths are label widths plus twice the padding.
struct Plan {
    bool compact = false;
    float padding = 0.f;             // horizontal padding of each view tab
    std::size_t visible = 0;         // the first `visible` tabs are shown
    std::vector<std::size_t> hidden;  // the others, in table order, in the overflow menu
    float needed = 0.f;              // width reserved for the view tabs
};
// `label_widths` of the tabs in table order, `p0` the style's button padding, `ellipsis`
// the width of "…", `available` the free width before the document tabs, `documents` their count.
Plan plan_view_tabs(const std::vector<float>& label_widths, float p0, float ellipsis, float available,
                    std::size_t documents);

// The body of the More views menu: one selectable button per entry (a view tab's index and
// label); a click sets `chosen` and closes the menu.
struct MoreViewsEntry {
    std::size_t tab = 0;
    std::string label;
};
void more_views_menu(const std::vector<MoreViewsEntry>& entries, std::optional<std::size_t> current,
                     std::optional<std::size_t>& chosen);

// ---- The "+" popup ----

// The body of the "Open another font" popup, 220 points wide: new font, open, and the six
// most recent files. It only raises requests: the flags, or the path to open.
void open_font_popup(bool english, bool& new_font, bool& open, const settings::Settings& settings, std::string& path);
// The label of a recent file: its last component, or the whole path when that component is
// missing or names the current or the parent folder.
std::string recent_label(std::string_view path);

// ---- Drawing ----

// The tabs the bar shows.
struct Tabs {
    std::vector<DocumentTab> documents;  // in the order of the document list
    std::size_t active_document = 0;
    std::vector<std::string> views;  // the view tabs' labels, in table order
    std::optional<std::size_t> current_view;  // the tab of the active view
};

// What the bar is handed for one frame.
struct Context {
    const theme::Palette* palette = nullptr;
    bool english = false;  // the interface language
    // The wordmark's letters, filled once for the run (none: no wordmark).
    const std::vector<draw::LogoLetter>* wordmark = nullptr;
    const settings::Settings* settings = nullptr;  // the recent files
    // The menus, drawn inside the bar's menu strip: an entry chosen there runs at once.
    std::function<void()> menu_bar;
    // The top menus' titles, asked only before the strip's width is known.
    std::function<std::vector<std::string>()> menu_titles;
    // The tabs, asked once the menus are drawn (a menu entry may have changed them).
    std::function<Tabs()> tabs;
};

// What the user asked of the bar in this frame.
struct Actions {
    std::optional<std::size_t> switch_to;  // a document tab
    std::optional<std::size_t> close;      // a document tab's close button
    bool new_font = false;
    bool open = false;
    std::optional<std::string> recent;  // a recent file to open
    std::optional<std::size_t> view;    // a view tab, shown or from the overflow menu
};

// Draws the bar into the toolkit's current window.
Actions draw(const Context& context);

}  // namespace quillery::ui::topbar
