// The OS/2 and post values a source states (embedding, fsSelection bits, panose, vendor,
// underline, fixed pitch) reach the compiled fonts, static and variable, TrueType and CFF,
// after the source is read, saved as a project and reopened; those it leaves out are derived
// as fontmake derives them, which the last test checks against fontmake itself.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <array>
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/cff/cff.h"
#include "core/compile/compile.h"
#include "core/glyphs/glyphs.h"
#include "core/lang/lang.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/tables.h"
#include "core/project/project.h"
#include "core/sfnt/sfnt.h"
#include "core/ufo/ufo.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

// The values under test, as a compiled font holds them.
struct TableFacts {
    // Offsets and constants elsewhere depend on this type: the expected rows are filled by
    // position, so a field moved or inserted here silently shifts their values. The zero defaults
    // are also what a font that can't be parsed yields.
    unsigned fs_type = 0;
    // Bits 0, 5 and 6 of fsSelection say italic, bold and regular. They follow the style rather
    // than a stated value, so they are kept out of this field.
    unsigned selection = 0;  // the bits a source states: 1 to 4, 7 to 9
    unsigned proportion = 0;  // panose byte 3
    std::string vendor;
    int underline_position = 0;
    int underline_thickness = 0;
    unsigned fixed_pitch = 0;
    // Compares all fields, so a field added here takes part in every expectation at once. It also
    // needs reading in table_facts and printing in operator<<, or a mismatch would be hard to see.
    friend bool operator==(const TableFacts&, const TableFacts&) = default;
};

// GoogleTest finds this operator by argument lookup and uses it to print both sides of a failed
// EXPECT_EQ, which would otherwise show raw bytes. The selection is printed in hex so that bit 8
// reads as 0x100.
std::ostream& operator<<(std::ostream& o, const TableFacts& f) {
    return o << fmt::format("fsType {} fsSelection {:#x} proportion {} vendor '{}' underline {}/{} fixed {}", f.fs_type, f.selection,
                            f.proportion, f.vendor, f.underline_position, f.underline_thickness, f.fixed_pitch);
}

// Reads the raw tables by byte offset instead of through the font model, so a value that the
// compiler and the model both got wrong would still show. Failures are recorded with EXPECT and a
// default result is returned, because the ASSERT macros can't be used in a function that returns a
// value.
TableFacts table_facts(std::span<const std::uint8_t> bytes) {
    TableFacts out;
    auto font = sfnt::FontRef::open(bytes);
    EXPECT_TRUE(font) << font.error();
    if (!font) return out;
    auto os2 = font->table(cff::make_tag("OS/2"));
    auto post = font->table(cff::make_tag("post"));
    // 78 bytes is the length of a version 0 OS/2 table, and 16 bytes of post reach the end of
    // isFixedPitch, so every offset read below lies inside these limits.
    EXPECT_TRUE(os2 && os2->size() >= 78 && post && post->size() >= 16);
    // EXPECT only records the failure and goes on, so the same condition is tested again to leave
    // before reading past the end of a short table.
    if (!os2 || os2->size() < 78 || !post || post->size() < 16) return out;
    // OpenType numbers are big-endian. Bytes 0x01 0x00 give 0x100, and the result is always
    // unsigned, so signed fields need a cast afterwards.
    auto u16 = [](std::span<const std::uint8_t> b, std::size_t at) { return unsigned(b[at] << 8 | b[at + 1]); };
    out.fs_type = u16(*os2, 8);
    // 0x39E is binary 11 1001 1110: bits 1 to 4 and 7 to 9. Masking the style bits lets one
    // expected value serve both the Regular and the Bold master.
    out.selection = u16(*os2, 62) & 0x39Eu;
    // The ten panose bytes start at offset 32, so 35 is the byte at index 3, counted from zero.
    // With the stated digits 2, 11, 5, 9 it is 9.
    out.proportion = (*os2)[35];
    // The vendor is exactly four bytes with no terminator, hence the explicit length. A shorter
    // vendor would keep its padding here.
    out.vendor.assign(reinterpret_cast<const char*>(os2->data() + 58), 4);
    // The underline fields are signed: -100 is stored as 0xFF9C, which u16 returns as 65436, and
    // the cast to 16 bits brings back -100.
    out.underline_position = static_cast<std::int16_t>(u16(*post, 8));
    out.underline_thickness = static_cast<std::int16_t>(u16(*post, 10));
    // isFixedPitch is a 32-bit field, joined here from its two halves. Reading only the first half
    // would give 0 for a stored 1.
    out.fixed_pitch = u16(*post, 12) << 16 | u16(*post, 14);
    return out;
}

// ---- the small sources ----

std::string table_values_glif(const std::string& name, unsigned cp, int width, int top) {
    std::string outline;
    // A top of 0 leaves the outline empty, which is how the space is made. Any other top gives a
    // rectangle from x 100 to x 400 on the baseline: 1000 gives (100,0), (100,1000), (400,1000),
    // (400,0). The number and order of points don't depend on the top, so Regular and Bold can be
    // interpolated.
    if (top)
        outline = fmt::format(R"(<contour><point x="100" y="0" type="line"/><point x="100" y="{0}" type="line"/>)"
                              R"(<point x="400" y="{0}" type="line"/><point x="400" y="0" type="line"/></contour>)",
                              top);
    // The code point is written as at least four hex digits, so 0x61 becomes 0061. Literal braces
    // would have to be doubled in this template; the outline is an argument, so its text is not
    // parsed as a format.
    return fmt::format(R"(<?xml version="1.0" encoding="UTF-8"?>
<glyph name="{}" format="2"><advance width="{}"/><unicode hex="{:04X}"/><outline>{}</outline></glyph>
)",
                       name, width, cp, outline);
}

