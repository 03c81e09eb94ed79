// Kerning groups proposed from the shapes of the glyphs' sides, sampled at 24 heights.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cmath>
#include <map>
#include <unordered_map>

#include <unicode/uchar.h>

#include "core/automate/automate.h"
#include "core/kern/kern.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/progress/progress.h"
#include "core/threads/threads.h"

namespace quillery::kern {

namespace {

constexpr int SAMPLES = 24;
using Side = std::array<std::optional<double>, SAMPLES>;
struct Profile {
    Side left, right;
};

bool is_scalar(std::uint32_t c) { return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }

bool is_combining(std::uint32_t c) {
    const auto t = u_charType(static_cast<UChar32>(c));
    return t == U_NON_SPACING_MARK || t == U_COMBINING_SPACING_MARK || t == U_ENCLOSING_MARK;
}

std::string script_name(std::uint32_t c) {
    switch (glyphdata::script_of_char(c)) {
    case glyphdata::Script::Latin: return "latn";
    case glyphdata::Script::Greek: return "grek";
    case glyphdata::Script::Cyrillic: return "cyrl";
    default: break;
    }
    if ((c >= 0x2000 && c <= 0x206F) || c < 0x0250) return "zyyy";
    if ((c >= 0xFB1D && c <= 0xFB4F) || (c >= 0x0590 && c <= 0x05FF)) return "hebr";
    if ((c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x08FF) ||
        (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF))
        return "arab";
    char buf[16];
    std::snprintf(buf, sizeof buf, "b%x", c / 256);
    return buf;
}

// Splits a path into its subpaths.
std::vector<geom::BezPath> contours_of(const geom::BezPath& path) {
    std::vector<geom::BezPath> out;
    for (const auto& el : path.elements) {
        if (el.kind == geom::PathEl::Kind::MoveTo || out.empty()) out.emplace_back();
        out.back().elements.push_back(el);
    }
    return out;
}

struct Band {
    double bottom = 0, top = 0, norm = 1, margin = 0;
};

// The outline a side is measured on: dots and accents of letters left out.
geom::BezPath measured_outline(const model::Font& font, const model::Glyph& glyph, const model::Master& master,
                               const model::Layer& layer, const Band& band) {
    auto path = automate::drawn_outline(font, layer, master.id);
    const auto cat = glyphdata::category(glyph);
    if (cat != glyphdata::Category::Uppercase && cat != glyphdata::Category::Lowercase) return path;
    const double ref = cat == glyphdata::Category::Uppercase ? master.cap_height
                       : master.x_height > 1                 ? master.x_height
                                                             : master.cap_height;
    if (!(ref > 1)) return path;
    bool accented = false;
    if (const auto c = glyph_char(glyph)) accented = glyphdata::canonical_decomposition(*c).size() > 1;
    const auto parts = contours_of(path);
    geom::BezPath kept;
    std::size_t dropped = 0;
    for (const auto& part : parts) {
        const auto box = geom::bbox(part);
        const bool drop = box.y0 >= ref - band.margin ||
                          (accented && box.y1 <= band.margin && box.height() < 0.6 * ref);
        if (drop) ++dropped;
        else kept.append(part);
    }
    if (dropped > 0 && dropped < parts.size()) return kept;
    return path;
}

std::optional<Profile> profile_of(const model::Font& font, const model::Glyph& glyph, const model::Master& master,
                                  const model::Layer& layer, const Band& band) {
    const auto path = measured_outline(font, glyph, master, layer, band);
    if (path.elements.empty()) return std::nullopt;
    const auto box = geom::bbox(path);
    if (!(box.width() > 0)) return std::nullopt;
    Profile p;
    double heights[SAMPLES];
    for (int i = 0; i < SAMPLES; ++i) heights[i] = band.bottom + (i + 0.5) / SAMPLES * (band.top - band.bottom);
    const auto extents = automate::extents_at_heights(path.elements, heights);
    for (int i = 0; i < SAMPLES; ++i) {
        const auto& ext = extents[i];
        if (!ext) continue;
        p.left[i] = std::clamp(ext->first / band.norm, -1.0, 1.0);
        p.right[i] = std::clamp((layer.width - ext->second) / band.norm, -1.0, 1.0);
    }
    return p;
}

// Mean and largest of the counted differences; none when no height counted.
std::optional<std::pair<double, double>> distance(const Side& a, const Side& b) {
    double sum = 0, most = 0;
    int counted = 0;
    for (int i = 0; i < SAMPLES; ++i) {
        double d;
        if (a[i] && b[i]) d = std::fabs(*a[i] - *b[i]);
        else if (a[i] || b[i]) d = 1;
        else continue;
        sum += d;
        most = std::max(most, d);
        ++counted;
    }
    if (counted == 0) return std::nullopt;
    return std::pair{sum / counted, most};
}

struct Selected {
    std::size_t index;
    ScriptKey key;
    std::optional<Profile> profile;
};

struct Representative {
    ScriptKey key;
    Side side;
};

// Composites: the selected glyphs outside every group drawn only with components, which
// follow their first base that is not a mark: (glyph, base), each marked in `is_composite`.
std::vector<std::pair<std::string, std::string>> composite_bases(const model::Font& font, std::string_view master_id,
                                                                 const std::vector<Selected>& selected,
                                                                 const std::unordered_map<std::string, std::size_t>& assigned,
                                                                 std::vector<bool>& is_composite) {
    std::vector<std::pair<std::string, std::string>> composites;
    for (std::size_t k = 0; k < selected.size(); ++k) {
        const auto& glyph = font.glyphs[selected[k].index];
        if (assigned.contains(glyph.name)) continue;
        const auto& layer = glyph.layers.find(master_id)->second;
        if (!layer.contours.empty() || layer.components.empty()) continue;
        for (const auto& c : layer.components) {
            const auto* base = font.glyph(c.base);
            if (!base || glyphdata::category(*base) == glyphdata::Category::Mark) continue;
            composites.emplace_back(glyph.name, base->name);
            is_composite[k] = true;
            break;
        }
    }
    return composites;
}

std::vector<ProposedGroup> group_side(const model::Font& font, std::string_view master_id,
                                      const std::vector<Selected>& selected, std::string_view prefix, bool right,
                                      double threshold) {
    std::vector<ProposedGroup> groups;
    std::vector<std::optional<Representative>> reps;
    std::unordered_map<std::string, std::size_t> position;  // group name → index
    std::unordered_map<std::string, std::size_t> assigned;  // glyph name → group index
    std::unordered_map<std::size_t, const Selected*> by_index;
    for (const auto& s : selected) by_index.emplace(s.index, &s);

    auto rep_of = [&](std::string_view glyph_name) -> std::optional<Representative> {
        const auto gi = font.glyph_index(glyph_name);
        if (!gi) return std::nullopt;
        const auto it = by_index.find(*gi);
        if (it == by_index.end() || !it->second->profile) return std::nullopt;
        return Representative{it->second->key, right ? it->second->profile->right : it->second->profile->left};
    };

    // Existing groups of the side, in name order.
    for (const auto& [name, members] : font.groups) {
        if (!name.starts_with(prefix) || members.empty()) continue;
        ProposedGroup g;
        g.name = name;
        std::vector<std::size_t> present;
        for (const auto& m : members)
            if (const auto gi = font.glyph_index(m)) present.push_back(*gi);
        std::sort(present.begin(), present.end());
        present.erase(std::unique(present.begin(), present.end()), present.end());
        for (const auto gi : present) g.existing.push_back(font.glyphs[gi].name);
        if (!g.existing.empty()) g.key = g.existing.front();
        const std::size_t at = groups.size();
        for (const auto& m : g.existing) assigned.emplace(m, at);
        position.emplace(name, at);
        reps.push_back(g.key.empty() ? std::nullopt : rep_of(g.key));
        groups.push_back(std::move(g));
    }

    std::vector<bool> is_composite(selected.size(), false);
    const auto composites = composite_bases(font, master_id, selected, assigned, is_composite);

    // Shape matching, in glyph order.
    for (std::size_t k = 0; k < selected.size(); ++k) {
        const auto& s = selected[k];
        const auto& glyph = font.glyphs[s.index];
        if (assigned.contains(glyph.name) || is_composite[k] || !s.profile) continue;
        const Side& side = right ? s.profile->right : s.profile->left;
        std::optional<std::size_t> best;
        double best_mean = 0;
        for (std::size_t r = 0; r < reps.size(); ++r) {
            if (!reps[r] || !(reps[r]->key == s.key)) continue;
            const auto d = distance(side, reps[r]->side);
            if (!d || d->first > threshold || d->second > 3 * threshold) continue;
            if (!best || d->first < best_mean) {
                best = r;
                best_mean = d->first;
            }
        }
        if (best) {
            groups[*best].added.push_back(glyph.name);
            assigned.emplace(glyph.name, *best);
            continue;
        }
        std::string name(prefix);
        name += glyph.name;
        if (position.contains(name)) continue;
        ProposedGroup g;
        g.name = name;
        g.key = glyph.name;
        g.added.push_back(glyph.name);
        const std::size_t at = groups.size();
        position.emplace(name, at);
        assigned.emplace(glyph.name, at);
        reps.push_back(Representative{s.key, side});
        groups.push_back(std::move(g));
    }

    // Composites follow their base, nested ones over a few passes.
    bool moved = true;
    for (int pass = 0; pass < 4 && moved; ++pass) {
        moved = false;
        for (const auto& [name, base] : composites) {
            if (assigned.contains(name)) continue;
            const auto it = assigned.find(base);
            if (it == assigned.end()) continue;
            groups[it->second].added.push_back(name);
            groups[it->second].by_component.push_back(name);
            assigned.emplace(name, it->second);
            moved = true;
        }
    }

    std::vector<ProposedGroup> out;
    for (auto& g : groups)
        if (!g.added.empty() && g.existing.size() + g.added.size() >= 2) out.push_back(std::move(g));
    return out;
}

}  // namespace

bool is_group_name(std::string_view name) { return name.size() >= 11 && name.starts_with("public.kern"); }

std::optional<std::uint32_t> glyph_char(const model::Glyph& glyph) {
    if (!glyph.unicodes.empty()) return glyph.unicodes.front();
    if (auto c = glyphdata::char_for_name(glyph.name)) return c;
    std::string_view base = glyph.name;
    base = base.substr(0, base.find('.'));
    if (auto c = glyphdata::char_for_name(base)) return c;
    base = base.substr(0, base.find('_'));
    return glyphdata::char_for_name(base);
}

std::optional<ScriptKey> script_key(const model::Glyph& glyph) {
    const auto c = glyph_char(glyph);
    if (!c || !is_scalar(*c) || is_combining(*c)) return std::nullopt;
    const auto cat = glyphdata::category(model::Glyph::make("", *c));
    if (cat == glyphdata::Category::Mark || cat == glyphdata::Category::Space) return std::nullopt;
    return ScriptKey{script_name(*c), cat};
}

std::vector<ProposedGroup> propose_groups_p(const model::Font& font, std::string_view master_id, double threshold,
                                            progress::Progress& progress, unsigned workers) {
    const model::Master* master = font.master(master_id);
    if (!master) return {};
    threshold = std::isfinite(threshold) ? std::clamp(threshold, 0.0, 1.0) : 0.1;
    const double upm = font.info.upm == 0 ? 1.0 : font.info.upm;
    Band band;
    band.bottom = std::min(master->descender, 0.0);
    band.top = master->ascender > master->cap_height ? master->ascender : std::max(0.7 * upm, master->cap_height);
    band.norm = 0.25 * upm;
    band.margin = 0.04 * upm;

    bool has_kerning = false;
    for (const auto& m : font.masters) has_kerning = has_kerning || !m.kerning.empty();
    for (const auto& [name, members] : font.groups) has_kerning = has_kerning || name.starts_with("public.kern");

    std::vector<Selected> selected;
    for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
        const auto& g = font.glyphs[i];
        if (!g.export_) continue;
        const auto it = g.layers.find(master_id);
        if (it == g.layers.end()) continue;
        const auto& layer = it->second;
        if ((layer.contours.empty() && layer.components.empty()) || !(layer.width > 0)) continue;
        const auto own = glyphdata::category(g);
        if (own == glyphdata::Category::Mark || own == glyphdata::Category::Space) continue;
        auto key = script_key(g);
        if (!key) continue;
        const bool letter =
            key->category == glyphdata::Category::Uppercase || key->category == glyphdata::Category::Lowercase;
        if (!letter && !has_kerning) continue;
        selected.push_back({i, std::move(*key), std::nullopt});
    }

