// The font checks: one table run alike by every place that shows them, their findings as data,
// and the words of each finding in both languages as each place shows it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "model_test_util.h"
#include "core/fontchecks/fontchecks.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery {
namespace {

using test::contour;
using test::on;
using test::square;

// Two masters on a weight axis: "a" has a contour more in Bold, "b" an exit anchor far to the
// right of its drawing, nine glyphs hold an open contour without ink in each master, and "c" a
// component of a glyph the font does not hold in each master.
model::Font faulty_font() {
    // Glyph order matters here: the code further down reaches "a" as glyphs[0] and "b" as
    // glyphs[1], and the expected findings list the names in the order they are added.
    model::Font f;
    f.axes.push_back({"wght", "Weight", 400, 400, 700, {}});
    // The returned id is kept because layers are keyed by master id; every glyph gets its layers
    // under "m01" and under this id.
    const std::string bold = f.add_master("Bold", "m01");
    f.master_mut(bold)->location = {{"wght", 700}};
    // The two masters sit at the two ends of the axis, 400 and 700, so there is something to
    // interpolate between.
    f.masters.front().location = {{"wght", 400}};
    for (const char* name : {"a", "b"}) {
        auto& g = test::add(f, name);
        for (const std::string& id : {std::string("m01"), bold}) {
            g.layers[id].width = 500;
            g.layers[id].contours.push_back(square(50, 0, 400));
        }
    }
    // "a" now has one contour in "m01" and two in Bold, which is the "1 contours against 2" that
    // the wording test expects.
    f.glyphs[0].layers[bold].contours.push_back(square(0, 0, 5));
    // An x of 900 lies well past the advance width of 500. The anchor goes into both layers, yet
    // the finding counts the glyph once.
    for (auto& [id, layer] : f.glyphs[1].layers) layer.anchors.push_back({"exit", 900, 100});
    // Nine is one more than the eight names a message lists, so the cut with "…" shows up, and 9
    // glyphs in 2 masters give the count of 18.
    for (int i = 0; i < 9; ++i) {
        auto& g = test::add(f, "g" + std::to_string(i));
        // The last argument leaves the contour open; closing it would remove the fault.
        for (const std::string& id : {std::string("m01"), bold}) g.layers[id].contours.push_back(contour({on(0, 0), on(10, 0)}, false));
    }
    auto& c = test::add(f, "c");
    // No glyph named "gone" is ever added. One such component in each of two masters makes a count
    // of 2 for a single glyph.
    for (const std::string& id : {std::string("m01"), bold}) c.layers[id].components.push_back(test::component("gone"));
    // Called after the last glyph is added, so that the index covers them all.
    f.reindex();
    return f;
}

// The finding of check `name` among `found`, or none.
const fontchecks::Finding* finding_of(const std::vector<fontchecks::Finding>& found, std::string_view name) {
    // The pointer returned points into `found`, so callers keep that vector alive while they use
    // it.
    for (const auto& f : found)
        if (f.check == name) return &f;
    return nullptr;
}

// The table drives it: every check finds its fault in the fixture font and words it in both
// languages at every place it names.
TEST(FontChecks, EveryEntryIsComplete) {
    const model::Font f = faulty_font();
    // One run serves all three places below, which holds because findings do not depend on the
    // place; the next test pins that.
    const auto found = fontchecks::run(f, fontchecks::SCRIPTS);
    std::set<std::string_view> names;
    for (const fontchecks::Check& check : fontchecks::all()) {
        EXPECT_TRUE(names.insert(check.name).second) << "twice: " << check.name;
        EXPECT_FALSE(check.finds.empty()) << check.name;
        // `places` is a bit mask. With 0 the loop over places would skip everything and the
        // check's words would go untested.
        EXPECT_NE(check.places, 0u) << check.name;
        ASSERT_TRUE(check.run && check.words) << check.name;
        // Addresses are compared, so find must return the table's own entry and not a copy.
        EXPECT_EQ(fontchecks::find(check.name), &check);
        const fontchecks::Finding* finding = finding_of(found, check.name);
        // A check newly added to the table stops here until faulty_font holds its fault. It has to
        // be an ASSERT, since the pointer is dereferenced below.
        ASSERT_NE(finding, nullptr) << check.name << " finds nothing in the fixture font: give it the fault";
        for (fontchecks::Place place : {fontchecks::INSPECT, fontchecks::EXPORT_WINDOW, fontchecks::SCRIPTS}) {
            if (!(check.places & place)) continue;
            const std::string en = fontchecks::words(*finding, place, true);
            const std::string fr = fontchecks::words(*finding, place, false);
            EXPECT_FALSE(en.empty()) << check.name << " " << place;
            EXPECT_FALSE(fr.empty()) << check.name << " " << place;
            EXPECT_NE(en, fr) << check.name << " " << place << ": the same words in both languages";
        }
    }
    EXPECT_EQ(fontchecks::find("no-such-check"), nullptr);
}

// Counts and glyph lists are separate: a count may run over masters, as in 18 open contours, while
// each glyph is named once.
TEST(FontChecks, FindingsAreDataInGlyphOrder) {
    const model::Font f = faulty_font();
    const auto found = fontchecks::run(f, fontchecks::SCRIPTS);
    struct Expected {
        std::string_view check;
        std::size_t count;
        std::vector<std::string> glyphs;
    };
    // Rows are compared by position, so this also pins the order in which the checks report.
    const std::vector<Expected> expected = {
        {"interpolation", 1, {"a"}},
        {"stale-anchors", 1, {"b"}},
        {"open-contours", 18, {"g0", "g1", "g2", "g3", "g4", "g5", "g6", "g7", "g8"}},  // one in each master
        {"missing-bases", 2, {"c"}},
    };
    // Equal sizes make the indexing below valid and show that no other check reports anything on
    // this font.
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(found[i].check, expected[i].check) << i;
        EXPECT_EQ(found[i].count, expected[i].count) << expected[i].check;
        EXPECT_EQ(found[i].glyphs, expected[i].glyphs) << expected[i].check;
    }
    // Every place is handed the same findings: the one table decides what each shows.
    EXPECT_EQ(fontchecks::run(f, fontchecks::INSPECT), found);
    EXPECT_EQ(fontchecks::run(f, fontchecks::EXPORT_WINDOW), found);

