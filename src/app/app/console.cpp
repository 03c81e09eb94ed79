// The command console: one batch line at a time on the active font, one undo step for each
// line that changes it, and the window that shows the log and takes the lines.
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <fmt/format.h>

#include "app/app/app.h"
#include "app/app/commands/commands.h"
#include "app/app/frame_parts.h"
#include "app/lang/lang.h"
#include "app/ui/common/common.h"

namespace quillery::app {

namespace common = ui::common;

namespace {

// The log keeps at most this many entries after a command, dropping the oldest in one block.
constexpr std::size_t log_limit = 400;
constexpr std::size_t log_drop = 100;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

const std::vector<std::string>& console_help_lines() {
    static const std::vector<std::string> lines = {
        "select all | upper | lower | digits | noms…   master id|nom",
        "offset dx dy [expand|contract|stroke] [round] [keep]   round r   fit pct   simplify tol",
        "smooth   tidy   skeletonize [hauteur px]   weightaxis [light] [bold]   extremes   overlap   correct   "
        "transform rotate|scale|slant valeur",
        "metrics-update   kern-clean [seuil]   autospace [blanc] [profondeur]",
        "weight nom wght dx dy   italic nom deg   width nom pct",
        "smallcaps [compensate]   tabular   smallforms [sups] [subs] [frac]   anchors [hauteur]   forms   "
        "autofeatures on|off",
    };
    return lines;
}

void App::run_console(std::string_view text) {
    const std::string_view line = trimmed(text);
    if (line.empty()) return;
    console.log.push_back({false, fmt::format("> {}", line)});
    if (line == "?" || line == "help" || line == "aide") {
        for (const std::string& help : console_help_lines()) console.log.push_back({false, help});
        return;
    }
    // The step is pending: it is kept only when the line succeeded and changed the font, so
    // a failed or idle line leaves the font and both histories exactly as they were.
    batch::Result result;
    bool changed = false;
    std::unique_ptr<model::Font> before;
    {
        FontEdit edit(doc().font);
        result = batch::run(edit.whole(), console.batch, line);
        if (!result) {
            edit.revert();
        } else if (edit.changed()) {
            changed = true;
            before = edit.before();
        }
    }
    if (!result) {
        console.log.push_back({true, fmt::format("! {}", result.error())});
    } else {
        if (!result->empty()) console.log.push_back({false, *result});
        if (changed) {
            push_undo(std::string(line), FontSnapshot{std::move(before)});
            doc().edit_view.clear_selection();
            touch();
        }
    }
    if (console.log.size() > log_limit)
        console.log.erase(console.log.begin(), console.log.begin() + static_cast<std::ptrdiff_t>(log_drop));
}

void console_log(const std::vector<ConsoleLine>& log, theme::Rgba echo, theme::Rgba text, theme::Rgba error) {
    for (const ConsoleLine& entry : log) {
        const theme::Rgba colour = entry.error ? error : entry.text.starts_with('>') ? echo : text;
        common::styled_label({entry.text, colour, theme::Family::Monospace, 11.5f});
    }
}

void console_input_row(const theme::Palette& p, Console& state, std::optional<std::string>& pending) {
    ImGui::PushFont(theme::font(theme::Family::Proportional, 12.f));
    ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x - 130.f, 40.f));
    if (state.focus_input) {
        ImGui::SetKeyboardFocusHere();
        state.focus_input = false;
    }
    ImGui::InputTextWithHint("##console-input", lang::tr("commande", "command"), &state.input);
    ImGui::PopFont();
    common::record_last_item(common::Role::TextField, lang::tr("commande", "command"), true, false, true);
    const bool entered = ImGui::IsItemDeactivated() && (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
                                                        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false));
    auto submit = [&] {
        pending = std::move(state.input);
        state.input.clear();
        state.focus_input = true;
    };
    if (entered) submit();
    ImGui::SameLine(0.f, 6.f);
    const theme::Rgba accent = p[theme::Accent];
    const theme::Rgba pressed = accent.scaled(0.85f);
    if (common::custom_button({lang::tr("Exécuter", "Run"), p[theme::OnAccent]}, accent, accent, pressed).clicked)
        submit();
    ImGui::SameLine(0.f, 6.f);
    if (common::palette_button(p, "?").clicked) pending = "?";
}

void console_content(const theme::Palette& p, Console& state, std::optional<std::string>& pending) {
    common::tinted_label(p, lang::tr("Une commande par ligne, comme quillery --batch ; chaque commande s'annule avec "
                                     "Ctrl+Z. Tapez ? pour la liste.",
                                     "One command per line, as with quillery --batch; each command undoes with Ctrl+Z. "
                                     "Type ? for the list."));
    const float height = std::max(ImGui::GetContentRegionAvail().y - 36.f, 20.f);
    if (ImGui::BeginChild("console-log", ImVec2(0.f, height), false)) {
        const bool at_end = ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 1.f;
        console_log(state.log, p[theme::StrongText], p[theme::Text], p[theme::Error]);
        if (at_end) ImGui::SetScrollHereY(1.f);
    }
    ImGui::EndChild();
    console_input_row(p, state, pending);
}

void console_window(App& app) {
    if (!app.console.open) return;
    const std::string title = fmt::format("{}###command-console", lang::tr("Console de commandes", "Command console"));
    ImGui::SetNextWindowSize(ImVec2(640.f, 360.f), ImGuiCond_FirstUseEver);
    std::optional<std::string> pending;
    if (ImGui::Begin(title.c_str(), &app.console.open)) console_content(app.palette, app.console, pending);
    ImGui::End();
    if (pending) commands::fire(app, "automations.console_line", Params{.source = Source::Console, .line = *pending});
}

}  // namespace quillery::app
