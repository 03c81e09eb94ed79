// The SVG geometric readers: numbers, lengths, path data (every command, relative forms,
// implicit repeats, arcs) and the basic shapes' outlines.
#include <cmath>
#include <numbers>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/svg/svg.h"

namespace quillery {
namespace {

using geom::PathEl;
using geom::Point;
using K = PathEl::Kind;

// "M 0,0;L 10,-5;…" with coordinates rounded to 3 decimals.
std::string show(const std::vector<PathEl>& els) {
    std::string out;
    auto r = [](double v) { return std::abs(v) < 5e-4 ? 0.0 : std::round(v * 1000) / 1000; };
    for (const PathEl& e : els) {
        out += e.kind == K::MoveTo ? "M" : e.kind == K::LineTo ? "L" : e.kind == K::QuadTo ? "Q" : e.kind == K::CubicTo ? "C" : "Z";
        const int n = e.kind == K::ClosePath ? 0 : e.kind == K::QuadTo ? 2 : e.kind == K::CubicTo ? 3 : 1;
        for (int i = 0; i < n; ++i) out += fmt::format(" {},{}", r(e.p[i].x), r(e.p[i].y));
        out += ";";
    }
    return out;
}

TEST(SvgNumbers, CursorAndLists) {
    struct Case {
        const char* text;
        std::vector<double> numbers;
    };
    const Case cases[] = {
        {"1,2 3", {1, 2, 3}},
        {"  ,,1,,\t2\n", {1, 2}},        // any mix of separators
        {"10-5", {10, -5}},              // a sign starts a new number
        {"1.5.5", {1.5, 0.5}},
        {"5. .5 +3", {5, 0.5, 3}},
        {"1e2 1E-1 2e", {100, 0.1, 2}},  // "e" without digits is not consumed
        {". 1", {}},                      // a point alone is no number
        {"- 1", {}},
        {"inf 1", {}},
        {"nan", {}},
        {"1 x 2", {1}},                   // stops at the first non-number
        {"0.1000000000000000055511151231257827021181583404541015625", {0.1}},
        {"1e999", {}},                    // too large for a double: no number
        {"1e-999 2", {0, 2}},             // too small: zero
    };
    for (const Case& c : cases) EXPECT_EQ(svg::number_list(c.text), c.numbers) << c.text;
}

TEST(SvgNumbers, Lengths) {
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"10mm", 37.795275590551185}, {"1in", 96.0}, {"10 px", 10.0}, {" 12 ", 12.0}, {"1e2px", 100.0},
        {"2pt", 2.6666666666666665}, {"1pc", 16.0}, {"1cm", 37.79527559055118},
        {"50%", std::nullopt}, {"2em", std::nullopt}, {"3ex", std::nullopt}, {"1-2", std::nullopt},
        {"", std::nullopt}, {"  ", std::nullopt}, {"px", std::nullopt}, {"10PX", std::nullopt},
        {"-4", -4.0}, {"1e", std::nullopt},
    };
    for (auto [text, expected] : cases) {
        auto got = svg::parse_length(text);
        ASSERT_EQ(got.has_value(), expected.has_value()) << text;
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *expected) << text;
        }
    }
}

TEST(SvgPathData, Table) {
    struct Case {
        const char* d;
        const char* expected;  // elements, or "!" followed by the French error
    };
    const Case cases[] = {
        {"M0 0L10-5", "M 0,0;L 10,-5;"},
        {"M 1.5.5", "M 1.5,0.5;"},
        {"M 0 0 10 10 20 0", "M 0,0;L 10,10;L 20,0;"},
        {"m 0 0 10 10 20 0", "M 0,0;L 10,10;L 30,10;"},
        {"M 0 0 L 10 10 Z 5 5", "M 0,0;L 10,10;Z;"},
        {"M 0 0 L 10 10 # rest", "M 0,0;L 10,10;"},
        {"M 10 20 30", "!nombre attendu"},
        {"L 10 10", "!le chemin ne commence pas par M"},
        {"10 10", "!le chemin ne commence pas par une commande"},
        {"M 0 0 B 1", "!commande inconnue B"},
        {"M 0 0 A 10 10 0 2 1 20 0", "!drapeau attendu"},
        {"M 0 0 A 10 10 0 1", "!drapeau attendu"},
        {"", ""},
        {"#M 0 0", ""},
        {"M 1 2 H 5 V 7 h -1 v -2", "M 1,2;L 5,2;L 5,7;L 4,7;L 4,5;"},
        {"M 1 1 h 1 2", "M 1,1;L 2,1;L 4,1;"},  // relative repeats add to the point of each repeat
        {"M 0 0 C 1 1 2 1 3 0 S 5 -1 6 0", "M 0,0;C 1,1 2,1 3,0;C 4,-1 5,-1 6,0;"},
        {"M 0 0 L 3 0 S 5 1 6 0", "M 0,0;L 3,0;C 3,0 5,1 6,0;"},  // S after L: the current point
        {"M 0 0 c 1 1 2 1 3 0 s 2 -1 3 0", "M 0,0;C 1,1 2,1 3,0;C 4,-1 5,-1 6,0;"},
        {"M 0 0 Q 1 2 2 0 T 4 0", "M 0,0;Q 1,2 2,0;Q 3,-2 4,0;"},
        {"M 0 0 C 1 1 2 1 3 0 T 5 0", "M 0,0;C 1,1 2,1 3,0;Q 3,0 5,0;"},  // T after C likewise
        {"M 0 0 q 1 2 2 0 t 2 0 t 2 0", "M 0,0;Q 1,2 2,0;Q 3,-2 4,0;Q 5,2 6,0;"},
        {"M 5 5 l 1 0 z l 0 1", "M 5,5;L 6,5;Z;L 5,6;"},  // after Z the point is the subpath start
        {"M 0 0 A 0 10 0 0 1 20 0", "M 0,0;L 20,0;"},      // a zero radius: a straight line
        {"M 3 4 A 10 10 0 0 1 3 4", "M 3,4;L 3,4;"},       // end at the start: a zero-length line
        {"M0,0a5,5 0 1120,0", "M 0,0;C 0,-5.523 4.477,-10 10,-10;C 15.523,-10 20,-5.523 20,0;"},
        {"M 0 0 A 10 10 0 0 0 20 0", "M 0,0;C 0,5.523 4.477,10 10,10;C 15.523,10 20,5.523 20,0;"},
        {"M 10 0 A 10 10 0 0 1 0 10", "M 10,0;C 10,5.523 5.523,10 0,10;"},  // a quarter: one cubic
        {"M 0 0 A 1 1 0 0 1 20 0", "M 0,0;C 0,-5.523 4.477,-10 10,-10;C 15.523,-10 20,-5.523 20,0;"},  // radii scaled up
    };
    for (const Case& c : cases) {
        auto got = svg::parse_path_data(c.d);
        const std::string expected = c.expected;
        if (expected.starts_with('!')) {
            ASSERT_FALSE(got.has_value()) << c.d;
            EXPECT_EQ(got.error(), expected.substr(1)) << c.d;
        } else {
            ASSERT_TRUE(got.has_value()) << c.d << ": " << got.error();
            EXPECT_EQ(show(*got), expected) << c.d;
        }
    }
}

