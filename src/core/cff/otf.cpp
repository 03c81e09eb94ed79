// The CFF writer: CFF version 1, one charstring per glyph, no subroutines, integer coordinates,
// stem hints without hint replacement. Byte layouts follow Adobe's Technical Notes #5176 (CFF)
// and #5177 (Type 2 charstrings).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>

#include <fmt/format.h>

#include "core/cff/cff.h"
#include "core/geom/round.h"

namespace quillery::cff {

namespace {

constexpr std::string_view STANDARD_STRINGS[] = {
#include "core/cff/standard_strings.inc"
};
// Custom strings are numbered from 391, directly after this list, so a missing or extra entry
// would shift every custom identifier.
static_assert(std::size(STANDARD_STRINGS) == 391);

constexpr std::uint32_t OTTO = 0x4F54544F;

// Takes five bytes whatever the value is, which lets top_dict keep one length for all offsets.
void put_i32_form(Bytes& out, std::uint32_t v) {
    out.push_back(29);
    put_u32(out, v);
}

// The two-byte operand forms shared by DICTs and charstrings; false when v needs a longer form.
bool short_number(Bytes& out, std::int32_t v) {
    // One byte covers -107 to 107 as 32 to 246, clear of the prefixes used by the longer forms.
    if (v >= -107 && v <= 107) {
        out.push_back(static_cast<std::uint8_t>(v + 139));
    } else if (v >= 108 && v <= 1131) {
        // For 1000, v - 108 is 892: the bytes are 250 and 124, read back as (250 - 247) * 256 +
        // 124 + 108.
        out.push_back(static_cast<std::uint8_t>(247 + ((v - 108) >> 8)));
        out.push_back(static_cast<std::uint8_t>((v - 108) & 255));
    } else if (v >= -1131 && v <= -108) {
        // The mirror of the positive form: -1000 also gives 892, written as 254 and 124.
        out.push_back(static_cast<std::uint8_t>(251 + ((-v - 108) >> 8)));
        out.push_back(static_cast<std::uint8_t>((-v - 108) & 255));
    } else {
        // Nothing has been written at this point, so the caller can append its own longer form.
        return false;
    }
    return true;
}

void put_i16(Bytes& out, std::int32_t v) { put_u16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(v))); }

// (previous-relative bottom, height) pairs: the delta form of BlueValues and OtherBlues.
void zones(Bytes& out, const std::vector<Zone>& list, std::uint8_t op) {
    if (list.empty()) return;
    std::int64_t previous_top = 0;
    for (const auto& [bottom, top] : list) {
        // Each bottom is relative to the top of the zone before it, the first one to 0: (-15, 0)
        // and (700, 715) become -15, 15, 700, 15. The subtraction is done in 64 bits so that it
        // cannot overflow.
        dict_number(out, static_cast<std::int32_t>(bottom - previous_top));
        dict_number(out, top - bottom);
        previous_top = top;
    }
    out.push_back(op);
}

void snaps(Bytes& out, const std::vector<std::int32_t>& list, std::uint8_t op) {
    // A list with fewer than two widths writes neither operands nor operator. Longer lists hold
    // the first width, then differences: 80, 92, 110 become 80, 12, 18.
    if (list.size() < 2) return;
    dict_number(out, list.front());
    for (std::size_t i = 1; i < list.size(); ++i) dict_number(out, list[i] - list[i - 1]);
    out.push_back(12);
    out.push_back(op);
}

// A Type 2 interpreter holds 48 operands at most: a stem operator takes its stems as pairs on
// that stack, after the advance when the advance is the charstring's first operand.
constexpr std::size_t ARGUMENT_STACK = 48;

// The stems of one direction under one operator, as many as the argument stack takes beside
// the `before` operands already on it (the first ones by position; the others are left out).
void stems(Bytes& out, const std::vector<Stem>& list, std::uint8_t op, std::size_t before) {
    if (list.empty()) return;
    // An empty stack leaves room for 24 stems; with the advance already on it, 47 operands remain,
    // which makes 23 whole pairs.
    const std::size_t room = (ARGUMENT_STACK - before) / 2;
    std::int64_t previous_end = 0;
    for (std::size_t i = 0; i < list.size() && i < room; ++i) {
        const auto& [position, width] = list[i];
        // Measured from the far edge of the previous stem: (0, 80) and (620, 80) become 0, 80,
        // 540, 80. The list is taken in the order given.
        charstring_number(out, static_cast<std::int32_t>(position - previous_end));
        charstring_number(out, width);
        previous_end = std::int64_t{position} + width;
    }
    out.push_back(op);
}

