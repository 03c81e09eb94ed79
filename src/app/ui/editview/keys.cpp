// The canvas's own keys: tool letters, Escape and Enter, the arrows, Delete, select-all,
// Tab, walking the cells and the font, the Text tool's typing and kerning; and Copy, Cut
// and Paste on the system clipboard.
#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include <GLFW/glfw3.h>
#include <fmt/format.h>

#include "app/lang/lang.h"
#include "app/settings/settings.h"
#include "app/ui/editview/editview.h"
#include "app/ui/editview/internal.h"
#include "app/ui/editview/shaping.h"
#include "core/clip/clip.h"
#include "core/edit/edit.h"
#include "core/model/font.h"
#include "core/project/project.h"

namespace quillery::ui::editview {

namespace {

using detail::edit_layer;
using detail::edited_layer;

bool has(const KeyInput& keys, int key) { return std::ranges::find(keys.pressed, key) != keys.pressed.end(); }

// Finishes the contour in progress; its removal is a step of its own.
void finish_pen(EditView& view, const CanvasContext& ctx, std::optional<std::size_t> glyph) {
    if (!glyph) {
        finish_pen_contour(view, nullptr);
        return;
    }
    edit_layer(ctx, *glyph, lang::tr(ctx.english, "Plume", "Pen"), [&](model::Layer& l) { finish_pen_contour(view, &l); });
    view.pen_contour.reset();
    view.pen_out_handle.reset();
    view.pen_first_in_handle.reset();
}

bool anything_selected(const EditView& view) {
    return !view.selected_nodes.empty() || !view.selected_anchors.empty() || !view.selected_components.empty() ||
           view.selected_guide.kind <= 1 || view.selected_note.has_value();
}

// The key of a tool's shortcut text ("V", "Shift+L"): its letter's key code and whether Shift
// is part of it.
std::pair<int, bool> shortcut_key(std::string_view shortcut) {
    constexpr std::string_view shift = "Shift+";
    const bool shifted = shortcut.starts_with(shift);
    if (shifted) shortcut.remove_prefix(shift.size());
    if (shortcut.size() != 1 || shortcut[0] < 'A' || shortcut[0] > 'Z') return {-1, shifted};
    return {GLFW_KEY_A + (shortcut[0] - 'A'), shifted};
}

// The tool whose shortcut is pressed, as the tool table gives the shortcuts: a shifted letter
// names the tool of its "Shift+" shortcut when there is one, else the tool of the letter.
std::optional<Tool> tool_key(const KeyInput& keys) {
    const Modifiers m = keys.mods;
    if (m.alt || m.command) return std::nullopt;
    for (bool with_shift : {true, false}) {
        if (with_shift && !m.shift) continue;
        for (const ToolRailEntry& entry : tool_table()) {
            const auto [key, shifted] = shortcut_key(entry.shortcut);
            if (shifted == with_shift && key >= 0 && has(keys, key)) return entry.tool;
        }
    }
    return std::nullopt;
}

std::size_t columns_of(const EditView& view) {
    const std::size_t n = view.edit_line.size();
    if (n >= 4 && view.square_grid) return static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(n))));
    return std::max<std::size_t>(n, 1);
}

