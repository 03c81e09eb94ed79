// .glyphs reading and writing: the property-list syntax, the mapping of both formats
// onto the model, the corpus against glyphsLib, and the written file read back.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/compile/compile.h"
#include "core/demo/demo.h"
#include "core/files/files.h"
#include "core/glyphs/glyphs.h"
#include "core/lang/lang.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/open/open.h"
#include "core/project/project.h"
#include "core/sfnt/sfnt.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;
using glyphs::Value;

TEST(GlyphsPlist, ScalarsAndErrors) {
    struct Case {
        const char* text;
        Value::Kind kind;
        const char* as_text;
    };
    const Case cases[] = {
        {"0041", Value::Kind::Text, "0041"}, {"00E9", Value::Kind::Text, "00E9"}, {"nan", Value::Kind::Text, "nan"},
        {"INF", Value::Kind::Text, "INF"},   {"12", Value::Kind::Integer, ""},    {"-3", Value::Kind::Integer, ""},
        {"1.5", Value::Kind::Real, ""},      {"0", Value::Kind::Integer, ""},     {"a.b", Value::Kind::Text, "a.b"},
        {"\"12\"", Value::Kind::Text, "12"}, {"1F600", Value::Kind::Text, "1F600"},
        // Around the plain integers read in place: a sign, leading zeros, the longest and longer.
        {"00", Value::Kind::Text, "00"},     {"-05", Value::Kind::Integer, ""},   {"-", Value::Kind::Text, "-"},
        {"12-3", Value::Kind::Text, "12-3"}, {"123456789012345678", Value::Kind::Integer, ""},
        {"12345678901234567890123", Value::Kind::Real, ""},
    };
    for (const auto& c : cases) {
        auto v = glyphs::parse_plist(c.text);
        ASSERT_TRUE(v) << c.text << ": " << v.error();
        EXPECT_EQ(v->kind, c.kind) << c.text;
        if (c.kind == Value::Kind::Text) {
            EXPECT_EQ(v->text, c.as_text);
        }
    }
    EXPECT_EQ(glyphs::parse_plist("-3")->integer, -3);
    EXPECT_EQ(glyphs::parse_plist("-05")->integer, -5);
    EXPECT_EQ(glyphs::parse_plist("123456789012345678")->integer, 123456789012345678);
    EXPECT_EQ(glyphs::parse_plist("1.5")->real, 1.5);
    // Decimals, read in place up to 15 digits and by the general road past them, give the
    // correctly rounded double either way, the sign of zero included.
    for (const std::string t : {"0.1", "-0.5", "-0.0", "12.345", "0.30000000000000004", "99999.99999", "123456789012345.6",
                                "1234567890123456.7", "-000.1250", "1e-3",
                                // digits past what an integer holds, before or after the point
                                "7777777777777777777.5", "0.8000000000000005000123"}) {
        double expected = 0.0;
        std::from_chars(t.data(), t.data() + t.size(), expected);
        auto v = glyphs::parse_plist(t);
        ASSERT_TRUE(v) << t;
        ASSERT_EQ(v->kind, Value::Kind::Real) << t;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(v->real), std::bit_cast<std::uint64_t>(expected)) << t;
    }

    const std::pair<const char*, const char*> errors[] = {
        {"{a = 1}", "Missing ';' (line 1, column 7)"},
        {"{a 1;}", "Missing '=' (line 1, column 4)"},
        {"(1 2)", "Missing ',' (line 1, column 4)"},
        {"\"abc", "Unterminated string (line 1, column 5)"},
        {"\"a\\qb\"", "Unknown escape code (line 1, column 5)"},
        {"<0a1>", "Data block did not contain valid paired hex digits (line 1, column 6)"},
        {"<0a1b", "Unterminated data block (line 1, column 6)"},
        {"{a = #;}", "Unexpected character '#' (line 1, column 6)"},
        {"{a = 1;", "Missing '}' (line 1, column 8)"},
        // Lines counted from 1, columns in characters (é is two bytes, one column).
        {"{\n  a = 1;\n  b = 2\n}", "Missing ';' (line 4, column 1)"},
        {"{\n  \"é\" = \"à\" x;\n}", "Missing ';' (line 2, column 13)"},
        {"{\n  name = \"été\";\n  x = ;\n}", "Unexpected character ';' (line 3, column 7)"},
        {"(1,2) 3", "Unexpected character '3' (line 1, column 7)"},
    };
    for (const auto& [text, message] : errors) {
        auto v = glyphs::parse_plist(text);
        ASSERT_FALSE(v) << text;
        EXPECT_EQ(v.error().message_in(true), message) << text;
    }
}

TEST(GlyphsPlist, StringsDictsAndDepth) {
    auto v = glyphs::parse_plist("{a = \"x\\\"y\\n\\U00e9\\UD83D\\UDE00\\101\"; b = (1,2,); a = 2; c = <0A ff>; d = {};}");
    ASSERT_TRUE(v) << v.error();
    EXPECT_EQ(v->find("a")->integer, 2);  // the later value wins
    EXPECT_EQ(v->items[0].text, "x\"y\n\xC3\xA9\xF0\x9F\x98\x80" "A");
    EXPECT_EQ(v->find("b")->items.size(), 2u);
    EXPECT_EQ(v->find("c")->text, std::string("\x0a\xff", 2));
    EXPECT_TRUE(v->find("d")->is_dict());
    // Deep nesting fails with a message instead of exhausting the stack.
    const std::string deep(100000, '(');
    EXPECT_FALSE(glyphs::parse_plist(deep));
}

// The tree as text, kinds and values, for comparing two readings.
std::string tree_text(const Value& v) {
    switch (v.kind) {
        case Value::Kind::Text: return "t'" + v.text + "'";
        case Value::Kind::Data: return "d'" + v.text + "'";
        case Value::Kind::Integer: return "i" + std::to_string(v.integer);
        case Value::Kind::Real: return fmt::format("r{:a}", v.real);
        case Value::Kind::Array: {
            std::string out = "(";
            for (const Value& x : v.items) out += tree_text(x) + ",";
            return out + ")";
        }
        case Value::Kind::Dict: {
            std::string out = "{";
            for (std::size_t i = 0; i < v.keys.size(); ++i) out += v.keys[i] + "=" + tree_text(v.items[i]) + ";";
            return out + "}";
        }
    }
    return {};
}

// Lists written without blanks, as nodes and points are, read as the same lists written with
// blanks between their values: the same kinds, values and failures.
TEST(GlyphsPlist, CompactListsReadAsSpacedOnes) {
    const char* const cases[] = {
        "(52,-9,l)", "(0,00,-0,-05,x)", "(1.5,2,c)", "(.5,-.5,1e3)", "(1,2,)", "()", "(,)",
        "(123456789012345678,-123456789012345678,1234567890123456789)", "(12a,a-b,-,-x,l.s,$a:b/c_d)",
        "((1,2),(3,4,ls),(),(5))", "(\"q\",1)", "(<0a>,1)", "({a=1;},2)",
        "{pos = (598,0); nodes = ((1,2,l),(3,4,o)); closed = 1;}",
        "(1,2,l", "(1,2,", "(1,2 3)", "(1,2,l)x", "(1,2;)", "(1,#)",
    };
    auto spaced = [](std::string_view t) {
        std::string out;
        for (char c : t) {
            if (c == ')') out += ' ';
            out += c;
            if (c == '(' || c == ',') out += ' ';
        }
        return out;
    };
    for (const char* text : cases) {
        auto compact = glyphs::parse_plist(text);
        auto wide = glyphs::parse_plist(spaced(text));
        ASSERT_EQ(compact.has_value(), wide.has_value()) << text;
        if (compact) {
            EXPECT_EQ(tree_text(*compact), tree_text(*wide)) << text;
        }
    }
    const std::pair<const char*, const char*> errors[] = {
        {"(1,2,l", "Missing ')' (line 1, column 7)"},
        {"(1,2 3)", "Missing ',' (line 1, column 6)"},
        {"((1,2,l),(3,#))", "Unexpected character '#' (line 1, column 13)"},
        {"{a = (1,2);", "Missing '}' (line 1, column 12)"},
    };
    for (const auto& [text, message] : errors) {
        auto v = glyphs::parse_plist(text);
        ASSERT_FALSE(v) << text;
        EXPECT_EQ(v.error().message_in(true), message) << text;
    }
    // Lists of lists down to the nesting limit and one past it.
    for (const int depth : {510, 511, 512}) {
        const std::string text = std::string(static_cast<std::size_t>(depth), '(') + "1,l" + std::string(static_cast<std::size_t>(depth), ')');
        auto compact = glyphs::parse_plist(text);
        auto wide = glyphs::parse_plist(spaced(text));
        EXPECT_EQ(compact.has_value(), depth < 512) << depth;
        ASSERT_EQ(compact.has_value(), wide.has_value()) << depth;
        if (compact) {
            EXPECT_EQ(tree_text(*compact), tree_text(*wide)) << depth;
        } else {
            EXPECT_TRUE(compact.error().message_in(true).starts_with("parsing failed: 'nesting too deep'")) << compact.error();
        }
    }
}

