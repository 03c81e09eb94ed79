// Glyph variations: per glyph, the deltas of its points for each region of the masters' model,
// with the points the shaping engine can infer left out, packed in one table.
#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "core/compile/builder.h"
#include "core/lang/lang.h"
#include "core/model/layer.h"

namespace quillery::compile::detail {

namespace {

// Packed deltas: runs of zeros, of bytes and of words.
void pack_deltas(Writer& w, const std::vector<int>& d) {
    for (std::size_t i = 0; i < d.size();) {
        std::size_t run = 0;
        if (d[i] == 0) {
            while (i + run < d.size() && d[i + run] == 0 && run < 64) ++run;
            w.u8(0x80 | static_cast<unsigned>(run - 1));
        } else if (d[i] >= -128 && d[i] <= 127) {
            // A single zero inside a byte run costs less than a run of its own.
            while (i + run < d.size() && run < 64 && d[i + run] >= -128 && d[i + run] <= 127 &&
                   !(d[i + run] == 0 && i + run + 1 < d.size() && d[i + run + 1] == 0))
                ++run;
            w.u8(static_cast<unsigned>(run - 1));
            for (std::size_t k = 0; k < run; ++k) w.u8(static_cast<std::uint8_t>(static_cast<std::int8_t>(d[i + k])));
        } else {
            while (i + run < d.size() && run < 64 && (d[i + run] < -128 || d[i + run] > 127)) ++run;
            w.u8(0x40 | static_cast<unsigned>(run - 1));
            for (std::size_t k = 0; k < run; ++k) w.i16(d[i + k]);
        }
        i += run;
    }
}

// Packed point numbers: the count, then runs of increments from one point number to the next.
void pack_points(Writer& w, const std::vector<std::size_t>& pts) {
    if (pts.size() < 128) w.u8(static_cast<unsigned>(pts.size()));
    else w.u16(0x8000u | static_cast<unsigned>(pts.size()));
    std::size_t last = 0;
    for (std::size_t i = 0; i < pts.size();) {
        std::size_t run = 0;
        bool words = false;
        std::size_t prev = last;
        while (i + run < pts.size() && run < 128) {
            const std::size_t step = pts[i + run] - prev;
            const bool wide = step > 255;
            if (run > 0 && wide != words) break;
            if (run == 0) words = wide;
            prev = pts[i + run];
            ++run;
        }
        w.u8((words ? 0x80u : 0u) | static_cast<unsigned>(run - 1));
        for (std::size_t k = 0; k < run; ++k) {
            const std::size_t step = pts[i + k] - last;
            words ? w.u16(static_cast<unsigned>(step)) : w.u8(static_cast<unsigned>(step));
            last = pts[i + k];
        }
        i += run;
    }
}


// Inferred deltas: within one contour, a point whose delta the shaping engine can interpolate
// from its kept neighbours (within half a unit) need not be written. Which points to keep is
// the cheapest chain of kept points around the contour that leaves every point between two of
// them inferable, found by dynamic programming with the contour's first point kept.
namespace iup {

using P = std::array<double, 2>;

// The deltas of the points strictly between kept points a and b (positions in `order`) as the
// shaping engine interpolates them, compared with the wanted ones.
bool inferable(const std::vector<P>& coords, const std::vector<P>& deltas, const std::vector<std::size_t>& order,
               std::size_t a, std::size_t b, double tolerance) {
    const std::size_t ia = order[a], ib = order[b];
    for (std::size_t k = a + 1; k < b; ++k) {
        const std::size_t ip = order[k];
        for (int j = 0; j < 2; ++j) {
            double x1 = coords[ia][j], x2 = coords[ib][j], d1 = deltas[ia][j], d2 = deltas[ib][j];
            const double x = coords[ip][j];
            double d;
            if (x1 == x2) {
                d = d1 == d2 ? d1 : 0.0;
            } else {
                if (x1 > x2) std::swap(x1, x2), std::swap(d1, d2);
                d = x <= x1 ? d1 : x >= x2 ? d2 : d1 + (x - x1) * (d2 - d1) / (x2 - x1);
            }
            if (std::abs(d - deltas[ip][j]) > tolerance) return false;
        }
    }
    return true;
}

// Marks in `kept` the points of one contour [first, first + n) that must be written.
void contour(const std::vector<P>& coords, const std::vector<P>& deltas, std::size_t first, std::size_t n, double tolerance,
             std::vector<bool>& kept) {
    bool all_small = true, all_same = true;
    for (std::size_t i = first; i < first + n; ++i) {
        if (std::hypot(deltas[i][0], deltas[i][1]) > tolerance) all_small = false;
        if (deltas[i] != deltas[first]) all_same = false;
    }
    if (all_small) return;
    if (all_same) {
        kept[first] = true;
        return;
    }
    // Positions 0 … n, position n being the first point again.
    std::vector<std::size_t> order(n + 1);
    for (std::size_t k = 0; k <= n; ++k) order[k] = first + k % n;
    std::vector<std::size_t> cost(n + 1, 0), chain(n + 1, 0);
    for (std::size_t i = 1; i <= n; ++i) {
        cost[i] = cost[i - 1] + 1;
        chain[i] = i - 1;
        for (std::size_t j = i - 1; j-- > 0;)
            if (cost[j] + 1 < cost[i] && inferable(coords, deltas, order, j, i, tolerance)) {
                cost[i] = cost[j] + 1;
                chain[i] = j;
            }
    }
    for (std::size_t i = n; i > 0; i = chain[i]) kept[order[i]] = true;
    kept[first] = true;
}

}  // namespace iup

// A glyph's numbers in one source, as its variations read them: the points of its contours
// rounded as glyf rounds them (halves upwards), the offsets of its components, then the four phantom points. None when the glyph
// is not drawn alike in the default source.
std::optional<std::vector<double>> variation_values(const TtGlyph& g, const TtGlyph& base, double advance) {
    std::vector<double> v;
    if (g.components.size() != base.components.size() || g.contours.size() != base.contours.size()) return std::nullopt;
    for (std::size_t c = 0; c < g.contours.size(); ++c) {
        if (g.contours[c].points.size() != base.contours[c].points.size() || g.contours[c].on != base.contours[c].on)
            return std::nullopt;
        for (const auto& p : g.contours[c].points) {
            v.push_back(static_cast<double>(font_round(p.x)));
            v.push_back(static_cast<double>(font_round(p.y)));
        }
    }
    for (std::size_t c = 0; c < g.components.size(); ++c) {
        if (g.components[c].base != base.components[c].base) return std::nullopt;
        v.push_back(static_cast<double>(font_round(g.components[c].xform.e)));
        v.push_back(static_cast<double>(font_round(g.components[c].xform.f)));
    }
    for (double x : {0.0, 0.0, advance, 0.0, 0.0, 0.0, 0.0, 0.0}) v.push_back(x);
    return v;
}

// A glyph's numbers in one master that its tables cannot hold: coordinates and offsets of
// 16 bits, an advance width of 16 bits without sign. The values are the source's, before
// rounding, so that the message shows what the designer drew.
void check_master_values(const TtGlyph& g, const std::string& master) {
    auto check = [&](double v) {
        const auto r = font_round(v);
        if (r < -32768 || r > 32767) throw master_value_fault(Error::Kind::value_out_of_range, "gvar", g.name, master, v);
    };
    for (const auto& c : g.contours)
        for (const auto& p : c.points) check(p.x), check(p.y);
    for (const auto& c : g.components) check(c.xform.e), check(c.xform.f);
    checked_advance(g.width, g.name, "gvar", master);
}

// The points of a tuple to write. The points of a simple glyph's contours are inferred where
// they can be; the points of a composite are never inferred: an unwritten one does not move.
void choose_points(Tuple& t, const TtGlyph& base, const std::vector<double>& origin) {
    const std::size_t points = t.x.size();
    t.kept.assign(points, false);
    if (base.components.empty()) {
        std::vector<iup::P> coords(points), ds(points);
        for (std::size_t p = 0; p < points; ++p) {
            coords[p] = {origin[2 * p], origin[2 * p + 1]};
            ds[p] = {static_cast<double>(t.x[p]), static_cast<double>(t.y[p])};
        }
        std::size_t first = 0;
        for (const auto& c : base.contours) {
            iup::contour(coords, ds, first, c.points.size(), 0.5, t.kept);
            first += c.points.size();
        }
        for (std::size_t p = first; p < points; ++p) t.kept[p] = t.x[p] != 0 || t.y[p] != 0;
    } else {
        for (std::size_t p = 0; p < points; ++p) t.kept[p] = t.x[p] != 0 || t.y[p] != 0;
    }
    if (std::all_of(t.kept.begin(), t.kept.end(), [](bool k) { return k; })) t.kept.clear();
}

// The peaks shared by the glyphs' tuples, at most 4,095 of them.
struct SharedPeaks {
    std::map<std::vector<unsigned>, unsigned> index;
    std::vector<std::vector<unsigned>> list;
};

std::vector<unsigned> f2dot14_all(const std::vector<double>& v) {
    std::vector<unsigned> out;
    for (double x : v) out.push_back(f2dot14_of(x));
    return out;
}

// One tuple's header: its data size, its flags, its peak when not shared and its bounds when
// the region is an intermediate one.
void tuple_header(Writer& headers, const VarBuild& vb, const Tuple& t, const SharedPeaks& shared, std::size_t data_size,
                  bool private_points) {
    auto peak = f2dot14_all(vb.peak_of(t.region));
    unsigned index = 0;
    bool embedded = false;
    if (auto it = shared.index.find(peak); it != shared.index.end()) index = it->second;
    else embedded = true;
    // An intermediate region unless every axis spans from zero to its peak.
    bool intermediate = false;
    for (const auto& a : vb.axes) {
        auto it = t.region.find(a.axis.tag);
        if (it == t.region.end()) continue;
        const auto& tr = it->second;
        if (f2dot14_of(tr.lower) != f2dot14_of(std::min(tr.peak, 0.0)) || f2dot14_of(tr.upper) != f2dot14_of(std::max(tr.peak, 0.0)))
            intermediate = true;
    }
    headers.u16(static_cast<unsigned>(data_size));
    headers.u16((embedded ? 0x8000u : 0u) | (intermediate ? 0x4000u : 0u) | (private_points ? 0x2000u : 0u) | index);
    if (embedded)
        for (auto v : peak) headers.u16(v);
    if (intermediate) {
        for (const auto& a : vb.axes) {
            auto it = t.region.find(a.axis.tag);
            headers.u16(it != t.region.end() ? f2dot14_of(it->second.lower) : 0);
        }
        for (const auto& a : vb.axes) {
            auto it = t.region.find(a.axis.tag);
            headers.u16(it != t.region.end() ? f2dot14_of(it->second.upper) : 0);
        }
    }
}

// One glyph's variation data. Each tuple takes the smaller of its inferred-delta form (its own
// point numbers) and the form with every point; the every-point form is shared when two tuples
// use it.
Bytes glyph_variation_data(const VarBuild& vb, const std::vector<Tuple>& list, const SharedPeaks& shared) {
    std::vector<Bytes> every(list.size()), inferred(list.size());
    std::size_t every_count = 0;
    for (std::size_t k = 0; k < list.size(); ++k) {
        const Tuple& t = list[k];
        Writer a;
        pack_deltas(a, t.x);
        pack_deltas(a, t.y);
        every[k] = std::move(a.o);
        if (!t.kept.empty()) {
            std::vector<std::size_t> pts;
            std::vector<int> xs, ys;
            for (std::size_t p = 0; p < t.kept.size(); ++p)
                if (t.kept[p]) pts.push_back(p), xs.push_back(t.x[p]), ys.push_back(t.y[p]);
            Writer b;
            pack_points(b, pts);
            pack_deltas(b, xs);
            pack_deltas(b, ys);
            if (b.o.size() < every[k].size() + 1) inferred[k] = std::move(b.o);
        }
        if (inferred[k].empty()) ++every_count;
    }
    const bool shared_points = every_count >= 2;
    Writer headers, body;
    if (shared_points) body.u8(0);  // all points
    for (std::size_t k = 0; k < list.size(); ++k) {
        Writer d;
        const bool private_points = !inferred[k].empty() || !shared_points;
        if (!inferred[k].empty()) {
            d.bytes(inferred[k]);
        } else {
            if (!shared_points) d.u8(0);
            d.bytes(every[k]);
        }
        tuple_header(headers, vb, list[k], shared, d.o.size(), private_points);
        body.bytes(d.o);
    }
    Writer g;
    g.u16((shared_points ? 0x8000u : 0u) | static_cast<unsigned>(list.size()));
    g.u16(static_cast<unsigned>(4 + headers.o.size()));
    g.bytes(headers.o);
    g.bytes(body.o);
    return std::move(g.o);
}

}  // namespace

// Deltas in model order, each computed from the rounded deltas before it, so that the font
// reproduces every master's integer coordinates exactly.
std::vector<std::vector<int>> rounded_deltas(const interp::Model& model, const std::vector<std::vector<double>>& values) {
    const std::size_t len = values.front().size();
    std::vector<std::vector<int>> out;
    for (std::size_t k = 0; k < model.order.size(); ++k) {
        std::vector<double> d = values[model.order[k]];
        for (const auto& [j, w] : model.weights[k])
            for (std::size_t i = 0; i < len; ++i) d[i] -= w * out[j][i];
        std::vector<int> r(len);
        for (std::size_t i = 0; i < len; ++i) r[i] = static_cast<int>(font_round(d[i]));
        out.push_back(std::move(r));
    }
    return out;
}

const interp::Model& VarBuild::Models::of(const std::vector<bool>& mask, const std::vector<interp::NormLocation>& locations,
                                          const std::vector<std::string>& axis_order) {
    const std::lock_guard lock(mutex_);
    auto it = models_.find(mask);
    if (it == models_.end()) it = models_.emplace(mask, interp::Model::make(locations, axis_order)).first;
    return it->second;
}

void VarBuild::glyph_variations(std::size_t gi, const std::vector<int>& default_advances, Models& models) {
    const TtGlyph& base = drawn[default_source][gi];
    std::vector<bool> mask(sources.size(), false);
    std::size_t default_pos = 0;
    std::vector<interp::NormLocation> locations;
    std::vector<std::vector<double>> values;
    std::vector<std::size_t> source_of;  // per list of values, its source
    for (std::size_t s = 0; s < sources.size(); ++s) {
        if (!present[s][gi]) continue;
        const double advance = s == default_source ? default_advances[gi] : static_cast<double>(font_round(drawn[s][gi].width));
        auto v = variation_values(drawn[s][gi], base, advance);
        if (!v) {
            if (!sources[s].sparse)
                throw fault(Error::Kind::not_interpolable,
                                        base.name);
            continue;
        }
        if (s != default_source) check_master_values(drawn[s][gi], sources[s].name);
        mask[s] = true;
        if (s == default_source) default_pos = values.size();
        source_of.push_back(s);
        locations.push_back(sources[s].location);
        values.push_back(std::move(*v));
    }
    if (values.size() < 2) return;
    std::vector<std::string> axis_order;
    for (const auto& a : axes) axis_order.push_back(a.axis.tag);
    const interp::Model& model = models.of(mask, locations, axis_order);
    auto deltas = rounded_deltas(model, values);
    const std::size_t points = values.front().size() / 2;
    for (std::size_t k = 0; k < deltas.size(); ++k) {
        if (model.regions[k].empty()) continue;  // the default
        for (int d : deltas[k])
            if (d < -32768 || d > 32767)
                throw master_value_fault(Error::Kind::delta_out_of_range, "gvar", base.name, sources[source_of[model.order[k]]].name, d);
        Tuple t;
        t.region = model.regions[k];
        bool any = false;
        for (std::size_t p = 0; p < points; ++p) {
            t.x.push_back(deltas[k][2 * p]);
            t.y.push_back(deltas[k][2 * p + 1]);
            any = any || t.x.back() || t.y.back();
        }
        const int advance_delta = t.x[points - 3];
        if (advance_delta) advance_deltas[gi].emplace_back(t.region, advance_delta);
        if (!any) continue;
        choose_points(t, base, values[default_pos]);
        tuples[gi].push_back(std::move(t));
    }
}

std::vector<double> VarBuild::peak_of(const interp::Region& r) const {
    std::vector<double> out;
    for (const auto& a : axes) {
        auto it = r.find(a.axis.tag);
        out.push_back(it != r.end() ? it->second.peak : 0.0);
    }
    return out;
}

Bytes VarBuild::gvar() const {
    const std::size_t n = order.size();
    // Every peak is shared: the glyphs of a family use a handful of regions.
    SharedPeaks shared;
    for (const auto& list : tuples)
        for (const auto& t : list) {
            auto key = f2dot14_all(peak_of(t.region));
            if (shared.index.size() < 4095 && shared.index.emplace(key, static_cast<unsigned>(shared.list.size())).second)
                shared.list.push_back(key);
        }
    std::vector<Bytes> datas(n);
    parallel_for(n, [&](std::size_t gi) {
        if (!tuples[gi].empty()) datas[gi] = glyph_variation_data(*this, tuples[gi], shared);
    });
    Writer w;
    const std::size_t header = 20;
    const std::size_t shared_size = shared.list.size() * axes.size() * 2;
    w.u16(1), w.u16(0);
    w.u16(static_cast<unsigned>(axes.size()));
    w.u16(static_cast<unsigned>(shared.list.size()));
    const std::size_t shared_at_offset = w.o.size();
    w.u32(0);  // set below, once the offsets' width is known
    w.u16(static_cast<unsigned>(n));
    std::size_t total = 0;
    for (const auto& d : datas) total += d.size() + d.size() % 2;
    const bool long_offsets = total / 2 > 0xFFFF;
    w.u16(long_offsets ? 1 : 0);
    std::size_t data_at = header + (long_offsets ? 4 : 2) * (n + 1) + shared_size;
    data_at += data_at % 2;
    w.u32(static_cast<std::uint32_t>(data_at));
    std::uint32_t off = 0;
    for (std::size_t gi = 0; gi <= n; ++gi) {
        long_offsets ? w.u32(off) : w.u16(off / 2);
        if (gi < n) off += static_cast<std::uint32_t>(datas[gi].size() + datas[gi].size() % 2);
    }
    w.set_u32(shared_at_offset, static_cast<std::uint32_t>(w.o.size()));
    for (const auto& peak : shared.list)
        for (auto v : peak) w.u16(v);
    w.pad(2);
    for (auto& d : datas) {
        w.bytes(d);
        w.pad(2);
    }
    return std::move(w.o);
}

}  // namespace quillery::compile::detail
