// Lua scripts run from the interface: one run at a time on a worker thread and a copy of the
// font, its questions answered in a small dialog or from answers given in advance, its
// result applied as one undo step unless the font changed meanwhile; the Scripts window
// where scripts are written, loaded, saved and run; the scripts and plug-ins folders; and
// the body of the Scripts menu.
//
// What a run needs of the application (its font, its clock, its status line, the native
// dialogs) comes through `Host`, so that every step here runs headless with a fake one.
// The application's side lives beside it (app/app/scripts.cpp).
#pragma once

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/theme/theme.h"
#include "core/lua/lua.h"

namespace quillery::ui::scripts {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// ---- The run channel: from the worker to the window ----

// A question of the script with the sending end of its one-shot reply.
struct Request {
    lua::UiRequest request;
    std::promise<lua::UiAnswer> reply;
};
struct Done {
    lua::ScriptRun run;
};
using RunMessage = std::variant<Request, Done>;

namespace detail {
struct Channel;
}

// The worker's end; copies share the channel. `send` is false once the window's end is gone.
class RunSender {
public:
    explicit RunSender(std::shared_ptr<detail::Channel> channel);
    RunSender(const RunSender& other);
    RunSender& operator=(const RunSender&) = delete;
    ~RunSender();
    bool send(RunMessage message) const;

private:
    std::shared_ptr<detail::Channel> channel_;
};

// The window's end: never blocks. Closed once every sender is gone and nothing waits.
class RunReceiver {
public:
    struct Empty {};
    struct Closed {};
    using Taken = std::variant<Empty, Closed, RunMessage>;
    explicit RunReceiver(std::shared_ptr<detail::Channel> channel);
    RunReceiver(RunReceiver&&) noexcept = default;
    RunReceiver& operator=(RunReceiver&&) noexcept = default;
    ~RunReceiver();
    Taken try_receive();

private:
    std::shared_ptr<detail::Channel> channel_;
};

// A new unbounded channel.
std::pair<RunSender, RunReceiver> make_channel();

// ---- State ----

// Which document and which state of its font a run started from.
struct StartRevision {
    std::uint64_t document = 0;  // the document id, never its position
    std::uint64_t revision = 0;
    friend bool operator==(const StartRevision&, const StartRevision&) = default;
};

struct Running {
    std::optional<std::size_t> selected_choice;
    RunReceiver receiver;
    std::optional<Request> pending_request;
    std::string script_name;
    std::string answer_text;
    std::deque<std::string> prepared_answers;
    Clock::time_point start_time;
    std::shared_ptr<std::atomic<bool>> stop_flag;
    StartRevision start_revision;
    bool focus_answer = false;
    bool auto_opened = false;
    // Set when the run opens the Scripts window itself: a question shown before it came up
    // is brought back in front of it, where the designer can still answer it.
    bool raise_dialog = false;
};

// A replacement of the editor text waiting for the user's consent, because the text differs
// from the one last loaded or saved.
struct PendingReplace {
    std::optional<fs::path> file;  // none: the API help text
    std::string text;
};

// The worker threads, joinable: one per run, reaped once finished and joined at the end.
struct Worker {
    pthread_t thread{};
};

// What the scripts part of the interface keeps for the life of the window; nothing is saved.
struct ScriptsState {
    ScriptsState() = default;
    ScriptsState(const ScriptsState&) = delete;
    ScriptsState& operator=(const ScriptsState&) = delete;
    // Stops the run and joins every worker.
    ~ScriptsState();

