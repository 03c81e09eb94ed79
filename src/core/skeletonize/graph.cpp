// From a pixel mask to the skeleton graph: padding, closing, thinning, half-widths, nodes at
// line ends and junctions, edges along the lines, spur pruning and the pairing of the edges
// that continue each other at a junction. The scan orders fix which branch is pruned first
// and which edges pair.
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/model/layer.h"
#include "core/skeletonize/internal.h"

namespace quillery::skeletonize {

namespace {

using Pixel = std::pair<std::int64_t, std::int64_t>;

// Neighbour ring P2 … P9 as offsets.
constexpr int RING_DX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int RING_DY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

// For each of the 256 neighbour patterns (bit k = P(k + 2)): may the first, the second
// sub-pass of phase one, and phase two remove the pixel.
struct ThinTables {
    std::array<bool, 256> first{};
    std::array<bool, 256> second{};
    // For a pixel with two neighbours side by side: the ring position (0 … 7) of the one
    // beside it in its row or column; -1 for every other pattern.
    std::array<std::int8_t, 256> pair_side{};
    std::array<bool, 256> single_group{};
};

const ThinTables& thin_tables() {
    static const ThinTables tables = [] {
        ThinTables t;
        for (int m = 0; m < 256; ++m) {
            auto p = [&](int k) { return (m >> (k - 2)) & 1; };  // P2 … P9
            int b = 0, a = 0;
            for (int k = 2; k <= 9; ++k) b += p(k);
            for (int k = 2; k <= 9; ++k) a += (p(k) == 0 && p(k == 9 ? 2 : k + 1) == 1);
            const bool common = b >= 2 && b <= 6 && a == 1;
            t.pair_side[m] = -1;
            if (b == 2 && a == 1)
                for (int k = 0; k < 8; k += 2)
                    if (m >> k & 1) t.pair_side[m] = static_cast<std::int8_t>(k);
            t.first[m] = common && p(2) * p(4) * p(6) == 0 && p(4) * p(6) * p(8) == 0;
            t.second[m] = common && p(2) * p(4) * p(8) == 0 && p(2) * p(6) * p(8) == 0;
            // Groups of set neighbours, two being together when at most one column and one row apart.
            int parent[8];
            for (int i = 0; i < 8; ++i) parent[i] = i;
            auto find = [&](int i) {
                while (parent[i] != i) i = parent[i];
                return i;
            };
            for (int i = 0; i < 8; ++i)
                for (int j = i + 1; j < 8; ++j)
                    if ((m >> i & 1) && (m >> j & 1) && std::abs(RING_DX[i] - RING_DX[j]) <= 1 &&
                        std::abs(RING_DY[i] - RING_DY[j]) <= 1)
                        parent[find(i)] = find(j);
            int groups = 0;
            for (int i = 0; i < 8; ++i)
                if ((m >> i & 1) && find(i) == i) ++groups;
            t.single_group[m] = b >= 3 && groups == 1;
        }
        return t;
    }();
    return tables;
}

// The neighbour pattern of pixel `i` of an image `w` wide (bit k = P(k + 2)).
inline unsigned pattern_at(const std::uint8_t* d, std::size_t i, std::size_t w) {
    return (d[i - w] ? 1u : 0u) | (d[i - w + 1] ? 2u : 0u) | (d[i + 1] ? 4u : 0u) | (d[i + w + 1] ? 8u : 0u) |
           (d[i + w] ? 16u : 0u) | (d[i + w - 1] ? 32u : 0u) | (d[i - 1] ? 64u : 0u) | (d[i - w - 1] ? 128u : 0u);
}

int degree(const Mask& skel, std::int64_t x, std::int64_t y) {
    int n = 0;
    for (int k = 0; k < 8; ++k) n += skel.at(x + detail::SCAN_DX[k], y + detail::SCAN_DY[k]);
    return n;
}

// The unit vector from an edge's end at a node a few pixels into the edge; (0, 0) when degenerate.
Point direction_from(const SkelEdge& e, bool from_a) {
    const std::size_t count = e.path.size();
    if (count == 0) return {0, 0};
    const std::size_t n = std::min<std::size_t>(count, 6);
    const Pixel p0 = from_a ? e.path.front() : e.path.back();
    const Pixel p1 = from_a ? e.path[n - 1] : e.path[count - n];
    const Point v{static_cast<double>(p1.first - p0.first), static_cast<double>(p1.second - p0.second)};
    const double len = geom::length(v);
    return len <= 1e-9 ? Point{0, 0} : v * (1.0 / len);
}

}  // namespace

double skel_edge() {
    static const double edge = [] {
        const char* text = std::getenv("SKEL_EDGE");
        if (!text || !*text) return 0.5;
        char* end = nullptr;
        const double v = std::strtod(text, &end);
        if (end == text || *end != '\0' || !std::isfinite(v)) return 0.5;
        return v;
    }();
    return edge;
}

Mask pad_mask(const scan::Blob& blob, std::size_t margin) {
    const std::size_t bw = blob.width(), bh = blob.height();
    Mask m;
    m.width = bw + 2 * margin;
    m.height = bh + 2 * margin;
    m.data.assign(m.width * m.height, 0);
    for (std::size_t j = 0; j < bh; ++j)
        for (std::size_t i = 0; i < bw; ++i) {
            const std::size_t src = i + bw * j;
            if (src < blob.mask.size() && blob.mask[src] == 1) m.data[(i + margin) + m.width * (j + margin)] = 1;
        }
    return m;
}

Mask morph_square(const Mask& mask, unsigned radius, bool dilate) {
    // Separable: a square window is a row window followed by a column window.
    const std::int64_t r = radius;
    const auto w = static_cast<std::int64_t>(mask.width), h = static_cast<std::int64_t>(mask.height);
    Mask rows = mask, out = mask;
    for (std::int64_t y = 0; y < h; ++y)
        for (std::int64_t x = 0; x < w; ++x) {
            bool v = !dilate;
            for (std::int64_t k = x - r; k <= x + r; ++k) {
                const bool inside = k >= 0 && k < w;
                const bool set = inside && mask.data[static_cast<std::size_t>(k + w * y)];
                if (dilate && set) { v = true; break; }
                if (!dilate && !set) { v = false; break; }
            }
            rows.data[static_cast<std::size_t>(x + w * y)] = v;
        }
    for (std::int64_t y = 0; y < h; ++y)
        for (std::int64_t x = 0; x < w; ++x) {
            bool v = !dilate;
            for (std::int64_t k = y - r; k <= y + r; ++k) {
                const bool inside = k >= 0 && k < h;
                const bool set = inside && rows.data[static_cast<std::size_t>(x + w * k)];
                if (dilate && set) { v = true; break; }
                if (!dilate && !set) { v = false; break; }
            }
            out.data[static_cast<std::size_t>(x + w * y)] = v;
        }
    return out;
}

void close_mask(Mask& mask, unsigned radius) {
    if (radius == 0) return;
    mask = morph_square(morph_square(mask, radius, true), radius, false);
}

std::array<std::uint8_t, 8> neighbours(const Mask& mask, std::int64_t x, std::int64_t y) {
    std::array<std::uint8_t, 8> p{};
    for (int k = 0; k < 8; ++k) p[k] = mask.at(x + RING_DX[k], y + RING_DY[k]);
    return p;
}

void thin(Mask& mask) {
    if (mask.width < 3 || mask.height < 3) return;
    const ThinTables& t = thin_tables();
    const std::size_t w = mask.width, h = mask.height;
    std::uint8_t* d = mask.data.data();
    // Only a pixel beside the background can go, so each sub-pass looks at the border alone: the
    // inner pixels with a clear neighbour, and the inner neighbours of each pixel removed.
    auto inner = [&](std::size_t i) {
        const std::size_t x = i % w, y = i / w;
        return x >= 1 && x + 1 < w && y >= 1 && y + 1 < h;
    };
    const std::ptrdiff_t around[8] = {-static_cast<std::ptrdiff_t>(w) - 1, -static_cast<std::ptrdiff_t>(w),
                                      -static_cast<std::ptrdiff_t>(w) + 1, -1, 1, static_cast<std::ptrdiff_t>(w) - 1,
                                      static_cast<std::ptrdiff_t>(w), static_cast<std::ptrdiff_t>(w) + 1};
    std::ptrdiff_t ring[8];
    for (int k = 0; k < 8; ++k) ring[k] = RING_DX[k] + RING_DY[k] * static_cast<std::ptrdiff_t>(w);
    std::vector<std::uint8_t> listed(w * h, 0);
    std::vector<std::size_t> border, doomed;
    for (std::size_t y = 1; y + 1 < h; ++y)
        for (std::size_t x = 1; x + 1 < w; ++x) {
            const std::size_t i = x + w * y;
            if (d[i] && pattern_at(d, i, w) != 255u) {
                border.push_back(i);
                listed[i] = 1;
            }
        }
    // Phase one: two sub-passes on the image as it was at their start.
    for (bool removed = true; removed;) {
        removed = false;
        for (int sub = 0; sub < 2; ++sub) {
            const auto& table = sub == 0 ? t.first : t.second;
            doomed.clear();
            for (const std::size_t i : border) {
                const unsigned m = pattern_at(d, i, w);
                if (!table[m]) continue;
                // A pixel with two neighbours side by side stays at the end of a staircase line
                // (a diagonal run two pixels thick is one), where the neighbour beside it has
                // three neighbours itself: removing such ends in each pass would eat the line
                // from both ends down to a dot. It goes from the corner of thicker ink, and from
                // a lone three-pixel corner.
                if (const int k = t.pair_side[m]; k >= 0) {
                    const std::size_t side = i + ring[k];
                    const int count = inner(side) ? std::popcount(pattern_at(d, side, w))
                                                  : degree(mask, static_cast<std::int64_t>(side % w),
                                                           static_cast<std::int64_t>(side / w));
                    if (count == 3) continue;
                }
                doomed.push_back(i);
            }
            if (doomed.empty()) continue;
            removed = true;
            for (const std::size_t i : doomed) d[i] = 0;
            for (const std::size_t i : doomed)
                for (const std::ptrdiff_t k : around) {
                    const std::size_t n = i + k;
                    if (d[n] && !listed[n] && inner(n)) {
                        listed[n] = 1;
                        border.push_back(n);
                    }
                }
            std::erase_if(border, [&](std::size_t i) { return !d[i]; });
        }
    }
    // Phase two: removals are seen at once by the pixels scanned after them. What is left is
    // thin, so the scan walks its pixels in raster order rather than the whole image.
    std::vector<std::size_t> left;
    for (std::size_t y = 1; y + 1 < h; ++y)
        for (std::size_t x = 1; x + 1 < w; ++x)
            if (d[x + w * y]) left.push_back(x + w * y);
    for (bool removed = true; removed;) {
        removed = false;
        for (const std::size_t i : left)
            if (d[i] && t.single_group[pattern_at(d, i, w)]) {
                d[i] = 0;
                removed = true;
            }
        std::erase_if(left, [&](std::size_t i) { return !d[i]; });
    }
}

double radius_at(const Mask& solid, std::int64_t x, std::int64_t y, std::size_t limit) {
    double best = std::numeric_limits<double>::infinity();
    const auto lim = static_cast<std::int64_t>(limit);
    for (std::int64_t i = 1; i <= lim && static_cast<double>(i) < best; ++i) {
        auto look = [&](std::int64_t k, std::int64_t j) {
            if (!solid.at(x + k, y + j)) best = std::min(best, std::sqrt(static_cast<double>(j * j + k * k)));
        };
        for (std::int64_t k = -i; k <= i; ++k) {
            look(k, -i);
            look(k, i);
        }
        for (std::int64_t j = -i + 1; j <= i - 1; ++j) {
            look(-i, j);
            look(i, j);
        }
    }
    if (std::isinf(best)) return static_cast<double>(limit);
    return std::max(best - skel_edge(), 0.5);
}

namespace {

Mask prepared(const scan::Blob& blob, const SkeletonParams& params, std::size_t& margin) {
    margin = static_cast<std::size_t>(params.close) + 2;
    Mask solid = pad_mask(blob, margin);
    close_mask(solid, params.close);
    return solid;
}

// Builds the graph of a thinned skeleton, step by step: nodes, the edges between them, the
// loops without node, spur pruning and the pairing at junctions.
struct GraphBuilder {
    Graph& g;
    const Mask& sk;
    std::int64_t W, H;
    std::vector<std::uint8_t> visited;

