// Loading the Mulish designspace (three UFOs of 1,076 glyphs) with our reader, beside
// fontTools' ufoLib2 loading the same three UFOs completely.
//
// Recorded on 2026-12-19, before and after the property lists and whole glyph files were read
// by our own scanner (the XML library only for what it does not take), the font's info and lib
// read beside its other files and UFOs read side by side dividing the processors among their
// glyph-file threads (what is read is the same). Load average 6; the benchmark built on the code
// before and after, the two in turns, medians of 3 runs with the range:
//   BM_ReadUfos, eight cores (taskset 7-14): before 20.1 ms (19.4–20.7)  after 18.6 ms (16.8–19.0)
//   BM_ReadUfos, one core (taskset 11):      before 68 ms (64–97)        after 50 ms (48–51)
//   BM_ImportDesignspace, eight cores:       before 49.2 ms (44.1–51.6)  after 46.5 ms (45.3–46.7)
//   ufoLib2 loading the same UFOs (one run of 3): 1,197 ms, 64× our reading on eight cores.
//   Reading the three UFOs as a build does (no background layers, callgrind): 265 → 162
//   million instructions; on eight cores most of what remains is the system's (opening and
//   reading the files, threads, page faults).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/ufo/ufo.h"
#include "peer.h"

namespace {

const std::string DESIGNSPACE = std::string(QUILLERY_CORPUS_DIR) + "/mulish/ufo/Mulish.designspace";

void BM_ImportDesignspace(benchmark::State& state) {
    for (auto _ : state) {
        auto font = quillery::ufo::import_designspace(DESIGNSPACE);
        if (!font) {
            state.SkipWithError(font.error().message_in(false).c_str());
            return;
        }
        benchmark::DoNotOptimize(font->glyphs.size());
    }
}
BENCHMARK(BM_ImportDesignspace)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reading alone: the three UFOs read whole (every layer, as ufoLib2 loads them), side by
// side as a build reads its sources.
void BM_ReadUfos(benchmark::State& state) {
    const std::filesystem::path base = std::filesystem::path(DESIGNSPACE).parent_path();
    const std::vector<std::string> ufos = {(base / "Mulish-Black.ufo").string(), (base / "Mulish-Bold.ufo").string(),
                                           (base / "Mulish-ExtraLight.ufo").string()};
    std::vector<std::optional<std::expected<quillery::ufo::UfoFont, quillery::files::ReadError>>> read(ufos.size());
    for (auto _ : state) {
        {
            std::vector<std::jthread> readers;
            for (std::size_t i = 0; i < ufos.size(); ++i) readers.emplace_back([&, i] { read[i] = quillery::ufo::read_ufo(ufos[i]); });
        }
        for (const auto& r : read)
            if (!*r) {
                state.SkipWithError(r->error().message_in(false).c_str());
                return;
            }
        benchmark::DoNotOptimize(read);
        // What was read is freed outside the timing.
        state.PauseTiming();
        for (auto& r : read) r.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReadUfos)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportSources(benchmark::State& state) {
    auto font = quillery::ufo::import_designspace(DESIGNSPACE);
    if (!font) {
        state.SkipWithError(font.error().message_in(false).c_str());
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
const char* UFOLIB2_LOAD = R"(
import sys, os, time
from fontTools.designspaceLib import DesignSpaceDocument
import ufoLib2
t = time.perf_counter()
doc = DesignSpaceDocument.fromfile(sys.argv[1])
base = os.path.dirname(sys.argv[1])
fonts = [ufoLib2.Font.open(os.path.join(base, s.filename), lazy=False) for s in doc.sources]
print(time.perf_counter() - t)
)";

double ufolib2_seconds() {
    const std::vector<double> seconds = quillery::bench::python_seconds(UFOLIB2_LOAD, {DESIGNSPACE});
    return seconds.empty() ? -1 : seconds.front();
}

void BM_UfoLib2LoadsTheSameUfos(benchmark::State& state) {
    for (auto _ : state) {
        double seconds = ufolib2_seconds();
        if (seconds < 0) {
            state.SkipWithError("python3-ufolib2 is not available");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_UfoLib2LoadsTheSameUfos)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
