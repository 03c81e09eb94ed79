// The Lab's module mode through the application: every "lab" line with its bounds and the step
// it leaves (none when nothing changed), the Lab glyph kept by name, applying module outlines
// with their status lines, the cached module outlines and the gradient of the module style.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "app/app/automation_hooks.h"
#include "app/ui/lab/module_mode.h"
#include "app_test_util.h"
#include "core/model/glyph.h"
#include "core/modules/modules.h"
#include "support/headless_ui.h"

namespace quillery {
namespace {

using test::HeadlessEnv;
namespace lab = ui::lab;
using Cells = std::vector<std::pair<std::uint8_t, std::uint8_t>>;

model::Font lab_letters(std::size_t masters = 1) {
    model::Font font;
    for (std::size_t i = 1; i < masters; ++i) {
        model::Master m = font.masters.front();
        m.id = "m0" + std::to_string(i + 1);
        m.name = "Master " + std::to_string(i + 1);
        m.cap_height = 600;
        font.masters.push_back(m);
    }
    for (const char* name : {"A", "B", "C"}) {
        auto g = model::Glyph::make(name, static_cast<std::uint32_t>(name[0]));
        for (const auto& m : font.masters) g.layers[m.id].width = 500;
        font.add_glyph(std::move(g));
    }
    font.reindex();
    return font;
}

struct LabBench {
    HeadlessEnv env;
    HeadlessEnv::Made made = env.make();
    app::App& app = *made.app;

