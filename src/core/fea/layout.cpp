// GSUB and GPOS: lookups into subtables (formats chosen by size), then the script and
// feature lists. Extension lookups are used when 16-bit offsets overflow.
#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <span>
#include <unordered_map>

#include "core/fea/builder.h"
#include "core/lang/lang.h"

namespace quillery::fea {

using otl::Graph;
using otl::Writer;

namespace {

// A glyph's rank is its place in the name order: comparing ranks compares names, which is how
// the peer tools order glyph classes, without touching strings in the hot loops.
struct Ranks {
    std::vector<uint32_t> rank;  // by glyph id
    std::span<const G> glyph;    // by rank: the map's own order
};

// Builds both directions of the name order: `glyph` goes from rank to glyph id, `rank` from glyph
// id back to rank. With a name order of glyphs 0, 2, 1, rank[2] is 1 and rank[1] is 2. The loop
// indexes `rank` by glyph id in a vector as long as the order, so the order must be a permutation
// of 0 to n-1. `glyph` is a view of the map's order, so the map has to outlive the result.
Ranks make_ranks(const GlyphMap& gm) {
    // Static, because the span in `r.glyph` may point here after the function has returned. With
    // an empty name order, glyph 0 stands alone, so the tables are never empty.
    static constexpr G notdef_only[1] = {0};
    Ranks r;
    r.glyph = gm.name_order();
    if (r.glyph.empty()) r.glyph = notdef_only;
    const std::size_t n = r.glyph.size();
    r.rank.resize(n);
    for (std::size_t i = 0; i < n; ++i) r.rank[r.glyph[i]] = static_cast<uint32_t>(i);
    return r;
}

using Key = std::vector<uint32_t>;

// Results per glyph sequence, by content: contextual rules name the same classes again and
// again, and a class of hundreds of glyphs is cheaper to hash than to sort.
template <typename T>
struct SeqMemo {
    // The full sequence is stored beside each result, so that two sequences falling on the same
    // hash are told apart by comparison.
    std::unordered_map<uint64_t, std::vector<std::pair<Seq, T>>> by_hash;
    template <typename F>
    const T& get(const Seq& s, F&& make) {
        // The hash depends on order: the same glyphs in another order are another entry. It merely
        // picks the bucket; equality decides.
        uint64_t h = 1469598103934665603ull ^ s.size();
        for (G g : s) h = (h ^ g) * 1099511628211ull;
        auto& bucket = by_hash[h];
        for (auto& [k, v] : bucket)
            if (k == s) return v;
        T made = make();
        bucket.emplace_back(s, std::move(made));
        // The reference points into a bucket that a later `get` may grow, so callers must finish
        // with it, or copy it, before asking for another sequence.
        return bucket.back().second;
    }
};

// What the subtable builders share while one graph is filled. The ids in `coverages` mean
// something in `g` alone, so another graph needs a Ctx of its own, as the extension path in
// write_lookup_list makes. `sorted_ranks` holds plain ranks and does not depend on the graph.
struct Ctx {
    Graph& g;
    const GlyphMap& glyphs;
    const Ranks& ranks;
    SeqMemo<uint32_t> coverages = {};  // of this graph
    SeqMemo<Key> sorted_ranks = {};
};

// The coverage of a class as written (any order, repeats allowed).
uint32_t class_coverage(Ctx& c, const Seq& s) {
    return c.coverages.get(s, [&] { return otl::coverage(c.g, s); });
}

// The ranks of a class in the order written, repeats kept; sorted_names gives the sorted form
// without repeats. A glyph id beyond the rank table stands for itself.
Key names_of(const Ctx& c, const Seq& s) {
    Key out;
    out.reserve(s.size());
    for (G g : s) out.push_back(g < c.ranks.rank.size() ? c.ranks.rank[g] : g);
    return out;
}

// Uses format 1, one delta for the whole subtable, when each glyph moves by the same distance, and
// otherwise format 2, one substitute per glyph. Each replacement must hold at least one glyph,
// since its first is read unchecked. The caller leaves empty segments out.
std::vector<uint32_t> single_subst(Ctx& c, const std::vector<std::pair<G, Replacement>>& seg) {
    // By glyph, the later rule holding where two name the same glyph.
    std::vector<std::pair<G, G>> m;
    m.reserve(seg.size());
    for (auto& [a, b] : seg) m.emplace_back(a, b[0]);
    std::stable_sort(m.begin(), m.end(), [](auto& x, auto& y) { return x.first < y.first; });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m.size(); ++i) {
        // Skips an entry when the next one has the same glyph, so the last of each run stays. The
        // sort has to be stable for "last" to mean the later rule: 5→7, 5→9, 6→8 leaves 5→9 and
        // 6→8.
        if (i + 1 < m.size() && m[i + 1].first == m[i].first) continue;
        m[kept++] = m[i];
    }
    m.resize(kept);
    Seq cov;
    cov.reserve(m.size());
    bool same = true;
    int delta = 0;
    bool first = true;
    for (auto& [a, b] : m) {
        cov.push_back(a);
        // The distance is taken modulo 65536, as the format 1 delta is added: 10→20 gives 10, and
        // 20→10 gives 65526.
        int d = (static_cast<int>(b) - static_cast<int>(a) + 65536) % 65536;
        if (first) delta = d;
        else if (d != delta) same = false;
        first = false;
    }
    Writer w;
    if (same) {
        w.u16(1);
        w.off16(otl::coverage(c.g, cov));
        w.u16(static_cast<unsigned>(delta));
    } else {
        w.u16(2);
        w.off16(otl::coverage(c.g, cov));
        w.u16(static_cast<unsigned>(m.size()));
        // Substitutes are matched to glyphs by position in the coverage, so they go out in the
        // glyph order `m` was sorted into.
        for (auto& [a, b] : m) w.u16(b);
    }
    return {c.g.add(w.take())};
}

// Serves both one-to-many and alternate substitutions (types 2 and 3), whose subtables have the
// same layout: a coverage, then one glyph list per covered glyph. The entries are sorted through
// pointers into `seg`, so no replacement list is copied.
std::vector<uint32_t> sequence_subst(Ctx& c, const std::vector<std::pair<G, Replacement>>& seg) {
    // By glyph, the first rule holding where two name the same glyph.
    std::vector<const std::pair<G, Replacement>*> m;
    m.reserve(seg.size());
    for (auto& e : seg) m.push_back(&e);
    std::stable_sort(m.begin(), m.end(), [](auto* x, auto* y) { return x->first < y->first; });
    // `unique` keeps the first of each run, which is the earliest rule because the sort before it
    // is stable. single_subst settles the same clash the other way.
    m.erase(std::unique(m.begin(), m.end(), [](auto* x, auto* y) { return x->first == y->first; }), m.end());
    Seq cov;
    cov.reserve(m.size());
    for (auto* e : m) cov.push_back(e->first);
    Writer w;
    w.u16(1);
    w.off16(otl::coverage(c.g, cov));
    w.u16(static_cast<unsigned>(m.size()));
    for (auto* e : m) {
        Writer s;
        s.u16(static_cast<unsigned>(e->second.size()));
        for (G x : e->second) s.u16(x);
        w.off16(c.g.add(s.take()));
    }
    return {c.g.add(w.take())};
}

// Each rule needs at least one component, since the first is read to sort and group. A shaper
// takes the first ligature of a set that matches, so a longer one must stand before any shorter
// one that begins it: with the rules f f and then f f i, f f would otherwise always win and f f i
// could never form.
std::vector<uint32_t> ligature_subst(Ctx& c, const std::vector<std::pair<Seq, G>>& seg) {
    // By first glyph; within a set longer ligatures first, among equals the order of the rules.
    std::vector<const std::pair<Seq, G>*> sorted;
    sorted.reserve(seg.size());
    for (auto& e : seg) sorted.push_back(&e);
    std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) {
        if (a->first[0] != b->first[0]) return a->first[0] < b->first[0];
        return a->first.size() > b->first.size();
    });
    Seq cov;
    // The rules are sorted by first glyph, so comparing with the last one added is enough to keep
    // repeats out of the coverage.
    for (auto* e : sorted)
        if (cov.empty() || cov.back() != e->first[0]) cov.push_back(e->first[0]);
    Writer w;
    w.u16(1);
    w.off16(otl::coverage(c.g, cov));
    w.u16(static_cast<unsigned>(cov.size()));
    for (std::size_t at = 0; at < sorted.size();) {
        // Finds the run of rules that share a first glyph. The inner loop then moves `at` to
        // `end`, which is why the outer loop has no step of its own.
        std::size_t end = at;
        while (end < sorted.size() && sorted[end]->first[0] == sorted[at]->first[0]) ++end;
        Writer s;
        s.u16(static_cast<unsigned>(end - at));
        for (; at < end; ++at) {
            const auto* e = sorted[at];
            Writer l;
            l.u16(e->second);
            // The count includes the first component, but its id is not written, since the
            // coverage already names it: f f i gives the count 3 and then two ids.
            l.u16(static_cast<unsigned>(e->first.size()));
            for (std::size_t i = 1; i < e->first.size(); ++i) l.u16(e->first[i]);
            s.off16(c.g.add(l.take()));
        }
        w.off16(c.g.add(s.take()));
    }
    return {c.g.add(w.take())};
}

