// The tables' structures checked against their bytes: each table is walked from its header
// through the records, subtables and arrays its header declares, and the first one that does
// not fit is named with the byte of the file at which it begins.
#include <algorithm>
#include <functional>
#include <optional>
#include <type_traits>
#include <unordered_set>

#include <fmt/format.h>

#include "core/sfnt/bounds.h"
#include "core/sfnt/sfnt.h"

namespace quillery::sfnt {

namespace {

using Span = std::span<const std::uint8_t>;
using cff::make_tag;

// One table's walk. Every read is checked; `need` records the first structure that does not
// fit and makes every later check fail, so that a walk stops at its first failure. The work of
// a walk is bounded by a multiple of the table's size: a table whose offsets point many times
// at the same bytes is walked until that budget runs out, and is then taken as it is.
class Walk {
public:
    // `start` is the table's offset in the file and is added to each failing position, so the walk
    // itself works in offsets from the table's first byte.
    Walk(Span table, std::uint64_t start, std::string tag) : t_(table), start_(start), tag_(std::move(tag)) {
        // The constant keeps short tables from running out early: 100 bytes give 16 * 100 + 4096 =
        // 5696 steps.
        budget_ = 16 * static_cast<std::uint64_t>(t_.size()) + 4096;
    }

    std::size_t size() const { return t_.size(); }
    bool failed() const { return failure_.has_value(); }
    // False once the table is known to be damaged or the budget is spent: stop walking.
    bool going() { return !failure_ && budget_ > 0; }
    // Stops at zero rather than subtracting past it: the budget is unsigned, and a wrapped value
    // would let the walk go on almost without end.
    void spend(std::uint64_t steps) { budget_ = steps >= budget_ ? 0 : budget_ - steps; }

    // Written as a subtraction so that a huge `n` cannot wrap the sum `at + n`; testing `at` first
    // keeps the subtraction itself from wrapping. In a table of 10 bytes, 2 bytes at 8 fit and 0
    // bytes at 10 fit, but 0 bytes at 11 do not.
    bool fits(std::uint64_t at, std::uint64_t n) const { return at <= t_.size() && t_.size() - at >= n; }
    // The `n` bytes of the structure at `at` fit; otherwise that structure is the failure.
    bool need(std::uint64_t at, std::uint64_t n, std::string_view french, std::string_view english) {
        // The first failure is kept: later calls neither replace it nor test anything.
        if (failure_) return false;
        // A spent budget does not make the check fail. It only turns `going` false, so loops must
        // ask `going` themselves.
        spend(1);
        if (fits(at, n)) return true;
        // The byte reported is where the structure begins, not the first byte missing from it.
        failure_ = TableBounds{tag_, std::string(french), std::string(english), start_ + at};
        return false;
    }
    bool need(std::uint64_t at, std::uint64_t n, std::string_view both) { return need(at, n, both, both); }

    // The readers give 0 for a value that is not wholly inside the table, so a field can be read
    // without a check before it; a caller that must tell a real 0 from a missing value calls
    // `need` first.
    std::uint8_t u8(std::uint64_t at) const { return fits(at, 1) ? t_[at] : 0; }
    std::uint16_t u16(std::uint64_t at) const { return fits(at, 2) ? cff::get_u16(t_, at) : 0; }
    std::int16_t i16(std::uint64_t at) const { return static_cast<std::int16_t>(u16(at)); }
    std::uint32_t u32(std::uint64_t at) const { return fits(at, 4) ? cff::get_u32(t_, at) : 0; }

