// File › Cross with another font… headless, with a fake file dialog: the crossed font becomes a
// new, modified document without a path, shown in the Crossing view; a cancelled dialog and a
// font sharing nothing with the open one install nothing. The crossed document's Preview shows
// the waterfall.
#include <gtest/gtest.h>

#include "app/app/menu_commands.h"
#include "app_test_util.h"
#include "core/edit/edit.h"
#include "core/model/glyph.h"
#include "core/project/project.h"

namespace quillery {
namespace {

using test::HeadlessEnv;

model::Glyph glyph(std::string name, std::uint32_t cp, model::Contour contour) {
    model::Glyph g = model::Glyph::make(std::move(name), cp);
    g.layers["m01"].contours = {std::move(contour)};
    g.layers["m01"].width = 600;
    return g;
}

TEST(CrossCommand, NewDocumentInTheCrossingView) {
    HeadlessEnv env;
    HeadlessEnv::Made made = env.make();
    app::App& app = *made.app;
    model::Font& open = app.doc().font;
    open.masters = {model::Master{}};
    open.glyphs = {glyph("H", 'H', edit::rect(0, 0, 500, 700)), glyph("O", 'O', edit::ellipse(0, 0, 500, 700)),
                   glyph("euro", 0x20AC, edit::rect(0, 0, 100, 100))};
    open.reindex();

    model::Font other;
    other.glyphs = {glyph("H", 'H', edit::rect(0, 0, 400, 560)), glyph("O", 'O', edit::ellipse(0, 0, 420, 560))};
    other.reindex();
    const auto other_path = env.dir / "other.quillery";
    ASSERT_TRUE(project::save(other, other_path));
    model::Font stranger;
    stranger.glyphs = {glyph("zeta", 0x3B6, edit::rect(0, 0, 100, 100))};
    stranger.reindex();
    const auto stranger_path = env.dir / "stranger.quillery";
    ASSERT_TRUE(project::save(stranger, stranger_path));

    // Cancelled: nothing happens.
    const std::size_t before = app.documents.size();
    app.status = "unchanged";
    made.dialogs->files.push_back(std::optional<std::string>{});
    app::cross_with_file(app);
    EXPECT_EQ(app.documents.size(), before);
    EXPECT_EQ(app.status, "unchanged");

    // Nothing in common: an error, no document.
    made.dialogs->files.push_back(std::optional<std::string>{stranger_path.string()});
    app::cross_with_file(app);
    EXPECT_EQ(app.documents.size(), before);
    EXPECT_EQ(app.status, "The two fonts have no character in common.");

    made.dialogs->files.push_back(std::optional<std::string>{other_path.string()});
    app::cross_with_file(app);
    ASSERT_EQ(app.documents.size(), before + 1);
    const app::Document& crossed = app.doc();
    EXPECT_FALSE(crossed.path);
    EXPECT_TRUE(crossed.modified);
    EXPECT_EQ(crossed.view, app::View::Cross);
    EXPECT_EQ(crossed.font.masters.size(), 2u);
    EXPECT_TRUE(crossed.font.cross);
    // The Preview opens on the waterfall of the crossed axis; the font left behind keeps its own.
    EXPECT_TRUE(crossed.preview.waterfall);
    EXPECT_FALSE(app.documents.front().preview.waterfall);
    EXPECT_EQ(app.status,
              "2 glyphs crossed · 0 under high strain, swap advised · 1 without counterpart in the second font");
}

}  // namespace
}  // namespace quillery
