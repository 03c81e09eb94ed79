// Pair positioning to kerning: the kern feature's PairPos lookups become kerning groups and
// per-master kerning values, class pairs expanded only to group pairs, glyph pairs written only
// where they differ from what their groups give.
#include <algorithm>
#include <bit>
#include <map>
#include <unordered_map>

#include <fmt/format.h>

#include "core/sfntimport/internal.h"

namespace quillery::sfntimport {

using namespace detail;

namespace {

using Values = std::vector<double>;
using Triple = std::tuple<std::uint16_t, std::uint16_t, std::uint16_t>;  // lookup, subtable, class
using Signature = std::vector<Triple>;
// Kerning by (first side, second side), in the names' order.
using SideMap = std::map<std::pair<std::string_view, std::string_view>, std::vector<double>>;

std::uint32_t pair_key(std::uint16_t a, std::uint16_t b) { return (std::uint32_t{a} << 16) | b; }

std::size_t value_record_size(std::uint16_t format) { return 2 * static_cast<std::size_t>(std::popcount(format)); }

struct Context {
    const std::vector<ImportMaster>& masters;
    const VarStore* store;
};

// Per-master values of the first glyph's x advance in a value record at `record` of `data`;
// `base` is the table that device offsets are relative to.
Values record_values(const Context& ctx, Span data, std::size_t record, std::uint16_t format, Span base) {
    double value = 0;
    if (format & 0x0004) value = i16(data, record + 2 * std::popcount(static_cast<unsigned>(format & 0x0003)));
    std::optional<std::pair<std::uint16_t, std::uint16_t>> variation;
    if (format & 0x0040) {
        const std::size_t off = u16(data, record + 2 * std::popcount(static_cast<unsigned>(format & 0x003F)));
        if (const auto device = at_offset(base, off, 6); device && u16(*device, 4) == 0x8000)
            variation = std::pair(u16(*device, 0), u16(*device, 2));
    }
    Values out;
    out.reserve(ctx.masters.size());
    for (const auto& m : ctx.masters) {
        double delta = 0;
        if (variation && ctx.store && std::any_of(m.coords.begin(), m.coords.end(), [](std::int16_t c) { return c != 0; }))
            delta = ctx.store->delta(variation->first, variation->second, m.coords);
        out.push_back(round_half_away(value + delta));
    }
    return out;
}

bool all_zero(const Values& v) {
    return std::all_of(v.begin(), v.end(), [](double x) { return x == 0; });
}

void add_to(Values& total, const Values& v) {
    for (std::size_t i = 0; i < total.size() && i < v.size(); ++i) total[i] += v[i];
}

struct Group {
    Signature signature;
    std::vector<std::uint16_t> members;
};

// Glyphs with equal sorted signatures form one group, groups ordered by lowest member.
std::vector<Group> class_partition(std::unordered_map<std::uint16_t, Signature>& signatures) {
    std::map<Signature, std::vector<std::uint16_t>> cells;
    for (auto& [glyph, sig] : signatures) {
        std::sort(sig.begin(), sig.end());
        cells[sig].push_back(glyph);
    }
    std::vector<Group> groups;
    groups.reserve(cells.size());
    for (auto& [sig, members] : cells) {
        std::sort(members.begin(), members.end());
        groups.push_back({sig, std::move(members)});
    }
    std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.members[0] < b.members[0]; });
    return groups;
}

std::string kern_group_name(const std::vector<std::string>& names, std::uint64_t& counter, const std::vector<std::uint16_t>& members,
                            std::string_view prefix, model::Font& font) {
    if (members.size() == 1) return names[members[0]];
    const std::string name = std::string(prefix) + names[members[0]];
    std::vector<std::string> member_names;
    for (std::uint16_t g : members) member_names.push_back(names[g]);
    font.groups[name] = std::move(member_names);
    ++counter;
    return name;
}

// The pair adjustments of the kerning lookups as read: per lookup, its glyph pairs and the
// subtable and first class that claim each first glyph; per format 2 subtable, its second
// classes and its class values. Reading stops past `max_layout_entries` entries (`cut`).
struct PairTables {
    std::vector<std::unordered_map<std::uint32_t, Values>> pairs;
    std::vector<std::unordered_map<std::uint16_t, std::pair<std::uint16_t, std::uint16_t>>> claims;
    // (lookup position, subtable position) → tables of a format 2 subtable
    std::map<std::pair<std::uint16_t, std::uint16_t>, std::unordered_map<std::uint16_t, std::uint16_t>> second_classes;
    std::map<std::pair<std::uint16_t, std::uint16_t>, std::map<std::pair<std::uint16_t, std::uint16_t>, Values>> class_values;
    bool found = false;
    bool cut = false;
};

