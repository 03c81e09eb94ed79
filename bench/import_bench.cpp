// Importing font binaries (SourceSans3-Regular.ttf and .otf, the variable TTF) beside fontTools
// reading the same files completely (TTFont(lazy=False) and every table decompiled), the
// peer timed inside Python so that the interpreter's start is not counted.
//
// Figures, TTF / OTF / VF, medians of 3 (spread within 0.1-1.4 ms unless said):
// 2026-12-19, before the import's stages ran at the same time (the font freed on the clock):
//   one core 22.5-23.5 / 15.2-15.7 / 47.6-48.2 ms; six shared cores 19.5-20.2 / 13.5-14.3 /
//   42.9-43.3 ms; 122.4 / 118.2 / 278.5 M instructions per import.
// 2026-12-19, after (stages, outline runs, substitution lookups, the check's parse and the
//   masters' kerning on several threads; composites drawn without the contours their
//   components replace; the font freed off the clock): one core 13.7-14.3 / 13.8-14.6 /
//   27.6-29.8 ms (14.1-15.1 / 15.1-17.0 / 30.1-33.1 with the freeing); six shared cores
//   7.9-10.2 / 8.3-9.5 / 12.5-13.4 ms (8.7-10.9 / 9.6-12.4 / 14.8-17.7 with the freeing),
//   fontTools 172 / 143 / 474 ms in the same run (17× / 15× / 37×); 115.8 / 118.6 / 256.6 M
//   instructions per import on one thread.
#include <benchmark/benchmark.h>

#include <string>

#include "core/files/files.h"
#include "core/sfntimport/sfntimport.h"
#include "peer.h"

namespace {

const char* const fonts[] = {"SourceSans3-Regular.ttf", "SourceSans3-Regular.otf", "SourceSans3VF-Upright.ttf"};

std::string corpus(const char* name) { return std::string(QUILLERY_CORPUS_DIR) + "/source-sans/" + name; }

// The import alone, as the peer's clock sees its reading: the font made is freed outside the
// clock (fontTools frees its objects after its clock stops). `with_teardown` keeps the freeing
// on the clock.
void import_font(benchmark::State& state, bool with_teardown) {
    const auto bytes = quillery::files::read_bytes(corpus(fonts[state.range(0)]));
    if (!bytes) {
        state.SkipWithError("corpus font missing");
        return;
    }
    const std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
    state.SetLabel(fonts[state.range(0)]);
    for (auto _ : state) {
        auto font = quillery::sfntimport::import(span);
        if (!font) {
            state.SkipWithError(font.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(font->glyphs.size());
        if (with_teardown) continue;
        state.PauseTiming();
        font = std::unexpected(std::string());
        state.ResumeTiming();
    }
}

void BM_Import_Ours(benchmark::State& state) { import_font(state, false); }
BENCHMARK(BM_Import_Ours)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Import_OursWithTeardown(benchmark::State& state) { import_font(state, true); }
BENCHMARK(BM_Import_OursWithTeardown)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

const char* PEER = R"(
import sys, time
from fontTools.ttLib import TTFont
t = time.perf_counter()
f = TTFont(sys.argv[1], lazy=False)
f.ensureDecompiled()
print(time.perf_counter() - t)
)";

double run_peer(const std::string& path) {
    const std::vector<double> seconds = quillery::bench::python_seconds(PEER, {path});
    return seconds.empty() ? -1 : seconds.front();
}

void BM_Import_FontTools(benchmark::State& state) {
    state.SetLabel(fonts[state.range(0)]);
    for (auto _ : state) {
        const double seconds = run_peer(corpus(fonts[state.range(0)]));
        if (seconds < 0) {
            state.SkipWithError("python3-fonttools is not available");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_Import_FontTools)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