    // A font without faults yields no findings at all, rather than findings with a count of 0.
    model::Font clean;
    test::add(clean, "a").layers["m01"].contours.push_back(square(0, 0, 100));
    clean.reindex();
    EXPECT_TRUE(fontchecks::run(clean, fontchecks::SCRIPTS).empty());
}

TEST(FontChecks, EachPlaceWordsAFindingInBothLanguages) {
    const model::Font f = faulty_font();
    const auto found = fontchecks::run(f, fontchecks::SCRIPTS);
    // Nine glyphs with stale anchors: the plural, and the list cut after eight in the window.
    fontchecks::Finding nine_stale{.check = "stale-anchors", .count = 9};
    // Built by hand because the fixture has only one glyph with stale anchors; wording needs just
    // the check name, the count and the glyph names.
    for (int i = 0; i < 9; ++i) nine_stale.glyphs.push_back("g" + std::to_string(i));
    struct Case {
        std::string_view check;
        fontchecks::Place place;
        bool english;
        std::string words;
    };
    const std::vector<Case> cases = {
        {"interpolation", fontchecks::INSPECT, false, "1 glyphe(s) non interpolable(s), par ex. a : Bold\u00a0: 1\u00a0contours contre 2"},
        {"interpolation", fontchecks::INSPECT, true, "1 glyph(s) not interpolable, for example a: Bold: 1 contours against 2"},
        {"interpolation", fontchecks::EXPORT_WINDOW, true,
         "1 glyph(s) not interpolable: the variable font and the instances cannot be generated until they are fixed "
         "(\"Not interpolable\" filter in the Font view)."},
        {"stale-anchors", fontchecks::INSPECT, false,
         "ancres de liaison périmées sur 1 glyphe(s) (b) : la feature curs placera mal les lettres. `--batch \"anchors "
         "refresh\"` les recalcule, `--batch \"anchors off\"` les retire (lettres détachées)."},
        {"stale-anchors", fontchecks::EXPORT_WINDOW, true,
         "1\u00a0glyph has stale connection anchors (b): when compiled, each letter would be attached too far from (or "
         "too close to) the previous one."},
        {"stale-anchors", fontchecks::EXPORT_WINDOW, false,
         "1\u00a0glyphe a des ancres de liaison périmées (b)\u00a0: à la compilation, chaque lettre serait accrochée trop "
         "loin (ou trop près) de la précédente."},
        {"open-contours", fontchecks::INSPECT, false,
         "18 contour(s) ouvert(s) non encré(s) dans 9 glyphe(s) (g0 g1 g2 g3 g4 g5 g6 g7 …) : ils ne seront pas remplis à "
         "l'export. Fermer le contour (Édition › Fermer) ou encrer le calque."},
        {"open-contours", fontchecks::EXPORT_WINDOW, true,
         "18 open contour(s) without ink in 9 glyph(s) (g0 g1 g2 g3 g4 g5 g6 g7 …): they will not be filled at export. "
         "Close the contour (Edit › Close) or ink the layer."},
        {"missing-bases", fontchecks::INSPECT, false,
         "2 composant(s) dont le glyphe de base n'est pas dans la fonte, dans 1 glyphe(s) (c) : ils ne dessineront rien à "
         "l'export. Ajouter le glyphe de base ou retirer le composant."},
        {"missing-bases", fontchecks::EXPORT_WINDOW, true,
         "2 component(s) whose base glyph is not in the font, in 1 glyph(s) (c): they will draw nothing at export. Add the "
         "base glyph or remove the component."},
    };
    for (const Case& c : cases) {
        const fontchecks::Finding* finding = finding_of(found, c.check);
        ASSERT_NE(finding, nullptr) << c.check;
        EXPECT_EQ(fontchecks::words(*finding, c.place, c.english), c.words) << c.check << " " << c.place;
    }
    // Of g0 to g8 the first eight are listed and g8 becomes "…"; the verb changes too, from "1
    // glyph has" to "9 glyphs have".
    EXPECT_EQ(fontchecks::words(nine_stale, fontchecks::EXPORT_WINDOW, true),
              "9\u00a0glyphs have stale connection anchors (g0 g1 g2 g3 g4 g5 g6 g7 …): when compiled, each letter would "
              "be attached too far from (or too close to) the previous one.");
    // French changes "glyphe a" to "glyphes ont" and keeps a no-break space before the colon,
    // after the shortened list.
    EXPECT_EQ(fontchecks::words(nine_stale, fontchecks::EXPORT_WINDOW, false),
              "9\u00a0glyphes ont des ancres de liaison périmées (g0 g1 g2 g3 g4 g5 g6 g7 …)\u00a0: à la compilation, "
              "chaque lettre serait accrochée trop loin (ou trop près) de la précédente.");
}

}  // namespace
}  // namespace quillery
