// Mulish's designspace to a variable TrueType font with `build_sources` (reading the sources
// included), beside fontmake building the same variable font in the same run (timed inside
// Python, the interpreter's start not counted). The counters give fontmake's time and the ratio.
//
// The stages overlap: the layout tables compile on the calling thread while the outlines are
// converted in every master, the other masters drawn and the variation tables made on another
// (`outlines_s` counts to the glyph table, `tables_s` is the variation tables and the
// assembly); their times do not add up to the whole.
//
// Recorded on 2026-12-19, before and after the layout ran beside the outlines and variations
// (their loops leaving it one processor), the kerning beside the anchors, the sources read side
// by side without their background layers, the feature compiler's models kept per set of
// locations and the glyph files' points read in one pass (the same bytes). Load average 6
// from other builds and benchmarks; this benchmark's loop in a small program built on the code
// before and after, 10 builds a run, the two in turns, medians of 3 runs with the range:
//   one core (taskset 10):          before 118 ms (115–118)   after  87 ms (85–94)
//   six shared cores (taskset 9-14): before  74 ms (70–75)     after  50 ms (48–51)
//   instructions per build (callgrind, one build): 895 → 549 million
//   BM_VariableMulish after on the six cores, 3 runs: 47 ms (39–51) beside fontmake 3.6–3.7 s,
//     76× (73–95×). Under a load average of 11 an hour earlier: 66 ms (64–69) beside fontmake
//     5.1–6.0 s, 80× (78–91×). The layout tables (the feature code parsed and compiled, about
//     115 of their 140 million instructions) are now the longer road.
//
// Recorded on 2026-12-19, before and after the sources' property lists and whole glyph files
// (advance, code points, anchors, note, lib) were read by our own scanner instead of the XML
// library's tree, the font's info and lib read beside its other files and the glyph-file threads
// of the sources read side by side divided among the processors (the same bytes, the font's
// date fixed). Load average 6 from other builds, tests and fuzzing; the benchmark built on the
// code before and after, the two in turns, medians of 3 runs with the range:
//   eight cores (taskset 7-14): before 55.4 ms (55.3–58.6), read_s 14.1 ms (13.8–14.4)
//                               after  53.5 ms (47.4–56.3), read_s 10.2 ms (9.0–11.7)
//   one core (taskset 11):      before 112 ms (102–127), read_s 50 ms (45–56)
//                               after  102 ms (93–121),  read_s 37 ms (34–44)
//   instructions per build (callgrind, one build): 587 → 485 million; reading the three
//     sources alone: 265 → 162 million. The read stage is now mostly the system's (opening
//     and reading 3,234 files, threads, page faults): the layout is the longer road still.
//
// Recorded on 2026-12-19, later, before and after the feature compiler's variable values, mark
// classes, variation-store rows and class-pair subtables stopped being rebuilt for each rule,
// the kerning and mark code made for the build was written with fewer lookups and copies (the
// anchors in runs of glyphs side by side), a variable value's lists came from the document's
// arena and the build's feature code was read on its own thread alone (the same bytes). Load
// average 3.3–3.9; the same small program on the code before and after, the two in turns,
// medians of 3 runs of 25–30 builds with the range:
//   one core (taskset 10):            before 103 ms (94–139)   after 93 ms (91–94)
//   eight shared cores (taskset 7-14): before  56 ms (56–63)    after 49 ms (46–51)
//     (ten minutes earlier, load 3.5: before 55 ms (49–57), after 39 ms (39–50))
//   instructions per build (callgrind, one build): 588 → 537 million; on the layout tables'
//     thread 142 → 96 million (the feature code parsed 51 → 37, compiled 63 → 39, the
//     kerning written 16.5 → 12; beside it the mark rules 10 → 6, their anchors, 11, now
//     written in runs of glyphs on up to four threads)
//   BM_VariableMulish after on the eight cores, 3 runs: 50 ms (49–51) beside fontmake
//     5.1–5.6 s, 105× (104–111×); ten minutes earlier 38 ms (38–44) beside fontmake 3.5–4.7 s,
//     94× (80–123×): fontmake's time moves with the load as much as ours. The layout road is
//     still the longer one (19–25 ms of the build).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/compile/compile.h"
#include "support/test_support.h"