// A small format 3 font exercising the import rules.
const char* kV3 = R"({
.formatVersion = 3;
axes = ({name = Weight; tag = wght;}, {name = Width; tag = wdth;});
customParameters = ({name = "Variable Font Origin"; value = B;});
familyName = "Test Sans";
properties = ({key = designers; values = ({language = dflt; value = Ann;});}, {key = vendorID; value = "  ABCDEF ";});
metrics = ({type = ascender;}, {type = "x-height";});
fontMaster = (
{id = A; name = Light; axesValues = (100, 100); metricValues = ({pos = 750;}, {pos = 480;});},
{id = B; name = Bold; axesValues = (700, 100); metricValues = ({}, {pos = 520;});}
);
features = ({tag = liga; code = "sub f i by fi;";}, {tag = ss01; disabled = 1; code = "x";});
featurePrefixes = ({name = p; code = "# p";});
glyphs = (
{glyphname = A; unicode = 65; kernRight = A; kernLeft = H; layers = (
  {layerId = A; width = 500; anchors = ({name = top; pos = (250,700);}); shapes = (
    {closed = 1; nodes = ((10,0,o),(20,0,o),(30,10,c),(0,10,l));},
    {closed = 1; nodes = ((0,0,q),(5,5,l));},
    {closed = 0; nodes = ((0,0,l),(5,5,l));}
  );},
  {layerId = X; associatedMasterId = A; attr = {coordinates = (400, 100);}; width = 510;},
  {layerId = Y; associatedMasterId = A; attr = {coordinates = (100, 300);}; width = 520;},
  {layerId = Z; associatedMasterId = A; name = "[300]"; width = 520;}
);},
{glyphname = B; unicode = (66, 98); layers = ({layerId = B; width = 600; shapes = ({ref = A; pos = (10, 0);}, {ref = A; alignment = "-1";});});},
{glyphname = notinorder; layers = ();}
);
instances = ({name = R; axesValues = (400, 100);}, {name = Off; exports = 0;}, {name = V; type = Variable;});
kerningLTR = {A = {"@MMK_L_A" = {"@MMK_R_H" = -20; B = 5;}; "@MMK" = {A = 3;};};};
unitsPerEm = 1000;
versionMajor = -2;
versionMinor = 7;
})";

TEST(GlyphsImport, FormatThreeMapping) {
    auto r = glyphs::import_text(kV3, "/tmp/x/Test.glyphs");
    ASSERT_TRUE(r) << r.error();
    const model::Font& f = *r;
    EXPECT_EQ(f.info.family, "Test Sans");
    EXPECT_EQ(f.info.designer, "Ann");
    EXPECT_EQ(f.info.vendor_id, "ABCD");
    EXPECT_EQ(f.info.version_major, 0);
    EXPECT_EQ(f.info.version_minor, 7);
    // Only wght varies; the default master B comes first and keeps its id.
    ASSERT_EQ(f.axes.size(), 1u);
    EXPECT_EQ(f.axes[0].tag, "wght");
    EXPECT_EQ(f.axes[0].default_, 700);
    ASSERT_EQ(f.masters.size(), 2u);
    EXPECT_EQ(f.masters[0].id, "m02");
    EXPECT_EQ(f.masters[0].location, (model::Location{{"wght", 700}}));
    EXPECT_EQ(f.masters[1].ascender, 750);
    EXPECT_EQ(f.masters[0].ascender, 0);  // an entry without pos is at 0
    EXPECT_EQ(f.masters[0].cap_height, 700);  // a missing metric falls back on its own
    EXPECT_EQ(f.masters[0].x_height, 520);
    EXPECT_EQ(f.masters[1].cap_height, 700);
    ASSERT_EQ(f.instances.size(), 1u);
    EXPECT_EQ(f.instances[0].location, (model::Location{{"wght", 400}}));
    // Kerning names mapped on both sides; a bare "@MMK" stays.
    const auto& k = f.masters[1].kerning;
    EXPECT_EQ(k.at("public.kern1.A").at("public.kern2.H"), -20);
    EXPECT_EQ(k.at("public.kern1.A").at("B"), 5);
    EXPECT_EQ(k.at("@MMK").at("A"), 3);
    EXPECT_EQ(f.groups.at("public.kern1.A"), std::vector<std::string>{"A"});
    EXPECT_EQ(f.groups.at("public.kern2.H"), std::vector<std::string>{"A"});
    EXPECT_EQ(f.features, "# Prefix: p\n# p\nfeature liga {\nsub f i by fi;\n} liga;");

    ASSERT_EQ(f.glyphs.size(), 3u);  // glyphs listed in the file are the order
    const model::Glyph& a = f.glyphs[0];
    EXPECT_EQ(a.unicodes, std::vector<std::uint32_t>{65});
    EXPECT_EQ(f.glyphs[1].unicodes, (std::vector<std::uint32_t>{66, 98}));
    // Master layer, one brace layer (the other names only a non-varying axis), and the
    // filled-in layer of the master without one.
    EXPECT_EQ(a.layer_ids(), (std::vector<std::string>{"m01", "m02", "{wght=100}", "{wght=400}"}));
    EXPECT_EQ(a.layers.at("m02").width, 600);
    const model::Layer& la = a.layers.at("m01");
    ASSERT_EQ(la.contours.size(), 3u);  // the quadratic path is converted, and named
    EXPECT_EQ(la.contours[0].nodes.front().kind, model::NodeKind::Curve);
    EXPECT_EQ(la.contours[0].nodes.front().x, 30);
    EXPECT_EQ(la.contours[0].nodes.back().kind, model::NodeKind::Off);
    ASSERT_EQ(la.contours[1].nodes.size(), 2u);  // its curve node without off-curve nodes: a line
    EXPECT_TRUE(la.contours[1].closed);
    EXPECT_EQ(la.contours[1].nodes[1].x, 5);
    EXPECT_EQ(la.contours[2].nodes.front().kind, model::NodeKind::Move);
    EXPECT_FALSE(la.contours[2].closed);
    ASSERT_EQ(la.anchors.size(), 1u);
    EXPECT_EQ(la.anchors[0].y, 700);
    EXPECT_EQ(f.load_notes.quadratic_paths, std::vector<std::string>{"A (m01)"});
    EXPECT_NE(open::notes_summary(f.load_notes, true).find("A (m01)"), std::string::npos);

    const model::Layer& lb = f.glyphs[1].layers.at("m02");
    ASSERT_EQ(lb.components.size(), 2u);
    EXPECT_EQ(lb.components[0].xform.e, 10);
    EXPECT_FALSE(lb.components[1].aligned);  // "-1" quoted still counts
}

