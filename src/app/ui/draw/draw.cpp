// Filling through the GLU tessellator, stroking as polylines, and the straight-alpha colours.
#include "app/ui/draw/draw.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <unordered_map>

#include <GL/glu.h>

namespace quillery::ui::draw {

namespace {

using geom::PathEl;
using geom::Point;

// What the tessellator's callbacks write into: the flattened input points (their addresses
// must stay put while the tessellator runs, hence a deque), the mesh, and the error flag.
struct TessOutput {
    std::deque<std::array<GLdouble, 3>> input;
    FillMesh* mesh = nullptr;
    bool failed = false;
    bool border = false;  // the last edge flag: the edge from the next vertex lies on the border
};

void GLAPIENTRY on_begin(GLenum, void*) {}
// Its presence makes the tessellator give plain triangles; the flag marks border edges.
void GLAPIENTRY on_edge_flag(GLboolean flag, void* data) { static_cast<TessOutput*>(data)->border = flag != GL_FALSE; }
void GLAPIENTRY on_vertex(void* vertex, void* data) {
    auto* out = static_cast<TessOutput*>(data);
    FillMesh& mesh = *out->mesh;
    const std::size_t corner = mesh.indices.size() % 3;
    mesh.indices.push_back(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(vertex)));
    if (corner == 0) mesh.outline.push_back(0);
    if (out->border) mesh.outline.back() = static_cast<std::uint8_t>(mesh.outline.back() | (1u << corner));
}
void GLAPIENTRY on_combine(GLdouble coords[3], void*[4], GLfloat[4], void** result, void* data) {
    auto* out = static_cast<TessOutput*>(data);
    const auto index = out->mesh->vertex_count();
    out->mesh->xy.push_back(static_cast<float>(coords[0]));
    out->mesh->xy.push_back(static_cast<float>(coords[1]));
    *result = reinterpret_cast<void*>(static_cast<std::uintptr_t>(index));
}
void GLAPIENTRY on_error(GLenum, void* data) { static_cast<TessOutput*>(data)->failed = true; }

// Steps that keep a Bézier of control polygon `p` (degree n − 1) within `tol` of its chords.
int flatten_steps(const Point* p, int n, double tol) {
    double m = 0.0;
    for (int i = 0; i + 2 < n; ++i) {
        const double dx = p[i].x - 2.0 * p[i + 1].x + p[i + 2].x;
        const double dy = p[i].y - 2.0 * p[i + 1].y + p[i + 2].y;
        m = std::max(m, std::hypot(dx, dy));
    }
    const double d = n - 1;
    const double steps = std::ceil(std::sqrt(d * (d - 1.0) / 8.0 * m / tol));
    if (!(steps >= 1.0)) return 1;
    return static_cast<int>(std::min(steps, 4096.0));
}

Point bezier(const Point* p, int n, double t) {
    const double u = 1.0 - t;
    if (n == 3) return {u * u * p[0].x + 2 * u * t * p[1].x + t * t * p[2].x, u * u * p[0].y + 2 * u * t * p[1].y + t * t * p[2].y};
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x, a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y};
}

// The subpaths of a path flattened into closed rings of points (float-rounded).
std::vector<std::vector<Point>> flatten_rings(const geom::BezPath& path, double tol) {
    std::vector<std::vector<Point>> rings;
    bool open = false;
    Point current{};
    auto add = [&](Point p) {
        const Point r{static_cast<float>(p.x), static_cast<float>(p.y)};
        if (std::isfinite(r.x) && std::isfinite(r.y)) rings.back().push_back(r);
    };
    for (const PathEl& el : path.elements) {
        switch (el.kind) {
            case PathEl::Kind::MoveTo:
                rings.emplace_back();
                open = true;
                current = el.p[0];
                add(current);
                break;
            case PathEl::Kind::LineTo:
                if (!open) break;
                current = el.p[0];
                add(current);
                break;
            case PathEl::Kind::QuadTo:
            case PathEl::Kind::CubicTo: {
                if (!open) break;
                const int n = el.kind == PathEl::Kind::QuadTo ? 3 : 4;
                const Point p[4] = {current, el.p[0], el.p[1], n == 4 ? el.p[2] : Point{}};
                const int steps = flatten_steps(p, n, tol);
                for (int i = 1; i < steps; ++i) add(bezier(p, n, static_cast<double>(i) / steps));
                current = p[n - 1];
                add(current);
                break;
            }
            case PathEl::Kind::ClosePath:
                open = false;
                break;
        }
    }
    return rings;
}

}  // namespace

