// The interface fonts baked into the toolkit's atlas, as the window does once before its first
// frame: with the Arabic and Hebrew fallbacks alone (Arg 0), and with the fallbacks of every
// script the interface writes (Arg 1: the Indic scripts, Thai, Lao, Tibetan, Myanmar, Khmer,
// Armenian, Georgian, Ethiopic, Syriac and Thaana, in the proportional family's sizes).
// Reported: the time of one bake with its
// texture (milliseconds) and the atlas's size in thousands of pixels. The bake is part of the
// window's start time: the second must stay close to the first.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include "app/theme/theme.h"

namespace {

using namespace quillery;

void BM_InstallInterfaceFonts(benchmark::State& state) {
    ImGuiContext* context = ImGui::CreateContext();
    ImGui::SetCurrentContext(context);
    theme::FallbackCandidates candidates = theme::system_fallback_candidates();
    if (state.range(0) == 0) candidates.scripts.clear();
    int w = 0, h = 0;
    for (auto _ : state) {
        theme::install_fonts(context, 1.f, &candidates);
        unsigned char* pixels = nullptr;
        ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        benchmark::DoNotOptimize(pixels);
    }
    state.counters["atlas_kpx"] = static_cast<double>(w) * h / 1000.0;
    ImGui::DestroyContext(context);
}
BENCHMARK(BM_InstallInterfaceFonts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
