// Reading UFO folders and designspace documents into the font model.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/cff/cff.h"
#include "core/compile/compile.h"
#include "core/lang/lang.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/open/open.h"
#include "core/sfnt/sfnt.h"
#include "core/ufo/ufo.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

// A property list read by the XML library's road: a document type with an internal subset turns
// the scanner away, and changes nothing else.
std::expected<ufo::Plist, files::ReadError> plist_through_library(std::string_view text) {
    std::string out(text);
    const auto decl = out.starts_with("<?xml") ? out.find("?>") : std::string::npos;
    out.insert(decl == std::string::npos ? 0 : decl + 2, "<!DOCTYPE plist [ ]>");
    return ufo::parse_plist(out);
}

// A small UFO written by hand: `info` and `lib` are dictionary bodies, `glyphs` name → glif body.
void make_ufo(const fs::path& dir, const std::string& info, const std::string& lib,
              const std::vector<std::pair<std::string, std::string>>& glyphs, const std::string& extra_layer = "") {
    fs::create_directories(dir / "glyphs");
    test::write_file(dir / "metainfo.plist", test::plist_file("<dict><key>formatVersion</key><integer>3</integer></dict>"));
    test::write_file(dir / "fontinfo.plist", test::plist_file("<dict>" + info + "</dict>"));
    test::write_file(dir / "lib.plist", test::plist_file("<dict>" + lib + "</dict>"));
    std::string contents = "<dict>";
    int n = 0;
    for (const auto& [name, body] : glyphs) {
        std::string file = "g" + std::to_string(n++) + ".glif";
        contents += "<key>" + name + "</key><string>" + file + "</string>";
        test::write_file(dir / "glyphs" / file, "<?xml version=\"1.0\"?>\n<glyph name=\"" + name + "\" format=\"2\">" + body + "</glyph>");
    }
    test::write_file(dir / "glyphs" / "contents.plist", test::plist_file(contents + "</dict>"));
    std::string layers = "<array><array><string>public.default</string><string>glyphs</string></array>";
    if (!extra_layer.empty()) {
        fs::create_directories(dir / "glyphs.extra");
        test::write_file(dir / "glyphs.extra" / "contents.plist",
                         test::plist_file("<dict><key>a</key><string>a.glif</string><key>zz</key><string>zz.glif</string></dict>"));
        test::write_file(dir / "glyphs.extra" / "a.glif",
                         "<glyph name=\"a\" format=\"2\"><advance width=\"333\"/>"
                         "<outline><contour><point x=\"1\" y=\"2\" type=\"line\"/><point x=\"5\" y=\"2\" type=\"line\"/>"
                         "<point x=\"5\" y=\"9\" type=\"line\"/></contour></outline></glyph>");
        test::write_file(dir / "glyphs.extra" / "zz.glif", "<glyph name=\"zz\" format=\"2\"/>");
        layers += "<array><string>" + extra_layer + "</string><string>glyphs.extra</string></array>";
    }
    test::write_file(dir / "layercontents.plist", test::plist_file(layers + "</array>"));
}

std::string pt(double x, double y, const char* type) {
    return "<point x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"" +
        (type[0] ? std::string(" type=\"") + type + "\"" : std::string()) + "/>";
}

TEST(UfoImport, FontInformationDefaultsAndClamps) {
    struct Case {
        std::string info;
        std::string family;
        std::uint16_t upm;
        double ascender;
        std::uint16_t major, minor;
        std::string style;
    } cases[] = {
        {"", "Sans titre", 1000, 800, 1, 0, "Regular"},
        {"<key>familyName</key><string></string>", "", 1000, 800, 1, 0, "Regular"},
        {"<key>unitsPerEm</key><real>512.5</real>", "Sans titre", 512, 410, 1, 0, "Regular"},
        {"<key>unitsPerEm</key><integer>70000</integer>", "Sans titre", 65535, 56000, 1, 0, "Regular"},
        {"<key>versionMajor</key><integer>-3</integer><key>versionMinor</key><integer>65537</integer>"
         "<key>styleName</key><string>Bold</string>",
         "Sans titre", 1000, 800, 0, 1, "Bold"},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        make_ufo(dir / "a.ufo", c.info, "", {});
        auto font = ufo::import_ufo((dir / "a.ufo").string());
        ASSERT_TRUE(font) << font.error();
        EXPECT_EQ(font->info.family, c.family) << c.info;
        EXPECT_EQ(font->info.upm, c.upm) << c.info;
        EXPECT_DOUBLE_EQ(font->masters.at(0).ascender, c.ascender) << c.info;
        EXPECT_EQ(font->info.version_major, c.major) << c.info;
        EXPECT_EQ(font->info.version_minor, c.minor) << c.info;
        EXPECT_EQ(font->masters.at(0).name, c.style) << c.info;
        EXPECT_EQ(font->masters.at(0).id, "m01");
    }
}

TEST(UfoImport, GlyphOrderSkipListAndBackground) {
    test::TempDir dir;
    make_ufo(dir / "a.ufo", "",
             "<key>public.glyphOrder</key><array><string>b</string><string>x</string><string>a</string></array>"
             "<key>public.skipExportGlyphs</key><array><string>c</string><integer>3</integer></array>",
             {{"a", "<unicode hex=\"0061\"/><note>hello</note>"}, {"b", ""}, {"d", ""}, {"c", ""}, {"B", ""}},
             "public.background");
    auto font = ufo::import_ufo((dir / "a.ufo").string());
    ASSERT_TRUE(font) << font.error();
    std::vector<std::string> names;
    for (const auto& g : font->glyphs) names.push_back(g.name);
    EXPECT_EQ(names, (std::vector<std::string>{"b", "a", "B", "c", "d"}));
    EXPECT_FALSE(font->glyph("c")->export_);
    EXPECT_TRUE(font->glyph("a")->export_);
    EXPECT_EQ(font->glyph("a")->unicodes, (std::vector<std::uint32_t>{0x61}));
    EXPECT_EQ(font->glyph("a")->note, "hello");
    const auto& layer = font->glyph("a")->layers.at("m01");
    ASSERT_EQ(layer.background.size(), 1u);  // only the contours of the background glyph
    EXPECT_EQ(layer.width, 0.0);
    EXPECT_EQ(font->glyph_index("zz"), std::nullopt);  // a background glyph alone is ignored
}

