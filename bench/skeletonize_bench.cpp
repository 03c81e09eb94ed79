// Skeletonising: the thinning of 200-pixel glyph masks of Mulish Bold against scikit-image's
// skeletonize on the same masks (the peer times itself inside Python; the counter
// "times_slower_than_skimage" is our time over the peer's), and the whole master skeletonised
// with 1 and with 8 workers, whose times give the speed-up.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "core/brush/brush.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/open/open.h"
#include "core/skeletonize/skeletonize.h"
#include "core/threads/threads.h"
#include "peer.h"

namespace quillery {
namespace {

// The benchmarks share one lazily opened font: its Bold master supplies either raster masks for
// the two thinning runs or whole layers for the multi-threaded run. Each thinning run rebuilds the
// same masks, and the first leaves its best time in a global that the second divides by its own,
// so the ratio needs both in one process, in the order they are registered. Missing input comes
// back as null or an empty list, which the benchmarks turn into a skip.
const model::Font* mulish_or_none() {
    // Initialised once, on the first call; a failed open is kept too and is not tried again.
    static const std::optional<model::Font> font = []() -> std::optional<model::Font> {
        const std::filesystem::path file = std::filesystem::path(QUILLERY_CORPUS_DIR) / "mulish" / "Mulish.glyphs";
        auto opened = open::open_font(file.string());
        if (!opened) return std::nullopt;
        return std::move(*opened);
    }();
    return font ? &*font : nullptr;
}

// The result points into `font.masters`, so it lives only as long as the font; null when no master
// has exactly this name.
const model::Master* bold(const model::Font& font) {
    for (const auto& m : font.masters)
        if (m.name == "Bold") return &m;
    return nullptr;
}

// The glyphs' closed masks at the job's raster, as the stroke extraction sees them.
std::vector<skeletonize::Mask> masks() {
    std::vector<skeletonize::Mask> out;
    const model::Font* font = mulish_or_none();
    if (!font || !bold(*font)) return out;
    const model::Master& m = *bold(*font);
    const double s = skeletonize::raster_scale(m.ascender, m.descender);
    for (const char* name : {"a", "e", "g", "n", "o", "s", "H", "R", "M", "W", "ampersand", "at"}) {
        const model::Glyph* g = font->glyph(name);
        // A glyph without a Bold layer is left out, so there may be fewer masks than names; the
        // "masks" counter shows how many were thinned.
        if (!g || !g->layers.contains(m.id)) continue;
        const geom::BezPath outline = g->layers.at(m.id).outline();
        const geom::Rect box = geom::bbox(outline);
        // `s` is pixels per font unit, so 2 / s is a margin of two pixels on each side. At s = 0.2
        // a box 500 units wide gets 10 units either side, and (500 + 20) × 0.2 = 104 columns.
        const double origin_x = box.x0 - 2 / s, top = box.y1 + 2 / s;
        const auto w = static_cast<std::size_t>(std::ceil((box.width() + 4 / s) * s));
        const auto h = static_cast<std::size_t>(std::ceil((box.height() + 4 / s) * s));
        std::vector<double> ys(h);
        // Rows run from the top down, each sampled at its pixel's centre: at s = 0.2 the first
        // lies 2.5 units below `top`.
        for (std::size_t i = 0; i < h; ++i) ys[i] = top - (static_cast<double>(i) + 0.5) / s;
        out.push_back({w, h, skeletonize::scanline_mask(outline, w, ys, origin_x, s)});
    }
    return out;
}

// Seconds of the best round over all masks; 0 means that `BM_Thin` has not finished in this
// process.
double our_thinning_seconds = 0;

void BM_Thin(benchmark::State& state) {
    const auto all = masks();
    if (all.empty()) {
        state.SkipWithError("Mulish is not in the corpus");
        return;
    }
    double best = 1e9;
    for (auto _ : state) {
        // Five rounds with the fastest kept, as on the Python side, so that both figures are
        // minima of equally many tries.
        for (int round = 0; round < 5; ++round) {
            const auto start = std::chrono::steady_clock::now();
            for (const auto& m : all) {
                // Thinning works in place, so every round needs a fresh copy; the copying falls
                // inside the measured time.
                skeletonize::Mask copy = m;
                skeletonize::thin(copy);
                benchmark::DoNotOptimize(copy.data.data());
            }
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        state.SetIterationTime(best);
    }
    our_thinning_seconds = best;
    state.counters["masks"] = static_cast<double>(all.size());
}
BENCHMARK(BM_Thin)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Reads blocks separated by ';' with one row of 0s and 1s per line, and drops the empty block
// after the last ';'. Parsing ends before the clock starts.
const char* SKIMAGE = R"PY(
import sys, time
import numpy as np
from skimage.morphology import skeletonize
masks = []
for block in open(sys.argv[1]).read().split(';'):
    rows = block.split()
    if rows:
        masks.append(np.array([[c == '1' for c in r] for r in rows], dtype=bool))
for _ in range(5):
    start = time.perf_counter()
    for m in masks:
        skeletonize(m)
    print(time.perf_counter() - start)
)PY";

void BM_ThinSkimage(benchmark::State& state) {
    const auto all = masks();
    if (all.empty()) {
        state.SkipWithError("Mulish is not in the corpus");
        return;
    }
    std::string text;
    for (const auto& m : all) {
        for (std::size_t y = 0; y < m.height; ++y) {
            for (std::size_t x = 0; x < m.width; ++x) text.push_back(m.data[x + m.width * y] ? '1' : '0');
            text.push_back('\n');
        }
        text.push_back(';');
    }
    // `mkstemp` overwrites the X's with the name it chose, so this must be a writable array;
    // afterwards it holds the path handed to the script.
    char name[] = "/tmp/quillery-skeleton-bench-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        state.SkipWithError("cannot write the masks");
        return;
    }
    ::close(fd);
    double best = 0;
    for (auto _ : state) {
        const auto seconds = bench::python_seconds(SKIMAGE, {name});
        if (seconds.empty()) {
            ::unlink(name);
            state.SkipWithError("python3 with scikit-image did not run (install-deps.sh installs it)");
            return;
        }
        best = *std::min_element(seconds.begin(), seconds.end());
        state.SetIterationTime(best);
    }
    ::unlink(name);
    // Left out when `BM_Thin` was filtered away or skipped. For example, 0.030 s here against
    // 0.010 s there gives 3.
    if (our_thinning_seconds > 0 && best > 0) state.counters["times_slower_than_skimage"] = our_thinning_seconds / best;
}
BENCHMARK(BM_ThinSkimage)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The whole Bold master: both passes, spread over `workers` threads (the first argument), in
// Editable, Faithful or Exact mode (the second, 0 to 2), as the corpus test skeletonises it.
void BM_WholeMaster(benchmark::State& state) {
    const model::Font* font = mulish_or_none();
    if (!font || !bold(*font)) {
        state.SkipWithError("Mulish is not in the corpus");
        return;
    }
    // Inked layers are outlined through the brush's inking, as in the program.
    brush::install_inker();
    const model::Master& m = *bold(*font);
    const double s = skeletonize::raster_scale(m.ascender, m.descender);
    std::vector<model::Layer> layers;
    for (const auto& g : font->glyphs)
        if (auto it = g.layers.find(m.id); it != g.layers.end() && !it->second.contours.empty())
            layers.push_back(it->second);
    const auto params = skeletonize::preset(static_cast<skeletonize::Mode>(state.range(1)));
    const threads::Spread spread{static_cast<unsigned>(state.range(0)), 1, 1};
    for (auto _ : state) {
        // One slot per layer, sized beforehand, so the workers write to separate elements and need
        // no lock.
        std::vector<std::vector<skeletonize::SkeletonStroke>> strokes(layers.size());
        threads::parallel_for(layers.size(), [&](std::size_t i) { strokes[i] = skeletonize::layer_strokes(layers[i], params, s); }, spread);
        // The brush is derived from the strokes of all layers, so the first pass must be complete
        // before this, and the second cannot start until it is known.
        const model::Brush brush = skeletonize::brush_from_widths(strokes);
        // The second pass changes its layers, so each iteration works on a copy and `layers` stays
        // as the input.
        std::vector<model::Layer> out = layers;
        threads::parallel_for(out.size(), [&](std::size_t i) { skeletonize::apply_to_layer(out[i], strokes[i], brush, params); }, spread);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["layers"] = static_cast<double>(layers.size());
}
// The first two rows differ only in workers, and their real times give the speed-up; the other
// modes run on one worker.
BENCHMARK(BM_WholeMaster)
    ->Args({1, 0})
    ->Args({8, 0})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillery
