// Opening Mulish.glyphs: our import beside glyphsLib reading the same file.
#include <chrono>
#include <spawn.h>
#include <sys/wait.h>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "core/glyphs/glyphs.h"

namespace {

const std::string kFile = std::string(QUILLERY_CORPUS_DIR) + "/mulish/Mulish.glyphs";

void BM_ImportMulish(benchmark::State& state) {
    for (auto _ : state) {
        auto font = quillery::glyphs::import(kFile);
        if (!font) state.SkipWithError(font.error().c_str());
        benchmark::DoNotOptimize(font);
    }
}
BENCHMARK(BM_ImportMulish)->Unit(benchmark::kMillisecond);

// glyphsLib opening the same file, as a whole process.
void BM_GlyphsLibMulish(benchmark::State& state) {
    for (auto _ : state) {
        // Run by argv; the file name travels as data. Interpreter start-up is included.
        std::string script = "import sys, glyphsLib; glyphsLib.GSFont(sys.argv[1])";
        std::string py = "/usr/bin/python3", dash_c = "-c", file = kFile;
        char* argv[] = {py.data(), dash_c.data(), script.data(), file.data(), nullptr};
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        int status = 0;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, nullptr) != 0 || waitpid(pid, &status, 0) < 0 ||
            status != 0)
            state.SkipWithError("glyphsLib failed");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_GlyphsLibMulish)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
