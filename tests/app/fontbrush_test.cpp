// The Font brush window through the application: the widths and brushes it computes, the
// script line's words, Apply to every master in proportion, Cancel, and the one step (or
// none) a session leaves, also when other edits or a document switch come between.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "app/app/app.h"
#include "app/ui/fontbrush/glue.h"
#include "app_test_util.h"
#include "core/model/glyph.h"

namespace quillery {
namespace {

using test::HeadlessEnv;
namespace fb = ui::fontbrush;

model::Brush brush(const char* name, double min, double max) {
    model::Brush b;
    b.name = name;
    b.min = min;
    b.max = max;
    return b;
}

model::Contour stroke(double x, std::optional<model::Brush> own = std::nullopt) {
    model::Contour c;
    c.nodes = {{x, 0, model::NodeKind::Move}, {x, 500, model::NodeKind::Line}};
    c.ink = std::move(own);
    return c;
}

// Two masters m01 and m02. "a" and "b" are inked in both (in m02 with brushes twice as
// wide); "a"'s second stroke carries a brush of its own; "c" is a plain square.
model::Font inked_family() {
    model::Font font;
    model::Master bold = font.masters.front();
    bold.id = "m02";
    bold.name = "Bold";
    font.masters.push_back(bold);
    for (const char* name : {"a", "b", "c"}) {
        model::Glyph g = model::Glyph::make(name, static_cast<std::uint32_t>(name[0]));
        for (const char* m : {"m01", "m02"}) {
            const double k = std::string_view(m) == "m02" ? 2 : 1;
            model::Layer& l = g.layers[m];
            l.width = 400;
            if (std::string_view(name) == "c") {
                model::Contour sq;
                sq.closed = true;
                sq.nodes = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
                l.contours = {sq};
                continue;
            }
            l.ink = brush("Pinceau", 10 * k, 100 * k);
            l.contours = {stroke(100)};
            if (std::string_view(name) == "a") l.contours.push_back(stroke(250, brush("Pinceau", 20 * k, 120 * k)));
        }
        font.add_glyph(std::move(g));
    }
    font.reindex();
    return font;
}

struct FontbrushBench {
    HeadlessEnv env;
    HeadlessEnv::Made made = env.make();
    app::App& app = *made.app;

    explicit FontbrushBench(model::Font font = inked_family(), bool english = true) {
        app.english = english;
        app.doc().font = std::move(font);
        app.doc().master_id = "m01";
        app.doc().view = app::View::Edit;
    }
    // A script line: "fontbrush" and the words handed to the command.
    void run(const std::string& line) {
        std::vector<std::string> words;
        std::istringstream in(line);
        for (std::string w; in >> w;) words.push_back(w);
        EXPECT_EQ(words.front(), "fontbrush");
        fb::run_command(app, app.fontbrush, std::vector<std::string>(words.begin() + 1, words.end()));
    }
    model::Layer& layer(const char* glyph, const char* master) { return app.doc().font.glyph(glyph)->layers.at(master); }
    std::size_t steps() const { return app.doc().undo.size(); }
    fb::State& state() { return app.fontbrush; }
};

TEST(FontBrush, ScaledAndProportionalWidths) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        double min, max, factor;
        double thin, thick;
    };
    const Case scaled[] = {
        {"Pinceau at 0.3", 8, 130, 0.3, 2, 39},
        {"thin raised to 1, thick 6.5 rounded away from zero", 8, 130, 0.05, 1, 7},
        {"thick always above thin", 40, 40, 1, 40, 41},
        {"a thick width that is no number", 10, nan, 1, 10, 11},
    };
    for (const Case& c : scaled) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fb::scaled_widths(brush("x", c.min, c.max), c.factor), std::pair(c.thin, c.thick));
    }
    struct Proportion {
        const char* what;
        model::Brush old, reference;
        double thin, thick;
        double min, max;
    };
    const Proportion proportions[] = {
        {"a stroke's own brush keeps its difference", brush("o", 20, 60), brush("r", 10, 100), 15, 150, 30, 90},
        {"another master in proportion", brush("o", 30, 300), brush("r", 10, 100), 12, 120, 36, 360},
        {"a reference thinner than 1 counts as 1", brush("o", 3, 5), brush("r", 0.5, 0.5), 2, 4, 6, 20},
        {"max stays above min", brush("o", 50, 10), brush("r", 10, 100), 10, 100, 50, 51},
    };
    const model::Brush chosen = model::Brush::presets()[4];
    for (const Proportion& c : proportions) {
        SCOPED_TRACE(c.what);
        const model::Brush b = fb::proportional_brush(c.old, c.reference, c.thin, c.thick, chosen);
        EXPECT_EQ(b.min, c.min);
        EXPECT_EQ(b.max, c.max);
        EXPECT_EQ(b.name, chosen.name);
        EXPECT_EQ(b.nib, chosen.nib);
    }
}

