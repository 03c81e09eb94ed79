#include "core/align/align.h"
#include "core/align/rewritten.h"

#include <algorithm>
#include <cmath>

#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::align {

namespace {

using model::Anchor;
using model::Component;
using model::Font;
using model::Layer;

bool layer_has_aligned(const Layer& layer) {
    return std::any_of(layer.components.begin(), layer.components.end(),
                       [](const Component& c) { return c.aligned; });
}

bool glyph_has_aligned(const model::Glyph& g) {
    return std::any_of(g.layers.begin(), g.layers.end(), [](const auto& e) { return layer_has_aligned(e.second); });
}

const Layer* layer_of(const Font& font, std::string_view glyph_name, std::string_view master_id) {
    const model::Glyph* g = font.glyph(glyph_name);
    if (!g) return nullptr;
    auto it = g->layers.find(master_id);
    return it == g->layers.end() ? nullptr : &it->second;
}

// An anchor name that attaches a mark: "_" and at least one more byte.
bool is_attaching(std::string_view name) { return name.size() >= 2 && name.front() == '_'; }

// The name points into an anchor of the font, which a resolution only reads.
struct Target {
    std::string_view name;
    model::Point at;
};

void enter_targets(std::vector<Target>& table, const Layer& layer, const model::Affine& t) {
    for (const auto& a : layer.anchors) {
        if (!a.name.empty() && a.name.front() == '_') continue;
        const model::Point p = t.apply({a.x, a.y});
        auto it = std::find_if(table.begin(), table.end(), [&](const Target& e) { return e.name == a.name; });
        if (it != table.end()) {
            it->at = p;
        } else {
            table.push_back({a.name, p});
        }
    }
}

bool is_unscaled(const model::Affine& t) { return t.a == 1.0 && t.b == 0.0 && t.c == 0.0 && t.d == 1.0; }

}  // namespace

bool has_aligned(const Font& font) {
    return std::any_of(font.glyphs.begin(), font.glyphs.end(), glyph_has_aligned);
}

namespace {

// `resolve_layer` with the transforms of the components and the width held apart: the
// layer itself (its components' names and flags, its outline, its metric keys) is only
// read, so a resolution that moves nothing copies nothing. `xforms` starts as the
// components' transforms; `scratch` is room reused from one layer to the next.
struct Scratch {
    std::vector<Target> table;
    // The layer of each component's glyph under the master, found once per layer.
    std::vector<const Layer*> marks;
};

bool resolve_parts(const Font& font, const Layer& layer, std::vector<model::Affine>& xforms, double& width,
                   std::string_view master_id, Scratch& scratch) {
    const std::vector<Component>& components = layer.components;
    if (!std::any_of(components.begin(), components.end(), [](const Component& c) { return c.aligned; })) return false;
    const std::string_view m = master_id;
    bool changed = false;

    const Component& c0 = components.front();
    model::Affine& x0 = xforms.front();
    // The base of a composite always sits at the origin.
    if (c0.aligned && (x0.e != 0.0 || x0.f != 0.0)) {
        x0.e = 0.0;
        x0.f = 0.0;
        changed = true;
    }
    const Layer* base = layer_of(font, c0.base, m);
    if (!base) return changed;

    std::vector<Target>& table = scratch.table;
    table.clear();
    enter_targets(table, *base, x0);
    std::vector<const Layer*>& marks = scratch.marks;
    marks.assign(components.size(), nullptr);

    for (std::size_t k = 1; k < components.size(); ++k) {
        const Component& ck = components[k];
        model::Affine& xk = xforms[k];
        const Layer* mark = layer_of(font, ck.base, m);
        marks[k] = mark;
        if (!mark) continue;
        if (ck.aligned) {
            for (const Anchor& a : mark->anchors) {
                if (!is_attaching(a.name)) continue;
                const std::string_view wanted = std::string_view(a.name).substr(1);
                auto target =
                    std::find_if(table.begin(), table.end(), [&](const Target& e) { return e.name == wanted; });
                if (target == table.end()) continue;
                const double e = target->at.x - (xk.a * a.x + xk.c * a.y);
                const double f = target->at.y - (xk.b * a.x + xk.d * a.y);
                if (std::fabs(e - xk.e) > 1e-9 || std::fabs(f - xk.f) > 1e-9) {
                    xk.e = e;
                    xk.f = f;
                    changed = true;
                }
                break;
            }
        }
        // Aligned or not, a mark's own anchors become targets for the marks after it.
        enter_targets(table, *mark, xk);
    }

    // Width rule: an aligned, unscaled composite of a base and marks takes the base's width.
    bool width_rule = layer.contours.empty() && !layer.lsb_key && !layer.rsb_key && !layer.width_key;
    for (std::size_t k = 0; width_rule && k < components.size(); ++k) {
        const Component& c = components[k];
        if (!c.aligned || !is_unscaled(xforms[k])) {
            width_rule = false;
            break;
        }
        if (k == 0) continue;
        const Layer* mark = marks[k];
        const bool is_mark = mark && (mark->width == 0.0 ||
                                      std::any_of(mark->anchors.begin(), mark->anchors.end(),
                                                  [](const Anchor& a) { return is_attaching(a.name); }));
        if (!is_mark) width_rule = false;
    }
    if (width_rule && width != base->width) {
        width = base->width;
        changed = true;
    }
    return changed;
}

void take_xforms(const Layer& layer, std::vector<model::Affine>& xforms) {
    xforms.clear();
    for (const Component& c : layer.components) xforms.push_back(c.xform);
}

void put_xforms(Layer& layer, const std::vector<model::Affine>& xforms) {
    for (std::size_t k = 0; k < layer.components.size(); ++k) layer.components[k].xform = xforms[k];
}

}  // namespace

