// The export run: the files it writes and in which order, its progress, its log and end marker,
// cancellation, the language of its texts, a thread that ends without its end marker, and the
// application's side (start, automation request, messages, the run cancelled at exit).
#include <gtest/gtest.h>

#include <filesystem>

#include "app/app/automation_hooks.h"
#include "app/ui/export/export.h"
#include "core/cff/cff.h"
#include "core/files/files.h"
#include "core/lang/lang.h"
#include "core/model/glyph.h"
#include "support/test_support.h"
#include "app_test_util.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;
namespace ex = ui::export_;

// A closed contour of four corners, up the left side first, so clockwise with y upwards. Each call
// gives the same node count in the same order, which lets the two masters interpolate.
model::Layer square(double size, double width) {
    model::Layer layer;
    layer.width = width;
    model::Contour c;
    c.closed = true;
    for (auto [x, y] : {std::pair{0.0, 0.0}, {0.0, size}, {size, size}, {size, 0.0}}) c.nodes.push_back({.x = x, .y = y});
    layer.contours.push_back(c);
    return layer;
}

// Two masters on a weight axis, one glyph drawn in both, and the named instances.
model::Font small_family(const std::string& family, const std::vector<std::string>& instances) {
    model::Font f;
    f.info.family = family;
    f.axes.push_back(model::Axis{.tag = "wght", .name = "Weight", .min = 100, .default_ = 100, .max = 900});
    // A default Font already holds a master; without the clear the family would have three.
    f.masters.clear();
    for (auto [id, name, at] : {std::tuple{"m1", "Light", 100.0}, {"m2", "Heavy", 900.0}}) {
        model::Master m;
        m.id = id;
        m.name = name;
        m.location["wght"] = at;
        f.masters.push_back(m);
    }
    // "o": the autohinter measures its standard widths on it.
    auto o = model::Glyph::make("o", 0x6F);
    // Layers are keyed by master id, so these keys must match the ids given to the masters above.
    o.layers.emplace("m1", square(300, 500));
    o.layers.emplace("m2", square(400, 600));
    f.add_glyph(std::move(o));
    // Instances are spread evenly over the axis: two names land at 100 and 900, three at 100, 500
    // and 900. The max keeps the divisor at 1 for a single name, which lands at 100; with no names
    // the loop never runs.
    for (std::size_t i = 0; i < instances.size(); ++i)
        f.instances.push_back({instances[i], {{"wght", 100.0 + 800.0 * double(i) / double(std::max<std::size_t>(instances.size() - 1, 1))}}});
    f.reindex();
    return f;
}

// A run on this thread, its messages collected.
struct JobRun {
    // go() moves the job away. What a test needs from it afterwards, such as the progress or the
    // font, has to be copied out before.
    ex::ExportJob job;
    std::vector<std::string> lines;
    bool ended = false;  // the end marker came, last

    JobRun(model::Font font, const fs::path& folder, ex::ExportOptions options, std::string language = "en") {
        job.font = std::move(font);
        job.channel = std::make_shared<ex::ExportChannel>();
        job.progress = std::make_shared<progress::Progress>();
        job.folder = folder;
        // The switches are worked out from the font now held by the job, and the progress total
        // from those switches, so these steps keep their order.
        job.effective = ex::effective_switches(job.font, options, false);
        job.progress->total = ex::progress_total(job.font, options, job.effective);
        job.outlines = options.outlines;
        job.woff = options.woff;
        job.woff2 = options.woff2;
        // written() recognises size lines by this unit, so the two texts must agree.
        job.unit_text = "KB";
        job.cancel_line = ex::cancel_line(true);
        job.unmerged_text = ex::unmerged_text(true);
        job.language = std::move(language);
    }

    void go() {
        // A second owner of the channel, since the job and its own pointer are moved into the
        // thread function on the next line.
        auto channel = job.channel;
        // Called directly, with no thread started: when it returns, all the messages are waiting
        // and one take() collects them.
        ex::export_thread(std::move(job));
        for (auto& m : channel->take()) {
            EXPECT_FALSE(ended) << "a message after the end marker";
            if (m.end) ended = true;
            else lines.push_back(m.line);
        }
    }

    // The file names of the size lines, in order.
    std::vector<std::string> written() const {
        std::vector<std::string> out;
        // Keeps "RunTest-Light.ttf" from "RunTest-Light.ttf  (1 KB)", cutting at the two spaces
        // before the bracket. Failures begin with "!" and the sources line has no size, so neither
        // is counted as a font.
        for (const std::string& l : lines)
            if (!l.starts_with('!') && l.ends_with("\u00a0KB)")) out.push_back(l.substr(0, l.find("  (")));
        return out;
    }
};

