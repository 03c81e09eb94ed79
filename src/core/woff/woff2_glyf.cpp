// Rebuilding TrueType glyf, loca and hmtx from WOFF2's transformed forms, and the variable-length
// numbers those forms and the WOFF2 directory are written with.
#include <algorithm>
#include <array>
#include <limits>

#include "core/woff/glyf_format.h"
#include "core/woff/woff.h"

namespace quillery::woff {

namespace {

using namespace glyf_format;


// Like the two readers below, returns false when too few bytes are left, with the cursor and v as
// they were.
bool read_u8(Stream& s, std::uint8_t& v) {
    const auto b = take_bytes(s, 1);
    if (!b) return false;
    v = (*b)[0];
    return true;
}

bool read_u16(Stream& s, std::uint16_t& v) {
    const auto b = take_bytes(s, 2);
    if (!b) return false;
    v = cff::get_u16(*b, 0);
    return true;
}

bool read_i16(Stream& s, std::int16_t& v) {
    std::uint16_t u = 0;
    if (!read_u16(s, u)) return false;
    v = static_cast<std::int16_t>(u);
    return true;
}

// Keeps the low 16 bits, so -1 becomes 0xFFFF. Coordinate differences that do not fit wrap around
// instead of being refused.
void put_i16(Bytes& out, std::int64_t v) { cff::put_u16(out, static_cast<std::uint16_t>(v)); }

// Bits count from the high end of each byte: for i = 10 it is byte 1, shifted right by 5. The
// caller makes sure that the bitmap reaches that far.
bool bit_set(std::span<const std::uint8_t> bitmap, std::size_t i) {
    return (bitmap[i / 8] >> (7 - i % 8)) & 1;
}

// Wide enough that 65,535 deltas of 65,535 cannot overflow; the glyf form keeps the low 16 bits.
struct Point {
    std::int64_t x = 0;
    std::int64_t y = 0;
    bool on_curve = false;
};

// One point's (dx, dy) from its flag and the glyph stream, as WOFF2's triplet table gives it.
bool read_triplet(std::uint8_t flag_byte, Stream& glyph_stream, int& dx, int& dy) {
    // The top bit tells on-curve from off-curve and is read by rebuild_simple(); only the low
    // seven bits choose the form of the triplet.
    const int f = flag_byte & 0x7F;
    // The flag alone fixes how many bytes follow, from 1 to 4, so all of them are taken at once
    // and the branches below can index them freely.
    const int count = f < 84 ? 1 : f < 120 ? 2 : f < 124 ? 3 : 4;
    const auto b = take_bytes(glyph_stream, static_cast<std::size_t>(count));
    if (!b) return false;
    const int b0 = (*b)[0];
    const auto sign = [](int bit_set_means_positive, int value) { return bit_set_means_positive ? value : -value; };
    // Purely vertical moves. The flag supplies the bits above the low byte: f = 3 with b0 = 20
    // gives (2 << 7) + 20 = 276, positive because bit 0 is set.
    if (f < 10) {
        dx = 0;
        dy = sign(f & 1, ((f & 14) << 7) + b0);
    } else if (f < 20) {
        dx = sign(f & 1, (((f - 10) & 14) << 7) + b0);
        dy = 0;
    } else if (f < 84) {
        // One byte holds both distances, four bits each, and the flag adds a multiple of 16 to
        // either. For f = 50 and b0 = 0x25, dx is -(1 + 16 + 2) = -19 and dy is 1 + 48 + 5 = 54.
        dx = sign(f & 1, 1 + ((f - 20) & 0x30) + (b0 >> 4));
        dy = sign(f & 2, 1 + (((f - 20) & 0x0C) << 2) + (b0 & 0x0F));
    } else if (f < 120) {
        // One byte per axis, plus 0, 256 or 512 from the flag. For f = 100 with bytes 10 and 0, dx
        // is -(1 + 256 + 10) = -267 and dy is -(1 + 256 + 0) = -257.
        dx = sign(f & 1, 1 + (((f - 84) / 12) << 8) + b0);
        dy = sign(f & 2, 1 + ((((f - 84) % 12) >> 2) << 8) + (*b)[1]);
    } else if (f < 124) {
        // Twelve bits per axis, with the middle byte split between them: f = 123 with 0x12 0x34
        // 0x56 gives 0x123 = 291 and 0x456 = 1110.
        dx = sign(f & 1, (b0 << 4) + ((*b)[1] >> 4));
        dy = sign(f & 2, (((*b)[1] & 0x0F) << 8) + (*b)[2]);
    } else {
        dx = sign(f & 1, (b0 << 8) + (*b)[1]);
        dy = sign(f & 2, ((*b)[2] << 8) + (*b)[3]);
    }
    return true;
}

// The glyf form of one coordinate difference: its flag bits and, when not implied, its bytes.
void encode_delta(std::int64_t d, std::uint8_t short_bit, std::uint8_t same_bit, std::uint8_t& flags, Bytes& out) {
    // same_bit has two meanings. Without short_bit it says that the coordinate repeats and no
    // bytes follow; with short_bit it is the sign of the single byte. So 0 sets only same_bit, 7
    // sets both, -7 only short_bit, and 300 sets neither and takes two bytes.
    if (d == 0) {
        flags |= same_bit;
    } else if (d >= -255 && d <= 255) {
        flags |= short_bit;
        if (d > 0) flags |= same_bit;
        out.push_back(static_cast<std::uint8_t>(d > 0 ? d : -d));
    } else {
        put_i16(out, d);
    }
}

struct Streams {
    // Each stream has its own cursor, which moves on as glyphs are rebuilt. No glyph records where
    // its data starts, so glyphs must be handled in index order and each must take exactly its
    // share.
    std::array<Stream, stream_count> s;
    std::span<const std::uint8_t> bbox_bitmap;
    std::span<const std::uint8_t> overlap_bitmap;  // empty when absent
};

// Splits the transformed table into views without copying, so data must outlive the result. The
// caller has already checked that data holds header_size bytes, which the unchecked size reads
// rely on.
std::expected<Streams, Error> cut_streams(std::span<const std::uint8_t> data, std::uint16_t option_flags,
                                                std::size_t num_glyphs) {
    Streams st;
    Stream header{data, 8};
    std::array<std::uint32_t, stream_count> sizes{};
    for (auto& size : sizes) size = cff::get_u32(header.data, header.cursor), header.cursor += 4;
    // The streams lie back to back after the header, in the order of their sizes. Taking them one
    // by one means that a size reaching past the end is caught by take_bytes().
    Stream all{data, header_size};
    for (int i = 0; i < stream_count; ++i) {
        const auto piece = take_bytes(all, sizes[static_cast<std::size_t>(i)]);
        if (!piece) return std::unexpected(Error{Fault::glyf_truncated});
        st.s[static_cast<std::size_t>(i)] = Stream{*piece, 0};
    }
    // The overlap bitmap comes after the last stream and has no size in the header. It is one bit
    // per glyph rounded up to whole bytes, so 10 glyphs take 2.
    if (option_flags & 1) {
        const auto overlap = take_bytes(all, (num_glyphs + 7) / 8);
        if (!overlap) return std::unexpected(Error{Fault::glyf_truncated});
        st.overlap_bitmap = *overlap;
    }
    auto& boxes = st.s[bbox];
    // The bitmap opens the box stream and is padded to a multiple of four bytes, so 33 glyphs take
    // 8. Taking it off leaves the cursor at the first stored box, where the glyph functions go on
    // reading.
    const auto bitmap = take_bytes(boxes, 4 * ((num_glyphs + 31) / 32));
    if (!bitmap) return std::unexpected(Error{Fault::boxes_truncated});
    st.bbox_bitmap = *bitmap;
    return st;
}

// Appends one simple glyph to glyf and advances the streams it draws from. On an error glyf may
// hold part of the glyph, and reconstruct_glyf() then drops the whole table.
std::expected<void, Error> rebuild_simple(Streams& st, std::size_t glyph_index, int contours, Bytes& glyf,
                                                std::int16_t& x_min) {
    std::vector<std::uint16_t> end_points(static_cast<std::size_t>(contours));
    // Cannot overflow: at most 32,767 contours of 65,535 points each stay below 2^32.
    std::uint32_t total = 0;
    for (auto& end_point : end_points) {
        auto n = read_255_uint16(st.s[n_points]);
        if (!n) return std::unexpected(n.error());
        total += *n;
        // The streams give points per contour, while glyf wants the index of each contour's last
        // point: counts of 4 and 3 become 3 and 6.
        end_point = static_cast<std::uint16_t>(total - 1);
    }
    // One flag byte per point: a count the flag stream cannot hold is a truncated table, found
    // before anything is allocated for it.
    if (total > st.s[flag].left()) return std::unexpected(Error{Fault::glyf_truncated});
    if (total > 0xFFFF) return std::unexpected(Error{Fault::glyf_invalid});
    std::vector<Point> points(total);
    std::int64_t x = 0, y = 0;
    for (auto& p : points) {
        std::uint8_t f = 0;
        // The result need not be checked, as the flag stream was found above to hold at least
        // total bytes.
        read_u8(st.s[flag], f);
        int dx = 0, dy = 0;
        if (!read_triplet(f, st.s[glyph], dx, dy)) return std::unexpected(Error{Fault::glyf_truncated});
        x += dx;
        y += dy;
        p = {x, y, (f & 0x80) == 0};
    }
    // The length follows the triplets in the glyph stream, while the instruction bytes have a
    // stream of their own. It can be read only after all points, when the cursor has reached it.
    auto instruction_length = read_255_uint16(st.s[glyph]);
    if (!instruction_length) return std::unexpected(instruction_length.error());
    const auto instructions = take_bytes(st.s[instruction], *instruction_length);
    if (!instructions) return std::unexpected(Error{Fault::glyf_truncated});

    std::array<std::int64_t, 4> box{};  // xMin, yMin, xMax, yMax
    // A set bit means that the box is stored. Otherwise it is worked out from all points,
    // off-curve ones included, and stays all zero for a glyph without points.
    if (bit_set(st.bbox_bitmap, glyph_index)) {
        for (auto& v : box) {
            std::int16_t value = 0;
            if (!read_i16(st.s[bbox], value)) return std::unexpected(Error{Fault::glyf_truncated});
            v = value;
        }
    } else if (!points.empty()) {
        box = {points[0].x, points[0].y, points[0].x, points[0].y};
        for (const auto& p : points) {
            box[0] = std::min(box[0], p.x), box[1] = std::min(box[1], p.y);
            box[2] = std::max(box[2], p.x), box[3] = std::max(box[3], p.y);
        }
    }
    // Passed back for reconstruct_hmtx(), which can use it as the glyph's left side bearing.
    x_min = static_cast<std::int16_t>(box[0]);

    put_i16(glyf, contours);
    for (const auto v : box) put_i16(glyf, v);
    for (const auto e : end_points) cff::put_u16(glyf, e);
    cff::put_u16(glyf, *instruction_length);
    glyf.insert(glyf.end(), instructions->begin(), instructions->end());
    // Collected apart, since glyf wants all flags first, then all x bytes, then all y bytes, while
    // the loop handles one point at a time.
    Bytes xs, ys;
    const bool overlap = !st.overlap_bitmap.empty() && bit_set(st.overlap_bitmap, glyph_index);
    // Starts at (0, 0), so the first point is written as its difference from the origin.
    Point previous;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Each point gets its own flag byte; equal flags in a row are not merged into a repeat
        // count, so the table may be longer than the source's.
        std::uint8_t f = points[i].on_curve ? on_curve_point : 0;
        // Only the first flag of a glyph carries the overlap mark.
        if (i == 0 && overlap) f |= overlap_simple;
        encode_delta(points[i].x - previous.x, x_short_vector, x_is_same_or_positive, f, xs);
        encode_delta(points[i].y - previous.y, y_short_vector, y_is_same_or_positive, f, ys);
        glyf.push_back(f);
        previous = points[i];
    }
    glyf.insert(glyf.end(), xs.begin(), xs.end());
    glyf.insert(glyf.end(), ys.begin(), ys.end());
    return {};
}

// Appends one composite glyph. Its component records are already in glyf form and are copied
// unchanged; they are parsed only to find where they end.
std::expected<void, Error> rebuild_composite(Streams& st, Bytes& glyf, std::int16_t& x_min) {
    // The box is read from the stream, as there are no points here to work it out from.
    const auto box = take_bytes(st.s[bbox], 8);
    if (!box) return std::unexpected(Error{Fault::glyf_truncated});
    x_min = static_cast<std::int16_t>(cff::get_u16(*box, 0));
    put_i16(glyf, -1);
    glyf.insert(glyf.end(), box->begin(), box->end());
    bool has_instructions = false;
    // The starting value only gets the loop going. Each round overwrites flags with those of the
    // component just read, and the loop ends after the first one that announces no successor.
    for (std::uint16_t flags = more_components; flags & more_components;) {
        Stream& c = st.s[composite];
        const std::size_t start = c.cursor;
        std::uint16_t glyph_id = 0;
        if (!read_u16(c, flags) || !read_u16(c, glyph_id)) return std::unexpected(Error{Fault::glyf_truncated});
        // Bytes after the flags and glyph id: two arguments of one or two bytes each, then 2, 4 or
        // 8 bytes of scale. Word arguments with a two-by-two matrix give 4 + 8 = 12, a record of
        // 16 bytes in all.
        std::size_t rest = flags & arg_1_and_2_are_words ? 4 : 2;
        if (flags & we_have_a_scale) rest += 2;
        else if (flags & we_have_an_x_and_y_scale) rest += 4;
        else if (flags & we_have_a_two_by_two) rest += 8;
        if (!take_bytes(c, rest)) return std::unexpected(Error{Fault::glyf_truncated});
        glyf.insert(glyf.end(), c.data.begin() + static_cast<std::ptrdiff_t>(start),
                    c.data.begin() + static_cast<std::ptrdiff_t>(c.cursor));
        if (flags & we_have_instructions) has_instructions = true;
    }
    // Instructions belong to the glyph as a whole and are read once, after the last component,
    // even if several components set the bit.
    if (has_instructions) {
        auto length = read_255_uint16(st.s[glyph]);
        if (!length) return std::unexpected(length.error());
        const auto instructions = take_bytes(st.s[instruction], *length);
        if (!instructions) return std::unexpected(Error{Fault::glyf_truncated});
        cff::put_u16(glyf, *length);
        glyf.insert(glyf.end(), instructions->begin(), instructions->end());
    }
    return {};
}

}  // namespace