    explicit GraphBuilder(Graph& graph)
        : g(graph), sk(graph.skeleton), W(static_cast<std::int64_t>(sk.width)),
          H(static_cast<std::int64_t>(sk.height)), visited(sk.data.size(), 0) {
        g.labels.assign(sk.data.size(), -1);
    }

    std::size_t idx(std::int64_t x, std::int64_t y) const { return static_cast<std::size_t>(x + W * y); }
    std::int64_t& label(std::int64_t x, std::int64_t y) { return g.labels[idx(x, y)]; }

    // Nodes at ends, junction clusters and lone pixels.
    void find_nodes() {
        for (std::int64_t y = 0; y < H; ++y)
            for (std::int64_t x = 0; x < W; ++x) {
                if (!sk.at(x, y)) continue;
                const int deg = degree(sk, x, y);
                if (deg == 0) g.isolated.push_back({x, y});
                if (label(x, y) >= 0 || deg == 2) continue;
                const auto id = static_cast<std::int64_t>(g.nodes.size());
                SkelNode node;
                node.pixels.push_back({x, y});
                node.is_end = deg == 1;
                node.is_junction = deg >= 3;
                label(x, y) = id;
                if (node.is_junction) gather_junction(node, x, y, id);
                g.nodes.push_back(std::move(node));
            }
    }

