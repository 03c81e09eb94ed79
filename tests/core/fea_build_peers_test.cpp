// Feature code through the whole font build, beside the peer compiler: the peer adds the code
// to our font built without it, and the tables it reaches (name, OS/2, GDEF, GSUB, GPOS) must
// dump alike with our font built with it. All cases run through the peer in one process.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>
#include <sstream>

#include "core/compile/compile.h"
#include "core/fea/fea.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "model_test_util.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

model::Font fea_build_static_font() {
    model::Font font;
    font.info.family = "Peer Build";
    font.auto_features = false;
    for (auto [name, cp] : {std::pair{"a", 0x61u}, {"b", 0x62u}, {"c", 0x63u}})
        test::add(font, name, cp).layers.begin()->second.contours.push_back(test::square(0, 0, 100));
    return font;
}

// Weight 200 to 900, a master at each end.
model::Font fea_build_variable_font() {
    model::Font font = fea_build_static_font();
    font.axes.push_back(model::Axis{"wght", "Weight", 200, 200, 900, {}});
    font.masters[0].location["wght"] = 200;
    font.add_master("Bold", "m02");
    font.masters[1].location["wght"] = 900;
    for (auto& g : font.glyphs) g.layers["m02"] = g.layers.at("m01");
    return font;
}

struct FeaBuildCase {
    const char* name;
    bool variable;
    const char* code;
};

const FeaBuildCase fea_build_cases[] = {
    // Every field of the OS/2 block; the optical sizes make a version 5 table; the family class is read
    // and, as the peer leaves it, without effect.
    {"os2_every_field", false,
     "table OS/2 {\n  FSType 4;\n  Panose 2 15 0 0 2 2 8 2 9 4;\n  TypoAscender 800;\n  TypoDescender -200;\n"
     "  TypoLineGap 200;\n  winAscent 832;\n  winDescent 321;\n  UnicodeRange 0 1 9 57 122;\n"
     "  CodePageRange 1252 1250 932 437 850;\n  XHeight 400;\n  CapHeight 700;\n  WeightClass 700;\n"
     "  WidthClass 5;\n  Vendor \"ADBO\";\n  LowerOpSize 12;\n  UpperOpSize 40;\n  FamilyClass 2050;\n} OS/2;\n"},
    // One optical size alone leaves the other at zero; a short vendor is padded.
    {"os2_upper_size_short_vendor", false, "table OS/2 {\n  UpperOpSize 72;\n  Vendor \"AB\";\n  FSType 8;\n} OS/2;\n"},
    // A vendor longer than four characters is cut; a code page without a bit is passed over.
    {"os2_long_vendor_unknown_code_page", false, "table OS/2 {\n  Vendor \"ABCDE\";\n  CodePageRange 1234 1252;\n} OS/2;\n"},
    // Without optical sizes the table keeps its version.
    {"os2_metrics_only", false, "table OS/2 {\n  winAscent 900;\n  XHeight 480;\n  WeightClass 300;\n} OS/2;\n"},
    // Macintosh names: escapes are bytes of the record's code page.
    {"name_mac_roman", false,
     "table name {\n  nameid 9 1 \"Copyright \\a9 2026 caf\\8e cr\\8fme\";\n  nameid 0 1 0 0 \"\\a8 \\d2x\\d3\";\n"
     "  nameid 10 1 0 15 \"\\a0\\dc\";\n} name;\n"},
    {"name_mac_japanese_single_bytes", false, "table name {\n  nameid 0 1 1 11 \"\\b1\\b2 Kozuka \\fd\";\n} name;\n"},
    {"name_windows_beside_mac", false,
     "table name {\n  nameid 9 \"Joachim M\\00fcller\";\n  nameid 9 1 \"Joachim M\\9fller\";\n} name;\n"},
    // Variable anchors of cursive attachment in a variable font.
    {"variable_cursive_anchors", true,
     "feature curs {\n  pos cursive a <anchor 0 (wght=200:12 wght=900:22)> <anchor (wght=200:120 wght=900:150) 0>;\n"
     "  pos cursive b <anchor NULL> <anchor 5 (wght=200:10 wght=550:14 wght=900:20)>;\n"
     "  pos cursive c <anchor (wght=200:1 wght=900:4) 3> <anchor NULL>;\n} curs;\n"},
};

struct FeaBuildReport {
    std::string status;
    std::string details;
};

