// The font view's drawing: the top bar, the grid of cells or the list with its header,
// the filter bar, the empty panel, the keys and the cells' context menu.
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/theme/scripts.h"
#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/draw/draw.h"
#include "app/ui/fontview/fontview.h"
#include "app/ui/fontview/options.h"
#include "core/files/files.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::ui::fontview {

namespace {

using theme::Family;

// The point size goes into each call twice, once here to choose the font and once to text_size or
// text_at, and the two have to match or the measured box will not fit the drawn text.
ImFont* mono(float size) { return theme::font(Family::Monospace, size); }
ImFont* prop(float size) { return theme::font(Family::Proportional, size); }

// One line cut with "…" to `max_width` points: the text and whether it was cut.
std::pair<std::string, bool> single_line(ImFont* font, float size, std::string_view text, float max_width) {
    // Narrow columns can leave a negative room: a sorted header 20 points wide asks for 20 - 12 -
    // 12 = -4. The floor of 8 points keeps the comparison below meaningful.
    max_width = std::max(max_width, 8.f);
    auto width = [&](std::string_view s) { return font->CalcTextSizeA(size, FLT_MAX, 0.f, s.data(), s.data() + s.size()).x; };
    if (width(text) <= max_width) return {std::string(text), false};
    std::string_view cut = text;
    // Each pass drops one whole UTF-8 character: `end` steps back over continuation bytes
    // (10xxxxxx) to the lead byte, so "é" (C3 A9) goes as a pair and no half character reaches the
    // font. The ellipsis is measured with the remaining text, since it takes room of its own.
    while (!cut.empty()) {
        std::size_t end = cut.size() - 1;
        while (end > 0 && (static_cast<unsigned char>(cut[end]) & 0xC0) == 0x80) --end;
        cut = cut.substr(0, end);
        const std::string candidate = std::string(cut) + "\u2026";
        if (width(candidate) <= max_width) return {candidate, true};
    }
    // Reached when even the lone ellipsis is wider than the limit, or when the text was cut down
    // to nothing; the ellipsis is returned anyway, so a caller can get a line wider than it asked
    // for.
    return {"\u2026", true};
}

// The text goes to AddText as a begin and end pointer, so a view into a longer string works
// without a terminating zero. note_text comes first so that the theme hears of every string this
// function draws; code that draws text by another path, such as the two input fields, calls it
// itself.
void text_at(ImDrawList* dl, ImFont* font, float size, ImVec2 at, ImU32 colour, std::string_view text) {
    theme::note_text(text);
    dl->AddText(font, size, at, colour, text.data(), text.data() + text.size());
}

// No wrapping width is given, so the text is measured as it stands and a line break inside it
// would add height. The Note column replaces its breaks before measuring for that reason.
ImVec2 text_size(ImFont* font, float size, std::string_view text) {
    return font->CalcTextSizeA(size, FLT_MAX, 0.f, text.data(), text.data() + text.size());
}

// The interactive rectangle of a cell or row: its identifier, hover, click, double click,
// secondary click, and whether it holds the keyboard focus.
struct Hit {
    // The defaults are what a clipped cell reports: apart from the identifier and the focus
    // fields, nothing is set for an item outside the visible area, so callers can read the flags
    // without testing `visible` first.
    ImGuiID id = 0;
    bool visible = false;
    bool hovered = false;
    bool clicked = false;
    bool double_clicked = false;
    bool secondary = false;
    bool focused = false;
    bool gained_focus = false;
};

// Submits an ImGui item by hand at the cursor: ItemSize moves the layout on, ItemAdd registers the
// rectangle and tells whether it can be seen, ButtonBehavior turns the mouse into a click. The
// identifier has to be stable from frame to frame and unique, because ImGui matches focus and held
// buttons by it.
Hit interactive(ImGuiID id, ImVec2 size, bool take_focus) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 pos = window->DC.CursorPos;
    const ImRect bb(pos, ImVec2(pos.x + size.x, pos.y + size.y));
    ImGui::ItemSize(size, 0.f);
    Hit hit;
    hit.id = id;
    hit.visible = ImGui::ItemAdd(bb, id);
    const ImGuiContext& g = *GImGui;
    // Read before focus can change below, so that gained_focus is true only in the frame where the
    // focus arrives and not in each frame where the item keeps it.
    const bool had_focus = g.NavId == id;
    // This stands before the visibility test because the arrows can send the cursor to a cell that
    // is partly or wholly out of view; it must still take the focus and be scrolled to.
    if (take_focus && !had_focus) {
        ImGui::SetFocusID(id, window);
        ImGui::ScrollToRect(window, bb);
        hit.gained_focus = true;
    }
    if (!hit.visible) {
        hit.focused = g.NavId == id;
        return hit;
    }
    bool held = false;
    hit.clicked = ImGui::ButtonBehavior(bb, id, &hit.hovered, &held, ImGuiButtonFlags_PressedOnClickRelease);
    hit.double_clicked = hit.hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    // In the frame of a double click the plain click is dropped, so that cell_interaction reports
    // an open and not also a selection change for the same press.
    if (hit.double_clicked) hit.clicked = false;
    hit.secondary = hit.hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right);
    hit.focused = g.NavId == id;
    // ButtonBehavior can itself give the item the focus on a mouse press, so the comparison is
    // made again after it; this is how a clicked cell becomes the focused glyph.
    if (hit.focused && !had_focus) hit.gained_focus = true;
    return hit;
}

// Has to follow interactive() directly, as record_last_item describes the item submitted last. The
// identifier is compared before the description and selection are written, so that when the
// registry's latest element is not this cell, another element is not relabelled.
void record(const Hit& hit, std::string_view shown, std::string_view description, bool selected) {
    common::record_last_item(common::Role::ListRow, shown, true, false, true);
    if (common::Element* e = common::registry().latest(); e && e->id == hit.id) {
        common::announce(*e, description);
        e->selected = selected;
    }
}

// The per-frame reports of cells and rows.
struct Reports {
    // The indexes in these reports point into the font's glyph list, not into the filtered and
    // sorted list on screen. Each report holds one value, so if two cells report the same thing in
    // a frame, the one drawn later wins.
    std::optional<std::size_t> focus;
    std::optional<Click> click;
    std::optional<std::size_t> open;
    std::optional<std::size_t> export_toggle;
    std::optional<ListEditCommit> commit;
    bool repaint = false;
};

// Clicks and opens are only noted here and take effect in apply_reports, after the last cell is
// drawn; the selection therefore does not change halfway through the rows. The focused glyph and
// the menu's glyph are written to the state at once.
void cell_interaction(const Hit& hit, std::size_t g, State& state, Reports& reports) {
    if (hit.focused) reports.focus = g;
    // Written on the gain of focus alone: a cell that merely keeps the focus must not overwrite a
    // focused_glyph that was changed elsewhere since, for instance by the arrow keys.
    if (hit.gained_focus) state.focused_glyph = g;
    if (hit.double_clicked) reports.open = g;
    if (hit.clicked) {
        const ImGuiIO& io = ImGui::GetIO();
        // Control and Super count as the same modifier, so the command key of macOS and the
        // control key of other platforms both extend the selection through `command`.
        reports.click = Click{g, io.KeyShift, io.KeyCtrl || io.KeySuper};
    }
    if (hit.secondary) {
        state.menu_glyph = g;
        ImGui::OpenPopup("fv-menu");
    }
}

// ---- Grid ----

