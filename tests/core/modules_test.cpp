// Module glyphs: module shapes, text pictures, cell styles, the one-master build, the build
// across masters and the writing into a layer; a whole A–Z module font exported as sources and
// checked by fontTools and fontmake.
#include <gtest/gtest.h>

#include <array>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/modules/modules.h"
#include "core/ufo/ufo.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;
using modules::Cell;
using modules::ModuleGrid;
using modules::ModuleStyle;

geom::Rect bounds(const std::vector<model::Contour>& contours) {
    geom::BezPath p;
    for (const auto& c : contours) c.append_to(p);
    return geom::bbox(p);
}

TEST(ModulePolygon, PointCountsFollowTheExponent) {
    struct Case {
        double e;
        std::size_t points;
    };
    for (const Case& c : std::vector<Case>{{12, 4}, {40, 4}, {1.001, 4}, {0.5, 4}, {1.0011, 48}, {2, 48}, {6, 48},
                                           {6.0001, 72}, {11.9, 72}}) {
        const auto pts = modules::module_polygon(10, 20, 5, c.e);
        EXPECT_EQ(pts.size(), c.points) << c.e;
        // Counter-clockwise with y up: positive area.
        double area = 0;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const auto a = pts[i], b = pts[(i + 1) % pts.size()];
            area += a.x * b.y - b.x * a.y;
        }
        EXPECT_GT(area, 0) << c.e;
    }
    const auto square = modules::module_polygon(0, 0, 3, 12);
    EXPECT_EQ(square.front(), (geom::Point{-3, -3}));
    const auto diamond = modules::module_polygon(0, 0, 3, 1);
    EXPECT_EQ(diamond.front(), (geom::Point{0, -3}));
}

TEST(ModulePolygon, SuperellipsePointsLieOnTheirCurveOffTheAxes) {
    for (double e : {1.5, 2.0, 4.0, 8.0}) {
        for (const auto& p : modules::module_polygon(100, 50, 40, e)) {
            const double v = std::pow(std::abs(p.x - 100), e) + std::pow(std::abs(p.y - 50), e);
            EXPECT_NEAR(v / std::pow(40, e), 1.0, 1e-9) << e;
            EXPECT_GT(std::abs(p.x - 100), 1e-9);
            EXPECT_GT(std::abs(p.y - 50), 1e-9);
        }
    }
}