TEST(FontBrush, MostCommonBrushAndTies) {
    auto entries = [](std::vector<model::Brush> brushes) {
        std::vector<fb::Entry> out;
        for (auto& b : brushes) out.push_back({"g", b, {}});
        return out;
    };
    const model::Brush a = brush("A", 10, 100), b = brush("B", 20, 80);
    model::Brush a_renamed = a;
    a_renamed.name = "A bis";
    a_renamed.smoothing = 0.1;
    a_renamed.melt = 5;
    struct Case {
        const char* what;
        std::vector<model::Brush> brushes;
        const char* chosen;
    };
    const Case cases[] = {
        {"three A, two B", {b, a, a, b, a}, "A"},
        {"a tie: the earlier glyph's", {b, a, a, b}, "B"},
        {"name, smoothing and melt are not compared", {b, a_renamed, b, a}, "B"},
        {"the group's first brush, its name included", {a_renamed, b, a}, "A bis"},
    };
    for (const Case& c : cases) EXPECT_EQ(fb::most_common_brush(entries(c.brushes)).name, c.chosen) << c.what;
}

TEST(FontBrush, ScriptWords) {
    struct Case {
        std::vector<std::string> words;
        bool apply;
        std::optional<double> factor;
        std::optional<std::string> preset;  // the preset picked, none when no preset matches
    };
    const Case cases[] = {
        {{"pinceau", "0.5", "apply"}, true, 0.5, "Pinceau"},
        {{"PINCEAU"}, false, std::nullopt, "Pinceau"},
        {{"plume", "2", "biseautée", "1.5"}, false, 1.5, "Plume biseautée"},
        {{"PLUME", "BISEAUTÉE"}, false, std::nullopt, std::nullopt},  // É is not an ASCII letter
        {{"nan"}, false, std::nullopt, std::nullopt},
        {{"inf", "Apply"}, false, std::nullopt, std::nullopt},
        {{"-0.5e0"}, false, -0.5, std::nullopt},
    };
    for (const Case& c : cases) {
        const fb::Words w = fb::read_words(c.words);
        SCOPED_TRACE(w.preset);
        EXPECT_EQ(w.apply, c.apply);
        EXPECT_EQ(w.factor, c.factor);
        const auto preset = fb::preset_named(w.preset);
        EXPECT_EQ(preset ? std::optional(preset->name) : std::nullopt, c.preset);
    }
}

// Apply at 0.3 in both languages: every inked layer of the edited master takes the scaled
// brush, the other master follows in proportion, the own brush keeps its difference, one step.
TEST(FontBrush, ApplyCarriesTheBrushToEveryMasterInOneStep) {
    for (bool english : {true, false}) {
        FontbrushBench b(inked_family(), english);
        b.run("fontbrush pinceau 0.3 apply");
        EXPECT_FALSE(b.state().open);
        EXPECT_EQ(b.steps(), 1u);
        EXPECT_EQ(b.app.status, english ? "Font brush: Pinceau 2–39 · 2 inked layer(s)"
                                        : "Pinceau de la fonte : Pinceau 2–39 · 2 calque(s) encré(s)");
        for (const char* g : {"a", "b"}) {
            EXPECT_EQ(b.layer(g, "m01").ink->min, 2) << g;
            EXPECT_EQ(b.layer(g, "m01").ink->max, 39) << g;
            EXPECT_EQ(b.layer(g, "m02").ink->min, 4) << g;   // 20 / 10 · 2
            EXPECT_EQ(b.layer(g, "m02").ink->max, 78) << g;  // 200 / 100 · 39
        }
        EXPECT_EQ(b.layer("a", "m01").contours[1].ink->min, 4);  // 20 / 10 · 2
        EXPECT_EQ(b.layer("a", "m02").contours[1].ink->min, 8);  // 40 / 20 · 4
        EXPECT_FALSE(b.layer("c", "m01").ink);
        b.app.undo_step();
        EXPECT_EQ(b.app.doc().font.glyphs, inked_family().glyphs);
    }
}

