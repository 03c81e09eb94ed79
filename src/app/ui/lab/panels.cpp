// The Lab's module panels: the style panel with its shape tiles, the options bar, the glyph
// tiles of the side panel and the preview section.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/draw/draw.h"
#include "app/ui/lab/gen.h"
#include "app/ui/lab/lab.h"
#include "core/modules/modules.h"

namespace quillery::ui::lab {

namespace {

// Vertical gap made from a zero-width item. ImGui adds the vertical item spacing after it, so the
// visible gap is larger than h.
void advance(float h) { ImGui::Dummy(ImVec2(0.f, h)); }

// The hover text of the last widget, which keeps its own text as its accessible name.
void hover_text(std::string_view text) {
    // The disabled flag lets the hint show on a greyed-out button as well, as apply_bar needs
    // between BeginDisabled and EndDisabled. The query is about the last submitted item, so a call
    // belongs directly after its widget.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%.*s", static_cast<int>(text.size()), text.data());
}

// Names the two ends of the gradient for the rows and sliders of the style panel. Without a
// gradient the second name is empty, and the panel then skips the controls that would show it.
// Diagonal shares its branch with default, so a value outside the enum still gets usable names.
std::pair<std::string, std::string> end_labels(bool english, GradientKind kind) {
    switch (kind) {
        case GradientKind::None: return {std::string(lang::tr(english, "Forme", "Shape")), {}};
        case GradientKind::Vertical: return {std::string(lang::tr(english, "En haut", "Top")), std::string(lang::tr(english, "En bas", "Bottom"))};
        case GradientKind::Horizontal:
            return {std::string(lang::tr(english, "À gauche", "Left")), std::string(lang::tr(english, "À droite", "Right"))};
        case GradientKind::Diagonal:
        default: return {std::string(lang::tr(english, "Haut gauche", "Top left")), std::string(lang::tr(english, "Bas droit", "Bottom right"))};
    }
}

// A label on the left and a monospace value at the right end of the row.
void value_row(const theme::Palette& p, std::string_view label, std::string_view value) {
    // The right edge is taken before the label is drawn: afterwards the cursor has moved, and the
    // remaining width would be counted from another place.
    const float right = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
    common::tinted_label(p, label);
    ImGui::SameLine();
    const float w = ImGui::CalcTextSize(value.data(), value.data() + value.size()).x;
    // In a narrow panel the value would start left of the label's end; the max then lets it follow
    // the label instead of covering it. The 4 keeps it off the edge.
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), right - w - 4.f));
    common::mono_label(p, value);
}

// What one slider reports for one frame. The default state means nothing happened, so a slider
// that was not drawn can be tested like one that was.
struct Slider {
    bool changed = false;
    // ImGui's id of the slider, handed on so the caller can tell which field is being edited.
    ImGuiID id = 0;
    // True in the frame the slider is let go, whether or not its value moved.
    bool done = false;
};
// Draws a label and a slider in whole percents and edits value in place. The label is not part of
// the widget's identity; id is, so two sliders in the same id scope need different ids.
Slider percent_slider(const theme::Palette& p, std::string_view label, const char* id, int& value, int lo, int hi) {
    common::field_label(p, label, 84.f);
    ImGui::SameLine();
    // Takes what the label leaves of the row, but at least 40 pixels, so the slider can still be
    // grabbed in a very narrow panel.
    ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x, 40.f));
    Slider s;
    // Computed under the same id stack as the slider below, which makes it the id that ImGui gives
    // the slider itself.
    s.id = ImGui::GetID(id);
    // AlwaysClamp holds numbers typed with Ctrl+click to lo..hi too; without it they could leave
    // the range.
    s.changed = ImGui::SliderInt(id, &value, lo, hi, "%d %%", ImGuiSliderFlags_AlwaysClamp);
    // This asks about the last item, so it has to come before another widget is submitted.
    s.done = ImGui::IsItemDeactivated();
    common::record_last_item(common::Role::TextField, label, false, true, true);
    return s;
}

