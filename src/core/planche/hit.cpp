// Which board item lies under a point, and whether a path passes near one.
#include <cmath>

#include "core/model/font.h"
#include "core/planche/planche.h"

namespace quillery::board {

namespace {

// Curves are measured to the nearest point within this many units.
constexpr double curve_accuracy = 0.5;

double line_distance_sq(geom::Point a, geom::Point b, geom::Point p) {
    const geom::Point ab = b - a;
    const double len_sq = geom::length_sq(ab);
    if (len_sq == 0.0) return geom::length_sq(p - a);
    double t = geom::dot(p - a, ab) / len_sq;
    t = std::fmin(std::fmax(t, 0.0), 1.0);
    return geom::length_sq(p - geom::lerp(a, b, t));
}

bool in_box(const geom::Rect& r, geom::Point p, double grow) {
    return r.x0 - grow <= p.x && p.x < r.x1 + grow && r.y0 - grow <= p.y && p.y < r.y1 + grow;
}

}  // namespace

bool path_near(const geom::BezPath& path, geom::Point point, double distance) {
    const double limit = distance * distance;
    geom::SegmentIter it(path);
    geom::PathSeg seg;
    while (it.next(seg)) {
        const double d = seg.kind == geom::PathSeg::Kind::Line ? line_distance_sq(seg.p[0], seg.p[1], point)
                                                               : geom::nearest(seg, point, curve_accuracy).distance_sq;
        if (d <= limit) return true;
    }
    return false;
}

int segment_winding(const geom::BezPath& path, geom::Point point) {
    int sum = 0;
    geom::SegmentIter it(path);
    geom::PathSeg seg;
    while (it.next(seg)) sum += geom::winding(seg, point);
    return sum;
}

bool item_locked(const BoardItem& item) {
    return std::visit([](const auto& it) { return it.locked; }, item);
}

std::optional<std::size_t> item_at(const model::Font& font, const std::vector<BoardItem>& items, geom::Point p,
                                   double t) {
    for (std::size_t i = items.size(); i-- > 0;) {
        const BoardItem& item = items[i];
        if (item_locked(item)) continue;
        bool hit = false;
        if (const auto* d = std::get_if<Drawing>(&item)) {
            const geom::BezPath filled = d->layer.outline();
            hit = segment_winding(filled, p) != 0 || path_near(filled, p, t);
            if (!hit) {
                geom::BezPath all;
                for (const model::Contour& c : d->layer.contours) c.append_to(all);
                hit = path_near(all, p, t);
            }
            if (!hit) {
                // Tiny drawings are hit anywhere in their box grown by the tolerance.
                const auto r = bounds(item, font);
                hit = r && r->width() * r->height() < (4 * t) * (4 * t) && in_box(*r, p, t);
            }
        } else if (const auto* s = std::get_if<Staff>(&item)) {
            for (double line : {s->descender, 0.0, s->x_height, s->cap_height, s->ascender}) {
                if (std::abs(p.y - (s->y + line)) <= t && s->x - t <= p.x && p.x <= s->x + s->width + t) {
                    hit = true;
                    break;
                }
            }
        } else if (const auto* g = std::get_if<model::Guide>(&item)) {
            const double a = g->angle * M_PI / 180.0;
            // A hair of slack: cos(90°) is not exactly 0 in floating point.
            hit = std::abs((p.x - g->x) * std::sin(a) - (p.y - g->y) * std::cos(a)) <= t + 1e-9;
        } else {
            const auto r = bounds(item, font);
            hit = r && in_box(*r, p, t / 2);
        }
        if (hit) return i;
    }
    return std::nullopt;
}

}  // namespace quillery::board
