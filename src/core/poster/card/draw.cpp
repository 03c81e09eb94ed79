// What every card page is drawn with: the page, its columns, frames placed by their first
// baseline, and the measures of texts in the card font and the label faces.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/poster/card/card.h"
#include "core/poster/card/unicode.h"

namespace quillery::poster::card {

namespace {

// Converts point sizes and font units into millimetres and builds the frames and blank pages of a
// card from them. Label faces are first scaled by LABEL_FACTOR; text_frame then uses the ascent to
// turn a baseline into the top of a frame. Page size, margins and columns derive from the
// context's scale, so card_page and card_column must keep the same numbers.
double face_factor(Face face) { return face == Face::Font ? 1.0 : LABEL_FACTOR; }

std::vector<sfnt::VariationSetting> settings_for(const CardContext& ctx, Face face) {
    std::vector<sfnt::VariationSetting> out;
    if (face != Face::Font) return out;
    for (const auto& [tag, value] : ctx.info.vars) out.push_back({tag, value});
    return out;
}

}  // namespace

// Both results come out as positive millimetres when the font's descender is negative, hence the
// sign change. The floor of 1 on units per em prevents a division by zero.
std::pair<double, double> face_metrics(const CardContext& ctx, Face face, double size) {
    const Typesetter& ts = face_typesetter(face, ctx.font);
    const auto [a, d] = ts.vertical_metrics();
    const double k = size * face_factor(face) * MM_PER_PT / std::max(ts.units_per_em(), 1.0);
    return {a * k, -d * k};
}

// Measures one unbroken run without tracking. The result is proportional to size, so callers
// measure at 1 pt and divide the available width by it to get the size that fits.
double text_width(const CardContext& ctx, Face face, std::string_view text, double size) {
    const Typesetter& ts = face_typesetter(face, ctx.font);
    const auto settings = settings_for(ctx, face);
    double advance = 0;
    for (const sfnt::ShapedGlyph& g : ts.shape(text, {}, settings)) advance += g.x_advance;
    return size * face_factor(face) * advance * MM_PER_PT / std::max(ts.units_per_em(), 1.0);
}

// The height is ascent, descent and lines - 1 leadings, plus 0.05 mm of slack; zero lines count as
// one. A leading of zero or less becomes 1.25 times the nominal size, so 9 pt in the card font
// gets 11.25 pt. A positive leading is used as given, without the label factor.
Item text_frame(const CardContext& ctx, Face face, std::size_t lines, std::string text, double x, double baseline,
                double width, double size, double leading, Align align) {
    const auto [asc, desc] = face_metrics(ctx, face, size);
    const double nominal = size * face_factor(face);
    const double l = leading > 0 ? leading : 1.25 * nominal;
    TextFrame f;
    f.text = std::move(text);
    f.master = ctx.info.master_id;
    f.vars = ctx.info.vars;
    f.features.clear();
    f.x = x;
    f.y = baseline - asc;
    f.w = width;
    f.h = asc + desc + static_cast<double>(lines > 0 ? lines - 1 : 0) * l * MM_PER_PT + 0.05;
    f.size = nominal;
    f.leading = l;
    f.tracking = 0;
    f.face = face;
    f.align = align;
    f.color = INK;
    return f;
}

// The frame is made so tall that its width alone should decide the number of lines.
std::size_t line_count(const CardContext& ctx, Face face, std::string_view text, double width, double size) {
    TextFrame f;
    f.x = 0;
    f.y = 0;
    f.w = width;
    f.h = 1'000'000;
    f.text = std::string(text);
    f.master.clear();
    if (face == Face::Font) f.vars = ctx.info.vars;
    f.size = size * face_factor(face);
    f.leading = 1.2 * f.size;
    f.tracking = 0;
    f.align = Align::Left;
    f.color = INK;
    f.face = face;
    return layout_text(f, ctx.layout_page, ctx.font).lines.size();
}

// Widths are in millimetres at 1 pt. Characters the font lacks are skipped, so the result can be
// shorter than the text, or empty.
std::vector<double> char_widths(const CardContext& ctx, std::string_view text) {
    std::vector<double> out;
    for (char32_t c : detail::decode(text)) {
        if (!ctx.coverage.has(c)) continue;
        std::string one;
        detail::append(one, c);
        out.push_back(text_width(ctx, Face::Font, one, 1));
    }
    return out;
}

std::string number_text(const CardContext& ctx, double value) {
    const double r = std::round(value);
    std::string out;
    // Values within 0.05 of a whole number lose their decimal: 9.97 gives "10", while 14.3 gives
    // "14.3", or "14,3" on a French card.
    if (std::abs(value - r) < 0.05) {
        long long whole = 0;
        // Converting a double outside the range of long long is undefined, so such values are
        // clamped first.
        if (r >= 9.2233720368547758e18)
            whole = std::numeric_limits<long long>::max();
        else if (r <= -9.2233720368547758e18)
            whole = std::numeric_limits<long long>::min();
        else if (!std::isnan(r))
            whole = static_cast<long long>(r);
        out = std::to_string(whole);
    } else if (std::isnan(value)) {
        out = "0";
    } else {
        char buf[400];
        std::snprintf(buf, sizeof buf, "%.1f", value);
        out = buf;
    }
    if (!ctx.info.english) std::replace(out.begin(), out.end(), '.', ',');
    return out;
}

// The baseline at 141.5 lies inside the bottom margin, which starts at 138 on the A5 page.
Item version_stamp(const CardContext& ctx, double right) {
    const double s = ctx.scale;
    std::string text = ctx.info.vendor.empty() ? ctx.info.version : ctx.info.vendor + " " + ctx.info.version;
    return text_frame(ctx, Face::LabelBold, 1, std::move(text), right - 50 * s, 141.5 * s, 50 * s, 9 * s, 0, Align::Right);
}

std::pair<std::vector<TextSize>, std::vector<double>> size_ladder(bool a4) {
    if (a4) return {{{8, 6}, {9, 5}, {10, 4}, {12, 4}, {14, 4}}, {16, 20, 24, 30, 36, 48, 64}};
    return {{{6, 6}, {8, 5}, {9, 4}, {10, 4}, {12, 4}}, {14, 16, 20, 24, 28, 36, 48}};
}

Poster card_page(const CardContext& ctx, std::string name) {
    const double s = ctx.scale;
    Poster p;
    p.name = std::move(name);
    if (s > 1) {
        p.width = 297;
        p.height = 210;
    } else {
        p.width = 210;
        p.height = 148;
    }
    p.margins = {10 * s, 10 * s, 10 * s, 10 * s};
    p.grid = PageGrid{12, 4 * s, 0, 4 * s, 0, true};
    p.background = {255, 255, 255};
    return p;
}

// On A5 a column is (210 - 20 - 44) / 12 = 12.17 mm wide, so column 0 starts at 10 and column 11
// ends at 200.
PageRect card_column(const CardContext& ctx, int i) {
    const double s = ctx.scale;
    const double W = s > 1 ? 297 : 210, H = s > 1 ? 210 : 148;
    const double m = 10 * s, g = 4 * s;
    const double cw = (W - 2 * m - 11 * g) / 12;
    const double x0 = m + i * (cw + g);
    return {x0, m, x0 + cw, H - m};
}

}  // namespace quillery::poster::card