void grid_cell(const Context& cx, State& state, PreviewContext& preview, std::size_t g, float c, float h,
               bool take_focus, Reports& reports) {
    const model::Glyph& glyph = cx.font->glyphs[g];
    const theme::Palette& p = *cx.palette;
    ImGui::PushID(static_cast<int>(g));
    const ImGuiID id = ImGui::GetID("fv-cell");
    // The glyph's identifier is popped once the cell's own is computed. A popup opened later in
    // this function is then named at the window's level, where context_menu looks it up.
    ImGui::PopID();
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    // The item is 4 points larger than the painted cell each way, 2 on every side. With a cell of
    // 92 the item is 96 wide and the paint runs from 2 to 94: neighbours show a 4 point gap, yet
    // the pointer is always over one cell or the other.
    const Hit hit = interactive(id, ImVec2(c + 4.f, h + 4.f), take_focus);
    const bool selected = state.grid_selection.contains(g);
    record(hit, glyph.name, cell_description(cx.english, glyph), selected);
    if (hit.hovered) ImGui::SetTooltip("%s", cell_description(cx.english, glyph).c_str());
    cell_interaction(hit, g, state, reports);
    if (!hit.visible) return;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float x0 = pos.x + 2.f, y0 = pos.y + 2.f, x1 = pos.x + c + 2.f, y1 = pos.y + h + 2.f;
    dl->AddRectFilled(ImVec2(x0, y0), ImVec2(x1, y1), p.u32(selected ? theme::SelectedRow : theme::Panel), 3.f);
    if (selected) {
        dl->AddRect(ImVec2(x0, y0), ImVec2(x1, y1), p.u32(theme::Accent), 3.f, 0, 2.f);
    } else {
        dl->AddRect(ImVec2(x0, y0), ImVec2(x1, y1), p.u32(hit.hovered ? theme::Outline : theme::Border), 3.f, 0, 1.f);
    }
    // The bottom 16 points are kept for the name. The returned flag says that the glyph has no
    // outline and no component in this master, whatever was painted in its place, and puts the
    // warning dot in the top right corner.
    const bool empty = paint_preview(preview, dl, x0, y0, x1, y1 - 16.f, g, 6.f);
    if (empty) dl->AddCircleFilled(ImVec2(x1 - 8.f, y0 + 8.f), 3.f, p.u32(theme::Warning));
    if (glyph.mark) dl->AddCircleFilled(ImVec2(x0 + 8.f, y0 + 8.f), 3.f, mark_colour(*glyph.mark).u32());
    // A glyph left out of the export gets a cross. Its right edge stops at x1 - 16, clear of the
    // warning dot, which spans x1 - 11 to x1 - 5, so that both can show together.
    if (!glyph.export_) {
        const ImVec2 s = text_size(mono(10.f), 10.f, "\u00d7");
        text_at(dl, mono(10.f), 10.f, ImVec2(x1 - 16.f - s.x, y0 + 3.f), p.u32(theme::SecondaryText), "\u00d7");
    }
    const auto [name, cut] = single_line(mono(10.f), 10.f, glyph.name, x1 - x0 - 12.f);
    const ImVec2 s = text_size(mono(10.f), 10.f, name);
    text_at(dl, mono(10.f), 10.f, ImVec2(x0 + 6.f, y1 - 4.f - s.y),
            p.u32(selected ? theme::StrongText : theme::SecondaryText), name);
}

// ---- List ----

void header_row(const Context& cx, State& state, const std::vector<ListColumn>& columns,
                const std::vector<float>& widths) {
    const theme::Palette& p = *cx.palette;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(origin, ImVec2(origin.x + width, origin.y + 24.f), p.u32(theme::Panel));
    dl->AddLine(ImVec2(origin.x, origin.y + 23.5f), ImVec2(origin.x + width, origin.y + 23.5f), p.u32(theme::Border));
    dl->PushClipRect(origin, ImVec2(origin.x + width, origin.y + 24.f), true);
    // The header is drawn in the outer window, not in the scrolling body, so it has to be shifted
    // by hand. The offset is the one draw() stored after the previous frame's body, hence the
    // header follows a horizontal scroll one frame late. The 10 points match the inset of
    // list_row.
    float x = origin.x + 10.f - state.list_scroll_x;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const ListColumn c = columns[i];
        const float w = widths[i];
        ImGui::SetCursorScreenPos(ImVec2(x, origin.y));
        // The sort direction has three values: 0 draws the upward arrow, 1 the downward one, and 2
        // means that no column is sorted, even if list_sort_column still names one.
        const bool sorted = state.list_sort_direction != 2 && state.list_sort_column == c;
        // The preview column has nothing to sort by: its title is drawn but it gets no button, no
        // tooltip and no entry in the element registry.
        if (c != ListColumn::Preview) {
            ImGui::PushID(static_cast<int>(c));
            // ImGui asserts on an invisible button of zero width, so a column squeezed to nothing
            // still gets one point.
            const bool clicked = ImGui::InvisibleButton("fv-head", ImVec2(std::max(w, 1.f), 24.f));
            const bool hovered = ImGui::IsItemHovered();
            ImGui::PopID();
            std::string long_title = lower_ascii(column_long_title(cx.english, c));
            const std::string tip = fmt::format("{}\u00a0{}", lang::tr(cx.english, "Trier par", "Sort by"), long_title);
            common::record_last_item(common::Role::Button, column_title(cx.english, c), true, false, true);
            if (common::Element* e = common::registry().latest()) {
                common::announce(*e, tip);
                e->selected = sorted;
            }
            if (hovered) {
                dl->AddRectFilled(ImVec2(x, origin.y), ImVec2(x + w, origin.y + 23.f), p.u32(theme::Faint));
                ImGui::SetTooltip("%s", tip.c_str());
            }
            if (clicked) header_click(state, c);
        }
        // Six points are kept on each side of the title and twelve more for the arrow of the
        // sorted column, so that sorting a narrow column may shorten its title.
        const float room = w - 12.f - (sorted ? 12.f : 0.f);
        const auto [title, cut] = single_line(mono(10.f), 10.f, column_title(cx.english, c), room);
        const ImVec2 ts = text_size(mono(10.f), 10.f, title);
        const std::string arrow = state.list_sort_direction == 0 ? "\u25b2" : "\u25bc";
        const float arrow_w = sorted ? text_size(prop(8.f), 8.f, arrow).x + 3.f : 0.f;
        // Titles of numeric columns are set to the right, above their figures. With a column of
        // 80, a title of 30 and an arrow of 8, arrow_w is 11 and the title starts at 80 - 6 - 11 -
        // 30 = 33; it ends at 63, and the arrow fills 66 to 74, which leaves the 6 point margin.
        const float tx = numeric_column(c) ? x + w - 6.f - arrow_w - ts.x : x + 6.f;
        const float ty = origin.y + (24.f - ts.y) / 2.f;
        text_at(dl, mono(10.f), 10.f, ImVec2(tx, ty), p.u32(sorted ? theme::StrongText : theme::SecondaryText), title);
        if (sorted) text_at(dl, prop(8.f), 8.f, ImVec2(tx + ts.x + 3.f, ty + 2.f), p.u32(theme::Accent), arrow);
        x += w;
    }
    dl->PopClipRect();
    // The header's buttons have moved the cursor along the row; it is put back at the left edge
    // just under the header, where the body is to begin.
    ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + 24.f));
}

// A glyph need not have a layer for every master, so null is an ordinary result here. The pointer
// refers into the glyph's own map and holds only as long as that map is not changed.
const model::Layer* layer_of(const model::Glyph& glyph, std::string_view master_id) {
    auto it = glyph.layers.find(master_id);
    return it == glyph.layers.end() ? nullptr : &it->second;
}