    // Empty both when the whole walk fitted and when the budget ran out before a failure was
    // found.
    std::optional<TableBounds> result() const { return failure_; }

private:
    Span t_;
    // Offset of the table's first byte in the file.
    std::uint64_t start_;
    std::string tag_;
    std::uint64_t budget_;
    // Set at most once, by `need`; its presence is what `failed` and `going` test.
    std::optional<TableBounds> failure_;
};

// "subtable 1 format 4" in both languages from a pattern of each.
struct Where {
    std::string french, english;
};
// One argument list serves both patterns, so the French and English texts must take the same
// values in the same order, or number their placeholders.
template <typename... A>
Where where(fmt::format_string<A...> french, fmt::format_string<A...> english, A&&... args) {
    // The arguments are passed as they are, not forwarded, because they are used twice: a
    // moved-from string would leave the English text empty.
    return {fmt::format(french, args...), fmt::format(english, args...)};
}
bool need(Walk& w, std::uint64_t at, std::uint64_t n, const Where& what) { return w.need(at, n, what.french, what.english); }
// The same with the place made only when the structure does not fit: per glyph, formatting
// its name in both languages costs more than the check itself.
template <typename MakeWhere>
    requires std::is_invocable_r_v<Where, MakeWhere>
bool need(Walk& w, std::uint64_t at, std::uint64_t n, MakeWhere&& what) {
    // Needed before `fits`, which knows nothing of an earlier failure; without it a structure that
    // fits would return true on a failed walk.
    if (w.failed()) return false;
    if (w.fits(at, n)) {
        w.spend(1);
        return true;
    }
    // Reached only when the structure does not fit, so `place` is made at most once in a walk and
    // the call below is bound to record it.
    const Where place = what();
    return w.need(at, n, place.french, place.english);
}

// ---- cmap ----

void check_cmap(Walk& w) {
    if (!w.need(0, 4, "en-tête", "header")) return;
    const std::uint16_t count = w.u16(2);
    if (!w.need(4, 8ull * count, "enregistrements d’encodage", "encoding records")) return;
    // Several encoding records often share one subtable. Each offset is checked once and is named
    // after the first record that points at it.
    std::unordered_set<std::uint32_t> seen;
    for (std::size_t i = 0; i < count && w.going(); ++i) {
        // Records start at byte 4 and take 8 bytes, the offset being the last 4 of them: for
        // record 1 that is 4 + 8 + 4 = 16, which is 8 + 8 * 1.
        const std::uint64_t at = w.u32(8 + 8 * i);
        if (!seen.insert(static_cast<std::uint32_t>(at)).second) continue;
        if (!need(w, at, 2, where("sous-table {}", "subtable {}", i))) return;
        const std::uint16_t format = w.u16(at);
        const Where sub = where("sous-table {} format {}", "subtable {} format {}", i, format);
        switch (format) {
        // A 6-byte header and one byte for each of 256 characters.
        case 0: need(w, at, 262, sub); break;
        // The header and the 256 two-byte subheader keys; the subheaders after them are not
        // walked.
        case 2: need(w, at, 6 + 512, sub); break;
        case 4: {
            if (!need(w, at, 14, sub)) return;
            // The field holds twice the number of segments.
            const std::uint64_t segs = w.u16(at + 6) / 2;
            // Four arrays of 2 bytes per segment, with 2 bytes of padding after the first: 3
            // segments take 8 * 3 + 2 = 26 bytes.
            if (!need(w, at + 14, 8 * segs + 2, where("sous-table {} format {}, segments", "subtable {} format {}, segments", i, format)))
                return;
            // A segment that maps through glyphIdArray reads it up to its last character.
            const std::uint64_t ends = at + 14, starts = ends + 2 + 2 * segs, ranges = starts + 4 * segs;
            for (std::uint64_t s = 0; s < segs && w.going(); ++s) {
                const std::uint16_t range = w.u16(ranges + 2 * s);
                const std::uint16_t start = w.u16(starts + 2 * s), end = w.u16(ends + 2 * s);
                // A range offset of 0 maps by the delta alone and reads no glyph array; a reversed
                // segment holds no character, and its length below would wrap.
                if (range == 0 || end < start) continue;
                // The range offset counts from the place where it is itself stored, not from the
                // start of the subtable.
                const std::uint64_t first = ranges + 2 * s + range;
                // Two bytes per character: 0x41 to 0x5A asks for 2 * 26 = 52. Character 0xFFFF is
                // let off, so the usual closing segment 0xFFFF to 0xFFFF asks for 0 bytes and its
                // start alone must lie in the table.
                if (!need(w, first, 2 * (std::uint64_t{end} - start + 1) - (end == 0xFFFF ? 2 : 0),
                          where("sous-table {} format {}, segment {}", "subtable {} format {}, segment {}", i, format, s)))
                    return;
            }
            break;
        }
        case 6:
            // The fixed part is checked first because the count is read from it; the other counted
            // formats below follow the same two steps.
            if (need(w, at, 10, sub)) need(w, at + 10, 2ull * w.u16(at + 8), sub);
            break;
        case 10:
            if (need(w, at, 20, sub)) need(w, at + 20, 2ull * w.u32(at + 16), sub);
            break;
        case 12:
        case 13:
            // The product is made in 64 bits: a 32-bit count times 12 could wrap to a small number
            // and pass.
            if (need(w, at, 16, sub)) need(w, at + 16, 12ull * w.u32(at + 12), sub);
            break;
        case 14:
            if (need(w, at, 10, sub)) need(w, at + 10, 11ull * w.u32(at + 6), sub);
            break;
        // An unknown format has no known size, so its first 2 bytes are all that is asked of it.
        default: break;
        }
        // The cases above ignore what `need` returns; a failure in any of them ends the walk here.
        if (w.failed()) return;
    }
}

// ---- hhea, hmtx ----

void check_hhea(Walk& w) { w.need(0, 36, "en-tête", "header"); }

// The sizes come from other tables: `metrics` from hhea and `glyphs` from maxp, both read in
// check_tables.
void check_hmtx(Walk& w, std::uint16_t metrics, std::uint16_t glyphs) {
    if (!w.need(0, 4ull * metrics, "métriques longues (hMetrics)", "long metrics (hMetrics)")) return;
    // Glyphs past the last long metric have a 2-byte bearing and no width of their own: 3 metrics
    // and 5 glyphs take 12 bytes and then 4. With no glyph beyond the metrics the subtraction
    // would go negative, hence the test.
    if (glyphs > metrics) w.need(4ull * metrics, 2ull * (glyphs - metrics), "approches gauches", "left side bearings");
}

// ---- name ----

void check_name(Walk& w) {
    if (!w.need(0, 6, "en-tête", "header")) return;
    const std::uint16_t count = w.u16(2), storage = w.u16(4);
    if (!w.need(6, 12ull * count, "enregistrements de noms", "name records")) return;
    for (std::size_t i = 0; i < count && w.going(); ++i) {
        const std::size_t record = 6 + 12 * i;
        const std::uint16_t id = w.u16(record + 6), length = w.u16(record + 8), offset = w.u16(record + 10);
        // String offsets count from the storage area, not from the table's start. Widening
        // `storage` first keeps the sum and the check in the same 64-bit type.
        if (!need(w, std::uint64_t{storage} + offset, length,
                  [&] { return where("texte de l’enregistrement {} (nom {})", "string of record {} (name ID {})", i, id); }))
            return;
    }
    // Version 1 puts a count of language tags and their records right after the name records;
    // version 0 ends there.
    if (w.u16(0) == 1) {
        const std::uint64_t tags = 6 + 12ull * count;
        if (!w.need(tags, 2, "étiquettes de langue", "language tags")) return;
        const std::uint16_t tag_count = w.u16(tags);
        if (!w.need(tags + 2, 4ull * tag_count, "étiquettes de langue", "language tags")) return;
        for (std::size_t i = 0; i < tag_count && w.going(); ++i) {
            const std::uint64_t record = tags + 2 + 4 * i;
            // Here the length comes before the offset in the record, and the offset counts from
            // the same storage area as the names.
            if (!need(w, std::uint64_t{storage} + w.u16(record + 2), w.u16(record),
                      [&] { return where("étiquette de langue {}", "language tag {}", i); }))
                return;
        }
    }
}

// ---- OS/2 ----

void check_os2(Walk& w) {
    if (!w.need(0, 2, "en-tête", "header")) return;
    const std::uint16_t version = w.u16(0);
    // Version 0 tables of old fonts stop after usWinDescent.
    const std::uint64_t size = version == 0 ? 68 : version == 1 ? 86 : version <= 4 ? 96 : 100;
    // Always measured from byte 0, so a table too short for its version is reported at its own
    // start.
    need(w, 0, size, where("champs de la version {}", "version {} fields", version));
}

// ---- post ----

void check_post(Walk& w, std::uint16_t glyphs) {
    if (!w.need(0, 32, "en-tête", "header")) return;
    // Only version 2.0 carries the index array and the names walked below; the other versions pass
    // on their header alone.
    if (w.u32(0) != 0x00020000) return;
    if (!w.need(32, 2, "nombre de glyphes", "glyph count")) return;
    const std::uint16_t count = w.u16(32);
    if (!w.need(34, 2ull * count, "index des noms", "name indices")) return;
    // Number of stored names that the indices call for. Indices below 258 mean the standard
    // Macintosh names, so index 258 calls for one stored name and index 260 for three.
    std::uint32_t names = 0;
    // Entries past the font's glyph count are not looked at, so they cannot call for names; when
    // maxp gives no glyph count, no name is walked.
    for (std::size_t i = 0; i < std::min<std::size_t>(count, glyphs); ++i)
        if (const std::uint16_t index = w.u16(34 + 2 * i); index >= 258) names = std::max<std::uint32_t>(names, index - 257u);
    // The loop above does not go through `need`, so its work is charged here in one go.
    w.spend(count);
    std::uint64_t at = 34 + 2ull * count;
    // Each name is a length byte and its characters, so a name's place is known only after walking
    // those before it.
    for (std::uint32_t n = 0; n < names && w.going(); ++n) {
        const auto here = [&] { return where("nom {}", "name {}", n); };
        if (!need(w, at, 1, here)) return;
        const std::uint8_t length = w.u8(at);
        if (!need(w, at + 1, length, here)) return;
        at += 1 + length;
    }
}

// ---- loca, glyf ----

// One glyph description within [0, length) of `w` from `at`.
void check_glyph(Walk& w, std::uint64_t at, std::uint64_t length, std::size_t glyph) {
    // Captures the number by value and formats nothing until a check fails.
    const auto here = [glyph] { return where("glyphe {}", "glyph {}", glyph); };
    // The glyph's own bytes: what its description reads must stay inside them.
    const std::uint64_t end = at + length;
    // Bounds a read by the glyph's own end, which may come well before the table's. A read that
    // passes costs no budget, so the loops below must spend or advance by themselves.
    auto inside = [&](std::uint64_t from, std::uint64_t n) {
        if (from <= end && end - from >= n) return true;
        return need(w, from, n + w.size(), here);  // fails: the structure runs past the glyph
    };
    if (!inside(at, 10)) return;
    // A negative count marks a composite glyph, handled after this block; zero or more marks a
    // simple one.
    const std::int16_t contours = w.i16(at);
    std::uint64_t p = at + 10;
    if (contours >= 0) {
        // The end point of each contour, and the 2-byte instruction length that follows them.
        if (!inside(p, 2ull * contours + 2)) return;
        // The last contour's end point is the highest point number, so end points 3 and 7 make 8
        // points. With no contour there is no end point to read, and the index would go below
        // zero.
        const std::uint32_t points = contours == 0 ? 0 : std::uint32_t{w.u16(p + 2ull * (contours - 1))} + 1;
        p += 2ull * contours;
        const std::uint16_t instructions = w.u16(p);
        p += 2;
        if (!inside(p, instructions)) return;
        p += instructions;
        // The coordinates come after all the flags, and their size is known only once each flag
        // has been read, so the loop adds up the bytes for one check at the end.
        std::uint64_t x_bytes = 0, y_bytes = 0;
        for (std::uint32_t k = 0; k < points && w.going();) {
            if (!inside(p, 1)) return;
            const std::uint8_t flag = w.u8(p++);
            std::uint32_t repeat = 1;
            // The flag is followed by a count of further points that share it: a count byte of 3
            // covers 4 points.
            if (flag & 0x08) {
                if (!inside(p, 1)) return;
                repeat += w.u8(p++);
            }
            // A repeat that runs past the last point is cut to the points that remain, so that it
            // does not ask for coordinates of points that do not exist.
            repeat = std::min(repeat, points - k);
            k += repeat;
            w.spend(1);
            // A short coordinate takes 1 byte; otherwise the second bit says it equals the one
            // before and takes none, and without that bit it takes 2. A flag with 0x02 set and
            // both 0x04 and 0x20 clear, repeated over 4 points, adds 4 bytes for x and 8 for y.
            x_bytes += repeat * ((flag & 0x02) ? 1u : (flag & 0x10) ? 0u : 2u);
            y_bytes += repeat * ((flag & 0x04) ? 1u : (flag & 0x20) ? 0u : 2u);
        }
        inside(p, x_bytes + y_bytes);
        return;
    }
    bool more = true, instructed = false;
    // Each turn moves `p` on by at least 6 bytes inside the glyph, so the loop ends even though a
    // passing `inside` spends nothing.
    while (more && w.going()) {
        if (!inside(p, 4)) return;
        const std::uint16_t flags = w.u16(p);
        // Flags and glyph number, then two arguments of 2 bytes each or of 1 byte each.
        std::uint64_t size = 4 + ((flags & 0x0001) ? 4 : 2);
        // The scale bits are tested in this order and the first one set decides: one scale,
        // separate x and y scales, or a 2 by 2 matrix. Flags 0x0029 give 4 + 4 + 2 = 10 bytes,
        // with another component to follow.
        if (flags & 0x0008) size += 2;
        else if (flags & 0x0040) size += 4;
        else if (flags & 0x0080) size += 8;
        if (!inside(p, size)) return;
        p += size;
        more = flags & 0x0020;
        // Any component may announce instructions, but they are stored once, after the last
        // component.
        instructed = instructed || (flags & 0x0100);
    }
    if (instructed && inside(p, 2)) inside(p + 2, w.u16(p));
}

// The glyphs' byte ranges from loca; nothing when loca does not fit (`loca` records that).
std::optional<std::vector<std::uint32_t>> check_loca(Walk& loca, bool long_offsets, std::uint16_t glyphs) {
    const std::uint64_t step = long_offsets ? 4 : 2;
    // One offset more than there are glyphs: the extra one closes the last glyph's range.
    if (!loca.need(0, step * (std::uint64_t{glyphs} + 1), "décalages des glyphes", "glyph offsets")) return std::nullopt;
    std::vector<std::uint32_t> offsets(std::size_t{glyphs} + 1);
    // Short offsets are stored halved, so a stored 50 is byte 100. The result is in bytes of glyf
    // in both forms.
    for (std::size_t g = 0; g <= glyphs; ++g)
        offsets[g] = long_offsets ? loca.u32(4 * g) : 2u * loca.u16(2 * g);
    return offsets;
}

// Glyph g lies between offsets g and g + 1. Its range is checked against the table first, then its
// description against that range.
void check_glyf(Walk& w, const std::vector<std::uint32_t>& offsets) {
    for (std::size_t g = 0; g + 1 < offsets.size() && w.going(); ++g) {
        const std::uint64_t start = offsets[g], end = offsets[g + 1];
        const auto here = [g] { return where("glyphe {}", "glyph {}", g); };
        if (end < start) {
            // One byte more than the whole table fits at no position, so this always records a
            // failure; the same device is used wherever a value is wrong without running past the
            // end.
            need(w, start, w.size() + 1, here);  // a negative length: the glyph cannot fit
            return;
        }
        if (!need(w, start, end - start, here)) return;
        // Equal offsets are normal for a glyph without outline, such as a space, and leave no
        // description to read.
        if (end > start) check_glyph(w, start, end - start, g);
        // Charged by length so that many glyphs laid over the same bytes use up the budget, while
        // glyphs that lie side by side spend about a quarter of the table's size in all.
        w.spend((end - start) / 4);
    }
}

// ---- CFF, CFF2 ----

// An INDEX at `at` (counts of 16 bits in CFF, 32 in CFF2): the start of each item's data, the
// last entry being the end of the INDEX. Nothing when it does not fit (the walk says where).
std::optional<std::vector<std::uint64_t>> check_index(Walk& w, std::uint64_t at, bool cff2, const Where& what) {
    const std::uint64_t count_size = cff2 ? 4 : 2;
    if (!need(w, at, count_size, what)) return std::nullopt;
    const std::uint64_t count = cff2 ? w.u32(at) : w.u16(at);
    // An empty INDEX is its count field alone, with no offset size after it. Its single entry is
    // its end, so `back()` still tells where the next structure starts.
    if (count == 0) return std::vector<std::uint64_t>{at + count_size};
    if (!need(w, at + count_size, 1, what)) return std::nullopt;
    const std::uint8_t off_size = w.u8(at + count_size);
    if (off_size < 1 || off_size > 4) {
        need(w, at + count_size, w.size() + 1, what);  // no offset of this size fits anything
        return std::nullopt;
    }
    const std::uint64_t offsets = at + count_size + 1;
    if (!need(w, offsets, (count + 1) * off_size, what)) return std::nullopt;
    // With the INDEX at 0 in CFF, 2 items and 1-byte offsets, the offsets fill bytes 3 to 5 and
    // `data` is 3 + 3 - 1 = 5; offset 1 then gives byte 6, the first after the offsets.
    const std::uint64_t data = offsets + (count + 1) * off_size - 1;  // offsets count from 1
    // Reads offset `i` as a big-endian number of `off_size` bytes, a width from 1 to 4 that no
    // single reader of the walk covers.
    auto offset = [&](std::uint64_t i) {
        std::uint64_t v = 0;
        for (std::uint64_t k = 0; k < off_size; ++k) v = (v << 8) | w.u8(offsets + i * off_size + k);
        return v;
    };
    std::vector<std::uint64_t> starts;
    starts.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count + 1, w.size())));
    // Offsets start at 1, so beginning here makes a first offset of 0 count as going backwards.
    std::uint64_t previous = 1;
    for (std::uint64_t i = 0; i <= count && w.going(); ++i) {
        const std::uint64_t o = offset(i);
        // The order is tested first because `o - previous` would wrap if the offsets went down. An
        // item that does not fit is reported at its own start.
        if (o < previous || !need(w, data + previous, o - previous, what)) {
            // Offsets that go down skip `need` altogether, so the failure still has to be
            // recorded.
            if (!w.failed()) need(w, data + previous, w.size() + 1, what);
            return std::nullopt;
        }
        // Positions are kept from the table's start, so item i runs from entry i to entry i + 1
        // and callers need not know the offset size.
        starts.push_back(data + o);
        previous = o;
    }
    if (w.failed()) return std::nullopt;
    return starts;
}