TEST(UfoImport, ContoursComponentsAnchorsAndKeys) {
    using K = model::NodeKind;
    test::TempDir dir;
    std::string rotated = std::string("<contour>") + pt(0, 0, "") + pt(10, 0, "") + pt(20, 10, "curve") + pt(20, 20, "line") +
                          pt(0, 20, "line") + "</contour>";
    std::string all_off = std::string("<contour>") + pt(0, 0, "") + pt(10, 0, "") + pt(10, 10, "") + pt(0, 10, "") + "</contour>";
    std::string open = std::string("<contour>") + pt(0, 0, "move") + pt(10, 0, "line") + "</contour>";
    std::string quad = std::string("<contour>") + pt(0, 0, "qcurve") + pt(50, 100, "") + pt(100, 0, "qcurve") + "</contour>";
    std::string lib =
        "<lib><dict><key>com.schriftgestaltung.Glyphs.ComponentInfo</key><array>"
        "<dict><key>alignment</key><integer>-1</integer><key>index</key><integer>1</integer></dict></array>"
        "<key>com.marblecove.quillery.lsbKey</key><integer>3</integer>"
        "<key>com.schriftgestaltung.Glyphs.glyph.leftMetricsKey</key><string>=n</string>"
        "<key>com.schriftgestaltung.Glyphs.glyph.rightMetricsKey</key><string>=o</string>"
        "<key>com.marblecove.quillery.widthKey</key><string></string></dict></lib>";
    make_ufo(dir / "a.ufo", "", "",
             {{"a", "<advance width=\"500\"/><anchor x=\"1\" y=\"2\" name=\"top\"/><anchor x=\"3\" y=\"4\"/><outline>" + rotated + all_off +
                        open + "<contour/>" + quad +
                        "<component base=\"b\"/><component base=\"b\" xOffset=\"10\"/><component base=\"b\" xScale=\"2\"/></outline>" + lib},
              {"b", ""}});
    auto font = ufo::import_ufo((dir / "a.ufo").string());
    ASSERT_TRUE(font) << font.error();
    const auto& l = font->glyph("a")->layers.at("m01");
    EXPECT_EQ(l.width, 500);
    ASSERT_EQ(l.contours.size(), 4u);
    std::vector<K> kinds;
    for (const auto& n : l.contours[0].nodes) kinds.push_back(n.kind);
    EXPECT_EQ(kinds, (std::vector<K>{K::Curve, K::Line, K::Line, K::Off, K::Off}));
    EXPECT_TRUE(l.contours[0].closed);
    // A closed contour of off-curve points only is the TrueType circle: a quadratic curve through
    // the points halfway between each two, each quadratic segment a cubic one.
    std::vector<std::pair<double, double>> on_curve;
    for (const auto& n : l.contours[1].nodes)
        if (n.kind != K::Off) on_curve.emplace_back(n.x, n.y);
    EXPECT_EQ(l.contours[1].nodes.size(), 12u);
    EXPECT_TRUE(l.contours[1].closed);
    EXPECT_EQ(on_curve, (std::vector<std::pair<double, double>>{{0, 5}, {5, 0}, {10, 5}, {5, 10}}));
    EXPECT_FALSE(l.contours[2].closed);
    EXPECT_EQ(l.contours[2].nodes[0].kind, K::Move);
    // One quadratic segment becomes a cubic one: Off, Off, Curve.
    std::size_t offs = 0;
    for (const auto& n : l.contours[3].nodes) offs += n.kind == K::Off;
    EXPECT_EQ(offs, 2u);
    ASSERT_EQ(l.anchors.size(), 1u);
    EXPECT_EQ(l.anchors[0].name, "top");
    ASSERT_EQ(l.components.size(), 3u);
    EXPECT_TRUE(l.components[0].aligned);
    EXPECT_FALSE(l.components[1].aligned);
    EXPECT_TRUE(l.components[2].aligned);
    EXPECT_EQ(l.components[2].xform.a, 2.0);
    EXPECT_EQ(l.lsb_key, std::nullopt);  // the own key decides even when it is no text
    EXPECT_EQ(l.rsb_key, std::optional<std::string>("=o"));
    EXPECT_EQ(l.width_key, std::nullopt);
}

TEST(UfoImport, ComponentsWithoutInfoAreNotAligned) {
    test::TempDir dir;
    make_ufo(dir / "a.ufo", "", "", {{"a", "<outline><component base=\"b\"/></outline>"}, {"b", ""}});
    auto font = ufo::import_ufo((dir / "a.ufo").string());
    ASSERT_TRUE(font);
    EXPECT_FALSE(font->glyph("a")->layers.at("m01").components.at(0).aligned);
}

TEST(UfoImport, BrokenFoldersGiveTheReadersText) {
    test::TempDir dir;
    EXPECT_FALSE(ufo::import_ufo((dir / "missing.ufo").string()));
    make_ufo(dir / "bad.ufo", "", "", {{"a", "<outline><contour><point x=\"a\" y=\"0\"/></contour></outline>"}});
    auto r = ufo::import_ufo((dir / "bad.ufo").string());
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().message_in(false).find("g0.glif"), std::string::npos) << r.error();
    // A contents list that points outside its folder is refused.
    make_ufo(dir / "escape.ufo", "", "", {});
    test::write_file(dir / "escape.ufo" / "glyphs" / "contents.plist",
                     test::plist_file("<dict><key>a</key><string>../../secret.glif</string></dict>"));
    EXPECT_FALSE(ufo::import_ufo((dir / "escape.ufo").string()));
    // The font's own files are read beside the layers: a broken kerning list is still named
    // before a broken glyph file (g0.glif) or a broken layer list.
    for (const char* layer_list : {"", "<plist><dict/></plist>"}) {
        make_ufo(dir / "both.ufo", "", "", {{"a", "<outline><contour><point x=\"a\" y=\"0\"/></contour></outline>"}});
        test::write_file(dir / "both.ufo" / "kerning.plist", "<plist><array>");
        if (*layer_list) test::write_file(dir / "both.ufo" / "layercontents.plist", layer_list);
        auto both = ufo::read_ufo((dir / "both.ufo").string());
        ASSERT_FALSE(both);
        EXPECT_NE(both.error().message_in(false).find("kerning.plist"), std::string::npos) << both.error();
        fs::remove_all(dir / "both.ufo");
    }
    // The font's own files are read side by side too; of several broken ones, the first in the
    // order info, lib, groups, kerning, features is named.
    const std::pair<std::vector<const char*>, const char*> broken[] = {
        {{"fontinfo.plist", "kerning.plist"}, "fontinfo.plist"}, {{"lib.plist", "groups.plist"}, "lib.plist"},
        {{"kerning.plist", "lib.plist"}, "lib.plist"},          {{"groups.plist", "kerning.plist"}, "groups.plist"},
        {{"kerning.plist", "features.fea"}, "kerning.plist"},   {{"features.fea"}, "features.fea"},
    };
    for (const auto& [files, named] : broken) {
        make_ufo(dir / "some.ufo", "", "", {});
        for (const char* file : files) {
            // A folder where the feature file should be cannot be read.
            if (std::string_view(file) == "features.fea") fs::create_directories(dir / "some.ufo" / file);
            else test::write_file(dir / "some.ufo" / file, "<plist><array>");
        }
        auto some = ufo::read_ufo((dir / "some.ufo").string());
        ASSERT_FALSE(some) << named;
        EXPECT_NE(some.error().message_in(false).find(named), std::string::npos) << some.error();
        fs::remove_all(dir / "some.ufo");
    }
    // A file that is not UTF-8 is named with the place where it stops being UTF-8, whether the
    // scanner or the XML library would read it.
    const std::pair<std::string, const char*> not_utf8[] = {
        {test::plist_file("<dict><key>k</key><string>\xE9</string></dict>"), "lib.plist : invalid UTF-8 text at line 3, column 27"},
        {"<!DOCTYPE plist [ ]>\xFF\xFE<plist><dict/></plist>", "lib.plist : invalid UTF-8 text at line 1, column 21"},
    };
    for (const auto& [text, error] : not_utf8) {
        make_ufo(dir / "text.ufo", "", "", {});
        test::write_file(dir / "text.ufo" / "lib.plist", text);
        auto read = ufo::read_ufo((dir / "text.ufo").string());
        ASSERT_FALSE(read) << text;
        EXPECT_NE(read.error().message_in(true).find(error), std::string::npos) << read.error();
        fs::remove_all(dir / "text.ufo");
    }
}

// Bytes that are not UTF-8 in a UFO's text files are refused at reading, with the file and where
// in it: opened, they would be written on into every source exported after.
TEST(UfoImport, TextThatIsNotUtf8IsRefusedWithItsFileAndPlace) {
    test::TempDir dir;
    struct Case {
        const char* file;     // under the UFO
        std::string text;     // its whole text
        const char* where;    // the place in it
    };
    const Case cases[] = {
        {"fontinfo.plist", test::plist_file("<dict><key>familyName</key>\n<string>Caf\xe9</string></dict>"), "line 4, column 12"},
        {"groups.plist", test::plist_file("<dict><key>public.kern1.\xff</key><array><string>a</string></array></dict>"),
         "line 3, column 25"},
        {"glyphs/g0.glif", "<?xml version=\"1.0\"?>\n<glyph name=\"a\" format=\"2\"><note>\xc3(</note></glyph>",
         "line 2, column 34"},
        {"lib.plist", test::plist_file("<dict><key>public.glyphOrder</key><array><string>a\xed\xa0\x80</string></array></dict>"),
         "line 3, column 51"},
        // The feature code, in a comment: a stray byte, an overlong form, a surrogate.
        {"features.fea", "languagesystem DFLT dflt;\n# caf\xff\n", "line 2, column 6"},
        {"features.fea", "# \xc0\xaf overlong\n", "line 1, column 3"},
        {"features.fea", "feature liga {\n} liga; # \xed\xa0\x80\n", "line 2, column 11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        make_ufo(dir / "font.ufo", "", "", {{"a", ""}});
        test::write_file(dir / "font.ufo" / c.file, c.text);
        const auto read = ufo::read_ufo((dir / "font.ufo").string());
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().file, (dir / "font.ufo" / c.file).string());
        // A glyph file's fault names its glyph too.
        const std::string glyph = std::string_view(c.file).ends_with(".glif") ? "glyph \u201ca\u201d: " : "";
        EXPECT_EQ(read.error().message_in(true),
                  (dir / "font.ufo" / c.file).string() + " : " + glyph + "invalid UTF-8 text at " + c.where);
        fs::remove_all(dir / "font.ufo");
    }
}

