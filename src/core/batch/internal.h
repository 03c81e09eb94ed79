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

// A command word this build recognises but whose operation it does not have yet.
Result not_available(std::string_view word);

// The commands, by group; each answers its words or nothing when the word is not one of its own.
std::optional<Result> outline_command(Command& c);
std::optional<Result> metrics_command(Command& c);

}  // namespace quillery::batch::detail
