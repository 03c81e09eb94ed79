// What opening a source does not keep, said: the kinds of data the .glyphs and UFO readers
// leave out with their counts, kerning pairs naming groups the file does not define, glyphs in
// two kerning groups of a side, values read as others, and the font binary's replaced values.
#include <gtest/gtest.h>

#include <filesystem>

#include <fmt/format.h>

#include "core/glyphs/glyphs.h"
#include "core/model/font.h"
#include "core/open/open.h"
#include "core/sfntimport/sfntimport.h"
#include "core/ufo/ufo.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;
using Left = model::ImportNotes::Left;

// Fills ImportNotes by hand, so the wording is checked apart from any reader. The cases cover no
// data, a single item, several items, and singular against plural for kerning pairs.
TEST(SourceLeftOut, TextCountsKindsInBothLanguages) {
    struct Case {
        // Kinds not listed here stay at zero and must not show up in the text.
        std::vector<std::pair<Left, std::size_t>> left;
        std::size_t undefined;
        const char* english;
        const char* french;
    };
    // Numbers group by thousands, so 2130 reads 2,130 in English and takes a no-break space in
    // French. That space is written as an escape because it looks like a plain one in an editor.
    // The escape takes exactly four hex digits, so the 130 that follows it stays text. One pair is
    // quoted outright and spoken of as "it"; from two on the quoted pair becomes an example, with
    // "such as" and "them".
    const Case cases[] = {
        {{}, 0, "", ""},
        {{{Left::guides, 1}}, 0, "1 guide is not kept.", "Non gardés\u00a0: 1 guide."},
        {{{Left::background_layers, 2130}, {Left::hints, 840}, {Left::metrics_keys, 131}},
         0,
         "2,130 background layers, 840 hints and 131 metrics keys are not kept.",
         "Non gardés\u00a0: 2\u00a0130 arrière-plans de calques, 840 hints et 131 clés de métrique."},
        {{{Left::font_lib_keys, 1234567}}, 0, "1,234,567 font lib keys are not kept.",
         "Non gardés\u00a0: 1\u00a0234\u00a0567 clés de la lib de la fonte."},
        {{}, 1, "1 kerning pair names a group the file does not define (A / public.kern2.X): the font keeps it, but the "
         "build and the UFO export leave it out.",
         "1 paire de crénage nomme un groupe que le fichier ne définit pas (A / public.kern2.X)\u00a0: la fonte la "
         "garde, mais la compilation et l’export UFO la laissent de côté."},
        {{{Left::stems, 3}},
         1200,
         "3 stems are not kept. 1,200 kerning pairs name a group the file does not define (such as A / public.kern2.X): "
         "the font keeps them, but the build and the UFO export leave them out.",
         "Non gardés\u00a0: 3 fûts. 1\u00a0200 paires de crénage nomment un groupe que le fichier ne définit pas (comme "
         "A / public.kern2.X)\u00a0: la fonte les garde, mais la compilation et l’export UFO les laissent de côté."},
    };
    for (const auto& c : cases) {
        model::ImportNotes notes;
        // left_count gives back a reference, so it serves both to set a count here and to read one
        // in the tests below.
        for (auto [kind, n] : c.left) notes.left_count(kind) = n;
        notes.undefined_group_pairs = c.undefined;
        // The example goes with a nonzero count. With a count of zero it stays empty and no
        // kerning sentence is expected.
        if (c.undefined) notes.undefined_group_example = "A / public.kern2.X";
        // The second argument picks the language: true for English, false for French.
        EXPECT_EQ(open::left_out_text(notes, true), c.english);
        EXPECT_EQ(open::left_out_text(notes, false), c.french);
        // The notes count as empty only when no kind was left out and no pair names an undefined
        // group. Either one alone makes them non-empty, as the guide case and the single pair case
        // show.
        EXPECT_EQ(notes.empty(), c.left.empty() && c.undefined == 0) << c.english;
        // Opening says the same, after its other sentences.
        EXPECT_EQ(open::notes_summary(notes, true), c.english);
    }
}

