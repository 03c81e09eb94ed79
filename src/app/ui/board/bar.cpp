// The Board options of the options bar (board pick, rename, delete, the tool's options,
// grid and snapping, the zoom and export group), the export rows and the windows the board
// opens: rename, delete, place a glyph and export.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/lang/lang.h"
#include "app/theme/theme.h"
#include "app/ui/board/board.h"
#include "app/ui/common/common.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/planche/planche.h"

namespace quillery::ui::board {

namespace {

using quillery::board::Board;


// Places the next window at `offset` from the main viewport's corner, so it must be called just
// before Begin. The position applies only when the window appears, which lets the user move it
// afterwards. A positive width is imposed on each frame with the height left to the content; zero
// leaves the size alone.
void window_at(ImVec2 offset, float width = 0.f) {
    const ImVec2 o = ImGui::GetMainViewport()->Pos;
    ImGui::SetNextWindowPos(ImVec2(o.x + offset.x, o.y + offset.y), ImGuiCond_Appearing);
    if (width > 0.f) ImGui::SetNextWindowSize(ImVec2(width, 0.f), ImGuiCond_Always);
}

// Enter pressed in the field this frame as it let the focus go.
bool entered() {
    // A field also lets go on Tab or a click elsewhere, so the key test is what tells a
    // confirmation from a mere loss of focus. This reads the last item and must be called before
    // another one is drawn.
    return ImGui::IsItemDeactivated() && (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)) ||
                                          ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter)));
}

// The row of the options bar: every item on the first line's top, labels on the fields' text line.
struct BarRow {
    // Captured when the row is constructed, so the object must be created before the first item of
    // the bar moves the cursor.
    float y = ImGui::GetCursorPosY();
    void next() const {
        // SameLine returns to the height of the previous item, which label_line may have lowered
        // by 5; setting `y` again keeps that shift from carrying over to the next item.
        ImGui::SameLine();
        ImGui::SetCursorPosY(y);
    }
    void label_line() const { ImGui::SetCursorPosY(y + 5.f); }
};

void zoom_group(bool english, const theme::Palette& p, BoardView& view) {
    if (common::accent_button(p, lang::tr(english, "Exporter…", "Export…")).clicked) view.export_open = true;
    ImGui::SameLine();
    // Both buttons use the factor 1.25, so one click undoes the other: 100 % goes to 125 % and
    // back. The limits are 40 (4000 %) here and 0.02 (2 %) below; a step cut short by a limit
    // isn't undone exactly.
    if (common::with_tooltip(common::palette_button(p, "+"), false, lang::tr(english, "Agrandir", "Zoom in")).clicked)
        view.zoom = std::min(view.zoom * 1.25f, 40.f);
    ImGui::SameLine();
    // Labels sit on the buttons' text line.
    const float line_y = ImGui::GetCursorPosY();
    ImGui::SetCursorPosY(line_y + 6.f);
    common::mono_label(p, fmt::format("{:.0f} %", view.zoom * 100.f));
    ImGui::SameLine();
    // Brings the cursor back up after the lowered percentage, so the minus button lines up with
    // the plus button.
    ImGui::SetCursorPosY(line_y);
    if (common::with_tooltip(common::palette_button(p, "\u2212"), false, lang::tr(english, "Réduire", "Zoom out"))
            .clicked) {
        view.zoom = std::max(view.zoom / 1.25f, 0.02f);
    }
    ImGui::SameLine();
    // Only a request: the zoom isn't computed here, and the flag stays in the view for the code
    // that fits the board.
    if (common::with_tooltip(common::palette_button(p, lang::tr(english, "Ajuster", "Fit")), false, "Cmd+0").clicked)
        view.fit_request = true;
}