bool resolve_layer(const Font& font, Layer& layer, std::string_view master_id) {
    std::vector<model::Affine> xforms;
    Scratch scratch;
    take_xforms(layer, xforms);
    double width = layer.width;
    if (!resolve_parts(font, layer, xforms, width, master_id, scratch)) return false;
    put_xforms(layer, xforms);
    layer.width = width;
    return true;
}

bool would_move(const Font& font, const Layer& layer, std::string_view master_id) {
    std::vector<model::Affine> xforms;
    Scratch scratch;
    take_xforms(layer, xforms);
    double width = layer.width;
    return resolve_parts(font, layer, xforms, width, master_id, scratch);
}

Resolution resolve_glyphs(Font& font, const std::vector<std::size_t>& glyphs, std::vector<Rewritten>* rewritten) {
    Resolution out;
    // The transforms of the layer being tried and the anchor table, reused from one layer to
    // the next.
    std::vector<model::Affine> xforms;
    Scratch scratch;
    for (int pass = 0; pass < 8; ++pass) {
        std::size_t this_pass = 0;
        for (std::size_t gi : glyphs) {
            if (gi >= font.glyphs.size() || !glyph_has_aligned(font.glyphs[gi])) continue;
            // A rewrite changes a layer's components and width in place, never the map of
            // layers, so the walk goes on over the map itself.
            for (auto& [key, now] : font.glyphs[gi].layers) {
                take_xforms(now, xforms);
                double width = now.width;
                if (resolve_parts(font, now, xforms, width, key, scratch)) {
                    if (rewritten && std::none_of(rewritten->begin(), rewritten->end(), [&](const Rewritten& r) {
                            return r.glyph == gi && r.layer_id == key;
                        }))
                        rewritten->push_back(Rewritten{gi, key, now});
                    put_xforms(now, xforms);
                    now.width = width;
                    ++this_pass;
                    if (out.glyphs.empty() || out.glyphs.back() != gi) out.glyphs.push_back(gi);
                }
            }
        }
        out.rewrites += this_pass;
        if (this_pass == 0) break;
        if (pass == 7) out.settled = false;
    }
    // Later passes revisit glyphs of earlier ones.
    std::sort(out.glyphs.begin(), out.glyphs.end());
    out.glyphs.erase(std::unique(out.glyphs.begin(), out.glyphs.end()), out.glyphs.end());
    return out;
}

