// Every table value of the font (`model::TableValues::each`) travels where its line of the
// table says: saved in a project and read back under its project key, exported to the UFO file
// its line names and read back from it (a value no UFO states stays out), and compiled into the
// binary table it names. A value added to the table and to `travel_fixtures` is tested here.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/cff/cff.h"
#include "core/compile/compile.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/model/tables.h"
#include "core/project/project.h"
#include "core/sfnt/sfnt.h"
#include "core/ufo/ufo.h"
#include "model_test_util.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using model::TableValues;

// One stated value per field, by project key, that differs from what the build derives.
const std::map<std::string, std::function<void(TableValues&)>, std::less<>>& travel_fixtures() {
    static const std::map<std::string, std::function<void(TableValues&)>, std::less<>> fixtures = {
        {"fs_type", [](TableValues& t) { t.fs_type = 1u << 3; }},
        {"selection", [](TableValues& t) { t.selection = 1u << 8; }},
        {"panose", [](TableValues& t) { t.panose = std::array<std::uint8_t, 10>{2, 11, 5, 9, 3, 4, 3, 2, 2, 4}; }},
        {"fixed_pitch", [](TableValues& t) { t.fixed_pitch = true; }},
        {"variable_names", [](TableValues& t) { t.variable_names = {{1, "Travel Variable"}}; }},
        {"zero_mark_widths", [](TableValues& t) { t.zero_mark_widths = true; }},
        {"propagate_anchors", [](TableValues& t) { t.propagate_anchors = true; }},
        {"names", [](TableValues& t) { t.names = {{13, 3, 1, 0x40C, "Licence de voyage"}}; }},
        {"head_flags", [](TableValues& t) { t.head_flags = 0x000B; }},
        {"created", [](TableValues& t) { t.created = "2020/01/02 03:04:05"; }},
        {"lowest_rec_ppem", [](TableValues& t) { t.lowest_rec_ppem = 9; }},
        {"unicode_ranges", [](TableValues& t) { t.unicode_ranges = std::array<std::uint32_t, 4>{0, 0, 0, 1}; }},
        {"code_pages", [](TableValues& t) { t.code_pages = std::array<std::uint32_t, 2>{1u << 1, 0}; }},
        {"gasp", [](TableValues& t) { t.gasp = std::vector<std::pair<std::uint16_t, std::uint16_t>>{{0xFFFF, 0x000F}}; }},
        {"production_names", [](TableValues& t) { t.production_names = false; }},
        {"glyph_order", [](TableValues& t) { t.glyph_order = {"alef-hb"}; }},
    };
    return fixtures;
}

// Two masters on a weight axis: a base with an anchor, a non-spacing mark with its own anchors,
// a composite of both, and a letter whose production name differs from its name.
model::Font travel_font() {
    model::Font font;
    font.info.family = "Travel";
    font.axes.push_back({"wght", "Weight", 400, 400, 700, {}});
    font.masters.front().location = {{"wght", 400}};
    const std::string regular = font.masters.front().id;
    model::Glyph& a = test::add(font, "A", 'A');
    a.layers[regular].width = 600;
    a.layers[regular].contours.push_back(test::square(100, 0, 400));
    a.layers[regular].anchors.push_back({"top", 300, 700});
    model::Glyph& mark = test::add(font, "acutecomb", 0x301);
    mark.layers[regular].width = 200;
    mark.layers[regular].contours.push_back(test::square(50, 500, 100));
    mark.layers[regular].anchors.push_back({"_top", 100, 500});
    mark.layers[regular].anchors.push_back({"top", 100, 650});
    model::Glyph& composite = test::add(font, "Aacute", 0xC1);
    composite.layers[regular].width = 600;
    composite.layers[regular].components.push_back(test::component("A"));
    composite.layers[regular].components.push_back(test::component("acutecomb", 200, 200));
    model::Glyph& alef = test::add(font, "alef-hb", 0x5D0);
    alef.layers[regular].width = 500;
    alef.layers[regular].contours.push_back(test::square(100, 0, 300));
    const std::string bold = font.add_master("Bold", regular);
    font.master_mut(bold)->location = {{"wght", 700}};
    font.reindex();
    return font;
}

std::optional<std::vector<std::uint8_t>> stored_table(const std::vector<std::uint8_t>& bytes, std::string_view tag) {
    auto font = sfnt::FontRef::open(bytes);
    EXPECT_TRUE(font) << font.error();
    if (!font) return std::nullopt;
    cff::Tag key{};
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i < tag.size() ? tag[i] : ' ');
    auto table = font->table(key);
    if (!table) return std::nullopt;
    return std::vector<std::uint8_t>(table->begin(), table->end());
}

