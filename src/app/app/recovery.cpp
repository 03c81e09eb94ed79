// The two windows shown over the interface after a crash: the fonts that an earlier run
// left unsaved ("Fonts to recover") and the error this run caught ("An internal error
// was caught"). Each content only records the button clicked; the choice is applied
// after the window, in the same frame.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include <fmt/format.h>
#include <imgui.h>

#include "app/app/app.h"
#include "app/app/frame_parts.h"
#include "app/lang/lang.h"
#include "app/plantage/plantage.h"
#include "app/ui/common/common.h"
#include "core/files/files.h"

namespace quillery::app {

namespace common = ui::common;
using theme::Palette;

namespace {

struct RecoveryChoice {
    std::optional<std::size_t> reopen;
    std::optional<std::size_t> remove;
    bool later = false;
};

struct ErrorChoice {
    bool dismiss = false;
    bool send = false;
    bool open_folder = false;
};

// A hover text for a button whose own text is its name (a tooltip helper would rename it).
void hover_text(const common::Response& r, std::string_view text) {
    if (!r.hovered) return;
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::EndTooltip();
}

float round32(float v) { return std::round(v * 32.f) / 32.f; }

// A column of fixed width centred in the window.
void begin_column(float width) {
    const float free = std::max(ImGui::GetContentRegionAvail().x - width, 0.f);
    ImGui::SetCursorPosX(round32(ImGui::GetCursorPosX() + free / 2.f));
    ImGui::BeginGroup();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
}

void end_column() {
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();
}

common::Response reopen_button(const Palette& p) {
    return common::custom_button({lang::tr("Rouvrir",
                                           "Reopen"), p[theme::OnAccent]}, p[theme::Accent], p[theme::Accent],
                                 p[theme::Accent].scaled(0.85f));
}

RecoveryChoice recovery_content(const Palette& p, const std::vector<secours::RecoveryEntry>& recovered) {
    RecoveryChoice choice;
    const float width = 460.f;
    begin_column(width);
    common::paragraph(p, lang::tr("Quillery s’est fermé sans que ces fontes soient enregistrées. Une copie de secours a "
                                  "été gardée\u00a0: rouvrez-la, puis enregistrez-la.",
                                  "Quillery closed before these fonts were saved. A backup copy was kept: reopen it, "
                                  "then save it."));
    ImGui::Dummy(ImVec2(0.f, 6.f));
    const float text_width = std::max(width - 200.f, 120.f);
    for (std::size_t i = 0; i < recovered.size(); ++i) {
        const secours::RecoveryEntry& entry = recovered[i];
        ImGui::PushID(static_cast<int>(i));
        ImGui::BeginGroup();
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + text_width);
        ImGui::PushStyleColor(ImGuiCol_Text, p[theme::StrongText].vec4());
        ImGui::PushFont(theme::font(theme::Family::Semibold, 12.5f));
        ImGui::TextUnformatted(entry.meta.family.c_str());
        ImGui::PopFont();
        ImGui::PopStyleColor();
        common::record_last_item(common::Role::Label, entry.meta.family, false, false, false);
        const std::string where = fmt::format("{} · {}", secours::path_text(entry.meta),
                                              secours::age_text(entry.meta.saved));
        common::tinted_label(p, where);
        ImGui::PopTextWrapPos();
        ImGui::EndGroup();
        ImGui::SameLine(ImGui::GetCursorPosX() + text_width + 6.f);
        if (common::palette_button(p, lang::tr("Supprimer", "Delete")).clicked) choice.remove = i;
        ImGui::SameLine();
        if (reopen_button(p).clicked) choice.reopen = i;
        ImGui::PopID();
        ImGui::Dummy(ImVec2(0.f, 3.f));
        ImGui::Separator();
        ImGui::Dummy(ImVec2(0.f, 3.f));
    }
    const common::Response later = common::palette_button(p, lang::tr("Plus tard", "Later"));
    hover_text(later, lang::tr("Les copies restent\u00a0; elles seront proposées au prochain lancement.",
                               "The copies stay; they will be offered at the next launch."));
    if (later.clicked) choice.later = true;
    end_column();
    return choice;
}

ErrorChoice internal_error_content(const Palette& p) {
    ErrorChoice choice;
    const float width = 440.f;
    begin_column(width);
    const std::string text =
        lang::tr(fmt::format("La dernière action n’a pas pu aboutir. Vos fontes sont toujours ouvertes et une copie de "
                 "secours a été faite. Enregistrez-les maintenant (Fichier › Enregistrer sous…), puis "
                 "relancez Quillery. Si cela se reproduit, écrivez à {} en décrivant le geste.",
                 plantage::support_address),
                 fmt::format("The last action could not finish. Your fonts are still open and a backup copy was made. "
                 "Save them now (File › Save As…), then restart Quillery. If it happens again, write to {} "
                 "describing what you did.",
                 plantage::support_address));
    common::paragraph(p, text);
    ImGui::Dummy(ImVec2(0.f, 6.f));
    common::tinted_label(p, lang::tr("Un rapport a été écrit (version, système, message, dernière action, nom de la "
                                     "fonte). Il ne contient pas la fonte.",
                                     "A report was written (version, system, message, last action, font name). It does "
                                     "not contain the font."));
    ImGui::Dummy(ImVec2(0.f, 6.f));
    if (common::accent_button(p, "OK").clicked) choice.dismiss = true;
    ImGui::SameLine();
    const common::Response send = common::palette_button(p, lang::tr("Envoyer à Marblecove", "Send to Marblecove"));
    hover_text(send, lang::tr("Ouvre un courriel pré-rempli avec le rapport.",
                              "Opens a pre-filled e-mail with the report."));
    if (send.clicked) choice.send = true;
    ImGui::SameLine();
    if (common::palette_button(p, lang::tr("Ouvrir le dossier", "Open the folder")).clicked) choice.open_folder = true;
    end_column();
    return choice;
}

bool begin_centred_window(const char* title, const char* id, float width) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(width + 2.f * ImGui::GetStyle().WindowPadding.x, 0.f), ImGuiCond_Always);
    const std::string name = fmt::format("{}###{}", title, id);
    return ImGui::Begin(name.c_str(), nullptr,
                        ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoResize);
}

}  // namespace

