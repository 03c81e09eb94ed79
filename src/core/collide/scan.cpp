// The collision scan: band profiles, the pair test and the batches spread over scoped workers.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <fmt/format.h>
#include <limits>
#include <mutex>
#include <unordered_set>

#include "core/collide/collide.h"
#include "core/glyphdata/glyphdata.h"
#include "core/lang/lang.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/progress/progress.h"

namespace quillery::collide {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr std::size_t BATCH = 16;
constexpr unsigned MAX_WORKERS = 8;
constexpr unsigned UNKNOWN_WORKERS = 4;

struct Entry {
    std::size_t glyph = 0;
    double width = 0.0;
    geom::BezPath path;
};

// One scanned glyph with its profile; entries without a profile are kept so that the progress
// counts them, but they never pair.
struct Scanned {
    const std::string* name = nullptr;
    double width = 0.0;
    std::optional<Profile> profile;
};

bool is_fix_glyph(const model::Font& font, std::string_view name) {
    return std::ranges::any_of(font.fixes, [&](const Fix& f) { return fix_glyph_name(f) == name; });
}

bool eligible_kind(const model::Font& font, const model::Glyph& g) {
    if (!g.export_ || g.name == ".notdef") return false;
    const auto c = glyphdata::category(g);
    if (c == glyphdata::Category::Mark || c == glyphdata::Category::Space) return false;
    return !is_fix_glyph(font, g.name);
}

// The pair test after both profiles exist. Nothing when a rejection applies or no band has both
// extremes; `lowest` is the master's most negative kerning value.
struct PairTest {
    const Bands& bands;
    double tolerance;

    struct Found {
        ScanPair pair;
        double kerned = 0.0;  // largest values before rounding: the decisions read these
        double bare = 0.0;
    };

    std::optional<Found> operator()(const Scanned& a, const Scanned& b, double kern) const {
        const Profile& pa = *a.profile;
        const Profile& pb = *b.profile;
        const std::size_t n = std::min(pa.right.size(), pb.left.size());
        double bare_max = -INF;
        double kerned_max = -INF;
        double lo = INF;
        double hi = -INF;
        bool any = false;
        for (std::size_t i = 0; i < n; ++i) {
            const double r = pa.right[i];
            const double l = pb.left[i];
            if (std::isnan(r) || std::isnan(l)) continue;
            any = true;
            const double bare = r - (l + a.width);
            const double kerned = r - (l + a.width + kern);
            bare_max = std::max(bare_max, bare);
            kerned_max = std::max(kerned_max, kerned);
            if (kerned > tolerance) {
                const double bottom = bands.bottom + static_cast<double>(i) * bands.height;
                lo = std::min(lo, bottom);
                hi = std::max(hi, bottom + bands.height);
            }
        }
        if (!any) return std::nullopt;
        return Found{{*a.name, *b.name, std::round(kerned_max), std::round(bare_max), kern, std::round(lo),
                      std::round(hi)},
                     kerned_max,
                     bare_max};
    }
};

struct Batch {
    std::size_t number = 0;
    BatchReport report;
};

// The order of the found pairs: deepest first, then by names.
bool by_overlap(const ScanPair& x, const ScanPair& y) {
    if (x.overlap != y.overlap) return x.overlap > y.overlap;
    if (x.first != y.first) return x.first < y.first;
    return x.second < y.second;
}
bool by_bare_overlap(const ScanPair& x, const ScanPair& y) { return x.bare_overlap > y.bare_overlap; }

// Merges sorted runs into one list, the earlier run first on ties, so the result is what a stable
// sort of the runs laid end to end would give. Each pair is moved once: fresh memory is costly to
// touch, and a merge in passes would touch it again at every pass.
std::vector<ScanPair> merge_runs(std::vector<std::vector<ScanPair>> runs,
                                 bool (*less)(const ScanPair&, const ScanPair&)) {
    struct Head {
        std::size_t run;
        std::size_t at;
    };
    std::size_t total = 0;
    for (const auto& r : runs) total += r.size();
    // Priority order of the heap: `x` comes out after `y`.
    const auto after = [&](const Head& x, const Head& y) {
        const ScanPair& a = runs[x.run][x.at];
        const ScanPair& b = runs[y.run][y.at];
        if (less(b, a)) return true;
        if (less(a, b)) return false;
        return x.run > y.run;
    };
    std::vector<Head> heap;
    heap.reserve(runs.size());
    for (std::size_t r = 0; r < runs.size(); ++r)
        if (!runs[r].empty()) heap.push_back({r, 0});
    std::ranges::make_heap(heap, after);
    std::vector<ScanPair> out;
    out.reserve(total);
    while (!heap.empty()) {
        std::ranges::pop_heap(heap, after);
        Head& h = heap.back();
        out.push_back(std::move(runs[h.run][h.at]));
        if (++h.at < runs[h.run].size())
            std::ranges::push_heap(heap, after);
        else
            heap.pop_back();
    }
    return out;
}

}  // namespace

