// The New handwritten font window on the session: drawn with its reference font, which it
// restores from the settings or lets the designer choose.
#include "app/ui/handwritten/window.h"

#include <string>
#include <vector>

#include "app/ghosts/ghosts.h"
#include "app/session/session.h"
#include "app/ui/handwritten/handwritten.h"
#include "core/brush/brush.h"

namespace quillery::ui::handwritten {

bool handwritten_font_window(app::Session& session, State& state) {
    if (!state.open) return false;
    const std::vector<brush::Brush> presets = brush::Brush::presets();
    app::ghost_reference(session);  // the one the settings name, when nothing has shown a ghost yet
    const std::string reference = app::reference_name(session);
    const Actions actions = draw({.palette = &session.palette, .english = session.english, .presets = &presets, .reference = reference},
                                 state);
    if (actions.choose_reference) app::choose_reference_font(session);
    if (actions.builtin_reference) app::set_reference_font(session, std::nullopt);
    return actions.create;
}

}  // namespace quillery::ui::handwritten
