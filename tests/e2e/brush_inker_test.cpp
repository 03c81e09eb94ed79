// This test program draws an inked layer as its inked outline, as the editor does: its entry
// installed the brush's inker before any test ran.
#include <gtest/gtest.h>

#include "core/brush/brush.h"
#include "core/model/font.h"
#include "core/model/layer.h"

namespace quillery {
namespace {

TEST(BrushInkerInstalled, AnInkedLayerOutlinesInkedNeverItsSkeleton) {
    model::Layer layer;
    layer.ink = brush::Brush::presets()[0];
    model::Contour stroke;
    for (double x : {0.0, 300.0}) {
        model::Node n;
        n.x = x;
        n.kind = x == 0.0 ? model::NodeKind::Move : model::NodeKind::Line;
        stroke.nodes.push_back(n);
    }
    layer.contours = {stroke};
    ASSERT_NE(model::inker(), nullptr);
    const geom::BezPath outline = layer.outline();
    ASSERT_FALSE(outline.empty());
    EXPECT_EQ(outline.elements.back().kind, geom::PathEl::Kind::ClosePath);
    const geom::Rect box = geom::bbox(outline);
    EXPECT_NEAR(box.y1, 36, 1);  // half the 72-unit width of "Feutre" either side
    EXPECT_NEAR(box.x0, -36, 1);
    model::Font font;
    EXPECT_EQ(font.layer_path(layer, "m01"), outline);
}

}  // namespace
}  // namespace quillery
