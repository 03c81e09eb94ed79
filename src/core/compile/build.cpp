// The font builder: a UFO folder to a static TrueType binary.
//
// Stages with plain data between them: the sources are read, every glyph's outline is
// converted to quadratic contours (in parallel), components are kept or decomposed, the glyph
// table is encoded, the layout tables are compiled from the feature code, and the remaining
// tables are derived from all of that before the sfnt assembly.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <unordered_map>

#include <fmt/format.h>

#include "core/cff/cff.h"
#include "core/compile/detail.h"
#include "core/fea/fea.h"
#include "core/fea/variation.h"
#include "core/interp/interp.h"
#include "core/lang/lang.h"
#include "core/threads/threads.h"

namespace quillery::compile {

using namespace detail;
using geom::Point;

namespace {

using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

constexpr double F2DOT14_MAX = 32767.0 / 16384.0;
constexpr int MAX_COMPONENT_DEPTH = 64;
// A TrueType glyph counts its points in 16 bits, once its components are placed too.
constexpr std::size_t MAX_DRAWN_POINTS = 65535;

std::string fault(std::string_view fr, std::string_view en, std::string_view glyph) {
    return std::string(lang::english() ? en : fr) + " : " + lang::quote(glyph);
}

std::string too_many_points(std::string_view glyph) {
    return fault("plus de 65 535 points une fois les composants placés", "more than 65,535 points once its components are placed",
                 glyph);
}
std::string nested_too_deep(std::string_view glyph) {
    return fault("composants imbriqués sur plus de 64 niveaux", "components nested more than 64 levels deep", glyph);
}

// ---- outlines ----

// One closed contour of path elements per master to quadratic contours that keep the start point
// first. The masters' contours have the same elements; each cubic is converted in all of them at
// once, so that the splines keep the same points and the masters stay compatible.
std::vector<QContour> quadratic_contours(const std::vector<const std::vector<model::PathEl>*>& masters, double tolerance,
                                         const std::string& glyph) {
    using K = model::PathEl::Kind;
    const std::size_t n = masters.size();
    std::vector<QContour> qs(n);
    std::vector<Point> cur(n);
    auto push = [&](std::size_t m, Point p, bool on) {
        qs[m].points.push_back(p);
        qs[m].on.push_back(on);
    };
    const auto& first = *masters.front();
    for (std::size_t e = 0; e < first.size(); ++e) {
        switch (first[e].kind) {
        case K::MoveTo:
        case K::LineTo:
            for (std::size_t m = 0; m < n; ++m) push(m, cur[m] = (*masters[m])[e].p[0], true);
            break;
        case K::QuadTo:
            for (std::size_t m = 0; m < n; ++m) {
                push(m, (*masters[m])[e].p[0], false);
                push(m, cur[m] = (*masters[m])[e].p[1], true);
            }
            break;
        case K::CubicTo: {
            std::vector<Cubic> curves;
            for (std::size_t m = 0; m < n; ++m) {
                const auto& el = (*masters[m])[e];
                curves.push_back(Cubic{cur[m], el.p[0], el.p[1], el.p[2]});
            }
            auto s = curves_to_quadratic(curves, tolerance);
            if (!s) throw SourceFault{fault("courbe impossible à convertir en quadratiques", "a curve cannot be converted to quadratics", glyph)};
            for (std::size_t m = 0; m < n; ++m) {
                const auto& pts = (*s)[m];
                for (std::size_t i = 1; i + 1 < pts.size(); ++i) push(m, pts[i], false);
                push(m, cur[m] = (*masters[m])[e].p[2], true);
            }
            break;
        }
        case K::ClosePath: break;
        }
    }
    for (auto& q : qs) {
        // The last point closes on the start point, which TrueType contours imply.
        if (q.points.size() > 1 && q.on.back()) {
            q.points.pop_back();
            q.on.pop_back();
        }
        // TrueType fills clockwise outlines: reverse, keeping the start point first.
        std::reverse(q.points.begin() + 1, q.points.end());
        std::vector<bool> on(q.on.size());
        on[0] = q.on[0];
        for (std::size_t i = 1; i < q.on.size(); ++i) on[i] = q.on[q.on.size() - i];
        q.on = std::move(on);
    }
    return qs;
}

QContour quadratic_contour(const std::vector<model::PathEl>& els, double tolerance, const std::string& glyph) {
    return quadratic_contours({&els}, tolerance, glyph).front();
}

std::vector<QContour> glyph_contours(const ufo::UfoGlyph& g, double tolerance) {
    std::vector<QContour> out;
    for (const auto& c : g.contours) {
        for (const auto& p : c.points)
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                throw SourceFault{fault("coordonnée non finie dans le glyphe", "a coordinate is not finite in the glyph", g.name)};
        auto els = ufo::contour_elements(c);
        if (!els) throw SourceFault{fault("contour illisible dans le glyphe", "unreadable contour in the glyph", g.name)};
        if (els->empty() || els->back().kind != model::PathEl::Kind::ClosePath) continue;  // open: not filled
        out.push_back(quadratic_contour(*els, tolerance, g.name));
    }
    return out;
}

// One glyph in several sources (null where a source lacks it), converted together so that the
// quadratic splines match point for point. A source whose elements differ from the first
// present one's is converted alone: it will not take part in the glyph's variations.
std::vector<std::vector<QContour>> glyph_contours_joint(const std::vector<const ufo::UfoGlyph*>& sources, double tolerance) {
    std::vector<std::vector<QContour>> out(sources.size());
    std::vector<std::vector<std::vector<model::PathEl>>> elements(sources.size());
    for (std::size_t s = 0; s < sources.size(); ++s) {
        const ufo::UfoGlyph* g = sources[s];
        if (!g) continue;
        for (const auto& c : g->contours) {
            for (const auto& p : c.points)
                if (!std::isfinite(p.x) || !std::isfinite(p.y))
                    throw SourceFault{fault("coordonnée non finie dans le glyphe", "a coordinate is not finite in the glyph", g->name)};
            auto els = ufo::contour_elements(c);
            if (!els) throw SourceFault{fault("contour illisible dans le glyphe", "unreadable contour in the glyph", g->name)};
            if (els->empty() || els->back().kind != model::PathEl::Kind::ClosePath) continue;  // open: not filled
            elements[s].push_back(std::move(*els));
        }
    }
    auto same_shape = [](const std::vector<std::vector<model::PathEl>>& a, const std::vector<std::vector<model::PathEl>>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t c = 0; c < a.size(); ++c) {
            if (a[c].size() != b[c].size()) return false;
            for (std::size_t e = 0; e < a[c].size(); ++e)
                if (a[c][e].kind != b[c][e].kind) return false;
        }
        return true;
    };
    std::optional<std::size_t> lead;
    std::vector<std::size_t> together, alone;
    for (std::size_t s = 0; s < sources.size(); ++s) {
        if (!sources[s]) continue;
        if (!lead) lead = s;
        (same_shape(elements[*lead], elements[s]) ? together : alone).push_back(s);
    }
    if (!lead) return out;
    const std::string& name = sources[*lead]->name;
    for (std::size_t c = 0; c < elements[*lead].size(); ++c) {
        std::vector<const std::vector<model::PathEl>*> masters;
        for (std::size_t s : together) masters.push_back(&elements[s][c]);
        auto qs = quadratic_contours(masters, tolerance, name);
        for (std::size_t k = 0; k < together.size(); ++k) out[together[k]].push_back(std::move(qs[k]));
    }
    for (std::size_t s : alone)
        for (const auto& els : elements[s]) out[s].push_back(quadratic_contour(els, tolerance, name));
    return out;
}

// Runs `work(i)` for i in [0, n) on a few threads, sixteen glyphs at a time.
void parallel_for(std::size_t n, const std::function<void(std::size_t)>& work) {
    threads::parallel_for(n, work, {.per_thread = 64, .chunk = 16});
}

QContour transformed(const QContour& c, const geom::Affine& t) {
    QContour out = c;
    for (auto& p : out.points) p = t.apply(p);
    return out;
}

bool f2dot14_overflow(const geom::Affine& t) {
    for (double v : {t.a, t.b, t.c, t.d})
        if (!(v >= -2.0 && v <= F2DOT14_MAX)) return true;
    return false;
}

// ---- the glyph table ----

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

struct IntBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty = true;
};

struct Encoded {
    Bytes data;
    IntBox box;
    // Flattened through components: the points and contours of the whole drawing.
    std::vector<std::pair<double, double>> flat;
    std::size_t contours = 0;
    std::size_t points = 0;
    int depth = 0;  // component nesting, 0 for a simple glyph
    std::size_t components = 0;
};

int to_i16(double v, const std::string& glyph) {
    auto r = round_half_away(v);
    if (r < -32768 || r > 32767)
        throw SourceFault{fault("valeur hors des 16 bits dans le glyphe", "a value does not fit in 16 bits in the glyph", glyph)};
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
        if (end - 1 > 0xFFFF) throw SourceFault{fault("trop de points dans le glyphe", "too many points in the glyph", g.name)};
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
            throw SourceFault{fault("valeur hors des 16 bits dans le glyphe", "a value does not fit in 16 bits in the glyph", g.name)};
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

unsigned f2dot14(double v) { return static_cast<std::uint16_t>(static_cast<std::int16_t>(round_half_away(v * 16384.0))); }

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
    if (points > MAX_DRAWN_POINTS) throw SourceFault{too_many_points(g.name)};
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

// ---- text ----

std::vector<char32_t> code_points(std::string_view s) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        char32_t c = 0xFFFD;
        std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = true;
        for (std::size_t k = 1; k < n; ++k) {
            auto cb = static_cast<unsigned char>(s[i + k]);
            if ((cb & 0xC0) != 0x80) ok = false;
            c = (c << 6) | (cb & 0x3F);
        }
        out.push_back(ok && c <= 0x10FFFF ? c : 0xFFFD);
        i += ok ? n : 1;
    }
    return out;
}

Bytes utf16be(std::string_view s) {
    Writer w;
    for (char32_t c : code_points(s)) {
        if (c >= 0x10000) {
            c -= 0x10000;
            w.u16(0xD800 + (c >> 10));
            w.u16(0xDC00 + (c & 0x3FF));
        } else {
            w.u16(c);
        }
    }
    return w.o;
}

