// The Lab's generative mode: the models and settings column and the grid of glyph cells.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/draw/draw.h"
#include "app/ui/lab/gen.h"

namespace quillery::ui::lab {

namespace core = quillery::generative;

// Scales the em box to fit and centres it, with the advance centred across the width. For a box of
// 104 × 112, metrics 800 and -200 and an advance of 500, the height gives 0.112 and the width
// 0.208; the smaller wins, so the origin lies 24 points from the left and the baseline 89.6 below
// the top.
Fit thumbnail_fit(ImVec2 top_left, float w, float h, double ascender, double descender, double advance) {
    // The floor of 1 prevents a division by zero when both metrics are equal, and a negative scale
    // when they are swapped.
    const double em = std::max(ascender - descender, 1.0);
    const double by_height = h / em;
    // A glyph narrower than half the em is measured as half an em, so a thin or zero-width one is
    // not blown up to fill the box.
    const double by_width = w / std::max(em / 2.0, advance);
    // std::min returns its first argument when the comparison involves NaN, so a NaN height scale
    // has to be caught beforehand.
    const double s = std::isnan(by_height) ? by_width : std::min(by_height, by_width);
    Fit f;
    f.scale = static_cast<float>(s);
    f.origin_x = static_cast<float>(top_left.x + w / 2.0 - advance * s / 2.0);
    // Screen y grows downwards, so the baseline lies one scaled ascender below the top of the
    // centred em box.
    f.baseline = static_cast<float>(top_left.y + (h - em * s) / 2.0 + ascender * s);
    return f;
}

// Only the seed survives; every other setting, the variation included, returns to the style's
// defaults.
GenParams reset_style(const GenParams& params, GenStyle style) {
    GenParams p = GenParams::defaults(style);
    p.seed = params.seed;
    return p;
}

// A colour at half strength: each component halved (rounded up by the half), as faded cells show.
ImU32 half(theme::Rgba c) {
    // 255 becomes 128, 1 stays 1 and 0 stays 0. Alpha is halved too, so a faded outline is also
    // more transparent.
    auto h = [](std::uint8_t v) { return static_cast<std::uint8_t>(std::clamp(v * 0.5 + 0.5, 0.0, 255.0)); };
    return theme::Rgba{h(c.r), h(c.g), h(c.b), h(c.a)}.u32();
}

// The small turning arc in the corner of a cell whose preview is missing or stale.
void busy_marker(ImDrawList* painter, ImVec2 top_right, theme::Rgba colour) {
    const ImVec2 centre(top_right.x - 11.f, top_right.y + 11.f);
    // The angle comes from the clock at 6 radians per second, close to one turn a second, so the
    // arc moves only when frames are drawn. Its 4.7 radians cover about three quarters of the
    // circle.
    const float start = static_cast<float>(ImGui::GetTime()) * 6.f;
    painter->PathArcTo(centre, 5.f, start, start + 4.7f, 16);
    painter->PathStroke(colour.u32(), 0, 1.5f);
}

void thumb(ImDrawList* painter, const theme::Palette& P, const Thumb& t, ImVec2 min, ImVec2 max, double asc,
           double desc, theme::Rgba fill) {
    // A thumbnail without a path draws nothing, so callers may pass one that was never filled in.
    if (t.path != nullptr) {
        const Fit f = thumbnail_fit(min, max.x - min.x, max.y - min.y, asc, desc, t.width);
        // Fading overrides the colour the caller asked for, selected or not.
        const ImU32 colour = t.faded ? half(P[theme::FaintMark]) : fill.u32();
        if (t.fill != nullptr) draw::fill_path(painter, *t.path, *t.fill, colour, f.origin_x, f.baseline, f.scale);
        else draw::fill_path(painter, *t.path, colour, f.origin_x, f.baseline, f.scale);
    }
}

namespace {

// Draws one line of tiles. The chosen style is written only on a click, so the same optional can
// be passed through several rows without a later row erasing the choice.
void style_row(const GenViewInput& in, std::span<const GenTile> tiles, float tile_w, std::optional<GenStyle>& chosen) {
    const theme::Palette& P = *in.palette;
    // The gap of 6 points matches the tile width worked out in models_panel, where two gaps make
    // the 12 points taken off.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6.f, 6.f));
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const GenTile& t = tiles[i];
        if (i > 0) ImGui::SameLine();
        const std::string name(core::style_name(static_cast<std::uint8_t>(t.style), in.english));
        // All tiles use the label "tile", so the style's number is what keeps their ids apart
        // across the rows.
        ImGui::PushID(static_cast<int>(t.style));
        const bool clicked = ImGui::InvisibleButton("tile", ImVec2(tile_w, 92.f));
        // ImGui answers hover and rectangle queries for the last item submitted, so both are read
        // before another item is added.
        const bool hovered = ImGui::IsItemHovered();
        const bool selected = t.style == in.params.kind;
        common::record_last_item(common::Role::Chip, name, true, false, false);
        const ImVec2 a = ImGui::GetItemRectMin();
        const ImVec2 b = ImGui::GetItemRectMax();
        ImDrawList* painter = ImGui::GetWindowDrawList();
        painter->AddRectFilled(a, b, P.u32(selected ? theme::SelectedRow : theme::Field), 4.f);
        painter->AddRect(a, b, P.u32(selected ? theme::Accent : hovered ? theme::Outline : theme::Border), 4.f);
        if (t.thumb.path != nullptr) {
            // Of the 92 points of height, 6 above and 22 below are kept free, which leaves 64 for
            // the outline. The name is centred in the lower strip, 11 points from the bottom edge.
            thumb(painter, P, t.thumb, ImVec2(a.x + 8.f, a.y + 6.f), ImVec2(b.x - 8.f, b.y - 22.f), in.ascender,
                  in.descender, P[selected ? theme::StrongText : theme::Text]);
            if (t.thumb.busy) busy_marker(painter, ImVec2(b.x, a.y), P[theme::SecondaryText]);
        }
        ImFont* font = theme::font(theme::Family::Proportional, 11.f);
        if (font != nullptr) {
            const ImVec2 size = font->CalcTextSizeA(11.f, FLT_MAX, 0.f, name.c_str());
            painter->AddText(font, 11.f, ImVec2((a.x + b.x - size.x) / 2.f, b.y - 11.f - size.y / 2.f),
                             P.u32(selected ? theme::StrongText : theme::SecondaryText), name.c_str());
        }
        if (clicked) chosen = t.style;
        ImGui::PopID();
    }
    ImGui::PopStyleVar();
}

// A labelled slider row: 108 points of label, then the slider.
bool slider_row(const theme::Palette& P, const char* id, std::string_view label, double& value, double lo, double hi,
                double step, std::string_view suffix) {
    common::field_label(P, label, 108.f);
    ImGui::SameLine();
    const float w = ImGui::GetContentRegionAvail().x;
    // Leaves 64 points free on the right, but never lets the slider shrink below 60 in a narrow
    // column.
    ImGui::SetNextItemWidth(std::max(w - 64.f, 60.f));
    const std::string format = step >= 1.0 ? fmt::format("%.0f{}", suffix) : fmt::format("%.2f{}", suffix);
    // The slider edits a copy, because ImGui also accepts typed input, which can lie outside the
    // range or not be finite; the setting changes only after the checks below.
    double v = value;
    const bool changed = ImGui::SliderScalar(id, ImGuiDataType_Double, &v, &lo, &hi, format.c_str());
    common::record_last_item(common::Role::TextField, label, false, true, true);
    if (changed && std::isfinite(v)) {
        // Snaps first and clamps second, so rounding cannot push the value past an end. With a
        // step of 0.05, 0.37 becomes 0.35; 150 typed into a range of 0 to 120 becomes 120.
        if (step > 0) v = std::round(v / step) * step;
        value = std::clamp(v, lo, hi);
    }
    // Still true when a non-finite edit was dropped; the value is then the old one, so a caller
    // that stores it loses nothing.
    return changed;
}

// The Inflate model: its presets, one lit while the settings are its own, and its twelve
// settings.
void inflate_settings(const theme::Palette& P, const GenViewInput& in, GenParams& p) {
    for (std::size_t i = 0; i < in.presets.size(); ++i) {
        const PresetChip& chip = in.presets[i];
        const auto& a = p.model;
        const auto& b = chip.model;
        // Both arrays must list the fields in the same order, since they are compared by position.
        // A new setting has to go into both, into the count of 12 and into the slider table below,
        // or a preset could look lit while that setting differs.
        const double av[12] = {a.amount, a.tip, a.lip, a.fusion, a.pressure, a.tension, a.flare, a.elasticity,
                               a.softness, a.round_ends, a.entry, a.calm};
        const double bv[12] = {b.amount, b.tip, b.lip, b.fusion, b.pressure, b.tension, b.flare, b.elasticity,
                               b.softness, b.round_ends, b.entry, b.calm};
        bool same = true;
        for (int k = 0; k < 12; ++k) same = same && std::abs(av[k] - bv[k]) <= 1e-6;
        // Starts a new line at chips 0 and 4, so the first line holds at most four chips and the
        // rest share the second.
        if (i != 0 && i != 4) ImGui::SameLine();
        // The click replaces the model at once, so the chips after this one and the sliders below
        // already compare and show the new values in this frame.
        if (common::accent_chip(P, chip.name, same).clicked) p.model = chip.model;
    }
    struct ModelRow {
        const char* id;
        std::string_view fr, en;
        double* value;
        double lo, hi;
        bool units;
    };
    auto& m = p.model;
    // Each row points into the live settings, so a slider writes straight to them; the table must
    // not outlive this call.
    const ModelRow model_rows[12] = {
        {"##gen-amount", "Gonflement", "Inflation", &m.amount, 0, 120, true},
        {"##gen-tip", "Fond du pli", "Crease tip", &m.tip, 0, 20, true},
        {"##gen-lip", "Bouche du pli", "Crease mouth", &m.lip, 0, 30, true},
        {"##gen-flare", "Évasement", "Flare", &m.flare, 0, 30, true},
        {"##gen-fusion", "Fusion", "Fusion", &m.fusion, 0, 60, true},
        {"##gen-pressure", "Pression", "Pressure", &m.pressure, 0, 2, false},
        {"##gen-tension", "Tension", "Tension", &m.tension, 0, 40, true},
        {"##gen-elasticity", "Élasticité", "Elasticity", &m.elasticity, 0, 1.5, false},
        {"##gen-softness", "Souplesse", "Softness", &m.softness, 0, 40, true},
        {"##gen-round", "Bouts ronds", "Round ends", &m.round_ends, 0, 1, false},
        {"##gen-entry", "Entrée du pli", "Crease entry", &m.entry, 0, 1.2, false},
        {"##gen-calm", "Lissage", "Smoothing", &m.calm, 0, 1, false},
    };
    // Ranges wider than 2 move in whole units, the others by 0.05. Pressure, from 0 to 2, is not
    // wider than 2 and so gets the fine step.
    for (const ModelRow& r : model_rows)
        slider_row(P, r.id, lang::tr(in.english, r.fr, r.en), *r.value, r.lo, r.hi, r.hi - r.lo > 2 ? 1.0 : 0.05,
                   r.units ? " u" : "");
}

void models_panel(const GenViewInput& in, GenViewActions& out) {
    const theme::Palette& P = *in.palette;
    // An alias of the output, so each control sees what the ones above it changed in the same
    // frame. The tiles compare with in.params instead, so a newly chosen style lights up on the
    // next frame.
    GenParams& p = out.params;
    common::section_title(P, lang::tr(in.english, "Modèles", "Models"));
    // With a column of 299 points, 14 of padding on each side and no scrollbar, 271 remain, which
    // gives tiles of 86 points.
    const float tile_w = std::floor((ImGui::GetContentRegionAvail().x - 12.f) / 3.f);
    // The entries are GenStyle values in display order and -1 leaves a place empty. A style
    // missing from this table cannot be picked here.
    static constexpr int rows[6][3] = {{0, 1, 14}, {2, 3, 15}, {10, 4, 12}, {13, 5, 16}, {6, 7, 8}, {9, 11, -1}};
    std::optional<GenStyle> chosen;
    for (const auto& row : rows) {
        std::vector<GenTile> tiles;
        for (int k : row) {
            if (k < 0) continue;
            const auto it = std::ranges::find(in.tiles, static_cast<GenStyle>(k), &GenTile::style);
            // A style the caller supplied no tile for still gets one, without a preview but
            // clickable.
            tiles.push_back(it != in.tiles.end() ? *it : GenTile{static_cast<GenStyle>(k), {}});
        }
        style_row(in, tiles, tile_w, chosen);
        // The empty item adds one more item spacing between the rows.
        ImGui::Dummy(ImVec2(0.f, 0.f));
    }
    // Applied once all the rows are drawn. A click on the style already in use also counts, and
    // resets its settings.
    if (chosen) p = reset_style(p, *chosen);

    common::section_title(P, lang::tr(in.english, "Réglages", "Settings"));
    common::tinted_label(P, core::style_name(static_cast<std::uint8_t>(p.kind), in.english));
    ImGui::SameLine();
    if (common::palette_button(P, lang::tr(in.english, "par défaut", "defaults")).clicked) p = reset_style(p, p.kind);

    const auto labels = GenParams::labels(static_cast<std::uint8_t>(p.kind));
    // Slots, ranges and labels go together by index, and all are taken after the resets above so
    // that they belong to the style now in force.
    double* slots[4] = {&p.spacing, &p.thickness, &p.angle, &p.amount};
    const core::Range ranges[4] = {core::spacing_range(p.kind), core::thickness_range(), core::angle_range(),
                                   core::amount_range(p.kind)};
    for (int i = 0; i < 4; ++i) {
        // A slot without a label gets no slider for this style, and its value is left alone.
        if (!labels[i]) continue;
        const core::Range r = ranges[i];
        // A range of 0 to 1 moves by 0.01 and shows no unit; one wider than 2 moves by whole
        // units. The angle always shows degrees, whatever the step, and the amount of Shards is a
        // bare number.
        const bool wide = r.hi - r.lo > 2.0;
        double step = wide ? 1.0 : 0.01;
        std::string_view suffix = wide ? " u" : "";
        if (i == 2) suffix = " °";
        if (i == 3 && p.kind == GenStyle::Shards) suffix = "";
        const std::string id = fmt::format("##gen-slot-{}", i);
        slider_row(P, id.c_str(), lang::tr(in.english, labels[i]->fr, labels[i]->en), *slots[i], r.lo, r.hi, step, suffix);
    }

    if (p.kind == GenStyle::Inflate) inflate_settings(P, in, p);

    // The slider works in whole percent. A stored 0.256 shows as 26 but stays 0.256 until the
    // slider is moved, because it is written back only on a change.
    double percent = std::round(p.variation * 100.0);
    if (slider_row(P, "##gen-variation", "Variation", percent, 0, 100, 1, " %")) p.variation = percent / 100.0;
    // Refers to the slider that slider_row has just submitted, so nothing may come between the
    // two.
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", std::string(lang::tr(in.english, "Les réglages s'écartent au hasard d'un glyphe à l'autre, et chaque glyphe "
                                                                 "reçoit sa propre graine",
                                                     "Settings drift randomly from one glyph to the next, and each glyph gets "
                                                     "its own seed"))
                                    .c_str());
    ImGui::Dummy(ImVec2(0.f, 6.f));
    bool from_background = out.from_background;
    const std::string check(lang::tr(in.english, "Repartir du dessin d'origine (arrière-plan)", "Start from the original drawing (background)"));
    if (ImGui::Checkbox(check.c_str(), &from_background)) out.from_background = from_background;
    common::record_last_item(common::Role::Toggle, check, true, false, true);
    // A wrap position of 0 means the right edge of the window's content. It must be popped after
    // the text, or later text would wrap as well.
    ImGui::PushTextWrapPos(0.f);
    common::tinted_label(
        P, lang::tr(in.english, "Appliquer pose le résultat dans le calque du master et range l'original en arrière-plan : on peut ensuite "
                                "changer de modèle et réappliquer sans cumuler. Glyphe › Échanger avec l'arrière-plan retrouve l'original. "
                                "Les contours ouverts (squelettes) sont ignorés ; un calque encré est figé d'abord.",
                    "Apply writes the result into the master layer and keeps the original in the background, so you can "
                    "switch models and reapply without stacking. Glyph › Swap with background brings the original back. Open "
                    "paths (skeletons) are ignored; an inked layer is baked first."));
    ImGui::PopTextWrapPos();
}