// The check against left() comes first, so a huge count is refused without any addition that could
// wrap. On failure the cursor stays put; a count of 0 succeeds with an empty span.
std::optional<std::span<const std::uint8_t>> take_bytes(Stream& stream, std::size_t count) {
    if (count > stream.left()) return std::nullopt;
    const auto piece = stream.data.subspan(stream.cursor, count);
    stream.cursor += count;
    return piece;
}

// Seven bits per byte, highest group first, with the top bit set on all but the last byte: 0x82
// 0x2C gives (2 << 7) + 44 = 300.
std::expected<std::uint32_t, Error> read_uint_base128(Stream& stream) {
    std::uint32_t value = 0;
    for (int i = 0; i < 5; ++i) {
        std::uint8_t b = 0;
        if (!read_u8(stream, b)) return std::unexpected(Error{Fault::base128_truncated});
        // The format has a single spelling per number: no leading zero group, nothing past 32 bits.
        if (i == 0 && b == 0x80) return std::unexpected(Error{Fault::base128_invalid});
        // The next shift would push out the top seven bits, so they have to be clear beforehand.
        if (value & 0xFE000000u) return std::unexpected(Error{Fault::base128_invalid});
        value = (value << 7) | (b & 0x7Fu);
        if ((b & 0x80) == 0) return value;
    }
    return std::unexpected(Error{Fault::base128_too_long});
}