TEST(GlyphsImport, FailuresAndFormatTwo) {
    EXPECT_EQ(glyphs::import_text("{unitsPerEm = 1000;}", "x.glyphs").error().message_in(false), "fichier Glyphs sans master");
    EXPECT_EQ(glyphs::import_text("{fontMaster = ({id = a;});}", "x.glyphs").error().message_in(false), "Pas d’unités par em");
    EXPECT_EQ(glyphs::import_text("{unitsPerEm = 70000;}", "x.glyphs").error().message_in(false), "Unités par em invalides");
    EXPECT_EQ(glyphs::import("/nonexistent/x.glyphs").error().message_in(false),
              "Échec de lecture\u00a0: /nonexistent/x.glyphs\u00a0: dossier ou fichier introuvable");
    {
        EXPECT_EQ(glyphs::import_text("{unitsPerEm = 70000;}", "x.glyphs").error().message_in(true), "Invalid upem");
        EXPECT_EQ(glyphs::import("/nonexistent/x.glyphs").error().message_in(true), "IO failure: /nonexistent/x.glyphs: folder or file not found");
    }

    const char* v2 = R"({
customParameters = ({name = Axes; value = ({Name = Weight; Tag = wght;});}, {name = vendorID; value = "   ";});
fontMaster = ({id = M1; weightValue = 100; ascender = 700;}, {id = M2; weightValue = 900;});
glyphs = ({glyphname = A; unicode = "0041,00C0,ZZ"; layers = (
  {layerId = M1; width = 500; paths = ({closed = 1; nodes = ("0 0 LINE", "10 0 OFFCURVE", "20 0 OFFCURVE", "30 30 CURVE SMOOTH {name = x;}");});
   components = ({name = B; transform = "{1, 0, 0, 1, 5, 6}";}); anchors = ({name = top; position = "{3, 4}";});},
  {layerId = L3; associatedMasterId = M1; name = "Mid {500}"; width = 550;},
  {layerId = L4; associatedMasterId = M1; name = "Bold [300]"; width = 560;}
);}, {glyphname = B; unicode = 1234;});
instances = ({name = Mid; interpolationWeight = 500;});
kerning = {M1 = {"@MMK_L_A" = {B = -5;};};};
unitsPerEm = 1000;
})";
    auto r = glyphs::import_text(v2, "/fonts/Demo Sans.glyphs");
    ASSERT_TRUE(r) << r.error();
    const model::Font& f = *r;
    EXPECT_EQ(f.info.family, "Demo Sans");
    EXPECT_EQ(f.info.vendor_id, "NONE");
    ASSERT_EQ(f.axes.size(), 1u);
    EXPECT_EQ(f.masters[0].ascender, 700);
    EXPECT_EQ(f.glyphs[0].unicodes, (std::vector<std::uint32_t>{0x41, 0xC0}));
    EXPECT_EQ(f.glyphs[1].unicodes, (std::vector<std::uint32_t>{0x1234}));
    EXPECT_EQ(f.load_notes.lost_code_points, std::vector<std::string>{"A: ZZ"});
    EXPECT_EQ(f.glyphs[0].layer_ids(), (std::vector<std::string>{"m01", "m02", "{wght=500}"}));
    const model::Layer& l = f.glyphs[0].layers.at("m01");
    ASSERT_EQ(l.contours.size(), 1u);
    EXPECT_EQ(l.contours[0].nodes[3].kind, model::NodeKind::Curve);
    EXPECT_TRUE(l.contours[0].nodes[3].smooth);
    EXPECT_EQ(l.components[0].xform, (geom::Affine{1, 0, 0, 1, 5, 6}));
    EXPECT_EQ(l.anchors[0].x, 3);
    EXPECT_EQ(f.instances[0].location.at("wght"), 500);
    EXPECT_EQ(f.masters[0].kerning.at("public.kern1.A").at("B"), -5);
}

// A damaged real file says where reading stopped, whichever road read it (one worker, or the
// glyph list split over several).
TEST(GlyphsImport, DamagedFilesSayWhere) {
    auto text = files::read_text(test::corpus_dir() / "mulish" / "Mulish.glyphs");
    ASSERT_TRUE(text);
    auto line_of = [&](const std::string& t, std::size_t at) {
        return static_cast<std::size_t>(std::count(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(at), '\n')) + 1;
    };
    // Cut in the middle of the glyph list; the '=' of a line deep in it taken out; a byte of a
    // key flipped to one that starts no value.
    const std::size_t middle = text->find("glyphname", text->size() / 2);
    ASSERT_NE(middle, std::string::npos);
    std::string cut = text->substr(0, middle);
    std::string no_equals = *text;
    const std::size_t eq = no_equals.find(" = ", middle);
    no_equals.erase(eq + 1, 2);
    std::string flipped = *text;
    const std::size_t key = flipped.find("width = ", middle);
    flipped[key + 8] = '#';
    struct Case {
        const char* what;
        const std::string* text;
        std::string message;
    };
    const Case cases[] = {
        {"truncated", &cut, fmt::format("(line {}, column", line_of(cut, cut.size()))},
        {"no '='", &no_equals, fmt::format("Missing '=' (line {}, column", line_of(no_equals, eq))},
        {"flipped", &flipped, fmt::format("Unexpected character '#' (line {}, column", line_of(flipped, key))},
    };
    for (const Case& c : cases)
        for (unsigned workers : {1u, 4u}) {
            auto font = glyphs::import_text(*c.text, "Mulish.glyphs", workers);
            ASSERT_FALSE(font) << c.what;
            EXPECT_TRUE(font.error().message_in(true).starts_with("Unable to parse Mulish.glyphs: ")) << font.error();
            EXPECT_NE(font.error().message_in(true).find(c.message), std::string::npos) << c.what << ": " << font.error();
        }
}

TEST(GlyphsWrite, ValueForms) {
    EXPECT_EQ(glyphs::quote("A"), "A");
    EXPECT_EQ(glyphs::quote("1"), "\"1\"");
    EXPECT_EQ(glyphs::quote("a b"), "\"a b\"");
    EXPECT_EQ(glyphs::quote("é"), "\"é\"");
    EXPECT_EQ(glyphs::quote(""), "\"\"");
    EXPECT_EQ(glyphs::quote("a\"\\\n"), "\"a\\\"\\\\\\n\"");
    EXPECT_EQ(glyphs::number(600.0000004), "600");
    EXPECT_EQ(glyphs::number(12.3456), "12.346");
    EXPECT_EQ(glyphs::number(12.5), "12.5");
    EXPECT_EQ(glyphs::number(-0.0004), "-0");
    EXPECT_EQ(glyphs::number(2.0004), "2");
    EXPECT_EQ(glyphs::number(-2.5), "-2.5");
    EXPECT_EQ(glyphs::number(1e30), "9223372036854775807");
    EXPECT_EQ(glyphs::number(std::nan("")), "0");
}

// Feature files included from a .glyphs file's code stay included, read from the file's own
// folder when the font is built.
TEST(GlyphsImport, FeatureIncludesResolveBesideTheFile) {
    test::TempDir dir;
    model::Font font = demo::font();
    font.features = "include(extra.fea);\n";
    const fs::path path = dir / "x.glyphs";
    ASSERT_TRUE(glyphs::write(font, path));
    test::write_file(dir / "extra.fea", "languagesystem latn dflt;");
    const auto back = glyphs::import(path.string());
    ASSERT_TRUE(back) << back.error();
    EXPECT_NE(back->features.find("include(extra.fea);"), std::string::npos) << back->features;
    EXPECT_EQ(back->features.find("languagesystem latn dflt;"), std::string::npos) << back->features;
    EXPECT_EQ(fs::path(back->include_folder), fs::canonical(dir.path()));
    EXPECT_TRUE(back->load_notes.unread_includes.empty());
}

