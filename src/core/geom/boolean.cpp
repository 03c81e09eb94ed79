// Boolean operations. Each operand is first resolved alone under its fill rule by our sweep
// (lib2geom's intersection graph reads its operands by parity and ignores self-overlaps), then
// the two resolved regions are combined by lib2geom's intersection graph or by the same sweep.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>

#include <2geom/bezier-curve.h>
#include <2geom/intersection-graph.h>
#include <2geom/path.h>
#include <2geom/pathvector.h>
#include <mutex>
#include <string>

#include "core/geom/geom.h"
#include "core/geom/internal.h"
#include "core/geom/poly.h"

namespace quillery::geom {

namespace {

// A failure in both languages, the French first as the texts are written here.
BoolFailure failure(const char* fr, const char* en) { return {en, fr}; }

// Parameters this close to an end shared by two curves are taken as that end.
constexpr double SHARED_END_PARAM = 1e-5;
// Crossing parameters this close to a segment's end are taken as its end point.
constexpr double END_PARAM_EPSILON = 1e-9;
// Points closer than this, relative to the size of the drawing, are one vertex. A curve grazing
// another near one of its nodes leaves crossings a few thousandths of a unit apart on a glyph of
// a thousand units, whose tiny pieces cannot be classified from their sides: merged, they vanish.
constexpr double VERTEX_MERGE_RELATIVE = 1e-5;
// Distance from a piece, relative to the drawing's size, at which its two sides are sampled.
constexpr double SIDE_SAMPLE_RELATIVE = 2e-6;
// The sweep's work in its two searches by pairs (segments whose boxes touch, piece ends closer
// than the vertex tolerance), counted as the boxes and points tested, stays within this many per
// segment of the operands, with a floor for small drawings; past it the operation is refused.
// The corpus' glyphs and brush strokes use at most about 130 per segment.
constexpr std::size_t PAIRS_PER_SEGMENT = 400;
constexpr std::size_t PAIRS_FLOOR = 1'000'000;
// Up to this many tests per segment the searches by pairs sweep along x alone, which costs least
// on ordinary outlines; beyond it they look pairs up in a tree or a grid, whose cost stays about
// n log n whatever the drawing.
constexpr std::size_t SWEEP_WINDOW_PER_SEGMENT = 32;
// Segments (or pieces) up to which a winding number is read against every segment rather than in
// the tree, and a side's offset found in a grid rather than in a tree.
constexpr std::size_t SMALL_SWEEP_SEGMENTS = 256;
// Pieces of two curves smaller than this, relative to the vertex tolerance, are crossed as
// their chords.
constexpr double CROSSING_LEAF_RELATIVE = 1e-2;

struct Source {
    PathSeg seg;
    int operand;
    Rect box;
};

struct Split {
    double t;
    Point p;
};

// The sweep's cuts of its segments, each with its segment's index, in the order they are found.
struct Splits {
    std::vector<std::pair<int, Split>> all;
};

struct Piece {
    PathSeg seg;
    int src;
    double t0, t1;
    int v0 = -1, v1 = -1;
};

// A curve whose control points lie on its chord, in order, draws nothing but that chord: fonts
// have such flat curves along their baselines and bars. As lines they meet the lines lying along
// them as collinear overlaps, which the curve-to-line crossings cannot see.
bool is_straight(const PathSeg& s) {
    if (s.kind == PathSeg::Kind::Line) return false;
    const Point a = s.start(), b = s.end();
    const Vec2 d = b - a;
    const double dd = length_sq(d);
    if (!(dd > 0.0)) return false;
    const int controls = s.kind == PathSeg::Kind::Quad ? 1 : 2;
    double last = 0.0;
    for (int k = 1; k <= controls; ++k) {
        const Vec2 v = s.p[k] - a;
        const double along = dot(v, d) / dd;
        if (std::fabs(cross(v, d)) > 1e-9 * dd || along < last || along > 1.0) return false;
        last = along;
    }
    return true;
}

// Segments of a path as it is filled: every subpath closed by a straight line to its start.
void collect(const BezPath& path, int operand, std::vector<Source>& out) {
    auto add = [&](const PathSeg& s) {
        if (s.start() == s.end() && (s.kind == PathSeg::Kind::Line || bbox(s).width() + bbox(s).height() == 0)) return;
        if (is_straight(s)) {
            const PathSeg line = Line{s.start(), s.end()};
            out.push_back({line, operand, bbox(line)});
            return;
        }
        out.push_back({s, operand, bbox(s)});
    };
    Point start{}, last{};
    bool open = false;
    auto close = [&]() {
        if (open && !(last == start)) add(Line{last, start});
        open = false;
    };
    for (const PathEl& el : path.elements) {
        switch (el.kind) {
            case PathEl::Kind::MoveTo:
                close();
                start = last = el.p[0];
                break;
            case PathEl::Kind::LineTo:
                add(Line{last, el.p[0]});
                last = el.p[0];
                open = true;
                break;
            case PathEl::Kind::QuadTo:
                add(QuadBez{last, el.p[0], el.p[1]});
                last = el.p[1];
                open = true;
                break;
            case PathEl::Kind::CubicTo:
                add(CubicBez{last, el.p[0], el.p[1], el.p[2]});
                last = el.p[2];
                open = true;
                break;
            case PathEl::Kind::ClosePath:
                close();
                last = start;
                break;
        }
    }
    close();
}

Geom::Point gp(Point p) { return {p.x, p.y}; }
Point qp(Geom::Point p) { return {p[Geom::X], p[Geom::Y]}; }

std::unique_ptr<Geom::Curve> to_geom(const PathSeg& s) {
    switch (s.kind) {
        case PathSeg::Kind::Line: return std::make_unique<Geom::LineSegment>(gp(s.p[0]), gp(s.p[1]));
        case PathSeg::Kind::Quad: return std::make_unique<Geom::QuadraticBezier>(gp(s.p[0]), gp(s.p[1]), gp(s.p[2]));
        case PathSeg::Kind::Cubic: break;
    }
    return std::make_unique<Geom::CubicBezier>(gp(s.p[0]), gp(s.p[1]), gp(s.p[2]), gp(s.p[3]));
}

bool boxes_touch(const Rect& a, const Rect& b, double slack) {
    return a.x0 <= b.x1 + slack && b.x0 <= a.x1 + slack && a.y0 <= b.y1 + slack && b.y0 <= a.y1 + slack;
}

// Boxes in a tree of nested bounding boxes, each node split at the median of its boxes' centres
// along their wider spread. A query walks down the nodes its test accepts, so among boxes that
// mostly lie apart it meets a few nodes per box it finds instead of every box: the searches by
// pairs below cost about n log n, where a sweep along one axis costs n² when the boxes line up
// across it (a vertical stroke's stamps all share one span of x).
class BoxTree {
public:
    explicit BoxTree(const std::vector<Rect>& boxes) : boxes_(boxes), items_(boxes.size()) {
        std::iota(items_.begin(), items_.end(), 0u);
        if (!items_.empty()) build(0, static_cast<std::uint32_t>(items_.size()));
    }

    // Calls f(k) for every box k that `accepts`; `accepts` is also asked of the nodes'
    // boxes, so it must hold for a box whenever it holds for a box inside it. Returns the number
    // of boxes asked.
    template <typename Accepts, typename F>
    std::size_t visit(Accepts&& accepts, F&& f) const {
        if (nodes_.empty()) return 0;
        std::size_t asked = 0;
        // The tree is at most 33 levels deep (halves down to LEAF boxes of 2^32 at most).
        std::uint32_t stack[64];
        std::size_t depth = 0;
        stack[depth++] = 0;
        while (depth > 0) {
            const Node& node = nodes_[stack[--depth]];
            ++asked;
            if (!accepts(node.box)) continue;
            if (node.left == 0) {
                asked += node.end - node.begin;
                for (std::uint32_t k = node.begin; k < node.end; ++k)
                    if (accepts(boxes_[items_[k]])) f(static_cast<int>(items_[k]));
                continue;
            }
            stack[depth++] = node.right;
            stack[depth++] = node.left;
        }
        return asked;
    }

private:
    static constexpr std::uint32_t LEAF = 8;
    struct Node {
        Rect box;
        std::uint32_t begin = 0, end = 0, left = 0, right = 0;  // left == 0: a leaf
    };
    const std::vector<Rect>& boxes_;
    std::vector<std::uint32_t> items_;
    std::vector<Node> nodes_;

    double centre(std::uint32_t k, bool along_x) const {
        const Rect& b = boxes_[k];
        return along_x ? 0.5 * b.x0 + 0.5 * b.x1 : 0.5 * b.y0 + 0.5 * b.y1;
    }

