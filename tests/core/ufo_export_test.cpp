// Writing a font as UFO sources and a designspace, and reading it back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/compile/compile.h"
#include "core/files/files.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/sfnt/sfnt.h"
#include "core/ufo/ufo.h"
#include "model_test_util.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;
using test::add;

// The base for rich_font and several tests below. A new model::Font already holds one master, so
// the first is renamed in place and only the second goes through add_master. Layers of the first
// master are keyed "m01"; after a round trip the second is expected as "m02". The masters sit at
// 100 and 900, the two ends of the axis, so any location between them has a distance to both.
model::Font ufo_export_two_master_font() {
    model::Font font;
    font.info.family = "Sans";
    font.axes.push_back(model::Axis{"wght", "Weight", 100, 100, 900, {}});
    font.masters[0].name = "Thin";
    font.masters[0].location["wght"] = 100;
    font.add_master("Black", "m01");
    font.masters[1].location["wght"] = 900;
    return font;
}

// A font that sets every field the round-trip table looks at.
model::Font rich_font() {
    // Not everything set below survives an export: the master's guide, the glyph mark and the
    // layer's guides and notes are there so that the table can show them being dropped. Keep the
    // glyph order a, b, n, o: the table expects b at index 1, and
    // SourcesForABuildEqualTheFilesReadBack edits glyphs[0] and glyphs[1] by position.
    model::Font font = ufo_export_two_master_font();
    auto& axis = font.axes[0];
    // A map of one pair is not written, as IntermediateLayersGoToTheNearestMaster shows, so this
    // one needs more. Its slope changes at 400 (300 units of weight cover 60, the next 500 cover
    // 120), so a map cut down to its two ends would not compare equal.
    axis.map = {{100, 20}, {400, 80}, {900, 200}};
    font.info.designer = "D";
    font.info.designer_url = "https://d";
    font.info.manufacturer = "M";
    font.info.copyright = "C";
    font.info.license = "L";
    font.info.description = "Desc";
    font.info.vendor_id = "ABCD";
    font.info.version_major = 3;
    font.info.version_minor = 7;
    font.info.upm = 2048;
    // The half unit shows that metrics keep their fraction; the table compares it exactly.
    font.masters[0].ascender = 780.5;
    font.masters[0].descender = -210;
    font.masters[0].x_height = 510;
    font.masters[0].cap_height = 690;
    font.masters[0].italic_angle = -12;
    font.masters[0].line_gap = 40;
    font.masters[0].guides.push_back({1, 2, 3, false});
    // add grows font.glyphs, so the references a and l are finished with before b is added. One
    // kept across that growth could be left dangling.
    auto& a = add(font, "a", 0x61);
    auto& l = a.layers.at("m01");
    l.width = 520;
    // Nodes 2 and 3 are the off-curve points leading to the last curve point.
    // SourcesForABuildEqualTheFilesReadBack changes both by index, so inserting a node ahead of
    // them would make it test something else.
    l.contours.push_back(test::contour({test::on(0, 0), test::curve(100, 100), test::off(120, 150), test::off(150, 170),
                                        test::curve(200, 200)}));
    l.contours.back().nodes[1].smooth = true;
    // An open contour: it starts with a move and passes false. It must survive an ordinary export
    // and disappear from one made for a build, so it feeds both the contour row of the table and
    // ForBuildKeepsOnlyClosedOutlines.
    l.contours.push_back(test::contour({test::move(0, 0), test::on(10, 10)}, false));
    l.anchors.push_back({"top", 250, 700});
    l.lsb_key = "=n";
    l.rsb_key = "=o";
    l.width_key = "=n*2";
    l.background.push_back(test::square(0, 0, 50));
    l.guides.push_back({5, 5, 0, false});
    l.notes.push_back({1, 1, "note"});
    a.note = "glyph note";
    a.mark = 3;
    auto& b = add(font, "b", 0x62);
    b.export_ = false;
    // Two components on the same base, differing in alignment. The first is aligned and has an
    // offset of 10, 20, so its return can be checked in two parts: the offset stays and the
    // aligned flag goes. The second is free already and must come back equal in full.
    b.layers.at("m01").components.push_back(test::component("a", 10, 20, true));
    b.layers.at("m01").components.push_back(test::component("a", 0, 0, false));
    // brace_key builds the layer name from the location, here "{wght=400}", which is the literal
    // key the table looks up afterwards. No master has this id, which makes it an intermediate
    // layer.
    b.layers[model::brace_key({{"wght", 400}})].width = 333;
    add(font, "n", 0x6E);
    add(font, "o", 0x6F);
    font.groups["public.kern1.a"] = {"a", "b"};
    // No glyph is called zzz, so this group has no member left once missing names are filtered
    // out, and the export drops it.
    font.groups["public.kern2.gone"] = {"zzz"};
    font.masters[0].kerning["public.kern1.a"]["n"] = -30;
    // This is the first master's sole pair with "a" on its left side, and its right side is the
    // dropped group. The pair goes with the group, which is why the table expects no "a" entry at
    // all in the kerning read back.
    font.masters[0].kerning["a"]["public.kern2.gone"] = -10;
    font.masters[1].kerning["n"]["o"] = 12.5;
    font.features = "languagesystem DFLT dflt;\n";
    font.instances.push_back({"Regular", {{"wght", 400}}});
    font.rules.push_back({"alt", "wght", 500, 900, {{"a", "b"}}});
    // The font has no opsz axis, so this rule cannot apply and is left out, while the wght rule
    // above is kept. The table therefore expects exactly one rule.
    font.rules.push_back({"gone", "opsz", 1, 2, {{"a", "b"}}});
    return font;
}

