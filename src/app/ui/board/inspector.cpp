// The Board view's inspector sections: the object inspector (its field changes and button
// presses handed back as steps, in order), the boards section, the objects list of the
// lower dock and the send-to-glyph window.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/lang/lang.h"
#include "app/theme/theme.h"
#include "app/ui/board/board.h"
#include "app/ui/common/common.h"
#include "app/ui/draw/draw.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/glyph_names.h"
#include "core/planche/planche.h"

namespace quillery::ui::board {

namespace {

using quillery::board::Board;
using quillery::board::BoardItem;
using quillery::board::Drawing;
using quillery::board::GlyphCopy;
using quillery::board::Picture;
using quillery::board::Staff;
using quillery::board::TextLine;

// French uses the singular for 0 and 1, English for 1 only, so an empty board reads "0 objet" but
// "0 objects". The no-break space keeps the number and its noun on one line.
std::string count_text(bool english, std::size_t n, std::string_view fr_one, std::string_view fr_many,
                       std::string_view en_one, std::string_view en_many) {
    return fmt::format("{}\u00a0{}", n, lang::tr(english, n < 2 ? fr_one : fr_many, n == 1 ? en_one : en_many));
}

// The object inspector of one selected object, its steps appended in the order they came.
class Single {
public:
    // Keeps references to the palette, the font and the caller's step list, so all three must
    // outlive this object. It is meant for one frame: header first, then std::visit picks the
    // overload for the object's kind. Widgets edit local copies, and the board changes only when
    // the caller applies the steps.
    Single(const InspectorContext& context, std::vector<ObjectStep>& steps)
        : english_(context.english), p_(*context.palette), font_(*context.font), steps_(steps) {}

    void header(const BoardItem& item) {
        common::strong_label(p_, quillery::board::label(item, font_, !english_));
        // The checkbox flips this copy. The step carries no value, it only asks for a toggle, so
        // it must be applied once per click.
        bool locked = quillery::board::item_locked(item);
        if (ImGui::Checkbox(lang::tr(english_, "Verrouillé", "Locked"), &locked)) steps_.push_back(step::ToggleLock{});
        // An object without bounds gets no position rows and no size line.
        if (auto r = quillery::board::bounds(item, font_)) {
            double x = r->x0, y = r->y0;
            // Each row's result is stored before the two are combined. Written as one ||
            // expression, a change in X would skip drawing the Y row for that frame.
            const bool cx = number_row("X", x, 1.f);
            const bool cy = number_row("Y", y, 1.f);
            // The step is an offset, not a position: with the left edge at 100 and 120 entered, it
            // is a move of 20 by 0.
            if (cx || cy) steps_.push_back(step::Move{x - r->x0, y - r->y0});
            common::mono_label(p_, fmt::format("{:.0f} × {:.0f}", r->x1 - r->x0, r->y1 - r->y0));
        }
    }

    void operator()(const Drawing& it) {
        // A copy, because the field edits its string in place and the item is const.
        std::string name = it.name;
        if (common::text_row(p_, lang::tr(english_, "Nom", "Name"), name).changed) steps_.push_back(step::Rename{name});
        // ImGui answers for the last widget submitted, so this check must stay right after the
        // name row, before another widget is drawn.
        if (ImGui::IsItemDeactivated()) steps_.push_back(step::Release{});
        const std::size_t n = it.layer.contours.size();
        const bool inked = it.layer.ink.has_value();
        common::mono_label(p_, fmt::format("{}{}", common::contours_text(english_, n),
                                           inked ? lang::tr(english_, " · encré", " · inked") : ""));
        // The button is drawn only for an inked layer, since && stops before the call otherwise.
        if (inked && common::palette_button(p_, lang::tr(english_, "Figer l'encrage", "Bake the ink")).clicked)
            steps_.push_back(step::BakeInk{});
    }

