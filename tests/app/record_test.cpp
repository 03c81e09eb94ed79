// The window recording with a stand-in window and a stand-in encoder program: what reaches
// the encoder, the journal beside the film and the summary line.
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "app/record/record.h"
#include "app/script/script.h"
#include "support/env_guard.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

// Screenshots asked for in a frame arrive in the next one, each a small image filled with
// its number, unless the test holds some back or resizes the window.
class FakeGui final : public record::Gui {
public:
    // The size is read when a screenshot is asked for, not when it is collected, so a change of
    // width shows in the images requested from that frame on.
    int width = 4, height = 2;
    std::vector<std::uint64_t> held_back;  // numbers that never arrive
    // Images asked for and not yet collected; the next take_screenshots() hands over the whole
    // batch.
    std::vector<std::pair<std::uint64_t, record::Image>> asked;

    // run_film() drives the frames itself, so there is no sleeping window to wake.
    void request_repaint() override {}
    std::vector<std::pair<std::uint64_t, record::Image>> take_screenshots() override {
        auto out = std::move(asked);
        // A moved-from vector holds unspecified contents; clearing it makes sure no image is
        // delivered twice.
        asked.clear();
        return out;
    }
    void request_screenshot(std::uint64_t number) override {
        // A held-back number raises no error: the recorder simply never receives it and has to
        // cope with the gap.
        if (std::find(held_back.begin(), held_back.end(), number) != held_back.end()) return;
        auto image = std::make_shared<platform::Image>();
        image->width = width;
        image->height = height;
        // The cast keeps the low eight bits, so fills stay distinct up to number 255; the films
        // below end at 91. A 4 × 2 image is 32 bytes, which the byte offsets in the tests rely on.
        image->rgba.assign(static_cast<std::size_t>(width * height * 4), static_cast<std::uint8_t>(number));
        asked.emplace_back(number, std::move(image));
    }
};

// An encoder that records its arguments and the bytes it was given beside itself.
struct FakeEncoder {
    // Declared before program, whose initialiser builds its path from it.
    test::TempDir dir;
    fs::path program = dir.path() / "fake-ffmpeg";
    explicit FakeEncoder(int status = 0) {
        // The script finds its own folder from $0, writes one argument per line, then copies its
        // input to the end before exiting. Because cat drains the input first, a non-zero status
        // stands for an encoder that fails after taking all the images, not one that closes the
        // pipe early.
        test::write_file(program, "#!/bin/sh\nd=$(dirname \"$0\")\nprintf '%s\\n' \"$@\" > \"$d/argv.txt\"\ncat > \"$d/bytes.raw\"\nexit " +
                                      std::to_string(status) + "\n");
        // The file is run directly as a program, so it needs the execute bit.
        fs::permissions(program, fs::perms::owner_all);
    }
    std::string argv() const { return test::read_file(dir.path() / "argv.txt"); }
    std::string bytes() const { return test::read_file(dir.path() / "bytes.raw"); }
};

// What one run leaves to check: the captured error output, the frame that finished the film and
// the journal text.
struct Film {
    std::string err;
    // Stays 0 when the recorder has not finished within the 999 frames run_film() allows.
    std::size_t frames_until_done = 0;
    std::string journal;
};

// Runs frames (the input clock counted as the window does) until the film is finished.
Film run_film(record::Recorder& recorder, FakeGui& gui, script::Player* player = nullptr,
              const std::function<void(std::size_t)>& each = nullptr) {
    Film film;
    testing::internal::CaptureStderr();
    // The bound turns a recorder that never finishes into a failed expectation instead of a hang.
    for (std::size_t frame = 1; frame < 1000; ++frame) {
        ++recorder.frame_count;
        // The hook and the player both run before the capture, so what they change in a frame
        // already counts for the screenshot requested in that frame.
        if (each) each(frame);
        if (player) {
            script::RawInput input;
            player->step(input, {});
        }
        if (record::capture_frame(recorder, gui, player)) {
            film.frames_until_done = frame;
            break;
        }
    }
    // The capture of stderr ends after the loop, so the summary line printed on finishing is
    // included.
    film.err = testing::internal::GetCapturedStderr();
    film.journal = test::read_file(record::journal_path(recorder.path));
    return film;
}

