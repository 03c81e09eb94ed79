// The semantic pass: glyph resolution, lookups as the rules build them, and the lists of
// scripts and features. Private to the module.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/fea/otl.h"
#include "core/fea/tree.h"

namespace quillery::fea {

using G = otl::GlyphId;
using Seq = std::vector<G>;

// The glyphs that replace one glyph: most often a single one, so a few are held in place and
// only longer lists (alternates of a rich glyph) go to the heap.
class Replacement {
public:
    Replacement() = default;
    explicit Replacement(G g) : size_(1) { in_[0] = g; }
    Replacement(const Seq& s) : size_(static_cast<uint32_t>(s.size())) {
        if (s.size() <= in_size) std::copy(s.begin(), s.end(), in_);
        else heap_ = s;
    }
    const G* begin() const { return size_ <= in_size ? in_ : heap_.data(); }
    const G* end() const { return begin() + size_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    G operator[](std::size_t i) const { return begin()[i]; }
    G front() const { return *begin(); }
    bool operator==(const Replacement& o) const { return std::equal(begin(), end(), o.begin(), o.end()); }
    bool operator==(const Seq& o) const { return std::equal(begin(), end(), o.begin(), o.end()); }

private:
    static constexpr std::size_t in_size = 6;
    uint32_t size_ = 0;
    G in_[in_size] = {};
    Seq heap_;
};

// Glyph -> value for the glyphs a lookup has taken: an open-addressed table (linear probing,
// at most half full) over the entries in the order they came. Lookups are many and most take a
// handful of glyphs, where a node per glyph would cost more than the work it records.
template <typename T>
class GlyphTable {
public:
    using Entry = std::pair<G, T>;
    Entry* find(G g) { return const_cast<Entry*>(std::as_const(*this).find(g)); }
    const Entry* find(G g) const {
        if (slots_.empty()) return nullptr;
        const uint32_t s = slots_[probe(g)];
        return s ? &entries_[s - 1] : nullptr;
    }
    // Matches find() when the glyph is absent.
    Entry* end() { return nullptr; }
    const Entry* end() const { return nullptr; }
    std::size_t count(G g) const { return find(g) ? 1 : 0; }
    T& operator[](G g) {
        if (2 * (entries_.size() + 1) > slots_.size()) grow();
        uint32_t& s = slots_[probe(g)];
        if (!s) {
            entries_.emplace_back(g, T{});
            s = static_cast<uint32_t>(entries_.size());
        }
        return entries_[s - 1].second;
    }
    void clear() {
        entries_.clear();
        slots_.clear();
    }

private:
    std::vector<Entry> entries_;
    std::vector<uint32_t> slots_;  // entry index + 1, 0 when free
    // The slot that holds `g`, or the free one where it would go.
    std::size_t probe(G g) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = ((static_cast<uint32_t>(g) * 0x9E3779B1u) >> 15) & mask;
        while (slots_[at] && entries_[slots_[at] - 1].first != g) at = (at + 1) & mask;
        return at;
    }
    void grow() {
        // The entries of the first slots at once (half of them, the most the table takes).
        if (slots_.empty()) entries_.reserve(8);
        slots_.assign(std::max<std::size_t>(16, 2 * slots_.size()), 0);
        for (std::size_t i = 0; i < entries_.size(); ++i) slots_[probe(entries_[i].first)] = static_cast<uint32_t>(i + 1);
    }
};

struct LookupB;

struct ChainRule {
    std::vector<Seq> prefix, glyphs, suffix;
    std::vector<std::vector<LookupB*>> lookups;  // per input position
    bool is_break = false;
    bool inline_lookups = false;  // the lookups were made for this rule's inline replacements or values
};

struct ReverseRule {
    std::vector<Seq> prefix, suffix;
    std::vector<std::pair<G, G>> mapping;
};

struct ClassPair {
    Seq c1, c2;
    std::optional<otl::Value> v1, v2;
    bool is_break = false;
};

using AnchorOpt = std::optional<otl::Anchor>;

struct LookupB {
    bool gpos = false;
    int type = 1;  // lookup type within its table
    uint16_t flag = 0;
    std::optional<uint16_t> filter_set;
    bool extension = false;
    Span span;
    int index = -1;  // in its table, set when the table is made

