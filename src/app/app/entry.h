// The program entry and the command-line modes: what `main` reads of its arguments, and the
// window runs it starts.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings/settings.h"

namespace quillery::app {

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

// A new folder "{prefix}-XXXXXX" (access 0700) in the system temporary folder, made for
// this run alone; the system's reason when it cannot be made.
std::expected<std::filesystem::path, std::string> make_private_folder(std::string_view prefix);

// The parent folder of a path as text; absent when the path has no parent.
std::optional<std::string> parent_folder(std::string_view path);

// Whether an argument list asks for interface automation (--script=, --record=, --screenshot=).
bool is_automation_argument(std::string_view arg);

// The help text, ending with one line break.
std::string usage_text(settings::Language language);

// Logging from the environment: QUILLERY_LOG sets the level (trace, debug, info, warn,
// error, critical, off; default warn), QUILLERY_LOG_STYLE the colours (auto, always, never).
void init_logging();

// ---- The window ----

// Opens the main window on a new application state built from `args` and runs it until
// it closes. Returns the process status: 1 after the display-failure message when no
// window could be opened.
int run_window(const std::vector<std::string>& args);
// A start with documents or links only, while another instance runs on this display:
// hands them over and gives the process status (0); none when nothing took them.
std::optional<int> hand_over_to_running(const std::vector<std::string>& args);
// `run_window` listening for documents and links handed over by later starts; links given
// to this start wait in the link queue for the first frames.
int run_window_from_desktop(const std::vector<std::string>& args);

}  // namespace quillery::app
