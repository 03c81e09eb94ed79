// WOFF2's glyf transform for the packer: glyphs split into seven streams that compress far
// better than the glyf table itself. Every glyph is parsed with bounds checks; anything the
// reconstruction could not give back makes the packer store the table untransformed instead.
#include <algorithm>
#include <array>

#include "core/woff/glyf_format.h"
#include "core/woff/woff.h"

namespace quillery::woff {

namespace {

using namespace glyf_format;

// The output of all glyphs together. The streams in s are appended to glyph by glyph, so a glyph
// is found again only by reading them in order. The bitmaps hold one bit per glyph instead and
// need their full size before the first glyph, since set_bit does not grow them.
struct Out {
    std::array<Bytes, stream_count> s;
    std::vector<std::uint8_t> bbox_bitmap;
    std::vector<std::uint8_t> overlap_bitmap;
    bool any_overlap = false;
};

// v is written only when both bytes are there; on false the callers give up on the glyph.
bool u16_at(Stream& st, std::uint16_t& v) {
    const auto b = take_bytes(st, 2);
    if (!b) return false;
    v = cff::get_u16(*b, 0);
    return true;
}

void set_bit(std::vector<std::uint8_t>& bitmap, std::size_t i) {
    // Bits run from the top of each byte down: glyph 10 sets 0x20 in byte 1.
    bitmap[i / 8] = static_cast<std::uint8_t>(bitmap[i / 8] | (0x80 >> (i % 8)));
}

// The triplet encoding of one point, the inverse of the reconstruction's table.
void write_triplet(bool on_curve, std::int64_t dx, std::int64_t dy, Bytes& flags, Bytes& glyph_stream) {
    const int base = on_curve ? 0 : 128;
    // A delta comes from one unsigned byte or one signed 16-bit value, so its magnitude is at most
    // 32768 and fits the two bytes of the widest form.
    const auto ax = static_cast<int>(dx < 0 ? -dx : dx);
    const auto ay = static_cast<int>(dy < 0 ? -dy : dy);
    const int xy_sign = (dx < 0 ? 0 : 1) + (dy < 0 ? 0 : 2);
    const auto push = [&](int f, std::initializer_list<int> bytes) {
        flags.push_back(static_cast<std::uint8_t>(base + f));
        for (const int b : bytes) glyph_stream.push_back(static_cast<std::uint8_t>(b));
    };
    // The first form that fits wins, from one data byte up to four. The zero cases have to come
    // first: the forms for magnitudes below 65 and 769 store ax - 1 and ay - 1, which have no room
    // for a zero.
    if (dx == 0 && ay < 1280) {
        // For dy = 300, 0x12C splits into (0x100 >> 7) + 1 = 3 in the flag and 0x2C in the data
        // byte.
        push(((ay & 0xF00) >> 7) + (dy < 0 ? 0 : 1), {ay & 0xFF});
    } else if (dy == 0 && ax < 1280) {
        push(10 + ((ax & 0xF00) >> 7) + (dx < 0 ? 0 : 1), {ax & 0xFF});
    } else if (ax < 65 && ay < 65) {
        // For dx = 20, dy = -5 the stored values are 0x13 and 0x04: the flag is 20 + 16 + 0 + 1 =
        // 37 and the data byte 0x34.
        push(20 + ((ax - 1) & 0x30) + (((ay - 1) & 0x30) >> 2) + xy_sign, {(((ax - 1) & 0x0F) << 4) | ((ay - 1) & 0x0F)});
    } else if (ax < 769 && ay < 769) {
        push(84 + 12 * (((ax - 1) & 0x300) >> 8) + (((ay - 1) & 0x300) >> 6) + xy_sign, {(ax - 1) & 0xFF, (ay - 1) & 0xFF});
    } else if (ax < 4096 && ay < 4096) {
        push(120 + xy_sign, {ax >> 4, ((ax & 0x0F) << 4) | (ay >> 8), ay & 0xFF});
    } else {
        push(124 + xy_sign, {ax >> 8, ax & 0xFF, ay >> 8, ay & 0xFF});
    }
}

// Reads one coordinate list of a simple glyph from its flags.
bool read_coordinates(Stream& st, const std::vector<std::uint8_t>& flags, std::uint8_t short_bit, std::uint8_t same_bit,
                      std::vector<std::int64_t>& deltas) {
    for (std::size_t i = 0; i < flags.size(); ++i) {
        const std::uint8_t f = flags[i];
        // same_bit has two meanings. With short_bit it is the sign of a one-byte delta; without
        // it, it says the coordinate does not change, and the zero the caller filled in stays.
        if (f & short_bit) {
            const auto b = take_bytes(st, 1);
            if (!b) return false;
            deltas[i] = (f & same_bit) ? (*b)[0] : -std::int64_t{(*b)[0]};
        } else if (!(f & same_bit)) {
            std::uint16_t v = 0;
            if (!u16_at(st, v)) return false;
            deltas[i] = static_cast<std::int16_t>(v);
        }
    }
    return true;
}

bool transform_simple(std::span<const std::uint8_t> g, int contours, std::size_t index, Out& out) {
    // Parsing starts behind the ten header bytes, the contour count and the box; transform_glyph
    // has checked that they exist.
    Stream st{g, 10};
    std::vector<std::uint16_t> end_points(static_cast<std::size_t>(contours));
    for (auto& e : end_points)
        if (!u16_at(st, e)) return false;
    std::uint16_t instruction_length = 0;
    if (!u16_at(st, instruction_length)) return false;
    const auto instructions = take_bytes(st, instruction_length);
    if (!instructions) return false;

    // The caller passes at least one contour, so back() is valid. Whether the end points ascend is
    // checked further down, before any count is written from them.
    const std::size_t total = std::size_t{end_points.back()} + 1;
    std::vector<std::uint8_t> flags;
    flags.reserve(total);
    while (flags.size() < total) {
        const auto f = take_bytes(st, 1);
        if (!f) return false;
        std::size_t repeat = 0;
        if ((*f)[0] & repeat_flag) {
            const auto r = take_bytes(st, 1);
            if (!r) return false;
            repeat = (*r)[0];
        }
        // A run may not pass the last point: with 5 points, 3 flags read and a repeat of 2, 3 + 1
        // + 2 = 6 is refused.
        if (flags.size() + 1 + repeat > total) return false;
        flags.insert(flags.end(), 1 + repeat, (*f)[0]);
    }
    std::vector<std::int64_t> dxs(total), dys(total);
    if (!read_coordinates(st, flags, x_short_vector, x_is_same_or_positive, dxs) ||
        !read_coordinates(st, flags, y_short_vector, y_is_same_or_positive, dys))
        return false;

    out.s[n_contour].push_back(static_cast<std::uint8_t>(contours >> 8));
    out.s[n_contour].push_back(static_cast<std::uint8_t>(contours));
    // Starting at -1 turns end points into counts: ends 3 and 7 give 4 and 4. Equal ends give an
    // empty contour, and a first end of 0xFFFF is refused because its count of 65536 does not fit
    // 16 bits.
    int previous_end = -1;
    for (const auto e : end_points) {
        if (e < previous_end || e - previous_end > 0xFFFF) return false;
        write_255_uint16(out.s[n_points], static_cast<std::uint16_t>(e - previous_end));
        previous_end = e;
    }
    std::array<std::int64_t, 4> box{};
    std::int64_t x = 0, y = 0;
    for (std::size_t i = 0; i < total; ++i) {
        x += dxs[i];
        y += dys[i];
        // The first point seeds the box; otherwise the zeros it starts with would pull the origin
        // into it.
        if (i == 0) box = {x, y, x, y};
        box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
        write_triplet(flags[i] & on_curve_point, dxs[i], dys[i], out.s[flag], out.s[glyph]);
    }
    if (flags[0] & overlap_simple) set_bit(out.overlap_bitmap, index), out.any_overlap = true;
    // The length follows the glyph's triplets in the same stream, while the instruction bytes go
    // to a stream of their own.
    write_255_uint16(out.s[glyph], instruction_length);
    out.s[instruction].insert(out.s[instruction].end(), instructions->begin(), instructions->end());

    // The box is stored only if the header differs from the one computed over all points,
    // off-curve ones included; a clear bit means it can be computed again.
    bool same_box = true;
    for (int k = 0; k < 4; ++k)
        same_box = same_box && box[static_cast<std::size_t>(k)] == static_cast<std::int16_t>(cff::get_u16(g, 2 + 2 * static_cast<std::size_t>(k)));
    if (!same_box) {
        set_bit(out.bbox_bitmap, index);
        out.s[bbox].insert(out.s[bbox].end(), g.begin() + 2, g.begin() + 10);
    }
    return true;
}

bool transform_composite(std::span<const std::uint8_t> g, std::size_t index, Out& out) {
    Stream st{g, 10};
    bool has_instructions = false;
    Bytes components;
    // The starting value only lets the loop in; from then on each component's own flags decide
    // whether another follows.
    for (std::uint16_t flags = more_components; flags & more_components;) {
        const std::size_t start = st.cursor;
        std::uint16_t glyph_id = 0;
        if (!u16_at(st, flags) || !u16_at(st, glyph_id)) return false;
        std::size_t rest = flags & arg_1_and_2_are_words ? 4 : 2;
        if (flags & we_have_a_scale) rest += 2;
        else if (flags & we_have_an_x_and_y_scale) rest += 4;
        else if (flags & we_have_a_two_by_two) rest += 8;
        if (!take_bytes(st, rest)) return false;
        // The record is copied as it stands, from its flags to the end of its scale, once
        // take_bytes has moved the cursor past it.
        components.insert(components.end(), g.begin() + static_cast<std::ptrdiff_t>(start),
                          g.begin() + static_cast<std::ptrdiff_t>(st.cursor));
        if (flags & we_have_instructions) has_instructions = true;
    }
    std::optional<std::span<const std::uint8_t>> instructions;
    std::uint16_t instruction_length = 0;
    if (has_instructions) {
        if (!u16_at(st, instruction_length)) return false;
        instructions = take_bytes(st, instruction_length);
        if (!instructions) return false;
    }
    out.s[n_contour].push_back(0xFF);
    out.s[n_contour].push_back(0xFF);
    // A composite has no points here to compute a box from, so its header box is stored without a
    // comparison.
    set_bit(out.bbox_bitmap, index);
    out.s[bbox].insert(out.s[bbox].end(), g.begin() + 2, g.begin() + 10);
    out.s[composite].insert(out.s[composite].end(), components.begin(), components.end());
    if (has_instructions) {
        write_255_uint16(out.s[glyph], instruction_length);
        out.s[instruction].insert(out.s[instruction].end(), instructions->begin(), instructions->end());
    }
    return true;
}

// False stops the whole table, not just this glyph: out may already hold part of it.
bool transform_glyph(std::span<const std::uint8_t> g, std::size_t index, Out& out) {
    const auto empty = [&] {
        out.s[n_contour].push_back(0);
        out.s[n_contour].push_back(0);
        return true;
    };
    if (g.empty()) return empty();
    if (g.size() < 10) return false;
    const auto contours = static_cast<std::int16_t>(cff::get_u16(g, 0));
    if (contours > 0) return transform_simple(g, contours, index, out);
    if (contours < 0) return transform_composite(g, index, out);
    // No contours: only a glyph without instructions comes back the same as an empty one.
    return g.size() < 12 || cff::get_u16(g, 10) == 0 ? empty() : false;
}

}  // namespace

std::optional<Bytes> transform_glyf(std::span<const std::uint8_t> glyf, std::span<const std::uint8_t> loca,
                                     std::uint16_t index_format) {
    const std::size_t entry = index_format == 0 ? 2 : 4;
    // The second test protects the subtraction below: an empty loca has remainder 0, and 0 - 1
    // would wrap around.
    if (loca.size() % entry != 0 || loca.size() < entry) return std::nullopt;
    const std::size_t num_glyphs = loca.size() / entry - 1;
    if (num_glyphs > 0xFFFF) return std::nullopt;
    const auto offset = [&](std::size_t i) -> std::size_t {
        return entry == 2 ? std::size_t{cff::get_u16(loca, 2 * i)} * 2 : cff::get_u32(loca, 4 * i);
    };

    Out out;
    // The two bitmaps round differently, to four bytes here and to one byte below: 33 glyphs take
    // 8 and 5 bytes.
    out.bbox_bitmap.assign(4 * ((num_glyphs + 31) / 32), 0);
    out.overlap_bitmap.assign((num_glyphs + 7) / 8, 0);
    for (std::size_t i = 0; i < num_glyphs; ++i) {
        const std::size_t start = offset(i), end = offset(i + 1);
        // subspan needs a range inside glyf, and loca is input that may run backwards or past the
        // end.
        if (start > end || end > glyf.size()) return std::nullopt;
        if (!transform_glyph(glyf.subspan(start, end - start), i, out)) return std::nullopt;
    }

    Bytes result;
    cff::put_u16(result, 0);
    cff::put_u16(result, out.any_overlap ? 1 : 0);
    cff::put_u16(result, static_cast<std::uint16_t>(num_glyphs));
    cff::put_u16(result, 1);
    for (int i = 0; i < stream_count; ++i) {
        std::size_t size = out.s[static_cast<std::size_t>(i)].size();
        // The bbox bitmap is counted in its stream's size and written ahead of the boxes. The
        // overlap bitmap has no size entry; the flag in the header announces it at the very end.
        if (i == bbox) size += out.bbox_bitmap.size();
        cff::put_u32(result, static_cast<std::uint32_t>(size));
    }
    for (int i = 0; i < stream_count; ++i) {
        if (i == bbox) result.insert(result.end(), out.bbox_bitmap.begin(), out.bbox_bitmap.end());
        const Bytes& s = out.s[static_cast<std::size_t>(i)];
        result.insert(result.end(), s.begin(), s.end());
    }
    if (out.any_overlap) result.insert(result.end(), out.overlap_bitmap.begin(), out.overlap_bitmap.end());
    return result;
}

}  // namespace quillery::woff
