// The compile entry points: their refusals and messages, the reduction to one master, the
// open-contour report, the cmap estimate, the sources made in memory, and the faults of the
// sources that the builder reports by glyph.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "model_test_util.h"
#include "core/align/align.h"
#include "core/cff/cff.h"
#include "core/compile/compile.h"
#include "core/demo/demo.h"
#include "core/features/features.h"
#include "core/interp/interp.h"
#include "core/lang/lang.h"
#include "core/model/glyph.h"
#include "core/ufo/ufo.h"
#include "support/env_guard.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;
using test::contour;
using test::on;
using test::square;

// The smallest font that compiles, and the base of most tests here. It relies on a fresh
// model::Font already holding a master with id "m01", since no master is added. The cases reach
// into it by position (glyphs[0], contours[0].nodes[1]) and by the advance of 500, so a change to
// its glyph, its square or its width breaks expectations far from here.
model::Font one_glyph_font() {
    model::Font f;
    f.info.family = "Edge";
    auto& a = test::add(f, "a", 0x61);
    a.layers["m01"].width = 500;
    a.layers["m01"].contours.push_back(square(50, 0, 400));
    f.reindex();
    return f;
}

// Whether fontTools reads every table and glyph of the font without a warning.
std::string fonttools_warnings(const compile::Bytes& bytes) {
    // Both programs read the file from this directory, so the object has to live until the second
    // one has returned.
    test::TempDir dir;
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete on disk before ots-sanitize opens it.
    std::ofstream(dir / "f.ttf", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The result is empty only if both readers accept the font. A refusal by ots-sanitize returns
    // at once, with its output as the text that the caller's comparison with "" will show.
    auto ots = test::run_program({"/usr/bin/ots-sanitize", (dir / "f.ttf").string()});
    if (ots.status != 0) return "ots-sanitize: " + ots.out + ots.err;
    // fontTools decodes tables lazily, so the script asks for each table by its tag, and then
    // expands each glyph, because loading glyf does not yet decode the outlines. The log handler
    // is attached before the font is opened, so that messages from the opening are caught too.
    // Printing with an empty ending keeps the output of a silent run exactly empty.
    const char* script =
        "import io, logging, sys\n"
        "from fontTools.ttLib import TTFont\n"
        "s = io.StringIO(); logging.getLogger('fontTools').addHandler(logging.StreamHandler(s))\n"
        "f = TTFont(sys.argv[1])\n"
        "for t in f.keys(): f[t]\n"
        "for g in f.getGlyphOrder(): f['glyf'][g].expand(f['glyf'])\n"
        "print(s.getvalue(), end='')\n";
    auto r = test::run_program({"/usr/bin/python3", "-c", script, (dir / "f.ttf").string()});
    // A script that dies prints nothing on standard output, which would look like a font without
    // warnings. The exit status is therefore tested first, and the failure gets a text of its own.
    return r.status == 0 ? r.out : "fontTools failed: " + r.err;
}

TEST(CompilePipeline, RefusalsAndTheirMessages) {
    struct Case {
        const char* name;
        std::function<void(model::Font&)> change;
        std::string starts;  // empty: the build succeeds
    };
    const Case cases[] = {
        {"every glyph unticked", [](model::Font& f) { f.glyphs[0].export_ = false; }, "la fonte ne contient aucun glyphe à exporter"},
        {"only .notdef exported",
         [](model::Font& f) {
             // Unlike the row before, one glyph is still exported, .notdef itself. That is enough
             // for the build to succeed.
             f.glyphs[0].export_ = false;
             test::add(f, ".notdef").layers["m01"].width = 500;
         },
         ""},
        {"component cycle",
         [](model::Font& f) {
             // The two glyphs refer to each other and the font's "a" takes no part. The message
             // starts the loop at "b", the one added first, and repeats it at the end to close the
             // chain.
             test::add(f, "b").layers["m01"].components = {test::component("c")};
             test::add(f, "c").layers["m01"].components = {test::component("b")};
         },
         "composants en cycle : b → c → b"},
        {"two masters on an axis",
         [](model::Font& f) {
             // The axis runs from 100 to 900 with its default at 400. The masters stand at 400 and
             // 900, so the stretch from 100 to 400 has no master of its own, and the build must
             // still succeed.
             f.axes.push_back({"wght", "Weight", 100, 400, 900, {}});
             f.masters[0].location = {{"wght", 400}};
             std::string bold = f.add_master("Bold", "m01");
             f.master_mut(bold)->location = {{"wght", 900}};
             // The new master starts with a copy of the outlines of m01, which is why contours[0]
             // can be indexed here. Moving a node and changing the advance keeps the same contours
             // and nodes, so the glyph still interpolates.
             f.glyphs[0].layers[bold].contours[0].nodes[1].x += 100;
             f.glyphs[0].layers[bold].width = 600;
         },
         ""},
        {"two masters at one location",
         [](model::Font& f) {
             // Neither master is given a location, so both fall on the same point of the new axis.
             f.axes.push_back({"wght", "Weight", 100, 400, 900, {}});
             f.add_master("Bold", "m01");
         },
         "les masters Regular et Bold sont au même emplacement des axes"},
        {"no master at the default location",
         [](model::Font& f) {
             // The masters sit at the two ends, 100 and 900, and none at the default of 400.
             f.axes.push_back({"wght", "Weight", 100, 400, 900, {}});
             f.masters[0].location = {{"wght", 100}};
             f.master_mut(f.add_master("Bold", "m01"))->location = {{"wght", 900}};
         },
         "aucun master n’est à l’emplacement par défaut des axes"},
        {"a glyph that does not interpolate",
         [](model::Font& f) {
             // Bold receives its copy of the square and then a second one, so the count is 1
             // contour in the first master against 2 in Bold. The message names the master that
             // differs.
             f.axes.push_back({"wght", "Weight", 100, 400, 900, {}});
             std::string bold = f.add_master("Bold", "m01");
             f.master_mut(bold)->location = {{"wght", 900}};
             f.glyphs[0].layers[bold].contours.push_back(square(0, 0, 5));
         },
         "1 glyphe(s) non interpolable(s) : a (Bold\u00A0: 1\u00A0contours contre 2)"},
        {"no master", [](model::Font& f) { f.masters.clear(); }, "la fonte n’a aucun master"},
        {"feature syntax error",
         [](model::Font& f) { f.features = "languagesystem DFLT dflt;\n\nfeature liga {\n    sub a by ;\n} liga;\n"; },
         "code de features, ligne 4, colonne 14 : "},
        {"feature with an unknown glyph",
         [](model::Font& f) { f.features = "feature liga {\n    sub a by nosuchglyph;\n} liga;\n"; },
         "code de features : "},
        {"include that the build folder cannot resolve",
         [](model::Font& f) { f.features = "include(../../etc/shared.fea);\n"; },
         "code de features : "},
        {"coordinate past 16 bits",
         [](model::Font& f) { f.glyphs[0].layers["m01"].contours.push_back(square(40000, 0, 10)); },
         "valeur hors des 16 bits dans le glyphe : a"},
        {"anchor past 16 bits", [](model::Font& f) { f.glyphs[0].layers["m01"].anchors.push_back({"top", 250, 1e6}); },
         "ancre top du glyphe a : la valeur 1000000 ne tient pas dans la table GPOS"},
        // The anchors are written in runs of glyphs side by side: the first glyph's fault
        // in the glyph order is still the one reported.
        {"anchors past 16 bits in glyphs far apart",
         [](model::Font& f) {
             // The padding gives g000 to g299, so names sort in the same order as the glyphs were
             // added. The faults are at 200, 280 and 290, and whichever stretch of glyphs is
             // finished first, g200 must be the one named.
             for (int i = 0; i < 300; ++i) {
                 auto& g = test::add(f, "g" + std::string(i < 10 ? "00" : i < 100 ? "0" : "") + std::to_string(i));
                 g.layers["m01"].width = 100;
                 if (i == 200 || i == 280 || i == 290) g.layers["m01"].anchors.push_back({"top", 250, 1e6});
             }
         },
         "ancre top du glyphe g200 : la valeur 1000000 ne tient pas dans la table GPOS"},
        {"advance past 16 bits", [](model::Font& f) { f.glyphs[0].layers["m01"].width = 70000; },
         "chasse négative ou hors des 16 bits : a"},
        {"negative advance", [](model::Font& f) { f.glyphs[0].layers["m01"].width = -10; },
         "chasse négative ou hors des 16 bits : a"},
        // The feature code is compiled while the outlines are converted: the outlines' fault
        // is still the one reported.
        {"an outline fault beside a feature error",
         [](model::Font& f) {
             // Both faults are present at once: an advance of 70000 and a substitution without its
             // replacement. The expected text is the one about the advance, whichever of the two
             // pieces of work ends first.
             f.glyphs[0].layers["m01"].width = 70000;
             f.features = "feature liga {\n    sub a by ;\n} liga;\n";
         },
         "chasse négative ou hors des 16 bits : a"},
        {"name past post's 255 bytes", [](model::Font& f) { test::add(f, std::string(300, 'x')).layers["m01"].width = 100; },
         "nom de glyphe de plus de 255 octets (table post) : xxx"},
        {"kerning that names a missing group and glyph",
         [](model::Font& f) {
             // One pair has an unknown group on its first side, the other an unknown glyph on its
             // second side. Such pairs must not stop the build, and the font must still be read
             // without a warning.
             f.masters[0].kerning["public.kern1.gone"]["a"] = -40;
             f.masters[0].kerning["a"]["gone"] = -40;
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new font for each row, so that no change carries over to the next.
        model::Font f = one_glyph_font();
        c.change(f);
        // Some changes add glyphs, so the index is rebuilt after the change and before the build.
        f.reindex();
        auto r = compile::compile(f);
        // An empty prefix has to be handled apart: every string starts with the empty string, so
        // the test in the other branch would accept any message at all.
        if (c.starts.empty()) {
            ASSERT_TRUE(r.has_value()) << r.error();
            EXPECT_EQ(fonttools_warnings(*r), "");
        } else {
            ASSERT_FALSE(r.has_value());
            EXPECT_TRUE(r.error().message_in(false).starts_with(c.starts)) << r.error().message_in(false);
        }
    }
}

// The table above checks only how the message starts. This looks further into it, for the file
// that the include asked for.
TEST(CompilePipeline, TheIncludeErrorNamesItsPath) {
    model::Font f = one_glyph_font();
    f.features = "include(../../etc/shared.fea);\n";
    auto r = compile::compile(f);
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(r.error().message_in(false).find("shared.fea"), std::string::npos) << r.error().message_in(false);
}

// A glyph that contains itself is the shortest cycle, and its chain is "b → b". The whole text is
// compared here, not only its start, and build_from_sources is called directly.
TEST(CompilePipeline, TheCycleMessageFollowsTheInterfaceLanguage) {
    model::Font f = one_glyph_font();
    test::add(f, "b").layers["m01"].components = {test::component("b")};
    f.reindex();
    auto r = compile::build_from_sources(f);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "component cycle: b → b (a glyph cannot contain itself, even indirectly)");
}

// Faults found on the outlines' own thread speak the caller's language.
TEST(CompilePipeline, FaultsFromTheBuildThreadsFollowTheInterfaceLanguage) {
    struct Case {
        const char* name;
        int extra_glyphs;
        std::function<void(model::Font&)> change;
        std::string expected;
    };
    const Case cases[] = {
        {"advance on the outlines' thread", 0, [](model::Font& f) { f.glyphs[0].layers["m01"].width = 70000; },
         "an advance width is negative or does not fit in 16 bits : a"},
        // Enough glyphs for the outline loop to take workers, each of them failing.
        {"coordinate on the outline loop's workers", 400,
         [](model::Font& f) {
             // An x of 40000 is past 32767, the largest signed 16-bit value. "a" is left intact,
             // so the glyph named must be one of the added ones. The expected text stops after
             // "g", which leaves open which of them is reported.
             for (auto& g : f.glyphs)
                 if (g.name != "a") g.layers["m01"].contours.push_back(square(40000, 0, 10));
         },
         "a value does not fit in 16 bits in the glyph : g"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model::Font f = one_glyph_font();
        for (int i = 0; i < c.extra_glyphs; ++i) {
            auto& g = test::add(f, "g" + std::to_string(i));
            g.layers["m01"].width = 500;
            g.layers["m01"].contours.push_back(square(50, 0, 300));
        }
        // The index is rebuilt before the change here, the reverse of the refusals test. That
        // holds because these changes edit layers and add no glyph; one that did would need a
        // second reindex.
        f.reindex();
        c.change(f);
        auto r = compile::build_from_sources(f);
        ASSERT_FALSE(r.has_value());
        EXPECT_TRUE(r.error().message_in(true).starts_with(c.expected)) << r.error().message_in(true);
    }
}

// The instance at 650 is halfway along the axis: (650 - 400) / (900 - 400) = 0.5, so the advance
// is 500 + 0.5 × (700 - 500) = 600.
TEST(CompilePipeline, InstanceOfTwoMasters) {
    model::Font f = one_glyph_font();
    f.axes.push_back({"wght", "Weight", 400, 400, 900, {}});
    std::string bold = f.add_master("Bold", "m01");
    f.master_mut(bold)->location = {{"wght", 900}};
    f.glyphs[0].layers[bold].width = 700;
    f.reindex();
    auto r = compile::compile_instance(f, {{"wght", 650}}, "Medium");
    ASSERT_TRUE(r.has_value()) << r.error();
    auto sfnt = cff::parse_sfnt(*r);
    ASSERT_TRUE(sfnt.has_value());
    for (const auto& t : sfnt->tables)
        if (t.tag == cff::make_tag("hhea")) {
            // Offset 10 follows the version (4 bytes) and the ascender, descender and line gap (2
            // bytes each).
            EXPECT_EQ(cff::get_u16(t.bytes, 10), 600);  // advanceWidthMax: halfway between 500 and 700
        }
}

// A static instance is drawn as the exact interpolation would be: its curves converted to
// quadratics, then rounded once. A thin crescent whose masters give half units at the
// instance, rounded before its conversion, would come out with other points.
TEST(CompilePipeline, InstanceRoundsOnceAfterTheQuadraticConversion) {
    model::Font f;
    f.info.family = "Thin";
    f.axes.push_back({"wght", "Weight", 400, 400, 900, {}});
    // These replace the master that a new font comes with, so the ids have to be set by hand and
    // must match the layer keys "m01" and "m02" used for the glyph below.
    f.masters = {model::Master{}, model::Master{}};
    f.masters[0].id = "m01", f.masters[0].name = "Regular", f.masters[0].location = {{"wght", 400}};
    f.masters[1].id = "m02", f.masters[1].name = "Bold", f.masters[1].location = {{"wght", 900}};
    auto& g = test::add(f, "brevecomb", 0x306);
    // One cubic goes out from (0, 0) to (c + a, 0), a short line steps 7 units back, and a second
    // cubic returns about 30 units lower to (7, 0). With 13, 101 and 87 the outer end is at x =
    // 100 and the inner one at 93. Both masters come from the same formula, so their nodes
    // correspond one to one.
    auto crescent = [](double a, double b, double c) {
        return test::contour({on(0, 0), test::off(a, b), test::off(c, b), test::curve(c + a, 0), on(c + a - 7, 0),
                              test::off(c + 3, b - 31), test::off(a + 2, b - 29), test::curve(7, 0)});
    };
    g.layers["m01"].contours = {crescent(13, 101, 87)};
    g.layers["m01"].width = 211;
    g.layers["m02"].contours = {crescent(20, 164, 104)};
    g.layers["m02"].width = 250;
    f.reindex();

    // At 650 the three parameters become 16.5, 132.5 and 95.5, the half units where the moment of
    // rounding shows. 525 is a quarter of the way and gives 14.75, 117 and 91.25; 777 gives a less
    // regular fraction, 0.754.
    for (double weight : {650.0, 525.0, 777.0}) {
        SCOPED_TRACE(weight);
        // The reference is built by another road: interpolate without rounding, put the layer into
        // a font of one master, then compile that font as an ordinary one.
        auto exact = interp::Interpolator::make(f).layer(*f.glyph("brevecomb"), {{"wght", weight}});
        ASSERT_TRUE(exact);
        model::Font drawn = compile::single_master(f, "m01");
        // The interpolated layer takes the place of the master's own under the same key, so the
        // compiler sees it as the outline of m01.
        drawn.glyphs.front().layers.at("m01") = *exact;
        // The crescent turns clockwise: a static instance turns it as a union would.
        compile::merge_overlaps(drawn, false);
        auto expected = compile::compile(drawn);
        auto made = compile::compile_instance(f, {{"wght", weight}}, "Regular");
        ASSERT_TRUE(expected && made) << (expected ? made.error() : expected.error());
        // Returns a copy, since the parsed font ends with the call. A font that cannot be parsed
        // and a tag that is not found both give empty bytes.
        auto table = [](const compile::Bytes& bytes, cff::Tag tag) {
            auto sfnt = cff::parse_sfnt(bytes);
            if (sfnt)
                for (const auto& t : sfnt->tables)
                    if (t.tag == tag) return t.bytes;
            return cff::Bytes{};
        };
        // Only outlines and metrics are compared. Two empty results would be equal, so each table
        // is first required to hold something.
        for (cff::Tag tag : {cff::make_tag("glyf"), cff::make_tag("hmtx")}) {
            const std::string name(tag.begin(), tag.end());
            EXPECT_FALSE(table(*made, tag).empty()) << name;
            EXPECT_TRUE(table(*made, tag) == table(*expected, tag)) << name;
        }
    }
}

// Without an axis there is nothing to vary between the masters, so the result is a static font of
// the first one: its widest advance is 500, and the 777 of Bold leaves no trace.
TEST(CompilePipeline, TwoMastersWithoutAxisCompileTheFirst) {
    model::Font f = one_glyph_font();
    std::string bold = f.add_master("Bold", "m01");
    f.glyphs[0].layers[bold].width = 777;
    f.reindex();
    auto r = compile::compile(f);
    ASSERT_TRUE(r.has_value()) << r.error();
    auto sfnt = cff::parse_sfnt(*r);
    ASSERT_TRUE(sfnt.has_value());
    for (const auto& t : sfnt->tables)
        if (t.tag == cff::make_tag("hhea")) {
            EXPECT_EQ(cff::get_u16(t.bytes, 10), 500);  // advanceWidthMax
        }
}

TEST(CompilePipeline, SingleMasterKeepsOneMastersLayers) {
    model::Font f = one_glyph_font();
    f.axes.push_back({"wght", "Weight", 100, 400, 900, {}});
    std::string bold = f.add_master("Bold", "m01");
    f.masters[1].location["wght"] = 900;
    f.glyphs[0].layers[bold].width = 777;
    // A layer whose key is no master's id. It must be gone from the reduced font, as the layers of
    // the other master are.
    f.glyphs[0].layers["{600}"] = f.glyphs[0].layers["m01"];
    // The advances are all different (500 and 777 for "a", 1 and 2 for "a.alt"), so a width tells
    // both the glyph and the master it came from.
    test::add(f, "a.alt").layers["m01"].width = 1;
    f.glyphs.back().layers[bold].width = 2;
    f.rules.push_back({"heavy", "wght", 700, 900, {{"a", "a.alt"}}});
    f.reindex();

    model::Font known = compile::single_master(f, bold);
    ASSERT_EQ(known.masters.size(), 1u);
    EXPECT_EQ(known.masters[0].id, bold);
    EXPECT_TRUE(known.masters[0].location.empty());
    EXPECT_TRUE(known.axes.empty());
    EXPECT_TRUE(known.rules.empty());
    for (const auto& g : known.glyphs) EXPECT_EQ(g.layer_ids(), std::vector<std::string>{bold}) << g.name;

    // An id that no master has falls back to the first master. Its place on the axis is the
    // default, 400, outside the 700 to 900 of the rule, so "a" keeps its 500 and is not exchanged
    // with "a.alt".
    model::Font unknown = compile::single_master(f, "nope");
    ASSERT_EQ(unknown.masters.size(), 1u);
    EXPECT_EQ(unknown.masters[0].id, "m01");
    EXPECT_EQ(unknown.glyph("a")->layers.at("m01").width, 500);
    EXPECT_EQ(unknown.glyph("a.alt")->layers.at("m01").width, 1);  // no rule applied
}

// Only "a" has several contours: a closed square, an open line, a lone node and an inked stroke,
// of which the open line alone counts. Of the nine glyphs added, eight have a plain open contour
// and the last has an inked layer. The report therefore holds 1 + 8 = 9 entries.
TEST(CompilePipeline, OpenContourReport) {
    model::Font f = one_glyph_font();
    auto& a = f.glyphs[0].layers["m01"];
    a.contours.push_back(contour({on(0, 0), on(100, 100)}, false));
    a.contours.push_back(contour({on(0, 0)}, false));  // one on-curve node: not counted
    model::Contour stroke = contour({on(0, 0), on(100, 0)}, false);
    stroke.ink = model::Brush{};
    a.contours.push_back(stroke);  // a skeleton stroke
    for (int i = 0; i < 9; ++i) {
        auto& g = test::add(f, "g" + std::to_string(i));
        g.layers["m01"].contours.push_back(contour({on(0, 0), on(10, 0)}, false));
        if (i == 8) g.layers["m01"].ink = model::Brush{};  // inked layer: skipped
    }
    f.reindex();
    auto report = compile::open_contour_glyphs(f.glyphs);
    ASSERT_EQ(report.size(), 9u);
    EXPECT_EQ(report[0].glyph, "a");
    EXPECT_EQ(report[0].count, 1u);
    EXPECT_TRUE(compile::open_contour_glyphs(one_glyph_font().glyphs).empty());
}

// The rows fix how the words are counted. Consecutive codes on consecutive glyphs cost one word
// each until a segment, four words in format 4, is cheaper: 3 for a run of three, 4 for a run of a
// hundred. A code claimed twice counts once, and codes above 0xFFFF do not count, as format 4
// cannot hold them.
TEST(CompilePipeline, Cmap4Estimate) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::uint32_t>> glyph_codes;
        std::size_t words;
    };
    // The codes run from 0x100 to 0x7E00, all within 16 bits. They all lead to one glyph, so no
    // run of codes matches a run of glyphs, and each code costs its own word: 32001.
    std::vector<std::uint32_t> fallback(32001);
    for (std::size_t i = 0; i < fallback.size(); ++i) fallback[i] = static_cast<std::uint32_t>(0x100 + i);
    std::vector<std::vector<std::uint32_t>> hundred;
    for (std::uint32_t i = 0; i < 100; ++i) hundred.push_back({0x4E00 + i});
    const Case cases[] = {
        {"no glyph", {}, 0},
        {"two glyphs claim A", {{0x41}, {0x41}}, 1},
        {"astral only", {{0x1F600}}, 0},
        {"run of 3", {{0x41}, {0x42}, {0x43}}, 3},
        {"run of 100", hundred, 4},
        {"fallback font", {fallback}, 32001},
    };
    for (const auto& c : cases) {
        model::Font f;
        for (std::size_t i = 0; i < c.glyph_codes.size(); ++i) test::add(f, "g" + std::to_string(i)).unicodes = c.glyph_codes[i];
        f.reindex();
        EXPECT_EQ(compile::cmap4_words(f), c.words) << c.name;
    }
    model::Font f = one_glyph_font();
    f.glyphs[0].unicodes = fallback;
    auto r = compile::compile(f);
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().message_in(false).starts_with("table cmap trop grande pour le format 4")) << r.error().message_in(false);
    // One code fewer makes 32000 words, which fits. The two builds place the limit exactly between
    // 32000 and 32001.
    f.glyphs[0].unicodes.pop_back();
    r = compile::compile(f);
    EXPECT_TRUE(r.has_value()) << r.error();
}

