// The Board view's frame: the tool rail, the objects canvas with its navigation, pointer
// gestures, keys and clipboard keys, and the free drawing lent to the glyph editor while a
// drawing tool is chosen. Painting is in board_paint.cpp.
#include <algorithm>
#include <cmath>

#include <GLFW/glfw3.h>
#include <fmt/format.h>
#include <imgui.h>

#include "app/app/app.h"
#include "app/app/board.h"
#include "app/app/frame_parts.h"
#include "app/lang/lang.h"
#include "app/ui/board/cursor.h"
#include "app/ui/common/common.h"
#include "app/ui/icons/icons.h"
#include "core/edit/edit.h"
#include "core/planche/planche.h"

namespace quillery::ui::board {

namespace {

using quillery::board::Drawing;
using quillery::board::GlyphCopy;
using quillery::board::Picture;
using quillery::board::TextLine;

// In screen pixels; view gives the canvas what remains to the right.
constexpr float rail_width = 40.f;
// Zoom is screen pixels per board unit: at 0.02 a length of 1000 units covers 20 pixels, and at
// the upper limit one unit covers 40.
constexpr float min_zoom = 0.02f;
constexpr float max_zoom = 40.f;

// The shortcut is the text shown in the tooltip and a part of the button's identifier. The key
// presses themselves are handled in keys_and_clipboard, so changing a letter means changing both
// places.
struct BoardRow {
    std::string_view shortcut;
    std::string_view french;
    std::string_view english;
    BoardTool tool;
    icons::Icon icon;
};

// The order here is the order on the rail. rail adds 6 to the number of drawing tools when it
// shares out its height, which matches the six rows here; a new row changes that sum.
constexpr BoardRow board_rows[] = {
    {"V V", "Objets (V deux fois depuis un outil de tracé)", "Objects (V twice from a drawing tool)", BoardTool::Objects,
     static_cast<icons::Icon>(0)},
    {"T", "Texte", "Text", BoardTool::Text, icons::Icon::Text},
    {"M", "Portée", "Staff", BoardTool::Staff, icons::Icon::Ruler},
    {"G", "Repère (Alt\u00a0: vertical)", "Guide (Alt: vertical)", BoardTool::Guide, icons::Icon::BoardGuide},
    {"H", "Main", "Hand", BoardTool::Hand, icons::Icon::Hand},
    {"Z", "Zoom (Alt\u00a0: réduire)", "Zoom (Alt: out)", BoardTool::Zoom, icons::Icon::Zoom},
};

float clamp_zoom(float z) {
    // Tested first because std::clamp lets a NaN through, and one would then spread to the pan and
    // every mapped point.
    if (!std::isfinite(z)) return min_zoom;
    return std::clamp(z, min_zoom, max_zoom);
}

// The pointer keeps the board point under it while the zoom changes.
void zoom_about(BoardView& view, ImVec2 canvas_min, ImVec2 pointer, float new_zoom) {
    const float old_zoom = view.zoom;
    // Clamped before the pan is computed; otherwise the board would slide under the pointer once
    // the zoom had reached its limit.
    new_zoom = clamp_zoom(new_zoom);
    const ImVec2 p(pointer.x - canvas_min.x, pointer.y - canvas_min.y);
    // With the pointer at 300, a pan of 100 and a zoom going from 1 to 2, the pan becomes 300 -
    // 200 * 2 = -100. The board point under the pointer is 200 before, (300 - 100) / 1, and after,
    // (300 + 100) / 2.
    view.pan = ImVec2(p.x - (p.x - view.pan.x) * new_zoom / old_zoom, p.y - (p.y - view.pan.y) * new_zoom / old_zoom);
    view.zoom = new_zoom;
}

void empty_selections(BoardView& view) {
    view.item_selection.clear();
    view.path_selection.clear();
    // Nodes are named by contour and node within the selected object, so they mean nothing once
    // that object is no longer selected.
    view.node_selection.clear();
}

// The item moved by the scaling k about the anchor.
void scale_item(BoardItem& item, geom::Point a, double k) {
    // The distance to the anchor is multiplied and the anchor stays put: with an anchor at 10 and
    // k = 2, x = 30 becomes 50.
    auto map = [&](double& x, double& y) {
        x = (x - a.x) * k + a.x;
        y = (y - a.y) * k + a.y;
    };
    // Each kind keeps its position and size in different fields. A kind without a branch, such as
    // a guide, is left as it is.
    std::visit(
        [&](auto& it) {
            using T = std::decay_t<decltype(it)>;
            if constexpr (std::same_as<T, Drawing>) {
                // A drawing is scaled through its points. The product reads from right to left:
                // anchor to the origin, scaling, then back.
                it.layer.transform(geom::Affine::translate(a.x, a.y) * geom::Affine::scale(k, k) *
                                   geom::Affine::translate(-a.x, -a.y));
            } else if constexpr (std::same_as<T, TextLine>) {
                map(it.x, it.y);
                // The floor of 1 also means that a text shrunk down to it does not return to its
                // exact former size when scaled up by the inverse factor.
                it.size = std::max(it.size * k, 1.0);
            } else if constexpr (std::same_as<T, Picture>) {
                map(it.image.x, it.image.y);
                it.image.scale *= k;
            } else if constexpr (std::same_as<T, Staff>) {
                map(it.x, it.y);
                // The width and the heights are lengths measured from the staff's own position, so
                // they are multiplied without the anchor.
                it.width *= k;
                it.ascender *= k;
                it.cap_height *= k;
                it.x_height *= k;
                it.descender *= k;
            } else if constexpr (std::same_as<T, GlyphCopy>) {
                map(it.x, it.y);
                it.scale *= k;
            }
        },
        item);
}

// Every selected unlocked item and every selected free-drawing contour moved by (dx, dy).
void move_selection(app::App& app, double dx, double dy) {
    // Takes no checkpoint: the callers hold the undo step, nudge for one key press and the pointer
    // gesture for a whole drag. Locked objects are passed over without a message, and the index
    // test guards against positions the board no longer has.
    Board& board = current_board(app);
    for (std::size_t i : app.board.item_selection)
        if (i < board.items.size() && !quillery::board::item_locked(board.items[i])) shift_item(board.items[i], dx, dy);
    move_canvas_contours(app, app.board.path_selection, dx, dy);
}

// With repeat on, a held key goes on acting, as nudging needs. The clipboard keys call
// IsKeyPressed themselves with repeat off.
bool key(int k) { return ImGui::IsKeyPressed(k, true); }

}  // namespace

// Depends on the pan and the zoom at the time of the call; a mapping made before either changes is
// out of date, which is why view builds a second one for painting.
Mapping mapping_of(const BoardView& view, ImVec2 canvas_min) {
    return Mapping{ImVec2(canvas_min.x + view.pan.x, canvas_min.y + view.pan.y), view.zoom};
}

void fit(BoardView& view, const model::Font& font, const Board& board, ImVec2 canvas_size) {
    // A board without bounds shows a default square of 1200 units a side.
    geom::Rect r = quillery::board::bounds(board, font).value_or(geom::Rect{-100.0, -300.0, 1100.0, 900.0});
    // The floor of 100 units avoids a division by zero when the content has no width or height,
    // and keeps a tiny object from filling the canvas.
    const double ew = std::max(r.x1 - r.x0, 100.0);
    const double eh = std::max(r.y1 - r.y0, 100.0);
    const double cx = (r.x0 + r.x1) / 2.0, cy = (r.y0 + r.y1) / 2.0;
    // The margin is 8% of the content on each side, plus 24 pixels of canvas. Content of 1000 by
    // 500 units needs 1160 by 580, so a canvas of 1208 by 628 pixels gives a zoom of exactly 1.
    const double w = ew * 1.16, h = eh * 1.16;
    // The smaller ratio lets both directions fit. A canvas under 48 pixels gives a negative value,
    // which clamp_zoom raises to the minimum.
    const double z = std::min((canvas_size.x - 48.0) / w, (canvas_size.y - 48.0) / h);
    view.zoom = clamp_zoom(static_cast<float>(z));
    // Puts the content's centre in the middle of the canvas. The vertical term is added because
    // board y goes up while screen y goes down.
    view.pan = ImVec2(canvas_size.x / 2.f - view.zoom * static_cast<float>(cx),
                      canvas_size.y / 2.f + view.zoom * static_cast<float>(cy));
}

// The context borrows pointers to the application's own data, so it serves for the frame being
// drawn and must not outlive it.
editview::CanvasContext free_drawing_context(app::App& app) {
    editview::CanvasContext context;
    context.font = &app.doc().font;
    context.master_id = app.doc().master_id;
    // The editor works on the master's own layer, hence the same identifier twice.
    context.layer_id = app.doc().master_id;
    context.revision = app.revision;
    context.settings = &app.settings;
    context.palette = &app.palette;
    context.meshes = &app.glyph_meshes;
    // Covers both ImGui's text fields and the application's own; view makes the opposite test for
    // its shortcuts.
    context.keyboard_taken = ImGui::GetIO().WantTextInput || app.text_input_focused;
    // paint_context makes the same cache on demand: whichever runs first creates it and the other
    // reuses it.
    if (!app.image_textures) app.image_textures = app::gl_image_cache();
    context.images = app.image_textures.get();
    return context;
}

void choose_drawing_tool(app::App& app, editview::Tool tool) {
    BoardView& view = app.board;
    // mount_for_frame reads this field, so the free drawing is lent to the editor from the next
    // mount on.
    view.drawing_tool = tool;
    empty_selections(view);
    reset_gesture(view);
    // Scaling divides by the factor kept under this name, so it goes away with the gesture it
    // belongs to.
    take_scale_prev(view, "board-canvas");
    // The board's editor state is the one in use while a board is mounted.
    editview::EditView& editor = app.board_mounted ? app.doc().edit_view : app.board_edit_view;
    // The editor must be told as well: unmount_after_frame copies its tool back into the view, and
    // an old tool left there would undo the choice at the end of the frame.
    editor.tool = tool;
}

// Without a drawing tool the next frame mounts nothing. unmount_after_frame leaves an empty
// drawing_tool empty, so the choice also holds when made while the board is mounted.
void choose_board_tool(app::App& app, BoardTool tool) {
    app.board.drawing_tool.reset();
    app.board.board_tool = tool;
}

const std::vector<editview::ToolRailEntry>& drawing_rows() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<editview::ToolRailEntry> rows = [] {
        std::vector<editview::ToolRailEntry> out;
        for (const editview::ToolRailEntry& e : editview::tool_table()) {
            using editview::Tool;
            // Text, Hand and Zoom already have their rows among the board's own tools; Liquid is
            // not offered here either.
            if (e.tool == Tool::Liquid || e.tool == Tool::Text || e.tool == Tool::Hand || e.tool == Tool::Zoom) continue;
            out.push_back(e);
        }
        return out;
    }();
    return rows;
}

