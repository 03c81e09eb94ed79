// SVG import into the open glyph, headless: the pending drawing, the paste as one undo
// step, the status lines of both languages, the script command `svg` and its report line,
// the summary texts and the clipboard's order of sources.
#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/app/automation_hooks.h"
#include "app/ui/svgimport/glue.h"
#include "app_test_util.h"
#include "core/model/glyph.h"
#include "core/svg/svg.h"
#include "support/headless_ui.h"

namespace quillery {
namespace {

using svg::Ignored;
namespace si = ui::svgimport;

const char* const svg_import_two_squares =
    "<svg xmlns='http://www.w3.org/2000/svg' width='70' height='70'>"
    "<rect x='0' y='0' width='70' height='70'/><rect x='10' y='10' width='20' height='20'/></svg>";

// The member order matters: made is built from env, and app refers into made, so a member moved up
// would use one that does not exist yet. Tests reach the document through app and the edited
// contours through layer().
struct SvgImportFixture {
    test::HeadlessEnv env;
    test::HeadlessEnv::Made made = env.make();
    app::App& app = *made.app;

    // A font with glyph "a" (empty layer of the first master) open in the Edit view.
    explicit SvgImportFixture(bool english = true, bool with_glyph = true) {
        app.english = english;
        model::Font& font = app.doc().font;
        if (with_glyph) {
            auto g = model::Glyph::make("a", 0x61);
            for (const auto& m : font.masters) g.layers.emplace(m.id, model::Layer{});
            font.add_glyph(std::move(g));
            font.reindex();
            app::scenario_step(app, "text a");
        }
    }
    // Looks the layer up anew at each call, so tests may call it after a paste or an undo without
    // holding an old reference. It needs glyph "a": the index is dereferenced unchecked, and at()
    // throws when the layer is gone.
    model::Layer& layer() { return app.doc().font.glyphs.at(*app.doc().font.glyph_index("a")).layers.at(app.edit_layer_id()); }
};

TEST(SvgImportApp, OpenPasteUndoAndStatus) {
    SvgImportFixture f;
    ASSERT_TRUE(f.app.open_glyph());
    // Strict XML allows no blanks before the declaration; this text has two, and it must still
    // give a drawing.
    si::open(f.app, f.app.svg_paste, "  <?xml version='1.0'?>" + std::string(svg_import_two_squares).substr(0), "clipboard");
    ASSERT_TRUE(f.app.svg_paste.open);
    ASSERT_TRUE(f.app.svg_paste.drawing);
    // Cap height 700 (the master's), drawing 70 high: scaled by 10.
    const std::size_t undo_before = f.app.doc().undo.size();
    // The third argument is the scale choice: 0 keeps units, 1 fits to cap height, 2 to x-height.
    // The result is the number of contours added.
    EXPECT_EQ(si::apply(f.app, *f.app.svg_paste.drawing, 1, "clipboard"), 2u);
    EXPECT_EQ(f.app.status, "clipboard: 2\u00a0contours pasted to cap height");
    ASSERT_EQ(f.layer().contours.size(), 2u);
    EXPECT_EQ(geom::bbox(f.layer().contours[0].path()), (geom::Rect{0, 0, 700, 700}));
    // The sign of area() gives the direction. The two rects start out alike, so opposite signs
    // here show that the import turned the contours by their nesting.
    EXPECT_GT(f.layer().contours[0].area(), 0.0);  // outer counter-clockwise
    EXPECT_LT(f.layer().contours[1].area(), 0.0);  // inner clockwise
    EXPECT_EQ(f.app.doc().undo.size(), undo_before + 1);
    EXPECT_EQ(f.app.doc().undo.back().label, "Import SVG · a");
    EXPECT_EQ(f.app.doc().edit_view.selected_nodes.size(), 8u);

    // Pasting twice appends twice; the selection holds the second copy only.
    EXPECT_EQ(si::apply(f.app, *f.app.svg_paste.drawing, 0, "x.svg"), 2u);
    EXPECT_EQ(f.layer().contours.size(), 4u);
    EXPECT_EQ(f.app.doc().edit_view.selected_nodes.begin()->first, 2u);
    EXPECT_EQ(f.app.status, "x.svg: 2\u00a0contours pasted in units");

    ASSERT_TRUE(f.app.undo_step());
    ASSERT_TRUE(f.app.undo_step());
    EXPECT_TRUE(f.layer().contours.empty());
}

TEST(SvgImportApp, FrenchStatusAndFailures) {
    SvgImportFixture f(false);
    si::open(f.app, f.app.svg_paste, svg_import_two_squares, "presse-papiers");
    ASSERT_TRUE(f.app.svg_paste.drawing);
    EXPECT_EQ(si::apply(f.app, *f.app.svg_paste.drawing, 2, "presse-papiers"), 2u);
    EXPECT_EQ(f.app.status, "presse-papiers\u00a0: 2\u00a0contours collés à la hauteur d'x");

    // Without this the window would still be open from the first drawing, and the check below
    // could not tell whether bad text opens it.
    f.app.svg_paste.drawing.reset();
    f.app.svg_paste.open = false;
    si::open(f.app, f.app.svg_paste, "hello", "presse-papiers");
    EXPECT_EQ(f.app.status, "SVG\u00a0: ce n'est pas un document SVG (aucune balise)");
    EXPECT_FALSE(f.app.svg_paste.open);

    f.app.english = true;
    // Three different elements, none with a fill or a stroke, so nothing can be outlined. They
    // share one reason and are counted together as ×3.
    si::open(f.app, f.app.svg_paste, "<svg><rect width='1' height='1' fill='none'/><circle r='2' fill='none'/><path d='M0 0H1V1Z' fill='none'/></svg>",
             "clipboard");
    EXPECT_EQ(f.app.status, "clipboard: no contour in this SVG (ignored: invisible shape \u00d73)");
    EXPECT_FALSE(f.app.svg_paste.open);
}

TEST(SvgImportApp, NoGlyphOrNoLayerLeavesNoStep) {
    {
        SvgImportFixture f(true, false);
        si::open(f.app, f.app.svg_paste, svg_import_two_squares, "clipboard");
        EXPECT_EQ(f.app.status, "Open a glyph in the Edit view to paste the SVG into it.");
        EXPECT_FALSE(f.app.svg_paste.open);
    }
    {
        // The glyph lacks the edited layer: nothing changes and no undo step is kept.
        SvgImportFixture f;
        model::Glyph& g = f.app.doc().font.glyphs.at(*f.app.doc().font.glyph_index("a"));
        // The glyph stays in the font but has no layer to paste into. From here on f.layer() would
        // throw, so the checks look at the undo stack and the status instead.
        g.layers.clear();
        const auto drawing = svg::parse(svg_import_two_squares);
        const std::size_t undo_before = f.app.doc().undo.size();
        const std::string status_before = f.app.status;
        EXPECT_EQ(si::apply(f.app, *drawing, 1, "clipboard"), 0u);
        EXPECT_EQ(f.app.doc().undo.size(), undo_before);
        EXPECT_EQ(f.app.status, status_before);
    }
    {
        // Every contour dropped by the fit: the no-contour message counts them as degenerate.
        SvgImportFixture f;
        // Built by hand to reach apply() without the parser, so bounds must be set to match the
        // nodes. The triangle covers 10 × 0.1 / 2 = 0.5 square units, and scale 0 does not enlarge
        // it, so the fit drops it.
        svg::ParsedSvg d;
        model::Contour c;
        c.closed = true;
        for (auto [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 0.1}}) c.nodes.push_back({x, y});
        d.contours = {c};
        d.bounds = {0, 0, 10, 0.1};
        EXPECT_EQ(si::apply(f.app, d, 0, "clipboard"), 0u);
        EXPECT_EQ(f.app.status, "clipboard: no contour in this SVG (ignored: degenerate contour)");
        EXPECT_TRUE(f.layer().contours.empty());
    }
}

TEST(SvgImportApp, FitTargetsFromTheReferenceMaster) {
    SvgImportFixture f;
    model::Master& m = f.app.doc().font.masters.front();
    // 650 and 450 differ from the fallbacks 700 and 500, so the results show whether the master
    // was read.
    m.cap_height = 650;
    m.x_height = 450;
    EXPECT_EQ(si::fit_for(f.app, 1).value, 650.0);
    EXPECT_EQ(si::fit_for(f.app, 2).value, 450.0);
    // 7 names no height, and such a number means plain units, not an error.
    EXPECT_EQ(si::fit_for(f.app, 7).kind, svg::Fit::Kind::Units);
    f.app.doc().master_id = "nothing";
    EXPECT_EQ(si::fit_for(f.app, 1).value, 650.0);  // the first master
    f.app.doc().font.masters.clear();
    EXPECT_EQ(si::fit_for(f.app, 1).value, 700.0);
    EXPECT_EQ(si::fit_for(f.app, 2).value, 500.0);
}

// The window fits its drawing once for each drawing, scale and target height it shows, not on
// every frame it stays open: a drawing of a hundred thousand elements was fitted anew on each.
TEST(SvgImportApp, TheWindowFitsOnceForEachDrawingScaleAndHeight) {
    SvgImportFixture f;
    test::HeadlessUi ui;
    const auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) ui.frame([&] { si::dialog(f.app, f.app.svg_paste); });
    };
    const auto shows = [&](std::string_view label) {
        for (const auto& e : ui::common::registry().last_frame())
            if (e.label == label) return true;
        return false;
    };
    const char* const three_squares =
        "<svg xmlns='http://www.w3.org/2000/svg' width='90' height='30'><rect x='0' y='0' width='30' height='30'/>"
        "<rect x='40' y='0' width='10' height='10'/><rect x='60' y='0' width='30' height='30'/></svg>";
    model::Master& master = f.app.doc().font.masters.front();
    f.app.settings.svg_scale = 1;
    si::open(f.app, f.app.svg_paste, svg_import_two_squares, "clipboard");
    frames(6);
    ASSERT_TRUE(f.app.svg_paste.open);
    EXPECT_EQ(f.app.svg_paste.fits, 1u);
    EXPECT_TRUE(shows("clipboard: 2\u00a0contours · 70 × 70")) << ui::common::dump(ui::common::registry().last_frame());

    // The counts are running totals and the steps build on each other, so their order matters.
    // Only a change in what is shown adds one: x-height 480 counts at scale 2, while cap height
    // 650 has no effect until scale 1 comes back. Opening another drawing does not reset the
    // counter, hence 5 and not 1.
    const struct {
        const char* what;
        std::function<void()> change;
        std::uint64_t fits;  // after the change and a few frames
    } steps[] = {
        {"nothing changes", [] {}, 1},
        {"another scale", [&] { f.app.settings.svg_scale = 2; }, 2},
        {"the same scale again", [&] { f.app.settings.svg_scale = 2; }, 2},
        {"the x-height the drawing is fitted to", [&] { master.x_height = 480; }, 3},
        {"the cap height, not used at this scale", [&] { master.cap_height = 650; }, 3},
        {"back to cap height", [&] { f.app.settings.svg_scale = 1; }, 4},
        {"another drawing at the same scale", [&] { si::open(f.app, f.app.svg_paste, three_squares, "x.svg"); }, 5},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        frames(4);
        EXPECT_TRUE(f.app.svg_paste.open);
        EXPECT_EQ(f.app.svg_paste.fits, step.fits);
    }
    EXPECT_TRUE(shows("x.svg: 3\u00a0contours · 90 × 30")) << ui::common::dump(ui::common::registry().last_frame());
}

