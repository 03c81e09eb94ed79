// A font inked in two masters, as its sources and binaries leave the editor, against other
// tools: fontmake builds a variable font from the sources that ots-sanitize accepts, fontTools
// finds nothing that does not interpolate, and the boxes fontTools measures in a static font
// are the exact boxes of the vertical reach.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/compile/compile.h"
#include "core/files/files.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/ufo/ufo.h"
#include "model_test_util.h"
#include "support/source_peers.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;
using test::on;

model::Contour stroke(std::initializer_list<model::Node> nodes) {
    model::Contour c = test::contour(nodes, false);
    c.nodes.front().kind = model::NodeKind::Move;
    return c;
}

model::Layer inked(std::vector<model::Contour> strokes, double min, double max, double width) {
    model::Layer l;
    l.width = width;
    model::Brush b = model::Brush::presets()[0];
    b.min = min;
    b.max = max;
    l.ink = b;
    l.contours = std::move(strokes);
    return l;
}

// "l", "L" and "v" drawn as strokes, the bold master's turning at other nodes than the
// light one's; "o" a plain closed contour.
model::Font two_inked_masters() {
    model::Font font;
    font.info.family = "Inked";
    font.axes.push_back(model::Axis{"wght", "Weight", 100, 100, 900, {}});
    font.masters[0].name = "Light";
    font.masters[0].location["wght"] = 100;
    font.add_master("Bold", "m02");
    font.masters[1].location["wght"] = 900;
    const std::string light = font.masters[0].id;
    auto& l = test::add(font, "l", 'l');
    l.layers[light] = inked({stroke({on(150, 0), on(150, 700)})}, 40, 40, 300);
    l.layers["m02"] = inked({stroke({on(170, 0), on(170, 700)})}, 120, 120, 340);
    auto& L = test::add(font, "L", 'L');
    L.layers[light] = inked({stroke({on(120, 700), on(120, 350), on(120, 40), on(450, 40)})}, 40, 40, 520);
    L.layers["m02"] = inked({stroke({on(140, 700), on(300, 350), on(140, 60), on(500, 60)})}, 120, 120, 580);
    auto& v = test::add(font, "v", 'v');
    v.layers[light] = inked({stroke({on(50, 500), on(250, 0), on(450, 500)})}, 40, 40, 500);
    v.layers["m02"] = inked({stroke({on(60, 500), on(270, 0), on(480, 500)})}, 120, 120, 540);
    auto& o = test::add(font, "o", 'o');
    o.layers[light].width = 500;
    o.layers[light].contours = {test::square(50, 0, 400)};
    o.layers["m02"].width = 560;
    o.layers["m02"].contours = {test::square(50, 0, 460)};
    return font;
}

TEST(InkedSourcesPeers, FontmakeBuildsAVariableFontThatInterpolates) {
    if (!test::source_peers_present()) GTEST_SKIP() << "fontmake or ots-sanitize is not installed";
    test::TempDir dir;
    const auto written = ufo::export_sources(two_inked_masters(), (dir / "sources").string(), false);
    ASSERT_TRUE(written) << written.error();
    test::expect_builds_variable_with_peers(*written, dir / "Inked-VF.ttf");
}

TEST(InkedSourcesPeers, StaticBoxesAreTheExactBoxes) {
    if (!test::source_peers_present()) GTEST_SKIP() << "fontTools is not installed";
    model::Font font = two_inked_masters();
    const std::string m = font.masters[0].id;
    auto& ll = test::add(font, "l.l", std::nullopt);
    ll.layers[m].width = 600;
    ll.layers[m].components = {test::component("l"), test::component("l", 300, 20)};
    const auto bytes = compile::compile_master(font, m);
    ASSERT_TRUE(bytes) << bytes.error();
    test::TempDir dir;
    const fs::path ttf = dir / "static.ttf";
    ASSERT_TRUE(files::write_atomic(ttf, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size())));
    test::expect_peer_boxes_exact(font, m, ttf, {"l", "L", "v", "o", "l.l"});
}

}  // namespace
}  // namespace quillery