// A character reference to no character (a surrogate, a code past U+10FFFF) would put bytes that
// are not UTF-8 into the font, as stray bytes would: it is refused at reading, with its file and
// its place, in a glyph file's note or attribute and in the text of a property-list value the
// reader takes (a key, a string, a number), whichever road the file takes.
TEST(UfoImport, AReferenceToNoCharacterIsRefusedWithItsFileAndPlace) {
    test::TempDir dir;
    struct Case {
        const char* file;       // under the UFO
        std::string text;       // its whole text
        const char* reference;  // as quoted
        const char* where;      // its place
    };
    const Case cases[] = {
        {"glyphs/g0.glif", "<?xml version=\"1.0\"?>\n<glyph name=\"a\" format=\"2\"><note>caf&#xD800;</note></glyph>", "&#xD800;",
         "line 2, column 37"},
        {"glyphs/g0.glif",
         "<?xml version=\"1.0\"?>\n<glyph name=\"a\" format=\"2\">\n  <anchor x=\"0\" y=\"0\" name=\"top&#57343;\"/>\n</glyph>",
         "&#57343;", "line 3, column 32"},
        {"lib.plist", test::plist_file("<dict><key>k</key><string>&#x110000;</string></dict>"), "&#x110000;", "line 3, column 27"},
        {"lib.plist", test::plist_file("<dict><key>k</key><real>1&#xD800;</real></dict>"), "&#xD800;", "line 3, column 26"},
        {"lib.plist", test::plist_file("<dict><key>&#xDFFF;</key><true/></dict>"), "&#xDFFF;", "line 3, column 12"},
        // The text the reader takes from a string that holds an element too.
        {"fontinfo.plist", test::plist_file("<dict><key>note</key><string>a&#xDC00;<b/></string></dict>"), "&#xDC00;", "line 3, column 31"},
        {"glyphs/g0.glif",
         "<glyph name=\"a\" format=\"2\">\n<outline><contour><point x=\"0\" y=\"0\"/></contour></outline>\n"
         "<lib><dict><key>k</key><string>&#xD801;<b/></string></dict></lib></glyph>",
         "&#xD801;", "line 3, column 32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        make_ufo(dir / "font.ufo", "", "", {{"a", ""}});
        test::write_file(dir / "font.ufo" / c.file, c.text);
        const auto read = ufo::read_ufo((dir / "font.ufo").string());
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().file, (dir / "font.ufo" / c.file).string());
        const std::string glyph = std::string_view(c.file).ends_with(".glif") ? "glyph \u201ca\u201d: " : "";
        EXPECT_EQ(read.error().message_in(true), (dir / "font.ufo" / c.file).string() + " : " + glyph + "the character reference " +
                                                     c.reference + " names no character (" + c.where + ")");
        const std::string french = read.error().message_in(false);
        EXPECT_NE(french.find(std::string("la référence de caractère ") + c.reference + " ne désigne aucun caractère"),
                  std::string::npos)
            << french;
        fs::remove_all(dir / "font.ufo");
    }
    // Text no value is read from is passed over by every road, whatever it holds: between a
    // dictionary's elements, in an empty dictionary or array, in a true or false, in an element
    // after the root value.
    const std::string passed_over[] = {
        test::plist_file("<dict>\n 07'&#02164070170;<key>k</key><string>v</string></dict>"),
        test::plist_file("<dict>&#xdddd;</dict>"),
        test::plist_file("<dict><key>k</key><array>&#xdddd;</array></dict>"),
        test::plist_file("<dict><key>k</key><true>&#xD800;</true><key>n</key><false>&#x110000;</false></dict>"),
        "<plist><array></array><k>&#xdaad;</k></plist>",
        test::plist_file("<dict><key>k</key><string>v</string></dict>\n<string>&#xD800;</string><dict><key>&#xDFFF;</key></dict>"),
    };
    make_ufo(dir / "font.ufo", "", "", {{"a", ""}});
    for (const std::string& lib : passed_over) {
        const auto scanned = ufo::parse_plist(lib);
        const auto library = plist_through_library(lib);
        ASSERT_TRUE(scanned) << lib << "\n" << scanned.error();
        ASSERT_TRUE(library) << lib << "\n" << library.error();
        EXPECT_TRUE(*scanned == *library) << lib;
        if (!scanned->is_dict()) continue;
        test::write_file(dir / "font.ufo" / "lib.plist", lib);
        EXPECT_TRUE(ufo::read_ufo((dir / "font.ufo").string())) << lib;
    }
    fs::remove_all(dir / "font.ufo");
    // A designspace document's names reach the font's naming as well.
    const auto ds = ufo::parse_designspace(
        "<designspace format=\"4.1\">\n<axes><axis tag=\"wght\" name=\"Weight&#xDBFF;\" minimum=\"1\" maximum=\"2\" "
        "default=\"1\"/></axes>\n</designspace>\n");
    ASSERT_FALSE(ds);
    EXPECT_EQ(ds.error().message_in(true), "the character reference &#xDBFF; names no character (line 2, column 36)");
}

