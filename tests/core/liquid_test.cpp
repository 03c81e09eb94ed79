// Liquid strokes: the traced field, the outline with its matter, and apply per master.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <set>
#include <sstream>

#include "core/liquid/liquid.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using liquid::FieldGrid;
using liquid::LiquidNode;
using liquid::LiquidStroke;
using liquid::LiquidStyle;
using model::Contour;

LiquidStyle hard() {
    LiquidStyle s;
    s.melt = 0;
    return s;
}

LiquidStroke drop(double x, double y, double r) { return LiquidStroke{{LiquidNode{x, y, r}}}; }

geom::Rect liquid_box_of(const std::vector<Contour>& cs) {
    geom::BezPath p;
    for (const auto& c : cs) c.append_to(p);
    return geom::bbox(p);
}

double area_of(const std::vector<Contour>& cs) {
    double a = 0;
    for (const auto& c : cs) a += c.area();
    return a;
}

Contour liquid_square(double x0, double y0, double x1, double y1) {
    Contour c;
    c.closed = true;
    for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) c.nodes.push_back({x, y, model::NodeKind::Line});
    return c;
}

// A field sampled from a function of the position.
template <class F>
FieldGrid field(std::size_t nx, std::size_t ny, double c, F&& f) {
    FieldGrid g;
    g.c = c;
    g.nx = nx;
    g.ny = ny;
    for (std::size_t j = 0; j <= ny; ++j)
        for (std::size_t i = 0; i <= nx; ++i) g.values.push_back(f(static_cast<double>(i) * c, static_cast<double>(j) * c));
    return g;
}

// ---- Surface tracing ----

TEST(LiquidTrace, MarchingSquaresLoopsAndSaddles) {
    // Nothing below zero: nothing traced.
    EXPECT_TRUE(liquid::march(field(6, 6, 1, [](double, double) { return 1.0; })).empty());
    // Everything inside but the border: one loop running between the border and the next ring.
    const auto inside = field(6, 6, 1, [](double x, double y) {
        return (x == 0 || y == 0 || x == 6 || y == 6) ? 1.0 : -1.0;
    });
    const auto loops = liquid::march(inside);
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(loops[0].size(), 20u);  // 5 crossed edges on each of the four sides
    for (const auto& p : loops[0]) EXPECT_TRUE(p.x == 0.5 || p.x == 5.5 || p.y == 0.5 || p.y == 5.5);

    // One saddle cell between two inside blocks that touch it at opposite corners: the mean
    // below zero joins them into one loop, above zero leaves two.
    struct Case {
        double a, b, e, d;
        std::size_t loops;
    };
    for (const Case k : {Case{-3, 1, -3, 1, 1}, Case{-1, 3, -1, 3, 2}, Case{1, -3, 1, -3, 1}, Case{3, -1, 3, -1, 2}}) {
        FieldGrid g;
        g.nx = g.ny = 5;
        g.values.assign(36, 5.0);
        auto set = [&](std::size_t i, std::size_t j, double v) { g.values[i + j * 6] = v; };
        auto block = [&](std::size_t i, std::size_t j) {
            for (std::size_t dj = 0; dj < 2; ++dj)
                for (std::size_t di = 0; di < 2; ++di) set(i + di, j + dj, -1);
        };
        // The saddle is the middle cell, corners a (2, 2), b (3, 2), e (3, 3), d (2, 3).
        if (k.a < 0) block(1, 1), block(3, 3);
        else block(3, 1), block(1, 3);
        set(2, 2, k.a), set(3, 2, k.b), set(3, 3, k.e), set(2, 3, k.d);
        EXPECT_EQ(liquid::march(g).size(), k.loops) << k.a << " " << k.b;
    }
}

