// The application shell: program entry, command-line modes and the application state.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/ui/collide/glue.h"
#include "app/app/frame_hooks.h"
#include "app/ui/grid/glue.h"
#include "app/ui/lab/module_mode.h"
#include "app/session/session.h"
#include "app/ui/witness/glue.h"
#include "app/automation/automation.h"
#include "core/passerelle/passerelle.h"
#include "app/secours/secours.h"
#include "app/settings/settings.h"
#include "app/tache/tache.h"
#include "app/theme/theme.h"
#include "app/ui/addglyphs/addglyphs.h"
#include "app/ui/board/board.h"
#include "app/ui/board/commands.h"
#include "app/ui/console/console.h"
#include "app/ui/cross/cross.h"
#include "app/ui/dock/dock.h"
#include "app/ui/draw/draw.h"
#include "app/ui/draw/logo.h"
#include "app/ui/editview/editview.h"
#include "app/ui/export/export.h"
#include "app/ui/filters/host.h"
#include "app/ui/menus/menus.h"
#include "app/ui/poster/glue.h"
#include "app/ui/fontbrush/fontbrush.h"
#include "app/ui/fontview/fontview.h"
#include "app/ui/overview/overview.h"
#include "app/ui/handwritten/handwritten.h"
#include "app/ui/liquid/liquid.h"
#include "app/ui/preview/preview.h"
#include "app/ui/scripts/scripts.h"
#include "app/ui/side/side.h"
#include "app/ui/specimen/specimen.h"
#include "app/ui/svgimport/svgimport.h"
#include "app/ui/unsaved/unsaved.h"
#include "app/ui/info/info.h"
#include "app/ui/info/host.h"
#include "core/align/align.h"
#include "core/cursive/cursive.h"
#include "core/edit/edit.h"
#include "core/lang/lang.h"
#include "core/model/declarations.h"

namespace quillery::platform {
class Frame;
}

namespace quillery::app {

inline constexpr std::string_view version_text = "Quillery 1.3.0";

// The flag of interface-automation runs, under the application's name.
using automation::automation_mode;

// Two stroke ends this close (font units) touch: the join commands and the canvas's hint.
inline constexpr double touching_tolerance = 4.0;

}  // namespace quillery::app

// The menu bodies are written in the terms of the menus' machinery (app/ui/menus).
namespace quillery::menus {
using namespace ui::menus;
}  // namespace quillery::menus

namespace quillery::app {

// The application state: the open documents, the settings, the status line, the
// automation and the background work. Runs without a window: the frame of the window
// layer reads it and calls its commands. The command groups are free functions beside it,
// each in a header of its own (glyphset.h, glyph_commands.h, keys_backgrounds.h, ghosts.h,
// filters.h, menu_commands.h, info.h, dock.h, automation_hooks.h, services.h).
class App {
public:
    using Services = app::Services;

    // Every construction step that needs no window; `args` are the process arguments.
    static std::unique_ptr<App> create(Services services, const std::vector<std::string>& args,
                                       settings::Settings loaded);
    static std::unique_ptr<App> create(Services services, const std::vector<std::string>& args);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // --- documents ---
    std::vector<Document> documents;  // in tab order, never empty
    std::uint64_t active_id = 0;      // `backup_id` of the active document
    // Advanced by every change and every switch of document: what is derived from the
    // active font is stale when its revision differs.
    std::uint64_t revision = 1;
    std::uint64_t backed_up_revision = 0;  // `revision` at the active document's last copy

    // The active document.
    Document& doc();
    const Document& doc() const;
    // Its position in `documents`.
    std::size_t active_index() const;

    bool show_welcome = true;
    std::string status;
    // The Liquid view's preview outlines by glyph name. Never saved.
    std::map<std::string, ui::liquid::PreviewCacheEntry, std::less<>> liquid_cache;
    // The text of the Liquid Glyphs tab's add field.
    std::string liquid_request;

