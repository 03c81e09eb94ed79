#include "app/lang/lang.h"
#include "app/ui/collide/collide.h"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "core/model/model.h"
#include "core/progress/progress.h"

namespace quillery::ui::collide {

void BatchChannel::send(BatchReport report) {
    const std::scoped_lock lock(mutex_);
    reports_.push_back(std::move(report));
}

std::vector<BatchReport> BatchChannel::take() {
    const std::scoped_lock lock(mutex_);
    return std::exchange(reports_, {});
}

std::expected<ScanResult, std::string> scan_pairs_thread(model::Font font, std::string master, double tolerance,
                                                         progress::Progress& progress,
                                                         std::shared_ptr<BatchChannel> batches) {
    auto result = quillery::collide::scan_with(
        font, master, progress, [&batches](BatchReport report) { batches->send(std::move(report)); }, tolerance);
    batches.reset();
    return result;
}

void sort_pairs(std::vector<ScanPair>& pairs) {
    std::ranges::stable_sort(pairs, [](const ScanPair& a, const ScanPair& b) {
        if (a.overlap != b.overlap) return a.overlap > b.overlap;
        if (a.first != b.first) return a.first < b.first;
        return a.second < b.second;
    });
}

void add_batch(ScanResult& result, BatchReport report) {
    result.pairs.insert(result.pairs.end(), std::make_move_iterator(report.pairs.begin()),
                        std::make_move_iterator(report.pairs.end()));
    result.cleared.insert(result.cleared.end(), std::make_move_iterator(report.cleared.begin()),
                          std::make_move_iterator(report.cleared.end()));
    result.scanned += report.scanned;
}

namespace {

struct NamePairHash {
    std::size_t operator()(const std::pair<std::string_view, std::string_view>& p) const {
        const std::size_t a = std::hash<std::string_view>{}(p.first);
        return a ^ (std::hash<std::string_view>{}(p.second) + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
    }
};

}  // namespace

Summary summarize(const ScanResult* result, const std::vector<Fix>& fixes) {
    if (!result) return {};
    std::unordered_set<std::pair<std::string_view, std::string_view>, NamePairHash> answered;
    answered.reserve(fixes.size());
    for (const Fix& f : fixes) answered.emplace(f.first, f.second);
    Summary s{result->scanned, result->pairs.size(), 0};
    if (answered.empty()) return s;
    for (const ScanPair& p : result->pairs) {
        if (answered.contains({p.first, p.second})) ++s.settled;
    }
    return s;
}

std::string_view task_label() { return lang::tr("Balayage des paires", "Scanning pairs"); }

std::string failure_status(std::string_view label, std::string_view error) {
    return fmt::format("{}{} {}", label, lang::tr("\u00a0:", ":"), error);
}

std::string_view cancel_status() {
    return lang::tr("Balayage des paires annulé : le tableau ne montre que les paires déjà balayées.",
                    "Pair scan cancelled: the table only shows the pairs scanned so far.");
}

std::string scan_line(std::uint64_t scanned, std::uint64_t last_ms) {
    return fmt::format("{} {} · {} · {} ms", scanned, lang::tr("paires balayées", "pairs scanned"),
                       lang::tr("crénage compris", "kerning applied"), last_ms);
}

}  // namespace quillery::ui::collide
