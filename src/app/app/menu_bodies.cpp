// The bodies of the top menus and their submenus. Each lists, in menu order, the commands
// of the table it shows (app/app/commands); an entry appears under the same condition in
// every mode, so what the search finds is what the menus show.
#include <fmt/format.h>

#include "app/app/app.h"
#include "app/ghosts/ghosts.h"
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
void counted_item(bool english, MenuCtx& ctx, std::string_view id, std::size_t n) {
    // Looks the command up for its label alone; command_item is then handed the id again, with an
    // empty argument list. The number is text for the reader, and the command receives nothing of
    // it from here.
    const app::Command* command = app::commands::find(id);
    // An id the table does not hold adds no entry at all, since there would be no label to put the
    // count behind. A mistyped id therefore shows up as a missing line in the menu.
    if (command == nullptr) return;
    // With n = 12, a command labelled "Accents" would read "Accents (12)". A length of zero is
    // written too, as "(0)": this function does not hide an entry whose list is empty.
    command_item(ctx, id, {}, fmt::format("{} ({})", app::commands::label(english, *command), n));
}

}  // namespace

// ---- File ----

void recent_files_menu(app::Session& session, MenuCtx& ctx) {
    // Opening reorders the list while the body runs: the entries are those of a copy.
    const std::vector<std::string> recent = session.settings.recent;
    // The full path is both the argument and the label, so two files of the same name in different
    // folders stay distinct in the menu.
    for (const std::string& path : recent) command_item(ctx, "file.open_path", {path}, path);
}

// The bodies of the top menus only name commands by id, in the order shown; labels, conditions and
// effects belong to the command table. An id must match its table entry byte for byte. The session
// is needed here for the language of the submenu title and for the recent files.
void file_menu(app::Session& session, MenuCtx& ctx) {
    command_item(ctx, "file.new");
    command_item(ctx, "file.new_handwritten");
    command_item(ctx, "file.open");
    command_item(ctx, "file.open_ufo");
    submenu(ctx, lang::tr(session.english, "Fichiers récents", "Recent files"), [&] { recent_files_menu(session, ctx); });
    command_item(ctx, "file.cross");
    command_item(ctx, "file.specimen");
    command_item(ctx, "file.card_folder");
    command_item(ctx, "file.writing_grid");
    separator(ctx);
    command_item(ctx, "file.close");
    command_item(ctx, "file.save");
    command_item(ctx, "file.save_as");
    separator(ctx);
    command_item(ctx, "file.font_info");
    command_item(ctx, "file.export_glyphs");
    command_item(ctx, "file.export");
    separator(ctx);
    command_item(ctx, "file.review");
}

// ---- Edit ----

void align_nodes_menu(MenuCtx& ctx) {
    // Modes 0 to 7 each become one entry, with a separator just before mode 6, so the submenu
    // shows a group of six and a group of two. The ids come from align_nodes_id instead of
    // literals: the mode number is what ties an entry to its command, so reordering the modes also
    // moves the separator's meaning.
    for (std::uint8_t mode = 0; mode < 8; ++mode) {
        if (mode == 6) separator(ctx);
        command_item(ctx, app::commands::align_nodes_id(mode));
    }
}

// Of the edit commands, only undo, redo and node alignment are entries here. The clipboard appears
// as a line of text, not as commands.
void edit_menu(app::Session& session, MenuCtx& ctx) {
    command_item(ctx, "edit.undo");
    command_item(ctx, "edit.redo");
    separator(ctx);
    submenu(ctx, lang::tr(session.english, "Aligner les nœuds", "Align nodes"), [&] { align_nodes_menu(ctx); });
    separator(ctx);
    plain_label(ctx, session.palette,
                lang::tr(session.english, "Couper, copier, coller\u00a0: raccourcis habituels", "Cut, copy, paste: usual shortcuts"));
}

// ---- Glyph ----

