// The outlines of a build: the glyph order, every glyph's cubic contours converted to
// quadratics, components kept or drawn in, and the character map read from the glyphs.
#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>

#include <fmt/format.h>

#include "core/compile/builder.h"
#include "core/lang/lang.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"

namespace quillery::compile::detail {

using geom::Point;

namespace {

// One closed contour as drawn: its path elements, and its smooth on-curve points.
struct DrawnContour {
    std::vector<model::PathEl> els;
    std::vector<Point> smooth;
};

// The control point of the quadratic that a cubic raises exactly (its handles two thirds of
// the way to one point), none for any other cubic.
std::optional<Point> raised_control(const Cubic& c) {
    const Point a = c[0] + (c[1] - c[0]) * 1.5;
    const Point b = c[3] + (c[2] - c[3]) * 1.5;
    double scale = 1.0;
    for (const Point& p : c) scale = std::max({scale, std::abs(p.x), std::abs(p.y)});
    if (!(geom::distance(a, b) <= 1e-9 * scale)) return std::nullopt;
    return (a + b) * 0.5;
}

// Each cubic element in all masters at once: the quadratic it raises when it raises one in
// every master, else the splines of the conversion, with the same number of points.
std::optional<std::vector<std::vector<Point>>> element_splines(const std::vector<Cubic>& curves, double tolerance,
                                                               bool& quadratic) {
    std::vector<std::vector<Point>> exact;
    for (const Cubic& c : curves) {
        auto q = raised_control(c);
        if (!q) break;
        exact.push_back({c[0], *q, c[3]});
    }
    quadratic = exact.size() == curves.size();
    if (quadratic) return exact;
    return curves_to_quadratic(curves, tolerance);
}

// The on-curve points between two quadratic pieces that lie halfway between their
// off-curve neighbours in every master and are not drawn smooth: the points TrueType implies,
// which the readers of quadratic outlines draw on the curve. They are left out of all masters,
// so a font drawn in quadratic curves keeps the points it was drawn with. `joins` marks the
// points between two quadratic pieces.
void drop_implied(std::vector<QContour>& qs, const std::vector<bool>& joins,
                  const std::vector<const DrawnContour*>& masters) {
    const std::size_t n = qs.front().points.size();
    if (n < 3) return;
    std::vector<bool> drop(n, false);
    bool any = false;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t prev = (i + n - 1) % n, next = (i + 1) % n;
        if (!joins[i] || !qs.front().on[i] || qs.front().on[prev] || qs.front().on[next]) continue;
        drop[i] = true;
        for (std::size_t m = 0; m < qs.size() && drop[i]; ++m) {
            const QContour& q = qs[m];
            const Point mid = (q.points[prev] + q.points[next]) * 0.5;
            const double scale = std::max({1.0, std::abs(mid.x), std::abs(mid.y)});
            const auto& smooth = masters[m]->smooth;
            drop[i] = geom::distance(q.points[i], mid) <= 1e-9 * scale &&
                      std::find(smooth.begin(), smooth.end(), q.points[i]) == smooth.end();
        }
        any = any || drop[i];
    }
    if (!any) return;
    for (auto& q : qs) {
        QContour kept;
        for (std::size_t i = 0; i < n; ++i)
            if (!drop[i]) {
                kept.points.push_back(q.points[i]);
                kept.on.push_back(q.on[i]);
            }
        q = std::move(kept);
    }
}

// One closed contour of path elements per master to quadratic contours that keep the start point
// first. The masters' contours have the same elements; each cubic is converted in all of them at
// once, so that the splines keep the same points and the masters stay compatible.
std::vector<QContour> quadratic_contours(const std::vector<const DrawnContour*>& drawn, double tolerance,
                                         const std::string& glyph) {
    std::vector<const std::vector<model::PathEl>*> masters;
    for (const DrawnContour* d : drawn) masters.push_back(&d->els);
    using K = model::PathEl::Kind;
    const std::size_t n = masters.size();
    std::vector<QContour> qs(n);
    std::vector<Point> cur(n);
    // Per point: the piece that reaches it is quadratic (`in`), the piece that leaves it too (`out`).
    std::vector<bool> in, out;
    auto push = [&](std::size_t m, Point p, bool on) {
        qs[m].points.push_back(p);
        qs[m].on.push_back(on);
    };
    // A piece of `count` points placed after the current point.
    auto placed = [&](std::size_t count, bool quadratic_piece) {
        if (!out.empty()) out.back() = quadratic_piece;
        for (std::size_t i = 0; i < count; ++i) {
            in.push_back(quadratic_piece && i + 1 == count);
            out.push_back(false);
        }
    };
    const auto& first = *masters.front();
    for (std::size_t e = 0; e < first.size(); ++e) {
        switch (first[e].kind) {
        case K::MoveTo:
            for (std::size_t m = 0; m < n; ++m) push(m, cur[m] = (*masters[m])[e].p[0], true);
            in.push_back(false);
            out.push_back(false);
            break;
        case K::LineTo:
            for (std::size_t m = 0; m < n; ++m) push(m, cur[m] = (*masters[m])[e].p[0], true);
            placed(1, false);
            break;
        case K::QuadTo:
            for (std::size_t m = 0; m < n; ++m) {
                push(m, (*masters[m])[e].p[0], false);
                push(m, cur[m] = (*masters[m])[e].p[1], true);
            }
            placed(2, true);
            break;
        case K::CubicTo: {
            std::vector<Cubic> curves;
            for (std::size_t m = 0; m < n; ++m) {
                const auto& el = (*masters[m])[e];
                curves.push_back(Cubic{cur[m], el.p[0], el.p[1], el.p[2]});
            }
            bool quadratic = false;
            auto s = element_splines(curves, tolerance, quadratic);
            if (!s) throw fault(Error::Kind::curve_not_quadratic, glyph);
            for (std::size_t m = 0; m < n; ++m) {
                const auto& pts = (*s)[m];
                for (std::size_t i = 1; i + 1 < pts.size(); ++i) push(m, pts[i], false);
                push(m, cur[m] = (*masters[m])[e].p[2], true);
            }
            placed((*s)[0].size() - 1, quadratic);
            break;
        }
        case K::ClosePath: break;
        }
    }
    // The last point closes on the start point, which TrueType contours imply.
    if (qs.front().points.size() > 1 && qs.front().on.back()) {
        for (auto& q : qs) {
            q.points.pop_back();
            q.on.pop_back();
        }
        in.front() = in.back();
        in.pop_back();
        out.pop_back();
    }
    std::vector<bool> joins(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) joins[i] = in[i] && out[i];
    drop_implied(qs, joins, drawn);
    for (auto& q : qs) {
        // TrueType fills clockwise outlines: reverse, keeping the start point first.
        std::reverse(q.points.begin() + 1, q.points.end());
        std::vector<bool> on(q.on.size());
        on[0] = q.on[0];
        for (std::size_t i = 1; i < q.on.size(); ++i) on[i] = q.on[q.on.size() - i];
        q.on = std::move(on);
    }
    return qs;
}

QContour quadratic_contour(const DrawnContour& drawn, double tolerance, const std::string& glyph) {
    return quadratic_contours({&drawn}, tolerance, glyph).front();
}

// The path elements of one closed contour of a glyph; none for an open contour, which is not filled.
std::optional<DrawnContour> closed_elements(const ufo::UfoGlyph& g, const ufo::UfoContour& c) {
    for (const auto& p : c.points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            throw fault(Error::Kind::coordinate_not_finite, g.name);
    auto els = ufo::contour_elements(c);
    if (!els) throw fault(Error::Kind::unreadable_contour, g.name);
    if (els->empty() || els->back().kind != model::PathEl::Kind::ClosePath) return std::nullopt;  // open: not filled
    DrawnContour out{std::move(*els), {}};
    for (const auto& p : c.points)
        if (p.smooth && p.type != ufo::PointType::off) out.smooth.push_back({p.x, p.y});
    return out;
}

bool same_shape(const std::vector<DrawnContour>& a, const std::vector<DrawnContour>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t c = 0; c < a.size(); ++c) {
        if (a[c].els.size() != b[c].els.size()) return false;
        for (std::size_t e = 0; e < a[c].els.size(); ++e)
            if (a[c].els[e].kind != b[c].els[e].kind) return false;
    }
    return true;
}

QContour transformed(const QContour& c, const geom::Affine& t) {
    QContour out = c;
    for (auto& p : out.points) p = t.apply(p);
    return out;
}

bool f2dot14_overflow(const geom::Affine& t) {
    for (double v : {t.a, t.b, t.c, t.d})
        if (!(v >= -2.0 && v <= F2DOT14_MAX)) return true;
    return false;
}

std::size_t count_own(const std::vector<QContour>& contours) {
    std::size_t n = 0;
    for (const auto& c : contours) n += c.points.size();
    return n;
}

// The glyphs of a layer with their converted contours, drawn through their components.
//
// The points of each glyph's whole drawing, components placed, are counted once per glyph and
// saturated past the bound: composites that fan out (each made of copies of the one before)
// double at every level, and must be refused, or skipped where they draw nothing, without being
// drawn.
class LayerDrawing {
public:
    LayerDrawing(const ufo::UfoLayer& layer, std::vector<std::vector<QContour>> own,
                 std::unordered_map<std::string_view, std::size_t> index)
        : layer_(layer), own_(std::move(own)), index_(std::move(index)), drawn_points_(layer.glyphs.size(), unknown) {}

