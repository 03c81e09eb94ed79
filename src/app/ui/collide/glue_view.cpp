// The Collisions view beside the application: what its rows and sections ask for (answers,
// opening a pair in the glyph editor, the master, the tolerance and the filter) and the
// figures each drawing is handed. The drawing itself is view.cpp and sections.cpp.
#include <algorithm>

#include <fmt/format.h>

#include "app/platform/platform.h"
#include "app/session/font_edit.h"
#include "app/ui/collide/glue.h"
#include "app/ui/side/side.h"
#include "core/features/features.h"
#include "core/model/font.h"

namespace quillery::ui::collide {

namespace {

// The selection stays while its pair is in the result; otherwise the first pair.
void keep_selection(CollideState& st, const ScanResult& result) {
    // Matched by names, not by position, so the selection follows its pair when a sort moves it,
    // say from first to fourth place.
    const bool kept = st.selected && std::ranges::any_of(result.pairs, [&](const ScanPair& p) {
                          return p.first == st.selected->first && p.second == st.selected->second;
                      });
    if (!kept) {
        // A restarted scan empties the list and with it the selection; the first pair to be
        // streamed in is then selected.
        if (!result.pairs.empty()) st.selected = NamePair{result.pairs.front().first, result.pairs.front().second};
        else st.selected.reset();
    }
}

// The scan is brought up to date first, since that can replace the result and reset the selection
// that `selected_pair` reads. Palette and font are borrowed for the frame; the pair is a copy.
PairContext pair_context(app::Session& session, CollideState& st) {
    scan_task(session, st);
    const model::Font& font = session.doc().font;
    const model::Master* master = font.master(session.doc().master_id);
    return PairContext{&session.palette, session.english, &font, selected_pair(st),
                       master ? std::optional(master->x_height) : std::nullopt};
}

}  // namespace

std::vector<std::string> collision_fix_lines(const model::Font& font) {
    std::vector<std::string> out;
    for (const Fix& f : font.fixes)
        out.push_back(fmt::format("{}·{} {}", f.first, f.second, f.kind == FixKind::Ligature ? "Ligature" : "Alternate"));
    return out;
}

// Changes the font as one undoable command, then repairs the editor state that may refer to glyphs
// now gone, and last decides whether the shown scan still counts as current.
void apply_fix(app::Session& session, CollideState& st, std::string_view first, std::string_view second,
               std::optional<FixKind> kind) {
    // Both flags are read before the edit, which can move the revision. If it goes from 7 to 8
    // over a finished result for 7, the key is moved to 8 and no scan starts. While a scan runs
    // the key stays at 7, so the next `scan_task` restarts it on the changed font.
    const bool current = st.shown_revision == session.revision;
    const bool scanning = st.task.has_value();
    // The whole-font step joins the history only when the answer changed the font.
    const bool changed = session.run_font_command([&](app::FontEdit& edit) -> std::expected<std::string, std::string> {
        quillery::collide::set_fix(edit.whole(), first, second, kind);
        return session.status;
    });
    // Glyphs may have come or gone: the editor's line keeps those that exist.
    app::Document& d = session.doc();
    editview::EditView& ev = d.edit_view;
    side::retain_existing_glyphs(ev.edit_line, d.font);
    // The empty case comes first because `size() - 1` would wrap around. When a line of three
    // glyphs shrinks to two, `current` 2 becomes 1, while `cursor`, which may stand after the last
    // glyph, goes from 3 to 2.
    ev.current = ev.edit_line.empty() ? 0 : std::min(ev.current, ev.edit_line.size() - 1);
    ev.cursor = std::min(ev.cursor, ev.edit_line.size());
    ev.clear_selection();
    d.fontview_state.grid_selection.clear();
    // An answer given over a current result leaves it current: the list keeps its pairs.
    if (changed && current && !scanning) st.shown_revision = session.revision;
}

void open_pair(app::Session& session, std::string_view first, std::string_view second) {
    const model::Font& font = session.doc().font;
    std::vector<std::string> names;
    for (const std::string& name : editor_line(font, first, second, answer_of(font.fixes, first, second))) {
        // Names without a glyph are dropped and the others keep their order.
        if (const auto index = font.glyph_index(name)) names.push_back(font.glyphs[*index].name);
    }
    // Returns before the document is touched, so the user stays in the present view.
    if (names.empty()) return;
    session.doc().edit_view.set_glyphs(std::move(names));
    session.doc().view = app::View::Edit;
}

// Returns a copy so that callers can still use the names after an answer has changed the font or
// the result.
std::optional<ScanPair> selected_pair(const CollideState& st) {
    if (!st.selected || !st.result) return std::nullopt;
    for (const ScanPair& p : st.result->pairs)
        if (p.first == st.selected->first && p.second == st.selected->second) return p;
    return std::nullopt;
}

void view(app::Session& session, CollideState& st) {
    scan_task(session, st);
    if (st.task) st.repaint_soon = true;
    // Taken after `scan_task`: held earlier, it would make the result shared and force a copy for
    // each change. It keeps the list alive while drawing, and an empty result stands in when there
    // is none.
    const std::shared_ptr<const ScanResult> result = st.result ? st.result : std::make_shared<const ScanResult>();
    const model::Font& font = session.doc().font;
    keep_selection(st, *result);
    // These positions index `result->pairs` of the handle held above and mean nothing for another
    // result.
    const std::vector<std::size_t> visible = visible_indices(answered_set(font.fixes), result->pairs, st.filter);

    ViewContext cx;
    cx.palette = &session.palette;
    cx.english = session.english;
    cx.font = &font;
    cx.master_id = session.doc().master_id;
    cx.revision = session.revision;
    cx.meshes = &session.glyph_meshes;
    cx.result = result.get();
    cx.visible = &visible;
    cx.selected = &st.selected;
    cx.counts = summarize(result.get(), font.fixes);
    cx.task = running(st);
    // The context borrows the font, the selection and the list, so requests are collected here and
    // applied only once drawing is over.
    const ViewActions out = draw_view(cx);

    if (out.select) st.selected = *out.select;
    if (out.answer) {
        // The answered pair stays selected even if the filter now hides it, because
        // `keep_selection` looks at the whole result.
        st.selected = out.answer->first;
        apply_fix(session, st, out.answer->first.first, out.answer->first.second, out.answer->second);
    }
    // Opened after the answer is applied, so the editor line is built from the new answer.
    if (out.open) open_pair(session, out.open->first, out.open->second);
}

// ---- The dock's sections ----

void pair_section(app::Session& session, CollideState& st) {
    const PairContext cx = pair_context(session, st);
    const PairActions out = draw_pair(cx);
    if (!cx.pair) return;
    // Only the copied pair is read from here on. The answer goes before the opening, as in `view`.
    if (out.answer) apply_fix(session, st, cx.pair->first, cx.pair->second, *out.answer);
    if (out.open) open_pair(session, cx.pair->first, cx.pair->second);
}

void languages_section(app::Session& session, CollideState& st) { draw_languages(pair_context(session, st)); }

void features_section(app::Session& session) {
    // Built from the font's answers at each drawing; it needs no scan, hence no `scan_task` here.
    draw_features(session.english, session.palette, quillery::collide::feature_code(session.doc().font));
}

void log_section(app::Session& session, CollideState& st) {
    scan_task(session, st);
    draw_log(LogContext{&session.palette, session.english, &session.doc().font, st.result.get(), summary(session, st),
                        st.last_ms});
}

}  // namespace quillery::ui::collide

