// Filters › "Trace the background image" in the real window, as a designer uses it: a one-glyph
// project opened, a rendered letter placed behind the glyph through Glyph › Background image ›
// "Place an image…" (a stand-in zenity answers the file dialog), the filter applied from the
// Filters menu and the font saved. The saved outline is the headless tracing of the same
// placed image, node for node.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "core/geom/geom.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/project/project.h"
#include "core/scan/scan.h"
#include "support/gui_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

class TraceScript : public test::GuiTest {};

// A project of one empty glyph, "g", 520 units wide.
model::Font trace_script_font() {
    model::Font font;
    font.info.family = "Essai Trace";
    auto& g = font.glyphs[font.add_glyph(model::Glyph::make("g", 0x67))];
    g.layers[font.masters.front().id].width = 520;
    font.reindex();
    return font;
}

// What the filter's defaults make of the layer's placed image without a window.
std::vector<model::Contour> trace_script_headless(const scan::ScanImage& image) {
    return scan::trace_placed_image(image, std::nullopt, false,
                                    scan::VecParams{.engine = scan::VecEngine::Precise, .speckle = 0.02});
}

TEST_F(TraceScript, PlaceTraceAndSaveGiveTheHeadlessContours) {
    const fs::path face = test::corpus_dir() / "source-sans" / "SourceSans3-Regular.otf";
    if (!fs::exists("/usr/bin/hb-view") || !fs::exists(face)) GTEST_SKIP() << "hb-view or the corpus absent";
    test::TempDir dir;
    const fs::path letter = dir / "letter g.png";
    const auto rendered = test::run_program({"/usr/bin/hb-view", "--font-size=200", "--margin=20", "-O", "png", "-o",
                                             letter.string(), face.string(), "g"});
    ASSERT_EQ(rendered.status, 0) << rendered.err;

    // The stand-in file dialog answers with the rendered letter.
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    test::write_file(bin / "zenity", "#!/bin/sh\nprintf '%s\\n' '" + letter.string() + "'\n");
    fs::permissions(bin / "zenity", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    const std::string path_env = "PATH=" + bin.string() + ":" + (path ? path : "/usr/bin:/bin");

    const model::Font font = trace_script_font();
    ASSERT_TRUE(project::save(font, dir / "in.quillery"));
    const fs::path out = dir / "traced.quillery";
    const std::string script =
        "action text g\nwait 3\n"
        "click \"Glyph\"\nwait 3\nclick \"Background image\"\nwait 3\nclick \"Place an image…\"\nwait 3\n"
        "click \"Filters\"\nwait 3\nclick \"Trace the background image…\"\nwait 3\nclick \"Apply\"\nwait 3\n"
        "action history\naction savefont " +
        out.string() + "\nwait 3\n";
    const test::GuiRun run = test::run_interface_script(dir, script, {(dir / "in.quillery").string()}, {path_env});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    EXPECT_EQ(run.run.err.find("introuvable"), std::string::npos) << run.run.err;
    ASSERT_NE(run.run.err.find("traced.quillery : ok"), std::string::npos) << run.run.err;
    // Two steps of the glyph: the placement, then the filter.
    EXPECT_NE(run.run.err.find("historique 2 (courant) : Trace the background image · g\n"
                               "historique 1 : Place an image · g\n"),
              std::string::npos)
        << run.run.err;

    auto saved = project::load(out);
    ASSERT_TRUE(saved) << saved.error();
    const model::Glyph* g = saved->glyph("g");
    ASSERT_NE(g, nullptr);
    const model::Layer& layer = g->layers.at(font.masters.front().id);
    ASSERT_TRUE(layer.image) << "the placed image is saved with the glyph";

    // The image is the letter's file, fitted between descender and ascender and centred.
    const std::string bytes = test::read_file(letter);
    auto placed = scan::ScanImage::from_bytes(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(placed) << placed.error();
    EXPECT_EQ(layer.image->w, placed->w);
    EXPECT_EQ(layer.image->h, placed->h);
    EXPECT_EQ(layer.image->png, placed->png);
    const model::Master& master = font.masters.front();
    EXPECT_DOUBLE_EQ(layer.image->scale, (master.ascender - master.descender) / placed->h);
    EXPECT_DOUBLE_EQ(layer.image->y, master.ascender);
    EXPECT_DOUBLE_EQ(layer.image->x, std::round((520.0 - placed->w * layer.image->scale) / 2.0));

    // Node for node, the headless tracing of the saved image: a g of Source Sans has an outer
    // contour and two counters.
    const std::vector<model::Contour> expected = trace_script_headless(*layer.image);
    ASSERT_EQ(expected.size(), 3u);
    ASSERT_EQ(layer.contours.size(), expected.size());
    for (std::size_t c = 0; c < expected.size(); ++c) {
        SCOPED_TRACE(c);
        EXPECT_TRUE(layer.contours[c].closed);
        ASSERT_EQ(layer.contours[c].nodes.size(), expected[c].nodes.size());
        for (std::size_t i = 0; i < expected[c].nodes.size(); ++i) {
            const model::Node& got = layer.contours[c].nodes[i];
            const model::Node& want = expected[c].nodes[i];
            EXPECT_TRUE(got.x == want.x && got.y == want.y && got.kind == want.kind && got.smooth == want.smooth)
                << "node " << i << ": (" << got.x << ", " << got.y << ") against (" << want.x << ", " << want.y << ")";
        }
    }
    model::Layer want = layer;
    want.contours = expected;
    EXPECT_TRUE(project::same_saved(layer, want));
    // The tracing sits over the placed letter, inside the em's height.
    const geom::Rect box = geom::bbox(layer.outline());
    EXPECT_GT(box.x0, 0.0);
    EXPECT_LT(box.x1, 520.0);
    EXPECT_GE(box.y0, master.descender);
    EXPECT_LE(box.y1, master.ascender);

    // The window shows the traced drawing it saved.
    std::size_t nodes = 0;
    for (const model::Contour& c : expected) nodes += c.nodes.size();
    EXPECT_TRUE(run.has_widget("label \"3\u00a0contours · " + std::to_string(nodes) + "\u00a0nodes\"")) << run.widgets;
    ASSERT_TRUE(run.screenshot);
    EXPECT_FALSE(test::is_blank(*run.screenshot));
}

}  // namespace
}  // namespace quillery