PairTables read_pair_tables(Span list, const std::vector<std::uint16_t>& kern_lookups, const Context& ctx) {
    const std::size_t lookups = kern_lookups.size();
    PairTables out;
    auto& [pairs, claims, second_classes, class_values, found, cut] = out;
    pairs.resize(lookups);
    claims.resize(lookups);
    std::size_t budget = max_layout_entries;

    for (std::size_t p = 0; p < lookups && !cut; ++p) {
        const auto lookup = read_lookup(list, kern_lookups[p], 9);
        if (!lookup || lookup->type != 2) continue;
        for (std::size_t s = 0; s < lookup->subtables.size() && !cut; ++s) {
            const Span t = lookup->subtables[s];
            const std::uint16_t format = u16(t, 0);
            const std::uint16_t vf1 = u16(t, 4), vf2 = u16(t, 6);
            const std::size_t size1 = value_record_size(vf1), size2 = value_record_size(vf2);
            const auto key = std::pair(static_cast<std::uint16_t>(p), static_cast<std::uint16_t>(s));
            if (format == 2 && t.size() >= 16) {
                const auto cov_t = at_offset(t, u16(t, 2), 4);
                const auto cd1_t = at_offset(t, u16(t, 8), 4);
                const auto cd2_t = at_offset(t, u16(t, 10), 4);
                if (!cov_t || !cd1_t || !cd2_t) continue;
                const auto coverage = read_coverage(*cov_t);
                const auto cd1 = read_class_def(*cd1_t);
                auto cd2 = read_class_def(*cd2_t);
                if (!coverage || !cd1 || !cd2) continue;
                for (const auto& [g, index] : *coverage) {
                    if (claims[p].contains(g)) continue;
                    const auto c = cd1->find(g);
                    claims[p][g] = {static_cast<std::uint16_t>(s), c == cd1->end() ? std::uint16_t{0} : c->second};
                }
                std::erase_if(*cd2, [](const auto& e) { return e.second == 0; });
                second_classes[key] = std::move(*cd2);
                auto& values = class_values[key];
                values.clear();
                const std::size_t c1 = u16(t, 12), c2 = u16(t, 14);
                const std::size_t rec = size1 + size2;
                if (rec > 0) {
                    for (std::size_t i = 0; i < c1 && !cut; ++i)
                        for (std::size_t j = 1; j < c2; ++j) {
                            const std::size_t at = 16 + (i * c2 + j) * rec;
                            if (!fits(t, at, rec)) continue;
                            Values v = record_values(ctx, t, at, vf1, t);
                            if (all_zero(v)) continue;
                            if (budget-- == 0) {
                                cut = true;
                                break;
                            }
                            values[{static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(j)}] = std::move(v);
                        }
                }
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
                    if (claims[p].contains(g) || k >= sets) continue;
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
                        pairs[p].try_emplace(pair_key(g, second), record_values(ctx, *set, at + 2, vf1, *set));
                    }
                }
            }
        }
    }
    return out;
}

