// The Board view without a window: fitting, the canvas gestures frame by frame, the free
// drawing lent to the glyph editor around a frame, the scenario lines, the export files
// and the image copy handed to the clipboard program.
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "app/ui/board/commands.h"
#include "app_test_util.h"
#include "core/board/board.h"
#include "core/files/files.h"
#include "core/model/glyph.h"
#include "core/planche/planche.h"
#include "support/headless_ui.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace ub = ui::board;
using board::Drawing;
using board::TextLine;
using geom::Point;

struct BoardViewFixture {
    test::HeadlessEnv env;
    test::HeadlessEnv::Made made = env.make();
    app::App& app = *made.app;

    BoardViewFixture() {
        app.english = true;
        app.doc().view = app::View::Board;
        ub::ensure_board(app);
        app.settings.snap = false;
    }
    board::Board& board() { return ub::current_board(app); }
    void run(std::initializer_list<std::string> words) { ub::scenario(app, std::vector<std::string>(words)); }
};

// One frame of pointer input at a board point, with the mapping zoom 1 and origin (0, 0).
ub::CanvasInput at(BoardViewFixture& f, Point p) {
    f.app.board.zoom = 1.f;
    f.app.board.pointer = p;
    ub::CanvasInput in;
    in.hovered = true;
    in.pointer_screen = ImVec2(static_cast<float>(p.x), static_cast<float>(-p.y));
    return in;
}

void frame(BoardViewFixture& f, ub::CanvasInput in) {
    const std::vector<ub::BoardItem> items = f.board().items;
    ub::canvas_input(f.app, in, items, std::nullopt);
}

TEST(BoardView, FitOfEmptyAndTinyBoardsStaysInRange) {
    BoardViewFixture f;
    ub::BoardView& v = f.app.board;
    // The empty board's rectangle (-100, -300)..(1100, 900) widened by 8 % of 1200 on each side.
    ub::fit(v, f.app.doc().font, f.board(), ImVec2(1440.f + 48.f, 1440.f + 48.f));
    EXPECT_NEAR(v.zoom, 1440.0 / (1200.0 * 1.16), 1e-4);
    EXPECT_NEAR(v.pan.x, 744.f - v.zoom * 500.f, 1e-3);
    EXPECT_NEAR(v.pan.y, 744.f + v.zoom * 300.f, 1e-3);
    // A point-sized drawing is fitted as a 100-unit extent, never at the largest zoom.
    model::Layer dot;
    dot.contours.push_back(edit::rect(10, 10, 10.5, 10.5));
    f.board().items.push_back(Drawing{"dot", dot, false});
    ub::fit(v, f.app.doc().font, f.board(), ImVec2(1000.f, 800.f));
    EXPECT_NEAR(v.zoom, (800.0 - 48.0) / 116.0, 1e-3);
    // A canvas too small for the margins still gives a zoom within range.
    ub::fit(v, f.app.doc().font, f.board(), ImVec2(10.f, 10.f));
    EXPECT_EQ(v.zoom, 0.02f);
}

