// Variable fonts whose masters or intermediate layers hold numbers their tables cannot hold:
// the build refuses them, naming the glyph, the master and the value, on both roads (the font
// compiled from the model, and the designspace with its UFOs read from disk).
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "core/compile/compile.h"
#include "core/lang/lang.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/ufo/ufo.h"
#include "model_test_util.h"
#include "support/test_support.h"

namespace quillery {
namespace {

// Two masters on the weight axis and an intermediate layer, drawing one square glyph.
model::Font ranges_font() {
    model::Font f;
    f.info.family = "Ranges";
    f.axes = {model::Axis{"wght", "Weight", 100, 100, 900, {}}};
    f.masters = {model::Master{}, model::Master{}};
    f.masters[0].id = "m01", f.masters[0].name = "Regular", f.masters[0].location = {{"wght", 100}};
    f.masters[1].id = "m02", f.masters[1].name = "Bold", f.masters[1].location = {{"wght", 900}};
    auto& o = test::add(f, "o", 'o');
    o.layers["m01"].contours = {test::square(100, 0, 300)};
    o.layers["m01"].width = 500;
    o.layers["m02"].contours = {test::square(100, 0, 400)};
    o.layers["m02"].width = 600;
    o.layers["{wght=500}"].contours = {test::square(100, 0, 350)};
    o.layers["{wght=500}"].width = 550;
    f.reindex();
    return f;
}

model::Node& ranges_first_node(model::Font& f, const char* layer) { return f.glyph("o")->layers[layer].contours[0].nodes[0]; }

struct RangeCase {
    const char* what;
    std::function<void(model::Font&)> change;
    const char* master;  // in the message; empty: the font builds
    const char* value;
    const char* english;
};

const RangeCase RANGE_CASES[] = {
    {"node far out in the Bold master", [](model::Font& f) { ranges_first_node(f, "m02").x = 40000; }, "Bold", "40000",
     "a value does not fit in 16 bits in the glyph"},
    {"node far out in an intermediate layer", [](model::Font& f) { ranges_first_node(f, "{wght=500}").x = 40000; }, "{wght=500}", "40000",
     "a value does not fit in 16 bits in the glyph"},
    {"node at 1e308", [](model::Font& f) { ranges_first_node(f, "m02").x = 1e308; }, "Bold", "1e+308",
     "a value does not fit in 16 bits in the glyph"},
    {"negative node far out", [](model::Font& f) { ranges_first_node(f, "m02").y = -40000; }, "Bold", "-40000",
     "a value does not fit in 16 bits in the glyph"},
    {"component offset far out", [](model::Font& f) {
         auto& g = test::add(f, "oo", 0x151);
         g.layers["m01"].components = {test::component("o")};
         g.layers["m01"].width = 500;
         g.layers["m02"].components = {test::component("o", 50000, 0)};
         g.layers["m02"].width = 600;
         f.reindex();
     }, "Bold", "50000", "a value does not fit in 16 bits in the glyph"},
    {"width of 70000", [](model::Font& f) { f.glyph("o")->layers["m02"].width = 70000; }, "Bold", "70000",
     "an advance width is negative or does not fit in 16 bits"},
    {"each value fits, their difference does not", [](model::Font& f) {
         ranges_first_node(f, "m01").x = -30000;
         ranges_first_node(f, "m02").x = 30000;
     }, "Bold", "60000", "a variation delta does not fit in 16 bits in the glyph"},
    {"ascender far out in the Bold master", [](model::Font& f) { f.masters[1].ascender = 40000; }, "Bold", "40000",
     "a font metric does not fit in 16 bits"},
    // The x-height is named by the key the source states it under, not by the strikeout the
    // build works out from it.
    {"x-height far out in the Bold master", [](model::Font& f) { f.masters[1].x_height = 60000; }, "Bold", "60000",
     "xHeight: the value 60000 does not fit the OS/2 table (−32768 to 32767)"},
    {"values at the ends of the range, deltas within it", [](model::Font& f) {
         ranges_first_node(f, "m02").x = 32767;
         ranges_first_node(f, "m01").x = 100;
         f.glyph("o")->layers["m01"].width = 33000;
         f.glyph("o")->layers["m02"].width = 65535;
     }, "", "", ""},
};

TEST(CompileVariableRanges, RefusedWithGlyphMasterAndValue) {
    for (const RangeCase& c : RANGE_CASES) {
        SCOPED_TRACE(c.what);
        model::Font f = ranges_font();
        c.change(f);
        test::TempDir dir;
        auto path = ufo::export_sources(f, (dir / "src").string(), true);
        ASSERT_TRUE(path) << path.error();
        ASSERT_TRUE(path->ends_with(".designspace")) << *path;
        const auto from_model = compile::compile(f);
        const auto from_disk = compile::build_sources(*path);
        if (!*c.master) {
            EXPECT_TRUE(from_model) << from_model.error();
            EXPECT_TRUE(from_disk) << from_disk.error().message_in(true);
            continue;
        }
        ASSERT_FALSE(from_model);
        ASSERT_FALSE(from_disk);
        for (const std::string& text : {from_model.error().message_in(true), from_disk.error().message_in(true)}) {
            EXPECT_NE(text.find(c.english), std::string::npos) << text;
            EXPECT_NE(text.find(c.master), std::string::npos) << text;
            // The value closes the place ("master Bold, 60000)"), or is the refused value itself.
            EXPECT_TRUE(text.find(std::string(", ") + c.value + ")") != std::string::npos ||
                        text.find(std::string("the value ") + c.value + " ") != std::string::npos)
                << text;
            const bool metric = std::string_view(c.english) == "a font metric does not fit in 16 bits";
            // The metric as the user knows it, by its name and the key the source states it under.
            EXPECT_NE(text.find(metric ? "typographic ascender (openTypeOS2TypoAscender) (master" : "o"), std::string::npos) << text;
        }
    }
}

// A font metric past its field in one master, stated there (a UFO key of its line metrics): the
// refusal names the key and the value as the master states it, never the value rounded into
// some integer (1e308 read 9.223372036854776e+18, 1e19 read 2147483647); a delta past 16 bits
// quotes both masters' values. The model's road says it as the variable font's metric; the
// designspace's, read from disk, as that or as the reader's range of the key.
TEST(CompileVariableRanges, MetricsRefusedByTheirKeyAndValueAsStated) {
    struct Case {
        const char* what;
        std::optional<double> model::LineMetrics::* field;
        std::optional<double> regular;  // none: the Regular master states nothing
        double bold;
        const char* key;
        const char* written;  // the Bold master's value as the message quotes it
        const char* english;  // the model's message, in part
    };
    const Case cases[] = {
        {"caret rise of 1e308", &model::LineMetrics::caret_slope_rise, {}, 1e308, "openTypeHheaCaretSlopeRise", "1e+308",
         "a font metric does not fit in 16 bits : caret slope rise (openTypeHheaCaretSlopeRise) (master Ranges Bold, 1e+308)"},
        {"caret offset of -1e308", &model::LineMetrics::caret_offset, {}, -1e308, "openTypeHheaCaretOffset", "-1e+308",
         "caret offset (openTypeHheaCaretOffset) (master Ranges Bold, -1e+308)"},
        {"line gap past the 32-bit range", &model::LineMetrics::typo_line_gap, {}, 1e19, "openTypeOS2TypoLineGap", "1e+19",
         "typographic line gap (openTypeOS2TypoLineGap) (master Ranges Bold, 1e+19)"},
        {"ascender past the 64-bit range", &model::LineMetrics::typo_ascender, {}, 1e300, "openTypeOS2TypoAscender", "1e+300",
         "typographic ascender (openTypeOS2TypoAscender) (master Ranges Bold, 1e+300)"},
        {"an unsigned field far below 0", &model::LineMetrics::win_ascent, {}, -1e308, "openTypeOS2WinAscent", "-1e+308",
         "Windows ascent (openTypeOS2WinAscent) (master Ranges Bold, -1e+308)"},
        {"a fraction that rounds past the range", &model::LineMetrics::underline_position, {}, -32768.7,
         "postscriptUnderlinePosition", "-32768.7", "underline position (postscriptUnderlinePosition) (master Ranges Bold, -32768.7)"},
        {"two values within the range, their delta past it", &model::LineMetrics::caret_offset, -30000, 30001, "openTypeHheaCaretOffset",
         "30001",
         "caret offset (openTypeHheaCaretOffset): from the master Ranges Regular (-30000) to the master Ranges Bold (30001), the "
         "variation delta 60001 does not fit the MVAR table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model::Font f = ranges_font();
        f.masters[0].declared.*c.field = c.regular;
        f.masters[1].declared.*c.field = c.bold;
        test::TempDir dir;
        auto path = ufo::export_sources(f, (dir / "src").string(), true);
        ASSERT_TRUE(path) << path.error();
        const auto from_model = compile::compile(f);
        const auto from_disk = compile::build_sources(*path);
        ASSERT_FALSE(from_model);
        ASSERT_FALSE(from_disk);
        EXPECT_NE(from_model.error().message_in(true).find(c.english), std::string::npos) << from_model.error().message_in(true);
        for (const std::string& text : {from_model.error().message_in(true), from_disk.error().message_in(true)}) {
            EXPECT_NE(text.find(c.key), std::string::npos) << text;
            EXPECT_NE(text.find(c.written), std::string::npos) << text;
        }
    }
}

TEST(CompileVariableRanges, MessageInFrench) {
    model::Font f = ranges_font();
    ranges_first_node(f, "m02").x = 40000;
    const auto built = compile::compile(f);
    ASSERT_FALSE(built);
    EXPECT_NE(built.error().message_in(false).find("valeur hors des 16 bits dans le glyphe"), std::string::npos) << built.error().message_in(false);
    EXPECT_NE(built.error().message_in(false).find("Bold"), std::string::npos) << built.error().message_in(false);
    EXPECT_NE(built.error().message_in(false).find("40000"), std::string::npos) << built.error().message_in(false);
}

}  // namespace
}  // namespace quillery