// The in-place editor of a list cell; true when the edit ended this frame.
void cell_editor(bool english, State& state, ImVec2 min, float w, const model::Glyph& glyph, Reports& reports) {
    // The caller must have checked that an edit is in progress. This reference ends with the
    // reset() further down, which is why the commit is built from it before the state is cleared.
    ListEdit& edit = *state.list_edit;
    ImGui::SetCursorScreenPos(ImVec2(min.x + 3.f, min.y + 4.f));
    ImGui::PushFont(mono(11.f));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4.f, 2.f));
    ImGui::SetNextItemWidth(std::max(w - 6.f, 10.f));
    // The flag is copied because it is cleared just below, while the test for the end of the edit
    // still needs its value at the start of the frame. SetKeyboardFocusHere applies to the next
    // item, so it has to come before the InputText.
    const bool focus_pending = edit.focus_pending;
    if (focus_pending) {
        ImGui::SetKeyboardFocusHere();
        edit.focus_pending = false;
    }
    char buffer[1024];
    const std::size_t n = std::min(edit.text.size(), sizeof buffer - 1);
    std::copy_n(edit.text.data(), n, buffer);
    buffer[n] = 0;
    theme::note_text(edit.text);
    // The edit's text is replaced only when the field reports a change; an edit ended without
    // typing commits the very text it was opened with.
    if (ImGui::InputText("##fv-edit", buffer, sizeof buffer)) edit.text = buffer;
    const std::string label = fmt::format("{} · {}", column_long_title(english, edit.column), glyph.name);
    common::record_last_item(common::Role::TextField, label, true, false, true);
    const bool deactivated = ImGui::IsItemDeactivated();
    ImGui::PopStyleVar();
    ImGui::PopFont();
    const bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape));
    const bool enter = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)) ||
                       ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter));
    // Escape is tested first because the input field also deactivates on that key; in the other
    // order a cancelled edit would be committed as if the user had clicked elsewhere.
    if (escape) {
        state.list_edit.reset();
    } else if (enter || (deactivated && !focus_pending)) {
        reports.commit = ListEditCommit{edit.glyph, edit.column, edit.text};
        state.list_edit.reset();
    }
}

// A list row's background: the selected row's colour and its accent bar, or alternating
// stripes with an outline under the pointer.
void row_background(const theme::Palette& p, ImDrawList* dl, ImVec2 pos, ImVec2 max, bool selected, bool hovered,
                    std::size_t row) {
    if (selected) {
        dl->AddRectFilled(pos, max, p.u32(theme::SelectedRow));
        dl->AddRectFilled(pos, ImVec2(pos.x + 3.f, max.y), p.u32(theme::Accent));
    } else {
        // The stripe follows the row's position on screen and not the glyph's index, so the
        // alternation stays regular under any filter or sort order.
        dl->AddRectFilled(pos, max, p.u32(row % 2 == 1 ? theme::Faint : theme::Panel));
        if (hovered) dl->AddRect(pos, max, p.u32(theme::Outline));
    }
}

// One cell of a list row: where it stands and the ink of its text.
struct ListCell {
    ImDrawList* dl;
    float x, w, top, centre;
    ImU32 ink;
};

// The Export cell: a tick box of its own.
void export_cell(const Context& cx, const ListCell& cell, const model::Glyph& glyph, std::size_t g, Reports& reports) {
    const theme::Palette& p = *cx.palette;
    ImDrawList* dl = cell.dl;
    const float x = cell.x, w = cell.w, centre = cell.centre;
    ImGui::SetCursorScreenPos(ImVec2(x + w / 2.f - 10.f, centre - 10.f));
    // The name is the same in each row; it becomes unique through the glyph index that list_row
    // keeps pushed while it draws the cells. The item measures 20 points and the painted box 14,
    // both centred on the same point.
    const ImGuiID eid = ImGui::GetID("fv-export");
    const Hit box = interactive(eid, ImVec2(20.f, 20.f), false);
    const std::string label = fmt::format("Export · {}", glyph.name);
    common::record_last_item(common::Role::Toggle, label, true, false, true);
    // A toggle reports its state through `selected`, here the glyph's export flag and not whether
    // the row is selected.
    if (common::Element* e = common::registry().latest(); e && e->id == eid) e->selected = glyph.export_;
    const ImVec2 a(x + w / 2.f - 7.f, centre - 7.f), b(x + w / 2.f + 7.f, centre + 7.f);
    if (glyph.export_) {
        dl->AddRectFilled(a, b, p.u32(theme::Accent), 2.f);
        const ImVec2 s = text_size(prop(11.f), 11.f, "\u2713");
        text_at(dl, prop(11.f), 11.f, ImVec2(x + w / 2.f - s.x / 2.f, centre - s.y / 2.f),
                p.u32(theme::OnAccent), "\u2713");
    } else {
        dl->AddRectFilled(a, b, p.u32(theme::Field), 2.f);
        dl->AddRect(a, b, p.u32(box.hovered ? theme::Outline : theme::Border), 2.f);
    }
    if (box.hovered) ImGui::SetTooltip("%s", label.c_str());
    if (box.clicked) reports.export_toggle = g;
}

// What one cell of a list row shows, by its column.
void cell_contents(const Context& cx, PreviewContext& preview, const ListCell& cell, ListColumn c, std::size_t g,
                   const GlyphRowInfo& info, Reports& reports) {
    const model::Glyph& glyph = cx.font->glyphs[g];
    const theme::Palette& p = *cx.palette;
    const model::Layer* layer = layer_of(glyph, cx.master_id);
    ImDrawList* dl = cell.dl;
    const float x = cell.x, w = cell.w, centre = cell.centre;
    const ImU32 ink = cell.ink;
    // Figures are aligned on their right edge, 6 points from the column's end, so that the digits
    // of successive rows line up under the header's title.
    auto right_text = [&](ImFont* f, float size, const std::string& t, ImU32 colour) {
        const ImVec2 s = text_size(f, size, t);
        text_at(dl, f, size, ImVec2(x + w - 6.f - s.x, centre - s.y / 2.f), colour, t);
    };
    switch (c) {
        case ListColumn::Preview: {
            if (paint_preview(preview, dl, x + 4.f, cell.top + 1.f, x + w - 4.f, cell.top + 29.f, g, 2.f))
                dl->AddCircleFilled(ImVec2(x + w - 7.f, cell.top + 5.f), 2.5f, p.u32(theme::Warning));
            break;
        }
        case ListColumn::Name: {
            const auto [t, cut] = single_line(prop(12.5f), 12.5f, glyph.name, w - 12.f);
            const ImVec2 s = text_size(prop(12.5f), 12.5f, t);
            text_at(dl, prop(12.5f), 12.5f, ImVec2(x + 6.f, centre - s.y / 2.f), ink, t);
            break;
        }
        case ListColumn::Unicode:
            if (!glyph.unicodes.empty()) {
                // A glyph may carry several code points; the column shows the first one only.
                const std::string t = code_point_text(glyph.unicodes.front());
                const ImVec2 s = text_size(mono(11.f), 11.f, t);
                text_at(dl, mono(11.f), 11.f, ImVec2(x + 6.f, centre - s.y / 2.f), p.u32(theme::SecondaryText), t);
            }
            break;
        case ListColumn::Width:
        case ListColumn::Lsb:
        case ListColumn::Rsb: {
            // The width is always known, whereas a sidebearing is optional and its figure is left
            // out when row_info has none.
            std::optional<double> v = c == ListColumn::Width ? std::optional<double>(info.width)
                                      : c == ListColumn::Lsb ? info.lsb
                                                             : info.rsb;
            if (v) right_text(mono(11.f), 11.f, number_text(*v), ink);
            const std::optional<std::string>* key = nullptr;
            // Two kinds of absence are kept apart: a null pointer means the glyph has no layer in
            // this master, an empty optional means the layer has no key for this metric. Both have
            // to be tested before the double dereference.
            if (layer) key = c == ListColumn::Width ? &layer->width_key : c == ListColumn::Lsb ? &layer->lsb_key : &layer->rsb_key;
            if (key && *key) {
                // The key is written at the left in the warning colour beside the figure at the
                // right. Cutting it at w - 36 keeps space for the number: in a column of 90 the
                // key may take 54 points.
                const auto [t, cut] = single_line(mono(10.f), 10.f, **key, w - 36.f);
                const ImVec2 s = text_size(mono(10.f), 10.f, t);
                text_at(dl, mono(10.f), 10.f, ImVec2(x + 4.f, centre - s.y / 2.f), p.u32(theme::Warning), t);
            }
            break;
        }
        case ListColumn::Nodes:
        case ListColumn::Contours:
        case ListColumn::Components: {
            const std::uint64_t n = c == ListColumn::Nodes ? info.nodes : c == ListColumn::Contours ? info.contours : info.components;
            // A count of zero is written in the faint ink instead of the row's own, so the glyphs
            // that do have nodes, contours or components stand out.
            right_text(mono(11.f), 11.f, std::to_string(n), n == 0 ? p.u32(theme::FaintMark) : ink);
            break;
        }
        case ListColumn::Mark:
            if (glyph.mark) {
                dl->AddCircleFilled(ImVec2(x + 11.f, centre), 4.f, mark_colour(*glyph.mark).u32());
                const auto [t, cut] = single_line(prop(11.5f), 11.5f, mark_name(cx.english, *glyph.mark), w - 24.f);
                const ImVec2 s = text_size(prop(11.5f), 11.5f, t);
                text_at(dl, prop(11.5f), 11.5f, ImVec2(x + 20.f, centre - s.y / 2.f), ink, t);
            }
            break;
        case ListColumn::Note: {
            std::string note = glyph.note;
            // The breaks are replaced in a copy, so the row shows a single line while the glyph's
            // note keeps its own line breaks.
            std::ranges::replace(note, '\n', ' ');
            const auto [t, cut] = single_line(prop(11.5f), 11.5f, note, w - 12.f);
            const ImVec2 s = text_size(prop(11.5f), 11.5f, t);
            text_at(dl, prop(11.5f), 11.5f, ImVec2(x + 6.f, centre - s.y / 2.f), p.u32(theme::SecondaryText), t);
            break;
        }
        case ListColumn::Export: export_cell(cx, cell, glyph, g, reports); break;
    }
}