void recovery_window(App& app) {
    RecoveryChoice choice;
    if (begin_centred_window(lang::tr("Fontes à récupérer", "Fonts to recover"), "recovery", 460.f)) {
        choice = recovery_content(app.palette, app.background.recovered);
    }
    ImGui::End();
    if (choice.reopen && *choice.reopen < app.background.recovered.size()) {
        app.restore_backup(*choice.reopen);
    } else if (choice.remove && *choice.remove < app.background.recovered.size()) {
        app.discard_backup(*choice.remove);
    } else if (choice.later) {
        app.background.recovered.clear();
    }
}

void internal_error_window(App& app) {
    ErrorChoice choice;
    if (begin_centred_window(lang::tr("Une erreur interne a été rattrapée", "An internal error was caught"),
                             "internal-error", 440.f)) {
        choice = internal_error_content(app.palette);
    }
    ImGui::End();
    if (choice.dismiss) app.background.internal_error_pending = false;
    if (choice.send) {
        if (auto report = plantage::latest_report_path()) plantage::mail_link(*report, !lang::english());
    }
    if (choice.open_folder) {
        const std::filesystem::path dir = plantage::reports_dir();
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        files::reveal_in_finder(dir);
    }
}

}  // namespace quillery::app

namespace quillery::app {

bool unsaved_question_window(App& app) {
    // The walk brings its next document forward before the question shows.
    if (app.unsaved_question && !app.unsaved_question->asking && app.answer_unsaved(std::nullopt)) return true;
    if (!app.unsaved_question) return false;
    const Palette& p = app.palette;
    const std::string name = file_name_of(app.doc().font, app.doc().path);
    std::optional<Dialogs::Answer> answer;
    const char* title = lang::tr("Modifications non enregistrées###unsaved", "Unsaved changes###unsaved");
    if (!ImGui::IsPopupOpen("###unsaved")) ImGui::OpenPopup(title);
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    if (ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
        common::strong_label(p, lang::tr(fmt::format("Enregistrer les modifications de «\u00a0{}\u00a0»\u00a0?", name),
                                         fmt::format("Save the changes to “{}”?", name)));
        common::tinted_label(p, lang::tr("Vos modifications seront perdues si vous ne les enregistrez pas.",
                                         "Your changes are lost if you don’t save them."));
        ImGui::Dummy(ImVec2(0.f, 6.f));
        if (common::accent_button(p, lang::tr("Enregistrer", "Save")).clicked) answer = Dialogs::Answer::Save;
        ImGui::SameLine();
        if (common::palette_button(p, lang::tr("Ne pas enregistrer", "Don’t save")).clicked) {
            answer = Dialogs::Answer::DontSave;
        }
        ImGui::SameLine();
        if (common::palette_button(p, lang::tr("Annuler", "Cancel")).clicked ||
            ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) {
            answer = Dialogs::Answer::Cancel;
        }
        if (answer) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
    return answer && app.answer_unsaved(answer);
}

void open_path_window(App& app) {
    if (!app.open_path_field) return;
    const Palette& p = app.palette;
    const char* title = lang::tr("Ouvrir un fichier###open-path", "Open a file###open-path");
    if (!ImGui::IsPopupOpen("###open-path")) ImGui::OpenPopup(title);
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(520.f, 0.f), ImGuiCond_Always);
    std::optional<bool> open;
    if (ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_NoSavedSettings)) {
        common::paragraph(p, lang::tr("Aucune fenêtre de choix de fichier ne peut s’ouvrir ici (zenity n’est pas "
                                          "installé). Saisissez le chemin de la fonte ou de la source à ouvrir.", "No file window can appear here (zenity is not installed). Type the path of "
                                          "the font or source to open."));
        const bool entered = common::text_row(p, lang::tr("Chemin", "Path"), *app.open_path_field).focused &&
                             ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter));
        ImGui::Dummy(ImVec2(0.f, 6.f));
        if (common::accent_button(p, lang::tr("Ouvrir", "Open")).clicked || entered) open = true;
        ImGui::SameLine();
        if (common::palette_button(p, lang::tr("Annuler", "Cancel")).clicked ||
            ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape)))
            open = false;
        if (open) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
    if (!open) return;
    std::string path = std::move(*app.open_path_field);
    app.open_path_field.reset();
    while (!path.empty() && (path.back() == ' ' || path.back() == '\n')) path.pop_back();
    if (*open && !path.empty()) app.open_path(path);
}

}  // namespace quillery::app
