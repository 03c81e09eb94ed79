// WOFF2 container: the variable-length table directory and one Brotli stream of all tables.
#include <algorithm>
#include <brotli/decode.h>
#include <brotli/encode.h>

#include "core/woff/woff.h"

namespace quillery::woff {

namespace {

using cff::make_tag;
using cff::Tag;

// The bytes pack() writes before the directory: signature, flavor, length, the counts and sizes,
// two versions and five zero words add up to 48. unwoff2() checks for this many bytes once and
// then reads the header fields without further checks.
constexpr std::size_t woff2_header_size = 48;
// The six index bits of a flags byte reach 63, one past the last slot of known_tags, so this value
// is free to mean that four tag bytes follow.
constexpr std::uint8_t tag_written_out = 63;
// Output grows by at most this much per decoder call, so memory follows what the stream really
// yields and not the size its directory claims.
constexpr std::size_t decode_chunk = 256 * 1024;

// The position in this array is the number stored in the file, fixed by the WOFF2 format. Moving,
// adding or removing a tag would make every later index name another table, both when writing and
// when reading.
constexpr std::array<Tag, 63> known_tags = {
    make_tag("cmap"), make_tag("head"), make_tag("hhea"), make_tag("hmtx"), make_tag("maxp"), make_tag("name"),
    make_tag("OS/2"), make_tag("post"), make_tag("cvt "), make_tag("fpgm"), make_tag("glyf"), make_tag("loca"),
    make_tag("prep"), make_tag("CFF "), make_tag("VORG"), make_tag("EBDT"), make_tag("EBLC"), make_tag("gasp"),
    make_tag("hdmx"), make_tag("kern"), make_tag("LTSH"), make_tag("PCLT"), make_tag("VDMX"), make_tag("vhea"),
    make_tag("vmtx"), make_tag("BASE"), make_tag("GDEF"), make_tag("GPOS"), make_tag("GSUB"), make_tag("EBSC"),
    make_tag("JSTF"), make_tag("MATH"), make_tag("CBDT"), make_tag("CBLC"), make_tag("COLR"), make_tag("CPAL"),
    make_tag("SVG "), make_tag("sbix"), make_tag("acnt"), make_tag("avar"), make_tag("bdat"), make_tag("bloc"),
    make_tag("bsln"), make_tag("cvar"), make_tag("fdsc"), make_tag("feat"), make_tag("fmtx"), make_tag("fvar"),
    make_tag("gvar"), make_tag("hsty"), make_tag("just"), make_tag("lcar"), make_tag("mort"), make_tag("morx"),
    make_tag("opbd"), make_tag("prop"), make_tag("trak"), make_tag("Zapf"), make_tag("Silf"), make_tag("Glat"),
    make_tag("Gloc"), make_tag("Feat"), make_tag("Sill"),
};

constexpr Tag glyf_tag = make_tag("glyf");
constexpr Tag loca_tag = make_tag("loca");
constexpr Tag hmtx_tag = make_tag("hmtx");
constexpr Tag head_tag = make_tag("head");
constexpr Tag hhea_tag = make_tag("hhea");
constexpr Tag maxp_tag = make_tag("maxp");

// A table as it goes into the stream: its sfnt tag and length, and the form stored.
struct Entry {
    Tag tag{};
    std::uint8_t version = 0;  // transformation version, flags bits 6-7
    bool transformed = false;
    // Length of the table in the plain font. For a transformed glyf or loca this is only what the
    // directory states; unpack_tables() takes the real size from the rebuilt bytes.
    std::uint32_t orig_length = 0;
    // Bytes the table takes up in the decompressed stream. It equals orig_length for a table
    // stored as is, and is 0 for the transformed loca that woff2() writes, since loca is rebuilt
    // along with glyf.
    std::uint32_t stream_length = 0;
};

// Appends the flags byte, the tag if it has no index, and one or two lengths. glyf has index 10,
// so stored as is with version 3 its flags byte is 10 | 3 << 6 = 0xCA, and transformed with
// version 0 it is 0x0A.
void write_entry(Bytes& out, const Entry& e) {
    const auto known = std::find(known_tags.begin(), known_tags.end(), e.tag);
    const auto index = known == known_tags.end() ? tag_written_out : static_cast<std::uint8_t>(known - known_tags.begin());
    out.push_back(static_cast<std::uint8_t>(index | (e.version << 6)));
    if (index == tag_written_out) out.insert(out.end(), e.tag.begin(), e.tag.end());
    write_uint_base128(out, e.orig_length);
    // The second length is written only for a transformed table. read_directory() decides from tag
    // and version whether to expect it, so transformed and version have to agree or every later
    // entry is misread.
    if (e.transformed) write_uint_base128(out, e.stream_length);
}

std::expected<Bytes, Error> brotli_compress(std::span<const std::uint8_t> data) {
    // size goes in as the capacity of the buffer and comes back from the encoder as the number of
    // bytes written, which is why out is cut to it afterwards.
    std::size_t size = BrotliEncoderMaxCompressedSize(data.size());
    // The library answers 0 when its bound does not fit a size_t. The guess made here need not be
    // enough, in which case the encoder call fails and is reported as an error.
    if (size == 0) size = data.size() + 1024;
    Bytes out(size);
    if (!BrotliEncoderCompress(11, 24, BROTLI_MODE_FONT, data.size(), data.data(), &size, out.data()))
        return std::unexpected(Error{Fault::brotli_encoder});
    out.resize(size);
    return out;
}

// Assembles header, directory and compressed stream.
std::expected<Bytes, Error> pack(std::uint32_t flavor, const std::vector<Entry>& entries,
                                       std::span<const std::uint8_t> stream) {
    auto compressed = brotli_compress(stream);
    if (!compressed) return std::unexpected(compressed.error());
    Bytes directory;
    // The size of the unpacked font: 12 bytes of sfnt header, 16 per table record, and each table
    // rounded up to four bytes, so a 10-byte table counts as 12. It is summed in 64 bits, and
    // unwoff2() uses it as an upper bound for the stream.
    std::uint64_t total_sfnt_size = 12 + 16 * static_cast<std::uint64_t>(entries.size());
    for (const auto& e : entries) {
        write_entry(directory, e);
        total_sfnt_size += (std::uint64_t{e.orig_length} + 3) / 4 * 4;
    }
    // Worked out before anything is written, because the header holds it. It includes the final
    // padding: 48 + 20 + 101 = 169 bytes give 172, which is what pad4() must bring the output to.
    const std::uint64_t length = (woff2_header_size + directory.size() + compressed->size() + 3) / 4 * 4;
    Bytes out{'w', 'O', 'F', '2'};
    out.reserve(static_cast<std::size_t>(length));
    cff::put_u32(out, flavor);
    cff::put_u32(out, static_cast<std::uint32_t>(length));
    cff::put_u16(out, static_cast<std::uint16_t>(entries.size()));
    cff::put_u16(out, 0);
    cff::put_u32(out, static_cast<std::uint32_t>(total_sfnt_size));
    cff::put_u32(out, static_cast<std::uint32_t>(compressed->size()));
    cff::put_u16(out, 1);
    cff::put_u16(out, 0);
    for (int i = 0; i < 5; ++i) cff::put_u32(out, 0);  // no metadata, no private data
    out.insert(out.end(), directory.begin(), directory.end());
    out.insert(out.end(), compressed->begin(), compressed->end());
    cff::pad4(out);
    return out;
}

// Parses the font and puts its tables in ascending tag order, which both writers then use for the
// directory and the stream alike. The stable sort keeps tables with equal tags in the order they
// had.
std::expected<cff::SfntFont, Error> sorted_font(std::span<const std::uint8_t> font) {
    auto parsed = cff::parse_sfnt(font);
    if (!parsed) return std::unexpected(Error{Fault::sfnt, parsed.error().detail});
    std::stable_sort(parsed->tables.begin(), parsed->tables.end(), [](const cff::SfntTable& a, const cff::SfntTable& b) {
        return cff::tag_number(a.tag) < cff::tag_number(b.tag);
    });
    return std::move(*parsed);
}

// For glyf and loca version 0 means transformed and 3 means stored as is; for other tables 0 is
// the plain form. Both lengths are the same here, as nothing is changed.
Entry untransformed_entry(const cff::SfntTable& t) {
    const bool glyf_or_loca = t.tag == glyf_tag || t.tag == loca_tag;
    const auto length = static_cast<std::uint32_t>(t.bytes.size());
    return {t.tag, static_cast<std::uint8_t>(glyf_or_loca ? 3 : 0), false, length, length};
}

// Returns the first table with the tag, or null. The pointer goes into the vector, so it is good
// only until the vector is changed.
const cff::SfntTable* find_table(const std::vector<cff::SfntTable>& tables, const Tag& tag) {
    const auto it = std::find_if(tables.begin(), tables.end(), [&](const cff::SfntTable& t) { return t.tag == tag; });
    return it == tables.end() ? nullptr : &*it;
}

// The transformed glyf of a TrueType font, or nothing when the font has no usable glyf/loca.
std::optional<Bytes> transformed_glyf_of(const std::vector<cff::SfntTable>& tables) {
    const auto* glyf = find_table(tables, glyf_tag);
    const auto* loca = find_table(tables, loca_tag);
    const auto* head = find_table(tables, head_tag);
    // 54 bytes is the full length of a head table, which also covers the read of the loca format
    // at offset 50.
    if (glyf == nullptr || loca == nullptr || head == nullptr || head->bytes.size() < 54) return std::nullopt;
    const auto index_format = cff::get_u16(head->bytes, 50);
    // 0 stands for short loca offsets and 1 for long ones. With any other value loca cannot be
    // read, and the caller falls back to storing the tables as they are.
    if (index_format > 1) return std::nullopt;
    return transform_glyf(glyf->bytes, loca->bytes, index_format);
}

// ---- Unpacking ----

struct DirectoryEntry {
    Entry entry;
    // Empty after read_directory(). unwoff2() points it into the decompressed stream, whose buffer
    // must outlive the entry.
    std::span<const std::uint8_t> piece;
};

// Reads the entries and leaves the cursor just after the directory, where the compressed data
// begins. Nothing marks the end of the directory, so each entry has to be read to the exact byte.
std::expected<std::vector<DirectoryEntry>, Error> read_directory(Stream& s, std::size_t num_tables) {
    std::vector<DirectoryEntry> entries;
    // An entry takes at least one byte, so the bytes left cap the reservation when the header
    // claims more tables than the file can hold.
    entries.reserve(std::min(num_tables, s.left()));
    for (std::size_t i = 0; i < num_tables; ++i) {
        const auto flags = take_bytes(s, 1);
        if (!flags) return std::unexpected(Error{Fault::woff2_directory_truncated});
        Entry e;
        const std::uint8_t index = (*flags)[0] & 63;
        e.version = static_cast<std::uint8_t>((*flags)[0] >> 6);
        if (index == tag_written_out) {
            const auto tag = take_bytes(s, 4);
            if (!tag) return std::unexpected(Error{Fault::woff2_directory_truncated});
            std::copy(tag->begin(), tag->end(), e.tag.begin());
        } else {
            e.tag = known_tags[index];
        }
        auto orig_length = read_uint_base128(s);
        if (!orig_length) return std::unexpected(orig_length.error());
        e.orig_length = *orig_length;
        const bool glyf_or_loca = e.tag == glyf_tag || e.tag == loca_tag;
        // The test goes by tag and not by index, so a glyf whose tag is written out follows the
        // same rule as one named by index. A flags byte of 0xCA gives index 10 and version 3, a
        // glyf stored as is with a single length.
        if (glyf_or_loca ? e.version == 3 : e.version == 0) {
            e.transformed = false;
        } else if (glyf_or_loca ? e.version == 0 : (e.tag == hmtx_tag && e.version == 1)) {
            e.transformed = true;
        } else {
            return std::unexpected(Error{Fault::unknown_transform, cff::tag_text(e.tag), e.version});
        }
        if (e.transformed) {
            auto transform_length = read_uint_base128(s);
            if (!transform_length) return std::unexpected(transform_length.error());
            e.stream_length = *transform_length;
        } else {
            e.stream_length = e.orig_length;
        }
        entries.push_back({e, {}});
    }
    return entries;
}

// Decodes no more than `needed` bytes: what the directory asks for is all that is ever kept, so
// a stream that would expand further is never expanded.
std::expected<Bytes, Error> brotli_decode(std::span<const std::uint8_t> data, std::size_t needed, int at) {
    // The instance is freed by hand below, so failures inside the loop are kept in error and break
    // out instead of returning.
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (state == nullptr) return std::unexpected(Error{Fault::brotli_decoder});
    Bytes out;
    std::size_t avail_in = data.size();
    const std::uint8_t* next_in = data.data();
    std::optional<Error> error;
    // With needed at 0 the loop is never entered and the result is empty. Otherwise it runs until
    // enough bytes are out, the stream ends, or the input runs dry; the last two can leave fewer
    // bytes than needed, which unwoff2() detects.
    while (out.size() < needed) {
        const std::size_t before = out.size();
        std::size_t avail_out = std::min(decode_chunk, needed - before);
        out.resize(before + avail_out);
        // Taken anew in each round, since the resize above may have moved the buffer.
        std::uint8_t* next_out = out.data() + before;
        const auto result = BrotliDecoderDecompressStream(state, &avail_in, &next_in, &avail_out, &next_out, nullptr);
        // avail_out now holds the unused part of the chunk, and cutting it off keeps out.size()
        // equal to the bytes really decoded. With 300 free and 120 written, 180 come off.
        out.resize(out.size() - avail_out);
        if (result == BROTLI_DECODER_RESULT_ERROR) {
            // The decoder's name of its code, without the library's prefix ("_ERROR_FORMAT_").
            std::string code = BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state));
            // The longer prefix has to be tried first: a format error also starts with "_ERROR_",
            // and cutting just that would leave "FORMAT_" in the text.
            for (std::string_view prefix : {"_ERROR_FORMAT_", "_ERROR_"})
                if (code.starts_with(prefix)) {
                    code.erase(0, prefix.size());
                    break;
                }
            error = Error{Fault::brotli_corrupt, code, at};
            break;
        }
        if (result == BROTLI_DECODER_RESULT_SUCCESS || result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) break;
    }
    BrotliDecoderDestroyInstance(state);
    if (error) return std::unexpected(*error);
    return out;
}

