// The collision scan: the pair test's cases on rectangles, the order of the result, cancelling,
// workers that fail or cannot start, and the scan of real masters against an independent measure.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fmt/format.h>
#include <functional>
#include <mutex>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "core/collide/collide.h"
#include "core/lang/lang.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/progress/progress.h"
#include "core/ufo/ufo.h"
#include "model_test_util.h"
#include "support/test_support.h"

namespace quillery {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

void rect_glyph(model::Font& f, const std::string& name, double x0, double x1, double y0, double y1, double width,
                std::optional<std::uint32_t> cp = std::nullopt) {
    auto& g = test::add(f, name, cp);
    model::Layer layer;
    layer.width = width;
    layer.contours.push_back(test::contour({test::on(x0, y0), test::on(x1, y0), test::on(x1, y1), test::on(x0, y1)}));
    g.layers[f.masters[0].id] = layer;
}

// Rectangles whose pairs overlap by known amounts: A and T overhang their advance by 40 on the
// right, V, W and o end exactly on theirs, the period lies between two band middle lines.
model::Font rect_font() {
    model::Font f;
    f.glyphs.clear();
    rect_glyph(f, "A", 0, 600, 0, 700, 560, 'A');
    rect_glyph(f, "T", 0, 600, 0, 700, 560, 'T');
    rect_glyph(f, "V", 0, 500, 0, 700, 500, 'V');
    rect_glyph(f, "W", 0, 500, 0, 700, 500, 'W');
    rect_glyph(f, "o", 0, 400, 0, 500, 400, 'o');
    rect_glyph(f, "period", 100, 200, 3, 7, 300, '.');
    // Never scanned: a mark, a space, an unexported glyph, the glyphs of two recorded fixes.
    rect_glyph(f, "acutecomb", -300, 900, 0, 700, 0, 0x301);
    rect_glyph(f, "space", -300, 900, 0, 700, 0, ' ');
    rect_glyph(f, "hidden", -300, 900, 0, 700, 0);
    f.glyphs.back().export_ = false;
    rect_glyph(f, "f_i", -300, 900, 0, 700, 0);
    rect_glyph(f, "T.short", -300, 900, 0, 700, 0);
    f.fixes = {{"f", "i", collide::FixKind::Ligature}, {"T", "x", collide::FixKind::Alternate}};
    f.reindex();
    f.set_kern(f.masters[0].id, "A", "V", 50);   // keeps A, V apart: cleared
    f.set_kern(f.masters[0].id, "V", "W", -30);  // brings V, W together: a pair
    return f;
}

collide::ScanResult scan(const model::Font& f, double tolerance, collide::Workers w = {}) {
    auto r = collide::scan_with(f, f.masters[0].id, progress::none(), collide::ignore_batch, tolerance, w);
    EXPECT_TRUE(r.has_value()) << r.error().text(true);
    return r ? *r : collide::ScanResult{};
}

TEST(CollideScan, RectanglesGiveTheKnownPairsInOrder) {
    const auto f = rect_font();
    progress::Progress p;
    const auto r = collide::scan_with(f, f.masters[0].id, p, collide::ignore_batch, 0.0);
    ASSERT_TRUE(r);
    struct Row {
        const char* first;
        const char* second;
        double overlap, bare, kern, bottom, top;
    };
    // Equal overlaps by names; A, V is not here (its kerning clears it), V, W is (its kerning
    // makes it collide although it only touches bare).
    const Row rows[] = {
        {"A", "A", 40, 40, 0, 0, 700},  {"A", "T", 40, 40, 0, 0, 700}, {"A", "W", 40, 40, 0, 0, 700},
        {"A", "o", 40, 40, 0, 0, 500},  {"T", "A", 40, 40, 0, 0, 700}, {"T", "T", 40, 40, 0, 0, 700},
        {"T", "V", 40, 40, 0, 0, 700},  {"T", "W", 40, 40, 0, 0, 700}, {"T", "o", 40, 40, 0, 0, 500},
        {"V", "W", 30, 0, -30, 0, 700},
    };
    ASSERT_EQ(r->pairs.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& got = r->pairs[i];
        const auto& want = rows[i];
        SCOPED_TRACE(std::string(want.first) + "," + want.second);
        EXPECT_EQ(got.first, want.first);
        EXPECT_EQ(got.second, want.second);
        EXPECT_EQ(got.overlap, want.overlap);
        EXPECT_EQ(got.bare_overlap, want.bare);
        EXPECT_EQ(got.kern, want.kern);
        EXPECT_EQ(got.contact_bottom, want.bottom);
        EXPECT_EQ(got.contact_top, want.top);
    }
    ASSERT_EQ(r->cleared.size(), 1u);
    EXPECT_EQ(r->cleared[0].first, "A");
    EXPECT_EQ(r->cleared[0].second, "V");
    EXPECT_EQ(r->cleared[0].overlap, -10);
    EXPECT_EQ(r->cleared[0].contact_bottom, INF);
    EXPECT_EQ(r->cleared[0].contact_top, -INF);
    // Five glyphs with a profile pair with each other and themselves; the period counts in the
    // progress only.
    EXPECT_EQ(r->scanned, 25u);
    EXPECT_EQ(p.total.load(), 6u);
    EXPECT_EQ(p.done.load(), 6u);
    EXPECT_EQ(r->master, f.masters[0].id);
    EXPECT_EQ(r->tolerance, 0.0);
}

TEST(CollideScan, ToleranceDecidesTouchingAndGaps) {
    const auto f = rect_font();
    const auto has = [](const collide::ScanResult& r, std::string_view a, std::string_view b) {
        return std::ranges::any_of(r.pairs, [&](const auto& p) { return p.first == a && p.second == b; });
    };
    struct Row {
        double tolerance;
        bool touching_vv;  // V, V touch exactly: overlap 0
        bool gap_ov;       // o, V leave a gap of 0 as well; A, o overlap 40
        bool ao;
    };
    const Row rows[] = {{0, false, false, true}, {-1, true, true, true}, {40, false, false, false}, {39.5, false, false, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tolerance);
        const auto r = scan(f, row.tolerance);
        EXPECT_EQ(has(r, "V", "V"), row.touching_vv);
        EXPECT_EQ(has(r, "o", "V"), row.gap_ov);
        EXPECT_EQ(has(r, "A", "o"), row.ao);
    }
}

TEST(CollideScan, EmptyScansAndUnmeasurablePairs) {
    const auto f = rect_font();
    const auto none = collide::scan_with(f, "no such master", progress::none(), collide::ignore_batch, 0.0);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->scanned, 0u);
    EXPECT_TRUE(none->pairs.empty());

