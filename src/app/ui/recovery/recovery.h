// The two windows shown over the interface after a crash: the fonts that an earlier run
// left unsaved ("Fonts to recover") and the error this run caught ("An internal error was
// caught"). Each only reports the button clicked; the frame applies the choice after the
// window, in the same frame.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "app/secours/secours.h"
#include "app/theme/theme.h"

namespace quillery::ui::recovery {

// What the recovery window is handed for one frame.
struct Context {
    const theme::Palette* palette = nullptr;
    bool english = false;
    const std::vector<secours::RecoveryEntry>* recovered = nullptr;  // the backups offered
};

// What the user asked of it in this frame.
struct Actions {
    std::optional<std::size_t> reopen;  // an index into the backups offered
    std::optional<std::size_t> remove;
    bool later = false;
};

// "Fonts to recover".
Actions draw(const Context& context);

// What the user asked of the internal-error window in this frame.
struct ErrorActions {
    bool dismiss = false;
    bool send = false;
    bool open_folder = false;
};

// "An internal error was caught".
ErrorActions draw_internal_error(bool english, const theme::Palette& palette);

}  // namespace quillery::ui::recovery