// Writes, reads back and compares what the format carries.
void expect_round_trip(const model::Font& font) {
    test::TempDir dir;
    const fs::path path = dir / "out.glyphs";
    auto w = glyphs::write(font, path);
    ASSERT_TRUE(w) << w.error();
    auto back = glyphs::import(path.string());
    ASSERT_TRUE(back) << back.error();
    const model::Font& b = *back;
    EXPECT_EQ(b.info.family, font.info.family);
    EXPECT_EQ(b.info.upm, font.info.upm);
    ASSERT_EQ(b.masters.size(), font.masters.size());
    ASSERT_EQ(b.axes.size(), font.axes.size());
    for (std::size_t i = 0; i < font.axes.size(); ++i) {
        EXPECT_EQ(b.axes[i].tag, font.axes[i].tag);
        EXPECT_EQ(b.axes[i].map, font.axes[i].map);
    }
    for (std::size_t i = 0; i < font.masters.size(); ++i) {
        EXPECT_EQ(b.masters[i].location, font.masters[i].location);
        EXPECT_EQ(b.masters[i].kerning, font.masters[i].kerning);
        EXPECT_EQ(b.masters[i].ascender, font.masters[i].ascender);
    }
    ASSERT_EQ(b.instances.size(), font.instances.size());
    ASSERT_EQ(b.glyphs.size(), font.glyphs.size());
    std::map<std::string, std::vector<std::string>> kern_groups;
    for (const auto& [name, members] : font.groups)
        if (name.starts_with(model::KERN1_PREFIX) || name.starts_with(model::KERN2_PREFIX)) kern_groups[name] = members;
    const std::map<std::string, std::vector<std::string>> back_groups(b.groups.begin(), b.groups.end());
    EXPECT_EQ(back_groups, kern_groups);
    // The master ids are given anew in order; the original ones map onto them.
    for (std::size_t gi = 0; gi < font.glyphs.size(); ++gi) {
        const auto& g = font.glyphs[gi];
        const auto& h = b.glyphs[gi];
        EXPECT_EQ(h.name, g.name);
        EXPECT_EQ(h.unicodes, g.unicodes) << g.name;
        EXPECT_EQ(h.export_, g.export_);
        for (std::size_t mi = 0; mi < font.masters.size(); ++mi) {
            auto it = g.layers.find(font.masters[mi].id);
            if (it == g.layers.end()) continue;
            const model::Layer& x = it->second;
            const model::Layer& y = h.layers.at(b.masters[mi].id);
            EXPECT_NEAR(y.width, x.width, 1e-3) << g.name;
            EXPECT_EQ(y.anchors.size(), x.anchors.size()) << g.name;
            ASSERT_EQ(y.components.size(), x.components.size()) << g.name;
            for (std::size_t c = 0; c < x.components.size(); ++c) {
                EXPECT_EQ(y.components[c].base, x.components[c].base);
                const auto& p = x.components[c].xform;
                const auto& q = y.components[c].xform;
                const double want[] = {p.a, p.b, p.c, p.d, p.e, p.f}, got[] = {q.a, q.b, q.c, q.d, q.e, q.f};
                for (int k = 0; k < 6; ++k) EXPECT_NEAR(got[k], want[k], 1e-3) << g.name << " " << k;
            }
            ASSERT_EQ(y.contours.size(), x.contours.size()) << g.name;
            for (std::size_t c = 0; c < x.contours.size(); ++c) {
                ASSERT_EQ(y.contours[c].nodes.size(), x.contours[c].nodes.size()) << g.name;
                for (std::size_t n = 0; n < x.contours[c].nodes.size(); ++n) {
                    EXPECT_NEAR(y.contours[c].nodes[n].x, x.contours[c].nodes[n].x, 1e-3);
                    EXPECT_NEAR(y.contours[c].nodes[n].y, x.contours[c].nodes[n].y, 1e-3);
                }
            }
        }
    }
    // glyphsLib reads the file without error.
    auto run = test::run_program({"/usr/bin/python3", "-c", "import sys, glyphsLib; f = glyphsLib.GSFont(sys.argv[1]); print(len(f.glyphs))",
                                  path.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, std::to_string(font.glyphs.size()) + "\n");
}

TEST(GlyphsWrite, DemoFontRoundTrip) {
    model::Font font = demo::font();
    font.glyphs[0].unicodes = {0x20, 0xA0};  // several code points survive
    if (!font.axes.empty()) font.axes[0].map = {{400, 80}, {700, 150}};
    expect_round_trip(font);
}

// Readers of the format leave out an axis that the font's axis mappings do not list: where one
// axis is mapped, an unmapped one is written with its user values as its design values, and
// glyphsLib's designspace of the file has both axes with their ranges.
TEST(GlyphsWrite, UnmappedAxisKeptBesideAMappedOne) {
    model::Font font = demo::font();
    font.axes[0].map = {{400, 80}, {700, 150}};
    font.axes.push_back(model::Axis{"wdth", "Width", 75, 100, 100, {}});
    for (model::Master& m : font.masters) m.location["wdth"] = 100;
    font.masters.back().location["wdth"] = 75;
    for (model::Instance& i : font.instances) i.location["wdth"] = 100;
    expect_round_trip(font);
    test::TempDir dir;
    const fs::path path = dir / "two-axes.glyphs";
    ASSERT_TRUE(glyphs::write(font, path));
    auto run = test::run_program({"/usr/bin/python3", "-c",
                                  "import sys, glyphsLib\n"
                                  "ds = glyphsLib.to_designspace(glyphsLib.GSFont(sys.argv[1]))\n"
                                  "for a in ds.axes: print(a.tag, a.minimum, a.default, a.maximum, a.map)",
                                  path.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "wght 400.0 400.0 700.0 [(400.0, 80), (700.0, 150)]\n"
                       "wdth 75.0 100.0 100.0 []\n");
}

// The feature code read back from the writer's file and written again is the same text: the
// prefix the writer stores it in is named once, not once more at every round trip.
TEST(GlyphsWrite, FeatureCodeStaysTheSameOverRoundTrips) {
    test::TempDir dir;
    model::Font font = demo::font();
    font.features = "languagesystem DFLT dflt;\nfeature liga { sub f i by fi; } liga;\n";
    std::string previous;
    for (int round = 0; round < 3; ++round) {
        const auto path = dir.path() / ("round" + std::to_string(round) + ".glyphs");
        ASSERT_TRUE(glyphs::write(font, path));
        auto read = glyphs::import(path.string());
        ASSERT_TRUE(read) << read.error();
        EXPECT_NE(read->features.find("sub f i by fi;"), std::string::npos) << read->features;
        if (round > 0) {
            EXPECT_EQ(read->features, previous) << "round " << round;
        }
        previous = read->features;
        font = std::move(*read);
    }
}

TEST(GlyphsWrite, FailureLeavesTheOldFile) {
    test::TempDir dir;
    EXPECT_FALSE(glyphs::write(demo::font(), dir / "missing" / "x.glyphs"));
    const fs::path path = dir / "x.glyphs";
    test::write_file(path, "old");
    ASSERT_TRUE(glyphs::write(demo::font(), path));
    EXPECT_NE(fs::file_size(path), 3u);
    for (const auto& e : fs::directory_iterator(dir.path())) EXPECT_FALSE(e.path().string().ends_with(".tmp"));
}

// --- reading glyphs side by side ---

// The same text read on the calling thread alone and on several threads: the same font (its
// whole project text), the same notes in the same order, or the same message.
// The glyph list read one element at a time, on one thread and on several, gives what the
// whole tree read first gives.
void expect_same_reading(std::string_view text, const char* what, bool reads) {
    auto whole = glyphs::import_text_whole(text, "/fonts/Side.glyphs", 1);
    ASSERT_EQ(whole.has_value(), reads) << what << ": " << (whole ? "" : whole.error().message_in(false));
    for (const unsigned workers : {1u, 4u}) {
        auto split = glyphs::import_text(text, "/fonts/Side.glyphs", workers);
        ASSERT_EQ(split.has_value(), reads) << what << ", " << workers << ": " << (split ? "" : split.error().message_in(false));
        if (!reads) {
            EXPECT_EQ(split.error().message_in(false), whole.error().message_in(false)) << what << ", " << workers;
            continue;
        }
        EXPECT_EQ(project::to_json(*split).value(), project::to_json(*whole).value()) << what << ", " << workers;
        EXPECT_EQ(split->load_notes.quadratic_paths, whole->load_notes.quadratic_paths) << what << ", " << workers;
        EXPECT_EQ(split->load_notes.lost_code_points, whole->load_notes.lost_code_points) << what << ", " << workers;
    }
}

TEST(GlyphsImport, ThreadsReadAsOne) {
    // Quadratic paths and unreadable code points in several glyphs, so that the order of the
    // notes shows; a note whose text holds brackets, commas and escaped quotes; an aligned
    // component; a trailing comma.
    const std::string glyphs_list = R"(
{glyphname = A; unicode = 65; layers = ({layerId = M1; width = 500; shapes = ({closed = 1; nodes = ((0,0,l),(100,0,l),(100,100,l));});});},
{glyphname = B; unicode = 1114112; layers = ({layerId = M1; width = 400; shapes = ({closed = 1; nodes = ((0,0,l),(50,50,q),(100,0,l));});});},
{glyphname = C; note = "x, (y} \"z\" { \\"; layers = ({layerId = M1; width = 300; shapes = ({ref = A;}, {ref = B; pos = (500,0);});});},
{glyphname = D; unicode = (68, 55296); layers = ({layerId = M1; shapes = ({closed = 0; nodes = ((1,1,q),(2,2,q));});});},
{glyphname = 7; layers = ({layerId = M1; width = 7;});},
(not, a, glyph),
)";
    auto file = [](const std::string& list, const std::string& tail = "unitsPerEm = 1000;") {
        return "{\n.formatVersion = 3;\nfontMaster = ({id = M1;});\nglyphs = (" + list + ");\n" + tail + "\n}";
    };
    auto replaced = [&](std::string from, const std::string& to) {
        std::string list = glyphs_list;
        list.replace(list.find(from), from.size(), to);
        return list;
    };
    const std::string good = file(glyphs_list);
    const std::string kerning = "kerningLTR = {M1 = {A = {B = -20; \"@MMK_R_x\" = 5;}; \"@MMK_L_y\" = {C = 3;};};};\n";
    const std::string unconvertible =
        file(replaced("(1,1,q)", "(1,1,zz)") + "{glyphname = E; layers = ({layerId = M1; shapes = ({nodes = ((0,0,yy));});});}");
    {
        auto font = glyphs::import_text(good, "x.glyphs", 4);
        ASSERT_TRUE(font) << font.error();
        EXPECT_EQ(font->load_notes.quadratic_paths, (std::vector<std::string>{"B (m01)", "D (m01)"}));
        EXPECT_EQ(font->load_notes.lost_code_points, (std::vector<std::string>{"B: 1114112", "D: 55296"}));
    }
    const struct {
        const char* what;
        std::string text;
        bool reads;
    } cases[] = {
        {"plain", good, true},
        {"empty list", file(""), true},
        {"a later duplicate takes the earlier one's place", file(glyphs_list + "{glyphname = A; layers = ({layerId = M1; width = 9;});}"), true},
        {"a second list replaces the first", file(glyphs_list, "glyphs = ({glyphname = Z;});\nunitsPerEm = 1000;"), true},
        {"missing ';' in a glyph, and a fault after the list",
         file(replaced("unicode = 1114112;", "unicode = 1114112"), "unitsPerEm = 1000"), false},
        {"empty element", file(replaced("},\n(not", "},,\n(not")), false},
        {"stray closing brace", file(replaced("width = 7;}", "width = 7;}}")), false},
        {"unterminated string", file(replaced("{ \\\\\";", "{ \\\\;")), false},
        {"bad escape", file(replaced("\\\"z", "\\qz")), false},
        {"nesting too deep", file(replaced("(not, a, glyph)", std::string(600, '(') + std::string(600, ')'))), false},
        {"two glyphs that do not convert", unconvertible, false},
        {"no list end", "{\nfontMaster = ({id = M1;});\nglyphs = (" + glyphs_list, false},
        // The kerning dictionary is read apart from the rest on the threads.
        {"kerning", file(glyphs_list, kerning + "unitsPerEm = 1000;"), true},
        {"a second kerning dictionary replaces the first",
         file(glyphs_list, kerning + "kerningLTR = {M1 = {A = {C = 7;};};};\nunitsPerEm = 1000;"), true},
        {"a kerning dictionary that does not read", file(glyphs_list, "kerningLTR = {M1 = {A = {B = -20}};};\nunitsPerEm = 1000;"),
         false},
    };
    for (const auto& c : cases) expect_same_reading(c.text, c.what, c.reads);
    {
        auto font = glyphs::import_text(file(glyphs_list, kerning + "unitsPerEm = 1000;"), "x.glyphs", 4);
        ASSERT_TRUE(font) << font.error();
        EXPECT_EQ(font->masters[0].kerning.at("A").at("public.kern2.x"), 5);
        EXPECT_EQ(font->masters[0].kerning.at("public.kern1.y").at("C"), 3);
    }
    {
        // Messages made on worker threads speak the caller's language.
        expect_same_reading(unconvertible, "in English", false);
        EXPECT_EQ(glyphs::import_text(unconvertible, "x.glyphs", 4).error().message_in(true), "glyph “D”: Invalid value: zz");
    }
    for (const char* corpus : {"mulish/Mulish.glyphs", "signika/Signika.glyphs"}) {
        const fs::path path = test::corpus_dir() / corpus;
        if (!fs::exists(path)) continue;
        expect_same_reading(test::read_file(path), corpus, true);
    }
}

// A glyph's alignment flags come from its own dictionary: the same whether they are read from
// it alone (every name given once) or from the table of the whole list (a name given twice).
TEST(GlyphsImport, AlignmentFlagsReadAloneAsFromTheWholeList) {
    const std::string list = R"(
{glyphname = A; layers = ({layerId = M1; width = 500; shapes = ({closed = 1; nodes = ((0,0,l),(500,0,l),(500,700,l));});});},
{glyphname = B; layers = ({layerId = M1; width = 300; shapes = ({closed = 1; nodes = ((0,0,l),(300,0,l),(300,300,l));});});},
{glyphname = C; layers = ({layerId = M1; width = 500; shapes = ({ref = A;}, {ref = B; pos = (10,0); alignment = -1;}, {ref = B; pos = (20,0);});});},
{glyphname = D; layers = (
  {layerId = M1; width = 500; shapes = ({ref = B;}, {ref = A; pos = (5,5);});},
  {layerId = M1; width = 500; shapes = ({ref = A;}, {ref = B; pos = (5,5); alignment = -1;}, {ref = 5;});},
  {layerId = M1; width = 500; shapes = ({ref = A;}, {ref = B; pos = (5,5); alignment = -1;});}
);},
{glyphname = E; layers = (
  {layerId = "7"; width = 500; components = ({name = A;}, {name = B; disableAlignment = 1;});},
  {layerId = 7; width = 500; components = ({name = A;}, {ref = B; disableAlignment = 1;});},
  {layerId = M1; width = 500; components = ({name = A;}, {name = B;}, {name = B;});}
);},
{glyphname = F; layers = ({layerId = M1; width = 500; shapes = ({ref = A;}, {ref = C;});}, {layerId = M1; shapes = ({ref = A;}, {ref = B;});});},
{glyphname = 123; layers = ({layerId = M1; width = 500; shapes = ({ref = A;}, {ref = B; pos = (1,1);});});},
)";
    auto file = [](const std::string& glyphs) {
        return "{\n.formatVersion = 3;\nfontMaster = ({id = M1;}, {id = 7;});\nglyphs = (" + glyphs + ");\nunitsPerEm = 1000;\n}";
    };
    // A glyph given twice (the same both times) sends the whole list through the table.
    const std::string twice = "{glyphname = Z; layers = ({layerId = M1; width = 1;});},\n";
    auto alone = glyphs::import_text_whole(file(twice + list), "x.glyphs", 1);
    auto table = glyphs::import_text_whole(file(twice + list + twice), "x.glyphs", 1);
    ASSERT_TRUE(alone) << alone.error();
    ASSERT_TRUE(table) << table.error();
    EXPECT_EQ(project::to_json(*alone).value(), project::to_json(*table).value());
    // The flags are read at all: kept where placing moves nothing, cleared by `alignment = -1`.
    const auto& c = alone->glyph("C")->layers.at("m01").components;
    ASSERT_EQ(c.size(), 3u);
    EXPECT_TRUE(c[0].aligned);
    EXPECT_FALSE(c[1].aligned);
    EXPECT_TRUE(c[2].aligned);
    const auto& d = alone->glyph("D")->layers.at("m01").components;
    ASSERT_EQ(d.size(), 2u);
    EXPECT_TRUE(d[0].aligned);
    EXPECT_FALSE(d[1].aligned);
    for (const unsigned workers : {1u, 4u}) {
        auto split = glyphs::import_text(file(twice + list), "x.glyphs", workers);
        ASSERT_TRUE(split) << split.error();
        EXPECT_EQ(project::to_json(*split).value(), project::to_json(*alone).value()) << workers;
    }
}

