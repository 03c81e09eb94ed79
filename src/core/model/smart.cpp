// Smart glyphs drawn at a component's piece values: the interpolation of their pole layers.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/model/glyph.h"
#include "core/model/layer.h"

namespace quillery::model {

namespace {

std::uint8_t pole_of(const NameMap<std::uint8_t>* selection, const std::string& axis) {
    if (!selection) return 1;
    auto it = selection->find(axis);
    return it == selection->end() || it->second != 2 ? 1 : 2;
}

// Every number of a layer that interpolates, in one order: width, nodes, component transforms,
// anchors. False when `layer` is not drawn as `like` is (node kinds aside).
bool layer_numbers(const Layer& layer, const Layer& like, std::vector<double>& out) {
    if (layer.contours.size() != like.contours.size() || layer.components.size() != like.components.size() ||
        layer.anchors.size() != like.anchors.size())
        return false;
    out.clear();
    out.push_back(layer.width);
    for (std::size_t i = 0; i < layer.contours.size(); ++i) {
        if (layer.contours[i].nodes.size() != like.contours[i].nodes.size()) return false;
        for (const Node& n : layer.contours[i].nodes) {
            out.push_back(n.x);
            out.push_back(n.y);
        }
    }
    for (std::size_t i = 0; i < layer.components.size(); ++i) {
        if (layer.components[i].base != like.components[i].base) return false;
        const Affine& t = layer.components[i].xform;
        out.insert(out.end(), {t.a, t.b, t.c, t.d, t.e, t.f});
    }
    for (std::size_t i = 0; i < layer.anchors.size(); ++i) {
        if (layer.anchors[i].name != like.anchors[i].name) return false;
        out.push_back(layer.anchors[i].x);
        out.push_back(layer.anchors[i].y);
    }
    return true;
}

void put_numbers(Layer& layer, const std::vector<double>& v) {
    std::size_t k = 0;
    layer.width = v[k++];
    for (Contour& c : layer.contours)
        for (Node& n : c.nodes) {
            n.x = v[k++];
            n.y = v[k++];
        }
    for (Component& c : layer.components)
        for (double* x : {&c.xform.a, &c.xform.b, &c.xform.c, &c.xform.d, &c.xform.e, &c.xform.f}) *x = v[k++];
    for (Anchor& a : layer.anchors) {
        a.x = v[k++];
        a.y = v[k++];
    }
}

}  // namespace

const NameMap<std::uint8_t>* smart_selection(const Glyph& glyph, std::string_view key) {
    auto it = glyph.smart.selection.find(key);
    return it == glyph.smart.selection.end() ? nullptr : &it->second;
}

bool same_poles(const Glyph& glyph, const NameMap<std::uint8_t>* a, const NameMap<std::uint8_t>* b) {
    return std::ranges::all_of(glyph.smart.axes, [&](const SmartAxis& axis) { return pole_of(a, axis.name) == pole_of(b, axis.name); });
}

std::optional<Layer> smart_drawing(const Glyph& glyph, const Layer& own, const NameMap<std::uint8_t>* own_selection,
                                   const std::vector<SmartPole>& poles, const NameMap<double>& piece) {
    const std::size_t axes = glyph.smart.axes.size();
    // Where the component sits on each axis, 0 at `own`'s pole and 1 at the other.
    std::vector<double> at(axes, 0.0);
    for (std::size_t a = 0; a < axes; ++a) {
        const SmartAxis& axis = glyph.smart.axes[a];
        auto it = piece.find(axis.name);
        if (it == piece.end()) continue;
        const double span = axis.top - axis.bottom;
        const double u = span == 0.0 ? 0.0 : std::clamp((it->second - axis.bottom) / span, 0.0, 1.0);
        at[a] = pole_of(own_selection, axis.name) == 2 ? 1.0 - u : u;
    }
    // Each pole's corner: the axes on which it differs from `own`, as bits; fewer axes first.
    struct Corner {
        std::vector<bool> axes;
        std::size_t count = 0;
        const Layer* layer = nullptr;
    };
    std::vector<Corner> corners;
    for (const SmartPole& p : poles) {
        if (!p.layer) continue;
        Corner c{std::vector<bool>(axes, false), 0, p.layer};
        for (std::size_t a = 0; a < axes; ++a)
            if (pole_of(p.selection, glyph.smart.axes[a].name) != pole_of(own_selection, glyph.smart.axes[a].name)) {
                c.axes[a] = true;
                ++c.count;
            }
        if (c.count == 0 || std::ranges::any_of(corners, [&](const Corner& o) { return o.axes == c.axes; })) continue;
        corners.push_back(std::move(c));
    }
    std::ranges::stable_sort(corners, {}, &Corner::count);
    std::vector<double> base;
    layer_numbers(own, own, base);
    // Each corner's delta is what its layer adds to `own` and to the deltas of the corners
    // below it (those on some of its axes): the masters of a model at the corners of the axes.
    std::vector<std::vector<double>> deltas;
    std::vector<double> values;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        if (!layer_numbers(*corners[i].layer, own, values)) return std::nullopt;
        for (std::size_t k = 0; k < values.size(); ++k) values[k] -= base[k];
        for (std::size_t j = 0; j < i; ++j) {
            bool below = corners[j].count < corners[i].count;
            for (std::size_t a = 0; a < axes && below; ++a) below = !corners[j].axes[a] || corners[i].axes[a];
            if (!below) continue;
            for (std::size_t k = 0; k < values.size(); ++k) values[k] -= deltas[j][k];
        }
        deltas.push_back(values);
    }
    std::vector<double> out = base;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        double share = 1.0;
        for (std::size_t a = 0; a < axes; ++a)
            if (corners[i].axes[a]) share *= at[a];
        if (share == 0.0) continue;
        for (std::size_t k = 0; k < out.size(); ++k) out[k] += share * deltas[i][k];
    }
    Layer drawn = own;
    put_numbers(drawn, out);
    return drawn;
}

std::optional<Layer> smart_drawing(const Glyph& glyph, std::string_view key, const NameMap<double>& piece) {
    auto own = glyph.layers.find(key);
    if (own == glyph.layers.end()) return std::nullopt;
    std::vector<SmartPole> poles;
    for (const SmartLayer& pole : glyph.smart.layers)
        if (pole.master == key) poles.push_back({&pole.selection, &pole.layer});
    return smart_drawing(glyph, own->second, smart_selection(glyph, key), poles, piece);
}

}  // namespace quillery::model