TEST(CellsFromPattern, LightsHashAndXByCharacterColumns) {
    struct Case {
        std::vector<std::string> lines;
        std::vector<Cell> cells;
    };
    const std::vector<Case> cases = {
        {{"#.X x"}, {{0, 0}, {2, 0}, {4, 0}}},
        {{"\u00e9#"}, {{1, 0}}},  // an accented letter is one column, not two bytes
        {{"#.#", "###", "#.#"}, {{0, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {2, 2}}},
        {{"", "..#"}, {{2, 1}}},
        {{"o0*+"}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(modules::cells_from_pattern(c.lines), c.cells) << c.lines.front();

    const std::vector<std::string> wide{std::string(300, '#')};
    const auto cells = modules::cells_from_pattern(wide);
    ASSERT_EQ(cells.size(), 255u);
    EXPECT_EQ(cells.back(), (Cell{254, 0}));
    const std::vector<std::string> tall(300, "#");
    EXPECT_EQ(modules::cells_from_pattern(tall).size(), 255u);
}

TEST(ModuleStyleAt, InterpolatesBetweenTheLitColumnsAndTheGridHeight) {
    ModuleGrid g;  // 8 rows + 2 below: ty = r / 9
    ModuleStyle s;
    s.shape = {1, 3, 5, 11};
    s.size = {0.2, 0.4, 0.6, 3.0};
    struct Case {
        std::uint64_t cmin, cmax, c, r;
        double shape, size;
    };
    for (const Case& k : std::vector<Case>{
             {0, 4, 0, 0, 1, 0.2},
             {0, 4, 4, 0, 3, 0.4},
             {0, 4, 0, 9, 5, 0.6},
             {0, 4, 4, 9, 11, 2.0},     // size clamped to 2
             {3, 3, 3, 0, 2, 0.3},      // one lit column: tx = 0.5
             {2, 6, 4, 9, 8, 1.8},      // middle of the bottom row
         }) {
        const auto v = modules::style_at(g, s, k.cmin, k.cmax, k.c, k.r);
        EXPECT_NEAR(v.shape, k.shape, 1e-12) << k.c << "," << k.r;
        EXPECT_NEAR(v.size, k.size, 1e-12) << k.c << "," << k.r;
    }
    ModuleGrid one;
    one.rows = 1;
    one.below = 0;
    EXPECT_NEAR(modules::style_at(one, s, 0, 4, 0, 0).shape, 3.0, 1e-12);  // ty = 0.5
}

TEST(ModuleGridRecord, StyleForAMasterIsItsOwnOrTheCommonOne) {
    ModuleGrid g;
    g.per_master["m02"].shape = {4, 4, 4, 4};
    modules::style_mut(g, "m01").size[0] = 0.5;
    modules::style_mut(g, "m03").size[1] = 0.7;
    EXPECT_EQ(g.style.size[0], 0.5);
    EXPECT_EQ(g.style.size[1], 0.7);
    modules::style_mut(g, "m02").size[0] = 0.9;
    EXPECT_EQ(g.per_master["m02"].size[0], 0.9);
    EXPECT_EQ(g.style.size[0], 0.5);
    EXPECT_EQ(g.per_master.size(), 1u);
}

TEST(ModuleBuild, OneCellIsOneRoundModule) {
    ModuleGrid g;
    const std::vector<Cell> cells{{0, 0}};
    auto b = modules::build(g, g.style, cells, 87.5);
    ASSERT_TRUE(b);
    ASSERT_EQ(b->contours.size(), 1u);
    EXPECT_EQ(b->width, 175);
    const auto r = bounds(b->contours);
    EXPECT_NEAR((r.x0 + r.x1) / 2, 87.5, 1.0);
    EXPECT_NEAR((r.y0 + r.y1) / 2, 656.25, 1.0);
    // The fit stays within its tolerance (2.1875 units at this cell) of the 48-point module.
    EXPECT_NEAR(r.x1 - r.x0, 87.5, 2 * 2.1875);
    EXPECT_NEAR(r.y1 - r.y0, 87.5, 2 * 2.1875);
    // Round: curves, with on-curve nodes at the four extremes.
    bool curved = false;
    int extremes = 0;
    for (const auto& nd : b->contours[0].nodes) {
        curved |= nd.kind == model::NodeKind::Off;
        if (!model::is_on_curve(nd.kind)) continue;
        extremes += (std::abs(nd.x - r.x0) < 1e-6) + (std::abs(nd.x - r.x1) < 1e-6) + (std::abs(nd.y - r.y0) < 1e-6) +
                    (std::abs(nd.y - r.y1) < 1e-6);
    }
    EXPECT_TRUE(curved);
    EXPECT_GE(extremes, 4);
}

TEST(ModuleBuild, BridgesJoinNeighboursAsTheGridSays) {
    struct Case {
        const char* what;
        std::vector<Cell> cells;
        double size, bridge;
        bool diagonals;
        std::size_t contours;
    };
    const std::vector<Case> cases = {
        {"touching modules", {{0, 0}, {1, 0}}, 1.0, 1.0, true, 1},
        {"small modules, no bridges", {{0, 0}, {1, 0}}, 0.5, 0.0, true, 2},
        {"small modules, bridged", {{0, 0}, {1, 0}}, 0.5, 1.0, true, 1},
        {"small modules, one under the other", {{0, 0}, {0, 1}}, 0.5, 1.0, true, 1},
        {"diagonal pair", {{0, 0}, {1, 1}}, 0.5, 1.0, true, 1},
        {"anti-diagonal pair", {{1, 0}, {0, 1}}, 0.5, 1.0, true, 1},
        {"diagonal pair without diagonals", {{0, 0}, {1, 1}}, 0.5, 1.0, false, 2},
        {"a ring of eight around a hole", {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}, 1.0, 1.0,
         true, 2},
    };
    for (const auto& c : cases) {
        ModuleGrid g;
        g.diagonals = c.diagonals;
        g.bridge = c.bridge;
        g.style.size = {c.size, c.size, c.size, c.size};
        auto b = modules::build(g, g.style, c.cells, 100);
        ASSERT_TRUE(b) << c.what;
        EXPECT_EQ(b->contours.size(), c.contours) << c.what;
    }
}

TEST(ModuleBuild, ThinBridgeWaistIsAsThickAsTheBridgeFactorSays) {
    // Two square modules of size 0.6 in a row, cell 100: the bridge is 60 × bridge thick.
    for (double bridge : {1.0, 0.5}) {
        ModuleGrid g;
        g.bridge = bridge;
        g.style.shape = {12, 12, 12, 12};
        g.style.size = {0.6, 0.6, 0.6, 0.6};
        const std::vector<Cell> cells{{0, 0}, {1, 0}};
        auto b = modules::build(g, g.style, cells, 100);
        ASSERT_TRUE(b);
        ASSERT_EQ(b->contours.size(), 1u);
        geom::BezPath p;
        b->contours[0].append_to(p);
        // Vertical extent of the outline at x = 150, half-way between the two centres.
        const double cy = (8 - 0.5) * 100;
        double lo = cy, hi = cy;
        for (double y = cy - 40; y <= cy + 40; y += 0.5)
            if (geom::contains(p, {150, y}, geom::FillRule::NonZero)) {
                lo = std::min(lo, y);
                hi = std::max(hi, y);
            }
        EXPECT_NEAR(hi - lo, 60 * bridge, 2.0) << bridge;
    }
}

TEST(ModuleBuild, CellsOutsideTheGridAndBadSidesGiveNothing) {
    ModuleGrid g;  // 5 columns, 10 rows in all
    EXPECT_FALSE(modules::build(g, g.style, std::vector<Cell>{{5, 0}}, 100));
    EXPECT_FALSE(modules::build(g, g.style, std::vector<Cell>{{0, 10}}, 100));
    EXPECT_FALSE(modules::build(g, g.style, std::vector<Cell>{}, 100));
    EXPECT_FALSE(modules::build(g, g.style, std::vector<Cell>{{0, 0}}, 0));
    EXPECT_FALSE(modules::build(g, g.style, std::vector<Cell>{{0, 0}}, std::nan("")));
    // An outside cell next to an inside one is no neighbour and adds no width.
    auto b = modules::build(g, g.style, std::vector<Cell>{{3, 0}, {5, 0}}, 100);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->width, 500);
    EXPECT_EQ(b->contours.size(), 1u);
}

TEST(ModuleBuild, AbsurdGridsAreBoundedBeforeUse) {
    // Dimensions from a command or a file that would hang or overflow the build.
    ModuleGrid g;
    g.cols = std::numeric_limits<std::uint64_t>::max();
    g.rows = std::numeric_limits<std::uint64_t>::max();
    g.below = std::numeric_limits<std::uint64_t>::max();
    g.bridge = std::nan("");
    g.fillet = std::numeric_limits<double>::infinity();
    g.style.size[0] = std::nan("");
    EXPECT_FALSE(modules::build(g, g.style, std::vector<Cell>{{64, 0}}, 100));  // beyond 64 columns
    auto b = modules::build(g, g.style, std::vector<Cell>{{63, 0}, {63, 95}}, 10);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->width, 650);
    for (const auto& c : b->contours)
        for (const auto& nd : c.nodes) EXPECT_TRUE(std::isfinite(nd.x) && std::isfinite(nd.y));
    const auto r = bounds(b->contours);
    EXPECT_GT(r.y1, 600);  // row 0 of 64 rows, cell 10: centre at 635
    EXPECT_LT(r.y0, -300);  // row 95, the last of 32 rows below: centre at −315
}

TEST(ModuleBuild, FilletRoundsSquareCornersWhenItsRadiusIsAWholeUnit) {
    struct Case {
        double fillet;
        bool curved;
    };
    for (const Case& c : std::vector<Case>{{0.0, false}, {0.004, false}, {0.3, true}}) {
        ModuleGrid g;
        g.fillet = c.fillet;
        g.style.shape = {12, 12, 12, 12};
        auto b = modules::build(g, g.style, std::vector<Cell>{{0, 0}}, 100);
        ASSERT_TRUE(b);
        bool curved = false;
        for (const auto& nd : b->contours[0].nodes) curved |= nd.kind == model::NodeKind::Off;
        EXPECT_EQ(curved, c.curved) << c.fillet;
        if (c.curved) {
            // Each rounded corner starts 30 units from the square's corner.
            bool found = false;
            for (const auto& nd : b->contours[0].nodes)
                if (model::is_on_curve(nd.kind) && nd.x == 50 + 30 && nd.y == 800) found = true;
            EXPECT_TRUE(found);
        }
    }
}

TEST(ModuleFit, DeviationMeasuresTheFarthestPoint) {
    geom::BezPath line;
    line.move_to({0, 0});
    line.line_to({100, 0});
    const std::vector<geom::Point> pts{{50, 3}, {120, 0}, {0, -1}};
    EXPECT_NEAR(modules::fit_deviation(pts, line), 20.0, 1e-9);
    EXPECT_EQ(modules::fit_deviation({}, line), 0.0);
    geom::BezPath empty;
    EXPECT_TRUE(std::isinf(modules::fit_deviation(pts, empty)));
}

// ---- Across masters ----

model::Font two_master_font(double cap2) {
    model::Font f;
    f.axes.push_back({"wght", "Weight", 100, 100, 900, {}});
    f.masters[0].location = {{"wght", 100}};
    const std::string bold = f.add_master("Bold", "m01");
    f.master_mut(bold)->location = {{"wght", 900}};
    f.master_mut(bold)->cap_height = cap2;
    return f;
}

TEST(ModuleRing, PositionsWrapAroundTheClosedPolyline) {
    model::Contour sq;
    sq.closed = true;
    for (geom::Point p : {geom::Point{0, 0}, {10, 0}, {10, 10}, {0, 10}})
        sq.nodes.push_back({.x = p.x, .y = p.y, .kind = model::NodeKind::Line});
    auto r = modules::ring_from_contour(sq);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->points.size(), 4u);
    EXPECT_DOUBLE_EQ(r->length, 40);
    struct Case {
        double s;
        geom::Point p;
    };
    for (const Case& c : std::vector<Case>{{0, {0, 0}}, {5, {5, 0}}, {15, {10, 5}}, {35, {0, 5}}, {45, {5, 0}},
                                           {-5, {0, 5}}, {40, {0, 0}}}) {
        const auto p = r->point_at(c.s);
        EXPECT_NEAR(p.x, c.p.x, 1e-9) << c.s;
        EXPECT_NEAR(p.y, c.p.y, 1e-9) << c.s;
    }
    // A ray from the middle to the right meets the right edge half-way up: position 15.
    const std::vector<geom::Point> centres{{5, 5}};
    auto h = modules::ray_hit({0, 0.0}, centres, std::span(&*r, 1));
    ASSERT_TRUE(h);
    EXPECT_NEAR(h->position, 15, 1e-9);
    EXPECT_NEAR(h->point.x, 10, 1e-9);
    // Segments between positions 5 and 25 carry the corners in between.
    const std::vector<double> pos{5, 25};
    const auto segs = modules::ring_segments(*r, pos);
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_EQ(segs[0], (std::vector<geom::Point>{{5, 0}, {10, 0}, {10, 10}, {5, 10}}));
    EXPECT_EQ(segs[1], (std::vector<geom::Point>{{5, 10}, {0, 10}, {0, 0}, {5, 0}}));

    model::Contour flat;
    flat.closed = true;
    for (geom::Point p : {geom::Point{0, 0}, {0, 0}, {5, 0}}) flat.nodes.push_back({.x = p.x, .y = p.y});
    EXPECT_FALSE(modules::ring_from_contour(flat));
}

