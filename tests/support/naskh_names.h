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
#include "core/model/tables.h"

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

// Letters that the font sets as a dotless form and its dots, as Noto Naskh Arabic does: beh
// and teh become "behDotless-ar" and a dot mark in `ccmp`, which then takes its joining form;
// kaf, lam, alef and the lam-alef ligature as above; fatha a mark. Each mark sits on an anchor
// of its letter ("_bottom.dot" on "bottom.dot", "_top" on the ligature's "top_1" or "top_2"),
// the feature code placing them as the anchors say. The marks are drawn with a width of their
// own, which the build takes away.
inline model::Font naskh_dotted_font() {
    model::Font font;
    font.info.family = "Naskh Dots";
    font.info.tables->zero_mark_widths = true;
    const std::string master = font.masters.front().id;
    struct Made {
        const char* name;
        std::vector<std::uint32_t> codes;
        double width;
        bool mark;
        std::vector<model::Anchor> anchors;
    };
    const std::vector<model::Anchor> dotted = {{"bottom.dot", 150, -80}, {"top.dot", 150, 420}, {"top", 150, 520}};
    const Made glyphs[] = {
        {"space", {0x20}, 260, false, {}},
        {"kaf-ar", {0x0643}, 700, false, {}},
        {"kaf-ar.init", {}, 420, false, {}},
        {"beh-ar", {0x0628}, 660, false, {}},
        {"teh-ar", {0x062A}, 640, false, {}},
        {"behDotless-ar", {0x066E}, 600, false, dotted},
        {"behDotless-ar.init", {}, 300, false, dotted},
        {"behDotless-ar.medi", {}, 280, false, dotted},
        {"behDotless-ar.fina", {}, 560, false, dotted},
        {"lam-ar", {0x0644}, 480, false, {}},
        {"alef-ar", {0x0627}, 260, false, {}},
        {"lam_alef-ar", {}, 540, false, {{"top_1", 400, 700}, {"top_2", 120, 700}}},
        {"dotbelow-ar", {}, 203, true, {{"_bottom.dot", 100, 0}}},
        {"twodotshorizontalabove-ar", {}, 240, true, {{"_top.dot", 120, 0}}},
        {"fatha-ar", {0x064E}, 210, true, {{"_top", 90, 0}}},
    };
    for (const Made& m : glyphs) {
        model::Glyph g = model::Glyph::make(m.name);
        g.unicodes = m.codes;
        if (m.mark) g.stated = {"Mark", "Nonspacing", ""};
        model::Layer layer;
        layer.width = m.width;
        layer.anchors = m.anchors;
        model::Contour bar;
        bar.closed = true;
        const double x0 = m.mark ? 60 : 40, x1 = m.mark ? 140 : m.width - 40, y0 = m.mark ? -40 : 0, y1 = m.mark ? 40 : 100;
        for (auto [x, y] : {std::pair{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}})
            bar.nodes.push_back(model::Node{x, y, model::NodeKind::Line});
        layer.contours.push_back(std::move(bar));
        g.layers.emplace(master, std::move(layer));
        font.add_glyph(std::move(g));
    }
    font.features =
        "languagesystem DFLT dflt;\nlanguagesystem arab dflt;\n"
        "@dotless = [behDotless-ar behDotless-ar.init behDotless-ar.medi behDotless-ar.fina];\n"
        "markClass dotbelow-ar <anchor 100 0> @bottom_dot;\n"
        "markClass twodotshorizontalabove-ar <anchor 120 0> @top_dot;\n"
        "markClass fatha-ar <anchor 90 0> @top;\n"
        "feature ccmp { sub beh-ar by behDotless-ar dotbelow-ar; sub teh-ar by behDotless-ar twodotshorizontalabove-ar; } ccmp;\n"
        "feature init { lookupflag IgnoreMarks; sub kaf-ar by kaf-ar.init; sub behDotless-ar by behDotless-ar.init; } init;\n"
        "feature medi { lookupflag IgnoreMarks; sub behDotless-ar by behDotless-ar.medi; } medi;\n"
        "feature fina { lookupflag IgnoreMarks; sub behDotless-ar by behDotless-ar.fina; } fina;\n"
        "feature rlig { lookupflag IgnoreMarks; sub lam-ar alef-ar by lam_alef-ar; } rlig;\n"
        "feature mark {\n"
        "  pos base @dotless <anchor 150 -80> mark @bottom_dot <anchor 150 420> mark @top_dot <anchor 150 520> mark @top;\n"
        "  pos ligature lam_alef-ar <anchor 400 700> mark @top ligComponent <anchor 120 700> mark @top;\n"
        "} mark;\n";
    font.auto_features = false;
    font.reindex();
    return font;
}

}  // namespace quillery::test
