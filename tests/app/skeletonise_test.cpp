// The skeletonise command: chunks of the two passes and what a failed chunk costs, the job's
// brush, the status line, one undo step, the composites-only answer and the background task.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>

#include "app/app/skeletonise.h"
#include "app_test_util.h"
#include "core/model/glyph.h"
#include "core/project/project.h"

namespace quillery {
namespace {

using test::HeadlessEnv;

std::string skeletonise_text_of(const model::Font& font) {
    auto text = project::to_json(font);
    EXPECT_TRUE(text.has_value());
    return text ? *text : std::string();
}

// A bar 300 × 60 at x0: a drawing with one clear stroke.
model::Layer bar(double x0 = 100) {
    model::Layer layer;
    layer.width = 600;
    model::Contour c;
    c.closed = true;
    for (auto [x, y] : {std::pair{x0, 0.0}, {x0 + 300, 0.0}, {x0 + 300, 60.0}, {x0, 60.0}}) {
        model::Node n;
        n.x = x;
        n.y = y;
        c.nodes.push_back(n);
    }
    layer.contours.push_back(c);
    return layer;
}

model::Font font_with(std::size_t bars, bool composite) {
    model::Font font;
    font.info.family = "Skel";
    const std::string m = font.masters.front().id;
    for (std::size_t i = 0; i < bars; ++i) {
        auto g = model::Glyph::make("g" + std::to_string(i));
        g.layers.emplace(m, bar(100 + static_cast<double>(i % 7)));
        font.add_glyph(std::move(g));
    }
    if (composite) {
        auto c = model::Glyph::make("comp");
        model::Layer l;
        l.width = 600;
        l.components = model::Component::list_from_names({"g0"});
        c.layers.emplace(m, l);
        font.add_glyph(std::move(c));
    }
    font.reindex();
    return font;
}

struct SkeletoniseBench {
    HeadlessEnv env;
    HeadlessEnv::Made made = env.make();
    app::App& app = *made.app;

    explicit SkeletoniseBench(model::Font font) {
        app.install_font(std::move(font), std::nullopt);
        app.doc().view = app::View::Font;
    }
    void choose(const std::vector<std::string>& names) {
        auto& sel = app.doc().fontview_state.grid_selection;
        sel.clear();
        for (const auto& n : names) sel.insert(app.doc().font.glyph_index(n).value());
    }
    const model::Layer& layer(const std::string& glyph) const {
        return app.doc().font.glyph(glyph)->layers.at(app.doc().master_id);
    }
};

TEST(SkeletonChunks, SizesAndOrder) {
    struct Case {
        std::size_t jobs;
        unsigned workers;
        std::vector<std::size_t> chunks;
    };
    const std::vector<Case> cases = {{1, 8, {1}}, {10, 4, {3, 3, 3, 1}}, {0, 4, {}}, {8, 8, {1, 1, 1, 1, 1, 1, 1, 1}}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.jobs);
        std::vector<app::StrokeItem> items(k.jobs);
        for (std::size_t i = 0; i < k.jobs; ++i) items[i].glyph = i;
        std::vector<app::ChunkOutcome<app::SkeletonItem>> out;
        app::par_skeletonize_layers(items, app::skeleton_chunk_size(k.jobs, k.workers),
                                    [](const app::StrokeItem& it) { return app::SkeletonItem{it.glyph, {}, 1, 1.0}; },
                                    progress::none(), out);
        std::vector<std::size_t> sizes, order;
        for (const auto& c : out) {
            sizes.push_back(c.jobs);
            for (const auto& it : c.items) order.push_back(it.glyph);
        }
        EXPECT_EQ(sizes, k.chunks);
        for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], i);
    }
}

TEST(SkeletonChunks, AFailedChunkLosesOnlyItsItemsAndIsCounted) {
    std::vector<app::StrokeItem> items(10);
    for (std::size_t i = 0; i < 10; ++i) items[i].glyph = i;
    std::vector<app::ChunkOutcome<app::SkeletonItem>> out;
    app::par_skeletonize_layers(items, app::skeleton_chunk_size(10, 4),
                                [](const app::StrokeItem& it) {
                                    if (it.glyph == 4) throw std::runtime_error("boom");
                                    return app::SkeletonItem{it.glyph, {}, 1, 1.0};
                                },
                                progress::none(), out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_TRUE(out[1].failed);
    EXPECT_TRUE(out[1].items.empty());
    std::vector<std::size_t> order;
    for (const auto& c : out)
        for (const auto& it : c.items) order.push_back(it.glyph);
    EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 6, 7, 8, 9}));

    // The whole job: the lost glyphs are not counted as skeletonised, and the status says so.
    const model::Font font = font_with(10, false);
    std::vector<app::StrokeJob> jobs;
    for (std::size_t i = 0; i < 10; ++i) jobs.push_back({i, font.glyphs[i].layers.begin()->second});
    const auto params = skeletonize::preset(skeletonize::Mode::Editable);
    std::size_t calls = 0;
    std::mutex lock;
    const auto outcome = app::run_skeleton_job(jobs, params, 0.2, 4, progress::none(), [&](const app::StrokeItem& it) {
        {
            const std::lock_guard<std::mutex> hold(lock);
            ++calls;
        }
        if (it.glyph == 4) throw std::runtime_error("boom");
        return app::skeletonize_one(it, skeletonize::brush_from_width_list({60, 60}), params);
    });
    EXPECT_EQ(outcome.items.size(), 7u);
    EXPECT_EQ(outcome.not_done, 3u);
    const std::string en = app::skeleton_status(true, outcome, font);
    const std::string fr = app::skeleton_status(false, outcome, font);
    EXPECT_TRUE(en.starts_with("7\u00a0glyphs skeletonised, 7\u00a0strokes")) << en;
    EXPECT_TRUE(en.ends_with("the former drawing is in the background \u00b7 3\u00a0not skeletonised")) << en;
    EXPECT_TRUE(fr.ends_with("l’ancien dessin est en arrière-plan \u00b7 3\u00a0non squelettisé(s)")) << fr;
}

