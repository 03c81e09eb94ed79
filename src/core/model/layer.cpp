// The outline of a layer, its transforms, and glyph outlines with components resolved.
#include <algorithm>
#include <cmath>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"

namespace quillery::model {

namespace {

void transform_path_into(const BezPath& path, const Affine& t, BezPath& out) {
    // Room grows geometrically: a glyph drawn from thousands of component copies appends
    // thousands of times.
    const std::size_t need = out.elements.size() + path.elements.size();
    if (need > out.elements.capacity()) out.elements.reserve(std::max(need, 2 * out.elements.capacity()));
    for (PathEl el : path.elements) {
        for (auto& p : el.p) p = t.apply(p);
        out.elements.push_back(el);
    }
}

// Components are followed through at most 16 levels below the starting layer, so a
// cycle left in memory slows drawing down but cannot hang it.
constexpr int MAX_COMPONENT_DEPTH = 15;
// Composites that fan out (each made of copies of the one before) unfold to a drawing that
// doubles at every level: past this many elements, far beyond what a glyph table can hold,
// no more components are drawn in. The font compiler refuses such glyphs by name.
constexpr std::size_t MAX_DRAWN_ELEMENTS = std::size_t{1} << 18;

}  // namespace

namespace {
// Set once at program start, read from every thread.
std::atomic<Inker> INKER{nullptr};
}  // namespace

void set_inker(Inker f) { INKER.store(f, std::memory_order_release); }
Inker inker() { return INKER.load(std::memory_order_acquire); }

BezPath Layer::outline() const {
    BezPath path;
    if (ink) {
        if (const Inker f = inker()) {
            for (const auto& c : f(*this).contours) c.append_to(path);
            return path;
        }
    }
    for (const auto& c : contours) c.append_to(path);
    return path;
}

void Layer::transform(const Affine& t) {
    for (auto& c : contours) {
        for (auto& n : c.nodes) {
            const Point p = t.apply(n.pos());
            n.x = p.x;
            n.y = p.y;
        }
    }
    for (auto& c : components) c.xform = t * c.xform;
    for (auto& a : anchors) {
        const Point p = t.apply({a.x, a.y});
        a.x = p.x;
        a.y = p.y;
    }
}

namespace {
// Halves away from zero; a negative zero becomes zero, so that files never carry "-0".
double whole(double v) { return std::round(v) + 0.0; }
}  // namespace

void Contour::round_nodes() {
    for (auto& n : nodes) {
        n.x = whole(n.x);
        n.y = whole(n.y);
    }
}

void Layer::round_nodes(int steps_per_unit) {
    const double steps = steps_per_unit;
    for (auto& c : contours) {
        if (steps_per_unit == 1) {
            c.round_nodes();
            continue;
        }
        for (auto& n : c.nodes) {
            n.x = whole(n.x * steps) / steps;
            n.y = whole(n.y * steps) / steps;
        }
    }
}

void Layer::round_coordinates() {
    round_nodes();
    for (auto& a : anchors) {
        a.x = whole(a.x);
        a.y = whole(a.y);
    }
    width = whole(width);
}

void Layer::transform_backdrop(const Affine& t) {
    if (image) image->follow(t);
    if (scan_xform) scan_xform = t * *scan_xform;
}

void Layer::transform_all(const Affine& t, bool backdrop_follows) {
    transform(t);
    if (backdrop_follows) transform_backdrop(t);
}

void Font::append_layer_path(const Layer& layer, std::string_view master_id, const Affine& t, int depth,
                             BezPath& out) const {
    transform_path_into(layer.outline(), t, out);
    if (depth > MAX_COMPONENT_DEPTH) return;
    for (const auto& c : layer.components) {
        if (out.elements.size() > MAX_DRAWN_ELEMENTS) return;
        const Glyph* base = glyph(c.base);
        if (!base) continue;
        auto it = base->layers.find(master_id);
        if (it == base->layers.end()) continue;
        // A smart glyph is drawn at the component's values, from its poles in this master.
        if (base->smart.varies())
            if (auto drawn = smart_drawing(*base, master_id, c.piece)) {
                append_layer_path(*drawn, master_id, t * c.xform, depth + 1, out);
                continue;
            }
        append_layer_path(it->second, master_id, t * c.xform, depth + 1, out);
    }
}

BezPath Font::layer_path(const Layer& layer, std::string_view master_id) const {
    BezPath out;
    append_layer_path(layer, master_id, Affine::identity(), 0, out);
    return out;
}

BezPath Font::glyph_path(std::string_view glyph_name, std::string_view master_id) const {
    const Glyph* g = glyph(glyph_name);
    if (!g) return {};
    auto it = g->layers.find(master_id);
    if (it == g->layers.end()) return {};
    return layer_path(it->second, master_id);
}

}  // namespace quillery::model