// The import takes the aligned flag off where placing would move a component; a repair made
// afterwards on opening can still let one move (here a contour of unreadable points is dropped,
// and the composite of a base and a mark takes the base's width): it is placed.
TEST(GlyphsImport, RepairsOnOpeningCanMoveAlignedComponents) {
    const std::string text = R"({
.formatVersion = 3;
fontMaster = ({id = M1;});
glyphs = (
{glyphname = A; layers = ({layerId = M1; width = 500; shapes = ({closed = 1; nodes = ((0,0,l),(500,0,l),(500,700,l));});});},
{glyphname = acute; layers = ({layerId = M1; width = 0; shapes = ({closed = 1; nodes = ((0,0,l),(50,0,l),(50,50,l));});});},
{glyphname = Aacute; layers = ({layerId = M1; width = 123; shapes = ({closed = 1; nodes = ((nan,nan,l));}, {ref = A;}, {ref = acute;});});}
);
unitsPerEm = 1000;
})";
    for (const unsigned workers : {1u, 4u}) {
        auto font = glyphs::import_text(text, "x.glyphs", workers);
        ASSERT_TRUE(font) << font.error();
        EXPECT_GT(font->load_notes.repaired, 0u) << workers;
        const model::Layer& layer = font->glyph("Aacute")->layers.at("m01");
        EXPECT_TRUE(layer.contours.empty()) << workers;
        ASSERT_EQ(layer.components.size(), 2u) << workers;
        EXPECT_TRUE(layer.components[0].aligned && layer.components[1].aligned) << workers;
        EXPECT_EQ(layer.width, 500.0) << workers;
    }
}