bool text_keys(EditView& view, const CanvasContext& ctx, const KeyInput& keys) {
    model::Font& font = ctx.host->font();
    const std::size_t length_before = view.edit_line.size();
    bool rtl = view.direction == 1;
    if (view.direction == 2) {
        if (ctx.shared_direction != bidi::Dir::Auto) {
            rtl = ctx.shared_direction == bidi::Dir::Rtl;
        } else {
            for (const std::string& name : view.edit_line) {
                auto c = char_for_glyph_name(view, font, name);
                if (!c) continue;
                const bidi::Class k = bidi::class_of(*c);
                if (k == bidi::Class::L) break;
                if (k == bidi::Class::R || k == bidi::Class::AL) {
                    rtl = true;
                    break;
                }
            }
        }
    }
    for (const std::string& name : glyph_names_for_text(keys.typed, font)) {
        const std::size_t at = std::min(view.cursor, view.edit_line.size());
        view.edit_line.insert(view.edit_line.begin() + static_cast<std::ptrdiff_t>(at), name);
        view.cursor = at + 1;
    }
    const bool left = has(keys, GLFW_KEY_LEFT), right = has(keys, GLFW_KEY_RIGHT);
    if (keys.mods.alt && (left || right)) {
        const std::size_t n = view.edit_line.size();
        if (view.cursor > 0 && view.cursor < n) {
            const std::string& a = view.edit_line[view.cursor - 1];
            const std::string& b = view.edit_line[view.cursor];
            const double change = (right ? 1.0 : -1.0) * (keys.mods.shift ? 10.0 : 1.0);
            ctx.host->checkpoint_font(lang::tr(ctx.english, "Crénage", "Kerning"));
            const std::string left_key = font.group_of(a, "public.kern1.").value_or(a);
            const std::string right_key = font.group_of(b, "public.kern2.").value_or(b);
            double present = font.kern_value(ctx.master_id, a, b);
            if (!std::isfinite(present)) present = 0.0;
            font.set_kern(ctx.master_id, left_key, right_key, present + change);
            ctx.host->touch();
        }
    } else if (left || right) {
        const bool back = (left && !rtl) || (right && rtl);
        if (back) {
            if (view.cursor > 0) --view.cursor;
        } else {
            view.cursor = std::min(view.cursor + 1, view.edit_line.size());
        }
        // A letter set as several glyphs (its dots, its marks) is stepped over whole.
        if (view.cursor < view.edit_line.size()) {
            const auto [first, end] = letter_entries(view, view.cursor);
            if (first < view.cursor) view.cursor = back ? first : end;
        }
    }
    if (has(keys, GLFW_KEY_BACKSPACE) && view.cursor > 0 && view.cursor <= view.edit_line.size()) {
        const auto [first, end] = letter_entries(view, view.cursor - 1);
        view.edit_line.erase(view.edit_line.begin() + static_cast<std::ptrdiff_t>(first),
                             view.edit_line.begin() + static_cast<std::ptrdiff_t>(end));
        view.cursor = first;
    }
    if (has(keys, GLFW_KEY_DELETE) && view.cursor < view.edit_line.size()) {
        const auto [first, end] = letter_entries(view, view.cursor);
        view.edit_line.erase(view.edit_line.begin() + static_cast<std::ptrdiff_t>(first),
                             view.edit_line.begin() + static_cast<std::ptrdiff_t>(end));
        view.cursor = first;
    }
    if (view.edit_line.size() != length_before) shape_edit_text(view, font);
    if (!view.edit_line.empty()) {
        // The letter before the caret, by its first glyph.
        const std::size_t entry =
            letter_entries(view, std::min(view.edit_line.size() - 1, view.cursor == 0 ? 0 : view.cursor - 1)).first;
        if (entry != view.current) {
            view.current = entry;
            view.clear_selection();
        }
    }
    if (has(keys, GLFW_KEY_ESCAPE)) {
        view.seam_pick.reset();
        select_tool(view, ctx, Tool::Select);
        return true;
    }
    return false;
}

// Enter turns the selected nodes between smooth and corner.
void toggle_smooth(EditView& view, const CanvasContext& ctx, std::size_t glyph) {
    const auto nodes = view.selected_nodes;
    edit_layer(ctx, glyph, lang::tr(ctx.english, "Lisse ou angle", "Smooth or corner"),
               [&](model::Layer& l) { edit::toggle_smooth(l, nodes); });
}

// The arrows move the selection; with Alt they nudge the selected nodes.
void nudge_selection(EditView& view, const CanvasContext& ctx, std::size_t glyph, bool alt, double dx, double dy) {
    std::vector<std::string> unaligned;
    edit_layer(ctx, glyph, lang::tr(ctx.english, "Déplacer", "Move"), [&](model::Layer& l) {
        if (alt) {
            edit::nudge(l, view.selected_nodes, dx, dy);
        } else {
            unaligned = move_selection(l, view, dx, dy);
        }
    });
    if (auto message = unaligned_components_message(ctx.english, unaligned)) ctx.host->set_status(*message);
}

