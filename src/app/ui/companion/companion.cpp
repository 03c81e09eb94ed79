// The question before a companion request opens a file.
#include <imgui.h>

#include "app/lang/lang.h"
#include "app/settings/settings.h"
#include "app/ui/common/common.h"
#include "app/ui/companion/companion.h"

namespace quillery::ui::companion {

Actions draw(const Context& context) {
    const theme::Palette& p = *context.palette;
    const char* title = lang::tr(context.english, "Ouvrir un fichier pour Quillery Control\u00a0?###companion-open",
                                 "Open a file for Quillery Control?###companion-open");
    if (!ImGui::IsPopupOpen("###companion-open")) ImGui::OpenPopup(title);
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    Actions actions;
    if (ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
        common::paragraph(p, lang::tr(context.english, "Un lien demande à Quillery d’ouvrir ce fichier\u00a0:",
                                      "A link asks Quillery to open this file:"));
        common::mono_label(p, settings::lossy_utf8(context.file));
        ImGui::Dummy(ImVec2(0.f, 6.f));
        if (common::accent_button(p, lang::tr(context.english, "Ouvrir", "Open")).clicked) actions.open = true;
        ImGui::SameLine();
        if (common::palette_button(p, lang::tr(context.english, "Ne pas ouvrir", "Don’t open")).clicked ||
            ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape)))
            actions.open = false;
        if (actions.open) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
    return actions;
}

}  // namespace quillery::ui::companion