TEST(GlyphsImport, PackageFilesReadSideBySide) {
    test::TempDir dir;
    const fs::path package = dir / "Side.glyphspackage";
    fs::create_directories(package / "glyphs");
    test::write_file(package / "fontinfo.plist", "{\n.formatVersion = 3;\nfontMaster = ({id = M1;});\nunitsPerEm = 1000;\n}");
    for (int i = 0; i < 40; ++i)
        test::write_file(package / "glyphs" / fmt::format("g{:02}.glyph", i),
                         fmt::format("{{glyphname = g{:02}; unicode = {}; layers = ({{layerId = M1; width = {};}});}}", i, 0x100 + i, i));
    auto one = glyphs::import(package.string(), 1);
    auto many = glyphs::import(package.string(), 4);
    ASSERT_TRUE(one) << one.error();
    ASSERT_TRUE(many) << many.error();
    EXPECT_EQ(project::to_json(*many).value(), project::to_json(*one).value());
    // Of two damaged files, the first in name order is the one named, whatever thread reads it.
    test::write_file(package / "glyphs" / "g05.glyph", "{glyphname = g05");
    test::write_file(package / "glyphs" / "g30.glyph", "{glyphname = g30;");
    one = glyphs::import(package.string(), 1);
    many = glyphs::import(package.string(), 4);
    ASSERT_FALSE(one);
    EXPECT_NE(one.error().message_in(false).find("g05.glyph"), std::string::npos) << one.error();
    ASSERT_FALSE(many);
    EXPECT_EQ(many.error().message_in(false), one.error().message_in(false));
}

// A package reads as the file holding the same glyphs in the order its list gives, kerning
// included; a name given twice reads as the file reads it (the last dictionary, at the first
// place).
TEST(GlyphsImport, PackageReadsAsItsFile) {
    test::TempDir dir;
    const std::string info_body =
        ".formatVersion = 3;\nfontMaster = ({id = M1;});\nkerningLTR = {M1 = {g01 = {g02 = -30;};};};\nunitsPerEm = 1000;\n";
    auto glyph = [](int i, int width) {
        return fmt::format("{{glyphname = g{:02}; unicode = {}; layers = ({{layerId = M1; width = {}; shapes = ({{closed = 1; "
                           "nodes = ((0,0,l),({},0,l),(0,{},l));}});}});}}",
                           i, 0x100 + i, width, width, width);
    };
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> files;  // glyph number and width, one file each in name order
        std::vector<int> order;                  // the order list, empty for none
        std::vector<int> file_order;             // the same glyphs as the .glyphs file lists them
        bool junk_first = false;                 // a first file that holds no glyph
    };
    const Case cases[] = {
        {"listed order", {{1, 100}, {2, 200}, {3, 300}}, {3, 1, 2}, {3, 1, 2}},
        {"no list", {{1, 100}, {2, 200}, {3, 300}}, {}, {1, 2, 3}},
        {"a name twice", {{1, 100}, {2, 200}, {1, 150}}, {}, {1, 2, 1}},
        {"no glyph, then a name twice", {{1, 100}, {2, 200}, {1, 150}}, {}, {1, 2, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path package = dir / (std::string(c.name) + ".glyphspackage");
        fs::create_directories(package / "glyphs");
        test::write_file(package / "fontinfo.plist", "{\n" + info_body + "}");
        std::map<int, std::vector<int>> widths;  // glyph number → widths in file order
        for (std::size_t k = 0; k < c.files.size(); ++k) {
            test::write_file(package / "glyphs" / fmt::format("f{}.glyph", k), glyph(c.files[k].first, c.files[k].second));
            widths[c.files[k].first].push_back(c.files[k].second);
        }
        if (!c.order.empty()) {
            std::string list = "(";
            for (int g : c.order) list += fmt::format("g{:02},", g);
            test::write_file(package / "order.plist", list + ")");
        }
        std::string glyph_list;
        if (c.junk_first) {
            test::write_file(package / "glyphs" / "e.glyph", "(not, a, glyph)");
            glyph_list = "(not, a, glyph),\n";
        }
        std::map<int, std::size_t> used;
        for (int g : c.file_order) glyph_list += glyph(g, widths[g][used[g]++]) + ",\n";
        const fs::path file = dir / (std::string(c.name) + ".glyphs");
        test::write_file(file, "{\n" + info_body + "glyphs = (\n" + glyph_list + ");\n}");
        auto from_package = glyphs::import(package.string());
        auto from_file = glyphs::import(file.string());
        ASSERT_TRUE(from_package) << from_package.error();
        ASSERT_TRUE(from_file) << from_file.error();
        from_package->info.family = from_file->info.family;  // named after the file
        EXPECT_EQ(project::to_json(*from_package).value(), project::to_json(*from_file).value());
        EXPECT_EQ(from_package->masters.at(0).kerning.at("g01").at("g02"), -30);
    }
}

// --- the corpus against glyphsLib ---

struct Facts {
    std::map<std::string, long> counts;
    std::vector<std::string> paths;
};

Facts glyphslib_facts(const fs::path& file, int step) {
    const fs::path script = fs::path(QUILLERY_SOURCE_DIR) / "tests" / "support" / "glyphslib_facts.py";
    auto run = test::run_program({"/usr/bin/python3", script.string(), file.string(), std::to_string(step)});
    Facts f;
    std::istringstream in(run.out);
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with("path ")) f.paths.push_back(line);
        else {
            std::istringstream w(line);
            std::string k;
            long v = 0;
            w >> k >> v;
            f.counts[k] = v;
        }
    }
    return f;
}

std::string our_path_line(const model::Glyph& g, const std::string& key, const model::Contour& c) {
    std::string s = "path " + g.name + " " + key + " " + (c.closed ? "1" : "0") + " ";
    bool first = true;
    for (const auto& n : c.nodes) {
        const char* t = n.kind == model::NodeKind::Off ? "o" : n.kind == model::NodeKind::Curve ? "c" : "l";
        auto num = [](double v) {
            std::ostringstream o;
            o << v;
            std::string x = o.str();
            return x;
        };
        s += (first ? "" : " ") + num(n.x) + " " + num(n.y) + " " + t;
        first = false;
    }
    return s;
}

// Python prints whole floats as "52" for ints and "52.0" for floats; normalise both.
std::string normalise(std::string line) {
    std::string out;
    std::istringstream w(line);
    std::string tok;
    while (w >> tok) {
        if (tok.size() > 2 && tok.ends_with(".0")) tok.resize(tok.size() - 2);
        out += (out.empty() ? "" : " ") + tok;
    }
    return out;
}

class GlyphsCorpus : public ::testing::TestWithParam<const char*> {};

TEST_P(GlyphsCorpus, MatchesGlyphsLib) {
    const fs::path file = test::corpus_dir() / GetParam();
    if (!fs::exists(file) || !fs::exists("/usr/bin/python3")) GTEST_SKIP() << "corpus or python missing";
    const int step = 40;
    Facts facts = glyphslib_facts(file, step);
    ASSERT_FALSE(facts.counts.empty());
    auto r = glyphs::import(file.string());
    ASSERT_TRUE(r) << r.error();
    const model::Font& f = *r;
    long kerning = 0, anchors = 0;
    for (const auto& m : f.masters)
        for (const auto& [first, row] : m.kerning) kerning += static_cast<long>(row.size());
    for (const auto& g : f.glyphs)
        for (const auto& [key, layer] : g.layers)
            if (!key.starts_with("{")) anchors += static_cast<long>(layer.anchors.size());
    EXPECT_EQ(static_cast<long>(f.glyphs.size()), facts.counts["glyphs"]);
    EXPECT_EQ(static_cast<long>(f.masters.size()), facts.counts["masters"]);
    EXPECT_EQ(static_cast<long>(f.instances.size()), facts.counts["instances"]);
    EXPECT_EQ(static_cast<long>(f.axes.size()), facts.counts["axes"]);
    EXPECT_EQ(kerning, facts.counts["kerning"]);
    EXPECT_EQ(anchors, facts.counts["anchors"]);

    std::vector<std::string> ours;
    for (std::size_t gi = 0; gi < f.glyphs.size(); gi += step) {
        const auto& g = f.glyphs[gi];
        for (std::size_t mi = 1; mi <= f.masters.size(); ++mi) {
            char id[8];
            std::snprintf(id, sizeof id, "m%02zu", mi);
            auto it = g.layers.find(id);
            if (it == g.layers.end()) continue;
            for (const auto& c : it->second.contours) ours.push_back(normalise(our_path_line(g, id, c)));
        }
    }
    std::vector<std::string> theirs;
    for (const auto& p : facts.paths) theirs.push_back(normalise(p));
    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(ours, theirs);
}

