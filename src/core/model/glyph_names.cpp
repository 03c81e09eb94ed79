// The rules of glyph names.
#include "core/model/glyph_names.h"

#include <algorithm>
#include <iterator>

#include "core/files/files.h"

namespace quillery::model {

namespace {

bool ascii_letter_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

bool valid_glyph_name(std::string_view name) {
    if (name.empty()) return false;
    const bool control = std::any_of(name.begin(), name.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 || b == 0x7F;
    });
    return !control && files::is_valid_utf8(name);
}

bool binary_glyph_name(std::string_view name) { return name.size() <= MAX_POST_NAME && valid_glyph_name(name); }

bool production_name_char(char c) { return ascii_letter_or_digit(c) || c == '.' || c == '_'; }

std::string production_letters(std::string_view name) {
    std::string out;
    std::copy_if(name.begin(), name.end(), std::back_inserter(out), production_name_char);
    return out;
}

bool portable_name_char(char c) { return production_name_char(c) || c == '-'; }

bool portable_letters(std::string_view name) {
    return !name.empty() && name.size() <= MAX_PRODUCTION_NAME && std::all_of(name.begin(), name.end(), portable_name_char);
}

}  // namespace quillery::model
