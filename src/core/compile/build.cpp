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
#include <set>
#include <thread>
#include <unordered_map>

#include "core/cff/cff.h"
#include "core/compile/detail.h"
#include "core/fea/fea.h"
#include "core/lang/lang.h"

namespace quillery::compile {

using namespace detail;
using geom::Point;

namespace {

using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

constexpr double F2DOT14_MAX = 32767.0 / 16384.0;
constexpr int MAX_COMPONENT_DEPTH = 64;

std::string fault(std::string_view fr, std::string_view en, std::string_view glyph) {
    return std::string(lang::english() ? en : fr) + " : " + std::string(glyph);
}

// ---- outlines ----

// One closed contour of path elements to a quadratic contour that keeps the start point first.
QContour quadratic_contour(const std::vector<model::PathEl>& els, double tolerance, const std::string& glyph) {
    using K = model::PathEl::Kind;
    QContour q;
    Point cur{};
    for (const auto& el : els) {
        switch (el.kind) {
        case K::MoveTo:
            cur = el.p[0];
            q.points.push_back(cur);
            q.on.push_back(true);
            break;
        case K::LineTo:
            cur = el.p[0];
            q.points.push_back(cur);
            q.on.push_back(true);
            break;
        case K::QuadTo:
            q.points.push_back(el.p[0]);
            q.on.push_back(false);
            cur = el.p[1];
            q.points.push_back(cur);
            q.on.push_back(true);
            break;
        case K::CubicTo: {
            Cubic c{cur, el.p[0], el.p[1], el.p[2]};
            auto s = curves_to_quadratic(std::span<const Cubic>(&c, 1), tolerance);
            if (!s) throw SourceFault{fault("courbe impossible à convertir en quadratiques", "a curve cannot be converted to quadratics", glyph)};
            const auto& pts = s->front();
            for (std::size_t i = 1; i + 1 < pts.size(); ++i) {
                q.points.push_back(pts[i]);
                q.on.push_back(false);
            }
            cur = el.p[2];
            q.points.push_back(cur);
            q.on.push_back(true);
            break;
        }
        case K::ClosePath: break;
        }
    }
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
    return q;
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

// Runs `work(i)` for i in [0, n) on a few threads.
template <class F>
void parallel_for(std::size_t n, F&& work) {
    unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    if (n < 64 || threads == 1) {
        for (std::size_t i = 0; i < n; ++i) work(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    std::exception_ptr error;
    std::mutex error_lock;
    std::vector<std::jthread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            try {
                for (std::size_t i; (i = next.fetch_add(16)) < n;)
                    for (std::size_t k = i; k < std::min(n, i + 16); ++k) work(k);
            } catch (...) {
                std::lock_guard lock(error_lock);
                if (!error) error = std::current_exception();
                next = n;
            }
        });
    pool.clear();
    if (error) std::rethrow_exception(error);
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
        if (b.size() > 0xFFFF) b.resize(0xFFFE);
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

    Bytes run();
    void outlines();
    void glyph_table(Bytes& glyf, Bytes& loca, bool& long_loca);
    std::optional<BuildError> compile_layout();
};

void Build::outlines() {
    const ufo::UfoLayer* layer = ufo.layers.empty() ? nullptr : &ufo.layers.front();
    static const ufo::UfoLayer empty_layer;
    if (!layer) layer = &empty_layer;
    const double tolerance = QUADRATIC_MAX_ERROR_EM * info.upm;

    // Glyph order: .notdef, the source's order without the glyphs it keeps out of the binary,
    // then the glyphs the order forgets, by name.
    std::set<std::string, std::less<>> skip;
    if (const auto* s = ufo.lib.find("public.skipExportGlyphs"); s && s->is_array())
        for (const auto& item : s->items)
            if (item.is_string()) skip.insert(item.text);
    std::vector<const ufo::UfoGlyph*> order;
    std::set<std::string, std::less<>> placed{".notdef"};
    order.push_back(skip.contains(".notdef") ? nullptr : layer->find(".notdef"));
    if (const auto* o = ufo.lib.find("public.glyphOrder"); o && o->is_array())
        for (const auto& item : o->items) {
            if (!item.is_string() || skip.contains(item.text)) continue;
            const auto* g = layer->find(item.text);
            if (g && placed.insert(g->name).second) order.push_back(g);
        }
    for (const auto& g : layer->glyphs)
        if (!skip.contains(g.name) && placed.insert(g.name).second) order.push_back(&g);
    if (order.size() > 0xFFFF) throw SourceFault{lang::tr("plus de 65 535 glyphes", "more than 65,535 glyphs")};

    // Every glyph of the layer is converted: glyphs kept out of the binary may still be drawn
    // into others as decomposed components.
    std::unordered_map<std::string_view, std::size_t> layer_index;
    for (std::size_t i = 0; i < layer->glyphs.size(); ++i) layer_index.emplace(layer->glyphs[i].name, i);
    std::vector<std::vector<QContour>> own(layer->glyphs.size());
    parallel_for(layer->glyphs.size(), [&](std::size_t i) { own[i] = glyph_contours(layer->glyphs[i], tolerance); });

    std::unordered_map<std::string_view, std::size_t> gid;
    for (std::size_t i = 0; i < order.size(); ++i) gid.emplace(i == 0 ? std::string_view(".notdef") : std::string_view(order[i]->name), i);

    // The whole drawing of a glyph, components included, as contours.
    std::function<void(std::string_view, const geom::Affine&, int, std::vector<QContour>&)> decompose =
        [&](std::string_view base, const geom::Affine& t, int depth, std::vector<QContour>& out) {
            auto it = layer_index.find(base);
            if (it == layer_index.end()) return;
            if (depth > MAX_COMPONENT_DEPTH)
                throw SourceFault{fault("composants en cycle ou trop imbriqués", "components in a cycle or nested too deep", base)};
            for (const auto& c : own[it->second]) out.push_back(transformed(c, t));
            for (const auto& c : layer->glyphs[it->second].components) {
                const double* x = c.xform;
                decompose(c.base, t * geom::Affine{x[0], x[1], x[2], x[3], x[4], x[5]}, depth + 1, out);
            }
        };

    glyphs.resize(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        TtGlyph& g = glyphs[i];
        const ufo::UfoGlyph* src = order[i];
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
            if (!layer_index.contains(c.base)) continue;  // a missing base draws nothing
            if (!gid.contains(c.base)) {
                decompose(c.base, t, 1, g.contours);  // a base kept out of the binary is drawn in
                continue;
            }
            kept.push_back({c.base, t});
        }
        bool overflow = std::any_of(kept.begin(), kept.end(), [](const ComponentRef& c) { return f2dot14_overflow(c.xform); });
        // TrueType glyphs are either contours or components: a mixed glyph is drawn whole.
        if (!kept.empty() && (!g.contours.empty() || overflow)) {
            for (const auto& c : kept) decompose(c.base, c.xform, 1, g.contours);
            kept.clear();
        }
        g.components = std::move(kept);
    }

    for (std::size_t i = 0; i < glyphs.size(); ++i)
        for (auto cp : glyphs[i].unicodes)
            if (cp <= 0x10FFFF) cmap.emplace_back(cp, static_cast<std::uint16_t>(i));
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
        if (state[i] == 1 || depth > MAX_COMPONENT_DEPTH)
            throw SourceFault{fault("composants en cycle", "components in a cycle", glyphs[i].name)};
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

std::optional<BuildError> Build::compile_layout() {
    std::vector<std::string> names;
    names.reserve(glyphs.size());
    for (auto& g : glyphs) names.push_back(g.name);
    auto map = fea::GlyphMap::from_names(names);
    std::string code = ufo.features;
    std::string generated = layout_code(ufo, glyphs, ufo.features);
    if (!generated.empty()) {
        if (!code.empty() && code.back() != '\n') code += '\n';
        code += generated;
    }
    if (code.find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
    // The sources stand alone in the build folder: an include has nothing to reach.
    auto text = std::make_shared<const std::string>(code);
    auto parsed = fea::parse(text, "features.fea", map, fea::memory_resolver("features.fea", text));
    std::vector<std::uint16_t> existing;
    for (int id : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17}) existing.push_back(static_cast<std::uint16_t>(id));
    if (parsed.has_errors() || !parsed.tree) {
        BuildError e{ErrorKind::feature_code, {}};
        if (!parsed.diagnostics.empty()) {
            const auto& d = parsed.diagnostics.front();
            e.text = d.file == "features.fea" ? fea::describe(d, code) : d.file + " : " + d.message;
        }
        return e;
    }
    auto compiled = fea::compile(*parsed.tree, map, existing);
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
    outlines();
    Bytes glyf, loca;
    bool long_loca = false;
    glyph_table(glyf, loca, long_loca);
    times.outlines = seconds_since(t0);

    t0 = Clock::now();
    if (auto e = compile_layout()) throw *e;
    times.layout = seconds_since(t0);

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
    Bytes out = cff::build_sfnt(0x00010000, std::move(tables));
    times.tables = seconds_since(t0);
    return out;
}

}  // namespace

std::expected<Bytes, BuildError> build_sources(const std::string& path, StageTimes* times) {
    StageTimes local;
    StageTimes& t = times ? *times : local;
    try {
        if (path.ends_with(".designspace"))
            return std::unexpected(BuildError{ErrorKind::other, lang::tr("la compilation des fontes variables n’est pas encore disponible",
                                                                         "compiling variable fonts is not available yet")});
        auto t0 = Clock::now();
        auto ufo = ufo::read_ufo(path);
        t.read = seconds_since(t0);
        if (!ufo) return std::unexpected(BuildError{ErrorKind::other, ufo.error()});
        Build b{*ufo, t, {}, {}, {}, {}, {}, {}, {}};
        return b.run();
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

}  // namespace quillery::compile
