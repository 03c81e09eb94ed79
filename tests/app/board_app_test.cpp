// Board commands on a windowless application: the default board and new boards, undo
// steps kept only when a command changed the font (redo kept otherwise), placing glyphs,
// pictures and SVG drawings, snapping, the Objects tool's press, deleting, opening in the
// free drawing, guides, sending to a glyph, locks, duplication and the board clipboard.
#include <cmath>

#include <gtest/gtest.h>

#include "app/ui/board/commands.h"
#include "app_test_util.h"
#include "core/clip/clip.h"
#include "core/model/glyph.h"
#include "core/planche/planche.h"
#include "core/scan/scan.h"

namespace quillery {
namespace {

namespace ub = ui::board;
using board::BoardItem;
using board::Drawing;
using board::GlyphCopy;
using board::Staff;
using board::TextLine;
using geom::Point;
using geom::Rect;

model::Contour rect_contour(double x0, double y0, double x1, double y1) {
    model::Contour c;
    for (Point p : {Point{x0, y0}, Point{x1, y0}, Point{x1, y1}, Point{x0, y1}}) c.nodes.push_back({p.x, p.y});
    c.closed = true;
    return c;
}

// An 8 × 8 grey 24-bit BMP file.
std::string bmp_8x8() {
    std::string b = "BM";
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto u16 = [&](std::uint16_t v) {
        b += static_cast<char>(v & 0xFF);
        b += static_cast<char>(v >> 8);
    };
    u32(54 + 192);
    u32(0);
    u32(54);
    u32(40);
    u32(8);
    u32(8);
    u16(1);
    u16(24);
    for (int i = 0; i < 6; ++i) u32(0);
    b += std::string(192, '\x80');
    return b;
}

struct Fixture {
    test::HeadlessEnv env;
    test::HeadlessEnv::Made made = env.make();
    app::App& app = *made.app;

