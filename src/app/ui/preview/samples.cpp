// The sample texts of the preview: the choice of a script sample for fonts drawn for
// another script than Latin, the replacement of a sample the font cannot show, and the
// type-history table of the specimen sheet and the test-sentence choices.
#include <algorithm>
#include <array>
#include <set>

#include <unicode/uchar.h>

#include "app/ui/preview/internal.h"
#include "app/ui/preview/preview.h"
#include "app/ui/preview/sentences.h"
#include "core/lang/lang.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::ui::preview {

namespace detail {

// Picks the text shown for a font by looking at the characters its glyphs carry. sample_for_font
// decodes the current sample, and when none of its letters has a glyph it asks script_samples for
// a replacement; the specimen sheet calls script_samples directly. That function weighs the
// exported code points against a small table of scripts and falls back to the font's own letters.
// Beside this, a fixed bilingual table feeds the history functions, and with_sentence joins a
// sentence to a sample. No state is kept between calls, and an empty optional tells the caller to
// go on with the text it has.
std::u32string decode(std::string_view s) {
    std::u32string out;
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The high bits of the lead byte give the length: 110xxxxx starts two bytes, 1110xxxx
        // three and 11110xxx four. A stray continuation byte fits none of these and gets 0.
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        // A bad lead byte, or a sequence cut short by the end of the text, gives one U+FFFD and
        // moves on by a single byte, so the loop always advances and never reads past the end.
        if (len == 0 || i + len > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The shifted mask leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for
        // three, 0x07 for four. For é, bytes C3 A9, that is 3, and the loop then makes (3 << 6) |
        // 0x29 = 0xE9.
        char32_t c = len == 1 ? b : b & (0x7F >> len);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            const auto t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) ok = false;
            c = (c << 6) | (t & 0x3F);
        }
        // Only the lead byte is given up when a continuation byte is wrong, so the bytes after it
        // are read afresh: C3 41 gives U+FFFD and then A.
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(c);
        i += len;
    }
    return out;
}

}  // namespace detail

