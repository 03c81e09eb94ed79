// Building the demonstration font from nothing.
#include <utility>

#include "core/align/align.h"
#include "core/demo/demo.h"
#include "core/edit/edit.h"
#include "core/glyphdata/glyphdata.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::demo {
namespace {

model::Contour reversed(model::Contour c) {
    c.reverse();
    return c;
}

model::Contour line_contour(std::initializer_list<geom::Point> points) {
    model::Contour c;
    c.closed = true;
    for (geom::Point p : points) {
        model::Node n;
        n.x = p.x;
        n.y = p.y;
        n.kind = model::NodeKind::Line;
        c.nodes.push_back(n);
    }
    return c;
}

// The drawing of one glyph for a master whose stems are `w` units thick.
model::Layer draw(std::string_view name, double w) {
    model::Layer l;
    auto round_letter = [&l, w](double width, double top) {
        // An o-like bowl: an ellipse and its reversed counter, thinner at top and bottom.
        l.width = width;
        l.contours.push_back(edit::ellipse(40, -10, w + 480, top));
        l.contours.push_back(reversed(edit::ellipse(w + 40, 0.8 * w - 10, 480, top - 0.8 * w)));
        l.anchors = {{"top", width / 2, 500}, {"bottom", width / 2, 0}};
    };
    if (name == "space") {
        l.width = 250;
    } else if (name == "H") {
        l.width = 2 * w + 560;
        l.contours = {edit::rect(80, 0, 80 + w, 700), edit::rect(w + 480, 0, 2 * w + 480, 700),
                      edit::rect(80 + w, 310, w + 480, 310 + 0.8 * w)};
        l.anchors = {{"top", w + 280, 700}, {"bottom", w + 280, 0}};
    } else if (name == "O") {
        l.width = w + 700;
        l.contours = {edit::ellipse(50, -10, w + 650, 710),
                      reversed(edit::ellipse(w + 50, 0.8 * w - 10, 650, 710 - 0.8 * w))};
        l.anchors = {{"top", (w + 700) / 2, 700}};
    } else if (name == "o") {
        round_letter(w + 520, 510);
    } else if (name == "e") {
        round_letter(w + 520, 510);
        l.contours.push_back(edit::rect(w + 40, 240, 480, 240 + 0.7 * w));
    } else if (name == "n") {
        l.width = 2 * w + 500;
        l.contours = {edit::rect(70, 0, 70 + w, 500), edit::rect(w + 420, 0, 2 * w + 420, 500),
                      edit::rect(70 + w, 500 - 0.8 * w, w + 420, 500)};
    } else if (name == "acutecomb") {
        l.width = 0;
        l.contours = {line_contour({{-40, 560}, {w - 40, 560}, {w + 80, 720}, {40, 720}})};
        l.anchors = {{"_top", w / 2 + 10, 500}};
    }
    return l;
}

}  // namespace

model::Font font() {
    model::Font f;
    f.info.family = "Quillery Demo";
    f.axes = {model::Axis{"wght", "Weight", 400, 400, 700, {}}};

    f.masters[0].location["wght"] = 400;
    // A copy: adding a master grows the list that the first master's identifier lives in.
    const std::string regular = f.masters[0].id;
    const std::string bold = f.add_master("Bold", regular);
    f.master_mut(bold)->location["wght"] = 700;

    f.instances = {{"Regular", {{"wght", 400}}}, {"Medium", {{"wght", 550}}}, {"Bold", {{"wght", 700}}}};

    const std::pair<const char*, std::uint32_t> glyphs[] = {
        {"space", 0x0020}, {"H", 0x0048}, {"O", 0x004F},         {"o", 0x006F},
        {"e", 0x0065},     {"n", 0x006E}, {"acutecomb", 0x0301}, {"eacute", 0x00E9},
    };
    for (auto [name, code] : glyphs) {
        const std::size_t index = f.add_glyph(model::Glyph::make(name, code));
        if (std::string_view(name) == "eacute") {
            glyphdata::build_composite(f, index);
            align::mark_aligned(f, index);
            continue;
        }
        for (const model::Master& master : f.masters)
            f.glyphs[index].layers[master.id] = draw(name, master.name == "Bold" ? 160 : 80);
    }

    f.set_kern_group("O", "public.kern1.", "O");
    f.set_kern_group("o", "public.kern1.", "O");
    const std::vector<std::string> ids = model::master_ids(f.masters);
    f.set_kern(ids[0], "H", "o", -30);
    f.set_kern(ids[0], "public.kern1.O", "H", -15);
    if (ids.size() > 1) {
        f.set_kern(ids[1], "H", "o", -50);
        f.set_kern(ids[1], "public.kern1.O", "H", -25);
    }

    f.features = "feature liga {\n    sub H H by O;\n} liga;\n";
    f.reindex();
    return f;
}

}  // namespace quillery::demo
