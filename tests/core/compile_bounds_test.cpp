// Fonts whose composites are built to exhaust the compiler: each is refused with the glyph
// and the limit named, or compiled, in time that grows with the font rather than with the
// drawing its composites would unfold to.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include <fmt/format.h>

#include "core/compile/compile.h"
#include "core/lang/lang.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "model_test_util.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using test::add;

// Picks how a level of the fan counts its points. With components only, g<k> unfolds to 4 × 2^k
// points; with a contour of its own at each level the count is 4 × (2^(k+1) − 1), so g1 has 12
// points where the first kind has 8.
enum class CompileBoundsLevel { components_only, contour_and_components };

// g0 is a square; every g<k> holds two copies of g<k-1> (and, for the second kind, a square
// of its own, which makes a mixed glyph that is drawn in whole).
model::Font fan_out(int levels, CompileBoundsLevel kind, bool empty_base = false) {
    model::Font font;
    font.info.family = "Fan";
    auto& base = add(font, "g0");
    // With an empty base no glyph of the fan holds a point, since the squares of the mixed kind
    // are dropped below as well. The references still double at each level, so 40 levels make 2^40
    // placements of nothing: no point limit can stop that font, and it must compile without
    // walking each placement.
    if (!empty_base) base.layers.begin()->second.contours.push_back(test::square(0, 0, 10));
    for (int k = 1; k <= levels; ++k) {
        auto& g = add(font, "g" + std::to_string(k));
        auto& layer = g.layers.begin()->second;
        // Both references name the glyph one level down, the second moved 20 units to the right.
        // Two references instead of one are what double the drawing at each level, while the font
        // itself grows by a single small glyph.
        layer.components.push_back(test::component("g" + std::to_string(k - 1)));
        layer.components.push_back(test::component("g" + std::to_string(k - 1), 20, 0));
        if (kind == CompileBoundsLevel::contour_and_components && !empty_base) layer.contours.push_back(test::square(0, 20, 10));
    }
    return font;
}

// Builds depth without breadth: each glyph holds one reference to the glyph before it, so c100
// still draws the 4 points of c0. A refusal of this font could come only from its nesting, never
// from its size, which keeps it apart from the fans.
model::Font chain(int links) {
    model::Font font;
    font.info.family = "Chain";
    add(font, "c0").layers.begin()->second.contours.push_back(test::square(0, 0, 10));
    for (int k = 1; k <= links; ++k)
        add(font, "c" + std::to_string(k)).layers.begin()->second.components.push_back(test::component("c" + std::to_string(k - 1)));
    return font;
}