    const std::vector<QContour>& own(std::string_view name) const { return own_[index_.at(name)]; }
    std::optional<std::size_t> find(std::string_view name) const {
        auto it = index_.find(name);
        return it != index_.end() ? std::optional(it->second) : std::nullopt;
    }

    std::size_t count_points(std::size_t i, int depth) {
        std::size_t& memo = drawn_points_[i];
        if (memo == counting) throw fault(Error::Kind::components_in_cycle, layer_.glyphs[i].name);
        if (memo != unknown) return memo;
        if (depth > MAX_COMPONENT_DEPTH) throw nested_too_deep(layer_.glyphs[i].name);
        memo = counting;
        std::size_t n = 0;
        for (const auto& c : own_[i]) n += c.points.size();
        for (const auto& c : layer_.glyphs[i].components) {
            if (n > MAX_DRAWN_POINTS) break;
            if (auto it = index_.find(c.base); it != index_.end()) n += count_points(it->second, depth + 1);
        }
        return memo = std::min(n, MAX_DRAWN_POINTS + 1);
    }

    // The points that drawing `bases` in would add.
    std::size_t placed_points(const std::vector<ComponentRef>& bases) {
        std::size_t n = 0;
        for (const auto& c : bases) {
            if (auto it = index_.find(c.base); it != index_.end()) n += count_points(it->second, 1);
            if (n > MAX_DRAWN_POINTS) break;
        }
        return n;
    }

