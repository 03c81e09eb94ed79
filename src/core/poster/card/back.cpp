// The back of the type card: running text at the five text sizes, one display line per display
// size, and the name, measures, features and version of the font in the right column.
#include <algorithm>
#include <cmath>

#include "core/poster/card/card.h"
#include "core/poster/card/pages.h"
#include "core/poster/card/unicode.h"

namespace quillery::poster::card {

namespace {

using detail::tr;

// Swaps each ASCII hyphen for U+2212, so "-250" gets a true minus sign. Walking the text byte by
// byte is sound in UTF-8, since no byte of a longer character equals '-'. Every hyphen is changed,
// which suits number texts but not names or versions.
std::string with_minus(std::string text) {
    std::string out;
    for (char c : text) {
        if (c == '-')
            out += "\u2212";
        else
            out += c;
    }
    return out;
}

// With keep_failures an empty string holds the place of each phrase that has no variant, so index
// i still means phrase i. Without it the failures drop out and the indices shift. display_lines
// needs both forms: the first to look up by rank, the second to search.
std::vector<std::string> variants(const Coverage& cov, std::span<const std::string_view> phrases, bool keep_failures) {
    std::vector<std::string> out;
    for (std::string_view p : phrases) {
        auto v = phrase_variant(cov, p);
        if (v)
            out.push_back(std::move(*v));
        else if (keep_failures)
            out.emplace_back();
    }
    return out;
}

// The places of the back, from the card's columns: the margin m, the text column (x00, width
// M), the display column (xD, width D), the right column (xR to x11, width R), and k, the rise
// of a caption above its text.
struct BackFrame {
    // All places are on the page with the scale s already applied, so users multiply only their
    // own constants by s.
    double s, m, x00, M, xD, D, xR, x11, R, k;
};

BackFrame back_frame(const CardContext& ctx) {
    const double s = ctx.scale;
    const double c = card_column(ctx, 0).x1 - card_column(ctx, 0).x0;
    BackFrame f;
    f.s = s;
    f.m = 10 * s;
    f.x00 = card_column(ctx, 0).x0;
    f.M = card_column(ctx, 3).x1 - f.x00;
    // The display column starts half a column into column 4, which sets it apart from the running
    // text ending with column 3. The width D below stops 2 s short of the right edge of column 9,
    // to clear the right column.
    f.xD = card_column(ctx, 4).x0 + c / 2;
    f.D = card_column(ctx, 9).x1 - f.xD - 2 * s;
    f.xR = card_column(ctx, 10).x0;
    f.x11 = card_column(ctx, 11).x1;
    f.R = f.x11 - f.xR;
    // The height of a capital in a 6 s caption: label faces are set at LABEL_FACTOR of the nominal
    // size, and 0.73 is the capital ratio right_column also uses for them. A baseline at m + k
    // therefore puts the top of the capitals on the margin.
    f.k = LABEL_FACTOR * 6 * s * MM_PER_PT * 0.73;
    return f;
}

// Running text: one captioned block per text size, spread over the height of the column.
void running_text(const CardContext& ctx, const BackFrame& f, const std::vector<TextSize>& text_sizes, Poster& page) {
    // Works in two passes, because the space between blocks depends on the height of all of them:
    // the extents are summed first, then the frames are placed.
    const double s = f.s, k = f.k;
    const std::vector<TextBlock> blocks = text_blocks(ctx, text_sizes, f.M);
    std::vector<std::pair<double, double>> extents;
    double total = 0;
    for (const TextBlock& b : blocks) {
        extents.push_back(block_extent(ctx, b));
        total += extents.back().second;
    }
    const double n = static_cast<double>(blocks.size());
    const double needed = total + n * k + std::max(n - 1, 0.0) * 4 * s;
    // Shares the height left of 126 s among the n - 1 gaps. With five blocks at s = 1, total 90
    // and k 1.4, needed is 90 + 7 + 16 = 113 and each gap grows by 13 / 4 = 3.25. The last block
    // then ends at m + 126 s. If the blocks need more than that, extra is 0 and they run past it.
    // The inner max avoids dividing by zero for a single block.
    const double extra = std::max(0.0, 126 * s - needed) / std::max(n - 1, 1.0);
    double y = f.m + k;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const TextBlock& b = blocks[i];
        page.items.push_back(text_frame(ctx, Face::LabelBold, 1, b.caption, f.x00, y, f.M, 6 * s, 0, Align::Left));
        page.items.push_back(
            text_frame(ctx, Face::Font, b.lines, b.text, f.x00, y + extents[i].first, f.M, b.size, b.leading, b.align));
        y = y + 4 * s + extents[i].second + extra + k;
    }
}

// The text of each display size: the German phrase of its rank when it fits, else the widest
// unused phrase that fits, German first, else as many capitals (or lowercase letters) as fit.
std::vector<std::pair<double, std::string>> display_lines(const CardContext& ctx, const std::vector<double>& display_sizes,
                                                          double D) {
    // Returns one entry per display size, in the order given, even when the text comes out empty.
    // `used` is shared by all sizes, so a phrase chosen for one size is not chosen again.
    const CardInfo& info = ctx.info;
    const std::vector<std::string> german_at = variants(ctx.coverage, detail::german_phrases(), true);
    const std::vector<std::string> german = variants(ctx.coverage, detail::german_phrases(), false);
    const std::vector<std::string> other =
        variants(ctx.coverage, info.english ? detail::english_phrases() : detail::french_phrases(), false);
    std::vector<std::string> used;
    std::vector<std::pair<double, std::string>> lines;
    for (std::size_t i = 0; i < display_sizes.size(); ++i) {
        const double d = display_sizes[i];
        std::optional<std::string> chosen;
        // The phrase of this rank may already be taken, because an earlier size whose own phrase
        // was too wide can have picked it through widest_fitting. The 0.995 margin is the one
        // widest_fitting applies.
        if (i < german_at.size() && !german_at[i].empty() &&
            std::find(used.begin(), used.end(), german_at[i]) == used.end() &&
            text_width(ctx, Face::Font, german_at[i], d) <= 0.995 * D)
            chosen = german_at[i];
        if (!chosen) chosen = widest_fitting(ctx, german, used, d, D);
        if (!chosen) chosen = widest_fitting(ctx, other, used, d, D);
        std::string text;
        if (chosen) {
            text = *chosen;
            used.push_back(*chosen);
        } else {
            std::string caps = ctx.coverage.chars("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
            std::erase(caps, ' ');
            if (caps.empty()) {
                caps = ctx.coverage.chars("abcdefghijklmnopqrstuvwxyz");
                std::erase(caps, ' ');
            }
            // Cutting code points rather than bytes keeps each character whole. The loop ends at
            // the latest with an empty string, which is also the result when the font covers no
            // letter of either case. This text is not added to `used`, so several sizes may show
            // the same alphabet.
            std::u32string cut = detail::decode(caps);
            while (!cut.empty() && text_width(ctx, Face::Font, detail::encode(cut), d) > D) cut.pop_back();
            text = detail::encode(cut);
        }
        lines.emplace_back(d, std::move(text));
    }
    return lines;
}

// The display lines with their size captions, spread over the height of the column.
void place_display_lines(const CardContext& ctx, const BackFrame& f,
                         const std::vector<std::pair<double, std::string>>& lines, Poster& page) {
    const double s = f.s, k = f.k;
    std::vector<std::pair<double, double>> metrics;
    double display_needed = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        metrics.push_back(face_metrics(ctx, Face::Font, lines[i].first));
        display_needed += metrics[i].first + 1.2 * s + k;
        // Descent and spacing are counted for every line but the last, so when there is room it is
        // the last baseline, not the bottom of its descenders, that lands on m + 126 s.
        if (i + 1 < lines.size()) display_needed += metrics[i].second + 2 * s;
    }
    const double N = static_cast<double>(lines.size());
    const double gap = std::max(0.0, 126 * s - display_needed) / std::max(N - 1, 1.0);
    double y = f.m + k;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto [a, e] = metrics[i];
        page.items.push_back(text_frame(ctx, Face::LabelBold, 1, number_text(ctx, lines[i].first) + " pt", f.xD, y, f.D,
                                        6 * s, 0, Align::Left));
        page.items.push_back(
            text_frame(ctx, Face::Font, 1, lines[i].second, f.xD, y + 1.2 * s + a, f.D, lines[i].first, 0, Align::Left));
        y = y + 1.2 * s + a + e + 2 * s + gap + k;
    }
}

