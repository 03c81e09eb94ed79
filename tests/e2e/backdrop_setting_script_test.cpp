// "Background follows transformations" in the real window: switched off from the View menu,
// a console transform leaves the placed image and the scan transform where they were; left
// on, they turn with the drawing, as the saved project tells. The screenshots are kept in
// QUILLERY_SHOTS when it names a folder.
#include <gtest/gtest.h>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/project/project.h"
#include "core/scan/scan.h"
#include "support/gui_support.h"

namespace quillery {
namespace {

class BackdropSettingScript : public test::GuiTest {};

// "H": a stem with a placed 10 × 10 image and a scan transform that moves it by 5 units.
model::Font backdrop_script_font() {
    model::Font font;
    const std::string m = font.masters.front().id;
    auto h = model::Glyph::make("H", U'H');
    model::Layer& layer = h.layers[m];
    model::Contour stem;
    stem.closed = true;
    for (auto [x, y] : {std::pair{100.0, 0.0}, {200.0, 0.0}, {200.0, 700.0}, {100.0, 700.0}}) {
        model::Node n;
        n.x = x;
        n.y = y;
        stem.nodes.push_back(n);
    }
    layer.contours = {stem};
    layer.width = 400;
    const scan::GreyImage grey{10, 10, std::vector<std::uint8_t>(100, 0)};
    layer.image = scan::ScanImage{};
    layer.image->w = layer.image->h = 10;
    layer.image->png = *scan::encode_grey_png(grey);
    layer.image->scale = 10;
    layer.image->y = 700;
    layer.scan_xform = geom::Affine::translate(5, 0);
    font.add_glyph(std::move(h));
    font.reindex();
    return font;
}

TEST_F(BackdropSettingScript, TheViewMenuSwitchDecidesWhetherAConsoleTransformMovesTheBackdrop) {
    for (const bool follows : {true, false}) {
        SCOPED_TRACE(follows ? "following" : "staying");
        test::TempDir dir;
        const auto fixture = dir / "backdrop.quillery";
        const model::Font font = backdrop_script_font();
        ASSERT_TRUE(project::save(font, fixture));
        const auto out = dir / "out.quillery";
        std::string script = "action text H\nwait 3\n";
        if (!follows) script += "click \"View\"\nwait 3\nclick \"Background follows transformations\"\nwait 3\n";
        script += "action cmd transform rotate 10\nwait 3\naction savefont " + out.string() + "\nwait 3\n";
        const test::GuiRun run = test::run_interface_script(dir, script, {fixture.string()});
        ASSERT_EQ(run.run.status, 0) << run.run.err;
        ASSERT_TRUE(run.screenshot);
        EXPECT_FALSE(test::is_blank(*run.screenshot));
        if (const char* keep = std::getenv("QUILLERY_SHOTS")) {
            std::filesystem::copy_file(dir / "screenshot.png",
                                       std::filesystem::path(keep) /
                                           (std::string("backdrop-") + (follows ? "following" : "staying") + ".png"),
                                       std::filesystem::copy_options::overwrite_existing);
        }

        auto saved = project::load(out);
        ASSERT_TRUE(saved) << saved.error() << "\n" << run.run.err;
        const std::string& m = saved->masters.front().id;
        const model::Layer& before = font.glyph("H")->layers.at(m);
        const model::Layer& after = saved->glyph("H")->layers.at(m);
        EXPECT_NE(after.contours, before.contours) << "the drawing turned";
        ASSERT_TRUE(after.image);
        EXPECT_EQ(after.image->xform.has_value(), follows) << "the placed image";
        EXPECT_EQ(after.scan_xform != before.scan_xform, follows) << "the scan transform";
    }
}

}  // namespace
}  // namespace quillery
