// The Board view's frame in the interface: the tool rail, the objects canvas with its
// navigation (wheel, zoom keys, fit) and the pointer and keys it hands back; the free
// drawing's area lent to the glyph editor while a drawing tool is chosen.
#include <algorithm>
#include <cmath>

#include <GLFW/glfw3.h>
#include <fmt/format.h>
#include <imgui.h>

#include "app/lang/lang.h"
#include "app/theme/theme.h"
#include "app/ui/board/board.h"
#include "app/ui/common/common.h"
#include "app/ui/icons/icons.h"
#include "core/planche/planche.h"

namespace quillery::ui::board {

namespace {

constexpr float rail_width = 40.f;
// The lower limit must stay above zero, because zoom_about divides by the current zoom.
constexpr float min_zoom = 0.02f;
constexpr float max_zoom = 40.f;

// The shortcut is text for the tooltip and part of the button's id, so it must differ between
// rows. The keys themselves are read in tool_keys, and a changed letter has to be changed there
// too.
struct BoardRow {
    std::string_view shortcut;
    std::string_view french;
    std::string_view english;
    BoardTool tool;
    icons::Icon icon;
};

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
    // std::clamp would let NaN through, and it would then spread into the pan. Infinity also ends
    // at the minimum here, not at the maximum.
    if (!std::isfinite(z)) return min_zoom;
    return std::clamp(z, min_zoom, max_zoom);
}

// Repeats while the key is held, which lets the arrows keep nudging. The clipboard keys ask ImGui
// directly, without repeat.
bool key(int k) { return ImGui::IsKeyPressed(k, true); }

}  // namespace

void zoom_about(BoardView& view, ImVec2 canvas_min, ImVec2 pointer, float new_zoom) {
    const float old_zoom = view.zoom;
    // Clamped before the pan is worked out, so at a zoom limit the ratio is 1 and the view doesn't
    // slide.
    new_zoom = clamp_zoom(new_zoom);
    const ImVec2 p(pointer.x - canvas_min.x, pointer.y - canvas_min.y);
    // Keeps the board point under the pointer in place. With pan 100, pointer 300 and zoom 1, that
    // point is 200; at zoom 2 the pan becomes 300 - 200 * 2 = -100, and (300 + 100) / 2 is 200
    // again.
    view.pan = ImVec2(p.x - (p.x - view.pan.x) * new_zoom / old_zoom, p.y - (p.y - view.pan.y) * new_zoom / old_zoom);
    view.zoom = new_zoom;
}

void empty_selections(BoardView& view) {
    view.item_selection.clear();
    view.path_selection.clear();
    view.node_selection.clear();
}

// The pan is relative to the canvas corner, so the view follows when the window moves. The mapping
// is a copy of the moment: build it again after any pan or zoom.
Mapping mapping_of(const BoardView& view, ImVec2 canvas_min) {
    return Mapping{ImVec2(canvas_min.x + view.pan.x, canvas_min.y + view.pan.y), view.zoom};
}

void fit(BoardView& view, const model::Font& font, const quillery::board::Board& board, ImVec2 canvas_size) {
    // An empty board has no bounds, so a fixed area around the origin is shown instead.
    geom::Rect r = quillery::board::bounds(board, font).value_or(geom::Rect{-100.0, -300.0, 1100.0, 900.0});
    // At least 100 units each way, so that one tiny object or a flat line doesn't push the zoom to
    // its limit.
    const double ew = std::max(r.x1 - r.x0, 100.0);
    const double eh = std::max(r.y1 - r.y0, 100.0);
    const double cx = (r.x0 + r.x1) / 2.0, cy = (r.y0 + r.y1) / 2.0;
    const double w = ew * 1.16, h = eh * 1.16;
    // The tighter direction decides. Bounds of 1000 by 500 become 1160 by 580 with the margin, and
    // a canvas of 1208 by 628 then gives exactly 1. A canvas under 48 pixels makes this negative,
    // which clamp_zoom turns into the minimum.
    const double z = std::min((canvas_size.x - 48.0) / w, (canvas_size.y - 48.0) / h);
    view.zoom = clamp_zoom(static_cast<float>(z));
    // Puts the centre of the bounds at the centre of the canvas. The y term is added, not
    // subtracted, because y goes up on the board and down on the screen.
    view.pan = ImVec2(canvas_size.x / 2.f - view.zoom * static_cast<float>(cx),
                      canvas_size.y / 2.f + view.zoom * static_cast<float>(cy));
}

// The drawing tool must be cleared, since the rail shows a board tool as chosen only when there is
// none. The selections are kept, unlike in select_drawing_tool.
void select_board_tool(BoardView& view, BoardTool tool) {
    view.drawing_tool.reset();
    view.board_tool = tool;
}

