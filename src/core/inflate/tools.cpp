// The raster tools of the Inflate model: distance transform, background labels, skeleton graph
// and averaging along an outline.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/inflate/inflate.h"
#include "core/inflate/internal.h"

namespace quillery::inflate {

// Splits the exact Euclidean distance into two passes: squared vertical distances per column, then
// along each row the minimum of dx² plus those values. Time grows linearly with the pixel count.
// With no set pixel, or a mask shorter than width × height, distances are infinite and the nearest
// indices are 0, so callers must look at the distance before they use an index. The mask must not
// share storage with the output, which is overwritten first.
void detail::distances(std::size_t width, std::size_t height, const std::vector<std::uint8_t>& mask, bool unset,
                       std::vector<double>& distance, std::vector<std::uint32_t>* nearest) {
    const std::size_t total = width * height;
    distance.assign(total, std::numeric_limits<double>::infinity());
    if (nearest) nearest->assign(total, 0);
    if (total == 0 || mask.size() < total) return;
    // Marks a column without a set pixel. It must exceed any real squared vertical distance, which
    // holds up to a height of 2^20 rows. A finite value also keeps the d * d < fr[x] test of the
    // upward scan simple.
    constexpr double sentinel = 1099511627776.0;  // 2^40
    const std::uint8_t off = unset ? 1 : 0;  // set pixels are those whose truth differs from `unset`
    auto is_set = [&](std::uint8_t v) { return (v != 0 ? 1 : 0) != off; };

    // Column pass, row by row for every column at once: squared vertical distance to the nearer
    // set pixel of the column and its row; on a tie the one above (found scanning down) wins.
    // The result is kept in the output's own arrays until the row pass reads it.
    std::vector<double>& f = distance;
    std::uint32_t* from_row = nearest ? nearest->data() : nullptr;
    std::fill(f.begin(), f.end(), sentinel);
    {
        std::vector<std::int64_t> last(width, -1);
        for (std::size_t y = 0; y < height; ++y) {
            const std::uint8_t* m = &mask[y * width];
            double* fr = &f[y * width];
            for (std::size_t x = 0; x < width; ++x) {
                if (is_set(m[x])) last[x] = static_cast<std::int64_t>(y);
                if (last[x] >= 0) {
                    const double d = static_cast<double>(static_cast<std::int64_t>(y) - last[x]);
                    fr[x] = d * d;
                    // For now this holds just the row of the candidate; the row pass turns it into
                    // a full pixel index.
                    if (from_row) from_row[y * width + x] = static_cast<std::uint32_t>(last[x]);
                }
            }
        }
        std::fill(last.begin(), last.end(), -1);
        for (std::size_t y = height; y-- > 0;) {
            const std::uint8_t* m = &mask[y * width];
            double* fr = &f[y * width];
            for (std::size_t x = 0; x < width; ++x) {
                if (is_set(m[x])) last[x] = static_cast<std::int64_t>(y);
                if (last[x] >= 0) {
                    const double d = static_cast<double>(last[x] - static_cast<std::int64_t>(y));
                    // Strictly less, so a tie keeps the candidate above. With set pixels in rows 0
                    // and 4, row 2 has 4 from both scans and stays with row 0.
                    if (d * d < fr[x]) {
                        fr[x] = d * d;
                        if (from_row) from_row[y * width + x] = static_cast<std::uint32_t>(last[x]);
                    }
                }
            }
        }
    }

    // Row pass: the lower envelope of the parabolas of the candidate columns, read from a copy
    // of the row so that the row can be written over.
    std::vector<std::size_t> v(width);
    // z[k] and z[k + 1] bound the stretch of x where the parabola of column v[k] is lowest. Up to
    // width parabolas need width + 1 bounds.
    std::vector<double> z(width + 1);
    std::vector<double> fr(width);
    std::vector<std::uint32_t> rows(from_row ? width : 0);
    for (std::size_t y = 0; y < height; ++y) {
        std::copy_n(&f[y * width], width, fr.begin());
        if (from_row) std::copy_n(&from_row[y * width], width, rows.begin());
        std::size_t k = 0;
        bool any = false;
        for (std::size_t q = 0; q < width; ++q) {
            // Columns without a set pixel must stay out of the envelope: a parabola raised to the
            // sentinel would yield a large finite distance instead of infinity.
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
                // The x where the parabolas of columns p and q are equal. The divisor is never
                // zero, because q is greater than any column already on the stack.
                return ((dq * dq - dp * dp) + fr[q] - fr[p]) / (2.0 * (dq - dp));
            };
            double s = meet(v[k]);
            // If the new parabola takes over at or before the start of the top one, the top one is
            // nowhere lowest on its own and is dropped. The loop cannot run below k = 0, since
            // z[0] is minus infinity and s is finite.
            while (s <= z[k]) {
                --k;
                s = meet(v[k]);
            }
            ++k;
            v[k] = q;
            z[k] = s;
            z[k + 1] = std::numeric_limits<double>::infinity();
        }
        // A set pixel gives its column a value in all rows, so a row without candidates means that
        // the mask has no set pixel at all. The sentinel is replaced here so that it never reaches
        // the caller.
        if (!any) {
            std::fill_n(&f[y * width], width, std::numeric_limits<double>::infinity());
            if (from_row) std::fill_n(&from_row[y * width], width, 0u);
            continue;
        }
        // x only grows along the row, so j moves forward and never restarts. The strict comparison
        // gives a tie to the left column: with set pixels at columns 0 and 4 of one row, the
        // parabolas meet at (16 + 0 − 0) / 8 = 2, and x = 2 gets distance 2 from column 0.
        std::size_t j = 0;
        double* out = &f[y * width];
        for (std::size_t x = 0; x < width; ++x) {
            while (z[j + 1] < static_cast<double>(x)) ++j;
            const double dx = static_cast<double>(x) - static_cast<double>(v[j]);
            out[x] = std::sqrt(dx * dx + fr[v[j]]);
            if (from_row) from_row[y * width + x] = static_cast<std::uint32_t>(rows[v[j]] * width + v[j]);
        }
    }
}