    const auto m = f.masters[0].id;
    EXPECT_EQ(collide::pair_overlap(f, m, "A", "o"), 40.0);
    EXPECT_EQ(collide::pair_overlap(f, m, "V", "W"), 30.0);
    EXPECT_EQ(collide::pair_overlap(f, m, "A", "V"), -10.0);
    // The fix glyphs are measured when named; only the scan leaves them out.
    EXPECT_TRUE(collide::pair_overlap(f, m, "f_i", "o").has_value());
    EXPECT_FALSE(collide::pair_overlap(f, m, "A", "period"));  // no profile
    EXPECT_FALSE(collide::pair_overlap(f, m, "A", "missing"));
    EXPECT_FALSE(collide::pair_overlap(f, "other", "A", "o"));
}

// Forty glyphs: three batches of first glyphs.
model::Font many_font() {
    model::Font f;
    f.glyphs.clear();
    for (int i = 0; i < 40; ++i) rect_glyph(f, fmt::format("g{:02}", i), -i, 500 + i, 0, 700, 500);
    f.reindex();
    return f;
}

TEST(CollideScan, CancelledScanKeepsTheBatchesBegun) {
    const auto f = many_font();
    progress::Progress p;
    std::atomic<int> batches{0};
    const auto r = collide::scan_with(
        f, f.masters[0].id, p,
        [&](collide::BatchReport) {
            ++batches;
            p.cancel = true;
        },
        0.0, {.count = 1, .start = {}});
    ASSERT_TRUE(r);
    EXPECT_EQ(batches.load(), 1);
    EXPECT_EQ(r->scanned, 16u * 40u);
    EXPECT_EQ(p.done.load(), 16u);
    ASSERT_FALSE(r->pairs.empty());
    EXPECT_EQ(r->pairs.front().first, "g15");
    EXPECT_EQ(r->pairs.front().second, "g39");
    EXPECT_TRUE(std::ranges::is_sorted(r->pairs, std::greater<>{}, &collide::ScanPair::overlap));
}

TEST(CollideScan, WorkersThatCannotStartLeaveTheirBatchesToTheOthers) {
    const auto f = many_font();
    const auto serial = scan(f, 0.0, {.count = 1, .start = {}});
    EXPECT_EQ(serial.scanned, 1600u);
    struct Row {
        const char* name;
        unsigned fail_from;  // starts with this index and after throw
    };
    for (const Row row : {Row{"none start", 0}, Row{"one starts", 1}, Row{"two start", 2}}) {
        SCOPED_TRACE(row.name);
        std::atomic<unsigned> calls{0};
        collide::Workers w{3, [&](std::function<void()> job) {
                               if (calls++ >= row.fail_from)
                                   throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
                               return std::thread(std::move(job));
                           }};
        EXPECT_EQ(scan(f, 0.0, w), serial);
    }
}

