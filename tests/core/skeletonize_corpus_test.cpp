// Skeletonising real drawings: Mulish Bold's glyphs against independent raster peers (scipy's
// exact distance transform for the widths, scikit-image's skeleton for the centre lines), and
// the whole master in each mode, whose overlap must rise from Editable to Faithful to Exact.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/open/open.h"
#include "core/skeletonize/skeletonize.h"
#include "core/threads/threads.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using geom::Point;

const model::Font* skeletonize_corpus_mulish() {
    static const std::optional<model::Font> font = []() -> std::optional<model::Font> {
        const auto file = test::corpus_dir() / "mulish" / "Mulish.glyphs";
        if (!std::filesystem::exists(file)) return std::nullopt;
        auto opened = open::open_font(file.string());
        if (!opened) return std::nullopt;
        return std::move(*opened);
    }();
    return font ? &*font : nullptr;
}

const model::Master* bold(const model::Font& font) {
    for (const auto& m : font.masters)
        if (m.name == "Bold") return &m;
    return nullptr;
}

// The raster frame of the stroke extraction for an outline at `s` pixels per unit.
struct Frame {
    double origin_x = 0, top = 0, s = 1;
    std::size_t w = 0, h = 0;
    std::vector<std::uint8_t> mask;

    // Pixel coordinates, pixel centres at whole numbers.
    Point pixel(Point p) const { return {(p.x - origin_x) * s - 0.5, (top - p.y) * s - 0.5}; }
};

Frame frame_of(const geom::BezPath& outline, double s) {
    const geom::Rect box = geom::bbox(outline);
    Frame f;
    f.s = s;
    f.origin_x = box.x0 - 2 / s;
    f.top = box.y1 + 2 / s;
    f.w = static_cast<std::size_t>(std::ceil((box.width() + 4 / s) * s));
    f.h = static_cast<std::size_t>(std::ceil((box.height() + 4 / s) * s));
    std::vector<double> ys(f.h);
    for (std::size_t i = 0; i < f.h; ++i) ys[i] = f.top - (static_cast<double>(i) + 0.5) / s;
    f.mask = skeletonize::scanline_mask(outline, f.w, ys, f.origin_x, s);
    return f;
}

std::string mask_text(const Frame& f) {
    std::string text = std::to_string(f.w) + " " + std::to_string(f.h) + "\n";
    for (std::size_t y = 0; y < f.h; ++y) {
        for (std::size_t x = 0; x < f.w; ++x) text.push_back(f.mask[x + f.w * y] ? '1' : '0');
        text.push_back('\n');
    }
    return text;
}

const std::string PEERS = std::string(QUILLERY_SOURCE_DIR) + "/tests/support/skeleton_peers.py";

