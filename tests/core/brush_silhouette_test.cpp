// The outline of one stroke's ink: the silhouette walk, the run fitting and its contracts, and
// the check of a fitted outline against its polygon with its traces.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "core/brush/brush.h"
#include "core/model/layer.h"
#include "core/panic/panic.h"
#include "support/env_guard.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using geom::BezPath;
using geom::Point;

BezPath brush_silhouette_polygon(const std::vector<Point>& pts) {
    BezPath p;
    p.move_to(pts.front());
    for (std::size_t i = 1; i < pts.size(); ++i) p.line_to(pts[i]);
    p.close_path();
    return p;
}

BezPath brush_silhouette_square(double x, double y, double size) { return brush_silhouette_polygon({{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}}); }

BezPath circle(Point c, double r, int n) {
    std::vector<Point> pts;
    for (int i = 0; i < n; ++i) pts.push_back({c.x + r * std::cos(2 * M_PI * i / n), c.y + r * std::sin(2 * M_PI * i / n)});
    return brush_silhouette_polygon(pts);
}

void expect_whole_and_closed(const std::vector<model::Contour>& cs) {
    for (const auto& c : cs) {
        EXPECT_TRUE(c.closed);
        EXPECT_FALSE(c.ink);
        for (const auto& n : c.nodes) {
            EXPECT_EQ(n.x, std::round(n.x));
            EXPECT_EQ(n.y, std::round(n.y));
        }
    }
}

TEST(BrushSilhouette, SquareKeepsItsFourCorners) {
    const auto out = brush::silhouette(brush_silhouette_square(0, 0, 100), false, {}, 20, 20);
    ASSERT_EQ(out.size(), 1u);
    expect_whole_and_closed(out);
    std::vector<Point> nodes;
    for (const auto& n : out[0].nodes) {
        EXPECT_EQ(n.kind, model::NodeKind::Line);
        nodes.push_back(n.pos());
    }
    ASSERT_EQ(nodes.size(), 4u);
    for (Point corner : {Point{0, 0}, Point{100, 0}, Point{100, 100}, Point{0, 100}})
        EXPECT_NE(std::find(nodes.begin(), nodes.end(), corner), nodes.end());
    EXPECT_GT(out[0].area(), 0);  // an outer contour, counter-clockwise
}

TEST(BrushSilhouette, NothingFromNothing) {
    EXPECT_TRUE(brush::silhouette({}, true, {}, 20, 20).empty());
    // A sliver: its coarse ring keeps fewer than three points.
    EXPECT_TRUE(brush::silhouette(brush_silhouette_polygon({{0, 0}, {100, 0.2}, {200, 0}, {100, 0.1}}), true, {}, 20, 20).empty());
    // A tiny square encloses 1 square unit.
    EXPECT_TRUE(brush::silhouette(brush_silhouette_square(0, 0, 1), true, {}, 5, 1).empty());
    // A cut-out covering everything leaves nothing.
    brush::CapCut all{{-10, 50}, {0, 1}, {1, 0}, 200, 100};
    EXPECT_TRUE(brush::silhouette(brush_silhouette_square(0, 0, 100), true, {all}, 20, 20).empty());
}

TEST(BrushSilhouette, CutOutTrimsTheInk) {
    // Cut everything right of x = 60.
    brush::CapCut cut{{60, 50}, {0, 1}, {1, 0}, 100, 100};
    const auto out = brush::silhouette(brush_silhouette_square(0, 0, 100), true, {cut}, 20, 20);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(geom::bbox(out[0].path()).x1, 60);
}