    std::optional<Running> run;
    std::string editor_text;
    std::string output_text;
    bool output_is_error = false;
    std::vector<fs::path> script_files;
    std::optional<fs::path> current_file;
    bool window_open = false;
    bool list_fresh = false;
    // The editor text as last loaded or saved (empty at start).
    std::string saved_text;
    std::optional<PendingReplace> pending_replace;
    bool focus_editor = false;
    std::vector<Worker> workers;
};

// ---- What a run needs of the application ----

class Host {
public:
    virtual ~Host() = default;
    virtual Clock::time_point now() const = 0;
    virtual const model::Font& font() const = 0;
    // The names of the glyphs the application's commands would target now, in order.
    virtual std::vector<std::string> selection() const = 0;
    virtual std::string current_master() const = 0;
    // Whether a run's `batch` lines that move whole layers take their backdrop along.
    virtual bool backdrop_follows() const = 0;
    virtual StartRevision revision() const = 0;
    virtual void set_status(std::string text) = 0;
    virtual void report_error(std::string_view message) = 0;
    // Makes the result the active font as one whole-font undo step.
    virtual void install_result(model::Font font) = 0;
    // Native file dialogs starting in `folder`: the chosen path, none when cancelled, or an
    // error when no dialog could appear.
    virtual std::expected<std::optional<std::string>, std::string> choose_open_path(const fs::path& folder) = 0;
    virtual std::expected<std::optional<std::string>, std::string> choose_save_path(const fs::path& folder,
                                                                                 std::string_view proposed_name) = 0;
    virtual void reveal(const fs::path& path) = 0;
    // The interface language, in which a run's texts and the window's are worded.
    virtual bool english() const = 0;
};

// ---- Runs ----

inline constexpr std::size_t worker_stack_bytes = std::size_t{64} << 20;
inline constexpr std::chrono::seconds run_time_limit{120};
inline constexpr std::chrono::milliseconds repaint_period{40};

// Starts a run of `source`; refuses while another runs. `folder` is the script file's own.
void run(ScriptsState& state, Host& host, std::string source, std::string script_name,
         std::deque<std::string> prepared_answers, std::optional<fs::path> folder);
// Reads the file and runs it under its file name, with its folder.
void run_file(ScriptsState& state, Host& host, const fs::path& path, std::deque<std::string> prepared_answers);
void request_stop(ScriptsState& state, Host& host);
// The worker's body: the hosted run, its result sent as a done message.
void run_script_thread(model::Font font, std::string source, std::string language, lua::ScriptHost host,
                       RunSender sender);
// The interface callback of a run's host record: sends the question and waits for its answer.
lua::UiAnswer ui_callback(const RunSender& sender, const lua::UiRequest& request);

// The per-frame polling: auto-opening of the window, the run channel read without waiting,
// the result applied when it came. True while a run was active (a repaint is then wanted
// after `repaint_period`).
bool poll(ScriptsState& state, Host& host);

// "Script: " in English, "Script : " (no-break space) in French, before `label`.
std::string named_status(bool english, std::string_view script_name, std::string_view label);

// ---- Dialogs ----

// The answer that a text given in advance makes for a request.
lua::UiAnswer prepared_answer(const lua::UiRequest& request, std::string_view text);

// What the user did in the dialog during one frame.
struct DialogInput {
    bool answer_entered = false;  // the Ask field lost the focus with Return pressed
    bool return_pressed = false;
    bool escape_pressed = false;
    std::optional<std::size_t> clicked_row;         // Choose: selects
    std::optional<std::size_t> double_clicked_row;  // Choose: answers at once
    bool ok_clicked = false;
    bool cancel_clicked = false;
    bool stop_clicked = false;
};
struct DialogOutcome {
    std::optional<lua::UiAnswer> reply;
    bool stop = false;
};
// Whether OK can be pressed: not for a Choose without a selected row.
bool ok_enabled(const lua::UiRequest& request, std::optional<std::size_t> selected_choice);
// The frame's reply, the later steps overwriting the earlier (Escape wins over Return).
// `selected_choice` is updated by a click.
DialogOutcome dialog_outcome(const lua::UiRequest& request, std::string_view answer_text,
                             std::optional<std::size_t>& selected_choice, const DialogInput& input);
// The dialog's title: a Choose's title when it is not blank, else the script name.
std::string dialog_title(const lua::UiRequest& request, std::string_view script_name);
// Carries out the frame's outcome on the pending request.
void finish_dialog(ScriptsState& state, Host& host, const DialogOutcome& outcome);
// Draws the dialog of the pending request, if any, and carries out what was done in it.
void answer_dialog(ScriptsState& state, Host& host, const theme::Palette& palette);

// ---- Folders ----

struct PluginScript {
    std::string label;
    fs::path path;
};
struct Plugin {
    std::string name;
    std::vector<PluginScript> scripts;
};

// The support folder's "scripts" and "plugins", created when missing (a failure is silent).
fs::path scripts_dir();
fs::path plugins_dir();
// The ".lua" files of a folder in path order; nothing when it cannot be read.
std::vector<fs::path> script_files(const fs::path& folder);
void refresh_list(ScriptsState& state);
std::vector<Plugin> read_plugins();
std::vector<Plugin> read_plugins_in(const fs::path& folder);
// The plug-in a `plugin.txt` text describes, its files relative to `folder`.
Plugin parse_plugin(const fs::path& folder, std::string_view text);
// The file name without its last extension, invalid UTF-8 replaced.
std::string file_stem_text(const fs::path& path);
std::string file_name_text(const fs::path& path);

// ---- The Scripts window ----

// The API help text of the editor, in the language asked.
std::string api_help_text(bool english);

// What the user asked of the window in a frame; carried out after it is drawn, in this order.
struct WindowActions {
    bool stop = false;
    std::optional<fs::path> open_file;
    bool save = false;
    bool run = false;
    bool open_folder = false;
    bool api_help = false;
    bool replace_confirmed = false;
    bool replace_refused = false;
};
// Whether the editor holds text that loading another would lose.
bool editor_unsaved(const ScriptsState& state);
// Loads a file into the editor, or the API help (in `english`) when `file` is none; asks first
// (sets `pending_replace`) when the editor text is unsaved and `confirmed` is false.
void replace_editor(bool english, ScriptsState& state, std::optional<fs::path> file, bool confirmed);
// The save of the editor text: the save dialog in the scripts folder, then a write through
// a temporary sibling renamed over the chosen file.
void save_editor(ScriptsState& state, Host& host);
// Writes `text` to `path` whole: on failure the old file is still there. The error is the
// system's text, in the language asked.
std::expected<void, std::string> write_safely(bool english, const fs::path& path, std::string_view text);
void carry_out(ScriptsState& state, Host& host, const WindowActions& actions);

// The polling, the answer dialog and the window, once per frame. True while a run is active.
bool window(ScriptsState& state, Host& host, const theme::Palette& palette);

}  // namespace quillery::ui::scripts
