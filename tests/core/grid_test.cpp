// The writing grid: the sheet's cells and code, its PDF file (read by qpdf and poppler), finding
// it again in rendered photographs turned every way, reading its cells and putting them into a
// font.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "core/glyphdata/glyphdata.h"
#include "core/grid/grid.h"
#include "core/model/glyph.h"
#include "core/poster/poster.h"
#include "support/env_guard.h"
#include "support/outline_support.h"
#include "support/test_support.h"

namespace quillery::grid {
namespace {

namespace fs = std::filesystem;

const std::string PEERS = std::string(QUILLERY_SOURCE_DIR) + "/tests/support/scan_peers.py";

model::Font font_named(const std::string& family) {
    model::Font f;
    f.info.family = family;
    return f;
}

std::string text_of(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

TEST(GridSheet, IdentifierAndCodeStrip) {
    EXPECT_EQ(sheet_id("Sans titre"), 0xFCB);
    EXPECT_EQ(sheet_id("  Sans Titre \t"), 0xFCB);
    EXPECT_EQ(sheet_id(""), 0xC8D);
    EXPECT_EQ(sheet_id("abc"), 0xD6F);
    Grid g = Grid::make(font_named("Sans titre"), "m01");
    EXPECT_EQ(g.id, 0xFCB);
    std::vector<int> black;
    for (const Rect& r : g.code_modules()) black.push_back(static_cast<int>(std::lround((r.x0 - 82.5) / 2.5)));
    // Check nibble 8, code word 0xFCBD.
    EXPECT_EQ(black, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 9, 11, 12, 13, 14, 16, 17}));
}

TEST(GridSheet, CellsAndMetrics) {
    const auto& cs = charset();
    ASSERT_EQ(cs.size(), CELLS);
    EXPECT_EQ(std::u32string({cs[0], cs[26], cs[52], cs[62], cs[96], cs[115], cs[134]}), U"Aa0.Ààß");
    model::Font f = font_named("X");
    const Grid g = Grid::make(f, "m01");
    EXPECT_DOUBLE_EQ(g.cells[0].rect.x0, 10);
    EXPECT_DOUBLE_EQ(g.cells[0].rect.y0, 22);
    EXPECT_NEAR(g.cells[0].rect.x1, 31.1111, 1e-4);
    EXPECT_NEAR(g.cells[0].rect.y1, 39.0667, 1e-4);
    EXPECT_NEAR(g.cells[134].rect.x0, 178.8889, 1e-4);
    EXPECT_DOUBLE_EQ(g.cells[134].rect.x1, 200);
    EXPECT_NEAR(g.cells[134].rect.y0, 260.9333, 1e-4);
    EXPECT_DOUBLE_EQ(g.cells[134].rect.y1, 278);
    for (const GridCell& c : {g.cells[0], g.cells[77]}) {
        const double span = c.descender_y - c.ascender_y;
        EXPECT_NEAR((c.baseline_y - c.ascender_y) / span, 0.8, 1e-12);
        EXPECT_NEAR((c.baseline_y - c.x_height_y) / span, 0.5, 1e-12);
    }
    struct Case {
        double asc, desc;
        std::uint16_t upm;
        std::string master;
        double want_asc, want_desc, want_upm;
    };
    for (const Case& c : {Case{900, -300, 2048, "m01", 900, -300, 2048}, Case{700, 695, 12, "m01", 800, -200, 16},
                          Case{900, -300, 0, "nope", 800, -200, 16}, Case{900, -300, 17, "m01", 900, -300, 17}}) {
        f.masters[0].ascender = c.asc, f.masters[0].descender = c.desc, f.masters[0].x_height = 450;
        f.info.upm = c.upm;
        const Grid m = Grid::make(f, c.master);
        EXPECT_EQ(std::tie(m.ascender, m.descender, m.upm), std::tie(c.want_asc, c.want_desc, c.want_upm)) << c.asc;
        EXPECT_EQ(m.x_height, c.master == "nope" ? 500 : 450);
    }
}

TEST(GridSheet, GlyphNamesAddWhatIsMissing) {
    model::Font f = font_named("X");
    f.add_glyph(model::Glyph::make("eacute.alt", 0xE9));
    f.reindex();
    const auto names = glyph_names(f);
    ASSERT_EQ(names.size(), CELLS);
    EXPECT_EQ(names[119], "eacute.alt");
    EXPECT_EQ(names[0], "A");
    EXPECT_EQ(names[62], "period");
    EXPECT_EQ(f.glyphs.size(), CELLS);
    EXPECT_EQ(f.glyph("eacute"), nullptr);
}

TEST(GridPdf, ExactOperatorsAndLayout) {
    model::Font f = font_named("Sans titre");
    const Grid g = Grid::make(f, "m01");
    const auto bytes = g.pdf("2026-03-14", false);
    EXPECT_EQ(bytes, g.pdf("2026-03-14", false));
    const std::string pdf = text_of(bytes);
    for (const char* want : {"0 g\n28.346 793.701 19.843 19.843 re f\n", "547.087 28.346 19.843 19.843 re f\n",
                             "233.858 797.953 7.087 11.339 re f\n",
                             "BT 0.00 g /F2 9.0 Tf 56.693 801.638 Td (QUILLERY \\267 Writing grid) Tj ET\n",
                             "BT 0.35 g /F1 6.5 Tf 56.693 790.299 Td (Sans titre \\267 2026-03-14 \\267 code FCB) Tj ET\n",
                             "BT 0.35 g /F1 6.5 Tf 367.143 790.299 Td (One sign per cell",
                             "28.346 731.150 59.843 48.378 re S\n", "30.898 765.921 m 85.638 765.921 l S\n",
                             "BT 0.00 g /F1 7.5 Tf 31.465 771.307 Td (A) Tj ET\n", "BT 0.50 g /F1 4.6 Tf 43.654 771.307 Td (A) Tj ET\n",
                             "Td (\\() Tj ET", "Td (parenleft) Tj ET", "Td (\\200) Tj ET", "Td (\\214) Tj ET", "Td (\\337) Tj ET",
                             "/MediaBox [0 0 595.28 841.89]", "<< /Title (Quillery grid FCB) /Producer (Quillery) /Creator (Quillery) >>"})
        EXPECT_NE(pdf.find(want), std::string::npos) << want;
    EXPECT_EQ(pdf.substr(0, 15), "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    // Offsets: every xref entry points at its object's first line, startxref at the table.
    const std::size_t xref = pdf.find("\nxref\n") + 1;
    const std::size_t start = pdf.find("startxref\n");
    EXPECT_EQ(std::stoul(pdf.substr(start + 10)), xref);
    for (int n = 1; n <= 7; ++n) {
        const std::size_t off = std::stoul(pdf.substr(xref + 5 + 5 + 20 * static_cast<std::size_t>(n), 10));
        EXPECT_EQ(pdf.substr(off, std::to_string(n).size() + 6), std::to_string(n) + " 0 obj") << n;
    }
    const std::size_t s = pdf.find("stream\n") + 7, e = pdf.find("\nendstream");
    const std::size_t length_at = pdf.find("/Length ") + 8;
    EXPECT_EQ(std::stoul(pdf.substr(length_at)), e - s);
    EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");

    // Family names: cut to 26 characters, "Fonte" when empty, "?" outside Windows-1252.
    const auto label = [](const std::string& family) {
        const std::string p = text_of(Grid::make(font_named(family), "m01").pdf("d", true));
        const std::size_t at = p.find("BT 0.35 g /F1 6.5 Tf 56.693 790.299 Td (") + 40;
        return p.substr(at, p.find(')', at) - at);
    };
    EXPECT_TRUE(label("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234").starts_with("ABCDEFGHIJKLMNOPQRSTUVWXYZ \\267 d \\267 code "));
    EXPECT_EQ(label("").substr(0, 5), "Fonte");
    EXPECT_EQ(label("Ωμέγα Sans").substr(0, 10), "????? Sans");
    EXPECT_NE(text_of(g.pdf("d", true)).find("(QUILLERY \\267 Grille d'\\351criture)"), std::string::npos);
}

TEST(GridPdf, PeersReadTheSheet) {
    if (!fs::exists("/usr/bin/qpdf") || !fs::exists("/usr/bin/pdfinfo") || !fs::exists("/usr/bin/pdftotext"))
        GTEST_SKIP() << "qpdf or poppler-utils missing";
    test::TempDir dir;
    const auto path = dir / "grille.pdf";
    const auto bytes = Grid::make(font_named("Démo Sans"), "m01").pdf("2026-03-14", true);
    test::write_file(path, text_of(bytes));
    auto r = test::run_program({"/usr/bin/qpdf", "--check", path.string()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("No syntax or stream encoding errors found"), std::string::npos) << r.out;
    r = test::run_program({"/usr/bin/pdfinfo", path.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Pages:           1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("595.28 x 841.89 pts (A4)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Quillery grid"), std::string::npos) << r.out;
    r = test::run_program({"/usr/bin/pdftotext", "-enc", "UTF-8", path.string(), "-"});
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* want : {"Grille d'écriture", "Démo Sans", "Œ", "ß", "€", "Agrave", "eacute"})
        EXPECT_NE(r.out.find(want), std::string::npos) << want;
}

// A photograph of a filled sheet, made by the peers: the sheet rendered at 150 dpi, Source Sans
// letters drawn on the cells' baselines, turned and warped. Returns the photograph and the
// homography the peers used.
struct Photo {
    scan::Specimen specimen;
    Homography truth{};
};

std::optional<Photo> photograph(const test::TempDir& dir, const Grid& g, unsigned rotation, bool warp) {
    const auto pdf = dir / "sheet.pdf";
    test::write_file(pdf, text_of(g.pdf("2026-03-14", false)));
    const auto cells = dir / "cells.txt";
    {
        std::ofstream out(cells);
        for (const GridCell& c : g.cells)
            out << static_cast<std::uint32_t>(c.ch) << " " << c.inner.x0 + 2.5 << " " << c.baseline_y << " "
                << (c.descender_y - c.ascender_y) << "\n";
    }
    const auto photo = dir / ("photo" + std::to_string(rotation) + (warp ? "w" : "") + ".png");
    const std::string font = (test::corpus_dir() / "source-sans" / "SourceSans3-Regular.otf").string();
    const auto r = test::run_program({"/usr/bin/python3", PEERS, "grid-photo", pdf.string(), font, cells.string(),
                                      photo.string(), std::to_string(rotation), warp ? "1" : "0"});
    if (r.status != 0) {
        ADD_FAILURE() << r.err;
        return std::nullopt;
    }
    Photo out;
    std::istringstream in(r.out);
    for (double& v : out.truth) in >> v;
    const std::string bytes = test::read_file(photo);
    auto s = scan::Specimen::load(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    if (!s) {
        ADD_FAILURE() << s.error();
        return std::nullopt;
    }
    out.specimen = std::move(*s);
    return out;
}

bool have_photo_peers() {
    return fs::exists("/usr/bin/pdftoppm") &&
           test::run_program({"/usr/bin/python3", "-c", "import cv2, PIL, numpy"}).status == 0;
}

TEST(GridDetect, FindsTheSheetTurnedEveryWay) {
    if (!have_photo_peers()) GTEST_SKIP() << "pdftoppm, OpenCV or PIL missing";
    test::TempDir dir;
    const Grid g = Grid::make(font_named("Sans titre"), "m01");
    struct Case {
        unsigned rotation;
        bool warp;
    };
    for (const Case c : {Case{0, false}, Case{1, false}, Case{2, false}, Case{3, false}, Case{1, true}}) {
        const auto photo = photograph(dir, g, c.rotation, c.warp);
        ASSERT_TRUE(photo);
        const auto d = detect(photo->specimen);
        ASSERT_TRUE(d) << c.rotation << ": " << d.error();
        EXPECT_EQ(d->rotation, c.rotation);
        EXPECT_TRUE(d->code_ok) << c.rotation;
        EXPECT_EQ(d->code, 0xFCB) << c.rotation;
        EXPECT_LE(d->threshold, 150);
        // The peers' homography: the same image point for every place on the sheet (within a
        // pixel), and so the same resolution.
        double worst = 0;
        for (Point p : {Point{13.5, 13.5}, Point{105, 150}, Point{196.5, 283.5}, Point{30, 260}, Point{190, 40}})
            worst = std::max(worst, geom::distance(to_image(d->homography, p), to_image(photo->truth, p)));
        EXPECT_LT(worst, 1.5) << c.rotation;
        const Point o = to_image(photo->truth, {13.5, 13.5});
        const double want = (geom::distance(o, to_image(photo->truth, {196.5, 13.5})) / 183 +
                             geom::distance(o, to_image(photo->truth, {13.5, 283.5})) / 270) / 2;
        EXPECT_NEAR(d->px_per_mm, want, want * 0.02) << c.rotation;
        if (!c.warp) {
            EXPECT_NEAR(d->px_per_mm, 150 / 25.4, 150 / 25.4 * 0.02);
        }
    }
}

// A sheet printed for another family is found with that sheet's code; detection does not compare
// it with the open font's.
TEST(GridDetect, ReadsTheCodeOfAnotherSheet) {
    if (!have_photo_peers()) GTEST_SKIP() << "pdftoppm, OpenCV or PIL missing";
    test::TempDir dir;
    const auto photo = photograph(dir, Grid::make(font_named("abc"), "m01"), 3, false);
    ASSERT_TRUE(photo);
    const auto d = detect(photo->specimen);
    ASSERT_TRUE(d) << d.error();
    EXPECT_EQ(d->rotation, 3u);
    EXPECT_TRUE(d->code_ok);
    EXPECT_EQ(d->code, 0xD6F);
}

double iou(const geom::BezPath& a, const geom::BezPath& b) {
    const auto raster = [](const geom::BezPath& path) {
        std::vector<sfnt::PathElement> els;
        for (const geom::PathEl& el : path.elements) {
            sfnt::PathElement e;
            e.kind = el.kind == geom::PathEl::Kind::MoveTo    ? sfnt::PathElement::move_to
                     : el.kind == geom::PathEl::Kind::LineTo  ? sfnt::PathElement::line_to
                     : el.kind == geom::PathEl::Kind::QuadTo  ? sfnt::PathElement::quad_to
                     : el.kind == geom::PathEl::Kind::CubicTo ? sfnt::PathElement::curve_to
                                                              : sfnt::PathElement::close;
            // y down from 1100 units, x from −100.
            for (int i = 0; i < 3; ++i) e.p[i] = {el.p[i].x + 100, 1100 - el.p[i].y};
            els.push_back(e);
        }
        return poster::rasterize(els, 200, 160, 0.125);
    };
    const auto ra = raster(a), rb = raster(b);
    double inter = 0, uni = 0;
    for (std::size_t i = 0; i < ra.size(); ++i) {
        const bool x = ra[i] >= 0.5f, y = rb[i] >= 0.5f;
        inter += x && y;
        uni += x || y;
    }
    return uni > 0 ? inter / uni : 0;
}

geom::BezPath path_of(const std::vector<model::Contour>& cs) {
    geom::BezPath out;
    for (const model::Contour& c : cs)
        for (const geom::PathEl& el : c.path().elements) out.elements.push_back(el);
    return out;
}

double iou(const std::vector<model::Contour>& a, const std::vector<model::Contour>& b) { return iou(path_of(a), path_of(b)); }

// The source glyph of a cell placed as the reading places ink: its left edge at the side bearing.
std::optional<std::vector<model::Contour>> placed_source(char32_t ch) {
    const std::filesystem::path source = test::corpus_dir() / "source-sans" / "SourceSans3-Regular.otf";
    auto want = test::glyph_contours(source, ch);
    if (!want) return std::nullopt;
    double left = 1e9;
    for (const auto& c : *want) left = std::min(left, geom::bbox(c.path()).x0);
    for (auto& c : *want)
        for (auto& n : c.nodes) n.x += 60 - left;
    return want;
}

// Every written cell is read, and its outline lies on the source glyph. Upright and upside down
// the cells resample the same pixels (the photograph is sampled between pixel centres, where the
// squares' centres are measured), so the readings are the same.
TEST(GridRead, ReadsEveryWrittenCell) {
    if (!have_photo_peers()) GTEST_SKIP() << "pdftoppm, OpenCV or PIL missing";
    test::TempDir dir;
    model::Font f = font_named("Sans titre");
    const Grid g = Grid::make(f, "m01");
    ReadParams precise;
    precise.vector = scan::VecParams{};
    std::vector<std::vector<CellReading>> both;
    std::optional<Photo> upright;
    std::optional<Detection> upright_detection;
    for (unsigned rotation : {0u, 2u}) {
        auto photo = photograph(dir, g, rotation, false);
        ASSERT_TRUE(photo);
        const auto d = detect(photo->specimen);
        ASSERT_TRUE(d) << d.error();
        both.push_back(read(f, photo->specimen, *d, g, precise));
        if (rotation == 0) upright = std::move(photo), upright_detection = *d;
    }
    const auto& readings = both[0];
    ASSERT_EQ(readings.size(), CELLS);
    ASSERT_EQ(both[1].size(), CELLS);
    const std::filesystem::path source = test::corpus_dir() / "source-sans" / "SourceSans3-Regular.otf";
    std::vector<std::pair<double, std::size_t>> scores;
    for (std::size_t i = 0; i < readings.size(); ++i) {
        const CellReading& r = readings[i];
        EXPECT_EQ(r.index, i);
        EXPECT_EQ(r.ch, charset()[i]);
        EXPECT_EQ(r.glyph.name, glyphdata::name_for_char(r.ch));
        EXPECT_EQ(r.glyph.layer.contours, both[1][i].glyph.layer.contours) << i;
        ASSERT_TRUE(r.glyph.image) << i;
        EXPECT_GT(r.ink, 0.0);
        EXPECT_FALSE(r.glyph.layer.ink);
        EXPECT_EQ(r.glyph.layer.width, std::round(r.glyph.layer.width));
        auto want = test::glyph_contours(source, r.ch);
        ASSERT_TRUE(want) << i;
        // The source glyph on the reading's placement: its ink's left edge at the side bearing.
        double left = 1e9;
        for (const auto& c : *want) left = std::min(left, geom::bbox(c.path()).x0);
        for (auto& c : *want)
            for (auto& n : c.nodes) n.x += 60 - left;
        scores.emplace_back(iou(r.glyph.layer.contours, *want), i);
        for (const auto& c : r.glyph.layer.contours)
            for (const auto& n : c.nodes) EXPECT_EQ(n.x, std::round(n.x));
    }
    std::sort(scores.begin(), scores.end());
    const double median = scores[scores.size() / 2].first;
    std::fprintf(stderr, "median IoU %.3f; worst %.3f (cell %zu, U+%04X)\n", median, scores[0].first, scores[0].second,
                 static_cast<unsigned>(charset()[scores[0].second]));
    EXPECT_GE(median, 0.85);

    // Cells with less ink than asked for give no reading; a threshold of its own replaces the
    // detection's.
    ReadParams none;
    none.min_ink = 1e9;
    EXPECT_TRUE(read(f, upright->specimen, *upright_detection, g, none).empty());
    ReadParams faint = precise;
    faint.threshold = 10;
    const auto thin = read(f, upright->specimen, *upright_detection, g, faint);
    ASSERT_FALSE(thin.empty());
    EXPECT_LT(thin[0].ink, readings[0].ink);
}

// In the stroke mode every written cell of the photographed sheet becomes centre lines inked by
// one brush, and the inked letters lie on the source glyphs.
TEST(GridRead, StrokesOfEveryWrittenCell) {
    if (!have_photo_peers()) GTEST_SKIP() << "pdftoppm, OpenCV or PIL missing";
    test::TempDir dir;
    model::Font f = font_named("Sans titre");
    const Grid g = Grid::make(f, "m01");
    const auto photo = photograph(dir, g, 0, false);
    ASSERT_TRUE(photo);
    const auto d = detect(photo->specimen);
    ASSERT_TRUE(d) << d.error();
    ReadParams params;
    params.skeletonize = true;
    const auto readings = read(f, photo->specimen, *d, g, params);
    ASSERT_EQ(readings.size(), CELLS);
    ASSERT_TRUE(readings[0].glyph.layer.ink);
    const model::Brush sheet = *readings[0].glyph.layer.ink;
    EXPECT_EQ(sheet.name, "Scan");
    EXPECT_GE(sheet.max, sheet.min + 2);
    std::vector<std::pair<double, std::size_t>> scores;
    for (std::size_t i = 0; i < readings.size(); ++i) {
        const model::Layer& layer = readings[i].glyph.layer;
        ASSERT_TRUE(layer.ink) << i;
        EXPECT_EQ(*layer.ink, sheet) << i;  // one brush for the whole sheet
        EXPECT_FALSE(layer.contours.empty()) << i;
        const auto want = placed_source(readings[i].ch);
        ASSERT_TRUE(want) << i;
        scores.emplace_back(iou(layer.outline(), path_of(*want)), i);
    }
    std::sort(scores.begin(), scores.end());
    const double median = scores[scores.size() / 2].first;
    std::fprintf(stderr, "strokes: median IoU %.3f; worst %.3f (cell %zu, U+%04X); brush %.0f–%.0f\n", median,
                 scores[0].first, scores[0].second, static_cast<unsigned>(charset()[scores[0].second]), sheet.min,
                 sheet.max);
    EXPECT_GE(median, 0.6);
}

// A sheet seen straight at 6 px/mm with one bar written in the cell of D, 3 mm wide and 5 mm high
// standing on the baseline: on a 1000-unit span it reads as a bar 60 units from the left, on the
// baseline, its height and width scaled by the span, in whole units; the trace says so.
TEST(GridRead, GeometryOfOneCell) {
    test::EnvGuard env{"SKEL_TRACE"};
    ::setenv("SKEL_TRACE", "1", 1);
    model::Font f = font_named("X");
    const Grid g = Grid::make(f, "m01");
    const GridCell& d = g.cells[3];
    scan::Specimen photo{std::vector<std::uint8_t>(1260 * 1782, 255), 1260, 1782, false};
    for (std::uint64_t y = 0; y < photo.h; ++y)
        for (std::uint64_t x = 0; x < photo.w; ++x) {
            const double X = (static_cast<double>(x) + 0.5) / 6, Y = (static_cast<double>(y) + 0.5) / 6;
            if (X >= d.inner.x0 + 3 && X < d.inner.x0 + 6 && Y >= d.baseline_y - 5 && Y < d.baseline_y) photo.pixels[y * photo.w + x] = 0;
        }
    Detection det;
    det.homography = {6, 0, 0, 0, 6, 0, 0, 0, 1};
    det.px_per_mm = 6;
    det.threshold = 128;
    testing::internal::CaptureStderr();
    const auto readings = read(f, photo, det, g, ReadParams{});
    const std::string trace = testing::internal::GetCapturedStderr();
    ASSERT_EQ(readings.size(), 1u);
    const CellReading& r = readings[0];
    EXPECT_EQ(r.index, 3u);
    EXPECT_EQ(r.glyph.name, "D");
    const double u = 1000 / ((d.descender_y - d.ascender_y) * 6);
    geom::Rect box;
    for (const auto& c : r.glyph.layer.contours) box = box.union_with(geom::bbox(c.path()));
    EXPECT_NEAR(box.x0, 60, u);
    EXPECT_NEAR(box.y0, 0, u);
    EXPECT_NEAR(box.y1, 5 * 6 * u, u);
    EXPECT_NEAR(box.x1 - box.x0, 3 * 6 * u, u);
    EXPECT_EQ(r.glyph.layer.width, std::round(18 * u + 120));
    // The share of the writing box the bar covers (a corner pixel may fall between samples).
    const double cell_pixels = std::round((d.inner.x1 - d.inner.x0) * 6) * std::round((d.inner.y1 - d.inner.y0) * 6);
    EXPECT_NEAR(r.ink * cell_pixels, 18 * 30, 2);
    // The ghost lies under the drawing: its pixels at the same scale, the ink's corner on the bar's.
    ASSERT_TRUE(r.glyph.image);
    EXPECT_DOUBLE_EQ(r.glyph.image->scale, u);
    EXPECT_EQ(trace, "case 3 D : 1 tache(s), boîte 18×30 px, 0 trait(s) : \n");
}

// A sheet seen straight at 6 px/mm with ink rectangles given in millimetres from the left edge of
// a cell's writing box and from its baseline (upwards): [x0, x1) × [y0, y1).
struct InkRect {
    double x0, x1, y0, y1;
};
scan::Specimen straight_sheet(const GridCell& cell, const std::vector<InkRect>& rects) {
    scan::Specimen photo{std::vector<std::uint8_t>(1260 * 1782, 255), 1260, 1782, false};
    for (std::uint64_t y = 0; y < photo.h; ++y)
        for (std::uint64_t x = 0; x < photo.w; ++x) {
            const double X = (static_cast<double>(x) + 0.5) / 6 - cell.inner.x0;
            const double Y = cell.baseline_y - (static_cast<double>(y) + 0.5) / 6;
            for (const InkRect& r : rects)
                if (X >= r.x0 && X < r.x1 && Y >= r.y0 && Y < r.y1) photo.pixels[y * photo.w + x] = 0;
        }
    return photo;
}

Detection straight_detection() {
    Detection det;
    det.homography = {6, 0, 0, 0, 6, 0, 0, 0, 1};
    det.px_per_mm = 6;
    det.threshold = 128;
    return det;
}

geom::Rect outline_box(const geom::BezPath& path) { return geom::bbox(path); }

// In the stroke mode the two bars of one cell become two centre lines inked by the sheet brush:
// each runs up the middle of its bar, the brush is "Scan" and as wide as the bars, and the inked
// letter covers the bars again. The trace counts the marks and the strokes and sums each stroke up;
// the ASCII picture of the thinned ink appears only for the characters asked for.
TEST(GridRead, StrokesOfOneCell) {
    test::EnvGuard trace{"SKEL_TRACE"};
    test::EnvGuard ascii{"SKEL_ASCII"};
    ::setenv("SKEL_TRACE", "1", 1);
    model::Font f = font_named("X");
    const Grid g = Grid::make(f, "m01");
    const GridCell& d = g.cells[3];
    // Two bars 2 mm wide and 6 mm high, 4 mm apart.
    const scan::Specimen photo = straight_sheet(d, {{2, 4, 0, 6}, {8, 10, 0, 6}});
    ReadParams params;
    params.skeletonize = true;
    const double u = 1000 / ((d.descender_y - d.ascender_y) * 6);
    for (const char* wanted : {"D", "xyz"}) {
        ::setenv("SKEL_ASCII", wanted, 1);
        testing::internal::CaptureStderr();
        const auto readings = read(f, photo, straight_detection(), g, params);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(readings.size(), 1u) << wanted;
        const model::Layer& layer = readings[0].glyph.layer;
        ASSERT_TRUE(layer.ink) << wanted;
        const model::Brush& sb = *layer.ink;
        EXPECT_EQ(sb.name, "Scan");
        EXPECT_EQ(sb.nib, brush::Nib::Round);
        EXPECT_EQ(sb.gamma, 1.0);
        EXPECT_EQ(sb.taper, 0.0);
        EXPECT_EQ(sb.smoothing, 0.0);
        // The bars are 12 px wide: the brush's widest stroke is about that, in font units.
        EXPECT_GE(sb.max, sb.min + 2);
        EXPECT_NEAR(sb.max, 12 * u, 4 * u);
        ASSERT_EQ(layer.contours.size(), 2u);
        std::vector<double> middles;
        for (const model::Contour& c : layer.contours) {
            EXPECT_FALSE(c.closed);
            const geom::Rect box = geom::bbox(c.path());
            middles.push_back((box.x0 + box.x1) / 2);
            EXPECT_LT(box.x1 - box.x0, 3 * u);
            EXPECT_GT(box.y1 - box.y0, 20 * u);  // the 36 px of the bar less about its width
            for (const model::Node& n : c.nodes) {
                EXPECT_EQ(n.x, std::round(n.x));
                EXPECT_EQ(n.y, std::round(n.y));
            }
        }
        std::sort(middles.begin(), middles.end());
        // The first bar's ink starts at the side bearing; its middle lies 6 px further.
        EXPECT_NEAR(middles[0], 60 + 6 * u, 2 * u);
        EXPECT_NEAR(middles[1], 60 + 42 * u, 2 * u);
        EXPECT_EQ(layer.width, std::round(48 * u + 120));
        const geom::Rect inked = outline_box(layer.outline());
        EXPECT_NEAR(inked.x0, 60, 3 * u);
        EXPECT_NEAR(inked.x1, 60 + 48 * u, 3 * u);
        EXPECT_NEAR(inked.y0, 0, 3 * u);
        EXPECT_NEAR(inked.y1, 36 * u, 3 * u);

        EXPECT_TRUE(err.find("case 3 D : 2 tache(s), boîte 48×36 px, 2 trait(s) : ") != std::string::npos) << err;
        EXPECT_TRUE(err.find(" pts r ") != std::string::npos && err.find(" ; ") != std::string::npos) << err;
        const bool pictured = err.find('#') != std::string::npos;
        EXPECT_EQ(pictured, std::string(wanted) == "D") << err;
    }
}

// The brush of a sheet from all its stroke widths: the least near the 1st percentile (at least
// 1), the greatest near the 99.5th and at least two more.
TEST(GridRead, SheetBrush) {
    struct Case {
        std::vector<double> widths;
        double min, max;
    };
    std::vector<double> ramp;
    for (int i = 0; i <= 200; ++i) ramp.push_back(10 + i * 0.1);  // 10 … 30
    const Case cases[] = {
        {{}, 1, 2},
        {{0.4, 1.9}, 1, 2},
        {{1.9, 0.4}, 1, 2},
        {{7}, 7, 9},
        {ramp, 10, 30},
        {{50, 12, 12, 12}, 12, 50},
    };
    for (const Case& c : cases) {
        const model::Brush b = sheet_brush(c.widths);
        EXPECT_EQ(b.name, "Scan");
        EXPECT_EQ(b.min, c.min) << c.widths.size();
        EXPECT_EQ(b.max, c.max) << c.widths.size();
        EXPECT_EQ(b.melt, 0.0);
        EXPECT_FALSE(b.soft_pressure);
    }
    skeletonize::PixelStroke st;
    st.points.assign(14, Point{});
    st.radii = {2.4, 2.5, 2.5, 2.4, 2.5, 2.5, 2.4, 2.5, 2.5, 2.4, 2.5, 2.5, 2.4, 2.54};
    EXPECT_EQ(stroke_summary(st), "14 pts r 2.5");
    st.radii.clear();
    EXPECT_EQ(stroke_summary(st), "14 pts r -0.0");
}

// A dot too small to be fitted as a line still becomes a stroke: two nodes one unit apart at least.
TEST(GridRead, DotBecomesAShortStroke) {
    model::Font f = font_named("X");
    const Grid g = Grid::make(f, "m01");
    const scan::Specimen photo = straight_sheet(g.cells[0], {{1, 2, 0, 1}});
    ReadParams params;
    params.skeletonize = true;
    params.min_ink = 0.5;
    const auto readings = read(f, photo, straight_detection(), g, params);
    ASSERT_EQ(readings.size(), 1u);
    const model::Layer& layer = readings[0].glyph.layer;
    ASSERT_EQ(layer.contours.size(), 1u);
    ASSERT_TRUE(layer.ink);
    const model::Contour& c = layer.contours[0];
    EXPECT_FALSE(c.closed);
    ASSERT_GE(c.nodes.size(), 2u);
    EXPECT_EQ(c.nodes[0].kind, model::NodeKind::Move);
    EXPECT_GE(c.nodes.back().x - c.nodes.front().x, 1.0);
    // Its ink sits where the dot was: at the side bearing, on the baseline.
    const geom::Rect inked = geom::bbox(layer.outline());
    EXPECT_NEAR((inked.x0 + inked.x1) / 2, 60 + 3 * 1000 / ((g.cells[0].descender_y - g.cells[0].ascender_y) * 6), 12);
}

TEST(GridDetect, FailureMessages) {
    const auto white = [](std::uint64_t w, std::uint64_t h) {
        return scan::Specimen{std::vector<std::uint8_t>(w * h, 255), w, h, false};
    };
    const auto square = [](scan::Specimen& s, std::uint64_t x0, std::uint64_t y0, std::uint64_t side) {
        for (auto y = y0; y < y0 + side; ++y)
            for (auto x = x0; x < x0 + side; ++x) s.pixels[y * s.w + x] = 0;
    };
    // 1401 wide is reduced by 2: 98 rows become 49.
    EXPECT_EQ(detect(white(1401, 98)).error(), "image trop petite");
    EXPECT_TRUE(detect(white(1400, 98)).error().starts_with("repère manquant"));
    auto three = white(300, 420);
    square(three, 20, 20, 10), square(three, 270, 20, 10), square(three, 20, 390, 10);
    EXPECT_EQ(detect(three).error(), "repère manquant dans le coin bas droit");
    auto edge = three;
    square(edge, 290, 410, 10);  // touches the border: never a square
    EXPECT_EQ(detect(edge).error(), "repère manquant dans le coin bas droit");
    // Three pixels of ink (an L) pass as a square on a small image but cannot be measured.
    auto tiny = white(300, 300);
    tiny.pixels[20 * 300 + 20] = tiny.pixels[20 * 300 + 21] = tiny.pixels[21 * 300 + 20] = 0;
    EXPECT_EQ(detect(tiny).error(), "repère illisible");
    // Four squares of a square sheet: not the proportions of the page, and no code strip.
    auto wide = white(400, 400);
    square(wide, 20, 20, 12), square(wide, 368, 20, 12), square(wide, 20, 368, 12), square(wide, 368, 368, 12);
    EXPECT_EQ(detect(wide).error(), "les quatre carrés trouvés ne forment pas une feuille A4");
    // The same squares in the page's proportions pass without a code.
    auto page = white(400, 560);
    square(page, 20, 20, 12), square(page, 368, 20, 12), square(page, 20, 528, 12), square(page, 368, 528, 12);
    const auto ok = detect(page);
    ASSERT_TRUE(ok) << ok.error();
    EXPECT_FALSE(ok->code_ok);
    EXPECT_EQ(ok->rotation, 0u);
}

TEST(GridApply, DrawingsAndGhosts) {
    model::Font f = font_named("X");
    f.add_glyph(model::Glyph::make("A", 0x41));
    f.glyphs[0].layers["m01"].components.push_back({"B", {}, false});
    f.glyphs[0].layers["m01"].scan_xform = geom::Affine::translate(5, 5);
    f.reindex();
    const auto reading = [](const std::string& name, char32_t ch, bool ghost) {
        CellReading r;
        r.glyph.name = name;
        r.glyph.layer.width = 480;
        r.glyph.layer.contours.push_back({});
        if (ghost) r.glyph.image = scan::ScanImage{4, 4, {1, 2}, 0, 0, 1, std::nullopt};
        r.ch = ch;
        return r;
    };
    // Œ is new; two readings of one new name in one call make one glyph and one ghost.
    std::vector<CellReading> rs{reading("A", U'A', true), reading("OE", U'Œ', true), reading("OE", U'Œ', false)};
    EXPECT_EQ(apply(f, rs, "m01", true), 3u);
    EXPECT_EQ(f.glyphs.size(), 2u);
    const model::Glyph& oe = *f.glyph("OE");
    EXPECT_EQ(oe.unicodes, std::vector<std::uint32_t>{0x152});
    EXPECT_TRUE(f.glyphs[0].layers["m01"].components.empty());
    EXPECT_EQ(f.glyphs[0].layers["m01"].width, 480);
    EXPECT_EQ(f.scans.size(), 2u);
    EXPECT_FALSE(f.scans[1].image);  // the later reading, without a ghost picture
    EXPECT_TRUE(f.scans[1].layer.contours.empty());
    // Twice: still one scan entry per glyph.
    EXPECT_EQ(apply(f, rs, "m01", true), 3u);
    EXPECT_EQ(f.scans.size(), 2u);
    // As ghosts only: the drawings stay where they are.
    model::Font g = font_named("X");
    EXPECT_EQ(apply(g, {reading("a", U'a', true), reading("a", U'a', true)}, "m01", false), 2u);
    EXPECT_EQ(g.glyphs.size(), 1u);
    EXPECT_EQ(g.scans.size(), 1u);
    EXPECT_EQ(g.scans[0].layer.contours.size(), 1u);
    EXPECT_EQ(apply(g, {}, "m01", true), 0u);
}

}  // namespace
}  // namespace quillery::grid
