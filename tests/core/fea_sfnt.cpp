#include "fea_sfnt.h"

#include <algorithm>
#include <cmath>

namespace quillery::test {
namespace {

struct Bytes {
    std::vector<uint8_t> d;
    void u8(unsigned v) { d.push_back(static_cast<uint8_t>(v)); }
    void u16(unsigned v) {
        u8(v >> 8);
        u8(v & 0xFF);
    }
    void u32(uint32_t v) {
        u16(v >> 16);
        u16(v & 0xFFFF);
    }
    void zeros(std::size_t n) { d.insert(d.end(), n, 0); }
    void put16(std::size_t at, unsigned v) {
        d[at] = static_cast<uint8_t>(v >> 8);
        d[at + 1] = static_cast<uint8_t>(v);
    }
};

std::vector<uint32_t> decode_utf8(const std::string& s) {
    std::vector<uint32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        uint32_t v = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k < n && i + static_cast<std::size_t>(k) < s.size(); ++k)
            v = (v << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
        out.push_back(v);
        i += static_cast<std::size_t>(n);
    }
    return out;
}

const uint16_t mac_roman_high[128] = {
    0xC4, 0xC5, 0xC7, 0xC9, 0xD1, 0xD6, 0xDC, 0xE1, 0xE0, 0xE2, 0xE4, 0xE3, 0xE5, 0xE7, 0xE9, 0xE8,
    0xEA, 0xEB, 0xED, 0xEC, 0xEE, 0xEF, 0xF1, 0xF3, 0xF2, 0xF4, 0xF6, 0xF5, 0xFA, 0xF9, 0xFB, 0xFC,
    0x2020, 0xB0, 0xA2, 0xA3, 0xA7, 0x2022, 0xB6, 0xDF, 0xAE, 0xA9, 0x2122, 0xB4, 0xA8, 0x2260, 0xC6, 0xD8,
    0x221E, 0xB1, 0x2264, 0x2265, 0xA5, 0xB5, 0x2202, 0x2211, 0x220F, 0x3C0, 0x222B, 0xAA, 0xBA, 0x3A9, 0xE6, 0xF8,
    0xBF, 0xA1, 0xAC, 0x221A, 0x192, 0x2248, 0x2206, 0xAB, 0xBB, 0x2026, 0xA0, 0xC0, 0xC3, 0xD5, 0x152, 0x153,
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0xF7, 0x25CA, 0xFF, 0x178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0xB7, 0x201A, 0x201E, 0x2030, 0xC2, 0xCA, 0xC1, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0xD3, 0xD4,
    0xF8FF, 0xD2, 0xDA, 0xDB, 0xD9, 0x131, 0x2C6, 0x2DC, 0xAF, 0x2D8, 0x2D9, 0x2DA, 0xB8, 0x2DD, 0x2DB, 0x2C7};

std::vector<uint8_t> encode(const fea::NameRecord& r) {
    std::vector<uint8_t> out;
    for (uint32_t c : decode_utf8(r.text)) {
        if (r.platform_id == 1) {
            if (c < 128) out.push_back(static_cast<uint8_t>(c));
            else {
                auto* p = std::find(std::begin(mac_roman_high), std::end(mac_roman_high), c);
                out.push_back(p == std::end(mac_roman_high) ? '?' : static_cast<uint8_t>(128 + (p - mac_roman_high)));
            }
        } else if (c >= 0x10000) {
            c -= 0x10000;
            for (uint32_t u : {0xD800 + (c >> 10), 0xDC00 + (c & 0x3FF)}) {
                out.push_back(static_cast<uint8_t>(u >> 8));
                out.push_back(static_cast<uint8_t>(u));
            }
        } else {
            out.push_back(static_cast<uint8_t>(c >> 8));
            out.push_back(static_cast<uint8_t>(c));
        }
    }
    return out;
}

}  // namespace

