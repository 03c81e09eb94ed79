// Crossing Mulish with Signika: the whole crossed font (alternatives of every shared glyph on
// every core, then the font written in glyph order), and the automatic swap that follows it on
// the command line, and the Crossing view's first refresh of that font (every alternative made
// again, on every core, and sorted by strain). No peer does this; the numbers are reported for
// themselves.
#include <map>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>

#include "app/ui/cross/cross.h"
#include "core/model/font.h"
#include "core/morph/morph.h"
#include "core/open/open.h"

namespace {

using namespace quillery;

const model::Font& font(const char* relative) {
    static std::map<std::string, model::Font> cache;
    auto it = cache.find(relative);
    if (it == cache.end()) {
        auto f = open::open_font(std::string(QUILLERY_CORPUS_DIR) + "/" + relative);
        if (!f) throw std::runtime_error(f.error().message_in(false));
        it = cache.emplace(relative, std::move(*f)).first;
    }
    return it->second;
}

void BM_CrossFonts(benchmark::State& state) {
    const auto& a = font("mulish/Mulish.glyphs");
    const auto& b = font("signika/Signika.glyphs");
    for (auto _ : state) {
        auto r = morph::cross_fonts(a, b);
        benchmark::DoNotOptimize(r.crossed);
    }
}
BENCHMARK(BM_CrossFonts)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_AutoSwap(benchmark::State& state) {
    const auto crossed = morph::cross_fonts(font("mulish/Mulish.glyphs"), font("signika/Signika.glyphs")).font;
    for (auto _ : state) {
        model::Font f = crossed;
        benchmark::DoNotOptimize(morph::auto_swap(f, 0.075).swapped.size());
    }
}
BENCHMARK(BM_AutoSwap)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CrossingViewFirstRefresh(benchmark::State& state) {
    const auto crossed = morph::cross_fonts(font("mulish/Mulish.glyphs"), font("signika/Signika.glyphs")).font;
    for (auto _ : state) {
        ui::cross::CrossViewState view;
        ui::cross::rebuild(view, crossed.cross);
        benchmark::DoNotOptimize(view.entries.size());
    }
}
BENCHMARK(BM_CrossingViewFirstRefresh)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
