// The argument words of interface-script lines.
#include "app/script/words.h"

#include <charconv>

namespace quillery::script {

std::optional<std::uint64_t> unsigned_index(std::string_view word) {
    // A single plus is stripped here because std::from_chars does not accept one. "+12" gives 12,
    // while "++12" and "-1" still fail in the parser.
    if (word.starts_with('+')) word.remove_prefix(1);
    if (word.empty()) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    // Both tests are needed: from_chars stops quietly at the first foreign character, so "12x"
    // parses as 12 with its end short of the word's end.
    if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

std::optional<double> decimal_number(std::string_view word) {
    if (word.starts_with('+')) word.remove_prefix(1);
    if (word.empty() || word.starts_with('+')) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

std::string joined_words(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& word : words) {
        // Leading empty words add no space, so "" then "a" gives "a".
        if (!out.empty()) out += ' ';
        out += word;
    }
    return out;
}

}  // namespace quillery::script