std::set<std::string> folder_names(const fs::path& folder) {
    std::set<std::string> out;
    // A folder gets a trailing slash, the form in which the sources folder is announced, so a file
    // of the same name would not pass for it.
    for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string() + (e.is_directory() ? "/" : ""));
    return out;
}

// With outlines at 2 each static style gives a .ttf and a .otf, and the .ttf alone is packaged.
// The master "Light" shares its name with an instance and becomes "Light-Master"; "Heavy" has no
// namesake and stays as it is.
TEST(ExportRun, WritesWhatTheListAnnouncesInOrder) {
    test::TempDir dir;
    ex::ExportOptions o;
    o.outlines = 2;
    o.woff2 = true;
    o.static_masters = true;
    JobRun run(small_family("Run Test", {"Light", "Bold"}), dir.path(), o);
    const auto listed = ex::produced_files(run.job.font, o);
    const auto progress = run.job.progress;
    run.go();
    ASSERT_TRUE(run.ended);
    // Each font, then its package; the instance's TrueType file before its OpenType file.
    const std::vector<std::string> expected = {
        "RunTest-Variable.ttf", "RunTest-Variable.woff2", "RunTest-Light.ttf", "RunTest-Light.woff2",
        "RunTest-Light.otf", "RunTest-Bold.ttf", "RunTest-Bold.woff2", "RunTest-Bold.otf",
        "RunTest-Light-Master.ttf", "RunTest-Light-Master.woff2", "RunTest-Light-Master.otf",
        "RunTest-Heavy.ttf", "RunTest-Heavy.woff2", "RunTest-Heavy.otf"};
    EXPECT_EQ(run.written(), expected) << testing::PrintToString(run.lines);
    // Compared as sets: the announced list and the folder must hold the same names, whatever their
    // order.
    EXPECT_EQ(folder_names(dir.path()), std::set<std::string>(listed.begin(), listed.end()));
    // Packages do not count as steps: one variable font, two instances and two masters in two
    // formats each make 1 + 4 + 4 = 9, while the log has 14 lines with the five WOFF2 files.
    EXPECT_EQ(progress->done.load(), 9u);
    EXPECT_EQ(progress->total.load(), 9u);
    for (std::string f : {"RunTest-Light.otf", "RunTest-Heavy.otf"}) {
        auto bytes = files::read_bytes(dir / f);
        ASSERT_TRUE(bytes);
        auto parsed = cff::parse_sfnt(cff::Bytes(bytes->begin(), bytes->end()));
        ASSERT_TRUE(parsed) << f;
        bool has_cff = false;
        // Table tags are four characters long, hence the space after "CFF".
        for (const auto& t : parsed->tables) has_cff |= cff::tag_text(t.tag) == "CFF ";
        EXPECT_TRUE(has_cff) << f;
    }
}

TEST(ExportRun, SourcesOnly) {
    test::TempDir dir;
    ex::ExportOptions o;
    o.variable = o.static_instances = false;
    o.sources = true;
    JobRun run(small_family("Run Test", {"Light"}), dir.path(), o);
    const auto progress = run.job.progress;
    EXPECT_EQ(progress->done.load(), 0u);
    run.go();
    EXPECT_EQ(progress->done.load(), 1u);
    ASSERT_TRUE(run.ended);
    // The sources give one line holding the path itself, without a size, so it can be checked
    // directly against the disk.
    ASSERT_EQ(run.lines.size(), 1u) << testing::PrintToString(run.lines);
    EXPECT_FALSE(run.lines[0].starts_with('!')) << run.lines[0];
    EXPECT_TRUE(fs::exists(run.lines[0])) << run.lines[0];
    EXPECT_EQ(folder_names(dir.path()), std::set<std::string>{"RunTest-sources/"});
}

