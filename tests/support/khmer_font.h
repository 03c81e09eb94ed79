// A small Khmer font for the tests of the edit line and the Preview on a script whose shaper
// splits and reorders its vowels: the consonants of "កើត ខើ" and "ក្រុង", the pre-base vowel
// sign e (U+17C1), the split vowel oe (U+17BE, drawn whole), the sign ii (U+17B8), the sign u
// (U+17BB), the coeng (U+17D2) with the pre-base form of ro it makes, and the dotted circle.
// The shaper writes oe as e and oe, puts the e before its consonant and the feature code turns
// the oe left behind into ii (abvf); coeng and ro become their pre-base form (pref), also put
// before the consonant. The marks, drawn without advance, sit on anchors of their bases (abvm,
// blwm).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"

namespace quillery::test {

inline model::Font khmer_font() {
    model::Font font;
    font.info.family = "Khmer Fixture";
    const std::string master = font.masters.front().id;
    struct Made {
        const char* name;
        std::vector<std::uint32_t> codes;
        double width;
        int mark;  // 0 a spacing glyph, 1 a mark above, -1 a mark below
    };
    const Made glyphs[] = {
        {"space", {0x20}, 260, 0},          {"ka-khmer", {0x1780}, 640, 0},     {"kha-khmer", {0x1781}, 620, 0},
        {"nga-khmer", {0x1784}, 600, 0},    {"ta-khmer", {0x178F}, 620, 0},     {"ro-khmer", {0x179A}, 560, 0},
        {"ro-khmer.pref", {}, 300, 0},      {"eSign-khmer", {0x17C1}, 280, 0},  {"oeSign-khmer", {0x17BE}, 520, 0},
        {"iiSign-khmer", {0x17B8}, 0, 1},   {"uSign-khmer", {0x17BB}, 0, -1},   {"coeng-khmer", {0x17D2}, 0, -1},
        {"dottedCircle", {0x25CC}, 600, 0},
    };
    std::string bases_above, bases_below;
    for (const Made& m : glyphs) {
        model::Glyph g = model::Glyph::make(m.name);
        g.unicodes = m.codes;
        model::Layer layer;
        layer.width = m.width;
        double x0 = 40, x1 = m.width - 40, y0 = 0, y1 = 500;
        if (m.mark == 1) {
            g.stated = {"Mark", "Nonspacing", ""};
            layer.anchors = {{"_top", 100, 600}};
            x0 = 60, x1 = 140, y0 = 640, y1 = 720;
        } else if (m.mark == -1) {
            g.stated = {"Mark", "Nonspacing", ""};
            layer.anchors = {{"_bottom", 100, 0}};
            x0 = 60, x1 = 140, y0 = -120, y1 = -40;
        } else if (std::string(m.name).ends_with("-khmer") || std::string(m.name) == "dottedCircle") {
            const double middle = m.width / 2;
            layer.anchors = {{"top", middle, 600}, {"bottom", middle, 0}};
            bases_above += "  pos base " + std::string(m.name) + " <anchor " + std::to_string(static_cast<int>(middle)) +
                           " 600> mark @top;\n";
            bases_below += "  pos base " + std::string(m.name) + " <anchor " + std::to_string(static_cast<int>(middle)) +
                           " 0> mark @bottom;\n";
        }
        model::Contour bar;
        bar.closed = true;
        for (auto [x, y] : {std::pair{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}})
            bar.nodes.push_back(model::Node{x, y, model::NodeKind::Line});
        layer.contours.push_back(std::move(bar));
        g.layers.emplace(master, std::move(layer));
        font.add_glyph(std::move(g));
    }
    font.features = "languagesystem DFLT dflt;\nlanguagesystem khmr dflt;\n"
                    "markClass iiSign-khmer <anchor 100 600> @top;\n"
                    "markClass [uSign-khmer coeng-khmer] <anchor 100 0> @bottom;\n"
                    "feature pref { script khmr; sub coeng-khmer ro-khmer by ro-khmer.pref; } pref;\n"
                    "feature abvf { script khmr; sub oeSign-khmer by iiSign-khmer; } abvf;\n"
                    "feature abvm {\n" + bases_above + "} abvm;\n"
                    "feature blwm {\n" + bases_below + "} blwm;\n";
    font.auto_features = false;
    font.reindex();
    return font;
}

}  // namespace quillery::test