// Makes one subtable per rule, as this format holds a single coverage of input glyphs with one
// context. The map puts the mapping in glyph order, so that the substitutes written at the end
// line up with the coverage.
std::vector<uint32_t> reverse_subst(Ctx& c, const std::vector<ReverseRule>& rules) {
    std::vector<uint32_t> out;
    for (auto& r : rules) {
        std::map<G, G> m(r.mapping.begin(), r.mapping.end());
        Seq cov;
        for (auto& [a, b] : m) cov.push_back(a);
        Writer w;
        w.u16(1);
        w.off16(otl::coverage(c.g, cov));
        w.u16(static_cast<unsigned>(r.prefix.size()));
        // The glyphs before the input are stored from the nearest outward, so the prefix is
        // written backwards: a prefix of A B goes out as B, A. The suffix already runs away from
        // the input and keeps its order.
        for (auto it = r.prefix.rbegin(); it != r.prefix.rend(); ++it) w.off16(otl::coverage(c.g, *it));
        w.u16(static_cast<unsigned>(r.suffix.size()));
        for (auto& s : r.suffix) w.off16(otl::coverage(c.g, s));
        w.u16(static_cast<unsigned>(m.size()));
        for (auto& [a, b] : m) w.u16(b);
        out.push_back(c.g.add(w.take()));
    }
    return out;
}

// ---- Contextual ----

struct ClassDefB {
    // When true, the largest class takes number 0 and is left out of the class definition; this
    // suits the first glyph of a pair, where the coverage already shuts out other glyphs. When
    // false, 0 is kept for glyphs in no class and the numbering starts at 1.
    bool use_class0;
    std::set<Key> classes;
    std::vector<uint8_t> used;  // by rank
    // A class fits if it is already held or shares no glyph with those held, because a class
    // definition gives a glyph one class. Holding {1,2}, it takes {1,2} and {3} but refuses {2,3}.
    // Held classes are compared as sequences, so {2,1} is refused as well.
    bool can_add(const Key& glyphs) const {
        if (classes.count(glyphs)) return true;
        for (uint32_t g : glyphs)
            if (g < used.size() && used[g]) return false;
        return true;
    }
    // The caller asks can_add first; nothing is checked here. An empty class is still recorded in
    // `classes`, but the function returns before max_element, which must not be dereferenced for
    // an empty range.
    void add(const Key& glyphs) {
        if (!classes.insert(glyphs).second || glyphs.empty()) return;
        const uint32_t last = *std::max_element(glyphs.begin(), glyphs.end());
        if (last >= used.size()) used.resize(last + 1, 0);
        for (uint32_t g : glyphs) used[g] = 1;
    }
    // A class's place in this list is its class number. Larger classes come first and ties go by
    // rank order: {0}, {1,2}, {3} become {1,2}, {0}, {3}. When 0 is reserved, an empty class is
    // put in front to hold that number. build must number the classes the same way, or the value
    // matrix and the class definitions would disagree.
    std::vector<Key> ordered() const {
        std::vector<Key> out(classes.begin(), classes.end());
        std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) {
            if (a.size() != b.size()) return a.size() > b.size();
            return a < b;
        });
        if (!use_class0) out.insert(out.begin(), Key{});
        return out;
    }
    // Turns the classes into (glyph, class) entries in glyph order, going from ranks back to glyph
    // ids. Class 0 has no entries, since a glyph missing from a class definition is in class 0.
    otl::ClassList build(const Ctx& c) const {
        // The order of ordered() without copying the classes: the set already holds them by
        // name, so a stable sort by size alone gives the same order.
        std::vector<const Key*> list;
        list.reserve(classes.size());
        for (auto& k : classes) list.push_back(&k);
        std::stable_sort(list.begin(), list.end(), [](const Key* a, const Key* b) { return a->size() > b->size(); });
        const std::size_t first = use_class0 ? 0 : 1;  // the class number of list[0]
        std::size_t entries = 0;
        for (const Key* k : list) entries += k->size();
        otl::ClassList out;
        out.reserve(entries);
        const std::size_t glyph_count = c.ranks.glyph.size();
        // The dense path is taken once the entries reach an eighth of the glyphs: in a font of
        // 8,000 glyphs, from 1,000 entries on. Both paths give the same list.
        if (entries * 8 >= glyph_count) {
            // Many entries: a class per glyph, filled in order (the later class holds), read
            // back by glyph, costs less than sorting them.
            std::vector<uint16_t> by_glyph(glyph_count, 0);
            for (std::size_t i = 0; i < list.size(); ++i) {
                const std::size_t number = i + first;
                if (number == 0) continue;
                for (uint32_t r : *list[i]) by_glyph[c.ranks.glyph[r]] = static_cast<uint16_t>(number);
            }
            for (std::size_t g = 0; g < glyph_count; ++g)
                if (by_glyph[g]) out.emplace_back(static_cast<G>(g), by_glyph[g]);
            return out;
        }
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::size_t number = i + first;
            if (number == 0) continue;
            for (uint32_t r : *list[i]) out.emplace_back(c.ranks.glyph[r], static_cast<uint16_t>(number));
        }
        // Should a glyph be in two classes, the later one holds, as in a map filled in order.
        std::sort(out.begin(), out.end());
        otl::ClassList unique;
        for (std::size_t i = 0; i < out.size(); ++i)
            if (i + 1 == out.size() || out[i + 1].first != out[i].first) unique.push_back(out[i]);
        return unique;
    }
};

// One class written in different orders or with repeats gives one Key, so ClassDefB sees it as the
// same class. The result is a reference into the memo and is subject to the limit described at
// `get`.
const Key& sorted_names(Ctx& c, const Seq& s) {
    return c.sorted_ranks.get(s, [&] {
        auto n = names_of(c, s);
        std::sort(n.begin(), n.end());
        n.erase(std::unique(n.begin(), n.end()), n.end());
        return n;
    });
}

