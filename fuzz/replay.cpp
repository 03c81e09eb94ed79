// The fuzz targets replayed in the ordinary build, without libFuzzer: each target's entry point run
// over the files of the folders given (its seeds and the inputs runs found), so that a change that
// breaks a target, or makes a mended input crash again, fails the test suite.
//
//   fuzz_replay <target> <folder or file>...
//
// A folder that does not exist holds no input; the files of a folder are run in the order of
// their names. A target that aborts or traps ends the program by its signal, after it has named
// the input on the standard error. At the end, the number of inputs, their time and the slowest.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "core/files/files.h"

// Each target's entry point, renamed as its file was compiled (fuzz/CMakeLists.txt).
#define QUILLERY_FUZZ_TARGET(name) extern "C" int quillery_fuzz_##name(const std::uint8_t* data, std::size_t size);
#include "replay_targets.inc"
#undef QUILLERY_FUZZ_TARGET

namespace {

namespace fs = std::filesystem;

using Entry = int (*)(const std::uint8_t*, std::size_t);

struct Target {
    std::string_view name;
    Entry entry;
};

constexpr Target TARGETS[] = {
#define QUILLERY_FUZZ_TARGET(name) {#name, quillery_fuzz_##name},
#include "replay_targets.inc"
#undef QUILLERY_FUZZ_TARGET
};

// The input being run, for the signal handler (a path too long is cut).
char current[4096];

void write_all(const char* text) {
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, text, left);
        if (n <= 0) return;
        text += n;
        left -= static_cast<std::size_t>(n);
    }
}

// Names the input, then dies of the same signal (the handler was reset on entry).
void on_fatal_signal(int sig) {
    write_all("fuzz_replay: the target died on the input ");
    write_all(current);
    write_all("\n");
    std::raise(sig);
}

void install_handlers() {
    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGTRAP}) sigaction(sig, &action, nullptr);
}

// The files of the paths: a file as it is, a folder's regular files by name, nothing for a
// path that is not there.
std::vector<fs::path> inputs_of(const std::vector<fs::path>& paths) {
    std::vector<fs::path> all;
    for (const fs::path& p : paths) {
        std::error_code ec;
        if (fs::is_regular_file(p, ec)) {
            all.push_back(p);
            continue;
        }
        if (!fs::is_directory(p, ec)) continue;
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(p, ec))
            if (entry.is_regular_file(ec)) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        all.insert(all.end(), files.begin(), files.end());
    }
    return all;
}

}  // namespace

int main(int argc, char** argv) {
    const Target* target = nullptr;
    for (const Target& t : TARGETS)
        if (argc > 1 && t.name == argv[1]) target = &t;
    if (!target) {
        std::fprintf(stderr, "usage: fuzz_replay <target> <folder or file>...\ntargets:");
        for (const Target& t : TARGETS) std::fprintf(stderr, " %.*s", static_cast<int>(t.name.size()), t.name.data());
        std::fprintf(stderr, "\n");
        return 2;
    }
    const std::vector<fs::path> inputs = inputs_of(std::vector<fs::path>(argv + 2, argv + argc));
    if (inputs.empty()) {
        std::fprintf(stderr, "fuzz_replay: no input for %s\n", argv[1]);
        return 2;
    }
    install_handlers();
    using clock = std::chrono::steady_clock;
    clock::duration total{}, slowest{};
    fs::path slowest_input;
    for (const fs::path& input : inputs) {
        const auto bytes = quillery::files::read_bytes(input);
        if (!bytes) {
            std::fprintf(stderr, "fuzz_replay: %s: %s\n", input.c_str(), bytes.error().message().c_str());
            return 1;
        }
        std::snprintf(current, sizeof current, "%s", input.c_str());
        const auto start = clock::now();
        target->entry(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
        const auto took = clock::now() - start;
        total += took;
        if (took >= slowest) slowest = took, slowest_input = input;
    }
    const auto ms = [](clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::printf("fuzz_replay %s: %zu inputs in %.0f ms, the slowest %s in %.0f ms\n", argv[1], inputs.size(), ms(total),
                slowest_input.filename().c_str(), ms(slowest));
    return 0;
}
