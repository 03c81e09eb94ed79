// The application's current background task (the automations): start, cancel, and the
// per-frame poll that applies a result only to the font it was computed from.
#include <fmt/format.h>

#include "app/app/app.h"
#include "app/lang/lang.h"
#include "app/plantage/plantage.h"

namespace quillery::app {

namespace {

std::string labelled(bool english, std::string_view label, std::string_view text) {
    return fmt::format("{}{} {}", label, lang::colon(english), text);
}

}  // namespace

bool App::start_task(std::string label,
                     std::function<std::expected<AutomationResult, std::string>(model::Font, progress::Progress&)> job) {
    auto& task = background.task;
    if (task) {
        status = fmt::format("{} {}", lang::tr(english, "Un calcul est déjà en cours :", "A computation is already running:"),
                             task->tache.label);
        return false;
    }
    model::Font copy = doc().font;
    auto body = [job = std::move(job), copy = std::move(copy)](progress::Progress& p) mutable {
        return job(std::move(copy), p);
    };
    task = CurrentTask{tache::Tache<AutomationResult>::spawn(english, label, revision, active_id, std::move(body)), label};
    status = labelled(english, label, lang::tr(english, "calcul en cours…", "computing…"));
    return true;
}

void App::cancel_task() {
    auto& task = background.task;
    if (!task) return;
    task->tache.cancel();
    status = labelled(english, task->tache.label, lang::tr(english, "arrêt demandé…", "stopping…"));
}

void App::poll_current() {
    auto& task = background.task;
    if (!task) return;
    auto answer = task->tache.poll();
    if (answer.state == tache::TacheState::Pending) return;
    CurrentTask finished = std::move(*task);
    task.reset();
    const std::string label = finished.tache.label;
    switch (answer.state) {
        case tache::TacheState::Failed: report_error(fmt::format("{} : {}", label, answer.error)); return;
        case tache::TacheState::Cancelled:
            status = labelled(english, label, lang::tr(english, "annulé, la fonte est intacte.",
                                                       "cancelled, the font is untouched."));
            return;
        case tache::TacheState::Pending: return;
        case tache::TacheState::Done: break;
    }
    AutomationResult& result = *answer.value;
    if (result.failed) {
        status = "! " + labelled(english, label, result.message);
        return;
    }
    if (result.unchanged) {
        status = lang::tr(english, "Rien n’a changé.", "Nothing changed.");
        return;
    }
    if (finished.tache.revision != revision || finished.tache.document != active_id) {
        status = labelled(english, label, lang::tr(english, "la fonte a été modifiée pendant le calcul : son résultat est écarté. Relancez-le.",
                                                   "the font was modified during the computation: its result is discarded. Run it again."));
        return;
    }
    checkpoint_font(finished.undo_label);
    Document& d = doc();
    model::Font& font = d.font;
    std::string& master_id = d.master_id;
    font = std::move(result.font);
    font.reindex();
    if (!font.master(master_id)) master_id = font.masters.empty() ? std::string() : font.masters.front().id;
    d.edit_view.sync_with_font(font);
    touch();
    status = result.message;
}

}  // namespace quillery::app

namespace quillery::app {

bool App::run_guarded(const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (...) {
        plantage::capture_current_exception();
    }
    // A piece that fails in every frame would write a backup and a report per frame: one
    // report per shown internal-error window is enough.
    if (background.internal_error_pending) {
        (void)plantage::take_caught();
        return false;
    }
    write_crash_report();
    return false;
}

void App::frame_services() {
    frame_start = services.clock->now();
    poll_current();
    poll_open_task();
    backup_step();
}

}  // namespace quillery::app
