// The front of the type card: identity, styles, facts, character set, accents, the table of
// characters per line and the footer, at fixed places of the A5 design scaled to the page.
#include <algorithm>
#include <cmath>

#include "core/poster/card/card.h"
#include "core/poster/card/pages.h"
#include "core/poster/card/unicode.h"

namespace quillery::poster::card {

namespace detail {

// Composes the front page by appending text frames and shapes to one poster held in a Page, which
// also carries the scale, margin and content width that the blocks share. Each block measures its
// text, picks a size or line count that suits its space, then adds its items. Most positions are
// fixed A5 millimetres times the scale; the exception is the table of characters per line, which
// moves down when the accents need room, so accents_block must run before per_line_table.
// type_card builds one context and draws both front and back from it.
Item stroked(ShapeKind kind, double x, double y, double w, double h, double width) {
    ShapeItem s;
    s.kind = kind;
    s.x = x;
    s.y = y;
    s.w = w;
    s.h = h;
    s.fill.reset();
    s.stroke = INK;
    s.stroke_width = width;
    return s;
}

// The item must hold a TextFrame; std::get throws for a shape.
Item tracked(Item item, double tracking) {
    std::get<TextFrame>(item).tracking = tracking;
    return item;
}

// The floor of 1 keeps a zero units-per-em value from dividing by zero. Multiplied by a point size
// and MM, the ratio gives the height of the capitals in millimetres, which places first baselines
// below a given top edge.
double cap_ratio(const CardInfo& info) { return info.cap_height > 0 ? info.cap_height / std::max(info.upm, 1.0) : 0.73; }

}  // namespace detail

namespace {

using detail::MM;
using detail::tr;

constexpr std::string_view LOWERCASE = "abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view UPPERCASE = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view FIGURES = "1234567890";
constexpr std::u32string_view PUNCTUATION =
    U"&.\u00B7,:;\u2019'-\u2013\u2014()[]!?\u00A1\u00BF\u00A7\u00B6*\u2020\u2021\u00AB\u00BB\u2039\u203A\u201C\u201D\u2018\"/@#%$\u20AC\u00A3\u00A5";
constexpr std::string_view SPECIAL_SORTS[] = {"ch", "ck", "ff", "fi", "fl", "ffi", "ffl", "ß"};
// Millimetres, and seven of them: the loops and column positions in per_line_table count on that
// number.
constexpr double LINE_LENGTHS[] = {30, 40, 50, 60, 80, 100, 120};

bool has_feature(const CardInfo& info, std::string_view tag) {
    return std::find(info.features.begin(), info.features.end(), tag) != info.features.end();
}

// Coverage::chars can leave single spaces between kept characters; this closes them up where a
// solid run is wanted.
std::string no_spaces(std::string text) {
    std::erase(text, ' ');
    return text;
}

// The first run of exactly four ASCII digits that begins with 19 or 20.
std::string year_of(std::string_view text) {
    // Each run of digits is read to its end before it is judged, so "12019" does not yield 2019,
    // while "12019, 2021" yields 2021.
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] < '0' || text[i] > '9') {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
        const std::string_view run = text.substr(i, j - i);
        if (run.size() == 4 && (run.starts_with("19") || run.starts_with("20"))) return std::string(run);
        i = j;
    }
    return {};
}

// The working state of one front page. It refers to the context and the facts without owning them,
// so both must outlive it. Items keep the order in which they were added, and per_line_table
// relies on that when it adjusts the last one.
struct Page {
    const CardContext& ctx;
    const CardInfo& info;
    double s, m, Wc, capratio;
    Poster poster;

    // Column indices run from 0 to 11; L gives the left edge and R the right edge in millimetres.
    double L(int i) const { return card_column(ctx, i).x0; }
    double R(int i) const { return card_column(ctx, i).x1; }
    void add(Item item) { poster.items.push_back(std::move(item)); }
    Item label(Face face, std::string text, double x, double baseline, double width, std::size_t lines = 1) {
        return text_frame(ctx, face, lines, std::move(text), x, baseline, width, 6.5 * s, 9 * s, Align::Left);
    }
};

