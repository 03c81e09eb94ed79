// Smart components of .glyphs sources: their axes, poles and values read in both formats,
// drawn as the interpolation of the poles in every road (the canvas path, the variable font,
// a static instance, the OTF), refused where they cannot be drawn, and kept through the
// .glyphs export and the project file.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H

#include <array>
#include <cmath>
#include <filesystem>
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "core/compile/compile.h"
#include "core/glyphs/glyphs.h"
#include "core/interp/interp.h"
#include "core/lang/lang.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/project/project.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

// A rectangle from the origin, as a format 3 path and a format 2 path.
std::string rect3(int w, int h) { return fmt::format("{{closed = 1; nodes = ((0,0,l),({0},0,l),({0},{1},l),(0,{1},l));}}", w, h); }
std::string rect2(int w, int h) {
    return fmt::format("{{closed = 1; nodes = (\"0 0 LINE\", \"{0} 0 LINE\", \"{0} {1} LINE\", \"0 {1} LINE\");}}", w, h);
}

// Two masters (wght 100 and 900) and the smart glyph `_smart-bar`: Length 0…100 widens it,
// Height 0…50 raises it, each by a pole layer beside each master's own layer. `bar` names it
// with Length 25 and Height 40 in the light master, Length 75 (Height unstated) in the bold one.
std::string smart_font_v3() {
    return fmt::format(R"({{
.formatVersion = 3;
axes = ({{name = Weight; tag = wght;}});
familyName = "Smart Test";
fontMaster = ({{id = A; name = Light; axesValues = (100);}}, {{id = B; name = Bold; axesValues = (900);}});
glyphs = (
{{glyphname = "_smart-bar"; export = 0; layers = (
  {{layerId = A; partSelection = {{Length = 1; Height = 1;}}; shapes = ({}); width = 100;}},
  {{layerId = L1; associatedMasterId = A; name = long; partSelection = {{Length = 2; Height = 1;}}; shapes = ({}); width = 100;}},
  {{layerId = T1; associatedMasterId = A; name = tall; partSelection = {{Length = 1; Height = 2;}}; shapes = ({}); width = 100;}},
  {{layerId = B; partSelection = {{Length = 1; Height = 1;}}; shapes = ({}); width = 100;}},
  {{layerId = L2; associatedMasterId = B; name = long; partSelection = {{Length = 2; Height = 1;}}; shapes = ({}); width = 100;}},
  {{layerId = T2; associatedMasterId = B; name = tall; partSelection = {{Length = 1; Height = 2;}}; shapes = ({}); width = 100;}}
);
partsSettings = ({{bottomName = Short; bottomValue = 0; name = Length; topName = Long; topValue = 100;}}, {{bottomValue = 0; name = Height; topValue = 50;}});
}},
{{glyphname = bar; unicode = 65; layers = (
  {{layerId = A; shapes = ({{piece = {{Length = 25; Height = 40;}}; pos = (10,0); ref = "_smart-bar";}}); width = 300;}},
  {{layerId = B; shapes = ({{piece = {{Length = 75;}}; pos = (10,0); ref = "_smart-bar";}}); width = 300;}}
);}}
);
instances = ({{name = Medium; axesValues = (500);}});
unitsPerEm = 1000;
}})",
                       rect3(100, 10), rect3(200, 10), rect3(100, 60), rect3(100, 30), rect3(300, 30), rect3(100, 80));
}