// A UFO of two glyphs at 2000 units per em; `stated` holds fontinfo.plist entries.
void write_table_ufo(const fs::path& path, const std::string& style, int top, const std::string& stated) {
    // Makes the missing parent folders too, which the tests writing into a subfolder of their
    // temporary directory depend on.
    fs::create_directories(path / "glyphs");
    test::write_file(path / "metainfo.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>creator</key><string>test</string><key>formatVersion</key><integer>3</integer></dict></plist>
)");
    // UFO 3 finds its glyph folders through this list; public.default marks the layer that holds
    // the font's own glyphs.
    test::write_file(path / "layercontents.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array><array><string>public.default</string><string>glyphs</string></array></array></plist>
)");
    // The stated entries are pasted as they are at the end of the same dict. They must be whole
    // key and value pairs, and a key already written above, such as xHeight, would then occur
    // twice. At 2000 units per em, derived values that scale with the em differ from their usual
    // figures at 1000.
    test::write_file(path / "fontinfo.plist", fmt::format(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>familyName</key><string>Tiny</string><key>styleName</key><string>{}</string>
<key>unitsPerEm</key><integer>2000</integer><key>ascender</key><integer>1600</integer><key>descender</key><integer>-400</integer>
<key>xHeight</key><integer>1000</integer><key>capHeight</key><integer>1400</integer>
{}</dict></plist>
)",
                                                          style, stated));
    test::write_file(path / "glyphs" / "contents.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>a</key><string>a.glif</string><key>space</key><string>space.glif</string></dict></plist>
)");
    // Only the glyph a takes the given height. The two advances differ, 1000 and 500, and the
    // space stays without an outline in every master.
    test::write_file(path / "glyphs" / "a.glif", table_values_glif("a", 0x61, 1000, top));
    test::write_file(path / "glyphs" / "space.glif", table_values_glif("space", 0x20, 500, 0));
}

// An empty openTypeOS2Type is a statement in itself: it asks for fsType 0, where leaving the key
// out gives 4. openTypeOS2Selection lists bit numbers, so 8 means 1 << 8, or 0x100. Each value
// here differs from the one derived for a UFO, so a key lost on the way can't pass unnoticed.
const char* const UFO_STATED = R"(<key>openTypeOS2Type</key><array/>
<key>openTypeOS2Selection</key><array><integer>8</integer></array>
<key>openTypeOS2Panose</key><array><integer>2</integer><integer>11</integer><integer>5</integer><integer>9</integer><integer>3</integer><integer>4</integer><integer>3</integer><integer>2</integer><integer>2</integer><integer>4</integer></array>
<key>openTypeOS2VendorID</key><string>QLRY</string>
<key>postscriptIsFixedPitch</key><true/>
<key>postscriptUnderlinePosition</key><integer>-100</integer>
<key>postscriptUnderlineThickness</key><integer>50</integer>
)";

// The path to read: one UFO, or a designspace of a Regular and a Bold UFO.
fs::path table_values_ufo_source(const fs::path& dir, bool variable, const std::string& stated) {
    // Both masters get the same stated text, so a variable build has no conflict to settle and
    // each master can be checked against the same facts. Only the height of the glyph a differs,
    // 1000 against 1200.
    write_table_ufo(dir / "Tiny-Regular.ufo", "Regular", 1000, stated);
    if (!variable) return dir / "Tiny-Regular.ufo";
    write_table_ufo(dir / "Tiny-Bold.ufo", "Bold", 1200, stated);
    // The default of the axis, 400, is the place of the Regular source, and the Bold source sits
    // at the maximum, 700. The file names are relative, so the designspace must stay in the same
    // folder as both UFOs.
    test::write_file(dir / "Tiny.designspace", R"(<?xml version="1.0" encoding="UTF-8"?>
<designspace format="4.1">
<axes><axis tag="wght" name="Weight" minimum="400" maximum="700" default="400"/></axes>
<sources>
<source filename="Tiny-Regular.ufo" name="Tiny Regular"><location><dimension name="Weight" xvalue="400"/></location></source>
<source filename="Tiny-Bold.ufo" name="Tiny Bold"><location><dimension name="Weight" xvalue="700"/></location></source>
</sources>
</designspace>
)");
    return dir / "Tiny.designspace";
}

// The metric values are matched by position with the metrics list of the font: ascender 1600, cap
// height 1400, x-height 1000, an empty entry for the baseline, descender -400. Changing the order
// in one place means changing it in the other. The params text is pasted before the id, so it must
// be empty or end with a semicolon.
std::string table_values_master(const char* id, const char* name, int weight, const std::string& params) {
    return fmt::format(R"({{
axesValues = ({});
{}id = {};
metricValues = ({{pos = 1600;}},{{pos = 1400;}},{{pos = 1000;}},{{}},{{pos = -400;}});
name = {};
}})",
                       weight, params, id, name);
}

// The layer belongs to the master whose id it repeats, so both calls must use the same id. It
// draws the same rectangle as the UFO glyph, with the same number of nodes at any height.
std::string table_values_layer(const char* id, int top) {
    return fmt::format(R"({{layerId = {0};shapes = ({{closed = 1;nodes = ((100,0,l),(100,{1},l),(400,{1},l),(400,0,l));}});width = 1000;}})",
                       id, top);
}

// Font-wide parameters. "Has WWS Names" is the way this format states fsSelection bit 8, and the
// empty fsType list asks for 0 rather than for the derived 8. No vendor is given, so the expected
// facts keep NONE even in the stated cases.
const char* const GLYPHS_FONT_STATED = R"(customParameters = (
{name = fsType; value = ();},
{name = isFixedPitch; value = 1;},
{name = "Has WWS Names"; value = 1;},
{name = panose; value = (2,11,5,9,3,4,3,2,2,4);}
);
)";
// The underline is stated on each master instead of on the font. -120 and 60 differ from the
// derived -100 and 50, so falling back to the derived pair would fail the test.
const char* const GLYPHS_MASTER_STATED = "customParameters = ({name = underlinePosition; value = -120;},{name = underlineThickness; value = 60;});\n";