// Turns the directory and its pieces into sfnt tables and has build_sfnt() put the font together.
// The first loop only looks at which forms are present, so a contradictory mix is refused before
// any table is rebuilt.
std::expected<Bytes, Error> unpack_tables(std::uint32_t flavor, std::vector<DirectoryEntry>& entries) {
    std::vector<cff::SfntTable> tables;
    tables.reserve(entries.size() + 2);
    const DirectoryEntry* transformed_glyf = nullptr;
    bool transformed_loca = false, plain_glyf_or_loca = false;
    for (const auto& d : entries) {
        const bool glyf = d.entry.tag == glyf_tag, loca = d.entry.tag == loca_tag;
        // The address stays valid because entries is not changed in this function.
        if (glyf && d.entry.transformed && transformed_glyf == nullptr) transformed_glyf = &d;
        transformed_loca = transformed_loca || (loca && d.entry.transformed);
        plain_glyf_or_loca = plain_glyf_or_loca || ((glyf || loca) && !d.entry.transformed);
    }
    // A rebuilt glyf and loca beside stored ones, or a transformed loca with no glyf to rebuild it
    // from, would make a font with two glyf or loca tables, or none.
    if ((transformed_glyf != nullptr && plain_glyf_or_loca) || (transformed_loca && transformed_glyf == nullptr))
        return std::unexpected(Error{Fault::glyf_loca_mismatch});

    std::vector<std::int16_t> x_min;
    // Done ahead of the other tables, wherever glyf stands in the directory, because a transformed
    // hmtx may need the x_min values it yields.
    if (transformed_glyf != nullptr) {
        auto rebuilt = reconstruct_glyf(transformed_glyf->piece);
        if (!rebuilt) return std::unexpected(rebuilt.error());
        tables.push_back({glyf_tag, std::move(rebuilt->glyf)});
        tables.push_back({loca_tag, std::move(rebuilt->loca)});
        x_min = std::move(rebuilt->x_min);
    }
    const auto piece_of = [&](const Tag& tag) -> const DirectoryEntry* {
        for (const auto& d : entries)
            if (d.entry.tag == tag) return &d;
        return nullptr;
    };
    for (const auto& d : entries) {
        const Entry& e = d.entry;
        if (!e.transformed) {
            cff::SfntTable t{e.tag, Bytes(d.piece.begin(), d.piece.end())};
            // reconstruct_glyf() writes loca with 32-bit offsets, so the format field at offset 50
            // of head is set to 1, high byte first. Keeping a 0 from the file would make readers
            // take loca for 16-bit offsets.
            if (e.tag == head_tag && transformed_glyf != nullptr && t.bytes.size() >= 52) {
                t.bytes[50] = 0;
                t.bytes[51] = 1;
            }
            // A transformed glyf or loca enters neither branch, as its rebuilt form is already in
            // tables. read_directory() lets no transformed table through besides these two and
            // hmtx.
            tables.push_back(std::move(t));
        } else if (e.tag == hmtx_tag) {
            // Looked up by tag, so hhea and maxp may come after hmtx in the directory; the pieces
            // of all entries are set before this function runs.
            const auto* hhea = piece_of(hhea_tag);
            const auto* maxp = piece_of(maxp_tag);
            if (hhea == nullptr) return std::unexpected(Error{Fault::hhea_missing});
            if (maxp == nullptr) return std::unexpected(Error{Fault::maxp_missing});
            if (hhea->piece.size() < 36 || maxp->piece.size() < 6) return std::unexpected(Error{Fault::hhea_maxp_truncated});
            // The number of full metrics is at offset 34 of hhea and the glyph count at offset 4
            // of maxp. hmtx holds neither, and its layout cannot be told without them.
            auto hmtx = reconstruct_hmtx(d.piece, cff::get_u16(hhea->piece, 34), cff::get_u16(maxp->piece, 4), x_min);
            if (!hmtx) return std::unexpected(hmtx.error());
            tables.push_back({hmtx_tag, std::move(*hmtx)});
        }
    }
    return cff::build_sfnt(flavor, std::move(tables));
}

}  // namespace