// A chunk of the first pass that fails loses its glyphs before the brush is sized; they are
// counted with the second pass's losses, and a job that lost everything says only that.
TEST(SkeletonChunks, FirstPassFailuresAreCountedWithTheSecondPass) {
    struct Case {
        const char* name;
        std::optional<std::size_t> first_fails, second_fails;  // a glyph whose chunk throws
        bool every_first = false;                             // every chunk of the first pass throws
        std::vector<std::size_t> done;
        std::size_t not_done;
        std::string en, fr;  // the status line's end, the whole line when no glyph was done
    };
    // 10 jobs on 4 threads: first-pass chunks {0 1 2} {3 4 5} {6 7 8} {9}. Without {3 4 5} the
    // second pass has 7 items in chunks {0 1} {2 6} {7 8} {9}.
    const std::vector<Case> cases = {
        {"first pass", 4, std::nullopt, false, {0, 1, 2, 6, 7, 8, 9}, 3,
         " \u00b7 3\u00a0not skeletonised", " \u00b7 3\u00a0non squelettisé(s)"},
        {"both passes", 4, 8, false, {0, 1, 2, 6, 9}, 5,
         " \u00b7 5\u00a0not skeletonised", " \u00b7 5\u00a0non squelettisé(s)"},
        {"every first-pass chunk", std::nullopt, std::nullopt, true, {}, 10,
         "10\u00a0not skeletonised", "10\u00a0non squelettisé(s)"},
    };
    const model::Font font = font_with(10, false);
    std::vector<app::StrokeJob> jobs;
    for (std::size_t i = 0; i < 10; ++i) jobs.push_back({i, font.glyphs[i].layers.begin()->second});
    const auto params = skeletonize::preset(skeletonize::Mode::Editable);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const auto outcome = app::run_skeleton_job(
            jobs, params, 0.2, 4, progress::none(),
            [&](const app::StrokeItem& it) {
                if (it.glyph == k.second_fails) throw std::runtime_error("boom");
                return app::skeletonize_one(it, skeletonize::brush_from_width_list({60, 60}), params);
            },
            [&](const app::StrokeJob& job) {
                if (k.every_first || job.glyph == k.first_fails) throw std::runtime_error("boom");
                return skeletonize::layer_strokes(job.layer, params, 0.2);
            });
        std::vector<std::size_t> done;
        for (const auto& it : outcome.items) done.push_back(it.glyph);
        EXPECT_EQ(done, k.done);
        EXPECT_EQ(outcome.not_done, k.not_done);
        EXPECT_EQ(outcome.strokes_found, k.every_first ? 0u : 7u);
        const std::string en = app::skeleton_status(true, outcome, font);
        const std::string fr = app::skeleton_status(false, outcome, font);
        if (k.done.empty()) {
            EXPECT_EQ(en, k.en);
            EXPECT_EQ(fr, k.fr);
            continue;
        }
        EXPECT_TRUE(en.starts_with(fmt::format("{}\u00a0glyphs skeletonised, ", k.done.size()))) << en;
        EXPECT_TRUE(fr.starts_with(fmt::format("{}\u00a0glyphes squelettisés, ", k.done.size()))) << fr;
        EXPECT_TRUE(en.ends_with(k.en)) << en;
        EXPECT_TRUE(fr.ends_with(k.fr)) << fr;
    }
}

TEST(SkeletonBrush, FromEveryWidthOfEveryStroke) {
    std::vector<app::StrokeItem> items(2);
    items[0].strokes.resize(1);
    items[1].strokes.resize(1);
    items[0].strokes[0].widths.assign(100, 40.0);
    items[1].strokes[0].widths.assign(100, 40.0);
    const auto b = app::skeleton_brush(items);
    EXPECT_EQ(b.name, "Squelette");
    EXPECT_DOUBLE_EQ(b.min, 40);
    EXPECT_DOUBLE_EQ(b.max, 42);
    const auto none = app::skeleton_brush({});
    EXPECT_DOUBLE_EQ(none.min, 1);
    EXPECT_DOUBLE_EQ(none.max, 3);
}