void select_drawing_tool(BoardView& view, editview::Tool tool) {
    view.drawing_tool = tool;
    empty_selections(view);
    reset_gesture(view);
    take_scale_prev(view, "board-canvas");
}

const std::vector<editview::ToolRailEntry>& drawing_rows() {
    // Built on the first call and kept for the life of the program, so the references handed out
    // stay valid.
    static const std::vector<editview::ToolRailEntry> rows = [] {
        std::vector<editview::ToolRailEntry> out;
        for (const editview::ToolRailEntry& e : editview::tool_table()) {
            using editview::Tool;
            // Text, Hand and Zoom already have their buttons among the board tools; listing them
            // again would offer two of each.
            if (e.tool == Tool::Liquid || e.tool == Tool::Text || e.tool == Tool::Hand || e.tool == Tool::Zoom) continue;
            out.push_back(e);
        }
        return out;
    }();
    return rows;
}

namespace {

// The rail's buttons: the board tools, a rule, the drawing tools.
class Rail {
public:
    Rail(bool english, const theme::Palette& p, ImVec2 min, ImVec2 max)
        : english_(english), p_(p), dl_(ImGui::GetWindowDrawList()) {
        dl_->AddRectFilled(min, max, p[theme::Panel].u32());
        dl_->AddLine(ImVec2(max.x - 0.5f, min.y), ImVec2(max.x - 0.5f, max.y), p[theme::Border].u32());
        const float height = max.y - min.y;
        // The 6 is the number of entries in board_rows and must follow it. A height of 600 with 18
        // rows in all gives (600 - 24) / 18 = 32. Below 22 the pitch stops shrinking, so in a very
        // low window the last buttons run past the rail's end.
        pitch_ = std::clamp((height - 24.f) / static_cast<float>(drawing_rows().size() + 6), 22.f, 34.f);
        side_ = std::min(pitch_ - 4.f, 30.f);
        x_ = min.x + (rail_width - side_) / 2.f;
        y_ = min.y + 6.f;
        min_ = min;
        max_ = max;
    }

    // Each button moves y_ down for the next, so the order of the calls is the order on screen and
    // a Rail serves for one pass only.
    void rows(BoardView& view, Actions& out) {
        for (const BoardRow& row : board_rows) {
            const bool selected = view.board_tool == row.tool && !view.drawing_tool;
            if (button(fmt::format("board-tool{}", row.shortcut), lang::tr(english_, row.french, row.english),
                       row.shortcut, selected, row.icon, 20.f))
                select_board_tool(view, row.tool);
        }
        dl_->AddLine(ImVec2(min_.x + 8.f, y_ + 1.f), ImVec2(max_.x - 8.f, y_ + 1.f), p_[theme::Border].u32());
        y_ += 6.f;
        for (const editview::ToolRailEntry& row : drawing_rows()) {
            const bool selected = view.drawing_tool == row.tool;
            if (button(fmt::format("board-etool{}{}", row.shortcut, row.french),
                       lang::tr(english_, row.french, row.english), row.shortcut, selected, row.icon,
                       std::max(side_ - 10.f, 14.f))) {
                select_drawing_tool(view, row.tool);
                // Reported as well as stored in the view, so that draw can already go by the new
                // tool later in the same frame.
                out.drawing_tool = row.tool;
            }
        }
    }

private:
    bool button(const std::string& id, std::string_view label, std::string_view shortcut, bool selected,
                icons::Icon icon, float icon_side) {
        ImGui::SetCursorScreenPos(ImVec2(x_, y_));
        const bool clicked = ImGui::InvisibleButton(id.c_str(), ImVec2(side_, side_));
        // Hover and the record below both concern the last item submitted, so no other widget may
        // come between them and the invisible button.
        const bool hovered = ImGui::IsItemHovered();
        const std::string tip = fmt::format("{} ({})", label, common::mac_shortcut(shortcut));
        common::record_last_item(common::Role::Button, tip, true, false, true);
        const ImVec2 b0(x_, y_), b1(x_ + side_, y_ + side_);
        if (selected) dl_->AddRectFilled(b0, b1, p_[theme::Accent].u32(), 4.f);
        else if (hovered) dl_->AddRectFilled(b0, b1, p_[theme::Hover].u32(), 4.f);
        const ImVec2 c((b0.x + b1.x) / 2.f, (b0.y + b1.y) / 2.f);
        icons::paint_icon(dl_, ImVec2(c.x - icon_side / 2.f, c.y - icon_side / 2.f),
                          ImVec2(c.x + icon_side / 2.f, c.y + icon_side / 2.f), icon,
                          (selected ? p_[theme::OnAccent] : p_[theme::Text]).u32());
        if (hovered) ImGui::SetTooltip("%s", tip.c_str());
        y_ += pitch_;
        return clicked;
    }

