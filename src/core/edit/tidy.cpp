// Contour directions, tidying of knots, decomposition of components, sliver removal.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

#include "core/edit/internal.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::edit {

using namespace detail;

namespace {

// A node closer than this to another contour's outline lies on it.
constexpr double ON_OUTLINE = 1e-6;

// A contour's segments, indexed by horizontal bands so that the test of one point reads only
// the few segments near its height (a dense outline has as many bands as segments).
struct Outline {
    std::vector<geom::PathSeg> segs;
    std::vector<geom::Rect> boxes;
    geom::Rect box;  // the union of the segments' boxes
    double band_height = 0.0;
    std::vector<std::vector<std::uint32_t>> bands;
    std::vector<std::uint32_t> tall;  // segments spanning too many bands to be listed in each
    // The tall segments again, indexed by vertical columns for the on-outline test, which needs
    // only the segments near a point (a zigzag's teeth all span its height, but each only a
    // narrow width); those spanning too many columns as well are listed apart.
    double column_width = 0.0;
    std::vector<std::vector<std::uint32_t>> columns;
    std::vector<std::uint32_t> huge;
    // Beside tall segments, every segment indexed by vertical columns as well, with its mirror
    // image (x and y swapped): the winding about a point off the outline may then be read along
    // a vertical ray, which crosses only the segments of the point's column and the wide ones,
    // where a horizontal one would cross every tall segment (each tooth of a zigzag).
    double ray_width = 0.0;
    std::vector<std::vector<std::uint32_t>> ray_columns;
    std::vector<std::uint32_t> wide;
    std::vector<geom::PathSeg> mirrored;

    std::size_t band_of(double y) const {
        if (bands.size() <= 1) return 0;
        const double b = std::floor((y - box.y0) / band_height);
        if (!(b > 0.0)) return 0;
        return static_cast<std::size_t>(std::min(b, static_cast<double>(bands.size() - 1)));
    }
    std::size_t column_of(double x) const {
        if (columns.size() <= 1) return 0;
        const double c = std::floor((x - box.x0) / column_width);
        if (!(c > 0.0)) return 0;
        return static_cast<std::size_t>(std::min(c, static_cast<double>(columns.size() - 1)));
    }

    // The winding number of the outline around p: a ray from p crosses only segments that reach
    // p's height, and every one of them is listed in p's band or among the tall ones, so the
    // others need not be read (an outline of many nodes is otherwise read whole at every point).
    // A point known to lie off the outline has the same winding along any ray: the vertical one
    // is taken when p's column lists fewer segments than that.
    int winding(Point p, bool off_outline = false) const {
        const std::vector<std::uint32_t>& band = bands[band_of(p.y)];
        const Point end = segs.back().end(), start = segs.front().start();
        if (off_outline && !ray_columns.empty()) {
            const std::vector<std::uint32_t>& column = ray_columns[geom::BoxGrid::slot(p.x, box.x0, ray_width, ray_columns.size())];
            if (column.size() + wide.size() < band.size() + tall.size()) {
                // Mirrored, the ray towards +y becomes one towards +x, and the outline turns the
                // other way.
                const Point q{p.y, p.x};
                int w = 0;
                for (std::uint32_t k : column) w += geom::winding(mirrored[k], q);
                for (std::uint32_t k : wide) w += geom::winding(mirrored[k], q);
                if (!(end == start)) w += geom::winding(geom::PathSeg(geom::Line{{end.y, end.x}, {start.y, start.x}}), q);
                return -w;
            }
        }
        int w = 0;
        for (std::uint32_t k : band) w += geom::winding(segs[k], p);
        for (std::uint32_t k : tall) w += geom::winding(segs[k], p);
        if (!(end == start)) w += geom::winding(geom::PathSeg(geom::Line{end, start}), p);
        return w;
    }

