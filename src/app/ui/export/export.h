// Export runs: the options of the export window, the files a run will write, the run itself on
// a worker thread of its own, and the writing of one compiled font with its WOFF and WOFF2
// packages, each step reported as one line of the run's log. The window and its commands work
// on the session (app/ui/export/host.h: `window`, `begin_export`, `scenario_export`).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/compile/compile.h"
#include "core/fontchecks/fontchecks.h"
#include "core/hint/hint.h"
#include "core/model/font.h"
#include "core/progress/progress.h"

namespace quillery::theme {
struct Palette;
}

// `export_` stands for the module `export` (a reserved word in C++).
namespace quillery::ui::export_ {

// The state of a run that the writer reads and updates. Owned by the run for its whole length.
struct ExportWriter {
    progress::Progress* progress = nullptr;
    // Sends one line to the window's log; the window is asked to repaint after each line.
    std::function<void(std::string)> send;
    std::function<void()> repaint;
    std::filesystem::path folder;
    std::string unmerged_text;  // after the names of glyphs whose overlapping ink was not merged
    std::string unit_text;      // "Kio" or "KiB", in the language of the run's start
    bool english = true;        // the run's language, which words its log lines
    int outlines = 0;           // 0 TrueType, 1 PostScript, 2 both
    bool woff = false;
    bool woff2 = false;
    // On when the user asked for hinting and the autohinter was found: static TrueType files
    // are autohinted with these settings before they are written.
    bool hinting = false;
    hint::HintSettings hint_settings;
    // Names already written in this run: a name that folds onto one of them takes
    // "-2", "-3", ... before its extension instead of overwriting it.
    std::set<std::string> written;
};

// The file-name form of a family, style or instance name: ASCII letters and digits, accented
// Latin letters folded to their base letters, hyphens kept, everything else dropped.
std::string file_stem(std::string_view text);

// The style part of a master's file name; "-Master" is added when an instance exported in the
// same run would take the same name.
std::string master_file_style(const model::Font& font, const model::Master& master, bool instances_exported);

// Writes one compiled font and its packages into the writer's folder, one log line a step;
// `renamed`, the glyphs its build named otherwise in the binary, and `warnings`, what the
// build passed over (its feature code's omissions, the glyphs it could not merge), are said before.
void write_font_files(ExportWriter& writer, std::string file_name, std::expected<std::vector<std::uint8_t>, std::string> result,
                      const std::vector<compile::NameChange>& renamed = {}, const std::vector<compile::Error>& warnings = {});
// The log's line "! <name> : <glyphs> <unmerged_text>" for the glyphs written without merging
// their overlaps (the union failed); none when there are none.
void say_unmerged(ExportWriter& writer, std::string_view name, const std::vector<std::string>& unmerged);

// The name itself, or with "-2", "-3", ... before its extension when `taken` already holds it;
// the name given is added to `taken`. A run names every file it writes through this.
std::string unique_name(std::set<std::string>& taken, const std::string& name);

// ---- The options of the export window ----

// What the user asked for; lives as long as the program, only the folder is remembered
// (through the settings).
struct ExportOptions {
    bool variable = true;
    bool static_instances = true;
    bool static_masters = false;
    std::uint8_t outlines = 0;  // 0 TrueType, 1 PostScript (CFF), 2 both
    bool woff = false;
    bool woff2 = false;
    bool hint = false;
    hint::HintSettings hint_settings;
    bool sources = false;
    std::optional<std::filesystem::path> folder;
};

// A variable font can be made: at least one axis and two masters.
bool interpolates(const model::Font& font);

// The choices each opening of the window starts from, after the font; the other options
// keep their values.
void apply_opening_defaults(ExportOptions& options, const model::Font& font);

// The folder an opening settles on. A `current` folder that exists is kept; otherwise the
// first existing, writable one of: `export_dir` (when not empty), the folder of the document's
// file, `home`/Downloads; failing all, `home` itself untested; none without a home.
std::optional<std::filesystem::path> opening_folder(const std::optional<std::filesystem::path>& current,
                                                    std::string_view export_dir,
                                                    const std::optional<std::string>& document_path,
                                                    const std::optional<std::filesystem::path>& home);

// The folder as the window writes it: "~" for the home folder and what lies inside it, and a
// text of 57 characters or more cut to its first 24 and last 30 around "…".
std::string short_folder(const std::filesystem::path& folder, const std::optional<std::filesystem::path>& home);

// What a run actually does with the options for this font.
struct Effective {
    bool variable = false;
    bool static_instances = false;
    bool static_masters = false;
    bool sources = false;
    bool hinting = false;
};
Effective effective_switches(const model::Font& font, const ExportOptions& options, bool hinter_found);

// The files a run will write, by name, in the window's order: the fonts, then their WOFF and
// then their WOFF2 packages, then the sources folder ("…-sources/"). Names that fold alike
// carry the "-2", "-3" that the run gives them.
std::vector<std::string> produced_files(const model::Font& font, const ExportOptions& options);

// The first eight names joined with two spaces, then " … +N" for the others.
std::string produced_files_line(const std::vector<std::string>& names);

// The masters whose file would bear an instance's name (the "-Master" suffix), when both
// static boxes are on for an interpolating font with an instance.
std::vector<std::string> same_name_masters(const model::Font& font, const ExportOptions& options);

// The number of files the progress counts: one per instance and per master (twice with both
// outline kinds), one for the sources and one for the variable font; at least 1.
std::uint64_t progress_total(const model::Font& font, const ExportOptions& options, const Effective& effective);

// What an automation line "export …" asks: the folder is the words other than "hint" joined
// with one space (none when no word is left), hinting is asked when the last word is "hint".
struct ExportRequest {
    std::optional<std::string> folder;
    bool hint = false;
};
ExportRequest scenario_request(const std::vector<std::string>& words);

// ---- The run ----

// One message of a run: a log line, or the end marker that the run sends once, last.
struct ExportMessage {
    bool end = false;
    std::string line;
};

// The channel between a run and the window: the run sends, the window takes what waits
// without blocking. The run closes it when its thread ends, end marker sent or not.
class ExportChannel {
public:
    void send(ExportMessage message);
    void close();
    std::vector<ExportMessage> take();
    bool closed() const;
    void wait_closed();

private:
    mutable std::mutex mutex_;
    std::condition_variable closed_cv_;
    std::deque<ExportMessage> messages_;
    bool closed_ = false;
};

// Everything a run owns from its start.
struct ExportJob {
    model::Font font;
    std::shared_ptr<ExportChannel> channel;
    std::function<void()> repaint;
    std::shared_ptr<progress::Progress> progress;
    std::filesystem::path folder;
    hint::HintSettings hint_settings;
    Effective effective;
    std::uint8_t outlines = 0;
    bool woff = false;
    bool woff2 = false;
    std::string unit_text;       // "KB" / "ko"
    std::string cancel_line;     // in the interface language of the start
    std::string unmerged_text;   // likewise
    std::string language;        // "en" or "fr": the language of the run's log
};

// The body of a run: the variable font, the instances, the masters and the sources, in that
// order, each only while the cancel flag is clear; then the cancellation line when it is set,
// and the end marker.
void export_thread(ExportJob job);

// A run's thread. Dropping it cancels the run and waits for its thread, so no run outlives
// the program's state.
class ExportWorker {
public:
    // Starts `export_thread` on a thread of its own; the system's text, in the job's language,
    // when it cannot start.
    static std::expected<ExportWorker, std::string> start(ExportJob job);
    ExportWorker(ExportWorker&& other) noexcept;
    ExportWorker& operator=(ExportWorker&& other) noexcept;
    ~ExportWorker();
    // The thread has ended (its channel is closed).
    bool finished() const;
    // Cancels the run and waits for its thread.
    void stop();

private:
    ExportWorker() = default;
    struct Thread;
    std::unique_ptr<Thread> thread_;
};

// The window's side of a run that is going on.
struct ExportRun {
    std::shared_ptr<ExportChannel> channel;
    std::shared_ptr<progress::Progress> progress;
    std::chrono::steady_clock::time_point start;
};

// ---- The window ----

// What the window shows this frame, prepared by the application.
struct WindowContent {
    bool interpolates = false;
    std::size_t instances = 0;
    std::size_t masters = 0;
    std::optional<std::string> hinter_path;      // where ttfautohint was found
    std::optional<std::string> folder_text;      // shortened; none without a folder
    std::vector<std::string> produced;
    std::vector<std::string> same_name;          // masters that take the "-Master" suffix
    std::vector<fontchecks::Finding> findings;   // the font checks' findings the window shows
    // Draws the vertical-metrics summary of the font-info window.
    std::function<void()> vertical_metrics;
    bool running = false;
    std::span<const std::string> log;
    // Draws the run's progress line; true when its Cancel was clicked.
    std::function<bool()> progress_row;
    bool english = true;  // the interface language the window is worded in
};

struct WindowActions {
    bool choose_folder = false;
    bool export_clicked = false;
    bool open_folder = false;
    bool cancel = false;
    bool refresh_anchors = false;  // "Recompute from the drawing"
    bool remove_anchors = false;   // "Remove (unjoined letters)"
    bool closed = false;  // the window's close button
};

// The window titled "Export" with its contents; the check boxes, outline choices and size
// fields edit `options` directly.
WindowActions draw_window(const WindowContent& content, ExportOptions& options, const theme::Palette& p);

// The fixed texts of a run in the language asked.
std::string cancel_line(bool english);
std::string unmerged_text(bool english);
std::string unit_text(bool english);
// The log line of a run whose thread ended without its end marker.
std::string silent_end_line(bool english);

// What the window and its runs keep while the application lives.
struct State {
    ExportOptions options;
    bool open = false;      // the window is shown
    bool prepared = false;  // this opening's defaults are applied
    bool echo = false;      // log lines also go to standard error (automation)
    std::optional<ExportRequest> request;  // carried out by the next frame
    std::vector<std::string> log;          // the lines of the last run
    std::optional<ExportRun> run;          // none while no run goes on
    // The threads of the runs started so far that have not been reaped; dropping one cancels
    // its run and waits for it, so none outlives the application.
    std::vector<ExportWorker> workers;
    // What the font checks found, run again only when the font or the document changed: the
    // checks walk every glyph. The findings are worded as the window draws them.
    struct Checks {
        std::uint64_t revision = 0;
        std::vector<fontchecks::Finding> findings;
    };
    std::optional<Checks> checks;
};

}  // namespace quillery::ui::export_