void glyph_menu(app::Session& session, MenuCtx& ctx) {
    command_item(ctx, "glyph.add_glyphs");
    command_item(ctx, "glyph.duplicate");
    command_item(ctx, "glyph.next");
    command_item(ctx, "glyph.previous");
    separator(ctx);
    command_item(ctx, "glyph.adopt_ghosts");
    command_item(ctx, "glyph.build_composite");
    command_item(ctx, "glyph.build_empty_composites");
    // The lists the overview's cards propose, computed once per revision for all three.
    const ui::fontview::GlyphSuggestions& proposed = session.suggestions();
    // The three lengths are copied out of the reference before any of the counted entries. A
    // command may run while the body is still being drawn, as with the recent files, and the later
    // entries then still show the numbers this pass began with.
    const std::size_t composable = proposed.composable.size();
    const std::size_t ligatures = proposed.ligatures.size();
    const std::size_t doubled = proposed.alternates.size();
    counted_item(session.english, ctx, "glyph.accented_letters", composable);
    counted_item(session.english, ctx, "glyph.usual_ligatures", ligatures);
    // Has no count although it stands among counted entries: it goes through command_item and
    // keeps the plain label of its command.
    command_item(ctx, "glyph.create_alternate");
    counted_item(session.english, ctx, "glyph.doubled_alternates", doubled);
    command_item(ctx, "glyph.add_anchors");
    command_item(ctx, "glyph.decompose");
    separator(ctx);
    command_item(ctx, "glyph.background.copy");
    command_item(ctx, "glyph.background.swap");
    command_item(ctx, "glyph.background.clear");
    submenu(ctx, lang::tr(session.english, "Image de fond", "Background image"), [&] { background_image_menu(ctx); });
    command_item(ctx, "glyph.import_svg");
    command_item(ctx, "glyph.paste_svg");
    separator(ctx);
    submenu(ctx, lang::tr(session.english, "Repères", "Guides"), [&] { guides_menu(ctx); });
    command_item(ctx, "glyph.update_metrics");
}

// Built without the session: every line is a command with its own label, so no text has to be
// translated here. The guides menu below works the same way.
void background_image_menu(MenuCtx& ctx) {
    command_item(ctx, "glyph.image.place");
    command_item(ctx, "glyph.image.fit_caps");
    command_item(ctx, "glyph.image.fit_ascender");
    command_item(ctx, "glyph.image.trace");
    command_item(ctx, "glyph.image.realign");
    command_item(ctx, "glyph.image.reset");
    command_item(ctx, "glyph.image.remove");
}

// The two local guides come first, then the two global ones in the same horizontal, vertical
// order, and last the guide through nodes.
void guides_menu(MenuCtx& ctx) {
    command_item(ctx, "glyph.guide.horizontal_local");
    command_item(ctx, "glyph.guide.vertical_local");
    command_item(ctx, "glyph.guide.horizontal_global");
    command_item(ctx, "glyph.guide.vertical_global");
    command_item(ctx, "glyph.guide.through_nodes");
}

// ---- Path ----

namespace {

// Local to this source file, so it has to stand above path_menu, which opens it as the Seam
// submenu.
void seam_menu(MenuCtx& ctx) {
    for (const char* id : {"path.sew", "path.unsew", "path.convert_to_spiro", "path.spiro_tool", "path.seam_tool"})
        command_item(ctx, id);
}

}  // namespace

void curvature_menu(MenuCtx& ctx) {
    command_item(ctx, "path.harmonize");
    command_item(ctx, "path.balance_handles");
    command_item(ctx, "path.line_curve_joins");
    separator(ctx);
    command_item(ctx, "path.curvature_comb");
    command_item(ctx, "path.tunni_lines");
}

void open_and_join_menu(MenuCtx& ctx) {
    command_item(ctx, "path.join_strokes");
    command_item(ctx, "path.join_selected_ends");
    command_item(ctx, "path.open_at_node");
    command_item(ctx, "path.open_corners");
    command_item(ctx, "path.reconnect_nodes");
}

void flip_menu(MenuCtx& ctx) {
    command_item(ctx, "path.flip_horizontal");
    command_item(ctx, "path.flip_vertical");
}

// Takes the session, unlike the neighbouring submenus, because the closing explanation needs both
// the language and the palette.
void align_contours_menu(app::Session& session, MenuCtx& ctx) {
    for (const char* id : {"path.align_contours.left", "path.align_contours.hcenter", "path.align_contours.right",
                           "path.align_contours.top", "path.align_contours.vcenter", "path.align_contours.bottom"})
        command_item(ctx, id);
    // The six alignments end here. Distribution is a separate pair of commands, one for each
    // direction.
    separator(ctx);
    command_item(ctx, "path.distribute_contours.h");
    command_item(ctx, "path.distribute_contours.v");
    separator(ctx);
    // This text describes what align_contours_command does: it hands over the glyph frame (0 to
    // the width, 0 to the cap height) only when exactly one contour is touched, otherwise none. A
    // change to that rule has to be carried into both languages here.
    plain_label(ctx, session.palette,
                lang::tr(session.english, "Chaque contour touché par la sélection est un objet. Un seul contour s’aligne sur le cadre "
                                          "du glyphe (chasse, ligne de base, capitales).",
                         "Each contour touched by the selection is one object. A single contour aligns on the glyph "
                         "frame (width, baseline, cap height)."));
}

