// Real drawings rendered two ways: librsvg (rsvg-convert) draws each icon, and FreeType's
// outline renderer (non-zero rule) draws our fitted contours moved back to the drawing's
// place, on the same 256 × 256 grid. Over every icon that imports with nothing skipped and
// is filled only and fully opaque, the summed coverage difference stays within 1% of
// librsvg's coverage for at least 80% of them: a flip, an offset, a lost or doubled contour
// would move every file. Layered drawings are the ones beyond (printed with their figures).
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <future>
#include <map>

#include <gtest/gtest.h>

#include "core/files/files.h"
#include "core/model/layer.h"
#include "core/svg/svg.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

constexpr int grid = 256;

std::vector<fs::path> svg_files(const fs::path& folder) {
    std::vector<fs::path> out;
    if (!fs::is_directory(folder)) return out;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() == ".svg") out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
}

// The alpha channel of a PNG file, row by row from the top; empty when it cannot be read.
std::vector<std::uint8_t> png_alpha(const fs::path& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return {};
    image.format = PNG_FORMAT_GA;
    std::vector<std::uint8_t> ga(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, ga.data(), 0, nullptr) || image.width != grid || image.height != grid) return {};
    std::vector<std::uint8_t> alpha(grid * grid);
    for (std::size_t i = 0; i < alpha.size(); ++i) alpha[i] = ga[2 * i + 1];
    return alpha;
}

// Our contours drawn by FreeType, each point mapped by (x·sx, grid + y·sy): the top edge of
// the viewport is y = 0 in the drawing and the top row of the grid.
std::vector<std::uint8_t> rasterise(FT_Library library, const std::vector<model::Contour>& contours, double sx, double sy) {
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> ends;
    auto add = [&](geom::Point p, char tag) {
        points.push_back({static_cast<FT_Pos>(std::lround(p.x * sx * 64)), static_cast<FT_Pos>(std::lround((grid + p.y * sy) * 64))});
        tags.push_back(tag);
    };
    for (const model::Contour& c : contours) {
        const geom::BezPath path = c.path();
        const std::size_t first = points.size();
        for (const geom::PathEl& e : path.elements) {
            switch (e.kind) {
                case geom::PathEl::Kind::MoveTo: add(e.p[0], FT_CURVE_TAG_ON); break;
                case geom::PathEl::Kind::LineTo: add(e.p[0], FT_CURVE_TAG_ON); break;
                case geom::PathEl::Kind::QuadTo:
                    add(e.p[0], FT_CURVE_TAG_CONIC);
                    add(e.p[1], FT_CURVE_TAG_ON);
                    break;
                case geom::PathEl::Kind::CubicTo:
                    add(e.p[0], FT_CURVE_TAG_CUBIC);
                    add(e.p[1], FT_CURVE_TAG_CUBIC);
                    add(e.p[2], FT_CURVE_TAG_ON);
                    break;
                case geom::PathEl::Kind::ClosePath: break;
            }
        }
        // FreeType closes every contour itself; a last point on the first one is dropped.
        if (points.size() > first + 1 && points.back().x == points[first].x && points.back().y == points[first].y &&
            tags.back() == FT_CURVE_TAG_ON) {
            points.pop_back();
            tags.pop_back();
        }
        if (points.size() > first) ends.push_back(static_cast<short>(points.size() - 1));
    }
    std::vector<std::uint8_t> pixels(grid * grid, 0);
    if (points.empty()) return pixels;
    FT_Outline outline{};
    outline.n_points = static_cast<short>(points.size());
    outline.n_contours = static_cast<short>(ends.size());
    outline.points = points.data();
    outline.tags = tags.data();
    outline.contours = ends.data();
    outline.flags = FT_OUTLINE_NONE;  // non-zero winding
    FT_Bitmap bitmap{};
    bitmap.rows = grid;
    bitmap.width = grid;
    bitmap.pitch = grid;
    bitmap.buffer = pixels.data();
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    EXPECT_EQ(FT_Outline_Get_Bitmap(library, &outline, &bitmap), 0);
    return pixels;
}

// The numbers of the "svg" element's viewBox.
std::vector<double> view_box(const std::string& text) {
    const svg::Element root = svg::read_xml(text);
    const svg::Element* s = svg::find_element(root, "svg");
    return s ? svg::number_list(svg::attr(s->attributes, "viewBox").value_or("")) : std::vector<double>{};
}

// Why a file is left out of the comparison; empty when it takes part.
std::string exclusion(const std::string& text, const svg::ParsedSvg& d) {
    // Degenerate contours draw nothing in librsvg either (or next to nothing: a closed run of
    // two on-curve nodes is dropped, and the comparison shows what that costs).
    for (const svg::Ignored& i : d.ignored)
        if (i.kind != svg::Ignored::Kind::DegenerateContour) return "content skipped";
    if (d.contours.empty()) return "no contour";
    if (!d.size && view_box(text).size() != 4) return "no declared size";
    for (const char* word : {"stroke", "opacity", "rgba(", "transparent", "Gradient", "fill-rule=\"evenodd\" clip"})
        if (text.find(word) != std::string::npos) return std::string("not plainly filled (") + word + ")";
    return {};
}

