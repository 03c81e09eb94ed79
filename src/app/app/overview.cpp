// The font view's commands: the view drawn with what it needs from the application and
// its actions applied (selection, opening, deleting, marks, the export flag, the list's
// metric fields), its top bar, and the `font` command of interface scripts.
#include <algorithm>
#include <cstdio>
#include <set>
#include <memory>

#include <fmt/format.h>
#include <imgui.h>

#include "app/app/app.h"
#include "app/session/font_edit.h"
#include "app/app/ghosts.h"
#include "app/app/glyphset.h"
#include "core/compile/compile.h"
#include "app/app/panels.h"
#include "app/ui/specimen/host.h"
#include "app/lang/lang.h"
#include "app/tache/tache.h"
#include "app/ui/common/common.h"
#include "app/ui/icons/icons.h"
#include "app/ui/fontview/fontview.h"
#include "app/ui/welcome/welcome.h"
#include "core/demo/demo.h"
#include "core/edit/edit.h"
#include "core/glyphdata/glyphdata.h"
#include "core/glyphdata/langues/langues.h"
#include "core/batch/batch.h"

namespace quillery::app {

// Holds one computed set and rebuilds it when the document, the master or the revision differs
// from the cached key. The returned reference points into that cache, so a later call after an
// edit can replace what it refers to: copy whatever has to survive a command.
const ui::fontview::GlyphSuggestions& suggestions(App& app) {
    const Document& d = app.doc();
    // The document takes part in the key: two documents can share a master id and revision.
    if (!app.suggestion_cache || app.suggestion_cache->document != d.backup_id || app.suggestion_cache->master != d.master_id ||
        app.suggestion_cache->revision != app.revision)
        app.suggestion_cache = App::SuggestionCache{d.backup_id, d.master_id, app.revision,
                                           ui::fontview::compute_suggestions(d.font, d.master_id)};
    return app.suggestion_cache->value;
}

// `add` followed by a language name adds that language's glyphs; any other words, or none, print
// one coverage line per language. All output goes to stderr.
void language_command(app::Session& session, const std::vector<std::string>& words) {
    namespace langues = glyphdata::langues;
    // The scripts' report is in French whatever the interface language.
    const lang::LanguageGuard french(false);
    const auto print_err = [](const std::string& text) { std::fwrite(text.data(), 1, text.size(), stderr); };
    std::string out;
    if (!words.empty() && words[0] == "add") {
        std::string name;
        // The command line was split at spaces, so the name is put back together: "add", "Upper",
        // "Sorbian" looks up "Upper Sorbian".
        for (std::size_t i = 1; i < words.size(); ++i) name += (i > 1 ? " " : "") + words[i];
        const langues::Language* language = langues::language(name);
        if (!language) {
            print_err(fmt::format("language : langue inconnue « {} »\n", name));
            return;
        }
        const model::Font& font = session.doc().font;
        // The names are copied before the addition, because `font` is a reference and shows the
        // new glyphs afterwards. Whatever name is missing from this set was added by the command.
        std::set<std::string> before;
        for (const model::Glyph& g : font.glyphs) before.insert(g.name);
        {
            // The status and the undo step it leaves speak the interface's language.
            const lang::LanguageGuard interface(session.english);
            ui::addglyphs::add_language(session, *language);
        }
        std::size_t added = 0;
        std::size_t composites = 0;
        for (const model::Glyph& g : font.glyphs) {
            if (before.contains(g.name)) continue;
            ++added;
            // A new glyph counts as composite when its layer in the current master has components;
            // other masters are not looked at.
            auto it = g.layers.find(session.doc().master_id);
            if (it != g.layers.end() && !it->second.components.empty()) ++composites;
        }
        print_err(fmt::format("language add {} : {} glyphe(s) ajouté(s), dont {} composite(s)\n", language->key, added,
                              composites));
        return;
    }
    for (const langues::Coverage& c : langues::language_status(session.doc().font))
        out += "language " + batch::language_status_line(c.language->key, c.absent, c.undrawn) + "\n";
    print_err(out);
}

// Handles the forms `list`, `sort`, `cols` and `set`. An unknown form, or `cols` and `set` with
// too few words, changes nothing.
void font_list_command(app::Session& session, const std::vector<std::string>& words) {
    if (words.empty()) return;
    ui::fontview::State& state = session.doc().fontview_state;
    const std::string& form = words[0];
    if (form == "list") {
        // `list` alone turns the list on, as does any second word other than "0" or "off". A cell
        // being edited is abandoned in either case.
        session.settings.font_list = words.size() < 2 || !(words[1] == "0" || words[1] == "off");
        state.list_edit.reset();
    } else if (form == "sort") {
        const auto column = words.size() > 1 ? settings::parse_list_column(words[1]) : std::nullopt;
        // A missing or unknown column is how a script turns sorting off. The direction is 0 for
        // ascending, 1 for descending and 2 for no sort, and the previous column is left in place.
        if (!column) {
            state.list_sort_direction = 2;
            return;
        }
        state.list_sort_column = *column;
        state.list_sort_direction = words.size() > 2 && words[2] == "desc" ? 1 : 0;
    } else if (form == "cols") {
        if (words.size() < 3) return;
        // Only the word "hide" hides the column; any other word in its place shows it.
        if (auto column = settings::parse_list_column(words[2])) session.settings.toggle_list_column(*column, words[1] != "hide");
    } else if (form == "set") {
        if (words.size() < 3) return;
        const auto glyph = session.doc().font.glyph_index(words[1]);
        const auto column = settings::parse_list_column(words[2]);
        if (!glyph || !column) return;
        std::string value;
        // The value is everything from the fourth word on, joined by single spaces, so a note can
        // hold several words. With no value given, a note is emptied and the export flag is turned
        // on, since only "0", "off" and "false" turn it off.
        for (std::size_t i = 3; i < words.size(); ++i) value += (i > 3 ? " " : "") + words[i];
        if (*column == settings::ListColumn::Export) {
            ui::fontview::set_export(session, *glyph, !(value == "0" || value == "off" || value == "false"));
        } else {
            ui::fontview::metric_field(session, *glyph, *column, value);
        }
    }
}

}  // namespace quillery::app

