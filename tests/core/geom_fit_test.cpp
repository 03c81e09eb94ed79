// Fitting and simplification measured against their input: every fitted curve must stay within
// the accuracy asked, corners must survive, and the optimising level must not use more curves.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "core/geom/geom.h"

namespace quillery::geom {
namespace {

constexpr double PI = std::numbers::pi;

double distance_to_path(const BezPath& path, Point p) {
    double best = 1e300;
    for (const PathSeg& s : segments(path)) best = std::fmin(best, nearest(s, p, 1e-9).distance_sq);
    return std::sqrt(best);
}

// Largest distance, both ways, between two paths sampled densely.
double deviation(const BezPath& a, const BezPath& b) {
    double worst = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const BezPath& from = pass == 0 ? a : b;
        const BezPath& to = pass == 0 ? b : a;
        for (const PathSeg& s : segments(from))
            for (int i = 0; i <= 40; ++i) worst = std::fmax(worst, distance_to_path(to, eval(s, i / 40.0)));
    }
    return worst;
}

int count(const BezPath& p, PathEl::Kind kind) {
    int n = 0;
    for (const PathEl& el : p.elements) n += el.kind == kind;
    return n;
}

class Spiral final : public CurveSource {
public:
    Point point(double t) const override {
        double a = 3 * PI * t, r = 50 + 100 * t;
        return {r * std::cos(a), r * std::sin(a)};
    }
    Vec2 deriv(double t) const override {
        double a = 3 * PI * t, r = 50 + 100 * t;
        return {100 * std::cos(a) - r * 3 * PI * std::sin(a), 100 * std::sin(a) + r * 3 * PI * std::cos(a)};
    }
};

TEST(GeomFit, SourceWithinAccuracyAtBothLevels) {
    Spiral spiral;
    BezPath reference;
    reference.move_to(spiral.point(0));
    for (int i = 1; i <= 3000; ++i) reference.line_to(spiral.point(i / 3000.0));
    for (double accuracy : {1.0, 0.1, 0.01}) {
        auto sub = fit_to_bezpath(spiral, accuracy, FitLevel::Subdivide);
        auto opt = fit_to_bezpath(spiral, accuracy, FitLevel::Optimize);
        ASSERT_TRUE(sub && opt);
        for (const BezPath* fitted : {&*sub, &*opt}) {
            EXPECT_EQ(fitted->elements.front(), PathEl::move_to(spiral.point(0)));
            EXPECT_EQ(count(*fitted, PathEl::Kind::CubicTo) + 1, int(fitted->elements.size()));
            EXPECT_LE(deviation(*fitted, reference), accuracy * 1.05 + 0.01) << accuracy;
            Point end = fitted->elements.back().p[2];
            EXPECT_NEAR(distance(end, spiral.point(1)), 0, 1e-9);
        }
        EXPECT_LE(count(*opt, PathEl::Kind::CubicTo), count(*sub, PathEl::Kind::CubicTo)) << accuracy;
    }
    EXPECT_FALSE(fit_to_bezpath(spiral, 0, FitLevel::Subdivide));
    EXPECT_FALSE(fit_to_bezpath(spiral, std::nan(""), FitLevel::Optimize));
}

BezPath geom_fit_polygon(const std::vector<Point>& pts, bool closed) {
    BezPath p;
    p.move_to(pts[0]);
    for (size_t i = 1; i < pts.size(); ++i) p.line_to(pts[i]);
    if (closed) p.close_path();
    return p;
}

TEST(GeomSimplify, CirclePolygonBecomesFewCurves) {
    std::vector<Point> pts;
    for (int i = 0; i < 360; ++i) pts.push_back({300 + 200 * std::cos(i * PI / 180), 100 + 200 * std::sin(i * PI / 180)});
    BezPath poly = geom_fit_polygon(pts, true);
    for (FitLevel level : {FitLevel::Subdivide, FitLevel::Optimize}) {
        auto out = simplify(poly, 0.5, {0.6, level});
        ASSERT_TRUE(out);
        EXPECT_LE(count(*out, PathEl::Kind::CubicTo), 8);
        EXPECT_EQ(out->elements.back().kind, PathEl::Kind::ClosePath);
        EXPECT_LE(deviation(*out, poly), 0.5 + 0.05);
        EXPECT_NEAR(signed_area(*out), signed_area(poly), 0.01 * signed_area(poly));
    }
}

TEST(GeomSimplify, CornersStayAndStraightRunsStayLines) {
    // A square with extra points along its sides: four corners, four lines.
    std::vector<Point> sq;
    for (int i = 0; i < 10; ++i) sq.push_back({i * 10.0, 0});
    for (int i = 0; i < 10; ++i) sq.push_back({100, i * 10.0});
    for (int i = 0; i < 10; ++i) sq.push_back({100 - i * 10.0, 100});
    for (int i = 0; i < 10; ++i) sq.push_back({0, 100 - i * 10.0});
    auto out = simplify(geom_fit_polygon(sq, true), 0.5, {0.6, FitLevel::Optimize});
    ASSERT_TRUE(out);
    EXPECT_EQ(count(*out, PathEl::Kind::CubicTo), 0);
    EXPECT_EQ(signed_area(*out), 10000);
    EXPECT_LE(out->elements.size(), 5u + 1u);

    // Two arcs meeting at a sharp point (a pointed arch) keep their meeting point as a node; the
    // seam of the closed ring is smooth and is not made a corner.
    std::vector<Point> arch;
    for (int i = 0; i <= 60; ++i) arch.push_back({-100 + 200 * std::cos(i * PI / 180) - 0, 200 * std::sin(i * PI / 180)});
    for (int i = 60; i >= 0; --i) arch.push_back({100 - 200 * std::cos(i * PI / 180), 200 * std::sin(i * PI / 180)});
    BezPath arch_path = geom_fit_polygon(arch, false);
    auto a = simplify(arch_path, 0.2, {0.6, FitLevel::Subdivide});
    ASSERT_TRUE(a);
    Point apex{0, 200 * std::sin(PI / 3)};
    bool apex_kept = false;
    for (const PathEl& el : a->elements)
        if (el.kind == PathEl::Kind::CubicTo && distance(el.p[2], apex) < 1e-6) apex_kept = true;
    EXPECT_TRUE(apex_kept);
    EXPECT_LE(deviation(*a, arch_path), 0.25);

    // A hairpin: the turn is 180°, which every threshold treats as a corner.
    auto hair = simplify(geom_fit_polygon({{0, 0}, {50, 0}, {100, 0}, {50, 0.0}, {0, 0}}, false), 0.5, {0.6, FitLevel::Subdivide});
    ASSERT_TRUE(hair);
    EXPECT_EQ(hair->elements.size(), 3u);
    EXPECT_EQ(hair->elements[1], PathEl::line_to({100, 0}));
}

TEST(GeomSimplify, CurvedInputAndCusps) {
    // A circle drawn as 16 short cubics, with a wobble: the curves themselves are the source.
    BezPath many;
    many.move_to({200, 0});
    for (int i = 0; i < 16; ++i) {
        double a0 = i * PI / 8, a1 = (i + 1) * PI / 8, k = 4.0 / 3.0 * std::tan(PI / 32);
        double r = 200;
        Point p0{r * std::cos(a0), r * std::sin(a0)}, p3{r * std::cos(a1), r * std::sin(a1)};
        Vec2 t0{-std::sin(a0), std::cos(a0)}, t1{-std::sin(a1), std::cos(a1)};
        many.curve_to(p0 + t0 * (k * r * 1.02), p3 - t1 * (k * r * 0.98), p3);
    }
    many.close_path();
    for (FitLevel level : {FitLevel::Subdivide, FitLevel::Optimize}) {
        auto out = simplify(many, 1.0, {0.6, level});
        ASSERT_TRUE(out);
        EXPECT_LT(count(*out, PathEl::Kind::CubicTo), 16);
        EXPECT_LE(deviation(*out, many), 1.0 + 0.05);
    }
    // A source whose derivative vanishes (a cusp at t = 0.5) still fits within the accuracy.
    class Cusp final : public CurveSource {
    public:
        Point point(double t) const override {
            double u = t - 0.5;
            return {100 * u * u * u, 100 * u * u};
        }
        Vec2 deriv(double t) const override {
            double u = t - 0.5;
            return {300 * u * u, 200 * u};
        }
    } cusp;
    BezPath reference;
    reference.move_to(cusp.point(0));
    for (int i = 1; i <= 2000; ++i) reference.line_to(cusp.point(i / 2000.0));
    for (FitLevel level : {FitLevel::Subdivide, FitLevel::Optimize}) {
        auto out = fit_to_bezpath(cusp, 0.05, level);
        ASSERT_TRUE(out);
        EXPECT_LE(deviation(*out, reference), 0.05 * 1.1 + 0.01);
    }
}

// Samples placed along curved input to a fraction of the accuracy instead of 1e-9: the same
// elements, within the accuracy of the source, and near the finely placed fit.
// An ellipse of 24 cubics with handles a little long and a little short.
BezPath uneven_ellipse() {
    BezPath ellipse;
    ellipse.move_to({300, 0});
    for (int i = 0; i < 24; ++i) {
        const double a0 = i * PI / 12, a1 = (i + 1) * PI / 12, k = 4.0 / 3.0 * std::tan(PI / 48);
        const Point p0{300 * std::cos(a0), 120 * std::sin(a0)}, p3{300 * std::cos(a1), 120 * std::sin(a1)};
        const Vec2 t0{-300 * std::sin(a0), 120 * std::cos(a0)}, t1{-300 * std::sin(a1), 120 * std::cos(a1)};
        ellipse.curve_to(p0 + t0 * (k * (i % 2 ? 1.05 : 0.97)), p3 - t1 * (k * (i % 3 ? 0.99 : 1.04)), p3);
    }
    ellipse.close_path();
    return ellipse;
}

TEST(GeomSimplify, CoarserPlacementAlongCurvesKeepsTheFit) {
    const BezPath ellipse = uneven_ellipse();
    for (FitLevel level : {FitLevel::Subdivide, FitLevel::Optimize}) {
        const auto fine = simplify(ellipse, 0.5, {.angle_threshold = 0.6, .level = level});
        ASSERT_TRUE(fine);
        for (double fraction : {1e-4, 1e-3, 1e-2}) {
            SCOPED_TRACE(fraction);
            const auto coarse = simplify(ellipse, 0.5, {.angle_threshold = 0.6, .level = level, .arc_fraction = fraction});
            ASSERT_TRUE(coarse);
            ASSERT_EQ(coarse->elements.size(), fine->elements.size());
            for (std::size_t i = 0; i < fine->elements.size(); ++i)
                EXPECT_EQ(coarse->elements[i].kind, fine->elements[i].kind) << i;
            EXPECT_LE(deviation(*coarse, ellipse), 0.5 + 0.025);
            EXPECT_LE(deviation(*coarse, *fine), 0.05 * 0.5);
        }
    }
}

// The quick fit ends its curves elsewhere than the exact one, but within the accuracy of the
// input as closely as the exact one, and with at most one curve more (its ends are known to
// 1/128 of a curve's reach, not of the rest of the run): on curved input (placed along it
// without a search), on a polygon, on a wave of short cubics meeting smoothly, at both levels and
// several accuracies.
TEST(GeomSimplify, QuickFitStaysWithinTheAccuracy) {
    std::vector<Point> ring;
    for (int i = 0; i < 90; ++i) ring.push_back({100 * std::cos(i * PI / 45), 60 * std::sin(i * PI / 45)});
    BezPath wave;
    wave.move_to({0, 0});
    for (int i = 0; i < 40; ++i) {
        const double x0 = 10.0 * i, x1 = x0 + 10, y0 = 30 * std::sin(x0 / 25), y1 = 30 * std::sin(x1 / 25);
        const double s0 = 1.2 * std::cos(x0 / 25), s1 = 1.2 * std::cos(x1 / 25);
        wave.curve_to({x0 + 10.0 / 3, y0 + s0 * 10.0 / 3}, {x1 - 10.0 / 3, y1 - s1 * 10.0 / 3}, {x1, y1});
    }
    const std::vector<std::pair<const char*, BezPath>> inputs = {
        {"ellipse", uneven_ellipse()}, {"polygon", geom_fit_polygon(ring, true)}, {"wave", wave}};
    for (const auto& [name, input] : inputs) {
        for (FitLevel level : {FitLevel::Subdivide, FitLevel::Optimize}) {
            for (double accuracy : {0.05, 0.5, 2.0}) {
                SCOPED_TRACE(std::string(name) + " " + std::to_string(accuracy));
                const SimplifyOptions exact{.angle_threshold = 0.6, .level = level, .arc_fraction = 1e-3};
                SimplifyOptions quick = exact;
                quick.quick = true;
                const auto a = simplify(input, accuracy, exact), b = simplify(input, accuracy, quick);
                ASSERT_TRUE(a && b);
                // The samples bound the error, not the curve between them: the exact fit too
                // passes the accuracy by a few hundredths on a polygon.
                EXPECT_LE(deviation(*b, input), std::max(accuracy, deviation(*a, input)) * 1.05);
                EXPECT_LE(b->elements.size(), a->elements.size() + 1);
            }
        }
    }
}

TEST(GeomSimplify, EdgeInputs) {
    EXPECT_FALSE(simplify(geom_fit_polygon({{0, 0}, {1, 1}}, false), 0, {}));
    EXPECT_FALSE(simplify(geom_fit_polygon({{0, 0}, {std::nan(""), 1}}, false), 1, {}));
    auto empty = simplify(BezPath{}, 1, {});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    // A lone MoveTo + ClosePath and repeated points pass through.
    BezPath dot;
    dot.move_to({5, 5});
    dot.close_path();
    EXPECT_EQ(*simplify(dot, 1, {}), dot);
    auto rep = simplify(geom_fit_polygon({{0, 0}, {0, 0}, {10, 0}, {10, 0}}, false), 1, {});
    ASSERT_TRUE(rep);
    EXPECT_EQ(rep->elements.back(), PathEl::line_to({10, 0}));
    // Several subpaths keep their order and closing.
    BezPath two = geom_fit_polygon({{0, 0}, {10, 0}, {10, 10}}, true);
    two.append(geom_fit_polygon({{20, 0}, {30, 0}}, false));
    auto t = simplify(two, 1, {});
    ASSERT_TRUE(t);
    EXPECT_EQ(count(*t, PathEl::Kind::MoveTo), 2);
    EXPECT_EQ(count(*t, PathEl::Kind::ClosePath), 1);
    EXPECT_NEAR(signed_area(*t), 50, 1e-9);
}

}  // namespace
}  // namespace quillery::geom
