// Each value a source states for the font-wide tables (name records, gasp, strikeout,
// subscript and superscript, the caret, Unicode ranges and code pages, head flags, axis
// names), in a small UFO, .glyphs or designspace source of its own: the compiled field, read
// by fontTools, is the one fontmake writes from the same source, and stays so once the font is
// saved as a project and reopened, once exported as UFO sources and opened again, and once
// written as a .glyphs file and read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <sstream>

#include "core/compile/compile.h"
#include "core/glyphs/glyphs.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/open/open.h"
#include "core/project/project.h"
#include "core/ufo/ufo.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

// Turns a table of small font sources into five binaries per case and checks one compiled field in
// all of them. prepare_case writes the source and fixes the font paths and fontmake's arguments;
// build_cases then runs fontmake in background processes while build_ours makes the other four
// fonts on threads. Results are matched by position throughout: a case keeps its index from CASES
// to Built, and a font keeps its index from Built::fonts to the road names in the test. Failures
// travel as text in Built::error, so the test body decides what to report. Sources must all be on
// disk before any build starts.
enum class Kind { ufo, glyphs3, glyphs2, designspace };

// One row of the table. The expected text is compared with the print of every font of the case,
// fontmake's included, so a row pins the value itself as well as the agreement between the builds.
struct StatedCase {
    const char* name;
    // Chooses the writer of the source, the fontmake input flag and how `stated` is split or
    // inserted.
    Kind kind;
    // UFO: fontinfo.plist keys; .glyphs: the font's custom parameters, then after "|" its
    // properties (format 3), then after a second "|" the master's custom parameters;
    // designspace: the axis element's children.
    const char* stated;
    const char* field;     // as tests/support/font_field.py names it
    const char* expected;  // as it prints it
};

