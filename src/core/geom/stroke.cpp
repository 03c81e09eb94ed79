#include <cmath>
#include <numbers>

#include "core/geom/geom.h"
#include "core/geom/subpath.h"

namespace quillery::geom {

namespace {

Vec2 unit(Vec2 v) {
    double len = length(v);
    return len > 0.0 ? v * (1.0 / len) : Vec2{0, 0};
}

// Left normal of a direction (y up).
Vec2 left_of(Vec2 d) { return {-d.y, d.x}; }

Vec2 start_tangent(const PathSeg& s) {
    int n = s.kind == PathSeg::Kind::Line ? 2 : s.kind == PathSeg::Kind::Quad ? 3 : 4;
    for (int i = 1; i < n; ++i)
        if (!(s.p[i] == s.p[0])) return unit(s.p[i] - s.p[0]);
    return {0, 0};
}

Vec2 end_tangent(const PathSeg& s) {
    int n = s.kind == PathSeg::Kind::Line ? 2 : s.kind == PathSeg::Kind::Quad ? 3 : 4;
    for (int i = n - 2; i >= 0; --i)
        if (!(s.p[i] == s.p[n - 1])) return unit(s.p[n - 1] - s.p[i]);
    return {0, 0};
}

// The curve at a fixed signed distance to the left of a cubic, as a source for the fitter.
class OffsetSource final : public CurveSource {
public:
    OffsetSource(const CubicBez& c, double d) : c_(c), d_(d) {}
    Point point(double t) const override { return eval(c_, t) + normal(t) * d_; }
    Vec2 deriv(double t) const override {
        Vec2 v = geom::deriv(c_, t), a = deriv2(c_, t);
        double len2 = length_sq(v);
        if (!(len2 > 0.0)) return v;
        double len = std::sqrt(len2);
        // d/dt of the unit normal: the normal turns with the curvature, scaled by the speed.
        double k = cross(v, a) / (len2 * len);
        return v * (1.0 - d_ * k);
    }

private:
    Vec2 normal(double t) const {
        Vec2 v = geom::deriv(c_, t);
        if (length_sq(v) == 0.0) {
            // At a cusp of the source the normal is the limit from inside the curve.
            double u = t < 0.5 ? t + 1e-7 : t - 1e-7;
            v = geom::deriv(c_, u);
            if (length_sq(v) == 0.0) v = c_.p3 - c_.p0;
        }
        return left_of(unit(v));
    }

    CubicBez c_;
    double d_;
};

Point last_point(const BezPath& p) {
    if (p.empty()) return {};
    const PathEl& el = p.elements.back();
    switch (el.kind) {
        case PathEl::Kind::QuadTo: return el.p[1];
        case PathEl::Kind::CubicTo: return el.p[2];
        default: return el.p[0];
    }
}

// Appends a circular arc around `c` from angle a0 through a sweep (radians, positive counter-
// clockwise), as cubics of at most a quarter turn each.
void arc_to(BezPath& out, Point c, double r, double a0, double sweep) {
    int n = static_cast<int>(std::ceil(std::fabs(sweep) / (std::numbers::pi / 2) - 1e-9));
    if (n < 1) n = 1;
    double step = sweep / n;
    double k = 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i < n; ++i) {
        double s0 = a0 + step * i, s1 = s0 + step;
        Point p0{c.x + r * std::cos(s0), c.y + r * std::sin(s0)};
        Point p1{c.x + r * std::cos(s1), c.y + r * std::sin(s1)};
        Vec2 t0{-std::sin(s0), std::cos(s0)}, t1{-std::sin(s1), std::cos(s1)};
        out.curve_to(p0 + t0 * (k * r), p1 - t1 * (k * r), p1);
    }
}

class Stroker {
public:
    Stroker(const StrokeStyle& style, double tolerance)
        : style_(style), half_(style.width * 0.5), tol_(tolerance > 1e-6 ? tolerance : 1e-6) {}

    // One side of a run of segments: the offset at `side` (+1 left, −1 right) of each segment
    // with joins between them, appended to `out` after a MoveTo or a line to the first point.
    void side(const std::vector<PathSeg>& segs, double side, bool closed, BezPath& out, bool first_is_move) {
        double d = half_ * side;
        for (size_t i = 0; i < segs.size(); ++i) {
            const PathSeg& s = segs[i];
            Point start = s.start() + left_of(start_tangent(s)) * d;
            if (i == 0) {
                if (first_is_move) out.move_to(start);
                else if (!(last_point(out) == start)) out.line_to(start);
            }
            offset_segment(s, d, out);
            bool has_next = i + 1 < segs.size() || closed;
            if (has_next) join(s, segs[(i + 1) % segs.size()], d, out);
        }
    }

