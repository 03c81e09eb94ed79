// The compiled font checked against peer tools: HarfBuzz's own hb-shape for shaping, fontTools
// for what the font holds. Both are run here only; a missing tool skips its test.
#include <gtest/gtest.h>
#include <unicode/utf8.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "core/files/files.h"
#include "core/sfnt/sfnt.h"
#include "core/woff/woff.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using sfnt::Bytes;
using sfnt::Compiled;
using sfnt::FeatureSetting;
using sfnt::PathElement;
using sfnt::ShapedGlyph;
using sfnt::VariationSetting;

// An absolute system path, so this font does not depend on the corpus. Both the mixed-direction
// shaping test and the fontTools test open it.
const char* const sfnt_peers_dejavu_path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A font of the corpus, unpacked when it is a WOFF, at one weight when it is variable.
struct TestFont {
    // The file name, with "@600" or the like added for a variable font. It goes only into failure
    // messages, where it tells apart entries that share one path.
    std::string label;
    std::filesystem::path path;  // an sfnt file
    // Empty for a static font, otherwise a single wght setting. The code that builds the option
    // strings below counts on there being at most one.
    std::vector<VariationSetting> variations;
};

// Unpacked fonts are written into dir and the returned paths point there, so the directory has to
// stay in place for as long as the list is used. A WOFF that cannot be read or unpacked drops out
// of the list instead of failing here.
std::vector<TestFont> source_sans_fonts(const test::TempDir& dir) {
    const std::filesystem::path folder = test::corpus_dir() / "source-sans";
    std::vector<TestFont> fonts;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // ends_with(".woff") does not match a name ending in ".woff2", so each extension needs its
        // own test.
        if (name.ends_with(".otf") || name.ends_with(".ttf") || name.ends_with(".woff") || name.ends_with(".woff2"))
            files.push_back(entry.path());
    }
    // directory_iterator promises no order. Sorting makes the order of the checks, and of the
    // failures, the same on every run.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        const std::string name = file.filename().string();
        std::filesystem::path path = file;
        if (name.ends_with(".woff") || name.ends_with(".woff2")) {
            auto packed = files::read_bytes(file);
            if (!packed) continue;
            const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(packed->data()), packed->size());
            // A ".woff2" name fails the ".woff" test and so reaches unwoff2, because the loop only
            // lets through the two endings at this point.
            auto unpacked = name.ends_with(".woff") ? woff::unwoff1(bytes) : woff::unwoff2(bytes);
            if (!unpacked) continue;
            // The full original name stays in the new one, so "X.woff" and "X.woff2" become
            // "X.woff.sfnt" and "X.woff2.sfnt" and do not overwrite each other.
            path = dir / (name + ".sfnt");
            test::write_file(path, std::string(unpacked->begin(), unpacked->end()));
        }
        if (name.find("VF") != std::string::npos) {
            // One file gives three entries with the same path. The weights are whole numbers, so
            // turning them into int for the label and for the tools' arguments loses nothing.
            for (float w : {200.f, 600.f, 900.f})
                fonts.push_back({name + "@" + std::to_string(int(w)), path, {{"wght", w}}});
        } else {
            fonts.push_back({name, path, {}});
        }
    }
    return fonts;
}

// Throws when the font does not compile, since gtest's fatal assertions can only be used in
// functions that return void. The exception fails the test that is running.
Compiled open(const std::filesystem::path& path) {
    auto bytes = files::read_bytes(path);
    auto compiled = Compiled::create(Bytes(bytes->begin(), bytes->end()));
    if (!compiled) throw std::runtime_error(compiled.error().detail);
    return std::move(*compiled);
}

// Takes a full path and checks only that it exists; PATH is not searched.
bool have(const std::string& program) { return std::filesystem::exists(program); }

// ---- hb-shape ----

