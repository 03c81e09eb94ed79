// Answers to collisions: the fix recorded, the glyph it needs made and removed again while
// untouched, the feature code rebuilt, and the answers shaped by HarfBuzz in a compiled font.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/collide/collide.h"
#include "core/compile/compile.h"
#include "core/features/features.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "model_test_util.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using collide::Fix;
using collide::FixKind;
using test::on;

model::Contour collide_fix_rect(double x0, double y0, double x1, double y1) {
    return test::contour({on(x0, y0), on(x1, y0), on(x1, y1), on(x0, y1)});
}

// f, i, T and o drawn as rectangles in two masters; "o" has no layer in the second.
model::Font fix_font() {
    model::Font f;
    f.glyphs.clear();
    f.masters.push_back(model::Master{});
    f.masters[1].id = "m02";
    f.masters[1].name = "Bold";
    const auto draw = [&](const std::string& name, std::uint32_t cp, double width, model::Contour c) {
        auto& g = test::add(f, name, cp);
        for (auto& [key, layer] : g.layers) {
            layer.width = width;
            layer.contours = {c};
        }
    };
    draw("space", ' ', 250, collide_fix_rect(0, 0, 0, 0));
    f.glyph("space")->layers["m01"].contours.clear();
    f.glyph("space")->layers["m02"].contours.clear();
    draw("f", 'f', 300, collide_fix_rect(40, 0, 360, 700));
    draw("i", 'i', 250, collide_fix_rect(60, 0, 190, 500));
    draw("T", 'T', 600, collide_fix_rect(0, 600, 620, 700));
    draw("o", 'o', 500, collide_fix_rect(40, 0, 460, 500));
    f.glyph("o")->layers.erase("m02");
    f.set_kern("m01", "T", "o", -30);
    f.reindex();
    return f;
}

std::vector<std::string> names(const model::Font& f) {
    std::vector<std::string> out;
    for (const auto& g : f.glyphs) out.push_back(g.name);
    return out;
}

TEST(CollideFix, EdgeCasesOfRecordingAndWithdrawing) {
    {
        SCOPED_TRACE("a ligature of kerned glyphs, and a master where the second glyph has no layer");
        auto f = fix_font();
        collide::set_fix(f, "T", "o", FixKind::Ligature);
        EXPECT_EQ(names(f), (std::vector<std::string>{"space", "f", "i", "T", "o", "T_o"}));
        const auto& lig = *f.glyph("T_o");
        ASSERT_EQ(lig.layers.size(), 1u);
        const auto& l = lig.layers.at("m01");
        EXPECT_EQ(l.width, 1070);
        ASSERT_EQ(l.components.size(), 2u);
        EXPECT_EQ(l.components[0], (model::Component{"T", model::Affine::identity(), false}));
        EXPECT_EQ(l.components[1], (model::Component{"o", model::Affine::translate(570, 0), false}));
        EXPECT_EQ(l.anchors, (std::vector<model::Anchor>{{"caret_1", 570, 0}}));
        EXPECT_TRUE(l.contours.empty());
        EXPECT_TRUE(lig.unicodes.empty());
        EXPECT_TRUE(lig.export_);
        EXPECT_EQ(f.fixes, (std::vector<Fix>{{"T", "o", FixKind::Ligature}}));
        EXPECT_NE(f.features.find(collide::BLOCK_BEGIN), std::string::npos);

        SCOPED_TRACE("the same kind again changes nothing, not even the feature code");
        f.features = "# mine\n";
        collide::set_fix(f, "T", "o", FixKind::Ligature);
        EXPECT_EQ(f.features, "# mine\n");

        SCOPED_TRACE("ligature to alternate");
        collide::set_fix(f, "T", "o", FixKind::Alternate);
        EXPECT_EQ(names(f), (std::vector<std::string>{"space", "f", "i", "T", "T.short", "o"}));
        EXPECT_EQ(f.glyph("T.short")->layers, f.glyph("T")->layers);
        EXPECT_EQ(f.fixes, (std::vector<Fix>{{"T", "o", FixKind::Alternate}}));
        EXPECT_TRUE(collide::fix_untouched(f, f.fixes[0]));

        SCOPED_TRACE("two alternates share T.short: the first withdrawal keeps it, the last removes it");
        collide::set_fix(f, "T", "i", FixKind::Alternate);
        collide::set_fix(f, "T", "o", std::nullopt);
        EXPECT_TRUE(f.glyph("T.short"));
        EXPECT_EQ(f.fixes, (std::vector<Fix>{{"T", "i", FixKind::Alternate}}));
        collide::set_fix(f, "T", "i", std::nullopt);
        EXPECT_FALSE(f.glyph("T.short"));
        EXPECT_TRUE(f.fixes.empty());
        EXPECT_EQ(f.features.find(collide::BLOCK_BEGIN), std::string::npos);

        SCOPED_TRACE("withdrawing a pair without an answer changes nothing");
        f.features = "# untouched\n";
        const auto before = f;
        collide::set_fix(f, "f", "i", std::nullopt);
        EXPECT_EQ(f.features, before.features);
        EXPECT_EQ(f.glyphs, before.glyphs);
    }
    {
        SCOPED_TRACE("fix glyphs the designer worked on stay");
        auto f = fix_font();
        collide::set_fix(f, "T", "o", FixKind::Alternate);
        f.glyph("T.short")->layers["m01"].contours[0].nodes[1].x = 560;
        EXPECT_FALSE(collide::fix_untouched(f, f.fixes[0]));
        collide::set_fix(f, "T", "o", std::nullopt);
        EXPECT_TRUE(f.glyph("T.short"));

        collide::set_fix(f, "f", "i", FixKind::Ligature);
        f.glyph("f_i")->layers["m01"].anchors[0].x = 290;  // the caret moved: no contour, but not as made
        EXPECT_TRUE(collide::fix_untouched(f, f.fixes[0]));
        collide::set_fix(f, "f", "i", std::nullopt);
        EXPECT_TRUE(f.glyph("f_i"));
    }
    {
        SCOPED_TRACE("a composite f_i drawn before the answer survives its withdrawal");
        auto f = fix_font();
        auto& lig = test::add(f, "f_i");
        for (auto& [key, layer] : lig.layers) {
            layer.width = 520;
            layer.components = {test::component("f"), test::component("i", 270)};
        }
        const model::Glyph drawn = lig;
        collide::set_fix(f, "f", "i", FixKind::Ligature);
        EXPECT_EQ(*f.glyph("f_i"), drawn);  // an existing glyph is not changed
        collide::set_fix(f, "f", "i", std::nullopt);
        ASSERT_TRUE(f.glyph("f_i"));
        EXPECT_EQ(*f.glyph("f_i"), drawn);
    }
}