TEST(ExportRun, CancelSetBeforeTheRunWritesNothing) {
    test::TempDir dir;
    ex::ExportOptions o;
    o.static_masters = o.sources = true;
    JobRun run(small_family("Run Test", {"Light"}), dir.path(), o);
    // Set before go(), so the run meets the request at its start: no font and no sources folder,
    // just the cancel line and the end marker.
    run.job.progress->cancel = true;
    run.go();
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.lines, std::vector<std::string>{ex::cancel_line(true)});
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(ExportRun, TextsFollowTheLanguageCode) {
    test::TempDir dir;
    // Never created, so the write fails and its reason, worded by the system error, shows the
    // language of the run.
    const fs::path gone = dir / "gone";
    const std::error_code not_found = std::make_error_code(std::errc::no_such_file_or_directory);
    // The code is matched whole and without regard to case: "EN" is English, but "eng" is not, and
    // gets French like "fr".
    const std::pair<const char*, bool> cases[] = {{"EN", true}, {"en", true}, {"fr", false}, {"eng", false}};
    for (auto [code, english] : cases) {
        ex::ExportOptions o;
        o.variable = o.static_instances = false;
        o.static_masters = true;
        auto font = small_family("Run Test", {});
        // One master, no axis and no instance leave a single file to write, hence a single line;
        // the master also keeps its plain name, as no instance shares it.
        font.masters.resize(1);
        font.axes.clear();
        JobRun run(font, gone, o, code);
        run.go();
        EXPECT_EQ(run.lines, std::vector<std::string>{"! RunTest-Light.ttf : " + lang::io_reason(not_found, english)}) << code;
    }
}

// ---- The application's side ----

struct AppRun : ::testing::Test {
    // Members are built in this order: made needs env, and app refers into made. Moving them would
    // use an object before it exists.
    test::HeadlessEnv env;
    test::HeadlessEnv::Made made = env.make();
    app::App& app = *made.app;
    test::TempDir out;

    void SetUp() override {
        app.install_font(small_family("Run Test", {"Light", "Bold"}), std::nullopt);
        app.export_state.open = true;
    }

    // Frames until the run is over; the run's end is awaited on its channel.
    void finish() {
        // The wait lets the thread finish, then a frame takes its messages and clears the run. The
        // channel is copied because that frame may drop the run holding it. Three rounds bound the
        // loop, so a run that never clears fails the assertion below instead of looping on.
        for (int i = 0; i < 3 && app.export_state.run; ++i) {
            auto channel = app.export_state.run->channel;
            channel->wait_closed();
            ex::frame_step(app::export_host(app));
        }
        ASSERT_FALSE(app.export_state.run);
    }
};

TEST_F(AppRun, OpeningDefaultsAndARunToItsEnd) {
    // The first frame with the window open prepares the options; the tests set their own folder
    // after it.
    ex::frame_step(app::export_host(app));
    EXPECT_TRUE(app.export_state.prepared);
    EXPECT_TRUE(app.export_state.options.variable && app.export_state.options.static_instances && !app.export_state.options.static_masters);
    app.export_state.options.folder = out.path();
    ex::begin_export(app::export_host(app));
    ASSERT_TRUE(app.export_state.run);
    // One variable font and two instances; masters are off by default.
    EXPECT_EQ(app.export_state.run->progress->total.load(), 3u);
    finish();
    ASSERT_EQ(app.export_state.log.size(), 3u) << testing::PrintToString(app.export_state.log);
    EXPECT_TRUE(app.export_state.log[0].starts_with("RunTest-Variable.ttf  (")) << app.export_state.log[0];
    EXPECT_TRUE(app.export_state.log[2].starts_with("RunTest-Bold.ttf  (")) << app.export_state.log[2];
    EXPECT_TRUE(app.export_state.workers.empty());
}

// A missing folder is refused without a dialog, a blank family name with a status text and an
// error dialog.
TEST_F(AppRun, StartRefusals) {
    ex::frame_step(app::export_host(app));
    app.export_state.options.folder.reset();
    ex::begin_export(app::export_host(app));
    EXPECT_FALSE(app.export_state.run) << "no folder, no run";
    EXPECT_TRUE(made.dialogs->errors.empty());

    app.export_state.options.folder = out.path();
    // Spaces, tabs and no-break spaces alone count as no name, the same as an empty text.
    for (const char* blank : {"", " \t\u00a0"}) {
        app.doc().font.info.family = blank;
        ex::begin_export(app::export_host(app));
        EXPECT_FALSE(app.export_state.run);
        EXPECT_EQ(app.status, "Give the font a family name (Font Info, Ctrl+I) before exporting it.");
    }
    // One for each blank name, none for the missing folder.
    EXPECT_EQ(made.dialogs->errors.size(), 2u);
}

