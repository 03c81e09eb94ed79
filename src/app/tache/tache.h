// Background tasks: one named thread per task, a shared progress block with a cancel
// flag, and one result handed back over a channel that the interface polls each frame
// without blocking. Workers never touch the application state: they own copies.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/progress/progress.h"

namespace quillery::theme {
struct Palette;
}

namespace quillery::tache {

using progress::Progress;

// ---- Progress display ----

// "42% · 21 / 50 · left 2 min 05 s" (French: "42 % …", "reste"; the spaces before "%" and
// the units are no-break spaces): the percentage and counts of the block, with the time
// left once more than 5 s have passed since `start`; "…" while the total is not known.
std::string progress_text(bool english, const Progress& progress, std::chrono::steady_clock::time_point start,
                          std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

// What assistive technologies announce for the label of a progress line: the task label
// followed by "…" while no total is known, else the label, ":" (French " :") and the text.
std::string progress_waiting_name(std::string_view label);
std::string progress_bar_name(bool english, std::string_view label, std::string_view text);

// One line in the caller's horizontal layout: label, bar or spinner, text, and Cancel.
// True when Cancel was clicked this frame; the caller sets the cancel flag.
bool progress_ui(bool english, const theme::Palette& palette, std::string_view label, const Progress& progress,
                 std::chrono::steady_clock::time_point start);
// The same line after an indent of `indent` points.
bool progress_ui(bool english, const theme::Palette& palette, std::string_view label, const Progress& progress,
                 std::chrono::steady_clock::time_point start, float indent);

// Texts of the poll, French in both languages.
inline constexpr const char* silent_end_text = "le calcul s'est arrêté sans réponse";
inline constexpr const char* internal_error_text = "erreur interne";

// Starts a detached thread named "tache-<label>" (cut to what the system accepts) with a
// 64 MiB stack. The error is the system's text, in the language given, when no thread could be
// created. The body words its texts in the language it takes with it: no thread holds one.
std::expected<void, std::string> start_thread(bool english, const std::string& label, std::function<void()> body);

// ---- Shared rules of the worker jobs ----

// The processors the system reports online; none when it cannot tell.
std::optional<std::size_t> available_parallelism();
// Workers of the generative preview: the parallelism less one, within 1..8; 3 when unknown.
std::size_t generative_workers(std::optional<std::size_t> parallelism);
// Workers of a card folder: 1 on one processor, half the processors from 2 to 7, 4 from 8
// on; 2 when unknown.
std::size_t card_workers(std::optional<std::size_t> parallelism);

enum class TacheState { Done, Cancelled, Failed, Pending };

template <class T>
struct Poll {
    TacheState state = TacheState::Pending;
    std::optional<T> value;  // Done only
    std::string error;       // Failed only
};

// The one-message channel: the worker sends once; the sender's end is "gone" when the
// worker finished without sending.
template <class T>
struct Channel {
    std::mutex mutex;
    std::optional<std::expected<T, std::string>> message;
    bool sender_gone = false;
};

template <class T>
class Tache {
public:
    // The job gets the progress block and returns its value or a failure text; an
    // exception escaping it counts as a failure payload.
    using Job = std::function<std::expected<T, std::string>(Progress&)>;

    // A thread that cannot start fails the task at once, worded in the language given.
    static Tache spawn(bool english, std::string label, std::uint64_t revision, std::uint64_t document, Job job,
                       std::function<void()> repaint = {}) {
        Tache t;
        t.label = std::move(label);
        t.revision = revision;
        t.document = document;
        t.progress = std::make_shared<Progress>();
        t.channel = std::make_shared<Channel<T>>();
        auto channel = t.channel;
        auto block = t.progress;
        auto started = start_thread(english, t.label, [channel, block, job = std::move(job), repaint = std::move(repaint)] {
            std::optional<std::expected<T, std::string>> out;
            try {
                out = job(*block);
            } catch (const std::exception& e) {
                out = std::unexpected(std::string(e.what()));
            } catch (...) {
                out = std::unexpected(std::string(internal_error_text));
            }
            {
                std::lock_guard lock(channel->mutex);
                channel->message = std::move(out);
                channel->sender_gone = true;
            }
            if (repaint) repaint();
        });
        if (!started) {
            std::lock_guard lock(t.channel->mutex);
            t.channel->message = std::unexpected(started.error());
            t.channel->sender_gone = true;
        }
        t.started = std::chrono::steady_clock::now();
        return t;
    }

    // Never blocks. A value or failure that arrives after a cancel request is Cancelled,
    // so a cancelled task never changes anything.
    Poll<T> poll() {
        Poll<T> out;
        std::unique_lock lock(channel->mutex);
        const bool cancelled = progress->cancelled();
        if (channel->message) {
            auto message = std::move(*channel->message);
            channel->message.reset();
            channel->sender_gone = true;
            lock.unlock();
            if (cancelled) {
                out.state = TacheState::Cancelled;
            } else if (message) {
                out.state = TacheState::Done;
                out.value = std::move(*message);
            } else {
                out.state = TacheState::Failed;
                out.error = std::move(message.error());
            }
            return out;
        }
        if (!channel->sender_gone) return out;
        out.state = cancelled ? TacheState::Cancelled : TacheState::Failed;
        if (!cancelled) out.error = silent_end_text;
        return out;
    }

    void cancel() { progress->cancel.store(true, std::memory_order_relaxed); }

    std::string label;
    std::chrono::steady_clock::time_point started;
    std::shared_ptr<Progress> progress;
    std::uint64_t revision = 0;
    std::uint64_t document = 0;

private:
    std::shared_ptr<Channel<T>> channel;
};

}  // namespace quillery::tache