// The names HarfBuzz gives the shaped glyphs of `text`.
std::string shaped(const model::Font& font, const std::string& text) {
    const auto bytes = compile::compile_master(font, font.masters[0].id);
    if (!bytes) return "compile failed: " + bytes.error().message_in(false);
    test::TempDir dir;
    test::write_file(dir / "f.ttf", std::string(bytes->begin(), bytes->end()));
    const auto r = test::run_program({"/usr/bin/hb-shape", (dir / "f.ttf").string(), "--text=" + text,
                                      "--no-positions", "--no-clusters"});
    if (r.status != 0) return "hb-shape failed: " + r.err;
    std::string out = r.out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

TEST(CollideFix, AnswersTakeEffectInTheCompiledFont) {
    if (!std::filesystem::exists("/usr/bin/hb-shape")) GTEST_SKIP() << "hb-shape is not installed";
    auto f = fix_font();
    f.masters.pop_back();  // one master is enough for the compiled font
    for (auto& g : f.glyphs) g.layers.erase("m02");
    ASSERT_EQ(shaped(f, "fi To"), "[f|i|space|T|o]");
    const auto plain_names = names(f);

    collide::set_fix(f, "f", "i", FixKind::Ligature);
    collide::set_fix(f, "T", "o", FixKind::Alternate);
    EXPECT_EQ(shaped(f, "fi To"), "[f_i|space|T.short|o]");

    collide::set_fix(f, "f", "i", std::nullopt);
    collide::set_fix(f, "T", "o", std::nullopt);
    EXPECT_EQ(shaped(f, "fi To"), "[f|i|space|T|o]");
    EXPECT_EQ(names(f), plain_names);  // the untouched glyphs are gone

    // A composite f_i drawn before the answer survives it and keeps shaping as a ligature
    // while the answer stands.
    auto& lig = test::add(f, "f_i");
    lig.layers["m01"].width = 520;
    lig.layers["m01"].components = {test::component("f"), test::component("i", 270)};
    collide::set_fix(f, "f", "i", FixKind::Ligature);
    EXPECT_EQ(shaped(f, "fi"), "[f_i]");
    collide::set_fix(f, "f", "i", std::nullopt);
    EXPECT_TRUE(f.glyph("f_i"));
    EXPECT_EQ(shaped(f, "fi"), "[f|i]");
}

}  // namespace
}  // namespace quillery
