// Glyph names and Unicode data: the name table, naming and reading names, scripts,
// categories and decompositions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>

#include "core/glyphdata/glyphdata.h"
#include "core/glyphdata/internal.h"

namespace quillery::glyphdata {
namespace {

using internal::NAME_TABLE;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Both sets must end up as large as the table itself, so no code and no name may occur twice. A
// row added with a repeated name leaves the table at 865 while the name set stays at 864.
TEST(GlyphNameTable, CountsAndUniqueness) {
    EXPECT_EQ(std::size(NAME_TABLE), 864u);
    EXPECT_EQ(internal::NAME_TABLE_FIRST_PART, 156u);
    std::set<std::uint32_t> codes;
    std::set<std::string> names;
    std::size_t comb = 0;
    for (const auto& row : NAME_TABLE) {
        codes.insert(row.code);
        names.insert(row.name);
        // Adding a row whose name ends in "comb" moves this count off 25. The list of attachable
        // marks is held to the same size below, so the two counts have to change together.
        if (std::string_view(row.name).ends_with("comb")) ++comb;
    }
    EXPECT_EQ(codes.size(), 864u);
    EXPECT_EQ(names.size(), 864u);
    EXPECT_EQ(comb, 25u);
    EXPECT_EQ(std::size(internal::ATTACHABLE_MARKS), 25u);
    for (const auto& mark : internal::ATTACHABLE_MARKS) {
        // at() throws when a mark's code has no name, so a mark missing from the map ends the test
        // with an exception instead of a failed comparison.
        EXPECT_EQ(internal::char_to_name_map().at(mark.code), std::string(mark.name)) << mark.name;
    }
    // The first part: U+0020 to U+0040 come first, the fi and fl ligatures close it.
    EXPECT_EQ(NAME_TABLE[0].code, 0x20u);
    // With 156 rows in the first part, row 155 is its last and row 156 opens the second. The names
    // are C strings, so EXPECT_STREQ compares their text; EXPECT_EQ would compare addresses.
    EXPECT_STREQ(NAME_TABLE[internal::NAME_TABLE_FIRST_PART - 1].name, "fl");
    EXPECT_STREQ(NAME_TABLE[internal::NAME_TABLE_FIRST_PART].name, "Dcroat");
}

TEST(GlyphNameTable, RepertoireAndNameMap) {
    // 95 + 1,168 + 256 + 1,024 + 608 + 7 ranged characters, then the 864 table code points again.
    EXPECT_EQ(repertoire().size(), 4022u);
    EXPECT_EQ(repertoire().front(), 0x20u);
    // The ranged characters add up to 3,158, so index 3157 is the last of them. The 864 table
    // codes follow, which gives 4,022. The list therefore holds repeats: U+0020 is both its first
    // entry and the code of the first table row.
    EXPECT_EQ(repertoire()[3157], 0xFB06u);
    // 52 ASCII letters, 864 table names and 496 composed names.
    EXPECT_EQ(internal::name_to_char_map().size(), 1412u);
    std::size_t composed = 0;
    // Entries are sorted by exclusion: what is neither a one-character name nor a code with a
    // table name counts as composed. The three groups must not share a name, or the map would fall
    // short of 52 + 864 + 496 = 1,412.
    for (const auto& [name, code] : internal::name_to_char_map()) {
        const bool letter = name.size() == 1;
        const bool table = internal::char_to_name_map().contains(code);
        if (!letter && !table) ++composed;
    }
    EXPECT_EQ(composed, 496u);
}

// A character without a letter, table or composed name gets a generated one: "uni" and four padded
// digits up to U+FFFF (U+0000 gives uni0000), "u" and five or six digits above it (U+10000 gives
// u10000). Composed names list the marks in decomposition order, so U+1EC6 is E, dotbelow,
// circumflex.
TEST(GlyphNames, NameForChar) {
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0x0061, "a"},          {0x005A, "Z"},           {0x0020, "space"},          {0x00C5, "Aring"},
        {0x00E9, "eacute"},     {0x1EA0, "Adotbelow"},   {0x01D5, "Udieresismacron"}, {0x0213, "rinvertedbreve"},
        {0x1E09, "ccedillaacute"}, {0x1EDB, "ohornacute"}, {0x1EC6, "Edotbelowcircumflex"}, {0x01D8, "udieresisacute"},
        {0x0105, "aogonek"},    {0x1F00, "uni1F00"},     {0x0419, "Iishort-cy"},     {0x0457, "yi-cy"},
        {0x0386, "Alphatonos"}, {0xFB00, "uniFB00"},     {0xFB01, "fi"},             {0x1F600, "u1F600"},
        {0x10000, "u10000"},    {0x10FFFF, "u10FFFF"},   {0xAC00, "uniAC00"},        {0x0000, "uni0000"},
        {0x0301, "acutecomb"},  {0x0311, "breveinvertedcomb"}, {0x2318, "commandKey"}, {0x0194, "Gamma-latin"},
    };
    for (auto [code, name] : cases) EXPECT_EQ(name_for_char(code), name) << std::hex << code;
}