TEST(BoardView, MoveScaleAndGuideGesturesLeaveOneStepEach) {
    BoardViewFixture f;
    f.run({"rect", "0", "0", "100", "100"});
    f.run({"text", "Ha"});
    ub::BoardView& v = f.app.board;
    const std::size_t before = f.app.doc().undo.size();

    // A press on the rectangle and a drag of 50 units right with Shift held: one axis only.
    v.item_selection = {0};
    auto in = at(f, {50, 50});
    in.pressed = in.held = true;
    frame(f, in);
    for (Point p : {Point{80, 60}, Point{100, 55}}) {
        auto drag = at(f, p);
        drag.held = drag.shift = true;
        frame(f, drag);
    }
    auto up = at(f, {100, 55});
    up.released = true;
    frame(f, up);
    const auto& moved = std::get<Drawing>(f.board().items[0]).layer.contours[0].nodes;
    EXPECT_DOUBLE_EQ(moved[0].x, 50.0);
    EXPECT_DOUBLE_EQ(moved[0].y, 0.0);
    EXPECT_EQ(f.app.doc().undo.size(), before + 1);
    EXPECT_EQ(f.app.doc().undo.back().label, "Move");

    // A press and release in the dead zone on empty board empties the selections, no step.
    auto click = at(f, {-500, -500});
    click.pressed = click.held = true;
    frame(f, click);
    auto release = at(f, {-500, -500});
    release.released = true;
    frame(f, release);
    EXPECT_TRUE(v.item_selection.empty());
    EXPECT_EQ(f.app.doc().undo.size(), before + 1);

    // Scale out to twice the distance and back: the text comes back to its size, one step.
    v.item_selection = {1};
    const double size = std::get<TextLine>(f.board().items[1]).size;
    v.drag = ub::DragScale{100.0, Point{0, 0}};
    v.press_point = Point{100, 0};
    ub::checkpoint_label(f.app, "Mettre à l'échelle", "Scale");
    for (Point p : {Point{200, 0}, Point{50, 0}, Point{100, 0}}) {
        auto drag = at(f, p);
        drag.held = true;
        frame(f, drag);
    }
    EXPECT_NEAR(std::get<TextLine>(f.board().items[1]).size, size, 1e-9);
    // Scaled down hard, a text stops at size 1.
    auto tiny = at(f, {0.0001, 0});
    tiny.held = true;
    frame(f, tiny);
    EXPECT_EQ(std::get<TextLine>(f.board().items[1]).size, 1.0);
    auto end = at(f, {0.0001, 0});
    end.released = true;
    frame(f, end);
    EXPECT_EQ(f.app.doc().undo.size(), before + 2);
    EXPECT_FALSE(ub::get_scale_prev(v, "board-canvas"));

    // A vertical guide placed with Alt follows the pointer in x only.
    v.board_tool = ub::BoardTool::Guide;
    auto place = at(f, {300, 40});
    place.pressed = place.held = place.alt = true;
    frame(f, place);
    auto follow = at(f, {340, 400});
    follow.held = true;
    frame(f, follow);
    const auto& guide = std::get<model::Guide>(f.board().items.back());
    EXPECT_EQ(guide.angle, 90.0);
    EXPECT_EQ(guide.x, 340.0);
    EXPECT_EQ(guide.y, 40.0);
}

TEST(BoardView, FreeDrawingIsMountedForOneFrameOnly) {
    BoardViewFixture f;
    const std::size_t glyphs = f.app.doc().font.glyphs.size();
    // Without a drawing tool nothing is mounted.
    ub::mount_for_frame(f.app);
    EXPECT_FALSE(f.app.board_mounted);
    f.run({"etool", "pen"});
    ub::mount_for_frame(f.app);
    ASSERT_TRUE(f.app.board_mounted);
    ASSERT_EQ(f.app.doc().font.glyphs.size(), glyphs + 1);
    EXPECT_EQ(f.app.doc().edit_view.edit_line, std::vector<std::string>{f.app.board_mounted->second});
    EXPECT_EQ(f.app.doc().edit_view.tool, ui::editview::Tool::Pen);
    // What the editor draws on the mounted glyph goes back to the board's free drawing.
    f.app.doc().font.glyphs.back().layers.begin()->second.contours.push_back(edit::rect(0, 0, 10, 10));
    // The editor chose Text meanwhile: after the frame the board has its own Text tool.
    f.app.doc().edit_view.tool = ui::editview::Tool::Text;
    ub::unmount_after_frame(f.app);
    board::unmount_all(f.app.doc().font);
    EXPECT_EQ(f.app.doc().font.glyphs.size(), glyphs);
    EXPECT_EQ(f.board().canvas.contours.size(), 1u);
    EXPECT_FALSE(f.app.board.drawing_tool);
    EXPECT_EQ(f.app.board.board_tool, ub::BoardTool::Text);
    EXPECT_FALSE(f.app.doc().edit_view.board_mode);
    // Another view mounts nothing, whatever tool is chosen.
    f.run({"etool", "brush"});
    f.app.doc().view = app::View::Edit;
    ub::mount_for_frame(f.app);
    EXPECT_FALSE(f.app.board_mounted);
    EXPECT_EQ(f.app.doc().font.glyphs.size(), glyphs);
}