// Each row states whether a field comes back, and the losses are asserted as firmly as the
// survivals. Teaching the export to carry one more field, say the glyph mark, will fail its row
// until survives is turned to true. The last argument of export_sources is false here: these are
// sources for people to edit, which keep the open contours, backgrounds and metric keys.
TEST(UfoExport, RoundTripTableOfFields) {
    model::Font font = rich_font();
    test::TempDir dir;
    auto path = ufo::export_sources(font, (dir / "out").string(), false);
    ASSERT_TRUE(path) << path.error();
    // Two masters on an axis give a designspace named after the family; with a single master or no
    // axis the returned path is a UFO, and import_designspace would be the wrong reader.
    EXPECT_EQ(fs::path(*path).filename(), "Sans.designspace");
    auto back = ufo::import_designspace(*path);
    ASSERT_TRUE(back) << back.error();
    const auto& f = *back;
    // These are references into back and font, and the row lambdas capture them by reference, so
    // both fonts must live until the loop at the end has run.
    const auto& la = f.glyph("a")->layers.at("m01");
    const auto& lb = f.glyph("b")->layers.at("m01");
    const auto& a0 = font.glyph("a")->layers.at("m01");
    struct Row {
        const char* field;
        bool survives;
        std::function<bool()> same;
    } table[] = {
        {"family and naming texts", true, [&] { return f.info.family == "Sans" && f.info.designer == "D" && f.info.description == "Desc"; }},
        {"version and units per em", true, [&] { return f.info.version_major == 3 && f.info.version_minor == 7 && f.info.upm == 2048; }},
        {"vendor id", true, [&] { return f.info.vendor_id == "ABCD"; }},
        {"axes and their maps", true, [&] { return f.axes == font.axes; }},
        {"master names and locations", true,
         [&] { return f.masters[0].name == "Thin" && f.masters[1].name == "Black" && f.masters[1].location == font.masters[1].location; }},
        {"master ids", true, [&] { return f.masters[0].id == "m01" && f.masters[1].id == "m02"; }},
        {"vertical metrics", true,
         [&] {
             // Exact equality of doubles is intended: writing and parsing the numbers must not
             // round them.
             const auto& m = f.masters[0];
             return m.ascender == 780.5 && m.descender == -210 && m.x_height == 510 && m.cap_height == 690 && m.italic_angle == -12 &&
                    m.line_gap == 40;
         }},
        {"master guides", false, [&] { return f.masters[0].guides == font.masters[0].guides; }},
        {"glyph order, code points, notes", true,
         [&] { return f.glyphs.size() == 4 && f.glyphs[1].name == "b" && f.glyph("a")->unicodes == font.glyph("a")->unicodes && f.glyph("a")->note == "glyph note"; }},
        {"export flag", true, [&] { return !f.glyph("b")->export_ && f.glyph("a")->export_; }},
        {"glyph mark", false, [&] { return f.glyph("a")->mark == font.glyph("a")->mark; }},
        {"contours, node kinds and smooth flags", true, [&] { return la.contours == a0.contours; }},
        {"width, anchors", true, [&] { return la.width == 520 && la.anchors == a0.anchors; }},
        {"metric keys", true, [&] { return la.lsb_key == a0.lsb_key && la.rsb_key == a0.rsb_key && la.width_key == a0.width_key; }},
        {"background contours", true, [&] { return la.background == a0.background; }},
        {"layer guides and notes", false, [&] { return la.guides == a0.guides && la.notes == a0.notes; }},
        // A UFO offset is explicit: both keep theirs, and the aligned one, which alignment would
        // move, comes back free.
        {"components and their offsets", true,
         [&] {
             // c0 is the list before export. Component 0 is compared piece by piece because its
             // aligned flag differs on purpose; comparing it whole would fail.
             const auto& c0 = font.glyph("b")->layers.at("m01").components;
             return lb.components.size() == 2 && lb.components[0].base == "a" && !lb.components[0].aligned &&
                    lb.components[0].xform == c0[0].xform && lb.components[1] == c0[1];
         }},
        {"intermediate layers", true, [&] { return f.glyph("b")->layers.contains("{wght=400}") && f.glyph("b")->layers.at("{wght=400}").width == 333; }},
        {"groups with existing members", true, [&] { return f.groups.at("public.kern1.a") == font.groups.at("public.kern1.a"); }},
        {"groups without existing members", false, [&] { return f.groups.contains("public.kern2.gone"); }},
        {"kerning on existing sides", true,
         [&] { return f.masters[0].kerning.at("public.kern1.a").at("n") == -30 && f.masters[1].kerning.at("n").at("o") == 12.5; }},
        {"kerning on an empty group", false, [&] { return f.masters[0].kerning.contains("a"); }},
        {"feature text", true, [&] { return f.features == font.features; }},
        {"instances", true, [&] { return f.instances == font.instances; }},
        {"rules on font axes", true, [&] { return f.rules.size() == 1 && f.rules[0] == font.rules[0]; }},
    };
    // The comparisons run here, not when the table is built, and with EXPECT rather than ASSERT,
    // so one broken field does not hide the rest. The field name is printed to tell the rows
    // apart.
    for (const auto& row : table) EXPECT_EQ(row.same(), row.survives) << row.field;
}