TEST(SvgPathData, ArcSegmentsPerStartedQuarterTurnAndExactEnd) {
    // The number of cubics of a circular arc by its sweep, and every cubic's points on the circle.
    for (auto [degrees, segments] : std::vector<std::pair<double, int>>{{90, 1}, {91, 2}, {180, 2}, {270, 3}, {359, 4}}) {
        const double t = degrees * std::numbers::pi / 180;
        const double ex = 10 * std::cos(t), ey = 10 * std::sin(t);
        const bool large = degrees > 180;
        const std::string d = "M 10 0 A 10 10 0 " + std::string(large ? "1" : "0") + " 1 " + std::to_string(ex) + " " + std::to_string(ey);
        auto got = svg::parse_path_data(d);
        ASSERT_TRUE(got) << d;
        ASSERT_EQ(static_cast<int>(got->size()), segments + 1) << d;
        EXPECT_EQ(got->back().p[2], (Point{std::stod(std::to_string(ex)), std::stod(std::to_string(ey))})) << d;
        for (std::size_t i = 1; i < got->size(); ++i) {
            const PathEl& e = (*got)[i];
            EXPECT_EQ(e.kind, K::CubicTo);
            EXPECT_NEAR(std::hypot(e.p[2].x, e.p[2].y), 10.0, 1e-5) << d;
            // The midpoint of a quarter-circle cubic lies within 0.03% of the radius of the circle.
            const Point m = (*got)[i - 1].kind == K::MoveTo ? (*got)[i - 1].p[0] : (*got)[i - 1].p[2];
            const Point mid = (m + e.p[0] * 3.0 + e.p[1] * 3.0 + e.p[2]) * 0.125;
            EXPECT_NEAR(std::hypot(mid.x, mid.y), 10.0, 0.003) << d;
        }
    }
    // A rotated ellipse: the end point is exact, the arc passes through the right extreme.
    auto got = svg::parse_path_data("M 0 0 a 20 10 90 0 1 0 40");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->back().p[2], (Point{0, 40}));
}

TEST(SvgShapes, OutlinesAndCloseSubpaths) {
    using A = std::vector<svg::Attribute>;
    EXPECT_EQ(show(svg::rect_outline(A{{"x", "1"}, {"y", "2"}, {"width", "3"}, {"height", "4"}})),
              "M 1,2;L 4,2;L 4,6;L 1,6;Z;");
    EXPECT_TRUE(svg::rect_outline(A{{"width", "0"}, {"height", "4"}}).empty());
    EXPECT_TRUE(svg::rect_outline(A{{"width", "5"}}).empty());
    // rx alone gives ry; radii past half a side are limited, leaving zero-length edges.
    const auto r5 = svg::rect_outline(A{{"width", "40"}, {"height", "20"}, {"rx", "5"}});
    ASSERT_EQ(r5.size(), 10u);
    EXPECT_EQ(r5[2].p[2], (Point{40, 5}));
    const auto big = svg::rect_outline(A{{"width", "40"}, {"height", "20"}, {"rx", "100"}});
    ASSERT_EQ(big.size(), 10u);
    EXPECT_EQ(big[0].p[0], (Point{20, 0}));
    EXPECT_EQ(big[1].p[0], (Point{20, 0}));  // the straight top edge has zero length
    EXPECT_EQ(big[2].p[2], (Point{40, 10}));
    EXPECT_EQ(svg::rect_outline(A{{"width", "4"}, {"height", "4"}, {"rx", "-3"}}).size(), 5u);
    EXPECT_TRUE(svg::ellipse_outline(0, 0, -1, -1).empty());
    EXPECT_TRUE(svg::ellipse_outline(0, 0, 5, 0).empty());
    EXPECT_EQ(show(svg::ellipse_outline(0, 0, 2, 1)).substr(0, 34), "M 2,0;C 2,0.552 1.105,1 0,1;C -1.1");

    auto closed = svg::close_subpaths(*svg::parse_path_data("M0 0L1 0M2 2L3 3ZL4 4M5 5L6 5"));
    EXPECT_EQ(show(closed), "M 0,0;L 1,0;Z;M 2,2;L 3,3;Z;L 4,4;M 5,5;L 6,5;Z;");
}

}  // namespace
}  // namespace quillery
