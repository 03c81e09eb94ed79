// The export window on the session: its opening, the automation requests, the start of a run
// on a copy of the active font, the run's messages and the window's actions.
#include "app/ui/export/host.h"

#include <cstdio>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "app/lang/lang.h"
#include "app/platform/platform.h"
#include "app/session/session.h"
#include "app/tache/tache.h"
#include "app/ui/menus/menus.h"
#include "core/compile/compile.h"
#include "core/files/files.h"
#include "core/hint/hint.h"
#include "core/model/glyph.h"

namespace quillery::ui::export_ {

namespace fs = std::filesystem;

namespace {

void print_err(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stderr); }

std::optional<fs::path> home_folder(const app::Session& session) {
    auto home = session.services.environment ? session.services.environment->get("HOME") : std::nullopt;
    if (!home || home->empty()) return std::nullopt;
    return fs::path(*home);
}

// Threads whose runs have ended are joined and forgotten.
void reap(State& state) {
    std::erase_if(state.workers, [](const ExportWorker& w) { return w.finished(); });
}

void end_run(State& state) {
    state.run.reset();
    reap(state);
}

void add_line(State& state, std::string line) {
    if (state.echo) print_err(fmt::format("export : {}\n", line));
    state.log.push_back(std::move(line));
}

// Takes every message waiting, without waiting. The channel is looked at before the
// messages are taken, so a channel seen closed has nothing more to come.
void take_messages(bool english, State& state) {
    if (!state.run) return;
    const bool closed = state.run->channel->closed();
    bool ended = false;
    for (ExportMessage& message : state.run->channel->take()) {
        if (message.end) {
            ended = true;
            break;
        }
        add_line(state, std::move(message.line));
    }
    if (!ended && closed) add_line(state, silent_end_line(english));
    if (ended || closed) end_run(state);
}

void choose_folder(app::Session& session, State& state) {
    const bool english = session.english;
    auto chosen = session.services.dialogs->pick_folder(lang::tr(english, "Dossier d’export", "Export folder"));
    if (!chosen) {
        session.report_error(lang::tr(english, "La fenêtre de choix du dossier ne peut pas s’ouvrir (zenity n’est pas installé).",
                                      "The folder window cannot appear (zenity is not installed)."));
        return;
    }
    if (!*chosen) return;
    const fs::path folder(**chosen);
    state.options.folder = folder;
    session.settings.export_dir = **chosen;
    session.settings.remember_access(folder);
    if (auto saved = session.settings.save(); !saved) session.status = saved.error();
}

// The file name two instances of the same family and name would both be written to; none
// when every instance has its own. (Names that only fold alike are numbered by the run.)
std::optional<std::string> shared_instance_file(const model::Font& font) {
    std::set<std::pair<std::string, std::string>> seen;
    for (const model::Instance& instance : font.instances) {
        const std::string& family = instance.family.empty() ? font.info.family : instance.family;
        if (!seen.emplace(family, instance.name).second)
            return fmt::format("{}-{}", file_stem(family), file_stem(instance.name));
    }
    return std::nullopt;
}

}  // namespace

void frame_step(const Host& host) {
    app::Session& session = host.session;
    State& state = host.state;
    if (!state.open) {
        state.prepared = false;
        return;
    }
    const model::Font& font = session.doc().font;
    if (!state.prepared) {
        apply_opening_defaults(state.options, font);
        state.options.folder =
            opening_folder(state.options.folder, session.settings.export_dir, session.doc().path, home_folder(session));
        state.log.clear();
        state.prepared = true;
    }
    if (state.request) {
        const ExportRequest request = std::move(*state.request);
        state.request.reset();
        state.options.hint = request.hint;
        state.options.static_masters = true;
        state.echo = true;
        if (request.folder) state.options.folder = fs::path(*request.folder);
        print_err(fmt::format("export : dossier {}\n",
                              state.options.folder ? state.options.folder->string() : std::string()));
        begin_export(host);
    }
    take_messages(session.english, state);
}

