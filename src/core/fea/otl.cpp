/*
 * Builds font tables as a graph of byte objects joined by offsets, then flattens the graph into
 * bytes. coverage, class_def, device and anchor each fill a Writer and hand its object to
 * Graph::add, which returns an id and reuses an equal object if there is one. Links name their
 * targets by id, so a child is added before its parent. serialize orders what a root reaches,
 * assigns positions and only then writes the offsets; it returns nothing if one does not fit. The
 * buffers of duplicates and of destroyed graphs pass through a pool per thread to later Writers.
 */
#include "core/fea/otl.h"

#include <algorithm>
#include <cstring>
#include <tuple>

namespace quillery::fea::otl {

namespace {

// Depends on the order of its inputs, so the same links in another order hash differently, in step
// with same_links.
uint64_t mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
}

// Seeded with the size because the last partial word is padded with zeros: without it, the bytes
// {1} and {1, 0} would hash alike. Words are read in the machine's byte order, so the hash is for
// use in memory only.
uint64_t hash_of(const Obj& o) {
    // The bytes a word at a time, then the links folded in.
    uint64_t h = 0xcbf29ce484222325ULL ^ o.data.size();
    const uint8_t* p = o.data.data();
    std::size_t n = o.data.size();
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDULL;
        h ^= h >> 32;
    }
    uint64_t w = 0;
    if (n) std::memcpy(&w, p, n);
    h = (h ^ w) * 0xC4CEB9FE1A85EC53ULL;
    h ^= h >> 29;
    for (const Link& l : o.links) h = mix(mix(mix(h, l.pos), l.width), l.target);
    return h;
}

// Comparing target ids is enough: equal children added earlier to the same graph already share one
// id, so subtrees need not be walked.
bool same_links(const std::vector<Link>& a, const std::vector<Link>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].pos != b[i].pos || a[i].width != b[i].width || a[i].target != b[i].target) return false;
    return true;
}

}  // namespace

namespace {

// Lists of dropped objects, emptied, for the next writers of this thread. Small ones only, and
// a bounded number, so that what stays between compiles is small.
struct ObjPool {
    // At most 512 lists of each kind and 1024 bytes a list: no more than 512 KiB of bytes and 512
    // KiB of links stay with a thread.
    static constexpr std::size_t max_lists = 512, max_bytes = 1024;
    std::vector<std::vector<uint8_t>> data;
    std::vector<std::vector<Link>> links;
    // Leaves `o` without usable contents, so it is for objects about to be dropped. Clearing keeps
    // the capacity, which is what the pool is for, and lets the next Writer fill the list with
    // zeros from the start.
    void give(Obj& o) {
        if (data.size() < max_lists && o.data.capacity() <= max_bytes) {
            o.data.clear();
            data.push_back(std::move(o.data));
        }
        if (links.size() < max_lists && o.links.capacity() != 0 && o.links.capacity() <= max_bytes / sizeof(Link)) {
            o.links.clear();
            links.push_back(std::move(o.links));
        }
    }
};

// One pool per thread, so no lock is needed. Lists go to the pool of the thread that drops them,
// which need not be the one that filled them.
ObjPool& obj_pool() {
    thread_local ObjPool pool;
    return pool;
}

}  // namespace

Writer::Writer() {
    ObjPool& pool = obj_pool();
    if (!pool.data.empty()) {
        o.data = std::move(pool.data.back());
        pool.data.pop_back();
    }
    if (!pool.links.empty()) {
        o.links = std::move(pool.links.back());
        pool.links.pop_back();
    }
    // The whole capacity is room (zero) for the writes.
    o.data.resize(std::max<std::size_t>(32, o.data.capacity()));
}

// Runs on whichever thread destroys the graph; lists the pool refuses are freed as usual.
Graph::~Graph() {
    ObjPool& pool = obj_pool();
    for (Obj& o : objs_) pool.give(o);
}

// Doubling keeps many small writes cheap; the second term serves one large write. With 32 bytes of
// room, 30 used and 100 wanted, the room becomes 130, not 64.
void Writer::grow(std::size_t n) { o.data.resize(std::max(2 * o.data.size(), size_ + n)); }

