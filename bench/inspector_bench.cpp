// The Properties tab of the Edit view on Mulish's densest glyph: a frame with every header
// open, and a frame of a comb-scale drag (the settings are saved on each changed frame).
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "app/app/inspector.h"
#include "app/app_test_util.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "support/headless_ui.h"
#include "corpus_fonts.h"

namespace {

using namespace quillery;

// The glyph with the most nodes in the first master.
std::string densest(const model::Font& font) {
    const std::string m = font.masters.front().id;
    std::size_t best = 0;
    std::string name;
    for (const model::Glyph& g : font.glyphs) {
        auto it = g.layers.find(m);
        if (it == g.layers.end()) continue;
        std::size_t n = 0;
        for (const model::Contour& c : it->second.contours) n += c.nodes.size();
        if (n > best) {
            best = n;
            name = g.name;
        }
    }
    return name;
}

void open_everything(app::App& app) {
    app.doc().font = bench::mulish_glyphs();
    app.doc().font.reindex();
    app.doc().master_id = app.doc().font.masters.front().id;
    app.doc().view = app::View::Edit;
    const std::string name = densest(app.doc().font);
    app.doc().edit_view.edit_line = {"H", name, "o"};
    app.doc().edit_view.current = 1;
    ui::side::InspectorLayout& layout = app.inspector_layout;
    layout.metrics_open = layout.transform_open = layout.guides_open = layout.kerning_open = layout.interpolation_open = true;
    layout.curvature_open = true;
}

void BM_PropertiesFrame(benchmark::State& state) {
    test::HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    open_everything(app);
    test::HeadlessUi ui;
    ImGui::GetIO().DisplaySize = ImVec2(360.f, 2000.f);
    for (auto _ : state) ui.frame([&] { ui::side::properties_stack(app::inspector_host(app)); });
}
BENCHMARK(BM_PropertiesFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_CombScaleDragFrame(benchmark::State& state) {
    test::HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    open_everything(app);
    test::HeadlessUi ui;
    ImGui::GetIO().DisplaySize = ImVec2(360.f, 2000.f);
    auto body = [&] { ui::side::properties_stack(app::inspector_host(app)); };
    ui.frame(body);
    const ui::common::Element* found = ui.element(ui::common::Role::TextField, "Comb scale");
    if (!found) std::abort();
    const ui::common::Element slider = *found;
    ImGuiIO& io = ImGui::GetIO();
    ImVec2 at = test::HeadlessUi::centre(slider);
    io.MousePos = at;
    ui.frame(body);
    io.MouseDown[0] = true;
    float step = 3.f;
    for (auto _ : state) {
        at.x += step;
        if (at.x > slider.max.x - 2.f || at.x < slider.min.x + 2.f) step = -step;
        io.MousePos = at;
        ui.frame(body);
    }
    io.MouseDown[0] = false;
    ui.frame(body);
}
BENCHMARK(BM_CombScaleDragFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
