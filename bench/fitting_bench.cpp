// Simplification of every glyph of a real font, at the filter's default tolerance (2 units) and
// at a coarse one: glyphs per second, and how many nodes the simplification removes on average.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/edit/edit.h"
#include "core/model/font.h"
#include "core/model/layer.h"
#include "support/outline_support.h"

namespace {

using namespace quillery;

std::vector<model::Layer> read_layers(const std::string& file) {
    std::vector<model::Layer> out;
    for (const auto& path : test::font_outlines(file)) {
        if (path.empty()) continue;
        model::Layer layer;
        layer.contours = model::Contour::from_path_elements(path.elements);
        out.push_back(std::move(layer));
    }
    return out;
}

const std::vector<model::Layer>& font_layers() {
    static const auto layers = read_layers(std::string(QUILLERY_CORPUS_DIR) + "/source-sans/SourceSans3-Regular.otf");
    return layers;
}

std::size_t node_count(const model::Layer& l) {
    std::size_t n = 0;
    for (const auto& c : l.contours) n += c.nodes.size();
    return n;
}

void BM_SimplifyFont(benchmark::State& state, double tolerance, bool keep_curves) {
    const auto& layers = font_layers();
    if (layers.empty()) {
        state.SkipWithError("corpus font missing");
        return;
    }
    std::size_t before = 0, after = 0;
    double glyph_share = 0.0;  // sum over glyphs of each glyph's share of nodes removed
    edit::SimplifyCounts total;
    for (auto _ : state) {
        before = after = 0;
        glyph_share = 0.0;
        total = {};
        for (const auto& original : layers) {
            model::Layer l = original;
            const auto c = edit::simplify_with(l, {}, keep_curves, tolerance);
            total.simplified += c.simplified;
            total.unchanged += c.unchanged;
            total.skipped += c.skipped;
            const std::size_t b = node_count(original), a = node_count(l);
            before += b;
            after += a;
            if (b > 0) glyph_share += (double(b) - double(a)) / double(b);
            benchmark::DoNotOptimize(l);
        }
    }
    state.counters["glyphs/s"] =
        benchmark::Counter(double(layers.size()), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["glyphs"] = double(layers.size());
    // Nodes removed over the whole font, and the mean of each glyph's own reduction.
    state.counters["node_reduction_%"] = before ? 100.0 * (double(before) - double(after)) / double(before) : 0.0;
    state.counters["mean_glyph_reduction_%"] = 100.0 * glyph_share / double(layers.size());
    state.counters["simplified"] = double(total.simplified);
    state.counters["unchanged"] = double(total.unchanged);
    state.counters["skipped"] = double(total.skipped);
}

BENCHMARK_CAPTURE(BM_SimplifyFont, tolerance_2, 2.0, false)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_SimplifyFont, tolerance_2_keep_curves, 2.0, true)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_SimplifyFont, tolerance_8, 8.0, false)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
