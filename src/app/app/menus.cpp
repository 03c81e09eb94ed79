// The menu entry of a command of the table, the menu bar that walks the top menus and the
// passes the frame runs out of sight (the machinery of the entries: app/ui/menus).
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/app/app.h"
#include "app/app/menu_commands.h"
#include "app/app/panels.h"
#include "app/app/commands/commands.h"
#include "core/batch/batch.h"
#include "core/lang/lang.h"
#include "core/model/glyph.h"
#include "app/plantage/plantage.h"
#include "app/ui/common/common.h"

namespace quillery::menus {

namespace {

// While `list_menus` runs: the command id of each entry listed so far, by position.
thread_local std::vector<std::string>* listing = nullptr;

}  // namespace

namespace {

// The entry of a command of the table, drawn, listed or fired for `ctx`.
void table_entry(app::App& app, MenuCtx& ctx, CommandEntry entry) {
    const std::string_view id = entry.id;
    const std::string_view label = entry.label;
    const std::string_view tip = entry.tip;
    std::vector<std::string> words = std::move(entry.words);
    const app::Command* command = app::commands::find(id);
    if (command == nullptr) return;
    const std::string_view shown = label.empty() ? app::commands::label(app.english, *command) : label;
    const std::size_t listed = ctx.entries.size();
    bool fired = false;
    if (command->state) {
        // The switch's flag is flipped by its command, so the check mark is drawn on a copy.
        bool value = *command->state(app);
        fired = menu_checkbox(ctx, shown, value);
    } else {
        fired = menu_item(ctx, shown, command->shortcut, tip.empty() ? app::commands::tooltip(app.english, *command) : tip,
                          app::commands::enabled(app, *command));
    }
    if (listing != nullptr && ctx.entries.size() > listed) {
        listing->resize(ctx.entries.size() - 1);
        listing->emplace_back(id);
    }
    if (fired) app::commands::fire(app, *command, app::Params{.source = app::Source::Menu, .words = std::move(words)});
}

}  // namespace

void command_item(MenuCtx& ctx, std::string_view id, std::vector<std::string> words, std::string_view label,
                  std::string_view tip) {
    if (ctx.command) ctx.command(ctx, CommandEntry{id, std::move(words), label, tip});
}

void lend_commands(app::App& app, MenuCtx& ctx) {
    if (ctx.command) return;
    ctx.command = [&app](MenuCtx& c, CommandEntry entry) { table_entry(app, c, std::move(entry)); };
    ctx.search = &app.menu_search;
}

std::optional<std::pair<double, double>> node_position(const model::Font& font, std::size_t glyph,
                                                       std::string_view master_id,
                                                       std::pair<std::size_t, std::size_t> node) {
    if (glyph >= font.glyphs.size()) return std::nullopt;
    const auto& layers = font.glyphs[glyph].layers;
    auto it = layers.find(master_id);
    if (it == layers.end()) return std::nullopt;
    const auto& contours = it->second.contours;
    if (node.first >= contours.size() || node.second >= contours[node.first].nodes.size()) return std::nullopt;
    const model::Node& n = contours[node.first].nodes[node.second];
    return std::pair{n.x, n.y};
}

float zoom_step(float factor, int direction) {
    float next = factor + 0.1f * static_cast<float>(direction);
    if (!(next >= 0.2f)) next = 0.2f;
    if (next > 5.f) next = 5.f;
    return std::round(next * 10.f) / 10.f;
}

std::string glyphs_file_name(std::string_view family) {
    std::string name(family);
    std::replace_if(name.begin(), name.end(), [](char c) { return c == '/' || c == '\\' || c == ':'; }, '-');
    return name + ".glyphs";
}

// ---- the bar ----

namespace {

struct TopMenu {
    const char* english;
    const char* french;
    void (*body)(app::Session&, MenuCtx&);
};

constexpr TopMenu top_menus[] = {
    {"File", "Fichier", file_menu},
    {"Edit", "Édition", edit_menu},
    {"Glyph", "Glyphe", glyph_menu},
    {"Path", "Tracé", path_menu},
    {"Filters", "Filtres", filters_menu},
    {"Automations", "Automatisations", automations_menu},
    {"Scripts", "Scripts", ui::scripts::menu_entries},
    {"View", "Affichage", view_menu},
    {"Help", "Aide", help_menu},
};

// Whether a body lists anything now: a title without entries is not shown.
bool has_entries(app::App& app, void (*body)(app::Session&, MenuCtx&)) {
    // The Scripts menu always holds its fixed entries; probing it would list its folders every frame.
    if (body == ui::scripts::menu_entries) return true;
    MenuCtx probe;
    probe.mode = MenuMode::Collect;
    lend_commands(app, probe);
    body(app, probe);
    return !probe.entries.empty();
}

}  // namespace

std::vector<std::string> top_menu_titles(app::App& app) {
    std::vector<std::string> titles;
    for (const TopMenu& menu : top_menus)
        if (has_entries(app, menu.body)) titles.emplace_back(lang::tr(app.english, menu.french, menu.english));
    return titles;
}

void menu_bar(app::App& app, MenuCtx& ctx) {
    lend_commands(app, ctx);
    for (const TopMenu& menu : top_menus) {
        const std::string title = lang::tr(app.english, menu.french, menu.english);
        if (ctx.mode != MenuMode::Draw) {
            ctx.path.push_back(title);
            menu.body(app, ctx);
            ctx.path.pop_back();
            continue;
        }
        if (!has_entries(app, menu.body)) continue;
        submenu(ctx, title, [&] { menu.body(app, ctx); });
    }
}

}  // namespace quillery::menus

namespace quillery::app {

void commands::list_menus(App& app, std::vector<menus::MenuEntry>& entries, std::vector<std::string>& ids) {
    menus::MenuCtx ctx;
    ctx.mode = menus::MenuMode::Collect;
    ids.clear();
    menus::listing = &ids;
    struct Done {
        ~Done() { menus::listing = nullptr; }
    } done;
    app::run_menus_hidden(app, ctx);
    ids.resize(ctx.entries.size());
    entries = std::move(ctx.entries);
}

void run_menus_hidden(App& app, menus::MenuCtx& ctx) {
    // Whatever a body lays out in these passes lands far outside the window.
    menus::hidden_pass([&] { menus::menu_bar(app, ctx); });
}

void menu_passes(App& app) {
    if (app.menu_search.request) {
        menus::MenuCtx ctx;
        ctx.mode = menus::MenuMode::Activate;
        ctx.target = std::move(app.menu_search.request);
        app.menu_search.request.reset();
        const bool english_before = app.english;
        app::run_menus_hidden(app, ctx);
        if (!ctx.done) app.status = english_before ? "Menu entry not found" : "Entrée de menu introuvable";
    }
    if (!menus::is_blank(app.menu_search.query)) {
        menus::MenuCtx ctx;
        ctx.mode = menus::MenuMode::Collect;
        app::run_menus_hidden(app, ctx);
        app.menu_search.index = std::move(ctx.entries);
    }
}

}  // namespace quillery::app
