// The Glyph menu's Background image and Guides submenus: placing an image from a file, fitted
// on the open glyph alone in one step, and the guide through two selected nodes.
#include <fstream>

#include <gtest/gtest.h>

#include "app/app/glyph_commands.h"
#include "core/model/glyph.h"
#include "core/project/project.h"
#include "core/scan/scan.h"
#include "app/app/lookups.h"
#include "inspector_support.h"

namespace quillery {
namespace {

std::string glyph_submenus_text_of(const model::Font& font) { return project::to_json(font).value_or(""); }

struct GlyphSubmenusBench {
    test::HeadlessEnv env;
    test::HeadlessEnv::Made made = env.make();
    app::App& app = *made.app;

    explicit GlyphSubmenusBench(bool english = true) {
        app.english = english;
        app.install_font(test::inspector_font(), std::nullopt);
        app.doc().view = app::View::Edit;
        app.doc().edit_view.set_glyphs({"A", "H"});
    }
    model::Layer& layer(const char* glyph) {
        return app.doc().font.glyph(glyph)->layers.at(app.doc().font.masters.front().id);
    }
    std::size_t steps() const { return app.doc().undo.size(); }
};

TEST(GuideThroughNodes, AngleTable) {
    struct Case {
        geom::Point a, b;
        double angle;
    };
    const Case cases[] = {
        {{100, 50}, {0, 50}, 0.0},     // to the left on one line: 180 folds to 0
        {{0, 0}, {10, -10}, 135.0},    // −45 + 180
        {{0, 0}, {3, 10}, 73.3},       // 73.30… to a tenth
        {{0, 0}, {0, 10}, 90.0},
        {{0, 0}, {-10, 0.001}, 0.0},   // 179.99… rounds to 180, folded
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(app::guide_angle_through(c.a, c.b), c.angle) << c.b.x << "," << c.b.y;
}

TEST(GuideThroughNodes, UsesTheFirstTwoValidNodesInSelectionOrder) {
    for (bool english : {true, false}) {
        GlyphSubmenusBench b(english);
        auto& sel = b.app.doc().edit_view.selected_nodes;
        // One node: refused, nothing changes.
        sel = {{0, 1}};
        const std::string before = glyph_submenus_text_of(b.app.doc().font);
        app::guide_through_selected_nodes(b.app);
        EXPECT_EQ(b.app.status, english ? "Select exactly two nodes." : "Sélectionnez exactement deux nœuds.");
        EXPECT_EQ(b.steps(), 0u);
        sel = {{0, 0}, {0, 1}, {0, 2}};
        app::guide_through_selected_nodes(b.app);
        EXPECT_EQ(b.steps(), 0u) << "three nodes are refused too";
        EXPECT_EQ(glyph_submenus_text_of(b.app.doc().font), before);

        // A pair left over from another glyph is skipped; (50,0) comes first in the order.
        sel = {{0, 3}, {0, 0}, {7, 2}};
        b.app.settings.show_guides = false;
        app::guide_through_selected_nodes(b.app);
        ASSERT_EQ(b.layer("A").guides.size(), 1u);
        const model::Guide& g = b.layer("A").guides[0];
        EXPECT_EQ(g.x, 50);
        EXPECT_EQ(g.y, 0);
        EXPECT_EQ(g.angle, 0.0) << "(50,0) to (550,0)";
        EXPECT_EQ(b.app.doc().edit_view.selected_guide, (ui::editview::GuideRef{0, 0}));
        EXPECT_TRUE(b.app.settings.show_guides);
        EXPECT_EQ(b.steps(), 1u);
        b.app.undo_and_refresh();
        EXPECT_EQ(glyph_submenus_text_of(b.app.doc().font), before);
    }
}

class PlaceImage : public ::testing::Test {
protected:
    GlyphSubmenusBench b;
    test::TempDir dir;

    std::string write(const char* name, const std::vector<std::uint8_t>& bytes) {
        const auto path = dir / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    std::string grey_png(std::uint32_t w, std::uint32_t h) {
        scan::GreyImage grey{w, h, std::vector<std::uint8_t>(std::size_t{w} * h, 0)};
        return write("image.png", *scan::encode_grey_png(grey));
    }
};

TEST_F(PlaceImage, FitsTheOpenGlyphAloneInOneStep) {
    // "H" already holds an image: the placement on "A" must not refit it.
    scan::ScanImage other;
    other.w = other.h = 10;
    other.scale = 3;
    b.layer("H").image = other;
    const std::string before = glyph_submenus_text_of(b.app.doc().font);
    b.made.dialogs->files.push_back(grey_png(200, 100));
    app::place_background_image(b.app);
    ASSERT_TRUE(b.layer("A").image);
    const scan::ScanImage& image = *b.layer("A").image;
    // From the descender (−200) to the ascender (800): 10 units a pixel, centred on 600.
    EXPECT_EQ(image.w, 200u);
    EXPECT_DOUBLE_EQ(image.scale, 10.0);
    EXPECT_DOUBLE_EQ(image.y, 800.0);
    EXPECT_DOUBLE_EQ(image.x, std::round((600.0 - 2000.0) / 2.0));
    EXPECT_EQ(b.layer("H").image->scale, 3) << "another glyph's image is left alone";
    EXPECT_EQ(b.steps(), 1u);
    EXPECT_TRUE(b.app.status.starts_with("Image placed")) << b.app.status;
    b.app.undo_and_refresh();
    EXPECT_EQ(glyph_submenus_text_of(b.app.doc().font), before) << "one undo takes the whole placement back";
}

TEST_F(PlaceImage, CancelAndFailuresLeaveTheFontAndHistory) {
    const std::string before = glyph_submenus_text_of(b.app.doc().font);
    b.made.dialogs->files.push_back(std::optional<std::string>());  // cancelled
    b.made.dialogs->files.push_back(write("junk.png", {'j', 'u', 'n', 'k'}));
    b.made.dialogs->files.push_back((dir / "missing.png").string());
    b.made.dialogs->files.push_back(grey_png(3, 100));
    for (int i = 0; i < 4; ++i) app::place_background_image(b.app);
    EXPECT_EQ(b.made.dialogs->errors.size(), 3u) << "cancelling says nothing";
    EXPECT_EQ(b.app.status, "image trop petite");
    EXPECT_EQ(b.steps(), 0u);
    EXPECT_EQ(glyph_submenus_text_of(b.app.doc().font), before);

    b.app.doc().edit_view.set_glyphs({});
    app::place_background_image(b.app);
    EXPECT_EQ(b.app.status, "Open a glyph in the Edit view.");
}

}  // namespace
}  // namespace quillery