TEST(LiquidTrace, FitSpanShortSpans) {
    const std::vector<geom::Point> pts{{0, 0}, {10, 5}, {20, 0}, {30, -40}};
    const std::vector<geom::Point> tan{{1, 0}, {1, 0}, {1, 0}, {0, -1}};
    std::vector<liquid::Cubic> out;
    liquid::fit_span(pts, tan, 1, 1, 0.1, out);
    EXPECT_TRUE(out.empty());
    // Two points: handles a third of the chord along the tangents.
    liquid::fit_span(pts, tan, 0, 1, 0.1, out);
    ASSERT_EQ(out.size(), 1u);
    const double third = std::hypot(10, 5) / 3;
    EXPECT_NEAR(out[0][1].x, third, 1e-12);
    EXPECT_NEAR(out[0][2].x, 10 - third, 1e-12);
    // Three points: one curve whatever its error.
    out.clear();
    liquid::fit_span(pts, tan, 1, 3, 1e-6, out);
    EXPECT_EQ(out.size(), 1u);
    // Wrapping: from the last point round to the second.
    out.clear();
    liquid::fit_span(pts, tan, 3, 1, 1e-6, out);
    ASSERT_GE(out.size(), 1u);
    EXPECT_EQ(out.front()[0], pts[3]);
    EXPECT_EQ(out.back()[3], pts[1]);
}

TEST(LiquidTrace, DiscBecomesOneRoundedContour) {
    const double r = 40;
    const auto g = field(50, 50, 2, [&](double x, double y) { return std::hypot(x - 50, y - 50) - r; });
    const auto loops = liquid::march(g);
    ASSERT_EQ(loops.size(), 1u);
    const auto cs = liquid::trace(g, r, 0.5, false);
    ASSERT_EQ(cs.size(), 1u);
    std::size_t curves = 0;
    for (const auto& n : cs[0].nodes) {
        EXPECT_EQ(n.x, std::round(n.x));
        EXPECT_EQ(n.y, std::round(n.y));
        curves += n.kind == model::NodeKind::Curve ? 1 : 0;
    }
    EXPECT_GE(curves, 4u);
    EXPECT_NEAR(std::fabs(cs[0].area()), std::numbers::pi * r * r, 0.03 * std::numbers::pi * r * r);
    // A loop that rounds to fewer than three nodes is dropped.
    const auto tiny = field(10, 10, 0.1, [](double x, double y) { return std::hypot(x - 0.5, y - 0.5) - 0.2; });
    EXPECT_FALSE(liquid::march(tiny).empty());
    EXPECT_TRUE(liquid::trace(tiny, 0.2, 0.5, false).empty());
}

// ---- The outline ----

TEST(LiquidOutline, DropIsACircleWithEqualSideBearings) {
    const auto out = liquid::build_with({drop(300, 200, 60)}, {}, hard(), 0);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->first.size(), 1u);
    EXPECT_EQ(out->second, 600);
    const auto b = liquid_box_of(out->first);
    EXPECT_NEAR(b.x0, 240, 1.5);
    EXPECT_NEAR(b.x1, 360, 1.5);
    EXPECT_NEAR(b.y0, 140, 1.5);
    EXPECT_NEAR(b.y1, 260, 1.5);
    EXPECT_NEAR(area_of(out->first), std::numbers::pi * 3600, 0.03 * std::numbers::pi * 3600);
    EXPECT_GT(area_of(out->first), 0) << "outer contours run counter-clockwise";
    // Extremes are on-curve nodes: the leftmost node sits at the box edge.
    bool left = false;
    for (const auto& n : out->first[0].nodes) left |= n.kind != model::NodeKind::Off && n.x == b.x0;
    EXPECT_TRUE(left);
}

TEST(LiquidOutline, MatterTable) {
    struct Case {
        const char* what;
        double melt, mass, tension;
        std::size_t contours;
        double half_width;  // of the first drop, from its box
    };
    // Two drops of radius 60 whose circles are 10 units apart.
    const std::vector<LiquidStroke> two{drop(0, 0, 60), drop(130, 0, 60)};
    for (const Case k : {Case{"melt joins", 40, 1, 0, 1, 60}, Case{"hard union parts", 0, 1, 0, 2, 60},
                         Case{"mass 0 is 0.05", 0, 0, 0, 2, 3}, Case{"negative mass is 0.05", 0, -2, 0, 2, 3},
                         Case{"tension thins", 0, 1, 1, 2, 42}, Case{"tension swells", 0, 1, -1, 1, 78}}) {
        LiquidStyle s;
        s.melt = k.melt;
        s.mass = k.mass;
        s.tension = k.tension;
        const auto out = liquid::build_with(two, {}, s, 0);
        ASSERT_TRUE(out) << k.what;
        EXPECT_EQ(out->first.size(), k.contours) << k.what;
        const auto b = liquid_box_of(out->first);
        EXPECT_NEAR(-b.x0, k.half_width, 1.5) << k.what;
    }
}

