// Axis values of imported variable fonts, and crossing pairs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/morph/morph.h"
#include "model_test_util.h"

namespace quillery {
namespace {

using model::Axis;
using namespace test;

TEST(ImportedAxisValues, FromNormalizedWithoutMap) {
    const Axis a{"wght", "Weight", 100, 400, 900};
    const struct {
        float c;
        double want;
    } rows[] = {{0.5f, 650}, {-0.25f, 325}, {1.3f, 900}, {0.3333f, 566.65}, {-1.0f, 100}, {0.0f, 400}, {-0.0f, 400}};
    for (const auto& r : rows) EXPECT_DOUBLE_EQ(sfnt::axis_value_from_normalized(a, r.c), r.want) << r.c;
}

TEST(ImportedAxisValues, EndsAreNeitherSnappedNorMapped) {
    Axis a{"wght", "Weight", 100.0004, 400.0004, 900.0004};
    a.map = {{100, 20}, {900, 200}};
    EXPECT_EQ(sfnt::axis_value_from_normalized(a, 0), 400.0004);
    EXPECT_EQ(sfnt::axis_value_from_normalized(a, -2), 100.0004);
    EXPECT_EQ(sfnt::axis_value_from_normalized(a, 1), 900.0004);
}

TEST(ImportedAxisValues, Snapping) {
    EXPECT_EQ(sfnt::snap_axis_value(399.996), 400);
    EXPECT_EQ(sfnt::snap_axis_value(399.98), 399.98);
    EXPECT_EQ(sfnt::snap_axis_value(-0.0005), 0);
    EXPECT_EQ(sfnt::snap_axis_value(12.3456), 12.346);
    EXPECT_EQ(sfnt::snap_axis_value(-12.3455), -12.346) << "halves away from zero";
}

TEST(ImportedAxisValues, ThroughTheMapInAnyOrder) {
    // v = 400 − 0.5·(400 − 100)·… chosen so that the design value is 50.
    Axis a{"wght", "Weight", 20, 80, 180};
    a.map = {{100, 20}, {400, 80}, {900, 180}};
    const float c = -0.5f;  // 80 − 0.5·60 = 50
    EXPECT_DOUBLE_EQ(sfnt::axis_value_from_normalized(a, c), 250);
    Axis shuffled = a;
    shuffled.map = {{900, 180}, {100, 20}, {400, 80}};
    EXPECT_DOUBLE_EQ(sfnt::axis_value_from_normalized(shuffled, c), 250);
    Axis below = a;
    below.map = {{100, 60}, {400, 80}};  // v = 50 lies below every point
    EXPECT_EQ(sfnt::axis_value_from_normalized(below, c), 100);
    Axis above = a;
    above.map = {{100, 10}, {400, 20}};
    EXPECT_EQ(sfnt::axis_value_from_normalized(above, c), 400);
}

TEST(ImportedAxisValues, FromFixed) {
    EXPECT_EQ(sfnt::axis_value_from_fixed({0x00, 0x01, 0x80, 0x00}), 1.5);
    EXPECT_EQ(sfnt::axis_value_from_fixed({0x01, 0x90, 0x00, 0x00}), 400);
    EXPECT_EQ(sfnt::axis_value_from_fixed({0xFF, 0xFF, 0x80, 0x00}), -0.5);
    EXPECT_EQ(sfnt::axis_value_from_fixed({0x00, 0x00, 0x00, 0x01}), 0) << "a tiny fraction snaps away";
    EXPECT_EQ(sfnt::axis_value_from_fixed({0x80, 0x00, 0x00, 0x00}), -32768);
}

TEST(CrossingPairs, ExportedGlyphsWithTwins) {
    model::Font a, b;
    add(a, "A", 0x41);
    add(a, "B", 0x42).export_ = false;
    add(a, "C", 0x43);
    add(a, "x");
    auto& multi = add(a, "D");
    multi.unicodes = {0x1F600, 0x44};
    add(b, "a.cap", 0x41);
    add(b, "B", 0x42);
    add(b, "x");
    add(b, "dee", 0x44);
    const morph::Cross cross{&a, &b};
    EXPECT_EQ(cross.twin("A"), "a.cap") << "by code point first";
    EXPECT_EQ(cross.twin("x"), "x") << "then by name";
    EXPECT_EQ(cross.twin("C"), std::nullopt);
    EXPECT_EQ(cross.twin("nope"), std::nullopt);
    using P = std::pair<std::string, std::string>;
    EXPECT_THAT(morph::exported_twin_pairs(a.glyphs, cross),
                ::testing::ElementsAre(P{"a.cap", "A"}, P{"x", "x"}, P{"dee", "D"}));
    for (auto& g : a.glyphs) g.export_ = false;
    EXPECT_TRUE(morph::exported_twin_pairs(a.glyphs, cross).empty());
}

}  // namespace
}  // namespace quillery
