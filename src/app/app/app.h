// The application shell: program entry, command-line modes and the application state.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/script/script.h"
#include "app/secours/secours.h"
#include "app/settings/settings.h"
#include "app/tache/tache.h"
#include "core/model/model.h"

struct ImGuiIO;
struct ImGuiContext;

namespace quillery::platform {
class Frame;
}
namespace quillery::ui::common {
struct Element;
}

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

// ---------------------------------------------------------------------------------
// The outside world of the application, behind interfaces that tests replace
// ---------------------------------------------------------------------------------

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;
};

// Native file and message dialogs. A chosen path, none when the user cancelled, or an
// error when the dialog could not appear.
class Dialogs {
public:
    enum class Answer { Save, DontSave, Cancel };
    virtual ~Dialogs() = default;
    virtual std::expected<std::optional<std::string>, std::string> open_file(const std::vector<FileFilter>& filters) = 0;
    virtual std::expected<std::optional<std::string>, std::string> save_file(const std::vector<FileFilter>& filters,
                                                                          std::string_view proposed_name) = 0;
    virtual void error(std::string_view title, std::string_view text) = 0;
    // Save changes to the named document before it closes?
    virtual Answer confirm_unsaved(std::string_view document_name, bool english) = 0;
};

// zenity when it is installed; otherwise dialogs that report that they cannot appear
// (the window layer replaces them with its in-window dialogs).
std::unique_ptr<Dialogs> system_dialogs();

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::steady_clock::time_point now() const { return std::chrono::steady_clock::now(); }
};

class Environment {
public:
    virtual ~Environment() = default;
    virtual std::optional<std::string> get(const char* name) const;
};

// ---------------------------------------------------------------------------------
// Documents and history
// ---------------------------------------------------------------------------------

enum class View : std::uint8_t { Font, Edit, Preview, Cross, Collisions, Lab, Poster, Board };

// What the glyph editor remembers of its document (the canvas adds its own state).
struct EditState {
    std::vector<std::string> line;  // glyph names of the edit line
    std::size_t position = 0;
    bool text_mode = false;
    std::set<std::pair<std::size_t, std::size_t>> selection;  // (contour, node)
};

struct FontSnapshot {
    std::unique_ptr<model::Font> font;
};
struct LayerSnapshot {
    model::Layer layer;
    std::string glyph;
    std::string layer_id;
};
using Snapshot = std::variant<FontSnapshot, LayerSnapshot>;

struct UndoEntry {
    Snapshot snapshot;
    std::string label;
    std::chrono::steady_clock::time_point time;
};

inline constexpr std::size_t undo_limit = 200;

struct Document {
    model::Font font;
    EditState edit_view;
    std::string master_id;
    std::vector<UndoEntry> undo;
    std::vector<UndoEntry> redo;
    std::optional<std::string> path;
    std::optional<std::string> layer_override;
    std::uint64_t backup_id = 0;
    bool modified = false;
    View view = View::Font;
    std::set<std::size_t> grid_selection;
};

// A document slot: a parked document, or none for the active document's place.
using Slot = std::optional<Document>;

// What the opening task hands back.
using LoadResult = std::expected<model::Font, std::string>;

// The extension of a path's last component in lower case ("" when it has none).
std::string extension_of(std::string_view path);
// Reads a font by extension; the error is French, as the readers give it.
LoadResult load_font_file(const std::string& path);
std::string file_name_of(const model::Font& font, const std::optional<std::string>& path);
model::Font untitled_font(bool english);
std::optional<std::string> localized_untitled(std::string_view family, const std::optional<std::string>& path,
                                              bool english);
// The font list's sort key of a glyph for a column.
std::string glyph_sort_key(const model::Font& font, int column, std::size_t glyph_index);
// Progress callbacks of the import threads.
struct StoreProgress {
    std::shared_ptr<std::atomic<std::uint64_t>> count;
    std::shared_ptr<std::atomic<bool>> cancel;
    bool operator()(std::uint64_t n) const;
};
inline bool ignore_progress(std::uint64_t) { return true; }

// The font computed by an automation, or its error.
struct AutomationResult {
    model::Font font;
    bool failed = false;
    std::string message;
};
struct CurrentTask {
    tache::Tache<AutomationResult> tache;
    std::string undo_label;
};

// The application state: the active document held inline, the parked documents, the
// settings, the status line and the background bookkeeping. Runs without a window: the
// frame of the window layer reads it and calls its commands.
class App {
public:
    struct Services {
        std::unique_ptr<Dialogs> dialogs;
        std::unique_ptr<Clock> clock;
        std::unique_ptr<Environment> environment;
    };

    // Every construction step that needs no window; `args` are the process arguments.
    static std::unique_ptr<App> create(Services services, const std::vector<std::string>& args,
                                       settings::Settings loaded);
    static std::unique_ptr<App> create(Services services, const std::vector<std::string>& args);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // --- active document ---
    model::Font font;
    EditState edit_view;
    std::string master_id;
    std::vector<UndoEntry> undo;
    std::vector<UndoEntry> redo;
    std::optional<std::string> path;
    bool modified = false;
    std::uint64_t revision = 1;
    std::optional<std::string> layer_override;
    std::uint64_t backup_id = 0;
    std::uint64_t backed_up_revision = 0;
    std::set<std::size_t> grid_selection;

    // --- documents and view ---
    std::vector<Slot> documents;
    std::size_t active_document = 0;
    View view = View::Font;
    bool show_welcome = true;
    std::string status;
    bool english = true;
    settings::Settings settings;
    float ui_zoom = 1.0f;