// The operands before each operator of a DICT in [at, end): operator → its operands. Two-byte
// operators are 1200 + the second byte. Nothing when an operand runs past the end.
std::optional<std::vector<std::pair<int, std::vector<std::int64_t>>>> read_dict(Walk& w, std::uint64_t at,
                                                                             std::uint64_t end, const Where& what) {
    std::vector<std::pair<int, std::vector<std::int64_t>>> out;
    std::vector<std::int64_t> operands;
    // Tests against the DICT's end rather than the table's: an operand may not borrow bytes from
    // what follows. It sees `at` by reference, so a failure is reported at the operand being read.
    auto need_bytes = [&](std::uint64_t n) {
        if (at + n <= end) return true;
        need(w, at, w.size() + 1, what);
        return false;
    };
    while (at < end && w.going()) {
        const std::uint8_t b0 = w.u8(at);
        w.spend(1);
        // An operator closes the list of operands gathered so far. Byte 12 announces a second one:
        // 12 then 36 becomes 1236, which cannot clash with a one-byte operator.
        if (b0 <= 21) {
            int op = b0;
            if (b0 == 12) {
                if (!need_bytes(2)) return std::nullopt;
                op = 1200 + w.u8(at + 1);
                at += 2;
            } else {
                at += 1;
            }
            out.emplace_back(op, std::move(operands));
            // A moved-from vector has no specified content; clearing it makes sure the next
            // operator starts with no operands.
            operands.clear();
        } else if (b0 == 28) {
            if (!need_bytes(3)) return std::nullopt;
            operands.push_back(w.i16(at + 1));
            at += 3;
        } else if (b0 == 29) {
            if (!need_bytes(5)) return std::nullopt;
            // The cast brings back the sign: 0xFFFFFFFF is -1, not 4294967295, and check_private
            // relies on negative values staying negative.
            operands.push_back(static_cast<std::int32_t>(w.u32(at + 1)));
            at += 5;
        } else if (b0 == 30) {
            ++at;  // a real number: nibbles up to an end nibble (0xf); its value is not needed
            while (true) {
                if (!need_bytes(1)) return std::nullopt;
                const std::uint8_t b = w.u8(at++);
                // The end nibble may stand in either half of the byte, so both are looked at.
                if ((b & 0x0F) == 0x0F || (b >> 4) == 0x0F) break;
            }
            // Stands in for the real number so that the operands after it keep their positions.
            operands.push_back(0);
        } else if (b0 >= 32 && b0 <= 246) {
            // One byte holds -107 to 107: byte 139 is 0.
            operands.push_back(std::int64_t{b0} - 139);
            at += 1;
        } else if (b0 >= 247 && b0 <= 250) {
            if (!need_bytes(2)) return std::nullopt;
            // Two bytes hold 108 to 1131: 248 then 10 is 1 * 256 + 10 + 108 = 374.
            operands.push_back((std::int64_t{b0} - 247) * 256 + w.u8(at + 1) + 108);
            at += 2;
        } else if (b0 >= 251 && b0 <= 254) {
            if (!need_bytes(2)) return std::nullopt;
            // The mirror of the case above, -108 to -1131: 251 then 0 is -108.
            operands.push_back(-(std::int64_t{b0} - 251) * 256 - w.u8(at + 1) - 108);
            at += 2;
        } else {
            at += 1;  // reserved
        }
    }
    if (w.failed()) return std::nullopt;
    return out;
}