// The table of measures of the right column, ruled, labels left and values right.
void measures_table(const CardContext& ctx, const BackFrame& f, Poster& page) {
    const CardInfo& info = ctx.info;
    const double s = f.s, xR = f.xR, R = f.R;
    auto add = [&](Item item) { page.items.push_back(std::move(item)); };
    // Ten rows of 5.6 s make the 56 s of height, from 14.5 s to 70.5 s, where the features heading
    // takes its start. A further row means changing the height, the rule count, both lists, both
    // line counts of 10 and the places below.
    add(detail::stroked(ShapeKind::Rect, xR, 14.5 * s, R, 56 * s, 0.3 * s));
    for (int j = 1; j <= 9; ++j) add(detail::stroked(ShapeKind::Line, xR, 14.5 * s + j * 5.6 * s, R, 0, 0.25 * s));
    add(detail::stroked(ShapeKind::Line, xR + 0.62 * R, 14.5 * s, 0, 56 * s, 0.25 * s));
    const std::vector<std::string> labels = {
        tr(info, "Glyphes", "Glyphs"),         tr(info, "Crénage", "Kerning"),
        tr(info, "Cadratin", "Em"),            tr(info, "Hauteur d\u2019x", "x-height"),
        tr(info, "Capitales", "Caps"),         tr(info, "Ascendantes", "Ascender"),
        tr(info, "Descendantes", "Descender"), tr(info, "Pente", "Slant"),
        "Masters",                             "Version"};
    const std::vector<std::string> values = {
        std::to_string(info.glyph_count),
        std::to_string(info.kern_pairs),
        with_minus(number_text(ctx, info.upm)),
        with_minus(number_text(ctx, info.x_height)),
        with_minus(number_text(ctx, info.cap_height)),
        with_minus(number_text(ctx, info.ascender)),
        with_minus(number_text(ctx, info.descender)),
        number_text(ctx, info.italic_angle) + "\u00B0",
        std::to_string(info.master_count),
        info.version};
    // The middle of the first row, lowered by half a caption capital, centres the text between the
    // rules.
    const double b = 14.5 * s + 2.8 * s + f.k / 2;
    // The row height turned into points, as leading is given in points. Both columns are single
    // frames of joined lines, so this leading alone keeps them in step with the rules.
    const double row = 5.6 * s / MM_PER_PT;
    add(text_frame(ctx, Face::Label, 10, detail::join(labels, "\n"), xR + 1.2 * s, b, 0.62 * R - 1.6 * s, 6 * s, row, Align::Left));
    add(text_frame(ctx, Face::Label, 10, detail::join(values, "\n"), xR + 0.62 * R + 0.4 * s, b, f.x11 - (xR + 0.62 * R) - 1.6 * s, 6 * s,
                   row, Align::Right));
}