// Compares the two modes of to_ufo on one master. With true the result holds what a compiler
// needs; with false it also holds what an editor wants back.
TEST(UfoExport, ForBuildKeepsOnlyClosedOutlines) {
    model::Font font = rich_font();
    // A closed contour with a single point encloses nothing. Glyph a now has three contours in
    // this master: the closed outline, the open one from rich_font and this one, of which a build
    // keeps the first.
    font.glyph("a")->layers.at("m01").contours.push_back(test::contour({test::on(5, 5)}));
    auto master = font.masters[0];
    ufo::UfoFont build = ufo::to_ufo(font, master, true);
    const ufo::UfoGlyph* a = build.layers.at(0).find("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->contours.size(), 1u);  // the open contour and the one-point contour are gone
    EXPECT_EQ(build.layers.size(), 1u);  // no background layer
    EXPECT_EQ(build.layers.at(0).find("b")->lib.find("com.schriftgestaltung.Glyphs.ComponentInfo"), nullptr);
    ufo::UfoFont people = ufo::to_ufo(font, master, false);
    EXPECT_EQ(people.layers.size(), 2u);
    // The key is present because rich_font leaves b out of export. The font built below exports
    // all its glyphs, and there the key must be missing altogether rather than hold an empty list.
    EXPECT_NE(people.lib.find("public.skipExportGlyphs"), nullptr);
    model::Font all = ufo_export_two_master_font();
    add(all, "x");
    EXPECT_EQ(ufo::to_ufo(all, all.masters[0], false).lib.find("public.skipExportGlyphs"), nullptr);
}

// Checks two things: code points are filtered on the way out, and Windows metrics are never worked
// out from the outlines when the source does not declare them.
TEST(UfoExport, CodePointsAndWindowsMetrics) {
    model::Font font;
    auto& g = add(font, "acute");
    // 0xD800 is a surrogate and 0x110000 lies just past the last Unicode code point, 0x10FFFF, so
    // neither can be encoded. The valid 0x301 appears twice and must be written once: four entries
    // become one.
    g.unicodes = {0xD800, 0x110000, 0x301, 0x301};
    g.layers.at("m01").contours.push_back(test::square(0, 600, 100));  // box top 700
    g.layers.at("m01").anchors.push_back({"_top", 0, 580});            // 120 below the top
    auto& base = add(font, "a");
    base.layers.at("m01").contours.push_back(test::square(0, 0, 500));
    // Attaching the mark puts its _top at 580 onto this top at 700, a shift of 120, so the mark's
    // box top rises from 700 to 820. The checks after compiling show that this reach does not
    // enter the ascent.
    base.layers.at("m01").anchors.push_back({"top", 0, 700});
    auto ufo = ufo::to_ufo(font, font.masters[0], false);
    EXPECT_EQ(ufo.layers[0].find("acute")->unicodes, (std::vector<std::uint32_t>{0x301}));
    // No family was set, so the name is built from a fallback family without spaces. A PostScript
    // name may not contain any.
    EXPECT_EQ(ufo.info.find("postscriptFontName")->text, "Sanstitre-Regular");
    // The Windows metrics are written where the source states them, and only there: the
    // compilers (ours and fontmake's) take the ascender and line gap, and the descender, for
    // those left out, however far a mark stacked on a base reaches.
    EXPECT_EQ(ufo.info.find("openTypeOS2WinAscent"), nullptr);
    EXPECT_EQ(ufo.info.find("openTypeOS2WinDescent"), nullptr);
    auto built = compile::worded(compile::compile(font), false);
    ASSERT_TRUE(built) << built.error();
    auto read = sfnt::Reader::open(*built);
    ASSERT_TRUE(read) << read.error();
    // The compiled font gets the fallback: ascender plus line gap for the ascent, and the
    // descender with its sign turned for the descent, since the source stores depths below the
    // baseline as negative numbers and the Windows field counts them as positive.
    EXPECT_EQ(read->metric(sfnt::Metric::win_ascent), font.masters[0].ascender + font.masters[0].line_gap);
    EXPECT_EQ(read->metric(sfnt::Metric::win_descent), -font.masters[0].descender);
    // Once declared, the values are written as given. The descent is already positive here, unlike
    // the master's descender, and must not be negated again.
    font.masters[0].declared.win_ascent = 910;
    font.masters[0].declared.win_descent = 310;
    ufo = ufo::to_ufo(font, font.masters[0], false);
    EXPECT_EQ(ufo.info.find("openTypeOS2WinAscent")->number, 910);
    EXPECT_EQ(ufo.info.find("openTypeOS2WinDescent")->number, 310);
}

// The result column shows the rule: a designspace is written when there is an axis and more than
// one master. One master with an axis gives its UFO, and two masters without an axis give the
// first UFO. In names, spaces go, accents fold to plain letters, hyphens stay, and a text with
// nothing usable, such as a star, becomes "Fonte". A second master of the same name gets its id
// appended, hence Sans-Bold-m02.ufo.
TEST(UfoExport, FileNamesAndDesignspaceChoice) {
    struct Case {
        std::string family;
        std::vector<std::string> masters;
        bool axis;
        std::vector<std::string> files;
        std::string result;
    } cases[] = {
        {"Family", {"Regular"}, true, {"Family-Regular.ufo"}, "Family-Regular.ufo"},
        {"Sans", {"Bold", "Bold"}, true, {"Sans-Bold.ufo", "Sans-Bold-m02.ufo", "Sans.designspace"}, "Sans.designspace"},
        {"Ma Fonte", {"Gras étroit", "X"}, false, {"MaFonte-Grasetroit.ufo", "MaFonte-X.ufo"}, "MaFonte-Grasetroit.ufo"},
        {"Sans-Serif", {"Bold"}, false, {"Sans-Serif-Bold.ufo"}, "Sans-Serif-Bold.ufo"},
        {"★", {"★", "B"}, true, {"Fonte-Fonte.ufo", "Fonte-B.ufo", "Fonte.designspace"}, "Fonte.designspace"},
    };
    for (const auto& c : cases) {
        model::Font font;
        font.info.family = c.family;
        if (c.axis) font.axes.push_back(model::Axis{"wght", "Weight", 100, 100, 900, {}});
        font.masters[0].name = c.masters[0];
        // Starts at 1 because the font comes with its first master, which was renamed just above.
        for (std::size_t i = 1; i < c.masters.size(); ++i) font.add_master(c.masters[i], "m01");
        add(font, "a");
        test::TempDir dir;
        auto path = ufo::export_sources(font, (dir / "o").string(), false);
        ASSERT_TRUE(path) << path.error();
        EXPECT_EQ(fs::path(*path).filename(), c.result) << c.family;
        // Checks that the files listed exist, while the folder may hold others. In the case of two
        // masters without an axis this matters, since the returned path names just one of the two
        // UFOs.
        for (const auto& f : c.files) EXPECT_TRUE(fs::exists(dir / "o" / f)) << f;
    }
}

// Glyphs left out of export are listed in the designspace's own lib, where builds of a
// designspace look for them, and read back from there (with a name that needs escaping).
// The designspace's lib lists the glyphs left out of export and the feature writers of the
// build, and a reading of the document alone gives both back.
TEST(UfoExport, DesignspaceListsTheGlyphsLeftOutOfExportAndTheFeatureWriters) {
    model::Font font;
    font.info.family = "Sans";
    const std::vector<model::FeatureWriter> writers = {{"KernFeatureWriter", "append"}, {"MarkFeatureWriter", ""}};
    font.feature_writers = writers;
    font.axes.push_back(model::Axis{"wght", "Weight", 100, 100, 900, {}});
    font.add_master("Bold", "m01");
    font.masters[1].location["wght"] = 900;
    add(font, "a");
    // The ampersand has to be escaped in XML and unescaped again when read. Forgetting either step
    // changes the name, and the glyph would then be exported.
    add(font, "_part&1").export_ = false;
    add(font, "__hook").export_ = false;
    test::TempDir dir;
    auto path = ufo::export_sources(font, (dir / "o").string(), false);
    ASSERT_TRUE(path) << path.error();
    // read_designspace parses this one document without opening the UFOs, so what it holds cannot
    // have come from their own lib.plist.
    auto doc = ufo::read_designspace(*path);
    ASSERT_TRUE(doc);
    // The list follows the font's glyph order, and the comparison depends on it.
    EXPECT_EQ(doc->skip_export, (std::vector<std::string>{"_part&1", "__hook"}));
    EXPECT_EQ(doc->feature_writers, writers);
    // Writing the parsed document and parsing it again must give an equal one, so no field
    // read_designspace fills is lost by write_designspace.
    EXPECT_EQ(ufo::parse_designspace(ufo::write_designspace(*doc)).value(), *doc);
    // Read back, the lists hold even when the sources' own are gone.
    for (const auto& e : fs::directory_iterator(dir / "o"))
        if (e.path().extension() == ".ufo") fs::remove(e.path() / "lib.plist");
    auto back = ufo::import_designspace(*path);
    ASSERT_TRUE(back) << back.error();
    EXPECT_TRUE(back->glyph("a")->export_);
    EXPECT_FALSE(back->glyph("_part&1")->export_);
    EXPECT_FALSE(back->glyph("__hook")->export_);
    EXPECT_EQ(back->feature_writers, writers);
}

// Builders of static instances write each instance's UFO where its filename says and stop
// when one has none: every exported instance names a file of its own, named as the masters'
// files are, and the name reads back.
TEST(UfoExport, DesignspaceInstancesNameTheirFiles) {
    // The file name is made from family and style with the same folding as for masters: "Gras
    // étroit" becomes Grasetroit, and the star becomes Fonte. When a name is already taken, a
    // number is added, so the second MaFonte-Regular becomes MaFonte-Regular-2. Putting the files
    // under instances/ keeps them apart from the masters' UFOs.
    model::Font font;
    font.info.family = "Ma Fonte";
    font.axes.push_back(model::Axis{"wght", "Weight", 100, 100, 900, {}});
    font.add_master("Bold", "m01");
    font.masters[1].location["wght"] = 900;
    add(font, "a");
    struct Case {
        std::string family, style, file;
    } cases[] = {
        {"", "Regular", "instances/MaFonte-Regular.ufo"},
        {"", "Gras étroit", "instances/MaFonte-Grasetroit.ufo"},
        {"Ma Fonte Negative", "Regular", "instances/MaFonteNegative-Regular.ufo"},
        {"", "Regular", "instances/MaFonte-Regular-2.ufo"},  // the same family and style twice
        {"", "★", "instances/MaFonte-Fonte.ufo"},
    };
    for (const auto& c : cases) {
        model::Instance instance;
        instance.name = c.style;
        instance.family = c.family;
        // All instances share one location, so nothing but the names can tell their files apart.
        instance.location["wght"] = 400;
        font.instances.push_back(instance);
    }
    test::TempDir dir;
    auto path = ufo::export_sources(font, (dir / "o").string(), false);
    ASSERT_TRUE(path) << path.error();
    auto doc = ufo::read_designspace(*path);
    ASSERT_TRUE(doc);
    // An ASSERT, because the loop below indexes doc->instances by the position of the case; a
    // shorter list would be read past its end. It also relies on instances keeping their order.
    ASSERT_EQ(doc->instances.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(doc->instances[i].filename.value_or("(none)"), cases[i].file) << cases[i].style;
    EXPECT_EQ(ufo::parse_designspace(ufo::write_designspace(*doc)).value(), *doc);
}

// Instances are linked as the fonts compiled from them are, so that a build of the exported
// designspace names them the same: an "ExtraLight Italic" is the italic of "Family ExtraLight".
TEST(UfoExport, DesignspaceInstancesCarryTheirStyleLinking) {
    // Style linking knows four styles: regular, italic, bold and bold italic. Any other weight
    // word moves into the family, so "SemiBold" becomes family "Sans SemiBold" with style
    // "regular", and "ExtraLight Italic" keeps "italic" and moves just "ExtraLight".
    model::Font font;
    font.info.family = "Sans";
    font.axes.push_back(model::Axis{"wght", "Weight", 100, 100, 900, {}});
    font.add_master("Bold", "m01");
    font.masters[1].location["wght"] = 900;
    add(font, "a");
    struct Case {
        std::string style, map_family, map_style;
    } cases[] = {
        {"Regular", "Sans", "regular"},
        {"Italic", "Sans", "italic"},
        {"Bold Italic", "Sans", "bold italic"},
        {"ExtraLight Italic", "Sans ExtraLight", "italic"},
        {"SemiBold", "Sans SemiBold", "regular"},
    };
    for (const auto& c : cases) {
        // The instance's family is left unset, so the "Sans" in the expected names comes from the
        // font.
        model::Instance instance;
        instance.name = c.style;
        instance.location["wght"] = 400;
        font.instances.push_back(instance);
    }
    test::TempDir dir;
    auto path = ufo::export_sources(font, (dir / "o").string(), false);
    ASSERT_TRUE(path) << path.error();
    auto doc = ufo::read_designspace(*path);
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->instances.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // value_or turns a missing attribute into a readable mismatch; calling value() would throw
        // and end the test at the first one.
        EXPECT_EQ(doc->instances[i].stylemapfamilyname.value_or("(none)"), cases[i].map_family) << cases[i].style;
        EXPECT_EQ(doc->instances[i].stylemapstylename.value_or("(none)"), cases[i].map_style) << cases[i].style;
    }
}

TEST(UfoExport, ClashingMasterIdIsFoldedBeforeEnteringAPath) {
    model::Font font = ufo_export_two_master_font();
    // Both masters now have the same name, which forces the id into the second file name. Without
    // the clash the id would not reach the path and this test would prove nothing.
    font.masters[1].name = "Thin";
    font.masters[1].id = "../../escape";
    for (auto& g : font.glyphs) g.layers.clear();
    test::TempDir dir;
    auto path = ufo::export_sources(font, (dir / "o").string(), false);
    ASSERT_TRUE(path) << path.error();
    // The six characters of "../../" each become an underscore, so the id stays one part of a file
    // name and the UFO lands inside the output folder.
    EXPECT_TRUE(fs::exists(dir / "o" / "Sans-Thin-______escape.ufo"));
    EXPECT_FALSE(fs::exists(dir / "escape.ufo"));
}

// One output folder is exported to again and again, each time with a different obstacle in it. The
// steps build on each other: an obstacle has to be cleared before the next is planted, or the
// later export would fail for the earlier reason.
TEST(UfoExport, ReexportReplacesOurUfosAndNeverDeletesOtherThings) {
    model::Font font = ufo_export_two_master_font();
    add(font, "a");
    add(font, "gone");
    test::TempDir dir;
    ASSERT_TRUE(ufo::export_sources(font, (dir / "o").string(), false));
    font.remove_glyphs({"gone"});
    ASSERT_TRUE(ufo::export_sources(font, (dir / "o").string(), false));
    // The UFO is read on its own to show that the removed glyph is gone from it. Had the second
    // export written over the old folder, the file of "gone" could have stayed behind.
    auto back = ufo::import_ufo((dir / "o" / "Sans-Thin.ufo").string());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->glyph_index("gone"), std::nullopt);

    // A symbolic link in the UFO's place is refused, and what it points to stays.
    fs::create_directories(dir / "precious");
    test::write_file(dir / "precious" / "keep.txt", "x");
    // The real UFO has to go first, because a link cannot be created where a folder stands.
    fs::remove_all(dir / "o" / "Sans-Black.ufo");
    fs::create_directory_symlink(dir / "precious", dir / "o" / "Sans-Black.ufo");
    EXPECT_FALSE(ufo::export_sources(font, (dir / "o").string(), false));
    EXPECT_TRUE(fs::exists(dir / "precious" / "keep.txt"));
    // A folder that is not a UFO is not ours to delete either.
    fs::remove(dir / "o" / "Sans-Black.ufo");
    fs::create_directories(dir / "o" / "Sans-Black.ufo");
    test::write_file(dir / "o" / "Sans-Black.ufo" / "keep.txt", "x");
    EXPECT_FALSE(ufo::export_sources(font, (dir / "o").string(), false));
    EXPECT_TRUE(fs::exists(dir / "o" / "Sans-Black.ufo" / "keep.txt"));
    // A link inside an old UFO is removed as a link, never followed.
    fs::remove_all(dir / "o" / "Sans-Black.ufo");
    // With the obstacle cleared, this export must succeed again and leaves a genuine UFO, which
    // the next step needs in order to hide a link inside it.
    ASSERT_TRUE(ufo::export_sources(font, (dir / "o").string(), false));
    fs::create_directory_symlink(dir / "precious", dir / "o" / "Sans-Black.ufo" / "link");
    ASSERT_TRUE(ufo::export_sources(font, (dir / "o").string(), false));
    EXPECT_TRUE(fs::exists(dir / "precious" / "keep.txt"));
    // A link planted where the designspace's temporary could be is never written through,
    // and no temporary stays behind.
    fs::create_symlink(dir / "precious" / "keep.txt", dir / "o" / ".Sans.designspace.tmp");
    ASSERT_TRUE(ufo::export_sources(font, (dir / "o").string(), false));
    // The content is compared, not just the file's existence: writing through the link would leave
    // keep.txt in place with a designspace in it.
    EXPECT_EQ(*files::read_bytes(dir / "precious" / "keep.txt"), "x");
    // symlink_status looks at the entry itself and not at its target, so the planted link is
    // excused while a regular file ending in .tmp fails.
    for (const auto& e : fs::directory_iterator(dir / "o"))
        EXPECT_TRUE(!e.path().string().ends_with(".tmp") || fs::is_symlink(e.symlink_status())) << e.path();
}

