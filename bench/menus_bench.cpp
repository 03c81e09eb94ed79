// The menu search while the Help menu is open on Mulish: each frame runs the Collect pass
// of every menu (the Glyph menu's queries included) and searches the fresh index.
#include <string>

#include <benchmark/benchmark.h>

#include "app/app/menu_commands.h"
#include "app/app_test_util.h"
#include "core/glyphdata/glyphdata.h"
#include "core/model/font.h"
#include "corpus_fonts.h"

namespace {

using namespace quillery;

void BM_MenuSearchFrame(benchmark::State& state) {
    test::HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    app.doc().font = bench::mulish_glyphs();
    app.doc().master_id = app.doc().font.masters.front().id;
    app.menu_search.query = "align";
    for (auto _ : state) {
        app::menu_passes(app);
        auto found = menus::search_results(app.menu_search.query, app.menu_search.index);
        // The queries a Glyph menu with its counted entries asks each time it runs.
        auto ligatures = glyphdata::missing_ligature_names(app.doc().font, app.doc().master_id);
        auto alternates = glyphdata::missing_alternate_names(app.doc().font, app.doc().master_id);
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(ligatures);
        benchmark::DoNotOptimize(alternates);
    }
}
BENCHMARK(BM_MenuSearchFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
