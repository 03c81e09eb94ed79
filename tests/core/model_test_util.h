// Small builders shared by the font model tests.
#pragma once

#include <initializer_list>
#include <string>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"

namespace quillery::test {

inline model::Node on(double x, double y, model::NodeKind k = model::NodeKind::Line) {
    model::Node n;
    n.x = x;
    n.y = y;
    n.kind = k;
    return n;
}
inline model::Node off(double x, double y) { return on(x, y, model::NodeKind::Off); }
inline model::Node curve(double x, double y) { return on(x, y, model::NodeKind::Curve); }
inline model::Node move(double x, double y) { return on(x, y, model::NodeKind::Move); }

inline model::Contour contour(std::initializer_list<model::Node> nodes, bool closed = true) {
    model::Contour c;
    c.nodes = nodes;
    c.closed = closed;
    return c;
}

inline model::Contour square(double x0, double y0, double size) {
    return contour({on(x0, y0), on(x0 + size, y0), on(x0 + size, y0 + size), on(x0, y0 + size)});
}

inline model::Component component(const std::string& base, double e = 0, double f = 0, bool aligned = false) {
    return model::Component{base, model::Affine{1, 0, 0, 1, e, f}, aligned};
}

// Adds a glyph with one layer per master and returns it.
inline model::Glyph& add(model::Font& font, const std::string& name, std::optional<std::uint32_t> cp = std::nullopt) {
    return font.glyphs[font.add_glyph(model::Glyph::make(name, cp))];
}

}  // namespace quillery::test