    // Adds to the junction node every junction pixel connected to (x, y).
    void gather_junction(SkelNode& node, std::int64_t x, std::int64_t y, std::int64_t id) {
        std::vector<Pixel> stack{{x, y}};
        while (!stack.empty()) {
            const Pixel p = stack.back();
            stack.pop_back();
            for (int k = 0; k < 8; ++k) {
                const std::int64_t nx = p.first + detail::SCAN_DX[k], ny = p.second + detail::SCAN_DY[k];
                if (!sk.at(nx, ny) || label(nx, ny) >= 0 || degree(sk, nx, ny) < 3) continue;
                label(nx, ny) = id;
                node.pixels.push_back({nx, ny});
                stack.push_back({nx, ny});
            }
        }
    }

    // Edges traced from every node along the lines.
    void trace_edges() {
        const std::size_t first_nodes = g.nodes.size();
        for (std::size_t n = 0; n < first_nodes; ++n) {
            const std::vector<Pixel> pixels = g.nodes[n].pixels;
            for (const Pixel& P : pixels)
                for (int k = 0; k < 8; ++k) {
                    const std::int64_t qx = P.first + detail::SCAN_DX[k], qy = P.second + detail::SCAN_DY[k];
                    if (!sk.at(qx, qy)) continue;
                    const std::int64_t ql = label(qx, qy);
                    if (ql < 0 && !visited[idx(qx, qy)]) {
                        g.edges.push_back(trace_edge(n, P, {qx, qy}));
                    } else if (ql >= 0 && static_cast<std::size_t>(ql) > n) {
                        const auto other = static_cast<std::size_t>(ql);
                        bool exists = false;
                        for (const auto& e : g.edges)
                            if (e.path.size() == 2 && ((e.a == n && e.b == other) || (e.a == other && e.b == n)))
                                exists = true;
                        if (!exists) g.edges.push_back({{P, {qx, qy}}, n, other, true});
                    }
                }
        }
    }

