#include "core/panic/panic.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <string>

namespace quillery::panic {

namespace {

void default_hook(const Info& info) {
    std::fprintf(stderr, "panique : %.*s (%.*s:%u)\n", int(info.message.size()), info.message.data(),
                 int(info.file.size()), info.file.data(), unsigned(info.line));
}

// Readers copy the pointer under the lock and call the hook outside it, so a hook may itself
// report, install or take hooks without dead-locking.
std::mutex hook_mutex;
std::shared_ptr<const Hook> installed;

}  // namespace

Hook take_hook() {
    std::shared_ptr<const Hook> previous;
    {
        std::lock_guard lock(hook_mutex);
        previous = std::move(installed);
        installed.reset();
    }
    if (!previous) return Hook(default_hook);
    return *previous;
}

void set_hook(Hook hook) {
    auto next = hook ? std::make_shared<const Hook>(std::move(hook)) : nullptr;
    std::lock_guard lock(hook_mutex);
    installed = std::move(next);
}

void report(const Info& info) {
    std::shared_ptr<const Hook> hook;
    {
        std::lock_guard lock(hook_mutex);
        hook = installed;
    }
    if (hook)
        (*hook)(info);
    else
        default_hook(info);
}

void report_current_exception(std::source_location where) {
    std::string message = "panique sans message";
    // Outside a catch block there is nothing to rethrow (and rethrowing would terminate).
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            message = e.what();
        } catch (...) {
        }
    }
    report({message, where.file_name(), where.line()});
}

}  // namespace quillery::panic