TEST(BrushSilhouette, RoundBlobIsOneSmoothLoop) {
    const auto out = brush::silhouette(circle({300, 300}, 120, 90), true, {}, 40, 100);
    ASSERT_EQ(out.size(), 1u);
    expect_whole_and_closed(out);
    std::size_t curves = 0;
    for (const auto& n : out[0].nodes) curves += n.kind == model::NodeKind::Curve;
    EXPECT_GE(curves, 2u);
    EXPECT_LE(out[0].nodes.size(), 24u);
    const geom::Rect box = geom::bbox(out[0].path());
    EXPECT_NEAR(box.x0, 180, 2);
    EXPECT_NEAR(box.x1, 420, 2);
    EXPECT_NEAR(std::fabs(out[0].area()), M_PI * 120 * 120, 0.01 * M_PI * 120 * 120);
}

TEST(BrushSilhouette, TurnAngle) {
    const std::vector<Point> ring{{0, 0}, {10, 0}, {10, 10}, {10, 10}};
    EXPECT_NEAR(brush::turn_angle(ring, 1), M_PI / 2, 1e-12);
    EXPECT_EQ(brush::turn_angle(ring, 3), 0);  // a degenerate edge
    EXPECT_NEAR(brush::turn_angle({{0, 0}, {10, 0}, {0, 0.0000001}}, 1), M_PI, 1e-6);
}

TEST(BrushRunFit, StraightRunIsOneStraightCubic) {
    std::vector<Point> run;
    for (int i = 0; i <= 30; ++i) run.push_back({i * 3.0, i * 1.0});
    const auto fit = brush::fit_run(run, {-3, -1}, {93, 31}, 1, 1, true);
    ASSERT_EQ(fit.curves.size(), 1u);
    const auto& c = fit.curves[0];
    EXPECT_EQ(c.p0, run.front());
    EXPECT_EQ(c.p3, run.back());
    EXPECT_NEAR(c.p1.x, 30, 1e-9);
    EXPECT_NEAR(c.p1.y, 10, 1e-9);
    EXPECT_NEAR(c.p2.x, 60, 1e-9);
    EXPECT_NEAR(c.p2.y, 20, 1e-9);
    EXPECT_EQ(fit.refined, (std::vector<Point>{run.front(), run.back()}));
}

double chain_distance(const std::vector<geom::CubicBez>& chain, Point p) {
    double best = 1e300;
    for (const auto& c : chain) best = std::min(best, std::sqrt(geom::nearest(c, p, 1e-9).distance_sq));
    return best;
}

TEST(BrushRunFit, FitStaysWithinAccuracyWithEndsPinned) {
    // An arc sampled as a traced polygon would be, with its ends off the sample grid.
    std::vector<Point> run;
    for (int i = 0; i <= 60; ++i) {
        const double a = M_PI * i / 60;
        run.push_back({200 * std::cos(a) + 0.3, 150 * std::sin(a) + 0.7});
    }
    for (bool optimise : {false, true}) {
        const double accuracy = 1;
        const auto fit = brush::fit_run(run, {run[0].x, run[0].y - 10}, {run.back().x, run.back().y - 10}, 0.5,
                                        accuracy, optimise);
        ASSERT_FALSE(fit.curves.empty());
        EXPECT_EQ(fit.curves.front().p0, run.front());
        EXPECT_EQ(fit.curves.back().p3, run.back());
        EXPECT_EQ(fit.refined.front(), run.front());
        EXPECT_EQ(fit.refined.back(), run.back());
        for (std::size_t i = 1; i < fit.curves.size(); ++i) EXPECT_EQ(fit.curves[i].p0, fit.curves[i - 1].p3);
        for (const Point& p : fit.refined) EXPECT_LE(chain_distance(fit.curves, p), accuracy + 1e-6);
        for (const Point& p : run) EXPECT_LE(chain_distance(fit.curves, p), accuracy + 0.5);
        EXPECT_LE(fit.curves.size(), 6u) << optimise;
    }
}

