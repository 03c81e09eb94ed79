// Scripts over a whole font against ufoLib2 doing the same on the same glyphs, measured in the
// same run: the Scripts window's API help example (the layer of every glyph in the first
// master) and a width set on every glyph of every master, on Signika. The peer holds the
// exported UFOs in memory and times only its loops. Each script runs on a copy of a font the
// caller keeps (the copy is timed) and on a font the run takes over; the empty script
// measures the set-up alone.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/ui/scripts/scripts.h"
#include "core/lua/handover.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/open/open.h"
#include "core/ufo/ufo.h"
#include "peer.h"

namespace {

using namespace quillery;
namespace fs = std::filesystem;

const model::Font& signika() {
    static const model::Font font = [] {
        auto f = open::open_font(std::string(QUILLERY_CORPUS_DIR) + "/signika/Signika.glyphs");
        return f ? std::move(*f) : model::Font{};
    }();
    return font;
}

const std::string& exported_designspace() {
    static const std::string path = [] {
        const fs::path folder = fs::temp_directory_path() / ("quillery-lua-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        auto written = ufo::export_sources(signika(), folder.string(), false);
        return written ? *written : std::string();
    }();
    return path;
}

const char* set_width_script = R"lua(
for _, m in ipairs(font.masters) do
  for _, name in ipairs(font.glyphs) do set_width(name, m.id, 600) end
end
)lua";

// Times, per run, reading every contour point of every glyph of the first source, then
// setting the width of every glyph of every source.
const char* PEER = R"(
import sys, os, time, ufoLib2
from fontTools.designspaceLib import DesignSpaceDocument
doc = DesignSpaceDocument.fromfile(sys.argv[1])
base = os.path.dirname(sys.argv[1])
fonts = [ufoLib2.Font.open(os.path.join(base, s.filename), lazy=False) for s in doc.sources if not s.layerName]
for run in range(3):
    t = time.perf_counter()
    n = 0
    for g in fonts[0]:
        pts = [(p.x, p.y, p.type) for c in g.contours for p in c.points]
        if pts or g.components:
            n += 1
    a = time.perf_counter() - t
    t = time.perf_counter()
    for f in fonts:
        for g in f:
            g.width = 600
    print(a)
    print(time.perf_counter() - t)
)";

void hosted(benchmark::State& state, const std::string& script) {
    const model::Font& font = signika();
    if (font.glyphs.empty()) {
        state.SkipWithError("Signika is missing from the corpus");
        return;
    }
    for (auto _ : state) {
        auto run = lua::run_hosted(font, script, "en", std::chrono::seconds(120), {});
        if (auto* f = std::get_if<lua::ScriptFailure>(&run)) state.SkipWithError(f->message.c_str());
    }
}

// The same on a font the run takes over, as the Scripts window's worker and `--lua` hand
// theirs: the font comes back from each run and goes into the next one, as the peer keeps
// its fonts in memory from one loop to the next.
void hosted_owned(benchmark::State& state, const std::string& script) {
    model::Font font = signika();
    if (font.glyphs.empty()) {
        state.SkipWithError("Signika is missing from the corpus");
        return;
    }
    for (auto _ : state) {
        auto run = lua::run_hosted(std::move(font), script, "en", std::chrono::seconds(120), {});
        if (auto* f = std::get_if<lua::ScriptFailure>(&run)) {
            state.SkipWithError(f->message.c_str());
            return;
        }
        font = std::move(std::get<lua::ScriptSuccess>(run).font);
    }
}

std::string help_example() { return ui::scripts::api_help_text(true); }

void BM_HelpExample(benchmark::State& state) { hosted(state, help_example()); }
BENCHMARK(BM_HelpExample)->Unit(benchmark::kMillisecond);

void BM_SetWidthEveryGlyph(benchmark::State& state) { hosted(state, set_width_script); }
BENCHMARK(BM_SetWidthEveryGlyph)->Unit(benchmark::kMillisecond);

void BM_EmptyScript(benchmark::State& state) { hosted(state, ""); }
BENCHMARK(BM_EmptyScript)->Unit(benchmark::kMillisecond);

void BM_HelpExampleOwnFont(benchmark::State& state) { hosted_owned(state, help_example()); }
BENCHMARK(BM_HelpExampleOwnFont)->Unit(benchmark::kMillisecond);

void BM_SetWidthEveryGlyphOwnFont(benchmark::State& state) { hosted_owned(state, set_width_script); }
BENCHMARK(BM_SetWidthEveryGlyphOwnFont)->Unit(benchmark::kMillisecond);

void BM_EmptyScriptOwnFont(benchmark::State& state) { hosted_owned(state, ""); }
BENCHMARK(BM_EmptyScriptOwnFont)->Unit(benchmark::kMillisecond);

// The peer's two loops, each the fastest of its three runs.
void peer(benchmark::State& state, std::size_t which) {
    if (exported_designspace().empty()) {
        state.SkipWithError("Signika could not be exported");
        return;
    }
    for (auto _ : state) {
        const auto seconds = bench::python_seconds(PEER, {exported_designspace()});
        if (seconds.size() < 6) {
            state.SkipWithError("python3-ufolib2 is not available");
            return;
        }
        double best = seconds[which];
        for (std::size_t i = which; i < seconds.size(); i += 2) best = std::min(best, seconds[i]);
        state.SetIterationTime(best);
    }
}

void BM_UfoLib2ReadsEveryGlyph(benchmark::State& state) { peer(state, 0); }
BENCHMARK(BM_UfoLib2ReadsEveryGlyph)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

void BM_UfoLib2SetsEveryWidth(benchmark::State& state) { peer(state, 1); }
BENCHMARK(BM_UfoLib2SetsEveryWidth)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

}  // namespace