// The board pick (with "+ New board"), Rename… and Delete.
void board_pick(const BarContext& context, BoardView& view, const BarRow& row, BarActions& out) {
    const bool english = context.english;
    const theme::Palette& p = *context.palette;
    const model::Font& font = *context.font;
    ImGui::SetNextItemWidth(150.f);
    const std::string closed =
        fmt::format("{}{} {}", lang::tr(english, "Planche", "Board"), lang::colon(english), context.board->name);
    if (ImGui::BeginCombo("##board-pick", closed.c_str())) {
        std::optional<std::size_t> chosen;
        for (std::size_t i = 0; i < font.boards.size(); ++i) {
            // The index after ## isn't shown but makes the id unique, so two boards with the same
            // name can both be picked.
            const std::string label = fmt::format("{}##board-{}", font.boards[i].name, i);
            if (ImGui::Selectable(label.c_str(), i == view.board_index)) chosen = i;
        }
        ImGui::Separator();
        // The picks are gathered inside the combo and turned into actions after EndCombo. A new
        // board takes precedence over a chosen one.
        const bool add = ImGui::Selectable(lang::tr(english, "+ Nouvelle planche", "+ New board"));
        ImGui::EndCombo();
        if (add) out.new_board = true;
        else if (chosen) out.choose_board = chosen;
    }
    common::record_last_item(common::Role::Button, closed, true, false, true);
    row.next();
    // Filling the optional buffer is what opens the rename window: draw_dialogs shows it as long
    // as the buffer holds a value, starting from the current name.
    if (common::palette_button(p, lang::tr(english, "Renommer…", "Rename…")).clicked)
        view.rename_buffer = context.board->name;
    row.next();
    // Nothing is deleted here; the flag opens the confirmation window.
    if (common::palette_button(p, lang::tr(english, "Supprimer", "Delete")).clicked) view.delete_open = true;
}

// The Text tool's text and master, the Staff tool's width, else the count of objects.
void tool_options(const BarContext& context, BoardView& view, const BarRow& row, BarActions& out) {
    const bool english = context.english;
    const theme::Palette& p = *context.palette;
    const model::Font& font = *context.font;
    switch (view.board_tool) {
        case BoardTool::Text: {
            row.label_line();
            common::tinted_label(p, lang::tr(english, "Texte", "Text"));
            row.next();
            ImGui::SetNextItemWidth(180.f);
            ImGui::InputText("##board-place-text", &view.place_text);
            common::record_last_item(common::Role::TextField, lang::tr(english, "Texte", "Text"), true, false, true);
            // With a single master there is nothing to choose, so the combo appears from two
            // masters on.
            if (font.masters.size() >= 2) {
                row.next();
                const model::Master* current = font.master(context.master_id);
                // The id may match no master; the name is then left empty instead of reading
                // through a null pointer.
                const std::string text = fmt::format("{}{} {}", lang::tr(english, "Master", "Master"),
                                                     lang::colon(english), current ? current->name : "");
                ImGui::SetNextItemWidth(110.f);
                if (ImGui::BeginCombo("##board-text-master", text.c_str())) {
                    // A pick is returned as an id in the actions, and the context isn't changed.
                    // The id after ## also keeps masters with equal names apart.
                    for (const model::Master& m : font.masters)
                        if (ImGui::Selectable(fmt::format("{}##{}", m.name, m.id).c_str(), m.id == context.master_id))
                            out.master = m.id;
                    ImGui::EndCombo();
                }
            }
            break;
        }
        case BoardTool::Staff: {
            row.label_line();
            common::tinted_label(p, lang::tr(english, "Largeur", "Width"));
            row.next();
            // Unlike the master, the staff width is edited directly in the view, so it lasts from
            // frame to frame and needs no action.
            common::drag_value(lang::tr(english, "Largeur", "Width"), "##board-staff-width", view.staff_width, 5.f,
                               "%.0f", 100.0, 20000.0, 80.f);
            row.next();
            if (common::with_tooltip(
                    common::palette_button(p, lang::tr(english, "Portée depuis le master", "Staff from master")), false,
                    lang::tr(english, "Pose une portée aux métriques du master courant, en (0, 0)",
                             "Places a staff at the current master's metrics, at (0, 0)"))
                    .clicked)
                out.staff_at_origin = true;
            break;
        }
        // Tools without options of their own share this case, which shows the number of items on
        // the board.
        default:
            row.label_line();
            common::tinted_label(
                p, fmt::format("{} {}", lang::tr(english, "Objets", "Objects"), context.board->items.size()));
    }
}

// Grid, its step and the snap.
void grid_options(const BarContext& context, const BarRow& row, BarActions& out) {
    const bool english = context.english;
    const theme::Palette& p = *context.palette;
    // The chip shows the state given by the context and reports a click; the caller does the
    // toggling.
    if (common::chip(p, lang::tr(english, "Grille", "Grid"), context.show_grid).clicked) out.toggle_grid = true;
    row.next();
    // The context is read-only, so a copy is edited and reported only when it changed. The clamp
    // bounds what leaves the bar: 0 becomes 1 and 2500 becomes 1000.
    double step = context.grid_step;
    if (common::with_tooltip(common::drag_value(lang::tr(english, "Pas de la grille (unités)", "Grid step (units)"),
                                                "##board-grid-step", step, 1.f, "%.0f", 1.0, 1000.0, 56.f),
                             false, lang::tr(english, "Pas de la grille (unités)", "Grid step (units)"))
            .changed)
        out.grid_step = std::clamp(step, 1.0, 1000.0);
    row.next();
    if (common::with_tooltip(common::accent_chip(p, lang::tr(english, "Aimant", "Snap"), context.snap), false,
                             lang::tr(english, "Portées, repères et grille · Ctrl tenu\u00a0: non",
                                      "Staves, guides and grid · hold Ctrl: no"))
            .clicked)
        out.toggle_snap = true;
}

}  // namespace

