// The Crossing view on the application: its entries kept in step with the crossing record, the
// mode switches as whole-font steps, and the frames of the view and its inspector section.
#include "app/app/cross.h"
#include "app/app/font_edit.h"
#include "app/app/inspector.h"

#include <algorithm>
#include <memory>
#include <tuple>

#include <fmt/format.h>
#include <imgui.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/plantage/plantage.h"
#include "core/morph/morph.h"

namespace quillery::ui::cross {

using lang::tr;

namespace {

// The status note of a glyph a mode switch left alone: a glyph of the designer's carries the
// name the crossing would give the swapped shape.
std::string foreign_note(const std::vector<std::string>& names) {
    // The names are joined with a comma and a space, so "A" and "B" give "A, B", and that list
    // closes the sentence in the interface's language.
    std::string joined;
    for (const std::string& n : names) joined += (joined.empty() ? "" : ", ") + n;
    return fmt::format("{} {}", tr("Laissé(s) en transformation, un glyphe du même nom en « .morph » existe déjà :",
                                   "Left in morph mode, a glyph of the same name with “.morph” already exists:"),
                       joined);
}

// Runs the switches as one whole-font step kept only when the font changed, then brings the
// glyph editor's edit line in line with the glyph set.
void switch_modes(app::App& app, const std::vector<std::pair<const CrossEntry*, bool>>& switches) {
    // Filled inside the command below and read again after it, so it has to live outside the
    // lambda that captures it by reference.
    std::vector<std::string> skipped;
    // The status as it stood before the command. It is handed back as the command's message when
    // no glyph was skipped, so a plain switch brings no new text of its own.
    const std::string kept = app.status;
    app.run_font_command([&](app::FontEdit& edit) -> std::expected<std::string, std::string> {
        model::Font& font = edit.whole();
        for (const auto& [entry, swap] : switches) {
            // A refused glyph only has its name noted. The loop goes on, so one name clash does
            // not stop the other switches of the same step.
            if (morph::apply_mode(font, entry->name, *entry->alternatives, swap) == morph::ModeNote::ForeignCompanion)
                skipped.push_back(entry->name);
        }
        if (!skipped.empty()) return foreign_note(skipped);
        return kept;
    });
    // Set once more after the command, so that the note about skipped glyphs is the status that
    // remains, whatever the command did with the message returned to it.
    if (!skipped.empty()) app.status = foreign_note(skipped);
    // This comes after the command because apply_mode works on the glyph set, and the edit line
    // must be matched against the set as it finally stands.
    app.doc().edit_view.sync_with_font(app.doc().font);
}

}  // namespace

// Called at the start of each frame function here. The built_from test keeps it cheap: entries are
// rebuilt only when they come from another record. Without a record it returns at once and leaves
// the entries as they were.
void refresh(app::App& app) {
    const auto& record = app.doc().font.cross;
    if (!record || built_from(app.cross_view, record)) return;
    rebuild(app.cross_view, record);
}

// Column 0 asks for the morph and column 1 for the swap. A higher column or an index past the
// entries is ignored. Asking for the mode the glyph already has returns before an action is
// recorded or a step started.
void choose_mode(app::App& app, std::size_t entry, std::uint8_t column) {
    CrossViewState& state = app.cross_view;
    if (entry >= state.entries.size() || column > 1) return;
    // A reference into the entries, whose address is passed on to switch_modes. The entries must
    // therefore not be rebuilt until that call has returned.
    const CrossEntry& e = state.entries[entry];
    const bool swap = column == 1;
    if (morph::is_swapped(app.doc().font, e.name) == swap) return;
    plantage::set_last_action(fmt::format("{} {}", swap ? tr("Échanger", "Swap") : tr("Transformer", "Morph"), e.name));
    switch_modes(app, {{&e, swap}});
}

// Counts one direction only: glyphs whose strain advises a swap and that are still morphed. With
// three advised and one of them already swapped, the result is 2. Swapped glyphs that no longer
// need it are not counted, although swap_above_threshold turns them back.
std::size_t advised_not_applied(const CrossViewState& state, const model::Font& font) {
    const auto swapped = swapped_map(state, font);
    std::size_t n = 0;
    // The lookup uses at(), which throws for an absent name, so swapped_map has to hold every
    // entry's name.
    for (const CrossEntry& e : state.entries)
        if (morph::advised(*e.alternatives, state.strain_threshold) && !swapped.at(e.name)) ++n;
    return n;
}

// Works in both directions, so that each glyph ends up in the mode the threshold advises, save
// those switch_modes has to skip.
void swap_above_threshold(app::App& app) {
    const CrossViewState& state = app.cross_view;
    const auto swapped = swapped_map(state, app.doc().font);
    std::vector<std::pair<const CrossEntry*, bool>> switches;
    // Only differences are collected. An advised glyph that is morphed gives (entry, true), a
    // swapped glyph no longer advised gives (entry, false), and a glyph already in its advised
    // mode gives nothing.
    for (const CrossEntry& e : state.entries) {
        const bool advice = morph::advised(*e.alternatives, state.strain_threshold);
        if (swapped.at(e.name) != advice) switches.emplace_back(&e, advice);
    }
    // With nothing to switch, it stops before an action is recorded or a font step begins.
    if (switches.empty()) return;
    plantage::set_last_action(tr("Échanger au-delà du seuil", "Swap above threshold"));
    switch_modes(app, switches);
}

// A name the font does not hold leaves both the edit line and the current view alone. Otherwise
// the edit line is replaced by this single glyph.
void open_glyph(app::App& app, const std::string& name) {
    if (!app.doc().font.glyph_index(name)) return;
    app.doc().edit_view.set_glyphs({name});
    app.doc().view = app::View::Edit;
}

// Collects what the view needs, draws it, then applies what the user asked. The changes wait until
// after drawing because the context points at the font and at locals computed from it.
void view(app::App& app) {
    refresh(app);
    CrossViewState& state = app.cross_view;
    const model::Font& font = app.doc().font;
    ViewContext cx;
    cx.palette = &app.palette;
    cx.font = &font;
    cx.crossed = font.cross != nullptr;
    cx.swap_point = morph::swap_point(font);
    // Runs before the threshold is copied into the context below, so the rows and the drawing both
    // use the value that holds after this call.
    follow_swap_point(state, cx.swap_point);
    const auto swapped = swapped_map(state, font);
    cx.swapped = &swapped;
    cx.threshold = state.strain_threshold;
    // Holds positions in state.entries, not positions on screen. A mode action comes back as such
    // an index and goes straight to choose_mode.
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < state.entries.size(); ++i)
        if (passes_filter(state, swapped, cx.threshold, i)) rows.push_back(i);
    cx.rows = &rows;
    // The first master gives the vertical metrics. A font without masters leaves the context's own
    // defaults in place.
    if (!font.masters.empty()) {
        cx.ascender = font.masters.front().ascender;
        cx.descender = font.masters.front().descender;
    }
    const ViewActions actions = draw_view(cx, state);
    if (actions.mode) choose_mode(app, actions.mode->first, actions.mode->second);
    if (actions.open) open_glyph(app, *actions.open);
}

