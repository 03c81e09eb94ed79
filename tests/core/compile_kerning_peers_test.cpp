// The kerning and mark code of the build beside the font's own feature code, and the kerning of
// masters that kern one pair at different levels (glyph, class): our fonts shape as fontmake's
// build of the same sources, and as the values below say.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/compile/compile.h"
#include "core/glyphdata/glyphdata.h"
#include "core/glyphs/glyphs.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/open/open.h"
#include "core/project/project.h"
#include "core/ufo/ufo.h"
#include "model_test_util.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

bool kerning_peers_fontmake() {
    return fs::exists("/usr/bin/fontmake") && test::run_program({"/usr/bin/python3", "-c", "import fontmake, ufo2ft"}).status == 0;
}

void kerning_peers_write(const fs::path& path, const compile::Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// hb-shape's "[name=cluster@x,y+advance|...]" for `text`, at `variations` when given.
std::string kerning_peers_shape(const fs::path& font, const std::string& text, const std::string& variations = "") {
    std::vector<std::string> argv = {"/usr/bin/hb-shape", font.string(), text};
    if (!variations.empty()) argv.push_back("--variations=" + variations);
    auto run = test::run_program(argv, {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string out = run.out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// The font's sources written into `dir`, their lib naming the feature writers `writers` (the
// list as Python writes it; none when empty): the path of the UFO or designspace.
std::string kerning_peers_sources(const model::Font& font, const fs::path& dir, const std::string& writers) {
    auto written = ufo::export_sources(font, (dir / "src").string(), true);
    EXPECT_TRUE(written) << written.error();
    if (!written || writers.empty()) return written.value_or("");
    const char* patch = R"PY(
import plistlib, sys, os
path = os.path.join(sys.argv[1], 'lib.plist')
lib = plistlib.load(open(path, 'rb'))
lib['com.github.googlei18n.ufo2ft.featureWriters'] = eval(sys.argv[2])
plistlib.dump(lib, open(path, 'wb'))
)PY";
    auto lib = test::run_program({"/usr/bin/python3", "-c", patch, *written, writers});
    EXPECT_EQ(lib.status, 0) << lib.err;
    return *written;
}

// T, A, V, O as boxes 600 wide and the mark acutecomb, in every master; A and O take marks on
// top, acutecomb takes one on its own top.
model::Font kerning_peers_font(int masters) {
    model::Font f;
    f.info.family = "Kern Peers";
    if (masters > 1) {
        f.axes = {model::Axis{"wght", "Weight", 400, 400, 700, {}}};
        f.masters = {model::Master{}, model::Master{}};
        f.masters[0].id = "m01", f.masters[0].name = "Regular", f.masters[0].location = {{"wght", 400}};
        f.masters[1].id = "m02", f.masters[1].name = "Bold", f.masters[1].location = {{"wght", 700}};
    }
    f.masters.front().name = "Regular";
    const std::pair<const char*, std::uint32_t> glyphs[] = {{"T", 'T'}, {"A", 'A'}, {"V", 'V'}, {"O", 'O'}, {"acutecomb", 0x301}};
    for (const auto& [name, cp] : glyphs) {
        auto& g = test::add(f, name, cp);
        for (const auto& m : f.masters) {
            auto& layer = g.layers[m.id];
            const bool mark = cp == 0x301;
            layer.width = mark ? 0 : 600;
            layer.contours.push_back(mark ? test::square(-60, 520, 120) : test::square(50, 0, 500));
            if (name == std::string("A")) layer.anchors = {{"top", 300, 700}};
            if (name == std::string("O")) layer.anchors = {{"top", 310, 700}};
            if (mark) layer.anchors = {{"_top", 0, 500}, {"top", 0, 800}};
        }
    }
    f.reindex();
    return f;
}

// The font's own kern and mark features stay as they are written; with the kern writer in the
// "append" mode the kerning pairs join the kern feature after its rules, and the mark attachment
// that the font writes itself is not generated, its mkmk is. The sources' export hands fontmake
// the same writers.
TEST(CompileKerningPeers, KerningAndMarksBesideTheFontsOwnFeatures) {
    if (!fs::exists("/usr/bin/hb-shape")) GTEST_SKIP() << "hb-shape is not installed";
    const bool peer = kerning_peers_fontmake();
    struct Case {
        const char* what;
        std::string code;
        std::vector<std::pair<std::string, std::string>> shaped;  // text → hb-shape's output
    };
    const std::string systems = "languagesystem DFLT dflt;\nlanguagesystem latn dflt;\n";
    const std::vector<Case> cases = {
        {"a kern feature of its own",
         systems + "feature kern {\n    pos T A' 33 O;\n    pos O O -11;\n    pos A V -5;\n} kern;\n",
         {{"AV", "[A=0+515|V=1+600]"},
          {"TAO", "[T=0+600|A=1+633|O=2+600]"},
          {"OO", "[O=0+589|O=1+600]"},
          {"TO", "[T=0+560|O=1+600]"}}},
        {"a kern feature of its own in a language",
         systems + "languagesystem latn TRK;\nfeature kern {\n    script latn;\n    language TRK;\n    pos O O -11;\n} kern;\n",
         {{"AV", "[A=0+520|V=1+600]"}, {"OO", "[O=0+600|O=1+600]"}, {"TO", "[T=0+560|O=1+600]"}}},
        {"a mark feature of its own",
         systems + "markClass acutecomb <anchor 0 500> @ACUTE;\nfeature mark {\n    pos base O <anchor 200 900> mark @ACUTE;\n} mark;\n",
         {{"O\xCC\x81", "[O=0+600|acutecomb=0@-400,400+0]"},
          {"A\xCC\x81", "[A=0+600|acutecomb=0+0]"},
          {"A\xCC\x81\xCC\x81", "[A=0+600|acutecomb=0+0|acutecomb=0@0,300+0]"},
          {"AV", "[A=0+520|V=1+600]"}}},
        {"no feature of its own",
         systems,
         {{"A\xCC\x81", "[A=0+600|acutecomb=0@-300,200+0]"}, {"AV", "[A=0+520|V=1+600]"}, {"TO", "[T=0+560|O=1+600]"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto font = kerning_peers_font(1);
        font.groups["public.kern1.T"] = {"T"};
        font.masters[0].kerning["A"]["V"] = -80;
        font.masters[0].kerning["public.kern1.T"]["O"] = -40;
        font.features = c.code;
        font.feature_writers = std::vector<model::FeatureWriter>{
            {"KernFeatureWriter", "append"}, {"MarkFeatureWriter", ""}, {"GdefFeatureWriter", ""}, {"CursFeatureWriter", ""}};
        test::TempDir dir;
        auto ours = compile::compile(font);
        ASSERT_TRUE(ours) << ours.error();
        kerning_peers_write(dir / "ours.ttf", *ours);
        fs::path theirs;
        if (peer) {
            auto ufo = ufo::export_sources(font, (dir / "src").string(), true);
            ASSERT_TRUE(ufo) << ufo.error();
            theirs = dir / "peer.ttf";
            auto built = test::run_program({test::fontmake_program(), "-u", *ufo, "-o", "ttf", "--output-path", theirs.string()});
            ASSERT_EQ(built.status, 0) << built.err;
        }
        for (const auto& [text, expected] : c.shaped) {
            const std::string shaped = kerning_peers_shape(dir / "ours.ttf", text);
            EXPECT_EQ(shaped, expected) << text;
            if (peer) {
                EXPECT_EQ(shaped, kerning_peers_shape(theirs, text)) << text << " (fontmake)";
            }
        }
    }
}

// A .glyphs source whose feature code has a kern feature of its own: its rules and the kerning
// pairs both apply, as in fontmake's build of the same file.
TEST(CompileKerningPeers, GlyphsSourceWithAKernFeatureOfItsOwn) {
    if (!fs::exists("/usr/bin/hb-shape")) GTEST_SKIP() << "hb-shape is not installed";
    std::string glyphs;
    const std::vector<std::pair<std::string, std::string>> letters = {{"T", "0054"}, {"A", "0041"}, {"V", "0056"}, {"O", "004F"}};
    for (const auto& [name, code] : letters)
        glyphs += fmt::format("{{\nglyphname = {};\nlayers = (\n{{\nlayerId = m01;\npaths = (\n{{\nclosed = 1;\nnodes = (\n"
                              "\"50 0 LINE\",\n\"550 0 LINE\",\n\"550 700 LINE\",\n\"50 700 LINE\"\n);\n}}\n);\nwidth = 600;\n}}\n);\n"
                              "unicode = {};\n}},\n",
                              name, code);
    glyphs.resize(glyphs.size() - 2);
    const std::string source = "{\n.appVersion = \"1342\";\nfamilyName = \"Kern Glyphs\";\nfontMaster = (\n{\nascender = 800;\n"
                               "capHeight = 700;\ndescender = -200;\nid = m01;\nxHeight = 500;\n}\n);\nfeatures = (\n{\n"
                               "code = \"pos T A' 33 O;\\npos O O -11;\";\nname = kern;\n}\n);\nglyphs = (\n" +
                               glyphs +
                               "\n);\nkerning = {\nm01 = {\nA = {\nV = -80;\n};\nT = {\nO = -40;\n};\n};\n};\n"
                               "unitsPerEm = 1000;\nversionMajor = 1;\nversionMinor = 0;\n}\n";
    test::TempDir dir;
    test::write_file(dir / "Kern.glyphs", source);
    auto font = open::open_font(dir / "Kern.glyphs");
    ASSERT_TRUE(font) << font.error();
    EXPECT_EQ(compile::generated_features(font->features, font->feature_writers).kern, compile::Generated::after_font_block);
    EXPECT_EQ(font->load_notes.unbuilt_kerning_pairs, 0u);
    auto ours = compile::compile(*font);
    ASSERT_TRUE(ours) << ours.error();
    kerning_peers_write(dir / "ours.ttf", *ours);
    fs::path theirs;
    if (kerning_peers_fontmake()) {
        theirs = dir / "peer.ttf";
        auto built = test::run_program({test::fontmake_program(), "-g", (dir / "Kern.glyphs").string(), "-o", "ttf", "--master-dir",
                                        (dir / "master_ufo").string(), "--output-path", theirs.string()});
        ASSERT_EQ(built.status, 0) << built.err;
    }
    const std::pair<std::string, std::string> cases[] = {
        {"AV", "[A=0+520|V=1+600]"}, {"TAO", "[T=0+600|A=1+633|O=2+600]"}, {"OO", "[O=0+589|O=1+600]"}, {"TO", "[T=0+560|O=1+600]"}};
    for (const auto& [text, expected] : cases) {
        const std::string shaped = kerning_peers_shape(dir / "ours.ttf", text);
        EXPECT_EQ(shaped, expected) << text;
        if (!theirs.empty()) {
            EXPECT_EQ(shaped, kerning_peers_shape(theirs, text)) << text << " (fontmake)";
        }
    }
}

// A UFO whose feature code has a kern feature beside its kerning.plist: the build follows the
// feature writers its lib names, as fontmake does. Without any, or with the kern writer in the
// "skip" mode, the font's kern feature takes the place of the kerning pairs (opening says how many
// are left out); "append" adds them after its rules, and so does the insertion marker "# Automatic
// Code" in its block; "skip" still kerns a font without a kern feature; a list without the kern
// writer makes no kerning. The font keeps the setting: its project and its export write it back.
TEST(CompileKerningPeers, AUfosKernFeatureBesideItsKerningFollowsItsWriters) {
    if (!fs::exists("/usr/bin/hb-shape")) GTEST_SKIP() << "hb-shape is not installed";
    const bool peer = kerning_peers_fontmake();
    const std::string block = "languagesystem DFLT dflt;\nlanguagesystem latn dflt;\nfeature kern {\n    pos A V -100;\n} kern;\n";
    struct Case {
        const char* what;
        std::string code;
        std::string writers;  // the lib's list as Python writes it; empty: none
        std::string av, to;   // hb-shape's output
        std::size_t unbuilt;
    };
    const std::string unkerned_to = "[T=0+600|O=1+600]", kerned_to = "[T=0+560|O=1+600]";
    const Case cases[] = {
        {"no setting", block, "", "[A=0+500|V=1+600]", unkerned_to, 2},
        {"append", block, "[{'class': 'KernFeatureWriter', 'options': {'mode': 'append'}}, {'class': 'MarkFeatureWriter'}]",
         "[A=0+450|V=1+600]", kerned_to, 0},
        {"skip", block, "[{'class': 'KernFeatureWriter', 'options': {'mode': 'skip'}}, {'class': 'MarkFeatureWriter'}]",
         "[A=0+500|V=1+600]", unkerned_to, 2},
        {"the insertion marker", "languagesystem DFLT dflt;\nlanguagesystem latn dflt;\nfeature kern {\n    pos A V -100;\n"
                                 "    # Automatic Code\n} kern;\n",
         "[{'class': 'KernFeatureWriter', 'options': {'mode': 'skip'}}]", "[A=0+450|V=1+600]", kerned_to, 0},
        {"no setting, an extension kern feature",
         "languagesystem DFLT dflt;\nlanguagesystem latn dflt;\nfeature kern useExtension {\n    pos A V -100;\n} kern;\n", "",
         "[A=0+500|V=1+600]", unkerned_to, 2},
        {"skip without a kern feature", "", "[{'class': 'KernFeatureWriter', 'options': {'mode': 'skip'}}]", "[A=0+550|V=1+600]",
         kerned_to, 0},
        {"no kern writer", "", "[{'class': 'MarkFeatureWriter'}]", "[A=0+600|V=1+600]", unkerned_to, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto made = kerning_peers_font(1);
        made.feature_writers.reset();  // sources that name no writers
        made.masters[0].kerning["A"]["V"] = -50;
        made.masters[0].kerning["T"]["O"] = -40;
        made.features = c.code;
        test::TempDir dir;
        const std::string written = kerning_peers_sources(made, dir.path(), c.writers);
        ASSERT_FALSE(written.empty());
        auto font = open::open_font(written);
        ASSERT_TRUE(font) << font.error();
        EXPECT_EQ(font->load_notes.unbuilt_kerning_pairs, c.unbuilt);
        if (c.unbuilt != 0) {
            const std::string said = open::notes_summary(font->load_notes, true);
            const bool writers = c.code.empty();
            EXPECT_NE(said.find(writers ? "The source's feature writers make no kerning: the build leaves out its 2 kerning pairs."
                                        : "The source's kern feature takes the place of its kerning: the build leaves out its 2 "
                                          "kerning pairs."),
                      std::string::npos)
                << said;
        }
        auto ours = compile::compile(*font);
        ASSERT_TRUE(ours) << ours.error();
        kerning_peers_write(dir / "ours.ttf", *ours);
        const std::string av = kerning_peers_shape(dir / "ours.ttf", "AV"), to = kerning_peers_shape(dir / "ours.ttf", "TO");
        EXPECT_EQ(av, c.av);
        EXPECT_EQ(to, c.to);
        if (peer) {
            const fs::path theirs = dir / "peer.ttf";
            auto built = test::run_program({test::fontmake_program(), "-u", written, "-o", "ttf", "--output-path", theirs.string()});
            ASSERT_EQ(built.status, 0) << built.err;
            EXPECT_EQ(av, kerning_peers_shape(theirs, "AV")) << "(fontmake)";
            EXPECT_EQ(to, kerning_peers_shape(theirs, "TO")) << "(fontmake)";
        }
        // The setting as the file wrote it comes back from the project and from the export.
        auto original = ufo::read_ufo(written);
        ASSERT_TRUE(original);
        auto json = project::to_json(*font);
        ASSERT_TRUE(json) << json.error();
        auto reread = project::from_json(*json);
        ASSERT_TRUE(reread);
        EXPECT_EQ(reread->feature_writers, font->feature_writers);
        const ufo::UfoFont exported = ufo::to_ufo(*reread, reread->masters.front(), false);
        const ufo::Plist* before = original->lib.find(ufo::FEATURE_WRITERS_KEY);
        const ufo::Plist* after = exported.lib.find(ufo::FEATURE_WRITERS_KEY);
        ASSERT_EQ(before == nullptr, after == nullptr);
        if (before) {
            EXPECT_EQ(*before, *after);
        }
    }
}

// A UFO whose feature code has a mark feature of its own beside anchors: without a setting (or
// with the mark writer in the "skip" mode) the font's mark feature stands alone and mkmk is
// generated; "append" adds the generated mark attachment after the font's rules; a list without
// the mark writer generates neither. As fontmake builds the same UFO.
TEST(CompileKerningPeers, AUfosMarkFeatureBesideItsAnchorsFollowsItsWriters) {
    if (!fs::exists("/usr/bin/hb-shape")) GTEST_SKIP() << "hb-shape is not installed";
    const bool peer = kerning_peers_fontmake();
    struct Case {
        const char* what;
        std::string writers;
        std::vector<std::pair<std::string, std::string>> shaped;
    };
    const Case cases[] = {
        {"no setting", "",
         {{"O\xCC\x81", "[O=0+600|acutecomb=0@-400,400+0]"},
          {"A\xCC\x81", "[A=0+600|acutecomb=0+0]"},
          {"O\xCC\x81\xCC\x81", "[O=0+600|acutecomb=0@-400,400+0|acutecomb=0@-400,700+0]"}}},
        {"append", "[{'class': 'KernFeatureWriter'}, {'class': 'MarkFeatureWriter', 'options': {'mode': 'append'}}]",
         {{"O\xCC\x81", "[O=0+600|acutecomb=0@-290,200+0]"},
          {"A\xCC\x81", "[A=0+600|acutecomb=0@-300,200+0]"},
          {"O\xCC\x81\xCC\x81", "[O=0+600|acutecomb=0@-290,200+0|acutecomb=0@-290,500+0]"}}},
        {"no mark writer", "[{'class': 'KernFeatureWriter'}]",
         {{"O\xCC\x81", "[O=0+600|acutecomb=0@-400,400+0]"},
          {"A\xCC\x81", "[A=0+600|acutecomb=0+0]"},
          {"O\xCC\x81\xCC\x81", "[O=0+600|acutecomb=0@-400,400+0|acutecomb=0@-400,400+0]"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto made = kerning_peers_font(1);
        made.feature_writers.reset();  // sources that name no writers
        made.features = "languagesystem DFLT dflt;\nlanguagesystem latn dflt;\nmarkClass acutecomb <anchor 0 500> @ACUTE;\n"
                        "feature mark {\n    pos base O <anchor 200 900> mark @ACUTE;\n} mark;\n";
        test::TempDir dir;
        const std::string written = kerning_peers_sources(made, dir.path(), c.writers);
        ASSERT_FALSE(written.empty());
        auto font = open::open_font(written);
        ASSERT_TRUE(font) << font.error();
        auto ours = compile::compile(*font);
        ASSERT_TRUE(ours) << ours.error();
        kerning_peers_write(dir / "ours.ttf", *ours);
        fs::path theirs;
        if (peer) {
            theirs = dir / "peer.ttf";
            auto built = test::run_program({test::fontmake_program(), "-u", written, "-o", "ttf", "--output-path", theirs.string()});
            ASSERT_EQ(built.status, 0) << built.err;
        }
        for (const auto& [text, expected] : c.shaped) {
            const std::string shaped = kerning_peers_shape(dir / "ours.ttf", text);
            EXPECT_EQ(shaped, expected) << text;
            if (peer) {
                EXPECT_EQ(shaped, kerning_peers_shape(theirs, text)) << text << " (fontmake)";
            }
        }
    }
}

// The ligature carets of a font's binary, as fontTools reads its GDEF: "glyph:x,x;…", or ""
// without any.
std::string kerning_peers_carets(const fs::path& font) {
    const char* script = R"PY(
import sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1])
out = []
if 'GDEF' in f and f['GDEF'].table.LigCaretList:
    lcl = f['GDEF'].table.LigCaretList
    for name, lig in zip(lcl.Coverage.glyphs, lcl.LigGlyph):
        out.append(name + ':' + ','.join(str(c.Coordinate) for c in lig.CaretValue))
print(';'.join(out))
)PY";
    auto run = test::run_program({"/usr/bin/python3", "-c", script, font.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string out = run.out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// Caret anchors make ligature carets only where the source's writers include the GDEF writer
// (as a source that names none does); a list without it makes none. As fontmake builds the UFO.
TEST(CompileKerningPeers, LigatureCaretsFollowTheWriters) {
    const bool peer = kerning_peers_fontmake();
    struct Case {
        const char* what;
        std::string writers;
        const char* carets;
    };
    const Case cases[] = {
        {"no setting", "", "T_A:330"},
        {"a list with the GDEF writer", "[{'class': 'KernFeatureWriter'}, {'class': 'GdefFeatureWriter'}]", "T_A:330"},
        {"a list without it", "[{'class': 'KernFeatureWriter'}, {'class': 'MarkFeatureWriter'}]", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto made = kerning_peers_font(1);
        made.feature_writers.reset();
        auto& lig = test::add(made, "T_A", std::nullopt);
        lig.layers["m01"].width = 1200;
        lig.layers["m01"].contours = {test::square(50, 0, 1100)};
        lig.layers["m01"].anchors = {{"caret_1", 330, 0}};
        made.features = "feature liga {\n    sub T A by T_A;\n} liga;\n";
        made.reindex();
        test::TempDir dir;
        const std::string written = kerning_peers_sources(made, dir.path(), c.writers);
        ASSERT_FALSE(written.empty());
        auto font = open::open_font(written);
        ASSERT_TRUE(font) << font.error();
        auto ours = compile::compile(*font);
        ASSERT_TRUE(ours) << ours.error();
        kerning_peers_write(dir / "ours.ttf", *ours);
        EXPECT_EQ(kerning_peers_carets(dir / "ours.ttf"), c.carets);
        if (peer) {
            const fs::path theirs = dir / "peer.ttf";
            auto built = test::run_program({test::fontmake_program(), "-u", written, "-o", "ttf", "--output-path", theirs.string()});
            ASSERT_EQ(built.status, 0) << built.err;
            EXPECT_EQ(kerning_peers_carets(theirs), c.carets) << "fontmake";
        }
    }
}

// A font made here, or a project that names no writers, keeps what projects have always been
// built with: its kerning pairs after a kern block of its own, mark attachment generated beside
// anchors. A project written before the writers were kept reads that way, and the sources it
// exports say so to fontmake.
TEST(CompileKerningPeers, AProjectsKerningFollowsItsOwnKernBlock) {
    if (!fs::exists("/usr/bin/hb-shape")) GTEST_SKIP() << "hb-shape is not installed";
    auto made = kerning_peers_font(1);
    made.masters[0].kerning["A"]["V"] = -50;
    made.features = "languagesystem DFLT dflt;\nlanguagesystem latn dflt;\nfeature kern {\n    pos A V -100;\n} kern;\n";
    auto json = project::to_json(made);
    ASSERT_TRUE(json) << json.error();
    EXPECT_EQ(json->find("feature_writers"), std::string::npos) << "a new font's writers are not written";
    auto reread = project::from_json(*json);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->feature_writers, made.feature_writers);
    // A source's "none" is kept through the project as well.
    model::Font none = made;
    none.feature_writers.reset();
    auto none_json = project::to_json(none);
    ASSERT_TRUE(none_json);
    auto none_back = project::from_json(*none_json);
    ASSERT_TRUE(none_back);
    EXPECT_EQ(none_back->feature_writers, std::nullopt);

    test::TempDir dir;
    auto ours = compile::compile(*reread);
    ASSERT_TRUE(ours) << ours.error();
    kerning_peers_write(dir / "ours.ttf", *ours);
    EXPECT_EQ(kerning_peers_shape(dir / "ours.ttf", "AV"), "[A=0+450|V=1+600]");
    EXPECT_EQ(kerning_peers_shape(dir / "ours.ttf", "A\xCC\x81"), "[A=0+600|acutecomb=0@-300,200+0]");
    if (kerning_peers_fontmake()) {
        const std::string written = kerning_peers_sources(*reread, dir.path(), "");
        ASSERT_FALSE(written.empty());
        const fs::path theirs = dir / "peer.ttf";
        auto built = test::run_program({test::fontmake_program(), "-u", written, "-o", "ttf", "--output-path", theirs.string()});
        ASSERT_EQ(built.status, 0) << built.err;
        EXPECT_EQ(kerning_peers_shape(theirs, "AV"), "[A=0+450|V=1+600]") << "(fontmake)";
    }
}

// A designspace of two masters whose feature code has a kern feature and no feature-writer
// setting: neither the variable build nor fontmake's kerns with the kerning pairs, at any weight.
TEST(CompileKerningPeers, AVariableBuildLeavesTheKerningToTheSourcesKernFeature) {
    if (!fs::exists("/usr/bin/hb-shape")) GTEST_SKIP() << "hb-shape is not installed";
    auto made = kerning_peers_font(2);
    made.feature_writers.reset();  // sources that name no writers
    made.masters[0].kerning["T"]["O"] = -40;
    made.masters[1].kerning["T"]["O"] = -80;
    made.features = "languagesystem DFLT dflt;\nlanguagesystem latn dflt;\nfeature kern {\n    pos A V -100;\n} kern;\n";
    test::TempDir dir;
    const std::string written = kerning_peers_sources(made, dir.path(), "");
    ASSERT_FALSE(written.empty());
    auto font = open::open_font(written);
    ASSERT_TRUE(font) << font.error();
    EXPECT_EQ(font->load_notes.unbuilt_kerning_pairs, 2u);
    EXPECT_NE(open::notes_summary(font->load_notes, false)
                  .find("La feature kern de la source tient lieu de son crénage\u00a0: la compilation laisse de côté ses 2 paires de "
                        "crénage."),
              std::string::npos)
        << open::notes_summary(font->load_notes, false);
    auto ours = compile::compile(*font);
    ASSERT_TRUE(ours) << ours.error();
    kerning_peers_write(dir / "ours.ttf", *ours);
    fs::path theirs;
    if (kerning_peers_fontmake()) {
        theirs = dir / "peer.ttf";
        auto built = test::run_program({test::fontmake_program(), "-m", written, "-o", "variable", "--output-path", theirs.string()});
        ASSERT_EQ(built.status, 0) << built.err;
    }
    for (const char* at : {"wght=400", "wght=700"})
        for (const auto& [text, expected] : {std::pair<std::string, std::string>{"TO", "[T=0+600|O=1+600]"}, {"AV", "[A=0+500|V=1+600]"}}) {
            const std::string shaped = kerning_peers_shape(dir / "ours.ttf", text, at);
            EXPECT_EQ(shaped, expected) << at;
            if (!theirs.empty()) {
                EXPECT_EQ(shaped, kerning_peers_shape(theirs, text, at)) << at << " (fontmake)";
            }
        }
}

// Each master's value of a pair is what its own kerning gives for it: its exact pair, else its
// glyph-to-class or class-to-glyph pair, else its class pair, else 0. The first glyph's advance
// of each text at wght 400, 550 and 700.
TEST(CompileKerningPeers, MastersKerningAPairAtDifferentLevels) {
    if (!fs::exists("/usr/bin/hb-shape")) GTEST_SKIP() << "hb-shape is not installed";
    auto font = kerning_peers_font(2);
    font.groups["public.kern1.T"] = {"T"};
    font.groups["public.kern1.O"] = {"O"};
    font.groups["public.kern2.A"] = {"A", "V"};
    font.groups["public.kern2.O"] = {"O"};
    auto& regular = font.masters[0].kerning;
    auto& bold = font.masters[1].kerning;
    regular["public.kern1.T"]["public.kern2.A"] = -50;
    bold["public.kern1.T"]["public.kern2.A"] = -100;
    bold["public.kern1.T"]["A"] = -20;  // an exception in one master only
    regular["O"]["public.kern2.A"] = -30;
    bold["public.kern1.O"]["public.kern2.A"] = -60;
    regular["V"]["O"] = -10;
    bold["V"]["public.kern2.O"] = -24;
    bold["A"]["O"] = -16;  // no value of any kind in the other master
    regular["public.kern1.O"]["O"] = -8;
    bold["public.kern1.O"]["public.kern2.O"] = -40;
    bold["O"]["O"] = 0;  // a zero exception hides the class pair
    // T against O's class in one master (a zero exception), T's class against O in the other:
    // each master applies its own, so between them the pair moves from 0 to −40.
    regular["T"]["public.kern2.O"] = 0;
    bold["public.kern1.T"]["O"] = -40;
    struct Case {
        std::string text;
        std::array<int, 3> advances;
    };
    const std::vector<Case> cases = {
        {"TA", {550, 565, 580}}, {"TV", {550, 525, 500}}, {"OV", {570, 555, 540}}, {"OA", {570, 555, 540}},
        {"VO", {590, 583, 576}}, {"AO", {600, 592, 584}}, {"OO", {592, 596, 600}}, {"TO", {600, 580, 560}},
    };
    test::TempDir dir;
    auto ours = compile::compile(font);
    ASSERT_TRUE(ours) << ours.error();
    kerning_peers_write(dir / "ours.ttf", *ours);
    fs::path theirs;
    if (kerning_peers_fontmake()) {
        auto designspace = ufo::export_sources(font, (dir / "src").string(), true);
        ASSERT_TRUE(designspace) << designspace.error();
        theirs = dir / "peer.ttf";
        auto built = test::run_program({test::fontmake_program(), "-m", *designspace, "-o", "variable", "--output-path", theirs.string()});
        ASSERT_EQ(built.status, 0) << built.err;
    }
    const int weights[] = {400, 550, 700};
    for (const auto& c : cases)
        for (std::size_t k = 0; k < 3; ++k) {
            const std::string at = fmt::format("wght={}", weights[k]);
            const std::string shaped = kerning_peers_shape(dir / "ours.ttf", c.text, at);
            EXPECT_EQ(shaped, fmt::format("[{}=0+{}|{}=1+600]", c.text.substr(0, 1), c.advances[k], c.text.substr(1, 1))) << at;
            if (!theirs.empty()) {
                EXPECT_EQ(shaped, kerning_peers_shape(theirs, c.text, at)) << at << " (fontmake)";
            }
        }
    // A static instance at each weight kerns as the variable font does there.
    for (std::size_t k = 0; k < 3; ++k) {
        auto instance = compile::compile_instance(font, {{"wght", static_cast<double>(weights[k])}}, "Instance");
        ASSERT_TRUE(instance) << instance.error();
        const fs::path path = dir / fmt::format("instance-{}.ttf", weights[k]);
        kerning_peers_write(path, *instance);
        for (const auto& c : cases)
            EXPECT_EQ(kerning_peers_shape(path, c.text),
                      fmt::format("[{}=0+{}|{}=1+600]", c.text.substr(0, 1), c.advances[k], c.text.substr(1, 1)))
                << "static at wght=" << weights[k];
    }
}

// Right-to-left kerning. Two Hebrew letters kerned in a .glyphs file's right-to-left kerning,
// by their groups (the first glyph's left-side group, "@MMK_R_", the second's right-side
// group, "@MMK_L_") and glyph by glyph, beside a Latin pair: in right-to-left text the pair
// closes up by the value (the first glyph in reading order moves by it, with its advance), the
// Latin pair changes the first advance alone; the Latin pair listed in the right-to-left kerning
// too keeps its left-to-right value (its glyphs are never read right to left), the other value
// left out and counted. The font saved as a project, exported as a UFO (and built by fontmake)
// or as a .glyphs file keeps every pair on its side.
const char* const RTL_KERNING_SOURCE = R"({
.formatVersion = 3;
familyName = "Kern Hebrew";
fontMaster = ({id = m1;metricValues = ({pos = 800;},{pos = 700;},{pos = 500;},{},{pos = -200;});name = Regular;});
glyphs = (
{glyphname = "alef-hb";layers = ({layerId = m1;shapes = ({closed = 1;nodes = ((50,0,l),(450,0,l),(450,500,l),(50,500,l));});width = 500;});unicode = 1488;},
{glyphname = "bet-hb";kernLeft = BL;kernRight = BR;layers = ({layerId = m1;shapes = ({closed = 1;nodes = ((50,0,l),(450,0,l),(450,500,l),(50,500,l));});width = 500;});unicode = 1489;},
{glyphname = "lamed-hb";kernLeft = LL;kernRight = LR;layers = ({layerId = m1;shapes = ({closed = 1;nodes = ((50,0,l),(450,0,l),(450,700,l),(50,700,l));});width = 500;});unicode = 1500;},
{glyphname = A;kernLeft = AL;kernRight = AR;layers = ({layerId = m1;shapes = ({closed = 1;nodes = ((50,0,l),(450,0,l),(450,700,l),(50,700,l));});width = 500;});unicode = 65;},
{glyphname = V;kernLeft = VL;kernRight = VR;layers = ({layerId = m1;shapes = ({closed = 1;nodes = ((50,0,l),(450,0,l),(450,700,l),(50,700,l));});width = 500;});unicode = 86;}
);
kerningLTR = {m1 = {"@MMK_L_AR" = {"@MMK_R_VL" = -80;};};};
kerningRTL = {m1 = {"@MMK_R_BL" = {"@MMK_L_LR" = -100;};"alef-hb" = {"lamed-hb" = -60;};"@MMK_R_AR" = {"@MMK_L_VL" = -70;};};};
metrics = ({type = ascender;},{type = "cap height";},{type = "x-height";},{type = baseline;},{type = descender;});
unitsPerEm = 1000;
versionMajor = 1;
versionMinor = 0;
})";

TEST(CompileKerningPeers, RightToLeftPairs) {
    if (!fs::exists("/usr/bin/hb-shape")) GTEST_SKIP() << "hb-shape is not installed";
    test::TempDir dir;
    test::write_file(dir / "Kern.glyphs", RTL_KERNING_SOURCE);
    auto font = open::open_font(dir / "Kern.glyphs");
    ASSERT_TRUE(font) << font.error();
    EXPECT_EQ(font->load_notes.left_count(model::ImportNotes::Left::rtl_kerning), 1u);  // A V's right-to-left value
    // A right-to-left glyph's first-side group is that of its left side.
    EXPECT_EQ(font->groups.at("public.kern1.BL"), std::vector<std::string>{"bet-hb"});
    EXPECT_EQ(font->groups.at("public.kern2.BR"), std::vector<std::string>{"bet-hb"});
    EXPECT_EQ(font->groups.at("public.kern2.LR"), std::vector<std::string>{"lamed-hb"});
    EXPECT_EQ(font->groups.at("public.kern1.AR"), std::vector<std::string>{"A"});
    EXPECT_EQ(font->groups.at("public.kern2.VL"), std::vector<std::string>{"V"});
    const model::KerningMap want = {{"alef-hb", {{"lamed-hb", -60}}},
                                    {"public.kern1.AR", {{"public.kern2.VL", -80}}},
                                    {"public.kern1.BL", {{"public.kern2.LR", -100}}}};
    EXPECT_EQ(font->masters[0].kerning, want);

    // hb-shape lists a right-to-left run from its left end: the second letter first.
    // The binary names the letters by their production names (uni05D0 alef-hb, uni05D1 bet-hb,
    // uni05DC lamed-hb).
    const std::pair<std::string, std::string> cases[] = {{"\u05D1\u05DC", "[uni05DC=1+500|uni05D1=0@-100,0+400]"},
                                                         {"\u05D0\u05DC", "[uni05DC=1+500|uni05D0=0@-60,0+440]"},
                                                         {"\u05DC\u05D1", "[uni05D1=1+500|uni05DC=0+500]"},
                                                         {"AV", "[A=0+420|V=1+500]"}};
    auto expect_shapes = [&](const model::Font& f, const std::string& road) {
        SCOPED_TRACE(road);
        auto bytes = compile::compile(f);
        ASSERT_TRUE(bytes) << bytes.error();
        const fs::path path = dir / (road + ".ttf");
        kerning_peers_write(path, *bytes);
        for (const auto& [text, expected] : cases) EXPECT_EQ(kerning_peers_shape(path, text), expected) << text;
    };
    expect_shapes(*font, "glyphs");

    auto saved = project::to_json(*font);
    ASSERT_TRUE(saved) << saved.error();
    auto reopened = project::from_json(*saved);
    ASSERT_TRUE(reopened) << reopened.error();
    EXPECT_EQ(reopened->masters[0].kerning, want);
    expect_shapes(*reopened, "project");

    auto exported = ufo::export_sources(*font, (dir / "ufo").string(), false);
    ASSERT_TRUE(exported) << exported.error();
    auto from_ufo = open::open_font(*exported);
    ASSERT_TRUE(from_ufo) << from_ufo.error();
    EXPECT_EQ(from_ufo->masters[0].kerning, want);
    expect_shapes(*from_ufo, "ufo");

    // The kerning is written under the master's id as the source names it.
    const std::string text = glyphs::to_text(*font);
    EXPECT_NE(text.find("kerningRTL = {\nm1 = {\nalef-hb = {\nlamed-hb = -60;\n};\n\"@MMK_R_BL\" = {\n\"@MMK_L_LR\" = -100;\n};\n};\n};"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("glyphname = bet-hb;\nkernLeft = BL;\nkernRight = BR;"), std::string::npos);
    EXPECT_NE(text.find("kerningLTR = {\nm1 = {\n\"@MMK_L_AR\" = {\n\"@MMK_R_VL\" = -80;\n};\n};\n};"), std::string::npos);
    test::write_file(dir / "again.glyphs", text);
    auto again = open::open_font(dir / "again.glyphs");
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(again->masters[0].kerning, want);
    EXPECT_EQ(again->groups, font->groups);

    // fontmake builds the exported UFO to the same shaping. It keeps left-to-right and
    // right-to-left kerning apart by script, which the UFO's feature code declares.
    if (!kerning_peers_fontmake()) return;
    model::Font declared = *font;
    declared.features = "languagesystem DFLT dflt;\nlanguagesystem latn dflt;\nlanguagesystem hebr dflt;\n";
    auto ufo_path = ufo::export_sources(declared, (dir / "declared").string(), false);
    ASSERT_TRUE(ufo_path) << ufo_path.error();
    const fs::path theirs = dir / "peer.ttf";
    auto built = test::run_program({test::fontmake_program(), "-u", *ufo_path, "-o", "ttf", "--output-path",
                                    theirs.string()});
    ASSERT_EQ(built.status, 0) << built.err;
    for (const auto& [text, expected] : cases) EXPECT_EQ(kerning_peers_shape(theirs, text), expected) << text << " (fontmake)";
}

// Every right-to-left pair of Noto Sans Hebrew shapes at each master with that master's value,
// in our variable font and in fontmake's build of the sources we export.
TEST(CompileKerningPeers, NotoSansHebrewRightToLeftKerning) {
    const fs::path source = test::corpus_dir() / "noto-sans-hebrew" / "NotoSansHebrew.glyphs";
    if (!fs::exists(source) || !fs::exists("/usr/bin/hb-shape")) GTEST_SKIP() << "corpus or hb-shape missing";
    auto font = open::open_font(source);
    ASSERT_TRUE(font) << font.error();
    test::TempDir dir;
    auto ours = compile::compile(*font);
    ASSERT_TRUE(ours) << ours.error();
    kerning_peers_write(dir / "ours.ttf", *ours);
    fs::path theirs;
    if (kerning_peers_fontmake()) {
        auto designspace = ufo::export_sources(*font, (dir / "sources").string(), false);
        ASSERT_TRUE(designspace) << designspace.error();
        theirs = dir / "peer.ttf";
        auto built = test::run_program({test::fontmake_program(), "-m", *designspace, "-o", "variable",
                                        "--output-path", theirs.string()});
        ASSERT_EQ(built.status, 0) << built.err;
    }
    auto code_of = [&](const std::string& name) -> std::optional<std::uint32_t> {
        const model::Glyph* g = font->glyph(name);
        if (!g || g->unicodes.empty()) return std::nullopt;
        return g->unicodes.front();
    };
    auto utf8 = [](std::uint32_t c) {
        std::string out;
        if (c < 0x800) out = {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
        else out = {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
        return out;
    };
    std::size_t pairs = 0;
    for (const model::Master& m : font->masters) {
        SCOPED_TRACE(m.name);
        std::string variations;
        for (const auto& [tag, value] : m.location) variations += fmt::format("{}{}={}", variations.empty() ? "" : ",", tag, value);
        // Each pair, then each of its letters alone (for the unkerned advance).
        std::vector<std::tuple<std::string, std::string, double>> kerned;
        std::string lines;
        for (const auto& [first, row] : m.kerning)
            for (const auto& [second, value] : row) {
                auto a = code_of(first), b = code_of(second);
                ASSERT_TRUE(a && b) << first << " " << second;
                kerned.emplace_back(first, second, value);
                lines += utf8(*a) + utf8(*b) + "\n" + utf8(*a) + "\n";
            }
        pairs += kerned.size();
        test::write_file(dir / "pairs.txt", lines);
        auto shape = [&](const fs::path& path) {
            auto run = test::run_program({"/usr/bin/hb-shape", path.string(), "--text-file=" + (dir / "pairs.txt").string(),
                                          "--variations=" + variations},
                                         {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"});
            EXPECT_EQ(run.status, 0) << run.err;
            return run.out;
        };
        const std::string shaped = shape(dir / "ours.ttf");
        std::istringstream in(shaped);
        for (const auto& [first, second, value] : kerned) {
            std::string pair, alone;
            std::getline(in, pair);
            std::getline(in, alone);
            // "[second=1+w2|first=0@x,0+w]" against "[first=0+w1]": x = value, w = w1 + value.
            const std::string head = "|" + glyphdata::production_name(*font, *font->glyph(first)) + "=0";
            const auto at = pair.find(head);
            ASSERT_NE(at, std::string::npos) << pair;
            const int v = static_cast<int>(std::lround(value));
            const int w1 = std::stoi(alone.substr(alone.find('+') + 1));
            const std::string want = v ? fmt::format("{}@{},0+{}]", head, v, w1 + v) : fmt::format("{}+{}]", head, w1);
            EXPECT_EQ(pair.substr(at), want) << first << " " << second << " " << value;
        }
        if (!theirs.empty()) {
            EXPECT_EQ(shaped, shape(theirs)) << "fontmake";
        }
    }
    EXPECT_EQ(pairs, 350u);
}

}  // namespace
}  // namespace quillery
