// The example at the end of the Scripts window's API help runs as printed, in both languages,
// and changes nothing.
#include <gtest/gtest.h>

#include "app/ui/scripts/scripts.h"
#include "core/lua/lua.h"
#include "core/model/glyph.h"

namespace quillery {
namespace {

TEST(LuaHelpExample, RunsAsPrinted) {
    model::Font font;
    font.info.family = "Essai";
    for (const char* name : {"a", "b", "space"}) font.glyphs.push_back(model::Glyph::make(name));
    font.glyphs[0].layers["m01"].contours.push_back(model::Contour{{{0, 0}, {10, 0}, {0, 10}}, true, {}});
    font.glyphs[1].layers["m01"].components.push_back(model::Component{"a", {}, false});
    font.glyphs[2].layers["m01"].width = 250;
    font.reindex();
    for (bool english : {true, false}) {
        auto r = lua::run_hosted(font, ui::scripts::api_help_text(english), english ? "en" : "fr",
                                 std::chrono::seconds(10), lua::ScriptHost{});
        auto* s = std::get_if<lua::ScriptSuccess>(&r);
        ASSERT_NE(s, nullptr) << std::get<lua::ScriptFailure>(r).message;
        EXPECT_EQ(s->output, english ? "Essai\t2 glyphs drawn in m01\n" : "Essai\t2 glyphes dessinés dans m01\n");
        EXPECT_FALSE(s->changed);
    }
}

}  // namespace
}  // namespace quillery