// Gives the first entry for the operator, or null when there is none. The pointer leads into
// `dict` and is good only while that list lives unchanged.
const std::vector<std::int64_t>* operands_of(const std::vector<std::pair<int, std::vector<std::int64_t>>>& dict, int op) {
    for (const auto& [o, values] : dict)
        if (o == op) return &values;
    return nullptr;
}

// A Private DICT (size, offset from the table's start) and its local subroutines.
void check_private(Walk& w, const std::vector<std::pair<int, std::vector<std::int64_t>>>& dict, bool cff2,
                   const Where& owner) {
    // Operator 18 holds the size and then the offset. A DICT without it, or with fewer than two
    // operands, has nothing to check here.
    const auto* p = operands_of(dict, 18);
    if (!p || p->size() < 2) return;
    const std::int64_t size = (*p)[0], offset = (*p)[1];
    const Where what{owner.french + ", Private DICT", owner.english + ", Private DICT"};
    // Caught before the casts below, which would turn a negative number into a huge one. With no
    // usable position to name, the failure is put at the table's start.
    if (size < 0 || offset < 0) {
        need(w, 0, w.size() + 1, what);
        return;
    }
    if (!need(w, static_cast<std::uint64_t>(offset), static_cast<std::uint64_t>(size), what)) return;
    const auto priv = read_dict(w, static_cast<std::uint64_t>(offset), static_cast<std::uint64_t>(offset + size), what);
    if (!priv) return;
    // Operator 19 counts from the start of the Private DICT, not of the table: a DICT at 500 with
    // a value of 40 has its subroutines at 540. Zero or less is taken as having none.
    if (const auto* subrs = operands_of(*priv, 19); subrs && !subrs->empty() && (*subrs)[0] > 0)
        check_index(w, static_cast<std::uint64_t>(offset + (*subrs)[0]), cff2,
                    {owner.french + ", sous-routines locales", owner.english + ", local subroutines"});
}

