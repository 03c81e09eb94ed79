// The grid editor of the Lab's module mode, its strip of glyphs, and the rules the Lab's panels
// share: gradient corners, shape names, the stepper.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/draw/draw.h"
#include "app/ui/lab/lab.h"
#include "core/model/glyph.h"

namespace quillery::ui::lab {

namespace {

// The size is given twice, to pick the font and to scale it in AddText, and the explicit end
// pointer lets a view without a terminating zero be drawn.
void text(ImDrawList* dl, float size, ImVec2 at, ImU32 colour, std::string_view s) {
    dl->AddText(theme::font(theme::Family::Proportional, size), size, at, colour, s.data(), s.data() + s.size());
}
// Measures with the font that text() draws with, so centred and right-aligned strings land where
// computed. The huge maximum width and the zero wrap width keep the text on one line.
float text_width(float size, std::string_view s) {
    return theme::font(theme::Family::Proportional, size)->CalcTextSizeA(size, 1e9f, 0.f, s.data(), s.data() + s.size()).x;
}

}  // namespace

// Corners 0 and 1 form one row, 2 and 3 the other; 0 and 2 share a column. From 2 to 4, Horizontal
// gives {2, 4, 2, 4} and Diagonal {2, 3, 3, 4}, its two middle corners being the mean.
std::array<double, 4> gradient_corners(GradientKind kind, double f, double t) {
    switch (kind) {
        case GradientKind::None: return {f, f, f, f};
        case GradientKind::Horizontal: return {f, t, f, t};
        case GradientKind::Diagonal: return {f, (f + t) / 2, (f + t) / 2, t};
        case GradientKind::Vertical:
        default: return {f, f, t, t};
    }
}

// Reads the kind back from four corners. The uniform case must be tested first, because equal
// corners satisfy the vertical and horizontal tests too; a gradient from 3 to 3 therefore comes
// back as None. Whatever fits no other pattern, such as {1, 2, 3, 4}, counts as Diagonal.
GradientKind gradient_kind_of(const std::array<double, 4>& s) {
    auto eq = [](double a, double b) { return std::abs(a - b) < 1e-6; };
    if (eq(s[0], s[1]) && eq(s[0], s[2]) && eq(s[0], s[3])) return GradientKind::None;
    if (eq(s[0], s[1]) && eq(s[2], s[3])) return GradientKind::Vertical;
    if (eq(s[0], s[2]) && eq(s[1], s[3])) return GradientKind::Horizontal;
    return GradientKind::Diagonal;
}

std::string shape_name(bool english, double e) {
    struct Named {
        double e;
        const char* fr;
        const char* en;
    };
    static constexpr Named names[] = {{1.0, "Losange", "Diamond"},
                                      {1.5, "Entre-deux", "In between"},
                                      {2.0, "Rond", "Round"},
                                      {4.0, "Arrondi", "Rounded"},
                                      {12.0, "Carré", "Square"}};
    for (const Named& n : names)
        if (std::abs(e - n.e) < 1e-6) return std::string(lang::tr(english, n.fr, n.en));
    // An exponent without a name is shown with one decimal, so 3 reads "3.0".
    return fmt::format("{:.1f}", e);
}

// Returns indices into `glyphs`, in ascending order. The current glyph is kept even without
// modules, so it stays in the strip while still empty; an empty `current` compares unequal to
// every index.
std::vector<std::size_t> strip_glyphs(const std::vector<model::Glyph>& glyphs, std::optional<std::size_t> current) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < glyphs.size(); ++i)
        if (!glyphs[i].modules.empty() || current == i) out.push_back(i);
    return out;
}

std::string no_glyph_text(bool english) {
    return std::string(lang::tr(english, "Aucun glyphe : ajoutez-en dans la vue Fonte.", "No glyph: add some in the Font view."));
}

// The code point is padded to at least four hexadecimal digits: glyph "A" with 12 cells gives "A ·
// U+0041 · 12 cells". Without a code point that part is left out, separator included.
std::string heading(bool english, std::string_view glyph, std::optional<std::uint32_t> code_point, std::size_t cells) {
    std::string out(glyph);
    if (code_point) out += fmt::format(" · U+{:04X}", *code_point);
    out += fmt::format(" · {} {}", cells, lang::tr(english, "cellules", "cells"));
    return out;
}