// Family and style names, meta lines and description; gives nothing back.
void identity(Page& p) {
    const CardContext& ctx = p.ctx;
    const CardInfo& info = p.info;
    const double s = p.s, m = p.m;
    // A name is set in the card font when every character is covered; otherwise the whole name
    // falls back to a label face, so one name does not mix faces. An empty name counts as covered.
    const Face ff = ctx.coverage.has_all(info.family) ? Face::Font : Face::LabelBold;
    const Face sf = ctx.coverage.has_all(info.style) ? Face::Font : Face::Label;
    const double w1 = text_width(ctx, ff, info.family, 1);
    const double w2 = info.style.empty() ? 0.0 : text_width(ctx, sf, info.style, 1);
    const double A = p.R(4) - m;
    double S = 30 * s;
    // Widths grow in proportion to size, so the largest S follows directly: the family at S, the
    // gap of 2.5 * s and the style at 0.48 * S must together fill A. On A5, A is 76.83; with w1 =
    // 3 and w2 = 1 this gives 74.33 / 3.48 = 21.4 pt. Short names stop at 30 * s, and names of
    // zero width keep that size.
    if (w1 + 0.48 * w2 > 0) {
        const double q = (A - 2.5 * s) / (w1 + 0.48 * w2);
        if (!std::isnan(q)) S = std::min(30 * s, q);
    }
    // text_width and text_frame apply the label factor themselves, so S is passed to them
    // unscaled. Only the cap height below needs the size really shown.
    const double shown = ff == Face::Font ? S : LABEL_FACTOR * S;
    // Puts the tops of the capitals on the top margin: at 30 pt with a cap ratio of 0.7 the
    // baseline falls at 10 + 7.41 = 17.41 mm on A5.
    const double yF = 10 * s + shown * MM * (ff == Face::Font ? p.capratio : 0.73);
    const double wF = text_width(ctx, ff, info.family, S);
    // The extra s of width leaves the name some play, so it does not have to fit its frame
    // exactly.
    p.add(text_frame(ctx, ff, 1, info.family, m, yF, wF + s, S, 0, Align::Left));
    if (!info.style.empty()) {
        const double wS = text_width(ctx, sf, info.style, 0.48 * S);
        p.add(text_frame(ctx, sf, 1, info.style, m + wF + 2.5 * s, yF, wS + s, 0.48 * S, 0, Align::Left));
    }

    std::vector<std::string> meta;
    if (!info.manufacturer.empty()) meta.push_back(detail::trim(detail::upper(info.manufacturer) + "  " + info.manufacturer_url));
    if (!info.designer.empty()) meta.push_back(std::string(tr(info, "Dessin :", "Design:")) + " " + info.designer);
    double y = yF + 6.3 * s;
    for (std::size_t i = 0; i < meta.size(); ++i) {
        if (i) y += 3.3 * s;
        p.add(text_frame(ctx, Face::LabelBold, 1, meta[i], m, y, A, 6.5 * s, 9 * s, Align::Left));
    }
    if (!info.description.empty()) {
        // The description starts one step below the last meta line, or takes the first meta
        // position when there is none.
        const double yd = meta.empty() ? yF + 6.3 * s : y + 3.3 * s;
        // Meta lines and description share four lines: with two meta lines the description's frame
        // is made at most two lines tall, with none at most four.
        const std::size_t room = static_cast<std::size_t>(std::max<long>(4 - static_cast<long>(meta.size()), 1));
        const std::size_t lines = std::min(room, line_count(ctx, Face::Label, info.description, A, 6.5 * s));
        p.add(text_frame(ctx, Face::Label, lines, info.description, m, yd, A, 6.5 * s, 9.4 * s, Align::Left));
    }
}