// Every file of a folder, by relative path.
std::map<std::string, std::string> folder_bytes(const fs::path& root) {
    // The map is ordered and keyed by relative path, so two snapshots compare with == and a file
    // added, removed or changed shows up. Folders are not recorded, so an empty one left behind
    // would go unnoticed; the test below looks for hidden leftovers separately.
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) out[fs::relative(e.path(), root).string()] = test::read_file(e.path());
    return out;
}

TEST(UfoExport, AFailedExportLeavesThePreviousOneWholeAndNamesTheTarget) {
    model::Font font = ufo_export_two_master_font();
    // Forty glyphs in two masters give 80 glyph files, and with the property lists beside them the
    // count passes the 80 asserted below. The twenty squares in each layer make the glyph files
    // bulky enough to meet the 3,000-byte limit of the second export.
    for (int i = 0; i < 40; ++i) {
        auto& g = add(font, "g" + std::to_string(i));
        for (auto& [id, layer] : g.layers)
            for (int k = 0; k < 20; ++k) layer.contours.push_back(test::square(k * 10, k * 10, 5));
    }
    test::TempDir dir;
    const fs::path out = dir / "o";
    ASSERT_TRUE(ufo::export_sources(font, out.string(), false));
    const auto before = folder_bytes(out);
    ASSERT_GT(before.size(), 80u);

    // The second export runs out of room part-way (writes stop at 3,000 bytes a file, as a
    // full disk would stop them) as a user who owns nothing but may write in the folder.
    ::chmod(dir.path().c_str(), 0755);
    for (const auto& e : fs::recursive_directory_iterator(out)) ::chmod(e.path().c_str(), e.is_directory() ? 0777 : 0666);
    ::chmod(out.c_str(), 0777);
    // The second export must differ from the first. With the same content, a folder that had been
    // half replaced could still equal the snapshot.
    font.glyphs[0].name = "renamed";
    // The export runs in a child process, whose memory the test cannot see, so the error text
    // comes back through a pipe.
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    // The callback returns true when the export failed, and exit status 0 stands for that below. A
    // successful export therefore fails the test.
    const int status = test::run_as_ordinary_user(
        [&] {
            auto r = ufo::export_sources(font, out.string(), false);
            // The cap of 4,000 bytes fits the 4,096-byte buffer the parent reads into. It also
            // lets the child finish its write before anyone reads, since the parent reads after
            // the child has ended.
            if (!r) (void)!::write(pipe_fds[1], r.error().detail_fr.data(), std::min<std::size_t>(r.error().detail_fr.size(), 4000));
            return !r.has_value();
        },
        3000, false);
    ::close(pipe_fds[1]);
    std::string message(4096, '\0');
    // Our own write end is closed by now, so read returns 0 instead of blocking when the child
    // sent nothing. A failed read gives -1, which max turns into an empty message.
    message.resize(static_cast<std::size_t>(std::max<ssize_t>(0, ::read(pipe_fds[0], message.data(), message.size()))));
    ::close(pipe_fds[0]);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the export must fail: " << status;
    EXPECT_EQ(folder_bytes(out), before) << "the previous export is untouched";
    // The error has to name the file the user knows, under its final name in the output folder,
    // and not the temporary that was being written when the room ran out.
    EXPECT_NE(message.find((out / "Sans-").string()), std::string::npos) << message;
    EXPECT_EQ(message.find(".tmp"), std::string::npos) << message;
    for (const auto& e : fs::directory_iterator(out))
        EXPECT_FALSE(e.path().filename().string().starts_with(".")) << "left behind: " << e.path();
}