std::string minimal_sfnt(const std::vector<std::string>& glyph_order, std::map<std::string, std::vector<uint8_t>> tables,
                         const fea::Compiled* compiled, const std::map<uint32_t, uint16_t>* cmap) {
    if (cmap && !cmap->empty()) {
        Bytes c;
        c.u16(0);
        c.u16(1);
        c.u16(3);
        c.u16(10);
        c.u32(12);
        c.u16(12);
        c.u16(0);
        c.u32(static_cast<uint32_t>(16 + 12 * cmap->size()));
        c.u32(0);
        c.u32(static_cast<uint32_t>(cmap->size()));
        for (auto [cp, gid] : *cmap) {
            c.u32(cp);
            c.u32(cp);
            c.u32(gid);
        }
        tables["cmap"] = c.d;
    }
    {
        Bytes h;
        h.u32(0x00010000);
        double rev = compiled && compiled->metrics.font_revision ? *compiled->metrics.font_revision : 0.0;
        h.u32(static_cast<uint32_t>(static_cast<int32_t>(std::lround(rev * 65536.0))));
        h.u32(0);
        h.u32(0x5F0F3CF5);
        h.u16(0);
        h.u16(0);
        for (int i = 0; i < 2; ++i) {  // created, modified: 2011-12-13 11:22:33
            h.u32(0);
            h.u32(3406620153u);
        }
        h.zeros(18);
        tables["head"] = h.d;
    }
    {
        Bytes m;
        m.u32(0x00005000);
        m.u16(static_cast<unsigned>(glyph_order.size()));
        tables["maxp"] = m.d;
    }
    {
        Bytes p;
        p.u32(0x00020000);
        p.zeros(28);
        p.u16(static_cast<unsigned>(glyph_order.size()));
        for (std::size_t i = 0; i < glyph_order.size(); ++i) p.u16(static_cast<unsigned>(258 + i));
        for (auto& n : glyph_order) {
            p.u8(static_cast<unsigned>(n.size()));
            p.d.insert(p.d.end(), n.begin(), n.end());
        }
        tables["post"] = p.d;
    }
    if (compiled && !compiled->names.empty()) {
        Bytes n;
        n.u16(0);
        n.u16(static_cast<unsigned>(compiled->names.size()));
        n.u16(static_cast<unsigned>(6 + 12 * compiled->names.size()));
        std::vector<uint8_t> strings;
        for (auto& r : compiled->names) {
            auto s = encode(r);
            n.u16(r.platform_id);
            n.u16(r.encoding_id);
            n.u16(r.language_id);
            n.u16(r.name_id);
            n.u16(static_cast<unsigned>(s.size()));
            n.u16(static_cast<unsigned>(strings.size()));
            strings.insert(strings.end(), s.begin(), s.end());
        }
        n.d.insert(n.d.end(), strings.begin(), strings.end());
        tables["name"] = n.d;
    }
    if (compiled && !compiled->metrics.vhea.empty()) {
        Bytes v;
        auto get = [&](const char* k) {
            auto it = compiled->metrics.vhea.find(k);
            return it == compiled->metrics.vhea.end() ? 0 : it->second;
        };
        v.u32(0x00011000);
        v.u16(static_cast<unsigned>(static_cast<uint16_t>(get("verttypoascender"))));
        v.u16(static_cast<unsigned>(static_cast<uint16_t>(get("verttypodescender"))));
        v.u16(static_cast<unsigned>(static_cast<uint16_t>(get("verttypolinegap"))));
        v.zeros(26);
        tables["vhea"] = v.d;
    }
    if (compiled && !compiled->metrics.hhea.empty()) {
        Bytes v;
        auto get = [&](const char* k) {
            auto it = compiled->metrics.hhea.find(k);
            return it == compiled->metrics.hhea.end() ? 0 : it->second;
        };
        v.u32(0x00010000);
        v.u16(static_cast<unsigned>(static_cast<uint16_t>(get("ascender"))));
        v.u16(static_cast<unsigned>(static_cast<uint16_t>(get("descender"))));
        v.u16(static_cast<unsigned>(static_cast<uint16_t>(get("linegap"))));
        v.zeros(12);
        v.u16(static_cast<unsigned>(static_cast<uint16_t>(get("caretoffset"))));
        v.zeros(12);
        tables["hhea"] = v.d;
    }
    // Table directory, tags sorted.
    Bytes out;
    const unsigned count = static_cast<unsigned>(tables.size());
    unsigned pow2 = 1, log2 = 0;
    while (pow2 * 2 <= count) {
        pow2 *= 2;
        ++log2;
    }
    out.u32(0x00010000);
    out.u16(count);
    out.u16(pow2 * 16);
    out.u16(log2);
    out.u16(count * 16 - pow2 * 16);
    std::size_t offset = 12 + 16 * count;
    std::vector<uint8_t> body;
    for (auto& [tag, data] : tables) {
        std::string t = tag;
        t.resize(4, ' ');
        for (char ch : t) out.u8(static_cast<unsigned char>(ch));
        uint32_t sum = 0;
        std::vector<uint8_t> padded = data;
        while (padded.size() % 4) padded.push_back(0);
        for (std::size_t i = 0; i < padded.size(); i += 4)
            sum += (uint32_t{padded[i]} << 24) | (uint32_t{padded[i + 1]} << 16) | (uint32_t{padded[i + 2]} << 8) | padded[i + 3];
        out.u32(sum);
        out.u32(static_cast<uint32_t>(offset + body.size()));
        out.u32(static_cast<uint32_t>(data.size()));
        body.insert(body.end(), padded.begin(), padded.end());
    }
    out.d.insert(out.d.end(), body.begin(), body.end());
    return std::string(out.d.begin(), out.d.end());
}

}  // namespace quillery::test