std::string ScanFailure::text(bool english) const {
    return fmt::format("{}{}", lang::tr(english, "un fil de calcul du balayage a échoué : ", "a worker of the scan failed: "),
                       why ? *why : std::string(lang::tr(english, "erreur interne", "internal error")));
}

double band_height(std::uint16_t upm) {
    const double h = static_cast<double>(upm) / 200.0;
    return h > 1.0 ? h : 1.0;
}

Bands bands_between(double bottom, double top, double height) {
    const double q = std::ceil((top - bottom) / height);
    const std::size_t count = q > 0 ? static_cast<std::size_t>(q) + 1 : 1;
    return Bands{bottom, height, top < bottom ? 0 : count};
}

std::optional<Profile> profile(const geom::BezPath& path, const Bands& bands) {
    if (path.empty() || bands.count == 0) return std::nullopt;
    const geom::Rect box = geom::bbox(path);
    const auto segs = geom::segments(path);
    Profile p;
    p.left.assign(bands.count, NaN);
    p.right.assign(bands.count, NaN);
    p.min_left = INF;
    p.max_right = -INF;
    // Only the bands whose middle line lies within the box can be crossed.
    const double first = std::ceil((box.y0 - bands.bottom) / bands.height - 0.5);
    const std::size_t from = first > 0 ? static_cast<std::size_t>(first) : 0;
    bool any = false;
    for (std::size_t i = from; i < bands.count; ++i) {
        const double y = bands.middle(i);
        if (y > box.y1) break;
        if (y < box.y0) continue;
        const geom::Line probe{{box.x0 - 1.0, y}, {box.x1 + 1.0, y}};
        const double length = probe.p1.x - probe.p0.x;
        double lo = INF;
        double hi = -INF;
        for (const auto& s : segs) {
            if (s.kind == geom::PathSeg::Kind::Line) {
                // Cheap rejection of straight segments that cannot reach the line.
                if (std::min(s.p[0].y, s.p[1].y) > y || std::max(s.p[0].y, s.p[1].y) < y) continue;
            }
            for (const auto& hit : geom::intersect_line(s, probe)) {
                const double x = probe.p0.x + hit.line_t * length;
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
        }
        if (lo > hi) continue;
        p.left[i] = lo;
        p.right[i] = hi;
        p.min_left = std::min(p.min_left, lo);
        p.max_right = std::max(p.max_right, hi);
        any = true;
    }
    if (!any) return std::nullopt;
    return p;
}

void ignore_batch(BatchReport) {}

std::string fix_glyph_name(const Fix& fix) {
    return fix.kind == FixKind::Ligature ? fix.first + "_" + fix.second : fix.first + ".short";
}

unsigned worker_count(std::size_t batches, unsigned wanted) {
    unsigned n = wanted;
    if (n == 0) {
        const unsigned hw = std::thread::hardware_concurrency();
        n = hw == 0 ? UNKNOWN_WORKERS : std::min(hw, MAX_WORKERS);
    }
    return static_cast<unsigned>(std::min<std::size_t>(n, batches));
}

namespace {

// The workers of one scan and what they share: the first failure stops them all.
struct Crew {
    progress::Progress& progress;
    const Workers& workers;
    std::atomic<bool> failed{false};
    std::mutex mutex;  // guards the batches done and `error`
    ScanFailure error;

    // Runs `task(0 .. tasks-1)` on the workers, each taking the next task number until none is
    // left, the scan is cancelled or a worker failed. A worker that could not start leaves its
    // share to the others; with none started, or one missing, the calling thread takes part too.
    template <class Task>
    void spread(std::size_t tasks, unsigned wanted, const Task& task) {
        std::atomic<std::size_t> next{0};
        const auto work = [&] {
            try {
                while (!progress.cancelled() && !failed.load(std::memory_order_relaxed)) {
                    const std::size_t number = next.fetch_add(1);
                    if (number >= tasks) break;
                    task(number);
                }
            } catch (const std::exception& e) {
                const std::scoped_lock lock(mutex);
                if (!failed.exchange(true)) error.why = e.what();
            } catch (...) {
                const std::scoped_lock lock(mutex);
                if (!failed.exchange(true)) error.why.reset();
            }
        };
        std::vector<std::thread> threads;
        threads.reserve(wanted);
        bool short_of_workers = false;
        for (unsigned w = 0; w < wanted; ++w) {
            try {
                threads.push_back(workers.start ? workers.start(work) : std::thread(work));
            } catch (...) {
                short_of_workers = true;
            }
        }
        if (short_of_workers || threads.empty()) work();
        for (auto& t : threads)
            if (t.joinable()) t.join();
    }
};

// The eligible glyphs that have a layer in the master, in font order, paths not yet drawn.
std::vector<Entry> eligible_entries(const model::Font& font, std::string_view master) {
    std::vector<Entry> entries;
    for (std::size_t gi = 0; gi < font.glyphs.size(); ++gi) {
        const auto& g = font.glyphs[gi];
        if (!eligible_kind(font, g)) continue;
        const auto layer = g.layers.find(master);
        if (layer == g.layers.end()) continue;
        entries.push_back(Entry{gi, layer->second.width, {}});
    }
    return entries;
}

// Draws the entries' paths on the workers (resolving components is as much work as the pairs on
// a large font), then drops those that draw nothing; bottom and top span the boxes of the rest.
void draw_entries(const model::Font& font, std::string_view master, std::vector<Entry>& entries, Crew& crew,
                  unsigned prep_workers, double& bottom, double& top) {
    const std::size_t prep_tasks = (entries.size() + BATCH - 1) / BATCH;
    std::vector<geom::Rect> boxes(entries.size());
    crew.spread(prep_tasks, prep_workers, [&](std::size_t number) {
        const std::size_t end = std::min(entries.size(), (number + 1) * BATCH);
        for (std::size_t i = number * BATCH; i < end; ++i) {
            Entry& e = entries[i];
            const auto& layer = font.glyphs[e.glyph].layers.find(master)->second;
            font.append_layer_path(layer, master, geom::Affine::identity(), 0, e.path);
            if (!e.path.empty()) boxes[i] = geom::bbox(e.path);
        }
    });
    if (crew.failed.load()) return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].path.empty()) continue;
        bottom = std::min(bottom, boxes[i].y0);
        top = std::max(top, boxes[i].y1);
        if (kept != i) entries[kept] = std::move(entries[i]);
        ++kept;
    }
    entries.resize(kept);
}

