// Whole project files: every record through a round trip, the repairs after reading,
// and saving to disk atomically, also when the process is killed in the middle.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/align/align.h"
#include "core/board/board.h"
#include "core/demo/demo.h"
#include "core/files/files.h"
#include "core/lang/lang.h"
#include "core/project/project.h"
#include "core/project/records.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using test::TempDir;

// JSON has no spelling for a number that is not finite, so these two stand in for values the
// writer has to replace before they reach the text.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Corners run from (x, y) along x first, then up: (10, 10, 100) gives (10,10), (110,10),
// (110,110), (10,110). The first point is not repeated at the end; the closed flag makes the last
// side.
model::Contour project_file_square(double x, double y, double s) {
    model::Contour c;
    c.closed = true;
    c.nodes = {{x, y, model::NodeKind::Line}, {x + s, y, model::NodeKind::Line},
               {x + s, y + s, model::NodeKind::Line}, {x, y + s, model::NodeKind::Line}};
    return c;
}

// The picture bytes include 0 and 255, the two ends of a byte's range, so a reader or writer that
// handled them as text, or stopped at a zero, would show up as a difference. The fractions are
// exact in binary.
scan::ScanImage image() {
    scan::ScanImage im;
    im.w = 2;
    im.h = 3;
    im.png = {0x89, 'P', 'N', 'G', 0, 255, 7};
    im.x = -10.5;
    im.y = 700;
    im.scale = 0.25;
    return im;
}

// A font in which every optional part of every record is present.
model::Font full_font() {
    model::Font f;
    f.format = "quillery/1";
    // The quotes, the tab and the accented letter need escaping or UTF-8 care in JSON. The line
    // break in the description below does the same for the check that the whole text stays on one
    // line.
    f.info.family = "Plein \"Test\"\tFamily é";
    f.info.designer = "D";
    f.info.designer_url = "https://example.org/d";
    f.info.manufacturer = "M";
    f.info.manufacturer_url = "https://example.org/m";
    f.info.copyright = "(c) 2026";
    f.info.license = "OFL";
    f.info.license_url = "https://openfontlicense.org";
    f.info.description = "line one\nline two";
    f.info.vendor_id = "QUIL";
    f.info.version_major = 2;
    f.info.version_minor = 7;
    f.info.upm = 2048;
    // One axis has a mapping and the other has none, so both the filled and the empty list go
    // through the file.
    f.axes = {{"wght", "Weight", 100, 400, 900, {{100, 20}, {900, 200}}}, {"wdth", "Width", 75, 100, 100, {}}};

    model::Master regular;
    regular.location = {{"wght", 400}, {"wdth", 100}};
    regular.kerning = {{"A", {{"V", -80}, {"public.kern2.O", -12.5}}}, {"public.kern1.T", {{"o", -40}}}};
    regular.guides = {{10, 20, 90, true}, {0, 500, 0, false}};
    // Bold starts as a copy, so it keeps the kerning and guides of the first master. Its location
    // is then replaced whole and names one axis only, which has to come back without the second
    // axis being filled in.
    model::Master bold = regular;
    bold.id = "m02";
    bold.name = "Bold";
    bold.location = {{"wght", 900}};
    bold.ascender = 810.25;
    bold.descender = -210;
    bold.x_height = 520;
    bold.cap_height = 710;
    bold.italic_angle = -12;
    bold.line_gap = 90;
    f.masters = {regular, bold};
    // The second instance has neither name nor location: an empty record in a list must come back
    // as an entry and not vanish.
    f.instances = {{"Medium", {{"wght", 500}}}, {"", {}}};

    model::Glyph a = model::Glyph::make("a", 0x61);
    a.unicodes.push_back(0xE0);
    a.mark = 3;
    a.note = "note with \\ and \"";
    a.modules = {{2, 5}, {3, 5}};
    a.liquid = {{{{10, 20, 5}, {30, 40.5, 6}}}, {}};
    a.liquid_base = {{"m01", {project_file_square(0, 0, 10)}}};
    a.color_layers = {{"a.layer0", 0}, {"a.layer1", 0xFFFF}};
    model::Layer layer;
    layer.width = 512.5;
    auto c = project_file_square(10, 10, 100);
    c.nodes[1].smooth = true;
    c.nodes[2].star = true;
    c.nodes[2].w = 30;
    c.nodes[2].cap = 0.5;
    c.nodes[2].seam = 4;
    c.nodes[2].a = 45;
    // The insertion moves the later nodes up by one, so the index 2 used next is the node that was
    // at 1. The contour ends as (10,10) Line, (50,0) Off, (110,10) smooth Curve, (110,110) with
    // the star settings, (10,110) Line. Swapping this line with the next would make the star node
    // the curve.
    c.nodes.insert(c.nodes.begin() + 1, model::Node{50, 0, model::NodeKind::Off});
    c.nodes[2].kind = model::NodeKind::Curve;
    brush::Brush brush;
    brush.name = "Plume";
    brush.nib = brush::Nib::Broad;
    brush.soft_pressure = true;
    c.ink = brush;
    model::Contour open;
    // Numbers this small and this large are usually printed with an exponent, so they test that
    // such spellings are written and read back to the same double.
    open.nodes = {{0, 0, model::NodeKind::Move}, {1e-7, 1e17, model::NodeKind::Line}};
    layer.contours = {c, open};
    layer.components = {{"b", {1, 0, 0.2, 1, 10, -5}, true}, {"c", {}, false}};
    layer.anchors = {{"top", 250, 700}, {"_top", 0.1, 0.2}};
    layer.guides = {{1, 2, 3, true}};
    layer.ink = brush;
    layer.background = {project_file_square(0, 0, 5)};
    layer.lsb_key = "=b";
    layer.rsb_key = "=|c+10";
    layer.width_key = "=auto";
    layer.notes = {{5, 6, "fix this"}};
    layer.image = image();
    layer.image->xform = geom::Affine{1, 0.1, 0, 1, 3, 4};
    layer.scan_xform = geom::Affine{1.5, 0, 0, 1.5, 10, 20};
    seam::Seam s1;
    s1.id = 4;
    s1.kind = seam::SeamKind::Tangent;
    s1.params = {seam::Continuity::Curvature, 1.25, 0.5, true};
    s1.target = 1;
    s1.parts = 2;
    // The second seam sets nothing but its id, beside a first one with its fields filled in, so
    // default values are compared as well.
    seam::Seam s2;
    s2.id = 5;
    layer.seams = {s1, s2};
    // The same full layer is stored under a master's id and under a key that spells a location,
    // with a default layer between them. The keys must come back as they are, whatever kind they
    // are.
    a.layers["m01"] = layer;
    a.layers["m02"] = model::Layer{};
    a.layers["{wght=650}"] = layer;
    model::Glyph b = model::Glyph::make("b", 0x62);
    b.export_ = false;
    b.layers["m01"].width = 600;
    f.glyphs = {a, b, model::Glyph::make("c")};
    f.groups = {{"public.kern1.T", {"T", "Tcaron"}}, {"public.kern2.O", {"O"}}, {"other", {}}};
    f.features = "feature liga {\n  sub f i by f_i;\n} liga;\n";
    f.rules = {{"heavy", "wght", 600, 900, {{"a", "a.alt"}, {"b", "b.alt"}}}};
    f.fixes = {{"f", "i", collide::FixKind::Ligature}, {"T", "y", collide::FixKind::Alternate}};
    // One scan has an image and the other has none. The missing image is written as a null, one of
    // the two that number_nulls lets pass.
    f.scans = {{"a", layer, image()}, {"b", model::Layer{}, std::nullopt}};
    f.auto_features = true;
    modules::ModuleGrid grid;
    grid.cols = 7;
    grid.cell = 12.5;
    grid.diagonals = false;
    grid.per_master = {{"m02", {{3, 3, 3, 3}, {1, 2, 3, 4}}}, {"m01", {}}};
    f.modules = grid;
    f.liquid = liquid::LiquidStyle{};
    f.liquid->mirror = true;
    f.spacing = automate::SpacingParams{55, 12};
    f.liquid_masters = {{"m02", liquid::LiquidStyle{}}};
    poster::Poster p;
    poster::TextFrame t;
    t.text = "Hamburgefonstiv";
    // 0.1f has no exact binary value, so it compares equal after reading only if the text holds
    // enough digits to find the same float again.
    t.vars = {{"wght", 400.5f}, {"wdth", 0.1f}};
    t.align = poster::Align::JustifyAll;
    t.features = {"liga", "-kern"};
    t.face = poster::Face::LabelBold;
    poster::ShapeItem sh;
    sh.kind = poster::ShapeKind::Path;
    sh.fill = std::nullopt;
    sh.stroke = poster::Rgb{1, 2, 3};
    sh.path = {project_file_square(0, 0, 1)};
    p.items = {t, sh};
    p.images = {{1, 2, 3, 4, {1, 2, 3}, 0.5}};
    f.posters = {p, poster::Poster{}};
    board::Board bd;
    bd.name = "Planche 1";
    bd.items = {board::Drawing{"d", layer, true}, board::TextLine{"abc", "m02", 200, 1, 2, true},
                board::Picture{}, board::Staff{}, model::Guide{1, 2, 30, false}, board::GlyphCopy{"a", "m01", 5, 6, 2, false}};
    bd.canvas.contours = {project_file_square(1, 1, 1)};
    // The default board is expected to survive here, beside a board in use.
    // MountedBoardsAreWrittenIntoTheirBoard covers the other case, a font whose only board is
    // untouched, which comes back with none.
    f.boards = {bd, board::Board{}};
    f.palettes = {{{255, 0, 0, 255}, {0, 0, 0, 128}}, {}};
    // The crossing sources embed two whole fonts.
    auto cross = std::make_shared<model::CrossSource>();
    // The two sources are filled differently, one with a family name and one with a glyph, so a
    // reader that swapped them would be caught by the comparison of their texts.
    cross->a.info.family = "Source A";
    cross->b.glyphs = {model::Glyph::make("x", 0x78)};
    f.cross = cross;
    // Loading resolves aligned components; start from a resolved font to compare.
    align::resolve_all(f);
    return f;
}