// The same font in format 2: the poles in the layers' user data, the values in `piece`.
std::string smart_font_v2() {
    return fmt::format(R"({{
customParameters = ({{name = Axes; value = ({{Name = Weight; Tag = wght;}});}});
familyName = "Smart Test";
fontMaster = ({{id = A; weightValue = 100; custom = Light;}}, {{id = B; weightValue = 900; custom = Bold;}});
glyphs = (
{{glyphname = "_smart-bar"; export = 0; layers = (
  {{layerId = A; paths = ({}); userData = {{PartSelection = {{Length = 1; Height = 1;}};}}; width = 100;}},
  {{layerId = L1; associatedMasterId = A; name = long; paths = ({}); userData = {{PartSelection = {{Length = 2; Height = 1;}};}}; width = 100;}},
  {{layerId = T1; associatedMasterId = A; name = tall; paths = ({}); userData = {{PartSelection = {{Length = 1; Height = 2;}};}}; width = 100;}},
  {{layerId = B; paths = ({}); userData = {{PartSelection = {{Length = 1; Height = 1;}};}}; width = 100;}},
  {{layerId = L2; associatedMasterId = B; name = long; paths = ({}); userData = {{PartSelection = {{Length = 2; Height = 1;}};}}; width = 100;}},
  {{layerId = T2; associatedMasterId = B; name = tall; paths = ({}); userData = {{PartSelection = {{Length = 1; Height = 2;}};}}; width = 100;}}
);
partsSettings = ({{name = Length; bottomName = Short; bottomValue = 0; topName = Long; topValue = 100;}}, {{name = Height; bottomValue = 0; topValue = 50;}});
}},
{{glyphname = bar; unicode = 0041; layers = (
  {{layerId = A; components = ({{name = "_smart-bar"; piece = {{Length = 25; Height = 40;}}; transform = "{{1, 0, 0, 1, 10, 0}}";}}); width = 300;}},
  {{layerId = B; components = ({{name = "_smart-bar"; piece = {{Length = 75;}}; transform = "{{1, 0, 0, 1, 10, 0}}";}}); width = 300;}}
);}}
);
instances = ({{name = Medium; interpolationWeight = 500;}});
unitsPerEm = 1000;
}})",
                       rect2(100, 10), rect2(200, 10), rect2(100, 60), rect2(100, 30), rect2(300, 30), rect2(100, 80));
}

using Box = std::array<double, 4>;  // x0, y0, x1, y1

Box box_of(const geom::BezPath& path) {
    const geom::Rect r = geom::bbox(path);
    return {r.x0, r.y0, r.x1, r.y1};
}

