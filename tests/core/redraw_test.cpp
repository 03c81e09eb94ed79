// Outlines rebuilt from their ink and redrawn, alignment zones measured, checked and snapped to,
// and offsets that keep the vertical grid.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/edit/edit.h"
#include "core/ink/ink.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/redraw/redraw.h"
#include "model_test_util.h"

namespace quillery {
namespace {

using redraw::CurvePiece;
using redraw::LinePiece;
using redraw::Piece;
using geom::Point;
using test::contour;
using test::curve;
using test::off;
using test::on;

// A circle of many straight nodes, counter-clockwise from the right, each pushed in or out by up
// to `noise` units (a fixed sequence, so every run sees the same wobble).
model::Contour polygon_circle(double cx, double cy, double r, int nodes, double noise) {
    model::Contour c;
    c.closed = true;
    std::uint32_t seed = 12345;
    for (int i = 0; i < nodes; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double wobble = noise * (double(seed >> 8) / double(1u << 24) * 2.0 - 1.0);
        const double a = 2.0 * std::numbers::pi * i / nodes;
        c.nodes.push_back(on(cx + (r + wobble) * std::cos(a), cy + (r + wobble) * std::sin(a)));
    }
    return c;
}

model::Contour redraw_rect(double x0, double y0, double x1, double y1) {
    return contour({on(x0, y0), on(x1, y0), on(x1, y1), on(x0, y1)});
}

std::size_t count_lines(const std::vector<Piece>& pieces) {
    return std::size_t(std::count_if(pieces.begin(), pieces.end(),
                                     [](const Piece& p) { return std::holds_alternative<LinePiece>(p); }));
}

void expect_closed_chain(const std::vector<Piece>& pieces) {
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Point end = redraw::piece_end(pieces[i]);
        const Point next = redraw::piece_start(pieces[(i + 1) % pieces.size()]);
        EXPECT_NEAR(end.x, next.x, 1e-9);
        EXPECT_NEAR(end.y, next.y, 1e-9);
    }
}

TEST(RedrawRebuild, EdgeCasesOfTheRebuild) {
    // A square with a wobbly bottom edge (under 1.68 units), collinear extra nodes, and a
    // hairline spike 1 unit wide and 60 long standing on its top edge.
    model::Contour wobbly = contour({on(0, 0), on(100, 0.5), on(200, -0.5), on(300, 0.4), on(400, 0), on(400, 400),
                                     on(0, 400)});
    model::Contour collinear =
        contour({on(0, 0), on(200, 0), on(400, 0), on(400, 200), on(400, 400), on(200, 400), on(0, 400), on(0, 200)});
    model::Contour spike = contour({on(0, 0), on(400, 0), on(400, 400), on(200.5, 400), on(200.5, 460), on(199.5, 460),
                                    on(199.5, 400), on(0, 400)});
    struct Case {
        const char* what;
        model::Contour contour;
        std::optional<std::size_t> lines;  // none: no result
    } cases[] = {
        {"ink shorter than 36 units", redraw_rect(0, 0, 8, 8), std::nullopt},
        {"ink far beyond any em (a stray coordinate)", redraw_rect(0, 0, 1e9, 400), std::nullopt},
        {"a square", redraw_rect(0, 0, 400, 400), 4},
        {"a wobble under 1.68 between two corners", wobbly, 4},
        {"collinear nodes merged", collinear, 4},
        {"a hairline spike cut away", spike, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto pieces = redraw::rebuild(c.contour, 4.5);
        ASSERT_EQ(pieces.has_value(), c.lines.has_value());
        if (!pieces) continue;
        EXPECT_EQ(pieces->size(), *c.lines);
        EXPECT_EQ(count_lines(*pieces), *c.lines);
        expect_closed_chain(*pieces);
        for (const auto& p : *pieces) EXPECT_LT(redraw::piece_end(p).y, 402.0);
        // No two collinear lines follow each other, not even across the start.
        for (std::size_t i = 0; i < pieces->size(); ++i) {
            const auto* a = std::get_if<LinePiece>(&(*pieces)[i]);
            const auto* b = std::get_if<LinePiece>(&(*pieces)[(i + 1) % pieces->size()]);
            if (!a || !b) continue;
            const Point da = a->p1 - a->p0;
            const Point db = b->p1 - b->p0;
            EXPECT_LT(geom::dot(da, db) / (geom::length(da) * geom::length(db)), 0.9986);
        }
    }
}

TEST(RedrawRebuild, ACircleStartsAtItsLowestPointWithNodesAtItsFourExtremes) {
    const auto pieces = redraw::rebuild(polygon_circle(500, 400, 300, 90, 0.0), 4.5);
    ASSERT_TRUE(pieces);
    ASSERT_EQ(pieces->size(), 4u);
    EXPECT_EQ(count_lines(*pieces), 0u);
    expect_closed_chain(*pieces);
    const auto& first = std::get<CurvePiece>(pieces->front());
    // The polygon's lowest samples lie along its bottom edge: the leftmost of them starts.
    EXPECT_NEAR(first.p0.x, 500, 8);
    EXPECT_NEAR(first.p0.y, 100, 1);
    EXPECT_DOUBLE_EQ(first.p1.y, first.p0.y);  // leaves the bottom horizontally
    const Point ends[] = {{800, 400}, {500, 700}, {200, 400}, {500, 100}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(redraw::piece_end((*pieces)[i]).x, ends[i].x, i == 3 ? 8 : 2) << i;
        EXPECT_NEAR(redraw::piece_end((*pieces)[i]).y, ends[i].y, 2) << i;
    }
}

TEST(RedrawRebuild, SmoothBetweenKeepsFixedPointsAndNarrowsTheWindowNearThem) {
    std::vector<Point> pts;
    for (int i = 0; i <= 10; ++i) pts.push_back({double(i), i == 5 ? 7.0 : 0.0});
    const std::size_t fixed[] = {0, 5, 10};
    const auto out = redraw::smooth_between(pts, fixed);
    EXPECT_EQ(out[0], pts[0]);
    EXPECT_EQ(out[5], pts[5]);
    EXPECT_EQ(out[10], pts[10]);
    EXPECT_NEAR(out[4].y, 7.0 / 3.0, 1e-12);  // h = 1: itself and one neighbour on each side
    EXPECT_NEAR(out[3].y, 7.0 / 5.0, 1e-12);  // h = 2
    EXPECT_NEAR(out[1].y, 0.0, 1e-12);
}

TEST(RedrawRebuild, FitRunSplitsAtTheWorstPointUntilWithinTolerance) {
    // A right angle sampled as points: one cubic cannot follow it within 0.5.
    std::vector<Point> pts;
    for (int i = 0; i <= 20; ++i) pts.push_back({double(i) * 5.0, 0.0});
    for (int i = 1; i <= 20; ++i) pts.push_back({100.0, double(i) * 5.0});
    const auto loose = redraw::fit_run(pts, {1, 0}, {0, 1}, 1000.0);
    EXPECT_EQ(loose.size(), 1u);
    const auto tight = redraw::fit_run(pts, {1, 0}, {0, 1}, 0.5);
    EXPECT_GT(tight.size(), 1u);
    EXPECT_EQ(tight.front().p0, pts.front());
    EXPECT_EQ(tight.back().p3, pts.back());
    for (std::size_t i = 1; i < tight.size(); ++i) EXPECT_EQ(tight[i].p0, tight[i - 1].p3);
    const auto two = redraw::fit_run(std::span(pts).subspan(0, 2), {1, 0}, {1, 0}, 0.5);
    ASSERT_EQ(two.size(), 1u);
    EXPECT_NEAR(two[0].p1.x, 5.0 / 3.0, 1e-12);
}

// ---- Redrawing ----

TEST(RedrawContour, IneligibleAndLightContoursAreLeftAlone) {
    model::Layer layer;
    layer.contours.push_back(polygon_circle(500, 400, 300, 60, 2.0));
    layer.contours.back().closed = false;  // open
    layer.contours.push_back(polygon_circle(500, 400, 300, 60, 2.0));
    layer.contours.back().ink = model::Brush{};  // a skeleton stroke
    layer.contours.push_back(polygon_circle(500, 400, 300, 60, 2.0));
    layer.contours.back().nodes[3].seam = 7;
    layer.contours.push_back(redraw_rect(0, 0, 400, 400));  // already as light as it gets
    const model::Layer before = layer;
    const auto stats = redraw::redraw_layer(layer, {}, 4.5, 1000);
    EXPECT_EQ(stats, (redraw::RedrawStats{0, 1, 3, 184, 184}));
    EXPECT_EQ(layer, before);
    // Contours outside the selection are neither visited nor counted.
    EXPECT_EQ(redraw::redraw_layer(layer, {3}, 4.5, 1000), (redraw::RedrawStats{0, 1, 0, 4, 4}));
}

void expect_four_smooth_extremes(const model::Contour& c, double cx, double cy, double r, double slack) {
    ASSERT_EQ(c.nodes.size(), 12u);
    EXPECT_TRUE(c.closed);
    EXPECT_FALSE(c.ink);
    const Point extremes[] = {{cx, cy - r}, {cx + r, cy}, {cx, cy + r}, {cx - r, cy}};
    std::size_t on_curve = 0;
    for (std::size_t i = 0; i < c.nodes.size(); ++i) {
        const auto& n = c.nodes[i];
        EXPECT_EQ(n.x, std::round(n.x));
        EXPECT_EQ(n.y, std::round(n.y));
        if (n.kind == model::NodeKind::Off) continue;
        EXPECT_EQ(n.kind, model::NodeKind::Curve);
        EXPECT_TRUE(n.smooth) << i;
        EXPECT_NEAR(n.x, extremes[on_curve].x, slack) << i;
        EXPECT_NEAR(n.y, extremes[on_curve].y, slack) << i;
        if (on_curve % 2 == 0) {  // bottom and top: horizontal handles
            EXPECT_EQ(c.nodes[(i + 11) % 12].y, n.y);
            EXPECT_EQ(c.nodes[(i + 1) % 12].y, n.y);
        }
        ++on_curve;
    }
    EXPECT_EQ(on_curve, 4u);
    EXPECT_EQ(c.nodes.front().kind, model::NodeKind::Curve);  // starts at the lowest point
}

TEST(RedrawContour, ANoisyCircleRedrawsToFourSmoothNodesAtItsExtremes) {
    const auto noisy = polygon_circle(500, 400, 300, 48, 1.0);
    const auto out = redraw::redraw_contour(noisy, 4.5, 1000);
    ASSERT_TRUE(out);
    // Along the outline the noise moves an extreme by a few units; across it, hardly at all.
    expect_four_smooth_extremes(*out, 500, 400, 300, 8);
    geom::BezPath a, b;
    noisy.append_to(a);
    out->append_to(b);
    EXPECT_GT(ink::compare(a, b)->score, 0.98);

    // The same circle on an em of 2048 units with the tolerance scaled alike.
    auto big = noisy;
    for (auto& n : big.nodes) {
        n.x *= 2.048;
        n.y *= 2.048;
    }
    const auto scaled = redraw::redraw_contour(big, 4.5 * 2.048, 2048);
    ASSERT_TRUE(scaled);
    expect_four_smooth_extremes(*scaled, 1024, 819.2, 614.4, 16);
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_NEAR(scaled->nodes[i].x, out->nodes[i].x * 2.048, 2.5) << i;
        EXPECT_NEAR(scaled->nodes[i].y, out->nodes[i].y * 2.048, 2.5) << i;
    }

    model::Layer layer;
    layer.contours = {noisy};
    EXPECT_EQ(redraw::redraw_layer(layer, {}, 4.5, 1000), (redraw::RedrawStats{1, 0, 0, 48, 12}));
    EXPECT_EQ(layer.contours[0], *out);
}

TEST(RedrawContour, CornersAndStraightsStartAtTheFirstCorner) {
    // A "D": a straight stem and a bowl, traced as dozens of straight nodes.
    model::Contour d;
    d.closed = true;
    d.nodes.push_back(on(0, 0));
    for (int i = 0; i <= 40; ++i) {
        const double a = -std::numbers::pi / 2 + std::numbers::pi * i / 40;
        d.nodes.push_back(on(200 + 300 * std::cos(a), 300 + 300 * std::sin(a)));
    }
    d.nodes.push_back(on(0, 600));
    const auto out = redraw::redraw_contour(d, 4.5, 1000);
    ASSERT_TRUE(out);
    EXPECT_LT(out->nodes.size(), d.nodes.size());
    // The stem stays one straight segment from (0, 600) down to (0, 0).
    bool stem = false;
    for (std::size_t i = 0; i < out->nodes.size(); ++i) {
        const auto& a = out->nodes[i];
        const auto& b = out->nodes[(i + 1) % out->nodes.size()];
        if (b.kind == model::NodeKind::Line && std::abs(a.x) <= 1 && std::abs(b.x) <= 1 &&
            std::abs(a.y - b.y) > 580)
            stem = true;
    }
    EXPECT_TRUE(stem);
    const auto& first = out->nodes.front();
    EXPECT_TRUE((std::abs(first.x) <= 1 && (std::abs(first.y) <= 1 || std::abs(first.y - 600) <= 1)));
}

// ---- Zones ----

model::Font zone_font() {
    model::Font f;
    f.glyphs.clear();
    f.reindex();
    return f;
}

void draw(model::Font& f, const std::string& name, std::vector<model::Contour> contours,
          std::optional<std::uint32_t> cp = std::nullopt) {
    auto& g = test::add(f, name, cp);
    g.layers[f.masters[0].id].contours = std::move(contours);
    g.layers[f.masters[0].id].width = 600;
}

// A round contour with four curve nodes at its extremes (the usual drawing of an "o").
model::Contour oval(double x0, double y0, double x1, double y1) {
    const double k = 0.5523;
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, rx = (x1 - x0) / 2, ry = (y1 - y0) / 2;
    return contour({curve(cx, y0), off(cx + k * rx, y0), off(x1, cy - k * ry), curve(x1, cy),
                    off(x1, cy + k * ry), off(cx + k * rx, y1), curve(cx, y1), off(cx - k * rx, y1),
                    off(x0, cy + k * ry), curve(x0, cy), off(x0, cy - k * ry), off(cx - k * rx, y0)});
}

const redraw::Zone* redraw_zone(const std::vector<redraw::Zone>& zones, std::string_view name) {
    for (const auto& z : zones)
        if (z.name == name) return &z;
    return nullptr;
}

TEST(RedrawZones, NameTablesAndWhatIsMeasured) {
    struct Case {
        const char* name;
        std::optional<std::string_view> top;
        std::string_view bottom;
    } cases[] = {{"seven", "figures", "baseline"}, {"o", "x", "baseline"},      {"p", "x", "descender"},
                 {"b", "ascender", "baseline"},    {"H", "cap", "baseline"},   {"Q", std::nullopt, "baseline"},
                 {"f", std::nullopt, "baseline"},  {"A.alt", std::nullopt, "baseline"}, {"y", "x", "descender"}};
    for (const auto& c : cases) {
        EXPECT_EQ(redraw::top_zone(c.name), c.top) << c.name;
        EXPECT_EQ(redraw::bottom_zone(c.name), c.bottom) << c.name;
    }
    auto f = zone_font();
    draw(f, "A.alt", {redraw_rect(0, 0, 500, 700)});
    draw(f, "Q", {oval(0, -10, 600, 710)});
    EXPECT_TRUE(redraw::measure_zones(f, f.masters[0].id).empty());
    const auto report = redraw::check_zones(f, f.masters[0].id, 5);
    EXPECT_TRUE(report.zones.empty());
    EXPECT_TRUE(report.issues.empty());
}

TEST(RedrawZones, OnlyAnOGivesAnXZoneFromItsRoundTop) {
    auto f = zone_font();
    draw(f, "o", {oval(50, -12, 450, 512)});
    const auto zones = redraw::measure_zones(f, f.masters[0].id);
    const auto* x = redraw_zone(zones, "x");
    ASSERT_TRUE(x);
    EXPECT_EQ(x->round, 512);
    EXPECT_EQ(x->flat, 504);
    EXPECT_EQ(x->n_round, 1u);
    EXPECT_EQ(x->n_flat, 0u);
    const auto* base = redraw_zone(zones, "baseline");
    ASSERT_TRUE(base);
    EXPECT_EQ(base->round, -12);
    EXPECT_TRUE(redraw::check_zones(f, f.masters[0].id, 1).issues.empty());

    // On an em of 2048 the same drawing scaled measures the same heights scaled.
    auto g = zone_font();
    g.info.upm = 2048;
    auto big = oval(50, -12, 450, 512);
    for (auto& n : big.nodes) {
        n.x *= 2.048;
        n.y *= 2.048;
    }
    draw(g, "o", {big});
    const auto big_zones = redraw::measure_zones(g, g.masters[0].id);
    const auto* gx = redraw_zone(big_zones, "x");
    ASSERT_TRUE(gx);
    EXPECT_NEAR(gx->round, 512 * 2.048, 1);
    EXPECT_NEAR(gx->flat, 504 * 2.048, 1);
}

TEST(RedrawZones, BaselineSnapsWithinThreeUnits) {
    // A flat edge measures one unit inside the drawing: the rebuilt corners are smoothed.
    // The missing round value is taken from the flat one before the flat one snaps.
    struct Case {
        double bottom, measured, flat;
    } cases[] = {{1, 2, 0}, {-6, -5, -5}, {-3, -2, 0}};
    for (const auto& c : cases) {
        auto f = zone_font();
        for (const char* name : {"n", "u", "x"}) draw(f, name, {redraw_rect(0, c.bottom, 400, 500)});
        const auto zones = redraw::measure_zones(f, f.masters[0].id);
        const auto* base = redraw_zone(zones, "baseline");
        ASSERT_TRUE(base);
        EXPECT_EQ(base->flat, c.flat) << c.bottom;
        EXPECT_EQ(base->round, c.measured - 8) << c.bottom;
    }
}

TEST(RedrawZones, DescenderOnlyBelowMinusHundred) {
    auto f = zone_font();
    draw(f, "p", {redraw_rect(0, -90, 80, 500), oval(40, -10, 450, 510)});
    EXPECT_FALSE(redraw_zone(redraw::measure_zones(f, f.masters[0].id), "descender"));
    auto g = zone_font();
    draw(g, "p", {redraw_rect(0, -220, 80, 500), oval(40, -10, 450, 510)});
    const auto zones = redraw::measure_zones(g, g.masters[0].id);
    const auto* d = redraw_zone(zones, "descender");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->flat, -219);
    EXPECT_EQ(d->n_flat, 1u);
    EXPECT_TRUE(redraw_zone(zones, "x"));
}