// One batch of first glyphs against every second glyph: the pairs too close with the kerning,
// closest first, and those too close only without it. The box test and the kerned box test pass
// over most pairs before their bands are compared.
Batch scan_batch(std::size_t number, const std::vector<Scanned>& scanned, const model::KernLookup& kerning,
                 const PairTest& test, double tolerance, Crew& crew) {
    const double m = kerning.lowest;
    Batch batch{number, {}};
    const std::size_t end = std::min(scanned.size(), (number + 1) * BATCH);
    for (std::size_t i = number * BATCH; i < end; ++i) {
        if (crew.progress.cancelled() || crew.failed.load(std::memory_order_relaxed)) break;
        crew.progress.step();
        const Scanned& a = scanned[i];
        if (!a.profile) continue;
        for (const Scanned& b : scanned) {
            if (!b.profile) continue;
            ++batch.report.scanned;
            if (a.profile->max_right - (m + b.profile->min_left + a.width) <= tolerance) continue;
            const double k = kerning.value(*a.name, *b.name);
            if (a.profile->max_right - (a.width + b.profile->min_left + std::min(k, 0.0)) <= tolerance) continue;
            auto found = test(a, b, k);
            if (!found) continue;
            if (found->kerned > tolerance)
                batch.report.pairs.push_back(std::move(found->pair));
            else if (found->bare > tolerance)
                batch.report.cleared.push_back(std::move(found->pair));
        }
    }
    std::ranges::sort(batch.report.pairs, by_overlap);
    std::ranges::stable_sort(batch.report.cleared, by_bare_overlap);
    return batch;
}

