// The inspector's Before / After section of the Lab glyph, and the ghost painter.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/draw/draw.h"
#include "app/ui/lab/gen.h"

namespace quillery::ui::lab {

namespace {

// One framed canvas of the available width and 130 points, the outline fitted inside.
void block(const BeforeAfterInput& in, std::string_view caption, const Thumb& t, const char* id) {
    const theme::Palette& P = *in.palette;
    common::tinted_label(P, caption);
    const float w = ImGui::GetContentRegionAvail().x;
    // ImGui asserts on an invisible button of zero size, hence the floor of one point when the
    // panel has no width left.
    ImGui::InvisibleButton(id, ImVec2(std::max(w, 1.f), 130.f));
    common::record_last_item(common::Role::Canvas, caption, false, false, false);
    const ImVec2 a = ImGui::GetItemRectMin();
    const ImVec2 b = ImGui::GetItemRectMax();
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->AddRectFilled(a, b, P.u32(theme::WorkArea), 4.f);
    painter->AddRect(a, b, P.u32(theme::Border), 4.f);
    // The inset of 12 points on each side leaves 106 of the 130 points of height for the outline.
    thumb(painter, P, t, ImVec2(a.x + 12.f, a.y + 12.f), ImVec2(b.x - 12.f, b.y - 12.f), in.ascender, in.descender,
          P[theme::StrongText]);
    if (t.busy) busy_marker(painter, ImVec2(b.x, a.y), P[theme::SecondaryText]);
}

}  // namespace

void before_after(const BeforeAfterInput& in) {
    const theme::Palette& P = *in.palette;
    ImGui::Dummy(ImVec2(0.f, 8.f));
    common::strong_label(P, in.glyph);
    ImGui::SameLine();
    common::mono_label(P, quillery::generative::style_name(static_cast<std::uint8_t>(in.style), in.english));
    // The two canvases share a window, so their ids have to differ or ImGui would take them for
    // one item.
    block(in, lang::tr(in.english, "Avant", "Before"), in.before, "##lab-before");
    ImGui::Dummy(ImVec2(0.f, 6.f));
    block(in, lang::tr(in.english, "Après", "After"), in.after, "##lab-after");
    // Without a stored result the After canvas holds the faded source, whose counts would pass for
    // those of the result.
    if (in.has_result && in.after.path != nullptr) {
        std::size_t moves = 0;
        std::size_t elements = 0;
        for (const geom::PathEl& e : in.after.path->elements) {
            if (e.kind == geom::PathEl::Kind::MoveTo) ++moves;
            // A close adds no element: a contour made of a move, two lines and a close counts as 1
            // contour and 3 elements.
            if (e.kind != geom::PathEl::Kind::ClosePath) ++elements;
        }
        common::mono_label(P, common::outline_counts_line(in.english, moves, elements, true));
    }
    ImGui::Dummy(ImVec2(0.f, 6.f));
}

// Alpha is scaled together with the colour channels. A factor of 0.1 turns 255 into 26, and the
// clamp keeps a factor above 1 from wrapping round in the 8-bit cast.
theme::Rgba scaled_components(theme::Rgba c, double factor) {
    auto s = [factor](std::uint8_t v) { return static_cast<std::uint8_t>(std::clamp(std::round(v * factor), 0.0, 255.0)); };
    return theme::Rgba{s(c.r), s(c.g), s(c.b), s(c.a)};
}

void paint_ghost_outline(ImDrawList* painter, const theme::Palette& P, const geom::BezPath& path, float origin_x,
                         float baseline, float scale, ImVec2 caption_at, const std::string& caption) {
    // The faint fill goes down before the stroke so that the outline stays crisp on top.
    draw::fill_path(painter, path, scaled_components(P[theme::StrongText], 0.1).u32(), origin_x, baseline, scale);
    draw::stroke_path(painter, path, P.u32(theme::FaintMark), 1.f, origin_x, baseline, scale);
    ImFont* font = theme::font(theme::Family::Proportional, 9.5f);
    // A font that is not available costs only the caption; the outline is already painted.
    if (font != nullptr) painter->AddText(font, 9.5f, caption_at, P.u32(theme::Warning), caption.c_str());
}

}  // namespace quillery::ui::lab