// Delete or Backspace removes the selected guide, the selected note, or else the selected
// nodes, anchors and components. True when a guide or a note went, which ends the keys.
bool delete_key(EditView& view, const CanvasContext& ctx, std::size_t glyph) {
    model::Font& font = ctx.host->font();
    model::Layer* layer = edited_layer(ctx, glyph);
    if (view.selected_guide.kind == 0) {
        if (layer != nullptr && view.selected_guide.index < layer->guides.size()) {
            const std::size_t index = view.selected_guide.index;
            edit_layer(ctx, glyph, lang::tr(ctx.english, "Supprimer un repère", "Delete guide"),
                       [&](model::Layer& l) { l.guides.erase(l.guides.begin() + static_cast<std::ptrdiff_t>(index)); });
        }
        view.selected_guide = GuideRef{};
        return true;
    }
    if (view.selected_guide.kind == 1) {
        for (model::Master& master : font.masters) {
            if (master.id != ctx.master_id || view.selected_guide.index >= master.guides.size()) continue;
            ctx.host->checkpoint_font(lang::tr(ctx.english, "Supprimer un repère de master", "Delete master guide"));
            master.guides.erase(master.guides.begin() + static_cast<std::ptrdiff_t>(view.selected_guide.index));
            ctx.host->touch();
        }
        view.selected_guide = GuideRef{};
        return true;
    }
    if (view.selected_note) {
        const std::size_t index = *view.selected_note;
        if (layer != nullptr && index < layer->notes.size()) {
            edit_layer(ctx, glyph, lang::tr(ctx.english, "Supprimer une note", "Delete note"),
                       [&](model::Layer& l) { l.notes.erase(l.notes.begin() + static_cast<std::ptrdiff_t>(index)); });
        }
        view.selected_note.reset();
        return true;
    }
    if (!view.selected_nodes.empty() || !view.selected_anchors.empty() || !view.selected_components.empty()) {
        delete_selection(view, ctx, glyph);
    }
    return false;
}

// Select all: every node, anchor and component of the edited layer.
void select_all(EditView& view, const CanvasContext& ctx, std::size_t glyph) {
    if (const model::Layer* layer = edited_layer(ctx, glyph)) {
        for (std::size_t ci = 0; ci < layer->contours.size(); ++ci) {
            for (std::size_t ni = 0; ni < layer->contours[ci].nodes.size(); ++ni) view.selected_nodes.insert({ci, ni});
        }
        for (std::size_t i = 0; i < layer->anchors.size(); ++i) view.selected_anchors.insert(i);
        for (std::size_t i = 0; i < layer->components.size(); ++i) view.selected_components.insert(i);
    }
}

// Tab selects the next on-curve node (Shift: the previous one) after the first selected.
void tab_key(EditView& view, const CanvasContext& ctx, std::size_t glyph, bool shift) {
    if (const model::Layer* layer = edited_layer(ctx, glyph)) {
        std::vector<NodeRef> on;
        for (std::size_t ci = 0; ci < layer->contours.size(); ++ci) {
            for (std::size_t ni = 0; ni < layer->contours[ci].nodes.size(); ++ni) {
                if (model::is_on_curve(layer->contours[ci].nodes[ni].kind)) on.emplace_back(ci, ni);
            }
        }
        if (!on.empty()) {
            std::size_t next = 0;
            if (!view.selected_nodes.empty()) {
                auto it = std::ranges::find(on, *view.selected_nodes.begin());
                if (it != on.end()) {
                    const auto i = static_cast<std::size_t>(it - on.begin());
                    next = shift ? (i + on.size() - 1) % on.size() : (i + 1) % on.size();
                }
            }
            view.selected_nodes = {on[next]};
        }
    }
}

}  // namespace

