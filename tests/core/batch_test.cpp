// The batch command language: the line runner and its guard, arguments and number texts,
// targets and masters, the non-finite guard, and the outline, kerning and component commands.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

#include <fmt/format.h>

#include "core/autokern/autokern.h"
#include "core/automate/automate.h"
#include "core/batch/batch.h"
#include "core/cursive/cursive.h"
#include "core/demo/demo.h"
#include "core/edit/edit.h"
#include "core/features/features.h"
#include "core/kern/kern.h"
#include "core/lang/lang.h"
#include "core/model/glyph.h"
#include "core/model_test_util.h"
#include "core/progress/progress.h"
#include "core/project/project.h"
#include "core/sideclass/sideclass.h"

namespace quillery {
namespace {

using batch::BatchState;
using test::component;
using test::contour;
using test::on;
using test::square;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Two masters; A, B (capitals), a (lower case), one (figure), acomp (a composite of a) and
// space, which has no layer at all. B draws two overlapping squares, A a clockwise one.
model::Font fixture() {
    model::Font font;
    font.masters.push_back(model::Master{});
    font.masters[1].id = "m02";
    font.masters[1].name = "Bold";
    auto layer = [](std::vector<model::Contour> contours) {
        model::Layer l;
        l.width = 600;
        l.contours = std::move(contours);
        return l;
    };
    auto& A = test::add(font, "A", 0x41);
    A.layers["m01"] = layer({contour({on(100, 0), on(100, 500), on(500, 500), on(500, 0)})});
    A.layers["m02"] = layer({square(80, 0, 440)});
    test::add(font, "B", 0x42).layers["m01"] = layer({square(100, 0, 300), square(250, 100, 300)});
    test::add(font, "a", 0x61).layers["m01"] = layer({square(50, 0, 400)});
    test::add(font, "one", 0x31).layers["m01"] = layer({square(200, 0, 100)});
    auto& acomp = test::add(font, "acomp");
    acomp.layers["m01"].width = 500;
    acomp.layers["m01"].components.push_back(component("a", 20, 0));
    test::add(font, "space", 0x20);
    // Glyphs start with a layer in every master: keep only those drawn above.
    for (auto& g : font.glyphs) {
        if (g.name != "A") g.layers.erase("m02");
        if (g.name == "space") g.layers.clear();
    }
    font.reindex();
    return font;
}

std::string saved(const model::Font& font) { return project::to_json(font).value(); }

// A line's message or its error, worded in the language the line ran in.
struct Said {
    std::expected<std::string, std::string> english;
    std::expected<std::string, std::string> french;
};

// Runs the lines on copies of the font and state in both languages; the last result of each.
Said run_lines(const model::Font& font, const BatchState& state, const std::vector<std::string>& lines,
               model::Font* font_after = nullptr, BatchState* state_after = nullptr) {
    Said said;
    for (bool english : {true, false}) {
        model::Font f = font;
        BatchState s = state;
        batch::Result r;
        for (const auto& line : lines) r = batch::run(f, s, line, english);
        if (r) (english ? said.english : said.french) = *r;
        else (english ? said.english : said.french) = std::unexpected(r.error().message_in(english));
        if (english && font_after) *font_after = f;
        if (english && state_after) *state_after = s;
    }
    return said;
}

// ---- The runner, the state commands and the shared errors ----

struct LineCase {
    std::vector<std::string> lines;
    bool ok;
    std::string english;
    std::string french;
};

TEST(BatchRunner, MessagesAndErrorsInBothLanguages) {
    const model::Font font = fixture();
    const std::vector<LineCase> cases = {
        {{""}, true, "", ""},
        {{" \t\u00a0 "}, true, "", ""},
        {{"#fit 150"}, true, "", ""},
        {{"select all"}, true, "6 glyph(s) targeted", "6 glyphe(s) visé(s)"},
        {{"select upper"}, true, "2 glyph(s) targeted", "2 glyphe(s) visé(s)"},
        {{"select digits"}, true, "1 glyph(s) targeted", "1 glyphe(s) visé(s)"},
        {{"select A A nope"}, true, "2 glyph(s) targeted", "2 glyphe(s) visé(s)"},
        {{"FIT"}, false, "unknown command: FIT", "commande inconnue : FIT"},
        {{"fit # 150"}, false, "fit pct: \"#\" is not a number", "fit pct : « # » n'est pas un nombre"},
        {{"master Bold"}, true, "master m02", "master m02"},
        {{"master m02"}, true, "master m02", "master m02"},
        {{"master"}, false, "unknown master \"\": masters Regular, Bold", "master «  » inconnu : masters Regular, Bold"},
        {{"fit"}, true, "5 layer(s) fitted", "5 calque(s) ajusté(s)"},
        {{"master Bold", "fit ROUND"}, true, "1 layer(s) fitted", "1 calque(s) ajusté(s)"},
        {{"fit 150"}, false, "fit pct: 150 out of range (0 to 100)", "fit pct : 150 hors bornes (0 à 100)"},
        {{"fit 1e400"}, false, "fit pct: \"1e400\" is not a finite number",
         "fit pct : « 1e400 » n'est pas un nombre fini"},
        {{"fit NaN"}, false, "fit pct: \"NaN\" is not a finite number", "fit pct : « NaN » n'est pas un nombre fini"},
        {{"transform slant 60"}, false, "transform slant degrees: 60 out of range (strictly between -60 and 60)",
         "transform slant degrés : 60 hors bornes (strictement entre -60 et 60)"},
        {{"transform slant 75"}, false, "transform slant degrees: 75 out of range (-60 to 60)",
         "transform slant degrés : 75 hors bornes (-60 à 60)"},
        {{"transform"}, false, "transform rotate|scale|slant value", "transform rotate|scale|slant valeur"},
        {{"harmonize 250"}, false, "harmonize fidelity: 250 out of range (0 to 100)",
         "harmonize fidélité : 250 hors bornes (0 à 100)"},
        {{"round 12.5"}, true, "5 layer(s), corners rounded to 12.5", "5 calque(s), coins arrondis à 12.5"},
        {{"round 2000"}, false, "round radius: 2000 out of range (0 to 1000)",
         "round rayon : 2000 hors bornes (0 à 1000)"},
        {{"round 1e308"}, false, "round radius: 1e+308 out of range (0 to 1000)",
         "round rayon : 1e+308 hors bornes (0 à 1000)"},
        {{"offset grid keep"}, false, "offset: keep and grid are mutually exclusive",
         "offset : keep et grid s'excluent"},
        {{"select acomp", "skeletonize"}, false, "nothing to skeletonise (empty drawings, composites or already inked)",
         "rien à squelettiser (dessins vides, composites ou déjà encrés)"},
        // A size is a decimal number, never a form that falls back to the default size.
        {{"skeletonize 0x10"}, false, "skeletonize: \"0x10\" is not a number", "skeletonize : « 0x10 » n'est pas un nombre"},
        {{"skeletonize 1_000"}, false, "skeletonize: \"1_000\" is not a number", "skeletonize : « 1_000 » n'est pas un nombre"},
        {{"skeletonize \u0661\u0662"}, false, "skeletonize: \"\u0661\u0662\" is not a number",
         "skeletonize : « \u0661\u0662 » n'est pas un nombre"},
        {{"skeletonize +-1"}, false, "skeletonize: \"+-1\" is not a number", "skeletonize : « +-1 » n'est pas un nombre"},
        {{"skeletonize 0"}, false, "skeletonize: 0 out of range (strictly between 0 and \u221E)",
         "skeletonize : 0 hors bornes (strictement entre 0 et \u221E)"},
        {{"select acomp", "skeletonize faithful"}, false, "nothing to skeletonise (empty drawings, composites or already inked)",
         "rien à squelettiser (dessins vides, composites ou déjà encrés)"},
        // A word past any command's length is cut in the message that echoes it.
        {{std::string(1'000'000, 'w')}, false, "unknown command: " + std::string(80, 'w') + "\u2026",
         "commande inconnue : " + std::string(80, 'w') + "\u2026"},
        {{"select one", "skeletonize 1e12 exact"}, false,
         "nothing to skeletonise (empty drawings, composites or already inked)",
         "rien à squelettiser (dessins vides, composites ou déjà encrés)"},
        {{"kerngroups"}, false, "kerngroups propose [threshold]|compress [threshold]",
         "kerngroups propose [seuil]|compress [seuil]"},
        {{"kerngroups propose 2"}, false, "kerngroups propose threshold: 2 out of range (0 to 1)",
         "kerngroups propose seuil : 2 hors bornes (0 à 1)"},
        {{"autokern 101"}, false, "autokern strength: 101 out of range (0 to 100)",
         "autokern force : 101 hors bornes (0 à 100)"},
        {{"autospace 10 200"}, false, "autospace depth: 200 out of range (0 to 100)",
         "autospace profondeur : 200 hors bornes (0 à 100)"},
        {{"anchors 2000"}, false, "anchors height: 2000 out of range (-1000 to 1000)",
         "anchors hauteur : 2000 hors bornes (-1000 à 1000)"},
        {{"select nope", "autospace"}, true, "0 glyph(s) spaced", "0 glyphe(s) espacé(s)"},
        {{"anchors round"}, true, "1 glyph(s) with connection anchors at 0", "1 glyphe(s) avec ancres de liaison à 0"},
        {{"autofeatures"}, true, "automatic features on", "features automatiques activées"},
        {{"autofeatures yes"}, true, "automatic features on", "features automatiques activées"},
        {{"autofeatures off"}, true, "automatic features off", "features automatiques désactivées"},
        {{"components"}, false, "components: align [off] or resolve expected, not \"\"",
         "components : align [off] ou resolve attendu, pas «  »"},
        {{"components align"}, true, "1 component(s) aligned in 1 glyph(s)", "1 composant(s) aligné(s) dans 1 glyphe(s)"},
        {{"components align off"}, true, "0 component(s) unaligned in 1 glyph(s)",
         "0 composant(s) désaligné(s) dans 1 glyphe(s)"},
        {{"select A", "components align"}, true, "0 component(s) aligned in 0 glyph(s)",
         "0 composant(s) aligné(s) dans 0 glyphe(s)"},
        {{"metrics-update"}, true, "0 metric(s) updated", "0 métrique(s) mise(s) à jour"},
        {{"language add"}, false, "unknown language: \"\" (e.g. polish, pl, polonais)",
         "langue inconnue : «  » (ex. polish, pl, polonais)"},
        {{"language frob"}, false, "language list|add name", "language list|add nom"},
        {{"simplify"}, true, "5 layer(s): 0 contour(s) simplified, 5 left (no gain), 0 skipped",
         "5 calque(s) : 0 contour(s) simplifié(s), 5 laissé(s) sans gain, 0 sauté(s)"},
        {{"harmonize handles 50"}, true, "5 layer(s), 0 node(s) harmonized, 0 held back by fidelity",
         "5 calque(s), 0 nœud(s) harmonisé(s), 0 retenu(s) par la fidélité"},
        {{"select B", "overlap"}, true, "1 layer(s), overlaps removed", "1 calque(s), chevauchements fusionnés"},
        {{"select nope", "correct"}, true, "0 layer(s), direction corrected", "0 calque(s), sens corrigé"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.back());
        const Said said = run_lines(font, {}, c.lines);
        ASSERT_EQ(said.english.has_value(), c.ok);
        ASSERT_EQ(said.french.has_value(), c.ok);
        EXPECT_EQ(c.ok ? *said.english : said.english.error(), c.english);
        EXPECT_EQ(c.ok ? *said.french : said.french.error(), c.french);
    }
}

// A master's name is the whole rest of the line: "Condensed Bold" is not "Condensed" followed
// by a stray word. A name two masters share is refused with their ids, an unknown one with
// the names there are; neither changes the master the lines work in.
TEST(BatchRunner, TheMasterIsTheRestOfTheLine) {
    model::Font font = fixture();
    font.masters[0].name = "Condensed";
    font.masters[1].name = "Condensed Bold";
    for (const char* id : {"m03", "m04"}) {
        font.masters.push_back(model::Master{});
        font.masters.back().id = id;
        font.masters.back().name = "Bold";
    }
    const std::vector<LineCase> cases = {
        {{"master Condensed Bold"}, true, "master m02", "master m02"},
        {{"master  Condensed \t Bold "}, true, "master m02", "master m02"},
        {{"master Condensed"}, true, "master m01", "master m01"},
        {{"master m04"}, true, "master m04", "master m04"},
        {{"master Bold"}, false, "ambiguous master \"Bold\": ids m03, m04", "master « Bold » ambigu : identifiants m03, m04"},
        {{"master Condensed Black"}, false, "unknown master \"Condensed Black\": masters Condensed, Condensed Bold, Bold",
         "master « Condensed Black » inconnu : masters Condensed, Condensed Bold, Bold"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.lines.front());
        BatchState state;
        state.master = "m03";
        BatchState after;
        const Said said = run_lines(font, state, c.lines, nullptr, &after);
        EXPECT_EQ(said.english.has_value(), c.ok);
        EXPECT_EQ(said.english.has_value() ? *said.english : said.english.error(), c.english);
        EXPECT_EQ(said.french.has_value() ? *said.french : said.french.error(), c.french);
        EXPECT_EQ(after.master, c.ok ? std::optional<std::string>(c.english.substr(7)) : std::optional<std::string>("m03"));
    }
}

TEST(BatchRunner, FailedLinesLeaveFontAndStateAsTheyWere) {
    const model::Font font = fixture();
    BatchState chosen;
    chosen.targets = std::vector<std::string>{"A", "B"};
    chosen.master = "m01";
    // Errors of every kind: unknown word, bad argument, usage, unavailable operation.
    for (const char* line : {"FIT", "fit x", "fit 150", "transform", "components x", "skeletonize nan",
                             "skeletonize -200 faithful", "skeletonize 1e12", "language add xx"}) {
        SCOPED_TRACE(line);
        model::Font f = font;
        BatchState s = chosen;
        ASSERT_FALSE(batch::run(f, s, line, false));
        EXPECT_EQ(saved(f), saved(font));
        EXPECT_EQ(s, chosen);
    }
}

// A command of the test's own that changes glyphs, then fails or throws.
batch::Result spoil(model::Font& font, BatchState& state, const batch::Words& words, batch::Journal*, bool) {
    for (auto& glyph : font.glyphs)
        for (auto& [key, layer] : glyph.layers) layer.width += 7;
    font.glyphs.pop_back();
    state.targets = std::vector<std::string>{"spoilt"};
    state.master = "m02";
    if (words.size() > 1 && words[1] == "throw") throw std::runtime_error("thrown");
    return std::unexpected(batch::Error::worded("spoilt"));
}

TEST(BatchRunner, GuardPutsBackWhatAFailingCommandChanged) {
    const model::Font font = fixture();
    BatchState chosen;
    chosen.targets = std::vector<std::string>{"a"};
    for (const char* line : {"spoil", "spoil throw"}) {
        SCOPED_TRACE(line);
        model::Font f = font;
        BatchState s = chosen;
        const auto r = batch::run_with(f, s, line, spoil, true);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), std::string(line) == "spoil" ? "spoilt" : "thrown");
        EXPECT_EQ(saved(f), saved(font));
        EXPECT_EQ(s, chosen);
    }
    // The direct forms take no copy: what the command changed before failing stays.
    for (const char* line : {"select x", "master x", "language", "language list more"}) {
        SCOPED_TRACE(line);
        model::Font f = font;
        BatchState s = chosen;
        ASSERT_FALSE(batch::run_with(f, s, line, spoil, true));
        EXPECT_EQ(f.glyphs.size(), font.glyphs.size() - 1);
        EXPECT_EQ(s.master, "m02");
    }
    // "language add" is guarded.
    model::Font f = font;
    BatchState s = chosen;
    ASSERT_FALSE(batch::run_with(f, s, "language add polish", spoil, true));
    EXPECT_EQ(saved(f), saved(font));
    // A hash sign makes a comment only as the first character of the first word.
    EXPECT_EQ(batch::run_with(f, s, "  #spoil", spoil, true), std::string());
}

