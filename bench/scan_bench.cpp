// Tracing a whole sheet of rendered text (2400 px wide) against potrace on the same bitmap, and
// reading every cell of a filled writing-grid sheet scanned at 300 dpi, as outlines and as strokes. The peers (hb-view,
// potrace, pdftoppm and the Python image libraries) make the inputs; a missing one skips its
// benchmark.
//
// Recorded on 2026-12-18 (8 × 2.1 GHz, load average 20 from other builds, so real times are
// stretched; CPU times of the calling thread beside them), medians of 3:
//   BM_TraceSheet              9888 ms real, 1722 ms CPU, 328 contours on 2433 px
//   BM_PotraceSheet             249 ms real (a process: its CPU is not ours to count)
//     → 6.9× potrace on CPU against real; the goal of 3× is not met on this machine.
// The same day, later, the tracer before and after its fitted runs remembered their points and
// curve lengths (same outlines, same run, medians of 3):
//   BM_TraceSheet   before     3630 ms real, 1209 ms CPU
//                   after      1978 ms real,  863 ms CPU
//   BM_PotraceSheet             133 ms real
//     → 6.5× potrace on CPU against real (9.0× before); potrace's own CPU time is about 50 ms.
//     The fitting's nearest-point roots are now over half of the time: the goal of 3× is still
//     not met.
// On 2026-12-19 (load average about 100 on 15 cores), medians of 3 with the range, the tracer
// before and after the fitted samples' nearest points were sought from their last parameter, the
// curved pieces' lengths tabled and the polygon search run forward (outlines within 1e-6 unit but
// for rare pieces):
//   BM_TraceSheet   before     1125 ms real (1049–1441),  983 ms CPU (945–1017)
//                   after       279 ms real (242–347),    244 ms CPU (234–274)
//   BM_TraceSheetThreads        251 ms real (250–275) on one core, 190 ms (168–210) on two
//   BM_PotraceSheet              26 ms real (25–31)
//     → 9.4× potrace on CPU against real, 7× on two cores: the goal of 3× is still not met.
//   BM_DetectSheet300dpi        107 ms real,   18 ms CPU
//   BM_ReadSheet300dpi         1940 ms real,  372 ms CPU, 135 cells as outlines
//   BM_ReadSheetStrokes300dpi  2792 ms real,  396 ms CPU, 135 cells, 288 strokes
// Later the same day (load average about 28 on 15 cores, pinned to one core), medians of 3 with
// the range, before and after the polygon search kept to the points of fewest-segment polygons,
// the pixel-corner edges held in a dense table and the marks labelled through a table of grey
// levels (the same outlines, byte for byte; 1681 → 1298 million instructions a sheet):
//   BM_TraceSheet   before      263 ms real (251–265),   258 ms CPU (251–262)
//                   after       206 ms real (200–220),   200 ms CPU (199–213)
//   BM_TraceSheetThreads        270 ms (263–317) before, 206 ms (204–224) after, on one core
//   BM_PotraceSheet              29 ms real (28–35) beside the before, 27 ms (24–27) beside the after
//     → 7.7× potrace (8.9× before): the goal of 3× is still not met. Of the instructions left,
//     the path simplifier's curve fitting takes 78 % (its arc-length inversions alone 31 %), the
//     polygon stage 12 %, the marks 3.6 %, the ring following 1.3 %.
// On 2026-12-19 in the evening (load average 9 to 12 on 15 cores, pinned to one core), medians
// of 3 with the range, two runs of each, before and after the tracer's merge of fitted pieces
// took the quick fit (a curve's end known to 1/128 of its reach, rounds stopped once within the
// accuracy or plainly beyond it, two Newton steps a round for the nearest points, points placed
// along smooth pieces by the tabled guess; 1068 → 426 million instructions a sheet, the
// simplifier's 832 → 193; 4311 → 4308 nodes, no contour with more, the outline within 0.45 px
// of the former one, the accuracy being 0.5 px):
//   BM_TraceSheet   before      110 ms real (108–117),  112 ms (109–113)
//                   after      35.6 ms real (35.0–37.2), 38.1 ms (37.7–38.9)
//   BM_PotraceSheet            11.5 ms (11.5–11.7), 11.8 ms (11.6–12.1) beside the before;
//                              12.3 ms (11.8–12.5), 11.9 ms (11.7–12.0) beside the after
//     → 2.9× and 3.2× potrace (9.6× and 9.5× before): about the goal of 3×, not clearly below
//     it. The polygon stage (precise::fit_loop) is now 37 % of the instructions, the simplifier
//     45 %, the marks 11 %.
//   BM_ReadSheet300dpi and BM_ReadSheetStrokes300dpi: the same within the noise (220–250 ms).
// Later that evening (load average 4 to 14 on 15 cores, pinned to one core), medians of 3, four
// runs of each, before and after the polygon stage walked its straight runs in whole numbers over
// the loop held twice, read each start's row of tabled penalties once and found its points
// without a division (the same outlines, byte for byte; precise::fit_loop 159 → 137 million
// instructions, the whole run 486 → 464 million):
//   BM_TraceSheet   before     63.4, 50.2, 48.8, 44.9 ms   after   46.9, 42.9, 45.7, 46.2 ms
//   BM_PotraceSheet beside     17.6, 17.8, 17.6, 15.1 ms           16.7, 16.8, 19.3, 20.3 ms
//     → 2.3× to 2.8× potrace after, 2.8× to 3.6× before: the clock is loud at this load (potrace
//     itself spreads from 15 to 20 ms) and the instruction counts, 4.5 % fewer, are the firmer
//     figure. The straight runs are still about 14 % of the instructions, the polygon search 9 %.
// Later that night (load average 4 to 6 on 15 cores, pinned to one core), medians of 3 with the
// range, two sets of runs, before and after the marks were labelled as runs of ink joined by a
// union-find (found sixteen pixels at a time), the straight runs took each axis-parallel stretch
// by its last point, the quick fit found its nearest points four samples at a time (AVX2, without
// fused multiply-adds; two at a time elsewhere) and measured its tables' speeds in pairs, and a
// vertex's four pixel sides were searched side by side (the same outlines, byte for byte; 403 →
// 285 million instructions a sheet: the marks 47 → 7.9, the simplifier 193 → 142,
// precise::fit_loop 137 → 109):
//   BM_TraceSheet   before     52.7 ms (52.5–53.4), 41.4 ms (40.1–43.5)
//                   after      38.7 ms (38.3–39.3), 29.9 ms (29.2–38.5)
//   BM_PotraceSheet beside     19.0 ms (18.9–19.5), 14.1 ms (14.0–20.1) before;
//                              19.1 ms (19.0–19.3), 15.0 ms (14.6–19.0) after
//     → 2.0× potrace in both sets (2.8× and 2.9× before). Of the instructions left, the fit's
//     rounds take 22 %, the placing of its samples along the run 21 %, the straight runs 17 %,
//     the polygon search 14 %, the ring following 6 %.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "core/grid/grid.h"
#include "core/model/font.h"
#include "core/scan/scan.h"
#include "support/test_support.h"

