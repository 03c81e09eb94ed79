// Helpers shared by the test programs.
#pragma once

#include <filesystem>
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

struct RunResult {
    int status = -1;  // exit status, or -1 when the process did not exit normally
    std::string out;
    std::string err;
};

// Runs a program by argv (no shell) with extra environment entries ("NAME=value";
// "NAME" alone removes the variable), capturing standard output and error.
RunResult run_program(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});

// The built quillery executable.
std::string quillery_exe();

std::filesystem::path corpus_dir();

}  // namespace quillery::test
