// The filter dialog's host: what the dialog reaches of the application beside the session.
#include "app/app/app.h"
#include "app/app/filters.h"

namespace quillery::app {

ui::filters::Host filter_host(App& app) {
    return ui::filters::Host{
        .session = app,
        .dialog = app.filter_state,
        .preview = app.preview,
        .preview_key = app.preview_key,
    };
}

void cancel_preview(App& app) {
    ui::filters::cancel_preview(filter_host(app));
}

}  // namespace quillery::app
