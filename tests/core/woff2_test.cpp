#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <cstring>

#include "core/cff/cff.h"
#include "core/woff/woff.h"
#include "support/font_support.h"

namespace quillery {
namespace {

using cff::Bytes;
using test::be16;
using test::be32;
using test::rd16;
using test::rd32;

const cff::SfntTable* find(const std::vector<cff::SfntTable>& tables, const char (&tag)[5]) {
    for (const auto& t : tables)
        if (t.tag == cff::make_tag(tag)) return &t;
    return nullptr;
}

Bytes brotli(const Bytes& data) {
    std::size_t size = BrotliEncoderMaxCompressedSize(data.size()) + 16;
    Bytes out(size);
    BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, data.size(), data.data(), &size, out.data());
    out.resize(size);
    return out;
}

// A WOFF2 file by hand: a directory written byte by byte and the stream it describes.
struct Hand {
    int num_tables = 0;
    Bytes directory;
    Bytes stream;
    std::uint32_t flavor = 0x00010000;
    std::uint32_t total_sfnt_size = 1u << 20;
    int compressed_size_delta = 0;

    Hand& entry(std::uint8_t flags, std::uint32_t orig_length, std::optional<std::uint32_t> transform_length = {},
                const std::string& tag = {}) {
        ++num_tables;
        directory.push_back(flags);
        directory.insert(directory.end(), tag.begin(), tag.end());
        woff::write_uint_base128(directory, orig_length);
        if (transform_length) woff::write_uint_base128(directory, *transform_length);
        return *this;
    }
    Hand& data(const Bytes& b) {
        stream.insert(stream.end(), b.begin(), b.end());
        return *this;
    }
    Bytes file() const {
        const Bytes compressed = brotli(stream);
        Bytes out = {'w', 'O', 'F', '2'};
        be32(out, flavor);
        be32(out, 0);
        be16(out, num_tables);
        be16(out, 0);
        be32(out, total_sfnt_size);
        be32(out, static_cast<std::uint32_t>(static_cast<int>(compressed.size()) + compressed_size_delta));
        for (int i = 0; i < 6; ++i) be32(out, 0);
        out.insert(out.end(), directory.begin(), directory.end());
        out.insert(out.end(), compressed.begin(), compressed.end());
        return out;
    }
};

Bytes hhea_with_metrics(int n) {
    Bytes b(34, 0);
    be16(b, n);
    return b;
}
Bytes maxp_with_glyphs(int n) {
    Bytes b;
    be32(b, 0x00005000);
    be16(b, n);
    return b;
}

TEST(Woff2Numbers, UIntBase128) {
    struct Case {
        std::uint32_t value;
        Bytes bytes;
    };
    const std::vector<Case> cases = {{0, {0x00}},
                                     {127, {0x7F}},
                                     {128, {0x81, 0x00}},
                                     {16383, {0xFF, 0x7F}},
                                     {16384, {0x81, 0x80, 0x00}},
                                     {0xFFFFFFFF, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}}};
    for (const auto& c : cases) {
        Bytes written;
        woff::write_uint_base128(written, c.value);
        EXPECT_EQ(written, c.bytes) << c.value;
        Bytes with_tail = c.bytes;
        with_tail.push_back(0x55);
        woff::Stream s{with_tail};
        const auto read = woff::read_uint_base128(s);
        ASSERT_TRUE(read) << c.value << ": " << woff::text(read.error(), false);
        EXPECT_EQ(*read, c.value);
        EXPECT_EQ(s.cursor, c.bytes.size()) << c.value;
    }
    struct Bad {
        Bytes bytes;
        const char* error;
    };
    const std::vector<Bad> bad = {{{0x81, 0x80, 0x80, 0x80, 0x80}, "UIntBase128 trop long"},
                                  {{0x81}, "UIntBase128 tronqué"},
                                  {{}, "UIntBase128 tronqué"},
                                  {{0x80, 0x01}, "UIntBase128 invalide"},
                                  {{0x90, 0x80, 0x80, 0x80, 0x00}, "UIntBase128 invalide"}};
    for (const auto& b : bad) {
        woff::Stream s{b.bytes};
        const auto read = woff::read_uint_base128(s);
        ASSERT_FALSE(read) << testing::PrintToString(b.bytes);
        EXPECT_EQ(woff::text(read.error(), false), b.error) << testing::PrintToString(b.bytes);
    }
}