    // Glyphs A (a box, width 600) and C (a component of A) in the first master.
    explicit Fixture(bool english = true) {
        app.english = english;
        model::Font& font = app.doc().font;
        // The new font may hold these glyphs already: their drawing is set whatever they were.
        font.add_glyph(model::Glyph::make("A", 'A'));
        font.add_glyph(model::Glyph::make("C", 'C'));
        font.reindex();
        model::Layer& a = font.glyph("A")->layers[app.doc().master_id];
        a = {};
        a.width = 600;
        a.contours = {rect_contour(50, 0, 550, 700)};
        model::Layer& c = font.glyph("C")->layers[app.doc().master_id];
        c = {};
        c.components = {{"A", geom::Affine::translate(100, 0), false}};
        app.doc().view = app::View::Board;
        ub::ensure_board(app);
    }
    board::Board& board() { return ub::current_board(app); }
    std::size_t undo() const { return app.doc().undo.size(); }
    std::string last_label() const { return app.doc().undo.empty() ? "" : app.doc().undo.back().label; }
    // One redo step to keep: a step undone.
    void make_redo() {
        ub::add_guide(app, "Repère", "Guide", {0, 900, 0, false});
        ASSERT_TRUE(app.undo_step());
        ASSERT_EQ(app.doc().redo.size(), 1u);
    }
};

TEST(BoardApp, DefaultBoardAndNewBoards) {
    test::HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    app.doc().modified = false;
    ub::ensure_board(app);
    ASSERT_EQ(app.doc().font.boards.size(), 1u);
    EXPECT_EQ(app.doc().font.boards[0].name, "Board 1");
    EXPECT_FALSE(app.doc().modified);
    EXPECT_TRUE(app.doc().undo.empty());
    ub::new_board(app);
    ub::new_board(app);
    EXPECT_EQ(app.doc().font.boards[2].name, "Board 3");
    EXPECT_EQ(app.board.board_index, 2u);
    EXPECT_EQ(app.doc().undo.back().label, "New board");
    EXPECT_TRUE(app.doc().modified);
    // An index left past the end snaps to the last board and empties the selections.
    app.board.board_index = 7;
    app.board.item_selection = {0};
    ub::ensure_board(app);
    EXPECT_EQ(app.board.board_index, 2u);
    EXPECT_TRUE(app.board.item_selection.empty());
    ASSERT_TRUE(app.undo_step());
    EXPECT_EQ(app.doc().font.boards.size(), 2u);
    app.english = false;
    ub::new_board(app);
    EXPECT_EQ(app.doc().font.boards.back().name, "Planche 3");
}

TEST(BoardApp, CommandsThatChangeNothingLeaveTheHistoryAlone) {
    Fixture f;
    f.make_redo();
    const std::size_t before = f.undo();
    auto unchanged = [&](const char* what) {
        EXPECT_EQ(f.undo(), before) << what;
        EXPECT_EQ(f.app.doc().redo.size(), 1u) << what;
    };
    // Guides that place none.
    EXPECT_EQ(ub::apply_guides(f.app, std::nullopt, {}, std::nullopt), 0u);
    EXPECT_EQ(f.app.board.board_message, "No guide placed: they are already there, or no guide is selected.");
    unchanged("guides");
    EXPECT_EQ(ub::apply_guides(f.app, std::nullopt, {{0, 1, 0, false}}, std::string("zz")), 0u);
    EXPECT_EQ(f.app.board.board_message, "Glyph not found: zz");
    unchanged("guides to a missing glyph");
    // A send that finds nothing: no item selected, or a master that does not exist.
    f.app.board.target_name = "A";
    EXPECT_FALSE(ub::send_selection(f.app, {}, std::nullopt));
    EXPECT_EQ(f.app.board.board_message, "Nothing to send");
    f.board().items.push_back(Drawing{"", {{}, {rect_contour(0, 0, 10, 10)}}, false});
    f.app.doc().master_id = "nope";
    EXPECT_FALSE(ub::send_selection(f.app, {0}, std::nullopt));
    EXPECT_EQ(f.app.board.board_message, "Nothing to send");
    f.app.doc().master_id = f.app.doc().font.masters[0].id;
    f.board().items.clear();
    unchanged("send");
    // An empty paste, a rejected text.
    ub::paste_text(f.app, R"({"quillery_clip":1,"contours":[],"components":[]})");
    ub::paste_text(f.app, R"({"quillery_clip":2,"quillery_board":[{"Text":{}}]})");
    ub::paste_text(f.app, "hello");
    unchanged("paste");
    EXPECT_TRUE(f.board().items.empty());
    // A move that moved nothing: the press holds the step, the release drops it.
    f.board().items.push_back(TextLine{"A", "", 1000, 0, 0});
    const std::size_t with_text = f.undo();
    ub::objects_press(f.app, f.board().items, false, std::nullopt, {300, 300}, 4, {0, 0});
    EXPECT_TRUE(std::holds_alternative<ub::DragMove>(f.app.board.drag));
    EXPECT_EQ(f.app.board.item_selection, std::set<std::size_t>{0});
    ub::end_gesture(f.app);
    EXPECT_EQ(f.undo(), with_text);
    EXPECT_EQ(f.app.doc().redo.size(), 1u);
    // A move that moved: one step, labelled by the press.
    ub::objects_press(f.app, f.board().items, false, std::nullopt, {300, 300}, 4, {0, 0});
    std::get<TextLine>(f.board().items[0]).x += 10;
    ub::end_gesture(f.app);
    EXPECT_EQ(f.undo(), with_text + 1);
    EXPECT_EQ(f.last_label(), "Move");
    EXPECT_TRUE(f.app.doc().redo.empty());
}

TEST(BoardApp, PlacingGlyphsPicturesAndStaves) {
    Fixture f;
    EXPECT_TRUE(ub::place_glyph(f.app, "A", {10, 20}));
    EXPECT_EQ(std::get<GlyphCopy>(f.board().items[0]), (GlyphCopy{"A", f.app.doc().master_id, 10, 20, 1, false}));
    EXPECT_EQ(f.app.board.item_selection, std::set<std::size_t>{0});
    EXPECT_EQ(f.last_label(), "Place glyph");
    const std::size_t steps = f.undo();
    EXPECT_FALSE(ub::place_glyph(f.app, "zz9", {0, 0}));
    EXPECT_EQ(f.app.board.board_message, "Glyph not found: zz9");
    f.app.english = false;
    EXPECT_FALSE(ub::place_glyph(f.app, "zz9", {0, 0}));
    EXPECT_EQ(f.app.board.board_message, "Glyphe introuvable\u00a0: zz9");
    f.app.english = true;
    EXPECT_EQ(f.undo(), steps);
    // A 300 × 150 picture placed at (100, 200): 1000 units high, its bottom-left corner on
    // the point, drawn below everything (item 0).
    test::TempDir dir;
    scan::GreyImage grey{300, 150, std::vector<std::uint8_t>(300 * 150, 128)};
    auto png = scan::encode_grey_png(grey);
    ASSERT_TRUE(png);
    test::write_file(dir / "p.png", std::string(png->begin(), png->end()));
    test::write_file(dir / "bad.png", "not an image");
    ub::place_image(f.app, (dir / "p.png").string(), {100, 200});
    ASSERT_EQ(f.board().items.size(), 2u);
    const auto& picture = std::get<board::Picture>(f.board().items[0]);
    EXPECT_DOUBLE_EQ(picture.image.scale, 1000.0 / 150);
    EXPECT_DOUBLE_EQ(picture.image.x, 100);
    EXPECT_DOUBLE_EQ(picture.image.y, 1200);
    EXPECT_EQ(picture.opacity, 0.6);
    EXPECT_FALSE(picture.locked);
    EXPECT_TRUE(std::holds_alternative<GlyphCopy>(f.board().items[1]));
    EXPECT_EQ(f.app.board.item_selection, std::set<std::size_t>{0});
    // BMP pictures are read too.
    test::write_file(dir / "p.bmp", bmp_8x8());
    ub::place_image(f.app, (dir / "p.bmp").string(), {0, 0});
    ASSERT_EQ(f.board().items.size(), 3u) << f.app.board.board_message;
    EXPECT_EQ(std::get<board::Picture>(f.board().items[0]).image.w, 8u);
    f.board().items.erase(f.board().items.begin());
    const std::size_t after_picture = f.undo();
    ub::place_image(f.app, (dir / "bad.png").string(), {0, 0});
    ub::place_image(f.app, (dir / "missing.png").string(), {0, 0});
    EXPECT_EQ(f.app.board.board_message, "Unreadable image");
    EXPECT_EQ(f.undo(), after_picture);
    EXPECT_EQ(f.board().items.size(), 2u);
    // A staff 1500 wide with the master's four heights.
    f.app.board.staff_width = 1500;
    ub::add_staff(f.app, {0, 0});
    const Staff& staff = std::get<Staff>(f.board().items.back());
    EXPECT_EQ(staff, (Staff{0, 0, 1500, f.app.doc().master_id, 800, 700, 500, -200, false}));
    f.app.doc().master_id = "nope";
    ub::add_staff(f.app, {0, 0});
    EXPECT_EQ(f.board().items.size(), 3u);
}

TEST(BoardApp, SnappingTable) {
    Fixture f;
    settings::Settings& s = f.app.settings;
    s.snap = s.snap_metrics = s.snap_guides = true;
    s.snap_grid = false;
    f.board().items = {Staff{0, 0, 1000, "", 800, 700, 500, -200}, model::Guide{0, 0, 45, false},
                       model::Guide{0, 250.1, 0, false}};
    struct Row {
        Point in;
        double t;
        Point out;
    };
    const Row rows[] = {
        {{20000, 498}, 5, {20000, 500}},  // the x-height line
        {{20000, 494}, 5, {20000, 494}},
        {{1003, 250}, 5, {1000, 250.1}},  // the staff's end and a horizontal guide
        {{-30, -30}, 5, {-30, -30}},      // the 45° guide attracts nothing
    };
    for (const Row& r : rows) EXPECT_EQ(ub::snap_point(f.app, false, r.in, r.t), r.out) << r.in.x << ", " << r.in.y;
    EXPECT_EQ(ub::snap_point(f.app, true, {0, 250}, 5), (Point{0, 250})) << "snapping suspended";
    // Two staves 3 and −3 units away: the first visited wins.
    f.board().items = {Staff{0, 3}, Staff{0, -3}};
    EXPECT_EQ(ub::snap_point(f.app, false, {5000, 0}, 5).y, 3);
    // The grid pays a quarter unit.
    s.snap_grid = true;
    s.grid_step = 10;
    f.board().items.clear();
    EXPECT_EQ(ub::snap_point(f.app, false, {21.6, 0}, 2).x, 20);
    EXPECT_EQ(ub::snap_point(f.app, false, {21.8, 0}, 2).x, 21.8);
    f.board().items = {Staff{-899, 0, 1000}};  // its right end at 101
    EXPECT_EQ(ub::snap_point(f.app, false, {100.4, 5000}, 2).x, 101);
    for (double step : {0.0, -5.0}) {
        s.grid_step = step;
        f.board().items.clear();
        EXPECT_EQ(ub::snap_point(f.app, false, {21.6, 0}, 2).x, 21.6) << step;
    }
    s.snap = false;
    f.board().items = {model::Guide{0, 0.1, 0, false}};
    EXPECT_EQ(ub::snap_point(f.app, false, {0, 0}, 5).y, 0);
}

TEST(BoardApp, ObjectsPressAndMarquee) {
    Fixture f;
    model::Layer box;
    box.contours = {rect_contour(0, 0, 100, 100)};
    f.board().items = {Drawing{"a", box, false}, Drawing{"b", box, false}};
    auto items = f.board().items;
    // Scale handles: within 6 points of a corner of the frame, about the opposite corner.
    f.app.board.item_selection = {0};
    const Rect frame{10, 10, 110, 110};
    ub::objects_press(f.app, items, false, frame, {50, 50}, 4, {110 + 6, 110});
    ASSERT_TRUE(std::holds_alternative<ub::DragScale>(f.app.board.drag));
    EXPECT_EQ(std::get<ub::DragScale>(f.app.board.drag).anchor, (Point{0, 100}));
    ub::end_gesture(f.app);
    ub::objects_press(f.app, items, false, frame, {50, 50}, 4, {110 + 6.01, 110});
    EXPECT_FALSE(std::holds_alternative<ub::DragScale>(f.app.board.drag));
    ub::end_gesture(f.app);
    // With one drawing selected, its node wins over the object on top.
    f.app.board.item_selection = {0};
    ub::objects_press(f.app, items, false, std::nullopt, {101, 99}, 4, {0, 0});
    EXPECT_TRUE(std::holds_alternative<ub::DragMoveNodes>(f.app.board.drag));
    EXPECT_EQ(f.app.board.node_selection, (std::set<ub::NodePair>{{0, 2}}));
    ub::end_gesture(f.app);
    // Clicking a selected object keeps a multiple selection; Shift removes it.
    f.app.board.item_selection = {0, 1};
    ub::objects_press(f.app, items, false, std::nullopt, {50, 50}, 4, {0, 0});
    EXPECT_EQ(f.app.board.item_selection, (std::set<std::size_t>{0, 1}));
    ub::end_gesture(f.app);
    ub::objects_press(f.app, items, true, std::nullopt, {50, 50}, 4, {0, 0});
    EXPECT_EQ(f.app.board.item_selection, (std::set<std::size_t>{0}));
    ub::end_gesture(f.app);
    // Empty space: a marquee, nothing changes yet.
    ub::objects_press(f.app, items, false, std::nullopt, {5000, 5000}, 4, {0, 0});
    EXPECT_TRUE(std::holds_alternative<ub::DragMarquee>(f.app.board.drag));
    // Marquees: a locked picture is never caught; a flat line is caught by its centre.
    model::Layer line;
    line.contours = {rect_contour(0, 500, 200, 500)};
    f.board().items = {board::Picture{{10, 10, {}, 0, 10, 1, std::nullopt}, 1, true}, Drawing{"l", line, false}};
    ub::marquee_select(f.app, f.board().items, {-10, -10, 300, 600}, false);
    EXPECT_EQ(f.app.board.item_selection, std::set<std::size_t>{1});
    ub::marquee_select(f.app, f.board().items, {4000, 4000, 4100, 4100}, true);
    EXPECT_EQ(f.app.board.item_selection, std::set<std::size_t>{1}) << "Shift on empty space changes nothing";
    ub::marquee_select(f.app, f.board().items, {4000, 4000, 4100, 4100}, false);
    EXPECT_TRUE(f.app.board.item_selection.empty());
    // The sets of the shell.
    EXPECT_EQ(app::board_item_indices({"+3", "-3", "3.0", "99", "x", "0"}, 4), (std::set<std::size_t>{0, 3}));
    EXPECT_TRUE(app::board_marquee_items(f.app.doc().font, f.board().items, {0, 0, 0, 0}).empty());
    EXPECT_EQ(app::board_all_unlocked(f.board().items), std::set<std::size_t>{1});
}

TEST(BoardApp, DeleteOpenDuplicateAndLock) {
    Fixture f;
    model::Brush brush;
    brush.min = brush.max = 40;
    model::Layer stroke;
    stroke.ink = brush;
    model::Contour open;
    open.nodes = {{0, 0}, {100, 0}};
    stroke.contours = {open};
    f.board().canvas.contours = {rect_contour(0, 0, 1, 1), rect_contour(0, 0, 2, 2), rect_contour(0, 0, 3, 3)};
    f.board().items = {Drawing{"s", stroke, false}, GlyphCopy{"A"}, TextLine{"A"}};
    // Opening a drawing: its open stroke carries the drawing's brush; its nodes are selected.
    ASSERT_TRUE(ub::open_in_free_drawing(f.app, 0));
    EXPECT_EQ(f.last_label(), "Open in the free drawing");
    ASSERT_EQ(f.board().canvas.contours.size(), 4u);
    EXPECT_EQ(f.board().canvas.contours[3].ink, brush);
    EXPECT_EQ(f.board().canvas.ink, brush);
    EXPECT_EQ(f.app.board_edit_view.selected_nodes, (std::set<ub::NodePair>{{3, 0}, {3, 1}}));
    EXPECT_EQ(f.app.board.drawing_tool, ui::editview::Tool::Select);
    EXPECT_FALSE(ub::open_in_free_drawing(f.app, 0)) << "a glyph copy is not opened";
    // A glyph copy with a selected node: Delete makes it a drawing named after the glyph.
    f.app.board.item_selection = {0};
    f.app.board.node_selection = {{0, 0}};
    ub::delete_selection(f.app);
    const auto& d = std::get<Drawing>(f.board().items[0]);
    EXPECT_EQ(d.name, "A");
    ASSERT_EQ(d.layer.contours.size(), 1u);
    EXPECT_EQ(d.layer.contours[0].nodes.size(), 3u);
    EXPECT_EQ(f.last_label(), "Delete nodes");
    EXPECT_EQ(f.app.board.item_selection, std::set<std::size_t>{0});
    // Duplicating twice: the copies of the copies stand 40 right and 40 below.
    f.app.board.item_selection = {1};
    ub::duplicate_selection(f.app);
    ub::duplicate_selection(f.app);
    EXPECT_EQ(f.app.board.item_selection, std::set<std::size_t>{3});
    EXPECT_EQ(std::get<TextLine>(f.board().items[3]).x, 40);
    EXPECT_EQ(std::get<TextLine>(f.board().items[3]).y, -40);
    f.app.board.item_selection.clear();
    const std::size_t steps = f.undo();
    ub::duplicate_selection(f.app);
    EXPECT_EQ(f.undo(), steps);
    // Locks, undone.
    ub::toggle_lock(f.app, 2);
    EXPECT_EQ(f.last_label(), "Lock");
    EXPECT_TRUE(board::item_locked(f.board().items[2]));
    ub::toggle_lock(f.app, 2);
    EXPECT_EQ(f.last_label(), "Unlock");
    f.app.undo_step();
    EXPECT_TRUE(board::item_locked(f.board().items[2]));
    // Objects and paths go together, locked ones included.
    f.app.board.item_selection = {0, 2};
    f.app.board.path_selection = {0, 3};
    ub::delete_selection(f.app);
    EXPECT_EQ(f.board().items.size(), 2u);
    EXPECT_EQ(f.board().canvas.contours.size(), 2u);
    EXPECT_TRUE(f.app.board.item_selection.empty() && f.app.board.path_selection.empty());
}

TEST(BoardApp, SendThroughTheStaffUnderTheSelection) {
    Fixture f;
    f.board().items = {Staff{1000, 100, 1000, "", 800, 350, 250, -100},
                       Drawing{"", {{}, {rect_contour(1000, 100, 1100, 450)}}, false}};
    f.app.board.item_selection = {1};
    const auto staff = ub::staff_under_selection(f.app);
    ASSERT_TRUE(staff);
    ub::open_send_dialog(f.app);
    EXPECT_TRUE(f.app.board.send_open);
    EXPECT_TRUE(f.app.board.send_on_staff);
    f.app.board.target_name = "9bad";
    EXPECT_FALSE(ub::send_selection(f.app, {1}, staff));
    EXPECT_EQ(f.app.board.board_message, ub::invalid_name_text(true));
    f.app.board.target_name = "n";
    ASSERT_TRUE(ub::send_selection(f.app, {1}, staff));
    EXPECT_EQ(f.app.board.board_message, "Sent → n");
    EXPECT_EQ(f.last_label(), "Send to glyph");
    EXPECT_FALSE(f.app.board.send_open);
    const model::Layer& n = f.app.doc().font.glyph("n")->layers.at(f.app.doc().master_id);
    EXPECT_EQ(geom::bbox(n.contours[0].path()), (Rect{0, 0, 200, 700}));
    // A selected staff is never the staff under the selection.
    f.app.board.item_selection = {0, 1};
    EXPECT_FALSE(ub::staff_under_selection(f.app));
    // Guides applied through the staff: counted, then nothing the second time.
    f.board().items.push_back(model::Guide{0, 450, 0, false});
    EXPECT_EQ(ub::apply_guides(f.app, *staff, {model::Guide{0, 450, 0, false}}, std::string("A")), 1u);
    EXPECT_EQ(f.app.board.board_message, "1\u00a0guide placed → A");
    f.app.english = false;
    EXPECT_EQ(ub::apply_guides(f.app, std::nullopt, {model::Guide{0, 450, 0, false}}, std::nullopt), 1u);
    EXPECT_EQ(f.app.board.board_message, "1\u00a0repère global posé");
}

TEST(BoardApp, ClipboardCopyPasteAndCut) {
    Fixture f;
    f.board().items = {TextLine{"A", "", 1000, 0, 0}, model::Guide{0, 5, 0, false}};
    f.app.board.item_selection = {0};
    std::string clipboard;
    auto take = [&](std::string text) {
        clipboard = std::move(text);
        return true;
    };
    ub::copy_selection(f.app, false, take);
    auto read = clip::parse_board_clip(clipboard);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->contours.size(), 1u) << "the text's outline, for a paste in a glyph";
    EXPECT_EQ(read->quillery_board, std::vector<BoardItem>{f.board().items[0]});
    EXPECT_TRUE(clip::parse_clip(clipboard)) << "the glyph clip reader takes a board copy";
    {
        // Pasted in the glyph editor, a board copy gives the objects' outlines: a text line as
        // its glyphs, a glyph copy moved where it stands; staves, guides and pictures nothing.
        f.board().items.push_back(GlyphCopy{"A", f.app.doc().master_id, 1000, 0, 1});
        f.board().items.push_back(Staff{});
        f.board().items.push_back(board::Picture{});
        f.app.board.item_selection = {0, 1, 2, 3, 4};
        std::string all;
        ub::copy_selection(f.app, false, [&](std::string text) {
            all = std::move(text);
            return true;
        });
        const clip::PasteRequest pasted = clip::classify_paste(all);
        ASSERT_EQ(pasted.kind, clip::PasteKind::Clip);
        model::Layer layer;
        clip::paste_into_layer(layer, pasted.clip);
        ASSERT_EQ(layer.contours.size(), 2u);
        EXPECT_EQ(geom::bbox(layer.contours[0].path()), (Rect{50, 0, 550, 700}));
        EXPECT_EQ(geom::bbox(layer.contours[1].path()), (Rect{1050, 0, 1550, 700}));
        f.board().items.resize(2);
        f.app.board.item_selection = {0};
    }
    // Two pastes of a line still on the board: each at (+20, −20) from it.
    ub::paste_text(f.app, clipboard);
    ub::paste_text(f.app, clipboard + "\n");
    ASSERT_EQ(f.board().items.size(), 4u);
    for (std::size_t i : {2u, 3u}) EXPECT_EQ(std::get<TextLine>(f.board().items[i]), (TextLine{"A", "", 1000, 20, -20}));
    EXPECT_EQ(f.last_label(), "Paste");
    EXPECT_EQ(f.app.board.item_selection, std::set<std::size_t>{3});
    ub::paste_text(f.app, clipboard + "x");
    EXPECT_EQ(f.board().items.size(), 4u) << "trailing characters";
    // A board clip whose drawing's name holds "<svg" is pasted as a clip.
    f.board().items = {Drawing{"icon <svg> copy", {{}, {rect_contour(0, 0, 10, 10)}}, false}};
    f.app.board.item_selection = {0};
    ub::copy_selection(f.app, false, take);
    ub::paste_text(f.app, clipboard);
    ASSERT_EQ(f.board().items.size(), 2u);
    EXPECT_EQ(std::get<Drawing>(f.board().items[1]).name, "icon <svg> copy");
    // A glyph clip: one "Pasted" drawing, components decomposed in the current master.
    const std::string glyph_clip =
        clip::write_clip({}, {{"A", geom::Affine::translate(10, 0), false}});
    ub::paste_text(f.app, glyph_clip);
    const auto& pasted = std::get<Drawing>(f.board().items.back());
    EXPECT_EQ(pasted.name, "Pasted");
    EXPECT_TRUE(pasted.layer.components.empty());
    EXPECT_EQ(geom::bbox(pasted.layer.contours[0].path()), (Rect{60, 0, 560, 700}));
    // The array forms.
    const std::size_t count = f.board().items.size();
    ub::paste_text(f.app, "[1]");
    EXPECT_EQ(f.board().items.size(), count);
    ub::paste_text(f.app, R"([1,[],[],[{"Text":{"text":"Z"}}]])");
    EXPECT_EQ(std::get<TextLine>(f.board().items.back()).text, "Z");
    // Cut deletes only when the clipboard took the text; undo brings the object back.
    f.app.board.item_selection = {0};
    const std::size_t before = f.board().items.size();
    ub::copy_selection(f.app, true, [](std::string) { return false; });
    EXPECT_EQ(f.board().items.size(), before);
    ub::copy_selection(f.app, true, take);
    EXPECT_EQ(f.board().items.size(), before - 1);
    f.app.undo_step();
    EXPECT_EQ(f.board().items.size(), before);
    // Nothing selected: the clipboard keeps its text.
    f.app.board.item_selection.clear();
    clipboard = "kept";
    ub::copy_selection(f.app, false, take);
    EXPECT_EQ(clipboard, "kept");
    // Free-drawing contours travel as one unnamed drawing; an open brushless one takes the
    // free drawing's brush in both places.
    model::Brush brush;
    f.board().canvas.ink = brush;
    model::Contour open;
    open.nodes = {{0, 0}, {10, 0}};
    f.board().canvas.contours = {open};
    f.app.board.path_selection = {0};
    ub::copy_selection(f.app, false, take);
    read = clip::parse_board_clip(clipboard);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->quillery_board.size(), 1u);
    EXPECT_EQ(std::get<Drawing>(read->quillery_board[0]).layer.contours[0].ink, brush);
    EXPECT_EQ(read->contours[0].ink, brush);
}

