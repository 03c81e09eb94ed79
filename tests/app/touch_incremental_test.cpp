// The touch after a command starts from the glyphs the command changed: on a real family
// with metric keys, aligned components and generated features, after each of a series of
// commands the font is exactly as the whole-font touch leaves it, and undo and redo put
// back exactly the fonts before and after.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "app/session/font_edit.h"
#include "app_test_util.h"
#include "core/edit/edit.h"
#include "core/glyphs/glyphs.h"
#include "core/project/project.h"
#include "support/key_support.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using test::most_named;

using test::HeadlessEnv;

std::string touch_incremental_text_of(const model::Font& font) {
    auto t = project::to_json(font);
    EXPECT_TRUE(t);
    return t ? *t : std::string();
}

// Where two project texts part, with some text around it; "" when they are the same.
std::string parting(const std::string& a, const std::string& b) {
    if (a == b) return {};
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    const std::size_t from = i < 200 ? 0 : i - 200;
    return a.substr(from, 300) + "\n  ---\n" + b.substr(from, 300);
}

// Keys as a designer sets them: a few capitals take their left side from "H", a few
// lowercase letters from "n", and the composites from the one of the two matching their base;
// a keyed composite has its components placed by hand (an aligned base stays at the origin,
// which a left key would move again at every touch).
void key_like_a_designer(model::Font& font) {
    for (const std::string& m : model::master_ids(font.masters)) {
        auto key = [&](const char* name, const char* text) {
            if (model::Glyph* g = font.glyph(name); g && g->layers.contains(m)) g->layers.at(m).lsb_key = text;
        };
        for (const char* name : {"B", "D", "E", "F", "I", "K", "L", "P", "R"}) key(name, "=H");
        for (const char* name : {"m", "h", "r"}) key(name, "=n");
        for (auto& g : font.glyphs) {
            auto it = g.layers.find(m);
            if (it == g.layers.end() || it->second.components.empty()) continue;
            const std::string& base = it->second.components.front().base;
            it->second.lsb_key = !base.empty() && base.front() >= 'A' && base.front() <= 'Z' ? "=H" : "=n";
            for (auto& c : it->second.components) c.aligned = false;
        }
    }
}