// Names must be unique, because each one is also the folder its case builds in. Lists of bit
// numbers are expected as the field's integer: head flags 0, 1 and 3 give 1 + 2 + 8 = 11, and gasp
// behaviours 1 and 3 give 2 + 8 = 10. Unicode range bits go on from one 32-bit field to the next,
// so bit 60 is bit 28 of ulUnicodeRange2, 268435456, and bit 33 is its bit 1, 2. Code pages 1252
// and 1258 are bits 0 and 8, hence 257.
const StatedCase CASES[] = {
    {"ufo_trademark", Kind::ufo, "<key>trademark</key><string>Stated is a mark of Nobody.</string>", "name 7",
     "'Stated is a mark of Nobody.'"},
    {"ufo_sample_text", Kind::ufo, "<key>openTypeNameSampleText</key><string>Sphinx of black quartz</string>", "name 19",
     "'Sphinx of black quartz'"},
    {"ufo_copyright", Kind::ufo, "<key>copyright</key><string>© 2026 Nobody</string>", "name 0", "'© 2026 Nobody'"},
    {"ufo_manufacturer", Kind::ufo, "<key>openTypeNameManufacturer</key><string>Foundry</string>", "name 8", "'Foundry'"},
    {"ufo_designer", Kind::ufo, "<key>openTypeNameDesigner</key><string>Ann</string>", "name 9", "'Ann'"},
    {"ufo_manufacturer_url", Kind::ufo, "<key>openTypeNameManufacturerURL</key><string>https://example.org/f</string>", "name 11",
     "'https://example.org/f'"},
    {"ufo_designer_url", Kind::ufo, "<key>openTypeNameDesignerURL</key><string>https://example.org/a</string>", "name 12",
     "'https://example.org/a'"},
    {"ufo_licence", Kind::ufo, "<key>openTypeNameLicense</key><string>Any use</string>", "name 13", "'Any use'"},
    {"ufo_version_string", Kind::ufo, "<key>openTypeNameVersion</key><string>Version 1.000; beta</string>", "name 5",
     "'Version 1.000; beta'"},
    {"ufo_description", Kind::ufo, "<key>openTypeNameDescription</key><string>A test face</string>", "name 10", "'A test face'"},
    {"ufo_licence_url", Kind::ufo, "<key>openTypeNameLicenseURL</key><string>https://example.org/l</string>", "name 14",
     "'https://example.org/l'"},
    {"ufo_name_record", Kind::ufo,
     "<key>openTypeNameRecords</key><array><dict><key>nameID</key><integer>10</integer><key>platformID</key><integer>3</integer>"
     "<key>encodingID</key><integer>1</integer><key>languageID</key><integer>1036</integer><key>string</key>"
     "<string>Une fonte d’essai</string></dict></array>",
     "name 10 3 1 1036", "'Une fonte d’essai'"},
    {"ufo_gasp", Kind::ufo,
     "<key>openTypeGaspRangeRecords</key><array><dict><key>rangeMaxPPEM</key><integer>8</integer><key>rangeGaspBehavior</key>"
     "<array><integer>1</integer><integer>3</integer></array></dict><dict><key>rangeMaxPPEM</key><integer>65535</integer>"
     "<key>rangeGaspBehavior</key><array><integer>0</integer><integer>1</integer><integer>2</integer><integer>3</integer></array>"
     "</dict></array>",
     "gasp", "(1, [(8, 10), (65535, 15)])"},
    {"ufo_gasp_without_symmetric_bits", Kind::ufo,
     "<key>openTypeGaspRangeRecords</key><array><dict><key>rangeMaxPPEM</key><integer>65535</integer><key>rangeGaspBehavior</key>"
     "<array><integer>0</integer><integer>1</integer></array></dict></array>",
     "gasp", "(0, [(65535, 3)])"},
    {"ufo_strikeout_size", Kind::ufo, "<key>openTypeOS2StrikeoutSize</key><integer>61</integer>", "OS/2 yStrikeoutSize", "61"},
    {"ufo_strikeout_position", Kind::ufo, "<key>openTypeOS2StrikeoutPosition</key><integer>260</integer>", "OS/2 yStrikeoutPosition",
     "260"},
    {"ufo_subscript_x_size", Kind::ufo, "<key>openTypeOS2SubscriptXSize</key><integer>325</integer>", "OS/2 ySubscriptXSize", "325"},
    {"ufo_subscript_y_offset", Kind::ufo, "<key>openTypeOS2SubscriptYOffset</key><integer>140</integer>", "OS/2 ySubscriptYOffset",
     "140"},
    {"ufo_superscript_y_size", Kind::ufo, "<key>openTypeOS2SuperscriptYSize</key><integer>300</integer>", "OS/2 ySuperscriptYSize",
     "300"},
    {"ufo_superscript_x_offset", Kind::ufo, "<key>openTypeOS2SuperscriptXOffset</key><integer>-12</integer>",
     "OS/2 ySuperscriptXOffset", "-12"},
    {"ufo_caret_offset", Kind::ufo, "<key>italicAngle</key><integer>-10</integer><key>openTypeHheaCaretOffset</key><integer>-40</integer>",
     "hhea caretOffset", "-40"},
    {"ufo_caret_slope_rise", Kind::ufo, "<key>italicAngle</key><integer>-10</integer><key>openTypeHheaCaretSlopeRise</key><integer>900</integer>",
     "hhea caretSlopeRise", "900"},
    {"ufo_caret_slope_run", Kind::ufo,
     "<key>openTypeHheaCaretSlopeRise</key><integer>1000</integer><key>openTypeHheaCaretSlopeRun</key><integer>150</integer>",
     "hhea caretSlopeRun", "150"},
    {"ufo_unicode_ranges", Kind::ufo, "<key>openTypeOS2UnicodeRanges</key><array><integer>0</integer><integer>60</integer></array>",
     "OS/2 ulUnicodeRange2", "268435456"},
    {"ufo_code_pages", Kind::ufo, "<key>openTypeOS2CodePageRanges</key><array><integer>1</integer><integer>29</integer></array>",
     "OS/2 ulCodePageRange1", "536870914"},
    {"ufo_head_flags", Kind::ufo, "<key>openTypeHeadFlags</key><array><integer>0</integer><integer>1</integer><integer>3</integer></array>",
     "head flags", "11"},
    {"ufo_lowest_rec_ppem", Kind::ufo, "<key>openTypeHeadLowestRecPPEM</key><integer>9</integer>", "head lowestRecPPEM", "9"},
    {"designspace_label_name", Kind::designspace, "<labelname xml:lang=\"en\">Weight</labelname>", "axes",
     "(['Weight'], ['Weight'])"},
    {"glyphs3_trademark", Kind::glyphs3, "|{key = trademarks; values = ({language = dflt; value = \"Stated is a mark.\";});}",
     "name 7", "'Stated is a mark.'"},
    {"glyphs3_manufacturer_url", Kind::glyphs3, "|{key = manufacturerURL; value = \"https://example.org/f\";}", "name 11",
     "'https://example.org/f'"},
    {"glyphs3_licence", Kind::glyphs3, "|{key = licenses; values = ({language = dflt; value = \"Any use\";});}", "name 13",
     "'Any use'"},
    {"glyphs3_sample_text", Kind::glyphs3, "|{key = sampleTexts; values = ({language = dflt; value = \"Quiz\";});}", "name 19",
     "'Quiz'"},
    {"glyphs3_gasp", Kind::glyphs3, "{name = \"gasp Table\"; value = {\"8\" = 2; \"65535\" = 15;};}", "gasp",
     "(1, [(8, 2), (65535, 15)])"},
    {"glyphs3_unicode_ranges", Kind::glyphs3, "{name = unicodeRanges; value = (0, 1, 33);}", "OS/2 ulUnicodeRange2", "2"},
    {"glyphs3_code_pages", Kind::glyphs3, "{name = codePageRanges; value = (\"1252\", \"1258\");}", "OS/2 ulCodePageRange1", "257"},
    {"glyphs3_head_flags", Kind::glyphs3, "{name = openTypeHeadFlags; value = (0, 1, 4);}", "head flags", "19"},
    {"glyphs3_strikeout_position", Kind::glyphs3, "||{name = strikeoutPosition; value = 260;}", "OS/2 yStrikeoutPosition", "260"},
    {"glyphs3_subscript_y_offset", Kind::glyphs3, "||{name = subscriptYOffset; value = 120;}", "OS/2 ySubscriptYOffset", "120"},
    {"glyphs3_caret_offset", Kind::glyphs3, "||{name = openTypeHheaCaretOffset; value = -30;}", "hhea caretOffset", "-30"},
    {"glyphs3_caret_slope_run", Kind::glyphs3,
     "{name = openTypeHheaCaretSlopeRise; value = 1000;},{name = openTypeHheaCaretSlopeRun; value = 120;}", "hhea caretSlopeRun", "120"},
    {"glyphs2_trademark", Kind::glyphs2, "{name = trademark; value = \"Stated is a mark.\";}", "name 7", "'Stated is a mark.'"},
    {"glyphs2_name_records", Kind::glyphs2,
     "{name = openTypeNameRecords; value = ({nameID = 10; platformID = 3; encodingID = 1; languageID = 1036; string = \"Une fonte\";});}",
     "name 10 3 1 1036", "'Une fonte'"},
    {"glyphs2_description", Kind::glyphs2, "{name = description; value = \"A test face\";}", "name 10", "'A test face'"},
    {"glyphs2_superscript_x_size", Kind::glyphs2, "||{name = superscriptXSize; value = 444;}", "OS/2 ySuperscriptXSize", "444"},
    {"glyphs2_caret_slope_rise", Kind::glyphs2, "||{name = openTypeHheaCaretSlopeRise; value = 900;}", "hhea caretSlopeRise", "900"},
};

