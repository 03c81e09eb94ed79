// The Board options of the options bar (board pick, rename, delete, the tool's options,
// grid and snapping, the zoom and export group) and the windows the board opens: rename,
// delete, place a glyph and export with its panel.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/app/app.h"
#include "app/app/board.h"
#include "app/app/board_panels.h"
#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "core/planche/planche.h"

namespace quillery::ui::board {

namespace {

std::string_view colon() { return lang::tr("\u00a0:", ":"); }

void save_settings(app::App& app) {
    if (!app.automation.run() && !app::automation_mode.load()) (void)app.settings.save();
}

void window_at(ImVec2 offset, float width = 0.f) {
    const ImVec2 o = ImGui::GetMainViewport()->Pos;
    ImGui::SetNextWindowPos(ImVec2(o.x + offset.x, o.y + offset.y), ImGuiCond_Appearing);
    if (width > 0.f) ImGui::SetNextWindowSize(ImVec2(width, 0.f), ImGuiCond_Always);
}

// Enter pressed in the field this frame as it let the focus go.
bool entered() {
    return ImGui::IsItemDeactivated() && (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)) ||
                                          ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter)));
}

void choose_other_board(app::App& app, std::size_t index) { choose_board(app, index); }

// Asks the system's save dialog for a path; none when cancelled or when no dialog can appear.
std::optional<std::string> ask_path(app::App& app, const std::string& name, std::string_view format) {
    if (!app.services.dialogs) return std::nullopt;
    std::string upper(format);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto chosen = app.services.dialogs->save_file({app::FileFilter{upper, {std::string(format)}}}, name);
    if (!chosen) {
        app.status = chosen.error();
        return std::nullopt;
    }
    return *chosen;
}

}  // namespace

void zoom_group(app::App& app) {
    const theme::Palette& p = app.palette;
    BoardView& view = app.board;
    if (common::accent_button(p, lang::tr("Exporter…", "Export…")).clicked) view.export_open = true;
    ImGui::SameLine();
    if (common::with_tooltip(common::palette_button(p, "+"), false, lang::tr("Agrandir", "Zoom in")).clicked)
        view.zoom = std::min(view.zoom * 1.25f, 40.f);
    ImGui::SameLine();
    // Labels sit on the buttons' text line.
    const float line_y = ImGui::GetCursorPosY();
    ImGui::SetCursorPosY(line_y + 6.f);
    common::mono_label(p, fmt::format("{:.0f} %", view.zoom * 100.f));
    ImGui::SameLine();
    ImGui::SetCursorPosY(line_y);
    if (common::with_tooltip(common::palette_button(p, "\u2212"), false, lang::tr("Réduire", "Zoom out")).clicked) {
        view.zoom = std::max(view.zoom / 1.25f, 0.02f);
    }
    ImGui::SameLine();
    if (common::with_tooltip(common::palette_button(p, lang::tr("Ajuster", "Fit")), false, "Cmd+0").clicked)
        view.fit_request = true;
}

