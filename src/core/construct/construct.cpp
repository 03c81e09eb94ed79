// Geometric constructions: oval arcs from unit quarter curves, contours made from segment lists.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fmt/format.h>
#include <limits>
#include <numbers>

#include "core/construct/construct.h"
#include "core/model/layer.h"

namespace quillery::construct {

namespace {

using geom::CubicBez;
using geom::PathSeg;

constexpr int ANGLE_BISECTIONS = 44;
constexpr int CUT_BISECTIONS = 40;
constexpr int TANGENT_BISECTIONS = 50;
constexpr int CUT_REACH = 60;  // degrees searched on each side of an arc's end for a cut
constexpr double EXACT_ANGLE = 1e-9;
constexpr double ANGLE_EPS = 1e-6;
constexpr double JOIN_GAP = 0.005;
constexpr double SMOOTH_COS = 0.9995;
constexpr double MIN_NODE_GAP = 1e-6;
constexpr double MIN_TENSION = 0.1, MAX_TENSION = 1.2;
constexpr double MIN_SWEEP = 0.001;
constexpr double MIN_BAND = 1e-6;
constexpr double PARALLEL_CUT = 0.05;
constexpr double TOUCH = 0.5;
constexpr double TANGENT_COS = 0.9993908270190958;  // cos 2°
constexpr double TANGENT_PROBE = 0.02;               // degrees
constexpr double DEG = std::numbers::pi / 180.0;

const Point DIRS[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};

using Segs = std::vector<PathSeg>;

// floor(θ/90) held within a range where 90·q stays exact enough; not-a-number gives 0.
long long quarter_of(double angle) {
    if (std::isnan(angle)) return 0;
    const double q = std::floor(angle / 90.0);
    constexpr double LIMIT = 4.0e15;
    if (q > LIMIT) return static_cast<long long>(LIMIT);
    if (q < -LIMIT) return static_cast<long long>(-LIMIT);
    return static_cast<long long>(q);
}

CubicBez unit_quarter(long long q, double k) {
    const Point a = DIRS[((q % 4) + 4) % 4];
    const Point b = DIRS[(((q + 1) % 4) + 4) % 4];
    return {a, a + k * b, b + k * a, b};
}

// The parameter of the unit quarter q whose point lies at the local angle λ (degrees from 90·q).
double quarter_parameter(const CubicBez& quarter, long long q, double local) {
    if (!(std::fabs(local) >= EXACT_ANGLE)) return 0.0;  // not-a-number too
    double lo = 0.0, hi = 1.0;
    for (int i = 0; i < ANGLE_BISECTIONS; ++i) {
        const double m = (lo + hi) / 2;
        const Point p = geom::eval(quarter, m);
        double a = std::atan2(p.y, p.x) / DEG - 90.0 * static_cast<double>(q) + 180.0;
        a = std::fmod(a, 360.0);
        if (a < 0) a += 360.0;
        a -= 180.0;
        if (local > a) lo = m;
        else hi = m;
    }
    return (lo + hi) / 2;
}

CubicBez place(const CubicBez& c, const Oval& o) {
    auto f = [&](Point p) { return Point{o.x + o.rx * p.x, o.y + o.ry * p.y}; };
    return {f(c.p0), f(c.p1), f(c.p2), f(c.p3)};
}

Segs reversed(const Segs& s) {
    Segs out;
    out.reserve(s.size());
    for (auto it = s.rbegin(); it != s.rend(); ++it) out.push_back(it->reversed());
    return out;
}

// Cubics of the oval from angle a to angle b (clockwise when a > b).
Segs arc(const Oval& o, double a, double b) {
    if (a > b) return reversed(arc(o, b, a));
    Segs out;
    // Callers bound the sweep; this guard only keeps a stray call from looping for ever.
    if (!(b - a <= MAX_ARC_SWEEP + 360.0)) return out;
    // Whole turns name the same points: starting within the first turn keeps the quarter count
    // exact and the walk short, however large the angles a script gives (fmod is exact, where
    // subtracting a product of 360 could leave a remainder as large as the angle's last digit).
    const double sweep = b - a;
    a = std::fmod(a, 360.0);
    if (a < 0) a += 360.0;
    b = a + sweep;
    for (long long q = quarter_of(a); 90.0 * static_cast<double>(q) < b - ANGLE_EPS; ++q) {
        const double base = 90.0 * static_cast<double>(q);
        const double u = std::fmax(a, base);
        const double r = std::fmin(b, base + 90.0);
        if (r - u <= ANGLE_EPS) continue;
        const CubicBez unit = unit_quarter(q, o.k);
        const double t0 = u > base + ANGLE_EPS ? quarter_parameter(unit, q, u - base) : 0.0;
        const double t1 = r < base + 90.0 - ANGLE_EPS ? quarter_parameter(unit, q, r - base) : 1.0;
        out.push_back(place(geom::subsegment(unit, t0, t1), o));
    }
    return out;
}

void join(Segs& to, const Segs& more) {
    if (!to.empty() && !more.empty() && geom::distance(to.back().end(), more.front().start()) > JOIN_GAP)
        to.push_back(geom::Line{to.back().end(), more.front().start()});
    to.insert(to.end(), more.begin(), more.end());
}

void close(Segs& s) {
    if (!s.empty() && geom::distance(s.back().end(), s.front().start()) > JOIN_GAP)
        s.push_back(geom::Line{s.back().end(), s.front().start()});
}

// Halves away from zero, to 1/100 unit.
double centi(double v) { return std::round(v * 100.0) / 100.0; }

model::Node node_at(Point p, model::NodeKind kind) {
    model::Node n;
    n.x = centi(p.x);
    n.y = centi(p.y);
    n.kind = kind;
    return n;
}

model::Contour contour_of(const Segs& segs) {
    model::Contour c;
    c.closed = true;
    for (const PathSeg& s : segs) {
        if (s.kind == PathSeg::Kind::Cubic) {
            c.nodes.push_back(node_at(s.p[1], model::NodeKind::Off));
            c.nodes.push_back(node_at(s.p[2], model::NodeKind::Off));
            c.nodes.push_back(node_at(s.p[3], model::NodeKind::Curve));
        } else {
            c.nodes.push_back(node_at(s.end(), model::NodeKind::Line));
        }
    }
    if (c.nodes.empty()) return c;
    std::rotate(c.nodes.rbegin(), c.nodes.rbegin() + 1, c.nodes.rend());
    const std::size_t n = c.nodes.size();
    for (std::size_t i = 0; i < n; ++i) {
        model::Node& node = c.nodes[i];
        if (node.kind == model::NodeKind::Off) continue;
        const model::Node& prev = c.nodes[(i + n - 1) % n];
        const model::Node& next = c.nodes[(i + 1) % n];
        if (prev.kind != model::NodeKind::Off && next.kind != model::NodeKind::Off) continue;
        const geom::Vec2 a = node.pos() - prev.pos();
        const geom::Vec2 b = next.pos() - node.pos();
        const double la = geom::length(a), lb = geom::length(b);
        node.smooth = la > MIN_NODE_GAP && lb > MIN_NODE_GAP && geom::dot(a, b) / (la * lb) > SMOOTH_COS;
    }
    return c;
}

// A refusal in both languages, the French first as the texts are written here.
Error both(const char* fr, const char* en) { return {en, fr}; }

std::optional<Error> check_oval(const Oval& o) {
    if (!(o.rx > 0) || !(o.ry > 0)) return both("les rayons doivent être positifs", "radii must be positive");
    if (!(o.k >= MIN_TENSION && o.k <= MAX_TENSION))
        return both("tension hors bornes (0,1 à 1,2)", "tension out of range (0.1 to 1.2)");
    return std::nullopt;
}

std::optional<Error> check_ring(const Oval& o, double flank, double head) {
    if (auto e = check_oval(o)) return e;
    if (!(flank > 0 && flank < o.rx && head > 0 && head < o.ry))
        return both("flanc et tête doivent être positifs et plus petits que les rayons",
                   "flank and head must be positive and smaller than the radii");
    return std::nullopt;
}

Error parallel_cut() { return both("coupe presque parallèle au trait", "cut almost parallel to the stroke"); }

// Where the line through `e` along `edge` meets the line through `through` at `angle` degrees.
std::optional<Point> meet_cut(Point e, Point edge, Point through, double angle) {
    const double sa = std::sin(angle * DEG), ca = std::cos(angle * DEG);
    const double den = edge.x * sa - edge.y * ca;
    if (!(std::fabs(den) >= PARALLEL_CUT)) return std::nullopt;
    const Point d = e - through;
    const double s = -(d.x * sa - d.y * ca) / den;
    return e + s * edge;
}

Point unit_or_x(Point v) {
    const double l = geom::length(v);
    return l > 0 ? v * (1.0 / l) : Point{1, 0};
}

double sign(double v) { return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0; }

Oval skeleton_oval(const ArcPiece& a, double k) { return {a.cx, a.cy, a.rx, a.ry, k}; }

Point piece_start(const Piece& p, double k) {
    if (const auto* l = std::get_if<LinePiece>(&p)) return {l->x0, l->y0};
    const auto& a = std::get<ArcPiece>(p);
    return skeleton_oval(a, k).point(a.a0);
}

Point piece_end(const Piece& p, double k) {
    if (const auto* l = std::get_if<LinePiece>(&p)) return {l->x1, l->y1};
    const auto& a = std::get<ArcPiece>(p);
    return skeleton_oval(a, k).point(a.a1);
}

Point start_tangent(const Piece& p, double k) {
    if (const auto* l = std::get_if<LinePiece>(&p)) return unit_or_x({l->x1 - l->x0, l->y1 - l->y0});
    const auto& a = std::get<ArcPiece>(p);
    const Oval o = skeleton_oval(a, k);
    return unit_or_x(o.point(a.a0 + TANGENT_PROBE * sign(a.a1 - a.a0)) - o.point(a.a0));
}

Point end_tangent(const Piece& p, double k) {
    if (const auto* l = std::get_if<LinePiece>(&p)) return unit_or_x({l->x1 - l->x0, l->y1 - l->y0});
    const auto& a = std::get<ArcPiece>(p);
    const Oval o = skeleton_oval(a, k);
    return unit_or_x(o.point(a.a1) - o.point(a.a1 - TANGENT_PROBE * sign(a.a1 - a.a0)));
}

// The angle near θ0 where the side oval meets the cut line through `e` at `angle` degrees.
std::optional<double> cut_on_oval(const Oval& side, double theta0, Point e, double angle) {
    const double sa = std::sin(angle * DEG), ca = std::cos(angle * DEG);
    auto f = [&](double th) {
        const Point p = side.point(th);
        return (p.x - e.x) * sa - (p.y - e.y) * ca;
    };
    for (int i = 0; i < CUT_REACH; ++i) {
        for (int dir : {1, -1}) {
            double lo = theta0 + dir * i, hi = theta0 + dir * (i + 1);
            double flo = f(lo);
            if (!(flo * f(hi) <= 0)) continue;
            for (int b = 0; b < CUT_BISECTIONS; ++b) {
                const double m = (lo + hi) / 2;
                const double fm = f(m);
                if (flo * fm <= 0) {
                    hi = m;
                } else {
                    lo = m;
                    flo = fm;
                }
            }
            return (lo + hi) / 2;
        }
    }
    return std::nullopt;
}

// One side of a stroke: +1 left, −1 right of the skeleton's direction.
std::expected<Segs, Error> stroke_side(const std::vector<Piece>& pieces, double width, double head, double k,
                                             std::optional<double> cut_start, std::optional<double> cut_end,
                                             double side) {
    Segs segs;
    std::optional<Point> current;
    const std::size_t last = pieces.size() - 1;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const bool first = i == 0;
        const bool final = i == last;
        if (const auto* l = std::get_if<LinePiece>(&pieces[i])) {
            const Point a{l->x0, l->y0}, b{l->x1, l->y1};
            const Point dir = unit_or_x(b - a);
            const Point off = Point{-dir.y, dir.x} * (side * width / 2);
            if (first) {
                current = a + off;
                if (cut_start) {
                    const auto p = meet_cut(a + off, dir, a, *cut_start);
                    if (!p) return std::unexpected(parallel_cut());
                    current = *p;
                }
            }
            if (final) {
                Point end = b + off;
                if (cut_end) {
                    const auto p = meet_cut(b + off, dir, b, *cut_end);
                    if (!p) return std::unexpected(parallel_cut());
                    end = *p;
                }
                segs.push_back(geom::Line{current.value_or(a + off), end});
                current = end;
            }
            continue;
        }
        const auto& arc_piece = std::get<ArcPiece>(pieces[i]);
        const double u = -side * sign(arc_piece.a1 - arc_piece.a0);
        const Oval o{arc_piece.cx, arc_piece.cy, arc_piece.rx + u * width / 2, arc_piece.ry + u * head / 2, k};
        if (!(o.rx > 0) || !(o.ry > 0))
            return std::unexpected(both("trait plus large que le rayon de son arc", "stroke wider than the radius of its arc"));
        double a0 = arc_piece.a0, a1 = arc_piece.a1;
        const Oval skel = skeleton_oval(arc_piece, k);
        if (first && cut_start) {
            const auto t = cut_on_oval(o, a0, skel.point(arc_piece.a0), *cut_start);
            if (!t) return std::unexpected(both("la coupe ne rencontre pas le trait", "the cut does not meet the stroke"));
            a0 = *t;
        }
        if (final && cut_end) {
            const auto t = cut_on_oval(o, a1, skel.point(arc_piece.a1), *cut_end);
            if (!t) return std::unexpected(both("la coupe ne rencontre pas le trait", "the cut does not meet the stroke"));
            a1 = *t;
        }
        const Segs part = arc(o, a0, a1);
        if (part.empty()) continue;
        // The current point carries across a piece that drew nothing, so a line before it or
        // after it still reaches the side.
        if (current && geom::distance(*current, part.front().start()) > JOIN_GAP)
            segs.push_back(geom::Line{*current, part.front().start()});
        segs.insert(segs.end(), part.begin(), part.end());
        current = part.back().end();
    }
    if (segs.empty()) return std::unexpected(both("squelette trop court", "skeleton too short"));
    return segs;
}

}  // namespace