namespace {

void rail(app::App& app, ImVec2 min, ImVec2 max) {
    const theme::Palette& p = app.palette;
    BoardView& view = app.board;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(min, max, p[theme::Panel].u32());
    dl->AddLine(ImVec2(max.x - 0.5f, min.y), ImVec2(max.x - 0.5f, max.y), p[theme::Border].u32());
    const auto& etools = drawing_rows();
    const float height = max.y - min.y;
    // The rows share the height left after 24 pixels. With a rail of 600 pixels and, say, 14
    // drawing tools, the pitch is 576 / 20 = 28.8; a very short or tall rail stops at 22 or 34.
    const float pitch = std::clamp((height - 24.f) / static_cast<float>(etools.size() + 6), 22.f, 34.f);
    const float side = std::min(pitch - 4.f, 30.f);
    const float x = min.x + (rail_width - side) / 2.f;
    float y = min.y + 6.f;
    // Draws one button at the current y and moves y down by the pitch, clicked or not, so the
    // order of calls makes the layout.
    auto button = [&](const std::string& id, std::string_view label, std::string_view shortcut, bool selected,
                      icons::Icon icon, float icon_side) {
        ImGui::SetCursorScreenPos(ImVec2(x, y));
        const bool clicked = ImGui::InvisibleButton(id.c_str(), ImVec2(side, side));
        const bool hovered = ImGui::IsItemHovered();
        const std::string tip = fmt::format("{} ({})", label, common::mac_shortcut(shortcut));
        // Must come before any other widget is submitted, as it describes the last one.
        common::record_last_item(common::Role::Button, tip, true, false, true);
        const ImVec2 b0(x, y), b1(x + side, y + side);
        if (selected) dl->AddRectFilled(b0, b1, p[theme::Accent].u32(), 4.f);
        else if (hovered) dl->AddRectFilled(b0, b1, p[theme::Hover].u32(), 4.f);
        const ImVec2 c((b0.x + b1.x) / 2.f, (b0.y + b1.y) / 2.f);
        icons::paint_icon(dl, ImVec2(c.x - icon_side / 2.f, c.y - icon_side / 2.f),
                          ImVec2(c.x + icon_side / 2.f, c.y + icon_side / 2.f), icon,
                          (selected ? p[theme::OnAccent] : p[theme::Text]).u32());
        if (hovered) ImGui::SetTooltip("%s", tip.c_str());
        y += pitch;
        return clicked;
    };
    for (const BoardRow& row : board_rows) {
        // board_tool keeps its value behind a drawing tool, so the second test is needed to avoid
        // two highlighted buttons.
        const bool selected = view.board_tool == row.tool && !view.drawing_tool;
        if (button(fmt::format("board-tool{}", row.shortcut), lang::tr(row.french, row.english), row.shortcut, selected,
                   row.icon, 20.f))
            choose_board_tool(app, row.tool);
    }
    dl->AddLine(ImVec2(min.x + 8.f, y + 1.f), ImVec2(max.x - 8.f, y + 1.f), p[theme::Border].u32());
    y += 6.f;
    for (const editview::ToolRailEntry& row : etools) {
        const bool selected = view.drawing_tool == row.tool;
        // The identifier uses the French name whatever the language shown, so the button remains
        // the same one for ImGui when the language changes.
        if (button(fmt::format("board-etool{}{}", row.shortcut, row.french), lang::tr(row.french, row.english),
                   row.shortcut, selected, row.icon, std::max(side - 10.f, 14.f)))
            choose_drawing_tool(app, row.tool);
    }
}

// The drawing tool keys of the objects canvas, each with its Shift state.
std::optional<editview::Tool> drawing_key(bool shift) {
    using editview::Tool;
    // The Shift state is part of the key: E alone gives the knife and Shift+E the eraser.
    struct Row {
        int key;
        bool shift;
        Tool tool;
    };
    static constexpr Row rows[] = {
        {GLFW_KEY_P, false, Tool::Pen},    {GLFW_KEY_O, false, Tool::Spiro},       {GLFW_KEY_C, false, Tool::Pencil},
        {GLFW_KEY_A, false, Tool::Smooth}, {GLFW_KEY_B, false, Tool::Brush},       {GLFW_KEY_E, false, Tool::Knife},
        {GLFW_KEY_E, true, Tool::Eraser},  {GLFW_KEY_M, true, Tool::ShapeBuilder}, {GLFW_KEY_F, false, Tool::Rect},
        {GLFW_KEY_F, true, Tool::Ellipse}, {GLFW_KEY_R, false, Tool::Rotate},      {GLFW_KEY_S, false, Tool::Scale},
        {GLFW_KEY_Q, false, Tool::Lasso},  {GLFW_KEY_J, false, Tool::Seam},        {GLFW_KEY_N, false, Tool::Note},
        {GLFW_KEY_L, false, Tool::Measure},
    };
    // The state must match exactly, so Shift+P chooses nothing. If several keys go down in one
    // frame, the first row wins.
    for (const Row& r : rows)
        if (r.shift == shift && key(r.key)) return r.tool;
    return std::nullopt;
}

void nudge(app::App& app, const ImGuiIO& io) {
    // Ctrl wins when both modifiers are held, giving a step of 100 units.
    const double step = io.KeyCtrl ? 100.0 : io.KeyShift ? 10.0 : 1.0;
    double dx = 0.0, dy = 0.0;
    if (key(GLFW_KEY_LEFT)) dx -= step;
    if (key(GLFW_KEY_RIGHT)) dx += step;
    // Board y goes up, so the up arrow adds.
    if (key(GLFW_KEY_UP)) dy += step;
    if (key(GLFW_KEY_DOWN)) dy -= step;
    // Opposite arrows cancel out, and the return comes before any checkpoint.
    if (dx == 0.0 && dy == 0.0) return;
    BoardView& view = app.board;
    Board& board = current_board(app);
    // Three cases follow: contours of the free drawing alone, nodes of a single editable object,
    // then whole objects together with the selected contours.
    if (view.item_selection.empty()) {
        if (view.path_selection.empty()) return;
        checkpoint_label(app, "Déplacer", "Move");
        move_canvas_contours(app, view.path_selection, dx, dy);
        commit_and_touch(app);
        return;
    }
    if (single_editable_selected(app) && !view.node_selection.empty()) {
        checkpoint_label(app, "Déplacer des nœuds", "Move nodes");
        const std::size_t i = *view.item_selection.begin();
        // A glyph copy has to become a drawing before its nodes can move, so the layer is asked
        // for afterwards. The conversion and the move share one undo step.
        copy_to_drawing(app, i);
        move_canvas_contours(app, view.path_selection, dx, dy);
        if (model::Layer* layer = drawing_layer_mut(app, i)) edit::nudge(*layer, view.node_selection, dx, dy);
        commit_and_touch(app);
        return;
    }
    // Looks for something movable before the checkpoint: a selection made of locked objects alone
    // would otherwise add an empty step to the history.
    bool any = !view.path_selection.empty();
    for (std::size_t i : view.item_selection)
        if (i < board.items.size() && !quillery::board::item_locked(board.items[i])) any = true;
    if (!any) return;
    checkpoint_label(app, "Déplacer", "Move");
    move_selection(app, dx, dy);
    commit_and_touch(app);
}

void keys_and_clipboard(app::App& app) {
    const ImGuiIO& io = ImGui::GetIO();
    BoardView& view = app.board;
    const bool command = io.KeyCtrl;
    // view handles fit requests before the keys, so this one takes effect on the next frame.
    if (command && key(GLFW_KEY_0)) view.fit_request = true;
    if (command && !io.KeyShift && !io.KeyAlt && key(GLFW_KEY_D)) duplicate_selection(app);
    if (command && !io.KeyShift && !io.KeyAlt && key(GLFW_KEY_A)) {
        // Locked objects are selected too; moving and scaling pass over them. The contours
        // selected in the free drawing are left as they are.
        view.item_selection.clear();
        for (std::size_t i = 0; i < current_board(app).items.size(); ++i) view.item_selection.insert(i);
        view.node_selection.clear();
    }
    if (key(GLFW_KEY_ESCAPE)) {
        empty_selections(view);
        reset_gesture(view);
        // Dropped with the abandoned gesture, since the next scaling would otherwise divide its
        // first factor by this one.
        take_scale_prev(view, "board-canvas");
    }
    if (key(GLFW_KEY_DELETE) || key(GLFW_KEY_BACKSPACE)) delete_selection(app);
    // Without this test Ctrl+C, Ctrl+A or Ctrl+V would also choose the pencil, the smooth tool or
    // the objects tool.
    if (!io.KeyAlt && !command) {
        static constexpr std::pair<int, BoardTool> letters[] = {
            {GLFW_KEY_V, BoardTool::Objects}, {GLFW_KEY_T, BoardTool::Text}, {GLFW_KEY_M, BoardTool::Staff},
            {GLFW_KEY_G, BoardTool::Guide},   {GLFW_KEY_H, BoardTool::Hand}, {GLFW_KEY_Z, BoardTool::Zoom},
        };
        // The board's letters need Shift up because Shift+M belongs to the shape builder in
        // drawing_key.
        if (!io.KeyShift)
            for (auto [k, tool] : letters)
                if (key(k)) choose_board_tool(app, tool);
        if (auto tool = drawing_key(io.KeyShift)) choose_drawing_tool(app, *tool);
    }
    // Runs whatever the modifiers, as Ctrl and Shift set the size of its step.
    nudge(app, io);
    // The toolkit gives no clipboard events: the usual keys stand for them.
    if (command && !io.KeyAlt && !io.KeyShift) {
        // Repeat is off, so holding the keys copies or cuts once.
        if (ImGui::IsKeyPressed(GLFW_KEY_C, false) || ImGui::IsKeyPressed(GLFW_KEY_X, false)) {
            const bool cut = ImGui::IsKeyPressed(GLFW_KEY_X, false);
            if (!view.item_selection.empty() || !view.path_selection.empty())
                copy_selection(app, cut, [](std::string text) {
                    ImGui::SetClipboardText(text.c_str());
                    return true;
                });
        }
        if (ImGui::IsKeyPressed(GLFW_KEY_V, false)) {
            // The clipboard may hold no text, in which case ImGui gives a null pointer and nothing
            // is pasted.
            if (const char* text = ImGui::GetClipboardText()) paste_text(app, text);
        }
    }
}

}  // namespace