    std::uint32_t build(std::uint32_t begin, std::uint32_t end) {
        const auto self = static_cast<std::uint32_t>(nodes_.size());
        Rect box = boxes_[items_[begin]], spread{};
        for (std::uint32_t k = begin; k < end; ++k) {
            const Rect& b = boxes_[items_[k]];
            box = {std::fmin(box.x0, b.x0), std::fmin(box.y0, b.y0), std::fmax(box.x1, b.x1), std::fmax(box.y1, b.y1)};
            spread = spread.union_point({centre(items_[k], true), centre(items_[k], false)});
        }
        nodes_.push_back({box, begin, end});
        if (end - begin <= LEAF) return self;
        const bool along_x = spread.width() >= spread.height();
        const std::uint32_t mid = begin + (end - begin) / 2;
        std::nth_element(items_.begin() + begin, items_.begin() + mid, items_.begin() + end,
                         [&](std::uint32_t a, std::uint32_t b) { return centre(a, along_x) < centre(b, along_x); });
        const std::uint32_t left = build(begin, mid);
        const std::uint32_t right = build(mid, end);
        nodes_[self].left = left;
        nodes_[self].right = right;
        return self;
    }
};

// The tree of a sweep's segments, built the first time a search needs it.
struct LazyTree {
    const std::vector<Source>& src;
    std::vector<Rect> boxes;
    std::optional<BoxTree> tree;
    const BoxTree& get() {
        if (!tree) {
            boxes.reserve(src.size());
            for (const Source& s : src) boxes.push_back(s.box);
            tree.emplace(boxes);
        }
        return *tree;
    }
};

thread_local constinit SweepWork LAST_SWEEP{};

std::size_t budget_of(std::size_t segments) { return std::max(PAIRS_FLOOR, PAIRS_PER_SEGMENT * segments); }

// The tests the sweep's searches by pairs may still make before it refuses the operation.
struct PairBudget {
    std::size_t left;
    bool spend(std::size_t n) {
        if (n > left) return false;
        left -= n;
        return true;
    }
};

void add_split(Splits& splits, int i, double t, Point p) {
    if (t <= END_PARAM_EPSILON || t >= 1.0 - END_PARAM_EPSILON || !(t == t)) return;
    splits.all.push_back({i, {t, p}});
}

// Crossings of two lines, and for collinear overlapping lines the ends of their overlap.
void line_line(const std::vector<Source>& src, int i, int j, Splits& splits, double tol) {
    Point a0 = src[i].seg.p[0], a1 = src[i].seg.p[1], b0 = src[j].seg.p[0], b1 = src[j].seg.p[1];
    Vec2 da = a1 - a0, db = b1 - b0;
    double den = cross(da, db);
    double la = length(da), lb = length(db);
    if (std::fabs(den) > 1e-12 * la * lb) {
        double ta = cross(b0 - a0, db) / den, tb = cross(b0 - a0, da) / den;
        if (ta >= -END_PARAM_EPSILON && ta <= 1 + END_PARAM_EPSILON && tb >= -END_PARAM_EPSILON && tb <= 1 + END_PARAM_EPSILON) {
            Point p = lerp(a0, a1, ta);
            add_split(splits, i, ta, p);
            add_split(splits, j, tb, p);
        }
        return;
    }
    // Parallel: collinear when b's ends lie on a's carrier.
    if (std::fabs(cross(da, b0 - a0)) > tol * la || std::fabs(cross(da, b1 - a0)) > tol * la) return;
    auto proj_a = [&](Point q) { return dot(q - a0, da) / (la * la); };
    auto proj_b = [&](Point q) { return dot(q - b0, db) / (lb * lb); };
    add_split(splits, i, proj_a(b0), b0);
    add_split(splits, i, proj_a(b1), b1);
    add_split(splits, j, proj_b(a0), a0);
    add_split(splits, j, proj_b(a1), a1);
}

// The two parameters where a cubic crosses itself, if it makes a loop. With B(t) = a·t³ + b·t² +
// c·t + d, B(s) = B(t) for s ≠ t gives a·(σ² − π) + b·σ + c = 0 with σ = s + t and π = s·t;
// crossing that with a yields σ, projecting it on a yields π, and s, t are the roots of
// x² − σ·x + π.
bool cubic_loop(const PathSeg& seg, double& s0, double& s1) {
    const Point &p0 = seg.p[0], &p1 = seg.p[1], &p2 = seg.p[2], &p3 = seg.p[3];
    Vec2 a = p3 - p0 + (p1 - p2) * 3.0, b = (p0 - p1 * 2.0 + p2) * 3.0, c = (p1 - p0) * 3.0;
    double ab = cross(a, b), aa = dot(a, a);
    if (ab == 0.0 || aa == 0.0) return false;
    double sigma = -cross(a, c) / ab;
    double pi = sigma * sigma + dot(b * sigma + c, a) / aa;
    double disc = sigma * sigma - 4 * pi;
    if (!(disc > 0.0)) return false;
    double r = std::sqrt(disc);
    s0 = 0.5 * (sigma - r);
    s1 = 0.5 * (sigma + r);
    return s0 > END_PARAM_EPSILON && s1 < 1.0 - END_PARAM_EPSILON && s1 - s0 > SHARED_END_PARAM;
}


bool near_shared_end(const PathSeg& a, const PathSeg& b, double ta, double tb) {
    auto near = [](double t, bool at_end) { return at_end ? t >= 1.0 - SHARED_END_PARAM : t <= SHARED_END_PARAM; };
    for (int ea = 0; ea < 2; ++ea)
        for (int eb = 0; eb < 2; ++eb) {
            Point pa = ea ? a.end() : a.start(), pb = eb ? b.end() : b.start();
            if (pa == pb && near(ta, ea) && near(tb, eb)) return true;
        }
    return false;
}

bool on_curve(const PathSeg& s, double t, Point p, double tol) {
    return t >= 0.0 && t <= 1.0 && length_sq(eval(s, t) - p) <= 100 * tol * tol;
}

// Two curves that run along each other over some stretch: the ends and inner samples of one lie
// on the other, one way or the other.
bool curves_overlap(const PathSeg& a, const PathSeg& b, double tol) {
    auto lies_on = [&](const PathSeg& x, const PathSeg& y) {
        int on = 0;
        for (double t : {0.0, 0.25, 0.5, 0.75, 1.0})
            if (nearest(y, eval(x, t), 1e-12).distance_sq <= 100 * tol * tol) ++on;
        return on;
    };
    // Three samples of five on the other curve cannot happen for two distinct cubics crossing
    // transversally, but do for every overlap that covers half of either curve.
    return lies_on(a, b) >= 3 || lies_on(b, a) >= 3;
}

// Whether q lies farther than r from every point of the segment, told by the box of its control
// points in the frame of its chord (the segment lies in their hull): a cheap test before the
// nearest point is looked for. False when it cannot tell (a chord of no length).
bool far_from(const PathSeg& s, Point q, double r) {
    const Point a = s.start();
    const Vec2 c = s.end() - a;
    const double l2 = length_sq(c);
    if (!(l2 > 0.0)) return false;
    const double inv = 1.0 / std::sqrt(l2);
    const Vec2 u = c * inv;
    const Vec2 dq = q - a;
    const double qa = dot(dq, u), qc = cross(u, dq);
    double a0 = 0.0, a1 = l2 * inv, c0 = 0.0, c1 = 0.0;
    const int controls = s.kind == PathSeg::Kind::Line ? 0 : s.kind == PathSeg::Kind::Quad ? 1 : 2;
    for (int k = 1; k <= controls; ++k) {
        const Vec2 d = s.p[k] - a;
        const double along = dot(d, u), across = cross(u, d);
        a0 = along < a0 ? along : a0;
        a1 = along > a1 ? along : a1;
        c0 = across < c0 ? across : c0;
        c1 = across > c1 ? across : c1;
    }
    return qa < a0 - r || qa > a1 + r || qc < c0 - r || qc > c1 + r;
}

// Whether q lies farther than r from every point of the segment, told by far_from on the
// segment and, where its hull is too wide to tell, on its halves and their halves. The halves'
// hulls come from rounded splits, so they are asked with a margin far above that rounding.
bool far_from_halves(const PathSeg& s, Point q, double r, int depth) {
    if (far_from(s, q, r)) return true;
    if (depth == 0 || s.kind == PathSeg::Kind::Line) return false;
    const auto [a, b] = split(s, 0.5);
    const double rr = r * (1.0 + 1e-9);
    return far_from_halves(a, q, rr, depth - 1) && far_from_halves(b, q, rr, depth - 1);
}

// Whether the curve's control points, and so the curve, lie wholly on one side of the line's
// carrier, by a margin that also covers the parameters a little beyond the curve's ends that
// intersect_line accepts and the rounding of its cubic: then it finds no crossing.
bool clear_of_line(const PathSeg& s, const Line& line) {
    const Vec2 d = line.p1 - line.p0;
    const int n = s.kind == PathSeg::Kind::Quad ? 3 : 4;
    double lo = 0.0, hi = 0.0, reach = 0.0;
    for (int i = 0; i < n; ++i) {
        const Vec2 v = s.p[i] - line.p0;
        const double c = cross(v, d);
        lo = i == 0 || c < lo ? c : lo;
        hi = i == 0 || c > hi ? c : hi;
        const double r = (std::fabs(v.x) + std::fabs(v.y)) * (std::fabs(d.x) + std::fabs(d.y));
        reach = r > reach ? r : reach;
    }
    const double widest = std::fabs(lo) > std::fabs(hi) ? std::fabs(lo) : std::fabs(hi);
    const double margin = 1e-6 * widest + 1e-9 * reach + 1e-300;
    return lo > margin || hi < -margin;
}

// Returns whether an end of `from` lies on `onto` (at its ends included).
bool touch_ends(const std::vector<Source>& src, int from, int onto, Splits& splits, double tol) {
    const Rect& box = src[onto].box;
    bool touched = false;
    for (Point e : {src[from].seg.start(), src[from].seg.end()}) {
        if (e.x < box.x0 - tol || e.x > box.x1 + tol || e.y < box.y0 - tol || e.y > box.y1 + tol) continue;
        // A shared vertex is nothing to cut, and says nothing of an overlap: two stretches of one
        // curve meeting there overlap only if another end lies on the other stretch.
        if (e == src[onto].seg.start() || e == src[onto].seg.end()) continue;
        if (far_from_halves(src[onto].seg, e, 10 * tol, 2)) continue;
        Nearest nr = nearest(src[onto].seg, e, 1e-12);
        if (nr.distance_sq <= 100 * tol * tol) {
            add_split(splits, onto, nr.t, e);
            touched = true;
        }
    }
    return touched;
}

// lib2geom's intersections are not safe to run on several threads at once: concurrent calls
// return different crossings for the same curves. Every call into it takes this turn.
std::mutex& lib2geom_turn() {
    static std::mutex turn;
    return turn;
}

std::vector<Geom::CurveIntersection> curve_crossings(const Geom::Curve& a, const Geom::Curve& b) {
    std::lock_guard lock(lib2geom_turn());
    return a.intersect(b, 1e-9);
}

// The segments are taken in the order of their boxes' left sides, each with the later ones whose
// box touches its own (found in the tree, then put in that order): the order the crossings are
// recorded in decides which of two equal crossings a piece ends at. Returns false, having
// stopped, when the pairs exceed the budget.
bool find_crossings(const std::vector<Source>& src, LazyTree& tree, Splits& splits,
                    double tol, PairBudget& budget) {
    size_t n = src.size();
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return src[a].box.x0 < src[b].box.x0; });
    // A sweep along x alone, as long as it tests a few boxes per segment; the tree where the
    // boxes line up across x. The sweep tests the later boxes that start before each box ends.
    std::vector<double> starts(n);
    for (size_t oi = 0; oi < n; ++oi) starts[oi] = src[order[oi]].box.x0;
    std::size_t window = 0;
    for (size_t oi = 0; oi < n && window <= SWEEP_WINDOW_PER_SEGMENT * n; ++oi) {
        const double end = src[order[oi]].box.x1 + tol;
        window += std::size_t(std::upper_bound(starts.begin() + oi + 1, starts.end(), end) - starts.begin()) - oi - 1;
    }
    const bool by_tree = window > SWEEP_WINDOW_PER_SEGMENT * n;
    std::vector<int> rank(n);
    for (size_t oi = 0; oi < n; ++oi) rank[order[oi]] = int(oi);
    std::vector<int> later;
    std::vector<detail::CurveCrossing> crossings;
    for (size_t oi = 0; oi < n; ++oi) {
        int i = order[oi];
        const Source& a = src[i];
        if (a.seg.kind == PathSeg::Kind::Cubic) {
            double s0, s1;
            if (cubic_loop(a.seg, s0, s1)) {
                Point p = eval(a.seg, s0);
                add_split(splits, i, s0, p);
                add_split(splits, i, s1, p);
            }
        }
        later.clear();
        std::size_t asked = 0;
        if (by_tree) {
            asked = tree.get().visit([&](const Rect& box) { return boxes_touch(a.box, box, tol); },
                               [&](int k) {
                                   if (rank[k] > int(oi)) later.push_back(rank[k]);
                               });
        } else {
            for (size_t oj = oi + 1; oj < n && starts[oj] <= a.box.x1 + tol; ++oj) {
                ++asked;
                if (boxes_touch(a.box, src[order[oj]].box, tol)) later.push_back(int(oj));
            }
        }
        LAST_SWEEP.box_tests += asked;
        if (!budget.spend(asked)) return false;
        if (by_tree) std::sort(later.begin(), later.end());
        for (int oj : later) {
            int j = order[oj];
            const Source& b = src[j];
            // An end of one segment lying on the other is a cut of the other: where edges run
            // along each other this is what makes their pieces meet at common vertices.
            bool touching = touch_ends(src, i, j, splits, tol);
            touching = touch_ends(src, j, i, splits, tol) || touching;
            bool al = a.seg.kind == PathSeg::Kind::Line, bl = b.seg.kind == PathSeg::Kind::Line;
            if (al && bl) {
                line_line(src, i, j, splits, tol);
            } else if (al || bl) {
                int li = al ? i : j, ci = al ? j : i;
                Line line{src[li].seg.p[0], src[li].seg.p[1]};
                if (clear_of_line(src[ci].seg, line)) continue;
                for (const LineIntersection& x : intersect_line(src[ci].seg, line)) {
                    Point p = eval(src[ci].seg, x.segment_t);
                    add_split(splits, ci, x.segment_t, p);
                    add_split(splits, li, x.line_t, p);
                }
            } else if (a.seg == b.seg || a.seg == b.seg.reversed() || (touching && curves_overlap(a.seg, b.seg, tol))) {
                // Two stretches of one curve that overlap end where one of them ends, so only
                // touching curves can overlap.
                // lib2geom answers a curve lying on another with a cloud of false crossings;
                // an overlap is cut only where one curve's ends fall inside the other, which
                // the touching ends above have done.
            } else {
                // Our own search first; lib2geom's where curves run so close along each other
                // that the search gives up.
                if (!detail::curve_crossings(a.seg, b.seg, CROSSING_LEAF_RELATIVE * tol, SHARED_END_PARAM, crossings)) {
                    auto ga = to_geom(a.seg), gb = to_geom(b.seg);
                    for (const auto& x : curve_crossings(*ga, *gb)) crossings.push_back({x.first, x.second, qp(x.point())});
                }
                for (const auto& x : crossings) {
                    // Curves joined end to end meet at their shared point, where they may report
                    // crossings when they join smoothly: those are no cut.
                    if (near_shared_end(a.seg, b.seg, x.ta, x.tb)) continue;
                    if (!on_curve(a.seg, x.ta, x.p, tol) || !on_curve(b.seg, x.tb, x.p, tol)) continue;
                    add_split(splits, i, x.ta, x.p);
                    add_split(splits, j, x.tb, x.p);
                }
            }
        }
    }
    return true;
}

