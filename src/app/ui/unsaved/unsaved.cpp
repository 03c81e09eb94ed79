// The in-window question about unsaved changes.
#include <string>

#include <fmt/format.h>
#include <imgui.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/unsaved/unsaved.h"

namespace quillery::ui::unsaved {

using theme::Palette;

// Runs once per frame and returns an answer only in the frame where a button or Escape gives one.
// Since it opens the popup whenever it finds it closed, the caller must stop calling once it has
// an answer, or the question comes back in the next frame.
Actions draw(const Context& context) {
    std::optional<Answer> answer;
    const Palette& p = *context.palette;
    const bool english = context.english;
    const std::string_view name = context.document_name;
    // ImGui takes the ID from "###" onwards, so both titles name one popup and the check below
    // finds it in either language.
    const char* title = lang::tr(english, "Modifications non enregistrées###unsaved", "Unsaved changes###unsaved");
    if (!ImGui::IsPopupOpen("###unsaved")) ImGui::OpenPopup(title);
    // The 0.5 pivot puts the middle of the window on the viewport's centre, whatever size the
    // auto-resize gives it.
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    if (ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
        common::strong_label(p, lang::tr(english, fmt::format("Enregistrer les modifications de «\u00a0{}\u00a0»\u00a0?", name),
                                         fmt::format("Save the changes to “{}”?", name)));
        common::tinted_label(p, lang::tr(english, "Vos modifications seront perdues si vous ne les enregistrez pas.",
                                         "Your changes are lost if you don’t save them."));
        ImGui::Dummy(ImVec2(0.f, 6.f));
        if (common::accent_button(p, lang::tr(english, "Enregistrer", "Save")).clicked) answer = Answer::Save;
        ImGui::SameLine();
        if (common::palette_button(p, lang::tr(english, "Ne pas enregistrer", "Don’t save")).clicked) {
            answer = Answer::DontSave;
        }
        ImGui::SameLine();
        if (common::palette_button(p, lang::tr(english, "Annuler", "Cancel")).clicked ||
            ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) {
            answer = Answer::Cancel;
        }
        // Closing must happen inside the popup's Begin/End pair, where it is the current popup.
        if (answer) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
    return {answer};
}

}  // namespace quillery::ui::unsaved
