// Derived masters and glyph sets through the command-line modes: a bold master added to
// Mulish's ExtraLight source and exported as a variable font that OTS accepts, and small caps
// made by a Lua script's `batch` line and saved.
#include <filesystem>

#include <gtest/gtest.h>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/project/project.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> english_env(const test::TempDir& dir) {
    return {"LANG=en_US.UTF-8", "LC_ALL", "XDG_CONFIG_HOME=" + (dir / "config").string()};
}

TEST(BatchMastersMode, BoldMasterOfMulishExtraLightExportsAVariableFont) {
    const fs::path ufo = test::corpus_dir() / "mulish/ufo/Mulish-ExtraLight.ufo";
    if (!fs::exists(ufo)) GTEST_SKIP() << "corpus missing";
    test::TempDir dir;
    test::write_file(dir / "c.txt", "weight Bold 700\nexport variable Mulish-Variable.ttf\n");
    const auto r = test::run_program({test::quillery_exe(), "--batch", ufo.string(), (dir / "c.txt").string(),
                                      dir.path().string()},
                                     english_env(dir));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("master m02 \"Bold\" created"), std::string::npos) << r.out;
    const fs::path ttf = dir / "Mulish-Variable.ttf";
    ASSERT_TRUE(fs::exists(ttf)) << r.out;
    const auto axes = test::run_program({"/usr/bin/python3", "-c",
                                        "import sys; from fontTools.ttLib import TTFont; f = TTFont(sys.argv[1]); "
                                        "print(' '.join(f'{a.axisTag} {a.minValue:g} {a.maxValue:g}' for a in f['fvar'].axes))",
                                        ttf.string()});
    ASSERT_EQ(axes.status, 0) << axes.err;
    EXPECT_NE(axes.out.find("wght"), std::string::npos) << axes.out;
    EXPECT_NE(axes.out.find("700"), std::string::npos) << axes.out;
    if (!fs::exists("/usr/bin/ots-sanitize")) GTEST_SKIP() << "ots-sanitize missing";
    const auto ots = test::run_program({"/usr/bin/ots-sanitize", ttf.string()});
    EXPECT_EQ(ots.status, 0) << ots.out << ots.err;
}

TEST(BatchMastersMode, LuaBatchLineSavesSmallCaps) {
    test::TempDir dir;
    model::Font font;
    font.info.family = "Essai";
    const std::string m = font.masters.front().id;
    for (const auto& [name, code] : std::vector<std::pair<const char*, std::uint32_t>>{{"A", 'A'}, {"B", 'B'}, {"a", 'a'}}) {
        auto g = model::Glyph::make(name, code);
        auto& l = g.layers[m];
        l.width = 600;
        model::Contour c;
        c.closed = true;
        for (auto [x, y] : {std::pair{50.0, 0.0}, {50.0, 700.0}, {550.0, 700.0}, {550.0, 0.0}})
            c.nodes.push_back(model::Node{.x = x, .y = y, .kind = model::NodeKind::Line});
        l.contours.push_back(c);
        font.add_glyph(std::move(g));
    }
    font.reindex();
    ASSERT_TRUE(project::save(font, dir / "f.quillery"));
    test::write_file(dir / "s.lua", "print(batch('smallcaps'))\n");
    const auto r = test::run_program({test::quillery_exe(), "--lua", (dir / "s.lua").string(),
                                      (dir / "f.quillery").string(), (dir / "out.quillery").string()},
                                     english_env(dir));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    auto saved = project::load(dir / "out.quillery");
    ASSERT_TRUE(saved) << saved.error();
    ASSERT_TRUE(saved->glyph("a.sc")) << r.out;
    EXPECT_TRUE(saved->glyph("b.sc")) << r.out;
    EXPECT_TRUE(saved->auto_features);
    EXPECT_NE(saved->glyph("a.sc")->layers.at(m).contours.size(), 0u);
}

}  // namespace
}  // namespace quillery
