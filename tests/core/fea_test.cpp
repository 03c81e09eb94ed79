// Parsing, validation and the error kinds of the feature-file compiler.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sched.h>

#include <cstring>
#include <expected>
#include <string>
#include <thread>
#include <vector>
#include <map>
#include <tuple>

#include "core/fea/fea.h"
#include "core/fea/variation.h"
#include "core/lang/lang.h"
#include "fea_sfnt.h"
#include "support/test_support.h"

namespace quillery {
namespace {

fea::GlyphMap small_map() { return fea::GlyphMap::from_names({".notdef", "a", "b", "c", "f", "i", "f_i", "a.sc", "b.sc", "c.sc", "a-b"}); }

struct ErrorCase {
    const char* name;
    const char* text;
    const char* at;       // the diagnostic starts at the first occurrence of this text
    const char* english;  // a part of the English message
};

TEST(FeaParse, ErrorsCarryTheirBytePosition) {
    const ErrorCase cases[] = {
        {"missing semicolon", "feature liga { sub f i by f_i } liga;", "}", "expected \";\""},
        {"unknown statement", "feature liga { frobnicate; } liga;", "frobnicate", "unsupported statement"},
        {"bad end tag", "feature liga { sub f i by f_i; } ligb;", "ligb", "expected \"liga\""},
        {"stray character", "feature liga { sub f i by f_i; } liga; %", "%", "unexpected character"},
        {"inverted condition", "conditionset heavy { wght 900 700; } heavy;", "wght", "minimum is above the maximum"},
        {"nested variation", "feature rvrn { variation rvrn heavy { sub a by b; } rvrn; } rvrn;", "variation", "top level"},
        {"variable value without a colon", "feature kern { pos a (wght=200 10); } kern;", "10", "expected \":\""},
        {"variable value without an axis", "feature kern { pos a <0 0 (:10) 0>; } kern;", ":10", "expected an axis name"},
        {"unterminated string", "table name { nameid 9 \"abc; } name;", "\"abc", "terminate"},
        {"empty ignore context", "feature calt { ignore sub c a', ; } calt;", "; }", "expected a glyph"},
        {"empty positioning", "feature kern { pos ; } kern;", "; }", "expected a glyph"},
        {"glyph without a value", "feature kern { pos a 10 b c <0 0 5 0>; } kern;", "b c", "a value is expected after each glyph"},
        {"lone glyph without a value", "feature kern { pos [a b]; } kern;", "[a b]", "a value is expected after each glyph"},
        {"include without resolver", "include(other.fea);", "(other.fea)", "absent"},
        {"byte that is no character alone", "table name { nameid 256 1 1 11 \"\\81\"; } name;", "\"\\81\"", "not a character in this encoding"},
        {"unknown Macintosh encoding", "table name { nameid 256 1 4 77 \"x\"; } name;", "77", "unsupported encoding"},
        {"unclosed anonymous block", "anon sbit {\n 72 % dpi\n} sbix;", "anon", "to close the anonymous block"},
        {"anonymous block in a feature", "feature liga { anon sbit {\n} sbit; } liga;", "anon", "top level"},
        {"long number with a leading zero", "markClass a <anchor 05100000000000 250> @TOP;", "05100000000000", "out of range"},
    };
    for (const auto& c : cases) {
        auto r = fea::parse(c.text, "test.fea", small_map());
        ASSERT_TRUE(r.has_errors()) << c.name;
        EXPECT_EQ(r.diagnostics[0].begin, std::string_view(c.text).find(c.at)) << c.name;
        EXPECT_NE(r.diagnostics[0].message.find(c.english), std::string::npos) << c.name << ": " << r.diagnostics[0].message;
    }
}

// The compiler words each diagnostic in both languages where it finds it: faults of reading, of
// building and of an include come out in the one the caller shows.
TEST(FeaParse, MessagesComeInBothLanguages) {
    test::TempDir dir;
    test::write_file(dir / "bad.fea", "feature liga { sub f i by f_i } liga;");
    const std::string missing = (dir / "missing.fea").string();
    struct Case {
        const char* name;
        std::string code;
        std::string english;
        std::string french;
        std::string file = "t.fea";  // where the fault is
        std::string at = "1:1";       // its line and column there
    };
    const std::vector<Case> cases{
        {"a missing semicolon", "feature liga { sub f i by f_i } liga;", "expected \";\"", "« ; » attendu", "t.fea", "1:31"},
        {"a stray character", "feature liga { sub f i by f_i; } liga; %", "unexpected character: \"%\"",
         "caractère inattendu : « % »", "t.fea", "1:40"},
        {"a misnamed block end", "feature liga { sub f i by f_i; } ligb;", "expected \"liga\" after \"}\"",
         "« liga » attendu après « } »", "t.fea", "1:34"},
        {"an unknown glyph", "feature liga { sub f zz by f_i; } liga;", "glyph \"zz\" is not in the font",
         "le glyphe « zz » n’est pas dans la fonte", "t.fea", "1:22"},
        {"an unknown class", "feature smcp { sub @lower by a.sc; } smcp;", "unknown glyph class @lower",
         "classe de glyphes @lower inconnue", "t.fea", "1:20"},
        {"a lookup defined twice", "lookup L { sub a by b; } L;\nlookup L { sub a by c; } L;",
         "lookup \"L\" has already been defined", "le lookup « L » est déjà défini", "t.fea", "2:1"},
        {"an include not found", "include(missing.fea);",
         "cannot read the included file \"missing.fea\": not found at " + missing,
         "impossible de lire le fichier inclus « missing.fea » : introuvable à " + missing, "t.fea", "1:8"},
        {"an include outside the folder", "include(../x.fea);",
         "cannot read the included file \"../x.fea\": outside the source folder",
         "impossible de lire le fichier inclus « ../x.fea » : hors du dossier de la source", "t.fea", "1:8"},
        {"a fault in an included file", "include(bad.fea);", "expected \";\"", "« ; » attendu", "bad.fea", "1:31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto compiled = fea::compile_text(c.code, "t.fea", small_map(), fea::include_resolver(dir.path()));
        ASSERT_FALSE(compiled);
        ASSERT_FALSE(compiled.error().diagnostics.empty());
        const fea::Diagnostic& d = compiled.error().diagnostics.front();
        EXPECT_EQ(d.file, c.file);
        for (const bool english : {true, false}) {
            EXPECT_EQ(d.message_in(english), english ? c.english : c.french);
            EXPECT_EQ(compiled.error().text_in(english), c.file + ":" + c.at + ": " + (english ? c.english : c.french));
        }
    }
}

TEST(FeaValidate, UnknownNamesAreReportedWhereTheyAre) {
    const ErrorCase cases[] = {
        {"unknown glyph", "feature liga { sub f zz by f_i; } liga;", "zz", "not in the font"},
        {"unknown class", "feature smcp { sub @lower by @upper; } smcp;", "@lower", "unknown glyph class"},
        {"unknown lookup", "feature liga { lookup missing; } liga;", "lookup missing", "unknown lookup"},
        {"bad range", "@x = [a.sc - c];", "a.sc", "same length"},
        {"range with a missing glyph", "@x = [a - f];", "a - f", "not in the font"},
        {"class used before its definition", "feature smcp { sub @x by c; } smcp; @x = [a b];", "@x by", "unknown glyph class"},
        {"conflicting single", "feature smcp { sub a by b; sub a by c; } smcp;", "sub a by c", "already defined"},
    };
    for (const auto& c : cases) {
        auto r = fea::parse(c.text, "test.fea", small_map());
        ASSERT_FALSE(r.has_errors()) << c.name << ": " << r.diagnostics[0].message;
        auto errors = fea::validate(*r.tree, small_map());
        ASSERT_FALSE(errors.empty()) << c.name;
        EXPECT_EQ(errors[0].begin, std::string_view(c.text).find(c.at)) << c.name;
        EXPECT_NE(errors[0].message.find(c.english), std::string::npos) << c.name << ": " << errors[0].message;
    }
}

TEST(FeaParse, HyphenatedNamesAreGlyphsWhenTheMapHasThem) {
    auto map = small_map();
    auto r = fea::parse("feature smcp { sub a-b by c; } smcp; feature c2sc { sub [a-b c] by [a.sc-b.sc]; } c2sc;", "t.fea", map);
    // "a-b" is a glyph of the map, so the first rule is a single substitution of it; inside
    // brackets the same word is still the glyph, and [a.sc-b.sc] a range of two glyphs.
    ASSERT_FALSE(r.has_errors()) << r.diagnostics[0].message;
    EXPECT_TRUE(fea::validate(*r.tree, map).empty());
}

// A long text is read in parts at the same time when the thread may run on several processors.
// Read on one processor (one part) and on all of them, it gives the same diagnostics and the
// same tables, with faults around the place of the cut: the first token of a part unreadable,
// after a statement or after a lone ";", a statement out of place, a block's end misnamed.
TEST(FeaParse, LongTextsReadInPartsAsInOne) {
    std::vector<std::string> names = {".notdef"};
    for (int g = 0; g < 400; ++g) names.push_back(fmt::format("g{:03}", g));
    const fea::GlyphMap glyphs = fea::GlyphMap::from_names(names);
    // Blocks of one length each, so that a fault written over a block's first letters leaves
    // the text's length, and so the place of its cut, as it was.
    std::string text = "languagesystem DFLT dflt;\n@c = [g001 g002];\n# a { comment ; with \" }\n";
    text += "table name {\n    nameid 9 \"a;b{c}#\";\n} name;\n";
    constexpr int blocks = 160;
    std::vector<std::size_t> starts;
    for (int b = 0; b < blocks; ++b) {
        starts.push_back(text.size());
        text += fmt::format("lookup l{:03} {{\n", b);
        for (int r = 0; r < 20; ++r) text += fmt::format("    sub g{:03} by g{:03};\n", (b + r) % 200, 200 + (b * 7 + r) % 200);
        text += fmt::format("}} l{:03};\n\n", b);
    }
    text += "feature liga {\n";
    for (int b = 0; b < blocks; ++b) text += fmt::format("    lookup l{:03};\n", b);
    text += "} liga;\n";
    ASSERT_GT(text.size(), 64'000u);  // long enough to be read in parts

    auto on_one_processor = [](auto read) {
        cpu_set_t before, one;
        sched_getaffinity(0, sizeof before, &before);
        CPU_ZERO(&one);
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &before)) {
                CPU_SET(c, &one);
                break;
            }
        sched_setaffinity(0, sizeof one, &one);
        auto out = read();
        sched_setaffinity(0, sizeof before, &before);
        return out;
    };
    // The diagnostics, and the tables of what was read up to the fault (the lookups read).
    using Read = std::pair<std::vector<std::tuple<std::string, std::size_t, std::size_t>>, std::map<std::string, std::vector<uint8_t>>>;
    auto diagnostics = [&](const std::string& code) {
        Read out;
        const fea::ParseResult parsed = fea::parse(code, "long.fea", glyphs);
        for (const auto& d : parsed.diagnostics) out.first.emplace_back(d.message, d.begin, d.end);
        if (auto compiled = fea::compile(*parsed.tree, glyphs)) out.second = compiled->tables;
        return out;
    };
    auto tables = [&](const std::string& code) {
        auto compiled = fea::compile_text(code, "long.fea", glyphs);
        return compiled ? compiled->tables : std::map<std::string, std::vector<uint8_t>>{};
    };

    const auto whole = on_one_processor([&] { return tables(text); });
    ASSERT_TRUE(whole.contains("GSUB"));
    EXPECT_EQ(tables(text), whole);
    EXPECT_TRUE(diagnostics(text).first.empty());

    struct Fault {
        const char* name;
        std::size_t offset;  // from the block's start
        const char* over;    // written over the text there
    };
    const Fault faults[] = {{"unreadable first token", 0, "$ookup"},
                            {"unreadable after a lone ;", 0, ";$okup"},
                            {"statement out of place", 0, "sub a;"},
                            {"misnamed end", 0, ""},
                            {"unreadable inside", 18, "$"}};
    for (const Fault& f : faults)
        for (int b = 1; b < blocks; ++b) {
            // The blocks within two blocks' length of a cut into two, three, ... eight parts.
            const auto block = static_cast<long>(starts[1] - starts[0]), n = static_cast<long>(text.size());
            bool near_cut = false;
            for (long parts = 2; parts <= 8; ++parts)
                for (long k = 1; k < parts; ++k) near_cut = near_cut || std::abs(static_cast<long>(starts[b]) - k * n / parts) <= 2 * block;
            if (!near_cut) continue;
            std::string code = text;
            if (std::string_view(f.over).empty()) {
                // The end of the block before: "} lNNN;" names another block.
                const std::size_t end = code.rfind('}', starts[b]);
                code[end + 3] = 'X';
            } else {
                code.replace(starts[b] + f.offset, std::strlen(f.over), f.over);
            }
            const auto one = on_one_processor([&] { return diagnostics(code); });
            EXPECT_FALSE(one.first.empty()) << f.name << " at block " << b;
            EXPECT_EQ(diagnostics(code), one) << f.name << " at block " << b;
        }
}

TEST(FeaParse, IncludesGoThroughTheResolver) {
    auto text = std::make_shared<const std::string>("feature liga { sub f i by f_i; } liga;\n");
    auto resolver = fea::memory_resolver("import.fea/", text);
    auto included = fea::parse(std::make_shared<const std::string>("include(import.fea);\n"), "main.fea", small_map(), resolver);
    EXPECT_FALSE(included.has_errors());
    auto absent = fea::parse(std::make_shared<const std::string>("include(other.fea);"), "import.fea", small_map(), resolver);
    ASSERT_TRUE(absent.has_errors());
    EXPECT_NE(absent.diagnostics[0].message.find("not read: building reads no file"), std::string::npos);
    auto self = fea::parse(std::make_shared<const std::string>("include(import.fea);"), "import.fea", small_map(),
                           fea::memory_resolver("import.fea", std::make_shared<const std::string>("include(import.fea);")));
    ASSERT_TRUE(self.has_errors());
    EXPECT_NE(self.diagnostics[0].message.find("too many nested includes"), std::string::npos);
}

TEST(FeaCompile, ErrorsComeWithAKind) {
    auto map = small_map();
    auto bad = fea::compile_text("feature liga { sub f i by f_i } liga;", "t.fea", map);
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().kind, fea::ErrorKind::feature_code);
    EXPECT_EQ(bad.error().text.rfind("t.fea:1:", 0), 0u) << bad.error().text;
    auto good = fea::compile_text("feature liga { sub f i by f_i; } liga;", "t.fea", map);
    ASSERT_TRUE(good.has_value()) << good.error().text;
    EXPECT_TRUE(good->tables.count("GSUB"));
    EXPECT_FALSE(good->tables.count("GPOS"));
}

// A mark glyph belongs to one mark class in a lookup: the clash is found however many base
// rules named the first class before, in ligature and mark-to-mark rules too.
TEST(FeaCompile, AMarkInTwoClassesOfALookupIsRefused) {
    const std::string classes = "markClass [a b] <anchor 0 0> @TOP;\nmarkClass [b c] <anchor 0 0> @BOTTOM;\n";
    const char* clashing[] = {
        "feature mark { pos base f <anchor 1 1> mark @TOP; pos base i <anchor 2 2> mark @TOP; pos base f_i <anchor 3 3> mark @BOTTOM; } mark;",
        "feature mark { pos base f <anchor 1 1> mark @TOP <anchor 2 2> mark @BOTTOM; } mark;",
        "feature mark { pos ligature f_i <anchor 1 1> mark @TOP ligComponent <anchor 2 2> mark @TOP;\n"
        "    pos ligature f_i <anchor 3 3> mark @TOP ligComponent <anchor 4 4> mark @BOTTOM; } mark;",
        "feature mkmk { pos mark a <anchor 1 1> mark @TOP; pos mark c <anchor 2 2> mark @BOTTOM; } mkmk;",
    };
    for (const char* rules : clashing) {
        auto r = fea::compile_text(classes + rules, "t.fea", small_map());
        ASSERT_FALSE(r.has_value()) << rules;
        EXPECT_NE(r.error().text.find("cannot be in both @TOP and @BOTTOM"), std::string::npos) << r.error().text;
    }
    auto apart = fea::compile_text(classes + "lookup top { pos base f <anchor 1 1> mark @TOP; pos base i <anchor 2 2> mark @TOP; } top;\n"
                                             "lookup bottom { pos base f <anchor 3 3> mark @BOTTOM; } bottom;\n"
                                             "feature mark { lookup top; lookup bottom; } mark;",
                                   "t.fea", small_map());
    EXPECT_TRUE(apart.has_value()) << apart.error().text;
}

TEST(FeaCompile, EmptyCodeMakesNoTables) {
    auto r = fea::compile_text("# nothing\nlanguagesystem DFLT dflt;\n", "t.fea", small_map());
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(r->tables.empty());
}

}  // namespace
}  // namespace quillery

