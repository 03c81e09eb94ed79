// Backups of open documents: the metadata record kept beside each backup copy.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/declarations.h"

namespace quillery::secours {

// One backup's metadata. The id, in lower-case hexadecimal, names the backup copy
// ("<id>.quillery") and the metadata file ("<id>.json") in the backup folder.
struct Meta {
    std::uint64_t id = 0;
    std::string family;
    std::optional<std::string> path;  // none: the document was never saved
    std::uint64_t saved = 0;          // seconds since the Unix epoch
    std::uint32_t pid = 0;            // process that wrote the copy

    bool operator==(const Meta&) const = default;
};

// Reads the whole text of a metadata file: the object form (keys in any order, unknown
// keys skipped) or the array form [id, family, path, saved, pid?]. The error is the
// reader's message with its position, in the language asked; callers skip rejected files
// silently.
std::expected<Meta, std::string> read_meta(bool english, std::string_view text);

// The file text: the five members in order, pretty-printed with a two-space indent,
// "path" null when never saved, no final line break.
std::string meta_text(const Meta& meta);

// ---------------------------------------------------------------------------------
// The backup folder and its files
// ---------------------------------------------------------------------------------

// QUILLERY_SECOURS_DIR taken unchanged whenever it is set, else "secours" in the
// application-support folder. Computed afresh at every call.
std::filesystem::path backup_dir();
// The folder of crash reports: "plantages" beside the backup folder (in its parent; in
// the folder itself only when it has no parent). The one place every part uses.
std::filesystem::path reports_dir();

// The id as exactly 16 lower-case hexadecimal digits.
std::string id_text(std::uint64_t id);
std::filesystem::path copy_path(std::uint64_t id);
std::filesystem::path meta_path(std::uint64_t id);
std::filesystem::path marker_path(std::uint32_t pid);

// QUILLERY_SECOURS_TICK in whole seconds ("+" and digits only), 60 when unset or
// unreadable, at least 1.
std::uint64_t tick_secs();

// A new document id: the process id shifted left by 40 bits, exclusive-or the
// wall-clock nanoseconds since 1970.
std::uint64_t new_document_id();

// Creates the folder, writes the copy with the project-file writer, then the meta. The
// failure is worded in the language asked.
std::expected<void, std::string> write_copy(bool english, std::uint64_t id, const model::Font& font,
                                            const std::optional<std::string>& path);
// Writes the meta file only (the folder is not created). A path that is not valid UTF-8
// cannot be recorded as text: it is written as null, so that the copy is still offered
// after a crash (as a never-saved document) instead of being lost.
std::expected<void, std::string> write_meta(bool english, std::uint64_t id, std::string_view family,
                                            const std::optional<std::string>& path);
bool has_copy(std::uint64_t id);
// Deletes the copy, then its meta; failures are ignored.
void remove_copy(std::uint64_t id);

// The one running writer thread ("secours") with the document and revision it writes.
struct BackupWriter {
    struct Shared {
        std::atomic<bool> finished{false};
        std::expected<void, std::string> result;
    };
    std::uint64_t id = 0;
    std::uint64_t revision = 0;
    std::shared_ptr<Shared> shared;
    std::shared_ptr<void> thread;  // the joinable thread, owned

    bool finished() const { return shared->finished.load(std::memory_order_acquire); }
};
// The failure to start it is worded in the language asked; the copy's own failure, in French.
std::expected<BackupWriter, std::string> spawn_writer(bool english, std::uint64_t id, std::uint64_t revision, model::Font font,
                                                      std::optional<std::string> path);
// Waits for the thread; an internal failure gives "erreur interne pendant la copie".
std::expected<void, std::string> wait_writer(BackupWriter writer);

// One backup offered for recovery.
struct RecoveryEntry {
    Meta meta;
    std::filesystem::path copy;
};

// Whether the run of that process is over: false for 0 and for this process; true when
// the system says there is no such process; otherwise whether its crash marker exists.
bool run_ended(std::uint32_t pid);
// Whether that process (this one included) is alive and runs this very program: its
// copies are never offered, however long it has been idle.
bool is_live_instance(std::uint32_t pid);

// The start-up scan, newest first; deletes orphaned metas and stale markers.
std::vector<RecoveryEntry> scan_recoverable();
// Writes this process's crash marker (the current time in seconds); failures ignored.
void write_marker();

// "just now", "3 min ago", "2 h ago", "4 days ago" (French with a no-break space before
// the unit). `now` is seconds since 1970.
std::string age_text(bool english, std::uint64_t saved, std::uint64_t now);
std::string age_text(bool english, std::uint64_t saved);
// The document's path as the recovery list shows it: "~/" inside the home folder,
// composed characters, at most 44 characters.
std::string path_text(bool english, const Meta& meta);
// Labels "Family (xxxx)" of every readable meta file, sorted.
std::vector<std::string> list_copies();

// Seconds since 1970 from the wall clock; 0 before 1970.
std::uint64_t unix_now();

}  // namespace quillery::secours
