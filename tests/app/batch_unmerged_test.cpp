// A `--batch` export line reports only the glyphs its own compile could not merge: names
// noted before the line are dropped, and the line leaves the list empty.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/selftest/selftest.h"
#include "app_test_util.h"
#include "core/brush/brush.h"
#include "core/project/project.h"

namespace quillery {
namespace {

TEST(BatchUnmerged, AnExportLineReportsOnlyItsOwnCompile) {
    test::HeadlessEnv env;
    model::Font font;
    font.info.family = "Batch";
    model::Glyph g = model::Glyph::make("l", 'l');
    model::Layer& layer = g.layers[font.masters.front().id];
    layer.width = 300;
    layer.ink = model::Brush::presets()[0];
    model::Contour stroke;
    stroke.nodes = {{100, 0, model::NodeKind::Move}, {100, 600, model::NodeKind::Line}};
    layer.contours = {stroke};
    font.add_glyph(std::move(g));
    font.reindex();
    const auto path = env.dir / "batch.quillery";
    ASSERT_TRUE(project::save(font, path));
    test::write_file(env.dir / "lines.txt", "export ttf\n");

    brush::take_unmerged();
    brush::note_unmerged("ghost");  // noted by an earlier compile on this thread
    testing::internal::CaptureStdout();
    const auto ran = selftest::run_batch(path.string(), (env.dir / "lines.txt").string(), env.dir.path().string());
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_NE(out.find("Batch-"), std::string::npos) << out;
    EXPECT_EQ(out.find("ghost"), std::string::npos) << out;
    EXPECT_EQ(out.find(" ! "), std::string::npos) << out;  // the ink merged: nothing to report
    EXPECT_TRUE(brush::take_unmerged().empty());
    EXPECT_TRUE(std::filesystem::exists(env.dir / "Batch-Regular.ttf"));
}

}  // namespace
}  // namespace quillery