Bytes mac_roman(std::string_view s) {
    Bytes out;
    for (char32_t c : code_points(s)) out.push_back(c < 0x80 ? static_cast<std::uint8_t>(c) : '?');
    return out;
}

// ---- tables ----

struct NameKey {
    unsigned platform, encoding, language, id;
    auto operator<=>(const NameKey&) const = default;
};

Bytes name_table(const std::map<NameKey, std::string>& names) {
    Writer w, strings;
    w.u16(0);
    w.u16(static_cast<unsigned>(names.size()));
    w.u16(static_cast<unsigned>(6 + 12 * names.size()));
    std::map<Bytes, std::size_t> shared;
    for (const auto& [k, text] : names) {
        Bytes b = k.platform == 1 ? mac_roman(text) : utf16be(text);
        if (b.size() > 0xFFFF)
            throw SourceFault{fmt::format(fmt::runtime(lang::tr("le nom n° {} fait {} octets ; la table name en permet 65 535",
                                                                "name {} takes {} bytes; the name table allows 65,535")),
                                          k.id, b.size())};
        auto it = shared.find(b);
        std::size_t at;
        if (it != shared.end()) {
            at = it->second;
        } else {
            at = strings.o.size();
            strings.bytes(b);
            shared.emplace(b, at);
        }
        if (at > 0xFFFF) throw SourceFault{lang::tr("table name trop grande", "the name table is too large")};
        w.u16(k.platform), w.u16(k.encoding), w.u16(k.language), w.u16(k.id);
        w.u16(static_cast<unsigned>(b.size()));
        w.u16(static_cast<unsigned>(at));
    }
    w.bytes(strings.o);
    return w.o;
}

// Format 4: runs of consecutive characters on consecutive glyphs take a delta segment; short
// runs inside a block of consecutive characters share one segment with a glyph array.
Bytes cmap_format4(const std::vector<std::pair<std::uint32_t, std::uint16_t>>& map) {
    struct Seg {
        std::uint32_t start, end;
        int delta;
        std::vector<std::uint16_t> ids;  // empty: delta segment
    };
    std::vector<Seg> segs;
    std::size_t i = 0;
    while (i < map.size()) {
        std::size_t block_end = i + 1;
        while (block_end < map.size() && map[block_end].first == map[block_end - 1].first + 1) ++block_end;
        std::size_t j = i;
        while (j < block_end) {
            std::size_t run = j + 1;
            while (run < block_end && map[run].second == map[run - 1].second + 1) ++run;
            bool whole = j == i && run == block_end;
            if (run - j >= 4 || whole) {
                segs.push_back({map[j].first, map[run - 1].first, static_cast<int>(map[j].second) - static_cast<int>(map[j].first), {}});
                j = run;
                continue;
            }
            // Gather short runs until a long one starts.
            std::size_t k = run;
            while (k < block_end) {
                std::size_t r = k + 1;
                while (r < block_end && map[r].second == map[r - 1].second + 1) ++r;
                if (r - k >= 4) break;
                k = r;
            }
            Seg s{map[j].first, map[k - 1].first, 0, {}};
            for (std::size_t m = j; m < k; ++m) s.ids.push_back(map[m].second);
            segs.push_back(std::move(s));
            j = k;
        }
        i = block_end;
    }
    segs.push_back({0xFFFF, 0xFFFF, 1, {}});
    std::size_t n = segs.size();
    std::size_t array_words = 0;
    for (auto& s : segs) array_words += s.ids.size();
    std::size_t length = 16 + 8 * n + 2 * array_words;
    if (length > 0xFFFF)
        throw SourceFault{lang::tr("table cmap trop grande pour le format 4", "the cmap table is too large for format 4")};
    Writer w;
    w.u16(4);
    w.u16(static_cast<unsigned>(length));
    w.u16(0);
    w.u16(static_cast<unsigned>(2 * n));
    unsigned pow = 1, log = 0;
    while (pow * 2 <= n) pow *= 2, ++log;
    w.u16(2 * pow);
    w.u16(log);
    w.u16(static_cast<unsigned>(2 * n - 2 * pow));
    for (auto& s : segs) w.u16(s.end);
    w.u16(0);
    for (auto& s : segs) w.u16(s.start);
    for (auto& s : segs) w.u16(static_cast<unsigned>(s.delta & 0xFFFF));
    std::size_t array_at = 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (segs[k].ids.empty()) {
            w.u16(0);
            continue;
        }
        // Bytes from this idRangeOffset word to the segment's first glyph id.
        std::size_t offset = 2 * (n - k) + 2 * array_at;
        w.u16(static_cast<unsigned>(offset));
        array_at += segs[k].ids.size();
    }
    for (auto& s : segs)
        for (auto id : s.ids) w.u16(id);
    return w.o;
}

Bytes cmap_format12(const std::vector<std::pair<std::uint32_t, std::uint16_t>>& map) {
    std::vector<std::array<std::uint32_t, 3>> groups;
    for (auto [cp, gid] : map) {
        if (!groups.empty() && groups.back()[1] + 1 == cp && groups.back()[2] + (cp - groups.back()[0]) == gid) {
            groups.back()[1] = cp;
            continue;
        }
        groups.push_back({cp, cp, gid});
    }
    Writer w;
    w.u16(12);
    w.u16(0);
    w.u32(static_cast<std::uint32_t>(16 + 12 * groups.size()));
    w.u32(0);
    w.u32(static_cast<std::uint32_t>(groups.size()));
    for (auto& g : groups) w.u32(g[0]), w.u32(g[1]), w.u32(g[2]);
    return w.o;
}

Bytes cmap_table(const std::vector<std::pair<std::uint32_t, std::uint16_t>>& map) {
    std::vector<std::pair<std::uint32_t, std::uint16_t>> bmp;
    for (auto& p : map)
        if (p.first <= 0xFFFF) bmp.push_back(p);
    bool wide = bmp.size() != map.size();
    Bytes f4 = cmap_format4(bmp);
    Writer w;
    unsigned count = wide ? 4 : 2;
    w.u16(0);
    w.u16(count);
    std::uint32_t at4 = 4 + 8 * count;
    std::uint32_t at12 = at4 + static_cast<std::uint32_t>(f4.size());
    w.u16(0), w.u16(3), w.u32(at4);
    if (wide) w.u16(0), w.u16(4), w.u32(at12);
    w.u16(3), w.u16(1), w.u32(at4);
    if (wide) w.u16(3), w.u16(10), w.u32(at12);
    w.bytes(f4);
    if (wide) w.bytes(cmap_format12(map));
    return w.o;
}

std::int64_t now_1904() {
    std::int64_t unix = static_cast<std::int64_t>(std::time(nullptr));
    if (const char* e = std::getenv("SOURCE_DATE_EPOCH")) {
        char* end = nullptr;
        long long v = std::strtoll(e, &end, 10);
        if (end && *end == 0 && v >= 0) unix = v;
    }
    return unix + 2082844800;
}

std::int32_t fixed_16_16(double v) { return static_cast<std::int32_t>(round_half_away(v * 65536.0)); }

unsigned u16_of(double v) { return static_cast<unsigned>(std::clamp<std::int64_t>(round_half_away(v), 0, 0xFFFF)); }
int i16_of(double v) { return static_cast<int>(std::clamp<std::int64_t>(round_half_away(v), -32768, 32767)); }

struct Build {
    const ufo::UfoFont& ufo;
    StageTimes& times;
    FontInfo info;
    std::vector<TtGlyph> glyphs;
    std::vector<Encoded> encoded;
    std::vector<int> advances;
    std::vector<std::pair<std::uint32_t, std::uint16_t>> cmap;
    std::map<std::string, Bytes> layout;
    fea::Compiled features;

    // For the masters of a variable font: the layer to draw from instead of the default one,
    // the glyph order to keep (the default master's), the glyphs' contours converted with the
    // other masters', extra names and tables, and the step that adds the variation tables.
    const ufo::UfoLayer* source_layer = nullptr;
    const std::vector<std::string>* forced_order = nullptr;
    const std::unordered_map<std::string, std::vector<QContour>>* converted = nullptr;
    // Glyphs drawn whole: their components are scaled or turned differently in the masters,
    // which variations of offsets alone cannot express.
    const std::set<std::string, std::less<>>* decomposed = nullptr;
    bool synthesized_notdef = false;  // the default master draws no .notdef: neither does this one
    std::vector<bool> present;  // per glyph of the order: drawn by this source
    std::vector<std::pair<unsigned, std::string>> extra_names;
    std::function<void(Build&, std::vector<cff::SfntTable>&)> variation_tables;
    std::vector<fea::Axis> fea_axes;
    std::vector<KernMaster> kern_masters;
    // Feature code of the variable font's own (its substitution rules), given the glyph order.
    std::function<std::string(const std::vector<TtGlyph>&)> variable_code;

    Bytes run();
    const ufo::UfoLayer& drawn_layer() const;
    std::vector<const ufo::UfoGlyph*> glyph_order() const;
    std::vector<TtGlyph> named_glyphs(const std::vector<const ufo::UfoGlyph*>& order) const;
    void outlines(const std::vector<const ufo::UfoGlyph*>& order);
    void glyph_table(Bytes& glyf, Bytes& loca, bool& long_loca);
    std::optional<BuildError> compile_layout(const std::vector<TtGlyph>& named);
};

const ufo::UfoLayer& Build::drawn_layer() const {
    static const ufo::UfoLayer empty_layer;
    const ufo::UfoLayer* layer = source_layer ? source_layer : ufo.layers.empty() ? nullptr : &ufo.layers.front();
    return layer ? *layer : empty_layer;
}