INSTANTIATE_TEST_SUITE_P(Corpus, GlyphsCorpus,
                         ::testing::Values("signika/Signika.glyphs", "mulish/Mulish.glyphs", "mulish/Mulish-Italic.glyphs"));

// A format 3 family of masters on wght (named `names`, at 100, 200, … in file order, ids M1,
// M2, …), one glyph drawn wider in each, and the instances given as text.
std::string glyphs_family_fixture(const std::vector<std::string>& names, const std::string& font_parameters,
                                  const std::string& instances) {
    std::string masters, layers;
    for (std::size_t i = 0; i < names.size(); ++i) {
        masters += fmt::format("{{id = M{}; name = \"{}\"; axesValues = ({});}},\n", i + 1, names[i], 100 * (i + 1));
        layers += fmt::format("{{layerId = M{}; width = {}; shapes = ({{closed = 1; nodes = ((0,0,l),({},0,l),(0,700,l));}});}},\n",
                              i + 1, 300 + 10 * i, 100 + 10 * i);
    }
    return fmt::format(".formatVersion = 3;\naxes = ({{name = Weight; tag = wght;}});\ncustomParameters = ({});\n"
                       "familyName = Fam;\nfontMaster = ({});\nglyphs = ({{glyphname = a; unicode = 97; layers = ({});}});\n"
                       "instances = ({});\nunitsPerEm = 1000;\n",
                       font_parameters, masters, layers, instances);
}

// The variable font's default master: the one "Variable Font Origin" names, on the font or on
// its variable export setting; else the master whose name is the style all masters share; else
// the first (as glyphsLib chooses).
TEST(GlyphsImport, DefaultMasterOfTheVariableFont) {
    const std::vector<std::string> thin_regular_bold{"Thin", "Regular", "Bold"};
    auto origin = [](const char* id) { return fmt::format("{{name = \"Variable Font Origin\"; value = {};}}", id); };
    auto variable_export = [&](const char* id) {
        return fmt::format("{{name = Regular; type = variable; customParameters = ({});}}", id ? origin(id) : "");
    };
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::string font_parameters, instances;
        const char* first;  // the model id of the default master
        double default_;
    };
    const Case cases[] = {
        {"named by the variable export only", thin_regular_bold, "", variable_export("M3"), "m03", 300},
        {"named by the font", thin_regular_bold, origin("M1"), "", "m01", 100},
        {"the export's choice over the font's", thin_regular_bold, origin("M1"), variable_export("M3"), "m03", 300},
        {"named by neither: the Regular", thin_regular_bold, "", variable_export(nullptr), "m02", 200},
        {"an origin naming no master: the Regular", thin_regular_bold, origin("X9"), "", "m02", 200},
        {"the shared style", {"Condensed Thin", "Condensed", "Condensed Bold"}, "", "", "m02", 200},
        {"the shared style with its Regular", {"Condensed Thin", "Condensed Regular", "Condensed Bold"}, "", "", "m02", 200},
        {"widths around a Regular", {"ExtraLight Ultra Condensed", "Condensed Regular", "Regular", "Expanded Regular"}, "", "",
         "m03", 300},
        {"no Regular at all: the first", {"Light", "Bold"}, "", "", "m01", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto f = glyphs::import_text("{\n" + glyphs_family_fixture(c.names, c.font_parameters, c.instances) + "}", "Fam.glyphs");
        ASSERT_TRUE(f) << f.error();
        ASSERT_EQ(f->axes.size(), 1u);
        EXPECT_EQ(f->masters[0].id, c.first);
        EXPECT_EQ(f->axes[0].default_, c.default_);
    }
    // The variable font is named after the master it starts from.
    auto f = glyphs::import_text("{\n" + glyphs_family_fixture(thin_regular_bold, "", variable_export("M2")) + "}", "Fam.glyphs");
    ASSERT_TRUE(f) << f.error();
    auto bytes = compile::compile(*f);
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_EQ(sfnt::name_string(*bytes, 4).value_or(""), "Fam Regular");
    EXPECT_EQ(sfnt::name_string(*bytes, 6).value_or(""), "Fam-Regular");
}

// Each axis spans the exported instances as well as the masters, so that every named instance
// of the variable font lies inside its axes (instances that are not exported do not count);
// past the outermost masters the font stays as they draw it, in the variable font and in the
// static instances alike.
TEST(GlyphsImport, AxesSpanTheExportedInstances) {
    const char* format2 = R"({
fontMaster = ({id = A; weight = ExtraLight; weightValue = 200;}, {id = C; weightValue = 400;}, {id = B; weight = Black; weightValue = 900;});
glyphs = ({glyphname = a; unicode = 0061; layers = (
  {layerId = A; width = 300; paths = ({closed = 1; nodes = ("0 0 LINE", "100 0 LINE", "0 700 LINE");});},
  {layerId = C; width = 400; paths = ({closed = 1; nodes = ("0 0 LINE", "200 0 LINE", "0 700 LINE");});},
  {layerId = B; width = 500; paths = ({closed = 1; nodes = ("0 0 LINE", "300 0 LINE", "0 700 LINE");});}
);});
instances = (
  {name = Thin; interpolationWeight = 100; weightClass = Thin;},
  {name = Regular; interpolationWeight = 400;},
  {name = Black; interpolationWeight = 900; weightClass = Black;},
  {name = Hairline; interpolationWeight = 50; exports = 0;}
);
unitsPerEm = 1000;
})";
    const std::string format3 = "{\n" +
        glyphs_family_fixture({"Regular", "Bold"}, "",
                              "{name = Regular; axesValues = (100);}, {name = Heavy; axesValues = (260);},"
                              "{name = Off; axesValues = (400); exports = 0;}, {name = V; type = variable; axesValues = (500);}") +
        "}";
    struct Case {
        const char* what;
        std::string text;
        double min, max;
        std::size_t instances;
        double beyond;          // a place past the outermost master
        double beyond_advance;  // the outermost master's advance
    };
    const Case cases[] = {
        {"format 2, Thin below the masters", format2, 100, 900, 3, 100, 300},
        {"format 3, Heavy above the masters", format3, 100, 260, 2, 260, 310},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto f = glyphs::import_text(c.text, "Fam.glyphs");
        ASSERT_TRUE(f) << f.error();
        ASSERT_EQ(f->axes.size(), 1u);
        EXPECT_EQ(f->axes[0].min, c.min);
        EXPECT_EQ(f->axes[0].max, c.max);
        ASSERT_EQ(f->instances.size(), c.instances);
        auto bytes = compile::compile(*f);
        ASSERT_TRUE(bytes) << bytes.error();
        auto reader = sfnt::Reader::open(*bytes);
        ASSERT_TRUE(reader) << reader.error();
        auto axes = reader->axes();
        ASSERT_EQ(axes.size(), 1u);
        EXPECT_EQ(axes[0].min, c.min);
        EXPECT_EQ(axes[0].max, c.max);
        for (const auto& inst : f->instances) {
            EXPECT_GE(inst.location.at("wght"), axes[0].min) << inst.name;
            EXPECT_LE(inst.location.at("wght"), axes[0].max) << inst.name;
        }
        const std::uint32_t a = reader->glyph_of(U'a');
        // At the axis's end and half way there from the outermost master (at 200 in both).
        for (const double at : {c.beyond, (c.beyond + 200.0) / 2})
            EXPECT_EQ(reader->advance(a, reader->normalize(std::vector<sfnt::VariationSetting>{{"wght", static_cast<float>(at)}})),
                      c.beyond_advance)
                << at;
        auto instance = compile::compile_instance(*f, model::Location{{"wght", c.beyond}}, "Beyond");
        ASSERT_TRUE(instance) << instance.error();
        auto static_reader = sfnt::Reader::open(*instance);
        ASSERT_TRUE(static_reader) << static_reader.error();
        EXPECT_EQ(static_reader->advance(static_reader->glyph_of(U'a')), c.beyond_advance);
    }
}

