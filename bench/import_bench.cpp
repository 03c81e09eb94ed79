// Importing font binaries (SourceSans3-Regular.ttf and .otf, the variable TTF) beside fontTools
// reading the same files completely (TTFont(lazy=False) and every table decompiled), the
// peer timed inside Python so that the interpreter's start is not counted.
#include <benchmark/benchmark.h>

#include <string>

#include "core/files/files.h"
#include "core/sfntimport/sfntimport.h"
#include "peer.h"

namespace {

const char* const fonts[] = {"SourceSans3-Regular.ttf", "SourceSans3-Regular.otf", "SourceSans3VF-Upright.ttf"};

std::string corpus(const char* name) { return std::string(QUILLERY_CORPUS_DIR) + "/source-sans/" + name; }

void BM_Import_Ours(benchmark::State& state) {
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
    }
}
BENCHMARK(BM_Import_Ours)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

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