namespace quillery::ui::fontview {

namespace {

// Gathers what drawing needs, mostly as pointers into the application and the active document. It
// is built afresh for each draw, and must not be kept across a change of document. Filling in the
// suggestions can recompute them.
Context context_of(app::App& app) {
    Context cx;
    cx.font = &app.doc().font;
    cx.master_id = app.doc().master_id;
    cx.revision = app.revision;
    cx.palette = &app.palette;
    cx.cell = app.settings.cell;
    cx.list = app.settings.font_list;
    cx.list_hidden = &app.settings.list_hidden;
    cx.meshes = &app.glyph_meshes;
    cx.ghost = [&app](std::size_t glyph, ui::draw::GlyphMeshCache& meshes, Clock::time_point now) {
        return app::ghost_within(app, glyph, meshes, now);
    };
    cx.clock = [&app] { return app.services.clock->now(); };
    cx.add_glyphs_open = app.add_glyphs.open;
    cx.suggestions = &app::suggestions(app);
    cx.now = app.services.clock->now();
    return cx;
}

}  // namespace

// The edit view receives glyph names, not indices. When no index yields a name, both the view and
// its glyphs stay as they were.
void open_glyphs(app::Session& session, const std::vector<std::size_t>& indices) {
    std::vector<std::string> names = names_of(session.doc().font, indices);
    if (names.empty()) return;
    session.doc().edit_view.set_glyphs(std::move(names));
    session.doc().view = app::View::Edit;
}

void apply_menu(app::Session& session, const MenuChoice& choice) {
    State& state = session.doc().fontview_state;
    // A menu opened on a glyph outside the selection acts on that glyph alone: with 2 and 3
    // selected, a choice on 7 makes the selection 7, whereas a choice on 3 keeps both. This must
    // come first, as the commands below work from the selection.
    if (!state.grid_selection.contains(choice.glyph)) state.grid_selection = {choice.glyph};
    if (choice.key == "open") {
        open_glyphs(session, {state.grid_selection.begin(), state.grid_selection.end()});
    } else if (choice.key == "dup") {
        app::duplicate_glyphs(session);
    } else if (choice.key == "alt") {
        app::create_alternates_for_targets(session);
    } else if (choice.key == "ghost") {
        app::adopt_ghosts(session);
    } else if (choice.key == "comp") {
        app::build_composites(session, false);
    } else if (choice.key == "del") {
        // The mark test comes last and takes any key starting with 'm', so another command whose
        // key starts with that letter has to be tested before it.
        app::delete_glyphs(session);
    } else if (choice.key.starts_with('m')) {
        set_mark(session, mark_from_key(choice.key));
    }
}

// An empty `mark` removes the colour mark from the targets. The status read beforehand is returned
// as the command's message, so that marking leaves no announcement of its own.
void set_mark(app::Session& session, std::optional<std::uint8_t> mark) {
    const std::vector<std::size_t> chosen = session.targets();
    const std::string kept = session.status;
    // Marking glyphs that already carry the mark changes nothing and leaves no step.
    session.run_font_command([&](app::FontEdit& edit) -> std::expected<std::string, std::string> {
        for (std::size_t i : chosen) {
            // The comparison reads through `edit.font()`; only a glyph that really changes is
            // requested for writing with `edit.glyph()`. Indices past the last glyph are skipped.
            if (i >= edit.font().glyphs.size() || edit.font().glyphs[i].mark == mark) continue;
            edit.glyph(i)->mark = mark;
        }
        return kept;
    });
}

// Sets the flag on the whole selection when `glyph` belongs to a selection of two or more,
// otherwise on `glyph` alone. With 2, 3 and 5 selected, a change on 3 reaches all three, and a
// change on 8 reaches only 8.
void set_export(app::Session& session, std::size_t glyph, bool value) {
    model::Font& font = session.doc().font;
    if (glyph >= font.glyphs.size()) return;
    const State& state = session.doc().fontview_state;
    std::vector<std::size_t> targets;
    if (state.grid_selection.contains(glyph) && state.grid_selection.size() >= 2) {
        // Later lines index the font with these values unchecked, so stale indices are dropped
        // here. `glyph` itself was checked above, which guarantees at least one target.
        for (std::size_t i : state.grid_selection)
            if (i < font.glyphs.size()) targets.push_back(i);
    } else {
        targets = {glyph};
    }
    // When every target already has the value, no undo step is recorded.
    if (std::ranges::all_of(targets, [&](std::size_t i) { return font.glyphs[i].export_ == value; })) return;
    const std::string label =
        targets.size() == 1 ? fmt::format("Export · {}", font.glyphs[targets.front()].name)
                            : fmt::format("Export · {}\u00a0{}", targets.size(), lang::tr("glyphes", "glyphs"));
    // The checkpoint precedes the change so that the undo step holds the old flags.
    session.checkpoint_font(label);
    for (std::size_t i : targets) font.glyphs[i].export_ = value;
    session.touch();
}

// Applies the text typed in a list cell. A note belongs to the glyph; width and sidebearings
// belong to its layer in the current master. Refused values leave the font untouched and explain
// themselves in the status, and a value that changes nothing leaves no undo step.
void metric_field(app::Session& session, std::size_t glyph_index, ListColumn column, std::string_view text) {
    model::Font& font = session.doc().font;
    if (glyph_index >= font.glyphs.size()) return;
    model::Glyph& glyph = font.glyphs[glyph_index];
    if (column == ListColumn::Note) {
        // Trimming comes before the comparison, so adding only surrounding spaces is no change.
        const std::string note(trim_white(text));
        if (note == glyph.note) return;
        session.checkpoint_font(fmt::format("Note · {}", glyph.name));
        font.glyphs[glyph_index].note = note;
        session.touch();
        return;
    }
    if (column != ListColumn::Width && column != ListColumn::Lsb && column != ListColumn::Rsb) return;
    const auto value = parse_metric(column, text);
    if (!value) {
        session.status = value.error();
        return;
    }
    const std::string master = session.doc().master_id;
    auto it = glyph.layers.find(master);
    if (it == glyph.layers.end()) return;
    const model::Layer& layer = it->second;
    // Only the key of the edited column blocks the edit: a glyph whose width follows a key can
    // still have its left sidebearing typed in.
    const std::optional<std::string>& key =
        column == ListColumn::Width ? layer.width_key : column == ListColumn::Lsb ? layer.lsb_key : layer.rsb_key;
    if (key) {
        session.status = lang::tr("Cette valeur suit une clé de métrique\u00a0: retirez la clé dans le panneau Métriques pour la modifier.",
                              "This value follows a metric key: remove the key in the Metrics panel to edit it.");
        return;
    }
    // The edit is tried on a copy, so the range and no-change checks below can drop it before the
    // font or the undo history is touched.
    model::Layer copy = layer;
    if (column == ListColumn::Width) {
        // Differences under half a unit are ignored: over a width of 600.3, typing 600 does
        // nothing and typing 601 is applied.
        if (std::abs(*value - layer.width) < 0.5) return;
        copy.width = *value;
    } else if (column == ListColumn::Lsb) {
        edit::set_lsb(font, copy, master, *value);
    } else {
        edit::set_rsb(font, copy, master, *value);
    }
    // The resulting width is checked for sidebearing edits too, not just for a typed width. Both 0
    // and 65535 are accepted.
    if (copy.width < 0.0 || copy.width > 65535.0) {
        session.status = range_message(ListColumn::Width, 0, 65535);
        return;
    }
    // For a sidebearing the typed value alone does not tell whether anything moved, so the result
    // is compared with the original: width, contours and components.
    if (std::abs(copy.width - layer.width) < 0.5 && copy.contours == layer.contours && copy.components == layer.components)
        return;
    session.checkpoint_layer(glyph_index, master, std::string(metric_label(column)));
    font.glyphs[glyph_index].layers.insert_or_assign(master, std::move(copy));
    session.touch();
}

namespace {

// The sidebearing task while the list is sorted by a sidebearing: polled, started for the
// glyphs the cache lacks, its progress row shown. True while it runs (the list keeps its
// visible order until the values are in).
bool measuring(app::App& app) {
    State& state = app.doc().fontview_state;
    const bool wanted = app.settings.font_list && state.list_sort_direction != 2 &&
                        (state.list_sort_column == ListColumn::Lsb || state.list_sort_column == ListColumn::Rsb);
    if (!wanted) return false;
    const model::Font& font = app.doc().font;
    const std::string& master = app.doc().master_id;
    // The cache is brought in line with the font, master and revision before it is asked below
    // what it lacks.
    sidebearing_cache_upkeep(state.sidebearing_cache, font, master, app.revision);
    if (app.measure_task) {
        // Asks for another frame, since the task is polled only when this function runs.
        app.fontview_repaint = true;
        auto poll = app.measure_task->tache.poll();
        if (poll.state == tache::TacheState::Done) {
            const app::App::MeasureTask task = std::move(*app.measure_task);
            app.measure_task.reset();
            // Values are stored only if the revision, document and master are still those the task
            // started with. After an edit made meanwhile they are dropped, and the code below
            // starts a new task for what is missing.
            if (task.tache.revision == app.revision && task.tache.document == app.active_id && task.master == master)
                store_measures(state.sidebearing_cache, std::move(*poll.value));
        } else if (poll.state != tache::TacheState::Pending) {
            app.measure_task.reset();
            // Sorting is turned off after a failure or a cancellation; left on, it would start the
            // same task again at the next frame.
            state.list_sort_direction = 2;
            return false;
        }
    }
    const Search search = prepare_search(state.glyph_search);
    // Only glyphs passing the filter and the search are measured. Widening the filter later
    // measures just the ones the cache still lacks.
    const auto todo = unmeasured(state.sidebearing_cache,
                                 visible_glyphs(font, master, state.glyph_filter, state.glyph_filter_arg, search));
    if (!todo.empty()) {
        // A task started for the same state is left to finish even if the filter changed since;
        // the remaining glyphs are measured after it.
        const bool current = app.measure_task && app.measure_task->tache.revision == app.revision &&
                             app.measure_task->tache.document == app.active_id && app.measure_task->master == master;
        if (!current) {
            if (app.measure_task) app.measure_task->tache.cancel();
            app.measure_task.reset();
            // The job reads its own copy of the font, as the document can be edited while it runs.
            // Sharing the pointer avoids another copy when the job itself is copied.
            auto copy = std::make_shared<model::Font>(font);
            std::string id = master;
            auto job = [copy, todo, id](progress::Progress& progress)
                -> std::expected<std::vector<MeasureResult>, std::string> {
                return measure_glyphs(*copy, todo, id, progress, measure_workers());
            };
            app.measure_task = app::App::MeasureTask{
                tache::Tache<std::vector<MeasureResult>>::spawn(lang::tr("Calcul des approches",
                                                                         "Measuring sidebearings"),
                                                                 app.revision, app.active_id, std::move(job)),
                master};
            app.fontview_repaint = true;
        }
    }
    // With no task left, every visible glyph is measured and the list may take its sorted order.
    if (!app.measure_task) return false;
    const auto& t = app.measure_task->tache;
    // True here means the user asked to stop, which also turns sorting off so that the task does
    // not restart.
    if (tache::progress_ui(app.palette, t.label, *t.progress, t.started, 10.f)) {
        app.measure_task->tache.cancel();
        app.measure_task.reset();
        state.list_sort_direction = 2;
        return false;
    }
    return true;
}

}  // namespace

// Drawing only collects what the user asked for; the changes are applied afterwards, once `draw`
// no longer reads the font. `measuring` runs before it because it can show its progress row, turn
// sorting off and decide whether the current order is held.
void show(app::App& app) {
    Context cx = context_of(app);
    State& state = app.doc().fontview_state;
    cx.hold_order = measuring(app);
    const Actions actions = draw(cx, state);
    if (actions.repaint) app.fontview_repaint = true;
    if (actions.clear_filter) state.glyph_filter = 0;
    if (actions.show_add_glyphs) app.add_glyphs.open = true;
    if (!actions.add_entries.empty()) {
        std::vector<glyphdata::RequestEntry> entries;
        for (const auto& [name, code] : actions.add_entries) entries.push_back({name, code});
        addglyphs::add_glyphs(app, entries);
    }
    if (actions.commit) metric_field(app, actions.commit->glyph, actions.commit->column, actions.commit->text);
    // The new value is the opposite of the clicked glyph's flag, and `set_export` may spread it
    // over the selection: clicking an exported glyph turns export off for all selected ones,
    // whatever their own flags were.
    if (actions.export_toggle && *actions.export_toggle < app.doc().font.glyphs.size())
        set_export(app, *actions.export_toggle, !app.doc().font.glyphs[*actions.export_toggle].export_);
    if (!actions.open.empty()) open_glyphs(app, actions.open);
    if (actions.menu) apply_menu(app, *actions.menu);
    if (actions.hide_suggestions) state.suggestions_hidden = true;
    if (actions.suggestion) {
        // The lists the card showed are the ones its command receives.
        const GlyphSuggestions& s = app::suggestions(app);
        // Each list is copied before its command runs, because the command edits the font and the
        // cache behind `s` can then be rebuilt.
        switch (*actions.suggestion) {
            case SuggestionKind::Composable: app::add_accented_letters(app, std::vector(s.composable)); break;
            case SuggestionKind::Waiting: app::add_charset_glyphs(app, std::vector(s.marks)); break;
            case SuggestionKind::Alternates: app::add_alternates(app, std::vector(s.alternates)); break;
            case SuggestionKind::Ligatures: app::add_usual_ligatures(app, std::vector(s.ligatures)); break;
        }
    }
    // Deletion comes last because the other actions carry indices from this draw: once glyph 3 is
    // gone, the former glyph 5 is number 4. The focus is cleared for the same reason, as its index
    // could name another glyph.
    if (actions.delete_selection) {
        app::delete_glyphs(app);
        app.doc().fontview_state.focused_glyph.reset();
    }
}

// These buttons have no lasting state, hence the constant false given to `icon_toggle`; the
// shortcuts appear in the tips only and are not handled here.
void toolbar(app::App& app) {
    const std::string tip = fmt::format("{} ({})", lang::tr("Ajouter des glyphes", "Add glyphs"),
                                        common::mac_shortcut("Ctrl+Shift+G"));
    if (common::icon_toggle(app.palette, icons::Icon::Plus, false, tip, 30.f).clicked) app.add_glyphs.open = true;
    const std::string adopt = fmt::format("{} ({})", lang::tr("Adopter les fantômes de la sélection",
                                                              "Adopt the ghosts of the selection"),
                                          common::mac_shortcut("Ctrl+Shift+A"));
    if (common::icon_toggle(app.palette, icons::Icon::Ghost, false, adopt, 30.f).clicked) app::adopt_ghosts(app);
    const char* specimen = lang::tr("Importer un spécimen scanné…", "Import a scanned specimen…");
    if (common::icon_toggle(app.palette, icons::Icon::Picture, false, specimen, 30.f).clicked)
        ui::specimen::pick_specimen_image(app, app.specimen);
}

// The overload taking a context draws the bar and returns the requests, which are applied here.
void top_bar(app::App& app) {
    const Context cx = context_of(app);
    const TopBarActions actions = top_bar(cx, app.doc().fontview_state);
    State& state = app.doc().fontview_state;
    if (actions.list) {
        app.settings.font_list = *actions.list;
        state.list_edit.reset();
        // The choice between list and grid is written to disk at once, except in automation, where
        // a script's switch must not alter the stored preference.
        if (!app::automation_mode.load()) (void)app.settings.save();
    }
    // Cell size and column changes are applied in memory, without a save at this point.
    if (actions.cell) app.settings.cell = *actions.cell;
    if (actions.column_toggle) app.settings.toggle_list_column(actions.column_toggle->first, actions.column_toggle->second);
    if (actions.open) open_glyphs(app, {state.grid_selection.begin(), state.grid_selection.end()});
    if (actions.remove) app::delete_glyphs(app);
    if (actions.add_glyphs) app.add_glyphs.open = true;
}

}  // namespace quillery::ui::fontview

namespace quillery::ui::welcome {

// At most one request is applied per frame, a card first, then a recent file, then a chip. Each of
// them closes the welcome screen before its own action.
void show(app::App& app) {
    Context cx;
    cx.palette = &app.palette;
    cx.wordmark = &app.logo;
    cx.recent = &app.settings.recent;
    const Actions actions = show(cx);
    if (actions.card) {
        app.show_welcome = false;
        // A card numbered other than 1 or 2 just closes the screen and leaves the current document
        // showing.
        if (*actions.card == 1) app.handwritten.open = true;
        if (*actions.card == 2) app.open_dialog();
    } else if (actions.recent) {
        app.show_welcome = false;
        // Going through `open_path` brings the file forward if it is already open, and otherwise
        // loads it in the background outside automation.
        app.open_path(*actions.recent);
    } else if (actions.chip) {
        app.show_welcome = false;
        if (*actions.chip == 0) app.add_document(demo::font(), std::nullopt);
        if (*actions.chip == 1) ui::specimen::pick_specimen_image(app, app.specimen);
        if (*actions.chip == 2) app.grid_window.open = true;
        if (*actions.chip == 3) app.doc().view = app::View::Lab;
    }
}

}  // namespace quillery::ui::welcome