// Runs the transform on a cut-out window, half-open at x1 and y1, and gives pixels beyond it the
// value `outside`. Set pixels beyond the window have no influence, so distances inside it can be
// larger than in a transform of the whole image. A window without set pixels holds infinity, not
// `outside`.
void detail::distances_in(std::size_t width, std::size_t height, const std::vector<std::uint8_t>& mask, bool unset,
                          std::size_t x0, std::size_t y0, std::size_t x1, std::size_t y1, double outside,
                          std::vector<double>& distance) {
    x1 = std::min(x1, width);
    y1 = std::min(y1, height);
    if (x0 == 0 && y0 == 0 && x1 == width && y1 == height) {
        distances(width, height, mask, unset, distance, nullptr);
        return;
    }
    distance.assign(width * height, outside);
    // Tested after the clamping, so the subtractions below cannot wrap around. An empty window or
    // a short mask leaves `outside` everywhere.
    if (x0 >= x1 || y0 >= y1 || mask.size() < width * height) return;
    const std::size_t w = x1 - x0, h = y1 - y0;
    std::vector<std::uint8_t> part(w * h);
    for (std::size_t y = 0; y < h; ++y) std::copy_n(&mask[(y0 + y) * width + x0], w, &part[y * w]);
    std::vector<double> inner;
    distances(w, h, part, unset, inner, nullptr);
    for (std::size_t y = 0; y < h; ++y) std::copy_n(&inner[y * w], w, &distance[(y0 + y) * width + x0]);
}

// A set pixel gets distance 0 and its own index as nearest.
DistanceField distance_transform(std::size_t width, std::size_t height, const std::vector<std::uint8_t>& mask) {
    DistanceField out;
    detail::distances(width, height, mask, false, out.distance, &out.nearest);
    return out;
}

