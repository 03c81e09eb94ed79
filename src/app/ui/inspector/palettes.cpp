// The font's palettes: the chooser, the colours of the current palette with their picker,
// hexadecimal field and usage, and the actions under them.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/icons/icons.h"
#include "app/ui/inspector/inspector.h"
#include "app/ui/inspector/parts.h"
#include "core/color/color.h"
#include "core/model/glyph.h"

namespace quillery::ui::inspector {

using theme::Family;

namespace {

const char* colour_label(bool english) { return lang::tr(english, "Couleur", "Colour"); }

// The colour button and its picker: a drag in the picker is one step, taken once the colour
// has changed. The toolkit's picker edits straight alpha, so its bytes are stored as they are.
void palette_picker(const PaletteContext& c, ColourState& state, const PaletteColour& shown, PaletteActions& actions) {
    const model::Rgba& colour = shown.colour;
    // The toolkit edits floats from 0 to 1, so the bytes are spread over that range and brought
    // back by `byte` below.
    float value[4] = {colour[0] / 255.f, colour[1] / 255.f, colour[2] / 255.f, colour[3] / 255.f};
    const std::string tip = fmt::format("{} {}", colour_label(c.english), shown.index + 1);
    // Hashed under the row's index pushed by palette_colours, so each colour of the list has its
    // own gesture id. It names the drag for the caller and is not the id of the widget itself.
    const ImGuiID id = ImGui::GetID("picker");
    const bool changed = ImGui::ColorEdit4("##picker", value,
                                           ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoLabel |
                                               ImGuiColorEditFlags_AlphaBar | ImGuiColorEditFlags_AlphaPreviewHalf);
    common::record_last_item(common::Role::Button, tip, true, false, true);
    hover_tooltip(tip);
    // Rounding makes an untouched channel come back as the same byte: 128 / 255 * 255 may land
    // just under 128, and cutting it off would give 127. The clamp comes first because a value
    // outside 0 to 255 would wrap in the cast.
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
    const model::Rgba picked{byte(value[0]), byte(value[1]), byte(value[2]), byte(value[3])};
    // The picker works in floats and can report a change smaller than one byte step; comparing
    // bytes keeps such a frame from becoming an edit.
    if (changed && picked != colour) {
        actions.picked = PaletteColour{shown.palette, shown.index, picked};
        actions.picker_id = id;
        // Text still pending in the hexadecimal field would hide the newly picked colour, so it is
        // dropped.
        state.hex_edit.reset();
    } else if (c.gesture_field == id && !ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        actions.picker_released = id;
    }
}

// The hexadecimal field: typed text is kept aside and read when the field loses the focus.
void palette_hex_field(bool english, ColourState& state, const PaletteColour& shown, PaletteActions& actions) {
    const std::size_t palette = shown.palette;
    const std::size_t index = shown.index;
    // One pending text serves all rows, so it carries its palette and index. A row shows it when
    // both match and otherwise shows its stored colour; without this, typing in one row would
    // appear in the others.
    const bool editing = state.hex_edit && state.hex_edit->palette == palette && state.hex_edit->index == index;
    std::string text = editing ? state.hex_edit->text : color::hex_text(shown.colour);
    ImGui::SetNextItemWidth(78.f);
    ImGui::PushFont(theme::font(Family::Monospace, 11.f));
    const bool changed = ImGui::InputText("##hex", &text);
    ImGui::PopFont();
    const std::string tip = fmt::format("{} {}", lang::tr(english, "Couleur hexadécimale", "Hex colour"), index + 1);
    common::record_last_item(common::Role::TextField, tip, true, false, true);
    hover_tooltip(tip);
    // Kept at each change because `text` is rebuilt from the state or the colour in the next
    // frame.
    if (changed) state.hex_edit = ColourState::HexEdit{palette, index, text};
    if (!ImGui::IsItemDeactivated()) return;
    // Looked up again, since `editing` dates from before this frame's change. When the last
    // keystroke and the loss of focus share a frame, the text stored just above is the one read.
    const std::string typed = state.hex_edit && state.hex_edit->palette == palette && state.hex_edit->index == index
                                  ? state.hex_edit->text
                                  : text;
    // Dropped whatever the outcome, so that text which does not parse gives way to the stored
    // colour on the next draw.
    state.hex_edit.reset();
    const auto parsed = color::parse_hex(typed);
    // Unreadable text and a colour equal to the present one both end without an action.
    if (!parsed || *parsed == shown.colour) return;
    actions.typed = PaletteColour{palette, index, *parsed};
}

// The chooser row: a chip per palette, a new palette, and the current one deleted (never the first).
void palette_chooser(const PaletteContext& c, ColourState& state, PaletteActions& actions) {
    const theme::Palette& p = *c.palette;
    const model::Font& font = *c.font;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4.f, 4.f));
    for (std::size_t i = 0; i < font.palettes.size(); ++i) {
        // The index goes on the ID stack so that each chip has its own identity.
        ImGui::PushID(static_cast<int>(i));
        const std::string text = i == 0 ? fmt::format("Palette 1 · {}", lang::tr(c.english, "défaut", "default"))
                                        : fmt::format("Palette {}", i + 1);
        // The first chip starts the row; the others continue it.
        if (i) ImGui::SameLine();
        // Choosing a palette is a matter of view, not an edit, so it goes straight into the state.
        // palette_colours runs afterwards and shows the new choice in the same frame.
        if (common::chip(p, text, state.current_palette == i).clicked) state.current_palette = i;
        ImGui::PopID();
    }
    ImGui::SameLine();
    const common::Response add_palette = common::with_tooltip(
        common::icon_button(icons::Icon::Plus, p[theme::SecondaryText]), false,
        lang::tr(c.english, "Nouvelle palette, copie de la première", "New palette, a copy of the first"));
    bool drop_palette = false;
    // Tested after the chips, so a click on the first one hides the delete button at once.
    if (state.current_palette != 0) {
        ImGui::SameLine();
        drop_palette = common::with_tooltip(common::icon_button(icons::Icon::Close, p[theme::SecondaryText]), false,
                                            lang::tr(c.english, "Supprimer cette palette", "Delete this palette"))
                           .clicked;
    }
    ImGui::PopStyleVar();
    actions.add_palette = add_palette.clicked;
    // The selection is left alone here. If the last palette goes away, draw_palettes brings the
    // index back into range on its next run.
    if (drop_palette) actions.drop_palette = state.current_palette;
}

