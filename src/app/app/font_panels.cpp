// The dock's font-wide bodies beside the application (drawn by app/ui/info): the summary card
// of the Font info tab, the masters list with its note, and the category list that filters
// the font overview; their counts weighed once per document, revision and master.
#include <algorithm>

#include "app/app/inspector.h"
#include "app/ui/fontview/fontview.h"
#include "app/ui/info/info.h"
#include "app/ui/side/side.h"
#include "core/interp/interp.h"

namespace quillery::ui::side {

using app::App;

namespace {

// Counts weighed once per document, revision and master.
template <class F>
const std::vector<std::size_t>& counted(App& app, std::optional<ui::side::FontCounts>& cache, F&& count) {
    const app::Document& d = app.doc();
    if (!cache || cache->document != d.backup_id || cache->revision != app.revision || cache->master != d.master_id)
        cache = ui::side::FontCounts{d.backup_id, app.revision, d.master_id, count()};
    return cache->values;
}

info::DockContext dock_context(App& app) {
    info::DockContext c;
    c.palette = &app.palette;
    c.font = &app.doc().font;
    c.master_id = app.doc().master_id;
    return c;
}

// Every row of the full category table, then the scripts.
std::vector<std::size_t> category_counts(const model::Font& font, const std::string& master) {
    std::vector<std::pair<std::uint8_t, std::uint8_t>> filters;
    for (const CategoryRow& row : category_rows(font.masters.size(), true, 7)) filters.emplace_back(row.kind, row.sub);
    for (const CategoryRow& row : script_rows()) filters.emplace_back(row.kind, row.sub);
    return ui::fontview::filter_counts(font, master, filters);
}

}  // namespace

void font_summary(App& app) {
    if (info::font_summary(dock_context(app)).open_info) app.info.show_info = true;
}

void masters_list(App& app) {
    info::DockContext context = dock_context(app);
    const model::Font& font = app.doc().font;
    if (font.masters.size() >= 2)
        context.interpolation_issues =
            counted(app, app.doc().inspector.interpolation_count, [&] {
                return std::vector<std::size_t>{interp::glyph_issues(font).size()};
            }).front();
    const info::DockActions actions = info::masters_list(context);
    if (actions.master) {
        app.doc().master_id = font.masters[*actions.master].id;
        app.doc().edit_view.clear_selection();
    }
    if (actions.open_info) app.info.show_info = true;
}

void category_filter(App& app) {
    info::DockContext context = dock_context(app);
    ui::fontview::State& state = app.doc().fontview_state;
    context.glyph_filter = state.glyph_filter;
    context.glyph_filter_arg = state.glyph_filter_arg;
    // The colour rows and the not-interpolable one walk the font per glyph, too slow to weigh
    // again on every frame.
    const std::string master = app.doc().master_id;
    context.category_counts =
        &counted(app, app.doc().inspector.category_counts, [&] { return category_counts(app.doc().font, master); });
    if (const auto filter = info::category_filter(context).filter) {
        state.glyph_filter = filter->first;
        state.glyph_filter_arg = filter->second;
    }
}

}  // namespace quillery::ui::side
