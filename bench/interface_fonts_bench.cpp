// The interface fonts baked into the toolkit's atlas, as the window does before its first
// frame and again when a script is first shown: with no script fallback (Arg 0: the window's
// start, before any text of a script with a fallback is shown), with the Arabic and Hebrew
// fallbacks, merged into every family (Arg 1: once Arabic and Hebrew text was shown), and with
// the fallbacks of every script the interface writes (Arg 2: once text of each was shown; the
// Indic scripts, Thai, Lao, Tibetan, Myanmar, Khmer, Armenian, Georgian, Ethiopic, Syriac and
// Thaana too, in the proportional family's sizes).
// Reported: the time of one bake with its texture (milliseconds), the atlas's size in
// thousands of pixels and its glyphs, every family's and size's counted. The first bake is
// part of the window's start time; the others are the longest pauses that showing new scripts
// can cost.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include "app/theme/scripts.h"
#include "app/theme/theme.h"

namespace {

using namespace quillery;

void BM_InstallInterfaceFonts(benchmark::State& state) {
    ImGuiContext* context = ImGui::CreateContext();
    ImGui::SetCurrentContext(context);
    theme::FallbackCandidates candidates = theme::system_fallback_candidates();
    if (state.range(0) < 2) candidates.scripts.clear();
    int w = 0, h = 0;
    theme::install_fonts(context, 1.f, &candidates);
    // One character of each script: every fallback asked for is baked by the loop's installs.
    if (state.range(0) >= 1) theme::note_text("\u0627\u05D0");
    if (state.range(0) == 2) theme::note_text("\u0915\u0995\u0A15\u0A95\u0B15\u0B95\u0C15\u0C95\u0D15\u0D9A\u0E01\u0E81\u0F40\u1000\u1780\u0531\u10D0\u1200\u0710\u0780");
    for (auto _ : state) {
        theme::install_fonts(context, 1.f, &candidates);
        unsigned char* pixels = nullptr;
        ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        benchmark::DoNotOptimize(pixels);
    }
    int glyphs = 0;
    for (const ImFont* font : ImGui::GetIO().Fonts->Fonts) glyphs += font->Glyphs.Size;
    state.counters["atlas_kpx"] = static_cast<double>(w) * h / 1000.0;
    state.counters["glyphs"] = glyphs;
    ImGui::DestroyContext(context);
}
BENCHMARK(BM_InstallInterfaceFonts)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