// A point as the charstring stores it. Deltas are taken between these rounded points, so rounding
// errors do not add up along a contour.
struct IPoint {
    std::int32_t x = 0, y = 0;
    bool operator==(const IPoint&) const = default;
};

// Declared early because rounded() needs it before its definition further down.
std::int32_t saturate(double v);

// A charstring's points round as every written value does (halves up).
IPoint rounded(Point p) {
    return {saturate(static_cast<double>(geom::font_round(p.x))), saturate(static_cast<double>(geom::font_round(p.y)))};
}

// Subtracts in 64 bits, since two 32-bit coordinates can lie further apart than 32 bits hold.
// charstring_number then limits the result to 16 bits.
void delta(Bytes& out, IPoint from, IPoint to) {
    charstring_number(out, static_cast<std::int32_t>(std::int64_t{to.x} - from.x));
    charstring_number(out, static_cast<std::int32_t>(std::int64_t{to.y} - from.y));
}

Bytes charstring(const Path& path, std::size_t index, std::uint16_t advance, std::int32_t default_width,
                 std::int32_t nominal_width, const std::optional<Hints>& hints) {
    Bytes out;
    // An advance equal to the default is left out and the reader supplies it. Any other is written
    // first, relative to the nominal width: 550 against 600 gives -50.
    const bool own_advance = advance != default_width;
    if (own_advance) charstring_number(out, advance - nominal_width);
    auto stem_hints = [&](const GlyphStems& found) {
        // The advance has no operator of its own and stays on the stack until the first one that
        // clears it. It therefore takes a place beside the horizontal stems, or beside the
        // vertical ones when there are no horizontal stems.
        stems(out, found.h_stems, 1, own_advance ? 1 : 0);
        stems(out, found.v_stems, 3, own_advance && found.h_stems.empty() ? 1 : 0);
    };
    // Stems found beforehand win; the function is called only when the list does not reach this
    // index. Both routes write before the path, because Type 2 wants stem hints ahead of the first
    // move.
    if (hints && index < hints->stems.size()) stem_hints(hints->stems[index]);
    else if (hints && hints->glyph_stems) stem_hints(hints->glyph_stems(path));
    // The pen starts at the origin, so the first move is in effect absolute.
    IPoint current;
    for (const auto& e : path) {
        switch (e.kind) {
        case PathElement::move_to: {
            IPoint p = rounded(e.p[0]);
            // Written even when the pen does not move, unlike a line: the operator is what opens
            // the new subpath.
            delta(out, current, p);
            out.push_back(21);
            current = p;
            break;
        }
        case PathElement::line_to: {
            IPoint p = rounded(e.p[0]);
            // A line whose ends round to the same point draws nothing and is dropped, for instance
            // from x = 100.2 to 100.4 at the same y.
            if (p == current) break;
            delta(out, current, p);
            out.push_back(5);
            current = p;
            break;
        }
        case PathElement::quad_to:
        case PathElement::curve_to: {
            Point c1, c2, end;
            if (e.kind == PathElement::curve_to) {
                c1 = e.p[0], c2 = e.p[1], end = e.p[2];
            } else {
                constexpr double two_thirds = 0.6666666666666666;
                // The curve starts from the rounded pen position, where the reader will actually
                // be, and not from the unrounded end of the previous element.
                const Point p0{static_cast<double>(current.x), static_cast<double>(current.y)};
                const Point q = e.p[0];
                end = e.p[1];
                // Raises the quadratic to a cubic of the same shape: each new control point lies
                // two thirds of the way from its end to the old one. On one axis, 0, 30, 60
                // becomes 0, 20, 40, 60.
                c1 = {p0.x + two_thirds * (q.x - p0.x), p0.y + two_thirds * (q.y - p0.y)};
                c2 = {end.x + two_thirds * (q.x - end.x), end.y + two_thirds * (q.y - end.y)};
            }
            IPoint a = rounded(c1), b = rounded(c2), p = rounded(end);
            // Each pair is relative to the point just before it, so the second control point is
            // measured from the first, not from the pen.
            delta(out, current, a);
            delta(out, a, b);
            delta(out, b, p);
            out.push_back(8);
            current = p;
            break;
        }
        case PathElement::close: break;  // Type 2 closes subpaths by itself
        }
    }
    // Closes the charstring with endchar. A glyph with an empty path gets it too, so its
    // charstring is not empty.
    out.push_back(14);
    return out;
}

