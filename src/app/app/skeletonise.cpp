// Path › Skeletonise the drawing: the strokes of every target layer on worker threads, one
// brush for the whole job, then every layer with strokes rewritten on worker threads and
// measured against its former drawing. Short jobs run at once; long ones go through the
// background task, with progress per layer and a Cancel that leaves the font untouched.
#include <algorithm>
#include <cmath>
#include <exception>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "app/app/lookups.h"
#include "app/app/skeletonise.h"
#include "app/plantage/plantage.h"
#include "core/model/glyph.h"

namespace quillery::app {

namespace {

// Runs `body` on consecutive chunks of `jobs`, one scoped thread per chunk, and appends the
// outcomes in chunk order. A body that throws loses its chunk's items only; a thread the
// system refuses to start runs its chunk on the calling thread.
template <class In, class Out, class Body>
void run_chunks(const std::vector<In>& jobs, std::size_t chunk, const Body& body, std::vector<ChunkOutcome<Out>>& out) {
    if (jobs.empty()) return;
    chunk = std::max<std::size_t>(chunk, 1);
    const std::size_t count = (jobs.size() + chunk - 1) / chunk;
    std::vector<ChunkOutcome<Out>> outcomes(count);
    auto work = [&](std::size_t c) {
        const std::size_t first = c * chunk, last = std::min(jobs.size(), first + chunk);
        outcomes[c].jobs = last - first;
        try {
            outcomes[c].items = body(std::span<const In>(jobs.data() + first, last - first));
        } catch (...) {
            outcomes[c].items.clear();
            outcomes[c].failed = true;
        }
    };
    std::vector<std::thread> threads;
    std::vector<std::size_t> inline_chunks;
    for (std::size_t c = 0; c < count; ++c) {
        try {
            threads.emplace_back([&, c] { work(c); });
        } catch (const std::system_error&) {
            threads.emplace_back();
            inline_chunks.push_back(c);
        }
    }
    for (std::size_t c : inline_chunks) work(c);
    for (auto& t : threads)
        if (t.joinable()) t.join();
    for (auto& o : outcomes) out.push_back(std::move(o));
}

}  // namespace

unsigned skeleton_workers() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 4u : n;
}

std::size_t skeleton_chunk_size(std::size_t n, unsigned workers) {
    const std::size_t k = std::min<std::size_t>(std::max<std::size_t>(n, 1), std::max(workers, 1u));
    return std::max<std::size_t>(1, (n + k - 1) / k);
}

std::vector<StrokeItem> skeleton_strokes_chunk(std::span<const StrokeJob> jobs,
                                               const skeletonize::SkeletonParams& params, double scale,
                                               progress::Progress& progress, const StrokeFinder& find) {
    std::vector<StrokeItem> items;
    for (const StrokeJob& job : jobs) {
        if (progress.cancelled()) break;
        StrokeItem item{job.glyph, job.layer, {}};
        item.strokes = find ? find(job) : skeletonize::layer_strokes(item.layer, params, scale);
        items.push_back(std::move(item));
        progress.step();
    }
    return items;
}

SkeletonItem skeletonize_one(const StrokeItem& item, const model::Brush& brush,
                             const skeletonize::SkeletonParams& params) {
    SkeletonItem out{item.glyph, item.layer, 0, 0.0};
    const geom::BezPath before = out.layer.outline();
    out.count = skeletonize::apply_to_layer(out.layer, item.strokes, brush, params);
    out.overlap = skeletonize::overlap(before, out.layer.outline());
    return out;
}

void par_skeleton_strokes(const std::vector<StrokeJob>& jobs, std::size_t chunk,
                          const skeletonize::SkeletonParams& params, double scale, progress::Progress& progress,
                          std::vector<ChunkOutcome<StrokeItem>>& out, const StrokeFinder& find) {
    run_chunks<StrokeJob, StrokeItem>(
        jobs, chunk,
        [&](std::span<const StrokeJob> part) { return skeleton_strokes_chunk(part, params, scale, progress, find); },
        out);
}

