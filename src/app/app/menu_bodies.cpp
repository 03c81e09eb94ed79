// The bodies of the top menus and their submenus. Each lists, in menu order, the commands
// of the table it shows (app/app/commands); an entry appears under the same condition in
// every mode, so what the search finds is what the menus show.
#include <fmt/format.h>

#include "app/app/app.h"
#include "app/app/ghosts.h"
#include "app/app/glyphset.h"
#include "app/app/panels.h"
#include "app/app/commands/commands.h"
#include "app/app/update_check.h"
#include "app/ui/common/common.h"
#include "core/lang/lang.h"
#include "core/update/update.h"

namespace quillery::menus {

namespace {

// A counted entry: the command's label, a space and the length of the list it hands over.
void counted_item(app::App& app, MenuCtx& ctx, std::string_view id, std::size_t n) {
    const app::Command* command = app::commands::find(id);
    if (command == nullptr) return;
    command_item(app, ctx, id, {}, fmt::format("{} ({})", app::commands::label(*command), n));
}

}  // namespace

// ---- File ----

void recent_files_menu(app::App& app, MenuCtx& ctx) {
    // Opening reorders the list while the body runs: the entries are those of a copy.
    const std::vector<std::string> recent = app.settings.recent;
    for (const std::string& path : recent) command_item(app, ctx, "file.open_path", {path}, path);
}

void file_menu(app::App& app, MenuCtx& ctx) {
    command_item(app, ctx, "file.new");
    command_item(app, ctx, "file.new_handwritten");
    command_item(app, ctx, "file.open");
    command_item(app, ctx, "file.open_ufo");
    submenu(ctx, lang::tr("Fichiers récents", "Recent files"), [&] { recent_files_menu(app, ctx); });
    command_item(app, ctx, "file.cross");
    command_item(app, ctx, "file.specimen");
    command_item(app, ctx, "file.card_folder");
    command_item(app, ctx, "file.writing_grid");
    separator(ctx);
    command_item(app, ctx, "file.close");
    command_item(app, ctx, "file.save");
    command_item(app, ctx, "file.save_as");
    separator(ctx);
    command_item(app, ctx, "file.font_info");
    command_item(app, ctx, "file.export_glyphs");
    command_item(app, ctx, "file.export");
    separator(ctx);
    command_item(app, ctx, "file.review");
}

// ---- Edit ----

void align_nodes_menu(app::App& app, MenuCtx& ctx) {
    for (std::uint8_t mode = 0; mode < 8; ++mode) {
        if (mode == 6) separator(ctx);
        command_item(app, ctx, app::commands::align_nodes_id(mode));
    }
}

void edit_menu(app::App& app, MenuCtx& ctx) {
    command_item(app, ctx, "edit.undo");
    command_item(app, ctx, "edit.redo");
    separator(ctx);
    submenu(ctx, lang::tr("Aligner les nœuds", "Align nodes"), [&] { align_nodes_menu(app, ctx); });
    separator(ctx);
    plain_label(ctx, app.palette,
                lang::tr("Couper, copier, coller\u00a0: raccourcis habituels", "Cut, copy, paste: usual shortcuts"));
}

// ---- Glyph ----

void glyph_menu(app::App& app, MenuCtx& ctx) {
    command_item(app, ctx, "glyph.add_glyphs");
    command_item(app, ctx, "glyph.duplicate");
    command_item(app, ctx, "glyph.next");
    command_item(app, ctx, "glyph.previous");
    separator(ctx);
    command_item(app, ctx, "glyph.adopt_ghosts");
    command_item(app, ctx, "glyph.build_composite");
    command_item(app, ctx, "glyph.build_empty_composites");
    // The lists the overview's cards propose, computed once per revision for all three.
    const ui::fontview::GlyphSuggestions& proposed = app::suggestions(app);
    const std::size_t composable = proposed.composable.size();
    const std::size_t ligatures = proposed.ligatures.size();
    const std::size_t doubled = proposed.alternates.size();
    counted_item(app, ctx, "glyph.accented_letters", composable);
    counted_item(app, ctx, "glyph.usual_ligatures", ligatures);
    command_item(app, ctx, "glyph.create_alternate");
    counted_item(app, ctx, "glyph.doubled_alternates", doubled);
    command_item(app, ctx, "glyph.add_anchors");
    command_item(app, ctx, "glyph.decompose");
    separator(ctx);
    command_item(app, ctx, "glyph.background.copy");
    command_item(app, ctx, "glyph.background.swap");
    command_item(app, ctx, "glyph.background.clear");
    submenu(ctx, lang::tr("Image de fond", "Background image"), [&] { background_image_menu(app, ctx); });
    command_item(app, ctx, "glyph.import_svg");
    command_item(app, ctx, "glyph.paste_svg");
    separator(ctx);
    submenu(ctx, lang::tr("Repères", "Guides"), [&] { guides_menu(app, ctx); });
    command_item(app, ctx, "glyph.update_metrics");
}

void background_image_menu(app::App& app, MenuCtx& ctx) {
    command_item(app, ctx, "glyph.image.place");
    command_item(app, ctx, "glyph.image.fit_caps");
    command_item(app, ctx, "glyph.image.fit_ascender");
    command_item(app, ctx, "glyph.image.trace");
    command_item(app, ctx, "glyph.image.realign");
    command_item(app, ctx, "glyph.image.reset");
    command_item(app, ctx, "glyph.image.remove");
}

void guides_menu(app::App& app, MenuCtx& ctx) {
    command_item(app, ctx, "glyph.guide.horizontal_local");
    command_item(app, ctx, "glyph.guide.vertical_local");
    command_item(app, ctx, "glyph.guide.horizontal_global");
    command_item(app, ctx, "glyph.guide.vertical_global");
    command_item(app, ctx, "glyph.guide.through_nodes");
}

// ---- Path ----

namespace {

void seam_menu(app::App& app, MenuCtx& ctx) {
    for (const char* id : {"path.sew", "path.unsew", "path.convert_to_spiro", "path.spiro_tool", "path.seam_tool"})
        command_item(app, ctx, id);
}

}  // namespace

void curvature_menu(app::App& app, MenuCtx& ctx) {
    command_item(app, ctx, "path.harmonize");
    command_item(app, ctx, "path.balance_handles");
    command_item(app, ctx, "path.line_curve_joins");
    separator(ctx);
    command_item(app, ctx, "path.curvature_comb");
    command_item(app, ctx, "path.tunni_lines");
}

void open_and_join_menu(app::App& app, MenuCtx& ctx) {
    command_item(app, ctx, "path.join_strokes");
    command_item(app, ctx, "path.join_selected_ends");
    command_item(app, ctx, "path.open_at_node");
    command_item(app, ctx, "path.open_corners");
    command_item(app, ctx, "path.reconnect_nodes");
}

void flip_menu(app::App& app, MenuCtx& ctx) {
    command_item(app, ctx, "path.flip_horizontal");
    command_item(app, ctx, "path.flip_vertical");
}

void align_contours_menu(app::App& app, MenuCtx& ctx) {
    for (const char* id : {"path.align_contours.left", "path.align_contours.hcenter", "path.align_contours.right",
                           "path.align_contours.top", "path.align_contours.vcenter", "path.align_contours.bottom"})
        command_item(app, ctx, id);
    separator(ctx);
    command_item(app, ctx, "path.distribute_contours.h");
    command_item(app, ctx, "path.distribute_contours.v");
    separator(ctx);
    plain_label(ctx, app.palette,
                lang::tr("Chaque contour touché par la sélection est un objet. Un seul contour s’aligne sur le cadre "
                         "du glyphe (chasse, ligne de base, capitales).",
                         "Each contour touched by the selection is one object. A single contour aligns on the glyph "
                         "frame (width, baseline, cap height)."));
}

void path_menu(app::App& app, MenuCtx& ctx) {
    for (const char* id : {"path.star_node", "path.correct_directions", "path.remove_overlap", "path.subtract_chosen",
                           "path.intersect_chosen", "path.exclude_chosen", "path.reverse_contours",
                           "path.add_extremes", "path.round_coordinates"})
        command_item(app, ctx, id);
    separator(ctx);
    command_item(app, ctx, "path.smooth_nodes");
    submenu(ctx, lang::tr("Couture", "Seam"), [&] { seam_menu(app, ctx); });
    submenu(ctx, lang::tr("Courbure", "Curvature"), [&] { curvature_menu(app, ctx); });
    submenu(ctx, lang::tr("Ouvrir et joindre", "Open and join"), [&] { open_and_join_menu(app, ctx); });
    command_item(app, ctx, "path.first_node");
    command_item(app, ctx, "path.retract_handles");
    command_item(app, ctx, "path.duplicate_contours");
    submenu(ctx, lang::tr("Aligner les contours", "Align contours"), [&] { align_contours_menu(app, ctx); });
    separator(ctx);
    command_item(app, ctx, "path.tidy");
    // The same dialogs as the Filters menu's entries of the same names.
    command_item(app, ctx, "filters.simplify_path");
    command_item(app, ctx, "filters.redraw_scan");
    separator(ctx);
    submenu(ctx, lang::tr("Squelettiser le dessin", "Skeletonise the drawing"), [&] {
        for (const char* id : {"path.skeletonise_editable", "path.skeletonise_faithful", "path.skeletonise_exact"})
            command_item(app, ctx, id);
    });
    command_item(app, ctx, "path.ink_open_paths");
    command_item(app, ctx, "path.bake_ink");
    separator(ctx);
    submenu(ctx, lang::tr("Miroir", "Flip"), [&] { flip_menu(app, ctx); });
}

// ---- Filters, Automations ----

void filters_menu(app::App& app, MenuCtx& ctx) {
    for (const char* id : {"filters.round_corners", "filters.offset_curve", "filters.fit_curve",
                           "filters.simplify_path", "filters.redraw_scan", "filters.transform",
                           "filters.interpolate_background", "filters.trace_background", "filters.warp",
                           "filters.envelope"})
        command_item(app, ctx, id);
    separator(ctx);
    command_item(app, ctx, "filters.tangent_nodes");
}

void automations_menu(app::App& app, MenuCtx& ctx) {
    for (const char* id : {"automations.font_brush", "automations.weight_axis", "automations.weight", "automations.italic",
                           "automations.width"})
        command_item(app, ctx, id);
    separator(ctx);
    for (const char* id : {"automations.small_caps", "automations.tabular_figures", "automations.small_forms"})
        command_item(app, ctx, id);
    separator(ctx);
    for (const char* id : {"automations.spacing", "automations.kerning", "automations.console",
                           "automations.place_connection_anchors", "automations.refresh_connection_anchors",
                           "automations.remove_connection_anchors", "automations.init_fina_forms"})
        command_item(app, ctx, id);
}

// ---- View ----

void snap_menu(app::App& app, MenuCtx& ctx, bool&) {
    for (const char* id : {"view.snap", "view.snap_metrics", "view.snap_guides", "view.snap_nodes", "view.snap_grid",
                           "view.snap_italic"})
        command_item(app, ctx, id);
}

void interface_size_menu(app::App& app, MenuCtx& ctx) {
    command_item(app, ctx, "view.zoom_in");
    command_item(app, ctx, "view.zoom_out");
    command_item(app, ctx, "view.zoom_reset");
}

void test_sentence_menu(app::App& app, MenuCtx& ctx) {
    for (std::size_t row = 0; row < ui::preview::history().size(); ++row)
        command_item(app, ctx, "view.test_sentence", {std::to_string(row)}, ui::preview::history_title(row),
                     ui::preview::history_text(row));
    separator(ctx);
    command_item(app, ctx, "view.all_sentences");
}

namespace {

// View › Board: the send, place-a-glyph and export windows and the master's staff, each
// bringing the Board view forward.
void board_menu(app::App& app, MenuCtx& ctx) {
    for (const char* id : {"board.send", "board.place_glyph", "board.staff_from_master", "board.export"})
        command_item(app, ctx, id);
}

}  // namespace

void view_menu(app::App& app, MenuCtx& ctx) {
    for (const char* id : {"view.metrics", "view.fill", "view.masters", "view.coordinates", "view.scan",
                           "view.backdrop_follows", "view.ghost", "view.ghost_always", "view.rulers", "view.witness",
                           "view.solid_black", "view.background", "view.guides", "view.grid"})
        command_item(app, ctx, id);
    separator(ctx);
    command_item(app, ctx, "view.side_by_side");
    command_item(app, ctx, "view.square_grid");
    command_item(app, ctx, "view.compare");
    separator(ctx);
    submenu(ctx, lang::tr("Planche", "Board"), [&] { board_menu(app, ctx); });
    separator(ctx);
    submenu(ctx, lang::tr("Taille de l’interface", "Interface size"), [&] { interface_size_menu(app, ctx); });
    bool unused = false;
    submenu(ctx, lang::tr("Aimant", "Snap"), [&] { snap_menu(app, ctx, unused); });
    separator(ctx);
    {
        const std::string name = app::reference_name(app);
        const std::string licence = app::reference_licence_short(app);
        const std::string title = fmt::format("{}{} {} \u00b7 {}", lang::tr("Fonte de référence des fantômes",
                                                                             "Ghost reference font"),
                                              lang::tr("\u00a0:", ":"), name, licence);
        submenu(ctx, title, [&] { reference_menu(app, name, licence, ctx); });
    }
    separator(ctx);
    submenu(ctx, lang::tr("Phrase d’essai dans l’aperçu", "Test sentence in the preview"),
            [&] { test_sentence_menu(app, ctx); });
    separator(ctx);
    command_item(app, ctx, "view.theme");
    // The pass keeps the language it started with; the switch shows from the next frame.
    command_item(app, ctx, "view.language");
}

// ---- Help ----

void help_menu(app::App& app, MenuCtx& ctx) {
    search_field(ctx, app.palette, app.menu_search);
    command_item(app, ctx, "help.welcome");
    command_item(app, ctx, "help.demo_font");
    separator(ctx);
    command_item(app, ctx, "help.crash_reports");
    if (const auto newer = update::available())
        command_item(app, ctx, "help.download_update", {}, update::available_text(*newer, app.english));
    command_item(app, ctx, "help.update_at_launch");
    command_item(app, ctx, "help.check_updates");
    separator(ctx);
    plain_label(ctx, app.palette,
                fmt::format("{} · {}", app::version_text,
                            lang::tr("un éditeur de caractères pour Linux", "a type editor for Linux")));
}

}  // namespace quillery::menus
