// Adding what the Add glyphs window asked for, on the session: the entries the font lacks,
// or what a language lacks, each in one undo step.
#include <set>

#include <fmt/format.h>

#include "app/lang/lang.h"
#include "app/session/session.h"
#include "app/ui/addglyphs/addglyphs.h"
#include "app/ui/addglyphs/session.h"
#include "app/ui/fontview/fontview.h"
#include "core/compile/compile.h"
#include "core/model/glyph.h"

namespace quillery::ui::addglyphs {

bool add_glyphs(app::Session& session, const std::vector<glyphdata::RequestEntry>& entries) {
    // The split is done again here because the character set buttons send whole sets, including
    // what the font already has.
    const Split split = split_entries(session.doc().font, entries);
    if (split.fresh.empty()) {
        session.status = lang::tr(session.english, "Ces glyphes sont déjà dans la fonte.", "These glyphs are already in the font.");
        return false;
    }
    // A name the export would refuse is refused here, before anything is added.
    for (const RequestEntry& entry : split.fresh) {
        // Each new name is checked before the checkpoint, so one refused name leaves the font
        // untouched and adds no undo step. The first refusal found becomes the status.
        if (auto refusal = compile::glyph_name_refusal(session.english, entry.name)) {
            session.status = *refusal;
            return false;
        }
    }
    // The checkpoint must come before the change, as it is the state that undo returns to.
    session.checkpoint();
    const std::vector<std::size_t> added = glyphdata::add_entries(session.doc().font, split.fresh);
    session.doc().font.reindex();
    fontview::State& state = session.doc().fontview_state;
    // The new glyphs become the whole selection, and the filter and search are reset so that
    // neither can hide them in the grid.
    state.grid_selection = std::set<std::size_t>(added.begin(), added.end());
    state.glyph_filter = 0;
    state.glyph_search.clear();
    session.status = added_text(session.english, added.size());
    session.touch();
    return true;
}

void add_language(app::Session& session, const glyphdata::langues::Language& language) {
    namespace langues = glyphdata::langues;
    const std::string name(language_name(session.english, language));
    const std::string_view colon = lang::colon(session.english);
    model::Font& font = session.doc().font;
    // With no letter missing, the function only reports and returns before the checkpoint, so no
    // empty undo step is made. Letters that exist but are undrawn are counted in the message.
    if (langues::language_missing(font, language).empty()) {
        const std::size_t undrawn = langues::language_undrawn(font, language).size();
        session.status = fmt::format("{}{} {}", name, colon,
                                 undrawn > 0 ? to_draw_text(session.english, undrawn) : std::string(lang::tr(session.english, "complet",
                                                                                                             "complete")));
        return;
    }
    session.checkpoint_font(fmt::format("{}{} {}", lang::tr(session.english, "Ajouter une langue", "Add language"), colon, name));
    const std::vector<std::size_t> added = langues::add_language(font, language);
    font.reindex();
    std::size_t composites = 0;
    for (std::size_t i : added) {
        if (i >= font.glyphs.size()) continue;
        // An added glyph counts as a composite when its layer for the current master has
        // components; other masters aren't looked at.
        auto it = font.glyphs[i].layers.find(session.doc().master_id);
        if (it != font.glyphs[i].layers.end() && !it->second.components.empty()) ++composites;
    }
    fontview::State& state = session.doc().fontview_state;
    state.grid_selection = std::set<std::size_t>(added.begin(), added.end());
    state.glyph_filter = 0;
    state.glyph_search.clear();
    // Counted again after the addition, so it covers the letters just added without a drawing as
    // well as the older ones.
    const std::size_t undrawn = langues::language_undrawn(font, language).size();
    const std::string_view added_words = lang::tr(session.english, (added.size() < 2 ? "glyphe ajouté" : "glyphes ajoutés"),
                                                  (added.size() == 1 ? "glyph added" : "glyphs added"));
    const std::string_view composite_noun = lang::tr(session.english, (composites < 2 ? "composite" : "composites"),
                                                     (composites == 1 ? "composite" : "composites"));
    // Five letters added to French, four of them composites and one left empty, read "French: 5
    // glyphs added, 4 composites, 1 glyph to draw".
    session.status = fmt::format("{}{} {}\u00a0{}, {}\u00a0{}", name, colon, added.size(), added_words, composites, composite_noun);
    if (undrawn > 0) session.status += ", " + to_draw_text(session.english, undrawn);
    session.touch();
}

void show(app::Session& session, State& state) {
    if (!state.open) return;
    const Actions actions = window(session.english, session.doc().font, state.request, session.palette);
    bool open = actions.open;
    // A language request closes the window even if nothing was missing, and leaves the typed
    // request as it is.
    if (actions.language) {
        add_language(session, *actions.language);
        open = false;
    }
    // A refused request stays in the window, with the reason in the status line.
    if (actions.entries && add_glyphs(session, *actions.entries)) {
        state.request.clear();
        open = false;
    }
    // Written last, so the close button, a language and a successful addition all end in the same
    // flag. A refused addition alone keeps the value the window returned.
    state.open = open;
}

}  // namespace quillery::ui::addglyphs