// Handles a gesture in three stages: the press chooses what view.drag holds, the held frames carry
// it on, and the release settles it; double clicks come last. Hit tests use items, a copy taken
// before this call, while changes go to the current board. Both the pointer and the tolerance are
// in board units; frame is in screen pixels.
void canvas_input(app::App& app, const CanvasInput& in, const std::vector<BoardItem>& items, const Mapping& m,
                  std::optional<geom::Rect> frame) {
    BoardView& view = app.board;
    // Six screen pixels turned into board units, so that the reach feels the same at any zoom: 3
    // units at zoom 2, 12 at zoom 0.5.
    const double t = 6.0 / view.zoom;
    const geom::Point pointer = view.pointer;
    const model::Font& font = app.doc().font;

    if (in.pressed && in.hovered) {
        // Marks a gesture begun on the canvas. The held and release branches ask for it, so a
        // button pressed elsewhere and dragged over the canvas does nothing.
        view.press_point = pointer;
        view.moved = false;
        const geom::Point s = snap_point(app, in.ctrl, pointer, t);
        // Space lends the hand to the other tools for the length of the drag, without changing the
        // chosen tool.
        if (view.board_tool == BoardTool::Hand || in.space) {
            view.drag = DragPan{};
        } else {
            switch (view.board_tool) {
                case BoardTool::Objects:
                    // The pointer is passed twice: in board units for the objects and in screen
                    // pixels for the selection's frame.
                    objects_press(app, items, in.shift, frame, pointer, t,
                                  geom::Point{in.pointer_screen.x, in.pointer_screen.y});
                    break;
                case BoardTool::Text: {
                    // An upm of 0 counts as 1 so that the size given to the text does not start
                    // from nothing.
                    const double upm = font.info.upm == 0 ? 1.0 : font.info.upm;
                    add_text(app, "Texte", "Text", view.place_text, app.doc().master_id, upm, s.x, s.y);
                    // The new text stands last in the list. It is selected and the tool goes back
                    // to Objects, so the next press does not add another text.
                    view.item_selection = {current_board(app).items.size() - 1};
                    view.node_selection.clear();
                    view.board_tool = BoardTool::Objects;
                    break;
                }
                case BoardTool::Staff:
                    add_staff(app, s);
                    view.board_tool = BoardTool::Objects;
                    break;
                case BoardTool::Guide: {
                    const bool vertical = in.alt || in.shift;
                    add_guide(app, "Repère", "Guide", model::Guide{s.x, s.y, vertical ? 90.0 : 0.0, false});
                    const std::size_t index = current_board(app).items.size() - 1;
                    view.item_selection = {index};
                    view.node_selection.clear();
                    // The press that adds the guide also takes hold of it, so the user can drag it
                    // into place without letting go.
                    view.drag = DragGuide{index};
                    break;
                }
                case BoardTool::Zoom:
                    // The two factors are inverses, 1.6 * 0.625 = 1, so an Alt click undoes a
                    // plain one as long as no zoom limit was reached.
                    zoom_about(view, in.canvas_min, in.pointer_screen, view.zoom * (in.alt ? 0.625f : 1.6f));
                    break;
                case BoardTool::Hand: break;
            }
        }
    } else if (in.held && view.press_point) {
        // Half the tolerance is 3 screen pixels, which keeps a slightly shaky click from moving
        // anything. Once raised, the flag stays up until the release, even if the pointer comes
        // back to its start.
        if (geom::distance(pointer, *view.press_point) > t / 2.0) view.moved = true;
        const geom::Point press = *view.press_point;
        // With Shift the larger offset from the press point wins: from (0, 0), a target of (30,
        // 10) becomes (30, 0). Equal offsets keep the vertical one.
        auto one_axis = [&](geom::Point target) {
            if (!in.shift) return target;
            return std::abs(target.x - press.x) > std::abs(target.y - press.y) ? geom::Point{target.x, press.y}
                                                                                 : geom::Point{press.x, target.y};
        };
        if (std::holds_alternative<DragPan>(view.drag)) {
            // The pan is in screen pixels, like the pointer's movement, so no division by the zoom
            // is needed; it follows from the first pixel.
            view.pan.x += in.pointer_delta.x;
            view.pan.y += in.pointer_delta.y;
        } else if (auto* mv = std::get_if<DragMove>(&view.drag); mv && view.moved) {
            const geom::Point target = one_axis(pointer);
            double dx = target.x - mv->last.x, dy = target.y - mv->last.y;
            // The selection's lower left corner is snapped, not the pointer. With the corner at
            // 103 and a movement of 4, a snap from 107 to 110 makes dx = 7.
            if (auto b = selection_bounds(app)) {
                const geom::Point corner{b->x0 + dx, b->y0 + dy};
                const geom::Point snapped = snap_point(app, in.ctrl, corner, t);
                dx = snapped.x - b->x0;
                dy = snapped.y - b->y0;
            }
            if (dx != 0.0 || dy != 0.0) {
                move_selection(app, dx, dy);
                // Advances by what was applied, not to the pointer. After that movement of 4
                // applied as 7, a pointer at 5 asks for 5 - 7 = -2; the corner at 110 would go to
                // 108 and snaps back to 110, so nothing jumps or drifts.
                mv->last = geom::Point{mv->last.x + dx, mv->last.y + dy};
            }
        } else if (auto* mn = std::get_if<DragMoveNodes>(&view.drag);
                   mn && view.moved && single_editable_selected(app)) {
            // For nodes the pointer itself is snapped, after Shift has held it to one axis.
            const geom::Point target = snap_point(app, in.ctrl, one_axis(pointer), t);
            if (model::Layer* layer = drawing_layer_mut(app, *view.item_selection.begin()))
                edit::move_nodes(*layer, view.node_selection, target.x - mn->last.x, target.y - mn->last.y);
            mn->last = target;
        } else if (auto* sc = std::get_if<DragScale>(&view.drag); sc && view.moved) {
            const double d0 = sc->start_distance;
            const double d = geom::distance(pointer, sc->anchor);
            // A pointer on the anchor would give a factor of 0, which flattens the selection for
            // good and makes the next division impossible.
            if (d0 > 1e-6 && d > 1e-6) {
                const double f = d / d0;
                const double prev = get_scale_prev(view, "board-canvas").value_or(1.0);
                // f is the factor since the press and prev the part already applied. From a
                // distance of 100 to 150, f = 1.5; if 1.2 is already in the objects, k = 1.25
                // completes it.
                const double k = f / prev;
                // A change too small to apply is not stored either, so slow movements add up until
                // they pass the threshold.
                if (std::abs(k - 1.0) > 1e-4) {
                    Board& board = current_board(app);
                    for (std::size_t i : view.item_selection)
                        if (i < board.items.size() && !quillery::board::item_locked(board.items[i]))
                            scale_item(board.items[i], sc->anchor, k);
                    scale_canvas_contours(app, view.path_selection, sc->anchor, k);
                    set_scale_prev(view, "board-canvas", f);
                }
            }
        } else if (auto* gd = std::get_if<DragGuide>(&view.drag); gd && view.moved) {
            Board& board = current_board(app);
            if (gd->index < board.items.size()) {
                if (auto* g = std::get_if<model::Guide>(&board.items[gd->index]); g && !g->locked) {
                    const geom::Point s = snap_point(app, in.ctrl, pointer, t);
                    // A guide moves across its own direction: a horizontal one takes y, one at 90
                    // or -90 degrees takes x, and a slanted one takes both.
                    if (std::abs(g->angle) < 1e-6) g->y = s.y;
                    else if (std::abs(std::abs(g->angle) - 90.0) < 1e-6) g->x = s.x;
                    else {
                        g->x = s.x;
                        g->y = s.y;
                    }
                }
            }
        }
    }

    if (in.released && view.press_point) {
        const geom::Point press = *view.press_point;
        // The gesture is copied and then cleared before it is settled, so the branches below work
        // from the copies while the view already has no drag.
        const BoardDrag drag = view.drag;
        const bool moved = view.moved;
        view.press_point.reset();
        view.drag = DragNone{};
        if (std::holds_alternative<DragMarquee>(drag)) {
            // The marquee may be drawn in any direction, so the corners are put in order first.
            const geom::Rect r{std::min(press.x, pointer.x), std::min(press.y, pointer.y), std::max(press.x, pointer.x),
                               std::max(press.y, pointer.y)};
            if (moved) {
                bool done = false;
                // Around a single editable object, and without Shift, the marquee picks nodes
                // instead of objects. If it holds none, it falls back on choosing objects.
                if (view.item_selection.size() == 1 && single_editable_selected(app) && !in.shift) {
                    done = true;
                    if (const model::Layer* layer = drawing_layer(app, *view.item_selection.begin())) {
                        std::set<NodePair> inside;
                        for (std::size_t c = 0; c < layer->contours.size(); ++c)
                            for (std::size_t n = 0; n < layer->contours[c].nodes.size(); ++n) {
                                const model::Node& node = layer->contours[c].nodes[n];
                                // Nodes lying exactly on the edge are taken.
                                if (node.x >= r.x0 && node.x <= r.x1 && node.y >= r.y0 && node.y <= r.y1)
                                    inside.insert({c, n});
                            }
                        if (!inside.empty()) view.node_selection = std::move(inside);
                        else marquee_select(app, items, r, false);
                    }
                }
                if (!done) marquee_select(app, items, r, in.shift);
            } else if (!in.shift) {
                // A click on empty board clears the selection; Shift keeps it, as the user may be
                // adding to it.
                empty_selections(view);
            }
        } else if (!std::holds_alternative<DragPan>(drag) && !std::holds_alternative<DragNone>(drag)) {
            // The held step stays only when the gesture changed the font.
            end_gesture(app);
            // A press on a group leaves it whole in case a drag follows. When none did, the
            // release narrows the selection to the contour or object under the pointer.
            if (std::holds_alternative<DragMove>(drag) && !moved && !in.shift) {
                const auto contour = canvas_contour_at(app, pointer, t);
                if (contour && view.item_selection.size() + view.path_selection.size() >= 2) {
                    view.path_selection = {*contour};
                    view.item_selection.clear();
                } else if (auto hit = quillery::board::item_at(font, items, pointer, t);
                           hit && view.item_selection.size() >= 2) {
                    view.item_selection = {*hit};
                    view.node_selection.clear();
                }
            }
        }
        view.moved = false;
    }

    // Uses the tool noted before the press was handled, because the press may have put board_tool
    // back to Objects in this same frame.
    if (in.double_clicked && in.hovered && in.tool_at_start == BoardTool::Objects) {
        const auto hit = quillery::board::item_at(font, items, pointer, t);
        if (hit && *hit < items.size() && std::holds_alternative<Drawing>(items[*hit])) {
            // The status speaks only when the drawing did open. The return follows in both cases,
            // so the double click has no second effect.
            if (open_in_free_drawing(app, *hit))
                app.status = lang::tr(
                    "Dessin ouvert dans le dessin libre\u00a0: tous les outils de tracé y travaillent (V deux fois\u00a0: "
                    "retour aux objets).",
                    "Drawing opened in the free drawing: every drawing tool works on it (V twice: back to objects).");
            return;
        }
        Board& board = current_board(app);
        // Tells whether to select the object under the pointer: yes with nothing selected, or with
        // one object that is neither a drawing nor a glyph copy.
        bool look = view.item_selection.empty();
        if (view.item_selection.size() == 1) {
            const std::size_t i = *view.item_selection.begin();
            if (i < board.items.size()) {
                if (const auto* d = std::get_if<Drawing>(&board.items[i])) {
                    if (auto node = nearest_node(d->layer.contours, pointer, t)) {
                        // Taken once a node has been found, so a double click away from the nodes
                        // leaves no step.
                        checkpoint_label(app, "Lisse ou angle", "Smooth or corner");
                        if (model::Layer* layer = drawing_layer_mut(app, i))
                            edit::toggle_smooth(*layer, {*node});
                        commit_and_touch(app);
                    }
                } else if (!std::holds_alternative<GlyphCopy>(board.items[i])) {
                    look = true;
                }
            }
        }
        if (look) {
            if (auto h = quillery::board::item_at(font, items, pointer, t)) {
                view.item_selection = {*h};
                view.node_selection.clear();
            }
        }
    }
}