TEST(TableValuesTravel, EachValueArrivesWhereItsLineSays) {
    const model::Font plain = travel_font();
    const auto plain_binary = compile::compile(plain);
    ASSERT_TRUE(plain_binary) << plain_binary.error();
    std::size_t listed = 0;
    TableValues::each([&](const model::TableField& d, auto member) {
        constexpr auto pointer = decltype(member)::pointer;
        ++listed;
        SCOPED_TRACE(std::string(d.project_key));
        const auto fixture = travel_fixtures().find(d.project_key);
        ASSERT_NE(fixture, travel_fixtures().end()) << "no fixture value";
        model::Font font = travel_font();
        fixture->second(*font.info.tables);
        const auto& stated = (*font.info.tables).*pointer;
        ASSERT_TRUE(model::stated(stated));
        {
            TableValues only;
            fixture->second(only);
            TableValues::each([&](const model::TableField& other, auto m) {
                if (other.project_key != d.project_key) {
                    EXPECT_FALSE(model::stated(only.*decltype(m)::pointer)) << other.project_key;
                }
            });
        }

        // The project file, under its key.
        auto saved = project::to_json(font);
        ASSERT_TRUE(saved) << saved.error();
        EXPECT_NE(saved->find("\"" + std::string(d.project_key) + "\""), std::string::npos);
        auto reopened = project::from_json(*saved);
        ASSERT_TRUE(reopened) << reopened.error();
        EXPECT_EQ(*reopened->info.tables, *font.info.tables);

        // The UFO file its line names, and back.
        const ufo::UfoFont exported = ufo::to_ufo(font, font.default_master(), false);
        const bool in_info = exported.info.find(d.ufo_key) != nullptr;
        const bool in_lib = exported.lib.find(d.ufo_key) != nullptr;
        EXPECT_EQ(in_info, d.ufo_place == model::UfoPlace::fontinfo);
        EXPECT_EQ(in_lib, d.ufo_place == model::UfoPlace::lib);
        test::TempDir dir;
        auto written = ufo::export_sources(font, dir.path().string(), false);
        ASSERT_TRUE(written) << written.error();
        auto imported = ufo::import_designspace(*written);
        ASSERT_TRUE(imported) << imported.error();
        const auto& back = (*imported->info.tables).*pointer;
        if (d.ufo_place == model::UfoPlace::none)
            EXPECT_FALSE(model::stated(back)) << "no UFO states it";
        else
            EXPECT_EQ(back, stated);

        // The binary table it names.
        const auto binary = compile::compile(font);
        ASSERT_TRUE(binary) << binary.error();
        const auto with = stored_table(*binary, d.table);
        ASSERT_TRUE(with) << "no " << d.table << " table";
        EXPECT_NE(with, stored_table(*plain_binary, d.table)) << "the " << d.table << " table is the one built without the value";
    });
    EXPECT_EQ(listed, travel_fixtures().size()) << "a fixture for a value the table does not list";
}

// An instance's own panose and monospaced flag (a .glyphs instance's parameters) travel in its
// designspace element's lib, under public.fontInfo as the designspace format defines it, and
// are read back from there; fontTools reads them there too. An instance stating none has no lib.
TEST(TableValuesTravel, AnInstancesOwnValuesTravelInItsDesignspaceLib) {
    model::Font font = travel_font();
    model::Instance light{.name = "Regular", .location = {{"wght", 400}}};
    light.panose = std::array<std::uint8_t, 10>{2, 11, 5, 2, 4, 5, 4, 2, 2, 4};
    light.fixed_pitch = true;
    const model::Instance bold{.name = "Bold", .location = {{"wght", 700}}};
    font.instances = {light, bold};
    test::TempDir dir;
    auto written = ufo::export_sources(font, dir.path().string(), false);
    ASSERT_TRUE(written) << written.error();
    auto imported = ufo::import_designspace(*written);
    ASSERT_TRUE(imported) << imported.error();
    ASSERT_EQ(imported->instances.size(), 2u);
    EXPECT_EQ(imported->instances[0].panose, light.panose);
    EXPECT_EQ(imported->instances[0].fixed_pitch, light.fixed_pitch);
    EXPECT_EQ(imported->instances[1].panose, std::nullopt);
    EXPECT_EQ(imported->instances[1].fixed_pitch, std::nullopt);
    const char* script = "import sys\n"
                         "from fontTools.designspaceLib import DesignSpaceDocument\n"
                         "for i in DesignSpaceDocument.fromfile(sys.argv[1]).instances:\n"
                         "    info = i.lib.get('public.fontInfo', {})\n"
                         "    print(i.styleName, info.get('openTypeOS2Panose'), info.get('postscriptIsFixedPitch'))\n";
    auto run = test::run_program({"/usr/bin/python3", "-c", script, *written});
    if (run.status != 0 && run.err.find("No module named") != std::string::npos) GTEST_SKIP() << "fontTools is not installed";
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Regular [2, 11, 5, 2, 4, 5, 4, 2, 2, 4] True\nBold None None\n");
}

}  // namespace
}  // namespace quillery