// Extremes of one coordinate of a cubic (p0, p1, p2, p3) into [lo, hi].
void cubic_extremes(double p0, double p1, double p2, double p3, double& lo, double& hi) {
    auto take = [&](double v) {
        // Both comparisons are false for NaN, which therefore leaves the range as it was.
        if (v < lo) lo = v;
        if (v > hi) hi = v;
    };
    take(p0);
    take(p3);
    // Derivative: 3(a t² + b t + c)
    const double a = -p0 + 3 * p1 - 3 * p2 + p3;
    // For 0, 100, 100, 0 this gives a = 0, b = -200, c = 100, so t = 0.5 and the extreme is 75,
    // well inside the control points at 100.
    const double b = 2 * (p0 - 2 * p1 + p2);
    const double c = p1 - p0;
    auto at = [&](double t) {
        // The ends have been taken already, so only the open interval matters. Written as a
        // negation, the test also turns away NaN.
        if (!(t > 0 && t < 1)) return;
        const double u = 1 - t;
        take(u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3);
    };
    // With a near zero the derivative is linear, and the quadratic formula would divide by almost
    // nothing. If b is near zero too, no inner extreme is looked for.
    if (std::abs(a) < 1e-12) {
        if (std::abs(b) > 1e-12) at(-c / b);
        return;
    }
    const double disc = b * b - 4 * a * c;
    // Without real roots the coordinate runs one way from end to end, and the two ends suffice.
    if (disc < 0) return;
    const double r = std::sqrt(disc);
    at((-b + r) / (2 * a));
    at((-b - r) / (2 * a));
}

std::int32_t saturate(double v) {
    // NaN and the limits are dealt with before the cast, because converting a double outside the
    // integer's range is undefined behaviour.
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

}  // namespace

std::int32_t round_i32(double v) { return saturate(static_cast<double>(geom::font_round(v))); }

// Writes a CFF INDEX: the count, the offset size, one offset more than there are items, then the
// data. Offsets start at 1, so items of 3 and 5 bytes give 1, 4, 9, and the last one marks the end
// of the data.
Bytes write_index(const std::vector<Bytes>& items) {
    Bytes out;
    put_u16(out, static_cast<std::uint16_t>(items.size()));
    // An empty INDEX is the two count bytes alone, with no offset size after them.
    if (items.empty()) return out;
    std::uint64_t last = 1;
    for (const auto& item : items) last += item.size();
    // The final offset is the largest, so it sets the size for all: 255 fits in one byte, 256
    // takes two.
    const unsigned off_size = last < 0x100 ? 1 : last < 0x10000 ? 2 : last < 0x1000000 ? 3 : 4;
    out.push_back(static_cast<std::uint8_t>(off_size));
    std::uint32_t offset = 1;
    auto put_offset = [&](std::uint32_t v) {
        for (unsigned k = off_size; k-- > 0;) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    };
    put_offset(offset);
    for (const auto& item : items) {
        offset += static_cast<std::uint32_t>(item.size());
        put_offset(offset);
    }
    for (const auto& item : items) out.insert(out.end(), item.begin(), item.end());
    return out;
}

void dict_number(Bytes& out, std::int32_t v) {
    if (short_number(out, v)) return;
    // 2000 is past the two-byte forms and becomes 28, 0x07, 0xD0; values outside 16 bits take the
    // five-byte form.
    if (v >= -32768 && v <= 32767) {
        out.push_back(28);
        put_i16(out, v);
    } else {
        put_i32_form(out, static_cast<std::uint32_t>(v));
    }
}

void charstring_number(Bytes& out, std::int32_t v) {
    if (short_number(out, v)) return;
    out.push_back(28);
    // In a charstring the byte 29 is an operator, so the five-byte DICT form is not available
    // here. Values beyond 16 bits are clamped: 40000 is written as 32767.
    put_i16(out, std::clamp(v, -32768, 32767));
}