// Codes below 253 are the value itself, and 253 announces a full 16-bit number. 255 adds the next
// byte to 253 and 254 adds it to 506, so 506 to 508 can be spelled either way and both are
// accepted.
std::expected<std::uint16_t, Error> read_255_uint16(Stream& stream) {
    std::uint8_t code = 0;
    if (!read_u8(stream, code)) return std::unexpected(Error{Fault::woff2_stream_truncated});
    if (code < 253) return code;
    if (code == 253) {
        std::uint16_t v = 0;
        if (!read_u16(stream, v)) return std::unexpected(Error{Fault::woff2_stream_truncated});
        return v;
    }
    std::uint8_t next = 0;
    if (!read_u8(stream, next)) return std::unexpected(Error{Fault::woff2_stream_truncated});
    return static_cast<std::uint16_t>((code == 254 ? 506 : 253) + next);
}

void write_uint_base128(Bytes& out, std::uint32_t value) {
    // Finds the smallest number of groups, at least one, so 0 is a single zero byte and no leading
    // 0x80 arises, which read_uint_base128() would refuse. The limit of 5 also keeps the shift
    // below 32 bits.
    int groups = 1;
    while (groups < 5 && (value >> (7 * groups)) != 0) ++groups;
    for (int g = groups - 1; g >= 0; --g) {
        const auto bits = static_cast<std::uint8_t>((value >> (7 * g)) & 0x7F);
        out.push_back(g > 0 ? static_cast<std::uint8_t>(bits | 0x80) : bits);
    }
}