struct Disjoint {
    std::vector<int> parent;
    explicit Disjoint(size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
    int find(int x) {
        while (parent[x] != x) x = parent[x] = parent[parent[x]];
        return x;
    }
    void unite(int a, int b) { parent[find(a)] = find(b); }
};

Vec2 unit_dir(Vec2 v) {
    double l = length(v);
    return l > 0 ? v * (1.0 / l) : Vec2{0, 0};
}

Vec2 start_dir(const PathSeg& s) {
    int n = s.kind == PathSeg::Kind::Line ? 2 : s.kind == PathSeg::Kind::Quad ? 3 : 4;
    for (int i = 1; i < n; ++i)
        if (!(s.p[i] == s.p[0])) return unit_dir(s.p[i] - s.p[0]);
    return {0, 0};
}

Vec2 end_dir(const PathSeg& s) {
    int n = s.kind == PathSeg::Kind::Line ? 2 : s.kind == PathSeg::Kind::Quad ? 3 : 4;
    for (int i = n - 2; i >= 0; --i)
        if (!(s.p[i] == s.p[n - 1])) return unit_dir(s.p[n - 1] - s.p[i]);
    return {0, 0};
}

void set_start(PathSeg& s, Point p) { s.p[0] = p; }
void set_end(PathSeg& s, Point p) { s.p[s.kind == PathSeg::Kind::Line ? 1 : s.kind == PathSeg::Kind::Quad ? 2 : 3] = p; }

bool inside(int w, FillRule rule) { return rule == FillRule::EvenOdd ? (w & 1) != 0 : w != 0; }

bool combine(bool a, bool b, BoolOp op) {
    switch (op) {
        case BoolOp::Union: return a || b;
        case BoolOp::Intersection: return a && b;
        case BoolOp::Difference: return a && !b;
        case BoolOp::Xor: return a != b;
    }
    return false;
}

// The four ways a ray may leave a point, each as the quarter turn that brings it onto the ray
// to the right, which `winding` casts. The turns are exact, and keep the winding number.
enum class Ray : std::uint8_t { Right, Up, Left, Down };

Point turned(Point p, Ray r) {
    switch (r) {
        case Ray::Right: break;
        case Ray::Up: return {p.y, -p.x};
        case Ray::Left: return {-p.x, -p.y};
        case Ray::Down: return {-p.y, p.x};
    }
    return p;
}

PathSeg turned(PathSeg s, Ray r) {
    for (Point& q : s.p) q = turned(q, r);
    return s;
}

// Whether a box may hold segments that the ray from p crosses.
bool ray_meets(const Rect& box, Point p, Ray r) {
    switch (r) {
        case Ray::Right: return !(p.y < box.y0 || p.y > box.y1 || p.x > box.x1);
        case Ray::Up: return !(p.x < box.x0 || p.x > box.x1 || p.y > box.y1);
        case Ray::Left: return !(p.y < box.y0 || p.y > box.y1 || p.x < box.x0);
        case Ray::Down: return !(p.x < box.x0 || p.x > box.x1 || p.y < box.y0);
    }
    return true;
}

// A segment made ready for the winding numbers that classify the pieces: what `winding` works
// out from the segment alone (its hull, its stretches monotone in y), worked out once per sweep
// instead of at every point, with the same tests and the same numbers. Where a stretch spans the
// point's row within its x extent, the crossing's side is first told from a few Newton steps
// and a small bracket of the crossing whose ends lie on either side of the row by a wide margin
// (so that the exact crossing and the one `winding` finds are both inside); the bracket's x
// range, widened by the curve's bend and a margin far above the rounding of either, then tells
// the side. Anything narrower is handed to `winding` itself, so the count is always its count.
class WindSeg {
public:
    explicit WindSeg(const PathSeg& s) : seg_(s) {
        if (s.kind == PathSeg::Kind::Line) return;
        const int n = s.kind == PathSeg::Kind::Quad ? 3 : 4;
        ymin_ = ymax_ = s.p[0].y;
        xmax_ = s.p[0].x;
        for (int i = 1; i < n; ++i) {
            ymin_ = lesser(ymin_, s.p[i].y);
            ymax_ = greater(ymax_, s.p[i].y);
            xmax_ = greater(xmax_, s.p[i].x);
        }
        double xmin = s.p[0].x;
        for (int i = 1; i < n; ++i) xmin = xmin < s.p[i].x ? xmin : s.p[i].x;
        right_of_ = xmin - 1e-12 * (std::fabs(xmin) + std::fabs(xmax_));
        // The stretches between the extrema in y, as `winding` splits the segment.
        double ts[4];
        int nt = 0;
        ts[nt++] = 0.0;
        if (s.kind == PathSeg::Kind::Quad) {
            double dy = s.p[0].y - 2 * s.p[1].y + s.p[2].y;
            if (dy != 0.0) {
                double t = (s.p[0].y - s.p[1].y) / dy;
                if (t > 0.0 && t < 1.0) ts[nt++] = t;
            }
        } else {
            const double d0 = s.p[1].y - s.p[0].y, d1 = s.p[2].y - s.p[1].y, d2 = s.p[3].y - s.p[2].y;
            const double c[3] = {d0, 2 * (d1 - d0), d0 - 2 * d1 + d2};
            double roots[2];
            const int r = detail::roots_in(c, 2, 0.0, 1.0, roots);
            for (int i = 0; i < r; ++i)
                if (roots[i] > 0.0 && roots[i] < 1.0) ts[nt++] = roots[i];
        }
        ts[nt++] = 1.0;
        Point prev = s.start();
        for (int i = 0; i + 1 < nt; ++i) {
            const Point next = i + 2 == nt ? s.end() : eval(s, ts[i + 1]);
            Stretch& st = stretch_[stretches_++];
            st.t0 = ts[i];
            st.t1 = ts[i + 1];
            st.ya = prev.y;
            st.yb = next.y;
            st.lo = lesser(prev.y, next.y);
            st.hi = greater(prev.y, next.y);
            st.xmin = lesser(prev.x, next.x);
            st.xmax = greater(prev.x, next.x);
            for (int k = 1; k < (s.kind == PathSeg::Kind::Quad ? 2 : 3); ++k) {
                st.xmin = lesser(st.xmin, s.p[k].x);
                st.xmax = greater(st.xmax, s.p[k].x);
            }
            prev = next;
        }
        // Power coefficients, x'' bound and the margins of the bracket test.
        const CubicBez c = s.to_cubic();
        const Vec2 a = c.p3 - c.p0 + (c.p1 - c.p2) * 3.0, b = (c.p0 - c.p1 * 2.0 + c.p2) * 3.0, cc = (c.p1 - c.p0) * 3.0;
        ax_ = a.x, bx_ = b.x, cx_ = cc.x, dx_ = c.p0.x;
        ay_ = a.y, by_ = b.y, cy_ = cc.y, dy_ = c.p0.y;
        bend_x_ = 1.001 * std::max(std::fabs(2 * b.x), std::fabs(6 * a.x + 2 * b.x));
        double mx = 0.0, my = 0.0;
        for (int i = 0; i < n; ++i) {
            mx = std::max(mx, std::fabs(s.p[i].x));
            my = std::max(my, std::fabs(s.p[i].y));
        }
        margin_x_ = 1e-12 * mx + 1e-300;
        margin_y_ = 1e-12 * my + 1e-300;
    }