// Writes a DICT real: the prefix 30, then decimal text packed two nibbles to a byte. 0.5 gives the
// nibbles 0, a, 5, f, hence the bytes 30, 0x0a, 0x5f.
void dict_real(Bytes& out, double v) {
    // Fixed notation writes all the zeros out, and the largest doubles run to 309 digits, hence
    // the roomy buffer.
    char text[400];
    auto [end, ec] = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed);
    if (ec != std::errc{}) end = text;
    std::vector<std::uint8_t> nibbles;
    for (const char* c = text; c != end; ++c) {
        if (*c >= '0' && *c <= '9') nibbles.push_back(static_cast<std::uint8_t>(*c - '0'));
        else if (*c == '.') nibbles.push_back(0xa);
        else if (*c == '-') nibbles.push_back(0xe);
        else if (*c == 'E' || *c == 'e') nibbles.push_back(0xb);
    }
    nibbles.push_back(0xf);
    // The first 0xf ends the number; a second one fills the last byte when the count is odd, as
    // for 0.25, which ends in 0xff.
    if (nibbles.size() % 2 != 0) nibbles.push_back(0xf);
    out.push_back(30);
    for (std::size_t i = 0; i < nibbles.size(); i += 2) out.push_back(static_cast<std::uint8_t>((nibbles[i] << 4) | nibbles[i + 1]));
}

namespace {

// String identifiers with both lists indexed: a font's glyph names are otherwise each compared
// with the standard strings and every custom string before them.
class StringIds {
public:
    explicit StringIds(std::vector<std::string>& custom) : custom_(custom) {
        // Strings already in the list keep the identifier of their place; for a duplicate the
        // first place counts.
        for (std::size_t i = 0; i < custom.size(); ++i) ids_.try_emplace(custom[i], static_cast<std::uint16_t>(391 + i));
    }
    std::uint16_t operator()(std::string_view text) {
        // Built on the first call and shared by all instances. Its keys only view the static list,
        // which outlives them.
        static const auto standard = [] {
            std::unordered_map<std::string_view, std::uint16_t> out;
            for (std::size_t i = 0; i < std::size(STANDARD_STRINGS); ++i) out.try_emplace(STANDARD_STRINGS[i], static_cast<std::uint16_t>(i));
            return out;
        }();
        // Standard strings are looked up first and return here, so this operator does not add them
        // to the custom list.
        if (auto it = standard.find(text); it != standard.end()) return it->second;
        if (auto it = ids_.find(std::string(text)); it != ids_.end()) return it->second;
        custom_.emplace_back(text);
        // Computed after the append, hence the -1: the first custom string gets 391.
        const auto id = static_cast<std::uint16_t>(391 + custom_.size() - 1);
        ids_.emplace(custom_.back(), id);
        return id;
    }

private:
    // The caller's list, which must outlive this object. Strings that other code adds to it after
    // construction are not in ids_.
    std::vector<std::string>& custom_;
    std::unordered_map<std::string, std::uint16_t> ids_;
};

}  // namespace

// Indexes the whole custom list anew on each call, which suits single lookups; cff_table keeps one
// StringIds for all its names.
std::uint16_t string_id(std::string_view text, std::vector<std::string>& custom) { return StringIds(custom)(text); }

Bytes top_dict(const TopDictSids& sids, const BBox& bbox, std::uint16_t units_per_em, std::uint32_t charset,
               std::uint32_t charstrings_offset, std::uint32_t private_offset, std::uint32_t private_length) {
    Bytes out;
    // In a DICT the operands come before their operator, so each value here is followed by the
    // byte that names it.
    dict_number(out, sids.version);
    out.push_back(0);
    dict_number(out, sids.full_name);
    out.push_back(2);
    dict_number(out, sids.family);
    out.push_back(3);
    dict_number(out, sids.weight);
    out.push_back(4);
    for (std::int32_t v : {bbox.x_min, bbox.y_min, bbox.x_max, bbox.y_max}) dict_number(out, v);
    out.push_back(5);
    // The format's default matrix already scales by 0.001, so only other sizes need one: 2048
    // units give 0.00048828125.
    if (units_per_em != 1000) {
        const double scale = 1.0 / units_per_em;
        for (double v : {scale, 0.0, 0.0, scale, 0.0, 0.0}) dict_real(out, v);
        out.push_back(12);
        out.push_back(7);
    }
    put_i32_form(out, charset);
    out.push_back(15);
    put_i32_form(out, charstrings_offset);
    out.push_back(17);
    // The Private entry takes the length before the offset, the reverse of this function's
    // parameter order.
    put_i32_form(out, private_length);
    put_i32_form(out, private_offset);
    out.push_back(18);
    return out;
}

