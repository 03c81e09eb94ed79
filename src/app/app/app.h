// The application shell: program entry, command-line modes and the application state.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings/settings.h"

namespace quillery::app {

inline constexpr std::string_view version_text = "Quillery 1.3.0";

// Set once by the program entry when an interface-automation argument is present;
// never cleared. While set, settings are never written and errors go to standard error.
extern std::atomic<bool> automation_mode;

// The program entry: `args` are the process arguments, argument 0 being the program path.
// Returns the process status: 0 success, 1 failure, 2 usage error.
int main(const std::vector<std::string>& args);

// Whether any argument of the whole command line equals "--auto-swap".
bool has_auto_swap(const std::vector<std::string>& args);

// What `--cross` was asked: argument 5 is the output font unless it begins with "--";
// auto swap is on when "--auto-swap" stands anywhere on the command line.
struct CrossRequest {
    std::string font_a;
    std::string font_b;
    std::string output;
    std::optional<std::string> output_font;
    bool auto_swap = false;
};
// Needs at least five arguments (argument 0 included).
CrossRequest cross_request(const std::vector<std::string>& args);

// The system temporary folder joined with "quillery-selftest".
std::string selftest_default_folder();

// The parent folder of a path as text; absent when the path has no parent.
std::optional<std::string> parent_folder(std::string_view path);

// Whether an argument list asks for interface automation (--script=, --record=, --screenshot=).
bool is_automation_argument(std::string_view arg);

// The help text, ending with one line break.
std::string usage_text(settings::Language language);

// Logging from the environment: QUILLERY_LOG sets the level (trace, debug, info, warn,
// error, critical, off; default warn), QUILLERY_LOG_STYLE the colours (auto, always, never).
void init_logging();

}  // namespace quillery::app