TEST(LiquidOutline, MirrorAndWidths) {
    LiquidStyle s = hard();
    s.mirror = true;
    // Around x 250 for a width of 500: a drop at 100 gets a twin at 400.
    auto out = liquid::build_with({drop(100, 0, 30)}, {}, s, 500);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->first.size(), 2u);
    EXPECT_EQ(out->second, 500);
    // Small drops come out a little smaller: the smoothing passes pull their loops in.
    auto b = liquid_box_of(out->first);
    EXPECT_NEAR(b.x0, 70, 2.5);
    EXPECT_NEAR(b.x1, 430, 2.5);
    // Width 0: around the middle of the strokes' box, which then stays as it was.
    out = liquid::build_with({LiquidStroke{{{100, 0, 30}, {200, 0, 30}}}}, {}, s, 0);
    ASSERT_TRUE(out);
    b = liquid_box_of(out->first);
    EXPECT_NEAR(b.x0, 70, 2.5);
    EXPECT_NEAR(b.x1, 230, 2.5);
    EXPECT_EQ(out->second, 300);
    // Without mirror the given width is ignored; in base mode it is kept whatever the box.
    s.mirror = false;
    out = liquid::build_with({drop(100, 0, 30)}, {}, s, 999);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->second, 200);
    out = liquid::build_with({drop(100, 0, 30)}, {liquid_square(500, 0, 600, 100)}, s, 999);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->second, 999);
}

TEST(LiquidOutline, FailuresReturnNothing) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    LiquidStyle nan_mass;
    nan_mass.mass = nan;
    struct Case {
        const char* what;
        std::vector<LiquidStroke> strokes;
        LiquidStyle style;
        double width;
    };
    const Case cases[] = {
        {"no stroke", {}, hard(), 0},
        {"strokes without nodes", {LiquidStroke{}, LiquidStroke{}}, hard(), 0},
        {"zero radius gives an empty box", {drop(10, 10, 0)}, hard(), 0},
        {"a grid over 4,000,000 cells", {LiquidStroke{{{0, 0, 0.001}, {2e6, 0, 0.001}}}}, hard(), 0},
        {"infinite coordinate", {drop(inf, 0, 10)}, hard(), 0},
        {"NaN radius", {drop(0, 0, nan)}, hard(), 0},
        {"NaN mass", {drop(0, 0, 10)}, nan_mass, 0},
        {"infinite width", {drop(0, 0, 10)}, hard(), inf},
    };
    for (const auto& k : cases) EXPECT_FALSE(liquid::build_with(k.strokes, {}, k.style, k.width)) << k.what;
    // A very large drawing coarsens its grid instead of failing.
    EXPECT_TRUE(liquid::build_with({LiquidStroke{{{0, 0, 100}, {40000, 40000, 100}}}, drop(40000, 0, 100)}, {}, hard(), 0));
}

TEST(LiquidOutline, SameInputsSameOutlineWobbleIncluded) {
    LiquidStyle s;
    s.wobble = 1;
    const std::vector<LiquidStroke> strokes{LiquidStroke{{{100, 100, 40}, {300, 500, 20}, {500, 100, 50}}}};
    const auto a = liquid::build_with(strokes, {}, s, 0);
    const auto b = liquid::build_with(strokes, {}, s, 0);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
    s.wobble = 0;
    const auto calm = liquid::build_with(strokes, {}, s, 0);
    ASSERT_TRUE(calm);
    EXPECT_NE(calm->first, a->first) << "wobble changes the edge";
}