// A double click on an editable cell starts editing it instead of opening the glyph; a
// metric bound to a key is not edited, and the glyph does not open either.
void start_cell_edit(State& state, Reports& reports, ListColumn c, std::size_t g, const model::Glyph& glyph,
                     const model::Layer* layer, const GlyphRowInfo& info) {
    // Meaningful for the three metric columns only. For the Note column this falls through to the
    // right sidebearing, which is harmless because the Note branch below is taken first and does
    // not read it.
    std::optional<double> v = c == ListColumn::Width ? std::optional<double>(info.width)
                              : c == ListColumn::Lsb ? info.lsb
                                                     : info.rsb;
    const std::optional<std::string>* key = nullptr;
    if (layer && c != ListColumn::Note)
        key = c == ListColumn::Width ? &layer->width_key : c == ListColumn::Lsb ? &layer->lsb_key : &layer->rsb_key;
    // cell_interaction has already reported an open for this same double click, so each branch
    // that claims the click has to withdraw it. A metric without a value, such as the sidebearing
    // of a glyph that has none, matches no branch: the report stays and the glyph opens.
    if (c == ListColumn::Note) {
        state.list_edit = ListEdit{glyph.note, g, true, c};
        reports.open.reset();
    } else if (key && *key) {
        reports.open.reset();
    } else if (v) {
        // The edit starts from the text shown in the cell, as number_text writes it. The `true` is
        // the request for the keyboard focus, which cell_editor honours when it next draws this
        // cell.
        state.list_edit = ListEdit{number_text(*v), g, true, c};
        reports.open.reset();
    }
}

// Submits the whole row as one item, then draws the cells over it. The glyph's index stays pushed
// until the end, which keeps the editor and the tick box of different rows apart even though they
// share their names.
void list_row(const Context& cx, State& state, PreviewContext& preview, std::size_t row, std::size_t g,
              const std::vector<ListColumn>& columns, const std::vector<float>& widths, float row_width,
              bool take_focus, Reports& reports) {
    const model::Glyph& glyph = cx.font->glyphs[g];
    const theme::Palette& p = *cx.palette;
    const GlyphRowInfo info = row_info(state, *cx.font, cx.master_id, cx.revision, g, cx.now);
    ImGui::PushID(static_cast<int>(g));
    const ImGuiID id = ImGui::GetID("fv-cell");
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const Hit hit = interactive(id, ImVec2(row_width, 30.f), take_focus);
    const bool selected = state.grid_selection.contains(g);
    record(hit, glyph.name, cell_description(cx.english, glyph), selected);
    if (hit.hovered) ImGui::SetTooltip("%s", cell_description(cx.english, glyph).c_str());
    cell_interaction(hit, g, state, reports);
    // The cells move the cursor about to place their own items. The position just after the row's
    // item is saved here and restored at the end, so the next row does not depend on which columns
    // were drawn.
    const ImVec2 after = ImGui::GetCursorScreenPos();
    if (hit.visible) {
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const ImVec2 max(pos.x + row_width, pos.y + 30.f);
        row_background(p, dl, pos, max, selected, hit.hovered, row);
        const ImU32 ink = p.u32(selected ? theme::StrongText : theme::Text);
        const model::Layer* layer = layer_of(glyph, cx.master_id);
        float x = pos.x + 10.f;
        const float centre = pos.y + 15.f;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const ListColumn c = columns[i];
            const float w = widths[i];
            // The cell being edited shows the field instead of its contents and skips the double
            // click test below; a double click inside the field selects text and does not start
            // the edit again. `x` still has to advance before the `continue`.
            const bool editing = state.list_edit && state.list_edit->glyph == g && state.list_edit->column == c;
            if (editing) {
                cell_editor(cx.english, state, ImVec2(x, pos.y), w, glyph, reports);
                x += w;
                continue;
            }
            const ListCell cell{dl, x, w, pos.y, centre, ink};
            cell_contents(cx, preview, cell, c, g, info, reports);
            // The editable cells: a double click starts editing.
            if ((c == ListColumn::Width || c == ListColumn::Lsb || c == ListColumn::Rsb || c == ListColumn::Note) &&
                ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) &&
                ImGui::IsMouseHoveringRect(ImVec2(x, pos.y), ImVec2(x + w, pos.y + 30.f))) {
                start_cell_edit(state, reports, c, g, glyph, layer, info);
            }
            x += w;
        }
    }
    ImGui::PopID();
    ImGui::SetCursorScreenPos(after);
}

// ---- Context menu ----

void context_menu(const Context& cx, State& state, Actions& actions) {
    if (!ImGui::BeginPopup("fv-menu")) return;
    // The menu stays open over many frames while the font may lose glyphs, so the remembered index
    // is checked against the present count each time; if it has gone out of range the popup is
    // simply empty.
    if (state.menu_glyph && *state.menu_glyph < cx.font->glyphs.size()) {
        const std::size_t g = *state.menu_glyph;
        glyph_context_menu(cx.english, g, cx.font->glyphs[g].mark, *cx.palette, actions.menu);
    }
    ImGui::EndPopup();
}

// ---- Filter bar and empty panel ----

void filter_bar(const Context& cx, State& state, Actions& actions) {
    const theme::Palette& p = *cx.palette;
    // An empty item of 10 points followed by SameLine serves as the left indent, the same inset as
    // the grid's rows.
    ImGui::Dummy(ImVec2(10.f, 1.f));
    ImGui::SameLine(0.f, 0.f);
    ImGui::AlignTextToFramePadding();
    common::tinted_label(
        p, filter_bar_text(cx.english, *cx.font, cx.master_id, state.glyph_filter, state.glyph_filter_arg));
    ImGui::SameLine();
    const common::Response r = common::with_tooltip(
        common::palette_button(p, all_glyphs_text(cx.english, cx.font->glyphs.size())), false,
        lang::tr(cx.english, "Retire le filtre (onglet Catégories, en bas à droite)",
                 "Removes the filter (Categories tab, bottom right)"));
    if (r.clicked) actions.clear_filter = true;
}

