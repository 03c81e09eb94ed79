// Colour glyphs: the COLR and CPAL writers and readers, the tables added to built fonts and read
// by peers, painting through the font reader, and the editing of layers and palettes.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "core/cff/cff.h"
#include "core/color/color.h"
#include "core/compile/compile.h"
#include "core/files/files.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "model_test_util.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Reads pairs of hexadecimal digits and skips spaces between pairs, so expected tables can be
// grouped by field. A group needs an even number of digits: "0003 80de4aff" gives the six bytes 00
// 03 80 de 4a ff. A single digit left at the very end is dropped by the loop condition.
Bytes hex(std::string_view text) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
        i += 2;
    }
    return out;
}

// A font holding only the given tables: enough for the table readers.
Bytes font_with(std::vector<std::pair<const char*, Bytes>> tables) {
    // Each tag must have at least four characters, because exactly four bytes are copied and no
    // terminator is kept. The byte vectors are moved out of the by-value parameter, which leaves
    // the caller's tables alone.
    std::vector<cff::SfntTable> list;
    for (auto& [tag, bytes] : tables) {
        cff::SfntTable t;
        std::memcpy(t.tag.data(), tag, 4);
        t.bytes = std::move(bytes);
        list.push_back(std::move(t));
    }
    return cff::build_sfnt(0x00010000, std::move(list));
}

TEST(ColorTables, CpalEvensPalettesOut) {
    const model::Rgba green{0x4A, 0xDE, 0x80, 0xFF}, red{0xFF, 0, 0, 0x80}, blue{0, 0, 0xFF, 0xFF};
    struct Case {
        const char* what;
        std::vector<std::vector<model::Rgba>> palettes;
        std::string expected;
    };
    // The expected bytes are a 12-byte header (version, colours per palette, palettes, colour
    // records, offset of the records), one 16-bit start index per palette, then the records. With
    // 3 and 1 colours: 3 per palette, 2 palettes, 6 records, offset 0x10 = 12 + 2 * 2, and start
    // indices 0 and 3.
    const std::vector<Case> cases = {
        {"no palette: one black entry, 18 bytes", {}, "0000 0001 0001 0001 0000000e 0000 000000ff"},
        {"one empty palette", {{}}, "0000 0001 0001 0001 0000000e 0000 000000ff"},
        {"colour bytes in blue, green, red, alpha order", {{green}}, "0000 0001 0001 0001 0000000e 0000 80de4aff"},
        {"3 and 1 colours: the short one repeats its last",
         {{green, red, blue}, {red}},
         "0000 0003 0002 0006 00000010 0000 0003 80de4aff 0000ff80 ff0000ff 0000ff80 0000ff80 0000ff80"},
        {"an empty palette between two is black", {{green}, {}, {blue}}, "0000 0001 0003 0003 00000012 0000 0001 0002 80de4aff 000000ff ff0000ff"},
    };
    for (const auto& c : cases) {
        auto made = color::cpal_v0(c.palettes);
        ASSERT_TRUE(made.has_value()) << c.what;
        EXPECT_EQ(*made, hex(c.expected)) << c.what;
        // Read back: the same colours, evened out.
        const auto back = color::read_palettes(font_with({{"CPAL", *made}}));
        // An empty list still writes one palette, so it reads back as one. Otherwise the number of
        // palettes must survive, empty ones included.
        ASSERT_EQ(back.size(), c.palettes.empty() ? 1u : c.palettes.size()) << c.what;
        // Compares the first colour alone, which is enough to show that the reader undoes the
        // blue, green, red order of the file.
        if (!c.palettes.empty() && !c.palettes[0].empty()) { EXPECT_EQ(back[0][0], c.palettes[0][0]) << c.what; }
    }
    // Two palettes of equal length need no filling: 12 header bytes, 4 for two start indices and 4
    // for each of the 600 records.
    EXPECT_EQ(color::cpal_v0({std::vector<model::Rgba>(300), std::vector<model::Rgba>(300)})->size(), 12u + 4 + 4 * 600);
    // 300 palettes of 300 colours make 90,000 records, more than the table's 16-bit record count
    // can hold, so the writer must refuse rather than wrap the number.
    EXPECT_FALSE(color::cpal_v0(std::vector<std::vector<model::Rgba>>(300, std::vector<model::Rgba>(300))).has_value());
}

