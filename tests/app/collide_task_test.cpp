// The Collisions view's pair-scan task on a headless application with a fake clock: when scans
// start again, how batches stream in and get sorted, Cancel, failures, and answers that arrive
// too late to be shown.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <variant>

#include "app/ui/collide/glue.h"
#include "app/platform/platform.h"
#include "app_test_util.h"
#include "support/headless_ui.h"
#include "core/model/glyph.h"

namespace quillery {
namespace {

using namespace std::chrono_literals;
using collide::BatchReport;
using collide::ScanPair;
using collide::ScanResult;
using ui::collide::BatchChannel;

// Both overlap fields get the same value and the kern keeps its default, so a test pair reads as
// one that kerning did not change.
ScanPair pair(std::string first, std::string second, double overlap) {
    ScanPair p;
    p.first = std::move(first);
    p.second = std::move(second);
    p.overlap = overlap;
    p.bare_overlap = overlap;
    return p;
}

// The cleared pairs come last here, although BatchReport holds them before the count, so that
// tests without any can leave them out. The count is that of this batch alone: the view adds
// batches up, 100 and then 50 showing as 150.
BatchReport batch(std::vector<ScanPair> pairs, std::uint64_t scanned, std::vector<ScanPair> cleared = {}) {
    return BatchReport{std::move(pairs), std::move(cleared), scanned};
}

// Joins the two names with a space and keeps the list's order, so one comparison checks both which
// pairs are there and how they are sorted. Overlaps are not part of it.
std::vector<std::string> names(const std::vector<ScanPair>& pairs) {
    std::vector<std::string> out;
    for (const auto& p : pairs) out.push_back(p.first + " " + p.second);
    return out;
}

// A scan thread played by the test: each run waits for the steps the test gives it, in order,
// and tells when it has carried one out. A run stops waiting once its scan is cancelled.
struct Script {
    // Ends the run with this text as its error, the way a scan reports a failure it knows about.
    struct Fail {
        std::string text;
    };
    // Ends the run by throwing an int, which a handler for std::exception would not catch.
    struct ThrowNonText {};
    using Step = std::variant<BatchReport, ScanResult, Fail, ThrowNonText>;

    // Shared by the scan thread and the test, and kept alive by whichever lets go last. The master
    // and the tolerance are set before the run is listed; the steps and both progress marks are
    // only touched under the script's mutex.
    struct Run {
        std::string master;
        double tolerance = 0;
        std::deque<Step> steps;
        int done = 0;  // steps carried out
        // Set by an answer, a failure, a throw or an obeyed cancel, but not by a batch, after
        // which the run waits for more steps.
        bool ended = false;
    };

    std::mutex mutex;
    std::condition_variable cv;
    // Grows only, so index n stays the n-th scan started, counted from 0, even after that run has
    // ended.
    std::vector<std::shared_ptr<Run>> runs;
    // False: a run goes on after its cancel flag is set, as a thread that misses it would.
    bool stops_on_cancel = true;

    // The returned function holds a pointer to this script, so the script has to outlive each scan
    // thread that runs it. The font is not looked at: answers come from the steps alone.
    ui::collide::Scanner scanner() {
        return [this](model::Font, std::string master, double tolerance, progress::Progress& progress,
                      std::shared_ptr<BatchChannel> sender) -> std::expected<ScanResult, std::string> {
            auto run = std::make_shared<Run>();
            run->master = master;
            run->tolerance = tolerance;
            {
                std::lock_guard lock(mutex);
                // The thread may get here after scan_task has returned, which is why tests reach a
                // new run through run(n), which waits, rather than by reading the list at once.
                runs.push_back(run);
            }
            cv.notify_all();
            // Counts the step and marks the end under one lock, just before the scanner returns.
            // The test can therefore wake before the application has the answer, so it still has
            // to call the task until the answer is taken.
            auto finish = [&](auto answer) {
                std::lock_guard lock(mutex);
                ++run->done;
                run->ended = true;
                cv.notify_all();
                return answer;
            };
            for (;;) {
                std::unique_lock lock(mutex);
                // Setting the cancel flag does not notify this condition variable, so the wait is
                // cut into 2 ms slices and the flag is looked at after each one that brings no
                // step.
                cv.wait_for(lock, 2ms, [&] { return !run->steps.empty(); });
                // Steps already queued go first: the cancel flag only counts once the queue is
                // empty.
                if (run->steps.empty()) {
                    if (stops_on_cancel && progress.cancelled()) {
                        // An obeyed cancel ends the run without raising the count of steps done,
                        // because no step was carried out.
                        run->ended = true;
                        cv.notify_all();
                        return std::unexpected(std::string("cancelled"));
                    }
                    continue;
                }
                Step step = std::move(run->steps.front());
                run->steps.pop_front();
                // The step is out of the queue and owned by this thread, so the lock can go.
                // Sending happens without it, and the branches below take the mutex again, which
                // would deadlock if it were still held.
                lock.unlock();
                if (auto* b = std::get_if<BatchReport>(&step)) {
                    // The batch is sent before the step is counted, so once play returns it is in
                    // the channel and the next call of scan_task can show it.
                    sender->send(std::move(*b));
                    std::lock_guard relock(mutex);
                    ++run->done;
                    cv.notify_all();
                } else if (auto* r = std::get_if<ScanResult>(&step)) {
                    return finish(std::expected<ScanResult, std::string>(std::move(*r)));
                } else if (auto* f = std::get_if<Fail>(&step)) {
                    return finish(std::expected<ScanResult, std::string>(std::unexpected(f->text)));
                } else {
                    // The step has to be counted before the throw, since nothing after it runs and
                    // play would wait until its timeout. The 0 is only there because finish takes
                    // an argument.
                    finish(0);
                    throw 42;
                }
            }
        };
    }