// Flushes before the capture so that earlier output stays out of the result, and once more before
// reading so that none of the work's output is left in the buffer. Captures cannot be nested:
// googletest allows one stderr capture at a time.
std::string captured_stderr(const std::function<void()>& work) {
    std::fflush(stderr);
    testing::internal::CaptureStderr();
    work();
    std::fflush(stderr);
    return testing::internal::GetCapturedStderr();
}

TEST(SvgImportApp, ScriptCommand) {
    SvgImportFixture f;
    // The blanks in the directory and file names check that the command takes the path as a whole
    // rather than splitting it at blanks.
    const auto dir = f.env.dir / "svg files";
    std::filesystem::create_directories(dir);
    test::write_file(dir / "a b.svg", svg_import_two_squares);
    test::write_file(dir / "t.svg", "<svg><text id='t'>x\"y</text><use href='#q\"'/><rect width='5' height='5'/></svg>");
    const std::string path = (dir / "a b.svg").string();

    std::string err = captured_stderr([&] { app::scenario_step(f.app, "svg " + path + " cap"); });
    // The report line keeps its French wording although the interface is English here, unlike the
    // status line.
    EXPECT_EQ(err, "svg " + path + " : 2 contour(s), ignoré []\n");
    EXPECT_EQ(geom::bbox(f.layer().contours.at(0).path()).y1, 700.0);

    err = captured_stderr([&] { app::scenario_step(f.app, "svg " + (dir / "t.svg").string() + " units"); });
    // The ignored items are quoted strings, with the quote inside the reference escaped. The
    // text's content x"y does not appear, only its kind.
    EXPECT_EQ(err, "svg " + (dir / "t.svg").string() + " : 1 contour(s), ignoré [\"texte\", \"use #q\\\"\"]\n");

    // A single scale word is a path; a missing file is reported in the interface language.
    app::scenario_step(f.app, "svg cap");
    EXPECT_TRUE(f.app.status.starts_with("cap: ")) << f.app.status;
    EXPECT_EQ(f.made.dialogs->errors.size(), 1u);

    // "window" opens the window instead of importing.
    const std::size_t contours = f.layer().contours.size();
    app::scenario_step(f.app, "svg window " + path);
    EXPECT_TRUE(f.app.svg_paste.open);
    EXPECT_EQ(f.app.svg_paste.source, "a b.svg");
    EXPECT_EQ(f.layer().contours.size(), contours);
}

