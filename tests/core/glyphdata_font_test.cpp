// Glyph data applied to fonts: composites, default anchors, marks, requests, languages,
// ligatures and alternates.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "core/align/align.h"
#include "core/edit/edit.h"
#include "core/glyphdata/glyphdata.h"
#include "core/glyphdata/langues/langues.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::glyphdata {
namespace {

using model::Anchor;
using ::testing::ElementsAre;

// A font without glyphs whose one master has x height 500, cap height 700, ascender 800.
model::Font empty_font() { return model::Font{}; }

// Adds (or replaces) a glyph whose layer in every master is one rectangle of ink.
std::size_t add_box(model::Font& font, const std::string& name, std::optional<std::uint32_t> code, double x0, double y0,
                    double x1, double y1, double width, std::vector<Anchor> anchors = {}) {
    std::size_t index = font.add_glyph(model::Glyph::make(name, code));
    for (const model::Master& m : font.masters) {
        model::Layer layer;
        layer.width = width;
        layer.contours.push_back(edit::rect(x0, y0, x1, y1));
        layer.anchors = anchors;
        font.glyphs[index].layers[m.id] = layer;
    }
    return index;
}

const model::Layer& layer(const model::Font& font, std::string_view glyph, const std::string& id = "m01") {
    return font.glyph(glyph)->layers.at(id);
}

std::vector<std::string> bases(const model::Layer& l) {
    std::vector<std::string> out;
    for (const auto& c : l.components) out.push_back(c.base);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Scripts and categories of glyphs

TEST(GlyphClass, ScriptAndCategoryFromNames) {
    const std::tuple<const char*, Script, Category> cases[] = {
        {"acutecomb", Script::Common, Category::Mark},  // reads as U+0301
        {"xyzcomb", Script::Other, Category::Mark},      // reads as nothing, but ends in "comb"
        {"foo", Script::Other, Category::Other},
        {"f_i", Script::Latin, Category::Other},
        // A ligature named with its script's suffix: its parts carry it, "k" is "k-beng".
        {"k_ssa-beng", Script::Other, Category::Other},
        {"_part", Script::Other, Category::Other},
        {"a.sc", Script::Latin, Category::Lowercase},
        {"Iishort-cy", Script::Cyrillic, Category::Uppercase},
        {"uniD800", Script::Other, Category::Other},
    };
    for (auto [name, script_, category_] : cases) {
        const model::Glyph g = model::Glyph::make(name);
        EXPECT_EQ(script(g), script_) << name;
        EXPECT_EQ(category(g), category_) << name;
    }
    // The first code point wins over the name.
    const model::Glyph g = model::Glyph::make("foo", 0x0416);
    EXPECT_EQ(script(g), Script::Cyrillic);
    EXPECT_EQ(category(g), Category::Uppercase);
}

// ---------------------------------------------------------------------------------------------
// Default anchors

TEST(DefaultAnchors, ByCategoryAndMetrics) {
    model::Font font = empty_font();
    add_box(font, "A", 'A', 20, 0, 620, 700, 640);
    add_box(font, "b", 'b', 50, 0, 450, 740, 500);
    add_box(font, "d", 'd', 50, 0, 450, 820, 500);
    add_box(font, "h", 'h', 50, 0, 450, 560, 500);
    add_box(font, "acutecomb", 0x0301, -80, 520, 80, 700, 0);
    add_box(font, "horncomb", 0x031B, 10, 450, 60, 520, 0);
    add_box(font, "uni0323", 0x0323, -20, -120, 20, -80, 0);  // the dot below under another name
    add_box(font, "cedillacomb", 0x0327, -30, -200, 50, 0, 0);
    add_box(font, "ogonekcomb", 0x0328, -40, -200, 60, 10, 0);
    add_box(font, "tonos", 0x0384, 0, 500, 120, 700, 200);
    add_box(font, "O", 'O', 40, -10, 660, 710, 700);
    add_box(font, "one", '1', 40, 0, 400, 700, 500);
    font.add_glyph(model::Glyph::make("B", 'B'));  // empty, 600 wide
    font.add_glyph(model::Glyph::make("space", ' '));

    using V = std::vector<Anchor>;
    const std::pair<const char*, V> cases[] = {
        {"A", {{"top", 320, 700}, {"bottom", 320, 0}, {"ogonek", 620, 0}}},
        {"b", {{"top", 250, 740}, {"bottom", 250, 0}}},  // 740 > 500 + 0.4 × 200
        {"d", {{"top", 250, 800}, {"bottom", 250, 0}}},  // capped at the ascender
        {"h", {{"top", 250, 500}, {"bottom", 250, 0}}},
        {"acutecomb", {{"_top", 0, 500}, {"top", 0, 700}}},
        {"horncomb", {{"_topright", 10, 450}}},
        {"uni0323", {{"_top", 0, 500}, {"top", 0, -80}}},
        {"cedillacomb", {{"_bottom", 10, 0}, {"bottom", 10, -200}}},
        {"ogonekcomb", {{"_ogonek", 60, 0}, {"_bottom", 10, 0}, {"bottom", 10, -200}}},
        {"tonos", {{"_topleft", 120, 700}, {"_top", 60, 500}, {"top", 60, 700}}},
        {"O", {{"top", 350, 700}, {"bottom", 350, 0}, {"topright", 660, 700}, {"ogonek", 660, 0}}},
        {"B", {{"top", 300, 700}, {"bottom", 300, 0}}},
        {"one", {}},
        {"space", {}},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(default_anchors(font, *font.glyph(name), "m01"), expected) << name;
    EXPECT_TRUE(default_anchors(font, *font.glyph("A"), "m09").empty());
    model::Glyph layerless = model::Glyph::make("C", 'C');
    EXPECT_TRUE(default_anchors(font, layerless, "m01").empty());
}

TEST(DefaultAnchors, HalvesRoundAwayFromZero) {
    model::Font font = empty_font();
    add_box(font, "acutecomb", 0x0301, -81, 520, 0, 700.5, 0);
    EXPECT_EQ(default_anchors(font, *font.glyph("acutecomb"), "m01"),
              (std::vector<Anchor>{{"_top", -41, 500}, {"top", -41, 701}}));
}

// ---------------------------------------------------------------------------------------------
// Marks

model::Font font_with_drawn_vowels() {
    model::Font font = empty_font();
    add_box(font, "a", 'a', 40, 0, 460, 500, 500);
    add_box(font, "e", 'e', 40, 0, 460, 500, 500);
    add_box(font, "o", 'o', 40, 0, 460, 500, 500);
    return font;
}

TEST(MarksNeeded, CountsCharactersAndOrdersMarks) {
    model::Font font = font_with_drawn_vowels();
    const MarksNeeded needed = marks_needed(font, "m01");
    EXPECT_EQ(needed.characters, 26u);
    EXPECT_THAT(needed.marks, ElementsAre("acutecomb", "brevecomb", "circumflexcomb", "dieresiscomb", "gravecomb",
                                          "macroncomb", "ogonekcomb", "tildecomb", "caroncomb", "dotaccentcomb",
                                          "hungarumlautcomb", "ringcomb"));

    // A drawn accented letter no longer waits; an empty one still does.
    add_box(font, "aacute", 0xE1, 0, 0, 10, 10, 500);
    font.add_glyph(model::Glyph::make("eacute", 0xE9));
    EXPECT_EQ(marks_needed(font, "m01").characters, 25u);
    // A drawn mark is not missing any more.
    add_box(font, "acutecomb", 0x301, -50, 520, 50, 700, 0);
    const MarksNeeded after = marks_needed(font, "m01");
    EXPECT_EQ(after.characters, 23u);  // é and ó are complete now
    EXPECT_EQ(std::count(after.marks.begin(), after.marks.end(), "acutecomb"), 0);
    EXPECT_EQ(marks_needed(font, "m09").characters, 0u);
}

TEST(MarksFromSpacing, MakesCentredCombiningMarks) {
    model::Font font = empty_font();
    font.add_master("Bold", "m01");
    add_box(font, "acute", 0xB4, 100, 520, 200, 700, 300);
    font.glyphs.back().layers.erase("m02");  // the accent exists in the first master only
    add_box(font, "grave", 0x60, 100, 520, 200, 700, 300);
    const auto created = marks_from_spacing(font, {"acutecomb", "acutecomb", "caroncomb"});
    ASSERT_EQ(created.size(), 1u);
    const model::Glyph& mark = font.glyphs[created[0]];
    EXPECT_EQ(mark.name, "acutecomb");
    EXPECT_THAT(mark.unicodes, ElementsAre(0x301u));
    ASSERT_EQ(mark.layers.size(), 1u);
    const model::Layer& l = mark.layers.at("m01");
    EXPECT_EQ(l.width, 0);
    ASSERT_EQ(l.components.size(), 1u);
    EXPECT_EQ(l.components[0].base, "acute");
    EXPECT_EQ(l.components[0].xform, geom::Affine::translate(-150, 0));
    EXPECT_FALSE(l.components[0].aligned);
    EXPECT_EQ(l.anchors, (std::vector<Anchor>{{"_top", 0, 500}, {"top", 0, 700}}));
    // Already there (by name, or by character under another name): nothing more.
    EXPECT_TRUE(marks_from_spacing(font, {"acutecomb"}).empty());
    model::Font other = empty_font();
    add_box(other, "grave", 0x60, 100, 520, 200, 700, 300);
    add_box(other, "uni0300", 0x300, -50, 520, 50, 700, 0);
    EXPECT_TRUE(marks_from_spacing(other, {"gravecomb"}).empty());
    // An undrawn accent gives nothing.
    model::Font blank = empty_font();
    blank.add_glyph(model::Glyph::make("acute", 0xB4));
    EXPECT_TRUE(marks_from_spacing(blank, {"acutecomb"}).empty());
}

TEST(MarksFromSpacing, FindsTheAccentByCharacterAndLeavesTheCodePointTaken) {
    model::Font font = empty_font();
    add_box(font, "uni02DC", 0x2DC, 0, 600, 80, 660, 100);
    font.add_glyph(model::Glyph::make("tilde.case", 0x303));  // holds U+0303 under a name "tildecomb" does not resolve to
    font.glyphs.back().unicodes.clear();
    font.add_glyph(model::Glyph::make("weird", 0x303));
    font.glyphs.back().name = "weird";
    // U+0303 is taken by "weird", so "tildecomb" resolves to it: nothing to make.
    EXPECT_TRUE(marks_from_spacing(font, {"tildecomb"}).empty());
    font.glyphs.pop_back();
    font.reindex();
    const auto created = marks_from_spacing(font, {"tildecomb"});
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(font.glyphs[created[0]].layers.at("m01").components[0].base, "uni02DC");
    EXPECT_EQ(font.glyphs[created[0]].layers.at("m01").components[0].xform.e, -40);
}

// ---------------------------------------------------------------------------------------------
// Recipes in a font and composites

TEST(RecipeInFont, ResolvesNamesByCharacter) {
    model::Font font = empty_font();
    add_box(font, "e", 'e', 0, 0, 10, 10, 500);
    EXPECT_EQ(recipe_in_font(font, 0xE9), std::nullopt);  // no acute accent at all
    add_box(font, "uni0301", 0x301, 0, 0, 10, 10, 0);
    EXPECT_EQ(recipe_in_font(font, 0xE9), (std::vector<std::string>{"e", "uni0301"}));
    EXPECT_EQ(resolve_in_font(font, "acutecomb"), "uni0301");
    EXPECT_EQ(resolve_in_font(font, "e"), "e");
    EXPECT_EQ(resolve_in_font(font, "gravecomb"), std::nullopt);
    EXPECT_EQ(recipe_in_font(font, 'e'), std::nullopt);
}

// The worked build of é: x height 500, cap height 700, no anchors anywhere.
model::Font font_for_eacute() {
    model::Font font = empty_font();
    add_box(font, "e", 'e', 30, -10, 470, 510, 500);
    add_box(font, "acutecomb", 0x301, -80, 520, 80, 700, 0);
    return font;
}

TEST(BuildComposite, WorkedEacute) {
    model::Font font = font_for_eacute();
    const std::size_t index = add_box(font, "eacute", 0xE9, 0, 0, 100, 100, 123);  // previous drawing is discarded
    ASSERT_TRUE(build_composite(font, index));

    EXPECT_EQ(layer(font, "acutecomb").anchors, (std::vector<Anchor>{{"_top", 0, 500}, {"top", 0, 700}}));
    EXPECT_EQ(layer(font, "e").anchors, (std::vector<Anchor>{{"top", 250, 500}}));
    const model::Layer& l = layer(font, "eacute");
    EXPECT_EQ(bases(l), (std::vector<std::string>{"e", "acutecomb"}));
    EXPECT_EQ(l.components[0].xform, geom::Affine::identity());
    EXPECT_EQ(l.components[1].xform, geom::Affine::translate(250, 0));
    EXPECT_FALSE(l.components[1].aligned);
    EXPECT_EQ(l.width, 500);
    EXPECT_EQ(l.anchors, (std::vector<Anchor>{{"top", 250, 500}}));
    EXPECT_TRUE(l.contours.empty());

    // Building again changes nothing: the marks and the base already have their anchors.
    const model::Font before = font;
    ASSERT_TRUE(build_composite(font, index));
    EXPECT_EQ(font.glyphs, before.glyphs);

    // The same accent on an E whose designer placed "top" at (300, 700).
    add_box(font, "E", 'E', 40, 0, 560, 700, 600, {{"top", 300, 700}});
    const std::size_t e_acute = font.add_glyph(model::Glyph::make("Eacute", 0xC9));
    ASSERT_TRUE(build_composite(font, e_acute));
    EXPECT_EQ(layer(font, "Eacute").components[1].xform, geom::Affine::translate(300, 200));
}

TEST(BuildComposite, FromNameAndFromAnAccentNamedByItsCode) {
    model::Font font = empty_font();
    add_box(font, "e", 'e', 30, -10, 470, 510, 500);
    add_box(font, "uni0301", 0x301, -80, 520, 80, 700, 0);
    const std::size_t index = font.add_glyph(model::Glyph::make("eacute"));  // no code point
    ASSERT_TRUE(build_composite(font, index));
    EXPECT_EQ(bases(layer(font, "eacute")), (std::vector<std::string>{"e", "uni0301"}));

    const std::size_t nothing = font.add_glyph(model::Glyph::make("foo"));
    const std::size_t no_recipe = font.add_glyph(model::Glyph::make("ccedilla", 0xE7));  // no cedilla in the font
    const model::Font before = font;
    EXPECT_FALSE(build_composite(font, nothing));
    EXPECT_FALSE(build_composite(font, font.glyphs.size()));
    EXPECT_EQ(compose_glyphs(font, {font.glyphs.size() + 5}), 0u);
    EXPECT_FALSE(build_composite(font, no_recipe));
    EXPECT_EQ(font.glyphs, before.glyphs);
}

TEST(BuildComposite, DesignerAnchorOnTheBaseBlocksDefaults) {
    model::Font font = empty_font();
    add_box(font, "e", 'e', 30, -10, 470, 510, 500, {{"top", 260, 520}});
    add_box(font, "dotbelowcomb", 0x323, -20, -120, 20, -80, 0);
    add_box(font, "circumflexcomb", 0x302, -80, 520, 80, 650, 0);
    const std::size_t index = font.add_glyph(model::Glyph::make("ecircumflexdotbelow", 0x1EC7));
    ASSERT_TRUE(build_composite(font, index));
    // "bottom" is wanted too, but the base already answers "top": nothing is added.
    EXPECT_EQ(layer(font, "e").anchors, (std::vector<Anchor>{{"top", 260, 520}}));
    const model::Layer& l = layer(font, "ecircumflexdotbelow");
    EXPECT_EQ(bases(l), (std::vector<std::string>{"e", "dotbelowcomb", "circumflexcomb"}));
    EXPECT_EQ(l.components[1].xform, geom::Affine::identity());  // no "bottom" to attach to
    EXPECT_EQ(l.components[2].xform, geom::Affine::translate(260, 20));
}

TEST(BuildComposite, StackedMarksOfUdieresisacute) {
    model::Font font = empty_font();
    add_box(font, "u", 'u', 50, -10, 450, 500, 520);
    add_box(font, "dieresiscomb", 0x308, -90, 540, 90, 620, 0);
    add_box(font, "acutecomb", 0x301, -60, 520, 80, 700, 0);
    const std::size_t index = font.add_glyph(model::Glyph::make("udieresisacute", 0x1D8));
    ASSERT_TRUE(build_composite(font, index));
    const model::Layer& l = layer(font, "udieresisacute");
    EXPECT_EQ(bases(l), (std::vector<std::string>{"u", "dieresiscomb", "acutecomb"}));
    // The diaeresis sits on the u's top; the acute on the diaeresis's own top, moved with it.
    EXPECT_EQ(l.components[1].xform, geom::Affine::translate(250, 0));
    EXPECT_EQ(l.components[2].xform, geom::Affine::translate(240, 120));
    EXPECT_EQ(l.width, 520);
}

TEST(BuildComposite, EveryMasterAndMissingMarkLayers) {
    model::Font font = font_for_eacute();
    const std::string bold = font.add_master("Bold", "m01");
    font.glyph("acutecomb")->layers.erase(bold);
    const std::size_t index = add_box(font, "eacute", 0xE9, 0, 0, 10, 10, 10);
    ASSERT_TRUE(build_composite(font, index));
    const model::Layer& second = layer(font, "eacute", bold);
    EXPECT_EQ(bases(second), (std::vector<std::string>{"e", "acutecomb"}));
    EXPECT_EQ(second.components[1].xform, geom::Affine::identity());
    EXPECT_TRUE(second.contours.empty());
    EXPECT_TRUE(layer(font, "eacute").contours.empty());
}

TEST(BuildComposite, FontWithoutMasters) {
    model::Font font = font_for_eacute();
    const std::size_t index = font.add_glyph(model::Glyph::make("eacute", 0xE9));
    font.masters.clear();
    font.glyphs[index].layers.clear();
    EXPECT_TRUE(build_composite(font, index));
    EXPECT_TRUE(font.glyphs[index].layers.empty());
}

TEST(BuildComposite, GreekCapitalTonos) {
    // Alpha drawn from x = 20; a tonos whose top-right corner attaches to Alpha's top left.
    auto make = [](double tonos_left) {
        model::Font font = empty_font();
        add_box(font, "Alpha", 0x391, 20, 0, 620, 700, 640);
        add_box(font, "tonos", 0x384, tonos_left, 500, tonos_left + 120, 700, 200);
        return font;
    };
    {
        model::Font font = make(0);  // "_topleft" at (120, 700) → placed tonos ink starts at −100
        const std::size_t index = font.add_glyph(model::Glyph::make("Alphatonos", 0x386));
        ASSERT_TRUE(build_composite(font, index));
        EXPECT_EQ(layer(font, "Alpha").anchors,
                  (std::vector<Anchor>{{"top", 320, 700}, {"topleft", 20, 700}}));
        const model::Layer& l = layer(font, "Alphatonos");
        EXPECT_EQ(l.components[0].xform, geom::Affine::translate(120, 0));
        EXPECT_EQ(l.components[1].xform, geom::Affine::translate(20, 0));
        EXPECT_EQ(l.width, 760);
        EXPECT_EQ(l.anchors, (std::vector<Anchor>{{"top", 440, 700}, {"topleft", 140, 700}}));
    }
    {
        // A tonos placed at x = 30, right of the letter's ink: nothing moves.
        model::Font font = make(0);
        font.glyph("Alpha")->layers.at("m01").anchors = {{"topleft", 150, 700}};
        const std::size_t index = font.add_glyph(model::Glyph::make("Alphatonos", 0x386));
        ASSERT_TRUE(build_composite(font, index));
        const model::Layer& l = layer(font, "Alphatonos");
        EXPECT_EQ(l.components[0].xform, geom::Affine::identity());
        EXPECT_EQ(l.components[1].xform, geom::Affine::translate(30, 0));
        EXPECT_EQ(l.width, 640);
    }
    {
        // A tonos kept under another name gets the anchors of any mark ("_top" at the x
        // height) and never shifts the letter.
        model::Font font = make(0);
        font.rename_glyph("tonos", "uni0384");
        const std::size_t index = font.add_glyph(model::Glyph::make("Alphatonos", 0x386));
        ASSERT_TRUE(build_composite(font, index));
        const model::Layer& l = layer(font, "Alphatonos");
        EXPECT_EQ(bases(l), (std::vector<std::string>{"Alpha", "uni0384"}));
        EXPECT_EQ(l.components[0].xform, geom::Affine::identity());
        EXPECT_EQ(l.components[1].xform, geom::Affine::translate(260, 200));
        EXPECT_EQ(l.width, 640);
    }
    {
        // The lower-case ά never shifts.
        model::Font font = make(0);
        add_box(font, "alpha", 0x3B1, 20, 0, 500, 500, 540);
        const std::size_t index = font.add_glyph(model::Glyph::make("alphatonos", 0x3AC));
        ASSERT_TRUE(build_composite(font, index));
        const model::Layer& l = layer(font, "alphatonos");
        EXPECT_EQ(bases(l), (std::vector<std::string>{"alpha", "tonos"}));
        EXPECT_EQ(l.components[0].xform, geom::Affine::identity());
        EXPECT_EQ(l.width, 540);
    }
}

TEST(BuildComposite, RealCases) {
    // é, ǘ, Ệ, Ά, ї and ą in one font: their components and the anchors they were placed by.
    model::Font font = empty_font();
    add_box(font, "e", 'e', 40, -10, 460, 510, 500);
    add_box(font, "u", 'u', 50, -10, 450, 500, 520);
    add_box(font, "a", 'a', 40, -10, 440, 510, 500);
    add_box(font, "E", 'E', 80, 0, 520, 700, 580);
    add_box(font, "A", 'A', 10, 0, 610, 700, 620);
    add_box(font, "idotless", 0x131, 60, 0, 140, 500, 200);
    add_box(font, "acutecomb", 0x301, -60, 520, 80, 700, 0);
    add_box(font, "dieresiscomb", 0x308, -90, 540, 90, 620, 0);
    add_box(font, "circumflexcomb", 0x302, -100, 720, 100, 850, 0);
    add_box(font, "dotbelowcomb", 0x323, -30, -140, 30, -80, 0);
    add_box(font, "ogonekcomb", 0x328, -60, -200, 40, 0, 0);
    add_box(font, "tonos", 0x384, 0, 500, 100, 700, 200);
    std::vector<std::size_t> built;
    for (auto [name, code] : std::initializer_list<std::pair<const char*, std::uint32_t>>{
             {"eacute", 0xE9}, {"udieresisacute", 0x1D8}, {"Edotbelowcircumflex", 0x1EC6}, {"Alphatonos", 0x386},
             {"yi-cy", 0x457}, {"aogonek", 0x105}, {"Alpha", 0x391}})
        built.push_back(font.add_glyph(model::Glyph::make(name, code)));
    EXPECT_EQ(compose_glyphs(font, built), 7u);

    struct Case {
        const char* name;
        std::vector<std::string> bases;
        std::vector<geom::Point> offsets;
        double width;
    };
    const Case cases[] = {
        // The acute's ink is centred on x = 10, so its "_top" is (10, 500).
        {"eacute", {"e", "acutecomb"}, {{0, 0}, {240, 0}}, 500},
        {"udieresisacute", {"u", "dieresiscomb", "acutecomb"}, {{0, 0}, {250, 0}, {240, 120}}, 520},
        // The dot goes under the E's "bottom", the circumflex on its "top" at the cap height.
        {"Edotbelowcircumflex", {"E", "dotbelowcomb", "circumflexcomb"}, {{0, 0}, {300, 0}, {300, 200}}, 580},
        // Alpha is built first (from A). The tonos hangs by its top right on Alpha's "topleft"
        // (10, 700), so it starts at −90; everything moves 100 right and it starts at 10.
        {"Alphatonos", {"Alpha", "tonos"}, {{100, 0}, {10, 0}}, 720},
        {"yi-cy", {"idotless", "dieresiscomb"}, {{0, 0}, {100, 0}}, 200},
        // The ogonek attaches by its own "_ogonek" to the a's "ogonek" at the ink's right foot.
        {"aogonek", {"a", "ogonekcomb"}, {{0, 0}, {400, 0}}, 500},
    };
    for (const Case& c : cases) {
        const model::Layer& l = layer(font, c.name);
        EXPECT_EQ(bases(l), c.bases) << c.name;
        ASSERT_EQ(l.components.size(), c.offsets.size()) << c.name;
        for (std::size_t k = 0; k < c.offsets.size(); ++k) {
            EXPECT_EQ(l.components[k].xform.e, c.offsets[k].x) << c.name << " component " << k;
            EXPECT_EQ(l.components[k].xform.f, c.offsets[k].y) << c.name << " component " << k;
            EXPECT_EQ(l.components[k].aligned, k > 0 || (c.offsets[k].x == 0 && c.offsets[k].y == 0)) << c.name;
        }
        EXPECT_EQ(l.width, c.width) << c.name;
    }
    EXPECT_EQ(layer(font, "a").anchors, (std::vector<Anchor>{{"bottom", 240, 0}, {"ogonek", 440, 0}}));
    EXPECT_EQ(layer(font, "Alpha").anchors, (std::vector<Anchor>{{"top", 310, 700}, {"topleft", 10, 700}}));
    EXPECT_EQ(layer(font, "ogonekcomb").anchors,
              (std::vector<Anchor>{{"_ogonek", 40, 0}, {"_bottom", -10, 0}, {"bottom", -10, -200}}));
    EXPECT_EQ(layer(font, "E").anchors, (std::vector<Anchor>{{"top", 300, 700}, {"bottom", 300, 0}}));
    EXPECT_EQ(layer(font, "idotless").anchors, (std::vector<Anchor>{{"top", 100, 500}}));
    // The alignment already holds: resolving again moves nothing.
    EXPECT_EQ(align::resolve_all(font), 0u);
}

TEST(ComposeGlyphs, OrderCyclesAndNothingToDo) {
    model::Font font = empty_font();
    add_box(font, "A", 'A', 10, 0, 630, 700, 640);
    add_box(font, "E", 'E', 10, 0, 530, 700, 560);
    font.add_glyph(model::Glyph::make("tonos", 0x384));  // no drawing: no tonos shift
    const std::size_t alphatonos = font.add_glyph(model::Glyph::make("Alphatonos", 0x386));
    const std::size_t alpha = font.add_glyph(model::Glyph::make("Alpha", 0x391));  // 600 wide, empty
    EXPECT_EQ(compose_glyphs(font, {alphatonos, alpha}), 2u);
    // Alpha was built first, so Alphatonos took A's width through it.
    EXPECT_EQ(layer(font, "Alphatonos").width, 640);

    // Two glyphs whose recipes name each other are built in one pass.
    model::Font cycle = empty_font();
    add_box(cycle, "acutecomb", 0x301, -50, 520, 50, 700, 0);
    add_box(cycle, "X", 0xC1, 0, 0, 500, 700, 500);  // Á: recipe A + acute, and "A" holds É
    add_box(cycle, "A", 0xC9, 0, 0, 500, 700, 500);  // É: recipe E + acute → E resolves to nothing
    cycle.glyphs.back().unicodes = {0xC9, 'A'};
    add_box(cycle, "E", 0xC1, 0, 0, 500, 700, 500);
    cycle.glyphs.back().unicodes = {0xC1, 'E'};
    EXPECT_EQ(compose_glyphs(cycle, {*cycle.glyph_index("A"), *cycle.glyph_index("E")}), 2u);

    // No recipe: nothing built and no resolution run (an aligned offset stays as it is).
    model::Font plain = empty_font();
    add_box(plain, "a", 'a', 0, 0, 10, 10, 10);
    const std::size_t composite = plain.add_glyph(model::Glyph::make("foo"));
    plain.glyphs[composite].layers["m01"].components = {model::Component{"a", geom::Affine::translate(30, 0), true}};
    EXPECT_EQ(compose_glyphs(plain, {0, composite}), 0u);
    EXPECT_EQ(plain.glyphs[composite].layers["m01"].components[0].xform.e, 30);
}

TEST(ComposableMissing, LatinCharactersReadyToBuild) {
    model::Font font = empty_font();
    add_box(font, "a", 'a', 0, 0, 10, 10, 10);
    add_box(font, "e", 'e', 0, 0, 10, 10, 10);
    add_box(font, "acutecomb", 0x301, 0, 0, 10, 10, 0);
    add_box(font, "gravecomb", 0x300, 0, 0, 10, 10, 0);
    font.add_glyph(model::Glyph::make("circumflexcomb", 0x302));  // not drawn
    EXPECT_THAT(composable_missing(font, "m01"), ElementsAre(0xE0u, 0xE1u, 0xE8u, 0xE9u));
    font.add_glyph(model::Glyph::make("eacute"));  // present by name
    font.add_glyph(model::Glyph::make("foo", 0xE0));  // present by character
    EXPECT_THAT(composable_missing(font, "m01"), ElementsAre(0xE1u, 0xE8u));
    EXPECT_TRUE(composable_missing(font, "nowhere").empty());
}

// ---------------------------------------------------------------------------------------------
// Requests

TEST(AddCharset, AddsOnceAndRespectsNames) {
    model::Font font = empty_font();
    EXPECT_EQ(add_charset(font, charset("latin1")), 190u);
    EXPECT_EQ(add_charset(font, charset("latin1")), 0u);
    EXPECT_EQ(font.glyphs.size(), 190u);
    EXPECT_EQ(font.glyphs[0].name, "space");
    EXPECT_EQ(font.glyphs.back().name, "ydieresis");
    EXPECT_EQ(font.glyph_index("eacute"), font.glyph_for_char(0xE9));

    model::Font named = empty_font();
    named.add_glyph(model::Glyph::make("eacute"));
    EXPECT_EQ(add_charset(named, {0xE9}), 0u);
    EXPECT_TRUE(named.glyphs[0].unicodes.empty());
    EXPECT_EQ(add_charset(named, {0xE8, 0xE8}), 1u);
}

TEST(AddEntries, MarksGlyphsThenComposites) {
    model::Font font = empty_font();
    add_box(font, "e", 'e', 30, -10, 470, 510, 500);
    add_box(font, "acute", 0xB4, 100, 520, 200, 700, 300);
    const std::size_t before = font.glyphs.size();
    const auto added = add_entries(font, parse_request("é è e x.sc"));
    // The acute mark from the spacing acute, then é, è and x.sc; no grave to make è from.
    ASSERT_EQ(added.size(), 4u);
    EXPECT_EQ(added.front(), before);
    EXPECT_EQ(font.glyphs[added[0]].name, "acutecomb");
    EXPECT_EQ(font.glyphs[added[1]].name, "eacute");
    EXPECT_EQ(font.glyphs[added[2]].name, "egrave");
    EXPECT_EQ(font.glyphs[added[3]].name, "x.sc");
    const model::Layer& l = layer(font, "eacute");
    EXPECT_EQ(bases(l), (std::vector<std::string>{"e", "acutecomb"}));
    EXPECT_TRUE(l.components[1].aligned);
    EXPECT_EQ(l.components[1].xform, geom::Affine::translate(250, 0));
    EXPECT_TRUE(layer(font, "egrave").components.empty());
    EXPECT_TRUE(add_entries(font, parse_request("é")).empty());
}

// ---------------------------------------------------------------------------------------------
// Languages

TEST(LanguageCoverage, EmptyFontAndAddingFrench) {
    model::Font font = empty_font();
    const auto status = langues::language_status(font);
    ASSERT_EQ(status.size(), 30u);
    for (std::size_t i = 0; i < status.size(); ++i) {
        EXPECT_EQ(status[i].language, &langues::LANGUAGES[i]);
        EXPECT_EQ(status[i].absent, langues::LANGUAGES[i].chars());
        EXPECT_TRUE(status[i].undrawn.empty());
    }
    const auto coverage = langues::language_coverage(font);
    ASSERT_EQ(coverage.size(), 30u);
    EXPECT_EQ(coverage[1].first->key, "french");
    EXPECT_EQ(coverage[1].second.size(), 84u);

    const langues::Language& french = *langues::language("fr");
    const auto added = langues::add_language(font, french);
    EXPECT_EQ(added.size(), 84u);
    EXPECT_TRUE(langues::language_missing(font, french).empty());
    EXPECT_EQ(langues::language_undrawn(font, french).size(), 84u);
    EXPECT_TRUE(langues::add_language(font, french).empty());
}

TEST(LanguageCoverage, AddingFrenchBuildsComposites) {
    model::Font font = empty_font();
    add_box(font, "a", 'a', 40, -10, 440, 510, 500);
    add_box(font, "e", 'e', 40, -10, 460, 510, 500);
    for (auto [name, code] : std::initializer_list<std::pair<const char*, std::uint32_t>>{
             {"gravecomb", 0x300}, {"acutecomb", 0x301}, {"circumflexcomb", 0x302}, {"dieresiscomb", 0x308}})
        add_box(font, name, code, -60, 520, 60, 700, 0);
    const langues::Language& french = *langues::language("french");
    langues::add_language(font, french);
    for (const char* name : {"agrave", "acircumflex", "eacute", "egrave", "ecircumflex", "edieresis"})
        EXPECT_EQ(layer(font, name).components.size(), 2u) << name;
    const auto undrawn = langues::language_undrawn(font, french);
    for (std::uint32_t drawn : {0xE0u, 0xE2u, 0xE9u, 0xE8u, 0xEAu, 0xEBu})
        EXPECT_EQ(std::count(undrawn.begin(), undrawn.end(), drawn), 0) << std::hex << drawn;
    EXPECT_EQ(std::count(undrawn.begin(), undrawn.end(), 0xE7u), 1);  // ç: no cedilla
}

TEST(LanguageCoverage, NamedGlyphGainsItsCodePointAndMastersCount) {
    model::Font font = empty_font();
    const std::string bold = font.add_master("Bold", "m01");
    add_charset(font, charset("lower"));
    add_charset(font, charset("upper"));
    // A drawn "eacute" without its code point, and ä drawn in the second master only.
    add_box(font, "eacute", std::nullopt, 0, 0, 10, 10, 10);
    const std::size_t adieresis = font.add_glyph(model::Glyph::make("adieresis", 0xE4));
    font.glyphs[adieresis].layers[bold].contours.push_back(edit::rect(0, 0, 10, 10));
    const std::size_t glyphs = font.glyphs.size();

    const langues::Language& swedish = *langues::language("sv");  // åäöé and capitals
    const auto undrawn = langues::language_undrawn(font, swedish);
    EXPECT_EQ(std::count(undrawn.begin(), undrawn.end(), 0xE4u), 0);
    EXPECT_EQ(std::count(undrawn.begin(), undrawn.end(), 'a'), 1);
    langues::add_language(font, swedish);
    EXPECT_THAT(font.glyph("eacute")->unicodes, ElementsAre(0xE9u));
    EXPECT_EQ(font.glyphs.size(), glyphs + 6);  // å ö Å Ä Ö É
    EXPECT_TRUE(langues::language_missing(font, swedish).empty());
}

// ---------------------------------------------------------------------------------------------
// Ligatures and alternates

TEST(Ligatures, SideBySidePerMaster) {
    model::Font font = empty_font();
    const std::string bold = font.add_master("Bold", "m01");
    add_box(font, "f", 'f', 0, 0, 10, 10, 300);
    font.glyph("f")->layers[bold].width = 320;
    add_box(font, "i", 'i', 0, 0, 10, 10, 250);
    font.glyph("i")->layers[bold].width = 260;
    EXPECT_EQ(add_ligatures(font, {"f_f_i", "s_t", "f_f_i"}), 1u);
    const model::Glyph& lig = *font.glyph("f_f_i");
    EXPECT_TRUE(lig.unicodes.empty());
    const model::Layer& first = lig.layers.at("m01");
    EXPECT_EQ(bases(first), (std::vector<std::string>{"f", "f", "i"}));
    EXPECT_EQ(first.components[1].xform, geom::Affine::translate(300, 0));
    EXPECT_EQ(first.components[2].xform, geom::Affine::translate(600, 0));
    EXPECT_EQ(first.width, 850);
    const model::Layer& second = lig.layers.at(bold);
    EXPECT_EQ(second.components[2].xform, geom::Affine::translate(640, 0));
    EXPECT_EQ(second.width, 900);
    // Missing glyphs count as 0 wide.
    EXPECT_EQ(add_ligatures(font, {"f_l"}), 1u);
    EXPECT_EQ(layer(font, "f_l").width, 300);

    model::Font none = empty_font();
    none.masters.clear();
    EXPECT_EQ(add_ligatures(none, {"f_f"}), 1u);
    EXPECT_TRUE(none.glyph("f_f")->layers.empty());
}

TEST(Alternates, NumberedCopiesAfterTheSource) {
    model::Font font = empty_font();
    add_box(font, "a", 'a', 0, 0, 10, 10, 500);
    font.glyphs[0].note = "note";
    font.glyphs[0].modules = {{1, 2}};
    font.add_glyph(model::Glyph::make("a.alt1"));
    font.add_glyph(model::Glyph::make("b", 'b'));
    const auto names = add_alternates(font, {"a", "zzz", "a", "b"});
    EXPECT_THAT(names, ElementsAre("a.alt2", "a.alt3", "b.alt1"));
    std::vector<std::string> order;
    for (const auto& g : font.glyphs) order.push_back(g.name);
    EXPECT_THAT(order, ElementsAre("a", "a.alt3", "a.alt2", "a.alt1", "b", "b.alt1"));
    const model::Glyph& alt = *font.glyph("a.alt2");
    EXPECT_TRUE(alt.unicodes.empty());
    EXPECT_TRUE(alt.modules.empty());
    EXPECT_EQ(alt.note, "note");
    EXPECT_EQ(alt.layers, font.glyph("a")->layers);
    EXPECT_EQ(font.glyph_for_char('a'), 0u);
    EXPECT_EQ(font.glyph_index("b.alt1"), 5u);
    EXPECT_TRUE(add_alternates(font, {"nothing"}).empty());
}

}  // namespace
}  // namespace quillery::glyphdata
