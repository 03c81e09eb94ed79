/*
 * Walks a path's element list and answers questions about the whole path or builds a changed copy.
 * An element stores no start point, so a walk that needs curves carries the last end point along,
 * and one that closes contours carries the subpath's start as well. SegmentIter does this for
 * segments and signed_area, and perimeter works from the list segments returns. The winding walk
 * is separate because it also closes subpaths left open, which SegmentIter does not. The work on a
 * single curve goes to the PathSeg and CubicBez overloads.
 */
#include <algorithm>
#include <cmath>

#include "core/geom/geom.h"
#include "core/geom/subpath.h"

namespace quillery::geom {

// Drops the segment's own start p[0], so the path's current point must already be there; reverse
// ensures this with a move_to before its first segment.
void BezPath::push_seg(const PathSeg& s) {
    switch (s.kind) {
        case PathSeg::Kind::Line: line_to(s.p[1]); break;
        case PathSeg::Kind::Quad: quad_to(s.p[1], s.p[2]); break;
        case PathSeg::Kind::Cubic: curve_to(s.p[1], s.p[2], s.p[3]); break;
    }
}

// A ClosePath yields a line only if the current point is away from the start: (0,0), (10,0),
// (10,10), close gives three segments, and a drawn line back to (0,0) before the close still gives
// three. A subpath left open gets no closing line.
bool SegmentIter::next(PathSeg& out) {
    const auto& els = path_->elements;
    while (index_ < els.size()) {
        // The index moves on before the switch, so after a return the next call resumes at the
        // following element.
        const PathEl& el = els[index_++];
        switch (el.kind) {
            case PathEl::Kind::MoveTo:
                start_ = last_ = el.p[0];
                break;
            case PathEl::Kind::LineTo:
                out = Line{last_, el.p[0]};
                last_ = el.p[0];
                return true;
            case PathEl::Kind::QuadTo:
                out = QuadBez{last_, el.p[0], el.p[1]};
                last_ = el.p[1];
                return true;
            case PathEl::Kind::CubicTo:
                out = CubicBez{last_, el.p[0], el.p[1], el.p[2]};
                last_ = el.p[2];
                return true;
            case PathEl::Kind::ClosePath:
                if (!(last_ == start_)) {
                    out = Line{last_, start_};
                    last_ = start_;
                    return true;
                }
                last_ = start_;
                break;
        }
    }
    return false;
}

std::vector<PathSeg> segments(const BezPath& path) {
    std::vector<PathSeg> out;
    // An element yields at most one segment, so the vector never grows past this.
    out.reserve(path.elements.size());
    SegmentIter it(path);
    PathSeg s;
    while (it.next(s)) out.push_back(s);
    return out;
}

Rect bbox(const BezPath& path) {
    Rect r;
    Point last{};
    for (const PathEl& el : path.elements) {
        switch (el.kind) {
            case PathEl::Kind::MoveTo:
            case PathEl::Kind::LineTo:
                // A line stays within the box of its ends, so points are enough here; a curve can
                // bulge past its ends and needs its own box.
                r = r.union_point(el.p[0]);
                last = el.p[0];
                break;
            case PathEl::Kind::QuadTo:
                r = r.union_with(bbox(PathSeg(QuadBez{last, el.p[0], el.p[1]})));
                last = el.p[1];
                break;
            case PathEl::Kind::CubicTo:
                r = r.union_with(bbox(CubicBez{last, el.p[0], el.p[1], el.p[2]}));
                last = el.p[2];
                break;
            case PathEl::Kind::ClosePath: break;
        }
    }
    return r;
}

// Sums areas swept from the origin, which give an enclosed area only for closed contours. The
// square (0,0), (10,0), (10,10), (0,10) adds 0 + 50 + 50 + 0 = 100, and the reverse direction
// gives -100.
double signed_area(const BezPath& path) {
    double sum = 0.0;
    SegmentIter it(path);
    PathSeg s;
    while (it.next(s)) sum += signed_area(s);
    return sum;
}

double perimeter(const BezPath& path, double accuracy) {
    auto segs = segments(path);
    if (segs.empty()) return 0.0;
    // The allowed error is shared out so that the segment errors add up to about the accuracy
    // asked: 0.1 over 10 segments gives 0.01 for each.
    double per = accuracy / static_cast<double>(segs.size());
    double sum = 0.0;
    for (const PathSeg& s : segs) sum += arc_length(s, per);
    return sum;
}

int winding(const BezPath& path, Point p) {
    int w = 0;
    Point start{}, last{};
    bool open = false;
    // Clearing `open` makes the closing line count once, even when a ClosePath is followed by a
    // MoveTo or by the end of the path.
    auto close = [&]() {
        if (open && !(last == start)) w += winding(PathSeg(Line{last, start}), p);
        open = false;
    };
    for (const PathEl& el : path.elements) {
        switch (el.kind) {
            case PathEl::Kind::MoveTo:
                close();
                start = last = el.p[0];
                break;
            case PathEl::Kind::LineTo:
                w += winding(PathSeg(Line{last, el.p[0]}), p);
                last = el.p[0];
                open = true;
                break;
            case PathEl::Kind::QuadTo:
                w += winding(PathSeg(QuadBez{last, el.p[0], el.p[1]}), p);
                last = el.p[1];
                open = true;
                break;
            case PathEl::Kind::CubicTo:
                w += winding(PathSeg(CubicBez{last, el.p[0], el.p[1], el.p[2]}), p);
                last = el.p[2];
                open = true;
                break;
            case PathEl::Kind::ClosePath:
                close();
                // A segment that follows a ClosePath without a MoveTo starts from the closed
                // subpath's start.
                last = start;
                break;
        }
    }
    close();
    return w;
}

// A winding number of 2 is outside under EvenOdd and inside otherwise; the sign does not matter to
// either rule.
bool contains(const BezPath& path, Point p, FillRule rule) {
    int w = winding(path, p);
    return rule == FillRule::EvenOdd ? (w & 1) != 0 : w != 0;
}

// Mapping the control points maps the curves exactly, since an affine map keeps the weighted sums
// that define them.
void transform_in_place(BezPath& path, const Affine& m) {
    for (PathEl& el : path.elements)
        for (Point& q : el.p) q = m.apply(q);
}

BezPath transform(const BezPath& path, const Affine& m) {
    BezPath out = path;
    transform_in_place(out, m);
    return out;
}

bool is_finite(const BezPath& path) {
    for (const PathEl& el : path.elements) {
        // Only the points the kind uses are tested, so leftover values in the other slots cannot
        // fail a path.
        int n = el.kind == PathEl::Kind::ClosePath ? 0
                : el.kind == PathEl::Kind::QuadTo  ? 2
                : el.kind == PathEl::Kind::CubicTo ? 3
                                                   : 1;
        for (int i = 0; i < n; ++i)
            if (!is_finite(el.p[i])) return false;
    }
    return true;
}

// Subpaths keep their order and only their direction turns. A closed 0, A, B becomes a move to B,
// lines to A and 0, and a ClosePath that draws 0 to B.
BezPath reverse(const BezPath& path) {
    BezPath out;
    const auto& els = path.elements;
    size_t i = 0;
    Point cur{};
    std::vector<PathSeg> segs;
    while (i < els.size()) {
        // Without the straight closing segment, the reversed subpath starts at the old end
        // and its ClosePath draws the same line.
        const auto [start, last, closed] = detail::read_subpath(els, i, cur, segs);
        cur = closed ? start : last;
        out.move_to(last);
        for (auto it = segs.rbegin(); it != segs.rend(); ++it) out.push_seg(it->reversed());
        if (closed) out.close_path();
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Flattening

namespace {

// Curves needing more pieces than this are treated as degenerate input (huge or non-finite).
constexpr int MAX_FLATTEN_STEPS = 100000;

}  // namespace

// Solves h²/8 · m = tolerance for the step count 1/h. The quad (0,0), (50,100), (100,0) has m =
// 400, so a tolerance of 0.5 gives sqrt(400 / 4) = 10 steps.
int flatten_steps(const PathSeg& s, double tolerance) {
    if (s.kind == PathSeg::Kind::Line) return 1;
    // A chord of parameter length h strays at most h²/8 · max|B''| from the curve, and |B''| is
    // bounded by the second differences of the control points (6× for a cubic, 2× for a quad).
    double m;
    if (s.kind == PathSeg::Kind::Quad) {
        m = 2.0 * length(s.p[0] - s.p[1] * 2.0 + s.p[2]);
    } else {
        m = 6.0 * std::fmax(length(s.p[0] - s.p[1] * 2.0 + s.p[2]), length(s.p[1] - s.p[2] * 2.0 + s.p[3]));
    }
    // The negated test also catches NaN, which would otherwise spread into the step count.
    if (!(tolerance > 0.0)) tolerance = 1e-9;
    double n = std::ceil(std::sqrt(m / (8.0 * tolerance)));
    // Evenly spaced control points give n = 0, and NaN fails the test too; both become one step.
    // The cap must come before the cast, because converting an out-of-range double to int is
    // undefined.
    if (!(n >= 1.0)) return 1;
    return n > MAX_FLATTEN_STEPS ? MAX_FLATTEN_STEPS : static_cast<int>(n);
}

// Appends to `out` without clearing it.
void flatten_into(const BezPath& path, double tolerance, BezPath& out) {
    // Geometric growth: callers flatten many paths into one.
    const std::size_t need = out.elements.size() + path.elements.size();
    if (need > out.elements.capacity()) out.elements.reserve(std::max(need, 2 * out.elements.capacity()));
    Point last{};
    for (const PathEl& el : path.elements) {
        PathSeg s;
        Point end;
        switch (el.kind) {
            case PathEl::Kind::MoveTo:
            case PathEl::Kind::LineTo:
                out.elements.push_back(el);
                last = el.p[0];
                continue;
            case PathEl::Kind::ClosePath:
                out.elements.push_back(el);
                continue;
            case PathEl::Kind::QuadTo:
                s = QuadBez{last, el.p[0], el.p[1]};
                end = el.p[1];
                break;
            case PathEl::Kind::CubicTo:
                s = CubicBez{last, el.p[0], el.p[1], el.p[2]};
                end = el.p[2];
                break;
        }
        int n = flatten_steps(s, tolerance);
        double step = 1.0 / n;
        for (int i = 1; i < n; ++i) out.line_to(eval(s, i * step));
        // The end is copied from the element rather than evaluated, so the next segment joins it
        // exactly.
        out.line_to(end);
        last = end;
    }
}

BezPath flatten(const BezPath& path, double tolerance) {
    BezPath out;
    flatten_into(path, tolerance, out);
    return out;
}

}  // namespace quillery::geom
