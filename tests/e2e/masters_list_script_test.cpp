// The masters list of a family of 36 masters in the Font view's dock, on the real window: the
// first nine rows name their key and the others none; a long name takes a line of its own
// above its location instead of running over it.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/project/project.h"
#include "support/gui_support.h"

namespace quillery {
namespace {

class MastersListScript : public test::GuiTest {};

std::filesystem::path masters_list_family(const std::filesystem::path& file) {
    model::Font font;
    font.info.family = "Large Family";
    model::Axis wght;
    wght.tag = "wght";
    wght.name = "Weight";
    wght.min = 100;
    wght.max = 900;
    wght.default_ = 100;
    model::Axis wdth;
    wdth.tag = "wdth";
    wdth.name = "Width";
    wdth.min = 50;
    wdth.max = 200;
    wdth.default_ = 50;
    font.axes = {wght, wdth};
    font.masters.clear();
    const char* names[] = {"Thin", "Semi Condensed Light", "Extra Condensed Extra Light Italic Display for Posters"};
    for (std::size_t i = 0; i < 36; ++i) {
        model::Master m;
        m.id = fmt::format("m{:02}", i);
        m.name = fmt::format("{} {}", names[i % 3], i + 1);
        m.location = {{"wght", 100.0 + 20.0 * static_cast<double>(i)}, {"wdth", 50.0 + 4.0 * static_cast<double>(i)}};
        font.masters.push_back(m);
    }
    auto space = model::Glyph::make("space", 0x20);
    for (const model::Master& m : font.masters) {
        model::Layer layer;
        layer.width = 250;
        space.layers.emplace(m.id, layer);
    }
    font.add_glyph(std::move(space));
    font.reindex();
    if (auto saved = project::save(font, file); !saved) throw std::runtime_error(saved.error().detail);
    return file;
}

TEST_F(MastersListScript, ThirtySixMastersKeepTheirTextsApartAndOnlyNineKeys) {
    test::TempDir dir;
    const auto file = masters_list_family(dir / "large.quillery");
    const test::GuiRun run =
        test::run_interface_script(dir, "action view font\nwait 3\naction dock bottom 1\nwait 6\n", {file.string()});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    ASSERT_TRUE(run.screenshot) << run.run.err;
    if (const char* keep = std::getenv("QUILLERY_SHOTS")) {
        std::filesystem::copy_file(dir / "screenshot.png", std::filesystem::path(keep) / "masters-list-36.png",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    const char* names[] = {"Thin", "Semi Condensed Light", "Extra Condensed Extra Light Italic Display for Posters"};
    // The rows the dock's height shows, the first ones at least: their label is the name alone,
    // or what the tooltip says (the name, its location where the row cuts it, its key).
    std::istringstream lines(run.widgets);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("list-row \"")) rows.push_back(line);
    for (std::size_t i = 0; i < 12; ++i) {
        const std::string name = fmt::format("{} {}", names[i % 3], i + 1);
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const std::string& line) {
            const std::string start = "list-row \"" + name;
            return line.starts_with(start) && (line[start.size()] == '"' || line[start.size()] == ' ');
        });
        ASSERT_NE(row, rows.end()) << name << "\n" << run.widgets;
        EXPECT_EQ(row->find(fmt::format(" · Ctrl+{}\"", i + 1)) != std::string::npos, i < 9) << *row;
        if (i >= 9) {
            EXPECT_EQ(row->find("Ctrl+"), std::string::npos) << *row;
        }
        // x, y, width, height after the label: the long name's row is two lines high.
        std::istringstream figures(row->substr(row->find("\" ") + 2));
        float x = 0, y = 0, w = 0, h = 0;
        figures >> x >> y >> w >> h;
        EXPECT_EQ(h, i % 3 == 2 ? 42.f : i % 3 == 0 ? 26.f : h) << *row;
    }
}

}  // namespace
}  // namespace quillery