    // --- the font overview (its per-document state is `Document::fontview_state`) ---
    ui::addglyphs::State add_glyphs;  // the Add glyphs window
    // The sidebearings of every listed glyph, measured in the background while the list is
    // sorted by a sidebearing, for the master named here.
    using MeasureTask = ui::fontview::MeasureTask;
    std::optional<MeasureTask> measure_task;
    bool fontview_repaint = false;  // the view wants another frame (meshes or measures pending)
    // --- glyph-set commands (app/app/glyphset.h); what `Session::suggestions` computed last ---
    struct SuggestionCache {
        std::uint64_t document = 0;
        std::string master;
        std::uint64_t revision = 0;
        ui::fontview::GlyphSuggestions value;
    };
    std::optional<SuggestionCache> suggestion_cache;
    // The last layer `display_layer` (brush_tool.h) prepared, with what it was prepared for: the
    // edited layer id, the revision, the glyph and the source layer as it then stood.
    struct DisplayLayerCache {
        std::string layer_id;
        std::uint64_t revision = 0;
        std::size_t glyph = 0;
        model::Layer source;
        std::shared_ptr<const model::Layer> shown;
    };
    mutable DisplayLayerCache display_layer_cache;

    // --- ghosts and their reference font (app/app/ghosts.h) ---
    // The ghost reference font, shared with whatever still holds the one it replaced; the one
    // the settings name (else the built-in one) is installed on first use.
    std::shared_ptr<const propose::Reference> reference;
    bool reference_restored = false;
    ui::side::GhostMeshCache ghost_cache;
    // The New handwritten font assistant: its setup and brush choice live for the run.
    ui::handwritten::State handwritten;

    // --- the font-info window (what it keeps: app/ui/info; its host: `operator ui::info::Host`) ---
    ui::info::State info;

    // The Paste an SVG window (app/ui/svgimport).
    ui::svgimport::Paste svg_paste;

    // --- the export window and its run (app/app/export.cpp; what it keeps: app/ui/export) ---
    ui::export_::State export_state;
    bool english = true;  // the interface language of the settings: every text drawn is worded in it
    settings::Settings settings;
    float ui_zoom = 1.0f;

    Automation automation;
    Background background;
    // The automation window's settings, kept for the run (its `kind` says whether it is open).
    ui::filters::AutomationForm automation_form;
    // The Scanned-specimen window: its marks, reading and jobs (app/ui/specimen/host.h).
    ui::specimen::SpecimenWindow specimen;
    // The Collisions view's pair scan and choices (app/ui/collide/glue.h).
    ui::collide::CollideState collide;
    // The Font brush window (app/ui/fontbrush/glue.h).
    ui::fontbrush::FontBrushState fontbrush;
    // The Writing grid window (app/ui/grid/glue.h).
    ui::grid::GridWindowState grid_window;
    // The spacing table's cell edits under the proof strip (app/ui/witness/glue.h).
    ui::witness::TableState witness_table;

    // The question about unsaved changes asked in the window itself when no system dialog
    // can appear (app/ui/unsaved).
    using UnsavedQuestion = ui::unsaved::State;
    std::optional<UnsavedQuestion> unsaved_question;

    // --- menus (their passes out of sight and their commands: app/app/menu_commands.h) ---
    ui::menus::Search menu_search;
    std::optional<float> zoom_request;              // an interface size asked by the menu or its keys

    // --- the filter dialog and its live preview (app/ui/filters/host.h) ---
    ui::filters::DialogState filter_state;  // the open dialog and its parameters
    // The glyph layer as it was before the live preview put the filtered one in its place,
    // found again by document, glyph name and layer id (never by position).
    using FilterPreview = ui::filters::FilterPreview;
    std::optional<FilterPreview> preview;
    std::string preview_key;  // the preview last computed; empty forces a fresh one

    // --- the window ---
    theme::Palette palette = theme::palette(false);
    // The wordmark of the top bar and the welcome screen, filled when the state is created.
    std::vector<ui::draw::LogoLetter> logo;
    // The tessellated glyphs every view draws, for the active font's revision.
    ui::draw::GlyphMeshCache glyph_meshes;
    // The textures of placed images; made with the window's first Edit view.
    std::unique_ptr<ui::draw::ImageCache> image_textures;
    std::chrono::steady_clock::time_point frame_start;
    float frame_window_ms = 0.f;   // since the slowest-frame value was last set
    float slowest_frame_ms = 0.f;  // slowest frame of the current window of at most 2 s
    bool text_input_focused = false;

