// The process-wide panic hook. A panic is an internal failure that abandons the current
// operation; in this code base it travels as an exception. Whoever catches one as an
// internal failure shows it to the hook first, so that one place decides what becomes of it:
// the default hook writes it to standard error, the guarded boolean operation installs a hook
// that keeps its own failed attempts quiet, and the application puts its crash reports on top.
#pragma once

#include <cstdint>
#include <functional>
#include <source_location>
#include <string_view>

namespace quillery::panic {

struct Info {
    std::string_view message;
    std::string_view file;
    std::uint32_t line = 0;
};

using Hook = std::function<void(const Info&)>;

// Removes the installed hook and returns it (the default hook when none was installed), leaving
// the default hook in place: a new hook that owns the returned one can pass panics on to it.
Hook take_hook();
// Installs a hook for the whole process; an empty function puts the default hook back.
void set_hook(Hook hook);

// Shows a panic to the installed hook, on the calling thread.
void report(const Info& info);
// The same from inside a catch block: the message of the exception being handled.
void report_current_exception(std::source_location where = std::source_location::current());

}  // namespace quillery::panic