// A layer command that reshapes every target layer and moves a component, then fails: undone
// from the journal of what it touched, without a copy of the font.
batch::Result reshape_then_fail(model::Font& font, BatchState& state, const batch::Words&, batch::Journal* journal, bool) {
    batch::for_each_target_layer("m01", font, state.targets, [](model::Layer& l) {
        l.width = 1;
        l.contours.clear();
        for (auto& c : l.components) c.xform.e = 999;
    }, journal);
    // Twice over the same glyph: the first state is the one kept.
    batch::for_each_target_layer("m01", font, state.targets, [](model::Layer& l) { l.anchors.push_back({"x", 1, 1}); },
                                 journal);
    return std::unexpected(batch::Error::worded("late failure"));
}

TEST(BatchRunner, JournalPutsBackWhatALayerCommandChanged) {
    const model::Font font = fixture();
    for (const char* line : {"fit", "overlap 1", "transform"}) {
        SCOPED_TRACE(line);
        model::Font f = font;
        BatchState s;
        const auto r = batch::run_with(f, s, line, reshape_then_fail, true);
        ASSERT_FALSE(r);
        EXPECT_EQ(saved(f), saved(font));
        EXPECT_EQ(f.glyph("acomp")->layers["m01"].components[0].xform.e, 20);
    }
    // What was journaled is dropped on success; the next failure goes back only to its own start.
    model::Font f = font;
    BatchState s;
    ASSERT_TRUE(batch::run(f, s, "correct", false));
    const std::string corrected = saved(f);
    ASSERT_FALSE(batch::run_with(f, s, "smooth", reshape_then_fail, true));
    EXPECT_EQ(saved(f), corrected);
}

