// The check's process-wide state: the pending answer, who asked, and the newest release
// seen in this run.
#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "app/app/app.h"
#include "app/app/update_check.h"
#include "app/automation/automation.h"
#include "core/update/update.h"
#include "core/files/files.h"

namespace quillery::update {

namespace {

struct Channel {
    std::mutex mutex;
    std::optional<std::expected<Dispo, FetchError>> answer;
};

struct State {
    std::mutex mutex;
    std::shared_ptr<Channel> pending;
    bool manual = false;
    std::optional<Dispo> available;
    // A worker that could not start: handed to the next poll, then the state is idle.
    std::optional<std::string> start_failed;
    bool start_failed_manual = false;
};

State& state() {
    static State s;
    return s;
}

struct Job {
    std::shared_ptr<Channel> channel;
    std::string endpoint;
    std::function<void()> repaint;
};

void* check_thread(void* arg) {
    std::unique_ptr<Job> job(static_cast<Job*>(arg));
    pthread_setname_np(pthread_self(), "quillery-update");
    auto answer = fetch(job->endpoint);
    {
        std::lock_guard lock(job->channel->mutex);
        job->channel->answer = std::move(answer);
    }
    if (job->repaint) job->repaint();
    return nullptr;
}

std::optional<std::string> env_text(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

}  // namespace

std::string choose_endpoint() {
    if (automation::automation_mode.load() || std::getenv("QUILLERY_SECOURS_DIR") != nullptr) {
        if (auto url = env_text("QUILLERY_UPDATE_URL"); url && files::is_valid_utf8(*url) && !is_blank(*url)) return *url;
    }
    return builtin_endpoint();
}

void start_check(std::function<void()> repaint, bool manual) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.pending || s.start_failed) return;
    auto channel = std::make_shared<Channel>();
    auto* job = new Job{channel, choose_endpoint(), std::move(repaint)};
    pthread_t thread;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    const int err = pthread_create(&thread, &attr, check_thread, job);
    pthread_attr_destroy(&attr);
    if (err != 0) {
        delete job;
        s.start_failed = std::strerror(err);
        s.start_failed_manual = manual;
        return;
    }
    s.pending = std::move(channel);
    s.manual = manual;
}

std::optional<Finished> take_finished() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.start_failed) {
        Finished f{std::unexpected(FetchError::Unreachable), s.start_failed_manual, std::move(s.start_failed)};
        s.start_failed.reset();
        return f;
    }
    if (!s.pending) return std::nullopt;
    std::optional<std::expected<Dispo, FetchError>> answer;
    {
        std::lock_guard channel_lock(s.pending->mutex);
        answer = std::move(s.pending->answer);
    }
    if (!answer) return std::nullopt;
    s.pending.reset();
    if (*answer && is_newer((*answer)->version)) s.available = **answer;
    return Finished{std::move(*answer), s.manual, std::nullopt};
}

std::optional<Dispo> available() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.available;
}

void reset_for_tests() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.pending.reset();
    s.manual = false;
    s.available.reset();
    s.start_failed.reset();
}

}  // namespace quillery::update
