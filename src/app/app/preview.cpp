// The Preview view and its options row, fed from the application state; the textures of
// the raster panel; the start options and script words of the preview.
#include <cmath>
#include <cstdlib>

#include <imgui.h>

#include "app/app/app.h"
#include "app/app/commands/commands.h"
#include "app/app/preview.h"
#include "app/platform/platform.h"
#include "app/platform/textures.h"
#include "app/ui/preview/sentences.h"
#include "app/ui/raster/raster.h"

namespace quillery::app {

namespace {

void repaint() { platform::wake(); }

void save_sample(App& app) {
    if (auto saved = app.settings.save(); !saved) app.status = saved.error();
}

// A texture of premultiplied RGBA bytes, sampled nearest-neighbour.
std::shared_ptr<ui::preview::Texture> raster_texture(const std::vector<std::uint8_t>& rgba, unsigned w, unsigned h,
                                                     const std::string&) {
    const std::uint32_t texture = platform::upload_rgba_texture(rgba, w, h, platform::Sampling::nearest);
    if (texture == 0) return nullptr;
    auto out = std::make_shared<ui::preview::Texture>();
    out->id = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture));
    out->width = w;
    out->height = h;
    out->release = [](ImTextureID id) {
        platform::free_texture(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(id)));
    };
    return out;
}

}  // namespace

ui::preview::PreviewState& preview_state(App& app) { return app.doc().preview; }

void follow_preview_build(App& app) {
    ui::preview::follow_build(app.doc().preview, app.doc().font, app.revision, repaint);
}

void preview_view(App& app) {
    ui::preview::Context context;
    context.palette = &app.palette;
    context.font = &app.doc().font;
    context.master_id = app.doc().master_id;
    context.sample = app.settings.sample;
    context.size = app.settings.preview_size;
    context.revision = app.revision;
    context.repaint = repaint;
    ui::preview::PreviewState& state = app.doc().preview;
    ui::raster::Context raster;
    raster.palette = &app.palette;
    raster.sample = app.settings.sample;
    const float scale = ImGui::GetIO().DisplayFramebufferScale.x;
    raster.ppp = scale > 0.f ? scale : 1.f;
    raster.repaint = repaint;
    raster.make_texture = raster_texture;
    std::optional<std::string> status;  // what the raster panel reports
    context.raster_panel = [&](std::span<const sfnt::FeatureSetting> features,
                               std::span<const sfnt::VariationSetting> location) {
        const ui::raster::Actions actions = ui::raster::raster_panel(raster, state, features, location);
        if (actions.status) status = *actions.status;
    };
    ui::preview::view(context, state);
    if (status) app.status = std::move(*status);
}

void preview_options(App& app) {
    ui::preview::PanelContext context;
    context.palette = &app.palette;
    context.font = &app.doc().font;
    context.size = app.settings.preview_size;
    context.revision = app.revision;
    context.repaint = repaint;
    context.trace = std::getenv("QUILLERY_BAR_TRACE") != nullptr;
    const ui::preview::PanelActions actions = ui::preview::specimen_panel(context, app.doc().preview);
    if (actions.size) app.settings.preview_size = *actions.size;
    // The toolkit cannot throw a frame away: the row is drawn again, fitted, on the next one.
    if (actions.repaint || actions.discard_frame) platform::wake();
}

void preview_dock_upper(App& app, std::size_t tab) {
    ui::preview::PreviewState& state = app.doc().preview;
    const bool saved_sample = !state.sample_override;
    std::string& bound = state.sample_override ? *state.sample_override : app.settings.sample;
    const ui::preview::SentenceActions actions = ui::preview::dock_upper(app.palette, state, tab, bound);
    // The saved sample is written when the editor gives the keyboard back; a temporary one never.
    if (actions.left_editor && saved_sample) save_sample(app);
    if (actions.add) add_test_sentence(app, *actions.add);
    if (actions.all) commands::fire(app, "view.all_sentences");
    if (actions.pangram) preview_pangram(app);
}

