// Opening Mulish.glyphs and Signika.glyphs: our import beside glyphsLib reading the same
// file, glyphsLib timed inside Python so that interpreter start-up is not counted.
//
// Recorded on 2026-12-19 (15 cores shared with other builds and benchmarks, load average 11 to
// 14, so real times are stretched and noisy), the import before and after lists of plain
// numbers and words were read in one go, the glyph list was read one element at a time on one
// thread too, the list was split with wider instructions, alignment flags were read in place
// and the finishing step stopped looking again at aligned components the import had just
// looked at (the same project texts), medians of 3 with the range, two rounds in the same run:
//   BM_Import, one worker, pinned to one core
//     Mulish    before  12.1 ms (11.5 to 16.2), 18.6 (16.1 to 20.1)   after  9.98 ms (8.84 to 10.1), 17.3 (14.5 to 17.6)
//     Signika   before  33.3 ms (30.0 to 43.0), 42.4 (39.8 to 48.4)   after  26.6 ms (22.2 to 28.0), 33.5 (29.7 to 38.8)
//   BM_Import, default workers, on 6 cores other benchmarks also ran on
//     Mulish    before  8.86 ms (8.50 to 9.94), 10.5 (7.60 to 10.9)   after  8.19 ms (5.30 to 9.16), 8.51 (6.67 to 9.51)
//     Signika   before  21.9 ms (19.9 to 22.0), 21.3 (15.5 to 23.4)   after  20.5 ms (17.3 to 21.2), 16.1 (15.8 to 21.1)
//   BM_GlyphsLib    Mulish 671 ms, Signika 1720 ms
// Instructions of one open and the font's destruction, one worker (callgrind): Mulish 101.8 M
// before, 97.8 M after; Signika 252.8 M before, 216.3 M after. With default workers what stays
// on the calling thread is mostly outside the import: for Signika (Mulish) the finishing step's
// repair walk, index and cycle search 4.1 ms (1.6), the font's destruction 3.4 ms (1.6), the
// split of the glyph list 0.8 ms (0.4), the feature code and index 0.7 ms (0.4), against 6.6 ms
// (3.4) for the glyphs themselves on 6 threads.
#include <algorithm>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/glyphs/glyphs.h"
#include "core/model/font.h"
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
        if (!font) state.SkipWithError(font.error().message_in(false).c_str());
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
const char* GLYPHSLIB_OPENS = R"(
import sys, time
import glyphsLib
for _ in range(3):
    t = time.perf_counter()
    glyphsLib.GSFont(sys.argv[1])
    print(time.perf_counter() - t)
)";

std::vector<double> glyphslib_seconds(const std::string& file) {
    return quillery::bench::python_seconds(GLYPHSLIB_OPENS, {file});
}

void BM_GlyphsLib(benchmark::State& state) {
    const std::string file = file_of(state);
    for (auto _ : state) {
        const std::vector<double> seconds = glyphslib_seconds(file);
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
