// A specimen card turned into a font, phase by phase, as the card-folder batch runs it on every
// card: the band of large signs, the reading against the transcription, the build of the glyphs,
// and the whole road from the image bytes. The card is Source Sans at 300 dpi drawn by hb-view
// (tests/support/card_peers.py). As a yardstick, OpenCV's threshold and connected components over
// the same card, timed inside Python.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "core/fiche/fiche.h"
#include "core/model/glyph.h"
#include "support/test_support.h"

namespace {

using namespace quillery;
namespace fs = std::filesystem;

struct Card {
    std::vector<std::uint8_t> png;
    std::string text;
    scan::Specimen specimen;
    fiche::CardBand band;
    fiche::CardReading reading;
};

const test::TempDir& card_folder() {
    static const test::TempDir dir;
    return dir;
}

const std::string PEERS = std::string(QUILLERY_SOURCE_DIR) + "/tests/support/card_peers.py";

const std::optional<Card>& card() {
    static const std::optional<Card> made = []() -> std::optional<Card> {
        const auto png = card_folder() / "card.png";
        const std::string font = std::string(QUILLERY_CORPUS_DIR) + "/source-sans/SourceSans3-Regular.ttf";
        const auto r = test::run_program({"/usr/bin/python3", PEERS, "render", font, "300", png.string()});
        if (r.status != 0) return std::nullopt;
        Card c;
        const std::string bytes = test::read_file(png);
        c.png.assign(bytes.begin(), bytes.end());
        c.text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ\nabcdefghijklmnopqrstuvwxyz\n1234567890 &$£+=<>/@";
        auto s = scan::Specimen::load(c.png);
        if (!s) return std::nullopt;
        c.specimen = std::move(*s);
        auto band = fiche::find_band(c.specimen);
        if (!band) return std::nullopt;
        c.band = *band;
        c.reading = fiche::read(band->blobs, c.text, band->size);
        return c;
    }();
    return made;
}

const fiche::Progress go_on = [](std::uint64_t, std::uint64_t) { return true; };

void BM_CardBand(benchmark::State& state) {
    if (!card()) return state.SkipWithError("python3, hb-view or the corpus font is missing");
    for (auto _ : state) benchmark::DoNotOptimize(fiche::find_band(card()->specimen));
    state.counters["width"] = static_cast<double>(card()->specimen.w);
    state.counters["height"] = static_cast<double>(card()->specimen.h);
}
BENCHMARK(BM_CardBand)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CardReading(benchmark::State& state) {
    if (!card()) return state.SkipWithError("python3, hb-view or the corpus font is missing");
    for (auto _ : state) benchmark::DoNotOptimize(fiche::read(card()->band.blobs, card()->text, card()->band.size));
    state.counters["marks"] = static_cast<double>(card()->band.blobs.size());
}
BENCHMARK(BM_CardReading)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CardBuild(benchmark::State& state) {
    if (!card()) return state.SkipWithError("python3, hb-view or the corpus font is missing");
    std::size_t glyphs = 0;
    for (auto _ : state) {
        auto built = fiche::build_with(card()->reading, &card()->specimen, scan::VecParams{}, false, 0, go_on);
        glyphs = built->glyphs.size();
        benchmark::DoNotOptimize(built);
    }
    state.counters["glyphs"] = static_cast<double>(glyphs);
}
BENCHMARK(BM_CardBuild)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CardWhole(benchmark::State& state) {
    if (!card()) return state.SkipWithError("python3, hb-view or the corpus font is missing");
    for (auto _ : state)
        benchmark::DoNotOptimize(
            fiche::font_from_image(card()->png, card()->text, fiche::CardNaming{"Carte"}, scan::VecParams{}, go_on));
}
BENCHMARK(BM_CardWhole)->Unit(benchmark::kMillisecond)->UseRealTime();

// OpenCV on the same card: Otsu's threshold and the 8-connected components of the ink, the best
// of 20 runs timed inside Python (its start-up not counted).
void BM_OpenCvComponents(benchmark::State& state) {
    if (!card()) return state.SkipWithError("python3, hb-view or the corpus font is missing");
    const std::string script =
        "import sys, time, cv2\n"
        "img = cv2.imread(sys.argv[1], cv2.IMREAD_GRAYSCALE)\n"
        "best = 1e9\n"
        "for _ in range(20):\n"
        "    t = time.perf_counter()\n"
        "    _, ink = cv2.threshold(img, 0, 255, cv2.THRESH_BINARY_INV | cv2.THRESH_OTSU)\n"
        "    n, _, _, _ = cv2.connectedComponentsWithStats(ink, connectivity=8)\n"
        "    best = min(best, time.perf_counter() - t)\n"
        "print(best * 1000)\n";
    double ms = 0;
    for (auto _ : state) {
        const auto r = test::run_program({"/usr/bin/python3", "-c", script, (card_folder() / "card.png").string()});
        if (r.status != 0) return state.SkipWithError("OpenCV is missing");
        ms = std::stod(r.out);
    }
    state.counters["opencv_ms"] = ms;
}
BENCHMARK(BM_OpenCvComponents)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
