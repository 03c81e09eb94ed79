// Opening a project whose glyphs form one long component chain (g0 uses g1, which uses g2, …):
// the search for component cycles walks the chain once, so the time grows with its length,
// not with its square.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_family.h"
#include "core/glyphs/glyphs.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/open/open.h"
#include "core/project/project.h"

namespace {

namespace fs = std::filesystem;

fs::path chain_file(int count) {
    const fs::path path = fs::temp_directory_path() / ("open-bench-" + std::to_string(getpid()) + "-" +
                                                       std::to_string(count) + ".quillery");
    if (fs::exists(path)) return path;
    quillery::model::Font font;
    for (int i = 0; i < count; ++i) {
        auto g = quillery::model::Glyph::make("g" + std::to_string(i));
        if (i + 1 < count) {
            quillery::model::Component c;
            c.base = "g" + std::to_string(i + 1);
            g.layers["m01"].components = {c};
        }
        font.glyphs.push_back(std::move(g));
    }
    (void)quillery::project::save(font, path);
    return path;
}

// Opens the file once per iteration; a failure ends the benchmark with its text.
void time_open(benchmark::State& state, const fs::path& path) {
    for (auto _ : state) {
        auto font = quillery::open::open_font(path);
        if (!font) {
            state.SkipWithError(font.error().message_in(false).c_str());
            break;
        }
        benchmark::DoNotOptimize(font->glyphs.size());
    }
}

void BM_OpenComponentChain(benchmark::State& state) {
    const fs::path path = chain_file(static_cast<int>(state.range(0)));
    time_open(state, path);
    state.SetComplexityN(state.range(0));
    fs::remove(path);
}
BENCHMARK(BM_OpenComponentChain)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The cycle search alone, on the font already open.
void BM_ComponentCycleSearch(benchmark::State& state) {
    const fs::path path = chain_file(static_cast<int>(state.range(0)));
    auto font = quillery::open::open_font(path);
    fs::remove(path);
    if (!font) {
        state.SkipWithError(font.error().message_in(false).c_str());
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(font->component_cycle());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ComponentCycleSearch)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// A UFO whose one glyph file holds three million points (about 123 MB), written in pieces so
// that making it adds nothing to the peak memory; run this benchmark alone under
// /usr/bin/time -v to see the peak of opening it (the counter gives the same figure).
fs::path large_glif_ufo() {
    const fs::path ufo = fs::temp_directory_path() / ("open-bench-" + std::to_string(getpid()) + ".ufo");
    fs::create_directories(ufo / "glyphs");
    auto put = [](const fs::path& path, const char* text) {
        std::FILE* f = std::fopen(path.c_str(), "w");
        std::fputs(text, f);
        std::fclose(f);
    };
    put(ufo / "metainfo.plist",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>formatVersion</key><integer>3</integer></dict></plist>");
    put(ufo / "glyphs" / "contents.plist",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>A</key><string>A_.glif</string></dict></plist>");
    std::FILE* f = std::fopen((ufo / "glyphs" / "A_.glif").c_str(), "w");
    std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<glyph name=\"A\" format=\"2\">\n<advance width=\"500\"/>\n<outline>\n", f);
    for (int contour = 0; contour < 1000; ++contour) {
        std::fputs("<contour>\n", f);
        for (int i = 0; i < 3000; ++i)
            std::fprintf(f, "<point x=\"%d\" y=\"%d\" type=\"line\"/>\n", 1000 + i % 9000, 100000 + contour);
        std::fputs("</contour>\n", f);
    }
    std::fputs("</outline>\n</glyph>\n", f);
    std::fclose(f);
    return ufo;
}

void BM_OpenLargeGlif(benchmark::State& state) {
    const fs::path ufo = large_glif_ufo();
    state.counters["file_MB"] = static_cast<double>(fs::file_size(ufo / "glyphs" / "A_.glif")) / 1e6;
    time_open(state, ufo);
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_RSS_MB"] = static_cast<double>(usage.ru_maxrss) / 1e3;
    fs::remove_all(ufo);
}
BENCHMARK(BM_OpenLargeGlif)->Unit(benchmark::kMillisecond)->Iterations(1);

// A UFO of many one-square glyphs: each glyph read is found or added through the name index,
// so opening grows with the number of glyphs, not with its square (big_drawings.py writes
// the 200,000-glyph case for the window).
fs::path many_glyphs_ufo(int count) {
    const fs::path ufo = fs::temp_directory_path() / ("open-bench-" + std::to_string(getpid()) + "-" + std::to_string(count) + ".ufo");
    if (fs::exists(ufo)) return ufo;
    fs::create_directories(ufo / "glyphs");
    auto write = [](const fs::path& path, const std::string& text) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return;
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    };
    const std::string plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
    write(ufo / "metainfo.plist", plist + "<dict><key>creator</key><string>bench</string><key>formatVersion</key><integer>3</integer></dict></plist>\n");
    write(ufo / "layercontents.plist", plist + "<array><array><string>public.default</string><string>glyphs</string></array></array></plist>\n");
    std::string contents = plist + "<dict>";
    for (int i = 0; i < count; ++i) {
        const std::string name = "g" + std::to_string(i);
        contents += "<key>" + name + "</key><string>" + name + ".glif</string>";
        write(ufo / "glyphs" / (name + ".glif"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<glyph name=\"" + name + "\" format=\"2\"><advance width=\"600\"/><outline>"
              "<contour><point x=\"0\" y=\"0\" type=\"line\"/><point x=\"500\" y=\"0\" type=\"line\"/>"
              "<point x=\"500\" y=\"500\" type=\"line\"/></contour></outline></glyph>\n");
    }
    write(ufo / "glyphs" / "contents.plist", contents + "</dict></plist>\n");
    return ufo;
}

void BM_OpenUfoManyGlyphs(benchmark::State& state) {
    const fs::path ufo = many_glyphs_ufo(static_cast<int>(state.range(0)));
    time_open(state, ufo);
    state.SetComplexityN(state.range(0));
    fs::remove_all(ufo);
}
BENCHMARK(BM_OpenUfoManyGlyphs)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// Peak memory of opening a file, per byte of the file: Mulish and Signika from the corpus and a
// family of about 10 MB written as a .glyphs file (the benchmarks' synthetic family, cut to the
// size). Each open runs in a child process, so that each figure is that open's own peak; the
// peak of a child that opens nothing is taken away.
fs::path ten_megabyte_family() {
    const fs::path path = fs::temp_directory_path() / ("open-bench-" + std::to_string(getpid()) + "-family.glyphs");
    if (fs::exists(path)) return path;
    quillery::model::Font font = quillery::bench::synthetic_family();
    font.glyphs.resize(3300);
    font.reindex();
    (void)quillery::glyphs::write(font, path);
    return path;
}

// The peak resident size of a child process running `body`, in bytes.
template <typename Body>
double child_peak(Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        body();
        ::_exit(0);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    return static_cast<double>(usage.ru_maxrss) * 1024.0;
}

void BM_OpenPeakPerByte(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const fs::path path = which == 0   ? fs::path(QUILLERY_CORPUS_DIR) / "mulish" / "Mulish.glyphs"
                          : which == 1 ? fs::path(QUILLERY_CORPUS_DIR) / "signika" / "Signika.glyphs"
                                       : ten_megabyte_family();
    const double size = static_cast<double>(fs::file_size(path));
    double peak = 0;
    double base = 0;
    for (auto _ : state) {
        base = child_peak([] {});
        peak = child_peak([&] {
            auto font = quillery::open::open_font(path);
            if (!font) ::_exit(1);
            benchmark::DoNotOptimize(font->glyphs.size());
        });
    }
    state.counters["file_MB"] = size / 1e6;
    state.counters["peak_MB"] = (peak - base) / 1e6;
    state.counters["bytes_per_byte"] = (peak - base) / size;
    state.SetLabel(path.filename().string());
    if (which == 2) fs::remove(path);
}
BENCHMARK(BM_OpenPeakPerByte)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