TEST(TouchIncremental, CommandsOnAFamilyEndAsTheWholeFontTouch) {
    auto imported = glyphs::import((test::corpus_dir() / "signika/Signika.glyphs").string());
    ASSERT_TRUE(imported);
    imported->auto_features = true;
    key_like_a_designer(*imported);
    imported->reindex();
    // `app` runs the commands; `twin` takes the same changes straight into its font, then
    // the whole-font touch.
    HeadlessEnv env, twin_env;
    auto made = env.make();
    auto twin_made = twin_env.make();
    app::App& app = *made.app;
    app::App& twin = *twin_made.app;
    const std::string m = imported->masters.front().id;
    for (app::App* a : {&app, &twin}) {
        a->doc().font = *imported;
        a->doc().master_id = m;
        a->touch();
    }
    ASSERT_EQ(parting(touch_incremental_text_of(app.doc().font), touch_incremental_text_of(twin.doc().font)), "");
    const model::Font& font = app.doc().font;

    const std::string named = most_named(font, m);
    ASSERT_FALSE(named.empty());
    const std::size_t named_index = *font.glyph_index(named);
    const std::size_t mark = *font.glyph_index("acutecomb.case");
    const std::size_t lone = *font.glyph_index("Aacute");
    const std::size_t plain = *font.glyph_index("x");
    const std::size_t letter = *font.glyph_index("a");

    auto widen = [](double by) {
        return [by](model::Layer& l) {
            for (auto& c : l.contours)
                for (auto& n : c.nodes)
                    if (n.x > 100) n.x += by;
        };
    };
    enum class Road { Glyph, Layer, Layers, WholeGlyph };
    struct Command {
        const char* what;
        Road road;
        std::vector<std::size_t> glyphs;
        std::function<void(model::Layer&)> layer_change;
        std::function<void(model::Glyph&)> glyph_change;
        bool features_change = false;
    };
    const std::vector<Command> commands = {
        {"a glyph command on the glyph the most keys name", Road::Glyph, {named_index}, widen(19), {}},
        {"a font command on one layer: a mark's anchor", Road::Layer, {mark},
         [](model::Layer& l) { l.anchors.front().x += 30; }, {}},
        {"a key added naming that glyph", Road::Layer, {plain},
         [&](model::Layer& l) { l.rsb_key = "=|" + named; }, {}},
        {"the glyph it names moves on its left: the key follows", Road::Glyph, {named_index},
         [](model::Layer& l) { l.transform(model::Affine::translate(-13, 0)); }, {}},
        {"several layers at once", Road::Layers, {named_index, lone},
         [](model::Layer& l) { l.width += 7; }, {}},
        {"a glyph reached whole: kept out of the export", Road::WholeGlyph, {letter}, {},
         [](model::Glyph& g) { g.export_ = false; }, true},
        {"a glyph reached whole: its note only", Road::WholeGlyph, {plain}, {}, [](model::Glyph& g) { g.note = "n"; }},
        {"the key removed, then its glyph moves", Road::Layer, {plain},
         [](model::Layer& l) {
             l.rsb_key.reset();
             l.transform(model::Affine::translate(5, 0));
         },
         {}},
        {"the glyph command once more", Road::Glyph, {named_index}, widen(-6), {}},
    };
    for (const Command& c : commands) {
        SCOPED_TRACE(c.what);
        const std::string before = touch_incremental_text_of(app.doc().font);
        const std::string features_before = app.doc().font.features;
        bool ran = false;
        if (c.road == Road::Glyph) {
            ran = app.run_glyph_command(c.glyphs.front(), [&](model::Layer& l) -> std::expected<std::string, std::string> {
                c.layer_change(l);
                return "done";
            });
        } else {
            ran = app.run_font_command([&](app::FontEdit& edit) -> std::expected<std::string, std::string> {
                for (std::size_t g : c.glyphs) {
                    if (c.road == Road::WholeGlyph) c.glyph_change(*edit.glyph(g));
                    else c.layer_change(*edit.layer(g, m));
                }
                return "done";
            });
        }
        ASSERT_TRUE(ran);
        // The twin: the same change, then the whole-font touch.
        const model::Layer original = twin.doc().font.glyphs[c.glyphs.front()].layers.at(m);
        auto change_twin = [&] {
            for (std::size_t g : c.glyphs) {
                model::Glyph& tg = twin.doc().font.glyphs[g];
                if (c.road == Road::WholeGlyph) c.glyph_change(tg);
                else c.layer_change(tg.layers.at(m));
            }
            twin.touch();
        };
        change_twin();
        const std::string after = touch_incremental_text_of(app.doc().font);
        ASSERT_EQ(parting(after, touch_incremental_text_of(twin.doc().font)), "");
        EXPECT_EQ(app.doc().font.features != features_before, c.features_change);

        if (c.road != Road::Glyph) {
            // Font commands' steps put back exactly the fonts before and after, touched or not.
            ASSERT_TRUE(app.undo_step());
            EXPECT_EQ(parting(touch_incremental_text_of(app.doc().font), before), "");
            ASSERT_TRUE(app.redo_step());
            EXPECT_EQ(parting(touch_incremental_text_of(app.doc().font), after), "");
            app.undo_and_refresh();
            EXPECT_EQ(parting(touch_incremental_text_of(app.doc().font), before), "");
            app.redo_and_refresh();
            ASSERT_EQ(parting(touch_incremental_text_of(app.doc().font), after), "");
        } else {
            // A glyph command's step is its layer alone by design: what followed it follows
            // again at the touch of the interface's undo, as the twin's whole-font touch does.
            app.undo_and_refresh();
            twin.doc().font.glyphs[c.glyphs.front()].layers.at(m) = original;
            twin.touch();
            EXPECT_EQ(parting(touch_incremental_text_of(app.doc().font), touch_incremental_text_of(twin.doc().font)), "");
            app.redo_and_refresh();
            change_twin();
            ASSERT_EQ(parting(touch_incremental_text_of(app.doc().font), touch_incremental_text_of(twin.doc().font)), "");
        }
    }
}

}  // namespace
}  // namespace quillery