    // --- the right dock and the command console (app/app/dock.h) ---
    ui::dock::State dock;
    ui::console::State console;
    // The Crossing view's entries and thumbnails, its threshold and filter; across documents.
    ui::cross::CrossViewState cross_view;
    // The Lab's mode, glyph, stroke, module gradient and cached module outlines (app/ui/lab/module_mode.h).
    ui::lab::LabState lab;

    // --- the inspector (the dock's upper region; what it keeps for a document is
    // `Document::inspector`) ---
    ui::side::InspectorLayout inspector_layout;
    // The Colour section, its forms and the palette section (not saved).
    ui::side::ColourState colour;
    // The interface id of the field whose current gesture (a drag, or typing while it keeps
    // the focus) already has its undo step; 0 when none.
    std::uint64_t undo_field = 0;
    // That step while the gesture has not changed anything yet: it joins the history only
    // once the font differs from it, so a focus or an edit that a metric key puts back
    // leaves both histories alone.
    using PendingFieldStep = app::PendingFieldStep;
    std::optional<PendingFieldStep> pending_field;
    // The Board view: its state, the glyph editor state lent to the free drawing while a
    // board is mounted, and the whole-font step a board command holds until it changed the
    // font (app/ui/board/commands.h).
    ui::board::BoardView board;
    ui::editview::EditView board_edit_view = ui::editview::EditView::for_board();
    std::optional<PendingFieldStep> board_step;
    // The board mounted for the frame being built: its index and its hidden glyph's name.
    std::optional<std::pair<std::size_t, std::string>> board_mounted;
    // The Poster view: its state, the requests waiting for the font build and the step of
    // the poster change under way (app/ui/poster/glue.h).
    ui::poster::PosterView poster_state;
    // Holds `entry` as the pending step of a field gesture, replacing any earlier one.
    void hold_field_step(UndoEntry entry);
    // Pushes the pending step when the font no longer equals it; true when it did.
    bool settle_field_step();
    // Ends the gesture of field `id`: the next change of any field starts a new step.
    void end_field_gesture(std::uint64_t id);

    // --- Lua scripts run from the interface: the run, its dialog and the Scripts window ---
    ui::scripts::ScriptsState scripts;
    // What a run reads of the application and how its result lands (app/app/scripts.cpp).
    ui::scripts::Host& scripts_host();
    // The interface-script command `script`: a path and its answers, "window" or "stop".
    void scripts_command(const std::vector<std::string>& words, std::string_view line);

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
    void step_glyph(int step);
    // Asks about every modified document before the program ends; false when cancelled.
    // Flags are only cleared once no prompt was cancelled.
    bool confirm_close_all();
    // Normal exit: waits for the writer and deletes the copies of every open document.
    void on_exit();
    // The window's close request: true when the window may close now. Otherwise the
    // documents with unsaved changes are being asked about (by the system's dialogs at
    // once, or in the window from the next frames on).
    bool request_close();
    // One step of the in-window question: `answer` is the user's, none while undecided.
    // Returns true when the window may close now.
    bool answer_unsaved(std::optional<Dialogs::Answer> answer);

    // --- opening ---
    // The system's Open window, or, when none can appear, the in-window path field.
    void open_dialog();
    // The path typed in the in-window Open field; none while the field is closed.
    std::optional<std::string> open_path_field;
    void open_in_background(const std::string& file);
    std::optional<std::string> focus_if_open(const std::string& file);
    void open_now(const std::string& file);
    // Opens a font file given by path: in the background, or at once (within the frame)
    // in an automation run. A file already open is brought forward instead.
    void open_path(const std::string& file);
    // Whether the document at `index` (the active one at the active index) has this
    // family-name key; a placeholder document counts as an empty family name.
    bool document_has_family_key(std::string_view key, std::size_t index) const;
    void open_file(const std::string& file, LoadResult result);
    // Polls the opening task; opens the next queued path when it is done.
    void poll_open_task();
    void show_error(std::string_view title, std::string_view message, std::string_view detail);
    void report_open_error(const std::string& file, std::string_view error);
    void report_open_error(const std::string& file, const files::ReadError& error);
    void report_error(std::string_view message);

    // --- saving and backups ---
    bool save();
    bool save_as();
    // File › Review in Quillery Control: saves when needed, then hands the file, the family and
    // the first target glyph to the companion.
    void review_in_companion();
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
    // The touch after a change confined to the layers of these glyphs (names and glyph
    // order unchanged): component alignment is resolved only where it can follow them
    // when the font was settled before; otherwise as `touch`.
    void touch_glyphs(const std::vector<std::size_t>& changed);

