// The preview's sections of the right dock: the axis sliders and feature chips that steer
// the preview, and the Build section with the outcome of the last build.
#include <algorithm>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "app/ui/common/common.h"
#include "app/theme/scripts.h"
#include "app/ui/preview/preview.h"
#include "app/ui/preview/sentences.h"
#include "core/lang/lang.h"

namespace quillery::ui::preview {

void axes_features(bool english, const theme::Palette& p, PreviewState& state) {
    if (!state.compiled) {
        common::tinted_label(p, lang::tr(english, "Disponible après la compilation.", "Available after the build."));
        return;
    }
    const sfnt::Compiled& compiled = *state.compiled;
    if (!compiled.axes().empty()) {
        common::section_title(p, lang::tr(english, "Axes de variation", "Variation axes"));
        for (const sfnt::CompiledAxis& axis : compiled.axes()) {
            auto entry = std::find_if(state.axis_values.begin(), state.axis_values.end(),
                                      [&](const auto& e) { return e.first == axis.tag; });
            if (entry == state.axis_values.end()) continue;
            const ImVec2 at = ImGui::GetCursorScreenPos();
            ImFont* font = theme::font(theme::Family::Proportional, 11.f);
            if (font) {
                ImGui::GetWindowDrawList()->AddText(font, 11.f, ImVec2(at.x, at.y + 5.f), p.u32(theme::SecondaryText),
                                                    axis.tag.c_str());
            }
            ImGui::Dummy(ImVec2(40.f, 22.f));
            ImGui::SameLine();
            ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x - 10.f, 40.f));
            ImGui::SliderFloat(("##axis-" + axis.tag).c_str(), &entry->second, axis.min, axis.max, "%.1f");
            common::record_last_item(common::Role::TextField, axis.tag, true, true, true);
        }
    } else {
        common::paragraph(p, lang::tr(english, "Fonte statique\u00a0: aucun axe de variation. Les axes se créent dans Infos de fonte.",
                                      "Static font: no variation axis. Axes are created in Font info."));
    }
    if (compiled.features().empty()) return;
    common::section_title(p, lang::tr(english, "Fonctionnalités OpenType", "OpenType features"));
    const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x - 10.f;
    bool first = true;
    for (const std::string& tag : compiled.features()) {
        const auto it = state.features.find(tag);
        const bool on = it == state.features.end() || it->second;
        if (!first) {
            // Wrap onto a new line when the chip would pass the panel's edge.
            ImFont* font = theme::font(theme::Family::Proportional, 12.5f);
            const float w = (font ? font->CalcTextSizeA(12.5f, FLT_MAX, 0.f, tag.c_str()).x : 30.f) + 2.f * theme::button_padding.x;
            ImGui::SameLine();
            if (ImGui::GetCursorScreenPos().x + w > right) ImGui::NewLine();
        }
        first = false;
        if (common::chip(p, tag, on).clicked) state.features[tag] = !on;
    }
}

