// Pasting big SVG drawings: the reading of the text and the fitting into glyph contours, for
// one dense path (nodes a hundredth of a unit apart, which the fit merges), one path of far
// apart nodes, many small squares (the direction correction tests each against the others),
// and copies of a zigzag laid on one another (or raised by a unit) through nested uses.
// Each grows linearly with the number of outline elements up to the reader's bound.
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "core/model/layer.h"
#include "core/svg/svg.h"

namespace {

using namespace quillery;

std::string wrap(const std::string& body) { return "<svg xmlns=\"http://www.w3.org/2000/svg\">" + body + "</svg>"; }

std::string dense_path(std::int64_t segments) {
    std::string d = "M0 0";
    for (std::int64_t i = 1; i <= segments; ++i) d += fmt::format("L{} {}", static_cast<double>(i) * 0.01, i % 2);
    return wrap("<path d='" + d + "V900H0Z'/>");
}

std::string sparse_path(std::int64_t segments) {
    std::string d = "M0 0";
    for (std::int64_t i = 1; i <= segments; ++i) d += fmt::format("L{} {}", i * 3, (i % 2) * 5);
    return wrap("<path d='" + d + "V900H0Z'/>");
}

std::string squares(std::int64_t count) {
    std::string body;
    for (std::int64_t i = 0; i < count; ++i)
        body += fmt::format("<rect x='{}' y='{}' width='2' height='2'/>", (i % 100) * 3, (i / 100) * 3);
    return wrap(body);
}

// A zigzag whose teeth all span its height, drawn again through a chain of 15 uses, each
// placing the one before it `rise` units higher (the reader follows 8 of them). Laid on one
// another, every node of each copy is tested against the others' outlines; raised by one unit,
// each copy's nodes lie inside the others' boxes, off their outlines, and the nesting reads the
// winding about every one of them. 7,500 teeth make a drawing of 34 KB.
std::string zigzag_uses(std::int64_t teeth, int rise) {
    std::string d = "M0 0l";
    for (std::int64_t i = 0; i < teeth; ++i) d += i % 2 ? " 1 -3" : " 1 3";
    std::string body = fmt::format("<path id='trace' d='{}v50h-{}z'/>", d, teeth);
    const std::string y = rise ? fmt::format(" y='{}'", rise) : "";
    body += fmt::format("<use id='u1' href='#trace'{}/>", y);
    for (int k = 2; k <= 15; ++k) body += fmt::format("<use id='u{}' href='#u{}'{}/>", k, k - 1, y);
    return wrap(body);
}
std::string nested_uses(std::int64_t teeth) { return zigzag_uses(teeth, 0); }
std::string raised_uses(std::int64_t teeth) { return zigzag_uses(teeth, 1); }

template <std::string (*Make)(std::int64_t)>
void BM_PasteSvg(benchmark::State& state) {
    const std::string text = Make(state.range(0));
    for (auto _ : state) {
        auto drawing = svg::parse(text);
        if (!drawing) {
            state.SkipWithError("refused");
            break;
        }
        const auto fitted = svg::fit_counted(*drawing, svg::Fit::cap_height(700));
        benchmark::DoNotOptimize(fitted.contours.size());
    }
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_PasteSvg<dense_path>)->Name("PasteSvg/dense")->RangeMultiplier(4)->Range(6000, 96000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_PasteSvg<sparse_path>)->Name("PasteSvg/sparse")->RangeMultiplier(4)->Range(6000, 96000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_PasteSvg<nested_uses>)->Name("PasteSvg/nested_uses")->Arg(1875)->Arg(3750)->Arg(7500)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_PasteSvg<raised_uses>)->Name("PasteSvg/raised_uses")->Arg(1875)->Arg(3750)->Arg(7500)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_PasteSvg<squares>)->Name("PasteSvg/squares")->RangeMultiplier(4)->Range(1250, 19000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
