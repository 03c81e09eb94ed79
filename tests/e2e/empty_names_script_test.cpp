// Empty names where the interface makes labels of names: a family whose instances, a master,
// the axis, an anchor, the board and a board drawing are named "", opened in every view on the
// real window. The toolkit aborts on a widget without identifier, so each view must draw
// those rows and lists under identifiers of their own. Screenshots are copied to QUILLERY_SHOTS
// when it names a folder.
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "core/board/board.h"
#include "core/edit/edit.h"
#include "core/model/board.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/project/project.h"
#include "support/gui_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

// Two masters on a weight axis, A and B, and three instances: two named "" and "Regular".
model::Font empty_names_family() {
    model::Font font;
    font.info.family = "Unnamed";
    font.axes.push_back(model::Axis{"wght", "", 100, 100, 900, {}});
    model::Master light = font.masters.front();
    light.name = "";
    light.location = {{"wght", 100}};
    model::Master bold = light;
    bold.id = "m02";
    bold.name = "Bold";
    bold.location = {{"wght", 900}};
    font.masters = {light, bold};
    for (auto [name, code] : {std::pair{"A", 0x41u}, {"B", 0x42u}}) {
        auto g = model::Glyph::make(name, code);
        for (const auto& [id, side] : {std::pair{light.id, 100.0}, {bold.id, 200.0}}) {
            model::Layer layer;
            layer.width = 600;
            layer.contours.push_back(edit::rect(50, 0, 50 + side, 700));
            layer.anchors.push_back(model::Anchor{"", 300, 700});
            g.layers.emplace(id, std::move(layer));
        }
        font.add_glyph(std::move(g));
    }
    font.instances.push_back(model::Instance{"", {{"wght", 300}}});
    font.instances.push_back(model::Instance{"Regular", {{"wght", 400}}});
    font.instances.push_back(model::Instance{"", {{"wght", 700}}});
    board::Board b;
    b.name = "";
    board::Drawing drawing;
    drawing.layer.contours.push_back(edit::rect(0, 0, 300, 300));
    b.items.push_back(drawing);
    b.items.push_back(board::GlyphCopy{"A", light.id, 600.0, 0.0, 1.0, false});
    font.boards.push_back(std::move(b));
    font.reindex();
    return font;
}

class EmptyNamesScript : public test::GuiTest {
protected:
    fs::path save() {
        const fs::path path = dir / "unnamed.quillery";
        EXPECT_TRUE(project::save(empty_names_family(), path).has_value());
        return path;
    }
    void keep(const char* name) const {
        if (const char* folder = std::getenv("QUILLERY_SHOTS"))
            fs::copy_file(dir / "screenshot.png", fs::path(folder) / name, fs::copy_options::overwrite_existing);
    }
    test::TempDir dir;
};

// The Preview's instance row, once the font is built: a chip per instance, the two without a
// name beside "Regular".
TEST_F(EmptyNamesScript, ThePreviewShowsInstancesWithoutNames) {
    const fs::path file = save();
    const test::GuiRun run =
        test::run_interface_script(dir, "waitfor \"Waterfall\" 600\nwait 3\n", {file.string(), "--view=preview"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    keep("preview-unnamed-instances.png");
    EXPECT_TRUE(run.has_widget("chip \"Regular\"")) << run.widgets;
    std::istringstream lines(run.widgets);
    int unnamed = 0;
    for (std::string line; std::getline(lines, line);) unnamed += line.starts_with("chip \"\" ");
    EXPECT_EQ(unnamed, 2) << run.widgets;
}

// Every view in turn, the glyph editor on A (its anchor without a name), the board without a
// name last.
TEST_F(EmptyNamesScript, EveryViewOpensOnEmptyNames) {
    const fs::path file = save();
    std::string script = "waitfor \"FONT\"\n";
    for (const char* view : {"font", "preview", "cross", "collisions", "lab", "poster"})
        script += std::string("action view ") + view + "\nwait 4\n";
    script += "action text A\nwait 4\naction view board\nwait 4\n";
    const test::GuiRun run = test::run_interface_script(dir, script, {file.string()});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    ASSERT_TRUE(run.screenshot);
    keep("board-unnamed.png");
    EXPECT_FALSE(test::is_blank(*run.screenshot));
}

}  // namespace
}  // namespace quillery
