// The commands that prepare joined scripts (connection anchors, initial and final forms) and
// the export window's notices that read the font: stale connection anchors and the other font
// checks (which --inspect and scripts report alike), and the vertical metrics summary with its
// button row.
#include <gtest/gtest.h>

#include "app/app/keys_backgrounds.h"
#include "app/platform/platform.h"
#include "app/selftest/selftest.h"
#include "core/lua/lua.h"
#include "core/model/glyph.h"
#include "core/project/project.h"
#include "inspector_support.h"

namespace quillery {
namespace {

// The whole font as its project JSON, so one string comparison before a command and after its undo
// covers everything the project file stores, not just anchors. A failed serialisation gives an
// empty string.
std::string joined_letters_text_of(const model::Font& font) { return project::to_json(font).value_or(""); }

// Lowercase "a" and "b" drawn from x 50 to 550 and y 0 to 600, "a.alt" likewise, and "H".
model::Font joined_font() {
    // A default font already holds one master, and its id keys every layer below.
    model::Font font;
    font.info.family = "Joined";
    const std::string m = font.masters.front().id;
    // The order matters: these take indices 0 to 3, and the forms test reads what a command
    // appended from index 4 on. "H" gets the same box as the letters, so when it stays without
    // anchors the outline can't be the reason.
    for (auto [name, cp] : {std::pair{"a", 0x61u}, {"b", 0x62u}, {"a.alt", 0u}, {"H", 0x48u}}) {
        auto g = model::Glyph::make(name, cp);
        model::Layer layer;
        layer.width = 600;
        layer.contours.push_back(test::polygon({{50, 0}, {50, 600}, {550, 600}, {550, 0}}));
        g.layers.emplace(m, layer);
        font.add_glyph(std::move(g));
    }
    // Called once all glyphs are in; a test that adds a glyph later repeats it.
    font.reindex();
    return font;
}

// A headless application with the joined font installed. `app` refers into `made`, which is built
// from `env`, so the members must keep this order. The accessors go through `app.doc()` at each
// call rather than keeping a pointer, and the glyph named must exist with a layer for the first
// master.
struct JoinedLettersBench {
    test::HeadlessEnv env;
    test::HeadlessEnv::Made made = env.make();
    app::App& app = *made.app;

