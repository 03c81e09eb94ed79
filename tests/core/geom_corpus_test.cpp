// Robustness of the boolean operation on real outlines: every glyph of two weights of a real
// font, united with a copy of itself shifted by a few units and with a rotated copy, checked
// against the operands' own fills on a grid of points.
#include <cmath>
#include <algorithm>
#include <cstdio>


#include <gtest/gtest.h>

#include "core/geom/geom.h"
#include "core/model/glyph.h"
#include "support/outline_support.h"
#include "support/test_support.h"

namespace quillery::geom {
namespace {

// The cubic outlines of every glyph of a font file, in font units.
std::vector<BezPath> read_outlines(const std::string& file) { return test::font_outlines(file); }

struct Tally {
    int glyphs = 0;
    int failures = 0;
    int mismatched_points = 0;
    int checked_points = 0;
    int area_checks = 0;
    double worst_area_error = 0;  // relative to the raster estimate
};

// Area of the union of two fills by scan lines: on each row the exact crossings of both outlines,
// sorted, give the covered length; the rows sum to the area up to the row spacing.
double raster_union_area(const BezPath& a, const BezPath& b, const Rect& box, int rows) {
    struct Crossing {
        double x;
        int dir;
        int operand;
    };
    std::vector<PathSeg> segs[2] = {segments(a), segments(b)};
    std::vector<Crossing> xs;
    double h = box.height() / rows, area = 0;
    for (int r = 0; r < rows; ++r) {
        double y = box.y0 + (r + 0.5123) * h;
        Line line{{box.x0 - 1, y}, {box.x1 + 1, y}};
        xs.clear();
        for (int k = 0; k < 2; ++k) {
            for (const PathSeg& s : segs[k]) {
                Rect sb = bbox(s);
                if (y < sb.y0 || y > sb.y1) continue;
                for (const LineIntersection& hit : intersect_line(s, line)) {
                    double dy = deriv(s, hit.segment_t).y;
                    if (dy != 0) xs.push_back({eval(s, hit.segment_t).x, dy > 0 ? 1 : -1, k});
                }
            }
        }
        std::sort(xs.begin(), xs.end(), [](const Crossing& p, const Crossing& q) { return p.x < q.x; });
        int w[2] = {0, 0};
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            w[xs[i].operand] += xs[i].dir;
            if (w[0] != 0 || w[1] != 0) area += (xs[i + 1].x - xs[i].x) * h;
        }
    }
    return area;
}

// Grid points where the result's fill differs from the union of the operands' fills, and (for
// some glyphs) the result's area against the scan-line estimate.
void check_union(const BezPath& a, const BezPath& b, const std::vector<BezPath>& result, bool area_check, Tally& t) {
    BezPath r;
    for (const BezPath& c : result) r.append(c);
    Rect box = bbox(a).union_with(bbox(b));
    constexpr int N = 20;
    for (int i = 0; i < N; ++i) {
        for (int j = 0; j < N; ++j) {
            Point p{box.x0 + (i + 0.4321) * box.width() / N, box.y0 + (j + 0.5678) * box.height() / N};
            bool want = winding(a, p) != 0 || winding(b, p) != 0;
            ++t.checked_points;
            if ((winding(r, p) != 0) != want) ++t.mismatched_points;
        }
    }
    if (!area_check) return;
    double estimate = raster_union_area(a, b, box, 400);
    double area = 0;
    for (const BezPath& c : result) area += signed_area(c);
    ++t.area_checks;
    if (estimate > 0) t.worst_area_error = std::fmax(t.worst_area_error, std::fabs(area - estimate) / estimate);
}

struct Case {
    const char* name;
    Affine copy;  // where the second operand goes, around the glyph's centre
    bool around_centre;
};

Tally run(const std::vector<BezPath>& glyphs, const Case& c, BoolEngine engine, bool check) {
    Tally t;
    for (const BezPath& g : glyphs) {
        if (g.empty()) continue;
        ++t.glyphs;
        Affine m = c.copy;
        if (c.around_centre) {
            Point ctr = bbox(g).center();
            m = Affine::translate(ctr.x, ctr.y) * c.copy * Affine::translate(-ctr.x, -ctr.y);
        }
        BezPath other = transform(g, m);
        auto r = boolean_op(g, other, FillRule::NonZero, BoolOp::Union, engine);
        if (!r) {
            ++t.failures;
            continue;
        }
        if (check) check_union(g, other, *r, t.glyphs % 8 == 0, t);
    }
    return t;
}

TEST(GeomCorpus, UnionWithShiftedAndRotatedCopies) {
    const Case cases[] = {
        {"shifted (3, 2)", Affine::translate(3, 2), false},
        {"shifted (100, 0)", Affine::translate(100, 0), false},
        {"rotated 7 degrees", Affine::rotate(7 * 3.14159265358979 / 180), true},
    };
    for (const char* font : {"SourceSans3-Regular.otf", "SourceSans3-Bold.otf"}) {
        auto glyphs = read_outlines((test::corpus_dir() / "source-sans" / font).string());
        ASSERT_GT(glyphs.size(), 1000u) << font;
        for (const Case& c : cases) {
            // lib2geom's graph is run for the record: alone it fails wherever edges of the two
            // operands lie on each other.
            Tally graph = run(glyphs, c, BoolEngine::Graph, false);
            Tally sweep = run(glyphs, c, BoolEngine::Sweep, true);
            std::printf("%s, %s: %d glyphs; failures: graph %d, sweep (default) %d; grid mismatches %d of %d "
                        "points; worst area error %.5f over %d glyphs\n",
                        font, c.name, sweep.glyphs, graph.failures, sweep.failures, sweep.mismatched_points,
                        sweep.checked_points, sweep.worst_area_error, sweep.area_checks);
            // One glyph of the bold weight rotated fails (a crossing lost near a vertex); the
            // callers' guarded retry snaps and shifts such inputs and tries again.
            EXPECT_LE(sweep.failures, 1) << font << " " << c.name;
            // A point may only disagree where a boundary passes within rounding of it.
            EXPECT_LE(sweep.mismatched_points, 2) << font << " " << c.name;
            EXPECT_LT(sweep.worst_area_error, 0.02) << font << " " << c.name;
        }
    }
}

}  // namespace
}  // namespace quillery::geom