    // The lists split at subtable breaks start with one part for the lookup's own type only
    // (new_lookup gives it); the others stay empty, as their readers skip empty parts.
    // GSUB 1, 2, 3: replacements in order, split at subtable breaks.
    std::vector<std::vector<std::pair<G, Replacement>>> segments;
    GlyphTable<Replacement> seen;
    // GSUB 4.
    std::vector<std::vector<std::pair<Seq, G>>> lig_segments;
    std::map<Seq, std::pair<std::size_t, std::size_t>> lig_index;
    // GSUB 5/6, GPOS 7/8.
    std::vector<ChainRule> rules;
    // GSUB 8.
    std::vector<ReverseRule> reverse_rules;
    // GPOS 1.
    std::vector<std::pair<G, otl::Value>> single_pos;
    std::unordered_map<G, std::size_t> single_index;
    // GPOS 2.
    std::vector<ClassPair> class_pairs;
    std::vector<std::pair<std::pair<G, G>, std::pair<std::optional<otl::Value>, std::optional<otl::Value>>>> glyph_pairs;
    std::set<std::pair<G, G>> glyph_pair_seen;
    // GPOS 3: one part per subtable. A glyph given again keeps its place, in the part that
    // first took it, with the anchors given last.
    std::vector<std::map<G, std::pair<AnchorOpt, AnchorOpt>>> cursive_segs;
    // GPOS 4, 5, 6: one part per subtable.
    struct MarkSeg {
        std::map<G, std::pair<std::string, AnchorOpt>> marks;
        std::map<G, std::map<std::string, AnchorOpt>> bases;
        std::map<G, std::vector<std::map<std::string, AnchorOpt>>> ligatures;
        // The mark classes whose glyphs are all in `marks` under their own class, with the
        // count of definitions they had: a class that every base rule names is added once.
        std::map<std::string, std::size_t, std::less<>> complete;
    };
    std::vector<MarkSeg> mark_segs;

    bool is_chain() const { return (!gpos && type == 6) || (gpos && type == 8); }
};

// A tag in 32 bits, first character highest, padded with spaces: packed tags compare as their
// (padded) text does, without touching strings.
using Tag = uint32_t;
inline Tag pack_tag(std::string_view t) {
    Tag v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | (i < t.size() ? static_cast<unsigned char>(t[i]) : 0x20u);
    return v;
}
inline std::string tag_text(Tag t) {
    return {static_cast<char>(t >> 24), static_cast<char>(t >> 16), static_cast<char>(t >> 8), static_cast<char>(t)};
}

struct FeatureKey {
    Tag script = 0, lang = 0, feature = 0;
    FeatureKey() = default;
    FeatureKey(Tag s, Tag l, Tag f) : script(s), lang(l), feature(f) {}
    FeatureKey(std::string_view s, std::string_view l, std::string_view f)
        : script(pack_tag(s)), lang(pack_tag(l)), feature(pack_tag(f)) {}
    bool operator<(const FeatureKey& o) const {
        return std::tie(feature, lang, script) < std::tie(o.feature, o.lang, o.script);
    }
};

// The lookups of each (script, language, feature), in order; the lists and their nodes come
// from the builder's arena (hundreds of small lists per compile, all dropped with it).
using FeatureLists = std::pmr::map<FeatureKey, std::pmr::vector<LookupB*>>;

// Lookups that replace a feature's own where the font's location meets a set of conditions.
struct FeatureVariations {
    struct Condition {
        uint16_t axis = 0;
        double min = 0, max = 0;  // normalised
    };
    struct Set {
        std::string name;
        std::vector<Condition> conditions;  // by axis tag
    };
    std::vector<Set> sets;  // in order of definition
    // Per language system and feature: (set index, lookups added under that set), sets in the
    // order their variation blocks come.
    std::map<FeatureKey, std::vector<std::pair<std::size_t, std::vector<LookupB*>>>> lookups;
};

}  // namespace quillery::fea