    // The whole drawing of a glyph, components included, as contours; bases that draw nothing
    // are not visited.
    void decompose(std::string_view base, const geom::Affine& t, int depth, std::vector<QContour>& out) {
        auto it = index_.find(base);
        if (it == index_.end()) return;
        if (depth > MAX_COMPONENT_DEPTH) throw nested_too_deep(base);
        if (count_points(it->second, depth) == 0) return;
        for (const auto& c : own_[it->second]) out.push_back(transformed(c, t));
        for (const auto& c : layer_.glyphs[it->second].components) {
            const double* x = c.xform;
            decompose(c.base, t * geom::Affine{x[0], x[1], x[2], x[3], x[4], x[5]}, depth + 1, out);
        }
    }

private:
    static constexpr std::size_t unknown = SIZE_MAX, counting = SIZE_MAX - 1;
    const ufo::UfoLayer& layer_;
    std::vector<std::vector<QContour>> own_;
    std::unordered_map<std::string_view, std::size_t> index_;
    std::vector<std::size_t> drawn_points_;
};

// No .notdef in the sources: a box with a counter, half an em wide.
TtGlyph made_notdef(const FontInfo& info) {
    TtGlyph g;
    g.name = ".notdef";
    double width = static_cast<double>(font_round(info.upm * 0.5));
    double stroke = static_cast<double>(font_round(info.upm * 0.05));
    double asc = static_cast<double>(font_round(info.ascender));
    double desc = static_cast<double>(font_round(info.descender));
    g.width = width;
    // Outer clockwise, counter anticlockwise (TrueType directions).
    g.contours.push_back({{{stroke, desc}, {stroke, asc}, {width - stroke, asc}, {width - stroke, desc}}, {true, true, true, true}});
    g.contours.push_back({{{2 * stroke, desc + stroke}, {width - 2 * stroke, desc + stroke}, {width - 2 * stroke, asc - stroke}, {2 * stroke, asc - stroke}},
                          {true, true, true, true}});
    return g;
}

// A glyph's components: those whose base is in the binary are kept, the others drawn in. A glyph
// that mixes contours and components, or whose components TrueType cannot scale or turn as
// wanted, is drawn whole.
void resolve_components(TtGlyph& g, const ufo::UfoGlyph& src, LayerDrawing& drawing,
                        const std::unordered_map<std::string_view, std::size_t>& gid, bool drawn_whole) {
    std::vector<ComponentRef> kept;
    for (const auto& c : src.components) {
        const double* x = c.xform;
        geom::Affine t{x[0], x[1], x[2], x[3], x[4], x[5]};
        for (std::size_t k = 0; k < 6; ++k)
            if (!std::isfinite(x[k]))
                throw fault(Error::Kind::transform_not_finite, g.name);
        auto base = drawing.find(c.base);
        if (!base) continue;  // a missing base draws nothing
        if (!gid.contains(c.base)) {
            // A base kept out of the binary is drawn in.
            if (count_own(g.contours) + drawing.count_points(*base, 1) > MAX_DRAWN_POINTS) throw too_many_points(g.name);
            drawing.decompose(c.base, t, 1, g.contours);
            continue;
        }
        kept.push_back({c.base, t});
    }
    bool overflow = std::any_of(kept.begin(), kept.end(), [](const ComponentRef& c) { return f2dot14_overflow(c.xform); });
    if (drawn_whole) overflow = true;
    // TrueType glyphs are either contours or components: a mixed glyph is drawn whole.
    if (!kept.empty() && (!g.contours.empty() || overflow)) {
        if (count_own(g.contours) + drawing.placed_points(kept) > MAX_DRAWN_POINTS) throw too_many_points(g.name);
        for (const auto& c : kept) drawing.decompose(c.base, c.xform, 1, g.contours);
        kept.clear();
    }
    g.components = std::move(kept);
}

}  // namespace

