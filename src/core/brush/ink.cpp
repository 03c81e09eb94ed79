// Inking a whole layer: every stroke (open contour) becomes the silhouette of its stamps, the
// silhouettes are united with the layer's closed contours and, when the brush asks for it,
// melted (closed by a round offset out and back in) so that nearby strokes flow together.
#include <bit>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include <fmt/format.h>

#include "core/brush/internal.h"
#include "core/model/layer.h"

namespace quillery::brush {

namespace {

constexpr std::size_t CACHE_LIMIT = 512;

// Per thread: the silhouettes of the strokes inked on it, by stroke key.
thread_local std::unordered_map<std::uint64_t, std::vector<model::Contour>> SILHOUETTE_CACHE;

class Hasher {
public:
    void bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) {
            h_ ^= p[i];
            h_ *= 0x100000001b3ULL;
        }
    }
    void number(double v) { u64(std::bit_cast<std::uint64_t>(v)); }
    void u64(std::uint64_t v) { bytes(&v, sizeof v); }
    void text(const std::string& s) {
        u64(s.size());
        bytes(s.data(), s.size());
    }
    std::uint64_t value() const { return h_; }

private:
    std::uint64_t h_ = 0xcbf29ce484222325ULL;
};

std::uint64_t stroke_key(const model::Contour& stroke, const Brush& b, bool allow_optimised_fit, double step) {
    Hasher h;
    h.text(b.name);
    h.u64(static_cast<std::uint64_t>(b.nib));
    for (double v : {b.min, b.max, b.gamma, b.taper, b.angle, b.edge}) h.number(v);
    h.u64(b.soft_pressure ? 1 : 0);
    h.u64(stroke.closed ? 1 : 0);
    for (const auto& n : stroke.nodes) {
        h.number(n.x);
        h.number(n.y);
        h.number(n.w.value_or(-1.0));
        h.number(n.cap.value_or(-1000.0));
        h.u64(n.a ? 1 : 0);
        if (n.a) h.number(*n.a);
        h.u64(static_cast<std::uint64_t>(n.kind));
    }
    h.u64(allow_optimised_fit ? 1 : 0);
    h.number(step);
    return h.value();
}

Brush inking_brush(const model::Contour& stroke, const model::Layer& layer) {
    Brush b = stroke.ink ? *stroke.ink : *layer.ink;
    b.smoothing = 0.0;
    return b;
}

std::size_t node_total(const std::vector<model::Contour>& cs) {
    std::size_t n = 0;
    for (const auto& c : cs) n += c.nodes.size();
    return n;
}

std::optional<double> nib_angle_at(const model::Node& a, const model::Node& b, double u) {
    if (a.a && b.a) return detail::axial_norm(*a.a + detail::axial_turn(*a.a, *b.a) * u);
    if (a.a) return a.a;
    return b.a;
}

// The cap cut and the extension sample of one end; none when the end is not capped.
struct CapEnd {
    StrokeSample extension;
    CapCut cut;
};

