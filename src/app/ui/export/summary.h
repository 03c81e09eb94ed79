// What a finished export run's log says, gathered for the window: the feature-code errors
// with where they stopped (file, line, column) and the fonts they stopped, and the planned
// files the run did not write.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace quillery::ui::export_ {

// One error of the feature code and the fonts of the run it stopped, in log order. Line and
// column are 0 when the message does not give them.
struct FeatureError {
    std::string file;
    std::size_t line = 0, column = 0;
    std::string message;
    std::vector<std::string> fonts;
    bool operator==(const FeatureError&) const = default;
};

// The feature-code errors of a run's log ("! Font.ttf : code de features…" lines of a font the
// run did not write: one it wrote was only warned about its code), one entry per distinct error.
std::vector<FeatureError> feature_errors(std::span<const std::string> log);
// "features.fea, line 4, column 14: message (Font-Variable.ttf, Font-Bold.otf)", in the
// language asked.
std::string feature_error_text(bool english, const FeatureError& error);

// The planned files without those the run reported failed and did not write.
std::vector<std::string> without_failed(const std::vector<std::string>& produced, std::span<const std::string> log);

}  // namespace quillery::ui::export_
