// What every text reader says of where a fault is and of the encodings it meets: a leading
// byte order mark is read past, UTF-16 is refused by name, a fault gives its line and its
// column in characters, and a fault inside a glyph's record names the glyph.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/fea/fea.h"
#include "core/files/files.h"
#include "core/files/read_error.h"
#include "core/glyphs/glyphs.h"
#include "core/lang/lang.h"
#include "core/model/font.h"
#include "core/model/tables.h"
#include "core/project/project.h"
#include "core/ufo/ufo.h"
#include "support/test_support.h"

namespace quillery {
namespace readers_place {

using test::TempDir;

// Writes a file, making its folders.
void put(const std::filesystem::path& path, const std::string& bytes) {
    // Folders that already exist are no error, so a case can write to the same path again and
    // again.
    std::filesystem::create_directories(path.parent_path());
    test::write_file(path, bytes);
}

const std::string bom = "\xEF\xBB\xBF";
// The length is given because the text holds zero bytes: built from the pointer alone, the string
// would end after three bytes. The six are the mark FF FE, then "{" and a quotation mark, each
// followed by a zero byte.
const std::string utf16_le = std::string("\xFF\xFE{\0\"\0", 6);

std::string glyphs_text(const std::string& glyphs, const std::string& master = "{id = M1;}") {
    return "{\nfontMaster = (" + master + ");\nglyphs = (" + glyphs + ");\nunitsPerEm = 1000;\n}";
}

// The source "a.ufo" is not created by the tests here; the text is given to the parser alone.
const char* designspace_text =
    "<?xml version=\"1.0\"?>\n<designspace format=\"4.1\">\n<axes><axis name=\"Weight\" tag=\"wght\" "
    "minimum=\"100\" default=\"400\" maximum=\"900\"/></axes>\n<sources><source filename=\"a.ufo\"/></sources>\n"
    "</designspace>\n";

const char* glif_text =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<glyph name=\"a\" format=\"2\">\n<advance width=\"500\"/>\n</glyph>\n";

std::string project_text() {
    auto text = project::to_json(model::Font{});
    // An EXPECT is used because an ASSERT returns without a value, which a function returning a
    // string does not allow. If the font cannot be written, the text is empty and the failure is
    // already recorded.
    EXPECT_TRUE(text);
    return text ? *text : std::string();
}

// Every reader reads a text that starts with a byte order mark as it reads the text without one,
// and refuses a UTF-16 text saying it is UTF-16.
TEST(ReadersPlace, ByteOrderMarkIsReadPastAndUtf16IsRefusedByName) {
    TempDir dir;
    const std::string glyphs = glyphs_text("{glyphname = a; layers = ({layerId = M1; width = 500;});}");
    const std::string project = project_text();
    const std::string fea = "feature liga { sub f i by f_i; } liga;\n";
    // The map holds "f_i" as well as "f" and "i", so that the substitution finds all its glyphs
    // and the plain text reads without a fault.
    const auto glyph_map = fea::GlyphMap::from_names({"f", "i", "f_i"});
    struct Case {
        const char* reader;
        std::string text;
        std::function<std::optional<std::string>(const std::string&)> read;  // the fault, if any
    };
    // Turns the result of any reader that reports through error() into the form the table needs:
    // nothing when the read succeeds, else the English message. The feature parser and the plain
    // text reader report differently and have their own code below.
    auto fault = [](const auto& result) -> std::optional<std::string> {
        if (result) return std::nullopt;
        return result.error().message_in(true);
    };
    const std::vector<Case> cases = {
        {".quillery", project,
         [&](const std::string& t) {
             put(dir / "f.quillery", t);
             return fault(project::load(dir / "f.quillery"));
         }},
        {".glyphs", glyphs,
         [&](const std::string& t) {
             put(dir / "f.glyphs", t);
             return fault(glyphs::import(dir / "f.glyphs"));
         }},
        {".fea", fea,
         [&](const std::string& t) -> std::optional<std::string> {
             put(dir / "f.fea", t);
             // The feature parser returns its result together with diagnostics instead of failing,
             // so a fault is looked for with has_errors(), and the first diagnostic stands for it.
             auto r = fea::parse_file(dir / "f.fea", glyph_map);
             if (!r.has_errors()) return std::nullopt;
             return r.diagnostics.front().message_in(true);
         }},
        {"text file (batch, Lua)", "select upper\n",
         [&](const std::string& t) -> std::optional<std::string> {
             put(dir / "cmds.txt", t);
             auto r = files::read_text(dir / "cmds.txt");
             // The error here is one of input and output without a message of its own, so
             // lang::io_reason() words it.
             if (!r) return lang::io_reason(r.error(), true);
             // The case is also run with a mark in front, so this shows that the mark is taken off
             // the text and not handed on as its first character.
             EXPECT_EQ(*r, "select upper\n");
             return std::nullopt;
         }},
        {"property list", test::plist_file("<dict/>"), [&](const std::string& t) { return fault(ufo::parse_plist(t)); }},
        {"designspace", designspace_text, [&](const std::string& t) { return fault(ufo::parse_designspace(t)); }},
        {"glif", glif_text, [&](const std::string& t) { return fault(ufo::parse_glif(t)); }},
    };
    // Each reader runs three times. The plain text must read without a fault first, or the run
    // with the mark would prove nothing. The UTF-16 bytes are the same for all, whatever the
    // format, so the refusal has to come from the encoding and not from the syntax.
    for (const Case& c : cases) {
        EXPECT_EQ(c.read(c.text), std::nullopt) << c.reader;
        EXPECT_EQ(c.read(bom + c.text), std::nullopt) << c.reader << " with a byte order mark";
        const auto refused = c.read(utf16_le);
        ASSERT_TRUE(refused) << c.reader;
        EXPECT_NE(refused->find("UTF-16"), std::string::npos) << c.reader << ": " << *refused;
    }
}

// A fault is placed at its line and at its column in characters (as an editor shows it, a byte
// order mark not counted), by every reader, in both languages.
TEST(ReadersPlace, FaultsGiveLineAndColumnInCharacters) {
    TempDir dir;
    struct Case {
        const char* reader;
        // The message is made anew for each language, with true for English, so a case that needs
        // a file writes it again at each call.
        std::function<std::string(bool)> message;
        const char* english;
        const char* french;
    };
    // In the JSON case the second line is a quotation mark, "é", "—", a quotation mark, a colon, a
    // space and then the brace, which is character 7. Counted in bytes it would be 10.
    const std::vector<Case> cases = {
        // "é" and "—" are one character each, of two and three bytes.
        {"JSON", [](bool english) { return project::from_json("{\n\"é—\": }").error().message_in(english); },
         "line 2 column 7", "ligne 2, colonne 7"},
        {"project not UTF-8",
         [&](bool english) {
             put(dir / "bad.quillery", bom + "{\"format\":\"quillery/1\",\n\"é\":\"\xFF\"}");
             return project::load(dir / "bad.quillery").error().message_in(english);
         },
         "invalid UTF-8 text at line 2, column 6", "texte UTF-8 invalide à la ligne 2, colonne 6"},
        {"property list", [](bool english) { return ufo::parse_plist(test::plist_file("<dict>\n  <é a=1/>\n</dict>")).error().message_in(english); },
         "(line 4, column", "(ligne 4, colonne"},
        {"designspace",
         [](bool english) { return ufo::parse_designspace("<?xml version=\"1.0\"?>\n<designspace>\n<axes>é<axis =/>").error().message_in(english); },
         "(line 3, column", "(ligne 3, colonne"},
        {"glif", [](bool english) { return ufo::parse_glif(std::string(glif_text) + "<extra").error().message_in(english); }, "(line 5, column",
         "(ligne 5, colonne"},
        {".glyphs not UTF-8",
         [](bool english) { return glyphs::import_text(glyphs_text("{glyphname = \"b\xFF\";}"), "x.glyphs").error().message_in(english); },
         "x.glyphs : glyph “b\uFFFD”: invalid UTF-8 text at line 3, column 26",
         "x.glyphs : glyphe «\u00a0b\uFFFD\u00a0» : texte UTF-8 invalide à la ligne 3, colonne 26"},
    };
    // For the .glyphs case, ten characters of "glyphs = (" and fifteen up to the "b" put the bad
    // byte at column 26. The name is quoted with U+FFFD in place of that byte.
    for (const Case& c : cases) {
        for (const bool english : {true, false}) {
            const std::string message = c.message(english);
            // Only a part of the message is looked for. For the XML readers the expected part
            // stops before the column number, so the line is fixed and the column is not.
            EXPECT_NE(message.find(english ? c.english : c.french), std::string::npos) << c.reader << ": " << message;
            // A message that quoted the bad bytes as they stand would itself be invalid UTF-8 and
            // could not be shown or stored as text.
            EXPECT_TRUE(files::is_valid_utf8(message)) << c.reader;
        }
    }
}

// A fault inside a glyph's record names the glyph wherever the reader knows it: a .glyphs file
// cut inside a glyph or holding a broken node, a package's glyph file, a broken glyph file of a UFO.
TEST(ReadersPlace, FaultsInsideAGlyphNameIt) {
    TempDir dir;
    const std::string whole = glyphs_text(
        "{glyphname = a; layers = ({layerId = M1; width = 500;});},\n"
        "{glyphname = \"b.alt\"; layers = ({layerId = M1; width = 500; paths = ({closed = 1; nodes = (\"0 0 LINE\");});});}");
    const std::string cut = whole.substr(0, whole.find("paths")) + "paths = (\n}";
    struct Case {
        const char* what;
        std::function<std::string()> message;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"cut inside a glyph", [&] { return glyphs::import_text(cut, "x.glyphs").error().message_in(true); },
         "glyph “b.alt”: Unexpected character '}' (line 5, column 1)"},
        {"broken node",
         [&] {
             std::string broken = whole;
             // 10 is the length of the node text with its two quotation marks. What replaces it
             // has one coordinate where two are needed, while the syntax around it stays correct,
             // so the fault is in the value and not in the parsing.
             broken.replace(broken.find("\"0 0 LINE\""), 10, "\"0 LINE\"");
             return glyphs::import_text(broken, "x.glyphs").error().message_in(true);
         },
         "glyph “b.alt”: Invalid value: 0 LINE"},
        {"package glyph file",
         [&] {
             // A package keeps each glyph in a file of its own. The glyph's name comes before the
             // list that is never closed, so the reader knows it when the fault is met.
             const auto package = dir / "p.glyphspackage";
             put(package / "fontinfo.plist", "{\nfontMaster = ({id = M1;});\nunitsPerEm = 1000;\n}");
             put(package / "glyphs" / "c.glyph", "{\nglyphname = c;\nlayers = (\n}");
             return glyphs::import(package.string()).error().message_in(true);
         },
         "glyph “c”: "},
        {"UFO glyph file",
         [&] {
             // The glyph file says its name is "a", but contents.plist lists it as "A.sc". The
             // message must use the name from contents.plist, along with the name of the file.
             const auto font = dir / "f.ufo";
             put(font / "metainfo.plist",
                              test::plist_file("<dict><key>formatVersion</key><integer>3</integer></dict>"));
             put(font / "glyphs" / "contents.plist",
                              test::plist_file("<dict><key>A.sc</key><string>A_.sc.glif</string></dict>"));
             put(font / "glyphs" / "A_.sc.glif", std::string(glif_text) + "<extra");
             return ufo::import_ufo(font.string()).error().message_in(true);
         },
         "A_.sc.glif : glyph “A.sc”: "},
    };
    for (const Case& c : cases) {
        const std::string message = c.message();
        EXPECT_NE(message.find(c.expected), std::string::npos) << c.what << ": " << message;
    }
    // Nothing is named where the fault is outside every glyph.
    const std::string outside = glyphs_text("{glyphname = a;}") + "}";
    // The surplus brace comes after the whole font is closed, when no glyph is being read any
    // more. The glyph read before it must not be blamed.
    EXPECT_EQ(glyphs::import_text(outside, "x.glyphs").error().message_in(true).find("glyph “"), std::string::npos);
}

// OS/2 and post values of a UFO's info that their fields cannot hold are refused, naming the key
// and the value, rather than written as other values; the .glyphs underline the same.
TEST(ReadersPlace, InfoValuesOutsideTheirFieldsAreRefused) {
    TempDir dir;
    // Builds the smallest UFO around the given entries and reads it. The old folder is removed
    // first, so nothing from the previous case can be read again. The font has no glyphs, which
    // leaves fontinfo.plist as the place where a case can go wrong.
    auto read_with = [&](const std::string& entries) {
        const auto font = dir / "i.ufo";
        std::filesystem::remove_all(font);
        put(font / "metainfo.plist", test::plist_file("<dict><key>formatVersion</key><integer>3</integer></dict>"));
        put(font / "fontinfo.plist", test::plist_file("<dict>" + entries + "</dict>"));
        put(font / "glyphs" / "contents.plist", test::plist_file("<dict/>"));
        return ufo::import_ufo(font.string());
    };
    auto list = [](const char* key, const std::string& items) {
        return std::string("<key>") + key + "</key><array>" + items + "</array>";
    };
    // Gives n integers, the first as stated and the rest 0: digits(3) is 2, 0, 0. So digits(10,
    // "300") has the right count with one value too large, and digits(9) has good values but one
    // too few.
    auto digits = [](int n, const char* first = "2") {
        std::string out = std::string("<integer>") + first + "</integer>";
        for (int i = 1; i < n; ++i) out += "<integer>0</integer>";
        return out;
    };
    // Most numbers here would change if they were simply cut to 16 bits: 65536 would become 0 and
    // 70000 would become 4464. 1e308 is a finite number, so a check for infinity alone would let
    // it through. The three fsType bits are each valid, but only one of them may be set.
    const std::pair<std::string, const char*> refused[] = {
        {list("openTypeOS2Type", "<real>1.5</real>"), "openTypeOS2Type: 1.5 is not an integer"},
        {list("openTypeOS2Type", "<integer>1</integer><integer>2</integer><integer>3</integer>"),
         "openTypeOS2Type: bits 1, 2, 3 exclude each other"},
        {list("openTypeOS2Panose", digits(10, "300")), "openTypeOS2Panose: 300 is outside 0 … 255"},
        {list("openTypeOS2Panose", digits(9)), "openTypeOS2Panose: 9 values, 10 expected"},
        {"<key>postscriptUnderlinePosition</key><integer>70000</integer>",
         "postscriptUnderlinePosition: 70000 is outside -32768 … 32767"},
        {"<key>postscriptUnderlineThickness</key><real>1e308</real>",
         "postscriptUnderlineThickness: 1e+308 is outside -32768 … 32767"},
        {"<key>openTypeHeadLowestRecPPEM</key><integer>65536</integer>",
         "openTypeHeadLowestRecPPEM: 65536 is outside 0 … 65535"},
        {"<key>openTypeHeadLowestRecPPEM</key><real>8.5</real>", "openTypeHeadLowestRecPPEM: 8.5 is not an integer"},
        {"<key>openTypeHheaCaretOffset</key><integer>40000</integer>", "openTypeHheaCaretOffset: 40000 is outside -32768 … 32767"},
        {"<key>openTypeGaspRangeRecords</key><array><dict><key>rangeMaxPPEM</key><integer>65536</integer>"
         "<key>rangeGaspBehavior</key><array><integer>0</integer></array></dict></array>",
         "openTypeGaspRangeRecords rangeMaxPPEM: 65536 is outside 0 … 65535"},
        {"<key>openTypeGaspRangeRecords</key><array><dict><key>rangeMaxPPEM</key><integer>8</integer>"
         "<key>rangeGaspBehavior</key><array><integer>16</integer></array></dict></array>",
         "openTypeGaspRangeRecords rangeGaspBehavior: bit 16 is outside 0 to 15"},
        {"<key>openTypeNameRecords</key><array><dict><key>nameID</key><integer>65536</integer><key>platformID</key>"
         "<integer>3</integer><key>encodingID</key><integer>1</integer><key>languageID</key><integer>1033</integer>"
         "<key>string</key><string>x</string></dict></array>",
         "openTypeNameRecords nameID: 65536 is outside 0 … 65535"},
    };
    for (const auto& [entries, expected] : refused) {
        auto font = read_with(entries);
        ASSERT_FALSE(font) << entries;
        const std::string message = font.error().message_in(true);
        EXPECT_NE(message.find(expected), std::string::npos) << message;
        // The name of the file is wanted as well as the key, since a UFO is a folder of many
        // files.
        EXPECT_NE(message.find("fontinfo.plist"), std::string::npos) << message;
    }
    // The values the fields hold are read as they stand.
    auto kept = read_with(list("openTypeOS2Type", "<integer>3</integer><integer>8</integer>") +
                          list("openTypeOS2Panose", digits(10, "255")) +
                          "<key>postscriptUnderlinePosition</key><real>-32767.6</real>" +
                          list("openTypeOS2CodePageRanges", "<integer>63</integer>") +
                          list("openTypeOS2UnicodeRanges", "<integer>127</integer>") +
                          "<key>openTypeHeadCreated</key><string>2024/02/29 23:59:59</string>"
                          "<key>openTypeHeadLowestRecPPEM</key><integer>65535</integer>");
    // These values sit on or next to the limits: bit 63 is the last of the code pages, bit 127 the
    // last of the Unicode ranges, 65535 the largest size, and 29 February 2024 is a real day.
    // -32767.6 is a fraction, but it is still inside -32768 … 32767.
    ASSERT_TRUE(kept) << kept.error();
    // Bits 3 and 8 give 8 + 256 = 264. They may stand together, as only bits 1, 2 and 3 exclude
    // each other.
    EXPECT_EQ(kept->info.tables->fs_type, (1 << 3) | (1 << 8));
    // The digits are optional, so the test stops here when there are none instead of reading an
    // empty value below.
    ASSERT_TRUE(kept->info.tables->panose);
    EXPECT_EQ((*kept->info.tables->panose)[0], 255);

    // A .glyphs underline beyond 16 bits names its parameter, its master and its value.
    for (const bool english : {true, false}) {
        // The parameter is given on the master and not on the font, since the underline is stated
        // per master in this format.
        auto font = glyphs::import_text(
            glyphs_text("{glyphname = a;}", "{id = M1; custom = Bold; customParameters = ({name = underlinePosition; "
                                            "value = 70000;});}"),
            "x.glyphs");
        ASSERT_FALSE(font);
        // French puts a space before the colon and words the range differently, so each language
        // has its own expected text.
        EXPECT_NE(font.error().message_in(english).find(english ? "underlinePosition: 70000 is outside -32768 … 32767"
                                                      : "underlinePosition : 70000 est hors de -32768 … 32767"),
                  std::string::npos)
            << font.error();
    }
    // The .glyphs values the UFO road refuses are refused the same, named as the file names them.
    const std::pair<const char*, const char*> glyphs_refused[] = {
        {"{name = fsType; value = (1.5);}", "fsType: 1.5 is outside 0 … 15"},
        {"{name = panose; value = (2,0,300,0,0,0,0,0,0,0);}", "panose: 300 is outside 0 … 255"},
        {"{name = openTypeHeadLowestRecPPEM; value = 70000;}", "openTypeHeadLowestRecPPEM: 70000 is outside 0 … 65535"},
    };
    for (const auto& [parameter, expected] : glyphs_refused) {
        std::string text = glyphs_text("{glyphname = a;}");
        // The first brace of the text opens the whole font, so the parameter becomes one of the
        // font and not of a glyph or a master.
        text.insert(text.find('{') + 1, std::string("\ncustomParameters = (") + parameter + ");");
        auto font = glyphs::import_text(text, "x.glyphs");
        ASSERT_FALSE(font) << parameter;
        EXPECT_NE(font.error().message_in(true).find(expected), std::string::npos) << font.error();
    }
}

// Each stated value, fed through every road whose format can state it (a UFO's fontinfo.plist, a
// .glyphs file's custom parameters and properties), is read as fontmake builds it. What fontmake
// builds with a value of its own (a bit past its field left out, digits past the tenth, a date it
// cannot read as the start of 1970, a negative Windows ascent as its distance) is built so and
// said in the reading's notes with the key and the value; what it refuses, and no table holds,
// is refused at reading with its key and its value, never written as another value.
TEST(ReadersPlace, ValuesAreBuiltAsThePeersBuildThemOrRefusedWithTheirKey) {
    TempDir dir;
    auto ufo_with = [&](const std::string& entries) {
        const auto font = dir / "i.ufo";
        std::filesystem::remove_all(font);
        put(font / "metainfo.plist", test::plist_file("<dict><key>formatVersion</key><integer>3</integer></dict>"));
        put(font / "fontinfo.plist", test::plist_file("<dict>" + entries + "</dict>"));
        put(font / "glyphs" / "contents.plist", test::plist_file("<dict/>"));
        return ufo::import_ufo(font.string());
    };
    // The property goes just inside the opening brace of the font. A case about a master passes an
    // empty property, which adds only a line break, and gives its own master text instead.
    auto glyphs_with = [](const std::string& property, const std::string& master = "{id = M1;}") {
        std::string text = glyphs_text("{glyphname = a;}", master);
        text.insert(text.find('{') + 1, "\n" + property);
        return glyphs::import_text(text, "x.glyphs");
    };
    auto parameter = [](const std::string& p) { return "customParameters = (" + p + ");"; };
    auto list = [](const char* key, const std::string& items) {
        return std::string("<key>") + key + "</key><array>" + items + "</array>";
    };
    // Writes the integers in the order given, negative ones too, since some cases need a bit such
    // as -1 that no field has.
    auto integers = [](std::initializer_list<int> ns) {
        std::string out;
        for (int n : ns) out += "<integer>" + std::to_string(n) + "</integer>";
        return out;
    };
    // Makes one range record with one behaviour bit, and both values are texts so that a case can
    // put either of them out of range while the other stays valid.
    auto gasp = [](const char* ppem, const char* bit) {
        return std::string("<key>openTypeGaspRangeRecords</key><array><dict><key>rangeMaxPPEM</key><integer>") + ppem +
               "</integer><key>rangeGaspBehavior</key><array><integer>" + bit + "</integer></array></dict></array>";
    };
    // Everything but the ID is valid by default. The text can be replaced by another element, as
    // the case with an integer in place of the string does.
    auto name_record = [](const char* id, const std::string& text = "<string>x</string>") {
        return std::string("<key>openTypeNameRecords</key><array><dict><key>nameID</key><integer>") + id +
               "</integer><key>platformID</key><integer>3</integer><key>encodingID</key><integer>1</integer>"
               "<key>languageID</key><integer>1033</integer><key>string</key>" + text + "</dict></array>";
    };
    auto glyphs_name_record = [](const char* id) {
        return std::string("{name = openTypeNameRecords; value = ({nameID = ") + id +
               "; platformID = 3; encodingID = 1; languageID = 1033; string = x;});}";
    };
    auto date = [](const char* d) { return std::string("<key>openTypeHeadCreated</key><string>") + d + "</string>"; };
    // Joins the notes about replaced values, one to a line. An empty result means that nothing was
    // replaced, which the cases without a note rely on.
    auto notes_of = [](const model::Font& font) {
        std::string out;
        for (const auto& r : font.load_notes.replaced) out += r + "\n";
        return out;
    };

    // Refused: what fontmake refuses too, each with its key and its value as written.
    struct Refused {
        // One value is tried on up to two roads. An empty text for a road means that the case is
        // not tried there, and its expected refusal is then empty too.
        const char* what;
        std::string ufo;  // fontinfo.plist entries; empty where only the .glyphs format states it
        const char* ufo_refusal;
        std::string glyphs;  // a .glyphs property; empty where the format states no such value
        const char* glyphs_refusal;
    };
    // The two formats can state the same fault differently. A UFO lists the gasp behaviour by bit,
    // so the bad value is 16, while a .glyphs file gives the whole number, so it is 65536, which
    // is 1 << 16. The key in the message is the one used by the file that was read.
    const Refused refused[] = {
        {"gasp size past 65,535", gasp("65536", "0"), "openTypeGaspRangeRecords rangeMaxPPEM: 65536 is outside 0 … 65535",
         parameter("{name = \"gasp Table\"; value = {65536 = 15;};}"), "gasp Table: 65536 is outside 0 … 65535"},
        {"gasp flag past bit 15", gasp("8", "16"), "openTypeGaspRangeRecords rangeGaspBehavior: bit 16 is outside 0 to 15",
         parameter("{name = \"gasp Table\"; value = {8 = 65536;};}"), "gasp Table: 65536 is outside 0 … 65535"},
        {"name ID past 65,535", name_record("65536"), "openTypeNameRecords nameID: 65536 is outside 0 … 65535",
         parameter(glyphs_name_record("65536")), "openTypeNameRecords nameID: 65536 is outside 0 … 65535"},
        {"a name record whose text is a number", name_record("300", "<integer>5</integer>"),
         "openTypeNameRecords string: 5 is not a text", "", ""},
        {"lowest size past 65,535", "<key>openTypeHeadLowestRecPPEM</key><integer>65536</integer>",
         "openTypeHeadLowestRecPPEM: 65536 is outside 0 … 65535", parameter("{name = openTypeHeadLowestRecPPEM; value = 65536;}"),
         "openTypeHeadLowestRecPPEM: 65536 is outside 0 … 65535"},
        {"caret offset past 16 bits", "<key>openTypeHheaCaretOffset</key><integer>40000</integer>",
         "openTypeHheaCaretOffset: 40000 is outside -32768 … 32767", "", ""},
        {"a caret offset of nan", "<key>openTypeHheaCaretOffset</key><real>nan</real>", "openTypeHheaCaretOffset: nan is not a number", "", ""},
        {"a caret rise of nan", "<key>openTypeHheaCaretSlopeRise</key><real>nan</real>", "openTypeHheaCaretSlopeRise: nan is not a number",
         "", ""},
        {"a caret rise of inf", "<key>openTypeHheaCaretSlopeRise</key><real>inf</real>", "openTypeHheaCaretSlopeRise: inf is not a number",
         "", ""},
        {"a caret rise that is a text", "<key>openTypeHheaCaretSlopeRise</key><string>steep</string>",
         "openTypeHheaCaretSlopeRise: “steep” is not a number", "", ""},
        {"fsType 1.5", list("openTypeOS2Type", "<real>1.5</real>"), "openTypeOS2Type: 1.5 is not an integer",
         parameter("{name = fsType; value = (1.5);}"), "fsType: 1.5 is outside 0 … 15"},
        {"PANOSE digit 300", list("openTypeOS2Panose", integers({2, 0, 300, 0, 0, 0, 0, 0, 0, 0})), "openTypeOS2Panose: 300 is outside 0 … 255",
         parameter("{name = panose; value = (2,0,300,0,0,0,0,0,0,0);}"), "panose: 300 is outside 0 … 255"},
        {"a PANOSE of three digits", list("openTypeOS2Panose", integers({2, 0, 0})), "openTypeOS2Panose: 3 values, 10 expected",
         parameter("{name = panose; value = (2,0,0);}"), "panose: 3 values, 10 expected"},
        {"code page 9999", "", "", parameter("{name = codePageRanges; value = (9999);}"),
         "codePageRanges: 9999 is neither a code page of the field nor “bit N” (0 to 63)"},
        {"code page “bit x”", "", "", parameter("{name = codePageRanges; value = (\"bit x\");}"),
         "codePageRanges: bit x is neither a code page of the field nor “bit N” (0 to 63)"},
        {"code page “bit 64”", "", "", parameter("{name = codePageRanges; value = (\"bit 64\");}"),
         "codePageRanges: bit 64 is outside 0 … 63"},
        {"a creation date that is no date", "", "", "date = \"yesterday\";",
         "date: “yesterday” is not a date YYYY-MM-DD HH:MM:SS +ZZZZ"},
        {"a creation date past its month", "", "", "date = \"2024-02-30 10:00:00 +0000\";",
         "date: “2024-02-30 10:00:00 +0000” is not a date"},
    };
    for (const Refused& c : refused) {
        // The label is added to any failure until the end of this pass of the loop, so the checks
        // below need not repeat it.
        SCOPED_TRACE(c.what);
        if (!c.ufo.empty()) {
            auto from_ufo = ufo_with(c.ufo);
            // The test stops when a font is read after all, because asking a successful result for
            // its error is not allowed.
            ASSERT_FALSE(from_ufo);
            EXPECT_NE(from_ufo.error().message_in(true).find(c.ufo_refusal), std::string::npos) << from_ufo.error();
        }
        // Cases that only a UFO can state end here. Those that only a .glyphs file can state
        // skipped the block above instead.
        if (c.glyphs.empty()) continue;
        auto from_glyphs = glyphs_with(c.glyphs);
        ASSERT_FALSE(from_glyphs);
        EXPECT_NE(from_glyphs.error().message_in(true).find(c.glyphs_refusal), std::string::npos) << from_glyphs.error();
    }

    // Built as fontmake builds them, and named in the notes.
    struct Built {
        // Here the font must be read, and what it holds is checked along with the note. The check
        // gets the first master as well as the tables, because the Windows ascent is kept on the
        // master.
        const char* what;
        bool glyphs;
        std::string stated;
        std::function<bool(const model::TableValues&, const model::Master&)> holds;
        const char* note;  // the note that names the key and the value; empty: nothing is changed
    };
    // A field that was not set gives 0xFFFF, which none of the cases expects. Using 0 would let a
    // missing field pass for one whose bits were all left out.
    auto bits_of = [](const std::optional<std::uint16_t>& v) { return v.value_or(0xFFFF); };
    // Bits that fit are kept and the others dropped, one by one: [0, 64] leaves bit 0, so the
    // first word is 1, and [-1, 1] leaves bit 1, so it is 2. A bad date is replaced as a whole by
    // the start of 1970. IDs 32768 and 65535 fit 16 bits without a sign, so they are kept and no
    // note is made.
    const Built built[] = {
        {"code-page bit 64", false, list("openTypeOS2CodePageRanges", integers({0, 64})),
         [](const auto& t, const auto&) { return t.code_pages == std::array<std::uint32_t, 2>{1, 0}; },
         "openTypeOS2CodePageRanges [0, 64] → [0]"},
        {"Unicode range 128", false, list("openTypeOS2UnicodeRanges", integers({128})),
         [](const auto& t, const auto&) { return t.unicode_ranges == std::array<std::uint32_t, 4>{}; },
         "openTypeOS2UnicodeRanges [128] → []"},
        {"Unicode range -1", false, list("openTypeOS2UnicodeRanges", integers({-1, 1})),
         [](const auto& t, const auto&) { return t.unicode_ranges == std::array<std::uint32_t, 4>{2, 0, 0, 0}; },
         "openTypeOS2UnicodeRanges [-1, 1] → [1]"},
        {"fsType bit 16", false, list("openTypeOS2Type", integers({16})), [&](const auto& t, const auto&) { return bits_of(t.fs_type) == 0; },
         "openTypeOS2Type [16] → []"},
        {"fsSelection bit 16", false, list("openTypeOS2Selection", integers({8, 16})),
         [&](const auto& t, const auto&) { return bits_of(t.selection) == 1u << 8; }, "openTypeOS2Selection [8, 16] → [8]"},
        {"head flags bit 16", false, list("openTypeHeadFlags", integers({0, 16})),
         [&](const auto& t, const auto&) { return bits_of(t.head_flags) == 1; }, "openTypeHeadFlags [0, 16] → [0]"},
        {"name ID 32768", false, name_record("32768"), [](const auto& t, const auto&) { return !t.names.empty() && t.names.back().id == 32768; },
         ""},
        {"name ID 65535", false, name_record("65535"), [](const auto& t, const auto&) { return !t.names.empty() && t.names.back().id == 65535; },
         ""},
        {"a date past its month", false, date("2023/02/29 10:00:00"), [](const auto& t, const auto&) { return t.created == "1970/01/01 00:00:00"; },
         "openTypeHeadCreated 2023/02/29 10:00:00 → 1970/01/01 00:00:00"},
        {"a date at 24:00:00", false, date("2023/02/01 24:00:00"), [](const auto& t, const auto&) { return t.created == "1970/01/01 00:00:00"; },
         "openTypeHeadCreated 2023/02/01 24:00:00 → 1970/01/01 00:00:00"},
        {"a date in year 10000", false, date("10000/01/01 00:00:00"),
         [](const auto& t, const auto&) { return t.created == "1970/01/01 00:00:00"; },
         "openTypeHeadCreated 10000/01/01 00:00:00 → 1970/01/01 00:00:00"},
        {"a date without seconds", false, date("2023/02/01 10:00"), [](const auto& t, const auto&) { return t.created == "1970/01/01 00:00:00"; },
         "openTypeHeadCreated 2023/02/01 10:00 → 1970/01/01 00:00:00"},
        {"a date that is a text", false, date("yesterday"), [](const auto& t, const auto&) { return t.created == "1970/01/01 00:00:00"; },
         "openTypeHeadCreated yesterday → 1970/01/01 00:00:00"},
        {"a PANOSE of eleven digits", false, list("openTypeOS2Panose", integers({2, 11, 0, 0, 0, 0, 0, 0, 0, 4, 7})),
         [](const auto& t, const auto&) { return t.panose == std::array<std::uint8_t, 10>{2, 11, 0, 0, 0, 0, 0, 0, 0, 4}; },
         "openTypeOS2Panose [2, 11, 0, 0, 0, 0, 0, 0, 0, 4, 7] → [2, 11, 0, 0, 0, 0, 0, 0, 0, 4]"},
        {".glyphs fsType bit 16", true, parameter("{name = fsType; value = (16);}"),
         [&](const auto& t, const auto&) { return bits_of(t.fs_type) == 0; }, "fsType (16) → ()"},
        {".glyphs Unicode ranges 128 and -1", true, parameter("{name = unicodeRanges; value = (128, -1, 0);}"),
         [](const auto& t, const auto&) { return t.unicode_ranges == std::array<std::uint32_t, 4>{1, 0, 0, 0}; },
         "unicodeRanges (128, -1, 0) → (0)"},
        {".glyphs head flags bit 16", true, parameter("{name = openTypeHeadFlags; value = (16);}"),
         [&](const auto& t, const auto&) { return bits_of(t.head_flags) == 0; }, "openTypeHeadFlags (16) → ()"},
        {".glyphs fsSelection bit 16", true, parameter("{name = openTypeOS2SelectionUnsupportedBits; value = (16);}"),
         [&](const auto& t, const auto&) { return bits_of(t.selection) == 0; }, "openTypeOS2SelectionUnsupportedBits (16) → ()"},
        {".glyphs name ID 32768", true, parameter(glyphs_name_record("32768")),
         [](const auto& t, const auto&) { return !t.names.empty() && t.names.back().id == 32768; }, ""},
        {".glyphs PANOSE of eleven digits", true, parameter("{name = panose; value = (2,11,0,0,0,0,0,0,0,4,7);}"),
         [](const auto& t, const auto&) { return t.panose == std::array<std::uint8_t, 10>{2, 11, 0, 0, 0, 0, 0, 0, 0, 4}; },
         "panose (2, 11, 0, 0, 0, 0, 0, 0, 0, 4, 7) → (2, 11, 0, 0, 0, 0, 0, 0, 0, 4)"},
        {".glyphs winAscent -1", true, "{id = M1; custom = Bold; customParameters = ({name = winAscent; value = -1;});}",
         [](const auto&, const auto& m) { return m.declared.win_ascent == 1.0; }, "winAscent -1 → 1"},
    };
    for (const Built& c : built) {
        SCOPED_TRACE(c.what);
        // A text that starts with "{id" is a whole master record; anything else is a property of
        // the font. This chooses which argument of glyphs_with() it is passed as.
        const bool master = c.stated.starts_with("{id");
        auto font = c.glyphs ? (master ? glyphs_with("", c.stated) : glyphs_with(c.stated)) : ufo_with(c.stated);
        // Reading must succeed before the tables and the first master are used in the next check.
        ASSERT_TRUE(font) << font.error();
        EXPECT_TRUE(c.holds(*font->info.tables, font->masters.front())) << notes_of(*font);
        // The first character tells whether a note is expected. With an empty one, no notes at all
        // are allowed, so a value kept as stated cannot be reported as replaced.
        if (*c.note) EXPECT_NE(notes_of(*font).find(c.note), std::string::npos) << notes_of(*font);
        else EXPECT_EQ(notes_of(*font), "");
    }

    // The ends of each field, on the .glyphs road, are read as they stand.
    auto kept = glyphs_with(parameter("{name = codePageRanges; value = (\"bit 63\", 1252);}, {name = \"gasp Table\"; value = "
                                      "{65535 = 65535;};}, " +
                                      glyphs_name_record("65535")) +
                            "\ndate = \"2024-02-29 23:59:59 +0000\";");
    ASSERT_TRUE(kept) << kept.error();
    // 1252 is stated as a code page and sets bit 0 of the first word. "bit 63" is stated by its
    // number: 63 - 32 = 31, so it sets bit 31 of the second word.
    EXPECT_EQ(kept->info.tables->code_pages, (std::array<std::uint32_t, 2>{1, 1u << 31}));
    // Size and behaviour are both at 65535, the largest that 16 bits hold, one below the 65536
    // refused above.
    EXPECT_EQ(kept->info.tables->gasp, (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{65535, 65535}}));
    // The date changes its form, from dashes to slashes and without the offset. As the offset is
    // +0000, the time itself stays the same.
    EXPECT_EQ(kept->info.tables->created, "2024/02/29 23:59:59");
    // back() on an empty list is undefined, so the test stops here if no name was read.
    ASSERT_FALSE(kept->info.tables->names.empty());
    EXPECT_EQ(kept->info.tables->names.back().id, 65535);
    // Values at the very end of their fields are not altered, so the reader must not report any of
    // them as replaced.
    EXPECT_TRUE(kept->load_notes.replaced.empty()) << notes_of(*kept);
    // In French, as the reader's other refusals.
    EXPECT_NE(glyphs_with("date = \"yesterday\";").error().message_in(false).find(
                  "date : « yesterday » n’est pas une date AAAA-MM-JJ HH:MM:SS +ZZZZ"),
              std::string::npos);
    // The same refusal on the UFO road: the stated text is quoted in French marks, and the key
    // stays as the file writes it, untranslated.
    EXPECT_NE(ufo_with("<key>openTypeHheaCaretSlopeRise</key><string>steep</string>").error().message_in(false).find(
                  "openTypeHheaCaretSlopeRise : « steep » n’est pas un nombre"),
              std::string::npos);
}

// A save the system refuses gives the system's reason in the interface language, as every
// other save words it.
TEST(ReadersPlace, SaveReasonsFollowTheInterfaceLanguage) {
    TempDir dir;
    for (const bool english : {true, false}) {
        // The folder "absent" is not created, so the save fails when it comes to write, not
        // because of the font, which is a default one and can be saved.
        auto saved = project::save(model::Font{}, dir / "absent" / "f.quillery");
        ASSERT_FALSE(saved);
        // The whole text is compared and not a part of it, so the reason has to stand alone,
        // without the path or the system's own wording.
        EXPECT_EQ(saved.error().text(english), english ? "folder or file not found" : "dossier ou fichier introuvable");
    }
}

}  // namespace readers_place
}  // namespace quillery
