// Pair kerning with group fallback.
#include <cmath>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/model/font.h"
#include "model_test_util.h"

namespace quillery {
namespace {

using model::Font;
using ::testing::ElementsAre;

// Both look-up roads must agree on every question.
void expect_value(const Font& f, const char* master, const char* l, const char* r, double want) {
    EXPECT_EQ(f.kern_value(master, l, r), want) << l << "/" << r;
    EXPECT_EQ(f.kern_lookup(master).value(l, r), want) << l << "/" << r << " (lookup)";
}

TEST(Kerning, GroupFallbackOrder) {
    Font f;
    f.groups["public.kern1.O"] = {"O"};
    f.groups["public.kern2.A"] = {"A"};
    f.set_kern("m01", "O", "public.kern2.A", -20);
    f.set_kern("m01", "public.kern1.O", "A", -30);
    f.set_kern("m01", "public.kern1.O", "public.kern2.A", -40);
    expect_value(f, "m01", "O", "A", -20);  // glyph–group before group–glyph
    f.set_kern("m01", "O", "A", -35);
    expect_value(f, "m01", "O", "A", -35);  // glyph pair first
    f.set_kern("m01", "O", "public.kern2.A", 0);
    f.set_kern("m01", "O", "A", 0);
    expect_value(f, "m01", "O", "A", -30);
    f.set_kern("m01", "public.kern1.O", "A", 0);
    expect_value(f, "m01", "O", "A", -40);
    expect_value(f, "m01", "O", "B", 0);
    expect_value(f, "m02", "O", "A", 0);
}

TEST(Kerning, StoredZeroAndNanHideLaterSteps) {
    Font f;
    f.groups["public.kern2.A"] = {"A"};
    f.masters[0].kerning["O"]["A"] = 0;  // as a file may hold it
    f.masters[0].kerning["O"]["public.kern2.A"] = -50;
    expect_value(f, "m01", "O", "A", 0);
    f.masters[0].kerning["O"]["A"] = std::nan("");
    EXPECT_TRUE(std::isnan(f.kern_value("m01", "O", "A")));
    EXPECT_TRUE(std::isnan(f.kern_lookup("m01").value("O", "A")));
}

TEST(Kerning, FirstGroupInNameOrderWins) {
    Font f;
    f.groups["public.kern1.B"] = {"x"};
    f.groups["public.kern1.A"] = {"x"};
    f.groups["public.kern1."] = {"y"};  // an empty own name still counts
    EXPECT_EQ(f.group_of("x", model::KERN1_PREFIX), "public.kern1.A");
    EXPECT_EQ(f.group_of("y", model::KERN1_PREFIX), "public.kern1.");
    EXPECT_FALSE(f.group_of("x", model::KERN2_PREFIX));
    f.set_kern("m01", "public.kern1.A", "z", -5);
    f.set_kern("m01", "public.kern1.", "z", -6);
    expect_value(f, "m01", "x", "z", -5);
    expect_value(f, "m01", "y", "z", -6);
}

TEST(Kerning, SetKernRemovesZeroPairsAndEmptyRows) {
    Font f;
    f.set_kern("m01", "A", "V", -50);
    f.set_kern("m01", "A", "W", -40);
    f.set_kern("m01", "A", "V", -0.0);
    EXPECT_THAT(f.masters[0].kerning["A"], ElementsAre(std::pair<const std::string, double>{"W", -40}));
    f.set_kern("m01", "A", "W", 0);
    EXPECT_TRUE(f.masters[0].kerning.empty());
    f.set_kern("m01", "B", "C", 0);
    EXPECT_TRUE(f.masters[0].kerning.empty());
    f.set_kern("m09", "A", "V", -10);
    EXPECT_TRUE(f.masters[0].kerning.empty());
    f.set_kern("m01", "A", "V", std::nan(""));
    EXPECT_TRUE(std::isnan(f.masters[0].kerning["A"]["V"])) << "a NaN is not 0: stored";
}

TEST(Kerning, SetKernGroupMovesTheGlyphOnOneSide) {
    Font f;
    f.groups["public.kern2.A"] = {"A"};
    f.groups["public.kern2.C"] = {"C", "A"};
    f.groups["public.kern2.E"] = {};
    f.groups["public.kern1.A"] = {"A"};
    f.set_kern("m01", "O", "public.kern2.A", -20);
    f.set_kern_group("A", model::KERN2_PREFIX, "B");
    EXPECT_EQ(f.groups.count("public.kern2.A"), 0u);
    EXPECT_EQ(f.groups.count("public.kern2.E"), 0u) << "empty groups of that side go too";
    EXPECT_THAT(f.groups["public.kern2.C"], ElementsAre("C"));
    EXPECT_THAT(f.groups["public.kern2.B"], ElementsAre("A"));
    EXPECT_THAT(f.groups["public.kern1.A"], ElementsAre("A"));
    EXPECT_EQ(f.masters[0].kerning["O"]["public.kern2.A"], -20) << "pairs stay";
    f.set_kern_group("A", model::KERN2_PREFIX, "");
    EXPECT_EQ(f.groups.count("public.kern2.B"), 0u);
    EXPECT_FALSE(f.group_of("A", model::KERN2_PREFIX));
}

TEST(Kerning, LowestIgnoresNonFiniteAndNeverExceedsZero) {
    Font f;
    f.masters[0].kerning["a"] = {{"b", 10}, {"c", 25}};
    EXPECT_EQ(f.kern_lookup("m01").lowest, 0);
    f.masters[0].kerning["d"] = {{"e", -40}, {"f", std::nan("")}, {"g", -INFINITY}};
    EXPECT_EQ(f.kern_lookup("m01").lowest, -40);
    EXPECT_EQ(f.kern_lookup("nope").pairs, nullptr);
}

}  // namespace
}  // namespace quillery