TEST_F(AppRun, AutomationRequestOpensPreparesAndRuns) {
    ex::frame_step(app::export_host(app));
    app.export_state.open = false;
    // Put there to show that the automated run starts from an empty log.
    app.export_state.log = {"an old line"};
    // Capture starts before the request, since the folder line must come first in the error
    // output, and ends after finish(), when the log lines have been echoed.
    testing::internal::CaptureStderr();
    // The step opens the window; the run itself begins with the next frame. The request also turns
    // the static masters on, which are off by default.
    app::scenario_step(app, "export " + out.path().string() + " hint");
    EXPECT_TRUE(app.export_state.open);
    ex::frame_step(app::export_host(app));
    ASSERT_TRUE(app.export_state.run);
    EXPECT_TRUE(app.export_state.options.hint);
    EXPECT_TRUE(app.export_state.options.static_masters);
    EXPECT_EQ(app.export_state.options.folder, out.path());
    finish();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(err.starts_with("export : dossier " + out.path().string() + "\n")) << err;
    for (const std::string& line : app.export_state.log) EXPECT_NE(err.find("export : " + line + "\n"), std::string::npos) << line;
    // One variable font, two instances and two masters, in one format and without packages.
    EXPECT_EQ(app.export_state.log.size(), 5u) << testing::PrintToString(app.export_state.log);
    for (const std::string& line : app.export_state.log) EXPECT_FALSE(line.starts_with('!')) << line;
    EXPECT_EQ(std::count(app.export_state.log.begin(), app.export_state.log.end(), "an old line"), 0);
}

TEST_F(AppRun, AChannelClosedWithoutItsEndMarkerEndsTheRunWithAWarning) {
    ex::frame_step(app::export_host(app));
    auto channel = std::make_shared<ex::ExportChannel>();
    // A run with no thread behind it: the test plays the sender, so it decides when the channel
    // closes and leaves the end marker out.
    app.export_state.run = ex::ExportRun{channel, std::make_shared<progress::Progress>(), std::chrono::steady_clock::now()};
    channel->send({false, "RunTest-Variable.ttf  (1\u00a0KB)"});
    ex::frame_step(app::export_host(app));
    ASSERT_TRUE(app.export_state.run) << "an open channel keeps the run going";
    channel->close();
    ex::frame_step(app::export_host(app));
    EXPECT_FALSE(app.export_state.run);
    EXPECT_EQ(app.export_state.log, (std::vector<std::string>{"RunTest-Variable.ttf  (1\u00a0KB)", ex::silent_end_line(true)}));
}

TEST_F(AppRun, LinesOfARunWaitWhileTheWindowIsClosed) {
    ex::frame_step(app::export_host(app));
    app.export_state.options.folder = out.path();
    ex::begin_export(app::export_host(app));
    ASSERT_TRUE(app.export_state.run);
    app.export_state.open = false;
    // The thread has finished and its messages are waiting, yet a frame with the window closed
    // leaves them in the channel and the log empty.
    app.export_state.run->channel->wait_closed();
    ex::frame_step(app::export_host(app));
    EXPECT_TRUE(app.export_state.log.empty());
    app.export_state.open = true;
    finish();
    EXPECT_EQ(app.export_state.log.size(), 3u) << "reopening empties the log, then the run's lines come in";
}

TEST(ExportRunAtExit, ARunningExportIsCancelledAndAwaited) {
    test::TempDir out;
    // Declared outside the block so that the channel outlives the application and can be read
    // after it.
    std::shared_ptr<ex::ExportChannel> channel;
    {
        test::HeadlessEnv env;
        auto made = env.make();
        // Enough fonts that the run is still going when the application goes.
        std::vector<std::string> names;
        for (int i = 0; i < 40; ++i) names.push_back("I" + std::to_string(i));
        made.app->install_font(small_family("Run Test", names), std::nullopt);
        made.app->export_state.open = true;
        ex::frame_step(app::export_host(*made.app));
        made.app->export_state.options.folder = out.path();
        made.app->export_state.options.outlines = 2;
        ex::begin_export(app::export_host(*made.app));
        ASSERT_TRUE(made.app->export_state.run);
        channel = made.app->export_state.run->channel;
    }
    ASSERT_TRUE(channel->closed()) << "the thread was awaited";
    const auto messages = channel->take();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_TRUE(messages.back().end);
    // The cancel line comes just before the end marker, so a cancelled run still ends in the
    // regular way.
    EXPECT_EQ(messages[messages.size() - 2].line, ex::cancel_line(true));
    // A full run has 81 fonts: one variable and forty instances in two formats. Fewer than 82
    // messages, two of them the cancel line and the marker, leave at most 79 for fonts.
    EXPECT_LT(messages.size(), 80u + 2u) << "the run stopped before its last font";
}

}  // namespace
}  // namespace quillery
