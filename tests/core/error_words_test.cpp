// The compiler's and the batch language's errors: each keeps its kind and its place, and is
// worded where it is shown, in either language, with the very words a message had when the
// fault was worded where it was found.
#include <gtest/gtest.h>

#include <string>

#include "core/batch/batch.h"
#include "core/compile/builder.h"
#include "core/compile/compile.h"
#include "core/lang/lang.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "model_test_util.h"

namespace quillery {
namespace {

using test::add;

// Two glyphs a and b, each a square, in the master "Numbers Regular" (m01).
model::Font error_words_font() {
    model::Font font;
    font.info.family = "Numbers";
    // A glyph fresh from add already holds its m01 layer, so begin() can be dereferenced at once;
    // on a glyph without layers that would be undefined.
    add(font, "a", 0x61).layers.begin()->second.contours.push_back(test::square(0, 0, 100));
    add(font, "b", 0x62).layers.begin()->second.contours.push_back(test::square(0, 0, 100));
    return font;
}

// The same with a weight axis and a second master "Numbers Bold" (m02) drawn alike.
model::Font error_words_two_masters() {
    model::Font font = error_words_font();
    font.axes.push_back(model::Axis{"wght", "Weight", 100, 100, 900, {}});
    // The masters stand at 100 and 900 on the one axis, so a value that differs between them has
    // to be stored as a variation delta, which is what the delta cases below rely on.
    font.masters[0].location["wght"] = 100;
    font.add_master("Bold", "m02");
    font.masters[1].location["wght"] = 900;
    // Copying each m01 outline into m02 keeps the masters interpolable. A case that then changes
    // one value fails for that value, not for outlines that do not match.
    for (auto& g : font.glyphs) g.layers["m02"] = g.layers.at("m01");
    return font;
}

// g0 is a square; every g<k> holds two copies of g<k-1>: g14 places 65,536 points.
model::Font error_words_fan_out(int levels) {
    model::Font font;
    font.info.family = "Fan";
    // The square gives g0 4 points and each level doubles them, so g<k> places 4 · 2^k points: g13
    // has 32,768 and g14 has 65,536, one past the limit of 65,535.
    add(font, "g0").layers.begin()->second.contours.push_back(test::square(0, 0, 10));
    for (int k = 1; k <= levels; ++k) {
        // The reference points into the glyph just added and is used only before the next add, so
        // it does not have to survive a growth of the glyph list.
        auto& layer = add(font, "g" + std::to_string(k)).layers.begin()->second;
        layer.components.push_back(test::component("g" + std::to_string(k - 1)));
        layer.components.push_back(test::component("g" + std::to_string(k - 1), 20, 0));
    }
    return font;
}

TEST(ErrorWords, CompileErrorsKeepTheirPlaceAndReadAsBeforeInBothLanguages) {
    using K = compile::Error::Kind;
    // Each case holds its font by value, so the fonts built below are copied into the table and no
    // case can alter the font of another.
    struct Case {
        const char* name;
        model::Font font;
        K kind;
        std::string glyph, master, table;
        std::string english, french;
    };
    model::Font kerned = error_words_font();
    // A kerning value is a signed 16-bit number, at most 32767, so 70000 fails in a single master,
    // before any variation comes into play.
    kerned.masters[0].kerning["a"]["b"] = 70000;
    model::Font kerned_between = error_words_two_masters();
    // Each value fits in 16 bits by itself. Only the difference does not: 32000 − (−32000) =
    // 64000, above 32767. The error must therefore name the second master and show both values.
    kerned_between.masters[0].kerning["a"]["b"] = -32000;
    kerned_between.masters[1].kerning["a"]["b"] = 32000;
    model::Font cap_heights = error_words_two_masters();
    // The same arithmetic as for the kerning pair, on a font-wide metric: the error names MVAR and
    // the second master, and has no glyph to name.
    cap_heights.masters[0].cap_height = -32000;
    cap_heights.masters[1].cap_height = 32000;
    model::Font far_anchor = error_words_font();
    // Only the second coordinate is out of range; 250 fits. The expected message writes the value
    // as 1000000, so a number formatted as 1e+06 would fail the case.
    far_anchor.glyph("b")->layers.begin()->second.anchors.push_back({"top", 250, 1e6});
    model::Font not_a_character = error_words_font();
    // The assignment replaces the whole list, leaving U+FFFF as the only value of b, which is
    // glyphs[1] because it was added second. The number fits in 16 bits, so the refusal is about
    // the character and not about its size.
    not_a_character.glyphs[1].unicodes = {0xFFFF};
    model::Font cycle = error_words_font();
    // Both links are needed for a cycle: a alone holding b would be an ordinary composite. The
    // expected path starts and ends at a, the first glyph of the font.
    cycle.glyph("a")->layers.begin()->second.components.push_back(test::component("b"));
    cycle.glyph("b")->layers.begin()->second.components.push_back(test::component("a"));
    model::Font no_master = error_words_font();
    no_master.masters.clear();
    model::Font wide = error_words_font();
    // In the first master the width belongs to hmtx, and the expected error names no master. The
    // largest width 16 unsigned bits hold is 65535.
    wide.glyph("a")->layers.begin()->second.width = 70000;
    model::Font wide_in_bold = error_words_two_masters();
    // The same width in m02 alone: the m01 layer stays valid, so the fault appears in the
    // variation data, with gvar as its table and the master and value added to the message.
    wide_in_bold.glyph("a")->layers["m02"].width = 70000;
    model::Font high_in_bold = error_words_two_masters();
    // 40000 would fit an unsigned field but not a signed one, whose top is 32767. As it is set on
    // the second master only, the fault is reported against MVAR.
    high_in_bold.masters[1].ascender = 40000;
    model::Font win_ascent = error_words_font();
    // The Windows ascent is unsigned, so its range is 0 to 65535 and the case needs 70000; a value
    // such as 40000 would fit here.
    win_ascent.masters[0].declared.win_ascent = 70000;
    model::Font typo_descender = error_words_font();
    // The typographic descender is signed in the same table, so −40000 passes below its lower
    // limit of −32768. With the case above it shows that the range in the message follows the
    // field.
    typo_descender.masters[0].declared.typo_descender = -40000;
    model::Font unticked = error_words_font();
    // The glyphs stay in the font and only their export flag is cleared, so the error concerns
    // what is exported and not an empty glyph list.
    for (auto& g : unticked.glyphs) g.export_ = false;
    // A format 4 subtable records its own length in 16 bits. It stores runs compactly when
    // consecutive characters go to consecutive glyphs, but here 0x62 to 0xD7FF all go to b. That
    // is 55,198 characters, and even at two bytes each they take 110,396 bytes, more than the
    // 65,535 the length can state.
    model::Font fallback = error_words_font();
    // One glyph for every character of the basic plane below the surrogates.
    for (char32_t cp = 0x63; cp < 0xD800; ++cp) fallback.glyphs[1].unicodes.push_back(cp);
    model::Font uneven = error_words_two_masters();
    // The glyph b now has one contour in m01 and two in m02, the "1 contours against 2" of the
    // message. The glyph a still matches, so the count of faulty glyphs is 1.
    uneven.glyph("b")->layers["m02"].contours.push_back(test::square(200, 0, 10));
    // Expected texts are compared whole, so spacing and signs count: the range limits use the
    // minus sign −, the values from the font a plain hyphen, and some French texts hold no-break
    // spaces. For a kerning pair the glyph recorded is the first of the two.
    const Case cases[] = {
        {"no glyph exported", unticked, K::no_exported_glyph, "", "", "", "the font holds no glyph to export",
         "la fonte ne contient aucun glyphe à exporter"},
        {"a fallback font's characters", fallback, K::bmp_too_large, "", "", "cmap",
         "the cmap table is too large for format 4: too many characters of the basic plane for too few glyphs (a fallback "
         "font such as LastResort); remove Unicode values before exporting",
         "table cmap trop grande pour le format 4 : trop de caractères du plan de base pour trop peu de glyphes (fonte de "
         "repli comme LastResort) ; retirez des Unicode avant d'exporter"},
        {"a glyph the masters cannot interpolate", uneven, K::not_interpolable_glyphs, "b", "", "",
         "1 glyph(s) not interpolable: b (Bold: 1 contours against 2)",
         "1 glyphe(s) non interpolable(s) : b (Bold\u00a0: 1\u00a0contours contre 2)"},
        {"a kerning value past 16 bits", kerned, K::kerning_out_of_range, "a", "", "GPOS",
         "kerning a b: the value 70000 does not fit the GPOS table (−32768 to 32767)",
         "crénage a b : la valeur 70000 ne tient pas dans la table GPOS (de −32768 à 32767)"},
        {"a kerning delta past 16 bits", kerned_between, K::kerning_delta_out_of_range, "a", "Numbers Bold", "GPOS",
         "kerning a b: from the master Numbers Regular (-32000) to the master Numbers Bold (32000), the variation delta 64000 does not "
         "fit the GPOS table (−32768 to 32767)",
         "crénage a b : du master Numbers Regular (-32000) au master Numbers Bold (32000), l’écart de variation 64000 ne tient pas "
         "dans la table GPOS (de −32768 à 32767)"},
        {"a font metric's delta past 16 bits", cap_heights, K::metric_delta_out_of_range, "", "Numbers Bold", "MVAR",
         "font metric cap height (capHeight): from the master Numbers Regular (-32000) to the master Numbers Bold (32000), the variation delta 64000 does "
         "not fit the MVAR table (−32768 to 32767)",
         "mesure de la police hauteur des capitales (capHeight) : du master Numbers Regular (-32000) au master Numbers Bold (32000), l’écart de variation 64000 ne "
         "tient pas dans la table MVAR (de −32768 à 32767)"},
        {"an anchor past 16 bits", far_anchor, K::anchor_out_of_range, "b", "", "GPOS",
         "anchor top of the glyph b: the value 1000000 does not fit the GPOS table (−32768 to 32767)",
         "ancre top du glyphe b : la valeur 1000000 ne tient pas dans la table GPOS (de −32768 à 32767)"},
        {"U+FFFF", not_a_character, K::not_a_character, "b", "", "cmap",
         "U+FFFF is not a character and cannot be in the cmap table: b",
         "U+FFFF n’est pas un caractère et ne peut entrer dans la table cmap : b"},
        {"components in a cycle", cycle, K::component_cycle, "a", "", "",
         "component cycle: a → b → a (a glyph cannot contain itself, even indirectly)",
         "composants en cycle : a → b → a (un glyphe ne peut pas se contenir, même de proche en proche)"},
        {"too many points once placed", error_words_fan_out(15), K::too_many_placed_points, "g14", "", "",
         "more than 65,535 points once its components are placed : g14",
         "plus de 65 535 points une fois les composants placés : g14"},
        {"no master", no_master, K::no_master, "", "", "", "the font has no master to compile", "la fonte n’a aucun master à compiler"},
        {"an advance width past 16 bits", wide, K::advance_out_of_range, "a", "", "hmtx",
         "an advance width is negative or does not fit in 16 bits : a", "chasse négative ou hors des 16 bits : a"},
        {"an advance width past 16 bits in a master", wide_in_bold, K::advance_out_of_range, "a", "Numbers Bold", "gvar",
         "an advance width is negative or does not fit in 16 bits : a (master Numbers Bold, 70000)",
         "chasse négative ou hors des 16 bits : a (master Numbers Bold, 70000)"},
        {"a font metric past 16 bits in a master", high_in_bold, K::metric_out_of_range, "", "Numbers Bold", "MVAR",
         "a font metric does not fit in 16 bits : typographic ascender (openTypeOS2TypoAscender) (master Numbers Bold, 40000)",
         "mesure de la police hors des 16 bits : ascendante typographique (openTypeOS2TypoAscender) (master Numbers Bold, 40000)"},
        {"a Windows ascent past 16 bits", win_ascent, K::table_value_out_of_range, "", "", "OS/2",
         "usWinAscent: the value 70000 does not fit the OS/2 table (0 to 65535)",
         "usWinAscent : la valeur 70000 ne tient pas dans la table OS/2 (de 0 à 65535)"},
        {"a typographic descender past 16 bits", typo_descender, K::table_value_out_of_range, "", "", "OS/2",
         "sTypoDescender: the value -40000 does not fit the OS/2 table (−32768 to 32767)",
         "sTypoDescender : la valeur -40000 ne tient pas dans la table OS/2 (de −32768 à 32767)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The words are chosen where the error is shown.
        const auto r = compile::compile(c.font);
        // An assertion and not an expectation, because error() may not be read from a result that
        // holds a font. A case that compiles therefore ends the whole test, and the cases after it
        // do not run.
        ASSERT_FALSE(r.has_value());
        const compile::Error& e = r.error();
        EXPECT_EQ(e.kind, c.kind) << e;
        EXPECT_EQ(e.glyph, c.glyph);
        EXPECT_EQ(e.master, c.master);
        EXPECT_EQ(e.table, c.table);
        // One error object answers in both languages: the flag is true for English and false for
        // French. No language was given to compile, so the wording depends on nothing but the
        // stored kind, place and values.
        EXPECT_EQ(e.message_in(true), c.english);
        EXPECT_EQ(e.message_in(false), c.french);
        // worded turns the error of a result into plain text in the chosen language. It is given a
        // fresh compilation, and its text must equal what message_in gives.
        EXPECT_EQ(compile::worded(compile::compile(c.font), true).error(), c.english);
    }
}

TEST(ErrorWords, FeatureCodeFaultsCarryTheLineOfTheFontsCode) {
    using K = compile::Error::Kind;
    struct Case {
        const char* name;
        std::string features;
        K kind;
        // The line is counted from the top of the font's code when the fault lies there, and from
        // the opening line of the block when it lies in code the build wrote.
        std::size_t line;
        std::string starts;     // the message, in French
        std::string starts_en;  // in English
        // Despite its name, this text may stand anywhere in the message: it is looked for with
        // find.
        std::string ends;       // in French and in English
    };
    const Case cases[] = {
        {"a rule cut short", "languagesystem DFLT dflt;\n\nfeature liga {\n    sub a by ;\n} liga;\n", K::font_feature_syntax, 4,
         "code de features, ligne 4, colonne 14 : ", "feature code, line 4, column 14: ", "sub a by ;"},
        {"a glyph the font lacks", "feature liga {\n    sub a by nosuchglyph;\n} liga;\n", K::font_feature_code, 2,
         "code de features : ", "feature code: ", "nosuchglyph"},
        // The font's own lookup takes the name the build gives its kerning lookup: the fault is in
        // the code the build writes, named by its block and the line in it.
        {"a lookup name the build's kerning takes", "lookup q_kern {\n    sub a by b;\n} q_kern;\n",
         K::source_feature_code, 1, "code de features écrit par la construction : lookup q_kern, ligne 1 : ",
         "feature code written by the build: lookup q_kern, line 1: ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model::Font font = error_words_font();
        // The pair makes the build write a kerning lookup of its own. Without it the third case
        // would have no second q_kern to collide with. The other cases carry it too, and their
        // faults must still be placed in the font's code.
        font.masters[0].kerning["a"]["b"] = -20;
        font.features = c.features;
        // The compiler's own words travel in both languages.
        const auto r = compile::compile(font);
        ASSERT_FALSE(r.has_value());
        if (c.kind != K::font_feature_syntax) {
            EXPECT_NE(r.error().message_in(false).substr(c.starts.size()), r.error().message_in(true).substr(c.starts_en.size()));
        }
        EXPECT_EQ(r.error().kind, c.kind) << r.error();
        EXPECT_EQ(r.error().line, c.line) << r.error();
        EXPECT_TRUE(r.error().message_in(false).starts_with(c.starts)) << r.error().message_in(false);
        EXPECT_TRUE(r.error().message_in(true).starts_with(c.starts_en)) << r.error().message_in(true);
        EXPECT_NE(r.error().message_in(false).find(c.ends), std::string::npos) << r.error().message_in(false);
        EXPECT_NE(r.error().message_in(true).find(c.ends), std::string::npos) << r.error().message_in(true);
    }
}

// A place in the code the build writes is named by the innermost block open there.
TEST(ErrorWords, PlacesInTheWrittenCodeAreNamedByTheirBlock) {
    const std::string source = "languagesystem DFLT dflt;\n";
    const std::string code = source +
                             "@g = [a b];\n"
                             "lookup q_kern {\n"
                             "    pos a b -20;\n"
                             "} q_kern;\n"
                             "feature kern {\n"
                             "    lookup q_kern;\n"
                             "} kern;\n";
    struct Case {
        // find stops at the first match, so each text must occur first at the place meant. The
        // semicolon in "lookup q_kern;" matters: without it the match would be the definition of
        // the lookup and not its use inside the feature.
        const char* at;  // the text the offset points to
        std::string kind, name;
        std::size_t line;
    } cases[] = {
        {"@g", "", "", 1}, {"pos a b", "lookup", "q_kern", 2}, {"} q_kern", "lookup", "q_kern", 3},
        {"feature kern", "feature", "kern", 1}, {"lookup q_kern;", "feature", "kern", 2}, {"} kern", "feature", "kern", 3},
    };
    for (const auto& c : cases) {
        const auto place = compile::detail::written_place(code, source.size(), code.find(c.at));
        EXPECT_EQ(place.kind, c.kind) << c.at;
        EXPECT_EQ(place.name, c.name) << c.at;
        EXPECT_EQ(place.line, c.line) << c.at;
    }
}

TEST(ErrorWords, BatchErrorsKeepTheirPlaceAndReadAsBeforeInBothLanguages) {
    using K = batch::Error::Kind;
    struct Case {
        const char* line;
        K kind;
        // The master is the one in work when the fault arises, not the one asked for: "master
        // Nope" still records m01.
        std::string word, master, label;
        std::string english, french;
    };
    // Several cases turn on a detail of the input. 1e400 is written as a number but exceeds the
    // largest double, about 1.8e308, so it is told apart from "#", which is no number. FIT is
    // unknown although fit exists, because command words are case-sensitive.
    const Case cases[] = {
        {"fit 150", K::out_of_range, "fit", "m01", "fit pct", "fit pct: 150 out of range (0 to 100)", "fit pct : 150 hors bornes (0 à 100)"},
        {"fit #", K::not_a_number, "fit", "m01", "fit pct", "fit pct: \"#\" is not a number", "fit pct : « # » n'est pas un nombre"},
        {"fit 1e400", K::not_finite, "fit", "m01", "fit pct", "fit pct: \"1e400\" is not a finite number",
         "fit pct : « 1e400 » n'est pas un nombre fini"},
        {"master Nope", K::unknown_master, "master", "m01", "", "unknown master \"Nope\": masters Regular",
         "master « Nope » inconnu : masters Regular"},
        {"FIT", K::unknown_command, "FIT", "", "", "unknown command: FIT", "commande inconnue : FIT"},
        {"transform spin", K::command, "transform", "m01", "", "transform rotate|scale|slant value",
         "transform rotate|scale|slant valeur"},
        {"language add klingon", K::unknown_language, "language", "m01", "",
         "unknown language: \"klingon\" (e.g. polish, pl, polonais)", "langue inconnue : « klingon » (ex. polish, pl, polonais)"},
    };
    const model::Font font = error_words_font();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Each line runs on its own copy of the font and a new state, so nothing a command
        // changes, such as the current master, can reach the next case.
        model::Font f = font;
        batch::BatchState state;
        const auto r = batch::run(f, state, c.line, false);
        ASSERT_FALSE(r.has_value());
        const batch::Error& e = r.error();
        EXPECT_EQ(e.kind, c.kind) << e;
        EXPECT_EQ(e.word, c.word);
        EXPECT_EQ(e.master, c.master);
        EXPECT_EQ(e.label, c.label);
        EXPECT_EQ(e.message_in(true), c.english);
        EXPECT_EQ(e.message_in(false), c.french);
        // A batch error also compares directly with a string, and then it is its French wording
        // that counts.
        EXPECT_EQ(e, c.french);
    }
}

}  // namespace
}  // namespace quillery