// Nulls other than the ones that stand for an absent mark or scan image.
std::size_t number_nulls(const std::string& text) {
    std::size_t count = 0;
    for (std::size_t at = text.find("null"); at != std::string::npos; at = text.find("null", at + 1)) {
        // What stands right before each match decides: {"mark":null,"width":null} counts 1, for
        // the width. The search is plain text, so a font given to this helper must not have the
        // word in a name or a note.
        auto before = text.substr(0, at);
        if (before.ends_with("\"mark\":") || before.ends_with("\"image\":")) continue;
        ++count;
    }
    return count;
}

// A failed write is noted with EXPECT, since gtest's ASSERT macros can only be used in functions
// returning void. The caller then goes on with an empty string.
std::string project_file_text_of(const model::Font& f) {
    auto t = project::to_json(f);
    EXPECT_TRUE(t.has_value());
    return t ? *t : std::string();
}

TEST(ProjectFile, EveryRecordSurvivesARoundTrip) {
    // Three shapes of input: every optional part present, nothing but defaults, and the demo font
    // as the program builds it.
    for (const model::Font& font : {full_font(), model::Font{}, demo::font()}) {
        std::string text = project_file_text_of(font);
        EXPECT_EQ(text.find('\n'), std::string::npos);  // one line, line breaks in texts escaped
        auto back = project::from_json(text);
        ASSERT_TRUE(back.has_value()) << back.error();
        // A font with finite numbers needs no repair, so a count above zero would mean that the
        // writer produced something its own reader does not accept.
        EXPECT_EQ(back->load_notes.repaired, 0u);
        EXPECT_EQ(back->info, font.info);
        EXPECT_EQ(back->axes, font.axes);
        EXPECT_EQ(back->masters, font.masters);
        EXPECT_EQ(back->instances, font.instances);
        // The loop below indexes both lists with the same i, so a difference in length has to stop
        // the test here.
        ASSERT_EQ(back->glyphs.size(), font.glyphs.size());
        for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
            std::string x, y;
            project::rec::write_glyph(x, back->glyphs[i]);
            project::rec::write_glyph(y, font.glyphs[i]);
            // Text, not fields: reindexing gives layers of scanned glyphs an identity scan
            // transform, which is the same as none and is not written.
            EXPECT_EQ(x, y);
        }
        EXPECT_EQ(back->groups, font.groups);
        EXPECT_EQ(back->features, font.features);
        EXPECT_EQ(back->rules, font.rules);
        EXPECT_EQ(back->fixes, font.fixes);
        EXPECT_EQ(back->scans, font.scans);
        EXPECT_EQ(back->auto_features, font.auto_features);
        EXPECT_EQ(back->modules, font.modules);
        EXPECT_EQ(back->liquid, font.liquid);
        EXPECT_EQ(back->spacing, font.spacing);
        EXPECT_EQ(back->liquid_masters, font.liquid_masters);
        EXPECT_EQ(back->posters, font.posters);
        EXPECT_EQ(back->boards, font.boards);
        EXPECT_EQ(back->palettes, font.palettes);
        // Both must have crossing sources or both must lack them, otherwise the comparisons below
        // would follow a null pointer. The embedded fonts are compared by their text, because
        // comparing the pointers would only compare addresses.
        ASSERT_EQ(back->cross != nullptr, font.cross != nullptr);
        if (font.cross) {
            EXPECT_EQ(project_file_text_of(back->cross->a), project_file_text_of(font.cross->a));
            EXPECT_EQ(project_file_text_of(back->cross->b), project_file_text_of(font.cross->b));
        }
        // Writing what was read must give the first text byte for byte. This also covers fields
        // that the comparisons above do not name.
        EXPECT_EQ(project_file_text_of(*back), text);
    }
}