// Builds the whole file as text. With `stated` false no customParameters entry is written at all,
// at either level, which lets other tests insert their own list without making a second one.
fs::path table_values_glyphs_source(const fs::path& dir, bool variable, bool stated) {
    const std::string params = stated ? GLYPHS_MASTER_STATED : "";
    std::string masters = table_values_master("m01", "Regular", 400, params);
    std::string layers = table_values_layer("m01", 1000);
    // The second master and its layer are added together: each needs the other through the shared
    // id m02. The comma joins the entries of the two lists, which take no comma after the last
    // one.
    if (variable) {
        masters += ",\n" + table_values_master("m02", "Bold", 700, params);
        layers += ",\n" + table_values_layer("m02", 1200);
    }
    const fs::path path = dir / "Tiny.glyphs";
    // Other tests edit this text by searching it: they insert before the first "familyName" and
    // replace the two version lines as one string. Changing the wording or the line break there
    // breaks those searches.
    test::write_file(path, fmt::format(R"({{
.appVersion = "3260";
.formatVersion = 3;
axes = ({{name = Weight;tag = wght;}});
{}familyName = Tiny;
fontMaster = (
{}
);
glyphs = (
{{glyphname = a;layers = ({});unicode = 97;}}
);
metrics = ({{type = ascender;}},{{type = "cap height";}},{{type = "x-height";}},{{type = baseline;}},{{type = descender;}});
unitsPerEm = 2000;
versionMajor = 1;
versionMinor = 0;
}}
)",
                                       stated ? GLYPHS_FONT_STATED : "", masters, layers));
    return path;
}

// Chooses the importer from the extension, with a UFO as the remaining case since it is a folder
// and not a single file. The error comes back as a plain string, enough for tests that only print
// it.
std::expected<model::Font, std::string> table_values_read(const fs::path& path) {
    if (path.extension() == ".glyphs") return files::worded(glyphs::import(path.string()), false);
    if (path.extension() == ".designspace") return files::worded(ufo::import_designspace(path.string()), false);
    return files::worded(ufo::import_ufo(path.string()), false);
}

// One row of the main test: how to write the source, and what every font built from it must hold.
struct TableCase {
    const char* what;
    bool glyphs;
    bool variable;
    bool stated;
    TableFacts want;
};

const TableFacts UFO_DERIVED{4, 0, 0, "NONE", -150, 100, 0};
// The same empty statement gives other results from a .glyphs source: fsType 8 instead of 4, and
// an underline of -100 and 50 even at 2000 units per em. The two formats therefore can't share one
// set of derived facts.
const TableFacts GLYPHS_DERIVED{8, 0, 0, "NONE", -100, 50, 0};
const TableFacts UFO_STATED_FACTS{0, 0x100, 9, "QLRY", -100, 50, 1};
const TableFacts GLYPHS_STATED_FACTS{0, 0x100, 9, "NONE", -120, 60, 1};

// Covers both formats, static and variable, stating nothing and everything: 2 × 2 × 2 = 8 rows.
// The facts are copied when this array is initialised, so their definitions must stay above it in
// this file.
const TableCase TABLE_CASES[] = {
    {"UFO stating nothing", false, false, false, UFO_DERIVED},
    {"designspace stating nothing", false, true, false, UFO_DERIVED},
    {"UFO stating every value", false, false, true, UFO_STATED_FACTS},
    {"designspace stating every value", false, true, true, UFO_STATED_FACTS},
    {".glyphs stating nothing", true, false, false, GLYPHS_DERIVED},
    {"variable .glyphs stating nothing", true, true, false, GLYPHS_DERIVED},
    {".glyphs stating every value", true, false, true, GLYPHS_STATED_FACTS},
    {"variable .glyphs stating every value", true, true, true, GLYPHS_STATED_FACTS},
};

// Each row goes through write, read, save, reopen and build, and the facts are read from the final
// bytes. An ASSERT ends the whole test at the first row that can't go on, while an EXPECT lets the
// other builds and rows be checked.
TEST(CompileTableValues, StatedValuesReachEveryBuild) {
    for (const TableCase& c : TABLE_CASES) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path path = c.glyphs ? table_values_glyphs_source(dir.path(), c.variable, c.stated)
                                       : table_values_ufo_source(dir.path(), c.variable, c.stated ? UFO_STATED : "");
        auto read = table_values_read(path);
        ASSERT_TRUE(read) << read.error();
        // Makes sure that a variable source really gave two masters. The later use of
        // masters.back() as the Bold master rests on this.
        ASSERT_EQ(read->masters.size(), c.variable ? 2u : 1u);
        // The project file carries the values: the font saved and reopened builds the same.
        auto saved = project::to_json(*read);
        ASSERT_TRUE(saved) << saved.error();
        auto reopened = project::from_json(*saved);
        ASSERT_TRUE(reopened) << reopened.error();
        // Runs the same checks on the font as read and on the one that went through JSON. Pointers
        // avoid copying the fonts, and both outlive the loop. A failure for only the second points
        // to the project file, not to the importer.
        for (const model::Font* font : {&*read, &*reopened}) {
            auto ttf = compile::compile(*font);
            ASSERT_TRUE(ttf) << ttf.error();
            // The presence of fvar tells a variable font from a static one. Without this check a
            // variable source built as a static font would still match all the expected facts.
            auto fvar = sfnt::FontRef::open(*ttf)->table(cff::make_tag("fvar"));
            EXPECT_EQ(fvar.has_value(), c.variable);
            EXPECT_EQ(table_facts(*ttf), c.want) << "TrueType";
            // The CFF build is made from one master, named by its id, so it is also checked for
            // the variable sources.
            auto otf = compile::compile_master_otf(*font, font->masters.front().id);
            ASSERT_TRUE(otf) << otf.error();
            EXPECT_EQ(table_facts(*otf), c.want) << "CFF";
            // A master built by itself must carry the values too, not just the default one. The
            // expected facts are the same as for Regular because the bold and regular bits were
            // masked out.
            if (c.variable) {
                auto bold = compile::compile_master(*font, font->masters.back().id);
                ASSERT_TRUE(bold) << bold.error();
                EXPECT_EQ(table_facts(*bold), c.want) << "the Bold master";
            }
        }
    }
}

