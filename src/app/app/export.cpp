// The export window in the application: its opening, the automation requests, the start of a
// run on a copy of the active font, the run's messages and the window's actions.
#include <cstdio>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "app/app/app.h"
#include "app/app/filters.h"
#include "app/app/keys_backgrounds.h"
#include "app/app/panels.h"
#include "app/lang/lang.h"
#include "app/platform/platform.h"
#include "app/tache/tache.h"
#include "core/compile/compile.h"
#include "core/cursive/cursive.h"
#include "core/files/files.h"
#include "core/hint/hint.h"
#include "core/interp/interp.h"

namespace quillery::ui::export_ {

namespace fs = std::filesystem;

namespace {

// Drives the export window frame by frame and connects it to the worker threads that write the
// files. `window` calls `frame_step`, which prepares the options on opening, starts a requested
// export and drains the worker's messages; it then draws and carries out what the user clicked.
// `begin_export` gives a worker its own copy of the font and shares with it a message channel and
// a progress record. `export_state.run` is the one run being listened to, while `workers` holds
// the threads, including those of earlier runs still going on. The run ends for the window when
// its end message arrives or its channel is closed.
void print_err(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stderr); }

std::optional<fs::path> home_folder(const app::App& app) {
    // A missing environment service, an unset HOME and an empty HOME all count as no home folder.
    auto home = app.services.environment ? app.services.environment->get("HOME") : std::nullopt;
    if (!home || home->empty()) return std::nullopt;
    return fs::path(*home);
}

// Threads whose runs have ended are joined and forgotten.
void reap(app::App& app) {
    std::erase_if(app.export_state.workers, [](const ExportWorker& w) { return w.finished(); });
}

// Stops listening, then clears away finished workers. One whose thread has not quite ended stays
// in the list until a later call.
void end_run(app::App& app) {
    app.export_state.run.reset();
    reap(app);
}

// The echo goes first because the line is moved into the log afterwards. Only requests from
// automation switch the echo on here.
void add_line(app::App& app, std::string line) {
    if (app.export_state.echo) print_err(fmt::format("export : {}\n", line));
    app.export_state.log.push_back(std::move(line));
}

// Takes every message waiting, without waiting. The channel is looked at before the
// messages are taken, so a channel seen closed has nothing more to come.
void take_messages(app::App& app) {
    if (!app.export_state.run) return;
    const bool closed = app.export_state.run->channel->closed();
    bool ended = false;
    // Anything behind the end message is dropped. A channel closed without one means the worker
    // stopped without a word, so a line saying so is added before the run is ended; otherwise the
    // log would simply break off.
    for (ExportMessage& message : app.export_state.run->channel->take()) {
        if (message.end) {
            ended = true;
            break;
        }
        add_line(app, std::move(message.line));
    }
    if (!ended && closed) add_line(app, silent_end_line());
    if (ended || closed) end_run(app);
}

// The result has two levels: no outer value means the dialog could not be opened, no inner value
// means nothing was chosen and everything stays as it was. A chosen folder applies to this export
// at once, and a failed settings save is only shown in the status.
void choose_folder(app::App& app) {
    auto chosen = app.services.dialogs->pick_folder(lang::tr("Dossier d’export", "Export folder"));
    if (!chosen) {
        app.report_error(lang::tr("La fenêtre de choix du dossier ne peut pas s’ouvrir (zenity n’est pas installé).",
                                  "The folder window cannot appear (zenity is not installed)."));
        return;
    }
    if (!*chosen) return;
    const fs::path folder(**chosen);
    app.export_state.options.folder = folder;
    app.settings.export_dir = **chosen;
    app.settings.remember_access(folder);
    if (auto saved = app.settings.save(); !saved) app.status = saved.error();
}

// The file name two instances of the same family and name would both be written to; none
// when every instance has its own. (Names that only fold alike are numbered by the run.)
std::optional<std::string> shared_instance_file(const model::Font& font) {
    std::set<std::pair<std::string, std::string>> seen;
    for (const model::Instance& instance : font.instances) {
        // An instance without a family takes the font's. In a font of family "Demo", an instance
        // with no family named "Bold" and one of family "Demo" named "Bold" give the same pair,
        // and the second one is reported.
        const std::string& family = instance.family.empty() ? font.info.family : instance.family;
        if (!seen.emplace(family, instance.name).second)
            return fmt::format("{}-{}", file_stem(family), file_stem(instance.name));
    }
    return std::nullopt;
}

}  // namespace

