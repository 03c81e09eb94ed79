// The pair-scan task: one scan at a time on a copy of the font, its batches streamed into the
// shown result and re-sorted at most every 250 ms, its final answer replacing them.
#include "app/ui/collide/glue.h"

#include <cmath>

#include "app/platform/platform.h"
#include "core/lang/lang.h"

namespace quillery::ui::collide {

namespace {

using Clock = std::chrono::steady_clock;

// Compared strictly. With the last sort at 1000 ms, a batch taken at 1200 ms is only appended; the
// next frame at 1260 ms sorts everything, 260 ms having passed.
constexpr auto sort_interval = std::chrono::milliseconds(250);

// The shown result, ready to change: copied first when a reader holds it.
ScanResult& result_for_change(CollideState& st) {
    if (!st.result) {
        st.result = std::make_shared<ScanResult>();
    } else if (st.result.use_count() > 1) {
        // A drawing may hold the same list through its own handle, as `view` does. Changing a copy
        // leaves that reader's pairs and positions valid, and an unshared result is changed in
        // place at no cost.
        st.result = std::make_shared<ScanResult>(*st.result);
    }
    return *st.result;
}

// A clock that went backwards counts as no time.
Clock::duration since(Clock::time_point then, Clock::time_point now) {
    return now > then ? now - then : Clock::duration::zero();
}

// Leaves the shown result and its key alone, so whatever was streamed stays current. The thread's
// own channel handle keeps its sends valid after this one is dropped.
void end_task(CollideState& st) {
    st.task.reset();
    st.batches.reset();
}

// The last clause covers the first frame, when a default key could equal the session's. After a
// failed or cancelled scan a result is still there, so nothing restarts until the revision, master
// or tolerance changes.
bool key_is_stale(const app::Session& session, const CollideState& st) {
    return session.revision != st.shown_revision || session.doc().master_id != st.shown_master ||
           st.tolerance != st.shown_tolerance || std::isnan(st.tolerance) || std::isnan(st.shown_tolerance) ||
           (!st.result && !st.task);
}

// Records the key when the scan starts, not when it ends. Otherwise the next frame would find the
// key stale again and restart the scan it had just begun.
void start_scan(app::Session& session, CollideState& st, std::uint64_t revision) {
    if (st.task) {
        // The old thread runs on to its end; nothing it sends is read again.
        st.task->cancel();
        end_task(st);
    }
    std::string master = session.doc().master_id;
    const double tolerance = st.tolerance;
    auto batches = std::make_shared<BatchChannel>();
    // Copied, not moved, so a scripted scanner stays in the state for later scans.
    Scanner scanner = st.scanner;
    if (!scanner) {
        // A failure of the scan is worded in the language it was started in.
        scanner = [english = bool(session.english)](model::Font font, std::string master, double tolerance,
                                                    progress::Progress& progress, std::shared_ptr<BatchChannel> batches) {
            return scan_pairs_thread(english, std::move(font), std::move(master), tolerance, progress,
                                     std::move(batches));
        };
    }
    // The job owns its font, so edits made meanwhile don't reach the scan. It is mutable because
    // it moves its captures out, which makes it good for one run only.
    auto job = [scanner = std::move(scanner), font = session.doc().font, master, tolerance,
                sender = batches](progress::Progress& progress) mutable {
        return scanner(std::move(font), std::move(master), tolerance, progress, std::move(sender));
    };
    st.task = tache::Tache<ScanResult>::spawn(session.english, std::string(task_label(session.english)), revision, session.doc().backup_id,
                                              std::move(job), [] { platform::wake(); });
    const auto now = session.services.clock->now();
    st.task->started = now;
    st.batches = std::move(batches);
    // A new object, not a cleared one: a reader holding the previous result keeps it whole.
    auto empty = std::make_shared<ScanResult>();
    empty->master = master;
    empty->tolerance = tolerance;
    st.result = std::move(empty);
    st.shown_master = std::move(master);
    st.shown_revision = revision;
    st.shown_tolerance = tolerance;
    st.sorted_at = now;
    st.unsorted = false;
}

// Needs `st.task` to be set; `scan_task` sees to that.
void poll(app::Session& session, CollideState& st) {
    std::vector<BatchReport> arrived = st.batches ? st.batches->take() : std::vector<BatchReport>{};
    if (!arrived.empty()) {
        ScanResult& result = result_for_change(st);
        for (BatchReport& report : arrived) add_batch(result, std::move(report));
        st.unsorted = true;
    }
    const auto now = session.services.clock->now();
    if (st.unsorted && since(st.sorted_at, now) > sort_interval) {
        sort_pairs(result_for_change(st).pairs);
        st.unsorted = false;
        st.sorted_at = now;
    }

    auto answer = st.task->poll();
    switch (answer.state) {
        case tache::TacheState::Pending: return;
        case tache::TacheState::Cancelled: break;
        case tache::TacheState::Done:
            // Measured up to the frame that notices the answer, so waiting between frames counts
            // too.
            st.last_ms = static_cast<std::uint64_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(since(st.task->started, now)).count());
            // The final answer replaces the streamed pairs instead of joining them, which would
            // list them twice.
            st.result = std::make_shared<ScanResult>(std::move(*answer.value));
            st.unsorted = false;
            // `keep_selection` then picks the first pair of the final list.
            st.selected.reset();
            break;
        case tache::TacheState::Failed:
            session.status = failure_status(session.english, st.task->label, answer.error);
            break;
    }
    end_task(st);
}

}  // namespace

// Several drawings may call this in one frame. Once the first has started a scan the key matches,
// so later calls only poll it.
void scan_task(app::Session& session, CollideState& st) {
    const std::uint64_t revision = session.revision;
    if (key_is_stale(session, st)) {
        start_scan(session, st, revision);
    } else if (!st.task) {
        return;
    }
    poll(session, st);
}

// Counts against the font's present answers, so a new answer shows without a new scan.
Summary summary(const app::Session& session, const CollideState& st) {
    return summarize(st.result.get(), session.doc().font.fixes);
}

void cancel_scan(app::Session& session, CollideState& st) {
    if (!st.task) return;
    st.task->cancel();
    end_task(st);
    // With fewer than two pairs there is nothing to order, and the possible copy of a shared
    // result is avoided.
    if (st.result && st.result->pairs.size() >= 2) sort_pairs(result_for_change(st).pairs);
    st.unsorted = false;
    session.status = std::string(cancel_status(session.english));
}

std::optional<Running> running(const CollideState& st) {
    if (!st.task) return std::nullopt;
    // The progress pointer is borrowed from the task: draw with it before calling `cancel_scan`,
    // not after.
    return Running{st.task->label, st.task->progress.get(), st.task->started};
}

void scan_status(app::Session& session, CollideState& st, platform::Frame& frame, const theme::Palette& palette,
                 std::uint64_t scanned) {
    const std::optional<Running> task = running(st);
    if (task) frame.request_repaint_after(repaint_interval);
    if (draw_status(session.english, palette, task, scanned, st.last_ms)) cancel_scan(session, st);
}

}  // namespace quillery::ui::collide
