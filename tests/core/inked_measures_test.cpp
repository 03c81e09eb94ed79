// Spacing, kerning, anchors, rules and collisions measure a brush-inked layer on its ink: the
// same answers as for a copy where the ink is plain contours, not those of its skeleton.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <string>

#include "core/autokern/autokern.h"
#include "core/automate/automate.h"
#include "core/brush/brush.h"
#include "core/collide/collide.h"
#include "core/cursive/cursive.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/progress/progress.h"
#include "core/rules/rules.h"

namespace quillery {
namespace {

model::Node inked_measures_node(double x, double y, model::NodeKind kind = model::NodeKind::Line) {
    model::Node n;
    n.x = x;
    n.y = y;
    n.kind = kind;
    return n;
}

model::Contour inked_measures_square(double x0, double y0, double x1, double y1) {
    model::Contour c;
    c.closed = true;
    c.nodes = {inked_measures_node(x0, y0), inked_measures_node(x1, y0), inked_measures_node(x1, y1), inked_measures_node(x0, y1)};
    return c;
}

enum class Form { Inked, Baked, Skeleton };

// "l" is an L-shaped stroke of a 60-unit round brush; "n" a plain box.
model::Font fixture(Form form) {
    model::Font font;
    font.info.upm = 1000;
    font.masters[0].x_height = 500;
    font.masters[0].cap_height = 700;
    const std::string m = font.masters[0].id;
    model::Glyph& l = font.glyphs[font.add_glyph(model::Glyph::make("l", 'l'))];
    model::Layer& ink = l.layers[m];
    ink.width = 300;
    ink.ink = model::Brush::presets()[0];
    ink.ink->min = ink.ink->max = 60;
    model::Contour stroke;
    stroke.nodes = {inked_measures_node(80, 700, model::NodeKind::Move), inked_measures_node(80, 40), inked_measures_node(240, 40)};
    ink.contours = {stroke};
    if (form == Form::Baked) {
        const model::Layer drawn = brush::inked(ink);
        ink.contours = drawn.contours;
        ink.ink.reset();
    } else if (form == Form::Skeleton) {
        ink.ink.reset();
    }
    model::Glyph& n = font.glyphs[font.add_glyph(model::Glyph::make("n", 'n'))];
    n.layers[m].width = 500;
    n.layers[m].contours = {inked_measures_square(50, 0, 450, 500)};
    return font;
}

std::string pair_text(const std::optional<std::pair<double, double>>& p) {
    return p ? fmt::format("{} {}", p->first, p->second) : "none";
}

TEST(InkedMeasures, EveryMeasureReadsTheInkOfABrushLayer) {
    ASSERT_NE(model::inker(), nullptr);
    struct Row {
        const char* what;
        std::function<std::string(model::Font&)> measure;
    };
    const Row rows[] = {
        {"spacing",
         [](model::Font& f) {
             return pair_text(automate::spacing_for(f, *f.glyph("l"), f.masters[0].id, automate::SpacingParams{}));
         }},
        {"kerning",
         [](model::Font& f) {
             autokern::AutoKernParams p;
             p.replace = true;
             autokern::auto_kern_p(f, f.masters[0].id, p, progress::none(), 1);
             return fmt::format("{} {} {}", f.kern_value(f.masters[0].id, "l", "n"),
                                f.kern_value(f.masters[0].id, "n", "l"), f.kern_value(f.masters[0].id, "l", "l"));
         }},
        {"connection anchors",
         [](model::Font& f) {
             return pair_text(cursive::extent_at(f, f.glyph("l")->layers.at(f.masters[0].id), f.masters[0].id, 300));
         }},
        {"rules",
         [](model::Font& f) {
             const auto path = rules::inked_path(f, "l", f.masters[0].id);
             if (!path) return std::string("none");
             const geom::Rect b = geom::bbox(*path);
             return fmt::format("{:.0f} {:.0f} {:.0f} {:.0f}", b.x0, b.y0, b.x1, b.y1);
         }},
        {"collisions",
         [](model::Font& f) {
             const auto overlap = collide::pair_overlap(f, f.masters[0].id, "l", "n");
             return overlap ? fmt::format("{:.1f}", *overlap) : std::string("none");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        model::Font inked = fixture(Form::Inked);
        model::Font baked = fixture(Form::Baked);
        model::Font skeleton = fixture(Form::Skeleton);
        const std::string on_ink = row.measure(inked);
        EXPECT_EQ(on_ink, row.measure(baked));
        EXPECT_NE(on_ink, row.measure(skeleton)) << "the fixture tells the ink from its skeleton";
    }
}

}  // namespace
}  // namespace quillery