    std::size_t count() {
        std::lock_guard lock(mutex);
        return runs.size();
    }
    // Waits up to 10 s for the run to be listed and gives null if it never is. Run 0 needs at
    // least one entry, run 3 at least four.
    std::shared_ptr<Run> run(std::size_t n) {
        std::unique_lock lock(mutex);
        cv.wait_for(lock, 10s, [&] { return runs.size() > n; });
        return runs.size() > n ? runs[n] : nullptr;
    }
    // Gives run `n` a step and waits until its thread has carried it out.
    void play(std::size_t n, Step step) {
        // run() locks the mutex and releases it again, so it has to be called before the lock
        // below: the mutex is not recursive.
        auto r = run(n);
        ASSERT_TRUE(r) << "run " << n << " never started";
        std::unique_lock lock(mutex);
        // The target is read under the same lock as the push, so the thread cannot finish the step
        // in between. With 1 step done the target is 2, and steps played earlier do not satisfy
        // it.
        const int target = r->done + 1;
        r->steps.push_back(std::move(step));
        cv.notify_all();
        ASSERT_TRUE(cv.wait_for(lock, 10s, [&] { return r->done >= target; })) << "run " << n << " is stuck";
    }
    void wait_ended(std::size_t n) {
        auto r = run(n);
        std::unique_lock lock(mutex);
        ASSERT_TRUE(cv.wait_for(lock, 10s, [&] { return r->ended; }));
    }
    // Once the application is gone (and with it every scan, cancelled): no run outlives the script.
    void stop_all() {
        {
            std::lock_guard lock(mutex);
            // Tests that let runs ignore their flag leave threads waiting for steps. With this set
            // back they see the flag at their next 2 ms check and end.
            stops_on_cancel = true;
        }
        // The mutex is free again here, as count and wait_ended each lock it themselves.
        for (std::size_t n = 0; n < count(); ++n) wait_ended(n);
    }
};

// The application gets the scripted scanner and a clock that moves only when a test sets it.
// Nothing reaches the state by itself: a batch or an answer is taken in when the test calls
// scan_task, which stands for one frame.
class CollideTask : public ::testing::Test {
protected:
    void SetUp() override {
        made = env.make();
        app().collide.scanner = script.scanner();
        clock().at = start;
    }
    void TearDown() override {
        // The application goes first because that cancels its scans. In the other order stop_all
        // would wait for runs whose flag nobody has set.
        made.app.reset();
        script.stop_all();
    }

    app::App& app() { return *made.app; }
    test::FakeClock& clock() { return *made.clock; }
    ui::collide::CollideState& state() { return app().collide; }
    // Reads the current result at each call. A later frame may put another object in its place, so
    // a test that wants to keep an old list holds the shared pointer instead.
    const ScanResult& shown() { return *state().result; }

    // Calls the task, as each frame of the view does, until the running scan has answered.
    void until_finished() {
        // The deadline uses the real clock: the fake one stands still during the loop and would
        // never reach it.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (state().task && std::chrono::steady_clock::now() < deadline) {
            ui::collide::scan_task(app(), app().collide);
            std::this_thread::yield();
        }
        ASSERT_FALSE(state().task) << "the scan never answered";
    }