namespace quillery {
namespace {

// Lookups too big for 16-bit offsets are written as extension lookups, and stay readable.
TEST(FeaCompile, OverflowingLookupsBecomeExtensions) {
    std::vector<std::string> names{".notdef"};
    for (int i = 0; i < 3000; ++i) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "g%04d", i);
        names.emplace_back(buf);
    }
    std::string code = "@all = [";
    for (int i = 0; i < 3000; ++i) code += names[static_cast<std::size_t>(i) + 1] + " ";
    code += "];\n";
    // Each lookup maps glyph i to glyph (k - i) mod 3000: all different, so nothing is shared.
    for (int k = 0; k < 30; ++k) {
        code += "lookup l" + std::to_string(k) + " { sub @all by [";
        for (int i = 0; i < 3000; ++i) code += names[static_cast<std::size_t>(((k - i) % 3000 + 3000) % 3000) + 1] + " ";
        code += "]; } l" + std::to_string(k) + ";\n";
    }
    code += "feature test {\n";
    for (int k = 0; k < 30; ++k) code += "  lookup l" + std::to_string(k) + ";\n";
    code += "} test;\n";
    auto map = fea::GlyphMap::from_names(names);
    auto r = fea::compile_text(code, "big.fea", map);
    ASSERT_TRUE(r.has_value()) << r.error().text;
    const auto& gsub = r->tables.at("GSUB");
    ASSERT_GT(gsub.size(), 65535u);
    test::TempDir dir;
    test::write_file(dir / "big.ttf", test::minimal_sfnt(names, r->tables, &*r));
    const std::string script =
        "import sys\n"
        "from fontTools.ttLib import TTFont\n"
        "t = TTFont(sys.argv[1])['GSUB'].table\n"
        "ls = t.LookupList.Lookup\n"
        "assert len(ls) == 30 and all(l.LookupType == 7 for l in ls), [l.LookupType for l in ls]\n"
        "m = ls[29].SubTable[0].ExtSubTable.mapping\n"
        "assert m['g0000'] == 'g0029' and m['g0030'] == 'g2999' and len(m) == 3000\n";
    auto run = test::run_program({"/usr/bin/python3", "-c", script, (dir / "big.ttf").string()});
    EXPECT_EQ(run.status, 0) << run.err;
}

}  // namespace
}  // namespace quillery

