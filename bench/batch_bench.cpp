// Batch lines on every glyph of Signika against the same operations called directly on the
// same layers: the line runner's share (splitting, the guard's copy, the finishing steps)
// next to a light operation (correct) and a heavy one (overlap).
#include <string>

#include <benchmark/benchmark.h>

#include "core/batch/batch.h"
#include "core/edit/edit.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/open/open.h"

namespace {

using namespace quillery;

const model::Font& signika_or_empty() {
    static const model::Font font = [] {
        auto f = open::open_font(std::string(QUILLERY_CORPUS_DIR) + "/signika/Signika.glyphs");
        return f ? std::move(*f) : model::Font{};
    }();
    return font;
}

void BM_BatchLine(benchmark::State& state, const char* line) {
    const model::Font& font = signika_or_empty();
    if (font.glyphs.empty()) {
        state.SkipWithError("Signika is missing from the corpus");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        model::Font work = font;
        batch::BatchState s;
        batch::run(work, s, "select all", false);
        state.ResumeTiming();
        auto r = batch::run(work, s, line, false);
        benchmark::DoNotOptimize(r);
    }
}

void BM_DirectLoop(benchmark::State& state, bool overlap) {
    const model::Font& font = signika_or_empty();
    if (font.glyphs.empty()) {
        state.SkipWithError("Signika is missing from the corpus");
        return;
    }
    const std::string master = font.masters.front().id;
    for (auto _ : state) {
        state.PauseTiming();
        model::Font work = font;
        state.ResumeTiming();
        for (auto& g : work.glyphs)
            if (auto it = g.layers.find(master); it != g.layers.end()) {
                if (overlap)
                    edit::remove_overlap(it->second);
                else
                    edit::correct_directions(it->second);
            }
        benchmark::DoNotOptimize(work);
    }
}

BENCHMARK_CAPTURE(BM_BatchLine, correct, "correct")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DirectLoop, correct, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BatchLine, overlap, "overlap")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DirectLoop, overlap, true)->Unit(benchmark::kMillisecond);

}  // namespace
