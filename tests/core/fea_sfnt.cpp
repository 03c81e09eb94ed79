#include "fea_sfnt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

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
            auto s = fea::encode_name(r).value_or(std::vector<uint8_t>{});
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

std::vector<std::string> fealib_case_glyph_order() {
    std::vector<std::string> names;
    std::istringstream in(
        ".notdef space slash fraction semicolon period comma ampersand quotedblleft quotedblright quoteleft "
        "quoteright zero one two three four five six seven eight nine zero.oldstyle one.oldstyle two.oldstyle "
        "three.oldstyle four.oldstyle five.oldstyle six.oldstyle seven.oldstyle eight.oldstyle nine.oldstyle "
        "onequarter onehalf threequarters onesuperior twosuperior threesuperior ordfeminine ordmasculine "
        "A B C D E F G H I J K L M N O P Q R S T U V W X Y Z a b c d e f g h i j k l m n o p q r s t u v w x y z "
        "A.sc B.sc C.sc D.sc E.sc F.sc G.sc H.sc I.sc J.sc K.sc L.sc M.sc N.sc O.sc P.sc Q.sc R.sc S.sc T.sc "
        "U.sc V.sc W.sc X.sc Y.sc Z.sc A.alt1 A.alt2 A.alt3 B.alt1 B.alt2 B.alt3 C.alt1 C.alt2 C.alt3 a.alt1 "
        "a.alt2 a.alt3 a.end b.alt c.mid d.alt d.mid e.begin e.mid e.end m.begin n.end s.end z.end Eng "
        "Eng.alt1 Eng.alt2 Eng.alt3 A.swash B.swash C.swash D.swash E.swash F.swash G.swash H.swash I.swash "
        "J.swash K.swash L.swash M.swash N.swash O.swash P.swash Q.swash R.swash S.swash T.swash U.swash "
        "V.swash W.swash X.swash Y.swash Z.swash f_l c_h c_k c_s c_t f_f f_f_i f_f_l f_i o_f_f_i s_t f_i.begin "
        "a_n_d T_h T_h.swash germandbls ydieresis yacute breve grave acute dieresis macron circumflex cedilla "
        "umlaut ogonek caron damma hamza sukun kasratan lam_meem_jeem noon.final noon.initial by feature "
        "lookup sub table uni0327 uni0328 e.fina idotbelow idotless iogonek acutecomb brevecomb ogonekcomb "
        "dotbelowcomb");
    for (std::string n; in >> n;) names.push_back(n);
    for (int cid = 800; cid <= 1001; ++cid) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "cid%05d", cid);
        names.emplace_back(buf);
    }
    return names;
}

}  // namespace quillery::test