TEST(ProjectFile, TheEmptyRecordReadsAsANewFont) {
    auto font = project::from_json("{}");
    ASSERT_TRUE(font.has_value());
    EXPECT_EQ(font->format, "quillery/1");
    ASSERT_EQ(font->masters.size(), 1u);
    EXPECT_EQ(font->masters[0].id, "m01");
    // Each key is optional: with none given, the result writes the same text as a default font,
    // the single master m01 included.
    EXPECT_EQ(project_file_text_of(*font), project_file_text_of(model::Font{}));
    // An empty list of masters gets the default master back.
    font = project::from_json(R"({"masters":[]})");
    ASSERT_TRUE(font.has_value());
    ASSERT_EQ(font->masters.size(), 1u);
    EXPECT_EQ(font->masters[0].name, "Regular");
}

TEST(ProjectFile, ReadingErrorsFollowTheInterfaceLanguage) {
    struct Row {
        std::string text;
        std::string fr;
        std::string en;
    };
    // Lines and columns count from 1. In the third row the second object opens at column 3. A byte
    // order mark is not skipped, so the error is at column 1. In the glyph row the 5 is the tenth
    // character of the third line. The duplicate is noticed at column 22, the colon after the
    // second key, and the kerning list at column 24, its opening bracket.
    const Row rows[] = {
        {"", "fichier vide", "empty file"},
        {"  \n\t \r\n ", "fichier vide", "empty file"},
        {"{}{}", "fichier tronqué ou invalide (caractères après la fin à la ligne 1, colonne 3)",
         "truncated or invalid file (trailing characters at line 1 column 3)"},
        {"\xEF\xBB\xBF{}", "fichier tronqué ou invalide (valeur attendue à la ligne 1, colonne 1)",
         "truncated or invalid file (expected value at line 1 column 1)"},
        {"{\n\"glyphs\": [\n{\"name\": 5}]}",
         "fichier tronqué ou invalide (type invalide : entier `5`, attendu : une chaîne à la ligne 3, colonne 10)",
         "truncated or invalid file (invalid type: integer `5`, expected a string at line 3 column 10)"},
        {"{\"glyphs\":[],\"glyphs\":[]}",
         "fichier tronqué ou invalide (champ `glyphs` en double à la ligne 1, colonne 22)",
         "truncated or invalid file (duplicate field `glyphs` at line 1 column 22)"},
        {"{\"masters\":[{\"kerning\":[1,2]}]}",
         "fichier tronqué ou invalide (type invalide : séquence, attendu : une table à la ligne 1, colonne 24)",
         "truncated or invalid file (invalid type: sequence, expected a map at line 1 column 24)"},
    };
    // Every row is expected to fail in both languages, and one error value has to give either
    // message: the language is chosen when the message is asked for, not when the text is read.
    for (const bool english : {false, true}) {
        for (const auto& row : rows) {
            auto got = project::from_json(row.text);
            ASSERT_FALSE(got.has_value()) << row.text;
            EXPECT_EQ(got.error().message_in(english), english ? row.en : row.fr) << row.text;
        }
    }
}

TEST(ProjectFile, CrossingSourcesNestOnlyToTheLimit) {
    // Each crossing level opens the source object and the font object: two levels.
    auto nested = [](int fonts) {
        std::string s;
        for (int i = 0; i < fonts; ++i) s += "{\"cross\":{\"a\":";
        s += "{}";
        // Each turn adds an empty second source, then closes the source object and its font.
        // nested(1) is {"cross":{"a":{},"b":{}}}, three levels deep at most.
        for (int i = 0; i < fonts; ++i) s += ",\"b\":{}}}";
        return s;
    };
    EXPECT_TRUE(project::from_json(nested(62)).has_value());  // 2·62 + 1 = 125 levels
    // 2·64 + 1 = 129 levels are refused where 125 were accepted, so the limit lies between the
    // two. The refusal is an ordinary error, not a crash of the stack.
    auto deep = project::from_json(nested(64));
    ASSERT_FALSE(deep.has_value());
    EXPECT_NE(deep.error().message_in(true).find("recursion limit exceeded"), std::string::npos) << deep.error();
    // An unknown key nests freely.
    std::string skipped = "{\"comment\":" + std::string(200, '[') + std::string(200, ']') + "}";
    EXPECT_TRUE(project::from_json(skipped).has_value());
}

