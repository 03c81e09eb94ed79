// Crash capture and crash reports: the last user action, the capture of internal errors
// (exceptions escaping a frame, fatal signals) and the plain-text reports written into
// the crash-report folder.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillery::plantage {

void set_last_action(std::string_view text);
// The short label of the last action recorded at or after `since`, for undo steps.
std::optional<std::string> last_action_since(std::chrono::steady_clock::time_point since);

// Records an internal error: the message, then the source location shortened.
void on_panic(std::string_view message, std::string_view file, std::uint32_t line);
// The shortened location text of a source file (see on_panic).
std::string location_text(std::string_view file);
// Records the error of the exception being handled (call inside a catch block).
void capture_current_exception();
// The recorded error that no report has taken yet, cleared; none when there is none.
std::optional<std::string> take_caught();

// Puts on_panic on top of the panic hook in place (panics on a thread inside a guarded boolean
// attempt are neither recorded nor passed on), and installs the fatal-signal handlers (segmentation fault, bus error, arithmetic fault,
// illegal instruction, abort): each writes a minimal report and this run's marker with
// system calls only, then lets the signal end the process. Also routes std::terminate
// through a report. Once per process.
void install_hook();

// The crash-report folder, not created.
std::filesystem::path reports_dir();

struct ReportContext {
    std::string family;
    std::vector<std::string> backup_copies;
    std::optional<std::string> file_name;
    std::uint64_t glyph_count = 0;
};

// Writes one report (seven French lines) and returns its path; none when the folder or
// the file cannot be written. Reports of the same second get "-2", "-3" before ".txt".
std::optional<std::filesystem::path> write_report(const ReportContext& context);
// The "YYYY-MM-DD_HHMMSS" stamp of a Unix time.
std::string stamp(std::uint64_t unix_seconds);

struct ReportEntry {
    std::filesystem::path path;
    std::string label;
    std::string summary;
};
ReportEntry report_entry(const std::filesystem::path& folder, std::string name);
std::vector<std::string> report_names(const std::filesystem::path& folder);
std::vector<ReportEntry> list_reports();
std::optional<std::filesystem::path> latest_report_path();
std::string percent_encode(std::string_view text);

// The maker's support address, named by the internal-error window and its mail link.
inline constexpr std::string_view support_address = "support@marblecove.app";
// The mail link that carries a report's text: "mailto:ADDRESS?subject=…&body=…" with the
// introduction in the interface language (French when `french`).
std::string mail_link_text(std::string_view report_text, bool french);
// Opens the user's mail program on a message carrying the report at that path (an
// unreadable report gives an empty body).
void mail_link(const std::filesystem::path& report, bool french);
// Cleans absolute paths out of an action text, keeping their last piece.
std::string clean_paths(std::string_view text);

// Forgets the report written last in this run (after the reports were deleted).
void clear_last_report();

// Whether the crash reports window is shown: set by its menu entry, cleared when it closes.
extern std::atomic<bool> REPORTS_OPEN;

}  // namespace quillery::plantage