TEST(ColorTables, ColrSortsDropsAndRefusesOverflow) {
    // Each entry is a base glyph id with its pairs of layer glyph and palette index. The input is
    // out of order, has an entry without layers and names glyph 7 twice, so one call covers
    // sorting, dropping and duplicates.
    auto made = color::colr_v0({{7, {{3, 0}, {4, 0xFFFF}}}, {2, {}}, {5, {{6, 1}}}, {7, {{9, 9}}}});
    ASSERT_TRUE(made.has_value());
    // Glyph 5 then 7 (the first 7 kept); glyph 2 has no layer.
    EXPECT_EQ(*made, hex("0000 0002 0000000e 0000001a 0003 0005 0000 0001 0007 0001 0002 0006 0001 0003 0000 0004 ffff"));
    const Bytes font = font_with({{"COLR", *made}});
    using Pairs = std::vector<std::pair<std::uint32_t, std::uint16_t>>;
    // The index 0xFFFF, which stands for the text colour, comes back as stored; the reader does
    // not look it up in a palette.
    EXPECT_EQ(color::read_layers_v0(font, 7), (Pairs{{3, 0}, {4, 0xFFFF}}));
    EXPECT_EQ(color::read_layers_v0(font, 5), (Pairs{{6, 1}}));
    // A glyph without a base record gives no value, which callers can tell apart from an empty
    // list of layers.
    EXPECT_EQ(color::read_layers_v0(font, 2), std::nullopt);

    // Ids 0 to 65534 with one layer each fill both 16-bit counts, base records and layer records,
    // to their highest value of 65,535. This must still be accepted, so that the single layer
    // added below is what tips it over.
    std::vector<color::ColrBaseGlyph> many(65535);
    for (std::size_t i = 0; i < many.size(); ++i) many[i] = {static_cast<std::uint16_t>(i), {{1, 0}}};
    EXPECT_TRUE(color::colr_v0(many).has_value());
    many[0].layer_pairs.push_back({2, 0});  // 65,536 layers
    auto refused = color::colr_v0(many);
    ASSERT_FALSE(refused.has_value());
    // The error carries its detail in both languages, each with its own digit grouping. Only the
    // limit is searched for, so the rest of the wording may change.
    EXPECT_NE(refused.error().detail.find("65,535 at most"), std::string::npos);
    EXPECT_NE(refused.error().detail_fr.find("65 535 au plus"), std::string::npos);
}