    void index() {
        if (segs.empty()) return;
        box = boxes.front();
        for (const geom::Rect& b : boxes) box = box.union_with(b);
        constexpr std::size_t max_bands = 1 << 16, max_span = 64;
        std::size_t count = std::min(segs.size(), max_bands);
        band_height = (box.y1 - box.y0) / static_cast<double>(count);
        if (!(band_height > 0.0) || !std::isfinite(band_height)) count = 1;
        bands.assign(count, {});
        for (std::size_t k = 0; k < segs.size(); ++k) {
            const std::size_t b0 = band_of(boxes[k].y0 - ON_OUTLINE), b1 = band_of(boxes[k].y1 + ON_OUTLINE);
            if (b1 - b0 >= max_span) {
                tall.push_back(static_cast<std::uint32_t>(k));
                continue;
            }
            for (std::size_t b = b0; b <= b1; ++b) bands[b].push_back(static_cast<std::uint32_t>(k));
        }
        if (tall.empty()) return;
        std::size_t across = std::min(tall.size(), max_bands);
        column_width = (box.x1 - box.x0) / static_cast<double>(across);
        if (!(column_width > 0.0) || !std::isfinite(column_width)) across = 1;
        columns.assign(across, {});
        for (const std::uint32_t k : tall) {
            const std::size_t c0 = column_of(boxes[k].x0 - ON_OUTLINE), c1 = column_of(boxes[k].x1 + ON_OUTLINE);
            if (c1 - c0 >= max_span) {
                huge.push_back(k);
                continue;
            }
            for (std::size_t c = c0; c <= c1; ++c) columns[c].push_back(k);
        }
        index_ray_columns(max_bands, max_span);
    }

