// The Scanned-specimen window's state and the operations on it that need no application: its
// jobs (plain detached threads, each sending one message over a channel it shares with the
// window, so that a window that dropped the job never leaves a worker writing into nothing), the
// choice of marks, the kept marks in reading order and the reading of them against the
// transcription.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "app/ui/specimen/cards.h"
#include "core/fiche/fiche.h"
#include "core/scan/scan.h"

namespace quillery::ui::specimen {

using scan::Blob;

enum class SpecimenStage : std::uint8_t { ReadImage = 0, FindMarks = 1, FindLines = 2, Recognise = 3, MakeGhosts = 4 };

namespace msg {
struct Image {
    std::vector<Blob> marks;
    std::shared_ptr<const scan::Specimen> specimen;
    std::uint8_t threshold = 128;
};
struct Failed {
    std::string text;  // empty: no band of large characters
};
struct Marks {
    std::vector<Blob> marks;
    std::uint8_t threshold = 128;
};
struct Transcription {
    std::string text;
};
struct Band {
    fiche::CardBand band;
};
struct Built {
    fiche::Built built;
};
struct Cancelled {};
}  // namespace msg

// The one message of a specimen job.
using SpecimenMsg = std::variant<msg::Image, msg::Failed, msg::Marks, msg::Transcription, msg::Band, msg::Built,
                                 msg::Cancelled>;

// A one-message channel between a worker and the window; both hold it.
template <class T>
struct OneShot {
    std::mutex mutex;
    std::condition_variable arrived;
    std::optional<T> message;
    bool sender_gone = false;

    void send(T value) {
        {
            std::lock_guard lock(mutex);
            message = std::move(value);
            sender_gone = true;
        }
        arrived.notify_all();
    }
    void close() {
        {
            std::lock_guard lock(mutex);
            sender_gone = true;
        }
        arrived.notify_all();
    }
    enum class State { Pending, Message, Gone };
    // Never blocks.
    State try_receive(std::optional<T>& out) {
        std::lock_guard lock(mutex);
        if (message) {
            out = std::move(message);
            message.reset();
            return State::Message;
        }
        return sender_gone ? State::Gone : State::Pending;
    }
    // Blocks until the worker sent or ended.
    std::optional<T> wait() {
        std::unique_lock lock(mutex);
        arrived.wait(lock, [this] { return sender_gone; });
        std::optional<T> out = std::move(message);
        message.reset();
        return out;
    }
};

struct SpecimenJob {
    std::shared_ptr<OneShot<SpecimenMsg>> channel = std::make_shared<OneShot<SpecimenMsg>>();
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::shared_ptr<std::atomic<std::uint64_t>> done = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    std::uint64_t total = 0;
    SpecimenStage stage = SpecimenStage::ReadImage;
};

using Previews = std::vector<std::pair<std::string, model::Layer>>;

struct PreviewJob {
    std::string key;
    std::shared_ptr<OneShot<Previews>> channel = std::make_shared<OneShot<Previews>>();
};

// A reading of the kept marks against the transcription: the tolerant card reading, or the
// pairing line by line.
using SpecimenReading = std::variant<fiche::CardReading, scan::LinePairs>;

struct ReadingCache {
    std::uint64_t revision = 0;
    std::string transcription;
    std::shared_ptr<const SpecimenReading> reading;
};

inline constexpr std::uint8_t SCALE_CAP = 0;
inline constexpr std::uint8_t SCALE_X_HEIGHT = 1;

// The window's state, kept for the life of the application. A job or batch still running when
// it goes is cancelled, and waited for so that no worker outlives the program's files.
struct SpecimenWindow {
    SpecimenWindow() = default;
    SpecimenWindow(const SpecimenWindow&) = delete;
    SpecimenWindow& operator=(const SpecimenWindow&) = delete;
    SpecimenWindow(SpecimenWindow&&) = default;
    SpecimenWindow& operator=(SpecimenWindow&&) = default;
    ~SpecimenWindow();