TEST(ProjectFile, ReadingRepairsWhatCannotBeKept) {
    // Six nulls stand where numbers belong: two master heights, two kerning values, a layer width
    // and a node coordinate. Kerning row B loses its only pair and C never had one, so both show
    // what happens to empty rows.
    auto font = project::from_json(
        R"({"masters":[{"ascender":null,"cap_height":null,"kerning":{"A":{"V":null,"W":-60},"B":{"V":null},"C":{}}}],)"
        R"("glyphs":[{"name":"a","layers":{"m01":{"width":null,"contours":[{"nodes":[[0,0,"Move"],[null,0,"Line"],[10,10,"Line"]],"closed":false}]}}}]})");
    ASSERT_TRUE(font.has_value()) << font.error();
    const auto& m = font->masters[0];
    // A null height falls back to the default of a new master, while a null width below becomes 0.
    EXPECT_EQ(m.ascender, 800);
    EXPECT_EQ(m.cap_height, 700);
    // Only the pair with a number is left. Rows that end up empty are dropped as well, so neither
    // B nor C remains.
    EXPECT_EQ(m.kerning, (model::KerningMap{{"A", {{"W", -60}}}}));
    const auto& layer = font->glyphs[0].layers.at("m01");
    EXPECT_EQ(layer.width, 0);
    // A node with a null coordinate is removed whole rather than moved to 0: of three nodes, (0,0)
    // and (10,10) stay.
    ASSERT_EQ(layer.contours[0].nodes.size(), 2u);
    // One repair for each null gives 6. The bound is a minimum, so the test does not fix whether
    // dropping an emptied kerning row counts too.
    EXPECT_GE(font->load_notes.repaired, 6u);
    // Looking a glyph up by name works straight after reading, without the caller calling reindex.
    EXPECT_EQ(font->glyph_index("a"), 0u);
    EXPECT_EQ(number_nulls(project_file_text_of(*font)), 0u);
}

// Infinity and NaN are put in a width, a transform, a location, an axis and the spacing, so that
// each kind of record has to deal with them when written.
TEST(ProjectFile, WritingNeverChangesTheFontAndNeverWritesANullNumber) {
    model::Font font;
    auto g = model::Glyph::make("a");
    g.layers["m01"].width = kInf;
    g.layers["m01"].components = {{"b", {2, 0, 0, 2, kInf, 0}, false}};
    font.glyphs = {g};
    font.masters[0].location["wght"] = kNaN;
    font.axes = {{"wght", "Weight", kNaN, 400, 900, {}}};
    font.spacing = automate::SpacingParams{kNaN, 10};
    std::string text = project_file_text_of(font);
    EXPECT_EQ(number_nulls(text), 0u) << text;
    // The replacement values go into the text alone: the font in memory still has its infinite
    // width after the write.
    EXPECT_TRUE(std::isinf(font.glyphs[0].layers["m01"].width));
    auto back = project::from_json(text);
    ASSERT_TRUE(back.has_value()) << back.error();
    EXPECT_EQ(back->glyphs[0].layers.at("m01").width, 0);
    // One infinite offset costs the whole transform. The scale of 2 goes with it and the component
    // comes back as the identity.
    EXPECT_EQ(back->glyphs[0].layers.at("m01").components[0].xform, geom::Affine{});
}

TEST(ProjectFile, MountedBoardsAreWrittenIntoTheirBoard) {
    model::Font font;
    board::Board bd;
    bd.name = "Ma planche";
    font.boards = {bd};
    // The digit after the prefix is the index of the board the glyph stands for, here
    // font.boards[0]. The two names below, with a letter or nothing after the prefix, give no
    // index and count as plain glyphs.
    auto mounted = model::Glyph::make(std::string(board::MOUNT_PREFIX) + "0");
    mounted.layers["m01"].contours = {project_file_square(0, 0, 50)};
    auto plain1 = model::Glyph::make(std::string(board::MOUNT_PREFIX) + "x");
    auto plain2 = model::Glyph::make(std::string(board::MOUNT_PREFIX));
    font.glyphs = {mounted, plain1, plain2};
    font.reindex();
    auto back = project::from_json(project_file_text_of(font));
    ASSERT_TRUE(back.has_value());
    // Three glyphs went in and two come back: the mounted one was written as the canvas of its
    // board and not as a glyph, so reading does not produce it twice.
    ASSERT_EQ(back->glyphs.size(), 2u);
    EXPECT_EQ(back->glyphs[0].name, plain1.name);
    ASSERT_EQ(back->boards.size(), 1u);
    EXPECT_EQ(back->boards[0].canvas.contours, mounted.layers["m01"].contours);
    EXPECT_EQ(font.glyphs.size(), 3u);  // the caller's font keeps its mounted glyph
    // A board whose canvas holds only a component is not empty and keeps it.
    model::Font f2;
    f2.boards.resize(1);
    f2.boards[0].canvas.components = {{"a", {}, false}};
    back = project::from_json(project_file_text_of(f2));
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->boards.size(), 1u);
    EXPECT_EQ(back->boards[0].canvas.components.size(), 1u);
    // Only untouched boards are dropped.
    f2.boards[0] = board::Board{};
    // A numbered default name does not make a board worth keeping: with this name and an empty
    // canvas, the font's only board is dropped.
    f2.boards[0].name = " Board 12 ";
    back = project::from_json(project_file_text_of(f2));
    EXPECT_TRUE(back->boards.empty());
}

