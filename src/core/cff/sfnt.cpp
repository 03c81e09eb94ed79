// Table directory reader and writer of the sfnt container.
#include <algorithm>

#include "core/cff/cff.h"

namespace quillery::cff {

namespace {

constexpr std::size_t header_size = 12;
constexpr std::size_t record_size = 16;
// Byte position, inside the "head" table, of the 32-bit field that balances the checksum of the
// whole file. It is a multiple of 4, so the field is exactly one word of the table's sum;
// build_sfnt relies on this when it subtracts the field.
constexpr std::size_t head_adjustment_offset = 8;
constexpr std::uint32_t checksum_magic = 0xB1B0AFBA;
constexpr Tag head_tag = make_tag("head");

// Length of the valid UTF-8 sequence at `at`, or 0 with `bad` set to the length of the maximal
// invalid subpart (at least 1), the way lossy decoders replace it by one U+FFFD.
std::size_t utf8_sequence(std::span<const std::uint8_t> s, std::size_t at, std::size_t& bad) {
    // `at` must be below s.size(); utf8_text keeps to this by testing the position before each
    // call.
    const std::uint8_t b0 = s[at];
    if (b0 < 0x80) return 1;
    std::size_t need = 0;
    // These bounds apply to the second byte alone; later ones take the full 80 to BF range. The
    // narrowed cases refuse overlong forms (E0 below A0, F0 below 90), surrogates (ED above 9F)
    // and values past U+10FFFF (F4 above 8F).
    std::uint8_t lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) need = 1;
    else if (b0 == 0xE0) need = 2, lo = 0xA0;
    else if (b0 >= 0xE1 && b0 <= 0xEC) need = 2;
    else if (b0 == 0xED) need = 2, hi = 0x9F;
    else if (b0 >= 0xEE && b0 <= 0xEF) need = 2;
    else if (b0 == 0xF0) need = 3, lo = 0x90;
    else if (b0 >= 0xF1 && b0 <= 0xF3) need = 3;
    else if (b0 == 0xF4) need = 3, hi = 0x8F;
    else {
        // Stray continuation bytes, C0, C1 and F5 upwards cannot start a sequence, so just this
        // one byte is consumed.
        bad = 1;
        return 0;
    }
    std::size_t i = 1;
    for (; i <= need; ++i) {
        if (at + i >= s.size()) break;
        const std::uint8_t b = s[at + i];
        const std::uint8_t l = i == 1 ? lo : 0x80, h = i == 1 ? hi : 0xBF;
        if (b < l || b > h) break;
    }
    // The loop reaches need + 1 only when each continuation byte was present and in range.
    // Otherwise i counts the lead byte and the bytes accepted before the break: E2 82 41 gives bad
    // = 2, and 41 is then decoded as a character of its own.
    if (i == need + 1) return i;
    bad = i;
    return 0;
}

}  // namespace

std::string tag_text(const Tag& tag) { return utf8_text(std::span<const std::uint8_t>(tag)); }

std::string utf8_text(std::span<const std::uint8_t> s) {
    std::string out;
    // Either branch moves forward by at least one byte, so the loop ends on any input.
    for (std::size_t at = 0; at < s.size();) {
        std::size_t bad = 0;
        const std::size_t n = utf8_sequence(s, at, bad);
        if (n > 0) {
            out.append(reinterpret_cast<const char*>(s.data() + at), n);
            at += n;
        } else {
            out += "\xEF\xBF\xBD";
            at += bad;
        }
    }
    return out;
}

std::uint32_t table_checksum(std::span<const std::uint8_t> bytes) {
    std::uint32_t sum = 0;
    const std::size_t whole = bytes.size() / 4 * 4;
    for (std::size_t i = 0; i < whole; i += 4) sum += get_u32(bytes, i);
    // One to three leftover bytes count as a word filled with zeros at its low end: 01 02 03 adds
    // 0x01020300. The sum of the unpadded bytes thus equals the sum of the table once padded in
    // the file. Additions wrap modulo 2^32.
    if (whole < bytes.size()) {
        std::uint32_t last = 0;
        for (std::size_t i = whole; i < whole + 4; ++i)
            last = (last << 8) | (i < bytes.size() ? bytes[i] : 0u);
        sum += last;
    }
    return sum;
}

