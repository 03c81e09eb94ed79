// The style linking a style name says of itself.
#include "core/model/style_linking.h"

#include <cctype>
#include <vector>

namespace quillery::model {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

StyleLinking linking_of(std::string_view style) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < style.size()) {
        while (i < style.size() && std::isspace(static_cast<unsigned char>(style[i]))) ++i;
        const std::size_t start = i;
        while (i < style.size() && !std::isspace(static_cast<unsigned char>(style[i]))) ++i;
        if (i > start) words.emplace_back(style.substr(start, i - start));
    }
    StyleLinking out;
    for (std::size_t k = 0; k < words.size(); ++k) {
        const std::string low = lower(words[k]);
        if (low == "regular") continue;
        if (low == "italic") {
            out.italic = true;
            continue;
        }
        if (low == "bold") {
            const std::string before = k > 0 ? lower(words[k - 1]) : "";
            if (before != "semi" && before != "demi" && before != "extra" && before != "ultra") {
                out.bold = true;
                continue;
            }
        }
        if (!out.link_style.empty()) out.link_style += ' ';
        out.link_style += words[k];
    }
    return out;
}

}  // namespace quillery::model