SentenceActions test_sentences_section(bool english, const theme::Palette& p, std::string& text) {
    SentenceActions actions;
    const float width = std::max(ImGui::GetContentRegionAvail().x - 10.f, 40.f);
    // At least seven rows tall, taller with a longer text.
    const float row = ImGui::GetTextLineHeight();
    const auto lines = static_cast<float>(std::count(text.begin(), text.end(), '\n') + 1);
    const float height = std::max(7.f, lines + 1.f) * row + 2.f * ImGui::GetStyle().FramePadding.y;
    const std::string editor_label(lang::tr(english, "Texte d’essai", "Sample text"));
    theme::note_text(text);
    actions.edited = ImGui::InputTextMultiline("##sample-text", &text, ImVec2(width, height));
    common::record_last_item(common::Role::TextField, editor_label, true, false, true);
    // The characters the box draws with the font's stand-in glyph, for the tests of its scripts.
    if (common::Element* e = common::registry().find(ImGui::GetItemID()))
        e->values = fmt::format("unshown={}", theme::unshown_characters(ImGui::GetFont(), text));
    actions.left_editor = ImGui::IsItemDeactivated();
    ImGui::Dummy(ImVec2(0.f, 4.f));
    const std::string_view caption = lang::tr(english, "Phrases d’essai\u00a0: l’histoire de la typographie",
                                              "Test sentences: the history of typography");
    common::paragraph(p, caption);
    ImGui::SetNextItemWidth(width);
    const std::string hint(lang::tr(english, "ajouter une phrase…", "add a sentence…"));
    if (ImGui::BeginCombo("##add-sentence", hint.c_str())) {
        for (std::size_t i = 0; i < history().size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            if (common::selectable_button(false, history_title(english, i)).clicked) actions.add = i;
            if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", std::string(history_text(english, i)).c_str());
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    common::record_last_item(common::Role::Button, caption, true, false, true);
    if (common::palette_button(p, lang::tr(english, "Toutes les phrases", "All sentences")).clicked) actions.all = true;
    ImGui::SameLine();
    if (common::palette_button(p, lang::tr(english, "Pangramme", "Pangram")).clicked) actions.pangram = true;
    return actions;
}

void compiling_indicator(bool english, const theme::Palette& p) {
    common::spinner(12.f, p[theme::SecondaryText]);
    ImGui::SameLine();
    common::tinted_label(p, lang::tr(english, "Compilation en cours…", "Compiling…"));
}

namespace {

// The text broken into lines no wider than `width` in `font` at its own size: at spaces
// where it can, inside a word longer than the line where it cannot.
std::string wrapped_lines(ImFont* font, std::string_view text, float width, std::size_t& lines) {
    std::string out;
    lines = 0;
    const char* s = text.data();
    const char* end = s + text.size();
    while (true) {
        const char* eol = s;
        while (eol < end && *eol != '\n') ++eol;
        const char* at = s;
        do {
            const char* cut = at < eol ? font->CalcWordWrapPositionA(1.f, at, eol, width) : eol;
            if (cut == at && at < eol) ++cut;
            if (lines > 0) out += '\n';
            out.append(at, cut);
            ++lines;
            at = cut;
            while (at < eol && *at == ' ') ++at;
        } while (at < eol);
        if (eol == end) break;
        s = eol + 1;
    }
    return out;
}

// The build's error, whole: wrapped to the section's width (10 points short of the panel's
// edge) in a read-only field, where it can be selected and copied.
void build_error_text(bool english, const theme::Palette& p, const std::string& error) {
    ImFont* font = theme::font(theme::Family::Monospace, 11.5f);
    if (font == nullptr) return;
    const ImGuiStyle& style = ImGui::GetStyle();
    const float width = std::max(ImGui::GetContentRegionAvail().x - 10.f, 40.f);
    ImGui::PushFont(font);
    std::size_t lines = 0;
    std::string shown = wrapped_lines(font, error, width - 2.f * style.FramePadding.x - 2.f, lines);
    const float height = static_cast<float>(lines) * ImGui::GetTextLineHeight() + 2.f * style.FramePadding.y + 2.f;
    ImGui::PushStyleColor(ImGuiCol_Text, p[theme::Error].vec4());
    ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0.f, 0.f, 0.f, 0.f));
    ImGui::InputTextMultiline("##build-error", &shown, ImVec2(width, height),
                              ImGuiInputTextFlags_ReadOnly | ImGuiInputTextFlags_NoHorizontalScroll);
    ImGui::PopStyleColor(2);
    ImGui::PopFont();
    const std::string_view name = lang::tr(english, "Erreur de compilation", "Build error");
    common::record_last_item(common::Role::TextField, name, true, false, true);
    if (common::Element* e = common::registry().find(ImGui::GetItemID())) e->painted = error;
}

}  // namespace

bool build_section(bool english, const theme::Palette& p, const PreviewState& state) {
    if (state.build) {
        compiling_indicator(english, p);
    } else if (state.build_error) {
        common::colored_label(p[theme::Error], lang::tr(english, "Échec de la compilation\u00a0:", "Build failed:"));
        build_error_text(english, p, *state.build_error);
    } else if (state.compiled) {
        common::colored_label(p[theme::SecondaryText], build_status_text(english, state));
    }
    ImGui::Dummy(ImVec2(0.f, 4.f));
    common::paragraph(p, lang::tr(english, "La fonte est recompilée à chaque modification.", "The font is rebuilt after every change."));
    ImGui::Dummy(ImVec2(0.f, 4.f));
    const bool clicked = common::palette_button(p, lang::tr(english, "Exporter…", "Export…")).clicked;
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", common::mac_shortcut("Ctrl+E").c_str());
    return clicked;
}

// The dock's sections keep a margin of 10 points from the panel's edges.
SentenceActions dock_upper(bool english, const theme::Palette& p, PreviewState& state, std::size_t tab, std::string& sample) {
    SentenceActions actions;
    ImGui::Dummy(ImVec2(0.f, 4.f));
    ImGui::Indent(10.f);
    if (tab == 0) {
        actions = test_sentences_section(english, p, sample);
    } else if (tab == 1) {
        axes_features(english, p, state);
    }
    ImGui::Unindent(10.f);
    return actions;
}

bool dock_lower(bool english, const theme::Palette& p, const PreviewState& state) {
    ImGui::Dummy(ImVec2(0.f, 4.f));
    ImGui::Indent(10.f);
    const bool export_clicked = build_section(english, p, state);
    ImGui::Unindent(10.f);
    return export_clicked;
}

}  // namespace quillery::ui::preview
