// Pair positioning to kerning: the kern feature's PairPos lookups become kerning groups and
// per-master kerning values, class pairs expanded only to group pairs, glyph pairs written only
// where they differ from what their groups give.
#include <algorithm>
#include <bit>
#include <span>

#include <fmt/format.h>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/sfntimport/internal.h"
#include "core/threads/threads.h"

namespace quillery::sfntimport {

using namespace detail;

namespace {

using Values = std::vector<double>;

std::uint32_t pair_key(std::uint16_t a, std::uint16_t b) { return (std::uint32_t{a} << 16) | b; }

std::size_t value_record_size(std::uint16_t format) { return 2 * static_cast<std::size_t>(std::popcount(format)); }

struct Context {
    const std::vector<ImportMaster>& masters;
    const VarStore* store;
};

// Where a value record of a format holds the first glyph's x advance and its device offset.
struct RecordLayout {
    bool advance = false, device = false;
    std::size_t advance_at = 0, device_at = 0;
    explicit RecordLayout(std::uint16_t format)
        : advance(format & 0x0004), device(format & 0x0040),
          advance_at(2 * static_cast<std::size_t>(std::popcount(static_cast<unsigned>(format & 0x0003)))),
          device_at(2 * static_cast<std::size_t>(std::popcount(static_cast<unsigned>(format & 0x003F)))) {}
};

// Per-master values of the first glyph's x advance in a value record at `record` of `data`,
// appended to `out`; `base` is the table that device offsets are relative to.
void record_values(const Context& ctx, Span data, std::size_t record, const RecordLayout& layout, Span base, Values& out) {
    const double value = layout.advance ? i16(data, record + layout.advance_at) : 0;
    std::optional<std::pair<std::uint16_t, std::uint16_t>> variation;
    if (layout.device && ctx.store) {
        const std::size_t off = u16(data, record + layout.device_at);
        if (const auto device = at_offset(base, off, 6); device && u16(*device, 4) == 0x8000)
            variation = std::pair(u16(*device, 0), u16(*device, 2));
    }
    for (const auto& m : ctx.masters) {
        double delta = 0;
        if (variation && std::any_of(m.coords.begin(), m.coords.end(), [](std::int16_t c) { return c != 0; }))
            delta = ctx.store->delta(variation->first, variation->second, m.coords);
        out.push_back(round_half_away(value + delta));
    }
}

// Whether a value record's x advance is 0 at every master without reading its deltas: no
// advance (or 0) and no variation that could move it.
bool zero_record(const Context& ctx, Span data, std::size_t record, const RecordLayout& layout) {
    if (layout.device && ctx.store) return false;
    return !layout.advance || i16(data, record + layout.advance_at) == 0;
}

// A class-based subtable (format 2) of a kerning lookup: its second classes per glyph (0: none)
// and its non-zero class values, ordered by first class then second class.
struct ClassSubtable {
    std::uint16_t lookup = 0;  // position in the kerning lookups
    std::vector<std::uint16_t> second_class;
    struct Entry {
        std::uint16_t second;
        std::uint32_t values;  // offset in the value pool
    };
    std::vector<Entry> entries;
    std::vector<std::uint32_t> row_begin;  // per first class, then the end

    std::span<const Entry> row(std::uint16_t first) const {
        if (std::size_t{first} + 1 >= row_begin.size()) return {};
        return std::span(entries).subspan(row_begin[first], row_begin[first + 1] - row_begin[first]);
    }
};

// The pair adjustments of the kerning lookups as read, by glyph identifier: per lookup, its glyph
// pairs (sorted, the first of a repeated pair kept) and the class subtable and first class that
// claim each first glyph; the class subtables in lookup then subtable order. Values sit in one
// pool, one per master each. Reading stops past `max_layout_entries` entries (`cut`).
struct PairTables {
    static constexpr std::uint64_t unclaimed = ~std::uint64_t{0};
    std::size_t glyphs = 0;  // the font's glyphs; identifiers past them are only marked as claimed
    Values pool;
    std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> pairs;  // (pair key, values)
    // Per lookup, per glyph: class subtable index << 16 | first class, or `unclaimed`.
    std::vector<std::vector<std::uint64_t>> claims;
    std::vector<std::vector<std::uint16_t>> claimed_past;  // claimed glyphs past the font's, unsorted
    std::vector<ClassSubtable> subtables;
    bool found = false;
    bool cut = false;