void frame_step(app::App& app) {
    // Clearing the flag while closed makes the next opening prepare again. No messages are taken
    // meanwhile, so those of a run still going on wait in its channel and are read on reopening,
    // after the log has been cleared.
    if (!app.export_state.open) {
        app.export_state.prepared = false;
        return;
    }
    const model::Font& font = app.doc().font;
    if (!app.export_state.prepared) {
        apply_opening_defaults(app.export_state.options, font);
        app.export_state.options.folder =
            opening_folder(app.export_state.options.folder, app.settings.export_dir, app.doc().path, home_folder(app));
        app.export_state.log.clear();
        app.export_state.prepared = true;
    }
    // Handled after the preparation, so that the requested folder and hinting win over the opening
    // defaults. The request is moved out and reset before the export starts, so it is served once
    // even if `begin_export` turns it down.
    if (app.export_state.request) {
        const ExportRequest request = std::move(*app.export_state.request);
        app.export_state.request.reset();
        app.export_state.options.hint = request.hint;
        app.export_state.options.static_masters = true;
        app.export_state.echo = true;
        if (request.folder) app.export_state.options.folder = fs::path(*request.folder);
        print_err(fmt::format("export : dossier {}\n",
                              app.export_state.options.folder ? app.export_state.options.folder->string() : std::string()));
        begin_export(app);
    }
    take_messages(app);
}

void begin_export(app::App& app) {
    // The export copies the font: never with a previewed drawing in it.
    app::cancel_preview(app);
    const model::Font& font = app.doc().font;
    if (menus::is_blank(font.info.family)) {
        app.report_error(lang::tr("Donnez un nom de famille à la fonte (Infos de fonte, Ctrl+I) avant de l’exporter.",
                                  "Give the font a family name (Font Info, Ctrl+I) before exporting it."));
        return;
    }
    const ExportOptions& o = app.export_state.options;
    // Without a folder nothing starts and no message is shown.
    if (!o.folder) return;

    ExportJob job;
    job.font = font;
    // The switches are settled once here and used for the name check, the progress total and the
    // job, so all three agree on what will be produced.
    job.effective = effective_switches(font, o, hint::ttfautohint_path().has_value());
    app.export_state.log.clear();
    if (job.effective.static_instances) {
        if (const auto shared = shared_instance_file(font)) {
            const std::string text = lang::tr(
                fmt::format("Deux instances portent le même nom et seraient écrites dans le même fichier ({})\u00a0: "
                            "donnez à chacune son propre nom (Infos de fonte › Instances). Rien n’a été exporté.",
                            *shared),
                fmt::format("Two instances have the same name and would be written to the same file ({}): give each "
                            "its own name (Font info › Instances). Nothing was exported.",
                            *shared));
            add_line(app, "! " + text);
            app.report_error(text);
            return;
        }
    }
    // An earlier run that is still going on goes on unheard; its thread stays with the others.
    app.export_state.run.reset();
    reap(app);

    // Channel and progress are shared between the job and the window's run. Dropping the run
    // therefore leaves the worker's own references valid. The total is stored before the thread
    // starts, so progress is never shown against an unset total.
    auto channel = std::make_shared<ExportChannel>();
    auto progress = std::make_shared<progress::Progress>();
    progress->total.store(progress_total(font, o, job.effective));
    job.channel = channel;
    job.progress = progress;
    job.repaint = [] { platform::wake(); };
    job.folder = *o.folder;
    job.hint_settings = o.hint_settings;
    job.outlines = o.outlines;
    job.woff = o.woff;
    job.woff2 = o.woff2;
    // The wording is fetched now and travels with the job, so a language change during the export
    // does not mix two languages in its messages.
    job.unit_text = unit_text();
    job.cancel_line = cancel_line();
    job.unmerged_text = unmerged_text();
    job.language = lang::tr("fr", "en");

    auto worker = ExportWorker::start(std::move(job));
    if (!worker) {
        app.report_error(lang::tr(fmt::format("L’export n’a pas pu démarrer : {}", worker.error()),
                                  fmt::format("The export could not start: {}", worker.error())));
        return;
    }
    // The run is recorded only once the worker has started. After a failed start it stays empty,
    // having been reset above, and the window does not show an export in progress.
    app.export_state.workers.push_back(std::move(*worker));
    app.export_state.run = ExportRun{channel, progress, std::chrono::steady_clock::now()};
}