// One colour's row: its number, picker, hexadecimal field, remove button and usage.
void colour_row(const PaletteContext& c, ColourState& state, const PaletteColour& shown, const std::string& count,
                float right, PaletteActions& actions) {
    const theme::Palette& p = *c.palette;
    // The row's origin is kept because every control has its own height: after each SameLine the
    // vertical position is set again from y0, so that text and buttons line up.
    const float x0 = ImGui::GetCursorPosX();
    const float y0 = ImGui::GetCursorPosY();
    // The texts of the row sit on the middle of its 24-point controls.
    ImGui::SetCursorPosY(y0 + 6.f);
    common::styled_label({std::to_string(shown.index), p[theme::SecondaryText], Family::Monospace, 11.f});
    // A fixed offset from the row's start, so the pickers form a column however many digits the
    // number has.
    ImGui::SameLine(x0 + 30.f);
    ImGui::SetCursorPosY(y0 + 1.f);
    palette_picker(c, state, shown, actions);
    ImGui::SameLine();
    palette_hex_field(c.english, state, shown, actions);
    const float count_width = ImGui::CalcTextSize(count.c_str()).x + 8.f;
    ImGui::SameLine();
    // The button is placed from the right edge, leaving room for its 24 points and for the count.
    // With `right` at 300 and a count 32 points wide, count_width is 40 and the button starts at
    // 300 - 24 - 40 = 236. `right` is a screen coordinate, hence the screen position.
    ImGui::SetCursorScreenPos(ImVec2(right - 24.f - count_width, ImGui::GetCursorScreenPos().y));
    if (common::with_tooltip(common::icon_button(icons::Icon::Close, p[theme::SecondaryText]), false,
                             lang::tr(c.english,
                                      "Retirer cette couleur de toutes les palettes\u00a0; ses calques passent à "
                                      "la couleur du texte",
                                      "Remove this colour from every palette; its layers switch to the text "
                                      "colour"))
            .clicked)
        actions.remove_colour = static_cast<std::uint16_t>(shown.index);
    ImGui::SameLine();
    ImGui::SetCursorPosY(y0 + 6.f);
    common::mono_label(p, count);
}

// The last row: the text colour, which no palette holds, and its usage.
void text_colour_row(bool english, const theme::Palette& p, const std::string& count, float right) {
    const float x0 = ImGui::GetCursorPosX();
    const float y0 = ImGui::GetCursorPosY();
    ImGui::SetCursorPosY(y0 + 5.f);
    common::styled_label({"—", p[theme::SecondaryText], Family::Monospace, 11.f});
    ImGui::SameLine(x0 + 30.f);
    ImGui::SetCursorPosY(y0 + 2.f);
    // No colour is passed for the swatch, since the text colour is unknown to the font.
    swatch_here(p, std::nullopt, ImVec2(22.f, 18.f));
    ImGui::SameLine();
    ImGui::SetCursorPosY(y0 + 4.f);
    common::styled_label({lang::tr(english, "Texte", "Text"), p[theme::StrongText], Family::Proportional, 12.5f});
    ImGui::SameLine();
    // `right` is in screen coordinates while y0 is relative to the window's scrolled content, so
    // y0 is converted by adding the window's top and taking off the scroll. A window at 100,
    // scrolled by 40, with y0 at 200 gives 100 - 40 + 200 + 5 = 265.
    ImGui::SetCursorScreenPos(ImVec2(right - ImGui::CalcTextSize(count.c_str()).x - 8.f,
                                     ImGui::GetWindowPos().y - ImGui::GetScrollY() + y0 + 5.f));
    common::mono_label(p, count);
    ImGui::Dummy(ImVec2(0.f, 2.f));
}