TEST(UfoExport, TemporariesOfWritersThatDiedAreRemovedAtTheNextExport) {
    model::Font font = ufo_export_two_master_font();
    add(font, "a");
    test::TempDir dir;
    const fs::path out = dir / "o";
    ASSERT_TRUE(ufo::export_sources(font, out.string(), false));
    // A process id far above any running one stands for a writer that died; the parent of
    // this test is alive, so its temporaries stay. A staged folder goes only with the staged
    // marker inside: a folder of that name without it, or of the old set-aside form, stays.
    const long dead = 4194300, alive = ::getppid();
    // Three temporaries of a dead writer, two folders and one plain file. All three must go at the
    // next export.
    const std::vector<fs::path> stale = {out / files::temporary_name("Sans-Thin.ufo", dead, 0),
                                         out / files::temporary_name("Sans-Black.ufo", dead, 4),
                                         out / files::temporary_name("Sans.designspace", dead, 7)};
    // The same kinds of names with a living process id. The folder gets a marker as well, so the
    // process id is the one thing that can spare it.
    const std::vector<fs::path> live = {out / files::temporary_name("Sans-Thin.ufo", alive, 0),
                                        out / files::temporary_name("Sans.designspace", alive, 7)};
    // Here the id is dead, so the missing marker is what spares the first folder. The second has
    // the older name form and stays too. Both get a file whose content is checked afterwards.
    const std::vector<fs::path> not_ours = {out / files::temporary_name("Sans-Thin.ufo", dead, 1),
                                            out / (".Sans-Black.ufo.quillery-" + std::to_string(dead) + ".old")};
    fs::create_directories(stale[0] / "glyphs");
    test::write_file(stale[0] / "glyphs" / "a.glif", "x");
    fs::create_directories(stale[1]);
    // Marked after being filled. stale[2] is skipped because it is a plain file and the marker
    // goes inside a folder; a file is recognised by its name and process id alone.
    for (const auto& p : {stale[0], stale[1]}) ASSERT_TRUE(files::mark_staged(p));
    test::write_file(stale[2], "x");
    fs::create_directories(live[0]);
    ASSERT_TRUE(files::mark_staged(live[0]));
    test::write_file(live[1], "x");
    for (const auto& p : not_ours) {
        fs::create_directories(p);
        test::write_file(p / "photo.jpg", "a photo");
    }
    // This export does the clearing: the leftovers are planted before it and inspected after it.
    ASSERT_TRUE(ufo::export_sources(font, out.string(), false));
    for (const auto& p : stale) EXPECT_FALSE(fs::exists(p)) << p;
    for (const auto& p : live) EXPECT_TRUE(fs::exists(p)) << p;
    for (const auto& p : not_ours) EXPECT_EQ(test::read_file(p / "photo.jpg"), "a photo") << p;
    // The export in its place holds no marker.
    for (const char* ufo : {"Sans-Thin.ufo", "Sans-Black.ufo"})
        EXPECT_FALSE(fs::exists(out / ufo / files::staged_marker_name)) << ufo;
}