// A project file written before these values were kept reads without them.
TEST(CompileTableValues, OlderProjectFileReadsWithoutThem) {
    model::Font font;
    // Zero is a real statement for fsType, not the absence of one, so it is set here alongside
    // values that aren't zero.
    font.info.tables->fs_type = 0;
    font.info.tables->panose = std::array<std::uint8_t, 10>{2, 11, 5, 9, 3, 4, 3, 2, 2, 4};
    // The underline belongs to the master and not to the font's tables, so it is saved in another
    // place of the project and needs its own check.
    font.masters.front().declared.underline_position = -100;
    auto saved = project::to_json(font);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_NE(saved->find("\"tables\""), std::string::npos);
    EXPECT_NE(saved->find("\"underline_position\""), std::string::npos);
    // A font that states nothing is saved without the new keys, which makes its text the same in
    // this respect as that of an older project. Reading it back below then tests such a project
    // without keeping a sample file.
    auto plain = project::to_json(model::Font{});
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_EQ(plain->find("\"tables\""), std::string::npos) << "a font stating nothing writes nothing new";
    // Searches for the bare word, without quotes, so that any key containing "underline" is
    // caught, the thickness as well as the position.
    EXPECT_EQ(plain->find("underline"), std::string::npos);
    auto back = project::from_json(*plain);
    ASSERT_TRUE(back) << back.error();
    // The values must come back as not stated. If they came back as zeros, the build would take
    // them for statements and no longer derive them.
    EXPECT_TRUE(back->info.tables->empty());
    EXPECT_TRUE(back->masters.front().declared.empty());
}

// head flags bit 1 (every left side bearing at its glyph's xMin) is the TrueType builder's to
// say: set in every TrueType font here, static or variable, whatever the source states, as
// fontmake writes it (2 where the source states no flag); a CFF font keeps the stated flags.
TEST(CompileTableValues, HeadFlagsBitOneFollowsTheSideBearings) {
    // The flags are the 16-bit field at offset 16 of head, so 18 bytes are needed. A missing or
    // short table gives 0xFFFFFFFF, which no 16-bit field can hold, so it can't equal an expected
    // value by accident.
    auto head_flags = [](std::span<const std::uint8_t> bytes) {
        auto head = sfnt::FontRef::open(bytes)->table(cff::make_tag("head"));
        return head && head->size() >= 18 ? unsigned((*head)[16] << 8 | (*head)[17]) : 0xFFFFFFFFu;
    };
    // The same statement in both formats, with the flags expected from each kind of build.
    struct Case {
        const char* what;
        std::string ufo;     // fontinfo.plist entries
        std::string glyphs;  // a .glyphs font's custom parameters
        unsigned truetype, cff;
    };
    // The TrueType column is the CFF one with bit 1 added. The empty list gives 0 | 2 = 2, and bit
    // 0 gives 1 | 2 = 3. Where bit 1 is stated already, as with bits 1 and 3, both hold 2 + 8 =
    // 10. An empty list is not the same as no statement: without the key both builds have 3.
    const Case cases[] = {
        {"no flags stated", "", "", 3, 3},
        {"an empty list", "<key>openTypeHeadFlags</key><array/>", "{name = openTypeHeadFlags; value = ();}", 2, 0},
        {"bit 0", "<key>openTypeHeadFlags</key><array><integer>0</integer></array>", "{name = openTypeHeadFlags; value = (0);}", 3, 1},
        {"bits 1 and 3", "<key>openTypeHeadFlags</key><array><integer>1</integer><integer>3</integer></array>",
         "{name = openTypeHeadFlags; value = (1,3);}", 10, 10},
    };
    for (const Case& c : cases)
        for (const bool glyphs : {false, true})
            for (const bool variable : {false, true}) {
                SCOPED_TRACE(fmt::format("{}, {}{}", c.what, glyphs ? ".glyphs" : "UFO", variable ? ", variable" : ""));
                test::TempDir dir;
                fs::path path;
                if (glyphs) {
                    path = table_values_glyphs_source(dir.path(), variable, false);
                    std::string text = test::read_file(path);
                    // The source was written stating nothing, so this becomes its only font-level
                    // customParameters list. For the case without flags nothing is inserted, since
                    // an empty list of parameters is not what that case is about.
                    if (!c.glyphs.empty()) text.insert(text.find("familyName"), "customParameters = (" + c.glyphs + ");\n");
                    test::write_file(path, text);
                } else {
                    path = table_values_ufo_source(dir.path(), variable, c.ufo);
                }
                auto read = table_values_read(path);
                ASSERT_TRUE(read) << read.error();
                auto ttf = compile::compile(*read);
                ASSERT_TRUE(ttf) << ttf.error();
                EXPECT_EQ(head_flags(*ttf), c.truetype) << "TrueType";
                auto otf = compile::compile_master_otf(*read, read->masters.front().id);
                ASSERT_TRUE(otf) << otf.error();
                EXPECT_EQ(head_flags(*otf), c.cff) << "CFF";
                // The sanitizer is optional: where it isn't installed, only this last step is left
                // out and the flag checks above have already run.
                if (!fs::exists("/usr/bin/ots-sanitize")) continue;
                for (const auto* font : {&*ttf, &*otf}) {
                    const fs::path written = dir.path() / "f.font";
                    // The length is passed explicitly because font data is full of zero bytes, at
                    // which a string made from the pointer alone would stop.
                    test::write_file(written, std::string(reinterpret_cast<const char*>(font->data()), font->size()));
                    // A zero exit status means that the sanitizer accepted the font. Its output is
                    // printed on failure, since it names the table it objects to.
                    const auto ots = test::run_program({"/usr/bin/ots-sanitize", written.string(), (dir.path() / "out.font").string()});
                    EXPECT_EQ(ots.status, 0) << ots.out << ots.err;
                }
            }
}

