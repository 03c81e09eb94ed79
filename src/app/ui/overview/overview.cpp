// The font view on the session: the view drawn with what it needs and its actions applied
// (selection, opening, deleting, marks, the export flag, the list's metric fields), its top
// bar, its toolbar, and the `font` and `language` commands of interface scripts.
#include <algorithm>
#include <cstdio>
#include <set>
#include <memory>

#include <fmt/format.h>
#include <imgui.h>

#include "app/session/font_edit.h"
#include "app/session/session.h"
#include "app/lang/lang.h"
#include "app/tache/tache.h"
#include "app/ui/addglyphs/session.h"
#include "app/ui/common/common.h"
#include "app/ui/icons/icons.h"
#include "app/ui/fontview/fontview.h"
#include "app/ui/overview/overview.h"
#include "core/edit/edit.h"
#include "core/glyphdata/glyphdata.h"
#include "core/glyphdata/langues/langues.h"
#include "core/batch/batch.h"
#include "core/model/board.h"

namespace quillery::ui::fontview {

// With "add", the remaining words name a language whose glyphs are added to the font; with
// anything else, or no words, the coverage of each language is reported. Both answers go to
// stderr.
void language_command(app::Session& session, const std::vector<std::string>& words) {
    namespace langues = glyphdata::langues;
    const auto print_err = [](const std::string& text) { std::fwrite(text.data(), 1, text.size(), stderr); };
    std::string out;
    if (!words.empty() && words[0] == "add") {
        std::string name;
        // The name may hold several words: {"add", "a", "b"} looks up "a b".
        for (std::size_t i = 1; i < words.size(); ++i) name += (i > 1 ? " " : "") + words[i];
        const langues::Language* language = langues::language(name);
        if (!language) {
            print_err(fmt::format("language : langue inconnue « {} »\n", name));
            return;
        }
        const model::Font& font = session.doc().font;
        // The names are copied before the addition, so they stay valid when the glyph list grows.
        // `font` refers to the live font, and comparing it with this set afterwards shows what was
        // added.
        std::set<std::string> before;
        for (const model::Glyph& g : font.glyphs) before.insert(g.name);
        // The status and the undo step it leaves speak the interface's language.
        ui::addglyphs::add_language(session, *language);
        std::size_t added = 0;
        std::size_t composites = 0;
        for (const model::Glyph& g : font.glyphs) {
            if (before.contains(g.name)) continue;
            ++added;
            auto it = g.layers.find(session.doc().master_id);
            // A composite here is a new glyph with at least one component in the current master's
            // layer.
            if (it != g.layers.end() && !it->second.components.empty()) ++composites;
        }
        print_err(fmt::format("language add {} : {} glyphe(s) ajouté(s), dont {} composite(s)\n", language->key, added,
                              composites));
        return;
    }
    // The scripts' report is in French whatever the interface language.
    for (const langues::Coverage& c : langues::language_status(session.doc().font))
        out += "language " + batch::language_status_line(c.language->key, c.absent, c.undrawn, false) + "\n";
    print_err(out);
}

// Handles the forms "list", "sort", "cols" and "set". An unknown form, or "cols" or "set" with too
// few words, is ignored without a message.
void font_list_command(app::Session& session, const std::vector<std::string>& words) {
    if (words.empty()) return;
    ui::fontview::State& state = session.doc().fontview_state;
    const std::string& form = words[0];
    if (form == "list") {
        // "list" alone turns the list on, as does a second word other than "0" or "off".
        session.settings.font_list = words.size() < 2 || !(words[1] == "0" || words[1] == "off");
        state.list_edit.reset();
    } else if (form == "sort") {
        const auto column = words.size() > 1 ? settings::parse_list_column(words[1]) : std::nullopt;
        if (!column) {
            // Direction 2 means unsorted, so "sort" without a known column goes back to the font's
            // own order. Below, 1 stands for "desc" and 0 for the other direction.
            state.list_sort_direction = 2;
            return;
        }
        state.list_sort_column = *column;
        state.list_sort_direction = words.size() > 2 && words[2] == "desc" ? 1 : 0;
    } else if (form == "cols") {
        if (words.size() < 3) return;
        // Any word but "hide" shows the column.
        if (auto column = settings::parse_list_column(words[2])) session.settings.toggle_list_column(*column, words[1] != "hide");
    } else if (form == "set") {
        if (words.size() < 3) return;
        const auto glyph = session.doc().font.glyph_index(words[1]);
        const auto column = settings::parse_list_column(words[2]);
        if (!glyph || !column) return;
        std::string value;
        // The value is the rest of the line joined with single spaces, so a note may hold several
        // words. With nothing after the column it is empty.
        for (std::size_t i = 3; i < words.size(); ++i) value += (i > 3 ? " " : "") + words[i];
        // Anything but "0", "off" and "false" means true, an empty value included. The call goes
        // through `set_export`, so a glyph that belongs to a larger selection changes the whole
        // selection.
        if (*column == settings::ListColumn::Export) {
            ui::fontview::set_export(session, *glyph, !(value == "0" || value == "off" || value == "false"));
        } else {
            // Scripts take the same path as a field typed in the list, with the same parsing,
            // limits and undo steps.
            ui::fontview::metric_field(session, *glyph, *column, value);
        }
    }
}

namespace {

// The context borrows pointers into the session and its active document, so it is built anew for
// each use and not kept. `now` is the time at which it was built, while `clock` reads the time
// whenever it is called.
Context context_of(const Host& host) {
    app::Session& session = host.session;
    Context cx;
    cx.font = &session.doc().font;
    cx.master_id = session.doc().master_id;
    cx.revision = session.revision;
    cx.palette = &session.palette;
    cx.cell = session.settings.cell;
    cx.list = session.settings.font_list;
    cx.list_hidden = &session.settings.list_hidden;
    cx.meshes = &session.glyph_meshes;
    cx.ghost = host.ghost;
    cx.clock = [&session] { return session.services.clock->now(); };
    cx.add_glyphs_open = host.add_glyphs_open;
    cx.suggestions = &session.suggestions();
    cx.now = session.services.clock->now();
    cx.english = session.english;
    return cx;
}

}  // namespace

// The edit view receives names, not indices. When no index yields a name, the current view stays
// as it is.
void open_glyphs(app::Session& session, const std::vector<std::size_t>& indices) {
    std::vector<std::string> names = names_of(session.doc().font, indices);
    if (names.empty()) return;
    session.doc().edit_view.set_glyphs(std::move(names));
    session.doc().view = app::View::Edit;
}

void apply_menu(const Host& host, const MenuChoice& choice) {
    app::Session& session = host.session;
    State& state = session.doc().fontview_state;
    // A glyph outside the selection replaces it; one inside keeps it whole. With 3 and 5 selected,
    // the menu on 5 acts on both, and on 8 acts on 8 alone. This comes before the commands, since
    // opening, for one, reads the selection.
    if (!state.grid_selection.contains(choice.glyph)) state.grid_selection = {choice.glyph};
    if (choice.key == "open") {
        open_glyphs(session, {state.grid_selection.begin(), state.grid_selection.end()});
    } else if (choice.key == "dup") {
        host.fire("glyph.duplicate", {});
    } else if (choice.key == "alt") {
        host.fire("glyph.create_alternate", {});
    } else if (choice.key == "ghost") {
        host.fire("glyph.adopt_ghosts", {});
    } else if (choice.key == "comp") {
        host.fire("glyph.build_composite", {});
    } else if (choice.key == "del") {
        host.delete_glyphs();
    } else if (choice.key.starts_with('m')) {
        // Reached last, so the fixed keys are tried before the prefix; none of them begins with
        // "m".
        set_mark(session, mark_from_key(choice.key));
    }
}

// An empty `mark` removes the mark. The status line's text is saved first and handed back as the
// command's result, so marking brings no message of its own.
void set_mark(app::Session& session, std::optional<std::uint8_t> mark) {
    const std::vector<std::size_t> chosen = session.targets();
    const std::string kept = session.status;
    // Marking glyphs that already carry the mark changes nothing and leaves no step.
    session.run_font_command([&](app::FontEdit& edit) -> std::expected<std::string, std::string> {
        for (std::size_t i : chosen) {
            // The comparison reads through `edit.font()`, and only a glyph that really differs
            // reaches `edit.glyph`. An index past the end is skipped.
            if (i >= edit.font().glyphs.size() || edit.font().glyphs[i].mark == mark) continue;
            edit.glyph(i)->mark = mark;
        }
        return kept;
    });
}

// Applies to the whole selection when the glyph is part of one of at least two glyphs, otherwise
// to that glyph alone. Selected indices past the end of the font are left out.
void set_export(app::Session& session, std::size_t glyph, bool value) {
    model::Font& font = session.doc().font;
    if (glyph >= font.glyphs.size()) return;
    const State& state = session.doc().fontview_state;
    std::vector<std::size_t> targets;
    if (state.grid_selection.contains(glyph) && state.grid_selection.size() >= 2) {
        for (std::size_t i : state.grid_selection)
            if (i < font.glyphs.size()) targets.push_back(i);
    } else {
        targets = {glyph};
    }
    // Nothing happens when the targets all have the value already, which avoids an empty undo
    // step. In a mixed selection each glyph takes `value`; the flags are not inverted one by one.
    if (std::ranges::all_of(targets, [&](std::size_t i) { return font.glyphs[i].export_ == value; })) return;
    const std::string label =
        targets.size() == 1
            ? fmt::format("Export · {}", font.glyphs[targets.front()].name)
            : fmt::format("Export · {}\u00a0{}", targets.size(), lang::tr(session.english, "glyphes", "glyphs"));
    // The checkpoint comes before the change, so undo returns to the flags as they were.
    session.checkpoint_font(label);
    for (std::size_t i : targets) font.glyphs[i].export_ = value;
    session.touch();
}

// Edits a note or one of the three metrics from typed text; other columns are ignored. Each early
// return below leaves the font unchanged and creates no undo step.
void metric_field(app::Session& session, std::size_t glyph_index, ListColumn column, std::string_view text) {
    model::Font& font = session.doc().font;
    if (glyph_index >= font.glyphs.size()) return;
    model::Glyph& glyph = font.glyphs[glyph_index];
    if (column == ListColumn::Note) {
        const std::string note(trim_white(text));
        // Compared after trimming, so adding spaces around an unchanged note is not an edit.
        if (note == glyph.note) return;
        session.checkpoint_font(fmt::format("Note · {}", glyph.name));
        font.glyphs[glyph_index].note = note;
        session.touch();
        return;
    }
    if (column != ListColumn::Width && column != ListColumn::Lsb && column != ListColumn::Rsb) return;
    const auto value = parse_metric(session.english, column, text);
    if (!value) {
        // The parser's error goes to the status line and the old value stays.
        session.status = value.error();
        return;
    }
    const std::string master = session.doc().master_id;
    auto it = glyph.layers.find(master);
    // A glyph without a layer for the current master has nothing to edit.
    if (it == glyph.layers.end()) return;
    const model::Layer& layer = it->second;
    const std::optional<std::string>& key =
        column == ListColumn::Width ? layer.width_key : column == ListColumn::Lsb ? layer.lsb_key : layer.rsb_key;
    // A keyed value is refused before any change, and the status line says where the key can be
    // removed.
    if (key) {
        session.status = lang::tr(session.english,
                                  "Cette valeur suit une clé de métrique\u00a0: retirez la clé dans le panneau "
                                  "Métriques pour la modifier.",
                                  "This value follows a metric key: remove the key in the Metrics panel to edit it.");
        return;
    }
    // The edit is made on a copy, so a refused or ineffective value leaves the real layer
    // untouched, and the checkpoint can wait until the change is accepted.
    model::Layer copy = layer;
    if (column == ListColumn::Width) {
        // Differences under half a unit are treated as no change: with a width of 600, typing
        // 600.3 does nothing and 600.5 is applied.
        if (std::abs(*value - layer.width) < 0.5) return;
        copy.width = *value;
    } else if (column == ListColumn::Lsb) {
        edit::set_lsb(font, copy, master, *value, session.settings.backdrop_follows);
    } else {
        edit::set_rsb(font, copy, master, *value);
    }
    // Checked for sidebearing edits too, which is why the message speaks of the width even then.
    // Both ends are allowed: 65535 passes and 65536 does not.
    if (copy.width < 0.0 || copy.width > 65535.0) {
        session.status = range_message(session.english, ListColumn::Width, 0, 65535);
        return;
    }
    // The outlines are compared as well, because a sidebearing edit can move contours or
    // components while the width stays the same.
    if (std::abs(copy.width - layer.width) < 0.5 && copy.contours == layer.contours && copy.components == layer.components)
        return;
    session.checkpoint_layer(glyph_index, master, std::string(metric_label(session.english, column)));
    // Replaces the layer that `layer` and `key` refer to, so neither should be read as the old
    // value after this line.
    font.glyphs[glyph_index].layers.insert_or_assign(master, std::move(copy));
    session.touch();
}

namespace {

// The sidebearing task while the list is sorted by a sidebearing: polled, started for the
// glyphs the cache lacks, its progress row shown. True while it runs (the list keeps its
// visible order until the values are in).
bool measuring(const Host& host) {
    app::Session& session = host.session;
    // The task lives in the host, so it survives from one frame to the next.
    std::optional<MeasureTask>& measure_task = host.measure_task;
    // The active document, whose id the task carries.
    const std::uint64_t document = session.doc().backup_id;
    State& state = session.doc().fontview_state;
    const bool wanted = session.settings.font_list && state.list_sort_direction != 2 &&
                        (state.list_sort_column == ListColumn::Lsb || state.list_sort_column == ListColumn::Rsb);
    // Leaves a running task where it is. If the sort comes back, the task is polled again and its
    // result is checked before use.
    if (!wanted) return false;
    const model::Font& font = session.doc().font;
    const std::string& master = session.doc().master_id;
    // The upkeep comes before results are stored and before missing glyphs are sought, so both
    // steps work on a cache brought in line with this font, master and revision.
    sidebearing_cache_upkeep(state.sidebearing_cache, font, master, session.revision);
    if (measure_task) {
        // Asks for another frame while a task exists; otherwise nothing might poll it until the
        // user moved.
        host.repaint = true;
        auto poll = measure_task->tache.poll();
        if (poll.state == tache::TacheState::Done) {
            const MeasureTask task = std::move(*measure_task);
            measure_task.reset();
            // A result is kept only if the revision, the document and the master are those it was
            // computed for. An edit made meanwhile discards it, and the code below starts a new
            // task.
            if (task.tache.revision == session.revision && task.tache.document == document && task.master == master)
                store_measures(state.sidebearing_cache, std::move(*poll.value));
        } else if (poll.state != tache::TacheState::Pending) {
            measure_task.reset();
            // After a failure the sort is switched off. Left on, the missing values would start
            // the same task again on the next frame.
            state.list_sort_direction = 2;
            return false;
        }
    }
    // Only the glyphs that pass the filter and the search are measured, less those already in the
    // cache.
    const Search search = prepare_search(state.glyph_search);
    const auto todo = unmeasured(state.sidebearing_cache,
                                 visible_glyphs(font, master, state.glyph_filter, state.glyph_filter_arg, search));
    if (!todo.empty()) {
        // A task for the same state is left to finish even if the filter has changed since. Glyphs
        // it did not cover are picked up by a new task afterwards.
        const bool current = measure_task && measure_task->tache.revision == session.revision &&
                             measure_task->tache.document == document && measure_task->master == master;
        if (!current) {
            // A stale task is cancelled before its replacement starts, so it does not go on
            // computing values that would be thrown away.
            if (measure_task) measure_task->tache.cancel();
            measure_task.reset();
            // The job holds its own copy of the font and of the master's id, so later edits in the
            // session do not reach the data it reads.
            auto copy = std::make_shared<model::Font>(font);
            std::string id = master;
            auto job = [copy, todo, id](progress::Progress& progress)
                -> std::expected<std::vector<MeasureResult>, std::string> {
                return measure_glyphs(*copy, todo, id, progress, measure_workers());
            };
            measure_task = MeasureTask{
                tache::Tache<std::vector<MeasureResult>>::spawn(session.english, lang::tr(session.english, "Calcul des approches",
                                                                                          "Measuring sidebearings"),
                                                                 session.revision, document, std::move(job)),
                master};
            // Needed here as well, since the request above was skipped if no task existed then.
            host.repaint = true;
        }
    }
    if (!measure_task) return false;
    const auto& t = measure_task->tache;
    if (tache::progress_ui(session.english, session.palette, t.label, *t.progress, t.started, 10.f)) {
        // The user stopped the task from its progress row. The sort is dropped too, or the task
        // would start again on the next frame.
        measure_task->tache.cancel();
        measure_task.reset();
        state.list_sort_direction = 2;
        return false;
    }
    return true;
}

}  // namespace

void show(const Host& host) {
    app::Session& session = host.session;
    Context cx = context_of(host);
    State& state = session.doc().fontview_state;
    // Runs before `draw`, because it can switch the sort off and decides whether the list holds
    // its order in this frame.
    cx.hold_order = measuring(host);
    // Drawing only gathers what the user asked for; the changes to the font are made below, once
    // the view has finished reading it.
    const Actions actions = draw(cx, state);
    if (actions.repaint) host.repaint = true;
    if (actions.clear_filter) state.glyph_filter = 0;
    if (actions.show_add_glyphs) host.add_glyphs_open = true;
    if (!actions.add_entries.empty()) {
        std::vector<glyphdata::RequestEntry> entries;
        for (const auto& [name, code] : actions.add_entries) entries.push_back({name, code});
        addglyphs::add_glyphs(session, entries);
    }
    if (actions.commit) metric_field(session, actions.commit->glyph, actions.commit->column, actions.commit->text);
    // The bound is checked here as well as in `set_export`, because the current flag is read to
    // work out its opposite.
    if (actions.export_toggle && *actions.export_toggle < session.doc().font.glyphs.size())
        set_export(session, *actions.export_toggle, !session.doc().font.glyphs[*actions.export_toggle].export_);
    if (!actions.open.empty()) open_glyphs(session, actions.open);
    if (actions.menu) apply_menu(host, *actions.menu);
    if (actions.hide_suggestions) state.suggestions_hidden = true;
    if (actions.suggestion) {
        // The lists the card showed are the ones its command receives: the commands of the
        // table take the same proposals.
        switch (*actions.suggestion) {
            case SuggestionKind::Composable: host.fire("glyph.accented_letters", {}); break;
            case SuggestionKind::Waiting: host.add_charset_glyphs(session.suggestions().marks); break;
            case SuggestionKind::Alternates: host.fire("glyph.doubled_alternates", {}); break;
            case SuggestionKind::Ligatures: host.fire("glyph.usual_ligatures", {}); break;
        }
    }
    // Comes last, since the actions above carry glyph indices that a deletion could shift. The
    // focus is cleared for the same reason: its index may name another glyph or none.
    if (actions.delete_selection) {
        host.delete_glyphs();
        session.doc().fontview_state.focused_glyph.reset();
    }
}

// The buttons act through the host: the first raises the flag that opens the window for adding
// glyphs, the others fire commands by id.
void toolbar(const Host& host) {
    const theme::Palette& palette = host.session.palette;
    const bool english = host.session.english;
    const std::string tip = fmt::format("{} ({})", lang::tr(english, "Ajouter des glyphes", "Add glyphs"),
                                        common::mac_shortcut("Ctrl+Shift+G"));
    if (common::icon_toggle(palette, icons::Icon::Plus, false, tip, 30.f).clicked) host.add_glyphs_open = true;
    const std::string adopt = fmt::format("{} ({})", lang::tr(english, "Adopter les fantômes de la sélection",
                                                              "Adopt the ghosts of the selection"),
                                          common::mac_shortcut("Ctrl+Shift+A"));
    if (common::icon_toggle(palette, icons::Icon::Ghost, false, adopt, 30.f).clicked) host.fire("glyph.adopt_ghosts", {});
    const char* specimen = lang::tr(english, "Importer un spécimen scanné…", "Import a scanned specimen…");
    if (common::icon_toggle(palette, icons::Icon::Picture, false, specimen, 30.f).clicked)
        host.fire("file.specimen", {});
}

void top_bar(const Host& host) {
    app::Session& session = host.session;
    const Context cx = context_of(host);
    // Calls the overload that draws the bar from the context and the view's state; the choices it
    // returns are applied below.
    const TopBarActions actions = top_bar(cx, session.doc().fontview_state);
    State& state = session.doc().fontview_state;
    if (actions.list) {
        session.settings.font_list = *actions.list;
        // A field being edited in the list is dropped when the display changes.
        state.list_edit.reset();
        session.save_settings();
    }
    if (actions.cell) session.settings.cell = *actions.cell;
    if (actions.column_toggle) session.settings.toggle_list_column(actions.column_toggle->first, actions.column_toggle->second);
    // The selection is copied into a list of indices, so `open_glyphs` does not depend on the
    // state it came from.
    if (actions.open) open_glyphs(session, {state.grid_selection.begin(), state.grid_selection.end()});
    if (actions.remove) host.delete_glyphs();
    if (actions.add_glyphs) host.add_glyphs_open = true;
}

}  // namespace quillery::ui::fontview
