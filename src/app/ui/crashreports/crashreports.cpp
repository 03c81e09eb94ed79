// The crash reports window.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/crashreports/crashreports.h"

namespace quillery::ui::crashreports {

using plantage::ReportEntry;

Actions draw(const Context& context) {
    const theme::Palette& p = *context.palette;
    const bool english = context.english;
    const std::vector<ReportEntry>& reports = *context.reports;
    bool open = true;
    Actions actions;
    ImGui::SetNextWindowSize(ImVec2(460.f, 0.f), ImGuiCond_Appearing);
    const std::string title = fmt::format("{}###crash-reports", lang::tr(english, "Rapports de plantage", "Crash reports"));
    if (ImGui::Begin(title.c_str(), &open, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 440.f);
        ImGui::BeginGroup();
        if (!reports.empty()) {
            common::paragraph(p, lang::tr(english, "Chaque rapport décrit une erreur interne rattrapée\u00a0: version, système, "
                                                   "message, dernière action, nom de la fonte. Il ne contient pas la fonte.",
                                          "Each report describes a caught internal error: version, system, message, last "
                                          "action, font name. It does not contain the font."));
            ImGui::Dummy(ImVec2(0.f, 6.f));
            const float row = 2.f * ImGui::GetTextLineHeightWithSpacing() + 4.f;
            const float height = std::min(220.f, row * static_cast<float>(reports.size()));
            if (ImGui::BeginChild("##reports", ImVec2(440.f, height))) {
                for (const ReportEntry& entry : reports) {
                    common::mono_label(p, entry.label);
                    common::wrapped_label(theme::Family::Proportional, 11.5f, p[theme::SecondaryText], entry.summary);
                }
            }
            ImGui::EndChild();
        } else {
            common::paragraph(p, lang::tr(english, "Aucun plantage enregistré.", "No crash recorded."));
        }
        ImGui::Dummy(ImVec2(0.f, 8.f));
        actions.open_folder = common::palette_button(p, lang::tr(english, "Ouvrir le dossier", "Open the folder")).clicked;
        if (!reports.empty()) {
            ImGui::SameLine();
            theme::Rgba hover = p[theme::Accent];
            auto scale = [](std::uint8_t c) { return static_cast<std::uint8_t>(std::lround(c * 0.85)); };
            hover = {scale(hover.r), scale(hover.g), scale(hover.b), scale(hover.a)};
            actions.send_latest = common::custom_button({lang::tr(english, "Envoyer le dernier à Marblecove", "Send the latest to Marblecove"),
                                          p[theme::OnAccent]},
                                         p[theme::Accent], p[theme::Accent], hover)
                       .clicked;
        }
        ImGui::SameLine();
        actions.delete_all = common::palette_button(p, lang::tr(english, "Supprimer tous", "Delete all")).clicked;
        ImGui::EndGroup();
        ImGui::PopTextWrapPos();
        if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) open = false;
    }
    ImGui::End();
    actions.close = !open;
    return actions;
}

}  // namespace quillery::ui::crashreports