// Static, so one directory made on the first call serves every case, and the font paths handed out
// by build_cases still lead to files when the test reads them.
const fs::path& stated_dir() {
    static test::TempDir dir;
    return dir.path();
}

// The parts of `stated` between the "|" separators.
std::string stated_part(std::string_view stated, int part) {
    // Each pass drops the text up to and including the next bar. For "||{name = strikeoutPosition;
    // value = 260;}" two passes leave the master's parameters, while parts 0 and 1 are empty. A
    // stated value therefore cannot itself contain a bar.
    for (int i = 0; i < part; ++i) {
        const auto bar = stated.find('|');
        // Fewer bars than asked for means the part was not given: a row holding font parameters
        // alone yields empty properties and empty master parameters.
        if (bar == std::string_view::npos) return {};
        stated.remove_prefix(bar + 1);
    }
    // In the last part find returns npos, and substr then takes everything that is left.
    return std::string(stated.substr(0, stated.find('|')));
}

// The file, its folder made first.
void put(const fs::path& path, const std::string& text) {
    // Lets the writers name nested files such as glyphs/A_.glif without preparing folders; a
    // folder that already exists is no error.
    fs::create_directories(path.parent_path());
    test::write_file(path, text);
}

// A triangle whose top height is the one placeholder. As this is a format string, any literal
// brace added to it would have to be doubled.
const char* const GLIF_A =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<glyph name=\"A\" format=\"2\"><advance width=\"600\"/><unicode hex=\"0041\"/>"
    "<outline><contour><point x=\"100\" y=\"0\" type=\"line\"/><point x=\"500\" y=\"0\" type=\"line\"/>"
    "<point x=\"300\" y=\"{}\" type=\"line\"/></contour></outline></glyph>\n";

