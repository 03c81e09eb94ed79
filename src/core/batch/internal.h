// What the files of the batch runner share: bilingual formatting and the command context.
#pragma once

#include <string>
#include <string_view>

#include <fmt/format.h>

#include "core/batch/batch.h"
#include "core/lang/lang.h"

namespace quillery::batch::detail {

// The French or the English format by the interface-language flag, filled in order.
template <class... Args>
std::string say(std::string_view fr, std::string_view en, const Args&... args) {
    return fmt::vformat(lang::english() ? en : fr, fmt::make_format_args(args...));
}

// What every command receives from the executor.
struct Command {
    model::Font& font;
    BatchState& state;
    const Words& words;
    std::string master;  // the resolved master id
    double upm = 1000.0;  // at least 1

    std::string_view word(std::size_t i) const { return i < words.size() ? std::string_view(words[i]) : ""; }
};

// What a guarded command that changes only the target layers of one master has changed, kept
// in place of a copy of the whole font: the first state of each layer it touched, and the
// components of every layer before the finishing steps moved them.
struct Journal {
    struct Saved {
        std::size_t glyph = 0;
        std::string key;
        model::Layer layer;
    };
    struct Placed {
        std::size_t glyph = 0;
        std::string key;
        std::vector<model::Component> components;
    };
    std::vector<Saved> layers;
    std::vector<bool> seen;  // by glyph index
    std::vector<Placed> components;

    void keep(const model::Font& font, std::size_t glyph, std::string_view key, const model::Layer& layer);
    void keep_components(const model::Font& font);
    void put_back(model::Font& font);
};
// The journal of the guarded line running on this thread, if it keeps one.
Journal*& active_journal();
// Whether a command of these words changes nothing but its target layers in one master.
bool changes_layers_only(const Words& words);

// A command word this build recognises but whose operation it does not have yet.
Result not_available(std::string_view word);

// The commands, by group; each answers its words or nothing when the word is not one of its own.
std::optional<Result> outline_command(Command& c);
std::optional<Result> metrics_command(Command& c);
// weight, italic, width, weightaxis, smallcaps, smallforms, tabular, forms.
std::optional<Result> derive_command(Command& c);

}  // namespace quillery::batch::detail
