// The commands that add, copy or remove glyphs. Each runs on the whole font and keeps its
// undo step only when the glyph set or a drawing changed; a command handed nothing to work
// on leaves the status line too.
#include <algorithm>

#include <fmt/format.h>

#include "app/app/app.h"
#include "app/session/font_edit.h"
#include "app/app/glyphset.h"
#include "app/lang/lang.h"
#include "core/align/align.h"
#include "core/glyphdata/glyphdata.h"
#include "core/project/project.h"

namespace quillery::app {

namespace {

// A count, a no-break space and the noun: in English the singular goes with 1 only, in
// French with 0 and 1.
std::string counted(bool english, std::size_t n, std::string_view en_one, std::string_view en_many,
                    std::string_view fr_one, std::string_view fr_many) {
    // French comes first in lang::tr, and each language brings its own test. With n = 0, English
    // gets false and prints "0 ligatures added", while French gets true and prints "0 ligature
    // ajoutée"; from 2 on, both take the plural.
    const bool one = lang::tr(english, n < 2, n == 1);
    return fmt::format("{}\u00a0{}", n, lang::tr(english, (one ? fr_one : fr_many), (one ? en_one : en_many)));
}


// True as soon as one layer holds a contour or a component, so a glyph drawn in a single master
// already counts as drawn. A glyph made only of components passes this test and fails has_contour.
bool has_drawing(const model::Glyph& glyph) {
    return std::ranges::any_of(glyph.layers, [](const auto& entry) {
        return !entry.second.contours.empty() || !entry.second.components.empty();
    });
}

// Components are left out on purpose: add_accented_letters_p uses this to tell a glyph with
// outlines of its own from one that holds none.
bool has_contour(const model::Glyph& glyph) {
    return std::ranges::any_of(glyph.layers, [](const auto& entry) { return !entry.second.contours.empty(); });
}

// The overview holds glyph indices (selection, anchor, cursor); a command that inserts
// glyphs in the middle of the list moves them. This puts them back on the same glyphs.
class OverviewByName {
public:
    // Names are copied out now, while the indices still match the list. The object has to be built
    // before the command runs and stay in scope until the command has finished.
    explicit OverviewByName(Session& session) : app_(session) {
        const model::Font& font = session.doc().font;
        const ui::fontview::State& s = session.doc().fontview_state;
        // An index past the end of the list is dropped here rather than read.
        for (std::size_t i : s.grid_selection)
            if (i < font.glyphs.size()) selection_.push_back(font.glyphs[i].name);
        anchor_ = name_at(font, s.selection_anchor);
        focused_ = name_at(font, s.focused_glyph);
    }
    // Looks each name up in the changed list. If glyph 4 was selected and a copy went in after
    // glyph 1, its name is now found at 5 and 5 is selected. A name that is gone leaves the
    // selection, and an anchor or cursor whose glyph is gone becomes empty. The font must be
    // reindexed by then, and the active document must still be the one read by the constructor.
    ~OverviewByName() {
        const model::Font& font = app_.doc().font;
        ui::fontview::State& s = app_.doc().fontview_state;
        s.grid_selection.clear();
        for (const std::string& name : selection_)
            if (auto i = font.glyph_index(name)) s.grid_selection.insert(*i);
        s.selection_anchor = anchor_ ? font.glyph_index(*anchor_) : std::nullopt;
        s.focused_glyph = focused_ ? font.glyph_index(*focused_) : std::nullopt;
    }
    // A copy would restore the overview a second time from its own destructor, perhaps at a moment
    // when the list has changed again.
    OverviewByName(const OverviewByName&) = delete;
    OverviewByName& operator=(const OverviewByName&) = delete;

private:
    static std::optional<std::string> name_at(const model::Font& font, std::optional<std::size_t> i) {
        if (!i || *i >= font.glyphs.size()) return std::nullopt;
        return font.glyphs[*i].name;
    }
    Session& app_;
    std::vector<std::string> selection_;
    std::optional<std::string> anchor_;
    std::optional<std::string> focused_;
};

}  // namespace

void delete_glyphs(Session& session) {
    Document& d = session.doc();
    // The glyphs are removed by name, so the removal does not depend on positions that shift as
    // the list shrinks.
    std::vector<std::string> names;
    for (std::size_t i : d.fontview_state.grid_selection)
        if (i < d.font.glyphs.size()) names.push_back(d.font.glyphs[i].name);
    if (names.empty()) return;
    // A successful command writes its returned text to the status line. Returning the text that
    // was already there makes a deletion leave the line as it was.
    const std::string kept = session.status;
    session.run_font_command([&](FontEdit& edit) -> std::expected<std::string, std::string> {
        model::Font& font = edit.whole();
        font.remove_glyphs(names);
        font.reindex();
        return kept;
    });
    // The selected indices belonged to the removed glyphs; left in place they would now select
    // whichever glyphs moved into those positions.
    d.fontview_state.grid_selection.clear();
    d.edit_view.sync_with_font(d.font);
}

void add_usual_ligatures(Session& session, const std::vector<std::string>& names) {
    if (names.empty()) return;
    std::size_t added = 0;
    session.run_font_command([&](FontEdit& edit) -> std::expected<std::string, std::string> {
        // The count leaves the operation through a captured local, which works because the
        // operation has run by the time run_font_command returns.
        added = glyphdata::add_ligatures(edit.whole(), names);
        return std::string();
    });
    session.doc().edit_view.sync_with_font(session.doc().font);
    // The count says what happened, 0 included, so it replaces the "nothing changed" line.
    session.status = counted(session.english, added, "ligature added", "ligatures added", "ligature ajoutée", "ligatures ajoutées") +
             std::string(lang::colon(session.english)) + " " +
             lang::tr(session.english, "lettres côte à côte, la jonction reste à dessiner",
                      "letters side by side, the join is still to draw");
}

void add_alternates(Session& session, const std::vector<std::string>& names) {
    if (names.empty()) return;
    std::vector<std::string> created;
    // Destroyed at the end of the function, thus after the command has inserted the alternates and
    // reindexed the font.
    const OverviewByName keep(session);
    session.run_font_command([&](FontEdit& edit) -> std::expected<std::string, std::string> {
        created = glyphdata::add_alternates(edit.whole(), names);
        // Has to come before the operation ends: the touch that follows the command and the
        // lookups by name in `keep` both work on the new list.
        edit.whole().reindex();
        return std::string();
    });
    session.doc().edit_view.sync_with_font(session.doc().font);
    std::string joined;
    // The separator goes before every name but the first: a.alt1 and b.alt1 give "a.alt1 b.alt1".
    for (const std::string& name : created) joined += (joined.empty() ? "" : " ") + name;
    session.status = counted(session.english, created.size(), "alternate created, to be modified so that it differs",
                     "alternates created, to be modified so that they differ",
                     "alternative créée, à modifier pour qu’elle diffère",
                     "alternatives créées, à modifier pour qu’elles diffèrent") +
             std::string(lang::colon(session.english)) + " " + joined;
}

void create_alternates_for_targets(Session& session) {
    std::vector<std::string> names;
    for (std::size_t i : session.targets()) {
        const std::string& name = session.doc().font.glyphs[i].name;
        // A full stop marks a variant such as a.alt1, so no alternate is made of an alternate.
        // Names that begin with one, such as .notdef, are left out too.
        if (name.find('.') == std::string::npos) names.push_back(name);
    }
    app::add_alternates(session, names);
}

namespace {

// Adds the glyphs of these characters and composes them; the number composed, none when
// `progress` asked to stop.
std::optional<std::size_t> add_accented_letters_p(model::Font& font, const std::vector<std::uint32_t>& characters,
                                                  progress::Progress& progress) {
    glyphdata::add_charset(font, characters);
    // The characters are looked up just below, and the glyphs just added must be found among them.
    font.reindex();
    std::vector<std::size_t> indices;
    for (std::uint32_t c : characters)
        if (auto i = font.glyph_for_char(c)) indices.push_back(*i);
    // The letters are composed together: one may be built on another.
    progress.total.store(indices.size() + 1);
    // The composition is a single call with no stop inside it, so a cancel is looked for just
    // before it and then again at each glyph.
    if (progress.cancelled()) return std::nullopt;
    const std::size_t composed = glyphdata::compose_glyphs(font, indices);
    progress.step();
    for (std::size_t i : indices) {
        if (progress.cancelled()) return std::nullopt;
        // A glyph with a contour in any layer is not marked as aligned; the mark is for glyphs
        // without outlines of their own.
        if (!has_contour(font.glyphs[i])) align::mark_aligned(font, i);
        progress.step();
    }
    return composed;
}

// Builds the composites of the chosen glyphs from their recipes (only the empty ones with
// `all_empty`); the number built, none when `progress` asked to stop.
std::optional<std::size_t> build_composites_p(model::Font& font, const std::vector<std::size_t>& chosen, bool all_empty,
                                              progress::Progress& progress) {
    progress.total.store(chosen.size());
    std::size_t built = 0;
    for (std::size_t i : chosen) {
        if (progress.cancelled()) return std::nullopt;
        // Counted before the tests below, so that skipped glyphs advance the progress too and it
        // reaches the total.
        progress.step();
        // With `all_empty` the caller passes every glyph of the font, and this is where the drawn
        // ones are set aside.
        if (i >= font.glyphs.size() || (all_empty && has_drawing(font.glyphs[i]))) continue;
        if (!glyphdata::build_composite(font, i)) continue;
        align::mark_aligned(font, i);
        ++built;
    }
    return built;
}

// A plain function, so that start_font_work can take it as a pointer and the direct path can use
// the same wording.
std::string say_composed(bool english, std::size_t n) {
    return counted(english, n, "accented letter composed", "accented letters composed", "lettre accentuée composée",
                   "lettres accentuées composées");
}

std::string say_built(bool english, std::size_t n) {
    return counted(english, n, "composite built", "composites built", "composite construit", "composites construits");
}

// Whole-font work above the task threshold: the copy changed by `work` becomes one undo
// step once the task is done; Cancel leaves the font as it was.
void start_font_work(Session& session, std::string title,
                     std::function<std::optional<std::size_t>(model::Font&, progress::Progress&)> work,
                     std::string (*say)(bool english, std::size_t)) {
    // The task's thread words its result in the session's language, taken when it starts.
    session.start_task(std::move(title), [english = static_cast<bool>(session.english), work = std::move(work),
                                          say](model::Font font, progress::Progress& progress)
                                         -> std::expected<AutomationResult, std::string> {
        // `work` changes the font in place, so the state to compare with has to be copied first.
        const model::Font before = font;
        const auto n = work(font, progress);
        if (!n) return std::unexpected(std::string(lang::tr(english, "annulé", "cancelled")));
        const auto a = project::to_json(before);
        const auto b = project::to_json(font);
        // Both texts must exist and be equal. If either conversion fails, the result counts as
        // changed and the work is not taken for a no-op.
        const bool unchanged = a && b && *a == *b;
        return AutomationResult{std::move(font), false, say(english, *n), unchanged};
    });
}

}  // namespace

void add_accented_letters(Session& session, const std::vector<std::uint32_t>& characters) {
    if (characters.empty()) return;
    if (characters.size() >= App::target_task_threshold) {
        // The function returns before the task is done, so the characters are captured by value; a
        // reference to the caller's list could outlive it.
        start_font_work(session, lang::tr(session.english, "Lettres accentuées", "Accented letters"),
                        [characters](model::Font& font, progress::Progress& p) {
                            return add_accented_letters_p(font, characters, p);
                        },
                        say_composed);
        return;
    }
    std::size_t composed = 0;
    session.run_font_command([&](FontEdit& edit) -> std::expected<std::string, std::string> {
        // The same routine as in the task, run at once with a progress that nobody watches. A
        // missing count becomes 0.
        composed = add_accented_letters_p(edit.whole(), characters, progress::none()).value_or(0);
        return std::string();
    });
    session.doc().edit_view.sync_with_font(session.doc().font);
    session.status = say_composed(session.english, composed);
}

void build_composites(Session& session, bool all_empty) {
    std::vector<std::size_t> chosen;
    if (all_empty) {
        for (std::size_t i = 0; i < session.doc().font.glyphs.size(); ++i) chosen.push_back(i);
    } else {
        chosen = session.targets();
    }
    if (chosen.empty()) return;
    // With `all_empty` this weighs the size of the whole font, not the number of empty glyphs: a
    // large font with one empty glyph still goes through the task.
    if (chosen.size() >= App::target_task_threshold) {
        start_font_work(session, lang::tr(session.english, "Construire les composites", "Build composites"),
                        [chosen, all_empty](model::Font& font, progress::Progress& p) {
                            return build_composites_p(font, chosen, all_empty, p);
                        },
                        say_built);
        return;
    }
    std::size_t built = 0;
    session.run_font_command([&](FontEdit& edit) -> std::expected<std::string, std::string> {
        built = build_composites_p(edit.whole(), chosen, all_empty, progress::none()).value_or(0);
        return std::string();
    });
    session.status = say_built(session.english, built);
}

void duplicate_glyphs(Session& session) {
    std::vector<std::size_t> pending = session.targets();
    if (pending.empty()) return;
    const std::string kept = session.status;
    session.run_font_command([&](FontEdit& edit) -> std::expected<std::string, std::string> {
        model::Font& font = edit.whole();
        for (std::size_t k = 0; k < pending.size(); ++k) {
            const std::size_t source = pending[k];
            if (source >= font.glyphs.size()) continue;
            // Copied by value before the insertion, which may move the whole glyph array and would
            // leave a reference dangling.
            model::Glyph copy = font.glyphs[source];
            // Two glyphs must not claim the same code point; the original keeps it.
            copy.unicodes.clear();
            // Takes the first free number: with A.1 present, a copy of A becomes A.2, and a copy
            // of A.1 becomes A.1.1.
            for (std::size_t n = 1;; ++n) {
                std::string name = fmt::format("{}.{}", font.glyphs[source].name, n);
                if (!font.glyph_index(name)) {
                    copy.name = std::move(name);
                    break;
                }
            }
            font.glyphs.insert(font.glyphs.begin() + static_cast<std::ptrdiff_t>(source + 1), std::move(copy));
            // Needed in each round, since the next name search must see the copy just inserted.
            font.reindex();
            // The glyphs still to copy moved one place on when they stood after the copy.
            for (std::size_t j = k + 1; j < pending.size(); ++j)
                if (pending[j] > source) ++pending[j];
        }
        return kept;
    });
    session.doc().fontview_state.grid_selection.clear();
}

void add_charset_glyphs(Session& session, const std::vector<std::string>& names) {
    std::vector<std::uint32_t> characters;
    for (const std::string& name : names) {
        if (session.doc().font.glyph_index(name)) continue;
        // A name that maps to no character is passed over without a message.
        if (auto c = glyphdata::char_for_name(name)) characters.push_back(*c);
    }
    if (!characters.empty()) {
        session.run_font_command([&](FontEdit& edit) -> std::expected<std::string, std::string> {
            glyphdata::add_charset(edit.whole(), characters);
            edit.whole().reindex();
            return std::string();
        });
        session.doc().edit_view.sync_with_font(session.doc().font);
    }
    // Reached even when no glyph was missing, so the overview filter and the advice in the status
    // line are set in either case.
    ui::fontview::State& overview = session.doc().fontview_state;
    overview.glyph_filter = 1;
    overview.glyph_filter_arg = 5;
    overview.grid_selection.clear();
    session.status = lang::tr(session.english, "Dessinez les signes (ou adoptez leurs fantômes)\u00a0: les lettres accentuées seront proposées "
                                               "ensuite.",
                              "Draw the marks (or adopt their ghosts): the accented letters will be proposed next.");
}

}  // namespace quillery::app
