// The small per-item steps of commands and the sizes of an image drawn on the pixel grid.
#include <gtest/gtest.h>

#include <cmath>

#include "app_test_util.h"
#include "app/app/lookups.h"
#include "core/model/glyph.h"

namespace quillery {
namespace {

TEST(ShellSteps, SameFirstWord) {
    struct Case {
        const char* candidate;
        bool expected;
    };
    for (const Case& c : {Case{"Inter Bold", true}, {"Inter", true}, {"Interstate Bold", false}, {"Inter Black", false},
                          {"", false}, {" Inter", false}}) {
        EXPECT_EQ(app::same_first_word("Inter Black", "Inter", c.candidate), c.expected) << c.candidate;
    }
}

model::Font two_master_font(const model::Layer& first, const std::optional<model::Layer>& second) {
    model::Font font;
    font.masters.push_back(font.masters.front());
    font.masters.back().id = "bold";
    auto g = model::Glyph::make("A", 0x41);
    g.layers.emplace(font.masters.front().id, first);
    if (second) g.layers.emplace("bold", *second);
    font.add_glyph(std::move(g));
    font.reindex();
    // Adding a glyph gives it a layer in every master; this one has none in the second.
    if (!second) font.glyphs[0].layers.erase("bold");
    return font;
}

TEST(ShellSteps, CompatibleMasterAndCurrentMasterLayer) {
    model::Layer reference = test::square_layer();
    model::Layer two = reference;
    two.contours.push_back(reference.contours[0]);
    model::Layer open = reference;
    open.contours[0].closed = false;
    model::Layer fewer = reference;
    fewer.contours[0].nodes.pop_back();
    struct Case {
        const char* what;
        std::optional<model::Layer> bold;
        std::vector<std::size_t> contours;
        std::string candidate;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"same drawing", reference, {0}, "bold", true},
        {"the current master itself", reference, {0}, "", false},
        {"no layer for the candidate", std::nullopt, {0}, "bold", false},
        {"another contour count", two, {}, "bold", false},
        {"listed contour beyond the list", reference, {0, 1}, "bold", false},
        {"open against closed", open, {0}, "bold", false},
        {"fewer nodes", fewer, {0}, "bold", false},
        {"fewer nodes, contour not listed", fewer, {}, "bold", true},
    };
    for (const Case& c : cases) {
        const model::Font font = two_master_font(reference, c.bold);
        const std::string current = font.masters.front().id;
        const std::string candidate = c.candidate.empty() ? current : c.candidate;
        EXPECT_EQ(app::compatible_master(current, font, 0, reference, c.contours, candidate), c.expected) << c.what;
    }
    const model::Font font = two_master_font(reference, std::nullopt);
    const auto found = app::current_master_layer(font, font.masters.front().id, 0);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->first, 0u);
    EXPECT_EQ(found->second, reference);
    EXPECT_FALSE(app::current_master_layer(font, "bold", 0).has_value());
    EXPECT_FALSE(app::current_master_layer(font, "BOLD", 0).has_value());
}

TEST(ShellSteps, LocationWithChangesTheFirstPairOfThatAxisOnly) {
    const app::AxisLocation location = {{"wght", 400.f}, {"wdth", 100.f}, {"wght", 700.f}};
    EXPECT_EQ(app::location_with(location, "wght", 500.f),
              (app::AxisLocation{{"wght", 500.f}, {"wdth", 100.f}, {"wght", 700.f}}));
    EXPECT_EQ(app::location_with(location, "opsz", 12.f), location);
    EXPECT_EQ(app::location_with(location, "WGHT", 12.f), location);
}

TEST(ShellSteps, ImagePointsCoverWholePhysicalPixels) {
    struct Case {
        std::uint32_t width, scale;
        float p;
        float expected;
    };
    for (const Case& c : {Case{300, 1, 2.f, 150.f}, {300, 2, 2.f, 300.f}, {300, 1, 1.f, 300.f},
                          {300, 1, 0.f, 300.f}, {300, 1, std::nanf(""), 300.f}, {300, 3, 1.5f, 600.f}}) {
        const auto [w, h] = app::image_points(c.width, c.width / 3, c.scale, c.p);
        EXPECT_FLOAT_EQ(w, c.expected) << c.width << " " << c.scale << " " << c.p;
        EXPECT_FLOAT_EQ(h, c.expected / 3.f);
    }
}

}  // namespace
}  // namespace quillery