// The table's flag that lets a failed line be put back from the journal of its layers must be
// true only of words that change nothing else: each such word, run on two targets, leaves the
// font as it was outside their layers of the current master.
TEST(BatchWords, LayerWordsChangeOnlyTheirTargetLayers) {
    std::size_t checked = 0;
    for (const batch::Word& word : batch::words()) {
        if (!word.layers_only) continue;
        SCOPED_TRACE(word.word);
        model::Font f = fixture();
        BatchState s;
        ASSERT_TRUE(batch::run(f, s, "select A a", false));
        const std::string line = std::string(word.word) + (word.word == "transform" ? " rotate 5" : "");
        const auto r = batch::run(f, s, line, false);
        ASSERT_TRUE(r) << r.error();
        model::Font expected = fixture();
        for (const char* name : {"A", "a"}) expected.glyph(name)->layers["m01"] = f.glyph(name)->layers["m01"];
        expected.reindex();
        EXPECT_EQ(saved(f), saved(expected));
        ++checked;
    }
    EXPECT_GT(checked, 0u);
}

// Every word of the table is a command of the language: none is unknown or missing its
// operation, and the help has a line for each, in both languages.
TEST(BatchWords, EveryWordRunsAndHasItsHelpLine) {
    for (const bool english : {true, false}) {
        const auto help = batch::help_lines(english);
        ASSERT_EQ(help.size(), batch::words().size());
        for (std::size_t i = 0; i < help.size(); ++i) {
            const batch::Word& word = batch::words()[i];
            SCOPED_TRACE(word.word);
            EXPECT_TRUE(help[i].starts_with(std::string(word.word) + (english ? (word.arguments_en.empty() ? ":" : " ") : "")));
            EXPECT_EQ(batch::find_word(word.word), &word);
            EXPECT_NE(word.run, nullptr);
        }
    }
    EXPECT_EQ(batch::find_word("Help"), nullptr);
}

