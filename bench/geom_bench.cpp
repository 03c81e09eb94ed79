// The geometry kernel against lib2geom on the same work: every glyph outline of a real font.
// Each pair (Ours / Lib2geom) does the same job on the same data, so their ratio is the measure.
// BM_Union_Ours labels its results with their hash, taken outside the timed loop.
//
// On 2026-12-19 (one pinned core, load average 9–12 on 15 cores), the union by the sweep
// (BM_Union_Ours/1) before and after the sides' winding numbers read each segment made ready
// once, the side offsets' dead search skipped, the crossing search's pieces keeping their bands,
// cones and boxes, ends and lines tested clear before their nearest points and roots, and fewer
// allocations (same results, hash #f375f3aafe7ba70b), medians of 3 runs (ours and lib2geom
// interleaved in each run) with the range:
//   BM_Union_Ours/1        before   204 ms (175–230)   after   127 ms (120–144)
//   BM_Union_Lib2geomRaw   in the same runs: 219–318 ms
//     → 1.94× lib2geom (1.93–2.21) after, 1.18× (1.17–1.25) before under this load.
//   Instructions of boolean_op over the run (callgrind, one pass plus the hash's pass):
//   2,590 M before, 1,778 M after.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <2geom/bezier-curve.h>
#include <2geom/intersection-graph.h>
#include <2geom/path.h>
#include <2geom/pathvector.h>

#include "core/geom/geom.h"
#include "core/model/glyph.h"
#include "support/outline_support.h"

