// A transcription matched with the marks of a sheet: its units, the glyph names they go to, the
// pairing line by line, and the card reading made of the pairs.
#include <gtest/gtest.h>

#include "core/fiche/fiche.h"
#include "core/model/glyph.h"
#include "core/scan/scan.h"
#include "support/fiche_support.h"

namespace quillery::scan {
namespace {

using Units = std::vector<ScanUnit>;

TEST(ScanPairing, UnitsOfALine) {
    struct Case {
        const char* line;
        Units units;
    };
    const Case cases[] = {
        {"ab c", {{"a", 1}, {"b", 1}, {"c", 1}}},
        {"[fi]", {{"fi", 1}}},
        {"[f+i]", {{"fi", 2}}},
        {"x[f+f+i]y", {{"x", 1}, {"ffi", 3}, {"y", 1}}},
        {"[c+h]", {{"ch", 2}}},
        {"[ch+]", {{"[", 1}, {"c", 1}, {"h", 1}, {"+", 1}, {"]", 1}}},
        {"[f+]", {{"[", 1}, {"f", 1}, {"+", 1}, {"]", 1}}},
        {"[a]", {{"[", 1}, {"a", 1}, {"]", 1}}},
        {"[]", {{"[", 1}, {"]", 1}}},
        {"[a b]", {{"[", 1}, {"a", 1}, {"b", 1}, {"]", 1}}},
        {"[ab", {{"[", 1}, {"a", 1}, {"b", 1}}},
        {"[a[bc]", {{"[", 1}, {"a", 1}, {"bc", 1}}},
        {"é\u00a0[œu]\u3000ß", {{"é", 1}, {"œu", 1}, {"ß", 1}}},
        {" \t", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_units(c.line), c.units) << c.line;
}

TEST(ScanPairing, UnitNames) {
    model::Font font;
    font.add_glyph(model::Glyph::make("A.alt", 0x41));
    font.reindex();
    struct Case {
        const char* text;
        const char* name;
    };
    for (const Case c : {Case{"A", "A.alt"}, Case{"a", "a"}, Case{"fi", "f_i"}, Case{"ch", "c_h"},
                         Case{"é", "eacute"}, Case{"", ""}})
        EXPECT_EQ(unit_name(font, c.text), c.name) << c.text;
}

Blob on_line(std::uint64_t x, std::uint64_t line) { return test::block(x, line * 50, x + 10, line * 50 + 20, line); }

using Pairs = std::vector<std::pair<std::string, std::vector<std::size_t>>>;
using Counts = std::vector<std::tuple<std::size_t, std::uint64_t, std::uint64_t>>;

TEST(ScanPairing, LinesOfTextMeetLinesOfInk) {
    // Two lines of ink of two marks each.
    const std::vector<Blob> two_by_two{on_line(0, 0), on_line(20, 0), on_line(0, 1), on_line(20, 1)};
    struct Case {
        const char* text;
        std::vector<Blob> marks;
        Pairs pairs;
        Counts counts;
        bool several;
    };
    const Case cases[] = {
        // One line of text runs over every line of ink; the fourth mark stays free.
        {"abc", two_by_two, {{"a", {0}}, {"b", {1}}, {"c", {2}}}, {{0, 3, 4}}, false},
        {"ab\r\ncd", two_by_two, {{"a", {0}}, {"b", {1}}, {"c", {2}}, {"d", {3}}}, {{0, 2, 2}, {1, 2, 2}}, true},
        // A blank line is dropped and does not shift the lines that follow.
        {"ab\n \n\ncd\n", two_by_two, {{"a", {0}}, {"b", {1}}, {"c", {2}}, {"d", {3}}}, {{0, 2, 2}, {1, 2, 2}}, true},
        // A two-mark unit with one mark left gets nothing, nor does what follows it on its line.
        {"a[c+h]x\ncd", two_by_two, {{"a", {0}}, {"c", {2}}, {"d", {3}}}, {{0, 4, 2}, {1, 2, 2}}, true},
        {"[c+h]\nd", two_by_two, {{"ch", {0, 1}}, {"d", {2}}}, {{0, 2, 2}, {1, 1, 2}}, true},
        // More lines of text than of ink, and the other way round.
        {"a\nb\nc", two_by_two, {{"a", {0}}, {"b", {2}}}, {{0, 1, 2}, {1, 1, 2}, {2, 1, 0}}, true},
        {"a\nb", {on_line(0, 0), on_line(0, 1), on_line(0, 2)}, {{"a", {0}}, {"b", {1}}},
         {{0, 1, 1}, {1, 1, 1}, {2, 0, 1}}, true},
        // Marks numbered out of list order go by their line.
        {"ab\ncd", {on_line(0, 1), on_line(0, 0), on_line(20, 1), on_line(20, 0)},
         {{"a", {1}}, {"b", {3}}, {"c", {0}}, {"d", {2}}}, {{0, 2, 2}, {1, 2, 2}}, true},
        {"", two_by_two, {}, {{0, 0, 4}}, false},
        {"abc", {}, {}, {{0, 3, 0}}, false},
    };
    for (const Case& c : cases) {
        const LinePairs got = pair_lines(c.text, c.marks);
        EXPECT_EQ(got.pairs, c.pairs) << c.text;
        EXPECT_EQ(got.counts, c.counts) << c.text;
        EXPECT_EQ(got.several, c.several) << c.text;
    }
}

std::vector<std::string> glyphs(const fiche::CardLine& line) {
    std::vector<std::string> out;
    for (const fiche::NamedSign& n : line.named) out.push_back(n.glyph);
    return out;
}

TEST(ScanPairing, ReadingFromPairs) {
    const fiche::CardReading none = fiche::reading_from_pairs({}, {});
    EXPECT_TRUE(none.blobs.empty());
    EXPECT_TRUE(none.lines.empty());
    EXPECT_TRUE(none.has_text);

    // Line 0: marks 0 (x 40), 1 (x 0), 2 (x 20); line 1: mark 3; line 2: mark 4.
    const std::vector<Blob> marks{on_line(40, 0), on_line(0, 0), on_line(20, 0), on_line(5, 1), on_line(60, 2)};
    const Pairs pairs{{"ffi", {0}}, {"é", {1}}, {"", {}}, {"ch", {2, 4}}, {"", {3}}};
    const fiche::CardReading r = fiche::reading_from_pairs(marks, pairs);
    EXPECT_EQ(r.blobs, marks);
    EXPECT_TRUE(r.has_text);
    EXPECT_EQ(r.cuts, 0u);
    // Line 2's only mark went to a sign of line 0: no third line.
    ASSERT_EQ(r.lines.size(), 2u);
    const fiche::CardLine& first = r.lines[0];
    ASSERT_EQ(first.signs.size(), 3u);
    // Sorted by left edge: é (x 0), the pair of marks 2 and 4 (x 20, box across both lines), ffi (x 40).
    EXPECT_EQ(first.signs[0].blobs, std::vector<std::size_t>{1});
    EXPECT_EQ(first.signs[1], (fiche::Sign{{2, 4}, 20, 70, 0, 120}));
    EXPECT_EQ(first.signs[2].blobs, std::vector<std::size_t>{0});
    EXPECT_EQ(glyphs(first), (std::vector<std::string>{"eacute", "c_h", "f_f_i"}));
    EXPECT_EQ(first.named[0].ch, std::optional<char32_t>(U'é'));
    EXPECT_EQ(first.named[1].sign, 1u);
    EXPECT_FALSE(first.named[2].ch);
    EXPECT_EQ(first.kind, fiche::KIND_TRANSCRIBED);
    EXPECT_FALSE(first.reading);
    // An empty text still names its sign, with an empty glyph name.
    ASSERT_EQ(r.lines[1].named.size(), 1u);
    EXPECT_EQ(r.lines[1].named[0].glyph, "");
    EXPECT_FALSE(r.lines[1].named[0].ch);

    // A mark that no pair names is a sign without a name.
    const fiche::CardReading loose = fiche::reading_from_pairs(marks, {{"a", {1}}});
    ASSERT_EQ(loose.lines.size(), 3u);
    EXPECT_EQ(loose.lines[0].signs.size(), 3u);
    EXPECT_EQ(glyphs(loose.lines[0]), std::vector<std::string>{"a"});
    EXPECT_EQ(loose.lines[0].named[0].sign, 0u);
    EXPECT_TRUE(loose.lines[2].named.empty());
}

}  // namespace
}  // namespace quillery::scan
