// Names the export cannot write are refused where they are typed: Add glyphs, the
// inspector's rename and the interface script's addglyph (Lua's own check is stricter).
// Nothing changes, and the status says why, in the words the export would use.
#include <string>

#include <gtest/gtest.h>

#include "app/app/app.h"
#include "app/app/automation_hooks.h"
#include "app/app/inspector.h"
#include "app/app/panels.h"
#include "app_test_util.h"
#include "core/compile/compile.h"
#include "core/demo/demo.h"
#include "core/lua/lua.h"
#include "core/model/glyph.h"

namespace quillery {
namespace {

const std::string too_long(300, 'a');

TEST(GlyphNames, TheExportsRefusalsAreNamed) {
    struct Row {
        std::string name;
        bool refused;
        std::string reason;  // English, the start of it
    };
    const Row rows[] = {
        {"a.sc", false, ""},
        {std::string(255, 'b'), false, ""},
        {std::string(256, 'b'), true, "a glyph name is longer than 255 bytes (post table)"},
        {"", true, "a glyph name is empty"},
        {"tab\there", true, "a glyph name is empty, holds a control character"},
        {"bad\xff", true, "a glyph name is empty, holds a control character or is not valid UTF-8"},
        {"caf\u00e9", false, ""},
    };
    for (const Row& row : rows) {
        const auto refusal = compile::glyph_name_refusal(true, row.name);
        EXPECT_EQ(refusal.has_value(), row.refused) << row.name.size();
        if (refusal) {
            EXPECT_TRUE(refusal->starts_with(row.reason)) << *refusal;
        }
    }
    const auto french = compile::glyph_name_refusal(false, too_long);
    ASSERT_TRUE(french);
    EXPECT_TRUE(french->starts_with("nom de glyphe de plus de 255 octets")) << *french;
}

// Each road with the refused name: the font is the same afterwards, no undo step was
// taken and the status gives the export's reason.
TEST(GlyphNames, EveryRoadRefusesBeforeChanging) {
    test::HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    app.install_font(demo::font(), std::nullopt);
    const std::string reason = *compile::glyph_name_refusal(true, too_long);
    struct Road {
        std::string name;
        std::function<void()> run;
    };
    const Road roads[] = {
        {"add glyphs",
         [&] {
             EXPECT_FALSE(ui::addglyphs::add_glyphs(app, {glyphdata::RequestEntry{too_long, std::nullopt},
                                                          glyphdata::RequestEntry{"fine", std::nullopt}}));
         }},
        {"rename", [&] { EXPECT_FALSE(ui::side::rename_glyph(app, 0, too_long)); }},
        {"interface script", [&] { app::scenario_step(app, "addglyph " + too_long); }},
    };
    for (const Road& road : roads) {
        const std::size_t glyphs = app.doc().font.glyphs.size();
        const std::string first = app.doc().font.glyphs[0].name;
        const std::size_t undo = app.doc().undo.size();
        const std::uint64_t revision = app.revision;
        app.status.clear();
        testing::internal::CaptureStderr();
        road.run();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(app.doc().font.glyphs.size(), glyphs) << road.name;
        EXPECT_EQ(app.doc().font.glyphs[0].name, first) << road.name;
        EXPECT_FALSE(app.doc().font.glyph_index(too_long)) << road.name;
        EXPECT_EQ(app.doc().undo.size(), undo) << road.name;
        EXPECT_EQ(app.revision, revision) << road.name;
        EXPECT_EQ(app.status, reason) << road.name;
    }
}

}  // namespace
}  // namespace quillery
