// `--cross` on the real executable: its French lines and exit codes on small fonts, and a real
// crossing compiled to a variable font that the peer tools read back.
#include <filesystem>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "core/edit/edit.h"
#include "core/geom/geom.h"
#include "core/glyphdata/glyphdata.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/open/open.h"
#include "core/project/project.h"
#include "core/ufo/ufo.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

const char* const python = "/usr/bin/python3";

model::Glyph glyph(std::string name, std::uint32_t cp, std::vector<model::Contour> contours, double width) {
    model::Glyph g = model::Glyph::make(std::move(name), cp);
    g.layers["m01"].contours = std::move(contours);
    g.layers["m01"].width = width;
    return g;
}

std::string without_time(const std::string& out) {
    return std::regex_replace(out, std::regex(R"( en \d+ ms,)"), " en N ms,");
}

TEST(CrossMode, LinesAndProject) {
    test::TempDir dir;
    model::Font a, b;
    a.info.family = "Alpha";
    b.info.family = "Beta";
    a.glyphs = {glyph("H", 'H', {edit::rect(0, 0, 500, 700)}, 600),
                glyph("O", 'O', {edit::ellipse(0, 0, 500, 700)}, 600),
                glyph("euro", 0x20AC, {edit::rect(0, 0, 100, 100)}, 300)};
    b.glyphs = {glyph("H", 'H', {edit::rect(0, 0, 500, 700)}, 600),
                glyph("O", 'O', {edit::rect(0, 0, 500, 700), edit::rect(100, 100, 400, 600)}, 600)};
    b.glyphs[1].layers["m01"].contours[1].reverse();
    a.reindex();
    b.reindex();
    ASSERT_TRUE(project::save(a, dir / "a.quillery"));
    ASSERT_TRUE(project::save(b, dir / "b.quillery"));
    const fs::path out = dir / "out.quillery";

    auto r = test::run_program({test::quillery_exe(), "--cross", (dir / "a.quillery").string(),
                                (dir / "b.quillery").string(), out.string(), "--auto-swap"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(without_time(r.out),
              // The line of the automatic swap is printed even when it swaps nothing.
              "  échange automatique : \n"
              "Alpha x Beta : 2 glyphes croisés en N ms, 48 nœuds ajoutés, 1 sans équivalent\n"
              "  échange conseillé pour 0 glyphe(s) très tendu(s) : \n"
              "  0 glyphe(s) encore non interpolable(s)\n");
    auto crossed = open::open_font(out);
    ASSERT_TRUE(crossed) << crossed.error();
    ASSERT_EQ(crossed->masters.size(), 2u);
    EXPECT_EQ(crossed->masters[1].id, "m02");
    ASSERT_TRUE(crossed->cross);
    EXPECT_EQ(crossed->cross->b.info.family, "Beta");
    EXPECT_EQ(crossed->glyphs.size(), 2u);
    EXPECT_TRUE(crossed->rules.empty());

    // Without the flag: no automatic swap line.
    r = test::run_program({test::quillery_exe(), "--cross", (dir / "a.quillery").string(),
                           (dir / "b.quillery").string(), out.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("Alpha x Beta : 2 glyphes croisés en ")) << r.out;

    // A font that cannot be read: its error, exit code 1, nothing written.
    r = test::run_program({test::quillery_exe(), "--cross", (dir / "missing.quillery").string(),
                           (dir / "b.quillery").string(), (dir / "never.quillery").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(r.err.empty());
    EXPECT_FALSE(fs::exists(dir / "never.quillery"));
}

TEST(CrossMode, MulishWithSignikaCompilesToAVariableFont) {
    if (!fs::exists("/usr/bin/ots-sanitize") || !fs::exists("/usr/bin/hb-shape") || !fs::exists(python))
        GTEST_SKIP() << "ots-sanitize, hb-shape or python3 missing";
    test::TempDir dir;
    const fs::path project = dir / "cross.quillery", ttf = dir / "cross.ttf";
    const auto r = test::run_program({test::quillery_exe(), "--cross",
                                      (test::corpus_dir() / "mulish" / "Mulish.glyphs").string(),
                                      (test::corpus_dir() / "signika" / "Signika.glyphs").string(), project.string(),
                                      ttf.string(), "--auto-swap"});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("^  échange automatique : (\\S+)")));
    EXPECT_NE(r.out.find("  fonte variable : " + ttf.string() + " ("), std::string::npos);
    const std::string swapped = m[1].str();

    const auto ots = test::run_program({"/usr/bin/ots-sanitize", ttf.string()});
    EXPECT_EQ(ots.status, 0) << ots.out << ots.err;
    const auto ttx = test::run_program({python, "-m", "fontTools.ttx", "-q", "-t", "fvar", "-t", "name", "-o", "-",
                                        ttf.string()});
    ASSERT_EQ(ttx.status, 0) << ttx.err;
    EXPECT_NE(ttx.out.find("<AxisTag>MRPH</AxisTag>"), std::string::npos);
    for (const char* name : {"Morph 0", "Morph 25", "Morph 50", "Morph 75", "Morph 100"})
        EXPECT_NE(ttx.out.find(std::string(">\n      ") + name), std::string::npos) << name;
    EXPECT_EQ(std::count(ttx.out.begin(), ttx.out.end(), '\n') > 0, true);
    EXPECT_EQ([&] {
        std::size_t n = 0;
        for (std::size_t at = ttx.out.find("<NamedInstance"); at != std::string::npos;
             at = ttx.out.find("<NamedInstance", at + 1))
            ++n;
        return n;
    }(), 5u);

    // Before the swap point the glyph, from it on its companion.
    auto crossed = open::open_font(project);
    ASSERT_TRUE(crossed);
    const model::Glyph* g = crossed->glyph(swapped);
    ASSERT_TRUE(g && !g->unicodes.empty());
    std::string text;
    const std::uint32_t cp = g->unicodes.front();
    if (cp < 0x80) {
        text = std::string(1, static_cast<char>(cp));
    } else if (cp < 0x800) {
        text = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
    } else {
        text = {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                static_cast<char>(0x80 | (cp & 0x3F))};
    }
    auto shape = [&](const char* at) {
        return test::run_program({"/usr/bin/hb-shape", "--no-positions", "--no-clusters",
                                  std::string("--variations=MRPH=") + at, ttf.string(), text})
            .out;
    };
    // The binary names the glyph by its production name.
    const std::string binary = glyphdata::production_name(*crossed, *g);
    EXPECT_EQ(shape("49"), "[" + binary + "]\n");
    EXPECT_EQ(shape("51"), "[" + binary + ".morph]\n");

    // The crossing's sources build elsewhere too: exported as UFOs and a designspace, its two
    // masters are interpolatable to fontTools and fontmake builds a variable font from them.
    if (!fs::exists("/usr/bin/fontmake")) GTEST_SKIP() << "fontmake missing";
    auto designspace = ufo::export_sources(*crossed, (dir / "sources").string(), false);
    ASSERT_TRUE(designspace) << designspace.error();
    // fontTools' own check, one line per problem. Two of its kinds are guesses from the contours'
    // shapes, not incompatibilities: they are accepted only where a contour without a twin
    // shrinks to a point in the other master, which is how a crossing lets a contour appear.
    const char* const check = R"(import sys
from fontTools.designspaceLib import DesignSpaceDocument
from fontTools.ufoLib import UFOReader
from fontTools.varLib.interpolatable import test
ds = DesignSpaceDocument.fromfile(sys.argv[1])
sets = [UFOReader(s.path).getGlyphSet() for s in ds.sources]
for glyph, problems in sorted(test(sets, names=[s.filename for s in ds.sources]).items()):
    for p in problems:
        print(glyph, p["type"])
)";
    const auto checked = test::run_program({python, "-c", check, *designspace});
    ASSERT_EQ(checked.status, 0) << checked.err.substr(0, 4000);
    auto has_a_point_contour = [&](const std::string& name) {
        const model::Glyph* glyph = crossed->glyph(name);
        if (!glyph) return false;
        for (const auto& [id, layer] : glyph->layers)
            for (const model::Contour& c : layer.contours) {
                const geom::Rect box = geom::bbox(c.path());
                if (box.width() == 0 && box.height() == 0) return true;
            }
        return false;
    };
    std::istringstream problems(checked.out);
    std::size_t guesses = 0;
    for (std::string name, kind; problems >> name >> kind;) {
        if (kind == "contour_order" || kind == "wrong_start_point") {
            ++guesses;
            EXPECT_TRUE(has_a_point_contour(name)) << name << ": " << kind;
        } else {
            ADD_FAILURE() << name << ": " << kind;
        }
    }
    EXPECT_LT(guesses, 40u) << checked.out;
    const auto built = test::run_program({test::fontmake_program(), "-m", *designspace, "--no-production-names",
                                          "--keep-overlaps", "-o", "variable", "--output-dir",
                                          (dir / "fontmake").string()});
    ASSERT_EQ(built.status, 0) << built.err.substr(built.err.size() > 4000 ? built.err.size() - 4000 : 0);
    fs::path peer;
    for (const auto& e : fs::directory_iterator(dir / "fontmake")) peer = e.path();
    ASSERT_FALSE(peer.empty());
    const auto peer_ots = test::run_program({"/usr/bin/ots-sanitize", peer.string()});
    EXPECT_EQ(peer_ots.status, 0) << peer_ots.out << peer_ots.err;
    const auto peer_shape = test::run_program({"/usr/bin/hb-shape", "--no-positions", "--no-clusters",
                                               "--variations=MRPH=100", peer.string(), text});
    EXPECT_EQ(peer_shape.status, 0) << peer_shape.err;
    EXPECT_EQ(peer_shape.out, "[" + swapped + ".morph]\n") << "the swap rule travels with the sources";
}

}  // namespace
}  // namespace quillery