void options_bar(app::App& app) {
    const theme::Palette& p = app.palette;
    ensure_board(app);
    BoardView& view = app.board;
    model::Font& font = app.doc().font;
    const float y = ImGui::GetCursorPosY();
    auto next = [&] {
        ImGui::SameLine();
        ImGui::SetCursorPosY(y);
    };
    // Labels sit on the fields' text line.
    auto label_line = [&] { ImGui::SetCursorPosY(y + 5.f); };
    label_line();
    common::strong_label(p, lang::tr("Planche", "Board"));
    next();
    ImGui::SetNextItemWidth(150.f);
    const std::string closed = fmt::format("{}{} {}", lang::tr("Planche", "Board"), colon(), current_board(app).name);
    if (ImGui::BeginCombo("##board-pick", closed.c_str())) {
        std::optional<std::size_t> chosen;
        for (std::size_t i = 0; i < font.boards.size(); ++i) {
            const std::string label = fmt::format("{}##board-{}", font.boards[i].name, i);
            if (ImGui::Selectable(label.c_str(), i == view.board_index)) chosen = i;
        }
        ImGui::Separator();
        const bool add = ImGui::Selectable(lang::tr("+ Nouvelle planche", "+ New board"));
        ImGui::EndCombo();
        if (add) new_board(app);
        else if (chosen) choose_other_board(app, *chosen);
    }
    common::record_last_item(common::Role::Button, closed, true, false, true);
    next();
    if (common::palette_button(p, lang::tr("Renommer…", "Rename…")).clicked) view.rename_buffer = current_board(app).name;
    next();
    if (common::palette_button(p, lang::tr("Supprimer", "Delete")).clicked) view.delete_open = true;
    next();
    common::divider(p);
    next();
    switch (view.board_tool) {
        case BoardTool::Text: {
            label_line();
            common::tinted_label(p, lang::tr("Texte", "Text"));
            next();
            ImGui::SetNextItemWidth(180.f);
            ImGui::InputText("##board-place-text", &view.place_text);
            common::record_last_item(common::Role::TextField, lang::tr("Texte", "Text"), true, false, true);
            if (font.masters.size() >= 2) {
                next();
                const model::Master* current = font.master(app.doc().master_id);
                const std::string text =
                    fmt::format("{}{} {}", lang::tr("Master", "Master"), colon(), current ? current->name : "");
                ImGui::SetNextItemWidth(110.f);
                if (ImGui::BeginCombo("##board-text-master", text.c_str())) {
                    for (const model::Master& m : font.masters)
                        if (ImGui::Selectable(fmt::format("{}##{}", m.name, m.id).c_str(), m.id == app.doc().master_id))
                            app.doc().master_id = m.id;
                    ImGui::EndCombo();
                }
            }
            break;
        }
        case BoardTool::Staff: {
            label_line();
            common::tinted_label(p, lang::tr("Largeur", "Width"));
            next();
            common::drag_value(lang::tr("Largeur", "Width"), "##board-staff-width", view.staff_width, 5.f, "%.0f", 100.0,
                               20000.0, 80.f);
            next();
            if (common::with_tooltip(common::palette_button(p, lang::tr("Portée depuis le master", "Staff from master")),
                                     false,
                                     lang::tr("Pose une portée aux métriques du master courant, en (0, 0)",
                                              "Places a staff at the current master's metrics, at (0, 0)"))
                    .clicked)
                add_staff(app, {0.0, 0.0});
            break;
        }
        default:
            label_line();
            common::tinted_label(p, fmt::format("{} {}", lang::tr("Objets", "Objects"), current_board(app).items.size()));
    }
    next();
    common::divider(p);
    next();
    if (common::chip(p, lang::tr("Grille", "Grid"), app.settings.show_grid).clicked) {
        app.settings.show_grid = !app.settings.show_grid;
        save_settings(app);
    }
    next();
    double step = app.settings.grid_step;
    if (common::with_tooltip(common::drag_value(lang::tr("Pas de la grille (unités)", "Grid step (units)"),
                                                "##board-grid-step", step, 1.f, "%.0f", 1.0, 1000.0, 56.f),
                             false, lang::tr("Pas de la grille (unités)", "Grid step (units)"))
            .changed) {
        app.settings.grid_step = std::clamp(step, 1.0, 1000.0);
        save_settings(app);
    }
    next();
    if (common::with_tooltip(common::accent_chip(p, lang::tr("Aimant", "Snap"), app.settings.snap), false,
                             lang::tr("Portées, repères et grille · Ctrl tenu\u00a0: non",
                                      "Staves, guides and grid · hold Ctrl: no"))
            .clicked) {
        app.settings.snap = !app.settings.snap;
        save_settings(app);
    }
    next();
    zoom_group(app);
}

// ---- The export panel ----

void export_panel(app::App& app) {
    const theme::Palette& p = app.palette;
    BoardView& view = app.board;
    const std::size_t n = view.item_selection.size() + view.path_selection.size();
    const std::string board_name = current_board(app).name;
    if (n > 0) {
        common::strong_label(p, fmt::format("{} · {}\u00a0{}", lang::tr("Sélection", "Selection"), n,
                                            n == 1 ? lang::tr("élément", "element") : lang::tr("éléments", "elements")));
        std::string copy;
        if (common::with_tooltip(common::accent_button(p, lang::tr("Copier en PNG", "Copy as PNG")), false,
                                 lang::tr("Image sur fond transparent, à coller dans un message, un document ou une app.",
                                          "Image on a transparent background, to paste into a message, a document or "
                                          "an app."))
                .clicked)
            copy = "png";
        ImGui::SameLine();
        if (common::with_tooltip(common::palette_button(p, lang::tr("Copier en SVG", "Copy as SVG")), false,
                                 lang::tr("Le code SVG, sans fond, à coller dans un éditeur vectoriel ou une page.",
                                          "The SVG code, without background, to paste into a vector editor or a page."))
                .clicked)
            copy = "svg";
        common::tinted_label(p, fmt::format("{}\u00a0:", lang::tr("Exporter", "Export")));
        ImGui::SameLine();
        std::string file;
        if (common::palette_button(p, "SVG").clicked) file = "svg";
        ImGui::SameLine();
        if (common::palette_button(p, lang::tr("PNG transparent", "Transparent PNG")).clicked) file = "png";
        ImGui::SameLine();
        if (common::palette_button(p, "PDF").clicked) file = "pdf";
        if (!copy.empty()) copy_selection_as(app, copy);
        if (!file.empty())
            if (auto path = ask_path(app, export_file_name(board_name, true, file), file))
                export_selection_file(app, file, *path);
        ImGui::Dummy(ImVec2(0.f, 6.f));
        ImGui::Separator();
        ImGui::Dummy(ImVec2(0.f, 4.f));
        common::strong_label(p, lang::tr("Planche entière", "Whole board"));
    }
    common::tinted_label(p, lang::tr("PNG :", "PNG:"));
    for (double dpi : {150.0, 300.0, 600.0}) {
        ImGui::SameLine();
        if (common::chip(p, fmt::format("{:.0f} dpi", dpi), std::abs(view.export_dpi - dpi) < 1.0).clicked)
            view.export_dpi = dpi;
    }
    std::string format;
    if (common::accent_button(p, "PDF").clicked) format = "pdf";
    ImGui::SameLine();
    if (common::palette_button(p, "SVG").clicked) format = "svg";
    ImGui::SameLine();
    if (common::palette_button(p, "PNG").clicked) format = "png";
    if (!view.export_message.empty()) common::small_mono_label(p, view.export_message);
    if (!format.empty())
        if (auto path = ask_path(app, export_file_name(board_name, false, format), format))
            export_board_file(app, format, *path);
}