void begin_export(const Host& host) {
    app::Session& session = host.session;
    State& state = host.state;
    // The export copies the font: never with a previewed drawing in it.
    host.session.cancel_preview();
    const bool english = session.english;
    const model::Font& font = session.doc().font;
    if (menus::is_blank(font.info.family)) {
        session.report_error(lang::tr(english, "Donnez un nom de famille à la fonte (Infos de fonte, Ctrl+I) avant de l’exporter.",
                                      "Give the font a family name (Font Info, Ctrl+I) before exporting it."));
        return;
    }
    const ExportOptions& o = state.options;
    if (!o.folder) return;

    ExportJob job;
    job.font = font;
    job.effective = effective_switches(font, o, hint::ttfautohint_path().has_value());
    state.log.clear();
    if (job.effective.static_instances) {
        if (const auto shared = shared_instance_file(font)) {
            const std::string text = lang::tr(
                english,
                fmt::format("Deux instances portent le même nom et seraient écrites dans le même fichier ({})\u00a0: "
                            "donnez à chacune son propre nom (Infos de fonte › Instances). Rien n’a été exporté.",
                            *shared),
                fmt::format("Two instances have the same name and would be written to the same file ({}): give each "
                            "its own name (Font info › Instances). Nothing was exported.",
                            *shared));
            add_line(state, "! " + text);
            session.report_error(text);
            return;
        }
    }
    // An earlier run that is still going on goes on unheard; its thread stays with the others.
    state.run.reset();
    reap(state);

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
    job.unit_text = unit_text(english);
    job.cancel_line = cancel_line(english);
    job.unmerged_text = unmerged_text(english);
    job.language = lang::tr(english, "fr", "en");

    auto worker = ExportWorker::start(std::move(job));
    if (!worker) {
        session.report_error(lang::tr(english, fmt::format("L’export n’a pas pu démarrer : {}", worker.error()),
                                  fmt::format("The export could not start: {}", worker.error())));
        return;
    }
    state.workers.push_back(std::move(*worker));
    state.run = ExportRun{channel, progress, std::chrono::steady_clock::now()};
}

void scenario_export(State& state, const std::vector<std::string>& words) {
    state.request = scenario_request(words);
    state.open = true;
    state.prepared = false;
}

void stop_runs(State& state) {
    state.run.reset();
    for (ExportWorker& worker : state.workers) worker.stop();
    state.workers.clear();
}

void window(const Host& host, platform::Frame& frame) {
    frame_step(host);
    app::Session& session = host.session;
    State& state = host.state;
    if (!state.open) return;

    const model::Font& font = session.doc().font;
    ExportOptions& o = state.options;
    WindowContent content;
    content.interpolates = interpolates(font);
    content.instances = font.instances.size();
    content.masters = font.masters.size();
    if (auto path = hint::ttfautohint_path()) content.hinter_path = short_folder(*path, home_folder(session));
    if (o.folder) content.folder_text = short_folder(*o.folder, home_folder(session));
    if (!state.checks || state.checks->revision != session.revision)
        state.checks = State::Checks{session.revision, fontchecks::run(font, fontchecks::EXPORT_WINDOW)};
    content.findings = state.checks->findings;
    content.vertical_metrics = host.vertical_metrics;
    content.produced = produced_files(font, o);
    content.same_name = same_name_masters(font, o);
    content.running = state.run.has_value();
    content.log = state.log;
    content.english = session.english;
    if (state.run) {
        frame.request_repaint_after(std::chrono::milliseconds(100));
        const ExportRun& run = *state.run;
        content.progress_row = [&session, &run] {
            return tache::progress_ui(session.english, session.palette, "Export", *run.progress, run.start);
        };
    }

    const WindowActions actions = draw_window(content, o, session.palette);
    if (actions.cancel && state.run) state.run->progress->cancel.store(true);
    if (actions.refresh_anchors) host.refresh_anchors();
    if (actions.remove_anchors) host.remove_anchors();
    if (actions.choose_folder) choose_folder(session, state);
    if (actions.export_clicked) begin_export(host);
    if (actions.open_folder && o.folder) files::reveal_in_finder(*o.folder);
    if (actions.closed) state.open = false;
}

}  // namespace quillery::ui::export_
