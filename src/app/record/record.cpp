/*
 * Turns the frames of an automated run into a film and a matching JSON journal. On the window's
 * side, capture_frame asks for one numbered screenshot per frame, pairs the delivered images with
 * their pending requests and passes each through send, which journals it and puts it in a bounded
 * Channel. On a second thread, run_encoder takes images from that Channel and writes their pixels
 * to a child process. The Channel is what the two threads share while filming; the rest of the
 * Recorder stays on the capture side. At the end, end_film closes the Channel, joins the thread
 * and then writes the journal.
 */
#include "app/record/record.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include "app/script/script.h"
#include "core/files/files.h"
#include "core/json/json.h"
#include "core/lang/lang.h"

extern char** environ;

namespace quillery::record {

namespace {

// Has to agree with the "30" in encoder_argv and the "30.0" in journal_text. Here it only turns an
// image count into seconds: 90 images give 3.0 s.
constexpr double fps = 30.0;

std::string system_reason(int error) { return std::system_category().message(error); }

void print_err(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stderr); }

// The encoder program: started by argv, its standard input the read end of a pipe, its
// output and errors the application's.
class EncoderProcess {
public:
    // The started encoder; none with the system's reason in `error`.
    static std::optional<EncoderProcess> spawn(const std::vector<std::string>& argv, std::string& error) {
        int fds[2];
        // Close-on-exec matters most for the write end: an encoder that inherited it would hold
        // its own input open and never see the end of it. The copy dup2 makes on standard input
        // does not carry the flag, so it survives the exec.
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            error = system_reason(errno);
            return std::nullopt;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
        // The application ignores SIGPIPE so that a dead encoder is a write error; the
        // encoder gets the ordinary behaviour back.
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
        // The pointers refer to the strings of `argv`, which outlive the call, and the list must
        // end with a null pointer.
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        pid_t pid = 0;
        const int failed = ::posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
        // Once the child has its own copy, the parent gives up the read end. With the encoder as
        // the last reader, its death turns the next write into an error instead of a wait.
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        ::close(fds[0]);
        // posix_spawnp returns its error number rather than setting errno, hence `failed` in the
        // message.
        if (failed != 0) {
            ::close(fds[1]);
            error = system_reason(failed);
            return std::nullopt;
        }
        // The default constructor is private, so the object is made here and moved into the
        // optional. The moved-from temporary holds -1 twice and its destructor does nothing.
        std::optional<EncoderProcess> process(EncoderProcess{});
        process->pid_ = pid;
        process->input_ = fds[1];
        return process;
    }

    EncoderProcess(EncoderProcess&& other) noexcept
        : pid_(std::exchange(other.pid_, -1)), input_(std::exchange(other.input_, -1)) {}
    EncoderProcess& operator=(EncoderProcess&& other) noexcept {
        if (this != &other) {
            this->~EncoderProcess();
            pid_ = std::exchange(other.pid_, -1);
            input_ = std::exchange(other.input_, -1);
        }
        return *this;
    }
    // The input is closed before the wait: an encoder still reading would otherwise never reach
    // the end of its input, and the wait would not return. After a move or an earlier wait(), pid_
    // is -1 and there is nothing to reap.
    ~EncoderProcess() {
        close_input();
        if (pid_ > 0) (void)wait();
    }

    int input() const { return input_; }
    void close_input() {
        if (input_ >= 0) ::close(input_);
        input_ = -1;
    }

