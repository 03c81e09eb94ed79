// Pair kerning with group fallback, per master.
#include <algorithm>
#include <cmath>
#include <set>

#include "core/model/font.h"

namespace quillery::model {

namespace {

const NameMap<double>* find_row(const KerningMap& pairs, std::string_view first) {
    auto row = pairs.find(first);
    return row == pairs.end() ? nullptr : &row->second;
}

const double* find_cell(const NameMap<double>* row, std::string_view second) {
    if (!row) return nullptr;
    auto cell = row->find(second);
    return cell == row->end() ? nullptr : &cell->second;
}

// Glyph–glyph, glyph–group, group–glyph, group–group; the first stored pair wins,
// whatever its value. Each first side's row is looked up once.
double fallback_value(const KerningMap& pairs, std::string_view left, std::string_view right,
                      const std::string* g1, const std::string* g2) {
    const NameMap<double>* row = find_row(pairs, left);
    if (const double* v = find_cell(row, right)) return *v;
    if (g2) {
        if (const double* v = find_cell(row, *g2)) return *v;
    }
    if (g1) {
        const NameMap<double>* group_row = find_row(pairs, *g1);
        if (const double* v = find_cell(group_row, right)) return *v;
        if (g2) {
            if (const double* v = find_cell(group_row, *g2)) return *v;
        }
    }
    return 0.0;
}

}  // namespace

std::optional<std::string> Font::group_of(std::string_view glyph_name, std::string_view prefix) const {
    for (const auto& [name, members] : groups) {
        if (!name.starts_with(prefix)) continue;
        if (std::find(members.begin(), members.end(), glyph_name) != members.end()) return name;
    }
    return std::nullopt;
}

double Font::kern_value(std::string_view master_id, std::string_view left, std::string_view right) const {
    const Master* m = master(master_id);
    if (!m) return 0.0;
    const auto g1 = group_of(left, KERN1_PREFIX);
    const auto g2 = group_of(right, KERN2_PREFIX);
    return fallback_value(m->kerning, left, right, g1 ? &*g1 : nullptr, g2 ? &*g2 : nullptr);
}

KernLookup Font::kern_lookup(std::string_view master_id) const {
    KernLookup k;
    for (const auto& [name, members] : groups) {
        // Groups are walked in name order, so the first group listing a glyph wins.
        if (name.size() >= KERN1_PREFIX.size() && name.starts_with(KERN1_PREFIX)) {
            for (const auto& g : members) k.first_groups.try_emplace(g, name);
        } else if (name.size() >= KERN2_PREFIX.size() && name.starts_with(KERN2_PREFIX)) {
            for (const auto& g : members) k.second_groups.try_emplace(g, name);
        }
    }
    if (const Master* m = master(master_id)) {
        k.pairs = &m->kerning;
        for (const auto& [first, row] : m->kerning) {
            for (const auto& [second, v] : row) {
                if (std::isfinite(v) && v < k.lowest) k.lowest = v;
            }
        }
    }
    return k;
}

std::vector<std::pair<std::string, std::string>> Font::crossed_kern_pairs() const {
    if (masters.size() < 2) return {};
    const KernLookup groups_of = kern_lookup({});
    std::set<std::pair<std::string_view, std::string_view>> glyph_group;  // (glyph, its second side's group)
    std::set<std::pair<std::string_view, std::string_view>> group_glyph;  // (group, glyph)
    for (const Master& m : masters)
        for (const auto& [first, row] : m.kerning) {
            const bool first_group = first.starts_with(KERN1_PREFIX);
            for (const auto& [second, value] : row) {
                const bool second_group = second.starts_with(KERN2_PREFIX);
                if (!first_group && second_group) glyph_group.emplace(first, second);
                else if (first_group && !second_group) group_glyph.emplace(first, second);
            }
        }
    std::set<std::pair<std::string, std::string>> out;
    if (glyph_group.empty()) return {};
    for (const auto& [group, second] : group_glyph) {
        auto second_group = groups_of.second_groups.find(second);
        if (second_group == groups_of.second_groups.end()) continue;
        auto members = groups.find(group);
        if (members == groups.end()) continue;
        for (const std::string& first : members->second) {
            auto own = groups_of.first_groups.find(first);
            if (own == groups_of.first_groups.end() || own->second != group) continue;
            if (glyph_group.contains({first, second_group->second})) out.emplace(first, second);
        }
    }
    return {out.begin(), out.end()};
}

double KernLookup::value(std::string_view left, std::string_view right) const {
    if (!pairs) return 0.0;
    auto f = first_groups.find(left);
    auto s = second_groups.find(right);
    return fallback_value(*pairs, left, right, f != first_groups.end() ? &f->second : nullptr,
                          s != second_groups.end() ? &s->second : nullptr);
}

void Font::set_kern(std::string_view master_id, std::string_view first, std::string_view second, double value) {
    Master* m = master_mut(master_id);
    if (!m) return;
    if (value != 0.0) {  // a NaN is not 0 and is stored; the repair on load removes it
        m->kerning[std::string(first)].insert_or_assign(std::string(second), value);
        return;
    }
    auto row = m->kerning.find(first);
    if (row == m->kerning.end()) return;
    if (auto cell = row->second.find(second); cell != row->second.end()) row->second.erase(cell);
    if (row->second.empty()) m->kerning.erase(row);
}

void Font::set_kern_group(std::string_view glyph_name, std::string_view prefix, std::string_view name) {
    for (auto it = groups.begin(); it != groups.end();) {
        if (it->first.starts_with(prefix)) {
            std::erase(it->second, glyph_name);
            if (it->second.empty()) {
                it = groups.erase(it);
                continue;
            }
        }
        ++it;
    }
    if (!name.empty()) {
        std::string full(prefix);
        full += name;
        groups[full].emplace_back(glyph_name);
    }
}

}  // namespace quillery::model