// Each batch sorted its own lists; merging them in batch order keeps the cleared pairs' ties in
// scan order, as one stable sort of the whole list would.
void merge_batches(std::vector<Batch>& done, ScanResult& result) {
    std::ranges::sort(done, {}, &Batch::number);
    std::vector<std::vector<ScanPair>> pairs, cleared;
    pairs.reserve(done.size());
    cleared.reserve(done.size());
    for (auto& b : done) {
        result.scanned += b.report.scanned;
        pairs.push_back(std::move(b.report.pairs));
        cleared.push_back(std::move(b.report.cleared));
    }
    done.clear();
    result.pairs = merge_runs(std::move(pairs), by_overlap);
    result.cleared = merge_runs(std::move(cleared), by_bare_overlap);
}

}  // namespace

std::expected<ScanResult, ScanFailure> scan_with(const model::Font& font, std::string_view master,
                                                 progress::Progress& progress, const OnBatch& on_batch,
                                                 double tolerance, const Workers& workers) {
    ScanResult result;
    result.master = std::string(master);
    result.tolerance = tolerance;
    Crew crew{progress, workers};

    // The eligible glyphs, then their drawn paths and boxes, built on the workers.
    std::vector<Entry> entries = eligible_entries(font, master);
    const unsigned prep_workers = worker_count((entries.size() + BATCH - 1) / BATCH, workers.count);
    double bottom = INF;
    double top = -INF;
    draw_entries(font, master, entries, crew, prep_workers, bottom, top);
    if (crew.failed.load()) return std::unexpected(crew.error);
    progress.total.store(entries.size(), std::memory_order_relaxed);
    if (entries.empty() || progress.cancelled()) return result;
    const Bands bands = bands_between(bottom, top, band_height(font.info.upm));
    std::vector<Scanned> scanned(entries.size());
    crew.spread((entries.size() + BATCH - 1) / BATCH, prep_workers, [&](std::size_t number) {
        const std::size_t end = std::min(entries.size(), (number + 1) * BATCH);
        for (std::size_t i = number * BATCH; i < end; ++i)
            scanned[i] = {&font.glyphs[entries[i].glyph].name, entries[i].width, profile(entries[i].path, bands)};
    });
    if (crew.failed.load()) return std::unexpected(crew.error);
    if (progress.cancelled()) return result;
    entries.clear();

    const model::KernLookup kerning = font.kern_lookup(master);
    const PairTest test{bands, tolerance};
    const std::size_t batch_count = (scanned.size() + BATCH - 1) / BATCH;
    std::vector<Batch> done;
    crew.spread(batch_count, worker_count(batch_count, workers.count), [&](std::size_t number) {
        Batch batch = scan_batch(number, scanned, kerning, test, tolerance, crew);
        on_batch(batch.report);
        const std::scoped_lock lock(crew.mutex);
        done.push_back(std::move(batch));
    });
    if (crew.failed.load()) return std::unexpected(crew.error);
    merge_batches(done, result);
    return result;
}

std::optional<double> pair_overlap(const model::Font& font, std::string_view master, std::string_view first,
                                   std::string_view second) {
    const auto* a = font.glyph(first);
    const auto* b = font.glyph(second);
    if (!a || !b) return std::nullopt;
    const auto la = a->layers.find(master);
    const auto lb = b->layers.find(master);
    if (la == a->layers.end() || lb == b->layers.end()) return std::nullopt;
    geom::BezPath pa, pb;
    font.append_layer_path(la->second, master, geom::Affine::identity(), 0, pa);
    font.append_layer_path(lb->second, master, geom::Affine::identity(), 0, pb);
    if (pa.empty() || pb.empty()) return std::nullopt;
    const geom::Rect ba = geom::bbox(pa);
    const geom::Rect bb = geom::bbox(pb);
    const Bands bands =
        bands_between(std::min(ba.y0, bb.y0), std::max(ba.y1, bb.y1), band_height(font.info.upm));
    const Scanned sa{&a->name, la->second.width, profile(pa, bands)};
    const Scanned sb{&b->name, lb->second.width, profile(pb, bands)};
    if (!sa.profile || !sb.profile) return std::nullopt;
    const auto found = PairTest{bands, INF}(sa, sb, font.kern_value(master, first, second));
    if (!found) return std::nullopt;
    return found->pair.overlap;
}

}  // namespace quillery::collide