// Flattens the lookups called at each input position into (position, lookup index) records,
// preceded by their count. With A at position 0 and B and C at position 2, it writes 3, then
// (0,A), (2,B), (2,C). The indices are those make_layout_table assigns, so numbering must come
// first. Null entries are passed over.
void lookup_records(Writer& w, const ChainRule& r) {
    std::vector<std::pair<unsigned, unsigned>> recs;
    for (std::size_t i = 0; i < r.lookups.size(); ++i)
        for (LookupB* l : r.lookups[i])
            if (l) recs.emplace_back(static_cast<unsigned>(i), static_cast<unsigned>(l->index));
    w.u16(static_cast<unsigned>(recs.size()));
    for (auto [i, l] : recs) {
        w.u16(i);
        w.u16(l);
    }
}

// Counts the records apart from writing them, because the non-chaining formats put this count
// before the glyphs and the records after. It must skip null entries exactly as rule_records_only
// does, or the count would not match what follows.
unsigned record_count(const ChainRule& r) {
    unsigned n = 0;
    for (auto& list : r.lookups)
        for (LookupB* l : list)
            if (l) ++n;
    return n;
}

void rule_records_only(Writer& w, const ChainRule& r) {
    for (std::size_t i = 0; i < r.lookups.size(); ++i)
        for (LookupB* l : r.lookups[i])
            if (l) {
                w.u16(static_cast<unsigned>(i));
                w.u16(static_cast<unsigned>(l->index));
            }
}

// Holds one rule per subtable, with a coverage for each position, so overlapping and empty classes
// can both be expressed. Coverages come from the memo, so rules that name the same class point to
// one object in the graph.
uint32_t context_format3(Ctx& c, const ChainRule& r, bool chaining) {
    Writer w;
    w.u16(3);
    if (chaining) {
        w.u16(static_cast<unsigned>(r.prefix.size()));
        for (auto it = r.prefix.rbegin(); it != r.prefix.rend(); ++it) w.off16(class_coverage(c, *it));
        w.u16(static_cast<unsigned>(r.glyphs.size()));
        for (auto& s : r.glyphs) w.off16(class_coverage(c, s));
        w.u16(static_cast<unsigned>(r.suffix.size()));
        for (auto& s : r.suffix) w.off16(class_coverage(c, s));
        lookup_records(w, r);
    } else {
        w.u16(static_cast<unsigned>(r.glyphs.size()));
        // Without chaining, both counts stand together before the coverages, whereas the chaining
        // layout puts the record count after the suffix.
        w.u16(record_count(r));
        for (auto& s : r.glyphs) w.off16(class_coverage(c, s));
        rule_records_only(w, r);
    }
    return c.g.add(w.take());
}

// Writes the rules as plain glyph sequences. Each position must hold exactly one glyph, as `[0]`
// is read throughout; contextual checks this before calling. Rules are grouped by first glyph in
// glyph order, so that the sets follow the coverage, and inside a set they keep their written
// order, which decides which one is tried first.
uint32_t context_format1(Ctx& c, const std::vector<const ChainRule*>& rules, bool chaining) {
    std::map<G, std::vector<const ChainRule*>> by_first;
    for (auto* r : rules) by_first[r->glyphs[0][0]].push_back(r);
    Seq cov;
    for (auto& [g, _] : by_first) cov.push_back(g);
    Writer w;
    w.u16(1);
    w.off16(otl::coverage(c.g, cov));
    w.u16(static_cast<unsigned>(by_first.size()));
    for (auto& [g, list] : by_first) {
        Writer set;
        set.u16(static_cast<unsigned>(list.size()));
        for (auto* r : list) {
            Writer rw;
            if (chaining) {
                rw.u16(static_cast<unsigned>(r->prefix.size()));
                for (auto it = r->prefix.rbegin(); it != r->prefix.rend(); ++it) rw.u16((*it)[0]);
                rw.u16(static_cast<unsigned>(r->glyphs.size()));
                // Starts at the second glyph, since the rule set was chosen by the first; the
                // count just written still includes it.
                for (std::size_t i = 1; i < r->glyphs.size(); ++i) rw.u16(r->glyphs[i][0]);
                rw.u16(static_cast<unsigned>(r->suffix.size()));
                for (auto& s : r->suffix) rw.u16(s[0]);
                lookup_records(rw, *r);
            } else {
                rw.u16(static_cast<unsigned>(r->glyphs.size()));
                rw.u16(record_count(*r));
                for (std::size_t i = 1; i < r->glyphs.size(); ++i) rw.u16(r->glyphs[i][0]);
                rule_records_only(rw, *r);
            }
            set.off16(c.g.add(rw.take()));
        }
        w.off16(c.g.add(set.take()));
    }
    return c.g.add(w.take());
}

// The class definitions of format 2, or nothing when the classes overlap.
struct Format2Classes {
    // Prefix, input and suffix, in that order.
    otl::ClassList cd[3];
    // Counts class 0 too, as it sizes the array of rule sets, which is indexed by class number.
    std::size_t input_classes = 0;
};

// Prefix, input and suffix each have a definition of their own, so a glyph may be in one class in
// a prefix and in another in the input. Within one of the three, two classes must be equal or
// disjoint: the inputs [a b] and [b c] together end in nullopt, and contextual then does without
// format 2.
std::optional<Format2Classes> format2_classes(Ctx& c, const std::vector<const ChainRule*>& rules) {
    ClassDefB defs[3] = {ClassDefB{false, {}, {}}, ClassDefB{false, {}, {}}, ClassDefB{false, {}, {}}};
    for (int ix = 0; ix < 3; ++ix)
        for (auto* r : rules) {
            const auto& ctx = ix == 0 ? r->prefix : ix == 1 ? r->glyphs : r->suffix;
            for (auto& s : ctx) {
                const Key& n = sorted_names(c, s);
                if (!defs[ix].can_add(n)) return std::nullopt;
                defs[ix].add(n);
            }
        }
    Format2Classes out;
    for (int i = 0; i < 3; ++i) out.cd[i] = defs[i].build(c);
    out.input_classes = defs[1].classes.size() + 1;
    return out;
}

// Writes the rules as sequences of class numbers, grouped by the class of their first input glyph.
// Each position must have at least one glyph, which contextual ensures by not trying this format
// when a class is empty.
uint32_t context_format2(Ctx& c, const std::vector<const ChainRule*>& rules, bool chaining, const Format2Classes& f2) {
    const auto& cd = f2.cd;
    auto cls = [&](int i, const Seq& s) -> unsigned {
        // The first glyph can speak for its whole class, because classes here are equal or
        // disjoint. Searching from (glyph, 0) lands on the glyph's entry if it has one; without an
        // entry the class is 0.
        auto it = std::lower_bound(cd[i].begin(), cd[i].end(), std::make_pair(s[0], uint16_t{0}));
        return it == cd[i].end() || it->first != s[0] ? 0 : it->second;
    };
    std::vector<std::vector<const ChainRule*>> sets(f2.input_classes);
    Seq cov;
    for (auto* r : rules) {
        sets[cls(1, r->glyphs[0])].push_back(r);
        // The coverage is the union of the first classes of the rules, and may gather the same
        // glyph several times.
        cov.insert(cov.end(), r->glyphs[0].begin(), r->glyphs[0].end());
    }
    Writer w;
    w.u16(2);
    w.off16(otl::coverage(c.g, cov));
    if (chaining) {
        w.off16(otl::class_def(c.g, cd[0]));
        w.off16(otl::class_def(c.g, cd[1]));
        w.off16(otl::class_def(c.g, cd[2]));
    } else {
        w.off16(otl::class_def(c.g, cd[1]));
    }
    w.u16(static_cast<unsigned>(sets.size()));
    for (auto& list : sets) {
        if (list.empty()) {
            // A class that begins no rule still needs its slot, since a reader finds a set by
            // class number; a null offset marks it as having no rules.
            w.off16(std::nullopt);
            continue;
        }
        Writer set;
        set.u16(static_cast<unsigned>(list.size()));
        for (auto* r : list) {
            Writer rw;
            if (chaining) {
                rw.u16(static_cast<unsigned>(r->prefix.size()));
                for (auto it = r->prefix.rbegin(); it != r->prefix.rend(); ++it) rw.u16(cls(0, *it));
                rw.u16(static_cast<unsigned>(r->glyphs.size()));
                for (std::size_t i = 1; i < r->glyphs.size(); ++i) rw.u16(cls(1, r->glyphs[i]));
                rw.u16(static_cast<unsigned>(r->suffix.size()));
                for (auto& s : r->suffix) rw.u16(cls(2, s));
                lookup_records(rw, *r);
            } else {
                rw.u16(static_cast<unsigned>(r->glyphs.size()));
                rw.u16(record_count(*r));
                for (std::size_t i = 1; i < r->glyphs.size(); ++i) rw.u16(cls(1, r->glyphs[i]));
                rule_records_only(rw, *r);
            }
            set.off16(c.g.add(rw.take()));
        }
        w.off16(c.g.add(set.take()));
    }
    return c.g.add(w.take());
}

