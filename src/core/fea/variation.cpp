// Interpolation model and item variation store, packed the way the peer compiler packs them,
// so that the same feature code gives the same tables.
#include "core/fea/variation.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <set>
#include <tuple>

#include "core/fea/otl.h"

namespace quillery::fea::var {

namespace {

// Clamps to the axis range, then scales each side of the default by its own length, so the result
// stays within -1 to 1. With 100, 400 and 900, a value of 250 gives -150/300 = -0.5 and 650 gives
// 250/500 = 0.5. An axis of no extent gives 0.
double normalize_plain(double v, double lo, double def, double hi) {
    v = std::max(std::min(v, hi), lo);
    if (v == def || lo == hi) return 0.0;
    if ((v < def && lo != def) || (v > def && hi == def)) return (v - def) / (def - lo);
    return (v - def) / (hi - def);
}

// Piecewise-linear through the mapping's points, which are sorted by their first value.
double piecewise(double v, const std::vector<std::pair<double, double>>& points) {
    if (points.empty()) return v;
    // Beyond either end the curve goes on with slope 1, keeping the end point's offset: with
    // points (100, 20) and (900, 200), 50 gives -30 and 1000 gives 300.
    if (v <= points.front().first) return v + points.front().second - points.front().first;
    if (v >= points.back().first) return v + points.back().second - points.back().first;
    for (std::size_t i = 1; i < points.size(); ++i) {
        auto [a, b] = points[i - 1];
        auto [c, d] = points[i];
        if (v == a) return b;
        // A value on a point of the mapping is that point's own, never a rounding of it.
        if (v == c) return d;
        // Here v lies strictly between a and c, so the divisor is not zero. With the points (100,
        // 20) and (900, 200), 500 gives 20 + 180 * 400 / 800 = 110.
        if (v < c) return b + (d - b) * (v - a) / (c - a);
    }
    // Only a value that fails every comparison, a NaN, gets here when the points are sorted.
    return v;
}

}  // namespace

// Scales the user value first, then bends it through the mapping, itself rescaled to normalised
// terms. For an axis 100, 400, 900 mapped to 20, 80, 200 with an extra point 600 to 100, user 600
// is first 0.4 and comes out as 20/120, about 0.167.
double normalize(const Axis& axis, double user) {
    const double n = normalize_plain(user, axis.min, axis.default_value, axis.max);
    // The default is the default through any mapping, as the axis variations table keeps it.
    if (axis.map.empty() || n == 0.0) return n;
    // The mapping goes from user to design values; in normalised terms it is the axis's
    // segment map, from normalised user values to normalised design values.
    auto design = [&](double u) { return piecewise(u, axis.map); };
    // These calls read axis.map in the order it has, so it must already be sorted by user value;
    // only the segments built from it are sorted below.
    const double dmin = design(axis.min), ddef = design(axis.default_value), dmax = design(axis.max);
    // A mapping that turns the order of the three design values round leaves no range to scale in,
    // so the value stays as it was without the mapping.
    if (!(dmin <= ddef && ddef <= dmax)) return n;
    std::vector<std::pair<double, double>> segments;
    for (auto [u, d] : axis.map)
        segments.emplace_back(normalize_plain(u, axis.min, axis.default_value, axis.max),
                              normalize_plain(d, dmin, ddef, dmax));
    std::sort(segments.begin(), segments.end());
    return piecewise(n, segments);
}

// Gives nothing when two locations coincide or the default is not among them; otherwise solves the
// model and copies its regions, in the model's order, into the form the store builder takes.
std::optional<Model> Model::make(const std::vector<Location>& locations) {
    std::vector<interp::NormLocation> locs;
    for (auto& l : locations) {
        interp::NormLocation clean;
        // Axes at zero are dropped so that a location spelling out its defaults equals one that
        // leaves them out; both checks below compare whole locations and depend on it.
        for (auto& [a, v] : l)
            if (v != 0.0) clean[a] = v;
        locs.push_back(std::move(clean));
    }
    for (std::size_t i = 0; i < locs.size(); ++i)
        for (std::size_t j = i + 1; j < locs.size(); ++j)
            if (locs[i] == locs[j]) return std::nullopt;
    if (std::find(locs.begin(), locs.end(), interp::NormLocation{}) == locs.end()) return std::nullopt;
    Model m;
    m.model_ = interp::Model::make(locs);
    for (const auto& r : m.model_.regions) {
        Region region;
        for (const auto& [a, t] : r) region.emplace_back(a, Triple{t.lower, t.peak, t.upper});
        m.supports_.push_back(std::move(region));
    }
    return m;
}

// Regions are matched by exact equality and only ever appended, so a place handed out earlier
// stays valid for the life of the builder.
std::vector<std::size_t> StoreBuilder::regions(const std::vector<Region>& supports) {
    std::vector<std::size_t> out;
    out.reserve(supports.size());
    for (const Region& support : supports) {
        auto it = std::find(regions_.begin(), regions_.end(), support);
        // For a new region the distance to the end is the very place it is about to take. It has
        // to be read before push_back, which invalidates the iterator.
        out.push_back(static_cast<std::size_t>(it - regions_.begin()));
        if (it == regions_.end()) regions_.push_back(support);
    }
    return out;
}

uint32_t StoreBuilder::store(const std::vector<Region>& supports, const std::vector<int>& deltas) {
    return store(regions(supports), deltas);
}

// The result depends on the order of the pairs, which is sound because rows are sorted before they
// are looked up.
std::size_t StoreBuilder::RowHash::operator()(const Row& row) const noexcept {
    std::uint64_t h = 1469598103934665603ull;
    for (const auto& [r, d] : row) {
        h = (h ^ static_cast<std::uint64_t>(r)) * 1099511628211ull;
        h = (h ^ static_cast<std::uint32_t>(d)) * 1099511628211ull;
    }
    return static_cast<std::size_t>(h);
}

// Reduces the deltas to a sparse sorted row and gives equal rows the same index. Places {2, 0}
// with deltas {5, -3} become {(0, -3), (2, 5)}, the same row as places {0, 2} with {-3, 5}. Deltas
// missing at the end count as zero, and an all-zero row still gets an index, which `finish` maps
// to no_variation_index.
uint32_t StoreBuilder::store(const std::vector<std::size_t>& regions, const std::vector<int>& deltas) {
    Row& row = scratch_;
    row.clear();
    for (std::size_t i = 0; i < regions.size(); ++i)
        if (i < deltas.size() && deltas[i] != 0) row.emplace_back(regions[i], deltas[i]);
    std::sort(row.begin(), row.end());
    // Most rows come again (a kerning value repeats): looked up before a node is made.
    if (auto found = rows_.find(row); found != rows_.end()) return found->second;
    // The provisional index is the row's position in row_list_, which `finish` walks by that
    // number; the map and the list must therefore grow together.
    const auto index = static_cast<uint32_t>(row_list_.size());
    rows_.emplace(row, index);
    row_list_.push_back(row);
    return index;
}

namespace {

// How a row's deltas are encoded: per column, a nibble whose count of set bits is the byte
// width (0, 1, 2 or 4).
using Chars = std::vector<uint8_t>;  // one nibble per column

// Bytes one row takes under this encoding, since each set bit stands for one byte.
int popcount(const Chars& c) {
    int n = 0;
    for (uint8_t x : c) n += std::popcount(static_cast<unsigned>(x));
    return n;
}
// The fixed cost of a VarData, as `var_data` writes it: three 16-bit fields, then a 16-bit region
// index per used column. Two used columns cost 10 bytes.
int overhead_of(const Chars& c) {
    int n = 6;
    for (uint8_t x : c)
        if (x) n += 2;
    return n;
}
// The narrowest encoding that holds the row: {0, 5, 300} gives {0, 1, 3}.
Chars row_chars(const std::vector<int>& row) {
    Chars c(row.size(), 0);
    bool long_words = false;
    for (std::size_t i = 0; i < row.size(); ++i) {
        const int v = row[i];
        if (v) c[i] |= 1;
        if (v < -128 || v > 127) c[i] |= 2;
        if (v < -32768 || v > 32767) long_words = true;
    }
    // One value beyond 16 bits changes the whole row, as the columns of a VarData are then 4 or 2
    // bytes wide and never 1: {0, 5, 40000} gives {0, 3, 15}.
    if (long_words)
        for (std::size_t i = 0; i < row.size(); ++i) {
            const int v = row[i];
            c[i] = 0;
            if (v) c[i] |= 3;
            if (v < -32768 || v > 32767) c[i] |= 12;
        }
    return c;
}
Chars combine(const Chars& a, const Chars& b) {
    Chars c(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) c[i] = a[i] | b[i];
    return c;
}
// True when each column of `outer` has at least the bits of the same column of `inner`; both must
// have the same number of columns.
bool can_encode(const Chars& outer, const Chars& inner) {
    for (std::size_t i = 0; i < outer.size(); ++i)
        if (inner[i] & ~outer[i]) return false;
    return true;
}
// Characteristics compare as the integers whose nibbles they are, the first column lowest.
bool chars_less(const Chars& a, const Chars& b) {
    // The test decrements after comparing, so the unsigned index runs from the last column to 0
    // without wrapping. {3, 0} sorts before {0, 1}, as the last column decides first.
    for (std::size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i]) return a[i] < b[i];
    return false;
}

// Distinct rows that share one encoding, with the sizes that tell whether a merge pays. The member
// order matters: width and overhead are computed from chars, which must be initialised before
// them.
struct Enc {
    Chars chars;
    int width = 0, overhead = 0;
    std::set<std::vector<int>> items;
    Enc* best_new = nullptr;
    explicit Enc(Chars c) : chars(std::move(c)), width(popcount(chars)), overhead(overhead_of(chars)) {}
    int count() const { return static_cast<int>(items.size()); }
    // How many bytes each row could grow before the growth eats up the overhead: 3 rows of width 2
    // with overhead 10 have 9/3 - 2 = 1. There must be at least one row, or this divides by zero.
    // It is positive exactly when `gain` is.
    int room() const { return std::max(0, (overhead - 1) / count() - width); }
    int gain() const { return std::max(0, overhead - count() * (width + 1)); }
};

// One encoding's rows as a VarData: its columns ordered widest first, unused ones dropped.
std::vector<uint8_t> var_data(const std::vector<std::vector<int>>& items, std::size_t n) {
    // Column widths are measured afresh from the rows, so they follow the values held and not the
    // encoding's nibbles.
    std::vector<int> bytes(n, 0);
    for (auto& row : items)
        for (std::size_t c = 0; c < n; ++c) {
            const int v = row[c];
            const int b = v == 0 ? 0 : (v >= -128 && v < 128) ? 1 : (v >= -32768 && v < 32768) ? 2 : 4;
            bytes[c] = std::max(bytes[c], b);
        }
    std::vector<std::size_t> columns;
    for (int want : {4, 2, 1})
        for (std::size_t c = 0; c < n; ++c)
            if (bytes[c] == want) columns.push_back(c);
    const bool long_words = std::any_of(bytes.begin(), bytes.end(), [](int b) { return b > 2; });
    // Counts the leading columns that take the wider of the two sizes; this works because the
    // widest come first. Widths {1, 2, 0, 1} give the column order 1, 0, 3 and one wide column.
    std::size_t shorts = 0;
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (bytes[columns[i]] > (long_words ? 2 : 1)) shorts = i + 1;
    otl::Writer w;
    w.u16(static_cast<unsigned>(items.size()));
    // The top bit of the count says that wide columns take 32 bits and the others 16, instead of
    // 16 and 8.
    w.u16(static_cast<unsigned>(shorts | (long_words ? 0x8000u : 0u)));
    w.u16(static_cast<unsigned>(columns.size()));
    for (std::size_t c : columns) w.u16(static_cast<unsigned>(c));
    for (auto& row : items)
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const int v = row[columns[i]];
            if (i < shorts) {
                if (long_words) w.u32(static_cast<uint32_t>(v));
                else w.i16(v);
            } else if (long_words) {
                w.i16(v);
            } else {
                w.u8(static_cast<unsigned>(static_cast<uint8_t>(static_cast<int8_t>(v))));
            }
        }
    return w.take_bytes();
}

