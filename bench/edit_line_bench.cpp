// The edit line of a Bengali font typed with the Text tool: a line of 200 Bengali characters
// (conjuncts, a reph, pre-base i-matras, below-base forms) shaped with Noto Sans Bengali's
// compiled font and laid out, as the canvas does after a keystroke, and the layout alone, as
// every frame does. Both must stay well within one frame (16.7 ms); reported in milliseconds,
// with the line's length in glyphs.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/ui/editview/editview.h"
#include "app/ui/editview/shaping.h"
#include "core/compile/compile.h"
#include "core/files/files.h"
#include "core/model/font.h"
#include "core/open/open.h"
#include "core/sfnt/sfnt.h"

namespace {

using namespace quillery;
namespace fs = std::filesystem;

struct Bengali {
    std::unique_ptr<model::Font> font;
    std::unique_ptr<sfnt::Compiled> compiled;
    std::string text;  // 200 characters
};

const Bengali& bengali() {
    static const Bengali b = [] {
        Bengali out;
        auto font = open::open_font((fs::path(QUILLERY_CORPUS_DIR) / "noto-sans-bengali/NotoSansBengali.glyphspackage").string());
        if (!font) return out;
        out.font = std::make_unique<model::Font>(std::move(*font));
        std::vector<std::string> order;
        auto bytes = compile::compile(*out.font, {.glyph_order = &order});
        if (!bytes) return out;
        auto compiled = sfnt::Compiled::create(std::move(*bytes), std::move(order));
        if (!compiled) return out;
        out.compiled = std::make_unique<sfnt::Compiled>(std::move(*compiled));
        // "কি র্কি ক্ষ ক্রুং " (18 characters) over and over, cut at 200 characters.
        const std::u32string words = U"\u0995\u09BF \u09B0\u09CD\u0995\u09BF \u0995\u09CD\u09B7 \u0995\u09CD\u09B0\u09C1\u0982 ";
        std::u32string line;
        while (line.size() < 200) line += words;
        line.resize(200);
        for (char32_t c : line) files::append_utf8(out.text, c);
        return out;
    }();
    return b;
}

// The line as typed, one glyph per character, shaped once and laid out.
void BM_ShapeAndLayBengaliLine(benchmark::State& state) {
    const Bengali& b = bengali();
    if (!b.compiled) {
        state.SkipWithError("Noto Sans Bengali did not build");
        return;
    }
    const ui::editview::LineContext context{b.font->masters.front().id};
    std::size_t glyphs = 0;
    for (auto _ : state) {
        ui::editview::EditView view;
        view.set_glyphs(ui::editview::glyph_names_for_text(b.text, *b.font));
        ui::editview::shape_edit_text(view, *b.font, b.compiled.get());
        const auto items = ui::editview::layout_edit_line(view, *b.font, context);
        glyphs = items.size();
        benchmark::DoNotOptimize(items);
    }
    state.counters["glyphs"] = static_cast<double>(glyphs);
}
BENCHMARK(BM_ShapeAndLayBengaliLine)->Unit(benchmark::kMillisecond);

// The shaped line laid out, as every frame of the canvas lays it out.
void BM_LayShapedBengaliLine(benchmark::State& state) {
    const Bengali& b = bengali();
    if (!b.compiled) {
        state.SkipWithError("Noto Sans Bengali did not build");
        return;
    }
    const ui::editview::LineContext context{b.font->masters.front().id};
    ui::editview::EditView view;
    view.set_glyphs(ui::editview::glyph_names_for_text(b.text, *b.font));
    ui::editview::shape_edit_text(view, *b.font, b.compiled.get());
    for (auto _ : state) benchmark::DoNotOptimize(ui::editview::layout_edit_line(view, *b.font, context));
    state.counters["glyphs"] = static_cast<double>(view.edit_line.size());
}
BENCHMARK(BM_LayShapedBengaliLine)->Unit(benchmark::kMillisecond);

}  // namespace
