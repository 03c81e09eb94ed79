// The italic angle of a source: the font holds it as UFO and OpenType do (counter-clockwise, a
// forward slant negative), whichever format stated it; the compiled post angle, the hhea caret
// slope and the OS/2 sub- and superscript offsets follow it, as fontmake's builds of the same
// sources, and the UFO and .glyphs exports write it in each format's own sense.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <string>

#include "core/cff/cff.h"
#include "core/compile/compile.h"
#include "core/files/files.h"
#include "core/glyphs/glyphs.h"
#include "core/model/font.h"
#include "core/sfnt/sfnt.h"
#include "core/ufo/ufo.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

// The slanted values of a compiled font.
struct SlantFacts {
    double post_angle = 0;  // post.italicAngle, 16.16
    // The caret leans by run over rise, so a forward slant has a positive run although its angle
    // is negative.
    int rise = 0, run = 0;  // hhea caret slope
    // The subscript sits below the baseline and moves left with a forward slant, the superscript
    // sits above and moves right.
    int subscript_x = 0, superscript_x = 0;
    // Exact equality also suits the angle, as a whole number of degrees has an exact 16.16 form.
    friend bool operator==(const SlantFacts&, const SlantFacts&) = default;
};

std::ostream& operator<<(std::ostream& o, const SlantFacts& f) {
    return o << fmt::format("angle {} caret {}/{} sub x {} sup x {}", f.post_angle, f.rise, f.run, f.subscript_x, f.superscript_x);
}

// Reads the fields straight from the table bytes, so the same code serves our fonts and
// fontmake's. On a font that does not open or lacks a table the test is marked failed and the
// remaining fields stay 0. These are EXPECTs because an ASSERT cannot be used in a function that
// returns a value.
SlantFacts slant_facts(std::span<const std::uint8_t> bytes) {
    SlantFacts out;
    auto font = sfnt::FontRef::open(bytes);
    EXPECT_TRUE(font) << font.error();
    if (!font) return out;
    auto post = font->table(cff::make_tag("post"));
    auto hhea = font->table(cff::make_tag("hhea"));
    auto os2 = font->table(cff::make_tag("OS/2"));
    EXPECT_TRUE(post && post->size() >= 8 && hhea && hhea->size() >= 22 && os2 && os2->size() >= 26);
    // The checks above only record a failure, so the sizes are tested again here to keep the reads
    // below within the tables. The last caret field, for one, takes bytes 20 and 21 of hhea, hence
    // 22.
    if (!post || post->size() < 8 || !hhea || hhea->size() < 22 || !os2 || os2->size() < 26) return out;
    // Two bytes, high one first. The cast to 16 bits brings the sign back: FF F4 is 65524 as read
    // and -12 after it.
    auto i16 = [](std::span<const std::uint8_t> b, std::size_t at) { return int(std::int16_t(b[at] << 8 | b[at + 1])); };
    // Each byte is widened to unsigned before the shift, as the top one would otherwise move into
    // the sign bit of an int. For -9 degrees the bytes are FF F7 00 00, and dividing by 65536
    // gives -9.0.
    const auto fixed = static_cast<std::int32_t>(std::uint32_t((*post)[4]) << 24 | std::uint32_t((*post)[5]) << 16 |
                                                 std::uint32_t((*post)[6]) << 8 | (*post)[7]);
    out.post_angle = fixed / 65536.0;
    out.rise = i16(*hhea, 18);
    out.run = i16(*hhea, 20);
    out.subscript_x = i16(*os2, 14);
    out.superscript_x = i16(*os2, 22);
    return out;
}

// The span only points into the string, which has to live until the call returns. A temporary
// passed as the argument does.
SlantFacts slant_facts(const std::string& bytes) {
    return slant_facts({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// One glyph "a" slanted forward by 9 degrees, as each format writes that.
const char* const GLYPH_A_V3 = "{glyphname = a;layers = ({layerId = m01;shapes = ({closed = 1;nodes = "
                               "((100,0,l),(180,500,l),(480,500,l),(400,0,l));});width = 600;});unicode = 97;}";

// In format 3 the angle has no key of its own: the master's metricValues are paired by position
// with the font's metrics list, and the sixth entry, 9, is the italic angle. The empty fourth
// entry is the baseline at 0. Braces are doubled because the text goes through fmt::format.
fs::path slanted_v3(const fs::path& dir) {
    const fs::path path = dir / "Slant.glyphs";
    test::write_file(path, fmt::format(R"({{
.formatVersion = 3;
familyName = Slant;
fontMaster = ({{id = m01;metricValues = ({{pos = 800;}},{{pos = 700;}},{{pos = 500;}},{{}},{{pos = -200;}},{{pos = 9;}});name = Italic;}});
glyphs = ({});
metrics = ({{type = ascender;}},{{type = "cap height";}},{{type = "x-height";}},{{type = baseline;}},{{type = descender;}},{{type = "italic angle";}});
unitsPerEm = 1000;
versionMajor = 1;
versionMinor = 0;
}}
)",
                                       GLYPH_A_V3));
    return path;
}