    // The edge leaving node n's pixel P through the line pixel `first`, followed to the node it
    // reaches; a dead end becomes an end node of its own.
    SkelEdge trace_edge(std::size_t n, const Pixel& P, Pixel first) {
        SkelEdge e;
        e.a = n;
        e.path.push_back(P);
        Pixel cur = first;
        for (;;) {
            visited[idx(cur.first, cur.second)] = 1;
            e.path.push_back(cur);
            const Pixel prev = e.path[e.path.size() - 2];
            std::optional<Pixel> end, step;
            for (int c = 0; c < 8 && !end; ++c) {
                const Pixel q{cur.first + detail::SCAN_DX[c], cur.second + detail::SCAN_DY[c]};
                if (!sk.at(q.first, q.second) || q == prev) continue;
                const std::int64_t l = label(q.first, q.second);
                if (l < 0 && visited[idx(q.first, q.second)]) continue;
                if (l >= 0 && (q != P || e.path.size() >= 3)) end = q;
                else if (l < 0 && !step) step = q;
            }
            if (end) {
                e.path.push_back(*end);
                e.b = static_cast<std::size_t>(label(end->first, end->second));
                return e;
            }
            if (step) {
                cur = *step;
                continue;
            }
            SkelNode dead;
            dead.pixels.push_back(cur);
            dead.is_end = true;
            label(cur.first, cur.second) = static_cast<std::int64_t>(g.nodes.size());
            e.b = g.nodes.size();
            g.nodes.push_back(std::move(dead));
            return e;
        }
    }

