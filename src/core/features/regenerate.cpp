// The layout of the font's feature text: generated blocks after the designer's language
// systems (in front when it declares none), the rest of the designer's code after them.
#include <cctype>

#include "core/collide/collide.h"
#include "core/features/features.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::features {

namespace {

bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-'; }

}  // namespace

std::size_t generated_place(std::string_view user) {
    // The statements before the first block, comments and strings skipped.
    std::size_t last_end = std::string_view::npos, first_block = user.size();
    bool in_statement = false;
    for (std::size_t i = 0; i < user.size();) {
        const char c = user[i];
        if (c == '#') {
            const std::size_t eol = user.find('\n', i);
            i = eol == std::string_view::npos ? user.size() : eol;
            continue;
        }
        if (c == '"') {
            const std::size_t close = user.find('"', i + 1);
            i = close == std::string_view::npos ? user.size() : close + 1;
            continue;
        }
        if (c == ';' && in_statement) {
            in_statement = false;
            last_end = i + 1;
        }
        if (!word_char(c) || (i > 0 && word_char(user[i - 1]))) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < user.size() && word_char(user[j])) ++j;
        const std::string_view word = user.substr(i, j - i);
        if (word == "feature" || word == "lookup" || word == "anon" || word == "anonymous") {
            first_block = i;
            break;
        }
        if (word == "languagesystem") in_statement = true;
        i = j;
    }
    if (last_end == std::string_view::npos) return 0;
    const std::size_t eol = user.find('\n', last_end);
    const std::size_t place = eol == std::string_view::npos ? user.size() : eol + 1;
    if (place > first_block) return 0;
    // A marker line in the code before that place would be taken for the blocks' own.
    const std::string_view before = user.substr(0, place);
    for (std::string_view marker : {AUTO_BEGIN, AUTO_END, collide::BLOCK_BEGIN, collide::BLOCK_END, collide::OLD_BLOCK_BEGIN,
                                    collide::OLD_BLOCK_END})
        if (before.find(marker) != std::string_view::npos) return 0;
    return place;
}

std::string user_features(const model::Font& font) {
    std::string text = collide::user_features(font);
    const std::size_t b = text.find(AUTO_BEGIN), e = text.find(AUTO_END);
    if (b == std::string::npos || e == std::string::npos || e < b) return text;
    std::size_t after = e + AUTO_END.size();
    std::size_t start = b;
    if (after < text.size() && text[after] == '\n') ++after;
    else if (after == text.size() && b > 0 && text[b - 1] == '\n') --start;  // the block closes a code without a last line feed
    return text.substr(0, start) + text.substr(after);
}

std::string regenerated(const model::Font& font) {
    std::string user = user_features(font);
    const std::string collisions = collide::feature_code(font);
    const std::string automatic = font.auto_features ? generate(font, collisions + "\n" + user) : std::string();
    std::string blocks;
    auto block = [&](std::string_view begin, const std::string& code, std::string_view end) {
        if (code.empty()) return;
        blocks.append(begin).append("\n").append(code).append("\n").append(end).append("\n");
    };
    block(collide::BLOCK_BEGIN, collisions, collide::BLOCK_END);
    block(AUTO_BEGIN, automatic, AUTO_END);
    if (blocks.empty()) return user;
    // A language system declared after a feature block does not apply to it: the blocks stand
    // where every language system of the designer's code applies to them.
    const std::size_t at = generated_place(user);
    std::string text = user.substr(0, at);
    if (at > 0 && text.back() != '\n') {
        // The code ends on its last language system without a line feed: the blocks follow on
        // a line of their own, and the text ends with the last end marker.
        text += '\n';
        blocks.pop_back();
    }
    text += blocks;
    text.append(user, at);
    return text;
}

void regenerate(model::Font& font) { font.features = regenerated(font); }

bool same_inputs(const model::Glyph& a, const model::Glyph& b) {
    return a.name == b.name && a.unicodes == b.unicodes && a.export_ == b.export_;
}

}  // namespace quillery::features
