// The pair scan of the Collisions view, without the application: the scan thread's body, the
// batch channel it streams through, how streamed batches join the shown result, the summary
// counts and the texts. The task that runs the scan in the application is app/app/collide.h.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/collide/collide.h"

namespace quillery::progress {
struct Progress;
}

namespace quillery::ui::collide {

using quillery::collide::BatchReport;
using quillery::collide::Fix;
using quillery::collide::ScanPair;
using quillery::collide::ScanResult;

// The filter of the pair list.
enum class CollideFilter : std::uint8_t { All = 0, Unsettled = 1, Settled = 2 };

// The channel of batch reports: the scan's workers send concurrently, the interface takes
// everything sent so far without waiting. Whoever drops their handle simply stops taking part.
class BatchChannel {
public:
    void send(BatchReport report);
    std::vector<BatchReport> take();

private:
    std::mutex mutex_;
    std::vector<BatchReport> reports_;
};

// The body of the scan thread: scans `font` (a copy the thread owns) in `master` and sends each
// finished batch through `batches` before answering with the whole result, or with the scan's
// failure text. The batch handle is released before the answer.
std::expected<ScanResult, std::string> scan_pairs_thread(model::Font font, std::string master, double tolerance,
                                                         progress::Progress& progress,
                                                         std::shared_ptr<BatchChannel> batches);

// The order of the pair list: closest first, then by first and second name in byte order.
// Stable, so pairs that tie on all three keep their order.
void sort_pairs(std::vector<ScanPair>& pairs);

// Adds one streamed batch to the shown result; `cleared` keeps its arrival order.
void add_batch(ScanResult& result, BatchReport report);

struct Summary {
    std::uint64_t scanned = 0;
    std::uint64_t found = 0;
    std::uint64_t settled = 0;  // found pairs the font has an answer for, of either kind
};

// All zero without a result.
Summary summarize(const ScanResult* result, const std::vector<Fix>& fixes);

// ---- Texts in the interface language ----

// The label of the scan task.
std::string_view task_label();
// A failure of the scan as the status line shows it: the task's label, the colon (after a
// no-break space in French) and the text.
std::string failure_status(std::string_view label, std::string_view error);
std::string_view cancel_status();
// The control bar's line when no scan runs: "1200 pairs scanned · kerning applied · 85 ms".
std::string scan_line(std::uint64_t scanned, std::uint64_t last_ms);

}  // namespace quillery::ui::collide