namespace quillery::ui::board {

void collide_options(app::Session& session, collide::CollideState& st, platform::Frame& frame) {
    // Called again below: this call serves the state as it stands, the second one a master or
    // tolerance chosen in this frame.
    collide::scan_task(session, st);
    app::Document& d = session.doc();
    const collide::OptionsActions chosen =
        collide::draw_options(collide::OptionsContext{&session.palette, session.english, &d.font, d.master_id,
                                                      st.tolerance});
    if (chosen.master) {
        d.master_id = *chosen.master;
        d.edit_view.clear_selection();
    }
    if (chosen.tolerance) st.tolerance = *chosen.tolerance;
    // A new master or tolerance starts its scan before the chips count.
    collide::scan_task(session, st);
    // After a restart these counts come from the new, still filling result, not from the previous
    // master's pairs.
    collide::FiltersContext cx{&session.palette, session.english, collide::summary(session, st), st.filter,
                               st.last_ms, collide::running(st)};
    if (cx.task) frame.request_repaint_after(collide::repaint_interval);
    const collide::FiltersActions out = collide::draw_filters(cx);
    // The filter is not part of the scan's key: it changes which pairs are listed, without a new
    // scan.
    if (out.filter) st.filter = *out.filter;
    // Comes after the drawing because `cx.task` borrows from the task that this ends.
    if (out.cancel) collide::cancel_scan(session, st);
}

}  // namespace quillery::ui::board
