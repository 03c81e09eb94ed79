// The export window's host: what the window reaches of the application beside the session.
#include "app/app/export_host.h"

#include "app/app/app.h"
#include "app/app/keys_backgrounds.h"

namespace quillery::app {

ui::export_::Host export_host(App& app) {
    return ui::export_::Host{
        .session = app,
        .state = app.export_state,
        .refresh_anchors = [&app] { refresh_connection_anchors(app); },
        .remove_anchors = [&app] { remove_connection_anchors(app); },
        .vertical_metrics = [&app] { ui::info::vertical_metrics_summary(app); },
    };
}

}  // namespace quillery::app