// The Top DICT's CharStrings, Private DICT and font DICTs.
void check_top_dict(Walk& w, const std::vector<std::pair<int, std::vector<std::int64_t>>>& top, bool cff2) {
    // Takes the last operand, the one nearest the operator. A missing operator, an empty list and
    // a negative value all mean there is nothing to check.
    auto offset_of = [&](int op) -> std::optional<std::uint64_t> {
        const auto* v = operands_of(top, op);
        if (!v || v->empty() || v->back() < 0) return std::nullopt;
        return static_cast<std::uint64_t>(v->back());
    };
    if (const auto at = offset_of(17)) {
        if (!check_index(w, *at, cff2, {"CharStrings", "CharStrings"})) return;
    }
    check_private(w, top, cff2, {"Top DICT", "Top DICT"});
    // check_private returns nothing, so its failure has to be asked for before going on.
    if (w.failed()) return;
    if (const auto at = offset_of(1236)) {  // FDArray
        const auto fonts = check_index(w, *at, cff2, {"FDArray", "FDArray"});
        if (!fonts) return;
        // The last entry is the end of the INDEX and not a font, hence the `i + 1`.
        for (std::size_t i = 0; i + 1 < fonts->size() && w.going(); ++i) {
            const Where font = where("Font DICT {}", "Font DICT {}", i);
            const auto dict = read_dict(w, (*fonts)[i], (*fonts)[i + 1], font);
            if (!dict) return;
            check_private(w, *dict, cff2, font);
        }
    }
    if (w.failed()) return;
    // The first byte is its format; nothing past it is checked.
    if (const auto at = offset_of(1237)) need(w, *at, 1, {"FDSelect", "FDSelect"});
    if (const auto at = offset_of(24); at && cff2) need(w, *at, 2, {"VariationStore", "VariationStore"});
}

void check_cff(Walk& w) {
    if (!w.need(0, 4, "en-tête", "header")) return;
    const std::uint8_t header = w.u8(2);
    // The four INDEXes follow one another with no offsets to them, so each must be walked to find
    // where the next begins. The first starts where the header says it ends.
    const auto names = check_index(w, header, false, {"Name INDEX", "Name INDEX"});
    if (!names) return;
    const auto tops = check_index(w, names->back(), false, {"Top DICT INDEX", "Top DICT INDEX"});
    if (!tops) return;
    const auto strings = check_index(w, tops->back(), false, {"String INDEX", "String INDEX"});
    if (!strings) return;
    if (!check_index(w, strings->back(), false, {"Global Subr INDEX", "Global Subr INDEX"})) return;
    // An empty INDEX gives one entry, so two are needed before the first Top DICT has both a start
    // and an end.
    if (tops->size() < 2) return;
    const auto top = read_dict(w, (*tops)[0], (*tops)[1], {"Top DICT", "Top DICT"});
    if (top) check_top_dict(w, *top, false);
}

void check_cff2(Walk& w) {
    if (!w.need(0, 5, "en-tête", "header")) return;
    const std::uint8_t header = w.u8(2);
    // CFF2 has no Name, Top DICT or String INDEX: a single Top DICT of this length follows the
    // header, and the global subroutines come right after it.
    const std::uint16_t top_length = w.u16(3);
    if (!w.need(header, top_length, "Top DICT")) return;
    if (!check_index(w, std::uint64_t{header} + top_length, true, {"Global Subr INDEX", "Global Subr INDEX"})) return;
    const auto top = read_dict(w, header, std::uint64_t{header} + top_length, {"Top DICT", "Top DICT"});
    if (top) check_top_dict(w, *top, true);
}

// ---- GSUB, GPOS, GDEF ----

template <typename What>
void check_coverage(Walk& w, std::uint64_t at, const What& what) {
    // `what` may be a ready Where or a function that makes one; the matching `need` is chosen for
    // either.
    if (!need(w, at, 4, what)) return;
    const std::uint16_t format = w.u16(at), count = w.u16(at + 2);
    if (format == 1) need(w, at + 4, 2ull * count, what);
    else if (format == 2) need(w, at + 4, 6ull * count, what);
}

void check_class_def(Walk& w, std::uint64_t at, const Where& what) {
    if (!need(w, at, 4, what)) return;
    const std::uint16_t format = w.u16(at);
    // Format 1 has a first glyph before its count, which moves the count to byte 4 and makes the
    // header 6 bytes; format 2 has its count at byte 2 and then ranges of 6 bytes.
    if (format == 1 && need(w, at, 6, what)) need(w, at + 6, 2ull * w.u16(at + 4), what);
    else if (format == 2) need(w, at + 4, 6ull * w.u16(at + 2), what);
}

// Whether a lookup subtable of this type and format starts with its coverage offset.
bool covered_first(bool gsub, std::uint16_t type, std::uint16_t format) {
    // Contextual subtables of format 3 begin with a glyph count instead of a coverage offset;
    // reading that count as an offset would report damage in a sound font.
    const bool context = gsub ? (type == 5 || type == 6) : (type == 7 || type == 8);
    if (context) return format == 1 || format == 2;
    // Extension subtables are not in these ranges: check_layout replaces them by the subtable they
    // point at before asking.
    return gsub ? (type >= 1 && type <= 4) || type == 8 : type >= 1 && type <= 6;
}

