// The pieces of the inspector's Liquid tabs: the glyph stepper, the Result tab's drawing with its
// counts, the grid of every glyph with its liquid outline, and the row that adds glyphs.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/draw/draw.h"
#include "app/ui/liquid/liquid.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"

namespace quillery::ui::liquid {

namespace {

constexpr float CELL_W = 54.f;
constexpr float CELL_H = 64.f;

// CalcTextSizeA is given a practically unlimited width and no wrapping, so the text is measured
// without being cut or folded, and half of the space left over goes on each side. A text wider
// than the box sticks out equally left and right, which is why glyph_grid clips around this call.
// The end pointer is passed because a string_view may lack a null byte.
void centred_text(ImDrawList* dl, float size, ImVec2 min, ImVec2 max, ImU32 colour, std::string_view s) {
    ImFont* font = theme::font(theme::Family::Proportional, size);
    const ImVec2 ts = font->CalcTextSizeA(size, 1e9f, 0.f, s.data(), s.data() + s.size());
    dl->AddText(font, size, ImVec2((min.x + max.x - ts.x) / 2.f, (min.y + max.y - ts.y) / 2.f), colour, s.data(),
                s.data() + s.size());
}

}  // namespace

// Moves one place without wrapping round. With 5 glyphs, index 4 forward and index 0 back both
// yield nothing; index 5, just past the end, still steps back to 4, while 7 does not. The count >
// 0 test comes first because count - 1 would wrap to a huge number on an empty list.
std::optional<std::size_t> step_glyph(std::size_t shown, std::size_t count, int delta) {
    if (delta < 0 && shown > 0 && shown - 1 < count) return shown - 1;
    if (delta > 0 && count > 0 && shown < count - 1) return shown + 1;
    return std::nullopt;
}

std::optional<std::size_t> glyph_stepper(bool english, const theme::Palette& palette, std::size_t shown,
                                         const std::vector<model::Glyph>& glyphs) {
    std::optional<std::size_t> out;
    const common::Response back = common::with_tooltip(common::palette_button(palette, "◀"), false,
                                                       lang::tr(english, "Glyphe précédent", "Previous glyph"));
    if (back.clicked) out = step_glyph(shown, glyphs.size(), -1);
    ImGui::SameLine();
    common::strong_label(palette, shown < glyphs.size() ? std::string_view(glyphs[shown].name) : std::string_view());
    ImGui::SameLine();
    const common::Response next = common::with_tooltip(common::palette_button(palette, "▶"), false,
                                                       lang::tr(english, "Glyphe suivant", "Next glyph"));
    if (next.clicked) out = step_glyph(shown, glyphs.size(), 1);
    return out;
}

// Fits the advance and the ascender-to-descender height into the area less 12 points on every
// side, and takes the smaller scale. For 300 by 190, advance 600, ascender 800 and descender -200:
// 276 / 600 = 0.46 and 166 / 1000 = 0.166, so 0.166. The floors of 1 and 100 keep a zero width or
// flat metrics from dividing by zero. Metrics that are not a number leave the width alone to
// decide.
double result_scale(double area_width, double area_height, double advance, double ascender, double descender) {
    const double by_width = (area_width - 24.0) / std::max(advance, 1.0);
    const double by_height = (area_height - 24.0) / std::max(ascender - descender, 100.0);
    if (std::isnan(by_height)) return by_width;
    return std::min(by_width, by_height);
}

void result_body(const ResultInput& in) {
    const theme::Palette& P = *in.palette;
    const bool english = in.english;
    {
        common::FramedCanvas area(P, ImVec2(ImGui::GetContentRegionAvail().x, 190.f));
        if (!in.preview) {
            centred_text(area.painter, 12.f, area.min, area.max, P.u32(theme::FaintMark),
                         lang::tr(english, "Tracez des traits sur le canevas.", "Draw strokes on the canvas."));
        } else {
            const float w = area.max.x - area.min.x, h = area.max.y - area.min.y;
            const double s = result_scale(w, h, in.preview->width, in.ascender, in.descender);
            const float ox = (area.min.x + area.max.x) / 2.f - static_cast<float>(in.preview->width * s / 2.0);
            // The baseline is raised from the bottom margin by the descender, which is normally
            // negative: with -200 and scale 0.166 it lies 45.2 points above the lower edge.
            const float oy = area.max.y - 12.f + static_cast<float>(in.descender * s);
            draw::fill_path(area.painter, in.preview->path, P.u32(theme::StrongText), ox, oy, static_cast<float>(s));
        }
    }
    ImGui::Dummy(ImVec2(0.f, 6.f));
    if (in.preview)
        common::mono_label(P, common::outline_stats_line(english, in.preview->contours, in.preview->nodes, in.preview->width));
    common::tinted_label(P, lang::tr(english, "Matière des traits fondus, relevée et rejouée en courbes, nœuds aux extrêmes. Appliquer "
                                              "pose cette silhouette dans le calque du master ; les traits restent dans le glyphe pour "
                                              "y revenir.",
                                     "Matter of the melted strokes, traced and fitted with curves, nodes at extremes. Apply "
                                     "writes this outline into the master layer; the strokes stay in the glyph."));
}

// Same idea as result_scale with the cell's margins, which leave 50 points of height and 44 of
// width. A height of 1000 and an advance of 600 give 0.05 and 0.073, so the height decides.
double grid_scale(double height, double advance) {
    return std::min((CELL_H - 14.0) / height, (CELL_W - 10.0) / std::max(advance, 1.0));
}

std::optional<std::size_t> glyph_grid(const GridInput& in) {
    const theme::Palette& P = *in.palette;
    std::optional<std::size_t> clicked;
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float avail = ImGui::GetContentRegionAvail().x;
    // One spacing is added to the width because n cells have n - 1 gaps. With 300 points and a
    // spacing of 8, 308 / 62 gives 4 columns; a fifth would need 302. The minimum of one also
    // keeps the modulo below from dividing by zero.
    const std::size_t columns = std::max<std::size_t>(1, static_cast<std::size_t>((avail + spacing) / (CELL_W + spacing)));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    for (std::size_t i = 0; i < in.cells.size(); ++i) {
        const GridCell& cell = in.cells[i];
        if (i % columns != 0) ImGui::SameLine();
        const ImVec2 min = ImGui::GetCursorScreenPos();
        const ImVec2 max(min.x + CELL_W, min.y + CELL_H);
        // All cells use the same button label, so the index keeps their IDs apart.
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::InvisibleButton("liquid-grid", ImVec2(CELL_W, CELL_H))) clicked = i;
        ImGui::PopID();
        // Cells scrolled out of sight still submit their button, which gives the grid its full
        // height, but skip the recording and painting.
        if (!ImGui::IsItemVisible()) continue;
        common::record_last_item(common::Role::Button, cell.name, true, false, true);
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", cell.name.c_str());
        const bool shown = in.shown && *in.shown == i;
        if (cell.strokes) dl->AddRectFilled(min, max, P.u32(theme::Field), 3.f);
        dl->AddRect(min, max, P.u32(shown ? theme::Accent : cell.strokes ? theme::Rule : theme::Border), 3.f);
        if (cell.strokes && cell.preview) {
            const double m = grid_scale(in.height, cell.preview->width);
            const float ox = (min.x + max.x) / 2.f - static_cast<float>(cell.preview->width * m / 2.0);
            const float oy = max.y - 7.f + static_cast<float>(in.descender * m);
            draw::fill_path(dl, cell.preview->path, P.u32(shown ? theme::StrongText : theme::Text), ox, oy,
                            static_cast<float>(m));
        } else {
            dl->PushClipRect(min, max, true);
            centred_text(dl, 13.f, min, max, P.u32(theme::FaintMark), cell.name);
            dl->PopClipRect();
        }
        if (cell.strokes)
            dl->AddCircleFilled(ImVec2(max.x - 7.f, min.y + 7.f), 3.f, P.u32(cell.in_font ? theme::Green : theme::Warning));
    }
    return clicked;
}