// Returns the subtables and whether they chain (type 6/8) or not (type 5/7).
std::vector<uint32_t> contextual(Ctx& c, const LookupB& l, bool& chaining) {
    // A break opens a new group of rules, and each group gets its own subtables in the order
    // written. Groups left empty by leading, trailing or doubled breaks are removed. The pointers
    // refer to the rules in `l`, which are not copied.
    std::vector<std::vector<const ChainRule*>> rulesets(1);
    for (auto& r : l.rules) {
        if (r.is_break) rulesets.emplace_back();
        else rulesets.back().push_back(&r);
    }
    rulesets.erase(std::remove_if(rulesets.begin(), rulesets.end(), [](auto& v) { return v.empty(); }), rulesets.end());
    // The choice holds for the whole lookup, because a lookup has one type: a single rule with a
    // prefix or suffix makes each subtable a chaining one. For GPOS it is always chaining, so the
    // type 8 that subtables reports stays right.
    chaining = l.gpos;
    for (auto& rs : rulesets)
        for (auto* r : rs)
            if (!r->prefix.empty() || !r->suffix.empty()) chaining = true;
    std::vector<uint32_t> out;
    for (auto& rs : rulesets) {
        bool any_class = false, any_empty = false;
        for (auto* r : rs)
            for (auto* ctx : {&r->prefix, &r->glyphs, &r->suffix})
                for (auto& s : *ctx) {
                    // One class of several glyphs rules out format 1, which has room for one glyph
                    // per position.
                    if (s.size() > 1) any_class = true;
                    if (s.empty()) any_empty = true;
                }
        // Each candidate is made in the table's graph and measured as the lookup would
        // hold it: its subtables share their identical parts (format 3 subtables often share
        // coverages), and each subtable costs the lookup an offset. The smallest one is kept;
        // on a tie the lower format wins. The others stay behind, unreached, and are never
        // written.
        std::size_t best_size = SIZE_MAX;
        std::vector<uint32_t> best_ids;
        auto consider = [&](std::vector<uint32_t> ids) {
            // The 2 bytes per subtable are its offset in the lookup: ten rules in format 3 bear 20
            // bytes that a single format 2 subtable would mostly spare.
            const std::size_t size = c.g.reach_size(ids) + 2 * ids.size();
            // Strictly smaller, so an equal later candidate does not replace an earlier one. The
            // calls must therefore stay in the order format 1, 2, 3.
            if (size < best_size) {
                best_size = size;
                best_ids = std::move(ids);
            }
        };
        // An empty class matches nothing: only coverage tables can say so.
        if (!any_class && !any_empty) consider({context_format1(c, rs, chaining)});
        // An empty class has to be excluded here, because can_add would accept it and
        // context_format2 would then read its first glyph.
        const auto f2 = any_empty ? std::nullopt : format2_classes(c, rs);
        if (f2) consider({context_format2(c, rs, chaining, *f2)});
        std::vector<uint32_t> f3;
        f3.reserve(rs.size());
        for (auto* r : rs) f3.push_back(context_format3(c, *r, chaining));
        // Format 3 can express any group, so it always serves when the other two were ruled out,
        // and there is then nothing to measure it against.
        if (best_ids.empty()) best_ids = std::move(f3);
        else consider(std::move(f3));
        out.insert(out.end(), best_ids.begin(), best_ids.end());
    }
    return out;
}

// ---- Positioning ----

unsigned value_size(const otl::Value& v) {
    // The weight of a value in 16-bit words, which single_pos uses to decide on grouping: one for
    // each of the four low format bits set, plus, for a device, its deltas and 3 more. Two fields
    // and no device weigh 2; adding a device with 5 deltas makes 10.
    unsigned n = 0;
    for (int i = 0; i < 4; ++i) {
        if (v.format & (1u << i)) ++n;
        if (v.dev[i]) n += static_cast<unsigned>(v.dev[i]->deltas.size()) + 3;
    }
    return n;
}

// Expects at least one entry, since the shared value is read from the first. If a glyph comes
// twice the later value holds. Format 1 stores one value for the whole coverage, format 2 one per
// glyph in coverage order.
uint32_t single_pos_subtable(Ctx& c, const std::vector<std::pair<G, otl::Value>>& entries) {
    std::map<G, const otl::Value*> m;
    uint16_t format = 0;
    for (auto& [g, v] : entries) {
        m[g] = &v;
        // One format word describes each value in the subtable, so it must name the fields that
        // any of them uses.
        format |= v.format;
    }
    bool same = true;
    for (auto& [g, v] : m)
        if (!(*v == *m.begin()->second)) same = false;
    Seq cov;
    for (auto& [g, v] : m) cov.push_back(g);
    Writer w;
    if (same) {
        w.u16(1);
        w.off16(otl::coverage(c.g, cov));
        w.u16(format);
        otl::write_value(c.g, w, *m.begin()->second, format);
    } else {
        w.u16(2);
        w.off16(otl::coverage(c.g, cov));
        w.u16(format);
        w.u16(static_cast<unsigned>(m.size()));
        for (auto& [g, v] : m) otl::write_value(c.g, w, *v, format);
    }
    return c.g.add(w.take());
}