// Labels the zero pixels by runs with a union-find, where runs touching just at a corner stay
// separate. Set pixels keep label 0 and the components are numbered from 1 to count. A short mask
// gives all zeros.
Labels label_background(std::size_t width, std::size_t height, const std::vector<std::uint8_t>& mask) {
    const std::size_t total = width * height;
    Labels out;
    out.labels.assign(total, 0);
    if (mask.size() < total || total == 0) return out;
    // The runs of unset pixels of each row; a run joins every run of the row above that shares a
    // column with it. Labels then go to the components in the order of their first run, which
    // holds their first pixel in row-major order.
    struct Run {
        std::uint32_t y, x0, x1;  // pixels x0 .. x1 − 1 of row y
    };
    std::vector<Run> runs;
    std::vector<std::uint32_t> parent;
    // Follows parents to the root and halves the path on the way, which keeps later lookups short.
    auto find = [&](std::uint32_t a) {
        while (parent[a] != a) a = parent[a] = parent[parent[a]];
        return a;
    };
    // Both are 0 for the first row, so its runs have nothing to join.
    std::size_t above = 0, above_end = 0;  // the runs of the previous row
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* m = &mask[y * width];
        const std::size_t row_start = runs.size();
        for (std::size_t x = 0; x < width;) {
            if (m[x]) {
                ++x;
                continue;
            }
            const std::size_t x0 = x;
            while (x < width && !m[x]) ++x;
            const auto id = static_cast<std::uint32_t>(runs.size());
            runs.push_back({static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(x)});
            parent.push_back(id);
            while (above < above_end && runs[above].x1 <= x0) ++above;
            // Scans with its own index because a wide run above can touch several runs here. If
            // the row above has the run 0 to 10 and this row has 0 to 3 and 5 to 8, both must
            // still find it, so `above` skips just those runs that end at or before x0.
            for (std::size_t a = above; a < above_end && runs[a].x0 < x; ++a) {
                const std::uint32_t ra = find(static_cast<std::uint32_t>(a)), rb = find(id);
                // The smaller index becomes the root. In a U shape with runs 0 and 1 on top and
                // run 2 below, run 2 first hangs under 0, then run 1 does too, and all three share
                // one label.
                if (ra != rb) parent[std::max(ra, rb)] = std::min(ra, rb);
            }
        }
        above = row_start;
        above_end = runs.size();
    }
    std::vector<std::uint32_t> label_of(runs.size(), 0);
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const std::uint32_t root = find(static_cast<std::uint32_t>(r));
        // Label 0 means not yet numbered, so a component gets its number at its first run, and the
        // later runs reuse it.
        if (!label_of[root]) label_of[root] = ++out.count;
        const std::uint32_t label = label_of[root];
        std::fill_n(&out.labels[runs[r].y * width + runs[r].x0], runs[r].x1 - runs[r].x0, label);
    }
    return out;
}