    // winding(seg, p), counted the same way.
    int operator()(Point p) const {
        const PathSeg& s = seg_;
        if (s.kind == PathSeg::Kind::Line) {
            const Point a = s.p[0], b = s.p[1];
            if (a.y == b.y) return 0;
            const int dir = b.y > a.y ? 1 : -1;
            const double lo = a.y < b.y ? a.y : b.y, hi = a.y < b.y ? b.y : a.y;
            if (!(p.y >= lo && p.y < hi)) return 0;
            const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
            return x > p.x ? dir : 0;
        }
        if (p.y < ymin_ || p.y > ymax_ || p.x >= xmax_) return 0;
        if (p.x < right_of_) {
            const double y0 = s.p[0].y, y1 = s.end().y;
            return (y0 <= p.y ? 1 : 0) - (y1 <= p.y ? 1 : 0);
        }
        int w = 0;
        for (int i = 0; i < stretches_; ++i) {
            const Stretch& st = stretch_[i];
            if (st.ya == st.yb) continue;
            const int dir = st.yb > st.ya ? 1 : -1;
            if (!(p.y >= st.lo && p.y < st.hi)) continue;
            if (p.x < st.xmin) {
                w += dir;
                continue;
            }
            if (p.x >= st.xmax) continue;
            const int side = crossing_side(st, dir, p);
            if (side < 0) return winding(s, p);
            w += side ? dir : 0;
        }
        return w;
    }

private:
    // Branch-free stand-ins for fmin and fmax: the coordinates are finite, and these bounds are
    // only compared with, so a zero's sign does not matter.
    static double lesser(double a, double b) { return b < a ? b : a; }
    static double greater(double a, double b) { return a < b ? b : a; }

    struct Stretch {
        double t0, t1, ya, yb, lo, hi, xmin, xmax;
    };
    PathSeg seg_;
    double ymin_ = 0, ymax_ = 0, xmax_ = 0, right_of_ = 0;
    Stretch stretch_[3] = {};
    int stretches_ = 0;
    double ax_ = 0, bx_ = 0, cx_ = 0, dx_ = 0, ay_ = 0, by_ = 0, cy_ = 0, dy_ = 0;
    double bend_x_ = 0, margin_x_ = 0, margin_y_ = 0;

    double x_at(double t) const { return ((ax_ * t + bx_) * t + cx_) * t + dx_; }
    double y_at(double t) const { return ((ay_ * t + by_) * t + cy_) * t + dy_; }
    double dy_at(double t) const { return (3 * ay_ * t + 2 * by_) * t + cy_; }