std::vector<const ufo::UfoGlyph*> Build::glyph_order() const {
    const ufo::UfoLayer* layer = &drawn_layer();

    // Glyph order: .notdef, the source's order without the glyphs it keeps out of the binary,
    // then the glyphs the order forgets, by name.
    std::set<std::string, std::less<>> skip;
    if (const auto* s = ufo.lib.find("public.skipExportGlyphs"); s && s->is_array())
        for (const auto& item : s->items)
            if (item.is_string()) skip.insert(item.text);
    std::vector<const ufo::UfoGlyph*> order;
    std::set<std::string, std::less<>> placed{".notdef"};
    order.push_back(skip.contains(".notdef") ? nullptr : layer->find(".notdef"));
    if (forced_order) {
        placed.clear();
        order.clear();
        for (std::size_t i = 0; i < forced_order->size(); ++i) order.push_back(layer->find((*forced_order)[i]));
        if (!order.empty() && synthesized_notdef) order.front() = nullptr;
    } else if (const auto* o = ufo.lib.find("public.glyphOrder"); o && o->is_array())
        for (const auto& item : o->items) {
            if (!item.is_string() || skip.contains(item.text)) continue;
            const auto* g = layer->find(item.text);
            if (g && placed.insert(g->name).second) order.push_back(g);
        }
    if (!forced_order)
        for (const auto& g : layer->glyphs)
            if (!skip.contains(g.name) && placed.insert(g.name).second) order.push_back(&g);
    if (order.size() > 0xFFFF) throw SourceFault{lang::tr("plus de 65 535 glyphes", "more than 65,535 glyphs")};
    return order;
}

// The glyphs in binary order with their names, code points and anchors only: what the feature
// code is made and compiled from.
std::vector<TtGlyph> Build::named_glyphs(const std::vector<const ufo::UfoGlyph*>& order) const {
    std::vector<TtGlyph> out(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        TtGlyph& g = out[i];
        if (const ufo::UfoGlyph* src = order[i]) {
            g.name = src->name;
            g.unicodes = src->unicodes;
            g.anchors = src->anchors;
        } else {
            g.name = i > 0 ? (*forced_order)[i] : ".notdef";
        }
    }
    return out;
}

void Build::outlines(const std::vector<const ufo::UfoGlyph*>& order) {
    const ufo::UfoLayer* layer = &drawn_layer();
    const double tolerance = QUADRATIC_MAX_ERROR_EM * info.upm;

    // Every glyph of the layer is converted: glyphs kept out of the binary may still be drawn
    // into others as decomposed components.
    std::unordered_map<std::string_view, std::size_t> layer_index;
    for (std::size_t i = 0; i < layer->glyphs.size(); ++i) layer_index.emplace(layer->glyphs[i].name, i);
    std::vector<std::vector<QContour>> own(layer->glyphs.size());
    parallel_for(layer->glyphs.size(), [&](std::size_t i) {
        if (converted)
            if (auto it = converted->find(layer->glyphs[i].name); it != converted->end()) {
                own[i] = it->second;
                return;
            }
        own[i] = glyph_contours(layer->glyphs[i], tolerance);
    });

    std::unordered_map<std::string_view, std::size_t> gid;
    for (std::size_t i = 0; i < order.size(); ++i)
        gid.emplace(i == 0 ? std::string_view(".notdef") : forced_order ? std::string_view((*forced_order)[i]) : std::string_view(order[i]->name), i);

    // The points of each glyph's whole drawing, components placed, counted once per glyph and
    // saturated past the bound: composites that fan out (each made of copies of the one
    // before) double at every level, and must be refused, or skipped where they draw nothing,
    // without being drawn.
    constexpr std::size_t unknown = SIZE_MAX, counting = SIZE_MAX - 1;
    std::vector<std::size_t> drawn_points(layer->glyphs.size(), unknown);
    std::function<std::size_t(std::size_t, int)> count_points = [&](std::size_t i, int depth) -> std::size_t {
        std::size_t& memo = drawn_points[i];
        if (memo == counting) throw SourceFault{fault("composants en cycle", "components in a cycle", layer->glyphs[i].name)};
        if (memo != unknown) return memo;
        if (depth > MAX_COMPONENT_DEPTH) throw SourceFault{nested_too_deep(layer->glyphs[i].name)};
        memo = counting;
        std::size_t n = 0;
        for (const auto& c : own[i]) n += c.points.size();
        for (const auto& c : layer->glyphs[i].components) {
            if (n > MAX_DRAWN_POINTS) break;
            if (auto it = layer_index.find(c.base); it != layer_index.end()) n += count_points(it->second, depth + 1);
        }
        return memo = std::min(n, MAX_DRAWN_POINTS + 1);
    };
    // The points that drawing `bases` in would add.
    auto placed_points = [&](const auto& bases) {
        std::size_t n = 0;
        for (const auto& c : bases) {
            if (auto it = layer_index.find(c.base); it != layer_index.end()) n += count_points(it->second, 1);
            if (n > MAX_DRAWN_POINTS) break;
        }
        return n;
    };

    // The whole drawing of a glyph, components included, as contours; bases that draw nothing
    // are not visited.
    std::function<void(std::string_view, const geom::Affine&, int, std::vector<QContour>&)> decompose =
        [&](std::string_view base, const geom::Affine& t, int depth, std::vector<QContour>& out) {
            auto it = layer_index.find(base);
            if (it == layer_index.end()) return;
            if (depth > MAX_COMPONENT_DEPTH) throw SourceFault{nested_too_deep(base)};
            if (count_points(it->second, depth) == 0) return;
            for (const auto& c : own[it->second]) out.push_back(transformed(c, t));
            for (const auto& c : layer->glyphs[it->second].components) {
                const double* x = c.xform;
                decompose(c.base, t * geom::Affine{x[0], x[1], x[2], x[3], x[4], x[5]}, depth + 1, out);
            }
        };
    auto count_own = [](const std::vector<QContour>& contours) {
        std::size_t n = 0;
        for (const auto& c : contours) n += c.points.size();
        return n;
    };

    glyphs.resize(order.size());
    present.assign(order.size(), true);
    for (std::size_t i = 0; i < order.size(); ++i) {
        TtGlyph& g = glyphs[i];
        const ufo::UfoGlyph* src = order[i];
        if (!src && i > 0) {
            // A sparse source without this glyph.
            g.name = (*forced_order)[i];
            present[i] = false;
            continue;
        }
        if (!src) {
            // No .notdef in the sources: a box with a counter, half an em wide.
            g.name = ".notdef";
            double width = static_cast<double>(round_half_away(info.upm * 0.5));
            double stroke = static_cast<double>(round_half_away(info.upm * 0.05));
            double asc = static_cast<double>(round_half_away(info.ascender));
            double desc = static_cast<double>(round_half_away(info.descender));
            g.width = width;
            // Outer clockwise, counter anticlockwise (TrueType directions).
            g.contours.push_back({{{stroke, desc}, {stroke, asc}, {width - stroke, asc}, {width - stroke, desc}}, {true, true, true, true}});
            g.contours.push_back({{{2 * stroke, desc + stroke}, {width - 2 * stroke, desc + stroke}, {width - 2 * stroke, asc - stroke}, {2 * stroke, asc - stroke}},
                                  {true, true, true, true}});
            continue;
        }
        g.name = src->name;
        g.width = src->width;
        g.unicodes = src->unicodes;
        g.anchors = src->anchors;
        g.contours = own[layer_index.at(src->name)];
        std::vector<ComponentRef> kept;
        for (const auto& c : src->components) {
            const double* x = c.xform;
            geom::Affine t{x[0], x[1], x[2], x[3], x[4], x[5]};
            for (std::size_t k = 0; k < 6; ++k)
                if (!std::isfinite(x[k]))
                    throw SourceFault{fault("transformation non finie dans le glyphe", "a transform is not finite in the glyph", g.name)};
            auto base = layer_index.find(c.base);
            if (base == layer_index.end()) continue;  // a missing base draws nothing
            if (!gid.contains(c.base)) {
                // A base kept out of the binary is drawn in.
                if (count_own(g.contours) + count_points(base->second, 1) > MAX_DRAWN_POINTS)
                    throw SourceFault{too_many_points(g.name)};
                decompose(c.base, t, 1, g.contours);
                continue;
            }
            kept.push_back({c.base, t});
        }
        bool overflow = std::any_of(kept.begin(), kept.end(), [](const ComponentRef& c) { return f2dot14_overflow(c.xform); });
        if (decomposed && decomposed->contains(g.name)) overflow = true;
        // TrueType glyphs are either contours or components: a mixed glyph is drawn whole.
        if (!kept.empty() && (!g.contours.empty() || overflow)) {
            if (count_own(g.contours) + placed_points(kept) > MAX_DRAWN_POINTS) throw SourceFault{too_many_points(g.name)};
            for (const auto& c : kept) decompose(c.base, c.xform, 1, g.contours);
            kept.clear();
        }
        g.components = std::move(kept);
    }

    for (std::size_t i = 0; i < glyphs.size(); ++i)
        for (auto cp : glyphs[i].unicodes) {
            // U+FFFF would clash with the format 4 subtable's closing segment, and neither
            // it nor U+FFFE is a character a text can hold.
            if (cp == 0xFFFE || cp == 0xFFFF)
                throw SourceFault{fmt::format(fmt::runtime(lang::tr("U+{:04X} n’est pas un caractère et ne peut entrer dans la table cmap : {}",
                                                                    "U+{:04X} is not a character and cannot be in the cmap table: {}")),
                                              cp, lang::quote(glyphs[i].name))};
            if (cp <= 0x10FFFF) cmap.emplace_back(cp, static_cast<std::uint16_t>(i));
        }
    std::stable_sort(cmap.begin(), cmap.end(), [](auto& a, auto& b) { return a.first < b.first; });
    cmap.erase(std::unique(cmap.begin(), cmap.end(), [](auto& a, auto& b) { return a.first == b.first; }), cmap.end());
}

void Build::glyph_table(Bytes& glyf, Bytes& loca_out, bool& long_loca) {
    const std::size_t n = glyphs.size();
    std::unordered_map<std::string_view, int> gid;
    for (std::size_t i = 0; i < n; ++i) gid.emplace(glyphs[i].name, static_cast<int>(i));
    advances.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        auto w = round_half_away(glyphs[i].width);
        if (w < 0 || w > 0xFFFF)
            throw SourceFault{fault("chasse négative ou hors des 16 bits", "an advance width is negative or does not fit in 16 bits", glyphs[i].name)};
        advances[i] = static_cast<int>(w);
    }
    encoded.assign(n, {});
    parallel_for(n, [&](std::size_t i) { encode_simple(glyphs[i], encoded[i]); });
    // Composites after their bases, in dependency order; a cycle never settles.
    std::vector<int> state(n, 0);  // 0 to do, 1 in progress, 2 done
    std::function<void(std::size_t, int)> visit = [&](std::size_t i, int depth) {
        if (state[i] == 2) return;
        if (state[i] == 1) throw SourceFault{fault("composants en cycle", "components in a cycle", glyphs[i].name)};
        if (depth > MAX_COMPONENT_DEPTH) throw SourceFault{nested_too_deep(glyphs[i].name)};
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
    if (w.o.size() > 0xFFFFFFF0u) throw SourceFault{lang::tr("table glyf trop grande", "the glyf table is too large")};
    long_loca = loca.back() >= 0x20000;
    Writer l;
    for (auto o : loca) long_loca ? l.u32(o) : l.u16(o / 2);
    glyf = std::move(w.o);
    loca_out = std::move(l.o);
}

