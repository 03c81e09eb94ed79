// WOFF2 packing and unpacking beside the woff2 peer tools, on the same fonts in the same run.
// The peers run as programs on files in a private temporary folder, so their times include a
// process start and the file writes (about a millisecond), which matters only for unpacking.
// Every time is wall-clock time, since the peers run outside this process; on a loaded machine
// compare the CPU columns instead: ours is the process's own, the peers' is the "peer_cpu_ms"
// counter (their CPU time per run, from the children's resource usage).
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/files/files.h"
#include "core/woff/woff.h"
#include "peer.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using quillery::cff::Bytes;

const char* const woff2_inputs[] = {"SourceSans3-Regular.ttf", "SourceSans3VF-Upright.ttf", "SourceSans3-Regular.otf"};

Bytes corpus_font(const std::string& name) {
    const auto bytes = quillery::files::read_bytes(fs::path(QUILLERY_CORPUS_DIR) / "source-sans" / name);
    return bytes ? Bytes(bytes->begin(), bytes->end()) : Bytes{};
}

void write(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Runs a peer tool by argv with its output silenced; true when it exits with 0.
bool run_silenced(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return rc == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct TempFolder {
    fs::path path;
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "quillery-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
};

void BM_Woff2Pack_Ours(benchmark::State& state) {
    const Bytes font = corpus_font(woff2_inputs[state.range(0)]);
    std::size_t size = 0;
    for (auto _ : state) {
        const auto packed = quillery::woff::woff2(font);
        if (!packed) {
            state.SkipWithError(quillery::woff::text(packed.error(), false).c_str());
            break;
        }
        size = packed->size();
    }
    state.SetLabel(woff2_inputs[state.range(0)]);
    state.counters["woff2_bytes"] = static_cast<double>(size);
}

void BM_Woff2Pack_Woff2Compress(benchmark::State& state) {
    TempFolder dir;
    const Bytes font = corpus_font(woff2_inputs[state.range(0)]);
    const fs::path input = dir.path / "font.ttf";
    const double cpu_before = quillery::bench::children_cpu_ms();
    for (auto _ : state) {
        write(input, font);
        if (!run_silenced({"/usr/bin/woff2_compress", input.string()})) {
            state.SkipWithError("woff2_compress failed");
            break;
        }
    }
    state.SetLabel(woff2_inputs[state.range(0)]);
    state.counters["woff2_bytes"] = static_cast<double>(fs::file_size(dir.path / "font.woff2"));
    state.counters["peer_cpu_ms"] = (quillery::bench::children_cpu_ms() - cpu_before) / static_cast<double>(state.iterations());
}

void BM_Woff2Unpack_Ours(benchmark::State& state) {
    const auto packed = quillery::woff::woff2(corpus_font(woff2_inputs[state.range(0)]));
    for (auto _ : state) {
        const auto font = quillery::woff::unwoff2(*packed);
        if (!font) {
            state.SkipWithError(quillery::woff::text(font.error(), false).c_str());
            break;
        }
        benchmark::DoNotOptimize(font->data());
    }
    state.SetLabel(woff2_inputs[state.range(0)]);
}

void BM_Woff2Unpack_Woff2Decompress(benchmark::State& state) {
    TempFolder dir;
    const auto packed = quillery::woff::woff2(corpus_font(woff2_inputs[state.range(0)]));
    const fs::path input = dir.path / "font.woff2";
    const double cpu_before = quillery::bench::children_cpu_ms();
    for (auto _ : state) {
        write(input, *packed);
        if (!run_silenced({"/usr/bin/woff2_decompress", input.string()})) {
            state.SkipWithError("woff2_decompress failed");
            break;
        }
    }
    state.counters["peer_cpu_ms"] = (quillery::bench::children_cpu_ms() - cpu_before) / static_cast<double>(state.iterations());
    state.SetLabel(woff2_inputs[state.range(0)]);
}

void BM_WoffPack_Ours(benchmark::State& state) {
    const Bytes font = corpus_font(woff2_inputs[state.range(0)]);
    for (auto _ : state) benchmark::DoNotOptimize(quillery::woff::woff1(font));
    state.SetLabel(woff2_inputs[state.range(0)]);
}

void BM_WoffUnpack_Ours(benchmark::State& state) {
    const auto packed = quillery::woff::woff1(corpus_font(woff2_inputs[state.range(0)]));
    for (auto _ : state) benchmark::DoNotOptimize(quillery::woff::unwoff1(*packed));
    state.SetLabel(woff2_inputs[state.range(0)]);
}

BENCHMARK(BM_Woff2Pack_Ours)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Woff2Pack_Woff2Compress)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Woff2Unpack_Ours)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Woff2Unpack_Woff2Decompress)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WoffPack_Ours)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WoffUnpack_Ours)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
