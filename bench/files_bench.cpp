// Reading and validating real font sources as text.
#include <benchmark/benchmark.h>

#include "core/files/files.h"

namespace {

void BM_ReadText_GlyphsSource(benchmark::State& state) {
    const std::filesystem::path path = std::string(QUILLERY_CORPUS_DIR) + "/signika/Signika.glyphs";
    for (auto _ : state) {
        auto text = quillery::files::read_text(path);
        if (!text) {
            state.SkipWithError("cannot read the corpus file");
            break;
        }
        state.SetBytesProcessed(state.bytes_processed() + static_cast<int64_t>(text->size()));
    }
}
BENCHMARK(BM_ReadText_GlyphsSource);

}  // namespace
