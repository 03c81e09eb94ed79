// The welcome screen on the session, and the card, chip or recent file chosen on it.
#include "app/session/session.h"
#include "app/ui/overview/overview.h"
#include "app/ui/welcome/welcome.h"

namespace quillery::ui::welcome {

// Draws the screen, then acts on at most one choice, tested in the order card, recent file, chip.
// The flag behind host.shown is cleared before a command fires, and stays as it was when nothing
// was chosen.
void show(const Host& host) {
    app::Session& session = host.session;
    Context cx;
    cx.palette = &session.palette;
    cx.english = session.english;
    cx.wordmark = &host.wordmark;
    cx.recent = &session.settings.recent;
    const Actions actions = show(cx);
    if (actions.card) {
        host.shown = false;
        if (*actions.card == 1) host.fire("file.new_handwritten", {});
        if (*actions.card == 2) host.fire("file.open", {});
    } else if (actions.recent) {
        host.shown = false;
        host.fire("file.open_path", {*actions.recent});
    } else if (actions.chip) {
        host.shown = false;
        if (*actions.chip == 0) host.fire("help.demo_font", {});
        if (*actions.chip == 1) host.fire("file.specimen", {});
        if (*actions.chip == 2) host.fire("file.writing_grid", {});
        // Sets the document's view directly; the other chips go through the command table.
        if (*actions.chip == 3) session.doc().view = app::View::Lab;
    }
}

}  // namespace quillery::ui::welcome
