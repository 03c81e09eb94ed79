// Side-class spacing: medians per zone and class, imposed values, decomposed characters and
// the glyphs left out; Mulish spaced twice.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/model_test_util.h"
#include "core/open/open.h"
#include "core/sideclass/sideclass.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using SideclassClass = sideclass::Class;

// Nodes start at the lower left corner, so contours[0].nodes[0].x is x0. The checks further down
// read that one node as the left side of the shape.
model::Contour sideclass_rect(double x0, double y0, double x1, double y1) {
    return test::contour({test::on(x0, y0), test::on(x1, y0), test::on(x1, y1), test::on(x0, y1)});
}

TEST(SideClass, WordsAndMedians) {
    // Words are accepted in either case, in French or English, and with or without the accent:
    // "Fût" and "FUT" both give Stem. An unknown word gives an empty optional, not a default
    // class.
    const std::pair<const char*, std::optional<SideclassClass>> words[] = {
        {"stem", SideclassClass::Stem}, {"Fût", SideclassClass::Stem}, {"FUT", SideclassClass::Stem}, {"rond", SideclassClass::Round},
        {"ROUND", SideclassClass::Round}, {"bras", SideclassClass::Arm}, {"Oblique", SideclassClass::Oblique}, {"bowl", std::nullopt},
    };
    for (const auto& [w, c] : words) EXPECT_EQ(SideclassClass::parse(w), c) << w;
    // Values need not arrive sorted. An even count takes the mean of the middle pair, (52 + 56) /
    // 2 = 54, and a half rounds away from zero: 51.5 gives 52 and -51.5 gives -52. An empty list
    // has no value, which is distinct from a value of 0.
    const std::pair<std::vector<double>, std::optional<double>> medians[] = {
        {{58, 50, 54, 52, 56}, 54}, {{50, 52, 56, 58}, 54}, {{51, 52}, 52}, {{-51, -52}, -52}, {{}, std::nullopt},
    };
    for (const auto& [list, v] : medians) EXPECT_EQ(sideclass::class_value(list), v);
    EXPECT_EQ(sideclass::DEFAULT_CLASSES.size(), 68u);
    // Entries passed in win over the defaults, and the other characters keep theirs: h is stem on
    // both sides by default and becomes round here, while a stays round and stem.
    const auto table = sideclass::merge_classes({{U'h', {SideclassClass::Round, SideclassClass::Round}}, {U'ŋ', {SideclassClass::Stem, SideclassClass::Arm}}});
    EXPECT_EQ(table.at(U'h'), (sideclass::Sides{SideclassClass::Round, SideclassClass::Round}));
    EXPECT_EQ(table.at(U'ŋ'), (sideclass::Sides{SideclassClass::Stem, SideclassClass::Arm}));
    EXPECT_EQ(table.at(U'a'), (sideclass::Sides{SideclassClass::Round, SideclassClass::Stem}));
    EXPECT_EQ(sideclass::zone_of(U'7'), "figures");
    EXPECT_EQ(sideclass::zone_of(U'ß'), "lower");
    EXPECT_EQ(sideclass::zone_of(U'Œ'), "upper");
}

