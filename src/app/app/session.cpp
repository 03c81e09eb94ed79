// The session the application lends its views and commands: each call goes to the
// application's own road, so a view's step, status and task are the application's.
#include "app/session/session.h"

#include "app/app/app.h"
#include "app/ui/board/commands.h"
#include "app/app/brush_tool.h"
#include "app/app/filters.h"
#include "app/app/frame_parts.h"
#include "app/app/glyphset.h"
#include "app/app/menu_commands.h"

namespace quillery::app {

Session::Session(App& app)
    : revision(app.revision),
      undo_field(app.undo_field),
      pending_field(app.pending_field),
      settings(app.settings),
      english(app.english),
      status(app.status),
      background(app.background),
      services(app.services),
      palette(app.palette),
      glyph_meshes(app.glyph_meshes),
      image_textures(app.image_textures),
      text_input_focused(app.text_input_focused),
      reference(app.reference),
      reference_restored(app.reference_restored),
      ghost_cache(app.ghost_cache),
      app_(app) {}

Document& Session::doc() { return app_.doc(); }
const Document& Session::doc() const { return app_.doc(); }
std::optional<std::size_t> Session::open_glyph() const { return app_.open_glyph(); }
std::string Session::edit_layer_id() const { return app_.edit_layer_id(); }
std::vector<std::size_t> Session::targets() const { return app_.targets(); }
std::shared_ptr<const model::Layer> Session::display_layer(std::size_t glyph_index) const {
    return app::display_layer(app_, glyph_index);
}
Document* Session::document_with_id(std::uint64_t backup_id) {
    for (Document& d : app_.documents)
        if (d.backup_id == backup_id) return &d;
    return nullptr;
}

std::string Session::step_label() const { return app_.step_label(); }
void Session::push_undo(std::string label, Snapshot snapshot) { app_.push_undo(std::move(label), std::move(snapshot)); }
void Session::checkpoint() { app_.checkpoint(); }
void Session::checkpoint_glyph(std::size_t glyph_index) { app_.checkpoint_glyph(glyph_index); }
void Session::checkpoint_glyph_as(std::size_t glyph_index, std::string label) {
    app_.checkpoint_glyph_as(glyph_index, std::move(label));
}
void Session::checkpoint_font(std::string label) { app_.checkpoint_font(std::move(label)); }
void Session::checkpoint_layer(std::size_t glyph_index, std::string layer_id, std::string label) {
    app_.checkpoint_layer(glyph_index, std::move(layer_id), std::move(label));
}
void Session::drop_last_checkpoint() { app_.drop_last_checkpoint(); }
void Session::touch() { app_.touch(); }
void Session::touch_glyphs(const std::vector<std::size_t>& changed) { app_.touch_glyphs(changed); }
bool Session::run_font_command(const CommandOperation& operation) { return app_.run_font_command(operation); }
bool Session::run_glyph_command(std::size_t glyph_index,
                                const std::function<std::expected<std::string, std::string>(model::Layer&)>& operation,
                                std::optional<std::string> label) {
    return app_.run_glyph_command(glyph_index, operation, std::move(label));
}
const ui::fontview::GlyphSuggestions& Session::suggestions() {
    const Document& d = doc();
    // The document takes part in the key: two documents can share a master id and revision.
    std::optional<App::SuggestionCache>& cache = app_.suggestion_cache;
    if (!cache || cache->document != d.backup_id || cache->master != d.master_id || cache->revision != revision)
        cache = App::SuggestionCache{d.backup_id, d.master_id, revision, ui::fontview::compute_suggestions(d.font, d.master_id)};
    return cache->value;
}
bool Session::run_target_layers_command(const std::function<std::optional<std::string>(model::Layer&)>& operation) {
    return app::run_target_layers_command(app_, operation);
}
void Session::hold_field_step(UndoEntry entry) { app_.hold_field_step(std::move(entry)); }
bool Session::settle_field_step() { return app_.settle_field_step(); }
void Session::end_field_gesture(std::uint64_t id) { app_.end_field_gesture(id); }
void Session::cancel_preview() { app::cancel_preview(app_); }

void Session::save_settings() {
    if (!automated() && !automation_mode.load()) (void)settings.save();
}
bool Session::automated() const { return app_.automation.run(); }
bool Session::dump_state() const { return app_.automation.dump_state; }
void Session::report_error(std::string_view message) { app_.report_error(message); }
void Session::show_error(std::string_view title, std::string_view message, std::string_view detail) {
    app_.show_error(title, message, detail);
}

bool Session::start_task(std::string label,
                         std::function<std::expected<AutomationResult, std::string>(model::Font, progress::Progress&)> job) {
    return app_.start_task(std::move(label), std::move(job));
}

ui::draw::ImageCache& Session::image_cache() {
    if (!image_textures) image_textures = gl_image_cache();
    return *image_textures;
}

App::operator ui::board::BoardSession() { return {session_, board, board_edit_view, board_step, board_mounted}; }

}  // namespace quillery::app