struct HbOptions {
    // An empty field in this struct leaves its option off the command line, and hb-shape then
    // falls back on its own choice, such as guessing direction and script from the text.
    std::string features;  // "-liga", "+smcp", ...
    std::string variations;
    std::string language;
    std::string direction;
    std::string script;
    // Text on either side of the shaped piece. It is not shaped itself, but it can decide the
    // joining form of an Arabic letter at the edge of the piece.
    std::string before, after;  // context, UTF-8
};

// Writes text as the comma-separated code point list that hb-shape's context options take: "Az"
// becomes "U+0041,U+007A".
std::string unicodes(std::string_view text) {
    std::string out;
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    // There is no increment here because U8_NEXT moves i past the bytes it reads, one to four for
    // a well-formed character.
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        // Large enough for the widest result: a comma, "U+", eight hex digits and the terminator
        // make 12 bytes.
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%sU+%04X", out.empty() ? "" : ",", unsigned(c));
        out += buffer;
    }
    return out;
}

// "[gid=cluster@dx,dy+ax|...]" per line, one line per input line.
std::vector<std::vector<ShapedGlyph>> hb_shape(const std::filesystem::path& font, const std::vector<std::string>& lines,
                                               const HbOptions& o, const test::TempDir& dir) {
    std::string input;
    // hb-shape shapes each line of the file separately, so a text must not contain a newline, or
    // results and texts would no longer pair up by index.
    for (const std::string& l : lines) input += l + "\n";
    const auto text_file = dir / "hb-input.txt";
    test::write_file(text_file, input);
    // --utf8-clusters makes clusters byte offsets into the UTF-8 text, the unit that run.start
    // uses too. --no-glyph-names makes hb-shape print glyph numbers, which the %d patterns below
    // need.
    std::vector<std::string> argv = {"/usr/bin/hb-shape", "--utf8-clusters", "--no-glyph-names",
                                     "--text-file=" + text_file.string()};
    if (!o.features.empty()) argv.push_back("--features=" + o.features);
    if (!o.variations.empty()) argv.push_back("--variations=" + o.variations);
    if (!o.language.empty()) argv.push_back("--language=" + o.language);
    if (!o.direction.empty()) argv.push_back("--direction=" + o.direction);
    if (!o.script.empty()) argv.push_back("--script=" + o.script);
    if (!o.before.empty()) argv.push_back("--unicodes-before=" + unicodes(o.before));
    if (!o.after.empty()) argv.push_back("--unicodes-after=" + unicodes(o.after));
    argv.push_back(font.string());
    // The locale is fixed because HarfBuzz takes its default language from it when no --language
    // is given, and language can change the shaping.
    const test::RunResult run = test::run_program(argv, {"LANG=C", "LC_ALL=C"});
    // Not fatal, since this function returns a value. After a failure the result may hold too few
    // lines; one caller asserts the count and the other uses at(0), which throws on an empty list.
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::vector<ShapedGlyph>> out;
    std::istringstream stream(run.out);
    for (std::string line; std::getline(stream, line);) {
        std::vector<ShapedGlyph> glyphs;
        // Drops the enclosing brackets. A line "[]" becomes empty and gives an empty glyph list,
        // which still takes its place in the result.
        if (line.size() >= 2) line = line.substr(1, line.size() - 2);
        std::istringstream items(line);
        for (std::string item; std::getline(items, item, '|');) {
            ShapedGlyph g;
            int gid = 0, cluster = 0, dx = 0, dy = 0, ax = 0;
            // hb-shape prints the "@dx,dy" part only for a glyph with an offset, so there are two
            // patterns. "36=0@5,-7+1200" fills all five numbers, while "36=0+1200" takes the other
            // branch and leaves dx and dy at zero.
            if (item.find('@') != std::string::npos) std::sscanf(item.c_str(), "%d=%d@%d,%d+%d", &gid, &cluster, &dx, &dy, &ax);
            else std::sscanf(item.c_str(), "%d=%d+%d", &gid, &cluster, &ax);
            g.glyph = static_cast<std::uint32_t>(gid);
            g.cluster = static_cast<std::uint32_t>(cluster);
            g.x_offset = dx, g.y_offset = dy, g.x_advance = ax;
            glyphs.push_back(g);
        }
        out.push_back(std::move(glyphs));
    }
    return out;
}

