// Installing ghosts: glyphs created for new names, the newest ghost of a name wins, the glyph's
// scan transforms are cleared.
#include <gtest/gtest.h>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/model/scan.h"
#include "core/scan/scan.h"

namespace quillery::scan {
namespace {

ScanGlyph ghost(const std::string& name, double width) {
    ScanGlyph g;
    g.name = name;
    g.layer.width = width;
    return g;
}

TEST(ScanGhosts, Install) {
    model::Font f;
    f.add_glyph(model::Glyph::make("A", 0x41));
    f.glyphs[0].layers["m01"].scan_xform = geom::Affine::translate(3, 4);
    f.reindex();
    EXPECT_EQ(install(f, {ghost("A", 1), ghost("a", 2)}), 2u);
    ASSERT_EQ(f.glyphs.size(), 2u);
    EXPECT_EQ(f.glyphs[1].name, "a");
    EXPECT_EQ(f.glyphs[1].unicodes, std::vector<std::uint32_t>{0x61});
    EXPECT_FALSE(f.glyphs[0].layers["m01"].scan_xform);
    EXPECT_EQ(f.glyph_for_char(0x61), std::optional<std::size_t>(1));

    // A new ghost for a name replaces the old one at the end of the list.
    EXPECT_EQ(install(f, {ghost("A", 3)}), 1u);
    ASSERT_EQ(f.scans.size(), 2u);
    EXPECT_EQ(f.scans[0].name, "a");
    EXPECT_EQ(f.scans[1].layer.width, 3);

    // Two ghosts of one new name in one batch: one glyph, the later ghost.
    EXPECT_EQ(install(f, {ghost("uni0416", 4), ghost("b", 5), ghost("uni0416", 6)}), 3u);
    EXPECT_EQ(f.glyphs.size(), 4u);
    std::size_t named = 0;
    for (const model::Glyph& g : f.glyphs) named += g.name == "uni0416";
    EXPECT_EQ(named, 1u);
    EXPECT_EQ(f.glyph("uni0416")->unicodes, std::vector<std::uint32_t>{0x416});
    ASSERT_EQ(f.scans.size(), 4u);
    EXPECT_EQ(f.scans.back().name, "uni0416");
    EXPECT_EQ(f.scans.back().layer.width, 6);

    // A name that stands for no character makes a glyph without one; an empty batch changes
    // nothing.
    EXPECT_EQ(install(f, {ghost("my.special", 7)}), 1u);
    EXPECT_TRUE(f.glyph("my.special")->unicodes.empty());
    const model::Font before = f;
    EXPECT_EQ(install(f, {}), 0u);
    EXPECT_EQ(f.glyphs, before.glyphs);
    EXPECT_EQ(f.scans, before.scans);

    std::vector<ScanGlyph> list{ghost("x", 1), ghost("y", 2), ghost("x", 3), ghost("z", 4)};
    retain_other_ghosts(list, "x");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "y");
    EXPECT_EQ(list[1].name, "z");
}

}  // namespace
}  // namespace quillery::scan