// The pairs in the masters' kerning; a pair whose value is 0 is stored only where it overrides
// its groups' value.
void store_kerning(model::Font& font, const std::vector<ImportMaster>& masters, const SideMap& result,
                   const SideMap& group_values) {
    // Per imported master, its master of the font and the row of the first side last written:
    // the pairs come ordered by first side, then second side.
    struct Target {
        model::Master* master = nullptr;
        std::string_view first;
        model::NameMap<double>* row = nullptr;
    };
    std::vector<Target> targets(masters.size());
    for (std::size_t m = 0; m < masters.size(); ++m) {
        auto master = std::find_if(font.masters.begin(), font.masters.end(),
                                   [&](const model::Master& x) { return x.id == masters[m].id; });
        if (master != font.masters.end()) targets[m].master = &*master;
    }
    for (const auto& [sides, values] : result) {
        const auto groups = group_values.find(sides);
        for (std::size_t m = 0; m < masters.size() && m < values.size(); ++m) {
            Target& target = targets[m];
            if (!target.master) continue;
            // A pair whose 0 overrides its groups' value is stored as an explicit 0: left out, the
            // groups' value would apply to it in the model.
            const bool exception = groups != group_values.end() && groups->second[m] != 0;
            if (values[m] == 0 && !exception) continue;
            if (!target.row || target.first != sides.first) {
                target.row = &target.master->kerning[std::string(sides.first)];
                target.first = sides.first;
            }
            // Ascending second sides: the end is the place of each new one.
            target.row->insert_or_assign(target.row->end(), std::string(sides.second), values[m]);
        }
    }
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
    const PairTables tables = read_pair_tables(list, kern_lookups, ctx);
    const auto& [pairs, claims, second_classes, class_values, found, cut] = tables;
    if (!found) return false;
    if (cut)
        report.push_note(fmt::format("crénage : plus de {} entrées, la suite n’est pas lue", max_layout_entries),
                         fmt::format("kerning: more than {} entries, the rest is not read", max_layout_entries));

    const std::size_t glyph_names = names.size();
    std::unordered_map<std::uint16_t, Signature> first_sigs, second_sigs;
    for (std::size_t p = 0; p < lookups; ++p)
        for (const auto& [g, claim] : claims[p])
            if (g < glyph_names) first_sigs[g].emplace_back(static_cast<std::uint16_t>(p), claim.first, claim.second);
    for (const auto& [key, table] : second_classes)
        for (const auto& [g, cls] : table)
            if (g < glyph_names) second_sigs[g].emplace_back(key.first, key.second, cls);
    const std::vector<Group> firsts = class_partition(first_sigs), seconds = class_partition(second_sigs);

    std::uint64_t counter = 0;
    std::vector<std::string> first_names, second_names;
    for (const auto& group : firsts) first_names.push_back(kern_group_name(names, counter, group.members, model::KERN1_PREFIX, font));
    for (const auto& group : seconds) second_names.push_back(kern_group_name(names, counter, group.members, "public.kern2.", font));

    std::unordered_map<std::uint16_t, std::size_t> first_group, second_group;
    for (std::size_t i = 0; i < firsts.size(); ++i)
        for (auto g : firsts[i].members) first_group[g] = i;
    std::map<Triple, std::vector<std::size_t>> seconds_by_triple;
    for (std::size_t i = 0; i < seconds.size(); ++i) {
        for (auto g : seconds[i].members) second_group[g] = i;
        for (const auto& t : seconds[i].signature) seconds_by_triple[t].push_back(i);
    }
    std::map<std::pair<std::size_t, std::size_t>, Values> totals;
    for (std::size_t g1 = 0; g1 < firsts.size(); ++g1)
        for (const auto& [p, s, c1] : firsts[g1].signature) {
            const auto values = class_values.find({p, s});
            if (values == class_values.end()) continue;
            // The map is ordered by first class: the values of c1 are one run of it.
            for (auto it = values->second.lower_bound({c1, std::uint16_t{0}});
                 it != values->second.end() && it->first.first == c1; ++it) {
                const auto& [classes, v] = *it;
                const auto listed = seconds_by_triple.find({p, s, classes.second});
                if (listed == seconds_by_triple.end()) continue;
                for (std::size_t g2 : listed->second) {
                    auto [it, fresh] = totals.try_emplace({g1, g2}, Values(n_masters, 0.0));
                    add_to(it->second, v);
                }
            }
        }
    // The sides are views of first_names, second_names and names, which outlive both maps.
    SideMap result;
    for (const auto& [groups, total] : totals) result[{first_names[groups.first], second_names[groups.second]}] = total;

    SideMap group_values;  // of the glyph-pair entries
    std::vector<std::uint32_t> glyph_pairs;
    for (const auto& table : pairs)
        for (const auto& [key, v] : table) glyph_pairs.push_back(key);
    std::sort(glyph_pairs.begin(), glyph_pairs.end());
    glyph_pairs.erase(std::unique(glyph_pairs.begin(), glyph_pairs.end()), glyph_pairs.end());
    for (std::uint32_t key : glyph_pairs) {
        const auto first = static_cast<std::uint16_t>(key >> 16), second = static_cast<std::uint16_t>(key & 0xFFFF);
        Values total(n_masters, 0.0);
        for (std::size_t p = 0; p < lookups; ++p) {
            if (const auto it = pairs[p].find(key); it != pairs[p].end()) {
                add_to(total, it->second);
                continue;
            }
            const auto claim = claims[p].find(first);
            if (claim == claims[p].end()) continue;
            const auto key2 = std::pair(static_cast<std::uint16_t>(p), claim->second.first);
            std::uint16_t c2 = 0;
            if (const auto sc = second_classes.find(key2); sc != second_classes.end())
                if (const auto c = sc->second.find(second); c != sc->second.end()) c2 = c->second;
            if (const auto cv = class_values.find(key2); cv != class_values.end())
                if (const auto v = cv->second.find({claim->second.second, c2}); v != cv->second.end()) add_to(total, v->second);
        }
        Values group_value(n_masters, 0.0);
        const auto g1 = first_group.find(first), g2 = second_group.find(second);
        if (g1 != first_group.end() && g2 != second_group.end())
            if (const auto t = totals.find({g1->second, g2->second}); t != totals.end()) group_value = t->second;
        if (total != group_value && first < glyph_names && second < glyph_names) {
            result[{names[first], names[second]}] = total;
            group_values[{names[first], names[second]}] = std::move(group_value);
        }
    }

    store_kerning(font, masters, result, group_values);
    report.kern_pairs += result.size();
    report.kern_groups += counter;
    return true;
}

}  // namespace detail

}  // namespace quillery::sfntimport
