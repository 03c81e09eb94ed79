// The spacing table under the proof strip: the sidebearings and widths of the strip's glyphs,
// typed in place, stepped with the arrows, Enter moving on to the next editable cell.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/witness/witness.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::ui::witness {

namespace {

using theme::Family;
using theme::Palette;

// The fields' background inside the table: the accent with every channel × 0.22.
ImU32 field_fill(const Palette& p) {
    const theme::Rgba a = p[theme::Accent];
    const auto k = [](std::uint8_t v) {
        // Adding 0.5 before the cast rounds to nearest: 255 gives 56.
        return static_cast<std::uint8_t>(std::min(std::max(static_cast<float>(v) * 0.22f + 0.5f, 0.f), 255.f));
    };
    return theme::Rgba{k(a.r), k(a.g), k(a.b), k(a.a)}.u32();
}

// What the cell functions share for one frame. It holds references to locals of spacing_contents
// and its callers, so it must not be kept beyond the drawing.
struct Columns {
    const Context& cx;
    TableState& state;
    const std::vector<std::size_t>& glyphs;
    std::size_t current;
    TableActions& out;
};

// The keys of a focused cell: a step of the arrows (Shift: 10), Enter and Escape.
struct CellKeys {
    int step = 0;
    bool enter = false;
    bool escape = false;
};

// The keys are read globally, so this is called only for the cell that has the focus; otherwise
// every cell would step at once.
CellKeys cell_keys() {
    CellKeys k;
    const bool shift = ImGui::GetIO().KeyShift;
    const int up = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_UpArrow)) ? 1 : 0;
    const int down = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_DownArrow)) ? 1 : 0;
    // Up and Down pressed together cancel out, and Shift with Down gives -10. IsKeyPressed repeats
    // by default, so a held arrow goes on stepping.
    k.step = (shift ? 10 : 1) * (up - down);
    k.enter = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)) ||
              ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter));
    k.escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape));
    return k;
}