TEST(BrushRunFit, ACaughtFitFailureReachesNoCrashReport) {
    std::vector<std::string> heard;
    const panic::Hook saved = panic::take_hook();
    panic::set_hook([&heard](const panic::Info& info) { heard.emplace_back(info.message); });
    edit::silence_guarded_sweep_panics();
    std::vector<Point> run;
    for (int i = 0; i <= 20; ++i) run.push_back({i * 10.0, 40 * std::sin(i / 3.0)});
    const brush::RunFitter broken = [](const geom::CurveSource&, double, geom::FitLevel) -> std::optional<BezPath> {
        throw std::runtime_error("fitter broke");
    };
    const auto fit = brush::fit_run(run, {-10, 0}, {210, 0}, 0.5, 1, true, broken);
    panic::set_hook(saved);
    EXPECT_TRUE(heard.empty());
    ASSERT_EQ(fit.curves.size(), 1u);  // the run becomes one cubic end to end
    EXPECT_EQ(fit.curves[0].p0, run.front());
    EXPECT_EQ(fit.curves[0].p3, run.back());
    // An unusable fit (a line in it) is refused the same way.
    const brush::RunFitter lines = [](const geom::CurveSource& s, double, geom::FitLevel) -> std::optional<BezPath> {
        BezPath p;
        p.move_to(s.point(0));
        p.line_to(s.point(1));
        return p;
    };
    EXPECT_EQ(brush::fit_run(run, {-10, 0}, {210, 0}, 0.5, 1, true, lines).curves.size(), 1u);
}

TEST(BrushRunFit, RefinementFlags) {
    // Soft: 0.4 rad between edges of 4 and 10 units: replaced by two quarter points.
    auto bend = [](double l1, double l2, double turn) {
        const Point a{0, 0}, b{l1, 0};
        return std::vector<Point>{a, b, {l1 + l2 * std::cos(turn), l2 * std::sin(turn)}};
    };
    const auto soft = brush::refine_round(bend(4, 10, 0.4), {-4, 0}, {20, 8});
    // p0, insertion (midpoint), 0.75 point, 0.25 point, insertion (midpoint), p2
    ASSERT_EQ(soft.size(), 6u);
    EXPECT_EQ(std::find(soft.begin(), soft.end(), Point{4, 0}), soft.end());
    EXPECT_NEAR(soft[1].x, 2, 1e-12);
    EXPECT_NEAR(soft[2].x, 3, 1e-12);
    // Neither: 7 and 10 units.
    const auto plain = brush::refine_round(bend(7, 10, 0.4), {-7, 0}, {20, 8});
    ASSERT_EQ(plain.size(), 5u);
    EXPECT_EQ(plain[2], (Point{7, 0}));
    EXPECT_NE(plain[1], (Point{3.5, 0}));  // the four-point rule, not the midpoint
    // Sharp: 1.2 rad between edges of 3 and 5 units: kept, with midpoints beside it.
    const auto sharp = brush::refine_round(bend(3, 5, 1.2), {-3, 0}, {5, 8});
    ASSERT_EQ(sharp.size(), 5u);
    EXPECT_EQ(sharp[2], (Point{3, 0}));
    EXPECT_EQ(sharp[1], (Point{1.5, 0}));
}

TEST(BrushRunFit, ControlRepairAndSingleCubic) {
    struct Case {
        double s1, s2;
        bool kept;
    } cases[] = {{0.8, 0.2, true}, {1.5, 0.5, false}, {-0.1, 0.5, false}, {0.3, 0.6, true}};
    for (const auto& c : cases) {
        geom::CubicBez cubic{{0, 0}, {100 * c.s1, 20}, {100 * c.s2, 20}, {100, 0}};
        const auto before = cubic;
        brush::repair_controls(cubic);
        if (c.kept) {
            EXPECT_EQ(cubic.p1, before.p1);
            EXPECT_EQ(cubic.p2, before.p2);
        } else {
            EXPECT_NEAR(geom::distance(cubic.p0, cubic.p1), 100.0 / 3, 1e-9) << c.s1;
        }
    }
    const BezPath one = brush::single_cubic({{0, 0}, {0, 0}, {50, 30}, {90, 0}}, {0, 0}, {90, 0});
    ASSERT_EQ(one.elements.size(), 2u);
    EXPECT_EQ(one.elements[1].p[0], (Point{30, 0}));  // p1 on S: a third of the chord
    EXPECT_NEAR(geom::distance(one.elements[1].p[1], {90, 0}), 30, 1e-9);
}

