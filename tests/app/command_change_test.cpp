// The change check of the command road weighs only what a command reached; it must
// agree with comparing the whole project text before and after, for every way a
// command reaches the font and for the changes the file does not keep.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "app/session/font_edit.h"
#include "app_test_util.h"
#include "core/align/align.h"
#include "core/board/board.h"
#include "core/glyphs/glyphs.h"
#include "core/project/project.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using test::HeadlessEnv;

// Builds a font with three glyphs at fixed places: "A" at 0, the mounted board at 1 and "B" at 2.
// Later tests use 0 and 2 as bare numbers, so the order of the add_glyph calls matters. "A" and
// the board hold the same layer under the first master's id, while "B" has no layers at all.
model::Font sample_font() {
    model::Font font;
    auto a = model::Glyph::make("A", 0x41);
    model::Layer layer = test::square_layer();
    seam::Seam s;
    s.id = 1;
    layer.seams.push_back(s);
    a.layers.emplace(font.masters.front().id, layer);
    font.add_glyph(std::move(a));
    // A board mounted for drawing: saved as the board's canvas, not as a glyph.
    font.boards.push_back(board::Board{});
    // The change table spells this name out byte by byte, and its lookup dereferences the index
    // without a check. Prefix, suffix and table have to stay in step.
    auto mounted = model::Glyph::make(std::string(board::MOUNT_PREFIX) + "0");
    mounted.layers.emplace(font.masters.front().id, layer);
    font.add_glyph(std::move(mounted));
    font.add_glyph(model::Glyph::make("B", 0x42));
    font.reindex();
    return font;
}

// Compares two fonts by their saved text, so differences that saving drops or repairs don't count.
// A font that fails to save records a failure and gives false, so two failed saves are not taken
// for equal ones.
bool saved_alike(const model::Font& a, const model::Font& b) {
    auto ta = project::to_json(a);
    auto tb = project::to_json(b);
    EXPECT_TRUE(ta && tb);
    return ta && tb && *ta == *tb;
}

// The glyph must hold at least one layer. Rows that call this name "A" or the mounted board, not
// "B".
model::Layer& first_layer(model::Glyph& g) { return g.layers.begin()->second; }