// The canvas keeps each text line's placed glyphs between frames: an edit of the line itself
// (no new revision) and a kerning change (a new revision) must both reach the painting, which
// must equal the painting made with nothing kept.
TEST(BoardView, KeptTextLinesFollowTheLineAndTheFont) {
    BoardViewFixture f;
    model::Font font;
    for (auto [name, code] : {std::pair{"A", 0x41u}, {"V", 0x56u}}) {
        model::Glyph g = model::Glyph::make(name, code);
        model::Layer& layer = g.layers[font.masters.front().id];
        layer.width = 600;
        layer.contours = {edit::rect(50, 0, 500, 700)};
        font.add_glyph(std::move(g));
    }
    font.reindex();
    f.app.install_font(std::move(font), std::nullopt);
    f.app.doc().view = app::View::Board;
    ub::ensure_board(f.app);
    const std::string master = f.app.doc().master_id;
    f.board().items = {TextLine{"AV", master, 1000.0, 0.0, 0.0, false}};
    test::HeadlessUi ui;
    // The vertices of one painting of the canvas, at zoom 0.1 with the origin at (100, 300).
    auto painted = [&] {
        std::vector<std::pair<float, float>> out;
        f.app.board.zoom = 0.1f;
        ui.frame([&] {
            ImDrawList* dl = ImGui::GetWindowDrawList();
            const int first = dl->VtxBuffer.Size;
            ub::paint(f.app, dl, ub::Mapping{ImVec2(100.f, 300.f), 0.1f}, ImVec2(0.f, 0.f), ImVec2(800.f, 600.f));
            for (int i = first; i < dl->VtxBuffer.Size; ++i) out.emplace_back(dl->VtxBuffer[i].pos.x, dl->VtxBuffer[i].pos.y);
        });
        return out;
    };
    auto unkept = [&] {
        f.app.board.placed_lines.reset();
        return painted();
    };
    const auto first = painted();
    ASSERT_EQ(painted(), first);
    std::get<TextLine>(f.board().items[0]).text = "AVA";
    const auto longer = painted();
    EXPECT_NE(longer, first);
    EXPECT_EQ(longer, unkept());
    f.app.doc().font.masters.front().kerning["A"]["V"] = -200.0;
    f.app.touch();
    const auto kerned = painted();
    EXPECT_NE(kerned, longer);
    EXPECT_EQ(kerned, unkept());
    // Fewer items than kept lines: nothing kept is painted for an item that is gone.
    f.board().items.clear();
    EXPECT_EQ(painted(), unkept());
}

// Glyphs whose one closed contour winds round itself (a circle of 6,000 nodes turning 19
// times: its whole mesh took the tessellator over a minute) are drawn as the font view's cells
// draw them: each by the cells' thinned stand-in, a few built a frame, the others left for the
// frames the view asks for. The whole mesh is never made.
TEST(BoardView, WindingGlyphsAreDrawnThroughTheCellsStandIns) {
    BoardViewFixture f;
    model::Font font;
    const std::string master = font.masters.front().id;
    constexpr int copies = 6;
    for (int k = 0; k < copies; ++k) {
        model::Glyph g = model::Glyph::make("winding" + std::to_string(k), 0xE000u + static_cast<std::uint32_t>(k));
        model::Layer& layer = g.layers[master];
        layer.width = 1000;
        model::Contour c;
        c.closed = true;
        constexpr int nodes = 6000;
        for (int i = 0; i < nodes; ++i) {
            const double t = 2.0 * 3.141592653589793 * 19.0 * i / nodes;
            c.nodes.push_back(model::Node{500 + (400 - k) * std::cos(t), 350 + 400 * std::sin(t), model::NodeKind::Line});
        }
        layer.contours.push_back(std::move(c));
        font.add_glyph(std::move(g));
    }
    font.reindex();
    f.app.install_font(std::move(font), std::nullopt);
    f.app.doc().view = app::View::Board;
    ub::ensure_board(f.app);
    for (int k = 0; k < copies; ++k)
        f.board().items.push_back(board::GlyphCopy{"winding" + std::to_string(k), master, 1000.0 * k, 0.0, 1.0, false});
    // The first glyph again, in a text line.
    f.board().items.push_back(TextLine{"\uE000", master, 1000.0, 0.0, -1000.0, false});
    f.app.touch();
    test::HeadlessUi ui;
    auto painted = [&] {
        std::size_t vertices = 0;
        ui.frame([&] {
            ImDrawList* dl = ImGui::GetWindowDrawList();
            const int first = dl->VtxBuffer.Size;
            ub::paint(f.app, dl, ub::Mapping{ImVec2(100.f, 300.f), 0.1f}, ImVec2(0.f, 0.f), ImVec2(800.f, 600.f));
            vertices = static_cast<std::size_t>(dl->VtxBuffer.Size - first);
        });
        return vertices;
    };
    // Each frame builds a few meshes at most: the six glyphs take more than one frame.
    std::size_t vertices = painted();
    EXPECT_TRUE(f.app.board.meshes_pending);
    int frames = 1;
    while (f.app.board.meshes_pending && frames < copies + 1) {
        vertices = painted();
        ++frames;
    }
    EXPECT_FALSE(f.app.board.meshes_pending);
    EXPECT_GT(frames, 1);
    EXPECT_LE(frames, copies);
    ui::draw::GlyphMeshCache& meshes = f.app.glyph_meshes;
    for (int k = 0; k < copies; ++k) {
        SCOPED_TRACE(k);
        const auto glyph = f.app.doc().font.glyph_index("winding" + std::to_string(k));
        ASSERT_TRUE(glyph);
        EXPECT_TRUE(meshes.stand_in(*glyph, master));
        EXPECT_FALSE(meshes.holds(f.app.revision, *glyph, master));
    }
    // Seven glyphs drawn, each within the cells' budget (its whole mesh has some 114,000 vertices).
    EXPECT_GT(vertices, 0u);
    EXPECT_LE(vertices, (copies + 1) * (ui::draw::GlyphMeshCache::cell_point_budget + 64));
}

