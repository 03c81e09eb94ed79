// Work that outlives a frame: the opening of files, the current computation and the backup
// cycle (tasks.cpp, open.cpp, save.cpp).
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "app/session/document.h"
#include "app/secours/secours.h"
#include "app/tache/tache.h"
#include "core/files/read_error.h"
#include "core/model/declarations.h"

namespace quillery::app {

// What the opening task hands back: the font, or the reader's error, worded where it is shown.
using LoadResult = std::expected<model::Font, files::ReadError>;

// The font computed by an automation, or its error.
struct AutomationResult {
    model::Font font;
    bool failed = false;
    std::string message;
    bool unchanged = false;  // the job changed nothing: no step, "nothing changed"
};
struct CurrentTask {
    tache::Tache<AutomationResult> tache;
    std::string undo_label;
};

// Work that outlives a frame: the current computation, the opening of files and the
// backup cycle with what an earlier crash left.
struct Background {
    std::optional<CurrentTask> task;

    std::optional<tache::Tache<LoadResult>> opening_task;
    std::string open_task_path;
    std::size_t open_start_document = 0;  // the active document's position when the opening began
    View open_start_view = View::Font;
    std::deque<std::string> pending_opens;
    // The start options, kept until the file named on the command line is open.
    std::optional<std::vector<std::string>> pending_args;

    std::chrono::steady_clock::time_point last_input;
    std::chrono::steady_clock::time_point last_backup_tick;
    std::optional<secours::BackupWriter> backup_writer;
    std::vector<secours::RecoveryEntry> recovered;
    bool internal_error_pending = false;
    bool crash_reported = false;
};

}  // namespace quillery::app
