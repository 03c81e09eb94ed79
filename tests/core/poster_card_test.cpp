// Type cards and the specimen sheet on the fake typesetter (every glyph 500 units of a
// 1000-unit em, chosen coverage): facts, coverage, drawing primitives, the choices of the pages
// and the adaptation of sample texts.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/demo/demo.h"
#include "core/lang/lang.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/poster/card/card.h"
#include "core/poster/card/pages.h"
#include "poster_fake.h"
#include "support/env_guard.h"

namespace quillery {
namespace {

using namespace poster::card;
using poster::Face;
using poster::Item;
using poster::TextFrame;

// Millimetres in one point. Sizes are given in points and positions on the page in millimetres, so
// 10 pt becomes about 3.53 mm.
constexpr double MM = 25.4 / 72;

// The facts that the expected numbers below rest on: with an em of 1000, an ascender of 800 is 8
// pt at a size of 10 pt. Fields not set here keep their defaults, which is why a card made from it
// reports 0 glyphs.
CardInfo plain_info() {
    CardInfo c;
    c.family = "Serif";
    c.style = "Bold";
    c.master_id = "m01";
    c.version = "1.000";
    c.upm = 1000;
    c.cap_height = 700;
    c.x_height = 500;
    c.ascender = 800;
    c.descender = -200;
    c.english = true;
    return c;
}

// The pointers lead into the items of the given poster, so it has to outlive them. Calling this on
// a temporary poster would leave every pointer dangling.
std::vector<const TextFrame*> frames(const poster::Poster& p) {
    std::vector<const TextFrame*> out;
    for (const Item& i : p.items)
        if (const auto* f = std::get_if<TextFrame>(&i)) out.push_back(f);
    return out;
}
// Returns the first match in the order of the items, so the start given must be long enough to
// single out one text. Many checks use the result without testing it for null, and a text that has
// vanished then crashes the test instead of failing it.
const TextFrame* find_text(const poster::Poster& p, std::string_view start) {
    for (const TextFrame* f : frames(p))
        if (f->text.starts_with(start)) return f;
    return nullptr;
}

TEST(PosterCardInfo, FromFont) {
    model::Font empty;
    // A new font comes with a master, as the second part of this test relies on. It has to be
    // cleared to reach the defaults for a font without any.
    empty.masters.clear();
    const CardInfo none = CardInfo::from_font(empty, "x", {}, false);
    EXPECT_EQ(none.style, "Regular");
    EXPECT_EQ(none.master_id, "m01");
    EXPECT_EQ((std::array{none.ascender, none.descender, none.x_height, none.cap_height}), (std::array{800.0, -200.0, 500.0, 700.0}));
    EXPECT_TRUE(none.vars.empty());
    EXPECT_EQ(none.kern_pairs, 0u);
    EXPECT_EQ(none.master_count, 0u);

    model::Font f;
    f.masters[0].name = "Regular";
    f.masters[0].location = {{"wght", 400}, {"opsz", 12}};
    // Three pairs in two groups: A has two partners and the class @T has one. A class counts as a
    // single side, whatever the number of glyphs in it.
    f.masters[0].kerning = {{"A", {{"V", -50}, {"W", -40}}}, {"@T", {{"o", -20}}}};
    model::Master bold;
    bold.id = "m02";
    bold.name = "Bold";
    f.masters.push_back(bold);
    // The instances add to the master names without repeating them. Bold exists as a master
    // already and appears once, the nameless instance is dropped, and the style of the card itself
    // is left out.
    f.instances = {{"Bold", {}}, {"Medium", {}}, {"", {}}};
    // Each glyph stands for one rule. A.alt shares its code with A but is not exported, and 0xD800
    // is half of a surrogate pair and no character, so that glyph is counted while its code is not
    // listed.
    f.glyphs = {model::Glyph::make(".notdef"), model::Glyph::make("A", 0x41), model::Glyph::make("A.alt", 0x41),
                model::Glyph::make("half", 0xD800), model::Glyph::make("e", 0x65)};
    f.glyphs[2].export_ = false;
    f.glyphs[4].export_ = false;
    f.info.vendor_id = "  ABCD ";
    f.info.version_major = 0;
    f.info.version_minor = 99;
    // An unknown master does not fail: the first master is used.
    const CardInfo c = CardInfo::from_font(f, "nope", {"kern"}, true);
    EXPECT_EQ(c.master_id, "m01");
    EXPECT_EQ(c.other_styles, (std::vector<std::string>{"Bold", "Medium"}));
    EXPECT_EQ(c.code_points, (std::vector<std::uint32_t>{0x41}));
    EXPECT_EQ(c.glyph_count, 2u);  // .notdef and the unexported glyphs do not count
    EXPECT_EQ(c.kern_pairs, 3u);
    EXPECT_EQ(c.vars, (Vars{{"opsz", 12.f}, {"wght", 400.f}}));
    EXPECT_EQ(c.vendor, "ABCD");
    // The minor number is padded to three digits, so 0 and 99 read 0.099 and not 0.99, which would
    // look like a much later version. Longer numbers are not cut, as 1.1234 shows below.
    EXPECT_EQ(c.version, "0.099");
    // Seen from the Bold master, Regular becomes one of the other styles and Bold drops out,
    // although an instance bears the same name.
    EXPECT_EQ(CardInfo::from_font(f, "m02", {}, true).other_styles, (std::vector<std::string>{"Regular", "Medium"}));

    // The word NONE stands for no vendor only when it is the exact value. The comparison comes
    // before the trimming, so the value with a leading space keeps its text.
    const std::pair<std::string, std::string> vendors[] = {{"NONE", ""}, {" NONE", "NONE"}, {"QLRY", "QLRY"}};
    for (const auto& [id, want] : vendors) {
        f.info.vendor_id = id;
        EXPECT_EQ(CardInfo::from_font(f, "m01", {}, true).vendor, want);
    }
    const std::tuple<int, int, std::string> versions[] = {{1, 0, "1.000"}, {2, 5, "2.005"}, {1, 1234, "1.1234"}};
    for (const auto& [major, minor, want] : versions) {
        f.info.version_major = static_cast<std::uint16_t>(major);
        f.info.version_minor = static_cast<std::uint16_t>(minor);
        EXPECT_EQ(CardInfo::from_font(f, "m01", {}, true).version, want);
    }
    model::Font only_notdef;
    only_notdef.glyphs = {model::Glyph::make(".notdef")};
    EXPECT_EQ(CardInfo::from_font(only_notdef, "m01", {}, true).glyph_count, 0u);
}

TEST(PosterCardCoverage, MemoAndChars) {
    test::FakeTypesetter ts;
    ts.missing = {U'b'};
    const Coverage cov(ts, {});
    // The missing b is dropped, and the space before it and the tab after it merge into a single
    // space. Blanks at the two ends go as well.
    EXPECT_EQ(cov.chars("a b\tc"), "a c");
    EXPECT_EQ(cov.chars(" \t b b "), "");
    const int before = ts.shapes;
    EXPECT_TRUE(cov.has(U'z'));
    EXPECT_TRUE(cov.has(U'z'));
    // Two questions about the same character cost one shaping, since the answer is remembered. For
    // that reason the tests below make a new Coverage after changing which characters the fake
    // typesetter covers.
    EXPECT_EQ(ts.shapes, before + 1);
}

TEST(PosterCardDraw, Primitives) {
    test::FakeTypesetter ts;
    CardInfo info = plain_info();
    const CardContext ctx(ts, info, 1.0);
    // 10 pt Font: ascent 800 × 10 × mm / 1000.
    const auto [asc, desc] = face_metrics(ctx, Face::Font, 10);
    EXPECT_NEAR(asc, 8 * MM, 1e-12);
    EXPECT_NEAR(desc, 2 * MM, 1e-12);
    // The 20 is the baseline, not the top: the frame starts one ascent above it. The leading of 99
    // has no effect on the height of a single line.
    const auto one = std::get<TextFrame>(text_frame(ctx, Face::Font, 1, "x", 5, 20, 30, 10, 99, poster::Align::Left));
    EXPECT_NEAR(one.h, asc + desc + 0.05, 1e-12);
    EXPECT_NEAR(one.y, 20 - asc, 1e-12);
    const auto three = std::get<TextFrame>(text_frame(ctx, Face::Font, 3, "x", 5, 20, 30, 10, 0, poster::Align::Left));
    // The height counts the distances between lines, so three lines add two leadings. A leading of
    // 0 asks for the default, 1.25 times the size, here 12.5 pt.
    EXPECT_NEAR(three.h, asc + desc + 2 * 12.5 * MM + 0.05, 1e-12);
    EXPECT_EQ(three.leading, 12.5);
    const auto label = std::get<TextFrame>(text_frame(ctx, Face::Label, 1, "x", 0, 0, 10, 10, 0, poster::Align::Left));
    // Label faces are set at 0.885 of the size asked for, and their leading follows the reduced
    // size: 8.85 × 1.25 is 11.0625.
    EXPECT_NEAR(label.size, 8.85, 1e-12);
    EXPECT_NEAR(label.leading, 11.0625, 1e-12);
    EXPECT_EQ(label.color, (poster::Rgb{17, 17, 17}));

    // Two letters of 500 units make 1000 units, exactly one em, so the width equals the size of 10
    // pt converted to millimetres.
    EXPECT_NEAR(text_width(ctx, Face::Font, "ab", 10), 1000 * 10 * MM / 1000, 1e-12);
    EXPECT_EQ(line_count(ctx, Face::Font, "a\nb\nc", 500, 10), 3u);
    EXPECT_EQ(line_count(ctx, Face::Font, "", 500, 10), 1u);
    ts.only = U"abc";
    const CardContext bare(ts, info, 1.0);
    EXPECT_TRUE(char_widths(bare, "1234567890").empty());
    // Characters the font lacks are left out of the widths. Of a1b only the two letters remain,
    // and a text of figures alone gives an empty list.
    EXPECT_EQ(char_widths(bare, "a1b").size(), 2u);

    const std::tuple<double, bool, std::string> numbers[] = {{12, true, "12"},    {12.04, true, "12"},  {9.4, true, "9.4"},
                                                             {9.4, false, "9,4"}, {12.94, true, "12.9"}, {1.4142857, true, "1.4"},
                                                             {30.0, true, "30"},  {0.5, false, "0,5"},  {-3, true, "-3"}};
    for (const auto& [v, en, want] : numbers) {
        // The context was built before this change, and number_text still sees it. The context
        // therefore refers to the info rather than copying it, and the info must outlive the
        // context.
        info.english = en;
        // Numbers are rounded to one decimal, and a decimal of zero is dropped: 12.04 reads 12,
        // while 12.94 reads 12.9. The language decides between a point and a comma.
        EXPECT_EQ(number_text(ctx, v), want) << v;
    }
    info.english = true;
    info.vendor.clear();
    EXPECT_EQ(std::get<TextFrame>(version_stamp(ctx, 200)).text, "1.000");
    info.vendor = "QLRY";
    const auto stamp = std::get<TextFrame>(version_stamp(ctx, 200));
    EXPECT_EQ(stamp.text, "QLRY 1.000");
    EXPECT_EQ(stamp.align, poster::Align::Right);
    // A text size is the size in points with the number of lines set in it: the smallest block has
    // six lines of 6 pt. The second list holds the display sizes, which end at 64 here and at 48
    // on the smaller card.
    EXPECT_EQ(size_ladder(false).first.front(), (TextSize{6, 6}));
    EXPECT_EQ(size_ladder(true).second.back(), 64);
}

TEST(PosterCardFront, Elements) {
    test::FakeTypesetter ts;
    CardInfo info = plain_info();
    // There are more styles than the card shows: five of the seven are expected below.
    info.other_styles = {"A", "B", "C", "D", "E", "F", "G"};
    info.copyright = "Copyright 1998, 2003 by someone";
    info.manufacturer = "acme";
    info.code_points = {0x41, 0xC9, 0xE9};
    ts.advance = 600;
    const CardContext ctx(ts, info, 1.0);
    const poster::Poster page = front(ctx, false);
    EXPECT_EQ(page.name, "Serif Bold \u2014 card front");
    EXPECT_EQ(page.width, 210);
    EXPECT_EQ(find_text(page, "Serif")->face, Face::Font);
    EXPECT_EQ(find_text(page, "ACME")->text, "ACME");
    EXPECT_EQ(find_text(page, "A\nB")->text, "A\nB\nC\nD\nE");
    const std::string facts = find_text(page, "Version")->text;
    EXPECT_EQ(facts, "Version 1.000, 1998\n0 glyphs, 1000 units\nNo kerning\nNo small caps\nTabular figures: 60 % of the em");
    EXPECT_EQ(find_text(page, "Set overleaf in")->text, "Set overleaf in 6  8  9  10  12  14  16  20  24  28  36  48 pt");
    EXPECT_NE(find_text(page, "Figure height"), nullptr);
    EXPECT_EQ(std::count_if(page.items.begin(), page.items.end(),
                            [](const Item& i) { return std::holds_alternative<TextFrame>(i) && std::get<TextFrame>(i).text == "H123H"; }),
              1);
    EXPECT_EQ(find_text(page, "\u00E9")->text, "\u00E9 \u00C9");  // the accents: lower case, then capitals
    EXPECT_EQ(find_text(page, "Accents and signs")->text, "Accents and signs");
    EXPECT_NE(find_text(page, "Characters per line:"), nullptr);
    EXPECT_TRUE(find_text(page, "Copyright")->text.starts_with("Copyright 1998, 2003 by someone. Specimen card after"));
    EXPECT_EQ(std::get<TextFrame>(page.items.back()).text, "1.000");
    // No text frame may leave the page. The small tolerance on the right edge absorbs rounding in
    // frames that end exactly there.
    for (const TextFrame* f : frames(page)) {
        EXPECT_GE(f->x, 0);
        EXPECT_LE(f->x + f->w, page.width + 1e-9) << f->text;
        EXPECT_LE(f->y + f->h, page.height) << f->text;
    }

    // A licence of many lines keeps the footer above the bottom margin instead of running off.
    info.license = std::string(3000, 'x').replace(0, 2999, std::string(1500, 'x') + " " + std::string(1498, 'y'));
    for (int i = 0; i < 60; ++i) info.license += " licence words";
    const CardContext long_ctx(ts, info, 1.0);
    const poster::Poster long_page = front(long_ctx, false);
    const TextFrame* footer = find_text(long_page, "Copyright");
    // The card is 148 mm high with a margin of 10 mm, so the footer has to end at 138 mm or above.
    EXPECT_LE(footer->y + footer->h, 148 - 10);
    // The text would need more than seven lines, but laying out its frame gives exactly seven. The
    // surplus is cut by the height of the frame and does not push the footer down.
    EXPECT_GT(line_count(long_ctx, Face::Label, footer->text, footer->w, 6.5), 7u);
    EXPECT_EQ(poster::layout_text(*footer, long_page, ts).lines.size(), 7u);

    // French, figures 605 units wide, a name with an uncovered letter, no extra characters, no
    // lower case: the label face, 60,5 %, no accents, no table, and "—" for the styles.
    test::FakeTypesetter partial;
    partial.advances = {{U'1', 605}, {U'2', 605}, {U'3', 605}, {U'4', 605}, {U'5', 605}, {U'6', 605}, {U'7', 605}, {U'8', 605},
                        {U'9', 605}, {U'0', 605}};
    partial.only = U"ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890 .:";
    CardInfo fr = plain_info();
    fr.english = false;
    fr.family = "Serif\u00DF";
    // Neither number is a year: one has five digits and the other three. The version line must
    // then end right after 1.000, which is why the check below looks for a line break there. The
    // text already ends with a mark, so no full stop is added before the next sentence.
    fr.copyright = "Droits 19981 et 120 !";
    const CardContext fctx(partial, fr, 1.0);
    const poster::Poster fp = front(fctx, false);
    const TextFrame* family = find_text(fp, "Serif");
    EXPECT_EQ(family->face, Face::LabelBold);
    // "Bold" lacks its lower case too: the style is in the regular label face.
    const double w1 = text_width(fctx, Face::LabelBold, fr.family, 1), w2 = text_width(fctx, Face::Label, "Bold", 1);
    // Mirrors the size rule of the title. The style is set at 0.48 of the size of the family name,
    // and both must fit between the 10 mm margin and the right edge of column 4, less 2.5 mm. The
    // widths are measured at 1 pt, so the division gives the size directly, with 30 pt as the
    // upper limit.
    const double S = std::min(30.0, (card_column(fctx, 4).x1 - 10 - 2.5) / (w1 + 0.48 * w2));
    const auto [asc, desc] = face_metrics(fctx, Face::LabelBold, S);
    // The top of the frame plus the ascent gives the baseline. It lies one capital height below
    // the 10 mm margin, so the tops of the capitals touch the margin whatever the size.
    EXPECT_NEAR(family->y + asc, 10 + 0.885 * S * MM * 0.73, 1e-9);
    EXPECT_EQ(find_text(fp, "\u2014")->text, "\u2014");
    EXPECT_NE(find_text(fp, "Version 1.000\n")->text.find("Chiffres à chasse fixe : 60,5 % du cadratin"), std::string::npos);
    EXPECT_EQ(find_text(fp, "Accents"), nullptr);
    EXPECT_EQ(find_text(fp, "Signes par ligne"), nullptr);
    EXPECT_TRUE(find_text(fp, "Droits")->text.starts_with("Droits 19981 et 120 ! Fiche de spécimen"));
}

TEST(PosterCardFront, CharacterSetBreaking) {
    // Capitals only: no lower case and no figures line, so the size starts at 32 pt.
    test::FakeTypesetter ts;
    ts.only = U"ABCDEFGHIJKLMNOPQRSTUVWXY";
    CardInfo info = plain_info();
    const CardContext ctx(ts, info, 1.0);
    // 25 letters of 500 units at 32 pt are 141 mm: one line within the 190 mm measure.
    const poster::Poster narrow = front(ctx, false);
    EXPECT_EQ(find_text(narrow, "ABC")->text, "ABCDEFGHIJKLMNOPQRSTUVWXY");
    // At 716 units 23 letters fit (185.9 mm) and 24 do not: the second line takes 22 so that the
    // last three capitals go together.
    ts.advance = 716;
    // The advance of the fake has changed since the first page, so the second page is made with a
    // context of its own.
    const CardContext wide(ts, info, 1.0);
    const poster::Poster wide_page = front(wide, false);
    const TextFrame* broken = find_text(wide_page, "ABC");
    EXPECT_EQ(broken->text, "ABCDEFGHIJKLMNOPQRSTUV\nWXY");
    // The size stays at 32 pt: a line that is too long is broken first and not made smaller.
    EXPECT_NEAR(broken->size, 32, 1e-12);
    EXPECT_EQ(broken->leading, 1.2 * 32);
}

TEST(PosterCardBack, Elements) {
    test::FakeTypesetter ts;
    CardInfo info = plain_info();
    info.italic_angle = -12;
    info.descender = -200;
    const CardContext ctx(ts, info, 1.0);
    const poster::Poster page = back(ctx, false);
    EXPECT_EQ(page.name, "Serif Bold \u2014 card back");
    // The info lists no features, so the whole section is missing, heading included. The language
    // test below passes liga and expects the heading.
    EXPECT_EQ(find_text(page, "OpenType features"), nullptr);
    const TextFrame* note = find_text(page, "Measures in font units");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text, "Measures in font units, em of 1000.");
    const TextFrame* values = find_text(page, "0\n0\n1000");
    ASSERT_NE(values, nullptr);
    // The two negative values use different signs: the descender has a true minus sign and the
    // italic angle a plain hyphen. Searching with the wrong one finds nothing.
    EXPECT_NE(values->text.find("\u2212200\n-12\u00B0\n"), std::string::npos);
    // Captions of the seven display sizes and five text blocks.
    EXPECT_NE(find_text(page, "14 pt"), nullptr);
    EXPECT_NE(find_text(page, "48 pt"), nullptr);
    EXPECT_NE(find_text(page, "6 pt   leading 8 pt"), nullptr);
    EXPECT_NE(find_text(page, "12 pt   leading 15.5 pt"), nullptr);
    // Short name at 9 pt; a long one shrinks to fill the right column exactly.
    EXPECT_EQ(find_text(page, "Serif Bold")->size, 9);
    info.family = "An Extraordinarily Long Family";
    const CardContext lctx(ts, info, 1.0);
    const poster::Poster long_page = back(lctx, false);
    const TextFrame* longer = find_text(long_page, "An Extra");
    // The right column of the page spans grid columns 10 and 11, from the left edge of the first
    // to the right edge of the second.
    const double R = card_column(lctx, 11).x1 - card_column(lctx, 10).x0;
    // The name is reduced just far enough to fill the column, so its width has to equal that of
    // the column and not merely stay below it.
    EXPECT_NEAR(text_width(lctx, Face::Font, longer->text, longer->size), R, 1e-9);
    for (const TextFrame* f : frames(page)) EXPECT_LE(f->x + f->w, page.width + 1e-9) << f->text;
}

TEST(PosterCardAdapt, Words) {
    test::FakeTypesetter ts;
    const std::u32string letters = U"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    struct Case {
        const char* what;
        std::u32string covered;
        std::string word;
        std::optional<std::string> expected;
    };
    // Signs and letters are treated differently. A missing sign gives way to a simpler one or is
    // left out, and brackets go as a pair. A missing letter drops the whole word, because the word
    // would be misspelt without it. A word left with nothing is dropped too.
    const Case cases[] = {
        {"straight apostrophe for the curly one", letters + U"'œ", "l\u2019œil", "l'œil"},
        {"no apostrophe at all", letters + U"œ", "l\u2019œil", "lœil"},
        {"brackets without the opening one", letters + U")", "(mot)", "mot"},
        {"uncovered accented letter", letters, "été", std::nullopt},
        {"uncovered ASCII letter", U"abc", "abd", std::nullopt},
        {"lone dash without any dash", letters, "\u2014", std::nullopt},
        {"em dash becomes a hyphen", letters + U"-", "\u2014", "-"},
        {"guillemet becomes a quote", letters + U"\"", "\u00ABmot\u00BB", "\"mot\""},
        {"empty", letters, "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ts.only = c.covered;
        const Coverage cov(ts, {});
        EXPECT_EQ(adapt_word(cov, c.word), c.expected);
    }
    // Another case is tried, then the word is dropped.
    ts.only = U"ABCDEFGHIJKLMNOPQRSTUVWXYZÉ";
    const Coverage caps(ts, {});
    EXPECT_EQ(adapt_word_any_case(caps, "été"), "ÉTÉ");
    ts.only = U"abcdefghijklmnopqrstuvwxyz";
    const Coverage lower(ts, {});
    // The font has lower case only, so Un and Chaud are converted. The word été fails in both
    // cases for lack of é and É, and the lone exclamation mark leaves nothing behind.
    EXPECT_EQ(adapt_words(lower, "Un été Chaud  !"), (std::vector<std::string>{"un", "chaud"}));

    ts.only = U"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ ";
    const Coverage no_sharp(ts, {});
    // For whole phrases ß may be replaced by ss instead of dropping the phrase.
    EXPECT_EQ(phrase_variant(no_sharp, "Fußballmeisterschaft der Amateure"), "Fussballmeisterschaft der Amateure");
    // The capital É is missing, so the accent is given up and E is used. Further down the font
    // lacks E too, and no form is left.
    EXPECT_EQ(upper_covered(no_sharp, "école"), "ECOLE");
    // The uncovered pair is passed over without counting, and the search stops at three, so Dd is
    // not returned although it is covered.
    EXPECT_EQ(covered_pairs(no_sharp, {"Aa", "ßx", "Bb", "Cc", "Dd"}, 3), (std::vector<std::string>{"Aa", "Bb", "Cc"}));
    ts.only = U"CDFGHIJKLMNOPQRSTUVWXYZ";
    const Coverage no_e(ts, {});
    EXPECT_EQ(upper_covered(no_e, "école"), std::nullopt);

    // Of two equally wide phrases the later wins; used ones and too wide ones are skipped.
    test::FakeTypesetter flat;
    CardInfo info = plain_info();
    const CardContext ctx(flat, info, 1.0);
    const double w = text_width(ctx, Face::Font, "abcd", 10);
    // A phrase may fill at most 0.995 of the room. Dividing by that makes abcd just fit, and the
    // last factor keeps a rounding error from tipping it over the limit.
    const double room = w / 0.995 * 1.000001;
    EXPECT_EQ(widest_fitting(ctx, {"ab", "abcd", "wxyz", "abcdefgh"}, {}, 10, room), "wxyz");
    EXPECT_EQ(widest_fitting(ctx, {"ab", "abcd", "wxyz"}, {"wxyz"}, 10, room), "abcd");
    EXPECT_EQ(widest_fitting(ctx, {"abcdefgh"}, {}, 10, w), std::nullopt);
}

TEST(PosterCardBlocks, SentencesStartsAndBlocks) {
    test::FakeTypesetter ts;
    CardInfo info = plain_info();
    // Umlauts and an upper-case SS in place of ß: the German paragraphs.
    ts.only = U"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZäöüS.,;: 0123456789";
    {
        const CardContext ctx(ts, info, 1.0);
        const auto s = sentences(ctx);
        ASSERT_FALSE(s.empty());
        EXPECT_EQ(s.front().words.front(), "Als");
        // "u. dgl. mehr" does not end a sentence.
        bool abbreviation_inside = false;
        for (const Sentence& x : s)
            for (std::size_t i = 0; i + 1 < x.words.size(); ++i)
                if (x.words[i] == "u.") abbreviation_inside = true;
        EXPECT_TRUE(abbreviation_inside);
    }
    // Without ö and Ö: the interface language's paragraphs.
    ts.only = U"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.,;: ’'";
    info.english = false;
    const CardContext fr(ts, info, 1.0);
    const auto s = sentences(fr);
    EXPECT_EQ(s.front().words.front(), "La");
    // The words are kept in sentences, each with the number of its paragraph, and the numbers
    // start at 0.
    EXPECT_EQ(s.front().paragraph, 0u);
    // The French colon stands alone: the word after it is a start.
    const auto starts = start_points(s);
    // A start is a pair of sentence and word, both counted from 0. Word 9 of the first sentence is
    // the colon, so the start is word 10.
    EXPECT_NE(std::find(starts.begin(), starts.end(), std::pair<std::size_t, std::size_t>{0, 10}), starts.end());
    EXPECT_EQ(s[0].words[9], ":");
    EXPECT_EQ(s[0].words[10], "son");

    // At 10 pt "ab" is 10 × mm wide and a space 2.5 × mm: the first two words fill the measure,
    // the long word stands alone, the last one starts a line of its own.
    const auto lines = break_words(fr, {"ab", "cd", "abcdefgh", "x"}, 10, 22.5 * MM);
    ASSERT_EQ(lines.size(), 3u);
    // Each line is a range of words whose end is not included: 0 to 2 holds the words 0 and 1.
    EXPECT_EQ((std::pair{lines[0].first, lines[0].end}), (std::pair<std::size_t, std::size_t>{0, 2}));
    EXPECT_NEAR(lines[0].width, 22.5 * MM, 1e-12);
    EXPECT_EQ((std::pair{lines[1].first, lines[1].end}), (std::pair<std::size_t, std::size_t>{2, 3}));
    EXPECT_EQ((std::pair{lines[2].first, lines[2].end}), (std::pair<std::size_t, std::size_t>{3, 4}));
    EXPECT_TRUE(break_words(fr, {}, 10, 50).empty());

    const auto blocks = text_blocks(fr, size_ladder(false).first, 60);
    ASSERT_EQ(blocks.size(), 5u);
    EXPECT_EQ(blocks[0].caption, "6 pt   interligne 8 pt");
    EXPECT_EQ(blocks[1].caption, "8 pt   interligne 10,5 pt");
    EXPECT_EQ(blocks[2].leading, 11.5);
    // The fake is fixed-width: always flush left.
    for (const TextBlock& b : blocks) {
        EXPECT_EQ(b.align, poster::Align::Left);
        EXPECT_FALSE(b.text.empty());
        EXPECT_NE(b.text.find('\n'), std::string::npos);  // the capitals line
    }

    // No letters at all: no words, empty blocks, score 9, left.
    ts.only = U"1234";
    // With no letter covered the texts have no words left. The blocks must still come back, empty
    // but usable, so that a page can be composed from them.
    const CardContext none(ts, info, 1.0);
    EXPECT_TRUE(sentences(none).empty());
    for (const TextBlock& b : text_blocks(none, size_ladder(false).first, 60)) {
        EXPECT_TRUE(b.text.empty());
        EXPECT_EQ(b.align, poster::Align::Left);
    }
    const auto [first, height] = block_extent(fr, blocks[0]);
    // The first baseline lies one capital height below the 1.8 mm kept above the text: 0.7 × 6 pt
    // is about 1.48 mm, so 3.28 mm in all.
    EXPECT_NEAR(first, 0.7 * 6 * MM + 1.8, 1e-12);
    // Six lines have five leadings of 8 pt between them, about 14.11 mm, and the descender adds
    // 0.42 mm. With the first baseline the block is about 17.82 mm high.
    EXPECT_NEAR(height, first + 5 * 8 * MM + 0.2 * 6 * MM, 1e-12);  // the descender, under a quarter of the size
}

TEST(PosterCardBlocks, Trace) {
    test::FakeTypesetter ts;
    CardInfo info = plain_info();
    ts.only = U"";  // nothing covered: every block scores 9
    const CardContext ctx(ts, info, 1.0);
    {
        test::EnvGuard keep({"QUILLERY_CARD_TRACE"});
        ::unsetenv("QUILLERY_CARD_TRACE");
        // The first run checks that nothing is written while the variable is unset, so that normal
        // use leaves the error output quiet.
        testing::internal::CaptureStderr();
        text_blocks(ctx, size_ladder(false).first, 60);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    test::EnvGuard keep({"QUILLERY_CARD_TRACE"});
    ::setenv("QUILLERY_CARD_TRACE", "", 1);
    testing::internal::CaptureStderr();
    // Sizes other than those of the ladder, one of them fractional, show that the trace reports
    // what it is given, one line for each block in order. Its wording is French even though the
    // info asks for English.
    text_blocks(ctx, {{8.5, 5}, {9, 4}}, 60);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "bloc 8.5 pt : étirement 9.00 cadratin, Left\nbloc 9 pt : étirement 9.00 cadratin, Left\n");
}

TEST(PosterCardSpecimen, Items) {
    test::FakeTypesetter ts;
    CardInfo info = plain_info();
    info.family = "Ab";
    info.glyph_count = 42;
    const poster::Poster p = specimen(info, ts);
    EXPECT_EQ(p.name, "Specimen Ab");
    EXPECT_EQ(p.grid.baseline, 14);
    ASSERT_EQ(p.items.size(), 9u);
    const auto& title = std::get<TextFrame>(p.items[0]);
    EXPECT_EQ(title.size, 118);  // a short name reaches the largest size
    EXPECT_EQ(title.w, 181);
    EXPECT_EQ(std::get<TextFrame>(p.items[1]).text, "BOLD \u00B7 42 GLYPHS");
    EXPECT_EQ(std::get<TextFrame>(p.items[2]).text,
              "ABCDEFGHIJKLMNOPQRSTUVWXYZ\nabcdefghijklmnopqrstuvwxyz\n1234567890 &?!\u00AB\u00BB\u201C\u201D@");
    EXPECT_EQ(std::get<TextFrame>(p.items[3]).leading, 0);
    EXPECT_EQ(std::get<TextFrame>(p.items[5]).text, "Aa Gg Rr");
    EXPECT_EQ(std::get<TextFrame>(p.items[8]).text, "Quillery \u00B7 Poster view \u00B7 Ab Bold \u00B7 specimen");

    // Capitals only, no figures, a name the font lacks, a description whose words all drop.
    ts.only = U"ABCDEFGHIJKLMNOPQRSTUVWXYZ .";
    info.family = "Fam\u00FC";
    info.description = "\u00FC\u00FC";
    info.designer = "Someone";
    const poster::Poster q = specimen(info, ts);
    ASSERT_EQ(q.items.size(), 8u);
    const auto& t = std::get<TextFrame>(q.items[0]);
    EXPECT_EQ(t.face, Face::LabelBold);
    EXPECT_TRUE(t.vars.empty());
    // The designer is added to the line in capitals, like the style. The first poster had no
    // designer, and its line ended after the glyph count.
    EXPECT_EQ(std::get<TextFrame>(q.items[1]).text, "BOLD \u00B7 42 GLYPHS \u00B7 SOMEONE");
    EXPECT_EQ(std::get<TextFrame>(q.items[2]).text, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_TRUE(std::get<TextFrame>(q.items[3]).text.ends_with(" "));
    // The same item read Aa Gg Rr before. Without lower case each pair keeps its capital.
    EXPECT_EQ(std::get<TextFrame>(q.items[5]).text, "A G R");
}

TEST(PosterCardTexts, Lists) {
    struct Case {
        std::span<const std::string_view> list;
        std::size_t count, longest, shortest;
    };
    const Case cases[] = {{poster::card::detail::german_phrases(), 7, 33, 10}, {poster::card::detail::french_phrases(), 62, 32, 4}, {poster::card::detail::english_phrases(), 59, 29, 4}};
    for (const auto& c : cases) {
        ASSERT_EQ(c.list.size(), c.count);
        std::vector<std::size_t> lengths;
        for (std::string_view s : c.list) {
            std::size_t n = 0;
            // Counts characters, not bytes: bytes of the form 10xxxxxx continue a character in
            // UTF-8 and are skipped. An é takes two bytes and counts once.
            for (unsigned char b : s) n += (b & 0xC0) != 0x80;
            lengths.push_back(n);
        }
        EXPECT_EQ(lengths.front(), c.longest);
        EXPECT_EQ(lengths.back(), c.shortest);
        // Reading the lengths backwards they must rise, so the lists run from the longest phrase
        // to the shortest, equal lengths being allowed. A new phrase has to be put in its place by
        // length, and the counts above have to follow.
        EXPECT_TRUE(std::is_sorted(lengths.rbegin(), lengths.rend()));
    }
    EXPECT_EQ(poster::card::detail::french_paragraphs().size(), 8u);
    EXPECT_EQ(poster::card::detail::english_paragraphs().size(), 8u);
    EXPECT_EQ(poster::card::detail::german_paragraphs().size(), 2u);
}

// A card's texts follow the language of its request.
TEST(PosterCardLanguage, TextsFollowTheLanguageAsked) {
    test::FakeTypesetter ts;
    for (const bool english : {true, false}) {
        SCOPED_TRACE(english ? "English" : "French");
        model::Font font = demo::font();
        // The liga feature is passed so that the back page has its section on features, whose
        // heading is one of the labels checked below.
        const poster::card::CardInfo info = poster::card::CardInfo::from_font(font, "", {"liga"}, english);
        const auto [front, back] = poster::card::type_card(info, ts, false);
        // The call has to be written with its namespace because the new variable has the same name
        // and already hides the function in its own initialiser.
        const poster::Poster specimen = poster::card::specimen(info, ts);
        const std::string face = info.family + " " + info.style;
        EXPECT_EQ(front.name, face + (english ? " \u2014 card front" : " \u2014 fiche recto"));
        EXPECT_EQ(back.name, face + (english ? " \u2014 card back" : " \u2014 fiche verso"));
        EXPECT_EQ(specimen.name, (english ? "Specimen " : "Spécimen ") + info.family);
        // The labels inside the pages.
        const auto has = [](const poster::Poster& page, std::string_view start) {
            for (const poster::Item& item : page.items)
                if (const auto* f = std::get_if<poster::TextFrame>(&item); f && f->text.starts_with(start)) return true;
            return false;
        };
        EXPECT_TRUE(has(front, english ? "Accents and signs" : "Accents et signes"));
        EXPECT_TRUE(has(front, english ? "Characters per line:" : "Signes par ligne de :"));
        EXPECT_TRUE(has(back, english ? "OpenType features" : "Fonctions OpenType"));
        EXPECT_TRUE(has(back, english ? "Measures in font units, em of" : "Mesures en unités de fonte, cadratin de"));
        // A label of the other language must be absent as well, which catches a page that carries
        // both wordings.
        EXPECT_FALSE(has(front, english ? "Accents et signes" : "Accents and signs"));
    }
}

}  // namespace
}  // namespace quillery
