// Whether a layer's backdrop (placed image and scan transform) moves with its drawing is the
// caller's to say: every operation that moves or reshapes whole layers is handed the setting,
// through its argument, the batch state or the script host, and keeps the backdrop still when
// told so.
#include <gtest/gtest.h>

#include <functional>

#include "core/automate/automate.h"
#include "core/batch/batch.h"
#include "core/derive/derive.h"
#include "core/edit/edit.h"
#include "core/lua/lua.h"
#include "core/model/glyph.h"
#include "core/model_test_util.h"
#include "core/progress/progress.h"

namespace quillery {
namespace {

using namespace std::chrono_literals;
using test::contour;
using test::on;

constexpr const char* MASTER = "m01";

// "H": a 100 × 700 stem at x = 100 in a 400 advance, with a placed image and a scan transform
// both at the identity; "I": lsb 40, which an "=I" key on H copies; "l": a 100-unit stem that
// gives the font its stem width.
model::Font backdrop_font() {
    model::Font font;
    model::Layer& h = test::add(font, "H", U'H').layers[MASTER];
    h.contours = {contour({on(100, 0), on(200, 0), on(200, 700), on(100, 700)})};
    h.width = 400;
    h.image = scan::ScanImage{};
    h.image->w = h.image->h = 10;
    h.scan_xform = geom::Affine{};
    model::Layer& i = test::add(font, "I", U'I').layers[MASTER];
    i.contours = {contour({on(40, 0), on(140, 0), on(140, 700), on(40, 700)})};
    i.width = 180;
    model::Layer& l = test::add(font, "l", U'l').layers[MASTER];
    l.contours = {contour({on(0, 0), on(100, 0), on(100, 600), on(0, 600)})};
    l.width = 160;
    font.reindex();
    return font;
}

// The master the case's "H" lives in after the operation: the source one, or a derived one.
std::string master_named(const model::Font& font, std::string_view name) {
    for (const model::Master& m : font.masters)
        if (m.name == name) return m.id;
    return {};
}

struct BackdropCase {
    const char* what;
    // Runs the operation with the setting; returns the id of the master whose "H" to look at.
    std::function<std::string(model::Font&, bool)> run;
};

model::Layer& h_layer(model::Font& font, const std::string& master) { return font.glyph("H")->layers.at(master); }

std::string batch_line(model::Font& font, bool follows, std::string_view line, std::string_view made = {}) {
    batch::BatchState state;
    state.backdrop_follows = follows;
    const batch::Result result = batch::run(font, state, line, false);
    EXPECT_TRUE(result) << line << ": " << (result ? "" : result.error().message_in(false));
    return made.empty() ? std::string(MASTER) : master_named(font, made);
}

std::string script_line(model::Font& font, bool follows, const std::string& line) {
    lua::ScriptHost host;
    host.backdrop_follows = follows;
    lua::ScriptRun run = lua::run_hosted(font, "batch('" + line + "')", "en", 10s, std::move(host));
    auto* success = std::get_if<lua::ScriptSuccess>(&run);
    EXPECT_TRUE(success) << line << ": " << std::get<lua::ScriptFailure>(run).message;
    if (success) font = std::move(success->font);
    return MASTER;
}

std::size_t index_of(const model::Font& font, std::string_view name) { return *font.glyph_index(name); }

const BackdropCase BACKDROP_CASES[] = {
    {"the left side bearing set",
     [](model::Font& f, bool follows) {
         edit::set_lsb(f, h_layer(f, MASTER), MASTER, 50, follows);
         return std::string(MASTER);
     }},
    {"a metric key copying another glyph's left side bearing",
     [](model::Font& f, bool follows) {
         h_layer(f, MASTER).lsb_key = "=I";
         EXPECT_EQ(edit::apply_metric_keys(f, MASTER, follows), 1u);
         return std::string(MASTER);
     }},
    {"the same key through the listed glyphs",
     [](model::Font& f, bool follows) {
         h_layer(f, MASTER).lsb_key = "=I";
         const std::vector<std::size_t> glyphs{index_of(f, "H")};
         EXPECT_EQ(edit::apply_metric_keys_in(f, MASTER, &glyphs, follows).count, 1u);
         return std::string(MASTER);
     }},
    {"automatic spacing",
     [](model::Font& f, bool follows) {
         const std::size_t glyphs[] = {index_of(f, "H")};
         EXPECT_EQ(automate::auto_space_p(f, MASTER, glyphs, {}, follows, progress::none()), 1u);
         return std::string(MASTER);
     }},
    {"emboldening that keeps the height",
     [](model::Font& f, bool follows) {
         EXPECT_TRUE(automate::embolden_layer(h_layer(f, MASTER), {20, 10, true, false, true}, follows));
         return std::string(MASTER);
     }},
    {"the thickening of a scaled form",
     [](model::Font& f, bool follows) {
         automate::thicken_scaled(f, MASTER, h_layer(f, MASTER), 0.7, follows);
         return std::string(MASTER);
     }},
    {"a weight master",
     [](model::Font& f, bool follows) {
         return automate::weight_master_p(f, MASTER, "Bold", 700, {}, follows, progress::none()).value_or("");
     }},
    {"a width master",
     [](model::Font& f, bool follows) {
         return automate::width_master_p(f, MASTER, "Condensed", 0.8, true, follows, progress::none()).value_or("");
     }},
    {"an italic master",
     [](model::Font& f, bool follows) {
         return automate::italic_master_p(f, MASTER, "Italic", 10, follows, progress::none()).value_or("");
     }},
    {"the batch transform", [](model::Font& f, bool follows) { return batch_line(f, follows, "transform rotate 10"); }},
    {"the batch offset that keeps the height",
     [](model::Font& f, bool follows) { return batch_line(f, follows, "offset 10 10 keep"); }},
    {"the batch automatic spacing", [](model::Font& f, bool follows) { return batch_line(f, follows, "autospace"); }},
    {"the batch metric keys",
     [](model::Font& f, bool follows) {
         h_layer(f, MASTER).lsb_key = "=I";
         return batch_line(f, follows, "metrics-update");
     }},
    {"the batch weight master",
     [](model::Font& f, bool follows) { return batch_line(f, follows, "weight Bold 700 30 20", "Bold"); }},
    {"the batch width master",
     [](model::Font& f, bool follows) { return batch_line(f, follows, "width Condensed 80", "Condensed"); }},
    {"the batch italic master",
     [](model::Font& f, bool follows) { return batch_line(f, follows, "italic Italic 10", "Italic"); }},
    {"a script's batch transform",
     [](model::Font& f, bool follows) { return script_line(f, follows, "transform rotate 10"); }},
    {"a script's batch automatic spacing",
     [](model::Font& f, bool follows) { return script_line(f, follows, "autospace"); }},
};

TEST(BackdropFollows, EachWholeLayerOperationMovesTheBackdropOnlyWhenTold) {
    for (const BackdropCase& c : BACKDROP_CASES) {
        for (const bool follows : {true, false}) {
            model::Font font = backdrop_font();
            const model::Layer before = h_layer(font, MASTER);
            const std::string master = c.run(font, follows);
            const std::string row = std::string(c.what) + (follows ? ", following" : ", staying");
            ASSERT_FALSE(master.empty()) << row;
            const model::Layer& after = h_layer(font, master);
            EXPECT_NE(after.contours, before.contours) << row << ": the drawing moved";
            ASSERT_TRUE(after.image && after.scan_xform) << row;
            EXPECT_EQ(after.image->xform.has_value(), follows) << row << ": the placed image";
            EXPECT_EQ(*after.scan_xform != geom::Affine{}, follows) << row << ": the scan transform";
        }
    }
}

// A line that fails puts the state back as it was: the caller's setting stays as it set it.
TEST(BackdropFollows, TheBatchSettingOutlivesItsLines) {
    model::Font font = backdrop_font();
    batch::BatchState state;
    state.backdrop_follows = false;
    EXPECT_FALSE(batch::run(font, state, "transform spin 10", false));
    EXPECT_TRUE(batch::run(font, state, "select H", false));
    EXPECT_TRUE(batch::run(font, state, "transform rotate 10", false));
    EXPECT_FALSE(state.backdrop_follows);
    EXPECT_FALSE(h_layer(font, MASTER).image->xform);
}

}  // namespace
}  // namespace quillery