std::string facts_text(const CardContext& ctx) {
    const CardInfo& info = ctx.info;
    std::vector<std::string> lines;
    std::string version = "Version " + info.version;
    if (const std::string year = year_of(info.copyright); !year.empty()) version += ", " + year;
    lines.push_back(version);
    lines.push_back(std::to_string(info.glyph_count) + " " + tr(info, "glyphes", "glyphs") + ", " + shortest(info.upm) + " " +
                    tr(info, "unités", "units"));
    lines.push_back(info.kern_pairs == 0 ? std::string(tr(info, "Sans crénage", "No kerning"))
                                         : std::to_string(info.kern_pairs) + " " + tr(info, "paires de crénage", "kerning pairs"));
    lines.push_back(has_feature(info, "smcp") || has_feature(info, "c2sc") ? tr(info, "Petites capitales", "Small caps")
                                                                            : tr(info, "Sans petites capitales", "No small caps"));
    // Covered figures are measured at 1 pt, where the em is MM wide. If the widest and narrowest
    // differ by less than a millionth of a millimetre, the figures count as tabular, and a width
    // of 0.2117 is reported as 0.2117 / MM * 100 = 60 % of the em. A font without figures gets no
    // line on this.
    const std::vector<double> widths = char_widths(ctx, FIGURES);
    if (!widths.empty()) {
        const auto [lo, hi] = std::minmax_element(widths.begin(), widths.end());
        if (*hi - *lo < 1e-6) {
            lines.push_back(std::string(tr(info, "Chiffres à chasse fixe :", "Tabular figures:")) + " " +
                            number_text(ctx, *hi / MM * 100) + " " + tr(info, "% du cadratin", "% of the em"));
        } else {
            lines.push_back(tr(info, "Chiffres proportionnels", "Proportional figures"));
            if (has_feature(info, "tnum")) lines.push_back(tr(info, "tabulaires en option (tnum)", "tabular on request (tnum)"));
        }
    }
    return detail::join(lines, "\n");
}

// The fitted character set: (text, size).
std::pair<std::string, double> character_set(const CardContext& ctx, double s, double Wc) {
    const Coverage& cov = ctx.coverage;
    std::string lower = cov.chars(LOWERCASE);
    // Shaping must use the card's own variation values, since the number of glyphs could otherwise
    // be judged at another position of the font.
    std::vector<sfnt::VariationSetting> vars;
    for (const auto& [tag, value] : ctx.info.vars) vars.push_back({tag, value});
    std::string sorts;
    for (std::string_view sort : SPECIAL_SORTS) {
        if (!cov.has_all(sort)) continue;
        // A sort of several letters shows only where the font joins it into one glyph.
        if (detail::decode(sort).size() == 1 || ctx.font.shape(sort, {}, vars).size() == 1) sorts += sort;
    }
    if (!sorts.empty()) lower += " " + sorts;
    // Kept as code points so that the line can be split at any index without cutting through a
    // UTF-8 sequence.
    const std::u32string upper = detail::decode(no_spaces(cov.chars(UPPERCASE)));
    std::vector<std::string> fig_parts;
    if (std::string f = no_spaces(cov.chars(FIGURES)); !f.empty()) fig_parts.push_back(f);
    if (std::string q = no_spaces(cov.chars(detail::encode(PUNCTUATION))); !q.empty()) fig_parts.push_back(q);
    const std::string figures = detail::join(fig_parts, " ");

    // The lowercase line sets the starting size: the size at which it exactly fills the content
    // width, but at most 32 * s. Without lowercase letters the figures and punctuation are
    // measured instead.
    const double t = text_width(ctx, Face::Font, lower.empty() ? figures : lower, 1);
    double z0 = 32 * s;
    if (t > 0) {
        const double q = Wc / t;
        if (!std::isnan(q)) z0 = std::min(32 * s, q);
    }
    auto width = [&](std::string_view text, double z) { return text_width(ctx, Face::Font, text, z); };
    // Builds up to three lines for size z: lowercase with sorts, the capitals that fit, then the
    // remaining capitals followed by the figures. Empty lines are left out. It reports through
    // fits whether every line stays within the width.
    auto arrange = [&](double z, bool& fits) {
        const std::size_t n = upper.size();
        std::size_t i = 0;
        // Tries the longest run of capitals first, so the first one that fits is the answer. If
        // not even one letter fits, i stays 0 and all the capitals move to the third line.
        for (std::size_t k = n; k >= 1; --k)
            if (width(detail::encode(upper.substr(0, k)), z) <= Wc) {
                i = k;
                break;
            }
        // Avoids leaving one or two stray capitals on the third line: if 25 of 26 fit, the split
        // moves back to 23 so that three carry over. Nothing moves when all of them fit.
        if (i < n && n > 3 && n - i < 3) i = n - 3;
        std::string third = detail::encode(upper.substr(i));
        if (!third.empty() && !figures.empty()) third += " ";
        third += figures;
        std::vector<std::string> lines;
        for (std::string line : {lower, detail::encode(upper.substr(0, i)), third})
            if (!line.empty()) lines.push_back(std::move(line));
        fits = true;
        for (const std::string& l : lines)
            if (width(l, z) > Wc) fits = false;
        return detail::join(lines, "\n");
    };
    bool fits = false;
    // A starting size of 8 pt or less is accepted as it is, even if a line is too wide.
    if (!(z0 > 8)) return {arrange(z0, fits), z0};
    // Shrinks by half a point until all lines fit or the size is no longer above 8. The test
    // follows the step, so 8.3 can end at 7.8. The text is rearranged at each size because the
    // split of the capitals depends on it, so text and size must be returned together.
    for (double z = z0;; z -= 0.5) {
        std::string text = arrange(z, fits);
        if (fits || !(z > 8)) return {text, z};
    }
}

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