std::optional<BuildError> Build::compile_layout(const std::vector<TtGlyph>& named) {
    std::vector<std::string> names;
    names.reserve(named.size());
    for (auto& g : named) names.push_back(g.name);
    auto map = fea::GlyphMap::from_names(names);
    std::string code = ufo.features;
    std::string generated = layout_code(ufo, named, ufo.features, kern_masters);
    if (variable_code) generated += variable_code(named);
    if (!generated.empty()) {
        if (!code.empty() && code.back() != '\n') code += '\n';
        code += generated;
    }
    if (code.find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
    // The sources stand alone: an include has nothing to reach.
    auto text = std::make_shared<const std::string>(code);
    auto parsed = fea::parse(text, "features.fea", map, fea::memory_resolver("features.fea", text));
    std::vector<std::uint16_t> existing;
    for (int id : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17}) existing.push_back(static_cast<std::uint16_t>(id));
    for (const auto& [id, text] : extra_names) existing.push_back(static_cast<std::uint16_t>(id));
    if (parsed.has_errors() || !parsed.tree) {
        BuildError e{ErrorKind::feature_code, {}};
        if (!parsed.diagnostics.empty()) {
            const auto& d = parsed.diagnostics.front();
            e.text = d.file == "features.fea" ? fea::describe(d, code) : d.file + " : " + d.message;
        }
        return e;
    }
    auto compiled = fea::compile(*parsed.tree, map, existing, fea_axes);
    if (!compiled) {
        return BuildError{compiled.error().kind == fea::ErrorKind::internal ? ErrorKind::internal : ErrorKind::feature_code,
                          compiled.error().text};
    }
    features = std::move(*compiled);
    return std::nullopt;
}

Bytes Build::run() {
    auto t0 = Clock::now();
    info = read_info(ufo.info);
    const auto order = glyph_order();
    // The feature code reads only the glyphs' names, code points and anchors: the outlines are
    // converted on a thread of their own meanwhile. The feature compiler stays on the calling
    // thread, whose allocator keeps its memory warm from one build to the next. A fault of the
    // outlines comes first, as it would one stage after the other.
    Bytes glyf, loca;
    bool long_loca = false;
    std::exception_ptr outline_fault;
    std::jthread outline_thread([&, english = lang::english()] {
        lang::LanguageGuard language(english);
        try {
            outlines(order);
            glyph_table(glyf, loca, long_loca);
        } catch (...) {
            outline_fault = std::current_exception();
        }
        times.outlines = seconds_since(t0);
    });
    const auto layout_start = Clock::now();
    std::optional<BuildError> layout_error;
    std::exception_ptr layout_fault;
    try {
        layout_error = compile_layout(named_glyphs(order));
    } catch (...) {
        layout_fault = std::current_exception();
    }
    times.layout = seconds_since(layout_start);
    outline_thread.join();
    if (outline_fault) std::rethrow_exception(outline_fault);
    if (layout_fault) std::rethrow_exception(layout_fault);
    if (layout_error) throw *layout_error;

    t0 = Clock::now();
    const std::size_t n = glyphs.size();
    const auto& m = features.metrics;
    auto os2_value = [&](const char* key, double fallback) {
        auto it = m.os2.find(key);
        return it != m.os2.end() ? static_cast<double>(it->second) : fallback;
    };
    auto hhea_value = [&](const char* key, double fallback) {
        auto it = m.hhea.find(key);
        return it != m.hhea.end() ? static_cast<double>(it->second) : fallback;
    };

    // hmtx and the metrics derived from it.
    std::size_t long_metrics = n;
    while (long_metrics > 1 && advances[long_metrics - 1] == advances[long_metrics - 2]) --long_metrics;
    Writer hmtx;
    int max_advance = 0, min_lsb = 0, min_rsb = 0, max_extent = 0;
    bool any_box = false;
    IntBox font_box;
    std::int64_t width_sum = 0, width_count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const IntBox& b = encoded[i].box;
        int lsb = b.empty ? 0 : b.x0;
        if (i < long_metrics) hmtx.u16(static_cast<unsigned>(advances[i]));
        hmtx.i16(lsb);
        max_advance = std::max(max_advance, advances[i]);
        if (advances[i] > 0) width_sum += advances[i], ++width_count;
        if (b.empty) continue;
        int rsb = advances[i] - lsb - (b.x1 - b.x0);
        int extent = lsb + (b.x1 - b.x0);
        if (!any_box) {
            min_lsb = lsb, min_rsb = rsb, max_extent = extent;
            font_box = b;
            any_box = true;
        } else {
            min_lsb = std::min(min_lsb, lsb), min_rsb = std::min(min_rsb, rsb), max_extent = std::max(max_extent, extent);
            font_box.x0 = std::min(font_box.x0, b.x0), font_box.y0 = std::min(font_box.y0, b.y0);
            font_box.x1 = std::max(font_box.x1, b.x1), font_box.y1 = std::max(font_box.y1, b.y1);
        }
    }

    std::vector<cff::SfntTable> tables;
    auto add = [&](const char (&tag)[5], Bytes bytes) { tables.push_back({cff::make_tag(tag), std::move(bytes)}); };

    Writer head;
    head.u32(0x00010000);
    double revision = m.font_revision.value_or(info.version_major + std::max(info.version_minor, 0) / 1000.0);
    head.u32(static_cast<std::uint32_t>(fixed_16_16(revision)));
    head.u32(0);
    head.u32(0x5F0F3CF5);
    head.u16(info.head_flags);
    head.u16(u16_of(info.upm));
    std::int64_t now = now_1904();
    head.i64(info.created.value_or(now));
    head.i64(now);
    head.i16(font_box.x0), head.i16(font_box.y0), head.i16(font_box.x1), head.i16(font_box.y1);
    unsigned mac_style = info.style_map_style == "bold" ? 1 : info.style_map_style == "italic" ? 2 : info.style_map_style == "bold italic" ? 3 : 0;
    head.u16(mac_style);
    head.u16(static_cast<unsigned>(info.lowest_rec_ppem));
    head.i16(2);
    head.i16(long_loca ? 1 : 0);
    head.i16(0);
    add("head", std::move(head.o));

    Writer hhea;
    hhea.u32(0x00010000);
    hhea.i16(i16_of(hhea_value("ascender", info.hhea_ascender)));
    hhea.i16(i16_of(hhea_value("descender", info.hhea_descender)));
    hhea.i16(i16_of(hhea_value("linegap", info.hhea_line_gap)));
    hhea.u16(static_cast<unsigned>(max_advance));
    hhea.i16(min_lsb), hhea.i16(min_rsb), hhea.i16(max_extent);
    hhea.i16(i16_of(info.caret_slope_rise)), hhea.i16(i16_of(info.caret_slope_run));
    hhea.i16(i16_of(hhea_value("caretoffset", info.caret_offset)));
    for (int k = 0; k < 5; ++k) hhea.i16(0);
    hhea.u16(static_cast<unsigned>(long_metrics));
    add("hhea", std::move(hhea.o));
    add("hmtx", std::move(hmtx.o));

    Writer maxp;
    maxp.u32(0x00010000);
    maxp.u16(static_cast<unsigned>(n));
    std::size_t max_points = 0, max_contours = 0, max_cpoints = 0, max_ccontours = 0, max_elements = 0;
    int max_depth = 0;
    for (auto& e : encoded) {
        if (e.components) {
            max_cpoints = std::max(max_cpoints, e.points), max_ccontours = std::max(max_ccontours, e.contours);
            max_elements = std::max(max_elements, e.components), max_depth = std::max(max_depth, e.depth);
        } else {
            max_points = std::max(max_points, e.points), max_contours = std::max(max_contours, e.contours);
        }
    }
    auto cap = [](std::size_t v) { return static_cast<unsigned>(std::min<std::size_t>(v, 0xFFFF)); };
    maxp.u16(cap(max_points)), maxp.u16(cap(max_contours)), maxp.u16(cap(max_cpoints)), maxp.u16(cap(max_ccontours));
    maxp.u16(1);  // maxZones
    for (int k = 0; k < 6; ++k) maxp.u16(0);
    maxp.u16(cap(max_elements)), maxp.u16(static_cast<unsigned>(max_depth));
    add("maxp", std::move(maxp.o));

    std::vector<std::uint32_t> chars;
    for (auto& [cp, g] : cmap) chars.push_back(cp);
    Writer os2;
    os2.u16(4);
    os2.i16(width_count ? static_cast<int>(round_half_away(static_cast<double>(width_sum) / static_cast<double>(width_count))) : 0);
    os2.u16(u16_of(os2_value("weightclass", info.weight_class)));
    os2.u16(u16_of(os2_value("widthclass", info.width_class)));
    os2.u16(u16_of(os2_value("fstype", info.fs_type)));
    double tan = std::tan(-info.italic_angle * std::numbers::pi / 180.0);
    int sub_x = i16_of(info.upm * 0.65), sub_y = i16_of(info.upm * 0.6), sub_off = i16_of(info.upm * 0.075);
    int sup_off = i16_of(info.upm * 0.35);
    os2.i16(sub_x), os2.i16(sub_y), os2.i16(i16_of(info.italic_angle ? -sub_off * tan : 0)), os2.i16(sub_off);
    os2.i16(sub_x), os2.i16(sub_y), os2.i16(i16_of(info.italic_angle ? sup_off * tan : 0)), os2.i16(sup_off);
    os2.i16(i16_of(info.underline_thickness));
    os2.i16(i16_of(info.x_height ? info.x_height * 0.6 : info.upm * 0.22));
    os2.i16(static_cast<int>(info.family_class));
    std::array<std::uint8_t, 10> panose = info.panose;
    if (m.os2_panose.size() == 10) std::copy(m.os2_panose.begin(), m.os2_panose.end(), panose.begin());
    for (auto b : panose) os2.u8(b);
    std::array<std::uint32_t, 4> ranges{};
    if (info.unicode_ranges) {
        ranges = *info.unicode_ranges;
    } else {
        for (auto cp : chars) {
            auto it = std::upper_bound(UNICODE_BLOCKS.begin(), UNICODE_BLOCKS.end(), cp, [](std::uint32_t v, const UnicodeBlock& b) { return v < b.first; });
            if (it != UNICODE_BLOCKS.begin() && cp <= std::prev(it)->last) ranges[std::prev(it)->bit / 32] |= 1u << (std::prev(it)->bit % 32);
            if (cp >= 0x10000) ranges[1] |= 1u << (57 - 32);
        }
    }
    if (!m.os2_unicode_ranges.empty()) {
        ranges = {};
        for (int b : m.os2_unicode_ranges)
            if (b >= 0 && b < 128) ranges[b / 32] |= 1u << (b % 32);
    }
    for (auto r : ranges) os2.u32(r);
    std::string vendor = m.os2_vendor.empty() ? info.vendor : m.os2_vendor;
    vendor.resize(4, ' ');
    os2.tag(vendor);
    unsigned selection = info.selection_bits & ~0x61u;
    if (info.style_map_style == "regular") selection |= 0x40;
    else if (info.style_map_style == "bold") selection |= 0x20;
    else if (info.style_map_style == "italic") selection |= 0x01;
    else selection |= 0x21;
    os2.u16(selection);
    os2.u16(chars.empty() ? 0xFFFF : std::min<std::uint32_t>(chars.front(), 0xFFFF));
    os2.u16(chars.empty() ? 0xFFFF : std::min<std::uint32_t>(chars.back(), 0xFFFF));
    os2.i16(i16_of(os2_value("typoascender", info.typo_ascender)));
    os2.i16(i16_of(os2_value("typodescender", info.typo_descender)));
    os2.i16(i16_of(os2_value("typolinegap", info.typo_line_gap)));
    os2.u16(u16_of(os2_value("winascent", info.win_ascent)));
    os2.u16(u16_of(os2_value("windescent", info.win_descent)));
    std::array<std::uint32_t, 2> pages = info.code_pages ? *info.code_pages : code_page_ranges(chars);
    if (!m.os2_code_pages.empty()) {
        pages = {};
        static const std::map<int, int> page_bits = {{1252, 0}, {1250, 1}, {1251, 2}, {1253, 3}, {1254, 4}, {1255, 5}, {1256, 6},
                                                     {1257, 7}, {1258, 8}, {874, 16}, {932, 17}, {936, 18}, {949, 19}, {950, 20},
                                                     {1361, 21}, {869, 48}, {866, 49}, {865, 50}, {864, 51}, {863, 52}, {862, 53},
                                                     {861, 54}, {860, 55}, {857, 56}, {855, 57}, {852, 58}, {775, 59}, {737, 60},
                                                     {708, 61}, {850, 62}, {437, 63}};
        for (int p : m.os2_code_pages)
            if (auto it = page_bits.find(p); it != page_bits.end()) pages[it->second / 32] |= 1u << (it->second % 32);
    }
    os2.u32(pages[0]), os2.u32(pages[1]);
    os2.i16(i16_of(os2_value("xheight", info.x_height)));
    os2.i16(i16_of(os2_value("capheight", info.cap_height)));
    os2.u16(0);   // usDefaultChar
    os2.u16(32);  // usBreakChar
    auto gsub = features.tables.find("GSUB");
    auto gpos = features.tables.find("GPOS");
    os2.u16(max_context(gsub != features.tables.end() ? &gsub->second : nullptr, gpos != features.tables.end() ? &gpos->second : nullptr));
    add("OS/2", std::move(os2.o));

    std::map<NameKey, std::string> names;
    auto put = [&](int id, const std::string& text) {
        if (text.empty()) return;
        auto cps = code_points(text);
        bool wide = std::any_of(cps.begin(), cps.end(), [](char32_t c) { return c > 0xFFFF; });
        names[{3, wide ? 10u : 1u, 0x409, static_cast<unsigned>(id)}] = text;
    };
    std::string style = info.style_map_style;
    for (std::size_t k = 0; k < style.size(); ++k)
        if (k == 0 || style[k - 1] == ' ') style[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(style[k])));
    put(0, info.names[0]);
    put(1, info.style_map_family);
    put(2, style);
    put(3, info.names[3]);
    put(4, info.full_name);
    put(5, info.names[5]);
    put(6, info.postscript_name);
    for (int id = 7; id <= 14; ++id) put(id, info.names[id]);
    if (info.preferred_family != info.style_map_family) put(16, info.preferred_family);
    if (info.preferred_subfamily != style) put(17, info.preferred_subfamily);
    for (const auto& [id, text] : extra_names) put(static_cast<int>(id), text);
    for (const auto& r : features.names) names[{r.platform_id, r.encoding_id, r.language_id, r.name_id}] = r.text;
    add("name", name_table(names));

    add("cmap", cmap_table(cmap));

    Writer post;
    post.u32(0x00020000);
    post.u32(static_cast<std::uint32_t>(fixed_16_16(info.italic_angle)));
    post.i16(i16_of(info.underline_position));
    post.i16(i16_of(info.underline_thickness));
    post.u32(info.fixed_pitch ? 1 : 0);
    for (int k = 0; k < 4; ++k) post.u32(0);
    post.u16(static_cast<unsigned>(n));
    static const std::unordered_map<std::string_view, unsigned> mac_index = [] {
        std::unordered_map<std::string_view, unsigned> m;
        for (unsigned i = 0; i < MAC_GLYPH_NAMES.size(); ++i) m.emplace(MAC_GLYPH_NAMES[i], i);
        return m;
    }();
    Writer extra;
    unsigned next_index = 258;
    std::unordered_map<std::string_view, unsigned> extra_index;
    for (const auto& g : glyphs) {
        if (auto it = mac_index.find(g.name); it != mac_index.end()) {
            post.u16(it->second);
            continue;
        }
        if (auto it = extra_index.find(g.name); it != extra_index.end()) {
            post.u16(it->second);
            continue;
        }
        if (g.name.size() > 255)
            throw SourceFault{fault("nom de glyphe de plus de 255 octets (table post)", "a glyph name is longer than 255 bytes (post table)", g.name)};
        extra.u8(static_cast<unsigned>(g.name.size()));
        extra.o.insert(extra.o.end(), g.name.begin(), g.name.end());
        extra_index.emplace(g.name, next_index);
        post.u16(next_index++);
    }
    post.bytes(extra.o);
    add("post", std::move(post.o));

    add("glyf", std::move(glyf));
    add("loca", std::move(loca));
    for (auto& [tag, bytes] : features.tables) {
        if (tag.size() != 4) continue;
        char t[5] = {tag[0], tag[1], tag[2], tag[3], 0};
        add(t, std::move(bytes));
    }
    if (variation_tables) variation_tables(*this, tables);
    Bytes out = cff::build_sfnt(0x00010000, std::move(tables));
    times.tables = seconds_since(t0);
    return out;
}

