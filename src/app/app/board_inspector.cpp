// The Board view's inspector sections: the object inspector (one undo step per field
// gesture, however many frames it lasts), the boards section, and the send-to-glyph window.
#include "app/app/board_panels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/app/app.h"
#include "app/app/board.h"
#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/draw/draw.h"
#include "core/brush/brush.h"
#include "core/planche/planche.h"

namespace quillery::ui::board {

namespace {

using quillery::board::Drawing;
using quillery::board::GlyphCopy;
using quillery::board::Picture;
using quillery::board::TextLine;

// A field gesture holds one step from its first change to the moment the field lets go:
// the frames in between change the font without adding to the history.
void field_changed(app::App& app, std::string_view french, std::string_view english) {
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID key = ImGui::GetID("board-field-step");
    if (!storage->GetBool(key, false) || !app.board_step) {
        checkpoint_label(app, french, english);
        storage->SetBool(key, true);
    }
}

void field_released(app::App& app) {
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID key = ImGui::GetID("board-field-step");
    if (!storage->GetBool(key, false)) return;
    storage->SetBool(key, false);
    commit_step(app);
}

bool number_row(app::App& app, std::string_view label, double& value, float speed) {
    const common::ValueRow row = common::drag_value_row(app.palette, label, value, speed);
    if (row.field.released) field_released(app);
    return row.field.changed;
}

template <class T, class F>
void edit_item(app::App& app, std::size_t index, std::string_view french, std::string_view english, F&& change) {
    Board& board = current_board(app);
    if (index >= board.items.size()) return;
    T* item = std::get_if<T>(&board.items[index]);
    if (!item) return;
    field_changed(app, french, english);
    change(*item);
    app.touch();
}

std::string count_text(std::size_t n, std::string_view fr_one, std::string_view fr_many, std::string_view en_one,
                       std::string_view en_many) {
    return fmt::format("{}\u00a0{}", n, lang::tr(n < 2 ? fr_one : fr_many, n == 1 ? en_one : en_many));
}

void single(app::App& app, std::size_t index) {
    const theme::Palette& p = app.palette;
    model::Font& font = app.doc().font;
    const BoardItem item = current_board(app).items[index];
    common::strong_label(p, quillery::board::label(item, font, !lang::english()));
    bool locked = quillery::board::item_locked(item);
    if (ImGui::Checkbox(lang::tr("Verrouillé", "Locked"), &locked)) toggle_lock(app, index);
    if (auto r = quillery::board::bounds(item, font)) {
        double x = r->x0, y = r->y0;
        const bool cx = number_row(app, "X", x, 1.f);
        const bool cy = number_row(app, "Y", y, 1.f);
        if (cx || cy) {
            field_changed(app, "Déplacer", "Move");
            shift_item(current_board(app).items[index], x - r->x0, y - r->y0);
            app.touch();
        }
        common::mono_label(p, fmt::format("{:.0f} × {:.0f}", r->x1 - r->x0, r->y1 - r->y0));
    }
    std::visit(
        [&](const auto& it) {
            using T = std::decay_t<decltype(it)>;
            if constexpr (std::same_as<T, Drawing>) {
                std::string name = it.name;
                if (common::text_row(p, lang::tr("Nom", "Name"), name).changed)
                    edit_item<Drawing>(app, index, "Renommer", "Rename", [&](Drawing& d) { d.name = name; });
                if (ImGui::IsItemDeactivated()) field_released(app);
                const std::size_t n = it.layer.contours.size();
                const bool inked = it.layer.ink.has_value();
                common::mono_label(p, fmt::format("{}\u00a0{}{}", n, lang::tr(n < 2 ? "contour" : "contours", n == 1 ? "contour" : "contours"),
                                                  inked ? lang::tr(" · encré", " · inked") : ""));
                if (inked && common::palette_button(p, lang::tr("Figer l'encrage", "Bake the ink")).clicked) {
                    checkpoint_label(app, "Figer l'encrage", "Bake the ink");
                    if (model::Layer* layer = drawing_layer_mut(app, index)) {
                        auto fast = brush::ink_structural_outline(*layer);
                        *layer = fast ? std::move(*fast) : brush::ink_layer(*layer, false);
                    }
                    commit_and_touch(app);
                }
            } else if constexpr (std::same_as<T, TextLine>) {
                common::tinted_label(p, lang::tr("Texte", "Text"));
                std::string text = it.text;
                double size = it.size;
                ImGui::SetNextItemWidth(-1.f);
                bool changed = ImGui::InputText("##board-item-text", &text);
                if (ImGui::IsItemDeactivated()) field_released(app);
                changed = number_row(app, lang::tr("Corps", "Size"), size, 5.f) || changed;
                if (changed)
                    edit_item<TextLine>(app, index, "Texte", "Text", [&](TextLine& t) {
                        t.text = text;
                        t.size = std::max(size, 1.0);
                    });
                if (common::palette_button(p, lang::tr("Convertir en dessin", "Convert to drawing")).clicked) {
                    if (auto layer = quillery::board::as_layer(item, font)) {
                        checkpoint_label(app, "Convertir en dessin", "Convert to drawing");
                        current_board(app).items[index] =
                            Drawing{common::truncate_chars(it.text, 24), std::move(*layer), false};
                        commit_and_touch(app);
                    }
                }
            } else if constexpr (std::same_as<T, Picture>) {
                float opacity = static_cast<float>(it.opacity);
                if (ImGui::SliderFloat(lang::tr("Opacité", "Opacity"), &opacity, 0.f, 1.f))
                    edit_item<Picture>(app, index, "Opacité", "Opacity", [&](Picture& pic) { pic.opacity = opacity; });
                if (ImGui::IsItemDeactivated()) field_released(app);
                double scale = it.image.scale;
                if (number_row(app, lang::tr("Échelle", "Scale"), scale, 0.01f))
                    edit_item<Picture>(app, index, "Mettre à l'échelle", "Scale",
                                       [&](Picture& pic) { pic.image.scale = std::max(scale, 0.001); });
            } else if constexpr (std::same_as<T, Staff>) {
                Staff s = it;
                bool changed = number_row(app, lang::tr("Largeur", "Width"), s.width, 5.f);
                changed = number_row(app, lang::tr("Ascend.", "Ascender"), s.ascender, 1.f) || changed;
                changed = number_row(app, lang::tr("Capitales", "Caps"), s.cap_height, 1.f) || changed;
                changed = number_row(app, lang::tr("Haut. d'x", "x-height"), s.x_height, 1.f) || changed;
                changed = number_row(app, lang::tr("Descend.", "Descender"), s.descender, 1.f) || changed;
                if (changed)
                    edit_item<Staff>(app, index, "Portée", "Staff", [&](Staff& st) {
                        st.width = std::max(s.width, 10.0);
                        st.ascender = s.ascender;
                        st.cap_height = s.cap_height;
                        st.x_height = s.x_height;
                        st.descender = s.descender;
                    });
            } else if constexpr (std::same_as<T, model::Guide>) {
                model::Guide g = it;
                bool changed = number_row(app, "X", g.x, 1.f);
                changed = number_row(app, "Y", g.y, 1.f) || changed;
                changed = number_row(app, "Angle", g.angle, 1.f) || changed;
                if (changed)
                    edit_item<model::Guide>(app, index, "Repère", "Guide", [&](model::Guide& guide) {
                        guide.x = g.x;
                        guide.y = g.y;
                        guide.angle = g.angle;
                    });
            } else if constexpr (std::same_as<T, GlyphCopy>) {
                const model::Master* m = nullptr;
                for (const model::Master& master : font.masters)
                    if (master.id == it.master) m = &master;
                common::tinted_label(p, fmt::format("{} · {}", it.glyph, m ? m->name : ""));
                double scale = it.scale;
                if (number_row(app, lang::tr("Échelle", "Scale"), scale, 0.01f))
                    edit_item<GlyphCopy>(app, index, "Mettre à l'échelle", "Scale",
                                         [&](GlyphCopy& c) { c.scale = std::max(scale, 0.001); });
                common::paragraph(p, lang::tr("Suit le dessin du glyphe dans la fonte ; devient un dessin indépendant "
                                              "dès qu'on le modifie.",
                                              "Follows the glyph's drawing in the font; becomes an independent drawing "
                                              "as soon as it is edited."));
                if (common::palette_button(p, lang::tr("Convertir en dessin", "Convert to drawing")).clicked) {
                    checkpoint_label(app, "Convertir en dessin", "Convert to drawing");
                    copy_to_drawing(app, index);
                    commit_and_touch(app);
                }
            }
        },
        item);
}

}  // namespace

void objects_panel(app::App& app) {
    const theme::Palette& p = app.palette;
    ensure_board(app);
    BoardView& view = app.board;
    ImGui::Indent(14.f);
    ImGui::Dummy(ImVec2(0.f, 8.f));
    const Board& board = current_board(app);
    const std::size_t n = view.item_selection.size();
    bool foot = false;
    if (n == 0) {
        const std::size_t paths = view.path_selection.size();
        if (paths > 0) {
            common::strong_label(p, count_text(paths, "tracé du dessin libre", "tracés du dessin libre",
                                               "free-drawing path", "free-drawing paths"));
            common::paragraph(p, lang::tr("Glissez pour déplacer, poignées du cadre pour mettre à l’échelle, flèches pour "
                                          "décaler, Suppr pour effacer. Pour retoucher leurs nœuds\u00a0: un outil de "
                                          "tracé du rail (Sélection, Plume, Lissage…).",
                                          "Drag to move, frame handles to scale, arrows to nudge, Delete to erase. To "
                                          "retouch their nodes: a drawing tool from the rail (Select, Pen, Smooth…)."));
        } else {
            common::paragraph(p, lang::tr("Aucun objet sélectionné. Cliquez un objet de la planche, ou choisissez-le "
                                          "dans la liste des objets.",
                                          "Nothing selected. Click an object on the board, or pick it in the object "
                                          "list."));
        }
    } else if (n >= 2) {
        common::strong_label(p, fmt::format("{} {}", n, lang::tr("objets", "objects")));
        if (auto b = selection_bounds(app))
            common::mono_label(p, fmt::format("x {:.0f}  y {:.0f}  ·  {:.0f} × {:.0f}", b->x0, b->y0, b->x1 - b->x0,
                                              b->y1 - b->y0));
        foot = true;
    } else if (*view.item_selection.begin() < board.items.size()) {
        single(app, *view.item_selection.begin());
        foot = true;
    }
    if (foot) {
        ImGui::Dummy(ImVec2(0.f, 8.f));
        ImGui::Separator();
        ImGui::Dummy(ImVec2(0.f, 4.f));
        bool sendable = false;
        for (std::size_t i : view.item_selection)
            if (i < current_board(app).items.size()) {
                const BoardItem& it = current_board(app).items[i];
                if (std::holds_alternative<Drawing>(it) || std::holds_alternative<TextLine>(it) ||
                    std::holds_alternative<GlyphCopy>(it))
                    sendable = true;
            }
        if (sendable) {
            if (common::accent_button(p, lang::tr("Envoyer vers le glyphe…", "Send to glyph…")).clicked)
                open_send_dialog(app);
            if (common::palette_button(p, lang::tr("Nouveau glyphe depuis la sélection", "New glyph from selection")).clicked) {
                view.target_name.clear();
                open_send_dialog(app);
            }
        }
        ImGui::Dummy(ImVec2(0.f, 4.f));
        if (common::with_tooltip(common::palette_button(p, lang::tr("Dupliquer", "Duplicate")), false, "Cmd+D").clicked)
            duplicate_selection(app);
        ImGui::SameLine();
        if (common::palette_button(p, lang::tr("Supprimer", "Delete")).clicked) delete_selection(app);
    }
    ImGui::Unindent(14.f);
}

void boards_panel(app::App& app) {
    const theme::Palette& p = app.palette;
    ensure_board(app);
    BoardView& view = app.board;
    ImGui::Indent(14.f);
    ImGui::Dummy(ImVec2(0.f, 8.f));
    std::string name = current_board(app).name;
    if (common::text_row(p, lang::tr("Nom", "Name"), name).changed) {
        current_board(app).name = name;
        app.doc().modified = true;
    }
    common::mono_label(p, fmt::format("{} · {}",
                                      count_text(current_board(app).items.size(), "objet", "objets", "object", "objects"),
                                      count_text(app.doc().font.boards.size(), "planche", "planches", "board", "boards")));
    ImGui::Dummy(ImVec2(0.f, 8.f));
    common::section_title(p, lang::tr("Poser", "Place"));
    if (common::palette_button(p, lang::tr("Un glyphe sur la planche…", "A glyph on the board…")).clicked)
        view.place_open = true;
    if (common::palette_button(p, lang::tr("Portée depuis le master", "Staff from master")).clicked)
        add_staff(app, {view.hovered ? std::round(view.pointer.x) : 0.0, 0.0});
    if (common::palette_button(p, lang::tr("Une image…", "An image…")).clicked && app.services.dialogs) {
        auto chosen = app.services.dialogs->open_file({app::FileFilter{"Images", {"png", "jpg", "jpeg", "tif", "tiff", "bmp"}}});
        if (chosen && *chosen) place_image(app, **chosen, {0.0, 0.0});
    }
    if (common::with_tooltip(common::palette_button(p, lang::tr("Importer un SVG…", "Import an SVG…")), false,
                             lang::tr("Le dessin arrive au centre de la vue, 1 unité SVG = 1 unité ; Cmd+V colle aussi "
                                      "un SVG copié. La portée le met ensuite à l'échelle d'un glyphe.",
                                      "The drawing lands at the view centre, 1 SVG unit = 1 unit; Cmd+V also pastes a "
                                      "copied SVG. The staff then scales it to a glyph."))
            .clicked &&
        app.services.dialogs) {
        auto chosen = app.services.dialogs->open_file({app::FileFilter{"SVG", {"svg"}}});
        if (chosen && *chosen) import_svg_file(app, **chosen);
    }
    ImGui::Dummy(ImVec2(0.f, 8.f));
    common::section_title(p, "Export");
    export_panel(app);
    ImGui::Unindent(14.f);
}

SendNameStatus send_name_status(const model::Font& font, std::string_view target_name) {
    namespace pl = quillery::board;
    const pl::ResolvedName resolved = pl::resolve_glyph_name(target_name);
    SendNameStatus status;
    if (resolved.name.empty()) return status;
    if (const auto found = pl::target_glyph(font, target_name)) {
        status.line = fmt::format("{} · {}", font.glyphs[*found].name, lang::tr("existe", "exists"));
        status.acceptable = true;
    } else if (pl::valid_glyph_name(resolved.name)) {
        std::string code;
        if (resolved.character) {
            const auto cp = static_cast<std::uint32_t>(*resolved.character);
            bool mapped = false;
            for (const model::Glyph& g : font.glyphs)
                for (std::uint32_t u : g.unicodes) mapped = mapped || u == cp;
            if (!mapped) code = fmt::format(" U+{:04X}", cp);
        }
        status.line = fmt::format("{}{} · {}", resolved.name, code, lang::tr("nouveau glyphe", "new glyph"));
        status.acceptable = true;
    } else {
        status.line = invalid_name_text();
    }
    return status;
}

geom::Rect send_preview_extent(const std::optional<geom::Rect>& bounds, const model::Master& master) {
    const double nan = std::nan("");
    const geom::Rect b = bounds ? *bounds : geom::Rect{nan, nan, nan, nan};
    // fmin and fmax pass over a bound that is not a number.
    return geom::Rect{std::fmin(b.x0, 0.0), std::fmin(b.y0, master.descender), std::fmax(b.x1, 0.6 * master.cap_height),
                      std::fmax(b.y1, master.ascender)};
}

std::string send_preview_summary(std::string_view master_name, std::size_t contours, bool brush_kept) {
    const bool singular = lang::tr(contours < 2, contours == 1);
    return fmt::format("{} · {}\u00a0{}{}", master_name, contours, singular ? "contour" : "contours",
                       brush_kept ? lang::tr(" · pinceau gardé", " · brush kept") : "");
}

namespace {

// The layer a send would write, drawn on the master's lines.
void send_preview(app::App& app, const model::Master& master, const std::optional<Staff>& staff) {
    const theme::Palette& p = app.palette;
    BoardView& view = app.board;
    const std::vector<std::size_t> items(view.item_selection.begin(), view.item_selection.end());
    const model::Layer layer = quillery::board::collect_layer(app.doc().font, current_board(app), items,
                                                              view.send_on_staff ? staff : std::nullopt, master);
    const geom::BezPath outline = layer.outline();
    std::optional<geom::Rect> bounds;
    if (!outline.elements.empty())
        if (const geom::Rect r = geom::bbox(outline); !r.is_empty()) bounds = r;
    const geom::Rect e = send_preview_extent(bounds, master);

    const ImVec2 size(300.f, 150.f);
    const ImVec2 a = ImGui::GetCursorScreenPos();
    ImGui::Dummy(size);
    const ImVec2 b(a.x + size.x, a.y + size.y);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRect(a, b, p.u32(theme::Border));
    const double scale = std::min((size.x - 16.0) / std::max(e.x1 - e.x0, 1.0), (size.y - 16.0) / std::max(e.y1 - e.y0, 1.0));
    // The extent centred in the area, y up.
    const double ox = a.x + (size.x - (e.x1 - e.x0) * scale) / 2.0 - e.x0 * scale;
    const double oy = a.y + (size.y + (e.y1 - e.y0) * scale) / 2.0 + e.y0 * scale;
    dl->PushClipRect(a, b, true);
    const ImU32 line = p.u32(theme::Border);
    for (const double y : {0.0, master.x_height, master.cap_height, master.ascender, master.descender}) {
        const float sy = static_cast<float>(oy - y * scale);
        dl->AddLine(ImVec2(a.x, sy), ImVec2(b.x, sy), line, 1.f);
    }
    const float sx = static_cast<float>(ox);
    dl->AddLine(ImVec2(sx, a.y), ImVec2(sx, b.y), line, 1.f);
    draw::fill_path(dl, outline, p.u32(theme::StrongText), static_cast<float>(ox), static_cast<float>(oy),
                    static_cast<float>(scale));
    dl->PopClipRect();
    common::tinted_label(p, send_preview_summary(master.name, layer.contours.size(), layer.ink.has_value()));
}

}  // namespace

void send_window(app::App& app) {
    BoardView& view = app.board;
    if (!view.send_open) return;
    const theme::Palette& p = app.palette;
    const ImVec2 o = ImGui::GetMainViewport()->Pos;
    ImGui::SetNextWindowPos(ImVec2(o.x + 300.f, o.y + 120.f), ImGuiCond_Appearing);
    ImGui::SetNextWindowSize(ImVec2(320.f, 0.f), ImGuiCond_Always);
    bool open = true;
    if (ImGui::Begin(lang::tr("Envoyer vers le glyphe###board-send", "Send to glyph###board-send"), &open,
                     ImGuiWindowFlags_NoCollapse)) {
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 8.f));
        const std::optional<Staff> staff = staff_under_selection(app);
        // The name and what it designates.
        common::row_tinted_label(p, lang::tr("Glyphe", "Glyph"));
        ImGui::SameLine(56.f);
        ImGui::SetNextItemWidth(200.f);
        ImGui::InputTextWithHint("##board-send-name",
                                 lang::tr("nom ou caractère : a, eacute, U+00E9", "name or character: a, eacute, U+00E9"),
                                 &view.target_name);
        const SendNameStatus status = send_name_status(app.doc().font, view.target_name);
        if (!status.line.empty()) {
            if (status.acceptable) common::tinted_label(p, status.line);
            else {
                ImGui::PushTextWrapPos(0.f);
                common::tinted_label(p, status.line);
                ImGui::PopTextWrapPos();
            }
        }
        // The scale: by the staff under the selection, or the objects' own units.
        common::row_tinted_label(p, lang::tr("Échelle", "Scale"));
        ImGui::SameLine(56.f);
        const bool on_staff = view.send_on_staff && staff.has_value();
        if (common::with_tooltip(common::chip(p, lang::tr("Sur la portée", "On the staff"), on_staff), on_staff,
                                 lang::tr("La ligne de base de la portée sous la sélection devient y = 0, sa hauteur de "
                                          "capitale celle du master",
                                          "The baseline of the staff under the selection becomes y = 0, its cap height "
                                          "the master's"))
                .clicked &&
            staff)
            view.send_on_staff = true;
        ImGui::SameLine();
        if (common::chip(p, lang::tr("Unités telles quelles", "Units as they are"), !on_staff).clicked)
            view.send_on_staff = false;
        if (!staff) common::tinted_label(p, lang::tr("Aucune portée sous la sélection.", "No staff under the selection."));
        // Replace the glyph's layer or add to it.
        if (common::chip(p, lang::tr("Remplacer le calque", "Replace the layer"), view.send_replace).clicked)
            view.send_replace = true;
        ImGui::SameLine();
        if (common::chip(p, lang::tr("Ajouter au calque", "Add to the layer"), !view.send_replace).clicked)
            view.send_replace = false;
        // What a send would write, live with the selection.
        if (const model::Master* master = app.doc().font.master(app.doc().master_id))
            send_preview(app, *master, staff);
        const bool send = common::accent_button(p, lang::tr("Envoyer", "Send")).clicked;
        ImGui::SameLine();
        if (common::palette_button(p, lang::tr("Annuler", "Cancel")).clicked) view.send_open = false;
        ImGui::PopStyleVar();
        if (send && status.acceptable) {
            const std::vector<std::size_t> items(view.item_selection.begin(), view.item_selection.end());
            send_selection(app, items, view.send_on_staff ? staff : std::nullopt);
        }
    }
    ImGui::End();
    if (!open) view.send_open = false;
}

}  // namespace quillery::ui::board
