// Compiling Mulish's three masters to TrueType and to OpenType (CFF) with `compile_master` and
// `compile_master_otf`, beside fontmake on the same UFO sources in the same run (timed inside
// Python, the interpreter's start not counted), and its static instances with and without
// their overlaps merged. The counters give fontmake's time, the ratio,
// and the time of each stage of our build.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/compile/compile.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/ufo/ufo.h"
#include "support/test_support.h"

namespace {

using namespace quillery;
namespace fs = std::filesystem;

const model::Font& mulish_designspace() {
    static const model::Font font = [] {
        auto f = ufo::import_designspace(std::string(QUILLERY_CORPUS_DIR) + "/mulish/ufo/Mulish.designspace");
        if (!f) throw std::runtime_error(f.error().message_in(false));
        return *f;
    }();
    return font;
}

const fs::path& sources_dir() {
    static test::TempDir dir;
    return dir.path();
}

// The UFO of each master as the UFO export writes it for a build, for fontmake.
const std::vector<std::string>& master_ufos() {
    static const std::vector<std::string> paths = [] {
        std::vector<std::string> out;
        for (const auto& m : mulish_designspace().masters) {
            auto p = ufo::export_sources(compile::single_master(mulish_designspace(), m.id), (sources_dir() / m.name).string(), true);
            if (!p) throw std::runtime_error(p.error().detail);
            out.push_back(*p);
        }
        return out;
    }();
    return paths;
}

struct PeerTime {
    double wall = -1, cpu = -1;
};

// fontmake's seconds for the three masters (wall clock and processor), measured once per output
// format inside Python. One untimed build of the first master comes first: fontmake imports most
// of its modules on its first build (about a tenth of a master's time), which is start-up, not
// compiling.
PeerTime fontmake_static_seconds(const std::string& format = "ttf") {
    auto measure = [&] {
        const char* script =
            "import sys, time, logging, tempfile\n"
            "logging.disable(logging.CRITICAL)\n"
            "from fontmake.font_project import FontProject\n"
            "out = tempfile.mkdtemp()\n"
            "FontProject().run_from_ufos([sys.argv[2]], output=(sys.argv[1],), use_production_names=False, output_dir=out)\n"
            "t, c = time.perf_counter(), time.process_time()\n"
            "for u in sys.argv[2:]:\n"
            "    FontProject().run_from_ufos([u], output=(sys.argv[1],), use_production_names=False, output_dir=out)\n"
            "print(time.perf_counter() - t, time.process_time() - c)\n";
        std::vector<std::string> argv = {"/usr/bin/python3", "-c", script, format};
        for (const auto& u : master_ufos()) argv.push_back(u);
        auto r = test::run_program(argv);
        PeerTime t;
        if (r.status == 0) std::sscanf(r.out.c_str(), "%lf %lf", &t.wall, &t.cpu);
        return t;
    };
    if (format == "ttf") {
        static const PeerTime ttf = measure();
        return ttf;
    }
    static const PeerTime otf = measure();
    return otf;
}

// Processor seconds of the whole process, every thread included.
double process_cpu() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Our time for `compile` (three masters each run) beside fontmake's on the same masters.
template <class F>
void beside_fontmake(benchmark::State& state, PeerTime fontmake, F&& compile) {
    double total = 0;
    double cpu0 = process_cpu();
    std::int64_t runs = 0;
    for (auto _ : state) {
        auto t = std::chrono::steady_clock::now();
        compile();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
        ++runs;
    }
    double ours = total / static_cast<double>(runs);
    double ours_cpu = (process_cpu() - cpu0) / static_cast<double>(runs);
    state.counters["fontmake_s"] = fontmake.wall;
    state.counters["fontmake_cpu_s"] = fontmake.cpu;
    state.counters["ours_s"] = ours;
    state.counters["ours_cpu_s"] = ours_cpu;
    if (fontmake.wall > 0) state.counters["ratio"] = fontmake.wall / ours;
    if (fontmake.cpu > 0) state.counters["cpu_ratio"] = fontmake.cpu / ours_cpu;
}

// The masters one after the other, as fontmake builds them.
void masters_in_turn(benchmark::State& state, bool otf) {
    const model::Font& font = mulish_designspace();
    beside_fontmake(state, fontmake_static_seconds(otf ? "otf" : "ttf"), [&] {
        for (const auto& m : font.masters) {
            auto r = otf ? compile::compile_master_otf(font, m.id) : compile::compile_master(font, m.id);
            if (!r) state.SkipWithError(r.error().message_in(false).c_str());
            benchmark::DoNotOptimize(r);
        }
    });
}

void BM_CompileMulishMasters(benchmark::State& state) { masters_in_turn(state, false); }
BENCHMARK(BM_CompileMulishMasters)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The OpenType road (TrueType build, CFF writer and PostScript hints) beside `fontmake -o otf`.
void BM_CompileMulishMastersOtf(benchmark::State& state) { masters_in_turn(state, true); }
BENCHMARK(BM_CompileMulishMastersOtf)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The builder alone on the sources already made in memory, stage by stage.
void BM_BuildStages(benchmark::State& state) {
    std::vector<ufo::Sources> sources;
    for (const auto& m : mulish_designspace().masters) {
        auto s = ufo::sources_for_build(compile::aligned_master(mulish_designspace(), m.id));
        if (!s) throw std::runtime_error(s.error().detail);
        sources.push_back(std::move(*s));
    }
    compile::StageTimes sum;
    std::int64_t runs = 0;
    for (auto _ : state) {
        for (const auto& s : sources) {
            compile::StageTimes t;
            auto r = compile::build_sources(s, &t);
            if (!r) state.SkipWithError(r.error().message_in(false).c_str());
            sum.outlines += t.outlines, sum.layout += t.layout, sum.tables += t.tables;
        }
        ++runs;
    }
    auto ms = [&](double s) { return 1000.0 * s / static_cast<double>(runs); };
    state.counters["outlines_ms"] = ms(sum.outlines);
    state.counters["layout_ms"] = ms(sum.layout);
    state.counters["tables_ms"] = ms(sum.tables);
}
BENCHMARK(BM_BuildStages)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Mulish's static family as TrueType, every instance in turn: with its overlaps merged, as
// `compile_instance` builds it (arg 1), and the same instances built without the merge (arg 0).
// The counters give the merge's share of the time and the glyphs it changed per instance.
void BM_CompileMulishInstances(benchmark::State& state) {
    const model::Font& font = mulish_designspace();
    const bool merged = state.range(0) != 0;
    // The glyphs the merge changes, counted once, untimed.
    std::size_t changed = 0;
    if (merged)
        for (const auto& instance : font.instances)
            if (auto made = compile::instance_font(font, instance)) {
                const model::Font before = *made;
                compile::merge_overlaps(*made, false);
                for (std::size_t g = 0; g < made->glyphs.size(); ++g) changed += made->glyphs[g].layers != before.glyphs[g].layers;
            }
    std::size_t instances = 0;
    double merging = 0;
    for (auto _ : state) {
        for (const auto& instance : font.instances) {
            auto made = compile::instance_font(font, instance);
            if (!made) {
                state.SkipWithError(made.error().message_in(false).c_str());
                return;
            }
            if (merged) {
                auto t = std::chrono::steady_clock::now();
                compile::merge_overlaps(*made, false);
                merging += std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
            }
            auto r = compile::build_aligned_ttf(*made);
            if (!r) state.SkipWithError(r.error().message_in(false).c_str());
            benchmark::DoNotOptimize(r);
            ++instances;
        }
    }
    state.counters["instances"] = static_cast<double>(font.instances.size());
    if (merged && instances && !font.instances.empty()) {
        state.counters["merge_ms_per_instance"] = 1000.0 * merging / static_cast<double>(instances);
        state.counters["glyphs_merged_per_instance"] = static_cast<double>(changed) / static_cast<double>(font.instances.size());
    }
}
BENCHMARK(BM_CompileMulishInstances)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The pipeline's stages before the builder, for one master: the reduction to that master
// (components aligned) and the sources made from it.
void BM_ReduceToMaster(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(compile::aligned_master(mulish_designspace(), mulish_designspace().masters.front().id));
}
BENCHMARK(BM_ReduceToMaster)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SourcesForBuild(benchmark::State& state) {
    const model::Font single = compile::aligned_master(mulish_designspace(), mulish_designspace().masters.front().id);
    for (auto _ : state) benchmark::DoNotOptimize(ufo::sources_for_build(single));
}
BENCHMARK(BM_SourcesForBuild)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
