// The Poster view's operations on a windowless application with a compiled font handed in
// by the test: the upkeep and the requests that wait for the font build, paper formats,
// snapping and handles, export files and messages, item order and features, and the
// `poster` words of the interface scripts with their bounds.
#include <filesystem>
#include <functional>
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/ui/poster/glue.h"
#include "core/files/files.h"
#include "core/lang/lang.h"
#include "core/model/glyph.h"
#include "support/test_support.h"
#include "app_test_util.h"
#include "inspector_support.h"

namespace quillery {
namespace {

namespace up = ui::poster;
namespace qp = quillery::poster;

// The font file is read once, on the first call, and later calls share the same bytes by
// reference. A missing file throws, so a test that needs the font fails with the file's name
// instead of going on with an empty buffer.
const ui::preview::Bytes& compiled_bytes() {
    static const ui::preview::Bytes bytes = [] {
        auto read = files::read_bytes(test::corpus_dir() / "source-sans" / "SourceSans3-Regular.ttf");
        if (!read) throw std::runtime_error("missing corpus font SourceSans3-Regular.ttf");
        return ui::preview::Bytes(read->begin(), read->end());
    }();
    return bytes;
}

// A document font with five glyphs, "a" to "e", each named by its letter and mapped to that
// letter's code point. Its family supplies the "Essai" in the poster names expected below; the
// compiled font that the tests install is a different one, read from the corpus.
model::Font poster_app_small_font() {
    model::Font font;
    font.info.family = "Essai";
    for (char c = 'a'; c <= 'e'; ++c) font.add_glyph(model::Glyph::make(std::string(1, c), static_cast<std::uint32_t>(c)));
    font.reindex();
    return font;
}

// Holds a windowless application with one open document. Nothing is compiled at the start, so a
// test begins in the state where the font is still building and leaves it by calling build(). The
// accessors look the document up again on each call instead of keeping references to it.
class PosterApp : public ::testing::Test {
protected:
    void SetUp() override {
        made = env.make();
        app().add_document(poster_app_small_font(), std::string("/tmp/essai.quillery"));
    }
    app::App& app() { return *made.app; }
    up::PosterView& view() { return app().poster_state; }
    std::vector<qp::Poster>& posters() { return app().doc().font.posters; }
    // Stands in for the end of a font build, at once and on the same thread. It lays nothing out
    // itself: the specimen and the waiting requests come with the next specimen_poster call. The
    // assertion sits in a helper, so a failure leaves the helper but not the test that called it.
    void build() { ASSERT_TRUE(ui::preview::install_compiled(app().english, app().doc().preview, compiled_bytes())); }
    // Splits the line on white space as the script words arrive, so runs of spaces vanish here and
    // an empty line reaches the command as an empty word list.
    void run(const std::string& line) {
        std::vector<std::string> words;
        std::istringstream in(line);
        for (std::string w; in >> w;) words.push_back(w);
        up::script_command(app(), app().poster_state, words);
    }
    // The depth of the undo history. Tests compare it before and after an action to prove that the
    // action pushed exactly one step, or none.
    std::size_t steps() { return app().doc().undo.size(); }