TEST(SkeletonStatus, TheFullLineAndTheLowestGlyph) {
    model::Font font = font_with(2, false);
    app::SkeletonOutcome outcome;
    outcome.brush = skeletonize::brush_from_width_list({40, 40});
    outcome.items = {{0, {}, 1, 0.95}, {1, {}, 2, 0.95}};
    EXPECT_EQ(app::skeleton_status(true, outcome, font),
              "2\u00a0glyphs skeletonised, 3\u00a0strokes \u00b7 brush 40\u201342 \u00b7 overlap 95% (lowest 95% g0) "
              "\u00b7 the former drawing is in the background");
    outcome.items.pop_back();
    EXPECT_EQ(app::skeleton_status(false, outcome, font),
              "1\u00a0glyphe squelettisé, 1\u00a0trait \u00b7 pinceau 40\u201342 \u00b7 recouvrement 95\u00a0% (au plus "
              "bas 95\u00a0% g0) \u00b7 l’ancien dessin est en arrière-plan");
}

TEST(SkeletoniseCommand, DrawnGlyphsOnlyOneStepAndUndoGivesTheBytesBack) {
    SkeletoniseBench b(font_with(1, true));
    const std::string before = skeletonise_text_of(b.app.doc().font);
    b.choose({"g0", "comp"});
    app::skeletonise(b.app, skeletonize::preset(skeletonize::Mode::Editable));
    EXPECT_TRUE(b.app.status.starts_with("1\u00a0glyph skeletonised, ")) << b.app.status;
    ASSERT_EQ(b.app.doc().undo.size(), 1u);
    const auto& l = b.layer("g0");
    ASSERT_TRUE(l.ink.has_value());
    EXPECT_EQ(l.ink->name, "Squelette");
    EXPECT_EQ(l.background, bar().contours);
    EXPECT_TRUE(b.layer("comp").background.empty());
    b.app.undo_and_refresh();
    EXPECT_EQ(skeletonise_text_of(b.app.doc().font), before);
}

TEST(SkeletoniseCommand, CompositesOnlyChangeNothing) {
    SkeletoniseBench b(font_with(1, true));
    const std::string before = skeletonise_text_of(b.app.doc().font);
    b.choose({"comp"});
    app::skeletonise(b.app, skeletonize::preset(skeletonize::Mode::Editable));
    EXPECT_EQ(b.app.status, "Nothing to skeletonise: empty drawing, composite or already inked.");
    EXPECT_TRUE(b.app.doc().undo.empty());
    EXPECT_EQ(skeletonise_text_of(b.app.doc().font), before);
    // Already inked: the same answer the second time.
    b.choose({"g0"});
    app::skeletonise(b.app, skeletonize::preset(skeletonize::Mode::Editable));
    ASSERT_EQ(b.app.doc().undo.size(), 1u);
    app::skeletonise(b.app, skeletonize::preset(skeletonize::Mode::Editable));
    EXPECT_EQ(b.app.status, "Nothing to skeletonise: empty drawing, composite or already inked.");
    EXPECT_EQ(b.app.doc().undo.size(), 1u);
}

TEST(SkeletoniseCommand, ManyTargetsTakeTheTaskRoad) {
    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "finished");
        SkeletoniseBench b(font_with(app::skeleton_task_threshold, false));
        const std::string before = skeletonise_text_of(b.app.doc().font);
        std::vector<std::string> all;
        for (const auto& g : b.app.doc().font.glyphs) all.push_back(g.name);
        b.choose(all);
        app::skeletonise(b.app, skeletonize::preset(skeletonize::Mode::Editable));
        ASSERT_TRUE(b.app.background.task.has_value());
        EXPECT_EQ(skeletonise_text_of(b.app.doc().font), before);
        if (cancel) b.app.cancel_task();
        for (int i = 0; i < 24000 && b.app.background.task; ++i) {
            b.app.poll_current();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_FALSE(b.app.background.task.has_value());
        if (cancel) {
            EXPECT_EQ(skeletonise_text_of(b.app.doc().font), before);
            EXPECT_TRUE(b.app.doc().undo.empty());
            continue;
        }
        ASSERT_EQ(b.app.doc().undo.size(), 1u);
        EXPECT_TRUE(b.app.status.starts_with(fmt::format("{}\u00a0glyphs skeletonised", app::skeleton_task_threshold)))
            << b.app.status;
        EXPECT_TRUE(b.layer("g7").ink.has_value());
        b.app.undo_and_refresh();
        EXPECT_EQ(skeletonise_text_of(b.app.doc().font), before);
    }
}

}  // namespace
}  // namespace quillery
