// The engine: the source outline of a glyph, the preparation and clean-up shared by every
// style, and the writing of a result into the font.
#include <cmath>

#include "core/brush/brush.h"
#include "core/generative/generative.h"
#include "core/generative/internal.h"
#include "core/inflate/inflate.h"
#include "core/liquid/liquid.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::generative {

using namespace detail;

namespace detail {

std::vector<model::Contour> op(const std::vector<model::Contour>& a, const std::vector<model::Contour>& b,
                               geom::BoolOp o) {
    auto r = edit::boolean_contours(a, b, o);
    if (!r) return {};
    return std::move(*r);
}

model::Contour polygon(const std::vector<geom::Point>& points) {
    model::Contour c;
    c.closed = true;
    c.nodes.reserve(points.size());
    for (const auto& p : points) c.nodes.push_back(model::Node{.x = p.x, .y = p.y, .kind = model::NodeKind::Line});
    return c;
}

}  // namespace detail

namespace {

const model::Layer* find_layer(const model::Font& font, std::size_t glyph_index, std::string_view master_id) {
    if (glyph_index >= font.glyphs.size()) return nullptr;
    const auto& layers = font.glyphs[glyph_index].layers;
    auto it = layers.find(master_id);
    return it == layers.end() ? nullptr : &it->second;
}

}  // namespace

bool style_available(GenStyle style) {
    return static_cast<std::size_t>(style) < STYLE_COUNT;
}

std::vector<model::Contour> source_contours(const model::Font& font, std::size_t glyph_index,
                                            std::string_view master_id, bool from_background) {
    const model::Layer* layer = find_layer(font, glyph_index, master_id);
    if (!layer) return {};
    if (from_background && !layer->background.empty()) return liquid::closed_contours(layer->background);
    model::Layer copy = *layer;
    edit::decompose(font, copy, master_id);
    if (copy.ink) copy = brush::ink_layer(copy, true);
    return liquid::closed_contours(copy.contours);
}

void drop_small(std::vector<model::Contour>& contours) {
    std::erase_if(contours, [](const model::Contour& c) { return !(std::abs(geom::signed_area(c.path())) > 4.0); });
}

std::vector<model::Contour> offset_contours(const std::vector<model::Contour>& contours, OffsetSide side,
                                            double distance) {
    model::Layer layer;
    layer.contours = contours;
    const auto mode = side == OffsetSide::Out  ? edit::OffsetMode::Outward
                      : side == OffsetSide::In ? edit::OffsetMode::Inward
                                               : edit::OffsetMode::Stroke;
    if (!edit::offset(layer, {}, mode, true, distance, distance)) return {};
    drop_small(layer.contours);
    return std::move(layer.contours);
}

std::vector<model::Contour> translated(const std::vector<model::Contour>& contours, double dx, double dy) {
    std::vector<model::Contour> out = contours;
    for (auto& c : out) {
        for (auto& n : c.nodes) {
            n.x += dx;
            n.y += dy;
        }
    }
    return out;
}

std::vector<model::Contour> generate(const std::vector<model::Contour>& contours, const GenParams& params) {
    Prepared s;
    {
        auto u = edit::boolean_contours(contours, {}, geom::BoolOp::Union);
        if (!u || u->empty()) return {};
        s.u = std::move(*u);
    }
    for (const auto& c : s.u) c.append_to(s.path);
    if (s.path.empty()) return {};
    s.box = geom::bbox(s.path);
    s.x0 = s.box.x0;
    s.y0 = s.box.y0;
    s.x1 = s.box.x1;
    s.y1 = s.box.y1;
    s.w = s.x1 - s.x0;
    s.h = s.y1 - s.y0;
    s.centre = {(s.x0 + s.x1) / 2.0, (s.y0 + s.y1) / 2.0};
    s.p = params.spacing > 2.0 ? params.spacing : 2.0;
    s.t = params.thickness > 0.0 ? params.thickness : 0.0;

    std::vector<model::Contour> result;
    switch (params.kind) {
        case GenStyle::Stripes:
        case GenStyle::Stencil:
        case GenStyle::Hatch:
        case GenStyle::Slices: result = bands_style(s, params); break;
        case GenStyle::Halftone:
        case GenStyle::Pixels:
        case GenStyle::Truchet:
        case GenStyle::Voronoi: result = cells_style(s, params); break;
        case GenStyle::Rings:
        case GenStyle::Wire:
        case GenStyle::Neon:
        case GenStyle::Extrude:
        case GenStyle::Shadow: result = offsets_style(s, params); break;
        case GenStyle::Rough:
        case GenStyle::Zigzag:
        case GenStyle::Shards: result = distort_style(s, params); break;
        case GenStyle::Inflate: result = inflate::inflate(s.u, params.model); break;
        default: return {};  // bytes beyond the last style
    }

    drop_small(result);
    model::Layer layer;
    layer.contours = std::move(result);
    edit::correct_directions(layer);
    layer.round_nodes();
    // Rounding can shrink a contour that had just over 4 u² to 4 or less: it goes too, so that
    // no result ever holds one.
    drop_small(layer.contours);
    return std::move(layer.contours);
}

bool apply(model::Font& font, std::size_t glyph_index, std::string_view master_id, const GenParams& params,
           bool from_background) {
    if (!style_available(params.kind)) return false;
    auto source = source_contours(font, glyph_index, master_id, from_background);
    if (source.empty() || glyph_index >= font.glyphs.size()) return false;
    const GenParams q = GenParams::for_glyph(params, font.glyphs[glyph_index].name);
    auto result = generate(source, q);
    return apply_result(font, glyph_index, master_id, std::move(source), std::move(result));
}

bool apply_result(model::Font& font, std::size_t glyph_index, std::string_view master_id,
                  std::vector<model::Contour> background, std::vector<model::Contour> result) {
    if (glyph_index >= font.glyphs.size()) return false;
    auto& layers = font.glyphs[glyph_index].layers;
    auto it = layers.find(master_id);
    if (it == layers.end()) return false;
    model::Layer& layer = it->second;
    layer.background = std::move(background);
    layer.contours = std::move(result);
    layer.components.clear();
    layer.ink.reset();
    return true;
}

}  // namespace quillery::generative