TEST(BoardView, ScenarioLines) {
    BoardViewFixture f;
    ub::BoardView& v = f.app.board;
    f.run({"rect", "0", "0", "100"});
    EXPECT_TRUE(f.board().items.empty());
    f.run({"rect", "100", "100", "0", "0"});
    f.run({"rect", "0", "0", "100", "100"});
    EXPECT_EQ(f.board().items[0], f.board().items[1]);
    f.run({"guide", "v", "120"});
    const auto& vertical = std::get<model::Guide>(f.board().items[2]);
    EXPECT_EQ(vertical.x, 120.0);
    EXPECT_EQ(vertical.angle, 90.0);
    f.run({"guide", "120"});
    EXPECT_EQ(std::get<model::Guide>(f.board().items[3]).y, 0.0);
    f.run({"select", "0", "99", "x", "+1"});
    EXPECT_EQ(v.item_selection, (std::set<std::size_t>{0, 1}));
    f.run({"tool", "TEXT"});
    EXPECT_EQ(v.board_tool, ub::BoardTool::Text);
    f.run({"tool", "guide"});
    EXPECT_EQ(v.board_tool, ub::BoardTool::Text);
    f.run({"etool"});
    EXPECT_EQ(v.board_tool, ub::BoardTool::Objects);
    EXPECT_EQ(v.item_selection.size(), 2u);
    f.run({"new", "Sketch", "pad"});
    EXPECT_EQ(f.board().name, "Sketch pad");
    f.run({"new"});
    EXPECT_EQ(f.board().name, "Board 3");
    // "dissolve -3" opens item 0 of the current board.
    f.run({"rect", "0", "0", "10", "10"});
    f.run({"dissolve", "-3"});
    EXPECT_TRUE(f.board().items.empty());
    EXPECT_EQ(f.board().canvas.contours.size(), 1u);
    EXPECT_EQ(ub::canvas_line(f.app),
              "planche Board 3 : 0 objet(s), dessin libre 1 contour(s) · choisis 0 objet(s), 0 tracé(s) · premier "
              "tracé x 0 y 0\n");
}

TEST(BoardView, ExportFilesAndMessages) {
    BoardViewFixture f;
    test::TempDir dir;
    f.run({"rect", "0", "0", "1000", "500"});
    f.run({"text", "AB"});
    for (const char* format : {"pdf", "svg", "png"}) {
        const auto path = dir / (std::string("board.") + format);
        f.run({"export", format, path.string()});
        ASSERT_TRUE(std::filesystem::exists(path)) << format;
        EXPECT_TRUE(f.app.board.export_message.ends_with(" KB")) << f.app.board.export_message;
        EXPECT_EQ(f.app.status, f.app.board.export_message);
    }
    EXPECT_TRUE(files::read_bytes(dir / "board.pdf")->starts_with("%PDF-"));
    EXPECT_TRUE(files::read_bytes(dir / "board.png")->starts_with("\x89PNG"));
    EXPECT_EQ(ub::written_message(true, "png", 1, false), "PNG written · 1 KB");
    EXPECT_EQ(ub::written_message(true, "pdf", 1025, true), "PDF of the selection written · 2 KB");
    EXPECT_EQ(ub::export_file_name("Ideas/old: new", true, "png"), "Ideas-old- new-selection.png");
    EXPECT_EQ(ub::export_file_name("Ideas/old: new", false, "pdf"), "Ideas-old- new.pdf");

    // No selection: no file, false.
    f.app.board.item_selection.clear();
    EXPECT_FALSE(ub::export_selection_file(f.app, "png", (dir / "none.png").string()));
    EXPECT_FALSE(std::filesystem::exists(dir / "none.png"));

    // A write that fails keeps the file that was there and names the path.
    f.app.board.item_selection = {0};
    const auto kept = dir / "kept.svg";
    test::write_file(kept, "old");
    ::chmod(dir.path().c_str(), 0500);
    const bool written = ub::export_selection_file(f.app, "svg", kept.string());
    ::chmod(dir.path().c_str(), 0700);
    if (::geteuid() != 0) {
        EXPECT_FALSE(written);
        EXPECT_EQ(f.app.board.export_message, "Write failed: " + kept.string());
        EXPECT_EQ(*files::read_bytes(kept), "old");
    }
}