    // Whether the stretch crosses the row of p right of p (1) or not (0), or -1 when the
    // bracket cannot tell.
    int crossing_side(const Stretch& st, int dir, Point p) const {
        // A row within the margin of a stretch's end may meet the rounding of its turn there.
        if (!(std::fabs(p.y - st.ya) > margin_y_ && std::fabs(p.y - st.yb) > margin_y_)) return -1;
        double a = st.t0, b = st.t1;
        double t = st.t0 + (st.t1 - st.t0) * (p.y - st.ya) / (st.yb - st.ya);
        double f = 0.0, dy = 0.0;
        for (int i = 0; i < 8; ++i) {
            f = y_at(t) - p.y;
            if (std::fabs(f) <= margin_y_) break;
            if ((f < 0.0) == (dir > 0)) a = t;
            else b = t;
            dy = dy_at(t);
            double next = dy != 0.0 ? t - f / dy : 0.5 * (a + b);
            if (!(next > a && next < b)) next = 0.5 * (a + b);
            const double step = std::fabs(next - t);
            t = next;
            if (step <= 1e-13) break;
        }
        f = y_at(t) - p.y;
        dy = dy_at(t);
        if (!(std::fabs(dy) > 0.0)) return -1;
        const double reach = 8.0 * (margin_y_ + std::fabs(f)) / std::fabs(dy);
        const double t_lo = t - reach, t_hi = t + reach;
        if (!(t_lo >= st.t0 && t_hi <= st.t1)) return -1;
        // The row must lie well between the bracket's ends: below at the start of a rising
        // stretch and above at its end, the other way for a falling one.
        const double y_lo = y_at(t_lo) - p.y, y_hi = y_at(t_hi) - p.y;
        if (dir > 0 ? !(y_lo < -margin_y_ && y_hi > margin_y_) : !(y_lo > margin_y_ && y_hi < -margin_y_)) return -1;
        const double x_lo = x_at(t_lo), x_hi = x_at(t_hi);
        const double width = t_hi - t_lo;
        const double spread = 0.125 * width * width * bend_x_ + margin_x_;
        const double left = (x_lo < x_hi ? x_lo : x_hi) - spread, right = (x_lo < x_hi ? x_hi : x_lo) + spread;
        if (p.x < left) return 1;
        if (p.x > right) return 0;
        return -1;
    }
};

// Boxes a ray to the right may meet before another direction is looked for: below it the ray is
// the one cast, so that ordinary outlines are read as they always were.
constexpr std::size_t RAY_BOXES_BEFORE_TURNING = 64;

// The winding number of an operand's segments around p, by a ray to the right unless it meets
// more than a few boxes; then by whichever of the four rays meets the fewest (along a long
// horizontal stroke the ray to the right meets every stamp beyond the point, the ray up a few).
int winding_of(const std::vector<Source>& src, const std::vector<WindSeg>& wind, LazyTree& lazy, int operand, Point p) {
    if (src.size() <= SMALL_SWEEP_SEGMENTS) {
        int w = 0;
        for (std::size_t k = 0; k < src.size(); ++k) {
            const Source& s = src[k];
            if (s.operand != operand) continue;
            if (p.y < s.box.y0 || p.y > s.box.y1 || p.x > s.box.x1) continue;
            w += wind[k](p);
        }
        LAST_SWEEP.winding_tests += src.size();
        return w;
    }
    const BoxTree& tree = lazy.get();
    auto boxes_met = [&](Ray r, std::size_t limit) {
        std::size_t met = 0;
        LAST_SWEEP.winding_tests += tree.visit([&](const Rect& box) { return met <= limit && ray_meets(box, p, r); },
                                               [&](int) { ++met; });
        return met;
    };
    int w = 0;
    std::size_t fewest = 0;
    LAST_SWEEP.winding_tests += tree.visit(
        [&](const Rect& box) { return fewest <= RAY_BOXES_BEFORE_TURNING && ray_meets(box, p, Ray::Right); },
        [&](int k) {
            ++fewest;
            if (src[k].operand == operand) w += wind[k](p);
        });
    if (fewest <= RAY_BOXES_BEFORE_TURNING) return w;
    Ray ray = Ray::Right;
    for (Ray r : {Ray::Up, Ray::Down, Ray::Left}) {
        const std::size_t met = boxes_met(r, fewest);
        if (met < fewest) {
            fewest = met;
            ray = r;
        }
    }
    w = 0;
    const Point q = turned(p, ray);
    LAST_SWEEP.winding_tests += tree.visit([&](const Rect& box) { return ray_meets(box, p, ray); },
                                           [&](int k) {
                                               if (src[k].operand != operand) return;
                                               w += ray == Ray::Right ? wind[k](p) : winding(turned(src[k].seg, ray), q);
                                           });
    return w;
}

// The hull of a piece's control points: the piece lies inside it.
Rect hull_box(const PathSeg& s) {
    Point a = s.start(), b = s.end();
    double x0 = std::fmin(a.x, b.x), x1 = std::fmax(a.x, b.x), y0 = std::fmin(a.y, b.y), y1 = std::fmax(a.y, b.y);
    int n = s.kind == PathSeg::Kind::Line ? 0 : s.kind == PathSeg::Kind::Quad ? 1 : 2;
    for (int k = 1; k <= n; ++k) {
        x0 = std::fmin(x0, s.p[k].x);
        x1 = std::fmax(x1, s.p[k].x);
        y0 = std::fmin(y0, s.p[k].y);
        y1 = std::fmax(y1, s.p[k].y);
    }
    return {x0, y0, x1, y1};
}

// The pieces' hulls of a small sweep in a grid of cells kept in two flat arrays (each cell's
// hulls, in index order, one run of `items`): a point is handed the hulls listed in its cell,
// which include every hull whose box grown by the margin holds it; a point outside the area is
// handed every hull. Built once per sweep, in two allocations.
class HullGrid {
public:
    HullGrid(const std::vector<Rect>& boxes, const Rect& area, double margin) : area_(area), count_(boxes.size()) {
        const auto side = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(boxes.size()))));
        cols_ = rows_ = std::clamp<std::size_t>(side, 1, 64);
        cell_w_ = area.width() / static_cast<double>(cols_);
        cell_h_ = area.height() / static_cast<double>(rows_);
        if (!(cell_w_ > 0.0) || !std::isfinite(cell_w_)) cols_ = 1;
        if (!(cell_h_ > 0.0) || !std::isfinite(cell_h_)) rows_ = 1;
        start_.assign(cols_ * rows_ + 1, 0);
        auto cover = [&](std::size_t k, auto&& f) {
            const Rect& b = boxes[k];
            const std::size_t c0 = col(b.x0 - margin), c1 = col(b.x1 + margin);
            const std::size_t r0 = row(b.y0 - margin), r1 = row(b.y1 + margin);
            for (std::size_t r = r0; r <= r1; ++r)
                for (std::size_t c = c0; c <= c1; ++c) f(r * cols_ + c);
        };
        for (std::size_t k = 0; k < boxes.size(); ++k) cover(k, [&](std::size_t cell) { ++start_[cell + 1]; });
        for (std::size_t c = 0; c + 1 < start_.size(); ++c) start_[c + 1] += start_[c];
        items_.resize(start_.back());
        std::vector<std::uint32_t> fill(start_.begin(), start_.end() - 1);
        for (std::size_t k = 0; k < boxes.size(); ++k)
            cover(k, [&](std::size_t cell) { items_[fill[cell]++] = static_cast<std::uint32_t>(k); });
    }

    template <typename F>
    void visit(Point p, F&& f) const {
        if (!area_.contains(p)) {
            for (std::size_t k = 0; k < count_; ++k)
                if (!f(k)) return;
            return;
        }
        const std::size_t cell = row(p.y) * cols_ + col(p.x);
        for (std::uint32_t i = start_[cell]; i < start_[cell + 1]; ++i)
            if (!f(static_cast<std::size_t>(items_[i]))) return;
    }

private:
    Rect area_;
    std::size_t count_;
    std::size_t cols_ = 1, rows_ = 1;
    double cell_w_ = 0.0, cell_h_ = 0.0;
    std::vector<std::uint32_t> start_, items_;

    std::size_t col(double x) const { return BoxGrid::slot(x, area_.x0, cell_w_, cols_); }
    std::size_t row(double y) const { return BoxGrid::slot(y, area_.y0, cell_h_, rows_); }
};