// Turns both sides of a comparison into the same text, so that a failure prints whole glyph runs.
// The offset is written even when it is zero, unlike in hb-shape's output, and fractions are cut
// off towards zero.
std::string show(const std::vector<ShapedGlyph>& glyphs) {
    std::string out;
    for (const ShapedGlyph& g : glyphs)
        out += std::to_string(g.glyph) + "=" + std::to_string(g.cluster) + "@" + std::to_string(int(g.x_offset)) + "," +
               std::to_string(int(g.y_offset)) + "+" + std::to_string(int(g.x_advance)) + "|";
    return out;
}

// One request in two notations: settings goes to our shaper and hb to hb-shape. The two must ask
// for the same thing, or the comparison means nothing.
struct FeatureCase {
    std::vector<FeatureSetting> settings;
    std::string hb;
};

// The first case changes no feature and so checks the default set. The list is built on the first
// call and shared after that.
const std::vector<FeatureCase>& feature_cases() {
    static const std::vector<FeatureCase> cases = {
        {{}, ""}, {{{"liga", false}}, "-liga"}, {{{"smcp", true}}, "+smcp"}, {{{"ss01", true}}, "+ss01"}};
    return cases;
}

struct Text {
    std::string text;
    std::string language;  // BCP 47, empty for none
};

// Compares shape_in with hb-shape on the whole text, and every run of shape_line with hb-shape
// on that run with the run's direction, script and context.
void compare_with_hb_shape(const TestFont& font, const std::vector<Text>& texts, const test::TempDir& dir) {
    // Compiled once and used for every feature and language case below.
    const Compiled compiled = open(font.path);
    std::string variations;
    // Gives "wght=600" for a semibold entry. No separator is written, which fits the single
    // setting a TestFont carries.
    for (const VariationSetting& v : font.variations) variations += v.tag + "=" + std::to_string(int(v.value));
    // hb-shape takes one language for its whole input, so texts are grouped to need one process
    // per language and feature case. The pointers refer to texts, which outlives the map.
    std::map<std::string, std::vector<const Text*>> by_language;
    for (const Text& t : texts) by_language[t.language].push_back(&t);
    for (const FeatureCase& features : feature_cases()) {
        for (const auto& [language, group] : by_language) {
            // No language is passed as nullopt rather than as an empty tag, matching the
            // --language option that hb_shape leaves out.
            const std::optional<std::string_view> lang =
                language.empty() ? std::nullopt : std::optional<std::string_view>(language);
            std::vector<std::string> lines;
            for (const Text* t : group) lines.push_back(t->text);
            // Direction, script and context stay empty here, so hb-shape settles direction and
            // script for the whole text by itself.
            const HbOptions whole{features.hb, variations, language};
            const auto expected = hb_shape(font.path, lines, whole, dir);
            // Fatal, because the loop below indexes expected with the positions of lines.
            ASSERT_EQ(expected.size(), lines.size());
            for (std::size_t i = 0; i < lines.size(); ++i) {
                EXPECT_EQ(show(compiled.shape_in(lines[i], features.settings, font.variations, lang)), show(expected[i]))
                    << font.label << " shape_in " << features.hb << " " << lines[i];
            }
            for (const std::string& line : lines) {
                const sfnt::ShapedLine shaped =
                    compiled.shape_line(line, features.settings, font.variations, lang, bidi::Dir::Auto);
                // Index in shaped.glyphs of the current run's first glyph. shape_line returns one
                // flat list, and the test expects the runs in it in the order in which bidi::runs
                // gives them.
                std::size_t at = 0;
                for (const bidi::Run& run : bidi::runs(line, bidi::Dir::Auto).runs) {
                    // Starts from the options for the whole text, so the run keeps its features,
                    // variations and language.
                    HbOptions o = whole;
                    o.direction = run.rtl ? "rtl" : "ltr";
                    // For other scripts the field stays empty and hb-shape works the script out
                    // from the run's text.
                    o.script = run.script == bidi::script_arabic ? "Arab" : run.script == bidi::script_hebrew ? "Hebr" : "";
                    // The rest of the line goes along as context, so that cutting the line into
                    // runs does not change shapes at the cut.
                    o.before = line.substr(0, run.start);
                    o.after = line.substr(run.end);
                    auto want = hb_shape(font.path, {line.substr(run.start, run.end - run.start)}, o, dir).at(0);
                    // hb-shape saw only the run's text and counted clusters from its start. For a
                    // run starting at byte 9, its cluster 2 is byte 11 of the line.
                    for (ShapedGlyph& g : want) g.cluster += static_cast<std::uint32_t>(run.start);
                    // Fatal, because the slice below would otherwise reach past the end of the
                    // glyph list.
                    ASSERT_LE(at + want.size(), shaped.glyphs.size()) << font.label << " " << line;
                    const std::vector<ShapedGlyph> got(shaped.glyphs.begin() + static_cast<std::ptrdiff_t>(at),
                                                       shaped.glyphs.begin() + static_cast<std::ptrdiff_t>(at + want.size()));
                    EXPECT_EQ(show(got), show(want)) << font.label << " shape_line " << features.hb << " run at "
                                                     << run.start << " of " << line;
                    at += want.size();
                }
                // The runs together must account for every glyph; extra glyphs after the last run
                // would go unnoticed in the loop.
                EXPECT_EQ(at, shaped.glyphs.size()) << font.label << " " << line;
            }
        }
    }
}