// The right column: the font's name, its measures, its features and the units note.
void right_column(const CardContext& ctx, const BackFrame& f, Poster& page) {
    const CardInfo& info = ctx.info;
    const double s = f.s, xR = f.xR, R = f.R;
    auto add = [&](Item item) { page.items.push_back(std::move(item)); };
    const std::string name = info.family + " " + info.style;
    // The name is set in the font itself only when every character of it is covered; otherwise the
    // bold label face takes over.
    const Face nf = ctx.coverage.has_all(name) ? Face::Font : Face::LabelBold;
    const double w1 = text_width(ctx, nf, name, 1);
    // Width grows in proportion to size, so R / w1 is the size that just fills the column. With R
    // = 30 and w1 = 4 that is 7.5 pt; a short name stops at 9 s. A zero width skips the division.
    const double z = w1 > 0 ? std::min(9 * s, R / w1) : 9 * s;
    const double r = nf == Face::Font && info.cap_height > 0 ? info.cap_height / std::max(info.upm, 1.0) : 0.73;
    // The first baseline lies one capital height below the margin, which aligns the top of the
    // name with the other columns. The extra s of width gives slack to a name fitted to exactly R.
    add(text_frame(ctx, nf, 1, name, xR, f.m + z * (nf == Face::Font ? 1.0 : LABEL_FACTOR) * MM_PER_PT * r, R + s, z, 0, Align::Left));

    measures_table(ctx, f, page);

    if (!info.features.empty()) {
        add(text_frame(ctx, Face::LabelBold, 1, tr(info, "Fonctions OpenType", "OpenType features"), xR, 70.5 * s + 5 * s, R, 6.5 * s,
                       9 * s, Align::Left));
        const std::string list = detail::join(info.features, " \u00B7 ");
        add(text_frame(ctx, Face::Label, line_count(ctx, Face::Label, list, R, 6 * s), list, xR, 75.5 * s + 3.2 * s, R, 6 * s, 8 * s,
                       Align::Left));
    }

    // Units note, ending on the same baseline whatever its length.
    const std::string note = std::string(tr(info, "Mesures en unités de fonte, cadratin de", "Measures in font units, em of")) + " " +
                             with_minus(number_text(ctx, info.upm)) + ".";
    const std::size_t L = line_count(ctx, Face::Label, note, R, 6 * s);
    // Each further line lifts the first baseline by 2.9 s, so the note grows upwards: three lines
    // at s = 1 start at 125.2.
    add(text_frame(ctx, Face::Label, L, note, xR, 131 * s - static_cast<double>(L - 1) * 2.9 * s, R, 6 * s, 8 * s, Align::Left));
}

}  // namespace

// `a4` picks only the size ladder, while all dimensions come from ctx.scale, so the caller must
// pass two that agree.
Poster back(const CardContext& ctx, bool a4) {
    const CardInfo& info = ctx.info;
    const BackFrame f = back_frame(ctx);
    Poster page = card_page(ctx, info.family + " " + info.style + " \u2014 " + tr(info, "fiche verso", "card back"));
    const auto [text_sizes, display_sizes] = size_ladder(a4);
    running_text(ctx, f, text_sizes, page);
    place_display_lines(ctx, f, display_lines(ctx, display_sizes, f.D), page);
    right_column(ctx, f, page);
    page.items.push_back(version_stamp(ctx, f.x11));
    return page;
}

}  // namespace quillery::poster::card