void empty_panel(const Context& cx, State& state, Actions& actions) {
    const theme::Palette& p = *cx.palette;
    const Search search = prepare_search(state.glyph_search);
    const EmptyPanel panel = empty_panel_texts(cx.english, *cx.font, search.trimmed);
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const ImVec2 start = ImGui::GetCursorPos();
    // Centres a block taken to be 380 by 90 points. In a space of 1000 by 500 it starts 310 to the
    // right and 205 down; in a smaller space the offsets stop at zero, so the text does not begin
    // outside the window.
    ImGui::SetCursorPos(ImVec2(start.x + std::max(0.f, (avail.x - 380.f) / 2.f), start.y + std::max(0.f, (avail.y - 90.f) / 2.f)));
    ImGui::BeginGroup();
    common::tinted_label(p, panel.label);
    ImGui::Dummy(ImVec2(1.f, 6.f));
    // The panel may have a message and no button. When there is one, `which` decides what it does:
    // add the glyphs the search asked for, clear the filter, or open the window that adds glyphs.
    if (panel.button) {
        const common::Response r = panel.accent ? common::accent_button(p, *panel.button) : common::palette_button(p, *panel.button);
        if (r.clicked) {
            switch (panel.which) {
                case EmptyPanel::Case::NoMatch: actions.add_entries = missing_requested(*cx.font, search.trimmed); break;
                case EmptyPanel::Case::FilterEmpty: actions.clear_filter = true; break;
                case EmptyPanel::Case::NoGlyphs: actions.show_add_glyphs = true; break;
            }
        }
    }
    ImGui::EndGroup();
}

}  // namespace

// Finds the origin, baseline and scale that keep the ink inside the rectangle. It starts from the
// advance width centred at the requested scale, and changes that only as far as needed: first a
// smaller scale, then a shift. Without ink the starting placement is returned as it is.
Placement place_in_cell(const std::optional<draw::MeshBounds>& ink, double advance, float x0, float y0, float x1,
                        float y1, float scale, float baseline) {
    const float centre = (x0 + x1) / 2.f;
    Placement at{centre - static_cast<float>(advance) * scale / 2.f, baseline, scale};
    if (!ink) return at;
    // One pixel is left round the ink for its soft border.
    const float left = x0 + 1.f, right = x1 - 1.f, top = y0 + 1.f, bottom = y1 - 1.f;
    // Font units grow upwards and screen points downwards, so the ink's top y1 becomes the smaller
    // screen coordinate. The lambda reads `at` by reference and must be called again after the
    // scale or origin changes.
    auto box = [&] {
        return std::array<float, 4>{at.ox + ink->x0 * at.scale, at.baseline - ink->y1 * at.scale,
                                    at.ox + ink->x1 * at.scale, at.baseline - ink->y0 * at.scale};
    };
    std::array<float, 4> b = box();
    if (b[0] >= left && b[2] <= right && b[1] >= top && b[3] <= bottom) return at;
    const float width = ink->x1 - ink->x0, height = ink->y1 - ink->y0;
    // The fit is a factor on the requested scale and never exceeds 1, so small ink is not
    // enlarged. Ink of 1400 units at scale 0.1 is 140 points wide; with 98 available the fit is
    // 0.7 and the scale becomes 0.07. The tighter of the two directions wins.
    float fit = 1.f;
    if (width * scale > right - left && width > 0.f) fit = std::min(fit, (right - left) / (width * scale));
    if (height * scale > bottom - top && height > 0.f) fit = std::min(fit, (bottom - top) / (height * scale));
    if (fit < 1.f) {
        // Smaller about the point where the frame's baseline meets the centre line.
        at.scale = scale * fit;
        const float mid = y0 + (y1 - y0) / 2.f;
        // The baseline moves towards the middle of the cell by the same factor: with the middle at
        // 38, the baseline at 62 and a fit of 0.5 it goes to 38 + 24 × 0.5 = 50. The advance is
        // then centred again at the new scale.
        at.baseline = mid + (baseline - mid) * fit;
        at.ox = centre - static_cast<float>(advance) * at.scale / 2.f;
        b = box();
    }
    // After the fit the ink is no wider or taller than the space, so pushing it in from one side
    // does not push it out at the other. The horizontal and vertical shifts are independent, which
    // is why the box is not computed again between them.
    if (b[0] < left) at.ox += left - b[0];
    else if (b[2] > right) at.ox -= b[2] - right;
    if (b[1] < top) at.baseline += top - b[1];
    else if (b[3] > bottom) at.baseline -= b[3] - bottom;
    return at;
}

namespace {

// The caller's clock is preferred when there is one, so time limits can be driven from outside;
// otherwise the real clock is read.
Clock::time_point budget_now(const PreviewContext& cx) { return cx.clock ? cx.clock() : Clock::now(); }

}  // namespace

// Tries the real outline first, then the substitutes. The result tells only whether the layer is
// absent or has neither contours nor components; it is false for a glyph whose mesh is still to be
// made. An index beyond the font counts as empty and paints nothing.
bool paint_preview(PreviewContext& cx, ImDrawList* painter, float x0, float y0, float x1, float y1,
                   std::size_t glyph_index, float margin) {
    if (!cx.font || glyph_index >= cx.font->glyphs.size()) return true;
    const model::Glyph& glyph = cx.font->glyphs[glyph_index];
    auto it = glyph.layers.find(cx.master_id);
    const model::Layer* layer = it == glyph.layers.end() ? nullptr : &it->second;
    const bool empty = !layer || (layer->contours.empty() && layer->components.empty());
    const double span = cx.ascender - cx.descender;
    // A master whose ascender does not lie above its descender has no scale to draw at.
    if (!(span > 0.0) || !std::isfinite(span)) return empty;
    const float h = y1 - y0;
    // The scale makes the master's ascender to descender span fill the height between the margins.
    // With a height of 76, a margin of 6 and a span of 1000 it is 64 / 1000 = 0.064; an ascender
    // of 800 then puts the baseline 6 + 51.2 = 57.2 points below the top.
    const float k = static_cast<float>((h - 2.f * margin) / span);
    // A rectangle no higher than its two margins leaves a scale of zero or less, and nothing is
    // drawn.
    if (!(k > 0.f)) return empty;
    const float baseline = y0 + margin + static_cast<float>(cx.ascender) * k;
    const theme::Palette& p = *cx.palette;
    // Shows the glyph's first code point as faint text from the interface font, at half the height
    // of the cell. A glyph without code point, or with one that cannot be printed, gets no
    // substitute.
    auto draw_character = [&] {
        if (glyph.unicodes.empty() || !printable(glyph.unicodes.front())) return;
        std::string text;
        files::append_utf8(text, glyph.unicodes.front());
        const float size = std::max(h / 2.f, 1.f);
        ImFont* f = theme::font(Family::Proportional, size);
        const ImVec2 s = text_size(f, size, text);
        text_at(painter, f, size, ImVec2((x0 + x1 - s.x) / 2.f, (y0 + y1 - s.y) / 2.f), p.u32(theme::FaintMark), text);
    };
    if (empty) {
        if (cx.ghost && cx.meshes) {
            // The answer has three forms: no value means the ghost is not ready yet and another
            // frame is needed; a value holding null means there is no ghost, so the character is
            // drawn; otherwise the ghost is drawn, centred by its own width.
            const std::optional<draw::SharedGhost> ghost = cx.ghost(glyph_index, *cx.meshes, budget_now(cx));
            if (!ghost) {
                // Not made yet: the cell stays empty rather than show its character for a frame.
                cx.missing_mesh = true;
                return true;
            }
            if (*ghost) {
                const float gx = (x0 + x1) / 2.f - static_cast<float>((*ghost)->width) * k / 2.f;
                draw::place_mesh(painter, (*ghost)->mesh, p.u32(theme::FaintMark), gx, baseline, k);
                return true;
            }
        }
        draw_character();
        return true;
    }
    // The drawing stays inside its rectangle: a glyph whose ink leaves it (accents above
    // the ascender, wide ligatures, deep ogoneks) is made smaller until its box fits, then
    // moved in; the clip keeps even the soft border off the neighbouring cells.
    auto paint = [&](const std::vector<const draw::FillMesh*>& meshes, const std::vector<ImU32>& colours) {
        // The ink is the union of the bounds of all the meshes, so the layers of a coloured glyph
        // are scaled and moved together and stay in register. Meshes without bounds are passed
        // over, and the first one that has them starts the union.
        std::optional<draw::MeshBounds> ink;
        for (const draw::FillMesh* m : meshes) {
            if (auto b = draw::mesh_bounds(*m)) {
                if (!ink) ink = b;
                ink->x0 = std::min(ink->x0, b->x0), ink->y0 = std::min(ink->y0, b->y0);
                ink->x1 = std::max(ink->x1, b->x1), ink->y1 = std::max(ink->y1, b->y1);
            }
        }
        // The layer is known to exist here: a glyph without one counted as empty and has already
        // returned.
        const Placement at = place_in_cell(ink, layer->width, x0, y0, x1, y1, k, baseline);
        painter->PushClipRect(ImVec2(x0, y0), ImVec2(x1, y1), true);
        for (std::size_t i = 0; i < meshes.size(); ++i)
            draw::place_mesh_smooth(painter, *meshes[i], colours[i], at.ox, at.baseline, at.scale);
        painter->PopClipRect();
    };
    if (cx.meshes) {
        // A coloured drawing takes precedence over the plain shape. Its meshes are painted in the
        // order given, so later ones lie on top, and a mesh without a colour of its own takes the
        // theme's strong text colour.
        if (auto coloured = cx.meshes->coloured(*cx.font, cx.revision, glyph_index, cx.master_id)) {
            std::vector<const draw::FillMesh*> meshes;
            std::vector<ImU32> colours;
            for (const draw::ColouredMesh& m : **coloured) {
                if (m.mesh.empty()) continue;
                meshes.push_back(&m.mesh);
                colours.push_back(m.colour.value_or(p.u32(theme::StrongText)));
            }
            paint(meshes, colours);
            return false;
        }
        // The budget's time is passed on, so this may come back without a value, and the code then
        // goes on to the substitute below. A value that holds null is a finished answer: nothing
        // is painted and no further frame is requested for it.
        if (auto mesh = cx.meshes->cell_shapes(*cx.font, cx.revision, glyph_index, cx.master_id, budget_now(cx))) {
            if (*mesh) paint({mesh->get()}, {p.u32(theme::StrongText)});
            return false;
        }
    }
    // The character stands in until the mesh exists. The flag is collected over all the cells of
    // the frame, and draw() turns it into a request to repaint; without it the substitute would
    // stay until something else caused a frame.
    cx.missing_mesh = true;
    draw_character();
    return false;
}