// A suffix after a period doesn't change the character: A.sc reads as A, and uni00E9.alt1 as
// U+00E9. In .notdef nothing stands before the period, so there is no character. Digits are read
// as a plain number without regard to Unicode's ranges: uniD800 gives a surrogate and u1F6000
// gives 0x1F6000, beyond U+10FFFF.
TEST(GlyphNames, CharForName) {
    const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
        {"a", 0x61},           {"Z", 0x5A},             {"A.sc", 0x41},           {".notdef", std::nullopt},
        {"", std::nullopt},    {"Aring", 0xC5},          {"eacute.sc", 0xE9},      {"uni00E9.alt1", 0xE9},
        {"u1F600", 0x1F600},   {"u01F600", 0x1F600},     {"uni1F60", 0x1F60},      {"uni00e9", 0xE9},
        {"uni00G9", std::nullopt}, {"uniD800", 0xD800},  {"uFFFFFF", 0xFFFFFF},    {"uni+0E9", 0xE9},
        {"u+1F600", 0x1F600},  {"Udieresismacron", 0x1D5}, {"Iishort-cy", 0x419},  {"foo", std::nullopt},
        {"uniform", std::nullopt}, {"u1F6000", 0x1F6000}, {"u12345678", std::nullopt}, {"uni12", std::nullopt},
        {"f_i", std::nullopt}, {"fi", 0xFB01},           {"1", std::nullopt},
    };
    // The result is an optional, so an empty one is a distinct answer that can't be mistaken for
    // U+0000.
    for (auto [name, code] : cases) EXPECT_EQ(char_for_name(name), code) << name;
}

TEST(GlyphNames, NamesReadBack) {
    // Every name the system gives reads back to its character: generated names by their
    // digits, table and composed names through the map (all repertoire characters).
    for (std::uint32_t c : repertoire()) EXPECT_EQ(char_for_name(name_for_char(c)), c) << std::hex << c;
    for (std::uint32_t c : {0x1F00u, 0xAC00u, 0x1F600u, 0x10FFFFu, 0xE000u})
        EXPECT_EQ(char_for_name(name_for_char(c)), c) << std::hex << c;
}

// The form is strict: "uni" with exactly four hex digits, or "u" with five or six, in either case
// of digit. "unicode" has four characters after "uni", but "o" is no hex digit. This is narrower
// than char_for_name, which reads uni+0E9 as U+00E9 while it is refused here.
TEST(GlyphNames, IsGeneratedName) {
    const std::pair<const char*, bool> cases[] = {
        {"uni00E9", true}, {"uni00e9", true}, {"u1F600", true},   {"u10FFFF", true}, {"uni12", false},
        {"uni123", false}, {"u1234567", false}, {"unicode", false}, {"", false},      {"uni00G9", false},
        {"u12345", true},  {"U12345", false}, {"uni+0E9", false},
    };
    for (auto [name, expected] : cases) EXPECT_EQ(is_generated_name(name), expected) << name;
}

// A valid character that doesn't decompose comes back as a list holding itself, while a surrogate
// or a value past U+10FFFF gives an empty list. A caller can thus tell "nothing to split" from
// "not a character".
TEST(UnicodeData, CanonicalDecomposition) {
    EXPECT_THAT(canonical_decomposition(0x00E9), ElementsAre(0x65u, 0x301u));
    EXPECT_THAT(canonical_decomposition(0x1EC6), ElementsAre(0x45u, 0x323u, 0x302u));  // recursive
    // The split stops at U+00A8, because its own decomposition into a space and U+0308 is a
    // compatibility one.
    EXPECT_THAT(canonical_decomposition(0x1FC1), ElementsAre(0xA8u, 0x342u));
    EXPECT_THAT(canonical_decomposition(0xFB00), ElementsAre(0xFB00u));  // compatibility only
    EXPECT_THAT(canonical_decomposition(0x0041), ElementsAre(0x41u));
    EXPECT_THAT(canonical_decomposition(0xAC00), ElementsAre(0x1100u, 0x1161u));
    EXPECT_THAT(canonical_decomposition(0xAC01), ElementsAre(0x1100u, 0x1161u, 0x11A8u));
    // Hangul syllables split by arithmetic. U+D7A3 is 11,171 past U+AC00: divided by 588 that is
    // 18 (U+1112), the remaining 587 divided by 28 is 20 (U+1175), and the 27 left over gives
    // U+11C2. U+AC00 leaves zero at the last step and so has only two parts.
    EXPECT_THAT(canonical_decomposition(0xD7A3), ElementsAre(0x1112u, 0x1175u, 0x11C2u));
    EXPECT_TRUE(canonical_decomposition(0xD800).empty());
    EXPECT_TRUE(canonical_decomposition(0x110000).empty());
}