void check_layout(Walk& w, bool gsub) {
    if (!w.need(0, 10, "en-tête", "header")) return;
    // Minor version 1 and later add a 4-byte offset to the header.
    if (w.u16(2) >= 1 && !w.need(0, 14, "en-tête", "header")) return;
    const std::uint64_t scripts = w.u16(4), features = w.u16(6), lookups = w.u16(8);
    // An offset of 0 means that the list is absent; the same holds for features and lookups below.
    if (scripts != 0) {
        if (!w.need(scripts, 2, "ScriptList")) return;
        const std::uint16_t count = w.u16(scripts);
        if (!w.need(scripts + 2, 6ull * count, "ScriptList")) return;
        // Scripts and language systems may be shared by many records. Both sets hold positions
        // from the table's start, so sharing is seen even between different scripts.
        std::unordered_set<std::uint64_t> seen, seen_systems;
        for (std::size_t i = 0; i < count && w.going(); ++i) {
            // A record is a 4-byte tag and a 2-byte offset, which counts from the start of the
            // list.
            const std::uint64_t script = scripts + w.u16(scripts + 2 + 6 * i + 4);
            if (!seen.insert(script).second) continue;
            const auto here = [&] { return where("ScriptList, script {}", "ScriptList, script {}", i); };
            if (!need(w, script, 4, here)) return;
            const std::uint16_t systems = w.u16(script + 2);
            if (!need(w, script + 4, 6ull * systems, here)) return;
            // `k` is 0 for the script's default system and the record's number plus one for the
            // others, so the two kinds cannot be confused in the message.
            auto check_system = [&](std::uint64_t at, std::size_t k) {
                const auto sys = [&] { return where("ScriptList, script {}, LangSys {}", "ScriptList, script {}, LangSys {}", i, k); };
                if (need(w, at, 6, sys)) need(w, at + 6, 2ull * w.u16(at + 4), sys);
            };
            if (const std::uint16_t d = w.u16(script); d != 0) check_system(script + d, 0);
            for (std::size_t k = 0; k < systems && w.going(); ++k)
                if (seen_systems.insert(script + w.u16(script + 4 + 6 * k + 4)).second)
                    check_system(script + w.u16(script + 4 + 6 * k + 4), k + 1);
            // check_system returns nothing, so its failures are picked up here.
            if (w.failed()) return;
        }
    }
    if (features != 0) {
        if (!w.need(features, 2, "FeatureList")) return;
        const std::uint16_t count = w.u16(features);
        if (!w.need(features + 2, 6ull * count, "FeatureList")) return;
        std::unordered_set<std::uint64_t> seen;
        for (std::size_t i = 0; i < count && w.going(); ++i) {
            const std::uint64_t feature = features + w.u16(features + 2 + 6 * i + 4);
            if (!seen.insert(feature).second) continue;
            const auto here = [&] { return where("FeatureList, feature {}", "FeatureList, feature {}", i); };
            if (!need(w, feature, 4, here) || !need(w, feature + 4, 2ull * w.u16(feature + 2), here)) return;
        }
    }
    if (lookups == 0) return;
    if (!w.need(lookups, 2, "LookupList")) return;
    const std::uint16_t count = w.u16(lookups);
    if (!w.need(lookups + 2, 2ull * count, "LookupList")) return;
    // The lookup type that merely wraps a subtable of another type behind a 32-bit offset; its
    // number differs between the two tables.
    const std::uint16_t extension = gsub ? 7 : 9;
    std::unordered_set<std::uint64_t> seen_lookups, seen_subtables;
    for (std::size_t i = 0; i < count && w.going(); ++i) {
        const std::uint64_t lookup = lookups + w.u16(lookups + 2 + 2 * i);
        if (!seen_lookups.insert(lookup).second) continue;
        const auto here = [&] { return where("LookupList, lookup {}", "LookupList, lookup {}", i); };
        if (!need(w, lookup, 6, here)) return;
        const std::uint16_t type = w.u16(lookup), flag = w.u16(lookup + 2), subtables = w.u16(lookup + 4);
        // Flag 0x10 adds a 2-byte mark filtering set after the subtable offsets: 3 subtables with
        // it take 2 * 3 + 2 = 8 bytes.
        if (!need(w, lookup + 6, 2ull * subtables + ((flag & 0x10) ? 2 : 0), here)) return;
        for (std::size_t k = 0; k < subtables && w.going(); ++k) {
            std::uint64_t sub = lookup + w.u16(lookup + 6 + 2 * k);
            const auto at = [&] { return where("LookupList, lookup {}, sous-table {}", "LookupList, lookup {}, subtable {}", i, k); };
            // Subtables can be shared between lookups; each position is checked once, under the
            // first lookup that reaches it.
            if (!seen_subtables.insert(sub).second) continue;
            if (!need(w, sub, 2, at)) return;
            std::uint16_t sub_type = type;
            // The real type and offset are read before `sub` moves, and the offset counts from the
            // wrapper itself. An offset of 0 leads back to the wrapper, which is already in the
            // set, and is skipped.
            if (type == extension) {
                if (!need(w, sub, 8, at)) return;
                sub_type = w.u16(sub + 2);
                sub += w.u32(sub + 4);
                if (!seen_subtables.insert(sub).second) continue;
                if (!need(w, sub, 2, at)) return;
            }
            const std::uint16_t format = w.u16(sub);
            if (covered_first(gsub, sub_type, format)) {
                if (!need(w, sub, 4, at)) return;
                // Of a subtable's contents, its coverage is what gets walked; the rest depends on
                // the type and is not followed.
                check_coverage(w, sub + w.u16(sub + 2), [&] {
                    return where("LookupList, lookup {}, sous-table {}, Coverage", "LookupList, lookup {}, subtable {}, Coverage", i, k);
                });
                if (w.failed()) return;
            }
        }
    }
}

void check_gdef(Walk& w) {
    if (!w.need(0, 12, "en-tête", "header")) return;
    const std::uint16_t minor = w.u16(2);
    // Minor version 2 adds a 2-byte offset to the header and version 3 a 4-byte one, read at bytes
    // 12 and 14 further down.
    if (minor >= 2 && !w.need(0, 14, "en-tête", "header")) return;
    if (minor >= 3 && !w.need(0, 18, "en-tête", "header")) return;
    // As with the offsets below, 0 means that the part is absent.
    if (const std::uint16_t at = w.u16(4)) check_class_def(w, at, {"GlyphClassDef", "GlyphClassDef"});
    if (const std::uint16_t at = w.u16(6); at && !w.failed()) {
        // A coverage offset, a count, then 2 bytes per entry; what those entries point at is not
        // walked.
        if (w.need(at, 4, "AttachList")) w.need(at + 4, 2ull * w.u16(at + 2), "AttachList");
    }
    if (const std::uint16_t at = w.u16(8); at && !w.failed()) {
        if (w.need(at, 4, "LigCaretList")) w.need(at + 4, 2ull * w.u16(at + 2), "LigCaretList");
    }
    if (const std::uint16_t at = w.u16(10); at && !w.failed()) check_class_def(w, at, {"MarkAttachClassDef", "MarkAttachClassDef"});
    if (minor >= 2 && !w.failed())
        if (const std::uint16_t at = w.u16(12)) {
            // Offsets are 4 bytes here, unlike in the two lists above.
            if (w.need(at, 4, "MarkGlyphSetsDef")) w.need(at + 4, 4ull * w.u16(at + 2), "MarkGlyphSetsDef");
        }
    if (minor >= 3 && !w.failed())
        if (const std::uint32_t at = w.u32(14)) w.need(at, 8, "ItemVariationStore");
}

