// The character map: a format 4 subtable for the Basic Multilingual Plane, and a format 12 one
// beside it when the font has characters past it. The characters are read from the glyphs
// with the outlines (Build::map_characters).
#include <array>

#include "core/compile/builder.h"
#include "core/lang/lang.h"

namespace quillery::compile::detail {

namespace {

// Format 4: runs of consecutive characters on consecutive glyphs take a delta segment; short
// runs inside a block of consecutive characters share one segment with a glyph array.
Bytes cmap_format4(const std::vector<std::pair<std::uint32_t, std::uint16_t>>& map) {
    struct Seg {
        std::uint32_t start, end;
        int delta;
        std::vector<std::uint16_t> ids;  // empty: delta segment
    };
    std::vector<Seg> segs;
    std::size_t i = 0;
    while (i < map.size()) {
        std::size_t block_end = i + 1;
        while (block_end < map.size() && map[block_end].first == map[block_end - 1].first + 1) ++block_end;
        std::size_t j = i;
        while (j < block_end) {
            std::size_t run = j + 1;
            while (run < block_end && map[run].second == map[run - 1].second + 1) ++run;
            bool whole = j == i && run == block_end;
            if (run - j >= 4 || whole) {
                segs.push_back({map[j].first, map[run - 1].first, static_cast<int>(map[j].second) - static_cast<int>(map[j].first), {}});
                j = run;
                continue;
            }
            // Gather short runs until a long one starts.
            std::size_t k = run;
            while (k < block_end) {
                std::size_t r = k + 1;
                while (r < block_end && map[r].second == map[r - 1].second + 1) ++r;
                if (r - k >= 4) break;
                k = r;
            }
            Seg s{map[j].first, map[k - 1].first, 0, {}};
            for (std::size_t m = j; m < k; ++m) s.ids.push_back(map[m].second);
            segs.push_back(std::move(s));
            j = k;
        }
        i = block_end;
    }
    segs.push_back({0xFFFF, 0xFFFF, 1, {}});
    std::size_t n = segs.size();
    std::size_t array_words = 0;
    for (auto& s : segs) array_words += s.ids.size();
    std::size_t length = 16 + 8 * n + 2 * array_words;
    if (length > 0xFFFF)
        throw table_fault(Error::Kind::cmap_too_large, "cmap");
    Writer w;
    w.u16(4);
    w.u16(static_cast<unsigned>(length));
    w.u16(0);
    w.u16(static_cast<unsigned>(2 * n));
    unsigned pow = 1, log = 0;
    while (pow * 2 <= n) pow *= 2, ++log;
    w.u16(2 * pow);
    w.u16(log);
    w.u16(static_cast<unsigned>(2 * n - 2 * pow));
    for (auto& s : segs) w.u16(s.end);
    w.u16(0);
    for (auto& s : segs) w.u16(s.start);
    for (auto& s : segs) w.u16(static_cast<unsigned>(s.delta & 0xFFFF));
    std::size_t array_at = 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (segs[k].ids.empty()) {
            w.u16(0);
            continue;
        }
        // Bytes from this idRangeOffset word to the segment's first glyph id.
        std::size_t offset = 2 * (n - k) + 2 * array_at;
        w.u16(static_cast<unsigned>(offset));
        array_at += segs[k].ids.size();
    }
    for (auto& s : segs)
        for (auto id : s.ids) w.u16(id);
    return w.o;
}

Bytes cmap_format12(const std::vector<std::pair<std::uint32_t, std::uint16_t>>& map) {
    std::vector<std::array<std::uint32_t, 3>> groups;
    for (auto [cp, gid] : map) {
        if (!groups.empty() && groups.back()[1] + 1 == cp && groups.back()[2] + (cp - groups.back()[0]) == gid) {
            groups.back()[1] = cp;
            continue;
        }
        groups.push_back({cp, cp, gid});
    }
    Writer w;
    w.u16(12);
    w.u16(0);
    w.u32(static_cast<std::uint32_t>(16 + 12 * groups.size()));
    w.u32(0);
    w.u32(static_cast<std::uint32_t>(groups.size()));
    for (auto& g : groups) w.u32(g[0]), w.u32(g[1]), w.u32(g[2]);
    return w.o;
}

}  // namespace

Bytes Build::cmap_table() const {
    std::vector<std::pair<std::uint32_t, std::uint16_t>> bmp;
    for (auto& p : cmap)
        if (p.first <= 0xFFFF) bmp.push_back(p);
    bool wide = bmp.size() != cmap.size();
    Bytes f4 = cmap_format4(bmp);
    Writer w;
    unsigned count = wide ? 4 : 2;
    w.u16(0);
    w.u16(count);
    std::uint32_t at4 = 4 + 8 * count;
    std::uint32_t at12 = at4 + static_cast<std::uint32_t>(f4.size());
    w.u16(0), w.u16(3), w.u32(at4);
    if (wide) w.u16(0), w.u16(4), w.u32(at12);
    w.u16(3), w.u16(1), w.u32(at4);
    if (wide) w.u16(3), w.u16(10), w.u32(at12);
    w.bytes(f4);
    if (wide) w.bytes(cmap_format12(cmap));
    return std::move(w.o);
}

}  // namespace quillery::compile::detail
