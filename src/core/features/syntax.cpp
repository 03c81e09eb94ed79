// The syntax check of feature code, by the feature-file parser alone.
#include <algorithm>

#include "core/fea/fea.h"
#include "core/features/features.h"

namespace quillery::features {

namespace {

std::string_view trim(std::string_view s) {
    const char* space = " \t\r\n\f\v";
    auto a = s.find_first_not_of(space);
    if (a == std::string_view::npos) return {};
    auto b = s.find_last_not_of(space);
    return s.substr(a, b - a + 1);
}

}  // namespace

std::optional<SyntaxFault> syntax_error(std::string_view text) {
    if (trim(text).empty() || text.find("include(") != std::string_view::npos) return std::nullopt;
    auto parsed = fea::parse(text, "features.fea", fea::GlyphMap{});
    auto it = std::find_if(parsed.diagnostics.begin(), parsed.diagnostics.end(),
                           [](const fea::Diagnostic& d) { return d.level == fea::Level::error; });
    if (it == parsed.diagnostics.end()) return std::nullopt;
    std::size_t at = std::min(it->begin, text.size());
    std::size_t line = 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    std::size_t start = 0;
    for (std::size_t k = 1; k < line; ++k) start = text.find('\n', start) + 1;
    std::size_t end = text.find('\n', start);
    std::string_view quoted = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (quoted.ends_with('\r')) quoted.remove_suffix(1);
    quoted = trim(quoted);
    // The column in characters from 1, as a text editor counts.
    std::size_t column = 1;
    for (std::size_t i = start; i < at; ++i) column += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    return SyntaxFault{.line = line, .column = column, .message = it->message_in(true), .quoted = std::string(quoted),
                       .message_fr = it->message_in(false)};
}

}  // namespace quillery::features