std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    // Restarting one character further on also counts overlapping matches; the journal entries
    // searched for cannot overlap, so each one counts once.
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(Record, WithoutAScriptAboutThreeSecondsAreFilmed) {
    FakeEncoder encoder;
    test::EnvGuard env({"QUILLERY_FFMPEG"});
    ::setenv("QUILLERY_FFMPEG", encoder.program.c_str(), 1);
    const std::string path = (encoder.dir.path() / "demo.mp4").string();
    auto recorder = record::start(path);
    ASSERT_TRUE(recorder);
    FakeGui gui;
    const Film film = run_film(*recorder, gui);

    // Frames 1 to 92 ask for images 0 to 91, and frame 93 collects the last one, hence one frame
    // more than there are images. At 30 images a second, 92 / 30 gives the 3.1 s of the summary.
    EXPECT_EQ(film.frames_until_done, 93u);
    EXPECT_EQ(film.err, "film : 92 images (3.1 s), 4 × 2 → " + path + "\n");
    // 92 images of 4 × 2 pixels with four bytes each, 2944 bytes in all, with no header or padding
    // between them.
    EXPECT_EQ(encoder.bytes().size(), 92u * 4 * 2 * 4);
    EXPECT_EQ(static_cast<unsigned char>(encoder.bytes()[0]), 0u);
    EXPECT_EQ(static_cast<unsigned char>(encoder.bytes().back()), 91u) << "the images in order";
    const std::string argv =
        "-hide_banner\n-loglevel\nerror\n-y\n-f\nrawvideo\n-pix_fmt\nrgba\n-s\n4x2\n-framerate\n30\n-i\n-\n-c:v\n"
        "libx264\n-preset\nveryfast\n-crf\n12\n-pix_fmt\nyuv420p\n-movflags\n+faststart\n" + path + "\n";
    EXPECT_EQ(encoder.argv(), argv);
    // Without a player the position stays at 0,0 and both flags at 0, so all entries are alike and
    // can be counted.
    EXPECT_TRUE(film.journal.starts_with("{\"fps\":30.0,\"frames\":[[0.0,0.0,0,0],[0.0,0.0,0,0],")) << film.journal;
    EXPECT_TRUE(film.journal.ends_with("]],\"height\":2,\"marks\":[],\"width\":4}")) << film.journal;
    EXPECT_EQ(count_of(film.journal, "[0.0,0.0,0,0]"), 92u);
    // A further call after the end must keep answering true and not begin another film.
    EXPECT_TRUE(record::capture_frame(*recorder, gui, nullptr)) << "finished stays finished";
}

TEST(Record, LostScreenshotsAreFilledAndResizedFramesLeftOut) {
    FakeEncoder encoder;
    test::EnvGuard env({"QUILLERY_FFMPEG"});
    ::setenv("QUILLERY_FFMPEG", encoder.program.c_str(), 1);
    const std::string path = (encoder.dir.path() / "film").string();
    auto recorder = record::start(path);
    ASSERT_TRUE(recorder);
    FakeGui gui;
    // Number 0 checks the start of the film, while 10 and 11 in a row check that a fill can be
    // repeated.
    gui.held_back = {0, 10, 11};  // the very first never comes: nothing to fill it with
    const Film film = run_film(*recorder, gui, nullptr, [&](std::size_t frame) {
        // Frame 60 asks for number 59, since frames count from 1 and images from 0.
        if (frame == 60) gui.width = 6;  // the window grows: these frames cannot join the film
    });
    // 92 asked; 0 dropped, 10 and 11 filled with 9; 59 to 91 (33 images) of the new size.
    const std::size_t kept = 92 - 1 - 33;
    // The three lost captures include number 0, although no earlier image could replace it. The
    // film keeps the size of its first image, 4 × 2, and 58 / 30 gives 1.9 s.
    EXPECT_EQ(film.err, fmt::format("film : {} images ({:.1f} s), 4 × 2 → {} (3 captures perdues, remplacées par la "
                                    "précédente)\n",
                                    kept, kept / 30.0, path));
    EXPECT_EQ(encoder.bytes().size(), kept * 4 * 2 * 4);
    EXPECT_EQ(count_of(film.journal, "[0.0,0.0,0,0]"), kept) << "the journal lists the encoded frames only";
    // With number 0 dropped, position 0 holds image 1 and position 8 holds image 9. Positions 9
    // and 10 are therefore the places of 10 and 11, both filled with 9.
    EXPECT_EQ(static_cast<unsigned char>(encoder.bytes()[9 * 32]), 9u);
    EXPECT_EQ(static_cast<unsigned char>(encoder.bytes()[10 * 32]), 9u) << "a lost capture repeats the previous";
    EXPECT_TRUE(fs::exists(encoder.dir.path() / "film.json"));
}

