// Overlap removal over a whole font: our guarded operation against Python's booleanOperations
// (pyclipper on flattened outlines, then curves fitted back) on the same outlines, in the same
// run. Each glyph is taken alone and overlapped with a copy of itself shifted by (3, 2); and the
// stamp hulls of two long brush strokes, a column and a row of 1,000 boxes each overlapping the
// next (along a column a sweep along x alone tests every pair of segments).
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/edit/edit.h"
#include "core/model/layer.h"
#include "support/outline_support.h"
#include "support/shape_support.h"

namespace {

using namespace quillery;
using geom::BezPath;

struct LayerCorpus {
    std::vector<model::Layer> alone;
    std::vector<model::Layer> overlapped;
};

const LayerCorpus& layer_corpus() {
    static const LayerCorpus c = [] {
        LayerCorpus c;
        for (const BezPath& g : test::font_outlines(std::string(QUILLERY_CORPUS_DIR) + "/source-sans/SourceSans3-Regular.otf")) {
            if (g.empty()) continue;
            model::Layer l;
            l.contours = model::Contour::from_path_elements(g.elements);
            c.alone.push_back(l);
            BezPath both = g;
            both.append(geom::transform(g, geom::Affine::translate(3, 2)));
            l.contours = model::Contour::from_path_elements(both.elements);
            c.overlapped.push_back(std::move(l));
        }
        return c;
    }();
    return c;
}

const std::vector<model::Layer>& long_strokes() {
    static const std::vector<model::Layer> strokes = [] {
        std::vector<model::Layer> out;
        for (bool column : {true, false}) {
            BezPath hulls;
            for (int i = 0; i < 1000; ++i) {
                const double a = 100.0 * i, b = a + 150.0;
                hulls.append(column ? test::rect(0, a, 20, b) : test::rect(a, 0, b, 20));
            }
            model::Layer l;
            l.contours = model::Contour::from_path_elements(hulls.elements);
            out.push_back(std::move(l));
        }
        return out;
    }();
    return strokes;
}

// 0: every glyph alone, 1: with its shifted copy, 2: the two long strokes.
const std::vector<model::Layer>& layers(std::int64_t set) {
    return set == 2 ? long_strokes() : set == 1 ? layer_corpus().overlapped : layer_corpus().alone;
}

const char* label(std::int64_t set) {
    return set == 2 ? "two strokes of 1,000 stamp hulls" : set == 1 ? "glyph + copy shifted (3, 2)" : "glyph alone";
}

// FNV-1a over every node of the layers: kind and coordinates, contour by contour.
std::uint64_t outlines_hash(const std::vector<model::Layer>& ls) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&](const void* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<const unsigned char*>(p)[i]) * 1099511628211ull;
    };
    for (const model::Layer& l : ls) {
        for (const model::Contour& c : l.contours) {
            for (const model::Node& n : c.nodes) {
                const int kind = static_cast<int>(n.kind);
                mix(&kind, sizeof kind);
                mix(&n.x, sizeof n.x);
                mix(&n.y, sizeof n.y);
            }
            mix("|", 1);
        }
        mix("/", 1);
    }
    return h;
}

// Seconds per glyph of our run, for the ratio reported by the Python run.
double our_seconds_per_glyph[3] = {0, 0, 0};

// Timed by hand around the overlap removal alone: the copies of the layers that it works on are
// made before, as the Python run builds its contours before its clock starts.
void BM_RemoveOverlap_Ours(benchmark::State& state) {
    const std::int64_t set = state.range(0);
    const auto& ls = layers(set);
    std::uint64_t failures = edit::SWEEP_FAILURES;
    double seconds = 0;
    std::int64_t glyphs = 0;
    std::uint64_t hash = 0;
    for (auto _ : state) {
        std::vector<model::Layer> work = ls;
        const auto t0 = std::chrono::steady_clock::now();
        for (model::Layer& l : work) benchmark::DoNotOptimize(edit::remove_overlap(l));
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(s);
        seconds += s;
        glyphs += std::int64_t(ls.size());
        hash = outlines_hash(work);
    }
    our_seconds_per_glyph[set] = seconds / double(glyphs);
    state.SetItemsProcessed(glyphs);
    state.counters["glyphs"] = double(ls.size());
    state.counters["sweep_failures"] = double(edit::SWEEP_FAILURES - failures) / double(state.iterations());
    // The results' hash, to show that a change of speed leaves them as they were.
    char hex[24];
    std::snprintf(hex, sizeof hex, " #%016llx", static_cast<unsigned long long>(hash));
    state.SetLabel(label(set) + std::string(hex));
}
BENCHMARK(BM_RemoveOverlap_Ours)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond);

