// Automatic spacing: its measurement cases, the per-thread memo, applying it to many glyphs,
// and the "=auto" keys that follow the drawing.
#include <gtest/gtest.h>

#include <thread>

#include "core/automate/automate.h"
#include "core/edit/edit.h"
#include "core/model/glyph.h"
#include "core/model_test_util.h"
#include "core/progress/progress.h"

namespace quillery {
namespace {

using test::contour;
using test::on;
using test::square;

model::Contour automate_spacing_rect(double x0, double y0, double x1, double y1) {
    return contour({on(x0, y0), on(x1, y0), on(x1, y1), on(x0, y1)});
}

struct AutomateSpacingFont {
    model::Font font;
    std::string m = font.masters[0].id;  // x-height 500, cap height 700
    model::Layer& layer(const std::string& name, std::optional<std::uint32_t> cp = std::nullopt) {
        return test::add(font, name, cp).layers[m];
    }
};

TEST(AutoSpacing, MeasuringCases) {
    struct Case {
        const char* what;
        const char* name;
        std::uint32_t cp;
        std::vector<model::Contour> contours;
        std::optional<std::pair<double, double>> expected;
    };
    // D = 15% of the measured zone; a side with no crossing counts D: 60 − D/2.
    const Case cases[] = {
        {"straight sides get space", "H", 'H', {automate_spacing_rect(100, 0, 200, 700)}, std::pair{60.0, 60.0}},
        {"nothing crosses a scanline: space − D/2 (60 − 52.5, halves away from zero)",
         "H",
         'H',
         {contour({on(0, 0), on(100, 0)}, false), contour({on(0, 700), on(100, 700)}, false)},
         std::pair{8.0, 8.0}},
        {"wholly above the reference height: measured over its own box", "acute", 0xB4,
         {automate_spacing_rect(0, 750, 100, 800)}, std::pair{60.0, 60.0}},
        {"a lowercase letter is measured up to the x-height only: what is above does not count", "l", 'l',
         {automate_spacing_rect(100, 0, 200, 500), automate_spacing_rect(100, 500, 400, 700)}, std::pair{60.0, 60.0 - 200.0}},
        {"a descender is outside the zone", "p", 'p', {automate_spacing_rect(100, -200, 300, 0), automate_spacing_rect(100, 0, 200, 500)},
         std::pair{60.0, 60.0 - 100.0}},
        {"a side set back over half the zone counts half of its 50 units of white (60 − 12.5)", "H", 'H',
         {automate_spacing_rect(100, 0, 200, 350), automate_spacing_rect(150, 350, 200, 700)}, std::pair{48.0, 60.0}},
        {"no layer drawing: none", "H", 'H', {}, std::nullopt},
    };
    for (const auto& c : cases) {
        AutomateSpacingFont f;
        auto& l = f.layer(c.name, c.cp);
        l.contours = c.contours;
        l.width = 500;
        const auto got = automate::spacing_for(f.font, f.font.glyphs[0], f.m, {});
        EXPECT_EQ(got, c.expected) << c.what;
    }
    AutomateSpacingFont f;
    f.layer("H", 'H').contours = {automate_spacing_rect(100, 0, 200, 700)};
    EXPECT_FALSE(automate::spacing_for(f.font, f.font.glyphs[0], "none", {}));
}

TEST(AutoSpacing, ComponentsAreMeasuredButNotRespaced) {
    AutomateSpacingFont f;
    auto& h = f.layer("H", 'H');
    h.contours = {automate_spacing_rect(10, 0, 110, 700)};
    h.width = 130;
    auto& c = f.layer("Hdot");
    c.components = {test::component("H", 0, 0)};
    c.width = 130;
    EXPECT_EQ(automate::spacing_for(f.font, f.font.glyphs[1], f.m, {}), (std::pair{60.0, 60.0}));
    const std::size_t both[] = {0, 1};
    EXPECT_EQ(automate::auto_space_p(f.font, f.m, both, {}, true, progress::none()), 1u);
    const auto& spaced = f.font.glyphs[0].layers[f.m];
    EXPECT_EQ(spaced.contours[0].nodes[0].x, 60);
    EXPECT_EQ(spaced.width, 220);
    EXPECT_EQ(f.font.glyphs[1].layers[f.m].width, 130);
}

TEST(AutoSpacing, RespacingMeasuresTheFontAsItWasBefore) {
    // "B" is drawn with "A" as a component: it is measured with A where A was, so its own sides
    // come out as if A had not moved, and "A" is re-spaced like any glyph.
    AutomateSpacingFont f;
    auto& a = f.layer("A", 'A');
    a.contours = {automate_spacing_rect(0, 0, 100, 700)};
    a.width = 100;
    auto& b = f.layer("B", 'B');
    b.contours = {automate_spacing_rect(100, 0, 150, 700)};
    b.components = {test::component("A")};
    b.width = 150;
    progress::Progress p;
    EXPECT_EQ(automate::auto_space_p(f.font, f.m, {}, {}, true, p), 2u);
    EXPECT_EQ(p.total.load(), 2u);
    EXPECT_EQ(p.done.load(), 2u);
    const auto& B = f.font.glyphs[1].layers[f.m];
    EXPECT_EQ(B.contours[0].nodes[0].x, 160);  // shifted by 60 (l was 0 before A moved)
    EXPECT_EQ(B.width, 150 + 60 + 60);

    AutomateSpacingFont punct;
    punct.layer("period", '.').contours = {square(0, 0, 100)};
    EXPECT_EQ(automate::auto_space_p(punct.font, punct.m, {}, {}, true, progress::none()), 0u);

    progress::Progress cancelled;
    cancelled.cancel = true;
    EXPECT_EQ(automate::auto_space_p(f.font, f.m, {}, {}, true, cancelled), 0u);
}

TEST(AutoSpacing, MemoAnswersUnchangedGlyphsAndRecomputesChangedOnes) {
    std::thread([] {
        AutomateSpacingFont f;
        auto& l = f.layer("H", 'H');
        l.contours = {automate_spacing_rect(100, 0, 200, 700)};
        const auto& g = f.font.glyphs[0];
        struct Step {
            const char* what;
            std::function<void(AutomateSpacingFont&)> change;
            automate::SpacingParams params;
            bool hit;
        };
        const Step steps[] = {
            {"first measure", [](AutomateSpacingFont&) {}, {}, false},
            {"same drawing and parameters", [](AutomateSpacingFont&) {}, {}, true},
            {"depth changed", [](AutomateSpacingFont&) {}, {60, 20}, false},
            {"same again", [](AutomateSpacingFont&) {}, {60, 20}, true},
            {"drawing changed", [](AutomateSpacingFont& f) { f.font.glyphs[0].layers[f.m].contours[0].nodes[0].x = 90; }, {60, 20},
             false},
            {"reference height changed", [](AutomateSpacingFont& f) { f.font.masters[0].cap_height = 650; }, {60, 20}, false},
        };
        for (const auto& s : steps) {
            s.change(f);
            const auto before = automate::memo_stats().hits;
            ASSERT_TRUE(automate::spacing_for(f.font, g, f.m, s.params)) << s.what;
            EXPECT_EQ(automate::memo_stats().hits - before, s.hit ? 1u : 0u) << s.what;
            EXPECT_EQ(automate::memo_stats().entries, 1u) << s.what;
        }
    }).join();
}

TEST(AutoSpacing, MemoIsEmptiedPastItsLimit) {
    std::thread([] {
        AutomateSpacingFont f;
        for (std::size_t i = 0; i <= automate::MEMO_LIMIT + 1; ++i)
            f.layer("g" + std::to_string(i)).contours = {automate_spacing_rect(0, 0, 100, 700)};
        for (std::size_t i = 0; i <= automate::MEMO_LIMIT; ++i)
            automate::spacing_for(f.font, f.font.glyphs[i], f.m, {});
        EXPECT_EQ(automate::memo_stats().entries, automate::MEMO_LIMIT + 1);
        automate::spacing_for(f.font, f.font.glyphs[automate::MEMO_LIMIT + 1], f.m, {});
        EXPECT_EQ(automate::memo_stats().entries, 1u);
    }).join();
}

TEST(AutoSpacing, TwoThreadsGiveTheOneThreadResults) {
    AutomateSpacingFont f;
    for (int i = 0; i < 60; ++i) {
        auto& l = f.layer("g" + std::to_string(i));
        l.contours = {contour({on(0, 0), on(100 + i, 0), on(100, 700 - i), on(i, 600)})};
        l.width = 300;
    }
    std::vector<std::optional<std::pair<double, double>>> one, a, b;
    for (const auto& g : f.font.glyphs) one.push_back(automate::spacing_for(f.font, g, f.m, {}));
    auto run = [&](std::vector<std::optional<std::pair<double, double>>>& out) {
        for (int pass = 0; pass < 3; ++pass) {
            out.clear();
            for (const auto& g : f.font.glyphs) out.push_back(automate::spacing_for(f.font, g, f.m, {}));
        }
    };
    std::thread ta(run, std::ref(a)), tb(run, std::ref(b));
    ta.join();
    tb.join();
    EXPECT_EQ(a, one);
    EXPECT_EQ(b, one);
}

TEST(AutoSpacing, AutoKeysFollowTheDrawing) {
    AutomateSpacingFont f;
    auto& i = f.layer("I", 'I');
    i.contours = {automate_spacing_rect(10, 0, 110, 700)};
    i.width = 130;
    f.layer("space", ' ').width = 200;
    auto& empty = f.layer("J", 'J');
    empty.width = 100;
    EXPECT_EQ(automate::set_auto_keys(f.font, {}), 1u);
    EXPECT_FALSE(f.font.glyphs[2].layers[f.m].lsb_key);
    const auto& I = f.font.glyphs[0].layers[f.m];
    EXPECT_EQ(I.lsb_key, "=auto");
    EXPECT_EQ(I.rsb_key, "=auto");

    f.font.spacing = automate::SpacingParams{80, 15};
    edit::apply_metric_keys(f.font, f.m, true);
    EXPECT_EQ(edit::sidebearings(f.font, f.font.glyphs[0].layers[f.m], f.m), (std::pair{80.0, 80.0}));
    // The drawing changes; resolving the keys again gives it its new sides.
    auto& c = f.font.glyphs[0].layers[f.m].contours[0];
    c.nodes[1].x += 40;
    c.nodes[2].x += 40;
    edit::apply_metric_keys(f.font, f.m, true);
    const auto& after = f.font.glyphs[0].layers[f.m];
    EXPECT_EQ(edit::sidebearings(f.font, after, f.m), (std::pair{80.0, 80.0}));
    EXPECT_EQ(after.width, 80 + 140 + 80);
}

}  // namespace
}  // namespace quillery