Resolution resolve_font(Font& font, std::vector<Rewritten>* rewritten) {
    if (!has_aligned(font)) return {};
    std::vector<std::size_t> all(font.glyphs.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    return resolve_glyphs(font, all, rewritten);
}

std::size_t resolve_all(Font& font) { return resolve_font(font).rewrites; }

namespace {

std::vector<std::string> bases_of(const model::Glyph& g) {
    std::vector<std::string> out;
    for (const auto& [key, layer] : g.layers)
        for (const Component& c : layer.components)
            if (std::find(out.begin(), out.end(), c.base) == out.end()) out.push_back(c.base);
    return out;
}

}  // namespace

void Users::rebuild(const Font& font) {
    names_.clear();
    bases_.clear();
    users_.clear();
    names_.reserve(font.glyphs.size());
    bases_.reserve(font.glyphs.size());
    for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
        names_.push_back(font.glyphs[i].name);
        bases_.push_back(bases_of(font.glyphs[i]));
        for (const std::string& b : bases_.back()) users_[b].push_back(i);
    }
    built_ = true;
}

bool Users::matches(const Font& font, const std::vector<std::size_t>& glyphs) const {
    if (!built_ || names_.size() != font.glyphs.size()) return false;
    for (std::size_t g : glyphs)
        if (g >= names_.size() || names_[g] != font.glyphs[g].name) return false;
    return true;
}

void Users::update(const Font& font, std::size_t glyph_index) {
    if (glyph_index >= bases_.size() || glyph_index >= font.glyphs.size()) return;
    std::vector<std::string> now = bases_of(font.glyphs[glyph_index]);
    if (now == bases_[glyph_index]) return;
    for (const std::string& b : bases_[glyph_index]) {
        auto it = users_.find(b);
        if (it != users_.end()) std::erase(it->second, glyph_index);
    }
    for (const std::string& b : now) users_[b].push_back(glyph_index);
    bases_[glyph_index] = std::move(now);
}

std::span<const std::size_t> Users::users(std::size_t glyph_index) const {
    if (!built_ || glyph_index >= names_.size()) return {};
    auto it = users_.find(names_[glyph_index]);
    if (it == users_.end()) return {};
    return it->second;
}

std::vector<std::size_t> Users::closure(const std::vector<std::size_t>& glyphs) const {
    std::vector<char> seen(names_.size(), 0);
    std::vector<std::size_t> out;
    std::vector<std::size_t> todo;
    for (std::size_t g : glyphs)
        if (g < seen.size() && !seen[g]) {
            seen[g] = 1;
            todo.push_back(g);
        }
    while (!todo.empty()) {
        const std::size_t g = todo.back();
        todo.pop_back();
        out.push_back(g);
        auto it = users_.find(names_[g]);
        if (it == users_.end()) continue;
        for (std::size_t u : it->second)
            if (!seen[u]) {
                seen[u] = 1;
                todo.push_back(u);
            }
    }
    std::sort(out.begin(), out.end());
    return out;
}

namespace {

// Whether a resolution would move any component or width: its first pass, tried on the font
// as it stands (a pass that changes nothing leaves nothing for a later one).
bool resolution_moves(const Font& font) {
    return std::any_of(font.glyphs.begin(), font.glyphs.end(), [&](const model::Glyph& g) {
        return glyph_has_aligned(g) &&
               std::any_of(g.layers.begin(), g.layers.end(), [&](const auto& e) { return would_move(font, e.second, e.first); });
    });
}

}  // namespace

std::optional<Font> resolved(const Font& font) {
    // The font is copied only when the resolution changes it.
    if (!has_aligned(font) || !resolution_moves(font)) return std::nullopt;
    Font copy = font;
    if (resolve_all(copy) == 0) return std::nullopt;
    return copy;
}

std::size_t set_aligned(Font& font, const std::vector<std::string>& names, bool flag) {
    std::size_t changed = 0;
    for (const auto& name : names) {
        model::Glyph* g = font.glyph(name);
        if (!g) continue;
        for (auto& [key, layer] : g->layers) {
            for (auto& c : layer.components) {
                if (c.aligned != flag) {
                    c.aligned = flag;
                    ++changed;
                }
            }
        }
    }
    resolve_all(font);
    return changed;
}

void mark_aligned(Font& font, std::size_t glyph_index) {
    if (glyph_index >= font.glyphs.size()) return;
    for (auto& [key, layer] : font.glyphs[glyph_index].layers) {
        if (layer.components.empty()) continue;
        auto& first = layer.components.front();
        first.aligned = first.xform.e == 0.0 && first.xform.f == 0.0;
        for (std::size_t k = 1; k < layer.components.size(); ++k) layer.components[k].aligned = true;
    }
}

}  // namespace quillery::align