TEST(BoardApp, FreeDrawingContoursAndTheScaleMemory) {
    Fixture f;
    model::Brush brush;
    brush.min = 10;
    brush.max = 30;
    model::Contour stroke;
    stroke.nodes = {{0, 0}, {100, 0}};
    f.board().canvas.ink = brush;
    f.board().canvas.contours = {stroke, rect_contour(200, 0, 300, 100)};
    // An open inked stroke is hit up to t + half its full width; a closed contour inside.
    EXPECT_EQ(ub::canvas_contour_at(f.app, {50, 4 + 15}, 4), 0u);
    EXPECT_EQ(ub::canvas_contour_at(f.app, {50, 4 + 15.5}, 4), std::nullopt);
    EXPECT_EQ(ub::canvas_contour_at(f.app, {250, 50}, 4), 1u);
    EXPECT_EQ(ub::contour_bounds(f.board().canvas, 0), (Rect{-15, -15, 115, 15}));
    EXPECT_EQ(ub::contour_bounds(f.board().canvas, 1), (Rect{200, 0, 300, 100}));
    EXPECT_FALSE(ub::contour_bounds(f.board().canvas, 2));
    // Moving and scaling the selected contours; indices past the end are skipped.
    ub::move_canvas_contours(f.app, {1, 7}, 10, -5);
    EXPECT_EQ(geom::bbox(f.board().canvas.contours[1].path()), (Rect{210, -5, 310, 95}));
    ub::scale_canvas_contours(f.app, {1}, {210, -5}, 2);
    EXPECT_EQ(geom::bbox(f.board().canvas.contours[1].path()), (Rect{210, -5, 410, 195}));
    EXPECT_EQ(f.board().canvas.contours[0], stroke);
    // The scale gesture's memory: absent between gestures, taken once.
    EXPECT_FALSE(ub::get_scale_prev(f.app.board, "board-canvas"));
    ub::set_scale_prev(f.app.board, "board-canvas", 1.5);
    EXPECT_EQ(ub::get_scale_prev(f.app.board, "board-canvas"), 1.5);
    EXPECT_FALSE(ub::get_scale_prev(f.app.board, "other"));
    EXPECT_EQ(ub::take_scale_prev(f.app.board, "board-canvas"), 1.5);
    EXPECT_FALSE(ub::take_scale_prev(f.app.board, "board-canvas"));
    // Single editable objects and drawing access.
    f.board().items = {Drawing{"d", {}, false}, GlyphCopy{"A"}, TextLine{"A"}};
    for (auto [selection, editable] : {std::pair{std::set<std::size_t>{0}, true}, {{1}, true}, {{2}, false},
                                       {{0, 1}, false}, {{9}, false}}) {
        f.app.board.item_selection = selection;
        EXPECT_EQ(ub::single_editable_selected(f.app), editable);
    }
    EXPECT_TRUE(ub::drawing_layer(f.app, 0));
    EXPECT_FALSE(ub::drawing_layer(f.app, 1)) << "a glyph copy is made a drawing first";
    // The objects list: Shift adds and removes; the free-drawing selection stays.
    f.app.board.path_selection = {1};
    ub::select_listed_item(f.app, 1, false);
    ub::select_listed_item(f.app, 2, true);
    EXPECT_EQ(f.app.board.item_selection, (std::set<std::size_t>{1, 2}));
    ub::select_listed_item(f.app, 1, true);
    EXPECT_EQ(f.app.board.item_selection, std::set<std::size_t>{2});
    EXPECT_EQ(f.app.board.path_selection, std::set<std::size_t>{1});
    // Texts and rectangles are appended as one step each, the selection untouched.
    const std::size_t steps = f.undo();
    ub::add_text(f.app, "Texte", "Text", "Hi", "m01", 500, 1, 2);
    ub::add_rectangle(f.app, "Rectangle", "Rectangle", rect_contour(0, 0, 5, 5));
    EXPECT_EQ(f.undo(), steps + 2);
    EXPECT_EQ(std::get<TextLine>(f.board().items[3]), (TextLine{"Hi", "m01", 500, 1, 2, false}));
    EXPECT_EQ(std::get<Drawing>(f.board().items[4]).name, "Rectangle");
    EXPECT_EQ(f.app.board.item_selection, std::set<std::size_t>{2});
    // Another board: selections emptied, a fit asked.
    ub::new_board(f.app);
    ub::choose_board(f.app, 0);
    EXPECT_EQ(f.app.board.board_index, 0u);
    EXPECT_TRUE(f.app.board.item_selection.empty() && f.app.board.path_selection.empty());
    EXPECT_TRUE(f.app.board.fit_request);
}

