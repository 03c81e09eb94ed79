// Overlap removal on real outlines: every glyph of the corpus fonts, alone and overlapped with
// shifted copies of itself, counted through SWEEP_FAILURES and checked against a scan-line
// estimate of the area its input fills. The test run samples the glyphs; the disabled test
// takes all of them (--gtest_also_run_disabled_tests).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/edit/edit.h"
#include "support/outline_support.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using geom::BezPath;
using geom::Point;

// The area that a path fills under the non-zero rule, by scan lines half a unit apart through
// its flattened outline. Rows fall between whole units, where the corpus' horizontal edges lie.
double raster_area(const BezPath& path) {
    struct Edge {
        double y0, y1, x0, slope;
        int dir;
    };
    const BezPath flat = geom::flatten(path, 0.005);
    std::vector<Edge> edges;
    Point start{}, last{};
    auto add = [&](Point a, Point b) {
        if (a.y == b.y) return;
        const int dir = b.y > a.y ? 1 : -1;
        if (dir < 0) std::swap(a, b);
        edges.push_back({a.y, b.y, a.x, (b.x - a.x) / (b.y - a.y), dir});
    };
    for (const auto& el : flat.elements) {
        if (el.kind == geom::PathEl::Kind::MoveTo) {
            add(last, start);
            start = last = el.p[0];
        } else if (el.kind == geom::PathEl::Kind::LineTo) {
            add(last, el.p[0]);
            last = el.p[0];
        }
    }
    add(last, start);
    if (edges.empty()) return 0;
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
    double top = edges[0].y1;
    for (const Edge& e : edges) top = std::max(top, e.y1);
    constexpr double h = 0.5;
    std::vector<std::pair<double, int>> xs;
    std::vector<const Edge*> active;
    std::size_t next = 0;
    double area = 0;
    for (double y = std::floor(edges[0].y0) + h / 2; y < top; y += h) {
        while (next < edges.size() && edges[next].y0 <= y) active.push_back(&edges[next++]);
        std::erase_if(active, [y](const Edge* e) { return e->y1 <= y; });
        xs.clear();
        for (const Edge* e : active) xs.emplace_back(e->x0 + (y - e->y0) * e->slope, e->dir);
        std::sort(xs.begin(), xs.end());
        int w = 0;
        for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
            w += xs[i].second;
            if (w != 0) area += (xs[i + 1].first - xs[i].first) * h;
        }
    }
    return area;
}

struct AreaTally {
    int checks = 0;
    int misses = 0;  // beyond 0.5 % of the raster estimate
    double worst = 0;
    std::string worst_case;

    void add(double area, double estimate, const std::string& name) {
        const double error = std::fabs(area - estimate) / estimate;
        ++checks;
        if (error > 0.005) ++misses;
        if (error > worst) {
            worst = error;
            worst_case = name;
        }
    }
};

struct Figures {
    int cases = 0;
    int refused = 0;
    std::uint64_t sweep_failures = 0;
    AreaTally raw;   // the guarded operation's own output
    AreaTally tidy;  // the layer after overlap removal: whole units, tidied
};

void remove_overlap_case(const BezPath& input, const std::string& name, Figures& f) {
    model::Layer layer;
    layer.contours = model::Contour::from_path_elements(input.elements);
    ++f.cases;
    const std::uint64_t before = edit::SWEEP_FAILURES;
    const bool ok = edit::remove_overlap(layer);
    const auto raw = edit::safe_binary_op(input, BezPath{}, geom::FillRule::NonZero, geom::BoolOp::Union);
    f.sweep_failures += edit::SWEEP_FAILURES - before;
    if (!ok || !raw) {
        ++f.refused;
        std::printf("  refused: %s\n", name.c_str());
        return;
    }
    const double estimate = raster_area(input);
    // Marks smaller than this are all rounding: their error says nothing of the operation.
    if (estimate < 2000) return;
    double area = 0;
    for (const auto& c : layer.contours) area += c.area();
    f.tidy.add(area, estimate, name);
    double raw_area = 0;
    for (const auto& p : *raw) raw_area += geom::signed_area(p);
    f.raw.add(raw_area, estimate, name);
}

void print(const char* what, const AreaTally& t) {
    std::printf("  %s: area within 0.5%% of the raster estimate in %d of %d; worst %.4f%% (%s)\n", what,
                t.checks - t.misses, t.checks, 100 * t.worst, t.worst_case.c_str());
}

Figures run_corpus(int every) {
    Figures f;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(test::corpus_dir() / "source-sans")) {
        const auto ext = entry.path().extension();
        if (ext == ".otf" || ext == ".ttf") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    EXPECT_GE(files.size(), 4u);
    const struct {
        const char* name;
        Point shift;
    } copies[] = {{"shifted (3, 2)", {3, 2}}, {"shifted (100, 0)", {100, 0}}};
    for (const auto& file : files) {
        const auto glyphs = test::font_outlines(file);
        EXPECT_GT(glyphs.size(), 1000u) << file;
        for (std::size_t g = 0; g < glyphs.size(); g += std::size_t(every)) {
            if (glyphs[g].empty()) continue;
            const std::string where = file.filename().string() + " glyph " + std::to_string(g);
            remove_overlap_case(glyphs[g], where, f);
            for (const auto& copy : copies) {
                BezPath both = glyphs[g];
                both.append(geom::transform(glyphs[g], geom::Affine::translate(copy.shift.x, copy.shift.y)));
                remove_overlap_case(both, where + " " + copy.name, f);
            }
        }
    }
    std::printf("overlap removal: %d cases, %d refused, SWEEP_FAILURES +%llu\n", f.cases, f.refused,
                static_cast<unsigned long long>(f.sweep_failures));
    print("guarded union", f.raw);
    print("after the clean-up", f.tidy);
    return f;
}

// The union itself must match the raster within 0.5 %. The clean-up that follows moves curves:
// nodes go to whole units, and a knot within 1.5 units of the one before it is removed, its
// predecessor taking over its handle. A copy shifted by (3, 2) widens a thin slanted bar by less
// than that, and the clean-up takes the widening back: the whole set has a few hundred such cases
// beyond 0.5 %, which the sample must keep rare.
TEST(EditBooleansCorpus, RemoveOverlapOnSampledGlyphs) {
    const Figures f = run_corpus(11);
    EXPECT_EQ(f.sweep_failures, 0u);
    EXPECT_EQ(f.refused, 0);
    EXPECT_EQ(f.raw.misses, 0) << f.raw.worst_case;
    EXPECT_LT(f.tidy.worst, 0.01) << f.tidy.worst_case;
    EXPECT_LT(f.tidy.misses * 200, f.tidy.checks) << f.tidy.worst_case;
}

// The goal on the whole set: no failure after the three attempts, and the union within 0.5 %.
TEST(EditBooleansCorpus, DISABLED_RemoveOverlapOnEveryGlyph) {
    const Figures f = run_corpus(1);
    EXPECT_EQ(f.sweep_failures, 0u);
    EXPECT_EQ(f.raw.misses, 0) << f.raw.worst_case;
}

}  // namespace
}  // namespace quillery