TEST(RedrawZones, AShiftedGlyphAndTheOrderOfIssues) {
    auto f = zone_font();
    // Flat edges measure one unit inside the drawing: these letters measure 0 and 500.
    for (const char* name : {"n", "u", "x"}) draw(f, name, {redraw_rect(0, -1, 400, 501)});
    draw(f, "z", {redraw_rect(0, 11, 400, 513)});  // 12 too high everywhere
    draw(f, "w", {redraw_rect(0, -1, 400, 510)});  // top 9 too high
    draw(f, "v", {redraw_rect(0, -1, 400, 486)});  // top 15 too low
    const auto report = redraw::check_zones(f, f.masters[0].id, 5);
    const auto* x = redraw_zone(report.zones, "x");
    ASSERT_TRUE(x);
    EXPECT_EQ(x->flat, 500);
    EXPECT_EQ(x->n_flat, 6u);
    using I = redraw::ZoneIssue;
    const std::vector<I> expected = {
        {std::nullopt, "v", "x", "flat", 485, 500, -15},
        {12.0, "z", "x", "flat", 512, 500, 12},
        {12.0, "z", "baseline", "flat", 12, 0, 12},
        {std::nullopt, "w", "x", "flat", 509, 500, 9},
    };
    EXPECT_EQ(report.issues, expected);
    // Within tolerance nothing is listed.
    EXPECT_TRUE(redraw::check_zones(f, f.masters[0].id, 15).issues.empty());
}