// The outlines as JSON: per glyph its contours, per contour its points [x, y, type] in the
// point-pen convention (type "line", "curve" or null for a handle).
std::string outlines_json(const std::vector<model::Layer>& ls) {
    std::string s = "[";
    char buf[64];
    for (std::size_t g = 0; g < ls.size(); ++g) {
        s += g ? ",[" : "[";
        for (std::size_t c = 0; c < ls[g].contours.size(); ++c) {
            s += c ? ",[" : "[";
            const auto& nodes = ls[g].contours[c].nodes;
            for (std::size_t i = 0; i < nodes.size(); ++i) {
                const auto& n = nodes[i];
                const char* type = n.kind == model::NodeKind::Off     ? "null"
                                   : n.kind == model::NodeKind::Curve ? "\"curve\""
                                                                      : "\"line\"";
                std::snprintf(buf, sizeof buf, "%s[%.17g,%.17g,%s]", i ? "," : "", n.x, n.y, type);
                s += buf;
            }
            s += "]";
        }
        s += "]";
    }
    return s + "]";
}

// Times the union of every glyph's contours; prints the seconds spent and the failures.
constexpr const char* python_script = R"PY(
import json, sys, time
from booleanOperations import BooleanOperationManager

class Contour:
    def __init__(self, points):
        self.points = points
    def __len__(self):
        return len(self.points)
    def drawPoints(self, pen):
        pen.beginPath()
        for x, y, t in self.points:
            pen.addPoint((x, y), segmentType=t)
        pen.endPath()

class Sink:
    def __init__(self):
        self.contours = []
    def beginPath(self, **kwargs):
        self.contours.append([])
    def addPoint(self, pt, segmentType=None, smooth=False, name=None, **kwargs):
        self.contours[-1].append((pt, segmentType))
    def endPath(self):
        pass
    def addComponent(self, name, transformation, **kwargs):
        pass

glyphs = [[Contour(c) for c in g] for g in json.load(open(sys.argv[1]))]
failures = 0
start = time.perf_counter()
for contours in glyphs:
    try:
        BooleanOperationManager.union(contours, Sink())
    except Exception:
        failures += 1
print(time.perf_counter() - start, failures)
)PY";

// Runs Python on the script with the outline file; its standard output, none on a failure.
std::optional<std::string> run_python(const std::string& outline_file) {
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    const pid_t pid = fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        // Debian's interpreter, where python3-booleanoperations is installed (a python3 earlier in
        // the PATH may be another one).
        execl("/usr/bin/python3", "python3", "-c", python_script, outline_file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, std::size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return out;
}

void BM_RemoveOverlap_BooleanOperations(benchmark::State& state) {
    const std::int64_t set = state.range(0);
    const auto& ls = layers(set);
    const auto file = std::filesystem::temp_directory_path() /
                      ("quillery-booleans-bench-" + std::to_string(getpid()) + ".json");
    std::ofstream(file) << outlines_json(ls);
    double seconds = 0, failures = 0;
    std::int64_t glyphs = 0;
    for (auto _ : state) {
        const auto out = run_python(file.string());
        double s = 0, f = 0;
        if (!out || std::sscanf(out->c_str(), "%lf %lf", &s, &f) != 2) {
            state.SkipWithError("python3 with booleanOperations did not run (make bench installs it)");
            break;
        }
        state.SetIterationTime(s);
        seconds += s;
        failures += f;
        glyphs += std::int64_t(ls.size());
    }
    std::filesystem::remove(file);
    if (glyphs == 0) return;
    state.SetItemsProcessed(glyphs);
    state.counters["glyphs"] = double(ls.size());
    state.counters["failures"] = failures / double(state.iterations());
    if (our_seconds_per_glyph[set] > 0)
        state.counters["times_slower_than_ours"] = seconds / double(glyphs) / our_seconds_per_glyph[set];
    state.SetLabel(label(set));
}
BENCHMARK(BM_RemoveOverlap_BooleanOperations)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
