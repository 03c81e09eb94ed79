// Font crossing: one two-master font on a "Morph" axis from two fonts, every shared glyph in
// morph mode, kerning carried over from both fonts.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include <fmt/format.h>

#include "core/model/glyph.h"
#include "core/morph/internal.h"
#include "core/threads/threads.h"

namespace quillery::morph {

namespace {

bool is_group_side(std::string_view side) { return side.size() > 10 && side.starts_with("public.kern"); }

using NameMapBA = std::map<std::string, std::string, std::less<>>;

std::vector<std::string> kern_sides(const model::Font& a, const model::Font& b, const NameMapBA& names,
                                    const std::string& side, std::string_view prefix) {
    std::vector<std::string> members;
    const bool group = is_group_side(side);
    if (group) {
        if (auto it = b.groups.find(side); it != b.groups.end()) members = it->second;
    } else {
        members.push_back(side);
    }
    std::vector<std::string> out;
    for (const auto& m : members) {
        auto it = names.find(m);
        if (it == names.end()) continue;
        if (group) {
            auto g = a.group_of(it->second, prefix);
            out.push_back(g ? *g : it->second);
        } else {
            out.push_back(it->second);
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace

std::optional<double> top_of_char(const Cross& cross, std::uint32_t code_point) {
    const auto gi = cross.b->glyph_for_char(code_point);
    if (!gi) return std::nullopt;
    const geom::BezPath path = cross.b->glyph_path(cross.b->glyphs[*gi].name, cross.master_b->id);
    if (path.empty()) return std::nullopt;
    const geom::Rect box = geom::bbox(path);
    if (box.is_empty()) return std::nullopt;
    return std::round(cross.scale * box.y1);
}

namespace {

// The two masters of the crossing: a's as it is at Morph 0, b's at Morph 100 with its vertical
// metrics scaled to a's units (and its cap and x-heights measured on H and x when it has them).
std::pair<model::Master, model::Master> crossed_masters(const Cross& cross, const model::Font& a, const model::Font& b) {
    const double scale = cross.scale;
    model::Master m01 = *cross.master_a;
    m01.id = "m01";
    m01.name = a.info.family;
    m01.location = {{"MRPH", 0.0}};
    model::Master m02 = *cross.master_b;
    m02.id = "m02";
    m02.name = b.info.family == a.info.family ? fmt::format("{} 2", b.info.family) : b.info.family;
    m02.location = {{"MRPH", 100.0}};
    for (double* v : {&m02.ascender, &m02.descender, &m02.x_height, &m02.cap_height, &m02.line_gap}) {
        *v = std::round(*v * scale);
    }
    if (auto h = top_of_char(cross, 0x48)) m02.cap_height = *h;
    if (auto x = top_of_char(cross, 0x78)) m02.x_height = *x;
    return {std::move(m01), std::move(m02)};
}

// The kerning of both masters over the pairs of either font, b's sides translated to a's names:
// each pair's value read on a representative glyph of its sides, b's scaled.
void crossed_kerning(const Cross& cross, const model::Font& a, const model::Font& b, model::Master& m01,
                     model::Master& m02) {
    const double scale = cross.scale;
    // Names of b translated to a's; the latest glyph of a wins a shared twin.
    NameMapBA names;
    for (const auto& g : a.glyphs) {
        if (!g.export_) continue;
        if (auto t = cross.twin(g.name)) names.insert_or_assign(*t, g.name);
    }

    std::set<std::pair<std::string, std::string>> pairs;
    for (const auto& [l, row] : cross.master_a->kerning) {
        for (const auto& [r, v] : row) pairs.emplace(l, r);
    }
    for (const auto& [l, row] : cross.master_b->kerning) {
        const auto lefts = kern_sides(a, b, names, l, model::KERN1_PREFIX);
        if (lefts.empty()) continue;
        for (const auto& [r, v] : row) {
            for (const auto& rs : kern_sides(a, b, names, r, model::KERN2_PREFIX)) {
                for (const auto& ls : lefts) pairs.emplace(ls, rs);
            }
        }
    }
    m01.kerning.clear();
    m02.kerning.clear();
    auto representative = [&](const std::string& side) -> std::optional<std::string> {
        if (!is_group_side(side)) return side;
        auto it = a.groups.find(side);
        if (it == a.groups.end() || it->second.empty()) return std::nullopt;
        return it->second.front();
    };
    for (const auto& [l, r] : pairs) {
        const auto rl = representative(l), rr = representative(r);
        if (!rl || !rr) continue;
        const double va = std::round(a.kern_value(cross.master_a->id, *rl, *rr));
        double vb = 0.0;
        const auto tl = cross.twin(*rl), tr = cross.twin(*rr);
        if (tl && tr) vb = std::round(scale * b.kern_value(cross.master_b->id, *tl, *tr));
        if (va != 0.0) m01.kerning[l][r] = va;
        if (vb != 0.0) m02.kerning[l][r] = vb;
    }
}

// The glyphs of the crossing: every exported glyph of a that has a counterpart in b, its two
// masters made compatible. The alternatives only read the two fonts: they are prepared on every
// core, then written in glyph order.
void cross_glyphs(const Cross& cross, const model::Font& a, CrossResult& result) {
    model::Font& f = result.font;
    std::vector<const model::Glyph*> exported;
    for (const auto& g : a.glyphs) {
        if (g.export_) exported.push_back(&g);
    }
    std::vector<std::optional<Alternatives>> alts(exported.size());
    threads::parallel_for(exported.size(), [&](std::size_t i) { alts[i] = cross.alternatives(exported[i]->name); });
    for (std::size_t i = 0; i < exported.size(); ++i) {
        const model::Glyph& g = *exported[i];
        if (!alts[i]) {
            result.no_counterpart.push_back(g.name);
            continue;
        }
        model::Glyph ng = model::Glyph::make(g.name);
        ng.unicodes = g.unicodes;
        f.glyphs.push_back(std::move(ng));
        f.reindex();
        apply_mode(f, g.name, *alts[i], false);
        if (advised(*alts[i], 0.075)) result.strained.push_back(g.name);
        result.crossed += 1;
        result.added_nodes += alts[i]->added_nodes;
    }
}

}  // namespace

CrossResult cross_fonts(const model::Font& a, const model::Font& b) {
    const Cross cross = Cross::make(a, b);
    CrossResult result;
    model::Font& f = result.font;

    f.info = a.info;
    f.info.family = fmt::format("{} x {}", a.info.family, b.info.family);
    f.axes = {model::Axis{.tag = "MRPH", .name = "Morph", .min = 0.0, .default_ = 0.0, .max = 100.0, .map = {}}};
    auto [m01, m02] = crossed_masters(cross, a, b);
    crossed_kerning(cross, a, b, m01, m02);
    f.masters = {std::move(m01), std::move(m02)};

    f.instances.clear();
    for (int pos : {0, 25, 50, 75, 100}) {
        model::Instance inst;
        inst.name = fmt::format("Morph {}", pos);
        inst.location = {{"MRPH", static_cast<double>(pos)}};
        f.instances.push_back(std::move(inst));
    }
    f.groups = a.groups;
    cross_glyphs(cross, a, result);

    // Groups keep the glyphs that were crossed.
    for (auto& [group, members] : f.groups) {
        std::erase_if(members, [&](const std::string& m) { return !f.glyph_index(m); });
    }
    std::erase_if(f.groups, [](const auto& entry) { return entry.second.empty(); });
    f.reindex();

    auto record = std::make_shared<model::CrossSource>(model::CrossSource{a, b});
    record->a.cross.reset();
    record->b.cross.reset();
    f.cross = std::move(record);
    return result;
}

}  // namespace quillery::morph