// ---- Aligning ----

TEST(RedrawAlign, FlatAndRoundNodesSnapWithinTheMargin) {
    const std::vector<redraw::Zone> zones = {{"x", 500, 510, 3, 3}, {"cap", 700, 712, 3, 3}};
    model::Layer layer;
    // A flat serif top at 498 whose left end leads into a curve, and an "o" whose top is at 514.
    layer.contours.push_back(
        contour({on(0, 0), on(300, 0), on(300, 498), on(100, 498), off(60, 498), off(0, 460), curve(0, 420)}));
    layer.contours.push_back(oval(400, -12, 800, 514));
    auto open = layer.contours[0];
    open.closed = false;
    layer.contours.push_back(open);

    auto none = layer;
    EXPECT_EQ(redraw::align_layer(none, zones, 0), 0u);
    EXPECT_EQ(none, layer);
    EXPECT_EQ(redraw::align_layer(none, {}, 14), 0u);

    auto aligned = layer;
    EXPECT_EQ(redraw::align_layer(aligned, zones, 14), 3u);
    const auto& serif = aligned.contours[0].nodes;
    EXPECT_EQ(serif[2].y, 500);
    EXPECT_EQ(serif[3].y, 500);
    EXPECT_EQ(serif[4].y, 500);  // the handle follows its node
    EXPECT_EQ(serif[5].y, 460);
    const auto& o = aligned.contours[1].nodes;
    EXPECT_EQ(o[6].y, 510);
    EXPECT_EQ(o[5].y, 510);
    EXPECT_EQ(o[7].y, 510);
    EXPECT_EQ(o[0].y, -12);  // no zone near the bottom within 14
    EXPECT_EQ(aligned.contours[2], layer.contours[2]);  // open contours are not visited

    // Already on the zone: not counted.
    EXPECT_EQ(redraw::align_layer(aligned, zones, 14), 0u);
}

