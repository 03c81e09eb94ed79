// Helpers shared by the test programs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quillery::test {

// A private folder under the system temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

void write_file(const std::filesystem::path& path, const std::string& bytes);
// The whole file as bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);
// A property list file (XML declaration, plist element) around `body`.
std::string plist_file(const std::string& body);
// Copies the screenshot a window run left in `dir` (screenshot.png) to the folder
// QUILLERY_SHOTS names, as `name`, when the variable is set.
void keep_screenshot(const std::filesystem::path& dir, const std::string& name);

struct RunResult {
    int status = -1;  // exit status, or -1 when the process did not exit normally
    std::string out;
    std::string err;
};

// Runs a program by argv (no shell) with extra environment entries ("NAME=value";
// "NAME" alone removes the variable), capturing standard output and error.
RunResult run_program(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});

// Runs `work` in a forked child that, like an ordinary user, may not create files in a
// folder it does not own (root passes every permission check, so the child gives up its
// rights first) and whose writes stop at `file_limit` bytes (no limit when 0). With
// `killed_at_limit` a write past the limit kills the child (SIGXFSZ), as a crash in the
// middle of the write would; otherwise the write fails with EFBIG. The child exits 0 when
// `work` returns true, 1 otherwise. The result is the child's wait status.
int run_as_ordinary_user(const std::function<bool()>& work, std::uint64_t file_limit, bool killed_at_limit);

// The built quillery executable.
std::string quillery_exe();

std::filesystem::path corpus_dir();

#ifdef QUILLERY_SOURCE_DIR
// fontmake as the tests run it, its argv[0]: fontmake's own code, unchanged, started by
// tests/support/fontmake_run.py, which raises Python's garbage-collection thresholds and puts
// stand-ins that compute the same in place of two slow pieces of its libraries (the fonts are
// byte for byte the same; tests/support/fontmake_speedups.py).
inline std::string fontmake_program() { return QUILLERY_SOURCE_DIR "/tests/support/fontmake_run.py"; }
#endif

}  // namespace quillery::test