Bytes private_dict(const PsFontHints* hints, std::int32_t default_width, std::int32_t nominal_width) {
    Bytes out;
    // Without hints the dictionary holds the two widths alone.
    if (hints) {
        zones(out, hints->blue_values, 6);
        zones(out, hints->other_blues, 7);
        if (hints->std_hw) {
            dict_number(out, *hints->std_hw);
            out.push_back(10);
        }
        if (hints->std_vw) {
            dict_number(out, *hints->std_vw);
            out.push_back(11);
        }
        snaps(out, hints->stem_snap_h, 12);
        snaps(out, hints->stem_snap_v, 13);
    }
    // These must be the widths that charstrings() was given, because the glyphs omit the one and
    // subtract the other.
    dict_number(out, default_width);
    out.push_back(20);
    dict_number(out, nominal_width);
    out.push_back(21);
    return out;
}

std::vector<Bytes> charstrings(const std::vector<GlyphOutline>& outlines, std::span<const std::uint16_t> advances,
                               std::int32_t default_width, std::int32_t nominal_width, const std::optional<Hints>& hints) {
    std::vector<Bytes> out;
    out.reserve(outlines.size());
    // The position goes along because precomputed stems are found by it. A glyph beyond the end of
    // the advances gets 0.
    for (std::size_t i = 0; i < outlines.size(); ++i)
        out.push_back(charstring(outlines[i].path, i, i < advances.size() ? advances[i] : 0, default_width, nominal_width, hints));
    return out;
}

BBox font_bbox(const std::vector<GlyphOutline>& outlines) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Starting inside out lets the first coordinate set both sides.
    double x_lo = inf, y_lo = inf, x_hi = -inf, y_hi = -inf;
    bool any = false;
    for (const auto& g : outlines) {
        // A glyph without a path, such as a space, must not pull the origin into the box.
        if (g.path.empty()) continue;
        any = true;
        Point current;
        for (const auto& e : g.path) {
            switch (e.kind) {
            case PathElement::move_to:
            case PathElement::line_to:
                current = e.p[0];
                // Four equal points reduce the cubic to a single one. A move counts even if
                // nothing is drawn from it.
                cubic_extremes(current.x, current.x, current.x, current.x, x_lo, x_hi);
                cubic_extremes(current.y, current.y, current.y, current.y, y_lo, y_hi);
                break;
            case PathElement::quad_to: {
                // The same curve as a cubic.
                const Point q = e.p[0], p = e.p[1];
                const Point c1{current.x + 2.0 / 3 * (q.x - current.x), current.y + 2.0 / 3 * (q.y - current.y)};
                const Point c2{p.x + 2.0 / 3 * (q.x - p.x), p.y + 2.0 / 3 * (q.y - p.y)};
                cubic_extremes(current.x, c1.x, c2.x, p.x, x_lo, x_hi);
                cubic_extremes(current.y, c1.y, c2.y, p.y, y_lo, y_hi);
                current = p;
                break;
            }
            case PathElement::curve_to:
                cubic_extremes(current.x, e.p[0].x, e.p[1].x, e.p[2].x, x_lo, x_hi);
                cubic_extremes(current.y, e.p[0].y, e.p[1].y, e.p[2].y, y_lo, y_hi);
                current = e.p[2];
                break;
            case PathElement::close: break;
            }
        }
    }
    if (!any) return {};
    // Infinity is left over when the paths hold no usable coordinate, for instance only close
    // elements, and becomes 0. Otherwise -0.2 goes down to -1 and 10.1 up to 11.
    auto lo = [](double v) { return std::isinf(v) ? 0 : saturate(std::floor(v)); };
    auto hi = [](double v) { return std::isinf(v) ? 0 : saturate(std::ceil(v)); };
    return {lo(x_lo), lo(y_lo), hi(x_hi), hi(y_hi)};
}

