// Constructions checked against the worked examples: node lists where the construction fixes
// them exactly, error texts in both languages, and the cap on arc sweeps.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/construct/construct.h"
#include "core/lang/lang.h"
#include "core/model/layer.h"

namespace quillery::construct {
namespace {

using model::NodeKind;

struct N {
    double x, y;
    NodeKind kind;
};

void expect_nodes(const model::Contour& c, const std::vector<N>& want, const char* what) {
    ASSERT_EQ(c.nodes.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(c.nodes[i].x, want[i].x, 1e-9) << what << " node " << i;
        EXPECT_NEAR(c.nodes[i].y, want[i].y, 1e-9) << what << " node " << i;
        EXPECT_EQ(c.nodes[i].kind, want[i].kind) << what << " node " << i;
    }
    EXPECT_TRUE(c.closed) << what;
}

TEST(Construct, OvalPointAtAngles) {
    const Oval o{10, 20, 100, 50, 0.5523};
    struct Case {
        double angle;
        Point want;
    };
    for (const Case cs : {Case{0, {110, 20}}, Case{90, {10, 70}}, Case{180, {-90, 20}}, Case{270, {10, -30}},
                          Case{-90, {10, -30}}, Case{450, {10, 70}}, Case{360, {110, 20}}}) {
        const Point p = o.point(cs.angle);
        EXPECT_EQ(p, cs.want) << cs.angle;
    }
    // Between the axes, the point of a circle lies on the ray at its angle.
    const Oval c{0, 0, 100, 100, 0.5523};
    const Point p = c.point(30);
    EXPECT_NEAR(std::atan2(p.y, p.x) * 180 / M_PI, 30, 1e-9);
    EXPECT_EQ(o.point(std::nan("")), (Point{110, 20}));
}

TEST(Construct, CircleNodes) {
    const auto c = oval({0, 0, 100, 100, 0.5523});
    ASSERT_TRUE(c);
    ASSERT_EQ(c->nodes.size(), 12u);
    expect_nodes(*c,
                 {{100, 0, NodeKind::Curve}, {100, 55.23, NodeKind::Off}, {55.23, 100, NodeKind::Off},
                  {0, 100, NodeKind::Curve}, {-55.23, 100, NodeKind::Off}, {-100, 55.23, NodeKind::Off},
                  {-100, 0, NodeKind::Curve}, {-100, -55.23, NodeKind::Off}, {-55.23, -100, NodeKind::Off},
                  {0, -100, NodeKind::Curve}, {55.23, -100, NodeKind::Off}, {100, -55.23, NodeKind::Off}},
                 "circle");
    for (std::size_t i = 0; i < 12; i += 3) EXPECT_TRUE(c->nodes[i].smooth) << i;
    EXPECT_GT(c->area(), 0);
}

TEST(Construct, CheckedArguments) {
    struct Case {
        const char* name;
        ContourResult got;
        const char* en;
    };
    const std::vector<Case> cases{
        {"radius 0", oval({0, 0, 0, 10, 0.55}), "radii must be positive"},
        {"tension 0.09", oval({0, 0, 10, 10, 0.09}), "tension out of range (0.1 to 1.2)"},
        {"tension 1.21", oval({0, 0, 10, 10, 1.21}), "tension out of range (0.1 to 1.2)"},
        {"ring segment full turn", ring_arc({0, 0, 100, 100, 0.55}, 10, 10, 0, 360, 0, 90),
         "empty arc, or more than one turn"},
        {"ring segment flank = rx", ring_arc({0, 0, 100, 100, 0.55}, 100, 10, 0, 90, 0, 90),
         "flank and head must be positive and smaller than the radii"},
        {"band of no length", band({5, 5}, {5, 5}, 10, 10, {}, {}), "zero-length band"},
        {"band width 0", band({0, 0}, {100, 0}, 0, 10, {}, {}), "band width must be positive"},
        {"band cut along it", band({0, 0}, {100, 0}, 20, 20, 0.0, {}), "cut almost parallel to the stroke"},
        {"empty skeleton", stroke({}, 10, 10, 0.55, {}, {}), "empty skeleton"},
        {"weight 0", stroke({LinePiece{0, 0, 100, 0}}, 0, 10, 0.55, {}, {}), "stroke weight must be positive"},
        {"pieces 0.6 apart", stroke({LinePiece{0, 0, 100, 0}, LinePiece{100.6, 0, 200, 0}}, 10, 10, 0.55, {}, {}),
         "skeleton: pieces 1 and 2 do not touch"},
        {"pieces at an angle", stroke({LinePiece{0, 0, 100, 0}, LinePiece{100, 0, 200, 10}}, 10, 10, 0.55, {}, {}),
         "skeleton: pieces 1 and 2 are not tangent"},
        {"arc narrower than the stroke", stroke({ArcPiece{0, 0, 20, 20, 0, 90}}, 60, 60, 0.55, {}, {}),
         "stroke wider than the radius of its arc"},
        {"huge sweep", stroke({ArcPiece{0, 0, 100, 100, 0, 1e12}}, 10, 10, 0.55, {}, {}),
         "arc sweep too large (3600° at most)"},
        {"sweep not a number", stroke({ArcPiece{0, 0, 100, 100, 0, NAN}}, 10, 10, 0.55, {}, {}),
         "arc sweep too large (3600° at most)"},
        {"cut missing the inner side", stroke({ArcPiece{0, 0, 100, 100, 0, 90}}, 20, 20, 0.55, 90.0, {}),
         "the cut does not meet the stroke"},
    };
    for (const Case& cs : cases) {
        ASSERT_FALSE(cs.got) << cs.name;
        EXPECT_EQ(cs.got.error().detail, cs.en) << cs.name;
    }
    EXPECT_EQ(oval({0, 0, -1, 10, 0.55}).error().detail_fr, "les rayons doivent être positifs");
    EXPECT_EQ(stroke({LinePiece{0, 0, 100, 0}, LinePiece{100, 0, 200, 10}}, 10, 10, 0.55, {}, {}).error().detail_fr,
              "squelette : les morceaux 1 et 2 ne sont pas tangents");
    EXPECT_EQ(stroke({ArcPiece{0, 0, 100, 100, 0, -4000}}, 10, 10, 0.55, {}, {}).error().detail_fr,
              "balayage d’arc trop grand (3600° au plus)");
}

TEST(Construct, TensionBoundsAccepted) {
    EXPECT_TRUE(oval({0, 0, 10, 10, 0.1}));
    EXPECT_TRUE(oval({0, 0, 10, 10, 1.2}));
}

TEST(Construct, RingAndRingSegment) {
    const auto r = ring({0, 0, 100, 80, 0.5523}, 20, 10);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->size(), 2u);
    EXPECT_GT((*r)[0].area(), 0);
    EXPECT_LT((*r)[1].area(), 0);
    EXPECT_EQ((*r)[1].nodes[0].pos(), (Point{80, 0}));
    EXPECT_FALSE(ring({0, 0, 100, 80, 0.5523}, 100, 10));