// The box of the glyph of `ch` in a binary, at a design location on its first axis when given.
std::optional<Box> binary_box(const compile::Bytes& font, char32_t ch, std::optional<double> wght = std::nullopt) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return std::nullopt;
    std::optional<Box> out;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(lib, font.data(), static_cast<FT_Long>(font.size()), 0, &face) == 0) {
        if (wght) {
            FT_Fixed coord = static_cast<FT_Fixed>(*wght * 65536.0);
            FT_Set_Var_Design_Coordinates(face, 1, &coord);
        }
        const FT_UInt gi = FT_Get_Char_Index(face, ch);
        if (gi != 0 && FT_Load_Glyph(face, gi, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0) {
            FT_BBox b;
            FT_Outline_Get_CBox(&face->glyph->outline, &b);
            out = Box{double(b.xMin), double(b.yMin), double(b.xMax), double(b.yMax)};
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return out;
}

void expect_box(const std::optional<Box>& got, const Box& want, double tolerance, const std::string& what) {
    ASSERT_TRUE(got) << what;
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR((*got)[i], want[i], tolerance) << what << " [" << i << "]";
}

// Light: 100 + 25 % of 100 wide, 10 + 80 % of 50 high; Bold: 100 + 75 % of 200 wide, as high as
// its own layer; both placed 10 units right.
constexpr Box kLight{10, 0, 135, 50};
constexpr Box kBold{10, 0, 260, 30};

TEST(GlyphsSmart, BothFormatsReadTheSameAxesPolesAndValues) {
    auto three = glyphs::import_text(smart_font_v3(), "/tmp/Smart.glyphs");
    ASSERT_TRUE(three) << three.error();
    auto two = glyphs::import_text(smart_font_v2(), "/tmp/Smart.glyphs");
    ASSERT_TRUE(two) << two.error();
    for (const model::Font* f : {&*three, &*two}) {
        const model::Glyph* smart = f->glyph("_smart-bar");
        ASSERT_NE(smart, nullptr);
        ASSERT_EQ(smart->smart.axes.size(), 2u);
        EXPECT_EQ(smart->smart.axes[0], (model::SmartAxis{"Length", 0, 100, "Short", "Long"}));
        EXPECT_EQ(smart->smart.axes[1], (model::SmartAxis{"Height", 0, 50, "", ""}));
        ASSERT_EQ(smart->smart.layers.size(), 4u);
        EXPECT_EQ(smart->smart.layers[0].master, "m01");
        EXPECT_EQ(smart->smart.layers[0].name, "long");
        EXPECT_EQ(smart->smart.layers[0].selection, (model::NameMap<std::uint8_t>{{"Height", 1}, {"Length", 2}}));
        EXPECT_EQ(smart->smart.layers[3].master, "m02");
        EXPECT_EQ(smart->smart.selection.size(), 2u);
        EXPECT_EQ(f->glyph("bar")->layers.at("m01").components.at(0).piece, (model::NameMap<double>{{"Height", 40}, {"Length", 25}}));
        EXPECT_EQ(f->glyph("bar")->layers.at("m02").components.at(0).piece, (model::NameMap<double>{{"Length", 75}}));
    }
    EXPECT_EQ(three->glyph("_smart-bar")->smart, two->glyph("_smart-bar")->smart);
}

TEST(GlyphsSmart, EveryRoadDrawsThePolesAtThePieceValues) {
    auto font = glyphs::import_text(smart_font_v3(), "/tmp/Smart.glyphs");
    ASSERT_TRUE(font) << font.error();
    // The canvas's path of the glyph, in each master.
    expect_box(box_of(font->glyph_path("bar", "m01")), kLight, 1e-9, "canvas, Light");
    expect_box(box_of(font->glyph_path("bar", "m02")), kBold, 1e-9, "canvas, Bold");
    // Drawn in for the export: contours in place of the component, in each master.
    auto drawn = interp::smart_drawn(*font);
    ASSERT_TRUE(drawn);
    for (const auto& [key, want] : {std::pair{"m01", kLight}, std::pair{"m02", kBold}}) {
        const model::Layer& l = drawn->glyph("bar")->layers.at(key);
        EXPECT_TRUE(l.components.empty()) << key;
        ASSERT_EQ(l.contours.size(), 1u) << key;
        expect_box(box_of(l.contours[0].path()), want, 1e-9, std::string("drawn in, ") + key);
    }
    // The variable font at both masters, a static instance half way, and each master's OTF.
    auto variable = compile::compile(*font);
    ASSERT_TRUE(variable) << variable.error().message_in(false);
    expect_box(binary_box(*variable, U'A', 100), kLight, 0, "variable, Light");
    expect_box(binary_box(*variable, U'A', 900), kBold, 0, "variable, Bold");
    expect_box(binary_box(*variable, U'A', 500), {10, 0, 197.5, 40}, 0.5, "variable, Medium");
    auto medium = compile::compile_instance(*font, font->instances.at(0));
    ASSERT_TRUE(medium) << medium.error().message_in(false);
    expect_box(binary_box(*medium, U'A'), {10, 0, 197.5, 40}, 0.5, "static Medium");
    for (const auto& [key, want] : {std::pair{"m01", kLight}, std::pair{"m02", kBold}}) {
        auto otf = compile::compile_master_otf(*font, key);
        ASSERT_TRUE(otf) << otf.error().message_in(false);
        expect_box(binary_box(*otf, U'A'), want, 0, std::string("OTF ") + key);
    }
}

// An intermediate layer of the glyph that names the smart glyph: the smart glyph's own drawing
// and each of its poles are interpolated there from the masters, then at the piece values.
TEST(GlyphsSmart, IntermediateLayersDrawThePolesInterpolatedThere) {
    auto font = glyphs::import_text(smart_font_v3(), "/tmp/Smart.glyphs");
    ASSERT_TRUE(font) << font.error();
    model::Layer between = font->glyph("bar")->layers.at("m01");
    between.components.at(0).piece = {{"Length", 50}, {"Height", 10}};
    font->glyph("bar")->layers.emplace(model::brace_key({{"wght", 500}}), between);
    // Half way the smart glyph is 100 × 20, its Length pole 250 wide and its Height pole 70 high.
    auto drawn = interp::smart_drawn(*font);
    ASSERT_TRUE(drawn);
    const model::Layer& l = drawn->glyph("bar")->layers.at(model::brace_key({{"wght", 500}}));
    ASSERT_EQ(l.contours.size(), 1u);
    expect_box(box_of(l.contours[0].path()), {10, 0, 10 + 100 + 0.5 * 150, 20 + 0.2 * 50}, 1e-9, "intermediate");
}

// The interpolation itself on one smart glyph of two axes whose poles include the corner of
// both: own 100 × 10, Length pole 200 × 10, Height pole 100 × 60, corner 300 × 100. As a model
// with masters at the corners, the width is 100 + 100 l + 100 l h and the height
// 10 + 50 h + 40 l h at the axis positions l and h (0 … 1).
TEST(GlyphsSmart, PolesInterpolateAsMastersAtTheCornersOfTheAxes) {
    auto rect = [](double w, double h) {
        model::Layer l;
        model::Contour c;
        c.closed = true;
        for (auto [x, y] : {std::pair{0.0, 0.0}, {w, 0.0}, {w, h}, {0.0, h}}) c.nodes.push_back({x, y, model::NodeKind::Line});
        l.contours.push_back(c);
        l.width = w;
        return l;
    };
    model::Glyph g = model::Glyph::make("_smart");
    g.smart.axes = {{"Length", 0, 100, "", ""}, {"Height", 50, 0, "", ""}};  // Height runs downwards
    g.layers["m"] = rect(100, 10);
    g.smart.selection["m"] = {{"Length", 1}, {"Height", 1}};
    g.smart.layers = {{"m", "long", {{"Length", 2}}, rect(200, 10)},
                      {"m", "tall", {{"Height", 2}}, rect(100, 60)},
                      {"m", "both", {{"Length", 2}, {"Height", 2}}, rect(300, 100)},
                      {"m", "again", {{"Length", 2}, {"Height", 1}}, rect(999, 999)}};  // a second pole at one corner: skipped
    struct Case {
        model::NameMap<double> piece;
        double width, height;
    };
    const Case cases[] = {
        {{}, 100, 10},                                // no value: the master's own drawing
        {{{"Length", 0}, {"Height", 50}}, 100, 10},   // both at the bottom
        {{{"Length", 100}, {"Height", 0}}, 300, 100}, // both at the top: the corner
        {{{"Length", 50}, {"Height", 25}}, 175, 45},
        {{{"Length", 250}, {"Height", 80}}, 200, 10}, // past the ends: held at them
        {{{"Height", 25}}, 100, 35},
    };
    for (const auto& c : cases) {
        auto d = model::smart_drawing(g, "m", c.piece);
        ASSERT_TRUE(d);
        const geom::Rect r = geom::bbox(d->contours.at(0).path());
        EXPECT_DOUBLE_EQ(r.x1, c.width) << fmt::format("{}", c.piece);
        EXPECT_DOUBLE_EQ(r.y1, c.height) << fmt::format("{}", c.piece);
        EXPECT_DOUBLE_EQ(d->width, c.width) << fmt::format("{}", c.piece);
    }
    // A master layer at the top pole: its values count down to the other pole.
    model::Glyph top = model::Glyph::make("_top");
    top.smart.axes = {{"Length", 0, 100, "", ""}};
    top.layers["m"] = rect(200, 10);
    top.smart.selection["m"] = {{"Length", 2}};
    top.smart.layers = {{"m", "short", {{"Length", 1}}, rect(100, 10)}};
    EXPECT_DOUBLE_EQ(model::smart_drawing(top, "m", {{"Length", 25}})->width, 125);
    // An axis no layer varies draws the master's own layer along it.
    top.smart.layers.clear();
    EXPECT_DOUBLE_EQ(model::smart_drawing(top, "m", {{"Length", 25}})->width, 200);
    // A pole that does not interpolate with the master's layer: none.
    top.smart.layers = {{"m", "short", {{"Length", 1}}, model::Layer{}}};
    EXPECT_FALSE(model::smart_drawing(top, "m", {{"Length", 25}}));
}

TEST(GlyphsSmart, WrittenBackAndSavedWithEverySetting) {
    auto font = glyphs::import_text(smart_font_v3(), "/tmp/Smart.glyphs");
    ASSERT_TRUE(font) << font.error();
    auto again = glyphs::import_text(glyphs::to_text(*font), "/tmp/Smart.glyphs");
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(again->glyph("_smart-bar")->smart, font->glyph("_smart-bar")->smart);
    EXPECT_EQ(again->glyph("_smart-bar")->layers, font->glyph("_smart-bar")->layers);
    EXPECT_EQ(again->glyph("bar")->layers, font->glyph("bar")->layers);
    auto text = project::to_json(*font);
    ASSERT_TRUE(text) << text.error();
    auto saved = project::from_json(*text);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(saved->glyph("_smart-bar")->smart, font->glyph("_smart-bar")->smart);
    EXPECT_EQ(saved->glyph("bar")->layers, font->glyph("bar")->layers);
    EXPECT_EQ(project::to_json(*saved).value(), *text);
}

TEST(GlyphsSmart, RefusesComponentsItCannotDraw) {
    struct Case {
        std::string from, to, message;
    };
    const Case cases[] = {
        {"piece = {Length = 75;}", "piece = {Length = 75; Width = 3;}",
         "Bad smart component '_smart-bar' in glyph 'bar': layer 'Bold': '_smart-bar' has no axis 'Width'"},
        {"piece = {Length = 75;}; pos = (10,0); ref = \"_smart-bar\"", "piece = {Length = 75;}; pos = (10,0); ref = \"_smart-gone\"",
         "Bad smart component '_smart-gone' in glyph 'bar': layer 'Bold': no glyph '_smart-gone'"},
        {"piece = {Length = 75;}", "piece = {Length = long;}",
         "Bad smart component '_smart-bar' in glyph 'bar': layer 'Bold': the value of axis 'Length' is no number"},
    };
    for (const auto& c : cases) {
        std::string text = smart_font_v3();
        const auto at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, c.from.size(), c.to);
        auto r = glyphs::import_text(text, "/tmp/Smart.glyphs");
        ASSERT_FALSE(r) << c.to;
        EXPECT_EQ(r.error().message_in(true), c.message);
    }
}

// Noto Sans Bengali: the i-matra's lengths and m_d_ra name the smart glyphs with their values;
// each outline is checked against the definition read from the files themselves: each pole
// layer of the master's adds its difference from the master's layer in proportion to the value
// on its axis (every pole here differs from the master's layer on one axis).
TEST(GlyphsSmartCorpus, BengaliLengthsFollowTheirValuesInEveryMaster) {
    const fs::path package = test::corpus_dir() / "noto-sans-bengali" / "NotoSansBengali.glyphspackage";
    if (!fs::exists(package)) GTEST_SKIP() << "no corpus";
    auto font = glyphs::import(package.string());
    ASSERT_TRUE(font) << font.error();
    auto drawn = interp::smart_drawn(*font);
    ASSERT_TRUE(drawn);
    std::size_t users = 0, layers = 0;
    for (const model::Glyph& g : font->glyphs) {
        bool uses = false;
        for (const auto& [key, layer] : g.layers)
            for (const model::Component& c : layer.components) {
                const model::Glyph* base = font->glyph(c.base);
                if (!base || !base->smart.varies()) continue;
                uses = true;
                ++layers;
                // The expected drawing from the smart glyph's layers in this master.
                const model::Layer& own = base->layers.at(key);
                model::Layer want = own;
                for (const model::SmartLayer& pole : base->smart.layers) {
                    if (pole.master != key) continue;
                    const model::SmartAxis* axis = nullptr;
                    for (const auto& a : base->smart.axes) {
                        auto p = pole.selection.find(a.name);
                        const auto* s = model::smart_selection(*base, key);
                        const int own_pole = s && s->contains(a.name) ? s->at(a.name) : 1;
                        if (p != pole.selection.end() && p->second != own_pole) axis = &a;
                    }
                    ASSERT_NE(axis, nullptr) << base->name << " " << pole.name;
                    const double v = c.piece.contains(axis->name) ? c.piece.at(axis->name) : axis->bottom;
                    const double t = std::clamp((v - axis->bottom) / (axis->top - axis->bottom), 0.0, 1.0);
                    for (std::size_t ci = 0; ci < want.contours.size(); ++ci)
                        for (std::size_t ni = 0; ni < want.contours[ci].nodes.size(); ++ni) {
                            want.contours[ci].nodes[ni].x += t * (pole.layer.contours[ci].nodes[ni].x - own.contours[ci].nodes[ni].x);
                            want.contours[ci].nodes[ni].y += t * (pole.layer.contours[ci].nodes[ni].y - own.contours[ci].nodes[ni].y);
                        }
                }
                // The drawn layer holds the component's contours after the glyph's own.
                const model::Layer& got = drawn->glyph(g.name)->layers.at(key);
                ASSERT_GE(got.contours.size(), want.contours.size()) << g.name << " " << key;
                const std::size_t first = got.contours.size() - want.contours.size();
                for (std::size_t ci = 0; ci < want.contours.size(); ++ci) {
                    const auto& gn = got.contours[first + ci].nodes;
                    const auto& wn = want.contours[ci].nodes;
                    ASSERT_EQ(gn.size(), wn.size()) << g.name << " " << key;
                    for (std::size_t ni = 0; ni < wn.size(); ++ni) {
                        const geom::Point p = c.xform.apply(wn[ni].pos());
                        EXPECT_NEAR(gn[ni].x, p.x, 1e-6) << g.name << " " << key << " node " << ni;
                        EXPECT_NEAR(gn[ni].y, p.y, 1e-6) << g.name << " " << key << " node " << ni;
                    }
                }
            }
        if (uses) ++users;
    }
    // 21 glyph files of the package name them; seven of those (iMatra-beng.ttaAlt1 … 5,
    // .tthaAlt1 and 2) only in their layers' backgrounds, which the import leaves out: their
    // layers are drawn as contours of their own.
    EXPECT_EQ(users, 14u);
    EXPECT_EQ(layers, 14u * font->masters.size());
    // The i-matra's lengths in the default master: a longer value draws a wider glyph, where
    // every length was drawn at one width.
    const std::string m = font->masters.front().id;
    std::map<double, double> width_by_length;
    for (const model::Glyph& g : font->glyphs) {
        if (!g.name.starts_with("iMatra-beng") || !g.layers.contains(m) || g.layers.at(m).components.size() != 1) continue;
        const model::Component& c = g.layers.at(m).components[0];
        if (!c.piece.contains("Length")) continue;
        width_by_length[c.piece.at("Length")] = geom::bbox(drawn->glyph_path(g.name, m)).width();
    }
    EXPECT_GE(width_by_length.size(), 13u);
    for (auto it = width_by_length.begin(); std::next(it) != width_by_length.end(); ++it)
        EXPECT_LT(it->second, std::next(it)->second) << it->first;
    // The .glyphs export keeps every setting.
    auto again = glyphs::import_text(glyphs::to_text(*font), (package.parent_path() / "again.glyphs").string());
    ASSERT_TRUE(again) << again.error();
    for (const model::Glyph& g : font->glyphs) {
        const model::Glyph* h = again->glyph(g.name);
        ASSERT_NE(h, nullptr) << g.name;
        EXPECT_EQ(h->smart, g.smart) << g.name;
        for (const auto& [key, layer] : g.layers)
            for (std::size_t i = 0; i < layer.components.size(); ++i)
                EXPECT_EQ(h->layers.at(key).components.at(i).piece, layer.components[i].piece) << g.name << " " << key;
    }
}

}  // namespace
}  // namespace quillery
