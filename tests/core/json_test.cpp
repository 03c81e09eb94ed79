/*
 * Checks the JSON writer and reader by exact text: what values are written as, and which message
 * and column a bad input gives. Most tests hold a table of inputs and expected texts and run small
 * helpers over its rows. Probe and its Record description drive the record tests in both
 * directions, through write_record and through read_document with read_record. Other tests use
 * Reader or scan_plain_number directly, without the document wrapper. The pseudo-random samples
 * start from fixed seeds, so a failure repeats.
 */
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/json/json.h"
#include "core/lang/lang.h"

namespace quillery {
namespace {

using namespace json;

std::string f64_text(double v) {
    std::string out;
    write_f64(out, v);
    return out;
}

std::string f32_text(float v) {
    std::string out;
    write_f32(out, v);
    return out;
}

// The rows fix where the notation switches: 0.00001 stays plain and 0.000001 becomes 1e-6, 1e15
// stays plain and 1e16 becomes 1e+16. A whole number keeps its .0, and the sign of -0.0 survives.
// JSON has no NaN or infinity, so these turn into null.
TEST(JsonWrite, NumbersTakeTheirShortestExactForm) {
    struct Row {
        double value;
        const char* text;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Row rows[] = {
        {1, "1.0"},
        {100, "100.0"},
        {500, "500.0"},
        {-200, "-200.0"},
        {0.1, "0.1"},
        {12.5, "12.5"},
        {0.001234, "0.001234"},
        {0.00001, "0.00001"},
        {0.00012, "0.00012"},
        {0.000001, "1e-6"},
        {0.00000015, "1.5e-7"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e+16"},
        {1.2345678901234568e17, "1.2345678901234568e+17"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {9007199254740993.0, "9007199254740992.0"},
        {123456789012.25, "123456789012.25"},
        {-1.5, "-1.5"},
        {std::nan(""), "null"},
        {inf, "null"},
        {-inf, "null"},
    };
    for (const auto& row : rows) EXPECT_EQ(f64_text(row.value), row.text) << row.text;
}

// A float must not be widened first: 0.1f as a double would print as 0.10000000149011612. The
// switching points differ too. 0.000001f is still plain where the double goes to 1e-6, and 1e13f
// already takes an exponent where the double 1e15 does not.
TEST(JsonWrite, ThirtyTwoBitNumbersUseTheirOwnDigitsAndRange) {
    struct Row {
        float value;
        const char* text;
    };
    const Row rows[] = {
        {400.0f, "400.0"},     {0.000001f, "0.000001"}, {1e13f, "1e+13"}, {0.0000001f, "1e-7"},
        {0.1f, "0.1"},         {1e12f, "1000000000000.0"}, {-0.0f, "-0.0"},
        {std::numeric_limits<float>::infinity(), "null"},
    };
    for (const auto& row : rows) EXPECT_EQ(f32_text(row.value), row.text) << row.text;
}

TEST(JsonWrite, EveryNumberReadsBackExactly) {
    // Shortest digits must still round-trip, across magnitudes and awkward fractions.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 20000; ++i) {
        // One xorshift step. It maps a nonzero state to a nonzero state, but 0 to 0, so the seed
        // must not be 0.
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        double v;
        // Taking the state as the raw bits of a double spreads the samples over signs, exponents
        // and fractions alike.
        std::memcpy(&v, &state, sizeof v);
        // An exponent field of all ones is NaN or infinity, about one sample in 2048. Those are
        // written as null, which holds no number to read back.
        if (!std::isfinite(v)) continue;
        std::string text = f64_text(v);
        Reader r(text);
        double back = 0;
        ASSERT_TRUE(r.read_f64(back)) << text;
        // Comparing the bytes also tells -0.0 from 0.0, which == holds equal.
        ASSERT_EQ(std::memcmp(&back, &v, sizeof v), 0) << text;
    }
}

TEST(JsonWrite, StringsEscapeOnlyWhatJsonRequires) {
    std::string out;
    // The quote, the backslash and the bytes below 0x20 are escaped, with the short form where
    // JSON has one and a lowercase hex escape otherwise. The slash, the two UTF-8 bytes C3 A9 and
    // 0x7f go through as they are.
    write_string(out, "a\"\\\t\x01/\xC3\xA9\x1b\x7f\b\f\n\r");
    EXPECT_EQ(out, "\"a\\\"\\\\\\t\\u0001/\xC3\xA9\\u001b\x7f\\b\\f\\n\\r\"");
}

TEST(JsonWrite, ObjectsAndMapsAreCompactAndSorted) {
    std::string out;
    Object o(out);
    write_str_field(o, "name", "a");
    // An empty optional is written as null here, not left out; in a Record a predicate can leave
    // the key out instead.
    write_opt_u64_field(o, "mark", std::nullopt);
    write_f64x4_field(o, "shape", {2, 2, 2, 2});
    std::map<std::string, double> m{{"b", 1}, {"B", 2}, {"a", 3}};
    Map<F64>::write(o.key("kerning"), m);
    write_opt_affine_field(o, "xform", std::array<double, 6>{1, 0, 0, 1, 0, 0.5});
    o.close();
    EXPECT_EQ(out,
              "{\"name\":\"a\",\"mark\":null,\"shape\":[2.0,2.0,2.0,2.0],"
              "\"kerning\":{\"B\":2.0,\"a\":3.0,\"b\":1.0},\"xform\":[1.0,0.0,0.0,1.0,0.0,0.5]}");
}

// Decoding accepts one spelling for each byte string. In Zh== the h stands for 33, binary 100001,
// and just its top two bits belong to the byte; the four left over are 0001 instead of zero, so
// the text is refused while Zg== passes. Offsets count from 0, and symbols are given as byte
// codes, 104 for h.
TEST(JsonBase64, EncodesWithPaddingAndDecodesOnlyCanonicalText) {
    EXPECT_EQ(base64_encode(""), "");
    EXPECT_EQ(base64_encode("f"), "Zg==");
    EXPECT_EQ(base64_encode("fo"), "Zm8=");
    EXPECT_EQ(base64_encode("foo"), "Zm9v");
    EXPECT_EQ(base64_encode("\x89PNG\r\n"), "iVBORw0K");
    struct Row {
        const char* text;
        const char* result;  // decoded bytes, or the error message
        bool ok;
    };
    // A bad symbol is reported ahead of a bad length. Zm9vY and Zm9v with a line break both have 5
    // characters, but the second names symbol 10. Zm9vY fails because its last symbol carries 6
    // bits, too few for a byte.
    const Row rows[] = {
        {"", "", true},
        {"Zg==", "f", true},
        {"Zm8=", "fo", true},
        {"Zm9vYmFy", "foobar", true},
        {"Zg", "Invalid padding", false},
        {"Zm8", "Invalid padding", false},
        {"Zg=", "Invalid padding", false},
        {"Zm9v YmFy", "Invalid symbol 32, offset 4.", false},
        {"Zm9vYmF\n", "Invalid symbol 10, offset 7.", false},
        {"Zm9vY", "Invalid input length: 5", false},
        {"Zm9v\n", "Invalid symbol 10, offset 4.", false},
        {"Zh==", "Invalid last symbol 104, offset 1.", false},
        {"Zm9=", "Invalid last symbol 57, offset 2.", false},
        {"Zg==Zg==", "Invalid symbol 61, offset 2.", false},
        {"====", "Invalid symbol 61, offset 0.", false},
        {"Zm=v", "Invalid symbol 61, offset 2.", false},
        {"Zm9vY===", "Invalid symbol 61, offset 5.", false},
        {"Zm9v-A==", "Invalid symbol 45, offset 4.", false},
    };
    for (const auto& row : rows) {
        auto got = base64_decode(row.text);
        if (row.ok) {
            ASSERT_TRUE(got.has_value()) << row.text << ": " << got.error();
            EXPECT_EQ(*got, row.result) << row.text;
        } else {
            ASSERT_FALSE(got.has_value()) << row.text;
            EXPECT_EQ(got.error().message_in(true), row.result) << row.text;
        }
    }
    {
        // The same faults in a French run.
        EXPECT_EQ(base64_decode("Zg").error().message_in(false), "Remplissage invalide");
        EXPECT_EQ(base64_decode("Zm9v YmFy").error().message_in(false), "Symbole invalide 32, position 4.");
        EXPECT_EQ(base64_decode("Zh==").error().message_in(false), "Dernier symbole invalide 104, position 1.");
        EXPECT_EQ(base64_decode("Zm9vY").error().message_in(false), "Longueur invalide\u00a0: 5");
    }
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    // 37 leaves a remainder of 1 when divided by 3, so the lengths 0, 37, 74, 111 and on meet no
    // padding, two signs and one sign in turn. From 37 on the data also holds a zero byte, which
    // must not end it.
    for (std::size_t n = 0; n < all.size(); n += 37) {
        auto back = base64_decode(base64_encode(all.substr(0, n)));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, all.substr(0, n));
    }
}

// A small record with every kind of presence, like a guide with an optional stroke value.
struct Probe {
    double x = 0;
    double y = 0;
    double angle = 0;
    bool locked = false;
    std::optional<std::uint32_t> seam;
};

// The order of the fields gives both the order of the written keys and the positions in the array
// form, so moving one changes both. A predicate decides if its field is written; the fields
// without one are always written. x and y take null as NaN, while angle refuses it. The static
// local is built on the first call and lives on, so the returned reference stays valid.
const Record<Probe>& probe_record() {
    static const Record<Probe> rec{
        "struct Probe",
        {
            field<&Probe::x, F64OrNull>("x", Presence::required),
            field<&Probe::y, F64OrNull>("y", Presence::required),
            field<&Probe::angle, F64>("angle", Presence::required),
            field<&Probe::locked, Bool>("locked", Presence::defaulted,
                                        [](const Probe& p) { return p.locked; }),
            field<&Probe::seam, Opt<U32>>("seam", Presence::optional,
                                          [](const Probe& p) { return p.seam.has_value(); }),
        },
    };
    return rec;
}

std::expected<Probe, files::ReadError> read_probe(std::string_view text) {
    return read_document<Probe>(text, [](Reader& r, Probe& p) { return read_record(r, probe_record(), p); });
}

// The reader's English words, which other JSON tools share.
std::string probe_error(std::string_view text) {
    auto got = read_probe(text);
    return got ? std::string("(read)") : got.error().message_in(true);
}

// In the object form the keys may come in any order, and an unknown key such as comment is skipped
// with its whole value. In the array form the position picks the field, so 7 lands in seam.
TEST(JsonRecord, ObjectAndArrayFormsReadTheSameRecord) {
    auto a = read_probe(R"({"angle":90,"y":2.5,"x":-1,"comment":{"a":[1,2,{"b":null}]},"locked":true})");
    ASSERT_TRUE(a.has_value()) << a.error();
    EXPECT_EQ(a->x, -1);
    EXPECT_EQ(a->y, 2.5);
    EXPECT_EQ(a->angle, 90);
    EXPECT_TRUE(a->locked);
    EXPECT_FALSE(a->seam.has_value());
    auto b = read_probe(" [ -1 , 2.5 , 90 , true , 7 ] ");
    ASSERT_TRUE(b.has_value()) << b.error();
    EXPECT_EQ(b->seam, 7u);
    // null has two meanings here: for x it reads as NaN, for seam as an empty optional. locked is
    // missing and keeps its default.
    auto c = read_probe(R"({"x":null,"y":1,"angle":0,"seam":null})");
    ASSERT_TRUE(c.has_value());
    EXPECT_TRUE(std::isnan(c->x));

    std::string out;
    write_record(out, probe_record(), *b);
    EXPECT_EQ(out, R"({"x":-1.0,"y":2.5,"angle":90.0,"locked":true,"seam":7})");
    out.clear();
    // locked is false and seam is empty, so their predicates drop both keys; the required fields
    // are written even at 0.
    write_record(out, probe_record(), Probe{});
    EXPECT_EQ(out, R"({"x":0.0,"y":0.0,"angle":0.0})");
}

// A column counts the characters taken so far on the line, the offending one included. The first
// row is read through its 13th character, the closing brace, before angle proves missing, hence
// column 13. Empty input gives column 0, and a line break starts the count again.
TEST(JsonRecord, ReadingErrorsCarryTheirTextAndPosition) {
    struct Row {
        const char* text;
        const char* error;
    };
    // The length in an array error is the position of the first field that may not be left out,
    // not the number of values given. [1,2] lacks angle at position 2. [1,2,3] lacks locked at
    // position 3, which falls back to its default, and then seam at position 4, hence the 4.
    // Number errors split by kind: for u32, 1.0 is a wrong type, while -1 and 4294967296, one
    // above the largest u32, are wrong values.
    const Row rows[] = {
        // Record-level errors.
        {R"({"x":1,"y":2})", "missing field `angle` at line 1 column 13"},
        {R"({"y":2})", "missing field `x` at line 1 column 7"},
        {R"({"x":1,"x":2,"y":2,"angle":0})", "duplicate field `x` at line 1 column 11"},
        {R"([1,2])", "invalid length 2, expected struct Probe with 5 elements at line 1 column 5"},
        {R"([1,2,3])", "invalid length 4, expected struct Probe with 5 elements at line 1 column 7"},
        {R"([1,2,3,false,null,6])", "trailing characters at line 1 column 19"},
        {R"([1,2,3,false,null,])", "trailing comma at line 1 column 19"},
        {R"("probe")", "invalid type: string \"probe\", expected struct Probe at line 1 column 7"},
        {"5", "invalid type: integer `5`, expected struct Probe at line 1 column 1"},
        {"null", "invalid type: null, expected struct Probe at line 1 column 4"},
        // Value kinds.
        {R"({"x":"5","y":0,"angle":0})", "invalid type: string \"5\", expected f64 at line 1 column 8"},
        {R"({"x":0,"y":0,"angle":null})", "invalid type: null, expected f64 at line 1 column 25"},
        {R"({"x":0,"y":0,"angle":true})", "invalid type: boolean `true`, expected f64 at line 1 column 25"},
        {R"({"x":0,"y":0,"angle":[1]})", "invalid type: sequence, expected f64 at line 1 column 22"},
        {R"({"x":0,"y":0,"angle":0,"locked":1})", "invalid type: integer `1`, expected a boolean at line 1 column 33"},
        {R"({"x":0,"y":0,"angle":0,"seam":1.0})", "invalid type: floating point `1.0`, expected u32 at line 1 column 33"},
        {R"({"x":0,"y":0,"angle":0,"seam":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 32"},
        {R"({"x":0,"y":0,"angle":0,"seam":4294967296})",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 40"},
        {R"({"x":0,"y":0,"angle":1e400})", "number out of range at line 1 column 26"},
        // Malformed text.
        {"", "EOF while parsing a value at line 1 column 0"},
        {"{", "EOF while parsing an object at line 1 column 1"},
        {"[", "EOF while parsing a list at line 1 column 1"},
        {"[1,", "EOF while parsing a value at line 1 column 3"},
        {R"({"x")", "EOF while parsing an object at line 1 column 4"},
        {R"({"x)", "EOF while parsing a string at line 1 column 3"},
        {R"({"x" 1})", "expected `:` at line 1 column 6"},
        {R"({"x":1 "y":2})", "expected `,` or `}` at line 1 column 8"},
        {R"([1 2])", "expected `,` or `]` at line 1 column 4"},
        {R"({"x":1,})", "trailing comma at line 1 column 8"},
        {R"({1:2})", "key must be a string at line 1 column 2"},
        {R"({"x":tru})", "expected ident at line 1 column 9"},
        {R"({"x":+1})", "expected value at line 1 column 6"},
        {R"({"x":01})", "invalid number at line 1 column 7"},
        {R"({"x":1.})", "invalid number at line 1 column 8"},
        {R"({"x":-})", "invalid number at line 1 column 7"},
        {R"({"x":1e})", "invalid number at line 1 column 8"},
        {R"({"\q":1})", "invalid escape at line 1 column 4"},
        {R"({"\u12x4":1})", "invalid escape at line 1 column 7"},
        {R"({"\ud800":1})", "unexpected end of hex escape at line 1 column 9"},
        {R"({"\ud800\u0041":1})", "lone leading surrogate in hex escape at line 1 column 14"},
        {R"({"\udc00":1})", "lone leading surrogate in hex escape at line 1 column 8"},
        {"{\"a\tb\":1}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 4"},
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        {"{\"x\":0,\n\"y\":0,\n \"angle\":0}}", "trailing characters at line 3 column 12"},
        {"{\"x\":0,\n\"y\":0,\n \"angle\":0\n,,", "key must be a string at line 4 column 2"},
    };
    for (const auto& row : rows) EXPECT_EQ(probe_error(row.text), row.error) << row.text;
}

TEST(JsonRecord, EscapedKeysAndTextsAreResolved) {
    // A raw string literal hands the backslashes to the reader unchanged, so it must resolve
    // escapes before it compares keys: hex 0078 is x and hex 0065 is e. The key made of a
    // surrogate pair is unknown and skipped.
    auto p = read_probe(R"({"\u0078":1,"y":2,"angl\u0065":3,"\ud83d\ude00":"\u00e9"})");
    ASSERT_TRUE(p.has_value()) << p.error();
    EXPECT_EQ(p->x, 1);
    EXPECT_EQ(p->angle, 3);
    std::string s;
    // The pair d83d de00 joins to 0x10000 + (0x3d << 10) + 0x200 = 0x1F600, which is F0 9F 98 80
    // in UTF-8.
    Reader r(R"("a\"\\\/\b\f\n\r\t\u0001\ud83d\ude00")");
    ASSERT_TRUE(r.read_string(s));
    EXPECT_EQ(s, "a\"\\/\b\f\n\r\t\x01\xF0\x9F\x98\x80");
}

std::string nested(int levels, char open, char close, const std::string& inner = "") {
    return std::string(static_cast<std::size_t>(levels), open) + inner + std::string(static_cast<std::size_t>(levels), close);
}

TEST(JsonNesting, RecordsNestAtMost127DeepWhileUnknownValuesSkipAtAnyDepth) {
    // A list of lists of ... numbers: each level is one array.
    auto read_lists = [](const std::string& text, int levels) {
        Reader r(text);
        std::function<bool(int)> read = [&](int left) -> bool {
            if (left == 0) {
                double d;
                return r.read_f64(d);
            }
            if (!r.enter_array("a sequence")) return false;
            // The flags describe one array, so every level of the recursion has its own pair.
            // next_element returns false for an error; the end of the list comes back as true with
            // more set to false.
            bool first = true, more = false;
            for (;;) {
                if (!r.next_element(first, more)) return false;
                if (!more) break;
                if (!read(left - 1)) return false;
            }
            // Closes the level that enter_array opened. The failing paths skip it, since the
            // reader is then used just for its error.
            r.leave();
            return true;
        };
        if (!read(levels)) return r.error().text_in(true);
        return std::string("(read)");
    };
    EXPECT_EQ(read_lists(nested(127, '[', ']', "1"), 127), "(read)");
    EXPECT_EQ(read_lists(nested(128, '[', ']', "1"), 128), "recursion limit exceeded at line 1 column 128");

    // An unknown key's value is skipped without a limit and without recursion.
    std::string deep = R"({"x":1,"y":2,"angle":3,"comment":)" + nested(200, '[', ']') + "}";
    EXPECT_TRUE(read_probe(deep).has_value());
    // A million levels would run through an ordinary call stack if skipping made one call per
    // level, so the open brackets must be tracked in another way.
    std::string very_deep = R"({"x":1,"y":2,"angle":3,"c":)" + nested(1000000, '[', ']') + "}";
    EXPECT_TRUE(read_probe(very_deep).has_value());
    std::string objects;
    for (int i = 0; i < 100000; ++i) objects += "{\"a\":";
    objects += "1" + std::string(100000, '}');
    EXPECT_TRUE(read_probe(R"({"x":1,"y":2,"angle":3,"c":)" + objects + "}").has_value());
    // Skipping still checks the grammar.
    EXPECT_EQ(probe_error(R"({"x":1,"y":2,"angle":3,"c":[[1,]]})"), "trailing comma at line 1 column 32");
    // The brace in column 31 meets a list that is still open, so skipping has to know for each
    // open level if it is a list or an object.
    EXPECT_EQ(probe_error(R"({"x":1,"y":2,"angle":3,"c":[[1})"), "expected `,` or `]` at line 1 column 31");
    EXPECT_EQ(probe_error(R"({"x":1,"y":2,"angle":3,"c":[[1)"), "EOF while parsing a list at line 1 column 30");
    EXPECT_EQ(probe_error(R"({"x":1,"y":2,"angle":3,"c":{"a" 1}})"), "expected `:` at line 1 column 33");
}

// A variant comes as a plain string or as an object with that one name and null. Names match by
// exact case, and the error joins two names by "or" but introduces a longer list with "one of".
// read_unit_enum itself refuses a second member, at the comma in column 14, since no read_document
// runs around it here.
TEST(JsonEnum, UnitVariantsReadFromNamesAndSingleMemberObjects) {
    static constexpr std::string_view nib[] = {"Round", "Broad"};
    static constexpr std::string_view kinds[] = {"Move", "Line", "Curve", "Off"};
    struct Row {
        const char* text;
        std::span<const std::string_view> names;
        const char* result;  // the variant read, or the error
    };
    const Row rows[] = {
        {R"("Broad")", nib, "Broad"},
        {R"({"Broad":null})", nib, "Broad"},
        {" { \"Broad\" : null } ", nib, "Broad"},
        {R"({"Broad":{}})", nib, "invalid type: map, expected unit at line 1 column 10"},
        {R"("broad")", nib, "unknown variant `broad`, expected `Round` or `Broad` at line 1 column 7"},
        {R"("Spline")", kinds, "unknown variant `Spline`, expected one of `Move`, `Line`, `Curve`, `Off` at line 1 column 8"},
        {"1", nib, "expected value at line 1 column 1"},
        {"null", nib, "expected value at line 1 column 1"},
        {R"({"Broad":null,"Round":null})", nib, "expected value at line 1 column 14"},
        {R"({})", nib, "expected value at line 1 column 2"},
        {R"({"Broad":null)", nib, "EOF while parsing an object at line 1 column 13"},
    };
    for (const auto& row : rows) {
        Reader r(row.text);
        // 99 lies outside both lists; the index is used only after a successful read, which must
        // have set it.
        std::size_t index = 99;
        std::string got = read_unit_enum(r, row.names, index) ? std::string(row.names[index]) : r.error().text_in(true);
        EXPECT_EQ(got, row.result) << row.text;
    }
}

TEST(JsonContainers, FixedArraysPairsListsAndMapsCheckTheirShape) {
    struct Holder {
        std::array<double, 6> xform{};
        std::pair<std::string, std::string> sub;
        std::vector<std::uint8_t> marks;
        std::map<std::string, double> loc;
    };
    // The fields name no presence, and the texts below show the effect: a missing key leaves the
    // member at its default, and with no predicate each field is written even when empty.
    static const Record<Holder> rec{
        "struct Holder",
        {
            field<&Holder::xform, Fixed<F64, 6>>("xform"),
            field<&Holder::sub, Pair<Str, Str>>("sub"),
            field<&Holder::marks, List<U8>>("marks"),
            field<&Holder::loc, Map<F64>>("loc"),
        },
    };
    auto err = [&](std::string_view text) {
        auto got = read_document<Holder>(text, [&](Reader& r, Holder& h) { return read_record(r, rec, h); });
        return got ? std::string("(read)") : got.error().message_in(true);
    };
    // A repeated key inside a map is data and is accepted, unlike a repeated record field, which
    // is an error.
    EXPECT_EQ(err(R"({"xform":[1,0,0,1,0,0],"sub":["a","b"],"marks":[1,2],"loc":{"wght":1,"wght":2}})"), "(read)");
    // Too few elements give an invalid length, 5 of 6 here. Too many are reported as trailing
    // characters at the seventh number, in column 23 of the next text.
    EXPECT_EQ(err(R"({"xform":[1,0,0,1,0]})"), "invalid length 5, expected an array of length 6 at line 1 column 20");
    EXPECT_EQ(err(R"({"xform":[1,0,0,1,0,0,0]})"), "trailing characters at line 1 column 23");
    EXPECT_EQ(err(R"({"xform":[1,0,0,1,0,null]})"), "invalid type: null, expected f64 at line 1 column 24");
    EXPECT_EQ(err(R"({"sub":["a"]})"), "invalid length 1, expected a tuple of size 2 at line 1 column 12");
    EXPECT_EQ(err(R"({"marks":[256]})"), "invalid value: integer `256`, expected u8 at line 1 column 13");
    EXPECT_EQ(err(R"({"marks":{}})"), "invalid type: map, expected a sequence at line 1 column 10");
    EXPECT_EQ(err(R"({"loc":[]})"), "invalid type: sequence, expected a map at line 1 column 8");
    EXPECT_EQ(err(R"({"loc":{"a":null}})"), "invalid type: null, expected f64 at line 1 column 16");
    auto h = read_document<Holder>(R"({"loc":{"wght":1,"wdth":3,"wght":2}})",
                                   [&](Reader& r, Holder& x) { return read_record(r, rec, x); });
    ASSERT_TRUE(h.has_value());
    // The last value for a repeated key wins: 2 replaces 1.
    EXPECT_EQ(h->loc.at("wght"), 2);
    std::string out;
    write_record(out, rec, *h);
    EXPECT_EQ(out, R"({"xform":[0.0,0.0,0.0,0.0,0.0,0.0],"sub":["",""],"marks":[],"loc":{"wdth":3.0,"wght":2.0}})");
}

TEST(JsonNumbers, IntegersAndFloatsKeepTheirKindForErrors) {
    struct Row {
        const char* text;
        const char* described;
    };
    // An integer stays one while it fits 64 bits, unsigned when positive and signed when negative:
    // 18446744073709551615 is 2^64 - 1, and one more turns into floating point. -0 is floating
    // point, as an integer zero could not keep the sign. 1e-400 falls below the smallest double
    // and becomes 0.0 without an error, while 1e400 is refused as out of range.
    const Row rows[] = {
        {"5", "integer `5`"},
        {"-5", "integer `-5`"},
        {"-0", "floating point `-0.0`"},
        {"18446744073709551615", "integer `18446744073709551615`"},
        {"18446744073709551616", "floating point `1.8446744073709552e+19`"},
        {"-9223372036854775808", "integer `-9223372036854775808`"},
        {"1.0", "floating point `1.0`"},
        {"1e2", "floating point `100.0`"},
        {"2.5E-3", "floating point `0.0025`"},
        {"1e-400", "floating point `0.0`"},
        {"0.1000000000000000055511151231257827", "floating point `0.1`"},
        {"123456789012345678901234567890", "floating point `1.2345678901234568e+29`"},
    };
    for (const auto& row : rows) {
        Reader r(row.text);
        Number n;
        ASSERT_TRUE(r.read_number(n)) << row.text;
        EXPECT_EQ(describe_number(n), row.described) << row.text;
    }
}

}  // namespace
}  // namespace quillery

namespace quillery {
namespace {

using namespace json;

// The quick road of `read_f64` must read what the general reader reads: the same bits and
// the same end, or leave the number to it. Each text is tried at the very end of the input
// and followed by more text, the two places the quick road reads differently.
TEST(JsonNumbers, QuickRoadReadsAsTheGeneralReader) {
    // The samples sit around limits where a short cut could go wrong: 2^53, above which not every
    // integer has a double, and 18 to 20 digits, where a 64-bit integer fills up. Malformed texts
    // such as 01 are included because the quick road must leave alone what the general reader
    // refuses.
    std::vector<std::string> texts = {
        "0", "-0", "0.0", "-0.0", "7", "532.0", "-69.0", "456.000", "0.5", "-0.25", "0.1", "0.30000000000000004",
        "614.1979309235164", "-110.08590631580621", "9007199254740992", "9007199254740993", "9007199254740993.0",
        "900719925474099.3", "4503599627370497.5", "123456789012345678", "1234567890123456789",
        "12345678901234567890", "1234567890.123456789", "1234567890.1234567891", "0.1234567890123456789",
        "0.00000000000000000000001", "0.0000000000000000000000001", "0.0000000000000000000000000", "1.5e3", "1E2",
        "01", "-01", "1.", "-", ".5", "1.0000000000000000000001", "179769313486231570000000000000000000000.0",
        // Eight digits and more on either side of the point.
        "12345678", "123456789", "-87654321.5", "99999999.99999999", "0.12345678", "1.123456789", "1234.12345678"};
    std::uint64_t state = 0x2545F4914F6CDD1Dull;
    for (int i = 0; i < 5000; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // Magnitudes a drawing holds, whole or with the digits a transform leaves.
        const double v = static_cast<double>(static_cast<std::int64_t>(state % 4000000) - 2000000) /
                         (i % 3 == 0 ? 1.0 : i % 3 == 1 ? 1000.0 : 3.0);
        // Before the division the value is a whole number from -2000000 to 1999999; the divisors
        // 1, 1000 and 3 then take turns. Dividing by 3 gives the long fractions, such as
        // 0.3333333333333333 for 1, while 1000 leaves at most three decimals.
        texts.push_back(f64_text(v));
    }
    for (const auto& number : texts) {
        for (const std::string& text : {number, number + ",\"y\":12.5,\"kind\":\"Off\"},{\"x\":1.0,\"y\":2.0}]"}) {
            Reader general(text);
            Number n;
            const bool read = general.read_number(n);
            double quick = 0;
            const char* end = scan_plain_number(text.data(), text.data() + text.size(), quick);
            if (!end) continue;  // left to the general reader
            ASSERT_TRUE(read) << text;
            const double expected = n.as_f64();
            EXPECT_EQ(std::memcmp(&quick, &expected, sizeof quick), 0) << text << " " << quick << " " << expected;
            // An end that is off by one could come with the right value and still break the
            // reading of the comma that follows.
            EXPECT_EQ(static_cast<std::size_t>(end - text.data()), general.offset()) << text;
        }
    }
    // The forms the quick road leaves to the general reader still read through `read_f64`.
    for (const char* text : {"1.5e3", "12345678901234567890", "0.0000000000000000000000001", "-0"}) {
        Reader r(text);
        double v = 0;
        ASSERT_TRUE(r.read_f64(v)) << text;
        Reader general(text);
        Number n;
        ASSERT_TRUE(general.read_number(n));
        const double expected = n.as_f64();
        // The bytes are compared because -0 must keep its sign.
        EXPECT_EQ(std::memcmp(&v, &expected, sizeof v), 0) << text;
    }
}

}  // namespace
}  // namespace quillery