TEST(CompilePipeline, ABuildLeavesTheTemporaryFolderAlone) {
    // The sources are made in memory: nothing appears in the temporary folder, and a folder
    // planted under a name a build might choose is neither deleted nor entered.
    test::TempDir tmp;
    // Declared after the folder, so the guard ends first, while the folder that TMPDIR names still
    // exists.
    test::EnvGuard env({"TMPDIR"});
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
    std::vector<fs::path> planted;
    // The names carry this process's own id and the numbers 0 to 7, so they could collide with
    // those of a build that runs inside the test.
    for (int n = 0; n < 8; ++n) {
        fs::path p = tmp.path() / ("quillery-build-" + std::to_string(::getpid()) + "-" + std::to_string(n));
        fs::create_directories(p);
        test::write_file(p / "keep.txt", "mine");
        planted.push_back(p);
    }
    // The order in which a directory is walked is not specified, so the paths are sorted to make
    // two listings comparable. The walk goes into the planted folders, so a file left inside one
    // of them shows as well.
    auto listing = [&] {
        std::vector<fs::path> out;
        for (auto& e : fs::recursive_directory_iterator(tmp.path())) out.push_back(e.path());
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto before = listing();
    auto r = compile::compile(one_glyph_font());
    EXPECT_TRUE(r.has_value()) << r.error();
    auto otf = compile::compile_master_otf(one_glyph_font(), "m01");
    EXPECT_TRUE(otf.has_value()) << otf.error();
    EXPECT_EQ(listing(), before);
    // The listing compares paths only. Reading the files again shows that their contents were not
    // replaced.
    for (const auto& p : planted) EXPECT_EQ(test::read_file(p / "keep.txt"), "mine");
}

// The bytes of the road through sources written to disk and read back, for a font whose
// components are aligned already.
compile::Result disk_road(const model::Font& font) {
    // The build reads the sources from this folder, so it must exist until build_sources has
    // returned.
    test::TempDir dir;
    auto path = ufo::export_sources(font, dir.path().string(), true);
    if (!path) return std::unexpected(compile::Error::worded(path.error()));
    auto built = compile::build_sources(*path);
    if (!built) return std::unexpected(built.error());
    return std::move(*built);
}

TEST(CompilePipeline, TheInMemoryRoadGivesTheBytesOfTheSourcesOnDisk) {
    // Fixes the time that would otherwise come from the clock. Without it two builds of the same
    // font could differ in their dates, and comparing bytes would mean nothing.
    test::EnvGuard env({"SOURCE_DATE_EPOCH"});
    ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    auto mulish = ufo::import_designspace((test::corpus_dir() / "mulish" / "ufo" / "Mulish.designspace").string());
    ASSERT_TRUE(mulish.has_value()) << mulish.error();
    const struct {
        const char* name;
        model::Font font;
    } fonts[] = {{"Mulish", *mulish}, {"demo", demo::font()}};
    for (const auto& [name, font] : fonts) {
        // The compile entry points align components themselves, while the road through the disk
        // expects that done, so the aligned font is what gets exported. When there is no aligned
        // copy, the font itself is used. The optional must stay alive as long as the reference
        // made from it.
        std::optional<model::Font> aligned = align::resolved(font);
        const model::Font& whole = aligned ? *aligned : font;
        auto variable = compile::compile(font);
        ASSERT_TRUE(variable.has_value()) << name << ": " << variable.error();
        // The right side may hold an error instead of bytes. The comparison is then false, so a
        // failure on the disk road fails this check too.
        EXPECT_TRUE(*variable == disk_road(whole)) << name << " variable";
        for (const auto& m : font.masters) {
            auto ttf = compile::compile_master(font, m.id);
            ASSERT_TRUE(ttf.has_value()) << name << " " << m.name << ": " << ttf.error();
            EXPECT_TRUE(*ttf == disk_road(compile::aligned_master(font, m.id))) << name << " " << m.name;
            // The OpenType road of a master aligns its own reduced copy in place; the export's
            // road aligns a further copy: both give one binary.
            auto otf = compile::compile_master_otf(font, m.id);
            ASSERT_TRUE(otf.has_value()) << name << " " << m.name << ": " << otf.error();
            EXPECT_TRUE(*otf == compile::otf_from_compiled(compile::single_master(font, m.id))) << name << " " << m.name << " otf";
        }
    }
}

// A build from a designspace reads only the layers its sources draw from: a background layer
// that cannot be read stops a reading of the whole UFO, never the build, whose bytes stay
// those of the sources before. Of two sources that cannot be read, the first is named.
TEST(CompilePipeline, ADesignspaceBuildReadsOnlyTheLayersItDraws) {
    // The time is fixed because the bytes of a build made before the damage are compared with
    // those of one made after it.
    test::EnvGuard env({"SOURCE_DATE_EPOCH"});
    ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    model::Font f = one_glyph_font();
    f.axes.push_back({"wght", "Weight", 400, 400, 900, {}});
    std::string bold = f.add_master("Bold", "m01");
    f.master_mut(bold)->location = {{"wght", 900}};
    f.glyphs[0].layers[bold].width = 700;
    f.glyphs[0].layers[bold].contours = {square(50, 0, 500)};
    // Every layer gets a background, so that each master's UFO has a second layer to damage. The
    // count of 2 below confirms that they were written.
    for (auto& [id, layer] : f.glyphs[0].layers) layer.background.push_back(square(0, 0, 100));
    f.reindex();
    test::TempDir dir;
    auto path = ufo::export_sources(f, dir.path().string(), false);
    ASSERT_TRUE(path.has_value()) << path.error();
    auto doc = ufo::read_designspace(*path);
    ASSERT_TRUE(doc.has_value());
    ASSERT_EQ(doc->sources.size(), 2u);
    const fs::path folder = fs::path(*path).parent_path();
    // Built while the sources are whole: this is the reference for the build after the damage.
    auto before = compile::build_sources(*path);
    ASSERT_TRUE(before.has_value()) << before.error().message_in(false);

    std::size_t broken = 0;
    for (const auto& src : doc->sources)
        for (const auto& entry : fs::recursive_directory_iterator(folder / src.filename))
            if (entry.path().extension() == ".glif" && entry.path().parent_path().filename() != "glyphs") {
                test::write_file(entry.path(), "<glyph name=");
                ++broken;
            }
    ASSERT_EQ(broken, 2u);  // one background glyph in each master
    // Shows that the damage is real: reading the whole UFO now fails. The same folder read with an
    // empty set of layer names succeeds and yields a single layer.
    EXPECT_FALSE(ufo::read_ufo((folder / doc->sources[0].filename).string()).has_value());
    auto without = ufo::read_ufo((folder / doc->sources[0].filename).string(), {.layers = std::set<std::string, std::less<>>{}});
    ASSERT_TRUE(without.has_value()) << without.error();
    EXPECT_EQ(without->layers.size(), 1u);
    auto after = compile::build_sources(*path);
    ASSERT_TRUE(after.has_value()) << after.error().message_in(false);
    EXPECT_TRUE(*after == *before);

    // Both UFOs lose the file that identifies them, so neither can be read. The message must then
    // hold the first source's file name and not the second's.
    for (const auto& src : doc->sources) fs::remove(folder / src.filename / "metainfo.plist");
    auto refused = compile::build_sources(*path);
    ASSERT_FALSE(refused.has_value());
    EXPECT_NE(refused.error().message_in(false).find(doc->sources[0].filename), std::string::npos) << refused.error().message_in(false);
    EXPECT_EQ(refused.error().message_in(false).find(doc->sources[1].filename), std::string::npos) << refused.error().message_in(false);
}

// Glyphs are varied side by side: of two glyphs that do not interpolate, the refusal names
// the first in glyph order.
TEST(CompilePipeline, ADesignspaceBuildNamesTheFirstGlyphThatDoesNotInterpolate) {
    model::Font f;
    f.info.family = "Edge";
    // "z" is added before "m", so glyph order and alphabetical order disagree. Naming "z" proves
    // that the first is followed.
    for (const char* name : {"z", "m"}) {
        auto& g = test::add(f, name, static_cast<std::uint32_t>(name[0]));
        g.layers["m01"].width = 500;
        g.layers["m01"].contours.push_back(square(50, 0, 400));
    }
    f.axes.push_back({"wght", "Weight", 400, 400, 900, {}});
    std::string bold = f.add_master("Bold", "m01");
    f.master_mut(bold)->location = {{"wght", 900}};
    f.reindex();
    test::TempDir dir;
    auto path = ufo::export_sources(f, dir.path().string(), true);
    ASSERT_TRUE(path.has_value()) << path.error();
    auto doc = ufo::read_designspace(*path);
    ASSERT_TRUE(doc.has_value());
    // The untouched sources build, so the refusal further down can only come from the edits.
    ASSERT_TRUE(compile::build_sources(*path).has_value());
    const fs::path glyphs = fs::path(*path).parent_path() / doc->sources[1].filename / "glyphs";
    for (const char* file : {"z.glif", "m.glif"}) {
        std::string text = test::read_file(glyphs / file);
        const auto at = text.find("</contour>");
        ASSERT_NE(at, std::string::npos);
        // The extra point goes into the second master alone. The file stays well formed, but its
        // contour now has one point more than in the first master, for both glyphs.
        text.insert(at, "<point x=\"1\" y=\"1\" type=\"line\"/>");
        test::write_file(glyphs / file, text);
    }
    auto refused = compile::build_sources(*path);
    ASSERT_FALSE(refused.has_value());
    EXPECT_NE(refused.error().message_in(true).find("does not interpolate between the masters"), std::string::npos) << refused.error().message_in(true);
    // The name is searched with its quotation marks, so that a "z" inside another word of the
    // message cannot satisfy the check.
    EXPECT_NE(refused.error().message_in(true).find(lang::quote("z")), std::string::npos) << refused.error().message_in(true);
}

TEST(CompilePipeline, SyntaxErrorExplanation) {
    struct Case {
        const char* text;
        std::optional<features::SyntaxFault> fault;
    };
    const Case cases[] = {
        {"", std::nullopt},
        {"  \n\t ", std::nullopt},
        {"# include(x.fea)\nfeature liga { sub a by ; } liga;", std::nullopt},
        {"feature liga {\n    sub a by b;\n} liga;\n", std::nullopt},
        {"languagesystem DFLT dflt;\n\n  sub a by ;\n", features::SyntaxFault{3, 3, "", "sub a by ;"}},
    };
    for (const auto& c : cases) {
        auto r = features::syntax_error(c.text);
        // Once both sides agree on whether there is a fault, the expected one can be read below
        // without a test of its own.
        ASSERT_EQ(r.has_value(), c.fault.has_value()) << c.text;
        if (!r) continue;
        EXPECT_EQ(r->line, c.fault->line);
        EXPECT_EQ(r->column, c.fault->column);
        EXPECT_FALSE(r->message.empty());
        EXPECT_EQ(r->quoted, c.fault->quoted);
        // Worded where it is shown, in either language, the line quoted after the message.
        const compile::Error e = compile::feature_syntax_error(*r);
        // This line and the full messages below are written for the only row that has a fault.
        // Another such row would need its own line, column and quoted text here.
        EXPECT_EQ(e.line, 3u);
        EXPECT_FALSE(r->message_fr.empty());
        EXPECT_EQ(e.message_in(false), "code de features, ligne 3, colonne 3 : " + r->message_fr + " — « sub a by ; »");
        EXPECT_EQ(e.message_in(true), "feature code, line 3, column 3: " + r->message + " — “sub a by ;”");
    }
    // A blank line at fault is not quoted.
    const compile::Error blank = compile::feature_syntax_error({.line = 2, .column = 1, .message = "m", .quoted = ""});
    // No French wording is given in this fault, and the French message then shows the plain one,
    // "m".
    EXPECT_EQ(blank.message_in(false), "code de features, ligne 2, colonne 1 : m");
    EXPECT_EQ(blank.message_in(true), "feature code, line 2, column 1: m");
}

}  // namespace
}  // namespace quillery