TEST(BatchRunner, SelectionsTargetWhatTheyName) {
    model::Font font = fixture();
    BatchState s;
    // Stored names: after a rename, the old names resolve to nothing.
    ASSERT_EQ(*batch::run(font, s, "select upper", true), "2 glyph(s) targeted");
    ASSERT_TRUE(font.rename_glyph("A", "Alpha"));
    EXPECT_EQ(batch::target_indices(font, s.targets), std::vector<std::size_t>{1});
    // A number argument that fails keeps the targets in place.
    ASSERT_TRUE(batch::run(font, s, "select a a", true));
    ASSERT_FALSE(batch::run(font, s, "fit x", true));
    EXPECT_EQ(s.targets, (std::vector<std::string>{"a", "a"}));
    // Duplicates visit a layer twice.
    EXPECT_EQ(*batch::run(font, s, "smooth", true), "2 layer(s) smoothed");

    // A category matching no glyph targets nothing, not the whole font.
    model::Font lower;
    test::add(lower, "a", 0x61).layers["m01"].contours.push_back(square(0, 0, 100));
    lower.reindex();
    const std::string before = saved(lower);
    BatchState t;
    EXPECT_EQ(*batch::run(lower, t, "select upper", true), "0 glyph(s) targeted");
    EXPECT_EQ(*batch::run(lower, t, "transform scale 300", true), "0 layer(s) transformed");
    EXPECT_EQ(saved(lower), before);
    EXPECT_EQ(*batch::run(lower, t, "select all", true), "1 glyph(s) targeted");
    EXPECT_EQ(*batch::run(lower, t, "transform scale 300", true), "1 layer(s) transformed");
}