// A UFO of two glyphs, its style and weight given, with `keys` in its information.
fs::path write_ufo(const fs::path& path, const std::string& style, int weight, const std::string& keys, int apex) {
    // Ends with an opened dict that each user closes. The layer list below depends on that ending.
    const std::string plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
    put(path / "metainfo.plist", plist + "<key>creator</key><string>test</string><key>formatVersion</key><integer>3</integer></dict></plist>\n");
    // The case's keys go into the same dict after the fixed ones, so a row should not state a key
    // already written here, such as familyName or openTypeOS2WeightClass: it would then stand
    // twice in the dict.
    put(path / "fontinfo.plist",
                     plist + "<key>familyName</key><string>Stated</string><key>styleName</key><string>" + style +
                         "</string><key>unitsPerEm</key><integer>1000</integer><key>ascender</key><integer>750</integer>"
                         "<key>descender</key><integer>-250</integer><key>xHeight</key><integer>500</integer>"
                         "<key>capHeight</key><integer>700</integer><key>openTypeOS2WeightClass</key><integer>" +
                         std::to_string(weight) + "</integer>" + keys + "</dict></plist>\n");
    // The root of this plist is an array, so the last six characters of the prefix, "<dict>", are
    // cut off first. A change to how the prefix ends must be matched here.
    put(path / "layercontents.plist",
                     plist.substr(0, plist.size() - 6) + "<array><array><string>public.default</string><string>glyphs</string></array></array></plist>\n");
    put(path / "glyphs" / "contents.plist",
                     plist + "<key>A</key><string>A_.glif</string><key>space</key><string>space.glif</string></dict></plist>\n");
    // fmt::runtime leaves the parsing of the format string to run time; the compile-time check
    // needs a constant expression, and GLIF_A is not declared constexpr.
    put(path / "glyphs" / "A_.glif", fmt::format(fmt::runtime(GLIF_A), apex));
    put(path / "glyphs" / "space.glif",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<glyph name=\"space\" format=\"2\"><advance width=\"250\"/>"
                     "<unicode hex=\"0020\"/></glyph>\n");
    return path;
}

// Two masters on a weight axis named "weight", its element holding `children`.
fs::path write_designspace(const fs::path& dir, const std::string& children) {
    // The masters have the same glyphs and the same three points in A, so they interpolate; only
    // the weight class and the top of the triangle, 700 against 720, differ. The case's text goes
    // into the axis element, so neither UFO gets extra keys.
    write_ufo(dir / "Light.ufo", "Light", 300, "", 700);
    write_ufo(dir / "Bold.ufo", "Bold", 700, "", 720);
    // The dimension names in the source locations must repeat the axis name "weight" exactly,
    // since locations refer to an axis by name and not by its tag.
    put(dir / "Stated.designspace",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<designspace format=\"5.0\"><axes>"
                     "<axis tag=\"wght\" name=\"weight\" minimum=\"300\" default=\"300\" maximum=\"700\">" + children +
                         "</axis></axes><sources><source filename=\"Light.ufo\" name=\"Light\"><location><dimension name=\"weight\" "
                         "xvalue=\"300\"/></location></source><source filename=\"Bold.ufo\" name=\"Bold\"><location><dimension "
                         "name=\"weight\" xvalue=\"700\"/></location></source></sources></designspace>\n");
    return dir / "Stated.designspace";
}

