// Ordering keys, applied with stable sorts as their users do.
#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "core/model/font.h"

namespace quillery {
namespace {

namespace order = model::order;
using Pair = std::pair<std::string, std::string>;

TEST(OrderingKeys, AlternateNumbers) {
    const struct {
        const char* name;
        std::uint32_t key;
    } rows[] = {{"a.alt2", 2},        {"a.alt10", 10},           {"a.alt01", 1},   {"a.alt+7", 7},
                {"a.alt-1", 0},       {"a.alt99999999999", 0},   {"a.alt3.alt5", 5}, {"a.alt", 0},
                {"a", 0},             {"a.altx", 0},             {"a.alt+", 0},    {"a.alt4294967295", 4294967295u},
                {"a.alt4294967296", 0}, {"12", 12}};
    for (const auto& r : rows) EXPECT_EQ(order::alt_number(r.name), r.key) << r.name;
    std::vector<std::string> names{"a.alt10", "a.altx", "a.alt2", "a", "a.alt"};
    std::stable_sort(names.begin(), names.end(),
                     [](const auto& x, const auto& y) { return order::alt_number(x) < order::alt_number(y); });
    EXPECT_EQ(names, (std::vector<std::string>{"a.altx", "a", "a.alt", "a.alt2", "a.alt10"}));
}

TEST(OrderingKeys, LanguageSystems) {
    const std::vector<Pair> sorted{{"DFLT", "dflt"}, {"DFLT", "TRK "}, {"cyrl", "dflt"},
                                   {"latn", "dflt"}, {"latn", "ROM "}, {"latn", "TRK "}};
    std::vector<Pair> v = sorted;
    std::mt19937 rng(7);
    for (int i = 0; i < 20; ++i) {
        std::shuffle(v.begin(), v.end(), rng);
        std::stable_sort(v.begin(), v.end(), order::language_system_order);
        EXPECT_EQ(v, sorted);
    }
    EXPECT_TRUE(order::language_system_order({"arab", "dflt"}, {"dflt", "dflt"})) << "only DFLT is first";
    EXPECT_TRUE(order::language_system_order({"latn", "dflt"}, {"latn", "AAA "}));
    EXPECT_TRUE(order::language_system_order({"latn", "AAA "}, {"latn", "DFLT"})) << "only dflt is first";
    EXPECT_TRUE(order::language_system_order({"lat", "x"}, {"latn", "a"})) << "a prefix comes first";
}

TEST(OrderingKeys, WordCounts) {
    std::vector<std::string> v{"", "f f", "c d", "a  b", "f f i", "x"};
    std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return order::word_count_order(a, b); });
    EXPECT_EQ(v, (std::vector<std::string>{"f f i", "a  b", "c d", "f f", "x", ""}));
    EXPECT_TRUE(order::word_count_order("a\u00a0b", "ab")) << "Unicode white space separates words";
}

TEST(OrderingKeys, LigaturePairs) {
    std::vector<Pair> v{{"a", "c"}, {"f_i", "a"}, {"a", "b"}, {"a__b", "c"}, {"f_f_i", "a"}};
    std::stable_sort(v.begin(), v.end(), order::ligature_pair_order);
    // Four pieces each for the first two (empty pieces count), so the first name decides.
    EXPECT_EQ(v, (std::vector<Pair>{{"a__b", "c"}, {"f_f_i", "a"}, {"f_i", "a"}, {"a", "b"}, {"a", "c"}}));
    EXPECT_TRUE(order::ligature_pair_order({"_a", "b"}, {"x", "y_z"})) << "equal piece counts, then names";
}

TEST(OrderingKeys, Locations) {
    using L = model::Location;
    std::vector<L> v{{{"opsz", 1}, {"wght", 1}}, {{"wght", 0.5}}, {}, {{"wght", 0.3}}, {{"wght", 0.1}}, {{"opsz", 1}}};
    std::stable_sort(v.begin(), v.end(), order::location_order);
    EXPECT_EQ(v, (std::vector<L>{{}, {{"opsz", 1}}, {{"wght", 0.1}}, {{"wght", 0.3}}, {{"wght", 0.5}},
                                 {{"opsz", 1}, {"wght", 1}}}));
    EXPECT_FALSE(order::location_order({{"wght", -1}}, {{"wght", 1}}));
    EXPECT_FALSE(order::location_order({{"wght", 1}}, {{"wght", -1}})) << "only magnitudes count";
    EXPECT_FALSE(order::location_order({{"wght", NAN}}, {{"wght", 0}}));
    EXPECT_FALSE(order::location_order({{"wght", 1e300}}, {{"wght", INFINITY}})) << "both saturate";
    EXPECT_FALSE(order::location_order({{"wght", 1.0000001}}, {{"wght", 1.0000009}})) << "truncated to 1e-6";
    EXPECT_TRUE(order::location_order({{"wght", 1.0000001}}, {{"wght", 1.0000021}}));
}

TEST(OrderingKeys, LineKeys) {
    const std::vector<order::PixelBox> marks{{0, 5, 0, 5}, {0, 10, 0, 10}, {0, 15, 0, 15}, {0, 20, 0, 20}, {0, 7, 0, 9}};
    const std::vector<std::size_t> one{4}, four{3, 0, 2, 1};
    EXPECT_EQ(order::line_key(one, marks), 16u);
    EXPECT_EQ(order::line_key(four, marks), 30u) << "values 10, 20, 30, 40: the upper middle";
    const std::vector<order::PixelBox> big{{0, 4000000000u, 0, 4000000000u}};
    const std::vector<std::size_t> first{0};
    EXPECT_EQ(order::line_key(first, big), 8000000000u) << "no overflow";
}

}  // namespace
}  // namespace quillery
