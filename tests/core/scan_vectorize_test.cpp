// Tracing ink marks: the ring reduction, the pixel outlines, the mask preparation, the filters on
// the result, and whole lines of rendered text traced and filled back, against potrace.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "core/model/font.h"
#include "core/poster/poster.h"
#include "core/scan/scan.h"
#include "support/test_support.h"

namespace quillery::scan {
namespace {

using Ring = std::vector<Point>;

Blob mask_of(std::uint64_t w, std::uint64_t h, const std::vector<int>& cells) {
    Blob b;
    b.x1 = w, b.y1 = h;
    b.mask.assign(w * h, 0);
    for (int c : cells) b.mask[static_cast<std::size_t>(c)] = 1;
    b.count = cells.size();
    return b;
}

double ring_area(const Ring& r) {
    double a = 0;
    for (std::size_t i = 0; i < r.size(); ++i) a += geom::cross(r[i], r[(i + 1) % r.size()]);
    return a / 2;  // positive clockwise on screen (y down)
}

TEST(ScanRings, Reduction) {
    const Ring square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    EXPECT_EQ(simplify_ring(square, 0.2), square);
    EXPECT_EQ(simplify_ring(square, 1.0), (Ring{{0, 0}, {1, 1}}));
    for (const Ring& small : {Ring{}, Ring{{1, 2}}, Ring{{0, 0}, {5, 5}, {9, 0}}}) EXPECT_EQ(simplify_ring(small, 0.1), small);
    // A long straight edge with a notch: the notch survives below its depth, not above.
    const Ring notched{{0, 0}, {5, 0}, {6, 0.5}, {7, 0}, {12, 0}, {12, 4}, {0, 4}};
    EXPECT_EQ(simplify_ring(notched, 0.4).size(), 7u);
    EXPECT_EQ(simplify_ring(notched, 0.6).size(), 4u);
}

TEST(ScanRings, PixelOutlines) {
    // One pixel: its four corners, clockwise on screen.
    EXPECT_EQ(trace_rings(mask_of(3, 3, {4})), (std::vector<Ring>{{{1, 1}, {2, 1}, {2, 2}, {1, 2}}}));
    // Corner-touching pixels are outlined apart, never as a figure eight.
    const auto diagonal = trace_rings(mask_of(4, 4, {5, 10}));
    ASSERT_EQ(diagonal.size(), 2u);
    for (const Ring& r : diagonal) EXPECT_EQ(r.size(), 4u);
    // Exact rings, their starts by column, then row. At a corner shared by two pixels the ring
    // turns right onto its own pixel's side, whichever side was listed first; ink on the mask's
    // own edges is outlined as if paper lay beyond them.
    struct Case {
        const char* name;
        Blob mask;
        std::vector<Ring> rings;
    };
    const Case cases[] = {
        {"diagonal", mask_of(4, 4, {5, 10}), {{{1, 1}, {2, 1}, {2, 2}, {1, 2}}, {{2, 2}, {3, 2}, {3, 3}, {2, 3}}}},
        {"anti-diagonal", mask_of(4, 4, {6, 9}), {{{1, 2}, {2, 2}, {2, 3}, {1, 3}}, {{2, 1}, {3, 1}, {3, 2}, {2, 2}}}},
        {"whole mask", mask_of(2, 2, {0, 1, 2, 3}), {{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}}}},
    };
    for (const Case& c : cases) EXPECT_EQ(trace_rings(c.mask), c.rings) << c.name;
    // A ring of ink around a hole: an outer ring and a hole running the other way.
    const auto framed = trace_rings(mask_of(5, 5, {6, 7, 8, 11, 13, 16, 17, 18}));
    ASSERT_EQ(framed.size(), 2u);
    EXPECT_DOUBLE_EQ(ring_area(framed[0]), 9.0);
    EXPECT_DOUBLE_EQ(ring_area(framed[1]), -1.0);
}

TEST(ScanVectorize, MaskPreparation) {
    VecParams p;
    // The border: m = ⌈|ink| + close⌉, never below 0, and the mask one cell further in.
    const Blob dot = mask_of(2, 2, {0, 1, 2, 3});
    struct Case {
        double ink, close;
        std::uint64_t pad, count;
    };
    for (const Case& c : {Case{0, 0, 1, 4}, Case{1, 0, 2, 12}, Case{0, -3, 1, 4}, Case{-1, 0, 2, 0}, Case{0, 1.5, 3, 4}}) {
        p.ink = c.ink, p.close = c.close;
        const PreparedMask m = prepare_mask(dot, p);
        EXPECT_EQ(m.pad, c.pad) << c.ink << " " << c.close;
        EXPECT_EQ(m.grid.width(), 2 + 2 * c.pad) << c.ink << " " << c.close;
        EXPECT_EQ(m.grid.count, c.count) << c.ink << " " << c.close;
    }
    // Closing fills a one-pixel slit between two bars.
    p = VecParams{};
    p.close = 1;
    Blob slit = mask_of(5, 4, {});
    for (int y = 0; y < 4; ++y)
        for (int x : {0, 1, 3, 4}) slit.mask[static_cast<std::size_t>(y * 5 + x)] = 1;
    EXPECT_EQ(trace_rings(prepare_mask(slit, p).grid).size(), 1u);
    // Specks: a 2-cell speck goes, the main piece stays even below the limit, a small hole is
    // filled, paper touching the border never is.
    p = VecParams{};
    p.speckle = 0.5;  // limit (0.5 · 6)² = 9 cells
    Blob specks = mask_of(8, 6, {});
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x) specks.mask[static_cast<std::size_t>(y * 8 + x)] = (x == 1 && y == 2) ? 0 : 1;
    specks.mask[6 * 8 - 1] = specks.mask[6 * 8 - 2] = 1;
    const Blob cleaned = prepare_mask(specks, p).grid;
    EXPECT_EQ(cleaned.count, 24u);
    Blob lonely = mask_of(3, 3, {4});
    EXPECT_EQ(prepare_mask(lonely, p).grid.count, 1u);
}