TEST(SkeletonizePeers, WidthsAndCentreLinesAgreeWithScipyAndSkimage) {
    const model::Font* font = skeletonize_corpus_mulish();
    if (!font) GTEST_SKIP() << "corpus absent";
    const model::Master* master = bold(*font);
    ASSERT_NE(master, nullptr);
    test::TempDir dir;
    const auto params = skeletonize::preset(skeletonize::Mode::Editable);
    double width_err = 0, line_err = 0;
    std::size_t width_n = 0, width_within = 0, line_n = 0;
    for (const char* name : {"l", "o", "n", "L", "T", "x", "s", "H"}) {
        SCOPED_TRACE(name);
        const model::Glyph* g = font->glyph(name);
        ASSERT_NE(g, nullptr);
        const model::Layer& layer = g->layers.at(master->id);
        const geom::BezPath outline = layer.outline();
        // Widths at one pixel per unit: font units and pixels are the same.
        const Frame f = frame_of(outline, 1.0);
        const auto mask_file = dir.path() / (std::string(name) + ".mask");
        test::write_file(mask_file, mask_text(f));
        const auto strokes = skeletonize::layer_strokes(layer, params, 1.0);
        ASSERT_FALSE(strokes.empty());
        std::string points;
        std::vector<double> widths;
        for (const auto& s : strokes) {
            if (s.dot) continue;
            // The ends and the junction zones are shaped on purpose; the body of a stroke is compared.
            const std::size_t skip = std::min<std::size_t>(s.points.size() / 4, 40);
            for (std::size_t i = skip; i + skip < s.points.size(); ++i) {
                const Point q = f.pixel(s.points[i]);
                points += fmt::format("{:.3f} {:.3f}\n", q.x, q.y);
                widths.push_back(s.widths[i]);
            }
        }
        const auto points_file = dir.path() / (std::string(name) + ".points");
        test::write_file(points_file, points);
        auto r = test::run_program({"/usr/bin/python3", PEERS, "edt", mask_file.string(), points_file.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        std::istringstream in(r.out);
        for (std::size_t i = 0; i < widths.size(); ++i) {
            double d = 0;
            ASSERT_TRUE(static_cast<bool>(in >> d));
            // Between pixel centres half a pixel inside both edges, the distance to the nearest
            // background pixel centre (half a pixel outside) is half the full width.
            const double err = std::fabs(widths[i] - 2 * d);
            width_err += err;
            width_within += err <= 2.0;
            ++width_n;
        }

        // Centre lines at the job's 200 pixels over the body, as the extraction sees them.
        const double scale = skeletonize::raster_scale(master->ascender, master->descender);
        const Frame g200 = frame_of(outline, scale);
        test::write_file(mask_file, mask_text(g200));
        r = test::run_program({"/usr/bin/python3", PEERS, "skeleton", mask_file.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<Point> theirs;
        std::istringstream sk(r.out);
        for (double x, y; sk >> x >> y;) theirs.push_back({x, y});
        ASSERT_FALSE(theirs.empty());
        scan::Blob blob;
        blob.mask = g200.mask;
        blob.x1 = g200.w;
        blob.y1 = g200.h;
        for (auto v : blob.mask) blob.count += v;
        for (const auto& s : skeletonize::strokes(blob, params))
            for (Point p : s.points) {
                double best = 1e18;
                for (Point q : theirs) best = std::min(best, geom::distance(p, q));
                line_err += best;
                ++line_n;
            }
    }
    ASSERT_GT(width_n, 0u);
    ASSERT_GT(line_n, 0u);
    const double mean_width = width_err / static_cast<double>(width_n);
    const double within = static_cast<double>(width_within) / static_cast<double>(width_n);
    const double mean_line = line_err / static_cast<double>(line_n);
    std::printf("widths: mean |ours − 2·edt| %.2f units, %.0f %% within 2 units (%zu points)\n", mean_width,
                within * 100, width_n);
    std::printf("centre lines: mean distance to skimage's skeleton %.2f pixels (%zu points)\n", mean_line, line_n);
    EXPECT_LE(mean_width, 2.0);
    EXPECT_GE(within, 0.8);
    EXPECT_LE(mean_line, 1.5);
}

TEST(SkeletonizeCorpus, MulishBoldInEveryMode) {
    const model::Font* font = skeletonize_corpus_mulish();
    if (!font) GTEST_SKIP() << "corpus absent";
    const model::Master* master = bold(*font);
    ASSERT_NE(master, nullptr);
    const double scale = skeletonize::raster_scale(master->ascender, master->descender);
    std::vector<const model::Glyph*> glyphs;
    for (const auto& g : font->glyphs) {
        auto it = g.layers.find(master->id);
        if (it != g.layers.end() && !it->second.contours.empty()) glyphs.push_back(&g);
    }
    // The strokes depend only on the extraction's fields, which the three modes share.
    const auto extraction = skeletonize::preset(skeletonize::Mode::Editable);
    std::vector<std::vector<skeletonize::SkeletonStroke>> strokes(glyphs.size());
    threads::parallel_for(glyphs.size(), [&](std::size_t i) {
        strokes[i] = skeletonize::layer_strokes(glyphs[i]->layers.at(master->id), extraction, scale);
    });
    const model::Brush brush = skeletonize::brush_from_widths(strokes);
    std::printf("Mulish Bold: %zu drawn glyphs, brush %.0f–%.0f\n", glyphs.size(), brush.min, brush.max);
    std::vector<double> means;
    for (auto mode : {skeletonize::Mode::Editable, skeletonize::Mode::Faithful, skeletonize::Mode::Exact}) {
        const auto params = skeletonize::preset(mode);
        std::vector<double> overlap(glyphs.size(), -1.0);
        std::vector<std::size_t> nodes(glyphs.size(), 0);
        threads::parallel_for(glyphs.size(), [&](std::size_t i) {
            if (strokes[i].empty()) return;
            model::Layer layer = glyphs[i]->layers.at(master->id);
            const geom::BezPath before = layer.outline();
            if (skeletonize::apply_to_layer(layer, strokes[i], brush, params) == 0) return;
            overlap[i] = skeletonize::overlap(before, layer.outline());
            for (const auto& c : layer.contours)
                for (const auto& n : c.nodes) nodes[i] += n.kind != model::NodeKind::Off;
        });
        double sum = 0, lowest = 2;
        std::size_t count = 0, total_nodes = 0;
        std::string low_name, below;
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            if (overlap[i] < 0) continue;
            sum += overlap[i];
            ++count;
            total_nodes += nodes[i];
            if (overlap[i] < lowest) {
                lowest = overlap[i];
                low_name = glyphs[i]->name;
            }
            if (overlap[i] < 0.8) below += " " + glyphs[i]->name + fmt::format("({:.2f})", overlap[i]);
        }
        // The glyphs below 0.8 on the last run (Editable / Faithful / Exact; "-" at 0.8 or above,
        // 0.80 just under it) and why. Mean overlap 0.904 / 0.928 / 0.939, lowest 0.140 / 0.148 /
        // 0.154 (bullet), 4456 / 5819 / 7550 on-curve nodes over 457 drawn glyphs, brush 27–135.
        //   glyph                         E     F     X     cause
        //   bullet                        0.14  0.15  0.15  a round dot 365 wide: the dot is inked
        //                                                   at the brush's 135 at most
        //   period colon periodcentered   0.73  0.76  0.78  square dots: the round nib covers at
        //   periodcentered.loclCAT        0.70  0.78  -     best the inscribed disc (π/4 = 0.785)
        //   bulletoperator                0.73  0.76  0.78
        //   dotaccentcomb(.case)          0.69  0.76  -
        //   dotaccentcomb.i               0.70  0.79  -
        //   dotbelowcomb                  0.69  0.76  -
        //   dieresiscomb(.case)           0.70  0.79  -
        //   dieresisbelowcomb             0.72  -     -
        //   dieresiscomb_acutecomb(.case) 0.76  -     -     square dots beside the accent's stroke
        //   caroncomb_dotaccentcomb(.case) 0.78 -     -
        //   tildecomb_dieresiscomb(.case) 0.77  -     -
        //   acutecomb_dotaccentcomb.case  0.78  -     -
        //   comma                         0.54  0.56  0.57  a square head (140) about twice as wide as
        //   quotesinglbase                0.54  0.54  0.56  the tail: one stroke follows the tail at
        //   quoteleft                     0.50  0.52  0.53  the tail's width and leaves the head's
        //   quoteright                    0.53  0.55  0.56  far side and corners
        //   commaaccentcomb(.alt)         0.59  0.60  0.61
        //   commaturnedabovecomb(.case)   0.60  0.61  0.63
        //   commaturnedmod                0.71  0.71  0.73
        //   apostrophemod                 0.74  0.75  0.76
        //   semicolon                     0.60  0.63  0.66  the same comma under a square dot
        //   multiply                      0.54  0.54  0.55  a thinning fault: at this raster (0.21
        //                                                   pixel per unit) no skeleton pixel is
        //                                                   left along the / bar of the ×, so only
        //                                                   the \ bar becomes a stroke (at 0.16
        //                                                   both bars do)
        //   paragraph                     0.79  0.78  0.78  the solid bowl (about 220 wide) is
        //                                                   wider than the brush's 135: its stroke
        //                                                   leaves the outer round side
        //   hookabovecomb                 0.80  0.79  -     the bowl swells into a heavy lobe on the
        //   hookabovecomb.case            0.70  0.73  0.76  outside; the stroke keeps the neck's
        //                                                   width (.case in Editable: the lower end
        //                                                   is also cut past the drawing)
        //   __tail-cy                     0.61  0.72  0.72  a square tab, meant to overlap the base
        //   __descender-cy.case.mirror    0.64  0.66  0.69  letter, sticks out beside the bar; the
        //   __descender-cy.cy             0.80  -     -     stroke follows the bar only
        //   r                             0.80  -     -     the stem's flat top above the arm: the
        //                                                   stroke turns into the arm and rounds
        //                                                   the corner off
        //   acutecomb.case                0.80  -     -     a thin slanted wedge with oblique ends:
        //                                                   the round ends overshoot one corner and
        //                                                   miss the other
        ASSERT_GT(count, 0u);
        means.push_back(sum / static_cast<double>(count));
        std::printf("%s: %zu glyphs, mean overlap %.3f, lowest %.3f (%s), %zu on-curve nodes; below 0.8:%s\n",
                    skeletonize::mode_label(mode, false).c_str(), count, means.back(), lowest, low_name.c_str(), total_nodes,
                    below.c_str());
    }
    EXPECT_LT(means[0], means[1]);
    EXPECT_LT(means[1], means[2]);
}

}  // namespace
}  // namespace quillery