// A value no table can hold, which fontmake refuses too, is refused by the build with the key the
// source states it under and its value as written, never written as another value nor blamed on
// a value the build makes from it; the version's minor part reads as the version string says it.
TEST(CompileTableValues, ValuesNoTableHoldsAreRefusedByTheirOwnKey) {
    // A case is either refused, with the full message in `refusal`, or built, when that text is
    // empty. In the latter case the version checks at the end of the test apply.
    struct Case {
        const char* what;
        std::string ufo;     // fontinfo.plist entries
        std::string glyphs;  // replaces "versionMajor = 1;\nversionMinor = 0;" in a .glyphs font; empty: not stated there
        const char* refusal;  // empty: built
    };
    // The revision in head is a signed 16.16 number, so its whole part stops at 32767 and 65535
    // can't be stored. The value -90 is refused as well, so the lower limit quoted for the angle
    // is itself left out. The last row is the one that builds: a minor version of 1000 is large
    // but can be held.
    const Case cases[] = {
        {"versionMajor 65535", "<key>versionMajor</key><integer>65535</integer>", "versionMajor = 65535;\nversionMinor = 0;",
         "versionMajor: the value 65535 does not fit the head table (0 to 32767)"},
        {"italicAngle 1e308", "<key>italicAngle</key><real>1e308</real>", "",
         "italicAngle: the value 1e+308 does not fit the post table (−90 to 90)"},
        {"italicAngle -90", "<key>italicAngle</key><integer>-90</integer>", "",
         "italicAngle: the value -90 does not fit the post table (−90 to 90)"},
        {"xHeight 1e308", "<key>xHeight</key><real>1e308</real>", "", "xHeight: the value 1e+308 does not fit the OS/2 table (−32768 to 32767)"},
        {"vendor É", "<key>openTypeOS2VendorID</key><string>É</string>",
         "",
         "openTypeOS2VendorID: “É” is not made of printable ASCII characters, the only ones the OS/2 table holds"},
        {"versionMinor 1000", "<key>versionMajor</key><integer>1</integer><key>versionMinor</key><integer>1000</integer>",
         "versionMajor = 1;\nversionMinor = 1000;", ""},
    };
    for (const Case& c : cases)
        for (const bool glyphs : {false, true}) {
            // Not every value has a .glyphs form here, so those rows run for the UFO alone.
            if (glyphs && c.glyphs.empty()) continue;
            SCOPED_TRACE(fmt::format("{}, {}", c.what, glyphs ? ".glyphs" : "UFO"));
            test::TempDir dir;
            fs::path path;
            if (glyphs) {
                path = table_values_glyphs_source(dir.path(), false, false);
                std::string text = test::read_file(path);
                // Must match the source template character for character, line break included,
                // because its length is also the number of characters replaced.
                const std::string version = "versionMajor = 1;\nversionMinor = 0;";
                text.replace(text.find(version), version.size(), c.glyphs);
                test::write_file(path, text);
            } else {
                path = table_values_ufo_source(dir.path(), false, c.ufo);
                // The case's own height in place of the small font's.
                std::string info = test::read_file(path / "fontinfo.plist");
                // The default entry is 41 characters long: 18 for the key element and 23 for the
                // integer element. It is removed so that the dict has a single xHeight, the one
                // under test, instead of two from which a reader might take either.
                if (c.ufo.starts_with("<key>xHeight</key>")) info.erase(info.find("<key>xHeight</key><integer>1000</integer>"), 41);
                test::write_file(path / "fontinfo.plist", info);
            }
            // Reading must succeed even for the values that are refused later: the refusal tested
            // here belongs to the build.
            auto read = table_values_read(path);
            ASSERT_TRUE(read) << read.error();
            auto ttf = compile::compile(*read);
            // Tests the first character of the text, which is the terminator when no refusal is
            // expected. The message is then compared whole, so the key, the value as written and
            // the limits all count.
            if (*c.refusal) {
                ASSERT_FALSE(ttf);
                EXPECT_EQ(ttf.error().message_in(true), c.refusal);
                continue;
            }
            ASSERT_TRUE(ttf) << ttf.error();
            auto head = sfnt::FontRef::open(*ttf)->table(cff::make_tag("head"));
            ASSERT_TRUE(head && head->size() >= 8);
            // The revision is the big-endian 32-bit number at offset 4. The two upper bytes are
            // widened to unsigned first, as shifting an int by 24 could reach its sign bit.
            const std::uint32_t revision = std::uint32_t((*head)[4]) << 24 | std::uint32_t((*head)[5]) << 16 | (*head)[6] << 8 | (*head)[7];
            // 1.1 × 65536 is 72089.6, which a 16.16 field can only round, to 72090 for instance,
            // or about 1.100006. The tolerance of 1e-4 is several times the step of 1/65536, yet
            // far from 1.0 or 2.0.
            EXPECT_NEAR(revision / 65536.0, 1.1, 1e-4);
            // Name 5 is the version string. It keeps all four digits of the minor part, which the
            // number in head can't show.
            EXPECT_EQ(sfnt::name_string(*ttf, 5), "Version 1.1000");
        }
}

