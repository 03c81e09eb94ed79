// The raster tools of the Inflate model: distance transform, background labels, skeleton graph
// and averaging along an outline.
#include <cmath>
#include <limits>

#include "core/inflate/inflate.h"

namespace quillery::inflate {

DistanceField distance_transform(std::size_t width, std::size_t height, const std::vector<std::uint8_t>& mask) {
    const std::size_t total = width * height;
    DistanceField out;
    out.distance.assign(total, std::numeric_limits<double>::infinity());
    out.nearest.assign(total, 0);
    if (total == 0 || mask.size() < total) return out;
    constexpr double sentinel = 1099511627776.0;  // 2^40

    // Column pass: squared vertical distance to the nearer set pixel of the column and its row;
    // on a tie the one above (found scanning down) wins.
    std::vector<double> f(total, sentinel);
    std::vector<std::uint32_t> from_row(total, 0);
    for (std::size_t x = 0; x < width; ++x) {
        std::int64_t last = -1;
        for (std::size_t y = 0; y < height; ++y) {
            if (mask[y * width + x]) last = static_cast<std::int64_t>(y);
            if (last >= 0) {
                const double d = static_cast<double>(static_cast<std::int64_t>(y) - last);
                f[y * width + x] = d * d;
                from_row[y * width + x] = static_cast<std::uint32_t>(last);
            }
        }
        last = -1;
        for (std::size_t y = height; y-- > 0;) {
            if (mask[y * width + x]) last = static_cast<std::int64_t>(y);
            if (last >= 0) {
                const double d = static_cast<double>(last - static_cast<std::int64_t>(y));
                if (d * d < f[y * width + x]) {
                    f[y * width + x] = d * d;
                    from_row[y * width + x] = static_cast<std::uint32_t>(last);
                }
            }
        }
    }

    // Row pass: the lower envelope of the parabolas of the candidate columns.
    std::vector<std::size_t> v(width);
    std::vector<double> z(width + 1);
    for (std::size_t y = 0; y < height; ++y) {
        const double* fr = &f[y * width];
        std::size_t k = 0;
        bool any = false;
        for (std::size_t q = 0; q < width; ++q) {
            if (!(fr[q] < sentinel)) continue;
            if (!any) {
                any = true;
                k = 0;
                v[0] = q;
                z[0] = -std::numeric_limits<double>::infinity();
                z[1] = std::numeric_limits<double>::infinity();
                continue;
            }
            const auto dq = static_cast<double>(q);
            auto meet = [&](std::size_t p) {
                const auto dp = static_cast<double>(p);
                return ((dq * dq - dp * dp) + fr[q] - fr[p]) / (2.0 * (dq - dp));
            };
            double s = meet(v[k]);
            while (s <= z[k]) {
                --k;
                s = meet(v[k]);
            }
            ++k;
            v[k] = q;
            z[k] = s;
            z[k + 1] = std::numeric_limits<double>::infinity();
        }
        if (!any) continue;
        std::size_t j = 0;
        for (std::size_t x = 0; x < width; ++x) {
            while (z[j + 1] < static_cast<double>(x)) ++j;
            const double dx = static_cast<double>(x) - static_cast<double>(v[j]);
            out.distance[y * width + x] = std::sqrt(dx * dx + fr[v[j]]);
            out.nearest[y * width + x] = static_cast<std::uint32_t>(from_row[y * width + v[j]] * width + v[j]);
        }
    }
    return out;
}

Labels label_background(std::size_t width, std::size_t height, const std::vector<std::uint8_t>& mask) {
    const std::size_t total = width * height;
    Labels out;
    out.labels.assign(total, 0);
    if (mask.size() < total) return out;
    std::vector<std::size_t> stack;
    for (std::size_t start = 0; start < total; ++start) {
        if (mask[start] || out.labels[start]) continue;
        const std::uint32_t label = ++out.count;
        out.labels[start] = label;
        stack.push_back(start);
        while (!stack.empty()) {
            const std::size_t p = stack.back();
            stack.pop_back();
            const std::size_t x = p % width, y = p / width;
            auto visit = [&](std::size_t q) {
                if (!mask[q] && !out.labels[q]) {
                    out.labels[q] = label;
                    stack.push_back(q);
                }
            };
            if (x > 0) visit(p - 1);
            if (x + 1 < width) visit(p + 1);
            if (y > 0) visit(p - width);
            if (y + 1 < height) visit(p + width);
        }
    }
    return out;
}

SkeletonGraph skeleton_graph(std::size_t width, std::size_t height, const std::vector<std::uint8_t>& skeleton) {
    const std::size_t total = width * height;
    SkeletonGraph g;
    g.degree.assign(total, 0);
    if (skeleton.size() < total) return g;
    // Neighbours in the fixed order: the row above left to right, left, right, the row below.
    static constexpr int order[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    auto neighbours = [&](std::size_t p) {
        std::vector<std::uint32_t> out;
        const auto x = static_cast<std::int64_t>(p % width), y = static_cast<std::int64_t>(p / width);
        for (const auto& d : order) {
            const std::int64_t nx = x + d[0], ny = y + d[1];
            if (nx < 0 || ny < 0 || nx >= static_cast<std::int64_t>(width) || ny >= static_cast<std::int64_t>(height))
                continue;
            const auto q = static_cast<std::size_t>(ny) * width + static_cast<std::size_t>(nx);
            if (skeleton[q]) out.push_back(static_cast<std::uint32_t>(q));
        }
        return out;
    };
    for (std::size_t p = 0; p < total; ++p)
        if (skeleton[p]) g.degree[p] = static_cast<std::uint8_t>(neighbours(p).size());
    auto is_node = [&](std::size_t p) { return skeleton[p] && g.degree[p] != 2; };

    std::vector<std::uint8_t> walked(total, 0);
    for (std::size_t p = 0; p < total; ++p) {
        if (!is_node(p)) continue;
        const auto node = static_cast<std::uint32_t>(p);
        if (g.degree[p] == 0) {
            g.branches.push_back({{node}, node, std::nullopt});
            continue;
        }
        const auto around = neighbours(p);
        if (g.degree[p] == 1)
            for (std::uint32_t q : around)
                if (g.degree[q] >= 3) g.branches.push_back({{node}, node, q});
        for (std::uint32_t first : around) {
            if (g.degree[first] != 2 || walked[first]) continue;
            Branch branch;
            branch.first = node;
            if (g.degree[p] == 1) branch.pixels.push_back(node);
            std::uint32_t previous = node, current = first;
            while (true) {
                walked[current] = 1;
                branch.pixels.push_back(current);
                const auto next_around = neighbours(current);
                std::optional<std::uint32_t> next_node, next_free;
                for (std::uint32_t q : next_around) {
                    if (q == previous) continue;
                    if (is_node(q)) {
                        next_node = q;
                        break;
                    }
                }
                if (next_node) {
                    branch.second = *next_node;
                    if (g.degree[*next_node] == 1) branch.pixels.push_back(*next_node);
                    break;
                }
                for (std::uint32_t q : next_around)
                    if (q != previous && !walked[q]) {
                        next_free = q;
                        break;
                    }
                if (!next_free) break;
                previous = current;
                current = *next_free;
            }
            g.branches.push_back(std::move(branch));
        }
    }
    return g;
}

std::vector<double> smooth_on_outline(std::size_t width, std::size_t height, const std::vector<OutlinePoint>& points,
                                      const std::vector<double>& values, std::size_t half) {
    const std::size_t row = width + 1;
    std::vector<double> sum(row * (height + 1), 0.0), count(row * (height + 1), 0.0);
    for (std::size_t i = 0; i < points.size() && i < values.size(); ++i) {
        const std::size_t at = (points[i].y + 1) * row + points[i].x + 1;
        sum[at] += values[i];
        count[at] += 1.0;
    }
    for (std::size_t y = 1; y <= height; ++y)
        for (std::size_t x = 1; x <= width; ++x) {
            const std::size_t at = y * row + x;
            sum[at] += sum[at - 1] + sum[at - row] - sum[at - row - 1];
            count[at] += count[at - 1] + count[at - row] - count[at - row - 1];
        }
    std::vector<double> out(points.size(), 0.0);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::size_t x = points[i].x, y = points[i].y;
        const std::size_t x0 = x > half ? x - half : 0, x1 = std::min(x + half + 1, width);
        const std::size_t y0 = y > half ? y - half : 0, y1 = std::min(y + half + 1, height);
        auto box = [&](const std::vector<double>& t) {
            return t[y1 * row + x1] - t[y0 * row + x1] - t[y1 * row + x0] + t[y0 * row + x0];
        };
        out[i] = box(sum) / std::max(box(count), 1.0);
    }
    return out;
}

}  // namespace quillery::inflate