    void operator()(const TextLine& it) {
        common::tinted_label(p_, lang::tr(english_, "Texte", "Text"));
        std::string text = it.text;
        double size = it.size;
        ImGui::SetNextItemWidth(-1.f);
        bool changed = ImGui::InputText("##board-item-text", &text);
        // Asks about the text field, so it has to run before the size row submits widgets of its
        // own. The size row reports its own release through number_row.
        if (ImGui::IsItemDeactivated()) steps_.push_back(step::Release{});
        // The call stands on the left of || so the row is drawn even when the text has already
        // changed in this frame.
        changed = number_row(lang::tr(english_, "Corps", "Size"), size, 5.f) || changed;
        // Text and size travel together, so a change to one sends the other with its current
        // value.
        if (changed) steps_.push_back(step::Text{text, size});
        if (common::palette_button(p_, lang::tr(english_, "Convertir en dessin", "Convert to drawing")).clicked) {
            // If the text yields no layer, the click adds no step. The new drawing takes its name
            // from the text, cut to 24 characters.
            if (auto layer = quillery::board::as_layer(BoardItem{it}, font_))
                steps_.push_back(step::ConvertText{common::truncate_chars(it.text, 24), std::move(*layer)});
        }
    }

    void operator()(const Picture& it) {
        // The slider works on a float, so the stored opacity is narrowed for display and a step is
        // added only when the slider reports a change.
        float opacity = static_cast<float>(it.opacity);
        if (ImGui::SliderFloat(lang::tr(english_, "Opacité", "Opacity"), &opacity, 0.f, 1.f))
            steps_.push_back(step::Opacity{opacity});
        if (ImGui::IsItemDeactivated()) steps_.push_back(step::Release{});
        double scale = it.image.scale;
        if (number_row(lang::tr(english_, "Échelle", "Scale"), scale, 0.01f))
            steps_.push_back(step::PictureScale{scale});
    }

    void operator()(const Staff& it) {
        // The rows edit a copy of the whole staff, and one step carries that copy, so several
        // values changed in a frame arrive together and the fields without a row keep their
        // values.
        Staff s = it;
        bool changed = number_row(lang::tr(english_, "Largeur", "Width"), s.width, 5.f);
        // As in the other rows here, the call comes before ||; the reverse order would leave rows
        // undrawn after the first change.
        changed = number_row(lang::tr(english_, "Ascend.", "Ascender"), s.ascender, 1.f) || changed;
        changed = number_row(lang::tr(english_, "Capitales", "Caps"), s.cap_height, 1.f) || changed;
        changed = number_row(lang::tr(english_, "Haut. d'x", "x-height"), s.x_height, 1.f) || changed;
        changed = number_row(lang::tr(english_, "Descend.", "Descender"), s.descender, 1.f) || changed;
        if (changed) steps_.push_back(step::StaffLines{s});
    }

    void operator()(const model::Guide& it) {
        model::Guide g = it;
        bool changed = number_row("X", g.x, 1.f);
        changed = number_row("Y", g.y, 1.f) || changed;
        changed = number_row("Angle", g.angle, 1.f) || changed;
        // Only position and angle are sent, not the whole guide.
        if (changed) steps_.push_back(step::GuideLine{g.x, g.y, g.angle});
    }

    void operator()(const GlyphCopy& it) {
        // Stays null when no master of the font has the copy's id, in which case the label shows
        // the glyph name followed by an empty master name.
        const model::Master* m = nullptr;
        for (const model::Master& master : font_.masters)
            if (master.id == it.master) m = &master;
        common::tinted_label(p_, fmt::format("{} · {}", it.glyph, m ? m->name : ""));
        double scale = it.scale;
        // Scaling has a step of its own, separate from the conversion to a drawing below.
        if (number_row(lang::tr(english_, "Échelle", "Scale"), scale, 0.01f)) steps_.push_back(step::CopyScale{scale});
        common::paragraph(p_, lang::tr(english_,
                                       "Suit le dessin du glyphe dans la fonte ; devient un dessin indépendant "
                                       "dès qu'on le modifie.",
                                       "Follows the glyph's drawing in the font; becomes an independent drawing "
                                       "as soon as it is edited."));
        if (common::palette_button(p_, lang::tr(english_, "Convertir en dessin", "Convert to drawing")).clicked)
            steps_.push_back(step::ConvertCopy{});
    }

private:
    // Draws one draggable number, writes the edit into value and returns whether it changed in
    // this frame. The end of an edit is recorded here as a Release step, so callers handle only
    // the change. A release can be recorded in a frame with no change.
    bool number_row(std::string_view label, double& value, float speed) {
        const common::ValueRow row = common::drag_value_row(p_, label, value, speed);
        if (row.field.released) steps_.push_back(step::Release{});
        return row.field.changed;
    }

