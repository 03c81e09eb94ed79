// The Poster view's panels: the posters row of the options bar, and the Element, Page,
// Layers and Export tabs of the side panel. They change a copy of the current poster and say
// which field or button changed it; a field's typing or dragging makes one step.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/common/measure.h"
#include "app/ui/icons/icons.h"
#include "app/ui/poster/poster.h"
#include "core/model/board.h"
#include "core/model/font.h"

namespace quillery::ui::poster {

namespace qp = quillery::poster;

namespace {

// The poster a panel edits in this frame, with the list of what changed it.
struct Edit {
    // Copies the whole poster, so the document stays as it is while the panel draws and references
    // into it remain valid.
    explicit Edit(const Poster& original) : poster(original) {}
    // The rows write here one after the other, so when two controls change in one frame the second
    // builds on the first.
    Poster poster;
    Changes changes;
    // Decides whether the copy is handed back at all; a frame without a change must not write the
    // poster over the document.
    bool written = false;

    // A field: `write` runs on the copy when it changed.
    template <class F>
    void field(const common::Response& r, std::string_view french, std::string_view english, F&& write) {
        // Listed on every frame, changed or not: the entry that is neither changed nor held is how
        // apply_changes learns that the field was let go and its step can be settled.
        changes.list.push_back(Change{Change::Kind::Field, r.id, r.changed, r.held, french, english});
        if (r.changed) {
            // Runs at once, inside this call, so callers may capture their local values by
            // reference.
            write(poster);
            written = true;
        }
    }
    // One click's change: one step.
    template <class F>
    void click(std::string_view french, std::string_view english, F&& write) {
        // A click has no widget to follow, so its id is 0 and it is marked as changed and not
        // held. apply_changes holds, writes and settles it in one go.
        changes.list.push_back(Change{Change::Kind::Click, 0, true, false, french, english});
        write(poster);
        written = true;
    }
    // Moves the copy and the list out, so it is called once, as the last thing done with the edit.
    Changes done() {
        // Left empty after a frame of plain drawing; the list still goes out, since the fields'
        // held states are needed.
        if (written) changes.poster = std::move(poster);
        return std::move(changes);
    }
};

// Draws a thin vertical rule between two groups of the row. The position is read before the Dummy,
// because the Dummy moves the cursor on; the line is then painted from 2 to 20 points below it.
void divider(const theme::Palette& p) {
    ImGui::SameLine();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(1.f, 18.f));
    ImGui::GetWindowDrawList()->AddLine(ImVec2(at.x, at.y + 2.f), ImVec2(at.x, at.y + 20.f), p.u32(theme::Border));
}

// Changes `value` in place and reports what happened, so callers pass a local copy and write it
// back through Edit::field.
common::Response drag_field(std::string_view label, const char* id, double& value, float speed, const char* format,
                            double min, double max, float width) {
    return common::drag_value(label, id, value, speed, format, min, max, width);
}

// ---- The posters panel ----

// The menu of the "+" button: the request chosen.
std::optional<NewPoster> new_poster_menu(bool english, const theme::Palette& p, bool built) {
    // Stays empty on frames without a click, so the menu can be drawn many times and gives one
    // request per choice.
    std::optional<NewPoster> chosen;
    const std::string card_tip =
        lang::tr(english,
                 "Deux affiches en paysage, d'après les fiches de spécimen allemandes (norme DIN 16517) : jeu de "
                 "caractères, fiche technique, cascade de corps au verso",
                 "Two landscape posters after the German type specimen cards (DIN 16517 standard): character set, "
                 "technical data, a waterfall of sizes on the back");
    if (common::with_tooltip(
            common::palette_button(p, lang::tr(english, "Spécimen", "Specimen")), false,
            lang::tr(english,
                     "Une page A4 : le nom, les alphabets et un texte d'essai, avec les seuls signes que "
                     "la fonte dessine",
                     "One A4 page: the name, the alphabets and a sample text, with only the characters "
                     "the font draws"))
            .clicked) {
        chosen = NewPoster{};
        ImGui::CloseCurrentPopup();
    }
    if (common::with_tooltip(
            common::palette_button(p, lang::tr(english, "Fiche recto verso A5", "Type card, front and back, A5")),
            false, card_tip)
            .clicked) {
        // The last value chooses the paper: false for the A5 card here, true for the A4 card
        // below.
        chosen = NewPoster{NewPoster::Kind::TypeCard, 0, 0, false};
        ImGui::CloseCurrentPopup();
    }
    if (common::with_tooltip(
            common::palette_button(p, lang::tr(english, "Fiche recto verso A4", "Type card, front and back, A4")),
            false, card_tip)
            .clicked) {
        chosen = NewPoster{NewPoster::Kind::TypeCard, 0, 0, true};
        ImGui::CloseCurrentPopup();
    }
    // The buttons keep working while the font builds, as the request then waits in the queue; the
    // line tells the user why no poster appears yet.
    if (!built) {
        ImGui::Dummy(ImVec2(1.f, 6.f));
        common::tinted_label(p, lang::tr(english, "La fonte compile : l'affiche viendra dès qu'elle sera prête.",
                                         "The font is building: the poster will follow as soon as it is ready."));
    }
    return chosen;
}

// The lines of the row: every part at the row's top, labels 5 points lower.
struct Row {
    // Window-local height of the row's top, read once before anything is drawn in it.
    float y = 0.f;
    void next() const {
        ImGui::SameLine();
        // SameLine returns to the height of the previous item. After a label lowered by 5 points,
        // the next button would hang 5 points too low, so the row's top is set again.
        ImGui::SetCursorPosY(y);
    }
};

// "Poster", the poster menu when there are several, and the "+" button with its menu.
void poster_choice(const PostersContext& cx, ViewState& state, const Row& row, PostersActions& out) {
    const bool english = cx.english;
    const theme::Palette& p = *cx.palette;
    const std::vector<Poster>& posters = *cx.posters;
    ImGui::SetCursorPosY(row.y + 5.f);
    common::strong_label(p, lang::tr(english, "Affiche", "Poster"));
    // With a single poster there is nothing to choose, and the row goes straight to the "+"
    // button.
    if (posters.size() > 1) {
        row.next();
        ImGui::SetNextItemWidth(150.f);
        if (ImGui::BeginCombo("##poster-pick", posters[state.poster_index].name.c_str())) {
            for (std::size_t i = 0; i < posters.size(); ++i) {
                // Two posters may share a name, for instance after duplicating the same one twice,
                // so the index tells their rows apart.
                ImGui::PushID(static_cast<int>(i));
                if (common::selectable_button(i == state.poster_index, posters[i].name).clicked) {
                    state.poster_index = i;
                    // The selection is an index into the items of the poster just left and would
                    // point at an unrelated item of the new one.
                    state.selection.reset();
                    // Asks for the page to be fitted again, as the new poster may have another
                    // size.
                    state.fitted = false;
                    ImGui::CloseCurrentPopup();
                }
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        // The recorded name includes the poster shown, with the no-break space French puts before
        // a colon: "Affiche : Essai" against "Poster: Essai".
        common::record_last_item(common::Role::Button,
                                 fmt::format("{}{}: {}", lang::tr(english, "Affiche", "Poster"),
                                             lang::tr(english, "\u00a0", ""), posters[state.poster_index].name),
                                 true, false, true);
    }
    row.next();
    if (common::with_tooltip(common::palette_button(p, "+"), false, lang::tr(english, "Nouvelle affiche", "New poster"))
            .clicked)
        ImGui::OpenPopup("##poster-new");
    // Fixes the width at 220 points; a height of 0 lets ImGui size it to the contents.
    ImGui::SetNextWindowSize(ImVec2(220.f, 0.f));
    if (ImGui::BeginPopup("##poster-new")) {
        // Assigned on each frame the popup is open, and empty until one of its buttons is clicked.
        out.add = new_poster_menu(english, p, cx.built);
        ImGui::EndPopup();
    }
    divider(p);
}

// The format menu, the two orientations and the margins.
void paper_fields(bool english, const theme::Palette& p, ViewState& state, const Row& row, Edit& edit) {
    // Read once, before any control can change the copy, so the format menu and both orientation
    // buttons work from the same orientation.
    const bool wide = landscape(edit.poster);
    row.next();
    ImGui::SetCursorPosY(row.y + 5.f);
    common::tinted_label(p, "Format");
    row.next();
    ImGui::SetNextItemWidth(96.f);
    // The label is derived from the page's size and not stored, so it follows the free width and
    // height of the Page tab.
    const std::string face = paper_label(english, edit.poster.width, edit.poster.height);
    if (ImGui::BeginCombo("##poster-paper", face.c_str())) {
        for (std::size_t i = 0; i < PAPER_FORMATS.size(); ++i) {
            if (common::selectable_button(false, PAPER_FORMATS[i].label).clicked) {
                // The orientation is passed along, so choosing another format on a landscape page
                // keeps it landscape.
                edit.click("Format", "Format", [&](qp::Poster& q) { set_paper(q, i, wide); });
                state.fitted = false;
                ImGui::CloseCurrentPopup();
            }
        }
        ImGui::EndCombo();
    }
    common::record_last_item(common::Role::Button, "Format", true, false, true);
    row.next();
    if (common::icon_toggle(p, icons::Icon::Rectangle, !wide, "Portrait", 30.f).clicked && wide) {
        edit.click("Orientation", "Orientation", [](qp::Poster& q) {
            // Asked again on the copy, since a format chosen earlier in this frame may have
            // changed it. A page of 297 by 210 becomes 210 by 297.
            if (landscape(q)) std::swap(q.width, q.height);
        });
        state.fitted = false;
    }
    row.next();
    if (common::icon_toggle(p, icons::Icon::Picture, wide, lang::tr(english, "Paysage", "Landscape"), 30.f).clicked) {
        edit.click("Orientation", "Orientation", [](qp::Poster& q) {
            // A click while the page is already landscape swaps nothing, and the step is dropped
            // because the posters did not change.
            if (!landscape(q)) std::swap(q.width, q.height);
        });
        state.fitted = false;
    }
    row.next();
    ImGui::SetCursorPosY(row.y + 5.f);
    common::tinted_label(p, lang::tr(english, "Marges", "Margins"));
    row.next();
    // Shows the top margin for all four. On a page with margins of 33, 46.7, 66 and 23.3 it reads
    // 33.0, and the first change makes the four equal; the Page tab sets them one by one.
    double margin = edit.poster.margins[0];
    const auto r =
        drag_field(lang::tr(english, "Marges", "Margins"), "##poster-margins", margin, 0.5f, "%.1f mm", 0, 80, 70.f);
    edit.field(r, "Marges", "Margins", [&](qp::Poster& q) { q.margins = {margin, margin, margin, margin}; });
    divider(p);
}

// The grid's columns, gutter, rows and baseline, and its switch.
void grid_fields(bool english, const theme::Palette& p, const Row& row, Edit& edit) {
    row.next();
    ImGui::SetCursorPosY(row.y + 5.f);
    common::tinted_label(p, lang::tr(english, "Grille", "Grid"));
    const qp::PageGrid& g = edit.poster.grid;
    // The counts become doubles because the drag field works on doubles; they are rounded back
    // when written.
    double columns = static_cast<double>(g.columns), gutter = g.gutter, rows = static_cast<double>(g.rows),
           baseline = g.baseline;
    row.next();
    auto r = drag_field(lang::tr(english, "Colonnes", "Columns"), "##poster-columns", columns, 0.1f, "%.0f col.", 1, 24,
                        64.f);
    edit.field(r, "Grille", "Grid", [&](qp::Poster& q) {
        // Rounded to a whole number and kept at 1 or more before the unsigned conversion: 2.6
        // gives 3 columns, 0.2 gives 1. A grid without columns cannot be set from here.
        q.grid.columns = static_cast<std::uint64_t>(std::max(std::round(columns), 1.0));
    });
    row.next();
    r = drag_field(lang::tr(english, "Gouttière", "Gutter"), "##poster-gutter", gutter, 0.2f,
                   lang::tr(english, "gouttière %.1f mm", "gutter %.1f mm"), 0, 30, 110.f);
    edit.field(r, "Grille", "Grid", [&](qp::Poster& q) { q.grid.gutter = gutter; });
    row.next();
    r = drag_field(lang::tr(english, "Rangées", "Rows"), "##poster-rows", rows, 0.1f,
                   lang::tr(english, "rangées %.0f", "rows %.0f"), 0, 24, 74.f);
    edit.field(r, "Grille", "Grid", [&](qp::Poster& q) {
        // Unlike the columns, the rows may be 0; the floor keeps a negative value from turning
        // into a huge unsigned one.
        q.grid.rows = static_cast<std::uint64_t>(std::max(std::round(rows), 0.0));
    });
    row.next();
    r = drag_field(lang::tr(english, "Grille de base", "Baseline grid"), "##poster-baseline", baseline, 0.25f,
                   lang::tr(english, "base %.2f pt", "baseline %.2f pt"), 0, 72, 110.f);
    edit.field(r, "Grille", "Grid", [&](qp::Poster& q) { q.grid.baseline = baseline; });
    row.next();
    if (common::chip(p, lang::tr(english, "Afficher la grille", "Show grid"), edit.poster.grid.show).clicked)
        edit.click("Grille", "Grid", [](qp::Poster& q) { q.grid.show = !q.grid.show; });
}

}  // namespace

// Draws the row from left to right and gathers what was asked. Poster and view choices go straight
// into the state, while changes of the poster and requests for new ones come back in the result
// for the caller to apply.
PostersActions draw_posters_panel(const PostersContext& cx, ViewState& state) {
    const bool english = cx.english;
    const theme::Palette& p = *cx.palette;
    PostersActions out;
    const Row row{ImGui::GetCursorPosY()};
    poster_choice(cx, state, row, out);
    // Made after poster_choice, which may have switched posters: the copy must belong to the index
    // the caller will write it to.
    Edit edit((*cx.posters)[state.poster_index]);
    paper_fields(english, p, state, row, edit);
    grid_fields(english, p, row, edit);
    row.next();
    if (common::with_tooltip(
            common::accent_chip(p, lang::tr(english, "Aimant", "Snap"), cx.snap), cx.snap,
            lang::tr(english,
                     "Les cadres s'aimantent aux colonnes, aux rangées, aux lignes de base et aux marges "
                     "· Ctrl tenu : non",
                     "Frames snap to columns, rows, baselines and margins · hold Ctrl: no"))
            .clicked)
        out.toggle_snap = true;
    row.next();
    const float group = 260.f;
    const float right = ImGui::GetWindowContentRegionMax().x;
    // Pushes the zoom group to the right edge when there is room. With a content width of 1200 it
    // starts at 940; if the fields already reach 1000, it simply follows them.
    if (ImGui::GetCursorPosX() < right - group) ImGui::SetCursorPosX(right - group);
    zoom_group(english, p, state.zoom, state.fitted, state.export_open);
    out.changes = edit.done();
    return out;
}

// ---- Side panel ----

PageActions draw_page_tab(bool english, const theme::Palette& p, const Poster& poster, std::size_t poster_count,
                          ViewState& state) {
    // Collects duplicate and delete requests apart from the edits, because they change the list of
    // posters and the panel holds a copy of one poster only.
    PageActions out;
    Edit edit(poster);
    ImGui::Dummy(ImVec2(1.f, 8.f));
    {
        std::string name = poster.name;
        const auto r = common::text_row(p, lang::tr(english, "Nom", "Name"), name);
        edit.field(r, "Nom de l'affiche", "Poster name", [&](qp::Poster& q) { q.name = name; });
    }
    ImGui::Dummy(ImVec2(1.f, 10.f));
    common::field_label(p, "Page", 84.f);
    ImGui::SameLine();
    double w = poster.width, h = poster.height;
    auto r =
        drag_field(lang::tr(english, "Largeur de page", "Page width"), "##page-w", w, 1.f, "%.1f mm", 20, 2000, 80.f);
    edit.field(r, "Page", "Page", [&](qp::Poster& q) { q.width = w; });
    // A new page size asks for a new fit, on each frame of the drag, so the page stays in sight
    // while it grows. The height below does the same.
    if (r.changed) state.fitted = false;
    ImGui::SameLine();
    common::tinted_label(p, "×");
    ImGui::SameLine();
    r = drag_field(lang::tr(english, "Hauteur de page", "Page height"), "##page-h", h, 1.f, "%.1f mm", 20, 2000, 80.f);
    edit.field(r, "Page", "Page", [&](qp::Poster& q) { q.height = h; });
    if (r.changed) state.fitted = false;

    ImGui::Dummy(ImVec2(1.f, 10.f));
    common::field_label(p, lang::tr(english, "Marges", "Margins"), 84.f);
    // Both tables run in the order of the margins array: 0 top, 1 right, 2 bottom, 3 left.
    // Reordering one alone would put a label on the wrong side.
    static constexpr std::array<const char*, 4> prefixes{"h %.1f", "d %.1f", "b %.1f", "g %.1f"};
    static constexpr std::array<std::pair<const char*, const char*>, 4> names{
        {{"Marge haute", "Top margin"}, {"Marge droite", "Right margin"}, {"Marge basse", "Bottom margin"},
         {"Marge gauche", "Left margin"}}};
    for (std::size_t i = 0; i < 4; ++i) {
        ImGui::SameLine();
        double m = poster.margins[i];
        // The number in the id keeps the four fields apart; it also decides which field a held
        // step belongs to, so dragging two margins in turn makes two steps.
        r = drag_field(lang::tr(english, names[i].first, names[i].second), fmt::format("##margin{}", i).c_str(), m,
                       0.5f, prefixes[i], 0, 200, 44.f);
        edit.field(r, "Marges", "Margins", [&](qp::Poster& q) { q.margins[i] = m; });
    }
    ImGui::Dummy(ImVec2(1.f, 10.f));
    if (common::with_tooltip(
            common::palette_button(p, lang::tr(english, "Canon de Van de Graaf", "Van de Graaf canon")), false,
            lang::tr(english, "Marges classiques : 1/9 et 2/9 de la page", "Classic margins: 1/9 and 2/9 of the page"))
            .clicked)
        edit.click("Marges", "Margins", [](qp::Poster& q) {
            // In the order top, right, bottom, left. An A4 page of 210 by 297 mm gets 33, 46.7, 66
            // and 23.3 mm. The values are computed once, so a later change of the page size does
            // not move them.
            q.margins = {q.height / 9, 2 * q.width / 9, 2 * q.height / 9, q.width / 9};
        });
    ImGui::Dummy(ImVec2(1.f, 10.f));
    common::field_label(p, lang::tr(english, "Fond", "Background"), 84.f);
    ImGui::SameLine();
    // ImGui edits colours as fractions of 1. The way back multiplies by 255 and rounds, so 128
    // becomes 0.502 and returns as 128; cutting off the decimals could lose a unit.
    float colour[3] = {poster.background[0] / 255.f, poster.background[1] / 255.f, poster.background[2] / 255.f};
    if (ImGui::ColorEdit3("##poster-background", colour, ImGuiColorEditFlags_NoInputs))
        edit.click("Fond", "Background", [&](qp::Poster& q) {
            for (int k = 0; k < 3; ++k) q.background[k] = static_cast<std::uint8_t>(std::lround(colour[k] * 255.f));
        });
    ImGui::Dummy(ImVec2(1.f, 16.f));
    if (common::palette_button(p, lang::tr(english, "Dupliquer l'affiche", "Duplicate poster")).clicked)
        out.duplicate = true;
    // Delete is offered from two posters on, so the last one cannot be removed from here; page_tab
    // erases without checking for it.
    if (poster_count >= 2) {
        ImGui::SameLine();
        ImGui::PushStyleColor(ImGuiCol_Text, p[19].vec4());
        out.remove = common::palette_button(p, lang::tr(english, "Supprimer l'affiche", "Delete poster")).clicked;
        // Must match the push above, or the rest of the interface would keep the delete button's
        // colour.
        ImGui::PopStyleColor();
    }
    ImGui::Dummy(ImVec2(1.f, 10.f));
    ImGui::PushTextWrapPos(0.f);
    common::tinted_label(p, lang::tr(english, "Les affiches sont enregistrées dans le fichier .quillery avec la fonte.",
                                     "Posters are saved in the .quillery file with the font."));
    ImGui::PopTextWrapPos();
    out.changes = edit.done();
    return out;
}

namespace {

// Writes into the edited item only while it is still of the kind the row belongs to.
template <class Kind, class F>
auto write_item(std::size_t index, F change) {
    // Wraps a change of one kind of item as a change of a poster. An index past the end or an item
    // of the other kind leaves the poster as it is. The index and the change are captured by
    // value, so the result does not depend on the caller's locals.
    return [index, change](qp::Poster& q) {
        if (index < q.items.size())
            if (auto* it = std::get_if<Kind>(&q.items[index])) change(*it);
    };
}

// The alignment section within `margin` of both sides.
void align_section(bool english, const theme::Palette& p, std::int8_t margin, const qp::TextFrame& frame,
                   ElementActions& out) {
    // Separates the ids of these widgets from others of the same label elsewhere in the panel.
    ImGui::PushID("poster-align");
    ui::common::side_section(margin, [&](ui::common::WrapRow&) {
        // Assigned only after a click, so the second row's empty answer does not erase a choice
        // made in the first.
        if (auto a = alignment_row(english, p, true, ALIGN_FIRST_ROW, frame.align)) out.align = a;
        if (auto a = alignment_row(english, p, false, ALIGN_SECOND_ROW, frame.align)) out.align = a;
    });
    ImGui::PopID();
}

// The chips of the compiled font's features (nothing without a compiled font or when it has
// no features).
void features_row(const ElementContext& cx, const qp::TextFrame& frame, ElementActions& out) {
    const theme::Palette& p = *cx.palette;
    // Nothing is drawn for a missing or empty list, so the caller need not check before calling.
    if (!cx.features || cx.features->empty()) return;
    const std::vector<std::string>& tags = *cx.features;
    ImGui::PushID("poster-features");
    ui::common::side_section(0, [&](ui::common::WrapRow& row) {
        row.next(ImVec2(84.f, theme::interact_height));
        common::field_label(p, "Features", 84.f);
        for (const std::string& tag : tags) {
            const bool on = std::ranges::find(frame.features, tag) != frame.features.end();
            row.next(common::chip_size(tag));
            // The flag is the state before the click. For a tag that is on, the pair says true and
            // toggle_feature removes it from the frame; for one that is off, it appends it.
            if (common::chip(p, tag, on).clicked) out.feature = std::pair(tag, on);
        }
    });
    ImGui::PopID();
}

// The menu of the instance row: one row per named instance of the font, the one the frame
// uses selected.
void instance_popup(const model::Font& font, const qp::TextFrame& frame, ElementActions& out) {
    const std::vector<model::Instance>& instances = font.instances;
    for (std::size_t k = 0; k < instances.size(); ++k) {
        ImGui::PushID(static_cast<int>(k));
        // The frame's `master` field holds either a master's identifier or an instance's name.
        // When two instances share a name, both rows show as selected, and set_item_instance takes
        // the location of the first.
        if (common::selectable_button(instances[k].name == frame.master, instances[k].name).clicked) {
            out.instance = instances[k].name;
            ImGui::CloseCurrentPopup();
        }
        ImGui::PopID();
    }
}

// The master and instance rows with their menus.
void master_rows(const ElementContext& cx, const qp::TextFrame& frame, ElementActions& out) {
    const bool english = cx.english;
    const theme::Palette& p = *cx.palette;
    const model::Font& font = *cx.font;
    ImGui::Dummy(ImVec2(1.f, 10.f));
    common::field_label(p, "Master", 84.f);
    ImGui::SameLine();
    // Null when the field holds an instance's name or a master that is gone; the closed menu then
    // reads "Master".
    const model::Master* current = font.master(frame.master);
    ImGui::SetNextItemWidth(130.f);
    if (ImGui::BeginCombo("##poster-master", current ? current->name.c_str() : "Master")) {
        for (const model::Master& m : font.masters) {
            ImGui::PushID(m.id.c_str());
            if (common::selectable_button(m.id == frame.master, m.name).clicked) {
                // Returned as a request and not written to the copy, because setting a master also
                // means copying its location from the font.
                out.master = m.id;
                ImGui::CloseCurrentPopup();
            }
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    common::record_last_item(common::Role::Button, "Master", true, false, true);
    // A font without named instances has no second row.
    if (font.instances.empty()) return;

    ImGui::Dummy(ImVec2(1.f, 10.f));
    common::field_label(p, "Instance", 84.f);
    ImGui::SameLine();
    // Looks for an instance named by the same field. Choosing a master therefore turns this menu
    // to "free position", unless an instance happens to bear that identifier as its name.
    const auto named = std::ranges::find(font.instances, frame.master, &model::Instance::name);
    const std::string closed =
        named != font.instances.end() ? named->name : std::string(lang::tr(english, "position libre", "free position"));
    ImGui::SetNextItemWidth(130.f);
    if (ImGui::BeginCombo("##poster-instance", closed.c_str())) {
        instance_popup(font, frame, out);
        ImGui::EndCombo();
    }
    common::record_last_item(common::Role::Button, "Instance", true, false, true);
}

// The frame's text editor, which takes the keyboard when a double-click asked for it.
void text_editor(bool english, const qp::TextFrame& frame, std::size_t index, ViewState& state, Edit& edit) {
    std::string text = frame.text;
    if (state.focus_text) {
        // Gives the focus to the next widget, so it has to come directly before the editor. The
        // request is cleared at once; otherwise the editor would take the keyboard back on every
        // frame.
        ImGui::SetKeyboardFocusHere();
        state.focus_text = false;
    }
    const bool typed = ImGui::InputTextMultiline("##poster-text", &text, ImVec2(-1.f, 80.f));
    common::Response r;
    // The editor is a plain ImGui widget, so its response is put together by hand. The id must be
    // made from the same label in the same id scope, and it names the field whose typing is one
    // step.
    r.id = ImGui::GetID("##poster-text");
    r.changed = typed;
    // Asks about the last widget drawn, so nothing may be drawn between the editor and this line.
    // While the editor stays active the step remains open, and a whole sentence becomes one step.
    r.held = ImGui::IsItemActive();
    common::record_last_item(common::Role::TextField, lang::tr(english, "Texte du cadre", "Frame text"), true, false,
                             true);
    edit.field(r, "Texte", "Text", write_item<qp::TextFrame>(index, [text](qp::TextFrame& f) { f.text = text; }));
}

// The typeface menu; the size, leading and tracking fields.
void type_rows(bool english, const theme::Palette& p, const qp::TextFrame& frame, std::size_t index, Edit& edit,
               ElementActions& out) {
    ImGui::Dummy(ImVec2(1.f, 10.f));
    common::field_label(p, lang::tr(english, "Fonte", "Typeface"), 84.f);
    ImGui::SameLine();
    // The table follows the order of qp::Face, since the value is cast to an index here and the
    // index back to a value below. A further face needs an entry, or reading its label would run
    // past the end.
    static constexpr std::array<std::pair<const char*, const char*>, 3> faces{
        {{"Fonte ouverte", "Open font"}, {"Légende", "Label"}, {"Légende grasse", "Bold label"}}};
    const auto fi = static_cast<std::size_t>(frame.face);
    ImGui::SetNextItemWidth(130.f);
    if (ImGui::BeginCombo("##poster-face", lang::tr(english, faces[fi].first, faces[fi].second))) {
        for (std::size_t k = 0; k < faces.size(); ++k)
            if (common::selectable_button(k == fi, lang::tr(english, faces[k].first, faces[k].second)).clicked)
                out.face = static_cast<qp::Face>(k);
        ImGui::EndCombo();
    }
    struct Row {
        const char* fr;
        const char* en;
        const char* id;
        double value;
        float speed;
        const char* format;
        double min, max;
        // Tells the shared write below which member to set: 0 the size, 1 the leading, 2 the
        // tracking.
        int field;
    };
    for (const Row& row : {Row{"Corps", "Size", "##poster-size", frame.size, 0.5f, "%.1f pt", 2, 600, 0},
                           Row{"Interligne", "Leading", "##poster-leading", frame.leading, 0.5f, "%.1f pt", 0, 600, 1},
                           Row{"Interlettrage", "Tracking", "##poster-tracking", frame.tracking, 1.f, "%.0f ‰", -200,
                               500, 2}}) {
        ImGui::Dummy(ImVec2(1.f, 10.f));
        common::field_label(p, lang::tr(english, row.fr, row.en), 84.f);
        ImGui::SameLine();
        // The drag field needs a value it can change, and the table's rows are constant.
        double v = row.value;
        const auto rr =
            drag_field(lang::tr(english, row.fr, row.en), row.id, v, row.speed, row.format, row.min, row.max, 100.f);
        // The new value and the member's number are captured by value, so the change does not
        // refer to the row, which ends with the loop.
        edit.field(rr, row.fr, row.en, write_item<qp::TextFrame>(index, [v, field = row.field](qp::TextFrame& f) {
                       (field == 0 ? f.size : field == 1 ? f.leading : f.tracking) = v;
                   }));
        if (row.field == 1) {
            ImGui::SameLine();
            // A leading of 0 means that the lines follow the baseline grid. The test uses the
            // value just dragged, so the note appears in the same frame the field reaches 0.
            common::tinted_label(p, v <= 0 ? lang::tr(english, "= grille de base", "= baseline grid") : "");
        }
    }
}

// The rows of a text frame go two ways. Plain values such as the text, the size and the colour are
// written to the copy in `edit`; the master, instance, face, alignment and features go out as
// requests in `out`, which element_tab hands to their own functions.
void text_frame_rows(const ElementContext& cx, const qp::TextFrame& frame, std::size_t index, ViewState& state,
                     Edit& edit, ElementActions& out) {
    const bool english = cx.english;
    const theme::Palette& p = *cx.palette;
    common::strong_label(p, lang::tr(english, "Cadre de texte", "Text frame"));
    text_editor(english, frame, index, state, edit);
    master_rows(cx, frame, out);
    type_rows(english, p, frame, index, edit, out);
    ImGui::Dummy(ImVec2(1.f, 10.f));
    align_section(english, p, 0, frame, out);
    features_row(cx, frame, out);
    ImGui::Dummy(ImVec2(1.f, 10.f));
    common::field_label(p, lang::tr(english, "Couleur", "Color"), 84.f);
    ImGui::SameLine();
    // Same conversion as the page background: bytes to fractions for ImGui, and back with
    // rounding.
    float colour[3] = {frame.color[0] / 255.f, frame.color[1] / 255.f, frame.color[2] / 255.f};
    if (ImGui::ColorEdit3("##poster-colour", colour, ImGuiColorEditFlags_NoInputs))
        edit.click("Couleur", "Color", write_item<qp::TextFrame>(index, [colour](qp::TextFrame& f) {
                       for (int k = 0; k < 3; ++k) f.color[k] = static_cast<std::uint8_t>(std::lround(colour[k] * 255.f));
                   }));
}

// The stroke rows are shown for each shape, the fill only for those that enclose an area.
void shape_rows(bool english, const theme::Palette& p, const qp::ShapeItem& shape, const Item& item, std::size_t index,
                Edit& edit) {
    common::strong_label(p, qp::label(item));
    // A line has no fill row, and display_list gives it no fill either.
    if (shape.kind != qp::ShapeKind::Line) {
        ImGui::Dummy(ImVec2(1.f, 10.f));
        bool fill = shape.fill.has_value();
        if (ImGui::Checkbox(lang::tr(english, "Remplissage", "Fill"), &fill))
            edit.click("Remplissage", "Fill", write_item<qp::ShapeItem>(index, [fill](qp::ShapeItem& s) {
                           // Switching on keeps a colour that is still there and otherwise takes
                           // 17, 17, 17. Switching off forgets the colour: a red fill switched off
                           // and on again comes back dark grey.
                           s.fill = fill ? std::optional<qp::Rgb>(s.fill.value_or(qp::Rgb{17, 17, 17})) : std::nullopt;
                       }));
    }
    ImGui::Dummy(ImVec2(1.f, 10.f));
    bool stroke = shape.stroke.has_value();
    if (ImGui::Checkbox(lang::tr(english, "Contour", "Stroke"), &stroke))
        edit.click("Contour", "Stroke", write_item<qp::ShapeItem>(index, [stroke](qp::ShapeItem& s) {
                       // The same rule as the fill. The stroke width is stored apart, so it
                       // survives switching the stroke off and on.
                       s.stroke = stroke ? std::optional<qp::Rgb>(s.stroke.value_or(qp::Rgb{17, 17, 17})) : std::nullopt;
                   }));
    ImGui::SameLine();
    double width = shape.stroke_width;
    // The lower limit of 0.05 mm is the thinnest stroke display_list draws, so the field does not
    // offer a width that would look the same as another.
    const auto rr = drag_field(lang::tr(english, "Épaisseur du contour", "Stroke width"), "##poster-stroke", width,
                               0.05f, "%.2f mm", 0.05, 20, 90.f);
    edit.field(rr, "Contour", "Stroke",
               write_item<qp::ShapeItem>(index, [width](qp::ShapeItem& s) { s.stroke_width = width; }));
}

// Position and size of every element, Duplicate and Delete.
void placement_rows(bool english, const theme::Palette& p, const Item& item, std::size_t index, ViewState& state,
                    Edit& edit) {
    // Position and size are worked out from the item's rectangle, so text frames and shapes share
    // these rows.
    const PageRect rect = item_rect(item);
    double x = rect.x0, y = rect.y0, w = rect.x1 - rect.x0, h = rect.y1 - rect.y0;
    ImGui::Dummy(ImVec2(1.f, 14.f));
    common::field_label(p, "Position", 84.f);
    ImGui::SameLine();
    auto set_rect = [&](double nx, double ny, double nw, double nh) {
        // The returned change keeps its own numbers. The arguments are read after the drag field
        // ran: on a frame of 40 by 20 at x 10, dragging x to 12 gives x 12 to 52, with the size
        // unchanged.
        return [=](qp::Poster& q) {
            if (index < q.items.size()) qp::set_rect(q.items[index], {nx, ny, nx + nw, ny + nh});
        };
    };
    auto r = drag_field("Position x", "##poster-x", x, 0.5f, "x %.1f mm", 0, 0, 80.f);
    edit.field(r, "Position", "Position", set_rect(x, y, w, h));
    ImGui::SameLine();
    r = drag_field("Position y", "##poster-y", y, 0.5f, "y %.1f mm", 0, 0, 80.f);
    edit.field(r, "Position", "Position", set_rect(x, y, w, h));
    ImGui::Dummy(ImVec2(1.f, 10.f));
    common::field_label(p, lang::tr(english, "Taille", "Size"), 84.f);
    ImGui::SameLine();
    // The width stops at 0.5 mm, while the height below may go to 0, which a horizontal rule
    // needs.
    r = drag_field(lang::tr(english, "Largeur", "Width"), "##poster-w", w, 0.5f, "l %.1f mm", 0.5, 2000, 80.f);
    edit.field(r, "Taille", "Size", set_rect(x, y, w, h));
    ImGui::SameLine();
    r = drag_field(lang::tr(english, "Hauteur", "Height"), "##poster-h", h, 0.5f, "h %.1f mm", 0, 2000, 80.f);
    edit.field(r, "Taille", "Size", set_rect(x, y, w, h));
    ImGui::Dummy(ImVec2(1.f, 10.f));
    if (common::palette_button(p, lang::tr(english, "Dupliquer", "Duplicate")).clicked) {
        qp::Item copy = item;
        // Shifted by 5 mm both ways, so the copy does not hide exactly over the original.
        qp::set_rect(copy, {rect.x0 + 5, rect.y0 + 5, rect.x1 + 5, rect.y1 + 5});
        edit.click("Dupliquer", "Duplicate", [&](qp::Poster& q) { q.items.push_back(copy); });
        // Counted on the edited copy, where the new item is already the last: with 3 items before,
        // the selection becomes 3. The document catches up when the caller applies the changes.
        state.selection = edit.poster.items.size() - 1;
    }
    ImGui::SameLine();
    ImGui::PushStyleColor(ImGuiCol_Text, p[19].vec4());
    const bool remove = common::palette_button(p, lang::tr(english, "Supprimer", "Delete")).clicked;
    ImGui::PopStyleColor();
    if (remove) {
        edit.click("Supprimer", "Delete", [&](qp::Poster& q) {
            // The bounds test comes first because erasing past the end is undefined.
            if (index < q.items.size()) q.items.erase(q.items.begin() + static_cast<std::ptrdiff_t>(index));
        });
        // Without this the same index would select the item that moved into the gap.
        state.selection.reset();
    }
}

}  // namespace

ElementActions draw_element_tab(const ElementContext& cx, ViewState& state) {
    const bool english = cx.english;
    const theme::Palette& p = *cx.palette;
    ElementActions out;
    ImGui::Dummy(ImVec2(1.f, 8.f));
    const qp::Poster& poster = *cx.poster;
    // An index past the end counts as no selection. The result is then empty, without even a list
    // of fields, so there is nothing to apply.
    if (!state.selection || *state.selection >= poster.items.size()) {
        ImGui::PushTextWrapPos(0.f);
        common::tinted_label(p,
                             lang::tr(english,
                                      "Aucun élément sélectionné. Cliquez un cadre sur la page, ou tirez-en un avec "
                                      "l'outil Cadre de texte, Rectangle, Ellipse ou Filet.",
                                      "Nothing selected. Click a frame on the page, or drag one with the Text frame, "
                                      "Rectangle, Ellipse or Rule tool."));
        ImGui::PopTextWrapPos();
        return out;
    }
    const std::size_t index = *state.selection;
    // A copy, so the rows show the element as it was when the frame began while their changes
    // gather in the edit.
    const qp::Item item = poster.items[index];
    Edit edit(poster);
    if (const auto* frame = std::get_if<qp::TextFrame>(&item)) text_frame_rows(cx, *frame, index, state, edit, out);
    else if (const auto* shape = std::get_if<qp::ShapeItem>(&item))
        shape_rows(english, p, *shape, item, index, edit);
    // Comes after the rows of the item's kind and serves both kinds; Duplicate and Delete sit
    // here, so they follow any other edit of the frame.
    placement_rows(english, p, item, index, state, edit);
    out.changes = edit.done();
    return out;
}

// Draws one line of alignment choices and returns the one clicked, if any. Clicking the current
// alignment is returned too; set_item_align ignores it, so no step comes of it.
std::optional<qp::Align> alignment_row(bool english, const theme::Palette& palette, bool titled,
                                       std::span<const AlignChoice> choices, qp::Align current) {
    std::optional<qp::Align> clicked;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 spacing = ImGui::GetStyle().ItemSpacing;
    // The row breaks by itself when a chip would pass the right edge, so a narrow panel gets
    // several lines.
    ui::common::WrapRow row(origin, origin.x + ImGui::GetContentRegionAvail().x, ImGui::GetFrameHeight(), spacing);
    row.next(ImVec2(84.f, theme::interact_height));
    // An untitled row keeps an empty label of the same width, so its chips line up with those of
    // the titled row above.
    common::field_label(palette, titled ? lang::tr(english, "Alignement", "Alignment") : "", 84.f);
    for (const AlignChoice& c : choices) {
        const std::string_view text = lang::tr(english, c.french, c.english);
        row.next(common::chip_size(text));
        common::Response r = common::chip(palette, text, c.align == current);
        if (!c.english_tip.empty())
            r = common::with_tooltip(r, c.align == current, lang::tr(english, c.french_tip, c.english_tip));
        if (r.clicked) clicked = c.align;
    }
    // The chips were placed by the wrapping row, so the cursor is put under its last line;
    // otherwise what follows could be drawn over a wrapped chip.
    ImGui::SetCursorScreenPos(ImVec2(origin.x, row.bottom() + spacing.y));
    return clicked;
}

std::optional<std::pair<std::size_t, std::size_t>> draw_layers_tab(bool english, const theme::Palette& p,
                                                                   const Poster& poster, ViewState& state) {
    const std::vector<qp::Item>& items = poster.items;
    ImGui::Dummy(ImVec2(1.f, 6.f));
    std::optional<std::pair<std::size_t, std::size_t>> move;
    // Runs from the last item to the first, because the last is painted on top and belongs at the
    // head of the list. The test comes before the decrement, so an empty poster ends at once and
    // the unsigned index does not wrap.
    for (std::size_t k = items.size(); k-- > 0;) {
        const qp::Item& item = items[k];
        const PageRect r = item_rect(item);
        // For a text frame of 120 by 40.4 mm this reads "text · 120 × 40".
        const std::string detail =
            fmt::format("{} · {:.0f} × {:.0f}",
                        std::holds_alternative<qp::TextFrame>(item) ? lang::tr(english, "texte", "text")
                                                                    : lang::tr(english, "forme", "shape"),
                        r.x1 - r.x0, r.y1 - r.y0);
        // Items may have the same label and size, so the index keeps their rows apart.
        ImGui::PushID(static_cast<int>(k));
        if (common::list_row(p, state.selection == k, qp::label(item), detail).clicked) state.selection = k;
        // Tested after the click, so the arrows appear under a row in the frame that selects it.
        // An empty selection equals no index.
        if (state.selection == k) {
            ImGui::Dummy(ImVec2(10.f, 1.f));
            // Forward means a higher index. Of 3 items, the one at 2 is already on top and offers
            // only the move down, (2, 1); the one at 0 offers only (0, 1).
            if (k + 1 < items.size()) {
                ImGui::SameLine();
                if (common::with_tooltip(common::palette_button(p, "▲"), false,
                                         lang::tr(english, "Passer au-dessus", "Bring forward"))
                        .clicked)
                    move = std::pair(k, k + 1);
            }
            if (k > 0) {
                ImGui::SameLine();
                if (common::with_tooltip(common::palette_button(p, "▼"), false,
                                         lang::tr(english, "Passer dessous", "Send backward"))
                        .clicked)
                    move = std::pair(k, k - 1);
            }
        }
        ImGui::PopID();
    }
    // The order is not changed here; the pair goes back to the caller, so the list stays stable
    // while its rows are drawn.
    return move;
}

// The tab only opens the export window, by a flag the central view reads after drawing the page;
// formats and the file dialog belong to that window.
void draw_export_tab(bool english, const theme::Palette& p, std::string_view message, ViewState& state) {
    ImGui::Dummy(ImVec2(1.f, 8.f));
    if (common::accent_button(p, lang::tr(english, "Exporter l'affiche…", "Export poster…")).clicked)
        state.export_open = true;
    ImGui::Dummy(ImVec2(1.f, 6.f));
    ImGui::PushTextWrapPos(0.f);
    common::tinted_label(
        p, lang::tr(english,
                    "PDF vectoriel (texte en contours), SVG en mm, PNG à la résolution choisie ; "
                    "fond perdu et repères de coupe en option.",
                    "Vector PDF (text as outlines), SVG in mm, PNG at the chosen resolution; bleed and crop "
                    "marks optional."));
    ImGui::PopTextWrapPos();
    // The message comes from the view's state and stays until it is replaced; an empty one takes
    // no room.
    if (!message.empty()) common::mono_label(p, message);
}

}  // namespace quillery::ui::poster
