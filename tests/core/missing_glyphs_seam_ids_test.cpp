// The two queries behind the Glyph menu's counted entries, and the seam ids solved again
// after an edit.
#include <gtest/gtest.h>

#include "core/glyphdata/glyphdata.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/seam/seam.h"

namespace quillery {
namespace {

using Names = std::vector<std::string>;

model::Layer drawn_layer() {
    model::Layer layer;
    model::Contour c;
    c.closed = true;
    for (auto [x, y] : {std::pair{0.0, 0.0}, {0.0, 10.0}, {10.0, 0.0}}) {
        model::Node n;
        n.x = x;
        n.y = y;
        c.nodes.push_back(n);
    }
    layer.contours.push_back(c);
    return layer;
}

// Glyphs drawn in the first master; "empty" ones have a layer with an anchor only.
model::Font missing_glyphs_seam_ids_font_with(const Names& drawn, const Names& empty = {}, const Names& bare = {}) {
    model::Font font;
    const std::string master = font.masters.front().id;
    for (const auto& name : drawn) {
        auto g = model::Glyph::make(name);
        g.layers.emplace(master, drawn_layer());
        font.add_glyph(std::move(g));
    }
    for (const auto& name : empty) {
        auto g = model::Glyph::make(name);
        model::Layer layer;
        layer.anchors.push_back(model::Anchor{"top", 5, 5});
        g.layers.emplace(master, layer);
        font.add_glyph(std::move(g));
    }
    for (const auto& name : bare) font.add_glyph(model::Glyph::make(name));
    font.reindex();
    return font;
}

TEST(MissingGlyphs, LigaturesAndAlternatesByTheirRules) {
    struct Case {
        model::Font font;
        Names ligatures;
        Names alternates;
    };
    const Case cases[] = {
        {missing_glyphs_seam_ids_font_with({}), {}, {}},
        {missing_glyphs_seam_ids_font_with({"f", "i"}), {"f_f", "f_i", "f_f_i"}, {"f"}},
        {missing_glyphs_seam_ids_font_with({"f", "i"}, {}, {"f_i"}), {"f_f", "f_f_i"}, {"f"}},
        {missing_glyphs_seam_ids_font_with({"f", "l"}, {"i"}), {"f_f", "f_l", "f_f_l"}, {"l", "f"}},
        {missing_glyphs_seam_ids_font_with({"s", "L", "l", "zero"}, {}, {"s.alt1", "zero.alt2"}), {}, {"l", "L", "zero"}},
        {missing_glyphs_seam_ids_font_with({}, {"s"}), {}, {}},
    };
    for (const Case& c : cases) {
        const std::string master = c.font.masters.front().id;
        EXPECT_EQ(glyphdata::missing_ligature_names(c.font, master), c.ligatures);
        EXPECT_EQ(glyphdata::missing_alternate_names(c.font, master), c.alternates);
        // Another master draws nothing.
        EXPECT_TRUE(glyphdata::missing_ligature_names(c.font, "other").empty());
        EXPECT_TRUE(glyphdata::missing_alternate_names(c.font, "other").empty());
    }
    EXPECT_EQ(std::size(glyphdata::DOUBLED_CHARACTERS), 47u);
    EXPECT_EQ(std::size(glyphdata::USUAL_LIGATURES), 5u);
}

TEST(SeamIds, AllOrOnlyTheLiveOnesInListOrder) {
    std::vector<seam::Seam> seams(3);
    seams[0].id = 7;
    seams[0].params.live = true;
    seams[1].id = 3;
    seams[2].id = 5;
    seams[2].params.live = true;
    EXPECT_EQ(seam::seam_ids(seams, true), (std::vector<std::uint32_t>{7, 5}));
    EXPECT_EQ(seam::seam_ids(seams, false), (std::vector<std::uint32_t>{7, 3, 5}));
    EXPECT_TRUE(seam::seam_ids({}, false).empty());
    seams[0].params.live = seams[2].params.live = false;
    EXPECT_TRUE(seam::seam_ids(seams, true).empty());
}

}  // namespace
}  // namespace quillery
