// Opening Mulish.glyphs and Signika.glyphs: our import beside glyphsLib reading the same
// file, glyphsLib timed inside Python so that interpreter start-up is not counted.
#include <algorithm>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/glyphs/glyphs.h"
#include "peer.h"

namespace {

const char* const kFiles[] = {"/mulish/Mulish.glyphs", "/signika/Signika.glyphs"};
const char* const kNames[] = {"Mulish", "Signika"};

std::string file_of(const benchmark::State& state) {
    return std::string(QUILLERY_CORPUS_DIR) + kFiles[state.range(0)];
}

// The second argument is the number of reading threads: 0 as the application opens a file (one
// per hardware thread), 1 the calling thread alone.
void BM_Import(benchmark::State& state) {
    const std::string file = file_of(state);
    const auto workers = static_cast<unsigned>(state.range(1));
    for (auto _ : state) {
        auto font = quillery::glyphs::import(file, workers);
        if (!font) state.SkipWithError(font.error().c_str());
        benchmark::DoNotOptimize(font);
    }
    state.SetLabel(kNames[state.range(0)]);
}
// Warm, as the peer's best of three is: the first open of a process pays for growing its heap.
BENCHMARK(BM_Import)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();

// glyphsLib measures itself (imports and interpreter start excluded) and prints the seconds
// of each of three opens; the file name travels as data.
const char* PEER = R"(
import sys, time
import glyphsLib
for _ in range(3):
    t = time.perf_counter()
    glyphsLib.GSFont(sys.argv[1])
    print(time.perf_counter() - t)
)";

std::vector<double> run_peer(const std::string& file) {
    return quillery::bench::python_seconds(PEER, {file});
}

void BM_GlyphsLib(benchmark::State& state) {
    const std::string file = file_of(state);
    for (auto _ : state) {
        const std::vector<double> seconds = run_peer(file);
        if (seconds.empty()) {
            state.SkipWithError("glyphsLib is not available");
            return;
        }
        // The fastest of the three opens: the first pays for warming the interpreter's caches.
        double best = seconds.front();
        for (double s : seconds) best = std::min(best, s);
        state.SetIterationTime(best);
    }
    state.SetLabel(kNames[state.range(0)]);
}
BENCHMARK(BM_GlyphsLib)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