namespace {

// The points a fill drawn on every frame hands to the tessellator at most.
constexpr std::size_t frame_fill_point_budget = 12000;

// Twice the signed area of a ring (positive counter-clockwise).
double twice_area(const std::vector<Point>& ring) {
    double sum = 0.0;
    for (std::size_t i = 0, n = ring.size(); i < n; ++i) {
        const Point& a = ring[i];
        const Point& b = ring[(i + 1) % n];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum;
}

// The rings with repeated copies dropped when every ring turns the same way: the winding
// number is then of one sign everywhere, so the non-zero fill is the union of the rings and
// a copy adds nothing to it. The tessellator's time grows much faster than the number of
// coinciding edges (a glyph of 20,000 stacked copies of one square would take hours), so a
// stack of copies is tessellated as one ring. With rings of both directions a copy may
// count (it can outweigh a hole), and every ring is kept.
std::vector<const std::vector<Point>*> distinct_rings(const std::vector<std::vector<Point>>& rings) {
    std::vector<const std::vector<Point>*> out;
    out.reserve(rings.size());
    int sign = 0;
    bool one_way = true;
    for (const auto& ring : rings) {
        if (ring.size() < 3) continue;
        out.push_back(&ring);
        const double area = twice_area(ring);
        const int s = area > 0.0 ? 1 : area < 0.0 ? -1 : 0;
        if (s != 0 && sign != 0 && s != sign) one_way = false;
        if (s != 0) sign = s;
    }
    if (!one_way || out.size() < 2) return out;
    auto hash_of = [](const std::vector<Point>& ring) {
        std::size_t h = ring.size();
        for (const Point& p : ring) {
            h = h * 1000003u ^ std::hash<double>()(p.x);
            h = h * 1000003u ^ std::hash<double>()(p.y);
        }
        return h;
    };
    auto same = [](const std::vector<Point>* a, const std::vector<Point>* b) {
        return a->size() == b->size() &&
               std::equal(a->begin(), a->end(), b->begin(), [](const Point& p, const Point& q) { return p.x == q.x && p.y == q.y; });
    };
    std::unordered_map<std::size_t, std::vector<const std::vector<Point>*>> seen;
    seen.reserve(out.size());
    std::vector<const std::vector<Point>*> kept;
    kept.reserve(out.size());
    for (const auto* ring : out) {
        auto& bucket = seen[hash_of(*ring)];
        if (std::ranges::any_of(bucket, [&](const auto* other) { return same(other, ring); })) continue;
        bucket.push_back(ring);
        kept.push_back(ring);
    }
    return kept;
}

// The non-zero fill of rings of at least three points each.
FillMesh tessellate_distinct(const std::vector<const std::vector<Point>*>& rings) {
    FillMesh mesh;
    mesh.xy.reserve(1024);
    mesh.indices.reserve(1024);
    std::size_t points = 0;
    for (const auto* ring : rings) points += ring->size();
    if (points == 0) return mesh;

    TessOutput out;
    out.mesh = &mesh;
    GLUtesselator* tess = gluNewTess();
    if (tess == nullptr) return mesh;
    using Callback = void(GLAPIENTRY*)();
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(&on_begin));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Callback>(&on_edge_flag));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(&on_vertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(&on_combine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(&on_error));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    gluTessNormal(tess, 0.0, 0.0, 1.0);
    gluTessBeginPolygon(tess, &out);
    for (const auto* ring : rings) {
        gluTessBeginContour(tess);
        for (const Point& p : *ring) {
            const auto index = mesh.vertex_count();
            mesh.xy.push_back(static_cast<float>(p.x));
            mesh.xy.push_back(static_cast<float>(p.y));
            auto& stored = out.input.emplace_back(std::array<GLdouble, 3>{p.x, p.y, 0.0});
            gluTessVertex(tess, stored.data(), reinterpret_cast<void*>(static_cast<std::uintptr_t>(index)));
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    if (out.failed || mesh.indices.size() % 3 != 0 || mesh.outline.size() * 3 != mesh.indices.size()) return FillMesh{};
    return mesh;
}

FillMesh tessellate_rings(const std::vector<std::vector<Point>>& rings) { return tessellate_distinct(distinct_rings(rings)); }

// How many times a ring's direction turns round as it is walked, at least once. A ring that
// winds k times round itself crosses itself about k − 1 times for each of its points, and the
// tessellator's time grows with those crossings faster than with the points (a circle of
// 6,000 points turning 19 times round took over a minute), so such a ring weighs k times its
// points against a budget.
std::size_t ring_windings(const std::vector<Point>& ring) {
    const std::size_t n = ring.size();
    if (n < 3) return 1;
    double turning = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const Point& a = ring[(i + n - 1) % n];
        const Point& b = ring[i];
        const Point& c = ring[(i + 1) % n];
        const double ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
        turning += std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    }
    const double turns = std::round(std::abs(turning) / (2.0 * 3.14159265358979323846));
    return std::isfinite(turns) && turns > 1.0 ? static_cast<std::size_t>(std::min(turns, 1e9)) : 1;
}

}  // namespace

FillMesh tessellate_fill(const geom::BezPath& path, float tolerance) {
    const double tol = std::max(static_cast<double>(tolerance), 0.001);
    return tessellate_rings(flatten_rings(path, std::isfinite(tol) ? tol : 0.001));
}

FillMesh tessellate_fill_within(const geom::BezPath& path, float tolerance, std::size_t max_points, bool& reduced) {
    reduced = false;
    max_points = std::max<std::size_t>(max_points, 16);
    double tol = std::max(static_cast<double>(tolerance), 0.001);
    if (!std::isfinite(tol)) tol = 0.001;
    // More elements than the budget: every curve is taken as its chord, so flattening
    // costs no more than reading the path.
    const bool coarse = path.elements.size() > max_points;
    auto rings = flatten_rings(path, coarse ? std::numeric_limits<double>::max() : tol);
    // Copies that add nothing to the fill are not counted against the budget.
    const std::vector<const std::vector<Point>*> distinct = distinct_rings(rings);
    std::size_t distinct_points = 0;
    for (const auto* ring : distinct) distinct_points += ring->size() * ring_windings(*ring);
    if (distinct_points <= max_points) {
        // Whole, unless curves were taken as their chords.
        reduced = coarse && std::ranges::any_of(path.elements, [](const PathEl& el) {
                      return el.kind == PathEl::Kind::QuadTo || el.kind == PathEl::Kind::CubicTo;
                  });
        return tessellate_distinct(distinct);
    }
    reduced = true;
    const std::size_t step = (distinct_points + max_points - 1) / max_points;
    std::vector<std::vector<Point>> thinned;
    for (const auto* ring : distinct) {
        std::vector<Point> kept;
        for (std::size_t i = 0; i < ring->size(); i += step) kept.push_back((*ring)[i]);
        if (kept.size() >= 3) thinned.push_back(std::move(kept));
    }
    if (!thinned.empty()) {
        FillMesh mesh = tessellate_rings(thinned);
        if (!mesh.empty()) return mesh;
    }
    // Nothing left to fill (a dust of tiny rings): the drawing's box stands in for it.
    double x0 = std::numeric_limits<double>::max(), y0 = x0, x1 = -x0, y1 = -x0;
    for (const auto& ring : rings) {
        for (const Point& p : ring) {
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
    }
    if (!(x1 > x0) || !(y1 > y0)) return FillMesh{};
    return tessellate_rings({{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}});
}

std::optional<MeshBounds> mesh_bounds(const FillMesh& mesh) {
    if (mesh.indices.empty()) return std::nullopt;
    MeshBounds b{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                 std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
    for (std::uint32_t i : mesh.indices) {
        if (2 * static_cast<std::size_t>(i) + 1 >= mesh.xy.size()) continue;
        const float x = mesh.xy[2 * i], y = mesh.xy[2 * i + 1];
        b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y), b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
    }
    if (b.x0 > b.x1) return std::nullopt;
    return b;
}

void place_mesh_smooth(ImDrawList* painter, const FillMesh& mesh, ImU32 colour, float ox, float oy, float scale) {
    place_mesh(painter, mesh, colour, ox, oy, scale);
    if (painter == nullptr || mesh.outline.size() * 3 != mesh.indices.size() || !(scale > 0.f)) return;
    const std::size_t n = mesh.vertex_count();
    auto at = [&](std::uint32_t v) { return ImVec2(ox + mesh.xy[2 * v] * scale, oy - mesh.xy[2 * v + 1] * scale); };
    // The border edges with their outward unit normals on screen.
    struct Edge {
        std::uint32_t a, b;
        ImVec2 normal;
    };
    std::vector<Edge> edges;
    std::vector<ImVec2> sum(n, ImVec2(0.f, 0.f));
    std::vector<std::uint32_t> count(n, 0);
    for (std::size_t t = 0; t < mesh.outline.size(); ++t) {
        if (mesh.outline[t] == 0) continue;
        for (std::size_t k = 0; k < 3; ++k) {
            if ((mesh.outline[t] & (1u << k)) == 0) continue;
            const std::uint32_t a = mesh.indices[3 * t + k], b = mesh.indices[3 * t + (k + 1) % 3];
            const std::uint32_t c = mesh.indices[3 * t + (k + 2) % 3];
            if (a >= n || b >= n || c >= n) continue;
            const ImVec2 pa = at(a), pb = at(b), pc = at(c);
            ImVec2 d(pb.x - pa.x, pb.y - pa.y);
            const float len = std::sqrt(d.x * d.x + d.y * d.y);
            if (!(len > 1e-6f)) continue;
            ImVec2 normal(d.y / len, -d.x / len);
            // Away from the triangle's third corner.
            if (normal.x * (pc.x - pa.x) + normal.y * (pc.y - pa.y) > 0.f) normal = ImVec2(-normal.x, -normal.y);
            edges.push_back({a, b, normal});
            sum[a].x += normal.x, sum[a].y += normal.y, ++count[a];
            sum[b].x += normal.x, sum[b].y += normal.y, ++count[b];
        }
    }
    if (edges.empty()) return;
    // Each border vertex moves out along the mean m of its edges' normals, as m / |m|², so
    // the fringe keeps its width round a corner (at most twice as far, so spikes stay short).
    auto outward = [&](std::uint32_t v) {
        const float c = static_cast<float>(std::max<std::uint32_t>(count[v], 1));
        const ImVec2 m(sum[v].x / c, sum[v].y / c);
        const float len2 = m.x * m.x + m.y * m.y;
        if (!(len2 > 1e-6f)) return ImVec2(0.f, 0.f);
        const float k = 1.f / std::max(len2, 0.25f);
        return ImVec2(m.x * k, m.y * k);
    };
    const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
    const ImU32 clear = colour & ~IM_COL32_A_MASK;
    constexpr std::size_t chunk = 4096;
    for (std::size_t first = 0; first < edges.size(); first += chunk) {
        const std::size_t count = std::min(chunk, edges.size() - first);
        painter->PrimReserve(static_cast<int>(count * 6), static_cast<int>(count * 4));
        for (std::size_t e = first; e < first + count; ++e) {
            const Edge& edge = edges[e];
            const ImVec2 pa = at(edge.a), pb = at(edge.b);
            const ImVec2 na = outward(edge.a), nb = outward(edge.b);
            const auto base = static_cast<ImDrawIdx>(painter->_VtxCurrentIdx);
            painter->PrimWriteVtx(pa, uv, colour);
            painter->PrimWriteVtx(pb, uv, colour);
            painter->PrimWriteVtx(ImVec2(pb.x + nb.x, pb.y + nb.y), uv, clear);
            painter->PrimWriteVtx(ImVec2(pa.x + na.x, pa.y + na.y), uv, clear);
            for (int i : {0, 1, 2, 0, 2, 3}) painter->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
        }
    }
}

void place_mesh(ImDrawList* painter, const FillMesh& mesh, ImU32 colour, float ox, float oy, float scale) {
    if (mesh.indices.empty() || painter == nullptr) return;
    const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
    constexpr std::size_t limit = 65535;
    if (mesh.vertex_count() <= limit) {
        const auto vtx = static_cast<int>(mesh.vertex_count());
        painter->PrimReserve(static_cast<int>(mesh.indices.size()), vtx);
        const auto base = static_cast<ImDrawIdx>(painter->_VtxCurrentIdx);
        for (std::size_t i = 0; i < mesh.vertex_count(); ++i) {
            painter->PrimWriteVtx(ImVec2(ox + mesh.xy[2 * i] * scale, oy - mesh.xy[2 * i + 1] * scale), uv, colour);
        }
        for (std::uint32_t idx : mesh.indices) painter->PrimWriteIdx(static_cast<ImDrawIdx>(base + idx));
        return;
    }
    // Pieces of whole triangles, each with at most `limit` vertices of its own.
    std::vector<std::int32_t> local(mesh.vertex_count(), -1);
    std::vector<std::uint32_t> used;
    std::vector<std::uint32_t> piece;
    auto flush = [&] {
        if (piece.empty()) return;
        painter->PrimReserve(static_cast<int>(piece.size()), static_cast<int>(used.size()));
        const auto base = static_cast<ImDrawIdx>(painter->_VtxCurrentIdx);
        for (std::uint32_t v : used) {
            painter->PrimWriteVtx(ImVec2(ox + mesh.xy[2 * v] * scale, oy - mesh.xy[2 * v + 1] * scale), uv, colour);
        }
        for (std::uint32_t idx : piece) painter->PrimWriteIdx(static_cast<ImDrawIdx>(base + idx));
        for (std::uint32_t v : used) local[v] = -1;
        used.clear();
        piece.clear();
    };
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        if (used.size() + 3 > limit) flush();
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t v = mesh.indices[t + static_cast<std::size_t>(k)];
            if (local[v] < 0) {
                local[v] = static_cast<std::int32_t>(used.size());
                used.push_back(v);
            }
            piece.push_back(static_cast<std::uint32_t>(local[v]));
        }
    }
    flush();
}