namespace {

// A script that can be recognised: its label in both languages, the inclusive range of code points
// counted as its letters, and the text shown for it. The same range picks the letters that
// script_samples lists.
struct Script {
    std::string_view french, english;
    char32_t first, last;
    std::string_view text;
};

// The order matters when two scripts tie, since script_samples lets the later entry win.
constexpr std::array<Script, 4> scripts = {{
    {"Écriture arabe", "Arabic script", 0x0620, 0x064A,
     "نص حكيم له سر قاطع وذو شأن عظيم مكتوب على ثوب أخضر ومغلف بجلد أزرق"},
    {"Écriture hébraïque", "Hebrew script", 0x05D0, 0x05EA, "דג סקרן שט בים מאוכזב ולפתע מצא חברה"},
    {"Écriture grecque", "Greek script", 0x0391, 0x03C9, "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία"},
    {"Écriture cyrillique", "Cyrillic script", 0x0410, 0x044F,
     "Съешь же ещё этих мягких французских булок, да выпей чаю"},
}};

// Surrogates and values above 0x10FFFF are not characters and have no valid UTF-8 form, so they
// are kept out of the set that is later encoded.
bool valid_char(std::uint32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// Each row holds the French title, the English title, the French text and the English text, in
// that order. The size is fixed at 26: a row too many does not compile, while a missing one would
// leave an empty row at the end. The sheet sets row i at test size i % 6, so moving a row also
// changes the size it is shown at.
constexpr std::array<HistoryRow, 26> rows = {{
    {"La Bible de Gutenberg, 1455", "Gutenberg’s Bible, 1455",
     "À Mayence, Gutenberg imprime la Bible à quarante-deux lignes avec des caractères mobiles fondus dans le métal.",
     "In Mainz, Gutenberg prints the forty-two-line Bible with movable type cast in metal and a press of his own."},
    {"Jenson à Venise, 1470", "Jenson in Venice, 1470",
     "Nicolas Jenson taille à Venise un romain clair et régulier qui sert encore de modèle aux typographes.",
     "Nicolas Jenson cuts in Venice a clear and even roman that still serves type designers as a model."},
    {"L’italique d’Alde, 1501", "Aldus’s italic, 1501",
     "Alde Manuce et Francesco Griffo publient des livres de poche composés dans le premier caractère italique.",
     "Aldus Manutius and Francesco Griffo publish small pocket books of the classics set in the first italic type."},
    {"Garamont à Paris, 1530", "Garamond in Paris, 1530",
     "Claude Garamont grave des romains élégants qui se répandent dans toute l’Europe de la Renaissance.",
     "Claude Garamond engraves elegant romans that spread across the whole of Renaissance Europe."},
    {"Granjon et la civilité, 1557", "Granjon’s civilité, 1557",
     "Robert Granjon dessine la civilité, un caractère qui imite l’écriture cursive française de son temps.",
     "Robert Granjon draws civilité, a type that imitates the French cursive handwriting of his day."},
    {"Le Romain du roi, 1702", "The King’s Roman, 1702",
     "Pour l’Imprimerie royale, une commission dessine le Romain du roi sur une grille fine et géométrique.",
     "For the Royal Printing House, a committee draws the King’s Roman on a fine geometric grid."},
    {"Caslon à Londres, 1734", "Caslon in London, 1734",
     "William Caslon publie son spécimen ; ses caractères robustes composent bientôt les textes des colonies.",
     "William Caslon issues his specimen sheet, and his sturdy types soon set the printed texts of the colonies."},
    {"Baskerville, 1757", "Baskerville, 1757",
     "John Baskerville accentue le contraste des pleins et des déliés et imprime sur un papier très lisse.",
     "John Baskerville raises the contrast of thick and thin strokes and prints on a very smooth paper."},
    {"Le point Didot, 1783", "The Didot point, 1783",
     "François-Ambroise Didot fixe une mesure du point typographique et grave des romains très contrastés.",
     "François-Ambroise Didot fixes a measure of the typographic point and cuts high-contrast romans."},
    {"Bodoni à Parme, 1798", "Bodoni in Parma, 1798",
     "Giambattista Bodoni pousse le contraste à l’extrême avec des empattements fins et plats.",
     "Giambattista Bodoni pushes the contrast of his romans to the extreme, with hairline strokes and fine, flat serifs."},
    {"Le premier bâton, 1816", "The first sans, 1816",
     "William Caslon IV montre un caractère sans empattements, longtemps jugé grotesque par les imprimeurs.",
     "William Caslon IV shows a type without serifs, which printers long thought grotesque and crude."},
    {"Les égyptiennes, 1817", "Slab serifs, 1817",
     "Les affiches réclament des lettres lourdes : les égyptiennes aux empattements épais envahissent les murs.",
     "Posters call for heavy letters, and slab serifs with thick square feet take over the walls of the cities."},
    {"La Linotype, 1886", "The Linotype, 1886",
     "Ottmar Mergenthaler invente la Linotype, qui fond des lignes entières et accélère la presse quotidienne.",
     "Ottmar Mergenthaler invents the Linotype, which casts whole lines and speeds up the daily press."},
    {"La Monotype, 1897", "The Monotype, 1897",
     "Tolbert Lanston construit la Monotype, qui fond chaque lettre à part et permet les corrections fines.",
     "Tolbert Lanston builds the Monotype, which casts each letter apart and allows fine corrections."},
    {"Akzidenz-Grotesk, 1898", "Akzidenz-Grotesk, 1898",
     "La fonderie Berthold publie l’Akzidenz-Grotesk, linéale sobre qui annonce le style suisse.",
     "The Berthold foundry issues Akzidenz-Grotesk, a sober jobbing sans that heralds the Swiss style of the fifties."},
    {"Johnston et le métro, 1916", "Johnston’s Underground, 1916",
     "Edward Johnston dessine pour le métro de Londres une linéale aux proportions classiques.",
     "Edward Johnston draws a sans with the proportions of classical Roman capitals for the London Underground."},
    {"Futura, 1927", "Futura, 1927",
     "Paul Renner bâtit Futura sur le cercle, le carré et le triangle, dans l’esprit du Bauhaus.",
     "Paul Renner builds Futura on the circle, the square and the triangle, in the spirit of the Bauhaus."},
    {"Times New Roman, 1932", "Times New Roman, 1932",
     "Stanley Morison fait dessiner pour le quotidien The Times un romain étroit, économe et très lisible.",
     "Stanley Morison has a narrow, thrifty and very legible roman drawn for the daily paper The Times of London."},
    {"Helvetica et Univers, 1957", "Helvetica and Univers, 1957",
     "Max Miedinger et Adrian Frutiger publient deux linéales neutres qui domineront l’affiche et la signalétique.",
     "Max Miedinger and Adrian Frutiger issue two neutral sans that will rule posters and signage."},
    {"La photocomposition, 1960", "Phototypesetting, 1960",
     "Les lettres passent du plomb au film : la photocomposition libère les approches et les corps.",
     "Letters move from lead to film, and phototypesetting frees the spacing and the sizes from the metal body."},
    {"PostScript, 1984", "PostScript, 1984",
     "Adobe décrit les caractères par des courbes de Bézier, et la publication assistée par ordinateur peut naître.",
     "Adobe describes letters with Bézier curves and makes desktop publishing possible on small office printers."},
    {"Variables et écrans, 1996", "Variable and screen, 1996",
     "Après les polices variables de TrueType GX, Verdana et Georgia sont dessinées pixel par pixel pour l’écran.",
     "After the variable fonts of TrueType GX, Verdana and Georgia are drawn pixel by pixel for the screen."},
    {"Cicéro, pica, point", "Cicero, pica, point",
     "Le cicéro vaut douze points Didot et la pica douze points anglo-saxons, deux mesures de la justification.",
     "The cicero is twelve Didot points and the pica twelve Anglo-American points, two measures of the line."},
    {"Ligatures du f", "f ligatures",
     "Les ligatures fi, fl, ff, ffi et ffl évitent que le crochet du f ne heurte le point du i ou la hampe du l.",
     "The fi, fl, ff, ffi and ffl ligatures keep the hook of the f from striking the dot of the i or the l."},
    {"Paires à créner", "Kerning pairs",
     "Les paires AV, Ta, To, Ty, Ya, LT, PA et F. se créneront dans WAVY, VOYAGE et TYPO pour un gris égal.",
     "The pairs AV, Ta, To, Ty, Ya, LT, PA and F. are kerned in WAVY, VOYAGE and TYPO to keep an even colour."},
    {"Diacritiques", "Diacritics",
     "Œ, œ, Æ, ç, ê, ï, â, ù et ë demandent des accents accordés au dessin de la lettre sans gêner l’interligne.",
     "Œ, œ, Æ, ç, ê, ï, â, ù and ë need accents that match the design of the letter without crowding the leading."},
}};

}  // namespace

// The span views the static table, so it stays valid for the whole run.
std::span<const HistoryRow> history() { return rows; }

// data() drops the length of the view, which works because the table is filled from string
// literals that end in a null. at() throws std::out_of_range for a row of 26 or more.
std::string_view history_title(bool english, std::size_t row) {
    return lang::tr(english, rows.at(row).french_title.data(), rows.at(row).english_title.data());
}

std::string_view history_text(bool english, std::size_t row) {
    return lang::tr(english, rows.at(row).french_text.data(), rows.at(row).english_text.data());
}

std::string with_sentence(std::string_view sample, std::string_view sentence) {
    // Tests single bytes for the six ASCII white-space characters, whatever the locale. A no-break
    // space, two bytes in UTF-8, counts as text.
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    std::size_t end = sample.size();
    while (end > 0 && blank(sample[end - 1])) --end;
    std::size_t begin = 0;
    while (begin < end && blank(sample[begin])) ++begin;
    if (begin == end) return std::string(sentence);
    // Only the tail is cut and leading white space stays: "  a \n" with the sentence "b" gives "
    // a\nb".
    std::string out(sample.substr(0, end));
    out += '\n';
    out += sentence;
    return out;
}

std::string all_history_text(bool english) {
    std::string out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The line feed goes before each row but the first, so the text does not end in an empty
        // line.
        if (i > 0) out += '\n';
        out += history_text(english, i);
    }
    return out;
}

