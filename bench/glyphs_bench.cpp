// Opening Mulish.glyphs and Signika.glyphs: our import beside glyphsLib reading the same
// file, glyphsLib timed inside Python so that interpreter start-up is not counted.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/glyphs/glyphs.h"

extern char** environ;

namespace {

const char* const kFiles[] = {"/mulish/Mulish.glyphs", "/signika/Signika.glyphs"};
const char* const kNames[] = {"Mulish", "Signika"};

std::string file_of(const benchmark::State& state) {
    return std::string(QUILLERY_CORPUS_DIR) + kFiles[state.range(0)];
}

void BM_Import(benchmark::State& state) {
    const std::string file = file_of(state);
    for (auto _ : state) {
        auto font = quillery::glyphs::import(file);
        if (!font) state.SkipWithError(font.error().c_str());
        benchmark::DoNotOptimize(font);
    }
    state.SetLabel(kNames[state.range(0)]);
}
// Warm, as the peer's best of three is: the first open of a process pays for growing its heap.
BENCHMARK(BM_Import)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// glyphsLib measures itself (imports and interpreter start excluded) and prints the seconds
// of each of three opens; the file name travels as data.
const char* PEER = R"(
import sys, time
import glyphsLib
for _ in range(3):
    t = time.perf_counter()
    glyphsLib.GSFont(sys.argv[1])
    print(time.perf_counter() - t)
)";

std::vector<double> run_peer(const std::string& file) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::string py = "/usr/bin/python3", c = "-c", script = PEER, path = file;
    char* argv[] = {py.data(), c.data(), script.data(), path.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, py.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string out;
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    if (rc != 0) return {};
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    std::vector<double> seconds;
    for (std::size_t at = 0; at < out.size();) {
        const std::size_t end = out.find('\n', at);
        seconds.push_back(std::stod(out.substr(at, end - at)));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return seconds;
}

void BM_GlyphsLib(benchmark::State& state) {
    const std::string file = file_of(state);
    for (auto _ : state) {
        const std::vector<double> seconds = run_peer(file);
        if (seconds.empty()) {
            state.SkipWithError("glyphsLib is not available");
            return;
        }
        // The fastest of the three opens: the first pays for warming the interpreter's caches.
        double best = seconds.front();
        for (double s : seconds) best = std::min(best, s);
        state.SetIterationTime(best);
    }
    state.SetLabel(kNames[state.range(0)]);
}
BENCHMARK(BM_GlyphsLib)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
