// Scripts run from the interface, headless: real runs on the worker thread against a fake
// application side with its own clock; the answers given in advance and the dialog's reply
// as pure mappings; the closed channel and the callback's ends.
#include <gtest/gtest.h>

#include <thread>

#include "app/ui/scripts/scripts.h"
#include "app_test_util.h"
#include "core/model/glyph.h"

namespace quillery {
namespace {

namespace scripts = ui::scripts;
using lua::UiAnswer;
using lua::UiRequest;

// Application side for the tests. It records status texts, errors and result fonts and applies
// none of them, so font() and revision() stay as they were until a test changes them.
struct ScriptsRunFakeHost final : scripts::Host {
    // The clock stands still unless a test sets it, which lets time limits be checked to the
    // millisecond without waiting.
    scripts::Clock::time_point at = scripts::Clock::now();
    model::Font font_;
    // The first number tells documents apart and the second counts edits, as the table of outcomes
    // below uses them: {7, 2} is an edit and {8, 1} another document.
    scripts::StartRevision rev{7, 1};
    std::vector<std::string> statuses;
    std::vector<std::string> errors;
    std::vector<model::Font> installed;
    bool speaks_english = true;

    // One glyph "A" with a square layer. The layer is stored under the first master's id, the same
    // id current_master() returns, and selection() names the same glyph, so scripts have an
    // outline to work on.
    ScriptsRunFakeHost() {
        auto a = model::Glyph::make("A", 0x41);
        a.layers.emplace(font_.masters.front().id, test::square_layer());
        font_.add_glyph(std::move(a));
        font_.reindex();
    }
    scripts::Clock::time_point now() const override { return at; }
    const model::Font& font() const override { return font_; }
    std::vector<std::string> selection() const override { return {"A"}; }
    std::string current_master() const override { return font_.masters.front().id; }
    bool backdrop_follows() const override { return true; }
    scripts::StartRevision revision() const override { return rev; }
    void set_status(std::string text) override { statuses.push_back(std::move(text)); }
    void report_error(std::string_view message) override { errors.emplace_back(message); }
    void install_result(model::Font font) override { installed.push_back(std::move(font)); }
    // An empty optional inside a successful result means that the user cancelled; a failure would
    // be the error string instead.
    std::expected<std::optional<std::string>, std::string> choose_open_path(const std::filesystem::path&) override {
        return std::optional<std::string>{};
    }
    std::expected<std::optional<std::string>, std::string> choose_save_path(const std::filesystem::path&,
                                                                         std::string_view) override {
        return std::optional<std::string>{};
    }
    void reveal(const std::filesystem::path&) override {}
    bool english() const override { return speaks_english; }
    std::string status() const { return statuses.empty() ? std::string() : statuses.back(); }
};

// Polls as the frame does until the run ends or shows a question. The worker runs on its
// own thread, so this waits for it.
void settle(scripts::ScriptsState& state, ScriptsRunFakeHost& host) {
    // Uses the real clock, not host.at: the fake clock does not move by itself, so a deadline on
    // it would never pass.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (state.run && !state.run->pending_request && std::chrono::steady_clock::now() < deadline) {
        scripts::poll(state, host);
        // Sleeps only while there is still something to wait for, as poll() may have ended the run
        // or brought up a question.
        if (state.run && !state.run->pending_request) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Fixture without an application: the script state and the fake host are driven directly, so each
// revision, clock value and answer is under the test's control.
class ScriptRuns : public ::testing::Test {
protected:
    test::HeadlessEnv env;  // the scripts and plug-ins folders go to a private folder
    scripts::ScriptsState state;
    ScriptsRunFakeHost host;

    // Returns while the worker is still running. Answers given here are used up in order before a
    // dialog would open.
    void start(std::string source, std::deque<std::string> answers = {}) {
        scripts::run(state, host, std::move(source), "Script", std::move(answers), std::nullopt);
    }
};

TEST_F(ScriptRuns, OutcomesReachTheOutputStatusAndFont) {
    struct Case {
        const char* script;
        scripts::StartRevision at_end;  // the application's revision when the result arrives
        const char* output;             // exact, or the start of the output for errors
        bool error;
        const char* status;
        bool installed;
    };
    const char* discarded = "(no output)\nThe font was modified while the script ran: its result is discarded. Run it again.";
    // What counts as a change is the command, not a visible difference: "select all" alone already
    // installs a font. The revision matters only for such runs, so the same {8, ...} document
    // change discards one case and leaves a plain print untouched. Output made of blanks counts as
    // no output.
    const Case cases[] = {
        {"print('hi')", {7, 1}, "hi\n", false, "Script: no change", false},
        {"", {7, 1}, "(no output)", false, "Script: no change", false},
        {"print('  ')", {7, 1}, "(no output)", false, "Script: no change", false},
        {"batch('select all')", {7, 1}, "(no output)", false, "Script: font modified", true},
        // An edit of the font, or another document brought forward, during a changing run.
        {"batch('select all')", {7, 2}, discarded, true, "Script: result discarded", false},
        {"batch('select all')", {8, 1}, discarded, true, "Script: result discarded", false},
        // A run that changes nothing is never discarded.
        {"print('x')", {8, 5}, "x\n", false, "Script: no change", false},
        // Trailing blank output is dropped before the message.
        {"print('a') print('') error('M', 0)", {7, 1}, "a\nthe script stopped on an error: M", true, "Script: error",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // A new host per case puts the revision back to {7, 1} and clears the records, so one
        // case's status or installed font cannot satisfy the next.
        host = ScriptsRunFakeHost();
        start(c.script);
        ASSERT_TRUE(state.run.has_value());
        EXPECT_EQ(host.status(), "Script: script running…");
        // Set after the start and before the first poll(). The run has already noted {7, 1}, and
        // results are taken in by poll(), so the comparison sees the new revision even if the
        // worker has long finished.
        host.rev = c.at_end;
        settle(state, host);
        ASSERT_FALSE(state.run.has_value());
        // The text of an error is followed by a traceback whose wording is not fixed here, so
        // these cases compare the beginning only.
        if (std::string_view(c.script).find("error(") != std::string_view::npos) {
            EXPECT_TRUE(state.output_text.starts_with(c.output)) << state.output_text;  // a traceback follows
        } else {
            EXPECT_EQ(state.output_text, c.output);
        }
        EXPECT_EQ(state.output_is_error, c.error);
        EXPECT_EQ(host.status(), c.status);
        // Counts installs, so a result installed twice fails as well as one that is missing.
        EXPECT_EQ(host.installed.size(), c.installed ? 1u : 0u);
    }
}

TEST_F(ScriptRuns, FrenchTextsUseTheNoBreakSpaceBeforeTheColon) {
    host.speaks_english = false;
    start("print()");
    settle(state, host);
    // A bare print() writes just a line feed, which counts as no output in French too.
    EXPECT_EQ(state.output_text, "(pas de sortie)");
    EXPECT_EQ(host.status(), "Script\u00a0: sans changement");
}

TEST_F(ScriptRuns, SecondRunIsRefusedAndStopEndsTheFirst) {
    // The loop never ends by itself, so the first run is sure to be active when the second is
    // tried.
    start("while true do end");
    ASSERT_TRUE(state.run.has_value());
    scripts::run(state, host, "print('other')", "other.lua", {}, std::nullopt);
    EXPECT_EQ(host.status(), "A script is already running: wait for it or stop it (Scripts window).");
    // The refused run must not replace the name, or the rest, of the run in progress.
    EXPECT_EQ(state.run->script_name, "Script");
    // A stop is a request: the status changes at once, but state.run stays set until the worker
    // has ended and poll() has seen it.
    scripts::request_stop(state, host);
    EXPECT_EQ(host.status(), "Stopping the script…");
    settle(state, host);
    ASSERT_FALSE(state.run.has_value());
    EXPECT_EQ(state.output_text, "Script stopped (Stop button): nothing is applied.");
    EXPECT_TRUE(state.output_is_error);
    EXPECT_EQ(host.status(), "Script: stopped");
    EXPECT_TRUE(host.installed.empty());
}

TEST_F(ScriptRuns, StopWhileAnAskWaitsClosesTheDialogAndEndsStopped) {
    start("local s = ui.ask('Scale?') print(s)");
    settle(state, host);
    ASSERT_TRUE(state.run && state.run->pending_request);
    EXPECT_EQ(state.run->pending_request->request.kind, UiRequest::Kind::Ask);
    // A new text question asks for the keyboard focus, so the user can type without clicking the
    // field.
    EXPECT_TRUE(state.run->focus_answer);
    // The outcome carries both an answer and a stop. The stop wins: "5" never reaches the script's
    // print.
    scripts::finish_dialog(state, host, scripts::DialogOutcome{UiAnswer{UiAnswer::Kind::Text, "5", 0}, true});
    ASSERT_TRUE(state.run.has_value());
    // The dialog closes at once while the run itself is still there, waiting for the worker to
    // end.
    EXPECT_FALSE(state.run->pending_request.has_value());
    EXPECT_EQ(host.status(), "Stopping the script…");
    settle(state, host);
    EXPECT_EQ(state.output_text, "Script stopped (Stop button): nothing is applied.");
}

TEST_F(ScriptRuns, AnsweredDialogResumesTheScript) {
    start("local s = ui.ask('Scale?', '150') print(s)");
    settle(state, host);
    ASSERT_TRUE(state.run && state.run->pending_request);
    EXPECT_EQ(state.run->answer_text, "150");  // the default fills the field
    state.run->answer_text = "200";
    // The script receives the typed "200" and not the default "150" that filled the field.
    scripts::finish_dialog(state, host, scripts::DialogOutcome{UiAnswer{UiAnswer::Kind::Text, "200", 0}, false});
    settle(state, host);
    EXPECT_EQ(state.output_text, "200\n");
}

TEST_F(ScriptRuns, PreparedAnswersAreUsedInOrderThenTheDialogOpens) {
    // The prepared "2" counts from one, so it picks "b", and Lua also counts from one when it
    // prints the choice. The queue is then empty, so the second question has to open a dialog.
    start("print(ui.choose('t', {'a', 'b', 'c'})) print(ui.ask('again?'))", {"2"});
    settle(state, host);
    ASSERT_TRUE(state.run && state.run->pending_request) << state.output_text;
    EXPECT_EQ(state.run->pending_request->request.text, "again?");
    scripts::request_stop(state, host);
    settle(state, host);
    // What the script printed before the stop is kept, with the message after it.
    EXPECT_EQ(state.output_text, "2\nScript stopped (Stop button): nothing is applied.");
}

TEST_F(ScriptRuns, TheWindowOpensOnceAfterMoreThanOneSecond) {
    start("ui.message('wait')");  // stays running while its question waits
    settle(state, host);
    ASSERT_TRUE(state.run.has_value());
    // Taken from the run, so the times below are measured from the same moment as the limit
    // itself.
    const auto started = state.run->start_time;
    host.at = started + std::chrono::seconds(1);
    // A true result asks for another frame, which keeps polling alive while a run exists.
    EXPECT_TRUE(scripts::poll(state, host));
    EXPECT_FALSE(state.window_open) << "exactly one second does not count";
    host.at = started + std::chrono::milliseconds(1010);
    scripts::poll(state, host);
    EXPECT_TRUE(state.window_open);
    // Once closed by the user, the window must not open again during the same run, even four
    // seconds later.
    state.window_open = false;  // the user closes it
    host.at = started + std::chrono::seconds(5);
    scripts::poll(state, host);
    EXPECT_FALSE(state.window_open);
    scripts::request_stop(state, host);
    settle(state, host);
    EXPECT_FALSE(scripts::poll(state, host)) << "no repaint is wanted without a run";
}

TEST_F(ScriptRuns, WorkerEndingWithoutAnAnswerIsAFailure) {
    // Lives outside the block below, so the test decides when the last sender goes.
    std::optional<scripts::RunSender> sender;
    {
        // The sender is copied into the optional and the local one ends with the block; the
        // receiver is moved into the run.
        auto [made_sender, receiver] = scripts::make_channel();
        sender.emplace(made_sender);
        // A run put together by hand, with no worker behind it. Its start time and revision come
        // from the host, so neither the one-second limit nor a changed document plays a part.
        state.run.emplace(scripts::Running{std::nullopt, std::move(receiver), std::nullopt, "gone.lua", {}, {}, host.at,
                                           std::make_shared<std::atomic<bool>>(false), host.rev, false, false});
    }
    scripts::poll(state, host);
    ASSERT_TRUE(state.run.has_value()) << "a live sender keeps the channel open";
    // Dropping the last sender closes the channel. poll() then has to end the run with an error,
    // as it would otherwise stay open for good.
    sender.reset();
    scripts::poll(state, host);
    EXPECT_FALSE(state.run.has_value());
    EXPECT_EQ(state.output_text, "the script stopped without answering");
    EXPECT_EQ(host.status(), "gone.lua: error");
}

TEST(ScriptCallback, EitherEndGoneAnswersCancel) {
    UiRequest ask;
    ask.kind = UiRequest::Kind::Ask;
    {
        // First end: the receiver is gone before the question is asked, so the callback must
        // return at once instead of waiting for a reply.
        auto [sender, receiver] = scripts::make_channel();
        { const scripts::RunReceiver gone = std::move(receiver); }
        EXPECT_EQ(scripts::ui_callback(sender, ask).kind, UiAnswer::Kind::Cancel);
    }
    {
        auto [sender, receiver] = scripts::make_channel();
        // The callback blocks until it is answered, so it needs its own thread while this one
        // plays the window.
        std::thread worker([&] { EXPECT_EQ(scripts::ui_callback(sender, ask).kind, UiAnswer::Kind::Cancel); });
        // The window drops the question unanswered.
        while (true) {
            // The message taken here goes out of scope at the break, and its reply end with it.
            // That loss is what wakes the callback with a cancel.
            auto taken = receiver.try_receive();
            if (std::holds_alternative<scripts::RunMessage>(taken)) break;
            std::this_thread::yield();
        }
        // The thread uses sender and ask by reference, so it must end before they do; destroying a
        // thread that is not joined would also end the program.
        worker.join();
    }
}

TEST_F(ScriptRuns, FileRunsUseTheFileNameAndReportUnreadableFiles) {
    const auto file = env.dir / "hello.lua";
    test::write_file(file, "print('from file')");
    scripts::run_file(state, host, file, {});
    ASSERT_TRUE(state.run.has_value());
    EXPECT_EQ(state.run->script_name, "hello.lua");
    settle(state, host);
    EXPECT_EQ(host.status(), "hello.lua: no change");
    EXPECT_EQ(state.output_text, "from file\n");

    // An unreadable file is reported through the host and no run is started, so there is nothing
    // to settle.
    scripts::run_file(state, host, env.dir / "missing.lua", {});
    EXPECT_FALSE(state.run.has_value());
    ASSERT_EQ(host.errors.size(), 1u);
}

// ---- answers given in advance and the dialog's reply ----

UiRequest request_of(UiRequest::Kind kind, std::vector<std::string> choices = {}) {
    UiRequest r;
    r.kind = kind;
    r.text = "question";
    r.choices = std::move(choices);
    return r;
}

// Turns an answer into one string so tables can compare kind and value together. Choices are shown
// as stored, counted from zero: the first row is "choice:0".
std::string answer_text(const UiAnswer& a) {
    switch (a.kind) {
        case UiAnswer::Kind::Text: return "text:" + a.text;
        case UiAnswer::Kind::Choice: return "choice:" + std::to_string(a.choice);
        case UiAnswer::Kind::Ok: return "ok";
        case UiAnswer::Kind::Cancel: return "cancel";
        case UiAnswer::Kind::NoInterface: return "none";
    }
    return "?";
}

TEST(ScriptDialogs, PreparedAnswersMapByKind) {
    // The texts "0" and "-1" look like numbers but are not valid row numbers, which shows that
    // such answers are then looked up among the texts.
    const UiRequest choose = request_of(UiRequest::Kind::Choose, {"a", "0", "-1", "b"});
    struct Case {
        UiRequest request;
        const char* text;
        const char* answer;
    };
    // A number from 1 to 4 picks a row, so "2" gives index 1. Otherwise the exact text is sought:
    // "0" is found at index 1, while "B" and "5" match nothing and cancel. A lone "-" cancels for
    // each kind of question. Answers to a text question keep their spaces, and an empty one is
    // still an answer.
    const Case cases[] = {
        {choose, "2", "choice:1"},
        {choose, "+2", "choice:1"},
        {choose, "4", "choice:3"},
        {choose, "0", "choice:1"},  // not a valid number: looked up as a choice text
        {choose, "-1", "choice:2"},
        {choose, "b", "choice:3"},
        {choose, "B", "cancel"},
        {choose, "5", "cancel"},
        {choose, "++2", "cancel"},
        {choose, "99999999999999999999999", "cancel"},  // overflows
        {choose, "-", "cancel"},
        {request_of(UiRequest::Kind::Ask), " 200 ", "text: 200 "},
        {request_of(UiRequest::Kind::Ask), "", "text:"},
        {request_of(UiRequest::Kind::Ask), "-", "cancel"},
        {request_of(UiRequest::Kind::Message), "anything", "ok"},
        {request_of(UiRequest::Kind::Message), "-", "cancel"},
    };
    for (const Case& c : cases) EXPECT_EQ(answer_text(scripts::prepared_answer(c.request, c.text)), c.answer) << c.text;
}

TEST(ScriptDialogs, KeysAndButtonsGiveTheReplyPerKind) {
    using Input = scripts::DialogInput;
    const UiRequest ask = request_of(UiRequest::Kind::Ask);
    const UiRequest choose = request_of(UiRequest::Kind::Choose, {"x", "y", "z"});
    const UiRequest message = request_of(UiRequest::Kind::Message);
    struct Case {
        const char* name;
        const UiRequest* request;
        // The row chosen before this frame, counted from zero like the reply.
        std::optional<std::size_t> selected;
        Input input;
        const char* reply;  // "" for none
        bool stop = false;
    };
    // Builds an input with just the named flags set, so each row of the table shows what differs
    // from an idle frame.
    auto in = [](auto set) {
        Input i;
        set(i);
        return i;
    };
    // Return answers a text question only from inside the field. A choice needs a row, and a click
    // in the same frame counts before Return is looked at. Escape cancels and beats Return, except
    // that a message has nothing to cancel and answers ok. Stop gives no reply, just the flag.
    const Case cases[] = {
        {"ask return in the field", &ask, {}, in([](Input& i) { i.answer_entered = true; }), "text:typed"},
        {"ask return elsewhere", &ask, {}, in([](Input& i) { i.return_pressed = true; }), ""},
        {"ask ok", &ask, {}, in([](Input& i) { i.ok_clicked = true; }), "text:typed"},
        {"ask cancel", &ask, {}, in([](Input& i) { i.cancel_clicked = true; }), "cancel"},
        {"ask escape", &ask, {}, in([](Input& i) { i.escape_pressed = true; }), "cancel"},
        {"escape wins over return", &ask, {}, in([](Input& i) { i.answer_entered = i.escape_pressed = true; }), "cancel"},
        {"choose return without a row", &choose, {}, in([](Input& i) { i.return_pressed = true; }), ""},
        {"choose ok without a row (dimmed)", &choose, {}, in([](Input& i) { i.ok_clicked = true; }), ""},
        {"choose return with a row", &choose, 2, in([](Input& i) { i.return_pressed = true; }), "choice:2"},
        {"choose click then return", &choose, {}, in([](Input& i) { i.clicked_row = 1; i.return_pressed = true; }),
         "choice:1"},
        {"choose double click", &choose, {}, in([](Input& i) { i.double_clicked_row = 0; }), "choice:0"},
        {"choose escape", &choose, 1, in([](Input& i) { i.escape_pressed = true; }), "cancel"},
        {"message return", &message, {}, in([](Input& i) { i.return_pressed = true; }), "ok"},
        {"message escape answers ok", &message, {}, in([](Input& i) { i.escape_pressed = true; }), "ok"},
        {"message has no cancel", &message, {}, in([](Input& i) { i.cancel_clicked = true; }), ""},
        {"stop", &ask, {}, in([](Input& i) { i.stop_clicked = true; }), "", true},
    };
    for (const Case& c : cases) {
        // Each case works on its own copy of the selection, so the table stays as written.
        std::optional<std::size_t> selected = c.selected;
        const scripts::DialogOutcome out = scripts::dialog_outcome(*c.request, "typed", selected, c.input);
        // No reply means that the dialog stays open; it is compared as an empty string, which
        // answer_text() does not return for a real answer.
        EXPECT_EQ(out.reply ? answer_text(*out.reply) : std::string(), c.reply) << c.name;
        EXPECT_EQ(out.stop, c.stop) << c.name;
    }
    EXPECT_FALSE(scripts::ok_enabled(choose, std::nullopt));
    EXPECT_TRUE(scripts::ok_enabled(choose, 0));
    EXPECT_TRUE(scripts::ok_enabled(ask, std::nullopt));
}

TEST(ScriptDialogs, TitleIsTheChooseTitleOrTheScriptName) {
    UiRequest choose = request_of(UiRequest::Kind::Choose, {"a"});
    // A title of blanks counts as none, so the script's name takes its place.
    choose.text = "  ";
    EXPECT_EQ(scripts::dialog_title(choose, "tidy.lua"), "tidy.lua");
    choose.text = "Pick one";
    EXPECT_EQ(scripts::dialog_title(choose, "tidy.lua"), "Pick one");
    // For a text question the title is the script's name even though the request has a text, here
    // "question".
    EXPECT_EQ(scripts::dialog_title(request_of(UiRequest::Kind::Ask), "tidy.lua"), "tidy.lua");
}

}  // namespace
}  // namespace quillery
