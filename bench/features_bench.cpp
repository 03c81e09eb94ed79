// Rebuilding the feature text of Mulish with automatic features on: this runs after every change
// of the font, so its median is the figure that matters.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "core/features/features.h"
#include "core/model/font.h"
#include "core/ufo/ufo.h"

namespace {

using namespace quillery;

model::Font mulish_auto_features() {
    auto f = ufo::import_designspace(std::string(QUILLERY_CORPUS_DIR) + "/mulish/ufo/Mulish.designspace");
    if (!f) throw std::runtime_error(f.error().message_in(false));
    f->auto_features = true;
    return *f;
}

void BM_RegenerateMulish(benchmark::State& state) {
    model::Font font = mulish_auto_features();
    for (auto _ : state) {
        features::regenerate(font);
        benchmark::DoNotOptimize(font.features.data());
    }
    state.counters["bytes"] = static_cast<double>(font.features.size());
}
BENCHMARK(BM_RegenerateMulish)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