model::Contour scan_vectorize_polygon(std::initializer_list<Point> pts) {
    model::Contour c;
    c.closed = true;
    for (Point p : pts) c.nodes.push_back({p.x, p.y, model::NodeKind::Line});
    return c;
}

TEST(ScanVectorize, TinyContoursAndStraightening) {
    std::vector<model::Contour> cs{scan_vectorize_polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), scan_vectorize_polygon({{0, 0}, {1.01, 0}, {1.01, 1}, {0, 1}}),
                                   scan_vectorize_polygon({{0, 0}})};
    drop_tiny_contours(cs);
    ASSERT_EQ(cs.size(), 1u);
    EXPECT_DOUBLE_EQ(cs[0].nodes[1].x, 1.01);

    const double t1 = std::tan(std::numbers::pi / 180.0);  // 1° from horizontal
    std::vector<model::Contour> near{scan_vectorize_polygon({{0, 10}, {100, 10 + 100 * t1}, {100, 300}})};
    std::vector<model::Contour> far = near;
    straighten_lines(near, 2);
    EXPECT_EQ(near[0].nodes[0].y, 11);  // round((10 + 11.745) / 2)
    EXPECT_EQ(near[0].nodes[1].y, 11);
    straighten_lines(far, 0.5);
    EXPECT_EQ(far[0].nodes[0].y, 10);
}

TEST(ScanVectorize, SquareAndEngines) {
    Blob square = mask_of(10, 10, {});
    std::fill(square.mask.begin(), square.mask.end(), 1);
    square.count = 100;
    const ToFont identity = [](Point p) { return p; };
    for (VecEngine e : {VecEngine::Precise, VecEngine::Classic}) {
        VecParams p;
        p.engine = e;
        const auto cs = vectorize_with(square, p, identity, 1.0);
        ASSERT_EQ(cs.size(), 1u);
        EXPECT_TRUE(cs[0].closed);
        EXPECT_NEAR(std::abs(cs[0].area()), 100.0, 3.0);
    }
    EXPECT_TRUE(vectorize_with(mask_of(3, 3, {}), VecParams{}, identity, 1.0).empty());
}

// Many marks of different shapes and places traced on threads give, mark after mark, exactly the
// contours of tracing each alone, each mapped from its own box.
TEST(ScanVectorize, MarksOnThreadsAsOneByOne) {
    std::vector<Blob> marks;
    for (std::uint64_t k = 0; k < 24; ++k) {
        const std::uint64_t w = 6 + 3 * (k % 5), h = 5 + 2 * (k % 7);
        Blob b = mask_of(w, h, {});
        const double cx = (static_cast<double>(w) - 1) / 2, cy = (static_cast<double>(h) - 1) / 2;
        for (std::uint64_t y = 0; y < h; ++y) {
            for (std::uint64_t x = 0; x < w; ++x) {
                const double u = (static_cast<double>(x) - cx) / (cx + 0.5), v = (static_cast<double>(y) - cy) / (cy + 0.5);
                const double r = u * u + v * v;
                // Discs, rings with a counter, and discs with a notch cut into them.
                const bool ink = k % 3 == 0 ? r <= 1 : k % 3 == 1 ? r <= 1 && r >= 0.3 : r <= 1 && !(x > w / 2 && y == h / 2);
                if (ink) b.mask[y * w + x] = 1, ++b.count;
            }
        }
        b.x0 = 40 * k, b.x1 = b.x0 + w, b.y0 = 7 * k, b.y1 = b.y0 + h, b.line = k / 6;
        marks.push_back(std::move(b));
    }
    const MarkToFont to_font = [](const Blob& m, Point p) {
        return Point{(static_cast<double>(m.x0) + p.x) * 2.5, 800 - (static_cast<double>(m.y0) + p.y) * 2.5};
    };
    for (VecEngine e : {VecEngine::Precise, VecEngine::Classic}) {
        VecParams p;
        p.engine = e;
        std::vector<model::Contour> alone;
        for (const Blob& m : marks)
            for (model::Contour& c : vectorize_with(m, p, [&](Point q) { return to_font(m, q); }, 2.5))
                alone.push_back(std::move(c));
        ASSERT_GT(alone.size(), marks.size());  // the rings' counters
        EXPECT_EQ(vectorize_marks(marks, p, to_font, 2.5), alone);
    }
    EXPECT_TRUE(vectorize_marks({}, VecParams{}, to_font, 1.0).empty());
}

std::vector<sfnt::PathElement> elements(const std::vector<model::Contour>& cs) {
    std::vector<sfnt::PathElement> out;
    for (const model::Contour& c : cs) {
        for (const geom::PathEl& el : c.path().elements) {
            sfnt::PathElement e;
            switch (el.kind) {
                case geom::PathEl::Kind::MoveTo: e.kind = sfnt::PathElement::move_to; break;
                case geom::PathEl::Kind::LineTo: e.kind = sfnt::PathElement::line_to; break;
                case geom::PathEl::Kind::QuadTo: e.kind = sfnt::PathElement::quad_to; break;
                case geom::PathEl::Kind::CubicTo: e.kind = sfnt::PathElement::curve_to; break;
                case geom::PathEl::Kind::ClosePath: e.kind = sfnt::PathElement::close; break;
            }
            for (int i = 0; i < 3; ++i) e.p[i] = {el.p[i].x, el.p[i].y};
            out.push_back(e);
        }
    }
    return out;
}