    const bool english_;
    // Held by reference, so the palette must outlive the Rail. draw uses the Rail as a temporary
    // within one statement.
    const theme::Palette& p_;
    ImDrawList* dl_;
    ImVec2 min_, max_;
    float pitch_ = 0.f, side_ = 0.f, x_ = 0.f, y_ = 0.f;
};

// The drawing tool keys of the objects canvas, each with its Shift state.
std::optional<editview::Tool> drawing_key(bool shift) {
    using editview::Tool;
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
    // Shift must match exactly: E gives the knife, Shift+E the eraser, and Shift+P nothing. If
    // several keys go down in one frame, the first row in the table wins.
    for (const Row& r : rows)
        if (r.shift == shift && key(r.key)) return r.tool;
    return std::nullopt;
}

// The tool letters: the board's without Shift, the drawing tools' with or without it.
void tool_keys(const ImGuiIO& io, CanvasKeys& keys) {
    // With Ctrl or Alt held, letters are not tools: Ctrl+A selects everything and must not choose
    // Smooth as well.
    if (io.KeyAlt || io.KeyCtrl) return;
    static constexpr std::pair<int, BoardTool> letters[] = {
        {GLFW_KEY_V, BoardTool::Objects}, {GLFW_KEY_T, BoardTool::Text}, {GLFW_KEY_M, BoardTool::Staff},
        {GLFW_KEY_G, BoardTool::Guide},   {GLFW_KEY_H, BoardTool::Hand}, {GLFW_KEY_Z, BoardTool::Zoom},
    };
    // Without Shift, no letter is in both this table and the drawing one. Keep it so, or one key
    // would set a board tool and a drawing tool together. M works because its drawing tool needs
    // Shift.
    if (!io.KeyShift)
        for (auto [k, tool] : letters)
            if (key(k)) keys.board_tool = tool;
    keys.drawing_tool = drawing_key(io.KeyShift);
}

// The keys of the canvas this frame: commands, tools, arrows and the clipboard's.
CanvasKeys read_keys() {
    const ImGuiIO& io = ImGui::GetIO();
    const bool command = io.KeyCtrl;
    CanvasKeys keys;
    keys.fit = command && key(GLFW_KEY_0);
    keys.duplicate = command && !io.KeyShift && !io.KeyAlt && key(GLFW_KEY_D);
    keys.select_all = command && !io.KeyShift && !io.KeyAlt && key(GLFW_KEY_A);
    keys.escape = key(GLFW_KEY_ESCAPE);
    keys.remove = key(GLFW_KEY_DELETE) || key(GLFW_KEY_BACKSPACE);
    tool_keys(io, keys);
    // Ctrl wins over Shift, so both together still move by 100. Opposite arrows cancel out, and Up
    // adds because y goes up on the board.
    const double step = io.KeyCtrl ? 100.0 : io.KeyShift ? 10.0 : 1.0;
    if (key(GLFW_KEY_LEFT)) keys.nudge_dx -= step;
    if (key(GLFW_KEY_RIGHT)) keys.nudge_dx += step;
    if (key(GLFW_KEY_UP)) keys.nudge_dy += step;
    if (key(GLFW_KEY_DOWN)) keys.nudge_dy -= step;
    // The toolkit gives no clipboard events: the usual keys stand for them.
    if (command && !io.KeyAlt && !io.KeyShift) {
        keys.cut = ImGui::IsKeyPressed(GLFW_KEY_X, false);
        // A cut also sets copy, so the code that fills the clipboard need only look at copy and
        // the removal only at cut.
        keys.copy = ImGui::IsKeyPressed(GLFW_KEY_C, false) || keys.cut;
        if (ImGui::IsKeyPressed(GLFW_KEY_V, false))
            if (const char* text = ImGui::GetClipboardText()) keys.paste = std::string(text);
    }
    return keys;
}

bool keyboard_free(const Context& context) { return !ImGui::GetIO().WantTextInput && !context.text_input_focused; }

// The wheel pans, or zooms about the pointer with Ctrl held.
void wheel(BoardView& view, ImVec2 canvas_min, bool pointer_known) {
    const ImGuiIO& io = ImGui::GetIO();
    // With Ctrl held but no valid pointer there is no point to zoom about, and the wheel pans
    // instead.
    if (io.KeyCtrl && io.MouseWheel != 0.f && pointer_known) {
        // Steps multiply, so two notches give 1.3225 and two back return to the start, as long as
        // no limit was reached.
        zoom_about(view, canvas_min, io.MousePos, view.zoom * std::pow(1.15f, io.MouseWheel));
    } else if (io.MouseWheel != 0.f || io.MouseWheelH != 0.f) {
        view.pan.x += io.MouseWheelH * 40.f;
        view.pan.y += io.MouseWheel * 40.f;
    }
}

// The pointer of this frame on the canvas.
CanvasInput read_pointer(const BoardView& view, bool hovered, ImVec2 canvas_min) {
    const ImGuiIO& io = ImGui::GetIO();
    CanvasInput in;
    in.hovered = hovered;
    // Only the press needs the pointer over the canvas. Held and released are reported anywhere,
    // so a drag that leaves the canvas goes on and still ends.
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
    // The rail has run by now, so this includes a tool clicked this frame. A tool chosen by key is
    // only reported in the keys, for the caller to apply.
    in.tool_at_start = view.board_tool;
    return in;
}

// The objects canvas: its button, the fit asked, the wheel, the pointer in board units.
void objects_canvas(const Context& context, BoardView& view, Actions& out) {
    const ImVec2 canvas_min = out.canvas_min, canvas_size = out.canvas_size;
    const ImVec2 canvas_max(canvas_min.x + canvas_size.x, canvas_min.y + canvas_size.y);
    ImGui::InvisibleButton("##board-canvas", canvas_size, ImGuiButtonFlags_MouseButtonLeft);
    // The flag keeps hover alive while another item is active, and the rectangle test limits it to
    // the canvas itself.
    const bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
                         ImGui::IsMouseHoveringRect(canvas_min, canvas_max);
    common::record_last_item(common::Role::Canvas,
                             lang::tr(context.english, "Zone de dessin de la planche", "Board canvas"), true, true,
                             false);
    // The fit, then the wheel, must come before the mapping; otherwise this frame's pointer would
    // be converted with the old pan and zoom.
    if (view.fit_request) {
        fit(view, *context.font, *context.board, canvas_size);
        view.fit_request = false;
    }
    const bool pointer_known = ImGui::IsMousePosValid();
    if (hovered) wheel(view, canvas_min, pointer_known);
    const Mapping m = mapping_of(view, canvas_min);
    view.view_centre = m.to_board(ImVec2(canvas_min.x + canvas_size.x / 2.f, canvas_min.y + canvas_size.y / 2.f));
    view.hovered = hovered;
    // The origin only fills in for a missing pointer, so it says nothing about where the pointer
    // is.
    view.pointer = pointer_known ? m.to_board(ImGui::GetIO().MousePos) : geom::Point{0.0, 0.0};
    out.input = read_pointer(view, hovered, canvas_min);
    // While text is being typed the keys keep their defaults, so letters and Backspace reach the
    // text field without touching the board.
    if (keyboard_free(context)) out.keys = read_keys();
}

}  // namespace

