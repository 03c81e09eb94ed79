// Character sets, the language table, requests typed into the add-glyphs box, name
// suggestions and composite recipes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>

#include "core/files/files.h"
#include "core/glyphdata/glyphdata.h"
#include "core/glyphdata/internal.h"
#include "core/glyphdata/langues/langues.h"

namespace quillery::glyphdata {
namespace {

using ::testing::ElementsAre;

// Keeps the order of the suggestions and drops their codes, so that tests can check the ranking by
// name alone.
std::vector<std::string> names_of(const std::vector<Suggestion>& suggestions) {
    std::vector<std::string> out;
    for (const auto& s : suggestions) out.push_back(s.name);
    return out;
}

std::string utf8(std::uint32_t c) {
    std::string s;
    files::append_utf8(s, c);
    return s;
}

// The sizes follow from the contents: upper is 26 letters and a space; latin1 is the 95 ASCII
// characters plus the 96 from U+00A0 to U+00FF less the soft hyphen, 190. An empty or unknown key
// such as "latin-plus" gives as many characters as "latin".
TEST(Charset, Sizes) {
    const std::pair<const char*, std::size_t> cases[] = {
        {"ascii", 95},   {"upper", 27},     {"lower", 27},       {"digits", 10},  {"latin1", 190}, {"latin", 360},
        {"latin-ext", 361}, {"vietnamese", 195}, {"greek", 74}, {"cyrillic", 101}, {"symbols", 225},
        {"Latin", 360},  {"", 360},         {"latin-plus", 360},
    };
    for (auto [key, size] : cases) {
        const auto set = charset(key);
        EXPECT_EQ(set.size(), size) << key;
        // A set keeps one copy of each code point, so equal sizes prove that nothing is listed
        // twice.
        EXPECT_EQ(std::set<std::uint32_t>(set.begin(), set.end()).size(), set.size()) << key << " repeats a character";
    }
}

// Position matters here as well as membership: the space stands last in upper and lower, after the
// letters.
TEST(Charset, Contents) {
    EXPECT_EQ(charset("upper").back(), 0x20u);
    EXPECT_EQ(charset("upper").front(), 'A');
    EXPECT_EQ(charset("lower").back(), 0x20u);
    const auto latin1 = charset("latin1");
    EXPECT_EQ(std::count(latin1.begin(), latin1.end(), 0xADu), 0);
    EXPECT_EQ(latin1.back(), 0xFFu);

    const auto latin = charset("latin");
    for (std::uint32_t left_out : {0xADu, 0x13Fu, 0x140u, 0x149u, 0x17Fu})
        EXPECT_EQ(std::count(latin.begin(), latin.end(), left_out), 0) << std::hex << left_out;
    EXPECT_EQ(latin.back(), 0x2212u);

    const auto ext = charset("latin-ext");
    // The combining marks form the tail of this set: U+0300 at index 336 opens its last 25 places,
    // which end with U+0331 at index 360.
    EXPECT_EQ(ext[336], 0x300u);
    EXPECT_EQ(ext[347], 0x323u);
    EXPECT_EQ(ext.back(), 0x331u);

    const auto vi = charset("vietnamese");
    const auto vi_chars = langues::language("vi")->chars();
    // This count is also the offset used below to separate the language's own characters from
    // those the set adds, so the test stops here if it changes.
    ASSERT_EQ(vi_chars.size(), 186u);
    EXPECT_TRUE(std::equal(vi_chars.begin(), vi_chars.end(), vi.begin()));
    // Eight combining marks and the dong sign follow the 186 letters, which makes the 195
    // characters checked in the sizes.
    EXPECT_THAT(std::vector<std::uint32_t>(vi.begin() + 186, vi.end()),
                ElementsAre(0x300u, 0x301u, 0x302u, 0x303u, 0x306u, 0x309u, 0x31Bu, 0x323u, 0x20ABu));

    const auto symbols = charset("symbols");
    EXPECT_TRUE(std::is_sorted(symbols.begin(), symbols.end()));
    EXPECT_EQ(symbols.front(), 0x2000u);
    EXPECT_EQ(std::count(symbols.begin(), symbols.end(), 0x200Bu), 0);
    EXPECT_EQ(symbols.back(), 0x2717u);  // the fi and fl ligatures lie beyond U+FAFF
    // Every symbol must have a table name, so none of them falls back to a generated one.
    for (std::uint32_t c : symbols) EXPECT_TRUE(internal::char_to_name_map().contains(c)) << std::hex << c;

    EXPECT_EQ(charset("greek").back(), 0x308u);
    const auto cyrillic = charset("cyrillic");
    // The marks close this set too: the breve and dieresis come after the numero sign.
    EXPECT_THAT(std::vector<std::uint32_t>(cyrillic.end() - 5, cyrillic.end()),
                ElementsAre(0x490u, 0x491u, 0x2116u, 0x306u, 0x308u));
}

// Rows are compared by position, so reordering the table breaks this test even when no language
// changes. A count covers small letters and capitals: German has 52 basic letters plus ä, ö, ü, ß,
// Ä, Ö and Ü, which makes 59.
TEST(LanguageTable, RowsAndCharacterCounts) {
    const std::pair<const char*, std::size_t> rows[] = {
        {"english", 52},   {"french", 84},    {"german", 59},    {"spanish", 66},   {"italian", 66},
        {"portuguese", 76}, {"dutch", 74},    {"danish", 58},    {"norwegian", 66}, {"swedish", 60},
        {"finnish", 58},   {"icelandic", 72}, {"polish", 70},    {"czech", 82},     {"slovak", 86},
        {"hungarian", 70}, {"romanian", 62},  {"croatian", 62},  {"slovenian", 58}, {"turkish", 64},
        {"lithuanian", 70}, {"latvian", 74},  {"estonian", 64},  {"vietnamese", 186}, {"greek", 69},
        {"russian", 66},   {"ukrainian", 66}, {"bulgarian", 60}, {"serbian", 60},   {"macedonian", 62},
    };
    // The loop indexes both tables with the same i, so their lengths must agree before it starts.
    ASSERT_EQ(std::size(langues::LANGUAGES), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const langues::Language& lang = langues::LANGUAGES[i];
        EXPECT_EQ(lang.key, rows[i].first);
        const auto chars = lang.chars();
        EXPECT_EQ(chars.size(), rows[i].second) << lang.key;
        EXPECT_EQ(std::set<std::uint32_t>(chars.begin(), chars.end()).size(), chars.size()) << lang.key;
        // This compares addresses: the lookup returns a pointer to the table's own row, not to a
        // copy.
        EXPECT_EQ(langues::language(lang.key), &lang);
        EXPECT_EQ(lang.code.size(), 2u);
    }
}

TEST(LanguageTable, CharacterLists) {
    std::vector<std::uint32_t> english;
    for (std::uint32_t c = 'a'; c <= 'z'; ++c) english.push_back(c);
    for (std::uint32_t c = 'A'; c <= 'Z'; ++c) english.push_back(c);
    // The vectors are compared in order: all small letters come first, then the capitals.
    EXPECT_EQ(langues::language("en")->chars(), english);

    const auto french = langues::language("fr")->chars();
    EXPECT_EQ(french.back(), 0x178u);                                                 // Ÿ
    EXPECT_NE(std::find(french.begin(), french.end(), 0x152u), french.end());         // Œ
    const auto german = langues::language("de")->chars();
    EXPECT_EQ(std::count(german.begin(), german.end(), 0x1E9Eu), 0);                  // ß adds no capital
    const auto greek = langues::language("el")->chars();
    // Greek doesn't start from the basic Latin letters, unlike English or German.
    EXPECT_EQ(std::count(greek.begin(), greek.end(), 'a'), 0);
    EXPECT_EQ(std::count(greek.begin(), greek.end(), 0x3A3u), 1);                     // Σ once, from σ
    const auto turkish = langues::language("tr")->chars();
    EXPECT_EQ(turkish.back(), 0x130u);                                                // İ last
    // The capital of ı is the plain I, which the basic letters already hold; adding it again would
    // repeat a character.
    EXPECT_EQ(std::count(turkish.begin(), turkish.end(), 'I'), 1);                    // ı adds nothing
}

// A language is found by its key, its two-letter code or its French name. Case, accents and
// surrounding spaces are ignored, so "Français", "francais" and "  français  " all give french.
// Blank text and the name in Greek script find nothing.
TEST(LanguageTable, Lookup) {
    const std::pair<const char*, const char*> found[] = {
        {"Français", "french"},  {"FR", "french"},   {"french", "french"},       {"  français  ", "french"},
        {"francais", "french"},  {"néerlandais", "dutch"}, {"NEERLANDAIS", "dutch"}, {"no", "norwegian"},
        {"el", "greek"},         {"grec", "greek"},  {"GREEK", "greek"},         {"Vietnamese", "vietnamese"},
        {"macédonien", "macedonian"}, {"uk", "ukrainian"},
    };
    for (auto [text, key] : found) {
        const langues::Language* lang = langues::language(text);
        // Stops the test before a null result is dereferenced on the next line.
        ASSERT_NE(lang, nullptr) << text;
        EXPECT_EQ(lang->key, key) << text;
    }
    for (const char* text : {"", "   ", "zz", "Ελληνικά", "klingon"}) EXPECT_EQ(langues::language(text), nullptr) << text;
}

TEST(LanguageTable, AbsentChars) {
    const langues::Language& german = *langues::language("german");
    std::unordered_set<std::uint32_t> present;
    for (std::uint32_t c = 'a'; c <= 'z'; ++c) present.insert(c);
    for (std::uint32_t c = 'A'; c <= 'Z'; ++c) present.insert(c);
    // What is missing comes back in the language's own order, small letters before capitals: the
    // 59 German characters less the 52 present leave these seven.
    EXPECT_THAT(langues::absent_chars(present, german), ElementsAre(0xE4u, 0xF6u, 0xFCu, 0xDFu, 0xC4u, 0xD6u, 0xDCu));
    EXPECT_EQ(langues::absent_chars({}, german), german.chars());
}

TEST(ParseRequest, WorkedRequests) {
    using E = RequestEntry;
    // Entries keep the order typed. A code or generated name is replaced by the character's usual
    // name, so uni00E8 becomes egrave. f_i and a.sc stay whole as names without a character,
    // although char_for_name reads a suffixed name such as A.sc as its base.
    EXPECT_EQ(parse_request("a-c U+00E9 uni00E8 f_i a.sc"),
              (std::vector<E>{{"a", 0x61}, {"b", 0x62}, {"c", 0x63}, {"eacute", 0xE9}, {"egrave", 0xE8},
                              {"f_i", std::nullopt}, {"a.sc", std::nullopt}}));
    // A repeated entry is dropped and the first one kept; case counts, so A stays beside a.
    EXPECT_EQ(parse_request("a a A"), (std::vector<E>{{"a", 0x61}, {"A", 0x41}}));
    // A token is looked up as a glyph name before it is taken apart, so "ae" is one glyph and not
    // two letters.
    EXPECT_EQ(parse_request("ae"), (std::vector<E>{{"ae", 0xE6}}));
    EXPECT_EQ(parse_request("fi eacute"), (std::vector<E>{{"fi", 0xFB01}, {"eacute", 0xE9}}));
    // A surrogate isn't accepted as a code, so the token is read character by character. Its six
    // characters give five entries, because the second zero repeats the first.
    EXPECT_EQ(parse_request("U+D800"),
              (std::vector<E>{{"U", 'U'}, {"plus", '+'}, {"D", 'D'}, {"eight", '8'}, {"zero", '0'}}));
    EXPECT_EQ(parse_request("U+41"), (std::vector<E>{{"A", 0x41}}));
    EXPECT_EQ(parse_request("0x0007"), (std::vector<E>{{"uni0007", 0x07}}));  // control characters by code
    EXPECT_EQ(parse_request("éa"), (std::vector<E>{{"eacute", 0xE9}, {"a", 0x61}}));
    // Alone, these two stay names without a character: the full stop doesn't become "period".
    EXPECT_EQ(parse_request(". _"), (std::vector<E>{{".", std::nullopt}, {"_", std::nullopt}}));
    EXPECT_EQ(parse_request("  \t\n "), std::vector<E>{});
    // A no-break space separates tokens too.
    EXPECT_EQ(parse_request("a\u00A0b\u3000c"), (std::vector<E>{{"a", 0x61}, {"b", 0x62}, {"c", 0x63}}));
    // The name rule wins over the code point already taken.
    EXPECT_EQ(parse_request("eacute uni00E9 é"), (std::vector<E>{{"eacute", 0xE9}}));
}

TEST(ParseRequest, Ranges) {
    // Ends given in reverse are swapped, so both spellings give the same entries in the same
    // ascending order.
    EXPECT_EQ(parse_request("z-a"), parse_request("a-z"));
    EXPECT_EQ(parse_request("a-z").size(), 26u);
    EXPECT_EQ(parse_request("!-~").size(), 94u);
    EXPECT_EQ(parse_request("!-~").front().name, "exclam");
    // A range is cut to 2,001 code points and skips the controls and surrogates.
    const auto cut = parse_request(utf8(0x9FFF) + "-" + utf8(0x4E00));
    ASSERT_EQ(cut.size(), 2001u);
    // The swap comes before the cut: counting starts at U+4E00, and 2,000 steps (0x7D0) further is
    // U+55D0. Cut from the typed start, the range would have ended elsewhere.
    EXPECT_EQ(cut.back(), (RequestEntry{"uni55D0", 0x55D0}));
    // The cut comes before the skipping. U+D700 to U+E000 spans 2,305 code points; 2,001 of them
    // reach U+DED0, and dropping the surrogates leaves 256. U+E000 itself is never reached.
    EXPECT_EQ(parse_request(utf8(0xD700) + "-" + utf8(0xE000)).size(), 0x100u);  // U+D700..U+D7FF
    const std::string controls = std::string(1, '\x19') + "-" + utf8(0xA1);
    // Both control blocks drop out, U+0019 to U+001F and U+007F to U+009F, leaving 95 + 2 = 97
    // entries.
    EXPECT_EQ(parse_request(controls).size(), 0x7Fu - 0x20u + 2);  // U+0020..U+007E and U+00A0, U+00A1
    // Longer tokens are no ranges: read character by character.
    const auto not_range = parse_request("U+0000-U+10FFFF");
    EXPECT_EQ(not_range.front().name, "U");
    EXPECT_EQ(parse_request("--a").front().name, "hyphen");
}

TEST(SuggestNames, Groups) {
    // An exact match leads, then come names that begin with the typed text, in ascending code
    // order: ampersand is U+0026, asciitilde U+007E. Case steers the ranking: typing "A" below
    // brings up the accented capitals instead of these.
    EXPECT_THAT(names_of(suggest_names("a", 6)), ElementsAre("a", "ampersand", "asterisk", "at", "asciicircum", "asciitilde"));
    EXPECT_THAT(names_of(suggest_names("A", 6)), ElementsAre("A", "Agrave", "Aacute", "Acircumflex", "Atilde", "Adieresis"));
    const auto cy = suggest_names("cy", 6);
    ASSERT_EQ(cy.size(), 6u);
    // A name that begins with the text ranks above those that only contain it, so currency
    // precedes the names ending in "-cy".
    EXPECT_EQ(cy[0].name, "currency");
    for (std::size_t i = 1; i < cy.size(); ++i) EXPECT_TRUE(cy[i].name.ends_with("-cy")) << cy[i].name;
    EXPECT_TRUE(suggest_names("   ", 6).empty());
    EXPECT_TRUE(suggest_names("", 6).empty());
    // The second argument is the most suggestions to return, and zero gives none even when names
    // match.
    EXPECT_TRUE(suggest_names("a", 0).empty());
    EXPECT_EQ(suggest_names(" eacute ", 1).front(), (Suggestion{"eacute", 0xE9}));
    // The one-character suggestion comes first even for a generated name.
    EXPECT_EQ(suggest_names(utf8(0x4E00), 3).front(), (Suggestion{"uni4E00", 0x4E00}));
}

// A recipe lists the base glyph first, then its marks. i and j lose their dot only under a mark
// placed above: U+01D0 uses idotless, while U+1ECB and U+012F keep i, as their marks sit below.
// Greek takes its spacing accents, such as tonos, and U+0390 uses dieresistonos as one piece. A
// lookalike needs a single component: U+0430 is just "a".
TEST(Recipe, Examples) {
    using V = std::vector<std::string>;
    const std::pair<std::uint32_t, V> cases[] = {
        {0x00E9, {"e", "acutecomb"}},
        {0x01D0, {"idotless", "caroncomb"}},
        {0x1ECB, {"i", "dotbelowcomb"}},
        {0x01D7, {"U", "dieresiscomb", "acutecomb"}},
        {0x01D8, {"u", "dieresiscomb", "acutecomb"}},
        {0x1EC6, {"E", "dotbelowcomb", "circumflexcomb"}},
        {0x0457, {"idotless", "dieresiscomb"}},
        {0x0386, {"Alpha", "tonos"}},
        {0x03AC, {"alpha", "tonos"}},
        {0x0390, {"iota", "dieresistonos"}},
        {0x03AA, {"Iota", "dieresiscomb"}},
        {0x0105, {"a", "ogonekcomb"}},
        {0x012F, {"i", "ogonekcomb"}},
        {0x0213, {"r", "breveinvertedcomb"}},
        {0x0430, {"a"}},
        {0x0110, {"Eth"}},
        {0x0391, {"A"}},
        {0x0419, {"Ii-cy", "brevecomb"}},
        {0x0439, {"ii-cy", "brevecomb"}},
        {0x0135, {"jdotless", "circumflexcomb"}},
        {0x01F0, {"jdotless", "caroncomb"}},
    };
    for (const auto& [code, names] : cases) EXPECT_EQ(recipe(code), names) << std::hex << code;
    // No recipe is given for these even where Unicode has a decomposition, as for U+1FB6 and
    // U+AC00, so a caller must handle an empty result for valid characters too.
    for (std::uint32_t none : {0x1FB6u, 0x2260u, 0x00E6u, 0x1F00u, 0xAC00u, 0x0958u, 0xD800u})
        EXPECT_EQ(recipe(none), std::nullopt) << std::hex << none;
    // The whole ASCII range has none, i and j included, so these glyphs are never built from
    // others.
    for (std::uint32_t c = 0; c <= 0x7F; ++c) EXPECT_EQ(recipe(c), std::nullopt) << c;
}

TEST(Recipe, ExtraAnchorTable) {
    using V = std::vector<std::string>;
    // The anchors of a glyph are compared in order: O lists topright before ogonek, U the reverse,
    // so swapping them in the table fails the test.
    const std::map<std::string, V> expected = {
        {"A", {"ogonek"}},     {"a", {"ogonek"}},       {"E", {"ogonek"}},        {"e", {"ogonek"}},
        {"I", {"ogonek"}},     {"i", {"ogonek"}},       {"O", {"topright", "ogonek"}}, {"o", {"topright", "ogonek"}},
        {"U", {"ogonek", "topright"}}, {"u", {"ogonek", "topright"}},
        {"Alpha", {"topleft"}}, {"Epsilon", {"topleft"}}, {"Eta", {"topleft"}},   {"Iota", {"topleft"}},
        {"Omicron", {"topleft"}}, {"Upsilon", {"topleft"}}, {"Omega", {"topleft"}}, {"uni03D2", {"topleft"}},
    };
    const auto& table = internal::extra_anchor_table();
    // Copying into an ordered map gives both sides the same type, whatever order the table itself
    // iterates in.
    const std::map<std::string, V> sorted(table.begin(), table.end());
    EXPECT_EQ(sorted, expected);
}

}  // namespace
}  // namespace quillery::glyphdata