TEST(BatchRunner, RemovedMasterFallsBackToTheFirst) {
    model::Font font = fixture();
    BatchState s;
    ASSERT_TRUE(batch::run(font, s, "master Bold", true));
    EXPECT_EQ(*batch::run(font, s, "smooth", true), "1 layer(s) smoothed");
    font.remove_master("m02");
    EXPECT_EQ(batch::resolve_master(font, s), "m01");
    EXPECT_EQ(*batch::run(font, s, "smooth", true), "5 layer(s) smoothed");
}

// ---- The non-finite guard ----

TEST(BatchGuard, NonFiniteDrawingsStopEditingCommands) {
    auto font_with = [](std::size_t bad) {
        model::Font font;
        for (std::size_t i = 0; i < 10; ++i) {
            auto& g = test::add(font, "g" + std::to_string(i));
            g.layers["m01"].contours.push_back(square(0, 0, 100));
            if (i < bad) g.layers["m01"].contours[0].nodes[2].y = NaN;
        }
        font.reindex();
        return font;
    };
    const std::string head = "glyph(s) with non-finite coordinates (NaN) in master m01 (";
    const Said nine = run_lines(font_with(9), {}, {"smooth"});
    EXPECT_EQ(nine.english.error(), "9 " + head + "g0 g1 g2 g3 g4 g5 g6 g7 \u2026): the drawing must be repaired "
                                          "before \"smooth\" (reopening the file repairs it)");
    EXPECT_EQ(nine.french.error(), "9 glyphe(s) à coordonnées non finies (NaN) dans le master m01 (g0 g1 g2 g3 g4 g5 "
                                   "g6 g7 \u2026) : le dessin doit être réparé avant « smooth » (rouvrir le fichier "
                                   "le répare)");
    const Said eight = run_lines(font_with(8), {}, {"FOO"});
    EXPECT_EQ(eight.english.error(), "8 " + head + "g0 g1 g2 g3 g4 g5 g6 g7): the drawing must be repaired before "
                                           "\"FOO\" (reopening the file repairs it)");
    // Other kinds of non-finite values, each alone.
    for (int kind = 0; kind < 3; ++kind) {
        model::Font font = font_with(0);
        auto& layer = font.glyphs[3].layers["m01"];
        if (kind == 0) layer.width = NaN;
        if (kind == 1) layer.components.push_back(model::Component{"g0", model::Affine{1, 0, 0, 1, 0, NaN}, false});
        if (kind == 2) layer.anchors.push_back(model::Anchor{"top", std::numeric_limits<double>::infinity(), 0});
        EXPECT_EQ(batch::non_finite_glyphs(font, "m01", batch::target_indices(font, std::nullopt)),
                  std::vector<std::string>{"g3"});
    }
    // The state commands still work, and a target list without the bad glyph passes.
    model::Font font = font_with(1);
    BatchState s;
    EXPECT_TRUE(batch::run(font, s, "autofeatures off", true));
    EXPECT_TRUE(batch::run(font, s, "language list", true));
    EXPECT_EQ(*batch::run(font, s, "select g5 g6", true), "2 glyph(s) targeted");
    EXPECT_EQ(*batch::run(font, s, "smooth", true), "2 layer(s) smoothed");
}

// ---- Arguments and number texts ----