// The tables of a compiled font, the head's dates (and the checksum they change) set to zero.
std::map<std::string, std::vector<std::uint8_t>> tables_without_dates(std::span<const std::uint8_t> bytes) {
    // Keyed by table name, so that a failed comparison of two fonts shows which table differs. A
    // font that can't be opened gives an empty map and a recorded failure.
    std::map<std::string, std::vector<std::uint8_t>> out;
    auto font = sfnt::FontRef::open(bytes);
    EXPECT_TRUE(font) << font.error();
    if (!font) return out;
    // Only the tables named here are compared; one that should count in the comparison has to be
    // added to this list.
    const std::pair<const char*, cff::Tag> tags[] = {
        {"head", cff::make_tag("head")}, {"hhea", cff::make_tag("hhea")}, {"hmtx", cff::make_tag("hmtx")}, {"maxp", cff::make_tag("maxp")},
        {"OS/2", cff::make_tag("OS/2")}, {"name", cff::make_tag("name")}, {"cmap", cff::make_tag("cmap")}, {"post", cff::make_tag("post")},
        {"gasp", cff::make_tag("gasp")}, {"glyf", cff::make_tag("glyf")}, {"loca", cff::make_tag("loca")}};
    // An absent table gets no entry, so a table found in one font but not in the other makes the
    // maps unequal instead of being passed over.
    for (const auto& [name, tag] : tags)
        if (auto table = font->table(tag)) out[name].assign(table->begin(), table->end());
    // Bytes 8 to 11 are the checksum adjustment, which depends on the whole file. Bytes 20 to 35
    // are the creation and modification dates, eight bytes each. The size check keeps the fills
    // inside the table.
    if (out["head"].size() >= 36) {
        std::fill(out["head"].begin() + 8, out["head"].begin() + 12, 0);
        std::fill(out["head"].begin() + 20, out["head"].begin() + 36, 0);
    }
    return out;
}