// ---- the variable font ----

// A source of the designspace: a master UFO, or one layer of it holding the intermediate
// drawings of some glyphs, with its normalised design location.
struct VarSource {
    std::string name;
    const ufo::UfoFont* ufo = nullptr;
    const ufo::UfoLayer* layer = nullptr;
    bool sparse = false;
    interp::NormLocation location;
};

struct VarAxis {
    model::Axis axis;  // user values, with the user → design map
    double design_min = 0, design_default = 0, design_max = 0;
    double normalize_design(double d) const {
        d = std::clamp(d, std::min(design_min, design_max), std::max(design_min, design_max));
        if (d < design_default && design_min < design_default) return (d - design_default) / (design_default - design_min);
        if (d > design_default && design_max > design_default) return (d - design_default) / (design_max - design_default);
        return 0.0;
    }
};

unsigned f2dot14_of(double v) { return f2dot14(std::clamp(v, -2.0, F2DOT14_MAX)); }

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
        for (std::size_t i = 0; i < len; ++i) r[i] = static_cast<int>(round_half_away(d[i]));
        out.push_back(std::move(r));
    }
    return out;
}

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

struct Tuple {
    interp::Region region;
    std::vector<int> x, y;  // one per point, phantom points last
    std::vector<bool> kept;  // points written; empty: all of them
};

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

struct VarBuild {
    std::vector<VarAxis> axes;
    std::vector<VarSource> sources;
    std::size_t default_source = 0;
    std::vector<std::string> order;               // the default master's glyph order
    std::vector<std::vector<TtGlyph>> drawn;      // per source, per glyph
    std::vector<std::vector<bool>> present;       // per source, per glyph
    std::vector<std::vector<Tuple>> tuples;       // per glyph
    std::vector<std::vector<std::pair<interp::Region, int>>> advance_deltas;  // per glyph