    test::HeadlessEnv env;
    test::HeadlessEnv::Made made;
    Script script;
    // Far enough from the clock's epoch that a test can also step back before the start.
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::time_point{} + 1000h;
};

TEST_F(CollideTask, StartsAgainOnlyWhenTheFontTheMasterOrTheToleranceChanged) {
    model::Font& font = app().doc().font;
    model::Master second = font.masters.front();
    second.id = "m02";
    second.name = "Bold";
    font.masters.push_back(second);
    // A copy, because one of the cases below changes the document's master.
    const std::string first_master = app().doc().master_id;

    ui::collide::scan_task(app(), app().collide);
    ASSERT_TRUE(script.run(0));
    EXPECT_EQ(script.run(0)->master, first_master);
    EXPECT_TRUE(state().task);
    for (int frame = 0; frame < 3; ++frame) ui::collide::scan_task(app(), app().collide);
    EXPECT_EQ(script.count(), 1u) << "calls in later frames with the same key start nothing";

    // Each change starts a scan with the new key, drops the streamed pairs and cancels the
    // running scan, whose thread then ends on its own.
    struct Case {
        const char* what;
        std::function<void(app::App&)> change;
        std::string master;
        double tolerance;
    };
    // The changes add up on one application: the second case still has tolerance 5 from the first,
    // and the third keeps both "m02" and 5.
    const std::vector<Case> cases = {
        {"tolerance 0 to 5", [](app::App& a) { a.collide.tolerance = 5; }, first_master, 5},
        {"another master", [](app::App& a) { a.doc().master_id = "m02"; }, "m02", 5},
        {"a touch of the font", [](app::App& a) { a.touch(); }, "m02", 5},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        // Run 0 was started above, so case i works on run i and its change starts run i + 1. Three
        // cases end with four runs. The batch gives each change something to empty.
        script.play(i, batch({pair("A", "V", 12)}, 40));
        ui::collide::scan_task(app(), app().collide);
        ASSERT_EQ(shown().pairs.size(), 1u);
        cases[i].change(app());
        ui::collide::scan_task(app(), app().collide);
        auto run = script.run(i + 1);
        ASSERT_TRUE(run);
        EXPECT_EQ(run->master, cases[i].master);
        EXPECT_EQ(run->tolerance, cases[i].tolerance);
        script.wait_ended(i);  // it waits for steps until it sees its cancel flag
        EXPECT_TRUE(shown().pairs.empty()) << "the list is emptied and refills";
        EXPECT_EQ(shown().scanned, 0u);
        EXPECT_EQ(shown().master, cases[i].master);
        EXPECT_EQ(shown().tolerance, cases[i].tolerance);
        EXPECT_EQ(state().shown_revision, app().revision);
    }
    ASSERT_EQ(script.count(), 4u);

    // A finished scan stays shown until the key changes again.
    ScanResult final;
    // The answer carries the key of the running scan, as a real one would, since the whole result
    // is compared below.
    final.master = "m02";
    final.tolerance = 5;
    final.scanned = 9;
    script.play(3, final);
    until_finished();
    for (int frame = 0; frame < 3; ++frame) ui::collide::scan_task(app(), app().collide);
    EXPECT_EQ(script.count(), 4u);
    EXPECT_EQ(shown(), final);
}

TEST_F(CollideTask, StreamsBatchesAndSortsThemAtMostEvery250ms) {
    state().selected = std::pair<std::string, std::string>("A", "V");
    ui::collide::scan_task(app(), app().collide);
    // Sets the time counted from the start, not from the last call, then runs one frame.
    const auto at = [&](std::chrono::milliseconds ms) {
        clock().at = start + ms;
        ui::collide::scan_task(app(), app().collide);
    };

    // The cleared pairs arrive with overlaps 3, 9 and later 20. Sorted by falling overlap they
    // would come out reversed, so the check on them below can tell arrival order from sorted
    // order.
    script.play(0, batch({pair("b", "c", 5), pair("a", "z", 5)}, 100, {pair("x", "1", 3), pair("x", "2", 9)}));
    at(100ms);
    EXPECT_EQ(names(shown().pairs), (std::vector<std::string>{"b c", "a z"})) << "shown at once, not yet sorted";
    EXPECT_EQ(shown().scanned, 100u);

    // A reader of this frame keeps its list while the next batch comes in.
    std::shared_ptr<const ScanResult> reader = state().result;
    script.play(0, batch({pair("T", "o", 30)}, 50, {pair("y", "1", 20)}));
    at(200ms);
    EXPECT_EQ(names(reader->pairs), (std::vector<std::string>{"b c", "a z"}));
    EXPECT_EQ(names(shown().pairs), (std::vector<std::string>{"b c", "a z", "T o"}));
    EXPECT_EQ(shown().scanned, 150u);

    // Before the first sort, time counts from the start of the scan, so this frame stands at
    // exactly 250 ms.
    at(250ms);
    EXPECT_EQ(names(shown().pairs), (std::vector<std::string>{"b c", "a z", "T o"})) << "250 ms is not more than 250";
    at(251ms);
    // The largest overlap comes first, here 30. The two pairs at 5 are ordered by name, which puts
    // "a z" before "b c" although it arrived second.
    EXPECT_EQ(names(shown().pairs), (std::vector<std::string>{"T o", "a z", "b c"}));
    EXPECT_EQ(names(shown().cleared), (std::vector<std::string>{"x 1", "x 2", "y 1"})) << "cleared stays in arrival order";

    script.play(0, batch({pair("L", "T", 40)}, 10));
    at(300ms);
    EXPECT_EQ(names(shown().pairs).back(), "L T") << "the last sort was 49 ms ago";
    clock().at = start - 1s;  // a clock that went backwards counts as no time
    ui::collide::scan_task(app(), app().collide);
    EXPECT_EQ(names(shown().pairs).back(), "L T");
    // The last sort was at 251 ms, so 502 ms is 251 ms later, just over the limit.
    at(502ms);
    EXPECT_EQ(names(shown().pairs).front(), "L T");
    EXPECT_EQ(state().selected, (std::pair<std::string, std::string>("A", "V"))) << "streaming keeps the selection";

    // The final answer replaces what was streamed; its duration is taken on the app's clock.
    ScanResult final;
    final.master = app().doc().master_id;
    final.pairs = {pair("T", "o", 30)};
    // The batches add up to 100 + 50 + 10 = 160, so 161 can only come from the answer.
    final.scanned = 161;
    // The clock is set before the answer is played, as the duration is taken when a frame picks
    // the answer up.
    clock().at = start + 1234ms;
    script.play(0, final);
    until_finished();
    EXPECT_EQ(shown(), final);
    EXPECT_EQ(state().last_ms, 1234u);
    EXPECT_FALSE(state().selected);
    EXPECT_FALSE(state().batches);
}

TEST_F(CollideTask, CancelKeepsTheSortedPartialResultAndALateAnswerIsNeverShown) {
    // The run has to live on after the cancel so that it can still send a batch and an answer.
    script.stops_on_cancel = false;
    for (bool english : {true, false}) {
        SCOPED_TRACE(english ? "English" : "French");
        app().english = english;
        // The number of runs so far is the index of the next one: 0 in the first round, 1 in the
        // second.
        const std::size_t run = script.count();
        // A new revision makes a new key. Without it the second round would find the cancelled
        // result still current and start nothing.
        app().touch();
        ui::collide::scan_task(app(), app().collide);
        script.play(run, batch({pair("b", "c", 5), pair("A", "V", 5), pair("T", "o", 30)}, 70));
        // 10 ms is too short for a sort, so the frame shows arrival order and the sorted list
        // after the cancel is the work of cancel_scan.
        clock().at += 10ms;
        ui::collide::scan_task(app(), app().collide);
        EXPECT_EQ(names(shown().pairs), (std::vector<std::string>{"b c", "A V", "T o"}));
        const std::uint64_t last_ms = state().last_ms;

        ui::collide::cancel_scan(app(), app().collide);
        EXPECT_FALSE(state().task);
        // "A V" and "b c" tie at 5 and go by name, with the capital first.
        EXPECT_EQ(names(shown().pairs), (std::vector<std::string>{"T o", "A V", "b c"}));
        EXPECT_EQ(shown().scanned, 70u);
        EXPECT_EQ(app().status, english ? "Pair scan cancelled: the table only shows the pairs scanned so far."
                                        : "Balayage des paires annulé : le tableau ne montre que les paires déjà "
                                          "balayées.");
        EXPECT_EQ(state().last_ms, last_ms) << "the duration stays that of the last finished scan";
        EXPECT_EQ(ui::collide::summary(app(), app().collide).scanned, 70u);

        // The thread, had it missed the flag, still answers: nothing of it is read, and the
        // partial result under its key starts no new scan.
        ScanResult late;
        late.pairs = {pair("Z", "Z", 99)};
        late.scanned = 1000;
        script.play(run, batch({pair("Y", "Y", 80)}, 5));
        script.play(run, late);
        for (int frame = 0; frame < 3; ++frame) ui::collide::scan_task(app(), app().collide);
        EXPECT_EQ(names(shown().pairs), (std::vector<std::string>{"T o", "A V", "b c"}));
        EXPECT_EQ(script.count(), run + 1);
    }
    EXPECT_EQ(state().last_ms, 0u) << "no scan finished";
}

TEST_F(CollideTask, ASupersededScanNeverReachesTheView) {
    script.stops_on_cancel = false;
    ui::collide::scan_task(app(), app().collide);
    script.play(0, batch({pair("A", "V", 10)}, 20));
    state().tolerance = 5;
    ui::collide::scan_task(app(), app().collide);
    ASSERT_TRUE(script.run(1));

    // The old run did not see its cancel flag in time: its batch and answer go nowhere.
    ScanResult old;
    old.pairs = {pair("A", "V", 10)};
    old.scanned = 20;
    script.play(0, batch({pair("L", "T", 8)}, 3));
    script.play(0, old);
    // Only this batch counts: the 20 pairs from before the change and the 3 sent late are not
    // added to its 4.
    script.play(1, batch({pair("T", "o", 9)}, 4));
    // A second is more than the sort interval, so this frame both takes in the batch and may sort.
    clock().at += 1s;
    ui::collide::scan_task(app(), app().collide);
    EXPECT_EQ(names(shown().pairs), (std::vector<std::string>{"T o"}));
    EXPECT_EQ(shown().scanned, 4u);
    EXPECT_TRUE(state().task);
}

TEST_F(CollideTask, FailuresGoToTheStatusLineAndKeepWhatWasStreamed) {
    struct Case {
        bool english;
        Script::Step failure;
        std::string status;
    };
    // The label follows the language and the reason is passed on as it is. A throw that carries no
    // text gives "erreur interne" in both languages. The French label has a no-break space before
    // its colon.
    const std::vector<Case> cases = {
        {true, Script::Fail{"out of memory"}, "Scanning pairs: out of memory"},
        {false, Script::Fail{"mémoire épuisée"}, "Balayage des paires\u00a0: mémoire épuisée"},
        {true, Script::ThrowNonText{}, "Scanning pairs: erreur interne"},
        {false, Script::ThrowNonText{}, "Balayage des paires\u00a0: erreur interne"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].status);
        app().english = cases[i].english;
        // Each case needs a new key, as a failed scan is not repeated under the old one.
        app().touch();
        app().status.clear();
        const std::uint64_t revision = app().revision;
        ui::collide::scan_task(app(), app().collide);
        // No frame runs between the batch and the failure, so the batch is still in the channel
        // when the scan fails. It has to be read before the failure closes the scan, or the list
        // would be empty.
        script.play(i, batch({pair("A", "V", 10)}, 20));
        script.play(i, cases[i].failure);
        until_finished();
        EXPECT_EQ(app().status, cases[i].status);
        EXPECT_EQ(names(shown().pairs), (std::vector<std::string>{"A V"}));
        EXPECT_EQ(state().last_ms, 0u);
        for (int frame = 0; frame < 3; ++frame) ui::collide::scan_task(app(), app().collide);
        EXPECT_EQ(script.count(), i + 1) << "a failed scan is not started again under the same key";
        EXPECT_EQ(state().shown_revision, revision);
    }
}