namespace quillery {
namespace {

// The import check removes the blocks its errors fall in, so validation must report every
// block's errors, each where it is, not only the first one.
TEST(FeaValidate, ReportsEveryBlocksErrorsWithLineAndColumn) {
    const std::string text =
        "lookup import0 {\n  sub a by zz;\n} import0;\n\n"
        "lookup import1 {\n  sub b by c;\n} import1;\n\n"
        "feature smcp {\n  sub yy by c;\n} smcp;\n";
    auto map = small_map();
    auto r = fea::parse(text, "import.fea", map);
    ASSERT_FALSE(r.has_errors());
    auto errors = fea::validate(*r.tree, map);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].begin, text.find("zz"));
    EXPECT_EQ(errors[1].begin, text.find("yy"));
    EXPECT_EQ(fea::describe(errors[1], text, true), "import.fea:10:7: glyph \"yy\" is not in the font");
}

}  // namespace
}  // namespace quillery

namespace quillery {
namespace {

const std::vector<fea::Axis> weight_width = {{"wght", 100, 400, 900, {}}, {"wdth", 75, 100, 100, {}}};

TEST(FeaVariable, ValuesNeedTheFontsAxesAndTheirDefault) {
    struct Case {
        const char* name;
        const char* text;
        bool with_axes;
        const char* at;
        const char* english;
    } cases[] = {
        {"static font", "feature kern { pos a (wght=400:10 wght=900:20); } kern;", false, "(wght", "without axes"},
        {"unknown axis", "feature kern { pos a (wght=400:10 opsz=9:20); } kern;", true, "(wght", "no axis \"opsz\""},
        {"no default", "feature kern { pos a (wght=500:10 wght=900:20); } kern;", true, "(wght", "default location"},
        {"same point twice", "feature kern { pos a (wght=400:0 wght=900:20 wght=1000:30); } kern;", true, "(wght",
         "same point"},
        {"device and variable", "feature kern { pos a <0 0 (wght=400:10 wght=900:20) 0 <device NULL> <device NULL> "
                                "<device 11 1> <device NULL>>; } kern;", true, "(wght", "both a device"},
        {"condition set, static font", "conditionset heavy { wght 700 900; } heavy;", false, "conditionset", "without axes"},
        {"undefined condition set", "variation rvrn heavy { sub a by b; } rvrn;", true, "variation", "undefined condition set"},
    };
    for (const auto& c : cases) {
        auto r = fea::compile_text(c.text, "t.fea", small_map(), {}, c.with_axes ? weight_width : std::vector<fea::Axis>{});
        ASSERT_FALSE(r.has_value()) << c.name;
        EXPECT_EQ(r.error().kind, fea::ErrorKind::feature_code) << c.name;
        ASSERT_FALSE(r.error().diagnostics.empty()) << c.name;
        EXPECT_EQ(r.error().diagnostics[0].begin, std::string_view(c.text).find(c.at)) << c.name;
        EXPECT_NE(r.error().text.find(c.english), std::string::npos) << c.name << ": " << r.error().text;
    }
}

// A user value on a point of the axis mapping normalises to that point's design value exactly,
// and the default to zero whatever the mapping: masters read at the default (or at one point
// twice) once a rounding put them a hair away, and a value there lost its default.
TEST(FeaVariable, ValuesOnTheAxisMappingsPointsNormaliseExactly) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> map;
        double user;
        double expected;
    } cases[] = {
        {"default after two points", {{100, 26}, {200, 39}, {400, 84}, {900, 190}}, 400, 0.0},
        {"default after one point", {{100, 26}, {300, 58}, {400, 84}, {900, 190}}, 400, 0.0},
        {"default not a point", {{100, 26}, {300, 58}, {900, 190}}, 400, 0.0},
        {"a point below", {{100, 26}, {200, 39}, {400, 84}, {900, 190}}, 200, (39.0 - 84.0) / (84.0 - 26.0)},
        {"a point above", {{100, 26}, {400, 84}, {700, 150}, {900, 190}}, 700, (150.0 - 84.0) / (190.0 - 84.0)},
    };
    for (const auto& c : cases) {
        const fea::Axis axis{"wght", 100, 400, 900, c.map};
        EXPECT_EQ(fea::var::normalize(axis, c.user), c.expected) << c.name;
        std::vector<fea::Axis> axes = weight_width;
        axes[0] = axis;
        auto r = fea::compile_text("feature kern { pos a (wght=100:-10 wght=200:-4 wght=400:0 wght=700:6 wght=900:10); } kern;",
                                   "t.fea", small_map(), {}, axes);
        EXPECT_TRUE(r.has_value()) << c.name << ": " << (r ? std::string() : r.error().text);
    }
}

