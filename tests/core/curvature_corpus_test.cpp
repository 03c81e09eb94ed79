// The curvature operations over every glyph of a real cubic font: whatever the shapes, they keep
// node counts and kinds, stay finite, and harmonizing with full freedom leaves fewer curvature
// jumps than it found.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/curvature/curvature.h"
#include "support/outline_support.h"
#include "support/test_support.h"

namespace quillery::curvature {
namespace {

std::vector<model::Layer> corpus_layers() {
    std::vector<model::Layer> out;
    for (const geom::BezPath& p : test::font_outlines(test::corpus_dir() / "source-sans/SourceSans3-Regular.otf")) {
        // Glyphs without an outline, such as a space, have nothing to measure.
        if (p.empty()) continue;
        model::Layer l;
        l.contours = model::Contour::from_path_elements(p.elements);
        // Path elements carry no smooth flags, so these are worked out from the geometry before
        // any operation runs.
        for (model::Contour& c : l.contours) c.detect_smooth();
        out.push_back(std::move(l));
    }
    return out;
}

// Coordinates may differ, as the operations are meant to move points. Finiteness is tested on the
// second layer alone, so the changed layer must be passed second.
bool same_shape(const model::Layer& a, const model::Layer& b) {
    if (a.contours.size() != b.contours.size()) return false;
    for (std::size_t i = 0; i < a.contours.size(); ++i) {
        const auto& x = a.contours[i].nodes;
        const auto& y = b.contours[i].nodes;
        if (x.size() != y.size()) return false;
        for (std::size_t j = 0; j < x.size(); ++j)
            if (x[j].kind != y[j].kind || x[j].smooth != y[j].smooth || !geom::is_finite(y[j].pos())) return false;
    }
    return true;
}

TEST(CurvatureCorpus, EveryGlyphOfARealFont) {
    const std::vector<model::Layer> layers = corpus_layers();
    if (layers.empty()) GTEST_SKIP() << "corpus font not found";
    std::size_t jumps_before = 0, jumps_after = 0, harmonized = 0, smoothed = 0, balanced = 0;
    for (const model::Layer& original : layers) {
        // Each operation gets its own copy of the original, so a failed shape check points to one
        // operation and the counts do not depend on their order.
        model::Layer l = original;
        jumps_before += jumps(l).size();
        const HarmonizeCount h = harmonize(l.contours, {}, false, 0.0);
        harmonized += h.harmonized;
        ASSERT_TRUE(same_shape(original, l));
        jumps_after += jumps(l).size();

        model::Layer c = original;
        smoothed += curve_to_line(c, {}).smoothed;
        ASSERT_TRUE(same_shape(original, c));
        model::Layer b = original;
        balanced += balance(b, {});
        ASSERT_TRUE(same_shape(original, b));
        for (const model::Contour& k : original.contours)
            for (const auto& teeth : comb(k, 24))
                for (const CombSample& s : teeth) ASSERT_TRUE(std::isfinite(s.k) && std::isfinite(s.nx));
    }
    EXPECT_GT(harmonized, 0u);
    EXPECT_GT(balanced, 0u);
    // Totals over the whole font are compared: a single glyph may gain a jump as long as the sum
    // falls.
    EXPECT_LT(jumps_after, jumps_before);
    RecordProperty("jumps_before", static_cast<int>(jumps_before));
    RecordProperty("jumps_after", static_cast<int>(jumps_after));
    // Recorded without an expectation, so a run in which no curve is smoothed into a line still
    // passes.
    RecordProperty("smoothed", static_cast<int>(smoothed));
}

TEST(CurvatureCorpus, SlidingKeepsTheDrawing) {
    const std::vector<model::Layer> layers = corpus_layers();
    if (layers.empty()) GTEST_SKIP() << "corpus font not found";
    std::size_t slid = 0;
    double worst = 0;
    for (const model::Layer& original : layers) {
        for (std::size_t ci = 0; ci < original.contours.size(); ++ci) {
            const model::Contour& c0 = original.contours[ci];
            for (std::size_t i = 0; i < c0.nodes.size(); ++i) {
                // Starting from the untouched contour for each node keeps the deviation that of
                // one slide. Nodes that cannot be slid are skipped and not counted.
                model::Contour c = c0;
                if (!slide_node(c, i, 5.0)) continue;
                ++slid;
                // The new drawing stays near the old one: every point of it lies close to the old path.
                const geom::BezPath old = c0.path();
                for (const geom::PathSeg& s : geom::segments(c.path()))
                    for (int k = 0; k <= 8; ++k) {
                        // Nine points per segment, both ends included, are each measured against
                        // all segments of the old path, since the nearest one need not have the
                        // same index. The search keeps squared distances and takes the root once
                        // at the end.
                        const geom::Point p = geom::eval(s, k / 8.0);
                        double best = 1e300;
                        for (const geom::PathSeg& o : geom::segments(old))
                            best = std::fmin(best, geom::nearest(o, p, 1e-6).distance_sq);
                        worst = std::fmax(worst, std::sqrt(best));
                    }
            }
        }
        // Bounds the running time. The check comes after a whole glyph, so the count can end
        // somewhat above 400.
        if (slid > 400) break;
    }
    // Without enough slides the deviation test would mean little: worst starts at 0 and would pass
    // if no node had moved.
    EXPECT_GT(slid, 50u);
    // A five-unit slide refits one curve; font curves are followed to within a few units.
    EXPECT_LT(worst, 5.0);
    RecordProperty("worst_slide_deviation", std::to_string(worst));
}

}  // namespace
}  // namespace quillery::curvature