// Groups the glyphs by equal value and then divides the groups among subtables in three steps:
// large groups alone, small groups of one format together, and whatever remains alone. `handled`
// keeps a group from being placed twice. `keys` and `groups` run in parallel, so an index into one
// is valid for the other.
std::vector<uint32_t> single_pos(Ctx& c, const LookupB& l) {
    std::vector<otl::Value> keys;
    std::vector<Seq> groups;
    for (auto& [g, v] : l.single_pos) {
        auto it = std::find(keys.begin(), keys.end(), v);
        if (it == keys.end()) {
            keys.push_back(v);
            groups.push_back({g});
        } else {
            groups[static_cast<std::size_t>(it - keys.begin())].push_back(g);
        }
    }
    struct Sub {
        std::vector<std::pair<G, otl::Value>> entries;
    };
    std::vector<Sub> subs;
    std::vector<bool> handled(keys.size(), false);
    for (std::size_t k = 0; k < keys.size(); ++k) {
        // A group earns its own subtable when its values, written once per glyph, would take more
        // than 5 words. Six glyphs with a one-word value weigh 6 and qualify; five weigh 5 and are
        // left for the shared subtable below.
        if (groups[k].size() * value_size(keys[k]) > 5) {
            Sub s;
            for (G g : groups[k]) s.entries.emplace_back(g, keys[k]);
            subs.push_back(std::move(s));
            handled[k] = true;
        }
    }
    std::vector<uint16_t> formats;
    for (std::size_t k = 0; k < keys.size(); ++k)
        if (std::find(formats.begin(), formats.end(), keys[k].format) == formats.end()) formats.push_back(keys[k].format);
    for (uint16_t f : formats) {
        std::vector<std::size_t> ks;
        for (std::size_t k = 0; k < keys.size(); ++k)
            if (keys[k].format == f && !handled[k]) ks.push_back(k);
        // Several leftover groups of one format share a subtable without making any value wider. A
        // lone leftover gains nothing here and falls through to the last loop.
        if (ks.size() > 1) {
            Sub s;
            for (auto k : ks) {
                for (G g : groups[k]) s.entries.emplace_back(g, keys[k]);
                handled[k] = true;
            }
            subs.push_back(std::move(s));
        }
    }
    for (std::size_t k = 0; k < keys.size(); ++k)
        if (!handled[k]) {
            Sub s;
            for (G g : groups[k]) s.entries.emplace_back(g, keys[k]);
            subs.push_back(std::move(s));
        }
    // Subtables with more glyphs come first, and equal ones go by their lowest glyph id.
    std::stable_sort(subs.begin(), subs.end(), [](const Sub& a, const Sub& b) {
        G fa = a.entries[0].first, fb = b.entries[0].first;
        for (auto& e : a.entries) fa = std::min(fa, e.first);
        for (auto& e : b.entries) fb = std::min(fb, e.first);
        if (a.entries.size() != b.entries.size()) return a.entries.size() > b.entries.size();
        return fa < fb;
    });
    std::vector<uint32_t> out;
    for (auto& s : subs) out.push_back(single_pos_subtable(c, s.entries));
    return out;
}

using PairValues = std::pair<std::optional<otl::Value>, std::optional<otl::Value>>;

// Writes one set per first glyph, listing its second glyphs with their values. Each pair in one
// subtable is written with the same two formats, which is why pair_pos sorts the pairs by format
// beforehand.
uint32_t pair_glyphs_subtable(Ctx& c, const std::vector<std::pair<std::pair<G, G>, PairValues>>& pairs, uint16_t f1, uint16_t f2) {
    std::map<G, std::vector<std::pair<G, const PairValues*>>> by_first;
    for (auto& [k, v] : pairs) by_first[k.first].emplace_back(k.second, &v);
    Seq cov;
    for (auto& [g, _] : by_first) cov.push_back(g);
    Writer w;
    w.u16(1);
    w.off16(otl::coverage(c.g, cov));
    w.u16(f1);
    w.u16(f2);
    w.u16(static_cast<unsigned>(by_first.size()));
    for (auto& [g, list] : by_first) {
        auto sorted = list;
        // Readers search a set by second glyph, so it must be in increasing order.
        std::stable_sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.first < b.first; });
        Writer s;
        s.u16(static_cast<unsigned>(sorted.size()));
        otl::Value zero;
        for (auto& [second, vals] : sorted) {
            s.u16(second);
            otl::write_value(c.g, s, vals->first ? *vals->first : zero, f1);
            otl::write_value(c.g, s, vals->second ? *vals->second : zero, f2);
        }
        w.off16(c.g.add(s.take()));
    }
    return c.g.add(w.take());
}

// `names` holds the ranks of each pair's classes, and `cd1`, `cd2` every one of them.
uint32_t pair_classes_subtable(Ctx& c, const std::vector<const ClassPair*>& pairs, const std::vector<std::pair<Key, Key>>& names,
                               const ClassDefB& cd1, const ClassDefB& cd2) {
    Seq cov;
    uint16_t f1 = 0, f2 = 0;
    for (const ClassPair* p : pairs) {
        cov.insert(cov.end(), p->c1.begin(), p->c1.end());
        if (p->v1) f1 |= p->v1->format;
        if (p->v2) f2 |= p->v2->format;
    }
    // `ordered` gives each class its row or column number, and `build` gives the class definitions
    // below the same numbers. A change to one numbering must be made in the other.
    auto classes1 = cd1.ordered(), classes2 = cd2.ordered();
    // The value of each cell of the class matrix, the later pair holding where two name the same
    // classes; filled pair by pair, since looking each of the (often ten thousand) cells up by
    // its two classes would cost far more.
    auto places = [](const std::vector<Key>& classes) {
        // A class can have more than one place: if an empty class was added while 0 is reserved,
        // the empty key stands both at the front and at the end. A pair naming it then fills both.
        std::map<Key, std::vector<std::size_t>> out;
        for (std::size_t i = 0; i < classes.size(); ++i) out[classes[i]].push_back(i);
        return out;
    };
    const auto rows = places(classes1), columns = places(classes2);
    // The matrix is stored row by row, first class by second: with 3 columns, row 2 and column 1
    // is cell 7. A cell left null has no pair and is written as zero values, since each
    // combination must be present.
    std::vector<const ClassPair*> cells(classes1.size() * classes2.size(), nullptr);
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        auto r = rows.find(names[k].first);
        auto col = columns.find(names[k].second);
        if (r == rows.end() || col == columns.end()) continue;
        for (std::size_t i : r->second)
            for (std::size_t j : col->second) cells[i * classes2.size() + j] = pairs[k];
    }
    Writer w;
    w.u16(2);
    w.off16(otl::coverage(c.g, cov));
    w.u16(f1);
    w.u16(f2);
    w.off16(otl::class_def(c.g, cd1.build(c)));
    w.off16(otl::class_def(c.g, cd2.build(c)));
    w.u16(static_cast<unsigned>(classes1.size()));
    w.u16(static_cast<unsigned>(classes2.size()));
    otl::Value zero;
    for (const ClassPair* p : cells) {
        otl::write_value(c.g, w, p && p->v1 ? *p->v1 : zero, f1);
        otl::write_value(c.g, w, p && p->v2 ? *p->v2 : zero, f2);
    }
    return c.g.add(w.take());
}