void view(app::App& app) {
    const theme::Palette& p = app.palette;
    ensure_board(app);
    BoardView& view = app.board;
    const ImVec2 region_min = ImGui::GetCursorScreenPos();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    // The minimum leaves a canvas of at least 40 by 60 pixels in a cramped window, as ImGui does
    // not accept an invisible button without a size.
    const ImVec2 region_max(region_min.x + std::max(avail.x, rail_width + 40.f), region_min.y + std::max(avail.y, 60.f));
    rail(app, region_min, ImVec2(region_min.x + rail_width, region_max.y));
    const ImVec2 canvas_min(region_min.x + rail_width, region_min.y);
    const ImVec2 canvas_size(region_max.x - canvas_min.x, region_max.y - canvas_min.y);
    ImGui::SetCursorScreenPos(canvas_min);

    const ImGuiIO& io = ImGui::GetIO();
    const bool keyboard_free = !io.WantTextInput && !app.text_input_focused;

    if (app.board_mounted) {
        // Free drawing: the glyph editor works on the mounted board; V twice leaves it (the
        // first V is the editor's own, which chooses Select).
        if (keyboard_free && app.doc().edit_view.tool == editview::Tool::Select && !io.KeyCtrl && !io.KeyShift &&
            !io.KeyAlt && ImGui::IsKeyPressed(GLFW_KEY_V, false)) {
            // The test comes before the editor handles this frame's keys, so the V that chooses
            // Select is not counted as the second one too.
            choose_board_tool(app, BoardTool::Objects);
        } else {
            ImGui::BeginChild("##board-free-drawing", canvas_size, false,
                              ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
            editview::CanvasContext context = free_drawing_context(app);
            app::edit_view_area(app, std::move(context));
            ImGui::EndChild();
        }
    } else {
        ImGui::InvisibleButton("##board-canvas", canvas_size, ImGuiButtonFlags_MouseButtonLeft);
        const bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
                             ImGui::IsMouseHoveringRect(canvas_min, ImVec2(canvas_min.x + canvas_size.x,
                                                                           canvas_min.y + canvas_size.y));
        common::record_last_item(common::Role::Canvas, lang::tr("Zone de dessin de la planche", "Board canvas"), true,
                                 true, false);
        ImDrawList* dl = ImGui::GetWindowDrawList();
        dl->PushClipRect(canvas_min, ImVec2(canvas_min.x + canvas_size.x, canvas_min.y + canvas_size.y), true);
        dl->AddRectFilled(canvas_min, ImVec2(canvas_min.x + canvas_size.x, canvas_min.y + canvas_size.y),
                          p[theme::WorkArea].u32());
        // A request waits until here because fitting needs the canvas size, and it is served
        // before the mapping is made so that the pointer and the picture agree.
        if (view.fit_request) {
            fit(view, app.doc().font, current_board(app), canvas_size);
            view.fit_request = false;
        }
        const bool pointer_known = ImGui::IsMousePosValid();
        if (hovered) {
            if (io.KeyCtrl && io.MouseWheel != 0.f && pointer_known) {
                // The power makes notches cancel: two up multiply the zoom by 1.3225 and two down
                // bring it back.
                zoom_about(view, canvas_min, io.MousePos, view.zoom * std::pow(1.15f, io.MouseWheel));
            } else if (io.MouseWheel != 0.f || io.MouseWheelH != 0.f) {
                view.pan.x += io.MouseWheelH * 40.f;
                view.pan.y += io.MouseWheel * 40.f;
            }
        }
        // Made after the fit and the wheel, so the pointer is placed on the board as it now
        // stands.
        const Mapping m = mapping_of(view, canvas_min);
        view.view_centre = m.to_board(ImVec2(canvas_min.x + canvas_size.x / 2.f, canvas_min.y + canvas_size.y / 2.f));
        view.hovered = hovered;
        // ImGui marks an unknown mouse position with huge values; the origin replaces them before
        // they reach the geometry.
        view.pointer = pointer_known ? m.to_board(io.MousePos) : geom::Point{0.0, 0.0};

        // A copy, since the input may add, remove or replace objects while the hit tests still
        // read this list.
        const std::vector<BoardItem> items = current_board(app).items;
        CanvasInput in;
        in.hovered = hovered;
        // The press needs the pointer over the canvas, but held and released do not: a drag that
        // leaves the canvas goes on and still gets its release.
        in.pressed = hovered && ImGui::IsMouseClicked(0);
        in.held = ImGui::IsMouseDown(0);
        in.released = ImGui::IsMouseReleased(0);
        in.double_clicked = ImGui::IsMouseDoubleClicked(0);
        in.shift = io.KeyShift;
        in.alt = io.KeyAlt;
        in.ctrl = io.KeyCtrl;
        in.space = ImGui::IsKeyDown(GLFW_KEY_SPACE);
        in.pointer_screen = io.MousePos;
        in.pointer_delta = io.MouseDelta;
        in.canvas_min = canvas_min;
        in.tool_at_start = view.board_tool;
        std::optional<geom::Rect> frame;
        if (auto b = selection_bounds(app)) {
            // The top left corner on screen comes from y1, the highest board value, because the
            // vertical axis is reversed.
            const ImVec2 a = m.to_screen({b->x0, b->y1}), c = m.to_screen({b->x1, b->y0});
            frame = geom::Rect{a.x, a.y, c.x, c.y};
        }
        canvas_input(app, in, items, m, frame);
        // Keys come after the pointer and act on the selection it has just made. With something
        // selected they also work when the pointer is off the canvas.
        if (keyboard_free &&
            (hovered || !view.item_selection.empty() || !view.path_selection.empty()))
            keys_and_clipboard(app);
        // The input above may have panned or zoomed, so the mapping is made again instead of
        // reusing m.
        paint(app, dl, mapping_of(view, canvas_min), canvas_min, canvas_size);
        dl->PopClipRect();
        if (hovered) platform::ask_cursor(cursor_of(view.board_tool));
    }
    // Board commands leave their message in the view. It is cleared after the move because a
    // moved-from string has no promised content and could otherwise show again on the next frame.
    if (!view.board_message.empty()) {
        app.status = std::move(view.board_message);
        view.board_message.clear();
    }
    // Drawn for both the objects canvas and the free drawing, after the canvas has settled its
    // input.
    dialogs(app);
}

}  // namespace quillery::ui::board