TEST(ProjectFile, DefaultBoardNames) {
    // Accepted are a blank name, or one of the two words alone or followed by one space and
    // digits, with outer white space ignored, the no-break space included. The last literal is
    // split because B is a hexadecimal digit and would otherwise be read as part of the escape
    // before it.
    for (const char* name : {"", "  ", "Board", "Planche", " Board 12 ", "Planche 3", "\xC2\xA0" "Board 1"})
        EXPECT_TRUE(board::default_name(name)) << name;
    // Each name breaks one condition: the capital letter, digits only, exactly one space, the
    // space itself, a number after it, and the word.
    for (const char* name : {"board", "Board 12a", "Board  12", "Board12", "Planche x", "Mine"})
        EXPECT_FALSE(board::default_name(name)) << name;
}

TEST(ProjectFile, FormatVersions) {
    struct Row {
        const char* tag;
        std::optional<std::uint32_t> version;
    };
    // The number is read up to a dot, so 2.5 gives 2, and a leading plus is allowed as long as
    // digits follow. 4294967295 is the largest 32-bit value; one more gives no version rather than
    // wrapping round to 0.
    const Row rows[] = {
        {"quillery/1", 1u},         {"quillery/2.5", 2u},  {"quillery/+7", 7u},        {"quillery/4294967295", 4294967295u},
        {"quillery/", std::nullopt}, {"quillery/x", std::nullopt}, {"quillery/-1", std::nullopt},
        {"quillery/4294967296", std::nullopt}, {"other/1", std::nullopt}, {"quillery/+", std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(project::format_version(row.tag), row.version) << row.tag;
}

// The extension is replaced, not added to, so Font, Font.json and Font.quillery in the same folder
// all share one temporary path.
TEST(ProjectFile, TemporaryPath) {
    EXPECT_EQ(project::temp_path("/d/Font.quillery"), "/d/Font.quillery.tmp");
    EXPECT_EQ(project::temp_path("/d/Font"), "/d/Font.quillery.tmp");
    EXPECT_EQ(project::temp_path("/d/Font.json"), "/d/Font.quillery.tmp");
}

// The names in a folder, sorted.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
    // Directory iteration has no fixed order, so the names are sorted before tests compare them
    // with a list. Subfolders and names starting with a dot are listed too.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A process ended by a signal has no exit code. It gives -1, outside the range 0 to 255, so it
// cannot be taken for success or for an ordinary failure.
int exit_code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

TEST(ProjectSave, WritesAtomicallyAndKeepsPermissions) {
    TempDir dir;
    auto path = dir / "Font.quillery";
    auto font = full_font();
    ASSERT_TRUE(project::save(font, path).has_value());
    // The target is alone in the folder: a finished save leaves no temporary behind.
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"Font.quillery"});
    auto loaded = project::load(path);
    ASSERT_TRUE(loaded.has_value()) << loaded.error();
    EXPECT_EQ(project_file_text_of(*loaded), project_file_text_of(font));
    EXPECT_EQ(*files::read_bytes(path), project_file_text_of(font));  // no line break added

    ::chmod(path.c_str(), 0640);
    // Replacing a file puts a new one in its place, which would get the process's default mode.
    // The check below shows that the 0640 set on the old file is carried over.
    ASSERT_TRUE(project::save(model::Font{}, path).has_value());
    struct stat st {};
    ::stat(path.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    ::chmod(path.c_str(), 0444);
    std::string before = *files::read_bytes(path);
    // Renaming over a file needs write permission on the folder, not on the file, so the system
    // alone would not stop this save. The refusal comes from the save looking at the file's own
    // mode.
    auto refused = project::save(font, path);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), (lang::Text{"read-only file", "fichier en lecture seule"}));
    EXPECT_EQ(*files::read_bytes(path), before);
}

TEST(ProjectSave, AStrayTemporaryFileOrLinkIsNeverWrittenThrough) {
    TempDir dir;
    auto path = dir / "Font.quillery";
    auto victim = dir / "victim.txt";
    test::write_file(victim, "precious");
    // Opening the temporary path for writing in the ordinary way would follow this link and empty
    // the file it points to.
    std::filesystem::create_symlink(victim, project::temp_path(path));
    ASSERT_TRUE(project::save(model::Font{}, path).has_value());
    EXPECT_EQ(*files::read_bytes(victim), "precious");
    EXPECT_TRUE(project::load(path).has_value());
    // A stray regular file under the temporary's plain name is never appended to or reused.
    test::write_file(project::temp_path(path), std::string(100000, 'x'));
    ::chmod(project::temp_path(path).c_str(), 0600);
    ASSERT_TRUE(project::save(model::Font{}, path).has_value());
    // The stray file is 100000 bytes long, so any reuse of it would leave some of its x's in the
    // result.
    EXPECT_EQ(*files::read_bytes(path), project_file_text_of(model::Font{}));
}

TEST(ProjectSave, TemporariesOfSavesThatDiedAreRemovedAtTheNextSave) {
    TempDir dir;
    auto path = dir / "Font.quillery";
    // Far above any running process: a save killed midway. The test's parent is alive.
    const auto dead = dir / files::temporary_name("Font.quillery", 4194300, 2);
    // A temporary's name carries the process id of its writer. That is how a save can tell a file
    // left by a dead process from one that another process may still be writing.
    const auto alive = dir / files::temporary_name("Font.quillery", ::getppid(), 2);
    const auto other = dir / files::temporary_name("Other.quillery", 4194300, 2);
    for (const auto& p : {dead, alive, other}) test::write_file(p, "half a file");
    ASSERT_TRUE(project::save(model::Font{}, path).has_value());
    EXPECT_FALSE(std::filesystem::exists(dead));
    EXPECT_TRUE(std::filesystem::exists(alive));
    EXPECT_TRUE(std::filesystem::exists(other)) << "another file's temporaries are that file's save's to clear";
}

