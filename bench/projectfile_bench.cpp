// Project-file speed on a synthetic family of 5,000 glyphs in 4 masters: writing the text,
// reading it back (with the repairs that follow every load), saving to disk, and, for
// scale, a bare parse of the same bytes by simdjson.
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "bench_family.h"
#include "core/model/font.h"
#include "core/project/project.h"

#ifdef QUILLERY_HAVE_SIMDJSON
#include <simdjson.h>
#endif

namespace {

using namespace quillery;

using bench::synthetic_family;

const model::Font& saved_family() {
    static const model::Font font = synthetic_family();
    return font;
}

// Touches every page of the text once, so that no measurement pays for it.
const std::string& family_text() {
    static const std::string text = *project::to_json(saved_family());
    return text;
}

void BM_Write(benchmark::State& state) {
    const auto& font = saved_family();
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
    const auto& font = saved_family();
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
        if (!font) state.SkipWithError(font.error().message_in(false).c_str());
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

// Named after the process, so that two runs at once do not write over each other's file.
std::filesystem::path temp_project(const char* stem) {
    return std::filesystem::temp_directory_path() / (std::string(stem) + "-" + std::to_string(::getpid()) + ".quillery");
}

void BM_SaveToDisk(benchmark::State& state) {
    auto path = temp_project("quillery-bench");
    for (auto _ : state) {
        auto ok = project::save(saved_family(), path);
        if (!ok) state.SkipWithError(ok.error().detail.c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(family_text().size()) * state.iterations());
    std::filesystem::remove(path);
}
BENCHMARK(BM_SaveToDisk)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_LoadFromDisk(benchmark::State& state) {
    auto path = temp_project("quillery-bench-load");
    (void)project::save(saved_family(), path);
    for (auto _ : state) {
        auto font = project::load(path);
        if (!font) state.SkipWithError(font.error().message_in(false).c_str());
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
