// Automatic kerning, group proposal and automatic spacing on a master of Mulish; the first two
// on one worker and on scoped workers (one per hardware thread, at most 8).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <thread>

#include "core/autokern/autokern.h"
#include "core/automate/automate.h"
#include "core/kern/kern.h"
#include "core/model/font.h"
#include "core/open/open.h"
#include "core/progress/progress.h"
#include "core/threads/threads.h"

namespace {

using namespace quillery;

const model::Font& mulish_opened() {
    static const model::Font font = [] {
        const auto path = std::filesystem::path(QUILLERY_CORPUS_DIR) / "mulish/ufo/Mulish.designspace";
        auto f = open::open_font(path);
        if (!f) throw std::runtime_error(f.error().message_in(false));
        return std::move(*f);
    }();
    return font;
}

void workers_arg(benchmark::internal::Benchmark* b) {
    b->Arg(1)->Arg(static_cast<int>(threads::worker_count(0)))->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_AutoKernAllLetters(benchmark::State& state) {
    const auto& font = mulish_opened();
    const std::string m = font.masters[0].id;
    autokern::AutoKernParams p;
    p.all_letters = true;
    p.replace = true;
    std::uint64_t measured = 0;
    for (auto _ : state) {
        state.PauseTiming();
        model::Font copy = font;
        copy.master_mut(m)->kerning.clear();
        state.ResumeTiming();
        measured = autokern::auto_kern_p(copy, m, p, progress::none(), static_cast<unsigned>(state.range(0))).measured;
    }
    state.counters["pairs"] = static_cast<double>(measured);
    state.counters["cores"] = std::thread::hardware_concurrency();
}
BENCHMARK(BM_AutoKernAllLetters)->Apply(workers_arg);

void BM_ProposeGroups(benchmark::State& state) {
    const auto& font = mulish_opened();
    const std::string m = font.masters[0].id;
    std::size_t groups = 0;
    for (auto _ : state)
        groups = kern::propose_groups_p(font, m, 0.1, progress::none(), static_cast<unsigned>(state.range(0))).size();
    state.counters["groups"] = static_cast<double>(groups);
    state.counters["cores"] = std::thread::hardware_concurrency();
}
BENCHMARK(BM_ProposeGroups)->Apply(workers_arg);

void BM_AutoSpace(benchmark::State& state) {
    const auto& font = mulish_opened();
    const std::string m = font.masters[0].id;
    std::size_t spaced = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        model::Font copy = font;
        // Parameters that differ in the last bits each round keep the memo from answering.
        const automate::SpacingParams params{60.0 + 1e-9 * ++round, 15};
        state.ResumeTiming();
        spaced = automate::auto_space_p(copy, m, {}, params, true, progress::none());
    }
    state.counters["glyphs"] = static_cast<double>(spaced);
}
BENCHMARK(BM_AutoSpace)->Unit(benchmark::kMillisecond);

}  // namespace