fs::path write_glyphs(const fs::path& path, const std::string& stated, bool v3) {
    // A part left out becomes an empty string, which gives an empty but well-formed list "()" in
    // the source.
    const std::string font_params = stated_part(stated, 0), props = stated_part(stated, 1), master_params = stated_part(stated, 2);
    std::string text;
    if (v3) {
        // metricValues are paired with the metrics list by position: 750 ascender, 700 cap height,
        // 500 x-height, an empty entry for the baseline, -250 descender. Reordering one list means
        // reordering the other. Code points are decimal in this format, so A is 65.
        text = "{\n.formatVersion = 3;\ncustomParameters = (" + font_params + ");\nfamilyName = Stated;\nfontMaster = ({id = M1; name = "
               "Regular; customParameters = (" + master_params + "); metricValues = ({pos = 750;}, {pos = 700;}, {pos = 500;}, {}, "
               "{pos = -250;});});\nglyphs = (\n{glyphname = A; unicode = 65; layers = ({layerId = M1; width = 600; shapes = "
               "({closed = 1; nodes = ((100,0,l),(500,0,l),(300,700,l));});});},\n{glyphname = space; unicode = 32; layers = "
               "({layerId = M1; width = 250;});}\n);\nmetrics = ({type = ascender;}, {type = \"cap height\";}, {type = "
               "\"x-height\";}, {type = baseline;}, {type = descender;});\nproperties = (" + props +
               ");\nunitsPerEm = 1000;\nversionMajor = 1;\nversionMinor = 0;\n}\n";
    } else {
        // The older format keeps the metrics as named keys of the master, writes nodes as quoted
        // strings and gives code points in hexadecimal, so A is 0041. It has no use for `props`: a
        // second part in a glyphs2 row would be dropped without notice.
        text = "{\ncustomParameters = (" + font_params + ");\nfamilyName = Stated;\nfontMaster = ({id = M1; ascender = 750; "
               "capHeight = 700; xHeight = 500; descender = -250; customParameters = (" + master_params + ");});\nglyphs = (\n"
               "{glyphname = A; unicode = 0041; layers = ({layerId = M1; width = 600; paths = ({closed = 1; nodes = (\"100 0 "
               "LINE\", \"500 0 LINE\", \"300 700 LINE\");});});},\n{glyphname = space; unicode = 0020; layers = ({layerId = M1; "
               "width = 250;});}\n);\nunitsPerEm = 1000;\nversionMajor = 1;\nversionMinor = 0;\n}\n";
    }
    put(path, text);
    return path;
}

// The order of the fonts is a contract shared by prepare_case, build_ours and the road names in
// the test.
struct Built {
    // fontmake's, ours opened, from the saved project, from the exported sources, from the
    // written .glyphs file
    std::vector<fs::path> fonts;
    // Empty when every step worked. A failure in our own builds takes precedence over one from
    // fontmake.
    std::string error;
};

// Built from a pair of iterators, so the zero bytes a font is full of are kept; a C string would
// end at the first one.
void write_font(const fs::path& path, const compile::Bytes& bytes) {
    test::write_file(path, std::string(bytes.begin(), bytes.end()));
}

// A case's source written, the paths of its fonts, and fontmake's arguments for it.
struct Prepared {
    fs::path source;
    std::vector<std::string> fontmake_args;
    // Holds only the paths at this stage; the files appear once the builds have run.
    Built built;
};

