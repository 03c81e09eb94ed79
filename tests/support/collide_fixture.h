// A small font for the Collisions view: T and o collide once kerned by −40, A and V collide
// only without their kerning (+50), and nothing else comes close.
#pragma once

#include <string>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"

namespace quillery::test {

inline model::Font collide_fixture() {
    model::Font f;
    f.glyphs.clear();
    const auto draw = [&](const std::string& name, std::uint32_t cp, double width, double x0, double y0, double x1,
                          double y1) {
        model::Glyph g = model::Glyph::make(name, cp);
        model::Layer& layer = g.layers[f.masters[0].id];
        layer.width = width;
        if (x1 > x0) {
            model::Contour c;
            c.closed = true;
            for (const auto& [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) {
                model::Node n;
                n.x = x;
                n.y = y;
                n.kind = model::NodeKind::Line;
                c.nodes.push_back(n);
            }
            layer.contours.push_back(std::move(c));
        }
        f.add_glyph(std::move(g));
    };
    draw("space", ' ', 250, 0, 0, 0, 0);
    draw("A", 'A', 560, 100, 750, 600, 800);  // a bar high up that overhangs its advance by 40
    draw("T", 'T', 600, 0, 0, 600, 700);
    draw("V", 'V', 560, 0, 0, 500, 800);
    draw("n", 'n', 500, 40, 0, 460, 500);
    draw("o", 'o', 400, 0, 0, 400, 500);
    f.reindex();
    f.set_kern(f.masters[0].id, "T", "o", -40);
    f.set_kern(f.masters[0].id, "A", "V", 50);
    return f;
}

}  // namespace quillery::test