Point Oval::point(double angle) const {
    const long long q = quarter_of(angle);
    const double local = angle - 90.0 * static_cast<double>(q);
    const CubicBez unit = unit_quarter(q, k);
    const Point p = geom::eval(unit, quarter_parameter(unit, q, local));
    return {x + rx * p.x, y + ry * p.y};
}

ContourResult oval(const Oval& o) {
    if (auto e = check_oval(o)) return std::unexpected(*e);
    return contour_of(arc(o, 0, 360));
}

std::expected<std::vector<model::Contour>, Error> ring(const Oval& o, double flank, double head) {
    if (auto e = check_ring(o, flank, head)) return std::unexpected(*e);
    const Oval counter{o.x, o.y, o.rx - flank, o.ry - head, o.k};
    return std::vector<model::Contour>{contour_of(arc(o, 0, 360)), contour_of(arc(counter, 360, 0))};
}

ContourResult ring_arc(const Oval& o, double flank, double head, double a0, double a1, double b0, double b1) {
    if (auto e = check_ring(o, flank, head)) return std::unexpected(*e);
    const double sa = std::fabs(a1 - a0), sb = std::fabs(b1 - b0);
    if (!(sa >= MIN_SWEEP && sa < 360.0 && sb >= MIN_SWEEP && sb < 360.0))
        return std::unexpected(both("arc vide ou de plus d'un tour", "empty arc, or more than one turn"));
    const Oval counter{o.x, o.y, o.rx - flank, o.ry - head, o.k};
    Segs segs = arc(o, a0, a1);
    join(segs, arc(counter, b1, b0));
    close(segs);
    return contour_of(segs);
}

