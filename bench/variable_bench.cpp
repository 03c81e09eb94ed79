// Mulish's designspace to a variable TrueType font with `build_sources` (reading the sources
// included), beside fontmake building the same variable font in the same run (timed inside
// Python, the interpreter's start not counted). The counters give fontmake's time and the ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "core/compile/compile.h"
#include "support/test_support.h"

namespace {

using namespace quillery;

const std::string& designspace() {
    static const std::string path = std::string(QUILLERY_CORPUS_DIR) + "/mulish/ufo/Mulish.designspace";
    return path;
}

// fontmake's wall-clock seconds for the variable font, measured once inside Python.
double fontmake_seconds() {
    static const double seconds = [] {
        const char* script =
            "import sys, time, logging, tempfile, os\n"
            "logging.disable(logging.CRITICAL)\n"
            "from fontmake.font_project import FontProject\n"
            "out = os.path.join(tempfile.mkdtemp(), 'vf.ttf')\n"
            "t = time.perf_counter()\n"
            "FontProject().run_from_designspace(sys.argv[1], output=('variable',), use_production_names=False, output_path=out)\n"
            "print(time.perf_counter() - t)\n";
        auto r = test::run_program({"/usr/bin/python3", "-c", script, designspace()});
        double t = -1;
        if (r.status == 0) std::sscanf(r.out.c_str(), "%lf", &t);
        return t;
    }();
    return seconds;
}

void BM_VariableMulish(benchmark::State& state) {
    const double fontmake = fontmake_seconds();
    double total = 0;
    std::int64_t runs = 0;
    compile::StageTimes stages;
    for (auto _ : state) {
        auto t = std::chrono::steady_clock::now();
        compile::StageTimes s;
        auto r = compile::build_sources(designspace(), &s);
        if (!r) state.SkipWithError(r.error().text.c_str());
        benchmark::DoNotOptimize(r);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
        stages.read += s.read, stages.outlines += s.outlines, stages.layout += s.layout, stages.tables += s.tables;
        ++runs;
    }
    const double ours = total / static_cast<double>(runs);
    state.counters["fontmake_s"] = fontmake;
    state.counters["ours_s"] = ours;
    if (fontmake > 0) state.counters["ratio"] = fontmake / ours;
    state.counters["read_s"] = stages.read / static_cast<double>(runs);
    state.counters["outlines_s"] = stages.outlines / static_cast<double>(runs);
    state.counters["layout_s"] = stages.layout / static_cast<double>(runs);
    state.counters["tables_s"] = stages.tables / static_cast<double>(runs);
}
BENCHMARK(BM_VariableMulish)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
