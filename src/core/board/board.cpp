#include "core/board/board.h"
#include "core/model/board.h"

#include <algorithm>
#include <utility>

#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::board {

namespace {

// Length of the UTF-8 sequence at the start of `s` when it is a white-space character.
std::size_t space_at(std::string_view s) {
    auto c = static_cast<unsigned char>(s[0]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    auto starts = [&](std::string_view p) { return s.substr(0, p.size()) == p; };
    static constexpr std::string_view wide[] = {
        "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\xA8", "\xE2\x80\xA9",
        "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
    for (auto w : wide)
        if (starts(w)) return w.size();
    // U+2000 to U+200A
    if (s.size() >= 3 && c == 0xE2 && static_cast<unsigned char>(s[1]) == 0x80 &&
        static_cast<unsigned char>(s[2]) >= 0x80 && static_cast<unsigned char>(s[2]) <= 0x8A)
        return 3;
    return 0;
}

std::string_view trim(std::string_view s) {
    while (!s.empty()) {
        std::size_t n = space_at(s);
        if (n == 0) break;
        s.remove_prefix(n);
    }
    // From the end: step back over one character at a time.
    while (!s.empty()) {
        std::size_t start = s.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        std::string_view last = s.substr(start);
        if (space_at(last) != last.size()) break;
        s.remove_suffix(last.size());
    }
    return s;
}

bool numbered(std::string_view name, std::string_view word) {
    if (name.size() <= word.size() + 1 || name.substr(0, word.size()) != word || name[word.size()] != ' ')
        return false;
    auto digits = name.substr(word.size() + 1);
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool default_name(std::string_view name) {
    name = trim(name);
    return name.empty() || name == "Board" || name == "Planche" || numbered(name, "Board") ||
           numbered(name, "Planche");
}

bool canvas_empty(const model::Layer& canvas) { return canvas == model::Layer{}; }

bool all_empty(const std::vector<Board>& boards) {
    return std::all_of(boards.begin(), boards.end(), [](const Board& b) {
        return b.items.empty() && canvas_empty(b.canvas) && default_name(b.name);
    });
}

std::optional<std::uint64_t> mounted_index(std::string_view glyph_name) {
    if (glyph_name.size() < MOUNT_PREFIX.size() || glyph_name.substr(0, MOUNT_PREFIX.size()) != MOUNT_PREFIX)
        return std::nullopt;
    auto rest = glyph_name.substr(MOUNT_PREFIX.size());
    if (!rest.empty() && rest[0] == '+') rest.remove_prefix(1);
    if (rest.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : rest) {
        if (c < '0' || c > '9') return std::nullopt;
        auto d = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - d) / 10) return std::nullopt;
        value = value * 10 + d;
    }
    return value;
}

std::optional<std::string> mount(model::Font& font, std::size_t position, std::string_view master_id) {
    if (position >= font.boards.size()) return std::nullopt;
    std::string name = std::string(MOUNT_PREFIX) + std::to_string(position);
    model::Glyph glyph = model::Glyph::make(name);
    glyph.export_ = false;
    // Drawing done under another master while mounted must not win at unmount time.
    glyph.note = std::string(master_id);
    glyph.layers.insert_or_assign(std::string(master_id), std::exchange(font.boards[position].canvas, model::Layer{}));
    font.glyphs.push_back(std::move(glyph));
    font.reindex();
    return name;
}

bool unmount_all(model::Font& font) {
    // Called twice a frame: a font with nothing mounted is left as it is, glyphs unmoved.
    if (std::ranges::none_of(font.glyphs, [](const model::Glyph& g) { return mounted_index(g.name).has_value(); }))
        return false;
    bool any = false;
    std::vector<model::Glyph> kept;
    kept.reserve(font.glyphs.size());
    for (auto& glyph : font.glyphs) {
        auto index = mounted_index(glyph.name);
        if (!index) {
            kept.push_back(std::move(glyph));
            continue;
        }
        any = true;
        if (*index >= font.boards.size() || glyph.layers.empty()) continue;
        auto layer = glyph.layers.find(glyph.note);
        if (layer == glyph.layers.end()) layer = glyph.layers.begin();
        font.boards[*index].canvas = std::move(layer->second);
    }
    font.glyphs = std::move(kept);
    if (any) font.reindex();
    return any;
}

}  // namespace quillery::board
