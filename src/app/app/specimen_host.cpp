// The Scanned-specimen window's host: what the window reaches of the application beside the
// session.
#include "app/app/specimen_host.h"

#include <utility>

#include "app/app/app.h"
#include "app/ghosts/ghosts.h"

namespace quillery::app {

ui::specimen::Host specimen_host(App& app) {
    return ui::specimen::Host{
        .session = app,
        .window = app.specimen,
        .open_font = [&app](model::Font font) { app.add_document(std::move(font), std::nullopt); },
    };
}

}  // namespace quillery::app