// One glyph with every kind of data the .glyphs reader leaves out, and a kerning pair on a
// group no glyph belongs to, in either format.
std::string glyphs_file(bool v3) {
    // The raw string ends at the first closing parenthesis directly followed by a double quote, so
    // the data must never hold those two characters together. The counts in the test below are
    // tallied from this text: an added guide, key or parameter has to be added there as well.
    if (v3)
        return R"({
.formatVersion = 3;
customParameters = ({name = "Use Typo Metrics"; value = 1;}, {name = fsType; value = ();}, {name = "Variable Font Origin"; value = M1;});
userData = {a = 1; b = 2;};
fontMaster = ({id = M1; name = Regular; guides = ({pos = (0,100);}); metricValues = ({over = 16; pos = 800;}, {pos = 0; over = -16;}, {pos = 500;});
  stemValues = (80, 20); userData = {k = v;}; customParameters = ({name = "Master Icon Glyph Name"; value = A;});});
metrics = ({type = ascender;}, {type = baseline;}, {type = "x-height";});
glyphs = (
{glyphname = A; color = 3; note = "hello"; metricLeft = "=H"; userData = {x = 1;}; layers = (
  {layerId = M1; width = 600; background = {shapes = ({closed = 1; nodes = ((0,0,l),(10,0,l),(10,10,l));});};
   hints = ({type = Stem;}, {type = Stem;}); guides = ({pos = (0,0);}); annotations = ({text = x;}); metricRight = "=|"; color = 1;},
  {layerId = B1; associatedMasterId = M1; name = "Backup 1"; width = 600;}
);},
{glyphname = H; kernRight = H; layers = ({layerId = M1; width = 600;});}
);
kerningLTR = {M1 = {"@MMK_L_H" = {"@MMK_R_X" = -10; A = 5;}; A = {"@MMK_R_H" = 3;};};};
kerningRTL = {M1 = {a = {b = 1; c = 2;};};};
unitsPerEm = 1000;
versionMajor = -5;
})";
    // The format 2 text states no format version and uses that format's own names, such as
    // leftMetricsKey, guideLines and rightKerningGroup. It has no colours, notes or user data, so
    // those kinds must come out as zero.
    return R"({
customParameters = ({name = "Use Typo Metrics"; value = 1;}, {name = vendorID; value = ABCD;});
fontMaster = ({id = M1; alignmentZones = ("{800, 16}", "{0, -16}"); horizontalStems = (20); verticalStems = (80, 90);
  guideLines = ({position = "{0, 100}";});});
glyphs = (
{glyphname = A; leftMetricsKey = "=H"; layers = (
  {layerId = M1; width = 600; background = {paths = ({closed = 1; nodes = ("0 0 LINE", "10 0 LINE", "10 10 LINE");});};
   hints = ({type = Stem;}); guideLines = ({position = "{0, 0}";});},
  {layerId = X9; width = 600;}
);},
{glyphname = H; rightKerningGroup = H; layers = ({layerId = M1; width = 600;});}
);
kerning = {M1 = {"@MMK_L_H" = {"@MMK_R_X" = -10; A = 5;};};};
unitsPerEm = 1000;
})";
}