// The first text is rich in sequences that fonts often join or kern, such as "ffi", "fj" and "AV".
// The texts tagged "bg" and "sr" check that a language reaches both shapers in the same way; the
// others are shaped without one.
TEST(SfntPeers, ShapingEqualsHbShapeOnSourceSans) {
    if (!have("/usr/bin/hb-shape")) GTEST_SKIP() << "hb-shape (libharfbuzz-bin) is not installed";
    test::TempDir dir;
    const std::vector<Text> texts = {
        {"Office affluent flyer, fjord: WAVE AVATAR Tokyo ffi. Cafe\xCC\x81 nai\xCC\x88ve ga\xCC\x8A\xCC\x81rd 1/2", ""},
        {"\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1 \xCE\xBA\xCF\x8C\xCF\x83\xCE\xBC\xCE\xB5, "
         "\xCE\x91\xCE\xA5\xCE\xA4\xCE\x9F\xCE\x9A\xCE\x99\xCE\x9D\xCE\x97\xCE\xA4\xCE\x9F \xE1\xBC\x84\xCE\xBB\xCF\x86\xCE\xB1",
         ""},
        {"\xD0\xA1\xD1\x8A\xD0\xB5\xD0\xB4\xD0\xB8\xD0\xBD\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB5\xD1\x82\xD0\xBE "
         "\xD0\xB1\xD0\xB3\xD0\xB4\xD0\xB6\xD0\xB7\xD0\xB8\xD0\xB9\xD0\xBA\xD0\xBB\xD0\xBF\xD1\x82\xD1\x86\xD1\x88",
         "bg"},
        {"\xD0\x82\xD0\xBE\xD1\x80\xD1\x92\xD0\xB5 \xD0\xB1\xD0\xB3\xD0\xB4\xD0\xBF\xD1\x82 "
         "\xD0\xB1\xD0\xB3\xD0\xB4\xD0\xB6\xD0\xB7\xD0\xB8\xD0\xB9\xD0\xBA\xD0\xBB\xD0\xBF\xD1\x82\xD1\x86\xD1\x88",
         "sr"},
        {"Ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t: \xE1\xBA\xA4 \xE1\xBA\xA6 \xE1\xBA\xA8 \xE1\xBA\xAA \xE1\xBA\xAC "
         "\xE1\xBA\xAF \xE1\xBA\xB1 \xE1\xBA\xB3 \xE1\xBA\xB5 \xE1\xBA\xB7 A\xCC\x82\xCC\x81 e\xCC\x82\xCC\x83 "
         "\xC6\xA1\xCC\x80",
         ""},
    };
    const auto fonts = source_sans_fonts(dir);
    // Without a lower bound, an empty or mostly unreadable folder would let the test pass with
    // little or nothing compared.
    ASSERT_GE(fonts.size(), 10u);
    for (const TestFont& font : fonts) compare_with_hb_shape(font, texts, dir);
}