// The colours of the current palette, then the text colour.
void palette_colours(const PaletteContext& c, ColourState& state, PaletteActions& actions) {
    const theme::Palette& p = *c.palette;
    ImGui::Dummy(ImVec2(0.f, 4.f));
    // Must be a valid index, as the vector access below is unchecked. draw_palettes clamps it
    // first and the chooser sets nothing but existing indices.
    const std::size_t shown = state.current_palette;
    const std::vector<model::Rgba>& colours = c.font->palettes[shown];
    // Computed once for the whole font on each draw, then looked up by every row.
    const auto usage = color::usage(*c.font);
    // An index no glyph uses is absent from the map and counts as 0.
    auto used = [&](std::uint16_t index) {
        const auto it = usage.find(index);
        return fmt::format("{} gl.", it == usage.end() ? 0 : it->second);
    };
    ImGui::PushID("palette-colours");
    framed_group(p, theme::Field, theme::Border, ImVec2(6.f, 2.f), [&] {
        // Read inside the group, so that the edge already allows for the frame's padding. Both
        // kinds of row align their counts on it.
        const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
        for (std::size_t i = 0; i < colours.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            colour_row(c, state, PaletteColour{shown, i, colours[i]}, used(static_cast<std::uint16_t>(i)), right,
                       actions);
            ImGui::PopID();
        }
        // 0xFFFF is the index that colour layers use for the text colour; it stands for no entry
        // of the palette, so this row comes after the loop.
        text_colour_row(c.english, p, used(0xFFFF), right);
    });
    ImGui::PopID();
    // Pending text is tied to an index, and a removal shifts the colours behind it: once colour 2
    // is gone, the former 3 becomes 2. Text kept for index 3 would then apply to another colour.
    if (actions.remove_colour) state.hex_edit.reset();
}

// A colour added to every palette, and the colour glyphs shown in the Font view.
void palette_actions(const PaletteContext& c, PaletteActions& actions) {
    const theme::Palette& p = *c.palette;
    ImGui::Dummy(ImVec2(0.f, 6.f));
    if (common::palette_button(p, lang::tr(c.english, "+ Couleur", "+ Colour")).clicked) actions.add_colour = true;
    // The search stops at the first glyph with colour layers; in a font without one, the button
    // that shows them is left out.
    const bool any_colour_glyph = std::ranges::any_of(c.font->glyphs, [](const model::Glyph& g) {
        return !g.color_layers.empty();
    });
    if (any_colour_glyph) {
        ImGui::SameLine();
        if (common::palette_button(p, lang::tr(c.english, "Voir les glyphes couleur", "Show the colour glyphs"))
                .clicked)
            actions.show_colour_glyphs = true;
    }
    ImGui::Dummy(ImVec2(0.f, 4.f));
    common::paragraph(
        p, lang::tr(c.english,
                    "«\u00a0Texte\u00a0» suit la couleur du texte de la page ou du logiciel\u00a0; il n’est pas "
                    "dans la palette. Les autres palettes ont autant de couleurs que la première.",
                    "“Text” follows the text colour of the page or app; it is not in the palette. Other "
                    "palettes have as many colours as the first."));
}

}  // namespace

// Draws the section's contents and returns the requested edits without touching the font; what
// changes at once is `state`, the selected palette and the pending text. The chooser runs before
// the colours because it can change the palette they show.
PaletteActions draw_palettes(const PaletteContext& context, ColourState& state) {
    PaletteActions actions;
    const theme::Palette& p = *context.palette;
    const model::Font& font = *context.font;
    // This case has to leave early: with no palette, size() - 1 below would wrap to a huge
    // unsigned number and the colours would be read out of bounds. Its button asks for a palette
    // through ensure_palette, not for a colour through add_colour.
    if (font.palettes.empty()) {
        common::tinted_label(p, lang::tr(context.english, "Aucune couleur\u00a0: la fonte est monochrome.",
                                         "No colour: the font is monochrome."));
        ImGui::Dummy(ImVec2(0.f, 4.f));
        if (common::palette_button(p, lang::tr(context.english, "+ Couleur", "+ Colour")).clicked)
            actions.ensure_palette = true;
        return actions;
    }
    // The selection outlives changes to the font, so it may point past the end. With three
    // palettes and the third selected, deleting one leaves min(2, 1) = 1, the new last palette.
    state.current_palette = std::min(state.current_palette, font.palettes.size() - 1);
    palette_chooser(context, state, actions);
    palette_colours(context, state, actions);
    palette_actions(context, actions);
    return actions;
}

// The header comes first and receives `open`, so it can fold or unfold the section. While folded,
// nothing else is drawn and the returned actions are the defaults. The pushed name keeps the ids
// inside apart from equal ones elsewhere in the window.
PaletteActions draw_palette_section(const PaletteContext& context, ColourState& state, bool& open) {
    PaletteActions actions;
    ImGui::PushID("palette-section");
    if (header(*context.palette, lang::tr(context.english, "Couleurs", "Colours"), open))
        section_frame([&] { actions = draw_palettes(context, state); });
    ImGui::PopID();
    return actions;
}

}  // namespace quillery::ui::inspector