TEST(BatchArguments, NumbersAndTheirTexts) {
    const std::vector<std::pair<double, std::string>> texts = {
        {1000, "1000"},      {0.1, "0.1"},         {0.25, "0.25"},
        {-0.0, "0"},         {-60, "-60"},         {1e300, "9223372036854775807"},
        {-1e300, "-9223372036854775808"},          {std::numeric_limits<double>::infinity(), "\u221E"},
        {-std::numeric_limits<double>::infinity(), "\u2212\u221E"},            {NaN, "NaN"},
        {1e-7, "0.0000001"},
    };
    for (const auto& [x, text] : texts) EXPECT_EQ(batch::number_text(x), text) << x;
    EXPECT_EQ(batch::optional_number_text(std::nullopt), "\u2013");
    EXPECT_EQ(batch::shortest_text(150), "150");

    struct ArgCase {
        std::string word;
        std::expected<double, std::string> value;
    };
    const std::vector<ArgCase> cases = {
        {"Round", 57},  {"KEEP", 57},  {"+5", 5}, {"-0.5e1", -5}, {".5", 0.5}, {"5.", 5},
        {"infinity", std::unexpected("p: \"infinity\" is not a finite number")},
        {"-INF", std::unexpected("p: \"-INF\" is not a finite number")},
        {"1e-400", 0},
        {"+-5", std::unexpected("p: \"+-5\" is not a number")},
        {"nan(1)", std::unexpected("p: \"nan(1)\" is not a number")},
        {"0x10", std::unexpected("p: \"0x10\" is not a number")},
        {"1,5", std::unexpected("p: \"1,5\" is not a number")},
        {"-11", std::unexpected("p: -11 out of range (-10 to 100)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(batch::number_arg({"cmd", c.word}, 1, "p", 57, -10, 100), c.value);
    }
    // Missing words give the default, which no bound tests; the strict form tests it.
    EXPECT_EQ(batch::number_arg({"cmd"}, 1, "p", 500, 0, 100), 500);
    EXPECT_EQ(batch::number_arg_strict({"cmd"}, 1, "p", 0, 0, 100).error(),
              "p: 0 out of range (strictly between 0 and 100)");
    // Switches are exact; option words in number positions are not.
    EXPECT_FALSE(batch::has_switch({"offset", "Keep"}, "keep"));
    EXPECT_TRUE(batch::has_switch({"offset", "1", "keep"}, "keep"));
    EXPECT_EQ(batch::split_words(" a\u3000b\u2028c\td "), (batch::Words{"a", "b", "c", "d"}));
    EXPECT_EQ(batch::split_words("é\u00a0#x"), (batch::Words{"é", "#x"}));
}

TEST(BatchArguments, LanguageStatusLines) {
    EXPECT_EQ(batch::language_status_line("french", {}, {}, true), "french: complete");
    EXPECT_EQ(batch::language_status_line("french", {0xE9, 0x153}, {0x61}, true), "french: 2 missing éœ; 1 to draw a");
    EXPECT_EQ(batch::language_status_line("french", {}, {0x61}, false), "french : 1 à dessiner a");
    EXPECT_EQ(batch::language_status_line("french", {0xE9}, {0x61}, false), "french : 1 manquant(s) é ; 1 à dessiner a");
}

// ---- What the commands do to the drawing ----

TEST(BatchCommands, ChangeTheTargetLayers) {
    const model::Font font = fixture();
    auto layer = [](const model::Font& f, const char* glyph, const char* master = "m01") -> const model::Layer& {
        return f.glyph(glyph)->layers.at(master);
    };

    model::Font f = fixture();
    BatchState s;
    ASSERT_EQ(*batch::run(f, s, "correct", true), "5 layer(s), direction corrected");
    EXPECT_GT(layer(f, "A").contours[0].area(), 0);
    EXPECT_LT(layer(font, "A").contours[0].area(), 0);
    EXPECT_EQ(layer(f, "A", "m02"), layer(font, "A", "m02"));  // another master

    f = fixture();
    ASSERT_TRUE(batch::run(f, s, "select B", true));
    ASSERT_TRUE(batch::run(f, s, "overlap", true));
    EXPECT_EQ(layer(f, "B").contours.size(), 1u);
    EXPECT_EQ(layer(f, "a"), layer(font, "a"));

    // Scaled about the centre of the box, rounded to whole units.
    f = fixture();
    s = {};
    ASSERT_TRUE(batch::run(f, s, "select one", true));
    ASSERT_EQ(*batch::run(f, s, "transform scale 150.5", true), "1 layer(s) transformed");
    const auto box = *edit::selection_bounds(layer(f, "one"), {});
    EXPECT_EQ(box.x0, 175);  // 250 - 50 × 1.505 = 174.75
    EXPECT_EQ(box.x1, 325);
    EXPECT_EQ(box.y1, 125);

    // All nodes on one point: the box is that point, which stays in place.
    f = fixture();
    f.glyph("one")->layers["m01"].contours = {contour({on(30, 40), on(30, 40), on(30, 40)})};
    ASSERT_TRUE(batch::run(f, s, "transform rotate 90", true));
    for (const auto& n : layer(f, "one").contours[0].nodes) EXPECT_EQ(std::pair(n.x, n.y), std::pair(30.0, 40.0));

    // tidy drops a closed contour of one on-curve node and keeps an open one.
    f = fixture();
    auto& a = f.glyph("a")->layers["m01"].contours;
    a.push_back(contour({on(0, 0), test::off(5, 5), test::off(10, 0)}));
    a.push_back(contour({on(0, 0)}, false));
    ASSERT_EQ(*batch::run(f, s, "select a", true), "1 glyph(s) targeted");
    ASSERT_EQ(*batch::run(f, s, "tidy", true), "1 layer(s) tidied");
    ASSERT_EQ(layer(f, "a").contours.size(), 2u);
    EXPECT_FALSE(layer(f, "a").contours[1].closed);

    // offset contract 20: contract is an option word, so dx is the default 10 and dy 20.
    f = fixture();
    model::Font direct = fixture();
    ASSERT_TRUE(batch::run(f, s, "offset contract 20", true));
    edit::offset(direct.glyph("a")->layers["m01"], {}, edit::OffsetMode::Inward, false, 10, 20);
    EXPECT_EQ(layer(f, "a"), layer(direct, "a"));

    // keep brings the top back to where it was.
    f = fixture();
    ASSERT_TRUE(batch::run(f, s, "offset 20 20 keep", true));
    EXPECT_EQ(edit::selection_bounds(layer(f, "a"), {})->y1, 400);
}

// With automatic features on, every successful command ends with the generated code in place,
// the designer's own code kept; a failed line leaves the font as it was.
TEST(BatchCommands, AutomaticFeaturesFollowEveryCommand) {
    model::Font f = fixture();
    f.features = "feature kern { pos A B -20; } kern;\n";
    BatchState s;
    ASSERT_EQ(*batch::run(f, s, "autofeatures", true), "automatic features on");
    EXPECT_TRUE(f.auto_features);
    EXPECT_EQ(features::user_features(f), "feature kern { pos A B -20; } kern;\n");

    // A new ligature glyph shows up in the generated code after the next command.
    for (const char* name : {"f", "i", "f_i"}) test::add(f, name).layers["m01"].contours = {square(0, 0, 300)};
    f.reindex();
    ASSERT_TRUE(batch::run(f, s, "correct", true));
    EXPECT_NE(f.features.find("sub f i by f_i;"), std::string::npos) << f.features;
    EXPECT_EQ(features::user_features(f), "feature kern { pos A B -20; } kern;\n");

    const std::string before = saved(f);
    ASSERT_FALSE(batch::run(f, s, "fit 150", true));
    EXPECT_EQ(saved(f), before);
    ASSERT_EQ(*batch::run(f, s, "autofeatures off", true), "automatic features off");
    EXPECT_FALSE(f.auto_features);
}

TEST(BatchCommands, KerningAndComponents) {
    model::Font f = fixture();
    auto& kerning = f.masters[0].kerning;
    kerning["A"]["B"] = 0;
    kerning["A"]["gone"] = -40;
    kerning["B"]["A"] = -30;
    BatchState s;
    EXPECT_EQ(*batch::run(f, s, "kern-clean", true),
              "2 pair(s) removed (1 at zero, 1 without glyph, 0 redundant, 0 below the threshold)");
    EXPECT_EQ(f.masters[0].kerning.at("B").at("A"), -30);
    EXPECT_EQ(*batch::run(f, s, "kern-clean 50", true),
              "1 pair(s) removed (0 at zero, 0 without glyph, 0 redundant, 1 below the threshold)");

    // Aligning puts the component where its anchors say and the finishing step keeps it there.
    ASSERT_EQ(*batch::run(f, s, "components align", true), "1 component(s) aligned in 1 glyph(s)");
    EXPECT_TRUE(f.glyph("acomp")->layers["m01"].components[0].aligned);
    EXPECT_EQ(*batch::run(f, s, "components align off", true), "1 component(s) unaligned in 1 glyph(s)");
    EXPECT_FALSE(f.glyph("acomp")->layers["m01"].components[0].aligned);
}

// The spacing, kerning and anchor commands hand their arguments to the font-wide operations:
// the font after a line equals the operation called directly with the documented parameters.
TEST(BatchCommands, SpacingKerningAndAnchorsCallTheirOperations) {
    struct Case {
        std::vector<std::string> lines;
        std::function<std::string(model::Font&)> direct;  // the same work, and its message
    };
    auto kern_params = [](double strength, bool all, bool replace) {
        return autokern::AutoKernParams{15, strength, 25, 12, 200, true, true, true, all, replace};
    };
    auto autokern_with = [&](double strength, bool all, bool replace) {
        return [=](model::Font& f) {
            const auto r = autokern::auto_kern_p(f, "m01", kern_params(strength, all, replace), progress::none());
            return fmt::format("{} pair(s) measured, {} written, {} kept, {} cleared", r.measured, r.written, r.kept,
                               r.cleared);
        };
    };
    auto autospace_on = [](std::vector<std::size_t> glyphs, double space, double depth) {
        return [=](model::Font& f) {
            const auto n = automate::auto_space_p(f, "m01", glyphs, {space, depth}, true, progress::none());
            return fmt::format("{} glyph(s) spaced", n);
        };
    };
    const std::vector<Case> cases = {
        // 70 and 0.7 are one strength; 1 stays 1.
        {{"autokern 70"}, autokern_with(0.7, false, false)},
        {{"autokern 0.7 replace all"}, autokern_with(0.7, true, true)},
        {{"autokern 1"}, autokern_with(1, false, false)},
        {{"autospace"}, autospace_on({}, 60, 15)},
        {{"select a one", "autospace 40 20"}, autospace_on({2, 3}, 40, 20)},
        {{"kerngroups compress 3"},
         [](model::Font& f) {
             const auto r = kern::compress_kerning(f, "m01", 3);
             return fmt::format("{} pair(s) → {} group pair(s) + {} exception(s), {} removed, {} after", r.before,
                                r.classes, r.exceptions, r.removed, r.after);
         }},
        {{"kerngroups propose"},
         [](model::Font& f) {
             const auto groups = kern::propose_groups_p(f, "m01", 0.1, progress::none());
             const auto n = kern::apply_groups(f, groups);
             return fmt::format("{} group(s) proposed, {} glyph(s) assigned", groups.size(), n);
         }},
        {{"anchors"},
         [](model::Font& f) {
             const double h = cursive::connect_height(f, "m01");
             const auto n = cursive::connection_anchors(f, "m01", h);
             return fmt::format("{} glyph(s) with connection anchors at {}", n, batch::shortest_text(h));
         }},
        {{"anchors -120.5"},
         [](model::Font& f) {
             return fmt::format("{} glyph(s) with connection anchors at -120.5",
                                cursive::connection_anchors(f, "m01", -120.5));
         }},
        {{"anchors 100", "anchors off"},
         [](model::Font& f) {
             cursive::connection_anchors(f, "m01", 100);
             return fmt::format("{} glyph(s) without connection anchors", cursive::remove_connection_anchors(f));
         }},
        {{"space-classes"},
         [](model::Font& f) {
             const auto r = sideclass::space_classes(f, "m01", {}, {});
             std::string lines;
             for (const auto& [name, value] : r.lines)
                 lines += (lines.empty() ? "" : " \u00b7 ") + name + " " + batch::number_text(value);
             return fmt::format("{} glyph(s) spaced: {}", r.spaced, lines);
         }},
    };
    model::Font kerned = fixture();
    kerned.masters[0].kerning["A"]["B"] = -40;
    kerned.masters[0].kerning["B"]["A"] = -41;
    kerned.masters[0].kerning["a"]["one"] = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.back());
        model::Font by_line = kerned;
        BatchState s;
        batch::Result r;
        for (const auto& line : c.lines) r = batch::run(by_line, s, line, true);
        ASSERT_TRUE(r) << r.error();
        model::Font direct = kerned;
        const std::string message = c.direct(direct);
        direct.reindex();
        EXPECT_EQ(*r, message);
        EXPECT_EQ(saved(by_line), saved(direct));
    }
    // Spacing really moved something, so the comparison above is not between two untouched fonts.
    model::Font spaced = kerned;
    BatchState s;
    ASSERT_TRUE(batch::run(spaced, s, "autospace 90", true));
    EXPECT_NE(saved(spaced), saved(kerned));
}