namespace {

float fill_tolerance(float scale) {
    const float tol = std::min(std::max(0.2f / scale, 0.002f), 2.0f);
    return std::isfinite(tol) ? tol : 2.0f;
}

// A drawing of many thousand contours or nodes gets the thinned stand-in of the cells, within
// a budget that keeps the frame short.
FillMesh frame_fill(const geom::BezPath& path, float tolerance) {
    bool reduced = false;
    return tessellate_fill_within(path, tolerance, frame_fill_point_budget, reduced);
}

}  // namespace

void fill_path(ImDrawList* painter, const geom::BezPath& path, ImU32 colour, float ox, float oy, float scale) {
    // Filled again on every frame.
    const FillMesh mesh = frame_fill(path, fill_tolerance(scale));
    if (!mesh.indices.empty()) place_mesh(painter, mesh, colour, ox, oy, scale);
}

void fill_path(ImDrawList* painter, const geom::BezPath& path, KeptFill& kept, ImU32 colour, float ox, float oy,
               float scale) {
    const float tol = fill_tolerance(scale);
    auto it = std::ranges::find(kept.meshes, tol, &std::pair<float, FillMesh>::first);
    if (it == kept.meshes.end()) {
        if (kept.meshes.size() >= KeptFill::kept) kept.meshes.erase(kept.meshes.begin());
        kept.meshes.emplace_back(tol, frame_fill(path, tol));
        it = kept.meshes.end() - 1;
    }
    if (!it->second.indices.empty()) place_mesh(painter, it->second, colour, ox, oy, scale);
}

