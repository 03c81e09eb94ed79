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
// 2026-12-19, before the substitutions' code was checked in parts (taskset -c 7-14, load 2-8,
//   medians of 3 runs of 3, their spread): eight shared cores 14.3 (11.0-14.7) / 14.1
//   (14.0-14.9) / 20.3 (17.9-20.5) ms, fontTools 262 / 198 / 629 ms in the same runs (18× / 14×
//   / 31×); one core 21.8 (21.1-21.9) / 14.9 (14.0-23.1) / 32.4 (31.7-45.8) ms; 115.8 / 118.6 /
//   256.6 M instructions per import on one thread.
// 2026-12-19, after (each lookup's block checked alone by the thread that translates it, the
//   feature blocks after stand-ins of the lookups, the whole code again only when a part has an
//   error; the font's finishing beside the substitutions, without indexing the glyphs again,
//   the component cycles looked for by glyph index and the kerning made apart and joined after
//   it): eight shared cores 5.84 (5.73-7.33) / 6.16 (6.12-9.03) / 12.5 (11.9-17.0) ms,
//   fontTools 254 / 203 / 611 ms in the same runs (43× / 33× / 49×); one core 13.3 (12.7-18.6) /
//   14.1 (14.1-20.5) / 30.1 (26.4-41.1) ms; 113.1 / 116.8 / 254.5 M instructions per import.
//   Threads started for small steps (the glyph names, the kerning's parts) cost more than they
//   saved here: those steps stay on one thread.
#include <benchmark/benchmark.h>

#include <string>

#include "core/files/files.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/sfntimport/sfntimport.h"
#include "peer.h"

namespace {

const char* const source_sans_fonts[] = {"SourceSans3-Regular.ttf", "SourceSans3-Regular.otf", "SourceSans3VF-Upright.ttf"};

std::string source_sans(const char* name) { return std::string(QUILLERY_CORPUS_DIR) + "/source-sans/" + name; }

// The import alone, as the peer's clock sees its reading: the font made is freed outside the
// clock (fontTools frees its objects after its clock stops). `with_teardown` keeps the freeing
// on the clock.
void import_font(benchmark::State& state, bool with_teardown) {
    const auto bytes = quillery::files::read_bytes(source_sans(source_sans_fonts[state.range(0)]));
    if (!bytes) {
        state.SkipWithError("corpus font missing");
        return;
    }
    const std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
    state.SetLabel(source_sans_fonts[state.range(0)]);
    for (auto _ : state) {
        auto font = quillery::sfntimport::import(span);
        if (!font) {
            state.SkipWithError(font.error().message_in(false).c_str());
            return;
        }
        benchmark::DoNotOptimize(font->glyphs.size());
        if (with_teardown) continue;
        state.PauseTiming();
        font = std::unexpected(quillery::files::ReadError{});
        state.ResumeTiming();
    }
}

void BM_Import_Ours(benchmark::State& state) { import_font(state, false); }
BENCHMARK(BM_Import_Ours)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Import_OursWithTeardown(benchmark::State& state) { import_font(state, true); }
BENCHMARK(BM_Import_OursWithTeardown)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

const char* FONTTOOLS_READ = R"(
import sys, time
from fontTools.ttLib import TTFont
t = time.perf_counter()
f = TTFont(sys.argv[1], lazy=False)
f.ensureDecompiled()
print(time.perf_counter() - t)
)";

double fonttools_seconds(const std::string& path) {
    const std::vector<double> seconds = quillery::bench::python_seconds(FONTTOOLS_READ, {path});
    return seconds.empty() ? -1 : seconds.front();
}

void BM_Import_FontTools(benchmark::State& state) {
    state.SetLabel(source_sans_fonts[state.range(0)]);
    for (auto _ : state) {
        const double seconds = fonttools_seconds(source_sans(source_sans_fonts[state.range(0)]));
        if (seconds < 0) {
            state.SkipWithError("python3-fonttools is not available");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_Import_FontTools)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
