// Small fonts for the compile tests: one that exercises components, marks, kerning and
// features, one built on cursive attachment.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "model_test_util.h"
#include "support/test_support.h"

namespace quillery::test {

inline model::Contour curvy_blob(double x0, double y0, double w, double h) {
    // A closed outline with cubic curves on every side, so the quadratic conversion has work.
    return contour({on(x0, y0 + h / 2, model::NodeKind::Curve), off(x0, y0 + h * 0.8), off(x0 + w * 0.2, y0 + h),
                    curve(x0 + w / 2, y0 + h), off(x0 + w * 0.8, y0 + h), off(x0 + w, y0 + h * 0.8),
                    curve(x0 + w, y0 + h / 2), off(x0 + w, y0 + h * 0.2), off(x0 + w * 0.8, y0),
                    curve(x0 + w / 2, y0), off(x0 + w * 0.2, y0), off(x0, y0 + h * 0.2)});
}

inline model::Glyph& glyph(model::Font& font, const std::string& name, std::optional<std::uint32_t> cp, double width) {
    model::Glyph& g = add(font, name, cp);
    g.layers[font.masters.front().id].width = width;
    return g;
}

inline model::Layer& layer(model::Font& font, const std::string& name) { return font.glyph(name)->layers[font.masters.front().id]; }

// Components kept, nested, mixed with contours, scaled past what TrueType stores, pointing at a
// glyph that is not exported and at one that does not exist; marks on bases, on marks and on a
// ligature; kerning by glyph, by class and mixed, with a zero; a substitution feature.
inline model::Font component_font() {
    model::Font f;
    f.glyphs.reserve(64);  // the references below stay valid while glyphs are added
    f.info.family = "Compo Test";
    f.info.vendor_id = "QLRY";
    f.masters.front().name = "Regular";
    glyph(f, "space", 0x20, 250);
    auto& A = glyph(f, "A", 0x41, 600);
    A.layers["m01"].contours.push_back(contour({on(20, 0), on(300, 700), on(580, 0), on(480, 0), on(300, 500), on(120, 0)}));
    A.layers["m01"].anchors = {{"top", 300, 700}, {"bottom", 300, 0}};
    auto& V = glyph(f, "V", 0x56, 600);
    V.layers["m01"].contours.push_back(contour({on(20, 700), on(120, 700), on(300, 200), on(480, 700), on(580, 700), on(300, 0)}));
    auto& T = glyph(f, "T", 0x54, 560);
    T.layers["m01"].contours.push_back(contour({on(20, 620), on(20, 700), on(540, 700), on(540, 620), on(320, 620), on(320, 0), on(240, 0), on(240, 620)}));
    auto& o = glyph(f, "o", 0x6F, 540);
    o.layers["m01"].contours.push_back(curvy_blob(40, -10, 460, 520));
    o.layers["m01"].contours.push_back(curvy_blob(120, 70, 300, 360));
    o.layers["m01"].contours.back().reverse();
    o.layers["m01"].anchors = {{"top", 270, 510}};
    auto& acute = glyph(f, "acutecomb", 0x301, 0);
    acute.layers["m01"].contours.push_back(contour({on(-40, 540), on(40, 540), on(120, 680), on(40, 680)}));
    acute.layers["m01"].anchors = {{"_top", 0, 500}, {"top", 40, 700}};
    auto& grave = glyph(f, "gravecomb", 0x300, 0);
    grave.layers["m01"].contours.push_back(contour({on(-40, 680), on(40, 540), on(120, 540), on(40, 680)}));
    grave.layers["m01"].anchors = {{"_top", 0, 500}, {"top", 0, 700}};
    auto& Aacute = glyph(f, "Aacute", 0xC1, 600);
    Aacute.layers["m01"].components = {component("A"), component("acutecomb", 300, 200)};
    auto& nested = glyph(f, "Aacutegrave", 0x1EA4, 600);
    nested.layers["m01"].components = {component("Aacute"), component("gravecomb", 340, 400)};
    auto& mixed = glyph(f, "Abar", 0x23A, 600);
    mixed.layers["m01"].contours.push_back(square(100, 300, 40));
    mixed.layers["m01"].components = {component("A")};
    auto& big = glyph(f, "Abig", 0x100, 1500);
    big.layers["m01"].components = {model::Component{"A", model::Affine{2.5, 0, 0, 2.5, 0, 0}, false}};
    auto& hidden = glyph(f, "ringpart", std::nullopt, 0);
    hidden.export_ = false;
    hidden.layers["m01"].contours.push_back(curvy_blob(200, 720, 200, 160));
    auto& ring = glyph(f, "Aring", 0xC5, 600);
    ring.layers["m01"].components = {component("A"), component("ringpart")};
    auto& missing = glyph(f, "Adot", 0x226, 600);
    missing.layers["m01"].components = {component("A"), component("nosuchglyph")};
    auto& flip = glyph(f, "Aflip", 0x102, 600);
    flip.layers["m01"].components = {model::Component{"A", model::Affine{-1, 0, 0, 1, 600, 0}, false}};
    auto& fi = glyph(f, "f", 0x66, 320);
    fi.layers["m01"].contours.push_back(contour({on(60, 0), on(140, 0), on(140, 700), on(60, 700)}));
    auto& ii = glyph(f, "i", 0x69, 240);
    ii.layers["m01"].contours.push_back(contour({on(80, 0), on(160, 0), on(160, 500), on(80, 500)}));
    auto& lig = glyph(f, "f_i", std::nullopt, 560);
    lig.layers["m01"].contours.push_back(contour({on(60, 0), on(140, 0), on(140, 700), on(60, 700)}));
    lig.layers["m01"].contours.push_back(contour({on(380, 0), on(460, 0), on(460, 500), on(380, 500)}));
    lig.layers["m01"].anchors = {{"top_1", 100, 720}, {"top_2", 420, 520}};
    f.features = "languagesystem DFLT dflt;\nlanguagesystem latn dflt;\n\nfeature liga {\n    sub f i by f_i;\n} liga;\n";
    f.groups["public.kern1.A"] = {"A", "Aacute", "Aring"};
    f.groups["public.kern2.V"] = {"V"};
    f.groups["public.kern2.o"] = {"o"};
    auto& k = f.masters.front().kerning;
    k["public.kern1.A"]["public.kern2.V"] = -60;
    k["A"]["V"] = -90;                        // an exception to the class pair
    k["public.kern1.A"]["T"] = -40;           // class and glyph
    k["T"]["public.kern2.o"] = -70;           // glyph and class
    k["Aacute"]["public.kern2.V"] = 0;        // a zero kept as an exception
    k["public.kern1.nosuch"]["V"] = -500;     // a group that does not exist
    k["V"]["nosuchglyph"] = -500;             // a glyph that does not exist
    f.reindex();
    return f;
}

// Cursive attachment, right to left and left to right.
inline model::Font cursive_font() {
    model::Font f;
    f.glyphs.reserve(64);
    f.info.family = "Curs Test";
    f.masters.front().name = "Regular";
    glyph(f, "space", 0x20, 250);
    const std::pair<const char*, std::uint32_t> rtl[] = {{"beh-ar", 0x628}, {"teh-ar", 0x62A}, {"seen-ar", 0x633}};
    int dy = 0;
    for (auto [name, cp] : rtl) {
        auto& g = glyph(f, name, cp, 500);
        g.layers["m01"].contours.push_back(curvy_blob(0, 40 + dy, 500, 200));
        g.layers["m01"].anchors = {{"entry", 500, 100.0 + dy}, {"exit", 0, 60.0 + dy}};
        dy += 30;
    }
    auto& a = glyph(f, "a", 0x61, 500);
    a.layers["m01"].contours.push_back(curvy_blob(0, 0, 500, 300));
    a.layers["m01"].anchors = {{"entry", 0, 40}, {"exit", 500, 120}};
    auto& b = glyph(f, "b", 0x62, 400);
    b.layers["m01"].contours.push_back(curvy_blob(0, 0, 400, 500));
    b.layers["m01"].anchors = {{"entry", 0, 100}};
    f.features = "languagesystem DFLT dflt;\nlanguagesystem latn dflt;\nlanguagesystem arab dflt;\n";
    f.reindex();
    return f;
}

}  // namespace quillery::test