std::vector<Polyline> stroke_polylines(const geom::BezPath& path, float ox, float oy, float scale) {
    std::vector<Polyline> out;
    double tol = std::min(std::max(0.15 / static_cast<double>(scale), 0.001), 2.0);
    if (!std::isfinite(tol)) tol = 2.0;
    std::vector<ImVec2> line;
    Point current{};
    Point start{};
    auto map = [&](Point p) {
        return ImVec2(static_cast<float>(ox + p.x * scale), static_cast<float>(oy - p.y * scale));
    };
    auto append = [&](Point p) {
        if (std::isfinite(p.x) && std::isfinite(p.y)) line.push_back(map(p));
    };
    auto emit = [&](bool closed) {
        if (line.size() >= 2) out.push_back({std::move(line), closed});
        line.clear();
    };
    for (const PathEl& el : path.elements) {
        switch (el.kind) {
            case PathEl::Kind::MoveTo:
                emit(false);
                line.push_back(map(el.p[0]));
                current = start = el.p[0];
                break;
            case PathEl::Kind::LineTo:
                append(el.p[0]);
                current = el.p[0];
                break;
            case PathEl::Kind::QuadTo:
            case PathEl::Kind::CubicTo: {
                const int n = el.kind == PathEl::Kind::QuadTo ? 3 : 4;
                const Point p[4] = {current, el.p[0], el.p[1], n == 4 ? el.p[2] : Point{}};
                double length = 0.0;
                for (int i = 0; i + 1 < n; ++i) length += std::hypot(p[i + 1].x - p[i].x, p[i + 1].y - p[i].y);
                double steps = std::ceil(0.8 * std::sqrt(length / tol));
                if (!(steps >= 1.0)) steps = 1.0;
                const int count = static_cast<int>(std::min(steps, 64.0));
                for (int i = 1; i <= count; ++i) append(i == count ? p[n - 1] : bezier(p, n, static_cast<double>(i) / count));
                current = p[n - 1];
                break;
            }
            case PathEl::Kind::ClosePath:
                emit(true);
                current = start;
                break;
        }
    }
    emit(false);
    return out;
}

