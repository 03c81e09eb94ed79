// Inking a layer of round strokes (4, as in a glyph, and a tangle of 40), structurally and by sampled stamps, against an
// independent peer: shapely's round buffers of the same centre lines, united. The peer times
// itself inside Python; the counter "times_slower_than_shapely" is our time over the peer's.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <unistd.h>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "core/brush/brush.h"
#include "core/model/layer.h"
#include "peer.h"

namespace quillery {
namespace {

// Strokes of three cubic segments each, spread over a 1000-unit glyph, deterministic.
model::Layer strokes(int count) {
    model::Layer l;
    brush::Brush b;
    b.name = "Rond";
    b.min = b.max = 60;
    b.gamma = 1;
    b.taper = 0;
    b.smoothing = 0;
    b.melt = 0;
    l.ink = b;
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return double((seed >> 8) % 1000);
    };
    for (int s = 0; s < count; ++s) {
        model::Contour c;
        model::Node n;
        n.kind = model::NodeKind::Move;
        n.x = next();
        n.y = next();
        c.nodes.push_back(n);
        for (int k = 0; k < 3; ++k) {
            for (int h = 0; h < 2; ++h) {
                model::Node off;
                off.kind = model::NodeKind::Off;
                off.x = next();
                off.y = next();
                c.nodes.push_back(off);
            }
            model::Node on;
            on.kind = model::NodeKind::Curve;
            on.x = next();
            on.y = next();
            c.nodes.push_back(on);
        }
        l.contours.push_back(c);
    }
    return l;
}

std::map<std::int64_t, double> our_seconds_per_layer;  // sampled inking, by stroke count

void BM_InkStructural(benchmark::State& state) {
    const model::Layer l = strokes(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(brush::ink_structural_outline(l));
}
BENCHMARK(BM_InkStructural)->Arg(4)->Arg(40)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_InkSampled(benchmark::State& state) {
    const model::Layer l = strokes(static_cast<int>(state.range(0)));
    const auto start = std::chrono::steady_clock::now();
    std::int64_t n = 0;
    for (auto _ : state) {
        brush::clear_silhouette_cache();  // every stroke inked anew
        benchmark::DoNotOptimize(brush::ink_layer(l, false));
        ++n;
    }
    our_seconds_per_layer[state.range(0)] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(n);
}
BENCHMARK(BM_InkSampled)->Arg(4)->Arg(40)->Iterations(1)->Unit(benchmark::kMillisecond);

// The check of a fitted silhouette: the largest distance between an ink polygon of 2,000 points
// (a wavy ring) and a candidate outline of 200 cubics near it, both ways.
void BM_OutlineDeviation(benchmark::State& state) {
    const double pi = std::acos(-1.0);
    std::vector<geom::Point> reference;
    for (int i = 0; i < 2000; ++i) {
        const double a = 2 * pi * i / 2000;
        const double r = 400 + 20 * std::sin(12 * a);
        reference.push_back({500 + r * std::cos(a), 500 + r * std::sin(a)});
    }
    std::vector<geom::PathSeg> reference_segments;
    for (std::size_t i = 0; i < reference.size(); ++i)
        reference_segments.push_back(geom::Line{reference[i], reference[(i + 1) % reference.size()]});
    geom::BezPath candidate;
    candidate.move_to({900, 500});
    for (int i = 1; i <= 200; ++i) {
        const double a0 = 2 * pi * (i - 1) / 200, a1 = 2 * pi * i / 200;
        auto at = [&](double a) { return geom::Point{500 + 401 * std::cos(a), 500 + 401 * std::sin(a)}; };
        candidate.curve_to(at(a0 + (a1 - a0) / 3), at(a0 + 2 * (a1 - a0) / 3), at(a1));
    }
    candidate.close_path();
    for (auto _ : state) benchmark::DoNotOptimize(brush::outline_deviation(reference, reference_segments, candidate));
}
BENCHMARK(BM_OutlineDeviation)->Unit(benchmark::kMillisecond);

const char* SHAPELY = R"PY(
import sys, time
from shapely.geometry import LineString
from shapely.ops import unary_union
lines = []
for row in open(sys.argv[1]).read().split(';'):
    v = [float(t) for t in row.split()]
    lines.append(LineString(list(zip(v[0::2], v[1::2]))))
for _ in range(5):
    start = time.perf_counter()
    unary_union([l.buffer(30, resolution=16) for l in lines])
    print(time.perf_counter() - start)
)PY";

void BM_InkShapely(benchmark::State& state) {
    const model::Layer l = strokes(static_cast<int>(state.range(0)));
    std::string rows;
    for (const auto& c : l.contours) {
        if (!rows.empty()) rows += ';';
        const auto flat = geom::flatten(c.path(), 0.25);
        for (const auto& el : flat.elements)
            if (el.kind != geom::PathEl::Kind::ClosePath) rows += fmt::format("{} {} ", el.p[0].x, el.p[0].y);
    }
    // The centre lines travel in a file: one argument may not exceed 128 KiB.
    char name[] = "/tmp/quillery-brush-bench-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0 || ::write(fd, rows.data(), rows.size()) != static_cast<ssize_t>(rows.size())) {
        state.SkipWithError("cannot write the centre lines");
        return;
    }
    ::close(fd);
    double best = 0;
    for (auto _ : state) {
        const auto seconds = bench::python_seconds(SHAPELY, {name});
        if (seconds.empty()) {
            ::unlink(name);
            state.SkipWithError("python3 with shapely did not run (install-deps.sh installs it)");
            return;
        }
        best = *std::min_element(seconds.begin(), seconds.end());
        state.SetIterationTime(best);
    }
    ::unlink(name);
    const double ours = our_seconds_per_layer[state.range(0)];
    if (ours > 0 && best > 0) state.counters["times_slower_than_shapely"] = ours / best;
}
BENCHMARK(BM_InkShapely)->Arg(4)->Arg(40)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillery
