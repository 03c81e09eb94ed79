// Small TrueType fonts made in the tests, and a glyf decoder of the tests' own to compare glyphs
// by what they draw rather than by how their bytes are encoded.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "core/cff/cff.h"

namespace quillery::test {

using FontBytes = std::vector<std::uint8_t>;

inline void be16(FontBytes& b, int v) {
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
}
inline void be32(FontBytes& b, std::uint32_t v) {
    be16(b, static_cast<int>(v >> 16));
    be16(b, static_cast<int>(v & 0xFFFF));
}
inline int rd16(std::span<const std::uint8_t> b, std::size_t at) { return (b[at] << 8) | b[at + 1]; }
inline int rds16(std::span<const std::uint8_t> b, std::size_t at) { return static_cast<std::int16_t>(rd16(b, at)); }
inline std::uint32_t rd32(std::span<const std::uint8_t> b, std::size_t at) {
    return (static_cast<std::uint32_t>(rd16(b, at)) << 16) | static_cast<std::uint32_t>(rd16(b, at + 2));
}

struct TestPoint {
    int x = 0;
    int y = 0;
    bool on_curve = true;
};

// A glyph to write: contours (simple) or raw component records (composite).
struct TestGlyph {
    std::vector<std::vector<TestPoint>> contours;
    FontBytes instructions;
    bool overlap = false;
    FontBytes components;                  // composite when not empty
    std::array<int, 4> composite_box{};    // composites carry their box as given
};

// `compact` writes glyphs the way font compilers do (repeat flags, 2-byte alignment, short loca);
// otherwise they are written as WOFF2 reconstruction writes them (one flag per point, 4-byte
// alignment, long loca).
inline FontBytes encode_glyph(const TestGlyph& g, bool compact) {
    FontBytes out;
    if (!g.components.empty()) {
        be16(out, -1);
        for (int v : g.composite_box) be16(out, v);
        out.insert(out.end(), g.components.begin(), g.components.end());
        if (!g.instructions.empty()) {
            be16(out, static_cast<int>(g.instructions.size()));
            out.insert(out.end(), g.instructions.begin(), g.instructions.end());
        }
        return out;
    }
    if (g.contours.empty()) return out;
    std::vector<TestPoint> points;
    std::vector<int> ends;
    for (const auto& c : g.contours) {
        points.insert(points.end(), c.begin(), c.end());
        ends.push_back(static_cast<int>(points.size()) - 1);
    }
    std::array<int, 4> box{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const auto& p : points)
        box = {std::min(box[0], p.x), std::min(box[1], p.y), std::max(box[2], p.x), std::max(box[3], p.y)};
    be16(out, static_cast<int>(g.contours.size()));
    for (int v : box) be16(out, v);
    for (int e : ends) be16(out, e);
    be16(out, static_cast<int>(g.instructions.size()));
    out.insert(out.end(), g.instructions.begin(), g.instructions.end());
    FontBytes xs, ys;
    std::vector<std::pair<std::uint8_t, int>> runs;  // a flag and how many times it repeats
    TestPoint previous{0, 0, true};
    for (std::size_t i = 0; i < points.size(); ++i) {
        std::uint8_t f = points[i].on_curve ? 1 : 0;
        if (i == 0 && g.overlap) f |= 0x40;
        const auto delta = [&](int d, std::uint8_t short_bit, std::uint8_t same_bit, FontBytes& to) {
            if (d == 0) f |= same_bit;
            else if (d >= -255 && d <= 255) {
                f |= short_bit;
                if (d > 0) f |= same_bit;
                to.push_back(static_cast<std::uint8_t>(d > 0 ? d : -d));
            } else be16(to, d);
        };
        delta(points[i].x - previous.x, 0x02, 0x10, xs);
        delta(points[i].y - previous.y, 0x04, 0x20, ys);
        previous = points[i];
        if (compact && !runs.empty() && runs.back().first == f && runs.back().second < 255) ++runs.back().second;
        else runs.emplace_back(f, 0);
    }
    FontBytes flags;
    for (const auto& [f, repeats] : runs) {
        flags.push_back(repeats > 0 ? static_cast<std::uint8_t>(f | 0x08) : f);
        if (repeats > 0) flags.push_back(static_cast<std::uint8_t>(repeats));
    }
    out.insert(out.end(), flags.begin(), flags.end());
    out.insert(out.end(), xs.begin(), xs.end());
    out.insert(out.end(), ys.begin(), ys.end());
    return out;
}

struct TestTable {
    std::string tag;
    FontBytes bytes;
};

// An sfnt table under a tag of up to four letters, padded with spaces as tags are.
inline cff::SfntTable sfnt_table(const std::string& tag, cff::Bytes bytes) {
    cff::SfntTable t;
    t.tag.fill(' ');
    std::copy_n(tag.begin(), std::min<std::size_t>(tag.size(), 4), t.tag.begin());
    t.bytes = std::move(bytes);
    return t;
}

inline std::vector<cff::SfntTable> sfnt_tables(const std::vector<TestTable>& tables) {
    std::vector<cff::SfntTable> out;
    for (const auto& t : tables) out.push_back(sfnt_table(t.tag, t.bytes));
    return out;
}

// A complete small TrueType font: head, hhea, maxp, hmtx, loca, glyf, cmap and an unknown DSIG.
inline std::vector<TestTable> tiny_font_tables(const std::vector<TestGlyph>& glyphs, bool compact) {
    FontBytes glyf, loca;
    std::vector<int> x_min;
    for (const auto& g : glyphs) {
        if (compact) be16(loca, static_cast<int>(glyf.size() / 2));
        else be32(loca, static_cast<std::uint32_t>(glyf.size()));
        const FontBytes bytes = encode_glyph(g, compact);
        x_min.push_back(bytes.size() >= 10 ? rds16(bytes, 2) : 0);
        glyf.insert(glyf.end(), bytes.begin(), bytes.end());
        while (glyf.size() % (compact ? 2 : 4) != 0) glyf.push_back(0);
    }
    if (compact) be16(loca, static_cast<int>(glyf.size() / 2));
    else be32(loca, static_cast<std::uint32_t>(glyf.size()));

    FontBytes head;
    be32(head, 0x00010000);  // version
    be32(head, 0x00010000);  // fontRevision
    be32(head, 0);           // checkSumAdjustment
    be32(head, 0x5F0F3CF5);  // magicNumber
    be16(head, 0x000B);      // flags
    be16(head, 1000);        // unitsPerEm
    for (int i = 0; i < 4; ++i) be32(head, 0);  // created, modified
    for (int v : {-50, -250, 1200, 900}) be16(head, v);
    be16(head, 0);  // macStyle
    be16(head, 8);  // lowestRecPPEM
    be16(head, 2);  // fontDirectionHint
    be16(head, compact ? 0 : 1);
    be16(head, 0);  // glyphDataFormat

    FontBytes hhea;
    be32(hhea, 0x00010000);
    for (int v : {800, -200, 0, 1200, -50, -50, 1100, 1, 0, 0}) be16(hhea, v);
    for (int i = 0; i < 5; ++i) be16(hhea, 0);
    be16(hhea, static_cast<int>(glyphs.size()));

    FontBytes maxp;
    be32(maxp, 0x00005000);
    be16(maxp, static_cast<int>(glyphs.size()));

    FontBytes hmtx;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        be16(hmtx, 500 + static_cast<int>(i));
        be16(hmtx, x_min[i]);
    }
    FontBytes cmap = {0, 0, 0, 0};
    FontBytes dsig = {0, 0, 0, 1, 0, 0, 0, 0};
    return {{"head", head}, {"hhea", hhea}, {"maxp", maxp}, {"hmtx", hmtx}, {"loca", loca},
            {"glyf", glyf}, {"cmap", cmap}, {"DSIG", dsig}};
}

