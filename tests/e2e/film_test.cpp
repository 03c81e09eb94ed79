// Filming the real window under Xvfb: the frames read back from OpenGL reach the encoder
// (a stand-in that keeps its arguments and bytes, or the real ffmpeg), and the journal
// beside the film counts what was encoded.
#include <filesystem>
#include <fstream>
#include <regex>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/gui_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

// Counts frames by counting opening brackets between the end of "frames":[ (10 characters, hence
// the + 10) and the ],"height": that closes the list. For "frames":[[0,1],[2,3]],"height": the
// result is 2. This relies on one bracket per frame entry and on height directly following frames;
// if either key is absent the result is 0.
std::size_t journal_frames(const std::string& journal) {
    const auto frames = journal.find("\"frames\":[");
    const auto height = journal.find("],\"height\":");
    if (frames == std::string::npos || height == std::string::npos) return 0;
    std::size_t n = 0;
    for (std::size_t i = frames + 10; i < height; ++i) n += journal[i] == '[' ? 1 : 0;
    return n;
}

// Plays one fixed script and records it to the given path. Both tests read the journal as
// demo.json in the same folder, so the film has to be named demo.mp4.
test::RunResult film_run(const test::TempDir& dir, const fs::path& film, const std::vector<std::string>& env) {
    test::write_file(dir / "s.txt", "action view font\nwait 4\nmove 200 150\naction view preview\nwait 3\n");
    // The configuration folder lies inside the temporary directory, so settings of the account
    // running the tests stay out of the film.
    std::vector<std::string> full_env = {"LANG=en_US.UTF-8", "LC_ALL", "QUILLERY_SECOURS_DIR",
                                         "XDG_CONFIG_HOME=" + (dir / "config").string()};
    full_env.insert(full_env.end(), env.begin(), env.end());
    return test::run_under_xvfb(
        {test::quillery_exe(), "--demo", "--script=" + (dir / "s.txt").string(), "--record=" + film.string()},
        full_env);
}

TEST(Film, TheWindowsFramesReachTheEncoder) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run missing";
    test::TempDir dir;
    const fs::path fake = dir / "fake-ffmpeg";
    test::write_file(fake, "#!/bin/sh\nd=$(dirname \"$0\")\nprintf '%s\\n' \"$@\" > \"$d/argv.txt\"\ncat > \"$d/bytes.raw\"\n");
    // Without the execute permission the script could not be launched as a program.
    fs::permissions(fake, fs::perms::owner_all);
    const fs::path film = dir / "demo.mp4";
    const auto run = film_run(dir, film, {"QUILLERY_FFMPEG=" + fake.string()});
    ASSERT_EQ(run.status, 0) << run.err;

    const std::string journal = test::read_file(dir / "demo.json");
    const std::size_t frames = journal_frames(journal);
    // Twelve frames before the player starts, then one a step and two after the last.
    EXPECT_GE(frames, 10u) << journal;
    std::smatch m;
    // The pattern ends at the journal's closing brace and expects height, marks and width in that
    // order.
    const std::regex size_re(R"re("height":(\d+),"marks":\[.*\],"width":(\d+)\}$)re");
    ASSERT_TRUE(std::regex_search(journal, m, size_re)) << journal;
    const std::size_t height = std::stoul(m[1]);
    const std::size_t width = std::stoul(m[2]);
    EXPECT_GE(width, 1100u);
    EXPECT_GE(height, 680u);
    // With one argument per line, the newlines around -s and the size make this match whole
    // arguments, not fragments of longer ones.
    EXPECT_NE(test::read_file(dir / "argv.txt").find(fmt::format("\n-s\n{}x{}\n", width, height)), std::string::npos);
    const std::string bytes = test::read_file(dir / "bytes.raw");
    // Four bytes per pixel: at 1100x680 a frame is 2,992,000 bytes, so ten frames must give
    // exactly 29,920,000. A lost or truncated frame breaks the equality.
    EXPECT_EQ(bytes.size(), frames * width * height * 4);
    EXPECT_NE(journal.find("\"mark\":\"action view preview\"}"), std::string::npos) << journal;
    EXPECT_NE(run.err.find(fmt::format("film : {} images (", frames)), std::string::npos) << run.err;

    // The frames are the window, not an empty buffer: the first frame has the interface's colours.
    platform::Image first;
    first.width = static_cast<int>(width);
    first.height = static_cast<int>(height);
    first.rgba.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(width * height * 4));
    EXPECT_FALSE(test::is_blank(first));
}

TEST(Film, RealEncoderFrameCountMatchesTheJournal) {
    if (!test::xvfb_available() || !fs::exists("/usr/bin/ffmpeg") || !fs::exists("/usr/bin/ffprobe"))
        GTEST_SKIP() << "xvfb-run or ffmpeg missing";
    test::TempDir dir;
    const fs::path film = dir / "demo.mp4";
    const auto run = film_run(dir, film, {});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(fs::exists(film)) << run.err;
    // With -count_frames ffprobe decodes the stream and counts what it reads, instead of relying
    // on the container's header. The csv=p=0 format drops the section name, leaving a bare number
    // for stoul.
    const auto probe = test::run_program({"/usr/bin/ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                          "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", film.string()});
    ASSERT_EQ(probe.status, 0) << probe.err;
    EXPECT_EQ(std::stoul(probe.out), journal_frames(test::read_file(dir / "demo.json")));
}

}  // namespace
}  // namespace quillery
