#include <cmath>

#include "core/generative/generative.h"
#include "core/generative/internal.h"

using namespace quillery::generative::detail;

namespace quillery::generative {

namespace {

struct StyleRow {
    std::string_view en;
    std::string_view fr;
    std::array<std::optional<Label>, 4> labels;
    double spacing, thickness, angle, amount;
};

constexpr Label L(std::string_view fr, std::string_view en) { return Label{fr, en}; }

const std::array<StyleRow, STYLE_COUNT>& rows() {
    static const std::array<StyleRow, STYLE_COUNT> table{{
        {"Inflate", "Inflate", {}, 0, 0, 0, 0},
        {"Stripes", "Rayures", {L("Pas", "Pitch"), L("Épaisseur", "Thickness"), L("Angle", "Angle"), std::nullopt},
         44, 24, 0, 0},
        {"Halftone", "Trame",
         {L("Pas de la trame", "Screen pitch"), L("Profondeur", "Depth"), std::nullopt, L("Remplissage", "Fill")},
         30, 28, 0, 1.1},
        {"Echoes", "Échos", {L("Pas", "Pitch"), L("Épaisseur", "Thickness"), std::nullopt, std::nullopt}, 34, 16, 0, 0},
        {"Slices", "Tranches",
         {L("Hauteur de tranche", "Slice height"), L("Jour", "Gap"), std::nullopt, L("Décalage", "Shift")}, 64, 6, 0,
         40},
        {"Extrude", "Relief",
         {std::nullopt, L("Filet blanc", "White rim"), L("Direction", "Direction"), L("Profondeur", "Depth")}, 0, 10,
         -40, 90},
        {"Stencil", "Pochoir",
         {L("Écart des ponts", "Bridge spacing"), L("Largeur des ponts", "Bridge width"), L("Angle", "Angle"),
          std::nullopt},
         1000, 22, 90, 0},
        {"Rough", "Tremblé",
         {L("Longueur d'onde", "Wavelength"), std::nullopt, std::nullopt, L("Amplitude", "Amplitude")}, 40, 0, 0, 9},
        {"Teeth", "Dents",
         {L("Longueur de dent", "Tooth length"), std::nullopt, std::nullopt, L("Hauteur", "Height")}, 22, 0, 0, 10},
        {"Truchet", "Truchet", {L("Cellule", "Cell"), L("Épaisseur", "Thickness"), std::nullopt, std::nullopt}, 64, 22,
         0, 0},
        {"Wire", "Filaire", {std::nullopt, L("Épaisseur", "Thickness"), std::nullopt, std::nullopt}, 0, 18, 0, 0},
        {"Mosaic", "Mosaïque",
         {L("Cellule", "Cell"), std::nullopt, std::nullopt, L("Taille du carré", "Square size")}, 40, 0, 0, 0.85},
        {"Shards", "Éclats", {std::nullopt, L("Écart", "Gap"), std::nullopt, L("Coupes", "Cuts")}, 0, 12, 0, 7},
        {"Voronoi", "Voronoï", {std::nullopt, L("Joint", "Joint"), std::nullopt, L("Cellules", "Cells")}, 0, 10, 0,
         14},
        {"Cross-hatch", "Hachures",
         {L("Pas", "Pitch"), L("Épaisseur", "Thickness"), L("Angle", "Angle"), L("Croisement", "Crossing")}, 36, 12,
         45, 90},
        {"Neon", "Néon", {L("Écart des tubes", "Tube spacing"), L("Épaisseur", "Thickness"), std::nullopt, std::nullopt},
         34, 12, 0, 0},
        {"Shadow", "Ombre",
         {L("Ombre en contour", "Outlined shadow"), L("Filet blanc", "White rim"), L("Direction", "Direction"),
          L("Distance", "Distance")},
         0, 12, -45, 60},
    }};
    return table;
}

constexpr std::uint64_t MIX = 0x94d049bb133111ebULL;

}  // namespace

std::string_view style_name(std::uint8_t style, bool english) {
    if (style >= STYLE_COUNT) return {};
    const auto& r = rows()[style];
    return english ? r.en : r.fr;
}

GenParams GenParams::defaults(GenStyle style) {
    GenParams p;
    p.kind = style;
    const auto i = static_cast<std::size_t>(style);
    if (i >= STYLE_COUNT) return p;
    const auto& r = rows()[i];
    p.spacing = r.spacing;
    p.thickness = r.thickness;
    p.angle = r.angle;
    p.amount = r.amount;
    return p;
}

std::array<std::optional<Label>, 4> GenParams::labels(std::uint8_t style) {
    if (style >= STYLE_COUNT) return {};
    return rows()[style].labels;
}

Range spacing_range(GenStyle style) {
    switch (style) {
        case GenStyle::Stencil: return {60, 1000};
        case GenStyle::Truchet: return {30, 300};
        case GenStyle::Shadow: return {0, 60};
        default: return {8, 200};
    }
}

Range thickness_range() { return {0, 160}; }
Range angle_range() { return {-180, 180}; }

Range amount_range(GenStyle style) {
    switch (style) {
        case GenStyle::Halftone:
        case GenStyle::Pixels: return {0.1, 1.4};
        case GenStyle::Slices: return {0, 200};
        case GenStyle::Extrude:
        case GenStyle::Shadow: return {5, 300};
        case GenStyle::Shards: return {1, 24};
        case GenStyle::Voronoi: return {2, 60};
        case GenStyle::Hatch: return {10, 90};
        default: return {0, 60};
    }
}

std::uint64_t fnv1a(std::string_view bytes) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h;
}