// Frequent outline commands stand directly in the menu, the rest in submenus by subject. The
// submenu bodies capture the session and the context by reference, so they may only run while this
// call lasts.
void path_menu(app::Session& session, MenuCtx& ctx) {
    for (const char* id : {"path.star_node", "path.correct_directions", "path.remove_overlap", "path.subtract_chosen",
                           "path.intersect_chosen", "path.exclude_chosen", "path.reverse_contours",
                           "path.add_extremes", "path.round_coordinates"})
        command_item(ctx, id);
    separator(ctx);
    command_item(ctx, "path.smooth_nodes");
    submenu(ctx, lang::tr(session.english, "Couture", "Seam"), [&] { seam_menu(ctx); });
    submenu(ctx, lang::tr(session.english, "Courbure", "Curvature"), [&] { curvature_menu(ctx); });
    submenu(ctx, lang::tr(session.english, "Ouvrir et joindre", "Open and join"), [&] { open_and_join_menu(ctx); });
    command_item(ctx, "path.first_node");
    command_item(ctx, "path.retract_handles");
    command_item(ctx, "path.duplicate_contours");
    submenu(ctx, lang::tr(session.english, "Aligner les contours", "Align contours"), [&] { align_contours_menu(session, ctx); });
    separator(ctx);
    command_item(ctx, "path.tidy");
    // The same dialogs as the Filters menu's entries of the same names.
    command_item(ctx, "filters.simplify_path");
    // This id and the one above also stand in filters_menu. One table entry thus serves both
    // menus, and renaming either id means changing both places.
    command_item(ctx, "filters.redraw_scan");
    separator(ctx);
    // A body used in one place only and needing nothing but the context, so it is written inline.
    // Three ids of the same command family follow, one for each way of skeletonising.
    submenu(ctx, lang::tr(session.english, "Squelettiser le dessin", "Skeletonise the drawing"), [&] {
        for (const char* id : {"path.skeletonise_editable", "path.skeletonise_faithful", "path.skeletonise_exact"})
            command_item(ctx, id);
    });
    command_item(ctx, "path.ink_open_paths");
    command_item(ctx, "path.bake_ink");
    separator(ctx);
    submenu(ctx, lang::tr(session.english, "Miroir", "Flip"), [&] { flip_menu(ctx); });
}

// ---- Filters, Automations ----

void filters_menu(app::Session&, MenuCtx& ctx) {
    // The session is not read, so it has no name, but the parameter stays: the bodies of the top
    // menus share the signature (Session&, MenuCtx&).
    for (const char* id : {"filters.round_corners", "filters.offset_curve", "filters.fit_curve",
                           "filters.simplify_path", "filters.redraw_scan", "filters.transform",
                           "filters.interpolate_background", "filters.trace_background", "filters.warp",
                           "filters.envelope"})
        command_item(ctx, id);
    separator(ctx);
    command_item(ctx, "filters.tangent_nodes");
}

// Three groups split by separators, each walked as a list of ids. Moving an id from one list to
// another changes its group in the menu and nothing else.
void automations_menu(app::Session&, MenuCtx& ctx) {
    for (const char* id : {"automations.font_brush", "automations.weight_axis", "automations.weight", "automations.italic",
                           "automations.width"})
        command_item(ctx, id);
    separator(ctx);
    for (const char* id : {"automations.small_caps", "automations.tabular_figures", "automations.small_forms"})
        command_item(ctx, id);
    separator(ctx);
    for (const char* id : {"automations.spacing", "automations.kerning", "automations.console",
                           "automations.place_connection_anchors", "automations.refresh_connection_anchors",
                           "automations.remove_connection_anchors", "automations.init_fina_forms"})
        command_item(ctx, id);
}

// ---- View ----

void snap_menu(MenuCtx& ctx, bool&) {
    for (const char* id : {"view.snap", "view.snap_metrics", "view.snap_guides", "view.snap_nodes", "view.snap_grid",
                           "view.snap_italic"})
        command_item(ctx, id);
}

void interface_size_menu(MenuCtx& ctx) {
    command_item(ctx, "view.zoom_in");
    command_item(ctx, "view.zoom_out");
    command_item(ctx, "view.zoom_reset");
}