model::Font grid_font() {
    auto f = zone_font();
    f.masters[0].cap_height = 700;
    draw(f, "H", {redraw_rect(0, 0, 100, 700), redraw_rect(400, 0, 500, 700), redraw_rect(100, 300, 400, 400)}, 'H');
    draw(f, "E", {redraw_rect(0, 0, 400, 700)}, 'E');
    draw(f, "I", {redraw_rect(0, 0, 100, 700)}, 'I');
    draw(f, "n", {redraw_rect(0, 0, 400, 500)}, 'n');
    draw(f, "x", {redraw_rect(0, 0, 400, 500)}, 'x');
    // An "é" whose accent reaches 700, and a "b" and "d" whose ascenders stop below the x-height.
    draw(f, "eacute", {redraw_rect(0, 0, 400, 500), redraw_rect(150, 560, 250, 700)}, 0xE9);
    draw(f, "b", {redraw_rect(0, 0, 400, 450)}, 'b');
    draw(f, "d", {redraw_rect(0, 0, 400, 450)}, 'd');
    return f;
}

TEST(RedrawAlign, OffsetOnTheGridMapsHeightsBackOntoTheZones) {
    auto f = grid_font();
    const auto index = [&](std::string_view name) { return *f.glyph_index(name); };
    const std::size_t targets[] = {index("H"), index("eacute"), index("b")};
    const auto master = f.masters[0].id;
    auto stroked = f;
    auto plain = f;
    EXPECT_EQ(redraw::offset_on_grid(f, master, targets, edit::OffsetMode::Outward, 10, 10, false), 3u);

    const auto& h = f.glyphs[index("H")].layers[master];
    const auto box = geom::bbox(h.outline());
    EXPECT_EQ(box.y0, 0);
    EXPECT_EQ(box.y1, 700);
    EXPECT_NEAR(box.x0, -10, 1e-9);
    EXPECT_NEAR(box.x1, 510, 1e-9);
    for (const auto& c : h.contours)
        for (const auto& n : c.nodes) {
            EXPECT_EQ(n.x, std::round(n.x));
            EXPECT_EQ(n.y, std::round(n.y));
        }
    // The accent of "é" above its only height moves down with the x-height edge.
    const auto e_box = geom::bbox(f.glyphs[index("eacute")].layers[master].outline());
    EXPECT_EQ(e_box.y0, 0);
    EXPECT_EQ(e_box.y1, 700);
    // "b": ascender zone (450) below the x-height (500): heights do not increase, no mapping.
    const auto b_box = geom::bbox(f.glyphs[index("b")].layers[master].outline());
    EXPECT_NEAR(b_box.y0, -10, 1e-9);
    EXPECT_NEAR(b_box.y1, 460, 1e-9);

    // Stroke mode offsets without mapping; so does dy = 0.
    redraw::offset_on_grid(stroked, master, std::span(targets, 1), edit::OffsetMode::Stroke, 10, 10, false);
    EXPECT_NEAR(geom::bbox(stroked.glyphs[index("H")].layers[master].outline()).y0, -10, 0.5);
    redraw::offset_on_grid(plain, master, std::span(targets, 1), edit::OffsetMode::Outward, 10, 0, false);
    const auto flat_box = geom::bbox(plain.glyphs[index("H")].layers[master].outline());
    EXPECT_NEAR(flat_box.y0, 0, 0.5);
    EXPECT_NEAR(flat_box.x0, -10, 0.5);
}

}  // namespace
}  // namespace quillery