std::optional<CapEnd> cap_end(const model::Contour& stroke, const Brush& b, bool at_end) {
    const auto& nodes = stroke.nodes;
    std::optional<std::size_t> end_index;
    if (at_end) {
        for (std::size_t i = nodes.size(); i-- > 0;)
            if (model::is_on_curve(nodes[i].kind)) {
                end_index = i;
                break;
            }
    } else {
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (model::is_on_curve(nodes[i].kind)) {
                end_index = i;
                break;
            }
    }
    if (!end_index) return std::nullopt;
    const model::Node& end = nodes[*end_index];
    if (!end.cap) return std::nullopt;
    const Point P = end.pos();
    std::optional<Point> inner;
    if (at_end) {
        for (std::size_t i = *end_index; i-- > 0;)
            if (geom::distance(nodes[i].pos(), P) >= 1e-9) {
                inner = nodes[i].pos();
                break;
            }
    } else {
        for (std::size_t i = *end_index + 1; i < nodes.size(); ++i)
            if (geom::distance(nodes[i].pos(), P) >= 1e-9) {
                inner = nodes[i].pos();
                break;
            }
    }
    if (!inner) return std::nullopt;
    const Vec2 t = (P - *inner) * (1.0 / geom::distance(P, *inner));
    const double theta = *end.cap * std::numbers::pi / 180.0;
    const double s = std::sin(theta), c = std::cos(theta);
    const Vec2 m = s * t.x > c * t.y ? Vec2{s, -c} : Vec2{-s, c};
    const double e = geom::dot(m, t);
    if (!(e >= 0.17)) return std::nullopt;
    const double p = end.w.value_or(1.0);
    const double hw = half_width(b, end.w);
    const double k = std::fabs(c * t.x + s * t.y);
    const double X = detail::nmax(1.5 * hw + 2.0, hw * k / e + 0.5 * hw + 2.0);
    CapEnd out;
    const Point ext = P + t * X;
    out.extension = {end.a, ext.x, ext.y, p};
    out.cut.point = P;
    out.cut.direction = {c, s};
    out.cut.normal = m;
    out.cut.depth = hw + (X + hw) * e + 10.0;
    out.cut.half_length = detail::nmax(1.15 * hw / e + 3.0, (X + hw) * k + hw * e + 3.0);
    return out;
}

}  // namespace

std::vector<StrokeSample> stroke_samples(const model::Contour& stroke, const Brush& b, std::vector<CapCut>* cuts) {
    const auto segs = stroke.segments();
    const double step = stroke_step(b);
    std::vector<PressureSegment> profile;
    if (b.soft_pressure) profile = pressure_profile(stroke);
    std::vector<StrokeSample> out;
    if (segs.empty()) {
        for (const auto& n : stroke.nodes)
            if (model::is_on_curve(n.kind)) {
                out.push_back({n.a, n.x, n.y, n.w.value_or(1.0)});
                break;
            }
        return out;
    }
    // The stamps of the whole stroke stay within MAX_STAMPS: a stroke of many long segments
    // is stamped more sparsely, as one long segment is.
    std::vector<double> lengths;
    lengths.reserve(segs.size());
    double total = 0.0;
    for (const auto& seg : segs) {
        lengths.push_back(detail::segment_length(seg, 0.1));
        if (std::isfinite(lengths.back())) total += lengths.back();
    }
    const double spacing = std::isfinite(total) ? detail::bounded_step(step, total) : step;
    for (std::size_t k = 0; k < segs.size(); ++k) {
        const auto& seg = segs[k];
        const geom::PathSeg ps = detail::to_pathseg(seg);
        const double L = lengths[k];
        const double q = std::ceil(L / spacing);
        const std::size_t n =
            std::max<std::size_t>(2, std::isnan(q) ? 0 : q >= detail::MAX_STAMPS ? std::size_t(detail::MAX_STAMPS) : static_cast<std::size_t>(q));
        const model::Node& a = stroke.nodes[seg.start];
        const model::Node& z = stroke.nodes[seg.end];
        for (std::size_t i = (k == 0 ? 0 : 1); i <= n; ++i) {
            const double t = static_cast<double>(i) / static_cast<double>(n);
            const Point pos = geom::eval(ps, t);
            double u;
            if (L <= 1e-9) u = t;
            else if (i == 0) u = 0.0;
            else if (i == n) u = 1.0;
            else {
                const double part = seg.kind == model::Segment::Kind::Line
                                        ? t * L
                                        : geom::arc_length(geom::subsegment(ps, 0.0, t), 0.1);
                u = part / L;
                u = std::isfinite(u) ? detail::clamp(u, 0.0, 1.0) : t;
            }
            double p;
            if (!profile.empty()) p = profile_value(profile[k], u);
            else {
                const double w0 = a.w.value_or(1.0), w1 = z.w.value_or(1.0);
                p = w0 + (w1 - w0) * u;
            }
            out.push_back({nib_angle_at(a, z, u), pos.x, pos.y, p});
        }
    }
    if (cuts && detail::on_curve_count(stroke) >= 2 && out.size() >= 2) {
        if (auto e = cap_end(stroke, b, true)) {
            out.push_back(e->extension);
            cuts->push_back(e->cut);
        }
        if (auto s = cap_end(stroke, b, false)) {
            out.insert(out.begin(), s->extension);
            cuts->push_back(s->cut);
        }
    }
    return out;
}