    explicit JoinedLettersBench(bool english = true) {
        // Set before any command runs, since the status texts are compared in this language.
        app.english = english;
        app.install_font(joined_font(), std::nullopt);
    }
    model::Font& font() { return app.doc().font; }
    model::Master& master() { return font().masters.front(); }
    const std::vector<model::Anchor>& anchors(const char* glyph) {
        return font().glyph(glyph)->layers.at(master().id).anchors;
    }
    // The length of the undo stack: a command that changes something is expected to add exactly
    // one, and a command that finds nothing to do none.
    std::size_t steps() const { return app.doc().undo.size(); }
};

// The count is 3 for "a", "b" and "a.alt", with "H" left out. With no horizontal guide the height
// is half the x-height: 500 / 2 = 250. In the last case the guide at 312.6 is reported rounded as
// 313, while an x-height of 430 would have given 215, so the two sources can't be confused.
TEST(JoinedLetters, PlacingReadsTheFirstHorizontalGuideElseHalfTheXHeight) {
    struct Case {
        std::vector<model::Guide> guides;
        double x_height;
        const char* english;
        const char* french;
    };
    const Case cases[] = {
        // A vertical guide, then two horizontal ones: the first horizontal one wins.
        {{{300, 0, 90}, {0, 310, 0}, {0, 480, 0}},
         500,
         "3\u00a0glyphs with entry and exit anchors at height 310",
         "3\u00a0glyphes avec ancres entry et exit à la hauteur 310"},
        // A guide at 0.5° is not horizontal.
        {{{0, 400, 0.5}}, 500, "3\u00a0glyphs with entry and exit anchors at height 250",
         "3\u00a0glyphes avec ancres entry et exit à la hauteur 250"},
        {{{0, 312.6, 0}}, 430, "3\u00a0glyphs with entry and exit anchors at height 313",
         "3\u00a0glyphes avec ancres entry et exit à la hauteur 313"},
    };
    for (const Case& c : cases) {
        for (bool english : {true, false}) {
            JoinedLettersBench b(english);
            // Guides and x-height are written straight into the master, which adds no undo step.
            // The snapshot comes after them, so undo must return to this state and not to the bare
            // font.
            b.master().guides = c.guides;
            b.master().x_height = c.x_height;
            const std::string before = joined_letters_text_of(b.font());
            app::place_connection_anchors(b.app);
            EXPECT_EQ(b.app.status, english ? c.english : c.french);
            ASSERT_EQ(b.anchors("a").size(), 2u);
            EXPECT_EQ(b.anchors("a")[0].name, "entry");
            // Entry sits on the left edge of the drawing and exit on the right one, here x 50 and
            // 550, in that order in the list.
            EXPECT_EQ(b.anchors("a")[0].x, 50);
            EXPECT_EQ(b.anchors("a")[1].x, 550);
            EXPECT_TRUE(b.anchors("H").empty()) << "capitals get no connection anchors";
            EXPECT_EQ(b.steps(), 1u);
            // Placing again changes nothing: the count stays the message, no second step.
            app::place_connection_anchors(b.app);
            EXPECT_EQ(b.app.status, english ? c.english : c.french);
            EXPECT_EQ(b.anchors("a").size(), 2u);
            EXPECT_EQ(b.steps(), 1u);
            // A single undo is enough to reach the snapshot only because the second placing added
            // no step.
            b.app.undo_and_refresh();
            EXPECT_EQ(joined_letters_text_of(b.font()), before);
        }
    }
}

// Steps are counted through the sequence: placing is 1, recomputing 2, removing 3, and the second
// removal leaves 3. The zero count also checks the plural, which differs by language: "0 glyphs"
// in English but "0 glyphe" in French.
TEST(JoinedLetters, RemovingAndRecomputingCountGlyphsInBothLanguages) {
    struct Case {
        bool english;
        const char* removed_two;
        const char* removed_none;
        const char* refreshed_one;
    };
    for (const Case& c : {Case{true, "2\u00a0glyphs without connection anchors", "0\u00a0glyphs without connection anchors",
                               "1\u00a0glyph with recomputed connection anchors"},
                          Case{false, "2\u00a0glyphes sans ancres de liaison", "0\u00a0glyphe sans ancres de liaison",
                               "1\u00a0glyphe aux ancres de liaison recalculées"}}) {
        JoinedLettersBench b(c.english);
        app::place_connection_anchors(b.app);
        // "b" is redrawn narrower: its anchors are left where the old drawing ended.
        auto& b_layer = b.font().glyph("b")->layers.at(b.master().id);
        // The box shrinks from 50–550 to 100–400 while the anchors stay at 50 and 550. Only "b" is
        // out of step, hence a count of one.
        b_layer.contours[0] = test::polygon({{100, 0}, {100, 600}, {400, 600}, {400, 0}});
        app::refresh_connection_anchors(b.app);
        EXPECT_EQ(b.app.status, c.refreshed_one);
        EXPECT_EQ(b.anchors("b")[0].x, 100);
        EXPECT_EQ(b.anchors("b")[1].x, 400);
        EXPECT_EQ(b.steps(), 2u);

        // Cleared by hand, without an undo step, so that two of the three glyphs still have
        // anchors to remove: the count is of glyphs actually changed, not of glyphs looked at.
        b.font().glyph("a.alt")->layers.at(b.master().id).anchors.clear();
        app::remove_connection_anchors(b.app);
        EXPECT_EQ(b.app.status, c.removed_two);
        EXPECT_EQ(b.steps(), 3u);
        app::remove_connection_anchors(b.app);
        EXPECT_EQ(b.app.status, c.removed_none);
        EXPECT_EQ(b.steps(), 3u);
    }
}

// Four forms come from two letters, "a" and "b"; neither "a.alt" nor "H" gets any. The second run
// finds them present, reports 0 and adds no step, and doesn't derive forms from the forms.
TEST(JoinedLetters, FormsAreAddedOnceAndSwitchTheAutomaticFeaturesOn) {
    JoinedLettersBench b;
    // Turned off before the snapshot, so the command has to switch it on and undo has to bring it
    // back.
    b.font().auto_features = false;
    const std::string before = joined_letters_text_of(b.font());
    app::add_init_fina_forms(b.app);
    EXPECT_EQ(b.app.status, "4 initial and final form(s) created, wired into calt by the automatic features");
    std::vector<std::string> tail;
    // Skips the four glyphs of `joined_font`, leaving those the command appended in their order of
    // creation.
    for (std::size_t i = 4; i < b.font().glyphs.size(); ++i) tail.push_back(b.font().glyphs[i].name);
    EXPECT_EQ(tail, (std::vector<std::string>{"a.init", "a.fina", "b.init", "b.fina"}));
    EXPECT_TRUE(b.font().glyph("a.init")->unicodes.empty());
    EXPECT_TRUE(b.font().auto_features);
    // The feature text is already regenerated when the command returns, with no frame drawn in
    // between.
    EXPECT_NE(b.font().features.find("calt"), std::string::npos) << b.font().features;
    app::add_init_fina_forms(b.app);
    EXPECT_EQ(b.app.status, "0 initial and final form(s) created, wired into calt by the automatic features");
    EXPECT_EQ(b.steps(), 1u);
    b.app.undo_and_refresh();
    EXPECT_EQ(joined_letters_text_of(b.font()), before) << "undo puts the switch back off too";
}

// The window drawn frame by frame on a headless toolkit context.
struct ExportFrames : JoinedLettersBench {
    // Declared after the inherited bench, so the application exists before the first frame is
    // drawn.
    test::Frames frames;
    platform::Frame frame;
    ExportFrames() {
        app.export_state.open = true;
        // The body captures `this`, so the object must stay where it was built. It draws the
        // export window alone; effects on other windows have to be read from the application's
        // state.
        frames.body = [this] { ui::export_::window(app::export_host(app), frame); };
        frames.idle(3);
    }
    // Searches the labels recorded in the last drawn frame for a substring. After a direct edit of
    // the font, frames must run before the answer means anything.
    bool shows(std::string_view label) {
        for (const auto& e : ui::common::registry().last_frame())
            if (e.label.find(label) != std::string::npos) return true;
        return false;
    }
};

TEST(ExportNotices, StaleAnchorsAreRecomputedFromTheWindow) {
    ExportFrames w;
    // Without anchors there is nothing to be stale, so the notice seen later can only come from
    // the redrawn "b".
    EXPECT_FALSE(w.shows("stale connection anchors"));
    app::place_connection_anchors(w.app);
    w.font().glyph("b")->layers.at(w.master().id).contours[0] = test::polygon({{200, 0}, {200, 600}, {400, 600}, {400, 0}});
    // The outline was changed directly and not through a command, so the document is marked as
    // changed before the frames that must show the notice.
    w.app.touch();
    w.frames.idle(2);
    ASSERT_TRUE(w.shows("1\u00a0glyph has stale connection anchors (b)"));
    // Taken just before the click, so the difference is the button's own step.
    const std::size_t steps = w.steps();
    w.frames.click(ui::common::Role::Button, "Recompute from the drawing");
    EXPECT_EQ(w.steps(), steps + 1);
    EXPECT_EQ(w.anchors("b")[0].x, 200);
    EXPECT_FALSE(w.shows("stale connection anchors"));
}

// The font checks reach every road alike: a letter whose connection anchors were left behind by
// its drawing and a glyph holding an open contour without ink are named by `--inspect`'s report,
// the Export window's notices and the scripts' `font_checks()`, with the same counts and glyphs.
TEST(ExportNotices, EveryRoadReportsTheSameFindings) {
    ExportFrames w;
    // Placed before "stroke" is added, so that glyph has no anchors and can only appear in the
    // open contour finding.
    app::place_connection_anchors(w.app);
    w.font().glyph("b")->layers.at(w.master().id).contours[0] = test::polygon({{200, 0}, {200, 600}, {400, 600}, {400, 0}});
    auto stroke = model::Glyph::make("stroke");
    model::Contour open = test::polygon({{100, 100}, {300, 100}, {300, 300}});
    // `polygon` gives a closed contour; clearing the flag makes these three points an open path.
    open.closed = false;
    stroke.layers[w.master().id].contours.push_back(open);
    w.font().add_glyph(std::move(stroke));
    w.font().reindex();
    w.app.touch();
    w.frames.idle(2);

    // The English texts are shared by the window and the script checks below, so a wording that
    // drifts on either side fails.
    const std::string stale_en =
        "1\u00a0glyph has stale connection anchors (b): when compiled, each letter would be attached too far from (or too "
        "close to) the previous one.";
    const std::string open_en =
        "1 open contour(s) without ink in 1 glyph(s) (stroke): they will not be filled at export. Close the contour "
        "(Edit › Close) or ink the layer.";
    EXPECT_TRUE(w.shows(stale_en)) << ui::common::dump(ui::common::registry().last_frame());
    EXPECT_TRUE(w.shows(open_en)) << ui::common::dump(ui::common::registry().last_frame());

    // The report takes no language and is in French although the application is in English. Its
    // stale anchors line has its own wording, naming the batch commands that cure the problem,
    // while the open contour line reads as it does in the French script output.
    const std::string report = selftest::inspect_report(w.font());
    EXPECT_NE(report.find("\n  ancres de liaison périmées sur 1 glyphe(s) (b) : la feature curs placera mal les lettres. "
                          "`--batch \"anchors refresh\"` les recalcule, `--batch \"anchors off\"` les retire (lettres "
                          "détachées).\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("\n  1 contour(s) ouvert(s) non encré(s) dans 1 glyphe(s) (stroke) : ils ne seront pas remplis "
                          "à l'export. Fermer le contour (Édition › Fermer) ou encrer le calque.\n"),
              std::string::npos)
        << report;

    // `print` separates its arguments with tabs and ends each with a newline. Comparing the
    // complete output therefore also proves that there are just two findings, in this order.
    const char* script =
        "for _, f in ipairs(font_checks()) do print(f.check, f.count, table.concat(f.glyphs, ' '), f.text) end";
    for (bool english : {true, false}) {
        // The language comes from the argument here, not from the application, so one font serves
        // both passes.
        auto ran = lua::run_hosted(w.font(), script, english ? "en" : "fr", std::chrono::seconds(10), lua::ScriptHost{});
        auto* done = std::get_if<lua::ScriptSuccess>(&ran);
        // The failure message is read only when the assertion fails, which is when the result
        // holds a `ScriptFailure`.
        ASSERT_NE(done, nullptr) << std::get<lua::ScriptFailure>(ran).message;
        if (english) {
            EXPECT_EQ(done->output, "stale-anchors\t1\tb\t" + stale_en + "\nopen-contours\t1\tstroke\t" + open_en + "\n");
        } else {
            EXPECT_EQ(done->output,
                      "stale-anchors\t1\tb\t1\u00a0glyphe a des ancres de liaison périmées (b)\u00a0: à la compilation, "
                      "chaque lettre serait accrochée trop loin (ou trop près) de la précédente.\n"
                      "open-contours\t1\tstroke\t1 contour(s) ouvert(s) non encré(s) dans 1 glyphe(s) (stroke) : ils ne "
                      "seront pas remplis à l'export. Fermer le contour (Édition › Fermer) ou encrer le calque.\n");
        }
    }
}

TEST(ExportNotices, VerticalMetricsSummaryOpensTheFontInfoOnItsTab) {
    ExportFrames w;
    // The drawings span 600 units within a line of 1000: all is well, nothing is said.
    EXPECT_FALSE(w.shows("Vertical metrics:"));
    // The line is now 300 + 100 = 400 units high, less than the 600 of the drawings, which makes
    // the summary appear.
    w.master().ascender = 300;
    w.master().descender = -100;
    w.app.touch();
    w.frames.idle(2);
    ASSERT_TRUE(w.shows("Vertical metrics:")) << ui::common::dump(ui::common::registry().last_frame());
    // Starts on another tab, so that ending on `MastersAndAxes` is the button's doing.
    w.app.info.info_tab = ui::info::InfoTab::Kerning;
    w.frames.click(ui::common::Role::Button, "Font info…");
    EXPECT_TRUE(w.app.info.show_info);
    EXPECT_EQ(w.app.info.info_tab, ui::info::InfoTab::MastersAndAxes);
    w.frames.click(ui::common::Role::Button, "Apply to the masters");
    // The ascender rises from 300 to the top of the drawings at 600, and the summary goes away
    // with the cause.
    EXPECT_EQ(w.master().ascender, 600);
    EXPECT_FALSE(w.shows("Vertical metrics:"));
}

}  // namespace
}  // namespace quillery
