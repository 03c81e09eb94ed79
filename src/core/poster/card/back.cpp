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

}  // namespace

Poster back(const CardContext& ctx, bool a4) {
    const CardInfo& info = ctx.info;
    const double s = ctx.scale;
    const double m = 10 * s;
    const double c = card_column(ctx, 0).x1 - card_column(ctx, 0).x0;
    const double x00 = card_column(ctx, 0).x0;
    const double M = card_column(ctx, 3).x1 - x00;
    const double xD = card_column(ctx, 4).x0 + c / 2;
    const double D = card_column(ctx, 9).x1 - xD - 2 * s;
    const double xR = card_column(ctx, 10).x0;
    const double x11 = card_column(ctx, 11).x1;
    const double R = x11 - xR;
    const double k = LABEL_FACTOR * 6 * s * MM_PER_PT * 0.73;

    Poster page = card_page(ctx, info.family + " " + info.style + " \u2014 " + tr(info, "fiche verso", "card back"));
    auto add = [&](Item item) { page.items.push_back(std::move(item)); };
    const auto [text_sizes, display_sizes] = size_ladder(a4);

    // Running text.
    const std::vector<TextBlock> blocks = text_blocks(ctx, text_sizes, M);
    std::vector<std::pair<double, double>> extents;
    double total = 0;
    for (const TextBlock& b : blocks) {
        extents.push_back(block_extent(ctx, b));
        total += extents.back().second;
    }
    const double n = static_cast<double>(blocks.size());
    const double needed = total + n * k + std::max(n - 1, 0.0) * 4 * s;
    const double extra = std::max(0.0, 126 * s - needed) / std::max(n - 1, 1.0);
    double y = m + k;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const TextBlock& b = blocks[i];
        add(text_frame(ctx, Face::LabelBold, 1, b.caption, x00, y, M, 6 * s, 0, Align::Left));
        add(text_frame(ctx, Face::Font, b.lines, b.text, x00, y + extents[i].first, M, b.size, b.leading, b.align));
        y = y + 4 * s + extents[i].second + extra + k;
    }

    // Display lines.
    const std::vector<std::string> german_at = variants(ctx.coverage, detail::german_phrases(), true);
    const std::vector<std::string> german = variants(ctx.coverage, detail::german_phrases(), false);
    const std::vector<std::string> other =
        variants(ctx.coverage, info.english ? detail::english_phrases() : detail::french_phrases(), false);
    std::vector<std::string> used;
    std::vector<std::pair<double, std::string>> lines;
    for (std::size_t i = 0; i < display_sizes.size(); ++i) {
        const double d = display_sizes[i];
        std::optional<std::string> chosen;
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
            std::u32string cut = detail::decode(caps);
            while (!cut.empty() && text_width(ctx, Face::Font, detail::encode(cut), d) > D) cut.pop_back();
            text = detail::encode(cut);
        }
        lines.emplace_back(d, std::move(text));
    }
    std::vector<std::pair<double, double>> metrics;
    double display_needed = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        metrics.push_back(face_metrics(ctx, Face::Font, lines[i].first));
        display_needed += metrics[i].first + 1.2 * s + k;
        if (i + 1 < lines.size()) display_needed += metrics[i].second + 2 * s;
    }
    const double N = static_cast<double>(lines.size());
    const double gap = std::max(0.0, 126 * s - display_needed) / std::max(N - 1, 1.0);
    y = m + k;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto [a, e] = metrics[i];
        add(text_frame(ctx, Face::LabelBold, 1, number_text(ctx, lines[i].first) + " pt", xD, y, D, 6 * s, 0, Align::Left));
        add(text_frame(ctx, Face::Font, 1, lines[i].second, xD, y + 1.2 * s + a, D, lines[i].first, 0, Align::Left));
        y = y + 1.2 * s + a + e + 2 * s + gap + k;
    }

    // Name.
    const std::string name = info.family + " " + info.style;
    const Face nf = ctx.coverage.has_all(name) ? Face::Font : Face::LabelBold;
    const double w1 = text_width(ctx, nf, name, 1);
    const double z = w1 > 0 ? std::min(9 * s, R / w1) : 9 * s;
    const double r = nf == Face::Font && info.cap_height > 0 ? info.cap_height / std::max(info.upm, 1.0) : 0.73;
    add(text_frame(ctx, nf, 1, name, xR, m + z * (nf == Face::Font ? 1.0 : LABEL_FACTOR) * MM_PER_PT * r, R + s, z, 0, Align::Left));

    // The table of measures.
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
    const double b = 14.5 * s + 2.8 * s + k / 2;
    const double row = 5.6 * s / MM_PER_PT;
    add(text_frame(ctx, Face::Label, 10, detail::join(labels, "\n"), xR + 1.2 * s, b, 0.62 * R - 1.6 * s, 6 * s, row, Align::Left));
    add(text_frame(ctx, Face::Label, 10, detail::join(values, "\n"), xR + 0.62 * R + 0.4 * s, b, x11 - (xR + 0.62 * R) - 1.6 * s, 6 * s,
                   row, Align::Right));

    // Features.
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
    add(text_frame(ctx, Face::Label, L, note, xR, 131 * s - static_cast<double>(L - 1) * 2.9 * s, R, 6 * s, 8 * s, Align::Left));
    add(version_stamp(ctx, x11));
    return page;
}

}  // namespace quillery::poster::card
