// Importing font binaries (SourceSans3-Regular.ttf and .otf, the variable TTF) beside fontTools
// reading the same files completely (TTFont(lazy=False) and every table decompiled), the
// peer timed inside Python so that the interpreter's start is not counted.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "core/files/files.h"
#include "core/sfntimport/sfntimport.h"

extern char** environ;

namespace {

const char* const fonts[] = {"SourceSans3-Regular.ttf", "SourceSans3-Regular.otf", "SourceSans3VF-Upright.ttf"};

std::string corpus(const char* name) { return std::string(QUILLERY_CORPUS_DIR) + "/source-sans/" + name; }

void BM_Import_Ours(benchmark::State& state) {
    const auto bytes = quillery::files::read_bytes(corpus(fonts[state.range(0)]));
    if (!bytes) {
        state.SkipWithError("corpus font missing");
        return;
    }
    const std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
    state.SetLabel(fonts[state.range(0)]);
    for (auto _ : state) {
        auto font = quillery::sfntimport::import(span);
        if (!font) {
            state.SkipWithError(font.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(font->glyphs.size());
    }
}
BENCHMARK(BM_Import_Ours)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

const char* PEER = R"(
import sys, time
from fontTools.ttLib import TTFont
t = time.perf_counter()
f = TTFont(sys.argv[1], lazy=False)
f.ensureDecompiled()
print(time.perf_counter() - t)
)";

double run_peer(const std::string& path) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::string py = "/usr/bin/python3", c = "-c", script = PEER, file = path;
    char* argv[] = {py.data(), c.data(), script.data(), file.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, py.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string out;
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || out.empty()) return -1;
    return std::stod(out);
}

void BM_Import_FontTools(benchmark::State& state) {
    state.SetLabel(fonts[state.range(0)]);
    for (auto _ : state) {
        const double seconds = run_peer(corpus(fonts[state.range(0)]));
        if (seconds < 0) {
            state.SkipWithError("python3-fonttools is not available");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_Import_FontTools)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
