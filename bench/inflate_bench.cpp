// The exact distance transform of the Inflate model on a 2,000 × 2,000 mask against SciPy's
// `ndimage.distance_transform_edt` on the same mask (the goal: at most 1.5 times its time), the
// Inflate model on drawn glyphs of Mulish, and a liquid outline of a drawn glyph. The peer times itself inside Python; the counter
// "times_slower_than_scipy" is our time over the peer's.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/edit/edit.h"
#include "core/generative/generative.h"
#include "core/inflate/inflate.h"
#include "core/liquid/liquid.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/open/open.h"
#include "peer.h"

namespace quillery {
namespace {

constexpr std::size_t side = 2000;

// Discs and bars spread over the mask, deterministic: ink in about a third of it.
std::vector<std::uint8_t> mask() {
    std::vector<std::uint8_t> m(side * side, 0);
    unsigned seed = 777;
    auto next = [&seed](unsigned range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<std::size_t>((seed >> 8) % range);
    };
    for (int k = 0; k < 400; ++k) {
        const std::size_t cx = next(side), cy = next(side), r = 5 + next(45);
        for (std::size_t y = cy > r ? cy - r : 0; y < std::min(side, cy + r); ++y)
            for (std::size_t x = cx > r ? cx - r : 0; x < std::min(side, cx + r); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) m[y * side + x] = 1;
    }
    return m;
}

double ours_seconds = 0;

void BM_DistanceTransform(benchmark::State& state) {
    const auto m = mask();
    double best = 1e9;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(inflate::distance_transform(side, side, m));
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    ours_seconds = best;
}
BENCHMARK(BM_DistanceTransform)->Iterations(5)->Unit(benchmark::kMillisecond);

const char* SCIPY = R"PY(
import sys, time
import numpy as np
from scipy import ndimage
m = np.fromfile(sys.argv[1], dtype=np.uint8).reshape(2000, 2000)
for _ in range(5):
    start = time.perf_counter()
    ndimage.distance_transform_edt(m == 0)
    print(time.perf_counter() - start)
)PY";

void BM_DistanceTransformScipy(benchmark::State& state) {
    const auto m = mask();
    char name[] = "/tmp/quillery-inflate-bench-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0 || ::write(fd, m.data(), m.size()) != static_cast<ssize_t>(m.size())) {
        state.SkipWithError("cannot write the mask");
        return;
    }
    ::close(fd);
    double best = 0;
    for (auto _ : state) {
        const auto seconds = bench::python_seconds(SCIPY, {name});
        if (seconds.empty()) {
            ::unlink(name);
            state.SkipWithError("python3 with scipy did not run (install-deps.sh installs it)");
            return;
        }
        best = *std::min_element(seconds.begin(), seconds.end());
        state.SetIterationTime(best);
    }
    ::unlink(name);
    if (ours_seconds > 0 && best > 0) state.counters["times_slower_than_scipy"] = ours_seconds / best;
}
BENCHMARK(BM_DistanceTransformScipy)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Every 32nd glyph of Mulish's default master, united as the Inflate style receives it: the
// default model on each, one after the other, on one thread.
void BM_InflateMulishGlyphs(benchmark::State& state) {
    const auto font = open::open_font(std::string(QUILLERY_CORPUS_DIR) + "/mulish/Mulish.glyphs");
    if (!font) {
        state.SkipWithError("Mulish is missing from the corpus");
        return;
    }
    const std::string master = font->default_master().id;
    std::vector<std::vector<model::Contour>> outlines;
    for (std::size_t i = 0; i < font->glyphs.size(); i += 32) {
        auto united = edit::boolean_contours(generative::source_contours(*font, i, master, false), {}, geom::BoolOp::Union);
        if (united && !united->empty()) outlines.push_back(std::move(*united));
    }
    const inflate::InflateModel model;
    for (auto _ : state)
        for (const auto& outline : outlines) benchmark::DoNotOptimize(inflate::inflate(outline, model));
    state.counters["glyphs"] = static_cast<double>(outlines.size());
}
BENCHMARK(BM_InflateMulishGlyphs)->Iterations(3)->Unit(benchmark::kMillisecond);

// A drawn glyph: three strokes of 40 nodes each, as the Liquid canvas lays them.
void BM_LiquidOutline(benchmark::State& state) {
    std::vector<model::LiquidStroke> strokes;
    for (int s = 0; s < 3; ++s) {
        model::LiquidStroke stroke;
        for (int k = 0; k < 40; ++k)
            stroke.nodes.push_back({100.0 + 10.0 * k + 50.0 * s, 100.0 + 200.0 * s + 80.0 * std::sin(k * 0.2), 30.0 + 10.0 * std::cos(k * 0.3)});
        strokes.push_back(stroke);
    }
    const model::LiquidStyle style;
    for (auto _ : state) benchmark::DoNotOptimize(liquid::build_with(strokes, {}, style, 0));
}
BENCHMARK(BM_LiquidOutline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillery
