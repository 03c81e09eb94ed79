// The Scanned-specimen window beside the App: opening an image, the jobs' messages applied to
// the application, the builds put into the font, the card-folder batch started from the menu,
// the start options, the `specimen` words of interface scripts, and the window drawn each frame.
// The window's own state and jobs are in app/ui/specimen.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/ui/specimen/specimen.h"

namespace quillery::platform {
class Frame;
}

namespace quillery::app {

class App;
class Session;

// Cancels and ends the window's jobs and its card batch (from the App's destructor, before the
// rest of the App goes); the window is left empty.
void end_specimen_jobs(ui::specimen::SpecimenWindow& w);

// Opens the image in the window (its load job started); the system's error text when the path
// names nothing.
std::optional<std::string> open_specimen(Session& session, ui::specimen::SpecimenWindow& w, const std::string& path);
// The file dialog for an image, then `open_specimen`; its error reported as "path : error".
void pick_specimen_image(Session& session, ui::specimen::SpecimenWindow& w);
// The folder dialog for a folder of cards, then the batch on its own thread.
void pick_card_folder(Session& session, ui::specimen::SpecimenWindow& w);

// What a job's message does to the window and the application.
void apply_specimen_message(App& app, ui::specimen::SpecimenMsg message, double seconds);
// Waits for a pending read, marks or band job and applies its message.
void settle_specimen_job(App& app);
// Recognition of the kept marks against the ghost reference font: at once, or as a job.
void recognise_now(App& app);
void start_specimen_recognition(App& app);
// Puts a build into the application by the window's `creation`; returns the glyphs installed.
std::size_t apply_built(App& app, fiche::Built built);
// Builds the current reading at once and applies it; 0 when there is nothing to build.
std::size_t build_specimen_now(App& app);
void start_specimen_build(Session& session, ui::specimen::SpecimenWindow& w);
// Starts the preview of the first glyphs when what it shows changed.
void follow_specimen_preview(Session& session, ui::specimen::SpecimenWindow& w);

// The progress line of the status area while a batch, recognition or build runs.
std::optional<std::tuple<std::string, float, std::string>> specimen_stage(const ui::specimen::SpecimenWindow& w);
// Cancels the running specimen job and card batch (those that exist).
void cancel_specimen(ui::specimen::SpecimenWindow& w);

// A start option of the window ("--specimen=", "--specimen-text=", "--specimen-apply",
// "--recognize"); false for any other argument.
bool specimen_start_option(App& app, const std::string& arg);
// The words of a `specimen` script line after its first.
void specimen_command(App& app, const std::vector<std::string>& words);

// The frame's polling of the batch and the jobs, open or not: their messages applied, a closed
// window's job cancelled and dropped. Returns when to draw again while something runs (ms), 0
// for no request; `built` tells that a build arrived and closed the window.
struct SpecimenPoll {
    int repaint_ms = 0;
    bool built = false;
};
SpecimenPoll poll_specimen(App& app);
// Once per frame: the polling, then the window when it is open.
void specimen_window(App& app, platform::Frame& frame);

}  // namespace quillery::app