    test::HeadlessEnv env;
    test::HeadlessEnv::Made made;
};

// ---- Upkeep and waiting requests ----

TEST_F(PosterApp, PlaceholderWhileBuildingBecomesTheSpecimenOnceAndIsRefitted) {
    // With no compiled font the upkeep can only make a placeholder: the page and its grid, without
    // items and without an undo step.
    up::specimen_poster(app(), app().poster_state);
    ASSERT_EQ(posters().size(), 1u);
    EXPECT_EQ(posters()[0].name, "Specimen");
    EXPECT_EQ(posters()[0].width, 210.0);
    EXPECT_EQ(posters()[0].height, 297.0);
    EXPECT_EQ(posters()[0].grid, (qp::PageGrid{6, 5.0, 0, 5.0, 14.0, true}));
    EXPECT_TRUE(posters()[0].items.empty());
    EXPECT_EQ(steps(), 0u);
    // Set by hand so that the next upkeep can be seen clearing it. The specimen replaces the
    // placeholder in the same slot, and the view has to be fitted to it afresh.
    view().fitted = true;

    build();
    up::specimen_poster(app(), app().poster_state);
    ASSERT_EQ(posters().size(), 1u);
    EXPECT_EQ(posters()[0].name, "Specimen Essai");
    EXPECT_FALSE(posters()[0].items.empty());
    EXPECT_FALSE(view().fitted);
    EXPECT_EQ(steps(), 0u);

    // Once only: the specimen emptied by hand is not laid out again.
    posters()[0].items.clear();
    view().fitted = true;
    // The view must not be refitted either: that the flag stays true shows this call changed
    // nothing.
    up::specimen_poster(app(), app().poster_state);
    EXPECT_TRUE(posters()[0].items.empty());
    EXPECT_TRUE(view().fitted);
}

TEST_F(PosterApp, PlaceholderTheUserDrewOnIsKept) {
    // The command makes the placeholder itself when the document has no poster yet, then draws on
    // it. That one item is what later marks the page as the user's.
    run("rect 10 10 20 20");
    ASSERT_EQ(posters().size(), 1u);
    ASSERT_EQ(posters()[0].items.size(), 1u);
    build();
    up::specimen_poster(app(), app().poster_state);
    ASSERT_EQ(posters().size(), 1u);
    // The short name shows that this is still the placeholder: the laid-out specimen would be
    // called "Specimen Essai".
    EXPECT_EQ(posters()[0].name, "Specimen");
    EXPECT_EQ(posters()[0].items.size(), 1u);
}

TEST_F(PosterApp, SameNamesGetTwoThenThree) {
    build();
    up::specimen_poster(app(), app().poster_state);
    // With default options a request makes one further specimen rather than a card. The name is
    // already taken, so a number is added, starting at 2; the new poster becomes the shown one and
    // costs one undo step.
    up::add_card_posters(app(), app().poster_state, up::NewPoster{});
    up::add_card_posters(app(), app().poster_state, up::NewPoster{});
    ASSERT_EQ(posters().size(), 3u);
    EXPECT_EQ(posters()[1].name, "Specimen Essai 2");
    EXPECT_EQ(posters()[2].name, "Specimen Essai 3");
    EXPECT_EQ(view().poster_index, 2u);
    EXPECT_EQ(steps(), 2u);
}

// Requests made while the font builds: none replaces another, and they run in the order they
// were made once the build has ended, after the automatic specimen.
TEST_F(PosterApp, RequestsDuringTheBuildRunInOrderAfterIt) {
    test::TempDir dir;
    const auto pdf = dir.path() / "card.pdf";
    // The font is not built yet, so the request joins the waiting list and only the status line
    // changes.
    run("card");
    EXPECT_EQ(app().status, "The font is building: the poster will follow as soon as it is ready.");
    run("export pdf " + pdf.string());
    EXPECT_EQ(view().export_message, "The font is still building: export will start as soon as it is ready.");
    run("card a4");
    run("new letter");
    // Only the placeholder exists: four requests are waiting and none has run or written a file.
    ASSERT_EQ(posters().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(pdf));

    build();
    // This upkeep replaces the placeholder first and then empties the waiting list. One specimen,
    // two posters for each of the two cards and one letter-sized specimen make six.
    up::specimen_poster(app(), app().poster_state);
    ASSERT_EQ(posters().size(), 6u);
    EXPECT_EQ(posters()[0].name, "Specimen Essai");
    EXPECT_FALSE(posters()[0].items.empty());
    // The A5 card, then the A4 card, then the letter-sized specimen.
    EXPECT_DOUBLE_EQ(posters()[1].width, 210.0);
    EXPECT_DOUBLE_EQ(posters()[1].height, 148.0);
    EXPECT_DOUBLE_EQ(posters()[3].width, 297.0);
    EXPECT_DOUBLE_EQ(posters()[3].height, 210.0);
    EXPECT_DOUBLE_EQ(posters()[5].width, 215.9);
    EXPECT_DOUBLE_EQ(posters()[5].height, 279.4);
    EXPECT_EQ(view().poster_index, 5u);
    // The export ran between the two cards: the A5 front it showed then, one page.
    ASSERT_TRUE(std::filesystem::exists(pdf));
    const auto bytes = files::read_bytes(pdf);
    ASSERT_TRUE(bytes);
    const std::string text(bytes->begin(), bytes->end());
    // The page size is in points: 210 mm × 72 / 25.4 = 595.276 and 148 mm × 72 / 25.4 = 419.528.
    // An export run after the A4 card would show other numbers, so this also proves the order.
    EXPECT_NE(text.find("/MediaBox [0 0 595.276 419.528]"), std::string::npos);
    EXPECT_NE(text.find("/Count 1 "), std::string::npos);
    EXPECT_TRUE(view().waiting.empty());
    // One step for each card, although a card adds two posters, and one for the letter-sized
    // specimen. The export and the automatic specimen push none.
    EXPECT_EQ(steps(), 3u);
}

TEST_F(PosterApp, UpkeepKeepsIndicesAndResolutionValid) {
    build();
    up::specimen_poster(app(), app().poster_state);
    // Values that no longer fit the document, as after posters or items have gone. The upkeep
    // brings the index back to the single poster, drops the selection and replaces the zero
    // resolution with 300.
    view().poster_index = 7;
    view().selection = 10'000;
    view().png_dpi = 0;
    up::specimen_poster(app(), app().poster_state);
    EXPECT_EQ(view().poster_index, 0u);
    EXPECT_FALSE(view().selection);
    EXPECT_EQ(view().png_dpi, 300.0);
}

// ---- Paper ----

TEST(PosterPaper, DetectionAndChoice) {
    struct Case {
        double w, h;
        const char* label;
    };
    // Either orientation matches. The sides may differ slightly from the nominal size: 0.04 mm off
    // is still A4 or A5, while 0.06 mm off is already custom.
    for (const Case& c : {Case{210, 297, "A4"}, Case{297, 210, "A4"}, Case{210.04, 296.96, "A4"}, Case{211, 297, "Custom"},
                          Case{420, 297, "A3"}, Case{215.9, 279.4, "Letter"}, Case{210, 210, "Carré 210"},
                          Case{148.04, 210, "A5"}, Case{148.06, 210, "Custom"}})
        EXPECT_EQ(up::paper_label(true, c.w, c.h), c.label) << c.w << " × " << c.h;
    EXPECT_EQ(up::paper_label(false, 211, 297), "Libre");

    // The row counts through the paper list: 0 is A3, 1 A4, 2 A5, 3 Letter and 4 the 210 mm
    // square.
    struct Choice {
        double w, h;
        std::size_t row;
        double want_w, want_h;
    };
    // The new paper keeps the page's orientation: Letter on a 297 × 210 page gives 279.4 × 215.9.
    // A square page does not count as landscape, so A4 on it comes out upright.
    for (const Choice& c : {Choice{297, 210, 3, 279.4, 215.9}, Choice{210, 297, 3, 215.9, 279.4},
                            Choice{210, 210, 1, 210, 297}, Choice{297, 210, 4, 210, 210}, Choice{420, 297, 2, 210, 148}}) {
        qp::Poster p;
        p.width = c.w;
        p.height = c.h;
        // The orientation is read from the old size and passed in, as set_paper overwrites the
        // width and height it is derived from.
        up::set_paper(p, c.row, up::landscape(p));
        EXPECT_EQ(p.width, c.want_w) << c.row;
        EXPECT_EQ(p.height, c.want_h) << c.row;
    }
}

TEST(PosterPaper, ScriptNames) {
    struct Case {
        const char* word;
        std::optional<std::size_t> row;
    };
    // Letter case is ignored but the whole word must match, so a trailing space is enough to fail.
    // The square paper has a row in the list but no script name.
    for (const Case& c : {Case{"a4", 1}, Case{"A3", 0}, Case{"LeTTer", 3}, Case{"a5", 2}, Case{"b5", std::nullopt},
                          Case{"carré", std::nullopt}, Case{"", std::nullopt}, Case{"letter ", std::nullopt}})
        EXPECT_EQ(up::paper_named(c.word), c.row) << c.word;
}

// ---- Snapping and handles ----

TEST(PosterSnap, NearerEdgeWinsFirstEdgeOnATie) {
    qp::Poster p;  // 210 × 297, margins 15
    // With one column and no baseline grid, the horizontal positions come down to the page edges 0
    // and 210 and the margins 15 and 195, which keeps the rows below easy to work out by hand.
    p.grid = qp::PageGrid{1, 5.0, 0, 5.0, 0.0, true};
    struct Case {
        qp::PageRect in;
        qp::PageRect out;
    };
    // The frame is shifted whole and keeps its size. In the third row the left edge is 1.5 mm from
    // 15 and the right edge 1 mm from 195, so both move by -1. In the last row the top is 1.5 mm
    // from 15 and the bottom 1 mm from 297, so both move by +1.
    for (const Case& c : {
             // Left edge 1 mm from the margin, right edge far from anything.
             Case{{14, 100, 50, 130}, {15, 100, 51, 130}},
             // Both edges 1 mm from a position: the left edge wins.
             Case{{14, 100, 196, 130}, {15, 100, 197, 130}},
             // The right edge is nearer.
             Case{{13.5, 100, 196, 130}, {12.5, 100, 195, 130}},
             // Nothing within 2 mm: unchanged.
             Case{{30, 100, 60, 130}, {30, 100, 60, 130}},
             // Top edge onto the margin, bottom onto the page edge: the bottom is nearer.
             Case{{30, 16.5, 60, 296}, {30, 17.5, 60, 297}},
         }) {
        // The last argument is the reach in millimetres; x and y are settled separately, each by
        // its own nearer edge.
        const qp::PageRect got = up::snap_rect(p, c.in, 2.0);
        EXPECT_EQ(got, c.out) << c.in.x0 << "," << c.in.y0 << " → " << got.x0 << "," << got.y0;
    }
}

TEST(PosterSnap, BaselinesAreSnapPositions) {
    qp::Poster p;
    p.grid.baseline = 14.0;
    // 14 points are about 4.939 mm, and the baselines are counted from the top margin at 15 mm.
    const double step = 14.0 * qp::MM_PER_PT;
    // The top edge is 0.4 mm below the third baseline. The bottom edge is also close to one: 10.3
    // - 2 × 4.939 leaves about 0.42 mm. The top is only just nearer, so it decides the shift.
    const qp::PageRect got = up::snap_rect(p, {40, 15 + 3 * step + 0.4, 80, 15 + 3 * step + 10.3}, 1.0);
    EXPECT_NEAR(got.y0, 15 + 3 * step, 1e-9);
}

TEST(PosterHandles, OrderAndReach) {
    // Handles run clockwise from the top left corner: even numbers are corners, odd numbers the
    // middles of the sides.
    const qp::PageRect r{100, 100, 200, 160};
    struct Case {
        double x, y;
        std::optional<int> handle;
    };
    // The reach is 6 and includes its limit: 166 is exactly 6 below the bottom side and still
    // hits, while 106.01 is 6.01 below the top side and misses. The middle of the frame belongs to
    // no handle.
    for (const Case& c : {Case{100, 100, 0}, Case{150, 100, 1}, Case{200, 100, 2}, Case{200, 130, 3},
                          Case{203, 160, 4}, Case{150, 166, 5}, Case{100, 160, 6}, Case{94, 130, 7},
                          Case{150, 130, std::nullopt}, Case{150, 106.01, std::nullopt}})
        EXPECT_EQ(up::handle_at(r, c.x, c.y), c.handle) << c.x << "," << c.y;
    // On a tiny frame every handle is within reach: the first in order wins.
    EXPECT_EQ(up::handle_at({100, 100, 104, 104}, 104, 104), 0);
}

TEST(PosterHandles, DraggingPastTheOppositeCornerFlipsTheFrame) {
    struct Case {
        int handle;
        double x, y;
        qp::TextFrame want;  // x, y, w, h
    };
    // Builds the expected frame by assigning only the position and size, so the other members of a
    // text frame keep their defaults.
    auto frame = [](double x, double y, double w, double h) {
        qp::TextFrame f;
        f.x = x, f.y = y, f.w = w, f.h = h;
        return f;
    };
    // The side or corner opposite the handle stays put. Handle 4 taken to (5, 2) leaves (10, 10)
    // fixed, so the frame becomes 5 × 8 at (5, 2). A side handle uses one coordinate: handle 1
    // ignores x = 0. Handle 3 at 10.5 would leave a width of 0.5, which is raised to 1.
    for (const Case& c : {Case{4, 5, 2, frame(5, 2, 5, 8)}, Case{1, 0, 40, frame(10, 30, 40, 10)},
                          Case{7, 70, 0, frame(50, 10, 20, 20)}, Case{3, 10.5, 0, frame(10, 10, 1, 20)}}) {
        qp::Item item = frame(10, 10, 40, 20);
        // The start rectangle is given by its corners, (10, 10) to (50, 30), which is the 40 × 20
        // item above written the other way.
        qp::set_rect(item, up::resized({10, 10, 50, 30}, c.handle, c.x, c.y));
        const auto& got = std::get<qp::TextFrame>(item);
        EXPECT_EQ(std::tuple(got.x, got.y, got.w, got.h), std::tuple(c.want.x, c.want.y, c.want.w, c.want.h))
            << "handle " << c.handle;
    }
}


TEST(PosterZoom, ThePagePointUnderThePointerStaysWithinTheRange) {
    struct Case {
        float zoom, factor, want_zoom;
    };
    // Work area at (100, 50), page origin 30 and 20 points into it, pointer at (400, 300).
    for (const Case& c : {Case{2.f, 1.6f, 3.2f}, Case{2.f, 0.625f, 1.25f}, Case{30.f, 1.6f, up::MAX_ZOOM},
                          Case{0.25f, 0.625f, up::MIN_ZOOM}}) {
        up::ViewState v;
        v.zoom = c.zoom;
        v.pan_x = 30.f, v.pan_y = 20.f;
        // The page point under the pointer before the zoom. At zoom 2 it is (400 - 100 - 30) / 2 =
        // 135 across and (300 - 50 - 20) / 2 = 115 down.
        const float px = (400.f - 100.f - v.pan_x) / v.zoom, py = (300.f - 50.f - v.pan_y) / v.zoom;
        // To hold that point the pan has to change with the zoom. In the first row the zoom
        // becomes 3.2, so pan_x has to become 300 - 135 × 3.2 = -132. When the zoom is cut to the
        // range, the pan must follow the cut value and not the requested factor, or the point
        // would slide.
        up::zoom_about(v, 100.f, 50.f, 400.f, 300.f, c.factor);
        EXPECT_FLOAT_EQ(v.zoom, c.want_zoom) << c.zoom << " × " << c.factor;
        EXPECT_NEAR((400.f - 100.f - v.pan_x) / v.zoom, px, 1e-3) << c.zoom << " × " << c.factor;
        EXPECT_NEAR((300.f - 50.f - v.pan_y) / v.zoom, py, 1e-3) << c.zoom << " × " << c.factor;
    }
}
// ---- Canvas gestures ----

// A pointer at page point (x, y) with the view at 2 points per millimetre and no pan: the
// tolerance is 3 mm.
up::CanvasInput at(double x, double y) {
    // The same place is given twice, in page millimetres and in view points. The two agree only
    // while the zoom is 2 and the pan is zero, so a test that changes either can't use this helper
    // as it is.
    up::CanvasInput in;
    in.hovered = true;
    in.px = x;
    in.py = y;
    in.sx = static_cast<float>(x * 2);
    in.sy = static_cast<float>(y * 2);
    return in;
}

// Adds a blank page at a known zoom and a pointer that goes through whole gestures, so that tests
// can state positions in page millimetres and compare the results exactly.
class PosterCanvas : public PosterApp {
protected:
    void SetUp() override {
        PosterApp::SetUp();
        build();
        // The automatic specimen is laid out first and then replaced by the blank page. As it
        // comes only once, later upkeep does not fill the page again.
        up::specimen_poster(app(), app().poster_state);
        qp::Poster page;  // A4, margins 15, six columns with 5 mm gutters
        page.name = "Page";
        posters() = {page};
        view().zoom = 2.f;
        view().fitted = true;
        // Snapping is switched on explicitly because the tests compare it with the Ctrl key, which
        // suspends it during a gesture.
        app().settings.snap = true;
    }
    // Press at `from`, move through `path`, release at the last point.
    void gesture(std::pair<double, double> from, std::vector<std::pair<double, double>> path, bool ctrl = false) {
        up::CanvasInput press = at(from.first, from.second);
        // The frame of the press has the button both pressed and held; the following frames have
        // it held only, and the last one has it released only.
        press.pressed = press.held = true;
        press.ctrl = ctrl;
        up::canvas_input(app(), app().poster_state, press);
        for (auto [x, y] : path) {
            up::CanvasInput held = at(x, y);
            held.held = true;
            held.ctrl = ctrl;
            up::canvas_input(app(), app().poster_state, held);
        }
        // With an empty path the button comes up where it went down, which makes a plain click.
        const auto last = path.empty() ? from : path.back();
        up::CanvasInput release = at(last.first, last.second);
        release.released = true;
        release.ctrl = ctrl;
        up::canvas_input(app(), app().poster_state, release);
    }
    const qp::Item& item(std::size_t i) { return posters()[0].items.at(i); }
};

// Works for either kind of item, as both carry a position and a size; the result gives the two
// corners that PageRect expects.
qp::PageRect rect_of(const qp::Item& item) {
    return std::visit([](const auto& it) { return qp::PageRect{it.x, it.y, it.x + it.w, it.y + it.h}; }, item);
}

TEST_F(PosterCanvas, MovingAFrameLandsOnAColumnEdgeUnlessCtrlIsHeld) {
    run("rect 40 100 30 20");
    // 210 less two 15 mm margins and five 5 mm gutters leaves 155 mm, or about 25.83 for each of
    // six columns. The second column therefore starts at about 45.83.
    const double column = (210.0 - 30.0 - 5 * 5.0) / 6;
    const double second = 15 + column + 5;  // left edge of the second column
    struct Case {
        bool ctrl;
        double dx;
        double want_x;
    };
    // Moved by 4, the left edge at 44 is 1.83 mm from the second column, within the 3 mm
    // tolerance, and lands on it; with Ctrl it stays at 44. Moved by 20, the edges at 60 and 90
    // are near no column edge, so nothing snaps.
    for (const Case& c : {Case{false, 4.0, second}, Case{true, 4.0, 44.0}, Case{false, 20.0, 60.0}}) {
        qp::Item& it = posters()[0].items[0];
        // Puts the frame back for the next row. This writes to the item directly and pushes no
        // step, so the count taken afterwards covers the gesture alone.
        qp::set_rect(it, {40, 100, 70, 120});
        const std::size_t before = steps();
        // Pressed inside, moved in several frames.
        gesture({50, 110}, {{50 + c.dx / 2, 110}, {50 + c.dx, 110}}, c.ctrl);
        EXPECT_NEAR(rect_of(item(0)).x0, c.want_x, 1e-9) << "ctrl " << c.ctrl << " dx " << c.dx;
        EXPECT_NEAR(rect_of(item(0)).x1 - rect_of(item(0)).x0, 30.0, 1e-9);
        EXPECT_EQ(steps(), before + 1) << "one step for the gesture";
        EXPECT_EQ(view().selection, 0u);
    }
}

TEST_F(PosterCanvas, AClickSelectsWithoutAStepAndTheTopmostItemWins) {
    run("rect 40 100 30 20");
    run("rect 50 105 30 20");
    // Drawing a rectangle selects it, so the selection is cleared first; otherwise the click could
    // appear to work without doing anything.
    view().selection.reset();
    const std::size_t before = steps();
    const auto kept = posters();
    gesture({60, 110}, {{60.5, 110.5}});  // within the 1.5 mm dead zone
    // The point (60, 110) lies in both rectangles. The later item is drawn on top and takes the
    // click.
    EXPECT_EQ(view().selection, 1u);
    EXPECT_EQ(posters(), kept);
    EXPECT_EQ(steps(), before);
    // A click on the empty page at (5, 5) hits no item and clears the selection.
    gesture({5, 5}, {});
    EXPECT_FALSE(view().selection);
}

TEST_F(PosterCanvas, HandlesResizeAndFlip) {
    run("rect 40 100 30 20");  // selected
    // The bottom-right handle is within 6 points (3 mm) of the press even though another
    // item lies under the pointer.
    run("rect 60 110 40 40");
    // Drawing the second rectangle selected it, and handles belong to the selected item, so the
    // first one has to be chosen again.
    run("select 0");
    // The press is 1 mm outside the corner at (70, 120), and inside the second rectangle. The
    // corner is dragged past (40, 100), which stays fixed, so the frame ends between (20, 80) and
    // (40, 100). Ctrl keeps snapping out of the numbers.
    gesture({71, 121}, {{30, 90}, {20, 80}}, true);
    EXPECT_EQ(rect_of(item(0)), (qp::PageRect{20, 80, 40, 100}));
    EXPECT_EQ(view().selection, 0u);
}

TEST_F(PosterCanvas, DrawingFramesAndShapes) {
    // Without snapping the drawn corners are exactly the pointer positions, so the rectangles can
    // be compared for equality.
    app().settings.snap = false;
    struct Case {
        up::PosterTool tool;
        std::pair<double, double> from, to;
        std::optional<qp::PageRect> made;
    };
    // A text frame drawn at 2 × 2 mm is raised to 5 × 5, whereas a rectangle may be as flat as 0.5
    // mm. A drag of 1 mm each way makes no item at all. The rule goes from right to left, and its
    // rectangle is still stored with the smaller x first.
    for (const Case& c : {Case{up::PosterTool::TextFrame, {100, 100}, {102, 102}, qp::PageRect{100, 100, 105, 105}},
                          Case{up::PosterTool::Rectangle, {100, 100}, {102, 100.5}, qp::PageRect{100, 100, 102, 100.5}},
                          Case{up::PosterTool::Ellipse, {100, 100}, {99, 99}, std::nullopt},
                          Case{up::PosterTool::Rule, {120, 100}, {100, 160}, qp::PageRect{100, 100, 120, 160}}}) {
        posters()[0].items.clear();
        view().tool = c.tool;
        const std::size_t before = steps();
        gesture(c.from, {c.to});
        // An attempt that makes nothing must leave no trace in the history either, or undo would
        // appear to do nothing.
        if (!c.made) {
            EXPECT_TRUE(posters()[0].items.empty());
            EXPECT_EQ(steps(), before);
            continue;
        }
        ASSERT_EQ(posters()[0].items.size(), 1u);
        EXPECT_EQ(rect_of(item(0)), *c.made);
        EXPECT_EQ(steps(), before + 1);
        // A tool draws one item: afterwards the Select tool is back and the new item is selected,
        // ready to be moved.
        EXPECT_EQ(view().tool, up::PosterTool::Select);
        EXPECT_EQ(view().selection, 0u);
        if (c.tool == up::PosterTool::TextFrame) {
            EXPECT_EQ(std::get<qp::TextFrame>(item(0)).text, "Text");
        }
        // A rule is a shape of the Line kind and is kept without a fill, unlike the rectangle that
        // the script command makes.
        if (c.tool == up::PosterTool::Rule) {
            EXPECT_FALSE(std::get<qp::ShapeItem>(item(0)).fill);
            EXPECT_EQ(std::get<qp::ShapeItem>(item(0)).kind, qp::ShapeKind::Line);
        }
    }
}

TEST_F(PosterCanvas, KeysDeleteNudgeAndChooseTools) {
    run("rect 40 100 30 20");
    const std::size_t before = steps();
    // The fields are delete, the two directions, the large step and a tool. Here the item goes 1
    // mm right and 1 mm up, as y grows downwards.
    up::canvas_keys(app(), app().poster_state, up::CanvasKeys{false, 1, -1, false, std::nullopt});
    EXPECT_EQ(rect_of(item(0)), (qp::PageRect{41, 99, 71, 119}));
    up::canvas_keys(app(), app().poster_state, up::CanvasKeys{false, -1, 0, true, up::PosterTool::Hand});
    // The large step is ten times the small one: 41 - 10 = 31. A tool chosen in the same frame
    // takes effect as well.
    EXPECT_EQ(rect_of(item(0)), (qp::PageRect{31, 99, 61, 119}));
    EXPECT_EQ(view().tool, up::PosterTool::Hand);
    up::canvas_keys(app(), app().poster_state, up::CanvasKeys{true, 0, 0, false, std::nullopt});
    EXPECT_TRUE(posters()[0].items.empty());
    EXPECT_FALSE(view().selection);
    // Two nudges and one deletion; choosing the Hand tool adds nothing to the history.
    EXPECT_EQ(steps(), before + 3);
    // Nothing selected: no step.
    up::canvas_keys(app(), app().poster_state, up::CanvasKeys{true, 1, 1, false, std::nullopt});
    EXPECT_EQ(steps(), before + 3);
}

// ---- Export ----

TEST_F(PosterApp, ExportWritesWholeFilesAndSaysWhat) {
    build();
    test::TempDir dir;
    // The automatic specimen and two requested ones make three posters, with the last one shown.
    // Single exports therefore write the third poster.
    run("new");
    run("new");
    ASSERT_EQ(posters().size(), 3u);
    view().png_dpi = 20;  // below the floor of 36

    struct Case {
        const char* kind;
        const char* file;
        const char* label;
        const char* magic;
    };
    // One row for each export kind, with the label used in the message and the first bytes
    // expected in the file.
    for (const Case& c : {Case{"pdf", "one.pdf", "PDF", "%PDF"}, Case{"pdf-all", "all.pdf", "PDF 3 pages", "%PDF"},
                          Case{"svg", "one.svg", "SVG", "<svg"}, Case{"png", "one.png", "PNG", "\x89PNG"},
                          Case{"jpeg", "one.jpg", "JPEG", "\x89PNG"}}) {
        const auto path = dir.path() / c.file;
        up::export_poster(app(), app().poster_state, c.kind, path.string());
        const auto bytes = files::read_bytes(path);
        ASSERT_TRUE(bytes) << c.kind;
        // Compares only as many bytes as the expected beginning has.
        EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + static_cast<long>(std::string(c.magic).size())), c.magic);
        // The size is divided as an integer and so rounds down: a file of 2047 bytes is reported
        // as 1 Ko. The unit is the same in the English message.
        const std::string want = fmt::format("{} written · {} Ko", c.label, bytes->size() / 1024);
        EXPECT_EQ(view().export_message, want);
        EXPECT_EQ(app().status, want);
    }
    // Every poster one page; the PNG at 36 dpi.
    const auto all = files::read_bytes(dir.path() / "all.pdf");
    const std::string text(all->begin(), all->end());
    std::size_t pages = 0;
    // The space after "/Page" keeps "/Type /Pages", the page tree, out of the count. Moving on by
    // one after a hit stops the search from finding the same place again.
    for (std::size_t at = 0; (at = text.find("/Type /Page ", at)) != std::string::npos; ++at) ++pages;
    EXPECT_EQ(pages, 3u);
    EXPECT_NE(text.find("/Count 3 "), std::string::npos);
    const qp::CompiledTypesetter font(app().doc().preview.compiled);
    // Renders the same poster directly at 36 dpi. Identical bytes prove that the requested 20 was
    // raised to the floor and that the export changed nothing else.
    const auto at36 = qp::png_opts(posters()[2], font, view().export_options, 36, app().english);
    ASSERT_TRUE(at36);
    const auto png = files::read_bytes(dir.path() / "one.png");
    ASSERT_TRUE(png);
    EXPECT_EQ(std::vector<std::uint8_t>(png->begin(), png->end()), *at36);
    // Nothing but the written files: no temporary left beside them.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 5);
}