// Scales the outline to the grid's height and centres it horizontally, with 12 pixels free on each
// side. In a frame of 300 by 190 with units_high 1000 and a width of 600, height gives 166 / 1000
// = 0.166 and width 276 / 600 = 0.46, so 0.166 is used.
void fit_preview(ImDrawList* dl, const ModulePreview& pv, ImVec2 min, ImVec2 max, double units_high, double below,
                 ImU32 colour) {
    const double h = max.y - min.y - 24.0, w = max.x - min.x - 24.0;
    double s = h / units_high;
    // The floor of 1 keeps an outline of zero width from dividing by zero.
    const double by_width = w / std::max(pv.width, 1.0);
    // A units_high of zero makes the first scale infinite or not a number; the width then decides
    // alone.
    if (!std::isfinite(s)) s = by_width;
    s = std::min(s, by_width);
    const float ox = static_cast<float>((min.x + max.x) / 2.0 - pv.width * s / 2.0);
    // The baseline sits above the bottom margin by the part of the grid that lies under it. With
    // below at 200 units and a scale of 0.166 that is about 33 pixels.
    const float oy = static_cast<float>(max.y - 12.0 - below * s);
    draw::fill_path(dl, pv.path, colour, ox, oy, static_cast<float>(s));
}

}  // namespace

// Draws one tile per preset exponent and returns the exponent clicked in this frame, or nothing.
// The current value is not changed here; the caller has to store the pick and pass it back for the
// selection to move.
std::optional<double> shape_tiles(bool english, const theme::Palette& p, double current, std::string_view word) {
    std::optional<double> picked;
    // The word sets the rows apart: the style panel draws this row twice, for the start and the
    // end, and the buttons would otherwise have the same ids.
    ImGui::PushID(word.data(), word.data() + word.size());
    for (std::size_t i = 0; i < SHAPE_PRESETS.size(); ++i) {
        const double e = SHAPE_PRESETS[i];
        if (i > 0) ImGui::SameLine(0.f, 6.f);
        ImGui::PushID(static_cast<int>(i));
        // The tile is painted by hand at the button's place, so the position is saved before the
        // button moves the cursor on.
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const bool clicked = ImGui::InvisibleButton("shape", ImVec2(46.f, 46.f));
        const bool hovered = ImGui::IsItemHovered();
        ImGui::PopID();
        // Compared with a tolerance, so an exponent that picked up a rounding error still finds
        // its tile. A value away from the presets leaves the row without a selected tile.
        const bool selected = std::abs(current - e) < 1e-6;
        const std::string name = shape_name(english, e);
        common::record_last_item(common::Role::Button, name, true, false, true);
        // The selected state goes into the entry just recorded, so this must follow
        // record_last_item at once.
        if (common::Element* el = common::registry().latest()) el->selected = selected;
        if (hovered) ImGui::SetTooltip("%s", name.c_str());
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const ImVec2 end(at.x + 46.f, at.y + 46.f);
        dl->AddRectFilled(at, end, p.u32(selected ? theme::SelectedRow : theme::Field), 4.f);
        // Selection wins over hover: the current tile keeps its accent border while the pointer is
        // on it.
        dl->AddRect(at, end, p.u32(selected ? theme::Accent : hovered ? theme::Outline : theme::Border), 4.f, 0, 1.f);
        // Centred at 23, half of the 46-pixel tile, and built by the same module_polygon function
        // from the core that takes an exponent, so each tile is drawn from its own preset value.
        const auto poly = modules::module_polygon(at.x + 23.0, at.y + 23.0, 15.0, e);
        std::vector<ImVec2> pts;
        for (const auto& q : poly) pts.emplace_back(static_cast<float>(q.x), static_cast<float>(q.y));
        // ImGui's convex fill expects a convex outline. A new preset whose polygon caves inwards
        // would be filled wrongly here.
        dl->AddConvexPolyFilled(pts.data(), static_cast<int>(pts.size()),
                                p.u32(selected ? theme::StrongText : theme::SecondaryText));
        if (clicked) picked = e;
    }
    ImGui::PopID();
    return picked;
}