ContourResult band(Point a, Point b, double wa, double wb, std::optional<double> cut_a, std::optional<double> cut_b) {
    const double len = geom::distance(a, b);
    if (!(len >= MIN_BAND)) return std::unexpected(both("bande de longueur nulle", "zero-length band"));
    if (!(wa > 0) || !(wb > 0))
        return std::unexpected(both("largeur de bande nulle ou négative", "band width must be positive"));
    const Point n{-(b.y - a.y) / len, (b.x - a.x) / len};
    Point r0 = a - (wa / 2) * n, r1 = b - (wb / 2) * n;
    Point l0 = a + (wa / 2) * n, l1 = b + (wb / 2) * n;
    const Point er = unit_or_x(r1 - r0), el = unit_or_x(l1 - l0);
    if (cut_a) {
        const auto pr = meet_cut(r0, er, a, *cut_a);
        const auto pl = meet_cut(l0, el, a, *cut_a);
        if (!pr || !pl) return std::unexpected(parallel_cut());
        r0 = *pr;
        l0 = *pl;
    }
    if (cut_b) {
        const auto pr = meet_cut(r1, er, b, *cut_b);
        const auto pl = meet_cut(l1, el, b, *cut_b);
        if (!pr || !pl) return std::unexpected(parallel_cut());
        r1 = *pr;
        l1 = *pl;
    }
    const Segs segs{geom::Line{r0, r1}, geom::Line{r1, l1}, geom::Line{l1, l0}, geom::Line{l0, r0}};
    return contour_of(segs);
}