// What a session leaves: the font and the undo history after each way of closing it.
TEST(FontBrush, SessionsLeaveOneStepOrNone) {
    struct Case {
        const char* what;
        std::function<void(FontbrushBench&)> session;
        std::size_t steps;
        std::function<bool(FontbrushBench&)> check;
    };
    const Case cases[] = {
        {"opened and cancelled after a change: as before, no step",
         [](FontbrushBench& b) {
             ASSERT_TRUE(fb::open(b.app, b.app.fontbrush));
             b.state().factor = 2;
             fb::apply_live(b.app, b.app.fontbrush);
             EXPECT_EQ(b.layer("a", "m01").ink->max, 200);
             fb::cancel(b.app, b.app.fontbrush);
         },
         0, [](FontbrushBench& b) { return b.app.doc().font.glyphs == inked_family().glyphs; }},
        {"Apply that changes nothing: no step",
         [](FontbrushBench& b) { b.run("fontbrush apply"); }, 0,
         [](FontbrushBench& b) { return b.app.doc().font.glyphs == inked_family().glyphs; }},
        {"a factor that is no finite number is refused",
         [](FontbrushBench& b) { b.run("fontbrush inf apply"); }, 0,
         [](FontbrushBench& b) { return b.layer("a", "m01").ink->max == 100; }},
        {"without keep_own the strokes lose their own brush",
         [](FontbrushBench& b) {
             b.state().keep_own = false;
             b.state().all_masters = false;
             b.run("fontbrush apply");
         },
         1,
         [](FontbrushBench& b) {
             return !b.layer("a", "m01").contours[1].ink && b.layer("a", "m02").contours[1].ink &&
                    b.layer("a", "m02").ink->max == 200;
         }},
        {"Cancel after an unrelated edit keeps that edit and writes the brushes back as a step",
         [](FontbrushBench& b) {
             ASSERT_TRUE(fb::open(b.app, b.app.fontbrush));
             b.state().factor = 2;
             fb::apply_live(b.app, b.app.fontbrush);
             b.app.checkpoint_font("width");
             b.layer("c", "m01").width = 999;
             fb::cancel(b.app, b.app.fontbrush);
         },
         2,
         [](FontbrushBench& b) {
             return b.layer("c", "m01").width == 999 && b.layer("a", "m01").ink->max == 100 &&
                    b.layer("a", "m01").contours[1].ink->min == 20;
         }},
        {"Apply after an unrelated edit: undoing it restores the brushes, not the edit",
         [](FontbrushBench& b) {
             ASSERT_TRUE(fb::open(b.app, b.app.fontbrush));
             b.app.checkpoint_font("width");
             b.layer("c", "m01").width = 999;
             b.state().factor = 2;
             fb::commit(b.app, b.app.fontbrush);
             b.app.undo_step();
         },
         1,
         [](FontbrushBench& b) { return b.layer("c", "m01").width == 999 && b.layer("a", "m01").ink->max == 100; }},
        {"a master without inked layers: refused with a message, no step",
         [](FontbrushBench& b) {
             b.app.doc().master_id = "m09";
             b.run("fontbrush 2 apply");
             EXPECT_EQ(b.app.status, "No inked layer in this master: ink open paths or skeletonise the drawing first.");
         },
         0, [](FontbrushBench& b) { return !b.state().open && b.app.doc().font.glyphs == inked_family().glyphs; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FontbrushBench b;
        c.session(b);
        EXPECT_EQ(b.steps(), c.steps);
        EXPECT_TRUE(c.check(b));
    }
}

// The window keeps its glyphs by name and its document by id: a renamed glyph list or a
// switch to another document closes it, the brushes written back where they were changed.
TEST(FontBrush, WindowClosesWhenItsDocumentOrGlyphsGo) {
    {
        FontbrushBench b;
        ASSERT_TRUE(fb::open(b.app, b.app.fontbrush));
        b.state().factor = 2;
        fb::apply_live(b.app, b.app.fontbrush);
        const std::size_t first = b.app.active_index();
        b.app.new_document();
        ASSERT_NE(b.app.active_index(), first);
        fb::frame_window(b.app, b.app.fontbrush);
        EXPECT_FALSE(b.state().open);
        b.app.switch_document(first);
        EXPECT_EQ(b.app.doc().font.glyphs, inked_family().glyphs);
    }
    {
        FontbrushBench b;
        ASSERT_TRUE(fb::open(b.app, b.app.fontbrush));
        b.state().factor = 2;
        fb::apply_live(b.app, b.app.fontbrush);
        b.app.doc().font.glyph("b")->name = "b.alt";
        b.app.doc().font.reindex();
        fb::frame_window(b.app, b.app.fontbrush);
        EXPECT_FALSE(b.state().open);
        EXPECT_EQ(b.layer("a", "m01").ink->max, 100);
        EXPECT_EQ(b.steps(), 0u);
    }
}

}  // namespace
}  // namespace quillery
