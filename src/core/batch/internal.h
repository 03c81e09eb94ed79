// What the files of the batch runner share: bilingual formatting and the command context.
#pragma once

#include <string>
#include <string_view>

#include <fmt/format.h>

#include "core/batch/batch.h"
#include "core/lang/lang.h"
#include "core/model/layer.h"

namespace quillery::batch {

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

}  // namespace quillery::batch

namespace quillery::batch::detail {

// The French or the English format, filled in order.
template <class... Args>
std::string say(bool english, std::string_view fr, std::string_view en, const Args&... args) {
    return fmt::vformat(english ? en : fr, fmt::make_format_args(args...));
}

// A command's own refusal, worded in both languages from the French and the English format.
template <class... Args>
Error refuse(std::string_view fr, std::string_view en, const Args&... args) {
    Error e;
    e.kind = Error::Kind::command;
    e.detail = fmt::vformat(en, fmt::make_format_args(args...));
    e.detail_fr = fmt::vformat(fr, fmt::make_format_args(args...));
    return e;
}

// What every command receives from the executor.
struct Command {
    model::Font& font;
    BatchState& state;
    const Words& words;
    std::string master;  // the resolved master id
    double upm = 1000.0;  // at least 1
    Journal* journal = nullptr;  // the line's journal when it keeps one (a word that changes only its layers)
    bool english = false;  // the language the command's messages are worded in

    std::string_view word(std::size_t i) const { return i < words.size() ? std::string_view(words[i]) : ""; }
};

// Whether a command of these words changes nothing but its target layers in one master.
bool changes_layers_only(const Words& words);

// A command word this build recognises but whose operation it does not have yet.
Result not_available(std::string_view word);

// The commands of the table of words (words.cpp), by file. Each reads its arguments from the
// command's words after the first.
// run.cpp: the state and font-wide switches.
Result select_command(Command& c);
Result master_command(Command& c);
Result language_command(Command& c);
Result autofeatures_command(Command& c);
// outline.cpp: the drawing of the target layers.
Result fit_command(Command& c);
Result tidy_command(Command& c);
Result round_command(Command& c);
Result offset_command(Command& c);
Result smooth_command(Command& c);
Result balance_command(Command& c);
Result overlap_command(Command& c);
Result correct_command(Command& c);
Result simplify_command(Command& c);
Result extremes_command(Command& c);
Result redraw_command(Command& c);
Result skeletonize_command(Command& c);
Result align_zones_command(Command& c);
Result harmonize_command(Command& c);
Result transform_command(Command& c);
Result curvetoline_command(Command& c);
// metrics.cpp: metrics, kerning, components, anchors, zones.
Result kern_clean_command(Command& c);
Result metrics_update_command(Command& c);
Result components_command(Command& c);
Result autokern_command(Command& c);
Result autospace_command(Command& c);
Result kerngroups_command(Command& c);
Result space_classes_command(Command& c);
Result anchors_command(Command& c);
Result zones_command(Command& c);
Result rules_command(Command& c);
Result rule_stems_command(Command& c);
// masters.cpp: derived masters and glyph sets.
Result weight_command(Command& c);
Result italic_command(Command& c);
Result width_command(Command& c);
Result weightaxis_command(Command& c);
Result smallcaps_command(Command& c);
Result smallforms_command(Command& c);
Result tabular_command(Command& c);
Result forms_command(Command& c);

}  // namespace quillery::batch::detail