// Compiles one master of each font and looks for the expected text inside the English message. The
// fonts of 40 levels would unfold to more than 10^12 placements, so the test ends in reasonable
// time only if the compiler counts, or gives up, before it unfolds them.
TEST(CompileBounds, ComposedDrawingsPastTheirTableAreRefusedByName) {
    struct Case {
        const char* name;
        model::Font font;
        std::string error;  // empty: compiles
    };
    // The helpers above refer downwards only and cannot make a loop, so this one is built by hand.
    // Components are held by name, which lets a refer to b before b is added.
    model::Font cycle;
    cycle.info.family = "Cycle";
    add(cycle, "a").layers.begin()->second.components.push_back(test::component("b"));
    add(cycle, "b").layers.begin()->second.components.push_back(test::component("a"));
    // Both fans of 40 levels must stop at g14, for different sums. Components alone give 32,768
    // points at g13 and 65,536 at g14, one past the limit; mixed glyphs give 65,532 at g13, which
    // just fits, and 131,068 at g14. Twelve mixed levels end at 32,764 points. A refusal that
    // named g40 would mean the compiler went on past the first glyph at fault.
    const Case cases[] = {
        // 4 points doubled 14 times is 65,536.
        {"kept composites, 40 levels", fan_out(40, CompileBoundsLevel::components_only), "more than 65,535 points once its components are placed : g14"},
        {"mixed glyphs, 40 levels", fan_out(40, CompileBoundsLevel::contour_and_components), "more than 65,535 points once its components are placed : g14"},
        {"below the bound", fan_out(12, CompileBoundsLevel::contour_and_components), ""},
        {"composites of an empty glyph, 40 levels", fan_out(40, CompileBoundsLevel::components_only, true), ""},
        // Deep, but no cycle: written as the peers write it.
        {"a chain of 100 links", chain(100), ""},
        {"a cycle", cycle, "component cycle: a → b → a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = compile::compile_master(c.font, c.font.masters.front().id);
        if (c.error.empty()) {
            // The streamed text is evaluated only when the expectation fails, which is when there
            // is an error to read.
            EXPECT_TRUE(r.has_value()) << r.error();
        } else {
            // An ASSERT leaves the whole test here, so error() is not read from a result that
            // holds a font. The cases after it do not run then.
            ASSERT_FALSE(r.has_value());
            EXPECT_NE(r.error().message_in(true).find(c.error), std::string::npos) << r.error().message_in(true);
        }
    }
    // The same refusal in French, where the digits are grouped with a space and not a comma.
    // Twenty levels are enough, as g14 is still the first glyph past the limit.
    auto r = compile::compile_master(fan_out(20, CompileBoundsLevel::components_only), "m01");
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(r.error().message_in(false).find("plus de 65 535 points une fois les composants placés : g14"), std::string::npos) << r.error().message_in(false);
}

// A small font whose numbers are set by each case.
model::Font numbers_font() {
    // The order of the two glyphs counts: the cases below reach b as glyphs[1], and together with
    // .notdef they make the 3 glyphs that the backtrack cases reckon with. A glyph added here
    // would shift those numbers.
    model::Font font;
    font.info.family = "Numbers";
    add(font, "a", 0x61).layers.begin()->second.contours.push_back(test::square(0, 0, 100));
    add(font, "b", 0x62).layers.begin()->second.contours.push_back(test::square(0, 0, 100));
    return font;
}

// Regular (m01) sits at 100, both minimum and default of the axis, and Bold (m02) at axis_max. One
// argument therefore sets the end of the axis and the place of the second master, so a large value
// tests the axis record without leaving a master outside its axis.
model::Font two_masters(double axis_max) {
    model::Font font = numbers_font();
    font.axes.push_back(model::Axis{"wght", "Weight", 100, 100, axis_max, {}});
    font.masters[0].location["wght"] = 100;
    font.add_master("Bold", "m02");
    font.masters[1].location["wght"] = axis_max;
    // Bold starts as a copy of Regular, so the masters are compatible and their outlines part by
    // nothing. A variation delta that is refused then comes from the value a case sets.
    for (auto& g : font.glyphs) g.layers["m02"] = g.layers.at("m01");
    return font;
}

// Compiles whole fonts, each with one number at or past the edge of the field that stores it.
// Refused cases must name the value and its limit; accepted ones are also run through the OpenType
// Sanitizer when it is installed.
TEST(CompileBounds, NumbersPastTheirTableAreRefusedNamingValueAndLimit) {
    struct Case {
        const char* name;
        model::Font font;
        std::string error;  // empty: compiles
    };
    auto kerned = [](double v) {
        model::Font f = numbers_font();
        f.masters[0].kerning["a"]["b"] = v;
        return f;
    };
    auto coded = [](std::uint32_t cp) {
        model::Font f = numbers_font();
        // Replaces the code point of b and leaves a at U+0061, so the message must end in b.
        // U+FFFD is the last code point before the two noncharacters U+FFFE and U+FFFF, hence the
        // accepted neighbour among the cases.
        f.glyphs[1].unicodes = {cp};
        return f;
    };
    // The extra glyphs raise the font's glyph count without touching the rule. With 97 of them the
    // font has 3 + 97 = 100 glyphs and a backtrack of 100 is refused; with 98 it has 101 and the
    // same rule passes, which pins the limit as strictly fewer.
    auto backtracked = [](int glyphs, int extra = 0) {
        model::Font f = numbers_font();
        for (int i = 0; i < extra; ++i)
            add(f, "x" + std::to_string(i)).layers.begin()->second.contours.push_back(test::square(0, 0, 100));
        f.auto_features = false;
        std::string context;
        // Alternates a and b. For two glyphs the rule reads "sub a b a' by b;": the quoted a is
        // the glyph replaced, and the unquoted ones before it are the backtrack.
        for (int i = 0; i < glyphs; ++i) context += i % 2 ? "b " : "a ";
        f.features = "feature calt {\n    sub " + context + "a' by b;\n} calt;\n";
        return f;
    };
    // The kerning is written beside the anchors: its refusal still comes first.
    model::Font kerned_far_anchor = kerned(70000);
    // Gives the font two faults at once, an anchor at y 1,000,000 beside a kerning of 70,000. The
    // expected message names the kerning, so this case fixes which of the two is reported.
    kerned_far_anchor.glyph("b")->layers.begin()->second.anchors.push_back({"top", 250, 1e6});
    model::Font designer = numbers_font();
    // The name table stores this text in UTF-16, two bytes for each d: 33,000 characters take
    // 66,000 bytes, past the 65,535 that a 16-bit length can hold.
    designer.info.designer = std::string(33000, 'd');
    // Values of two masters that each fit, but part by more than the 16 bits of a delta.
    auto kerned_between = [](double regular, double bold) {
        model::Font f = two_masters(900);
        f.masters[0].kerning["a"]["b"] = regular;
        f.masters[1].kerning["a"]["b"] = bold;
        return f;
    };
    auto cap_heights = [](double regular, double bold) {
        model::Font f = two_masters(900);
        f.masters[0].cap_height = regular;
        f.masters[1].cap_height = bold;
        return f;
    };
    // Writes the pair as a variable value in feature code, at the two places where
    // two_masters(900) puts its masters. The doubled braces are fmt's escape for the single ones
    // of the feature block.
    auto coded_between = [](int regular, int bold) {
        model::Font f = two_masters(900);
        f.features = fmt::format("feature kern {{\n    pos a b (wght=100:{} wght=900:{});\n}} kern;\n", regular, bold);
        return f;
    };
    // A value can fit while the step between masters does not: −32,000 and 32,000 are both in
    // range, but the delta is 64,000, whereas −16,000 to 16,000 gives 32,000 and passes. The axis
    // limit differs because fvar stores 16.16 fixed-point numbers, whose top is just under 32,768.
    const Case cases[] = {
        {"kerning at the top of the range", kerned(32767), ""},
        {"kerning at the bottom of the range", kerned(-32768), ""},
        {"kerning of 70,000", kerned(70000), "kerning a b: the value 70000 does not fit the GPOS table (−32768 to 32767)"},
        {"kerning of 2^31", kerned(2147483648.0), "kerning a b: the value 2147483648 does not fit the GPOS table"},
        {"kerning of 70,000 and an anchor past 16 bits", kerned_far_anchor, "kerning a b: the value 70000 does not fit the GPOS table"},
        {"kerning from −32,000 to 32,000 between the masters", kerned_between(-32000, 32000),
         "kerning a b: from the master Numbers Regular (-32000) to the master Numbers Bold (32000), the variation delta 64000 does not "
         "fit the GPOS table (−32768 to 32767)"},
        {"kerning from −16,000 to 16,000 between the masters", kerned_between(-16000, 16000), ""},
        {"cap heights from −32,000 to 32,000", cap_heights(-32000, 32000),
         "font metric cap height (capHeight): from the master Numbers Regular (-32000) to the master Numbers Bold (32000), the variation delta 64000 does "
         "not fit the MVAR table (−32768 to 32767)"},
        {"cap heights from −16,000 to 16,000", cap_heights(-16000, 16000), ""},
        {"a feature value from −32,000 to 32,000", coded_between(-32000, 32000),
         "the variation delta 64000 of this value does not fit in 16 bits (−32768 to 32767)"},
        {"a feature value from −16,000 to 16,000", coded_between(-16000, 16000), ""},
        {"an axis up to 40,000", two_masters(40000), "axis wght: the value 40000 does not fit the fvar table (−32768 to 32767.99998)"},
        {"an axis up to 2^31", two_masters(2147483648.0), "axis wght: the value 2147483648 does not fit the fvar table"},
        {"an axis up to 32,767", two_masters(32767), ""},
        {"a designer of 33,000 characters", designer, "name 9 takes 66000 bytes; the name table allows 65,535"},
        {"U+FFFF", coded(0xFFFF), "U+FFFF is not a character and cannot be in the cmap table: b"},
        {"U+FFFE", coded(0xFFFE), "U+FFFE is not a character and cannot be in the cmap table: b"},
        {"U+FFFD", coded(0xFFFD), ""},
        // A context must be shorter than the font's glyph count (.notdef, a, b and the extra ones).
        {"a backtrack of 2 glyphs in 3", backtracked(2), ""},
        {"a backtrack of 100 glyphs in 3", backtracked(100),
         "contextual rule with 100 backtrack glyphs: the GSUB table takes fewer than the font's 3 glyphs"},
        {"a backtrack of 100 glyphs in 100", backtracked(100, 97), "the font's 100 glyphs"},
        {"a backtrack of 100 glyphs in 101", backtracked(100, 98), ""},
    };
    test::TempDir dir;
    // Where the sanitizer is not installed, the accepted cases check only that the compile
    // succeeds.
    const bool have_ots = std::filesystem::exists("/usr/bin/ots-sanitize");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = compile::compile(c.font);
        if (c.error.empty()) {
            // An ASSERT and not an EXPECT, because the bytes of the font are read through r just
            // below.
            ASSERT_TRUE(r.has_value()) << r.error();
            // What is written at the edges of the ranges is a font the peers accept.
            if (have_ots) {
                test::write_file(dir / "f.ttf", std::string(r->begin(), r->end()));
                auto ots = test::run_program({"/usr/bin/ots-sanitize", (dir / "f.ttf").string()});
                EXPECT_EQ(ots.status, 0) << ots.out << ots.err;
            }
        } else {
            ASSERT_FALSE(r.has_value());
            EXPECT_NE(r.error().message_in(true).find(c.error), std::string::npos) << r.error().message_in(true);
        }
    }
    auto r = compile::compile(kerned(70000));
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(r.error().message_in(false).find("crénage a b : la valeur 70000 ne tient pas dans la table GPOS (de −32768 à 32767)"), std::string::npos)
        << r.error();
}

