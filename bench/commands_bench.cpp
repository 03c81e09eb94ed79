// A command through the application as the interface runs it (the pending step, the
// command, the change check, the undo entry and the touch), on fonts from the
// demonstration font to the 35 MB synthetic family: its cost must not follow the font.
#include <cstdlib>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "app/app/glyph_commands.h"
#include "app/app_test_util.h"
#include "bench_family.h"
#include "core/demo/demo.h"
#include "core/glyphs/glyphs.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"

namespace {

using namespace quillery;

enum FontKind : int { Demo = 0, Signika = 1, Family = 2 };
const char* const kind_names[] = {"demo", "Signika", "family35MB"};

const model::Font& font_of(int kind) {
    static const model::Font demo_font = [] {
        model::Font f = demo::font();
        f.reindex();
        return f;
    }();
    static const model::Font signika = [] {
        auto f = glyphs::import(std::string(QUILLERY_CORPUS_DIR) + "/signika/Signika.glyphs");
        if (!f) std::abort();
        return std::move(*f);
    }();
    static const model::Font family = bench::synthetic_family();
    return kind == Demo ? demo_font : kind == Signika ? signika : family;
}

// The glyph edited: the first with a contour in the current master.
std::size_t edited_glyph(const app::App& app) {
    const model::Font& f = app.doc().font;
    for (std::size_t i = 0; i < f.glyphs.size(); ++i) {
        auto it = f.glyphs[i].layers.find(app.doc().master_id);
        if (it != f.glyphs[i].layers.end() && !it->second.contours.empty()) return i;
    }
    std::abort();
}

struct CommandSession {
    test::HeadlessEnv env;
    test::HeadlessEnv::Made made;
    std::size_t glyph = 0;

    explicit CommandSession(int kind) : made(env.make()) {
        app::App& app = *made.app;
        app.doc().font = font_of(kind);
        app.doc().master_id = app.doc().font.masters.front().id;
        glyph = edited_glyph(app);
    }
};

// One node moved by one unit, as a drag step of the editor hands it over.
void BM_MoveOneNode(benchmark::State& state) {
    CommandSession s(static_cast<int>(state.range(0)));
    app::App& app = *s.made.app;
    double dx = 1;
    for (auto _ : state) {
        bool ok = app.run_glyph_command(s.glyph, [&](model::Layer& layer) -> std::expected<std::string, std::string> {
            layer.contours.front().nodes.front().x += dx;
            return std::string("moved");
        });
        if (!ok) state.SkipWithError("the move changed nothing");
        dx = -dx;
    }
    state.SetLabel(kind_names[state.range(0)]);
}
BENCHMARK(BM_MoveOneNode)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// An outline command on the open glyph: its contours reversed.
void BM_OutlineCommandOneGlyph(benchmark::State& state) {
    CommandSession s(static_cast<int>(state.range(0)));
    app::App& app = *s.made.app;
    for (auto _ : state) {
        bool ok = app.run_glyph_command(s.glyph, [](model::Layer& layer) -> std::expected<std::string, std::string> {
            for (auto& c : layer.contours) c.reverse();
            return std::string("reversed");
        });
        if (!ok) state.SkipWithError("the command changed nothing");
    }
    state.SetLabel(kind_names[state.range(0)]);
}
BENCHMARK(BM_OutlineCommandOneGlyph)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// The road of commands on several glyphs, with one target: its step is a copy of the
// whole font, so it follows the font; the change check no longer does.
void BM_MoveTargetsWholeFontStep(benchmark::State& state) {
    CommandSession s(static_cast<int>(state.range(0)));
    app::App& app = *s.made.app;
    app.doc().fontview_state.grid_selection = {s.glyph};
    double dx = 1;
    for (auto _ : state) {
        if (!app.move_targets(dx, 0)) state.SkipWithError("the move changed nothing");
        dx = -dx;
        // Two hundred copies of the big family would not fit in memory.
        state.PauseTiming();
        app.doc().undo.clear();
        state.ResumeTiming();
    }
    state.SetLabel(kind_names[state.range(0)]);
}
BENCHMARK(BM_MoveTargetsWholeFontStep)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Glyph commands as the menus fire them on the glyph open in the editor of Signika
// (1,415 glyphs, 4 masters): scaling the whole layer up and down again, balancing its
// handles (a change, then the idle road) and joining touching strokes (the idle road).
enum SignikaCommand : int { Scale = 0, Balance = 1, Join = 2 };
const char* const command_names[] = {"scale_selection", "balance_handles", "join_touching_strokes"};

void BM_OneGlyphCommandOnSignika(benchmark::State& state) {
    CommandSession s(Signika);
    app::App& app = *s.made.app;
    app.doc().view = app::View::Edit;
    app.doc().edit_view.set_glyphs({app.doc().font.glyphs[s.glyph].name});
    bool up = true;
    for (auto _ : state) {
        switch (state.range(0)) {
            case Scale: app::scale_selection(app, up ? 1.25 : 0.8); break;
            case Balance: app::balance_handles(app); break;
            default: app::join_touching_strokes(app); break;
        }
        up = !up;
    }
    state.SetLabel(command_names[state.range(0)]);
}
BENCHMARK(BM_OneGlyphCommandOnSignika)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// A miss and a hit of the character lookup on the big family.
void BM_GlyphForChar(benchmark::State& state) {
    const model::Font& f = font_of(Family);
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.glyph_for_char(0x4E00 + 4999));
    }
}
BENCHMARK(BM_GlyphForChar);

}  // namespace
