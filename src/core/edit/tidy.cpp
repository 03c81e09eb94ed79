// Contour directions, tidying of knots, decomposition of components, sliver removal.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/edit/internal.h"
#include "core/model/model.h"

namespace quillery::edit {

using namespace detail;

namespace {

// A node closer than this to another contour's outline lies on it.
constexpr double ON_OUTLINE = 1e-6;

struct Outline {
    std::vector<geom::PathSeg> segs;
    std::vector<geom::Rect> boxes;
};

bool on_outline(const Outline& o, Point p) {
    for (std::size_t k = 0; k < o.segs.size(); ++k) {
        const geom::Rect& b = o.boxes[k];
        if (p.x < b.x0 - ON_OUTLINE || p.x > b.x1 + ON_OUTLINE || p.y < b.y0 - ON_OUTLINE || p.y > b.y1 + ON_OUTLINE)
            continue;
        if (geom::nearest(o.segs[k], p, 1e-12).distance_sq <= ON_OUTLINE * ON_OUTLINE) return true;
    }
    return false;
}

}  // namespace

void correct_directions(model::Layer& layer) {
    auto& cs = layer.contours;
    std::vector<geom::BezPath> paths;
    paths.reserve(cs.size());
    for (const auto& c : cs) paths.push_back(c.path());
    // The nesting test reads the winding of the other contours at a node of this one. On another
    // contour's outline (contours that touch, pieces cut along one line) that winding says only
    // which way the edge faces, so such nodes give way to the next one that lies off them.
    std::vector<Outline> outlines(cs.size());
    for (std::size_t j = 0; j < cs.size(); ++j) {
        if (!cs[j].closed) continue;
        outlines[j].segs = geom::segments(paths[j]);
        for (const auto& s : outlines[j].segs) outlines[j].boxes.push_back(geom::bbox(s));
    }
    auto off_others = [&](std::size_t i, Point p) {
        for (std::size_t j = 0; j < cs.size(); ++j)
            if (j != i && cs[j].closed && on_outline(outlines[j], p)) return false;
        return true;
    };
    // Contours are turned in place: the tests below read only the paths taken first and the
    // contours' closed flags, which turning leaves alone.
    for (std::size_t i = 0; i < cs.size(); ++i) {
        auto& c = cs[i];
        if (!c.closed || c.nodes.empty()) continue;
        const auto first = std::find_if(c.nodes.begin(), c.nodes.end(),
                                        [](const model::Node& n) { return model::is_on_curve(n.kind); });
        // A ring of handles only has no point to test: it is left as it is.
        if (first == c.nodes.end()) continue;
        Point test = first->pos();
        for (auto it = first; it != c.nodes.end(); ++it) {
            if (!model::is_on_curve(it->kind)) continue;
            if (off_others(i, it->pos())) {
                test = it->pos();
                break;
            }
        }
        std::size_t depth = 0;
        for (std::size_t j = 0; j < cs.size(); ++j)
            if (j != i && cs[j].closed && geom::winding(paths[j], test) != 0) ++depth;
        const double area = geom::signed_area(paths[i]);
        const bool want_positive = depth % 2 == 0;
        if ((area > 0) != want_positive) c.reverse();
    }
    std::vector<double> areas(cs.size());
    for (std::size_t i = 0; i < cs.size(); ++i) areas[i] = std::fabs(geom::signed_area(paths[i]));
    std::vector<std::size_t> order(cs.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return areas[a] > areas[b]; });
    std::vector<model::Contour> sorted;
    sorted.reserve(cs.size());
    for (std::size_t i : order) sorted.push_back(std::move(cs[i]));
    cs = std::move(sorted);
}

