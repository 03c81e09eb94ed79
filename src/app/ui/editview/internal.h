// What the canvas's input files share: the edited layer and its one-step edits.
#pragma once

#include <string>
#include <utility>

#include "app/ui/editview/editview.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/project/project.h"

namespace quillery::ui::editview::detail {

// The glyph's layer the canvas edits, if the glyph has it.
inline model::Layer* edited_layer(const CanvasContext& ctx, std::size_t glyph) {
    model::Font& font = ctx.host->font();
    if (glyph >= font.glyphs.size()) return nullptr;
    auto it = font.glyphs[glyph].layers.find(ctx.layer_id);
    return it == font.glyphs[glyph].layers.end() ? nullptr : &it->second;
}

// Runs `change` on the glyph's edited layer; the step is kept only when the layer changed.
template <class F>
bool edit_layer(const CanvasContext& ctx, std::size_t glyph, std::string label, F&& change) {
    model::Layer* layer = edited_layer(ctx, glyph);
    if (layer == nullptr) return false;
    model::Layer before = *layer;
    change(*layer);
    if (project::same_saved(before, *layer)) return false;
    ctx.host->commit_glyph_step(glyph, std::move(before), std::move(label));
    ctx.host->touch_glyph(glyph);
    return true;
}

// The Brush tool's options strip: preset, brush fields, pressure and nib sources, the pen's
// readout and what a stroke becomes.
void brush_tool_options(EditView& view, const CanvasContext& context);
// The Pen tool's ink controls for the edited layer: the Ink chip and, on an inked layer, the
// brush of the layer or of the selected strokes, and Bake.
void pen_ink_options(EditView& view, const CanvasContext& context);

}  // namespace quillery::ui::editview::detail