// Glyph pairs go out before class pairs, so an exact pair is found before the classes that contain
// its glyphs. They are divided by value formats, so that a pair adjusting one glyph does not carry
// empty fields for the other. A value that is absent counts as format 0.
std::vector<uint32_t> pair_pos(Ctx& c, const LookupB& l) {
    std::vector<uint32_t> out;
    std::map<std::pair<uint16_t, uint16_t>, std::vector<std::pair<std::pair<G, G>, PairValues>>> by_format;
    for (auto& e : l.glyph_pairs) {
        uint16_t fa = e.second.first ? e.second.first->format : 0;
        uint16_t fb = e.second.second ? e.second.second->format : 0;
        by_format[{fa, fb}].push_back(e);
    }
    for (auto& [f, list] : by_format) out.push_back(pair_glyphs_subtable(c, list, f.first, f.second));
    // Class pairs: a new subtable whenever a class would overlap one already in the current one.
    // The pairs of the current one, with the ranks of their classes.
    std::vector<const ClassPair*> current;
    std::vector<std::pair<Key, Key>> current_names;
    // The pairs of `current` by the hash of their two classes: a kerning lookup holds thousands
    // of pairs, too many to search one by one for the pair a later rule replaces.
    std::unordered_multimap<uint64_t, std::size_t> current_index;
    auto classes_hash = [](const ClassPair& p) {
        uint64_t h = 1469598103934665603ull;
        auto mix = [&](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
        for (G g : p.c1) mix(g);
        // Separates the two classes with a number beyond the 16-bit glyph ids, so that {1},{2,3}
        // and {1,2},{3} do not feed the hash the same series.
        mix(0x10000);
        for (G g : p.c2) mix(g);
        return h;
    };
    // The first side can give class 0 to its largest class, because the coverage has already
    // selected the glyphs. The second side has no coverage, so its class 0 must remain for glyphs
    // that no pair names.
    ClassDefB cd1{true, {}, {}}, cd2{false, {}, {}};
    bool force = false;
    // Writes the pairs gathered so far as one subtable and starts afresh, dropping any pending
    // break. With nothing gathered it writes no subtable, so a break at the start or two in a row
    // add none.
    auto flush = [&]() {
        if (!current.empty()) out.push_back(pair_classes_subtable(c, current, current_names, cd1, cd2));
        current.clear();
        current_names.clear();
        current_index.clear();
        cd1 = ClassDefB{true, {}, {}};
        cd2 = ClassDefB{false, {}, {}};
        force = false;
    };
    for (auto& p : l.class_pairs) {
        if (p.is_break) {
            force = true;
            continue;
        }
        auto n1 = names_of(c, p.c1), n2 = names_of(c, p.c2);
        // Both classes must fit the current subtable. After a pair whose first class is {1,2}, one
        // whose first class is {2,3} closes the subtable, as glyph 2 cannot be in two classes.
        const bool mergeable = !force && !current.empty() && cd1.can_add(n1) && cd2.can_add(n2);
        if (!mergeable) flush();
        cd1.add(n1);
        cd2.add(n2);
        const uint64_t h = classes_hash(p);
        auto [first, last] = current_index.equal_range(h);
        auto same = std::find_if(first, last, [&](const auto& e) { return current[e.second]->c1 == p.c1 && current[e.second]->c2 == p.c2; });
        if (same != last) {
            // A later pair with the same two classes takes over the earlier one's place.
            // `current_names` needs no change, because equal classes have equal ranks. The index
            // is emptied at each flush, so a pair in an earlier subtable is not replaced.
            current[same->second] = &p;
        } else {
            current_index.emplace(h, current.size());
            current.push_back(&p);
            current_names.emplace_back(std::move(n1), std::move(n2));
        }
    }
    // The last subtable has no following pair or break to close it.
    flush();
    return out;
}

// Numbers the mark classes in the order they first appear: marks of classes top, bottom, top give
// top 0 and bottom 1. The size is read before the name goes in, so the first number is 0.
std::map<std::string, uint16_t> mark_class_ids(const LookupB::MarkSeg& l) {
    std::map<std::string, uint16_t> ids;
    for (auto& [g, m] : l.marks)
        if (!ids.count(m.first)) {
            uint16_t n = static_cast<uint16_t>(ids.size());
            ids[m.first] = n;
        }
    return ids;
}

// The records follow `l.marks`, the same walk that gives mark_pos its mark coverage; the two must
// stay in step. `ids` has to come from the same segment, as `at` throws for an unknown class name.
uint32_t mark_array(Ctx& c, const LookupB::MarkSeg& l, const std::map<std::string, uint16_t>& ids) {
    Writer w;
    w.u16(static_cast<unsigned>(l.marks.size()));
    for (auto& [g, m] : l.marks) {
        w.u16(ids.at(m.first));
        w.off16(otl::anchor(c.g, m.second));
    }
    return c.g.add(w.take());
}

// Type 5 attaches marks to the components of ligatures; types 4 and 6 share the other path, with a
// base or a mark as the attaching glyph. In both, each row has exactly one offset per mark class.
uint32_t mark_pos(Ctx& c, const LookupB::MarkSeg& l, int type) {
    auto ids = mark_class_ids(l);
    // Turns the name-to-number map around, so that anchors are written by class number and not in
    // the alphabetical order of the map.
    std::vector<std::string> order(ids.size());
    for (auto& [n, i] : ids) order[i] = n;
    Seq marks, bases;
    for (auto& [g, _] : l.marks) marks.push_back(g);
    Writer w;
    w.u16(1);
    w.off16(otl::coverage(c.g, marks));
    if (type == 5) {
        for (auto& [g, _] : l.ligatures) bases.push_back(g);
    } else {
        for (auto& [g, _] : l.bases) bases.push_back(g);
    }
    w.off16(otl::coverage(c.g, bases));
    w.u16(static_cast<unsigned>(ids.size()));
    w.off16(mark_array(c, l, ids));
    Writer arr;
    if (type == 5) {
        arr.u16(static_cast<unsigned>(l.ligatures.size()));
        for (auto& [g, comps] : l.ligatures) {
            Writer la;
            la.u16(static_cast<unsigned>(comps.size()));
            // Rows run component by component: 3 components and 2 mark classes make 6 offsets. A
            // class without an anchor gets a null offset, since leaving it out would shift those
            // after it.
            for (auto& comp : comps)
                for (auto& name : order) {
                    auto it = comp.find(name);
                    la.off16(it == comp.end() ? std::nullopt : otl::anchor(c.g, it->second));
                }
            arr.off16(c.g.add(la.take()));
        }
    } else {
        arr.u16(static_cast<unsigned>(l.bases.size()));
        for (auto& [g, anchors] : l.bases)
            for (auto& name : order) {
                auto it = anchors.find(name);
                arr.off16(it == anchors.end() ? std::nullopt : otl::anchor(c.g, it->second));
            }
    }
    w.off16(c.g.add(arr.take()));
    return c.g.add(w.take());
}

// Each glyph has an entry anchor and then an exit anchor, written in the coverage's order.
uint32_t cursive_pos(Ctx& c, const std::map<G, std::pair<AnchorOpt, AnchorOpt>>& seg) {
    Seq cov;
    for (auto& [g, _] : seg) cov.push_back(g);
    Writer w;
    w.u16(1);
    w.off16(otl::coverage(c.g, cov));
    w.u16(static_cast<unsigned>(seg.size()));
    for (auto& [g, a] : seg) {
        w.off16(otl::anchor(c.g, a.first));
        w.off16(otl::anchor(c.g, a.second));
    }
    return c.g.add(w.take());
}

// The subtables of a lookup and its type as written.
std::vector<uint32_t> subtables(Ctx& c, const LookupB& l, int& type) {
    // The type changes in one case: a GSUB contextual lookup, held as 6, becomes 5 when none of
    // its rules has a prefix or suffix. Callers must use the returned `type` for the lookup
    // header. Segments yield subtables in their own order, which matters because a shaper stops at
    // the first subtable that applies.
    type = l.type;
    std::vector<uint32_t> out;
    if (!l.gpos) {
        switch (l.type) {
        case 1:
        case 2:
        case 3:
            for (auto& seg : l.segments)
                if (!seg.empty()) {
                    auto v = l.type == 1 ? single_subst(c, seg) : sequence_subst(c, seg);
                    out.insert(out.end(), v.begin(), v.end());
                }
            return out;
        case 4:
            for (auto& seg : l.lig_segments)
                if (!seg.empty()) {
                    auto v = ligature_subst(c, seg);
                    out.insert(out.end(), v.begin(), v.end());
                }
            return out;
        case 6: {
            bool chaining = true;
            out = contextual(c, l, chaining);
            type = chaining ? 6 : 5;
            return out;
        }
        case 8: return reverse_subst(c, l.reverse_rules);
        }
        return out;
    }
    switch (l.type) {
    case 1: return single_pos(c, l);
    case 2: return pair_pos(c, l);
    case 3:
        for (auto& seg : l.cursive_segs)
            if (!seg.empty()) out.push_back(cursive_pos(c, seg));
        return out;
    case 4:
    case 5:
    case 6:
        for (auto& seg : l.mark_segs)
            if (!seg.marks.empty()) out.push_back(mark_pos(c, seg, l.type));
        return out;
    case 8: {
        bool chaining = true;
        return contextual(c, l, chaining);
    }
    }
    return out;
}

// The features of one table: one record per (tag, lookup list), shared by the language systems
// that agree, with the scripts and language systems that use them.
struct FeaturePlan {
    std::vector<std::pair<Tag, std::vector<unsigned>>> records;
    std::vector<std::vector<const FeatureKey*>> record_keys;  // the language systems of each record
    std::map<Tag, std::map<Tag, std::vector<unsigned>>> scripts;
    // Keyed by script and language system; the value is a position in `records`.
    std::map<std::pair<Tag, Tag>, unsigned> required_index;
    // Per condition set, each record that gains lookups under it with its own lookups followed
    // by the added ones.
    std::vector<std::pair<std::size_t, std::vector<std::pair<unsigned, std::vector<unsigned>>>>> substitutions;
};

FeaturePlan plan_features(bool gpos, const FeatureLists& features,
                          const std::map<std::pair<std::string, std::string>, std::string>& required,
                          const FeatureVariations& variations) {
    FeaturePlan plan;
    std::map<std::pair<Tag, std::vector<unsigned>>, unsigned> feature_index;
    std::map<std::pair<Tag, Tag>, Tag> required_tags;
    for (auto& [k, feature] : required) required_tags[{pack_tag(k.first), pack_tag(k.second)}] = pack_tag(feature);
    // Whether some condition set adds a lookup of this table to the feature. Such a feature needs
    // a record even without lookups of its own, since a variation can only replace a feature that
    // is in the list.
    auto varied = [&](const FeatureKey& key) {
        auto it = variations.lookups.find(key);
        if (it == variations.lookups.end()) return false;
        for (auto& [set, list] : it->second)
            for (LookupB* l : list)
                if (l->gpos == gpos) return true;
        return false;
    };
    // Scratch lists, refilled for each language system's feature: most share a record made
    // before, so that only a new record copies them.
    std::vector<unsigned> indices;
    std::pair<Tag, std::vector<unsigned>> probe;
    // Room for the worst case up front: the lists would otherwise grow by steps.
    plan.records.reserve(features.size());
    plan.record_keys.reserve(features.size());
    for (auto& [key, list] : features) {
        // A lookup runs once per feature however often it is named, and the order of a
        // feature's lookups does not matter (the lookup list's order does): each lookup is
        // kept where it first comes, and language systems whose features hold the same
        // lookups share the record of the first one.
        indices.clear();
        // Lookups of the other table are passed over, and so are unnumbered ones, whose index is
        // negative. The indices must therefore be assigned before planning.
        for (LookupB* l : list)
            if (l->gpos == gpos && l->index >= 0 &&
                std::find(indices.begin(), indices.end(), static_cast<unsigned>(l->index)) == indices.end())
                indices.push_back(static_cast<unsigned>(l->index));
        // The `size` feature carries its data in feature parameters, so in GPOS it is kept without
        // any lookup.
        const bool size_feature = gpos && key.feature == pack_tag("size");
        if (indices.empty() && !size_feature && !varied(key)) continue;
        probe.first = key.feature;
        probe.second.assign(indices.begin(), indices.end());
        // Only the search key is sorted: lists 3,1 and 1,3 find the same record, while the record
        // itself keeps the order of the first feature that made it.
        std::sort(probe.second.begin(), probe.second.end());
        auto it = feature_index.find(probe);
        if (it == feature_index.end()) {
            it = feature_index.emplace(probe, static_cast<unsigned>(plan.records.size())).first;
            plan.records.emplace_back(key.feature, indices);
            plan.record_keys.emplace_back().reserve(16);
        }
        const unsigned fi = it->second;
        plan.record_keys[fi].push_back(&key);
        auto& of_system = plan.scripts[key.script][key.lang];
        if (of_system.empty()) of_system.reserve(32);
        of_system.push_back(fi);
        auto r = required_tags.find({key.script, key.lang});
        // Notes the record that write_script_list puts in the required field of this language
        // system. A required feature that got no record is not noted.
        if (r != required_tags.end() && r->second == key.feature) plan.required_index[{key.script, key.lang}] = fi;
    }
    return plan;
}

// Runs after plan_features, whose records and record keys it reads. For each condition set, a
// record receives the lookups that any of its language systems gains, each added once. Sets that
// add nothing to this table are left out.
void plan_substitutions(FeaturePlan& plan, bool gpos, const FeatureVariations& variations) {
    for (std::size_t set = 0; set < variations.sets.size(); ++set) {
        std::vector<std::pair<unsigned, std::vector<unsigned>>> subs;
        for (unsigned fi = 0; fi < plan.records.size(); ++fi) {
            std::vector<unsigned> added;
            for (const FeatureKey* key : plan.record_keys[fi]) {
                auto it = variations.lookups.find(*key);
                if (it == variations.lookups.end()) continue;
                for (auto& [s, list] : it->second)
                    if (s == set)
                        for (LookupB* l : list)
                            if (l->gpos == gpos && l->index >= 0 &&
                                std::find(added.begin(), added.end(), static_cast<unsigned>(l->index)) == added.end())
                                added.push_back(static_cast<unsigned>(l->index));
            }
            if (added.empty()) continue;
            // A substitute replaces the feature's whole lookup list, so the usual lookups must be
            // repeated: a record with 0 and 2 that gains 5 becomes 0, 2, 5.
            std::vector<unsigned> all = plan.records[fi].second;
            all.insert(all.end(), added.begin(), added.end());
            subs.emplace_back(fi, std::move(all));
        }
        if (!subs.empty()) plan.substitutions.emplace_back(set, std::move(subs));
    }
}

// The lookup list; every lookup an extension one when `all_extension`. None when an extension
// subtable overflows on its own.
std::optional<uint32_t> write_lookup_list(Ctx& c, const std::vector<LookupB*>& mine, bool gpos, bool all_extension) {
    Graph& g = c.g;
    std::vector<uint32_t> lookup_ids;
    for (LookupB* l : mine) {
        int type = l->type;
        const bool ext = l->extension || all_extension;
        std::vector<uint32_t> subs;
        if (ext) {
            // Each extension subtable is laid out on its own, far from the lookup list, so
            // nothing it points to may be shared with another one.
            Graph own;
            // A new Ctx as well as a new graph: coverage ids remembered for the main graph would
            // point to unrelated objects in `own`.
            Ctx oc{own, c.glyphs, c.ranks};
            for (uint32_t s : subtables(oc, *l, type)) {
                // The subtable becomes a flat block of bytes whose inner offsets are already
                // settled. The main graph sees it as one object without links.
                auto bytes = own.serialize(s);
                if (!bytes) return std::nullopt;
                otl::Obj o;
                o.data = std::move(*bytes);
                subs.push_back(g.add(std::move(o)));
            }
        } else {
            subs = subtables(c, *l, type);
        }
        Writer w;
        // An extension lookup is marked 9 in GPOS and 7 in GSUB; its real type goes into each
        // extension record below.
        w.u16(static_cast<unsigned>(ext ? (gpos ? 9 : 7) : type));
        uint16_t flag = l->flag;
        // Bit 0x10 announces a mark filtering set after the subtable offsets. It is cleared when
        // there is no set, because a reader would otherwise take the next bytes for one.
        if (!l->filter_set) flag &= static_cast<uint16_t>(~0x10u);
        w.u16(flag);
        w.u16(static_cast<unsigned>(subs.size()));
        for (uint32_t s : subs) {
            if (ext) {
                Writer e;
                e.u16(1);
                e.u16(static_cast<unsigned>(type));
                // The 32-bit offset is what relieves the overflow: just the 8-byte record has to
                // be within 16-bit reach of the lookup.
                e.off32(s);
                w.off16(g.add(e.take()));
            } else {
                w.off16(s);
            }
        }
        if (l->filter_set) w.u16(*l->filter_set);
        // Lookups are written in the order of `mine`, which is what makes their assigned indices
        // true.
        lookup_ids.push_back(g.add(w.take()));
    }
    Writer ll;
    ll.u16(static_cast<unsigned>(lookup_ids.size()));
    for (uint32_t id : lookup_ids) ll.off16(id);
    return g.add(ll.take());
}

// The records go out in the plan's order, because the script list and the feature variations refer
// to them by position.
uint32_t write_feature_list(Graph& g, const FeaturePlan& plan,
                            const std::function<std::optional<uint32_t>(otl::Graph&, const std::string&)>& params) {
    Writer fl;
    fl.u16(static_cast<unsigned>(plan.records.size()));
    for (auto& [tag, indices] : plan.records) {
        Writer f;
        f.off16(params(g, tag_text(tag)));
        f.u16(static_cast<unsigned>(indices.size()));
        for (unsigned i : indices) f.u16(i);
        fl.tag(tag);
        fl.off16(g.add(f.take()));
    }
    return g.add(fl.take());
}

uint32_t write_script_list(Graph& g, const FeaturePlan& plan) {
    Writer sl;
    sl.u16(static_cast<unsigned>(plan.scripts.size()));
    for (auto& [script, langs] : plan.scripts) {
        auto langsys = [&](Tag lang, const std::vector<unsigned>& indices) {
            Writer w;
            w.u16(0);
            auto r = plan.required_index.find({script, lang});
            // 0xFFFF says that the language system has no required feature.
            w.u16(r == plan.required_index.end() ? 0xFFFF : r->second);
            const bool has_required = r != plan.required_index.end();
            std::size_t count = 0;
            // The required feature has a field of its own and is left out of the list: with
            // features 0, 3, 4 and 3 required, the field holds 3, the count is 2, and 0 and 4
            // follow.
            for (unsigned i : indices)
                if (!has_required || i != r->second) ++count;
            w.u16(static_cast<unsigned>(count));
            for (unsigned i : indices)
                if (!has_required || i != r->second) w.u16(i);
            return g.add(w.take());
        };
        Writer s;
        const Tag dflt = pack_tag("dflt");
        auto d = langs.find(dflt);
        // `dflt` is the script's default language system and has its own offset, so it is neither
        // counted nor listed among the others. A script without it gets a null offset.
        s.off16(d == langs.end() ? std::nullopt : std::optional<uint32_t>(langsys(dflt, d->second)));
        s.u16(static_cast<unsigned>(langs.size() - (d == langs.end() ? 0 : 1)));
        for (auto& [lang, indices] : langs) {
            if (lang == dflt) continue;
            s.tag(lang);
            s.off16(langsys(lang, indices));
        }
        sl.tag(script);
        sl.off16(g.add(s.take()));
    }
    return g.add(sl.take());
}

uint32_t write_feature_variations(Graph& g, const FeaturePlan& plan, const FeatureVariations& variations) {
    Writer fv;
    fv.u16(1);
    fv.u16(0);
    fv.u32(static_cast<uint32_t>(plan.substitutions.size()));
    for (auto& [set, subs] : plan.substitutions) {
        Writer cs;
        cs.u16(static_cast<unsigned>(variations.sets[set].conditions.size()));
        for (auto& c : variations.sets[set].conditions) {
            Writer ct;
            ct.u16(1);
            ct.u16(c.axis);
            // Axis positions are stored as 2.14 fixed point, rounded to the nearest step: 0.5
            // becomes 8192 and -1 becomes -16384.
            ct.i16(static_cast<int>(std::lround(c.min * 16384.0)));
            ct.i16(static_cast<int>(std::lround(c.max * 16384.0)));
            cs.off32(g.add(ct.take()));
        }
        Writer ts;
        ts.u16(1);
        ts.u16(0);
        ts.u16(static_cast<unsigned>(subs.size()));
        for (auto& [fi, indices] : subs) {
            Writer f;
            f.u16(0);
            f.u16(static_cast<unsigned>(indices.size()));
            for (unsigned i : indices) f.u16(i);
            // Position in the feature list of the record that this table replaces while the
            // conditions hold.
            ts.u16(fi);
            ts.off32(g.add(f.take()));
        }
        fv.off32(g.add(cs.take()));
        fv.off32(g.add(ts.take()));
    }
    return g.add(fv.take());
}

}  // namespace