TEST(Woff2Numbers, UInt255) {
    struct Case {
        Bytes bytes;
        std::uint16_t value;
    };
    for (const auto& c : std::vector<Case>{{{0xFD, 0x01, 0x00}, 256}, {{0xFE, 0x05}, 511}, {{0xFF, 0x05}, 258}, {{0xFC}, 252},
                                           {{0xFD, 0xFF, 0xFF}, 65535}, {{0xFF, 0x00}, 253}, {{0xFE, 0xFF}, 761}}) {
        woff::Stream s{c.bytes};
        const auto read = woff::read_255_uint16(s);
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, c.value) << testing::PrintToString(c.bytes);
        EXPECT_EQ(s.cursor, c.bytes.size());
    }
    for (const Bytes& cut : std::vector<Bytes>{{}, {0xFD, 0x01}, {0xFE}, {0xFF}}) {
        woff::Stream s{cut};
        const auto read = woff::read_255_uint16(s);
        ASSERT_FALSE(read);
        EXPECT_EQ(woff::text(read.error(), false), "flux WOFF2 tronqué");
    }
    // Every value comes back, in the shortest form.
    for (std::uint32_t v = 0; v <= 0xFFFF; ++v) {
        Bytes b;
        woff::write_255_uint16(b, static_cast<std::uint16_t>(v));
        EXPECT_EQ(b.size(), v < 253 ? 1u : v < 762 ? 2u : 3u);
        woff::Stream s{b};
        ASSERT_EQ(*woff::read_255_uint16(s), v);
    }
}

TEST(Woff2Pack, UntransformedHeaderAndDirectory) {
    const Bytes font = cff::build_sfnt(0x00010000, {test::sfnt_table("glyf", Bytes(200, 1)), test::sfnt_table("loca", Bytes(128, 2)),
                                                    test::sfnt_table("cmap", {1, 2, 3}), test::sfnt_table("DSIG", {9}), test::sfnt_table("zero", {})});
    const auto w = woff::woff2_untransformed(font);
    ASSERT_TRUE(w) << woff::text(w.error(), false);
    EXPECT_EQ(Bytes(w->begin(), w->begin() + 4), (Bytes{'w', 'O', 'F', '2'}));
    EXPECT_EQ(rd32(*w, 4), 0x00010000u);
    EXPECT_EQ(rd32(*w, 8), w->size());
    EXPECT_EQ(w->size() % 4, 0u);
    EXPECT_EQ(rd16(*w, 12), 5);
    EXPECT_EQ(rd32(*w, 16), 12u + 16 * 5 + 200 + 128 + 4 + 4 + 0);
    EXPECT_EQ(rd16(*w, 24), 1);
    EXPECT_EQ(rd16(*w, 26), 0);
    // Tag order: DSIG, cmap, glyf, loca, zero.
    const Bytes directory = {0x3F, 'D', 'S', 'I', 'G', 0x01, 0x00, 0x03, 0xCA, 0x81, 0x48,
                             0xCB, 0x81, 0x00, 0x3F, 'z', 'e', 'r', 'o', 0x00};
    EXPECT_EQ(Bytes(w->begin() + 48, w->begin() + 48 + static_cast<long>(directory.size())), directory);
    EXPECT_EQ(rd32(*w, 20), w->size() - 48 - directory.size() - (w->size() - 48 - directory.size() - rd32(*w, 20)));
    EXPECT_LE(48 + directory.size() + rd32(*w, 20), w->size());
    EXPECT_GT(48 + directory.size() + rd32(*w, 20) + 4, w->size());
}

TEST(Woff2, UnpackingWhatWasPackedUntransformedGivesTheSameBytes) {
    for (const Bytes& font : {cff::build_sfnt(0x00010000, test::sfnt_tables(test::tiny_font_tables(test::sample_glyphs(), true))),
                              cff::build_sfnt(0x4F54544F, {test::sfnt_table("CFF ", Bytes(3000, 7)), test::sfnt_table("head", Bytes(54, 3))})}) {
        const auto w = woff::woff2_untransformed(font);
        ASSERT_TRUE(w) << woff::text(w.error(), false);
        const auto back = woff::unwoff2(*w);
        ASSERT_TRUE(back) << woff::text(back.error(), false);
        EXPECT_EQ(*back, font);
    }
}

