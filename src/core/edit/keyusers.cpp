// The index of who names whom in metric keys, and the glyphs whose keys can follow an edit.
#include <algorithm>
#include <unordered_set>

#include "core/edit/internal.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::edit {

namespace {

// The distinct glyphs the keys of any layer of `g` name ("=auto" names none), and whether
// any layer holds a key at all.
std::vector<std::string> named_by(const model::Glyph& g, bool& holds) {
    std::vector<std::string> out;
    holds = false;
    for (const auto& [id, layer] : g.layers) {
        for (const std::optional<std::string>* text : {&layer.lsb_key, &layer.rsb_key, &layer.width_key}) {
            if (!*text) continue;
            holds = true;
            const auto key = parse_metric_key(**text);
            if (!key || key->auto_) continue;
            if (std::find(out.begin(), out.end(), key->glyph) == out.end()) out.push_back(key->glyph);
        }
    }
    return out;
}

}  // namespace

void KeyUsers::rebuild(const model::Font& font) {
    names_.clear();
    named_.clear();
    holds_.clear();
    users_.clear();
    keyed_ = 0;
    names_.reserve(font.glyphs.size());
    named_.reserve(font.glyphs.size());
    holds_.reserve(font.glyphs.size());
    for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
        bool holds = false;
        names_.push_back(font.glyphs[i].name);
        named_.push_back(named_by(font.glyphs[i], holds));
        holds_.push_back(holds ? 1 : 0);
        keyed_ += holds ? 1 : 0;
        for (const std::string& n : named_.back()) users_[n].push_back(i);
    }
    built_ = true;
}

bool KeyUsers::matches(const model::Font& font, const std::vector<std::size_t>& glyphs) const {
    if (!built_ || names_.size() != font.glyphs.size()) return false;
    for (std::size_t g : glyphs)
        if (g >= names_.size() || names_[g] != font.glyphs[g].name) return false;
    return true;
}

void KeyUsers::update(const model::Font& font, std::size_t glyph_index) {
    if (glyph_index >= named_.size() || glyph_index >= font.glyphs.size()) return;
    bool holds = false;
    std::vector<std::string> now = named_by(font.glyphs[glyph_index], holds);
    keyed_ = keyed_ - static_cast<std::size_t>(holds_[glyph_index]) + (holds ? 1 : 0);
    holds_[glyph_index] = holds ? 1 : 0;
    if (now == named_[glyph_index]) return;
    for (const std::string& n : named_[glyph_index]) {
        auto it = users_.find(n);
        if (it != users_.end()) std::erase(it->second, glyph_index);
    }
    for (const std::string& n : now) users_[n].push_back(glyph_index);
    named_[glyph_index] = std::move(now);
}

std::span<const std::size_t> KeyUsers::users(std::size_t glyph_index) const {
    if (!built_ || glyph_index >= names_.size()) return {};
    auto it = users_.find(names_[glyph_index]);
    if (it == users_.end()) return {};
    return it->second;
}

std::vector<std::size_t> key_closure(const align::Users& components, const KeyUsers& keys,
                                     const std::vector<std::size_t>& glyphs) {
    std::vector<std::size_t> out;
    std::vector<std::size_t> todo;
    // A set rather than a flag per glyph: the closure stays as small as the edit.
    std::unordered_set<std::size_t> seen;
    auto see = [&](std::size_t g) {
        if (!seen.insert(g).second) return;
        out.push_back(g);
        todo.push_back(g);
    };
    for (std::size_t g : glyphs) see(g);
    while (!todo.empty()) {
        const std::size_t g = todo.back();
        todo.pop_back();
        for (std::size_t u : components.users(g)) see(u);
        for (std::size_t u : keys.users(g)) see(u);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace quillery::edit
