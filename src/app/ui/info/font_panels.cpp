// The dock's font-wide bodies on the session (drawn by app/ui/info): the summary card
// of the Font info tab, the masters list with its note, and the category list that filters
// the font overview; their counts weighed once per document, revision and master.
#include <algorithm>

#include "app/session/session.h"
#include "app/ui/fontview/fontview.h"
#include "app/ui/info/host.h"
#include "app/ui/side/side.h"
#include "core/interp/interp.h"

namespace quillery::ui::side {

namespace {

// Counts weighed once per document, revision and master.
template <class F>
const std::vector<std::size_t>& counted(const app::Session& session, std::optional<ui::side::FontCounts>& cache,
                                       F&& count) {
    const app::Document& d = session.doc();
    if (!cache || cache->document != d.backup_id || cache->revision != session.revision || cache->master != d.master_id)
        cache = ui::side::FontCounts{d.backup_id, session.revision, d.master_id, count()};
    return cache->values;
}

info::DockContext dock_context(const app::Session& session) {
    info::DockContext c;
    c.palette = &session.palette;
    c.font = &session.doc().font;
    c.master_id = session.doc().master_id;
    c.english = session.english;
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

void font_summary(const app::Session& session, info::State& info) {
    if (info::font_summary(dock_context(session)).open_info) info.show_info = true;
}

void masters_list(app::Session& session, info::State& info) {
    info::DockContext context = dock_context(session);
    const model::Font& font = session.doc().font;
    if (font.masters.size() >= 2)
        context.interpolation_issues =
            counted(session, session.doc().inspector.interpolation_count, [&] {
                return std::vector<std::size_t>{interp::glyph_issues(font).size()};
            }).front();
    const info::DockActions actions = info::masters_list(context);
    if (actions.master) {
        session.doc().master_id = font.masters[*actions.master].id;
        session.doc().edit_view.clear_selection();
    }
    if (actions.open_info) info.show_info = true;
}

void category_filter(app::Session& session) {
    info::DockContext context = dock_context(session);
    ui::fontview::State& state = session.doc().fontview_state;
    context.glyph_filter = state.glyph_filter;
    context.glyph_filter_arg = state.glyph_filter_arg;
    // The colour rows and the not-interpolable one walk the font per glyph, too slow to weigh
    // again on every frame.
    const std::string master = session.doc().master_id;
    context.category_counts =
        &counted(session, session.doc().inspector.category_counts, [&] { return category_counts(session.doc().font, master); });
    if (const auto filter = info::category_filter(context).filter) {
        state.glyph_filter = filter->first;
        state.glyph_filter_arg = filter->second;
    }
}

}  // namespace quillery::ui::side