    // Per glyph: one list of numbers per source (points, then the four phantom points), or
    // nothing when the source does not draw it alike.
    void glyph_variations(std::size_t gi, const std::vector<int>& default_advances,
                          std::map<std::vector<bool>, interp::Model>& models) {
        const TtGlyph& base = drawn[default_source][gi];
        auto values_of = [&](const TtGlyph& g, double advance) -> std::optional<std::vector<double>> {
            std::vector<double> v;
            if (g.components.size() != base.components.size() || g.contours.size() != base.contours.size()) return std::nullopt;
            for (std::size_t c = 0; c < g.contours.size(); ++c) {
                if (g.contours[c].points.size() != base.contours[c].points.size() || g.contours[c].on != base.contours[c].on)
                    return std::nullopt;
                for (const auto& p : g.contours[c].points) {
                    v.push_back(static_cast<double>(round_half_away(p.x)));
                    v.push_back(static_cast<double>(round_half_away(p.y)));
                }
            }
            for (std::size_t c = 0; c < g.components.size(); ++c) {
                if (g.components[c].base != base.components[c].base) return std::nullopt;
                v.push_back(static_cast<double>(round_half_away(g.components[c].xform.e)));
                v.push_back(static_cast<double>(round_half_away(g.components[c].xform.f)));
            }
            for (double x : {0.0, 0.0, advance, 0.0, 0.0, 0.0, 0.0, 0.0}) v.push_back(x);
            return v;
        };
        std::vector<bool> mask(sources.size(), false);
        std::size_t default_pos = 0;
        std::vector<interp::NormLocation> locations;
        std::vector<std::vector<double>> values;
        for (std::size_t s = 0; s < sources.size(); ++s) {
            if (!present[s][gi]) continue;
            const double advance = s == default_source ? default_advances[gi]
                                                       : static_cast<double>(round_half_away(drawn[s][gi].width));
            auto v = values_of(drawn[s][gi], advance);
            if (!v) {
                if (!sources[s].sparse)
                    throw SourceFault{fault("glyphe non interpolable entre les masters", "a glyph does not interpolate between the masters",
                                            base.name)};
                continue;
            }
            mask[s] = true;
            if (s == default_source) default_pos = values.size();
            locations.push_back(sources[s].location);
            values.push_back(std::move(*v));
        }
        if (values.size() < 2) return;
        auto it = models.find(mask);
        if (it == models.end()) it = models.emplace(mask, interp::Model::make(locations)).first;
        const interp::Model& model = it->second;
        auto deltas = rounded_deltas(model, values);
        const std::size_t points = values.front().size() / 2;
        const std::vector<double>& origin = values[default_pos];
        std::vector<std::size_t> contour_sizes;
        for (const auto& c : base.contours) contour_sizes.push_back(c.points.size());
        for (std::size_t k = 0; k < deltas.size(); ++k) {
            if (model.regions[k].empty()) continue;  // the default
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
            if (base.components.empty()) {
                std::vector<iup::P> coords(points), ds(points);
                for (std::size_t p = 0; p < points; ++p) {
                    coords[p] = {origin[2 * p], origin[2 * p + 1]};
                    ds[p] = {static_cast<double>(t.x[p]), static_cast<double>(t.y[p])};
                }
                t.kept.assign(points, false);
                std::size_t first = 0;
                for (std::size_t n : contour_sizes) {
                    iup::contour(coords, ds, first, n, 0.5, t.kept);
                    first += n;
                }
                for (std::size_t p = first; p < points; ++p) t.kept[p] = t.x[p] != 0 || t.y[p] != 0;
            } else {
                // Points of a composite are never inferred: an unwritten one does not move.
                t.kept.assign(points, false);
                for (std::size_t p = 0; p < points; ++p) t.kept[p] = t.x[p] != 0 || t.y[p] != 0;
            }
            if (std::all_of(t.kept.begin(), t.kept.end(), [](bool k) { return k; })) t.kept.clear();
            tuples[gi].push_back(std::move(t));
        }
    }

    std::vector<double> peak_of(const interp::Region& r) const {
        std::vector<double> out;
        for (const auto& a : axes) {
            auto it = r.find(a.axis.tag);
            out.push_back(it != r.end() ? it->second.peak : 0.0);
        }
        return out;
    }

    Bytes gvar() const {
        const std::size_t n = order.size();
        // Every peak is shared: the glyphs of a family use a handful of regions.
        std::map<std::vector<unsigned>, unsigned> shared;
        std::vector<std::vector<unsigned>> shared_list;
        auto f2 = [&](const std::vector<double>& v) {
            std::vector<unsigned> out;
            for (double x : v) out.push_back(f2dot14_of(x));
            return out;
        };
        for (const auto& list : tuples)
            for (const auto& t : list) {
                auto key = f2(peak_of(t.region));
                if (shared.size() < 4095 && shared.emplace(key, static_cast<unsigned>(shared_list.size())).second)
                    shared_list.push_back(key);
            }
        std::vector<Bytes> datas(n);
        for (std::size_t gi = 0; gi < n; ++gi) {
            const auto& list = tuples[gi];
            if (list.empty()) continue;
            // Each tuple takes the smaller of its inferred-delta form (its own point numbers) and
            // the form with every point; the every-point form is shared when two tuples use it.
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
                const Tuple& t = list[k];
                Writer d;
                const bool private_points = !inferred[k].empty() || !shared_points;
                if (!inferred[k].empty()) {
                    d.bytes(inferred[k]);
                } else {
                    if (!shared_points) d.u8(0);
                    d.bytes(every[k]);
                }
                auto peak = f2(peak_of(t.region));
                unsigned index = 0;
                bool embedded = false;
                if (auto it = shared.find(peak); it != shared.end()) index = it->second;
                else embedded = true;
                // An intermediate region unless every axis spans from zero to its peak.
                bool intermediate = false;
                for (const auto& a : axes) {
                    auto it = t.region.find(a.axis.tag);
                    if (it == t.region.end()) continue;
                    const auto& tr = it->second;
                    if (f2dot14_of(tr.lower) != f2dot14_of(std::min(tr.peak, 0.0)) ||
                        f2dot14_of(tr.upper) != f2dot14_of(std::max(tr.peak, 0.0)))
                        intermediate = true;
                }
                headers.u16(static_cast<unsigned>(d.o.size()));
                headers.u16((embedded ? 0x8000u : 0u) | (intermediate ? 0x4000u : 0u) | (private_points ? 0x2000u : 0u) | index);
                if (embedded)
                    for (auto v : peak) headers.u16(v);
                if (intermediate) {
                    for (const auto& a : axes) {
                        auto it = t.region.find(a.axis.tag);
                        headers.u16(it != t.region.end() ? f2dot14_of(it->second.lower) : 0);
                    }
                    for (const auto& a : axes) {
                        auto it = t.region.find(a.axis.tag);
                        headers.u16(it != t.region.end() ? f2dot14_of(it->second.upper) : 0);
                    }
                }
                body.bytes(d.o);
            }
            Writer g;
            g.u16((shared_points ? 0x8000u : 0u) | static_cast<unsigned>(list.size()));
            g.u16(static_cast<unsigned>(4 + headers.o.size()));
            g.bytes(headers.o);
            g.bytes(body.o);
            datas[gi] = std::move(g.o);
        }
        Writer w;
        const std::size_t header = 20;
        const std::size_t shared_size = shared_list.size() * axes.size() * 2;
        w.u16(1), w.u16(0);
        w.u16(static_cast<unsigned>(axes.size()));
        w.u16(static_cast<unsigned>(shared_list.size()));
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
        for (const auto& peak : shared_list)
            for (auto v : peak) w.u16(v);
        w.pad(2);
        for (auto& d : datas) {
            w.bytes(d);
            w.pad(2);
        }
        return std::move(w.o);
    }

    // Advance variations: one delta set per glyph, in glyph order, in one store without a map.
    Bytes hvar() const {
        std::vector<interp::Region> regions;
        auto region_index = [&](const interp::Region& r) {
            auto it = std::find(regions.begin(), regions.end(), r);
            if (it != regions.end()) return static_cast<std::size_t>(it - regions.begin());
            regions.push_back(r);
            return regions.size() - 1;
        };
        std::vector<std::vector<std::pair<std::size_t, int>>> rows(order.size());
        for (std::size_t gi = 0; gi < order.size(); ++gi)
            for (const auto& [r, d] : advance_deltas[gi]) rows[gi].emplace_back(region_index(r), d);
        std::vector<int> width(regions.size(), 0);
        for (const auto& row : rows)
            for (auto [r, d] : row) width[r] = std::max(width[r], (d < -128 || d > 127) ? 2 : 1);
        std::vector<std::size_t> columns;
        for (int want : {2, 1})
            for (std::size_t r = 0; r < regions.size(); ++r)
                if (width[r] == want) columns.push_back(r);
        std::size_t words = 0;
        for (std::size_t r : columns) words += width[r] == 2;
        Writer regions_w;
        regions_w.u16(static_cast<unsigned>(axes.size()));
        regions_w.u16(static_cast<unsigned>(regions.size()));
        for (const auto& r : regions)
            for (const auto& a : axes) {
                auto it = r.find(a.axis.tag);
                const interp::Triple t = it != r.end() ? it->second : interp::Triple{};
                regions_w.u16(f2dot14_of(t.lower)), regions_w.u16(f2dot14_of(t.peak)), regions_w.u16(f2dot14_of(t.upper));
            }
        Writer data;
        data.u16(static_cast<unsigned>(order.size()));
        data.u16(static_cast<unsigned>(words));
        data.u16(static_cast<unsigned>(columns.size()));
        for (std::size_t r : columns) data.u16(static_cast<unsigned>(r));
        for (const auto& row : rows)
            for (std::size_t r : columns) {
                int v = 0;
                for (auto [rr, d] : row)
                    if (rr == r) v += d;
                if (width[r] == 2) data.i16(v);
                else data.u8(static_cast<std::uint8_t>(static_cast<std::int8_t>(v)));
            }
        Writer store;
        store.u16(1);
        store.u32(12);  // region list after the header and the one data offset
        store.u16(1);
        store.u32(static_cast<std::uint32_t>(12 + regions_w.o.size()));
        store.bytes(regions_w.o);
        store.bytes(data.o);
        Writer w;
        w.u16(1), w.u16(0);
        w.u32(20);
        w.u32(0), w.u32(0), w.u32(0);
        w.bytes(store.o);
        return std::move(w.o);
    }
};

// fvar holds axis values as 16.16 fixed-point numbers.
void check_fvar_value(std::string_view tag, double v) {
    if (v >= -32768.0 && v <= 32767.0 + 65535.0 / 65536.0) return;
    throw SourceFault{fmt::format(fmt::runtime(lang::tr("axe {} : la valeur {} ne tient pas dans la table fvar (de −32768 à 32767,99998)",
                                                        "axis {}: the value {} does not fit the fvar table (−32768 to 32767.99998)")),
                                  lang::quote(tag), v)};
}