// ---- fvar, avar, gvar, STAT ----

void check_fvar(Walk& w) {
    if (!w.need(0, 16, "en-tête", "header")) return;
    // Record sizes are read from the table instead of assumed, so records longer than the known
    // fields are still measured rightly.
    const std::uint64_t axes = w.u16(4), axis_count = w.u16(8), axis_size = w.u16(10);
    const std::uint64_t instance_count = w.u16(12), instance_size = w.u16(14);
    if (!w.need(axes, axis_count * axis_size, "axes")) return;
    // Instances have no offset of their own and follow the axes: 2 axes of 20 bytes at 16 put them
    // at 56.
    w.need(axes + axis_count * axis_size, instance_count * instance_size, "instances");
}

void check_avar(Walk& w) {
    if (!w.need(0, 8, "en-tête", "header")) return;
    const std::uint16_t axes = w.u16(6);
    std::uint64_t at = 8;
    for (std::size_t i = 0; i < axes && w.going(); ++i) {
        const Where here = where("correspondances de l’axe {}", "segment map of axis {}", i);
        if (!need(w, at, 2, here) || !need(w, at + 2, 4ull * w.u16(at), here)) return;
        // The maps vary in length and are not indexed, so each is found from the one before: one
        // with 3 pairs takes 2 + 4 * 3 = 14 bytes.
        at += 2 + 4ull * w.u16(at);
    }
}

void check_gvar(Walk& w) {
    if (!w.need(0, 20, "en-tête", "header")) return;
    const std::uint64_t axes = w.u16(4), shared = w.u16(6), shared_at = w.u32(8);
    const std::uint16_t glyphs = w.u16(12);
    const bool long_offsets = w.u16(14) & 1;
    const std::uint64_t data = w.u32(16);
    const std::uint64_t step = long_offsets ? 4 : 2;
    if (!w.need(20, step * (std::uint64_t{glyphs} + 1), "décalages des variations de glyphes", "glyph variation offsets"))
        return;
    // One 2-byte coordinate per axis for each tuple.
    if (!w.need(shared_at, 2 * axes * shared, "tuples partagés", "shared tuples")) return;
    // Short offsets are stored halved, as in loca, and both forms count from `data`.
    auto offset = [&](std::uint64_t g) -> std::uint64_t { return long_offsets ? w.u32(20 + 4 * g) : 2ull * w.u16(20 + 2 * g); };
    for (std::uint64_t g = 0; g < glyphs && w.going(); ++g) {
        const std::uint64_t start = offset(g), end = offset(g + 1);
        const auto here = [&] { return where("variations du glyphe {}", "variations of glyph {}", g); };
        if (end < start) {
            need(w, data + start, w.size() + 1, here);
            return;
        }
        if (!need(w, data + start, end - start, here)) return;
        // Equal offsets mean the glyph does not vary.
        if (end == start) continue;
        // The glyph's tuple headers: count, data offset, then one header per tuple.
        if (end - start < 4) {
            need(w, data + start, w.size() + 1, here);
            return;
        }
        // The low 12 bits are the number of tuples; the upper ones are flags and would inflate the
        // count.
        const std::uint16_t tuples = w.u16(data + start) & 0x0FFF;
        std::uint64_t at = data + start + 4;
        for (std::uint16_t k = 0; k < tuples && w.going(); ++k) {
            // Compared with the end of this glyph's data, not of the table, so headers cannot run
            // on into the next glyph.
            if (at + 4 > data + end) {
                need(w, at, w.size() + 1, here);
                return;
            }
            // The two high bits tell which tuples follow the header: a peak takes 2 bytes per
            // axis, a region's start and end 4. With 2 axes and both bits set, that is 4 + 4 + 8 =
            // 16 bytes.
            const std::uint16_t index = w.u16(at + 2);
            std::uint64_t size = 4;
            if (index & 0x8000) size += 2 * axes;      // embedded peak
            if (index & 0x4000) size += 4 * axes;      // intermediate region
            if (at + size > data + end) {
                need(w, at, w.size() + 1, here);
                return;
            }
            at += size;
        }
    }
}

void check_stat(Walk& w) {
    if (!w.need(0, 18, "en-tête", "header")) return;
    const std::uint64_t axis_size = w.u16(4), axis_count = w.u16(6), axes = w.u32(8);
    const std::uint16_t values = w.u16(12);
    const std::uint64_t value_offsets = w.u32(14);
    if (axis_count != 0 && !w.need(axes, axis_count * axis_size, "axes")) return;
    if (values == 0) return;
    if (!w.need(value_offsets, 2ull * values, "décalages des valeurs d’axe", "axis value offsets")) return;
    for (std::size_t i = 0; i < values && w.going(); ++i) {
        // These offsets count from the start of the offset array, not of the table.
        const std::uint64_t at = value_offsets + w.u16(value_offsets + 2 * i);
        const Where here = where("valeur d’axe {}", "axis value {}", i);
        if (!need(w, at, 4, here)) return;
        switch (w.u16(at)) {
        case 1: need(w, at, 12, here); break;
        case 2: need(w, at, 20, here); break;
        case 3: need(w, at, 16, here); break;
        // This format holds one 6-byte record per axis, so its size depends on the count at byte
        // 2; the three above are fixed.
        case 4: need(w, at, 8 + 6ull * w.u16(at + 2), here); break;
        default: break;
        }
        if (w.failed()) return;
    }
}

// ---- kern ----

