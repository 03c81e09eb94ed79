// The skeletonise command (Path › Skeletonise the drawing, the script line "skeletonize"): the
// two passes over the target layers on scoped worker threads, the job's brush, the status line,
// and the command itself, which runs at once for a few glyphs and as the background task for
// many.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "app/session/session.h"
#include "app/app/filters.h"
#include "core/skeletonize/skeletonize.h"

namespace quillery::app {

// ---- Skeletonising many layers (skeletonise.cpp) ----

// One target of the skeletonise command: a glyph index and a copy of its edited layer.
struct StrokeJob {
    std::size_t glyph = 0;
    model::Layer layer;
};
// The first pass's answer for one target: its layer copy and the strokes found in it.
struct StrokeItem {
    std::size_t glyph = 0;
    model::Layer layer;
    std::vector<skeletonize::SkeletonStroke> strokes;
};
// The second pass's answer: the rewritten layer, the contours made and the overlap of the
// new outline with the former one.
struct SkeletonItem {
    std::size_t glyph = 0;
    model::Layer layer;
    std::size_t count = 0;
    double overlap = 0.0;
};
// What one chunk of a pass gave back: its items in job order, or nothing when it failed.
template <class T>
struct ChunkOutcome {
    std::vector<T> items;
    std::size_t jobs = 0;  // the jobs the chunk was given
    bool failed = false;
};
// The threads a pass may use: the processors online, 4 when unknown.
unsigned skeleton_workers();
// The chunk size for n jobs on `workers` threads: ⌈n / min(max(n, 1), workers)⌉, at least 1.
std::size_t skeleton_chunk_size(std::size_t n, unsigned workers);
// The per-layer extraction of the first pass: the strokes of the job's layer.
using StrokeFinder = std::function<std::vector<skeletonize::SkeletonStroke>(const StrokeJob&)>;
// The strokes of each job of one chunk, in job order (jobs without strokes included); `find`
// replaces `skeletonize::layer_strokes` (tests make one fail).
std::vector<StrokeItem> skeleton_strokes_chunk(std::span<const StrokeJob> jobs,
                                               const skeletonize::SkeletonParams& params, double scale,
                                               progress::Progress& progress, const StrokeFinder& find = {});
// The per-layer step of the second pass: the item's layer skeletonised with the brush.
SkeletonItem skeletonize_one(const StrokeItem& item, const model::Brush& brush,
                             const skeletonize::SkeletonParams& params);
using SkeletonStep = std::function<SkeletonItem(const StrokeItem&)>;
// The two passes on scoped threads, one per consecutive chunk, joined in chunk order. A chunk
// whose body throws gives back no items and is marked failed; the others are kept.
void par_skeleton_strokes(const std::vector<StrokeJob>& jobs, std::size_t chunk,
                          const skeletonize::SkeletonParams& params, double scale, progress::Progress& progress,
                          std::vector<ChunkOutcome<StrokeItem>>& out, const StrokeFinder& find = {});
void par_skeletonize_layers(const std::vector<StrokeItem>& items, std::size_t chunk, const SkeletonStep& step,
                            progress::Progress& progress, std::vector<ChunkOutcome<SkeletonItem>>& out);
// The brush "Squelette" from every width of every stroke of the items.
model::Brush skeleton_brush(const std::vector<StrokeItem>& items);

// A whole skeletonising job on layer copies, ready to be put into the font.
struct SkeletonOutcome {
    std::vector<SkeletonItem> items;  // the layers actually rewritten, in target order
    model::Brush brush;
    std::size_t strokes_found = 0;    // targets that had strokes
    std::size_t not_done = 0;         // targets lost to a failed chunk or left unchanged
    bool cancelled = false;
};
// Runs both passes; `step` replaces the per-layer step of the second pass and `find` the
// extraction of the first (tests make one fail).
SkeletonOutcome run_skeleton_job(const std::vector<StrokeJob>& jobs, const skeletonize::SkeletonParams& params,
                                 double scale, unsigned workers, progress::Progress& progress,
                                 const SkeletonStep& step = {}, const StrokeFinder& find = {});
// The status line of an outcome, in the language asked; the glyph names come from `font`.
std::string skeleton_status(bool english, const SkeletonOutcome& outcome, const model::Font& font);
// Skeletonising goes through the background task from this many jobs on.
inline constexpr std::size_t skeleton_task_threshold = ui::filters::filter_task_threshold;

// Path › Skeletonise the drawing: the target glyphs' filled drawings become skeleton strokes
// inked by one brush, the drawings kept as their backgrounds; one undo step.
void skeletonise(Session& session, const skeletonize::SkeletonParams& params);

}  // namespace quillery::app