    EXPECT_TRUE(ring_arc({0, 0, 100, 100, 0.55}, 10, 10, 0, 359.5, 0, 359.5));
    // A half ring from 0° to 180°: outer arc counter-clockwise, counter back, joined by lines.
    const auto half = ring_arc({0, 0, 100, 100, 0.55}, 10, 10, 0, 180, 0, 180);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->nodes[0].pos(), (Point{100, 0}));
    EXPECT_GT(half->area(), 0);
    // a0 = 90, a1 = 0: the outer arc runs clockwise.
    const auto back = ring_arc({0, 0, 100, 100, 0.55}, 10, 10, 90, 0, 90, 0);
    ASSERT_TRUE(back);
    EXPECT_LT(back->area(), 0);
}

TEST(Construct, Bands) {
    const auto plain = band({0, 0}, {100, 0}, 20, 20, {}, {});
    ASSERT_TRUE(plain);
    expect_nodes(*plain,
                 {{0, -10, NodeKind::Line}, {100, -10, NodeKind::Line}, {100, 10, NodeKind::Line},
                  {0, 10, NodeKind::Line}},
                 "band");
    for (const model::Node& n : plain->nodes) EXPECT_FALSE(n.smooth);
    const auto cut = band({0, 0}, {100, 0}, 20, 20, {}, 45.0);
    ASSERT_TRUE(cut);
    expect_nodes(*cut,
                 {{0, -10, NodeKind::Line}, {90, -10, NodeKind::Line}, {110, 10, NodeKind::Line},
                  {0, 10, NodeKind::Line}},
                 "band cut at B");
}