TEST(CommandChange, ReachedRecordsAgreeWithTheWholeProjectText) {
    struct Change {
        const char* what;
        const char* glyph;
        std::function<void(model::Glyph&)> apply;
    };
    // No row states whether it should count as a change: the saved text decides that when the row
    // runs. The wording of `what` is not just a label, since rows with "glyph" in it are left out
    // of the two layer roads. A row that changes fields outside the layer needs that word, and a
    // row that changes only the layer must avoid it.
    const std::vector<Change> changes = {
        {"nothing", "A", [](model::Glyph&) {}},
        {"a node moved", "A", [](model::Glyph& g) { first_layer(g).contours[0].nodes[1].x += 1; }},
        {"a node moved there and back", "A",
         [](model::Glyph& g) {
             // Two opposite shifts write to the layer twice, so this row tells being written to
             // apart from being changed.
             first_layer(g).transform(model::Affine::translate(3, 0));
             first_layer(g).transform(model::Affine::translate(-3, 0));
         }},
        {"zero made negative", "A", [](model::Glyph& g) { first_layer(g).contours[0].nodes[0].x = -0.0; }},
        {"a seam's solver cache", "A", [](model::Glyph& g) { first_layer(g).seams[0].cache = std::pair{7ull, true}; }},
        {"an identity scan transform", "A",
         [](model::Glyph& g) { first_layer(g).scan_xform = model::Affine::identity(); }},
        {"a node made NaN, repaired on saving", "A",
         [](model::Glyph& g) { first_layer(g).contours[0].nodes[2].y = NAN; }},
        {"the width made infinite", "A", [](model::Glyph& g) { first_layer(g).width = INFINITY; }},
        {"the width", "A", [](model::Glyph& g) { first_layer(g).width = 601; }},
        {"an anchor added", "A", [](model::Glyph& g) { first_layer(g).anchors.push_back({"top", 50, 700}); }},
        {"an anchor at NaN, dropped on saving", "A",
         [](model::Glyph& g) { first_layer(g).anchors.push_back({"top", NAN, 700}); }},
        {"a layer of a mounted board", "\xE2\x81\xA3planche-0",
         [](model::Glyph& g) { first_layer(g).contours[0].nodes[1].x += 1; }},
        {"a mounted board's layer untouched", "\xE2\x81\xA3planche-0", [](model::Glyph&) {}},
        {"a glyph's note", "A", [](model::Glyph& g) { g.note = "x"; }},
        {"a glyph's code points", "B", [](model::Glyph& g) { g.unicodes.push_back(0x62); }},
        {"a glyph's export flag", "B", [](model::Glyph& g) { g.export_ = false; }},
        {"a layer added to a glyph", "B", [](model::Glyph& g) { g.layers.emplace("brace", model::Layer{}); }},
        {"a glyph's liquid strokes", "B", [](model::Glyph& g) { g.liquid.push_back({{{1, 2, NAN}}}); }},
    };
    // Layer, Glyph and Whole go through run_font_command and differ in what they ask FontEdit for.
    // GlyphRoad goes through run_glyph_command, which hands over one layer.
    enum class Reach { Layer, Glyph, Whole, GlyphRoad };
    const std::pair<Reach, const char*> reaches[] = {
        {Reach::Layer, "layer"}, {Reach::Glyph, "glyph"}, {Reach::Whole, "whole font"}, {Reach::GlyphRoad, "glyph road"}};
    // These counts run over the four roads together. Of the 18 rows, 5 have "glyph" in their
    // wording, so the layer roads take 13 each and the other two 18 each, 62 cases in total. The
    // counts keep the agreement from being proved on one outcome alone.
    int changed_cases = 0;
    int unchanged_cases = 0;
    for (const auto& [reach, reach_name] : reaches) {
        for (const Change& change : changes) {
            SCOPED_TRACE(std::string(change.what) + " through the " + reach_name);
            // A new app for each case starts with an empty undo list, which is why its size can be
            // checked as exactly 0 or 1.
            HeadlessEnv env;
            auto made = env.make();
            app::App& app = *made.app;
            app.doc().font = sample_font();
            const model::Font before = app.doc().font;
            const std::size_t index = *before.glyph_index(change.glyph);
            const bool has_layer = !before.glyphs[index].layers.empty();
            // The layer roads can't express these rows: "B" has no layer to reach, and a note or
            // export flag set on the temporary wrapper glyph would be thrown away with it.
            if ((reach == Reach::Layer || reach == Reach::GlyphRoad) &&
                (!has_layer || std::string_view(change.what).find("glyph") != std::string_view::npos))
                continue;
            bool ran = false;
            if (reach == Reach::GlyphRoad) {
                ran = app.run_glyph_command(index, [&](model::Layer& layer) -> std::expected<std::string, std::string> {
                    model::Glyph wrapper;
                    // The changes are written for a glyph but this road gives a layer, so the
                    // layer is moved into a temporary glyph and back again. Without the move back,
                    // the font would be left with a moved-from layer, and even the "nothing" row
                    // could look like a change.
                    wrapper.layers.emplace("", std::move(layer));
                    change.apply(wrapper);
                    layer = std::move(wrapper.layers.begin()->second);
                    return "done";
                });
            } else {
                ran = app.run_font_command([&](app::FontEdit& edit) -> std::expected<std::string, std::string> {
                    if (reach == Reach::Layer) {
                        model::Layer* layer = edit.layer(index, app.doc().master_id);
                        EXPECT_NE(layer, nullptr);
                        model::Glyph wrapper;
                        wrapper.layers.emplace("", std::move(*layer));
                        change.apply(wrapper);
                        *layer = std::move(wrapper.layers.begin()->second);
                    } else if (reach == Reach::Glyph) {
                        change.apply(*edit.glyph(index));
                    } else {
                        change.apply(edit.whole().glyphs[index]);
                    }
                    // The command reports success even when it changed nothing, so a false result
                    // from run_font_command has to come from the change check and not from the
                    // command.
                    return "done";
                });
            }
            const bool text_changed = !saved_alike(before, app.doc().font);
            // The return value must match the text comparison in both directions. For the anchor
            // at NaN, which saving drops, the texts are equal, so the command must return false
            // and leave no undo step.
            EXPECT_EQ(ran, text_changed);
            EXPECT_EQ(app.doc().undo.size(), ran ? 1u : 0u);
            (text_changed ? changed_cases : unchanged_cases)++;
            if (ran) {
                // Undo puts back a font saved as the one before the command.
                ASSERT_TRUE(app.undo_step());
                EXPECT_TRUE(saved_alike(before, app.doc().font));
            }
        }
    }
    // The table holds both outcomes on every road.
    EXPECT_GT(changed_cases, 8);
    EXPECT_GT(unchanged_cases, 8);
}

