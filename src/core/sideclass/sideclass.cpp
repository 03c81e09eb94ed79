// Side-class spacing measured on horizontal cuts every 4 units through the zone.
#include <algorithm>
#include <cmath>
#include <limits>

#include <unicode/uchar.h>

#include "core/glyphdata/glyphdata.h"
#include "core/ink/ink.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/sideclass/sideclass.h"

namespace quillery::sideclass {

namespace {

constexpr Sides S(Class::Value l, Class::Value r) { return {Class(l), Class(r)}; }

std::string lower_ascii(std::string_view w) {
    std::string out(w);
    for (auto& ch : out)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    // "FÛT": Û (C3 9B) to û (C3 BB).
    for (std::size_t i = 0; i + 1 < out.size(); ++i)
        if (static_cast<unsigned char>(out[i]) == 0xC3 && static_cast<unsigned char>(out[i + 1]) == 0x9B)
            out[i + 1] = static_cast<char>(0xBB);
    return out;
}

double round_hundredth(double v) { return std::round(v * 100.0) / 100.0; }

struct Measure {
    std::size_t glyph;
    double left, right;
    char32_t character;
    double width;
};

constexpr std::array<std::string_view, 3> ZONES = {"figures", "lower", "upper"};

}  // namespace

std::optional<Class> Class::parse(std::string_view word) {
    const auto w = lower_ascii(word);
    if (w == "stem" || w == "fût" || w == "fut") return Class::Stem;
    if (w == "round" || w == "rond") return Class::Round;
    if (w == "arm" || w == "bras") return Class::Arm;
    if (w == "oblique") return Class::Oblique;
    return std::nullopt;
}

std::string_view Class::word() const {
    switch (value) {
    case Stem: return "stem";
    case Round: return "round";
    case Arm: return "arm";
    case Oblique: return "oblique";
    }
    return "stem";
}

using enum Class::Value;
const std::array<ClassEntry, 68> DEFAULT_CLASSES = {{
    {U'a', S(Round, Stem)},     {U'd', S(Round, Stem)},     {U'g', S(Round, Stem)},     {U'q', S(Round, Stem)},
    {U'b', S(Stem, Round)},     {U'p', S(Stem, Round)},     {U'ß', S(Stem, Round)},     {U'B', S(Stem, Round)},
    {U'D', S(Stem, Round)},     {U'P', S(Stem, Round)},     {U'c', S(Round, Arm)},      {U'e', S(Round, Arm)},
    {U'æ', S(Round, Arm)},      {U'œ', S(Round, Arm)},      {U'C', S(Round, Arm)},      {U'G', S(Round, Arm)},
    {U'Œ', S(Round, Arm)},      {U'f', S(Arm, Arm)},        {U's', S(Arm, Arm)},        {U't', S(Arm, Arm)},
    {U'z', S(Arm, Arm)},        {U'S', S(Arm, Arm)},        {U'T', S(Arm, Arm)},        {U'Z', S(Arm, Arm)},
    {U'2', S(Arm, Arm)},        {U'h', S(Stem, Stem)},      {U'i', S(Stem, Stem)},      {U'l', S(Stem, Stem)},
    {U'm', S(Stem, Stem)},      {U'n', S(Stem, Stem)},      {U'u', S(Stem, Stem)},      {U'H', S(Stem, Stem)},
    {U'I', S(Stem, Stem)},      {U'M', S(Stem, Stem)},      {U'N', S(Stem, Stem)},      {U'U', S(Stem, Stem)},
    {U'ı', S(Stem, Stem)},      {U'j', S(Arm, Stem)},       {U'J', S(Arm, Stem)},       {U'1', S(Arm, Stem)},
    {U'k', S(Stem, Oblique)},   {U'K', S(Stem, Oblique)},   {U'R', S(Stem, Oblique)},   {U'o', S(Round, Round)},
    {U'O', S(Round, Round)},    {U'Q', S(Round, Round)},    {U'0', S(Round, Round)},    {U'6', S(Round, Round)},
    {U'8', S(Round, Round)},    {U'9', S(Round, Round)},    {U'r', S(Stem, Arm)},       {U'E', S(Stem, Arm)},
    {U'F', S(Stem, Arm)},       {U'L', S(Stem, Arm)},       {U'v', S(Oblique, Oblique)}, {U'w', S(Oblique, Oblique)},
    {U'x', S(Oblique, Oblique)}, {U'y', S(Oblique, Oblique)}, {U'A', S(Oblique, Oblique)}, {U'V', S(Oblique, Oblique)},
    {U'W', S(Oblique, Oblique)}, {U'X', S(Oblique, Oblique)}, {U'Y', S(Oblique, Oblique)}, {U'Æ', S(Oblique, Arm)},
    {U'4', S(Oblique, Arm)},    {U'3', S(Arm, Round)},      {U'5', S(Arm, Round)},      {U'7', S(Arm, Oblique)},
}};

ClassTable merge_classes(const ClassTable& caller) {
    ClassTable table;
    for (const auto& e : DEFAULT_CLASSES) table.emplace(e.character, e.sides);
    for (const auto& [c, sides] : caller) table.insert_or_assign(c, sides);
    return table;
}

std::string_view zone_of(char32_t c) {
    if (c >= U'0' && c <= U'9') return "figures";
    if ((c >= U'a' && c <= U'z') || (c >= 0xAA && u_isULowercase(static_cast<UChar32>(c)))) return "lower";
    return "upper";
}

std::optional<double> class_value(std::vector<double> values) {
    if (values.empty()) return std::nullopt;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return std::round(median);
}

std::vector<std::pair<std::string, double>> class_lines(const ClassValues& values) {
    std::vector<std::pair<std::string, double>> out;
    for (const auto& [zone, classes] : values)
        for (const auto& [cls, value] : classes)
            out.emplace_back(zone + " " + std::string(Class(static_cast<Class::Value>(cls)).word()), value);
    return out;
}

namespace {

// The leftmost and rightmost ink of a layer between the baseline and `H`, read every four units,
// from the shapes that reach into that band; left above right when there is none.
std::pair<double, double> ink_extent(const model::Layer& layer, double H) {
    std::vector<ink::Polygon> kept;
    for (auto& poly : ink::polygons(layer.outline())) {
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (const auto& p : poly) lo = std::min(lo, p.y), hi = std::max(hi, p.y);
        if (lo < 0.85 * H && hi > 0.05 * H) kept.push_back(std::move(poly));
    }
    double left = std::numeric_limits<double>::infinity(), right = -left;
    for (double y = 2; y < H; y += 4) {
        for (const auto& poly : kept) {
            for (std::size_t i = 0; i < poly.size(); ++i) {
                const auto& a = poly[i];
                const auto& b = poly[(i + 1) % poly.size()];
                if ((a.y <= y) == (b.y <= y)) continue;
                const double x = a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x);
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return {left, right};
}

}  // namespace

ClassSpacing space_classes(model::Font& font, std::string_view master_id, const ClassTable& classes,
                           const std::map<std::string, double, std::less<>>& values) {
    const model::Master* master = font.master(master_id);
    if (!master) return {};
    const ClassTable table = merge_classes(classes);
    const double xh = master->x_height, cap = master->cap_height;
    double figures = cap;
    if (const auto* one = font.glyph("one")) {
        if (const auto it = one->layers.find(master_id); it != one->layers.end()) {
            const auto path = it->second.outline();
            if (!path.elements.empty()) {
                const double top = geom::bbox(path).y1;
                if (std::isfinite(top) && top > 1) figures = top;
            }
        }
    }
    auto height_of = [&](std::string_view zone) { return zone == "lower" ? xh : zone == "upper" ? cap : figures; };

    std::vector<Measure> measures;
    std::map<std::string, std::map<std::uint8_t, std::vector<double>>, std::less<>> lists;
    for (std::size_t gi = 0; gi < font.glyphs.size(); ++gi) {
        const auto& g = font.glyphs[gi];
        if (g.unicodes.empty()) continue;
        const char32_t c = g.unicodes.front();
        char32_t key = c;
        if (!table.contains(c)) {
            if (c <= 0x7F) continue;
            // A Hangul syllable decomposes into its jamo, the leading consonant first.
            const auto d = glyphdata::canonical_decomposition(c);
            if (d.empty() || d.front() == c || !table.contains(d.front())) continue;
            key = d.front();
        }
        const auto it = g.layers.find(master_id);
        if (it == g.layers.end() || it->second.contours.empty() || !it->second.components.empty()) continue;
        const auto& layer = it->second;
        const double H = height_of(zone_of(key));
        if (!(H > 2)) continue;
        const auto [left, right] = ink_extent(layer, H);
        if (!(left <= right)) continue;
        measures.push_back({gi, left, right, key, layer.width});
        if (key == c) {
            const auto& sides = table.at(key);
            const std::string zone(zone_of(key));
            lists[zone][sides.first.value].push_back(left);
            lists[zone][sides.second.value].push_back(layer.width - right);
        }
    }

    ClassValues measured;
    for (const auto& [zone, by_class] : lists)
        for (const auto& [cls, list] : by_class) {
            auto v = *class_value(list);
            const std::string label = zone + " " + std::string(Class(static_cast<Class::Value>(cls)).word());
            if (const auto imposed = values.find(label); imposed != values.end()) v = imposed->second;
            measured[zone][cls] = v;
        }
    // A side whose zone and class nothing measured takes the caller's value when there is one.
    auto value_of = [&](std::string_view zone, Class cls) -> std::optional<double> {
        const std::string label = std::string(zone) + " " + std::string(cls.word());
        if (const auto imposed = values.find(label); imposed != values.end()) return imposed->second;
        if (const auto z = measured.find(zone); z != measured.end())
            if (const auto v = z->second.find(cls.value); v != z->second.end()) return v->second;
        return std::nullopt;
    };

    ClassSpacing out;
    for (const auto& m : measures) {
        const auto& sides = table.at(m.character);
        const auto zone = zone_of(m.character);
        const auto L = value_of(zone, sides.first);
        const auto R = value_of(zone, sides.second);
        auto& layer = font.glyphs[m.glyph].layers.find(master_id)->second;
        // A side without a value (a glyph classed through a decomposition, in a zone and class
        // that no glyph measured) keeps its side bearing.
        const double shift = L ? *L - m.left : 0.0;
        if (L) {
            for (auto& contour : layer.contours)
                for (auto& n : contour.nodes) n.x = round_hundredth(n.x + shift);
            for (auto& a : layer.anchors) a.x = round_hundredth(a.x + shift);
        }
        layer.width = R ? std::round(m.right + shift + *R) : m.width + shift;
        ++out.spaced;
    }
    out.lines = class_lines(measured);
    return out;
}

}  // namespace quillery::sideclass
