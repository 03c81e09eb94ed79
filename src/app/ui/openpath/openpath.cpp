// The in-window Open field.
#include <fmt/format.h>
#include <imgui.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/openpath/openpath.h"

namespace quillery::ui::openpath {

// Meant to be called on each frame while the field is wanted. The result stays empty until the
// user decides.
Actions draw(const Context& context, std::string& path) {
    const theme::Palette& p = *context.palette;
    const bool english = context.english;
    // ImGui takes the id from "###" onwards, so both languages name the same popup and the check
    // below finds it under either title.
    const char* title = lang::tr(english, "Ouvrir un fichier###open-path", "Open a file###open-path");
    if (!ImGui::IsPopupOpen("###open-path")) ImGui::OpenPopup(title);
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(520.f, 0.f), ImGuiCond_Always);
    std::optional<bool> open;
    if (ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_NoSavedSettings)) {
        common::paragraph(p, lang::tr(english, "Aucune fenêtre de choix de fichier ne peut s’ouvrir ici (zenity n’est pas "
                                               "installé). Saisissez le chemin de la fonte ou de la source à ouvrir.", "No file window can appear here (zenity is not installed). Type the path of "
                                               "the font or source to open."));
        // The row comes first in the condition, so it is drawn whether or not Enter is pressed;
        // Enter counts only while the field has the focus.
        const bool entered = common::text_row(p, lang::tr(english, "Chemin", "Path"), path).focused &&
                             ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter));
        ImGui::Dummy(ImVec2(0.f, 6.f));
        if (common::accent_button(p, lang::tr(english, "Ouvrir", "Open")).clicked || entered) open = true;
        ImGui::SameLine();
        // Tested after Open, so cancelling wins if both happen in one frame.
        if (common::palette_button(p, lang::tr(english, "Annuler", "Cancel")).clicked ||
            ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape)))
            open = false;
        // Tests whether a choice was made, not which one: Cancel closes the window too.
        if (open) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
    return {open};
}

}  // namespace quillery::ui::openpath
