// The collision scan of a master of Mulish and of Signika on one worker and on eight, with the
// pairs examined per second; and redrawing and zone measurement of a whole master.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdexcept>
#include <thread>

#include "core/collide/collide.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/open/open.h"
#include "core/progress/progress.h"
#include "core/redraw/redraw.h"

namespace {

using namespace quillery;

model::Font open_corpus(const char* relative) {
    const auto path = std::filesystem::path(QUILLERY_CORPUS_DIR) / relative;
    auto f = open::open_font(path);
    if (!f) throw std::runtime_error(f.error().message_in(false));
    return std::move(*f);
}

const model::Font& mulish_ufo() {
    static const model::Font font = open_corpus("mulish/ufo/Mulish.designspace");
    return font;
}

const model::Font& signika_glyphs() {
    static const model::Font font = open_corpus("signika/Signika.glyphs");
    return font;
}

void scan(benchmark::State& state, const model::Font& font) {
    const std::string m = font.masters[0].id;
    const collide::Workers workers{.count = static_cast<unsigned>(state.range(0)), .start = {}};
    std::uint64_t scanned = 0;
    for (auto _ : state) {
        const auto r = collide::scan_with(font, m, progress::none(), collide::ignore_batch, 0.0, workers);
        if (!r) throw std::runtime_error(r.error().text(true));
        scanned = r->scanned;
    }
    state.counters["pairs"] = static_cast<double>(scanned);
    state.counters["pairs_per_s"] =
        benchmark::Counter(static_cast<double>(scanned), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["cores"] = std::thread::hardware_concurrency();
}

void BM_ScanMulish(benchmark::State& state) { scan(state, mulish_ufo()); }
void BM_ScanSignika(benchmark::State& state) { scan(state, signika_glyphs()); }
BENCHMARK(BM_ScanMulish)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanSignika)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MeasureZonesMulish(benchmark::State& state) {
    const auto& font = mulish_ufo();
    for (auto _ : state) benchmark::DoNotOptimize(redraw::measure_zones(font, font.masters[0].id));
}
BENCHMARK(BM_MeasureZonesMulish)->Unit(benchmark::kMillisecond);

void BM_RedrawMasterMulish(benchmark::State& state) {
    const auto& font = mulish_ufo();
    const std::string m = font.masters[0].id;
    std::size_t contours = 0;
    for (auto _ : state) {
        contours = 0;
        for (const auto& glyph : font.glyphs) {
            const auto it = glyph.layers.find(m);
            if (it == glyph.layers.end()) continue;
            model::Layer layer = it->second;
            const auto s = redraw::redraw_layer(layer, {}, 4.5, font.info.upm);
            contours += s.redrawn + s.left + s.skipped;
        }
    }
    state.counters["contours"] = static_cast<double>(contours);
}
BENCHMARK(BM_RedrawMasterMulish)->Unit(benchmark::kMillisecond);

}  // namespace