TEST(Record, EncoderFailuresStillWriteTheJournal) {
    struct Case {
        std::string program;  // empty: a fake encoder that fails
        std::string error;
    };
    // Shared by the cases, but it exits with 3 only after reading its whole input.
    FakeEncoder failing(3);
    const Case cases[] = {
        {"/nonexistent/ffmpeg", "film : ffmpeg introuvable (No such file or directory)\n"},
        {"", "film : ffmpeg a échoué (code 3)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // A fresh folder for each case, so the journal read back cannot be the previous one's.
        test::TempDir dir;
        test::EnvGuard env({"QUILLERY_FFMPEG"});
        ::setenv("QUILLERY_FFMPEG", c.program.empty() ? failing.program.c_str() : c.program.c_str(), 1);
        const std::string path = (dir.path() / "demo.mp4").string();
        auto recorder = record::start(path);
        ASSERT_TRUE(recorder);
        FakeGui gui;
        const Film film = run_film(*recorder, gui);
        EXPECT_TRUE(film.err.starts_with(c.error)) << film.err;
        // The error comes first and the summary still follows. It counts the 92 images but gives
        // the size as 0 × 0, as does the journal.
        EXPECT_TRUE(film.err.ends_with("film : 92 images (3.1 s), 0 × 0 → " + path + "\n")) << film.err;
        EXPECT_TRUE(film.journal.ends_with("\"height\":0,\"marks\":[],\"width\":0}"));
        EXPECT_EQ(count_of(film.journal, "[0.0,0.0,0,0]"), 92u);
    }
}

TEST(Record, AScriptedFilmStartsWithThePlayerAndMarksItsSteps) {
    FakeEncoder encoder;
    test::EnvGuard env({"QUILLERY_FFMPEG"});
    ::setenv("QUILLERY_FFMPEG", encoder.program.c_str(), 1);
    const std::string path = (encoder.dir.path() / "s.mp4").string();
    auto recorder = record::start(path);
    ASSERT_TRUE(recorder);
    FakeGui gui;
    // Four steps over six frames: one each for move, down and up, then three for the wait.
    script::Player player = script::Player::from_text("move 12.34 5\ndown\nup\nwait 3\n", false);
    const Film film = run_film(*recorder, gui, &player);
    // Steps play on frames 12 to 17 (the wait takes three); two more frames follow the last.
    EXPECT_EQ(film.err, "film : 7 images (0.2 s), 4 × 2 → " + path + "\n");
    // Images are asked for on frames 12 to 18, seven in all, and frame 19 collects the last; 7 /
    // 30 gives 0.2 s.
    EXPECT_EQ(film.frames_until_done, 19u);
    // The position is rounded to a tenth as a float, so 12.34 becomes 12.3f, which prints as
    // 12.300000190734863 once widened to double. Both flags are 1 only on the frame of the down
    // step.
    EXPECT_TRUE(film.journal.starts_with("{\"fps\":30.0,\"frames\":[[12.300000190734863,5.0,0,0],[12.300000190734863,5.0,1,1],"
                                         "[12.300000190734863,5.0,0,0],"))
        << film.journal;
    // Marks count frames from the start of the film, not of the window, so the step played on
    // frame 12 is frame 0. Their text rounds 12.34 to 12. More marks follow the wait, so the end
    // of the list is left open.
    EXPECT_TRUE(film.journal.find("\"marks\":[{\"frame\":0,\"mark\":\"move 12 5\"},{\"frame\":1,\"mark\":\"down\"},"
                                  "{\"frame\":2,\"mark\":\"up\"},{\"frame\":3,\"mark\":\"wait\"},") != std::string::npos)
        << film.journal;
}

TEST(Record, JournalPathAndRounding) {
    // An extension is replaced; a path without one gets .json appended.
    EXPECT_EQ(record::journal_path("/tmp/demo.mp4"), "/tmp/demo.json");
    EXPECT_EQ(record::journal_path("/tmp/demo"), "/tmp/demo.json");
    // Halves round away from zero, so -0.05 becomes -0.1. JSON has no infinity, so null is written
    // instead, and the quote in the mark is escaped. The size is given as width, then height.
    EXPECT_EQ(record::journal_text({{{"a\"b"}, -0.05f, std::numeric_limits<float>::infinity(), 1, 0}}, {8, 6}),
              "{\"fps\":30.0,\"frames\":[[-0.10000000149011612,null,1,0]],\"height\":6,"
              "\"marks\":[{\"frame\":0,\"mark\":\"a\\\"b\"}],\"width\":8}");
}

}  // namespace
}  // namespace quillery
