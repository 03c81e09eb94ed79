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
// right of its drawing, and nine glyphs hold an open contour without ink in each master.
model::Font faulty_font() {
    model::Font f;
    f.axes.push_back({"wght", "Weight", 400, 400, 700, {}});
    const std::string bold = f.add_master("Bold", "m01");
    f.master_mut(bold)->location = {{"wght", 700}};
    f.masters.front().location = {{"wght", 400}};
    for (const char* name : {"a", "b"}) {
        auto& g = test::add(f, name);
        for (const std::string& id : {std::string("m01"), bold}) {
            g.layers[id].width = 500;
            g.layers[id].contours.push_back(square(50, 0, 400));
        }
    }
    f.glyphs[0].layers[bold].contours.push_back(square(0, 0, 5));
    for (auto& [id, layer] : f.glyphs[1].layers) layer.anchors.push_back({"exit", 900, 100});
    for (int i = 0; i < 9; ++i) {
        auto& g = test::add(f, "g" + std::to_string(i));
        for (const std::string& id : {std::string("m01"), bold}) g.layers[id].contours.push_back(contour({on(0, 0), on(10, 0)}, false));
    }
    f.reindex();
    return f;
}

TEST(FontChecks, EveryEntryIsComplete) {
    std::set<std::string_view> names;
    for (const fontchecks::Check& check : fontchecks::all()) {
        EXPECT_TRUE(names.insert(check.name).second) << "twice: " << check.name;
        EXPECT_FALSE(check.finds.empty()) << check.name;
        EXPECT_NE(check.places, 0u) << check.name;
        ASSERT_TRUE(check.run && check.words) << check.name;
        EXPECT_EQ(fontchecks::find(check.name), &check);
    }
    EXPECT_EQ(fontchecks::find("no-such-check"), nullptr);
}

TEST(FontChecks, FindingsAreDataInGlyphOrder) {
    const model::Font f = faulty_font();
    const auto found = fontchecks::run(f, fontchecks::SCRIPTS);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].check, "interpolation");
    EXPECT_EQ(found[0].glyphs, std::vector<std::string>{"a"});
    EXPECT_EQ(found[1].check, "stale-anchors");
    EXPECT_EQ(found[1].glyphs, std::vector<std::string>{"b"});
    EXPECT_EQ(found[2].check, "open-contours");
    EXPECT_EQ(found[2].count, 18u);  // one in each master
    EXPECT_EQ(found[2].glyphs.size(), 9u);
    EXPECT_EQ(found[2].glyphs.front(), "g0");
    // Every place is handed the same findings: the one table decides what each shows.
    EXPECT_EQ(fontchecks::run(f, fontchecks::INSPECT), found);
    EXPECT_EQ(fontchecks::run(f, fontchecks::EXPORT_WINDOW), found);

    model::Font clean;
    test::add(clean, "a").layers["m01"].contours.push_back(square(0, 0, 100));
    clean.reindex();
    EXPECT_TRUE(fontchecks::run(clean, fontchecks::SCRIPTS).empty());
}

TEST(FontChecks, EachPlaceWordsAFindingInBothLanguages) {
    const model::Font f = faulty_font();
    const auto found = fontchecks::run(f, fontchecks::SCRIPTS);
    ASSERT_EQ(found.size(), 3u);
    struct Case {
        std::size_t finding;
        fontchecks::Place place;
        bool english;
        std::string words;
    };
    const std::vector<Case> cases = {
        {0, fontchecks::INSPECT, false, "1 glyphe(s) non interpolable(s), par ex. a : Bold\u00a0: 1\u00a0contours contre 2"},
        {0, fontchecks::INSPECT, true, "1 glyph(s) not interpolable, for example a: Bold: 1 contours against 2"},
        {0, fontchecks::EXPORT_WINDOW, true,
         "1 glyph(s) not interpolable: the variable font and the instances cannot be generated until they are fixed "
         "(\"Not interpolable\" filter in the Font view)."},
        {1, fontchecks::INSPECT, false,
         "ancres de liaison périmées sur 1 glyphe(s) (b) : la feature curs placera mal les lettres. `--batch \"anchors "
         "refresh\"` les recalcule, `--batch \"anchors off\"` les retire (lettres détachées)."},
        {1, fontchecks::EXPORT_WINDOW, true,
         "1\u00a0glyph has stale connection anchors (b): when compiled, each letter would be attached too far from (or "
         "too close to) the previous one."},
        {1, fontchecks::EXPORT_WINDOW, false,
         "1\u00a0glyphe a des ancres de liaison périmées (b)\u00a0: à la compilation, chaque lettre serait accrochée trop "
         "loin (ou trop près) de la précédente."},
        {2, fontchecks::INSPECT, false,
         "18 contour(s) ouvert(s) non encré(s) dans 9 glyphe(s) (g0 g1 g2 g3 g4 g5 g6 g7 …) : ils ne seront pas remplis à "
         "l'export. Fermer le contour (Édition › Fermer) ou encrer le calque."},
        {2, fontchecks::EXPORT_WINDOW, true,
         "18 open contour(s) without ink in 9 glyph(s) (g0 g1 g2 g3 g4 g5 g6 g7 …): they will not be filled at export. "
         "Close the contour (Edit › Close) or ink the layer."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fontchecks::words(found[c.finding], c.place, c.english), c.words) << c.finding << " " << c.place;
    // Every check says something different in each language at every place it shows.
    for (const auto& finding : found)
        for (fontchecks::Place place : {fontchecks::INSPECT, fontchecks::EXPORT_WINDOW, fontchecks::SCRIPTS})
            EXPECT_NE(fontchecks::words(finding, place, true), fontchecks::words(finding, place, false)) << finding.check;
}

}  // namespace
}  // namespace quillery