// An open-addressed hash table with linear probing. A slot holds id + 1, so 0 means free, and
// hashes_ runs parallel to objs_. An id is the object's index in objs_ and is not changed by later
// additions.
uint32_t Graph::add(Obj o) {
    const uint64_t h = hash_of(o);
    // The table stays at most half full, so a probe always meets a free slot and stops. Sizes go
    // 64, 128 and so on, powers of two as the mask requires: with 64 slots, the add that finds 32
    // objects stored doubles them.
    if (2 * (objs_.size() + 1) > slots_.size()) {
        slots_.assign(std::max<std::size_t>(64, 2 * slots_.size()), 0);
        const std::size_t mask = slots_.size() - 1;
        // The stored objects are known to differ, so they are placed again by their saved hashes
        // without comparing contents.
        for (std::size_t i = 0; i < objs_.size(); ++i) {
            std::size_t at = hashes_[i] & mask;
            while (slots_[at]) at = (at + 1) & mask;
            slots_[at] = static_cast<uint32_t>(i + 1);
        }
    }
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = h & mask;
    for (; slots_[at]; at = (at + 1) & mask) {
        const uint32_t id = slots_[at] - 1;
        if (hashes_[id] != h) continue;
        const Obj& e = objs_[id];
        // Equal hashes do not prove equal objects, so the contents decide.
        if (e.data == o.data && same_links(e.links, o.links)) {
            obj_pool().give(o);
            return id;
        }
    }
    const uint32_t id = static_cast<uint32_t>(objs_.size());
    objs_.push_back(std::move(o));
    hashes_.push_back(h);
    // The probe above ended on this free slot, and nothing has moved the table since.
    slots_[at] = id + 1;
    return id;
}

namespace {

// Parents before children (reverse post-order), so every offset points forwards even to a
// subtable that several parents share. Targets of 32-bit offsets (extension subtables) go
// after everything reached through 16-bit offsets, which keeps those short.
void place(const std::vector<Obj>& objs, uint32_t root, std::vector<int64_t>& at, std::vector<uint32_t>& order) {
    std::vector<uint32_t> deferred;
    // Shared by both walks: an object reached in the first is not placed again by the second.
    std::vector<uint8_t> seen(objs.size(), 0);
    // A depth-first walk with its own stack, so deep graphs do not use up the call stack. Roots
    // and links are taken last first, because the reversal at the end turns them round: a root
    // linking to A then B finishes B, A, root and is placed root, A, B.
    auto walk = [&](const std::vector<uint32_t>& roots, bool defer_wide) {
        std::vector<uint32_t> post;
        std::vector<std::pair<uint32_t, std::size_t>> stack;
        for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
            if (seen[*it]) continue;
            seen[*it] = 1;
            stack.emplace_back(*it, 0);
            while (!stack.empty()) {
                auto& [id, next] = stack.back();
                const auto& links = objs[id].links;
                if (next < links.size()) {
                    const Link& l = links[links.size() - 1 - next];
                    // Must come before the emplace_back below, which may move the stack and leave
                    // `id` and `next` dangling.
                    ++next;
                    if (defer_wide && l.width == 4) {
                        deferred.push_back(l.target);
                        continue;
                    }
                    if (!seen[l.target]) {
                        seen[l.target] = 1;
                        stack.emplace_back(l.target, 0);
                    }
                    continue;
                }
                post.push_back(id);
                stack.pop_back();
            }
        }
        order.insert(order.end(), post.rbegin(), post.rend());
    };
    walk({root}, true);
    // Deferred targets were met last link first; put them back in written order.
    std::reverse(deferred.begin(), deferred.end());
    // Wide links are followed directly this time. A target listed twice, or already reached
    // through a 16-bit offset, is skipped by `seen`.
    walk(deferred, false);
    for (uint32_t id : order) at[id] = 0;
}

}  // namespace