// A stated value its field cannot hold is never dropped in silence, in a UFO, in a designspace
// instance's own font information and in a .glyphs source: one no binary can hold is refused
// when the source is opened (and when the builder reads the files), with its key, in both
// languages (a number past its table's field, which a UFO may state, when the font is built,
// with the field); one the compilers build as another value is said, and the font is the one
// built from the source stating that other value.
TEST(CompileTableValues, AStatedValueOutOfItsFieldIsRefusedOrSaid) {
    // Where the value is stated, which also decides how the source is written and which build
    // shows its effect.
    enum Kind { ufo_source, instance_info, glyphs_source };
    // A case ends in one of three ways: refused when the source is opened, refused when the font
    // is built, or replaced and noted. `refused_by_build` marks the second; otherwise an empty
    // `as_read` means the first and a filled one the third.
    struct Case {
        const char* what;
        Kind kind;
        std::string stated;   // fontinfo.plist entries, or the font's custom parameters
        std::string as_read;  // the same value as it is read; empty: refused
        const char* said_or_refused_en;
        const char* refused_fr;  // empty: said
        // A value the file may state but no binary can hold, which the build refuses, naming
        // the table's field (the source opens).
        bool refused_by_build = false;
    };
    // For replaced values the note shows both sides: head flags 0 and 16 become 0 alone, since a
    // 16-bit field ends at bit 15. Of two gasp ranges with the same size the later one counts, so
    // size 8 ends with behaviour 1. The oversized strikeout opens without error and is refused by
    // the build, under the name of the table field.
    const Case cases[] = {
        {"a lowest size past 16 bits", ufo_source, "<key>openTypeHeadLowestRecPPEM</key><integer>70000</integer>", "",
         "openTypeHeadLowestRecPPEM: 70000 is outside 0 … 65535", "openTypeHeadLowestRecPPEM : 70000 est hors de 0 … 65535"},
        {"a lowest size as a text", ufo_source, "<key>openTypeHeadLowestRecPPEM</key><string>9</string>", "",
         "openTypeHeadLowestRecPPEM: “9” is not a number", "openTypeHeadLowestRecPPEM : « 9 » n’est pas un nombre"},
        {"embedding bits as a text", ufo_source, "<key>openTypeOS2Type</key><string>2</string>", "",
         "openTypeOS2Type: <string> where the key takes <array>", "openTypeOS2Type : <string> là où la clé prend <array>"},
        {"a gasp range without its behaviour", ufo_source,
         "<key>openTypeGaspRangeRecords</key><array><dict><key>rangeMaxPPEM</key><integer>8</integer></dict></array>", "",
         "openTypeGaspRangeRecords: a record without the key rangeGaspBehavior",
         "openTypeGaspRangeRecords : un enregistrement sans clé rangeGaspBehavior"},
        // A master's strikeout, subscript, superscript and caret, read by the same reader.
        {"a caret rise that is a text", ufo_source, "<key>openTypeHheaCaretSlopeRise</key><string>steep</string>", "",
         "openTypeHheaCaretSlopeRise: “steep” is not a number", "openTypeHheaCaretSlopeRise : « steep » n’est pas un nombre"},
        {"a superscript offset of inf", ufo_source, "<key>openTypeOS2SuperscriptYOffset</key><real>inf</real>", "",
         "openTypeOS2SuperscriptYOffset: inf is not a number", "openTypeOS2SuperscriptYOffset : inf n’est pas un nombre"},
        {"a caret offset past 16 bits", ufo_source, "<key>openTypeHheaCaretOffset</key><integer>40000</integer>", "",
         "openTypeHheaCaretOffset: 40000 is outside -32768 … 32767", "openTypeHheaCaretOffset : 40000 est hors de -32768 … 32767"},
        {"a strikeout size past 16 bits", ufo_source, "<key>openTypeOS2StrikeoutSize</key><integer>1000000000</integer>", "",
         "yStrikeoutSize: the value 1000000000 does not fit the OS/2 table (−32768 to 32767)",
         "yStrikeoutSize : la valeur 1000000000 ne tient pas dans la table OS/2 (de −32768 à 32767)", true},
        {"a head flag past 16 bits", ufo_source, "<key>openTypeHeadFlags</key><array><integer>0</integer><integer>16</integer></array>",
         "<key>openTypeHeadFlags</key><array><integer>0</integer></array>", "openTypeHeadFlags [0, 16] → [0]", ""},
        {"a gasp size stated twice", ufo_source,
         "<key>openTypeGaspRangeRecords</key><array>"
         "<dict><key>rangeMaxPPEM</key><integer>8</integer><key>rangeGaspBehavior</key><array><integer>0</integer></array></dict>"
         "<dict><key>rangeMaxPPEM</key><integer>8</integer><key>rangeGaspBehavior</key><array><integer>1</integer></array></dict>"
         "</array>",
         "<key>openTypeGaspRangeRecords</key><array>"
         "<dict><key>rangeMaxPPEM</key><integer>8</integer><key>rangeGaspBehavior</key><array><integer>1</integer></array></dict>"
         "</array>",
         "openTypeGaspRangeRecords rangeMaxPPEM [8] → 1", ""},
        {"an instance's PANOSE digit past 255", instance_info,
         "<key>openTypeOS2Panose</key><array><integer>2</integer><integer>300</integer><integer>0</integer><integer>0</integer>"
         "<integer>0</integer><integer>0</integer><integer>0</integer><integer>0</integer><integer>0</integer><integer>0</integer></array>",
         "", "Tiny.designspace : openTypeOS2Panose: 300 is outside 0 … 255",
         "Tiny.designspace : openTypeOS2Panose : 300 est hors de 0 … 255"},
        {"an instance's eleven PANOSE digits", instance_info,
         "<key>openTypeOS2Panose</key><array><integer>2</integer><integer>11</integer><integer>0</integer><integer>0</integer>"
         "<integer>0</integer><integer>0</integer><integer>0</integer><integer>0</integer><integer>0</integer><integer>0</integer>"
         "<integer>7</integer></array>",
         "<key>openTypeOS2Panose</key><array><integer>2</integer><integer>11</integer><integer>0</integer><integer>0</integer>"
         "<integer>0</integer><integer>0</integer><integer>0</integer><integer>0</integer><integer>0</integer><integer>0</integer></array>",
         "Bold: openTypeOS2Panose [2, 11, 0, 0, 0, 0, 0, 0, 0, 0, 7] → [2, 11, 0, 0, 0, 0, 0, 0, 0, 0]", ""},
        {".glyphs: a lowest size past 16 bits", glyphs_source, "{name = openTypeHeadLowestRecPPEM; value = 70000;}", "",
         "openTypeHeadLowestRecPPEM: 70000 is outside 0 … 65535", "openTypeHeadLowestRecPPEM : 70000 est hors de 0 … 65535"},
        {".glyphs: a gasp behaviour that is no number", glyphs_source, "{name = \"gasp Table\"; value = {8 = x;};}", "",
         "gasp Table: “x” is not a number", "gasp Table : « x » n’est pas un nombre"},
        {".glyphs: a name record without its text", glyphs_source,
         "{name = openTypeNameRecords; value = ({nameID = 7; platformID = 3; encodingID = 1; languageID = 1033;});}", "",
         "openTypeNameRecords: a record without the key string", "openTypeNameRecords : un enregistrement sans clé string"},
        {".glyphs: a head flag past 16 bits", glyphs_source, "{name = openTypeHeadFlags; value = (0, 16);}", "{name = openTypeHeadFlags; value = (0);}",
         "openTypeHeadFlags (0, 16) → (0)", ""},
    };
    // Writes the source for a case with whichever text it is given, so the stated and the as-read
    // versions differ in that text alone.
    auto source = [](const fs::path& dir, const Case& c, const std::string& stated) {
        if (c.kind == ufo_source) return table_values_ufo_source(dir, false, stated);
        if (c.kind == instance_info) {
            // Both masters are written stating nothing. The value is then found only in the
            // instance's public.fontInfo, and any effect or message must come from there.
            const fs::path path = table_values_ufo_source(dir, true, "");
            std::string text = test::read_file(path);
            // The instance sits at weight 700, the place of the Bold source. It is inserted just
            // before the closing tag, which puts it after the sources.
            text.insert(text.find("</designspace>"),
                        "<instances><instance name=\"Tiny Bold\" familyname=\"Tiny\" stylename=\"Bold\"><location>"
                        "<dimension name=\"Weight\" xvalue=\"700\"/></location><lib><dict><key>public.fontInfo</key><dict>" +
                            stated + "</dict></dict></lib></instance></instances>\n");
            test::write_file(path, text);
            return path;
        }
        // The .glyphs writer makes no folder of its own, unlike the UFO one, and the path given is
        // a subfolder that doesn't exist yet.
        fs::create_directories(dir);
        const fs::path path = table_values_glyphs_source(dir, false, false);
        std::string text = test::read_file(path);
        text.insert(text.find("familyName"), "customParameters = (" + stated + ");\n");
        test::write_file(path, text);
        return path;
    };
    // Keeps the importers' own error type, where table_values_read turns it into a string, because
    // the messages are wanted in both languages.
    auto open = [](const fs::path& path) {
        if (path.extension() == ".designspace") return ufo::import_designspace(path.string());
        return path.extension() == ".glyphs" ? glyphs::import(path.string()) : ufo::import_ufo(path.string());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path path = source(dir.path() / "stated", c, c.stated);
        auto read = open(path);
        // Must come before the test for an empty `as_read`: such a case leaves that field empty
        // too, and would be taken for one refused on opening.
        if (c.refused_by_build) {
            ASSERT_TRUE(read) << read.error().message_in(true);
            auto ttf = compile::compile(*read);
            ASSERT_FALSE(ttf) << "built without a word";
            EXPECT_NE(ttf.error().message_in(true).find(c.said_or_refused_en), std::string::npos) << ttf.error().message_in(true);
            EXPECT_NE(ttf.error().message_in(false).find(c.refused_fr), std::string::npos) << ttf.error().message_in(false);
            // Starts from the files instead of the font already read, so the builder's own route
            // has to refuse the value as well.
            auto built = compile::build_sources(path.string());
            ASSERT_FALSE(built);
            EXPECT_NE(built.error().message_in(true).find(c.said_or_refused_en), std::string::npos) << built.error().message_in(true);
            continue;
        }
        if (c.as_read.empty()) {
            ASSERT_FALSE(read) << "read without a word";
            // Only the end of the message is compared, since the place where the value was found
            // may be named before it.
            EXPECT_TRUE(read.error().message_in(true).ends_with(c.said_or_refused_en)) << read.error().message_in(true);
            EXPECT_TRUE(read.error().message_in(false).ends_with(c.refused_fr)) << read.error().message_in(false);
            // An instance's value is named by the instance, first.
            if (c.kind == instance_info) {
                EXPECT_TRUE(read.error().message_in(true).starts_with("Bold : ")) << read.error().message_in(true);
            }
            if (c.kind == ufo_source) {
                // The builder reads the files through the same reader.
                auto built = compile::build_sources(path.string());
                ASSERT_FALSE(built);
                EXPECT_NE(built.error().message_in(true).find(c.said_or_refused_en), std::string::npos) << built.error().message_in(true);
            }
            continue;
        }
        ASSERT_TRUE(read) << read.error().message_in(true);
        // The note must be one whole entry of the list, not part of a longer one.
        const auto& said = read->load_notes.replaced;
        EXPECT_NE(std::find(said.begin(), said.end(), c.said_or_refused_en), said.end()) << ::testing::PrintToString(said);
        // The reference: a source that states outright the value the first one was read as. It
        // lies in its own folder, so neither source overwrites the other.
        const fs::path plain = source(dir.path() / "as-read", c, c.as_read);
        auto plain_read = open(plain);
        ASSERT_TRUE(plain_read) << plain_read.error().message_in(true);
        // The reference must load without any note. Otherwise it would have been changed too, and
        // equal fonts would prove nothing.
        EXPECT_TRUE(plain_read->load_notes.replaced.empty()) << ::testing::PrintToString(plain_read->load_notes.replaced);
        // The instance's information is tested by building that instance, as the masters don't
        // state it. at(0) throws if the instance was lost in reading, which fails the test instead
        // of reading outside the list.
        auto ttf = c.kind == instance_info ? compile::compile_instance(*read, read->instances.at(0)) : compile::compile(*read);
        auto plain_ttf =
            c.kind == instance_info ? compile::compile_instance(*plain_read, plain_read->instances.at(0)) : compile::compile(*plain_read);
        ASSERT_TRUE(ttf && plain_ttf);
        // The two fonts are built one after the other and may carry different times, so the dates
        // are cleared before comparing. The rest of each listed table must agree byte for byte.
        EXPECT_EQ(tables_without_dates(*ttf), tables_without_dates(*plain_ttf));
        if (c.kind == ufo_source) {
            auto built = compile::build_sources(path.string());
            auto plain_built = compile::build_sources(plain.string());
            ASSERT_TRUE(built && plain_built);
            EXPECT_EQ(tables_without_dates(*built), tables_without_dates(*plain_built)) << "built from the files";
        }
    }
}