// Writes the source to disk straight away but builds nothing, so the later threads and processes
// find their input complete.
Prepared prepare_case(const StatedCase& c) {
    const fs::path dir = stated_dir() / c.name;
    Prepared p;
    // The input flag for a UFO; the other kinds replace it in the switch below.
    const char* flag = "-u";
    switch (c.kind) {
    case Kind::ufo: p.source = write_ufo(dir / "Stated-Regular.ufo", "Regular", 400, c.stated, 700); break;
    case Kind::designspace: p.source = write_designspace(dir, c.stated), flag = "-m"; break;
    case Kind::glyphs3: p.source = write_glyphs(dir / "Stated.glyphs", c.stated, true), flag = "-g"; break;
    case Kind::glyphs2: p.source = write_glyphs(dir / "Stated.glyphs", c.stated, false), flag = "-g"; break;
    }
    // Index 0 is fontmake's output; build_ours fills 1 to 4 in this order.
    p.built.fonts = {dir / "peer.ttf", dir / "ours.ttf", dir / "project.ttf", dir / "exported.ttf", dir / "written.ttf"};
    // A designspace is built as a variable font, because the field its row reads, the axis names,
    // exists only there. The other sources have a single master and give a static font.
    p.fontmake_args = {flag, p.source.string(), "-o", c.kind == Kind::designspace ? "variable" : "ttf",
                       "--no-production-names", "--output-path", p.built.fonts[0].string()};
    // fontmake turns a .glyphs source into master UFOs on the way. A folder per case keeps the
    // processes running side by side from writing into the same one.
    if (c.kind == Kind::glyphs3 || c.kind == Kind::glyphs2)
        p.fontmake_args.insert(p.fontmake_args.end(), {"--master-dir", (dir / "master_ufo").string()});
    return p;
}

// Our four fonts of a prepared source; the error of the step that failed.
std::string build_ours(const Prepared& p) {
    // Several calls run at once on different cases. That works because the prepared case is only
    // read and all output goes into the case's own folder.
    const std::vector<fs::path>& fonts = p.built.fonts;
    auto font = open::open_font(p.source);
    if (!font) return "open: " + font.error().message_in(false);
    auto ours = compile::compile(*font);
    if (!ours) return "ours: " + ours.error().message_in(false);
    write_font(fonts[1], *ours);
    // The project goes through its JSON text in memory. What is compiled next is the font read
    // back from that text, so a value the project does not carry shows up as a wrong field in
    // fonts[2].
    auto text = project::to_json(*font);
    if (!text) return "project: " + text.error();
    auto again = project::from_json(*text);
    if (!again) return "project: " + again.error().message_in(false);
    auto saved = compile::compile(*again);
    if (!saved) return "project: " + saved.error().message_in(false);
    write_font(fonts[2], *saved);
    const fs::path dir = fonts[0].parent_path();
    // Starts from the font as first opened, not from the one read back from the project. Each road
    // is thus tested alone, and a value lost on one does not spoil the next.
    auto exported = ufo::export_sources(*font, (dir / "exported").string(), false);
    if (!exported) return "export: " + exported.error().detail;
    auto reopened = open::open_font(*exported);
    if (!reopened) return "reopened: " + reopened.error().message_in(false);
    auto from_export = compile::compile(*reopened);
    if (!from_export) return "exported: " + from_export.error().message_in(false);
    write_font(fonts[3], *from_export);
    // The text is handed straight to the importer; the path only goes along as its second
    // argument, and nothing is written there at this point.
    auto read_again = glyphs::import_text(glyphs::to_text(*font), (dir / "written.glyphs").string());
    if (!read_again) return "written: " + read_again.error().message_in(false);
    auto from_written = compile::compile(*read_again);
    if (!from_written) return "written: " + from_written.error().message_in(false);
    write_font(fonts[4], *from_written);
    // An empty string tells build_cases that all four fonts were written.
    return {};
}

