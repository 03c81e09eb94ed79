// The filter parameters: titles, the preview key and the values scripts set.
#include <bit>
#include <cmath>

#include <fmt/format.h>

#include "app/lang/lang.h"
#include "app/ui/filters/filters.h"

namespace quillery::ui::filters {

namespace {

// The English text comes first here, whereas `lang::tr` takes the French one first, so
// `kind_title` passes the two fields in swapped order.
struct Title {
    std::string_view english;
    std::string_view french;
};
// Indexed by the byte of `FilterKind`, so the entries must stay in the order of the enum:
// `Simplify` is 3 and picks the fourth pair. A list that is too short would still compile and
// leave empty titles at its end.
constexpr Title titles[filter_kind_count] = {
    {"Round corners", "Arrondir les coins"},
    {"Offset curve", "Décaler le contour"},
    {"Fit curve", "Ajuster les courbes"},
    {"Simplify path", "Simplifier le tracé"},
    {"Redraw scan", "Redessiner le scan"},
    {"Transform", "Transformer"},
    {"Interpolate with background", "Interpoler avec l'arrière-plan"},
    {"Trace the background image", "Vectoriser l'image de fond"},
    {"Warp", "Déformer"},
    {"Envelope", "Enveloppe"},
};

// Bit for bit, so that −0 and 0, or two NaNs, never pass for one another.
void put(std::string& key, double v) { fmt::format_to(std::back_inserter(key), "{:x};", std::bit_cast<std::uint64_t>(v)); }

}  // namespace

std::string_view kind_title(bool english, FilterKind kind) {
    const auto k = static_cast<std::uint8_t>(kind);
    // `None` is 10, equal to the count, so it stops here with every larger byte instead of reading
    // past the table.
    if (k >= filter_kind_count) return {};
    return lang::tr(english, titles[k].french, titles[k].english);
}

FilterKind kind_from_byte(std::uint8_t value) {
    return value < filter_kind_count ? static_cast<FilterKind>(value) : FilterKind::None;
}

// Builds one string of fields that each end in a semicolon, the doubles as the hexadecimal of
// their bits: 1.0 becomes `3ff0000000000000;`. `filter_step` compares it with the key of the last
// frame to decide whether to filter again.
std::string preview_key(FilterKind kind, const Params& p, std::string_view glyph, std::string_view master_id) {
    std::string key = fmt::format("{};", static_cast<unsigned>(kind));
    // The parameters are listed by hand, here for the doubles and below for the rest. A field
    // added to `Params` but not to the key could change without the preview being computed again.
    for (double v : {p.radius, p.dx, p.dy, p.pct, p.tolerance, p.redraw_tolerance, p.angle, p.sx, p.sy, p.slant, p.t,
                     p.threshold, p.v_smooth, p.v_corner, p.v_speckle, p.v_close, p.warp_amount})
        put(key, v);
    for (double v : p.env) put(key, v);
    // The length of the glyph name closes this group. Without it, glyph `a;b` with master `c` and
    // glyph `a` with master `b;c` would both end in `a;b;c`; with it they start with 3 and 1. The
    // master id runs to the end of the key and needs no length.
    fmt::format_to(std::back_inserter(key), "{};{};{};{};{};{};{};{};{};{};", static_cast<unsigned>(p.mode),
                   p.keep_height, p.round_joins, p.keep_curves, p.copies, p.invert, p.replace,
                   static_cast<unsigned>(p.v_engine), static_cast<unsigned>(p.warp_kind), glyph.size());
    // Lengths first, so that no glyph name can run into the master id.
    key += glyph;
    key += ';';
    key += master_id;
    return key;
}

std::optional<FilterKind> script_kind(std::string_view word) {
    if (word == "round") return FilterKind::RoundCorners;
    if (word == "offset") return FilterKind::Offset;
    if (word == "fit") return FilterKind::FitCurve;
    if (word == "simplify") return FilterKind::Simplify;
    if (word == "redraw") return FilterKind::Redraw;
    if (word == "transform") return FilterKind::Transform;
    return std::nullopt;
}

bool set_script_value(Params& params, FilterKind kind, double value) {
    // Only NaN and the infinities are refused; a finite number is stored as it is, with no range
    // applied here.
    if (!std::isfinite(value)) return false;
    switch (kind) {
        case FilterKind::RoundCorners: params.radius = value; return true;
        case FilterKind::Offset: params.dx = params.dy = value; return true;
        case FilterKind::FitCurve: params.pct = value; return true;
        case FilterKind::Simplify: params.tolerance = value; return true;
        case FilterKind::Redraw: params.redraw_tolerance = value; return true;
        case FilterKind::Transform: params.angle = value; return true;
        // Reached for the kinds that have no single main number; `script_kind` returns none of
        // them.
        default: return false;
    }
}

}  // namespace quillery::ui::filters