// Positions are settled for all objects before a link is written, since offsets point to objects
// further on. What the root does not reach is left out of the result.
std::optional<std::vector<uint8_t>> Graph::serialize(uint32_t root) const {
    std::vector<int64_t> at(objs_.size(), -1);
    std::vector<uint32_t> order;
    place(objs_, root, at, order);
    int64_t size = 0;
    for (uint32_t id : order) {
        at[id] = size;
        size += static_cast<int64_t>(objs_[id].data.size());
        // An object of 5 bytes takes 6; the extra byte is zero from the fill of `out`.
        size += size & 1;  // keep tables on even offsets
    }
    std::vector<uint8_t> out(static_cast<std::size_t>(size), 0);
    for (uint32_t id : order) {
        const Obj& o = objs_[id];
        std::copy(o.data.begin(), o.data.end(), out.begin() + at[id]);
        for (const Link& l : o.links) {
            // Measured from the start of the object that holds the link, not from the link's own
            // field: a parent at 100 and a child at 140 give 40, written at 100 + pos.
            const int64_t rel = at[l.target] - at[id];
            // Offsets are unsigned. The distance is negative when an object placed by the second
            // walk links to one the first walk had already placed.
            if (rel < 0) return std::nullopt;
            const std::size_t p = static_cast<std::size_t>(at[id]) + l.pos;
            if (l.width == 2) {
                // 65535 is the furthest a 16-bit offset reaches; beyond it the whole layout is
                // given up rather than cut short.
                if (rel > 0xFFFF) return std::nullopt;
                out[p] = static_cast<uint8_t>(rel >> 8);
                out[p + 1] = static_cast<uint8_t>(rel);
            } else {
                if (rel > 0xFFFFFFFFLL) return std::nullopt;
                for (int k = 0; k < 4; ++k) out[p + static_cast<std::size_t>(k)] = static_cast<uint8_t>(rel >> (24 - 8 * k));
            }
        }
    }
    return out;
}

// Adds up the bytes of what the roots reach, counting a shared object once. The padding serialize
// adds is not included. Though const, it writes to the marks and the stack kept in the graph, so
// two threads must not measure one graph at the same time.
std::size_t Graph::reach_size(const std::vector<uint32_t>& roots) const {
    // An object is seen in this walk when its mark is the walk's number: the marks are not
    // cleared between walks (a graph is measured often, and holds thousands of objects).
    if (++walk_ == 0) {
        // The counter has wrapped to 0. Old marks could match the numbers about to be reused, and
        // 0 must go on meaning "not seen" for new entries.
        marks_.assign(marks_.size(), 0);
        walk_ = 1;
    }
    if (marks_.size() < objs_.size()) marks_.resize(objs_.size(), 0);
    auto& stack = walk_stack_;
    stack.clear();
    std::size_t n = 0;
    for (uint32_t r : roots) {
        if (marks_[r] == walk_) continue;
        // Marked when pushed, not when popped, so an object reached by two links is stacked once.
        marks_[r] = walk_;
        stack.push_back(r);
        while (!stack.empty()) {
            const Obj& o = objs_[stack.back()];
            stack.pop_back();
            n += o.data.size();
            for (const Link& l : o.links)
                if (marks_[l.target] != walk_) {
                    marks_[l.target] = walk_;
                    stack.push_back(l.target);
                }
        }
    }
    return n;
}