std::expected<SfntFont, lang::Text> parse_sfnt(std::span<const std::uint8_t> font) {
    if (font.size() < header_size) return std::unexpected(lang::Text::as_written("fonte trop courte"));
    SfntFont result;
    result.sfnt_version = get_u32(font, 0);
    const std::size_t num_tables = get_u16(font, 4);
    // The size test above keeps this subtraction from going below zero. The result also caps the
    // reserve, so a short file announcing 65535 tables allocates only for the records it can hold.
    const std::size_t records_that_fit = (font.size() - header_size) / record_size;
    result.tables.reserve(std::min(num_tables, records_that_fit));
    for (std::size_t i = 0; i < num_tables; ++i) {
        if (i == records_that_fit) return std::unexpected(lang::Text::as_written("répertoire des tables tronqué"));
        const std::size_t record = header_size + record_size * i;
        SfntTable table;
        std::copy_n(font.begin() + static_cast<std::ptrdiff_t>(record), 4, table.tag.begin());
        // Both values are widened to 64 bits so that their sum cannot wrap: 0xFFFFFFF0 + 0x20
        // stays above any 32-bit size and is refused. The record's checksum, at record + 4, is not
        // read.
        const std::uint64_t offset = get_u32(font, record + 8);
        const std::uint64_t length = get_u32(font, record + 12);
        if (offset + length > font.size())
            return std::unexpected(lang::Text::as_written("table " + tag_text(table.tag) + " hors du fichier"));
        const auto first = font.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
        // Each table gets its own copy of its bytes, so the result does not depend on `font`
        // staying alive.
        table.bytes.assign(first.begin(), first.end());
        result.tables.push_back(std::move(table));
    }
    return result;
}

Bytes build_sfnt(std::uint32_t sfnt_version, std::vector<SfntTable> tables) {
    std::stable_sort(tables.begin(), tables.end(),
                     [](const SfntTable& a, const SfntTable& b) { return tag_number(a.tag) < tag_number(b.tag); });
    // numTables is a u16; callers never come near it, and cutting keeps the directory consistent.
    if (tables.size() > 0xFFFF) tables.resize(0xFFFF);
    const auto num_tables = static_cast<std::uint16_t>(tables.size());
    // Finds the largest power of two not above num_tables, and its exponent, for the directory's
    // binary search fields. Nine tables give power 8, log2 3, search range 128 and a last field of
    // 144 - 128 = 16. With no tables all three fields are 0.
    std::uint16_t power = 1, log2 = 0;
    while (num_tables > 0 && power * 2u <= num_tables) power = static_cast<std::uint16_t>(power * 2), ++log2;
    const std::uint16_t search_range = num_tables == 0 ? 0 : static_cast<std::uint16_t>(16 * power);

    std::size_t total = header_size + record_size * tables.size();
    for (const auto& t : tables) total += (t.bytes.size() + 3) / 4 * 4;
    Bytes out;
    out.reserve(total);
    put_u32(out, sfnt_version);
    put_u16(out, num_tables);
    put_u16(out, search_range);
    put_u16(out, log2);
    put_u16(out, static_cast<std::uint16_t>(16 * num_tables - search_range));

    std::size_t head_at = SIZE_MAX;
    // Table data starts right after the directory. The offsets written below round each length up
    // to a multiple of 4 (5 bytes take 8), which must match the pad4 calls in the loop that writes
    // the data, while the recorded length stays unpadded.
    std::size_t offset = header_size + record_size * tables.size();
    for (const auto& t : tables) {
        const bool is_head = t.tag == head_tag && t.bytes.size() >= head_adjustment_offset + 4;
        std::uint32_t sum = table_checksum(t.bytes);
        // The "head" checksum is recorded as if its adjustment field were zero, so filling that
        // field at the end does not invalidate the directory entry. The subtraction wraps like the
        // sum itself.
        if (is_head) sum -= get_u32(t.bytes, head_adjustment_offset);
        out.insert(out.end(), t.tag.begin(), t.tag.end());
        put_u32(out, sum);
        put_u32(out, static_cast<std::uint32_t>(offset));
        put_u32(out, static_cast<std::uint32_t>(t.bytes.size()));
        offset += (t.bytes.size() + 3) / 4 * 4;
    }
    for (const auto& t : tables) {
        if (head_at == SIZE_MAX && t.tag == head_tag && t.bytes.size() >= head_adjustment_offset + 4)
            head_at = out.size();
        out.insert(out.end(), t.bytes.begin(), t.bytes.end());
        pad4(out);
    }
    if (head_at != SIZE_MAX) {
        // The field still holds the value that came with the table, so it is cleared before the
        // whole file is summed. Writing the difference afterwards makes the file's total equal
        // checksum_magic; this has to be the last change to `out`.
        set_u32(out, head_at + head_adjustment_offset, 0);
        set_u32(out, head_at + head_adjustment_offset, checksum_magic - table_checksum(out));
    }
    return out;
}

}  // namespace quillery::cff