TEST(BoardView, APictureBeyondMemoryIsRefusedAndNothingIsWritten) {
    BoardViewFixture f;
    test::TempDir dir;
    // Two metres of board at 2400 dpi: far above 100 million pixels.
    f.run({"rect", "0", "0", "20000", "20000"});
    f.app.board.export_dpi = 2400.0;
    const auto path = dir / "huge.png";
    f.run({"export", "png", path.string()});
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(f.app.board.export_message, "image too large: lower the resolution");
}

TEST(BoardView, SelectionResolutionKeepsTheLongSideAtLeast1600Pixels) {
    poster::Poster p;
    const auto dpi = [&](double w, double h, double chosen) {
        p.width = w;
        p.height = h;
        return ub::selection_dpi(p, chosen);
    };
    EXPECT_DOUBLE_EQ(dpi(320, 120, 300), 300.0);
    EXPECT_NEAR(dpi(21, 21, 300), 40640.0 / 21.0, 1e-9);
    EXPECT_DOUBLE_EQ(dpi(10, 10, 300), 2400.0);
    EXPECT_DOUBLE_EQ(dpi(0, 0, 9000), 2400.0);
}

// A stand-in clipboard program on PATH: it records its words and keeps what it was given.
void fake_program(const std::filesystem::path& dir, const std::string& name, int status) {
    const auto path = dir / name;
    test::write_file(path, "#!/bin/sh\necho \"$@\" > \"" + (dir / "argv.txt").string() + "\"\n/bin/cat > \"" +
                               (dir / "given.png").string() + "\"\nexit " + std::to_string(status) + "\n");
    ::chmod(path.c_str(), 0755);
}

TEST(BoardView, ImageCopyIsClaimedOnlyWhenTheClipboardProgramTookIt) {
    BoardViewFixture f;
    test::TempDir dir;
    f.run({"rect", "0", "0", "200", "100"});
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    const char* old_display = std::getenv("DISPLAY");
    const std::string display = old_display ? old_display : "";
    const char* old_wayland = std::getenv("WAYLAND_DISPLAY");
    const std::string wayland = old_wayland ? old_wayland : "";
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("DISPLAY", ":99", 1);

    // No program: nothing is said to be copied.
    ::setenv("PATH", dir.path().c_str(), 1);
    ub::copy_selection_as(f.app, "png");
    EXPECT_TRUE(f.app.board.export_message.starts_with("Nothing was copied")) << f.app.board.export_message;

    // A program that fails: the same.
    fake_program(dir.path(), "xclip", 1);
    ub::copy_selection_as(f.app, "png");
    EXPECT_TRUE(f.app.board.export_message.starts_with("Nothing was copied")) << f.app.board.export_message;

    // A program that takes it: its words, and a PNG whose long side has 1600 pixels at least.
    fake_program(dir.path(), "xclip", 0);
    ub::copy_selection_as(f.app, "png");
    ::setenv("PATH", old_path.c_str(), 1);
    if (old_display) ::setenv("DISPLAY", display.c_str(), 1);
    else ::unsetenv("DISPLAY");
    if (old_wayland) ::setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
    EXPECT_TRUE(f.app.board.export_message.starts_with("Image of the selection copied, ")) << f.app.board.export_message;
    EXPECT_EQ(*files::read_text(dir / "argv.txt"), "-selection clipboard -t image/png -i\n");
    const auto png = files::read_bytes(dir / "given.png");
    ASSERT_TRUE(png && png->size() > 24);
    auto be = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>((*png)[i])) << 24 |
               static_cast<std::uint32_t>(static_cast<unsigned char>((*png)[i + 1])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>((*png)[i + 2])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>((*png)[i + 3]));
    };
    EXPECT_GE(std::max(be(16), be(20)), 1600u);
}

}  // namespace
}  // namespace quillery
