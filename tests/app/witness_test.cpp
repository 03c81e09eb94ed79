// The proofs' logic: classes and texts, the proof syntax, line layout with kerning, right-to-left
// lines and the spacing table's glyphs.
#include <gtest/gtest.h>

#include "app/ui/witness/witness.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery {
namespace {

namespace w = ui::witness;
using w::ProofClass;
using w::ProofToken;

// Builds a font whose advances can be added up by hand. Some glyphs have no character of their
// own, and the small caps cover only a, n and h. Without the space glyph, white space has to
// become a blank.
model::Font proof_font(bool with_space = true) {
    model::Font f;
    // Drops the glyphs a new font may start with but keeps its masters, since the first one
    // receives the widths and the kerning.
    f.glyphs.clear();
    const auto add = [&](const std::string& name, std::optional<std::uint32_t> cp, double width) {
        const auto i = f.add_glyph(model::Glyph::make(name, cp));
        f.glyphs[i].layers[f.masters[0].id].width = width;
    };
    add("H", 'H', 700);
    add("O", 'O', 720);
    add("n", 'n', 550);
    add("o", 'o', 540);
    add("l", 'l', 250);
    add("h", 'h', 560);
    add("a", 'a', 500);
    add("slash", '/', 300);
    add("B", 'B', 650);
    add("uni0041", std::nullopt, 600);
    add("a.sc", std::nullopt, 520);
    add("n.sc", std::nullopt, 530);
    add("h.sc", std::nullopt, 540);
    add("one.tf", std::nullopt, 600);
    add("one", '1', 500);
    add("alef", 0x5D0, 500);
    add("bet", 0x5D1, 510);
    if (with_space) add("space", ' ', 250);
    f.set_kern(f.masters[0].id, "H", "H", -10);
    f.set_kern(f.masters[0].id, "O", "O", -20);
    // The pair is stored in the order the glyphs stand on the line from left to right, which is
    // the reverse of reading order.
    f.set_kern(f.masters[0].id, "bet", "alef", -30);
    f.reindex();
    return f;
}

// Writes tokens as glyph names separated by spaces, with "_" for a blank and "*" after the current
// glyph. Tokens hold indices, so the font must be the one they were parsed with.
std::string names(const model::Font& f, const std::vector<ProofToken>& tokens) {
    std::string out;
    for (const auto& t : tokens) {
        if (!out.empty()) out += ' ';
        out += t.kind == ProofToken::Kind::Blank ? "_" : f.glyphs[t.glyph].name;
        if (t.current) out += '*';
    }
    return out;
}

TEST(Witness, CharactersClassesAndTexts) {
    const auto f = proof_font();
    const auto idx = [&](std::string_view n) { return *f.glyph_index(n); };
    // A glyph without a character takes that of the name before its suffix, so one.tf becomes 1
    // through one. The name uni0041 is not decoded and gives nothing.
    EXPECT_EQ(w::glyph_char(f, idx("a.sc")), U'a');
    EXPECT_EQ(w::glyph_char(f, idx("one.tf")), U'1');
    EXPECT_EQ(w::glyph_char(f, idx("uni0041")), std::nullopt);
    EXPECT_EQ(w::proof_class(std::nullopt), ProofClass::Others);
    EXPECT_EQ(w::proof_class(U'H'), ProofClass::Capitals);
    EXPECT_EQ(w::proof_class(w::glyph_char(f, idx("a.sc"))), ProofClass::Lowercase);
    EXPECT_EQ(w::proof_class(U'1'), ProofClass::Figures);
    EXPECT_EQ(w::proof_class(U'\u00BD'), ProofClass::Figures);  // No
    EXPECT_EQ(w::proof_class(U'/'), ProofClass::Others);
    EXPECT_TRUE(w::right_to_left(U'\u05D0'));
    EXPECT_FALSE(w::right_to_left(U'H'));
    // One text for each class, Capitals first and Others last. A text of plain and no-break spaces
    // counts as empty and falls back to the built-in proof, while "  ab  " is only trimmed.
    const std::array<std::string, 4> witness = {" \u00a0 ", "", "", "  ab  "};
    EXPECT_EQ(w::proof_text(witness, ProofClass::Capitals), "HH/?HH OO/?OO nn/?nn oo/?oo");
    EXPECT_EQ(w::proof_text(witness, ProofClass::Others), "ab");
    // False selects the French title.
    EXPECT_EQ(w::class_title(false, ProofClass::Figures), "Témoins des chiffres");
}

TEST(Witness, TheProofSyntax) {
    const auto f = proof_font();
    const auto no_space = proof_font(false);
    const std::size_t H = *f.glyph_index("H");
    // With a.sc as current glyph, letters turn into small caps where the font has them: n becomes
    // n.sc and even H becomes h.sc. The o and l stay as they are, because there is no o.sc or
    // l.sc.
    const std::size_t asc = *f.glyph_index("a.sc");
    struct Case {
        const char* what;
        const model::Font* font;
        std::string text;
        std::optional<std::size_t> current;
        std::string expected;
    } cases[] = {
        {"built-in capitals: four groups around the current glyph", &f, "HH/?HH OO/?OO nn/?nn oo/?oo", H,
         "H* H* H* H* H* space O O H* O O space n n H* n n space o o H* o o"},
        {"a reference eats one space", &f, "/uni0041 B", std::nullopt, "uni0041 B"},
        {"two spaces leave one", &f, "/a.sc  /n.sc", std::nullopt, "a.sc space n.sc"},
        {"an unknown name sets nothing and eats its space", &f, "/nope B", std::nullopt, "B"},
        {"a doubled slash is the slash", &f, "a//a", std::nullopt, "a slash a"},
        {"a slash at the end sets nothing", &f, "a/", std::nullopt, "a"},
        {"a character without glyph leaves no gap", &f, "aXa", std::nullopt, "a a"},
        {"white space is the space glyph, never current", &f, "a\u2003a", *f.glyph_index("space"), "a space a"},
        {"without a space glyph: a blank", &no_space, "HH OO", std::nullopt, "H H _ O O"},
        {"small caps replace letters while a small cap is edited", &f, "nn/?nn oo/?oo ll/?ll HH/?HH", asc,
         "n.sc n.sc a.sc* n.sc n.sc space o o a.sc* o o space l l a.sc* l l space h.sc h.sc a.sc* h.sc h.sc"},
        {"no current glyph: /? sets nothing", &f, "n/?n", std::nullopt, "n n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Comparing strings shows the whole line of glyphs when a case fails.
        EXPECT_EQ(names(*c.font, w::parse_proof(*c.font, c.text, c.current)), c.expected);
    }
    // A word without any glyph gives no second line.
    EXPECT_EQ(w::proof_lines(f, "nn", "XYZ", std::nullopt).size(), 1u);
    EXPECT_EQ(w::proof_lines(f, "nn", "oo", std::nullopt).size(), 2u);
}

TEST(Witness, LayoutKerningBlanksAndRightToLeft) {
    const auto no_space = proof_font(false);
    const std::string m = no_space.masters[0].id;
    // The blank advances 250 although this font has no space glyph, which takes the second word
    // from 1390 to 1640.
    const auto line = w::layout(no_space, w::parse_proof(no_space, "HH OO", std::nullopt), m, m);
    // H 700 − 10 kern, H 700, blank 250, O 720 − 20 kern, O 720.
    EXPECT_EQ(line.positions, (std::vector<double>{0, 690, 1390, 1640, 2340}));
    // The last position plus the full advance of the last O, 2340 + 720, as no kerning follows it.
    EXPECT_EQ(line.width, 3060);

    // The edited layer gives the current glyph its width.
    auto f = proof_font();
    const std::size_t n = *f.glyph_index("n");
    // Only n gets this layer. The o keeps its master width of 540, and n, being current, advances
    // 600: 540 + 600 = 1140. With n's master width the last position would be 1090.
    f.glyphs[n].layers["{wght=700}"].width = 600;
    const auto edited = w::layout(f, w::parse_proof(f, "o/?o", n), m, "{wght=700}");
    EXPECT_EQ(edited.positions, (std::vector<double>{0, 540, 1140}));

    // Hebrew: tokens reversed, kerning on the reversed pairs.
    const std::size_t alef = *f.glyph_index("alef");
    auto tokens = w::parse_proof(f, "\u05D0\u05D1", alef);
    ASSERT_TRUE(w::right_to_left(w::glyph_char(f, alef)));
    // The parser keeps reading order, so the caller turns the tokens round before layout. Then bet
    // comes first and the pair bet, alef applies: 510 - 30 = 480. Unreversed, alef's 500 would
    // stand without kerning.
    std::reverse(tokens.begin(), tokens.end());
    const auto rtl = w::layout(f, tokens, m, m);
    EXPECT_EQ(rtl.positions, (std::vector<double>{0, 480}));

    // The table: current first, each glyph once, never the space.
    const auto lines = w::proof_lines(f, "nn/?nn oo/?oo", "", n);
    EXPECT_EQ(w::table_glyphs(f, n, lines), (std::vector<std::size_t>{n, *f.glyph_index("o")}));
}

}  // namespace
}  // namespace quillery