TEST(SideClass, SpacingAMaster) {
    model::Font f;
    const std::string m = f.masters[0].id;  // x-height 500, cap height 700
    // Writes straight into the layer of master m and returns its address, so a caller can add
    // components to the same layer.
    auto add = [&](const char* name, std::optional<std::uint32_t> cp, std::vector<model::Contour> cs, double w) {
        auto& l = test::add(f, name, cp).layers[m];
        l.contours = std::move(cs);
        l.width = w;
        return &l;
    };
    add("n", 'n', {sideclass_rect(50, 0, 350, 500)}, 420);                            // stem 50 | stem 70
    add("h", 'h', {sideclass_rect(40, 0, 340, 700), sideclass_rect(40, 700, 500, 760)}, 400);  // stem 40 | stem 60; the flag above H is not seen
    add("o", 'o', {sideclass_rect(30, 0, 330, 500)}, 380);                            // round 30 | round 50
    add("e", 'e', {sideclass_rect(20, 0, 320, 500)}, 400);                            // round 20 | arm 80
    // Were this one measured, its sides 0 and 50 would pull the lower round median from 30 to 25
    // and the arm from 80 to 65.
    add("eacute", 0xE9, {sideclass_rect(0, 0, 300, 500), sideclass_rect(100, 550, 200, 650)}, 350);
    add("wcircumflex", 0x175, {sideclass_rect(5, 0, 105, 500)}, 123);  // through w: no oblique side was measured
    // Its own sides are 10 and 30, which would give a median of 20; the value imposed below
    // replaces it.
    add("O", 'O', {sideclass_rect(10, 0, 610, 700)}, 640);
    auto* ntilde = add("ntilde", 0xF1, {sideclass_rect(0, 0, 10, 10)}, 420);
    ntilde->components = {test::component("n")};
    // Without a code point it has no character to class, so it is expected to stay as drawn.
    add("a.sc", std::nullopt, {sideclass_rect(0, 0, 100, 400)}, 200);
    auto* anchored = &f.glyphs[0].layers[m];
    anchored->anchors = {{"top", 200.333, 500}};

    // Imposed values are keyed by zone and class, the same text that names the result lines. The
    // empty argument leaves the default classes in force.
    const auto result = sideclass::space_classes(f, m, {}, {{"upper round", 60}});
    // Stems measure 50, 70, 40 and 60, so the median is (50 + 60) / 2 = 55; rounds measure 30, 50
    // and 20, so it is 30. The comparison also fixes the order of the lines, and a class with no
    // value gets no line.
    const std::vector<std::pair<std::string, double>> lines = {
        {"lower stem", 55}, {"lower round", 30}, {"lower arm", 80}, {"upper round", 60}};
    EXPECT_EQ(result.lines, lines);
    EXPECT_EQ(result.spaced, 7u);

    struct Expect {
        const char* glyph;
        double first_x;
        double width;
    };
    // Each changed width is the drawn width plus the left and right values: e is 300 + 30 + 80 =
    // 410.
    const Expect expected[] = {
        {"n", 55, 300 + 55 + 55},      {"h", 55, 300 + 55 + 55}, {"o", 30, 300 + 30 + 30},
        {"e", 30, 300 + 30 + 80},      {"eacute", 30, 300 + 30 + 80},  // classed as e, not measured into the medians
        {"wcircumflex", 5, 123},       // no median for its sides: left as it was
        {"O", 60, 600 + 60 + 60},      {"ntilde", 0, 420},             {"a.sc", 0, 200},
    };
    for (const auto& e : expected) {
        const auto& l = f.glyph(e.glyph)->layers.at(m);
        EXPECT_EQ(l.contours[0].nodes[0].x, e.first_x) << e.glyph;
        EXPECT_EQ(l.width, e.width) << e.glyph;
    }
    // The n goes from 50 to 55, so its anchor gains the same 5: 200.333 becomes 205.333, then
    // 205.33.
    EXPECT_EQ(f.glyphs[0].layers[m].anchors[0].x, 205.33);  // moved with the drawing, to a hundredth

    // An unknown master id yields an empty result rather than an error.
    EXPECT_EQ(sideclass::space_classes(f, "none", {}, {}), sideclass::ClassSpacing{});
}

TEST(SideClass, MulishSpacedTwice) {
    const auto path = test::corpus_dir() / "mulish/ufo/Mulish.designspace";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "corpus missing";
    auto font = open::open_font(path);
    ASSERT_TRUE(font) << font.error();
    const std::string m = font->masters[0].id;
    const auto first = sideclass::space_classes(*font, m, {}, {});
    // Without this, a run that spaced nothing would pass every comparison below.
    ASSERT_GT(first.spaced, 0u);
    // Spaced again, the glyphs measure what the first run gave them: the same values come out
    // and nothing moves by more than the rounding of a width.
    auto second_font = *font;
    // The copy is taken after the first run, so font keeps the once-spaced state to compare
    // against while this call changes only second_font.
    const auto second = sideclass::space_classes(second_font, m, {}, {});
    EXPECT_EQ(second.spaced, first.spaced);
    // Has to stop the test on a mismatch, because the loop indexes both lists with one counter.
    ASSERT_EQ(second.lines.size(), first.lines.size());
    for (std::size_t i = 0; i < first.lines.size(); ++i) {
        EXPECT_EQ(second.lines[i].first, first.lines[i].first);
        EXPECT_NEAR(second.lines[i].second, first.lines[i].second, 1.0) << first.lines[i].first;
    }
    double worst_move = 0;
    // Both fonts share glyph order and contour structure, since one is a copy of the other, so the
    // same indices reach the same nodes.
    for (std::size_t i = 0; i < font->glyphs.size(); ++i) {
        const auto& a = font->glyphs[i].layers;
        const auto& b = second_font.glyphs[i].layers;
        const auto la = a.find(m);
        // A glyph may have no layer for this master; it is passed over before at(m), which throws
        // on a missing key.
        if (la == a.end()) continue;
        const auto& lb = b.at(m);
        worst_move = std::max(worst_move, std::fabs(la->second.width - lb.width));
        for (std::size_t c = 0; c < la->second.contours.size(); ++c)
            for (std::size_t n = 0; n < la->second.contours[c].nodes.size(); ++n)
                worst_move = std::max(worst_move,
                                      std::fabs(la->second.contours[c].nodes[n].x - lb.contours[c].nodes[n].x));
    }
    // One check on the largest change covers widths and node x positions together; components and
    // anchors are not compared.
    EXPECT_LE(worst_move, 1.0);
    std::printf("[ mulish ] side classes: %zu glyphs spaced, %zu values; a second run moves nothing by more than %g\n",
                first.spaced, first.lines.size(), worst_move);
}

}  // namespace
}  // namespace quillery