std::size_t non_spaces(std::u32string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char32_t c) { return c != U' '; }));
}

// The top right blocks: the sizes of the back, the other styles, the facts, the figure height
// and the classification box, with the rule under them.
void top_blocks(Page& p, const std::vector<TextSize>& text_sizes, const std::vector<double>& display_sizes) {
    const CardContext& ctx = p.ctx;
    const CardInfo& info = p.info;
    const double s = p.s, m = p.m, Wc = p.Wc;
    std::vector<std::string> sizes;
    for (const TextSize& t : text_sizes) sizes.push_back(number_text(ctx, t.size));
    for (double d : display_sizes) sizes.push_back(number_text(ctx, d));
    // The line runs 30 * s past column 4, to 116.8 mm on A5, which still ends before column 7 at
    // 123.2.
    p.add(p.label(Face::LabelBold, std::string(tr(info, "Composée au verso en", "Set overleaf in")) + " " + detail::join(sizes, "  ") + " pt",
                  m, 38.3 * s, p.R(4) - m + 30 * s));

    // Other styles.
    p.add(detail::tracked(p.label(Face::LabelBold, tr(info, "AUTRES STYLES", "OTHER STYLES"), p.L(5), 14.8 * s, p.R(6) - p.L(5) + 4 * s), 60));
    // Takes at most five names; the minimum keeps the end iterator inside the list when there are
    // fewer.
    std::vector<std::string> five(info.other_styles.begin(), info.other_styles.begin() + std::min<std::size_t>(5, info.other_styles.size()));
    const std::string styles = five.empty() ? std::string("\u2014") : detail::join(five, "\n");
    // The lines are counted by layout because a long style name can wrap in the narrow columns.
    p.add(text_frame(ctx, Face::Label, line_count(ctx, Face::Label, styles, p.R(6) - p.L(5), 6.5 * s), styles, p.L(5), 20 * s,
                     p.R(6) - p.L(5), 6.5 * s, 8.5 * s, Align::Left));

    // Facts.
    const std::string facts = facts_text(ctx);
    p.add(text_frame(ctx, Face::Label, line_count(ctx, Face::Label, facts, p.R(9) - p.L(7), 6.5 * s), facts, p.L(7), 14.8 * s,
                     p.R(9) - p.L(7), 6.5 * s, 8.5 * s, Align::Left));

    // Figure height.
    if (ctx.coverage.has_all("H123")) {
        p.add(p.label(Face::LabelBold, tr(info, "Hauteur des chiffres", "Figure height"), p.L(7), 35.1 * s, p.R(9) - p.L(7)));
        // Measured without tracking, so the frames below add 4 * s to make room for it. The second
        // sample starts 6 * s after the measured width, which leaves 2 * s between the two frames.
        const double wH = text_width(ctx, Face::Font, "H123H", 9 * s);
        p.add(detail::tracked(text_frame(ctx, Face::Font, 1, "H123H", p.L(7), 38.6 * s, wH + 4 * s, 9 * s, 0, Align::Left), 80));
        if (has_feature(info, "onum")) {
            Item old = detail::tracked(text_frame(ctx, Face::Font, 1, "H123H", p.L(7) + wH + 6 * s, 38.6 * s, wH + 4 * s, 9 * s, 0, Align::Left), 80);
            std::get<TextFrame>(old).features = {"onum"};
            p.add(std::move(old));
        }
    }

    // Classification.
    p.add(detail::stroked(ShapeKind::Rect, p.L(10), 9 * s, p.R(11) - p.L(10), 17 * s, 0.3 * s));
    p.add(detail::tracked(text_frame(ctx, Face::LabelBold, 1, "CLASSIFICATION", p.L(10) + 2.5 * s, 13.5 * s, p.R(11) - p.L(10) - 5 * s,
                                     5.5 * s, 0, Align::Left),
                          80));
    // A height of zero makes this a horizontal rule across the content width.
    p.add(detail::stroked(ShapeKind::Line, m, 43.2 * s, Wc, 0, 0.25 * s));
}

