// The glyph table and its index: simple glyphs with their points packed, composites after
// their bases, and the checks that the 16-bit fields hold what the sources draw.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <unordered_map>

#include "core/compile/builder.h"
#include "core/lang/lang.h"
#include "core/model/layer.h"

namespace quillery::compile::detail {

namespace {

struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty = true;
    void add(double x, double y) {
        if (empty) {
            x0 = x1 = x;
            y0 = y1 = y;
            empty = false;
            return;
        }
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
};

// Coordinates and offsets round halves upwards, as fontTools rounds them (the variations
// read them so too).
int to_i16(double v, const std::string& glyph) {
    auto r = font_round(v);
    if (r < -32768 || r > 32767)
        throw fault(Error::Kind::value_out_of_range, glyph);
    return static_cast<int>(r);
}

void encode_simple(const TtGlyph& g, Encoded& e) {
    if (g.contours.empty()) return;
    std::vector<int> xs, ys;
    std::vector<std::uint8_t> flags;
    Writer w;
    w.i16(static_cast<int>(g.contours.size()));
    std::size_t header = w.o.size();
    w.i16(0), w.i16(0), w.i16(0), w.i16(0);
    std::size_t end = 0;
    for (const auto& c : g.contours) {
        end += c.points.size();
        if (end - 1 > 0xFFFF) throw fault(Error::Kind::too_many_points, g.name);
        w.u16(static_cast<unsigned>(end - 1));
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            xs.push_back(to_i16(c.points[i].x, g.name));
            ys.push_back(to_i16(c.points[i].y, g.name));
            flags.push_back(c.on[i] ? 1 : 0);
        }
    }
    e.contours = g.contours.size();
    e.points = xs.size();
    w.u16(0);  // no instructions
    Writer xw, yw;
    int px = 0, py = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        int dx = xs[i] - px, dy = ys[i] - py;
        if (dx < -32768 || dx > 32767 || dy < -32768 || dy > 32767)
            throw fault(Error::Kind::value_out_of_range, g.name);
        px = xs[i];
        py = ys[i];
        std::uint8_t f = flags[i];
        if (dx == 0) {
            f |= 0x10;
        } else if (dx >= -255 && dx <= 255) {
            f |= 0x02;
            if (dx > 0) f |= 0x10;
            xw.u8(static_cast<unsigned>(std::abs(dx)));
        } else {
            xw.i16(dx);
        }
        if (dy == 0) {
            f |= 0x20;
        } else if (dy >= -255 && dy <= 255) {
            f |= 0x04;
            if (dy > 0) f |= 0x20;
            yw.u8(static_cast<unsigned>(std::abs(dy)));
        } else {
            yw.i16(dy);
        }
        flags[i] = f;
        e.flat.emplace_back(xs[i], ys[i]);
    }
    for (std::size_t i = 0; i < flags.size();) {
        std::size_t run = 1;
        while (i + run < flags.size() && flags[i + run] == flags[i] && run < 256) ++run;
        if (run > 1) {
            w.u8(flags[i] | 0x08);
            w.u8(static_cast<unsigned>(run - 1));
        } else {
            w.u8(flags[i]);
        }
        i += run;
    }
    w.bytes(xw.o);
    w.bytes(yw.o);
    int x0 = *std::min_element(xs.begin(), xs.end()), x1 = *std::max_element(xs.begin(), xs.end());
    int y0 = *std::min_element(ys.begin(), ys.end()), y1 = *std::max_element(ys.begin(), ys.end());
    w.set_u16(header, static_cast<std::uint16_t>(x0));
    w.set_u16(header + 2, static_cast<std::uint16_t>(y0));
    w.set_u16(header + 4, static_cast<std::uint16_t>(x1));
    w.set_u16(header + 6, static_cast<std::uint16_t>(y1));
    e.box = {x0, y0, x1, y1, false};
    e.data = std::move(w.o);
}

