// The inspector as the application hands it over: its states and the roads of what its
// sections ask beyond the session; and the upper region of the right dock, which shows the
// current view's sections (the other views' from their own states).
#include "app/app/inspector.h"

#include "app/app/app.h"
#include "app/app/commands/commands.h"
#include "app/app/filters.h"
#include "app/ghosts/ghosts.h"
#include "app/app/glyph_commands.h"
#include "app/app/glyphset.h"
#include "app/app/keys_backgrounds.h"
#include "app/app/seams.h"
#include "app/ui/addglyphs/session.h"
#include "app/ui/board/panels.h"
#include "app/ui/collide/glue.h"
#include "app/ui/cross/glue.h"
#include "app/ui/info/host.h"
#include "app/ui/lab/gen_mode.h"
#include "app/ui/liquidtool/liquidtool.h"
#include "app/ui/poster/glue.h"
#include "app/ui/preview_session/preview_session.h"

namespace quillery::app {

// Connects the inspector's sections to the application and picks what the upper dock region shows.
// The host bundles the session and the inspector's states with callbacks that run application
// commands, so the sections can ask for work without calling those commands themselves. The
// callbacks hold the application by reference and read its state when called, so a host must not
// outlive it. The dispatcher below builds a new host for the sections that need one, and chooses
// by view first, then by tab.
ui::side::InspectorHost inspector_host(App& app) {
    ui::side::InspectorRoads roads;
    roads.build_composites = [&app] { build_composites(app, false); };
    roads.align_component = [&app](std::size_t g, std::size_t component, bool aligned) {
        align_component(app, g, component, aligned);
    };
    roads.selected_contour_groups = [&app] { return selected_contour_groups(app); };
    roads.selected_seam = [&app] { return selected_seam(app); };
    roads.next_seam_params = [&app] { return next_seam_params(app.settings); };
    roads.sew = [&app] { sew_selection(app); };
    roads.unsew = [&app] { unsew(app); };
    roads.harmonize_nodes = [&app] { harmonize_nodes(app); };
    roads.balance_handles = [&app] { balance_handles(app); };
    roads.smooth_joins = [&app] { smooth_line_curve_joins(app); };
    roads.trace_image = [&app] {
        // The running preview is cancelled before the filter opens, so that the two do not
        // overlap.
        cancel_preview(app);
        ui::filters::open_filter(filter_host(app), ui::filters::FilterKind::BgVectorize);
    };
    return ui::side::InspectorHost{app, app.inspector_layout, app.colour, std::move(roads)};
}

// The meaning of a tab index depends on the view: tab 0 is the glyph sections in the font view but
// the properties in the edit view. Each view's branch returns, so one call draws the content of
// one view only. Where a branch ends in a plain else, any higher index shows that last tab.
void inspector(App& app, std::size_t tab) {
    const Document& d = app.doc();
    if (d.view == View::Font) {
        if (tab == 0) {
            ui::side::glyph_sections(inspector_host(app));
        } else {
            // The summary is wrapped in a section frame here, whereas the palette section after it
            // is called directly.
            ui::side::section_frame([&] { ui::side::font_summary(app, app.info); });
            ui::side::palette_header_section(inspector_host(app));
        }
        return;
    }
    if (d.view == View::Collisions) {
        if (tab == 0) ui::collide::pair_section(app, app.collide);
        else ui::collide::languages_section(app, app.collide);
        return;
    }
    if (d.view == View::Board) {
        if (tab == 0) ui::board::objects_panel(app);
        else ui::board::boards_panel(app);
        return;
    }
    // This view has a single section, so the tab index is ignored.
    if (d.view == View::Cross) {
        ui::cross::side_section(app, app.cross_view);
        return;
    }
    // The index is passed on as it is; the lab decides what each tab holds.
    if (d.view == View::Lab) {
        ui::lab::side_tab(app, app.lab, tab);
        return;
    }
    if (d.view == View::Preview) {
        // Commands chosen in the preview dock come back as ids and are fired through the
        // application's command table, so the dock needs no access to the commands themselves.
        ui::preview::show_dock_upper(app, tab, [&app](std::string_view id) { commands::fire(app, id); });
        return;
    }
    if (d.view == View::Poster) {
        if (tab == 0) ui::poster::element_tab(app, app.poster_state);
        else ui::poster::page_tab(app, app.poster_state);
        return;
    }
    if (d.view != View::Edit) return;  // the other views' sections come with their views
    const ui::editview::EditView& ev = d.edit_view;
    // The liquid tool replaces the first two edit tabs with its own. In board mode the test fails
    // even with that tool selected, and the ordinary tabs below are shown.
    if (ev.tool == ui::editview::Tool::Liquid && !ev.board_mode) {
        if (tab == 0) {
            ui::side::liquid_result_tab(app, app.liquid_cache);
        } else if (tab == 1) {
            // The tab receives the adding of glyphs as a callback and gets its result back, so the
            // change to the font goes through add_glyphs.
            ui::side::liquid_glyphs_tab(app, app.liquid_cache, app.liquid_request,
                                        [&app](const auto& entries) { return ui::addglyphs::add_glyphs(app, entries); });
        } else {
            // The masters list is the last tab with or without the liquid tool, so switching tools
            // does not move it.
            ui::side::masters_list(app, app.info);
        }
        return;
    }
    if (tab == 0) {
        ui::side::properties_stack(inspector_host(app));
    } else if (tab == 1) {
        // These are the same glyph sections as the font view's first tab, built from the same kind
        // of host.
        ui::side::glyph_sections(inspector_host(app));
    } else {
        ui::side::masters_list(app, app.info);
    }
}

}  // namespace quillery::app