bool same_structure(const std::vector<model::Contour>& a, const std::vector<model::Contour>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].nodes.size() != b[i].nodes.size()) return false;
        for (std::size_t k = 0; k < a[i].nodes.size(); ++k)
            if (a[i].nodes[k].kind != b[i].nodes[k].kind) return false;
    }
    return true;
}

TEST(ModuleMasters, StylesOfTheirOwnGiveCompatibleOutlines) {
    struct Case {
        const char* what;
        ModuleStyle second;
    };
    ModuleStyle smaller;
    smaller.size = {0.7, 0.7, 0.7, 0.7};
    ModuleStyle squarer;
    squarer.shape = {4, 4, 4, 4};
    squarer.size = {0.8, 0.8, 0.8, 0.8};
    const std::vector<Case> cases = {{"size only", smaller}, {"shape and size", squarer}};
    const std::vector<Cell> letter = modules::cells_from_pattern(std::vector<std::string>{"###", "#.#", "###", "#..", "#.."});
    for (const auto& c : cases) {
        model::Font f = two_master_font(700);
        f.modules = ModuleGrid{};
        f.modules->cell = 100;
        f.modules->per_master[f.masters[1].id] = c.second;
        auto all = modules::build_compatible(*f.modules, modules::master_styles(f.masters, *f.modules), letter);
        ASSERT_TRUE(all) << c.what;
        ASSERT_EQ(all->size(), 2u);
        EXPECT_TRUE(same_structure((*all)[0].contours, (*all)[1].contours)) << c.what;
        EXPECT_EQ((*all)[0].contours.size(), 2u) << c.what;  // the bowl of a P has a counter
        EXPECT_EQ((*all)[0].width, 400);
        // Each master follows its own modules: the smaller ones leave a narrower outline.
        EXPECT_GT(bounds((*all)[0].contours).width(), bounds((*all)[1].contours).width() + 10) << c.what;
    }
}