    // --- automation ---
    std::optional<std::string> script_path;
    std::optional<std::string> record_path;
    std::optional<std::string> screenshot_path;
    std::optional<std::vector<std::string>> pending_args;
    std::optional<script::Player> script_player;   // from the last "--script=" that could be read
    std::vector<script::ScreenText> script_elements;  // the labelled texts of the last frame
    bool dump_state = false;                          // "--dump": the state dump after the screenshot
    std::uint32_t frame_count = 0;                    // frames drawn in screenshot mode
    float slowest_scenario_frame_ms = 0.f;
    float slowest_command_ms = 0.f;
    std::uint8_t a11y_survey = 0;  // 0 idle, 1 asked by the script, 2 armed: the next update prints

    // --- background ---
    std::optional<tache::Tache<LoadResult>> open_task;
    std::string open_task_path;
    std::size_t open_start_document = 0;
    View open_start_view = View::Font;
    std::deque<std::string> pending_opens;
    std::optional<CurrentTask> task;
    std::chrono::steady_clock::time_point frame_start;
    std::chrono::steady_clock::time_point last_input;
    std::chrono::steady_clock::time_point last_backup_tick;
    std::optional<secours::BackupWriter> backup_writer;
    std::vector<secours::RecoveryEntry> recovered;
    bool internal_error_pending = false;
    bool crash_reported = false;

    Services services;

    // --- documents ---
    void install_font(model::Font new_font, std::optional<std::string> new_path);
    void add_document(model::Font new_font, std::optional<std::string> new_path);
    void new_document();
    void switch_document(std::size_t index);
    void cycle_document(int step);
    bool close_document();
    std::optional<std::size_t> find_document(std::string_view path) const;
    bool holds_something() const;
    Document reset_document();
    void restore_document(Document document);
    void step_glyph(int step);
    // Asks about every modified document before the program ends; false when cancelled.
    // Flags are only cleared once no prompt was cancelled.
    bool confirm_close_all();
    // Normal exit: waits for the writer and deletes the copies of every open document.
    void on_exit();

    // --- opening ---
    void open_dialog();
    void open_in_background(const std::string& file);
    std::optional<std::string> focus_if_open(const std::string& file);
    void open_now(const std::string& file);
    void open_file(const std::string& file, LoadResult result);
    // Polls the opening task; opens the next queued path when it is done.
    void poll_open_task();
    void show_error(std::string_view title, std::string_view message, std::string_view detail);
    void report_open_error(const std::string& file, std::string_view error);
    void report_error(std::string_view message);
    bool automation_run() const;

    // --- saving and backups ---
    bool save();
    bool save_as();
    bool save_to_path(const std::string& file);
    bool backup_due() const;
    void backup_tick();
    void backup_now();
    void finish_backup();
    void write_crash_report();
    // The per-frame backup step: collect a finished writer, then tick once per interval.
    void backup_step();
    // Restores a backup offered by the recovery scan as a new modified document.
    bool restore_backup(std::size_t index);
    void discard_backup(std::size_t index);

    // --- history ---
    std::optional<std::size_t> open_glyph() const;
    std::string edit_layer_id() const;
    std::vector<std::size_t> targets() const;
    std::string step_label() const;
    void push_undo(std::string label, Snapshot snapshot);
    void checkpoint();
    void checkpoint_glyph(std::size_t glyph_index);
    void checkpoint_glyph_as(std::size_t glyph_index, std::string label);
    void checkpoint_font(std::string label);
    void checkpoint_layer(std::size_t glyph_index, std::string layer_id, std::string label);
    std::optional<Snapshot> apply_undo_entry(Snapshot snapshot);
    bool undo_step();
    bool redo_step();
    void undo_and_refresh();
    void redo_and_refresh();
    void go_to_history(std::size_t length);
    void drop_last_checkpoint();
    void touch();

    // The road of a command that may change several glyphs: the step is kept only when
    // the operation succeeded and changed the font, so a failed or idle command leaves
    // both histories alone. The operation returns its status message or its error.
    bool run_font_command(const std::function<std::expected<std::string, std::string>(model::Font&)>& operation);
    // Moves the drawing of every target glyph's edited layer.
    bool move_targets(double dx, double dy);

    // --- the frame boundary ---
    // Runs the work of one frame; an exception escaping it is captured, a backup and a
    // crash report are written and the internal-error dialog is asked for. False then.
    bool run_guarded(const std::function<void()>& work);
    // The per-frame services that need no window: the current task, the opening task
    // and the backup cycle.
    void frame_services();

    // --- automation ---
    // Raw-input hook: steps the script player with the frame's input and the texts of the
    // last frame, then runs the action lines it produced, timing each.
    void script_raw_input(ImGuiIO& io);
    // One application command line of an interface script.
    void scenario_step(std::string_view line);
    // Frame start: an accessibility survey asked by the script is armed for the next update.
    void accessibility_request();
    // Per-frame update: the armed survey runs on the widgets of the last frame and prints.
    void accessibility_update(std::span<const ui::common::Element> last_frame);
    // After the frame time `ms` is known: the slow-frame report of scripted screenshot runs.
    void slow_frame_report(float ms);
    // End of the frame, with the widgets it recorded: the screenshot countdown, its file,
    // the state dump and the closing of the window; the script's texts for the next frame.
    void automation_hooks(platform::Frame& frame, std::span<const ui::common::Element> elements,
                          ImGuiContext* context);
    // The plain-text state dump of screenshot runs (French).
    std::string state_dump() const;
    // Frames are drawn without input while the script plays or a screenshot is due.
    bool automation_wants_frames() const;

    // --- background tasks ---
    bool start_task(std::string label, std::function<std::expected<AutomationResult, std::string>(model::Font, progress::Progress&)> job);
    void poll_current();
    void cancel_task();

private:
    explicit App(Services s);
    void park_active_and_insert();
};

}  // namespace quillery::app