// The section's button is acted on only after the framed block has closed, so the font does not
// change in the middle of drawing.
void side_section(app::App& app) {
    refresh(app);
    const model::Font& font = app.doc().font;
    SectionContext cx;
    cx.palette = &app.palette;
    cx.crossed = font.cross != nullptr;
    // The record is dereferenced for the family names, so this part is skipped when the font has
    // none.
    if (cx.crossed) {
        cx.title = fmt::format("{} × {}", font.cross->a.info.family, font.cross->b.info.family);
        cx.advised_not_applied = advised_not_applied(app.cross_view, font);
        cx.unmatched = app.cross_view.unmatched;
    }
    SectionActions actions;
    side::framed(10.f, 8.f, 8.f, [&] {
        ImGui::PushTextWrapPos(0.f);
        actions = crossing_section(cx, app.cross_view.strain_threshold);
        ImGui::PopTextWrapPos();
    });
    if (actions.swap_above_threshold) swap_above_threshold(app);
}

// Swapped glyphs are counted over the map by name, while the glyphs to check are counted over the
// entries against the current threshold. One glyph can be in both counts.
CrossCounts crossing_counts(const CrossViewState& state, const model::Font& font) {
    CrossCounts c;
    c.total = state.entries.size();
    c.unmatched = state.unmatched;
    for (const auto& [name, swapped] : swapped_map(state, font))
        if (swapped) ++c.swapped;
    for (const CrossEntry& e : state.entries)
        if (to_check(*e.alternatives, state.strain_threshold)) ++c.to_check;
    return c;
}

// For counts of 120, 8 and 3 the English text reads "120 glyphs · 8 swapped · 3 without
// counterpart".
std::string crossing_summary(const CrossCounts& counts) {
    return fmt::format("{} {} · {} {} · {} {}", counts.total, tr("glyphes", "glyphs"), counts.swapped,
                       tr("échangés", "swapped"), counts.unmatched, tr("sans équivalent", "without counterpart"));
}