// The peer tools read the tables back: a value that does not vary is a plain number, one that
// varies points into GDEF's store with deltas from the normalised axes (through the axis
// mapping), and a variation block replaces its feature's lookups inside its condition set.
TEST(FeaVariable, StoreAndFeatureVariationsReadBack) {
    std::vector<fea::Axis> axes = weight_width;
    axes[0].map = {{100, 20}, {400, 80}, {700, 150}, {900, 200}};  // 700 sits at 0.583 of the design range
    const std::string code =
        "languagesystem DFLT dflt;\n"
        "conditionset heavy { wght 700 900; } heavy;\n"
        "conditionset narrow { wdth 75 90; wght 400 900; } narrow;\n"
        "feature kern { pos a b (wght=400:10 wght=700:40 wdth=75:-20); pos c (wght=400:5 wght=900:5); } kern;\n"
        "feature rvrn { sub c by f; } rvrn;\n"
        "variation rvrn heavy { sub a by b; } rvrn;\n"
        "variation rvrn narrow { sub b by c; } rvrn;\n";
    auto r = fea::compile_text(code, "t.fea", small_map(), {}, axes);
    ASSERT_TRUE(r.has_value()) << r.error().text;
    test::TempDir dir;
    std::vector<std::string> names = {".notdef", "a", "b", "c", "f", "i", "f_i", "a.sc", "b.sc", "c.sc", "a-b"};
    test::write_file(dir / "v.ttf", test::minimal_sfnt(names, r->tables, &*r));
    const std::string script =
        "import sys\n"
        "from fontTools.ttLib import TTFont\n"
        "f = TTFont(sys.argv[1])\n"
        "gdef, gpos, gsub = f['GDEF'].table, f['GPOS'].table, f['GSUB'].table\n"
        "st = gdef.VarStore\n"
        "regions = [[(round(a.StartCoord, 3), round(a.PeakCoord, 3), round(a.EndCoord, 3)) for a in r.VarRegionAxis]"
        " for r in st.VarRegionList.Region]\n"
        "print(regions)\n"
        "print([(list(d.VarRegionIndex), d.Item) for d in st.VarData])\n"
        "pp = gpos.LookupList.Lookup[0].SubTable[0]\n"
        "v = pp.PairSet[0].PairValueRecord[0].Value1\n"
        "print(pp.Format, v.XAdvance, v.XAdvDevice.DeltaFormat, v.XAdvDevice.StartSize, v.XAdvDevice.EndSize)\n"
        "sp = gpos.LookupList.Lookup[1].SubTable[0]\n"
        "print(sp.ValueFormat, sp.Value.XAdvance)\n"
        "print([r.FeatureTag for r in gsub.FeatureList.FeatureRecord], gsub.Version)\n"
        "for rec in gsub.FeatureVariations.FeatureVariationRecord:\n"
        "    conds = [(c.AxisIndex, round(c.FilterRangeMinValue, 3), round(c.FilterRangeMaxValue, 3))"
        " for c in rec.ConditionSet.ConditionTable]\n"
        "    subs = [(s.FeatureIndex, s.Feature.LookupListIndex) for s in rec.FeatureTableSubstitution.SubstitutionRecord]\n"
        "    print(conds, subs)\n";
    auto run = test::run_program({"/usr/bin/python3", "-c", script, (dir / "v.ttf").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // wght 700 normalises to (150-80)/(200-80) = 0.583 through the mapping; wdth 75 to -1.
    // The master at wght 700 is 30 above the default, the one at wdth 75 is 30 below. A region
    // reaches as far as the outermost master on its axis, as the outlines' model has it.
    EXPECT_EQ(run.out,
              "[[(0.0, 0.0, 0.0), (-1.0, -1.0, 0.0)], [(0.0, 0.583, 0.583), (0.0, 0.0, 0.0)]]\n"
              "[([0, 1], [[-30, 30]])]\n"
              "1 10 32768 0 0\n"
              "4 5\n"
              "['rvrn'] 65537\n"
              "[(0, 0.583, 1.0)] [(0, [0, 1])]\n"
              "[(1, -1.0, -0.4), (0, 0.0, 1.0)] [(0, [0, 2])]\n");
}

// A ligature's caret given as a variable value is a caret of format 3 whose device points into
// GDEF's store (with the deltas from the default); a plain one stays a coordinate, and the carets
// keep the order of their default positions.
TEST(FeaVariable, LigatureCaretsMoveWithTheMasters) {
    const std::string code = "table GDEF { LigatureCaretByPos f_i (wght=400:300 wght=900:350) 120; } GDEF;\n";
    auto r = fea::compile_text(code, "t.fea", small_map(), {}, weight_width);
    ASSERT_TRUE(r.has_value()) << r.error().text;
    test::TempDir dir;
    std::vector<std::string> names = {".notdef", "a", "b", "c", "f", "i", "f_i", "a.sc", "b.sc", "c.sc", "a-b"};
    test::write_file(dir / "c.ttf", test::minimal_sfnt(names, r->tables, &*r));
    const std::string script =
        "import sys\n"
        "from fontTools.ttLib import TTFont\n"
        "gdef = TTFont(sys.argv[1])['GDEF'].table\n"
        "st = gdef.VarStore\n"
        "def moved(c):\n"
        "    if c.Format != 3: return None\n"
        "    d = c.DeviceTable\n"
        "    return (d.DeltaFormat, st.VarData[d.StartSize].Item[d.EndSize])\n"
        "lc = gdef.LigCaretList\n"
        "print(lc.Coverage.glyphs, [(c.Format, c.Coordinate, moved(c)) for c in lc.LigGlyph[0].CaretValue])\n";
    auto run = test::run_program({"/usr/bin/python3", "-c", script, (dir / "c.ttf").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "['f_i'] [(1, 120, None), (3, 300, (32768, [50]))]\n");
}

}  // namespace
}  // namespace quillery

namespace quillery {
namespace {

TEST(FeaBase, InconsistentAxesAreReportedWhereTheyAre) {
    const ErrorCase cases[] = {
        {"scripts without tags", "table BASE { HorizAxis.BaseScriptList latn romn 0; } BASE;", "HorizAxis", "needs both"},
        {"coordinate count", "table BASE { HorizAxis.BaseTagList ideo romn; HorizAxis.BaseScriptList latn romn 0; } BASE;",
         "latn", "gives 1 coordinates for 2 baselines"},
        {"default not listed", "table BASE { HorizAxis.BaseTagList romn; HorizAxis.BaseScriptList latn ideo 0; } BASE;", "latn",
         "baseline \"ideo\" is not in BaseTagList"},
        {"extents of an absent script",
         "table BASE { HorizAxis.BaseTagList romn; HorizAxis.BaseScriptList latn romn 0; HorizAxis.MinMax cyrl dflt -1, 1; } BASE;",
         "HorizAxis.MinMax", "script \"cyrl\" is not in BaseScriptList"},
        {"extents twice",
         "table BASE { VertAxis.BaseTagList romn; VertAxis.BaseScriptList latn romn 0; VertAxis.MinMax latn TRK -1, 1; "
         "VertAxis.MinMax latn TRK -2, 2; } BASE;",
         "VertAxis.MinMax latn TRK -2", "already given"},
        {"feature extents", "table BASE { HorizAxis.MinMax latn dflt -1, 1, kern -2, 2; } BASE;", ", kern", "feature-specific"},
    };
    for (const auto& c : cases) {
        auto r = fea::compile_text(c.text, "t.fea", small_map());
        ASSERT_FALSE(r.has_value()) << c.name;
        ASSERT_FALSE(r.error().diagnostics.empty()) << c.name;
        EXPECT_EQ(r.error().diagnostics[0].begin, std::string_view(c.text).find(c.at)) << c.name;
        EXPECT_NE(r.error().text.find(c.english), std::string::npos) << c.name << ": " << r.error().text;
    }
}

}  // namespace
}  // namespace quillery

namespace quillery {
namespace {

// An empty class in a context matches nothing; it once sent the class-based formats reading
// past the end of the class.
TEST(FeaCompile, EmptyContextClassMakesACoverageRule) {
    auto r = fea::compile_text("feature abvs { sub [a b] [] c [i b]' by NULL; } abvs;", "t.fea", small_map());
    ASSERT_TRUE(r.has_value()) << r.error().text;
    EXPECT_TRUE(r->tables.count("GSUB"));
}

}  // namespace
}  // namespace quillery

namespace quillery {
namespace {

// The values of the metric tables reach the caller whole, every field the code sets, for the
// font builder to write (our minimal test font has no OS/2 or vmtx to compare with the peer).
TEST(FeaCompile, MetricTableOverridesComeBackComplete) {
    const auto map = fea::GlyphMap::from_names({".notdef", "a", "b", "c"});
    const char* text = R"(table OS/2 {
    FSType 4; Panose 2 15 0 0 2 2 8 2 9 4; TypoAscender 800; TypoDescender -200; TypoLineGap 200;
    winAscent 832; winDescent 321; UnicodeRange 0 1 9 57; CodePageRange 1252 1250 932;
    XHeight 400; CapHeight 700; WeightClass 700; WidthClass 5; Vendor "ADBO"; LowerOpSize 12; UpperOpSize 40;
} OS/2;
table vmtx { VertOriginY a 871; VertOriginY [b c] 872; VertAdvanceY a 1000; } vmtx;
table head { FontRevision 1.125; } head;
table hhea { CaretOffset -50; Ascender 800; Descender -200; LineGap 90; } hhea;
table vhea { VertTypoAscender 500; VertTypoDescender -500; VertTypoLineGap 100; } vhea;)";
    auto r = fea::compile_text(text, "m.fea", map);
    ASSERT_TRUE(r.has_value()) << r.error().text;
    const auto& m = r->metrics;
    const std::map<std::string, int64_t> os2 = {{"fstype", 4},     {"typoascender", 800}, {"typodescender", -200},
                                                {"typolinegap", 200}, {"winascent", 832},  {"windescent", 321},
                                                {"xheight", 400},  {"capheight", 700},    {"weightclass", 700},
                                                {"widthclass", 5}, {"loweropsize", 12},   {"upperopsize", 40}};
    EXPECT_EQ(m.os2, os2);
    EXPECT_EQ(m.os2_panose, (std::vector<uint8_t>{2, 15, 0, 0, 2, 2, 8, 2, 9, 4}));
    EXPECT_EQ(m.os2_vendor, "ADBO");
    EXPECT_EQ(m.os2_unicode_ranges, (std::vector<int>{0, 1, 9, 57}));
    EXPECT_EQ(m.os2_code_pages, (std::vector<int>{1252, 1250, 932}));
    EXPECT_EQ(m.vmtx_vert_origin_y, (std::map<uint16_t, int16_t>{{1, 871}, {2, 872}, {3, 872}}));
    EXPECT_EQ(m.vmtx_vert_advance_y, (std::map<uint16_t, int16_t>{{1, 1000}}));
    ASSERT_TRUE(m.font_revision.has_value());
    EXPECT_DOUBLE_EQ(*m.font_revision, 1.125);
    EXPECT_EQ(m.hhea, (std::map<std::string, int32_t>{{"caretoffset", -50}, {"ascender", 800}, {"descender", -200}, {"linegap", 90}}));
    EXPECT_EQ(m.vhea, (std::map<std::string, int32_t>{{"verttypoascender", 500}, {"verttypodescender", -500}, {"verttypolinegap", 100}}));
}

}  // namespace
}  // namespace quillery

