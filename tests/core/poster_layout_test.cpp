// Setting text frames with a fake typesetter at 1 mm per em: glyphs 0.5 mm wide, spaces 0.25 mm,
// ascender 0.8 mm, descender 0.2 mm, so every position is plain arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/poster/poster.h"
#include "core/project/project.h"
#include "poster_fake.h"

namespace quillery {
namespace {

using poster::Align;
using poster::TextFrame;

constexpr double ONE_MM = 72.0 / 25.4;  // a size of 1 mm per em, in points

TextFrame frame(std::string text, double w, Align align = Align::Left) {
    TextFrame f;
    f.x = 0;
    f.y = 0;
    f.w = w;
    f.h = 100;
    f.text = std::move(text);
    f.size = ONE_MM;
    f.leading = 2 * ONE_MM;  // 2 mm
    f.align = align;
    return f;
}

// The characters of each line, read back from the glyph ids, and each glyph's x.
struct Lines {
    std::vector<std::string> text;
    std::vector<std::vector<double>> x;
    std::vector<double> baseline;
    bool overflow;
};
Lines set(const TextFrame& f, const poster::Poster& page = {}) {
    test::FakeTypesetter ts;
    const poster::TextLayout l = poster::layout_text(f, page, ts);
    Lines out{{}, {}, {}, l.overflow};
    for (const auto& line : l.lines) {
        std::string s;
        std::vector<double> xs;
        for (const auto& g : line.glyphs) {
            s += static_cast<char>(g.glyph);
            xs.push_back(g.x);
        }
        out.text.push_back(s);
        out.x.push_back(xs);
        out.baseline.push_back(line.baseline);
    }
    return out;
}

void expect_near(const std::vector<double>& got, const std::vector<double>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << i;
}

TEST(PosterLayout, Breaking) {
    struct Case {
        const char* what;
        TextFrame f;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"break at the last space", frame("ab cd", 2.0), {"ab", "cd"}},
        {"a long word is cut between glyphs", frame("abcdef", 1.2), {"ab", "cd", "ef"}},
        {"the first glyph of a line stays", frame("abc", 0.1), {"a", "b", "c"}},
        // The second space overflows: the line ends before it and its trailing space is not set.
        {"two spaces before the break", frame("ab  cd", 1.3), {"ab", "cd"}},
        {"leading spaces stay", frame(" ab", 5), {" ab"}},
        {"paragraphs", frame("ab\ncd", 5), {"ab", "cd"}},
        {"carriage return is a character", frame("a\rb", 5), {"a\rb"}},
        {"empty text", frame("", 5), {""}},
        {"final line feed", frame("ab\n", 5), {"ab", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Lines l = set(c.f);
        EXPECT_EQ(l.text, c.lines);
        EXPECT_FALSE(l.overflow);
        for (std::size_t i = 0; i < l.baseline.size(); ++i) EXPECT_NEAR(l.baseline[i], 0.8 + 2.0 * i, 1e-9);
    }
}

TEST(PosterLayout, Alignment) {
    struct Case {
        const char* what;
        TextFrame f;
        std::vector<std::vector<double>> x;
    };
    const Case cases[] = {
        {"left", frame("ab", 2, Align::Left), {{0, 0.5}}},
        {"center", frame("ab", 2, Align::Center), {{0.5, 1.0}}},
        {"right", frame("ab", 2, Align::Right), {{1.0, 1.5}}},
        // The trailing space of a broken line does not count in the natural width.
        {"right without the trailing space", frame("ab cd", 2.2, Align::Right), {{1.2, 1.7}, {1.2, 1.7}}},
        // Line 1 "ab cd" (2.25 mm, one space) stretched to 2.5; the last line stays at the left.
        {"justify", frame("ab cd ef", 2.5, Align::Justify), {{0, 0.5, 1.0, 1.5, 2.0}, {0, 0.5}}},
        {"justify-all stretches the last line", frame("ab cd e f", 2.5, Align::JustifyAll),
         {{0, 0.5, 1.0, 1.5, 2.0}, {0, 0.5, 2.0}}},
        {"justified line without spaces", frame("abcdef", 1.2, Align::Justify), {{0, 0.5}, {0, 0.5}, {0, 0.5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Lines l = set(c.f);
        ASSERT_EQ(l.x.size(), c.x.size());
        for (std::size_t i = 0; i < c.x.size(); ++i) expect_near(l.x[i], c.x[i]);
    }
}

TEST(PosterLayout, LeadingTrackingAndOverflow) {
    // Negative tracking narrows glyphs and spaces alike: −100/1000 em = −0.1 mm each.
    TextFrame t = frame("a b", 5);
    t.tracking = -100;
    expect_near(set(t).x[0], {0, 0.4, 0.55});

    // Leading 0 with a 12 pt grid: lines on the grid, the first at or below y + ascender − 6 pt.
    poster::Poster page;
    page.grid.baseline = 12;
    TextFrame g = frame("a\nb", 5);
    g.y = 20;
    g.size = 10;
    g.leading = 0;
    const double step = 12 * poster::MM_PER_PT;
    const double want = page.margins[0] + 2 * step;  // 23.47 ≥ 20 + 2.822 − 2.117
    const Lines grid = set(g, page);
    ASSERT_EQ(grid.baseline.size(), 2u);
    EXPECT_NEAR(grid.baseline[0], want, 1e-9);
    EXPECT_NEAR(grid.baseline[1], want + step, 1e-9);
    // Leading 0 and no grid: 1.25 × size.
    page.grid.baseline = 0;
    const Lines free = set(g, page);
    EXPECT_NEAR(free.baseline[1] - free.baseline[0], 12.5 * poster::MM_PER_PT, 1e-9);

    // Too low for the first line: nothing set, overflow. The line that reaches 0.000001 below the
    // bottom still fits; an empty paragraph has no such allowance.
    TextFrame low = frame("ab", 5);
    low.h = 0.5;
    EXPECT_TRUE(set(low).overflow);
    EXPECT_TRUE(set(low).text.empty());
    TextFrame exact = frame("ab\ncd", 5);
    exact.h = 1.0 - 0.0000005;
    EXPECT_EQ(set(exact).text, std::vector<std::string>{"ab"});
    EXPECT_TRUE(set(exact).overflow);
    exact.text = "";
    EXPECT_TRUE(set(exact).overflow);
}

TEST(PosterLayout, RenderPaths) {
    test::FakeTypesetter ts;
    poster::Poster p;
    poster::ShapeItem both;
    both.fill = poster::Rgb{1, 2, 3};
    both.stroke = poster::Rgb{4, 5, 6};
    both.stroke_width = 0.01;
    poster::ShapeItem line;
    line.kind = poster::ShapeKind::Line;
    line.fill = poster::Rgb{1, 2, 3};  // a line is never filled
    poster::ShapeItem bare;
    bare.fill.reset();
    poster::ShapeItem nan_width = both;
    nan_width.stroke_width = NAN;
    TextFrame blank = frame("   ", 50);
    TextFrame text = frame("ab", 50);
    text.color = {9, 9, 9};
    p.items = {both, line, bare, poster::Item{blank}, poster::Item{text}, nan_width};
    const auto paths = poster::render_paths(p, ts);
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[0].fill, (poster::Rgb{1, 2, 3}));
    EXPECT_EQ(paths[0].stroke, (poster::PaintStroke{{4, 5, 6}, 0.05}));
    EXPECT_EQ(paths[1].fill, (poster::Rgb{9, 9, 9}));
    EXPECT_FALSE(paths[1].stroke);
    ASSERT_EQ(paths[1].path.size(), 10u);  // two squares
    // Glyph b at x 0.5, its square 0.1 mm wide flipped to y down from the baseline 0.8.
    EXPECT_NEAR(paths[1].path[5].p[0].x, 0.5, 1e-9);
    EXPECT_NEAR(paths[1].path[7].p[0].y, 0.7, 1e-9);
    EXPECT_EQ(paths[2].stroke->width, 0.05);
}

// A poster read from a file that claims a page of 1e308 mm, a column count near 2^64, a text
// of 1e308 points and shapes far off the page: what the views draw from it (the page's grid and
// guides, every item's painted outline) is a bounded number of finite points near the page.
TEST(PosterLayout, AHostilePosterFromAFileLaysOutOnFinitePointsNearThePage) {
    const auto font = project::from_json(
        R"({"format":"quillery/1","posters":[{"width":1e308,"height":1e308,"margins":[-1e308,1e308,0,1e308],)"
        R"("grid":{"columns":18446744073709551615,"rows":18446744073709551615,"gutter":1e308,"baseline":1e308},)"
        R"("items":[{"Text":{"x":1e308,"y":-1e308,"w":1e308,"h":1e308,"size":1e308,"text":"Hamburg","face":"Label"}},)"
        R"({"Shape":{"kind":"Ellipse","x":-1e308,"y":1e308,"w":1e308,"h":-1e308,"stroke_width":1e308,"stroke":[0,0,0]}},)"
        R"({"Shape":{"kind":"Path","path":[{"nodes":[{"x":1e308,"y":1e308,"kind":"Line"},{"x":-1e308,"y":0,"kind":"Line"},)"
        R"({"x":0,"y":-1e308,"kind":"Line"}],"closed":true}]}}]}]})");
    ASSERT_TRUE(font) << font.error();
    ASSERT_EQ(font->posters.size(), 1u);
    const poster::Poster& p = font->posters[0];
    const auto near_page = [](double x, double y) {
        return std::isfinite(x) && std::isfinite(y) && std::fabs(x) <= 1e5 && std::fabs(y) <= 1e5;
    };
    EXPECT_TRUE(near_page(p.width, p.height));
    const auto columns = poster::columns(p), rows = poster::rows(p);
    EXPECT_LE(columns.size(), 24u);
    EXPECT_LE(rows.size(), 24u);
    for (const auto& r : columns) EXPECT_TRUE(near_page(r.x0, r.y0) && near_page(r.x1, r.y1));
    for (const auto& r : rows) EXPECT_TRUE(near_page(r.x0, r.y0) && near_page(r.x1, r.y1));
    const auto baselines = poster::baselines(p);
    EXPECT_LE(baselines.size(), 2000u);
    for (const double b : baselines) EXPECT_TRUE(near_page(0, b));
    for (const auto& el : poster::guide_path(p))
        for (const auto& pt : el.p) EXPECT_TRUE(near_page(pt.x, pt.y));
    const poster::Typesetter* label = poster::label_typesetter(poster::Face::Label);
    ASSERT_TRUE(label);
    const auto painted = poster::render_paths(p, *label);
    EXPECT_GE(painted.size(), 2u);
    std::size_t points = 0;
    for (const auto& pp : painted) {
        if (pp.stroke) {
            EXPECT_LE(pp.stroke->width, 20.0);
        }
        for (const auto& el : pp.path)
            for (const auto& pt : el.p) {
                EXPECT_TRUE(near_page(pt.x, pt.y));
                ++points;
            }
    }
    EXPECT_LT(points, 100'000u);
}

TEST(PosterLayout, LabelFaces) {
    // The label faces are the built-in monospaced pair, shared by every thread.
    const poster::Typesetter* regular = poster::label_typesetter(poster::Face::Label);
    const poster::Typesetter* bold = poster::label_typesetter(poster::Face::LabelBold);
    ASSERT_TRUE(regular && bold);
    EXPECT_NE(regular, bold);
    EXPECT_EQ(poster::label_typesetter(poster::Face::Font), nullptr);
    const poster::Typesetter* seen[4] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back([&seen, i] { seen[i] = poster::label_typesetter(poster::Face::Label); });
    for (auto& t : threads) t.join();
    for (auto* s : seen) EXPECT_EQ(s, regular);
    for (const auto* face : {regular, bold}) {
        const auto glyphs = face->shape("Wil", {}, {});
        ASSERT_EQ(glyphs.size(), 3u);
        EXPECT_EQ(glyphs[0].x_advance, glyphs[2].x_advance);  // fixed width
        EXPECT_TRUE(face->covers(U'é', {}));
    }
    // A label frame ignores the caller's font.
    test::FakeTypesetter ts;
    TextFrame f = frame("ab", 50);
    f.face = poster::Face::Label;
    const auto l = poster::layout_text(f, {}, ts);
    ASSERT_EQ(l.lines.size(), 1u);
    EXPECT_NE(l.lines[0].glyphs[0].glyph, static_cast<std::uint32_t>('a'));
}

}  // namespace
}  // namespace quillery