// The cell's field. While it has the focus the toolkit edits a text of its own: `replace`
// goes in through its callback, selected whole as when the field gains the focus.
void cell_field(const std::string& label, std::string& text, std::optional<std::string>& replace) {
    ImGui::SetNextItemWidth(54.f);
    char buffer[64];
    const std::size_t n = std::min(text.size(), sizeof buffer - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = '\0';
    // The lambda captures nothing, as ImGui takes a plain function pointer; `replace` reaches it
    // through UserData. The callback runs while the field is active, and resetting the value makes
    // the replacement happen once, leaving later typing alone.
    const auto take = [](ImGuiInputTextCallbackData* data) {
        auto* wanted = static_cast<std::optional<std::string>*>(data->UserData);
        if (*wanted) {
            data->DeleteChars(0, data->BufTextLen);
            data->InsertChars(0, (*wanted)->c_str());
            data->SelectAll();
            wanted->reset();
        }
        return 0;
    };
    if (ImGui::InputText(label.c_str(), buffer, sizeof buffer,
                         ImGuiInputTextFlags_AutoSelectAll | ImGuiInputTextFlags_CallbackAlways, take, &replace))
        text = buffer;
}

// After Enter: the next editable cell takes the focus, the first after the last.
void focus_next_cell(Columns& c, std::size_t glyph, SpacingSide side) {
    const Context& cx = c.cx;
    const auto cells = editable_cells(*cx.font, c.glyphs, c.current, cx.edited_layer_id, cx.master_id);
    // A cell that is no longer in the list counts like the last one, and the focus goes to the
    // first.
    const auto here = std::find(cells.begin(), cells.end(), std::pair{glyph, side});
    if (!cells.empty()) {
        const auto next = (here == cells.end() || here + 1 == cells.end()) ? cells.begin() : here + 1;
        // The target is kept by glyph name and side and picked up when editable_cell comes to that
        // cell: in this frame if it is drawn later, otherwise in the next.
        c.state.focus_next = std::pair{cx.font->glyphs[next->first].name, next->second};
    }
}

// Draws one field and decides what its edit asks for. The edit is restored from `table.edits`,
// keys are applied, the field is drawn, and the focus before and after tells whether to commit.
// New values are only queued in `out.sets`; spacing_panel sets them after the whole table is
// drawn, so the font does not change under the loops.
void editable_cell(Columns& c, std::size_t column, SpacingSide side, ImVec2 min, double shown) {
    const Context& cx = c.cx;
    TableState& table = c.state;
    const model::Font& font = *cx.font;
    const std::size_t glyph = c.glyphs[column];
    const std::string name = font.glyphs[glyph].name;
    const std::string layer_id = column_layer_id(glyph, c.current, cx.edited_layer_id, cx.master_id);
    // The id rests on the glyph's name and the side, not on the column, so an edit keeps its field
    // when the columns shift. Everything after ## is hidden from display.
    const std::string label = fmt::format("##cell\x1f{}\x1f{}", name, static_cast<int>(side));
    const ImGuiID id = ImGui::GetID(label.c_str());
    const auto set = [&](double value, bool undo_taken, bool step) {
        c.out.sets.push_back(SetSide{id, glyph, layer_id, side, value, undo_taken, step});
    };

    // A fresh edit starts from the layer's value with no undo step taken, so its first change will
    // push one.
    CellEdit edit{value_text(shown), rounded_value(shown), false, std::nullopt};
    const bool had_focus = ImGui::GetActiveID() == id;
    // The text the field is to take although it has the focus: a stepped value, or the
    // glyph's value when it changed by other means during the edit.
    std::optional<std::string> replace;
    if (auto it = table.edits.find(id); it != table.edits.end()) {
        // A kept edit goes on only while the glyph still has the value it was based on. If the
        // edit is based on 41 and an undo brings the layer back to 40, the fresh edit takes over
        // and its text replaces the field's.
        if (it->second.base_value == rounded_value(shown)) edit = it->second;
        else if (had_focus) replace = edit.text;
    }
    // apply_set leaves a pending text when the layer ended up with another value than the step
    // expected. It is shown once, then cleared.
    if (edit.pending) {
        if (had_focus) replace = edit.pending;
        edit.pending.reset();
    }

    CellKeys keys;
    if (had_focus) {
        keys = cell_keys();
        if (keys.step != 0) {
            // The layer takes the value once the table is drawn; the field shows it at once.
            const double from = parse_value(edit.text).value_or(rounded_value(shown));
            const double target = from + keys.step;
            set(target, edit.undo_taken, true);
            // This repeats the clamp of set_side, so that `base_value` matches the layer in the
            // next frame and the edit is not taken for stale. A width of 5 stepped by -10 becomes
            // 0.
            const double now = rounded_value(side == SpacingSide::Width ? std::max(target, 0.0) : target);
            edit.text = value_text(now);
            edit.base_value = now;
            replace = edit.text;
        }
    }
    // Taken before the field runs, this is the text committed when the focus is lost, whatever the
    // field does to its buffer as it closes.
    const std::string before = edit.text;

    // SetKeyboardFocusHere applies to the next item, so it has to come before cell_field. The
    // request is cleared to act once.
    if (table.focus_next && table.focus_next->first == name && table.focus_next->second == side) {
        ImGui::SetKeyboardFocusHere();
        table.focus_next.reset();
    }
    ImGui::SetCursorScreenPos(min);
    cell_field(label, edit.text, replace);
    common::record_last_item(common::Role::TextField, fmt::format("{}, {}", name, side_label(cx.english, side)), true, false, true);
    const bool focused = ImGui::GetActiveID() == id;
    if (focused) {
        // The arrows step the value: they must not move the keyboard focus.
        ImGui::GetCurrentContext()->ActiveIdUsingNavDirMask |= (1 << ImGuiDir_Up) | (1 << ImGuiDir_Down);
    }
    // A cell reached by Enter may lie outside the visible part of the scrolling columns.
    if (ImGui::IsItemActivated())
        ImGui::ScrollToBringRectIntoView(ImGui::GetCurrentWindow(), ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()));

    // Escape sets nothing and drops only what was typed since the last step: `base_value` has
    // moved with the steps, and their values stay in the layer.
    if (keys.escape) {
        edit.text = value_text(edit.base_value);
        if (focused) ImGui::ClearActiveID();
    } else if (keys.enter) {
        // Passing on `undo_taken` puts the steps and the final typed value under one undo step.
        // Text that cannot be read sets nothing, yet the focus still moves on.
        if (const auto v = parse_value(edit.text)) set(*v, edit.undo_taken, false);
        if (ImGui::GetActiveID() == id) ImGui::ClearActiveID();
        focus_next_cell(c, glyph, side);
    } else if (had_focus && !focused) {
        // The field was left by a click or by Tab, which commits as Enter does. Leaving a cell
        // unchanged costs no undo step, since set_side ignores a value that already stands.
        if (const auto v = parse_value(before)) set(*v, edit.undo_taken, false);
    }
    // An entry lives only as long as its cell has the focus. It must be stored before the table
    // returns, because apply_set looks it up by this id after a step.
    if (ImGui::GetActiveID() == id && !keys.escape) table.edits[id] = std::move(edit);
    else table.edits.erase(id);
}

