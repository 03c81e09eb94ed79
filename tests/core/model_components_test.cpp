// Component cycles: finding and breaking them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "model_test_util.h"

namespace quillery {
namespace {

using model::Font;
using ::testing::ElementsAre;
using namespace test;

using Chain = std::vector<std::string>;

TEST(ComponentCycles, NoComponentsNoCycle) {
    Font f;
    add(f, "a");
    add(f, "b");
    EXPECT_FALSE(f.component_cycle());
    const Font before = f;
    EXPECT_TRUE(f.break_component_cycles().empty());
    EXPECT_EQ(f.glyphs, before.glyphs);
}

TEST(ComponentCycles, BasesInFirstSeenOrderOverAllLayers) {
    Font f;
    f.add_master("B", "m01");
    auto& g = add(f, "g");
    g.layers["m01"].components = {component("b"), component("a"), component("b")};
    g.layers["m02"].components = {component("c"), component("a")};
    EXPECT_THAT(f.component_bases("g"), ElementsAre("b", "a", "c"));
    EXPECT_TRUE(f.component_bases("missing").empty());
}

TEST(ComponentCycles, SelfReference) {
    Font f;
    f.add_master("B", "m01");
    auto& a = add(f, "A");
    a.layers["m01"].components = {component("A"), component("B")};
    a.layers["m02"].components = {component("B")};
    add(f, "B");
    EXPECT_EQ(f.component_cycle(), (Chain{"A", "A"}));
    EXPECT_THAT(f.break_component_cycles(), ElementsAre("A \u2192 A"));
    EXPECT_EQ(f.glyphs[0].layers["m01"].components.size(), 1u);
    EXPECT_EQ(f.glyphs[0].layers["m01"].components[0].base, "B");
    EXPECT_FALSE(f.component_cycle());
}

TEST(ComponentCycles, ThreeGlyphCycleInOneMasterOnly) {
    Font f;
    f.add_master("B", "m01");
    add(f, "A").layers["m01"].components = {component("B")};
    add(f, "B").layers["m01"].components = {component("C")};
    auto& c = add(f, "C");
    c.layers["m02"].components = {component("A")};  // closes the cycle in m02 only
    c.layers["m01"].components = {component("A"), component("x")};
    EXPECT_EQ(f.component_cycle(), (Chain{"A", "B", "C", "A"}));
    EXPECT_THAT(f.break_component_cycles(), ElementsAre("A \u2192 B \u2192 C \u2192 A"));
    EXPECT_THAT(f.component_bases("C"), ElementsAre("x")) << "removed from every layer of C";
    EXPECT_THAT(f.component_bases("A"), ElementsAre("B"));
    EXPECT_THAT(f.component_bases("B"), ElementsAre("C"));
}

TEST(ComponentCycles, CycleWithProposedBases) {
    Font f;
    add(f, "A");
    add(f, "B").layers["m01"].components = {component("A")};
    EXPECT_EQ(f.component_cycle_with("A", {"B"}), (Chain{"A", "B", "A"}));
    EXPECT_EQ(f.component_cycle_with("A", {"x", "A"}), (Chain{"A", "A"}));
    EXPECT_FALSE(f.component_cycle_with("A", {"missing"}));
    EXPECT_FALSE(f.component_cycle_with("B", {"A"})) << "A has no components yet";
}

TEST(ComponentCycles, TwoCyclesBrokenInGlyphOrder) {
    Font f;
    add(f, "p").layers["m01"].components = {component("q")};
    add(f, "x").layers["m01"].components = {component("y")};
    add(f, "q").layers["m01"].components = {component("p")};
    add(f, "y").layers["m01"].components = {component("x")};
    EXPECT_THAT(f.break_component_cycles(), ElementsAre("p \u2192 q \u2192 p", "x \u2192 y \u2192 x"));
    EXPECT_FALSE(f.component_cycle());
}

TEST(ComponentCycles, CycleNotThroughTheFirstGlyph) {
    Font f;
    add(f, "A").layers["m01"].components = {component("B")};
    add(f, "B").layers["m01"].components = {component("C")};
    add(f, "C").layers["m01"].components = {component("B")};
    EXPECT_EQ(f.component_cycle(), (Chain{"B", "C", "B"}));
}

TEST(ComponentCycles, DeepChainsDoNotExhaustTheStack) {
    Font f;
    const int n = 5000;
    // Built the way bulk importers do: straight into the list, then one reindex.
    for (int i = 0; i <= n; ++i) {
        auto g = model::Glyph::make("g" + std::to_string(i));
        g.layers["m01"].components = {component("g" + std::to_string(i < n ? i + 1 : 0))};
        f.glyphs.push_back(std::move(g));
    }
    f.reindex();
    const auto chain = f.component_cycle_with("g0", f.component_bases("g0"));
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain->size(), static_cast<std::size_t>(n + 2));
}

TEST(OutlinePaths, SelfReferenceEndsAfterSixteenLevels) {
    Font f;
    auto& a = add(f, "A");
    a.layers["m01"].contours = {square(0, 0, 10)};
    a.layers["m01"].components = {component("A", 100, 0)};
    const auto path = f.glyph_path("A", "m01");
    // Each square: move-to, four line-to (the last back to the start), close.
    ASSERT_EQ(path.elements.size(), 17u * 6);
    EXPECT_EQ(path.elements[6 * 16].p[0], (model::Point{1600, 0}));
}

TEST(OutlinePaths, NestedTransformsCompose) {
    Font f;
    auto& a = add(f, "A");
    a.layers["m01"].contours = {contour({off(1, 2), curve(3, 4), on(5, 6)})};
    add(f, "B").layers["m01"].components = {model::Component{"A", {2, 0, 0, 2, 0, 0}, false}};
    add(f, "C").layers["m01"].components = {component("B", 100, 10)};
    const auto path = f.glyph_path("C", "m01");
    ASSERT_EQ(path.elements.size(), 4u);
    EXPECT_EQ(path.elements[0].p[0], (model::Point{106, 18})) << "inner scale first, then the offset";
    EXPECT_EQ(path.elements[2].kind, model::PathEl::Kind::QuadTo);
    EXPECT_EQ(path.elements[2].p[0], (model::Point{102, 14}));
    EXPECT_EQ(path.elements[2].p[1], (model::Point{106, 18}));
}

TEST(OutlinePaths, ComponentsResolvedUnderTheSameMasterOnly) {
    Font f;
    f.add_master("B", "m01");
    auto& base = add(f, "base");
    base.layers["m01"].contours = {square(0, 0, 10)};
    base.layers.erase("m02");
    base.layers["{wght=500}"].contours = {square(0, 0, 99)};
    auto& comp = add(f, "comp");
    comp.layers["m01"].components = {component("base", 5, 7), component("missing")};
    comp.layers["m02"].components = {component("base")};
    auto p1 = f.glyph_path("comp", "m01");
    ASSERT_EQ(p1.elements.size(), 6u);
    EXPECT_EQ(p1.elements[0].p[0], (model::Point{5, 7}));
    EXPECT_TRUE(f.glyph_path("comp", "m02").empty());
    EXPECT_TRUE(f.glyph_path("nope", "m01").empty());
    EXPECT_TRUE(f.glyph_path("comp", "m07").empty());
}

}  // namespace
}  // namespace quillery