// What fontmake makes of the same sources when they state nothing, and when they state every
// value: ours agrees.
TEST(CompileTableValues, AgreesWithFontmake) {
    // The comparison needs the external program. Without it the test is reported as skipped, not
    // as passed.
    if (!fs::exists("/usr/bin/fontmake")) GTEST_SKIP() << "fontmake missing";
    // Runs on static sources alone, in each format, with nothing and with everything stated: four
    // comparisons.
    for (const bool glyphs : {false, true})
        for (const bool stated : {false, true}) {
            SCOPED_TRACE(fmt::format("{} {}", glyphs ? ".glyphs" : "UFO", stated ? "stating every value" : "stating nothing"));
            test::TempDir dir;
            const fs::path path = glyphs ? table_values_glyphs_source(dir.path(), false, stated)
                                         : table_values_ufo_source(dir.path(), false, stated ? UFO_STATED : "");
            auto read = table_values_read(path);
            ASSERT_TRUE(read) << read.error();
            auto ours = compile::compile(*read);
            ASSERT_TRUE(ours) << ours.error();
            const fs::path peer = dir.path() / "peer.ttf";
            // The option must match the kind of source: -g for a .glyphs file, -u for a UFO. The
            // output path is given so that the font lands in the temporary folder under a known
            // name.
            std::vector<std::string> argv = {test::fontmake_program(), glyphs ? "-g" : "-u", path.string(), "-o", "ttf",
                                             "--output-path", peer.string()};
            // A .glyphs source goes through UFO masters, written in the test's own folder.
            if (glyphs) argv.insert(argv.end(), {"--master-dir", (dir.path() / "master_ufo").string()});
            auto run = test::run_program(argv);
            // A failed run stops here, before its output file is read, and shows what the program
            // wrote to its error stream.
            ASSERT_EQ(run.status, 0) << run.err;
            const std::string bytes = test::read_file(peer);
            // Both fonts are read by the same function, so they are compared on the same fields
            // and with the same bits masked. The view refers to `bytes`, which must live until the
            // call returns.
            TableFacts theirs = table_facts({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
            // The expected values come from the other compiler and not from the constants used in
            // the main test, so a wrong constant there would show up here.
            EXPECT_EQ(table_facts(*ours), theirs);
        }
}

}  // namespace
}  // namespace quillery