TEST(FeaBuildPeers, FeatureCodeReachesTheBuiltTablesAsThePeerWritesThem) {
    if (test::run_program({"/usr/bin/python3", "-c", "import fontTools.feaLib.builder"}).status != 0)
        GTEST_SKIP() << "fontTools is not installed for /usr/bin/python3: no peer to compare with";
    test::TempDir dir;
    for (const auto& c : fea_build_cases) {
        SCOPED_TRACE(c.name);
        model::Font font = c.variable ? fea_build_variable_font() : fea_build_static_font();
        auto plain = compile::build_ttf(font);
        ASSERT_TRUE(plain.has_value()) << plain.error();
        font.features = c.code;
        auto ours = compile::build_ttf(font);
        ASSERT_TRUE(ours.has_value()) << ours.error();
        const std::string base = (dir / c.name).string();
        test::write_file(base + ".plain.ttf", std::string(plain->begin(), plain->end()));
        test::write_file(base + ".ours.ttf", std::string(ours->begin(), ours->end()));
        test::write_file(base + ".fea", c.code);
    }
    const fs::path script = fs::path(QUILLERY_SOURCE_DIR) / "tests" / "core" / "fea_build_peer.py";
    auto run = test::run_program({"/usr/bin/python3", script.string(), dir.path().string()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::map<std::string, FeaBuildReport> reports;
    FeaBuildReport* current = nullptr;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("@@ ")) {
            auto sp = line.find(' ', 3);
            current = &reports[line.substr(3, sp - 3)];
            current->status = line.substr(sp + 1);
        } else if (current) {
            current->details += line + "\n";
        }
    }
    for (const auto& c : fea_build_cases) {
        auto it = reports.find(c.name);
        ASSERT_NE(it, reports.end()) << c.name << ": no report from the peer script";
        EXPECT_EQ(it->second.status, "equal") << c.name << "\n" << it->second.details;
    }
}

// Strings of code pages with characters of two bytes, as the peer reads them: the bytes of its
// escapes and literal characters decoded as a whole and encoded back. (The peer installed here
// decodes each escape alone and refuses them; its codecs still give what it now writes.)
TEST(FeaBuildPeers, CodePageNamesOfTwoByteCharactersAreStoredAsThePeerStoresThem) {
    if (test::run_program({"/usr/bin/python3", "-c", "import fontTools.misc.encodingTools"}).status != 0)
        GTEST_SKIP() << "fontTools is not installed for /usr/bin/python3: no peer to compare with";
    struct Case {
        unsigned platform, encoding, language;
        const char* text;  // as in the feature code
    };
    const Case cases[] = {
        {1, 1, 11, "Masahiko Kozuka \\8f\\ac\\92\\cb\\8f\\b9\\95F"},  // the last character's second byte is "F"
        {1, 1, 11, "\\82\\a0\\a9x\\82\\a2"},                          // with a half-width katakana between
        {1, 1, 11, "\\80\\81\\40\\fd\\ff"},                           // single bytes that encode back otherwise
        {1, 2, 19, "\\a4\\a4\\a4\\e5"},
        {1, 3, 23, "\\b0\\a1 \\c7\\d1"},
        {1, 25, 33, "\\d6\\d0\\ce\\c4"},
        {3, 2, 0x411, "\\93\\fa\\96\\7b"},
        {3, 5, 0x412, "\\c7\\d1\\b1\\db"},
    };
    const auto map = fea::GlyphMap::from_names({".notdef", "a"});
    std::string ask = "from fontTools.misc.encodingTools import getEncoding\nimport re, sys\n";
    ask += "for line in sys.stdin.read().splitlines():\n"
           "    p, e, l, s = line.split(' ', 3)\n"
           "    enc = getEncoding(int(p), int(e), int(l))\n"
           "    b = bytearray()\n"
           "    for t in re.split(r'(\\\\[0-9a-fA-F]{2})', s):\n"
           "        b += bytes([int(t[1:], 16)]) if len(t) == 3 and t[0] == '\\\\' else t.encode(enc)\n"
           "    print(b.decode(enc).encode(enc).hex())\n";
    std::string input;
    std::vector<std::string> ours;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        input += fmt::format("{} {} {} {}\n", c.platform, c.encoding, c.language, c.text);
        const std::string code = fmt::format("table name {{\n  nameid 9 {} {} {} \"{}\";\n}} name;\n", c.platform, c.encoding, c.language, c.text);
        auto compiled = fea::compile_text(code, "names.fea", map);
        ASSERT_TRUE(compiled.has_value()) << compiled.error().text
                                          << (compiled.error().diagnostics.empty() ? "" : ": " + compiled.error().diagnostics[0].message);
        ASSERT_EQ(compiled->names.size(), 1u);
        auto bytes = fea::encode_name(compiled->names[0]);
        ASSERT_TRUE(bytes.has_value());
        std::string hex;
        for (auto b : *bytes) hex += fmt::format("{:02x}", b);
        ours.push_back(hex);
    }
    test::TempDir dir;
    test::write_file(dir / "cases.txt", input);
    test::write_file(dir / "ask.py", ask);
    auto run = test::run_program({"/bin/sh", "-c", "/usr/bin/python3 " + (dir / "ask.py").string() + " < " + (dir / "cases.txt").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream in(run.out);
    for (std::size_t i = 0; i < ours.size(); ++i) {
        std::string peer;
        std::getline(in, peer);
        EXPECT_EQ(ours[i], peer) << cases[i].text;
    }
}

}  // namespace
}  // namespace quillery
