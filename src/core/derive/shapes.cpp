// Condensed, extended and italic masters: every drawing goes through one affine map, while
// components keep their own transform and only have their offset carried along, since their
// base glyphs are mapped in their own layers.
#include <cmath>
#include <numbers>

#include "core/derive/internal.h"
#include "core/edit/edit.h"
#include "core/model/font.h"
#include "core/propose/propose.h"

namespace quillery::automate {

namespace {

// Smaller stem corrections than this are not worth moving nodes for.
constexpr double MIN_STEM_CORRECTION = 0.25;

// The layer's nodes, anchors and placed image through `t`; each component keeps its transform
// with its offset set by `offset`.
template <class F>
void map_layer(model::Layer& layer, const geom::Affine& t, bool backdrop_follows, F offset) {
    std::vector<model::Component> components = layer.components;
    layer.transform_all(t, backdrop_follows);
    for (auto& c : components) offset(c.xform);
    layer.components = std::move(components);
}

}  // namespace

MasterResult width_master_p(model::Font& font, std::string_view source_id, std::string_view name, double factor,
                            bool compensate, bool backdrop_follows, progress::Progress& progress) {
    const double c = detail::coordinate(font, source_id, "wdth", 100.0);
    const double value = std::round(factor * c);
    const double s = font.master(source_id) ? propose::stem_width(font, source_id).value_or(0.0) : 0.0;
    const double o = compensate && s > 0.0 ? (1.0 - factor) * s / 2.0 : 0.0;
    auto id = detail::derive_master(
        font, source_id, name, "wdth", "Width", c, value,
        [&](model::Layer& layer) {
            map_layer(layer, {factor, 0, 0, 1, 0, 0}, backdrop_follows, [&](geom::Affine& x) { x.e *= factor; });
            layer.width = std::round(layer.width * factor);
            if (std::abs(o) > MIN_STEM_CORRECTION && !layer.contours.empty()) edit::offset_nodes(layer, o, 0.0);
            round_derived_layer(layer);
        },
        progress);
    if (!id) return id;
    if (model::Master* m = font.master_mut(*id)) {
        for (auto& [first, row] : m->kerning) {
            for (auto& [second, v] : row) v = std::round(v * factor);
        }
    }
    return id;
}

MasterResult italic_master_p(model::Font& font, std::string_view source_id, std::string_view name, double angle,
                             bool backdrop_follows, progress::Progress& progress) {
    const double h = std::tan(angle * std::numbers::pi / 180.0);
    const model::Master* source = font.master(source_id);
    const double xh = source ? source->x_height : 0.0;
    auto id = detail::derive_master(
        font, source_id, name, "ital", "Italic", 0.0, 1.0,
        [&](model::Layer& layer) {
            map_layer(layer, {1, 0, h, 1, -h * xh / 2.0, 0}, backdrop_follows, [&](geom::Affine& x) { x.e += h * x.f; });
            round_derived_layer(layer);
        },
        progress);
    if (!id) return id;
    if (model::Master* m = font.master_mut(*id)) m->italic_angle = angle;
    return id;
}

}  // namespace quillery::automate