std::uint64_t gen_stream(std::uint64_t seed, std::uint64_t index) {
    std::uint64_t z = seed ^ 0x9e3779b97f4a7c15ULL ^ (index * 0xbf58476d1ce4e5b9ULL);
    z = (z ^ (z >> 30)) * MIX;
    return z ^ (z >> 31);
}

double gen_unit(std::uint64_t word, std::uint64_t salt) {
    std::uint64_t w = word ^ salt;
    w = (w ^ (w >> 30)) * MIX;
    w ^= w >> 31;
    return static_cast<double>(w >> 11) * 0x1.0p-53;
}

GenParams GenParams::for_glyph(const GenParams& params, std::string_view glyph_name) {
    GenParams q = params;
    if (!(params.variation > 0.0)) return q;
    const std::uint64_t h = fnv1a(glyph_name);
    const double a = nan_min(params.variation, 1.0);
    const std::uint64_t word = gen_stream(params.seed, h >> 1);
    auto signed_draw = [&](std::uint64_t salt) { return 2.0 * gen_unit(word, salt) - 1.0; };
    const double r1 = signed_draw(0xbf58476d1ce4e5b9ULL);
    const double r2 = signed_draw(0x7eb08eda39c9cb72ULL);
    const double r3 = signed_draw(0x3e08d64756aeb12bULL);
    const double r4 = signed_draw(0xfd611db4739396e4ULL);
    const Range sr = spacing_range(params.kind);
    const Range ar = amount_range(params.kind);
    q.spacing = clamp_lo_hi(params.spacing * (1.0 + a * r1), sr.lo, sr.hi);
    q.thickness = clamp_lo_hi(params.thickness * (1.0 + a * r2), 0.0, 160.0);
    q.angle = clamp_lo_hi(params.angle + 45.0 * a * r3, -180.0, 180.0);
    q.amount = clamp_lo_hi(params.amount * (1.0 + a * r4), ar.lo, ar.hi);
    q.seed = params.seed ^ h;
    return q;
}

double noise(std::uint64_t seed, std::uint64_t salt, std::uint64_t period, double x) {
    const double fl = std::floor(x);
    std::int64_t k = saturating_i64(fl);
    auto wrap = [&](__int128 v) -> std::uint64_t {
        if (period == 0) return static_cast<std::uint64_t>(v);
        // The non-negative remainder, computed in 128 bits so that no value overflows.
        const __int128 m = static_cast<__int128>(period);
        __int128 r = static_cast<__int128>(v) % m;
        if (r < 0) r += m;
        return static_cast<std::uint64_t>(r);
    };
    const std::uint64_t k0 = wrap(k);
    const std::uint64_t k1 = wrap(static_cast<__int128>(k) + 1);
    const std::uint64_t word = gen_stream(seed, salt);
    const double z0 = 2.0 * gen_unit(word, k0 * 0xbf58476d1ce4e5b9ULL) - 1.0;
    const double z1 = 2.0 * gen_unit(word, k1 * 0xbf58476d1ce4e5b9ULL) - 1.0;
    const double f = std::isfinite(x) ? x - fl : 0.0;
    const double s = f * f * (3.0 - 2.0 * f);
    return z0 + (z1 - z0) * s;
}

}  // namespace quillery::generative