// Picks the shortest form for each value: 252 takes one byte, 500 becomes 255 247, 506 becomes 254
// 0, and from 762 on it is 253 and two bytes.
void write_255_uint16(Bytes& out, std::uint16_t value) {
    if (value < 253) {
        out.push_back(static_cast<std::uint8_t>(value));
    } else if (value < 506) {
        out.push_back(255);
        out.push_back(static_cast<std::uint8_t>(value - 253));
    } else if (value < 762) {
        out.push_back(254);
        out.push_back(static_cast<std::uint8_t>(value - 506));
    } else {
        out.push_back(253);
        cff::put_u16(out, value);
    }
}

// Rebuilds the glyphs in index order, giving glyf, a loca of 32-bit offsets and one x_min per
// glyph. The size check at the top is what allows the header reads here and in cut_streams().
std::expected<RebuiltGlyf, Error> reconstruct_glyf(std::span<const std::uint8_t> transformed) {
    if (transformed.size() < header_size) return std::unexpected(Error{Fault::glyf_truncated});
    const std::uint16_t option_flags = cff::get_u16(transformed, 2);
    const std::size_t num_glyphs = cff::get_u16(transformed, 4);
    auto streams = cut_streams(transformed, option_flags, num_glyphs);
    if (!streams) return std::unexpected(streams.error());

    RebuiltGlyf out;
    out.loca.reserve(4 * (num_glyphs + 1));
    out.x_min.reserve(num_glyphs);
    for (std::size_t i = 0; i < num_glyphs; ++i) {
        // The offset is noted before the glyph is added. A glyph with 0 contours adds nothing and
        // so shares its offset with the next one, which is how loca marks an empty glyph.
        cff::put_u32(out.loca, static_cast<std::uint32_t>(out.glyf.size()));
        std::int16_t contours = 0;
        if (!read_i16(streams->s[n_contour], contours)) return std::unexpected(Error{Fault::glyf_truncated});
        std::int16_t x_min = 0;
        if (contours > 0) {
            if (auto done = rebuild_simple(*streams, i, contours, out.glyf, x_min); !done)
                return std::unexpected(done.error());
        } else if (contours < 0) {
            if (auto done = rebuild_composite(*streams, out.glyf, x_min); !done) return std::unexpected(done.error());
        }
        out.x_min.push_back(x_min);
        // Every glyph starts at a multiple of four. A first glyph of 30 bytes followed by an empty
        // one gives the offsets 0, 32 and 32.
        cff::pad4(out.glyf);
        // loca offsets are u32; a table past the unpacking limit is a hostile file anyway.
        if (out.glyf.size() > max_unpacked_size) return std::unexpected(Error{Fault::glyf_too_large});
    }
    // One offset beyond the last glyph, as a glyph's length is the distance to the next offset.
    cff::put_u32(out.loca, static_cast<std::uint32_t>(out.glyf.size()));
    return out;
}