namespace {

using namespace quillery::geom;

std::vector<BezPath> read_outlines(const std::string& file) {
    std::vector<BezPath> out;
    for (auto& path : quillery::test::font_outlines(file))
        if (!path.empty()) out.push_back(std::move(path));
    return out;
}

Geom::Point gp(Point p) { return {p.x, p.y}; }

Geom::PathVector to_geom(const BezPath& b) {
    Geom::PathVector pv;
    Geom::Path path;
    bool started = false;
    SegmentIter it(b);
    PathSeg s;
    size_t last_el = size_t(-1);
    while (it.next(s)) {
        // A MoveTo between two segments starts a new lib2geom path.
        bool new_sub = !started;
        for (size_t e = last_el + 1; e < it.element_index(); ++e)
            if (b.elements[e].kind == PathEl::Kind::MoveTo) new_sub = true;
        if (b.elements[it.element_index()].kind == PathEl::Kind::MoveTo) new_sub = true;
        if (new_sub) {
            if (started) {
                path.close(true);
                pv.push_back(path);
            }
            path = Geom::Path(gp(s.start()));
            started = true;
        }
        last_el = it.element_index();
        switch (s.kind) {
            case PathSeg::Kind::Line: path.appendNew<Geom::LineSegment>(gp(s.p[1])); break;
            case PathSeg::Kind::Quad: path.appendNew<Geom::QuadraticBezier>(gp(s.p[1]), gp(s.p[2])); break;
            case PathSeg::Kind::Cubic: path.appendNew<Geom::CubicBezier>(gp(s.p[1]), gp(s.p[2]), gp(s.p[3])); break;
        }
    }
    if (started) {
        path.close(true);
        pv.push_back(path);
    }
    return pv;
}

struct PathCorpus {
    std::vector<BezPath> glyphs;
    std::vector<BezPath> shifted;
    std::vector<std::vector<PathSeg>> segs;
    std::vector<Geom::PathVector> geom;
    std::vector<Geom::PathVector> geom_shifted;
    std::vector<std::vector<std::unique_ptr<Geom::Curve>>> curves;
    std::vector<std::vector<Point>> probes;  // points around each glyph for the nearest-point runs
};

const PathCorpus& path_corpus() {
    static const PathCorpus c = [] {
        PathCorpus c;
        c.glyphs = read_outlines(std::string(QUILLERY_CORPUS_DIR) + "/source-sans/SourceSans3-Regular.otf");
        for (const BezPath& g : c.glyphs) {
            c.shifted.push_back(transform(g, Affine::translate(3, 2)));
            c.segs.push_back(segments(g));
            c.geom.push_back(to_geom(g));
            c.geom_shifted.push_back(to_geom(c.shifted.back()));
            std::vector<std::unique_ptr<Geom::Curve>> cv;
            for (const PathSeg& s : c.segs.back()) {
                if (s.kind == PathSeg::Kind::Cubic)
                    cv.push_back(std::make_unique<Geom::CubicBezier>(gp(s.p[0]), gp(s.p[1]), gp(s.p[2]), gp(s.p[3])));
                else if (s.kind == PathSeg::Kind::Quad)
                    cv.push_back(std::make_unique<Geom::QuadraticBezier>(gp(s.p[0]), gp(s.p[1]), gp(s.p[2])));
                else
                    cv.push_back(std::make_unique<Geom::LineSegment>(gp(s.p[0]), gp(s.p[1])));
            }
            c.curves.push_back(std::move(cv));
            Rect b = bbox(g);
            std::vector<Point> pr;
            for (int i = 0; i < 4; ++i)
                pr.push_back({b.x0 + b.width() * (0.13 + 0.25 * i), b.y0 + b.height() * (0.71 - 0.17 * i)});
            c.probes.push_back(pr);
        }
        return c;
    }();
    return c;
}

// --- bounding boxes

void BM_Bbox_Ours(benchmark::State& state) {
    const PathCorpus& c = path_corpus();
    for (auto _ : state)
        for (const BezPath& g : c.glyphs) benchmark::DoNotOptimize(bbox(g));
    state.SetItemsProcessed(state.iterations() * int64_t(c.glyphs.size()));
}
BENCHMARK(BM_Bbox_Ours)->Unit(benchmark::kMillisecond);

void BM_Bbox_Lib2geom(benchmark::State& state) {
    const PathCorpus& c = path_corpus();
    for (auto _ : state)
        for (const Geom::PathVector& g : c.geom) benchmark::DoNotOptimize(g.boundsExact());
    state.SetItemsProcessed(state.iterations() * int64_t(c.geom.size()));
}
BENCHMARK(BM_Bbox_Lib2geom)->Unit(benchmark::kMillisecond);

// --- flattening: lib2geom has no flattening, so it evaluates the same points one by one

constexpr double FLATTEN_TOLERANCE = 0.1;

void BM_Flatten_Ours(benchmark::State& state) {
    const PathCorpus& c = path_corpus();
    BezPath out;
    for (auto _ : state) {
        for (const BezPath& g : c.glyphs) {
            out.elements.clear();
            flatten_into(g, FLATTEN_TOLERANCE, out);
            benchmark::DoNotOptimize(out.elements.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(c.glyphs.size()));
}
BENCHMARK(BM_Flatten_Ours)->Unit(benchmark::kMillisecond);

void BM_Flatten_Lib2geomPointAt(benchmark::State& state) {
    const PathCorpus& c = path_corpus();
    std::vector<Geom::Point> out;
    for (auto _ : state) {
        for (size_t g = 0; g < c.segs.size(); ++g) {
            out.clear();
            for (size_t k = 0; k < c.segs[g].size(); ++k) {
                int n = flatten_steps(c.segs[g][k], FLATTEN_TOLERANCE);
                for (int i = 1; i <= n; ++i) out.push_back(c.curves[g][k]->pointAt(double(i) / n));
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(c.glyphs.size()));
}
BENCHMARK(BM_Flatten_Lib2geomPointAt)->Unit(benchmark::kMillisecond);

// --- nearest point: four points per glyph against every segment

void BM_Nearest_Ours(benchmark::State& state) {
    const PathCorpus& c = path_corpus();
    for (auto _ : state) {
        for (size_t g = 0; g < c.segs.size(); ++g)
            for (Point p : c.probes[g])
                for (const PathSeg& s : c.segs[g]) benchmark::DoNotOptimize(nearest(s, p, 1e-9));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(c.glyphs.size()));
}
BENCHMARK(BM_Nearest_Ours)->Unit(benchmark::kMillisecond);

void BM_Nearest_Lib2geom(benchmark::State& state) {
    const PathCorpus& c = path_corpus();
    for (auto _ : state) {
        for (size_t g = 0; g < c.curves.size(); ++g)
            for (Point p : c.probes[g])
                for (const auto& curve : c.curves[g]) benchmark::DoNotOptimize(curve->nearestTime(gp(p)));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(c.glyphs.size()));
}
BENCHMARK(BM_Nearest_Lib2geom)->Unit(benchmark::kMillisecond);

// --- winding number at the same four points per glyph

void BM_Winding_Ours(benchmark::State& state) {
    const PathCorpus& c = path_corpus();
    for (auto _ : state)
        for (size_t g = 0; g < c.glyphs.size(); ++g)
            for (Point p : c.probes[g]) benchmark::DoNotOptimize(winding(c.glyphs[g], p));
    state.SetItemsProcessed(state.iterations() * int64_t(c.glyphs.size()));
}
BENCHMARK(BM_Winding_Ours)->Unit(benchmark::kMillisecond);

void BM_Winding_Lib2geom(benchmark::State& state) {
    const PathCorpus& c = path_corpus();
    for (auto _ : state)
        for (size_t g = 0; g < c.geom.size(); ++g)
            for (Point p : c.probes[g]) benchmark::DoNotOptimize(c.geom[g].winding(gp(p)));
    state.SetItemsProcessed(state.iterations() * int64_t(c.glyphs.size()));
}
BENCHMARK(BM_Winding_Lib2geom)->Unit(benchmark::kMillisecond);

// --- arc length of every segment to 0.01 unit

void BM_ArcLength_Ours(benchmark::State& state) {
    const PathCorpus& c = path_corpus();
    for (auto _ : state)
        for (const auto& segs : c.segs)
            for (const PathSeg& s : segs) benchmark::DoNotOptimize(arc_length(s, 0.01));
    state.SetItemsProcessed(state.iterations() * int64_t(c.glyphs.size()));
}
BENCHMARK(BM_ArcLength_Ours)->Unit(benchmark::kMillisecond);

void BM_ArcLength_Lib2geom(benchmark::State& state) {
    const PathCorpus& c = path_corpus();
    for (auto _ : state)
        for (const auto& curves : c.curves)
            for (const auto& curve : curves) benchmark::DoNotOptimize(curve->length(0.01));
    state.SetItemsProcessed(state.iterations() * int64_t(c.glyphs.size()));
}
BENCHMARK(BM_ArcLength_Lib2geom)->Unit(benchmark::kMillisecond);

// --- union of each glyph with a copy shifted by (3, 2)

// FNV-1a over every element of every union's contours (kind and coordinates), or over the
// message of a refusal.
std::uint64_t union_hash(const PathCorpus& c, BoolEngine engine) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&](const void* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<const unsigned char*>(p)[i]) * 1099511628211ull;
    };
    for (size_t g = 0; g < c.glyphs.size(); ++g) {
        auto r = boolean_op(c.glyphs[g], c.shifted[g], FillRule::NonZero, BoolOp::Union, engine);
        if (!r) {
            mix(r.error().detail_fr.data(), r.error().detail_fr.size());
            continue;
        }
        for (const BezPath& contour : *r) {
            for (const PathEl& el : contour.elements) {
                const int kind = static_cast<int>(el.kind);
                mix(&kind, sizeof kind);
                mix(el.p, sizeof el.p);
            }
            mix("|", 1);
        }
        mix("/", 1);
    }
    return h;
}

void BM_Union_Ours(benchmark::State& state) {
    const PathCorpus& c = path_corpus();
    auto engine = static_cast<BoolEngine>(state.range(0));
    int64_t failures = 0;
    for (auto _ : state) {
        failures = 0;
        for (size_t g = 0; g < c.glyphs.size(); ++g) {
            auto r = boolean_op(c.glyphs[g], c.shifted[g], FillRule::NonZero, BoolOp::Union, engine);
            failures += !r;
            benchmark::DoNotOptimize(r);
        }
    }
    state.counters["failures"] = double(failures);
    state.SetItemsProcessed(state.iterations() * int64_t(c.glyphs.size()));
    // The results' hash, taken once outside the timed loop, to show that a change of speed
    // leaves them as they were.
    char hex[24];
    std::snprintf(hex, sizeof hex, "#%016llx", static_cast<unsigned long long>(union_hash(c, engine)));
    state.SetLabel(hex);
}
BENCHMARK(BM_Union_Ours)
    ->Arg(int(BoolEngine::GraphThenSweep))
    ->Arg(int(BoolEngine::Sweep))
    ->Arg(int(BoolEngine::Graph))
    ->Unit(benchmark::kMillisecond);

// The raw graph on the raw outlines: no resolution of self-overlaps, no check of the answer.
void BM_Union_Lib2geomRaw(benchmark::State& state) {
    const PathCorpus& c = path_corpus();
    int64_t failures = 0;
    for (auto _ : state) {
        failures = 0;
        for (size_t g = 0; g < c.geom.size(); ++g) {
            try {
                Geom::PathIntersectionGraph pig(c.geom[g], c.geom_shifted[g]);
                benchmark::DoNotOptimize(pig.getUnion());
            } catch (...) {
                ++failures;
            }
        }
    }
    state.counters["failures"] = double(failures);
    state.SetItemsProcessed(state.iterations() * int64_t(c.glyphs.size()));
}
BENCHMARK(BM_Union_Lib2geomRaw)->Unit(benchmark::kMillisecond);

}  // namespace
