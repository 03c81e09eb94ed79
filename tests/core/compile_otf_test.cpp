// The OpenType road on small fonts: layer outlines (open and short contours, component depth),
// glyphs the model lacks, instances, and a font without a master.
#include <gtest/gtest.h>

#include "core/compile/compile.h"
#include "core/demo/demo.h"
#include "core/sfnt/sfnt.h"
#include "model_test_util.h"

namespace quillery {
namespace {

std::size_t moves(const geom::BezPath& path) {
    return static_cast<std::size_t>(std::count_if(path.elements.begin(), path.elements.end(),
                                                  [](const geom::PathEl& e) { return e.kind == geom::PathEl::Kind::MoveTo; }));
}

TEST(CompileOtf, LayerOutline) {
    model::Font font;
    const std::string m = font.masters.front().id;
    // A chain of nineteen glyphs, each with one square and the next one as a component.
    for (int i = 0; i < 19; ++i) {
        auto& g = test::add(font, "g" + std::to_string(i));
        auto& layer = g.layers[m];
        layer.contours.push_back(test::square(i * 10.0, 0, 5));
        if (i < 18) layer.components.push_back(test::component("g" + std::to_string(i + 1), 1, 0));
    }
    auto& odd = test::add(font, "odd");
    odd.layers[m].contours.push_back(test::contour({test::on(0, 0), test::on(100, 0), test::on(100, 100)}, false));
    odd.layers[m].contours.push_back(test::contour({test::on(0, 0), test::off(50, 50), test::off(60, 60)}));
    odd.layers[m].contours.push_back(test::square(0, 0, 10));
    odd.layers[m].components.push_back(test::component("missing"));
    font.reindex();

    // Depth 0 to 16 are drawn: seventeen squares; the components of the last are not expanded.
    auto chain = compile::glyph_outline(font, font.glyph("g0")->layers.at(m), m, 0);
    EXPECT_EQ(moves(chain), 17u);
    // The second square sits 10 units right in its own glyph and 1 more from the component offset.
    EXPECT_EQ(chain.elements[6].p[0], (geom::Point{11, 0}));
    // Open contours, contours with fewer than two on-curve nodes and missing bases add nothing.
    EXPECT_EQ(moves(compile::glyph_outline(font, font.glyph("odd")->layers.at(m), m, 0)), 1u);
}

TEST(CompileOtf, RoadOnTheDemoFont) {
    model::Font font = demo::font();
    auto ttf = compile::compile_master(font, font.masters.front().id);
    auto otf = compile::compile_master_otf(font, font.masters.front().id);
    ASSERT_TRUE(ttf && otf) << (otf ? ttf.error() : otf.error());
    auto t = sfnt::Compiled::create(*ttf);
    auto o = sfnt::Compiled::create(*otf);
    ASSERT_TRUE(t && o);
    EXPECT_EQ(o->reader().directory().sfnt_version(), 0x4F54544Fu);
    EXPECT_EQ(o->glyph_names(), t->glyph_names());
    // A glyph the model lacks (the builder's .notdef) keeps the TrueType drawing.
    ASSERT_FALSE(font.glyph(".notdef"));
    EXPECT_FALSE(t->outline(0).empty());
    EXPECT_FALSE(o->outline(0).empty());

    ASSERT_FALSE(font.instances.empty());
    const auto& inst = font.instances.front();
    auto inst_ttf = compile::compile_instance(font, inst.location, inst.name);
    auto inst_otf = compile::compile_instance_otf(font, inst.location, inst.name);
    ASSERT_TRUE(inst_ttf && inst_otf);
    auto it = sfnt::Compiled::create(*inst_ttf);
    auto io = sfnt::Compiled::create(*inst_otf);
    ASSERT_TRUE(it && io);
    EXPECT_EQ(io->glyph_names(), it->glyph_names());
    EXPECT_EQ(sfnt::name_string(*inst_otf, 4), sfnt::name_string(*inst_ttf, 4));
}

TEST(CompileOtf, NoMaster) {
    model::Font font = demo::font();
    font.masters.clear();
    auto otf = compile::otf_from_compiled(font);
    ASSERT_FALSE(otf);
    EXPECT_EQ(otf.error(), compile::compile_master(font, "x").error());
    EXPECT_EQ(compile::compile_master_otf(font, "x").error(), otf.error());
    EXPECT_EQ(compile::compile_instance_otf(font, {}, "x").error(), otf.error());
}

}  // namespace
}  // namespace quillery
