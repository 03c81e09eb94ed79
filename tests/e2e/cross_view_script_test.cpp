// The Crossing view in the real window, on a saved crossed font: a swap strip clicked, then
// "Swap above threshold", each saved; undoing both gives the first file back. Screenshots of
// the view and its inspector section in English and French.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "core/edit/edit.h"
#include "core/files/files.h"
#include "core/model/glyph.h"
#include "core/morph/morph.h"
#include "core/project/project.h"
#include "support/gui_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

// Crosses two tiny fonts into one, saves it as a project and opens it in the real window, where a
// script clicks, drags and undoes. Data runs from sources() through morph::cross_fonts and
// project::save into run_interface_script. The script's own saves are snapshots taken along the
// way, while the widget dump and screenshot show where the script ended. Each test works in its
// own temporary folder, and the checks load the snapshots to read the "morph" rule or compare them
// as text.
model::Glyph cross_view_script_glyph(std::string name, std::uint32_t cp, std::vector<model::Contour> contours, double width) {
    model::Glyph g = model::Glyph::make(std::move(name), cp);
    g.layers["m01"].contours = std::move(contours);
    g.layers["m01"].width = width;
    return g;
}

// The nodes keep the order given, joined by straight lines. The closed flag joins the last point
// to the first, so callers don't repeat the first one.
model::Contour poly(std::initializer_list<geom::Point> pts) {
    model::Contour c;
    c.closed = true;
    for (const auto& p : pts) c.nodes.push_back({.x = p.x, .y = p.y, .kind = model::NodeKind::Line});
    return c;
}

// H alike in both fonts; o a square in the first and a star in the second (strained).
std::pair<model::Font, model::Font> sources() {
    model::Font a, b;
    // Both fonts get the same glyphs in the same order, which makes index 1 the "o" that is
    // redrawn in b below.
    for (auto* f : {&a, &b}) {
        f->glyphs.push_back(cross_view_script_glyph("H", 'H', {edit::rect(0, 0, 500, 700)}, 600));
        f->glyphs.push_back(cross_view_script_glyph("o", 'o', {edit::rect(0, 0, 400, 500)}, 500));
    }
    a.info.family = "Alpha";
    b.info.family = "Beta";
    // Only the outline changes. The width stays 500 and the star fills the same 400 by 500 box as
    // the square, so the two differ in shape and not in size.
    b.glyphs[1].layers["m01"].contours = {
        poly({{200, 500}, {240, 300}, {400, 250}, {240, 200}, {200, 0}, {160, 200}, {0, 250}, {160, 300}})};
    // The glyphs were pushed straight into the list, so the index is rebuilt once the list is
    // final.
    a.reindex();
    b.reindex();
    return {std::move(a), std::move(b)};
}

// Gives each substitution as "from>to", in the order the rule lists them, and the comparisons
// below depend on that order. Rules with another name are passed over, and a font without a
// "morph" rule gives an empty list.
std::vector<std::string> swapped(const model::Font& font) {
    std::vector<std::string> out;
    for (const auto& r : font.rules)
        if (r.name == "morph")
            for (const auto& [from, to] : r.subs) out.push_back(from + ">" + to);
    return out;
}

// Does nothing unless QUILLERY_SHOTS is set. The folder it names must already exist, because
// copy_file throws when it can't write there.
void cross_view_script_keep_shot(const fs::path& dir, const char* name) {
    if (const char* keep = std::getenv("QUILLERY_SHOTS"))
        fs::copy_file(dir / "screenshot.png", fs::path(keep) / name, fs::copy_options::overwrite_existing);
}