void encode_composite(const TtGlyph& g, const std::vector<Encoded>& done, const std::vector<int>& base_ids,
                      int advance, const std::vector<int>& advances, Encoded& e) {
    Writer w;
    w.i16(-1);
    std::size_t header = w.o.size();
    w.i16(0), w.i16(0), w.i16(0), w.i16(0);
    bool metrics_given = false;
    Box box;
    std::size_t points = 0;
    for (int id : base_ids) points += done[static_cast<std::size_t>(id)].points;
    if (points > MAX_DRAWN_POINTS) throw too_many_points(g.name);
    for (std::size_t i = 0; i < g.components.size(); ++i) {
        const auto& c = g.components[i];
        const Encoded& base = done[static_cast<std::size_t>(base_ids[i])];
        int dx = to_i16(c.xform.e, g.name), dy = to_i16(c.xform.f, g.name);
        unsigned flags = 0x0002 | 0x0004;  // offsets are x/y values, rounded to the grid
        bool words = dx < -128 || dx > 127 || dy < -128 || dy > 127;
        if (words) flags |= 0x0001;
        const auto& t = c.xform;
        bool scaled = !(t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1);
        if (scaled) {
            if (t.b != 0 || t.c != 0) flags |= 0x0080;
            else if (t.a != t.d) flags |= 0x0040;
            else flags |= 0x0008;
        }
        if (i + 1 < g.components.size()) flags |= 0x0020;
        // The first unscaled component as wide as the glyph lends its metrics, as hinting wants.
        if (!metrics_given && !scaled && dx == 0 && advances[static_cast<std::size_t>(base_ids[i])] == advance) {
            flags |= 0x0200;
            metrics_given = true;
        }
        w.u16(flags);
        w.u16(static_cast<unsigned>(base_ids[i]));
        if (words) {
            w.i16(dx);
            w.i16(dy);
        } else {
            w.u8(static_cast<std::uint8_t>(static_cast<std::int8_t>(dx)));
            w.u8(static_cast<std::uint8_t>(static_cast<std::int8_t>(dy)));
        }
        if (flags & 0x0080) {
            w.u16(f2dot14(t.a)), w.u16(f2dot14(t.b)), w.u16(f2dot14(t.c)), w.u16(f2dot14(t.d));
        } else if (flags & 0x0040) {
            w.u16(f2dot14(t.a)), w.u16(f2dot14(t.d));
        } else if (flags & 0x0008) {
            w.u16(f2dot14(t.a));
        }
        for (auto [x, y] : base.flat) {
            double tx = t.a * x + t.c * y + dx, ty = t.b * x + t.d * y + dy;
            e.flat.emplace_back(tx, ty);
            box.add(tx, ty);
        }
        e.contours += base.contours;
        e.points += base.points;
        e.depth = std::max(e.depth, base.depth + 1);
    }
    e.components = g.components.size();
    if (!box.empty) {
        e.box = {to_i16(box.x0, g.name), to_i16(box.y0, g.name), to_i16(box.x1, g.name), to_i16(box.y1, g.name), false};
        w.set_u16(header, static_cast<std::uint16_t>(e.box.x0));
        w.set_u16(header + 2, static_cast<std::uint16_t>(e.box.y0));
        w.set_u16(header + 4, static_cast<std::uint16_t>(e.box.x1));
        w.set_u16(header + 6, static_cast<std::uint16_t>(e.box.y1));
    }
    e.data = std::move(w.o);
}

}  // namespace

void Build::glyph_table(Bytes& glyf, Bytes& loca_out, bool& long_loca) {
    const std::size_t n = glyphs.size();
    std::unordered_map<std::string_view, int> gid;
    for (std::size_t i = 0; i < n; ++i) gid.emplace(glyphs[i].name, static_cast<int>(i));
    advances.resize(n);
    for (std::size_t i = 0; i < n; ++i) advances[i] = checked_advance(glyphs[i].width, glyphs[i].name, "hmtx");
    encoded.assign(n, {});
    parallel_for(n, [&](std::size_t i) { encode_simple(glyphs[i], encoded[i]); });
    // Composites after their bases, in dependency order; a cycle never settles.
    std::vector<int> state(n, 0);  // 0 to do, 1 in progress, 2 done
    std::function<void(std::size_t, int)> visit = [&](std::size_t i, int depth) {
        if (state[i] == 2) return;
        if (state[i] == 1) throw fault(Error::Kind::components_in_cycle, glyphs[i].name);
        if (depth > MAX_COMPONENT_DEPTH) throw nested_too_deep(glyphs[i].name);
        state[i] = 1;
        std::vector<int> ids;
        for (const auto& c : glyphs[i].components) {
            int b = gid.at(c.base);
            visit(static_cast<std::size_t>(b), depth + 1);
            ids.push_back(b);
        }
        if (!glyphs[i].components.empty()) encode_composite(glyphs[i], encoded, ids, advances[i], advances, encoded[i]);
        state[i] = 2;
    };
    for (std::size_t i = 0; i < n; ++i) visit(i, 0);

    Writer w;
    std::vector<std::uint32_t> loca;
    for (auto& e : encoded) {
        loca.push_back(static_cast<std::uint32_t>(w.o.size()));
        w.bytes(e.data);
        w.pad(4);
    }
    loca.push_back(static_cast<std::uint32_t>(w.o.size()));
    // A glyph table of empty glyphs still holds one byte: sanitizers refuse an empty table.
    if (w.o.empty()) w.o.push_back(0);
    if (w.o.size() > 0xFFFFFFF0u) throw table_fault(Error::Kind::glyf_too_large, "glyf");
    long_loca = loca.back() >= 0x20000;
    Writer l;
    for (auto o : loca) long_loca ? l.u32(o) : l.u16(o / 2);
    glyf = std::move(w.o);
    loca_out = std::move(l.o);
}

}  // namespace quillery::compile::detail