// A base and a mark that attach by "top", and a glyph that joins by entry and exit, in one
// master or two (Regular and Bold); `change` then moves one anchor.
model::Font anchored(bool variable, const std::function<void(model::Font&)>& change) {
    // two_masters copies layers before the mark and the joining glyph exist, so those two get
    // their Bold layers in the loop below, where layers[m.id] creates them.
    model::Font font = variable ? two_masters(900) : numbers_font();
    auto& mark = add(font, "acutecomb", 0x301);
    auto& joined = add(font, "kashida", 0x640);
    // Every master receives the same anchors, so each delta is zero until `change` moves one.
    for (const auto& m : font.masters) {
        font.glyph("a")->layers[m.id].anchors = {{"top", 50, 120}};
        mark.layers[m.id].anchors = {{"_top", 0, 100}};
        joined.layers[m.id].anchors = {{"entry", 0, 0}, {"exit", 100, 0}};
        joined.layers[m.id].contours = {test::square(0, 0, 100)};
    }
    font.reindex();
    change(font);
    return font;
}

// The glyph must exist and its layer must hold more than k anchors; neither is checked. On
// kashida, k = 0 is entry and k = 1 is exit, in the order the loop above lists them.
model::Anchor& anchor_of(model::Font& font, const char* glyph, const char* master, std::size_t k = 0) {
    return font.glyph(glyph)->layers[master].anchors[k];
}