// Returns the new value only in the frame of a click and nothing otherwise. It keeps no state, so
// the caller has to store the result and pass it back as `value`.
std::optional<std::uint64_t> stepper(const theme::Palette& p, std::string_view label, std::uint64_t value,
                                     std::uint64_t min, std::uint64_t max) {
    // The label serves as the ID scope, since the buttons of several steppers carry the same
    // signs. Two steppers with one label in the same scope would share their IDs.
    ImGui::PushID(label.data(), label.data() + label.size());
    ImGui::AlignTextToFramePadding();
    common::tinted_label(p, label);
    ImGui::SameLine();
    std::optional<std::uint64_t> out;
    ImGui::BeginDisabled(value <= min);
    // The limit is tested again beside the click, so the unsigned subtraction can't wrap below 0
    // whatever the button reports.
    if (common::with_tooltip(common::palette_button(p, "\u2212"), false, fmt::format("{} \u2212 1", label)).clicked &&
        value > min)
        out = value - 1;
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    common::mono_label(p, fmt::format("{}", value));
    ImGui::SameLine();
    ImGui::BeginDisabled(value >= max);
    if (common::with_tooltip(common::palette_button(p, "+"), false, fmt::format("{} + 1", label)).clicked && value < max)
        out = value + 1;
    ImGui::EndDisabled();
    ImGui::PopID();
    return out;
}

// Side of a square cell in pixels, the smaller of what the width and the height allow. With w
// 1000, h 600, 8 columns and 10 rows, the width gives 920 / 9 = 102.2 and the height 580 / 10 =
// 58, so 58 is used. The extra column leaves room for half a cell on both sides.
float grid_pixel(float w, float h, std::uint64_t cols, std::uint64_t n) {
    float p = (w - 80.f) / (static_cast<float>(cols) + 1.f);
    const float second = (h - 20.f) / static_cast<float>(n);
    // With no rows the division gives an infinity or NaN; the height is then ignored and the width
    // alone decides.
    if (std::isfinite(second)) p = std::min(p, second);
    return std::clamp(p, 6.f, 120.f);
}

std::optional<Cell> cell_at(float x, float y, float x0, float y0, float p, std::uint64_t cols, std::uint64_t n) {
    // Written as a negated conjunction so that a NaN coordinate, for which the comparisons are
    // false, yields no cell.
    if (!(x >= x0 && x <= x0 + static_cast<float>(cols) * p && y >= y0 && y <= y0 + static_cast<float>(n) * p))
        return std::nullopt;
    const auto c = static_cast<std::uint64_t>(std::max(0.f, std::floor((x - x0) / p)));
    const auto r = static_cast<std::uint64_t>(std::max(0.f, std::floor((y - y0) / p)));
    // The bounds test above admits the far edges, which belong to no cell: with x0 100, p 20 and 5
    // columns, x = 200 gives column 5 and is refused here. The limit of 255 keeps the casts to 8
    // bits lossless.
    if (c >= cols || r >= n || c > 255 || r > 255) return std::nullopt;
    return Cell{static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(r)};
}