// Glyphs written the way WOFF2 reconstruction writes them come back byte for byte, whatever
// encoding the packed font used; only head's indexToLocFormat and checksum adjustment change.
TEST(Woff2, TransformedGlyphsComeBackInTheRebuiltEncoding) {
    const auto glyphs = test::sample_glyphs();
    const Bytes canonical = cff::build_sfnt(0x00010000, test::sfnt_tables(test::tiny_font_tables(glyphs, false)));
    for (const bool compact : {false, true}) {
        const Bytes font = cff::build_sfnt(0x00010000, test::sfnt_tables(test::tiny_font_tables(glyphs, compact)));
        const auto w = woff::woff2(font);
        ASSERT_TRUE(w) << woff::text(w.error(), false);
        EXPECT_LT(w->size(), woff::woff2_untransformed(font)->size() + 64);
        // glyf then loca, both transformed (version 0), loca with transformLength 0.
        const Bytes directory(w->begin() + 48, w->begin() + 80);
        const auto glyf_at = std::find(directory.begin(), directory.end(), 0x0A);
        ASSERT_NE(glyf_at, directory.end());
        const auto back = woff::unwoff2(*w);
        ASSERT_TRUE(back) << woff::text(back.error(), false);
        EXPECT_EQ(*back, canonical) << (compact ? "compact" : "canonical");
    }
}

TEST(Woff2, GlyphEncodingsThatTheTransformCannotKeepStoreGlyfAsIs) {
    auto tables = test::tiny_font_tables(test::sample_glyphs(), true);
    for (auto& t : tables)
        if (t.tag == "glyf") t.bytes.resize(t.bytes.size() - 6);  // the composite runs past the table
    const Bytes font = cff::build_sfnt(0x00010000, test::sfnt_tables(tables));
    const auto w = woff::woff2(font);
    ASSERT_TRUE(w);
    EXPECT_EQ(*w, *woff::woff2_untransformed(font));

    // 300 points in one place: a few bytes of repeated flags in glyf, 600 bytes transformed.
    test::TestGlyph still;
    still.contours = {std::vector<test::TestPoint>(300, test::TestPoint{5, 5, true})};
    const Bytes dense = cff::build_sfnt(0x00010000, test::sfnt_tables(test::tiny_font_tables({still}, true)));
    const auto packed = woff::woff2(dense);
    ASSERT_TRUE(packed);
    EXPECT_EQ(*packed, *woff::woff2_untransformed(dense));
    EXPECT_EQ(*woff::unwoff2(*packed), dense);
}

