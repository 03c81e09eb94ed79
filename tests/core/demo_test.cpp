// The demonstration font, number by number.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/align/align.h"
#include "core/demo/demo.h"
#include "core/edit/edit.h"
#include "core/geom/geom.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::demo {
namespace {

using ::testing::ElementsAre;

// Pins down the font that font() builds: its axis, masters, instances, glyph order, kerning,
// outlines and the composite eacute. Each test calls font() afresh and reads it through small
// helpers, which find a layer by glyph name and master id and reduce a contour to its bounding
// box. The last test also runs the repair and alignment steps on a copy and expects them to change
// nothing, so a change to the demo drawing has to be carried into these numbers.
std::vector<std::string> names(const model::Font& f) {
    std::vector<std::string> out;
    for (const auto& g : f.glyphs) out.push_back(g.name);
    return out;
}

// Needs a glyph name and a layer id that the font has. The result refers into f, so the font must
// outlive it.
const model::Layer& layer(const model::Font& f, std::string_view glyph, const char* id) {
    return f.glyph(glyph)->layers.at(id);
}

geom::Rect box(const model::Contour& c) { return geom::bbox(c.path()); }

// Allows 1e-9 of rounding on each side. It serves the contours of the O; the boxes of stems and
// bars are compared exactly.
void expect_box(const geom::Rect& got, const geom::Rect& want) {
    EXPECT_NEAR(got.x0, want.x0, 1e-9);
    EXPECT_NEAR(got.y0, want.y0, 1e-9);
    EXPECT_NEAR(got.x1, want.x1, 1e-9);
    EXPECT_NEAR(got.y1, want.y1, 1e-9);
}

TEST(DemoFont, Structure) {
    const model::Font f = font();
    EXPECT_EQ(f.info.family, "Quillery Demo");
    ASSERT_EQ(f.axes.size(), 1u);
    // The default equals the minimum, 400, so the Regular master sits at the default and the axis
    // runs only upwards, to Bold.
    EXPECT_EQ(f.axes[0], (model::Axis{"wght", "Weight", 400, 400, 700, {}}));
    ASSERT_EQ(f.masters.size(), 2u);
    EXPECT_EQ(f.masters[0].id, "m01");
    EXPECT_EQ(f.masters[0].name, "Regular");
    EXPECT_EQ(f.masters[0].location, (model::Location{{"wght", 400}}));
    EXPECT_EQ(f.masters[1].id, "m02");
    EXPECT_EQ(f.masters[1].name, "Bold");
    EXPECT_EQ(f.masters[1].location, (model::Location{{"wght", 700}}));
    ASSERT_EQ(f.instances.size(), 3u);
    EXPECT_EQ(f.instances[0], (model::Instance{"Regular", {{"wght", 400}}}));
    // 550 is halfway from 400 to 700, where no master stands, so this instance has to be
    // interpolated.
    EXPECT_EQ(f.instances[1], (model::Instance{"Medium", {{"wght", 550}}}));
    EXPECT_EQ(f.instances[2], (model::Instance{"Bold", {{"wght", 700}}}));
    EXPECT_THAT(names(f), ElementsAre("space", "H", "O", "o", "e", "n", "acutecomb", "eacute"));
    // Runs parallel to the glyph order checked above: codes[7], 0xE9, belongs to eacute.
    const std::uint32_t codes[] = {0x20, 0x48, 0x4F, 0x6F, 0x65, 0x6E, 0x301, 0xE9};
    for (std::size_t i = 0; i < f.glyphs.size(); ++i) {
        EXPECT_THAT(f.glyphs[i].unicodes, ElementsAre(codes[i]));
        EXPECT_THAT(f.glyphs[i].layer_ids(), ElementsAre("m01", "m02")) << f.glyphs[i].name;
    }
    EXPECT_EQ(f.groups, (decltype(f.groups){{"public.kern1.O", {"O", "o"}}}));
    EXPECT_EQ(f.features, "feature liga {\n    sub H H by O;\n} liga;\n");
    EXPECT_TRUE(f.is_finite());
    EXPECT_EQ(f.glyph_index("eacute"), 7u);
}

TEST(DemoFont, Kerning) {
    const model::Font f = font();
    EXPECT_EQ(f.kern_value("m01", "H", "o"), -30);
    EXPECT_EQ(f.kern_value("m01", "O", "H"), -15);
    EXPECT_EQ(f.kern_value("m01", "o", "H"), -15);  // through the group
    // The group works on the first side of a pair only, so the H o value does not spread to H O; a
    // pair without a value reads as 0.
    EXPECT_EQ(f.kern_value("m01", "H", "O"), 0);
    EXPECT_EQ(f.kern_value("m02", "H", "o"), -50);
    EXPECT_EQ(f.kern_value("m02", "o", "H"), -25);
}

TEST(DemoFont, WidthsAndDrawingsPerMaster) {
    const model::Font f = font();
    struct Row {
        const char* glyph;
        double regular, bold;
        std::size_t contours;
    };
    // One contour count serves both masters, because interpolation needs matching drawings. The
    // eacute has 0 since its shape comes from components.
    const Row rows[] = {{"space", 250, 250, 0}, {"H", 720, 880, 3}, {"O", 780, 860, 2}, {"o", 600, 680, 2},
                        {"e", 600, 680, 3},     {"n", 660, 820, 3}, {"acutecomb", 0, 0, 1}, {"eacute", 600, 680, 0}};
    for (const Row& r : rows) {
        EXPECT_EQ(layer(f, r.glyph, "m01").width, r.regular) << r.glyph;
        EXPECT_EQ(layer(f, r.glyph, "m02").width, r.bold) << r.glyph;
        EXPECT_EQ(layer(f, r.glyph, "m01").contours.size(), r.contours) << r.glyph;
        EXPECT_EQ(layer(f, r.glyph, "m02").contours.size(), r.contours) << r.glyph;
        for (const char* id : {"m01", "m02"}) {
            EXPECT_TRUE(layer(f, r.glyph, id).guides.empty());
            for (const auto& c : layer(f, r.glyph, id).contours) EXPECT_TRUE(c.closed);
        }
    }
    // H: stems 80–160 and 560–640, bar 310–374 in the regular master.
    const auto& h = layer(f, "H", "m01");
    EXPECT_EQ(box(h.contours[0]), (geom::Rect{80, 0, 160, 700}));
    EXPECT_EQ(box(h.contours[1]), (geom::Rect{560, 0, 640, 700}));
    EXPECT_EQ(box(h.contours[2]), (geom::Rect{160, 310, 560, 374}));
    EXPECT_EQ(h.anchors, (std::vector<model::Anchor>{{"top", 360, 700}, {"bottom", 360, 0}}));
    // O of the bold master: 860 wide, its counter from x 210 to 650 and y 118 to 582, reversed.
    const auto& o = layer(f, "O", "m02");
    // The outline overshoots 0 and 700 by 10. Against the counter that leaves 210 − 50 = 160 at
    // the sides and 118 + 10 = 128 at top and bottom.
    expect_box(box(o.contours[0]), {50, -10, 810, 710});
    expect_box(box(o.contours[1]), {210, 118, 650, 582});
    // Opposite signs mean opposite directions, which makes the counter a hole under the nonzero
    // fill rule.
    EXPECT_GT(o.contours[0].area(), 0);
    EXPECT_LT(o.contours[1].area(), 0);
    EXPECT_EQ(o.anchors, (std::vector<model::Anchor>{{"top", 430, 700}}));
    // Only the e has the bar.
    const auto& e = layer(f, "e", "m01");
    EXPECT_EQ(box(e.contours[2]), (geom::Rect{120, 240, 480, 296}));
    EXPECT_EQ(e.anchors, (std::vector<model::Anchor>{{"top", 300, 500}, {"bottom", 300, 0}}));
    EXPECT_EQ(e.contours[0], layer(f, "o", "m01").contours[0]);
    EXPECT_EQ(layer(f, "n", "m02").contours[2], edit::rect(230, 372, 580, 500));
    const auto& acute = layer(f, "acutecomb", "m02");
    EXPECT_EQ(acute.anchors, (std::vector<model::Anchor>{{"_top", 90, 500}}));
    EXPECT_EQ(acute.contours[0].nodes[2].pos(), (geom::Point{240, 720}));
}

TEST(DemoFont, CompositeEacute) {
    const model::Font f = font();
    for (const char* id : {"m01", "m02"}) {
        const auto& l = layer(f, "eacute", id);
        ASSERT_EQ(l.components.size(), 2u);
        EXPECT_EQ(l.components[0].base, "e");
        EXPECT_EQ(l.components[0].xform, geom::Affine::identity());
        EXPECT_TRUE(l.components[0].aligned);
        EXPECT_EQ(l.components[1].base, "acutecomb");
        // The same offset fits both masters. In m01 the e has its top anchor at x 300, and 300 −
        // 250 = 50; in m02 the accent's _top at 90 lands on 90 + 250 = 340, half of the 680 width.
        EXPECT_EQ(l.components[1].xform, geom::Affine::translate(250, 0));
        EXPECT_TRUE(l.components[1].aligned);
        EXPECT_EQ(l.anchors, layer(f, "e", id).anchors);
    }
    // Both masters' anchors were placed by the designer, so building added none.
    EXPECT_EQ(layer(f, "acutecomb", "m01").anchors.size(), 1u);
    EXPECT_EQ(layer(f, "e", "m01").anchors.size(), 2u);
    // What reading the font back runs after the records finds nothing to repair, no cycle
    // to break and no alignment to move.
    model::Font copy = f;
    // These steps can modify the font they run on, so they get the copy and f stays as the
    // reference.
    EXPECT_EQ(copy.sanitize(), 0u);
    EXPECT_TRUE(copy.break_component_cycles().empty());
    EXPECT_EQ(align::resolve_all(copy), 0u);
    // The returned counts alone would not reveal an unreported change; comparing the glyphs does.
    EXPECT_EQ(copy.glyphs, f.glyphs);
}

}  // namespace
}  // namespace quillery::demo
