// Glyph-name lookups: the add-glyphs box, imports and the collision scan call these in loops.
#include <benchmark/benchmark.h>

#include "core/glyphdata/glyphdata.h"

namespace {

using namespace quillery;

void BM_NameForRepertoire(benchmark::State& state) {
    const auto& chars = glyphdata::repertoire();
    for (auto _ : state)
        for (std::uint32_t c : chars) benchmark::DoNotOptimize(glyphdata::name_for_char(c));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(chars.size()));
}
BENCHMARK(BM_NameForRepertoire);

void BM_CharForName(benchmark::State& state) {
    const char* names[] = {"a", "eacute", "Iishort-cy", "uni1F00", "u1F600", "eacute.sc", "f_i", "notaname"};
    for (auto _ : state)
        for (const char* name : names) benchmark::DoNotOptimize(glyphdata::char_for_name(name));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::size(names)));
}
BENCHMARK(BM_CharForName);

void BM_SuggestNames(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(glyphdata::suggest_names("cy", 6));
}
BENCHMARK(BM_SuggestNames);

void BM_ParseLatinRange(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(glyphdata::parse_request("a-z A-Z 0-9 U+00E9 eacute f_i a.sc"));
}
BENCHMARK(BM_ParseLatinRange);

}  // namespace