std::vector<QContour> glyph_contours(const ufo::UfoGlyph& g, double tolerance) {
    std::vector<QContour> out;
    for (const auto& c : g.contours)
        if (auto els = closed_elements(g, c)) out.push_back(quadratic_contour(*els, tolerance, g.name));
    return out;
}

// A source whose elements differ from the first present one's is converted alone: it will not
// take part in the glyph's variations.
std::vector<std::vector<QContour>> glyph_contours_joint(const std::vector<const ufo::UfoGlyph*>& sources, double tolerance) {
    std::vector<std::vector<QContour>> out(sources.size());
    std::vector<std::vector<DrawnContour>> elements(sources.size());
    for (std::size_t s = 0; s < sources.size(); ++s) {
        const ufo::UfoGlyph* g = sources[s];
        if (!g) continue;
        for (const auto& c : g->contours)
            if (auto els = closed_elements(*g, c)) elements[s].push_back(std::move(*els));
    }
    std::optional<std::size_t> lead;
    std::vector<std::size_t> together, alone;
    for (std::size_t s = 0; s < sources.size(); ++s) {
        if (!sources[s]) continue;
        if (!lead) lead = s;
        (same_shape(elements[*lead], elements[s]) ? together : alone).push_back(s);
    }
    if (!lead) return out;
    const std::string& name = sources[*lead]->name;
    for (std::size_t c = 0; c < elements[*lead].size(); ++c) {
        std::vector<const DrawnContour*> masters;
        for (std::size_t s : together) masters.push_back(&elements[s][c]);
        auto qs = quadratic_contours(masters, tolerance, name);
        for (std::size_t k = 0; k < together.size(); ++k) out[together[k]].push_back(std::move(qs[k]));
    }
    for (std::size_t s : alone)
        for (const auto& els : elements[s]) out[s].push_back(quadratic_contour(els, tolerance, name));
    return out;
}

const ufo::UfoLayer& Build::drawn_layer() const {
    static const ufo::UfoLayer empty_layer;
    const ufo::UfoLayer* layer = source_layer ? source_layer : ufo.layers.empty() ? nullptr : &ufo.layers.front();
    return layer ? *layer : empty_layer;
}

std::vector<const ufo::UfoGlyph*> Build::glyph_order() const {
    const ufo::UfoLayer* layer = &drawn_layer();

    // Glyph order: .notdef, the source's order without the glyphs it keeps out of the binary,
    // then the glyphs the order forgets, by name.
    std::set<std::string, std::less<>> skip;
    if (const auto* s = ufo.lib.find("public.skipExportGlyphs"); s && s->is_array())
        for (const auto& item : s->items)
            if (item.is_string()) skip.insert(item.text);
    std::vector<const ufo::UfoGlyph*> order;
    std::set<std::string, std::less<>> placed{".notdef"};
    order.push_back(skip.contains(".notdef") ? nullptr : layer->find(".notdef"));
    if (forced_order) {
        placed.clear();
        order.clear();
        for (std::size_t i = 0; i < forced_order->size(); ++i) order.push_back(layer->find((*forced_order)[i]));
        if (!order.empty() && synthesized_notdef) order.front() = nullptr;
    } else if (const auto* o = ufo.lib.find("public.glyphOrder"); o && o->is_array())
        for (const auto& item : o->items) {
            if (!item.is_string() || skip.contains(item.text)) continue;
            const auto* g = layer->find(item.text);
            if (g && placed.insert(g->name).second) order.push_back(g);
        }
    if (!forced_order)
        for (const auto& g : layer->glyphs)
            if (!skip.contains(g.name) && placed.insert(g.name).second) order.push_back(&g);
    if (order.size() > 0xFFFF) throw table_fault(Error::Kind::too_many_glyphs, "maxp");
    return order;
}