    void index_ray_columns(std::size_t max_columns, std::size_t max_span) {
        const std::size_t count = std::min(segs.size(), max_columns);
        ray_width = (box.x1 - box.x0) / static_cast<double>(count);
        if (!(ray_width > 0.0) || !std::isfinite(ray_width)) return;
        ray_columns.assign(count, {});
        mirrored.reserve(segs.size());
        for (std::size_t k = 0; k < segs.size(); ++k) {
            geom::PathSeg m = segs[k];
            for (Point& q : m.p) q = {q.y, q.x};
            mirrored.push_back(m);
            const std::size_t c0 = geom::BoxGrid::slot(boxes[k].x0 - ON_OUTLINE, box.x0, ray_width, count);
            const std::size_t c1 = geom::BoxGrid::slot(boxes[k].x1 + ON_OUTLINE, box.x0, ray_width, count);
            if (c1 - c0 >= max_span) {
                wide.push_back(static_cast<std::uint32_t>(k));
                continue;
            }
            for (std::size_t c = c0; c <= c1; ++c) ray_columns[c].push_back(static_cast<std::uint32_t>(k));
        }
    }
};

// Whether a point may lie inside or on an outline: the tests below need not look further
// for the many contours far from it.
bool near_box(const Outline& o, Point p) {
    return !o.segs.empty() && p.x >= o.box.x0 - ON_OUTLINE && p.x <= o.box.x1 + ON_OUTLINE &&
           p.y >= o.box.y0 - ON_OUTLINE && p.y <= o.box.y1 + ON_OUTLINE;
}

bool on_outline(const Outline& o, Point p) {
    if (!near_box(o, p)) return false;
    auto on = [&](std::uint32_t k) {
        const geom::Rect& b = o.boxes[k];
        if (p.x < b.x0 - ON_OUTLINE || p.x > b.x1 + ON_OUTLINE || p.y < b.y0 - ON_OUTLINE || p.y > b.y1 + ON_OUTLINE)
            return false;
        return geom::nearest(o.segs[k], p, 1e-12).distance_sq <= ON_OUTLINE * ON_OUTLINE;
    };
    for (std::uint32_t k : o.bands[o.band_of(p.y)])
        if (on(k)) return true;
    if (o.columns.empty()) return false;
    for (std::uint32_t k : o.columns[o.column_of(p.x)])
        if (on(k)) return true;
    for (std::uint32_t k : o.huge)
        if (on(k)) return true;
    return false;
}

// The closed contours' outlines, indexed (none for an open contour).
std::vector<Outline> indexed_outlines(const std::vector<model::Contour>& cs, const std::vector<geom::BezPath>& paths) {
    std::vector<Outline> outlines(cs.size());
    for (std::size_t j = 0; j < cs.size(); ++j) {
        if (!cs[j].closed) continue;
        outlines[j].segs = geom::segments(paths[j]);
        for (const auto& s : outlines[j].segs) outlines[j].boxes.push_back(geom::bbox(s));
        outlines[j].index();
    }
    return outlines;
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
    const std::vector<Outline> outlines = indexed_outlines(cs, paths);
    // A point is tested against the few contours whose box may hold it rather than against
    // every contour of the layer.
    std::vector<geom::Rect> boxes;
    boxes.reserve(outlines.size());
    geom::Rect area;
    for (const Outline& o : outlines) {
        boxes.push_back(o.segs.empty() ? geom::Rect{} : o.box);
        area = area.union_with(boxes.back());
    }
    area = {area.x0 - ON_OUTLINE, area.y0 - ON_OUTLINE, area.x1 + ON_OUTLINE, area.y1 + ON_OUTLINE};
    const geom::BoxGrid grid(boxes, area, ON_OUTLINE);
    auto off_others = [&](std::size_t i, Point p) {
        bool off = true;
        grid.visit(p, [&](std::size_t j) {
            if (j != i && on_outline(outlines[j], p)) off = false;
            return off;
        });
        return off;
    };
    // `off`: the point was found off the other outlines, so any ray gives its winding.
    auto depth_at = [&](std::size_t i, Point test, bool off) {
        std::size_t depth = 0;
        grid.visit(test, [&](std::size_t j) {
            if (j != i && near_box(outlines[j], test) && outlines[j].winding(test, off) != 0) ++depth;
            return true;
        });
        return depth;
    };
    // Every on-curve node off the other outlines tells whether the contour lies inside an odd
    // or an even number of others; the larger side wins, and a tie goes to the lowest of those
    // nodes, then the leftmost. Whole-unit coordinates can leave a contour crossing another by
    // a fraction of a unit (a counter's corner just outside the outline that holds it): a
    // reading that depends on which node comes first would turn it again on every correction.
    // Contours are turned in place: the tests read only the paths taken first and the
    // contours' closed flags, which turning leaves alone.
    for (std::size_t i = 0; i < cs.size(); ++i) {
        auto& c = cs[i];
        if (!c.closed || c.nodes.empty()) continue;
        const auto first = std::find_if(c.nodes.begin(), c.nodes.end(),
                                        [](const model::Node& n) { return model::is_on_curve(n.kind); });
        // A ring of handles only has no point to test: it is left as it is.
        if (first == c.nodes.end()) continue;
        std::size_t odd = 0, even = 0;
        std::optional<Point> lowest;
        bool lowest_odd = false;
        auto read = [&](Point p) {
            if (!off_others(i, p)) return;
            const bool is_odd = depth_at(i, p, true) % 2 == 1;
            ++(is_odd ? odd : even);
            if (!lowest || p.y < lowest->y || (p.y == lowest->y && p.x < lowest->x)) {
                lowest = p;
                lowest_odd = is_odd;
            }
        };
        for (auto it = first; it != c.nodes.end(); ++it)
            if (model::is_on_curve(it->kind)) read(it->pos());
        // Every node on another outline (a piece pressed against others on all its sides, as
        // whole units leave pieces that were a fraction of a unit apart): the middles of its
        // segments are read instead. When they too lie on other outlines, its lowest node, then
        // the leftmost, is read. None of these readings depends on where the contour starts or
        // which way it runs, so a second correction turns nothing.
        if (!lowest)
            for (const auto& s : outlines[i].segs) read(geom::eval(s, 0.5));
        bool inside_odd;
        if (lowest) {
            inside_odd = odd != even ? odd > even : lowest_odd;
        } else {
            Point low = first->pos();
            for (const auto& n : c.nodes)
                if (model::is_on_curve(n.kind) && (n.y < low.y || (n.y == low.y && n.x < low.x))) low = n.pos();
            inside_odd = depth_at(i, low, false) % 2 == 1;
        }
        const double area = geom::signed_area(paths[i]);
        const bool want_positive = !inside_odd;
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
        // A smart component becomes the drawing it shows, at its values.
        std::optional<model::Layer> drawn;
        if (font.glyphs[*gi].smart.varies()) drawn = model::smart_drawing(font.glyphs[*gi], master_id, comp.piece);
        const auto path = geom::transform(font.layer_path(drawn ? *drawn : it->second, master_id), comp.xform);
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