std::size_t silhouette_cache_size() { return SILHOUETTE_CACHE.size(); }
void clear_silhouette_cache() { SILHOUETTE_CACHE.clear(); }

namespace {

model::Layer ink_layer_with(const model::Layer& layer, bool allow_optimised_fit, const edit::BooleanFacility* facility) {
    if (!layer.ink) return layer;
    model::Layer result = layer;
    result.ink.reset();
    result.contours.clear();
    for (const auto& c : layer.contours) {
        if (!c.closed) continue;
        result.contours.push_back(c);
        result.contours.back().ink.reset();
    }
    const bool kept_closed = !result.contours.empty();
    std::vector<model::Contour> inked;
    std::size_t strokes = 0;
    for (const auto& stroke : layer.contours) {
        if (stroke.closed) continue;
        const Brush b = inking_brush(stroke, layer);
        const double step = stroke_step(b);
        const double thin = thin_width(b);
        const std::uint64_t key = stroke_key(stroke, b, allow_optimised_fit, step);
        // A silhouette made through another facility is not the one the cache stands for.
        const bool cached = facility == nullptr || !*facility;
        std::vector<model::Contour> sil;
        if (auto hit = cached ? SILHOUETTE_CACHE.find(key) : SILHOUETTE_CACHE.end(); hit != SILHOUETTE_CACHE.end()) {
            sil = hit->second;
        } else {
            auto started = std::chrono::steady_clock::now();
            std::vector<CapCut> cuts;
            const auto samples = stroke_samples(stroke, b, &cuts);
            BezPath hulls;
            stroke_hulls(b, samples, hulls);
            profile_trace(fmt::format("morceaux ({} éléments)", hulls.elements.size()), started);
            started = std::chrono::steady_clock::now();
            sil = detail::silhouette_with(hulls, allow_optimised_fit, cuts, step, thin, facility);
            profile_trace(fmt::format("silhouette ({} contours, {} nœuds)", sil.size(), node_total(sil)), started);
            if (cached) {
                if (SILHOUETTE_CACHE.size() > CACHE_LIMIT) SILHOUETTE_CACHE.clear();
                SILHOUETTE_CACHE[key] = sil;
            }
        }
        for (auto& c : sil) inked.push_back(std::move(c));
        ++strokes;
    }
    if (inked.empty()) return result;
    for (auto& c : inked) result.contours.push_back(std::move(c));
    const edit::BooleanFacility none;
    const edit::BooleanFacility& f = facility ? *facility : none;
    if (kept_closed || strokes >= 2) {
        const auto started = std::chrono::steady_clock::now();
        edit::remove_overlap(result, f);
        profile_trace(fmt::format("fusion de {} silhouettes ({} nœuds)", strokes, node_total(result.contours)), started);
    }
    if (layer.ink->melt > 0.0) {
        const auto started = std::chrono::steady_clock::now();
        const double d = detail::nmax(layer.ink->melt * layer.ink->max * 0.5, 1.0);
        // A closing: out, united, back in, united. Any step that fails leaves the outline
        // as it was before the melt, never half-grown.
        model::Layer melted = result;
        const bool ok = edit::offset(melted, {}, edit::OffsetMode::Outward, true, d, d, f) &&
                        edit::remove_overlap(melted, f) &&
                        edit::offset(melted, {}, edit::OffsetMode::Inward, true, d, d, f) &&
                        edit::remove_overlap(melted, f);
        if (ok) result = std::move(melted);
        profile_trace(fmt::format("fusion des jonctions (rayon {:.0f})", d), started);
    }
    return result;
}

}  // namespace

model::Layer ink_layer(const model::Layer& layer, bool allow_optimised_fit) {
    return ink_layer_with(layer, allow_optimised_fit, nullptr);
}

model::Layer ink_layer(const model::Layer& layer, bool allow_optimised_fit, const edit::BooleanFacility& facility) {
    return ink_layer_with(layer, allow_optimised_fit, &facility);
}

}  // namespace quillery::brush