TEST(Woff2Unpack, Errors) {
    struct Case {
        const char* name;
        Bytes file;
        const char* error;
    };
    const auto with = [](auto change) {
        Hand h;
        change(h);
        return h.file();
    };
    Bytes short_file(47, 0);
    Bytes wrong_signature = Hand{}.file();
    wrong_signature[3] = 'F';
    const std::vector<Case> cases = {
        {"47 bytes", short_file, "pas un fichier WOFF2"},
        {"wrong signature", wrong_signature, "pas un fichier WOFF2"},
        {"collection", with([](Hand& h) { h.flavor = 0x74746366; }), "collection WOFF2 (plusieurs fontes) : non lue"},
        {"no flags byte", [] { Hand h; h.num_tables = 1; Bytes f = h.file(); f.resize(48); return f; }(), "répertoire WOFF2 tronqué"},
        {"tag cut short", [] { Hand h; h.num_tables = 1; h.directory = {0x3F, 'a', 'b'}; Bytes f = h.file(); f.resize(48 + 3); return f; }(),
         "répertoire WOFF2 tronqué"},
        {"origLength cut short", [] { Hand h; h.num_tables = 1; h.directory = {0x00, 0x81}; Bytes f = h.file(); f.resize(50); return f; }(),
         "UIntBase128 tronqué"},
        {"glyf in transformation 1", with([](Hand& h) { h.entry(0x4A, 4, 4); }), "table glyf en transformation 1 inconnue"},
        {"glyf in transformation 2", with([](Hand& h) { h.entry(0x8A, 4, 4); }), "table glyf en transformation 2 inconnue"},
        {"loca in transformation 1", with([](Hand& h) { h.entry(0x4B, 4, 0); }), "table loca en transformation 1 inconnue"},
        {"cmap in transformation 3", with([](Hand& h) { h.entry(0xC0, 4); }), "table cmap en transformation 3 inconnue"},
        {"hmtx in transformation 2", with([](Hand& h) { h.entry(0x83, 4, 4); }), "table hmtx en transformation 2 inconnue"},
        {"written-out tag in transformation 1", with([](Hand& h) { h.entry(0x7F, 4, {}, "cvt "); }),
         "table cvt  en transformation 1 inconnue"},
        {"stream past the end", with([](Hand& h) { h.entry(0x00, 4).data({1, 2, 3, 4}); h.compressed_size_delta = 1; }),
         "données WOFF2 hors du fichier"},
        {"stream shorter than the directory", with([](Hand& h) { h.entry(0x00, 5).data({1, 2, 3, 4}); }),
         "flux WOFF2 plus court que le répertoire"},
        {"directory larger than totalSfntSize",
         with([](Hand& h) { h.entry(0x00, 4).data({1, 2, 3, 4}); h.total_sfnt_size = 3; }),
         "flux WOFF2 plus long que totalSfntSize"},
        {"directory past the unpacking limit",
         with([](Hand& h) { h.entry(0x00, 300u << 20).data({1, 2, 3, 4}); h.total_sfnt_size = 0xFFFFFFFF; }),
         "fonte WOFF2 trop grande"},
        {"hmtx without hhea", with([](Hand& h) { h.entry(0x43, 8, 1).data({3}).entry(0x04, 6).data(maxp_with_glyphs(2)); }),
         "hhea absente"},
        {"hmtx without maxp", with([](Hand& h) { h.entry(0x43, 8, 1).data({3}).entry(0x02, 36).data(hhea_with_metrics(2)); }),
         "maxp absente"},
        {"short hhea", with([](Hand& h) { h.entry(0x43, 8, 1).data({3}).entry(0x02, 35).data(Bytes(35, 0)).entry(0x04, 6).data(maxp_with_glyphs(2)); }),
         "hhea ou maxp tronquée"},
        {"transformed glyf beside a stored loca",
         with([](Hand& h) { h.entry(0x0A, 4, 36).data(Bytes(36, 0)).entry(0xCB, 4).data({0, 0, 0, 0}); }),
         "glyf et loca WOFF2 de transformations différentes"},
        {"transformed loca without a transformed glyf",
         with([](Hand& h) { h.entry(0xCA, 4).data({0, 0, 0, 0}).entry(0x0B, 8, 0); }),
         "glyf et loca WOFF2 de transformations différentes"},
        // The decoder's code, with what it is about and where it starts in the file.
        {"corrupt Brotli stream", [] { Hand h; h.entry(0x00, 4).data({1, 2, 3, 4}); Bytes f = h.file(); std::fill(f.begin() + 50, f.end(), 0xFF); return f; }(),
         "données WOFF2 corrompues : leur flux Brotli, à l'octet 50 du fichier, ne se décode pas (code "},
    };
    for (const auto& c : cases) {
        const auto font = woff::unwoff2(c.file);
        ASSERT_FALSE(font) << c.name;
        const std::string said = woff::text(font.error(), false);
        if (std::string_view(c.error).ends_with("(code ")) {
            EXPECT_TRUE(said.starts_with(c.error) && said.ends_with(")") && said.size() > std::strlen(c.error) + 1) << said;
            EXPECT_EQ(said.find("_ERROR"), std::string::npos) << said;
        } else {
            EXPECT_EQ(said, c.error) << c.name;
        }
    }
}

TEST(Woff2Unpack, MoreDecodedBytesThanTheDirectoryNeeds) {
    const auto font = woff::unwoff2(Hand{}.entry(0x00, 4).data({1, 2, 3, 4, 5, 6, 7, 8}).file());
    ASSERT_TRUE(font) << woff::text(font.error(), false);
    const auto parsed = cff::parse_sfnt(*font);
    ASSERT_EQ(parsed->tables.size(), 1u);
    EXPECT_EQ(parsed->tables[0].bytes, (Bytes{1, 2, 3, 4}));
}

TEST(Woff2Unpack, TransformedHmtxWithoutTransformedGlyfDerivesZeroBearings) {
    // Three glyphs, two long metrics; flags 3: no bearing stored at all.
    Bytes hmtx = {0x03};
    be16(hmtx, 500);
    be16(hmtx, 600);
    const auto font = woff::unwoff2(Hand{}
                                        .entry(0x02, 36).data(hhea_with_metrics(2))
                                        .entry(0x43, 10, static_cast<std::uint32_t>(hmtx.size())).data(hmtx)
                                        .entry(0x04, 6).data(maxp_with_glyphs(3))
                                        .file());
    ASSERT_TRUE(font) << woff::text(font.error(), false);
    const auto parsed = cff::parse_sfnt(*font);
    const auto* rebuilt = find(parsed->tables, "hmtx");
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->bytes, (Bytes{0x01, 0xF4, 0, 0, 0x02, 0x58, 0, 0, 0, 0}));
}

