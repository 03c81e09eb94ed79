// The font-info window's reach across the open documents: the family of the active font and
// the vertical metrics written into each of its fonts, one undo step per font changed.
#include "app/app/info.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/app/app.h"
#include "app/app/inspector.h"
#include "app/lang/lang.h"

namespace quillery::app {

namespace {

bool differs(const model::Master& m, double a, double d, double g) {
    return m.ascender != a || m.descender != d || m.line_gap != g;
}

void write_values(model::Font& font, double a, double d, double g) {
    for (auto& m : font.masters) {
        m.ascender = a;
        m.descender = d;
        m.line_gap = g;
    }
}

// The other open fonts of the active font's family.
std::vector<const model::Font*> family_fonts(const App& app) {
    std::vector<const model::Font*> others;
    const std::size_t active = app.active_index();
    for (std::size_t i = 0; i < app.documents.size(); ++i)
        if (i != active && app.documents[i].font.info.family == app.doc().font.info.family)
            others.push_back(&app.documents[i].font);
    return others;
}

}  // namespace

ui::info::Host info_host(App& app) {
    return ui::info::Host{
        .session = app,
        .info = app.info,
        .family = family_fonts(app),
        .documents = app.documents.size(),
        .set_family_metrics = [&app](double a, double d, double g) { return set_family_vertical_metrics(app, a, d, g); },
        .palettes = [&app] { ui::side::palette_section(app::inspector_host(app)); },
    };
}

std::size_t set_family_vertical_metrics(App& app, double ascender, double descender, double line_gap) {
    // A value that is not finite would be written into every master and the project could
    // not be read again.
    if (!std::isfinite(ascender) || !std::isfinite(descender) || !std::isfinite(line_gap)) {
        app.status = lang::tr("Les métriques verticales doivent être des nombres finis\u00a0: rien n’a changé.",
                              "The vertical metrics must be finite numbers: nothing changed.");
        return 0;
    }
    std::size_t changed = 0;
    const std::string family = app.doc().font.info.family;
    const std::size_t active = app.active_index();
    for (std::size_t i = 0; i < app.documents.size(); ++i) {
        if (i == active) continue;
        Document& other = app.documents[i];
        if (other.font.info.family != family) continue;
        if (!std::ranges::any_of(other.font.masters, [&](const model::Master& m) { return differs(m, ascender, descender, line_gap); }))
            continue;
        other.undo.push_back(UndoEntry{FontSnapshot{std::make_unique<model::Font>(other.font)},
                                       lang::tr("Métriques verticales", "Vertical metrics"), app.services.clock->now()});
        if (other.undo.size() > undo_limit) other.undo.erase(other.undo.begin());
        other.redo.clear();
        write_values(other.font, ascender, descender, line_gap);
        other.modified = true;
        ++changed;
    }
    if (std::ranges::any_of(app.doc().font.masters, [&](const model::Master& m) { return differs(m, ascender, descender, line_gap); })) {
        app.checkpoint();
        write_values(app.doc().font, ascender, descender, line_gap);
        app.touch();
        ++changed;
    } else if (changed > 0) {
        // Another document changed: the family's report must be measured again.
        ++app.revision;
    }
    return changed;
}

}  // namespace quillery::app
