// The automation window without a window: the presets of opening it, Apply's two roads, and
// the messages the automation job writes in both languages.
#include <gtest/gtest.h>

#include <thread>

#include "app_test_util.h"
#include "core/model/glyph.h"
#include "core/project/project.h"
#include "core/progress/progress.h"

namespace quillery {
namespace {

using test::HeadlessEnv;
using ui::filters::AutomationKind;

void wait_for_task(app::App& app) {
    for (int i = 0; i < 4000 && app.background.task; ++i) {
        app.poll_current();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(app.background.task);
}

TEST(AutomationWindow, OpeningPresets) {
    model::Font font;  // one master "Regular"
    ui::filters::AutomationForm form;
    form.dx = -20;
    ui::filters::open_presets(form, font, AutomationKind::Weight);
    EXPECT_EQ(form.name, "Light");
    EXPECT_EQ(form.source, "m01");
    form.dx = 40;
    EXPECT_EQ(form.name, "Light") << "kept until the window is opened again";
    ui::filters::open_presets(form, font, AutomationKind::Weight);
    EXPECT_EQ(form.name, "Bold");
    form.name = "Typed";
    ui::filters::open_presets(form, font, AutomationKind::SmallCaps);
    EXPECT_EQ(form.name, "Typed");
    EXPECT_EQ(form.kind, AutomationKind::SmallCaps);
    struct Case {
        double percent;
        const char* name;
    };
    for (const Case c : {Case{100, "Extended"}, Case{99.5, "Condensed"}}) {
        form.width_percent = c.percent;
        ui::filters::open_presets(form, font, AutomationKind::Width);
        EXPECT_EQ(form.name, c.name);
    }
    form.space = 150;
    form.depth = 3;
    ui::filters::open_presets(form, font, AutomationKind::Spacing);
    EXPECT_EQ(form.space, 60);
    EXPECT_EQ(form.depth, 15);
    font.spacing = automate::SpacingParams{72, 20};
    ui::filters::open_presets(form, font, AutomationKind::Spacing);
    EXPECT_EQ(form.space, 72);
    EXPECT_EQ(form.depth, 20);
    EXPECT_EQ(ui::filters::automation_kind_named("tabular"), AutomationKind::TabularFigures);
    EXPECT_EQ(ui::filters::automation_kind_named("banana"), AutomationKind::Spacing);
    EXPECT_EQ(ui::filters::automation_kind_named(""), AutomationKind::Spacing);
}

model::Glyph& add(model::Font& font, const std::string& name, std::optional<std::uint32_t> cp = std::nullopt) {
    return font.glyphs[font.add_glyph(model::Glyph::make(name, cp))];
}

// A font with an "l" of stem 50 in its one master.
model::Font stem_font() {
    model::Font font;
    auto& l = add(font, "l", U'l');
    l.layers["m01"] = test::square_layer();
    for (auto& n : l.layers["m01"].contours[0].nodes) {
        n.x = n.x / 2 + 50;
        n.y *= 7;
    }
    font.masters[0].kerning["l"]["l"] = -35;
    return font;
}

TEST(AutomationWindow, JobMessages) {
    struct Case {
        AutomationKind kind;
        bool english;
        double value;  // dx, slant, width percent
        int inked;     // glyphs drawn with a brush in the source
        const char* message;
    };
    const Case cases[] = {
        {AutomationKind::Weight, true, 30, 0,
         "Master \u201cBold\u201d created at wght 700 (from \u201cRegular\u201d) (the current master stays displayed)"},
        {AutomationKind::Weight, true, 30, 3,
         "Master \u201cBold\u201d created at wght 700 (from \u201cRegular\u201d) (the current master stays displayed) "
         "· 3 inked layer(s): brush widened, skeleton unchanged"},
        {AutomationKind::Weight, false, 30, 3,
         "Master \u00ab\u00a0Bold\u00a0\u00bb créé à wght 700 (depuis \u00ab\u00a0Regular\u00a0\u00bb) (le master "
         "courant reste affiché) · 3 calque(s) encré(s) : pinceau élargi, squelette inchangé"},
        {AutomationKind::Italic, true, 12, 0,
         "Master \u201cBold\u201d created, slant 12° (the current master stays displayed)"},
        {AutomationKind::Width, true, 85, 0,
         "Master \u201cBold\u201d created at 85% (the current master stays displayed)"},
        {AutomationKind::Width, false, 85.5, 0,
         "Master \u00ab\u00a0Bold\u00a0\u00bb créé à 85.5\u00a0% (le master courant reste affiché)"},
    };
    for (const auto& c : cases) {
        model::Font font = stem_font();
        for (int i = 0; i < c.inked; ++i) {
            auto& g = add(font, "ink" + std::to_string(i));
            g.layers["m01"] = test::square_layer();
            g.layers["m01"].contours[0].closed = false;
            g.layers["m01"].ink = model::Brush{};
        }
        ui::filters::AutomationRequest request;
        request.english = c.english;
        request.kind = c.kind;
        request.master = "m01";
        request.form.name = "Bold";
        request.form.dx = request.form.slant = request.form.width_percent = c.value;
        const auto out = ui::filters::automation_thread(font, request, progress::none());
        EXPECT_FALSE(out.failed) << out.message;
        EXPECT_EQ(out.message, c.message);
        EXPECT_EQ(out.font.masters.size(), 2u);
    }
    // A refusal is a failure in the request's language; the warning ends a success (here the
    // source, placed at the axis default 400, is the nearest lighter master).
    model::Font font = stem_font();
    ui::filters::AutomationRequest request;
    request.kind = AutomationKind::Weight;
    request.master = "m09";
    EXPECT_EQ(ui::filters::automation_thread(font, request, progress::none()).message, "master not found");
    request.english = false;
    const auto refused = ui::filters::automation_thread(font, request, progress::none());
    EXPECT_TRUE(refused.failed);
    EXPECT_EQ(refused.message, "master introuvable");
    request.english = true;
    request.master = "m01";
    request.form.name = "Same";
    request.form.dx = 0;
    model::Font two = font;
    two.masters.push_back(two.masters[0]);
    two.masters[1].id = "m02";
    two.masters[1].name = "Light";
    two.masters[1].location = {{"wght", 300}};
    two.glyphs[0].layers["m02"] = two.glyphs[0].layers["m01"];
    const auto warned = ui::filters::automation_thread(two, request, progress::none());
    EXPECT_TRUE(warned.message.starts_with("! Master \u201cSame\u201d created at wght 700")) << warned.message;
    EXPECT_NE(warned.message.find(" · Warning: the new master is no bolder than \"Regular\""), std::string::npos)
        << warned.message;
}

TEST(AutomationWindow, GlyphSetMessagesAndAutomaticFeatures) {
    model::Font font = stem_font();
    for (const char* f : {"zero", "one"}) {
        add(font, f).layers["m01"] = test::square_layer();
    }
    add(font, "H", U'H').layers["m01"] = test::square_layer();
    struct Case {
        AutomationKind kind;
        bool english;
        const char* message;
    };
    const Case cases[] = {
        {AutomationKind::SmallCaps, true, "1 small cap(s) created"},
        {AutomationKind::SmallCaps, false, "1 petite(s) capitale(s) créée(s)"},
        {AutomationKind::TabularFigures, true, "2 tabular figure(s) created"},
        {AutomationKind::TabularFigures, false, "2 chiffre(s) tabulaire(s) créé(s)"},
        {AutomationKind::SmallForms, true, "9 glyph(s) created"},
        {AutomationKind::SmallForms, false, "9 glyphe(s) créé(s)"},
    };
    for (const auto& c : cases) {
        ui::filters::AutomationRequest request;
        request.english = c.english;
        request.kind = c.kind;
        request.master = "m01";
        const auto out = ui::filters::automation_thread(font, request, progress::none());
        EXPECT_EQ(out.message, c.message);
        EXPECT_TRUE(out.font.auto_features);
    }
    // Every small form off: an empty list, nothing made.
    ui::filters::AutomationRequest none;
    none.kind = AutomationKind::SmallForms;
    none.master = "m01";
    none.form.superiors = none.form.inferiors = none.form.fractions = false;
    EXPECT_EQ(ui::filters::automation_thread(font, none, progress::none()).message, "0 glyph(s) created");
}

TEST(AutomationWindow, ApplyStartsOneTaskOrSetsTheKeysAtOnce) {
    HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    app.open_now(test::write_sample(env.dir / "s.quillery").string());
    app.english = true;
    ui::filters::open(app, app.automation_form, AutomationKind::Weight);
    ui::filters::apply(app, app.automation_form);
    ASSERT_TRUE(app.background.task);
    EXPECT_EQ(app.background.task->tache.label, "Bolder or lighter master");
    EXPECT_EQ(app.status, "Bolder or lighter master: computing…");
    const bool running = static_cast<bool>(app.background.task);
    ui::filters::apply(app, app.automation_form);
    if (running && app.background.task) {
        EXPECT_EQ(app.status, "A computation is already running: Bolder or lighter master");
    }
    wait_for_task(app);
    EXPECT_EQ(app.status,
              "Master \u201cBold\u201d created at wght 700 (from \u201cRegular\u201d) (the current master stays displayed)");
    ASSERT_EQ(app.doc().font.masters.size(), 2u);
    EXPECT_EQ(app.doc().font.axes.at(0).tag, "wght");
    EXPECT_EQ(app.doc().undo.back().label, "Bolder or lighter master");
    EXPECT_EQ(app.automation_form.kind, AutomationKind::Weight) << "Apply keeps the window open";

    // Kept-up-to-date spacing: no task, one undo step that restores parameters and keys.
    const std::size_t steps = app.doc().undo.size();
    ui::filters::open(app, app.automation_form, AutomationKind::Spacing);
    app.automation_form.keep_up_to_date = true;
    app.automation_form.space = 80;
    ui::filters::apply(app, app.automation_form);
    EXPECT_FALSE(app.background.task);
    EXPECT_EQ(app.status, "1 glyph(s) kept up to date by the =auto key");
    EXPECT_EQ(app.doc().font.spacing, (automate::SpacingParams{80, 15}));
    EXPECT_EQ(app.doc().font.glyph("A")->layers.at("m01").lsb_key, "=auto");
    ASSERT_EQ(app.doc().undo.size(), steps + 1);
    ASSERT_TRUE(app.undo_step());
    EXPECT_FALSE(app.doc().font.spacing);
    EXPECT_FALSE(app.doc().font.glyph("A")->layers.at("m01").lsb_key);
}

}  // namespace
}  // namespace quillery
