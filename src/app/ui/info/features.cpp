// The FEATURES tab: the generated features' switch, the build check, the snippets, the
// generated block and the user's feature code.
#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/lang/lang.h"
#include "app/ui/info/internal.h"
#include "core/compile/compile.h"
#include "core/features/features.h"
#include "core/model/board.h"

namespace quillery::ui::info {

namespace {

using common::Role;

// Draws one tab for a single frame from the switch, the build row, the generated block and the
// code editor, in that order. The drawing never writes the font: widgets work on local copies, and
// a change is queued on the shared Drawing as an Edit or a Road. The host applies that queue once
// drawing is over, so this frame shows the old state and the next one the new. Edits queued with
// gesture 0 are undo steps of their own, while typing in the editor carries its field's id.
void auto_features_switch(Drawing& d) {
    const bool english = d.context.english;
    bool auto_features = d.font().auto_features;
    if (ImGui::Checkbox(lang::tr(english, "Générer les features d'après les noms des glyphes",
                                 "Generate features from glyph names"),
                        &auto_features)) {
        d.edit(0, SetAutoFeatures{auto_features});
    }
    common::record_last_item(Role::Toggle,
                             lang::tr(english, "Générer les features d'après les noms des glyphes",
                                      "Generate features from glyph names"),
                             true, false, true);
    tooltip(lang::tr(english, "f_i → liga · a.sc → smcp · A.sc → c2sc · .osf .lf .tf .tosf → onum lnum tnum pnum · .sups .subs .sinf .numr "
                              ".dnom → leurs features et frac · .case · .ss01…ss20 · .salt .swsh .titl .hist · .loclNLD → locl · "
                              "ordinaux. Le bloc est réécrit à chaque modification, en tête du code ; votre code suit, intact.",
                     "f_i → liga · a.sc → smcp · A.sc → c2sc · .osf .lf .tf .tosf → onum lnum tnum pnum · .sups .subs .sinf .numr "
                     ".dnom → their features and frac · .case · .ss01…ss20 · .salt .swsh .titl .hist · .loclNLD → locl · "
                     "ordinals. The block is rewritten after every change, at the top of the code; your code follows, untouched."));
}

// "Build and check", the snippets and the last build's result.
void build_row(Drawing& d) {
    // The build is queued as a Road because it needs the session; its outcome comes back through
    // last_build, so a result appears on the frame after the click.
    const bool english = d.context.english;
    const auto& p = d.palette();
    if (button(lang::tr(english, "Compiler et vérifier", "Build and check"))) d.road(Road::BuildAndCheck);
    for (std::string_view tag : snippet_tags) {
        ImGui::SameLine();
        if (button(fmt::format("+ {}", tag))) d.edit(0, AppendSnippet{std::string(tag)});
    }
    // Two layers: an empty optional means no build has run and nothing is shown; otherwise the
    // inner expected holds the size text or the error.
    const auto& last_build = d.state.last_build;
    if (!last_build) return;
    if (*last_build) {
        // The first star opens the optional, the second the expected; a 2048-byte font reads "The
        // font builds. (2 ko)".
        label_in(p[theme::Accent], fmt::format("{} ({})", lang::tr(english, "La fonte compile.", "The font builds."), **last_build));
        return;
    }
    ImGui::PushFont(theme::font(theme::Family::Monospace, 10.5f));
    // Position 0 wraps at the right edge of the content region, so a long error stays inside the
    // window.
    ImGui::PushTextWrapPos(0.f);
    ImGui::PushStyleColor(ImGuiCol_Text, p.u32(theme::Error));
    // Unformatted output keeps any percent sign in the error literal.
    ImGui::TextUnformatted(last_build->error().c_str());
    ImGui::PopStyleColor();
    ImGui::PopTextWrapPos();
    ImGui::PopFont();
}

// A read-only view, recomputed from the font every frame; with nothing generated, the header is
// left out as well.
void generated_block(Drawing& d) {
    const bool english = d.context.english;
    const std::string generated = generated_part(d.font());
    if (generated.empty()) return;
    // ImGui takes the id only from the part after ###, so the section stays open or closed when
    // the language or the header's text changes.
    const std::string header = generated_header(english, generated) + "###features-auto";
    if (ImGui::CollapsingHeader(header.c_str())) {
        ImGui::PushFont(theme::font(theme::Family::Monospace, 11.f));
        ImGui::PushStyleColor(ImGuiCol_Text, d.palette().u32(theme::SecondaryText));
        ImGui::TextUnformatted(generated.c_str());
        ImGui::PopStyleColor();
        ImGui::PopFont();
    }
    common::record_last_item(Role::SectionHeader, generated_header(english, generated), true, false, true);
}

}  // namespace

void features_tab(Drawing& d) {
    const bool english = d.context.english;
    const auto& p = d.palette();
    auto_features_switch(d);
    ImGui::PushTextWrapPos(0.f);
    label_in(p[theme::SecondaryText], compile::generated_features_note(english, d.font().features, d.font().feature_writers));
    ImGui::Dummy(ImVec2(1.f, 4.f));
    label_in(p[theme::SecondaryText], lang::tr(english, "Code de fonctionnalités OpenType (syntaxe AFDKO .fea). Un bloc kern écrit ici "
                                                        "garde ses règles, suivies des paires de crénage ; un bloc mark ou mkmk écrit "
                                                        "ici prend la place de celui qui serait généré.",
                                               "OpenType feature code (AFDKO .fea syntax). A kern block written here keeps its "
                                               "rules, followed by the kerning pairs; a mark or mkmk block written here takes the "
                                               "place of the generated one."));
    ImGui::PopTextWrapPos();
    ImGui::Dummy(ImVec2(1.f, 4.f));
    build_row(d);
    generated_block(d);
    // Only the user's part is offered for editing, in a fresh string that the ImGui string wrapper
    // can resize.
    std::string user = features::user_features(d.font());
    // Pushed before the height is computed, since GetTextLineHeight measures the current font: a
    // line height of 11 gives 22 × 11 + 8 = 250.
    ImGui::PushFont(theme::font(theme::Family::Monospace, 11.f));
    const bool changed = ImGui::InputTextMultiline("##feature-code", &user,
                                                   ImVec2(-1.f, ImGui::GetTextLineHeight() * 22.f + 8.f));
    ImGui::PopFont();
    const Field f = finish(d, changed, lang::tr(english, "Code des features", "Feature code"));
    // Sends the whole text, not a difference; the field's id groups successive keystrokes into one
    // undo step.
    if (f.changed) d.edit(f.id, SetFeatureCode{user});
}

}  // namespace quillery::ui::info