namespace {

// The strip of glyphs along the bottom, all at one scale; a click picks one.
void glyph_strip(const EditorInput& in, ImDrawList* dl, ImVec2 rmin, ImVec2 rmax, EditorActions& act) {
    const theme::Palette& P = *in.palette;
    const double grid_units = static_cast<double>(in.rows + in.below) * in.cell;
    // Scales the full grid height to the 50 pixels of a strip button. With 7 rows, 2 below and a
    // cell of 100, 900 units give s = 0.056, and the baseline sits about 11 pixels above the
    // button's bottom. An empty grid gets scale 0 instead of a division by zero.
    const double s = grid_units > 0 ? 50.0 / grid_units : 0.0;
    const float base = rmax.y - 18.f - static_cast<float>(static_cast<double>(in.below) * in.cell * s);
    float x = rmin.x + 20.f;
    for (const StripItem& item : in.strip) {
        // The minimum of 14 pixels keeps a very narrow glyph clickable; an item without an outline
        // gets 30 for its name.
        const float w = item.preview ? std::max(static_cast<float>(item.preview->width * s), 14.f) : 30.f;
        // The strip doesn't scroll: the first item that would cross the right margin ends it, and
        // the items after it are neither drawn nor recorded.
        if (x + w > rmax.x - 20.f) break;
        ImGui::SetCursorScreenPos(ImVec2(x, rmax.y - 68.f));
        // The buttons share the name "lab-strip", so the glyph index has to tell their IDs apart.
        ImGui::PushID(static_cast<int>(item.index));
        if (ImGui::InvisibleButton("lab-strip", ImVec2(w, 50.f))) act.strip_pick = item.index;
        ImGui::PopID();
        common::record_last_item(common::Role::Button, item.name, true, false, true);
        const bool cur = in.current == item.index;
        // latest() must be read right after record_last_item, while the newest element is still
        // this button.
        if (common::Element* e = common::registry().latest()) e->selected = cur;
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", item.name.c_str());
        if (item.preview)
            draw::fill_path(dl, item.preview->path, P.u32(cur ? theme::StrongText : theme::SecondaryText), x, base,
                            static_cast<float>(s));
        else
            text(dl, 14.f, ImVec2(x + w / 2 - text_width(14.f, item.name) / 2, rmax.y - 50.f), P.u32(theme::FaintMark),
                 item.name);
        if (cur) dl->AddLine(ImVec2(x, rmax.y - 12.f), ImVec2(x + w, rmax.y - 12.f), P.u32(theme::Accent), 2.f);
        x += w + 12.f;
    }
}

}  // namespace