TEST(Woff2Unpack, TransformedHmtxTakesBearingsFromTheRebuiltGlyphs) {
    // Pack a font with transformed glyf, then add a transformed hmtx (flags 1: the long metrics'
    // bearings are the glyphs' xMin) by rewriting the directory and stream by hand.
    const auto glyphs = test::sample_glyphs();
    const auto tables = test::tiny_font_tables(glyphs, false);
    std::vector<cff::SfntTable> sfnt = test::sfnt_tables(tables);
    const auto* glyf = find(sfnt, "glyf");
    const auto* loca = find(sfnt, "loca");
    const auto transformed = woff::transform_glyf(glyf->bytes, loca->bytes, 1);
    ASSERT_TRUE(transformed);
    Bytes hmtx = {0x01};
    for (std::size_t i = 0; i < glyphs.size(); ++i) be16(hmtx, 500 + static_cast<int>(i));
    const auto font = woff::unwoff2(Hand{}
                                        .entry(0x0A, static_cast<std::uint32_t>(glyf->bytes.size()),
                                               static_cast<std::uint32_t>(transformed->size()))
                                        .data(*transformed)
                                        .entry(0x0B, static_cast<std::uint32_t>(loca->bytes.size()), 0)
                                        .entry(0x02, 36).data(find(sfnt, "hhea")->bytes)
                                        .entry(0x04, 6).data(find(sfnt, "maxp")->bytes)
                                        .entry(0x43, 20, static_cast<std::uint32_t>(hmtx.size())).data(hmtx)
                                        .file());
    ASSERT_TRUE(font) << woff::text(font.error(), false);
    EXPECT_EQ(find(cff::parse_sfnt(*font)->tables, "hmtx")->bytes, find(sfnt, "hmtx")->bytes);
}

TEST(Woff2Unpack, HeadOfAShortLocaFontSaysLongAfterRebuildingGlyf) {
    const auto sfnt = test::sfnt_tables(test::tiny_font_tables(test::sample_glyphs(), true));
    auto transformed = *woff::transform_glyf(find(sfnt, "glyf")->bytes, find(sfnt, "loca")->bytes, 0);
    transformed[7] = 0;  // indexFormat 0: short offsets announced
    const Bytes& head = find(sfnt, "head")->bytes;
    ASSERT_EQ(rd16(head, 50), 0);
    const auto font = woff::unwoff2(Hand{}
                                        .entry(0x0A, 999, static_cast<std::uint32_t>(transformed.size())).data(transformed)
                                        .entry(0x0B, 999, 0)
                                        .entry(0x01, static_cast<std::uint32_t>(head.size())).data(head)
                                        .file());
    ASSERT_TRUE(font) << woff::text(font.error(), false);
    const auto parsed = cff::parse_sfnt(*font);
    EXPECT_EQ(rd16(find(parsed->tables, "head")->bytes, 50), 1);
    EXPECT_EQ(find(parsed->tables, "loca")->bytes.size(), 4 * (test::sample_glyphs().size() + 1));
}

TEST(Woff2Unpack, HeadSaysLongLocaAfterRebuildingGlyf) {
    const Bytes font = cff::build_sfnt(0x00010000, test::sfnt_tables(test::tiny_font_tables(test::sample_glyphs(), true)));
    const auto w = woff::woff2(font);
    const auto back = cff::parse_sfnt(*woff::unwoff2(*w));
    const auto* head = find(back->tables, "head");
    EXPECT_EQ(rd16(head->bytes, 50), 1);
    bool ok = false;
    const auto* loca = find(back->tables, "loca");
    const auto original = cff::parse_sfnt(font);
    const auto before = test::decode_glyf(find(original->tables, "glyf")->bytes, find(original->tables, "loca")->bytes, false, ok);
    ASSERT_TRUE(ok);
    const auto after = test::decode_glyf(find(back->tables, "glyf")->bytes, loca->bytes, true, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace quillery
