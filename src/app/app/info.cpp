// The font-info window's reach across the open documents: the other documents of the active
// font's family, handed to the window's roads (app/ui/info/host.h).
#include "app/app/info.h"

#include "app/app/app.h"
#include "app/app/inspector.h"

namespace quillery::app {

ui::info::Host info_host(App& app) {
    std::vector<Document*> family;
    const std::size_t active = app.active_index();
    for (std::size_t i = 0; i < app.documents.size(); ++i)
        if (i != active && app.documents[i].font.info.family == app.doc().font.info.family)
            family.push_back(&app.documents[i]);
    return ui::info::Host{
        .session = app,
        .info = app.info,
        .family = std::move(family),
        .documents = app.documents.size(),
        .palettes = [&app] { ui::side::palette_section(app); },
    };
}

}  // namespace quillery::app