TEST(SvgImportApp, ScriptCommandWithoutGlyph) {
    SvgImportFixture f(true, false);
    test::write_file(f.env.dir / "t.svg", "<svg><text id='t'>x</text></svg>");
    const std::string err = captured_stderr([&] { app::scenario_step(f.app, "svg " + (f.env.dir / "t.svg").string()); });
    EXPECT_EQ(err, "svg " + (f.env.dir / "t.svg").string() + " : 0 contour(s), ignoré [\"texte\"]\n");
    EXPECT_EQ(f.app.status, "Open a glyph in the Edit view.");
}

TEST(SvgImportTexts, SummaryAndSizes) {
    // The text items are not all neighbours, so grouping has to work over the whole list. The
    // mask's id "m" is left out of the summary, and a group of one gets no count.
    const std::vector<Ignored> items = {Ignored::unsupported("text"), Ignored::unsupported("mask", "m"),
                                        Ignored::unsupported("text"), Ignored::unsupported("text")};
    EXPECT_EQ(si::ignored_summary(items, false), "text \u00d73, mask");
    EXPECT_EQ(si::ignored_summary(items, true), "texte \u00d73, masque");
    // Different kinds with equal group texts fall into one group.
    EXPECT_EQ(si::ignored_summary({Ignored::unsupported("mask"), Ignored::clip_or_mask("g", true)}, false), "mask \u00d72");
    EXPECT_EQ(si::ignored_summary({}, false), "");

    // At most one decimal, and none when it would be 0: 12.96 rounds to 13.0 and prints 13, 99.949
    // gives 99.9. A tiny negative such as -0.02 must print 0, not -0.
    const std::pair<double, const char*> sizes[] = {{12.96, "13"}, {12.5, "12.5"}, {13.04, "13"}, {-0.02, "0"},
                                                    {0.5, "0.5"}, {99.949, "99.9"}, {2.5, "2.5"}, {1e-12, "0"}};
    for (auto [v, text] : sizes) EXPECT_EQ(si::size_text(v), text) << v;
    // Zero takes the plural in English and the singular in French, so the two languages need their
    // own rule.
    EXPECT_EQ(si::summary_line(true, "a.svg", 0, 10, 20), "a.svg: 0\u00a0contours · 10 × 20");
    EXPECT_EQ(si::summary_line(false, "a.svg", 0, 10, 20), "a.svg\u00a0: 0\u00a0contour · 10 × 20");
    EXPECT_EQ(si::summary_line(true, "a.svg", 1, 10, 20), "a.svg: 1\u00a0contour · 10 × 20");
    EXPECT_EQ(si::summary_line(false, "a.svg", 2, 10, 20), "a.svg\u00a0: 2\u00a0contours · 10 × 20");
}

