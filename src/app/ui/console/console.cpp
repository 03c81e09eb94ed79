// The command console's window: the log and the input row.
#include <algorithm>

#include <imgui.h>
#include <imgui_stdlib.h>

#include <fmt/format.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/console/console.h"

namespace quillery::ui::console {

void log_lines(const std::vector<Line>& log, theme::Rgba echo, theme::Rgba text, theme::Rgba error) {
    for (const Line& entry : log) {
        const theme::Rgba colour = entry.error ? error : entry.text.starts_with('>') ? echo : text;
        common::styled_label({entry.text, colour, theme::Family::Monospace, 11.5f});
    }
}

void input_row(bool english, const theme::Palette& p, State& state, std::optional<std::string>& pending) {
    ImGui::PushFont(theme::font(theme::Family::Proportional, 12.f));
    ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x - 130.f, 40.f));
    if (state.focus_input) {
        ImGui::SetKeyboardFocusHere();
        state.focus_input = false;
    }
    ImGui::InputTextWithHint("##console-input", lang::tr(english, "commande", "command"), &state.input);
    ImGui::PopFont();
    common::record_last_item(common::Role::TextField, lang::tr(english, "commande", "command"), true, false, true);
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
    if (common::custom_button({lang::tr(english, "Exécuter", "Run"), p[theme::OnAccent]}, accent, accent, pressed)
            .clicked)
        submit();
    ImGui::SameLine(0.f, 6.f);
    if (common::palette_button(p, "?").clicked) pending.emplace(1, '?');
}

void content(bool english, const theme::Palette& p, State& state, std::optional<std::string>& pending) {
    common::tinted_label(p, lang::tr(english,
                                     "Une commande par ligne, comme quillery --batch ; chaque commande s'annule avec "
                                     "Ctrl+Z. Tapez ? pour la liste.",
                                     "One command per line, as with quillery --batch; each command undoes with Ctrl+Z. "
                                     "Type ? for the list."));
    const float height = std::max(ImGui::GetContentRegionAvail().y - 36.f, 20.f);
    if (ImGui::BeginChild("console-log", ImVec2(0.f, height), false)) {
        const bool at_end = ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 1.f;
        log_lines(state.log, p[theme::StrongText], p[theme::Text], p[theme::Error]);
        if (at_end) ImGui::SetScrollHereY(1.f);
    }
    ImGui::EndChild();
    input_row(english, p, state, pending);
}

Actions draw(const Context& context, State& state) {
    Actions actions;
    if (!state.open) return actions;
    const std::string title =
        fmt::format("{}###command-console", lang::tr(context.english, "Console de commandes", "Command console"));
    ImGui::SetNextWindowSize(ImVec2(640.f, 360.f), ImGuiCond_FirstUseEver);
    if (ImGui::Begin(title.c_str(), &state.open)) content(context.english, *context.palette, state, actions.line);
    ImGui::End();
    return actions;
}

}  // namespace quillery::ui::console
