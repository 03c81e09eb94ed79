// The reference font: loaded once, measured for its cap height, x-height and the stems of "l"
// at the weights it offers; glyphs are shaped one character at a time at a weight.
#include <array>

#include "core/files/files.h"
#include "core/model/glyph.h"
#include "core/propose/propose.h"

namespace quillery::propose {

namespace {

geom::BezPath to_bez(const sfnt::Path& path) {
    geom::BezPath out;
    auto pt = [](const cff::Point& p) { return geom::Point{p.x, p.y}; };
    for (const auto& el : path) {
        switch (el.kind) {
        case cff::PathElement::move_to: out.move_to(pt(el.p[0])); break;
        case cff::PathElement::line_to: out.line_to(pt(el.p[0])); break;
        case cff::PathElement::quad_to: out.quad_to(pt(el.p[0]), pt(el.p[1])); break;
        case cff::PathElement::curve_to: out.curve_to(pt(el.p[0]), pt(el.p[1]), pt(el.p[2])); break;
        case cff::PathElement::close: out.close_path(); break;
        }
    }
    return out;
}

// The declared value when above 0, else the top of the first of the two letters drawn at 400.
std::optional<double> height_of(const Reference& ref, std::optional<double> declared, char32_t first,
                                char32_t second) {
    if (declared && *declared > 0.0) return declared;
    for (char32_t c : {first, second}) {
        if (auto g = ref.glyph(c, 400.0f)) {
            const geom::Rect box = geom::bbox(g->first);
            if (!box.is_empty()) return box.y1;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<Reference> Reference::create(std::span<const std::uint8_t> bytes) {
    auto compiled = sfnt::Compiled::create(sfnt::Bytes(bytes.begin(), bytes.end()));
    if (!compiled) return std::nullopt;
    Reference ref{std::move(*compiled)};
    const sfnt::Reader& reader = ref.compiled.reader();
    const auto& file = ref.compiled.bytes();
    auto name = [&](std::uint16_t id) { return sfnt::name_string(file, id); };
    ref.family = name(16).or_else([&] { return name(1); }).value_or("référence");
    ref.licence = name(13).value_or("");
    ref.licence_url = name(14).value_or("");
    ref.copyright = name(0).value_or("");

    const auto cap = height_of(ref, reader.metric(sfnt::Metric::cap_height), U'H', U'I');
    if (!cap) return std::nullopt;
    ref.cap_height = *cap;
    const auto xh = height_of(ref, reader.metric(sfnt::Metric::x_height), U'x', U'z');
    if (!xh) return std::nullopt;
    ref.x_height = *xh;

    bool variable = false;
    for (const auto& axis : ref.compiled.axes()) variable = variable || axis.tag == "wght";
    static constexpr std::array<float, 9> all_weights{100, 200, 300, 400, 500, 600, 700, 800, 900};
    const std::span<const float> weights = variable ? std::span<const float>(all_weights)
                                                    : std::span<const float>(all_weights).subspan(3, 1);
    for (float w : weights) {
        if (auto g = ref.glyph(U'l', w)) {
            if (auto s = stem_at(g->first, ref.x_height / 2.0)) ref.stems.emplace_back(w, *s);
        }
    }
    return ref;
}

std::optional<std::pair<geom::BezPath, double>> Reference::glyph(char32_t c, float weight) const {
    if (c >= 0x110000 || (c >= 0xD800 && c < 0xE000)) return std::nullopt;
    std::string text;
    files::append_utf8(text, c);
    const sfnt::FeatureSetting features[] = {{"liga", false}, {"calt", false}};
    const sfnt::VariationSetting location[] = {{"wght", weight}};
    const auto shaped = compiled.shape_in(text, features, location);
    if (shaped.empty() || shaped.front().glyph == 0) return std::nullopt;
    geom::BezPath path = to_bez(compiled.outline(shaped.front().glyph, location));
    if (path.empty()) return std::nullopt;
    return std::pair{std::move(path), shaped.front().x_advance};
}

LicenceKind Reference::licence_kind() const { return licence_kind_of(licence, licence_url, copyright); }

std::string Reference::licence_short(bool french) const {
    const LicenceKind k = licence_kind();
    switch (k.kind) {
    case LicenceKind::Free: {
        const std::string name = !french && k.short_name == "domaine public" ? "public domain" : k.short_name;
        return name + (french ? " (libre)" : " (free)");
    }
    case LicenceKind::Commercial:
        return french ? "licence commerciale ou propriétaire" : "commercial or proprietary licence";
    case LicenceKind::Unrecognised: return french ? "licence non reconnue" : "licence not recognised";
    case LicenceKind::Unstated: break;
    }
    return french ? "licence non renseignée" : "licence not stated";
}

}  // namespace quillery::propose
