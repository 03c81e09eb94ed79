// The reading line: the edit line set small along the bottom of the editor, with its widths
// and kerning, so that the text being drawn large above reads as text.
#include <algorithm>
#include <cfloat>

#include <imgui.h>

#include "app/lang/lang.h"
#include "app/theme/theme.h"
#include "app/ui/draw/draw.h"
#include "app/ui/editview/editview.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::ui::editview {

namespace {

constexpr double points_per_em = 36.0;

double advance_of(const model::Font& font, std::size_t glyph, std::string_view master_id) {
    const auto& layers = font.glyphs[glyph].layers;
    auto it = layers.find(std::string(master_id));
    return it == layers.end() ? 0.0 : it->second.width;
}

bool line_rtl(const EditView& view, const model::Font& font, const LineContext& context) {
    if (view.side_by_side) return false;
    if (view.direction == 0) return false;
    if (view.direction == 1) return true;
    if (context.shared_direction == bidi::Dir::Ltr) return false;
    if (context.shared_direction == bidi::Dir::Rtl) return true;
    for (const std::string& name : view.edit_line) {
        if (font.glyph(name) == nullptr) continue;
        const auto c = char_for_glyph_name(view, font, name);
        const bidi::Class k = c ? bidi::class_of(*c) : bidi::Class::ON;
        if (k == bidi::Class::L) return false;
        if (k == bidi::Class::R || k == bidi::Class::AL) return true;
    }
    return false;
}

}  // namespace

ReadingLine reading_line_layout(const EditView& view, const model::Font& font, const LineContext& context, ImVec2 min,
                                ImVec2 max) {
    ReadingLine line;
    std::vector<LineItem> items = layout_edit_line(view, font, context);
    if (items.empty()) return line;
    line.empty = false;
    line.scale = static_cast<float>(points_per_em / std::max<double>(font.info.upm, 1.0));
    line.rtl = line_rtl(view, font, context);
    line.baseline = max.y - 18.f;
    // Positions: one after another in a sheet of cells, else the line's own (kerned, bidi).
    std::vector<double> position(items.size()), advance(items.size());
    double pen = 0.0, extent = 0.0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // A mark that the line sets on its letter has no advance of its own there.
        advance[i] = view.side_by_side ? advance_of(font, items[i].glyph, context.master_id) : items[i].advance;
        position[i] = view.side_by_side ? pen : items[i].x;
        pen += advance[i];
        extent = std::max(extent, position[i] + advance[i]);
    }
    const double x0 = line.rtl ? static_cast<double>(max.x) - 20.0 - extent * line.scale : static_cast<double>(min.x) + 20.0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const double x = x0 + position[i] * line.scale;
        if (x > static_cast<double>(max.x)) {
            if (!line.rtl) break;
            continue;
        }
        line.glyphs.push_back({items[i].entry, items[i].glyph, static_cast<float>(x), advance[i], items[i].entry == view.current,
                               view.side_by_side ? 0.0 : items[i].y});
    }
    return line;
}

void reading_line(const EditView& view, const CanvasContext& ctx, ImVec2 min, ImVec2 max) {
    const theme::Palette& p = *ctx.palette;
    const model::Font& font = *ctx.font;
    ImGui::SetCursorScreenPos(min);
    ImGui::Dummy(ImVec2(std::max(max.x - min.x, 1.f), std::max(max.y - min.y, 1.f)));
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->PushClipRect(min, max, true);
    painter->AddRectFilled(min, max, p.u32(theme::Panel));
    painter->AddLine(ImVec2(min.x, min.y + 0.5f), ImVec2(max.x, min.y + 0.5f), p.u32(theme::Border), 1.f);
    const ReadingLine line = reading_line_layout(view, font, {ctx.master_id, ctx.shared_direction}, min, max);
    if (line.empty) {
        const char* hint = lang::tr(ctx.english, "Ligne de lecture\u00a0: le texte en cours, composé avec ses chasses et son crénage.",
                                    "Reading line: the current text, set with its widths and kerning.");
        if (ImFont* f = theme::font(theme::Family::Proportional, 12.5f)) {
            const ImVec2 s = f->CalcTextSizeA(12.5f, FLT_MAX, 0.f, hint);
            painter->AddText(f, 12.5f, ImVec2(min.x + 20.f, (min.y + max.y - s.y) / 2.f), p.u32(theme::SecondaryText), hint);
        }
        painter->PopClipRect();
        return;
    }
    for (const ReadingGlyph& g : line.glyphs) {
        const ImU32 ink = p.u32(g.current ? theme::StrongText : theme::SecondaryText);
        const float baseline = line.baseline - static_cast<float>(g.rise) * line.scale;
        if (ctx.meshes != nullptr) {
            if (auto coloured = ctx.meshes->coloured(font, ctx.revision, g.glyph, ctx.master_id); coloured && !(*coloured)->empty()) {
                for (const draw::ColouredMesh& m : **coloured) {
                    draw::place_mesh(painter, m.mesh, m.colour.value_or(ink), g.x, baseline, line.scale);
                }
            } else {
                const draw::SharedMesh mesh = ctx.meshes->plain(font, ctx.revision, g.glyph, ctx.master_id);
                draw::place_mesh(painter, *mesh, ink, g.x, baseline, line.scale);
            }
        }
        if (g.current) {
            const float y = max.y - 8.f;
            painter->AddLine(ImVec2(g.x, y), ImVec2(g.x + static_cast<float>(g.advance) * line.scale, y), p.u32(theme::Accent), 2.f);
        }
    }
    painter->PopClipRect();
}

}  // namespace quillery::ui::editview