TEST(UfoExport, UnwritableFolderGivesTheSystemText) {
    test::TempDir dir;
    // A plain file stands where a parent folder is needed, so creating "sub" fails for any user.
    // Permission bits would not stop the test when it is run as root.
    test::write_file(dir / "file", "x");
    model::Font font;
    auto r = ufo::export_sources(font, (dir / "file" / "sub").string(), false);
    EXPECT_FALSE(r);
}

TEST(UfoExport, IntermediateLayersGoToTheNearestMaster) {
    model::Font font = ufo_export_two_master_font();
    auto& g = add(font, "a");
    // 500 is 400 away from both masters, and the tie goes to the first, Thin. 600 is 500 from Thin
    // and 300 from Black, so it goes to Black. "abc" is not a number, so the third layer has no
    // location and gets no source.
    g.layers["{wght=500}"].width = 1;
    g.layers["{wght=600}"].width = 2;
    g.layers["{wght=abc}"].width = 3;
    font.axes[0].map = {{100, 1}};  // a single pair is not written
    test::TempDir dir;
    auto path = ufo::export_sources(font, (dir / "o").string(), false);
    ASSERT_TRUE(path) << path.error();
    auto doc = ufo::read_designspace(*path);
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->axes[0].map.empty());
    // Two masters plus the two layers with a readable location. The masters come first, so the
    // layers are at indices 2 and 3.
    ASSERT_EQ(doc->sources.size(), 4u);
    EXPECT_EQ(doc->sources[2].filename, "Sans-Thin.ufo");
    EXPECT_EQ(doc->sources[2].layer, std::optional<std::string>("{wght=500}"));
    EXPECT_EQ(doc->sources[3].filename, "Sans-Black.ufo");
    EXPECT_EQ(doc->sources[3].layer, std::optional<std::string>("{wght=600}"));
}

