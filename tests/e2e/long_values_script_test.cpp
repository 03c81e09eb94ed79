// Fields and captions with long values at the default window size: Mulish's weight mapping
// of nine pairs in Font info › Masters & axes, Signika's captions beside their fields, and
// the Brush tool's combo boxes in both languages. A field is as wide as what it shows, and a
// caption sits in the middle of the row of the field it names. Screenshots are copied to
// QUILLERY_SHOTS when it names a folder.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "support/gui_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

struct LongValuesBox {
    float x = 0, y = 0, w = 0, h = 0;
    float centre_y() const { return y + h / 2.f; }
};

// The rectangle of the dump line `role "label" x y w h ...`; none without such a line.
std::optional<LongValuesBox> long_values_box(const test::GuiRun& run, const std::string& start) {
    const std::string line = run.widget_line(start);
    if (line.empty()) return std::nullopt;
    LongValuesBox b;
    if (std::sscanf(line.c_str() + start.size(), "%f %f %f %f", &b.x, &b.y, &b.w, &b.h) != 4) return std::nullopt;
    return b;
}

class LongValuesScript : public test::GuiTest {
protected:
    void keep(const char* name) const {
        if (const char* folder = std::getenv("QUILLERY_SHOTS"))
            fs::copy_file(dir / "screenshot.png", fs::path(folder) / name, fs::copy_options::overwrite_existing);
    }
    test::TempDir dir;
};

TEST_F(LongValuesScript, TheAxisMappingFieldHoldsMulishsNinePairs) {
    const fs::path mulish = test::corpus_dir() / "mulish/ufo/Mulish.designspace";
    if (!fs::exists(mulish)) GTEST_SKIP() << "corpus missing";
    const test::GuiRun run = test::run_interface_script(
        dir, "waitfor \"FONT\"\nclick \"MASTERS & AXES\"\nwait 4\n", {mulish.string(), "--info"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    keep("info-masters-axes-mulish.png");
    const auto field = long_values_box(run, "text-field \"mapping 1\"");
    const auto caption = long_values_box(run, "label \"mapping\"");
    ASSERT_TRUE(field && caption) << run.widgets;
    // "200:42 300:61 … 1000:208", 70 characters: more than the 220 points of a short map (372 at this size).
    EXPECT_GT(field->w, 300.f);
    EXPECT_LE(field->x + field->w, 1400.f);
    // The caption left of the field, on its middle line.
    EXPECT_LT(caption->x + caption->w, field->x);
    EXPECT_NEAR(caption->centre_y(), field->centre_y(), 1.5f);
}

// A small caption before a field of its row sits on the field's middle line, not at its top.
TEST_F(LongValuesScript, CaptionsSitOnTheMiddleLineOfTheirField) {
    const fs::path signika = test::corpus_dir() / "signika/Signika.glyphs";
    if (!fs::exists(signika)) GTEST_SKIP() << "corpus missing";
    struct Case {
        const char* tab;
        const char* caption;
        const char* field;
        const char* shot;
    };
    for (const Case& c : {Case{"MASTERS & AXES", "label \"mapping\"", "text-field \"mapping 1\"", "info-masters-signika.png"},
                          Case{"KERNING", "label \"threshold\"", "text-field \"threshold\"", "info-kerning-signika.png"}}) {
        SCOPED_TRACE(c.tab);
        const test::GuiRun run = test::run_interface_script(
            dir, std::string("waitfor \"FONT\"\nclick \"") + c.tab + "\"\nwait 4\n", {signika.string(), "--info"});
        ASSERT_EQ(run.run.status, 0) << run.run.err;
        keep(c.shot);
        const auto caption = long_values_box(run, c.caption);
        const auto field = long_values_box(run, c.field);
        ASSERT_TRUE(caption && field) << run.widgets;
        EXPECT_LT(caption->x + caption->w, field->x);
        EXPECT_NEAR(caption->centre_y(), field->centre_y(), 1.5f);
    }
}

TEST_F(LongValuesScript, TheBrushOptionsShowTheirWholeChoice) {
    struct Case {
        const char* lang;
        const char* pressure;
        const char* shot;
    };
    for (const Case& c : {Case{"LANG=en_US.UTF-8", "button \"Pressure\"", "brush-options-en.png"},
                          Case{"LANG=fr_FR.UTF-8", "button \"Pression\"", "brush-options-fr.png"}}) {
        SCOPED_TRACE(c.lang);
        const test::GuiRun run =
            test::run_interface_script(dir, "action text O\nwait 3\nkey B\nwait 4\n", {"--demo"}, {c.lang});
        ASSERT_EQ(run.run.status, 0) << run.run.err;
        keep(c.shot);
        const auto combo = long_values_box(run, c.pressure);
        ASSERT_TRUE(combo) << run.widgets;
        // "Pressure: auto" beside the arrow does not fit the 90 points it used to get.
        EXPECT_GT(combo->w, 100.f);
    }
}

}  // namespace
}  // namespace quillery