// How far from a piece its sides are sampled: closer than any other piece that runs beside it,
// so that a sliver between two nearly coincident edges is seen from inside. Pieces on top of it
// (closer than the vertex tolerance) are its duplicates and do not count. The offset only
// shrinks from eps, so the pieces whose hull grown by eps holds m are the only ones to read.
// The pieces are read in their index order, which decides the offset when several are near: in
// the grid for small drawings, in a tree of the hulls for large ones (where most hulls of a long
// stroke cover too many cells of the grid and would be read for every point).
double side_offset(const std::vector<Piece>& pieces, const std::vector<Rect>& hulls, const HullGrid* grid,
                   const BoxTree* tree, std::vector<int>& near, std::size_t self, Point m, double eps, double tol) {
    double e = eps;
    auto read = [&](std::size_t k) {
        if (k == self) return true;
        const Rect& h = hulls[k];
        if (m.x < h.x0 - e || m.x > h.x1 + e || m.y < h.y0 - e || m.y > h.y1 + e) return true;
        if (far_from(pieces[k].seg, m, 4 * e)) return true;
        double d = std::sqrt(nearest(pieces[k].seg, m, 1e-12).distance_sq);
        if (d > tol && d < 4 * e) e = d / 4;
        return true;
    };
    if (grid) {
        grid->visit(m, read);
        return e;
    }
    near.clear();
    tree->visit([&](const Rect& h) { return !(m.x < h.x0 - eps || m.x > h.x1 + eps || m.y < h.y0 - eps || m.y > h.y1 + eps); },
                [&](int k) { near.push_back(k); });
    std::sort(near.begin(), near.end());
    for (int k : near) read(std::size_t(k));
    return e;
}

// Pieces between consecutive crossings of every source segment, splits closer than
// END_PARAM_EPSILON to the previous one skipped.
std::vector<Piece> split_pieces(const std::vector<Source>& src, Splits& splits) {
    // Each segment's cuts as one run, in the order they were found.
    std::vector<std::uint32_t> start(src.size() + 1, 0);
    for (const auto& [i, sp] : splits.all) ++start[std::size_t(i) + 1];
    for (std::size_t i = 0; i < src.size(); ++i) start[i + 1] += start[i];
    std::vector<Split> runs(splits.all.size());
    {
        std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
        for (const auto& [i, sp] : splits.all) runs[fill[std::size_t(i)]++] = sp;
    }
    std::vector<Piece> pieces;
    pieces.reserve(src.size() + runs.size());
    for (size_t i = 0; i < src.size(); ++i) {
        const auto first = runs.begin() + start[i], last = runs.begin() + start[i + 1];
        std::sort(first, last, [](const Split& a, const Split& b) { return a.t < b.t; });
        double t_prev = 0.0;
        Point p_prev = src[i].seg.start();
        auto emit = [&](double t, Point p) {
            PathSeg s = subsegment(src[i].seg, t_prev, t);
            set_start(s, p_prev);
            set_end(s, p);
            pieces.push_back({s, int(i), t_prev, t});
            t_prev = t;
            p_prev = p;
        };
        for (auto it = first; it != last; ++it)
            if (it->t - t_prev > END_PARAM_EPSILON) emit(it->t, it->p);
        emit(1.0, src[i].seg.end());
    }
    return pieces;
}

// The joins of merge_vertices (below) where the points line up across x: each point's later neighbours
// within tol looked up in a grid of cells wider than tol, then joined in their x order.
bool merge_in_cells(const std::vector<Point>& pts, const std::vector<int>& ord, double tol, PairBudget& budget,
                    Disjoint& dj) {
    Rect area;
    for (const Point& p : pts) area = area.union_point(p);
    // Two points within tol on each axis lie in the same cell or in neighbouring ones.
    const double cell = 1.5 * tol;
    auto slot = [&](double v, double origin) -> std::int64_t {
        const double k = std::floor((v - origin) / cell);
        if (!(k >= 0.0)) return 0;
        return k < 1e9 ? static_cast<std::int64_t>(k) : std::int64_t(1'000'000'000);
    };
    auto key = [](std::int64_t cx, std::int64_t cy) { return (std::uint64_t(cx) << 32) | std::uint64_t(cy); };
    // (cell key, rank in x order), sorted: each cell's points are one run.
    std::vector<std::pair<std::uint64_t, int>> cells(ord.size());
    std::vector<std::int64_t> cx(ord.size()), cy(ord.size());
    for (size_t a = 0; a < ord.size(); ++a) {
        cx[a] = slot(pts[ord[a]].x, area.x0);
        cy[a] = slot(pts[ord[a]].y, area.y0);
        cells[a] = {key(cx[a], cy[a]), int(a)};
    }
    std::sort(cells.begin(), cells.end());
    std::vector<int> near;
    for (size_t a = 0; a < ord.size(); ++a) {
        const Point pa = pts[ord[a]];
        near.clear();
        std::size_t seen = 0;
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                if (cx[a] + dx < 0 || cy[a] + dy < 0) continue;
                const std::uint64_t k = key(cx[a] + dx, cy[a] + dy);
                auto it = std::lower_bound(cells.begin(), cells.end(), std::pair<std::uint64_t, int>{k, 0});
                for (; it != cells.end() && it->first == k; ++it) {
                    ++seen;
                    const int b = it->second;
                    if (size_t(b) <= a) continue;
                    const Point pb = pts[ord[b]];
                    if (pb.x - pa.x <= tol && std::fabs(pb.y - pa.y) <= tol) near.push_back(b);
                }
            }
        LAST_SWEEP.point_tests += seen;
        if (!budget.spend(seen)) return false;
        std::sort(near.begin(), near.end());
        for (int b : near) dj.unite(ord[a], ord[b]);
    }
    return true;
}

// Merges the pieces' end points closer than tol into vertices: each piece gets its vertex
// numbers and its ends moved onto them. Returns the points the numbers refer to, or nothing
// when the pairs of near points exceed the budget. The points are joined in the order of their
// x, each with the later ones within tol (found in a grid of cells wider than tol, then put in
// that order): the order decides which point of a group the vertex stands at.
std::optional<std::vector<Point>> merge_vertices(std::vector<Piece>& pieces, double tol, PairBudget& budget) {
    std::vector<Point> pts;
    pts.reserve(pieces.size() * 2);
    for (const Piece& p : pieces) {
        pts.push_back(p.seg.start());
        pts.push_back(p.seg.end());
    }
    std::vector<int> ord(pts.size());
    std::iota(ord.begin(), ord.end(), 0);
    std::sort(ord.begin(), ord.end(), [&](int a, int b) { return pts[a].x < pts[b].x; });
    Disjoint dj(pts.size());
    // The points within tol along x after each one, as a sweep along x alone tests them.
    std::size_t window = 0;
    for (size_t a = 0, b = 0; a < ord.size() && window <= SWEEP_WINDOW_PER_SEGMENT * ord.size(); ++a) {
        b = std::max(b, a + 1);
        while (b < ord.size() && pts[ord[b]].x - pts[ord[a]].x <= tol) ++b;
        window += b - a - 1;
    }
    if (window <= SWEEP_WINDOW_PER_SEGMENT * ord.size()) {
        LAST_SWEEP.point_tests += window;
        if (!budget.spend(window)) return std::nullopt;
        for (size_t a = 0; a < ord.size(); ++a)
            for (size_t b = a + 1; b < ord.size() && pts[ord[b]].x - pts[ord[a]].x <= tol; ++b)
                if (std::fabs(pts[ord[b]].y - pts[ord[a]].y) <= tol) dj.unite(ord[a], ord[b]);
    } else if (!merge_in_cells(pts, ord, tol, budget, dj)) {
        return std::nullopt;
    }
    for (size_t k = 0; k < pieces.size(); ++k) {
        int r0 = dj.find(int(2 * k)), r1 = dj.find(int(2 * k + 1));
        pieces[k].v0 = r0;
        pieces[k].v1 = r1;
        set_start(pieces[k].seg, pts[r0]);
        set_end(pieces[k].seg, pts[r1]);
    }
    return pts;
}


// How the operands are read: one path under `rule`, or two combined by `op`.
struct Reading {
    int operands;
    FillRule rule;
    BoolOp op;
};

// Whether the result's inside lies at p.
bool inside_result(const std::vector<Source>& src, const std::vector<WindSeg>& wind, LazyTree& tree, const Reading& r,
                   Point p) {
    if (r.operands == 1) return inside(winding_of(src, wind, tree, 0, p), r.rule);
    return combine(inside(winding_of(src, wind, tree, 0, p), r.rule), inside(winding_of(src, wind, tree, 1, p), r.rule),
                   r.op);
}

