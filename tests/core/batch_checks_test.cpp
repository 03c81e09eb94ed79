// The batch lines of the zone, rule and redraw commands do what the direct calls do, and say so.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include <fmt/format.h>

#include "core/batch/batch.h"
#include "core/edit/edit.h"
#include "core/lang/lang.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/redraw/redraw.h"
#include "core/rules/rules.h"
#include "model_test_util.h"

namespace quillery {
namespace {

using test::contour;
using test::curve;
using test::off;
using test::on;

model::Contour batch_checks_rect(double x0, double y0, double x1, double y1) {
    return contour({on(x0, y0), on(x1, y0), on(x1, y1), on(x0, y1)});
}

model::Contour wobbly_oval(double cx, double cy, double rx, double ry) {
    model::Contour c;
    c.closed = true;
    for (int i = 0; i < 64; ++i) {
        const double a = 2.0 * std::numbers::pi * i / 64;
        const double w = (i % 3 == 0) ? 1.5 : (i % 3 == 1 ? -1.0 : 0.5);
        c.nodes.push_back(on(cx + (rx + w) * std::cos(a), cy + (ry + w) * std::sin(a)));
    }
    return c;
}

// Letters on zones (one a little high), stems off their rule, and a wobbly "o".
model::Font checks_font() {
    model::Font f;
    f.glyphs.clear();
    f.masters[0].x_height = 500;
    f.masters[0].cap_height = 700;
    const auto draw = [&](const std::string& name, std::uint32_t cp, std::vector<model::Contour> contours) {
        auto& g = test::add(f, name, cp);
        g.layers[f.masters[0].id].contours = std::move(contours);
        g.layers[f.masters[0].id].width = 600;
    };
    draw("n", 'n', {batch_checks_rect(0, 0, 80, 500), batch_checks_rect(300, 0, 384, 500), batch_checks_rect(80, 420, 300, 500)});
    draw("u", 'u', {batch_checks_rect(0, 0, 86, 500), batch_checks_rect(300, 0, 380, 500), batch_checks_rect(86, 0, 300, 80)});
    draw("x", 'x', {batch_checks_rect(0, 0, 400, 497)});
    draw("z", 'z', {batch_checks_rect(0, 0, 400, 500)});
    draw("H", 'H', {batch_checks_rect(0, 0, 90, 700), batch_checks_rect(400, 0, 492, 700), batch_checks_rect(90, 330, 400, 400)});
    draw("I", 'I', {batch_checks_rect(0, 0, 90, 700)});
    draw("E", 'E', {batch_checks_rect(0, 0, 90, 700), batch_checks_rect(90, 620, 400, 700), batch_checks_rect(90, 0, 400, 80)});
    draw("o", 'o', {wobbly_oval(250, 250, 200, 260)});
    return f;
}

struct Line {
    std::string line;
    std::function<std::string(model::Font&)> direct;  // the same operation called directly
};

TEST(BatchChecks, LinesEqualTheDirectCalls) {
    const model::Font font = checks_font();
    const std::string m = font.masters[0].id;
    const std::vector<Line> lines = {
        {"zones",
         [&](model::Font& f) {
             const auto r = redraw::check_zones(f, m, 5);
             return std::to_string(r.zones.size()) + " " + std::to_string(r.issues.size());
         }},
        {"rules", [&](model::Font& f) { return std::to_string(rules::check(f, m, 4, 0.93).stems.size()); }},
        {"rule-stems",
         [&](model::Font& f) {
             const auto c = rules::apply_stems(f, m, false, false, 0, 0, 12);
             return fmt::format("{} stem(s) brought to the rule, {} already right, {} left", c.done, c.ok, c.skipped);
         }},
        {"redraw",
         [&](model::Font& f) {
             redraw::RedrawStats total;
             for (auto& g : f.glyphs) {
                 const auto s = redraw::redraw_layer(g.layers[m], {}, 4.5, 1000);
                 total.redrawn += s.redrawn;
             }
             return std::to_string(total.redrawn);
         }},
        {"align-zones 14",
         [&](model::Font& f) {
             const auto zones = redraw::measure_zones(f, m);
             std::size_t n = 0;
             for (auto& g : f.glyphs) n += redraw::align_layer(g.layers[m], zones, 14);
             return fmt::format("{} layer(s), {} node(s) aligned to the zones", f.glyphs.size(), n);
         }},
        {"offset 10 10 grid",
         [&](model::Font& f) {
             std::vector<std::size_t> all(f.glyphs.size());
             for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
             const auto n = redraw::offset_on_grid(f, m, all, edit::OffsetMode::Outward, 10, 10, false);
             return fmt::format("{} layer(s) offset, grid kept", n);
         }},
    };
    for (const auto& l : lines) {
        SCOPED_TRACE(l.line);
        model::Font by_line = font;
        model::Font direct = font;
        batch::BatchState state;
        const auto said = batch::run(by_line, state, l.line, true);
        ASSERT_TRUE(said) << said.error();
        const std::string expected = l.direct(direct);
        EXPECT_EQ(by_line.glyphs, direct.glyphs);
        std::printf("[ batch    ] %s -> %s\n", l.line.c_str(), said->c_str());
        if (l.line == "rule-stems" || l.line.starts_with("align-zones") || l.line.starts_with("offset")) {
            EXPECT_EQ(*said, expected);
        }
    }
}

TEST(BatchChecks, ReportsOfZonesAndRules) {
    const model::Font font = checks_font();
    struct Case {
        bool english;
        std::string line;
        std::string text;
    } cases[] = {
        {true, "zones 2", "zones (flat/round): baseline 0/-10 · x 499/509 · cap 699/707; 1 edge(s) off zone: x -3"},
        {false, "zones 2", "zones (plat/rond) : baseline 0/-10 · x 499/509 · cap 699/707 ; 1 bord(s) hors zone : x -3"},
        {true, "rules 1", "lowercase stem 82, capital stem 90; 5 stem(s) off rule: u +4 n -2 n +2 u -2 H +2; bowls and "
                          "arches to review: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        model::Font f = font;
        batch::BatchState state;
        const auto said = batch::run(f, state, c.line, c.english);
        ASSERT_TRUE(said) << said.error();
        EXPECT_EQ(*said, c.text);
        EXPECT_EQ(f.glyphs, font.glyphs);  // reports change nothing
    }
}

TEST(BatchChecks, ArgumentErrors) {
    const model::Font font = checks_font();
    struct Case {
        std::string line;
        std::string error;
    } cases[] = {
        {"zones 2000", "zones tolerance: 2000 out of range (0 to 1000)"},
        {"rules -1", "rules tolerance: -1 out of range (0 to 1000)"},
        {"rule-stems 1001", "rule-stems tolerance: 1001 out of range (0 to 1000)"},
        {"redraw 0", "redraw tolerance: 0 out of range (strictly between 0 and 1000)"},
        {"align-zones 1e9", "align-zones margin: 1000000000 out of range (0 to 1000)"},
    };
    for (const auto& c : cases) {
        model::Font f = font;
        batch::BatchState state;
        const auto said = batch::run(f, state, c.line, true);
        ASSERT_FALSE(said) << c.line;
        EXPECT_EQ(said.error(), c.error);
        EXPECT_EQ(f.glyphs, font.glyphs);
    }
}

}  // namespace
}  // namespace quillery