    // The exit status, or the system's reason when it cannot be waited for.
    std::expected<int, std::string> wait() {
        int status = 0;
        pid_t got = 0;
        do {
            got = ::waitpid(pid_, &status, 0);
        } while (got < 0 && errno == EINTR);
        // Cleared on success and failure alike, so the destructor does not wait a second time for
        // the same process.
        pid_ = -1;
        if (got < 0) return std::unexpected(system_reason(errno));
        return status;
    }

private:
    EncoderProcess() = default;
    pid_t pid_ = -1;
    int input_ = -1;
};

// Writes the whole buffer or gives the system's reason. A pipe may take only part of a large image
// (1920 × 1080 in RGBA is 8,294,400 bytes), so the pointer and the remaining size advance by what
// was accepted. The call blocks while the encoder is behind, which in turn lets the Channel fill
// up.
std::optional<std::string> write_all(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const std::size_t piece = std::min<std::size_t>(size, SSIZE_MAX);
        const ssize_t n = ::write(fd, data, piece);
        if (n < 0) {
            if (errno == EINTR) continue;
            return system_reason(errno);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return std::nullopt;
}

// Takes the raw status of waitpid, not an exit code: on Linux, 256 reads as "code 1" and 9 as
// "signal 9".
std::string status_text(int status) {
    if (WIFEXITED(status)) return fmt::format("code {}", WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return fmt::format("signal {}", WTERMSIG(status));
    return fmt::format("état {}", status);
}

// Rounded to one decimal in 32-bit arithmetic, half away from zero.
float tenth(float v) { return std::round(v * 10.f) / 10.f; }

void send(Recorder& r, const ShotRequest& request, const Image& image) {
    const Size size{image->width, image->height};
    if (!r.film_size) r.film_size = size;
    // The check comes before the journal entry, so a left-out image uses up no frame index and
    // entry i keeps describing the i-th image sent. run_encoder applies the same first-size rule
    // on its side.
    if (size != *r.film_size) {
        ++r.skipped;
        return;
    }
    r.journal.push_back({request.labels, request.x, request.y, request.held, request.went_down});
    ++r.frames_sent;
    (void)r.frames_out->send(image);
}

// The encoder is finished before the journal is written because the film's size comes from its
// result. When encoding fails, the error is printed and the journal is still written, with width
// and height 0.
void end_film(Recorder& r) {
    r.finished = true;
    EncoderResult result = r.encoder ? r.encoder->finish() : EncoderResult(std::unexpected("encodeur interrompu"));
    r.encoder.reset();
    Size size;
    if (result) {
        size = *result;
    } else {
        print_err(fmt::format("film : {}\n", result.error()));
    }
    const std::string journal = journal_path(r.path);
    if (auto written = files::write_atomic(journal, journal_text(r.journal, size)); !written) {
        print_err(fmt::format("film : journal non écrit ({})\n", lang::io_reason(written.error(), false)));
    }
    const std::size_t n = r.journal.size();
    std::string tail;
    if (r.lost != 0) tail = fmt::format(" ({} captures perdues, remplacées par la précédente)", r.lost);
    print_err(fmt::format("film : {} images ({:.1f} s), {} × {} → {}{}\n", n, static_cast<double>(n) / fps, size.width,
                          size.height, r.path, tail));
}

}  // namespace

bool Channel::send(Image image) {
    std::unique_lock lock(mutex_);
    // close() does not end this wait: a sender held up by a full queue goes on once the receiver
    // takes an image or leaves. closed_ is tested afterwards, so nothing is queued after closing.
    changed_.wait(lock, [&] { return receiver_gone_ || queue_.size() < capacity; });
    if (receiver_gone_ || closed_) return false;
    queue_.push_back(std::move(image));
    // Senders and the receiver wait on the same condition variable, each with its own condition,
    // so every change wakes them all.
    changed_.notify_all();
    return true;
}

void Channel::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
}

std::optional<Image> Channel::receive() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return closed_ || !queue_.empty(); });
    // An empty queue here means the channel was closed. Images queued before closing are still
    // handed out first.
    if (queue_.empty()) return std::nullopt;
    Image image = std::move(queue_.front());
    queue_.pop_front();
    changed_.notify_all();
    return image;
}

void Channel::drop_receiver() {
    std::lock_guard lock(mutex_);
    receiver_gone_ = true;
    queue_.clear();
    changed_.notify_all();
}

EncoderThread::EncoderThread(std::shared_ptr<Channel> channel, std::string path) : channel_(std::move(channel)) {
    // The task holds its own share of the channel, which therefore lives as long as the thread
    // needs it. An exception from run_encoder is stored in the future and comes out in finish().
    std::packaged_task<EncoderResult()> task([channel = channel_, path = std::move(path)] {
        // Whatever ends the encoder, the capture must not wait on a full channel for it.
        struct Drop {
            Channel& c;
            ~Drop() { c.drop_receiver(); }
        } drop{*channel};
        return run_encoder(*channel, path);
    });
    result_ = task.get_future();
    thread_ = std::thread(std::move(task));
}

EncoderThread::~EncoderThread() {
    // A moved-from object has no channel and no joinable thread, so both are tested. Closing
    // before joining is required: the thread may be waiting in receive().
    if (channel_) channel_->close();
    if (thread_.joinable()) thread_.join();
}

EncoderResult EncoderThread::finish() {
    channel_->close();
    if (thread_.joinable()) thread_.join();
    try {
        return result_.get();
    } catch (...) {
        return std::unexpected("encodeur interrompu");
    }
}

std::expected<Recorder, std::string> start(const std::string& path) {
    // A dead encoder must show as a failed write, not end the application.
    std::signal(SIGPIPE, SIG_IGN);
    Recorder r;
    r.frames_out = std::make_shared<Channel>();
    r.path = path;
    try {
        r.encoder.emplace(r.frames_out, path);
    } catch (const std::system_error&) {
        return std::unexpected("failed to spawn thread");
    }
    return r;
}

std::vector<std::string> encoder_argv(const std::string& program, Size size, const std::string& path) {
    // Options before "-i" describe the raw input and those after it the output, which is why
    // "-pix_fmt" appears twice. Raw video has no header, so size, pixel format and rate must all
    // be given. "-y" overwrites an existing film without asking on the standard input, which
    // carries the images.
    return {program,       "-hide_banner", "-loglevel",  "error",   "-y",        "-f",
            "rawvideo",    "-pix_fmt",     "rgba",       "-s",      fmt::format("{}x{}", size.width, size.height),
            "-framerate",  "30",           "-i",         "-",       "-c:v",      "libx264",
            "-preset",     "veryfast",     "-crf",       "12",      "-pix_fmt",  "yuv420p",
            "-movflags",   "+faststart",   path};
}