    const bool english_;
    const theme::Palette& p_;
    const model::Font& font_;
    // The caller's list, appended to and never cleared here, so header's steps come before those
    // of the kind's own overload.
    std::vector<ObjectStep>& steps_;
};

// The lines of an empty selection: the free-drawing paths selected, or how to select.
void nothing_selected(bool english, const theme::Palette& p, std::size_t paths) {
    // Called only when no object is selected. Free-drawing paths are counted separately, so a
    // selection made of paths alone gets its count and handling hints instead of the advice on how
    // to select.
    if (paths > 0) {
        common::strong_label(p, count_text(english, paths, "tracé du dessin libre", "tracés du dessin libre",
                                           "free-drawing path", "free-drawing paths"));
        common::paragraph(p, lang::tr(english,
                                      "Glissez pour déplacer, poignées du cadre pour mettre à l’échelle, flèches pour "
                                      "décaler, Suppr pour effacer. Pour retoucher leurs nœuds\u00a0: un outil de "
                                      "tracé du rail (Sélection, Plume, Lissage…).",
                                      "Drag to move, frame handles to scale, arrows to nudge, Delete to erase. To "
                                      "retouch their nodes: a drawing tool from the rail (Select, Pen, Smooth…)."));
    } else {
        common::paragraph(p, lang::tr(english,
                                      "Aucun objet sélectionné. Cliquez un objet de la planche, ou choisissez-le "
                                      "dans la liste des objets.",
                                      "Nothing selected. Click an object on the board, or pick it in the object "
                                      "list."));
    }
}

// Send, new glyph, duplicate and delete under the selection's properties.
void selection_foot(const InspectorContext& context, BoardView& view, ObjectsActions& out) {
    const bool english = context.english;
    const theme::Palette& p = *context.palette;
    const Board& board = *context.board;
    ImGui::Dummy(ImVec2(0.f, 8.f));
    ImGui::Separator();
    ImGui::Dummy(ImVec2(0.f, 4.f));
    // Turns true once one selected object is a drawing, a text line or a glyph copy. Pictures,
    // staffs and guides do not count, so a selection made only of those shows no send buttons.
    bool sendable = false;
    // A selected index past the end of the item list is skipped rather than read.
    for (std::size_t i : view.item_selection)
        if (i < board.items.size()) {
            const BoardItem& it = board.items[i];
            if (std::holds_alternative<Drawing>(it) || std::holds_alternative<TextLine>(it) ||
                std::holds_alternative<GlyphCopy>(it))
                sendable = true;
        }
    if (sendable) {
        // The buttons here only raise flags in the result; the caller carries out the work after
        // the frame's widgets are drawn.
        if (common::accent_button(p, lang::tr(english, "Envoyer vers le glyphe…", "Send to glyph…")).clicked)
            out.send = true;
        // Asks for the same send as the button above, but first clears the target name, so the
        // name field starts empty instead of keeping the previous glyph.
        if (common::palette_button(p,
                                   lang::tr(english, "Nouveau glyphe depuis la sélection", "New glyph from selection"))
                .clicked) {
            view.target_name.clear();
            out.send = true;
        }
    }
    ImGui::Dummy(ImVec2(0.f, 4.f));
    // The tooltip wrapper returns the button's response, so the click can still be read from it.
    if (common::with_tooltip(common::palette_button(p, lang::tr(english, "Dupliquer", "Duplicate")), false, "Cmd+D")
            .clicked)
        out.duplicate = true;
    ImGui::SameLine();
    if (common::palette_button(p, lang::tr(english, "Supprimer", "Delete")).clicked) out.remove = true;
}

}  // namespace

// Draws one of three bodies according to the number of selected objects: hints for none, a count
// and common bounds for several, the full inspector for one. Nothing on the board is changed; the
// requests come back in the result.
ObjectsActions draw_objects(const InspectorContext& context, BoardView& view) {
    const bool english = context.english;
    const theme::Palette& p = *context.palette;
    ObjectsActions out;
    ImGui::Indent(14.f);
    ImGui::Dummy(ImVec2(0.f, 8.f));
    const Board& board = *context.board;
    const std::size_t n = view.item_selection.size();
    bool foot = false;
    if (n == 0) {
        nothing_selected(english, p, view.path_selection.size());
    } else if (n >= 2) {
        common::strong_label(p, fmt::format("{} {}", n, lang::tr(english, "objets", "objects")));
        // The common bounds are optional, and without them only the object count is shown.
        if (const auto& b = context.selection_bounds)
            common::mono_label(p, fmt::format("x {:.0f}  y {:.0f}  ·  {:.0f} × {:.0f}", b->x0, b->y0, b->x1 - b->x0,
                                              b->y1 - b->y0));
        foot = true;
    } else if (*view.item_selection.begin() < board.items.size()) {
        // Reached only with exactly one selected object whose index lies within the board. A
        // single index out of range draws neither inspector nor buttons. The index goes back with
        // the steps, so the caller knows which object they concern.
        out.index = *view.item_selection.begin();
        const BoardItem& item = board.items[out.index];
        // Writes straight into out.steps, so out has to stay in place while this object is in use.
        Single single(context, out.steps);
        single.header(item);
        // Every kind an item can hold needs a matching operator(); a kind added without one does
        // not compile.
        std::visit(single, item);
        foot = true;
    }
    // Shared by the single and the multiple case, and left out when nothing usable is selected.
    if (foot) selection_foot(context, view, out);
    ImGui::Unindent(14.f);
    return out;
}

BoardsActions draw_boards(const InspectorContext& context, BoardView& view) {
    const bool english = context.english;
    const theme::Palette& p = *context.palette;
    const Board& board = *context.board;
    BoardsActions out;
    ImGui::Indent(14.f);
    ImGui::Dummy(ImVec2(0.f, 8.f));
    // Edited as a copy; the new name is returned only in a frame where the field changed, so an
    // absent rename means leave the name alone.
    std::string name = board.name;
    if (common::text_row(p, lang::tr(english, "Nom", "Name"), name).changed) out.rename = name;
    // Objects are counted on the current board, boards over the whole font.
    common::mono_label(
        p, fmt::format("{} · {}", count_text(english, board.items.size(), "objet", "objets", "object", "objects"),
                       count_text(english, context.font->boards.size(), "planche", "planches", "board", "boards")));
    ImGui::Dummy(ImVec2(0.f, 8.f));
    common::section_title(p, lang::tr(english, "Poser", "Place"));
    // Opens the placing window through the view state, unlike the other placing buttons, which
    // hand a request back to the caller.
    if (common::palette_button(p, lang::tr(english, "Un glyphe sur la planche…", "A glyph on the board…")).clicked)
        view.place_open = true;
    if (common::palette_button(p, lang::tr(english, "Portée depuis le master", "Staff from master")).clicked)
        out.staff_at = geom::Point{view.hovered ? std::round(view.pointer.x) : 0.0, 0.0};
    // The staff point above has y = 0 in both cases. Its x is the pointer's, rounded to a whole
    // unit, when the board is hovered, and 0 otherwise: a pointer at 123.6 gives 124.
    if (common::palette_button(p, lang::tr(english, "Une image…", "An image…")).clicked) out.pick_image = true;
    if (common::with_tooltip(common::palette_button(p, lang::tr(english, "Importer un SVG…", "Import an SVG…")), false,
                             lang::tr(english,
                                      "Le dessin arrive au centre de la vue, 1 unité SVG = 1 unité ; Cmd+V colle aussi "
                                      "un SVG copié. La portée le met ensuite à l'échelle d'un glyphe.",
                                      "The drawing lands at the view centre, 1 SVG unit = 1 unit; Cmd+V also pastes a "
                                      "copied SVG. The staff then scales it to a glyph."))
            .clicked)
        out.pick_svg = true;
    ImGui::Dummy(ImVec2(0.f, 8.f));
    common::section_title(p, "Export");
    // The export rows get the number of selected objects and paths together, so a selection of
    // paths alone also counts as one.
    out.export_rows = draw_export(
        ExportContext{english, context.palette, view.item_selection.size() + view.path_selection.size()}, view);
    ImGui::Unindent(14.f);
    return out;
}

ListActions draw_list(const InspectorContext& context, const BoardView& view) {
    const bool english = context.english;
    const theme::Palette& p = *context.palette;
    const Board& board = *context.board;
    ListActions out;
    // Returns before BeginChild, so no EndChild is owed. On this path shift is not read either, as
    // there is no click for it to qualify.
    if (board.items.empty()) {
        ImGui::Dummy(ImVec2(0.f, 8.f));
        common::paragraph(p, lang::tr(english, "Aucun objet.", "No objects."));
        return out;
    }
    ImGui::BeginChild("##board-objects", ImVec2(0.f, 0.f), false);
    // Runs from the last item to the first. The index is unsigned, so it is tested and then
    // lowered in the condition: three items give 2, 1, 0 and the loop ends without wrapping below
    // zero.
    for (std::size_t i = board.items.size(); i-- > 0;) {
        const BoardItem& item = board.items[i];
        // The index keeps rows apart for ImGui even when two objects have the same label.
        ImGui::PushID(static_cast<int>(i));
        const std::string label = quillery::board::label(item, *context.font, !english);
        const common::Response row = common::list_row(p, view.item_selection.contains(i), label,
                                                      quillery::board::item_locked(item) ? "\U0001F512" : "");
        // A right click or a double click on a row asks for its lock; a plain click selects it.
        // The else keeps one row from asking for both in the same frame.
        if (row.hovered && (ImGui::IsMouseClicked(ImGuiMouseButton_Right) || ImGui::IsMouseDoubleClicked(0)))
            out.lock = i;
        else if (row.clicked) out.select = i;
        ImGui::PopID();
    }
    ImGui::EndChild();
    // Reported beside the clicked row, so the caller decides what a shift-click does to the
    // selection.
    out.shift = ImGui::GetIO().KeyShift;
    return out;
}

// ---- The send window ----

std::string invalid_name_text(bool english) {
    return lang::tr(
        english,
        "Nom de glyphe invalide\u00a0: une lettre ASCII ou _ en tête, puis lettres, chiffres, point, tiret, "
        "soulignement.",
        "Invalid glyph name: an ASCII letter or _ first, then letters, digits, period, hyphen, underscore.");
}

// Sorts what was typed into four cases: nothing usable, a glyph the font already has, a valid new
// name, an invalid name. The existing glyph and the new name are the ones marked acceptable, and
// draw_send sends only with that mark.
SendNameStatus send_name_status(bool english, const model::Font& font, std::string_view target_name) {
    namespace pl = quillery::board;
    const pl::ResolvedName resolved = pl::resolve_glyph_name(target_name);
    SendNameStatus status;
    // With no resolved name the status goes back as built, with no line set, so the user sees no
    // error before typing.
    if (resolved.name.empty()) return status;
    // Looked up before the naming rule is checked, so a glyph already in the font can be targeted
    // even if its name would be refused for a new one.
    if (const auto found = pl::target_glyph(font, target_name)) {
        status.line = fmt::format("{} · {}", font.glyphs[*found].name, lang::tr(english, "existe", "exists"));
        status.acceptable = true;
    } else if (pl::valid_glyph_name(resolved.name)) {
        std::string code;
        // Present when the name resolved to a character. Its code point is shown only if no glyph
        // in the font already maps it: é, unmapped, adds " U+00E9". The format pads to four
        // hexadecimal digits and lets longer codes run on.
        if (resolved.character) {
            const auto cp = static_cast<std::uint32_t>(*resolved.character);
            bool mapped = false;
            for (const model::Glyph& g : font.glyphs)
                for (std::uint32_t u : g.unicodes) mapped = mapped || u == cp;
            if (!mapped) code = fmt::format(" U+{:04X}", cp);
        }
        status.line = fmt::format("{}{} · {}", resolved.name, code, lang::tr(english, "nouveau glyphe", "new glyph"));
        status.acceptable = true;
    } else {
        status.line = invalid_name_text(english);
    }
    return status;
}

// The area the preview must show: the drawing's bounds widened to take in x = 0, 0.6 of the cap
// height, the descender and the ascender. With no drawing, a cap height of 700, a descender of
// -200 and an ascender of 800, it spans 0 to 420 across and -200 to 800 up. A drawing reaching
// from -50 to 900 widens it to those edges.
geom::Rect send_preview_extent(const std::optional<geom::Rect>& bounds, const model::Master& master) {
    // Stands in for missing bounds, so that the same four expressions serve with and without a
    // drawing.
    const double nan = std::nan("");
    const geom::Rect b = bounds ? *bounds : geom::Rect{nan, nan, nan, nan};
    // fmin and fmax pass over a bound that is not a number.
    return geom::Rect{std::fmin(b.x0, 0.0), std::fmin(b.y0, master.descender), std::fmax(b.x1, 0.6 * master.cap_height),
                      std::fmax(b.y1, master.ascender)};
}

std::string send_preview_summary(bool english, std::string_view master_name, std::size_t contours, bool brush_kept) {
    return fmt::format("{} · {}{}", master_name, common::contours_text(english, contours),
                       brush_kept ? lang::tr(english, " · pinceau gardé", " · brush kept") : "");
}

namespace {

// The layer a send would write, drawn on the master's lines.
void send_preview(const SendContext& context, const BoardView& view, const model::Master& master) {
    const bool english = context.english;
    const theme::Palette& p = *context.palette;
    const std::vector<std::size_t> items(view.item_selection.begin(), view.item_selection.end());
    // The staff is passed only when the user chose to scale by it, the same rule draw_send applies
    // to the real send, so preview and result start from the same inputs.
    const model::Layer layer = quillery::board::collect_layer(*context.font, *context.board, items,
                                                              view.send_on_staff ? context.staff : std::nullopt, master);
    const geom::BezPath outline = layer.outline();
    // Remains empty for a layer with no outline or with an empty box, and the extent then comes
    // from the master's lines alone.
    std::optional<geom::Rect> bounds;
    if (!outline.elements.empty())
        if (const geom::Rect r = geom::bbox(outline); !r.is_empty()) bounds = r;
    const geom::Rect e = send_preview_extent(bounds, master);

    const ImVec2 size(300.f, 150.f);
    const ImVec2 a = ImGui::GetCursorScreenPos();
    // Reserves the area in the layout. Draw list calls do not move ImGui's cursor, so without it
    // the summary line would land on top of the drawing.
    ImGui::Dummy(size);
    const ImVec2 b(a.x + size.x, a.y + size.y);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRect(a, b, p.u32(theme::Border));
    // The smaller ratio fits both directions with 8 pixels left on each side, and the floor of 1
    // avoids dividing by zero. An extent of 420 by 1000 gives 284 / 420 = 0.676 and 134 / 1000 =
    // 0.134, so 0.134 is used.
    const double scale = std::min((size.x - 16.0) / std::max(e.x1 - e.x0, 1.0), (size.y - 16.0) / std::max(e.y1 - e.y0, 1.0));
    // The extent centred in the area, y up.
    const double ox = a.x + (size.x - (e.x1 - e.x0) * scale) / 2.0 - e.x0 * scale;
    // Screen position of the baseline, from which heights are subtracted because screen y grows
    // downward. With a scale of 0.134 and heights from -200 to 800, it lies (150 + 134) / 2 - 26.8
    // = 115.2 below the top edge, which puts the ascender at 8 and the descender at 142.
    const double oy = a.y + (size.y + (e.y1 - e.y0) * scale) / 2.0 + e.y0 * scale;
    // Keeps the outline and lines inside the frame; it must be matched by the pop below, or later
    // drawing in the window would be clipped too.
    dl->PushClipRect(a, b, true);
    const ImU32 line = p.u32(theme::Border);
    for (const double y : {0.0, master.x_height, master.cap_height, master.ascender, master.descender}) {
        const float sy = static_cast<float>(oy - y * scale);
        dl->AddLine(ImVec2(a.x, sy), ImVec2(b.x, sy), line, 1.f);
    }
    // The vertical line marks x = 0, the glyph's origin.
    const float sx = static_cast<float>(ox);
    dl->AddLine(ImVec2(sx, a.y), ImVec2(sx, b.y), line, 1.f);
    draw::fill_path(dl, outline, p.u32(theme::StrongText), static_cast<float>(ox), static_cast<float>(oy),
                    static_cast<float>(scale));
    dl->PopClipRect();
    common::tinted_label(p, send_preview_summary(english, master.name, layer.contours.size(), layer.ink.has_value()));
}

// The name and what it designates.
SendNameStatus send_name_field(const SendContext& context, BoardView& view) {
    const bool english = context.english;
    const theme::Palette& p = *context.palette;
    common::row_tinted_label(p, lang::tr(english, "Glyphe", "Glyph"));
    ImGui::SameLine(56.f);
    ImGui::SetNextItemWidth(200.f);
    // Edits the view's target name directly, so the text lasts from frame to frame and the status
    // below already reflects the latest keystroke.
    ImGui::InputTextWithHint(
        "##board-send-name",
        lang::tr(english, "nom ou caractère : a, eacute, U+00E9", "name or character: a, eacute, U+00E9"),
        &view.target_name);
    SendNameStatus status = send_name_status(english, *context.font, view.target_name);
    if (!status.line.empty()) {
        if (status.acceptable) common::tinted_label(p, status.line);
        else {
            // The refusal is a long sentence, so it wraps at the window's edge; the acceptable
            // lines are drawn without wrapping.
            ImGui::PushTextWrapPos(0.f);
            common::tinted_label(p, status.line);
            ImGui::PopTextWrapPos();
        }
    }
    return status;
}

// The scale (by the staff under the selection, or the objects' own units), then whether the
// send replaces the glyph's layer or adds to it.
void send_choices(const SendContext& context, BoardView& view) {
    const bool english = context.english;
    const theme::Palette& p = *context.palette;
    const std::optional<Staff>& staff = context.staff;
    common::row_tinted_label(p, lang::tr(english, "Échelle", "Scale"));
    ImGui::SameLine(56.f);
    // What is really in force: the user's preference counts only while there is a staff. Without
    // one the other chip appears chosen, but the preference is kept and applies again when a staff
    // is found.
    const bool on_staff = view.send_on_staff && staff.has_value();
    // The chip is drawn even without a staff so its tooltip stays available, but a click then has
    // no effect.
    if (common::with_tooltip(common::chip(p, lang::tr(english, "Sur la portée", "On the staff"), on_staff), on_staff,
                             lang::tr(english,
                                      "La ligne de base de la portée sous la sélection devient y = 0, sa hauteur de "
                                      "capitale celle du master",
                                      "The baseline of the staff under the selection becomes y = 0, its cap height "
                                      "the master's"))
            .clicked &&
        staff)
        view.send_on_staff = true;
    ImGui::SameLine();
    if (common::chip(p, lang::tr(english, "Unités telles quelles", "Units as they are"), !on_staff).clicked)
        view.send_on_staff = false;
    if (!staff)
        common::tinted_label(p, lang::tr(english, "Aucune portée sous la sélection.", "No staff under the selection."));
    // The two chips show one boolean and its opposite, so exactly one of them looks chosen.
    if (common::chip(p, lang::tr(english, "Remplacer le calque", "Replace the layer"), view.send_replace).clicked)
        view.send_replace = true;
    ImGui::SameLine();
    if (common::chip(p, lang::tr(english, "Ajouter au calque", "Add to the layer"), !view.send_replace).clicked)
        view.send_replace = false;
}

}  // namespace

SendActions draw_send(const SendContext& context, BoardView& view) {
    const bool english = context.english;
    SendActions out;
    // When the window is closed, nothing is drawn and the result asks for nothing.
    if (!view.send_open) return out;
    const theme::Palette& p = *context.palette;
    const ImVec2 o = ImGui::GetMainViewport()->Pos;
    // The position is set only when the window appears, so it can be dragged afterwards. The width
    // is imposed in every frame, and a height of 0 lets the window fit its content.
    ImGui::SetNextWindowPos(ImVec2(o.x + 300.f, o.y + 120.f), ImGuiCond_Appearing);
    ImGui::SetNextWindowSize(ImVec2(320.f, 0.f), ImGuiCond_Always);
    bool open = true;
    // ImGui takes a window's identity from the part after ###, so it remains the same window when
    // the language changes its title.
    if (ImGui::Begin(lang::tr(english, "Envoyer vers le glyphe###board-send", "Send to glyph###board-send"), &open,
                     ImGuiWindowFlags_NoCollapse)) {
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 8.f));
        const SendNameStatus status = send_name_field(context, view);
        // Drawn before the preview, so a change of scale shows in the same frame.
        send_choices(context, view);
        // What a send would write, live with the selection.
        if (context.master) send_preview(context, view, *context.master);
        // The click is held in a variable because the Cancel button still has to be drawn before
        // it is acted on.
        const bool send = common::accent_button(p, lang::tr(english, "Envoyer", "Send")).clicked;
        ImGui::SameLine();
        if (common::palette_button(p, lang::tr(english, "Annuler", "Cancel")).clicked) view.send_open = false;
        ImGui::PopStyleVar();
        // A click with an empty or invalid name does nothing. An accepted one copies the selected
        // indices and the staff into the result, and leaves send_open as it is.
        if (send && status.acceptable) {
            out.send = true;
            out.items.assign(view.item_selection.begin(), view.item_selection.end());
            out.staff = view.send_on_staff ? context.staff : std::nullopt;
        }
    }
    // ImGui requires End after each Begin, even when Begin returned false, so this stays outside
    // the condition.
    ImGui::End();
    // The title bar's close button clears the local flag, which is passed on to the view only
    // after the window has ended.
    if (!open) view.send_open = false;
    return out;
}

}  // namespace quillery::ui::board