TEST(ModuleMasters, ApplyWritesOneLayerAndFallsBackToOneMaster) {
    model::Font f = two_master_font(600);
    auto& g = f.glyphs.emplace_back(model::Glyph::make("A", 0x41));
    f.reindex();
    const std::string m1 = f.masters[0].id, m2 = f.masters[1].id;
    g.modules = {{0, 0}, {1, 0}};
    EXPECT_FALSE(modules::apply(f, 0, m1));  // no grid yet
    f.modules = ModuleGrid{};
    EXPECT_FALSE(modules::apply(f, 5, m1));  // no such glyph

    model::Layer& before = f.glyphs[0].layers[m1];
    before.components = {model::Component{.base = "B"}};
    before.anchors = {{"top", 1, 2}};
    before.width = 999;
    ASSERT_TRUE(modules::apply(f, 0, m1));
    const model::Layer& l1 = f.glyphs[0].layers.at(m1);
    EXPECT_TRUE(l1.components.empty());
    EXPECT_EQ(l1.anchors.size(), 1u);
    EXPECT_EQ(l1.contours.size(), 1u);
    EXPECT_EQ(l1.width, 263);  // automatic cell: 700 / 8 = 87.5, (1 + 2) × 87.5 rounded

    // The second master's cap height gives it its own cell side.
    ASSERT_TRUE(modules::apply(f, 0, m2));
    EXPECT_EQ(f.glyphs[0].layers.at(m2).width, 225);  // 600 / 8 × 3

    // A master that is not in the font: cap height 700, a new layer.
    ASSERT_TRUE(modules::apply(f, 0, "m99"));
    EXPECT_EQ(f.glyphs[0].layers.at("m99").width, 263);

    // Cells that build nothing change nothing.
    f.glyphs[0].modules = {{9, 0}};
    const model::Layer kept = f.glyphs[0].layers.at(m1);
    EXPECT_FALSE(modules::apply(f, 0, m1));
    EXPECT_EQ(f.glyphs[0].layers.at(m1), kept);
}