Bytes cff_table(std::string_view ps_name, std::string_view family, std::string_view full_name,
                const std::vector<GlyphOutline>& outlines, std::span<const std::uint16_t> advances,
                std::uint16_t units_per_em, const BBox& bbox, const std::optional<Hints>& hints,
                std::optional<OverlongCharstring>* overlong) {
    std::vector<std::string> custom;
    // Hides the free function of the same name inside this function, so that all lookups below
    // share one index.
    StringIds string_id(custom);
    TopDictSids sids;
    sids.version = string_id("1.0");
    sids.full_name = string_id(full_name);
    sids.family = string_id(family);
    sids.weight = string_id("Regular");
    // Format 0: after this byte comes one identifier per glyph from glyph 1 on, as .notdef is
    // implied. Three glyphs take five bytes.
    Bytes charset{0};
    for (std::size_t i = 1; i < outlines.size(); ++i) put_u16(charset, string_id(outlines[i].name));

    // The most frequent advance, the smaller one among equals.
    std::map<std::uint16_t, std::size_t> counts;
    for (std::size_t i = 0; i < outlines.size() && i < advances.size(); ++i) ++counts[advances[i]];
    std::int32_t width = 0;
    std::size_t best = 0;
    // The map runs through the widths in ascending order and the comparison is strict, so 500 and
    // 600 used three times each give 500.
    for (const auto& [w, n] : counts)
        if (n > best) best = n, width = w;

    const Bytes name_index = write_index({Bytes(ps_name.begin(), ps_name.end())});
    std::vector<Bytes> strings;
    // Has to follow every string_id call, since each of them may still add to the custom list.
    for (const auto& s : custom) strings.emplace_back(s.begin(), s.end());
    const Bytes string_index = write_index(strings);
    // One width serves as both default and nominal: glyphs with the commonest advance store none,
    // and the others store their signed difference from it.
    const std::vector<Bytes> glyph_charstrings = charstrings(outlines, advances, width, width, hints);
    if (overlong) {
        // Cleared first, so an earlier result cannot be taken for this one. The table is completed
        // either way, and the caller decides what to do with the report.
        overlong->reset();
        for (std::size_t i = 0; i < glyph_charstrings.size() && !*overlong; ++i)
            if (glyph_charstrings[i].size() > MAX_CHARSTRING_BYTES) *overlong = OverlongCharstring{i, glyph_charstrings[i].size()};
    }
    const Bytes charstring_index = write_index(glyph_charstrings);
    const Bytes priv = private_dict(hints ? &hints->font : nullptr, width, width);

    // The offsets use the 5-byte form, so the Top DICT's length does not depend on them.
    const std::size_t top_length = write_index({top_dict(sids, bbox, units_per_em, 0, 0, 0, 0)}).size();
    // Header of 4 bytes, three indexes, then 2 bytes for the empty global subroutine index. With
    // indexes of 20, 60 and 30 bytes the charset starts at 116. The sums must follow the order in
    // which the parts are appended below.
    const auto charset_offset = static_cast<std::uint32_t>(4 + name_index.size() + top_length + string_index.size() + 2);
    const auto charstrings_offset = static_cast<std::uint32_t>(charset_offset + charset.size());
    const auto private_offset = static_cast<std::uint32_t>(charstrings_offset + charstring_index.size());
    const Bytes top_index = write_index({top_dict(sids, bbox, units_per_em, charset_offset, charstrings_offset, private_offset,
                                                  static_cast<std::uint32_t>(priv.size()))});

    // Major version 1, minor version 0, a header of 4 bytes, and the offset size field.
    Bytes out{1, 0, 4, 1};
    for (const Bytes* part : std::initializer_list<const Bytes*>{&name_index, &top_index, &string_index}) out.insert(out.end(), part->begin(), part->end());
    out.push_back(0);
    out.push_back(0);  // no global subroutines
    for (const Bytes* part : std::initializer_list<const Bytes*>{&charset, &charstring_index, &priv}) out.insert(out.end(), part->begin(), part->end());
    return out;
}