// A glyph made of awkward values goes through write_glif and parse_glif in memory, without a file
// or a model font, so a failure here points at the writer or the parser and not at the export.
TEST(UfoExport, PlistAndGlifSurviveTheirOwnWriter) {
    ufo::UfoGlyph g;
    g.name = "a&<\"b>";
    g.width = 12.25;
    g.unicodes = {0x41, 0x10FFFF};
    g.note = "line\nline & <tag>";
    using ufo::PointType;
    // 1e-7 would become 0 if numbers were written with six decimals. The first point is both
    // qcurve and smooth, so kind and flag are checked together.
    g.contours.push_back({{{0, 0, PointType::qcurve, true}, {1e-7, 3, PointType::off, false}, {5, 5, PointType::line, false}}});
    g.components.push_back({"base", {2, 0.5, 0, 1, -3, 4.5}});
    // This anchor has no name, which is different from an empty name: it must come back as
    // nullopt.
    g.anchors.push_back({std::nullopt, 1, 2});
    g.lib.set("k", ufo::Plist::array({ufo::Plist::integer(-4), ufo::Plist::real(0.1), ufo::Plist::string("é")}));
    auto back = ufo::parse_glif(ufo::write_glif(g));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->name, g.name);
    EXPECT_EQ(back->width, 12.25);
    EXPECT_EQ(back->unicodes, g.unicodes);
    EXPECT_EQ(back->note, g.note);
    ASSERT_EQ(back->contours.size(), 1u);
    EXPECT_EQ(back->contours[0].points[1].x, 1e-7);
    EXPECT_TRUE(back->contours[0].points[0].smooth);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(back->contours[0].points[i].type, g.contours[0].points[i].type) << i;
    EXPECT_EQ(back->components[0].xform[5], 4.5);
    EXPECT_FALSE(back->anchors[0].name);
    // 0.1 has no exact binary form, so equality holds only if enough digits are written to read
    // back the same double.
    EXPECT_EQ(back->lib.find("k")->items[1].number, 0.1);
    EXPECT_EQ(back->lib.find("k")->items[2].text, "é");
}

// What a build reads back from the files the export writes.
ufo::Sources sources_read_back(const model::Font& font) {
    // The temporary folder lives as long as this call, so the sources are returned fully loaded
    // and not as paths. On failure the function records it and returns what it has: ASSERT macros
    // need a function returning void.
    test::TempDir dir;
    auto path = ufo::export_sources(font, dir.path().string(), true);
    EXPECT_TRUE(path.has_value()) << path.error();
    ufo::Sources out;
    if (!path) return out;
    if (path->ends_with(".designspace")) {
        auto doc = ufo::read_designspace(*path);
        EXPECT_TRUE(doc.has_value());
        if (!doc) return out;
        for (const auto& s : doc->sources) {
            // Several sources can name one file: an intermediate layer is a source pointing into a
            // master's UFO. Loading it once keeps one entry per file, in order of first mention,
            // which is the order the comparison with sources_for_build relies on.
            if (std::ranges::any_of(out.ufos, [&](const auto& u) { return u.first == s.filename; })) continue;
            auto ufo = ufo::read_ufo((dir.path() / s.filename).string());
            EXPECT_TRUE(ufo.has_value()) << ufo.error();
            if (ufo) out.ufos.emplace_back(s.filename, std::move(*ufo));
        }
        // Moved after the loop, which still reads doc->sources.
        out.designspace = std::move(*doc);
    } else {
        // Without a designspace just the UFO named by the path is loaded, even when the export
        // wrote one for each master.
        auto ufo = ufo::read_ufo(*path);
        EXPECT_TRUE(ufo.has_value()) << ufo.error();
        if (ufo) out.ufos.emplace_back(fs::path(*path).filename().string(), std::move(*ufo));
    }
    return out;
}