// A cell whose value another glyph holds (its metric key, or the base of aligned components):
// shown, not editable, the holder in its tooltip.
void held_cell(bool english, const Palette& p, ImDrawList* dl, ImFont* mono11, ImVec2 min, ImVec2 max, double value,
               const std::string& holder) {
    const std::string text = value_text(value);
    const ImVec2 vs = mono11->CalcTextSizeA(11.f, FLT_MAX, 0.f, text.c_str());
    dl->AddText(mono11, 11.f, ImVec2((min.x + max.x - vs.x) / 2.f, (min.y + max.y - vs.y) / 2.f),
                p.u32(theme::SecondaryText), text.c_str());
    const std::string held = fmt::format("{} {}", lang::tr(english, "Valeur tenue par", "Value held by"), holder);
    // Text drawn through the draw list is no ImGui item, so the element is recorded by hand and
    // hovering is tested against the rectangle.
    common::Element e;
    e.role = common::Role::Label;
    e.label = text;
    e.values = "held=" + holder;
    e.min = min;
    e.max = max;
    e.window = ImGui::GetCurrentWindow()->Name;
    common::registry().record(std::move(e));
    if (ImGui::IsMouseHoveringRect(min, max) && ImGui::IsWindowHovered()) ImGui::SetTooltip("%s", held.c_str());
}

void spacing_columns(Columns& c) {
    const Context& cx = c.cx;
    const Palette& p = *cx.palette;
    const model::Font& font = *cx.font;
    const std::size_t n = c.glyphs.size();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float X = origin.x, T = origin.y + 3.f;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImFont* mono10 = theme::font(Family::Monospace, 10.f);
    ImFont* mono11 = theme::font(Family::Monospace, 11.f);
    ImGui::PushFont(mono11);
    // A padding of 3.5 above and below the 11-point text makes the field 18 high, the height of a
    // cell.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(2.f, std::max((18.f - 11.f) / 2.f, 0.f)));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, field_fill(p));
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t glyph = c.glyphs[k];
        // Columns are 58 apart: 54 for the cell and 4 between. Rows are 20 apart below the name,
        // so in column 2 a side of value 1 starts at X + 116, T + 40.
        const float x = X + 58.f * static_cast<float>(k);
        const std::string head = common::truncate_chars(font.glyphs[glyph].name, 8);
        const ImVec2 ts = mono10->CalcTextSizeA(10.f, FLT_MAX, 0.f, head.c_str());
        const bool is_current = glyph == c.current;
        dl->AddText(mono10, 10.f, ImVec2(x + 27.f - ts.x / 2.f, T + 10.f - ts.y / 2.f),
                    p.u32(is_current ? theme::StrongText : theme::SecondaryText), head.c_str());
        if (is_current) dl->AddLine(ImVec2(x, T + 19.f), ImVec2(x + 54.f, T + 19.f), p.u32(theme::Accent), 2.f);
        const std::string layer_id = column_layer_id(glyph, c.current, cx.edited_layer_id, cx.master_id);
        for (const SpacingSide side : SPACING_SIDES) {
            const float r = static_cast<float>(static_cast<int>(side));
            const ImVec2 min(x, T + 20.f * (r + 1.f)), max(x + 54.f, T + 20.f * (r + 1.f) + 18.f);
            const SpacingCell cell = spacing_cell(font, glyph, side, layer_id);
            // The place stays blank when the glyph lacks the layer or the value cannot be worked
            // out; the column keeps its width.
            if (!cell.has_layer || !cell.value) continue;
            if (cell.holder) held_cell(cx.english, p, dl, mono11, min, max, *cell.value, *cell.holder);
            else editable_cell(c, k, side, min, *cell.value);
        }
    }
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    ImGui::PopFont();
    // The cells were placed at absolute positions, so one item of the full size tells the child
    // how far it can scroll: ten glyphs make 592.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(static_cast<float>(n) * 58.f + 12.f, 84.f));
}