// Whether the result's inside lies at `left` and at `right`, two points close together: in a
// small sweep both points and both operands are read in one pass over the segments.
void inside_on_sides(const std::vector<Source>& src, const std::vector<WindSeg>& wind, LazyTree& tree, const Reading& r,
                     Point left, Point right, bool& in_left, bool& in_right) {
    if (src.size() > SMALL_SWEEP_SEGMENTS) {
        in_left = inside_result(src, wind, tree, r, left);
        in_right = inside_result(src, wind, tree, r, right);
        return;
    }
    int w[2][2] = {};  // by operand, then left and right
    const double y0 = left.y < right.y ? left.y : right.y, y1 = left.y < right.y ? right.y : left.y;
    const double x0 = left.x < right.x ? left.x : right.x;
    for (std::size_t k = 0; k < src.size(); ++k) {
        const Source& s = src[k];
        if (y1 < s.box.y0 || y0 > s.box.y1 || x0 > s.box.x1) continue;
        if (!(left.y < s.box.y0 || left.y > s.box.y1 || left.x > s.box.x1)) w[s.operand][0] += wind[k](left);
        if (!(right.y < s.box.y0 || right.y > s.box.y1 || right.x > s.box.x1)) w[s.operand][1] += wind[k](right);
    }
    LAST_SWEEP.winding_tests += 2 * std::size_t(r.operands) * src.size();
    auto result = [&](int side) {
        if (r.operands == 1) return inside(w[0][side], r.rule);
        return combine(inside(w[0][side], r.rule), inside(w[1][side], r.rule), r.op);
    };
    in_left = result(0);
    in_right = result(1);
}

// Classify each piece by the result's inside on its two sides, keeping those with it on exactly
// one side, turned so that it lies on their left. The sides of an edge change only where another
// edge meets it, so a piece that follows the previous one through a vertex that no other piece
// touches takes the previous one's answer without sampling.
std::vector<Piece> keep_boundary(std::vector<Piece>& pieces, const std::vector<Source>& src, LazyTree& tree,
                                 const std::vector<WindSeg>& wind, std::size_t vertices,
                                 const Reading& reading, const Rect& all, double eps, double tol) {
    std::vector<int> degree(vertices, 0);
    for (const Piece& p : pieces) {
        ++degree[p.v0];
        ++degree[p.v1];
    }
    // A side's offset shrinks from eps only for a piece farther than tol and nearer than 4·eps:
    // with the tolerances as they stand there is none, and the offset is eps.
    const bool offsets_shrink = 4 * eps > tol;
    // The pieces' hulls, grown by the largest side offset, in a grid: a side is read against the
    // pieces whose grown hull holds it rather than against every piece.
    std::vector<Rect> hulls;
    std::optional<HullGrid> grid;
    std::optional<BoxTree> tree_of_hulls;
    if (offsets_shrink) {
        hulls.reserve(pieces.size());
        for (const Piece& q : pieces) hulls.push_back(hull_box(q.seg));
        if (pieces.size() <= SMALL_SWEEP_SEGMENTS) grid.emplace(hulls, Rect{all.x0 - eps, all.y0 - eps, all.x1 + eps, all.y1 + eps}, eps);
        else tree_of_hulls.emplace(hulls);
    }
    std::vector<int> near;
    std::vector<Piece> kept;
    kept.reserve(pieces.size());
    bool have_prev = false, prev_left = false, prev_right = false;
    int prev_end = -1;
    for (std::size_t pi = 0; pi < pieces.size(); ++pi) {
        Piece& p = pieces[pi];
        bool follows = have_prev && p.v0 == prev_end && degree[p.v0] == 2;
        have_prev = false;
        if (p.v0 == p.v1 && length(p.seg.end() - p.seg.start()) <= tol) {
            Rect b = bbox(p.seg);
            if (b.width() + b.height() <= tol) continue;  // nothing left of it once merged
        }
        bool in_left, in_right;
        if (follows) {
            in_left = prev_left;
            in_right = prev_right;
        } else {
            // Sampled on the source segment itself: merging vertices moved the piece's ends, and
            // the sides must be read against the true edge.
            double tm = 0.5 * (p.t0 + p.t1);
            Point m = eval(src[p.src].seg, tm);
            Vec2 d = unit_dir(deriv(src[p.src].seg, tm));
            if (d.x == 0 && d.y == 0) d = unit_dir(p.seg.end() - p.seg.start());
            if (d.x == 0 && d.y == 0) continue;
            Vec2 n{-d.y, d.x};
            const double e = offsets_shrink ? side_offset(pieces, hulls, grid ? &*grid : nullptr,
                                                          tree_of_hulls ? &*tree_of_hulls : nullptr, near, pi, m, eps, tol)
                                            : eps;
            Point left = m + n * e, right = m - n * e;
            inside_on_sides(src, wind, tree, reading, left, right, in_left, in_right);
        }
        have_prev = true;
        prev_left = in_left;
        prev_right = in_right;
        prev_end = p.v1;
        if (in_left == in_right) continue;
        if (in_right) {
            p.seg = p.seg.reversed();
            std::swap(p.v0, p.v1);
            std::swap(p.t0, p.t1);
        }
        kept.push_back(p);
    }
    return kept;
}

// Coincident edges of the operands give the same piece twice: keep one. The edges come out
// sorted by start vertex.
std::vector<Piece> without_duplicates(std::vector<Piece> kept, double tol) {
    std::sort(kept.begin(), kept.end(), [](const Piece& a, const Piece& b) { return a.v0 != b.v0 ? a.v0 < b.v0 : a.v1 < b.v1; });
    std::vector<Piece> edges;
    for (size_t k = 0; k < kept.size(); ++k) {
        bool dup = false;
        for (size_t q = edges.size(); q-- > 0 && edges[q].v0 == kept[k].v0;) {
            if (edges[q].v1 == kept[k].v1 && distance(eval(edges[q].seg, 0.5), eval(kept[k].seg, 0.5)) <= 1e3 * tol) {
                dup = true;
                break;
            }
        }
        if (!dup) edges.push_back(kept[k]);
    }
    return edges;
}

// The loop starting with edge `first`, turning as far left as possible at each vertex, into
// `loop`; false when it does not come back to its start. out_of[v] .. out_of[v + 1] are the edges leaving v.
bool follow_loop(const std::vector<Piece>& edges, const std::vector<int>& out_of, std::vector<bool>& used, size_t first,
                 std::vector<int>& loop) {
    loop.assign(1, int(first));
    used[first] = true;
    int start_v = edges[first].v0;
    int cur = int(first);
    for (size_t guard = 0; guard <= edges.size(); ++guard) {
        int v = edges[cur].v1;
        if (v == start_v) return true;
        Vec2 din = end_dir(edges[cur].seg);
        int best = -1;
        double best_turn = -10;
        for (int e = out_of[v]; e < out_of[v + 1]; ++e) {
            if (used[e]) continue;
            Vec2 dout = start_dir(edges[e].seg);
            double turn = std::atan2(cross(din, dout), dot(din, dout));
            if (turn > best_turn) {
                best_turn = turn;
                best = e;
            }
        }
        if (best < 0) break;
        used[best] = true;
        loop.push_back(best);
        cur = best;
    }
    return false;
}

// The closed path of a loop, consecutive pieces of one source segment made one segment again.
BezPath loop_path(const std::vector<Piece>& edges, const std::vector<int>& loop, const std::vector<Source>& src) {
    BezPath path;
    path.elements.reserve(loop.size() + 2);
    path.move_to(edges[loop[0]].seg.start());
    size_t k = 0;
    while (k < loop.size()) {
        const Piece& a = edges[loop[k]];
        size_t e = k;
        while (e + 1 < loop.size() && edges[loop[e + 1]].src == a.src && edges[loop[e + 1]].t0 == edges[loop[e]].t1) ++e;
        if (e == k) {
            path.push_seg(a.seg);
        } else {
            PathSeg whole = subsegment(src[a.src].seg, a.t0, edges[loop[e]].t1);
            set_start(whole, a.seg.start());
            set_end(whole, edges[loop[e]].seg.end());
            path.push_seg(whole);
        }
        k = e + 1;
    }
    path.close_path();
    return path;
}