namespace {

using namespace quillery;
namespace fs = std::filesystem;

const test::TempDir& sheet_folder() {
    static const test::TempDir dir;
    return dir;
}

std::optional<scan::Specimen> load_specimen(const fs::path& p) {
    const std::string bytes = test::read_file(p);
    auto s = scan::Specimen::load(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    if (!s) return std::nullopt;
    return std::move(*s);
}

// Four lines of Source Sans at 82 px, about 2400 px wide; and the same ink as a PBM for potrace.
const std::optional<scan::Specimen>& text_sheet() {
    static const std::optional<scan::Specimen> sheet = [] () -> std::optional<scan::Specimen> {
        const auto png = sheet_folder() / "sheet.png";
        const std::string font = std::string(QUILLERY_CORPUS_DIR) + "/source-sans/SourceSans3-Regular.otf";
        const auto r = test::run_program({"/usr/bin/hb-view", "--font-size=82", "--margin=40", "-O", "png", "-o",
                                          png.string(), font,
                                          "Sphinx of black quartz, judge my vow: 0123456789 (ÀÉÎÕÜ) & @ € ?\n"
                                          "The five boxing wizards jump quickly; how vexingly quick daft zebras!\n"
                                          "Portez ce vieux whisky au juge blond qui fume — ça, « œuvre » ß æ\n"
                                          "Jackdaws love my big sphinx of quartz, pack my box with liquor jugs."});
        if (r.status != 0) return std::nullopt;
        auto s = load_specimen(png);
        if (!s) return std::nullopt;
        const std::uint8_t t = s->otsu();
        std::ofstream pbm(sheet_folder() / "sheet.pbm", std::ios::binary);
        pbm << "P4\n" << s->w << " " << s->h << "\n";
        for (std::uint64_t y = 0; y < s->h; ++y) {
            for (std::uint64_t x = 0; x < s->w; x += 8) {
                unsigned char byte = 0;
                for (std::uint64_t k = 0; k < 8; ++k)
                    if (x + k < s->w && s->pixels[y * s->w + x + k] <= t) byte |= static_cast<unsigned char>(0x80 >> k);
                pbm.put(static_cast<char>(byte));
            }
        }
        return s;
    }();
    return sheet;
}

void BM_TraceSheet(benchmark::State& state) {
    const auto& sheet = text_sheet();
    if (!sheet) return state.SkipWithError("hb-view or the corpus font is missing");
    std::size_t contours = 0, nodes = 0;
    for (auto _ : state) {
        const auto marks = sheet->blobs(sheet->otsu());
        contours = nodes = 0;
        for (const scan::Blob& m : marks) {
            const auto traced = scan::vectorize_with(m, scan::VecParams{}, [](geom::Point p) { return p; }, 1.0);
            contours += traced.size();
            for (const model::Contour& c : traced) nodes += c.nodes.size();
        }
        benchmark::DoNotOptimize(contours);
    }
    state.counters["width"] = static_cast<double>(sheet->w);
    state.counters["contours"] = static_cast<double>(contours);
    state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_TraceSheet)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same marks traced on the threads of `vectorize_marks` (as the tracing command does): real
// time is the measure here, CPU time counts the calling thread only.
void BM_TraceSheetThreads(benchmark::State& state) {
    const auto& sheet = text_sheet();
    if (!sheet) return state.SkipWithError("hb-view or the corpus font is missing");
    std::size_t contours = 0;
    for (auto _ : state) {
        const auto marks = sheet->blobs(sheet->otsu());
        contours = scan::vectorize_marks(marks, scan::VecParams{}, [](const scan::Blob&, geom::Point p) { return p; }, 1.0)
                       .size();
        benchmark::DoNotOptimize(contours);
    }
    state.counters["contours"] = static_cast<double>(contours);
}
BENCHMARK(BM_TraceSheetThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

// potrace on the same ink, started as a program: its start-up (a few milliseconds) is counted.
void BM_PotraceSheet(benchmark::State& state) {
    if (!text_sheet() || !fs::exists("/usr/bin/potrace")) return state.SkipWithError("potrace or the sheet is missing");
    const std::string pbm = (sheet_folder() / "sheet.pbm").string(), out = (sheet_folder() / "sheet.svg").string();
    for (auto _ : state) {
        const auto r = test::run_program({"/usr/bin/potrace", "-s", "-o", out, pbm});
        if (r.status != 0) return state.SkipWithError("potrace failed");
    }
}
BENCHMARK(BM_PotraceSheet)->Unit(benchmark::kMillisecond)->UseRealTime();

struct FilledSheet {
    model::Font font;
    grid::Grid grid;
    scan::Specimen photo;
    grid::Detection detection;
};

const std::optional<FilledSheet>& filled_sheet() {
    static const std::optional<FilledSheet> sheet = [] () -> std::optional<FilledSheet> {
        FilledSheet s;
        s.grid = grid::Grid::make(s.font, "m01");
        const auto pdf = sheet_folder() / "grid.pdf";
        const auto bytes = s.grid.pdf("2026-01-01", false);
        test::write_file(pdf, std::string(bytes.begin(), bytes.end()));
        const auto cells = sheet_folder() / "cells.txt";
        {
            std::ofstream out(cells);
            for (const grid::GridCell& c : s.grid.cells)
                out << static_cast<std::uint32_t>(c.ch) << " " << c.inner.x0 + 2.5 << " " << c.baseline_y << " "
                    << (c.descender_y - c.ascender_y) << "\n";
        }
        const auto photo = sheet_folder() / "grid.png";
        const std::string font = std::string(QUILLERY_CORPUS_DIR) + "/source-sans/SourceSans3-Regular.otf";
        const auto r = test::run_program({"/usr/bin/python3", std::string(QUILLERY_SOURCE_DIR) + "/tests/support/scan_peers.py",
                                          "grid-photo", pdf.string(), font, cells.string(), photo.string(), "0", "0", "300"});
        if (r.status != 0) return std::nullopt;
        auto p = load_specimen(photo);
        if (!p) return std::nullopt;
        s.photo = std::move(*p);
        auto d = grid::detect(s.photo);
        if (!d) return std::nullopt;
        s.detection = *d;
        return s;
    }();
    return sheet;
}

void BM_DetectSheet300dpi(benchmark::State& state) {
    const auto& s = filled_sheet();
    if (!s) return state.SkipWithError("pdftoppm or the Python image libraries are missing");
    for (auto _ : state) benchmark::DoNotOptimize(grid::detect(s->photo));
}
BENCHMARK(BM_DetectSheet300dpi)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadSheet300dpi(benchmark::State& state) {
    const auto& s = filled_sheet();
    if (!s) return state.SkipWithError("pdftoppm or the Python image libraries are missing");
    std::size_t cells = 0;
    for (auto _ : state) {
        cells = grid::read(s->font, s->photo, s->detection, s->grid, grid::ReadParams{}).size();
        benchmark::DoNotOptimize(cells);
    }
    state.counters["cells"] = static_cast<double>(cells);
}
BENCHMARK(BM_ReadSheet300dpi)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same sheet read as centre-line strokes inked by the sheet's brush.
void BM_ReadSheetStrokes300dpi(benchmark::State& state) {
    const auto& s = filled_sheet();
    if (!s) return state.SkipWithError("pdftoppm or the Python image libraries are missing");
    grid::ReadParams params;
    params.skeletonize = true;
    std::size_t strokes = 0;
    for (auto _ : state) {
        strokes = 0;
        for (const grid::CellReading& r : grid::read(s->font, s->photo, s->detection, s->grid, params))
            strokes += r.glyph.layer.contours.size();
        benchmark::DoNotOptimize(strokes);
    }
    state.counters["strokes"] = static_cast<double>(strokes);
}
BENCHMARK(BM_ReadSheetStrokes300dpi)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