TEST(LiquidOutline, BaseMeltsInAndOpenBaseIsIgnored) {
    const std::vector<LiquidStroke> strokes{drop(0, 0, 50)};
    const auto plain = liquid::build_with(strokes, {}, hard(), 0);
    ASSERT_TRUE(plain);
    Contour open = liquid_square(200, 0, 300, 100);
    open.closed = false;
    const auto with_open = liquid::build_with(strokes, {open}, hard(), 0);
    ASSERT_TRUE(with_open);
    EXPECT_EQ(*with_open, *plain);

    // A square base far from the drop: both shapes, the base exact.
    const auto apart = liquid::build_with(strokes, {liquid_square(200, -50, 300, 50)}, hard(), 0);
    ASSERT_TRUE(apart);
    EXPECT_EQ(apart->first.size(), 2u);
    const auto b = liquid_box_of(apart->first);
    EXPECT_NEAR(b.x1, 300, 0.5);
    // Touching it with melt: one shape.
    LiquidStyle melt;
    const auto joined = liquid::build_with(strokes, {liquid_square(60, -50, 160, 50)}, melt, 0);
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->first.size(), 1u);
    EXPECT_NEAR(liquid_box_of(joined->first).x1, 160, 0.5);
}

// ---- Per master ----

model::Font two_master_font() {
    model::Font f;
    f.add_master("Bold", "");
    model::Glyph g = model::Glyph::make("a");
    for (const auto& m : f.masters) g.layers[m.id] = model::Layer{};
    f.add_glyph(std::move(g));
    return f;
}

TEST(LiquidApply, WritesTheMastersLayer) {
    model::Font f = two_master_font();
    const std::string m1 = f.masters[0].id, m2 = f.masters[1].id;
    auto& g = f.glyphs[0];
    g.liquid = {drop(300, 300, 60)};
    g.layers[m1].anchors.push_back({"top", 1, 2});
    g.layers[m1].components.push_back({"b", {}, false});
    g.layers[m2].components.clear();
    g.layers.erase(m2);

    ASSERT_TRUE(liquid::apply(f, 0, m1));
    EXPECT_EQ(g.layers[m1].contours.size(), 1u);
    EXPECT_TRUE(g.layers[m1].components.empty());
    EXPECT_EQ(g.layers[m1].anchors.size(), 1u);
    EXPECT_EQ(g.layers[m1].width, 600);

    // A missing layer is created; a heavier matter for that master gives a heavier outline.
    LiquidStyle bold;
    bold.mass = 1.5;
    f.liquid_masters[m2] = bold;
    ASSERT_TRUE(liquid::apply(f, 0, m2));
    ASSERT_TRUE(g.layers.contains(m2));
    EXPECT_EQ(g.layers[m2].width, 600) << "the box of one drop is centred on it";
    EXPECT_GT(area_of(g.layers[m2].contours), 2 * area_of(g.layers[m1].contours));

    // Strokes without nodes: false, nothing touched.
    g.liquid = {LiquidStroke{}};
    const model::Layer layer_before = g.layers[m1];
    EXPECT_FALSE(liquid::apply(f, 0, m1));
    EXPECT_EQ(g.layers[m1], layer_before);
    EXPECT_FALSE(liquid::apply(f, 7, m1)) << "a glyph index out of range";
}

TEST(LiquidApply, CaptureBasePerMaster) {
    model::Font f = two_master_font();
    const std::string m1 = f.masters[0].id, m2 = f.masters[1].id;
    model::Glyph b = model::Glyph::make("b");
    for (const auto& m : f.masters) b.layers[m.id].contours = {liquid_square(0, 0, 10, 10)};
    f.add_glyph(std::move(b));
    auto& g = f.glyphs[*f.glyph_index("a")];
    // Master 1: a component only; master 2: an open contour only, plus an old base entry.
    g.layers[m1].components.push_back({"b", geom::Affine::translate(100, 0), false});
    Contour open = liquid_square(0, 0, 50, 50);
    open.closed = false;
    g.layers[m2].contours = {open};
    g.liquid_base[m2] = {liquid_square(1, 1, 2, 2)};

    liquid::capture_base(f, 0);
    ASSERT_EQ(g.liquid_base.size(), 1u);
    ASSERT_TRUE(g.liquid_base.contains(m1));
    ASSERT_EQ(g.liquid_base[m1].size(), 1u);
    EXPECT_EQ(liquid_box_of(g.liquid_base[m1]).x0, 100) << "the component decomposed";
    EXPECT_EQ(g.layers[m1].components.size(), 1u) << "the layer itself is not changed";

    // Applying with the base melts the strokes into it and keeps the layer's width.
    g.liquid = {drop(200, 5, 20)};
    g.layers[m1].width = 400;
    ASSERT_TRUE(liquid::apply(f, 0, m1));
    EXPECT_EQ(g.layers[m1].width, 400);
    EXPECT_EQ(g.layers[m1].contours.size(), 2u);
    EXPECT_TRUE(g.layers[m1].components.empty());
}