// These lines change direction within the text, so the comparison goes through several runs and
// depends on the cluster shift, the context and the running glyph index.
TEST(SfntPeers, MixedDirectionsEqualHbShapeOnDejaVu) {
    if (!have("/usr/bin/hb-shape")) GTEST_SKIP() << "hb-shape (libharfbuzz-bin) is not installed";
    test::TempDir dir;
    const std::vector<Text> texts = {
        // Hebrew words with European digits inside a Latin sentence.
        {"The word \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 2026 and \xD7\x99\xD7\xA8\xD7\x95\xD7\xA9\xD7\x9C\xD7\x99\xD7\x9D, fine!",
         ""},
        // Arabic with Arabic-Indic and European digits inside a Latin sentence.
        {"Read \xD8\xA7\xD9\x84\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD9\xA1\xD9\xA2\xD9\xA3 \xD8\xB9\xD9\x84\xD9\x8A\xD9\x83\xD9\x85 "
         "45 ok",
         ""},
        // A right-to-left paragraph with a Latin word and marks.
        {"\xD8\xA8\xD9\x90\xD8\xB3\xD9\x92\xD9\x85\xD9\x90 office 12 \xD8\xA7\xD9\x84\xD9\x84\xD9\x87", ""},
        {"\xD7\x91\xD6\xB0\xD6\xBC\xD7\xA8\xD6\xB5\xD7\x90\xD7\xA9\xD7\x81\xD6\xB4\xD7\x99\xD7\xAA office 3.5", ""},
    };
    // A static font: one entry without variations, compared under each feature case.
    compare_with_hb_shape({"DejaVuSans.ttf", sfnt_peers_dejavu_path, {}}, texts, dir);
}

// ---- fontTools ----

const char* const fonttools_script = R"(
import sys
from fontTools.ttLib import TTFont
from fontTools.pens.areaPen import AreaPen
from fontTools.pens.basePen import BasePen
from fontTools.pens.recordingPen import RecordingPen

class Contours(BasePen):
    def __init__(self, glyphset):
        super().__init__(glyphset)
        self.count = 0
    def _moveTo(self, p): pass
    def _lineTo(self, p): pass
    def _curveToOne(self, a, b, c): pass
    def _qCurveToOne(self, a, b): pass
    def _closePath(self): self.count += 1
    def _endPath(self): self.count += 1

path, location = sys.argv[1], sys.argv[2]
# Lazy: of GSUB and GPOS only the feature list is read, not every lookup.
font = TTFont(path, lazy=True)
out = sys.stdout
out.write("upem\t%d\n" % font["head"].unitsPerEm)
if "fvar" in font:
    for a in font["fvar"].axes:
        out.write("axis\t%s\t%r\t%r\t%r\n" % (a.axisTag, a.minValue, a.defaultValue, a.maxValue))
tags = set()
for t in ("GSUB", "GPOS"):
    if t in font and font[t].table.FeatureList:
        tags.update(r.FeatureTag for r in font[t].table.FeatureList.FeatureRecord)
for tag in sorted(tags):
    out.write("feature\t%s\n" % tag)
for i in (0, 1, 2, 3, 4, 5, 6, 16, 17, 25):
    name = font["name"].getDebugName(i)
    if name is not None:
        escaped = name.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r").replace("\t", "\\t")
        out.write("name\t%d\t%s\n" % (i, escaped))
named = not ("CFF " not in font and font["post"].formatType == 3.0)
out.write("named\t%d\n" % named)
loc = {}
if location:
    tag, value = location.split("=")
    loc[tag] = float(value)