// In format 2 the angle is a key of the master, positive for a forward slant as in format 3. The
// code point is in hexadecimal here, 0061, where format 3 has the decimal 97.
fs::path slanted_v2(const fs::path& dir) {
    const fs::path path = dir / "Slant.glyphs";
    test::write_file(path, R"({
familyName = Slant;
fontMaster = ({id = m01;ascender = 800;capHeight = 700;xHeight = 500;descender = -200;italicAngle = 9;});
glyphs = ({glyphname = a;layers = ({layerId = m01;paths = ({closed = 1;nodes = ("100 0 LINE","180 500 LINE","480 500 LINE","400 0 LINE");});width = 600;});unicode = 0061;});
unitsPerEm = 1000;
versionMajor = 1;
versionMinor = 0;
}
)");
    return path;
}

fs::path slanted_ufo(const fs::path& dir) {
    const fs::path path = dir / "Slant-Italic.ufo";
    // A UFO is a folder. Creating its inner glyphs folder creates the outer one too.
    fs::create_directories(path / "glyphs");
    test::write_file(path / "metainfo.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>creator</key><string>test</string><key>formatVersion</key><integer>3</integer></dict></plist>
)");
    test::write_file(path / "layercontents.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array><array><string>public.default</string><string>glyphs</string></array></array></plist>
)");
    // The same forward slant as in the .glyphs sources, stated as -9 because UFO counts
    // counter-clockwise.
    test::write_file(path / "fontinfo.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>familyName</key><string>Slant</string><key>styleName</key><string>Italic</string>
<key>unitsPerEm</key><integer>1000</integer><key>ascender</key><integer>800</integer><key>descender</key><integer>-200</integer>
<key>xHeight</key><integer>500</integer><key>capHeight</key><integer>700</integer><key>italicAngle</key><integer>-9</integer>
</dict></plist>
)");
    test::write_file(path / "glyphs" / "contents.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>a</key><string>a.glif</string></dict></plist>
)");
    test::write_file(path / "glyphs" / "a.glif", R"(<?xml version="1.0" encoding="UTF-8"?>
<glyph name="a" format="2"><advance width="600"/><unicode hex="0061"/><outline><contour>
<point x="100" y="0" type="line"/><point x="180" y="500" type="line"/><point x="480" y="500" type="line"/><point x="400" y="0" type="line"/>
</contour></outline></glyph>
)");
    return path;
}

// Picks the importer by the extension, and takes whatever is not .glyphs for a UFO. files::worded
// turns the errors of both into plain strings, so the tests handle a single result type.
std::expected<model::Font, std::string> read_source(const fs::path& path) {
    if (path.extension() == ".glyphs") return files::worded(glyphs::import(path.string()), false);
    return files::worded(ufo::import_ufo(path.string()), false);
}

struct SlantSource {
    const char* what;
    // Writes the source into the given folder and returns its path, so each test works on a fresh
    // copy in its own temporary folder.
    fs::path (*write)(const fs::path&);
};
const SlantSource SLANT_SOURCES[] = {
    {".glyphs format 3, the \"italic angle\" metric", slanted_v3},
    {".glyphs format 2, italicAngle", slanted_v2},
    {"UFO", slanted_ufo},
};

// tan(9°) × 1000 = 158.4; the offsets are those of 75 and 350 units, slanted the same way.
const SlantFacts FORWARD_NINE{-9.0, 1000, 158, -12, 55};