TEST(Construct, Strokes) {
    const auto line = stroke({LinePiece{0, 0, 100, 0}}, 20, 20, 0.5523, {}, {});
    ASSERT_TRUE(line);
    expect_nodes(*line,
                 {{0, 10, NodeKind::Line}, {100, 10, NodeKind::Line}, {100, -10, NodeKind::Line},
                  {0, -10, NodeKind::Line}},
                 "one line");

    // A line, then a quarter arc turning left 0.4 units away, then a line: accepted, and the
    // arcs are reached by joining lines.
    const std::vector<Piece> hook{LinePiece{-100, -100, 0, -100}, ArcPiece{0.4, 0, 100, 100, -90, 0},
                                  LinePiece{100.4, 0, 100.4, 100}};
    const auto h = stroke(hook, 20, 20, 0.5523, {}, {});
    ASSERT_TRUE(h);
    EXPECT_LT(h->area(), 0);  // clockwise with the skeleton pointing right
    const geom::Rect box = geom::bbox(h->path());
    EXPECT_NEAR(box.x0, -100, 1e-9);
    EXPECT_NEAR(box.y0, -110, 0.01);
    EXPECT_NEAR(box.x1, 110.4, 0.01);
    EXPECT_NEAR(box.y1, 100, 1e-9);
    for (const model::Node& n : h->nodes) {
        EXPECT_EQ(n.x, std::round(n.x * 100) / 100);
        EXPECT_EQ(n.y, std::round(n.y * 100) / 100);
    }

    // Angles far out on the number line name the same points as their remainders.
    const auto far = ring_arc({0, 0, 100, 100, 0.5523}, 10, 10, 3.6e16, 3.6e16 + 128, 3.6e16, 3.6e16 + 128);
    const auto near = ring_arc({0, 0, 100, 100, 0.5523}, 10, 10, 0, 128, 0, 128);
    ASSERT_TRUE(far && near);
    EXPECT_EQ(*far, *near);

    // Near the top of the number line one digit of an angle is worth more than a turn.
    EXPECT_TRUE(stroke({ArcPiece{0, 0, 100, 100, 1e300, 1e300}}, 10, 10, 0.5523, {}, {}).error().detail.size());
    const double big = 1e300;
    const double next = std::nextafter(big, 2 * big);
    EXPECT_FALSE(stroke({ArcPiece{0, 0, 100, 100, big, next}}, 10, 10, 0.5523, {}, {}));
    const auto cut_far = stroke({ArcPiece{0, 0, 100, 100, 1e15, 1e15 + 180}}, 10, 10, 0.5523, 30.0, 60.0);
    (void)cut_far;  // any answer, as long as it comes

    // A whole turn and a half round a circle is a long but bounded sweep.
    EXPECT_TRUE(stroke({ArcPiece{0, 0, 100, 100, 0, 540}}, 10, 10, 0.5523, {}, {}));
    EXPECT_TRUE(stroke({ArcPiece{0, 0, 100, 100, 0, 3600}}, 10, 10, 0.5523, {}, {}));
}

TEST(Construct, StrokeArcWithCut) {
    // A quarter arc cut at both ends by vertical and horizontal lines through its end points: the
    // cut meets the side ovals exactly at the arc's own angles, so nothing moves.
    const auto c = stroke({ArcPiece{0, 0, 100, 100, 0, 90}}, 20, 20, 0.5523, 0.0, 90.0);
    const auto plain = stroke({ArcPiece{0, 0, 100, 100, 0, 90}}, 20, 20, 0.5523, {}, {});
    ASSERT_TRUE(c && plain);
    ASSERT_EQ(c->nodes.size(), plain->nodes.size());
    for (std::size_t i = 0; i < c->nodes.size(); ++i) {
        EXPECT_NEAR(c->nodes[i].x, plain->nodes[i].x, 0.011) << i;
        EXPECT_NEAR(c->nodes[i].y, plain->nodes[i].y, 0.011) << i;
    }
}

TEST(Construct, TangentOfTwoCircles) {
    // Two circles of radius 50 at (0, 0) and (200, 0): with both on the left the tangent runs
    // along y = −50 from left to right.
    const auto t = tangent(0, 0, 50, 50, 1, 200, 0, 50, 50, 1);
    ASSERT_TRUE(t);
    EXPECT_NEAR(t->p1.x, 0, 1e-9);
    EXPECT_NEAR(t->p1.y, -50, 1e-9);
    EXPECT_NEAR(t->p2.x, 200, 1e-9);
    EXPECT_NEAR(t->p2.y, -50, 1e-9);
    EXPECT_NEAR(t->a1, -90, 1e-9);
    for (double s1 : {1.0, -1.0})
        for (double s2 : {1.0, -1.0}) {
            EXPECT_FALSE(tangent(0, 0, 100, 100, s1, 10, 0, 20, 20, s2)) << s1 << s2;
            const auto any = tangent(0, 0, 50, 50, s1, 200, 0, 50, 50, s2);
            ASSERT_TRUE(any) << s1 << s2;
            // The oval lies on the side its sign names.
            const Point d = any->p2 - any->p1;
            EXPECT_GT(s1 * geom::cross(d, Point{0, 0} - any->p1), 0) << s1 << s2;
            EXPECT_GT(s2 * geom::cross(d, Point{200, 0} - any->p2), 0) << s1 << s2;
        }
}

}  // namespace
}  // namespace quillery::construct
