// WOFF 1.0: per-table zlib compression behind a 44-byte header and a 20-byte-per-table directory.
#include <algorithm>
#include <zlib.h>

#include "core/woff/woff.h"

namespace quillery::woff {

namespace {

// Converts between an sfnt font and WOFF 1.0 in memory. Packing sorts the tables, compresses each
// one on its own, then writes header, directory and data, whose offsets agree because the
// directory and data loops share one order and one padding rule. Unpacking walks the directory,
// bounds-checks each entry, copies or inflates its data and hands the tables over to be assembled
// as an sfnt. A stored length equal to the original length marks a table as uncompressed, and both
// directions depend on that.
constexpr std::size_t woff1_header_size = 44;
constexpr std::size_t entry_size = 20;
// Output grows by at most this much per pass, so a huge announced length costs memory only as real
// data arrives.
constexpr std::size_t inflate_chunk = 64 * 1024;

// zlib may leave msg null, for instance when initialisation fails, so the text for the code stands
// in for it.
Error zlib_error(const z_stream& z, int code) {
    if (z.msg != nullptr) return Error{Fault::library, z.msg};
    const char* text = zError(code);
    return Error{Fault::library, text != nullptr ? text : "zlib"};
}

std::expected<Bytes, Error> deflate_level9(std::span<const std::uint8_t> data) {
    // size goes in as the capacity and comes back as the length written. compressBound gives the
    // worst case, so even incompressible data fits the buffer.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(size);
    const int code = compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 9);
    if (code != Z_OK) return std::unexpected(Error{Fault::library, zError(code)});
    out.resize(size);
    return out;
}

// Inflates one zlib stream, never producing more than `limit` bytes: a table that would go past
// its announced length is a corrupt (or hostile) file, not a reason to grow without end.
std::expected<Bytes, Error> inflate_bounded(std::span<const std::uint8_t> data, std::size_t limit) {
    z_stream z{};
    if (const int code = inflateInit(&z); code != Z_OK) return std::unexpected(zlib_error(z, code));
    // zlib declares its input pointer non-const, but inflate does not write through it.
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    Bytes out;
    std::optional<Error> error;
    for (;;) {
        // At the limit a one-byte probe tells a finished stream from one with more to give.
        std::uint8_t probe = 0;
        const std::size_t before = out.size();
        // With a limit of 100000 the passes may grow by 65536, then 34464, then 0, which switches
        // to the probe.
        const std::size_t grow = std::min(inflate_chunk, limit - before);
        if (grow > 0) {
            out.resize(before + grow);
            z.next_out = out.data() + before;
        } else {
            z.next_out = &probe;
        }
        z.avail_out = static_cast<uInt>(grow > 0 ? grow : 1);
        const int code = inflate(&z, Z_NO_FLUSH);
        // Drops the part inflate did not fill, so out.size() is again the exact count produced and
        // the next pass continues from there.
        if (grow > 0) out.resize(before + grow - z.avail_out);
        if (code == Z_STREAM_END) {
            // The stream ended, but only after filling the probe: it held one byte more than the
            // limit.
            if (grow == 0 && z.avail_out == 0) error = Error{Fault::woff_table_too_long};
            break;
        }
        if (code == Z_OK && grow == 0) {
            // At the limit without an end marker: a filled probe means more output, an empty one
            // means the input ran out first.
            error = Error{z.avail_out == 0 ? Fault::woff_table_too_long : Fault::zlib_incomplete};
            break;
        }
        // No progress is possible, or the input is used up while output room remains: the stream
        // is cut short. With no room left the loop goes on, since zlib may still hold pending
        // output.
        if (code == Z_BUF_ERROR || (code == Z_OK && z.avail_in == 0 && z.avail_out > 0)) {
            error = Error{Fault::zlib_incomplete};
            break;
        }
        if (code != Z_OK) {
            error = zlib_error(z, code);
            break;
        }
    }
    // Every break lands here, so the zlib state is released on success and on error.
    inflateEnd(&z);
    if (error) return std::unexpected(*error);
    return out;
}

}  // namespace