void par_skeletonize_layers(const std::vector<StrokeItem>& items, std::size_t chunk, const SkeletonStep& step,
                            progress::Progress& progress, std::vector<ChunkOutcome<SkeletonItem>>& out) {
    run_chunks<StrokeItem, SkeletonItem>(
        items, chunk,
        [&](std::span<const StrokeItem> part) {
            std::vector<SkeletonItem> done;
            for (const StrokeItem& item : part) {
                if (progress.cancelled()) break;
                done.push_back(step(item));
                progress.step();
            }
            return done;
        },
        out);
}

model::Brush skeleton_brush(const std::vector<StrokeItem>& items) {
    std::vector<double> widths;
    for (const auto& item : items)
        for (const auto& s : item.strokes) widths.insert(widths.end(), s.widths.begin(), s.widths.end());
    return skeletonize::brush_from_width_list(std::move(widths));
}

SkeletonOutcome run_skeleton_job(const std::vector<StrokeJob>& jobs, const skeletonize::SkeletonParams& params,
                                 double scale, unsigned workers, progress::Progress& progress,
                                 const SkeletonStep& step, const StrokeFinder& find) {
    SkeletonOutcome outcome;
    progress.total.store(2 * jobs.size());
    std::vector<ChunkOutcome<StrokeItem>> first;
    par_skeleton_strokes(jobs, skeleton_chunk_size(jobs.size(), workers), params, scale, progress, first, find);
    if (progress.cancelled()) {
        outcome.cancelled = true;
        return outcome;
    }
    std::vector<StrokeItem> kept;
    for (auto& chunk : first) {
        if (chunk.failed) outcome.not_done += chunk.jobs;
        for (auto& item : chunk.items)
            if (!item.strokes.empty()) kept.push_back(std::move(item));
    }
    outcome.strokes_found = kept.size();
    progress.total.store(jobs.size() + kept.size());
    if (kept.empty()) return outcome;
    outcome.brush = skeleton_brush(kept);
    const model::Brush brush = outcome.brush;
    const SkeletonStep per_layer =
        step ? step : SkeletonStep([&](const StrokeItem& item) { return skeletonize_one(item, brush, params); });
    std::vector<ChunkOutcome<SkeletonItem>> second;
    par_skeletonize_layers(kept, skeleton_chunk_size(kept.size(), workers), per_layer, progress, second);
    if (progress.cancelled()) {
        outcome.cancelled = true;
        return outcome;
    }
    for (auto& chunk : second) {
        if (chunk.failed) outcome.not_done += chunk.jobs;
        for (auto& item : chunk.items) {
            // A layer the step left as it was is not counted as skeletonised.
            if (item.count == 0) {
                ++outcome.not_done;
                continue;
            }
            outcome.items.push_back(std::move(item));
        }
    }
    return outcome;
}