// Reads the same sort of font in both formats and compares the whole table of counts, then checks
// how repeated custom parameter names are worded, and last the full sentence for the format 3
// file.
TEST(SourceLeftOut, GlyphsReaderCountsWhatItLeavesOut) {
    struct Case {
        bool v3;
        std::vector<std::pair<Left, std::size_t>> left;
        std::size_t undefined;
        const char* example;
        std::vector<std::string> replaced;
    };
    // How the format 3 counts add up: the 4 user data entries are a and b of the font, k of the
    // master and x of the glyph. The 2 alignment zones are the metric values with an overshoot, 16
    // and -16; the third has none. The 2 notes are the glyph's note and the layer's annotation. Of
    // four custom parameters two count, as fsType and Variable Font Origin are not among those
    // left out. In format 2 the 3 stems are one horizontal and two vertical.
    const Case cases[] = {
        {true,
         {{Left::background_layers, 1}, {Left::other_layers, 1}, {Left::hints, 2}, {Left::metrics_keys, 2},
          {Left::custom_parameters, 2}, {Left::colours, 2}, {Left::user_data, 4}, {Left::guides, 2},
          {Left::alignment_zones, 2}, {Left::stems, 2}, {Left::notes, 2}},
         2,
         "A / public.kern2.H",
         {"versionMajor -5 → 0"}},
        {false,
         {{Left::background_layers, 1}, {Left::other_layers, 1}, {Left::hints, 1}, {Left::metrics_keys, 1},
          {Left::custom_parameters, 1}, {Left::guides, 2}, {Left::alignment_zones, 2}, {Left::stems, 3}},
         1,
         "public.kern1.H / public.kern2.X",
         {}},
    };
    // H has a right kerning group, which defines public.kern1.H and nothing on the second side. In
    // format 3 that leaves two pairs undefined: public.kern1.H with public.kern2.X, and A with
    // public.kern2.H. The pair public.kern1.H with A is whole. The right-to-left pairs name
    // glyphs, not groups, so they add nothing even though the font has no a, b or c.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v3 ? "format 3" : "format 2");
        // The text is handed over directly; the test writes no file at this path.
        auto font = glyphs::import_text(glyphs_file(c.v3), "/tmp/T.glyphs");
        // A failed ASSERT leaves the test at once, which the lines below rely on when they reach
        // through font.
        ASSERT_TRUE(font) << font.error();
        // The braces set each count to zero, so the comparison also fails when the reader counts a
        // kind the case does not list.
        decltype(model::ImportNotes::left) expected{};
        for (auto [kind, n] : c.left) expected[static_cast<std::size_t>(kind)] = n;
        EXPECT_EQ(font->load_notes.left, expected);
        EXPECT_EQ(font->load_notes.undefined_group_pairs, c.undefined);
        // The example need not be the pair the file states first: in format 3 it is the one on A,
        // though the file opens with the one on public.kern1.H.
        EXPECT_EQ(font->load_notes.undefined_group_example, c.example);
        EXPECT_EQ(font->load_notes.replaced, c.replaced);
        // The pairs stay in the font as read; no export writes them.
        EXPECT_EQ(font->masters[0].kerning.at("public.kern1.H").at("public.kern2.X"), -10);
        // The right-to-left pairs are kept, in the master's kerning.
        if (c.v3) {
            // The extra parentheses keep the commas inside the braces from being taken as separate
            // macro arguments.
            EXPECT_EQ(font->masters[0].kerning.at("a"), (model::NameMap<double>{{"b", 1}, {"c", 2}}));
        }
    }
    // Every custom parameter is named, once, with the times the file states it past one.
    model::ImportNotes many;
    // The total matches the names set below: 1000 of one, one Q and one R.
    many.left_count(Left::custom_parameters) = 1002;
    many.custom_parameter_names.assign(1000, "Master Icon Glyph Name");
    // Q splits the run of equal names into 1 and 999, yet the text must still say 1,000 once.
    // Repeats are therefore counted over the whole list, not over neighbours, and names keep the
    // order of their first appearance.
    many.custom_parameter_names.insert(many.custom_parameter_names.begin() + 1, "Q");
    many.custom_parameter_names.push_back("R");
    EXPECT_EQ(open::left_out_text(many, true),
              "1,002 custom parameters (Master Icon Glyph Name \u00d71,000, Q, R) are not kept.");
    EXPECT_EQ(open::left_out_text(many, false),
              "Non gardés\u00a0: 1\u00a0002 paramètres personnalisés (Master Icon Glyph Name \u00d71\u00a0000, Q, R).");
    // The same notes are used again, so the count and the names must both be set anew to agree.
    many.left_count(Left::custom_parameters) = 3;
    many.custom_parameter_names = {"P", "Q", "P"};
    EXPECT_EQ(open::left_out_text(many, false), "Non gardés\u00a0: 3 paramètres personnalisés (P \u00d72, Q).");
    auto v3 = glyphs::import_text(glyphs_file(true), "/tmp/T.glyphs");
    ASSERT_TRUE(v3);
    // Fixes the order of the sentences: replaced values first, then what is not kept, then the
    // undefined groups. Both custom parameters occur once, so neither carries a multiplier.
    EXPECT_EQ(open::notes_summary(v3->load_notes, true),
              "Values read as others: versionMajor -5 → 0. 1 background layer, 1 other layer, 2 hints, 2 metrics keys, "
              "2 custom parameters (Use Typo Metrics, Master Icon Glyph Name), 2 colours, 4 user data entries, 2 guides, "
              "2 alignment zones, 2 stems and 2 notes are not kept. 2 kerning pairs name a group the file does not define (such as A "
              "/ public.kern2.H): the font keeps them, but the build and the UFO export leave them out.");
}