void add_test_sentence(App& app, std::size_t row) {
    if (row >= ui::preview::history().size()) return;
    app.doc().preview.sample_override.reset();
    app.settings.sample = ui::preview::with_sentence(app.settings.sample, ui::preview::history_text(row));
    save_sample(app);
}

void preview_pangram(App& app) {
    const std::string_view pangram = ui::preview::pangram();
    ui::preview::PreviewState& state = app.doc().preview;
    if (auto replacement = ui::preview::sample_for_font(app.doc().font, pangram)) {
        // A font of another script draws none of its letters: the document shows its own
        // sample until a sentence replaces it, and the saved sample stays.
        state.sample_override = std::move(*replacement);
        return;
    }
    state.sample_override.reset();
    app.settings.sample = std::string(pangram);
    save_sample(app);
}

void preview_dock_lower(App& app) {
    if (ui::preview::dock_lower(app.palette, app.doc().preview)) commands::fire(app, "file.export");
}

bool preview_start_option(App& app, const std::string& arg) {
    ui::preview::PreviewState& state = app.doc().preview;
    if (arg.starts_with("--text=")) {
        state.sample_override = arg.substr(7);
        return true;
    }
    if (arg.starts_with("--var=")) {
        const std::string value = arg.substr(6);
        const auto colon = value.find(':');
        if (colon == std::string::npos) return true;
        const std::string number = value.substr(colon + 1);
        char* end = nullptr;
        const float v = number.empty() ? NAN : std::strtof(number.c_str(), &end);
        if (std::isfinite(v) && end && *end == '\0') state.requested_axes.emplace_back(value.substr(0, colon), v);
        return true;
    }
    if (arg == "--cascade") {
        state.waterfall = true;
        return true;
    }
    if (arg.starts_with("--sample=")) {
        app.settings.sample = arg.substr(9);
        state.sample_override.reset();
        return true;
    }
    return false;
}

namespace commands {

namespace {

std::string arg(const Params& p, std::size_t i) { return i < p.words.size() ? p.words[i] : std::string(); }

Command word(std::string_view id, std::string_view w, std::function<void(App&, const Params&)> run) {
    return {.id = id, .run = std::move(run), .word = w};
}

}  // namespace

void add_preview(std::vector<Command>& out) {
    // preview dir d | preview raster [off] | preview sizes n…
    out.push_back(word("preview.settings", "preview", [](App& app, const Params& p) {
        ui::preview::PreviewState& state = app.doc().preview;
        const std::string what = arg(p, 0);
        if (what == "dir") {
            if (auto d = bidi::Dir::parse(arg(p, 1))) state.direction = *d;
        } else if (what == "raster") {
            state.screen_rendering = p.words.size() <= 1 || p.words[1] != "off";
        } else if (what == "sizes") {
            std::vector<std::string> rest(p.words.begin() + 1, p.words.end());
            state.pixel_sizes = joined_words(rest);
        }
    }));
    // var tag value: the live location and the value imposed after every build.
    out.push_back(word("preview.var", "var", [](App& app, const Params& p) {
        if (p.words.size() < 2) return;
        const auto value = decimal_number(p.words[1]);
        if (!value) return;
        const float v = static_cast<float>(*value);
        ui::preview::PreviewState& state = app.doc().preview;
        auto set = [&](ui::preview::AxisValues& list, bool append) {
            for (auto& entry : list) {
                if (entry.first == p.words[0]) {
                    entry.second = v;
                    return;
                }
            }
            if (append) list.emplace_back(p.words[0], v);
        };
        set(state.requested_axes, true);
        set(state.axis_values, false);
    }));
    // sheet [dark]: the specimen sheet, on paper or in the interface's colours.
    out.push_back(word("preview.sheet", "sheet", [](App& app, const Params& p) {
        ui::preview::PreviewState& state = app.doc().preview;
        state.specimen_sheet = true;
        state.interface_colours = arg(p, 0) == "dark";
    }));
}

}  // namespace commands

}  // namespace quillery::app