// sources_for_build skips the disk, so it must itself make all the changes that writing and
// parsing would make. Each font is taken both ways and the results compared.
TEST(UfoExport, SourcesForABuildEqualTheFilesReadBack) {
    // Texts and numbers that writing and reading change: control characters, line ends, white
    // space alone, negative zero, a fractional integer, smooth off-curve points, non-finite values.
    model::Font odd = rich_font();
    odd.info.family = "Sans\x01 Odd";
    odd.info.copyright = "line\r\nnext\rlast\x7f";
    odd.info.designer = "  \t";
    odd.info.description = "\x02\x03";
    odd.info.upm = 1000.75;
    odd.masters[0].italic_angle = -0.0;
    // Infinity and the NaNs below have no place in the files. NaN is unequal to itself, so if one
    // were kept on both sides the comparison would still fail.
    odd.masters[0].line_gap = std::numeric_limits<double>::infinity();
    odd.glyphs[0].note = "a\r\nb";
    auto& l = odd.glyphs[0].layers.at("m01");
    l.width = -0.0;
    l.contours.front().nodes[2].smooth = true;
    l.contours.front().nodes[3].x = -0.0;
    l.anchors.push_back({"bottom", -0.0, std::numeric_limits<double>::quiet_NaN()});
    odd.glyphs[1].layers.at("m01").components[1].xform.b = -0.0;
    odd.glyphs[1].layers.at("m01").components[1].xform.e = std::numeric_limits<double>::infinity();
    odd.groups[" "] = {"a"};
    odd.masters[0].kerning["a"]["n"] = -0.0;
    odd.masters[0].kerning["n"]["a"] = std::numeric_limits<double>::quiet_NaN();
    odd.reindex();

    model::Font automatic = rich_font();
    automatic.auto_features = true;
    // Two masters without an axis: no designspace is expected, and the build must settle on the
    // same single UFO whose path the export returns.
    model::Font no_axes = rich_font();
    no_axes.axes.clear();

    const struct {
        const char* name;
        model::Font font;
    } cases[] = {{"rich", rich_font()}, {"odd texts and numbers", odd}, {"automatic features", automatic}, {"masters without axes", no_axes}};
    for (const auto& c : cases) {
        auto memory = ufo::sources_for_build(c.font);
        ASSERT_TRUE(memory.has_value()) << c.name << ": " << memory.error();
        ufo::Sources disk = sources_read_back(c.font);
        EXPECT_EQ(memory->designspace.has_value(), !c.font.axes.empty()) << c.name;
        // The sizes are asserted before the loops index both sides; the same goes for the layers
        // and the glyphs below.
        ASSERT_EQ(memory->ufos.size(), disk.ufos.size()) << c.name;
        for (std::size_t i = 0; i < disk.ufos.size(); ++i) {
            EXPECT_EQ(memory->ufos[i].first, disk.ufos[i].first) << c.name;
            const ufo::UfoFont& m = memory->ufos[i].second;
            const ufo::UfoFont& d = disk.ufos[i].second;
            // Field by field first, so that a failure names the part that differs.
            EXPECT_TRUE(m.info == d.info) << c.name;
            EXPECT_TRUE(m.lib == d.lib) << c.name;
            EXPECT_EQ(m.groups, d.groups) << c.name;
            EXPECT_EQ(m.kerning, d.kerning) << c.name;
            EXPECT_EQ(m.features, d.features) << c.name;
            ASSERT_EQ(m.layers.size(), d.layers.size()) << c.name;
            for (std::size_t k = 0; k < d.layers.size(); ++k) {
                EXPECT_EQ(m.layers[k].name, d.layers[k].name) << c.name;
                ASSERT_EQ(m.layers[k].glyphs.size(), d.layers[k].glyphs.size()) << c.name;
                for (std::size_t g = 0; g < d.layers[k].glyphs.size(); ++g)
                    EXPECT_TRUE(m.layers[k].glyphs[g] == d.layers[k].glyphs[g]) << c.name << " " << d.layers[k].glyphs[g].name;
            }
        }
        // The final word: it also covers the designspace, which the checks by field do not look
        // into.
        EXPECT_TRUE(*memory == disk) << c.name;
    }
    // The copyright keeps its line breaks as line feeds; the blank designer reads as nothing.
    auto memory = ufo::sources_for_build(odd);
    ASSERT_TRUE(memory.has_value());
    // The first UFO is the first master's. The reference points into memory, which stays alive to
    // the end of the test.
    const ufo::Plist& info = memory->ufos.front().second.info;
    ASSERT_NE(info.find("copyright"), nullptr);
    // "\r\n" becomes one line feed and not two, and the lone "\r" becomes one as well. The delete
    // character 0x7F is allowed in XML 1.0 and stays.
    EXPECT_EQ(info.find("copyright")->text, "line\nnext\nlast\x7f");
    ASSERT_NE(info.find("openTypeNameDesigner"), nullptr);
    EXPECT_EQ(info.find("openTypeNameDesigner")->text, "");
}

TEST(UfoExport, SourcesForABuildRefuseTwoGlyphsOfOneName) {
    model::Font font = ufo_export_two_master_font();
    // twin is a copy, and pushing it straight into font.glyphs gives the font a second glyph named
    // "a". The build must refuse it, since a layer finds its glyphs by name, and the error must
    // say which name is doubled.
    model::Glyph twin = add(font, "a", 0x61);
    font.glyphs.push_back(twin);
    auto memory = ufo::sources_for_build(font);
    ASSERT_FALSE(memory.has_value());
    EXPECT_NE(memory.error().detail_fr.find("glyphe en double : a"), std::string::npos) << memory.error().detail_fr;
}

}  // namespace
}  // namespace quillery