// A fake xclip on PATH stands for the X11 clipboard.
struct FakeClipboard {
    test::TempDir dir;
    test::EnvGuard guard{{"PATH", "DISPLAY", "WAYLAND_DISPLAY"}};

    FakeClipboard(const std::string& svg_target, const std::string& targets) {
        test::write_file(dir / "svg.txt", svg_target);
        test::write_file(dir / "targets.txt", targets);
        // The arguments decide the answer. -s is false for an empty file, so an empty svg_target
        // makes the SVG request fail with 1, as does any request other than the SVG and the target
        // list. The paths stand in single quotes, so blanks in them do no harm.
        const std::string script =
            "#!/bin/sh\ncase \"$*\" in\n"
            "  *image/svg+xml*) [ -s '" + (dir / "svg.txt").string() + "' ] || exit 1; cat '" + (dir / "svg.txt").string() + "' ;;\n"
            "  *TARGETS*) cat '" + (dir / "targets.txt").string() + "' ;;\n"
            "  *) exit 1 ;;\nesac\n";
        test::write_file(dir / "xclip", script);
        std::filesystem::permissions(dir / "xclip", std::filesystem::perms::owner_all);
        ::setenv("PATH", (dir.path().string() + ":/usr/bin:/bin").c_str(), 1);
        ::setenv("DISPLAY", ":99", 1);
        ::unsetenv("WAYLAND_DISPLAY");
    }
};