// Blocks alone don't settle the script: U+00D7 and U+00F7 lie among Latin letters, and U+037E and
// U+0387 among Greek ones, yet all four are Common. Combining marks such as U+0301 count as Common
// too. Hebrew, Han, surrogates and values out of range all fall to Other.
TEST(UnicodeData, ScriptOfChar) {
    const std::pair<std::uint32_t, Script> cases[] = {
        {'a', Script::Latin},     {0x00D7, Script::Common},  {0x00F7, Script::Common}, {0x0387, Script::Common},
        {0x037E, Script::Common}, {0x0250, Script::Latin},   {0x02BC, Script::Common}, {0x05D0, Script::Other},
        {0x2102, Script::Common}, {0x00AA, Script::Latin},   {0x207F, Script::Latin},  {0x0391, Script::Greek},
        {0x1F00, Script::Greek},  {0x0416, Script::Cyrillic}, {0xA640, Script::Cyrillic}, {0x0030, Script::Common},
        {0x4E00, Script::Other},  {0xD800, Script::Other},   {0x110000, Script::Other}, {0xFB01, Script::Latin},
        {0x00C0, Script::Latin},  {0x0301, Script::Common},
    };
    for (auto [code, script] : cases) EXPECT_EQ(script_of_char(code), script) << std::hex << code;
}

TEST(UnicodeData, CategoryOfCharacterAndName) {
    using C = Category;
    // An empty code stands for a glyph without a character, where only the name can tell: a name
    // ending in "comb" is a Mark, other names are Other. The surrogate rows show the same fallback
    // when the code is no valid character.
    const std::tuple<std::optional<std::uint32_t>, const char*, Category> cases[] = {
        {0x005E, "asciicircum", C::Mark}, {0x0060, "grave", C::Mark},     {0x00A7, "section", C::Symbol},
        {0x00AA, "ordfeminine", C::Lowercase}, {0x00BD, "onehalf", C::Figure}, {0x00A0, "nbspace", C::Space},
        {0x0020, "space", C::Space},     {0x0009, "tab", C::Space},        {'A', "A", C::Uppercase},
        {'z', "z", C::Lowercase},        {'7', "seven", C::Figure},        {'!', "exclam", C::Punctuation},
        {'#', "numbersign", C::Symbol},  {'@', "at", C::Symbol},           {0x0001, "uni0001", C::Symbol},
        {0x0301, "acutecomb", C::Mark},  {0x02DD, "hungarumlaut", C::Mark}, {0x00C9, "Eacute", C::Uppercase},
        {0x05D0, "uni05D0", C::Lowercase}, {0x2014, "emdash", C::Punctuation}, {0x2044, "fraction", C::Symbol},
        {0x00B7, "periodcentered", C::Punctuation}, {0x20AC, "euro", C::Symbol}, {0x2003, "emspace", C::Space},
        {std::nullopt, "foocomb", C::Mark}, {std::nullopt, "comb", C::Mark}, {std::nullopt, "foo", C::Other},
        {0xD800, "uniD800", C::Other},   {0xD800, "xcomb", C::Mark},
    };
    for (auto [code, name, category] : cases) EXPECT_EQ(internal::category_of(code, name), category) << name;
}

TEST(UnicodeData, CcmpSequence) {
    // The extra parentheses around the vector are needed: the preprocessor would otherwise split
    // the macro's arguments at the comma inside the braces.
    EXPECT_EQ(ccmp_sequence(0x00E9), (std::vector<std::uint32_t>{0x65, 0x301}));
    EXPECT_EQ(ccmp_sequence(0x1FC1), (std::vector<std::uint32_t>{0xA8, 0x342}));
    EXPECT_EQ(ccmp_sequence(0x1EC6), (std::vector<std::uint32_t>{0x45, 0x323, 0x302}));
    EXPECT_EQ(ccmp_sequence(0x0439), (std::vector<std::uint32_t>{0x438, 0x306}));
    // Having a canonical decomposition isn't enough for a sequence: U+AC00 splits into two parts
    // in the decomposition test, yet gives none here, as do U+2260 and U+0958. For U+0041 and
    // U+00E6 there is nothing to split.
    for (std::uint32_t none : {0x00E6u, 0x2260u, 0x00A8u, 0x0041u, 0xAC00u, 0xD800u, 0x0958u})
        EXPECT_EQ(ccmp_sequence(none), std::nullopt) << std::hex << none;
}

TEST(GlyphNames, ConcurrentFirstUse) {
    // Each test runs in its own process under CTest, so these threads race to build the maps.
    std::vector<std::thread> threads;
    // Each thread counts in its own element, so the writes need no lock. A single shared int would
    // be a data race.
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &wrong] {
            for (std::uint32_t c : {0xE9u, 0x419u, 0x1EC6u, 0x41u})
                if (char_for_name(name_for_char(c)) != c) ++wrong[static_cast<std::size_t>(t)];
        });
    // All threads must be joined before the counts are read, and before the vector is destroyed:
    // destroying a thread that is still joinable ends the process.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(8, 0));
}

}  // namespace
}  // namespace quillery::glyphdata