TEST(BatchSkeletonize, DrawnLayersBecomeInkedSkeletonsWithTheirDrawingBehind) {
    const model::Font font = fixture();
    model::Font after;
    const Said said = run_lines(font, {}, {"select a one acomp", "skeletonize 200 faithful"}, &after);
    ASSERT_TRUE(said.english.has_value()) << said.english.error();
    EXPECT_TRUE(said.english->starts_with("2 glyph(s) skeletonised, ")) << *said.english;
    EXPECT_TRUE(said.french->starts_with("2 glyphe(s) squelettisé(s), ")) << *said.french;
    for (const char* name : {"a", "one"}) {
        SCOPED_TRACE(name);
        const auto& layer = after.glyph(name)->layers.at("m01");
        ASSERT_TRUE(layer.ink.has_value());
        EXPECT_EQ(layer.ink->name, "Squelette");
        EXPECT_EQ(layer.background, font.glyph(name)->layers.at("m01").contours);
    }
    EXPECT_EQ(after.glyph("acomp")->layers.at("m01"), font.glyph("acomp")->layers.at("m01"));
    // The same job again finds only inked layers: it fails and leaves the font as it was.
    model::Font again = after;
    BatchState state;
    state.targets = std::vector<std::string>{"a", "one"};
    EXPECT_FALSE(batch::run(again, state, "skeletonize", false));
    EXPECT_EQ(saved(again), saved(after));
}