// Restores hmtx from a flags byte, the advances and those left side bearings that were stored.
// x_min comes from reconstruct_glyf() and is empty when glyf was not transformed.
std::expected<Bytes, Error> reconstruct_hmtx(std::span<const std::uint8_t> transformed,
                                                   std::uint16_t number_of_h_metrics, std::uint16_t num_glyphs,
                                                   std::span<const std::int16_t> x_min) {
    Stream s{transformed, 0};
    std::uint8_t flags = 0;
    if (!read_u8(s, flags)) return std::unexpected(Error{Fault::glyf_truncated});
    std::vector<std::uint16_t> advances(number_of_h_metrics);
    for (auto& a : advances)
        if (!read_u16(s, a)) return std::unexpected(Error{Fault::glyf_truncated});
    const std::size_t glyphs_with_lsb = std::max<std::size_t>(num_glyphs, number_of_h_metrics);
    std::vector<std::int16_t> lsb(glyphs_with_lsb);
    for (std::size_t i = 0; i < glyphs_with_lsb; ++i) {
        // Bit 0 covers the glyphs that have their own advance and bit 1 the ones after them. A set
        // bit means that the bearings are absent from the stream and taken from x_min, so nothing
        // may be read for them.
        const bool derived = i < number_of_h_metrics ? (flags & 1) : (flags & 2);
        if (derived) lsb[i] = i < x_min.size() ? x_min[i] : 0;
        else if (!read_i16(s, lsb[i])) return std::unexpected(Error{Fault::glyf_truncated});
    }
    Bytes out;
    out.reserve(4 * std::size_t{num_glyphs});
    for (std::size_t i = 0; i < num_glyphs; ++i) {
        // Advance and bearing alternate for the first number_of_h_metrics glyphs, and the rest
        // have a bearing only: 5 glyphs with 3 metrics give 3 * 4 + 2 * 2 = 16 bytes.
        if (i < number_of_h_metrics) cff::put_u16(out, advances[i]);
        put_i16(out, lsb[i]);
    }
    return out;
}

}  // namespace quillery::woff