bool add_row(bool english, const theme::Palette& palette, std::string& request) {
    ImGui::SetNextItemWidth(150.f);
    const std::string_view hint = lang::tr(english, "Ajouter : A, a-z, eacute…", "Add: A, a-z, eacute…");
    ImGui::InputTextWithHint("##liquid-request", std::string(hint).c_str(), &request);
    common::record_last_item(common::Role::TextField, hint, false, false, true);
    // Leaving the field by a click elsewhere also deactivates it, so the Enter key is checked too.
    // This has to be read before the button below becomes the last item.
    const bool entered = ImGui::IsItemDeactivated() && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter));
    ImGui::SameLine();
    const bool add = common::palette_button(palette, lang::tr(english, "Ajouter", "Add")).clicked;
    return add || entered;
}

namespace {

// The inspector's section frame: 10 points inside on the left and on the right, 8 above and
// below the body, its text wrapped at the frame's edge.
template <class F>
void section_frame(F&& body) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    ImGui::Dummy(ImVec2(0.f, 8.f));
    ImGui::Indent(10.f);
    const float work = window->WorkRect.Max.x;
    const float content = window->ContentRegionRect.Max.x;
    // Widths and text wrapping are taken from these window rects, so narrowing them gives the body
    // its right margin. They belong to the whole window and must be put back, or a later section
    // would lose another 10 points.
    window->WorkRect.Max.x -= 10.f;
    window->ContentRegionRect.Max.x -= 10.f;
    ImGui::PushTextWrapPos(0.f);
    ImGui::Dummy(ImVec2(0.f, 8.f));
    body();
    ImGui::PopTextWrapPos();
    window->WorkRect.Max.x = work;
    window->ContentRegionRect.Max.x = content;
    ImGui::Unindent(10.f);
    ImGui::Dummy(ImVec2(0.f, 8.f));
}

}  // namespace

TabActions result_tab(const ResultTabContext& cx) {
    TabActions actions;
    section_frame([&] {
        actions.show = glyph_stepper(cx.english, *cx.palette, cx.shown, *cx.glyphs);
        result_body(cx.body);
    });
    return actions;
}

TabActions glyphs_tab(const GlyphsTabContext& cx, std::string& request) {
    TabActions actions;
    const theme::Palette& p = *cx.palette;
    const bool english = cx.english;
    section_frame([&] {
        common::tinted_label(p, fmt::format("{} {}", cx.drawn, lang::tr(english, "glyphe(s) liquides", "liquid glyph(s)")));
        actions.request = add_row(english, p, request);
        ImGui::Dummy(ImVec2(0.f, 4.f));
        if (auto clicked = glyph_grid(cx.grid)) actions.show = clicked;
    });
    return actions;
}

}  // namespace quillery::ui::liquid