// Source Sans lines rendered at 200 px: every traced mark, filled back, covers its own mask to
// within 2 % of its ink, and its area is within 1 % of potrace's tracing of the same mask.
TEST(ScanVectorize, RenderedTextTracesBackAndAgreesWithPotrace) {
    if (!std::filesystem::exists("/usr/bin/hb-view") || !std::filesystem::exists("/usr/bin/potrace") ||
        test::run_program({"/usr/bin/python3", "-c", "import PIL"}).status != 0)
        GTEST_SKIP() << "hb-view, potrace or python3 missing";
    test::TempDir dir;
    const std::string font = (test::corpus_dir() / "source-sans" / "SourceSans3-Regular.otf").string();
    const std::string bold = (test::corpus_dir() / "source-sans" / "SourceSans3-Bold.otf").string();
    struct Traced {
        double area, differ, ink;
    };
    std::map<std::string, Traced> ours;
    double worst_cover = 0, worst_area = 0;
    int index = 0;
    for (const auto& [face, text] : {std::pair{font, std::string("Raging quiz, €&@ 0815")}, {bold, std::string("ÆBOSgé%")}}) {
        const auto png = dir / "line.png";
        auto r = test::run_program({"/usr/bin/hb-view", "--font-size=200", "--margin=30", "-O", "png", "-o", png.string(),
                                    face, text});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string bytes = test::read_file(png);
        const auto sheet = Specimen::load(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        ASSERT_TRUE(sheet);
        const auto marks = sheet->blobs(sheet->otsu());
        ASSERT_GE(marks.size(), 6u);
        for (const Blob& m : marks) {
            if (m.count < 30) continue;
            VecParams p;
            const auto cs = vectorize_with(m, p, [](Point q) { return q; }, 1.0);
            const auto w = static_cast<unsigned>(m.width()), h = static_cast<unsigned>(m.height());
            const auto cover = poster::rasterize(elements(cs), w, h, 1.0);
            std::uint64_t differ = 0;
            for (std::size_t i = 0; i < cover.size(); ++i) differ += (cover[i] >= 0.5f) != (m.mask[i] != 0);
            double area = 0;
            for (const auto& c : cs) area += c.area();
            const std::string name = "m" + std::to_string(index++);
            ours[name] = {std::abs(area), static_cast<double>(differ), static_cast<double>(m.count)};
            // The mask as a PBM with a white border, for potrace.
            std::ofstream pbm(dir / (name + ".pbm"), std::ios::binary);
            pbm << "P1\n" << w + 4 << " " << h + 4 << "\n";
            for (unsigned y = 0; y < h + 4; ++y) {
                for (unsigned x = 0; x < w + 4; ++x) {
                    const bool ink = x >= 2 && y >= 2 && x < w + 2 && y < h + 2 && m.mask[(y - 2) * w + (x - 2)];
                    pbm << (ink ? "1 " : "0 ");
                }
                pbm << "\n";
            }
        }
    }
    const auto r = test::run_program({"/usr/bin/python3", std::string(QUILLERY_SOURCE_DIR) + "/tests/support/scan_peers.py",
                                      "potrace-areas", dir.path().string()});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream in(r.out);
    std::string name;
    double theirs = 0, their_differ = 0;
    int compared = 0;
    while (in >> name >> theirs >> their_differ) {
        ASSERT_TRUE(ours.contains(name)) << name;
        const Traced& t = ours[name];
        const double off = std::abs(t.area - theirs) / theirs;
        worst_area = std::max(worst_area, off);
        EXPECT_LE(off, 0.01) << name << ": ours " << t.area << ", potrace " << theirs;
        // Filled back, at most 2 % of the ink differs, or no more than potrace's own tracing of
        // the mask differs from it (3 % on the curves of a Source Sans R at this size).
        const double share = t.differ / t.ink, their_share = their_differ / t.ink;
        worst_cover = std::max(worst_cover, share);
        EXPECT_LE(share, std::max(0.02, their_share * 1.1)) << name << ": potrace " << their_share;
        ++compared;
    }
    EXPECT_EQ(compared, static_cast<int>(ours.size()));
    std::fprintf(stderr, "worst cover difference %.4f of the ink, worst area difference %.4f\n", worst_cover, worst_area);
}

TEST(ScanVectorize, PlacedImage) {
    // A black square 20 px wide in a 40 × 40 image placed at (100, 700), 2 units a pixel.
    GreyImage g{40, 40, std::vector<std::uint8_t>(1600, 255)};
    for (int y = 10; y < 30; ++y)
        for (int x = 5; x < 25; ++x) g.pixels[static_cast<std::size_t>(y * 40 + x)] = 0;
    ScanImage image{40, 40, *encode_grey_png(g), 100, 700, 2, std::nullopt};
    const auto cs = vectorize_image(image, std::nullopt, false, VecParams{});
    ASSERT_EQ(cs.size(), 1u);
    const geom::Rect box = geom::bbox(cs[0].path());
    EXPECT_NEAR(box.x0, 110, 1);
    EXPECT_NEAR(box.x1, 150, 1);
    EXPECT_NEAR(box.y1, 680, 1);
    EXPECT_NEAR(box.y0, 640, 1);
    // Light ink: the white paper is the mark; a wrong size gives nothing.
    EXPECT_EQ(vectorize_image(image, std::uint8_t{128}, true, VecParams{}).size(), 2u);
    image.w = 41;
    EXPECT_TRUE(vectorize_image(image, std::nullopt, false, VecParams{}).empty());
}

}  // namespace
}  // namespace quillery::scan
