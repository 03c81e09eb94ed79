// The idle main window with the demonstration font open: the median time of 300 frames,
// each one drawn at once after the other (the window asks for repaints), measured from
// one frame's start to the next, rendering and buffer swap included. Needs a display:
// `make bench` runs it under xvfb-run when there is none.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <imgui.h>

#include "app/app/app.h"
#include "app/platform/platform.h"
#include "app/theme/theme.h"

namespace {

using namespace quillery;

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

void BM_IdleFrame_DemoFont(benchmark::State& state) {
    constexpr std::size_t frames = 300;
    // Never touch the user's settings or backups.
    app::automation_mode = true;
    char folder[] = "/tmp/quillery-bench-frame-XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    ::setenv("XDG_CONFIG_HOME", folder, 1);
    ::setenv("QUILLERY_SECOURS_DIR", (std::string(folder) + "/secours").c_str(), 1);
    for (auto _ : state) {
        std::unique_ptr<app::App> application;
        std::vector<double> frame_ms;
        std::vector<double> update_ms;
        auto last = std::chrono::steady_clock::now();
        platform::WindowOptions options;
        options.unattended = true;
        options.vsync = false;  // the frame's own cost, not the display's rate
        platform::LoopCallbacks callbacks;
        callbacks.on_start = [&](platform::Frame& frame) {
            application = app::App::create({}, {"quillery", "--demo"});
            application->apply_start_options({"quillery", "--demo"});
            theme::install_fonts(ImGui::GetCurrentContext(), frame.zoom() * frame.content_scale());
            theme::apply(ImGui::GetCurrentContext(), false);
        };
        callbacks.on_raw_input = [&](platform::Frame& frame) {
            const auto now = std::chrono::steady_clock::now();
            // The first frames build the font texture and settle the layout.
            if (frame.frame_number() > 5) frame_ms.push_back(std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
            application->raw_input_hook(frame);
        };
        callbacks.on_frame = [&](platform::Frame& frame) {
            const auto start = std::chrono::steady_clock::now();
            application->update(frame);
            update_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            frame.request_repaint();
            if (frame_ms.size() >= frames) frame.close();
        };
        auto ran = platform::run(options, callbacks);
        if (!ran) {
            state.SkipWithError("no display: run under xvfb-run -a");
            return;
        }
        application->on_window_exit();
        state.SetIterationTime(median(frame_ms) / 1000.0);
        state.counters["median_frame_ms"] = median(frame_ms);
        state.counters["median_update_ms"] = median(update_ms);
        state.counters["frames"] = static_cast<double>(frame_ms.size());
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_IdleFrame_DemoFont)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
