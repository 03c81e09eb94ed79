// The live preview of the filter dialog as the frame runs it after a parameter change: the
// previewed glyph's layer put back, filtered afresh and stored, on Mulish's glyph with the
// most nodes. Each iteration changes the parameter, so each one recomputes.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "app/app/filters.h"
#include "app/app_test_util.h"
#include "core/glyphs/glyphs.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"

namespace {

using namespace quillery;

struct FilterSession {
    test::HeadlessEnv env;
    test::HeadlessEnv::Made made = env.make();
    std::string glyph;
    std::size_t nodes = 0;

    FilterSession() {
        auto font = glyphs::import(std::string(QUILLERY_CORPUS_DIR) + "/mulish/Mulish.glyphs");
        if (!font) std::abort();
        app::App& app = *made.app;
        app.install_font(std::move(*font), std::nullopt);
        const model::Font& f = app.doc().font;
        for (const model::Glyph& g : f.glyphs) {
            auto it = g.layers.find(app.doc().master_id);
            if (it == g.layers.end()) continue;
            std::size_t n = 0;
            for (const model::Contour& c : it->second.contours) n += c.nodes.size();
            if (n > nodes) {
                nodes = n;
                glyph = g.name;
            }
        }
        app.doc().view = app::View::Edit;
        app.doc().edit_view.set_glyphs({glyph});
    }
};

void BM_PreviewRecompute(benchmark::State& state) {
    FilterSession s;
    app::App& app = *s.made.app;
    const auto kind = static_cast<ui::filters::FilterKind>(state.range(0));
    ui::filters::open_filter(app::filter_host(app), kind);
    ui::filters::filter_step(app::filter_host(app), std::nullopt);
    double step = 1;
    for (auto _ : state) {
        // A slider moved by one step: a new key, one recomputation from the unfiltered layer.
        app.filter_state.params.radius += step;
        app.filter_state.params.dx += step;
        app.filter_state.params.dy += step;
        step = -step;
        ui::filters::filter_step(app::filter_host(app), std::nullopt);
    }
    state.SetLabel(std::string(ui::filters::kind_title(true, kind)) + " · " + s.glyph + " · " +
                   std::to_string(s.nodes) + " nodes");
}
BENCHMARK(BM_PreviewRecompute)
    ->Arg(static_cast<int>(ui::filters::FilterKind::RoundCorners))
    ->Arg(static_cast<int>(ui::filters::FilterKind::Offset))
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("median", [](const std::vector<double>& v) {
        std::vector<double> s = v;
        std::nth_element(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(s.size() / 2), s.end());
        return s[s.size() / 2];
    });

// What Apply costs on the interface thread without the task: the filter on `n` glyphs of
// Signika, one after the other. The task threshold keeps this under about a tenth of a second.
void BM_FilterGlyphsInline(benchmark::State& state) {
    static const model::Font signika = [] {
        auto f = glyphs::import(std::string(QUILLERY_CORPUS_DIR) + "/signika/Signika.glyphs");
        if (!f) std::abort();
        return std::move(*f);
    }();
    const auto kind = static_cast<ui::filters::FilterKind>(state.range(0));
    const auto n = static_cast<std::size_t>(state.range(1));
    const std::string master = signika.masters.front().id;
    ui::filters::Params params;
    for (auto _ : state) {
        std::size_t done = 0;
        for (const model::Glyph& g : signika.glyphs) {
            if (done == n) break;
            auto it = g.layers.find(master);
            if (it == g.layers.end()) continue;
            model::Layer copy = it->second;
            ui::filters::apply_filter(kind, params, copy, std::nullopt, 2000, true);
            benchmark::DoNotOptimize(copy);
            ++done;
        }
    }
    state.SetLabel(std::string(ui::filters::kind_title(true, kind)) + " · " + std::to_string(n) + " glyphs");
}
BENCHMARK(BM_FilterGlyphsInline)
    ->Args({static_cast<int>(ui::filters::FilterKind::RoundCorners), static_cast<int>(ui::filters::filter_task_threshold)})
    ->Args({static_cast<int>(ui::filters::FilterKind::Offset), static_cast<int>(ui::filters::filter_task_threshold)})
    ->Unit(benchmark::kMillisecond);

}  // namespace
