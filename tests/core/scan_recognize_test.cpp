// Reading marks as letters: the rasters compared, the line feeds and the choice among letters on
// drawn marks, and a sheet set in real type read against the same face and against another.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/compile/compile.h"
#include "core/model/glyph.h"
#include "core/open/open.h"
#include "core/propose/propose.h"
#include "core/scan/scan.h"
#include "support/fiche_support.h"
#include "support/test_support.h"

namespace quillery::scan {
namespace {

TEST(ScanRecognize, BlurAveragesTheNeighboursInsideTheRaster) {
    std::vector<float> one(9, 0.0f);
    one[0] = 1.0f;  // a corner cell of a 3 × 3 raster
    const std::vector<float> blurred = blur3(one, 3);
    struct Cell {
        std::size_t at;
        float value;  // the corner's share of the cells around it
    };
    for (const Cell c : {Cell{0, 1.0f / 4}, Cell{1, 1.0f / 6}, Cell{3, 1.0f / 6}, Cell{4, 1.0f / 9}, Cell{2, 0.0f},
                         Cell{8, 0.0f}})
        EXPECT_FLOAT_EQ(blurred[c.at], c.value) << c.at;
}

TEST(ScanRecognize, ProfilesAreRowsThenColumnsEachOfTotalOne) {
    EXPECT_EQ(profiles(std::vector<float>(16, 0.0f), 4), std::vector<float>(8, 0.0f));
    // Ink in the top row, three cells from the left.
    const std::vector<float> raster{1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<float> want{1, 0, 0, 0, 1.0f / 3, 1.0f / 3, 1.0f / 3, 0};
    const std::vector<float> got = profiles(raster, 4);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) EXPECT_FLOAT_EQ(got[k], want[k]) << k;
}

// A square frame, as the letters O, o and 0 of a made-up face (all alike, 100 units a side).
geom::BezPath frame() {
    geom::BezPath p;
    p.move_to({0, 0}), p.line_to({100, 0}), p.line_to({100, 100}), p.line_to({0, 100}), p.close_path();
    p.move_to({20, 20}), p.line_to({20, 80}), p.line_to({80, 80}), p.line_to({80, 20}), p.close_path();
    return p;
}

LetterOutline rounds(int* asked = nullptr) {
    return [asked](char32_t c, float) -> std::optional<geom::BezPath> {
        if (asked) ++*asked;
        if (c == U'O' || c == U'o' || c == U'0') return frame();
        return std::nullopt;
    };
}

Blob round_mark(std::uint64_t x, std::uint64_t size, std::uint64_t line) {
    Blob b = test::ring(x, 100 - size, x + size, 100, size / 5);
    b.line = line;
    return b;
}

TEST(ScanRecognize, OneLineFeedPerChangeOfLineAndCaseByHeight) {
    struct Case {
        const char* what;
        std::vector<Blob> marks;
        std::string text;
    };
    const Case cases[] = {
        {"lines 0, 0, 2", {round_mark(0, 40, 0), round_mark(60, 40, 0), round_mark(0, 40, 2)}, "OO\nO"},
        {"a first mark on line 1", {round_mark(0, 40, 1)}, "\nO"},
        // Equal shapes: the capital comes first; the short one is lower than its line allows a
        // capital or a digit, so only the small letter is left unpenalised.
        {"tall and short rounds", {round_mark(0, 40, 0), round_mark(60, 20, 0)}, "Oo"},
        {"a short round alone on its line", {round_mark(0, 40, 0), round_mark(0, 20, 1)}, "O\nO"},
        {"no marks", {}, ""},
    };
    for (const Case& c : cases) {
        const auto text = recognize_progress(c.marks, rounds(), RecognizeParams{}, nullptr);
        ASSERT_TRUE(text) << c.what;
        EXPECT_EQ(*text, c.text) << c.what;
    }
}

TEST(ScanRecognize, LettersAreDrawnOncePerWeightAndMissingOnesGiveNothing) {
    int asked = 0;
    RecognizeParams twice;
    twice.weights = {400, 700, 400, 700};
    ASSERT_TRUE(recognize_progress({round_mark(0, 40, 0), round_mark(60, 40, 0)}, rounds(&asked), twice, nullptr));
    EXPECT_EQ(asked, 62 * 2);
    const LetterOutline none = [](char32_t, float) { return std::optional<geom::BezPath>(); };
    const auto empty = recognize_progress({round_mark(0, 40, 0)}, none, RecognizeParams{}, nullptr);
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, "");
}

TEST(ScanRecognize, ProgressCountsTheMarksDoneAndCanStop) {
    const std::vector<Blob> marks{round_mark(0, 40, 0), round_mark(60, 40, 0), round_mark(120, 40, 0)};
    std::vector<std::uint64_t> seen;
    const auto all = recognize_progress(marks, rounds(), RecognizeParams{}, [&](std::uint64_t done) {
        seen.push_back(done);
        return true;
    });
    ASSERT_TRUE(all);
    EXPECT_EQ(*all, "OOO");
    EXPECT_EQ(seen, (std::vector<std::uint64_t>{1, 2}));
    const auto stopped =
        recognize_progress(marks, rounds(), RecognizeParams{}, [](std::uint64_t done) { return done < 2; });
    EXPECT_FALSE(stopped);
}

// ---- Real type ----

std::optional<propose::Reference> reference_from(const std::vector<std::uint8_t>& bytes) {
    return propose::Reference::create(bytes);
}

std::vector<std::uint8_t> scan_recognize_bytes_of(const std::filesystem::path& path) {
    const std::string s = test::read_file(path);
    return {s.begin(), s.end()};
}

LetterOutline letters_of(const propose::Reference& reference) {
    return [&reference](char32_t c, float weight) -> std::optional<geom::BezPath> {
        auto g = reference.glyph(c, weight);
        if (!g) return std::nullopt;
        return std::move(g->first);
    };
}

// Letters that a face draws alike, or nearly so, once out of their word: each pair read for the
// other counts as read. The dotted i stands as tall as an ascender, so it passes for a capital.
bool look_alike(char a, char b) {
    static const std::vector<std::string> groups{"Il1", "Ii", "O0o", "Ss", "Cc", "Vv", "Ww", "Xx", "Zz", "Uu"};
    for (const std::string& g : groups)
        if (g.find(a) != std::string::npos && g.find(b) != std::string::npos) return true;
    return false;
}

struct Rate {
    std::size_t same = 0;
    std::size_t alike = 0;
    std::size_t total = 0;
    std::string read;
};

// Lines whose tallest mark is a capital, an ascender or a figure: a j (its dot above an ascender,
// its tail below the line) or a Q (its tail) would set the line's height above the letters that
// the case classes measure against it.
const char* const SHEET = "HAMBURGEFONTIVS\nCDKLPWXYZ\nhamburgefontivs\nquickzwdxly\n0123456789";

Rate read_sheet(const std::filesystem::path& sheet_font, const propose::Reference& reference, test::TempDir& dir) {
    const auto text = dir / "sheet.txt";
    const auto png = dir / "sheet.png";
    test::write_file(text, SHEET);
    const auto r = test::run_program({"/usr/bin/hb-view", "--font-size=96", "--margin=40", "-O", "png", "-o",
                                      png.string(), "--text-file=" + text.string(), sheet_font.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    auto sheet = Specimen::load(scan_recognize_bytes_of(png));
    EXPECT_TRUE(sheet);
    if (!sheet) return {};
    const std::vector<Blob> marks = sheet->blobs(sheet->otsu());
    const auto read = recognize_progress(marks, letters_of(reference), RecognizeParams{}, nullptr);
    EXPECT_TRUE(read);
    Rate rate;
    rate.read = read.value_or("");
    const std::string want = SHEET;
    EXPECT_EQ(rate.read.size(), want.size()) << rate.read;
    for (std::size_t i = 0; i < std::min(want.size(), rate.read.size()); ++i) {
        if (want[i] == '\n') continue;
        ++rate.total;
        if (rate.read[i] == want[i]) ++rate.same;
        else if (look_alike(rate.read[i], want[i])) ++rate.alike;
    }
    return rate;
}

TEST(ScanRecognize, TypeSetSheetReadAgainstItsOwnFaceAndAnother) {
    const auto source_sans = test::corpus_dir() / "source-sans";
    const auto mulish_path = test::corpus_dir() / "mulish/ufo/Mulish.designspace";
    if (!std::filesystem::exists("/usr/bin/hb-view") || !std::filesystem::exists(source_sans))
        GTEST_SKIP() << "hb-view or the corpus missing";
    test::TempDir dir;
    const auto own = reference_from(scan_recognize_bytes_of(source_sans / "SourceSans3VF-Upright.ttf"));
    ASSERT_TRUE(own);
    const Rate same = read_sheet(source_sans / "SourceSans3-Regular.otf", *own, dir);
    RecordProperty("source_sans_read", same.read);
    // Every letter back, look-alikes aside.
    EXPECT_EQ(same.same + same.alike, same.total) << same.read;
    EXPECT_GE(same.same * 100, same.total * 85) << same.read;

    if (!std::filesystem::exists(mulish_path)) return;
    auto mulish = open::open_font(mulish_path);
    ASSERT_TRUE(mulish);
    const auto bytes = compile::compile_master(*mulish, mulish->masters.front().id);
    ASSERT_TRUE(bytes) << bytes.error();
    const auto other = reference_from(*bytes);
    ASSERT_TRUE(other);
    const Rate rate = read_sheet(source_sans / "SourceSans3-Regular.otf", *other, dir);
    const double share = static_cast<double>(rate.same + rate.alike) / static_cast<double>(rate.total);
    RecordProperty("mulish_read", rate.read);
    RecordProperty("mulish_rate", std::to_string(share));
    std::printf("against Mulish: %zu of %zu read (%zu as look-alikes): %s\n", rate.same + rate.alike, rate.total,
                rate.alike, rate.read.c_str());
    // Another sans: most letters still come back.
    EXPECT_GE(share, 0.6) << rate.read;
}

}  // namespace
}  // namespace quillery::scan
