#include <gtest/gtest.h>
#include <unicode/ubidi.h>

#include <random>
#include <string>
#include <vector>

#include "core/bidi/bidi.h"
#include "core/files/files.h"

namespace quillery {
namespace {

using bidi::Class;
using bidi::Dir;
using bidi::Level;

std::string utf8(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) files::append_utf8(out, c);
    return out;
}

std::vector<Class> classes_of(std::u32string_view text) {
    std::vector<Class> out;
    for (char32_t c : text) out.push_back(bidi::class_of(c));
    return out;
}

TEST(Bidi, DirParse) {
    const std::vector<std::pair<std::string, std::optional<Dir>>> cases = {
        {"LTR", Dir::Ltr}, {"Gd", Dir::Ltr},   {"ltr", Dir::Ltr},       {"auto", Dir::Auto}, {"AUTO", Dir::Auto},
        {"dg", Dir::Rtl},  {"RtL", Dir::Rtl},  {" rtl", std::nullopt}, {"", std::nullopt},  {"rtl ", std::nullopt},
        {"left", std::nullopt},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(Dir::parse(text), want) << '"' << text << '"';
}

TEST(Bidi, ClassTable) {
    const std::vector<std::pair<char32_t, Class>> cases = {
        {U'7', Class::EN},      {0x00B2, Class::EN},  {0x00AA, Class::L},   {0x00A9, Class::ON},  {0x05BE, Class::R},
        {0x05C0, Class::R},     {0x05BF, Class::NSM}, {0x060C, Class::AL},  {0x0660, Class::AN},  {0x06F5, Class::EN},
        {0x0710, Class::AL},    {0x07CA, Class::R},   {0x10EC5, Class::AL}, {0x10900, Class::R},  {0x202E, Class::ON},
        {0x4E00, Class::L},     {U' ', Class::ON},    {U',', Class::ON},    {0x2029, Class::ON},  {0x2067, Class::ON},
        {0x0301, Class::NSM},   {0x0670, Class::NSM}, {0x061C, Class::AL},  {0x066B, Class::AN},  {0x0600, Class::AN},
        {0x200E, Class::L},     {0x200F, Class::R},   {0x2075, Class::EN},  {0xFF13, Class::EN},  {0x05D0, Class::R},
        {0x0627, Class::AL},    {0x03B1, Class::L},   {0x0416, Class::L},   {0x1EE05, Class::AL}, {0x110000, Class::ON},
        {0xFFFD, Class::ON},
    };
    for (const auto& [c, want] : cases)
        EXPECT_EQ(static_cast<int>(bidi::class_of(c)), static_cast<int>(want)) << std::hex << "U+" << unsigned(c);
}

TEST(Bidi, Levels) {
    struct Case {
        const char* name;
        std::u32string text;
        bool rtl;
        std::vector<Level> want;
    };
    const std::vector<Case> cases = {
        {"Arabic digits between Latin words", U"abc \u0661\u0662\u0663 def", false, {0, 0, 0, 0, 2, 2, 2, 0, 0, 0, 0}},
        {"European digits after Hebrew stay EN", U"\u05D0\u05D1123", true, {1, 1, 2, 2, 2}},
        {"European digit after an Arabic letter, LTR", U"\u06271", false, {1, 2}},
        {"European digit after an Arabic letter, RTL", U"\u06271", true, {1, 2}},
        {"neutrals between L and R take the base level", U"a!!\u05D0", false, {0, 0, 0, 1}},
        {"neutrals between L and R, RTL paragraph", U"a!!\u05D0", true, {2, 1, 1, 1}},
        {"neutrals between two R", U"\u05D0 \u05D1", false, {1, 1, 1}},
        {"mark at the start takes the paragraph class", U"\u0301a", true, {1, 2}},
        {"mark after Hebrew", U"a\u05D0\u05B0", false, {0, 1, 1}},
        {"digits alone in an LTR paragraph", U"12 !", false, {0, 0, 0, 0}},
        {"empty", U"", false, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(bidi::levels(classes_of(c.text), c.rtl), c.want) << c.name;
}

TEST(Bidi, VisualOrder) {
    const std::vector<std::pair<std::vector<Level>, std::vector<std::size_t>>> cases = {
        {{0, 1, 1, 0}, {0, 2, 1, 3}},
        {{1, 2, 2, 1}, {3, 1, 2, 0}},
        {{0, 2, 2}, {0, 1, 2}},
        {{1, 1, 2, 2, 1}, {4, 2, 3, 1, 0}},
        {{}, {}},
    };
    for (const auto& [levels, want] : cases) EXPECT_EQ(bidi::visual_order(levels), want);
}

TEST(Bidi, Runs) {
    constexpr bidi::Script latin = bidi::script_code("Latn");
    struct Case {
        const char* name;
        std::u32string text;
        Dir dir;
        bool rtl;
        std::vector<bidi::Run> want;  // byte offsets
    };
    // "abc " (0-4), Hebrew "אבג" (4-10), " def" (10-14).
    const std::vector<Case> cases = {
        {"Hebrew word in a Latin sentence",
         U"abc \u05D0\u05D1\u05D2 def",
         Dir::Auto,
         false,
         {{0, 4, 0, latin, false}, {4, 10, 1, bidi::script_hebrew, true}, {10, 14, 0, latin, false}}},
        {"empty, right to left", U"", Dir::Rtl, true, {}},
        {"empty, auto", U"", Dir::Auto, false, {}},
        {"no strong character", U"12 !", Dir::Auto, false, {{0, 4, 0, bidi::script_other, false}}},
        {"Arabic-Indic digits in Arabic text keep the Arabic script",
         U"\u0627\u0644 \u0661\u0662 \u0628",
         Dir::Auto,
         true,
         {{9, 12, 1, bidi::script_arabic, true}, {5, 9, 2, bidi::script_arabic, false}, {0, 5, 1, bidi::script_arabic, true}}},
        {"digits and punctuation between Arabic words join the Arabic run",
         U"\u0627 ! \u0628",
         Dir::Rtl,
         true,
         {{0, 7, 1, bidi::script_arabic, true}}},
        {"Syriac is right to left, in a run of its own script", U"\u0710\u0711", Dir::Ltr, false,
         {{0, 4, 1, bidi::script_code("Syrc"), true}}},
        // "ab কি, ক্ষ ক" (Latin 0-3, Bengali 3-24): the shaper takes each script's run with its
        // own rules; the comma and spaces go with the letters before them.
        {"a Bengali word after a Latin one is a run of its own",
         U"ab \u0995\u09BF, \u0995\u09CD\u09B7 \u0995",
         Dir::Auto,
         false,
         {{0, 3, 0, latin, false}, {3, 24, 0, bidi::script_code("Beng"), false}}},
        {"Khmer and Devanagari side by side", U"\u1780\u17BE \u0915\u093F", Dir::Ltr, false,
         {{0, 7, 0, bidi::script_code("Khmr"), false}, {7, 13, 0, bidi::script_code("Deva"), false}}},
        {"a combining mark and a joiner go with their letters", U"e\u0301\u0995\u200D", Dir::Ltr, false,
         {{0, 3, 0, latin, false}, {3, 9, 0, bidi::script_code("Beng"), false}}},
        {"forced left to right on Hebrew", U"\u05D0\u05D1", Dir::Ltr, false, {{0, 4, 1, bidi::script_hebrew, true}}},
    };
    for (const Case& c : cases) {
        const bidi::Runs got = bidi::runs(utf8(c.text), c.dir);
        EXPECT_EQ(got.rtl, c.rtl) << c.name;
        EXPECT_EQ(got.runs, c.want) << c.name;
    }
}

TEST(Bidi, RunsCoverInvalidUtf8) {
    const std::string text = "a\xFF\xC3\x28\xD7\x90";  // a, invalid, invalid lead + '(', alef
    const bidi::Runs got = bidi::runs(text, Dir::Auto);
    std::size_t covered = 0;
    for (const bidi::Run& r : got.runs) covered += r.end - r.start;
    EXPECT_EQ(covered, text.size());
    ASSERT_EQ(got.runs.size(), 2u);
    EXPECT_EQ(got.runs[1], (bidi::Run{4, 6, 1, bidi::script_hebrew, true}));
}

// On an alphabet without separators, terminators, white space or brackets, the simplified
// algorithm and the full one must give the same levels.
TEST(Bidi, AgreesWithIcuOnItsAlphabet) {
    const std::u32string alphabet =
        U"abcXYZ\u05D0\u05D1\u05E9\u0627\u0628\u0645\u064A0159\u0660\u0663\u0669\u0301\u05B0\u064E!\"&'*;?@\\^_`|~=";
    std::mt19937 random(20261216);
    for (int round = 0; round < 3000; ++round) {
        std::u32string text;
        const int length = static_cast<int>(random() % 24);
        for (int i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
        for (const bool rtl : {false, true}) {
            std::u16string units(text.begin(), text.end());
            UErrorCode status = U_ZERO_ERROR;
            UBiDi* icu = ubidi_open();
            ubidi_setPara(icu, reinterpret_cast<const UChar*>(units.data()), static_cast<int32_t>(units.size()),
                          rtl ? 1 : 0, nullptr, &status);
            ASSERT_TRUE(U_SUCCESS(status));
            const UBiDiLevel* icu_levels = units.empty() ? nullptr : ubidi_getLevels(icu, &status);
            ASSERT_TRUE(U_SUCCESS(status));
            const std::vector<Level> ours = bidi::levels(classes_of(text), rtl);
            const std::vector<Level> theirs(icu_levels, icu_levels + units.size());
            const bool icu_shortcut = !rtl && ubidi_getDirection(icu) == UBIDI_LTR;
            ubidi_close(icu);
            if (icu_shortcut) {
                // ICU leaves Arabic numbers at level 0 when nothing in the line is right-to-left
                // and no neutral could take a direction from them; UAX #9 gives them level 2,
                // which orders them the same way.
                for (Level l : ours) ASSERT_EQ(l % 2, 0) << "round " << round << " " << utf8(text);
                continue;
            }
            ASSERT_EQ(ours, theirs) << "round " << round << (rtl ? " rtl " : " ltr ") << utf8(text);
        }
    }
}

}  // namespace
}  // namespace quillery