// A glyph whose square outline reaches 50 units past its own advance: set after itself, or
// before "B", it runs into the next one.
model::Layer overhanging_square(double width) {
    model::Layer layer = test::square_layer();
    layer.width = width;
    return layer;
}

TEST_F(CollideTask, RealScanOfACopyGivesTheSummaryCounts) {
    {
        model::Font font;
        for (const char* name : {"A", "B"}) {
            auto g = model::Glyph::make(name);
            g.layers.emplace(font.masters.front().id, overhanging_square(50));
            font.add_glyph(std::move(g));
        }
        font.reindex();
        // Read before the font is moved away on the next line.
        app().doc().master_id = font.masters.front().id;
        app().doc().font = std::move(font);
    }
    app().touch();
    model::Font& font = app().doc().font;
    const std::string master = app().doc().master_id;
    // With no scanner set, the task runs the real scan.
    state().scanner = nullptr;

    EXPECT_EQ(ui::collide::summary(app(), app().collide).found, 0u) << "no result yet";
    ui::collide::scan_task(app(), app().collide);
    until_finished();
    const ScanResult& r = shown();
    EXPECT_EQ(r.master, master);
    // Two glyphs give 2 x 2 ordered pairs, each glyph followed by itself included. All four
    // overlap alike, so their order is that of their names.
    EXPECT_EQ(r.scanned, 4u);
    EXPECT_EQ(names(r.pairs), (std::vector<std::string>{"A A", "A B", "B A", "B B"}));
    EXPECT_EQ(r.pairs.front().overlap, 50);

    // Settled counts the found pairs that have an answer of either kind, by exact names; the
    // fixes are read from the font, without a new scan.
    font.fixes = {{"A", "B", collide::FixKind::Ligature}, {"B", "B", collide::FixKind::Alternate},
                  {"a", "b", collide::FixKind::Ligature}};
    const ui::collide::Summary s = ui::collide::summary(app(), app().collide);
    EXPECT_EQ(s.scanned, 4u);
    EXPECT_EQ(s.found, 4u);
    EXPECT_EQ(s.settled, 2u);
}

