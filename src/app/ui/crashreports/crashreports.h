// The crash reports window (Help menu): the reports this machine keeps, with Open the
// folder, Send the latest and Delete all.
#pragma once

#include <vector>

#include "app/plantage/plantage.h"
#include "app/theme/theme.h"

namespace quillery::ui::crashreports {

// What the window is handed for one frame.
struct Context {
    const theme::Palette* palette = nullptr;
    bool english = false;
    const std::vector<plantage::ReportEntry>* reports = nullptr;  // newest first
};

// What the user asked of it in this frame.
struct Actions {
    bool close = false;  // the close button or Escape
    bool open_folder = false;
    bool send_latest = false;
    bool delete_all = false;
};

Actions draw(const Context& context);

}  // namespace quillery::ui::crashreports
