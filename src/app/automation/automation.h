// The process-wide flag of interface-automation runs. It sits below every other part of
// the application so that the settings, which must never be written during such a run,
// can read it without the application state above them.
#pragma once

#include <atomic>

namespace quillery::automation {

// Set once by the program entry when an interface-automation argument is present;
// never cleared. While set, settings are never written and errors go to standard error.
extern std::atomic<bool> automation_mode;

}  // namespace quillery::automation
