// A real font's features: shaping with our tables equals shaping with the peer compiler's.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <set>

#include "core/fea/fea.h"
#include "core/files/files.h"
#include "fea_sfnt.h"
#include "support/test_support.h"

namespace quillery {
namespace {

const std::filesystem::path ufo() { return test::corpus_dir() / "mulish" / "ufo" / "Mulish-Black.ufo"; }

// Glyph order: .notdef, the UFO's public.glyphOrder, then the remaining glyphs by name.
struct UfoGlyphs {
    std::vector<std::string> order;
    std::map<uint32_t, uint16_t> cmap;
};

UfoGlyphs read_ufo() {
    UfoGlyphs out;
    std::map<std::string, std::string> files;
    pugi::xml_document contents;
    contents.load_file((ufo() / "glyphs" / "contents.plist").c_str());
    for (auto key : contents.select_nodes("/plist/dict/key"))
        files[key.node().text().get()] = key.node().next_sibling("string").text().get();
    std::set<std::string> placed;
    out.order.push_back(".notdef");
    placed.insert(".notdef");
    pugi::xml_document lib;
    lib.load_file((ufo() / "lib.plist").c_str());
    for (auto key : lib.select_nodes("/plist/dict/key")) {
        if (std::string(key.node().text().get()) != "public.glyphOrder") continue;
        for (auto s : key.node().next_sibling("array").children("string")) {
            std::string n = s.text().get();
            if (files.count(n) && placed.insert(n).second) out.order.push_back(n);
        }
    }
    for (auto& [n, f] : files)
        if (placed.insert(n).second) out.order.push_back(n);
    for (std::size_t gid = 0; gid < out.order.size(); ++gid) {
        auto it = files.find(out.order[gid]);
        if (it == files.end()) continue;
        pugi::xml_document glif;
        glif.load_file((ufo() / "glyphs" / it->second).c_str());
        for (auto u : glif.child("glyph").children("unicode")) {
            uint32_t cp = static_cast<uint32_t>(std::stoul(u.attribute("hex").value(), nullptr, 16));
            out.cmap.emplace(cp, static_cast<uint16_t>(gid));
        }
    }
    return out;
}

TEST(FeaMulish, ShapingMatchesThePeerCompiler) {
    const UfoGlyphs glyphs = read_ufo();
    ASSERT_GT(glyphs.order.size(), 1000u);
    const auto map = fea::GlyphMap::from_names(glyphs.order);
    auto parsed = fea::parse_file(ufo() / "features.fea", map);
    ASSERT_FALSE(parsed.has_errors()) << parsed.diagnostics[0].message;
    auto compiled = fea::compile(*parsed.tree, map);
    ASSERT_TRUE(compiled.has_value()) << compiled.error().text;
    ASSERT_TRUE(compiled->tables.count("GSUB"));

    test::TempDir dir;
    test::write_file(dir / "base.ttf", test::minimal_sfnt(glyphs.order, {}, nullptr, &glyphs.cmap));
    test::write_file(dir / "ours.ttf", test::minimal_sfnt(glyphs.order, compiled->tables, &*compiled, &glyphs.cmap));
    const std::string script =
        "import sys\n"
        "from fontTools.ttLib import TTFont\n"
        "from fontTools.feaLib.builder import addOpenTypeFeatures\n"
        "f = TTFont(sys.argv[1])\n"
        "addOpenTypeFeatures(f, sys.argv[2])\n"
        "f.save(sys.argv[3])\n";
    auto ref = test::run_program({"/usr/bin/python3", "-c", script, (dir / "base.ttf").string(),
                                  (ufo() / "features.fea").string(), (dir / "peer.ttf").string()});
    ASSERT_EQ(ref.status, 0) << ref.err;

    const std::string texts =
        "office affluent fjord fifty\n"
        "1/2 3/4 12/345 H2O x2 No. 1st 2nd\n"
        "\xC4\xB2sselmeer ijs IJ ij\n"
        "\xC4\xB0stanbul i\xC3\xA7in \xC5\x9F\n"
        "A\xCC\x81 e\xCC\x82\xCC\x81 i\xCC\x88 j\xCC\x81 o\xCC\xA3\xCC\x82\n"
        "\xD0\x9A\xD1\x8C \xD0\xB1 \xD0\xB3 \xD2\x93 \xD2\xAB\n"
        "Quillery \xE2\x80\x94 (HAMBURGEFONTSIV) [a-z] {0-9} @#?!\n"
        "0123456789 \xE2\x84\x96 \xC2\xBD \xE2\x85\x93 \xC2\xAA \xC2\xBA\n";
    test::write_file(dir / "texts.txt", texts);
    for (const char* language : {"", "tr", "nl", "ro", "ca", "az", "ba", "cu", "kk"}) {
        auto shape = [&](const std::string& font) {
            std::vector<std::string> argv = {"/usr/bin/hb-shape", font, "--text-file=" + (dir / "texts.txt").string()};
            if (*language) argv.push_back(std::string("--language=") + language);
            return test::run_program(argv);
        };
        auto ours = shape((dir / "ours.ttf").string());
        auto peer = shape((dir / "peer.ttf").string());
        ASSERT_EQ(ours.status, 0) << ours.err;
        ASSERT_EQ(peer.status, 0) << peer.err;
        EXPECT_EQ(ours.out, peer.out) << "language " << language;
        // The features must act on these texts, or the comparison would prove nothing.
        if (!*language) {
            EXPECT_NE(ours.out, shape((dir / "base.ttf").string()).out);
        }
    }
}

}  // namespace
}  // namespace quillery
