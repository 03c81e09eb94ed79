// The "Compare with" window: letters or glyph names set beside the current glyph.
#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/editview/editview.h"
#include "core/model/font.h"

namespace quillery::ui::editview {

// Runs once per frame while `compare_text` is present. The frame edits a copy of that text, and
// the outcome is settled after the window has ended: apply, keep for the next frame, or close.
// Clearing `compare_text` is what closes the window.
void compare_window(bool english, EditView& view, const model::Font& font, const theme::Palette& p) {
    if (!view.compare_text) return;
    std::string working = *view.compare_text;
    std::optional<std::string> current;
    // The bounds test comes first because `current` is 0 on an empty line. A name the font doesn't
    // hold also leaves `current` unset, and the label then mentions no glyph.
    if (view.current < view.edit_line.size() && font.glyph_index(view.edit_line[view.current])) {
        current = view.edit_line[view.current];
    }
    bool open = true;
    bool applied = false;
    bool cancelled = false;
    // A height of 0 lets the window fit its content, and the size is set again only when the
    // window reappears.
    ImGui::SetNextWindowSize(ImVec2(420.f, 0.f), ImGuiCond_Appearing);
    // ImGui takes the window's identity from the part after ###, so switching language changes the
    // title but not the window.
    const std::string title = std::string(lang::tr(english, "Comparer avec", "Compare with")) + "###compare-window";
    if (ImGui::Begin(title.c_str(), &open, ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse)) {
        if (!current) {
            common::tinted_label(p, lang::tr(english, "Glyphes \u00e0 poser c\u00f4te \u00e0 c\u00f4te",
                                             "Glyphs to set side by side"));
        } else if (english) {
            common::tinted_label(p, "Glyphs to set beside \u201c" + *current + "\u201d");
        } else {
            common::tinted_label(p, "Glyphes \u00e0 poser \u00e0 c\u00f4t\u00e9 de \u00ab\u00a0" + *current + "\u00a0\u00bb");
        }
        ImGui::SetNextItemWidth(260.f);
        // Focus goes to the field that follows, only while it is empty and no widget is active, so
        // a button being pressed keeps its click.
        if (working.empty() && !ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
        const bool entered = ImGui::InputTextWithHint("##compare-text", "H", &working, ImGuiInputTextFlags_EnterReturnsTrue);
        common::record_last_item(common::Role::TextField, lang::tr(english, "Comparer avec", "Compare with"), true, false, true);
        if (entered) applied = true;
        common::paragraph(p, lang::tr(english, "Lettres (\u00ab\u00a0H\u00a0\u00bb, \u00ab\u00a0Hn\u00a0\u00bb) ou noms de glyphes "
                                               "s\u00e9par\u00e9s par des espaces. Un clic dans une case la rend active\u00a0; "
                                               "copier-coller passe d\u2019une case \u00e0 l\u2019autre.",
                                      "Letters (\u201cH\u201d, \u201cHn\u201d) or glyph names separated by spaces. Click a "
                                      "cell to make it active; copy and paste go from one cell to another."));
        if (common::accent_button(p, lang::tr(english, "Comparer", "Compare")).clicked) applied = true;
        ImGui::SameLine();
        if (common::palette_button(p, lang::tr(english, "Annuler", "Cancel")).clicked) cancelled = true;
    }
    // End is called even when Begin returns false, as ImGui requires.
    ImGui::End();
    const bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape));
    // Applying wins over Cancel, Escape or the close box in the same frame.
    if (applied) {
        const std::vector<std::string> names = compare_glyph_list(font, working);
        insert_compared(view, names);
        view.compare_text.reset();
    } else if (!cancelled && open && !escape) {
        // Stores this frame's typing; without it the next frame would start from the old text.
        view.compare_text = std::move(working);
    } else {
        view.compare_text.reset();
    }
}

}  // namespace quillery::ui::editview