TEST(BoardApp, SvgImport) {
    Fixture f;
    f.app.board.view_centre = {1000, 500};
    const char* three =
        "<svg xmlns='http://www.w3.org/2000/svg'><rect x='0' y='0' width='10' height='10'/>"
        "<rect x='20' y='0' width='10' height='10'/><rect x='40' y='0' width='10' height='10'/></svg>";
    ub::paste_text(f.app, three);
    ASSERT_EQ(f.board().items.size(), 1u);
    EXPECT_EQ(f.app.board.board_message, "clipboard: 3\u00a0contours placed at the view centre, 1 unit = 1 unit");
    EXPECT_EQ(f.app.status, f.app.board.board_message);
    const auto& d = std::get<Drawing>(f.board().items[0]);
    EXPECT_EQ(d.name, "SVG");
    const Point c = geom::bbox(d.layer.outline()).center();
    EXPECT_NEAR(c.x, 1000, 0.5);
    EXPECT_NEAR(c.y, 500, 0.5);
    EXPECT_EQ(f.last_label(), "Import SVG");
    test::TempDir dir;
    test::write_file(dir / "logo.svg.svg", three);
    EXPECT_TRUE(ub::import_svg_file(f.app, (dir / "logo.svg.svg").string()));
    EXPECT_EQ(std::get<Drawing>(f.board().items.back()).name, "logo");
    const std::size_t steps = f.undo();
    EXPECT_FALSE(ub::import_svg(f.app, "<svg><text>hi</text></svg>", "t.svg"));
    EXPECT_EQ(f.app.board.board_message.rfind("t.svg: no contour in this SVG (ignored: ", 0), 0u)
        << f.app.board.board_message;
    EXPECT_FALSE(ub::import_svg(f.app, "<html><body/></html>", "x.svg"));
    EXPECT_EQ(f.app.board.board_message.rfind("SVG: ", 0), 0u) << f.app.board.board_message;
    EXPECT_FALSE(ub::import_svg_file(f.app, (dir / "missing.svg").string()));
    EXPECT_EQ(f.undo(), steps);
}

}  // namespace
}  // namespace quillery