std::expected<Bytes, lang::Text> otf_from_ttf(std::span<const std::uint8_t> ttf, const std::vector<GlyphOutline>& outlines,
                                               std::string_view ps_name, std::string_view family, std::string_view full_name,
                                               std::uint16_t units_per_em, const std::optional<Hints>& hints,
                                               std::optional<OverlongCharstring>* overlong,
                                               std::optional<std::uint16_t> head_flags) {
    auto font = parse_sfnt(ttf);
    if (!font) return std::unexpected(font.error());
    // Returns the first of any duplicates. The pointers refer into font->tables, so they are used
    // only before the tables are moved out below.
    auto find = [&](const Tag& tag) -> const SfntTable* {
        for (const auto& t : font->tables)
            if (t.tag == tag) return &t;
        return nullptr;
    };
    const SfntTable* hhea = find(make_tag("hhea"));
    if (!hhea) return std::unexpected(lang::Text::as_written("hhea absente"));
    const SfntTable* hmtx = find(make_tag("hmtx"));
    if (!hmtx) return std::unexpected(lang::Text::as_written("hmtx absente"));
    const SfntTable* maxp = find(make_tag("maxp"));
    if (!maxp) return std::unexpected(lang::Text::as_written("maxp absente"));
    // Tables too short for the fields read below are refused rather than read past their end.
    if (maxp->bytes.size() < 6) return std::unexpected(lang::Text::as_written("maxp trop courte"));
    const std::uint16_t num_glyphs = get_u16(maxp->bytes, 4);
    // Outlines are matched to metrics by position alone, so unequal counts would give glyphs the
    // wrong advances.
    if (num_glyphs != outlines.size())
        return std::unexpected(
            lang::Text::as_written(fmt::format("{} glyphes dans la fonte compilée, {} tracés fournis", num_glyphs, outlines.size())));
    if (hhea->bytes.size() < 36) return std::unexpected(lang::Text::as_written("hhea trop courte"));
    const std::uint16_t long_metrics = get_u16(hhea->bytes, 34);
    // Each full record holds an advance and a side bearing, 4 bytes together. Records beyond the
    // last outline are not read, so they need not be present.
    const std::size_t read = std::min<std::size_t>(long_metrics, outlines.size());
    if (hmtx->bytes.size() < 4 * read) return std::unexpected(lang::Text::as_written("hmtx trop courte"));
    std::vector<std::uint16_t> advances(outlines.size(), 0);
    std::uint16_t last = 0;
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        // Glyphs past the full records repeat the last advance: records of 500, 600, 700 give a
        // fourth and fifth glyph 700 each.
        if (i < read) last = get_u16(hmtx->bytes, 4 * i);
        advances[i] = last;
    }

    std::optional<OverlongCharstring> too_long;
    const Bytes cff = cff_table(ps_name, family, full_name, outlines, advances, units_per_em, font_bbox(outlines), hints, &too_long);
    if (too_long) {
        // Written only on this failure; on success or any other error the caller's value stays as
        // it was.
        if (overlong) *overlong = too_long;
        return std::unexpected(lang::Text::as_written("charstring trop long"));
    }

    // Tables that serve TrueType outlines, their instructions or their device metrics, which have
    // no role beside CFF outlines.
    static const Tag dropped[] = {make_tag("LTSH"), make_tag("VDMX"), make_tag("cvt "), make_tag("fpgm"), make_tag("gasp"),
                                  make_tag("glyf"), make_tag("hdmx"), make_tag("loca"), make_tag("prep")};
    std::vector<SfntTable> tables;
    for (auto& t : font->tables) {
        if (std::find(std::begin(dropped), std::end(dropped), t.tag) != std::end(dropped)) continue;
        if (t.tag == make_tag("head")) {
            // Bytes 50 and 51 give the format of the loca table, which is dropped here.
            if (t.bytes.size() >= 54) t.bytes[50] = t.bytes[51] = 0;
            if (head_flags && t.bytes.size() >= 18) {
                t.bytes[16] = static_cast<std::uint8_t>(*head_flags >> 8);
                t.bytes[17] = static_cast<std::uint8_t>(*head_flags & 0xFF);
            }
        } else if (t.tag == make_tag("maxp")) {
            // Version 0.5 of maxp, the form for CFF fonts: six bytes holding just the version and
            // the glyph count.
            t.bytes = {0x00, 0x00, 0x50, 0x00, static_cast<std::uint8_t>(num_glyphs >> 8), static_cast<std::uint8_t>(num_glyphs)};
        } else if (t.tag == make_tag("post")) {
            // Version 3 of post has a 32-byte header and no glyph names, which the CFF charset now
            // carries. A shorter source table is filled up with zeros.
            Bytes post(32, 0);
            std::copy_n(t.bytes.begin(), std::min<std::size_t>(t.bytes.size(), 32), post.begin());
            post[0] = 0x00, post[1] = 0x03, post[2] = 0x00, post[3] = 0x00;
            t.bytes = std::move(post);
        }
        tables.push_back(std::move(t));
    }
    // Appending at the end is fine: build_sfnt sorts by tag and works out the checksums afresh for
    // the changed tables.
    tables.push_back({make_tag("CFF "), cff});
    return build_sfnt(OTTO, std::move(tables));
}

}  // namespace quillery::cff
