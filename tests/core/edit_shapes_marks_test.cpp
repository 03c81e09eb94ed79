// Rectangles and ellipses, and marks placed on anchors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/edit/edit.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::edit {
namespace {

using model::NodeKind;

std::vector<geom::Point> positions(const model::Contour& c) {
    std::vector<geom::Point> out;
    for (const auto& n : c.nodes) out.push_back(n.pos());
    return out;
}

TEST(Rect, AnyCornerOrderGivesTheSameCounterClockwiseContour) {
    const std::vector<geom::Point> expected = {{10, 20}, {110, 20}, {110, 70}, {10, 70}};
    for (auto [x0, y0, x1, y1] : {std::array{10.0, 20.0, 110.0, 70.0}, std::array{110.0, 70.0, 10.0, 20.0},
                                  std::array{10.0, 70.0, 110.0, 20.0}, std::array{110.0, 20.0, 10.0, 70.0}}) {
        const model::Contour c = rect(x0, y0, x1, y1);
        EXPECT_TRUE(c.closed);
        EXPECT_EQ(positions(c), expected);
        for (const auto& n : c.nodes) {
            EXPECT_EQ(n.kind, NodeKind::Line);
            EXPECT_FALSE(n.smooth);
        }
        EXPECT_GT(c.area(), 0);
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(positions(rect(nan, 0, 50, 10)), (std::vector<geom::Point>{{50, 0}, {50, 0}, {50, 10}, {50, 10}}));
    EXPECT_EQ(positions(rect(5, 5, 5, 5)), (std::vector<geom::Point>(4, geom::Point{5, 5})));
}

TEST(Ellipse, KnotsAndHandles) {
    const model::Contour c = ellipse(0, 0, 200, 100);
    ASSERT_EQ(c.nodes.size(), 12u);
    EXPECT_TRUE(c.closed);
    EXPECT_FALSE(c.ink);
    const NodeKind kinds[] = {NodeKind::Curve, NodeKind::Off, NodeKind::Off};
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(c.nodes[i].kind, kinds[i % 3]) << i;
        EXPECT_EQ(c.nodes[i].smooth, i % 3 == 0) << i;
    }
    const double k = 0.5522847498;
    auto near = [](geom::Point a, geom::Point b) { return std::fabs(a.x - b.x) < 1e-7 && std::fabs(a.y - b.y) < 1e-7; };
    EXPECT_EQ(c.nodes[0].pos(), (geom::Point{200, 50}));                   // right
    EXPECT_TRUE(near(c.nodes[1].pos(), {200, 50 + 27.61423749}));          // its outgoing handle
    EXPECT_TRUE(near(c.nodes[11].pos(), {200, 50 - 27.61423749}));         // its incoming handle
    EXPECT_EQ(c.nodes[3].pos(), (geom::Point{100, 100}));                  // top
    EXPECT_TRUE(near(c.nodes[2].pos(), {100 + 55.22847498, 100}));
    EXPECT_TRUE(near(c.nodes[4].pos(), {100 - 55.22847498, 100}));
    EXPECT_EQ(c.nodes[6].pos(), (geom::Point{0, 50}));                     // left
    EXPECT_EQ(c.nodes[9].pos(), (geom::Point{100, 0}));                    // bottom
    EXPECT_TRUE(near(c.nodes[10].pos(), {100 + k * 100, 0}));
    EXPECT_GT(c.area(), 0);                                                 // counter-clockwise
    EXPECT_NEAR(c.area(), M_PI * 100 * 50, 0.001 * M_PI * 100 * 50);
    // The corners may come in any order; a zero box collapses on its centre.
    EXPECT_EQ(ellipse(200, 100, 0, 0), c);
    for (const auto& n : ellipse(7, 8, 7, 8).nodes) EXPECT_EQ(n.pos(), (geom::Point{7, 8}));
}

// A font with a base "a", a mark "acutecomb" and a second mark "dot" stacked above it.
model::Font mark_font() {
    model::Font font;
    auto add = [&font](const char* name, double width, std::vector<model::Anchor> anchors) {
        const std::size_t i = font.add_glyph(model::Glyph::make(name));
        font.glyphs[i].layers["m01"].width = width;
        font.glyphs[i].layers["m01"].anchors = std::move(anchors);
    };
    add("a", 520, {{"top", 250, 500}, {"bottom", 250, 0}});
    add("acutecomb", 0, {{"_top", 50, 480}, {"top", 50, 700}});
    add("dot", 0, {{"_top", 0, 0}, {"top", 0, 100}});
    add("nomatch", 0, {{"_side", 0, 0}});
    return font;
}

model::Layer composite(std::vector<model::Component> components) {
    model::Layer l;
    l.width = 1;
    l.components = std::move(components);
    return l;
}

model::Component comp(const char* base, geom::Affine t = geom::Affine::identity()) { return {base, t, false}; }

TEST(PlaceMarks, AttachesToBaseAndStacks) {
    const model::Font font = mark_font();
    model::Layer l = composite({comp("a", geom::Affine::translate(100, 0)), comp("acutecomb"), comp("dot")});
    place_marks(font, l, "m01");
    EXPECT_EQ(l.components[0].xform, geom::Affine::translate(100, 0));  // the base never moves
    EXPECT_EQ(l.components[1].xform, geom::Affine::translate(300, 20));
    // The dot attaches to the acute's "top" (50, 700) moved by (300, 20), not to the a's.
    EXPECT_EQ(l.components[2].xform, geom::Affine::translate(350, 720));
    EXPECT_EQ(l.width, 520);
}

TEST(PlaceMarks, PassesOverWhatFindsNothing) {
    const model::Font font = mark_font();
    {
        model::Layer l = composite({comp("a")});
        place_marks(font, l, "m01");
        EXPECT_EQ(l.width, 1);  // a single component is left alone, width included
    }
    {
        model::Layer l = composite({comp("a"), comp("acutecomb")});
        place_marks(font, l, "m02");  // no base layer in that master
        EXPECT_EQ(l, composite({comp("a"), comp("acutecomb")}));
    }
    {
        // A mark without a partner keeps its (scaled) transform; a later mark still finds the base.
        const geom::Affine scaled = geom::Affine::scale(2, 2);
        model::Layer l = composite({comp("a"), comp("nomatch", scaled), comp("missing"), comp("acutecomb", scaled)});
        place_marks(font, l, "m01");
        EXPECT_EQ(l.components[1].xform, scaled);
        EXPECT_EQ(l.components[2].xform, geom::Affine::identity());
        EXPECT_EQ(l.components[3].xform, geom::Affine::translate(200, 20));  // scaling dropped
        EXPECT_EQ(l.width, 520);
    }
}

}  // namespace
}  // namespace quillery::edit