void spacing_contents(const Context& cx, TableState& state, TableActions& out) {
    const Palette& p = *cx.palette;
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 rmin = window->Pos, rmax(window->Pos.x + window->Size.x, window->Pos.y + window->Size.y);
    const model::Font& font = *cx.font;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (cx.current) {
        // The same call as in the strip, so the table lists the letters the strip shows. Without a
        // current glyph only the lower border is drawn.
        const auto lines = shown_lines(font, *cx.witness, cx.word, cx.current);
        const std::vector<std::size_t> glyphs = table_glyphs(font, *cx.current, lines);
        ImFont* f = theme::font(Family::Proportional, 11.5f);
        for (const SpacingSide side : SPACING_SIDES) {
            const std::string_view text = side_label(cx.english, side);
            // The row step of 20 has to match the one in spacing_columns, or the labels drift from
            // their rows.
            const float cy = rmin.y + 33.f + 20.f * static_cast<float>(static_cast<int>(side));
            const ImVec2 ts = f->CalcTextSizeA(11.5f, FLT_MAX, 0.f, text.data(), text.data() + text.size());
            dl->AddText(f, 11.5f, ImVec2(rmin.x + 20.f, cy - ts.y / 2.f), p.u32(theme::SecondaryText), text.data(),
                        text.data() + text.size());
        }
        // The labels belong to the outer window and the columns to a child beginning at 86, so the
        // labels stay put when the columns scroll sideways.
        ImGui::SetCursorScreenPos(ImVec2(rmin.x + 86.f, rmin.y));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.f, 0.f));
        // The width is kept at 1 or more because BeginChild reads zero as the remaining space and
        // a negative size as a distance from the far edge.
        ImGui::BeginChild("##witness-columns", ImVec2(std::max(rmax.x - rmin.x - 86.f, 1.f), rmax.y - rmin.y), false,
                          ImGuiWindowFlags_HorizontalScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
        Columns c{cx, state, glyphs, *cx.current, out};
        spacing_columns(c);
        ImGui::EndChild();
        ImGui::PopStyleVar();
    }
    dl->AddLine(ImVec2(rmin.x, rmax.y - 0.5f), ImVec2(rmax.x, rmax.y - 0.5f), p.u32(theme::Border));
}

}  // namespace

// Only the edit state changes while drawing. The returned sets are in drawing order and still have
// to be applied to the font by the caller.
TableActions draw_table(const Context& context, TableState& state) {
    const Palette& p = *context.palette;
    TableActions out;
    ImGui::PushStyleColor(ImGuiCol_ChildBg, p.u32(theme::Panel));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.f, 0.f));
    ImGui::BeginChild("##witness-table", ImVec2(0.f, 90.f), false, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    spacing_contents(context, state, out);
    ImGui::EndChild();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
    return out;
}

}  // namespace quillery::ui::witness