EncoderResult run_encoder(Channel& channel, const std::string& path) {
    std::optional<EncoderProcess> encoder;
    std::optional<Size> size;
    while (auto image = channel.receive()) {
        const Size this_size{(*image)->width, (*image)->height};
        // The program starts with the first image, since its command line needs the size. A film
        // without images starts no process and gives the size 0 × 0.
        if (!size) {
            size = this_size;
            const char* chosen = std::getenv("QUILLERY_FFMPEG");
            const std::string program = chosen ? chosen : "ffmpeg";
            std::string error;
            encoder = EncoderProcess::spawn(encoder_argv(program, *size, path), error);
            if (!encoder) return std::unexpected(fmt::format("ffmpeg introuvable ({})", error));
        }
        if (this_size != *size) continue;
        if (encoder->input() < 0) return std::unexpected("ffmpeg sans entrée");
        const auto& pixels = (*image)->rgba;
        if (auto failed = write_all(encoder->input(), pixels.data(), pixels.size()))
            return std::unexpected(fmt::format("écriture vers ffmpeg : {}", *failed));
    }
    if (!encoder) return Size{};
    // End of input is what tells the encoder to complete the file, so it must come before the
    // wait.
    encoder->close_input();
    auto status = encoder->wait();
    if (!status) return std::unexpected(status.error());
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
        return std::unexpected(fmt::format("ffmpeg a échoué ({})", status_text(*status)));
    return *size;
}

// For example, "out/run.mp4" gives "out/run.json"; a name without an extension gets one added.
std::string journal_path(const std::string& film) {
    return std::filesystem::path(film).replace_extension("json").string();
}

std::string journal_text(const std::vector<JournalEntry>& journal, Size size) {
    std::string out;
    json::Object root(out);
    root.key("fps") += "30.0";
    {
        json::Array frames(root.key("frames"));
        for (const JournalEntry& e : journal) {
            std::string& item = frames.next();
            // One frame is [x, y, held, went_down], and its position in the array is its frame
            // number in the film.
            json::Array four(item);
            json::write_f64(four.next(), static_cast<double>(tenth(e.x)));
            json::write_f64(four.next(), static_cast<double>(tenth(e.y)));
            json::write_u64(four.next(), e.held);
            json::write_u64(four.next(), e.went_down);
            four.close();
        }
        frames.close();
    }
    // Clamped before the cast, as a negative int would become a huge unsigned number.
    json::write_u64(root.key("height"), static_cast<std::uint64_t>(std::max(size.height, 0)));
    {
        json::Array marks(root.key("marks"));
        for (std::size_t i = 0; i < journal.size(); ++i) {
            // Frames count from 0, and a frame with several labels gives one mark for each, in
            // their order.
            for (const std::string& label : journal[i].labels) {
                json::Object mark(marks.next());
                json::write_u64(mark.key("frame"), i);
                json::write_string(mark.key("mark"), label);
                mark.close();
            }
        }
        marks.close();
    }
    json::write_u64(root.key("width"), static_cast<std::uint64_t>(std::max(size.width, 0)));
    root.close();
    return out;
}

bool capture_frame(Recorder& r, Gui& gui, script::Player* player) {
    if (r.finished) return true;
    gui.request_repaint();

    for (auto& [number, image] : gui.take_screenshots()) {
        // Closes the gap left by screenshots that never came. With 4, 5 and 6 pending and image 6
        // delivered, 4 and 5 count as lost and are sent with the previous image but their own
        // pointer and labels, then 6 goes with its own image. The film thus keeps its timing.
        // Without a previous image, a lost request leaves neither image nor journal entry.
        while (!r.pending.empty() && r.pending.front().number <= number) {
            ShotRequest request = std::move(r.pending.front());
            r.pending.pop_front();
            if (request.number == number) {
                send(r, request, image);
                continue;
            }
            ++r.lost;
            if (!r.previous_image) continue;
            send(r, request, r.previous_image);
        }
        r.previous_image = image;
    }

    ShotRequest request;
    if (player) {
        request.labels = std::move(player->step_labels);
        // A moved-from vector has no guaranteed content; clearing it keeps a label from showing up
        // again in the next frame.
        player->step_labels.clear();
        request.x = player->pointer.x;
        request.y = player->pointer.y;
        request.held = player->button_held ? 1 : 0;
        request.went_down = player->went_down ? 1 : 0;
        if (player->frame_counter <= script::Player::start_delay) return false;
        if (!player->has_steps()) ++r.end_count;
    } else if (r.frame_count > 90) {
        ++r.end_count;
    }

    // Frames with an end_count of 1 or 2 are still captured. From 3 to 12 nothing new is requested
    // and the film waits for pending screenshots; it ends as soon as there are none, or at 13
    // whatever is still pending.
    if (r.end_count <= 2) {
        request.number = r.next_shot++;
        gui.request_screenshot(request.number);
        r.pending.push_back(std::move(request));
        return false;
    }
    if (r.end_count <= 12 && !r.pending.empty()) return false;
    end_film(r);
    return true;
}

}  // namespace quillery::record
