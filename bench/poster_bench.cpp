// The PNG export of the Mulish specimen at 300 dpi beside poppler drawing our own PDF of the same
// page at 300 dpi, in the same run. The peer runs as a program on a file in a private temporary
// folder, so its time includes a process start and reading the file; on a loaded machine compare
// the CPU columns: ours is the process's own, the peer's the "peer_cpu_ms" counter.
#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/compile/compile.h"
#include "core/model/font.h"
#include "core/open/open.h"
#include "core/poster/card/card.h"
#include "core/poster/poster.h"
#include "peer.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace quillery;

struct Specimen {
    std::unique_ptr<poster::CompiledTypesetter> font;
    poster::Poster page;
};

const Specimen* mulish_specimen() {
    static const std::unique_ptr<Specimen> s = []() -> std::unique_ptr<Specimen> {
        auto model = open::open_font(fs::path(QUILLERY_CORPUS_DIR) / "mulish" / "Mulish.glyphs");
        if (!model || model->masters.empty()) return nullptr;
        auto bytes = compile::compile_master(*model, model->masters.front().id);
        if (!bytes) return nullptr;
        auto c = sfnt::Compiled::create(std::move(*bytes));
        if (!c) return nullptr;
        auto out = std::make_unique<Specimen>();
        const auto compiled = std::make_shared<const sfnt::Compiled>(std::move(*c));
        out->font = std::make_unique<poster::CompiledTypesetter>(compiled);
        const auto info = poster::card::CardInfo::from_font(*model, model->masters.front().id, compiled->features(), true);
        out->page = poster::card::specimen(info, *out->font);
        return out;
    }();
    return s.get();
}

bool run_peer_tool(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_OursPng300(benchmark::State& state) {
    const Specimen* s = mulish_specimen();
    if (!s) return state.SkipWithError("Mulish could not be compiled");
    for (auto _ : state) {
        auto png = poster::png_opts(s->page, *s->font, {}, 300, true);
        benchmark::DoNotOptimize(png);
    }
}
BENCHMARK(BM_OursPng300)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PopplerPdf300(benchmark::State& state) {
    const Specimen* s = mulish_specimen();
    if (!s) return state.SkipWithError("Mulish could not be compiled");
    char folder[] = "/tmp/poster_bench_XXXXXX";
    if (!mkdtemp(folder)) return state.SkipWithError("no temporary folder");
    const fs::path dir(folder);
    const poster::Poster* pages[] = {&s->page};
    const auto pdf = poster::pdf_pages(pages, *s->font, {});
    std::ofstream(dir / "specimen.pdf", std::ios::binary).write(reinterpret_cast<const char*>(pdf.data()), static_cast<std::streamsize>(pdf.size()));
    const std::vector<std::string> args = {"pdftoppm", "-r", "300", "-png", "-singlefile", (dir / "specimen.pdf").string(), (dir / "out").string()};
    if (!run_peer_tool(args)) {
        fs::remove_all(dir);
        return state.SkipWithError("pdftoppm missing");
    }
    const double cpu_before = bench::children_cpu_ms();
    for (auto _ : state)
        if (!run_peer_tool(args)) state.SkipWithError("pdftoppm failed");
    state.counters["peer_cpu_ms"] = (bench::children_cpu_ms() - cpu_before) / static_cast<double>(state.iterations());
    fs::remove_all(dir);
}
BENCHMARK(BM_PopplerPdf300)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