void cell_grid(const GenViewInput& in, GenViewActions& out) {
    const theme::Palette& P = *in.palette;
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    if (in.cells.empty()) {
        const std::string text(lang::tr(in.english, "Aucun glyphe dessiné dans ce master : dessinez, adoptez des fantômes ou ouvrez une fonte.",
                                        "No drawn glyph in this master: draw, adopt ghosts or open a font."));
        ImFont* font = theme::font(theme::Family::Proportional, 13.f);
        const ImVec2 at = ImGui::GetCursorScreenPos();
        if (font != nullptr) {
            const ImVec2 size = font->CalcTextSizeA(13.f, FLT_MAX, 0.f, text.c_str());
            ImGui::GetWindowDrawList()->AddText(font, 13.f,
                                                ImVec2(at.x + (avail.x - size.x) / 2.f, at.y + (avail.y - size.y) / 2.f),
                                                P.u32(theme::FaintMark), text.c_str());
        }
        common::record_last_item(common::Role::Label, text, false, false, false);
        // Leaves before the child window is opened, so there is no EndChild to match on this path.
        return;
    }
    const float w = avail.x;
    // Cells repeat every 132 points after 40 points of margins: a width of 800 gives 5 columns.
    // The minimum of 1 also protects the divisions by the column count below.
    const std::size_t columns = static_cast<std::size_t>(std::max(1.f, std::floor((w - 40.f) / 132.f)));
    if (!ImGui::BeginChild("##gen-cells", avail, false)) {
        // ImGui requires EndChild even when BeginChild returns false.
        ImGui::EndChild();
        return;
    }
    // The cursor position includes the scroll offset, so cells placed from it move with the
    // scrolling.
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    // Rounds up so that a partly filled last line counts: 11 cells in 5 columns make 3 lines.
    const std::size_t lines = (in.cells.size() + columns - 1) / columns;
    const ImVec2 clip_min = ImGui::GetWindowDrawList()->GetClipRectMin();
    const ImVec2 clip_max = ImGui::GetWindowDrawList()->GetClipRectMax();
    ImDrawList* painter = ImGui::GetWindowDrawList();
    for (std::size_t i = 0; i < in.cells.size(); ++i) {
        const GenCell& c = in.cells[i];
        const ImVec2 a(origin.x + 20.f + static_cast<float>(i % columns) * 132.f,
                       origin.y + 16.f + static_cast<float>(i / columns) * 150.f);
        const ImVec2 b(a.x + 124.f, a.y + 142.f);
        // Cells wholly outside the clip rectangle submit no button and draw nothing, which keeps a
        // large font cheap. Their ids come from the position in the list, so skipping some does
        // not alter the others.
        if (b.x < clip_min.x || a.x > clip_max.x || b.y < clip_min.y || a.y > clip_max.y) continue;
        ImGui::SetCursorScreenPos(a);
        ImGui::PushID(static_cast<int>(i));
        const bool clicked = ImGui::InvisibleButton("gen-cell", ImVec2(124.f, 142.f));
        const bool hovered = ImGui::IsItemHovered();
        common::record_last_item(common::Role::ListRow, c.name, true, false, false);
        ImGui::PopID();
        painter->AddRectFilled(a, b, P.u32(c.selected ? theme::Faint : theme::WorkArea), 4.f);
        if (c.selected) painter->AddRect(a, b, P.u32(theme::Accent), 4.f);
        else if (hovered) painter->AddRect(a, b, P.u32(theme::Border), 4.f);
        thumb(painter, P, c.thumb, ImVec2(a.x + 10.f, a.y + 12.f), ImVec2(b.x - 10.f, b.y - 18.f), in.ascender,
              in.descender, P[theme::StrongText]);
        if (c.thumb.busy) busy_marker(painter, ImVec2(b.x, a.y), P[theme::SecondaryText]);
        ImFont* mono = theme::font(theme::Family::Monospace, 10.f);
        if (mono != nullptr) {
            const ImVec2 size = mono->CalcTextSizeA(10.f, FLT_MAX, 0.f, c.name.c_str());
            painter->AddText(mono, 10.f, ImVec2((a.x + b.x - size.x) / 2.f, b.y - 10.f - size.y / 2.f),
                             P.u32(theme::SecondaryText), c.name.c_str());
        }
        // Reports the position in in.cells; the caller turns it back into a glyph.
        if (clicked) out.clicked_cell = i;
    }
    // Back to the origin, then one item as tall as the whole grid, so the scroll range also covers
    // the skipped cells: 3 lines need 482 points.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(w, static_cast<float>(lines) * 150.f + 32.f));
    ImGui::EndChild();
}

}  // namespace

