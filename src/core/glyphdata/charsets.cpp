// The named character sets that fonts grow by.
#include <algorithm>
#include <initializer_list>
#include <map>

#include "core/glyphdata/internal.h"
#include "core/glyphdata/langues/langues.h"

namespace quillery::glyphdata {
namespace {

using Set = std::vector<std::uint32_t>;

void add_range(Set& set, std::uint32_t lo, std::uint32_t hi) {
    for (std::uint32_t c = lo; c <= hi; ++c) set.push_back(c);
}

void add(Set& set, std::initializer_list<std::uint32_t> codes) { set.insert(set.end(), codes); }

Set latin() {
    Set set;
    add_range(set, 0x0020, 0x007E);
    add_range(set, 0x00A0, 0x00FF);
    add_range(set, 0x0100, 0x017F);
    add(set, {0x0218, 0x0219, 0x021A, 0x021B, 0x0237, 0x02C6, 0x02C7, 0x02D8, 0x02D9, 0x02DA, 0x02DB, 0x02DC, 0x02DD});
    add(set, {0x0300, 0x0301, 0x0302, 0x0303, 0x0304, 0x0306, 0x0307, 0x0308, 0x030A, 0x030B, 0x030C, 0x0326, 0x0327,
              0x0328});
    add(set, {0x2013, 0x2014, 0x2018, 0x2019, 0x201A, 0x201C, 0x201D, 0x201E, 0x2020, 0x2021, 0x2022, 0x2026, 0x2030,
              0x2039, 0x203A, 0x2044, 0x20AC, 0x2122, 0x2212});
    // The soft hyphen, the L with middle dot, the apostrophe n and the long s are left out.
    std::erase_if(set, [](std::uint32_t c) { return c == 0x00AD || c == 0x013F || c == 0x0140 || c == 0x0149 || c == 0x017F; });
    return set;
}

}  // namespace

std::vector<std::uint32_t> charset(std::string_view key) {
    Set set;
    if (key == "ascii") {
        add_range(set, 0x0020, 0x007E);
    } else if (key == "upper") {
        add_range(set, 'A', 'Z');
        set.push_back(0x0020);
    } else if (key == "lower") {
        add_range(set, 'a', 'z');
        set.push_back(0x0020);
    } else if (key == "digits") {
        add_range(set, '0', '9');
    } else if (key == "latin1") {
        add_range(set, 0x0020, 0x007E);
        add_range(set, 0x00A0, 0x00FF);
        std::erase(set, 0x00AD);
    } else if (key == "latin-ext") {
        add_range(set, 0x0100, 0x024F);
        // The attachable marks, the common ones first.
        add(set, {0x0300, 0x0301, 0x0302, 0x0303, 0x0304, 0x0306, 0x0307, 0x0308, 0x030A, 0x030B, 0x030C, 0x0323,
                  0x0326, 0x0327, 0x0328, 0x0309, 0x030F, 0x0311, 0x031B, 0x0324, 0x0325, 0x032D, 0x032E, 0x0330,
                  0x0331});
    } else if (key == "vietnamese") {
        if (const langues::Language* vi = langues::language("vi")) set = vi->chars();
        add(set, {0x0300, 0x0301, 0x0302, 0x0303, 0x0306, 0x0309, 0x031B, 0x0323, 0x20AB});
    } else if (key == "greek") {
        add(set, {0x037E, 0x0384, 0x0385, 0x0386, 0x0387});
        add_range(set, 0x0388, 0x038A);
        set.push_back(0x038C);
        add_range(set, 0x038E, 0x03A1);
        add_range(set, 0x03A3, 0x03CE);
        set.push_back(0x0308);
    } else if (key == "cyrillic") {
        add_range(set, 0x0400, 0x045F);
        add(set, {0x0490, 0x0491, 0x2116, 0x0306, 0x0308});
    } else if (key == "symbols") {
        for (const internal::NameRow& row : internal::NAME_TABLE)
            if (row.code >= 0x2000 && row.code <= 0xFAFF && !(row.code >= 0x200B && row.code <= 0x200F))
                set.push_back(row.code);
        std::sort(set.begin(), set.end());
        set.erase(std::unique(set.begin(), set.end()), set.end());
    } else {
        set = latin();
    }
    return set;
}

std::optional<int> code_page_bit(int code_page) {
    static const std::map<int, int> bits = {{1252, 0}, {1250, 1}, {1251, 2}, {1253, 3}, {1254, 4}, {1255, 5}, {1256, 6},
                                            {1257, 7}, {1258, 8}, {874, 16}, {932, 17}, {936, 18}, {949, 19}, {950, 20},
                                            {1361, 21}, {869, 48}, {866, 49}, {865, 50}, {864, 51}, {863, 52}, {862, 53},
                                            {861, 54}, {860, 55}, {857, 56}, {855, 57}, {852, 58}, {775, 59}, {737, 60},
                                            {708, 61}, {850, 62}, {437, 63}};
    const auto it = bits.find(code_page);
    if (it == bits.end()) return std::nullopt;
    return it->second;
}

}  // namespace quillery::glyphdata