uint32_t coverage(Graph& g, const std::vector<GlyphId>& given) {
    // Most lists come sorted and unique; the others are put in order in a scratch list.
    thread_local std::vector<GlyphId> scratch;
    const std::vector<GlyphId>* list = &given;
    // "<=" catches duplicates as well as disorder. The caller's list is not changed.
    for (std::size_t i = 1; i < given.size(); ++i)
        if (given[i] <= given[i - 1]) {
            scratch.assign(given.begin(), given.end());
            std::sort(scratch.begin(), scratch.end());
            scratch.erase(std::unique(scratch.begin(), scratch.end()), scratch.end());
            list = &scratch;
            break;
        }
    const std::vector<GlyphId>& glyphs = *list;
    // Runs of consecutive glyphs.
    std::size_t ranges = 0;
    for (std::size_t i = 0; i < glyphs.size(); ++i)
        if (i == 0 || glyphs[i - 1] + 1 != glyphs[i]) ++ranges;
    Writer w;
    w.reserve(4 + 2 * std::min(glyphs.size(), 3 * ranges));
    // A list takes 4 + 2 * glyphs bytes and ranges 4 + 6 * ranges. Glyphs 10 to 19 make one range:
    // 10 bytes against 24. On a tie, and for no glyphs, the list form is used.
    if (!glyphs.empty() && ranges * 3 < glyphs.size()) {
        w.u16(2);
        w.u16(static_cast<unsigned>(ranges));
        for (std::size_t i = 0; i < glyphs.size();) {
            std::size_t j = i + 1;
            while (j < glyphs.size() && glyphs[j - 1] + 1 == glyphs[j]) ++j;
            w.u16(glyphs[i]);
            w.u16(glyphs[j - 1]);
            // The index of the range's first glyph in the whole list: 5 to 8 and 20 to 23 give (5,
            // 8, 0) and (20, 23, 4).
            w.u16(static_cast<unsigned>(i));
            i = j;
        }
    } else {
        w.u16(1);
        w.u16(static_cast<unsigned>(glyphs.size()));
        const std::size_t at = w.extend16(glyphs.size());
        for (std::size_t i = 0; i < glyphs.size(); ++i) w.put16(at + 2 * i, glyphs[i]);
    }
    return g.add(w.take());
}

// A map is ordered by glyph and has no duplicates, which is what the overload below relies on.
uint32_t class_def(Graph& g, const std::map<GlyphId, uint16_t>& classes) {
    return class_def(g, ClassList(classes.begin(), classes.end()));
}

namespace {
// Glyphs a to b, both included, that share class c.
struct ClassRange {
    GlyphId a, b;
    uint16_t c;
};
}  // namespace

// The list must be in ascending glyph order without duplicates: it is not sorted here, and the
// span and the ranges are both derived from that order.
uint32_t class_def(Graph& g, const ClassList& classes) {
    // Scratch lists of this thread, refilled per call.
    thread_local std::vector<std::pair<GlyphId, uint16_t>> entries;
    thread_local std::vector<ClassRange> ranges;
    entries.clear();
    ranges.clear();
    // Class 0 is what a glyph that is not listed has, so such entries need no room.
    for (auto [gid, c] : classes)
        if (c != 0) entries.emplace_back(gid, c);
    Writer w;
    if (entries.empty()) {
        w.u16(2);
        w.u16(0);
        return g.add(w.take());
    }
    for (auto [gid, c] : entries) {
        if (!ranges.empty() && ranges.back().b + 1 == gid && ranges.back().c == c) ranges.back().b = gid;
        else ranges.push_back({gid, gid, c});
    }
    // Format 1 stores a class for each glyph from first to last, format 2 only the runs. Glyphs 10
    // and 500 in class 1 span 491, so 988 bytes against 16 and format 2 wins. Glyphs 10 and 11 in
    // class 1 and 12 in class 2 take 12 against 16, so format 1 wins.
    const std::size_t span = static_cast<std::size_t>(entries.back().first - entries.front().first + 1);
    const std::size_t size1 = 6 + 2 * span, size2 = 4 + 6 * ranges.size();
    w.reserve(std::min(size1, size2));
    if (size2 < size1) {
        w.u16(2);
        w.u16(static_cast<unsigned>(ranges.size()));
        for (auto& r : ranges) {
            w.u16(r.a);
            w.u16(r.b);
            w.u16(r.c);
        }
    } else {
        w.u16(1);
        w.u16(entries.front().first);
        w.u16(static_cast<unsigned>(span));
        const std::size_t at = w.extend16(span);  // zeros: glyphs without a class
        for (auto [gid, c] : entries) w.put16(at + 2 * static_cast<std::size_t>(gid - entries.front().first), c);
    }
    return g.add(w.take());
}

