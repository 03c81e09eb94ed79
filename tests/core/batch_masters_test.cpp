// The batch commands that derive masters and add glyph sets: their argument errors, their
// messages in both languages, and a font equal to the one the direct call makes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/align/align.h"
#include "core/batch/batch.h"
#include "core/cursive/cursive.h"
#include "core/derive/derive.h"
#include "core/features/features.h"
#include "core/lang/lang.h"
#include "core/model/glyph.h"
#include "core/model_test_util.h"
#include "core/open/open.h"
#include "core/progress/progress.h"
#include "core/project/project.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using test::on;

// One master "Regular" with a drawn "H" and figures, and an inked stroke in "l".
model::Font small_font() {
    model::Font font;
    const std::string m = font.masters[0].id;
    auto draw = [&](const std::string& name, std::uint32_t cp, double w) -> model::Layer& {
        auto& g = test::add(font, name, cp);
        auto& l = g.layers[m];
        l.width = w;
        l.contours = {test::contour({on(50, 0), on(50, 700), on(130, 700), on(130, 0)}),
                      test::contour({on(300, 0), on(300, 700), on(380, 700), on(380, 0)})};
        return l;
    };
    draw("H", 'H', 450);
    draw("A", 'A', 500);
    draw("one", '1', 520);
    draw("two", '2', 540);
    auto& l = draw("l", 'l', 200);
    l.contours = {test::contour({on(100, 0), on(100, 700)}, false)};
    l.ink = model::Brush{};
    l.ink->min = 60;
    l.ink->max = 60;
    font.reindex();
    return font;
}

std::string text_of(const model::Font& font) { return *project::to_json(font); }

// What the executor does after every successful command.
void finish(model::Font& font) {
    align::resolve_all(font);
    if (font.auto_features) features::regenerate(font);
    font.reindex();
}

TEST(BatchMasters, ArgumentErrorsInBothLanguages) {
    const model::Font font = small_font();
    struct Case {
        std::string line;
        std::string english;
        std::string french;
    };
    const Case cases[] = {
        {"weight Black 2000", "weight wght: 2000 out of range (1 to 1000)",
         "weight wght : 2000 hors bornes (1 à 1000)"},
        // dx is read before wght: the first failing argument in that order is reported.
        {"weight Black 2000 5000", "weight dx: 5000 out of range (-1000 to 1000)",
         "weight dx : 5000 hors bornes (-1000 à 1000)"},
        {"weight Black 900 10 x", "weight dy: \"x\" is not a number", "weight dy : « x » n'est pas un nombre"},
        {"italic Slanted 60", "italic degrees: 60 out of range (strictly between -60 and 60)",
         "italic degrés : 60 hors bornes (strictement entre -60 et 60)"},
        {"width Narrow 0", "width pct: 0 out of range (1 to 1000)", "width pct : 0 hors bornes (1 à 1000)"},
        {"weightaxis 0", "weightaxis light: 0 out of range (strictly between 0 and 1)",
         "weightaxis light : 0 hors bornes (strictement entre 0 et 1)"},
        {"weightaxis 0.5 10", "weightaxis bold: 10 out of range (strictly between 1 and 10)",
         "weightaxis bold : 10 hors bornes (strictement entre 1 et 10)"},
        {"smallcaps 101", "smallcaps pct: 101 out of range (0 to 100)", "smallcaps pct : 101 hors bornes (0 à 100)"},
    };
    const std::string before = text_of(font);
    for (const auto& c : cases)
        for (const bool english : {true, false}) {
            SCOPED_TRACE(c.line);
            model::Font f = font;
            batch::BatchState state;
            const auto said = batch::run(f, state, c.line, english);
            ASSERT_FALSE(said) << *said;
            EXPECT_EQ(said.error(), english ? c.english : c.french);
            EXPECT_EQ(text_of(f), before);
        }
}