// A path that names no file is refused before anything is written, by the project's save and by
// the whole-file writer of exports, and leaves no temporary in the folder it would have used.
TEST(ProjectSave, APathThatNamesNoFileIsRefusedAndLeavesNothing) {
    TempDir dir;
    std::filesystem::create_directory(dir / "sub");
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    struct Case {
        std::filesystem::path path;
    };
    // An empty path, a trailing slash and the dot forms all lack a last part that could name a
    // file. They are relative, which is why the test moves into its own folder first.
    const Case cases[] = {{""}, {"sub/"}, {"sub/."}, {"sub/.."}, {"."}};
    for (const Case& c : cases) {
        auto saved = project::save(model::Font{}, c.path);
        ASSERT_FALSE(saved.has_value()) << c.path;
        EXPECT_EQ(saved.error().detail, "the path names no file") << c.path;
        // The exports' writer gets the same paths and must refuse them by itself, since it can be
        // called without going through project::save.
        auto written = files::write_atomic(c.path, "bytes");
        ASSERT_FALSE(written.has_value()) << c.path;
        EXPECT_EQ(written.error(), lang::make_error_code(lang::IoError::no_file_name)) << c.path;
    }
    std::filesystem::current_path(here);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"sub"});
    EXPECT_TRUE(names_in(dir / "sub").empty());
}

TEST(ProjectLoad, RefusesWhatIsNotText) {
    TempDir dir;
    test::write_file(dir / "bin.quillery", std::string("{\"format\":\"\xFF\"}"));
    auto got = project::load(dir / "bin.quillery");
    ASSERT_FALSE(got.has_value());
    // The byte 0xFF cannot occur in UTF-8. It is the twelfth byte of the text, after the eleven of
    // {"format":" and that is the column reported.
    EXPECT_EQ(got.error().message_in(false), "texte UTF-8 invalide à la ligne 1, colonne 12");
    got = project::load(dir / "absent.quillery");
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().message_in(false), "dossier ou fichier introuvable");
}

// A folder that refuses new files sends the save down the in-place road. Without a folder to
// keep the previous version in, the save is refused and nothing is written; with one, a write
// that then fails half-way leaves the old file exactly as it was.
TEST(ProjectSave, InPlaceFallbackPutsTheOldBytesBackWhenItFails) {
    TempDir dir;
    auto folder = dir / "locked";
    std::filesystem::create_directory(folder);
    auto path = folder / "Font.quillery";
    std::string old = project_file_text_of(model::Font{});
    test::write_file(path, old);
    ::chmod(path.c_str(), 0666);
    ::chmod(folder.c_str(), 0555);
    ::chmod(dir.path().c_str(), 0755);

    auto big = full_font();
    // 200 more copies of the fullest glyph take the text well past the 20,000 byte limit used
    // below, so the limit cuts the write in the middle.
    for (int i = 0; i < 200; ++i) big.glyphs.push_back(big.glyphs[0]);
    const std::string big_text = project_file_text_of(big);

    const auto keep = dir / "keep";
    std::filesystem::create_directory(keep);
    ::chmod(keep.c_str(), 0777);
    // The child runs as an ordinary user because a privileged process ignores permission bits and
    // could create files in the locked folder. A limit of 0 means none. With false as the last
    // argument, passing the limit is an error the save can handle, not a signal that kills the
    // child.
    auto run_child = [&](const std::filesystem::path& keep_folder, std::uint64_t file_limit, bool english = false) {
        return exit_code(test::run_as_ordinary_user(
            [&] {
                auto saved = project::save(big, path, keep_folder);
                // The child is a separate process, so the error text reaches the test through a
                // file in the folder that everyone may write to.
                if (!saved) test::write_file(keep / ".error", saved.error().text(english));
                return saved.has_value();
            },
            file_limit, false));
    };
    // No keep folder: refused with the reason, in either language, and nothing written.
    for (bool english : {false, true}) {
        // The empty path means no keep folder. There is also no size limit here, so the refusal
        // can only come from the missing place for the copy.
        EXPECT_EQ(run_child({}, 0, english), 1);
        EXPECT_EQ(*files::read_bytes(path), old);
        const std::string message = *files::read_bytes(keep / ".error");
        EXPECT_NE(message.find(english ? "no folder can keep the previous version" : "aucun dossier ne peut garder la version précédente"),
                  std::string::npos)
            << message;
    }
    std::filesystem::remove(keep / ".error");
    // The write fails past 20,000 bytes: an error, and the old bytes are back.
    EXPECT_EQ(run_child(keep, 20000), 1);
    EXPECT_EQ(*files::read_bytes(path), old);
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"Font.quillery"});
    // Without a limit the in-place write succeeds.
    EXPECT_EQ(run_child(keep, 0), 0);
    EXPECT_EQ(*files::read_bytes(path), big_text);
    ::chmod(folder.c_str(), 0755);
}