// The region list: each region's triple per axis, in the order of the axis tags.
std::vector<uint8_t> region_list(const std::vector<std::string>& tags, const std::vector<Region>& regions) {
    otl::Writer out;
    out.u16(static_cast<unsigned>(tags.size()));
    out.u16(static_cast<unsigned>(regions.size()));
    auto f2dot14 = [&](double v) { out.i16(static_cast<int>(std::lround(v * 16384.0))); };
    for (auto& r : regions)
        for (auto& tag : tags) {
            // An axis the region does not name keeps the zero triple, so each region writes the
            // same number of values.
            Triple t;
            for (auto& [a, x] : r)
                if (a == tag) t = x;
            f2dot14(t.lower);
            f2dot14(t.peak);
            f2dot14(t.upper);
        }
    return out.take_bytes();
}

// The row encodings merged while a merge saves bytes, as the peer tools do: each one either
// joins a wider one already done, merges with the one of the best gain, or is done as it is.
std::vector<Enc*> merge_encodings(std::vector<Enc*> first_seen, std::vector<std::unique_ptr<Enc>>& owned) {
    // The sorts are stable so that ties keep the order in which the encodings were first met, and
    // the same input gives the same bytes.
    std::stable_sort(first_seen.begin(), first_seen.end(), [](Enc* a, Enc* b) { return a->count() > b->count(); });
    std::map<int, std::vector<Enc*>> done_by_width;
    std::vector<int> width_order;  // widths in the order their lists were made
    auto mark_done = [&](Enc* e) {
        if (!done_by_width.count(e->width)) width_order.push_back(e->width);
        done_by_width[e->width].push_back(e);
    };
    std::vector<Enc*> todo;
    for (Enc* e : first_seen) {
        if (e->gain() == 0) mark_done(e);
        else todo.push_back(e);
    }
    auto find_best = [&](Enc* e) {
        e->best_new = nullptr;
        for (int w = e->width + 1; w <= e->width + e->room(); ++w) {
            Enc* found = nullptr;
            auto it = done_by_width.find(w);
            if (it != done_by_width.end())
                for (Enc* d : it->second)
                    if (can_encode(d->chars, e->chars)) {
                        found = d;
                        break;
                    }
            e->best_new = found;
        }
    };
    // Ascending, because the loop takes from the back: the encoding with the most room goes first.
    std::stable_sort(todo.begin(), todo.end(), [](Enc* a, Enc* b) { return a->room() < b->room(); });
    for (Enc* e : todo) find_best(e);
    while (!todo.empty()) {
        Enc* e = todo.back();
        todo.pop_back();
        std::optional<std::size_t> best_idx;
        for (std::size_t i = 0; i < todo.size(); ++i) {
            Enc* o = todo[i];
            const Chars c = combine(e->chars, o->chars);
            const int cw = popcount(c);
            // Bytes saved by sharing one header, less the bytes by which every row of both widens.
            // One row {1, 0} and one row {0, 1} give 8 + 8 - 10 - 1 - 1 = 4.
            const int combined_gain = e->overhead + o->overhead - overhead_of(c) - (cw - e->width) * e->count() -
                                      (cw - o->width) * o->count();
            const int this_gain = e->best_new ? e->overhead - (e->best_new->width - e->width) * e->count() : 0;
            const int other_gain = o->best_new ? o->overhead - (o->best_new->width - o->width) * o->count() : 0;
            if (combined_gain > this_gain + other_gain) best_idx = i;
        }
        if (!best_idx) {
            mark_done(e);
            continue;
        }
        Enc* o = todo[*best_idx];
        // `owned` holds the encodings through pointers, so those kept in the lists stay valid
        // while it grows.
        owned.push_back(std::make_unique<Enc>(combine(e->chars, o->chars)));
        Enc* merged = owned.back().get();
        merged->items.insert(e->items.begin(), e->items.end());
        merged->items.insert(o->items.begin(), o->items.end());
        find_best(merged);
        todo.erase(todo.begin() + static_cast<std::ptrdiff_t>(*best_idx));
        todo.push_back(merged);
    }
    std::vector<Enc*> encodings;
    for (int w : width_order)
        for (Enc* e : done_by_width[w]) encodings.push_back(e);
    // This order fixes the high half of every final index, as `finish` numbers the VarData by it.
    std::stable_sort(encodings.begin(), encodings.end(), [](Enc* a, Enc* b) {
        if (a->width != b->width) return a->width < b->width;
        return chars_less(a->chars, b->chars);
    });
    return encodings;
}

}  // namespace