ContourResult stroke(const std::vector<Piece>& pieces, double width, double head, double k,
                     std::optional<double> cut_start, std::optional<double> cut_end) {
    if (pieces.empty()) return std::unexpected(both("squelette vide", "empty skeleton"));
    if (!(width > 0) || !(head > 0))
        return std::unexpected(both("graisse nulle ou négative", "stroke weight must be positive"));
    if (!(k >= MIN_TENSION && k <= MAX_TENSION))
        return std::unexpected(both("tension hors bornes (0,1 à 1,2)", "tension out of range (0.1 to 1.2)"));
    for (const Piece& p : pieces)
        if (const auto* a = std::get_if<ArcPiece>(&p); a && !(std::fabs(a->a1 - a->a0) <= MAX_ARC_SWEEP))
            return std::unexpected(both("balayage d’arc trop grand (3600° au plus)", "arc sweep too large (3600° at most)"));
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        if (!(geom::distance(piece_end(pieces[i], k), piece_start(pieces[i + 1], k)) <= TOUCH))
            return std::unexpected(Error{fmt::format("skeleton: pieces {} and {} do not touch", i + 1, i + 2),
                                         fmt::format("squelette : les morceaux {} et {} ne se touchent pas", i + 1, i + 2)});
        if (!(geom::dot(end_tangent(pieces[i], k), start_tangent(pieces[i + 1], k)) >= TANGENT_COS))
            return std::unexpected(Error{fmt::format("skeleton: pieces {} and {} are not tangent", i + 1, i + 2),
                                         fmt::format("squelette : les morceaux {} et {} ne sont pas tangents", i + 1, i + 2)});
    }
    auto left = stroke_side(pieces, width, head, k, cut_start, cut_end, 1.0);
    if (!left) return std::unexpected(left.error());
    auto right = stroke_side(pieces, width, head, k, cut_start, cut_end, -1.0);
    if (!right) return std::unexpected(right.error());
    Segs segs = std::move(*left);
    join(segs, reversed(*right));
    close(segs);
    return contour_of(segs);
}