    bool claimed(std::size_t p, std::uint16_t g) const {
        if (g < glyphs) return claims[p][g] != unclaimed;
        return std::find(claimed_past[p].begin(), claimed_past[p].end(), g) != claimed_past[p].end();
    }
};

bool all_zero(const double* v, std::size_t n) {
    return std::all_of(v, v + n, [](double x) { return x == 0; });
}

PairTables read_pair_tables(Span list, const std::vector<std::uint16_t>& kern_lookups, const Context& ctx, std::size_t glyphs) {
    const std::size_t lookups = kern_lookups.size();
    const std::size_t n_masters = ctx.masters.size();
    PairTables out;
    out.glyphs = glyphs;
    auto& [_, pool, pairs, claims, claimed_past, subtables, found, cut] = out;
    pairs.resize(lookups);
    claims.resize(lookups);
    claimed_past.resize(lookups);
    std::size_t budget = max_layout_entries;
    std::vector<std::uint16_t> first_class;

    for (std::size_t p = 0; p < lookups && !cut; ++p) {
        const auto lookup = read_lookup(list, kern_lookups[p], 9);
        if (!lookup || lookup->type != 2) continue;
        claims[p].assign(glyphs, PairTables::unclaimed);
        for (std::size_t s = 0; s < lookup->subtables.size() && !cut; ++s) {
            const Span t = lookup->subtables[s];
            const std::uint16_t format = u16(t, 0);
            const std::uint16_t vf1 = u16(t, 4), vf2 = u16(t, 6);
            const std::size_t size1 = value_record_size(vf1), size2 = value_record_size(vf2);
            const RecordLayout layout(vf1);
            if (format == 2 && t.size() >= 16) {
                const auto cov_t = at_offset(t, u16(t, 2), 4);
                const auto cd1_t = at_offset(t, u16(t, 8), 4);
                const auto cd2_t = at_offset(t, u16(t, 10), 4);
                if (!cov_t || !cd1_t || !cd2_t) continue;
                const auto coverage = read_coverage(*cov_t);
                if (!coverage) continue;
                first_class.assign(glyphs, 0);
                ClassSubtable sub;
                sub.lookup = static_cast<std::uint16_t>(p);
                sub.second_class.assign(glyphs, 0);
                if (!read_class_def(*cd1_t, first_class) || !read_class_def(*cd2_t, sub.second_class)) continue;
                const std::uint64_t index = subtables.size();
                for (const auto& [g, k] : *coverage) {
                    if (out.claimed(p, g)) continue;
                    if (g < glyphs) claims[p][g] = (index << 16) | first_class[g];
                    else claimed_past[p].push_back(g);
                }
                const std::size_t c1 = u16(t, 12), c2 = u16(t, 14);
                const std::size_t rec = size1 + size2;
                if (rec > 0) {
                    sub.row_begin.reserve(c1 + 1);
                    for (std::size_t i = 0; i < c1 && !cut; ++i) {
                        sub.row_begin.push_back(static_cast<std::uint32_t>(sub.entries.size()));
                        for (std::size_t j = 1; j < c2; ++j) {
                            const std::size_t at = 16 + (i * c2 + j) * rec;
                            if (!fits(t, at, rec) || zero_record(ctx, t, at, layout)) continue;
                            const std::size_t v = pool.size();
                            record_values(ctx, t, at, layout, t, pool);
                            if (all_zero(pool.data() + v, n_masters)) {
                                pool.resize(v);
                                continue;
                            }
                            if (budget-- == 0) {
                                pool.resize(v);
                                cut = true;
                                break;
                            }
                            sub.entries.push_back({static_cast<std::uint16_t>(j), static_cast<std::uint32_t>(v)});
                        }
                    }
                    sub.row_begin.push_back(static_cast<std::uint32_t>(sub.entries.size()));
                }
                subtables.push_back(std::move(sub));
                found = true;
            } else if (format == 1 && t.size() >= 10) {
                const auto cov_t = at_offset(t, u16(t, 2), 4);
                const auto coverage = cov_t ? read_coverage(*cov_t) : std::nullopt;
                if (!coverage) continue;
                const std::size_t sets = u16(t, 8);
                if (!fits(t, 10, 2 * sets)) continue;
                const std::size_t rec = 2 + size1 + size2;
                for (const auto& [g, k] : *coverage) {
                    if (cut) break;
                    if (out.claimed(p, g) || k >= sets) continue;
                    const auto set = at_offset(t, u16(t, 10 + 2 * k), 2);
                    if (!set) continue;
                    const std::size_t count = u16(*set, 0);
                    for (std::size_t i = 0; i < count; ++i) {
                        const std::size_t at = 2 + i * rec;
                        if (!fits(*set, at, rec)) break;
                        found = true;
                        if (budget-- == 0) {
                            cut = true;
                            break;
                        }
                        const std::uint16_t second = u16(*set, at);
                        pairs[p].emplace_back(pair_key(g, second), static_cast<std::uint32_t>(pool.size()));
                        record_values(ctx, *set, at + 2, layout, *set, pool);
                    }
                }
            }
        }
        // The first of a repeated pair holds.
        auto& mine = pairs[p];
        std::stable_sort(mine.begin(), mine.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        mine.erase(std::unique(mine.begin(), mine.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                   mine.end());
    }
    return out;
}

struct Group {
    std::vector<std::uint16_t> members;
    std::span<const std::uint64_t> signature;
};

// Glyphs with equal signatures form one group, members ascending, groups ordered by lowest
// member. Signatures are runs of `sigs` (glyph g's from `begin[g]` to `begin[g + 1]`), each
// sorted; glyphs without any are in no group.
std::vector<Group> class_partition(const std::vector<std::uint64_t>& sigs, const std::vector<std::uint32_t>& begin) {
    auto sig = [&](std::size_t g) { return std::span(sigs).subspan(begin[g], begin[g + 1] - begin[g]); };
    std::vector<std::uint16_t> order;
    for (std::size_t g = 0; g + 1 < begin.size(); ++g)
        if (begin[g + 1] > begin[g]) order.push_back(static_cast<std::uint16_t>(g));
    std::stable_sort(order.begin(), order.end(), [&](std::uint16_t a, std::uint16_t b) {
        const auto x = sig(a), y = sig(b);
        return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
    });
    std::vector<Group> groups;
    for (std::size_t i = 0; i < order.size();) {
        const auto s = sig(order[i]);
        Group group{{}, s};
        for (; i < order.size() && std::ranges::equal(sig(order[i]), s); ++i) group.members.push_back(order[i]);
        groups.push_back(std::move(group));
    }
    std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.members[0] < b.members[0]; });
    return groups;
}

std::string kern_group_name(const std::vector<std::string>& names, std::uint64_t& counter, const std::vector<std::uint16_t>& members,
                            std::string_view prefix, model::Font& font) {
    if (members.size() == 1) return names[members[0]];
    const std::string name = std::string(prefix) + names[members[0]];
    std::vector<std::string> member_names;
    member_names.reserve(members.size());
    for (std::uint16_t g : members) member_names.push_back(names[g]);
    font.groups[name] = std::move(member_names);
    ++counter;
    return name;
}

// A kerning pair of the result: its sides, its per-master values and, for a glyph pair, its
// groups' values (offsets in the result's pool).
struct Kern {
    std::string_view first, second;
    std::uint32_t values = 0;
    std::optional<std::uint32_t> groups;
    std::uint64_t order = 0;  // the sides' ranks in name order
};

// The pairs in the masters' kerning, in the sides' order; a pair whose value is 0 is stored only
// where it overrides its groups' value.
void store_kerning(model::Font& font, const std::vector<ImportMaster>& masters, const std::vector<Kern>& result,
                   const Values& pool) {
    // Per imported master, its master of the font and the row of the first side last written:
    // the pairs come ordered by first side, then second side.
    struct Target {
        model::Master* master = nullptr;
        std::string_view first;
        model::NameMap<double>* row = nullptr;
    };
    const std::size_t n = masters.size();
    std::vector<Target> targets(n);
    for (std::size_t m = 0; m < n; ++m) {
        auto master = std::find_if(font.masters.begin(), font.masters.end(),
                                   [&](const model::Master& x) { return x.id == masters[m].id; });
        if (master != font.masters.end()) targets[m].master = &*master;
    }
    // Each master's kerning is its own: the masters are filled at the same time.
    threads::parallel_for(n, [&](std::size_t m) {
        Target& target = targets[m];
        if (!target.master) return;
        for (const Kern& k : result) {
            const double value = pool[k.values + m];
            // A pair whose 0 overrides its groups' value is stored as an explicit 0: left out, the
            // groups' value would apply to it in the model.
            const bool exception = k.groups && pool[*k.groups + m] != 0;
            if (value == 0 && !exception) continue;
            if (!target.row || target.first != k.first) {
                auto& kerning = target.master->kerning;
                auto row = kerning.find(k.first);
                if (row == kerning.end()) row = kerning.emplace(std::string(k.first), model::NameMap<double>{}).first;
                target.row = &row->second;
                target.first = k.first;
            }
            // Ascending second sides: the end is the place of each new one.
            target.row->insert_or_assign(target.row->end(), std::string(k.second), value);
        }
    });
}

}  // namespace

namespace detail {

bool import_pair_kerning(Span list, const std::vector<std::uint16_t>& kern_lookups, model::Font& font,
                         const std::vector<std::string>& names, const std::vector<ImportMaster>& masters,
                         const VarStore* store, ImportReport& report) {
    if (kern_lookups.empty()) return false;
    const Context ctx{masters, store};
    const std::size_t n_masters = masters.size();
    const std::size_t lookups = kern_lookups.size();
    const std::size_t glyph_names = std::min<std::size_t>(names.size(), 0x10000);
    const PairTables tables = read_pair_tables(list, kern_lookups, ctx, glyph_names);
    const auto& [_, pool, pairs, claims, claimed_past, subtables, found, cut] = tables;
    if (!found) return false;
    if (cut)
        report.push_note(ImportNote::Kind::kerning_cut, {std::to_string(max_layout_entries)});

    // Signatures: a first glyph's (lookup, class subtable, first class) per lookup claiming it,
    // a second glyph's (lookup, class subtable, second class) per class subtable listing it;
    // packed so that their order is the triples' order.
    auto triple = [](std::uint64_t p, std::uint64_t s, std::uint64_t c) { return (p << 40) | (s << 16) | c; };
    std::vector<std::uint32_t> first_begin(glyph_names + 1, 0), second_begin(glyph_names + 1, 0);
    for (std::size_t p = 0; p < lookups; ++p)
        for (std::size_t g = 0; g < claims[p].size(); ++g)
            if (claims[p][g] != PairTables::unclaimed) ++first_begin[g + 1];
    for (const auto& sub : subtables)
        for (std::size_t g = 0; g < glyph_names; ++g)
            if (sub.second_class[g] != 0) ++second_begin[g + 1];
    for (std::size_t g = 0; g < glyph_names; ++g) {
        first_begin[g + 1] += first_begin[g];
        second_begin[g + 1] += second_begin[g];
    }
    std::vector<std::uint64_t> first_sigs(first_begin.back()), second_sigs(second_begin.back());
    {
        std::vector<std::uint32_t> at(first_begin.begin(), first_begin.end() - 1);
        for (std::size_t p = 0; p < lookups; ++p)
            for (std::size_t g = 0; g < claims[p].size(); ++g)
                if (const std::uint64_t c = claims[p][g]; c != PairTables::unclaimed)
                    first_sigs[at[g]++] = triple(p, c >> 16, c & 0xFFFF);
        at.assign(second_begin.begin(), second_begin.end() - 1);
        for (std::size_t i = 0; i < subtables.size(); ++i)
            for (std::size_t g = 0; g < glyph_names; ++g)
                if (const std::uint16_t c = subtables[i].second_class[g]; c != 0)
                    second_sigs[at[g]++] = triple(subtables[i].lookup, i, c);
    }
    const std::vector<Group> firsts = class_partition(first_sigs, first_begin), seconds = class_partition(second_sigs, second_begin);

    std::uint64_t counter = 0;
    std::vector<std::string> first_names, second_names;
    first_names.reserve(firsts.size());
    second_names.reserve(seconds.size());
    for (const auto& group : firsts) first_names.push_back(kern_group_name(names, counter, group.members, model::KERN1_PREFIX, font));
    for (const auto& group : seconds) second_names.push_back(kern_group_name(names, counter, group.members, "public.kern2.", font));

    constexpr std::uint32_t none = 0xFFFFFFFF;
    std::vector<std::uint32_t> first_group(glyph_names, none), second_group(glyph_names, none);
    for (std::size_t i = 0; i < firsts.size(); ++i)
        for (auto g : firsts[i].members) first_group[g] = static_cast<std::uint32_t>(i);
    // (class subtable << 16 | second class) → second groups, ascending.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> seconds_by_class;
    for (std::size_t i = 0; i < seconds.size(); ++i) {
        for (auto g : seconds[i].members) second_group[g] = static_cast<std::uint32_t>(i);
        for (const std::uint64_t t : seconds[i].signature)
            seconds_by_class.emplace_back(t & 0xFFFFFFFFFF, static_cast<std::uint32_t>(i));
    }
    std::sort(seconds_by_class.begin(), seconds_by_class.end());

    // Group pair totals, by first group then second group, each first group's row summed in a
    // dense row of the second groups.
    std::vector<std::uint64_t> total_keys;  // first group << 32 | second group
    Values total_pool;
    {
        Values row(seconds.size() * n_masters, 0.0);
        std::vector<char> touched(seconds.size(), 0);
        std::vector<std::uint32_t> listed;
        for (std::size_t g1 = 0; g1 < firsts.size(); ++g1) {
            listed.clear();
            for (const std::uint64_t t : firsts[g1].signature) {
                const auto s = static_cast<std::uint32_t>((t >> 16) & 0xFFFFFF);
                const auto c1 = static_cast<std::uint16_t>(t & 0xFFFF);
                for (const auto& e : subtables[s].row(c1)) {
                    const std::uint64_t key = (std::uint64_t{s} << 16) | e.second;
                    auto it = std::lower_bound(seconds_by_class.begin(), seconds_by_class.end(), std::pair(key, std::uint32_t{0}));
                    for (; it != seconds_by_class.end() && it->first == key; ++it) {
                        const std::uint32_t g2 = it->second;
                        double* cell = row.data() + std::size_t{g2} * n_masters;
                        if (!touched[g2]) {
                            touched[g2] = 1;
                            listed.push_back(g2);
                        }
                        for (std::size_t m = 0; m < n_masters; ++m) cell[m] += pool[e.values + m];
                    }
                }
            }
            std::sort(listed.begin(), listed.end());
            for (const std::uint32_t g2 : listed) {
                double* cell = row.data() + std::size_t{g2} * n_masters;
                total_keys.push_back((std::uint64_t{g1} << 32) | g2);
                total_pool.insert(total_pool.end(), cell, cell + n_masters);
                std::fill(cell, cell + n_masters, 0.0);
                touched[g2] = 0;
            }
        }
    }
    auto total_of = [&](std::uint32_t g1, std::uint32_t g2) -> const double* {
        const std::uint64_t key = (std::uint64_t{g1} << 32) | g2;
        const auto it = std::lower_bound(total_keys.begin(), total_keys.end(), key);
        if (it == total_keys.end() || *it != key) return nullptr;
        return total_pool.data() + (it - total_keys.begin()) * n_masters;
    };

    // The result: group pairs, then glyph pairs where they differ from their groups. The sides
    // are views of first_names, second_names and names, which outlive the result.
    std::vector<std::uint32_t> glyph_pairs;
    for (const auto& table : pairs)
        for (const auto& [key, v] : table) glyph_pairs.push_back(key);
    std::sort(glyph_pairs.begin(), glyph_pairs.end());
    glyph_pairs.erase(std::unique(glyph_pairs.begin(), glyph_pairs.end()), glyph_pairs.end());

    // Every side's rank among the side names (equal names, equal ranks): the pairs are sorted by
    // ranks instead of names. Glyph names count only for the glyphs of glyph pairs.
    std::vector<std::uint32_t> glyph_rank(glyph_names), first_rank(firsts.size()), second_rank(seconds.size());
    {
        std::vector<char> paired(glyph_names, 0);
        for (const std::uint32_t key : glyph_pairs) {
            if ((key >> 16) < glyph_names) paired[key >> 16] = 1;
            if ((key & 0xFFFF) < glyph_names) paired[key & 0xFFFF] = 1;
        }
        std::vector<std::pair<std::string_view, std::uint32_t*>> sides;
        sides.reserve(glyph_names + firsts.size() + seconds.size());
        for (std::size_t g = 0; g < glyph_names; ++g)
            if (paired[g]) sides.emplace_back(names[g], &glyph_rank[g]);
        for (std::size_t i = 0; i < firsts.size(); ++i) sides.emplace_back(first_names[i], &first_rank[i]);
        for (std::size_t i = 0; i < seconds.size(); ++i) sides.emplace_back(second_names[i], &second_rank[i]);
        std::sort(sides.begin(), sides.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::uint32_t rank = 0;
        for (std::size_t i = 0; i < sides.size(); ++i) {
            if (i > 0 && sides[i].first != sides[i - 1].first) ++rank;
            *sides[i].second = rank;
        }
    }
    auto order = [](std::uint32_t a, std::uint32_t b) { return (std::uint64_t{a} << 32) | b; };

    std::vector<Kern> result;
    Values values = total_pool;
    result.reserve(total_keys.size());
    for (std::size_t i = 0; i < total_keys.size(); ++i) {
        const auto g1 = static_cast<std::uint32_t>(total_keys[i] >> 32), g2 = static_cast<std::uint32_t>(total_keys[i] & 0xFFFFFFFF);
        result.push_back({first_names[g1], second_names[g2], static_cast<std::uint32_t>(i * n_masters), std::nullopt,
                          order(first_rank[g1], second_rank[g2])});
    }

    Values total(n_masters), group_value(n_masters);
    for (std::uint32_t key : glyph_pairs) {
        const auto first = static_cast<std::uint16_t>(key >> 16), second = static_cast<std::uint16_t>(key & 0xFFFF);
        // Pairs of glyphs the font does not have are not kept.
        if (first >= glyph_names || second >= glyph_names) continue;
        std::fill(total.begin(), total.end(), 0.0);
        for (std::size_t p = 0; p < lookups; ++p) {
            const auto& mine = pairs[p];
            if (const auto it = std::lower_bound(mine.begin(), mine.end(), std::pair(key, std::uint32_t{0}));
                it != mine.end() && it->first == key) {
                for (std::size_t m = 0; m < n_masters; ++m) total[m] += pool[it->second + m];
                continue;
            }
            if (claims[p].empty() || claims[p][first] == PairTables::unclaimed) continue;
            const ClassSubtable& sub = subtables[claims[p][first] >> 16];
            const std::uint16_t c2 = sub.second_class[second];
            if (c2 == 0) continue;
            const auto row = sub.row(static_cast<std::uint16_t>(claims[p][first] & 0xFFFF));
            const auto e = std::lower_bound(row.begin(), row.end(), c2, [](const ClassSubtable::Entry& x, std::uint16_t c) { return x.second < c; });
            if (e != row.end() && e->second == c2)
                for (std::size_t m = 0; m < n_masters; ++m) total[m] += pool[e->values + m];
        }
        std::fill(group_value.begin(), group_value.end(), 0.0);
        if (first_group[first] != none && second_group[second] != none)
            if (const double* t = total_of(first_group[first], second_group[second])) std::copy(t, t + n_masters, group_value.begin());
        if (total != group_value) {
            const auto at = static_cast<std::uint32_t>(values.size());
            values.insert(values.end(), total.begin(), total.end());
            values.insert(values.end(), group_value.begin(), group_value.end());
            result.push_back({names[first], names[second], at, static_cast<std::uint32_t>(at + n_masters),
                              order(glyph_rank[first], glyph_rank[second])});
        }
    }
    // In the sides' order; of the pairs with the same sides, the last one holds (a glyph pair
    // over the group pair of two single-glyph groups).
    std::stable_sort(result.begin(), result.end(), [](const Kern& a, const Kern& b) { return a.order < b.order; });
    std::vector<Kern> kept;
    kept.reserve(result.size());
    for (std::size_t i = 0; i < result.size(); ++i)
        if (i + 1 == result.size() || result[i].order != result[i + 1].order) kept.push_back(result[i]);

    store_kerning(font, masters, kept, values);
    report.kern_pairs += kept.size();
    report.kern_groups += counter;
    return true;
}

}  // namespace detail

}  // namespace quillery::sfntimport
