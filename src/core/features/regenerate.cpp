// The layout of the font's feature text: generated blocks in front, the designer's code after.
#include "core/collide/collide.h"
#include "core/features/features.h"
#include "core/model/model.h"

namespace quillery::features {

std::string user_features(const model::Font& font) {
    std::string text = collide::user_features(font);
    const std::size_t b = text.find(AUTO_BEGIN), e = text.find(AUTO_END);
    if (b == std::string::npos || e == std::string::npos || e < b) return text;
    std::size_t after = e + AUTO_END.size();
    if (after < text.size() && text[after] == '\n') ++after;
    return text.substr(0, b) + text.substr(after);
}

std::string regenerated(const model::Font& font) {
    std::string user = user_features(font);
    const std::string collisions = collide::feature_code(font);
    const std::string automatic = font.auto_features ? generate(font, collisions + "\n" + user) : std::string();
    std::string text;
    auto block = [&](std::string_view begin, const std::string& code, std::string_view end) {
        if (code.empty()) return;
        text.append(begin).append("\n").append(code).append("\n").append(end).append("\n");
    };
    block(collide::BLOCK_BEGIN, collisions, collide::BLOCK_END);
    block(AUTO_BEGIN, automatic, AUTO_END);
    text += user;
    return text;
}

void regenerate(model::Font& font) { font.features = regenerated(font); }

bool same_inputs(const model::Glyph& a, const model::Glyph& b) {
    return a.name == b.name && a.unicodes == b.unicodes && a.export_ == b.export_;
}

}  // namespace quillery::features
