// Specimen cards, first steps: the median, transcription units, cutting a sign in two, grouping
// marks into signs, the measure of a line, its alignment with a line of text, and the band of
// large signs of a card image.
#include <gtest/gtest.h>

#include <cmath>

#include "core/fiche/fiche.h"
#include "support/fiche_support.h"

namespace quillery::fiche {
namespace {

using test::block;
using test::ring;

TEST(FicheMedian, UpperMiddle) {
    struct Row {
        std::vector<double> values;
        double expected;
    };
    const Row rows[] = {{{}, 0.0}, {{5}, 5.0}, {{1, 2, 3, 4}, 3.0}, {{4, 1, 3}, 3.0}, {{2, 2, 1, 9}, 2.0}};
    for (const Row& r : rows) EXPECT_EQ(median(r.values), r.expected) << ::testing::PrintToString(r.values);
}

TEST(FicheUnits, CharactersAndBracketedLigatures) {
    struct Row {
        const char* text;
        std::vector<std::string> units;
    };
    const Row rows[] = {
        {"A B", {"A", "B"}},
        {"[fi]", {"fi"}},
        {"[f+f+i]", {"ffi"}},
        {"[a]", {"[", "a", "]"}},
        {"[+]", {"[", "+", "]"}},
        {"[a b]", {"[", "a", "b", "]"}},
        {"x[", {"x", "["}},
        {"[fi", {"[", "f", "i"}},
        {"é\u00a0ß\u3000[st]!", {"é", "ß", "st", "!"}},
        {"\t\r\n", {}},
    };
    for (const Row& r : rows) EXPECT_EQ(text_units(r.text), r.units) << r.text;
}

TEST(FicheUnits, PriorWidths) {
    struct Row {
        const char* unit;
        double width;
    };
    const Row rows[] = {
        {"n", 1.0},   {"m", 1.45},        {"A", 1.15 * 1.05}, {"Ä", 1.15 * 1.05}, {"W", 1.15 * 1.45},
        {"é", 0.85},  {"ſ", 0.5},         {"", 0.7},          {"fi", 0.95 * 0.7}, {"%", 1.0},
        {"\"", 0.45}, {"1", 0.45},        {"0", 0.75},        {"«", 0.6},         {"Œ", 1.6},
        {"ã", 0.7},   {"\u2010", 0.38},   {"·", 0.22},        {"ß", 0.9},         {"あ", 0.7},
    };
    for (const Row& r : rows) EXPECT_NEAR(prior_of(r.unit), r.width, 1e-12) << r.unit;
}

TEST(FicheCut, WhereTheMarkIsCut) {
    // Five pixels wide: never cut.
    EXPECT_FALSE(split_blob(block(0, 0, 5, 8), 0.5));
    // Six wide at 0.5: the candidates are x = 2.1 and 3.1; column 3 holds no ink, so it is the cut.
    scan::Blob two = block(10, 20, 16, 24);
    for (std::uint64_t r = 0; r < 4; ++r) two.mask[r * 6 + 3] = 0;
    two.count = 20;
    auto parts = split_blob(two, 0.5);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->first.x0, 10u);
    EXPECT_EQ(parts->first.x1, 13u);
    EXPECT_EQ(parts->first.count, 12u);
    EXPECT_EQ(parts->second.x0, 14u);
    EXPECT_EQ(parts->second.x1, 16u);
    EXPECT_EQ(parts->second.y1, 24u);
    // All the ink on one side of every candidate: nothing.
    scan::Blob side = block(0, 0, 8, 6);
    for (std::uint64_t r = 0; r < 6; ++r)
        for (std::uint64_t c = 2; c < 8; ++c) side.mask[r * 8 + c] = 0;
    side.count = 12;
    EXPECT_FALSE(split_blob(side, 0.5));
}

TEST(FicheCut, SlantedCutFollowsALeaningGap) {
    // Two strokes separated by a gap leaning right going up: a straight cut crosses ink, the
    // slant of 0.24 does not.
    const std::uint64_t w = 30, h = 20;
    scan::Blob b = block(0, 0, w, h);
    b.count = 0;
    for (std::uint64_t r = 0; r < h; ++r)
        for (std::uint64_t c = 0; c < w; ++c) {
            const double gap = 13.0 + 0.24 * static_cast<double>(h - 1 - r);
            const bool ink = std::abs(static_cast<double>(c) - gap) > 1.0;
            b.mask[r * w + c] = ink;
            b.count += ink;
        }
    auto parts = split_blob(b, 0.55);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->first.count + parts->second.count, b.count);
    // The pieces keep to their own side of the gap.
    EXPECT_LE(parts->first.x1, 19u);
    EXPECT_GE(parts->second.x0, 13u);
}