TEST(SvgImportClipboard, OrderOfSourcesAndPdf) {
    auto plain = [](std::optional<std::string> text) { return [text] { return text; }; };
    {
        // Both sources hold SVG under different ids, so the result shows that the typed target
        // wins over plain text.
        FakeClipboard clip("<svg id='svgtype'/>", "TARGETS\nimage/svg+xml\nUTF8_STRING\n");
        const auto got = si::read_clipboard(plain("<svg id='plain'/>"));
        ASSERT_TRUE(got.text);
        EXPECT_EQ(*got.text, "<svg id='svgtype'/>");
    }
    {
        // The typed request fails, so the plain text is used. It only has to contain an svg tag,
        // and it is returned whole, with the words before it.
        FakeClipboard clip("", "TARGETS\nUTF8_STRING\n");
        const auto got = si::read_clipboard(plain("some text then <svg/>"));
        ASSERT_TRUE(got.text);
        EXPECT_EQ(*got.text, "some text then <svg/>");
    }
    {
        // Plain text without an svg tag is not returned, even though the reader supplied it; the
        // PDF type in the list then sets pdf_only.
        FakeClipboard clip("", "TARGETS\ncom.adobe.pdf\nUTF8_STRING\n");
        const auto got = si::read_clipboard(plain("just words"));
        EXPECT_FALSE(got.text);
        EXPECT_TRUE(got.pdf_only);
    }
    {
        // No PDF in the list, so pdf_only stays false and the caller can tell an empty clipboard
        // from one that holds only PDF.
        FakeClipboard clip("", "TARGETS\nUTF8_STRING\n");
        const auto got = si::read_clipboard(plain(std::nullopt));
        EXPECT_FALSE(got.text);
        EXPECT_FALSE(got.pdf_only);
    }
}

TEST(SvgImportClipboard, StatusLines) {
    SvgImportFixture f;
    {
        FakeClipboard clip("", "TARGETS\napplication/pdf\n");
        si::paste_from_clipboard(f.app, f.app.svg_paste);
        EXPECT_TRUE(f.app.status.starts_with("The clipboard only holds PDF.")) << f.app.status;
    }
    {
        FakeClipboard clip("", "TARGETS\n");
        si::paste_from_clipboard(f.app, f.app.svg_paste);
        EXPECT_EQ(f.app.status, "No SVG in the clipboard (copy a drawing as SVG, or the text of an .svg file).");
    }
    {
        FakeClipboard clip(svg_import_two_squares, "TARGETS\nimage/svg+xml\n");
        si::paste_from_clipboard(f.app, f.app.svg_paste);
        EXPECT_TRUE(f.app.svg_paste.open);
        EXPECT_EQ(f.app.svg_paste.source, "clipboard");
    }
}

}  // namespace
}  // namespace quillery