glyphset = font.getGlyphSet(location=loc) if loc else font.getGlyphSet()
for name in font.getGlyphOrder():
    # Drawn once, the same calls replayed into both pens.
    recording = RecordingPen()
    glyphset[name].draw(recording)
    area = AreaPen(glyphset)
    recording.replay(area)
    contours = Contours(glyphset)
    recording.replay(contours)
    out.write("glyph\t%s\t%d\t%r\n" % (name, contours.count, area.value))
)";

// The script writes backslash, newline, carriage return and tab escaped.
std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A backslash that ends the string has nothing to escape and is kept as it is.
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        // Both characters of a pair are consumed together. Two backslashes followed by an n
        // therefore give a backslash and an n, not a backslash and a line break.
        const char c = s[++i];
        // A character other than n, r or t stands for itself, which is how a doubled backslash
        // becomes a single one.
        out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
    }
    return out;
}

// Signed area with y pointing up, counter-clockwise positive, the convention of fontTools'
// AreaPen. The unit square (0,0), (1,0), (1,1), (0,1) gives +1: only its top edge contributes,
// with -(-1 * 2 * 0.5).
double area(const sfnt::Path& path) {
    double value = 0;
    // p0 is the current point and start the first point of the contour. All curve formulas below
    // work with coordinates relative to p0.
    sfnt::Point start{}, p0{};
    const auto line = [&](sfnt::Point p1) {
        value -= (p1.x - p0.x) * (p1.y + p0.y) * 0.5;
        p0 = p1;
    };
    for (const PathElement& e : path) {
        switch (e.kind) {
        case PathElement::move_to: start = p0 = e.p[0]; break;
        case PathElement::line_to: line(e.p[0]); break;
        case PathElement::quad_to: {
            const double x1 = e.p[0].x - p0.x, y1 = e.p[0].y - p0.y, x2 = e.p[1].x - p0.x, y2 = e.p[1].y - p0.y;
            // The area between a quadratic curve and its chord is two thirds of the triangle
            // formed by its three points. From (0,0) with control (1,2) to (2,0) the triangle has
            // area 2 and the term is 4/3, subtracted because the arch runs clockwise.
            value -= (x2 * y1 - x1 * y2) / 3;
            // The chord comes last because line() moves p0, from which the differences above were
            // taken.
            line(e.p[1]);
            break;
        }
        case PathElement::curve_to: {
            const double x1 = e.p[0].x - p0.x, y1 = e.p[0].y - p0.y, x2 = e.p[1].x - p0.x, y2 = e.p[1].y - p0.y,
                         x3 = e.p[2].x - p0.x, y3 = e.p[2].y - p0.y;
            // The same idea for a cubic: the area between curve and chord. With points (0,0),
            // (0,1), (1,1), (1,0) the bracket is 4 and the term 0.6.
            value -= (x1 * (-y2 - y3) + x2 * (y1 - 2 * y3) + x3 * (y1 + 2 * y2)) * 0.15;
            line(e.p[2]);
            break;
        }
        // Adds the closing edge. When the contour already ended on its start point, the edge has
        // no width and adds nothing.
        case PathElement::close: line(start); break;
        }
    }
    return value;
}

