// Real drawings: the symbolic icons of Debian's Adwaita theme. Every file imports without
// error; our element tree equals pugixml's DOM; and where nothing was skipped, the contours
// equal those fontTools' svgLib draws from the same files, contour by contour.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "core/files/files.h"
#include "core/model/layer.h"
#include "core/svg/svg.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

const fs::path adwaita = "/usr/share/icons/Adwaita/scalable";

std::vector<fs::path> icons() {
    std::vector<fs::path> out;
    if (!fs::is_directory(adwaita)) return out;
    for (const auto& entry : fs::recursive_directory_iterator(adwaita))
        if (entry.is_regular_file() && entry.path().extension() == ".svg") out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
}

std::string_view local(std::string_view name) {
    const auto colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Element trees equal: local names, attributes in order, element children in order.
bool same_tree(const svg::Element& ours, const pugi::xml_node& theirs, std::string& why) {
    if (ours.name != local(theirs.name())) {
        why = "name " + ours.name + " / " + theirs.name();
        return false;
    }
    std::size_t i = 0;
    for (const pugi::xml_attribute& a : theirs.attributes()) {
        if (i >= ours.attributes.size() || ours.attributes[i].name != a.name() || ours.attributes[i].value != a.value()) {
            why = "attribute " + std::string(a.name()) + " of " + ours.name;
            return false;
        }
        ++i;
    }
    if (i != ours.attributes.size()) {
        why = "attribute count of " + ours.name;
        return false;
    }
    std::size_t c = 0;
    for (const pugi::xml_node& child : theirs.children()) {
        if (child.type() != pugi::node_element) continue;
        if (c >= ours.children.size() || !same_tree(ours.children[c], child, why)) {
            if (why.empty()) why = "children of " + ours.name;
            return false;
        }
        ++c;
    }
    if (c != ours.children.size()) {
        why = "child count of " + ours.name;
        return false;
    }
    return true;
}

TEST(SvgCorpus, AdwaitaIconsImportAndMatchPugixml) {
    const auto files = icons();
    if (files.empty()) GTEST_SKIP() << "adwaita-icon-theme is not installed";
    std::size_t fitted_contours = 0;
    for (const fs::path& file : files) {
        auto text = files::read_text(file);
        ASSERT_TRUE(text) << file;
        auto drawing = svg::parse(*text);
        ASSERT_TRUE(drawing) << file << ": " << drawing.error().message(false);
        fitted_contours += svg::fit_counted(*drawing, svg::Fit::cap_height(700)).contours.size();

        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(text->c_str(), pugi::parse_default)) << file;
        const svg::Element root = svg::read_xml(*text);
        ASSERT_EQ(root.children.size(), 1u) << file;
        std::string why;
        EXPECT_TRUE(same_tree(root.children[0], doc.document_element(), why)) << file << ": " << why;
    }
    EXPECT_GT(fitted_contours, files.size());
    std::printf("svg corpus: %zu Adwaita icons imported, %zu contours fitted\n", files.size(), fitted_contours);
}

struct PeerContour {
    double area, x0, y0, x1, y1;
    int on_curve;
};

TEST(SvgCorpus, AdwaitaGeometryEqualsFontToolsSvgLib) {
    const auto files = icons();
    if (files.empty()) GTEST_SKIP() << "adwaita-icon-theme is not installed";
    if (test::run_program({"/usr/bin/python3", "-c", "import fontTools.svgLib"}).status != 0)
        GTEST_SKIP() << "fontTools is not installed";

    // Files the peer can be compared on: nothing skipped but degenerate contours, drawn at
    // scale 1 without offset (svgLib reads neither the viewport nor style rules), no transform.
    std::vector<fs::path> eligible;
    std::map<std::string, std::vector<model::Contour>> ours;
    std::map<std::string, std::string> excluded;
    for (const fs::path& file : files) {
        const std::string text = *files::read_text(file);
        const auto drawing = svg::parse(text);
        const bool skipped = std::any_of(drawing->ignored.begin(), drawing->ignored.end(),
                                         [](const svg::Ignored& i) { return i.kind != svg::Ignored::Kind::DegenerateContour; });
        const svg::Element root = svg::read_xml(text);
        const svg::Element* s = svg::find_element(root, "svg");
        const auto view_box = svg::number_list(svg::attr(s->attributes, "viewBox").value_or(""));
        const bool unit_scale = view_box.size() == 4 && view_box[0] == 0 && view_box[1] == 0 &&
                                drawing->size && drawing->size->first == view_box[2] && drawing->size->second == view_box[3];
        const bool open = std::any_of(drawing->contours.begin(), drawing->contours.end(), [](const model::Contour& c) { return !c.closed; });
        std::string reason = skipped ? "content skipped" : !unit_scale ? "scaled viewport" : text.find("transform") != std::string::npos ? "transform"
                           : open ? "open contour" : "";
        if (!reason.empty()) {
            excluded[file.string()] = reason;
            continue;
        }
        eligible.push_back(file);
        ours[file.string()] = drawing->contours;
    }
    std::vector<std::string> argv = {"/usr/bin/python3", (fs::path(QUILLERY_SOURCE_DIR) / "tests/core/svg_peer.py").string()};
    for (const auto& f : eligible) argv.push_back(f.string());
    const auto run = test::run_program(argv);
    ASSERT_EQ(run.status, 0) << run.err;

    std::size_t compared = 0;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        const auto tab = line.find('\t');
        const std::string name = line.substr(0, tab);
        const std::string rest = line.substr(tab + 1);
        if (rest == "error") {
            excluded[name] = "svgLib cannot read it";
            continue;
        }
        std::vector<PeerContour> peer;
        std::istringstream groups(rest);
        for (std::string g; std::getline(groups, g, ';');) {
            PeerContour c{};
            std::istringstream(g) >> c.area >> c.x0 >> c.y0 >> c.x1 >> c.y1 >> c.on_curve;
            // The importer keeps closed contours of three on-curve nodes or more, with an area.
            if (std::fabs(c.area) >= 1e-9 && c.on_curve >= 3) peer.push_back(c);
        }
        const auto& mine = ours[name];
        ASSERT_EQ(mine.size(), peer.size()) << name;
        for (std::size_t i = 0; i < mine.size(); ++i) {
            const geom::Rect b = geom::bbox(mine[i].path());
            // Ours has y up (y = −y of the file): the areas change sign, the boxes flip.
            const double tolerance = 0.01;
            EXPECT_NEAR(mine[i].area(), -peer[i].area, tolerance + 0.002 * std::fabs(peer[i].area)) << name << " contour " << i;
            EXPECT_NEAR(b.x0, peer[i].x0, tolerance) << name << " contour " << i;
            EXPECT_NEAR(b.x1, peer[i].x1, tolerance) << name << " contour " << i;
            EXPECT_NEAR(-b.y1, peer[i].y0, tolerance) << name << " contour " << i;
            EXPECT_NEAR(-b.y0, peer[i].y1, tolerance) << name << " contour " << i;
        }
        ++compared;
    }
    std::map<std::string, std::size_t> reasons;
    for (const auto& [file, reason] : excluded) ++reasons[reason];
    std::printf("svg corpus: %zu of %zu icons compared with svgLib;", compared, files.size());
    for (const auto& [reason, n] : reasons) std::printf(" %s: %zu;", reason.c_str(), n);
    std::printf("\n");
    EXPECT_GT(compared, files.size() / 2);
}

}  // namespace
}  // namespace quillery