    void cap(Point p, Vec2 dir, Cap kind, BezPath& out) {
        // From the right side (p − n·h) round the end to the left side (p + n·h), dir pointing out.
        Vec2 n = left_of(dir);
        Point right = p - n * half_, left = p + n * half_;
        switch (kind) {
            case Cap::Butt: out.line_to(left); break;
            case Cap::Square:
                out.line_to(right + dir * half_);
                out.line_to(left + dir * half_);
                out.line_to(left);
                break;
            case Cap::Round: {
                double a0 = std::atan2(-n.y, -n.x);
                arc_to(out, p, half_, a0, std::numbers::pi);
                out.elements.back().p[2] = left;
                break;
            }
        }
    }

private:
    void offset_segment(const PathSeg& s, double d, BezPath& out) {
        if (s.kind == PathSeg::Kind::Line) {
            out.line_to(s.p[1] + left_of(start_tangent(s)) * d);
            return;
        }
        CubicBez c = s.to_cubic();
        OffsetSource src(c, d);
        std::optional<BezPath> fitted = fit_to_bezpath(src, tol_, FitLevel::Subdivide);
        Point end = c.p3 + left_of(end_tangent(s)) * d;
        if (!fitted) {
            out.line_to(end);
            return;
        }
        for (size_t i = 1; i < fitted->elements.size(); ++i) out.elements.push_back(fitted->elements[i]);
        out.elements.back().p[2] = end;
    }

    void join(const PathSeg& a, const PathSeg& b, double d, BezPath& out) {
        Vec2 t0 = end_tangent(a), t1 = start_tangent(b);
        Point p = a.end();
        Point from = p + left_of(t0) * d, to = p + left_of(t1) * d;
        double turn = cross(t0, t1);
        if (from == to) return;
        // The join is on the outside of the turn when the offset side is opposite to it.
        bool straight_on = std::fabs(turn) < 1e-12 && dot(t0, t1) > 0;
        bool reversal = std::fabs(turn) < 1e-12 && dot(t0, t1) <= 0;
        bool outside = reversal || (turn > 0) != (d > 0);
        if (straight_on) {
            out.line_to(to);
            return;
        }
        if (!outside) {
            // Inside a turn the two offsets cross; going through the centre keeps the outline
            // closed and the non-zero fill right.
            out.line_to(p);
            out.line_to(to);
            return;
        }
        switch (style_.join) {
            case Join::Bevel: out.line_to(to); break;
            case Join::Miter: {
                double cos_theta = dot(t0, t1);
                // Mitre length over half-width is 1 / cos(θ/2) = sqrt(2 / (1 + cos θ)).
                double ratio2 = 1.0 + cos_theta > 0.0 ? 2.0 / (1.0 + cos_theta) : 1e300;
                if (ratio2 <= style_.miter_limit * style_.miter_limit) {
                    Vec2 bis = unit(left_of(t0) + left_of(t1));
                    double len = std::fabs(d) * std::sqrt(ratio2);
                    out.line_to(p + bis * (d > 0 ? len : -len));
                }
                out.line_to(to);
                break;
            }
            case Join::Round: {
                Vec2 n0 = from - p, n1 = to - p;
                double a0 = std::atan2(n0.y, n0.x);
                double sweep = std::atan2(cross(n0, n1), dot(n0, n1));
                arc_to(out, p, half_, a0, sweep);
                out.elements.back().p[2] = to;
                break;
            }
        }
    }

    StrokeStyle style_;
    double half_;
    double tol_;
};

}  // namespace

BezPath stroke(const BezPath& path, const StrokeStyle& style, double tolerance) {
    BezPath out;
    if (!(style.width > 0.0) || !std::isfinite(style.width)) return out;
    Stroker stroker(style, tolerance);
    const auto& els = path.elements;
    size_t i = 0;
    Point cur{};
    std::vector<PathSeg> segs, back;
    while (i < els.size()) {
        // A segment that does not move has no direction.
        const auto [start, last, closed] = detail::read_subpath(els, i, cur, segs, [](const PathSeg& s) {
            Vec2 t = start_tangent(s);
            return t.x == 0 && t.y == 0;
        });
        if (closed && !(last == start)) segs.push_back(Line{last, start});
        cur = closed ? start : last;
        if (segs.empty()) continue;
        back.clear();
        for (auto it = segs.rbegin(); it != segs.rend(); ++it) back.push_back(it->reversed());
        if (closed) {
            // Each side is its own closed contour; the two run in opposite directions.
            stroker.side(segs, -1.0, true, out, true);
            out.close_path();
            stroker.side(back, -1.0, true, out, true);
            out.close_path();
        } else {
            // Right side forward, cap, right side of the way back, cap: one counter-clockwise loop.
            stroker.side(segs, -1.0, false, out, true);
            stroker.cap(segs.back().end(), end_tangent(segs.back()), style.end_cap, out);
            stroker.side(back, -1.0, false, out, false);
            stroker.cap(back.back().end(), end_tangent(back.back()), style.start_cap, out);
            out.close_path();
        }
    }
    return out;
}

}  // namespace quillery::geom