// A format 3 component is scaled, then turned, then placed, as glyphsLib composes it: the
// transforms below are glyphsLib's for the same shapes.
TEST(GlyphsImport, ComponentsScaledThenTurned) {
    struct Case {
        const char* shape;
        geom::Affine xform;
    };
    const Case cases[] = {
        {"pos = (1279,1320); angle = 90; scale = (-1,1);", {0, -1, -1, 0, 1279, 1320}},  // mirrored, then turned
        {"pos = (10,20); angle = 30; scale = (2,1);", {1.7320508075688772, 1, -0.5, 0.8660254037844386, 10, 20}},
        {"pos = (5,6); angle = 90;", {0, 1, -1, 0, 5, 6}},
        {"scale = (2,3);", {2, 0, 0, 3, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        const std::string text = fmt::format(
            "{{\n.formatVersion = 3;\nfontMaster = ({{id = M1;}});\nglyphs = (\n"
            "{{glyphname = b; layers = ({{layerId = M1; width = 500; shapes = ({{closed = 1; nodes = ((0,0,l),(100,0,l),(0,200,l));}});}});}},\n"
            "{{glyphname = c; layers = ({{layerId = M1; width = 500; shapes = ({{ref = b; {}}});}});}}\n);\nunitsPerEm = 1000;\n}}",
            c.shape);
        auto f = glyphs::import_text(text, "C.glyphs");
        ASSERT_TRUE(f) << f.error();
        const auto& components = f->glyph("c")->layers.at("m01").components;
        ASSERT_EQ(components.size(), 1u);
        const geom::Affine& x = components[0].xform;
        const double got[] = {x.a, x.b, x.c, x.d, x.e, x.f};
        const double want[] = {c.xform.a, c.xform.b, c.xform.c, c.xform.d, c.xform.e, c.xform.f};
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << i;
    }
}

// A component's transform comes back from the file as written, read by the reader here and by
// glyphsLib: mirrored and turned (Noto Naskh Arabic's noonghunnaabovesideways-ar, whose mirror
// was once written turned the other way, 1,644 units off), turned, scaled and turned, mirrored
// on either axis, mirrored across a diagonal.
TEST(GlyphsWrite, ComponentTransformsReadBackAsWritten) {
    const geom::Affine cases[] = {
        {0, -1, -1, 0, 881, 924}, {0, 1, -1, 0, 5, 6}, {1.7320508075688772, 1, -0.5, 0.8660254037844386, 10, 20},
        {-1, 0, 0, 1, 300, 0},    {1, 0, 0, -1, 0, 700}, {0, 1, 1, 0, 0, 0}, {-0.5, 0.8660254037844386, 0.8660254037844386, 0.5, 1, 2},
    };
    model::Font font = demo::font();
    model::Glyph turned = model::Glyph::make("turned");
    const std::string base = font.glyphs.front().name;
    for (const auto& m : font.masters) {
        model::Layer layer;
        layer.width = 500;
        for (const geom::Affine& t : cases) layer.components.push_back(model::Component{.base = base, .xform = t});
        turned.layers[m.id] = layer;
    }
    font.glyphs.push_back(turned);
    font.reindex();
    test::TempDir dir;
    const fs::path path = dir / "turned.glyphs";
    ASSERT_TRUE(glyphs::write(font, path));
    auto back = glyphs::import(path.string());
    ASSERT_TRUE(back) << back.error();
    const auto& read = back->glyph("turned")->layers.at(back->masters.front().id).components;
    ASSERT_EQ(read.size(), std::size(cases));
    std::string want;
    for (std::size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(i);
        const geom::Affine& t = cases[i];
        const geom::Affine& x = read[i].xform;
        const double a[] = {t.a, t.b, t.c, t.d, t.e, t.f}, b[] = {x.a, x.b, x.c, x.d, x.e, x.f};
        for (int k = 0; k < 6; ++k) {
            EXPECT_NEAR(b[k], a[k], 1e-6) << k;
            want += fmt::format("{}{:.4f}", k ? " " : "", a[k] + 0.0);
        }
        want += '\n';
    }
    // glyphsLib composes the written parts into the same transforms.
    const char* script = "import sys, glyphsLib\n"
                         "f = glyphsLib.GSFont(sys.argv[1])\n"
                         "l = f.glyphs['turned'].layers[0]\n"
                         "for c in l.components: print(' '.join('%.4f' % (v + 0.0) for v in c.transform))\n";
    auto run = test::run_program({"/usr/bin/python3", "-c", script, path.string()});
    if (run.status != 0 && run.err.find("No module named") != std::string::npos) GTEST_SKIP() << "glyphsLib is not installed";
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, want);
}

// A .glyphs source's classes, prefixes and features (names, code, automatic and disabled flags,
// notes, labels), its masters' ids and order, its instances' style linking and style-map names:
// read, written and read again, they are what was read, through a project file too; glyphsLib
// reads the written file as it reads the source, the feature code it builds included.
TEST(GlyphsWrite, SourcePiecesMastersAndStyleMapsWrittenAsRead) {
    const fs::path source = fs::path(QUILLERY_SOURCE_DIR) / "tests/fixtures/glyphs-pieces/Pieces.glyphs";
    auto font = glyphs::import(source.string());
    ASSERT_TRUE(font) << font.error();
    ASSERT_TRUE(font->feature_origin);
    EXPECT_EQ(font->feature_origin->pieces.size(), 8u);
    EXPECT_EQ(font->masters.front().name, "Regular");  // the default master leads in the font
    EXPECT_EQ(glyphs::written_otherwise_text(*font, true), "");
    test::TempDir dir;
    const fs::path path = dir / "Pieces.glyphs";
    ASSERT_TRUE(glyphs::write(*font, path));
    auto back = glyphs::import(path.string());
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->features, font->features);
    ASSERT_TRUE(back->feature_origin);
    EXPECT_EQ(*back->feature_origin, *font->feature_origin);
    EXPECT_EQ(back->masters, font->masters);
    EXPECT_EQ(back->instances, font->instances);
    // Kept through the project file, and written back the same.
    auto saved = project::to_json(*font);
    ASSERT_TRUE(saved) << saved.error();
    auto reopened = project::from_json(*saved);
    ASSERT_TRUE(reopened) << reopened.error();
    EXPECT_EQ(glyphs::to_text(*reopened), glyphs::to_text(*font));
    // Code changed since it was read is written as one prefix, and the export says so.
    model::Font changed = *font;
    changed.features += "\n# changed";
    EXPECT_NE(glyphs::to_text(changed).find("name = Quillery;"), std::string::npos);
    EXPECT_NE(glyphs::written_otherwise_text(changed, true), "");

    const fs::path dump = fs::path(QUILLERY_SOURCE_DIR) / "tests/support/glyphs_dump.py";
    auto theirs = test::run_program({"/usr/bin/python3", dump.string(), source.string()});
    if (theirs.status != 0 && theirs.err.find("No module named") != std::string::npos) GTEST_SKIP() << "glyphsLib is not installed";
    ASSERT_EQ(theirs.status, 0) << theirs.err;
    auto ours = test::run_program({"/usr/bin/python3", dump.string(), path.string()});
    ASSERT_EQ(ours.status, 0) << ours.err;
    EXPECT_TRUE(theirs.out.starts_with("master BoldMaster-91F0 Bold\nmaster RegularMaster-5E2C Regular\n")) << theirs.out;
    EXPECT_EQ(ours.out, theirs.out);
}

TEST(GlyphsWrite, SignikaRoundTrip) {
    const fs::path file = test::corpus_dir() / "signika/Signika.glyphs";
    if (!fs::exists(file)) GTEST_SKIP();
    auto r = glyphs::import(file.string());
    ASSERT_TRUE(r) << r.error();
    expect_round_trip(*r);
}

}  // namespace
}  // namespace quillery