TEST_F(CollideTask, AFontWithNothingDrawnFinishesWithNothingScanned) {
    state().scanner = nullptr;
    const std::string status = app().status;
    ui::collide::scan_task(app(), app().collide);
    until_finished();
    EXPECT_EQ(shown().scanned, 0u);
    EXPECT_TRUE(shown().pairs.empty());
    EXPECT_EQ(app().status, status) << "a finished scan is no failure";
}

TEST_F(CollideTask, StatusWidgetShowsTheLastScanOrTheRunningOneWithCancel) {
    test::HeadlessUi ui;
    platform::Frame frame;
    // One frame of the widget. The summary is taken anew inside it, so the count shown is that of
    // the moment of drawing.
    const auto draw = [&] {
        const ui::collide::Summary s = ui::collide::summary(app(), app().collide);
        ui::collide::scan_status(app(), app().collide, frame, app().palette, s.scanned);
    };
    ui::collide::scan_task(app(), app().collide);
    ScanResult final;
    final.master = app().doc().master_id;
    final.scanned = 1200;
    clock().at = start + 85ms;
    script.play(0, final);
    until_finished();
    ui.frame(draw);
    EXPECT_TRUE(ui.element(ui::common::Role::Label, "1200 pairs scanned · kerning applied · 85 ms"))
        << ui::common::dump(ui::common::registry().last_frame());

    app().touch();
    ui::collide::scan_task(app(), app().collide);
    script.play(1, batch({pair("b", "c", 5), pair("T", "o", 30)}, 7));
    // Brings the batch into the state, so that the cancel has a partial list to keep. The clock
    // has not moved since the scan began, so the list is still unsorted.
    ui::collide::scan_task(app(), app().collide);
    ui.frame(draw);
    const ui::common::Element* cancel = ui.element(ui::common::Role::Button, "Cancel Scanning pairs");
    ASSERT_TRUE(cancel) << ui::common::dump(ui::common::registry().last_frame());
    // The centre is worked out before the click draws further frames, which replace the elements
    // the pointer refers to.
    ui.click(test::HeadlessUi::centre(*cancel), draw);
    EXPECT_FALSE(state().task);
    EXPECT_EQ(app().status, "Pair scan cancelled: the table only shows the pairs scanned so far.");
    EXPECT_EQ(names(shown().pairs), (std::vector<std::string>{"T o", "b c"}));
    // The labels belong to the last frame drawn, so the state after the cancel needs a frame of
    // its own.
    ui.frame(draw);
    EXPECT_TRUE(ui.element(ui::common::Role::Label, "7 pairs scanned · kerning applied · 85 ms"))
        << "the partial count with the duration of the last finished scan";
}

TEST(CollideTexts, ScanLineInBothLanguages) {
    EXPECT_EQ(ui::collide::scan_line(true, 1200, 85), "1200 pairs scanned · kerning applied · 85 ms");
    EXPECT_EQ(ui::collide::scan_line(false, 0, 0), "0 paires balayées · crénage compris · 0 ms");
    EXPECT_EQ(ui::collide::task_label(false), "Balayage des paires");
}

}  // namespace
}  // namespace quillery