// The sweep: split every segment of the operands at every crossing, keep the pieces that have
// the result's inside on exactly one side (turned so that it lies on their left), and chain them
// into loops. `operands` is 1 (resolve one path under `rule`) or 2 (combine by `op`).
std::expected<std::vector<BezPath>, BoolFailure> sweep(const BezPath* const* paths, int operands, FillRule rule,
                                                       BoolOp op) {
    std::vector<Source> src;
    std::size_t elements = 0;
    for (int k = 0; k < operands; ++k) elements += paths[k]->elements.size();
    src.reserve(elements);
    for (int k = 0; k < operands; ++k) collect(*paths[k], k, src);
    LAST_SWEEP = {src.size(), 0, 0, 0};
    std::vector<BezPath> result;
    if (src.empty()) return result;
    Rect all;
    for (const Source& s : src) all = all.union_with(s.box);
    double extent = std::fmax(std::fmax(all.width(), all.height()), 1.0);
    double tol = extent * VERTEX_MERGE_RELATIVE;

    LazyTree tree{src, {}, std::nullopt};
    PairBudget budget{budget_of(src.size())};
    const auto too_complex = [&]() {
        const std::string bound = std::to_string(budget_of(src.size()));
        return std::unexpected(BoolFailure{"boolean operation too complex: over " + bound + " pairs of nearby segments",
                                           "opération booléenne trop complexe : plus de " + bound +
                                               " paires de segments proches"});
    };
    Splits splits;
    if (!find_crossings(src, tree, splits, tol, budget)) return too_complex();
    std::vector<Piece> pieces = split_pieces(src, splits);
    const auto pts = merge_vertices(pieces, tol, budget);
    if (!pts) return too_complex();
    double eps = extent * SIDE_SAMPLE_RELATIVE;
    std::vector<WindSeg> wind;
    wind.reserve(src.size());
    for (const Source& s : src) wind.emplace_back(s.seg);
    const std::vector<Piece> edges = without_duplicates(
        keep_boundary(pieces, src, tree, wind, pts->size(), Reading{operands, rule, op}, all, eps, tol), tol);

    // Chain into loops. The edges are sorted by start vertex: those leaving v are
    // edges[out_of[v] .. out_of[v + 1]).
    std::vector<int> out_of(pts->size() + 1, 0);
    for (const Piece& e : edges) ++out_of[e.v0 + 1];
    for (size_t v = 0; v < pts->size(); ++v) out_of[v + 1] += out_of[v];
    std::vector<bool> used(edges.size(), false);
    std::vector<int> loop;
    for (size_t first = 0; first < edges.size(); ++first) {
        if (used[first]) continue;
        if (!follow_loop(edges, out_of, used, first, loop))
            return std::unexpected(failure("contour du résultat non fermé", "result contour left open"));
        result.push_back(loop_path(edges, loop, src));
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// lib2geom's intersection graph

Geom::PathVector to_pathvector(const std::vector<BezPath>& contours) {
    Geom::PathVector pv;
    for (const BezPath& c : contours) {
        Geom::Path path;
        SegmentIter it(c);
        PathSeg s;
        bool started = false;
        while (it.next(s)) {
            if (!started) {
                path.start(gp(s.start()));
                started = true;
            }
            switch (s.kind) {
                case PathSeg::Kind::Line: path.appendNew<Geom::LineSegment>(gp(s.p[1])); break;
                case PathSeg::Kind::Quad: path.appendNew<Geom::QuadraticBezier>(gp(s.p[1]), gp(s.p[2])); break;
                case PathSeg::Kind::Cubic:
                    path.appendNew<Geom::CubicBezier>(gp(s.p[1]), gp(s.p[2]), gp(s.p[3]));
                    break;
            }
        }
        if (!started) continue;
        path.close(true);
        pv.push_back(path);
    }
    return pv;
}

std::expected<std::vector<BezPath>, BoolFailure> from_pathvector(const Geom::PathVector& pv) {
    std::vector<BezPath> out;
    for (const Geom::Path& path : pv) {
        BezPath b;
        b.move_to(qp(path.initialPoint()));
        for (size_t i = 0; i < path.size_closed(); ++i) {
            const Geom::Curve& c = path[i];
            if (auto* l = dynamic_cast<const Geom::LineSegment*>(&c)) {
                if (c.isDegenerate()) continue;
                b.line_to(qp(l->finalPoint()));
            } else if (auto* q = dynamic_cast<const Geom::QuadraticBezier*>(&c)) {
                b.quad_to(qp((*q)[1]), qp((*q)[2]));
            } else if (auto* cb = dynamic_cast<const Geom::CubicBezier*>(&c)) {
                b.curve_to(qp((*cb)[1]), qp((*cb)[2]), qp((*cb)[3]));
            } else {
                return std::unexpected(failure("courbe inattendue dans le résultat", "unexpected curve in the result"));
            }
        }
        // The closing line is the ClosePath's to draw.
        if (b.elements.size() > 1 && b.elements.back().kind == PathEl::Kind::LineTo &&
            b.elements.back().p[0] == b.elements.front().p[0])
            b.elements.pop_back();
        b.close_path();
        out.push_back(std::move(b));
    }
    return out;
}

std::expected<std::vector<BezPath>, BoolFailure> graph(const std::vector<BezPath>& a, const std::vector<BezPath>& b,
                                                       BoolOp op) {
    try {
        const Geom::PathVector pa = to_pathvector(a), pb = to_pathvector(b);
        std::lock_guard lock(lib2geom_turn());
        Geom::PathIntersectionGraph pig(pa, pb);
        if (!pig.valid()) return std::unexpected(failure("graphe d’intersection invalide", "invalid intersection graph"));
        Geom::PathVector r;
        switch (op) {
            case BoolOp::Union: r = pig.getUnion(); break;
            case BoolOp::Intersection: r = pig.getIntersection(); break;
            case BoolOp::Difference: r = pig.getAminusB(); break;
            case BoolOp::Xor: r = pig.getXOR(); break;
        }
        return from_pathvector(r);
    } catch (...) {
        // lib2geom throws its own exception classes and also a bare enum (Geom::Errors).
        return std::unexpected(failure("échec de l’opération booléenne de lib2geom", "lib2geom boolean operation failed"));
    }
}

// Outer boundaries counter-clockwise and holes clockwise, by each contour's nesting depth among
// the others (the contours of a result never cross, so one point of each tells its depth).
void orient(std::vector<BezPath>& contours) {
    for (size_t i = 0; i < contours.size(); ++i) {
        SegmentIter it(contours[i]);
        PathSeg s;
        if (!it.next(s)) continue;
        Point p = eval(s, 0.5);
        int depth = 0;
        for (size_t j = 0; j < contours.size(); ++j)
            if (j != i && winding(contours[j], p) != 0) ++depth;
        double area = signed_area(contours[i]);
        bool want_ccw = depth % 2 == 0;
        if ((area > 0) != want_ccw && area != 0) contours[i] = reverse(contours[i]);
    }
}

double region_area(const std::vector<BezPath>& contours) {
    double sum = 0;
    for (const BezPath& c : contours) sum += signed_area(c);
    return sum;
}

// The graph sometimes answers overlapping operands with a wrong region and no error (two equal
// squares united give nothing); the areas of the operands bound the area of every true answer.
bool plausible_area(double a, double b, double r, BoolOp op) {
    double slack = 1e-6 * (std::fabs(a) + std::fabs(b)) + 1e-9;
    double lo = 0, hi = 0;
    switch (op) {
        case BoolOp::Union: lo = std::fmax(a, b); hi = a + b; break;
        case BoolOp::Intersection: lo = 0; hi = std::fmin(a, b); break;
        case BoolOp::Difference: lo = std::fmax(0.0, a - b); hi = a; break;
        case BoolOp::Xor: lo = std::fabs(a - b); hi = a + b; break;
    }
    return r >= lo - slack && r <= hi + slack;
}

BezPath join(const std::vector<BezPath>& contours) {
    BezPath out;
    for (const BezPath& c : contours) out.append(c);
    return out;
}

}  // namespace

SweepWork last_sweep_work() { return LAST_SWEEP; }

int detail::sweep_winding(const PathSeg& s, Point p) { return WindSeg(s)(p); }

std::expected<std::vector<BezPath>, BoolFailure> boolean_op(const BezPath& a, const BezPath& b, FillRule rule,
                                                            BoolOp op, BoolEngine engine) {
    if (!is_finite(a) || !is_finite(b))
        return std::unexpected(failure("coordonnée non finie", "non-finite coordinate"));
    try {
        const BezPath* operands[2] = {&a, &b};
        if (engine == BoolEngine::Sweep) return sweep(operands, 2, rule, op);
        auto ra = sweep(operands, 1, rule, op);
        if (!ra) return ra;
        auto rb = sweep(operands + 1, 1, rule, op);
        if (!rb) return rb;
        // With one side empty the answer is already known and the graph is not asked.
        if (rb->empty()) return op == BoolOp::Intersection ? std::vector<BezPath>{} : *ra;
        if (ra->empty()) return op == BoolOp::Union || op == BoolOp::Xor ? *rb : std::vector<BezPath>{};
        auto r = graph(*ra, *rb, op);
        if (r) {
            orient(*r);
            if (!plausible_area(region_area(*ra), region_area(*rb), region_area(*r), op))
                r = std::unexpected(failure("résultat incohérent de lib2geom", "inconsistent result from lib2geom"));
        }
        if (r || engine == BoolEngine::Graph) return r;
        // The resolved operands have no self-overlaps, so the sweep may read them by parity.
        const BezPath both[2] = {join(*ra), join(*rb)};
        const BezPath* joined[2] = {&both[0], &both[1]};
        return sweep(joined, 2, FillRule::EvenOdd, op);
    } catch (...) {
        return std::unexpected(failure("échec de l’opération booléenne", "boolean operation failed"));
    }
}

}  // namespace quillery::geom