TEST(FicheCut, SignSharesItsOtherMarks) {
    std::vector<scan::Blob> blobs = {block(0, 10, 6, 30), block(4, 0, 6, 4)};
    // The wide mark: two stems side by side, joined by a bar at the bottom.
    scan::Blob wide = block(10, 10, 40, 30);
    wide.count = 0;
    for (std::uint64_t r = 0; r < 20; ++r)
        for (std::uint64_t c = 0; c < 30; ++c) {
            const bool ink = c < 10 || c >= 20 || r >= 18;
            wide.mask[r * 30 + c] = ink;
            wide.count += ink;
        }
    blobs.push_back(wide);
    blobs.push_back(block(32, 2, 36, 6));  // a dot above the right stem
    const auto before = blobs;
    auto cut = split_sign(blobs, {2, 3}, 0.5);
    ASSERT_TRUE(cut);
    EXPECT_EQ(blobs.size(), before.size() + 1);
    EXPECT_EQ(cut->first.blobs, (std::vector<std::size_t>{2}));
    EXPECT_EQ(cut->second.blobs, (std::vector<std::size_t>{4, 3}));
    EXPECT_EQ(cut->second.y0, 2u);  // widened by the dot
    EXPECT_EQ(blobs[2].x1, cut->first.x1);
    // No mark, or a mark that cannot be cut: nothing, and the list unchanged.
    std::vector<scan::Blob> same = before;
    EXPECT_FALSE(split_sign(same, {}, 0.5));
    EXPECT_FALSE(split_sign(same, {1}, 0.5));
    EXPECT_EQ(same, before);
}

TEST(FicheCut, WordRanges) {
    const std::vector<Sign> signs = {test::sign(0, 0, 10, 20), test::sign(12, 0, 20, 20), test::sign(40, 0, 50, 20),
                                     test::sign(45, 0, 60, 20)};
    using R = std::vector<std::pair<std::size_t, std::size_t>>;
    EXPECT_EQ(word_ranges(signs, 12.0), (R{{0, 2}, {2, 4}}));
    EXPECT_EQ(word_ranges(signs, 20.0), (R{{0, 4}}));
    EXPECT_EQ(word_ranges(signs, -6.0), (R{{0, 1}, {1, 2}, {2, 3}, {3, 4}}));
    EXPECT_EQ(word_ranges({signs[0]}, 0.0), (R{{0, 1}}));
    EXPECT_TRUE(word_ranges({}, 0.0).empty());
}