// A few glyphs that reach every coordinate encoding: an empty glyph, deltas at the byte/word
// boundaries, far points, off-curve points, instructions, an overlap flag, and a composite.
inline std::vector<TestGlyph> sample_glyphs() {
    std::vector<TestGlyph> glyphs(5);
    glyphs[1].contours = {{{0, 0}, {255, 0}, {0, 0}, {256, 0}, {0, -255}, {0, 1}, {100, 700, false}}};
    glyphs[1].instructions = {0xB0, 0x01, 0x2F};
    glyphs[2].overlap = true;
    glyphs[2].contours = {{{10, 10}, {20, 30, false}, {64, 64}, {-700, 768}, {4000, -4000}, {-4095, 4095, false}},
                          {{20000, -20000}, {-10000, 10000}, {1, 1279}, {1280, 1}}};
    for (int i = 0; i < 40; ++i) glyphs[3].contours.push_back({{i * 13, -i * 7}, {i * 13 + 5, i * 3, false}});
    glyphs[4].composite_box = {-20, -30, 700, 800};
    // flags ARG_1_AND_2_ARE_WORDS | MORE_COMPONENTS, glyph 1, (300, -2); then glyph 2 with a scale
    // and WE_HAVE_INSTRUCTIONS.
    glyphs[4].components = {0x00, 0x21, 0x00, 0x01, 0x01, 0x2C, 0xFF, 0xFE,
                            0x01, 0x08, 0x00, 0x02, 0x05, 0x06, 0x40, 0x00};
    glyphs[4].instructions = {0x01, 0x02, 0x03, 0x04, 0x05};
    return glyphs;
}

