// The one-page specimen sheet: the family large, facts, character set, two paragraphs on the
// baseline grid, letter pairs, figures, a rule and a footer, on an A4 portrait page.
#include <algorithm>

#include "core/poster/card/card.h"
#include "core/poster/card/pages.h"
#include "core/poster/card/unicode.h"

namespace quillery::poster::card {

namespace {

using detail::tr;

// The argument is taken by value, so the erase works in place on a copy and leaves the caller's
// string alone.
std::string without_spaces(std::string text) {
    std::erase(text, ' ');
    return text;
}

}  // namespace

// Each block sits at a fixed offset from the top or bottom margin, so a long text does not push
// the next block down; changing a height means checking the offset that follows it. Items are
// appended in the order render_paths later paints them.
Poster specimen(const CardInfo& info, const Typesetter& font) {
    const CardContext ctx(font, info, 1.0);
    const Coverage& cov = ctx.coverage;
    Poster page = ctx.layout_page;
    page.name = std::string(tr(info, "Spécimen", "Specimen")) + " " + info.family;
    // Frames set with a leading of 0 take this step and snap to it in layout_text; without it the
    // two paragraphs would not share lines.
    page.grid.baseline = 14;
    const double left = page.margins[3], top = page.margins[0];
    const double P = page.width - page.margins[1] - page.margins[3];
    const double foot = page.height - page.margins[2];
    // Indexes 0 to 5 are read below, so the page needs at least six columns; each paragraph spans
    // three.
    const std::vector<PageRect> cols = columns(page);

    auto frame = [&](Face face, std::string text, double x, double y, double w, double h, double size, double leading) {
        TextFrame f;
        f.x = x;
        f.y = y;
        f.w = w;
        f.h = h;
        f.text = std::move(text);
        f.master = info.master_id;
        f.vars = info.vars;
        f.size = size;
        f.leading = leading;
        f.tracking = 0;
        f.align = Align::Left;
        f.features.clear();
        f.color = INK;
        f.face = face;
        page.items.push_back(std::move(f));
    };

    // Title.
    const Face tf = cov.has_all(info.family) ? Face::Font : Face::LabelBold;
    // The width at size 1 gives the scale: with P at 190 and w1 at 2.5 the title size is 190 / 2.5
    // = 76. Short names stop at 118, and a width of 0 takes 118 as well, which avoids the
    // division.
    const double w1 = text_width(ctx, tf, info.family, 1);
    const double z = w1 > 0 ? std::min(P / w1, 118.0) : 118.0;
    const auto [a, e] = face_metrics(ctx, tf, z);
    const double size = tf == Face::Font ? z : LABEL_FACTOR * z;
    // The title can fill P exactly, so the extra 1 keeps rounding from wrapping it onto a second
    // line.
    frame(tf, info.family, left, top, P + 1, std::max(a + e, 48.0), size, 0.95 * size);
    if (tf == Face::LabelBold) std::get<TextFrame>(page.items.back()).vars.clear();

    // Facts.
    std::string facts = info.style + " \u00B7 " + std::to_string(info.glyph_count) + " " + tr(info, "glyphes", "glyphs");
    // The manufacturer is a fallback: it appears only when no designer is named.
    if (!info.designer.empty())
        facts += " \u00B7 " + info.designer;
    else if (!info.manufacturer.empty())
        facts += " \u00B7 " + info.manufacturer;
    frame(Face::Label, detail::upper(facts), left, top + 52, P, 6, 6.195, 9);

    // Character set.
    std::vector<std::string> rows;
    // An empty alphabet adds no row, so the join below leaves no blank line in its place.
    for (std::string row : {cov.chars("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), cov.chars("abcdefghijklmnopqrstuvwxyz")})
        if (!row.empty()) rows.push_back(std::move(row));
    // Decoding first makes the limit of eight count characters; cut as bytes, a sign such as €
    // could be split.
    const std::u32string special = detail::decode(without_spaces(cov.chars("&?!\u00AB\u00BB\u201C\u201D@\u20AC$%\u00A7*")));
    // The trim removes the joining space when the digits or the signs are missing, so a row with
    // neither is really empty.
    const std::string last = detail::trim(cov.chars("1234567890") + " " + detail::encode(std::u32string_view(special).substr(0, 8)));
    if (!last.empty()) rows.push_back(last);
    frame(Face::Font, detail::join(rows, "\n"), left, top + 62, P, 32, 21, 23);

    // The two paragraphs take the page's baseline grid.
    std::string pangram = detail::join(adapt_words(cov, tr(info, "Portez ce vieux whisky au juge blond qui fume. Voix ambiguë d\u2019un "
                                                                 "cœur qui, au zéphyr, préfère les jattes de kiwis.",
                                                           "The quick brown fox jumps over the lazy dog. Sphinx of black quartz, judge my vow.")),
                                       " ");
    if (!info.description.empty()) pangram += " " + detail::join(adapt_words(cov, info.description), " ");
    // Both paragraphs start at top + 100 with leading 0, so their lines fall on the same baselines
    // across the columns.
    frame(Face::Font, pangram, cols[0].x0, top + 100, cols[2].x1 - cols[0].x0, 40, 10, 0);
    const std::string explanation = detail::join(
        adapt_words(cov, tr(info,
                            "Chaque cadre se compose avec la fonte ouverte, ses chasses, son crénage et ses fonctions OpenType, par le "
                            "même moteur que l\u2019aperçu. Les lignes tombent sur la grille de base ; les bords s\u2019aimantent aux "
                            "colonnes.",
                            "Each frame is set with the open font, its widths, its kerning and its OpenType features, by the same "
                            "engine as the preview. Lines fall on the baseline grid; edges snap to the columns.")),
        " ");
    frame(Face::Font, explanation, cols[3].x0, top + 100, cols[5].x1 - cols[3].x0, 40, 10, 0);

    // Pairs and figures.
    const std::vector<std::string> pairs = covered_pairs(cov, {"Aa", "Gg", "Rr", "Ee", "Hh", "Nn", "Oo", "Ss"}, 3);
    frame(Face::Font, pairs.empty() ? cov.chars("A G R") : detail::join(pairs, " "), left, top + 146, P, 44, 92, 84);
    if (const std::string figures = without_spaces(cov.chars("1234567890")); !figures.empty())
        frame(Face::Font, figures, left, top + 196, P, 24, 44, 44);

    // The rule and footer are measured up from the bottom margin, and a height of 0 keeps the line
    // horizontal.
    page.items.push_back(detail::stroked(ShapeKind::Line, left, foot - 12, P, 0, 0.3));
    frame(Face::Label,
          std::string("Quillery \u00B7 ") + tr(info, "vue Affiche", "Poster view") + " \u00B7 " + info.family + " " + info.style + " \u00B7 " +
              tr(info, "spécimen", "specimen"),
          left, foot - 9, P, 6, 6.195, 9);
    return page;
}

}  // namespace quillery::poster::card
