// Project-file speed on a synthetic family of 5,000 glyphs in 4 masters: writing the text,
// reading it back (with the repairs that follow every load), saving to disk, and, for
// scale, a bare parse of the same bytes by simdjson.
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "core/project/project.h"

#ifdef QUILLERY_HAVE_SIMDJSON
#include <simdjson.h>
#endif

namespace {

using namespace quillery;

model::Font synthetic_family() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coord(-200, 900);
    std::uniform_int_distribution<int> whole(-200, 900);
    model::Font font;
    font.info.family = "Synthetic";
    font.axes = {{"wght", "Weight", 100, 400, 900, {}}, {"wdth", "Width", 75, 100, 125, {}}};
    font.masters.clear();
    const char* ids[] = {"m01", "m02", "m03", "m04"};
    for (int m = 0; m < 4; ++m) {
        model::Master master;
        master.id = ids[m];
        master.name = "Master " + std::to_string(m);
        master.location = {{"wght", 100.0 + 266.5 * m}, {"wdth", 75.0 + 12.5 * m}};
        for (int i = 0; i < 400; ++i)
            for (int j = 0; j < 5; ++j)
                master.kerning["g" + std::to_string(i * 7 % 5000)]["g" + std::to_string((i * 13 + j) % 5000)] =
                    -whole(rng) / 10;
        font.masters.push_back(master);
    }
    for (int g = 0; g < 5000; ++g) {
        auto glyph = model::Glyph::make("g" + std::to_string(g), static_cast<std::uint32_t>(0x4E00 + g));
        for (int m = 0; m < 4; ++m) {
            model::Layer layer;
            layer.width = 400 + whole(rng) / 2;
            for (int c = 0; c < 3; ++c) {
                model::Contour contour;
                contour.closed = true;
                for (int n = 0; n < 12; ++n) {
                    model::Node node;
                    // Most coordinates are whole units; some carry a fraction, as after a transform.
                    node.x = n % 5 == 0 ? coord(rng) : whole(rng);
                    node.y = whole(rng);
                    node.kind = n % 3 == 2 ? model::NodeKind::Curve : model::NodeKind::Off;
                    node.smooth = n % 6 == 2;
                    contour.nodes.push_back(node);
                }
                layer.contours.push_back(std::move(contour));
            }
            layer.anchors = {{"top", 250, 700}, {"bottom", 250, 0}};
            if (g % 10 == 0) layer.components = {{"g1", {1, 0, 0, 1, 100, 0}, false}};
            glyph.layers[ids[m]] = std::move(layer);
        }
        font.glyphs.push_back(std::move(glyph));
    }
    font.reindex();
    return font;
}

const model::Font& family() {
    static const model::Font font = synthetic_family();
    return font;
}

// Touches every page of the text once, so that no measurement pays for it.
const std::string& family_text() {
    static const std::string text = *project::to_json(family());
    return text;
}

void BM_Write(benchmark::State& state) {
    const auto& font = family();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto text = project::to_json(font);
        bytes = text->size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The writer alone into a buffer that is already there: the fresh 35 MB block that
// `to_json` returns each time costs page faults that no reader pays.
void BM_WriteIntoWarmBuffer(benchmark::State& state) {
    const auto& font = family();
    std::string text;
    project::write_font(text, font);
    for (auto _ : state) {
        text.clear();
        project::write_font(text, font);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_WriteIntoWarmBuffer)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_Read(benchmark::State& state) {
    const auto& text = family_text();
    for (auto _ : state) {
        auto font = project::from_json(text);
        if (!font) state.SkipWithError(font.error().c_str());
        benchmark::DoNotOptimize(font);
    }
    state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The reader alone, without the repairs and index building that follow it.
void BM_ReadRecordsOnly(benchmark::State& state) {
    const auto& text = family_text();
    for (auto _ : state) {
        auto font = json::read_document<model::Font>(text, project::read_font);
        benchmark::DoNotOptimize(font);
    }
    state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_ReadRecordsOnly)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_SaveToDisk(benchmark::State& state) {
    auto path = std::filesystem::temp_directory_path() / "quillery-bench.quillery";
    for (auto _ : state) {
        auto ok = project::save(family(), path);
        if (!ok) state.SkipWithError(ok.error().c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(family_text().size()) * state.iterations());
    std::filesystem::remove(path);
}
BENCHMARK(BM_SaveToDisk)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_LoadFromDisk(benchmark::State& state) {
    auto path = std::filesystem::temp_directory_path() / "quillery-bench-load.quillery";
    (void)project::save(family(), path);
    for (auto _ : state) {
        auto font = project::load(path);
        if (!font) state.SkipWithError(font.error().c_str());
        benchmark::DoNotOptimize(font);
    }
    state.SetBytesProcessed(static_cast<int64_t>(family_text().size()) * state.iterations());
    std::filesystem::remove(path);
}
BENCHMARK(BM_LoadFromDisk)->Unit(benchmark::kMillisecond)->MinTime(3.0);

#ifdef QUILLERY_HAVE_SIMDJSON
// A bare parse into simdjson's document: no model is built.
void BM_SimdjsonBareParse(benchmark::State& state) {
    const auto& text = family_text();
    simdjson::padded_string padded(text);
    simdjson::dom::parser parser;
    (void)parser.parse(padded);  // the parser sizes its buffers on the first document
    for (auto _ : state) {
        auto doc = parser.parse(padded);
        if (doc.error()) state.SkipWithError("simdjson failed");
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_SimdjsonBareParse)->Unit(benchmark::kMillisecond)->MinTime(3.0);
#endif

}  // namespace