// For each font the script's dump is read line by line. Units per em, names and glyph outlines are
// compared as their lines arrive, while features, axes and glyph names are collected and compared
// as whole lists after the loop.
TEST(SfntPeers, TablesAndOutlinesEqualFontTools) {
    if (!have("/usr/bin/python3")) GTEST_SKIP() << "python3 is not installed";
    // Python being present does not mean fontTools is, so the import is tried once before any font
    // is read.
    if (test::run_program({"/usr/bin/python3", "-c", "import fontTools"}).status != 0)
        GTEST_SKIP() << "fontTools (python3-fonttools) is not installed";
    test::TempDir dir;
    auto fonts = source_sans_fonts(dir);
    fonts.push_back({"DejaVuSans.ttf", sfnt_peers_dejavu_path, {}});
    for (const TestFont& font : fonts) {
        // Empty for a static font but still passed, because the script reads its second argument
        // in every case.
        const std::string location =
            font.variations.empty() ? "" : font.variations[0].tag + "=" + std::to_string(int(font.variations[0].value));
        const test::RunResult run =
            test::run_program({"/usr/bin/python3", "-c", fonttools_script, font.path.string(), location});
        ASSERT_EQ(run.status, 0) << run.err;
        const Compiled compiled = open(font.path);
        auto bytes = files::read_bytes(font.path);
        // A view into bytes, used by name_string, which reads the font file's own data instead of
        // the compiled font.
        const std::span<const std::uint8_t> raw(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
        std::vector<std::string> features;
        std::vector<sfnt::CompiledAxis> axes;
        std::vector<std::string> names;
        bool named = true;
        // The script writes glyphs in glyph order, so counting its glyph lines gives the glyph id
        // to draw.
        std::size_t glyph = 0, outlines_checked = 0;
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);) {
            std::vector<std::string> f;
            std::istringstream cells(line);
            // getline yields no cell after a final tab, so an empty name arrives as two cells, not
            // three. The size check on f below covers that.
            for (std::string cell; std::getline(cells, cell, '\t');) f.push_back(cell);
            if (f[0] == "upem") EXPECT_EQ(compiled.units_per_em(), std::stod(f[1])) << font.label;
            else if (f[0] == "axis") axes.push_back({f[1], std::stof(f[2]), std::stof(f[3]), std::stof(f[4])});
            else if (f[0] == "feature") features.push_back(f[1]);
            else if (f[0] == "named") named = f[1] == "1";
            else if (f[0] == "name") {
                const auto id = static_cast<std::uint16_t>(std::stoi(f[1]));
                // Only names that fontTools finds are written, so an id missing from the font is
                // not compared.
                EXPECT_EQ(sfnt::name_string(raw, id), f.size() > 2 ? unescape(f[2]) : "") << font.label << " name " << id;
            } else if (f[0] == "glyph") {
                names.push_back(f[1]);
                const sfnt::Path path = compiled.outline(static_cast<std::uint32_t>(glyph), font.variations);
                // One close element is counted per contour, to match the script's pen, which
                // counts each contour when it ends.
                const auto contours = std::count_if(path.begin(), path.end(),
                                                    [](const PathElement& e) { return e.kind == PathElement::close; });
                EXPECT_EQ(contours, std::stol(f[2])) << font.label << " " << f[1];
                const double want = std::stod(f[3]);
                // The tolerance grows with the glyph: half a square unit plus a ten-thousandth of
                // the area, which makes 20.5 for an area of 200000.
                EXPECT_NEAR(area(path), want, 0.5 + 1e-4 * std::fabs(want)) << font.label << " " << f[1];
                ++glyph;
                ++outlines_checked;
            }
        }
        // The script writes the tags of GSUB and GPOS merged, without duplicates and sorted, so
        // features() has to return them in that form.
        EXPECT_EQ(compiled.features(), features) << font.label;
        EXPECT_EQ(compiled.axes(), axes) << font.label;
        // The count must agree even for a font without stored names, where the names themselves
        // are not compared with fontTools'.
        ASSERT_EQ(compiled.glyph_names().size(), names.size()) << font.label;
        if (named) {
            EXPECT_EQ(compiled.glyph_names(), names) << font.label;
        } else {
            // No post names and no CFF charset: fontTools invents names, the reader gives none.
            for (const std::string& n : compiled.glyph_names()) EXPECT_EQ(n, "") << font.label;
        }
        // Makes sure that the dump really held glyphs, since the loop checks nothing when glyph
        // lines are missing.
        EXPECT_GT(outlines_checked, 1000u) << font.label;
        // An axis set at its default draws what no setting draws.
        for (const sfnt::CompiledAxis& a : axes)
            EXPECT_EQ(compiled.outline(10, std::vector<VariationSetting>{{a.tag, a.default_value}}), compiled.outline(10))
                << font.label;
    }
}

}  // namespace
}  // namespace quillery