TEST(CollideScan, AFailingWorkerEndsTheScanWithAText) {
    const auto f = many_font();
    const auto r = collide::scan_with(
        f, f.masters[0].id, progress::none(), [](collide::BatchReport) { throw std::runtime_error("disque plein"); },
        0.0, {.count = 4, .start = {}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(true), "a worker of the scan failed: disque plein");
    EXPECT_EQ(r.error().text(false), "un fil de calcul du balayage a échoué : disque plein");
}

TEST(CollideScan, BatchReportsAddUpToTheResult) {
    const auto f = many_font();
    std::mutex m;
    std::uint64_t scanned = 0;
    std::size_t pairs = 0;
    const auto r = collide::scan_with(
        f, f.masters[0].id, progress::none(),
        [&](collide::BatchReport b) {
            const std::scoped_lock lock(m);
            scanned += b.scanned;
            pairs += b.pairs.size();
        },
        0.0, {.count = 8, .start = {}});
    ASSERT_TRUE(r);
    EXPECT_EQ(scanned, r->scanned);
    EXPECT_EQ(pairs, r->pairs.size());
}

// An independent measure of a pair's penetration on the scan's own band lines: outlines flattened
// finely, crossings of each polyline edge with the line by plain interpolation.
struct Extremes {
    std::vector<double> left, right;
};
Extremes flat_profile(const geom::BezPath& path, const collide::Bands& bands) {
    const auto flat = geom::flatten(path, 0.01);
    Extremes e{std::vector<double>(bands.count, INF), std::vector<double>(bands.count, -INF)};
    for (const auto& s : geom::segments(flat)) {
        const geom::Point a = s.start(), b = s.end();
        if (a.y == b.y) continue;
        for (std::size_t i = 0; i < bands.count; ++i) {
            const double y = bands.middle(i);
            if (y < std::min(a.y, b.y) || y > std::max(a.y, b.y)) continue;
            const double x = a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y);
            e.left[i] = std::min(e.left[i], x);
            e.right[i] = std::max(e.right[i], x);
        }
    }
    return e;
}

class CollideMulish : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        auto f = ufo::import_designspace((test::corpus_dir() / "mulish" / "ufo" / "Mulish.designspace").string());
        ASSERT_TRUE(f) << f.error();
        font_ = new model::Font(std::move(*f));
    }
    static void TearDownTestSuite() {
        delete font_;
        font_ = nullptr;
    }
    static model::Font* font_;
};
model::Font* CollideMulish::font_ = nullptr;

TEST_F(CollideMulish, OneWorkerAndEightGiveTheSameResult) {
    for (const auto& master : font_->masters) {
        SCOPED_TRACE(master.name);
        const auto one = collide::scan_with(*font_, master.id, progress::none(), collide::ignore_batch, 0.0,
                                            {.count = 1, .start = {}});
        const auto eight = collide::scan_with(*font_, master.id, progress::none(), collide::ignore_batch, 0.0,
                                              {.count = 8, .start = {}});
        ASSERT_TRUE(one && eight);
        EXPECT_GT(one->scanned, 100000u);
        EXPECT_FALSE(one->pairs.empty());
        EXPECT_EQ(*one, *eight);
    }
}

TEST_F(CollideMulish, PairsAgreeWithPairOverlapAndAFlattenedMeasure) {
    const auto& master = font_->masters[0];
    const auto r = collide::scan_with(*font_, master.id, progress::none(), collide::ignore_batch, 0.0);
    ASSERT_TRUE(r && !r->pairs.empty());
    std::size_t equal = 0, sampled = 0;
    const std::size_t step = std::max<std::size_t>(1, r->pairs.size() / 200);
    for (std::size_t i = 0; i < r->pairs.size(); i += step) {
        const auto& p = r->pairs[i];
        ++sampled;
        const auto alone = collide::pair_overlap(*font_, master.id, p.first, p.second);
        ASSERT_TRUE(alone);
        if (*alone == p.overlap) ++equal;
        // The independent measure on the pair's own bands, which `pair_overlap` uses too.
        const auto* a = font_->glyph(p.first);
        const auto* b = font_->glyph(p.second);
        const auto pa = font_->layer_path(a->layers.at(master.id), master.id);
        const auto pb = font_->layer_path(b->layers.at(master.id), master.id);
        const auto ba = geom::bbox(pa), bb = geom::bbox(pb);
        const auto bands = collide::bands_between(std::min(ba.y0, bb.y0), std::max(ba.y1, bb.y1),
                                                  collide::band_height(font_->info.upm));
        const auto ea = flat_profile(pa, bands), eb = flat_profile(pb, bands);
        const double width = a->layers.at(master.id).width;
        double best = -INF;
        for (std::size_t k = 0; k < bands.count; ++k)
            if (std::isfinite(ea.right[k]) && std::isfinite(eb.left[k]))
                best = std::max(best, ea.right[k] - (eb.left[k] + width + p.kern));
        EXPECT_NEAR(best, *alone, 1.0) << p.first << "," << p.second;
    }
    // Bands of a pair alone start at the lower of its two glyphs, not at the scan's bottom, so the
    // two grids sample slanted edges at other heights: only part of the pairs measure the same
    // (119 of 202 on the Regular master).
    EXPECT_GE(equal * 2, sampled) << equal << " of " << sampled;
    RecordProperty("pair_overlap_equal", std::to_string(equal) + "/" + std::to_string(sampled));
}

}  // namespace
}  // namespace quillery