BarActions draw_bar(const BarContext& context, BoardView& view) {
    const bool english = context.english;
    const theme::Palette& p = *context.palette;
    BarActions out;
    // Must stay ahead of the first item, since it records the height that each group is lined up
    // on. The groups are then drawn from left to right, with `next` before each item, and all but
    // the zoom group write their requests into the same `out`.
    const BarRow row;
    row.label_line();
    common::strong_label(p, lang::tr(english, "Planche", "Board"));
    row.next();
    board_pick(context, view, row, out);
    row.next();
    common::divider(p);
    row.next();
    tool_options(context, view, row, out);
    row.next();
    common::divider(p);
    row.next();
    grid_options(context, row, out);
    row.next();
    // Takes no `out`: zoom, fit and the export window are all changes to the view itself.
    zoom_group(english, p, view);
    return out;
}

// ---- The export rows ----

namespace {

// The selection's copies and files.
void selection_rows(bool english, const theme::Palette& p, std::size_t n, ExportActions& out) {
    // Called only for a selection of at least one element, so the wording has to handle just one
    // or several.
    common::strong_label(
        p, fmt::format("{} · {}\u00a0{}", lang::tr(english, "Sélection", "Selection"), n,
                       n == 1 ? lang::tr(english, "élément", "element") : lang::tr(english, "éléments", "elements")));
    // Copying sets `copy`, the row below sets `selection_file` and the whole-board buttons set
    // `board_file`. The same "png" or "svg" thus means a different job depending on the field.
    if (common::with_tooltip(
            common::accent_button(p, lang::tr(english, "Copier en PNG", "Copy as PNG")), false,
            lang::tr(english, "Image sur fond transparent, à coller dans un message, un document ou une app.",
                     "Image on a transparent background, to paste into a message, a document or "
                     "an app."))
            .clicked)
        out.copy = "png";
    ImGui::SameLine();
    if (common::with_tooltip(
            common::palette_button(p, lang::tr(english, "Copier en SVG", "Copy as SVG")), false,
            lang::tr(english, "Le code SVG, sans fond, à coller dans un éditeur vectoriel ou une page.",
                     "The SVG code, without background, to paste into a vector editor or a page."))
            .clicked)
        out.copy = "svg";
    common::tinted_label(p, fmt::format("{}\u00a0:", lang::tr(english, "Exporter", "Export")));
    ImGui::SameLine();
    if (common::palette_button(p, "SVG").clicked) out.selection_file = "svg";
    ImGui::SameLine();
    if (common::palette_button(p, lang::tr(english, "PNG transparent", "Transparent PNG")).clicked)
        out.selection_file = "png";
    ImGui::SameLine();
    if (common::palette_button(p, "PDF").clicked) out.selection_file = "pdf";
    ImGui::Dummy(ImVec2(0.f, 6.f));
    ImGui::Separator();
    ImGui::Dummy(ImVec2(0.f, 4.f));
    // This heading belongs to the buttons that draw_export adds next; without a selection they
    // stand alone and need no title.
    common::strong_label(p, lang::tr(english, "Planche entière", "Whole board"));
}

}  // namespace

ExportActions draw_export(const ExportContext& context, BoardView& view) {
    const bool english = context.english;
    const theme::Palette& p = *context.palette;
    ExportActions out;
    if (context.selected > 0) selection_rows(english, p, context.selected, out);
    common::tinted_label(p, lang::tr(english, "PNG :", "PNG:"));
    // The tolerance of 1 avoids an exact comparison of doubles; with the choices at least 150
    // apart, no two chips can light up together. The choice is kept in the view, so it lasts
    // between frames.
    for (double dpi : {150.0, 300.0, 600.0}) {
        ImGui::SameLine();
        if (common::chip(p, fmt::format("{:.0f} dpi", dpi), std::abs(view.export_dpi - dpi) < 1.0).clicked)
            view.export_dpi = dpi;
    }
    if (common::accent_button(p, "PDF").clicked) out.board_file = "pdf";
    ImGui::SameLine();
    if (common::palette_button(p, "SVG").clicked) out.board_file = "svg";
    ImGui::SameLine();
    if (common::palette_button(p, "PNG").clicked) out.board_file = "png";
    // The message comes from the view and isn't cleared here, so it stays on display until other
    // code replaces or empties it.
    if (!view.export_message.empty()) common::small_mono_label(p, view.export_message);
    return out;
}

