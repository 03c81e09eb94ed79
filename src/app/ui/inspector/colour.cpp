// The Colour section of a glyph: its colour layers (list, actions, fallback), the glyph it
// is a layer of, the form that makes a colour glyph and the add-layer menu.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/fontview/fontview.h"
#include "app/ui/inspector/inspector.h"
#include "app/ui/inspector/parts.h"
#include "app/ui/side/side.h"
#include "core/color/color.h"
#include "core/model/glyph.h"

namespace quillery::ui::inspector {

using theme::Family;

namespace {

// "The selection (2 contours)": the count and its noun, singular below 2 in French and for 1
// in English.

// ---- The make-colour-glyph form ----

void make_color_form_row(const theme::Palette& p, std::optional<theme::Rgba> colour, const std::string& first,
                         const std::string& second) {
    // The outer group turns the swatch and its texts into one ImGui item; the inner one stacks the
    // two labels to the right of the swatch, so the second starts under the first and not under
    // the swatch.
    ImGui::BeginGroup();
    const float top = ImGui::GetCursorPosY();
    swatch_here(p, colour, ImVec2(13.f, 13.f));
    ImGui::SameLine(0.f, 7.f);
    ImGui::SetCursorPosY(top);
    ImGui::BeginGroup();
    common::styled_label({first, p[theme::Text], Family::Proportional, 12.5f});
    ImGui::Dummy(ImVec2(0.f, 1.f));
    common::styled_label({second, p[theme::SecondaryText], Family::Monospace, 10.f});
    ImGui::EndGroup();
    ImGui::EndGroup();
}

// Nothing is made here: a click on Create only fills `actions`, and the host changes the font once
// the section is drawn. Both buttons close the form; Cancel leaves `actions` as it was.
void make_color_buttons(bool english, const theme::Palette& p, ColourState& state, ColourActions& actions) {
    const theme::Rgba accent = p[theme::Accent];
    // Rounded to the nearest value, not truncated: 255 gives 216.75, so 217, and 200 gives 170.
    const auto darker = [](std::uint8_t c) { return static_cast<std::uint8_t>(std::lround(c * 0.85)); };
    const theme::Rgba pressed{darker(accent.r), darker(accent.g), darker(accent.b), darker(accent.a)};
    const bool create =
        common::custom_button({lang::tr(english, "Créer", "Create"), p[theme::OnAccent], Family::Proportional, 12.5f},
                              accent, accent, pressed)
            .clicked;
    ImGui::SameLine();
    const bool cancel = common::palette_button(p, lang::tr(english, "Annuler", "Cancel")).clicked;
    if (cancel) state.form_open = false;
    if (!create) return;
    // An optional bool: having a value means Create was clicked, and the value itself says whether
    // the fallback is made of components. False is a real answer here, not the lack of a request.
    actions.make_colour_glyph = state.fallback_components;
    state.form_open = false;
}

// Everything but the checkbox is worked out again at each draw, so the names, the counts and the
// swatch follow a selection that changes while the form is open.
void make_color_form(const ColourContext& c, ColourState& state, ColourActions& actions) {
    const theme::Palette& p = *c.palette;
    const model::Font& font = *c.font;
    const std::string name = font.glyphs[c.glyph].name;
    // For a glyph "A" the names asked for are "A.accent" and "A.base"; free_name is handed the
    // font too, so that it can take the existing glyph names into account.
    const std::string accent = color::free_name(font, name + ".accent");
    const std::string base = color::free_name(font, name + ".base");
    const auto colours = first_palette(font);
    // Entry 0 of the first palette, to match the "colour 0" of the row's label. With no colours to
    // read, the default colour stands in, and front() is not called on an empty list.
    const theme::Rgba proposed = colours.empty() ? as_theme(color::DEFAULT_COLOR) : as_theme(colours.front());

    common::strong_label(p, lang::tr(c.english, "Faire un glyphe couleur", "Make a colour glyph"));
    ImGui::Dummy(ImVec2(0.f, 4.f));
    make_color_form_row(p, proposed,
                        fmt::format("{} ({})", lang::tr(c.english, "La sélection", "The selection"),
                                    common::contours_text(c.english, c.selection.size())),
                        fmt::format("→ {} · {}", accent, lang::tr(c.english, "couleur 0", "colour 0")));
    // An unsigned subtraction would wrap round to a huge number if the selection held more
    // contours than the glyph, hence the test: 5 contours with 2 selected leave 3, and 1 with 2
    // selected leaves 0.
    const std::size_t rest = c.contours > c.selection.size() ? c.contours - c.selection.size() : 0;
    std::string rest_text =
        fmt::format("{} ({}", lang::tr(c.english, "Le reste", "The rest"), common::contours_text(c.english, rest));
    // The parenthesis opened above is still open, so the components can join the contours: 3
    // contours and 1 component read "The rest (3 contours, 1 component)". A glyph without
    // components has no mention of them.
    if (c.components != 0)
        rest_text +=
            ", " + common::count_noun(c.english, c.components, "composant", "composants", "component", "components");
    rest_text += ")";
    make_color_form_row(p, std::nullopt, rest_text,
                        fmt::format("→ {} · {}", base, lang::tr(c.english, "Texte", "Text")));
    common::styled_label({fmt::format("{} {}", name,
                                      lang::tr(c.english, "garde le dessin entier, en repli monochrome.",
                                               "keeps the whole drawing, as the monochrome fallback.")),
                          p[theme::SecondaryText], Family::Proportional, 11.5f});
    const char* box = lang::tr(c.english, "Repli en composants des calques", "Fallback as components of the layers");
    ImGui::Checkbox(box, &state.fallback_components);
    common::record_last_item(common::Role::Toggle, box, true, false, true);
    make_color_buttons(c.english, p, state, actions);
}

// Must run between the BeginPopup and EndPopup of layer_buttons: CloseCurrentPopup acts on the
// popup being drawn. Both ways of adding a layer leave a request in `actions` and close the menu.
void add_layer_menu(const ColourContext& c, ColourState& state, ColourActions& actions) {
    const theme::Palette& p = *c.palette;
    const std::string& name = c.font->glyphs[c.glyph].name;
    const char* fresh = lang::tr(c.english, "Nouveau glyphe vide", "New empty glyph");
    if (ImGui::MenuItem(fresh)) {
        actions.add_empty_layer = true;
        ImGui::CloseCurrentPopup();
    }
    common::record_last_item(common::Role::Button, fresh, true, false, true);
    ImGui::Dummy(ImVec2(0.f, 3.f));
    ImGui::Separator();
    ImGui::Dummy(ImVec2(0.f, 3.f));
    common::styled_label({lang::tr(c.english, "Glyphe existant\u00a0:", "Existing glyph:"), p[theme::SecondaryText],
                          Family::Proportional, 11.5f});
    // The field and its button.
    ImGui::SetNextItemWidth(110.f);
    // The text lives in `state`, so a half-typed name lasts from one frame to the next. ImGui
    // hides a label that starts with "##", which is why the record below gives the field a
    // readable name of its own.
    ImGui::InputText("##existing-layer", &state.existing_layer_name);
    common::record_last_item(common::Role::TextField, lang::tr(c.english, "Glyphe existant", "Existing glyph"), true,
                             false, true);
    ImGui::SameLine();
    // A trimmed copy of the text, so " B " finds the glyph "B". Being a copy, it still holds the
    // name after the field is cleared below.
    const std::string wanted(fontview::trim_white(state.existing_layer_name));
    // Three rules for the name: it isn't blank, it isn't the glyph being edited, which can't be
    // its own layer, and the font has a glyph called that.
    const bool can_add = !wanted.empty() && wanted != name && c.font->glyph_index(wanted).has_value();
    ImGui::BeginDisabled(!can_add);
    const bool add = common::palette_button(p, lang::tr(c.english, "Ajouter", "Add")).clicked;
    ImGui::EndDisabled();
    // The registry's latest entry is still the Add button here, so its enabled flag must be set
    // before another widget is recorded; otherwise the flag would land on the wrong element.
    if (common::Element* e = common::registry().latest()) e->enabled = can_add;
    if (add && can_add) {
        actions.add_existing_layer = wanted;
        state.existing_layer_name.clear();
        ImGui::CloseCurrentPopup();
    }
}

// ---- A colour glyph ----

// The list of layers, the top one first, in its frame.
void layer_list(const ColourContext& c, ColourState& state, ColourActions& actions) {
    // The rows only gather requests while they are drawn. These are passed on afterwards, so the
    // list of layers doesn't change while it is being walked.
    const theme::Palette& p = *c.palette;
    const std::vector<model::ColorLayer>& layers = c.font->glyphs[c.glyph].color_layers;
    common::tinted_label(p, lang::tr(c.english, "Calques, du dessus vers le fond", "Layers, top to bottom"));
    ImGui::Dummy(ImVec2(0.f, 2.f));
    side::ColourRowRequests requests;
    const std::vector<model::Rgba> colours = first_palette(*c.font);
    ImGui::PushID("colour-layers");
    framed_group(p, theme::Field, theme::Border, ImVec2(0.f, 0.f), [&] {
        side::color_layer_rows(c.english, p, c.glyph, layers, colours, *c.font, state.selected_layer, requests);
    });
    ImGui::PopID();
    // A layer dropped on its own row, such as a move from 2 to 2, is no request.
    if (requests.move && requests.move->first != requests.move->second) actions.move_layer = requests.move;
    actions.layer_colour = requests.colour;
    if (requests.remove) {
        actions.remove_layer = requests.remove;
        // The selection is a row number. After a removal the rows below move up by one, and the
        // same number would point at another layer, or past the end.
        state.selected_layer.reset();
    }
    // Assigned even when the rows ask for nothing, so it overwrites any earlier value. The list
    // must therefore be drawn before the layer buttons, whose "Open the layer" sets the same
    // field.
    actions.open = requests.open;
}

// "+ Layer" with its menu, "Selection → layer" and "Open the layer", wrapped to the width.
void layer_buttons(const ColourContext& c, ColourState& state, ColourActions& actions) {
    const theme::Palette& p = *c.palette;
    const std::vector<model::ColorLayer>& layers = c.font->glyphs[c.glyph].color_layers;
    ImGui::Dummy(ImVec2(0.f, 6.f));
    const char* plus = lang::tr(c.english, "+ Calque", "+ Layer");
    ImGui::PushStyleColor(ImGuiCol_Text, p.u32(theme::StrongText));
    const bool menu_open = ImGui::Button(plus);
    ImGui::PopStyleColor();
    common::record_last_item(common::Role::Button, plus, true, false, true);
    // OpenPopup only marks the popup as open; BeginPopup, called at each frame, draws it. Both
    // need the same name at the same level of the ID stack to mean the same popup.
    if (menu_open) ImGui::OpenPopup("add-layer-menu");
    if (ImGui::BeginPopup("add-layer-menu")) {
        add_layer_menu(c, state, actions);
        ImGui::EndPopup();
    }
    // Taken at the start of a fresh line, where the cursor plus the available width gives the
    // right edge in screen coordinates, the same ones the lambda compares with.
    const float actions_right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    // The next button of the row, on a new line when it would pass the right edge.
    auto next_button = [&](std::string_view text) {
        ImGui::SameLine();
        // The width the button will have, its text plus the padding on both sides, is worked out
        // before it is drawn. With the right edge at 300 and the cursor at 210, a button 100 wide
        // would end at 310 and goes to a new line.
        const float width =
            ImGui::CalcTextSize(text.data(), text.data() + text.size()).x + 2.f * ImGui::GetStyle().FramePadding.x;
        if (ImGui::GetCursorScreenPos().x + width > actions_right) ImGui::NewLine();
    };
    next_button(lang::tr(c.english, "Sélection → calque", "Selection → layer"));
    // An empty selection turns the button off: the host would otherwise pass an empty set to
    // add_layer, which is the request for a new empty layer.
    const bool can_copy = !c.selection.empty();
    ImGui::BeginDisabled(!can_copy);
    const bool copy = common::palette_button(p, lang::tr(c.english, "Sélection → calque", "Selection → layer")).clicked;
    ImGui::EndDisabled();
    if (common::Element* e = common::registry().latest()) e->enabled = can_copy;
    hover_tooltip(can_copy ? lang::tr(c.english, "Copie les contours sélectionnés dans un nouveau calque, couleur 0",
                                      "Copies the selected contours into a new layer, colour 0")
                           : lang::tr(c.english, "Sélectionner des contours du glyphe en édition",
                                      "Select contours of the glyph in Edit"),
                  true);
    if (copy && can_copy) actions.selection_to_layer = true;
    next_button(lang::tr(c.english, "Ouvrir le calque", "Open the layer"));
    // The selected row outlives the frame while the layers are read again each time, so the number
    // can be past the end once the list is shorter. With 2 layers, a selected row 2 turns the
    // button off.
    const bool can_open = state.selected_layer && *state.selected_layer < layers.size();
    ImGui::BeginDisabled(!can_open);
    const bool open = common::palette_button(p, lang::tr(c.english, "Ouvrir le calque", "Open the layer")).clicked;
    ImGui::EndDisabled();
    if (common::Element* e = common::registry().latest()) e->enabled = can_open;
    if (!can_open)
        hover_tooltip(lang::tr(c.english, "Choisir un calque dans la liste", "Pick a layer in the list"), true);
    // A layer is opened through the name of the glyph it draws; the host looks that name up and
    // shows the glyph in Edit.
    if (open && can_open) actions.open = layers[*state.selected_layer].glyph;
}

// The monochrome fallback: its summary, "Rebuild from the layers" and "Monochrome".
void fallback_part(const ColourContext& c, ColourState& state, ColourActions& actions) {
    const theme::Palette& p = *c.palette;
    ImGui::Dummy(ImVec2(0.f, 8.f));
    {
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const float width = ImGui::GetContentRegionAvail().x;
        ImGui::GetWindowDrawList()->AddLine(at, ImVec2(at.x + width, at.y), p.u32(theme::Rule), 1.f);
        // A line added to the draw list takes no room in the layout, so the dummy reserves its
        // height and moves the cursor on.
        ImGui::Dummy(ImVec2(width, 1.f));
    }
    ImGui::Dummy(ImVec2(0.f, 6.f));
    // Measured before the label is drawn, while the whole row is still available, and relative to
    // the window, as SameLine expects.
    const float row_right = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
    common::styled_label(
        {lang::tr(c.english, "Repli monochrome", "Monochrome fallback"), p[theme::Text], Family::Proportional, 12.5f});
    const std::string summary = side::fallback_summary(c.english, c.contours, c.components);
    // CalcTextSize measures in the current font, so the monospace one is pushed just for the
    // measure.
    ImGui::PushFont(theme::font(Family::Monospace, 11.f));
    const float summary_width = ImGui::CalcTextSize(summary.c_str()).x;
    ImGui::PopFont();
    // Sets the summary against the right edge: with the edge at 300 and a text 80 wide it starts
    // at 218. In a row too narrow the offset is 0, which ImGui reads as "right after the label".
    ImGui::SameLine(std::max(0.f, row_right - summary_width - 2.f));
    common::mono_label(p, summary);
    common::paragraph(p, lang::tr(c.english, "Le dessin du glyphe, pour les logiciels sans couleur.",
                                  "The glyph’s own drawing, for apps without colour."));
    ImGui::Dummy(ImVec2(0.f, 4.f));
    const bool rebuild =
        common::palette_button(p, lang::tr(c.english, "Refaire depuis les calques", "Rebuild from the layers")).clicked;
    hover_tooltip(lang::tr(c.english, "Le repli devient les calques réunis, en composants",
                           "The fallback becomes the layers together, as components"));
    ImGui::SameLine();
    const bool mono = common::palette_button(p, "Monochrome").clicked;
    hover_tooltip(lang::tr(c.english, "Retire les calques couleur\u00a0; les glyphes calques restent",
                           "Removes the colour layers; the layer glyphs stay"));
    if (rebuild) actions.rebuild_fallback = true;
    if (mono) {
        actions.monochrome = true;
        // The list is about to be emptied, so no row can stay selected.
        state.selected_layer.reset();
    }
}

// A glyph used as a layer by a colour glyph: the first one in glyph order names it. False
// when no colour glyph uses it.
bool layer_of_part(const ColourContext& c, ColourActions& actions) {
    const theme::Palette& p = *c.palette;
    const std::string& name = c.font->glyphs[c.glyph].name;
    const std::vector<model::Rgba> colours = first_palette(*c.font);
    for (const model::Glyph& g : c.font->glyphs)
        for (const model::ColorLayer& layer : g.color_layers) {
            // Layers refer to glyphs by name, not by index, so the search compares names.
            if (layer.glyph != name) continue;
            std::optional<theme::Rgba> swatch;
            // 0xFFFF is no palette index: the swatch stays without a colour, as in the form's
            // "Text" row. With a palette of 3 colours, index 1 shows its second colour and index
            // 7, past the end, shows opaque black.
            if (layer.color != 0xFFFF)
                swatch = layer.color < colours.size() ? as_theme(colours[layer.color]) : theme::Rgba{0, 0, 0, 255};
            const std::string user = g.name;
            swatch_here(p, swatch, ImVec2(13.f, 13.f));
            ImGui::SameLine(0.f, 7.f);
            common::styled_label({fmt::format("{} {} · {}", lang::tr(c.english, "Calque de", "Layer of"), user,
                                              side::palette_index_label(c.english, colours, layer.color)),
                                  p[theme::Text], Family::Proportional, 12.5f});
            ImGui::Dummy(ImVec2(0.f, 4.f));
            if (common::palette_button(p, fmt::format("{} {}", lang::tr(c.english, "Ouvrir", "Open"), user)).clicked)
                actions.open = user;
            // Leaves both loops at the first match, so a glyph that several colour glyphs use
            // still shows one line and one button.
            return true;
        }
    return false;
}

// A monochrome glyph: the button that opens the make-colour-glyph form, or the form.
void monochrome_part(const ColourContext& c, ColourState& state, ColourActions& actions) {
    const theme::Palette& p = *c.palette;
    common::tinted_label(p, lang::tr(c.english, "Glyphe monochrome.", "Monochrome glyph."));
    ImGui::Dummy(ImVec2(0.f, 4.f));
    // The click takes effect at the next draw: this one still ends at the return below, with the
    // form not yet shown.
    if (!state.form_open) {
        if (common::palette_button(p, lang::tr(c.english, "Faire un glyphe couleur…", "Make a colour glyph…")).clicked)
            state.form_open = true;
        return;
    }
    ImGui::PushID("make-colour-form");
    framed_group(p, theme::WorkArea, theme::Accent, ImVec2(8.f, 8.f), [&] { make_color_form(c, state, actions); });
    ImGui::PopID();
    ImGui::Dummy(ImVec2(0.f, 4.f));
    common::paragraph(
        p, lang::tr(c.english, "Sans sélection\u00a0: tout le dessin devient la base, et l’accent part vide.",
                    "Without a selection: the whole drawing becomes the base, and the accent starts empty."));
}

// The order of the tests decides the case: a glyph with layers of its own shows them even if
// another glyph also uses it as a layer. layer_of_part draws while it searches, so a true result
// means its part is already on screen and the monochrome one must be left out.
void colour_body(const ColourContext& c, ColourState& state, ColourActions& actions) {
    if (!c.font->glyphs[c.glyph].color_layers.empty()) {
        layer_list(c, state, actions);
        layer_buttons(c, state, actions);
        fallback_part(c, state, actions);
        return;
    }
    if (layer_of_part(c, actions)) return;
    monochrome_part(c, state, actions);
}

}  // namespace

ColourActions draw_colour(const ColourContext& context, ColourState& state) {
    ColourActions actions;
    const model::Font& font = *context.font;
    // Without a value until the first draw, which opens the section if the font has a palette or
    // any glyph with colour layers. From then on the value is set, and the user's own choice is
    // kept even if the font gains or loses its colours.
    if (!state.section_open)
        state.section_open = !font.palettes.empty() || std::ranges::any_of(font.glyphs, [](const model::Glyph& glyph) {
            return !glyph.color_layers.empty();
        });
    bool open = *state.section_open;
    ImGui::PushID("colour-section");
    common::section_header(*context.palette, lang::tr(context.english, "Couleur", "Colour"), open);
    state.section_open = open;
    // A closed section draws no body, so the returned actions are all unset and the host has
    // nothing to apply.
    if (open) section_frame([&] { colour_body(context, state, actions); });
    ImGui::PopID();
    return actions;
}

}  // namespace quillery::ui::inspector
