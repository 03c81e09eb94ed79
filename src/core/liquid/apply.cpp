// The drawing under the strokes captured per master, and the liquid outline written into a
// master's layer.
#include "core/edit/edit.h"
#include "core/liquid/liquid.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::liquid {

void capture_base(model::Font& font, std::size_t glyph_index) {
    if (glyph_index >= font.glyphs.size()) return;
    model::NameMap<std::vector<model::Contour>> captured;
    for (const auto& [master_id, layer] : font.glyphs[glyph_index].layers) {
        model::Layer copy = layer;
        edit::decompose(font, copy, master_id);
        std::vector<model::Contour> kept;
        for (auto& contour : copy.contours)
            if (contour.closed && contour.nodes.size() > 1) kept.push_back(std::move(contour));
        if (!kept.empty()) captured.emplace(master_id, std::move(kept));
    }
    font.glyphs[glyph_index].liquid_base = std::move(captured);
}

bool apply(model::Font& font, std::size_t glyph_index, std::string_view master_id) {
    if (glyph_index >= font.glyphs.size()) return false;
    model::Glyph& glyph = font.glyphs[glyph_index];
    const LiquidStyle matter = font.liquid_style(master_id);
    const auto layer_it = glyph.layers.find(master_id);
    const double width = layer_it != glyph.layers.end() ? layer_it->second.width : 0.0;
    const auto base_it = glyph.liquid_base.find(master_id);
    const std::vector<model::Contour> no_base;
    const auto& base = base_it != glyph.liquid_base.end() ? base_it->second : no_base;
    auto built = build_with(glyph.liquid, base, matter, width);
    if (!built) return false;
    model::Layer& layer = glyph.layers[std::string(master_id)];
    layer.contours = std::move(built->first);
    layer.components.clear();
    layer.width = built->second;
    return true;
}

}  // namespace quillery::liquid