void options_bar(app::App& app) {
    refresh(app);
    const theme::Palette& p = app.palette;
    CrossViewState& state = app.cross_view;
    // Not const, because the slider writes the rule's minimum straight into the document's font
    // rather than through a font command.
    model::Font& font = app.doc().font;
    if (!font.cross) {
        common::row_tinted_label(p, tr("Fichier › Croiser avec une autre fonte…", "File › Cross with another font…"));
        return;
    }
    // Taken once, before the chips, so their figures agree with each other and with the summary.
    // Morphed is the remainder: 120 entries with 8 swapped show 112.
    const CrossCounts counts = crossing_counts(state, font);
    const std::tuple<CrossFilter, const char*, const char*, std::size_t> chips[] = {
        {CrossFilter::All, "Tous", "All", counts.total},
        {CrossFilter::Morphed, "Transformés", "Morphed", counts.total - counts.swapped},
        {CrossFilter::Swapped, "Échangés", "Swapped", counts.swapped},
        {CrossFilter::ToCheck, "À vérifier", "To check", counts.to_check},
    };
    bool first = true;
    for (const auto& [filter, fr, en, n] : chips) {
        if (!first) ImGui::SameLine(0.f, 4.f);
        first = false;
        if (common::chip(p, fmt::format("{} {}", tr(fr, en), n), state.filter == filter).clicked) state.filter = filter;
    }
    ImGui::SameLine();
    common::divider(p);
    ImGui::SameLine();
    const char* swap_label = tr("Point d’échange", "Swap point");
    common::row_tinted_label(p, swap_label);
    ImGui::SameLine();
    // Stays null when the font has no swap rule. The slider then shows 50, and a change to it is
    // dropped below because there is nothing to write to.
    model::Rule* rule = nullptr;
    for (model::Rule& r : font.rules)
        if (r.name == morph::SWAP_RULE) {
            rule = &r;
            break;
        }
    float value = rule ? static_cast<float>(rule->min) : 50.f;
    // The swap point has no effect while no glyph is swapped, so the slider is greyed out.
    // EndDisabled must follow on every path.
    ImGui::BeginDisabled(counts.swapped == 0);
    ImGui::SetNextItemWidth(140.f);
    const bool changed = ImGui::SliderFloat("##cross-swap-point", &value, 5.f, 95.f, "%.0f");
    common::record_last_item(common::Role::TextField, swap_label, true, true, true);
    // The identifier and the active state belong to the last item submitted, so they are read
    // before another widget is drawn.
    const ImGuiID field = ImGui::GetItemID();
    const bool active = ImGui::IsItemActive();
    ImGui::EndDisabled();
    // One step for the whole gesture: the font as it was when the drag or the typing began.
    if (active && app.undo_field != field) {
        // This copy is made before the rule is written below, so it holds the old minimum even if
        // the value already moves in the gesture's first frame.
        app.hold_field_step(app::UndoEntry{app::FontSnapshot{std::make_unique<model::Font>(font)},
                                           std::string(swap_label), app.services.clock->now()});
        // Marks the gesture as held. Later frames of the same drag find the same field here and do
        // not copy the font again.
        app.undo_field = field;
    }
    if (changed && rule) {
        // The slider's range is 5 to 95, but a value typed into it can go beyond that. This clamp
        // is the real limit: 0 becomes 1 and 120 becomes 99.
        const double min = std::clamp(static_cast<double>(value), 1.0, 99.0);
        // An unchanged value neither marks the document as modified nor uses up the held step.
        if (rule->min != min) {
            rule->min = min;
            app.touch();
            // The held step joins the history at the gesture's first change (the field steps'
            // own comparison does not weigh the rules).
            if (app.pending_field && app.pending_field->document == app.doc().backup_id) {
                // The entry is moved out and the pending slot emptied before the push, so the
                // gesture adds one step to the history. Later changes in the same drag find no
                // pending step and only update the rule.
                app::UndoEntry entry = std::move(app.pending_field->entry);
                app.pending_field.reset();
                app.push_undo(std::move(entry.label), std::move(entry.snapshot));
            }
        }
    }
    if (!active) app.end_field_gesture(field);
    ImGui::SameLine(0.f, 12.f);
    // The child is opened only with a positive width, since ImGui reads zero or a negative size as
    // "fill the rest" instead of "no room".
    if (const float room = ImGui::GetContentRegionAvail().x; room > 0.f) {
        ImGui::BeginChild("##cross-summary", ImVec2(room, theme::interact_height), false,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
        // Centres the text vertically: a bar of 24 and a line of 14 put it 5 from the top.
        ImGui::SetCursorPosY((theme::interact_height - ImGui::GetTextLineHeight()) / 2.f);
        common::mono_label(p, crossing_summary(counts));
        ImGui::EndChild();
    }
}

}  // namespace quillery::ui::cross
