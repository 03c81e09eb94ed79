// Reading specimen cards made of drawn marks: transcription lines, pairing text lines with lines of
// signs, reading a paired line, the alphabets of a card without text, and the debug traces.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "core/fiche/fiche.h"
#include "support/env_guard.h"
#include "support/fiche_support.h"

namespace quillery::fiche {
namespace {

using test::block;

// A line of block letters at `top`, `height` tall, with these widths; gaps of `gap`.
void add_line(std::vector<scan::Blob>& blobs, std::uint64_t top, std::uint64_t height,
              const std::vector<std::uint64_t>& widths, std::uint64_t gap = 12, std::uint64_t x = 20) {
    for (std::uint64_t w : widths) {
        blobs.push_back(block(x, top, x + w, top + height));
        x += w + gap;
    }
}

std::vector<std::uint64_t> widths_of(std::string_view letters, double unit) {
    std::vector<std::uint64_t> out;
    for (char c : letters) out.push_back(static_cast<std::uint64_t>(std::lround(prior_of(std::string(1, c)) * unit)));
    return out;
}

std::vector<std::string> glyphs_of(const CardLine& line) {
    std::vector<std::string> out;
    for (const NamedSign& n : line.named) out.push_back(n.glyph);
    return out;
}

TEST(FicheRead, EmptyInputs) {
    const CardReading none = read({}, "", std::nullopt);
    EXPECT_TRUE(none.lines.empty());
    EXPECT_EQ(none.size, 0.0);
    EXPECT_FALSE(none.has_text);
    // With a transcription but no band: no pairing, nothing listed.
    const CardReading text_only = read({}, "abc\ndef", std::nullopt);
    EXPECT_TRUE(text_only.has_text);
    EXPECT_TRUE(text_only.unplaced_text.empty());
    EXPECT_TRUE(text_only.untranscribed.empty());
}

TEST(FicheRead, TranscriptionLinesSkipBlanksAndComments) {
    std::vector<scan::Blob> blobs;
    add_line(blobs, 100, 40, widths_of("nnnnn", 30));
    struct Row {
        const char* text;
        bool has_text;
        std::string line;  // the text line read against the signs
    };
    const Row rows[] = {
        {"# titre\n\nnnnnn\r\n", true, "nnnnn"},
        {"# titre\n \t\n", false, ""},
        {"  #nnnn", true, "  #nnnn"},
        {"nnnnn\r", true, "nnnnn\r"},
    };
    for (const Row& r : rows) {
        const CardReading reading = read(blobs, r.text, std::nullopt);
        EXPECT_EQ(reading.has_text, r.has_text) << r.text;
        if (!r.has_text) continue;
        ASSERT_EQ(reading.lines.size(), 1u) << r.text;
        ASSERT_TRUE(reading.lines[0].reading);
        EXPECT_EQ(reading.lines[0].reading->text, r.line);
        EXPECT_EQ(reading.lines[0].reading->text_line, 0u);
    }
}

TEST(FicheRead, PairedLineNamesItsSigns) {
    std::vector<scan::Blob> blobs;
    add_line(blobs, 100, 40, widths_of("nmun", 30));
    const CardReading reading = read(blobs, "nmun", std::nullopt);
    ASSERT_EQ(reading.lines.size(), 1u);
    const CardLine& line = reading.lines[0];
    EXPECT_EQ(line.kind, KIND_TRANSCRIBED);
    EXPECT_EQ(glyphs_of(line), (std::vector<std::string>{"n", "m", "u", "n"}));
    EXPECT_EQ(line.named[1].ch, U'm');
    ASSERT_TRUE(line.reading);
    EXPECT_FALSE(line.reading->flagged);
    EXPECT_EQ(line.reading->unnamed, 0u);
    EXPECT_DOUBLE_EQ(reading.size, 40.0);
}

TEST(FicheRead, LigatureUnits) {
    std::vector<scan::Blob> blobs;
    add_line(blobs, 100, 40, {30, 40, 30, 30, 30});
    const CardReading reading = read(blobs, "n[fi]nnn", std::nullopt);
    ASSERT_EQ(reading.lines.size(), 1u);
    EXPECT_EQ(glyphs_of(reading.lines[0]), (std::vector<std::string>{"n", "f_i", "n", "n", "n"}));
    EXPECT_FALSE(reading.lines[0].named[1].ch);
    EXPECT_EQ(reading.lines[0].named[1].text, "fi");
}

TEST(FicheRead, TouchingLettersAreCut) {
    std::vector<scan::Blob> blobs;
    add_line(blobs, 100, 40, {30, 30});
    // r and n drawn as one mark: stem, stem, stem joined by a top bar, no gap.
    const std::uint64_t x = blobs.back().x1 + 12;
    scan::Blob rn = block(x, 100, x + 64, 140);
    rn.count = 0;
    for (std::uint64_t r = 0; r < 40; ++r)
        for (std::uint64_t c = 0; c < 64; ++c) {
            const bool ink = r < 5 || c < 5 || (c >= 22 && c < 27) || c >= 59;
            rn.mask[r * 64 + c] = ink;
            rn.count += ink;
        }
    blobs.push_back(rn);
    add_line(blobs, 100, 40, {30, 30}, 12, x + 64 + 12);
    const CardReading reading = read(blobs, "nnrnnn", std::nullopt);
    ASSERT_EQ(reading.lines.size(), 1u);
    EXPECT_EQ(reading.cuts, 1u);
    EXPECT_EQ(reading.blobs.size(), blobs.size() + 1);
    EXPECT_EQ(glyphs_of(reading.lines[0]), (std::vector<std::string>{"n", "n", "r", "n", "n", "n"}));
    EXPECT_EQ(reading.lines[0].signs.size(), 6u);
}

TEST(FicheRead, PairingKeepsTheOrderOfTheText) {
    std::vector<scan::Blob> blobs;
    add_line(blobs, 100, 40, widths_of("nnnnn", 30));         // A, on top
    add_line(blobs, 200, 40, widths_of("mmmmmmmmmmmm", 30));  // B, below
    // The text gives B before A: at most one of them is paired.
    const CardReading swapped = read(blobs, "mmmmmmmmmmmm\nnnnnn", std::nullopt);
    EXPECT_EQ(swapped.lines.size(), 1u);
    EXPECT_EQ(swapped.unplaced_text.size(), 1u);
    // In order, both are paired, top first.
    const CardReading ordered = read(blobs, "nnnnn\nmmmmmmmmmmmm", std::nullopt);
    ASSERT_EQ(ordered.lines.size(), 2u);
    EXPECT_EQ(ordered.lines[0].signs.size(), 5u);
    EXPECT_EQ(ordered.lines[1].reading->text_line, 1u);
    EXPECT_TRUE(ordered.unplaced_text.empty());
}

TEST(FicheRead, UnpairedBandsBelowThePairedOnesAreReported) {
    std::vector<scan::Blob> blobs;
    add_line(blobs, 20, 40, widths_of("nnnnnnnnnn", 30));   // a title: above, not reported
    add_line(blobs, 120, 40, widths_of("nnnnn", 30));       // paired
    add_line(blobs, 220, 40, widths_of("mmmmmmmmmm", 30));  // below, not paired: reported
    add_line(blobs, 320, 40, widths_of("mmm", 30));         // below, only 3 tall signs: not reported
    std::vector<scan::Blob> spaced;
    const CardReading reading = read(blobs, "nnnnn", std::nullopt);
    ASSERT_EQ(reading.lines.size(), 1u);
    EXPECT_EQ(reading.lines[0].signs[0].y0, 120u);
    ASSERT_EQ(reading.untranscribed.size(), 1u);
    EXPECT_EQ(reading.untranscribed[0].signs, 10u);
    EXPECT_EQ(reading.untranscribed[0].tall, 10u);
    EXPECT_EQ(reading.untranscribed[0].y0, 220u);
    EXPECT_EQ(reading.untranscribed[0].y1, 260u);
    // A text line that fits no band at all is left unplaced, and then no band is reported.
    const CardReading none = read(blobs, "[abcdefghijklmnopqrstuvwxyz]", std::nullopt);
    EXPECT_TRUE(none.lines.empty());
    ASSERT_EQ(none.unplaced_text.size(), 1u);
    EXPECT_EQ(none.unplaced_text[0].first, 0u);
    EXPECT_TRUE(none.untranscribed.empty());
}

TEST(FicheRead, ABadPairingIsUndone) {
    // Two letters whose widths fit their text badly, then three short hairline frames that the
    // alignment skips cheaply: more signs skipped than units taken, at a cost above 0.4 a unit.
    std::vector<scan::Blob> blobs = {block(20, 100, 40, 140), block(52, 100, 142, 140)};
    for (std::uint64_t x : {160, 190, 220}) blobs.push_back(test::ring(x, 125, x + 20, 140, 1));
    test::EnvGuard guard({"FICHE_DEBUG"});
    ::setenv("FICHE_DEBUG", "", 1);
    ::testing::internal::CaptureStderr();
    const CardReading reading = read(blobs, "nm", std::nullopt);
    const std::string trace = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(reading.lines.empty()) << trace;
    ASSERT_EQ(reading.unplaced_text.size(), 1u) << trace;
    EXPECT_EQ(reading.unplaced_text[0].second, "nm");
    ASSERT_EQ(reading.untranscribed.size(), 1u);
    EXPECT_EQ(reading.untranscribed[0].signs, 5u);
    EXPECT_EQ(reading.untranscribed[0].x0, 20u);
    EXPECT_EQ(reading.untranscribed[0].x1, 240u);
    // The fine signs are listed by the trace.
    EXPECT_THAT(trace, ::testing::HasSubstr("signes fins [\"2@160x125 20×15\", \"3@190x125 20×15\", \"4@220x125 20×15\"]"));
}

TEST(FicheRead, SizeGivenOrEstimated) {
    std::vector<scan::Blob> blobs;
    add_line(blobs, 100, 40, widths_of("nnnnnnnnnnnnnnnn", 30));
    add_line(blobs, 200, 90, {60, 60, 60});  // three signs never count
    for (double given : {0.0, -5.0}) EXPECT_DOUBLE_EQ(read(blobs, "", given).size, 40.0);
    EXPECT_DOUBLE_EQ(read(blobs, "", 55.0).size, 55.0);
}

// Widths of a drawn alphabet, 40 pixels a unit; descender letters reach 12 pixels lower.
// A slope moves every letter down by slope × its x.
void add_alphabet(std::vector<scan::Blob>& blobs, std::uint64_t top, bool lower, const std::string& skip_gap = "",
                  double slope = 0.0) {
    const std::array<double, 26>& table = lower ? LOWER_WIDTHS : CAPITAL_WIDTHS;
    std::uint64_t x = 20;
    for (std::size_t i = 0; i < 26; ++i) {
        const auto w = static_cast<std::uint64_t>(std::lround(table[i] * 40));
        const bool desc = lower && (i == 6 || i == 15 || i == 16 || i == 24);
        const auto y = top + static_cast<std::uint64_t>(std::lround(slope * static_cast<double>(x)));
        blobs.push_back(block(x, y, x + std::max<std::uint64_t>(w, 6), y + 40 + (desc ? 12 : 0)));
        const char letter = static_cast<char>('a' + i);
        x += std::max<std::uint64_t>(w, 6) + (skip_gap.find(letter) != std::string::npos ? 0 : 8);
    }
}

TEST(FicheRead, AlphabetsWithoutTranscription) {
    std::vector<scan::Blob> blobs;
    add_alphabet(blobs, 100, false);  // capitals
    add_line(blobs, 200, 40, {24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24}, 8);  // digits
    add_alphabet(blobs, 300, true);   // lower case
    add_alphabet(blobs, 400, true);   // a second lower case: other
    const CardReading reading = read(blobs, "", std::nullopt);
    ASSERT_EQ(reading.lines.size(), 4u);
    EXPECT_EQ(reading.lines[0].kind, KIND_CAPITALS);
    EXPECT_EQ(reading.lines[1].kind, KIND_DIGITS);
    EXPECT_EQ(reading.lines[2].kind, KIND_LOWER);
    EXPECT_EQ(reading.lines[3].kind, KIND_OTHER);
    EXPECT_EQ(glyphs_of(reading.lines[0]).front(), "A");
    EXPECT_EQ(glyphs_of(reading.lines[0]).back(), "Z");
    EXPECT_EQ(glyphs_of(reading.lines[1]),
              (std::vector<std::string>{"one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "zero"}));
    EXPECT_EQ(glyphs_of(reading.lines[2])[6], "g");
    EXPECT_TRUE(reading.lines[3].named.empty());
}

TEST(FicheRead, TurnedCapitalsAreNotLowerCase) {
    // A card turned by 2 degrees: the capitals further right sit lower, by more than the 12 % of
    // their height that tells a descender, yet they are capitals.
    std::vector<scan::Blob> blobs;
    add_alphabet(blobs, 100, false, "", 0.035);
    add_alphabet(blobs, 300, true, "", 0.035);
    const CardReading reading = read(blobs, "", std::nullopt);
    ASSERT_EQ(reading.lines.size(), 2u);
    EXPECT_EQ(reading.lines[0].kind, KIND_CAPITALS);
    EXPECT_EQ(reading.lines[1].kind, KIND_LOWER);
}

TEST(FicheRead, DigitsAboveTheCapitalsAreOther) {
    std::vector<scan::Blob> blobs;
    add_line(blobs, 100, 40, {24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24}, 8);
    add_alphabet(blobs, 200, false);
    const CardReading reading = read(blobs, "", std::nullopt);
    ASSERT_EQ(reading.lines.size(), 2u);
    EXPECT_EQ(reading.lines[0].kind, KIND_OTHER);
    EXPECT_EQ(reading.lines[1].kind, KIND_CAPITALS);
}

TEST(FicheRead, AlphabetWithTouchingLettersIsRegularised) {
    // r and s drawn touching: 25 signs in the first word, cut back to 26.
    std::vector<scan::Blob> blobs;
    add_alphabet(blobs, 100, true, "r");
    // Merge r and s into one mark.
    std::vector<scan::Blob> joined;
    for (std::size_t i = 0; i < blobs.size(); ++i) {
        if (i == 17) {
            joined.push_back(scan::Blob::merge(blobs[17], blobs[18]));
            ++i;
            continue;
        }
        joined.push_back(blobs[i]);
    }
    const CardReading reading = read(joined, "", std::nullopt);
    ASSERT_EQ(reading.lines.size(), 1u);
    EXPECT_EQ(reading.cuts, 1u);
    EXPECT_EQ(reading.lines[0].kind, KIND_LOWER);
    EXPECT_EQ(reading.lines[0].named.size(), 26u);
    EXPECT_EQ(reading.lines[0].signs.size(), 26u);
}

TEST(FicheRead, OnlyWordsOfNearly26SignsAreRegularised) {
    // Five pairs of touching letters: 21 signs, left as they are; the line names nothing.
    std::vector<scan::Blob> blobs;
    add_alphabet(blobs, 100, true, "bdfhj");
    std::vector<scan::Blob> joined;
    for (std::size_t i = 0; i < blobs.size(); ++i) {
        if (i == 1 || i == 3 || i == 5 || i == 7 || i == 9) {
            joined.push_back(scan::Blob::merge(blobs[i], blobs[i + 1]));
            ++i;
            continue;
        }
        joined.push_back(blobs[i]);
    }
    const CardReading reading = read(joined, "", std::nullopt);
    ASSERT_EQ(reading.lines.size(), 1u);
    EXPECT_EQ(reading.cuts, 0u);
    EXPECT_EQ(reading.lines[0].signs.size(), 21u);
    EXPECT_EQ(reading.lines[0].kind, KIND_OTHER);
}

TEST(FicheRead, AlphabetAlignmentMoves) {
    std::vector<double> w, g;
    for (double e : LOWER_WIDTHS) w.push_back(e * 40), g.push_back(8);
    // m broken in two: one move 2.
    std::vector<double> broken = w;
    broken[12] = 28;
    broken.insert(broken.begin() + 13, 28);
    std::vector<double> gaps(27, 8.0);
    gaps[12] = 2;
    auto a = align_alphabet(broken, gaps, LOWER_WIDTHS);
    ASSERT_TRUE(a);
    EXPECT_EQ(std::count(a->moves.begin(), a->moves.end(), 2), 1);
    EXPECT_EQ(std::count(a->moves.begin(), a->moves.end(), 1), 0);
    EXPECT_EQ(a->table, &LOWER_WIDTHS);
    // Too few signs to hold 26 letters: nothing.
    EXPECT_FALSE(align_alphabet(std::vector<double>(10, 30.0), std::vector<double>(10, 8.0), LOWER_WIDTHS));
}

TEST(FicheRead, DebugTraces) {
    test::EnvGuard guard({"FICHE_DEBUG"});
    std::vector<scan::Blob> blobs;
    add_line(blobs, 100, 40, widths_of("nnnnn", 30));
    add_line(blobs, 200, 40, widths_of("nnnnnn", 30));
    ::unsetenv("FICHE_DEBUG");
    ::testing::internal::CaptureStderr();
    read(blobs, "nnnnn", std::nullopt);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    ::setenv("FICHE_DEBUG", "", 1);
    ::testing::internal::CaptureStderr();
    const CardReading reading = read(blobs, "nnnnn", std::nullopt);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(reading.lines.size(), 1u);
    // The pairing matrix: the second band costs |ln(6 / 5)| more than its alignment.
    EXPECT_THAT(err, ::testing::StartsWith("appariement texte 0 : 0(5 signes):0.00 1(6 signes):"));
    EXPECT_THAT(err, ::testing::HasSubstr("\ntexte 0 : signes fins []\n  pas [One, One, One, One, One]\n  signes []\n"));

    ::setenv("FICHE_DEBUG", "\xff", 1);
    ::testing::internal::CaptureStderr();
    read(blobs, "nnnnn", std::nullopt);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace quillery::fiche