// A glyph as it draws: contours, points, instructions, box; composites by their records.
struct DecodedGlyph {
    int contours = 0;
    std::array<int, 4> box{};
    std::vector<int> end_points;
    std::vector<std::tuple<int, int, bool>> points;
    bool overlap = false;
    FontBytes instructions;
    FontBytes components;
    bool operator==(const DecodedGlyph&) const = default;
};

// Decodes every glyph of a glyf table through its loca; an empty result with `ok` false when
// the tables do not hold together.
inline std::vector<DecodedGlyph> decode_glyf(std::span<const std::uint8_t> glyf, std::span<const std::uint8_t> loca,
                                             bool long_loca, bool& ok) {
    ok = false;
    std::vector<DecodedGlyph> out;
    const std::size_t entry = long_loca ? 4 : 2;
    if (loca.size() < entry) return {};
    const std::size_t count = loca.size() / entry - 1;
    const auto offset = [&](std::size_t i) -> std::size_t {
        return long_loca ? rd32(loca, 4 * i) : 2u * static_cast<std::size_t>(rd16(loca, 2 * i));
    };
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t start = offset(i), end = offset(i + 1);
        if (start > end || end > glyf.size()) return {};
        const auto g = glyf.subspan(start, end - start);
        // Checked reads: a glyph that runs past its end fails the decoding, never the test program.
        bool inside = true;
        const auto b = [&](std::size_t k) -> int {
            if (k >= g.size()) inside = false;
            return k < g.size() ? g[k] : 0;
        };
        const auto w = [&](std::size_t k) { return (b(k) << 8) | b(k + 1); };
        const auto sw = [&](std::size_t k) { return static_cast<int>(static_cast<std::int16_t>(w(k))); };
        const auto bytes = [&](std::size_t from, std::size_t n) {
            FontBytes r;
            for (std::size_t k = 0; k < n; ++k) r.push_back(static_cast<std::uint8_t>(b(from + k)));
            return r;
        };
        DecodedGlyph d;
        if (g.size() < 10 || sw(0) == 0) {
            out.push_back(d);
            continue;
        }
        d.contours = sw(0);
        for (std::size_t k = 0; k < 4; ++k) d.box[k] = sw(2 + 2 * k);
        std::size_t at = 10;
        if (d.contours < 0) {
            d.contours = -1;
            bool instructions = false;
            for (int flags = 0x20; (flags & 0x20) && inside;) {
                const std::size_t from = at;
                flags = w(at);
                at += 4 + ((flags & 1) ? 4 : 2) + ((flags & 8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0);
                const FontBytes record = bytes(from, at - from);
                d.components.insert(d.components.end(), record.begin(), record.end());
                instructions = instructions || (flags & 0x100);
            }
            if (instructions) d.instructions = bytes(at + 2, static_cast<std::size_t>(w(at)));
            if (!inside) return {};
            out.push_back(d);
            continue;
        }
        for (int k = 0; k < d.contours; ++k, at += 2) d.end_points.push_back(w(at));
        const auto n_instructions = static_cast<std::size_t>(w(at));
        d.instructions = bytes(at + 2, n_instructions);
        at += 2 + n_instructions;
        const std::size_t n_points = static_cast<std::size_t>(d.end_points.back()) + 1;
        std::vector<std::uint8_t> flags;
        while (flags.size() < n_points && inside) {
            const auto f = static_cast<std::uint8_t>(b(at++));
            flags.push_back(f);
            if (f & 8) flags.insert(flags.end(), static_cast<std::size_t>(b(at++)), f);
        }
        if (!inside || flags.size() != n_points) return {};
        d.overlap = (flags[0] & 0x40) != 0;
        std::vector<int> xs(n_points), ys(n_points);
        for (int axis = 0; axis < 2; ++axis) {
            const std::uint8_t short_bit = axis == 0 ? 2 : 4, same_bit = axis == 0 ? 0x10 : 0x20;
            int v = 0;
            for (std::size_t p = 0; p < n_points; ++p) {
                if (flags[p] & short_bit) v += (flags[p] & same_bit) ? b(at) : -b(at), ++at;
                else if (!(flags[p] & same_bit)) v += sw(at), at += 2;
                (axis == 0 ? xs : ys)[p] = v;
            }
        }
        if (!inside) return {};
        for (std::size_t p = 0; p < n_points; ++p) d.points.emplace_back(xs[p], ys[p], (flags[p] & 1) != 0);
        out.push_back(d);
    }
    ok = true;
    return out;
}

}  // namespace quillery::test
