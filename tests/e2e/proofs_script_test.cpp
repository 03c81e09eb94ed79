// The proofs above the canvas in the real window: the strip and the spacing table shown, a
// right sidebearing of "n" typed in the table and saved, checked against fontTools' BoundsPen
// on the UFO of the saved font.
#include <gtest/gtest.h>

#include <cmath>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/project/project.h"
#include "core/ufo/ufo.h"
#include "support/collide_fixture.h"
#include "support/gui_support.h"

namespace quillery {
namespace {

class ProofsScript : public test::GuiTest {};

const char* BOUNDS = R"(
import sys
import ufoLib2
from fontTools.pens.boundsPen import BoundsPen
f = ufoLib2.Font.open(sys.argv[1])
g = f[sys.argv[2]]
pen = BoundsPen(f)
g.draw(pen)
x0, y0, x1, y1 = pen.bounds
print(repr(float(x0)), repr(float(g.width - x1)))
)";

TEST_F(ProofsScript, ARightSidebearingTypedInTheTableIsSaved) {
    test::TempDir dir;
    const auto fixture = dir / "fixture.quillery";
    ASSERT_TRUE(project::save(test::collide_fixture(), fixture));
    const std::string script = "action text n\n"
                               "wait 3\n"
                               "action show witness\n"
                               "waitfor \"n, Right\"\n"
                               "click \"n, Right\"\n"
                               "wait 2\n"
                               "type 55\n"
                               "key Enter\n"
                               "wait 3\n"
                               "action savefont " + (dir / "spaced.quillery").string() + "\n"
                               "wait 5\n";
    const test::GuiRun run = test::run_interface_script(dir, script, {fixture.string()});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    ASSERT_TRUE(run.screenshot) << run.run.err;
    EXPECT_FALSE(test::is_blank(*run.screenshot));
    EXPECT_TRUE(run.has_widget("text-field \"n, Left\"")) << run.widgets;
    EXPECT_TRUE(run.has_widget("button \"Close the proofs\"")) << run.widgets;
    if (const char* keep = std::getenv("QUILLERY_SHOTS"))
        std::filesystem::copy_file(dir / "screenshot.png", std::filesystem::path(keep) / "proofs-strip-table-en.png",
                                   std::filesystem::copy_options::overwrite_existing);

    auto spaced = project::load(dir / "spaced.quillery");
    ASSERT_TRUE(spaced) << run.run.err;
    const model::Layer& n = spaced->glyph("n")->layers.at(spaced->masters[0].id);
    EXPECT_EQ(n.width, 460.0 + 55.0) << run.widgets;

    const auto ufo_path = dir / "spaced.ufo";
    ASSERT_TRUE(ufo::write_ufo(ufo::to_ufo(*spaced, spaced->masters[0], false), ufo_path.string()));
    const auto bounds = test::run_program({"/usr/bin/python3", "-c", BOUNDS, ufo_path.string(), "n"});
    ASSERT_EQ(bounds.status, 0) << bounds.err;
    std::istringstream in(bounds.out);
    double lsb = 0, rsb = 0;
    ASSERT_TRUE(in >> lsb >> rsb) << bounds.out;
    EXPECT_NEAR(lsb, 40.0, 0.5);
    EXPECT_NEAR(rsb, 55.0, 0.5);
}

}  // namespace
}  // namespace quillery
