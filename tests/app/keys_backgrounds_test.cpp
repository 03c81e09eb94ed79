// Background copy, swap and clear; realigning background images; metric keys, loud and
// silent; component alignment with its undo steps; and the script lines that reach them.
#include <gtest/gtest.h>

#include "app/app/automation_hooks.h"
#include "app/app/keys_backgrounds.h"
#include "app_test_util.h"
#include "core/model/glyph.h"
#include "core/project/project.h"

namespace quillery {
namespace {

using test::HeadlessEnv;

std::string keys_backgrounds_text_of(const model::Font& font) { return project::to_json(font).value_or(""); }

struct KeysBackgroundsBench {
    HeadlessEnv env;
    HeadlessEnv::Made made = env.make();
    app::App& app = *made.app;
    std::string master;

    explicit KeysBackgroundsBench(bool english = true) {
        app.english = english;
        model::Font font;
        master = font.masters.front().id;
        for (const char* name : {"A", "B"}) {
            auto g = model::Glyph::make(name, static_cast<std::uint32_t>(name[0]));
            g.layers.emplace(master, test::square_layer());
            font.add_glyph(std::move(g));
        }
        font.add_glyph(model::Glyph::make("bare"));  // no layer
        font.reindex();
        app.doc().font = std::move(font);
        app.doc().master_id = master;
    }
    void open(const char* glyph) {
        app.doc().view = app::View::Edit;
        app.doc().edit_view.set_glyphs({glyph});
    }
    void select(std::initializer_list<const char*> names) {
        app.doc().view = app::View::Font;
        auto& selection = app.doc().fontview_state.grid_selection;
        selection.clear();
        for (const char* n : names) selection.insert(*app.doc().font.glyph_index(n));
    }
    model::Layer& layer(const char* glyph) { return app.doc().font.glyph(glyph)->layers.at(master); }
    std::size_t steps() const { return app.doc().undo.size(); }
};

TEST(Backgrounds, CopySwapAndClearCountTheGlyphsThatChanged) {
    struct Case {
        bool english;
        const char* none;
        const char* one;
        const char* two;
    };
    for (const Case& c : {Case{true, "0\u00a0backgrounds changed", "1\u00a0background changed", "2\u00a0backgrounds changed"},
                          Case{false, "0\u00a0arrière-plan modifié", "1\u00a0arrière-plan modifié",
                               "2\u00a0arrière-plans modifiés"}}) {
        KeysBackgroundsBench b(c.english);
        b.select({});
        app::background_op(b.app, 0);
        EXPECT_EQ(b.app.status, c.none);
        EXPECT_EQ(b.steps(), 0u);

        b.select({"A", "bare"});  // one of the two has the edited layer
        app::background_op(b.app, 0);
        EXPECT_EQ(b.app.status, c.one);
        EXPECT_EQ(b.layer("A").background, b.layer("A").contours);
        // Copying again leaves one copy and no step.
        app::background_op(b.app, 0);
        EXPECT_EQ(b.layer("A").background.size(), 1u);
        EXPECT_EQ(b.app.status, c.none);
        EXPECT_EQ(b.steps(), 1u);

        b.select({"A", "B"});
        const std::string before = keys_backgrounds_text_of(b.app.doc().font);
        app::background_op(b.app, 1);
        // A's drawing and background are equal copies: the swap changes B alone.
        EXPECT_EQ(b.app.status, c.one);
        EXPECT_TRUE(b.layer("B").contours.empty());
        app::background_op(b.app, 1);
        EXPECT_EQ(keys_backgrounds_text_of(b.app.doc().font), before);
        app::background_op(b.app, 0);
        EXPECT_EQ(b.app.status, c.one);  // B's; A's background already holds its drawing
        app::background_op(b.app, 2);
        EXPECT_EQ(b.app.status, c.two);
        EXPECT_TRUE(b.layer("A").background.empty());
        ASSERT_TRUE(b.app.undo_step());  // the clear
        ASSERT_TRUE(b.app.undo_step());  // B's copy
        EXPECT_EQ(keys_backgrounds_text_of(b.app.doc().font), before);
    }
}

TEST(Backgrounds, RealignNeedsAnImageOrAPlacedSpecimenPiece) {
    KeysBackgroundsBench b;
    b.select({});
    app::realign_backgrounds(b.app);
    EXPECT_EQ(b.app.status, "No background to realign (image or specimen piece)");
    // A specimen piece for A, not placed on its layer: A is not processed.
    model::ScanGlyph piece;
    piece.name = "A";
    piece.image = scan::ScanImage{};
    b.app.doc().font.scans.push_back(piece);
    b.select({"A", "B"});
    b.app.status.clear();
    app::realign_backgrounds(b.app);
    EXPECT_EQ(b.app.status, "No background to realign (image or specimen piece)");
    EXPECT_EQ(b.steps(), 0u);
    // Placed, but an image that does not decode moves nothing.
    b.layer("A").scan_xform = model::Affine::identity();
    b.app.english = false;
    app::realign_backgrounds(b.app);
    EXPECT_EQ(b.app.status, "Fonds déjà bien posés\u00a0: rien n’a changé");
    EXPECT_EQ(b.steps(), 0u);
}

TEST(MetricKeys, LoudUpdateHintsCountsAndStepsOnlyOnAChange) {
    KeysBackgroundsBench b;
    const std::uint64_t revision = b.app.revision;
    EXPECT_EQ(app::update_metric_keys(b.app, true), 0u);
    EXPECT_EQ(b.app.status, "No metric key: type =H, =|H or =H+10 in the Keys fields of the Properties panel.");
    EXPECT_EQ(b.steps(), 0u);
    EXPECT_EQ(b.app.revision, revision);

    // A key in a second master's layer counts.
    model::Master second = b.app.doc().font.masters.front();
    second.id = "second";
    b.app.doc().font.masters.push_back(second);
    model::Layer other = test::square_layer();
    other.width = 300;
    other.width_key = "=A";
    b.app.doc().font.glyph("B")->layers.emplace("second", other);
    model::Layer a_second = test::square_layer();
    a_second.width = 700;
    b.app.doc().font.glyph("A")->layers.emplace("second", a_second);
    b.app.doc().modified = false;
    EXPECT_EQ(app::update_metric_keys(b.app, true), 1u);
    EXPECT_EQ(b.app.status, "1\u00a0metric updated from keys");
    EXPECT_EQ(b.app.doc().font.glyph("B")->layers.at("second").width, 700);
    EXPECT_EQ(b.steps(), 1u);
    EXPECT_TRUE(b.app.doc().modified);

    // Keys that agree: 0 with the plural (the French singular), no step, the flag as it was.
    b.app.doc().modified = false;
    const std::uint64_t r = b.app.revision;
    b.app.english = false;
    EXPECT_EQ(app::update_metric_keys(b.app, true), 0u);
    EXPECT_EQ(b.app.status, "0\u00a0métrique mise à jour d’après les clés");
    EXPECT_EQ(b.steps(), 1u);
    EXPECT_FALSE(b.app.doc().modified);
    EXPECT_EQ(b.app.revision, r + 1);
    ASSERT_TRUE(b.app.undo_step());
    EXPECT_EQ(b.app.doc().font.glyph("B")->layers.at("second").width, 300);
}

TEST(ComponentAlignment, CountsStepsAndTheOverrideCase) {
    KeysBackgroundsBench b;
    model::Layer composite;
    composite.width = 600;
    for (const char* base : {"A", "B", "A"}) {
        model::Component c;
        c.base = base;
        composite.components.push_back(c);
    }
    composite.components[1].aligned = true;
    auto g = model::Glyph::make("AB");
    g.layers.emplace(b.master, composite);
    g.layers.emplace("override", composite);
    b.app.doc().font.add_glyph(std::move(g));
    b.app.doc().font.reindex();
    const std::size_t ab = *b.app.doc().font.glyph_index("AB");
    b.open("AB");

    EXPECT_EQ(app::align_component(b.app, ab, 1, true), 0u);  // already aligned
    EXPECT_EQ(app::align_component(b.app, ab, 7, true), 0u);  // out of range
    EXPECT_EQ(app::align_component(b.app, 99, std::nullopt, true), 0u);
    EXPECT_EQ(b.steps(), 0u);
    EXPECT_EQ(app::align_component(b.app, ab, std::nullopt, true), 2u);
    ASSERT_EQ(b.steps(), 1u);
    EXPECT_EQ(b.app.doc().undo.back().label, "Align component · AB");
    EXPECT_TRUE(std::holds_alternative<app::LayerSnapshot>(b.app.doc().undo.back().snapshot));

    // With the override edited, the master's layer changes under a whole-font step.
    b.app.doc().layer_override = "override";
    b.app.english = false;
    EXPECT_EQ(app::align_component(b.app, ab, 0, false), 1u);
    EXPECT_EQ(b.app.doc().undo.back().label, "Désaligner un composant");
    EXPECT_TRUE(std::holds_alternative<app::FontSnapshot>(b.app.doc().undo.back().snapshot));
    EXPECT_FALSE(b.app.doc().font.glyph("AB")->layers.at(b.master).components[0].aligned);
    ASSERT_TRUE(b.app.undo_step());
    EXPECT_TRUE(b.app.doc().font.glyph("AB")->layers.at(b.master).components[0].aligned);
}

TEST(KeyAndComponentLines, ScriptLinesPrintAndChange) {
    KeysBackgroundsBench b;
    testing::internal::CaptureStderr();
    b.app.doc().view = app::View::Font;
    b.app.doc().edit_view.set_glyphs({});
    app::scenario_step(b.app, "component");
    b.open("B");
    app::scenario_step(b.app, "metrickey gauche =A");
    app::scenario_step(b.app, "component align on 0");
    app::scenario_step(b.app, "components");
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out,
              "component : aucun glyphe actif\n"
              "component align : 0 composant(s) aligné(s)\n"
              "  chasse 600\n"
              "components resolve : 0 calque(s) replacé(s)\n");
    EXPECT_EQ(b.layer("B").lsb_key, "=A");
    EXPECT_EQ(b.steps(), 0u);
}

}  // namespace
}  // namespace quillery