std::string skeleton_status(bool english, const SkeletonOutcome& outcome, const model::Font& font) {
    // English takes the singular for 1 only, French for 0 and 1.
    auto counted = [english](std::size_t n, const char* fr_one, const char* fr_many, const char* en_one, const char* en_many) {
        return fmt::format("{}\u00a0{}", n, lang::tr(english, n < 2 ? fr_one : fr_many, n == 1 ? en_one : en_many));
    };
    const std::string failures = fmt::format(
        "{}\u00a0{}", outcome.not_done, lang::tr(english, "non squelettisé(s)", "not skeletonised"));
    if (outcome.items.empty()) {
        if (outcome.not_done > 0) return failures;
        return lang::tr(english, "Rien à squelettiser : dessin vide, composite ou déjà encré.",
                        "Nothing to skeletonise: empty drawing, composite or already inked.");
    }
    const std::size_t k = outcome.items.size();
    std::size_t strokes = 0;
    double sum = 0.0;
    const SkeletonItem* lowest = nullptr;
    for (const auto& item : outcome.items) {
        strokes += item.count;
        sum += item.overlap;
        if (!lowest || item.overlap < lowest->overlap) lowest = &item;
    }
    const std::string percent = lang::tr(english, "\u00a0%", "%");
    auto whole = [](double v) { return fmt::format("{:.0f}", v); };
    const std::string name = lowest->glyph < font.glyphs.size() ? font.glyphs[lowest->glyph].name : std::string();
    std::string text = counted(k, "glyphe squelettisé", "glyphes squelettisés", "glyph skeletonised", "glyphs skeletonised");
    text += ", " + counted(strokes, "trait", "traits", "stroke", "strokes");
    text += fmt::format(" \u00b7 {} {}\u2013{}", lang::tr(english, "pinceau", "brush"), whole(outcome.brush.min),
                        whole(outcome.brush.max));
    text += fmt::format(" \u00b7 {} {}{} ({} {}{} {})", lang::tr(english, "recouvrement", "overlap"),
                        whole(sum / static_cast<double>(k) * 100.0), percent, lang::tr(english, "au plus bas", "lowest"),
                        whole(lowest->overlap * 100.0), percent, name);
    text += fmt::format(" \u00b7 {}", lang::tr(english, "l’ancien dessin est en arrière-plan", "the former drawing is in the background"));
    if (outcome.not_done > 0) text += " \u00b7 " + failures;
    return text;
}

namespace {

// Puts the rewritten layers into the font under the layer id.
void put_back(model::Font& font, const std::string& layer_id, std::vector<SkeletonItem>& items) {
    for (auto& item : items) {
        if (item.glyph >= font.glyphs.size()) continue;
        auto it = font.glyphs[item.glyph].layers.find(layer_id);
        if (it != font.glyphs[item.glyph].layers.end()) it->second = item.layer;
    }
}

}  // namespace

void skeletonise(Session& session, const skeletonize::SkeletonParams& params) {
    const std::vector<std::size_t> chosen = session.targets();
    if (chosen.empty()) return;
    Document& d = session.doc();
    const std::string layer_id = session.edit_layer_id();
    const model::Master* master = d.font.master(d.master_id);
    const double scale = master ? skeletonize::raster_scale(master->ascender, master->descender)
                                : skeletonize::raster_scale(800.0, -200.0);
    std::vector<StrokeJob> jobs;
    for (std::size_t g : chosen) {
        if (g >= d.font.glyphs.size()) continue;
        if (auto found = current_master_layer(d.font, layer_id, g)) jobs.push_back({found->first, std::move(found->second)});
    }
    const std::string title = lang::tr(session.english, "Squelettiser le dessin", "Skeletonise the drawing");
    plantage::set_last_action(title);
    const unsigned workers = skeleton_workers();

    if (jobs.size() >= skeleton_task_threshold) {
        // Long work: the layer copies travel with the task, which answers with the whole font.
        // The task words its result in the session's language, taken when it starts.
        session.start_task(title, [english = static_cast<bool>(session.english), jobs = std::move(jobs), params, scale,
                                   workers, layer_id](
                              model::Font font, progress::Progress& progress) -> std::expected<AutomationResult, std::string> {
            SkeletonOutcome outcome = run_skeleton_job(jobs, params, scale, workers, progress);
            if (outcome.cancelled) return std::unexpected(std::string(lang::tr(english, "annulé", "cancelled")));
            std::string message = skeleton_status(english, outcome, font);
            if (outcome.items.empty()) return AutomationResult{std::move(font), true, std::move(message), false};
            put_back(font, layer_id, outcome.items);
            return AutomationResult{std::move(font), false, std::move(message), false};
        });
        d.edit_view.clear_selection();
        return;
    }

    SkeletonOutcome outcome = run_skeleton_job(jobs, params, scale, workers, progress::none());
    session.status = skeleton_status(session.english, outcome, d.font);
    if (outcome.items.empty()) return;
    session.checkpoint();
    put_back(session.doc().font, layer_id, outcome.items);
    session.doc().edit_view.clear_selection();
    session.touch();
}

}  // namespace quillery::app
