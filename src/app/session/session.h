// What a view or a command may reach of the application while it runs: the active document,
// its history (one undo step per call), the settings and the interface language, the status
// line, the background task and the outside world, and what every view draws with. The open
// documents as a list, opening, saving, the frame and the other views' states stay with the
// application, which builds one session for its lifetime (app/app/session.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/session/document.h"
#include "app/session/outside.h"
#include "app/session/tasks.h"
#include "app/settings/settings.h"
#include "app/theme/theme.h"
#include "app/ui/draw/draw.h"
#include "core/lang/lang.h"
#include "core/model/declarations.h"
#include "core/progress/progress.h"

namespace quillery::propose {
struct Reference;
}

namespace quillery::app {

class App;
class FontEdit;

// The outside world behind the interfaces that tests replace.
struct Services {
    std::unique_ptr<Dialogs> dialogs;
    std::unique_ptr<Clock> clock;
    std::unique_ptr<Environment> environment;
};

// A field gesture's undo step while the gesture has not changed anything yet: it joins the
// history only once the font differs from it.
struct PendingFieldStep {
    UndoEntry entry;
    std::uint64_t document = 0;  // `backup_id` of the document it belongs to
};

class Session {
public:
    explicit Session(App& app);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // --- the active document ---
    Document& doc();
    const Document& doc() const;
    // Advanced by every change and every switch of document: what is derived from the
    // active font is stale when its revision differs.
    std::uint64_t& revision;
    std::optional<std::size_t> open_glyph() const;
    std::string edit_layer_id() const;
    std::vector<std::size_t> targets() const;
    // The glyph's edited layer as the canvas draws it (inked strokes as their outline),
    // prepared once per change; none when the glyph lacks that layer.
    std::shared_ptr<const model::Layer> display_layer(std::size_t glyph_index) const;
    // The font overview's proposals (accented letters, ligatures…) for the document, its
    // master and the revision, computed again only when one of them changed.
    const ui::fontview::GlyphSuggestions& suggestions();
    // The open document with that `backup_id`, active or not; none once it is closed.
    Document* document_with_id(std::uint64_t backup_id);

    // --- the history ---
    std::string step_label() const;
    void push_undo(std::string label, Snapshot snapshot);
    void checkpoint();
    void checkpoint_glyph(std::size_t glyph_index);
    void checkpoint_glyph_as(std::size_t glyph_index, std::string label);
    void checkpoint_font(std::string label);
    void checkpoint_layer(std::size_t glyph_index, std::string layer_id, std::string label);
    void drop_last_checkpoint();
    void touch();
    void touch_glyphs(const std::vector<std::size_t>& changed);
    // The road of a command: the step is kept only when the operation succeeded and changed
    // the font; the operation returns its status message or its error.
    using CommandOperation = std::function<std::expected<std::string, std::string>(FontEdit&)>;
    bool run_font_command(const CommandOperation& operation);
    bool run_glyph_command(std::size_t glyph_index,
                           const std::function<std::expected<std::string, std::string>(model::Layer&)>& operation,
                           std::optional<std::string> label = std::nullopt);
    // The operation on the edited layer of every target glyph, in one step; its error, if
    // any, on the status line. False when nothing changed.
    bool run_target_layers_command(const std::function<std::optional<std::string>(model::Layer&)>& operation);
    // The field gestures: the id of the field whose gesture already has its step (0: none),
    // that step while nothing changed yet, and the calls that hold, settle and end it.
    std::uint64_t& undo_field;
    std::optional<PendingFieldStep>& pending_field;
    void hold_field_step(UndoEntry entry);
    bool settle_field_step();
    void end_field_gesture(std::uint64_t id);
    // Puts back the drawing a filter preview replaced: a step never holds a previewed drawing.
    void cancel_preview();

    // --- settings, language and the status line ---
    settings::Settings& settings;
    bool& english;  // the interface language of the settings
    std::string& status;
    // Saves the settings, except in automated runs, which leave the user's file alone.
    void save_settings();
    // Whether an interface-automation option drives this run.
    bool automated() const;
    // Whether the automation asked for the state dump ("--dump").
    bool dump_state() const;
    void report_error(std::string_view message);
    void show_error(std::string_view title, std::string_view message, std::string_view detail);

    // --- the background task and the outside world ---
    bool start_task(std::string label,
                    std::function<std::expected<AutomationResult, std::string>(model::Font, progress::Progress&)> job);
    Background& background;
    Services& services;

    // --- what every view draws with ---
    const theme::Palette& palette;
    ui::draw::GlyphMeshCache& glyph_meshes;
    std::unique_ptr<ui::draw::ImageCache>& image_textures;
    const bool& text_input_focused;
    // The ghosts' reference font (none until one is installed or restored from the settings),
    // whether the settings were read for it, and the ghosts' meshes.
    std::shared_ptr<const propose::Reference>& reference;
    bool& reference_restored;
    ui::side::GhostMeshCache& ghost_cache;
    // The picture textures (`image_textures`), made at the first call.
    ui::draw::ImageCache& image_cache();

private:
    App& app_;
};

}  // namespace quillery::app