struct Tally {
    std::size_t files = 0, compared = 0, within = 0;
    std::map<std::string, std::size_t> excluded;
    std::vector<std::string> failures;
};

void compare_folder(FT_Library library, const fs::path& folder, const fs::path& scratch, std::size_t most, Tally& tally) {
    struct Job {
        fs::path file;
        std::vector<std::uint8_t> ours;
    };
    std::vector<Job> jobs;
    for (const fs::path& file : svg_files(folder)) {
        ++tally.files;
        if (jobs.size() >= most) {
            ++tally.excluded["past the files compared in this folder"];
            continue;
        }
        const auto text = files::read_text(file);
        ASSERT_TRUE(text) << file;
        const auto drawing = svg::parse(*text);
        ASSERT_TRUE(drawing) << file << ": " << drawing.error().message(false);
        // Every file imports without error, compared or not.
        (void)svg::fit_counted(*drawing, svg::Fit::cap_height(700));
        const std::string why = exclusion(*text, *drawing);
        if (!why.empty()) {
            ++tally.excluded[why.substr(0, why.find(" ("))];
            continue;
        }
        // Fitted in units, then moved back to where the drawing lies.
        auto fitted = svg::fit_counted(*drawing, svg::Fit::units()).contours;
        for (model::Contour& c : fitted) {
            for (model::Node& n : c.nodes) {
                n.x += drawing->bounds.x0;
                n.y += drawing->bounds.y0;
            }
        }
        // The viewport's size: the declared one, else the viewBox's (which then only moves).
        const auto box = view_box(*text);
        const double width = drawing->size ? drawing->size->first : box[2];
        const double height = drawing->size ? drawing->size->second : box[3];
        jobs.push_back({file, rasterise(library, fitted, grid / width, grid / height)});
    }
    // librsvg draws four files at a time.
    std::vector<std::vector<std::uint8_t>> theirs(jobs.size());
    for (std::size_t start = 0; start < jobs.size(); start += 4) {
        std::vector<std::future<void>> running;
        for (std::size_t i = start; i < std::min(start + 4, jobs.size()); ++i) {
            running.push_back(std::async(std::launch::async, [&, i] {
                const fs::path png = scratch / ("r" + std::to_string(i) + ".png");
                const auto run = test::run_program({"/usr/bin/rsvg-convert", "-w", std::to_string(grid), "-h",
                                                    std::to_string(grid), "-o", png.string(), jobs[i].file.string()});
                if (run.status == 0) theirs[i] = png_alpha(png);
            }));
        }
        for (auto& r : running) r.get();
    }
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        if (theirs[j].empty()) {
            ++tally.excluded["rsvg-convert cannot draw it"];
            continue;
        }
        double difference = 0.0, total = 0.0;
        for (std::size_t i = 0; i < jobs[j].ours.size(); ++i) {
            difference += std::abs(int(jobs[j].ours[i]) - int(theirs[j][i]));
            total += theirs[j][i];
        }
        ++tally.compared;
        if (difference <= 0.01 * total) {
            ++tally.within;
        } else {
            tally.failures.push_back(jobs[j].file.string() + ": " + std::to_string(100.0 * difference / std::max(total, 1.0)) + "%");
        }
    }
}

TEST(SvgRaster, IconsMatchLibrsvg) {
    if (!fs::exists("/usr/bin/rsvg-convert")) GTEST_SKIP() << "librsvg2-bin is not installed";
    const fs::path adwaita = "/usr/share/icons/Adwaita/scalable";
    const fs::path breeze = "/usr/share/icons/breeze/actions/22";
    if (!fs::is_directory(adwaita) && !fs::is_directory(breeze)) GTEST_SKIP() << "no icon theme is installed";
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    test::TempDir scratch;
    // Every Adwaita icon; the first Breeze ones in name order (each comparison runs librsvg once).
    for (const auto& [folder, most] : {std::pair{adwaita, std::size_t(100000)}, std::pair{breeze, std::size_t(120)}}) {
        Tally tally;
        compare_folder(library, folder, scratch.path(), most, tally);
        std::printf("svg raster %s: %zu files, %zu compared, %zu within 1%%;", folder.c_str(), tally.files, tally.compared,
                    tally.within);
        for (const auto& [reason, n] : tally.excluded) std::printf(" %s: %zu;", reason.c_str(), n);
        std::printf("\n");
        // Layered drawings differ: where one element lies on another, the direction correction
        // takes the upper one for a counter (see the files listed), which librsvg paints over.
        for (const std::string& f : tally.failures) std::printf("  beyond 1%%: %s\n", f.c_str());
        if (tally.files > 0) { EXPECT_GT(tally.compared, 0u) << folder; }
        EXPECT_GE(tally.within * 5, tally.compared * 4) << folder;
    }
    FT_Done_FreeType(library);
}

}  // namespace
}  // namespace quillery