// Cuts the skeleton into branches that run between nodes, which are pixels whose count of
// 8-neighbours is not 2. Walks start from nodes, so a closed ring made purely of degree-2 pixels
// yields no branch.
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
    // All degrees must be known before the walk, as is_node reads them for neighbours that come
    // later in the scan.
    for (std::size_t p = 0; p < total; ++p)
        if (skeleton[p]) g.degree[p] = static_cast<std::uint8_t>(neighbours(p).size());
    auto is_node = [&](std::size_t p) { return skeleton[p] && g.degree[p] != 2; };

    // Marks the degree-2 pixels already on a branch, so that a branch is not recorded again from
    // its other end.
    std::vector<std::uint8_t> walked(total, 0);
    for (std::size_t p = 0; p < total; ++p) {
        if (!is_node(p)) continue;
        const auto node = static_cast<std::uint32_t>(p);
        if (g.degree[p] == 0) {
            g.branches.push_back({{node}, node, std::nullopt});
            continue;
        }
        const auto around = neighbours(p);
        // An end pixel right beside a junction has no degree-2 pixel between them to walk. The
        // branch is recorded from the end pixel's side, so it appears once.
        if (g.degree[p] == 1)
            for (std::uint32_t q : around)
                if (g.degree[q] >= 3) g.branches.push_back({{node}, node, q});
        for (std::uint32_t first : around) {
            if (g.degree[first] != 2 || walked[first]) continue;
            Branch branch;
            branch.first = node;
            // End pixels belong to the branch's pixels, while junctions appear just as its first
            // or second node. A straight line of five pixels gives one branch with all five, its
            // two ends being the nodes.
            if (g.degree[p] == 1) branch.pixels.push_back(node);
            std::uint32_t previous = node, current = first;
            while (true) {
                walked[current] = 1;
                branch.pixels.push_back(current);
                const auto next_around = neighbours(current);
                std::optional<std::uint32_t> next_node, next_free;
                for (std::uint32_t q : next_around) {
                    // Without this the first step would end the branch on the node it has just
                    // left. Later steps may still come back to that node, which gives a loop whose
                    // first and second are the same.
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

// Builds a summed-area table of how many outline points lie above and to the left of a position.
// It keeps a pointer to pts, which must outlive the calls to smooth. Points must lie inside w × h;
// the offset of 1 leaves row 0 and column 0 at zero, so windows at the border need no special
// case.
void detail::OutlineWindows::prepare(std::size_t w, std::size_t h, const std::vector<OutlinePoint>& pts,
                                     std::size_t counted) {
    width = w;
    height = h;
    points = &pts;
    const std::size_t row = width + 1;
    // Counts are whole numbers: summed as integers they are what sums of doubles would be.
    count.assign(row * (height + 1), 0);
    for (std::size_t i = 0; i < pts.size() && i < counted; ++i) ++count[(pts[i].y + 1) * row + pts[i].x + 1];
    for (std::size_t y = 1; y <= height; ++y)
        for (std::size_t x = 1; x <= width; ++x) {
            const std::size_t at = y * row + x;
            // The area up and to the left is contained in both neighbours, so it is subtracted
            // once. Row-major order ensures that all three neighbours are already totals.
            count[at] += count[at - 1] + count[at - row] - count[at - row - 1];
        }
}

// Replaces the value of a point by the mean over the outline points in a square of 2 × half + 1
// pixels around it, at a cost per point that does not depend on half. It needs prepare first, with
// `counted` equal to values.size(), or sums and counts cover different points. The table `sum` is
// rebuilt in each call, so calls on one object must not overlap.
std::vector<double> detail::OutlineWindows::smooth(const std::vector<double>& values, std::size_t half) {
    const std::vector<OutlinePoint>& pts = *points;
    const std::size_t row = width + 1;
    sum.assign(row * (height + 1), 0.0);
    for (std::size_t i = 0; i < pts.size() && i < values.size(); ++i) sum[(pts[i].y + 1) * row + pts[i].x + 1] += values[i];
    for (std::size_t y = 1; y <= height; ++y)
        for (std::size_t x = 1; x <= width; ++x) {
            const std::size_t at = y * row + x;
            sum[at] += sum[at - 1] + sum[at - row] - sum[at - row - 1];
        }
    std::vector<double> out(pts.size(), 0.0);
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const std::size_t x = pts[i].x, y = pts[i].y;
        // The window is half-open and clipped to the image. With x = 5, half = 2 and width 7 it is
        // 3 to 7, that is columns 3 to 6.
        const std::size_t x0 = x > half ? x - half : 0, x1 = std::min(x + half + 1, width);
        const std::size_t y0 = y > half ? y - half : 0, y1 = std::min(y + half + 1, height);
        const double total = sum[y1 * row + x1] - sum[y0 * row + x1] - sum[y1 * row + x0] + sum[y0 * row + x0];
        const std::int64_t n = static_cast<std::int64_t>(count[y1 * row + x1]) - count[y0 * row + x1] -
                               count[y1 * row + x0] + count[y0 * row + x0];
        // A point beyond the counted ones may have no counted point in its window; the floor of 1
        // then avoids a division by zero.
        out[i] = total / std::max(static_cast<double>(n), 1.0);
    }
    return out;
}

std::vector<double> smooth_on_outline(std::size_t width, std::size_t height, const std::vector<OutlinePoint>& points,
                                      const std::vector<double>& values, std::size_t half) {
    detail::OutlineWindows windows;
    // Passing values.size() keeps points without a value from lowering the means.
    windows.prepare(width, height, points, values.size());
    return windows.smooth(values, half);
}

}  // namespace quillery::inflate
