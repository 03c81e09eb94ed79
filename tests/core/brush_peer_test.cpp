// Round, constant-width, untapered strokes against an independent peer: shapely's round
// buffer of the same centre line. Both inkings (structural and sampled) must fill what the
// buffer fills, raster against raster.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/brush/brush.h"
#include "core/model/layer.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using geom::BezPath;
using geom::Point;
using model::NodeKind;

bool have_shapely() {
    return test::run_program({"/usr/bin/python3", "-c", "import shapely.geometry"}).status == 0;
}

// The buffer's rings, exterior counter-clockwise and holes clockwise, as one path.
std::optional<BezPath> shapely_buffer(const std::vector<Point>& line, double radius) {
    std::string coords;
    for (const Point& p : line) coords += fmt::format("{} {} ", p.x, p.y);
    const std::string script = R"(
import sys
from shapely.geometry import LineString
from shapely.geometry.polygon import orient
v = [float(t) for t in sys.argv[1].split()]
pts = list(zip(v[0::2], v[1::2]))
g = LineString(pts).buffer(float(sys.argv[2]), resolution=64)
polys = [g] if g.geom_type == 'Polygon' else list(g.geoms)
for p in polys:
    p = orient(p, 1.0)
    for ring in [p.exterior] + list(p.interiors):
        print(' '.join('%r %r' % c for c in ring.coords))
)";
    const auto run = test::run_program({"/usr/bin/python3", "-c", script, coords, fmt::format("{}", radius)});
    if (run.status != 0) return std::nullopt;
    BezPath out;
    std::istringstream lines(run.out);
    std::string row;
    while (std::getline(lines, row)) {
        std::istringstream in(row);
        double x, y;
        bool first = true;
        while (in >> x >> y) {
            if (first) out.move_to({x, y});
            else out.line_to({x, y});
            first = false;
        }
        out.close_path();
    }
    return out;
}

double raster_iou(const BezPath& a, const BezPath& b) {
    const geom::Rect box = geom::bbox(a).union_with(geom::bbox(b));
    const double scale = 1.0;
    const std::size_t w = static_cast<std::size_t>(std::ceil(box.width() + 4));
    std::vector<double> rows;
    for (double y = box.y0 - 2 + 0.5; y < box.y1 + 2; y += 1.0) rows.push_back(y);
    const auto ma = brush::scanline_mask(a, w, rows, box.x0 - 2, scale);
    const auto mb = brush::scanline_mask(b, w, rows, box.x0 - 2, scale);
    double inter = 0, uni = 0;
    for (std::size_t i = 0; i < ma.size(); ++i) {
        inter += ma[i] && mb[i];
        uni += ma[i] || mb[i];
    }
    return uni > 0 ? inter / uni : 1.0;
}

struct Shape {
    const char* name;
    std::vector<model::Node> nodes;
};

model::Node n(double x, double y, NodeKind k) {
    model::Node out;
    out.x = x;
    out.y = y;
    out.kind = k;
    return out;
}

std::vector<Shape> shapes() {
    using K = NodeKind;
    return {
        {"line", {n(0, 0, K::Move), n(500, 120, K::Line)}},
        {"s-curve", {n(0, 0, K::Move), n(250, 0, K::Off), n(250, 300, K::Off), n(0, 300, K::Curve), n(-250, 300, K::Off),
                     n(-250, 600, K::Off), n(0, 600, K::Curve)}},
        {"loop", {n(0, 0, K::Move), n(400, 0, K::Off), n(400, 300, K::Off), n(200, 300, K::Curve), n(0, 300, K::Off),
                  n(0, 0, K::Off), n(400, 0, K::Curve)}},
        {"ring", {n(300, 0, K::Move), n(300, 166, K::Off), n(166, 300, K::Off), n(0, 300, K::Curve),
                  n(-166, 300, K::Off), n(-300, 166, K::Off), n(-300, 0, K::Curve), n(-300, -166, K::Off),
                  n(-166, -300, K::Off), n(0, -300, K::Curve), n(166, -300, K::Off), n(300, -166, K::Off),
                  n(300, 0, K::Curve)}},
        {"sharp turn", {n(0, 0, K::Move), n(400, 0, K::Line), n(60, 150, K::Line)}},
    };
}

TEST(BrushPeer, RoundStrokesFillWhatShapelysBufferFills) {
    if (!have_shapely()) GTEST_SKIP() << "shapely is not installed";
    brush::Brush round;
    round.name = "Rond";
    round.min = round.max = 100;
    round.gamma = 1;
    round.taper = 0;
    round.smoothing = 0;
    round.melt = 0;
    for (const auto& shape : shapes()) {
        model::Contour stroke;
        stroke.nodes = shape.nodes;
        model::Layer layer;
        layer.ink = round;
        layer.contours = {stroke};
        std::vector<Point> line;
        const BezPath flat = geom::flatten(stroke.path(), 0.05);
        for (const auto& el : flat.elements)
            if (el.kind != geom::PathEl::Kind::ClosePath) line.push_back(el.p[0]);
        const auto buffer = shapely_buffer(line, 50);
        ASSERT_TRUE(buffer) << shape.name;
        const auto structural = brush::ink_structural_outline(layer);
        ASSERT_TRUE(structural) << shape.name;
        for (const auto& [how, inked] : {std::pair{"structural", *structural}, std::pair{"sampled", brush::ink_layer(layer, false)},
                                         std::pair{"sampled, optimised", brush::ink_layer(layer, true)}}) {
            BezPath ours;
            for (const auto& c : inked.contours) {
                EXPECT_TRUE(c.closed) << shape.name << " " << how;
                for (const auto& node : c.nodes) {
                    EXPECT_EQ(node.x, std::round(node.x)) << shape.name << " " << how;
                    EXPECT_EQ(node.y, std::round(node.y)) << shape.name << " " << how;
                }
                c.append_to(ours);
            }
            // Outer contours counter-clockwise, holes clockwise: the non-zero fill covers the
            // ink once, so the area of the contours is the area of the ink.
            double area = 0;
            for (const auto& c : inked.contours) area += c.area();
            // The structural outline offsets the curves themselves. The sampled one unites
            // the hulls of 20-gon stamps a third of the width apart, placed along the chords
            // between the centre line's samples: on curves the hulls' sides cut the outer bend
            // and overhang the inner one. The hulls alone fill what the buffer fills to 0.975
            // (S curve) … 0.995 (line); the fit, to a quarter of the stamp spacing, loses up
            // to another 0.01 (ring). So it is held to 0.96, the peer's buffer (64 segments a
            // quarter turn) being within 0.00001 of a round one.
            const double iou = raster_iou(ours, *buffer);
            EXPECT_GE(iou, std::string(how) == "structural" ? 0.99 : 0.96) << shape.name << " " << how;
            EXPECT_NEAR(area, std::fabs(geom::signed_area(*buffer)), 0.02 * std::fabs(area)) << shape.name << " " << how;
        }
    }
}

}  // namespace
}  // namespace quillery