TEST(ItalicAngle, EveryFormatGivesTheCounterClockwiseAngle) {
    for (const SlantSource& s : SLANT_SOURCES) {
        SCOPED_TRACE(s.what);
        test::TempDir dir;
        auto font = read_source(s.write(dir.path()));
        ASSERT_TRUE(font) << font.error();
        ASSERT_EQ(font->masters.size(), 1u);
        // The .glyphs files say 9 and the UFO says -9. From here on nothing may depend on which
        // format was read.
        EXPECT_EQ(font->masters[0].italic_angle, -9);
        auto ttf = compile::compile(*font);
        ASSERT_TRUE(ttf) << ttf.error();
        // The offsets in numbers: 75 × 0.1584 = 11.9 to the left gives -12, and 350 × 0.1584 =
        // 55.4 to the right gives 55.
        EXPECT_EQ(slant_facts(*ttf), FORWARD_NINE) << "TrueType";
        auto otf = compile::compile_master_otf(*font, font->masters[0].id);
        ASSERT_TRUE(otf) << otf.error();
        EXPECT_EQ(slant_facts(*otf), FORWARD_NINE) << "CFF";

        // The UFO export writes the UFO's sense, the .glyphs export the file's: each read back
        // gives the same font angle.
        auto exported = ufo::export_sources(*font, (dir.path() / "ufo").string(), false);
        ASSERT_TRUE(exported) << exported.error();
        // The stored number is looked at before the file is imported again. A sign turned the
        // wrong way on both export and import would cancel out in the round trip and go unseen.
        auto ufo = ufo::read_ufo(*exported);
        ASSERT_TRUE(ufo) << ufo.error().message_in(false);
        const ufo::Plist* angle = ufo->info.find("italicAngle");
        ASSERT_TRUE(angle && angle->is_number());
        EXPECT_EQ(angle->number, -9);
        auto from_ufo = read_source(*exported);
        ASSERT_TRUE(from_ufo) << from_ufo.error();
        EXPECT_EQ(from_ufo->masters[0].italic_angle, -9);

        // A folder of its own, because the .glyphs sources above are also called Slant.glyphs and
        // would be overwritten.
        const fs::path written = dir.path() / "written" / "Slant.glyphs";
        fs::create_directories(written.parent_path());
        ASSERT_TRUE(glyphs::write(*font, written));
        // The written text must hold a positive 9 as the last of the master's metric values, right
        // before its name. The search follows the writer's line breaks exactly, and on a failure
        // the whole file is printed.
        EXPECT_NE(test::read_file(written).find("{\npos = 9;\n}\n);\nname ="), std::string::npos) << test::read_file(written);
        auto from_glyphs = read_source(written);
        ASSERT_TRUE(from_glyphs) << from_glyphs.error();
        EXPECT_EQ(from_glyphs->masters[0].italic_angle, -9);
    }
}

// fontmake builds the same three sources to the same values.
TEST(ItalicAngle, AgreesWithFontmake) {
    if (!fs::exists("/usr/bin/fontmake")) GTEST_SKIP() << "fontmake missing";
    for (const SlantSource& s : SLANT_SOURCES) {
        SCOPED_TRACE(s.what);
        test::TempDir dir;
        const fs::path path = s.write(dir.path());
        const fs::path peer = dir.path() / "peer.ttf";
        const bool glyphs = path.extension() == ".glyphs";
        std::vector<std::string> argv = {test::fontmake_program(), glyphs ? "-g" : "-u", path.string(), "-o", "ttf",
                                         "--output-path", peer.string()};
        // fontmake turns a .glyphs source into UFO masters first. This keeps them in the temporary
        // folder.
        if (glyphs) argv.insert(argv.end(), {"--master-dir", (dir.path() / "master_ufo").string()});
        auto run = test::run_program(argv);
        ASSERT_EQ(run.status, 0) << run.err;
        // The same constant our own builds are held to, so its numbers rest on fontmake's output
        // as well as on the arithmetic.
        EXPECT_EQ(slant_facts(test::read_file(peer)), FORWARD_NINE);
    }
}

// Mulish Italic's three masters slant 9 degrees forward.
TEST(ItalicAngle, MulishItalic) {
    const fs::path file = test::corpus_dir() / "mulish" / "Mulish-Italic.glyphs";
    if (!fs::exists(file)) GTEST_SKIP() << "corpus missing";
    auto font = read_source(file);
    ASSERT_TRUE(font) << font.error();
    for (const model::Master& m : font->masters) EXPECT_EQ(m.italic_angle, -9) << m.name;
    auto ttf = compile::compile(*font);
    ASSERT_TRUE(ttf) << ttf.error();
    const SlantFacts facts = slant_facts(*ttf);
    EXPECT_EQ(facts.post_angle, -9.0);
    EXPECT_EQ(facts.rise, 1000);
    // The same run as for the small sources, since it depends only on the angle and the rise of
    // 1000.
    EXPECT_EQ(facts.run, 158);
    // For the offsets only the direction is checked: left below the baseline, right above it.
    EXPECT_LT(facts.subscript_x, 0);
    EXPECT_GT(facts.superscript_x, 0);
}

}  // namespace
}  // namespace quillery
