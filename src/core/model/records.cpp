// Defaults and small helpers of the font records.
#include <cmath>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"

namespace quillery::model {

namespace {

// Strictly closer than 1e-9 to the identity in each of the six numbers.
bool near_identity(const Affine& t) {
    constexpr double eps = 1e-9;
    return std::fabs(t.a - 1.0) < eps && std::fabs(t.b) < eps && std::fabs(t.c) < eps &&
           std::fabs(t.d - 1.0) < eps && std::fabs(t.e) < eps && std::fabs(t.f) < eps;
}

}  // namespace

bool scan_xform_is_identity(const std::optional<Affine>& xform) { return !xform || near_identity(*xform); }

Glyph Glyph::make(std::string name, std::optional<std::uint32_t> code_point) {
    Glyph g;
    g.name = std::move(name);
    if (code_point) g.unicodes.push_back(*code_point);
    g.export_ = true;
    return g;
}

std::vector<std::string> Glyph::layer_ids() const {
    std::vector<std::string> ids;
    ids.reserve(layers.size());
    for (const auto& [key, layer] : layers) ids.push_back(key);
    return ids;
}

std::vector<Component> Component::list_from_names(const std::vector<std::string>& names) {
    std::vector<Component> out;
    out.reserve(names.size());
    for (const auto& n : names) out.push_back(Component{n, Affine::identity(), false});
    return out;
}

std::vector<std::string> master_ids(const std::vector<Master>& masters) {
    std::vector<std::string> ids;
    ids.reserve(masters.size());
    for (const auto& m : masters) ids.push_back(m.id);
    return ids;
}

}  // namespace quillery::model

namespace quillery::scan {

bool ScanImage::follow(const geom::Affine& t) {
    const geom::Affine composed = t * xform.value_or(geom::Affine::identity());
    if (model::scan_xform_is_identity(composed)) {
        xform.reset();
        return false;
    }
    xform = composed;
    return true;
}

std::array<geom::Point, 4> ScanImage::corners(const geom::Affine& m) const {
    const geom::Affine t = m * xform.value_or(geom::Affine::identity());
    const double ws = static_cast<double>(w) * scale;
    const double hs = static_cast<double>(h) * scale;
    return {t.apply({x, y}), t.apply({x + ws, y}), t.apply({x + ws, y - hs}), t.apply({x, y - hs})};
}

}  // namespace quillery::scan