void glyph_context_menu(bool english, std::size_t glyph, std::optional<std::uint8_t> mark,
                        const theme::Palette& palette, std::optional<MenuChoice>& slot) {
    // The first member is the key handed back in the MenuChoice and stays the same in both
    // languages; only the label is translated. Code that acts on the choice depends on these exact
    // keys.
    const std::pair<const char*, std::string_view> items[] = {
        {"open", lang::tr(english, "Ouvrir", "Open")},
        {"dup", lang::tr(english, "Dupliquer", "Duplicate")},
        {"alt", lang::tr(english, "Créer une alternative", "Create an alternate")},
        {"ghost", lang::tr(english, "Adopter le fantôme", "Adopt the ghost")},
        {"comp", lang::tr(english, "Construire le composite", "Build composite")},
        {"del", lang::tr(english, "Supprimer", "Delete")},
    };
    for (const auto& [key, label] : items) {
        if (ImGui::Selectable(std::string(label).c_str())) {
            slot = MenuChoice{glyph, key};
            ImGui::CloseCurrentPopup();
        }
        common::record_last_item(common::Role::Button, label, true, false, true);
    }
    ImGui::Dummy(ImVec2(0.f, 3.f));
    ImGui::Separator();
    ImGui::Dummy(ImVec2(0.f, 3.f));
    mark_colour_row(english, mark, palette, glyph, slot);
}

// Offers the marks as a row of swatches, then a button that removes the mark. The choice is
// returned in the same slot as the menu's entries, coded as "m" and the index, for example "m3",
// or "mx" for no mark; the slot is left alone when nothing is clicked.
void mark_colour_row(bool english, std::optional<std::uint8_t> mark, const theme::Palette& palette, std::size_t glyph,
                     std::optional<MenuChoice>& slot) {
    ImDrawList* painter = ImGui::GetWindowDrawList();
    for (std::uint8_t m = 0; m < 8; ++m) {
        // The buttons all bear the name "swatch", so the index has to be pushed to give each an
        // identity of its own.
        ImGui::PushID(m);
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const bool clicked = ImGui::InvisibleButton("swatch", ImVec2(20.f, 20.f));
        const bool hovered = ImGui::IsItemHovered();
        const bool focused = ImGui::IsItemFocused();
        // When the row is wider than its window, moving the focus by keyboard brings the focused
        // swatch into view; a focus set by the mouse does not scroll.
        if (focused && ImGui::GetIO().NavVisible) ImGui::SetScrollHereX(0.5f);
        const std::string_view name = lang::tr(english, MARK_COLOURS[m].french, MARK_COLOURS[m].english);
        common::record_last_item(common::Role::Swatch, name, true, false, true);
        // The swatch is a bare invisible button, so the response that with_tooltip expects is
        // filled in by hand. It has to be done before another item is submitted, because the
        // identifier and rectangle are those of the last item.
        common::Response r;
        r.id = ImGui::GetItemID();
        r.min = ImGui::GetItemRectMin();
        r.max = ImGui::GetItemRectMax();
        r.hovered = hovered;
        r.focused = focused;
        common::with_tooltip(r, mark == m, name);
        painter->AddRectFilled(ImVec2(at.x + 3.f, at.y + 3.f), ImVec2(at.x + 17.f, at.y + 17.f),
                               MARK_COLOURS[m].colour.u32(), 2.f);
        // A glyph without mark compares unequal to every index, so none of the swatches gets the
        // strong ring.
        if (mark == m) {
            painter->AddRect(at, ImVec2(at.x + 20.f, at.y + 20.f), palette.u32(theme::StrongText), 3.f, 0, 2.f);
        } else if (hovered) {
            painter->AddRect(at, ImVec2(at.x + 20.f, at.y + 20.f), palette.u32(theme::Outline), 3.f, 0, 1.f);
        }
        if (clicked) {
            slot = MenuChoice{glyph, fmt::format("m{}", m)};
            ImGui::CloseCurrentPopup();
        }
        ImGui::PopID();
        ImGui::SameLine(0.f, 4.f);
    }
    const common::Response none = common::with_tooltip(common::icon_button(icons::Icon::Close, palette[theme::SecondaryText]),
                                                       false, lang::tr(english, "Sans étiquette", "No label"));
    if (none.clicked) {
        slot = MenuChoice{glyph, "mx"};
        ImGui::CloseCurrentPopup();
    }
}

namespace {

// The keys of the grid and the list: the arrows move the cursor, select-all, Enter and Delete.
struct GridKeys {
    bool moved = false, enter = false, remove = false;
};

// Reads the keys for the frame. Cursor moves and select-all change the state here, before the
// cells are drawn, so they show in the same frame; Enter and Delete are only returned and are
// acted on in apply_reports.
GridKeys grid_keys(State& state, const std::vector<std::size_t>& visible, std::size_t columns) {
    ImGuiIO& io = ImGui::GetIO();
    GridKeys out;
    // Signed, because moving up a row needs the negative of the column count; with 6 columns, Down
    // moves by 6 and Up by -6.
    const long n = static_cast<long>(columns);
    long d = 0;
    // One direction is taken per frame, in the order left, right, up, down. The arrows repeat
    // while held, unlike the keys below, which pass `false` and so act once per press.
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_LeftArrow))) d = -1;
    else if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_RightArrow))) d = 1;
    else if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_UpArrow))) d = -n;
    else if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_DownArrow))) d = n;
    if (d != 0) {
        move_cursor(state, visible, d, io.KeyShift);
        out.moved = true;
        // The arrows are the view's: the toolkit's own move between widgets is dropped.
        ImGui::NavMoveRequestCancel();
    }
    if ((io.KeyCtrl || io.KeySuper) && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_A), false))
        state.grid_selection = std::set<std::size_t>(visible.begin(), visible.end());
    out.enter = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
                ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
    out.remove = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Delete), false) ||
                 ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Backspace), false);
    return out;
}