std::optional<Tangent> tangent(double cx1, double cy1, double rx1, double ry1, double s1, double cx2, double cy2,
                               double rx2, double ry2, double s2) {
    auto touch = [](double cx, double cy, double rx, double ry, double s, double phi) {
        const double c = std::cos(phi), sn = std::sin(phi);
        const double h = std::hypot(rx * c, ry * sn);
        return Point{cx - s * rx * rx * c / h, cy - s * ry * ry * sn / h};
    };
    auto g = [&](double deg) {
        const double phi = deg * DEG;
        const Point p1 = touch(cx1, cy1, rx1, ry1, s1, phi);
        const Point p2 = touch(cx2, cy2, rx2, ry2, s2, phi);
        return geom::dot(p2 - p1, Point{std::cos(phi), std::sin(phi)});
    };
    for (int d = 0; d < 360; ++d) {
        double lo = d, hi = d + 1;
        double glo = g(lo);
        if (!(glo * g(hi) <= 0)) continue;
        for (int i = 0; i < TANGENT_BISECTIONS; ++i) {
            const double m = (lo + hi) / 2;
            const double gm = g(m);
            if (glo * gm <= 0) {
                hi = m;
            } else {
                lo = m;
                glo = gm;
            }
        }
        const double phi = (lo + hi) / 2 * DEG;
        const Point p1 = touch(cx1, cy1, rx1, ry1, s1, phi);
        const Point p2 = touch(cx2, cy2, rx2, ry2, s2, phi);
        const Point dv = p2 - p1;
        if (!(dv.x * std::sin(phi) - dv.y * std::cos(phi) > 0)) continue;
        return Tangent{p1, p2, std::atan2((p1.y - cy1) / ry1, (p1.x - cx1) / rx1) / DEG,
                       std::atan2((p2.y - cy2) / ry2, (p2.x - cx2) / rx2) / DEG};
    }
    return std::nullopt;
}

}  // namespace quillery::construct