// Checks the way back on both command roads after changes have already been made to the font.
TEST(CommandChange, AFailedCommandPutsBackWhatItReached) {
    HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    app.doc().font = sample_font();
    const model::Font before = app.doc().font;
    const std::string master = app.doc().master_id;
    EXPECT_FALSE(app.run_font_command([&](app::FontEdit& edit) -> std::expected<std::string, std::string> {
        edit.layer(0, master)->width = 1;
        edit.glyph(0)->name = "Z";  // reached after its layer: the original keeps both
        edit.glyph(2)->unicodes = {0x5A};
        return std::unexpected(std::string("refused"));
    }));
    EXPECT_EQ(app.status, "refused");
    // Compares the glyphs in memory, which is stricter than saved_alike: a difference the file
    // would not keep also fails here.
    EXPECT_EQ(app.doc().font.glyphs, before.glyphs);
    EXPECT_EQ(app.doc().font.glyph_index("A"), 0u);
    // The lookups must be restored along with the glyphs. 0x5A was given to "B" by the refused
    // command and must find nothing, while 0x42 must find "B" at 2 again.
    EXPECT_EQ(app.doc().font.glyph_for_char(0x5A), std::nullopt);
    EXPECT_EQ(app.doc().font.glyph_for_char(0x42), 2u);
    EXPECT_TRUE(app.doc().undo.empty());

    EXPECT_FALSE(app.run_glyph_command(0, [](model::Layer& layer) -> std::expected<std::string, std::string> {
        layer.contours.clear();
        return std::unexpected(std::string("refused"));
    }));
    EXPECT_EQ(app.doc().font.glyphs, before.glyphs);
}

TEST(CommandChange, AGlyphCommandKeepsALayerStepUnderTheGlyphsName) {
    HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    app.doc().font = sample_font();
    ASSERT_TRUE(app.run_glyph_command(0, [](model::Layer& layer) -> std::expected<std::string, std::string> {
        layer.contours[0].nodes[0].x = 10;
        return "moved";
    }));
    // The step is checked for its kind as well as its effect: one LayerSnapshot, not a copy of the
    // font, which carries the first x from 10 back to 0 and then to 10 again.
    ASSERT_EQ(app.doc().undo.size(), 1u);
    EXPECT_EQ(app.doc().undo.back().label, "Edit · A");
    EXPECT_TRUE(std::holds_alternative<app::LayerSnapshot>(app.doc().undo.back().snapshot));
    EXPECT_EQ(app.status, "moved");
    ASSERT_TRUE(app.undo_step());
    EXPECT_EQ(test::first_x(app.doc().font), 0);
    ASSERT_TRUE(app.redo_step());
    EXPECT_EQ(test::first_x(app.doc().font), 10);
}