// The glyphs in binary order with their names, code points and anchors only: what the feature
// code is made and compiled from.
std::vector<TtGlyph> Build::named_glyphs(const std::vector<const ufo::UfoGlyph*>& order) const {
    std::vector<TtGlyph> out(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        TtGlyph& g = out[i];
        if (const ufo::UfoGlyph* src = order[i]) {
            g.name = src->name;
            g.unicodes = src->unicodes;
            g.anchors = src->anchors;
        } else {
            g.name = i > 0 ? (*forced_order)[i] : ".notdef";
        }
    }
    return out;
}

void Build::outlines(const std::vector<const ufo::UfoGlyph*>& order) {
    const ufo::UfoLayer* layer = &drawn_layer();
    const double tolerance = QUADRATIC_MAX_ERROR_EM * info.upm;

    // Every glyph of the layer is converted: glyphs kept out of the binary may still be drawn
    // into others as decomposed components.
    std::unordered_map<std::string_view, std::size_t> layer_index;
    for (std::size_t i = 0; i < layer->glyphs.size(); ++i) layer_index.emplace(layer->glyphs[i].name, i);
    std::vector<std::vector<QContour>> own(layer->glyphs.size());
    parallel_for(layer->glyphs.size(), [&](std::size_t i) {
        if (converted)
            if (auto it = converted->find(layer->glyphs[i].name); it != converted->end()) {
                own[i] = it->second;
                return;
            }
        own[i] = glyph_contours(layer->glyphs[i], tolerance);
    });
    LayerDrawing drawing(*layer, std::move(own), std::move(layer_index));

    std::unordered_map<std::string_view, std::size_t> gid;
    for (std::size_t i = 0; i < order.size(); ++i)
        gid.emplace(i == 0 ? std::string_view(".notdef") : forced_order ? std::string_view((*forced_order)[i]) : std::string_view(order[i]->name), i);

    glyphs.resize(order.size());
    present.assign(order.size(), true);
    for (std::size_t i = 0; i < order.size(); ++i) {
        TtGlyph& g = glyphs[i];
        const ufo::UfoGlyph* src = order[i];
        if (!src && (i > 0 || (forced_order && !synthesized_notdef))) {
            // A sparse source without this glyph; the .notdef too, where the default master
            // draws its own: only a font that draws none everywhere gets the made one here.
            g.name = i > 0 ? (*forced_order)[i] : ".notdef";
            present[i] = false;
            continue;
        }
        if (!src) {
            g = made_notdef(info);
            continue;
        }
        g.name = src->name;
        g.width = src->width;
        g.unicodes = src->unicodes;
        g.anchors = src->anchors;
        g.contours = drawing.own(src->name);
        resolve_components(g, *src, drawing, gid, decomposed && decomposed->contains(g.name));
    }
    map_characters();
}

void Build::map_characters() {
    for (std::size_t i = 0; i < glyphs.size(); ++i)
        for (auto cp : glyphs[i].unicodes) {
            // U+FFFF would clash with the format 4 subtable's closing segment, and neither
            // it nor U+FFFE is a character a text can hold.
            if (cp == 0xFFFE || cp == 0xFFFF)
            {
                Error e = table_fault(Error::Kind::not_a_character, "cmap", {fmt::format("{:04X}", cp)});
                e.glyph = glyphs[i].name;
                throw e;
            }
            if (cp <= 0x10FFFF) cmap.emplace_back(cp, static_cast<std::uint16_t>(i));
        }
    std::stable_sort(cmap.begin(), cmap.end(), [](auto& a, auto& b) { return a.first < b.first; });
    cmap.erase(std::unique(cmap.begin(), cmap.end(), [](auto& a, auto& b) { return a.first == b.first; }), cmap.end());
}

}  // namespace quillery::compile::detail