TEST(BrushRunFit, ArcPolylineEnds) {
    const brush::ArcPolyline line({{0, 0}, {10, 0}, {10, 10}});
    const auto [p0, t0] = line.sample(0);
    EXPECT_EQ(p0, (Point{0, 0}));
    EXPECT_EQ(t0, (Point{1, 0}));
    const auto [p1, t1] = line.sample(1);
    EXPECT_EQ(p1, (Point{10, 10}));
    EXPECT_EQ(t1, (Point{0, 1}));
    // At the vertex the tangent is halfway between the edges.
    const auto [pm, tm] = line.sample(0.5);
    EXPECT_EQ(pm, (Point{10, 0}));
    EXPECT_NEAR(tm.x, std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(tm.y, std::sqrt(0.5), 1e-12);
}

TEST(BrushCheck, DeviationAndGrid) {
    const std::vector<Point> r{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    const auto segs = geom::segments(brush_silhouette_polygon(r));
    EXPECT_NEAR(brush::outline_deviation(r, segs, brush_silhouette_polygon({{0, 0}, {100, 0}, {100, 102.4}, {0, 102.4}})), 2.4, 1e-9);
    EXPECT_GT(brush::outline_deviation(r, segs, BezPath{}), 1e150);
    struct Case {
        double w, h;
        std::size_t cols, rows;
        double scale;
    } cases[] = {{400, 100, 202, 52, 0.5}, {2000, 2000, 200, 200, 200.0 / 2004}};
    for (const auto& c : cases) {
        const auto g = brush::check_grid({{0, 0}, {c.w, c.h}});
        EXPECT_EQ(g.columns, c.cols);
        EXPECT_EQ(g.rows, c.rows);
        EXPECT_NEAR(g.scale, c.scale, 1e-12);
        EXPECT_NEAR(g.row_ys[0], -2 + 0.5 / g.scale, 1e-9);
    }
}

TEST(BrushCheck, ChoosesTheFitThenASimplerFormThenThePolygon) {
    const std::vector<Point> r{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    const BezPath good = brush_silhouette_polygon(r);
    EXPECT_EQ(brush::check_and_choose(r, good, 0.8, 4), good);
    // A fit that strays: the polygon itself is simple enough and passes.
    const BezPath astray = brush_silhouette_polygon({{0, 0}, {100, 0}, {100, 140}, {0, 100}});
    const BezPath chosen = brush::check_and_choose(r, astray, 0.8, 4);
    EXPECT_NE(chosen, astray);
    EXPECT_LE(brush::outline_deviation(r, geom::segments(good), chosen), 2.4);
}

TEST(BrushCheck, ScanlineMask) {
    std::vector<double> rows;
    for (int i = 0; i < 10; ++i) rows.push_back(i + 0.5);
    auto count = [](const std::vector<std::uint8_t>& m) {
        std::size_t n = 0;
        for (auto v : m) n += v;
        return n;
    };
    EXPECT_EQ(count(brush::scanline_mask(brush_silhouette_square(0, 0, 10), 10, rows, 0, 1)), 100u);
    const auto wide = brush::scanline_mask(brush_silhouette_square(0, 0, 10), 12, rows, 0, 1);
    EXPECT_EQ(count(wide), 100u);
    EXPECT_EQ(wide[10] + wide[11], 0);
    // Left edge on a pixel centre: inside; right edge on one: outside.
    const auto shifted = brush::scanline_mask(brush_silhouette_square(0.5, 0, 2), 4, {0.5}, 0, 1);
    EXPECT_EQ(shifted, (std::vector<std::uint8_t>{1, 1, 0, 0}));
    // Holes: opposite direction empty, same direction filled; open subpaths are closed.
    BezPath holed = brush_silhouette_square(0, 0, 10);
    holed.append(geom::reverse(brush_silhouette_square(3, 3, 4)));
    EXPECT_EQ(count(brush::scanline_mask(holed, 10, rows, 0, 1)), 84u);
    BezPath doubled = brush_silhouette_square(0, 0, 10);
    doubled.append(brush_silhouette_square(3, 3, 4));
    EXPECT_EQ(count(brush::scanline_mask(doubled, 10, rows, 0, 1)), 100u);
    BezPath open;
    open.move_to({0, 0});
    open.line_to({10, 0});
    open.line_to({10, 10});
    open.line_to({0, 10});
    EXPECT_EQ(count(brush::scanline_mask(open, 10, rows, 0, 1)), 100u);
    EXPECT_EQ(count(brush::scanline_mask(brush_silhouette_square(-5, 0, 30), 10, rows, 0, 1)), 100u);
    EXPECT_TRUE(brush::scanline_mask(brush_silhouette_square(0, 0, 10), 0, rows, 0, 1).empty());
}

TEST(BrushCheck, TracesAndPicture) {
    test::EnvGuard env{"QUILLERY_INK_TRACE", "QUILLERY_INK_SVG"};
    test::TempDir dir;
    const auto file = dir / ("silhouette-" + std::to_string(::getpid()) + ".svg");
    const std::vector<Point> r{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    const BezPath astray = brush_silhouette_polygon({{0, 0}, {100, 0}, {100, 140}, {0, 100}});

    // Only the picture folder: nothing written.
    ::unsetenv("QUILLERY_INK_TRACE");
    ::setenv("QUILLERY_INK_SVG", dir.path().c_str(), 1);
    testing::internal::CaptureStderr();
    brush::check_and_choose(r, astray, 0.8, 7);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(std::filesystem::exists(file));

    // A planted link at the picture's name is replaced, never written through.
    const auto victim = dir / "victim";
    test::write_file(victim, "keep");
    std::filesystem::create_symlink(victim, file);
    ::setenv("QUILLERY_INK_TRACE", "1", 1);
    testing::internal::CaptureStderr();
    brush::check_and_choose(r, astray, 0.8, 7);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(err.starts_with("silhouette : 7 sommets → 4 après éclaircissement, écart maximal 40.0 pour une "
                                "précision 0.8, masques différents de "))
        << err;
    EXPECT_NE(err.find(" % (5 éléments)\n   reprise avec plus d'angles : écart "), std::string::npos) << err;
    EXPECT_EQ(test::read_file(victim), "keep");
    EXPECT_FALSE(std::filesystem::is_symlink(file));
    const std::string svg = test::read_file(file);
    EXPECT_TRUE(svg.starts_with("<svg xmlns='http://www.w3.org/2000/svg' viewBox='-20 -120 140 140' width='1200'>"))
        << svg;
    EXPECT_EQ(svg.find('\n'), std::string::npos);
    if (std::filesystem::exists("/usr/bin/xmllint")) {
        EXPECT_EQ(test::run_program({"/usr/bin/xmllint", "--noout", file.string()}).status, 0);
    }

    // A good fit: one line, no retry.
    testing::internal::CaptureStderr();
    brush::check_and_choose(r, brush_silhouette_polygon(r), 0.8, 4);
    const std::string one = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(one.begin(), one.end(), '\n'), 1);
    EXPECT_NE(one.find("écart maximal 0.0 pour une précision 0.8, masques différents de 0.0 % (5 éléments)"),
              std::string::npos)
        << one;
}

}  // namespace
}  // namespace quillery
