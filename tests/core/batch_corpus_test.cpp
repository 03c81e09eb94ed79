// Batch commands on every glyph of real fonts give what a direct loop of the same operations
// gives, layer for layer, and count the layers that loop visits.
#include <gtest/gtest.h>

#include <functional>

#include "core/align/align.h"
#include "core/batch/batch.h"
#include "core/curvature/curvature.h"
#include "core/edit/edit.h"
#include "core/lang/lang.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/open/open.h"
#include "core/project/project.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

struct Direct {
    std::string line;
    std::function<void(model::Layer&)> op;
};

class BatchCorpus : public ::testing::TestWithParam<const char*> {};

TEST_P(BatchCorpus, CommandsEqualADirectLoop) {
    const fs::path path = test::corpus_dir() / GetParam();
    if (!fs::exists(path)) GTEST_SKIP() << path << " missing from the corpus";
    auto opened = open::open_font(path);
    ASSERT_TRUE(opened) << opened.error();
    const model::Font& font = *opened;
    const edit::NodeSelection all;
    const std::vector<Direct> commands = {
        {"fit 40", [&](model::Layer& l) { edit::fit_curves(l, all, 0.4); }},
        {"tidy",
         [](model::Layer& l) {
             for (auto& c : l.contours) edit::tidy_contour_with(c, true);
             edit::drop_degenerate_contours(l.contours);
         }},
        {"round 12", [&](model::Layer& l) { edit::round_corners(l, all, 12); }},
        {"offset 6 4 round", [](model::Layer& l) { edit::offset(l, {}, edit::OffsetMode::Outward, true, 6, 4); }},
        {"smooth", [&](model::Layer& l) { edit::smooth_nodes(l, all); }},
        {"balance", [&](model::Layer& l) { curvature::balance(l, all); }},
        {"overlap", [](model::Layer& l) { edit::remove_overlap(l); }},
        {"correct", [](model::Layer& l) { edit::correct_directions(l); }},
        {"simplify 3", [](model::Layer& l) { edit::simplify_with(l, {}, false, 3); }},
        {"extremes", [](model::Layer& l) { edit::add_extremes(l); }},
        {"harmonize 30",
         [&](model::Layer& l) {
             for (std::size_t k = 0; k < l.contours.size(); ++k)
                 curvature::harmonize_contour(l.contours[k], k, all, false, 0.3);
         }},
        {"curvetoline", [&](model::Layer& l) { curvature::curve_to_line(l, all); }},
    };
    const std::string master = font.masters.front().id;
    std::size_t layers = 0;
    for (const auto& g : font.glyphs) layers += g.layers.contains(master);
    for (const auto& c : commands) {
        SCOPED_TRACE(c.line);
        model::Font ours = font;
        batch::BatchState state;
        const auto r = batch::run(ours, state, c.line, true);
        ASSERT_TRUE(r) << r.error();
        EXPECT_TRUE(r->starts_with(std::to_string(layers) + " layer(s)")) << *r;

        model::Font theirs = font;
        for (auto& g : theirs.glyphs)
            if (auto it = g.layers.find(master); it != g.layers.end()) c.op(it->second);
        align::resolve_all(theirs);
        theirs.reindex();
        EXPECT_TRUE(*project::to_json(ours) == *project::to_json(theirs));
    }
}

// The font-wide commands report what the operation they call returns on the same font.
TEST_P(BatchCorpus, FontWideCommandsReportTheOperationsCounts) {
    const fs::path path = test::corpus_dir() / GetParam();
    if (!fs::exists(path)) GTEST_SKIP() << path << " missing from the corpus";
    auto opened = open::open_font(path);
    ASSERT_TRUE(opened) << opened.error();
    const std::string master = opened->masters.front().id;
    struct FontWide {
        std::string line;
        std::function<std::string(model::Font&)> direct;
    };
    const std::vector<FontWide> commands = {
        {"kern-clean 10",
         [&](model::Font& f) {
             const auto r = edit::cleanup_kerning(f, master, 10);
             return std::to_string(r.zero + r.missing + r.redundant + r.below_threshold) + " pair(s) removed";
         }},
        {"metrics-update",
         [&](model::Font& f) { return std::to_string(edit::apply_metric_keys(f, master, true)) + " metric(s) updated"; }},
        {"components resolve",
         [](model::Font& f) { return std::to_string(align::resolve_all(f)) + " layer(s) repositioned"; }},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.line);
        model::Font ours = *opened;
        batch::BatchState state;
        const auto r = batch::run(ours, state, c.line, true);
        ASSERT_TRUE(r) << r.error();
        model::Font theirs = *opened;
        const std::string expected = c.direct(theirs);
        EXPECT_TRUE(r->starts_with(expected)) << *r << " / " << expected;
        align::resolve_all(theirs);
        theirs.reindex();
        EXPECT_TRUE(*project::to_json(ours) == *project::to_json(theirs));
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, BatchCorpus, ::testing::Values("mulish/ufo/Mulish.designspace", "signika/Signika.glyphs"));

}  // namespace
}  // namespace quillery
