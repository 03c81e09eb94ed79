// The Preview view and its options row on the session; the textures of the raster panel;
// the start options and the test sentences of the preview.
#include <cmath>
#include <cstdlib>

#include <imgui.h>

#include "app/ui/preview_session/preview_session.h"

#include "app/platform/platform.h"
#include "app/platform/textures.h"
#include "app/ui/preview/sentences.h"
#include "app/session/session.h"
#include "app/ui/raster/raster.h"

namespace quillery::ui::preview {

namespace {

// raster_panel hands this on to the hinting worker, which calls it once its result is stored, so
// the interface is also woken from outside its own thread.
void repaint() { platform::wake(); }

// A texture of premultiplied RGBA bytes, sampled nearest-neighbour.
std::shared_ptr<Texture> raster_texture(const std::vector<std::uint8_t>& rgba, unsigned w, unsigned h,
                                                     const std::string&) {
    // An id of 0 means no texture was made. The null result is not cached, so raster_panel tries
    // that line again on the next frame drawn.
    const std::uint32_t texture = platform::upload_rgba_texture(rgba, w, h, platform::Sampling::nearest);
    if (texture == 0) return nullptr;
    auto out = std::make_shared<Texture>();
    out->id = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture));
    out->width = w;
    out->height = h;
    // ImTextureID carries the platform's 32-bit id as a pointer-sized value, and the release
    // undoes the same two casts in reverse order.
    out->release = [](ImTextureID id) {
        platform::free_texture(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(id)));
    };
    return out;
}

}  // namespace

void save_sample(app::Session& session) {
    if (auto saved = session.settings.save(); !saved) session.status = saved.error();
}

// Not recursion: the call inside picks the five-argument overload, fed from the active document
// and the session.
void follow_build(app::Session& session) {
    follow_build(session.english, session.doc().preview, session.doc().font, session.revision, repaint);
}

// Both contexts are rebuilt on every call from the session, so nothing in them has to be kept in
// step between frames.
void show(app::Session& session) {
    Context context;
    context.palette = &session.palette;
    context.font = &session.doc().font;
    context.master_id = session.doc().master_id;
    context.sample = session.settings.sample;
    context.size = session.settings.preview_size;
    context.revision = session.revision;
    context.repaint = repaint;
    context.english = session.english;
    PreviewState& state = session.doc().preview;
    ui::raster::Context raster;
    raster.palette = &session.palette;
    raster.sample = session.settings.sample;
    // A scale of zero or less counts as 1. With 0, wrap_width would cut each line down to its
    // minimum of four times the pixel size.
    const float scale = ImGui::GetIO().DisplayFramebufferScale.x;
    raster.ppp = scale > 0.f ? scale : 1.f;
    raster.repaint = repaint;
    raster.make_texture = raster_texture;
    raster.english = session.english;
    std::optional<std::string> status;  // what the raster panel reports
    // The lambda refers to locals of this call (raster, status), so it may only run during the
    // view call below and must not be stored.
    context.raster_panel = [&](std::span<const sfnt::FeatureSetting> features,
                               std::span<const sfnt::VariationSetting> location) {
        const ui::raster::Actions actions = ui::raster::raster_panel(raster, state, features, location);
        if (actions.status) status = *actions.status;
    };
    view(context, state);
    // Assigned only when the panel reported something; otherwise an earlier message stays on the
    // status line.
    if (status) session.status = std::move(*status);
}

void options_row(app::Session& session) {
    PanelContext context;
    context.palette = &session.palette;
    context.font = &session.doc().font;
    context.size = session.settings.preview_size;
    context.revision = session.revision;
    context.repaint = repaint;
    // The presence of the variable is what counts: set to any value, even an empty one, it turns
    // the trace on.
    context.trace = std::getenv("QUILLERY_BAR_TRACE") != nullptr;
    context.english = session.english;
    const PanelActions actions = specimen_panel(context, session.doc().preview);
    // The new size goes into the settings in memory; this function does not save them.
    if (actions.size) session.settings.preview_size = *actions.size;
    // The toolkit cannot throw a frame away: the row is drawn again, fitted, on the next one.
    if (actions.repaint || actions.discard_frame) platform::wake();
}

void add_test_sentence(app::Session& session, std::size_t row) {
    // A row past the end of the history is ignored, before the document or the settings are
    // touched.
    if (row >= history().size()) return;
    // The sentence joins the saved sample, not the temporary one, so the override has to go or it
    // would keep hiding the result.
    session.doc().preview.sample_override.reset();
    session.settings.sample = with_sentence(session.settings.sample, history_text(session.english, row));
    save_sample(session);
}

void show_pangram(app::Session& session) {
    const std::string_view pangram = ui::preview::pangram(session.english);
    PreviewState& state = session.doc().preview;
    if (auto replacement = sample_for_font(session.doc().font, pangram)) {
        // A font of another script draws none of its letters: the document shows its own
        // sample until a sentence replaces it, and the saved sample stays.
        state.sample_override = std::move(*replacement);
        return;
    }
    state.sample_override.reset();
    session.settings.sample = std::string(pangram);
    save_sample(session);
}

// True means the argument belongs to the preview, not that its value was usable: a malformed
// "--var=" is dropped silently and still answers true.
bool start_option(app::Session& session, const std::string& arg) {
    PreviewState& state = session.doc().preview;
    if (arg.starts_with("--text=")) {
        // An empty "--text=" still sets an override, an empty one, and so hides the saved sample.
        state.sample_override = arg.substr(7);
        return true;
    }
    if (arg.starts_with("--var=")) {
        // For "--var=wght:650" the value is "wght:650", the colon stands at 4, and the axis "wght"
        // is requested at 650.
        const std::string value = arg.substr(6);
        const auto colon = value.find(':');
        if (colon == std::string::npos) return true;
        const std::string number = value.substr(colon + 1);
        char* end = nullptr;
        // No number at all becomes NAN, which the next line refuses along with "inf". The test on
        // end refuses trailing characters, as in "650x".
        const float v = number.empty() ? NAN : std::strtof(number.c_str(), &end);
        if (std::isfinite(v) && end && *end == '\0') state.requested_axes.emplace_back(value.substr(0, colon), v);
        return true;
    }
    if (arg == "--cascade") {
        state.waterfall = true;
        return true;
    }
    if (arg.starts_with("--sample=")) {
        session.settings.sample = arg.substr(9);
        // Dropping the override makes the order of the options matter: "--text=a --sample=b" shows
        // b, while the reverse order shows a.
        state.sample_override.reset();
        return true;
    }
    return false;
}

}  // namespace quillery::ui::preview