// Accents and signs: the covered characters outside the basic sets, lowercase, uppercase and
// others, at the largest size that keeps them on one line (or two at a smaller size), cut to
// fit with the count of those left out. Returns the baseline of the last line, if any.
std::optional<double> accents_block(Page& p) {
    const CardContext& ctx = p.ctx;
    const CardInfo& info = p.info;
    const double s = p.s, m = p.m, Wc = p.Wc;
    std::u32string base = detail::decode(std::string(LOWERCASE) + std::string(UPPERCASE) + std::string(FIGURES));
    base += PUNCTUATION;
    // The sharp s is already among the special sorts, and the space is reserved as the separator
    // between groups.
    base += U"ß ";
    std::u32string groups[3];
    // The code points arrive sorted and without duplicates, so each group keeps that order and
    // shows a character once.
    for (std::uint32_t cp : info.code_points) {
        const char32_t c = cp;
        if (base.find(c) != std::u32string::npos || is_control(c) || !ctx.coverage.has(c)) continue;
        groups[detail::is_lowercase(c) ? 0 : detail::is_uppercase(c) ? 1 : 2] += c;
    }
    std::vector<std::string> group_texts;
    for (const auto& g : groups)
        if (!g.empty()) group_texts.push_back(detail::encode(g));
    if (group_texts.empty()) return std::nullopt;
    const std::string text = detail::join(group_texts, " ");
    auto lines_at = [&](std::string_view t, double a) { return line_count(ctx, Face::Font, t, Wc, a); };
    // First attempt: one line, from 16 * s down in half points until it fits or the size is no
    // longer above 12 * s.
    double a = 16 * s;
    while (a > 12 * s) {
        if (lines_at(text, a) < 2) break;
        a -= 0.5;
    }
    std::size_t allowed = 1;
    // If one line is still not enough, the size drops to 10.5 * s or less and two lines are
    // allowed, shrinking again until they suffice or 6.5 * s is reached.
    if (lines_at(text, a) >= 2) {
        a = std::min(10.5 * s, a);
        allowed = 2;
        while (a > 6.5 * s) {
            if (lines_at(text, a) < 3) break;
            a -= 0.5;
        }
    }
    std::u32string kept = detail::decode(text);
    // Characters are removed from the end, so the third group goes first and lowercase letters
    // last. The separators are not counted, which makes the number in the heading one of real
    // characters.
    const std::size_t all = non_spaces(kept);
    while (!kept.empty() && lines_at(detail::encode(kept), a) > allowed) kept.pop_back();
    const std::size_t dropped = all - non_spaces(kept);
    std::string heading = tr(info, "Accents et signes", "Accents and signs");
    if (dropped > 0) heading += " (+ " + std::to_string(dropped) + ")";
    p.add(p.label(Face::LabelBold, heading, m, 94.2 * s, 80 * s));
    // The capitals start 2 * s below the heading's baseline, whatever size was chosen.
    const double yA = 94.2 * s + 2 * s + a * MM * p.capratio;
    p.add(text_frame(ctx, Face::Font, allowed, detail::encode(kept), m, yA, Wc, a, 1.15 * a, Align::Left));
    // Counts the lines allowed, not those used. At 10.5 pt on two lines the second baseline lies
    // 1.15 * 10.5 * MM = 4.26 mm under the first.
    return yA + static_cast<double>(allowed - 1) * 1.15 * a * MM;
}