    // Closed loops without any node: each gets a node at its first pixel in scan order.
    void trace_loops() {
        for (std::int64_t y = 0; y < H; ++y)
            for (std::int64_t x = 0; x < W; ++x) {
                if (!sk.at(x, y) || visited[idx(x, y)] || label(x, y) >= 0) continue;
                const std::size_t id = g.nodes.size();
                g.nodes.push_back(SkelNode{{{x, y}}, false, false});
                label(x, y) = static_cast<std::int64_t>(id);
                SkelEdge e{{{x, y}}, id, id, true};
                Pixel cur{x, y};
                for (;;) {
                    visited[idx(cur.first, cur.second)] = 1;
                    std::optional<Pixel> step;
                    for (int c = 0; c < 8 && !step; ++c) {
                        const Pixel q{cur.first + detail::SCAN_DX[c], cur.second + detail::SCAN_DY[c]};
                        if (sk.at(q.first, q.second) && !visited[idx(q.first, q.second)] && label(q.first, q.second) < 0)
                            step = q;
                    }
                    if (!step) break;
                    e.path.push_back(*step);
                    cur = *step;
                }
                e.path.push_back({x, y});
                g.edges.push_back(std::move(e));
            }
    }

    // Spur pruning: up to three passes deactivating the edges from a free end into a junction
    // that are short against the junction's radius and do not continue another edge there.
    void prune_spurs(double spur, std::size_t maxr) {
        std::vector<std::size_t> deg(g.nodes.size(), 0);
        for (const auto& e : g.edges) {
            ++deg[e.a];
            if (e.b != e.a) ++deg[e.b];
        }
        for (int pass = 0; pass < 3; ++pass) {
            bool pruned = false;
            for (std::size_t i = 0; i < g.edges.size(); ++i) {
                SkelEdge& e = g.edges[i];
                if (!e.active || e.a == e.b) continue;
                std::size_t junction;
                bool junction_is_a;
                if (deg[e.a] == 1 && deg[e.b] >= 2) {
                    junction = e.b;
                    junction_is_a = false;
                } else if (deg[e.a] >= 2 && deg[e.b] == 1) {
                    junction = e.a;
                    junction_is_a = true;
                } else {
                    continue;
                }
                if (!is_spur(i, junction, junction_is_a, spur, maxr)) continue;
                e.active = false;
                --deg[e.a];
                --deg[e.b];
                pruned = true;
            }
            if (!pruned) break;
        }
    }

