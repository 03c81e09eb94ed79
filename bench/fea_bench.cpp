// Compiling Mulish's feature code, beside fontTools' feaLib on the same input in the same run.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <regex>
#include <string>

#include "core/fea/fea.h"
#include "core/files/files.h"

// Every allocation of this program is counted, so that the compile reports how many it makes.
namespace {
std::atomic<std::size_t> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

const std::string ufo = std::string(QUILLERY_CORPUS_DIR) + "/mulish/ufo/Mulish-Black.ufo";

// .notdef, then the glyphs of the UFO's contents.plist (the order does not change the work).
std::vector<std::string> glyph_names() {
    std::vector<std::string> names{".notdef"};
    auto text = quillery::files::read_text(ufo + "/glyphs/contents.plist");
    if (!text) return names;
    static const std::regex key("<key>([^<]*)</key>");
    for (auto it = std::sregex_iterator(text->begin(), text->end(), key); it != std::sregex_iterator(); ++it)
        if ((*it)[1] != ".notdef") names.push_back((*it)[1]);
    return names;
}

void BM_Fea_CompileMulish(benchmark::State& state) {
    const auto map = quillery::fea::GlyphMap::from_names(glyph_names());
    auto text = quillery::files::read_text(ufo + "/features.fea");
    if (!text) {
        state.SkipWithError("cannot read the corpus file");
        return;
    }
    const std::size_t before = allocations.load();
    for (auto _ : state) {
        auto r = quillery::fea::compile_text(*text, "features.fea", map);
        if (!r) {
            state.SkipWithError(r.error().text.c_str());
            break;
        }
        benchmark::DoNotOptimize(r->tables);
    }
    // The benchmark's own allocations between iterations are few against the compiler's.
    state.counters["allocs"] = static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Fea_CompileMulish)->Unit(benchmark::kMillisecond);

// The peer: feaLib's own time for the same work (parse and build), measured inside Python so
// that the interpreter's start is not counted against it, after one untimed compile (its first
// one also loads modules and fills caches).
void BM_Fea_FontToolsFeaLibMulish(benchmark::State& state) {
    const std::string script_path = "/tmp/quillery_fea_bench.py";
    {
        std::ofstream script(script_path);
        script << "import sys, time, plistlib\n"
                  "from fontTools.fontBuilder import FontBuilder\n"
                  "from fontTools.feaLib.builder import addOpenTypeFeatures\n"
                  "ufo = sys.argv[1]\n"
                  "names = ['.notdef'] + [n for n in plistlib.load(open(ufo + '/glyphs/contents.plist', 'rb')) if n != '.notdef']\n"
                  "fb = FontBuilder(1000, isTTF=True)\n"
                  "fb.setupGlyphOrder(names)\n"
                  "if len(sys.argv) > 2:\n"
                  "    from fontTools.ttLib import newTable\n"
                  "    fb.setupPost()\n"
                  "    m = newTable('maxp'); m.tableVersion = 0x5000; m.numGlyphs = len(names); fb.font['maxp'] = m\n"
                  "    fb.save(sys.argv[2]); sys.exit(0)\n"
                  "warm = FontBuilder(1000, isTTF=True)\n"
                  "warm.setupGlyphOrder(names)\n"
                  "addOpenTypeFeatures(warm.font, ufo + '/features.fea')\n"
                  "t = time.perf_counter()\n"
                  "addOpenTypeFeatures(fb.font, ufo + '/features.fea')\n"
                  "print(time.perf_counter() - t)\n";
    }
    for (auto _ : state) {
        const std::string cmd = "/usr/bin/python3 " + script_path + " '" + ufo + "'";
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) {
            state.SkipWithError("cannot run python3");
            break;
        }
        char buf[128] = {0};
        const bool got = std::fgets(buf, sizeof buf, p) != nullptr;
        const int status = pclose(p);
        if (!got || status != 0) {
            state.SkipWithError("fontTools feaLib failed");
            break;
        }
        state.SetIterationTime(std::stod(buf));
    }
}
BENCHMARK(BM_Fea_FontToolsFeaLibMulish)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The whole `fonttools feaLib` command on a font with Mulish's glyph order, interpreter start
// included: what a build that shells out to the peer would pay.
void BM_Fea_FontToolsFeaLibCommandMulish(benchmark::State& state) {
    const std::string font = "/tmp/quillery_fea_bench_base.ttf";
    if (std::system(("/usr/bin/python3 /tmp/quillery_fea_bench.py '" + ufo + "' " + font).c_str()) != 0) {
        state.SkipWithError("cannot make the base font (run the in-process peer benchmark first)");
        return;
    }
    const std::string cmd = "/usr/bin/python3 -m fontTools.feaLib -o /tmp/quillery_fea_bench_out.ttf '" + ufo +
                            "/features.fea' " + font + " >/dev/null 2>&1";
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (std::system(cmd.c_str()) != 0) {
            state.SkipWithError("fonttools feaLib failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_Fea_FontToolsFeaLibCommandMulish)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