// Before the in-place road rewrites a file, its previous version is copied whole into the
// keep folder: a failed rewrite names the copy, a crash during the rewrite (which leaves a
// mix of new and old bytes in the target) finds it there, and a rewrite that succeeds
// removes it.
TEST(ProjectSave, InPlaceFallbackKeepsThePreviousVersionBesideTheBackups) {
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const auto folder = dir / "locked";
    const auto keep = dir / "secours";
    std::filesystem::create_directory(folder);
    std::filesystem::create_directory(keep);
    ::chmod(keep.c_str(), 0777);
    const auto path = folder / "Font.quillery";
    model::Font small;
    small.info.family = "Previous";
    const std::string old = project_file_text_of(small);
    auto big = full_font();
    for (int i = 0; i < 200; ++i) big.glyphs.push_back(big.glyphs[0]);
    const std::string big_text = project_file_text_of(big);
    // These two sizes decide where the limit strikes. The old text fits under 20,000 bytes, so
    // copying it and putting it back both succeed; the new text does not, so it is the rewrite
    // that is cut off.
    ASSERT_GT(big_text.size(), 20000u);
    ASSERT_LT(old.size(), 20000u);

    // Puts the scene back before each part: the old text in a file that everyone may write, a
    // folder that takes no new files, and a keep folder emptied of copies and of the error file.
    auto reset = [&] {
        ::chmod(folder.c_str(), 0755);
        test::write_file(path, old);
        ::chmod(path.c_str(), 0666);
        ::chmod(folder.c_str(), 0555);
        for (const auto& name : names_in(keep)) std::filesystem::remove(keep / name);
    };
    auto kept_copy = [&]() -> std::string {
        const auto names = names_in(keep);
        // Any count other than one comes back as a short text, so that comparing it with the old
        // version fails and shows the count. The error file counts too and must be removed before
        // this is called.
        if (names.size() != 1) return "(" + std::to_string(names.size()) + " files)";
        EXPECT_TRUE(names[0].starts_with("Font.precedente-") && names[0].ends_with(".quillery")) << names[0];
        return *files::read_bytes(keep / names[0]);
    };
    auto save = [&] {
        auto result = project::save(big, path, keep);
        // The child's error comes back to the test through a file it may write.
        if (!result) test::write_file(keep / ".error", result.error().detail_fr);
        return result.has_value();
    };

    // Killed in the middle of the rewrite: the target is damaged, the previous version whole.
    reset();
    // With true as the last argument, the signal sent at the size limit kills the child, which
    // gives a crash at a known point of the rewrite instead of a random one.
    const int killed = test::run_as_ordinary_user(save, 20000, true);
    ASSERT_TRUE(WIFSIGNALED(killed)) << "status " << killed;
    EXPECT_EQ(WTERMSIG(killed), SIGXFSZ);
    // Nobody was left to restore the target, so it differs from the old version. This proves that
    // the kill came during the rewrite and not before it.
    EXPECT_NE(*files::read_bytes(path), old);
    EXPECT_EQ(kept_copy(), old);
    // The copy is more than equal bytes: it opens as a project under the name it was given.
    EXPECT_TRUE(project::load(*std::filesystem::directory_iterator(keep)).has_value());

    // A rewrite that fails: the old bytes are back, and the error says where the copy is.
    reset();
    EXPECT_EQ(exit_code(test::run_as_ordinary_user(save, 20000, false)), 1);
    EXPECT_EQ(*files::read_bytes(path), old);
    const std::string message = *files::read_bytes(keep / ".error");
    // The message has been read, and the file has to go before kept_copy and names_in(keep)[0]
    // below, which expect the copy alone in the folder.
    std::filesystem::remove(keep / ".error");
    EXPECT_EQ(kept_copy(), old);
    EXPECT_NE(message.find("version précédente gardée dans " + (keep / names_in(keep)[0]).string()), std::string::npos)
        << message;

    // A rewrite that succeeds leaves nothing in the keep folder.
    reset();
    EXPECT_EQ(exit_code(test::run_as_ordinary_user(save, 0, false)), 0);
    EXPECT_EQ(*files::read_bytes(path), big_text);
    EXPECT_TRUE(names_in(keep).empty());

    // No copy, no rewrite: a keep folder that cannot be made refuses the save untouched.
    reset();
    // The parent of the keep folder is a regular file, so the folder cannot be created, whoever
    // runs the save.
    const auto blocked = dir / "not-a-folder";
    test::write_file(blocked, "x");
    const int refused = test::run_as_ordinary_user([&] { return project::save(big, path, blocked / "secours").has_value(); },
                                              0, false);
    EXPECT_EQ(exit_code(refused), 1);
    EXPECT_EQ(*files::read_bytes(path), old);
    ::chmod(folder.c_str(), 0755);
}