TEST(ColorTables, ReadersRefuseBadTablesWhole) {
    // The layout the offsets below rely on: header in bytes 0 to 13, the one base record in 14 to
    // 19, two layer records in 20 to 27. A change to this glyph's layers moves the size, and one
    // more base glyph would move the layer records.
    const Bytes good = *color::colr_v0({{1, {{2, 0}, {3, 1}}}});
    struct Case {
        const char* what;
        std::size_t at;  // byte set, or the new size when `truncate`
        std::uint8_t value;
        bool truncate;
    };
    // Every case breaks one bound and leaves the rest valid. Byte 17 makes the first layer 5 when
    // the table holds 2; byte 3 announces 0x40 = 64 base records, 384 bytes, in a table of 28;
    // byte 10 moves the layer offset from 0x0014 to 0xFF14.
    const std::vector<Case> cases = {
        {"shorter than a header", 13, 0, true},
        {"layer records cut", good.size() - 1, 0, true},
        {"layer offset zero", 11, 0, false},  // low byte of layerRecordsOffset (0x14 → 0x00 with the rest 0)
        {"layer offset past the end", 10, 0xFF, false},
        {"first layer past the count", 17, 0x05, false},
        {"base records past the end", 3, 0x40, false},
    };
    for (const auto& c : cases) {
        Bytes t = good;
        if (c.truncate) t.resize(c.at);
        else t[c.at] = c.value;
        // Glyph 1 is the one that has layers in the good table, so no value here means the damage
        // was noticed, not that the glyph was absent.
        EXPECT_EQ(color::read_layers_v0(font_with({{"COLR", t}}), 1), std::nullopt) << c.what;
    }
    const Bytes cpal = *color::cpal_v0({{{1, 2, 3, 4}}});
    // The whole table has 18 bytes. The sizes cut it to nothing, inside the 12-byte header, inside
    // the start index at 12 and 13, and inside the colour record at 14 to 17.
    for (std::size_t size : {0u, 11u, 13u, 15u}) {
        Bytes t(cpal.begin(), cpal.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_TRUE(color::read_palettes(font_with({{"CPAL", t}})).empty()) << size;
    }
    Bytes bad_index = cpal;
    bad_index[13] = 5;  // palette 0 starts past the records
    EXPECT_TRUE(color::read_palettes(font_with({{"CPAL", bad_index}})).empty());
    // Three bytes are not even a font file; the reader answers with no palettes instead of
    // failing.
    EXPECT_TRUE(color::read_palettes(Bytes{1, 2, 3}).empty());
}

// ---- editing ----

model::Font editing_font() {
    model::Font f;
    auto& a = test::add(f, "a", 0x61);
    auto& l = a.layers[f.masters.front().id];
    l.width = 500;
    // The position in this list is what the editing calls take as a contour index: 0, 1 and 2 from
    // left to right. The component and the anchor below are there to show where the split sends
    // them.
    l.contours = {test::square(0, 0, 100), test::square(200, 0, 100), test::square(400, 0, 100)};
    l.components = {test::component("b")};
    l.anchors = {{"top", 10, 20}};
    test::add(f, "b", 0x62).layers[f.masters.front().id].width = 300;
    f.reindex();
    return f;
}

TEST(ColorEditing, MakeColorGlyphSplitsTheDrawing) {
    auto f = editing_font();
    // Glyph 0 is "a"; contours 1 and 2 go to the accent, while contour 0 and the component stay in
    // the base. The last argument says whether the glyph's own drawing is then replaced by
    // components of the new layers.
    auto made = color::make_color_glyph(f, 0, {1, 2}, false);
    ASSERT_TRUE(made.has_value()) << made.error();
    EXPECT_EQ(*made, (std::pair<std::string, std::string>{"a.base", "a.accent"}));
    const auto& base = f.glyph("a.base")->layers.at("m01");
    const auto& accent = f.glyph("a.accent")->layers.at("m01");
    EXPECT_EQ(base.contours.size(), 1u);
    EXPECT_EQ(base.contours[0], test::square(0, 0, 100));
    EXPECT_EQ(base.components.size(), 1u);
    EXPECT_TRUE(base.anchors.empty());
    EXPECT_EQ(base.width, 500);
    EXPECT_EQ(accent.contours.size(), 2u);
    EXPECT_TRUE(accent.components.empty());
    // The new glyph takes no code point, so U+0061 still leads to "a", which holds the colour
    // layers.
    EXPECT_TRUE(f.glyph("a.base")->unicodes.empty());
    // Layers are listed from the bottom up: the base in the text colour first, then the accent
    // with palette entry 0 over it.
    EXPECT_EQ(f.glyph("a")->color_layers, (std::vector<model::ColorLayer>{{"a.base", 0xFFFF}, {"a.accent", 0}}));
    // The font had no palette, so one is made with the default colour; without it the accent's
    // index 0 would point at nothing.
    EXPECT_EQ(f.palettes, (std::vector<std::vector<model::Rgba>>{{color::DEFAULT_COLOR}}));
    EXPECT_EQ(f.glyph("a")->layers.at("m01").contours.size(), 3u);  // drawing untouched without rebuild

    // A glyph that already has colour layers is refused, so a repeated call cannot split it again.
    auto again = color::make_color_glyph(f, 0, {}, false);
    EXPECT_EQ(again.error(), "a est déjà en couleur");
    EXPECT_EQ(color::make_color_glyph(f, 99, {}, false).error(), "glyphe absent");

    // Names already taken: a.base3, a.accent2; a palette with colours stays as it is.
    auto g = editing_font();
    test::add(g, "a.base");
    test::add(g, "a.base2");
    test::add(g, "a.accent");
    g.palettes = {{{1, 2, 3, 4}}, {}};
    g.reindex();
    // No contour is selected here, yet both layer glyphs are still created and named. The
    // numbering of taken names starts at 2, so the base goes past "a.base" and "a.base2" to
    // "a.base3".
    auto named = color::make_color_glyph(g, 0, {}, true);
    ASSERT_TRUE(named.has_value());
    EXPECT_EQ(*named, (std::pair<std::string, std::string>{"a.base3", "a.accent2"}));
    // The second palette stays empty: it is the first palette that decides whether the default
    // colour is needed, and it has a colour here.
    EXPECT_EQ(g.palettes, (std::vector<std::vector<model::Rgba>>{{{1, 2, 3, 4}}, {}}));
    // Rebuilt fallback: the layers as components, no contour.
    const auto& fallback = g.glyph("a")->layers.at("m01");
    EXPECT_TRUE(fallback.contours.empty());
    ASSERT_EQ(fallback.components.size(), 2u);
    EXPECT_EQ(fallback.components[0].base, "a.base3");
    EXPECT_EQ(fallback.components[1].base, "a.accent2");
}

TEST(ColorEditing, LayersMoveAddAndCount) {
    auto f = editing_font();
    // An empty first palette gets the default colour in every palette.
    f.palettes = {{}, {{9, 9, 9, 9}}};
    // Both refusals come before the font is touched, as the unchanged palettes below show.
    EXPECT_EQ(color::add_existing_layer(f, 0, "a").error(), "un glyphe ne peut pas être son propre calque");
    EXPECT_EQ(color::add_existing_layer(f, 0, "zz").error(), "le glyphe zz n'existe pas");
    EXPECT_EQ(f.palettes, (std::vector<std::vector<model::Rgba>>{{}, {{9, 9, 9, 9}}}));  // unchanged by failures
    ASSERT_TRUE(color::add_existing_layer(f, 0, "b").has_value());
    // The same glyph may be a layer more than once. This second call finds a colour in the first
    // palette, so the default is added once, not twice.
    ASSERT_TRUE(color::add_existing_layer(f, 0, "b").has_value());
    // The default is appended, never put in front: in the second palette, entry 0 remains {9, 9,
    // 9, 9} and the default becomes entry 1.
    EXPECT_EQ(f.palettes, (std::vector<std::vector<model::Rgba>>{{color::DEFAULT_COLOR}, {{9, 9, 9, 9}, color::DEFAULT_COLOR}}));
    auto added = color::add_layer(f, 0, {0});
    ASSERT_TRUE(added.has_value());
    EXPECT_EQ(*added, "a.accent");
    // The chosen contour is copied into the new layer glyph and not taken away, so "a" keeps its
    // three contours.
    EXPECT_EQ(f.glyph("a")->layers.at("m01").contours.size(), 3u);
    EXPECT_EQ(f.glyph("a.accent")->layers.at("m01").contours.size(), 1u);

    // b, b, a.accent → move 0 to 2 → b, a.accent, b; out of range or in place: nothing.
    color::move_layer(f, 0, 0, 2);
    auto names = [&] {
        std::string out;
        for (auto& l : f.glyph("a")->color_layers) out += l.glyph + " ";
        return out;
    };
    EXPECT_EQ(names(), "b a.accent b ");
    color::move_layer(f, 0, 1, 1);
    // There are three layers, so position 3 is one too far, both as source and as target, and 42
    // is no glyph. Such calls change nothing and report nothing.
    color::move_layer(f, 0, 3, 0);
    color::move_layer(f, 0, 0, 3);
    color::move_layer(f, 42, 0, 1);
    EXPECT_EQ(names(), "b a.accent b ");

    // The own name among the layers is left out of the fallback; duplicates stay.
    f.glyph("a")->color_layers.push_back({"a", 3});
    // The layers are now b, a.accent, b and a. A component of "a" inside "a" would refer to
    // itself, so three components remain of the four layers.
    color::rebuild_fallback(f, 0);
    EXPECT_EQ(f.glyph("a")->layers.at("m01").components.size(), 3u);

    model::Font u;
    test::add(u, "x").color_layers = {{"p", 0}, {"q", 0}, {"r", 1}};
    test::add(u, "y").color_layers = {{"p", 1}};
    // Counts glyphs, not layers: "x" uses colour 0 in two layers but counts once, while colour 1
    // is used by "x" and by "y" and so counts twice.
    EXPECT_EQ(color::usage(u), (std::map<std::uint16_t, std::size_t>{{0, 1}, {1, 2}}));
    // "p" has colour 0 in "x" and colour 1 in "y"; the first one met is kept.
    EXPECT_EQ(color::layer_colors(u), (std::map<std::string, std::uint16_t>{{"p", 0}, {"q", 0}, {"r", 1}}));
    EXPECT_EQ(color::layer_glyphs(u), (std::vector<std::string>{"p", "q", "r"}));
}

// ---- built fonts, peers and painting ----

model::Font color_font() {
    model::Font f;
    f.info.family = "Colour Test";
    // The order fixes the model indices used below: "A" is 2 and "B" is 3. Code point 0 means none
    // here, for .notdef. Only "A" and "B" are drawn, each with two squares, so that contour 1 can
    // become the accent.
    for (auto [name, cp] : {std::pair{".notdef", 0u}, {"space", 0x20u}, {"A", 0x41u}, {"B", 0x42u}}) {
        auto& g = test::add(f, name, cp ? std::optional<std::uint32_t>(cp) : std::nullopt);
        auto& l = g.layers["m01"];
        l.width = 600;
        if (std::string(name) == "A" || std::string(name) == "B") l.contours = {test::square(50, 0, 200), test::square(300, 0, 200)};
    }
    f.reindex();
    return f;
}

bool have_python_module(const char* module) {
    return test::run_program({"/usr/bin/python3", "-c", std::string("import ") + module}).status == 0;
}

TEST(ColorBuild, BuiltFontCarriesTheTablesPeersRead) {
    auto f = color_font();
    auto plain = compile::build_ttf(f);
    ASSERT_TRUE(plain.has_value()) << plain.error();
    EXPECT_EQ(*color::add_tables(*plain, f), *plain);  // no colour glyph: the same bytes

    auto split = color::make_color_glyph(f, 2, {1}, false);
    ASSERT_TRUE(split.has_value());
    f.glyph("A.base")->export_ = false;  // a layer glyph is compiled all the same
    // Mixes a valid layer, a layer glyph that does not exist and a colour outside the palette,
    // which holds one entry after the split. The build must drop the second and give the third the
    // text colour, without losing the first.
    f.glyph("B")->color_layers = {{"A.accent", 0}, {"nosuch", 0}, {"A.base", 7}};  // 7 is past the palette
    std::vector<compile::Error> warnings;
    auto built = compile::build_ttf(f, {.warnings = &warnings});
    ASSERT_TRUE(built.has_value()) << built.error();
    // The layer past the palette is a warning of the build, worded where it is shown.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].message_in(false), "couleur 7 du calque A.base de B absente des palettes : couleur du texte");
    EXPECT_EQ(warnings[0].message_in(true), "colour 7 of the layer A.base of B is not in the palettes: the text colour");

    // A second pass replaces the tables rather than adding more.
    std::vector<color::PastPalettes> past;
    auto twice = color::add_tables(*built, f, &past);
    ASSERT_TRUE(twice.has_value());
    // Equal bytes also show that the pass is repeatable: the same font and model give the same
    // file, whether or not the tables were there before.
    EXPECT_EQ(*twice, *built);
    ASSERT_EQ(past.size(), 1u);
    EXPECT_EQ(past[0].index, 7u);

    // The warning names the glyphs as the designer does, whatever the binary calls them.
    {
        // Works on a copy, because the peer's output and the id lookups further down expect the
        // names "A.base" and "B" in the binary.
        model::Font renamed = f;
        renamed.glyph("A.base")->production = "uniE000";
        renamed.glyph("B")->production = "uniE001";
        std::vector<compile::Error> said;
        auto bytes = compile::build_ttf(renamed, {.warnings = &said});
        ASSERT_TRUE(bytes.has_value()) << bytes.error();
        auto reader = sfnt::Reader::open(*bytes);
        ASSERT_TRUE(reader.has_value());
        std::set<std::string> binary;
        for (unsigned g = 0; g < reader->glyph_count(); ++g) binary.insert(reader->glyph_name(g));
        // Checks the premise first: if the binary did not carry the production names, the wording
        // below would match without proving anything.
        ASSERT_TRUE(binary.contains("uniE000") && binary.contains("uniE001"));
        ASSERT_EQ(said.size(), 1u);
        EXPECT_EQ(said[0].message_in(true), "colour 7 of the layer A.base of B is not in the palettes: the text colour");
    }

    test::TempDir dir;
    const auto path = dir / "colour.ttf";
    test::write_file(path, std::string(built->begin(), built->end()));
    if (fs::exists("/usr/bin/ots-sanitize")) {
        auto ots = test::run_program({"/usr/bin/ots-sanitize", path.string(), (dir / "ots.ttf").string()});
        EXPECT_EQ(ots.status, 0) << ots.out << ots.err;
    }
    // The skip leaves the test at this point, so the checks below, including those of our own
    // reader and of painting, run only where fontTools is installed.
    if (!have_python_module("fontTools")) GTEST_SKIP() << "fontTools is not installed";
    auto run = test::run_program({"/usr/bin/python3", "-c",
                                  "import sys\nfrom fontTools.ttLib import TTFont\nf = TTFont(sys.argv[1])\n"
                                  "for base, layers in sorted(f['COLR'].ColorLayers.items()):\n"
                                  "    print(base, ' '.join('%s:%d' % (l.name, l.colorID) for l in layers))\n"
                                  "for p in f['CPAL'].palettes:\n"
                                  "    print(' '.join('%02X%02X%02X%02X' % (c.red, c.green, c.blue, c.alpha) for c in p))\n",
                                  path.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // In the line for B the missing glyph is gone and colour 7 has become 65535, the text colour.
    // The last line is the palette, printed as red, green, blue, alpha.
    EXPECT_EQ(run.out, "A A.base:65535 A.accent:0\nB A.accent:0 A.base:65535\n4ADE80FF\n");

    // Our reader gives the pairs back in order, by glyph id.
    std::vector<std::string> names;
    {
        auto reader = sfnt::Reader::open(*built);
        ASSERT_TRUE(reader.has_value());
        for (unsigned g = 0; g < reader->glyph_count(); ++g) names.push_back(reader->glyph_name(g));
    }
    // The names were collected by glyph id, so a name's position is its id. An unknown name gives
    // the number of glyphs, an id that no glyph has.
    auto id = [&](const std::string& n) { return static_cast<std::uint32_t>(std::find(names.begin(), names.end(), n) - names.begin()); };
    using Pairs = std::vector<std::pair<std::uint32_t, std::uint16_t>>;
    EXPECT_EQ(color::read_layers_v0(*built, id("A")), (Pairs{{id("A.base"), 0xFFFF}, {id("A.accent"), 0}}));
    EXPECT_EQ(color::read_palettes(*built), (std::vector<std::vector<model::Rgba>>{{color::DEFAULT_COLOR}}));

    // Painted from version 0: the base in the text colour, then the accent in 4ADE80.
    auto shapes = color::painted(*built, id("A"));
    ASSERT_TRUE(shapes.has_value());
    ASSERT_EQ(shapes->size(), 2u);
    // A shape without a colour value is to be drawn in the text colour, which is not known to the
    // font.
    EXPECT_EQ((*shapes)[0].color, std::nullopt);
    EXPECT_EQ((*shapes)[1].color, color::DEFAULT_COLOR);
    EXPECT_FALSE((*shapes)[0].path.empty());
    // A glyph without colour layers gives no value rather than an empty list of shapes.
    EXPECT_EQ(color::painted(*built, id("space")), std::nullopt);
}

// Painting a version 1 copy made by the peer: solid, gradient, alpha, text colour and a cycle.
TEST(ColorBuild, PaintsVersionOneGraphs) {
    if (!have_python_module("fontTools")) GTEST_SKIP() << "fontTools is not installed";
    auto f = color_font();
    // The split is made so that the compiled font contains "A.base" and "A.accent"; the script
    // below then replaces both colour tables with its own.
    ASSERT_TRUE(color::make_color_glyph(f, 2, {1}, false).has_value());
    auto built = compile::build_ttf(f);
    ASSERT_TRUE(built.has_value()) << built.error();
    test::TempDir dir;
    const auto path = dir / "colour.ttf";
    test::write_file(path, std::string(built->begin(), built->end()));
    std::vector<std::string> names;
    {
        auto reader = sfnt::Reader::open(*built);
        ASSERT_TRUE(reader.has_value());
        for (unsigned g = 0; g < reader->glyph_count(); ++g) names.push_back(reader->glyph_name(g));
    }
    auto id = [&](const std::string& n) { return static_cast<std::uint32_t>(std::find(names.begin(), names.end(), n) - names.begin()); };
    const auto v1 = dir / "colour-v1.ttf";
    // The palette is red, then blue. The four paints of "A" cover half alpha, a gradient, the text
    // colour and, shifted by 10, an index past the palette; "B" and "space" refer to each other.
    auto made = test::run_program(
        {"/usr/bin/python3", "-c",
         "import sys\nfrom fontTools.ttLib import TTFont\nfrom fontTools.colorLib.builder import buildCOLR, buildCPAL\n"
         "f = TTFont(sys.argv[1])\n"
         "solid = lambda i, a=1.0: {'Format': 2, 'PaletteIndex': i, 'Alpha': a}\n"
         "glyph = lambda g, p: {'Format': 10, 'Glyph': g, 'Paint': p}\n"
         "grad = {'Format': 4, 'ColorLine': {'ColorStop': [{'StopOffset': 0, 'PaletteIndex': 1, 'Alpha': 1.0},"
         " {'StopOffset': 1, 'PaletteIndex': 0, 'Alpha': 1.0}]}, 'x0': 0, 'y0': 0, 'x1': 100, 'y1': 0, 'x2': 0, 'y2': 100}\n"
         "glyphs = {\n"
         " 'A': {'Format': 1, 'Layers': [glyph('A.base', solid(0, 0.5)), glyph('A.accent', grad), glyph('A.base', solid(0xFFFF)),"
         " {'Format': 14, 'dx': 10, 'dy': 0, 'Paint': glyph('A.accent', solid(5))}]},\n"
         " 'B': {'Format': 11, 'Glyph': 'space'},\n"
         " 'space': {'Format': 11, 'Glyph': 'B'},\n"
         "}\n"
         "f['COLR'] = buildCOLR(glyphs, version=1, glyphMap=f.getReverseGlyphMap())\n"
         "f['CPAL'] = buildCPAL([[(1.0, 0.0, 0.0, 1.0), (0.0, 0.0, 1.0, 1.0)]])\n"
         "f.save(sys.argv[2])\n",
         path.string(), v1.string()});
    ASSERT_EQ(made.status, 0) << made.err;
    auto bytes = files::read_bytes(v1);
    ASSERT_TRUE(bytes.has_value());
    const Bytes v1bytes(bytes->begin(), bytes->end());
    // The ids were taken from the first font. They hold for this one as well, since the script
    // replaces tables but leaves the glyphs and their order alone.
    auto painted = color::painted(v1bytes, id("A"));
    // FreeType 2.12.1 (Debian 12) answers no version 1 paint for these tables; newer ones do.
    if (!painted) GTEST_SKIP() << "the installed FreeType gives no COLR version 1 paint for the peer's table";
    ASSERT_EQ(painted->size(), 4u);
    // Half of 255 is 127.5, which is rounded up to 128.
    EXPECT_EQ((*painted)[0].color, (model::Rgba{255, 0, 0, 128}));  // alpha 0.5 of 255
    // The stop at offset 0 uses palette entry 1, which is blue. A gradient is reduced to this one
    // colour, not to a mix of its stops.
    EXPECT_EQ((*painted)[1].color, (model::Rgba{0, 0, 255, 255}));  // the gradient's first stop
    EXPECT_EQ((*painted)[2].color, std::nullopt);                   // the text colour
    EXPECT_EQ((*painted)[3].color, (model::Rgba{0, 0, 0, 255}));    // past the palette: black
    // The translation around the glyph paint moves its outline.
    ASSERT_EQ((*painted)[3].path.size(), (*painted)[1].path.size());
    // Shapes 1 and 3 are both "A.accent", so their paths match element by element and differ only
    // by the shift of 10 in x.
    for (std::size_t i = 0; i < (*painted)[1].path.size(); ++i)
        EXPECT_DOUBLE_EQ((*painted)[3].path[i].p[0].x, (*painted)[1].path[i].p[0].x + 10);
    // The cycle must end with no value instead of being followed without end.
    EXPECT_EQ(color::painted(v1bytes, id("B")), std::nullopt);  // B → space → B
}

}  // namespace
}  // namespace quillery