// Stores every table byte for byte. The tables follow each other in the stream without padding, in
// directory order, because a reader finds each one only by adding up the lengths before it.
std::expected<Bytes, Error> woff2_untransformed(std::span<const std::uint8_t> font) {
    auto parsed = sorted_font(font);
    if (!parsed) return std::unexpected(parsed.error());
    std::vector<Entry> entries;
    Bytes stream;
    for (const auto& t : parsed->tables) {
        entries.push_back(untransformed_entry(t));
        stream.insert(stream.end(), t.bytes.begin(), t.bytes.end());
    }
    return pack(parsed->sfnt_version, entries, stream);
}

// Writes glyf and loca in transformed form when that is possible and saves space, and otherwise
// hands the font to woff2_untransformed().
std::expected<Bytes, Error> woff2(std::span<const std::uint8_t> font) {
    auto parsed = sorted_font(font);
    if (!parsed) return std::unexpected(parsed.error());
    const auto count = [&](const Tag& tag) {
        return std::count_if(parsed->tables.begin(), parsed->tables.end(), [&](const cff::SfntTable& t) { return t.tag == tag; });
    };
    // The transform replaces exactly one pair. Passing this test also means that find_table()
    // cannot return null in the size comparison below.
    if (count(glyf_tag) != 1 || count(loca_tag) != 1) return woff2_untransformed(font);
    const auto transformed = transformed_glyf_of(parsed->tables);
    // A transform larger than the tables it replaces gains nothing, and would make the stream
    // longer than the totalSfntSize that readers bound it by.
    if (!transformed ||
        transformed->size() >= find_table(parsed->tables, glyf_tag)->bytes.size() + find_table(parsed->tables, loca_tag)->bytes.size())
        return woff2_untransformed(font);

    // Readers of transformed fonts expect loca directly after glyf; the rest stays in tag order.
    std::vector<Entry> entries;
    Bytes stream;
    for (const auto& t : parsed->tables) {
        // Its entry is written together with glyf, further down. In tag order head, hhea and hmtx
        // would come between the two.
        if (t.tag == loca_tag) continue;
        if (t.tag == glyf_tag) {
            entries.push_back({glyf_tag, 0, true, static_cast<std::uint32_t>(t.bytes.size()),
                               static_cast<std::uint32_t>(transformed->size())});
            // Offset 4 of the transformed data holds the glyph count. Loca has one offset more
            // than there are glyphs, at four bytes each, so 3 glyphs give 16, whatever size the
            // source loca had.
            const auto rebuilt_loca_size = (std::uint32_t{cff::get_u16(*transformed, 4)} + 1) * 4;
            entries.push_back({loca_tag, 0, true, rebuilt_loca_size, 0});
            stream.insert(stream.end(), transformed->begin(), transformed->end());
            continue;
        }
        entries.push_back(untransformed_entry(t));
        // Noted before the append so that the format field can be changed in the stream's copy of
        // head, leaving the parsed table as it was.
        const std::size_t at = stream.size();
        stream.insert(stream.end(), t.bytes.begin(), t.bytes.end());
        // The loca that readers rebuild is long; head must say so.
        if (t.tag == head_tag && t.bytes.size() >= 52) stream[at + 50] = 0, stream[at + 51] = 1;
    }
    return pack(parsed->sfnt_version, entries, stream);
}