// A rename that fails removes the temporary it would have put in place: in a folder with the
// sticky bit a user makes and writes a temporary but may not rename it over another user's
// file. The project's save and the whole-file writer of exports each fail with the system's
// reason, the target as it was and alone in its folder.
TEST(ProjectSave, ARenameThatFailsRemovesItsTemporary) {
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const auto folder = dir / "shared";
    const auto out = dir / "out";
    std::filesystem::create_directory(folder);
    std::filesystem::create_directory(out);
    ::chmod(folder.c_str(), 01777);
    ::chmod(out.c_str(), 0777);
    const auto path = folder / "Font.quillery";
    const std::string old = project_file_text_of(model::Font{});
    test::write_file(path, old);  // the test's own, not the child's
    ::chmod(path.c_str(), 0666);
    const model::Font font = full_font();
    // Both writers are put behind one signature so that the same checks run on each; the error is
    // returned as English text.
    struct Case {
        const char* what;
        std::function<std::string()> save;  // the error, empty on success
    };
    const Case cases[] = {
        {"project save", [&] { auto r = project::save(font, path); return r ? std::string() : r.error().text(true); }},
        {"whole-file writer",
         [&] { auto r = files::write_atomic(path, "new bytes"); return r ? std::string() : lang::io_reason(r.error(), true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int status = test::run_as_ordinary_user(
            [&] {
                const std::string error = c.save();
                // The error goes to a second folder, because the shared one is listed afterwards
                // and must hold the target alone.
                test::write_file(out / "error", error);
                return error.empty();
            },
            0, false);
        EXPECT_EQ(exit_code(status), 1);
        EXPECT_EQ(*files::read_bytes(out / "error"), "permission denied");
        // The file's mode lets everyone write to it, so unchanged bytes also show that a failed
        // rename does not lead to a rewrite in place.
        EXPECT_EQ(*files::read_bytes(path), old);
        EXPECT_EQ(names_in(folder), std::vector<std::string>{"Font.quillery"});
    }
}

// A kill while the previous version is being copied into the keep folder leaves the copy's
// temporary there, named as a temporary of the target: the next copy of that target sweeps
// it, as a save sweeps the target's own.
TEST(ProjectSave, AKillDuringTheKeptCopyLeavesATemporaryTheNextCopySweeps) {
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const auto folder = dir / "locked";
    const auto keep = dir / "secours";
    std::filesystem::create_directory(folder);
    std::filesystem::create_directory(keep);
    ::chmod(keep.c_str(), 0777);
    const auto path = folder / "Font.quillery";
    // The sizes are the reverse of the previous test on this road: the old version is large and
    // the new one small, so the limit is passed while copying and the rewrite never starts.
    auto big = full_font();
    for (int i = 0; i < 200; ++i) big.glyphs.push_back(big.glyphs[0]);
    const std::string old = project_file_text_of(big);  // the copy of it passes the limit
    ASSERT_GT(old.size(), 20000u);
    test::write_file(path, old);
    ::chmod(path.c_str(), 0666);
    ::chmod(folder.c_str(), 0555);
    const model::Font small;
    auto save = [&] { return project::save(small, path, keep).has_value(); };

    // From the second turn on, the keep folder already holds the temporary of a killed child. The
    // count staying at one shows that each copy clears the last one's before leaving its own.
    for (int kill = 0; kill < 3; ++kill) {
        const int killed = test::run_as_ordinary_user(save, 20000, true);
        ASSERT_TRUE(WIFSIGNALED(killed)) << "status " << killed;
        EXPECT_EQ(WTERMSIG(killed), SIGXFSZ);
        EXPECT_EQ(*files::read_bytes(path), old) << "killed before the rewrite began";
        const auto names = names_in(keep);
        ASSERT_EQ(names.size(), 1u) << "each kill's temporary is swept by the next copy";
        // The name can be parsed back into a writer's process for this target, which is what lets
        // the next copy recognise it as its own to sweep.
        EXPECT_TRUE(files::temporary_writer(names[0], "Font.quillery").has_value()) << names[0];
    }
    // Without the limit the save sweeps the last temporary, makes its copy, rewrites the target
    // and removes the copy, so the keep folder ends empty.
    EXPECT_EQ(exit_code(test::run_as_ordinary_user(save, 0, false)), 0);
    EXPECT_EQ(*files::read_bytes(path), project_file_text_of(small));
    EXPECT_TRUE(names_in(keep).empty());
    ::chmod(folder.c_str(), 0755);
}

// Two processes saving the same target over and over: each has its own temporary, so
// neither removes or renames the other's, and every save succeeds.
TEST(ProjectSave, TwoProcessesSavingTheSameFileNeverFail) {
    TempDir dir;
    const auto path = dir / "Font.quillery";
    model::Font fonts[2] = {full_font(), full_font()};
    fonts[1].info.family = "Second";
    // The texts are made before the fork, so the parent compares the disk with exactly the fonts
    // that both children inherited.
    const std::string texts[2] = {project_file_text_of(fonts[0]), project_file_text_of(fonts[1])};
    constexpr int rounds = 300;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = ::fork();
        if (children[c] == 0) {
            // The count becomes the exit code, which holds 8 bits: it is capped at 100 because 256
            // failures would otherwise read as 0. The child leaves through _exit, so it runs
            // neither the destructors of the parent's objects it inherited nor the test
            // framework's own ending.
            int failures = 0;
            for (int i = 0; i < rounds; ++i)
                if (!project::save(fonts[c], path)) ++failures;
            ::_exit(failures > 100 ? 100 : failures);
        }
    }
    // Both children are waited for before the file is read, so no save is still running when the
    // folder is listed.
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_EQ(exit_code(status), 0) << "failed saves";
    }
    const std::string on_disk = *files::read_bytes(path);
    // Which process renames last is not fixed, so either text is right, but it must be one of them
    // whole.
    EXPECT_TRUE(on_disk == texts[0] || on_disk == texts[1]);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"Font.quillery"});
}

// Saving is killed at random moments; what is left on disk is always one whole file,
// the old one or the new one, and it loads.
TEST(ProjectSave, AKillDuringSaveLeavesTheOldFileOrTheNewOne) {
    TempDir dir;
    auto path = dir / "Font.quillery";
    model::Font fonts[2] = {full_font(), full_font()};
    for (int i = 0; i < 400; ++i) fonts[0].glyphs.push_back(fonts[0].glyphs[0]);
    fonts[1] = fonts[0];
    fonts[1].info.family = "Second";
    // Changing every glyph makes the two texts differ along their whole length, so a file mixed
    // from both would match neither.
    for (auto& g : fonts[1].glyphs) g.note = "changed";
    const std::string texts[2] = {project_file_text_of(fonts[0]), project_file_text_of(fonts[1])};
    // A whole file is in place before the first kill, so there is a valid old version from round 0
    // on.
    ASSERT_TRUE(project::save(fonts[0], path).has_value());

    auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(project::save(fonts[1], path).has_value());
    // The measured time sets the range of the delays below, so that the kills fall around the save
    // on a slow machine as well as on a fast one.
    auto save_us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count();

    std::mt19937 rng(12345);
    int old_seen = 0, new_seen = 0;
    for (int round = 0; round < 40; ++round) {
        const int next = round % 2;
        pid_t pid = ::fork();
        if (pid == 0) {
            project::save(fonts[next], path);
            ::_exit(0);
        }
        // The delay runs from zero to twice the save plus 2 ms: a save of 5000 µs gives 0 to 12000
        // µs. Kills therefore land before, during and after the write, with some room for the
        // child to start.
        std::uniform_int_distribution<long> delay(0, save_us * 2 + 2000);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        std::string on_disk = *files::read_bytes(path);
        // The loop cannot go on after a damaged file, since later rounds take what is on disk as
        // their old version. The size in the message helps to tell a cut file from a mixed one.
        ASSERT_TRUE(on_disk == texts[0] || on_disk == texts[1]) << "round " << round << ": " << on_disk.size() << " bytes";
        (on_disk == texts[next] ? new_seen : old_seen)++;
        ASSERT_TRUE(project::load(path).has_value());
    }
    // The counts are printed and not checked, because they depend on timing. A round also counts
    // as new when the disk already held that text from an earlier round and its own save was
    // killed too soon.
    std::printf("kills: %d left the old file, %d the new one (save takes %lld us)\n", old_seen, new_seen,
                static_cast<long long>(save_us));
}

}  // namespace
}  // namespace quillery