GenViewActions draw_generative(const GenViewInput& in) {
    GenViewActions out;
    // The output starts as a copy of the input, so the caller can store it whether or not a
    // control was touched.
    out.params = in.params;
    out.from_background = in.from_background;
    const theme::Palette& P = *in.palette;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const float side = std::min(300.f, avail.x);
    ImDrawList* painter = ImGui::GetWindowDrawList();
    // Panel and border line go into the parent window's draw list, under the child windows that
    // follow.
    painter->AddRectFilled(at, ImVec2(at.x + side, at.y + avail.y), P.u32(theme::Panel));
    painter->AddLine(ImVec2(at.x + side - 0.5f, at.y), ImVec2(at.x + side - 0.5f, at.y + avail.y), P.u32(theme::Border));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, P[theme::Panel].vec4());
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(14.f, 0.f));
    // One point narrower than the column so that the border line stays visible. A child without a
    // border ignores the window padding unless this flag is set.
    if (ImGui::BeginChild("##gen-models", ImVec2(side - 1.f, avail.y), false, ImGuiWindowFlags_AlwaysUseWindowPadding)) {
        models_panel(in, out);
        ImGui::Dummy(ImVec2(0.f, 12.f));
    }
    // Closed whatever BeginChild returned. The padding and colour are popped here so that the cell
    // area does not inherit them.
    ImGui::EndChild();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
    // The spacing of 1 makes up for the point taken off the column, so the centre begins exactly
    // at its right edge.
    ImGui::SameLine(0.f, 1.f);
    ImGui::PushStyleColor(ImGuiCol_ChildBg, P[theme::WorkArea].vec4());
    if (ImGui::BeginChild("##gen-centre", ImVec2(0.f, avail.y), false)) cell_grid(in, out);
    ImGui::EndChild();
    ImGui::PopStyleColor();
    return out;
}

}  // namespace quillery::ui::lab
