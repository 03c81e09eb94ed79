// The OpenType road on small fonts: layer outlines (open and short contours, component depth),
// glyphs the model lacks, instances, and a font without a master.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <fmt/format.h>

#include "core/compile/compile.h"
#include "core/files/files.h"
#include "core/demo/demo.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/sfnt/sfnt.h"
#include "core/ufo/ufo.h"
#include "model_test_util.h"
#include "support/test_support.h"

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

// A charstring holds at most 65,535 bytes: a glyph whose outline needs more is refused by name,
// never written into a font its readers refuse; one just under the limit is written whole.
TEST(CompileOtf, AnOutlinePastTheCharstringLimitIsRefusedByName) {
    // A closed contour of `n` nodes on a zigzag within 16 bits, every `step`-th on the curve (a
    // curve point after an off-curve one: a quadratic segment).
    auto zigzag = [](int n, int step) {
        model::Contour c;
        c.closed = true;
        for (int i = 0; i < n; ++i) {
            const double x = i % 997, y = (i % 2) * 700 + (i % 7) * 13;
            const auto kind = step == 1 ? model::NodeKind::Line : model::NodeKind::Curve;
            c.nodes.push_back(i % step == 0 ? test::on(x, y, kind) : test::off(x, y));
        }
        return c;
    };
    struct Case {
        const char* what;
        int nodes, step;
        bool refused;
    };
    const Case cases[] = {
        {"50,000 lines", 50000, 1, true},
        {"10,000 quadratic off-curve points", 20000, 2, true},
        {"2,000 lines", 2000, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model::Font font;
        const std::string m = font.masters.front().id;
        test::add(font, "a").layers[m].contours.push_back(test::square(0, 0, 100));
        auto& big = test::add(font, "big");
        big.layers[m].contours.push_back(zigzag(c.nodes, c.step));
        big.layers[m].width = 600;
        font.reindex();
        auto otf = compile::compile_master_otf(font, m);
        if (c.refused) {
            ASSERT_FALSE(otf);
            EXPECT_EQ(otf.error().kind, compile::Error::Kind::charstring_too_long);
            EXPECT_EQ(otf.error().glyph, "big");
            EXPECT_NE(otf.error().message_in(true).find("CFF charstring"), std::string::npos) << otf.error();
            continue;
        }
        ASSERT_TRUE(otf) << otf.error();
        if (!std::filesystem::exists("/usr/bin/ots-sanitize")) continue;
        test::TempDir dir;
        ASSERT_TRUE(files::write_atomic(dir / "f.otf", std::string_view(reinterpret_cast<const char*>(otf->data()), otf->size())));
        const auto ots = test::run_program({"/usr/bin/ots-sanitize", (dir / "f.otf").string(), (dir / "out.otf").string()});
        EXPECT_EQ(ots.status, 0) << ots.out << ots.err;
    }
}

// A charstring's stem hints stay within the 48 operands a Type 2 interpreter holds, the advance
// included: a UFO whose "A" is one closed contour of 3,000 straight segments (a band stepping
// up and down, 30 horizontal stems of one width at 30 heights) and whose "Aacute" is "A" with
// "acutecomb" builds an OpenType font ots-sanitize passes, whichever glyph takes an advance
// of its own, and every glyph keeps its outline.
TEST(CompileOtf, StemHintsStayWithinTheArgumentStack) {
    if (!std::filesystem::exists("/usr/bin/ots-sanitize")) GTEST_SKIP() << "ots-sanitize missing";
    test::TempDir dir;
    const auto ufo = dir / "Band.ufo";
    // The band: along the bottom in 750 steps of 20 units, each at its height (30 heights, 10
    // apart), then back along the top 100 units above: two segments a step each way.
    std::string points;
    auto point = [&](int x, int y) { points += fmt::format("<point x=\"{}\" y=\"{}\" type=\"line\"/>", x, y); };
    constexpr int steps = 750;
    for (int i = 0; i < steps; ++i) point(i * 20, (i % 30) * 10), point(i * 20 + 20, (i % 30) * 10);
    for (int i = steps; i-- > 0;) point(i * 20 + 20, (i % 30) * 10 + 100), point(i * 20, (i % 30) * 10 + 100);
    auto glif = [](const char* name, const char* code, int width, const std::string& outline) {
        return fmt::format("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<glyph name=\"{}\" format=\"2\"><advance width=\"{}\"/>{}"
                           "<outline>{}</outline></glyph>\n",
                           name, width, *code ? fmt::format("<unicode hex=\"{}\"/>", code) : "", outline);
    };
    std::filesystem::create_directories(ufo / "glyphs");
    test::write_file(ufo / "metainfo.plist", test::plist_file("<dict><key>formatVersion</key><integer>3</integer></dict>"));
    test::write_file(ufo / "fontinfo.plist", test::plist_file("<dict><key>familyName</key><string>Band</string><key>unitsPerEm</key>"
                                                   "<integer>1000</integer></dict>"));
    test::write_file(ufo / "glyphs" / "A_.glif", glif("A", "0041", 15000, "<contour>" + points + "</contour>"));
    test::write_file(ufo / "glyphs" / "acutecomb.glif",
                     glif("acutecomb", "0301", 0,
                          "<contour><point x=\"-50\" y=\"800\" type=\"line\"/><point x=\"50\" y=\"900\" type=\"line\"/>"
                          "<point x=\"0\" y=\"800\" type=\"line\"/></contour>"));
    test::write_file(ufo / "glyphs" / "A_acute.glif",
                     glif("Aacute", "00C1", 15000, "<component base=\"A\"/><component base=\"acutecomb\" xOffset=\"7500\"/>"));
    // The advance most glyphs share is left out of their charstrings: with three glyphs of
    // 15,000 units the band's charstring starts with no advance, with one it starts with its own.
    for (const int space_count : {1, 3}) {
        SCOPED_TRACE(space_count);
        std::string contents = "<key>A</key><string>A_.glif</string><key>Aacute</key><string>A_acute.glif</string>"
                               "<key>acutecomb</key><string>acutecomb.glif</string>";
        for (int k = 0; k < space_count; ++k) {
            contents += fmt::format("<key>space{}</key><string>space{}.glif</string>", k, k);
            test::write_file(ufo / "glyphs" / fmt::format("space{}.glif", k),
                             glif(fmt::format("space{}", k).c_str(), "", space_count == 1 ? 300 : 15000, ""));
        }
        test::write_file(ufo / "glyphs" / "contents.plist", test::plist_file("<dict>" + contents + "</dict>"));
        auto font = ufo::import_ufo(ufo.string());
        ASSERT_TRUE(font) << font.error();
        auto otf = compile::compile_master_otf(*font, font->masters.front().id);
        ASSERT_TRUE(otf) << otf.error();
        const auto path = dir / "Band.otf";
        ASSERT_TRUE(files::write_atomic(path, std::string_view(reinterpret_cast<const char*>(otf->data()), otf->size())));
        const auto ots = test::run_program({"/usr/bin/ots-sanitize", path.string(), (dir / "out.otf").string()});
        EXPECT_EQ(ots.status, 0) << ots.out << ots.err;
        auto compiled = sfnt::Compiled::create(*otf);
        ASSERT_TRUE(compiled);
        const auto& names = compiled->glyph_names();
        for (const char* name : {"A", "Aacute"}) {
            const auto at = std::find(names.begin(), names.end(), name);
            ASSERT_NE(at, names.end()) << name;
            const auto outline = compiled->outline(static_cast<unsigned>(at - names.begin()));
            EXPECT_GE(outline.size(), 3000u) << name;
        }
    }
}

// The font an instance is built from is refused, as every build is, with a typed error.
TEST(CompileOtf, AnInstanceOfMastersThatCannotInterpolateIsRefusedTyped) {
    using K = compile::Error::Kind;
    auto two_masters = [](double first, double second) {
        model::Font font;
        font.axes.push_back({"wght", "Weight", 100, 400, 900});
        font.masters.front().location = {{"wght", first}};
        model::Master bold = font.masters.front();
        bold.id = "m02";
        bold.name = "Bold";
        bold.location = {{"wght", second}};
        font.masters.push_back(bold);
        return font;
    };
    model::Font none;
    none.masters.clear();
    struct Case {
        const char* what;
        model::Font font;
        K kind;
    };
    const Case cases[] = {
        {"no master", none, K::no_master},
        {"no master at the default", two_masters(100, 900), K::no_default_master},
        {"two masters at one place", two_masters(400, 400), K::same_location},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto made = compile::instance_font(c.font, model::Instance{"I", {{"wght", 500}}});
        ASSERT_FALSE(made);
        EXPECT_EQ(made.error().kind, c.kind);
        auto built = compile::compile_instance(c.font, model::Instance{"I", {{"wght", 500}}});
        ASSERT_FALSE(built);
        EXPECT_EQ(built.error(), made.error());
    }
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