ExportActions draw_export_note(const ExportContext& context, BoardView& view) {
    // A frame 14 points in from either side, 12 points of room below.
    ImGui::Indent(14.f);
    // The wrap limit applies to the text drawn until the matching pop, so the pop and the Unindent
    // must follow the rows, and the result is held in `out` until then.
    ImGui::PushTextWrapPos(ImGui::GetContentRegionMax().x - 14.f);
    ImGui::Dummy(ImVec2(0.f, 8.f));
    common::paragraph(
        *context.palette,
        lang::tr(context.english,
                 "La planche entière, 1 000 unités = 100 mm, 10 mm de marge ; textes et glyphes en "
                 "contours, tracés ouverts, portées et repères en filets ; les images avec leur opacité.",
                 "The whole board, 1,000 units = 100 mm, 10 mm margin; texts and glyphs as outlines, open "
                 "paths, staves and guides as rules; images with their opacity."));
    const ExportActions out = draw_export(context, view);
    ImGui::PopTextWrapPos();
    ImGui::Unindent(14.f);
    ImGui::Dummy(ImVec2(0.f, 12.f));
    return out;
}

// ---- The windows ----

namespace {

// Shared by the rename, delete and place windows, which size themselves to their content. The
// export window has a fixed width and doesn't use it.
constexpr ImGuiWindowFlags dialog_flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize;

// Requires `view.rename_buffer` to hold a value, as the field edits the string inside it.
// draw_dialogs checks this before calling.
void rename_window(const DialogsContext& context, BoardView& view, DialogsActions& out) {
    const bool english = context.english;
    const theme::Palette& p = *context.palette;
    window_at(ImVec2(300.f, 120.f));
    bool open = true;
    if (ImGui::Begin(lang::tr(english, "Renommer la planche###board-rename", "Rename board###board-rename"), &open,
                     dialog_flags)) {
        // Focus is given only on the frame the window appears; asking on each frame would keep
        // pulling it back from the buttons.
        if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
        ImGui::SetNextItemWidth(240.f);
        ImGui::InputText("##board-name", &*view.rename_buffer);
        common::record_last_item(common::Role::TextField, lang::tr(english, "Nom de la planche", "Board name"), true,
                                 false, true);
        // Has to be read before the OK button is drawn, because `entered` looks at the last item.
        bool commit = entered();
        if (common::accent_button(p, "OK").clicked) commit = true;
        ImGui::SameLine();
        const bool cancel = common::palette_button(p, lang::tr(english, "Annuler", "Cancel")).clicked;
        // Emptying the buffer closes the window. The name is trimmed and copied into `out` first,
        // as the reset destroys the string; confirming wins if both buttons were reported.
        if (commit && view.rename_buffer) {
            out.rename = std::string(quillery::board::trim_space(*view.rename_buffer));
            view.rename_buffer.reset();
        } else if (cancel) {
            view.rename_buffer.reset();
        }
    }
    ImGui::End();
    // The close button in the title bar acts like Cancel. Resetting a buffer that is already empty
    // does nothing.
    if (!open) view.rename_buffer.reset();
}

void delete_window(const DialogsContext& context, BoardView& view, DialogsActions& out) {
    const bool english = context.english;
    const theme::Palette& p = *context.palette;
    window_at(ImVec2(300.f, 120.f));
    bool open = true;
    if (ImGui::Begin(lang::tr(english, "Supprimer la planche###board-delete", "Delete board###board-delete"), &open,
                     dialog_flags)) {
        const Board& board = *context.board;
        const std::size_t n = board.items.size();
        // French keeps the singular for 0 and 1, English only for 1: an empty board gives "0
        // objet" and "0 objects".
        const std::string count =
            fmt::format("{}\u00a0{}", n, lang::tr(english, n <= 1 ? "objet" : "objets", n == 1 ? "object" : "objects"));
        const std::string question =
            lang::tr(english, fmt::format("Supprimer «\u00a0{}\u00a0» ({})\u00a0?", board.name, count),
                     fmt::format("Delete “{}” ({})?", board.name, count));
        common::tinted_label(p, question);
        const bool remove = common::accent_button(p, lang::tr(english, "Supprimer", "Delete")).clicked;
        ImGui::SameLine();
        if (common::palette_button(p, lang::tr(english, "Annuler", "Cancel")).clicked) view.delete_open = false;
        // Delete is reported to the caller, which does the removal; this function doesn't clear
        // `delete_open` in that case, only on Cancel or the title bar's close button.
        if (remove) out.remove_board = true;
    }
    ImGui::End();
    if (!open) view.delete_open = false;
}

void place_window(const DialogsContext& context, BoardView& view, DialogsActions& out) {
    const bool english = context.english;
    const theme::Palette& p = *context.palette;
    const model::Font& font = *context.font;
    window_at(ImVec2(300.f, 120.f));
    bool open = true;
    if (ImGui::Begin(lang::tr(english, "Poser un glyphe sur la planche###board-place",
                              "Place a glyph on the board###board-place"),
                     &open, dialog_flags)) {
        common::tinted_label(p, lang::tr(english, "Glyphe", "Glyph"));
        ImGui::SameLine(56.f);
        ImGui::SetNextItemWidth(200.f);
        ImGui::InputTextWithHint("##board-place-name", "a, eacute, U+00E9", &view.place_name);
        // Read straight after the field, before the label below it becomes the last item.
        bool place = entered();
        std::optional<std::size_t> found;
        if (!view.place_name.empty()) {
            // Looked up on each frame from the typed text, so the label always answers what is in
            // the field: the name of the glyph found, or the resolved name with a note that the
            // font lacks it.
            found = quillery::board::target_glyph(font, view.place_name);
            common::tinted_label(
                p, found ? font.glyphs[*found].name
                         : fmt::format("{} · {}", quillery::board::resolve_glyph_name(view.place_name).name,
                                       lang::tr(english, "absent de la fonte", "not in the font")));
        }
        if (common::accent_button(p, lang::tr(english, "Poser", "Place")).clicked) place = true;
        ImGui::SameLine();
        if (common::palette_button(p, lang::tr(english, "Annuler", "Cancel")).clicked) view.place_open = false;
        // Enter or Place does nothing while no glyph matches, and the window stays open for
        // another try.
        if (place && found) {
            geom::Point at{0.0, 0.0};
            // The glyph goes 100 units to the right of the selection, at its `y0`, or at the
            // origin when nothing is selected. Bounds with x1 = 340 and y0 = -20 give (440, -20).
            if (const auto& b = context.selection_bounds) at = {b->x1 + 100.0, b->y0};
            // The typed name is passed on, not the index found, so the receiver has to resolve it
            // again.
            out.place = std::pair{view.place_name, at};
        }
    }
    ImGui::End();
    if (!open) view.place_open = false;
}

void export_window(const DialogsContext& context, BoardView& view, DialogsActions& out) {
    const bool english = context.english;
    const theme::Palette& p = *context.palette;
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // The 380 is the width of 340 plus a margin of 40: in a viewport 1440 wide the window starts
    // at 1060 and ends at 1400.
    window_at(ImVec2(vp->Size.x - 380.f, 72.f), 340.f);
    bool open = true;
    if (ImGui::Begin(lang::tr(english, "Exporter la planche###board-export", "Export board###board-export"), &open,
                     ImGuiWindowFlags_NoCollapse)) {
        common::strong_label(p, context.board->name);
        common::paragraph(p, lang::tr(english,
                                      "1 000 unités = 100 mm, 10 mm de marge ; tracés ouverts et repères en filets, "
                                      "images avec leur opacité.",
                                      "1,000 units = 100 mm, 10 mm margin; open paths and guides as rules, images "
                                      "with their opacity."));
        // Items and paths are selected separately and counted together: two items and one path
        // make 3, and a sum of 0 hides the selection rows. When the window is collapsed or hidden,
        // `export_rows` keeps its default and asks for nothing.
        out.export_rows = draw_export(
            ExportContext{english, context.palette, view.item_selection.size() + view.path_selection.size()}, view);
    }
    ImGui::End();
    if (!open) view.export_open = false;
}

}  // namespace

DialogsActions draw_dialogs(const DialogsContext& context, BoardView& view) {
    DialogsActions out;
    // Called on each frame, with no test here. The other windows each depend on their own flag or
    // buffer in the view, so several can be open at once, and their requests are gathered in the
    // same `out`.
    out.send = draw_send(context.send, view);
    if (view.rename_buffer) rename_window(context, view, out);
    if (view.delete_open) delete_window(context, view, out);
    if (view.place_open) place_window(context, view, out);
    if (view.export_open) export_window(context, view, out);
    return out;
}

}  // namespace quillery::ui::board