    // The road of a command that may change several glyphs: the step is kept only when
    // the operation succeeded and changed the font, so a failed or idle command leaves
    // both histories alone. The operation returns its status message or its error, and
    // reaches the font through the edit, so that the change check weighs what it reached.
    using CommandOperation = std::function<std::expected<std::string, std::string>(FontEdit&)>;
    bool run_font_command(const CommandOperation& operation);
    // The same road for a command on one glyph: the step is a snapshot of the edited layer,
    // labelled as `checkpoint_glyph` labels it; the operation may reach only that layer.
    // `label`, when given, replaces the step label (the glyph name is still appended).
    bool run_glyph_command(std::size_t glyph_index,
                           const std::function<std::expected<std::string, std::string>(model::Layer&)>& operation,
                           std::optional<std::string> label = std::nullopt);
    // Moves the drawing of every target glyph's edited layer.
    bool move_targets(double dx, double dy);

    // --- glyph commands (app/app/glyph_commands.h) ---
    // From this many target glyphs on, a command on every target runs as the current
    // background task (progress in the status bar, Cancel, one undo step): measured at
    // 0.02 to 0.04 ms a glyph with the whole-font step, so below it a run stays within
    // about one frame.
    static constexpr std::size_t target_task_threshold = 500;

    // --- the frame boundary ---
    // Runs the work of one frame; an exception escaping it is captured, a backup and a
    // crash report are written and the internal-error dialog is asked for. False then.
    bool run_guarded(const std::function<void()>& work);
    // The per-frame services that need no window: the current task, the opening task
    // and the backup cycle.
    void frame_services();

    // --- the window's frame ---
    // Before each frame: the input clock, the automation flag, the keyboard-focus flag
    // and the automation's raw-input hook.
    void raw_input_hook(platform::Frame& frame);
    // Once per frame: the frame drawing (guarded), then the recovery and internal-error
    // windows and the periodic backup step.
    void update(platform::Frame& frame);
    // Draws one frame of the main window and runs its per-frame work.
    void frame_ui(platform::Frame& frame);
    // The central area: the view of `view`, or the welcome screen.
    void central_view(bool welcome);
    // Whether the frame is in the welcome state (only the top bar, the status bar and the
    // welcome screen are laid out).
    bool welcome_state() const;
    // When the window closes: settings saved (not in automation runs), backups removed.
    void on_window_exit();
    // The interface start options found among the program's arguments (`--demo`,
    // `--view=`, `--charset=`); others are left to their owners or ignored.
    void apply_start_options(const std::vector<std::string>& args);
    // The Ctrl-key shortcuts of the commands that exist, before any panel is drawn.
    void handle_shortcuts();
    // The frame's bookkeeping of the slowest frame, given the last frame's duration.
    void track_frame_time(float ms);

    // --- services from outside (their roads: app/app/services.h) ---
    // The companion request being handled, the input time it arrived and whether its file
    // is being opened.
    std::optional<passerelle::Request> companion_request;
    double companion_arrival = 0.0;
    bool companion_opening = false;
    // A file a companion request would open, waiting for the user's yes (never in
    // automation runs, which open at once).
    std::optional<std::string> companion_confirm;

    // --- background tasks ---
    bool start_task(std::string label, std::function<std::expected<AutomationResult, std::string>(model::Font, progress::Progress&)> job);
    void poll_current();
    void cancel_task();

    // What the views and commands reach of the application (app/session/session.h); the
    // application hands it wherever a session is asked for.
    Session& session() { return session_; }
    operator Session&() { return session_; }
    // The session with the Board view's state, for the board commands.
    operator ui::board::BoardSession();
    // The session with the font overview's and the welcome screen's reach into the application.
    operator ui::fontview::Host();
    operator ui::welcome::Host();
    // The session with the font-info window's state and the other documents of the family.
    operator ui::info::Host();

private:
    std::unique_ptr<ui::scripts::Host> scripts_host_;
    Session session_{*this};
    explicit App(Services s);
    // Copies the active document's unsaved edits before another document becomes active.
    void leave_active();
    // Makes the document at `index` active; the revision moves on.
    void activate(std::size_t index);
};

}  // namespace quillery::app