namespace quillery {
namespace {

// A glyph given twice in a substitution's class keeps its first place and takes its last
// replacement, in short classes and long ones alike (long ones are paired through an index).
TEST(FeaCompile, AGlyphGivenTwiceKeepsItsPlaceAndTakesItsLastReplacement) {
    std::vector<std::string> names{".notdef"};
    for (int i = 0; i < 60; ++i) names.push_back("g" + std::to_string(i));
    for (int i = 0; i < 60; ++i) names.push_back("r" + std::to_string(i));
    const auto map = fea::GlyphMap::from_names(names);
    auto list = [](const std::vector<int>& ids, char prefix) {
        std::string out = "[";
        for (int id : ids) out += fmt::format(" {}{}", prefix, id);
        return out + " ]";
    };
    for (const int length : {8, 40}) {
        std::vector<int> from, to;
        for (int i = 0; i < length; ++i) from.push_back(i), to.push_back(i);
        // Given twice: g5 (last replacement r50), and g7 three times (last r52).
        std::vector<int> from_twice = from, to_twice = to;
        for (const auto& [g, r] : {std::pair{5, 50}, {7, 51}, {7, 52}}) from_twice.push_back(g), to_twice.push_back(r);
        std::vector<int> to_once = to;
        to_once[5] = 50;
        to_once[7] = 52;
        for (const char* kind : {"sub", "rsub"}) {
            auto code = [&](const std::vector<int>& f, const std::vector<int>& t) {
                return fmt::format("feature test {{ {} {}{} by {}; }} test;", kind, list(f, 'g'),
                                   std::string_view(kind) == "rsub" ? "'" : "", list(t, 'r'));
            };
            const auto twice = fea::compile_text(code(from_twice, to_twice), "t.fea", map);
            const auto once = fea::compile_text(code(from, to_once), "t.fea", map);
            ASSERT_TRUE(twice.has_value()) << twice.error().text;
            ASSERT_TRUE(once.has_value()) << once.error().text;
            EXPECT_EQ(twice->tables.at("GSUB"), once->tables.at("GSUB")) << kind << ", a class of " << length;
        }
    }
}

}  // namespace
}  // namespace quillery