void stroke_path(ImDrawList* painter, const geom::BezPath& path, ImU32 colour, float width, float ox, float oy,
                 float scale) {
    if (!(width > 0.f) || (colour >> IM_COL32_A_SHIFT) == 0) return;
    for (const Polyline& line : stroke_polylines(path, ox, oy, scale)) {
        painter->AddPolyline(line.points.data(), static_cast<int>(line.points.size()), colour,
                             line.closed ? ImDrawFlags_Closed : ImDrawFlags_None, width);
    }
}

void image_quad(ImDrawList* painter, ImTextureID texture, const ImVec2 corners[4], ImU32 tint) {
    painter->AddImageQuad(texture, corners[0], corners[1], corners[2], corners[3], ImVec2(0, 0), ImVec2(1, 0),
                          ImVec2(1, 1), ImVec2(0, 1), tint);
}

void dashed_polyline(ImDrawList* painter, const std::vector<ImVec2>& points, bool closed, ImU32 colour, float width,
                     float dash, float gap) {
    if (points.size() < 2 || !(dash > 0.f) || !(gap >= 0.f)) return;
    float phase = 0.f;  // distance into the current dash + gap period
    const float period = dash + gap;
    const std::size_t n = points.size();
    const std::size_t edges = closed ? n : n - 1;
    for (std::size_t i = 0; i < edges; ++i) {
        const ImVec2 a = points[i];
        const ImVec2 b = points[(i + 1) % n];
        const float len = std::hypot(b.x - a.x, b.y - a.y);
        if (!(len > 0.f)) continue;
        float at = 0.f;
        while (at < len) {
            const float in_period = std::fmod(phase, period);
            const bool drawing = in_period < dash;
            const float left = drawing ? dash - in_period : period - in_period;
            const float step = std::min(left, len - at);
            if (drawing) {
                const ImVec2 p(a.x + (b.x - a.x) * at / len, a.y + (b.y - a.y) * at / len);
                const ImVec2 q(a.x + (b.x - a.x) * (at + step) / len, a.y + (b.y - a.y) * (at + step) / len);
                painter->AddLine(p, q, colour, width);
            }
            at += step;
            phase += step;
        }
    }
}

ImU32 faded(ImU32 colour, float f) {
    const auto a = static_cast<float>((colour >> IM_COL32_A_SHIFT) & 0xFF);
    float v = std::trunc(a * f + 0.5f);
    if (!(v >= 0.f)) v = 0.f;
    const auto alpha = static_cast<ImU32>(std::min(v, 255.f));
    return (colour & ~IM_COL32_A_MASK) | (alpha << IM_COL32_A_SHIFT);
}

std::optional<ImU32> colour_from_rgba(std::optional<std::array<std::uint8_t, 4>> rgba) {
    if (!rgba) return std::nullopt;
    const auto& c = *rgba;
    return IM_COL32(c[0], c[1], c[2], c[3]);
}

}  // namespace quillery::ui::draw
