// Opening a generated UFO of 60,000 glyphs (bench/big_font.h) two ways in one run: the
// command line's `quillery --inspect` of it, the whole process timed, and the window's open
// of it, from the request to the end of the first frame drawn with the font in the font
// view, the file read on the background task as the window reads a file it is asked to
// open. Reported: both times (medians of three), their ratio window_per_inspect (the aim is
// 2 at most), the reading alone in this process (read_ms), the longest frame while the
// window opened the font (the time it could not answer), and the window's start on its empty
// document, from the call that opens it to its first frame on the screen (start_ms: the
// interface fonts' bake is most of it).
// Needs a display: `make bench` runs it under xvfb-run when there is none.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <imgui.h>

#include "app/app/app.h"
#include "app/platform/platform.h"
#include "app/theme/theme.h"
#include "big_font.h"
#include "core/model/glyph.h"
#include "core/open/open.h"
#include "support/test_support.h"

namespace {

using namespace quillery;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t glyph_count = 60000;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double upper_median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

struct WindowOpen {
    double start_ms = 0.0;
    double open_ms = 0.0;
    double longest_frame_ms = 0.0;
    bool opened = false;
};

// One window: an empty document, then the font asked for on the third frame; the window
// closes once the first frame that drew the font is on the screen.
std::optional<WindowOpen> window_open(const fs::path& ufo) {
    WindowOpen out;
    std::unique_ptr<app::App> application;
    Clock::time_point asked{};
    Clock::time_point last{};
    bool drawn = false;
    int raw_inputs = 0;
    const Clock::time_point started = Clock::now();
    platform::WindowOptions options;
    options.unattended = true;
    options.vsync = false;
    platform::LoopCallbacks callbacks;
    callbacks.on_start = [&](platform::Frame& frame) {
        application = app::App::create({}, {"quillery"});
        theme::install_fonts(ImGui::GetCurrentContext(), frame.zoom() * frame.content_scale());
        theme::apply(ImGui::GetCurrentContext(), false);
    };
    callbacks.on_raw_input = [&](platform::Frame& frame) {
        // The frame before this one is on the screen now.
        const Clock::time_point now = Clock::now();
        if (++raw_inputs == 2) out.start_ms = std::chrono::duration<double, std::milli>(now - started).count();
        if (asked != Clock::time_point{})
            out.longest_frame_ms =
                std::max(out.longest_frame_ms, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
        if (drawn && !out.opened) {
            out.open_ms = std::chrono::duration<double, std::milli>(now - asked).count();
            out.opened = true;
            frame.close();
        }
        application->raw_input_hook(frame);
    };
    callbacks.on_frame = [&](platform::Frame& frame) {
        if (frame.frame_number() == 3) {
            asked = Clock::now();
            last = asked;
            application->open_in_background(ufo.string());
        }
        application->update(frame);
        if (asked != Clock::time_point{} && application->doc().font.glyphs.size() == glyph_count) drawn = true;
        // Until then the window paints as often as it asks to (every 50 ms while a file
        // opens); the frame after the one that drew the font ends the run.
        if (drawn || asked == Clock::time_point{}) frame.request_repaint();
    };
    if (!platform::run(options, callbacks)) return std::nullopt;
    application->on_window_exit();
    return out;
}

void BM_WindowOpenAgainstInspect(benchmark::State& state) {
    // Never touch the user's settings or backups.
    app::automation_mode = true;
    char folder[] = "/tmp/quillery-bench-window-open-XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    ::setenv("XDG_CONFIG_HOME", folder, 1);
    ::setenv("QUILLERY_SECOURS_DIR", (std::string(folder) + "/secours").c_str(), 1);
    const fs::path ufo = fs::path(folder) / "Big.ufo";
    bench::write_big_font_ufo(ufo, glyph_count);
    for (auto _ : state) {
        std::vector<double> inspect, window, longest, read, starts;
        for (int run = 0; run < 3; ++run) {
            const Clock::time_point start = Clock::now();
            const test::RunResult r = test::run_program({QUILLERY_EXE, "--inspect", ufo.string()});
            inspect.push_back(ms_since(start));
            if (r.status != 0) {
                state.SkipWithError(("--inspect failed: " + r.err).c_str());
                return;
            }
            const Clock::time_point read_start = Clock::now();
            const auto font = open::open_font(ufo);
            read.push_back(ms_since(read_start));
            benchmark::DoNotOptimize(font.has_value());
            const auto opened = window_open(ufo);
            if (!opened) {
                state.SkipWithError("no display: run under xvfb-run -a");
                return;
            }
            if (!opened->opened) {
                state.SkipWithError("the window never showed the font");
                return;
            }
            window.push_back(opened->open_ms);
            starts.push_back(opened->start_ms);
            longest.push_back(opened->longest_frame_ms);
        }
        state.SetIterationTime(upper_median(window) / 1000.0);
        state.counters["inspect_ms"] = upper_median(inspect);
        state.counters["window_ms"] = upper_median(window);
        state.counters["window_per_inspect"] = upper_median(window) / upper_median(inspect);
        state.counters["read_ms"] = upper_median(read);
        state.counters["longest_frame_ms"] = upper_median(longest);
        state.counters["start_ms"] = upper_median(starts);
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
}
BENCHMARK(BM_WindowOpenAgainstInspect)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
