// The New handwritten font assistant's window.
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/handwritten/handwritten.h"

namespace quillery::ui::handwritten {

namespace {

// A label at 11.5 points in `colour`, its identity returned so that the field beside it
// can be labelled by it.
ImGuiID field_label(const theme::Rgba& colour, std::string_view text) {
    common::wrapped_label(theme::Family::Proportional, 11.5f, colour, text);
    // The id is read from ImGui's record of the last submitted item, so no other item may come
    // between the label and this read.
    return ImGui::GetCurrentContext()->LastItemData.ID;
}

// Names a character set key for the reader. The last line is also the fallback: "latin-plus"
// reaches it, and so does a key that none of the tests knows. "upper" has a label although the
// combo in `brush_and_charset` does not offer it.
std::string_view charset_label(bool english, std::string_view key) {
    if (key == "latin1") return "Latin-1";
    if (key == "ascii") return "ASCII";
    if (key == "upper") return lang::tr(english, "Capitales", "Uppercase");
    return lang::tr(english, "Europe de l'Ouest et centrale", "Western and Central Europe");
}

// A note of the window, wrapped to its width.
void note(const theme::Palette& p, std::string_view text) {
    common::wrapped_label(theme::Family::Proportional, 11.5f, p[theme::SecondaryText], text);
}

// The metrics of the new font, one row each.
void metrics_table(bool english, const theme::Palette& p, cursive::Setup& s) {
    // Each row points at a double inside the setup, so a drag writes straight into it and there is
    // nothing to copy back. The label also makes the row's ImGui id, so two rows must not share a
    // label in either language.
    const std::pair<std::string_view, double*> metrics[] = {
        {lang::tr(english, "Ascendante", "Ascender"), &s.ascender},      {lang::tr(english, "Capitales", "Cap height"), &s.cap_height},
        {lang::tr(english, "Hauteur d'x", "x-height"), &s.x_height},     {lang::tr(english, "Descendante", "Descender"), &s.descender},
        {lang::tr(english, "Liaison", "Connection"), &s.connect_height}, {lang::tr(english, "Pente (°)", "Slant (°)"), &s.italic_angle},
    };
    // EndTable stays inside the branch: ImGui wants it only when BeginTable returned true.
    if (ImGui::BeginTable("##metrics", 2)) {
        for (const auto& [label, value] : metrics) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            field_label(p[theme::SecondaryText], label);
            ImGui::TableNextColumn();
            ImGui::SetNextItemWidth(-1.f);
            // One unit per pixel dragged, without limits since both bounds are null. ImGui by
            // default rounds an edited value to the display format, so a slant of -7.5 becomes
            // whole once dragged but keeps its fraction until then.
            ImGui::DragScalar(fmt::format("##{}", label).c_str(), ImGuiDataType_Double, value, 1.f, nullptr, nullptr, "%.0f");
            common::record_last_item(common::Role::TextField, label, true, false, true);
        }
        ImGui::EndTable();
    }
}

// The inking brush (or none) and the character set.
void brush_and_charset(bool english, const theme::Palette& p, State& state, const std::vector<brush::Brush>& presets) {
    cursive::Setup& s = state.setup;
    field_label(p[theme::SecondaryText], lang::tr(english, "Pinceau d'encrage", "Inking brush"));
    const std::string none(lang::tr(english, "aucun (contours fermés)", "none (closed outlines)"));
    // An index equal to the count, or past it if the list has shrunk, means no brush. With five
    // presets, 0 to 4 name a brush and 5 is none; with an empty list the default 0 already means
    // none. The preview below indexes the list only when this is false.
    const bool no_brush = state.brush >= presets.size();
    ImGui::SetNextItemWidth(220.f);
    if (ImGui::BeginCombo("##cursive-brush", no_brush ? none.c_str() : presets[state.brush].name.c_str())) {
        for (std::size_t i = 0; i < presets.size(); ++i)
            if (ImGui::Selectable(presets[i].name.c_str(), i == state.brush)) state.brush = i;
        if (ImGui::Selectable(none.c_str(), no_brush)) state.brush = presets.size();
        ImGui::EndCombo();
    }
    // Runs whenever the window's contents are drawn, not just after a pick, so the index decides:
    // a brush put into the setup by other means is replaced here.
    if (state.brush < presets.size()) s.brush = presets[state.brush];
    else s.brush.reset();
    field_label(p[theme::SecondaryText], lang::tr(english, "Jeu de caractères", "Character set"));
    ImGui::SetNextItemWidth(220.f);
    // `charset_label` returns a view, which need not end in a null character. The temporary string
    // supplies one and lives until BeginCombo has returned.
    if (ImGui::BeginCombo("##cursive-charset", std::string(charset_label(english, s.charset)).c_str())) {
        for (std::string_view key : {"ascii", "latin1", "latin-plus"})
            if (ImGui::Selectable(std::string(charset_label(english, key)).c_str(), s.charset == key)) s.charset = key;
        ImGui::EndCombo();
    }
}

}  // namespace

