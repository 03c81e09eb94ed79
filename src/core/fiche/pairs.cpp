// A card reading made from marks that the user paired with the units of a transcription.
#include <algorithm>

#include "core/fiche/fiche.h"
#include "core/fiche/internal.h"
#include "core/glyphdata/glyphdata.h"

namespace quillery::fiche {

CardReading reading_from_pairs(const std::vector<Blob>& marks,
                               const std::vector<std::pair<std::string, std::vector<std::size_t>>>& pairs) {
    std::size_t line_count = 0;
    for (const Blob& m : marks) line_count = std::max<std::size_t>(line_count, m.line + 1);
    std::vector<std::vector<std::pair<Sign, std::optional<std::string>>>> lines(line_count);
    std::vector<bool> used(marks.size(), false);
    const auto box_of = [&](std::size_t i) {
        const Blob& b = marks[i];
        return Sign{{i}, b.x0, b.x1, b.y0, b.y1};
    };

    for (const auto& [text, indices] : pairs) {
        if (indices.empty()) continue;
        Sign sign = box_of(indices[0]);
        sign.blobs = indices;
        for (std::size_t i : indices) {
            used[i] = true;
            const Blob& b = marks[i];
            sign.x0 = std::min(sign.x0, b.x0);
            sign.x1 = std::max(sign.x1, b.x1);
            sign.y0 = std::min(sign.y0, b.y0);
            sign.y1 = std::max(sign.y1, b.y1);
        }
        lines[marks[indices[0]].line].emplace_back(std::move(sign), text);
    }
    for (std::size_t i = 0; i < marks.size(); ++i)
        if (!used[i]) lines[marks[i].line].emplace_back(box_of(i), std::nullopt);

    CardReading reading;
    reading.blobs = marks;
    for (auto& signs : lines) {
        if (signs.empty()) continue;
        std::stable_sort(signs.begin(), signs.end(), [](const auto& a, const auto& b) { return a.first.x0 < b.first.x0; });
        CardLine line;
        for (std::size_t k = 0; k < signs.size(); ++k) {
            line.signs.push_back(signs[k].first);
            if (!signs[k].second) continue;
            const std::string& text = *signs[k].second;
            const std::vector<char32_t> cs = detail::chars_of(text);
            NamedSign named;
            named.text = text;
            named.sign = k;
            if (cs.size() == 1) {
                named.glyph = glyphdata::name_for_char(cs[0]);
                named.ch = cs[0];
            } else {
                for (std::size_t c = 0; c < cs.size(); ++c) {
                    if (c > 0) named.glyph += '_';
                    named.glyph += glyphdata::name_for_char(cs[c]);
                }
            }
            line.named.push_back(std::move(named));
        }
        line.kind = KIND_TRANSCRIBED;
        reading.lines.push_back(std::move(line));
    }
    reading.has_text = true;
    return reading;
}

}  // namespace quillery::fiche