namespace quillery {
namespace {

// A layout table told in short: "tag:lookup,lookup ..." for its feature records, and
// "type/subtables ..." for its lookups.
struct LayoutSummary {
    std::string features;
    std::string lookups;
};

LayoutSummary summarize(const std::vector<uint8_t>& t) {
    auto u16 = [&](std::size_t at) { return static_cast<unsigned>(t.at(at) << 8 | t.at(at + 1)); };
    LayoutSummary s;
    const std::size_t feature_list = u16(6), lookup_list = u16(8);
    for (unsigned i = 0; i < u16(feature_list); ++i) {
        const std::size_t rec = feature_list + 2 + 6 * i;
        const std::size_t feature = feature_list + u16(rec + 4);
        s.features += (s.features.empty() ? "" : " ") + std::string(t.begin() + rec, t.begin() + rec + 4) + ":";
        for (unsigned k = 0; k < u16(feature + 2); ++k) s.features += (k ? "," : "") + std::to_string(u16(feature + 4 + 2 * k));
    }
    for (unsigned i = 0; i < u16(lookup_list); ++i) {
        const std::size_t lookup = lookup_list + u16(lookup_list + 2 + 2 * i);
        s.lookups += fmt::format("{}{}/{}", i ? " " : "", u16(lookup), u16(lookup + 4));
    }
    return s;
}

// What the newer peer does where the installed one, which the differential test runs, still
// differs: subtable breaks in cursive lookups, one listing per lookup in a feature, one record
// per set of lookups, and inline multiple substitutions that share a lookup when they agree.
TEST(FeaCompile, BreaksListingsAndSharedInlineLookupsFollowTheNewerPeer) {
    const auto map = fea::GlyphMap::from_names({".notdef", "a", "b", "c", "d", "e", "f", "i", "l", "f_i", "f_l", "x", "y"});
    struct Case {
        const char* name;
        const char* table;
        const char* code;
        const char* features;
        const char* lookups;
    };
    const Case cases[] = {
        {"cursive breaks, doubled and trailing ones dropped", "GPOS",
         "feature curs { pos cursive a <anchor 1 2> <anchor 3 4>; subtable; subtable; pos cursive b <anchor 1 2> <anchor NULL>; "
         "subtable; } curs;",
         "curs:0", "3/2"},
        {"a cursive glyph given again stays in its first subtable", "GPOS",
         "feature curs { pos cursive a <anchor 1 2> <anchor 3 4>; subtable; pos cursive b <anchor 1 2> <anchor NULL>; "
         "pos cursive a <anchor 5 6> <anchor 7 8>; } curs;",
         "curs:0", "3/2"},
        {"a lookup named twice is listed once", "GSUB",
         "lookup A { sub a by b; } A; lookup B { sub c by d; } B; feature smcp { lookup A; lookup B; lookup A; } smcp;",
         "smcp:0,1", "1/1 1/1"},
        {"language systems with the same lookups in another order share a record", "GSUB",
         "languagesystem DFLT dflt; languagesystem latn dflt; languagesystem latn TRK;"
         "lookup A { sub a by b; } A; lookup B { sub c by d; } B;"
         "feature smcp { lookup A; lookup B; script latn; language TRK exclude_dflt; lookup B; lookup A; } smcp;",
         "smcp:1,0", "1/1 1/1"},
        {"inline multiple substitutions that agree share a lookup", "GSUB",
         "feature calt { sub a f_i' b by f i; sub e f_l' by f l; sub c f_i' by f i; } calt;", "calt:0", "6/1 2/1"},
        {"a glyph replaced otherwise takes a lookup of its own, the next agreeing rule the first one", "GSUB",
         "feature calt { sub a f_i' b by f i; sub e f_i' by i f; sub c f_i' by f i; } calt;", "calt:0", "6/1 2/1 2/1"},
        {"a subtable break starts the sharing afresh", "GSUB",
         "feature calt { sub a f_i' b by f i; subtable; sub e f_l' by f l; } calt;", "calt:0", "6/2 2/1 2/1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = fea::compile_text(c.code, "t.fea", map);
        ASSERT_TRUE(r.has_value()) << r.error().text;
        ASSERT_TRUE(r->tables.contains(c.table));
        const LayoutSummary s = summarize(r->tables.at(c.table));
        EXPECT_EQ(s.features, c.features);
        EXPECT_EQ(s.lookups, c.lookups);
    }
    // The anchors a cursive glyph is given last are the ones written.
    auto twice = fea::compile_text("feature curs { pos cursive a <anchor 1 2> <anchor 3 4>; subtable; pos cursive b <anchor 1 2> "
                                   "<anchor NULL>; pos cursive a <anchor 5 6> <anchor 7 8>; } curs;",
                                   "t.fea", map);
    auto once = fea::compile_text("feature curs { pos cursive a <anchor 5 6> <anchor 7 8>; subtable; pos cursive b <anchor 1 2> "
                                  "<anchor NULL>; } curs;",
                                  "t.fea", map);
    ASSERT_TRUE(twice && once);
    EXPECT_EQ(twice->tables.at("GPOS"), once->tables.at("GPOS"));
}

}  // namespace
}  // namespace quillery
