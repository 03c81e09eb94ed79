// Fonts whose composites are built to exhaust the compiler: each is refused with the glyph
// and the limit named, or compiled, in time that grows with the font rather than with the
// drawing its composites would unfold to.
#include <gtest/gtest.h>

#include <string>

#include "core/compile/compile.h"
#include "core/lang/lang.h"
#include "model_test_util.h"

namespace quillery {
namespace {

using test::add;

enum class Level { components_only, contour_and_components };

// g0 is a square; every g<k> holds two copies of g<k-1> (and, for the second kind, a square
// of its own, which makes a mixed glyph that is drawn in whole).
model::Font fan_out(int levels, Level kind, bool empty_base = false) {
    model::Font font;
    font.info.family = "Fan";
    auto& base = add(font, "g0");
    if (!empty_base) base.layers.begin()->second.contours.push_back(test::square(0, 0, 10));
    for (int k = 1; k <= levels; ++k) {
        auto& g = add(font, "g" + std::to_string(k));
        auto& layer = g.layers.begin()->second;
        layer.components.push_back(test::component("g" + std::to_string(k - 1)));
        layer.components.push_back(test::component("g" + std::to_string(k - 1), 20, 0));
        if (kind == Level::contour_and_components && !empty_base) layer.contours.push_back(test::square(0, 20, 10));
    }
    return font;
}

model::Font chain(int links) {
    model::Font font;
    font.info.family = "Chain";
    add(font, "c0").layers.begin()->second.contours.push_back(test::square(0, 0, 10));
    for (int k = 1; k <= links; ++k)
        add(font, "c" + std::to_string(k)).layers.begin()->second.components.push_back(test::component("c" + std::to_string(k - 1)));
    return font;
}

TEST(CompileBounds, ComposedDrawingsPastTheirTableAreRefusedByName) {
    lang::LanguageGuard english(true);
    struct Case {
        const char* name;
        model::Font font;
        std::string error;  // empty: compiles
    };
    model::Font cycle;
    cycle.info.family = "Cycle";
    add(cycle, "a").layers.begin()->second.components.push_back(test::component("b"));
    add(cycle, "b").layers.begin()->second.components.push_back(test::component("a"));
    const Case cases[] = {
        // 4 points doubled 14 times is 65,536.
        {"kept composites, 40 levels", fan_out(40, Level::components_only), "more than 65,535 points once its components are placed : g14"},
        {"mixed glyphs, 40 levels", fan_out(40, Level::contour_and_components), "more than 65,535 points once its components are placed : g14"},
        {"below the bound", fan_out(12, Level::contour_and_components), ""},
        {"composites of an empty glyph, 40 levels", fan_out(40, Level::components_only, true), ""},
        // Deep, but no cycle: written as the peers write it.
        {"a chain of 100 links", chain(100), ""},
        {"a cycle", cycle, "component cycle: a → b → a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = compile::compile_master(c.font, c.font.masters.front().id);
        if (c.error.empty()) {
            EXPECT_TRUE(r.has_value()) << r.error();
        } else {
            ASSERT_FALSE(r.has_value());
            EXPECT_NE(r.error().find(c.error), std::string::npos) << r.error();
        }
    }
    lang::LanguageGuard french(false);
    auto r = compile::compile_master(fan_out(20, Level::components_only), "m01");
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(r.error().find("plus de 65 535 points une fois les composants placés : g14"), std::string::npos) << r.error();
}

}  // namespace
}  // namespace quillery