TEST(LiquidApply, ClosedContoursKeepsOrder) {
    Contour open = liquid_square(0, 0, 1, 1);
    open.closed = false;
    const auto a = liquid_square(0, 0, 2, 2), b = liquid_square(5, 5, 9, 9);
    EXPECT_EQ(liquid::closed_contours({open, a, open, b}), (std::vector<Contour>{a, b}));
}


// ---- Peers ----

bool have_peers() {
    return test::run_program({"/usr/bin/python3", "-c", "import scipy, skimage, shapely"}).status == 0;
}
std::string liquid_peers_script() { return (std::filesystem::path(QUILLERY_SOURCE_DIR) / "tests/support/liquid_peers.py").string(); }

TEST(LiquidPeers, EdgePointsEqualFindContours) {
    if (!have_peers()) GTEST_SKIP() << "scikit-image missing";
    // A wavy field with a positive border, so that every level line is a closed loop.
    const std::size_t nx = 47, ny = 31;
    const auto g = field(nx, ny, 1, [&](double x, double y) {
        if (x == 0 || y == 0 || x == double(nx) || y == double(ny)) return 1.0;
        return std::sin(x * 0.7) * std::cos(y * 0.5) + 0.3 * std::sin(x * y * 0.05) + 0.2;
    });
    test::TempDir dir;
    test::write_file(dir / "field.bin", std::string(reinterpret_cast<const char*>(g.values.data()), g.values.size() * 8));
    const auto r = test::run_program({"/usr/bin/python3", liquid_peers_script(), "contours", std::to_string(nx),
                                      std::to_string(ny), (dir / "field.bin").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<geom::Point> theirs;
    std::istringstream in(r.out);
    for (geom::Point p; in >> p.x >> p.y;) {
        bool seen = false;
        for (const auto& q : theirs) seen |= geom::distance(p, q) < 1e-9;
        if (!seen) theirs.push_back(p);
    }
    std::vector<geom::Point> ours;
    for (const auto& loop : liquid::march(g)) ours.insert(ours.end(), loop.begin(), loop.end());
    ASSERT_GT(ours.size(), 50u);
    EXPECT_EQ(ours.size(), theirs.size());
    for (const auto& p : ours) {
        double nearest = 1e9;
        for (const auto& q : theirs) nearest = std::min(nearest, geom::distance(p, q));
        EXPECT_LT(nearest, 1e-9) << p.x << " " << p.y;
    }
}

TEST(LiquidPeers, ConstantStrokeFillsShapelyBuffer) {
    if (!have_peers()) GTEST_SKIP() << "shapely missing";
    // The curve fit may stray from the traced loop by up to a cell (6 units at the default
    // step): the finest step keeps the comparison about the field and its tracing.
    LiquidStyle s = hard();
    s.smooth = 0;
    s.step = 2;
    const std::vector<LiquidNode> nodes{{100, 100, 40}, {300, 260, 40}, {520, 120, 40}, {600, 400, 40}};
    const auto out = liquid::build_with({LiquidStroke{nodes}}, {}, s, 0);
    ASSERT_TRUE(out);
    test::TempDir dir;
    std::ostringstream stroke, rings;
    stroke.precision(17);
    rings.precision(17);
    for (const auto& n : nodes) stroke << n.x << " " << n.y << "\n";
    for (const auto& c : out->first) {
        geom::BezPath p;
        c.append_to(p);
        for (const auto& el : geom::flatten(p, 0.05).elements)
            if (el.kind != geom::PathEl::Kind::ClosePath) rings << el.p[0].x << " " << el.p[0].y << "\n";
        rings << "\n";
    }
    test::write_file(dir / "stroke.txt", stroke.str());
    test::write_file(dir / "rings.txt", rings.str());
    const auto r = test::run_program({"/usr/bin/python3", liquid_peers_script(), "buffer-iou", "40",
                                      (dir / "stroke.txt").string(), (dir / "rings.txt").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_GE(std::stod(r.out), 0.98);
}

}  // namespace
}  // namespace quillery
