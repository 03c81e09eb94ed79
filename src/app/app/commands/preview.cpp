// The preview's family of the command table: the script words of the Preview view, on the
// active document's preview state (the view itself: app/ui/preview_session).
#include "app/app/app.h"
#include "app/app/commands/commands.h"

namespace quillery::app {

namespace commands {

namespace {


Command word(std::string_view id, std::string_view w, decltype(Command::run) run) {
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