// One text in both languages.
struct BatchBoth {
    std::string en, fr;
    const std::string& in(bool english) const { return english ? en : fr; }
};

// The lines, errors, help and coverage lines of the batch language are worded in the language
// the caller asks.
TEST(BatchLanguage, LinesAndErrorsAreWordedInTheLanguageAsked) {
    struct Case {
        std::vector<std::string> before;  // lines run first, in the same language
        std::string line;
        BatchBoth said;  // the message of a success, or the text of the error
    };
    const std::vector<Case> cases = {
        {{}, "select H O", {"2 glyph(s) targeted", "2 glyphe(s) visé(s)"}},
        {{}, "autofeatures off", {"automatic features off", "features automatiques désactivées"}},
        {{"select H"}, "smooth", {"1 layer(s) smoothed", "1 calque(s) lissé(s)"}},
        // Errors: a number argument whose label is worded by the command, the command's own
        // refusal, and the runner's.
        {{}, "round x", {"round radius: \"x\" is not a number", "round rayon : « x » n'est pas un nombre"}},
        {{}, "components twist",
         {"components: align [off] or resolve expected, not \"twist\"",
          "components : align [off] ou resolve attendu, pas « twist »"}},
        {{}, "frobnicate", {"unknown command: frobnicate", "commande inconnue : frobnicate"}},
        {{}, "language add klingon",
         {"unknown language: \"klingon\" (e.g. polish, pl, polonais)",
          "langue inconnue : « klingon » (ex. polish, pl, polonais)"}},
    };
    for (const bool english : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.line + (english ? " (English)" : " (French)"));
            model::Font font = demo::font();
            batch::BatchState state;
            for (const std::string& line : c.before) ASSERT_TRUE(batch::run(font, state, line, english));
            const batch::Result r = batch::run(font, state, c.line, english);
            EXPECT_EQ(r ? *r : r.error().message_in(english), c.said.in(english));
        }
    }
    // An error is data: worded in either language where it is shown.
    model::Font font = demo::font();
    batch::BatchState state;
    const batch::Result r = batch::run(font, state, "frobnicate", true);
    ASSERT_FALSE(r);
    for (const bool english : {true, false}) {
        EXPECT_EQ(r.error().message_in(english), english ? "unknown command: frobnicate" : "commande inconnue : frobnicate");
    }
    // The console's help and the coverage lines.
    for (const bool english : {true, false}) {
        EXPECT_EQ(batch::help_lines(english).front(),
                  english ? "select all | upper | lower | digits | names…: chooses the target glyphs"
                          : "select all | upper | lower | digits | noms…\u00a0: choisit les glyphes visés");
        EXPECT_EQ(batch::language_status_line("polish", {0x105}, {0x119}, english),
                  english ? "polish: 1 missing ą; 1 to draw ę" : "polish : 1 manquant(s) ą ; 1 à dessiner ę");
    }
}

}  // namespace
}  // namespace quillery