void canvas_keys(EditView& view, const CanvasContext& ctx, const KeyInput& keys) {
    if (ctx.host == nullptr) return;
    if (view.tool == Tool::Text) {
        text_keys(view, ctx, keys);
        return;
    }
    model::Font& font = ctx.host->font();
    const auto glyph = view.current_glyph_index(font);
    const Modifiers m = keys.mods;
    if (auto tool = tool_key(keys)) {
        select_tool(view, ctx, *tool);
        return;
    }
    if (has(keys, GLFW_KEY_ESCAPE)) {
        view.seam_pick.reset();
        if (view.pen_contour) {
            finish_pen(view, ctx, glyph);
        } else {
            view.clear_selection();
        }
    }
    if (!glyph) return;

    if ((has(keys, GLFW_KEY_ENTER) || has(keys, GLFW_KEY_KP_ENTER)) && keys.focus_free) {
        if (view.pen_contour) {
            finish_pen(view, ctx, glyph);
        } else if (!view.selected_nodes.empty()) {
            toggle_smooth(view, ctx, *glyph);
        }
    }

    const bool left = has(keys, GLFW_KEY_LEFT), right = has(keys, GLFW_KEY_RIGHT), up = has(keys, GLFW_KEY_UP),
               down = has(keys, GLFW_KEY_DOWN);
    const double step = m.command ? 100.0 : m.shift ? 10.0 : 1.0;
    const double dx = (right ? step : 0.0) - (left ? step : 0.0);
    const double dy = (up ? step : 0.0) - (down ? step : 0.0);
    if (m.control && m.alt && dx != 0.0 && !view.selected_nodes.empty()) {
        ctx.host->slide_node((dx > 0.0 ? 1.0 : -1.0) * (m.shift ? 10.0 : 1.0));
        return;
    }
    const bool walking_font = m.alt && m.command;
    if ((dx != 0.0 || dy != 0.0) && anything_selected(view) && !walking_font) nudge_selection(view, ctx, *glyph, m.alt, dx, dy);

    if ((has(keys, GLFW_KEY_DELETE) || has(keys, GLFW_KEY_BACKSPACE)) && delete_key(view, ctx, *glyph)) return;

    if (m.command && has(keys, GLFW_KEY_A)) select_all(view, ctx, *glyph);

    const bool home = has(keys, GLFW_KEY_HOME), end = has(keys, GLFW_KEY_END);
    if (view.side_by_side) {
        const bool nothing = !anything_selected(view);
        const bool free = walking_font || (nothing && !m.alt && !m.command);
        const std::size_t cols = columns_of(view);
        const auto col = static_cast<int>(view.current % cols);
        std::optional<std::pair<int, int>> move;
        if (right && free) move = {1, 0};
        else if (left && free) move = {-1, 0};
        else if (down && free) move = {0, 1};
        else if (up && free) move = {0, -1};
        else if (home) move = {-col, 0};
        else if (end) move = {static_cast<int>(cols) - col - 1, 0};
        if (move) {
            view.step(move->first, move->second);
            return;
        }
    }

    if (has(keys, GLFW_KEY_TAB)) tab_key(view, ctx, *glyph, m.shift);

    if (!view.board_mode && !font.glyphs.empty()) {
        int direction = 0;
        if (home) direction = -1;
        else if (end) direction = 1;
        else if (walking_font && left) direction = -1;
        else if (walking_font && right) direction = 1;
        if (direction != 0 && view.current < view.edit_line.size()) {
            const std::size_t n = font.glyphs.size();
            const std::size_t next = direction > 0 ? (*glyph + 1) % n : (*glyph + n - 1) % n;
            view.edit_line[view.current] = font.glyphs[next].name;
            view.clear_selection();
            view.fit_pending = true;
        }
    }
}

void canvas_clipboard(EditView& view, const CanvasContext& ctx, bool copy, bool cut, bool paste) {
    if (ctx.host == nullptr || view.tool == Tool::Text) return;
    model::Font& font = ctx.host->font();
    const auto glyph = view.current_glyph_index(font);
    if (!glyph) return;
    if (copy || cut) {
        static const model::Layer empty;
        const model::Layer* layer = edited_layer(ctx, *glyph);
        clip::ClipSelection selection;
        selection.nodes = view.selected_nodes;
        selection.anchors = view.selected_anchors;
        selection.components = view.selected_components;
        selection.guide = view.selected_guide.kind <= 1;
        selection.note = view.selected_note.has_value();
        const bool taken = ctx.host->set_clipboard(clip::copy_clip(layer != nullptr ? *layer : empty, selection));
        // A Cut only removes once the clipboard holds what it removes.
        if (cut && taken && !selection.empty()) {
            edit_layer(ctx, *glyph, cut_label(ctx.english), [&](model::Layer& l) { clip::cut_selection(l, selection); });
            view.clear_selection();
        }
    }
    if (paste) {
        const auto text = ctx.host->clipboard();
        if (!text) return;
        clip::PasteRequest request = clip::classify_paste(*text);
        if (request.kind == clip::PasteKind::Svg) {
            ctx.host->paste_svg(*text);
        } else if (request.kind == clip::PasteKind::Clip) {
            std::set<NodeRef> pasted;
            if (edit_layer(ctx, *glyph, paste_label(ctx.english),
                           [&](model::Layer& l) { pasted = clip::paste_into_layer(l, request.clip); })) {
                view.selected_nodes = std::move(pasted);
            }
        }
    }
}

}  // namespace quillery::ui::editview
