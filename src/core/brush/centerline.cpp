// The centre line of a drawn stroke as one open, editable skeleton contour: the smoothed and
// resampled samples reduced to a polyline and fitted with curves; its on-curve nodes carry
// the pressure and nib angle of the nearest sample. The optimising fit runs on a worker and is
// given up after a deadline, after which this thread keeps to the subdividing fit.
#include <condition_variable>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/brush/internal.h"
#include "core/model/layer.h"
#include "core/panic/panic.h"

namespace quillery::brush {

namespace {

thread_local bool OPTIMIZED_FIT = true;

constexpr double CENTERLINE_CORNER = 1.4;
constexpr std::size_t OPTIMISED_POINTS = 80;

// What the calling thread and the worker share. The worker owns its copy of the path; the
// cancel flag tells an abandoned worker's fitter to stop.
struct Exchange {
    std::mutex lock;
    std::condition_variable ready;
    bool answered = false;
    std::optional<BezPath> answer;
    std::atomic<bool> cancel{false};
};

std::optional<BezPath> guarded_simplify(const BezPath& path, double accuracy, geom::FitLevel level,
                                        const std::atomic<bool>* cancel) {
    const edit::SweepGuard guard;
    try {
        return geom::simplify(path, accuracy, {CENTERLINE_CORNER, level, cancel});
    } catch (...) {
        panic::report_current_exception();
        return std::nullopt;
    }
}

bool start_thread(std::function<void()> job) {
    try {
        std::thread(std::move(job)).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

}  // namespace

bool optimised_fit_allowed() { return OPTIMIZED_FIT; }

std::optional<model::Contour> fit_centerline(const Brush& brush, const std::vector<StrokeSample>& samples, double step,
                                             double accuracy, const CenterlineOptions& options) {
    const double smoothing = detail::clamp(brush.smoothing, 0.0, 1.0);
    const double radius = smoothing > 0.0 ? detail::nmax(detail::nmax(brush.min, brush.max) * smoothing * 0.6, 4.0) : 0.0;
    if (samples.empty()) return std::nullopt;
    const std::vector<StrokeSample> smoothed = smooth(samples, radius);
    std::vector<StrokeSample> res = resample(smoothed, detail::bounded_step(step, detail::polyline_length(smoothed)));
    if (res.empty()) return std::nullopt;
    if (res.size() == 1) {
        StrokeSample moved = res.front();
        moved.x += 1.0;
        res.push_back(moved);
    }
    std::vector<Point> line;
    line.reserve(res.size());
    for (const auto& s : res) line.push_back(s.pos());
    const std::vector<Point> reduced = reduce_polyline(line, accuracy / 2.0);
    BezPath path;
    path.move_to(reduced.front());
    for (std::size_t i = 1; i < reduced.size(); ++i) path.line_to(reduced[i]);

    std::optional<BezPath> fitted;
    if (reduced.size() <= OPTIMISED_POINTS && OPTIMIZED_FIT) {
        auto shared = std::make_shared<Exchange>();
        auto job = [shared, copy = path, accuracy] {
            auto got = guarded_simplify(copy, accuracy, geom::FitLevel::Optimize, &shared->cancel);
            const std::lock_guard hold(shared->lock);
            shared->answer = std::move(got);
            shared->answered = true;
            shared->ready.notify_all();
        };
        const bool started = options.start_worker ? options.start_worker(job) : start_thread(job);
        // A worker that cannot start leaves the fit to this thread, subdividing.
        if (started) {
            std::unique_lock hold(shared->lock);
            const bool answered =
                shared->ready.wait_for(hold, options.wait, [&] { return shared->answered; });
            if (answered) {
                fitted = std::move(shared->answer);
            } else {
                shared->cancel.store(true);
                OPTIMIZED_FIT = false;
                static constexpr char message[] =
                    "ajustement optimisé bloqué sur une silhouette : subdivision pour la suite\n";
                std::fwrite(message, 1, sizeof message - 1, stderr);
            }
        }
    }
    if (!fitted) fitted = guarded_simplify(path, accuracy, geom::FitLevel::Subdivide, nullptr);
    if (!fitted) return std::nullopt;
    auto contours = model::Contour::from_path_elements(fitted->elements);
    if (contours.empty()) return std::nullopt;
    model::Contour c = std::move(contours.front());
    c.closed = false;
    c.ink.reset();
    c.round_nodes();
    for (auto& n : c.nodes) {
        n.w.reset();
        n.a.reset();
        n.cap.reset();
        n.seam.reset();
        if (!model::is_on_curve(n.kind)) continue;
        std::size_t best = 0;
        double best_d = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < res.size(); ++i) {
            const double d = geom::length_sq(res[i].pos() - n.pos());
            if (d < best_d) {
                best_d = d;
                best = i;
            }
        }
        n.w = std::round(res[best].pressure * 100.0) / 100.0;
        if (res[best].angle) n.a = std::round(*res[best].angle * 10.0) / 10.0;
    }
    c.detect_smooth();
    edit::repair_handles(c);
    return c;
}

}  // namespace quillery::brush