std::size_t tidy_contour_with(model::Contour& contour, bool remove_reversed) {
    auto knots = to_knots(contour);
    std::size_t n = knots.size();
    const bool closed = contour.closed;
    const std::size_t segs = closed ? n : (n == 0 ? 0 : n - 1);
    for (std::size_t k = 0; k < segs; ++k) {
        Knot& s = knots[k];
        Knot& e = knots[(k + 1) % n];
        const Point P0 = s.pos(), P1 = e.pos(), f = P1 - P0;
        const double g = len(f);
        if (remove_reversed && g > 1e-9) {
            if (s.handle_out) {
                const Point h = *s.handle_out - P0;
                const double hl = len(h);
                if (hl > 1e-9 && geom::dot(h, f) / (hl * g) < -0.5) s.handle_out.reset();
            }
            if (e.handle_in) {
                const Point h = *e.handle_in - P1;
                const double hl = len(h);
                if (hl > 1e-9 && geom::dot(h, f) / (hl * g) > 0.5) e.handle_in.reset();
            }
        }
        auto useless = [&](const std::optional<Point>& H, Point own) {
            if (!H || len(*H - own) < 0.5) return true;
            if (g < 1e-9) return false;
            const double t = geom::dot(*H - P0, f) / (g * g);
            return t >= -0.01 && t <= 1.01 && std::fabs(geom::cross(*H - P0, f)) / g < 0.75;
        };
        if (useless(s.handle_out, P0) && useless(e.handle_in, P1)) {
            s.handle_out.reset();
            e.handle_in.reset();
        }
    }
    std::size_t removed = 0;
    while (knots.size() > 2) {
        n = knots.size();
        std::optional<std::size_t> found;
        auto removable = [&](std::size_t k) {
            const Knot& K = knots[k];
            const Knot& Pv = knots[(k + n - 1) % n];
            const Knot& Nx = knots[(k + 1) % n];
            const Point P = K.pos(), A = Pv.pos(), B = Nx.pos();
            if (len(P - A) < 1.5) return true;
            if (K.handle_in || K.handle_out || Pv.handle_out || Nx.handle_in) return false;
            const Point ab = B - A;
            const double l = len(ab);
            const double dist = l < 1e-9 ? len(P - A) : std::fabs(geom::cross(P - A, ab)) / l;
            return dist < 0.5 && geom::dot(P - A, ab) > 0 && geom::dot(P - B, ab) < 0;
        };
        const std::size_t lo = closed ? 0 : 1, hi = closed ? n : n - 1;
        for (std::size_t k = lo; k < hi; ++k)
            if (removable(k)) {
                found = k;
                break;
            }
        if (!found) break;
        const std::size_t k = *found;
        // The predecessor inherits the outgoing handle (or its absence) of the removed knot.
        knots[(k + n - 1) % n].handle_out = knots[k].handle_out;
        knots.erase(knots.begin() + static_cast<std::ptrdiff_t>(k));
        ++removed;
    }
    rebuild(contour, knots);
    contour.detect_smooth();
    return removed;
}

void decompose(const model::Font& font, model::Layer& layer, std::string_view master_id) {
    const auto comps = std::move(layer.components);
    layer.components.clear();
    for (const auto& comp : comps) {
        const auto gi = font.glyph_index(comp.base);
        if (!gi) continue;
        const auto& layers = font.glyphs[*gi].layers;
        const auto it = layers.find(master_id);
        if (it == layers.end()) continue;
        const auto path = geom::transform(font.layer_path(it->second, master_id), comp.xform);
        for (auto& c : model::Contour::from_path_elements(path.elements)) layer.contours.push_back(std::move(c));
    }
}

void drop_sliver_contours(std::vector<model::Contour>& contours) {
    std::erase_if(contours, [](const model::Contour& c) {
        const auto on = std::count_if(c.nodes.begin(), c.nodes.end(),
                                      [](const model::Node& n) { return model::is_on_curve(n.kind); });
        return on < 2 || !(std::fabs(c.area()) > 0.5);
    });
}

void drop_degenerate_contours(std::vector<model::Contour>& contours) {
    std::erase_if(contours, [](const model::Contour& contour) {
        const auto on_curve = std::count_if(contour.nodes.begin(), contour.nodes.end(),
                                            [](const model::Node& n) { return n.kind != model::NodeKind::Off; });
        return on_curve < (contour.closed ? 2 : 1);
    });
}

}  // namespace quillery::edit