Bytes fvar_table(const std::vector<VarAxis>& axes, const std::vector<std::pair<unsigned, model::Location>>& instances,
                 unsigned first_axis_name) {
    for (const auto& a : axes)
        for (double v : {a.axis.min, a.axis.default_, a.axis.max}) check_fvar_value(a.axis.tag, v);
    for (const auto& [name_id, loc] : instances)
        for (const auto& a : axes)
            if (auto it = loc.find(a.axis.tag); it != loc.end()) check_fvar_value(a.axis.tag, it->second);
    Writer w;
    w.u16(1), w.u16(0);
    w.u16(16), w.u16(2);
    w.u16(static_cast<unsigned>(axes.size())), w.u16(20);
    w.u16(static_cast<unsigned>(instances.size())), w.u16(static_cast<unsigned>(4 + 4 * axes.size()));
    for (std::size_t i = 0; i < axes.size(); ++i) {
        const auto& a = axes[i].axis;
        w.tag(a.tag);
        w.u32(static_cast<std::uint32_t>(fixed_16_16(std::min(a.min, a.max))));
        w.u32(static_cast<std::uint32_t>(fixed_16_16(a.default_)));
        w.u32(static_cast<std::uint32_t>(fixed_16_16(std::max(a.min, a.max))));
        w.u16(0);
        w.u16(first_axis_name + static_cast<unsigned>(i));
    }
    for (const auto& [name_id, loc] : instances) {
        w.u16(name_id), w.u16(0);
        for (const auto& a : axes) {
            auto it = loc.find(a.axis.tag);
            w.u32(static_cast<std::uint32_t>(fixed_16_16(it != loc.end() ? it->second : a.axis.default_)));
        }
    }
    return std::move(w.o);
}

// Each axis map point's normalised user value to its normalised design value; axes without a
// map keep the identity.
std::optional<Bytes> avar_table(const std::vector<VarAxis>& axes) {
    if (std::none_of(axes.begin(), axes.end(), [](const VarAxis& a) { return a.axis.map.size() >= 2; })) return std::nullopt;
    Writer w;
    w.u16(1), w.u16(0), w.u16(0);
    w.u16(static_cast<unsigned>(axes.size()));
    for (const auto& a : axes) {
        std::map<double, double> curve{{-1.0, -1.0}, {0.0, 0.0}, {1.0, 1.0}};
        if (a.axis.map.size() >= 2)
            for (const auto& [user, design] : a.axis.map) {
                model::Axis plain = a.axis;
                plain.map.clear();
                curve[plain.normalize(user)] = a.normalize_design(design);
            }
        curve[-1.0] = -1.0, curve[0.0] = 0.0, curve[1.0] = 1.0;
        w.u16(static_cast<unsigned>(curve.size()));
        for (auto [from, to] : curve) w.u16(f2dot14_of(from)), w.u16(f2dot14_of(to));
    }
    return std::move(w.o);
}

// The designspace's substitution rules as feature variations of "rvrn", one condition set per
// set of conditions of a rule (the sets of a rule are alternatives). The conditions hold design
// values, as every designspace reader expects; the feature code takes user values.
std::string rules_code(const ufo::Designspace& doc, const std::vector<VarAxis>& axes, const std::vector<TtGlyph>& glyphs) {
    std::set<std::string_view> names;
    for (const auto& g : glyphs) names.insert(g.name);
    std::string out;
    int count = 0;
    for (const auto& rule : doc.rules) {
        std::string subs;
        for (const auto& [from, to] : rule.subs)
            if (from != to && names.contains(from) && names.contains(to)) subs += "    sub \\" + from + " by \\" + to + ";\n";
        if (subs.empty()) continue;
        for (const auto& set : rule.condition_sets) {
            std::string conditions;
            for (const auto& c : set) {
                auto axis = std::find_if(doc.axes.begin(), doc.axes.end(), [&](const ufo::DsAxis& a) { return a.name == c.name; });
                if (axis == doc.axes.end()) continue;
                const VarAxis& va = axes[static_cast<std::size_t>(axis - doc.axes.begin())];
                const double lo = c.minimum ? ufo::design_to_user(*axis, *c.minimum) : std::min(va.axis.min, va.axis.max);
                const double hi = c.maximum ? ufo::design_to_user(*axis, *c.maximum) : std::max(va.axis.min, va.axis.max);
                conditions += fmt::format("    {} {} {};\n", va.axis.tag, lo, hi);
            }
            if (conditions.empty()) continue;
            const std::string name = fmt::format("q_rule_{}", count++);
            out += "\nconditionset " + name + " {\n" + conditions + "} " + name + ";\n";
            out += "variation rvrn " + name + " {\n" + subs + "} rvrn;\n";
        }
    }
    return out;
}

// Font-wide metrics that differ between the masters, as deltas in an item variation store
// built by the feature compiler's store builder. Nothing when no metric varies.
std::optional<Bytes> mvar_table(const std::vector<VarAxis>& axes, const std::vector<VarSource>& sources) {
    using Get = double (*)(const FontInfo&);
    static const std::pair<const char*, Get> metrics[] = {
        {"cpht", [](const FontInfo& i) { return i.cap_height; }},
        {"hasc", [](const FontInfo& i) { return i.hhea_ascender; }},
        {"hcla", [](const FontInfo& i) { return i.win_ascent; }},
        {"hcld", [](const FontInfo& i) { return i.win_descent; }},
        {"hcof", [](const FontInfo& i) { return i.caret_offset; }},
        {"hdsc", [](const FontInfo& i) { return i.hhea_descender; }},
        {"hlgp", [](const FontInfo& i) { return i.hhea_line_gap; }},
        {"stro", [](const FontInfo& i) { return i.x_height ? i.x_height * 0.6 : i.upm * 0.22; }},
        {"strs", [](const FontInfo& i) { return i.underline_thickness; }},
        {"tasc", [](const FontInfo& i) { return i.typo_ascender; }},
        {"tdsc", [](const FontInfo& i) { return i.typo_descender; }},
        {"tlgp", [](const FontInfo& i) { return i.typo_line_gap; }},
        {"undo", [](const FontInfo& i) { return i.underline_position; }},
        {"unds", [](const FontInfo& i) { return i.underline_thickness; }},
        {"xhgt", [](const FontInfo& i) { return i.x_height; }},
    };
    std::vector<FontInfo> infos;
    std::vector<interp::NormLocation> locations;
    std::set<const ufo::UfoFont*> seen;
    for (const auto& s : sources) {
        if (s.sparse || !seen.insert(s.ufo).second) continue;
        infos.push_back(read_info(s.ufo->info));
        locations.push_back(s.location);
    }
    if (infos.size() < 2) return std::nullopt;
    const interp::Model model = interp::Model::make(locations);
    std::vector<std::string> tags;
    for (const auto& a : axes) tags.push_back(a.axis.tag);
    fea::var::StoreBuilder store(tags);
    std::vector<std::pair<std::string, std::uint32_t>> records;
    for (const auto& [tag, get] : metrics) {
        std::vector<std::vector<double>> values;
        for (const auto& info : infos) values.push_back({static_cast<double>(round_half_away(get(info)))});
        auto deltas = rounded_deltas(model, values);
        std::vector<fea::var::Region> supports;
        std::vector<int> row;
        for (std::size_t k = 0; k < deltas.size(); ++k) {
            if (model.regions[k].empty()) continue;
            fea::var::Region r;
            for (const auto& [axis, t] : model.regions[k]) r.emplace_back(axis, fea::var::Triple{t.lower, t.peak, t.upper});
            supports.push_back(std::move(r));
            row.push_back(deltas[k][0]);
        }
        if (std::all_of(row.begin(), row.end(), [](int d) { return d == 0; })) continue;
        records.emplace_back(tag, store.store(supports, row));
    }
    if (records.empty()) return std::nullopt;
    auto packed = store.finish();
    Writer w;
    w.u16(1), w.u16(0), w.u16(0);
    w.u16(8);
    w.u16(static_cast<unsigned>(records.size()));
    w.u16(static_cast<unsigned>(12 + 8 * records.size()));
    for (const auto& [tag, provisional] : records) {
        const std::uint32_t index = packed.map.at(provisional);
        w.tag(tag);
        w.u16(index >> 16);
        w.u16(index & 0xFFFF);
    }
    w.bytes(packed.bytes);
    return std::move(w.o);
}

// The UFO a designspace source names, read once however many sources name it.
using UfoLookup = std::function<const ufo::UfoFont&(const std::string& filename)>;

