// The Scanned-specimen window on the session: opening an image, the jobs' messages applied,
// the builds put into the font, the card-folder batch started from the menu, the start
// options, the `specimen` words of interface scripts, and the window drawn each frame
// (app/ui/specimen/host.cpp, window.cpp). The recognition reads the ghosts' reference font
// (app/ghosts). The application hands over in the `Host` what is its own: the opening of a
// built font as a new document (app/app/specimen_host.h).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/ui/specimen/specimen.h"

namespace quillery::app {
class Session;
}
namespace quillery::platform {
class Frame;
}
namespace quillery::propose {
struct Reference;
}

namespace quillery::ui::specimen {

// What the window's roads reach: the session, the window's state, and from the application
// the road that opens a built font as the new active document.
struct Host {
    app::Session& session;
    SpecimenWindow& window;
    std::function<void(model::Font)> open_font;
};

// Cancels and ends the window's jobs and its card batch (from the App's destructor, before the
// rest of the App goes); the window is left empty.
void end_specimen_jobs(SpecimenWindow& w);

// Opens the image in the window (its load job started); the system's error text when the path
// names nothing.
std::optional<std::string> open_specimen(app::Session& session, SpecimenWindow& w, const std::string& path);
// The file dialog for an image, then `open_specimen`; its error reported as "path : error".
void pick_specimen_image(app::Session& session, SpecimenWindow& w);
// The folder dialog for a folder of cards, then the batch on its own thread.
void pick_card_folder(app::Session& session, SpecimenWindow& w);

// What a job's message does to the window and the application.
void apply_specimen_message(const Host& host, SpecimenMsg message, double seconds);
// Waits for a pending read, marks or band job and applies its message.
void settle_specimen_job(const Host& host);
// Recognition of the kept marks against the ghost reference font: at once, or as a job.
void recognise_now(const Host& host);
void start_specimen_recognition(const Host& host);
// Puts a build into the application by the window's `creation`; returns the glyphs installed.
std::size_t apply_built(const Host& host, fiche::Built built);
// Builds the current reading at once and applies it; 0 when there is nothing to build.
std::size_t build_specimen_now(const Host& host);
void start_specimen_build(app::Session& session, SpecimenWindow& w);
// Starts the preview of the first glyphs when what it shows changed.
void follow_specimen_preview(app::Session& session, SpecimenWindow& w);

// The progress line of the status area while a batch, recognition or build runs.
std::optional<std::tuple<std::string, float, std::string>> specimen_stage(bool english, const SpecimenWindow& w);
// Cancels the running specimen job and card batch (those that exist).
void cancel_specimen(SpecimenWindow& w);

// A start option of the window ("--specimen=", "--specimen-text=", "--specimen-apply",
// "--recognize"); false for any other argument.
bool specimen_start_option(const Host& host, const std::string& arg);
// The words of a `specimen` script line after its first.
void specimen_command(const Host& host, const std::vector<std::string>& words);

// The frame's polling of the batch and the jobs, open or not: their messages applied, a closed
// window's job cancelled and dropped. Returns when to draw again while something runs (ms), 0
// for no request; `built` tells that a build arrived and closed the window.
struct SpecimenPoll {
    int repaint_ms = 0;
    bool built = false;
};
SpecimenPoll poll_specimen(const Host& host);
// Once per frame: the polling, then the window when it is open.
void specimen_window(const Host& host, platform::Frame& frame);

}  // namespace quillery::ui::specimen
