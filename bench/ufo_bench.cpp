// Loading the Mulish designspace (three UFOs of 1,076 glyphs) with our reader, beside
// fontTools' ufoLib2 loading the same three UFOs completely.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "core/ufo/ufo.h"
#include "peer.h"

namespace {

const std::string DESIGNSPACE = std::string(QUILLERY_CORPUS_DIR) + "/mulish/ufo/Mulish.designspace";

void BM_ImportDesignspace(benchmark::State& state) {
    for (auto _ : state) {
        auto font = quillery::ufo::import_designspace(DESIGNSPACE);
        if (!font) {
            state.SkipWithError(font.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(font->glyphs.size());
    }
}
BENCHMARK(BM_ImportDesignspace)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportSources(benchmark::State& state) {
    auto font = quillery::ufo::import_designspace(DESIGNSPACE);
    if (!font) {
        state.SkipWithError(font.error().c_str());
        return;
    }
    auto dir = std::filesystem::temp_directory_path() / ("ufo-bench-" + std::to_string(getpid()));
    for (auto _ : state) {
        auto path = quillery::ufo::export_sources(*font, dir.string(), false);
        benchmark::DoNotOptimize(path);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ExportSources)->Unit(benchmark::kMillisecond)->UseRealTime();

// ufoLib2 measures itself (interpreter start excluded) and prints the seconds.
const char* PEER = R"(
import sys, os, time
from fontTools.designspaceLib import DesignSpaceDocument
import ufoLib2
t = time.perf_counter()
doc = DesignSpaceDocument.fromfile(sys.argv[1])
base = os.path.dirname(sys.argv[1])
fonts = [ufoLib2.Font.open(os.path.join(base, s.filename), lazy=False) for s in doc.sources]
print(time.perf_counter() - t)
)";

double run_peer() {
    const std::vector<double> seconds = quillery::bench::python_seconds(PEER, {DESIGNSPACE});
    return seconds.empty() ? -1 : seconds.front();
}

void BM_UfoLib2LoadsTheSameUfos(benchmark::State& state) {
    for (auto _ : state) {
        double seconds = run_peer();
        if (seconds < 0) {
            state.SkipWithError("python3-ufolib2 is not available");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_UfoLib2LoadsTheSameUfos)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
