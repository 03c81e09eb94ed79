// The entry functions every menu body calls, the menu bar that walks the top menus, the
// passes the frame runs out of sight, and the folding of the menu search. A body is
// written once: the same calls draw it, list it for the search and fire one of its entries.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/locid.h>
#include <unicode/utf8.h>

#include "app/app/app.h"
#include "app/app/commands/commands.h"
#include "core/batch/batch.h"
#include "core/lang/lang.h"
#include "app/plantage/plantage.h"
#include "app/ui/common/common.h"

namespace quillery::menus {

namespace {

bool matches_target(const MenuCtx& ctx, std::string_view label) {
    return !ctx.done && ctx.target && ctx.target->path == ctx.path && ctx.target->label == label;
}

void record_widget(std::string_view label) {
    ui::common::record_last_item(ui::common::Role::Button, label, true, false, true);
}

}  // namespace

std::string menu_action_text(const std::vector<std::string>& path, std::string_view label) {
    std::string text;
    for (const std::string& title : path) {
        if (!text.empty()) text += " › ";
        text += title;
    }
    text += " › ";
    text += label;
    return text;
}

void record_menu_action(const std::vector<std::string>& path, std::string_view label) {
    plantage::set_last_action(menu_action_text(path, label));
}

namespace {

bool menu_item_when(MenuCtx& ctx, std::string_view label, std::string_view shortcut, std::string_view tooltip,
                    bool enabled);

}  // namespace

namespace {

// While `list_menus` runs: the command id of each entry listed so far, by position.
thread_local std::vector<std::string>* listing = nullptr;

}  // namespace

bool menu_item(MenuCtx& ctx, std::string_view label, std::string_view shortcut, std::string_view tooltip) {
    return menu_item_when(ctx, label, shortcut, tooltip, true);
}

void command_item(app::App& app, MenuCtx& ctx, std::string_view id, std::vector<std::string> words,
                  std::string_view label) {
    const app::Command* command = app::commands::find(id);
    if (command == nullptr) return;
    const std::string_view shown = label.empty() ? app::commands::label(*command) : label;
    const std::size_t listed = ctx.entries.size();
    bool fired = false;
    if (command->state) {
        // The switch's flag is flipped by its command, so the check mark is drawn on a copy.
        bool value = *command->state(app);
        fired = menu_checkbox(ctx, shown, value);
    } else {
        fired = menu_item_when(ctx, shown, command->shortcut, app::commands::tooltip(*command),
                               app::commands::enabled(app, *command));
    }
    if (listing != nullptr && ctx.entries.size() > listed) {
        listing->resize(ctx.entries.size() - 1);
        listing->emplace_back(id);
    }
    if (fired) app::commands::fire(app, *command, app::Params{.source = app::Source::Menu, .words = std::move(words)});
}

namespace {

bool menu_item_when(MenuCtx& ctx, std::string_view label, std::string_view shortcut, std::string_view tooltip,
                    bool enabled) {
    switch (ctx.mode) {
        case MenuMode::Collect:
            ctx.entries.push_back(MenuEntry{ctx.path, std::string(label), std::string(shortcut)});
            return false;
        case MenuMode::Activate:
            if (!matches_target(ctx, label)) return false;
            ctx.done = true;
            record_menu_action(ctx.path, label);
            return true;
        case MenuMode::Draw: break;
    }
    const std::string text(label);
    const std::string keys(shortcut);
    const bool clicked = ImGui::MenuItem(text.c_str(), keys.empty() ? nullptr : keys.c_str(), false, enabled);
    record_widget(label);
    if (!tooltip.empty() && ImGui::IsItemHovered()) {
        const std::string tip(tooltip);
        ImGui::SetTooltip("%s", tip.c_str());
    }
    if (!clicked) return false;
    record_menu_action(ctx.path, label);
    return true;
}

}  // namespace

bool menu_checkbox(MenuCtx& ctx, std::string_view label, bool& value) {
    switch (ctx.mode) {
        case MenuMode::Collect:
            ctx.entries.push_back(MenuEntry{ctx.path, std::string(label), std::string()});
            return false;
        case MenuMode::Activate:
            if (!matches_target(ctx, label)) return false;
            ctx.done = true;
            value = !value;
            return true;
        case MenuMode::Draw: break;
    }
    const std::string text(label);
    const bool changed = ImGui::Checkbox(text.c_str(), &value);
    ui::common::record_last_item(ui::common::Role::Toggle, label, true, false, true);
    if (!changed) return false;
    ImGui::CloseCurrentPopup();
    record_menu_action(ctx.path, label);
    return true;
}

void submenu(MenuCtx& ctx, std::string_view title, const std::function<void()>& body) {
    if (ctx.mode != MenuMode::Draw) {
        ctx.path.emplace_back(title);
        body();
        ctx.path.pop_back();
        return;
    }
    const std::string text(title);
    // The popup grows with its body up to the limit, then scrolls.
    ImGui::SetNextWindowSizeConstraints(ImVec2(0.f, 0.f),
                                        ImVec2(FLT_MAX, menu_max_height(ImGui::GetMainViewport()->Size.y)));
    const bool open = ImGui::BeginMenu(text.c_str());
    record_widget(title);
    if (!open) return;
    scrolling_submenu(title, body);
    ImGui::EndMenu();
}

float menu_max_height(float screen_height) { return std::max(screen_height - 120.f, 120.f); }

void scrolling_submenu(std::string_view title, const std::function<void()>& body) {
    // Each menu's popup is a window of its own, which keeps its own scroll position.
    const std::string id = fmt::format("menu-defile{}", title);
    ImGui::PushID(id.c_str());
    body();
    ImGui::PopID();
}

void separator(const MenuCtx& ctx) {
    if (ctx.mode == MenuMode::Draw) ImGui::Separator();
}

void plain_label(const MenuCtx& ctx, const theme::Palette& p, std::string_view text) {
    if (ctx.mode == MenuMode::Draw) ui::common::tinted_label(p, text);
}

// ---- folding and search ----

std::string fold_search_text(std::string_view text) {
    icu::UnicodeString lower = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    lower.toLower(icu::Locale::getRoot());
    std::string folded;
    lower.toUTF8String(folded);
    std::string out;
    out.reserve(folded.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(folded.data());
    const auto length = static_cast<std::int32_t>(folded.size());
    std::int32_t i = 0;
    while (i < length) {
        const std::int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        const char* replacement = nullptr;
        switch (c) {
            case U'à': case U'á': case U'â': case U'ã': case U'ä': case U'å': replacement = "a"; break;
            case U'æ': replacement = "ae"; break;
            case U'ç': replacement = "c"; break;
            case U'è': case U'é': case U'ê': case U'ë': replacement = "e"; break;
            case U'ì': case U'í': case U'î': case U'ï': replacement = "i"; break;
            case U'ñ': replacement = "n"; break;
            case U'ò': case U'ó': case U'ô': case U'õ': case U'ö': replacement = "o"; break;
            case U'ù': case U'ú': case U'û': case U'ü': replacement = "u"; break;
            case U'ý': case U'ÿ': replacement = "y"; break;
            case U'œ': replacement = "oe"; break;
            case U'\'': case U'’': case U'…': replacement = " "; break;
            default: break;
        }
        if (replacement) {
            out += replacement;
        } else {
            out.append(folded, static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
        }
    }
    return out;
}

bool is_blank(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0 || !u_isUWhiteSpace(c)) return false;
    }
    return true;
}

std::vector<std::string> search_words(std::string_view query) { return batch::split_words(fold_search_text(query)); }

bool search_entry_matches(const std::vector<std::string>& words, const MenuEntry& entry) {
    std::string haystack;
    for (const std::string& title : entry.path) {
        haystack += title;
        haystack += ' ';
    }
    haystack += entry.label;
    const std::string folded = fold_search_text(haystack);
    return std::all_of(words.begin(), words.end(),
                       [&](const std::string& w) { return folded.find(w) != std::string::npos; });
}

std::vector<MenuEntry> search_results(std::string_view query, const std::vector<MenuEntry>& index) {
    std::vector<MenuEntry> out;
    const std::vector<std::string> words = search_words(query);
    if (words.empty()) return out;
    for (const MenuEntry& entry : index) {
        if (!search_entry_matches(words, entry)) continue;
        out.push_back(entry);
        if (out.size() == MAX_MENU_RESULTS) break;
    }
    return out;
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
    void (*body)(app::App&, MenuCtx&);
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
bool has_entries(app::App& app, void (*body)(app::App&, MenuCtx&)) {
    // The Scripts menu always holds its fixed entries; probing it would list its folders every frame.
    if (body == ui::scripts::menu_entries) return true;
    MenuCtx probe;
    probe.mode = MenuMode::Collect;
    body(app, probe);
    return !probe.entries.empty();
}

}  // namespace

std::vector<std::string> top_menu_titles(app::App& app) {
    std::vector<std::string> titles;
    const lang::LanguageGuard language(app.english);
    for (const TopMenu& menu : top_menus)
        if (has_entries(app, menu.body)) titles.emplace_back(lang::tr(menu.french, menu.english));
    return titles;
}

void menu_bar(app::App& app, MenuCtx& ctx) {
    // The bodies and the commands they fire speak the interface language of the pass.
    const lang::LanguageGuard language(app.english);
    for (const TopMenu& menu : top_menus) {
        const std::string title = lang::tr(menu.french, menu.english);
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
    app.run_menus_hidden(ctx);
    ids.resize(ctx.entries.size());
    entries = std::move(ctx.entries);
}

void App::run_menus_hidden(menus::MenuCtx& ctx) {
    // Whatever a body lays out in these passes lands far outside the window.
    const bool frame = ImGui::GetCurrentContext() != nullptr && GImGui->WithinFrameScope;
    if (frame) {
        ImGui::SetNextWindowPos(ImVec2(-20000.f, -20000.f));
        ImGui::Begin("##menus-hidden", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoInputs |
                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                         ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
    }
    struct End {
        bool frame;
        ~End() {
            if (frame) ImGui::End();
        }
    } end{frame};
    menus::menu_bar(*this, ctx);
}

void App::menu_passes() {
    if (menu_request) {
        menus::MenuCtx ctx;
        ctx.mode = menus::MenuMode::Activate;
        ctx.target = std::move(menu_request);
        menu_request.reset();
        const bool english_before = english;
        run_menus_hidden(ctx);
        if (!ctx.done) status = english_before ? "Menu entry not found" : "Entrée de menu introuvable";
    }
    if (!menus::is_blank(menu_query)) {
        menus::MenuCtx ctx;
        ctx.mode = menus::MenuMode::Collect;
        run_menus_hidden(ctx);
        menu_index = std::move(ctx.entries);
    }
}

}  // namespace quillery::app