// Checks the header, reads the directory, decompresses the stream, gives each entry its slice and
// has unpack_tables() build the font. Each size taken from the file is compared with a limit
// before it is used.
std::expected<Bytes, Error> unwoff2(std::span<const std::uint8_t> file) {
    if (file.size() < woff2_header_size || !std::equal(file.begin(), file.begin() + 4, "wOF2"))
        return std::unexpected(Error{Fault::not_woff2});
    const std::uint32_t flavor = cff::get_u32(file, 4);
    if (flavor == cff::tag_number(make_tag("ttcf"))) return std::unexpected(Error{Fault::woff2_collection});
    const std::size_t num_tables = cff::get_u16(file, 12);
    const std::uint64_t total_sfnt_size = cff::get_u32(file, 16);
    const std::uint64_t total_compressed_size = cff::get_u32(file, 20);

    Stream s{file, woff2_header_size};
    auto entries = read_directory(s, num_tables);
    if (!entries) return std::unexpected(entries.error());
    // Compared while still 64 bits wide and before the subspan, which requires that the range lies
    // within the file.
    if (total_compressed_size > s.left()) return std::unexpected(Error{Fault::woff2_data_outside});
    const auto compressed = file.subspan(s.cursor, static_cast<std::size_t>(total_compressed_size));

    // At most 65,535 lengths of 32 bits each are added, so the 64-bit sum cannot wrap and the two
    // limits below see the true total.
    std::uint64_t needed = 0;
    for (const auto& d : *entries) needed += d.entry.stream_length;
    if (needed > total_sfnt_size) return std::unexpected(Error{Fault::woff2_stream_long});
    if (needed > max_unpacked_size) return std::unexpected(Error{Fault::woff2_too_large});
    auto decoded = brotli_decode(compressed, static_cast<std::size_t>(needed), static_cast<int>(s.cursor));
    if (!decoded) return std::unexpected(decoded.error());

    std::size_t at = 0;
    for (auto& d : *entries) {
        // at never passes decoded->size(), so the subtraction cannot wrap. With 100 bytes decoded
        // and 90 handed out, an entry of 12 fails here, while an entry of length 0 always fits.
        if (decoded->size() - at < d.entry.stream_length)
            return std::unexpected(Error{Fault::woff2_stream_short});
        d.piece = std::span<const std::uint8_t>(*decoded).subspan(at, d.entry.stream_length);
        at += d.entry.stream_length;
    }
    // The pieces point into decoded, which lives until this call has returned; the tables are
    // copied out of it during the call.
    return unpack_tables(flavor, *entries);
}

}  // namespace quillery::woff