// ---- The windows ----

void dialogs(app::App& app) {
    const theme::Palette& p = app.palette;
    BoardView& view = app.board;
    ensure_board(app);
    send_window(app);
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize;
    if (view.rename_buffer) {
        window_at(ImVec2(300.f, 120.f));
        bool open = true;
        if (ImGui::Begin(lang::tr("Renommer la planche###board-rename", "Rename board###board-rename"), &open, flags)) {
            if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
            ImGui::SetNextItemWidth(240.f);
            ImGui::InputText("##board-name", &*view.rename_buffer);
            common::record_last_item(common::Role::TextField, lang::tr("Nom de la planche", "Board name"), true, false,
                                     true);
            bool commit = entered();
            if (common::accent_button(p, "OK").clicked) commit = true;
            ImGui::SameLine();
            const bool cancel = common::palette_button(p, lang::tr("Annuler", "Cancel")).clicked;
            if (commit && view.rename_buffer) {
                const std::string name(quillery::board::trim_space(*view.rename_buffer));
                if (!name.empty() && name != current_board(app).name) {
                    checkpoint_label(app, "Renommer la planche", "Rename board");
                    current_board(app).name = name;
                    commit_and_touch(app);
                }
                view.rename_buffer.reset();
            } else if (cancel) {
                view.rename_buffer.reset();
            }
        }
        ImGui::End();
        if (!open) view.rename_buffer.reset();
    }
    if (view.delete_open) {
        window_at(ImVec2(300.f, 120.f));
        bool open = true;
        if (ImGui::Begin(lang::tr("Supprimer la planche###board-delete", "Delete board###board-delete"), &open, flags)) {
            const Board& board = current_board(app);
            const std::size_t n = board.items.size();
            const std::string count =
                fmt::format("{}\u00a0{}", n, lang::tr(n <= 1 ? "objet" : "objets", n == 1 ? "object" : "objects"));
            const std::string question =
                lang::tr(fmt::format("Supprimer «\u00a0{}\u00a0» ({})\u00a0?", board.name, count),
                         fmt::format("Delete “{}” ({})?", board.name, count));
            common::tinted_label(p, question);
            const bool remove = common::accent_button(p, lang::tr("Supprimer", "Delete")).clicked;
            ImGui::SameLine();
            if (common::palette_button(p, lang::tr("Annuler", "Cancel")).clicked) view.delete_open = false;
            if (remove) {
                checkpoint_label(app, "Supprimer la planche", "Delete board");
                model::Font& font = app.doc().font;
                font.boards.erase(font.boards.begin() + static_cast<std::ptrdiff_t>(view.board_index));
                commit_and_touch(app);
                view.board_index = view.board_index == 0 ? 0 : view.board_index - 1;
                view.item_selection.clear();
                view.path_selection.clear();
                view.node_selection.clear();
                reset_gesture(view);
                view.image_cache.clear();
                view.fit_request = true;
                view.delete_open = false;
                ensure_board(app);
            }
        }
        ImGui::End();
        if (!open) view.delete_open = false;
    }
    if (view.place_open) {
        window_at(ImVec2(300.f, 120.f));
        bool open = true;
        if (ImGui::Begin(lang::tr("Poser un glyphe sur la planche###board-place", "Place a glyph on the board###board-place"),
                         &open, flags)) {
            common::tinted_label(p, lang::tr("Glyphe", "Glyph"));
            ImGui::SameLine(56.f);
            ImGui::SetNextItemWidth(200.f);
            ImGui::InputTextWithHint("##board-place-name", "a, eacute, U+00E9", &view.place_name);
            bool place = entered();
            std::optional<std::size_t> found;
            if (!view.place_name.empty()) {
                found = quillery::board::target_glyph(app.doc().font, view.place_name);
                common::tinted_label(
                    p, found ? app.doc().font.glyphs[*found].name
                             : fmt::format("{} · {}", quillery::board::resolve_glyph_name(view.place_name).name,
                                           lang::tr("absent de la fonte", "not in the font")));
            }
            if (common::accent_button(p, lang::tr("Poser", "Place")).clicked) place = true;
            ImGui::SameLine();
            if (common::palette_button(p, lang::tr("Annuler", "Cancel")).clicked) view.place_open = false;
            if (place && found) {
                geom::Point at{0.0, 0.0};
                if (auto b = selection_bounds(app)) at = {b->x1 + 100.0, b->y0};
                if (place_glyph(app, view.place_name, at)) view.place_open = false;
            }
        }
        ImGui::End();
        if (!open) view.place_open = false;
    }
    if (view.export_open) {
        const ImGuiViewport* vp = ImGui::GetMainViewport();
        window_at(ImVec2(vp->Size.x - 380.f, 72.f), 340.f);
        bool open = true;
        if (ImGui::Begin(lang::tr("Exporter la planche###board-export", "Export board###board-export"), &open,
                         ImGuiWindowFlags_NoCollapse)) {
            common::strong_label(p, current_board(app).name);
            common::paragraph(p, lang::tr("1 000 unités = 100 mm, 10 mm de marge ; tracés ouverts et repères en filets, "
                                          "images avec leur opacité.",
                                          "1,000 units = 100 mm, 10 mm margin; open paths and guides as rules, images "
                                          "with their opacity."));
            export_panel(app);
        }
        ImGui::End();
        if (!open) view.export_open = false;
    }
}

}  // namespace quillery::ui::board