    if (!has_kerning && selected.size() >= 4) {
        std::map<double, std::size_t> widths;
        std::size_t most = 0;
        for (const auto& s : selected)
            most = std::max(most, ++widths[std::round(font.glyphs[s.index].layers.find(master_id)->second.width)]);
        if (10 * most >= 9 * selected.size()) return {};
    }

    progress.total.store(selected.size(), std::memory_order_relaxed);
    std::atomic<bool> stopped{false};
    threads::parallel_for(selected.size(), [&](std::size_t k) {
        if (progress.cancelled()) {
            stopped.store(true, std::memory_order_relaxed);
            return;
        }
        progress.step();
        auto& s = selected[k];
        const auto& g = font.glyphs[s.index];
        s.profile = profile_of(font, g, *master, g.layers.find(master_id)->second, band);
    }, {.workers = workers});
    if (stopped.load()) return {};

    auto out = group_side(font, master_id, selected, model::KERN1_PREFIX, true, threshold);
    auto second = group_side(font, master_id, selected, model::KERN2_PREFIX, false, threshold);
    out.insert(out.end(), std::make_move_iterator(second.begin()), std::make_move_iterator(second.end()));
    return out;
}

std::size_t apply_groups(model::Font& font, const std::vector<ProposedGroup>& groups) {
    std::size_t count = 0;
    for (const auto& g : groups) {
        if (g.name.size() < 13) continue;
        const std::string_view name = g.name;
        const std::string_view prefix = name.substr(0, 13);
        if (prefix != model::KERN1_PREFIX && prefix != model::KERN2_PREFIX) continue;
        for (const auto& glyph : g.added) {
            if (!font.glyph_index(glyph)) continue;
            font.set_kern_group(glyph, prefix, name.substr(13));
            ++count;
        }
    }
    return count;
}

}  // namespace quillery::kern