// Characters per line: for each text size, how many lowercase letters of the mean width fill
// each of the line lengths; placed under the accents.
void per_line_table(Page& p, const std::vector<TextSize>& text_sizes, std::optional<double> last_accent_baseline) {
    const CardContext& ctx = p.ctx;
    const CardInfo& info = p.info;
    const double s = p.s, m = p.m;
    const std::vector<double> lower_widths = char_widths(ctx, LOWERCASE);
    // Without lowercase letters there is no mean width to divide by, so the whole table is left
    // out.
    if (lower_widths.empty()) return;
    // The plain mean of the covered letters, in millimetres at 1 pt, with no weighting by how
    // often a letter occurs.
    double e = 0;
    for (double w : lower_widths) e += w;
    e /= static_cast<double>(lower_widths.size());
    // The table keeps its usual place unless the accents come within 8 * s of it. On A5 with a cap
    // ratio of 0.73, two accent lines at 10.5 pt end at 103.16, so the table moves from 108.4 to
    // 111.16.
    const double yt = last_accent_baseline ? std::max(108.4 * s, *last_accent_baseline + 8 * s) : 108.4 * s;
    const double xR = p.R(6) + 4 * s;
    // The right edge of column k; the headings and counts are right-aligned in frames 10 * s wide
    // that end there, so both line up.
    auto pk = [&](int k) { return m + 34 * s + k * 11.33 * s; };
    auto bold = [&](std::string text, double x, double y, double w, Align align) {
        p.add(text_frame(ctx, Face::LabelBold, 1, std::move(text), x, y, w, 6.5 * s, 0, align));
    };
    bold(tr(info, "Signes par ligne de :", "Characters per line:"), m, yt, 26 * s, Align::Left);
    // Changes the heading just added, so no other item may be added in between. The helper passes
    // no leading, and this heading may wrap in its narrow frame.
    std::get<TextFrame>(p.poster.items.back()).leading = 9 * s;
    for (int k = 0; k < 7; ++k) bold(number_text(ctx, LINE_LENGTHS[k]), pk(k) - 10 * s, yt, 10 * s, Align::Right);
    bold("mm", xR - 7 * s, yt, 8 * s, Align::Left);
    p.add(detail::stroked(ShapeKind::Line, m, yt + 1.9 * s, xR - m, 0, 0.25 * s));
    bold("pt", m, yt + 4.4 * s, 14.6 * s, Align::Center);
    bold(tr(info, "Nombre de bas-de-casse", "Number of lowercase letters"), m + 14.6 * s, yt + 4.4 * s, xR - m - 14.6 * s, Align::Center);
    p.add(detail::stroked(ShapeKind::Line, m, yt + 6.8 * s, xR - m, 0, 0.25 * s));
    const std::size_t N = text_sizes.size();
    // This is 3.33 mm expressed in points, the row step used again for the height of the vertical
    // rule. The two must change together.
    const double row_leading = 9.439370078740158 * s;
    std::vector<std::string> size_rows;
    for (const TextSize& t : text_sizes) size_rows.push_back(number_text(ctx, t.size));
    p.add(text_frame(ctx, Face::Label, N, detail::join(size_rows, "\n"), m, yt + 11.9 * s, 14.6 * s, 6.5 * s, row_leading, Align::Center));
    for (int k = 0; k < 7; ++k) {
        std::vector<std::string> counts;
        for (const TextSize& t : text_sizes) {
            // The mean width at 1 pt times the size gives the width of a letter. On A5, an 80 mm
            // line at 10 pt with a mean of 0.18 holds 80 / 1.8 = 44.4, shown as 44.
            const double v = std::floor(LINE_LENGTHS[k] * s / (t.size * e));
            // A mean width of zero makes the quotient infinite, which cannot be converted to an
            // integer, so "0" is shown.
            counts.push_back(std::isnan(v) || std::isinf(v) ? "0" : std::to_string(static_cast<long long>(v)));
        }
        p.add(text_frame(ctx, Face::Label, N, detail::join(counts, "\n"), pk(k) - 10 * s, yt + 11.9 * s, 10 * s, 6.5 * s, row_leading,
                         Align::Right));
    }
    // The unsigned N - 1 needs at least one text size; size_ladder supplies five.
    const double top = yt + 1.9 * s, bottom = yt + 11.9 * s + static_cast<double>(N - 1) * 3.33 * s + 4 * s;
    p.add(detail::stroked(ShapeKind::Line, m + 14.6 * s, top, 0, bottom - top, 0.25 * s));
}

