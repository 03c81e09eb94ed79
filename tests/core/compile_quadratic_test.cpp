// Cubic to quadratic conversion: every spline stays within the tolerance of its cubic, and the
// splines of several masters keep the same number of points. Outlines drawn in quadratic
// curves come back in the binary with the points they were drawn with.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <sstream>

#include <fmt/format.h>

#include "core/compile/compile.h"
#include "core/glyphs/glyphs.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/open/open.h"
#include "core/sfnt/sfnt.h"
#include "model_test_util.h"
#include "support/font_support.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using geom::Point;

Point cubic_at(const compile::Cubic& c, double t) {
    double u = 1 - t;
    return c[0] * (u * u * u) + c[1] * (3 * u * u * t) + c[2] * (3 * u * t * t) + c[3] * (t * t * t);
}

// The spline's points with the implied on-curve points between consecutive off-curve points.
std::vector<Point> spline_samples(const std::vector<Point>& s, int per_piece) {
    std::vector<Point> out;
    Point start = s[0];
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
        Point ctrl = s[i];
        Point end = i + 2 < s.size() ? (s[i] + s[i + 1]) * 0.5 : s.back();
        for (int k = 0; k <= per_piece; ++k) {
            double t = static_cast<double>(k) / per_piece, u = 1 - t;
            out.push_back(start * (u * u) + ctrl * (2 * u * t) + end * (t * t));
        }
        start = end;
    }
    return out;
}

double distance_to(const std::vector<Point>& poly, Point p) {
    double best = INFINITY;
    for (std::size_t i = 0; i + 1 < poly.size(); ++i) {
        Point a = poly[i], b = poly[i + 1], ab = b - a;
        double len = geom::dot(ab, ab);
        double t = len > 0 ? std::clamp(geom::dot(p - a, ab) / len, 0.0, 1.0) : 0.0;
        best = std::min(best, geom::distance(p, a + ab * t));
    }
    return best;
}

// Largest distance both ways between the cubic and the spline, sampled densely.
double deviation(const compile::Cubic& c, const std::vector<Point>& s) {
    std::vector<Point> cubic;
    for (int k = 0; k <= 4000; ++k) cubic.push_back(cubic_at(c, k / 4000.0));
    auto quad = spline_samples(s, 400);
    double worst = 0;
    for (Point p : cubic) worst = std::max(worst, distance_to(quad, p));
    for (std::size_t i = 0; i < quad.size(); i += 7) worst = std::max(worst, distance_to(cubic, quad[i]));
    return worst;
}

TEST(CompileQuadratic, EveryShapeStaysWithinTheTolerance) {
    const double k = 0.5522847498 * 500;
    struct Case {
        const char* name;
        compile::Cubic cubic;
        std::size_t max_points;  // a bound that a sensible conversion keeps below
    };
    const Case cases[] = {
        {"quarter circle", {{{500, 0}, {500, k}, {k, 500}, {0, 500}}}, 6},
        {"S-curve", {{{0, 0}, {600, 0}, {-100, 700}, {500, 700}}}, 12},
        {"collinear handles", {{{0, 0}, {100, 100}, {200, 200}, {300, 300}}}, 4},
        {"zero-length handles", {{{0, 0}, {0, 0}, {400, 300}, {400, 300}}}, 12},
        {"one zero-length handle", {{{0, 0}, {0, 0}, {300, 400}, {400, 0}}}, 10},
        {"cusp", {{{0, 0}, {400, 400}, {0, 400}, {400, 0}}}, 20},
        {"long flat curve", {{{0, 0}, {3000, 6}, {7000, -6}, {10000, 0}}}, 12},
        {"tiny curve", {{{10, 10}, {10.2, 10.5}, {10.4, 10.5}, {10.6, 10}}}, 4},
    };
    for (const auto& c : cases) {
        auto r = compile::curves_to_quadratic(std::span<const compile::Cubic>(&c.cubic, 1), 1.0);
        ASSERT_TRUE(r.has_value()) << c.name;
        const auto& s = r->front();
        EXPECT_EQ(s.front(), c.cubic[0]) << c.name;
        EXPECT_EQ(s.back(), c.cubic[3]) << c.name;
        EXPECT_LE(s.size(), c.max_points) << c.name;
        EXPECT_LE(deviation(c.cubic, s), 1.0 + 1e-6) << c.name;
    }
}