namespace quillery::ui::board {

void objects_list(app::App& app) {
    const theme::Palette& p = app.palette;
    ensure_board(app);
    const Board& board = current_board(app);
    if (board.items.empty()) {
        ImGui::Dummy(ImVec2(0.f, 8.f));
        common::paragraph(p, lang::tr("Aucun objet.", "No objects."));
        return;
    }
    const bool french = !lang::english();
    std::optional<std::size_t> select, lock;
    ImGui::BeginChild("##board-objects", ImVec2(0.f, 0.f), false);
    for (std::size_t i = board.items.size(); i-- > 0;) {
        const BoardItem& item = board.items[i];
        ImGui::PushID(static_cast<int>(i));
        const std::string label = quillery::board::label(item, app.doc().font, french);
        const common::Response row = common::list_row(p, app.board.item_selection.contains(i), label,
                                                      quillery::board::item_locked(item) ? "\U0001F512" : "");
        if (row.hovered && (ImGui::IsMouseClicked(ImGuiMouseButton_Right) || ImGui::IsMouseDoubleClicked(0))) lock = i;
        else if (row.clicked) select = i;
        ImGui::PopID();
    }
    ImGui::EndChild();
    if (lock) toggle_lock(app, *lock);
    else if (select) select_listed_item(app, *select, ImGui::GetIO().KeyShift);
}

void export_tab(app::App& app) { side::board_export_note(app); }

}  // namespace quillery::ui::board

namespace quillery::ui::side {

void board_export_note(app::App& app) {
    // A frame 14 points in from either side, 12 points of room below.
    ImGui::Indent(14.f);
    ImGui::PushTextWrapPos(ImGui::GetContentRegionMax().x - 14.f);
    ImGui::Dummy(ImVec2(0.f, 8.f));
    common::paragraph(app.palette,
                      lang::tr("La planche entière, 1 000 unités = 100 mm, 10 mm de marge ; textes et glyphes en "
                               "contours, tracés ouverts, portées et repères en filets ; les images avec leur opacité.",
                               "The whole board, 1,000 units = 100 mm, 10 mm margin; texts and glyphs as outlines, open "
                               "paths, staves and guides as rules; images with their opacity."));
    board::export_panel(app);
    ImGui::PopTextWrapPos();
    ImGui::Unindent(14.f);
    ImGui::Dummy(ImVec2(0.f, 12.f));
}

}  // namespace quillery::ui::side