// A variation takes precedence over deltas: its index goes out as two words, high half first, with
// 0x8000 where the other form has its format. With neither, no object is added.
std::optional<uint32_t> device(Graph& g, const std::optional<Device>& d) {
    if (d && d->variation) {
        Writer w;
        w.u16(d->var_index >> 16);
        w.u16(d->var_index & 0xFFFF);
        w.u16(0x8000);
        return g.add(w.take());
    }
    if (!d || d->deltas.empty()) return std::nullopt;
    int lo = 0, hi = 0;
    for (int v : d->deltas) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // The narrowest width that holds all deltas: 2 bits for -2 to 1, 4 bits for -8 to 7, otherwise
    // 8.
    const int format = (lo > -3 && hi < 2) ? 1 : (lo > -9 && hi < 8) ? 2 : 3;
    const int bits = format == 1 ? 2 : format == 2 ? 4 : 8;
    Writer w;
    w.u16(static_cast<unsigned>(d->start));
    w.u16(static_cast<unsigned>(d->end));
    w.u16(static_cast<unsigned>(format));
    uint32_t word = 0;
    int filled = 0;
    for (int v : d->deltas) {
        // The mask removes the sign bits a negative delta would spread over its neighbours. The
        // widths divide 16, so a word fills exactly.
        word = (word << bits) | (static_cast<uint32_t>(v) & ((1u << bits) - 1));
        filled += bits;
        if (filled == 16) {
            w.u16(word);
            word = 0;
            filled = 0;
        }
    }
    // The last word is packed from the top: deltas 1, -2, 0 give the bits 01 10 00, shifted left
    // by 10 to 0x6000.
    if (filled) w.u16(word << (16 - filled));
    return g.add(w.take());
}

static bool same_device(const std::optional<Device>& a, const std::optional<Device>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    return a->start == b->start && a->end == b->end && a->deltas == b->deltas && a->variation == b->variation &&
           a->var_index == b->var_index;
}

bool Value::operator==(const Value& o) const {
    if (format != o.format) return false;
    for (int i = 0; i < 4; ++i)
        if (v[i] != o.v[i] || !same_device(dev[i], o.dev[i])) return false;
    return true;
}

// Orders by format, then the numbers, then the devices, an absent device before a present one. It
// compares the same fields as operator==, so two values of which neither is less are equal.
bool Value::operator<(const Value& o) const {
    if (format != o.format) return format < o.format;
    for (int i = 0; i < 4; ++i)
        if (v[i] != o.v[i]) return v[i] < o.v[i];
    for (int i = 0; i < 4; ++i) {
        auto key = [](const std::optional<Device>& d) {
            return d ? std::make_tuple(1, d->variation, d->var_index, d->start, d->end, d->deltas)
                     : std::make_tuple(0, false, 0u, 0, 0, std::vector<int>{});
        };
        if (key(dev[i]) != key(o.dev[i])) return key(dev[i]) < key(o.dev[i]);
    }
    return false;
}

// `format` decides the fields, not v.format, so values of different formats can be written in one
// common shape. Bits 0 to 3 select the numbers and bits 4 to 7 the devices, and all numbers come
// first: 0x0044 writes v[2], then the offset of dev[2].
void write_value(Graph& g, Writer& w, const Value& v, uint16_t format) {
    for (int i = 0; i < 4; ++i)
        if (format & (1u << i)) w.i16(v.v[i]);
    for (int i = 0; i < 4; ++i)
        if (format & (0x10u << i)) w.off16(device(g, v.dev[i]));
}

bool Anchor::operator==(const Anchor& o) const {
    return x == o.x && y == o.y && point == o.point && same_device(dx, o.dx) && same_device(dy, o.dy);
}

// Devices win over a contour point: with either device set, format 3 is written and the point is
// left out. An absent anchor adds no object.
std::optional<uint32_t> anchor(Graph& g, const std::optional<Anchor>& a) {
    if (!a) return std::nullopt;
    Writer w;
    if (a->dx || a->dy) {
        // Added to the graph first, because the links written below need their ids.
        auto dx = device(g, a->dx);
        auto dy = device(g, a->dy);
        w.u16(3);
        w.i16(a->x);
        w.i16(a->y);
        w.off16(dx);
        w.off16(dy);
    } else if (a->point) {
        w.u16(2);
        w.i16(a->x);
        w.i16(a->y);
        w.u16(static_cast<unsigned>(*a->point));
    } else {
        w.u16(1);
        w.i16(a->x);
        w.i16(a->y);
    }
    return g.add(w.take());
}

}  // namespace quillery::fea::otl
