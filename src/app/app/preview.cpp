// The Preview view's regions of the right dock, whose buttons fire the command table's
// commands, and the script words of the preview; the view itself works on the session
// (app/ui/preview_session).
#include "app/app/preview.h"

#include "app/app/app.h"
#include "app/app/commands/commands.h"
#include "app/ui/preview/sentences.h"

namespace quillery::app {

void preview_dock_upper(App& app, std::size_t tab) {
    ui::preview::PreviewState& state = app.doc().preview;
    const bool saved_sample = !state.sample_override;
    std::string& bound = state.sample_override ? *state.sample_override : app.settings.sample;
    const ui::preview::SentenceActions actions = ui::preview::dock_upper(app.palette, state, tab, bound);
    // The saved sample is written when the editor gives the keyboard back; a temporary one never.
    if (actions.left_editor && saved_sample) ui::preview::save_sample(app);
    if (actions.add) ui::preview::add_test_sentence(app, *actions.add);
    if (actions.all) commands::fire(app, "view.all_sentences");
    if (actions.pangram) ui::preview::show_pangram(app);
}

void preview_dock_lower(App& app) {
    if (ui::preview::dock_lower(app.palette, app.doc().preview)) commands::fire(app, "file.export");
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
