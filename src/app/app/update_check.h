// The update check's pieces that act on the application state (update_check.cpp).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/update/update.h"

namespace quillery::app {
class App;
class Session;
}

namespace quillery::update {
// The endpoint a check uses: `QUILLERY_UPDATE_URL` when it is set and not blank, but only
// in automation runs or when `QUILLERY_SECOURS_DIR` is set; else the built-in one.
std::string choose_endpoint();
// Starts a check on a detached thread "quillery-update" unless one is pending. `repaint`
// (may be empty) is called by the worker once its answer is there. When the thread cannot
// start, the pending state is cleared again and the failure goes to the next poll, so a
// later request can start a fresh check.
void start_check(std::function<void()> repaint, bool manual);
// The answer of the pending check once it has arrived (the check is then no longer
// pending, and a newer release is remembered as `available`); none otherwise.
std::optional<Finished> take_finished();
// The newest release seen in this run, for the Help menu.
std::optional<Dispo> available();
// Turns a finished check into the status line.
void poll_message(app::Session& session);
// Clears the process-wide state (tests).
void reset_for_tests();
}  // namespace quillery::update