std::string_view pangram(bool english) {
    return lang::tr(english, "Hamburgefonstiv\nVoyez le brick géant que j’examine près du wharf",
                    "Hamburgefonstiv\nSphinx of black quartz, judge my vow");
}

// Gives a sample only to a font with fewer than 20 ASCII letters. A script of the table with at
// least 10 letters in the font supplies its own sentence; failing that, the text is made from
// whatever other letters the font has. With none of those either, the result is empty.
std::optional<ScriptSample> script_samples(const model::Font& font) {
    // The set drops code points shared by several glyphs, so each counts once, and keeps them
    // sorted, which gives the letter lists below their code point order.
    std::set<char32_t> codes;
    for (const model::Glyph& glyph : font.glyphs) {
        // Glyphs marked as not exported add nothing, so a script present only in such glyphs is
        // not chosen.
        if (!glyph.export_) continue;
        for (std::uint32_t u : glyph.unicodes) {
            if (valid_char(u)) codes.insert(static_cast<char32_t>(u));
        }
    }
    const auto ascii_letters = std::count_if(codes.begin(), codes.end(), [](char32_t c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
    // 20 of the 52 ASCII letters are enough to keep the Latin text, however many letters of
    // another script the font has.
    if (ascii_letters >= 20) return std::nullopt;
    std::size_t best = 0;
    const Script* chosen = nullptr;
    for (const Script& script : scripts) {
        const auto n = static_cast<std::size_t>(std::count_if(
            codes.begin(), codes.end(), [&](char32_t c) { return c >= script.first && c <= script.last; }));
        // With >= a later script takes a tie: 12 Hebrew and 12 Greek letters end on Greek. The n >
        // 0 test keeps a script without letters from being chosen while best is still 0.
        if (n >= best && n > 0) {
            best = n;
            chosen = &script;
        }
    }
    // With nine letters or fewer, the best script does not get its sentence, and its letters go to
    // the fallback below along with the others.
    if (chosen && best >= 10) {
        ScriptSample out{std::string(chosen->text), {}, chosen->french, chosen->english};
        for (char32_t c : codes) {
            if (c >= chosen->first && c <= chosen->last) out.letters.push_back(c);
        }
        return out;
    }
    std::vector<char32_t> letters;
    for (char32_t c : codes) {
        // U+00AA is the first alphabetic character after ASCII, so this bound shuts out the few
        // ASCII letters the font may have and no other letter.
        if (c >= 0xAA && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC)) letters.push_back(c);
    }
    if (letters.empty()) return std::nullopt;
    // The letters are copied, not moved, because the loop below still reads them. The sample lists
    // all of them, while its text takes the first 80.
    ScriptSample out{"", letters, "Lettres de la fonte", "Letters of the font"};
    const std::size_t n = std::min<std::size_t>(letters.size(), 80);
    for (std::size_t i = 0; i < n; ++i) {
        // A space after every fifth letter gives the sheet places to break lines and "words" for
        // its title: 12 letters make groups of 5, 5 and 2.
        if (i > 0 && i % 5 == 0) out.text += ' ';
        detail::append_utf8(out.text, letters[i]);
    }
    return out;
}

// Returns the text to show in place of the sample, or nothing when the sample stays: either the
// font can draw some letter of it, or script_samples has no better text to offer.
std::optional<std::string> sample_for_font(const model::Font& font, std::string_view sample) {
    for (char32_t c : detail::decode(sample)) {
        const bool ascii_letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        // Digits, punctuation and the U+FFFD of malformed bytes are not letters. A sample made
        // only of these never returns from this loop, so it can be replaced even if the font draws
        // it.
        const bool letter = ascii_letter || (c >= 170 && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC));
        // One letter with a glyph is enough to keep the whole sample.
        if (letter && font.glyph_for_char(c)) return std::nullopt;
    }
    auto chosen = script_samples(font);
    if (!chosen) return std::nullopt;
    std::string letters;
    for (std::size_t i = 0; i < chosen->letters.size() && i < 40; ++i) {
        if (i > 0) letters += ' ';
        detail::append_utf8(letters, chosen->letters[i]);
    }
    // The first 40 letters go on a second line unless the text already holds that exact run. In
    // the fallback, a font with the single letter X gives "X" for both and shows it once, while X
    // and Y give "XY" and then "X Y" below.
    if (!letters.empty() && chosen->text.find(letters) == std::string::npos) return chosen->text + "\n" + letters;
    return chosen->text;
}

}  // namespace quillery::ui::preview