Actions draw(const Context& context, BoardView& view) {
    Actions out;
    const ImVec2 region_min = ImGui::GetCursorScreenPos();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    // The minimum leaves a canvas of at least 40 by 60, since ImGui does not accept an invisible
    // button of zero size.
    const ImVec2 region_max(region_min.x + std::max(avail.x, rail_width + 40.f), region_min.y + std::max(avail.y, 60.f));
    Rail(context.english, *context.palette, region_min, ImVec2(region_min.x + rail_width, region_max.y))
        .rows(view, out);
    out.canvas_min = ImVec2(region_min.x + rail_width, region_min.y);
    out.canvas_size = ImVec2(region_max.x - out.canvas_min.x, region_max.y - out.canvas_min.y);
    // The rail's buttons have moved the cursor, so it is put back at the canvas corner for
    // whatever is drawn next.
    ImGui::SetCursorScreenPos(out.canvas_min);
    if (!context.mounted) {
        objects_canvas(context, view, out);
        return out;
    }
    // Free drawing: the glyph editor works on the mounted board; V twice leaves it (the
    // first V is the editor's own, which chooses Select).
    const bool selects = out.drawing_tool ? *out.drawing_tool == editview::Tool::Select : context.editor_selects;
    const ImGuiIO& io = ImGui::GetIO();
    // A tool just clicked in the rail counts before the editor's own state, which may still be the
    // old one. On leaving, free_drawing stays unset, which tells the caller not to lend the area
    // this frame.
    if (keyboard_free(context) && selects && !io.KeyCtrl && !io.KeyShift && !io.KeyAlt &&
        ImGui::IsKeyPressed(GLFW_KEY_V, false))
        select_board_tool(view, BoardTool::Objects);
    else out.free_drawing = out.canvas_size;
    return out;
}

void begin_free_drawing(ImVec2 size) {
    // Scrolling is off, so the wheel does not shift the child's content. The result is ignored
    // because ImGui wants EndChild even when the child is not visible: each call needs its
    // end_free_drawing.
    ImGui::BeginChild("##board-free-drawing", size, false, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
}

void end_free_drawing() { ImGui::EndChild(); }

}  // namespace quillery::ui::board
