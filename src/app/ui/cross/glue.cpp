// The Crossing view on the session: its entries kept in step with the crossing record, the
// mode switches as whole-font steps, and the frames of the view and its inspector section.
#include "app/ui/cross/glue.h"
#include "app/session/font_edit.h"

#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "app/lang/lang.h"
#include "app/plantage/plantage.h"
#include "core/morph/morph.h"

namespace quillery::ui::cross {

namespace {

// The status note of a glyph a mode switch left alone: a glyph of the designer's carries the
// name the crossing would give the swapped shape.
std::string foreign_note(bool english, const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& n : names) joined += (joined.empty() ? "" : ", ") + n;
    return fmt::format("{} {}", lang::tr(english, "Laissé(s) en transformation, un glyphe du même nom en « .morph » existe déjà :",
                                         "Left in morph mode, a glyph of the same name with “.morph” already exists:"),
                       joined);
}

// Runs the switches as one whole-font step kept only when the font changed, then brings the
// glyph editor's edit line in line with the glyph set.
void switch_modes(app::Session& session, const std::vector<std::pair<const CrossEntry*, bool>>& switches) {
    std::vector<std::string> skipped;
    const std::string kept = session.status;
    const bool english = session.english;
    session.run_font_command([&, english](app::FontEdit& edit) -> std::expected<std::string, std::string> {
        model::Font& font = edit.whole();
        for (const auto& [entry, swap] : switches) {
            if (morph::apply_mode(font, entry->name, *entry->alternatives, swap) == morph::ModeNote::ForeignCompanion)
                skipped.push_back(entry->name);
        }
        if (!skipped.empty()) return foreign_note(english, skipped);
        return kept;
    });
    if (!skipped.empty()) session.status = foreign_note(english, skipped);
    session.doc().edit_view.sync_with_font(session.doc().font);
}

}  // namespace

void refresh(const app::Session& session, CrossViewState& state) {
    const auto& record = session.doc().font.cross;
    if (!record || built_from(state, record)) return;
    rebuild(state, record);
}

void choose_mode(app::Session& session, const CrossViewState& state, std::size_t entry, std::uint8_t column) {
    if (entry >= state.entries.size() || column > 1) return;
    const CrossEntry& e = state.entries[entry];
    const bool swap = column == 1;
    if (morph::is_swapped(session.doc().font, e.name) == swap) return;
    const char* verb = swap ? lang::tr(session.english, "Échanger", "Swap") : lang::tr(session.english, "Transformer", "Morph");
    plantage::set_last_action(fmt::format("{} {}", verb, e.name));
    switch_modes(session, {{&e, swap}});
}

void swap_above_threshold(app::Session& session, const CrossViewState& state) {
    const auto swapped = swapped_map(state, session.doc().font);
    std::vector<std::pair<const CrossEntry*, bool>> switches;
    for (const CrossEntry& e : state.entries) {
        const bool advice = morph::advised(*e.alternatives, state.strain_threshold);
        if (swapped.at(e.name) != advice) switches.emplace_back(&e, advice);
    }
    if (switches.empty()) return;
    plantage::set_last_action(lang::tr(session.english, "Échanger au-delà du seuil", "Swap above threshold"));
    switch_modes(session, switches);
}

void open_glyph(app::Session& session, const std::string& name) {
    if (!session.doc().font.glyph_index(name)) return;
    session.doc().edit_view.set_glyphs({name});
    session.doc().view = app::View::Edit;
}

void view(app::Session& session, CrossViewState& state) {
    refresh(session, state);
    const model::Font& font = session.doc().font;
    ViewContext cx;
    cx.palette = &session.palette;
    cx.english = session.english;
    cx.font = &font;
    cx.crossed = font.cross != nullptr;
    cx.swap_point = morph::swap_point(font);
    follow_swap_point(state, cx.swap_point);
    const auto swapped = swapped_map(state, font);
    cx.swapped = &swapped;
    cx.threshold = state.strain_threshold;
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < state.entries.size(); ++i)
        if (passes_filter(state, swapped, cx.threshold, i)) rows.push_back(i);
    cx.rows = &rows;
    if (!font.masters.empty()) {
        cx.ascender = font.masters.front().ascender;
        cx.descender = font.masters.front().descender;
    }
    const ViewActions actions = draw_view(cx, state);
    if (actions.mode) choose_mode(session, state, actions.mode->first, actions.mode->second);
    if (actions.open) open_glyph(session, *actions.open);
}

void side_section(app::Session& session, CrossViewState& state) {
    refresh(session, state);
    const model::Font& font = session.doc().font;
    SectionContext cx;
    cx.palette = &session.palette;
    cx.english = session.english;
    cx.crossed = font.cross != nullptr;
    if (cx.crossed) {
        cx.title = fmt::format("{} × {}", font.cross->a.info.family, font.cross->b.info.family);
        cx.advised_not_applied = advised_not_applied(state, font);
        cx.unmatched = state.unmatched;
    }
    const SectionActions actions = draw_section(cx, state.strain_threshold);
    if (actions.swap_above_threshold) swap_above_threshold(session, state);
}

namespace {

// The swap point's rule in the font, none before the first swap.
model::Rule* swap_rule(model::Font& font) {
    for (model::Rule& r : font.rules)
        if (r.name == morph::SWAP_RULE) return &r;
    return nullptr;
}

// One step for the whole gesture on the swap point field: the font as it was when the drag or
// the typing began, joining the history at the gesture's first change.
void apply_swap_point(app::Session& session, const OptionsActions& actions) {
    model::Font& font = session.doc().font;
    model::Rule* rule = swap_rule(font);
    const std::uint64_t field = actions.field;
    if (actions.field_active && session.undo_field != field) {
        session.hold_field_step(app::UndoEntry{app::FontSnapshot{std::make_unique<model::Font>(font)},
                                               std::string(lang::tr(session.english, "Point d’échange", "Swap point")),
                                               session.services.clock->now()});
        session.undo_field = field;
    }
    if (actions.swap_point && rule) {
        const double min = std::clamp(static_cast<double>(*actions.swap_point), 1.0, 99.0);
        if (rule->min != min) {
            rule->min = min;
            session.touch();
            // The held step joins the history at the gesture's first change (the field steps'
            // own comparison does not weigh the rules).
            if (session.pending_field && session.pending_field->document == session.doc().backup_id) {
                app::UndoEntry entry = std::move(session.pending_field->entry);
                session.pending_field.reset();
                session.push_undo(std::move(entry.label), std::move(entry.snapshot));
            }
        }
    }
    if (!actions.field_active) session.end_field_gesture(field);
}

}  // namespace

void options_bar(app::Session& session, CrossViewState& state) {
    refresh(session, state);
    model::Font& font = session.doc().font;
    OptionsContext cx;
    cx.palette = &session.palette;
    cx.english = session.english;
    cx.crossed = font.cross != nullptr;
    if (cx.crossed) {
        cx.counts = crossing_counts(state, font);
        if (const model::Rule* rule = swap_rule(font)) cx.swap_point = static_cast<float>(rule->min);
    }
    const OptionsActions actions = draw_options(cx, state);
    if (cx.crossed) apply_swap_point(session, actions);
}

}  // namespace quillery::ui::cross