// The footer: the copyright and licence, the card's origin and the program's name, cut to the
// lines that end above the bottom margin.
void footer(Page& p) {
    const CardContext& ctx = p.ctx;
    const CardInfo& info = p.info;
    const double s = p.s, m = p.m;
    std::vector<std::string> legal_parts;
    for (const std::string& t : {detail::trim(info.copyright), detail::trim(info.license)})
        if (!t.empty()) legal_parts.push_back(t);
    std::string legal = detail::join(legal_parts, " ");
    // Closes the legal text with a full stop so that it does not run into the next sentence,
    // unless it already ends in a closing mark.
    if (!legal.empty() && !legal.ends_with('.') && !legal.ends_with('!') && !legal.ends_with('?')) legal += ".";
    std::vector<std::string> footer_parts;
    if (!legal.empty()) footer_parts.push_back(legal);
    footer_parts.push_back(tr(info, "Fiche de spécimen d\u2019après la Schriftmuster-Karteikarte, norme DIN 16517 (1958).",
                              "Specimen card after the German Schriftmuster-Karteikarte, standard DIN 16517 (1958)."));
    footer_parts.push_back(tr(info, "Composée avec Quillery.", "Set with Quillery."));
    const std::string footer = detail::join(footer_parts, " ");
    const double footer_depth = face_metrics(ctx, Face::Label, 6.5 * s).second;
    // Counts the leadings that fit between the first baseline and the bottom margin, after taking
    // off the descent and the slack that text_frame adds. On A5 with a descent of 0.5 mm this is
    // 19.45 / 3.0 = 6.49, so six more lines follow the first and seven fit. A negative result
    // still leaves one line.
    const double room = (p.poster.height - m - 118 * s - footer_depth - 0.05) / (8.5 * s * MM);
    const std::size_t fit = room >= 0 ? static_cast<std::size_t>(std::floor(room)) + 1 : 1;
    const std::size_t footer_lines = std::min(fit, line_count(ctx, Face::Label, footer, p.R(11) - p.L(8), 6.5 * s));
    p.add(text_frame(ctx, Face::Label, footer_lines, footer, p.L(8), 118 * s, p.R(11) - p.L(8), 6.5 * s, 8.5 * s, Align::Left));
}

}  // namespace

Poster front(const CardContext& ctx, bool a4) {
    const CardInfo& info = ctx.info;
    const double s = ctx.scale;
    // The content width starts at 0 because it is computed from R, which needs the Page to exist.
    // It must be set before any block is drawn.
    Page p{ctx, info, s, 10 * s, 0, detail::cap_ratio(info),
           card_page(ctx, info.family + " " + info.style + " \u2014 " + tr(info, "fiche recto", "card front"))};
    p.Wc = p.R(11) - p.m;
    const double m = p.m, Wc = p.Wc;

    identity(p);
    const auto [text_sizes, display_sizes] = size_ladder(a4);
    top_blocks(p, text_sizes, display_sizes);

    // Character set.
    p.add(p.label(Face::LabelBold, tr(info, "Jeu de caractères", "Character set"), m, 48.7 * s, 80 * s));
    const auto [charset, z] = character_set(ctx, s, Wc);
    // The frame has room for three lines even when character_set returns fewer, and the capitals'
    // height is added to the baseline so that a larger size grows downwards.
    p.add(text_frame(ctx, Face::Font, 3, charset, m, 48.7 * s + 3.9 * s + z * MM * p.capratio, Wc, z, 1.2 * z, Align::Left));

    const std::optional<double> last_accent_baseline = accents_block(p);
    per_line_table(p, text_sizes, last_accent_baseline);
    footer(p);
    p.add(version_stamp(ctx, p.R(11)));
    // A member of a local object is not moved on return by itself; without the explicit move the
    // whole poster would be copied.
    return std::move(p.poster);
}

// The scale and the flag must agree: the page size follows the scale, 1.414 for A4, while the
// ladder of sizes follows the flag. Sharing one context lets the back reuse the coverage answers
// found for the front.
std::pair<Poster, Poster> type_card(const CardInfo& info, const Typesetter& font, bool a4) {
    const CardContext ctx(font, info, a4 ? 297.0 / 210.0 : 1.0);
    Poster f = front(ctx, a4);
    Poster b = back(ctx, a4);
    return {std::move(f), std::move(b)};
}

}  // namespace quillery::poster::card
