// The synthetic family the benchmarks share: 5,000 glyphs in 4 masters, about 35 MB of
// project text, with kerning, anchors and some components.
#pragma once

#include <random>
#include <string>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"

namespace quillery::bench {

inline model::Font synthetic_family() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coord(-200, 900);
    std::uniform_int_distribution<int> whole(-200, 900);
    model::Font font;
    font.info.family = "Synthetic";
    font.axes = {{"wght", "Weight", 100, 400, 900, {}}, {"wdth", "Width", 75, 100, 125, {}}};
    font.masters.clear();
    const char* ids[] = {"m01", "m02", "m03", "m04"};
    for (int m = 0; m < 4; ++m) {
        model::Master master;
        master.id = ids[m];
        master.name = "Master " + std::to_string(m);
        master.location = {{"wght", 100.0 + 266.5 * m}, {"wdth", 75.0 + 12.5 * m}};
        for (int i = 0; i < 400; ++i)
            for (int j = 0; j < 5; ++j)
                master.kerning["g" + std::to_string(i * 7 % 5000)]["g" + std::to_string((i * 13 + j) % 5000)] =
                    -whole(rng) / 10;
        font.masters.push_back(master);
    }
    for (int g = 0; g < 5000; ++g) {
        auto glyph = model::Glyph::make("g" + std::to_string(g), static_cast<std::uint32_t>(0x4E00 + g));
        for (int m = 0; m < 4; ++m) {
            model::Layer layer;
            layer.width = 400 + whole(rng) / 2;
            for (int c = 0; c < 3; ++c) {
                model::Contour contour;
                contour.closed = true;
                for (int n = 0; n < 12; ++n) {
                    model::Node node;
                    // Most coordinates are whole units; some carry a fraction, as after a transform.
                    node.x = n % 5 == 0 ? coord(rng) : whole(rng);
                    node.y = whole(rng);
                    node.kind = n % 3 == 2 ? model::NodeKind::Curve : model::NodeKind::Off;
                    node.smooth = n % 6 == 2;
                    contour.nodes.push_back(node);
                }
                layer.contours.push_back(std::move(contour));
            }
            layer.anchors = {{"top", 250, 700}, {"bottom", 250, 0}};
            if (g % 10 == 0) layer.components = {{"g1", {1, 0, 0, 1, 100, 0}, false}};
            glyph.layers[ids[m]] = std::move(layer);
        }
        font.glyphs.push_back(std::move(glyph));
    }
    font.reindex();
    return font;
}

}  // namespace quillery::bench