namespace {

// Each master's shapes and size, and the switch between the shared style and the current
// master's own.
void masters_section(const StyleInput& in, StyleActions& act) {
    const theme::Palette& p = *in.palette;
    const bool english = in.english;
    common::section_title(p, "Masters");
    advance(4);
    for (const MasterRow& m : in.masters) {
        // Measured before the name is drawn, as in value_row, so that the value can be set against
        // the right edge.
        const float right = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
        if (m.current) common::strong_label(p, m.name);
        else common::tinted_label(p, m.name);
        ImGui::SameLine();
        std::string value = fmt::format("{} \u2192 {} · {} %", shape_name(english, m.shape_from),
                                        shape_name(english, m.shape_to),
                                        fmt::format("{}", m.size * 100));
        if (!m.own) value += " · commun";
        const float w = ImGui::CalcTextSize(value.c_str()).x;
        ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), right - w - 4.f));
        common::mono_label(p, value);
    }
    // With a single master there is nothing to share a style with, so the switch is left out.
    if (in.masters.size() > 1) {
        // The label names what a click will do, not the present state: a master with its own style
        // is offered the way back to the shared one.
        const std::string_view label = in.current_own ? lang::tr(english, "Revenir au style commun", "Back to the shared style")
                                                      : lang::tr(english, "Style propre à ce master", "Own style for this master");
        // Just a request to switch; the caller knows the present state and flips it.
        if (common::palette_button(p, label).clicked) act.toggle_own = true;
    }
    common::paragraph(p, lang::tr(english, "Mêmes cellules dans chaque master, forme et taille propres à chacun : la fonte variable "
                                           "passe du rond au carré.",
                                  "Same cells in every master, each with its own shape and size: the variable font goes "
                                  "from round to square."));
}

}  // namespace

// Draws the whole panel from the input and returns what the user asked for in this frame. Nothing
// is stored here: kind and values are edited in local copies and handed over together at the end,
// while the fillet, the own-style switch and the slider ids go into the result directly.
StyleActions module_style_panel(const StyleInput& in) {
    const theme::Palette& p = *in.palette;
    const bool english = in.english;
    StyleActions act;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6.f, 6.f));
    // The copy takes the click, but the rows below keep testing in.kind. The layout therefore
    // stays the same for the whole frame, and a new kind shows once the caller passes it back in.
    GradientKind kind = in.kind;
    // Fixed order that the caller relies on: start shape, end shape, start size, end size. The
    // code below writes to these positions by index.
    std::array<double, 4> v{in.shape_start, in.shape_end, in.size_start, in.size_end};
    // One flag for the chips, tiles and size sliders. While it stays false, act.kind and
    // act.values keep their defaults, so the caller can tell an idle frame from an edit.
    bool write = false;

    common::section_title(p, lang::tr(english, "Dégradé de forme", "Shape gradient"));
    advance(4);
    const std::pair<GradientKind, std::string> chips[] = {{GradientKind::None, std::string(lang::tr(english, "Aucun", "None"))},
                                                         {GradientKind::Vertical, "Vertical"},
                                                         {GradientKind::Horizontal, "Horizontal"},
                                                         {GradientKind::Diagonal, "Diagonal"}};
    for (std::size_t i = 0; i < 4; ++i) {
        if (i > 0) ImGui::SameLine();
        // A click on the chip already lit is ignored, which spares the caller a write that changes
        // nothing.
        if (common::chip(p, chips[i].second, in.kind == chips[i].first).clicked && in.kind != chips[i].first) {
            // Only the kind changes: the four values go out as they came in. The end shape thus
            // survives a change to None until a tile or size is set there.
            kind = chips[i].first;
            write = true;
        }
    }
    advance(6);
    const auto [start_label, end_label] = end_labels(english, in.kind);
    value_row(p, start_label, shape_name(english, in.shape_start));
    if (auto e = shape_tiles(english, p, in.shape_start, "start")) {
        v[0] = *e;
        // Without a gradient the one row stands for the whole glyph, so the end follows the start:
        // picking exponent e sends e in both v[0] and v[1].
        if (in.kind == GradientKind::None) v[1] = *e;
        write = true;
    }
    if (in.kind != GradientKind::None) {
        advance(6);
        value_row(p, end_label, shape_name(english, in.shape_end));
        // Same tiles as above under another word, which is what keeps the two rows' ids apart.
        if (auto e = shape_tiles(english, p, in.shape_end, "end")) {
            v[1] = *e;
            write = true;
        }
    }
    advance(4);
    common::paragraph(p, lang::tr(english, "Une seule famille, la superellipse : losange, rond, carré arrondi, carré. Le dégradé "
                                           "interpole l'exposant d'un coin à l'autre de la boîte du glyphe.",
                                  "One family, the superellipse: diamond, round, rounded square, square. The gradient "
                                  "interpolates the exponent across the glyph box."));
    advance(8);

    common::section_title(p, lang::tr(english, "Taille des modules", "Module size"));
    advance(4);
    // Rounded, not cut off: 0.57 * 100 comes out just under 57 in floating point, and a plain cast
    // would show 56.
    int first = static_cast<int>(std::lround(in.size_start * 100));
    int second = static_cast<int>(std::lround(in.size_end * 100));
    // The limits are whole percents, so the slider gives sizes from 0.4 to 1.2.
    const Slider a = percent_slider(p, in.kind == GradientKind::None ? std::string(lang::tr(english, "Partout", "Everywhere")) : start_label,
                                    "##size-start", first, 40, 120);
    // Stays at its defaults when there is no gradient, so the tests below need no second look at
    // the kind.
    Slider b;
    if (in.kind != GradientKind::None) b = percent_slider(p, end_label, "##size-end", second, 40, 120);
    if (a.changed || b.changed) {
        v[2] = first / 100.0;
        // Without a gradient both ends get the one slider's value. Moving it to 90 sends 0.9
        // twice; with a gradient and the end at 110 it sends 0.9 and 1.1.
        v[3] = (in.kind != GradientKind::None ? second : first) / 100.0;
        write = true;
        // Tells the caller which slider is moving, so that a run of changes can be matched to one
        // field.
        act.field = a.changed ? a.id : b.id;
    }
    // Reported apart from the change: the frame of release may bring no new value, yet the caller
    // still learns that the edit is over.
    if (a.done) act.field_done = a.id;
    if (b.done) act.field_done = b.id;

    advance(8);
    common::section_title(p, lang::tr(english, "Jonctions", "Joins"));
    advance(4);
    int fillet = static_cast<int>(std::lround(in.fillet * 100));
    const Slider f = percent_slider(p, lang::tr(english, "Congé", "Fillet"), "##fillet", fillet, 0, 50);
    // The fillet has its own place in the result and leaves write alone, so moving it does not
    // send the kind and the four values. A slider at 25 gives 0.25 of the cell.
    if (f.changed) {
        act.fillet = fillet / 100.0;
        act.field = f.id;
    }
    if (f.done) act.field_done = f.id;
    common::paragraph(p, lang::tr(english, "Arrondit les angles du contour obtenu, en pourcentage de la cellule : les pixels deviennent "
                                           "des pixels arrondis, les ponts se raccordent en douceur.",
                                  "Rounds the corners of the outline, as a share of the cell: pixels become rounded pixels, "
                                  "bridges blend smoothly."));
    advance(8);

    masters_section(in, act);
    advance(10);
    // Pairs with the push at the top. A return placed between the two would leave the spacing on
    // ImGui's stack for whatever is drawn next.
    ImGui::PopStyleVar();
    // Kind and values go out together even if one of them changed, so the caller gets a complete
    // gradient instead of merging parts.
    if (write) {
        act.kind = kind;
        act.values = v;
    }
    return act;
}