std::expected<Bytes, Error> woff1(std::span<const std::uint8_t> font) {
    auto parsed = cff::parse_sfnt(font);
    if (!parsed) return std::unexpected(Error{Fault::sfnt, parsed.error().detail});
    auto& tables = parsed->tables;
    // Sorting comes first because `stored`, the directory and the data all follow this order by
    // index.
    std::stable_sort(tables.begin(), tables.end(), [](const cff::SfntTable& a, const cff::SfntTable& b) {
        return cff::tag_number(a.tag) < cff::tag_number(b.tag);
    });

    struct Stored {
        Bytes compressed;  // empty when the table is stored as is
        bool is_compressed = false;
    };
    std::vector<Stored> stored(tables.size());
    // Size of the unpacked font: 12 bytes of header, 16 per table, and each table padded to 4.
    // Tables of 5 and 8 bytes give 12 + 32 + 8 + 8 = 60.
    std::uint64_t total_sfnt_size = 12 + 16 * static_cast<std::uint64_t>(tables.size());
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const Bytes& bytes = tables[i].bytes;
        total_sfnt_size += (bytes.size() + 3) / 4 * 4;
        auto compressed = deflate_level9(bytes);
        if (!compressed) return std::unexpected(compressed.error());
        // A tie stays uncompressed, because the reader takes equal lengths to mean raw data. An
        // empty table stays raw too, as its zlib stream is longer than nothing.
        if (compressed->size() < bytes.size()) stored[i] = {std::move(*compressed), true};
    }

    // Data starts right after the directory: with two tables, at 44 + 40 = 84.
    std::uint32_t offset = static_cast<std::uint32_t>(woff1_header_size + entry_size * tables.size());
    Bytes directory;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const Bytes& bytes = tables[i].bytes;
        const std::size_t comp_length = stored[i].is_compressed ? stored[i].compressed.size() : bytes.size();
        directory.insert(directory.end(), tables[i].tag.begin(), tables[i].tag.end());
        cff::put_u32(directory, offset);
        cff::put_u32(directory, static_cast<std::uint32_t>(comp_length));
        cff::put_u32(directory, static_cast<std::uint32_t>(bytes.size()));
        cff::put_u32(directory, cff::table_checksum(bytes));
        // The entry records the unpadded length while the offset moves by the padded one: 5 bytes
        // advance it by 8.
        offset += static_cast<std::uint32_t>((comp_length + 3) / 4 * 4);
    }
    Bytes out{'w', 'O', 'F', 'F'};
    out.reserve(offset);
    cff::put_u32(out, parsed->sfnt_version);
    cff::put_u32(out, offset);  // the file length: the data ends on a 4-byte boundary
    cff::put_u16(out, static_cast<std::uint16_t>(tables.size()));
    cff::put_u16(out, 0);
    cff::put_u32(out, static_cast<std::uint32_t>(total_sfnt_size));
    cff::put_u16(out, 1);
    cff::put_u16(out, 0);
    for (int i = 0; i < 5; ++i) cff::put_u32(out, 0);  // no metadata, no private data
    out.insert(out.end(), directory.begin(), directory.end());
    // Header and directory together are a multiple of 4 long, so padding after each table lands
    // the next one on its recorded offset.
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const Bytes& data = stored[i].is_compressed ? stored[i].compressed : tables[i].bytes;
        out.insert(out.end(), data.begin(), data.end());
        cff::pad4(out);
    }
    return out;
}

std::expected<Bytes, Error> unwoff1(std::span<const std::uint8_t> file) {
    // The size test must come first: it covers the four signature bytes, the header reads below
    // and the subtraction that follows.
    if (file.size() < woff1_header_size || !std::equal(file.begin(), file.begin() + 4, "wOFF"))
        return std::unexpected(Error{Fault::not_woff});
    const std::uint32_t flavor = cff::get_u32(file, 4);
    const std::size_t num_tables = cff::get_u16(file, 12);
    const std::size_t entries_that_fit = (file.size() - woff1_header_size) / entry_size;

    std::vector<cff::SfntTable> tables;
    // Reserves for entries the file has room for, not for the count it claims: a 64-byte file
    // announcing 65535 tables reserves one.
    tables.reserve(std::min(num_tables, entries_that_fit));
    std::uint64_t unpacked = 12 + 16 * static_cast<std::uint64_t>(num_tables);
    for (std::size_t i = 0; i < num_tables; ++i) {
        if (i == entries_that_fit) return std::unexpected(Error{Fault::woff_directory_truncated});
        const std::size_t entry = woff1_header_size + entry_size * i;
        cff::SfntTable table;
        std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(entry), 4, table.tag.begin());
        const std::uint64_t offset = cff::get_u32(file, entry + 4);
        const std::uint64_t comp_length = cff::get_u32(file, entry + 8);
        const std::uint64_t orig_length = cff::get_u32(file, entry + 12);
        // Both values are 64-bit, so the sum of two u32 fields cannot wrap round and pass the
        // test.
        if (offset + comp_length > file.size()) return std::unexpected(Error{Fault::woff_table_outside});
        const auto stored = file.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(comp_length));
        if (comp_length >= orig_length) {
            table.bytes.assign(stored.begin(), stored.end());
        } else {
            // Checked against the announced length before inflating, so an oversized table is
            // refused without decompressing it.
            if (unpacked + orig_length > max_unpacked_size) return std::unexpected(Error{Fault::woff_too_large});
            auto inflated = inflate_bounded(stored, static_cast<std::size_t>(orig_length));
            if (!inflated) return std::unexpected(inflated.error());
            table.bytes = std::move(*inflated);
        }
        // Adds the real padded size, which the next table's check builds on.
        unpacked += (table.bytes.size() + 3) / 4 * 4;
        tables.push_back(std::move(table));
    }
    return cff::build_sfnt(flavor, std::move(tables));
}

}  // namespace quillery::woff