// Each line saves the same text as the direct call followed by the finishing steps, and says
// what that call made.
TEST(BatchMasters, LinesEqualTheDirectCalls) {
    const model::Font font = small_font();
    const std::string m = font.masters[0].id;
    struct Case {
        std::string line;
        std::function<std::string(model::Font&)> direct;  // returns the English message
        std::string french;                                // the French message
    };
    auto made = [](const automate::MasterResult& r, std::string_view name) {
        EXPECT_TRUE(r) << r.error().detail;
        return fmt::format("master {} \"{}\" created", r.value_or("?"), name);
    };
    const Case cases[] = {
        {"weight",
         [&](model::Font& f) {
             return made(automate::weight_master_p(f, m, "Bold", 700, {30, 20, true, false, true}, true, progress::none()),
                         "Bold");
         },
         "master m02 « Bold » créé"},
        {"weight Black 900 12 8 exact",
         [&](model::Font& f) {
             return made(automate::weight_master_p(f, m, "Black", 900, {12, 8, true, false, false}, true, progress::none()),
                         "Black");
         },
         "master m02 « Black » créé"},
        {"italic Oblique -12",
         [&](model::Font& f) { return made(automate::italic_master_p(f, m, "Oblique", -12, true, progress::none()), "Oblique"); },
         "master m02 « Oblique » créé"},
        {"width Narrow 75 nostems",
         [&](model::Font& f) {
             return made(automate::width_master_p(f, m, "Narrow", 0.75, false, true, progress::none()), "Narrow");
         },
         "master m02 « Narrow » créé"},
        {"width",
         [&](model::Font& f) {
             return made(automate::width_master_p(f, m, "Condensed", 0.8, true, true, progress::none()), "Condensed");
         },
         "master m02 « Condensed » créé"},
        {"weightaxis 0.5 2",
         [&](model::Font& f) {
             const auto r = automate::weight_axis_from_brush(f, m, true, true, 0.5, 2, true);
             EXPECT_TRUE(r) << r.error().detail;
             return fmt::format("wght axis: masters created {}, {}", r->at(0), r->at(1));
         },
         "axe wght : masters créés m02, m03"},
        {"smallcaps 70 compensate",
         [](model::Font& f) {
             const auto n = automate::small_caps_p(f, {0.7, true}, true, progress::none());
             f.auto_features = true;
             return fmt::format("{} small cap(s)", n);
         },
         "2 petite(s) capitale(s)"},
        {"smallforms sups",
         [](model::Font& f) {
             const std::uint8_t kinds[] = {automate::Superior};
             const auto n = automate::small_forms_p(f, kinds, {0.6, true}, true, progress::none());
             f.auto_features = true;
             return fmt::format("{} glyph(s) created", n);
         },
         "2 glyphe(s) créé(s)"},
        {"smallforms frac",
         [](model::Font& f) {
             const std::uint8_t kinds[] = {automate::Numerator, automate::Denominator};
             const auto n = automate::small_forms_p(f, kinds, {0.6, true}, true, progress::none());
             f.auto_features = true;
             return fmt::format("{} glyph(s) created", n);
         },
         "5 glyphe(s) créé(s)"},
        {"smallforms",
         [](model::Font& f) {
             const std::uint8_t kinds[] = {0, 1, 2, 3};
             const auto n = automate::small_forms_p(f, kinds, {0.6, true}, true, progress::none());
             f.auto_features = true;
             return fmt::format("{} glyph(s) created", n);
         },
         "9 glyphe(s) créé(s)"},
        {"tabular",
         [](model::Font& f) {
             const auto n = automate::tabular_figures_p(f, progress::none());
             f.auto_features = true;
             return fmt::format("{} tabular figure(s)", n);
         },
         "2 chiffre(s) tabulaire(s)"},
        {"forms",
         [](model::Font& f) {
             const auto n = cursive::add_forms(f, {"init", "fina"});
             f.auto_features = true;
             return fmt::format("{} form(s) created", n);
         },
         "2 forme(s) créée(s)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        model::Font direct = font;
        std::string expected;
        {
            expected = c.direct(direct);
        }
        finish(direct);
        for (const bool english : {true, false}) {
            model::Font by_line = font;
            batch::BatchState state;
            const auto said = batch::run(by_line, state, c.line, english);
            ASSERT_TRUE(said) << said.error();
            EXPECT_EQ(*said, english ? expected : c.french);
            EXPECT_TRUE(text_of(by_line) == text_of(direct));
        }
    }
}

// The glyph-set commands never fail and switch the automatic features on, even when they make
// nothing; a derivation's own refusal fails the line and leaves the font as it was.
TEST(BatchMasters, ZeroResultsAndRefusals) {
    model::Font bare;
    bare.glyphs.clear();
    bare.reindex();
    for (const auto& [line, message] : std::vector<std::pair<std::string, std::string>>{
             {"smallcaps", "0 small cap(s)"}, {"tabular", "0 tabular figure(s)"}}) {
        model::Font f = bare;
        batch::BatchState state;
        const auto said = batch::run(f, state, line, true);
        ASSERT_TRUE(said) << said.error();
        EXPECT_EQ(*said, message);
        EXPECT_TRUE(f.auto_features);
    }

    model::Font f = small_font();
    batch::BatchState state;
    ASSERT_TRUE(batch::run(f, state, "weight", true));
    const std::string before = text_of(f);
    const auto again = batch::run(f, state, "weight Heavy 700", true);
    ASSERT_FALSE(again);
    EXPECT_FALSE(again.error().message_in(true).empty());
    EXPECT_EQ(text_of(f), before);

    model::Font no_ink = small_font();
    for (auto& g : no_ink.glyphs)
        for (auto& [key, layer] : g.layers) layer.ink.reset();
    const std::string no_ink_text = text_of(no_ink);
    const auto axis = batch::run(no_ink, state, "weightaxis", true);
    ASSERT_FALSE(axis);
    EXPECT_EQ(axis.error(),
              "no inked layer in this master: skeletonise the drawing first (Path › Skeletonise the drawing)");
    EXPECT_EQ(text_of(no_ink), no_ink_text);
}

// On the Mulish sources, each line gives the text the direct call gives.
TEST(BatchMasters, MulishLinesEqualTheDirectCalls) {
    const auto path = test::corpus_dir() / "mulish/ufo/Mulish.designspace";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "corpus missing";
    auto opened = open::open_font(path);
    ASSERT_TRUE(opened) << opened.error();
    const std::string m = opened->masters.front().id;
    struct Case {
        std::string line;
        std::function<void(model::Font&)> direct;
    };
    const Case cases[] = {
        {"weight Medium 500",
         [&](model::Font& f) {
             ASSERT_TRUE(automate::weight_master_p(f, m, "Medium", 500, {30, 20, true, false, true}, true, progress::none()));
         }},
        {"italic", [&](model::Font& f) { ASSERT_TRUE(automate::italic_master_p(f, m, "Italic", 10, true, progress::none())); }},
        {"smallcaps",
         [](model::Font& f) {
             automate::small_caps_p(f, {0, false}, true, progress::none());
             f.auto_features = true;
         }},
        {"tabular",
         [](model::Font& f) {
             automate::tabular_figures_p(f, progress::none());
             f.auto_features = true;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        model::Font ours = *opened;
        batch::BatchState state;
        const auto said = batch::run(ours, state, c.line, true);
        ASSERT_TRUE(said) << said.error();
        model::Font theirs = *opened;
        c.direct(theirs);
        finish(theirs);
        EXPECT_TRUE(text_of(ours) == text_of(theirs));
    }
}

}  // namespace
}  // namespace quillery