// A lib key the font reads, given as another kind of value than its own, is read as an empty one
// and named in the import report, never passed over in silence.
TEST(UfoImport, LibKeysOfTheWrongKindAreNamed) {
    test::TempDir dir;
    struct Case {
        std::string lib;
        std::string note;
    };
    const Case cases[] = {
        {"<key>com.github.googlei18n.ufo2ft.featureWriters</key><string>kern</string>",
         "com.github.googlei18n.ufo2ft.featureWriters <string> → <array/>"},
        {"<key>public.openTypeCategories</key><array><string>a</string></array>", "public.openTypeCategories <array> → <dict/>"},
        {"<key>public.postscriptNames</key><integer>3</integer>", "public.postscriptNames <integer> → <dict/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        make_ufo(dir / "font.ufo", "", c.lib, {{"a", ""}});
        auto font = ufo::import_ufo((dir / "font.ufo").string());
        ASSERT_TRUE(font) << font.error();
        EXPECT_EQ(font->load_notes.replaced, std::vector<std::string>{c.note});
        EXPECT_NE(open::notes_summary(font->load_notes, true).find("Values read as others: " + c.note), std::string::npos);
        fs::remove_all(dir / "font.ufo");
    }
    // Of their own kinds, they are read without a word.
    make_ufo(dir / "font.ufo", "", "<key>public.postscriptNames</key><dict><key>a</key><string>a</string></dict>", {{"a", ""}});
    auto plain = ufo::import_ufo((dir / "font.ufo").string());
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_TRUE(plain->load_notes.replaced.empty());
}

// Feature files included from features.fea stay included, read beside the UFO (its parent
// folder, as the compilers of our field read them) when the font is built; a path that climbs
// out of that folder is said when the UFO is read.
TEST(UfoImport, FeatureIncludesResolveBesideTheSource) {
    test::TempDir dir;
    make_ufo(dir / "fam" / "a.ufo", "", "", {{"a", ""}});
    test::write_file(dir / "fam" / "shared.fea", "languagesystem DFLT dflt;");
    test::write_file(dir / "fam" / "a.ufo" / "inner.fea", "feature liga { sub a a by a; } liga;");
    test::write_file(dir / "secret.fea", "SECRET");
    const std::string code = "include(shared.fea);\ninclude(a.ufo/inner.fea);\n";
    test::write_file(dir / "fam" / "a.ufo" / "features.fea", code + "include(../../secret.fea);\n");
    auto font = ufo::import_ufo((dir / "fam" / "a.ufo").string());
    ASSERT_TRUE(font);
    EXPECT_EQ(font->features, code + "include(../../secret.fea);\n");
    EXPECT_EQ(fs::path(font->include_folder), fs::canonical(dir / "fam"));
    ASSERT_EQ(font->load_notes.unread_includes.size(), 1u);
    EXPECT_EQ(font->load_notes.unread_includes[0].path, "../../secret.fea");
    EXPECT_EQ(font->load_notes.unread_includes[0].cause, "outside the source folder");
    font->features = code;
    auto built = compile::compile(*font);
    ASSERT_TRUE(built) << built.error();
    // The included liga feature is built.
    const auto sfnt = sfnt::FontRef::open(*built);
    ASSERT_TRUE(sfnt);
    EXPECT_TRUE(sfnt->table(cff::make_tag("GSUB")));
}

TEST(UfoImport, AddUfoMasterCompletesTheGrid) {
    test::TempDir dir;
    make_ufo(dir / "a.ufo", "<key>familyName</key><string>A</string>", "", {{"a", "<advance width=\"100\"/>"}, {"b", ""}});
    make_ufo(dir / "b.ufo", "<key>familyName</key><string>B</string><key>unitsPerEm</key><integer>2000</integer>", "",
             {{"a", "<advance width=\"200\"/>"}, {"c", "<unicode hex=\"0063\"/>"}});
    test::write_file(dir / "b.ufo" / "kerning.plist", test::plist_file("<dict><key>a</key><dict><key>c</key><integer>-5</integer></dict></dict>"));
    auto font = ufo::import_ufo((dir / "a.ufo").string());
    ASSERT_TRUE(font);
    font->groups["public.kern1.x"] = {"a"};
    test::write_file(dir / "b.ufo" / "groups.plist",
                     test::plist_file("<dict><key>public.kern1.x</key><array><string>c</string></array></dict>"));
    auto id = ufo::add_ufo_master(*font, (dir / "b.ufo").string());
    ASSERT_TRUE(id) << id.error();
    EXPECT_EQ(*id, "m02");
    EXPECT_EQ(font->info.family, "A");
    EXPECT_EQ(font->info.upm, 1000);
    EXPECT_EQ(font->glyph("a")->layers.at("m02").width, 200);
    EXPECT_EQ(font->glyph("b")->layers.at("m02").width, 600);  // 0.6 em of the font
    EXPECT_EQ(font->glyph("c")->layers.at("m01").width, 600);
    EXPECT_EQ(font->glyph("c")->unicodes, (std::vector<std::uint32_t>{0x63}));
    EXPECT_EQ(font->groups.at("public.kern1.x"), (std::vector<std::string>{"a"}));
    EXPECT_EQ(font->masters.at(1).kerning.at("a").at("c"), -5);
    auto before = font->glyphs.size();
    EXPECT_FALSE(ufo::add_ufo_master(*font, (dir / "none.ufo").string()));
    EXPECT_EQ(font->glyphs.size(), before);
    EXPECT_EQ(font->masters.size(), 2u);
}

void make_designspace(const fs::path& path, const std::string& body) {
    test::write_file(path, "<?xml version=\"1.0\"?>\n<designspace format=\"4.1\">" + body + "</designspace>");
}

const char* AXES =
    "<axes><axis tag=\"wght\" name=\"Weight\" minimum=\"100\" default=\"100\" maximum=\"900\">"
    "<map input=\"100\" output=\"20\"/><map input=\"400\" output=\"80\"/><map input=\"900\" output=\"200\"/></axis>"
    "<axis tag=\"wdth\" name=\"Width\" default=\"100\"><map input=\"100\" output=\"7\"/></axis></axes>";

std::string source(const std::string& file, const std::string& dims, const std::string& extra = "") {
    return "<source filename=\"" + file + "\"" + extra + "><location>" + dims + "</location></source>";
}

// A font read only to be described and built leaves the backgrounds unread, never a layer a
// designspace's layer source draws from.
TEST(UfoImport, WithoutBackgroundsTheLayerSourcesAreStillRead) {
    test::TempDir dir;
    make_ufo(dir / "a.ufo", "", "", {{"a", ""}}, "public.background");
    for (const bool backgrounds : {true, false}) {
        SCOPED_TRACE(backgrounds);
        auto font = ufo::import_ufo((dir / "a.ufo").string(), {.backgrounds = backgrounds});
        ASSERT_TRUE(font) << font.error();
        EXPECT_EQ(font->glyph("a")->layers.at("m01").background.size(), backgrounds ? 1u : 0u);
    }
    make_ufo(dir / "b.ufo", "", "", {{"a", ""}}, "mid");
    make_designspace(dir / "f.designspace",
                     std::string(AXES) + "<sources>" + source("a.ufo", "<dimension name=\"Weight\" xvalue=\"400\"/>") +
                         source("b.ufo", "<dimension name=\"Weight\" xvalue=\"500\"/>", " layer=\"mid\"") + "</sources>");
    auto doc = ufo::import_designspace((dir / "f.designspace").string(), {.backgrounds = false});
    ASSERT_TRUE(doc) << doc.error();
    EXPECT_TRUE(doc->glyph("a")->layers.at("m01").background.empty());
    ASSERT_EQ(doc->glyph("a")->layers.size(), 2u);
    for (const auto& [key, layer] : doc->glyph("a")->layers) {
        if (key != "m01") {
            EXPECT_EQ(layer.width, 333) << key;
        }
    }
}

// A glyph order that lists a name twice takes the glyph once, where it first stands, with its
// whole outline: reading a lone UFO releases each outline as it converts it, and a second
// conversion of the same glyph once found it empty. The quadratic glyph is noted once.
TEST(UfoImport, GlyphOrderListingANameTwiceKeepsTheOutline) {
    test::TempDir dir;
    const std::string square = std::string("<outline><contour>") + pt(0, 0, "line") + pt(10, 0, "line") + pt(10, 10, "line") +
                               "</contour></outline>";
    const std::string quad = std::string("<outline><contour>") + pt(0, 0, "qcurve") + pt(50, 100, "") + pt(100, 0, "qcurve") +
                             "</contour></outline>";
    const std::string lib = "<key>public.glyphOrder</key><array><string>q</string><string>a</string><string>q</string>"
                            "<string>a</string><string>b</string></array>";
    make_ufo(dir / "a.ufo", "", lib, {{"a", square}, {"b", ""}, {"q", quad}});
    make_designspace(dir / "f.designspace", std::string(AXES) + "<sources>" +
                                                source("a.ufo", "<dimension name=\"Weight\" xvalue=\"400\"/>") + "</sources>");
    const std::vector<std::pair<const char*, std::function<std::expected<model::Font, files::ReadError>()>>> readers = {
        {"ufo", [&] { return ufo::import_ufo((dir / "a.ufo").string()); }},
        {"designspace", [&] { return ufo::import_designspace((dir / "f.designspace").string()); }},
    };
    for (const auto& [what, read] : readers) {
        SCOPED_TRACE(what);
        auto font = read();
        ASSERT_TRUE(font) << font.error();
        std::vector<std::string> names;
        for (const auto& g : font->glyphs) names.push_back(g.name);
        EXPECT_EQ(names, (std::vector<std::string>{"q", "a", "b"}));
        const auto& square_layer = font->glyph("a")->layers.at("m01");
        ASSERT_EQ(square_layer.contours.size(), 1u);
        EXPECT_EQ(square_layer.contours[0].nodes.size(), 3u);
        EXPECT_FALSE(font->glyph("q")->layers.at("m01").contours.empty());
        EXPECT_EQ(font->load_notes.quadratic_paths, (std::vector<std::string>{"q (m01)"}));
    }
}


TEST(UfoDesignspace, MastersLayersRulesAndInstances) {
    test::TempDir dir;
    make_ufo(dir / "a.ufo", "<key>familyName</key><string>Fam</string><key>styleName</key><string>Light</string>", "",
             {{"a", "<advance width=\"100\"/>"}});
    make_ufo(dir / "b.ufo", "<key>familyName</key><string>Other</string>", "", {{"a", ""}, {"n", ""}}, "mid");
    test::write_file(dir / "a.ufo" / "features.fea", "feature liga { sub f i by f_i; } liga;\n");
    make_designspace(
        dir / "f.designspace",
        std::string(AXES) +
            "<rules><rule name=\"two\"><conditionset><condition name=\"Weight\" minimum=\"500\"/>"
            "<condition name=\"Width\" minimum=\"50\" maximum=\"80\"/></conditionset><sub name=\"a\" with=\"n\"/></rule>"
            "<rule><conditionset><condition name=\"Weight\" minimum=\"500\"/><condition name=\"Ghost\" minimum=\"50\"/>"
            "</conditionset><sub name=\"n\" with=\"a\"/></rule>"
            "<rule name=\"none\"><conditionset/></rule><rule name=\"ghost\"><conditionset><condition name=\"Ghost\" minimum=\"1\"/>"
            "</conditionset></rule></rules>"
            "<sources>" +
            source("a.ufo", "<dimension name=\"Weight\" uservalue=\"400\"/><dimension name=\"Width\" xvalue=\"80\"/>") +
            source("b.ufo", "<dimension name=\"Weight\" xvalue=\"50\"/>", " layer=\"mid\"") +
            source("b.ufo", "<dimension name=\"Weight\" xvalue=\"500\"/>", " stylename=\"Bold\"") +
            "</sources><instances><instance stylename=\"S\" name=\"N\"><location/></instance>"
            "<instance name=\"N\"><location><dimension name=\"Weight\" xvalue=\"10\"/></location></instance>"
            "<instance><location/></instance></instances>");
    auto font = ufo::import_designspace((dir / "f.designspace").string());
    ASSERT_TRUE(font) << font.error();
    ASSERT_EQ(font->masters.size(), 2u);
    EXPECT_EQ(font->masters[0].id, "m01");
    EXPECT_EQ(font->masters[1].id, "m03");
    EXPECT_EQ(font->masters[0].name, "Light");
    EXPECT_EQ(font->masters[1].name, "Bold");
    EXPECT_EQ(font->masters[0].location, (model::Location{{"wdth", 80}, {"wght", 400}}));  // single-pair map: passed through
    EXPECT_EQ(font->masters[1].location, (model::Location{{"wght", 900}}));
    EXPECT_EQ(font->info.family, "Fam");
    EXPECT_EQ(font->features, "feature liga { sub f i by f_i; } liga;\n");
    ASSERT_EQ(font->axes.size(), 2u);
    EXPECT_EQ(font->axes[1].min, 100);
    EXPECT_EQ(font->axes[1].max, 100);
    // n comes from the second source only: appended, with a 0.6 em layer in the first master.
    EXPECT_EQ(font->glyphs.at(1).name, "n");
    EXPECT_EQ(font->glyph("n")->layers.at("m01").width, 600);
    // The layer source: xvalue 50 maps back to 250.
    std::string key = model::brace_key({{"wght", 250}});
    ASSERT_TRUE(font->glyph("a")->layers.contains(key));
    EXPECT_EQ(font->glyph("a")->layers.at(key).width, 333);
    EXPECT_FALSE(font->glyph("n")->layers.contains(key));
    EXPECT_EQ(font->glyph_index("zz"), std::nullopt);
    // Rules: both conditions of the set kept, its design value 500 read as user value 900 and
    // the open end left open; the single range repeats the first condition, with the axis
    // maximum. The condition on an axis the document lacks is noted, its set left out.
    ASSERT_EQ(font->rules.size(), 1u);
    EXPECT_EQ(font->rules[0].axis, "wght");
    EXPECT_EQ(font->rules[0].min, 900);
    EXPECT_EQ(font->rules[0].max, 900);
    ASSERT_EQ(font->rules[0].sets.size(), 1u);
    ASSERT_EQ(font->rules[0].sets[0].size(), 2u);
    EXPECT_EQ(font->rules[0].sets[0][0], (model::RuleCondition{"wght", 900, std::nullopt}));
    EXPECT_EQ(font->rules[0].sets[0][1].axis, "wdth");
    EXPECT_TRUE(font->rules[0].sets[0][1].min && font->rules[0].sets[0][1].max);
    EXPECT_EQ(font->load_notes.dropped_conditions,
              (std::vector<model::ImportNotes::DroppedConditions>{
                  {"n → a", "Ghost", 2},
                  {.rule = "none", .reason = model::ImportNotes::DroppedConditions::Reason::empty_set},
                  {"ghost", "Ghost", 1}}));
    // The rule without a name is named by its first substitution.
    EXPECT_NE(open::notes_summary(font->load_notes, true).find("Rule “n → a”: 2 condition(s) name the axis Ghost"),
              std::string::npos);
    ASSERT_EQ(font->instances.size(), 3u);
    EXPECT_EQ(font->instances[0].name, "S");
    EXPECT_EQ(font->instances[1].name, "N");
    EXPECT_EQ(font->instances[1].location.at("wght"), 100);
    EXPECT_EQ(font->instances[2].name, "");
}

// Values that are not numbers in a designspace are never read as another value: an instance at
// one is left out and named, as the .glyphs reader leaves it out; a rule's set of conditions
// with such a bound, with a minimum above its maximum or with no condition is left out with a
// note, as are substitutions naming glyphs the font lacks; a source at one is refused.
TEST(UfoDesignspace, ValuesThatAreNotNumbersAreNamedNotRepaired) {
    test::TempDir dir;
    make_ufo(dir / "a.ufo", "<key>familyName</key><string>Fam</string>", "", {{"a", "<advance width=\"100\"/>"}, {"a.alt", ""}});
    make_ufo(dir / "b.ufo", "<key>familyName</key><string>Fam</string>", "", {{"a", "<advance width=\"300\"/>"}, {"a.alt", ""}});
    const std::string sources = "<sources>" + source("a.ufo", "<dimension name=\"Weight\" xvalue=\"20\"/>") +
                                source("b.ufo", "<dimension name=\"Weight\" xvalue=\"200\"/>") + "</sources>";
    const std::string instance_at = "<instance stylename=\"Odd\"><location><dimension name=\"Weight\" xvalue=\"";
    const auto rule = [](const std::string& set, const std::string& sub = "<sub name=\"a\" with=\"a.alt\"/>") {
        return "<rules><rule name=\"r\">" + set + sub + "</rule></rules>";
    };
    using Reason = model::ImportNotes::DroppedConditions::Reason;
    struct Case {
        std::string what;
        std::string rules;
        std::string instance_value;  // empty: no instance
        std::string left;            // the instance's note
        std::optional<model::ImportNotes::DroppedConditions> dropped;
        std::string note;            // in the English summary
    };
    const Case cases[] = {
        {"an instance at NaN", "", "nan", "Odd (Weight nan)", std::nullopt, "Instances left out, at a value that is not a number: Odd (Weight nan)."},
        {"an instance past single precision", "", "1e308", "Odd (Weight 1e308)", std::nullopt, "Odd (Weight 1e308)"},
        {"an instance at a word", "", "bold", "Odd (Weight bold)", std::nullopt, "Odd (Weight bold)"},
        {"a bound that is a word", rule("<conditionset><condition name=\"Weight\" minimum=\"abc\"/></conditionset>"), "", "",
         model::ImportNotes::DroppedConditions{"r", "Weight", 1, Reason::not_a_number, "abc"},
         "Rule “r”: a bound on the axis Weight is not a number (abc); the set of 1 condition(s) holding it was left out."},
        {"a bound at NaN", rule("<conditionset><condition name=\"Weight\" minimum=\"50\" maximum=\"NaN\"/></conditionset>"), "",
         "", model::ImportNotes::DroppedConditions{"r", "Weight", 1, Reason::not_a_number, "NaN"}, "is not a number (NaN)"},
        {"bounds inverted", rule("<conditionset><condition name=\"Weight\" minimum=\"150\" maximum=\"50\"/></conditionset>"), "",
         "", model::ImportNotes::DroppedConditions{"r", "Weight", 1, Reason::inverted, "150 > 50"},
         "Rule “r”: on the axis Weight the minimum is above the maximum (150 > 50)"},
        {"a set without a condition", rule("<conditionset/>"), "", "",
         model::ImportNotes::DroppedConditions{.rule = "r", .reason = Reason::empty_set}, "Rule “r”: a set without a condition was left out."},
        {"a missing glyph", rule("<conditionset><condition name=\"Weight\" minimum=\"150\"/></conditionset>",
                                 "<sub name=\"a\" with=\"a.ss01\"/>"), "", "",
         model::ImportNotes::DroppedConditions{"r", "a.ss01", 1, Reason::missing_glyph},
         "Rule “r”: 1 substitution(s) name the glyph a.ss01, which the font does not have; no build applies them."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string instances =
            c.instance_value.empty() ? "" : "<instances>" + instance_at + c.instance_value + "\"/></location></instance></instances>";
        make_designspace(dir / "f.designspace", std::string(AXES) + c.rules + sources + instances);
        auto font = ufo::import_designspace((dir / "f.designspace").string());
        ASSERT_TRUE(font) << font.error();
        EXPECT_EQ(font->load_notes.repaired, 0u);
        EXPECT_TRUE(font->instances.empty());
        if (!c.left.empty()) {
            EXPECT_EQ(font->load_notes.left_instances, std::vector<std::string>{c.left});
        }
        if (c.dropped) {
            EXPECT_EQ(font->load_notes.dropped_conditions, std::vector{*c.dropped});
            // A set that cannot be told never applies everywhere.
            if (c.dropped->reason != Reason::missing_glyph) {
                EXPECT_TRUE(font->rules.empty());
            }
        }
        const std::string summary = open::notes_summary(font->load_notes, true);
        EXPECT_NE(summary.find(c.note), std::string::npos) << summary;
    }
    // A master is where it is said to be, or nowhere.
    make_designspace(dir / "f.designspace", std::string(AXES) + "<sources>" +
                                                 source("a.ufo", "<dimension name=\"Weight\" xvalue=\"20\"/>") +
                                                 source("b.ufo", "<dimension name=\"Weight\" xvalue=\"nan\"/>", " stylename=\"Bold\"") +
                                                 "</sources>");
    auto refused = ufo::import_designspace((dir / "f.designspace").string());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message_in(true), "failed to deserialize designspace: Bold (Weight nan) : value that is not a number");
}

// An axis's bound, default or map point that is not a number is refused, naming the axis and the
// attribute, never read as one left out; a discrete axis (format 5's values) is said for what it
// is, never read as a range of one value. The import and the build from the document say the same.
TEST(UfoDesignspace, AxisValuesThatAreNotNumbersAreRefusedByName) {
    test::TempDir dir;
    make_ufo(dir / "a.ufo", "<key>familyName</key><string>Fam</string>", "", {{"a", "<advance width=\"100\"/>"}});
    make_ufo(dir / "b.ufo", "<key>familyName</key><string>Fam</string>", "", {{"a", "<advance width=\"300\"/>"}});
    const std::string sources = "<sources>" + source("a.ufo", "<dimension name=\"Weight\" xvalue=\"300\"/>") +
                                source("b.ufo", "<dimension name=\"Weight\" xvalue=\"700\"/>") + "</sources>";
    struct Case {
        const char* attributes;
        const char* maps;
        const char* english;
    } cases[] = {
        {"minimum=\"abc\" default=\"300\" maximum=\"700\"", "", "axis “Weight”: minimum “abc” is not a number"},
        {"minimum=\"300\" default=\"300\" maximum=\"1e999\"", "", "axis “Weight”: maximum “1e999” is not a number"},
        {"minimum=\"300\" default=\"bold\" maximum=\"700\"", "", "axis “Weight”: default “bold” is not a number"},
        {"minimum=\"300\" default=\"300\" maximum=\"700\"", "<map input=\"x\" output=\"300\"/>",
         "axis “Weight”: map input “x” is not a number"},
        {"minimum=\"300\" default=\"300\" maximum=\"700\"", "<map input=\"300\" output=\"nan\"/>",
         "axis “Weight”: map output “nan” is not a number"},
        {"values=\"300 abc\" default=\"300\"", "", "axis “Weight”: values “abc” is not a number"},
        {"values=\"300 700\" default=\"500\"", "", "axis “Weight”: its default 500 is not among its values (300 700)"},
        {"values=\"300 700\" default=\"300\"", "",
         "axis “Weight”: a discrete axis (values 300 700), along which no variable font varies: the build takes axes with a "
         "minimum and a maximum"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        make_designspace(dir / "f.designspace", std::string("<axes><axis tag=\"wght\" name=\"Weight\" ") + c.attributes + ">" +
                                                     c.maps + "</axis></axes>" + sources);
        auto font = ufo::import_designspace((dir / "f.designspace").string());
        ASSERT_FALSE(font);
        EXPECT_EQ(font.error().message_in(true), std::string("failed to deserialize designspace: ") + c.english);
        auto built = compile::build_sources((dir / "f.designspace").string());
        ASSERT_FALSE(built);
        EXPECT_NE(built.error().message_in(true).find(c.english), std::string::npos) << built.error().message_in(true);
    }
    // In French, as the other faults of the document.
    make_designspace(dir / "f.designspace",
                     std::string("<axes><axis tag=\"wght\" name=\"Weight\" values=\"300 700\" default=\"500\"/></axes>") + sources);
    EXPECT_EQ(ufo::import_designspace((dir / "f.designspace").string()).error().message_in(false),
              "designspace illisible\u00a0: axe « Weight » : sa valeur par défaut 500 n’est pas parmi ses valeurs (300 700)");
}

TEST(UfoDesignspace, SourceLocationMapsDesignValuesBack) {
    ufo::DsAxis axis{"Weight", "wght", 100, 100, 900, {{100, 20}, {400, 80}, {900, 200}}};
    struct Case {
        std::optional<double> user, x;
        std::optional<double> want;
    } cases[] = {{400, std::nullopt, 400}, {std::nullopt, 80, 400}, {std::nullopt, 50, 250}, {std::nullopt, 10, 100},
                 {std::nullopt, 500, 900}, {std::nullopt, std::nullopt, std::nullopt}};
    for (const auto& c : cases) {
        auto loc = ufo::source_location({axis}, {ufo::Dimension{"Weight", c.user, c.x}, ufo::Dimension{"Nope", 3, 3}});
        if (c.want) EXPECT_EQ(loc.at("wght"), *c.want);
        else EXPECT_TRUE(loc.empty());
        EXPECT_LE(loc.size(), 1u);
    }
}

TEST(UfoDesignspace, Failures) {
    test::TempDir dir;
    auto missing = ufo::import_designspace((dir / "none.designspace").string());
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().message_in(true).starts_with("failed to read designspace file: ")) << missing.error();
    test::write_file(dir / "bad.designspace", "<designspace><axes><axis name=\"x\"/></axes></designspace>");
    auto bad = ufo::import_designspace((dir / "bad.designspace").string());
    ASSERT_FALSE(bad);
    EXPECT_TRUE(bad.error().message_in(true).starts_with("failed to deserialize designspace: ")) << bad.error();
    make_designspace(dir / "empty.designspace", AXES);
    EXPECT_EQ(ufo::import_designspace((dir / "empty.designspace").string()).error().message_in(true), "designspace without sources");
    make_designspace(dir / "lost.designspace", std::string(AXES) + "<sources>" + source("gone.ufo", "") + "</sources>");
    auto lost = ufo::import_designspace((dir / "lost.designspace").string());
    ASSERT_FALSE(lost);
    EXPECT_TRUE(lost.error().message_in(true).starts_with("gone.ufo : ")) << lost.error();
    // The sources are read on threads of their own, which speak the caller's language.
    const auto alone = ufo::read_ufo((dir / "gone.ufo").string());
    ASSERT_FALSE(alone);
    EXPECT_EQ(lost.error().message_in(true), "gone.ufo : " + alone.error().message_in(true));
}

// A layer source whose UFO lacks the layer is refused, by the import and by the build from the
// document, naming the source and the layer: left out, the font would lose a master unseen.
TEST(UfoDesignspace, ALayerSourceWhoseLayerIsMissingIsRefused) {
    test::TempDir dir;
    make_ufo(dir / "a.ufo", "<key>familyName</key><string>Fam</string>", "", {{"a", "<advance width=\"100\"/>"}}, "mid");
    make_designspace(dir / "f.designspace",
                     std::string(AXES) + "<sources>" + source("a.ufo", "<dimension name=\"Weight\" xvalue=\"20\"/>") +
                         source("a.ufo", "<dimension name=\"Weight\" xvalue=\"80\"/>", " name=\"Fam Medium\" layer=\"medium\"") +
                         "</sources>");
    struct Case {
        bool english;
        const char* message;
    } cases[] = {{false, "Fam Medium : calque « medium » introuvable dans a.ufo"},
                 {true, "Fam Medium: layer “medium” not found in a.ufo"}};
    for (const auto& c : cases) {
        auto font = ufo::import_designspace((dir / "f.designspace").string());
        ASSERT_FALSE(font) << c.message;
        EXPECT_EQ(font.error().message_in(c.english), c.message);
        auto built = compile::build_sources((dir / "f.designspace").string());
        ASSERT_FALSE(built) << c.message;
        EXPECT_NE(built.error().message_in(c.english).find(c.message), std::string::npos) << built.error().message_in(c.english);
    }
}

TEST(UfoDesignspace, TenthSourceIsM10) {
    test::TempDir dir;
    make_ufo(dir / "a.ufo", "", "", {{"a", ""}}, "l");
    std::string sources;
    for (int i = 0; i < 9; ++i) sources += source("a.ufo", "", " layer=\"l\"");
    sources += source("a.ufo", "");
    make_designspace(dir / "f.designspace", std::string(AXES) + "<sources>" + sources + "</sources>");
    auto font = ufo::import_designspace((dir / "f.designspace").string());
    ASSERT_TRUE(font) << font.error();
    ASSERT_EQ(font->masters.size(), 1u);
    EXPECT_EQ(font->masters[0].id, "m10");
}

// The outline is read straight from the text; the markup around points must read as the XML
// library reads it, and what the outline reader refuses still gets the library's wording.
TEST(UfoGlif, OutlineMarkup) {
    const char* head = "<?xml version=\"1.0\"?>\n<!-- c --><glyph name=\"a\" format=\"2\"><advance width=\"10\"/>";
    struct Case {
        const char* outline;
        std::size_t contours, points, components;
        const char* base;
    } cases[] = {
        {"<outline><contour><point x=\"1\" y=\"2\" type=\"line\"/><point x='3' y='4'></point></contour></outline>", 1, 2, 0, ""},
        {"<outline><!-- <point x=\"9\" y=\"9\"/> --><contour/><component base=\"a&amp;b&#x41;\" xOffset=\"5\"/></outline>", 1, 0, 1,
         "a&bA"},
        {"<outline>\n\t<contour identifier=\"c\">\n\t\t<point\n x=\"1\"\ty=\"2\" type=\"offcurve\"/><?pi x?></contour>"
         "<guideline x=\"1\"><x/></guideline></outline><outline><contour><point x=\"0\" y=\"0\" type=\"move\"/></contour></outline>",
         2, 2, 0, ""},
        {"<outline/>", 0, 0, 0, ""},
    };
    for (const auto& c : cases) {
        auto g = ufo::parse_glif(std::string(head) + c.outline + "<note>n &lt;</note></glyph>");
        ASSERT_TRUE(g) << c.outline << ": " << g.error();
        EXPECT_EQ(g->width, 10) << c.outline;
        EXPECT_EQ(g->note, "n <") << c.outline;
        ASSERT_EQ(g->contours.size(), c.contours) << c.outline;
        std::size_t points = 0;
        for (const auto& contour : g->contours) points += contour.points.size();
        EXPECT_EQ(points, c.points) << c.outline;
        ASSERT_EQ(g->components.size(), c.components) << c.outline;
        if (c.components) {
            EXPECT_EQ(g->components[0].base, c.base);
            EXPECT_EQ(g->components[0].xform[4], 5);
        }
    }
    const std::pair<const char*, const char*> refused[] = {
        {"<outline><contour><point x=\"1\" y=\"2\" type=\"arc\"/></contour></outline>", "unknown point type in glyph a"},
        {"<outline><contour><point x=\"1\"/></contour></outline>", "point without coordinates in glyph a"},
        {"<outline><component/></outline>", "component without a base in glyph a"},
        {"<outline><contour><point x=\"1\" y=\"2\"></contour></outline>", "(line "},
    };
    for (const auto& [outline, error] : refused) {
        auto g = ufo::parse_glif(std::string(head) + outline + "</glyph>");
        ASSERT_FALSE(g) << outline;
        EXPECT_NE(g.error().message_in(true).find(error), std::string::npos) << g.error();
    }
}

// The outline scanner gives what the XML library gives: every glyph file of the Mulish sources
// (backgrounds included) and points written in unusual ways, each read as it stands and read
// through the library (a document type with an internal subset turns the scanner away).
TEST(UfoGlif, TheScannerReadsAsTheLibrary) {
    auto through_library = [](std::string_view text) {
        std::string out(text);
        const auto decl = out.starts_with("<?xml") ? out.find("?>") : std::string::npos;
        out.insert(decl == std::string::npos ? 0 : decl + 2, "<!DOCTYPE glyph [ ]>");
        return ufo::parse_glif(out);
    };
    std::vector<std::string> texts;
    const char* head = "<glyph name=\"a\" format=\"2\"><outline><contour>";
    // Markup broken after every attribute the scanner looks for, on the other outline tags.
    for (const char* outline : {
             "<outline><component base=\"b\" xScale=\"2\" xyScale=\"0\" yxScale=\"0\" yScale=\"2\" xOffset=\"1\" "
             "yOffset=\"2\" broken/></outline>",
             "<outline><component base=\"b\" xOffset=\"1\" yOffset=\"2\" identifier=\"c\"/></outline>",
             "<outline><contour identifier=\"c\" broken><point x=\"1\" y=\"2\"/></contour></outline>",
             "<outline broken><contour><point x=\"1\" y=\"2\"/></contour></outline>",
             // Elements passed over: their names, attributes and nesting still have to read.
             "<outline><contour><point x=\"1\" y=\"2\"/><pointoutlin\" y=\"7\"/></contour></outline>",
             "<outline><contour><point x=\"1\" y=\"2\"/><note broken/></contour></outline>",
             "<outline><contour><point x=\"1\" y=\"2\"/><note a=\"1\"b=\"2\"/></contour></outline>",
             "<outline><contour><point x=\"1\" y=\"2\"/><note><a></note></a></contour></outline>",
             "<outline><contour><point x=\"1\" y=\"2\"/></contour x=\"1\"></outline>",
             "<outline><point x=\"1\" y=\"2\" broken/><contour><point x=\"1\" y=\"2\"/></contour></outline>",
             "<outline><contour><point x=\"1\" y=\"2\"/><note><point x=\"1\" 2/></note></contour></outline>",
             "<outline><contour><point x=\"1\" y=\"2\"/><n\u00e9-1.x:y _z=\"\"/></contour></outline>",
         })
        texts.push_back(std::string("<glyph name=\"a\" format=\"2\">") + outline + "</glyph>");
    texts.push_back(std::string("<glyph name=\"a\" format=\"2\"><outline><contour><point x=\"1\" y=\"2\"/>") + '\0' +
                    "</contour></outline></glyph>");
    // The rest of a glyph file, read by the scanner too: written in unusual ways, refused by the
    // reader (for the library to word), or broken where the library refuses it.
    for (const char* glyph : {
             "<?xml version='1.0'?>\n<!-- c -->\n<glyph name=\"a&amp;b\" format=\"2\">\n<advance width=\" 12.5 \" height=\"3\"/>"
             "<unicode hex=\"00e9\"/><unicode hex='1F600'/><note>n\r\nm &#233;&bogus;</note><anchor x=\"1\" y=\"2\" name=\"t&#x41;\"/>"
             "<anchor y=\"2\" x=\"1\" x=\"3\"/><guideline x=\"1\" angle=\"0\"/><image fileName=\"x.png\"/>"
             "<lib><dict><key>k</key><array><integer>1</integer></array></dict></lib></glyph>\n",
             "<glyph name=\"a\" format=\"2\"><advance width=\"x\"/><note/><note>second</note><lib/>"
             "<lib><x/><dict><key>a</key><true/></dict><dict/></lib><advance width=\"7\"/></glyph>",
             "<glyph name=\"a\r\nb\" format=\"2\"><outline><component base=\"b\r\nc\td\"/></outline><note>a<b/></note ></glyph><!-- c -->",
             "<glyph name=\"a\" format=\"2\"><anchor x=\"1\"/></glyph>",
             "<glyph name=\"a\" format=\"2\"><unicode hex=\"zz\"/></glyph>",
             "<glyph name=\"\" format=\"2\"/>",
             "<glyph name=\"a\" format=\"2\"><lib><dict><key>a</key></dict></lib></glyph>",
             "<glyph name=\"a\" format=\"2\"><? x?></glyph>",
             "<glyph name=\"a\" format=\"2\"><lib><!x></lib></glyph>",
             "<glyph name=\"a\" format=\"2\"><advance width=\"1\"/ ></glyph>",
             "<glyph name=\"a\" format=\"2\"><note><x></note></glyph>",
             "<glyph name=\"a\" format=\"2\"></glyph><",
             "<? x?><glyph name=\"a\" format=\"2\"/>",
         })
        texts.push_back(glyph);
    for (const char* points : {
             "<point x=\"1\" y=\"2\" type=\"curve\" smooth=\"yes\"/><point y='-0' x='+3.5'/>",
             "<point x=\"1\" x=\"9\" y=\" 2\" smooth=\"no\" type=\"line\"/><point smooth=\"yes\" type=\"qcurve\" y=\"1e3\" x=\"-7\"/>",
             "<point\n\tx=\"&#49;&#x32;\"\ty=\"3\" type=\"l&#105;ne\"/><point x=\"1\" y=\"2\" name=\"&lt;&amp;\" type=\"move\"/>",
             "<point x=\"1\" y=\"2\" type=\"line\" smooth=\"yes\" broken/>",
             "<point x=\"1\" y=\"2\" smooth=\"yes\" type=\"line\" identifier=\"x\"/><point x=\"123456789012345\" y=\"-1234567890123456\"/>",
             // A comment does not end in its own opening dashes.
             "<!--><point x=\"9\" y=\"9\"/>--><point x=\"1\" y=\"2\"/><!---><point x=\"8\" y=\"8\"/>---->",
         })
        texts.push_back(std::string(head) + points + "</contour></outline></glyph>");
    const fs::path sources = test::corpus_dir() / "mulish" / "ufo";
    if (fs::exists(sources))
        for (const auto& entry : fs::recursive_directory_iterator(sources))
            if (entry.path().extension() == ".glif") texts.push_back(test::read_file(entry.path()));
    ASSERT_GT(texts.size(), 5u);
    for (const auto& text : texts) {
        auto scanned = ufo::parse_glif(text);
        auto library = through_library(text);
        ASSERT_EQ(scanned.has_value(), library.has_value()) << text;
        if (scanned) {
            EXPECT_TRUE(*scanned == *library) << text;
        }
    }
}

// Property lists are read straight from the text too: every one of the corpus sources, and
// others written in unusual ways, gives what the XML library gives (a document type with an
// internal subset turns the scanner away); what the library refuses the scanner refuses, and
// the messages are the library's.
TEST(UfoPlist, TheScannerReadsAsTheLibrary) {
    std::vector<std::string> texts;
    for (const char* body : {
             // Read.
             "<dict><key>a&amp;b&#x41;&#66;</key><string>x &lt; y\r\nz\rw</string><key>e</key><string> \t\n</string></dict>",
             "<dict>\n<!-- c --><key/><string/><?pi x?><key>k</key><![CDATA[c]]>text<integer> +12 </integer><key>r</key><real>-0</real></dict>",
             "<dict><key>a</key><key>b</key><array><true/><false></false><true> <x/> </true><data>AA==</data>"
             "<date>2020-01-01T00:00:00Z</date></array></dict>",
             "<array><dict/><array/><string>\u00e9\u4e2d</string><string>a&apos;&quot;&gt;&bogus;&#0;b</string></array><string>x</string>",
             "<dict><key>k</key><dict><key>n</key><integer>123456789012345678</integer><key>m</key><real>1e400</real></dict></dict>",
             "<string a='1' b = \"2\">v<b/>w</string>",
             "<dict ><key >k</key ><string\n>v</string\t></dict>",
             "<dict><!--><key>a</key><string>b</string>--><key>c</key><string>e</string><!---><key>f</key><true/>--></dict>",
             // Refused by the property-list reader.
             "<dict><key>a</key></dict>", "<dict><string>a</string></dict>", "<integer>1x</integer>", "<integer/>",
             "<real> </real>", "<array><foo/></array>",
             // Broken.
             "<string>a</strin>", "<dict a=\"1\"b=\"2\"/>", "<dict a=1/>", "<dict/ >", "<dict><? x?></dict>", "<dict><!x></dict>",
             "<dict><!DOCTYPE x></dict>", "<dict></dict",
         })
        texts.push_back(test::plist_file(body));
    for (const char* text : {
             "<?xml version='1.0' encoding='UTF-8'?>\n<!DOCTYPE plist PUBLIC \"-//Apple//EN\" \"http://x/>y.dtd\">\n<!-- c -->\n"
             "<plist version=\"1.0\"><dict/></plist>\n\n",
             "<plist><integer>7</integer></plist>", "<plist></plist>", "<plist/>", "<dict/>", "", "<? x?><plist><dict/></plist>",
             "<!DOCTYPE plist \"x><plist><dict/></plist>", "<plist><dict/></plist><", "<plist><dict/></plist></x>",
             "<plist><dict/></plist><plist><array/></plist>", "\xEF\xBB\xBF<plist><dict/></plist>",
             // Not UTF-8: UTF-16 by its mark (which the document type then leaves inside), or bytes
             // of no UTF-8 sequence.
             "\xFF\xFE<plist><true/></plist>", "\xFE\xFF<plist><true/></plist>",
             "<plist><string>caf\xC3</string></plist>", "\xEF\xBB\xBF<plist><string>\xFF</string></plist>",
         })
        texts.push_back(text);
    texts.push_back(test::plist_file("<dict/>") + '\0' + "<");
    std::string deep, shallow;
    for (int i = 0; i < 300; ++i) deep = "<array>" + deep + "</array>";
    for (int i = 0; i < 150; ++i) shallow = "<array>" + shallow + "</array>";
    texts.push_back(test::plist_file(deep));
    texts.push_back(test::plist_file(shallow));
    for (const char* corpus : {"mulish", "fealib"}) {
        const fs::path sources = test::corpus_dir() / corpus;
        if (fs::exists(sources))
            for (const auto& entry : fs::recursive_directory_iterator(sources))
                if (entry.path().extension() == ".plist") texts.push_back(test::read_file(entry.path()));
    }
    ASSERT_GT(texts.size(), 10u);
    for (const auto& text : texts) {
        auto scanned = ufo::parse_plist(text);
        auto library = plist_through_library(text);
        ASSERT_EQ(scanned.has_value(), library.has_value()) << text;
        if (scanned) {
            EXPECT_TRUE(*scanned == *library) << text;
        }
    }
    const std::pair<std::string, const char*> refused[] = {
        {test::plist_file("<dict><key>a</key></dict>"), "key without a value in a dictionary"},
        {test::plist_file("<integer>1x</integer>"), "unreadable number: 1x"},
        {test::plist_file("<array><foo/></array>"), "unknown property-list element: foo"},
        {test::plist_file(deep), "property list nested too deeply"},
        {"<plist></plist>", "empty property list"},
        {test::plist_file("<dict a=1/>"), "Error parsing element attribute (line 3, column 9)"},
        {test::plist_file("<dict><? x?></dict>"), "Error parsing document declaration/processing instruction (line 3, column 9)"},
        {"\xFF\xFE<plist><true/></plist>", "UTF-16 text: only UTF-8 is read"},
        {test::plist_file("<string>caf\xC3</string>"), "invalid UTF-8 text at line 3, column 12"},
        {"<!DOCTYPE plist [ ]>\xFF\xFE<plist><true/></plist>", "invalid UTF-8 text at line 1, column 21"},
    };
    for (const auto& [text, error] : refused) {
        auto v = ufo::parse_plist(text);
        ASSERT_FALSE(v) << text;
        EXPECT_NE(v.error().message_in(true).find(error), std::string::npos) << v.error();
    }
}

}  // namespace
}  // namespace quillery