// The filter's bar while one is chosen, and the suggestion cards it allows.
void filter_and_suggestions(const Context& cx, State& state, Actions& actions) {
    if (state.glyph_filter != 0) {
        filter_bar(cx, state, actions);
        ImGui::Dummy(ImVec2(1.f, 6.f));
    }
    if (cx.suggestions && !state.suggestions_hidden &&
        filter_allows_suggestions(state.glyph_filter, state.glyph_filter_arg)) {
        for (const SuggestionCard& card : suggestion_cards(cx.english, *cx.suggestions, state.glyph_filter)) {
            const CardClicks clicks = suggestion_card(cx.english, *cx.palette, card);
            if (clicks.action) actions.suggestion = card.kind;
            if (clicks.hide) actions.hide_suggestions = true;
        }
    }
}

// What the cells draw their glyphs from.
PreviewContext preview_context(const Context& cx) {
    PreviewContext preview;
    preview.font = cx.font;
    preview.master_id = cx.master_id;
    preview.revision = cx.revision;
    preview.meshes = cx.meshes;
    preview.palette = cx.palette;
    preview.ghost = cx.ghost;
    preview.clock = cx.clock;
    if (const model::Master* m = cx.font->master(cx.master_id)) {
        preview.ascender = m->ascender;
        preview.descender = m->descender;
    }
    return preview;
}

// One row of the grid, its cells side by side.
void grid_row(const Context& cx, State& state, PreviewContext& preview, const std::vector<std::size_t>& visible,
              std::size_t r, const GridGeometry& geo, bool focus_moves, Reports& reports) {
    ImGui::Dummy(ImVec2(10.f, 1.f));
    ImGui::SameLine(0.f, 0.f);
    for (std::size_t k = 0; k < geo.columns; ++k) {
        const std::size_t at = r * geo.columns + k;
        // The last row may be short: with 20 glyphs in 6 columns, row 3 holds the positions 18 and
        // 19 and stops at the third cell.
        if (at >= visible.size()) break;
        if (k > 0) ImGui::SameLine(0.f, 0.f);
        const std::size_t gi = visible[at];
        grid_cell(cx, state, preview, gi, cx.cell, geo.cell_height, focus_moves && state.focused_glyph == gi,
                  reports);
    }
}

// The list's columns, their widths and the row's, with the header row drawn.
struct ListLayout {
    std::vector<ListColumn> columns;
    std::vector<float> widths;
    float row_width = 0.f;
};

// Besides computing the widths this draws the header at the cursor, so it must be called exactly
// where the header belongs, before the body's child window is opened.
ListLayout list_layout(const Context& cx, State& state, float width) {
    ListLayout out;
    out.columns = visible_columns(cx.list_hidden ? *cx.list_hidden : std::vector<std::string>{});
    // The body's vertical scroll bar takes its share of the width.
    out.widths = column_widths(out.columns, width - 20.f - ImGui::GetStyle().ScrollbarSize);
    for (float w : out.widths) out.row_width += w;
    // The 20 points taken off above come back as 10 on each side of the columns. With a width of
    // 1014 and a scroll bar of 14 the columns share 980, and if they fill it the row is 1000 wide.
    out.row_width += 20.f;
    header_row(cx, state, out.columns, out.widths);
    return out;
}

// What the cells and the keys reported, as the state and the actions of the frame.
void apply_reports(State& state, const std::vector<std::size_t>& visible, const Reports& reports, const GridKeys& pressed,
                   Actions& actions) {
    // The focus record.
    if (reports.focus) {
        // The glyph is stored together with ImGui's focus identifier. The next frame compares that
        // identifier with the current one to learn whether the focus has since gone to another
        // widget.
        state.cell_focus = reports.focus;
        state.cell_focus_id = GImGui->NavId;
    }
    // The click is applied before the targets of an open are worked out, so that these are read
    // from the selection as the click left it.
    if (reports.click) apply_click(state, visible, reports.click->glyph, reports.click->shift, reports.click->command);
    actions.click = reports.click;
    actions.commit = reports.commit;
    actions.export_toggle = reports.export_toggle;
    if (reports.open) actions.open = open_targets(state, *reports.open);
    // A double click that already gave something to open takes precedence over Enter, and Enter
    // over Delete. The second test of `enter` is needed because the first branch is also skipped
    // when a double click has filled the list.
    if (pressed.enter && actions.open.empty()) actions.open = enter_targets(state, visible);
    else if (pressed.remove && !pressed.enter) actions.delete_selection = true;
}

}  // namespace

// Runs a frame in a fixed order: choose and order the glyphs, read the keys, draw the cards and
// the header, draw the rows in view, then apply what the cells reported. Decisions that concern
// the font are returned as actions; the state keeps the selection, focus, scroll and edit. The
// context must have a font.
Actions draw(const Context& cx, State& state) {
    Actions actions;
    const model::Font& font = *cx.font;
    const ImGuiContext& g = *GImGui;
    ImGuiIO& io = ImGui::GetIO();

    const Search search = prepare_search(state.glyph_search);
    std::vector<std::size_t> visible = visible_glyphs(font, cx.master_id, state.glyph_filter, state.glyph_filter_arg, search);
    // Cleared before the sorting and the rows are dealt with, so that what measure_pending says at
    // the end concerns this frame alone.
    state.measure_deadline.reset();
    state.measure_pending = false;
    if (cx.list) {
        sidebearing_cache_upkeep(state.sidebearing_cache, font, cx.master_id, cx.revision);
        // While hold_order is set the list is shown in the order that visible_glyphs gives,
        // without the column sort.
        if (!cx.hold_order) visible = list_order(state, font, cx.master_id, cx.revision, std::move(visible), cx.now);
    }
    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    const float width = ImGui::GetContentRegionAvail().x;
    const GridGeometry geo = grid_geometry(cx.cell, width, visible.size(), spacing, cx.list);

    if (visible.empty()) {
        // With no row left, no editor could be drawn to end the edit; leaving it set would keep
        // the keys disabled once glyphs are shown again.
        state.list_edit.reset();
        empty_panel(cx, state, actions);
        return actions;
    }

    // The focus record of the last frame holds only while that cell still has the focus.
    if (state.cell_focus && g.NavId != state.cell_focus_id) state.cell_focus.reset();

    // Keys: when no other widget has the keyboard and no list cell is being edited.
    const bool cell_had_focus = state.cell_focus.has_value();
    // The view takes the keys when ImGui has no focused widget, when the focused one was no longer
    // submitted, or when the focus is on one of its own cells. An edit in progress or a text field
    // keeps them, so that Backspace there does not delete glyphs.
    const bool keys = !cx.add_glyphs_open && !state.list_edit && !io.WantTextInput &&
                      (g.NavId == 0 || !g.NavIdIsAlive || cell_had_focus) && ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows);
    const GridKeys pressed = keys ? grid_keys(state, visible, geo.columns) : GridKeys{};

    ImGui::Dummy(ImVec2(1.f, 8.f));
    filter_and_suggestions(cx, state, actions);

    PreviewContext preview = preview_context(cx);
    if (cx.meshes) cx.meshes->begin_budget(budget_now(preview));

    Reports reports;
    // The keyboard focus follows the cursor only if a cell already held it; otherwise the arrows
    // move the cursor and leave ImGui's focus where it is.
    const bool focus_moves = pressed.moved && cell_had_focus;
    ListLayout list;
    if (cx.list) list = list_layout(cx, state, width);
    const std::vector<ListColumn>& columns = list.columns;
    const std::vector<float>& widths = list.widths;
    const float row_width = list.row_width;

    const float pitch = geo.pitch;
    if (state.scroll_to_focus) {
        state.scroll_to_focus = false;
        // SetNextWindowScroll acts on the next window begun, so this has to precede BeginChild.
        // The -1 leaves the horizontal scroll as it is, and the request was cleared above so that
        // it scrolls once.
        if (auto y = scroll_for_focus(state, visible, geo.columns, pitch)) ImGui::SetNextWindowScroll(ImVec2(-1.f, *y));
    }
    const ImGuiWindowFlags flags = cx.list ? ImGuiWindowFlags_HorizontalScrollbar : ImGuiWindowFlags_None;
    if (ImGui::BeginChild("fv-body", ImVec2(0.f, 0.f), false, flags)) {
        const float top = ImGui::GetScrollY();
        const float bottom = top + ImGui::GetWindowHeight();
        // Only the rows that meet the visible band are submitted, which keeps a large font
        // affordable; the cursor then jumps over the rows above them.
        const RowRange range = row_range(geo.rows, pitch, spacing, top, bottom);
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.f, 0.f));
        const ImVec2 origin = ImGui::GetCursorPos();
        ImGui::SetCursorPos(ImVec2(origin.x, origin.y + static_cast<float>(range.first) * pitch));
        for (std::size_t r = range.first; r < range.end; ++r) {
            if (cx.list) {
                const std::size_t gi = visible[r];
                list_row(cx, state, preview, r, gi, columns, widths, row_width,
                         focus_moves && state.focused_glyph == gi, reports);
            } else {
                grid_row(cx, state, preview, visible, r, geo, focus_moves, reports);
            }
            ImGui::Dummy(ImVec2(1.f, pitch - spacing - (cx.list ? 30.f : geo.cell_height + 4.f)));
        }
        // The whole content height, so the scroll bar spans every row.
        ImGui::SetCursorPos(ImVec2(origin.x, origin.y + range.content_height));
        // Moving the cursor alone does not enlarge the content; an item must be submitted there.
        // In the list it has the row's full width, which gives the horizontal scroll bar its
        // range.
        ImGui::Dummy(ImVec2(cx.list ? row_width : 1.f, 0.f));
        ImGui::PopStyleVar();
        context_menu(cx, state, actions);
        // These calls refer to the current window, so they must stand before EndChild. The
        // horizontal offset is what the header uses in the next frame.
        state.grid_scroll_offset = ImGui::GetScrollY();
        state.grid_viewport_height = ImGui::GetWindowHeight();
        if (cx.list) state.list_scroll_x = ImGui::GetScrollX();
    }
    // EndChild is due whether or not BeginChild returned true, and therefore stands outside the
    // condition.
    ImGui::EndChild();

    apply_reports(state, visible, reports, pressed, actions);
    actions.repaint = preview.missing_mesh || state.measure_pending;
    return actions;
}

