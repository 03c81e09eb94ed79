// The Crossing view's options bar: its counts and summary for a crossed font.
#include <memory>

#include <gtest/gtest.h>

#include "app/ui/cross/glue.h"

namespace quillery {
namespace {

namespace uc = ui::cross;

uc::CrossEntry entry(const char* name, double strain, double defect, bool empty = false) {
    auto a = std::make_shared<morph::Alternatives>();
    a->strain = strain;
    a->defect = defect;
    a->empty = empty;
    return {name, a};
}

TEST(CrossOptions, CountsFollowTheSwapRuleAndTheThreshold) {
    uc::CrossViewState state;
    state.strain_threshold = 0.075;
    state.unmatched = 2;
    state.entries = {
        entry("a", 0.20, 0.0),   // strained: to check
        entry("b", 0.051, 0.0),  // just above threshold − 0.025: to check
        entry("c", 0.04, 0.0),   // below it: fine
        entry("d", 0.01, 0.02),  // a defect: to check
        entry("e", 0.01, 0.02, true),  // a defect of an empty drawing does not count
    };
    model::Font font;
    // "a" is swapped twice over and counts once; "z" is no result of the crossing.
    font.rules.push_back({"morph", "wght", 50, 100, {{"a", "a.morph"}, {"a", "a.morph2"}, {"c", "c.morph"}, {"z", "z.morph"}}});
    font.rules.push_back({"other", "wght", 50, 100, {{"b", "b.alt"}}});
    const uc::CrossCounts c = uc::crossing_counts(state, font);
    EXPECT_EQ(c.total, 5u);
    EXPECT_EQ(c.swapped, 2u);
    EXPECT_EQ(c.to_check, 3u);
    EXPECT_EQ(c.unmatched, 2u);

    // Without the rule nothing is swapped.
    font.rules.erase(font.rules.begin());
    EXPECT_EQ(uc::crossing_counts(state, font).swapped, 0u);
}

TEST(CrossOptions, SummaryNounsStayPlural) {
    const uc::CrossCounts one{1, 1, 0, 1};
    EXPECT_EQ(uc::crossing_summary(true, one),
              "1 glyphs · 1 swapped · 1 without counterpart");
    EXPECT_EQ(uc::crossing_summary(false, one), "1 glyphes · 1 échangés · 1 sans équivalent");
}

}  // namespace
}  // namespace quillery