// A UFO written by hand with what the reader leaves out: guidelines of the font and of a glyph,
// an image, blue values, stem snaps, font information and lib keys (beside the ones it reads; a
// feature writer's option besides its mode among them), a layer besides the
// default and the background, a glyph in two first-side groups and a pair on a missing group.
void make_ufo_with_left_out(const fs::path& dir, const std::string& info) {
    // Making the glyphs directory also makes the UFO directory above it, which the plists below
    // are written into.
    fs::create_directories(dir / "glyphs");
    fs::create_directories(dir / "glyphs.sketch");
    // Format version 3 is needed for the sketch layer, the guidelines and the image, which earlier
    // UFO versions do not have.
    test::write_file(dir / "metainfo.plist", test::plist_file("<dict><key>formatVersion</key><integer>3</integer></dict>"));
    test::write_file(dir / "fontinfo.plist", test::plist_file("<dict>" + info + "</dict>"));
    // Of these keys the glyph order and the variable names are read and not counted. The two font
    // lib keys the test expects are the filters and the quantization option; the writer's class
    // and mode are kept.
    test::write_file(dir / "lib.plist",
                     test::plist_file("<dict><key>public.glyphOrder</key><array><string>O</string></array>"
                           "<key>com.example.filters</key><array/>"
                           "<key>com.marblecove.quillery.variableNames</key><dict/>"
                           "<key>com.github.googlei18n.ufo2ft.featureWriters</key><array><dict><key>class</key>"
                           "<string>KernFeatureWriter</string><key>options</key><dict><key>mode</key><string>append</string>"
                           "<key>quantization</key><integer>10</integer></dict></dict></array></dict>"));
    // O is in two first-side groups and Q in one, so exactly one glyph counts as doubled.
    test::write_file(dir / "groups.plist",
                     test::plist_file("<dict><key>public.kern1.O</key><array><string>O</string><string>Q</string></array>"
                           "<key>public.kern1.round</key><array><string>O</string></array></dict>"));
    // Only the first pair is undefined: the second names a defined group and the glyph Q.
    test::write_file(dir / "kerning.plist",
                     test::plist_file("<dict><key>public.kern1.O</key><dict><key>public.kern2.missing</key><integer>-10</integer>"
                           "<key>Q</key><integer>5</integer></dict></dict>"));
    test::write_file(dir / "glyphs" / "contents.plist",
                     test::plist_file("<dict><key>O</key><string>O_.glif</string><key>Q</key><string>Q_.glif</string></dict>"));
    // The lib holds two keys but the test expects one glyph lib key, and nothing under colours or
    // metrics keys.
    test::write_file(dir / "glyphs" / "O_.glif",
                     "<?xml version=\"1.0\"?>\n<glyph name=\"O\" format=\"2\"><advance width=\"600\"/>"
                     "<guideline x=\"10\" y=\"0\" angle=\"90\"/><image fileName=\"sketch.png\"/>"
                     "<lib><dict><key>public.markColor</key><string>1,0,0,1</string>"
                     "<key>com.schriftgestaltung.Glyphs.glyph.leftMetricsKey</key><string>=H</string></dict></lib>"
                     "</glyph>");
    test::write_file(dir / "glyphs" / "Q_.glif", "<?xml version=\"1.0\"?>\n<glyph name=\"Q\" format=\"2\"/>");
    test::write_file(dir / "glyphs.sketch" / "contents.plist", test::plist_file("<dict></dict>"));
    test::write_file(dir / "layercontents.plist",
                     test::plist_file("<array><array><string>public.default</string><string>glyphs</string></array>"
                           "<array><string>sketch</string><string>glyphs.sketch</string></array></array>"));
}