    explicit LabBench(model::Font font, bool english = true) {
        app.english = english;
        app.doc().font = std::move(font);
        app.doc().master_id = "m01";
        app.doc().view = app::View::Lab;
    }
    void run(const std::string& line) { app::scenario_step(app, line); }
    model::Font& font() { return app.doc().font; }
    const modules::ModuleGrid& grid() { return *font().modules; }
    Cells& cells(const char* name) { return font().glyph(name)->modules; }
    std::size_t steps() const { return app.doc().undo.size(); }
};

TEST(LabLines, GridAndJoinsStayWithinTheirBounds) {
    struct Case {
        std::vector<const char*> lines;
        std::uint64_t cols, rows, below;
        double bridge, fillet;
        bool diagonals;
        std::size_t steps;
    };
    const Case cases[] = {
        {{"lab grid"}, 5, 8, 2, 1.0, 0.0, true, 1},  // creates the default grid
        {{"lab grid", "lab grid"}, 5, 8, 2, 1.0, 0.0, true, 1},
        {{"lab grid 0 2.9 -1"}, 1, 2, 0, 1.0, 0.0, true, 1},
        {{"lab grid inf inf inf"}, 64, 64, 32, 1.0, 0.0, true, 1},
        {{"lab grid 1e300 -inf 33"}, 64, 1, 32, 1.0, 0.0, true, 1},
        {{"lab grid 7", "lab grid nan 9"}, 7, 9, 2, 1.0, 0.0, true, 2},
        {{"lab grid x 9"}, 5, 9, 2, 1.0, 0.0, true, 1},
        {{"lab bridge 2", "lab fillet 0.8"}, 5, 8, 2, 1.0, 0.5, true, 2},
        {{"lab bridge 0.3", "lab bridge nan", "lab fillet nan"}, 5, 8, 2, 0.3, 0.0, true, 1},
        {{"lab bridge -inf", "lab fillet inf"}, 5, 8, 2, 0.0, 0.5, true, 2},
        {{"lab diagonals off"}, 5, 8, 2, 1.0, 0.0, false, 1},
        {{"lab diagonals off", "lab diagonals on"}, 5, 8, 2, 1.0, 0.0, true, 2},
        {{"lab diagonals off", "lab diagonals"}, 5, 8, 2, 1.0, 0.0, true, 2},
    };
    for (const Case& c : cases) {
        LabBench b(lab_letters());
        for (const char* line : c.lines) b.run(line);
        const std::string what = c.lines.back();
        ASSERT_TRUE(b.font().modules) << what;
        EXPECT_EQ(b.grid().cols, c.cols) << what;
        EXPECT_EQ(b.grid().rows, c.rows) << what;
        EXPECT_EQ(b.grid().below, c.below) << what;
        EXPECT_EQ(b.grid().bridge, c.bridge) << what;
        EXPECT_EQ(b.grid().fillet, c.fillet) << what;
        EXPECT_EQ(b.grid().diagonals, c.diagonals) << what;
        EXPECT_EQ(b.steps(), c.steps) << what;
    }
    // A number that is no number creates nothing.
    LabBench b(lab_letters());
    for (const char* line : {"lab bridge nan", "lab fillet", "lab bridge x", "lab", "lab nothing"}) b.run(line);
    EXPECT_FALSE(b.font().modules);
    EXPECT_EQ(b.steps(), 0u);
}

TEST(LabLines, CellsOfTheLabGlyph) {
    struct Case {
        std::vector<const char*> lines;
        Cells cells;  // of glyph B
        std::size_t steps;
    };
    const Case cases[] = {
        {{"lab cells #.#|#.#"}, {{0, 0}, {2, 0}, {0, 1}, {2, 1}}, 1},
        {{"lab cells #.#|###|#.#", "lab cells .#"}, {{1, 0}}, 2},
        {{"lab toggle 2 3"}, {{2, 3}}, 1},
        {{"lab toggle 2 3", "lab toggle 2 3"}, {}, 2},
        {{"lab toggle 2.7 -1"}, {{2, 0}}, 1},
        {{"lab toggle 300 4"}, {{255, 4}}, 1},
        {{"lab toggle inf -inf"}, {{255, 0}}, 1},
        {{"lab toggle nan 4", "lab toggle 4", "lab toggle x 1"}, {}, 0},
        {{"lab cells X", "lab cells X"}, {{0, 0}}, 1},  // the same cells again change nothing
    };
    for (const Case& c : cases) {
        LabBench b(lab_letters());
        b.run("lab glyph B");
        for (const char* line : c.lines) b.run(line);
        EXPECT_EQ(b.cells("B"), c.cells) << c.lines.back();
        EXPECT_TRUE(b.cells("A").empty()) << c.lines.back();
        EXPECT_EQ(b.steps(), c.steps) << c.lines.back();
    }
    // A cell listed twice goes at once; the others keep their order.
    LabBench b(lab_letters());
    b.run("lab glyph B");
    b.cells("B") = {{1, 1}, {2, 3}, {0, 0}, {2, 3}};
    b.run("lab toggle 2 3");
    EXPECT_EQ(b.cells("B"), (Cells{{1, 1}, {0, 0}}));
}

TEST(LabLines, TheLabGlyphIsKeptByName) {
    LabBench b(lab_letters());
    b.run("lab glyph C");
    EXPECT_EQ(b.app.lab.glyph, "C");
    // Removing a glyph before it shifts the indices, not the Lab's glyph.
    b.font().remove_glyphs({"A"});
    b.run("lab toggle 1 1");
    EXPECT_EQ(b.cells("C"), (Cells{{1, 1}}));
    EXPECT_TRUE(b.cells("B").empty());
    // An unknown name leaves no glyph; the next line picks the first with cells again.
    b.run("lab glyph nosuchglyph");
    EXPECT_FALSE(b.app.lab.glyph);
    b.run("lab toggle 0 0");
    EXPECT_EQ(b.app.lab.glyph, "C");
    EXPECT_EQ(b.cells("C"), (Cells{{1, 1}, {0, 0}}));
    // Modes.
    for (auto [line, generative] : std::vector<std::pair<const char*, bool>>{
             {"lab mode gen", true}, {"lab mode", false}, {"lab mode generative", true}, {"lab mode modules", false}}) {
        b.run(line);
        EXPECT_EQ(b.app.lab.generative, generative) << line;
    }
}

TEST(LabLines, ShapeSizeAndDirectionWriteTheCurrentMastersStyle) {
    struct Case {
        std::vector<const char*> lines;
        std::array<double, 4> shape, size;
    };
    const Case cases[] = {
        {{"lab shape 1 12"}, {1, 1, 1, 1}, {1, 1, 1, 1}},  // no direction: the first value everywhere
        {{"lab dir vertical", "lab shape 1 12"}, {1, 1, 12, 12}, {1, 1, 1, 1}},
        {{"lab dir horizontal", "lab shape 2 4", "lab size 60 100"}, {2, 4, 2, 4}, {0.6, 1, 0.6, 1}},
        {{"lab dir diagonal", "lab shape 2 6"}, {2, 4, 4, 6}, {1, 1, 1, 1}},
        {{"lab size 80"}, {2, 2, 2, 2}, {0.8, 0.8, 0.8, 0.8}},
        {{"lab shape inf", "lab size inf"}, {12, 12, 12, 12}, {2, 2, 2, 2}},
        {{"lab shape 3", "lab shape nan", "lab size nan"}, {3, 3, 3, 3}, {1, 1, 1, 1}},
        {{"lab dir vertical", "lab shape 1 12", "lab dir"}, {1, 1, 1, 1}, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        LabBench b(lab_letters());
        for (const char* line : c.lines) b.run(line);
        ASSERT_TRUE(b.font().modules) << c.lines.back();
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_DOUBLE_EQ(b.grid().style.shape[i], c.shape[i]) << c.lines.back() << " " << i;
            EXPECT_DOUBLE_EQ(b.grid().style.size[i], c.size[i]) << c.lines.back() << " " << i;
        }
    }
    // With a style of its own, only that master changes.
    LabBench b(lab_letters(2));
    b.run("lab grid");
    b.font().modules->per_master["m01"] = modules::ModuleStyle{};
    b.run("lab size 50");
    EXPECT_EQ(b.grid().per_master.at("m01").size[0], 0.5);
    EXPECT_EQ(b.grid().style.size[0], 1.0);
}

TEST(LabGradient, ReadsTheDirectionFromTheShapes) {
    struct Case {
        std::array<double, 4> shape;
        lab::GradientKind kind;
    };
    for (const Case& c : std::vector<Case>{{{2, 2, 2, 2}, lab::GradientKind::None},
                                           {{2, 2, 5, 5}, lab::GradientKind::Vertical},
                                           {{2, 5, 2, 5}, lab::GradientKind::Horizontal},
                                           {{2, 3, 4, 5}, lab::GradientKind::Diagonal},
                                           {{2, 2, 2, 2.0000001}, lab::GradientKind::None}}) {
        LabBench b(lab_letters());
        b.run("lab grid");
        b.font().modules->style.shape = c.shape;
        b.font().modules->style.size = {0.5, 0.6, 0.7, 0.8};
        lab::sync_module_gradient(b.app, b.app.lab);
        const auto& g = b.app.lab.gradient;
        EXPECT_EQ(g.kind, c.kind) << c.shape[3];
        EXPECT_EQ(g.shape_start, c.shape[0]);
        EXPECT_EQ(g.shape_end, c.shape[3]);
        EXPECT_EQ(g.size_start, 0.5);
        EXPECT_EQ(g.size_end, 0.8);
    }
    // The fields stay as the user left them until the style or the master changes.
    LabBench b(lab_letters(2));
    lab::sync_module_gradient(b.app, b.app.lab);
    b.app.lab.gradient.shape_start = 7;
    lab::sync_module_gradient(b.app, b.app.lab);
    EXPECT_EQ(b.app.lab.gradient.shape_start, 7);
    b.app.doc().master_id = "m02";
    lab::sync_module_gradient(b.app, b.app.lab);
    EXPECT_EQ(b.app.lab.gradient.shape_start, 2);
}

TEST(LabApply, WritesTheModuleOutlineAndSaysSo) {
    LabBench b(lab_letters(2));
    b.run("lab grid 5 8 2");
    b.run("lab glyph A");
    b.run("lab cells #.#|###|#.#");
    const std::size_t before = b.steps();
    model::Font expected = b.font();
    ASSERT_TRUE(modules::apply(expected, *expected.glyph_index("A"), "m01"));
    b.run("lab apply");
    EXPECT_EQ(b.steps(), before + 1);
    EXPECT_EQ(b.font().glyph("A")->layers.at("m01"), expected.glyph("A")->layers.at("m01"));
    EXPECT_EQ(b.font().glyph("A")->layers.at("m02").contours.size(), 0u);
    EXPECT_EQ(b.app.status, "A : module outline written to the layer");
    // Undone in one step.
    b.app.undo_and_refresh();
    EXPECT_TRUE(b.font().glyph("A")->layers.at("m01").contours.empty());

    // Cells outside the grid: nothing to write, no step, and the status line says so.
    b.run("lab glyph B");
    b.run("lab toggle 9 0");
    const std::size_t steps = b.steps();
    const model::Font kept = b.font();
    b.run("lab apply");
    EXPECT_EQ(b.steps(), steps);
    EXPECT_EQ(b.font().glyphs, kept.glyphs);
    EXPECT_EQ(b.app.status, "B : no module outline to write (no lit cell inside the grid)");

    // Apply to all: the glyphs with cells, one step, the count.
    b.run("lab glyph C");
    b.run("lab toggle 0 0");
    const std::size_t all_before = b.steps();
    b.run("lab applyall");
    EXPECT_EQ(b.steps(), all_before + 1);
    EXPECT_EQ(b.app.status, "2 module glyph(s) written to the master");  // A and C, not B
    EXPECT_FALSE(b.font().glyph("C")->layers.at("m01").contours.empty());
    EXPECT_EQ(b.font().glyph("C")->layers.at("m01").width, 175);

    LabBench fr(lab_letters(), false);
    fr.run("lab grid");
    fr.run("lab toggle 0 0");
    fr.run("lab apply");
    EXPECT_EQ(fr.app.status, "A\u00a0: contour en modules posé dans le calque");
    // Written again as it stands: no further step, the status line still says so.
    const std::size_t fr_steps = fr.steps();
    fr.run("lab applyall");
    EXPECT_EQ(fr.app.status, "1 glyphe(s) en modules posés dans le master");
    fr.run("lab apply");
    EXPECT_EQ(fr.app.status, "A\u00a0: contour en modules posé dans le calque");
    EXPECT_EQ(fr.steps(), fr_steps);
}

TEST(LabPreview, BuildsOnceAndRebuildsOnEveryInput) {
    LabBench b(lab_letters(2));
    b.run("lab glyph A");
    b.run("lab toggle 0 0");
    // No grid: the defaults, cap height 700, one round module.
    b.font().modules.reset();
    auto first = lab::module_preview(b.app, b.app.lab, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->contours, 1u);
    EXPECT_EQ(first->width, 175);
    const std::uint64_t key = b.app.lab.previews.at(0).key;
    EXPECT_EQ(lab::module_preview(b.app, b.app.lab, 0), first);
    EXPECT_EQ(b.app.lab.previews.at(0).key, key);

    struct Change {
        const char* what;
        std::function<void(LabBench&)> apply;
        double width;
    };
    const std::vector<Change> changes = {
        {"another cell", [](LabBench& x) { x.cells("A").push_back({1, 0}); }, 263},
        {"the fillet", [](LabBench& x) { lab::grid_mut(x.app).fillet = 0.1; }, 263},
        {"the master, with its own cap height", [](LabBench& x) { x.app.doc().master_id = "m02"; }, 225},
        {"its cap height", [](LabBench& x) { x.font().masters[1].cap_height = 800; }, 300},
        {"a master that is not there", [](LabBench& x) { x.app.doc().master_id = "m99"; }, 263},
    };
    std::uint64_t last = key;
    for (const auto& c : changes) {
        c.apply(b);
        auto p = lab::module_preview(b.app, b.app.lab, 0);
        ASSERT_TRUE(p) << c.what;
        EXPECT_NE(b.app.lab.previews.at(0).key, last) << c.what;
        EXPECT_EQ(p->width, c.width) << c.what;
        last = b.app.lab.previews.at(0).key;
    }
    // Cells outside the grid: no preview, the older entry stays; no cells: the entry goes.
    b.cells("A") = {{40, 0}};
    EXPECT_FALSE(lab::module_preview(b.app, b.app.lab, 0));
    EXPECT_TRUE(b.app.lab.previews.contains(0));
    b.cells("A").clear();
    EXPECT_FALSE(lab::module_preview(b.app, b.app.lab, 0));
    EXPECT_FALSE(b.app.lab.previews.contains(0));
    EXPECT_FALSE(lab::module_preview(b.app, b.app.lab, 99));
}

// The style panel's sliders, dragged on the Lab view frame by frame: a drag is one step
// whatever the number of frames it changes the font in, and undoing it brings back the font as
// it was before the press; a second drag is a second step.
TEST(LabStylePanel, ASliderDragIsOneStep) {
    struct Case {
        const char* slider;
        std::function<double(const model::Font&)> value;
        double before;
    };
    const Case cases[] = {
        {"Everywhere", [](const model::Font& f) { return f.modules ? f.modules->style.size[0] : 1.0; }, 1.0},
        {"Fillet", [](const model::Font& f) { return f.modules ? f.modules->fillet : 0.0; }, 0.0},
    };
    for (const Case& c : cases) {
        LabBench b(lab_letters());
        b.run("lab glyph A");
        b.run("lab cells #.#|###");
        const std::size_t start = b.steps();
        test::HeadlessUi ui;
        const auto frame = [&] { ui.frame([&] { lab::view(b.app, b.app.lab); }); };
        ImGuiIO& io = ImGui::GetIO();
        auto drag = [&](float from_share, std::vector<float> moves) {
            frame();
            const ui::common::Element* slider = ui.element(ui::common::Role::TextField, c.slider);
            ASSERT_NE(slider, nullptr) << c.slider;
            const float y = (slider->min.y + slider->max.y) / 2.f;
            io.MousePos = ImVec2(slider->min.x + (slider->max.x - slider->min.x) * from_share, y);
            frame();
            io.MouseDown[0] = true;
            frame();
            for (float dx : moves) {
                io.MousePos.x += dx;
                frame();
            }
            io.MouseDown[0] = false;
            frame();
            frame();
        };
        drag(0.8f, {6.f, 6.f, 6.f, -20.f, 9.f});
        const double dragged = c.value(b.font());
        EXPECT_NE(dragged, c.before) << c.slider;
        EXPECT_EQ(b.steps(), start + 1) << c.slider << ": one step for the whole drag";
        drag(0.3f, {5.f, 5.f});
        EXPECT_NE(c.value(b.font()), dragged) << c.slider;
        EXPECT_EQ(b.steps(), start + 2) << c.slider << ": a second drag is a second step";
        ASSERT_TRUE(b.app.undo_step());
        EXPECT_EQ(c.value(b.font()), dragged) << c.slider << ": undo brings back the end of the first drag";
        ASSERT_TRUE(b.app.undo_step());
        EXPECT_EQ(c.value(b.font()), c.before) << c.slider << ": and then the font before it";
    }
}

}  // namespace
}  // namespace quillery