Bytes build_variable(const ufo::Designspace* doc, const UfoLookup& source_ufo, StageTimes& times, Clock::time_point t0) {
    if (doc->axes.empty() || doc->sources.empty())
        throw SourceFault{lang::tr("le designspace n’a ni axe ni source", "the designspace has no axis or no source")};
    VarBuild vb;
    for (const auto& a : doc->axes) {
        VarAxis va;
        va.axis = model::Axis{a.tag, a.name, a.minimum.value_or(a.default_), a.default_, a.maximum.value_or(a.default_), a.map};
        va.design_min = va.axis.to_design(va.axis.min);
        va.design_default = va.axis.to_design(va.axis.default_);
        va.design_max = va.axis.to_design(va.axis.max);
        vb.axes.push_back(std::move(va));
    }
    for (const auto& src : doc->sources) {
        const ufo::UfoFont& slot = source_ufo(src.filename);
        VarSource vs;
        vs.name = src.name.value_or(src.filename);
        vs.ufo = &slot;
        vs.sparse = src.layer.has_value();
        vs.layer = vs.sparse ? slot.layer(*src.layer) : (slot.layers.empty() ? nullptr : &slot.layers.front());
        if (!vs.layer) continue;  // a layer the UFO does not have draws nothing
        for (std::size_t i = 0; i < doc->axes.size(); ++i) {
            const auto& a = doc->axes[i];
            auto dim = std::find_if(src.location.begin(), src.location.end(), [&](const ufo::Dimension& d) { return d.name == a.name; });
            double design = vb.axes[i].design_default;
            if (dim != src.location.end()) {
                if (dim->xvalue) design = *dim->xvalue;
                else if (dim->user_value) design = vb.axes[i].axis.to_design(*dim->user_value);
            }
            const double n = vb.axes[i].normalize_design(design);
            if (n != 0.0) vs.location[a.tag] = n;
        }
        vb.sources.push_back(std::move(vs));
    }
    times.read = seconds_since(t0);

    std::optional<std::size_t> def;
    for (std::size_t s = 0; s < vb.sources.size(); ++s)
        if (!vb.sources[s].sparse && vb.sources[s].location.empty()) {
            def = s;
            break;
        }
    if (!def) throw SourceFault{interp::no_default_master_message()};
    vb.default_source = *def;
    for (std::size_t i = 0; i < vb.sources.size(); ++i)
        for (std::size_t j = i + 1; j < vb.sources.size(); ++j)
            if (vb.sources[i].location == vb.sources[j].location && !(vb.sources[i].sparse && vb.sources[j].sparse))
                throw SourceFault{interp::same_location_message({vb.sources[i].name, vb.sources[j].name})};

    // Every glyph converted to quadratics in all sources at once.
    t0 = Clock::now();
    const ufo::UfoFont& main = *vb.sources[*def].ufo;
    const FontInfo info = read_info(main.info);
    const double tolerance = QUADRATIC_MAX_ERROR_EM * info.upm;
    std::vector<std::string> names;
    for (const auto& s : vb.sources)
        for (const auto& g : s.layer->glyphs) names.push_back(g.name);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::vector<std::unordered_map<std::string, std::vector<QContour>>> converted(vb.sources.size());
    std::vector<std::vector<std::vector<QContour>>> by_name(names.size());
    parallel_for(names.size(), [&](std::size_t i) {
        std::vector<const ufo::UfoGlyph*> gs;
        for (const auto& s : vb.sources) gs.push_back(s.layer->find(names[i]));
        by_name[i] = glyph_contours_joint(gs, tolerance);
    });
    for (std::size_t i = 0; i < names.size(); ++i)
        for (std::size_t s = 0; s < vb.sources.size(); ++s)
            if (vb.sources[s].layer->find(names[i])) converted[s].emplace(names[i], std::move(by_name[i][s]));
    const double convert_time = seconds_since(t0);

    // Names of the axes and of the named instances.
    std::vector<std::pair<unsigned, std::string>> extra_names;
    unsigned next_id = 256;
    for (const auto& a : vb.axes) extra_names.emplace_back(next_id++, a.axis.name.empty() ? a.axis.tag : a.axis.name);
    std::vector<std::pair<unsigned, model::Location>> instances;
    for (const auto& inst : doc->instances) {
        const std::string style = inst.stylename.value_or(inst.name.value_or(""));
        if (style.empty()) continue;
        auto same = std::find_if(extra_names.begin() + static_cast<std::ptrdiff_t>(vb.axes.size()), extra_names.end(),
                                 [&](const auto& e) { return e.second == style; });
        unsigned id = same != extra_names.end() ? same->first : next_id;
        if (same == extra_names.end()) extra_names.emplace_back(next_id++, style);
        instances.emplace_back(id, ufo::source_location(doc->axes, inst.location));
    }

    std::set<std::string, std::less<>> decomposed;
    for (const auto& name : names) {
        const ufo::UfoGlyph* first = nullptr;
        for (const auto& src : vb.sources) {
            const ufo::UfoGlyph* g = src.layer->find(name);
            if (!g) continue;
            if (!first) {
                first = g;
                continue;
            }
            if (g->components.size() != first->components.size()) continue;  // not interpolable: refused later
            for (std::size_t c = 0; c < g->components.size(); ++c)
                for (int k = 0; k < 4; ++k)
                    if (g->components[c].xform[k] != first->components[c].xform[k]) decomposed.insert(name);
        }
    }
    Build b{main, times, {}, {}, {}, {}, {}, {}, {}};
    b.decomposed = &decomposed;
    b.variable_code = [&](const std::vector<TtGlyph>& glyphs) { return rules_code(*doc, vb.axes, glyphs); };
    b.converted = &converted[*def];
    b.extra_names = extra_names;
    for (const auto& a : vb.axes) b.fea_axes.push_back(fea::Axis{a.axis.tag, a.axis.min, a.axis.default_, a.axis.max, a.axis.map});
    {
        std::set<const ufo::UfoFont*> seen;
        for (const auto& src : vb.sources) {
            if (src.sparse || !seen.insert(src.ufo).second) continue;
            // The user value whose normalisation by the feature compiler lands on the master's
            // normalised design value, found by bisection so that it holds for any axis map.
            std::string where;
            for (std::size_t i = 0; i < vb.axes.size(); ++i) {
                const fea::Axis& fa = b.fea_axes[i];
                auto it = src.location.find(fa.tag);
                const double target = it != src.location.end() ? it->second : 0.0;
                double lo = target < 0 ? std::min(fa.min, fa.default_value) : fa.default_value;
                double hi = target < 0 ? fa.default_value : std::max(fa.max, fa.default_value);
                double user = fa.default_value;
                if (target != 0.0)
                    for (int k = 0; k < 80; ++k) {
                        user = (lo + hi) / 2;
                        (fea::var::normalize(fa, user) < target ? lo : hi) = user;
                    }
                if (std::abs(user - std::round(user)) < 1e-6) user = std::round(user);
                where += fmt::format("{}{}={}", i ? "," : "", fa.tag, user);
            }
            b.kern_masters.push_back({where, src.ufo});
        }
    }
    b.variation_tables = [&](Build& built, std::vector<cff::SfntTable>& tables) {
        for (const auto& g : built.glyphs) vb.order.push_back(g.name);
        const bool synthesized = main.layers.empty() || !main.layers.front().find(".notdef");
        vb.drawn.resize(vb.sources.size());
        vb.present.resize(vb.sources.size());
        for (std::size_t s = 0; s < vb.sources.size(); ++s) {
            if (s == *def) {
                vb.drawn[s] = built.glyphs;
                vb.present[s] = built.present;
                continue;
            }
            StageTimes ignored;
            Build other{*vb.sources[s].ufo, ignored, info, {}, {}, {}, {}, {}, {}};
            other.source_layer = vb.sources[s].layer;
            other.forced_order = &vb.order;
            other.converted = &converted[s];
            other.synthesized_notdef = synthesized;
            other.decomposed = &decomposed;
            other.outlines(other.glyph_order());
            vb.drawn[s] = std::move(other.glyphs);
            vb.present[s] = std::move(other.present);
        }
        vb.tuples.assign(vb.order.size(), {});
        vb.advance_deltas.assign(vb.order.size(), {});
        std::map<std::vector<bool>, interp::Model> models;
        for (std::size_t gi = 0; gi < vb.order.size(); ++gi) vb.glyph_variations(gi, built.advances, models);
        tables.push_back({cff::make_tag("fvar"), fvar_table(vb.axes, instances, 256)});
        if (auto avar = avar_table(vb.axes)) tables.push_back({cff::make_tag("avar"), std::move(*avar)});
        tables.push_back({cff::make_tag("gvar"), vb.gvar()});
        tables.push_back({cff::make_tag("HVAR"), vb.hvar()});
        if (auto mvar = mvar_table(vb.axes, vb.sources)) tables.push_back({cff::make_tag("MVAR"), std::move(*mvar)});
        // The axes alone describe the style when the feature code has no STAT of its own.
        if (std::none_of(tables.begin(), tables.end(), [](const cff::SfntTable& t) { return t.tag == cff::make_tag("STAT"); })) {
            Writer stat;
            stat.u16(1), stat.u16(1), stat.u16(8);
            stat.u16(static_cast<unsigned>(vb.axes.size()));
            stat.u32(20);
            stat.u16(0), stat.u32(0);
            stat.u16(2);  // the elided name falls back on the subfamily name
            for (std::size_t i = 0; i < vb.axes.size(); ++i) {
                stat.tag(vb.axes[i].axis.tag);
                stat.u16(256 + static_cast<unsigned>(i));
                stat.u16(static_cast<unsigned>(i));
            }
            tables.push_back({cff::make_tag("STAT"), std::move(stat.o)});
        }
    };
    Bytes out = b.run();
    times.outlines += convert_time;
    return out;
}

Bytes build_variable_file(const std::string& path, StageTimes& times) {
    auto t0 = Clock::now();
    auto doc = ufo::read_designspace(path);
    if (!doc) throw SourceFault{doc.error().text};
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::map<std::string, std::unique_ptr<ufo::UfoFont>> ufos;
    return build_variable(&*doc, [&](const std::string& filename) -> const ufo::UfoFont& {
        auto& slot = ufos[filename];
        if (!slot) {
            auto read = ufo::read_ufo((folder / filename).string());
            if (!read) throw SourceFault{read.error()};
            slot = std::make_unique<ufo::UfoFont>(std::move(*read));
        }
        return *slot;
    }, times, t0);
}

// A failure of the build turned into its error.
template <class F>
std::expected<Bytes, BuildError> guarded(F&& build) {
    try {
        return build();
    } catch (const SourceFault& f) {
        return std::unexpected(BuildError{ErrorKind::other, f.text});
    } catch (const BuildError& e) {
        return std::unexpected(e);
    } catch (const std::exception& e) {
        return std::unexpected(BuildError{ErrorKind::internal, e.what()});
    } catch (...) {
        return std::unexpected(BuildError{ErrorKind::internal, "?"});
    }
}

}  // namespace

std::expected<Bytes, BuildError> build_sources(const std::string& path, StageTimes* times) {
    StageTimes local;
    StageTimes& t = times ? *times : local;
    return guarded([&]() -> std::expected<Bytes, BuildError> {
        if (path.ends_with(".designspace")) return build_variable_file(path, t);
        auto t0 = Clock::now();
        auto ufo = ufo::read_ufo(path);
        t.read = seconds_since(t0);
        if (!ufo) return std::unexpected(BuildError{ErrorKind::other, ufo.error()});
        Build b{*ufo, t, {}, {}, {}, {}, {}, {}, {}};
        return b.run();
    });
}

std::expected<Bytes, BuildError> build_sources(const ufo::Sources& sources, StageTimes* times) {
    StageTimes local;
    StageTimes& t = times ? *times : local;
    return guarded([&]() -> std::expected<Bytes, BuildError> {
        if (sources.ufos.empty()) throw SourceFault{lang::tr("aucune source à compiler", "no source to compile")};
        if (!sources.designspace) {
            Build b{sources.ufos.front().second, t, {}, {}, {}, {}, {}, {}, {}};
            return b.run();
        }
        return build_variable(&*sources.designspace, [&](const std::string& filename) -> const ufo::UfoFont& {
            for (const auto& [file, ufo] : sources.ufos)
                if (file == filename) return ufo;
            throw SourceFault{filename + " : " + lang::tr("source absente", "missing source")};
        }, t, Clock::now());
    });
}

}  // namespace quillery::compile