// Only records the request and opens the window; the export itself starts in the next
// `frame_step`. Clearing `prepared` makes the defaults apply afresh even if the window was already
// open.
void scenario_export(app::App& app, const std::vector<std::string>& words) {
    app.export_state.request = scenario_request(words);
    app.export_state.open = true;
    app.export_state.prepared = false;
}

// Stops every worker still listed, including those of earlier runs that the window no longer
// listens to.
void stop_runs(app::App& app) {
    app.export_state.run.reset();
    for (ExportWorker& worker : app.export_state.workers) worker.stop();
    app.export_state.workers.clear();
}

void window(app::App& app, platform::Frame& frame) {
    // Called even when the window is closed, since that is where the preparation flag is cleared.
    // It may also change the run, so it comes before the content is gathered.
    frame_step(app);
    if (!app.export_state.open) return;

    const model::Font& font = app.doc().font;
    ExportOptions& o = app.export_state.options;
    WindowContent content;
    content.interpolates = interpolates(font);
    content.instances = font.instances.size();
    content.masters = font.masters.size();
    if (auto path = hint::ttfautohint_path()) content.hinter_path = short_folder(*path, home_folder(app));
    if (o.folder) content.folder_text = short_folder(*o.folder, home_folder(app));
    // These checks go through the font's glyphs, so their results are kept between frames. They
    // are computed again when the revision changes, or the language, since the contour warning is
    // text. Glyph issues are looked for only with two masters or more.
    if (!app.export_state.checks || app.export_state.checks->revision != app.revision || app.export_state.checks->english != app.english) {
        ui::export_::State::Checks checks;
        checks.revision = app.revision;
        checks.english = app.english;
        checks.open_contours = open_contours_warning(font.glyphs);
        if (font.masters.size() >= 2) checks.glyph_issues = interp::glyph_issues(font).size();
        checks.stale_anchors = cursive::stale_connection_anchors(font);
        app.export_state.checks = std::move(checks);
    }
    content.open_contours = app.export_state.checks->open_contours;
    content.glyph_issues = app.export_state.checks->glyph_issues;
    content.stale_anchors = app.export_state.checks->stale_anchors;
    content.vertical_metrics = [&app] { ui::info::vertical_metrics_summary(app); };
    content.produced = produced_files(font, o);
    content.same_name = same_name_masters(font, o);
    content.running = app.export_state.run.has_value();
    content.log = app.export_state.log;
    if (app.export_state.run) {
        // Messages are taken once per frame, so a running export asks for another frame within 100
        // ms to keep the log and the progress row moving without user input.
        frame.request_repaint_after(std::chrono::milliseconds(100));
        const ExportRun& run = *app.export_state.run;
        content.progress_row = [&app, &run] {
            return tache::progress_ui(app.palette, "Export", *run.progress, run.start);
        };
    }

    // Actions are carried out only after drawing. The progress row refers directly to the current
    // run, and `begin_export` may reset that run, so acting while the window is being drawn would
    // leave the row with a dead reference.
    const WindowActions actions = draw_window(content, o, app.palette);
    // Cancelling only raises a flag for the worker. The run stays shown until its end message or
    // the closing of its channel is seen by `take_messages`.
    if (actions.cancel && app.export_state.run) app.export_state.run->progress->cancel.store(true);
    if (actions.refresh_anchors) app::refresh_connection_anchors(app);
    if (actions.remove_anchors) app::remove_connection_anchors(app);
    if (actions.choose_folder) choose_folder(app);
    if (actions.export_clicked) begin_export(app);
    if (actions.open_folder && o.folder) files::reveal_in_finder(*o.folder);
    if (actions.closed) app.export_state.open = false;
}

}  // namespace quillery::ui::export_