// Edits go straight into `state.setup`, while button clicks come back as flags that hold for this
// frame only. When the state is open, `context.palette` and `context.presets` must be set, as both
// are dereferenced; a closed state returns before that.
Actions draw(const Context& context, State& state) {
    Actions actions;
    if (!state.open) return actions;
    const bool english = context.english;
    const theme::Palette& p = *context.palette;
    cursive::Setup& s = state.setup;
    // Only this exact French name is swapped, so a family name of the user's own is kept. Nothing
    // swaps it back: after a change to French, "Handwritten" stays.
    if (english && s.family == "Manuscrite") s.family = "Handwritten";
    const std::vector<brush::Brush>& presets = *context.presets;
    const std::string_view reference = context.reference;

    bool open = true, cancel = false;
    // ImGui takes the window's identity from what follows ###, so its place and size survive a
    // title that changes with the language.
    const std::string title = fmt::format("{}###handwritten", lang::tr(english, "Nouvelle fonte manuscrite", "New handwritten font"));
    // A height of 0 lets ImGui fit the window to its contents; a size remembered from an earlier
    // use takes precedence over both numbers.
    ImGui::SetNextWindowSize(ImVec2(360.f, 0.f), ImGuiCond_FirstUseEver);
    if (ImGui::Begin(title.c_str(), &open, ImGuiWindowFlags_NoCollapse)) {
        ImGui::PushItemWidth(340.f);
        // The wrap position counts from the window's left edge, not from the cursor, hence the
        // sum. This push and the one above are undone at the end of the same branch.
        ImGui::PushTextWrapPos(ImGui::GetCursorPos().x + 340.f);
        common::text_row(p, lang::tr(english, "Famille", "Family"), s.family);
        ImGui::Dummy(ImVec2(0.f, 4.f));
        metrics_table(english, p, s);
        ImGui::Dummy(ImVec2(0.f, 4.f));
        brush_and_charset(english, p, state, presets);
        ImGui::Dummy(ImVec2(0.f, 4.f));
        field_label(p[theme::SecondaryText], lang::tr(english, "Fantômes de référence (gris, derrière le dessin, à tracer par-dessus)",
                                                      "Reference ghosts (grey, behind the drawing, to trace over)"));
        common::wrapped_label(theme::Family::Proportional, 11.5f, p[theme::Text], reference);
        ImGui::SameLine();
        actions.choose_reference = common::palette_button(p, lang::tr(english, "Choisir…", "Choose…")).clicked;
        ImGui::SameLine();
        actions.builtin_reference = common::palette_button(p, "Inter").clicked;
        note(p, lang::tr(english, "Une fonte manuscrite en référence donne des fantômes à tracer au pinceau\u00a0; la "
                                  "note du glyphe garde son nom et sa licence.",
                         "A handwritten reference font gives ghosts to trace with the brush; the glyph note "
                         "keeps its name and licence."));
        ImGui::Dummy(ImVec2(0.f, 4.f));
        ImGui::Checkbox(lang::tr(english, "Lettres liées (écriture attachée)\u00a0: ancres entry et exit sur la ligne de liaison "
                                          "(feature curs)",
                                 "Joined letters (connected script): entry and exit anchors on the connection line (curs "
                                 "feature)"),
                        &s.anchors);
        common::record_last_item(common::Role::Toggle, lang::tr(english, "Lettres liées", "Joined letters"), true, false, true);
        if (s.anchors)
            note(p, lang::tr(english, "Les ancres se posent sur les lettres dessinées\u00a0: une fois l\u2019alphabet "
                                      "tracé, lancez Automatisations › Poser les ancres de liaison. Pour une écriture "
                                      "aux lettres détachées, laissez décoché.",
                             "Anchors go on drawn letters: once the alphabet is drawn, run Automations › "
                             "Place connection anchors. For handwriting with separate letters, leave this "
                             "unticked."));
        ImGui::Checkbox(lang::tr(english, "Formes initiales et finales des minuscules (a.init, a.fina → calt)",
                                 "Initial and final lowercase forms (a.init, a.fina → calt)"),
                        &s.forms);
        common::record_last_item(common::Role::Toggle, lang::tr(english, "Formes initiales et finales", "Initial and final forms"),
                                 true, false, true);
        ImGui::Dummy(ImVec2(0.f, 6.f));
        note(p, lang::tr(english, "Chaque glyphe porte le pinceau\u00a0: dessinez les squelettes à la plume ou au "
                                  "pinceau en mode Squelette, le pinceau fait le trait. La ligne de liaison est un "
                                  "repère global\u00a0; Automatisations › Recalculer les ancres de liaison les remet "
                                  "d\u2019accord avec le dessin.",
                         "Every glyph carries the brush: draw skeletons with the pen or the brush in "
                         "Skeleton mode, the brush makes the stroke. The connection line is a global guide; "
                         "Automations › Recompute connection anchors brings them back in line with the "
                         "drawing."));
        ImGui::Dummy(ImVec2(0.f, 6.f));
        const theme::Rgba accent = p[theme::Accent];
        // Brings a channel down to 85 %, rounded to nearest: 200 gives 170 and 255 gives 217, so
        // the cast back to a byte cannot overflow. Alpha goes through it too, which makes an
        // opaque accent slightly translucent under the pointer.
        const auto shade = [](std::uint8_t c) { return static_cast<std::uint8_t>(std::lround(c * 0.85)); };
        const theme::Rgba hover{shade(accent.r), shade(accent.g), shade(accent.b), shade(accent.a)};
        // Pressing this only raises the flag. `state.open` is left alone, so closing the window
        // after a creation is up to the caller.
        actions.create = common::custom_button({lang::tr(english, "Créer la fonte", "Create the font"), p[theme::OnAccent]}, accent, accent,
                                       hover)
                     .clicked;
        ImGui::SameLine();
        cancel = common::palette_button(p, lang::tr(english, "Annuler", "Cancel")).clicked;
        ImGui::PopTextWrapPos();
        ImGui::PopItemWidth();
    }
    // End is due even when Begin returned false, unlike EndTable and EndCombo, so it sits outside
    // the branch.
    ImGui::End();
    // Begin clears `open` when the title bar's close button is pressed. Both ways out reset just
    // the flag, so the setup and the brush index are still there when the window opens again.
    if (!open || cancel) state.open = false;
    return actions;
}

}  // namespace quillery::ui::handwritten