void test_sentence_menu(bool english, MenuCtx& ctx) {
    // Each entry passes its row as text, so the third sentence sends "2"; the title is the label
    // and the sentence itself goes along as the last argument. A row is a position in the history,
    // not a lasting identity, so it is only good for the list as it stands now. The size is read
    // again on every turn, which keeps the row in range if the list changes during the loop.
    for (std::size_t row = 0; row < ui::preview::history().size(); ++row)
        command_item(ctx, "view.test_sentence", {std::to_string(row)}, ui::preview::history_title(english, row),
                     ui::preview::history_text(english, row));
    separator(ctx);
    command_item(ctx, "view.all_sentences");
}

namespace {

// View › Board: the send, place-a-glyph and export windows and the master's staff, each
// bringing the Board view forward.
void board_menu(MenuCtx& ctx) {
    for (const char* id : {"board.send", "board.place_glyph", "board.staff_from_master", "board.export"})
        command_item(ctx, id);
}

}  // namespace

// Display switches come first, then the layouts, then the submenus. The theme and language entries
// stay at the end, since the texts above them are already drawn in the current language.
void view_menu(app::Session& session, MenuCtx& ctx) {
    for (const char* id : {"view.metrics", "view.fill", "view.masters", "view.coordinates", "view.scan",
                           "view.backdrop_follows", "view.ghost", "view.ghost_always", "view.rulers", "view.witness",
                           "view.solid_black", "view.background", "view.guides", "view.grid"})
        command_item(ctx, id);
    separator(ctx);
    command_item(ctx, "view.side_by_side");
    command_item(ctx, "view.square_grid");
    command_item(ctx, "view.compare");
    separator(ctx);
    submenu(ctx, lang::tr(session.english, "Planche", "Board"), [&] { board_menu(ctx); });
    separator(ctx);
    submenu(ctx, lang::tr(session.english, "Taille de l’interface", "Interface size"), [&] { interface_size_menu(ctx); });
    bool unused = false;
    submenu(ctx, lang::tr(session.english, "Aimant", "Snap"), [&] { snap_menu(ctx, unused); });
    separator(ctx);
    {
        // The name and the licence are worked out once and used twice, in the submenu's title and
        // in its body, so both show the same reference font.
        const std::string name = app::reference_name(session);
        const std::string licence = app::reference_licence_short(session);
        // For a font N under licence L the English title is "Ghost reference font", the colon,
        // then " N · L". The colon comes from lang::colon because French typography puts a space
        // before it and English does not.
        const std::string title = fmt::format("{}{} {} \u00b7 {}", lang::tr(session.english, "Fonte de référence des fantômes",
                                                                            "Ghost reference font"),
                                              lang::colon(session.english), name, licence);
        // The body refers to name and licence, which live only to the end of this block: it must
        // run inside the submenu call and never be kept for later.
        submenu(ctx, title, [&] { reference_menu(session, name, licence, ctx); });
    }
    separator(ctx);
    submenu(ctx, lang::tr(session.english, "Phrase d’essai dans l’aperçu", "Test sentence in the preview"),
            [&] { test_sentence_menu(session.english, ctx); });
    separator(ctx);
    command_item(ctx, "view.theme");
    // The pass keeps the language it started with; the switch shows from the next frame.
    command_item(ctx, "view.language");
}

// ---- Help ----

void help_menu(app::Session& session, MenuCtx& ctx) {
    // A null search pointer means that this context has no search field, and the menu then starts
    // at its first entry. The pointer is followed only after the test.
    if (ctx.search != nullptr) search_field(session.english, ctx, session.palette, *ctx.search);
    command_item(ctx, "help.welcome");
    command_item(ctx, "help.demo_font");
    separator(ctx);
    command_item(ctx, "help.crash_reports");
    // The entry exists only while a newer version is known. The result of one call feeds both the
    // test and the label, so the text cannot speak of another version than the one tested.
    if (const auto newer = update::available())
        command_item(ctx, "help.download_update", {}, update::available_text(*newer, session.english));
    command_item(ctx, "help.update_at_launch");
    command_item(ctx, "help.check_updates");
    separator(ctx);
    // The version line closes the menu as plain text, with no command behind it.
    plain_label(ctx, session.palette,
                fmt::format("{} · {}", app::version_text,
                            lang::tr(session.english, "un éditeur de caractères pour Linux", "a type editor for Linux")));
}

}  // namespace quillery::menus