TEST(CrossViewScript, StripAndAutomaticChoiceSavedAndUndone) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    test::TempDir dir;
    auto [a, b] = sources();
    const model::Font crossed = morph::cross_fonts(a, b).font;
    const fs::path file = dir / "crossed.quillery";
    ASSERT_TRUE(project::save(crossed, file));
    // What the automatic choice swaps at the starting threshold.
    const morph::Cross cross = morph::Cross::make(a, b);
    // Written in the same "from>to" form as swapped(), so the two lists compare directly.
    std::vector<std::string> advised;
    for (const char* name : {"H", "o"})
        if (morph::advised(*cross.alternatives(name), 0.075)) advised.push_back(std::string(name) + ">" + name + ".morph");
    // Pins the expected list before the window runs: H is identical in both fonts and stays out, o
    // is strained and goes in. Without this, the later comparison with the saved file could pass
    // on two empty lists.
    ASSERT_EQ(advised, (std::vector<std::string>{"o>o.morph"}));

    // Each piece ends with a newline, so it can be joined between other script lines. The wait
    // lets the save finish before the next input.
    auto save = [&](const char* name) { return "action savefont " + (dir / name).string() + "\nwait 3\n"; };
    // The swaps go from none, to H after the strip click, to o alone after the button, then back
    // to none after two undos. The two redos come after the last save, so they leave
    // undone.quillery alone and bring the automatic choice back for the screenshot and the widget
    // checks.
    const test::GuiRun run = test::run_interface_script(
        dir,
        "waitfor \"H swap\"\nwait 3\n" + save("before.quillery") + "click \"H swap\"\nwait 3\n" +
            save("strip.quillery") + "click \"Swap above threshold\"\nwait 3\n" + save("auto.quillery") +
            "key Z cmd\nwait 3\nkey Z cmd\nwait 3\n" + save("undone.quillery") + "key Z cmd shift\nwait 3\n"
            "key Z cmd shift\nwait 3\n",
        {file.string(), "--view=cross"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    ASSERT_TRUE(run.screenshot) << run.run.err;
    cross_view_script_keep_shot(dir.path(), "cross-en.png");
    EXPECT_TRUE(run.has_widget("button \"Swap above threshold\"")) << run.widgets;
    EXPECT_NE(run.widget_line("toggle \"o swap\"").find(" selected"), std::string::npos) << run.widgets;
    // H was swapped by hand, and the automatic choice put it back to morphing instead of adding o
    // to it.
    EXPECT_NE(run.widget_line("toggle \"H morph\"").find(" selected"), std::string::npos) << run.widgets;
    EXPECT_TRUE(run.has_widget("label \"Alpha × Beta\"")) << run.widgets;

    // A failed load is recorded with EXPECT and gives an empty font, since ASSERT can't be used in
    // a lambda that returns a value. The test still fails, but the other snapshots are checked
    // too.
    auto load = [&](const char* name) {
        auto f = project::load(dir / name);
        EXPECT_TRUE(f) << name << ": " << (f ? "" : f.error().message_in(true));
        if (!f) return model::Font{};
        return std::move(*f);
    };
    EXPECT_TRUE(swapped(load("before.quillery")).empty());
    EXPECT_EQ(swapped(load("strip.quillery")), (std::vector<std::string>{"H>H.morph"}));
    const model::Font automatic = load("auto.quillery");
    EXPECT_EQ(swapped(automatic), advised);
    EXPECT_TRUE(automatic.glyph_index("o.morph"));
    // The strip's rule pointed to H.morph, so this glyph must leave the font along with its
    // substitution.
    EXPECT_FALSE(automatic.glyph_index("H.morph"));
    // Comparing the whole text also catches leftovers outside the rule, such as an extra glyph.
    EXPECT_EQ(files::read_text(dir / "undone.quillery"), files::read_text(dir / "before.quillery"));
}

// The options bar on the real window: the "Swapped" chip leaves only the swapped glyphs in the
// view, and a drag of the swap-point slider moves the rule's start in one step.
TEST(CrossViewScript, OptionsBarFilterAndSwapPointDrag) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    test::TempDir dir;
    auto [a, b] = sources();
    const fs::path file = dir / "crossed.quillery";
    ASSERT_TRUE(project::save(morph::cross_fonts(a, b).font, file));
    auto save = [&](const char* name) { return "action savefont " + (dir / name).string() + "\nwait 3\n"; };
    // An unnumbered target is the last element of that name: the slider, drawn after its label.
    const test::GuiRun run = test::run_interface_script(
        dir,
        "waitfor \"H swap\"\nwait 3\nclick \"Swap above threshold\"\nwait 3\n" + save("auto.quillery") +
            "click \"Swapped 1\"\nwait 3\nglide \"Swap point\" 6\nwait 2\ndown\nwait 2\n"
            "glide \"Swap point\" @20 6\nglide \"Swap point\" @40 6\nup\nwait 3\n" +
            save("dragged.quillery") + "key Z cmd\nwait 3\n" + save("undone.quillery"),
        {file.string(), "--view=cross"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    ASSERT_TRUE(run.screenshot) << run.run.err;
    cross_view_script_keep_shot(dir.path(), "cross-options-en.png");
    // The number in the chip's label is the count of swapped glyphs, here o alone.
    EXPECT_NE(run.widget_line("chip \"Swapped 1\"").find(" selected"), std::string::npos) << run.widgets;
    EXPECT_TRUE(run.has_widget("toggle \"o swap\"")) << run.widgets;
    EXPECT_FALSE(run.has_widget("toggle \"H swap\"")) << "the filter keeps only swapped glyphs\n" << run.widgets;

    // Returns -1 when the file doesn't load or has no "morph" rule. That value fails both checks
    // below, so a missing rule can't pass for a start.
    auto rule_start = [&](const char* name) {
        auto f = project::load(dir / name);
        EXPECT_TRUE(f) << name;
        if (f)
            for (const auto& r : f->rules)
                if (r.name == "morph") return r.min;
        return -1.0;
    };
    const double before = rule_start("auto.quillery");
    EXPECT_EQ(before, 50.0);
    // The start must pass 55, so a tiny shift from pressing the slider isn't enough.
    EXPECT_GT(rule_start("dragged.quillery"), before + 5.0) << "dragged right, the swap comes later";
    // The drag is made of two glides but the script undoes once. A step recorded for each movement
    // would leave the start partly moved here.
    EXPECT_EQ(files::read_text(dir / "undone.quillery"), files::read_text(dir / "auto.quillery"))
        << "the whole drag is one step";
}

TEST(CrossViewScript, FrenchViewAndSection) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    test::TempDir dir;
    auto [a, b] = sources();
    const fs::path file = dir / "crossed.quillery";
    ASSERT_TRUE(project::save(morph::cross_fonts(a, b).font, file));
    // Waiting for the French label also proves that LANG reached the program.
    const test::GuiRun run = test::run_interface_script(dir, "waitfor \"o échanger\"\nwait 3\n",
                                                        {file.string(), "--view=cross"}, {"LANG=fr_FR.UTF-8"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    ASSERT_TRUE(run.screenshot) << run.run.err;
    cross_view_script_keep_shot(dir.path(), "cross-fr.png");
    EXPECT_TRUE(run.has_widget("button \"Échanger au-delà du seuil\"")) << run.widgets;
    // Nothing is clicked in this run, so o is still morphing, as in any freshly crossed font here.
    EXPECT_NE(run.widget_line("toggle \"o transformer\"").find(" selected"), std::string::npos) << run.widgets;
}

}  // namespace
}  // namespace quillery
