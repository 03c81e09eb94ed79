// The menus' machinery: the entry functions in their three modes, and the menu search.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/locid.h>
#include <unicode/utf8.h>

#include "app/lang/lang.h"
#include "app/plantage/plantage.h"
#include "app/ui/common/common.h"
#include "app/ui/menus/menus.h"
#include "core/batch/batch.h"

namespace quillery::ui::menus {

namespace {

// `done` stops the matching after the first hit, so a second entry with the same path and label
// does not fire in the same pass.
bool matches_target(const MenuCtx& ctx, std::string_view label) {
    return !ctx.done && ctx.target && ctx.target->path == ctx.path && ctx.target->label == label;
}

void record_widget(std::string_view label) {
    ui::common::record_last_item(ui::common::Role::Button, label, true, false, true);
}

}  // namespace

// The path {"File", "Export"} with the label "PDF" gives "File › Export › PDF".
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

// The caller runs its command when this returns true, so one body serves the three modes. Collect
// and Activate return before any ImGui call, which lets them run when no frame is being built.
bool menu_item(MenuCtx& ctx, std::string_view label, std::string_view shortcut, std::string_view tooltip,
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
    // A string_view need not end with a null character, and ImGui's C strings must, hence the
    // copies.
    const std::string text(label);
    const std::string keys(shortcut);
    const bool clicked = ImGui::MenuItem(text.c_str(), keys.empty() ? nullptr : keys.c_str(), false, enabled);
    record_widget(label);
    if (!tooltip.empty() && ImGui::IsItemHovered()) {
        const std::string tip(tooltip);
        // The "%s" format keeps a percent sign in the tooltip from being read as a conversion.
        ImGui::SetTooltip("%s", tip.c_str());
    }
    if (!clicked) return false;
    record_menu_action(ctx.path, label);
    return true;
}

bool menu_checkbox(MenuCtx& ctx, std::string_view label, bool& value) {
    switch (ctx.mode) {
        case MenuMode::Collect:
            ctx.entries.push_back(MenuEntry{ctx.path, std::string(label), std::string()});
            return false;
        case MenuMode::Activate:
            if (!matches_target(ctx, label)) return false;
            ctx.done = true;
            // Set after `done`, so a duplicate entry cannot flip the value back in the same pass.
            value = !value;
            return true;
        case MenuMode::Draw: break;
    }
    const std::string text(label);
    const bool changed = ImGui::Checkbox(text.c_str(), &value);
    ui::common::record_last_item(ui::common::Role::Toggle, label, true, false, true);
    if (!changed) return false;
    // ImGui closes the popup after a MenuItem click but not after a Checkbox click, so it is
    // closed by hand.
    ImGui::CloseCurrentPopup();
    record_menu_action(ctx.path, label);
    return true;
}

void submenu(MenuCtx& ctx, std::string_view title, const std::function<void()>& body) {
    // Without drawing there is no notion of an open menu: the body runs in full, which is how the
    // pass reaches nested entries. The push and the pop must stay paired, or later entries would
    // carry a wrong path.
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
    // Recorded before the early return, so the title of a closed menu is recorded too. EndMenu is
    // due only when BeginMenu returned true.
    record_widget(title);
    if (!open) return;
    scrolling_submenu(title, body);
    ImGui::EndMenu();
}

// A screen 1080 high gives 960. One 200 high would give 80, so the floor of 120 applies.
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

void label_and_note(const MenuCtx& ctx, const theme::Palette& p, std::string_view label, std::string_view note) {
    if (ctx.mode != MenuMode::Draw) return;
    // The "%.*s" format takes the length from the view, so no terminator is needed and percent
    // signs stay literal.
    ImGui::TextColored(ImGui::ColorConvertU32ToFloat4(p.u32(theme::Text)), "%.*s", static_cast<int>(label.size()),
                       label.data());
    // The wrap position is a window coordinate, not a width, so the cursor's own x is added to the
    // 360.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 360.f);
    ImGui::TextColored(ImGui::ColorConvertU32ToFloat4(p.u32(theme::SecondaryText)), "%.*s", static_cast<int>(note.size()),
                       note.data());
    ImGui::PopTextWrapPos();
}

void search_field(bool english, const MenuCtx& ctx, const theme::Palette& p, Search& search) {
    if (ctx.mode != MenuMode::Draw) return;
    ImGui::SetNextItemWidth(300.f);
    // An empty field takes the keyboard at once, so the user can type without clicking. The test
    // for an active item avoids taking the focus from a widget in use.
    if (search.query.empty() && !ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
    char buffer[512];
    // At most 511 bytes are copied, leaving one for the terminator. `query` itself is rewritten
    // only after an edit, so merely showing a longer one does not shorten it.
    const std::size_t n = std::min(search.query.size(), sizeof buffer - 1);
    std::copy_n(search.query.data(), n, buffer);
    buffer[n] = '\0';
    const std::string hint(lang::tr(english, "Rechercher dans les menus…", "Search the menus…"));
    if (ImGui::InputTextWithHint("##menu-search", hint.c_str(), buffer, sizeof buffer)) search.query = buffer;
    common::record_last_item(common::Role::TextField, hint, true, false, true);
    // A blank query shows neither results nor the closing separator.
    if (is_blank(search.query)) return;
    const std::vector<MenuEntry> results = search_results(search.query, search.index);
    if (results.empty()) {
        common::tinted_label(p, lang::tr(english, "Aucune entrée ne correspond", "No entry matches"));
    }
    for (std::size_t i = 0; i < results.size(); ++i) {
        const MenuEntry& entry = results[i];
        std::string text;
        for (const std::string& title : entry.path) text += title + " › ";
        text += entry.label;
        // The row number makes the ids distinct when two results read the same.
        ImGui::PushID(static_cast<int>(i));
        const bool chosen = ImGui::MenuItem(text.c_str(), entry.shortcut.empty() ? nullptr : entry.shortcut.c_str());
        common::record_last_item(common::Role::Button, text, true, false, true);
        ImGui::PopID();
        if (chosen) {
            // Fired by the next frame's Activate pass, through the entry as the menus show it.
            search.request = MenuTarget{entry.path, entry.label};
            // `results` holds copies of the entries, so emptying the query leaves the rest of this
            // loop valid.
            search.query.clear();
            ImGui::CloseCurrentPopup();
        }
    }
    ImGui::Separator();
}

void hidden_pass(const std::function<void()>& body) {
    // The context is tested first because GImGui is null without one. Begin is called only inside
    // a frame, as ImGui requires.
    const bool frame = ImGui::GetCurrentContext() != nullptr && GImGui->WithinFrameScope;
    if (frame) {
        ImGui::SetNextWindowPos(ImVec2(-20000.f, -20000.f));
        ImGui::Begin("##menus-hidden", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoInputs |
                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                         ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
    }
    // The destructor closes the window even if `body` throws, since each Begin needs its End.
    struct End {
        bool frame;
        ~End() {
            if (frame) ImGui::End();
        }
    } end{frame};
    body();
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
        // U8_NEXT moves `i` past one character, so the bytes from `start` to `i` are that
        // character, copied unchanged when it has no replacement.
        U8_NEXT(bytes, i, length, c);
        const char* replacement = nullptr;
        // Lower-case letters are enough here, since capitals were lowered above: "Œuvre" becomes
        // "oeuvre" and "É" becomes "e". Accents written as separate combining characters are kept.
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
            // A space lets `search_words` split at the apostrophe: "l’export" gives "l" and
            // "export".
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
        // An ill-formed byte sequence gives a negative `c` and counts as visible text.
        if (c < 0 || !u_isUWhiteSpace(c)) return false;
    }
    return true;
}

std::vector<std::string> search_words(std::string_view query) { return batch::split_words(fold_search_text(query)); }

// Words match as substrings and in any order, so "exp fic" finds "Fichier Exporter". The space
// after each title stops a word from matching across two joined names. An empty word list would
// match everything; `search_results` returns before that case.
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

// Results keep the order of the index, without ranking, and the walk stops once the limit is
// reached.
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

}  // namespace quillery::ui::menus