namespace {

// The bar's first settings in both modes: the two mode chips, the master the Lab works in, a
// divider.
void mode_and_master(bool english, const theme::Palette& p, bool generative, const std::vector<std::pair<std::string, std::string>>& masters,
                     const std::string& master, std::optional<bool>& chosen_mode, std::optional<std::string>& chosen_master) {
    // chosen_mode stays empty without a click. A click on the chip of the present mode is reported
    // as well, so the caller may receive the mode it already has.
    if (common::accent_chip(p, "Modules", !generative).clicked) chosen_mode = false;
    ImGui::SameLine();
    // Takes a click on the first chip into account at once: choosing Modules in generative mode
    // already draws the second chip unlit in this frame.
    const bool gen_now = chosen_mode.value_or(generative);
    if (common::accent_chip(p, lang::tr(english, "Génératif", "Generative"), gen_now).clicked) chosen_mode = true;
    ImGui::SameLine();
    common::divider(p);
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    common::tinted_label(p, "Master");
    ImGui::SameLine();
    // Stays empty when the id matches no master; the combo then shows a blank preview.
    std::string shown;
    for (const auto& [id, name] : masters)
        if (id == master) shown = name;
    ImGui::SetNextItemWidth(110.f);
    // EndCombo belongs inside this branch: ImGui expects it just when BeginCombo returned true.
    if (ImGui::BeginCombo("##lab-master", shown.c_str())) {
        for (const auto& [id, name] : masters) {
            // The master's id keeps the entries apart even if two masters have the same name.
            ImGui::PushID(id.c_str());
            if (ImGui::Selectable(name.c_str(), id == master)) chosen_master = id;
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    common::record_last_item(common::Role::Button, "Master", true, false, true);
    ImGui::SameLine();
    common::divider(p);
}

// Label of the button that applies to many glyphs, with the count inside: 12 gives "Apply to all
// 12 drawn". Its width changes with the count and the language, so both bars measure the finished
// text before placing the button.
std::string apply_all_text(bool english, std::size_t n) {
    return fmt::format("{} {} {}", lang::tr(english, "Appliquer aux", "Apply to all"), n, lang::tr(english, "dessinés", "drawn"));
}

}  // namespace

// Lays out one row from both ends. The apply buttons come first, from the right edge inwards,
// because their widths decide how much room the settings get; then the cursor returns to the start
// and the settings are drawn, clipped where that room ends.
BarActions apply_bar(const BarInput& in) {
    const theme::Palette& p = *in.palette;
    const bool english = in.english;
    BarActions act;
    const ImVec2 start = ImGui::GetCursorPos();
    const float avail = ImGui::GetContentRegionAvail().x;
    // Apply controls on the right, placed right to left.
    float right = start.x + avail;
    // Moves the free edge left by one button and puts the cursor there. With the edge at 800 and a
    // text 120 wide, the button starts at 656 and the next one has to end at 648. The 24 stands
    // for the button's padding, so it has to follow a change of button style.
    auto place_right = [&](std::string_view text) {
        const float w = ImGui::CalcTextSize(text.data(), text.data() + text.size()).x + 24.f;
        right -= w;
        ImGui::SetCursorPos(ImVec2(right, start.y));
        right -= 8.f;
    };
    if (!in.generative) {
        // Apply to glyph at the right edge, Apply to all on its left.
        const std::string_view one = lang::tr(english, "Appliquer au glyphe", "Apply to glyph");
        place_right(one);
        ImGui::BeginDisabled(!in.can_apply_glyph);
        if (common::accent_button(p, one).clicked) act.apply_glyph = true;
        // Still the button's hint, since no item was submitted in between; it shows on the
        // disabled button too.
        hover_text(lang::tr(english, "Pose le contour dans le calque du master ; les cellules restent",
                            "Writes the outline into the master layer; the cells stay"));
        ImGui::EndDisabled();
        const std::string all = apply_all_text(english, in.with_cells);
        place_right(all);
        // With no glyph to apply to, the button stays visible with its count of 0 but cannot be
        // pressed.
        ImGui::BeginDisabled(in.with_cells == 0);
        if (common::palette_button(p, all).clicked) act.apply_all = true;
        ImGui::EndDisabled();
    }
    // Leaves a gap before the leftmost button. In a narrow window the buttons can reach past the
    // start; the max then gives an empty settings area, not one with its right edge left of its
    // left edge.
    const float settings_right = std::max(start.x, right - 16.f);
    // The buttons moved the cursor, so it goes back before the clip rectangle is taken from it.
    ImGui::SetCursorPos(start);
    // Cuts the settings off where the apply buttons begin. The large height leaves the bottom to
    // the enclosing clip, with which this one is intersected. ImGui applies the rectangle to the
    // mouse as well, so a hidden part of a setting does not take clicks meant for a button.
    ImGui::PushClipRect(ImGui::GetCursorScreenPos(),
                        ImVec2(ImGui::GetWindowPos().x + settings_right, ImGui::GetWindowPos().y + 1e4f), true);
    mode_and_master(english, p, in.generative, in.masters, in.master, act.generative, act.master);
    if (!in.generative) {
        ImGui::SameLine();
        // The steppers carry the grid's limits: at least one column and one row, while the rows
        // under the baseline may go down to 0.
        act.cols = stepper(p, lang::tr(english, "Colonnes", "Columns"), in.cols, 1, modules::MAX_COLS);
        ImGui::SameLine();
        act.rows = stepper(p, lang::tr(english, "Lignes", "Rows"), in.rows, 1, modules::MAX_ROWS);
        ImGui::SameLine();
        act.below = stepper(p, lang::tr(english, "Sous la base", "Below base"), in.below, 0, modules::MAX_BELOW);
        ImGui::SameLine();
        ImGui::AlignTextToFramePadding();
        common::mono_label(p, fmt::format("{} {:.0f} u", lang::tr(english, "cellule", "cell"), in.cell));
        // The label is rounded to whole units. The tooltip text is copied into a string because %s
        // needs a terminated one, which a string_view does not promise.
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s %.0f", std::string(lang::tr(english, "Hauteur de capitales", "Cap height")).c_str(), in.cap_height);
        ImGui::SameLine();
        common::divider(p);
        ImGui::SameLine();
        // The chip shows the state passed in and reports a wish to flip it; the new state appears
        // when the caller passes it back.
        if (common::chip(p, lang::tr(english, "Diagonales", "Diagonals"), in.diagonals).clicked) act.toggle_diagonals = true;
        hover_text(lang::tr(english, "Un pont entre deux cellules qui ne se touchent que par un coin",
                            "A bridge between two cells touching only at a corner"));
        ImGui::SameLine();
        if (common::chip(p, lang::tr(english, "Ponts fins", "Thin bridges"), in.thin_bridges).clicked) act.toggle_thin = true;
        hover_text(lang::tr(english, "Les ponts font la moitié de la largeur des modules", "Bridges half as wide as the modules"));
    }
    ImGui::PopClipRect();
    return act;
}

// The same two-ended row as apply_bar, for the generative mode: apply controls from the right edge
// inwards, then the settings in the clipped rest. Everything the user does is returned as a
// request; seed, masters and progress stay with the caller.
GenBarActions generative_bar(const GenBarInput& in) {
    const theme::Palette& p = *in.palette;
    const bool english = in.english;
    GenBarActions act;
    const ImVec2 start = ImGui::GetCursorPos();
    const float avail = ImGui::GetContentRegionAvail().x;
    // Apply controls on the right, placed right to left.
    float right = start.x + avail;
    // Takes a width instead of a text, since the checkbox below is measured differently from the
    // buttons.
    auto place_right = [&](float w) {
        right -= w;
        ImGui::SetCursorPos(ImVec2(right, start.y));
        right -= 8.f;
    };
    auto button_width = [](std::string_view text) {
        return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x + 24.f;
    };
    // Apply to glyph at the right edge, then Apply to all (or Cancel apply), then All masters.
    const std::string_view one = lang::tr(english, "Appliquer au glyphe", "Apply to glyph");
    place_right(button_width(one));
    if (common::accent_button(p, one).clicked) act.apply_glyph = true;
    hover_text(lang::tr(english, "Le résultat devient le dessin du master ; l'original passe en arrière-plan",
                        "The result becomes the master drawing; the original goes to the background"));
    // While an apply waits for the computation, the same place offers to cancel it, so a second
    // apply to all cannot be asked for meanwhile.
    if (in.apply_waiting) {
        const std::string_view cancel = lang::tr(english, "Annuler l'application", "Cancel apply");
        place_right(button_width(cancel));
        if (common::palette_button(p, cancel).clicked) act.cancel_apply = true;
    } else {
        const std::string all = apply_all_text(english, in.drawn);
        place_right(button_width(all));
        ImGui::BeginDisabled(in.drawn == 0);
        if (common::palette_button(p, all).clicked) act.apply_all = true;
        hover_text(lang::tr(english, "Si le calcul n'est pas fini, l'application part dès qu'il l'est, sans bloquer l'interface",
                            "If the computation is still running, applying starts as soon as it ends, without blocking the "
                            "interface"));
        ImGui::EndDisabled();
    }
    if (in.masters.size() > 1) {
        const std::string label(lang::tr(english, "Tous les masters", "All masters"));
        // ImGui's own measure of a checkbox: a square as high as a frame, the inner spacing and
        // the label. A square of 22, a spacing of 4 and a label of 90 take 116 pixels.
        place_right(ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x + ImGui::CalcTextSize(label.c_str()).x);
        // Checkbox writes through its pointer and the input is const, so it gets a copy. The
        // result carries the new state, not a flip, and is set just in the frame of the click.
        bool all_masters = in.all_masters;
        if (ImGui::Checkbox(label.c_str(), &all_masters)) act.all_masters = all_masters;
        common::record_last_item(common::Role::Toggle, label, true, false, true);
        // Records the state passed in, so after a click the registry follows once the caller has
        // stored the new value.
        if (common::Element* e = common::registry().latest()) e->selected = in.all_masters;
        hover_text(lang::tr(english, "Appliquer aux dessinés traite aussi les autres masters avec le même modèle et les mêmes réglages, "
                                     "pour que la fonte reste interpolable",
                            "Apply to all also treats the other masters with the same model and settings, so the font stays "
                            "interpolable"));
    }

    const float settings_right = std::max(start.x, right - 16.f);
    ImGui::SetCursorPos(start);
    ImGui::PushClipRect(ImGui::GetCursorScreenPos(),
                        ImVec2(ImGui::GetWindowPos().x + settings_right, ImGui::GetWindowPos().y + 1e4f), true);
    // This bar stands for the generative mode, so the mode is fixed to true; a click on Modules
    // comes back through act.generative.
    mode_and_master(english, p, true, in.masters, in.master, act.generative, act.master);
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    const std::string_view seed_label = lang::tr(english, "Graine", "Seed");
    common::tinted_label(p, seed_label);
    ImGui::SameLine();
    // Edited as a copy: the new seed leaves through act.seed when the field reports a change, and
    // the input stays as it was.
    std::uint64_t seed = in.seed;
    ImGui::SetNextItemWidth(90.f);
    if (common::drag_scalar("##lab-seed", ImGuiDataType_U64, &seed, 0.2f, nullptr, nullptr, "%llu")) act.seed = seed;
    common::record_last_item(common::Role::TextField, seed_label, true, true, true);
    ImGui::SameLine();
    // The bar draws no number itself; the caller picks the new seed and passes it in.
    if (common::palette_button(p, lang::tr(english, "Au hasard", "Shuffle")).clicked) act.shuffle = true;
    hover_text(lang::tr(english, "Nouvelle graine : même modèle, autre tirage", "New seed: same model, another draw"));
    if (in.computing) {
        ImGui::SameLine();
        common::divider(p);
        ImGui::SameLine();
        common::spinner(14.f, p[theme::Accent]);
        ImGui::SameLine();
        // The bar is 6 pixels high in a taller row, so it is lowered to the middle: by 9 pixels
        // for a frame height of 24. The old height is kept because SameLine would carry the
        // lowered position on to the text after it.
        const float row_y = ImGui::GetCursorPosY();
        ImGui::SetCursorPosY(row_y + (ImGui::GetFrameHeight() - 6.f) / 2.f);
        common::progress_bar(p, progress_fraction(in.done, in.total), ImVec2(120.f, 6.f), p[theme::Accent]);
        ImGui::SameLine();
        ImGui::SetCursorPosY(row_y);
        ImGui::AlignTextToFramePadding();
        common::mono_label(p, progress_label(in.done, in.total));
        // Inside the computing branch, so the note goes away together with the progress it refers
        // to.
        if (in.apply_waiting) {
            ImGui::SameLine();
            common::tinted_label(p, lang::tr(english, "application à la fin du calcul", "applying when done"));
        }
    }
    ImGui::PopClipRect();
    return act;
}

// Share of the work done, from 0 to 1. A total of 0 gives 0 instead of a division by zero, and a
// count beyond the total is held at 1: 3 of 12 gives 0.25, 15 of 12 gives 1.
float progress_fraction(std::size_t done, std::size_t total) {
    if (total == 0) return 0.f;
    return static_cast<float>(std::min(done, total)) / static_cast<float>(total);
}

// Text beside the progress bar, with the same limits: an ellipsis while the total is 0, and "12 /
// 12" even if 15 are reported.
std::string progress_label(std::size_t done, std::size_t total) {
    if (total == 0) return "\u2026";
    return fmt::format("{} / {}", std::min(done, total), total);
}

// Draws the tiles in rows as wide as the panel and returns the position of the clicked one in
// in.tiles, which is not necessarily a glyph's index in the font.
std::optional<std::size_t> module_glyph_grid(const TilesInput& in) {
    const theme::Palette& p = *in.palette;
    std::optional<std::size_t> clicked;
    const float avail = ImGui::GetContentRegionAvail().x;
    // A tile takes 54 pixels and a gap of 6, but the last in a row needs no gap, hence the added
    // 6: a width of 294 holds (294 + 6) / 60 = 5 tiles. At least one per row keeps the remainder
    // below from dividing by zero.
    const std::size_t per_row = std::max<std::size_t>(1, static_cast<std::size_t>((avail + 6.f) / 60.f));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    for (std::size_t i = 0; i < in.tiles.size(); ++i) {
        const TileItem& t = in.tiles[i];
        if (i % per_row != 0) ImGui::SameLine(0.f, 6.f);
        const ImVec2 at = ImGui::GetCursorScreenPos();
        // The position serves as id, so tiles with equal names stay separate buttons.
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::InvisibleButton("lab-tile", ImVec2(54.f, 64.f))) clicked = i;
        ImGui::PopID();
        const bool hovered = ImGui::IsItemHovered();
        common::record_last_item(common::Role::Button, t.name, true, false, true);
        const bool cur = in.current == i;
        if (common::Element* e = common::registry().latest()) e->selected = cur;
        const ImVec2 end(at.x + 54.f, at.y + 64.f);
        dl->AddRectFilled(at, end, p.u32(cur ? theme::SelectedRow : hovered ? theme::Hover : theme::Field), 4.f);
        if (cur) dl->AddRect(at, end, p.u32(theme::Accent), 4.f, 0, 1.5f);
        // Without a preview the tile shows its name alone. The height test guards the division in
        // the next line.
        if (t.preview && in.grid_height > 0) {
            // The scale comes from the grid, not from the glyph, so the tiles can be compared with
            // each other. For a grid 1000 units high with two rows of 100 below the base, the
            // scale is 0.04, the baseline lies 40 pixels down the tile and the grid spans 8 to 48.
            const double s = 40.0 / in.grid_height;
            const float ox = static_cast<float>(at.x + 27.0 - t.preview->width * s / 2.0);
            const float oy = static_cast<float>(at.y + 48.0 - static_cast<double>(in.below) * in.cell * s);
            draw::fill_path(dl, t.preview->path, p.u32(cur ? theme::StrongText : theme::Text), ox, oy,
                            static_cast<float>(s));
        }
        // Short names are centred. Longer ones count as 50 wide, so they start 2 pixels inside the
        // tile and are cut at its right edge by the clip below.
        const float nw = std::min(ImGui::CalcTextSize(t.name.c_str()).x, 50.f);
        dl->PushClipRect(at, end, true);
        dl->AddText(ImVec2(at.x + 27.f - nw / 2, at.y + 49.f), p.u32(t.has_cells ? theme::Accent : theme::SecondaryText),
                    t.name.c_str());
        dl->PopClipRect();
    }
    return clicked;
}

// Draws the glyph's name between two arrows, its outline and the figures. Returns -1 for the
// previous glyph, 1 for the next and 0 for no move; finding the neighbour is left to the caller.
int module_preview_section(const SectionInput& in) {
    const theme::Palette& p = *in.palette;
    const bool english = in.english;
    int step = 0;
    advance(8);
    ImGui::BeginDisabled(!in.has_previous);
    // The click is tested together with has_previous, so the step cannot leave the list even if
    // the button were to report a click while disabled.
    if (common::with_tooltip(common::palette_button(p, "\u25C0"), false, lang::tr(english, "Glyphe précédent", "Previous glyph"))
            .clicked &&
        in.has_previous)
        step = -1;
    ImGui::EndDisabled();
    ImGui::SameLine();
    common::strong_label(p, in.glyph);
    ImGui::SameLine();
    ImGui::BeginDisabled(!in.has_next);
    if (common::with_tooltip(common::palette_button(p, "\u25B6"), false, lang::tr(english, "Glyphe suivant", "Next glyph")).clicked &&
        in.has_next)
        step = 1;
    ImGui::EndDisabled();
    {
        // The braces end the canvas object before the figures and the text below are laid out.
        common::FramedCanvas canvas(p, ImVec2(ImGui::GetContentRegionAvail().x, 190.f));
        if (!in.preview) {
            const std::string t(lang::tr(english, "Allumez des cellules sur la grille.", "Light up cells on the grid."));
            const float w = ImGui::CalcTextSize(t.c_str()).x;
            canvas.painter->AddText(ImVec2((canvas.min.x + canvas.max.x - w) / 2, (canvas.min.y + canvas.max.y) / 2 - 7),
                                    p.u32(theme::FaintMark), t.c_str());
        } else {
            // The scale is set by the grid: 7 rows above and 2 below with a cell of 100 give 900
            // units, 200 of them under the baseline. Lighting another cell therefore leaves the
            // size alone unless the outline gets too wide for the frame.
            fit_preview(canvas.painter, *in.preview, canvas.min, canvas.max,
                        static_cast<double>(in.rows + in.below) * in.cell, static_cast<double>(in.below) * in.cell,
                        p.u32(theme::StrongText));
        }
    }
    advance(6);
    if (in.preview)
        common::mono_label(p, common::outline_stats_line(english, in.preview->contours, in.preview->nodes, in.preview->width));
    common::paragraph(p, lang::tr(english, "Union des modules et des ponts, courbes ajustées, nœuds aux extrêmes. Appliquer pose ce "
                                           "contour dans le calque du master ; les cellules restent dans le glyphe pour y revenir.",
                                  "Union of modules and bridges, fitted curves, nodes at extremes. Apply writes this outline "
                                  "into the master layer; the cells stay in the glyph."));
    return step;
}

}  // namespace quillery::ui::lab
