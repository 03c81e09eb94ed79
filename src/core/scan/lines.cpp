// Marks read like a page: cut into columns and bands at the widest blank strips, grouped into
// lines by vertical overlap, then ordered; and the selections made over them.
#include <algorithm>
#include <cmath>

#include "core/scan/scan.h"

namespace quillery::scan {

namespace {

using u64 = std::uint64_t;
using i64 = std::int64_t;

constexpr unsigned MAX_DEPTH = 64;

template <class T>
T upper_median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

std::vector<std::pair<u64, u64>> gaps(std::vector<std::pair<u64, u64>> intervals) {
    std::vector<std::pair<u64, u64>> out;
    if (intervals.size() < 2) return out;
    std::sort(intervals.begin(), intervals.end());
    u64 reach = intervals[0].second;
    for (std::size_t i = 1; i < intervals.size(); ++i) {
        if (reach < intervals[i].first) out.emplace_back(reach, intervals[i].first - reach);
        reach = std::max(reach, intervals[i].second);
    }
    return out;
}

Grouping lines_of(const std::vector<Blob>& marks, const std::vector<std::size_t>& indices) {
    std::vector<std::size_t> order = indices;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::pair(marks[a].y0, marks[a].x0) < std::pair(marks[b].y0, marks[b].x0);
    });
    struct Line {
        std::vector<u64> heights;  // sorted
        u64 top = 0, bottom = 0;
        std::vector<std::size_t> marks;
    };
    std::vector<Line> lines;
    for (std::size_t idx : order) {
        const Blob& b = marks[idx];
        const u64 hb = b.height();
        std::optional<std::size_t> best;
        i64 best_ov = 0;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const Line& l = lines[k];
            const u64 ml = std::max<u64>(l.heights[l.heights.size() / 2], 1);
            if (hb > 10 * ml || ml > 10 * std::max<u64>(hb, 1)) continue;
            const i64 ov = static_cast<i64>(std::min(l.bottom, b.y1)) - static_cast<i64>(std::max(l.top, b.y0));
            const i64 need = (static_cast<i64>(std::min(l.bottom - l.top, hb)) + 1) / 2;
            if (ov > 0 && ov >= need && (!best || ov > best_ov)) {
                best = k;
                best_ov = ov;
            }
        }
        if (best) {
            Line& l = lines[*best];
            l.top = std::min(l.top, b.y0);
            l.bottom = std::max(l.bottom, b.y1);
            l.heights.insert(std::upper_bound(l.heights.begin(), l.heights.end(), hb), hb);
            l.marks.push_back(idx);
        } else {
            lines.push_back({{hb}, b.y0, b.y1, {idx}});
        }
    }
    std::vector<std::pair<u64, std::size_t>> keys;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        std::vector<u64> mids;
        for (std::size_t i : lines[k].marks) mids.push_back(marks[i].y0 + marks[i].y1);
        keys.emplace_back(upper_median(mids), k);
    }
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Grouping out;
    for (const auto& [key, k] : keys) {
        std::vector<std::size_t> line = lines[k].marks;
        std::stable_sort(line.begin(), line.end(), [&](std::size_t a, std::size_t b) { return marks[a].x0 < marks[b].x0; });
        out.push_back(std::move(line));
    }
    return out;
}

Grouping group_lines(const std::vector<Blob>& marks, const std::vector<std::size_t>& indices, unsigned depth) {
    if (indices.size() < 2 || depth > MAX_DEPTH) return lines_of(marks, indices);
    std::vector<u64> heights;
    std::vector<std::pair<u64, u64>> rows, cols;
    for (std::size_t i : indices) {
        heights.push_back(marks[i].height());
        rows.emplace_back(marks[i].y0, marks[i].y1);
        cols.emplace_back(marks[i].x0, marks[i].x1);
    }
    const u64 m = std::max<u64>(upper_median(heights), 1);
    const auto row_gaps = gaps(rows);
    auto col_gaps = gaps(cols);
    std::erase_if(col_gaps, [&](const auto& g) { return 2 * g.second < 5 * m; });
    u64 R = 0, C = 0;
    for (const auto& g : row_gaps) R = std::max(R, g.second);
    for (const auto& g : col_gaps) C = std::max(C, g.second);
    std::vector<std::vector<std::size_t>> buckets;
    const auto bucket_of = [](const std::vector<std::pair<u64, u64>>& cuts, u64 at) {
        std::size_t k = 0;
        for (const auto& g : cuts) k += g.first <= at;
        return k;
    };
    if (!col_gaps.empty() && C > R) {
        buckets.resize(col_gaps.size() + 1);
        for (std::size_t i : indices) buckets[bucket_of(col_gaps, marks[i].x0)].push_back(i);
    } else if (!row_gaps.empty()) {
        buckets.resize(row_gaps.size() + 1);
        for (std::size_t i : indices) buckets[bucket_of(row_gaps, marks[i].y0)].push_back(i);
    } else {
        return lines_of(marks, indices);
    }
    Grouping out;
    for (const auto& bucket : buckets) {
        if (bucket.empty()) continue;
        Grouping part = group_lines(marks, bucket, depth + 1);
        for (auto& line : part) out.push_back(std::move(line));
    }
    return out;
}

