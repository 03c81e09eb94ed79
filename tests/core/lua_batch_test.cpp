// The scripts' `batch` function: one line of the batch language on the run's working font.
#include <gtest/gtest.h>

#include "core/lua/lua.h"
#include "core/model/glyph.h"
#include "core/model_test_util.h"
#include "core/project/project.h"

namespace quillery {
namespace {

using namespace std::chrono_literals;

model::Font font_of_two() {
    model::Font font;
    // A clockwise square in A, a counter-clockwise one in a.
    test::add(font, "A", 0x41).layers["m01"].contours = {
        test::contour({test::on(0, 0), test::on(0, 100), test::on(100, 100), test::on(100, 0)})};
    test::add(font, "a", 0x61).layers["m01"].contours = {test::square(0, 0, 50)};
    font.reindex();
    return font;
}

struct LuaBatchOutcome {
    bool ok = false;
    std::string text;  // the output on success, the message on failure
    bool changed = false;
    model::Font font;
};

LuaBatchOutcome run(const model::Font& font, const std::string& script, std::string_view language = "en") {
    auto r = lua::run_hosted(font, script, language, 10s, lua::ScriptHost{});
    if (auto* s = std::get_if<lua::ScriptSuccess>(&r)) return {true, s->output, s->changed, s->font};
    return {false, std::get<lua::ScriptFailure>(r).message, false, font};
}

TEST(LuaBatch, LinesReachTheRunnerAndItsState) {
    const model::Font font = font_of_two();
    const std::string before = *project::to_json(font);

    // A selection made by one call is used by the next; the report comes back as a string.
    LuaBatchOutcome o = run(font, "print(batch('select upper')) print(batch('correct'))");
    ASSERT_TRUE(o.ok) << o.text;
    EXPECT_EQ(o.text, "1 glyph(s) targeted\n1 layer(s), direction corrected\n");
    EXPECT_TRUE(o.changed);
    EXPECT_GT(o.font.glyph("A")->layers.at("m01").contours[0].area(), 0);

    // Comments and empty lines change nothing but still count as a change.
    o = run(font, "assert(batch('') == '') assert(batch('#correct') == '')");
    ASSERT_TRUE(o.ok) << o.text;
    EXPECT_TRUE(o.changed);
    EXPECT_EQ(*project::to_json(o.font), before);

    // A failure raises the runner's text; a caught one leaves the font and `changed` alone.
    o = run(font, "batch('fit 150')", "fr");
    ASSERT_FALSE(o.ok);
    EXPECT_TRUE(o.text.starts_with("le script s'est arrêté sur une erreur : fit pct : 150 hors bornes (0 à 100)\n"))
        << o.text;
    o = run(font, "local ok, e = pcall(batch, 'FIT') print(ok, tostring(e))");
    ASSERT_TRUE(o.ok) << o.text;
    EXPECT_NE(o.text.find("unknown command: FIT"), std::string::npos) << o.text;
    EXPECT_FALSE(o.changed);

    // Every run starts without a selection: the previous run's choice is gone.
    o = run(font, "print(batch('select a')) print(batch('smooth'))");
    ASSERT_TRUE(o.ok) << o.text;
    EXPECT_EQ(o.text, "1 glyph(s) targeted\n1 layer(s) smoothed\n");
    o = run(font, "print(batch('smooth'))");
    EXPECT_EQ(o.text, "2 layer(s) smoothed\n");
    // A number is read as its text; no argument is an argument error.
    o = run(font, "batch(12)");
    EXPECT_TRUE(o.text.starts_with("the script stopped on an error: unknown command: 12\n")) << o.text;
    o = run(font, "batch()");
    ASSERT_FALSE(o.ok);
    EXPECT_TRUE(o.text.starts_with("argument #1")) << o.text;
}

}  // namespace
}  // namespace quillery
