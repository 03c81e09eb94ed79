// The recovery and internal-error windows.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>

#include "app/lang/lang.h"
#include "app/plantage/plantage.h"
#include "app/ui/common/common.h"
#include "app/ui/recovery/recovery.h"

namespace quillery::ui::recovery {

namespace common = ui::common;
using theme::Palette;

namespace {

// A hover text for a button whose own text is its name (a tooltip helper would rename it).
void hover_text(const common::Response& r, std::string_view text) {
    // The item state comes from the response, so the tooltip depends on nothing drawn since. The
    // end pointer is passed because a string_view need not end in a null character.
    if (!r.hovered) return;
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::EndTooltip();
}

// Rounds a position to the nearest 1/32 of a unit: 10.02 becomes 321 / 32 = 10.03125.
float round32(float v) { return std::round(v * 32.f) / 32.f; }

// A column of fixed width centred in the window.
void begin_column(float width) {
    // The leftover space is clamped at zero, so a window narrower than the column starts it at the
    // current position instead of shifting it left. With 500 units available and a width of 460,
    // 40 are free and the column moves right by 20.
    const float free = std::max(ImGui::GetContentRegionAvail().x - width, 0.f);
    ImGui::SetCursorPosX(round32(ImGui::GetCursorPosX() + free / 2.f));
    ImGui::BeginGroup();
    // The wrap position is a window-local x, not a width, hence the cursor added to it. It stays
    // on ImGui's stack until end_column, so each begin_column needs its end_column before the
    // window ends.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
}

void end_column() {
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();
}

// The first two fills are the same accent; only the last, scaled by 0.85, differs.
common::Response reopen_button(bool english, const Palette& p) {
    return common::custom_button({lang::tr(english, "Rouvrir",
                                           "Reopen"), p[theme::OnAccent]}, p[theme::Accent], p[theme::Accent],
                                 p[theme::Accent].scaled(0.85f));
}

// Draws one row per backup and reports the clicks without touching the list. A row is named by its
// index, so "Reopen" on the second row gives reopen = 1; the index holds only as long as the list
// keeps its order, which is why the caller acts on it in the same frame. An empty list leaves just
// the introduction and the "Later" button.
Actions recovery_content(bool english, const Palette& p, const std::vector<secours::RecoveryEntry>& recovered) {
    Actions choice;
    const float width = 460.f;
    begin_column(width);
    common::paragraph(p, lang::tr(english, "Quillery s’est fermé sans que ces fontes soient enregistrées. Une copie de secours a "
                                           "été gardée\u00a0: rouvrez-la, puis enregistrez-la.",
                                  "Quillery closed before these fonts were saved. A backup copy was kept: reopen it, "
                                  "then save it."));
    ImGui::Dummy(ImVec2(0.f, 6.f));
    // 200 units of the column are kept for the two buttons, which leaves 260 of the 460 for the
    // text; the floor of 120 would matter only with a much narrower column.
    const float text_width = std::max(width - 200.f, 120.f);
    for (std::size_t i = 0; i < recovered.size(); ++i) {
        const secours::RecoveryEntry& entry = recovered[i];
        // Each row has buttons with the same labels, and ImGui derives identity from the label.
        // The row index on the ID stack keeps a click on one row from being taken for another.
        ImGui::PushID(static_cast<int>(i));
        // The group makes the name and the line below it a single item, so that SameLine puts the
        // buttons beside both and not just beside the second line.
        ImGui::BeginGroup();
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + text_width);
        ImGui::PushStyleColor(ImGuiCol_Text, p[theme::StrongText].vec4());
        ImGui::PushFont(theme::font(theme::Family::Semibold, 12.5f));
        ImGui::TextUnformatted(entry.meta.family.c_str());
        ImGui::PopFont();
        ImGui::PopStyleColor();
        // Concerns the item submitted last, so it has to come before the next label is drawn. The
        // pops in between submit nothing.
        common::record_last_item(common::Role::Label, entry.meta.family, false, false, false);
        const std::string where = fmt::format("{} · {}", secours::path_text(english, entry.meta),
                                              secours::age_text(english, entry.meta.saved));
        common::tinted_label(p, where);
        ImGui::PopTextWrapPos();
        ImGui::EndGroup();
        ImGui::SameLine(ImGui::GetCursorPosX() + text_width + 6.f);
        if (common::palette_button(p, lang::tr(english, "Supprimer", "Delete")).clicked) choice.remove = i;
        ImGui::SameLine();
        if (reopen_button(english, p).clicked) choice.reopen = i;
        ImGui::PopID();
        ImGui::Dummy(ImVec2(0.f, 3.f));
        ImGui::Separator();
        ImGui::Dummy(ImVec2(0.f, 3.f));
    }
    // The response is kept because both the hover text and the click test read it.
    const common::Response later = common::palette_button(p, lang::tr(english, "Plus tard", "Later"));
    hover_text(later, lang::tr(english, "Les copies restent\u00a0; elles seront proposées au prochain lancement.",
                               "The copies stay; they will be offered at the next launch."));
    if (later.clicked) choice.later = true;
    end_column();
    return choice;
}

// Same scheme as recovery_content: the buttons only set flags, and the column is opened and closed
// here. Both language versions of the text are formatted on each call, since they are plain
// arguments of lang::tr.
ErrorActions internal_error_content(bool english, const Palette& p) {
    ErrorActions choice;
    const float width = 440.f;
    begin_column(width);
    const std::string text =
        lang::tr(english, fmt::format("La dernière action n’a pas pu aboutir. Vos fontes sont toujours ouvertes et une copie de "
                                      "secours a été faite. Enregistrez-les maintenant (Fichier › Enregistrer sous…), puis "
                                      "relancez Quillery. Si cela se reproduit, écrivez à {} en décrivant le geste.",
                 plantage::support_address),
                 fmt::format("The last action could not finish. Your fonts are still open and a backup copy was made. "
                 "Save them now (File › Save As…), then restart Quillery. If it happens again, write to {} "
                 "describing what you did.",
                 plantage::support_address));
    common::paragraph(p, text);
    ImGui::Dummy(ImVec2(0.f, 6.f));
    common::tinted_label(p, lang::tr(english, "Un rapport a été écrit (version, système, message, dernière action, nom de la "
                                              "fonte). Il ne contient pas la fonte.",
                                     "A report was written (version, system, message, last action, font name). It does "
                                     "not contain the font."));
    ImGui::Dummy(ImVec2(0.f, 6.f));
    if (common::accent_button(p, "OK").clicked) choice.dismiss = true;
    ImGui::SameLine();
    const common::Response send = common::palette_button(p, lang::tr(english, "Envoyer à Marblecove", "Send to Marblecove"));
    hover_text(send, lang::tr(english, "Ouvre un courriel pré-rempli avec le rapport.",
                              "Opens a pre-filled e-mail with the report."));
    if (send.clicked) choice.send = true;
    ImGui::SameLine();
    if (common::palette_button(p, lang::tr(english, "Ouvrir le dossier", "Open the folder")).clicked) choice.open_folder = true;
    end_column();
    return choice;
}

// Wraps ImGui::Begin and returns its result. The caller must call ImGui::End whether that is true
// or false.
bool begin_centred_window(const char* title, const char* id, float width) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    // The pivot of 0.5 puts the window's middle, not its corner, on the viewport's centre. The
    // position is set only when the window appears, so the user can drag it afterwards.
    ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    // Padding is added on both sides so that the content area is exactly `width`: 460 with a
    // padding of 8 gives a window of 476. A height of 0 lets ImGui fit the content.
    ImGui::SetNextWindowSize(ImVec2(width + 2.f * ImGui::GetStyle().WindowPadding.x, 0.f), ImGuiCond_Always);
    // ImGui takes the identity from what follows "###", so the window stays the same one when its
    // title changes with the language.
    const std::string name = fmt::format("{}###{}", title, id);
    return ImGui::Begin(name.c_str(), nullptr,
                        ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoResize);
}

}  // namespace

// The palette and the list are dereferenced as soon as the window has something to draw, so both
// pointers must be set by then. The width of 460 repeats the one in recovery_content; change them
// together, or the column no longer fills the window.
Actions draw(const Context& context) {
    Actions actions;
    if (begin_centred_window(lang::tr(context.english, "Fontes à récupérer", "Fonts to recover"), "recovery", 460.f)) {
        actions = recovery_content(context.english, *context.palette, *context.recovered);
    }
    // Outside the condition, because ImGui wants an End for each Begin, even one that returned
    // false.
    ImGui::End();
    return actions;
}

// Has its own window id, so it can be open beside the recovery window. The 440 matches the column
// in internal_error_content. When Begin returns false, all flags stay false.
ErrorActions draw_internal_error(bool english, const Palette& palette) {
    ErrorActions actions;
    if (begin_centred_window(lang::tr(english, "Une erreur interne a été rattrapée", "An internal error was caught"),
                             "internal-error", 440.f)) {
        actions = internal_error_content(english, palette);
    }
    ImGui::End();
    return actions;
}

}  // namespace quillery::ui::recovery
