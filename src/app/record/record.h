// Window recording: every frame of an automated run read back and piped as raw video to an
// external encoder, with a journal beside the film of where the script's pointer was and
// which steps happened in each frame.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/platform/platform.h"

namespace quillery::script {
class Player;
}

namespace quillery::record {

using Image = std::shared_ptr<const platform::Image>;

// Images on their way to the encoder: at most `capacity` wait, so a slow encoder slows the
// window down instead of filling memory.
class Channel {
public:
    static constexpr std::size_t capacity = 6;
    // Waits for room; false (the image dropped) once the receiving side has gone.
    bool send(Image image);
    // The sending side is done: the receiver drains what is left and then sees the end.
    void close();
    // The next image; none once the channel is closed and empty.
    std::optional<Image> receive();
    // The receiving side has gone: waiting senders are released and later images dropped.
    void drop_receiver();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Image> queue_;
    bool closed_ = false;
    bool receiver_gone_ = false;
};

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};
using EncoderResult = std::expected<Size, std::string>;

struct ShotRequest {
    std::uint64_t number = 0;
    std::vector<std::string> labels;
    float x = 0.f, y = 0.f;
    std::uint8_t held = 0;
    std::uint8_t went_down = 0;
};

struct JournalEntry {
    std::vector<std::string> labels;
    float x = 0.f, y = 0.f;
    std::uint8_t held = 0;
    std::uint8_t went_down = 0;
};

// What the capture needs of the window for one frame.
class Gui {
public:
    virtual ~Gui() = default;
    virtual void request_repaint() = 0;
    // The screenshots delivered this frame with the numbers they were asked for, in order.
    virtual std::vector<std::pair<std::uint64_t, Image>> take_screenshots() = 0;
    virtual void request_screenshot(std::uint64_t number) = 0;
};

// The encoder's thread: joined when the film ends, or, at the latest, when the recorder goes.
class EncoderThread {
public:
    EncoderThread(std::shared_ptr<Channel> channel, std::string path);
    EncoderThread(EncoderThread&&) noexcept = default;
    EncoderThread& operator=(EncoderThread&&) noexcept = default;
    ~EncoderThread();
    // Closes the channel, waits for the thread and gives its result; "encodeur interrompu"
    // when it ended without one.
    EncoderResult finish();

private:
    std::shared_ptr<Channel> channel_;
    std::future<EncoderResult> result_;
    std::thread thread_;
};

struct Recorder {
    std::shared_ptr<Channel> frames_out;
    std::string path;
    std::deque<ShotRequest> pending;
    std::vector<JournalEntry> journal;
    std::optional<EncoderThread> encoder;
    std::uint64_t next_shot = 0;
    std::uint64_t frames_sent = 0;
    std::uint64_t lost = 0;
    Image previous_image;
    std::uint64_t frame_count = 0;
    std::uint32_t end_count = 0;
    bool finished = false;
    // The size of the first image sent: images of another size (after a resize) cannot join
    // the film and are left out of it and of the journal.
    std::optional<Size> film_size;
    std::uint64_t skipped = 0;
};

// The recorder of a film at `path`, its encoder thread started; "failed to spawn thread"
// when the thread cannot be.
std::expected<Recorder, std::string> start(const std::string& path);

// One frame; true once the film is finished. `player` is the interface script's, when there
// is one. Messages go to standard error.
bool capture_frame(Recorder& recorder, Gui& gui, script::Player* player);

// The encoder thread's work: the images of `channel` written to the encoder program, which
// writes the film at `path`. The program is $QUILLERY_FFMPEG, else "ffmpeg" on the PATH.
EncoderResult run_encoder(Channel& channel, const std::string& path);

// The encoder's command line for a film of that size.
std::vector<std::string> encoder_argv(const std::string& program, Size size, const std::string& path);

// The journal's file: the film path with the extension "json".
std::string journal_path(const std::string& film);
// The journal text (compact JSON).
std::string journal_text(const std::vector<JournalEntry>& journal, Size size);

}  // namespace quillery::record
