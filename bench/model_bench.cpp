// The font model on a synthetic family of 5,000 glyphs in 4 masters: glyph lookup by
// name and by character, kerning through groups, and outline path building.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"

namespace {

using namespace quillery;
using model::Font;
using model::Node;
using model::NodeKind;

constexpr int GLYPHS = 5000;
constexpr int MASTERS = 4;

std::string name_of(int i) { return "glyph" + std::to_string(i) + ".ss01"; }

// A closed contour of `arcs` cubic arcs around a ring, like the bowls of real letters.
model::Contour ring(double cx, double cy, double r, int arcs) {
    model::Contour c;
    c.closed = true;
    const double k = 0.55 * r * 4.0 / arcs;
    for (int i = 0; i < arcs; ++i) {
        const double a = 2 * 3.141592653589793 * i / arcs;
        const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
        const double tx = -std::sin(a), ty = std::cos(a);
        c.nodes.push_back(Node{x - k * tx, y - k * ty, NodeKind::Off});
        c.nodes.push_back(Node{x, y, NodeKind::Curve, true});
        c.nodes.push_back(Node{x + k * tx, y + k * ty, NodeKind::Off});
    }
    return c;
}

const Font& lookup_family() {
    static const Font font = [] {
        Font f;
        for (int m = 1; m < MASTERS; ++m) f.add_master("M" + std::to_string(m), "m01");
        f.glyphs.reserve(GLYPHS);
        for (int i = 0; i < GLYPHS; ++i) {
            auto g = model::Glyph::make(name_of(i), 0x4E00u + static_cast<std::uint32_t>(i));
            for (const auto& id : model::master_ids(f.masters)) {
                model::Layer l;
                l.width = 600;
                if (i % 5 == 4) {
                    // A composite of two earlier glyphs, as accented letters are.
                    l.components = {model::Component{name_of(i - 3), {}, false},
                                    model::Component{name_of(i - 1), {1, 0, 0, 1, 200, 500}, true}};
                } else {
                    l.contours = {ring(300, 350, 300, 8), ring(300, 350, 200, 8), ring(300, 700, 60, 4)};
                }
                g.layers.emplace(id, std::move(l));
            }
            f.glyphs.push_back(std::move(g));
        }
        f.reindex();
        // 100 groups on each side, 50 glyphs each, and pairs at every level of fallback.
        for (int i = 0; i < GLYPHS; ++i) {
            const int group = i / 50;
            f.groups["public.kern1.G" + std::to_string(group)].push_back(name_of(i));
            f.groups["public.kern2.G" + std::to_string(group)].push_back(name_of(i));
        }
        std::mt19937 rng(1);
        for (const auto& id : model::master_ids(f.masters)) {
            for (int i = 0; i < 20000; ++i) {
                const int a = static_cast<int>(rng() % 100), b = static_cast<int>(rng() % 100);
                f.set_kern(id, "public.kern1.G" + std::to_string(a), "public.kern2.G" + std::to_string(b),
                           -static_cast<double>(1 + rng() % 80));
            }
            for (int i = 0; i < 5000; ++i) {
                f.set_kern(id, name_of(static_cast<int>(rng() % GLYPHS)), name_of(static_cast<int>(rng() % GLYPHS)),
                           -static_cast<double>(1 + rng() % 40));
            }
        }
        return f;
    }();
    return font;
}

std::vector<std::string> shuffled_names(std::size_t n) {
    std::vector<std::string> names;
    std::mt19937 rng(2);
    for (std::size_t i = 0; i < n; ++i) names.push_back(name_of(static_cast<int>(rng() % GLYPHS)));
    return names;
}

void BM_GlyphIndexByName(benchmark::State& state) {
    const Font& f = lookup_family();
    const auto names = shuffled_names(4096);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.glyph_index(names[i++ & 4095]));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GlyphIndexByName);

void BM_GlyphIndexAbsentName(benchmark::State& state) {
    const Font& f = lookup_family();
    for (auto _ : state) benchmark::DoNotOptimize(f.glyph_index("not.in.the.font"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GlyphIndexAbsentName);

void BM_GlyphForChar(benchmark::State& state) {
    const Font& f = lookup_family();
    std::mt19937 rng(3);
    std::vector<std::uint32_t> cps;
    for (int i = 0; i < 4096; ++i) cps.push_back(0x4E00u + rng() % GLYPHS);
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(f.glyph_for_char(cps[i++ & 4095]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GlyphForChar);

void BM_KernValueThroughGroups(benchmark::State& state) {
    const Font& f = lookup_family();
    const auto left = shuffled_names(4096), right = shuffled_names(4097);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.kern_value("m03", left[i & 4095], right[(i * 7) & 4095]));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KernValueThroughGroups);

void BM_KernLookupValue(benchmark::State& state) {
    const Font& f = lookup_family();
    const auto lookup = f.kern_lookup("m03");
    const auto left = shuffled_names(4096), right = shuffled_names(4097);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(lookup.value(left[i & 4095], right[(i * 7) & 4095]));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KernLookupValue);

void BM_KernLookupBuild(benchmark::State& state) {
    const Font& f = lookup_family();
    for (auto _ : state) benchmark::DoNotOptimize(f.kern_lookup("m02"));
}
BENCHMARK(BM_KernLookupBuild)->Unit(benchmark::kMillisecond);

// Every contour of every layer of the family turned into a path.
void BM_ContourPathsWholeFamily(benchmark::State& state) {
    const Font& f = lookup_family();
    std::size_t contours = 0;
    for (auto _ : state) {
        contours = 0;
        for (const auto& g : f.glyphs) {
            for (const auto& [id, layer] : g.layers) {
                for (const auto& c : layer.contours) {
                    benchmark::DoNotOptimize(c.path());
                    ++contours;
                }
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(contours));
    state.counters["contours"] = static_cast<double>(contours);
}
BENCHMARK(BM_ContourPathsWholeFamily)->Unit(benchmark::kMillisecond);

// Glyph outlines of one master with their components resolved.
void BM_GlyphPathsOneMaster(benchmark::State& state) {
    const Font& f = lookup_family();
    for (auto _ : state) {
        for (const auto& g : f.glyphs) benchmark::DoNotOptimize(f.glyph_path(g.name, "m04"));
    }
    state.SetItemsProcessed(state.iterations() * GLYPHS);
}
BENCHMARK(BM_GlyphPathsOneMaster)->Unit(benchmark::kMillisecond);

void BM_CopyFamily(benchmark::State& state) {
    const Font& f = lookup_family();
    for (auto _ : state) {
        Font copy = f;
        benchmark::DoNotOptimize(copy.glyphs.data());
    }
}
BENCHMARK(BM_CopyFamily)->Unit(benchmark::kMillisecond);

void BM_IsFiniteFamily(benchmark::State& state) {
    const Font& f = lookup_family();
    for (auto _ : state) benchmark::DoNotOptimize(f.is_finite());
}
BENCHMARK(BM_IsFiniteFamily)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Adding glyphs one by one: each new name is checked against the whole list, since
// the name index may be stale; bulk builders append and reindex once instead.
void BM_AddGlyphs(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        quillery::model::Font f;
        for (int i = 0; i < n; ++i) f.add_glyph(quillery::model::Glyph::make(name_of(i)));
        benchmark::DoNotOptimize(f.glyphs.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AddGlyphs)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