// Commands on a real family: after each, the font is as resolving the whole font leaves
// it, and undo and redo put back exactly the fonts before and after, whatever the step
// kept (the one layer reached, or the font when the touch moved other glyphs too).
TEST(CommandChange, CommandsOnAFamilyResolveAndUndoAsTheWholeFont) {
    auto imported = glyphs::import((test::corpus_dir() / "signika/Signika.glyphs").string());
    ASSERT_TRUE(imported);
    HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    app.doc().font = std::move(*imported);
    app.doc().font.reindex();
    const std::string m = app.doc().font.masters.front().id;
    // run_glyph_command takes only a glyph index and no master, so the document's current master
    // must be one that the imported font has.
    app.doc().master_id = m;
    // Settles the imported font before the first command, so that changes left over from the
    // import are not counted as that command's own.
    app.touch();
    const std::size_t lone = *app.doc().font.glyph_index("Aacute");  // nobody's component
    const std::size_t mark = *app.doc().font.glyph_index("acutecomb.case");

    // Returns a command to be run later. The glyph index, the change and the master id are
    // captured by value because the parameters are gone once on_layer returns; only the app is
    // held by reference.
    auto on_layer = [&](std::size_t glyph, std::function<void(model::Layer&)> change) {
        return [=, &app] {
            return app.run_font_command([&](app::FontEdit& edit) -> std::expected<std::string, std::string> {
                change(*edit.layer(glyph, m));
                return "done";
            });
        };
    };
    struct Command {
        const char* what;
        std::function<bool()> run;
        // Whether the undo step should be a LayerSnapshot. It is false where other glyphs follow
        // the change or where the command reached more than a layer.
        bool layer_step;
    };
    // The rows run in order on one font and build on each other, since each pass ends with its
    // change redone. The last row moves the mark after "Aacute" has been given another one.
    const std::vector<Command> commands = {
        {"a mark's anchor moved: its users follow", on_layer(mark, [](model::Layer& l) { l.anchors.front().x += 40; }), false},
        {"a guide added to a composite: nothing else moves", on_layer(lone, [](model::Layer& l) { l.guides.push_back({10, 20, 0, false}); }), true},
        {"a glyph command on the mark",
         [&] {
             return app.run_glyph_command(mark, [](model::Layer& l) -> std::expected<std::string, std::string> {
                 for (auto& a : l.anchors) a.y += 9;
                 return "done";
             });
         },
         true},
        {"the glyph reached whole: a mark changes its components' base", [&] {
             return app.run_font_command([&](app::FontEdit& edit) -> std::expected<std::string, std::string> {
                 edit.glyph(lone)->layers.at(m).components.back().base = "gravecomb.case";
                 return "done";
             });
         },
         false},
        {"the mark it left moves", on_layer(mark, [](model::Layer& l) { l.anchors.front().x -= 15; }), false},
    };
    // Finds the glyph command by its address in the table, so the 2 must follow that row if rows
    // are added or moved above it. It works because the loop below takes its elements by reference
    // and not as copies.
    auto glyph_command = [&](const Command& c) { return &c == &commands[2]; };
    for (const Command& c : commands) {
        SCOPED_TRACE(c.what);
        const model::Font before = app.doc().font;
        ASSERT_TRUE(c.run());
        const model::Font after = app.doc().font;
        // resolved gives a true value when it had something to change, so false means the command
        // already left dependent glyphs settled.
        EXPECT_FALSE(align::resolved(after)) << "resolving the whole font changes nothing more";
        EXPECT_EQ(std::holds_alternative<app::LayerSnapshot>(app.doc().undo.back().snapshot), c.layer_step);
        // A glyph command's step is its layer alone by design: its users follow at the touch
        // of the interface's undo. The font commands' steps need no touch.
        if (!glyph_command(c)) {
            // The bare steps run without a refresh, so the kept snapshot alone must restore the
            // other glyphs that moved.
            ASSERT_TRUE(app.undo_step());
            EXPECT_TRUE(saved_alike(before, app.doc().font));
            ASSERT_TRUE(app.redo_step());
            EXPECT_TRUE(saved_alike(after, app.doc().font));
        }
        // The same step is then undone and redone as the interface does it, the glyph command
        // included. The final redo leaves the font at `after`, where the next row begins.
        app.undo_and_refresh();
        EXPECT_TRUE(saved_alike(before, app.doc().font));
        app.redo_and_refresh();
        EXPECT_TRUE(saved_alike(after, app.doc().font));
    }
}

}  // namespace
}  // namespace quillery