namespace {

using namespace quillery;

const std::string& designspace() {
    static const std::string path = std::string(QUILLERY_CORPUS_DIR) + "/mulish/ufo/Mulish.designspace";
    return path;
}

// fontmake's wall-clock seconds for the variable font, measured once inside Python.
double fontmake_variable_seconds() {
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
    const double fontmake = fontmake_variable_seconds();
    double total = 0;
    std::int64_t runs = 0;
    compile::StageTimes stages;
    for (auto _ : state) {
        auto t = std::chrono::steady_clock::now();
        compile::StageTimes s;
        auto r = compile::build_sources(designspace(), &s);
        if (!r) state.SkipWithError(r.error().message_in(false).c_str());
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

// The whole process: `quillery --inspect Mulish.designspace OUT.ttf` (reading the three sources,
// the report and the variable font), beside the whole `fontmake -m Mulish.designspace -o variable`
// process in the same run, each the median of five. Counters: both times and the ratio.
//
// Recorded on 2026-12-29, after the background layers were left unread with an output and the
// report written beside the build; load average 1.2: ours 177 ms beside fontmake 5.58 s, 31.5×
// (BM_VariableMulish in the same run: 56 ms, 110×). A profile of the process puts 31 % of its
// samples in the kernel (opening and reading 3,234 files, page faults) and 25 % in the C library
// (allocation and copies): the font read, copied and turned back into sources for the build.
//
// Recorded on 2026-12-29, later, before and after the sources made for the build were made and
// read back master by master side by side, each UFO's glyphs made into layers by the thread that
// read it, and the font and the sources let go beside the work that follows them (the same bytes:
// the fonts and reports of Mulish's designspace, Mulish, Mulish Italic, Signika, Orbitron and Noto
// Sans Hebrew compared). The machine was shared throughout, load average 2.7–25:
//   this benchmark after, load 6.5:  163 ms beside fontmake 7.47 s, 45.9×
//     (before, the previous binary run by it right after, load 8–11: 297 ms beside 7.99 s, 26.9×;
//     ten minutes earlier, load 9–14: before 198 ms beside 6.59 s, 33.2×; after 190 ms beside
//     7.60 s, 39.9×)
//   twenty minutes later, load 2.7–4.7: after 173 ms beside fontmake 6.95 s, 40.3×; before,
//     right after as the load rose to 10: 254 ms beside 8.71 s, 34.3×
//   the two binaries in turns, 25 runs each, load 8–9: before 194 ms (q1 177), after 150 ms (q1 138);
//     at load 3: before 179 ms (q1 153), after 159 ms (q1 148)
//   the same with fontmake's median of 5 in the run (6.49 s), load 12–20: before 272 ms, 23.9×,
//     after 258 ms, 25.2× (with every processor busy, the work side by side gains little)
//   instructions per process (callgrind): 713 → 716 million, the work moved onto other threads,
//   not made smaller. Left on the longer road: the build (about 40 ms), reading 3,234 files, the
//   output's two fsyncs (3–60 ms beside the other builds' writes), the process's teardown (about
//   10 ms after main returns) and the production names worked out again for each master as its
//   glyphs are taken (16 million instructions on the reading thread).
//
// Recorded on 2026-12-29 at the end of the day, with the header split, typed errors and name
// rules merged, in a Release build pinned to 13 of the 15 processors (a test run held the other
// two), load average 3: three runs, 131 ms beside fontmake 7.20 s, 54.8×; 130 ms beside 6.20 s,
// 47.9×; 110 ms beside 5.26 s, 47.8×. Of a run, about 11 ms is the process's start (mapping and
// binding its 58 shared libraries: `--version` alone takes 11 ms, /bin/true 1.3 ms).
//
// Recorded on 2026-12-29 in the morning, Release, pinned to processors 2–14. Before the day's
// work, load 3.9: 142 ms beside fontmake 6.12 s, 43.0×. The build no longer copies the font
// for aligned components that do not move (9 ms), each master's sources convert their glyphs,
// measure their ink and are read back side by side, the production names worked out once for
// all masters (15 → 10 ms), the designspace reader makes the glyph-name tables while it reads
// and puts the layers in place side by side. After, three runs at load 2: 88 ms beside
// 4.99 s, 56.9×; 92 ms beside 4.84 s, 52.7×; 112 ms beside 5.02 s, 44.9×; an hour earlier, as
// the machine was busier (load 3–7): 140 ms beside 5.62 s, 40.2×; 118 ms beside 5.93 s, 50.1×;
// 121 ms beside 5.78 s, 47.6×. The two binaries in turns, 50 runs each: before 108.8 ms, after
// 98.3 ms (medians). Of a run, about 10 ms is the process's start (its shared libraries) and
// 7–10 ms its end (the kernel giving back its 55 MB of pages: a first touch of a page costs
// about 4 µs on this machine, 11,600 of them per run); the layout tables (feature code written,
// read and compiled: 24–30 ms) are the build's longer road, the outlines and variations 15 ms.
double median_of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double fontmake_process_seconds(const std::string& out) {
    static const double seconds = [&] {
        std::vector<double> runs;
        for (int i = 0; i < 5; ++i) {
            const auto t = std::chrono::steady_clock::now();
            auto r = test::run_program({"/usr/bin/fontmake", "-m", designspace(), "-o", "variable", "--output-path", out});
            if (r.status != 0) return -1.0;
            runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
        }
        return median_of(runs);
    }();
    return seconds;
}

void BM_InspectMulishWholeProcess(benchmark::State& state) {
    char folder[] = "/tmp/quillery-bench-inspect-XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string ours_out = std::string(folder) + "/ours.ttf";
    const double fontmake = fontmake_process_seconds(std::string(folder) + "/peer.ttf");
    double ours = 0.0;
    for (auto _ : state) {
        std::vector<double> runs;
        for (int i = 0; i < 5; ++i) {
            const auto t = std::chrono::steady_clock::now();
            auto r = test::run_program({QUILLERY_EXE, "--inspect", designspace(), ours_out});
            if (r.status != 0) {
                state.SkipWithError(("--inspect failed: " + r.err).c_str());
                return;
            }
            runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
        }
        ours = median_of(runs);
        state.SetIterationTime(ours);
    }
    state.counters["ours_s"] = ours;
    state.counters["fontmake_s"] = fontmake;
    if (fontmake > 0 && ours > 0) state.counters["ratio"] = fontmake / ours;
}
BENCHMARK(BM_InspectMulishWholeProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole process on a family of the corpus kept as a package: `quillery --inspect
// <family>.glyphspackage OUT.ttf` (the package read, the family's GlyphData.xml too where it has
// one, the report and the variable font) beside the whole fontmake process building the same
// variable font from the package joined into one .glyphs text (joined once, before the timing:
// fontmake reads no package; tests/support/join_glyphspackage.py also prepares what fontmake
// cannot read), the family's glyph data handed to glyphsLib where it has one
// (tests/support/fontmake_glyph_data.py), each the median of five.
void inspect_package_whole_process(benchmark::State& state, const std::string& folder_name, const std::string& family,
                                   bool own_glyph_data) {
    char folder[] = "/tmp/quillery-bench-package-XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string dir = folder, corpus = std::string(QUILLERY_CORPUS_DIR) + "/" + folder_name + "/";
    const std::string package = corpus + family + ".glyphspackage", joined = dir + "/" + family + ".glyphs";
    const std::string support = std::string(QUILLERY_SOURCE_DIR) + "/tests/support/";
    auto join = test::run_program({"/usr/bin/python3", support + "join_glyphspackage.py", package, joined});
    if (join.status != 0) {
        state.SkipWithError(("joining the package failed: " + join.err).c_str());
        return;
    }
    auto median_seconds = [](const std::vector<std::string>& argv) {
        std::vector<double> runs;
        for (int i = 0; i < 5; ++i) {
            const auto t = std::chrono::steady_clock::now();
            if (test::run_program(argv).status != 0) return -1.0;
            runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
        }
        return median_of(runs);
    };
    std::vector<std::string> peer = own_glyph_data
                                        ? std::vector<std::string>{"/usr/bin/python3", support + "fontmake_glyph_data.py", corpus + "GlyphData.xml"}
                                        : std::vector<std::string>{"/usr/bin/python3", "-m", "fontmake"};
    for (const std::string& a : {std::string("-g"), joined, std::string("-o"), std::string("variable"), std::string("--output-path"),
                                 dir + "/peer.ttf", std::string("--master-dir"), dir + "/master_ufo"})
        peer.push_back(a);
    const double fontmake = median_seconds(peer);
    double ours = 0.0;
    for (auto _ : state) {
        ours = median_seconds({QUILLERY_EXE, "--inspect", package, dir + "/ours.ttf"});
        if (ours < 0) {
            state.SkipWithError("--inspect failed");
            return;
        }
        state.SetIterationTime(ours);
    }
    state.counters["ours_s"] = ours;
    state.counters["fontmake_s"] = fontmake;
    if (fontmake > 0 && ours > 0) state.counters["ratio"] = fontmake / ours;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// An Arabic family with its own glyph data.
void BM_InspectNaskhWholeProcess(benchmark::State& state) {
    inspect_package_whole_process(state, "noto-naskh-arabic", "NotoNaskhArabic", true);
}
BENCHMARK(BM_InspectNaskhWholeProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// A Bengali family: six masters on two axes, smart components, feature code with an include.
void BM_InspectBengaliWholeProcess(benchmark::State& state) {
    inspect_package_whole_process(state, "noto-sans-bengali", "NotoSansBengali", false);
}
BENCHMARK(BM_InspectBengaliWholeProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