// Returns the bytes of a GSUB or GPOS table, or nothing. An empty result has two meanings: the
// font needs no such table, and `error` is untouched, or layout failed, and `error` says why.
std::vector<uint8_t> make_layout_table(const std::vector<std::unique_ptr<LookupB>>& lookups, bool gpos,
                                       const FeatureLists& features,
                                       const std::map<std::pair<std::string, std::string>, std::string>& required,
                                       const FeatureVariations& variations,
                                       const std::function<std::optional<uint32_t>(otl::Graph&, const std::string&)>& params,
                                       const GlyphMap& glyphs, Words& error) {
    std::vector<LookupB*> mine;
    for (auto& l : lookups) {
        // The numbers are written into the lookups themselves, so they hold for the table being
        // made: a call for GPOS resets the GSUB ones to -1, and the reverse. Planning and subtable
        // writing both read them, so this loop comes first.
        l->index = -1;
        if (l->gpos == gpos) {
            l->index = static_cast<int>(mine.size());
            mine.push_back(l.get());
        }
    }
    FeaturePlan plan = plan_features(gpos, features, required, variations);
    if (plan.scripts.empty() && plan.records.empty() && mine.empty()) return {};
    plan_substitutions(plan, gpos, variations);
    // Ranks do not depend on a graph, so one set serves both attempts and the separate graphs of
    // the extension lookups.
    const Ranks ranks = make_ranks(glyphs);

    // Laid out as it stands first, then with every lookup an extension one when a 16-bit
    // offset overflows.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The second attempt starts from an empty graph, since the subtables and ids of the first
        // were laid out for ordinary lookups.
        Graph g;
        Ctx c{g, glyphs, ranks};
        const std::optional<uint32_t> lookup_list = write_lookup_list(c, mine, gpos, attempt == 1);
        // This can fail on the first attempt too, when a lookup marked as an extension has a
        // subtable too large for its own offsets. Trying again would not help, so it ends here.
        if (!lookup_list) {
            error = words("un sous-tableau déborde à lui seul", "a subtable overflows on its own");
            return {};
        }
        const uint32_t feature_list = write_feature_list(g, plan, params);
        const uint32_t script_list = write_script_list(g, plan);
        std::optional<uint32_t> feature_variations;
        if (!plan.substitutions.empty()) feature_variations = write_feature_variations(g, plan, variations);
        Writer h;
        h.u16(1);
        // The minor version tells a reader whether the 32-bit offset to the feature variations
        // follows the three list offsets, so the two must be written on the same condition.
        h.u16(feature_variations ? 1 : 0);
        h.off16(script_list);
        h.off16(feature_list);
        h.off16(*lookup_list);
        if (feature_variations) h.off32(feature_variations);
        auto bytes = g.serialize(g.add(h.take()));
        // No bytes means that an offset overflowed, and the loop goes on to the extension layout.
        if (bytes) return *bytes;
    }
    error = words("la table déborde même avec des lookups d’extension", "the table overflows even with extension lookups");
    return {};
}

}  // namespace quillery::fea