TEST(FicheSigns, DotsAccentsAndSpecksJoinTheirLetter) {
    std::vector<scan::Blob> blobs = {
        block(0, 20, 6, 60),     // 0: stem of an i
        block(1, 8, 5, 13),      // 1: its dot
        block(20, 30, 44, 60),   // 2: body of an ä
        block(23, 18, 27, 22),   // 3: first dot
        block(36, 18, 40, 22),   // 4: second dot
        ring(60, 30, 90, 60, 5), // 5: an o
        block(73, 43, 76, 46),   // 6: a speck in its counter
        block(130, 5, 133, 8),   // 7: a stray dot far from any letter
        block(100, 20, 108, 60), // 8: an l
    };
    std::vector<std::size_t> all(blobs.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    const std::vector<Sign> signs = signs_of(blobs, all);
    ASSERT_EQ(signs.size(), 5u);
    EXPECT_EQ(signs[0].blobs, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(signs[0].y0, 8u);
    EXPECT_EQ(signs[1].blobs, (std::vector<std::size_t>{2, 3, 4}));
    EXPECT_EQ(signs[2].blobs, (std::vector<std::size_t>{5, 6}));
    EXPECT_EQ(signs[3].blobs, (std::vector<std::size_t>{8}));
    EXPECT_EQ(signs[4].blobs, (std::vector<std::size_t>{7}));
}

TEST(FicheMeasure, SuspectSigns) {
    // Signs 0-1: full letters; 2-3: two thin hairlines side by side; 4: a letter; 5: a lone thin
    // sign between letters; 6: letter; 7: a tall narrow rule.
    std::vector<scan::Blob> blobs = {block(0, 0, 20, 40),    block(30, 0, 50, 40),  ring(60, 0, 90, 40, 1),
                                     ring(95, 0, 125, 40, 1), block(130, 0, 150, 40), ring(160, 0, 190, 40, 1),
                                     block(200, 0, 220, 40), block(230, 0, 233, 45)};
    std::vector<Sign> signs;
    for (std::size_t i = 0; i < blobs.size(); ++i)
        signs.push_back(Sign{{i}, blobs[i].x0, blobs[i].x1, blobs[i].y0, blobs[i].y1});
    const LineMeasure m = measure_line(signs, blobs);
    EXPECT_EQ(m.suspect, (std::vector<bool>{false, false, true, true, false, false, false, true}));
    EXPECT_EQ(m.gaps.back(), 0.0);
    EXPECT_EQ(m.gaps[0], 10.0);
    EXPECT_EQ(m.widths[7], 3.0);
}

TEST(FicheAlign, EmptyLines) {
    LineMeasure none;
    Alignment a = align_line(none, {"a", "b", "c"});
    EXPECT_EQ(a.steps, (std::vector<AlignStep>(3, AlignStep{StepKind::SkipChar, 1})));
    EXPECT_EQ(a.cost, 1.5);
    const LineMeasure two = test::measure_of({{0, 10, 0, 20}, {12, 22, 0, 20}});
    a = align_line(two, {});
    EXPECT_EQ(a.steps, (std::vector<AlignStep>(2, AlignStep{StepKind::SkipSign, 1})));
    EXPECT_EQ(a.cost, 0.0);
}

TEST(FicheAlign, StepsOfTypicalLines) {
    struct Row {
        const char* what;
        std::vector<test::Box> boxes;
        std::vector<bool> suspect;
        std::vector<std::string> units;
        std::vector<AlignStep> steps;
    };
    using S = StepKind;
    const Row rows[] = {
        // i as a stem and a dot above it, then an l.
        {"il", {{2, 8, 20, 60}, {3, 7, 5, 12}, {20, 28, 0, 60}}, {}, {"i", "l"},
         {{S::Broken, 2}, {S::One, 1}}},
        // A quotation mark in two pieces side by side.
        {"„n", {{0, 8, 50, 62}, {12, 20, 50, 62}, {30, 60, 20, 60}}, {}, {"„", "n"}, {{S::Broken, 2}, {S::One, 1}}},
        // A speck before the letters is skipped, not named.
        {"speck", {{0, 3, 30, 33}, {10, 40, 20, 60}, {50, 80, 20, 60}}, {true, false, false}, {"n", "n"},
         {{S::SkipSign, 1}, {S::One, 1}, {S::One, 1}}},
        // r and n touching: one sign as wide as both and a gap.
        {"rn", {{0, 30, 20, 60}, {36, 51, 20, 60}, {57, 114, 20, 60}, {120, 150, 20, 60}}, {}, {"n", "r", "r", "n", "n"},
         {{S::One, 1}, {S::One, 1}, {S::Fused, 1}, {S::One, 1}}},
    };
    for (const Row& r : rows) {
        LineMeasure m = test::measure_of(r.boxes);
        if (!r.suspect.empty()) m.suspect = r.suspect;
        const Alignment a = align_line(m, r.units);
        EXPECT_EQ(a.steps, r.steps) << r.what;
    }
}

TEST(FicheAlign, PiecesOfOneLetter) {
    // Main piece and a dot: small, above, centred.
    const std::vector<std::pair<double, double>> ys = {{20, 60}, {8, 12}, {8, 12}};
    const std::vector<std::pair<double, double>> xs = {{2, 8}, {3, 7}, {30, 34}};
    EXPECT_TRUE(stacked_pieces(ys, xs, 0, 2));
    EXPECT_FALSE(stacked_pieces(ys, xs, 0, 3));  // the third piece is beside the stem
    EXPECT_FALSE(stacked_pieces(ys, xs, 1, 2));  // two dots of equal height: neither is small
    // A mark that reaches below 0.4 of the stem's height under its top is not an accent.
    const std::vector<std::pair<double, double>> low = {{20, 60}, {30, 40}};
    EXPECT_FALSE(stacked_pieces(low, std::vector<std::pair<double, double>>{{2, 8}, {3, 7}}, 0, 2));
}

TEST(FicheAlign, ShapeCost) {
    const std::vector<std::pair<bool, bool>> reach = {{true, false}, {false, false}, {false, true}};
    const std::vector<Expectation> units = {expectation_of("l"), expectation_of("a"), expectation_of("p"),
                                            expectation_of("f"), expectation_of("b")};
    EXPECT_EQ(shape_cost(reach, units, false, 0, 1, 1, 2), 0.0);  // not mostly lower: never
    EXPECT_EQ(shape_cost(reach, units, true, 0, 1, 0, 1), 0.0);   // l rises: as expected
    EXPECT_EQ(shape_cost(reach, units, true, 0, 1, 1, 2), 0.6);   // a does not rise
    EXPECT_EQ(shape_cost(reach, units, true, 1, 2, 2, 3), 0.6);   // p must drop
    EXPECT_EQ(shape_cost(reach, units, true, 0, 1, 2, 3), 0.6);   // p: its ascender undecided
    EXPECT_EQ(shape_cost(reach, units, true, 2, 3, 4, 5), 1.2);   // b drops and does not rise
    EXPECT_EQ(shape_cost(reach, units, true, 1, 2, 3, 4), 0.0);   // f: both undecided
    struct Row {
        const char* unit;
        std::uint8_t asc, desc;
    };
    const Row rows[] = {{"a", 0, 0}, {"b", 1, 0}, {"g", 2, 1}, {"f", 2, 2}, {"ß", 1, 0}, {"ä", 2, 0},
                        {"é", 2, 2}, {"A", 2, 2}, {"fi", 1, 2}, {"gy", 0, 1}, {"", 2, 2}};
    for (const Row& r : rows) {
        EXPECT_EQ(expectation_of(r.unit).ascender, r.asc) << r.unit;
        EXPECT_EQ(expectation_of(r.unit).descender, r.desc) << r.unit;
    }
}

TEST(FicheBand, NoBand) {
    // Too narrow, and a card whose lines hold at most 14 signs.
    EXPECT_FALSE(find_band(Specimen{std::vector<std::uint8_t>(15 * 400, 255), 15, 400, false}));
    EXPECT_FALSE(find_band(test::card_of_rows({14, 10}, 48, false)));
    EXPECT_FALSE(find_band(Specimen{std::vector<std::uint8_t>(400 * 400, 255), 400, 400, false}));
}

TEST(FicheBand, DarkCards) {
    // The search keeps the darkest pixel of each 4 × 4 block, which on a dark card is the paper:
    // light strokes narrower than a block vanish from the reduced image and no band is found,
    // while the same card printed dark on light is read. Broad strokes survive the reduction.
    EXPECT_TRUE(find_band(test::card_of_rows({20, 18}, 24, false)));
    EXPECT_FALSE(find_band(test::card_of_rows({20, 18}, 24, true)));
    const auto broad = find_band(test::card_of_rows({20, 18}, 64, true));
    ASSERT_TRUE(broad);
    EXPECT_EQ(broad->lines, 2u);
}

TEST(FicheBand, LinesOfLargeSignsAmongSmallText) {
    const Specimen card = test::card_of_rows({20, 18}, 48, false, true);
    const auto band = find_band(card);
    ASSERT_TRUE(band);
    EXPECT_EQ(band->lines, 2u);
    EXPECT_NEAR(band->size, 48.0, 4.0);
    // The small text below the large lines lies outside the band.
    EXPECT_LT(band->bottom, card.h);
    std::size_t tall = 0;
    for (const scan::Blob& b : band->blobs) tall += b.height() >= 40;
    EXPECT_EQ(tall, 38u);
    for (const scan::Blob& b : band->blobs) EXPECT_GE(b.y0, band->top);
}

}  // namespace
}  // namespace quillery::fiche