Grouping reading_order(const std::vector<Blob>& marks) {
    std::vector<std::size_t> all(marks.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    return group_lines(marks, all, 0);
}

void relines(std::vector<Blob>& marks) {
    const Grouping lines = reading_order(marks);
    for (std::size_t k = 0; k < lines.size(); ++k)
        for (std::size_t i : lines[k]) marks[i].line = k;
    std::stable_sort(marks.begin(), marks.end(),
                     [](const Blob& a, const Blob& b) { return std::pair(a.line, a.x0) < std::pair(b.line, b.x0); });
}

std::vector<bool> small_marks(const std::vector<Blob>& marks, const std::vector<bool>& kept, double percent) {
    std::vector<bool> out(marks.size(), false);
    if (!(percent > 0)) return out;
    std::vector<std::size_t> chosen;
    for (std::size_t i = 0; i < marks.size() && i < kept.size(); ++i)
        if (kept[i]) chosen.push_back(i);
    if (chosen.empty()) return out;
    std::vector<Blob> copies;
    std::vector<double> thick;
    for (std::size_t i : chosen) {
        copies.push_back(marks[i]);
        thick.push_back(marks[i].thickness());
    }
    std::vector<std::size_t> all(copies.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    double G = 0.0, K = 0.0;
    for (const auto& line : group_lines(copies, all, 0)) {
        std::vector<double> hs, ts;
        for (std::size_t j : line) {
            hs.push_back(static_cast<double>(copies[j].height()));
            ts.push_back(thick[j]);
        }
        G = std::max(G, upper_median(hs));
        K = std::max(K, upper_median(ts));
    }
    const double p = percent / 100.0;
    for (std::size_t j = 0; j < chosen.size(); ++j)
        out[chosen[j]] = G * p > static_cast<double>(copies[j].height()) && p * K > thick[j];
    return out;
}

std::vector<bool> in_rect(const std::vector<Blob>& marks, Point a, Point b) {
    const auto lower = [](double p, double q) { return std::isnan(p) ? q : std::fmin(p, q); };
    const auto upper = [](double p, double q) { return std::isnan(p) ? q : std::fmax(p, q); };
    const Point lo{lower(a.x, b.x), lower(a.y, b.y)};
    const Point hi{upper(a.x, b.x), upper(a.y, b.y)};
    std::vector<bool> out;
    out.reserve(marks.size());
    for (const Blob& m : marks) {
        const double cx = static_cast<double>(m.x0 + m.x1) * 0.5, cy = static_cast<double>(m.y0 + m.y1) * 0.5;
        out.push_back(lo.x <= cx && cx <= hi.x && lo.y <= cy && cy <= hi.y);
    }
    return out;
}

std::vector<bool> carry_selection(const std::vector<Blob>& old_marks, const std::vector<bool>& old_kept,
                                  const std::vector<Blob>& new_marks) {
    std::vector<const Blob*> kept;
    for (std::size_t i = 0; i < old_marks.size() && i < old_kept.size(); ++i)
        if (old_kept[i]) kept.push_back(&old_marks[i]);
    if (kept.size() == old_marks.size()) return std::vector<bool>(new_marks.size(), true);
    std::vector<bool> out;
    out.reserve(new_marks.size());
    for (const Blob& n : new_marks) {
        bool hit = false;
        for (const Blob* o : kept) hit = hit || (n.x0 < o->x1 && o->x0 < n.x1 && n.y0 < o->y1 && o->y0 < n.y1);
        out.push_back(hit);
    }
    return out;
}

}  // namespace quillery::scan
