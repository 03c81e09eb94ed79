// The font's feature code as the editor keeps it: for now the check that explains a feature
// text the compiler refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillery::features {

// Nothing when the text parses (or cannot be checked from memory because it includes files),
// otherwise one line: "ligne {} : {} — « {} »" with the line number, the parser's message and
// the line itself, or "ligne {} : {}" when that line is blank.
std::optional<std::string> syntax_error(std::string_view text);

}  // namespace quillery::features