void check_kern(Walk& w) {
    if (!w.need(0, 4, "en-tête", "header")) return;
    // Two layouts exist: one opens with a 32-bit version 1.0, whose first half is 1, and counts
    // its subtables in 32 bits; the other has 16-bit fields.
    const bool apple = w.u16(0) == 1;
    if (apple && !w.need(0, 8, "en-tête", "header")) return;
    const std::uint32_t count = apple ? w.u32(4) : w.u16(2);
    std::uint64_t at = apple ? 8 : 4;
    const std::uint64_t header = apple ? 8 : 6;
    for (std::uint32_t i = 0; i < count && w.going(); ++i) {
        const auto here = [&] { return where("sous-table {}", "subtable {}", i); };
        if (!need(w, at, header, here)) return;
        // The length is the first field in one layout and the second in the other; the format byte
        // moves likewise.
        const std::uint64_t length = apple ? w.u32(at) : w.u16(at + 2);
        const std::uint8_t format = apple ? w.u8(at + 5) : w.u8(at + 4);
        std::uint64_t size = length;
        if (format == 0) {
            const auto pairs = [&] { return where("sous-table {}, paires", "subtable {}, pairs", i); };
            if (!need(w, at + header, 8, pairs)) return;
            const std::uint64_t n = w.u16(at + header);
            if (!need(w, at + header + 8, 6 * n, pairs)) return;
            // A 16-bit length cannot hold a big subtable: its pairs tell its size.
            size = std::max(size, header + 8 + 6 * n);
        } else if (!need(w, at, length, here)) {
            return;
        }
        // A subtable of no length would leave `at` where it is, and each further turn would read
        // the same bytes again.
        if (size == 0) return;
        at += size;
    }
}

// ---- COLR, CPAL ----

void check_colr(Walk& w) {
    if (!w.need(0, 14, "en-tête", "header")) return;
    const std::uint64_t bases = w.u16(2), layers = w.u16(12);
    // With a count of 0 the offset is not looked at, whatever it holds.
    if (bases != 0 && !w.need(w.u32(4), 6 * bases, "enregistrements de glyphes de base", "base glyph records")) return;
    if (layers != 0) w.need(w.u32(8), 4 * layers, "enregistrements de calques", "layer records");
}

void check_cpal(Walk& w) {
    if (!w.need(0, 12, "en-tête", "header")) return;
    const std::uint16_t entries = w.u16(2), palettes = w.u16(4), colours = w.u16(6);
    if (!w.need(12, 2ull * palettes, "index des palettes", "palette indices")) return;
    if (!w.need(w.u32(8), 4ull * colours, "couleurs", "colour records")) return;
    // A palette is a run of `entries` colours from its first index, and palettes may overlap: a
    // first index of 4 with 3 entries needs 7 colours. The failure is put at the palette's index,
    // the value that leads too far.
    for (std::size_t i = 0; i < palettes && w.going(); ++i)
        if (std::uint64_t{w.u16(12 + 2 * i)} + entries > colours) {
            need(w, 12 + 2 * i, w.size() + 1, where("palette {}", "palette {}", i));
            return;
        }
}

// Tags are padded to 4 characters; "CFF " is shown as "CFF".
std::string trimmed_tag(const cff::Tag& tag) {
    std::string s = cff::tag_text(tag);
    while (s.ends_with(' ')) s.pop_back();
    return s;
}

}  // namespace

std::string table_bounds_text(const TableBounds& f, bool french) {
    // An empty description leaves the table's name alone in the message.
    const std::string& inside = french ? f.french : f.english;
    const std::string structure = inside.empty() ? "table " + f.table : fmt::format("table {}, {}", f.table, inside);
    if (!french) return fmt::format("{} ({}, byte {})", out_of_bounds, structure, f.byte);
    return fmt::format("Un décalage sort des limites ({}, octet {})", structure, f.byte);
}

std::vector<TableBounds> check_tables(const FontRef& font) {
    const Span file = font.file();
    // Takes a literal of exactly four characters and its terminator, so a tag of the wrong length
    // does not compile.
    auto table = [&](const char (&tag)[5]) { return font.table(make_tag(tag)); };
    std::vector<TableBounds> out;
    std::uint16_t glyphs = 0;
    // Without a usable maxp the count stays 0, and the checks that depend on it ask for
    // correspondingly less.
    if (const auto maxp = table("maxp"); maxp && maxp->size() >= 6) glyphs = cff::get_u16(*maxp, 4);
    const auto head = table("head");
    // Filled by the loca check and read by the glyf check. It stays empty when loca is absent or
    // does not fit, and glyf is then not walked.
    std::optional<std::vector<std::uint32_t>> glyph_offsets;

    using Check = std::function<void(Walk&)>;
    // The order matters for one pair: loca must come before glyf, whose check uses the offsets it
    // leaves.
    const std::pair<const char*, Check> checks[] = {
        {"cmap", check_cmap},
        {"hhea", check_hhea},
        {"hmtx",
         [&](Walk& w) {
             const auto hhea = table("hhea");
             // The metric count sits at byte 34 of hhea, so hhea must have its full 36 bytes;
             // otherwise hmtx is not judged, its expected size being unknown.
             if (hhea && hhea->size() >= 36) check_hmtx(w, cff::get_u16(*hhea, 34), glyphs);
         }},
        {"name", check_name},
        {"OS/2", check_os2},
        {"post", [&](Walk& w) { check_post(w, glyphs); }},
        {"loca",
         [&](Walk& w) {
             // Byte 50 of head tells short offsets from long ones. If head is too short, loca
             // cannot be measured, and glyf is passed over with it.
             if (head && head->size() >= 54) glyph_offsets = check_loca(w, cff::get_u16(*head, 50) != 0, glyphs);
         }},
        {"glyf",
         [&](Walk& w) {
             if (glyph_offsets) check_glyf(w, *glyph_offsets);
         }},
        {"CFF ", check_cff},
        {"CFF2", check_cff2},
        {"GDEF", check_gdef},
        {"GSUB", [](Walk& w) { check_layout(w, true); }},
        {"GPOS", [](Walk& w) { check_layout(w, false); }},
        {"fvar", check_fvar},
        {"avar", check_avar},
        {"gvar", check_gvar},
        {"STAT", check_stat},
        {"kern", check_kern},
        {"COLR", check_colr},
        {"CPAL", check_cpal},
    };
    for (const auto& [tag, check] : checks) {
        const cff::Tag t{std::uint8_t(tag[0]), std::uint8_t(tag[1]), std::uint8_t(tag[2]), std::uint8_t(tag[3])};
        const auto bytes = font.table(t);
        // A table the font does not have is not a failure.
        if (!bytes) continue;
        // The subtraction needs the table's bytes to be a view into the file's own; it gives the
        // table's offset in the file.
        Walk walk(*bytes, static_cast<std::uint64_t>(bytes->data() - file.data()), trimmed_tag(t));
        check(walk);
        // Each walk stops at its first failure, so a table adds at most one entry.
        if (auto failure = walk.result()) out.push_back(std::move(*failure));
    }
    // In the order of the tables' bytes in the file.
    std::stable_sort(out.begin(), out.end(), [](const TableBounds& a, const TableBounds& b) { return a.byte < b.byte; });
    return out;
}

}  // namespace quillery::sfnt
