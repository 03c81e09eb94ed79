// The worker thread itself: POSIX threads, because the task needs its name and a
// stack larger than the default.
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "app/tache/tache.h"
#include "core/lang/lang.h"

namespace quillery::tache {

namespace {

// Starts detached, named worker threads and derives worker counts from the online processors. A
// heap block carries the name and body across to the new thread, which owns it from then on.
constexpr std::size_t stack_bytes = 64u * 1024u * 1024u;

struct Start {
    std::string name;
    std::function<void()> body;
};

void* run(void* arg) {
    std::unique_ptr<Start> start(static_cast<Start*>(arg));
    // Linux limits thread names to 15 bytes; cut on a character boundary.
    std::string name = start->name.substr(0, 15);
    while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80) name.pop_back();
    // The loop above removed the trailing continuation bytes; this drops the lead byte they
    // belonged to. The prefix takes 6 of the 15 bytes.
    if (!name.empty() && static_cast<unsigned char>(name.back()) >= 0xC0) name.pop_back();
    pthread_setname_np(pthread_self(), name.c_str());
    start->body();
    return nullptr;
}

}  // namespace

// The body must let no exception escape, as nothing here catches one.
std::expected<void, std::string> start_thread(bool english, const std::string& label, std::function<void()> body) {
    pthread_attr_t attr;
    if (int err = pthread_attr_init(&attr); err != 0)
        return std::unexpected(lang::io_reason({err, std::generic_category()}, english));
    pthread_attr_setstacksize(&attr, stack_bytes);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    auto* start = new Start{"tache-" + label, std::move(body)};
    pthread_t thread;
    int err = pthread_create(&thread, &attr, run, start);
    pthread_attr_destroy(&attr);
    // No thread took the block over, so it is freed here; after a success it must not be touched.
    if (err != 0) {
        delete start;
        return std::unexpected(lang::io_reason({err, std::generic_category()}, english));
    }
    return {};
}

std::optional<std::size_t> available_parallelism() {
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    if (online < 1) return std::nullopt;
    return static_cast<std::size_t>(online);
}

// Zero is tested first because the unsigned subtraction would wrap. 1 gives 1, 4 gives 3 and 16
// gives 8.
std::size_t generative_workers(std::optional<std::size_t> parallelism) {
    if (!parallelism) return 3;
    const std::size_t n = *parallelism == 0 ? 0 : *parallelism - 1;
    return std::min<std::size_t>(std::max<std::size_t>(n, 1), 8);
}

// The halving rounds down: 3 gives 1, 6 gives 3.
std::size_t card_workers(std::optional<std::size_t> parallelism) {
    if (!parallelism) return 2;
    if (*parallelism <= 1) return 1;
    if (*parallelism >= 8) return 4;
    return *parallelism / 2;
}

}  // namespace quillery::tache