// Imports the hand-written UFO by itself, then again through a designspace that uses it for two
// sources, to show which notes change with the way it is opened.
TEST(SourceLeftOut, UfoReaderCountsWhatItLeavesOut) {
    test::TempDir dir;
    const fs::path ufo = dir / "T.ufo";
    // Guidelines, blue values and stem snaps are counted under their own kinds, not as information
    // keys. Blue values come in pairs, so these four make 2 zones; the stem snaps give 1 + 2 = 3
    // stems.
    make_ufo_with_left_out(ufo,
             "<key>familyName</key><string>T</string><key>styleName</key><string>Regular</string>"
             "<key>versionMajor</key><integer>-5</integer><key>openTypeOS2WeightClass</key><integer>70000</integer>"
             "<key>styleMapStyleName</key><string>regular</string>"
             "<key>guidelines</key><array><dict><key>y</key><integer>500</integer></dict>"
             "<dict><key>x</key><integer>0</integer></dict></array>"
             "<key>postscriptBlueValues</key><array><integer>-16</integer><integer>0</integer><integer>800</integer>"
             "<integer>816</integer></array>"
             "<key>postscriptStemSnapH</key><array><integer>80</integer></array>"
             "<key>postscriptStemSnapV</key><array><integer>90</integer><integer>100</integer></array>"
             "<key>postscriptWeightName</key><string>Medium</string>"
             "<key>openTypeOS2Type</key><array/><key>postscriptUnderlinePosition</key><integer>-100</integer>");
    auto font = ufo::import_ufo(ufo.string());
    ASSERT_TRUE(font) << font.error();
    const model::ImportNotes& notes = font->load_notes;
    decltype(model::ImportNotes::left) expected{};
    // The 3 guides are two from the font information and one from the glyph O.
    for (auto [kind, n] : std::vector<std::pair<Left, std::size_t>>{{Left::guides, 3},
                                                                    {Left::images, 1},
                                                                    {Left::other_layers, 1},
                                                                    {Left::font_lib_keys, 2},
                                                                    {Left::glyph_lib_keys, 1},
                                                                    {Left::alignment_zones, 2},
                                                                    {Left::stems, 3},
                                                                    {Left::info_keys, 1}})
        expected[static_cast<std::size_t>(kind)] = n;
    EXPECT_EQ(notes.left, expected);
    EXPECT_EQ(font->feature_writers, (std::vector<model::FeatureWriter>{{"KernFeatureWriter", "append"}}));
    // The style map name the export makes again is the file's: not named.
    EXPECT_EQ(notes.replaced, (std::vector<std::string>{"versionMajor -5 → 0", "openTypeOS2WeightClass 70000 → 400"}));
    EXPECT_EQ(notes.undefined_group_pairs, 1u);
    EXPECT_EQ(notes.undefined_group_example, "public.kern1.O / public.kern2.missing");
    EXPECT_EQ(notes.doubled_group_glyphs, 1u);
    EXPECT_EQ(notes.doubled_group_example, "O (public.kern1.O, public.kern1.round)");
    // The doubled group sentence comes between the replaced values and what is not kept. The kinds
    // follow the text's own order, not that of the list above: the other layer comes before the
    // guides.
    EXPECT_EQ(open::notes_summary(notes, false),
              "Valeurs lues autrement\u00a0: versionMajor -5 → 0, openTypeOS2WeightClass 70000 → 400. 1 glyphe est dans "
              "deux groupes de crénage d’un même côté (O (public.kern1.O, public.kern1.round))\u00a0: la compilation prend "
              "le premier. Non gardés\u00a0: 1 autre calque, 3 guides, 2 zones d’alignement, 3 fûts, 1 image, 2 clés de la "
              "lib de la fonte, 1 clé de lib de glyphe et 1 clé d’information de la fonte. 1 paire de crénage nomme un "
              "groupe que le fichier ne définit pas (public.kern1.O / public.kern2.missing)\u00a0: la fonte la garde, mais "
              "la compilation et l’export UFO la laissent de côté.");

    // Read through a designspace, the layer a layer source names is read, not left out.
    test::write_file(dir / "T.designspace",
                     "<?xml version='1.0' encoding='UTF-8'?>\n<designspace format=\"4.1\"><axes>"
                     "<axis tag=\"wght\" name=\"Weight\" minimum=\"100\" maximum=\"900\" default=\"100\"/></axes><sources>"
                     "<source filename=\"T.ufo\" stylename=\"Regular\"><location><dimension name=\"Weight\" "
                     "xvalue=\"100\"/></location></source>"
                     "<source filename=\"T.ufo\" layer=\"sketch\"><location><dimension name=\"Weight\" "
                     "xvalue=\"500\"/></location></source></sources></designspace>");
    // The designspace lies beside T.ufo because its sources name that file by a relative path.
    auto doc = ufo::import_designspace((dir / "T.designspace").string());
    ASSERT_TRUE(doc) << doc.error();
    EXPECT_EQ(doc->load_notes.left_count(Left::other_layers), 0u);
    // Two sources use the same UFO, yet its 3 guides are not counted twice.
    EXPECT_EQ(doc->load_notes.left_count(Left::guides), 3u);
    // At wght 100 the export makes weight class 100: the file's 70000 is named against it.
    EXPECT_EQ(doc->load_notes.replaced,
              (std::vector<std::string>{"versionMajor -5 → 0", "openTypeOS2WeightClass 70000 → 100"}));
}

}  // namespace
}  // namespace quillery
