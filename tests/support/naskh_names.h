// A small font named as an Arabic family names its glyphs, for the tests of the edit line
// and of the window on such a font.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"

namespace quillery::test {

// Arabic letters named as Noto Naskh Arabic names them, with that family's code points (a
// contextual form carries its presentation form): kaf, teh, beh, lam and alef, the forms of
// the word "كتب", the lam-alef ligature and a space, each drawn as a bar of its own width, and
// the feature code that joins them. The binary names these glyphs by their production names
// ("kaf-ar.init" is not a name the binary knows).
inline model::Font naskh_named_font() {
    model::Font font;
    font.info.family = "Naskh Names";
    const std::string master = font.masters.front().id;
    const std::tuple<const char*, std::vector<std::uint32_t>, double> glyphs[] = {
        {"space", {0x20}, 260},          {"kaf-ar", {0x0643, 0xFED9}, 700}, {"kaf-ar.init", {0xFEDB}, 420},
        {"teh-ar", {0x062A, 0xFE95}, 640}, {"teh-ar.medi", {0xFE98}, 300},  {"beh-ar", {0x0628, 0xFE8F}, 660},
        {"beh-ar.fina", {0xFE90}, 560},  {"lam-ar", {0x0644, 0xFEDD}, 480}, {"alef-ar", {0x0627, 0xFE8D}, 260},
        {"lam_alef-ar", {0xFEFB}, 540},
    };
    for (const auto& [name, codes, width] : glyphs) {
        model::Glyph g = model::Glyph::make(name);
        g.unicodes = codes;
        model::Layer layer;
        layer.width = width;
        model::Contour bar;
        bar.closed = true;
        for (auto [x, y] : {std::pair{40.0, 0.0}, {40.0, 100.0}, {width - 40, 100.0}, {width - 40, 0.0}})
            bar.nodes.push_back(model::Node{x, y, model::NodeKind::Line});
        layer.contours.push_back(std::move(bar));
        g.layers.emplace(master, std::move(layer));
        font.add_glyph(std::move(g));
    }
    font.features = "languagesystem DFLT dflt;\nlanguagesystem arab dflt;\n"
                    "feature init { sub kaf-ar by kaf-ar.init; } init;\n"
                    "feature medi { sub teh-ar by teh-ar.medi; } medi;\n"
                    "feature fina { sub beh-ar by beh-ar.fina; } fina;\n"
                    "feature rlig { sub lam-ar alef-ar by lam_alef-ar; } rlig;\n";
    font.auto_features = false;
    font.reindex();
    return font;
}

}  // namespace quillery::test