TEST(CompileQuadratic, MastersShareOnePieceCount) {
    // A light master converts with one quadratic, a bold one with its wilder curve needs more:
    // both come back with the bold master's count, each within tolerance.
    const compile::Cubic masters[] = {{{{0, 0}, {100, 100}, {200, 100}, {300, 0}}},
                                      {{{0, 0}, {700, 300}, {-300, 600}, {500, 700}}}};
    auto r = compile::curves_to_quadratic(masters, 1.0);
    ASSERT_TRUE(r.has_value());
    ASSERT_EQ(r->size(), 2u);
    EXPECT_GT((*r)[1].size(), 3u);
    EXPECT_EQ((*r)[0].size(), (*r)[1].size());
    for (int i = 0; i < 2; ++i) EXPECT_LE(deviation(masters[i], (*r)[static_cast<std::size_t>(i)]), 1.0 + 1e-6) << i;
}

// The splines are fontTools' converter's, the one fontmake builds with, to the last bit: a
// coordinate it puts exactly on a half unit (115.5) is rounded up there, and one a hair below
// would be rounded down. Single curves and pairs converted together as two masters, of every
// piece count the special cases cover (halves, thirds, quarters, sixths) and beyond.
TEST(CompileQuadratic, SplinesAreFontToolsConvertersToTheBit) {
    if (test::run_program({"/usr/bin/python3", "-c", "import fontTools.cu2qu"}).status != 0)
        GTEST_SKIP() << "python3-fonttools is missing";
    std::vector<std::vector<compile::Cubic>> sets = {
        {{Point{68, 469}, {75, 541}, {100, 644}, {131, 714}}},   // the quoteleft of Noto Sans Bengali Thin
        {{Point{131, 714}, {100, 644}, {75, 541}, {68, 469}}},
    };
    // Integer, half-unit and fractional points over a glyph's range, some long enough for many pieces.
    std::uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    auto coordinate = [&](int kind) {
        const double v = static_cast<double>(next() % 2400) - 600.0;
        return kind == 0 ? v : kind == 1 ? v + 0.5 : v + static_cast<double>(next() % 1000) / 997.0;
    };
    auto cubic = [&] {
        const int kind = static_cast<int>(next() % 3);
        compile::Cubic c;
        for (Point& p : c) p = {coordinate(kind), coordinate(kind)};
        return c;
    };
    for (int i = 0; i < 400; ++i) sets.push_back({cubic()});
    for (int i = 0; i < 100; ++i) {
        compile::Cubic a = cubic(), b = a;
        for (Point& p : b) p = p + Point{static_cast<double>(next() % 41) - 20.0, static_cast<double>(next() % 41) - 20.0};
        sets.push_back({a, b});
    }
    std::string input;
    for (const auto& set : sets) {
        for (const compile::Cubic& c : set)
            for (const Point& p : c) input += fmt::format("{} {} ", p.x, p.y);
        input += "\n";
    }
    test::TempDir dir;
    test::write_file(dir / "curves.txt", input);
    const auto run = test::run_program({"/usr/bin/python3", "-c", R"PY(
import sys
from fontTools.cu2qu import curves_to_quadratic
for line in open(sys.argv[1]):
    v = [float(x) for x in line.split()]
    curves = [[(v[i], v[i + 1]) for i in range(k, k + 8, 2)] for k in range(0, len(v), 8)]
    try:
        splines = curves_to_quadratic(curves, [1.0] * len(curves))
    except Exception:
        print('none')
        continue
    print(' | '.join(' '.join(f'{x.hex()} {y.hex()}' for x, y in s) for s in splines))
)PY",
                                        (dir / "curves.txt").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    std::size_t compared = 0, points = 0;
    for (const auto& set : sets) {
        std::string theirs;
        ASSERT_TRUE(std::getline(lines, theirs));
        auto ours = compile::curves_to_quadratic(set, 1.0);
        if (theirs == "none") {
            EXPECT_FALSE(ours.has_value());
            continue;
        }
        ASSERT_TRUE(ours.has_value()) << theirs;
        std::string said;
        for (std::size_t k = 0; k < ours->size(); ++k) {
            if (k > 0) said += " | ";
            for (std::size_t j = 0; j < (*ours)[k].size(); ++j) {
                const Point p = (*ours)[k][j];
                said += fmt::format("{}{:a} {:a}", j > 0 ? " " : "", p.x, p.y);
                ++points;
            }
        }
        // Both sides as numbers: the hexadecimal forms of the two languages differ in their digits.
        std::istringstream a(said), b(theirs);
        std::string x, y;
        bool same = true;
        while (a >> x && b >> y) same = same && (x == "|" ? y == "|" : std::strtod(x.c_str(), nullptr) == std::strtod(y.c_str(), nullptr));
        EXPECT_TRUE(same && !(a >> x) && !(b >> y)) << "ours:   " << said << "\ntheirs: " << theirs;
        ++compared;
    }
    EXPECT_GE(compared, 490u);
    std::cout << compared << " sets of curves, " << points << " points alike\n";
}

TEST(CompileQuadratic, NonFiniteCurvesFindNoSpline) {
    const compile::Cubic bad[] = {{{{0, 0}, {NAN, 0}, {1, 1}, {2, 0}}}, {{{0, 0}, {1e300, -1e300}, {-1e300, 1e300}, {2, 0}}}};
    for (const auto& c : bad) EXPECT_FALSE(compile::curves_to_quadratic(std::span<const compile::Cubic>(&c, 1), 1.0).has_value());
}

// A .glyphs source of one master whose glyph "o" is drawn with `nodes` (format 3 nodes).
std::string quadratic_source(const std::string& nodes) {
    return "{\n.formatVersion = 3;\nfamilyName = Quad;\nfontMaster = (\n{\nid = m01;\n}\n);\nglyphs = (\n{\nglyphname = o;\n"
           "layers = (\n{\nlayerId = m01;\nshapes = (\n{\nclosed = 1;\nnodes = (" + nodes +
           ");\n}\n);\nwidth = 600;\n}\n);\nunicode = 111;\n}\n);\nunitsPerEm = 1000;\n}\n";
}

// The points of the binary's glyph 1 (glyph 0 is .notdef), sorted, with their on-curve flags.
std::vector<std::tuple<int, int, bool>> glyph_points(const compile::Bytes& bytes, std::size_t gid = 1) {
    auto font = sfnt::FontRef::open(bytes);
    if (!font) return {};
    auto glyf = font->table(cff::make_tag("glyf")), loca = font->table(cff::make_tag("loca")), head = font->table(cff::make_tag("head"));
    if (!glyf || !loca || !head || head->size() < 52) return {};
    bool ok = false;
    auto glyphs = test::decode_glyf(*glyf, *loca, (*head)[51] != 0, ok);
    if (!ok || gid >= glyphs.size()) return {};
    auto points = glyphs[gid].points;
    std::sort(points.begin(), points.end());
    return points;
}

// Each node "(x,y,t)" of a format 3 list as a point with its on-curve flag, sorted.
std::vector<std::tuple<int, int, bool>> drawn_points(const std::string& nodes) {
    std::vector<std::tuple<int, int, bool>> out;
    for (std::size_t at = nodes.find('('); at != std::string::npos; at = nodes.find('(', at + 1)) {
        int x = 0, y = 0;
        char t = 0;
        if (std::sscanf(nodes.c_str() + at, "(%d,%d,%c", &x, &y, &t) == 3) out.emplace_back(x, y, t != 'o');
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(CompileQuadratic, QuadraticSourcesKeepTheirPoints) {
    struct Case {
        const char* what;
        const char* nodes;
        bool same_points;  // the binary draws the nodes themselves
    };
    const Case cases[] = {
        // Runs of off-curve nodes meet at implied points, which stay implied; a smooth node drawn
        // halfway between its off-curve nodes stays.
        {"quadratic runs", "(100,0,l),(300,0,o),(400,100,o),(400,300,qs),(400,500,o),(300,600,o),(100,600,q)", true},
        {"one off-curve node per curve",
         "(0,300,qs),(0,600,o),(300,600,qs),(600,600,o),(600,300,qs),(600,0,o),(300,0,qs),(0,0,o)", true},
        {"a closed path of off-curve nodes alone", "(0,0,o),(600,0,o),(600,600,o),(0,600,o)", true},
        // The same outline drawn with cubic curves: converted, with points of its own.
        {"cubic curves", "(100,0,l),(300,0,o),(400,100,o),(400,300,c),(400,500,o),(300,600,o),(100,600,c)", false},
    };
    for (const Case& c : cases) {
        auto font = glyphs::import_text(quadratic_source(c.nodes), "q.glyphs");
        ASSERT_TRUE(font) << c.what << ": " << font.error().message_in(false);
        auto bytes = compile::compile(*font);
        ASSERT_TRUE(bytes) << c.what << ": " << bytes.error();
        const auto points = glyph_points(*bytes);
        ASSERT_FALSE(points.empty()) << c.what;
        if (c.same_points) {
            EXPECT_EQ(points, drawn_points(c.nodes)) << c.what;
            EXPECT_EQ(font->load_notes.quadratic_paths, std::vector<std::string>{"o (m01)"}) << c.what;
        } else {
            EXPECT_NE(points, drawn_points(c.nodes)) << c.what;
            EXPECT_TRUE(font->load_notes.quadratic_paths.empty()) << c.what;
        }
    }
    auto font = glyphs::import_text(quadratic_source(cases[0].nodes), "q.glyphs");
    ASSERT_TRUE(font);
    EXPECT_EQ(open::notes_summary(font->load_notes, true), "Quadratic paths converted to cubic curves: o (m01).");
    EXPECT_EQ(open::notes_summary(font->load_notes, false), "Chemins quadratiques convertis en courbes cubiques\u00a0: o (m01).");
}

// A glyph of two masters on wght: quadratic curves raised to cubic ones in the first, the same
// curves with one handle moved in the second (`moved`, else the same curves).
model::Font two_master_quadratic(bool moved) {
    model::Font f;
    f.info.family = "Quad Var";
    f.axes = {model::Axis{"wght", "Weight", 100, 100, 900, {}}};
    f.masters = {model::Master{}, model::Master{}};
    f.masters[0].id = "m01", f.masters[0].name = "Thin", f.masters[0].location = {{"wght", 100}};
    f.masters[1].id = "m02", f.masters[1].name = "Black", f.masters[1].location = {{"wght", 900}};
    using geom::PathEl;
    auto raised = [](double k) {
        const std::vector<PathEl> els = {PathEl::move_to({100, 0}), PathEl::quad_to({300 * k, 0}, {350 * k, 50 * k}),
                                         PathEl::quad_to({400 * k, 100 * k}, {400 * k, 300 * k}), PathEl::line_to({100, 300 * k}),
                                         PathEl::close_path()};
        // As a reader leaves it: the implied point is not smooth.
        model::Contour c = model::Contour::from_path_elements(els).front();
        for (auto& n : c.nodes) n.smooth = false;
        return c;
    };
    auto& o = test::add(f, "o", 'o');
    o.layers["m01"].contours = {raised(1.0)};
    o.layers["m01"].width = 500;
    o.layers["m02"].contours = {raised(1.5)};
    if (moved) o.layers["m02"].contours[0].nodes[1].y += 40;
    o.layers["m02"].width = 700;
    f.reindex();
    return f;
}

TEST(CompileQuadratic, MastersStayCompatible) {
    for (bool moved : {false, true}) {
        const model::Font f = two_master_quadratic(moved);
        auto variable = compile::compile(f);
        ASSERT_TRUE(variable) << variable.error();
        const auto points = glyph_points(*variable);
        std::vector<std::vector<std::tuple<int, int, bool>>> masters;
        for (const char* id : {"m01", "m02"}) {
            auto bytes = compile::compile_master(f, id);
            ASSERT_TRUE(bytes) << bytes.error();
            masters.push_back(glyph_points(*bytes));
        }
        if (!moved) {
            // Quadratic in both masters: the drawn points, the implied one left out.
            EXPECT_EQ(points.size(), 5u);
            EXPECT_EQ(points, masters[0]);
            EXPECT_EQ(masters[1].size(), 5u);
        } else {
            // Not quadratic in the second master: both converted alike, with the same points,
            // where the first alone keeps its quadratic points.
            EXPECT_EQ(masters[0].size(), 5u);
            EXPECT_GT(points.size(), 5u);
            EXPECT_NE(points, masters[0]);
        }
        // At the second master the variable font draws that master's on-curve points.
        test::TempDir dir;
        test::write_file(dir / "vf.ttf", std::string(variable->begin(), variable->end()));
        auto run = test::run_program({"/usr/bin/python3", "-c",
                                      "import sys\n"
                                      "from fontTools.ttLib import TTFont\n"
                                      "from fontTools.varLib import instancer\n"
                                      "f = instancer.instantiateVariableFont(TTFont(sys.argv[1]), {'wght': 900})\n"
                                      "g = f['glyf']['o']\n"
                                      "print(sorted((round(x), round(y)) for (x, y), on in zip(g.coordinates, g.flags) if on & 1))\n",
                                      (dir / "vf.ttf").string()});
        ASSERT_EQ(run.status, 0) << run.err;
        std::string on_points = "[";
        for (const auto& [x, y, on] : masters[1])
            if (on) on_points += fmt::format("{}({}, {})", on_points.size() > 1 ? ", " : "", x, y);
        EXPECT_EQ(run.out, on_points + "]\n") << (moved ? "moved" : "quadratic");
    }
}

}  // namespace
}  // namespace quillery