TEST(CompileBounds, AnchorsPastSixteenBitsAreRefusedNamingGlyphAnchorAndValue) {
    struct Case {
        const char* name;
        model::Font font;
        std::string english, french;  // empty: compiles
    };
    // The masters' messages differ by fault: a value that does not fit names its one master, a
    // delta names both with their values. In a font of one master no master is named.
    const Case cases[] = {
        {"a base anchor at x 40,000", anchored(false, [](model::Font& f) { anchor_of(f, "a", "m01").x = 40000; }),
         "anchor top of the glyph a: the value 40000 does not fit the GPOS table (−32768 to 32767)",
         "ancre top du glyphe a : la valeur 40000 ne tient pas dans la table GPOS (de −32768 à 32767)"},
        {"a mark anchor at y −40,000", anchored(false, [](model::Font& f) { anchor_of(f, "acutecomb", "m01").y = -40000; }),
         "anchor _top of the glyph acutecomb: the value -40000 does not fit the GPOS table",
         "ancre _top du glyphe acutecomb : la valeur -40000 ne tient pas"},
        {"an exit anchor at x 40,000", anchored(false, [](model::Font& f) { anchor_of(f, "kashida", "m01", 1).x = 40000; }),
         "anchor exit of the glyph kashida: the value 40000 does not fit the GPOS table",
         "ancre exit du glyphe kashida : la valeur 40000 ne tient pas"},
        {"the Bold master's anchor at x 40,000", anchored(true, [](model::Font& f) { anchor_of(f, "a", "m02").x = 40000; }),
         "anchor top of the glyph a in the master Numbers Bold: the value 40000 does not fit the GPOS table (−32768 to 32767)",
         "ancre top du glyphe a dans le master Numbers Bold : la valeur 40000 ne tient pas dans la table GPOS (de −32768 à 32767)"},
        {"the default master's anchor at x 1e308", anchored(true, [](model::Font& f) { anchor_of(f, "a", "m01").x = 1e308; }),
         "anchor top of the glyph a in the master Numbers Regular: the value 1e+308 does not fit the GPOS table",
         "ancre top du glyphe a dans le master Numbers Regular : la valeur 1e+308 ne tient pas"},
        {"an anchor from x −32,000 to 32,000 between the masters", anchored(true, [](model::Font& f) {
             anchor_of(f, "a", "m01").x = -32000;
             anchor_of(f, "a", "m02").x = 32000;
         }),
         "anchor top of the glyph a: from the master Numbers Regular (-32000) to the master Numbers Bold (32000), the variation delta "
         "64000 does not fit the GPOS table (−32768 to 32767)",
         "ancre top du glyphe a : du master Numbers Regular (-32000) au master Numbers Bold (32000), l’écart de variation 64000 ne "
         "tient pas dans la table GPOS (de −32768 à 32767)"},
        {"a mark anchor from y 32,000 to −32,000", anchored(true, [](model::Font& f) {
             anchor_of(f, "acutecomb", "m01").y = 32000;
             anchor_of(f, "acutecomb", "m02").y = -32000;
         }),
         "anchor _top of the glyph acutecomb: from the master Numbers Regular (32000) to the master Numbers Bold (-32000), the "
         "variation delta -64000",
         "ancre _top du glyphe acutecomb : du master Numbers Regular (32000) au master Numbers Bold (-32000)"},
        {"an anchor from x −16,384 to 16,383", anchored(true, [](model::Font& f) {
             // The delta is 16,383 + 16,384 = 32,767, the largest that fits.
             anchor_of(f, "a", "m01").x = -16384;
             anchor_of(f, "a", "m02").x = 16383;
         }), "", ""},
        {"anchors at the ends of the range", anchored(true, [](model::Font& f) {
             // Puts coordinates at both ends of the range while the deltas stay inside it. x is
             // −32,768 in both masters, a delta of 0; y goes from 120 to 32,767, a delta of
             // 32,647; the exit anchor goes from 32,767 back to 100, a delta of −32,667.
             anchor_of(f, "a", "m01").x = -32768;
             anchor_of(f, "a", "m02").x = -32768;
             anchor_of(f, "a", "m02").y = 32767;
             anchor_of(f, "kashida", "m01", 1).x = 32767;
         }), "", ""},
        // An anchor whose name the feature code cannot hold is not written, so it refuses nothing.
        {"an anchor that is not written", anchored(false, [](model::Font& f) {
             f.glyph("a")->layers["m01"].anchors.push_back({"top left", 40000, 0});
         }), "", ""},
    };
    test::TempDir dir;
    const bool have_ots = std::filesystem::exists("/usr/bin/ots-sanitize");
    for (const bool english : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (english ? " (English)" : " (French)"));
            auto r = compile::compile(c.font);
            if (c.english.empty()) {
                EXPECT_TRUE(r.has_value()) << r.error();
                // EXPECT_TRUE does not stop on failure, so the result is tested again before its
                // bytes are read. The sanitizer runs in the English pass only, since compile takes
                // no language and the second pass would check the same font.
                if (r.has_value() && have_ots && english) {
                    test::write_file(dir / "f.ttf", std::string(r->begin(), r->end()));
                    auto ots = test::run_program({"/usr/bin/ots-sanitize", (dir / "f.ttf").string()});
                    EXPECT_EQ(ots.status, 0) << ots.out << ots.err;
                }
                continue;
            }
            if (r.has_value()) {
                // Records the failure and goes on, where an ASSERT would end the test and hide the
                // cases that follow.
                ADD_FAILURE() << "compiled";
                continue;
            }
            EXPECT_NE(r.error().message_in(english).find(english ? c.english : c.french), std::string::npos) << r.error().message_in(english);
            // The generated feature code is the build's own: no line of it is named.
            EXPECT_EQ(r.error().message_in(english).find("features.fea"), std::string::npos) << r.error().message_in(english);
        }
    }
}

}  // namespace
}  // namespace quillery