    // Whether edge i, whose free end is away from `junction`, is a spur there.
    bool is_spur(std::size_t i, std::size_t junction, bool junction_is_a, double spur, std::size_t maxr) const {
        const SkelEdge& e = g.edges[i];
        double R = 0.0;
        for (const Pixel& p : g.nodes[junction].pixels) R = std::max(R, radius_at(g.solid, p.first, p.second, maxr));
        if (R < 1.0) R = 1.0;
        if (!(R * spur + 1.0 > static_cast<double>(e.path.size()))) return false;
        const Point dir = direction_from(e, junction_is_a);
        std::vector<Point> others;
        for (std::size_t j = 0; j < g.edges.size(); ++j) {
            const SkelEdge& o = g.edges[j];
            if (j == i || !o.active || (o.a != junction && o.b != junction)) continue;
            others.push_back(direction_from(o, o.a == junction));
        }
        bool prune = others.size() < 2;
        for (const Point& d : others)
            if (geom::dot(dir, d) >= -0.15) prune = true;
        return prune;
    }

    // Pairing at junctions: at each node, the two most opposite edge ends continue each other,
    // then the next two, while they are opposite enough.
    void pair_junctions() {
        g.next.assign(2 * g.edges.size(), std::nullopt);
        struct Entry {
            std::size_t edge;
            bool a_end;
            Point dir;
        };
        for (std::size_t n = 0; n < g.nodes.size(); ++n) {
            std::vector<Entry> entries;
            for (std::size_t i = 0; i < g.edges.size(); ++i) {
                const SkelEdge& e = g.edges[i];
                if (!e.active) continue;
                if (e.a == n) entries.push_back({i, true, direction_from(e, true)});
                if (e.b == n) entries.push_back({i, false, direction_from(e, false)});
            }
            if (entries.size() < 2) continue;
            std::vector<bool> used(entries.size(), false);
            for (;;) {
                std::optional<std::pair<std::size_t, std::size_t>> best;
                double best_dot = -0.25;
                for (std::size_t i = 0; i < entries.size(); ++i) {
                    if (used[i]) continue;
                    for (std::size_t j = i + 1; j < entries.size(); ++j) {
                        if (used[j]) continue;
                        const double d = geom::dot(entries[i].dir, entries[j].dir);
                        if (d < best_dot) {
                            best_dot = d;
                            best = {i, j};
                        }
                    }
                }
                if (!best) break;
                const Entry& ei = entries[best->first];
                const Entry& ej = entries[best->second];
                used[best->first] = used[best->second] = true;
                g.next[2 * ei.edge + (ei.a_end ? 0 : 1)] = Continuation{ej.edge, ej.a_end};
                g.next[2 * ej.edge + (ej.a_end ? 0 : 1)] = Continuation{ei.edge, ei.a_end};
            }
        }
    }
};

}  // namespace

Graph build_graph(const scan::Blob& blob, const SkeletonParams& params) {
    Graph g;
    g.solid = prepared(blob, params, g.margin);
    g.skeleton = g.solid;
    thin(g.skeleton);
    const auto W = static_cast<std::int64_t>(g.skeleton.width), H = static_cast<std::int64_t>(g.skeleton.height);
    g.maxr = static_cast<double>(std::max<std::int64_t>(std::max(W, H) / 2, 2));
    const auto maxr = static_cast<std::size_t>(g.maxr);
    GraphBuilder b(g);
    b.find_nodes();
    b.trace_edges();
    b.trace_loops();
    b.prune_spurs(params.spur, maxr);
    b.pair_junctions();
    return g;
}

std::string debug_ascii(const scan::Blob& blob, const SkeletonParams& params) {
    std::size_t margin = 0;
    const Mask solid = prepared(blob, params, margin);
    Mask sk = solid;
    thin(sk);
    std::string out;
    out.reserve((sk.width + 1) * sk.height);
    for (std::size_t y = 0; y < sk.height; ++y) {
        for (std::size_t x = 0; x < sk.width; ++x) {
            const auto xi = static_cast<std::int64_t>(x), yi = static_cast<std::int64_t>(y);
            if (sk.at(xi, yi)) {
                const int d = degree(sk, xi, yi);
                out.push_back(d == 1 ? 'o' : d == 2 ? '#' : '+');
            } else {
                out.push_back(solid.at(xi, yi) ? '.' : ' ');
            }
        }
        out.push_back('\n');
    }
    return out;
}

}  // namespace quillery::skeletonize