// Draws the controls on one line and returns what was asked for. Only the search text is written
// into the state directly; mode, cell size, columns and the commands on the selection are left to
// the caller, so the bar shows a change once the context carries it.
TopBarActions top_bar(const Context& cx, State& state) {
    TopBarActions out;
    const theme::Palette& p = *cx.palette;
    if (common::palette_button(p, lang::tr(cx.english, "Ajouter des glyphes\u2026", "Add glyphs\u2026")).clicked)
        out.add_glyphs = true;
    ImGui::SameLine();
    common::divider(p);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(180.f);
    char buffer[256];
    const std::size_t n = std::min(state.glyph_search.size(), sizeof buffer - 1);
    std::copy_n(state.glyph_search.data(), n, buffer);
    buffer[n] = 0;
    theme::note_text(state.glyph_search);
    // ImGui draws the hint of an empty field in its disabled text colour, so that colour is
    // replaced for this field and restored right after.
    ImGui::PushStyleColor(ImGuiCol_TextDisabled, p[theme::SecondaryText].vec4());
    if (ImGui::InputTextWithHint("##fv-search", lang::tr(cx.english, "Nom ou caractère", "Name or character"), buffer,
                                 sizeof buffer))
        state.glyph_search = buffer;
    ImGui::PopStyleColor();
    common::record_last_item(common::Role::TextField, lang::tr(cx.english, "Rechercher un glyphe", "Search glyphs"),
                             true, false, true);
    ImGui::SameLine();
    common::divider(p);
    ImGui::SameLine();
    // Clicking the chip of the mode already shown reports nothing, so `list` is set only for a
    // real change of mode.
    if (common::accent_chip(p, lang::tr(cx.english, "Grille", "Grid"), !cx.list).clicked && cx.list) out.list = false;
    ImGui::SameLine(0.f, 4.f);
    if (common::accent_chip(p, lang::tr(cx.english, "Liste", "List"), cx.list).clicked && !cx.list) out.list = true;
    ImGui::SameLine();
    common::divider(p);
    ImGui::SameLine();
    if (cx.list) {
        const std::string columns_label = lang::tr(cx.english, "Colonnes", "Columns");
        if (common::palette_button(p, columns_label).clicked) ImGui::OpenPopup("fv-columns");
        // The width is fixed and the height of zero lets the popup fit its contents. It applies to
        // the next window, so it stands directly before BeginPopup.
        ImGui::SetNextWindowSize(ImVec2(170.f, 0.f));
        if (ImGui::BeginPopup("fv-columns")) {
            const std::vector<std::string> none;
            const std::vector<std::string>& hidden = cx.list_hidden ? *cx.list_hidden : none;
            for (int i = 0; i < settings::list_column_count; ++i) {
                const auto c = static_cast<ListColumn>(i);
                // The name column is not offered, so it cannot be hidden from here.
                if (c == ListColumn::Name) continue;
                bool shown = std::ranges::find(hidden, settings::list_column_key(c)) == hidden.end();
                if (ImGui::Checkbox(std::string(column_long_title(cx.english, c)).c_str(), &shown))
                    out.column_toggle = {c, shown};
                common::record_last_item(common::Role::Toggle, column_long_title(cx.english, c), true, false, true);
            }
            ImGui::EndPopup();
        }
    } else {
        common::row_tinted_label(p, lang::tr(cx.english, "Taille", "Size"));
        ImGui::SameLine();
        float cell = cx.cell;
        ImGui::SetNextItemWidth(110.f);
        // The slider works on a local copy. Its limits can be passed by typing a value after a
        // Ctrl+click, so the result is clamped: a typed 500 is reported as 200.
        if (ImGui::SliderFloat("##fv-cell", &cell, 48.f, 200.f, "%.0f")) out.cell = std::clamp(cell, 48.f, 200.f);
        const std::pair<const char*, float> sizes[] = {{"S", 64.f}, {"M", 92.f}, {"L", 128.f}};
        for (const auto& [label, value] : sizes) {
            ImGui::SameLine(0.f, 4.f);
            if (common::accent_chip(p, label, size_chip_selected(cx.cell, value)).clicked) out.cell = value;
        }
    }
    if (const std::size_t count = state.grid_selection.size(); count > 0) {
        ImGui::SameLine();
        common::divider(p);
        ImGui::SameLine();
        common::mono_label(p, selected_text(cx.english, count));
        ImGui::SameLine(0.f, 8.f);
        if (common::palette_button(p, lang::tr(cx.english, "Ouvrir", "Open")).clicked) out.open = true;
        ImGui::SameLine(0.f, 4.f);
        if (common::palette_button(p, lang::tr(cx.english, "Supprimer", "Delete")).clicked) out.remove = true;
    }
    ImGui::SameLine(0.f, 12.f);
    // The summary takes what is left of the line and is dropped at 40 points or less. NewLine then
    // ends the line that the SameLine above left open; otherwise the next item would be placed
    // beside the bar.
    if (const float room = ImGui::GetContentRegionAvail().x; room > 40.f) {
        ImGui::BeginChild("##fv-summary", ImVec2(room, theme::interact_height), false,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
        // Unlike draw(), the bar can be shown without a font; the summary is then left blank but
        // keeps its place.
        if (cx.font)
            summary_line(cx.english, static_cast<double>(cx.font->info.upm), cx.font->masters, cx.font->glyphs,
                         cx.master_id, p);
        ImGui::EndChild();
    } else {
        ImGui::NewLine();
    }
    return out;
}

}  // namespace quillery::ui::fontview