    std::optional<double> band_size;
    std::shared_ptr<const std::uint64_t> texture;  // the toolkit's handle of the image shown, freed with its last holder
    ReadingCache reading;
    std::optional<SpecimenJob> job;
    std::optional<BatchJob> batch_job;
    std::optional<PreviewJob> preview_job;
    std::string name;
    std::string transcription = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::vector<Blob> marks;
    std::vector<std::uint8_t> keep;
    std::vector<bool> small;
    std::vector<Blob> kept;
    std::vector<std::size_t> kept_source;
    std::vector<std::optional<std::size_t>> order;
    Previews previews;
    std::string preview_key;
    scan::VecParams vectorising;
    std::shared_ptr<const scan::Specimen> specimen;
    double small_size = 0.0;
    std::uint64_t display_step = 1;
    std::uint64_t revision = 0;
    bool dragging = false;
    std::pair<float, float> drag_start{0.0f, 0.0f};
    bool open = false;
    std::uint8_t scaling = SCALE_CAP;
    bool sheet_metrics = true;
    std::uint8_t creation = 0;  // 0 ghosts, 1 glyphs of the open font, 2 a new font
    std::uint8_t marks_threshold = 128;
    std::uint8_t slider_threshold = 128;
};

// ---- Marks ----

// Pads the keep flags with 1, marks the small ones, and puts the kept marks that are not small
// in reading order, numbered by line; a new revision.
void rebuild_kept(SpecimenWindow& w);
// New marks found at threshold `t`, keeping the user's choice where the marks overlap.
void replace_marks(SpecimenWindow& w, std::uint8_t t, std::vector<Blob> marks);
// The marks whose centre lies in the rectangle replace the choice (kind 0), join it (1) or leave
// it (2).
void select_in_frame(SpecimenWindow& w, double x0, double y0, double x1, double y1, int kind);
// The image and its marks, as the load job found them.
void install_image(SpecimenWindow& w, std::shared_ptr<const scan::Specimen> specimen, std::uint8_t t,
                   std::vector<Blob> marks);
// The marks of a band of large characters; returns the status line, in the language asked.
std::string apply_band(bool english, SpecimenWindow& w, const fiche::CardBand& band);
// The state for a newly opened image: what the user set (transcription, vectorising, scaling,
// sheet metrics, creation, a running card batch) stays, the rest starts afresh.
void reset_for_image(SpecimenWindow& w, std::string name);

// ---- Readings ----

// The reading of the kept marks, cached until they or the transcription change: the card reading
// when it names at least as many signs as the pairing pairs units (and some), else the pairing.
std::shared_ptr<const SpecimenReading> current_reading(SpecimenWindow& w);
// The card reading a reading builds from: the pairs made into one, or the card reading itself.
std::shared_ptr<const fiche::CardReading> reading_for(const std::shared_ptr<const SpecimenReading>& reading,
                                                      const std::vector<Blob>& kept);
// The reading a build starts from; none when there is nothing to build (no pair, or a card reading
// that names nothing).
std::shared_ptr<const fiche::CardReading> build_reading(SpecimenWindow& w);

// ---- Jobs ----

// Starts a detached worker; false when no thread could be made.
bool spawn(std::function<void()> body);
inline constexpr const char* spawn_error = "failed to spawn thread";

// The never-cancel observer of synchronous runs.
inline bool never_cancel(std::uint64_t) { return true; }

// The load job of an image (the slot's old job cancelled); false when it could not start, the
// slot then empty. A failure to read the file is worded in `english`.
bool start_load_job(bool english, SpecimenWindow& w, std::filesystem::path path);
// The marks at threshold `t`, and the band of large characters (the old job dropped); only with
// an image. False when the worker could not start.
bool start_marks_job(SpecimenWindow& w, std::uint8_t t);
bool start_band_job(SpecimenWindow& w);
// Recognition of the kept marks against the letters; only with kept marks and no job.
bool start_recognition_job(SpecimenWindow& w, scan::LetterOutline letters);
// The build of the reading into glyphs; only with an image, something to build and no job.
bool start_build_job(SpecimenWindow& w);
// A preview of the first named glyphs when `key` differs from the last one and none runs.
bool start_preview(SpecimenWindow& w, const std::string& key);
// The recognition settings every caller uses.
scan::RecognizeParams recognition_params();

// The progress line of the status area: caption, fraction, detail; none when no batch and no
// counted recognition or build runs. In the language asked.
std::optional<std::tuple<std::string, float, std::string>> stage_text(bool english, const SpecimenWindow& w);
// The caption of a job's stage in the window's column.
const char* stage_caption(bool english, SpecimenStage stage);

// ---- Texts ----

// "line 2: 5 characters for 6 marks" (numbered) or "5 characters for 6 marks".
std::string line_caption(bool english, std::size_t index, std::uint64_t characters, std::uint64_t marks,
                         bool numbered);
// Every backslash followed by "n" made a line break.
std::string unescape_newlines(std::string_view text);
// The glyph name of each unit text, against the font.
std::vector<std::string> unit_glyph_names(const model::Font& font,
                                          const std::vector<std::pair<std::string, std::vector<std::size_t>>>& pairs);
// The file stem of an image name as a family name ("card.scan.png" → "card.scan").
std::string family_of(std::string_view name);
// The lines that "specimen dump" prints for the reading (French, each ending with a line break).
std::string dump_reading(const SpecimenWindow& w, const SpecimenReading& reading, const model::Font& font);

}  // namespace quillery::ui::specimen