// ---- A module alphabet ----

// Five columns, seven rows above the baseline.
const std::vector<std::pair<char, std::vector<std::string>>>& alphabet() {
    static const std::vector<std::pair<char, std::vector<std::string>>> a = {
        {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
        {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
        {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
        {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
        {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
        {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
        {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."}},
        {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
        {'I', {"###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"}},
        {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
        {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
        {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
        {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
        {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
        {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
        {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
        {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
        {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
        {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
        {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
        {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
        {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
        {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
        {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
        {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
        {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    };
    return a;
}

TEST(ModuleAlphabet, EveryLetterFitsItsUnionWithinTolerance) {
    for (double shape : {1.0, 2.0, 4.0, 12.0}) {
        ModuleGrid g;
        g.rows = 7;
        g.style.shape = {shape, shape, shape, shape};
        g.style.size = {0.9, 0.9, 0.9, 0.9};
        const double s = 100;
        const double tol = std::max(0.025 * s, 0.8);
        for (const auto& [ch, pattern] : alphabet()) {
            const auto cells = modules::cells_from_pattern(pattern);
            auto shapes = modules::build_shapes(g, g.style, cells, s);
            ASSERT_TRUE(shapes) << ch;
            auto b = modules::build(g, g.style, cells, s);
            ASSERT_TRUE(b) << ch << " " << shape;
            geom::BezPath fitted;
            for (const auto& c : b->contours) fitted.append(c.path());
            // Every corner of the union lies near the fitted outline.
            std::vector<geom::Point> pts;
            for (const auto& c : shapes->layer.contours)
                for (const auto& nd : c.nodes) pts.push_back(nd.pos());
            EXPECT_LE(modules::fit_deviation(pts, fitted), 4 * tol) << ch << " shape " << shape;
            EXPECT_EQ(b->contours.size(), shapes->layer.contours.size()) << ch << " shape " << shape;
        }
    }
}

// Module outlines are in whole units, also where the nodes at the extremes, the rounded
// corners and the merged nodes were added after the fit, at cells whose side is not whole.
TEST(ModuleAlphabet, EveryNodeLiesOnWholeUnits) {
    struct Case {
        double shape, size, fillet, cell;
    };
    const Case cases[] = {
        {2.0, 0.9, 0.0, 87.5}, {4.0, 1.0, 0.0, 100.0}, {12.0, 0.8, 0.3, 87.5}, {1.5, 0.7, 0.15, 93.3}, {1.0, 1.0, 0.2, 71.0},
    };
    for (const Case& c : cases) {
        ModuleGrid g;
        g.rows = 7;
        g.fillet = c.fillet;
        g.style.shape = {c.shape, c.shape, c.shape, c.shape};
        g.style.size = {c.size, c.size, c.size, c.size};
        for (const auto& [ch, pattern] : alphabet()) {
            const auto b = modules::build(g, g.style, modules::cells_from_pattern(pattern), c.cell);
            ASSERT_TRUE(b) << ch;
            for (const auto& contour : b->contours)
                for (const auto& nd : contour.nodes) {
                    ASSERT_EQ(nd.x, std::round(nd.x)) << ch << " shape " << c.shape << " fillet " << c.fillet;
                    ASSERT_EQ(nd.y, std::round(nd.y)) << ch << " shape " << c.shape << " fillet " << c.fillet;
                }
        }
    }
}

// A two-master module font, exported as UFO sources and a designspace.
const char* INTERPOLATABLE = R"(
import sys, os, io, json, contextlib
from fontTools.designspaceLib import DesignSpaceDocument
from fontTools.varLib import interpolatable
doc = DesignSpaceDocument.fromfile(sys.argv[1])
base = os.path.dirname(sys.argv[1])
paths = [os.path.join(base, s.filename) for s in doc.sources if not s.layerName]
_dumps = json.dumps
json.dumps = lambda o, **k: _dumps(o, default=lambda v: v.item() if hasattr(v, "item") else str(v), **k)
out = io.StringIO()
with contextlib.redirect_stdout(out):
    interpolatable.main(["--json"] + paths)
report = json.loads(out.getvalue() or "{}")
kinds = {"path_count", "node_count", "node_incompatibility", "contour_order", "wrong_start_point"}
bad = sorted(n for n, ps in report.items() if any(p["type"] in kinds for p in ps))
print(len(paths), " ".join(bad))
)";

TEST(ModuleAlphabet, TwoMasterFontInterpolatesAndBuilds) {
    if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "python3 missing";
    model::Font f = two_master_font(700);
    f.info.family = "Modules";
    f.modules = ModuleGrid{};
    f.modules->rows = 7;
    f.modules->below = 0;
    f.modules->cell = 100;
    ModuleStyle bold;
    bold.shape = {4, 4, 4, 4};
    bold.size = {1.0, 1.0, 1.0, 1.0};
    ModuleStyle light;
    light.shape = {2, 2, 2, 2};
    light.size = {0.7, 0.7, 0.7, 0.7};
    f.modules->per_master[f.masters[0].id] = light;
    f.modules->per_master[f.masters[1].id] = bold;
    for (const auto& [ch, pattern] : alphabet()) {
        auto& g = f.glyphs.emplace_back(model::Glyph::make(std::string(1, ch), static_cast<std::uint32_t>(ch)));
        g.modules = modules::cells_from_pattern(pattern);
    }
    f.reindex();
    for (std::size_t i = 0; i < f.glyphs.size(); ++i)
        for (const auto& m : f.masters) ASSERT_TRUE(modules::apply(f, i, m.id)) << f.glyphs[i].name;
    for (const auto& g : f.glyphs)
        EXPECT_TRUE(same_structure(g.layers.at(f.masters[0].id).contours, g.layers.at(f.masters[1].id).contours))
            << g.name;

    test::TempDir dir;
    auto ds = ufo::export_sources(f, (dir.path() / "src").string(), true);
    ASSERT_TRUE(ds) << ds.error();
    const auto run = test::run_program({"/usr/bin/python3", "-c", INTERPOLATABLE, *ds});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "2 \n");
    if (!fs::exists("/usr/bin/fontmake")) GTEST_SKIP() << "fontmake missing";
    const auto make = test::run_program({test::fontmake_program(), "-m", *ds, "-o", "variable", "--output-dir",
                                         (dir.path() / "out").string()});
    EXPECT_EQ(make.status, 0) << make.err;
    bool built = false;
    for (const auto& e : fs::directory_iterator(dir.path() / "out")) built |= e.path().extension() == ".ttf";
    EXPECT_TRUE(built);
}

TEST(ModuleKeys, SipHashOneThreeUnderZeroKeys) {
    struct Case {
        std::string text;
        std::uint64_t hash;
    };
    // Values of an independent SipHash-1-3 (the one behind Python's bytes hashing, with its
    // secret set to zero).
    for (const Case& c : std::vector<Case>{{"a", 4644417185603328019ULL},
                                           {"abcdefgh", 4574395652268504554ULL},
                                           {"abcdefghijklmno", 2293029479765367930ULL},
                                           {"Quillery module grid", 7134822354754064440ULL}}) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(c.text.data());
        EXPECT_EQ(modules::siphash13({p, c.text.size()}), c.hash) << c.text;
    }
}

TEST(LabKeys, SipHashOneThreeGivesThePublishedVectors) {
    // Key 00 01 … 0f, message 00 01 … (n − 1); every length class of the last block.
    const std::uint64_t k0 = 0x0706050403020100ULL;
    const std::uint64_t k1 = 0x0f0e0d0c0b0a0908ULL;
    struct Case {
        std::size_t length;
        std::array<std::uint8_t, 8> little_endian;
    };
    const Case cases[] = {
        {0, {0xdc, 0xc4, 0x0f, 0x05, 0x58, 0x01, 0xac, 0xab}}, {1, {0x93, 0xca, 0x57, 0x7d, 0xf3, 0x9b, 0xf4, 0xc9}},
        {2, {0x4d, 0xd4, 0xc7, 0x4d, 0x02, 0x9b, 0xcb, 0x82}}, {3, {0xfb, 0xf7, 0xdd, 0xe7, 0xb8, 0x0a, 0xf8, 0x8b}},
        {4, {0x28, 0x83, 0xd3, 0x88, 0x60, 0x57, 0x75, 0xcf}}, {7, {0x40, 0x11, 0xb1, 0x9b, 0x98, 0x7d, 0x92, 0xd3}},
        {8, {0x8e, 0x9a, 0x29, 0x8d, 0x11, 0x95, 0x90, 0x36}}, {9, {0xe4, 0x3d, 0x06, 0x6c, 0xb3, 0x8e, 0xa4, 0x25}},
        {15, {0x56, 0x99, 0x51, 0x2a, 0x6d, 0xd8, 0x20, 0xd3}}, {16, {0x66, 0x8b, 0x90, 0x7d, 0x1a, 0xdd, 0x4f, 0xcc}},
        {63, {0xa8, 0xb3, 0xbb, 0xb7, 0x62, 0x90, 0x19, 0x9d}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> message(c.length);
        for (std::size_t i = 0; i < c.length; ++i) message[i] = static_cast<std::uint8_t>(i);
        std::uint64_t expected = 0;
        for (int i = 7; i >= 0; --i) expected = expected << 8 | c.little_endian[static_cast<std::size_t>(i)];
        EXPECT_EQ(modules::siphash13(message, k0, k1), expected) << "length " << c.length;
    }
}

}  // namespace
}  // namespace quillery