TEST_F(PosterApp, ExportFailureNamesThePathAndLeavesTheOldFile) {
    build();
    test::TempDir dir;
    // Missing folders are not created on the way: the write fails, and the message names the full
    // path.
    const auto missing = dir.path() / "no" / "such" / "poster.pdf";
    run("export pdf " + missing.string());
    EXPECT_EQ(view().export_message, "Write failed: " + missing.string());
    EXPECT_EQ(app().status, view().export_message);
    // A folder in the way of the file: the rename fails and the folder stays as it was.
    const auto in_the_way = dir.path() / "taken.svg";
    // The folder is not empty, so a file can't be renamed over it.
    std::filesystem::create_directories(in_the_way / "inside");
    up::export_poster(app(), app().poster_state, "svg", in_the_way.string());
    EXPECT_EQ(view().export_message, "Write failed: " + in_the_way.string());
    EXPECT_TRUE(std::filesystem::is_directory(in_the_way / "inside"));
    // The single entry is the folder itself, so the failed attempt left no temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

TEST_F(PosterApp, ExportMessagesInFrench) {
    build();
    test::TempDir dir;
    // Messages follow this flag at the time of the export, for a success as well as for a failure.
    app().english = false;
    up::export_poster(app(), app().poster_state, "svg", (dir.path() / "a.svg").string());
    const auto size = std::filesystem::file_size(dir.path() / "a.svg");
    EXPECT_EQ(view().export_message, fmt::format("SVG écrit · {} Ko", size / 1024));
    up::export_poster(app(), app().poster_state, "pdf", (dir.path() / "x" / "a.pdf").string());
    EXPECT_EQ(view().export_message, "Échec d'écriture : " + (dir.path() / "x" / "a.pdf").string());
}

// ---- Items ----

TEST_F(PosterApp, ItemOrderMovesOneItemOneStep) {
    build();
    up::specimen_poster(app(), app().poster_state);
    // Emptied directly, without a step, so that the three rectangles below have the indices 0, 1
    // and 2.
    posters()[0].items.clear();
    run("rect 0 0 1 1");
    run("rect 1 1 1 1");
    run("rect 2 2 1 1");
    // Each rectangle was drawn with x equal to its starting index, so the list of x values reads
    // as the order of the items.
    auto xs = [&] {
        std::vector<double> out;
        for (const qp::Item& it : posters()[view().poster_index].items) out.push_back(std::get<qp::ShapeItem>(it).x);
        return out;
    };
    struct Case {
        std::size_t from, to;
        std::vector<double> order;
        bool step;
    };
    // The rows build on one another: each starts from the order the previous one left. Index 3 is
    // past the end of three items, and a move from 1 to 1 goes nowhere, so both leave the order
    // and the history alone.
    for (const Case& c : {Case{1, 2, {0, 2, 1}, true}, Case{2, 1, {0, 1, 2}, true}, Case{1, 0, {1, 0, 2}, true},
                          Case{0, 1, {0, 1, 2}, true}, Case{1, 3, {0, 1, 2}, false}, Case{1, 1, {0, 1, 2}, false}}) {
        view().selection = c.from;
        const std::size_t before = steps();
        up::move_item(app(), app().poster_state, c.from, c.to);
        EXPECT_EQ(xs(), c.order) << c.from << " → " << c.to;
        EXPECT_EQ(steps(), before + (c.step ? 1 : 0)) << c.from << " → " << c.to;
        if (c.step) {
            // The selection follows the moved item to its new index instead of staying on whatever
            // takes its old place.
            EXPECT_EQ(view().selection, c.to);
        }
    }
    // The last two rows pushed no step, so this undoes the move from 0 to 1 and brings back the
    // order before it.
    ASSERT_TRUE(app().undo_step());
    EXPECT_EQ(xs(), (std::vector<double>{1, 0, 2}));
}

TEST_F(PosterApp, FeatureAndFaceChangesOnlyReachTextFrames) {
    build();
    run("text 10 10 80 30 24 abc");
    run("rect 10 50 20 20");
    // Counted from the end, because the specimen's own items come first on the page: the text is
    // the last but one and the rectangle the last.
    const std::size_t frame = posters()[view().poster_index].items.size() - 2;
    const std::size_t shape = frame + 1;
    auto features = [&] { return std::get<qp::TextFrame>(posters()[view().poster_index].items[frame]).features; };
    std::size_t before = steps();
    // The flag says whether the feature is on now, and the caller's word is taken for it. Passing
    // false twice therefore appends the tag twice.
    up::toggle_feature(app(), app().poster_state, frame, false, "smcp");
    up::toggle_feature(app(), app().poster_state, frame, false, "smcp");
    EXPECT_EQ(features(), (std::vector<std::string>{"smcp", "smcp"}));
    // Passing true removes the tag wherever it occurs, so one call clears both copies.
    up::toggle_feature(app(), app().poster_state, frame, true, "smcp");
    EXPECT_TRUE(features().empty());
    EXPECT_EQ(steps(), before + 3);

    // A shape, an item that is gone, a feature already off: no change, no step.
    before = steps();
    const auto kept = posters();
    up::toggle_feature(app(), app().poster_state, shape, false, "smcp");
    up::toggle_feature(app(), app().poster_state, 99, false, "smcp");
    // A request to switch off a tag that is not in the list changes nothing and must not push an
    // empty step.
    up::toggle_feature(app(), app().poster_state, frame, true, "liga");
    run("select " + std::to_string(shape));
    run("face bold");
    // Without a number the selection is cleared, so the next face command has no item to work on.
    run("select");
    run("face bold");
    EXPECT_EQ(posters(), kept);
    EXPECT_EQ(steps(), before);

    run("select " + std::to_string(frame));
    run("face bold");
    EXPECT_EQ(std::get<qp::TextFrame>(posters()[view().poster_index].items[frame]).face, qp::Face::LabelBold);
    run("face label");
    EXPECT_EQ(std::get<qp::TextFrame>(posters()[view().poster_index].items[frame]).face, qp::Face::Label);
    // Without a word the face goes back to the document's own font.
    run("face");
    EXPECT_EQ(std::get<qp::TextFrame>(posters()[view().poster_index].items[frame]).face, qp::Face::Font);
    // Three face changes; selecting an item is not a step.
    EXPECT_EQ(steps(), before + 3);
}

// Alignment, master and instance of a frame: each change one step that undo takes back; a
// shape, an item that is gone or a choice that changes nothing leaves the posters and the
// history alone.
TEST_F(PosterApp, AlignmentMasterAndInstanceOfAFrame) {
    model::Font& font = app().doc().font;
    font.masters.front().location = {{"wght", 300}};
    model::Master bold;
    bold.id = "m02";
    bold.name = "Bold";
    bold.location = {{"wght", 800}};
    font.masters.push_back(bold);
    // Two instances share the name "Medium" with different weights, which lets a later row show
    // that the first one is used.
    font.instances = {model::Instance{"Medium", {{"wght", 500}}}, model::Instance{"Medium", {{"wght", 999}}},
                      model::Instance{"Black", {{"wght", 900}}}};
    build();
    run("text 10 10 80 30 24 abc");
    run("rect 10 50 20 20");
    const std::size_t frame = posters()[view().poster_index].items.size() - 2;
    const std::size_t shape = frame + 1;
    // Finds the frame again on each call, because undo can replace the posters and a kept
    // reference would then dangle.
    auto text = [&]() -> const qp::TextFrame& { return std::get<qp::TextFrame>(posters()[view().poster_index].items[frame]); };
    using Vars = std::vector<std::pair<std::string, float>>;
    // A new text frame takes the document's current master together with a copy of that master's
    // location.
    EXPECT_EQ(text().master, font.masters.front().id);
    EXPECT_EQ(text().vars, (Vars{{"wght", 300}}));

    struct Case {
        const char* what;
        std::function<void()> change;
        std::string master;
        Vars vars;
        qp::Align align;
    };
    // The rows run in order on the same frame, so what a change leaves alone is carried over from
    // the row before: the alignment stays JustifyAll until the last row. An instance is stored by
    // name in the same member as a master's identifier.
    const std::vector<Case> cases = {
        {"justify all", [&] { up::set_item_align(app(), app().poster_state, frame, qp::Align::JustifyAll); }, "m01", {{"wght", 300}},
         qp::Align::JustifyAll},
        {"the Bold master", [&] { up::set_item_master(app(), app().poster_state, frame, "m02"); }, "m02", {{"wght", 800}},
         qp::Align::JustifyAll},
        {"the first instance of that name", [&] { up::set_item_instance(app(), app().poster_state, frame, "Medium"); }, "Medium",
         {{"wght", 500}}, qp::Align::JustifyAll},
        {"an instance the font no longer has: the name, no location",
         [&] { up::set_item_instance(app(), app().poster_state, frame, "Thin"); }, "Thin", {}, qp::Align::JustifyAll},
        {"a master that is gone: the identifier, no location", [&] { up::set_item_master(app(), app().poster_state, frame, "m09"); }, "m09",
         {}, qp::Align::JustifyAll},
        {"centre", [&] { up::set_item_align(app(), app().poster_state, frame, qp::Align::Center); }, "m09", {}, qp::Align::Center},
    };
    for (const Case& c : cases) {
        const std::size_t before = steps();
        c.change();
        EXPECT_EQ(text().master, c.master) << c.what;
        EXPECT_EQ(text().vars, c.vars) << c.what;
        EXPECT_EQ(text().align, c.align) << c.what;
        EXPECT_EQ(steps(), before + 1) << c.what;
    }

    // The location is a copy: a later edit of the master leaves the frame as it is until the
    // master is chosen again.
    up::set_item_master(app(), app().poster_state, frame, "m02");
    // Edits the master directly, behind the frame's back, so that the frame's copy and the master
    // differ.
    font.masters[1].location = {{"wght", 700}};
    EXPECT_EQ(text().vars, (Vars{{"wght", 800}}));
    up::set_item_master(app(), app().poster_state, frame, "m02");
    EXPECT_EQ(text().vars, (Vars{{"wght", 700}}));

    const std::size_t before = steps();
    const auto kept = posters();
    up::set_item_align(app(), app().poster_state, frame, text().align);
    // An index that holds a shape and one past the end are treated alike: all three setters ignore
    // them.
    for (std::size_t gone : {shape, std::size_t{99}}) {
        up::set_item_align(app(), app().poster_state, gone, qp::Align::Right);
        up::set_item_master(app(), app().poster_state, gone, "m01");
        up::set_item_instance(app(), app().poster_state, gone, "Black");
    }
    EXPECT_EQ(posters(), kept);
    EXPECT_EQ(steps(), before);

    // Undo takes the changes back one at a time: the two choices of the Bold master, then the
    // centring.
    ASSERT_TRUE(app().undo_step());
    EXPECT_EQ(text().vars, (Vars{{"wght", 800}}));
    ASSERT_TRUE(app().undo_step());
    EXPECT_EQ(text().master, "m09");
    EXPECT_EQ(text().align, qp::Align::Center);
    ASSERT_TRUE(app().undo_step());
    EXPECT_EQ(text().align, qp::Align::JustifyAll);
}

// ---- The Element tab of a text frame ----

class PosterElementTab : public PosterApp {
protected:
    // The font is deliberately not built here, so the text frame goes onto the placeholder page
    // and a test can see the tab before the build. The second master and the instance are added
    // first, so that the menus have something to offer.
    void SetUp() override {
        PosterApp::SetUp();
        model::Font& font = app().doc().font;
        model::Master bold;
        bold.id = "m02";
        bold.name = "Bold";
        bold.location = {{"wght", 800}};
        font.masters.push_back(bold);
        font.instances = {model::Instance{"Medium", {{"wght", 500}}}};
        up::specimen_poster(app(), app().poster_state);
        run("text 10 10 80 30 24 abc");
        // The frame was just added, so it is the last item; it is also the selected one, which is
        // what the tab shows.
        frame = posters()[view().poster_index].items.size() - 1;
        // A narrow side panel, so that the chips of the features go onto several lines.
        ImGui::GetIO().DisplaySize = ImVec2(300.f, 1200.f);
        frames.body = [this] { up::element_tab(app(), app().poster_state); };
        frames.idle(2);
    }
    const qp::TextFrame& text() { return std::get<qp::TextFrame>(posters()[view().poster_index].items.at(frame)); }
    // Returns null when the last drawn frame had no such element, so absence can be tested as well
    // as presence.
    const ui::common::Element* shown(ui::common::Role role, std::string_view label) {
        return frames.ui.element(role, label);
    }
    std::size_t frame = 0;
    test::Frames frames;
};

TEST_F(PosterElementTab, FeatureChipsWrapAndSwitchOneFeatureAStep) {
    using ui::common::Role;
    EXPECT_FALSE(shown(Role::Label, "Features")) << "no row while the font has not been built";
    build();
    // The tab is only redrawn when frames run. The new compiled font shows up in the elements
    // after these, not straight after the build.
    frames.idle(2);
    ASSERT_TRUE(shown(Role::Label, "Features"));
    // The expected chips come from the compiled font itself, so the test holds for whatever
    // features it has, provided there are at least two.
    const std::vector<std::string> tags = app().doc().preview.compiled->features();
    ASSERT_GE(tags.size(), 2u);
    // Start values beyond any real position, so the first chip sets both. If the highest and
    // lowest chips differ, the row has wrapped.
    float top = 1e9f, bottom = -1e9f;
    for (const std::string& tag : tags) {
        const auto* chip = shown(Role::Chip, tag);
        ASSERT_TRUE(chip) << tag;
        EXPECT_LE(chip->max.x, 300.f) << tag << " stays within the panel";
        EXPECT_EQ(chip->selected, std::optional<bool>(false)) << tag;
        top = std::min(top, chip->min.y);
        bottom = std::max(bottom, chip->min.y);
    }
    EXPECT_GT(bottom, top) << "the chips take more than one line";

    const std::string first = tags.front(), last = tags.back();
    const std::size_t before = steps();
    // The last tag is clicked before the first, to show that the list keeps the order of the
    // clicks and not that of the chips.
    frames.click(Role::Chip, last);
    frames.click(Role::Chip, first);
    EXPECT_EQ(text().features, (std::vector<std::string>{last, first}));
    EXPECT_EQ(shown(Role::Chip, first)->selected, std::optional<bool>(true));
    // Off and on again: the tag goes to the end of the list.
    frames.click(Role::Chip, last);
    frames.click(Role::Chip, last);
    EXPECT_EQ(text().features, (std::vector<std::string>{first, last}));
    EXPECT_EQ(steps(), before + 4) << "one step a click";
    ASSERT_TRUE(app().undo_step());
    // Only the last click is undone, the one that switched the tag on again; the tag is still off
    // from the click before it.
    EXPECT_EQ(text().features, (std::vector<std::string>{first}));
}

TEST_F(PosterElementTab, AlignmentSectionRowsLineUpAndAClickIsOneStep) {
    using ui::common::Role;
    const auto* left = shown(Role::Chip, "Left");
    const auto* justify = shown(Role::Chip, "Justify");
    ASSERT_TRUE(left && justify && shown(Role::Label, "Alignment"));
    // The chips of the second row must start at the same x as those of the first, although no
    // label stands in front of them.
    EXPECT_FLOAT_EQ(justify->min.x, left->min.x) << "the second row's chips start under the first row's";
    EXPECT_GT(justify->min.y, left->min.y);
    EXPECT_EQ(left->selected, std::optional<bool>(true));

    const std::size_t before = steps();
    // The chip is named by its hover text.
    const char* all = "Justified, last line included";
    frames.click(Role::Chip, all);
    EXPECT_EQ(text().align, qp::Align::JustifyAll);
    // Looked up again after the click, since the state has to come from a frame drawn after the
    // change.
    EXPECT_EQ(shown(Role::Chip, all)->selected, std::optional<bool>(true));
    EXPECT_EQ(shown(Role::Chip, "Left")->selected, std::optional<bool>(false));
    frames.click(Role::Chip, all);
    // The second click chose what was already set, so there is still a single step.
    EXPECT_EQ(steps(), before + 1) << "the alignment the frame has already pushes no step";
}

TEST_F(PosterElementTab, MasterAndInstanceMenus) {
    using ui::common::Role;
    const auto* master = shown(Role::Button, "Master");
    ASSERT_TRUE(master);
    const std::size_t before = steps();
    // The first click opens the menu. Its entries are toggles that exist only while it is open, so
    // they can't be looked up before.
    frames.click(Role::Button, "Master");
    ASSERT_TRUE(shown(Role::Toggle, "Bold")) << ui::common::dump(ui::common::registry().last_frame());
    EXPECT_EQ(shown(Role::Toggle, "Regular")->selected, std::optional<bool>(true));
    frames.click(Role::Toggle, "Bold");
    EXPECT_EQ(text().master, "m02");
    EXPECT_EQ(text().vars, (std::vector<std::pair<std::string, float>>{{"wght", 800}}));

    ASSERT_TRUE(shown(Role::Button, "Instance"));
    frames.click(Role::Button, "Instance");
    frames.click(Role::Toggle, "Medium");
    // The instance's name replaces the master's identifier, and its location replaces the bold
    // one.
    EXPECT_EQ(text().master, "Medium");
    EXPECT_EQ(text().vars, (std::vector<std::pair<std::string, float>>{{"wght", 500}}));
    EXPECT_EQ(steps(), before + 2);

    // Without instances the row is not there.
    app().doc().font.instances.clear();
    // The row disappears with the next drawn frames, once the font has no instances to list.
    frames.idle(2);
    EXPECT_FALSE(shown(Role::Button, "Instance"));
}

// ---- Interface scripts ----

struct ScriptCase {
    const char* name;
    std::vector<std::string> lines;
    // Receives the application after the lines have run and a copy of the shown poster from
    // before, so a row can demand that nothing changed.
    std::function<void(app::App&, const qp::Poster& before)> check;
    std::size_t steps;  // undo steps the lines push
};

// The poster on display, found through the current index, which the commands of a row may have
// moved.
const qp::Poster& shown(app::App& app) { return app.doc().font.posters[app.poster_state.poster_index]; }

// Each row holds a name, the script lines, a check and the number of undo steps. Rejected lines
// are grouped in rows that expect no step, so one line that slips through fails the row twice, on
// the poster and on the count.
std::vector<ScriptCase> script_cases() {
    using P = const qp::Poster&;
    return {
        {"grid 0 4: one column, 4 mm gutter, baseline kept", {"grid 0 4"},
         [](app::App& a, P before) {
             // A column count below one is raised to one, while a count above 24 is refused and
             // not lowered. Words left out at the end keep their values.
             EXPECT_EQ(shown(a).grid.columns, 1u);
             EXPECT_EQ(shown(a).grid.gutter, 4.0);
             EXPECT_EQ(shown(a).grid.baseline, before.grid.baseline);
         },
         1},
        {"grid x 4 12: columns kept", {"grid x 4 12"},
         [](app::App& a, P before) {
             // A word that is not a number keeps the value it stands for, and the rest of the line
             // still applies. A number out of bounds is different: it makes the whole line void.
             EXPECT_EQ(shown(a).grid.columns, before.grid.columns);
             EXPECT_EQ(shown(a).grid.gutter, 4.0);
             EXPECT_EQ(shown(a).grid.baseline, 12.0);
         },
         1},
        {"grid 24 is the most columns", {"grid 24"}, [](app::App& a, P) { EXPECT_EQ(shown(a).grid.columns, 24u); }, 1},
        {"grid -3 is one column", {"grid -3"}, [](app::App& a, P) { EXPECT_EQ(shown(a).grid.columns, 1u); }, 1},
        {"grid out of bounds changes nothing",
         {"grid 25", "grid 1e300", "grid nan", "grid inf", "grid -inf", "grid 3 inf", "grid 3 -1", "grid 3 31",
          "grid 3 4 nan", "grid 3 4 73", "grid 3 4 -0.5", "grid"},
         [](app::App& a, P before) { EXPECT_EQ(shown(a), before); }, 0},
        {"text with no words is empty; runs of spaces become one", {"text 10 20 50 30 12", "text 1 2 50 30 9 a    b  c"},
         [](app::App& a, P before) {
             const auto& items = shown(a).items;
             ASSERT_EQ(items.size(), before.items.size() + 2);
             // The first of the two new frames. Without words after the five numbers the text is
             // empty rather than the "Text" that a drawn frame gets.
             const auto& empty = std::get<qp::TextFrame>(items[items.size() - 2]);
             EXPECT_EQ(empty.text, "");
             EXPECT_EQ(std::tuple(empty.x, empty.y, empty.w, empty.h, empty.size), std::tuple(10., 20., 50., 30., 12.));
             const auto& words = std::get<qp::TextFrame>(items.back());
             // The spaces were already lost when the line was split; the command joins the words
             // again with single ones.
             EXPECT_EQ(words.text, "a b c");
             EXPECT_EQ(words.master, a.doc().master_id);
             EXPECT_EQ(words.color, (qp::Rgb{17, 17, 17}));
             EXPECT_EQ(a.poster_state.selection, items.size() - 1);
         },
         2},
        {"text out of bounds or short changes nothing",
         {"text inf 20 50 30 12", "text 10 nan 50 30 12", "text 10 20 1e308 30 12", "text 10 20 0.4 30 12",
          "text 10 20 50 -1 12", "text 10 20 50 30 601", "text 10 20 50 30 nan", "text 10 20 50 30", "text a 2 3 4 5"},
         [](app::App& a, P before) { EXPECT_EQ(shown(a), before); }, 0},
        {"rect", {"rect 1 2 3 4"},
         [](app::App& a, P) {
             const auto& s = std::get<qp::ShapeItem>(shown(a).items.back());
             // The four numbers are x, y, width and height in this order, unlike the corner pairs
             // of a page rectangle.
             EXPECT_EQ(std::tuple(s.kind, s.x, s.y, s.w, s.h), std::tuple(qp::ShapeKind::Rect, 1., 2., 3., 4.));
             EXPECT_EQ(s.fill, (qp::Rgb{17, 17, 17}));
             EXPECT_FALSE(s.stroke);
         },
         1},
        {"rect out of bounds changes nothing", {"rect 1 2 -3 4", "rect 1 2 3 2001", "rect inf 2 3 4", "rect 1 2 3"},
         [](app::App& a, P before) { EXPECT_EQ(shown(a), before); }, 0},
        {"landscape, again, then off", {"format a4", "landscape", "landscape", "landscape off"},
         [](app::App& a, P) { EXPECT_EQ(std::pair(shown(a).width, shown(a).height), std::pair(210., 297.)); }, 2},
        {"format a4 on a landscape A3 page", {"format a3", "landscape", "format a4"},
         [](app::App& a, P) { EXPECT_EQ(std::pair(shown(a).width, shown(a).height), std::pair(297., 210.)); }, 3},
        {"format without a paper changes nothing", {"format", "format b5", "format carré"},
         [](app::App& a, P before) { EXPECT_EQ(shown(a), before); }, 0},
        {"bleed Off is not off", {"bleed Off"},
         [](app::App& a, P) {
             // The comparison with "off" respects case, so "Off" counts as any other word and
             // switches on a 3 mm bleed with crop marks.
             EXPECT_EQ(a.poster_state.export_options.bleed, 3.0);
             EXPECT_TRUE(a.poster_state.export_options.crop_marks);
         },
         0},
        {"bleed off", {"bleed", "bleed off"},
         [](app::App& a, P) {
             // Bleed and crop marks are switched together. They are view settings and not part of
             // the poster, so no step is pushed.
             EXPECT_EQ(a.poster_state.export_options.bleed, 0.0);
             EXPECT_FALSE(a.poster_state.export_options.crop_marks);
         },
         0},
        {"new LETTER is letter-sized; new b5 is the ordinary specimen", {"new LETTER", "new b5"},
         [](app::App& a, P) {
             const auto& ps = a.doc().font.posters;
             ASSERT_EQ(ps.size(), 3u);
             EXPECT_EQ(std::pair(ps[1].width, ps[1].height), std::pair(215.9, 279.4));
             // An unknown paper is no error for "new": the poster is made at the ordinary size,
             // that of the first one.
             EXPECT_EQ(std::pair(ps[2].width, ps[2].height), std::pair(ps[0].width, ps[0].height));
         },
         2},
        {"card A4 and card a44", {"card A4", "card a44"},
         [](app::App& a, P) {
             const auto& ps = a.doc().font.posters;
             ASSERT_EQ(ps.size(), 5u);
             // The A4 card lies on its side and takes the slots 1 and 2. The unknown "a44" falls
             // back to the A5 card in 3 and 4, and the view stops at its first poster.
             EXPECT_EQ(std::pair(ps[1].width, ps[1].height), std::pair(297., 210.));
             EXPECT_EQ(std::pair(ps[3].width, ps[3].height), std::pair(210., 148.));
             EXPECT_EQ(a.poster_state.poster_index, 3u);
         },
         2},
        {"show truncates, reads -1 as 0, ignores what names no poster", {"new", "new", "show 2.9"},
         [](app::App& a, P) {
             up::PosterView& v = a.poster_state;
             // The fraction is cut off, not rounded: 2.9 gives 2, the last of three posters.
             EXPECT_EQ(v.poster_index, 2u);
             up::script_command(a, a.poster_state, {"show", "-1"});
             EXPECT_EQ(v.poster_index, 0u);
             up::script_command(a, a.poster_state, {"show", "99"});
             // The range has to be tested on the floating value, because converting a number this
             // large to an integer is undefined in C++.
             up::script_command(a, a.poster_state, {"show", "1e300"});
             up::script_command(a, a.poster_state, {"show", "x"});
             EXPECT_EQ(v.poster_index, 0u);
         },
         2},
        {"select past the items, or without a number, clears", {"rect 0 0 1 1", "select 0"},
         [](app::App& a, P) {
             up::PosterView& v = a.poster_state;
             // The count is also the first index past the end, so it tests the limit itself and
             // not just some large number.
             const std::size_t n = shown(a).items.size();
             EXPECT_EQ(v.selection, 0u);
             up::script_command(a, a.poster_state, {"select", std::to_string(n)});
             EXPECT_FALSE(v.selection);
             up::script_command(a, a.poster_state, {"select", "0"});
             up::script_command(a, a.poster_state, {"select"});
             EXPECT_FALSE(v.selection);
         },
         1},
        {"export with one argument does nothing", {"export pdf", "unknown 1 2", ""},
         [](app::App& a, P before) {
             // The export lacks its path, the second line has an unknown word and the third has no
             // words at all; none of them may change the poster or leave a message.
             EXPECT_EQ(shown(a), before);
             EXPECT_TRUE(a.poster_state.export_message.empty());
         },
         0},
    };
}

TEST_F(PosterApp, ScriptCommands) {
    build();
    up::specimen_poster(app(), app().poster_state);
    // A copy of the posters as the upkeep made them, from which the loop starts each row afresh.
    const auto base = posters();
    for (const ScriptCase& c : script_cases()) {
        SCOPED_TRACE(c.name);
        // The rows are independent: posters, view and history are put back before each one. The
        // upkeep then runs on the fresh view without pushing a step, so the count at the end
        // belongs to the row's lines alone.
        posters() = base;
        view() = up::PosterView{};
        app().doc().undo.clear();
        up::specimen_poster(app(), app().poster_state);
        // Copied, not referenced, as the commands change this poster and may reallocate the list
        // that holds it.
        const qp::Poster before = shown(app());
        for (const std::string& line : c.lines) run(line);
        c.check(app(), before);
        // Commands that change nothing are not counted. In the landscape row the page is already
        // A4 and the second "landscape" repeats the first, so four lines give two steps.
        EXPECT_EQ(steps(), c.steps);
    }
}

TEST_F(PosterApp, ExportWithSpacesInThePath) {
    build();
    test::TempDir dir;
    const auto path = dir.path() / "two words.svg";
    // The path arrives as two words, and the command joins what follows the format with a space.
    up::script_command(app(), app().poster_state, {"export", "svg", (dir.path() / "two").string(), "words.svg"});
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(PosterApp, UndoStepsBackOneCommandAtATime) {
    build();
    up::specimen_poster(app(), app().poster_state);
    // Holds the start as well as the state after each line, so six entries go with five steps.
    std::vector<std::vector<qp::Poster>> states{posters()};
    for (const char* line : {"format a5", "grid 0 4", "rect 10 10 30 20", "text 20 40 100 30 18 Hello", "landscape"}) {
        run(line);
        states.push_back(posters());
    }
    ASSERT_EQ(steps(), 5u);
    // Goes backwards from the last state: undoing step k must give exactly the posters recorded
    // before line k, with nothing left over from later lines.
    for (std::size_t k = states.size() - 1; k > 0; --k) {
        ASSERT_TRUE(app().undo_step());
        EXPECT_EQ(posters(), states[k - 1]) << "after undoing step " << k;
    }
}

// The Export tab's note says what each format gives, in the interface language; the message
// of the last export follows it.
TEST(PosterPanels, TheExportNoteSaysWhatEachFormatGives) {
    const theme::Palette p = theme::palette(false);
    struct Case {
        bool english;
        const char* note;
    };
    for (const Case& c : {Case{true, "Vector PDF (text as outlines), SVG in mm, PNG at the chosen resolution; bleed and "
                                     "crop marks optional."},
                          Case{false, "PDF vectoriel (texte en contours), SVG en mm, PNG à la résolution choisie ; fond "
                                      "perdu et repères de coupe en option."}}) {
        SCOPED_TRACE(c.english ? "English" : "French");
        // A fresh interface for each language, so an element left from the previous round can't
        // satisfy the checks.
        test::HeadlessUi ui;
        up::ViewState state;
        // The message is handed in ready-made and shown as it is: the same English text is
        // expected under the French note.
        ui.frame([&] { up::draw_export_tab(c.english, p, "poster.pdf written", state); });
        EXPECT_TRUE(ui.element(ui::common::Role::Label, c.note))
            << ui::common::dump(ui::common::registry().last_frame());
        EXPECT_TRUE(ui.element(ui::common::Role::Label, "poster.pdf written"));
    }
}

}  // namespace
}  // namespace quillery