// A stroke spans several frames and its state lives with the caller: `press` starts it, the caller
// then passes `painting` as true, `drag` reports the cells under the held mouse, and `end` closes
// it. The input itself isn't changed here.
EditorActions grid_editor(const EditorInput& in, ImVec2 rmin, ImVec2 rmax) {
    const theme::Palette& P = *in.palette;
    const bool english = in.english;
    EditorActions act;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (!in.glyph) {
        const std::string t = no_glyph_text(english);
        const float w = text_width(13.f, t);
        text(dl, 13.f, ImVec2((rmin.x + rmax.x - w) / 2, (rmin.y + rmax.y) / 2 - 8), P.u32(theme::SecondaryText), t);
        // Painted text is no ImGui item, so the element is filled in by hand, with the whole
        // region as its bounds.
        common::Element e;
        e.role = common::Role::Label;
        e.label = t;
        e.min = rmin;
        e.max = rmax;
        common::registry().record(e);
        return act;
    }
    const std::uint64_t n = in.rows + in.below;
    // The top 50 pixels hold the heading and the hint, the bottom 100 the caption under the grid
    // and the strip.
    const float area_top = rmin.y + 50.f, area_bottom = rmax.y - 100.f;
    const float W = rmax.x - rmin.x, H = area_bottom - area_top;
    const float p = grid_pixel(W, H, in.cols, n);
    const float gw = static_cast<float>(in.cols) * p, gh = static_cast<float>(n) * p;
    const float x0 = (rmin.x + rmax.x) / 2 - gw / 2;
    const float y0 = (area_top + area_bottom) / 2 - gh / 2;
    // The baseline lies under the first `rows` rows; the `below` rows hang beneath it.
    const float yb = y0 + static_cast<float>(in.rows) * p;
    // Pixels per font unit: a 50-pixel cell that stands for 100 units gives 0.5.
    const double k = p / in.cell;

    text(dl, 13.f, ImVec2(rmin.x + 20, rmin.y + 14), P.u32(theme::SecondaryText),
         heading(english, *in.glyph, in.code_point, in.cells.size()));
    const std::string hint(lang::tr(english, "clic : allumer · Alt+clic : éteindre · glisser : peindre",
                                    "click: on · Alt+click: off · drag: paint"));
    text(dl, 12.f, ImVec2(rmax.x - 20 - text_width(12.f, hint), rmin.y + 14), P.u32(theme::FaintMark), hint);

    // Guides: cap height and baseline.
    dl->AddLine(ImVec2(rmin.x, y0), ImVec2(rmax.x, y0), P.u32(theme::StrongLine));
    dl->AddLine(ImVec2(rmin.x, yb), ImVec2(rmax.x, yb), P.u32(theme::StrongLine));
    text(dl, 11.f, ImVec2(rmin.x + 20, y0 - 14), P.u32(theme::FaintMark),
         fmt::format("{} {}", lang::tr(english, "capitales", "cap height"), std::lround(static_cast<double>(in.rows) * in.cell)));
    text(dl, 11.f, ImVec2(rmin.x + 20, yb + 4), P.u32(theme::FaintMark), lang::tr(english, "ligne de base", "baseline"));

    for (std::uint64_t r = 0; r <= n; ++r)
        dl->AddLine(ImVec2(x0, y0 + static_cast<float>(r) * p), ImVec2(x0 + gw, y0 + static_cast<float>(r) * p),
                    P.u32(theme::StrongLine));
    for (std::uint64_t i = 0; i <= in.cols; ++i)
        dl->AddLine(ImVec2(x0 + static_cast<float>(i) * p, y0), ImVec2(x0 + static_cast<float>(i) * p, y0 + gh),
                    P.u32(theme::StrongLine));
    const float dot = std::clamp(0.04f * p, 1.f, 3.f);
    for (std::uint64_t r = 0; r < n; ++r)
        for (std::uint64_t i = 0; i < in.cols; ++i) {
            const bool lit = std::find(in.cells.begin(), in.cells.end(),
                                       Cell{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(r)}) !=
                             in.cells.end();
            // Only unlit cells get a dot, since the built outline is painted over the lit ones.
            if (!lit)
                dl->AddCircleFilled(ImVec2(x0 + (static_cast<float>(i) + 0.5f) * p, y0 + (static_cast<float>(r) + 0.5f) * p),
                                    dot, P.u32(theme::Outline));
        }
    if (in.preview)
        draw::fill_path(dl, in.preview->path, P.u32(theme::StrongText), x0 - p / 2, yb, static_cast<float>(k));

    // Interaction over the grid.
    ImGui::SetCursorScreenPos(ImVec2(x0, y0));
    // ImGui asserts on an invisible button of size zero, which a grid without columns or rows
    // would produce.
    ImGui::InvisibleButton("lab-grid", ImVec2(std::max(gw, 1.f), std::max(gh, 1.f)), ImGuiButtonFlags_MouseButtonLeft);
    common::record_last_item(common::Role::Canvas, lang::tr(english, "Grille des modules", "Module grid"), true, true, false);
    if (common::Element* e = common::registry().latest())
        e->values = fmt::format("cell={:.3f} origin={:.3f},{:.3f}", p, x0, y0);
    // The button stays active while the mouse is held, even outside it. cell_at still refuses
    // points off the grid, so leaving it pauses the painting and coming back resumes it.
    const bool active = ImGui::IsItemActive();
    const ImGuiIO& io = ImGui::GetIO();
    const std::optional<Cell> hovered =
        (ImGui::IsItemHovered() || active) ? cell_at(io.MousePos.x, io.MousePos.y, x0, y0, p, in.cols, n) : std::nullopt;
    if (hovered)
        dl->AddRect(ImVec2(x0 + hovered->first * p, y0 + hovered->second * p),
                    ImVec2(x0 + (hovered->first + 1) * p, y0 + (hovered->second + 1) * p), P.u32(theme::Accent), 0.f, 0,
                    1.5f);
    if (ImGui::IsItemActivated() && hovered) {
        act.press = hovered;
        // Alt is read with the press only, so letting go of the key halfway through a stroke isn't
        // reported.
        act.alt = io.KeyAlt;
    } else if (active && in.painting && hovered) {
        act.drag = hovered;
    }
    // Doesn't depend on the hovered cell, so a release outside the grid ends the stroke as well.
    // It is reported again until the caller clears `painting`.
    if (!active && in.painting) act.end = true;

    // Under the grid: the name and the width of the built outline.
    const std::string under = fmt::format("{} · {}", *in.glyph, in.preview ? std::lround(in.preview->width) : 0);
    text(dl, 11.f, ImVec2(x0 + gw / 2 - text_width(11.f, under) / 2, y0 + gh + 10), P.u32(theme::FaintMark), under);

    // The strip.
    glyph_strip(in, dl, rmin, rmax, act);
    // ImGui expects an item after the cursor has been moved by hand; the empty Dummy provides it.
    ImGui::SetCursorScreenPos(rmin);
    ImGui::Dummy(ImVec2(0, 0));
    return act;
}

}  // namespace quillery::ui::lab