// Our fonts of every case beside fontmake's (first). fontmake is slow to start: it builds the
// cases in four processes, each taking every fourth case, while ours are built four at a time.
std::vector<Built> build_cases() {
    std::vector<Prepared> prepared;
    // Finished before the first build starts. From here on the vector is not changed, so the
    // threads below can share it without a lock.
    for (const StatedCase& c : CASES) prepared.push_back(prepare_case(c));
    constexpr std::size_t batches = 4;
    std::vector<std::future<test::RunResult>> peers;
    for (std::size_t b = 0; b < batches; ++b) {
        std::vector<std::string> argv{test::fontmake_program(), "--each"};
        // Deals the cases out in turn: process 0 gets cases 0, 4, 8 and so on, process 1 gets 1,
        // 5, 9. The loop that reads the results walks the same indices and must change together
        // with this one.
        for (std::size_t i = b; i < prepared.size(); i += batches) {
            // The separator stands only between two cases, never before the first.
            if (i != b) argv.push_back("--then");
            argv.insert(argv.end(), prepared[i].fontmake_args.begin(), prepared[i].fontmake_args.end());
        }
        // The arguments are captured by copy because argv ends with this loop pass while the
        // process is still being run. The async policy starts it now; a deferred one would wait
        // until get() and lose the overlap with our own builds.
        peers.push_back(std::async(std::launch::async, [argv] { return test::run_program(argv); }));
    }
    std::vector<Built> built(prepared.size());
    // Works in groups of four: the next group starts only when all results of this one are
    // collected. That bounds how many of our builds run at once.
    for (std::size_t first = 0; first < prepared.size(); first += 4) {
        std::vector<std::future<std::string>> runs;
        // The bound is clipped for a last group of fewer than four. The index is captured by
        // value, since it moves on while the thread runs.
        for (std::size_t i = first; i < std::min(first + 4, prepared.size()); ++i)
            runs.push_back(std::async(std::launch::async, [&prepared, i] { return build_ours(prepared[i]); }));
        for (std::size_t k = 0; k < runs.size(); ++k) {
            built[first + k] = prepared[first + k].built;
            built[first + k].error = runs[k].get();
            // Without its paths a failed case cannot have half-built fonts read by accident; its
            // error text says which step stopped.
            if (!built[first + k].error.empty()) built[first + k].fonts.clear();
        }
    }
    // Collected only now, after our own builds. A process prints one line per case in the order of
    // its arguments, so the third line of process 1 belongs to case 9.
    for (std::size_t b = 0; b < batches; ++b) {
        const test::RunResult r = peers[b].get();
        std::istringstream lines(r.out);
        std::string line;
        for (std::size_t i = b; i < prepared.size(); i += batches) {
            // A process that ended early has printed fewer lines than it had cases; those left
            // over count as failed instead of taking on the previous line's "ok".
            if (!std::getline(lines, line)) line = "missing";
            // An error from our own builds is kept. Otherwise the end of the process's error
            // output is reported, at most 1500 characters; that output is shared by all cases of
            // the process, so it may speak of a neighbouring one.
            if (line != "ok" && built[i].error.empty())
                built[i].error = "fontmake: " + r.err.substr(r.err.size() > 1500 ? r.err.size() - 1500 : 0);
        }
    }
    return built;
}

bool stated_peers_present() { return fs::exists("/usr/bin/fontmake") && fs::exists("/usr/bin/python3"); }

TEST(CompileStatedValues, EachStatedValueIsWrittenAsFontmakeWritesIt) {
    if (!stated_peers_present()) GTEST_SKIP() << "fontmake or python3 missing";
    const std::vector<Built> built = build_cases();
    // Labels for the failure messages, in the order of Built::fonts.
    const char* const roads[] = {"fontmake", "opened", "saved project", "exported sources", "written .glyphs"};
    for (std::size_t i = 0; i < std::size(CASES); ++i) {
        const StatedCase& c = CASES[i];
        SCOPED_TRACE(c.name);
        // A fatal check: the first case that did not build ends the test, and the cases after it
        // are not compared.
        ASSERT_EQ(built[i].error, "");
        // The script takes the field first and then the fonts, and is expected to print one line
        // per font, in that order.
        std::vector<std::string> argv{"/usr/bin/python3", std::string(QUILLERY_SOURCE_DIR) + "/tests/support/font_field.py", c.field};
        for (const auto& f : built[i].fonts) argv.push_back(f.string());
        const auto r = test::run_program(argv);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> lines;
        // Splits the output into lines. After a final newline `at` equals the size and the loop
        // ends, so no empty line is added; if the last newline is absent, substr cuts the
        // oversized length at the end of the text.
        for (std::size_t at = 0; at < r.out.size();) {
            const std::size_t end = r.out.find('\n', at);
            lines.push_back(r.out.substr(at, end - at));
            at = end == std::string::npos ? r.out.size() : end + 1;
        }
        // Must be fatal, because the loop below uses the line number as an index into `roads`.
        ASSERT_EQ(lines.size(), std::size(roads));
        // Not fatal, so one run names every road on which the value differs: a wrong line under
        // "saved project" alone, for example, points to the JSON round trip.
        for (std::size_t k = 0; k < lines.size(); ++k) EXPECT_EQ(lines[k], c.expected) << roads[k];
    }
}

}  // namespace
}  // namespace quillery