// Expands the rows, groups them by encoding, merges the groups, numbers the rows and writes the
// store. It changes nothing in the builder.
StoreBuilder::Packed StoreBuilder::finish() const {
    Packed out;
    const std::size_t n = regions_.size();
    // Full rows, in the order the values were met; all-zero rows need no entry.
    std::vector<std::unique_ptr<Enc>> owned;
    std::vector<Enc*> first_seen;
    std::map<Chars, Enc*> by_chars;
    std::vector<std::optional<std::vector<int>>> full(row_list_.size());
    for (std::size_t id = 0; id < row_list_.size(); ++id) {
        if (row_list_[id].empty()) continue;
        // Rows are widened only now, when all regions are known: a row stored before later regions
        // were added has zeros in their columns, and all rows have equal length.
        std::vector<int> row(n, 0);
        for (auto [r, d] : row_list_[id]) row[r] += d;
        Chars c = row_chars(row);
        auto it = by_chars.find(c);
        if (it == by_chars.end()) {
            owned.push_back(std::make_unique<Enc>(c));
            it = by_chars.emplace(c, owned.back().get()).first;
            first_seen.push_back(owned.back().get());
        }
        it->second->items.insert(row);
        // Moved last, since the insertion above still needs the row; entries left unset mark the
        // all-zero rows.
        full[id] = std::move(row);
    }
    const std::vector<Enc*> encodings = merge_encodings(std::move(first_seen), owned);

    // Each encoding becomes one VarData, its columns ordered widest first, unused ones dropped.
    std::map<std::vector<int>, uint32_t> final_index;
    otl::Writer store;
    std::vector<std::vector<uint8_t>> datas;
    for (std::size_t major = 0; major < encodings.size(); ++major) {
        // The set yields its rows sorted, and the same list goes to `var_data`, so a row's number
        // here is its place in the bytes.
        std::vector<std::vector<int>> items(encodings[major]->items.begin(), encodings[major]->items.end());
        // VarData number in the high 16 bits, row number in the low: row 5 of VarData 2 is 131077.
        for (std::size_t minor = 0; minor < items.size(); ++minor)
            final_index[items[minor]] = static_cast<uint32_t>((major << 16) + minor);
        datas.push_back(var_data(items, n));
    }
    for (std::size_t id = 0; id < full.size(); ++id)
        out.map[static_cast<uint32_t>(id)] = full[id] ? final_index.at(*full[id]) : no_variation_index;

    const std::vector<uint8_t> regions = region_list(tags_, regions_);
    // Format, region list offset, VarData count, then a 4-byte offset for each VarData: 16 bytes
    // for two. The region list follows at once, so this is also its offset.
    const uint32_t header = static_cast<uint32_t>(2 + 4 + 2 + 4 * datas.size());
    store.u16(1);
    store.u32(header);
    store.u16(static_cast<unsigned>(datas.size()));
    // Offsets count from the start of the store, so the blocks must be appended below in just this
    // order: regions first, then each VarData.
    uint32_t offset = header + static_cast<uint32_t>(regions.size());
    for (auto& d : datas) {
        store.u32(offset);
        offset += static_cast<uint32_t>(d.size());
    }
    store.append(regions);
    for (auto& d : datas) store.append(d);
    out.bytes = store.take_bytes();
    return out;
}

}  // namespace quillery::fea::var
