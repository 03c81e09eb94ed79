// The glyphs a compiled GSUB reaches from a set of glyphs: the lookups of its features (every
// script's, every language's, and those its feature variations put in their place) applied to
// the set until it grows no more, contextual rules followed into the lookups they call where
// every glyph they need is in the set. It reads the table of our own compiler, and checks every
// read all the same.
#include <algorithm>
#include <span>
#include <unordered_map>

#include "core/compile/detail.h"

namespace quillery::compile::detail {

namespace {

using GlyphIndex = std::uint16_t;

struct GsubReader {
    std::span<const std::uint8_t> b;
    bool ok(std::size_t at, std::size_t n) const { return at <= b.size() && n <= b.size() - at; }
    unsigned u16(std::size_t at) const { return ok(at, 2) ? (b[at] << 8) | b[at + 1] : 0; }
    std::uint32_t u32(std::size_t at) const { return (std::uint32_t{u16(at)} << 16) | u16(at + 2); }
    // The place an offset at `at` names from `base`; none for a null offset.
    std::size_t off16(std::size_t base, std::size_t at) const {
        const unsigned o = u16(at);
        return o ? base + o : 0;
    }
};

// Calls for a sequence of lookups in a contextual rule: the input position and the lookup.
struct LookupCall {
    unsigned position = 0;
    unsigned lookup = 0;
};

class SubstitutionClosure {
public:
    SubstitutionClosure(std::span<const std::uint8_t> gsub, std::vector<std::uint8_t>& glyphs) : r_{gsub}, in_(glyphs) {
        count_ = static_cast<std::size_t>(std::count(in_.begin(), in_.end(), std::uint8_t{1}));
        if (r_.u16(0) != 1) return;  // a major version we do not read
        lookup_list_ = r_.off16(0, 8);
    }

    void run() {
        if (!lookup_list_) return;
        const std::vector<unsigned> lookups = feature_lookups();
        for (std::size_t before = SIZE_MAX; before != count_;) {
            before = count_;
            for (const unsigned index : lookups) lookup(index, nullptr, 0);
        }
    }

private:
    GsubReader r_;
    std::vector<std::uint8_t>& in_;
    std::size_t count_ = 0;
    std::size_t lookup_list_ = 0;
    // Per lookup, the set's size when it was last applied and the glyphs it was applied to
    // since: applied again to no other glyph of a set that has not grown, it adds nothing.
    struct Done {
        std::size_t count = SIZE_MAX;
        std::vector<std::uint8_t> covered;
    };
    std::unordered_map<unsigned, Done> done_;
    std::unordered_map<std::size_t, std::vector<std::pair<GlyphIndex, unsigned>>> coverages_;
    std::unordered_map<std::size_t, std::vector<std::uint16_t>> class_defs_;
    std::unordered_map<const std::vector<std::uint16_t>*, std::pair<std::size_t, std::vector<bool>>> present_;

    bool has(GlyphIndex g) const { return g < in_.size() && in_[g]; }
    void add(unsigned g) {
        if (g < in_.size() && !in_[g]) in_[g] = 1, ++count_;
    }
    // Whether `g` is among the glyphs a lookup is applied to: `cur`, or the whole set.
    bool current(const std::vector<std::uint8_t>* cur, GlyphIndex g) const { return cur ? g < cur->size() && (*cur)[g] : has(g); }

    // The lookups of the features some language system names, and of the feature tables the
    // feature variations give those features, in their order, each once.
    std::vector<unsigned> feature_lookups() {
        std::vector<unsigned> features;
        const std::size_t scripts = r_.off16(0, 4), list = r_.off16(0, 6);
        const auto lang_sys = [&](std::size_t at) {
            if (!at) return;
            if (const unsigned required = r_.u16(at + 2); required != 0xFFFF) features.push_back(required);
            const unsigned n = r_.u16(at + 4);
            for (unsigned i = 0; i < n; ++i) features.push_back(r_.u16(at + 6 + 2 * i));
        };
        if (scripts)
            for (unsigned s = 0, n = r_.u16(scripts); s < n; ++s) {
                const std::size_t script = r_.off16(scripts, scripts + 2 + 6 * s + 4);
                if (!script) continue;
                lang_sys(r_.off16(script, script));
                for (unsigned l = 0, m = r_.u16(script + 2); l < m; ++l) lang_sys(r_.off16(script, script + 4 + 6 * l + 4));
            }
        std::sort(features.begin(), features.end());
        features.erase(std::unique(features.begin(), features.end()), features.end());
        std::vector<unsigned> out;
        const auto feature_table = [&](std::size_t at) {
            if (!at) return;
            for (unsigned i = 0, n = r_.u16(at + 2); i < n; ++i) out.push_back(r_.u16(at + 4 + 2 * i));
        };
        if (list)
            for (const unsigned f : features)
                if (f < r_.u16(list)) feature_table(r_.off16(list, list + 2 + 6 * f + 4));
        if (r_.u16(2) >= 1 && r_.ok(10, 4))
            if (const std::uint32_t variations = r_.u32(10)) {
                for (std::uint32_t v = 0, n = r_.u32(variations + 4); v < n && r_.ok(variations + 8 + 8 * v, 8); ++v) {
                    const std::uint32_t substitution = r_.u32(variations + 8 + 8 * v + 4);
                    if (!substitution) continue;
                    const std::size_t at = variations + substitution;
                    for (unsigned k = 0, m = r_.u16(at + 4); k < m; ++k) {
                        const std::size_t record = at + 6 + 6 * k;
                        if (!std::binary_search(features.begin(), features.end(), r_.u16(record))) continue;
                        if (const std::uint32_t alternate = r_.u32(record + 2)) feature_table(at + alternate);
                    }
                }
            }
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }

    std::size_t lookup_at(unsigned index) const {
        if (index >= r_.u16(lookup_list_)) return 0;
        return r_.off16(lookup_list_, lookup_list_ + 2 + 2 * index);
    }

    // A subtable's type and place, an extension's own subtable in its place.
    std::pair<unsigned, std::size_t> subtable(std::size_t lookup, unsigned k) const {
        unsigned type = r_.u16(lookup);
        std::size_t at = r_.off16(lookup, lookup + 6 + 2 * k);
        if (type == 7 && at) {
            type = r_.u16(at + 2);
            const std::uint32_t o = r_.u32(at + 4);
            at = o ? at + o : 0;
        }
        return {type, at};
    }

    // Whether a lookup may replace a glyph by other than one glyph, so that the positions of a
    // context after the one it works on are no longer known.
    bool changes_length(unsigned index) const {
        const std::size_t at = lookup_at(index);
        if (!at) return false;
        for (unsigned k = 0, n = r_.u16(at + 4); k < n; ++k) {
            const unsigned type = subtable(at, k).first;
            if (type == 2 || type == 4 || type == 5 || type == 6) return true;
        }
        return false;
    }

    // The lookup applied to the glyphs `cur` (the whole set when null) at nesting `depth`.
    void lookup(unsigned index, const std::vector<std::uint8_t>* cur, int depth) {
        const std::size_t at = lookup_at(index);
        if (!at || depth > 16) return;
        Done& done = done_[index];
        if (done.count != count_) done.count = count_, done.covered.assign(in_.size(), 0);
        bool fresh = false;
        for (std::size_t g = 0; g < in_.size(); ++g)
            if (current(cur, static_cast<GlyphIndex>(g)) && !done.covered[g]) done.covered[g] = 1, fresh = true;
        if (!fresh) return;
        for (unsigned k = 0, n = r_.u16(at + 4); k < n; ++k) {
            const auto [type, st] = subtable(at, k);
            if (st) apply(type, st, cur, depth);
        }
    }

    const std::vector<std::pair<GlyphIndex, unsigned>>& coverage(std::size_t at) {
        auto [it, fresh] = coverages_.try_emplace(at);
        if (!fresh || !at) return it->second;
        auto& out = it->second;
        const unsigned format = r_.u16(at), n = r_.u16(at + 2);
        if (format == 1) {
            for (unsigned i = 0; i < n && r_.ok(at + 4 + 2 * i, 2); ++i) out.emplace_back(static_cast<GlyphIndex>(r_.u16(at + 4 + 2 * i)), i);
        } else if (format == 2) {
            for (unsigned i = 0; i < n && r_.ok(at + 4 + 6 * i, 6); ++i) {
                const std::size_t range = at + 4 + 6 * i;
                const unsigned first = r_.u16(range), last = r_.u16(range + 2), start = r_.u16(range + 4);
                for (unsigned g = first; g <= last; ++g) out.emplace_back(static_cast<GlyphIndex>(g), start + g - first);
            }
        }
        return out;
    }
    bool meets(std::size_t coverage_at) {
        const auto& c = coverage(coverage_at);
        return std::any_of(c.begin(), c.end(), [&](const auto& e) { return has(e.first); });
    }
    // The class of every glyph of the set's size, 0 where the definition gives none.
    const std::vector<std::uint16_t>& classes(std::size_t at) {
        auto [it, fresh] = class_defs_.try_emplace(at);
        if (!fresh) return it->second;
        auto& out = it->second;
        out.assign(in_.size(), 0);
        if (!at) return out;
        const auto set = [&](unsigned g, unsigned c) {
            if (g < out.size()) out[g] = static_cast<std::uint16_t>(c);
        };
        const unsigned format = r_.u16(at);
        if (format == 1) {
            const unsigned start = r_.u16(at + 2), n = r_.u16(at + 4);
            for (unsigned i = 0; i < n && r_.ok(at + 6 + 2 * i, 2); ++i) set(start + i, r_.u16(at + 6 + 2 * i));
        } else if (format == 2) {
            for (unsigned i = 0, n = r_.u16(at + 2); i < n && r_.ok(at + 4 + 6 * i, 6); ++i) {
                const std::size_t range = at + 4 + 6 * i;
                for (unsigned g = r_.u16(range), last = r_.u16(range + 2); g <= last; ++g) set(g, r_.u16(range + 4));
            }
        }
        return out;
    }
    // The glyphs of the set (`cur` when given) in class `c`.
    std::vector<std::uint8_t> of_class(const std::vector<std::uint16_t>& cls, unsigned c, const std::vector<std::uint8_t>* cur = nullptr) const {
        std::vector<std::uint8_t> out(in_.size(), 0);
        for (std::size_t g = 0; g < in_.size(); ++g)
            if (current(cur, static_cast<GlyphIndex>(g)) && cls[g] == c) out[g] = 1;
        return out;
    }
    // Whether the set holds a glyph of class `c`: the classes it holds, kept while it does not grow.
    bool class_meets(const std::vector<std::uint16_t>& cls, unsigned c) {
        auto& [count, present] = present_[&cls];
        if (count != count_) {
            count = count_;
            present.assign(1, false);
            for (std::size_t g = 0; g < in_.size(); ++g)
                if (in_[g]) {
                    if (cls[g] >= present.size()) present.resize(cls[g] + 1u, false);
                    present[cls[g]] = true;
                }
        }
        return c < present.size() && present[c];
    }

    // The lookups a matched rule calls, each on the glyphs of its position (`at_position`): the
    // whole set at a position that a lookup before it may have moved.
    template <typename AtPosition>
    void call(const std::vector<LookupCall>& calls, std::size_t input_length, const AtPosition& at_position, int depth) {
        std::vector<bool> chaos(input_length + 2, false);
        for (const LookupCall& c : calls) {
            if (c.position < chaos.size() && chaos[c.position]) {
                lookup(c.lookup, nullptr, depth + 1);
            } else {
                const std::vector<std::uint8_t> glyphs = at_position(c.position);
                lookup(c.lookup, &glyphs, depth + 1);
            }
            if (c.position < chaos.size()) chaos[c.position] = true;
            if (changes_length(c.lookup))
                for (std::size_t p = c.position; p < chaos.size(); ++p) chaos[p] = true;
        }
    }
    std::vector<LookupCall> calls_at(std::size_t at, unsigned n) const {
        std::vector<LookupCall> out;
        for (unsigned i = 0; i < n && r_.ok(at + 4 * i, 4); ++i) out.push_back({r_.u16(at + 4 * i), r_.u16(at + 4 * i + 2)});
        return out;
    }
    std::vector<std::uint8_t> just(GlyphIndex g) const {
        std::vector<std::uint8_t> out(in_.size(), 0);
        if (g < out.size()) out[g] = 1;
        return out;
    }

    void apply(unsigned type, std::size_t st, const std::vector<std::uint8_t>* cur, int depth) {
        const unsigned format = r_.u16(st);
        switch (type) {
        case 1: {
            for (const auto& [g, i] : coverage(r_.off16(st, st + 2))) {
                if (!current(cur, g)) continue;
                if (format == 1) add((g + r_.u16(st + 4)) & 0xFFFF);
                else if (format == 2 && i < r_.u16(st + 4)) add(r_.u16(st + 6 + 2 * i));
            }
            return;
        }
        case 2:
        case 3: {
            // A sequence, or a set of alternates: every glyph of it.
            for (const auto& [g, i] : coverage(r_.off16(st, st + 2))) {
                if (!current(cur, g) || i >= r_.u16(st + 4)) continue;
                const std::size_t seq = r_.off16(st, st + 6 + 2 * i);
                if (!seq) continue;
                for (unsigned k = 0, n = r_.u16(seq); k < n; ++k) add(r_.u16(seq + 2 + 2 * k));
            }
            return;
        }
        case 4: {
            for (const auto& [g, i] : coverage(r_.off16(st, st + 2))) {
                if (!current(cur, g) || i >= r_.u16(st + 4)) continue;
                const std::size_t set = r_.off16(st, st + 6 + 2 * i);
                if (!set) continue;
                for (unsigned k = 0, n = r_.u16(set); k < n; ++k) {
                    const std::size_t lig = r_.off16(set, set + 2 + 2 * k);
                    if (!lig) continue;
                    bool all = true;
                    for (unsigned c = 1, m = r_.u16(lig + 2); c < m && all; ++c) all = has(static_cast<GlyphIndex>(r_.u16(lig + 4 + 2 * (c - 1))));
                    if (all) add(r_.u16(lig));
                }
            }
            return;
        }
        case 5:
        case 6: context(type == 6, format, st, cur, depth); return;
        case 8: {
            const std::size_t cov = r_.off16(st, st + 2);
            const unsigned back = r_.u16(st + 4);
            const std::size_t ahead_at = st + 6 + 2 * back;
            const unsigned ahead = r_.u16(ahead_at);
            for (unsigned k = 0; k < back; ++k)
                if (!meets(r_.off16(st, st + 6 + 2 * k))) return;
            for (unsigned k = 0; k < ahead; ++k)
                if (!meets(r_.off16(st, ahead_at + 2 + 2 * k))) return;
            const std::size_t subs = ahead_at + 2 + 2 * ahead;
            for (const auto& [g, i] : coverage(cov))
                if (current(cur, g) && i < r_.u16(subs)) add(r_.u16(subs + 2 + 2 * i));
            return;
        }
        default: return;
        }
    }

    // Contextual (`chain` false) and chained contextual substitution, in its three formats.
    void context(bool chain, unsigned format, std::size_t st, const std::vector<std::uint8_t>* cur, int depth) {
        if (format == 1) context_glyphs(chain, st, cur, depth);
        else if (format == 2) context_classes(chain, st, cur, depth);
        else if (format == 3) context_coverages(chain, st, cur, depth);
    }

    // Where the sequences of a rule of format 1 or 2 are: the backtrack and the lookahead
    // (chained rules alone), the input after its first glyph or class, and the lookups it calls.
    struct Rule {
        std::size_t back_at = 0, input_at = 0, ahead_at = 0, calls_from = 0;
        unsigned back = 0, input = 0, ahead = 0, calls = 0;
    };

    Rule rule_at(std::size_t at, bool chain) {
        Rule rule;
        if (!chain) {
            rule.input = r_.u16(at);
            rule.calls = r_.u16(at + 2);
            rule.input_at = at + 4;
            rule.calls_from = rule.input_at + 2 * (rule.input ? rule.input - 1 : 0);
            return rule;
        }
        rule.back = r_.u16(at);
        rule.back_at = at + 2;
        at = rule.back_at + 2 * rule.back;
        rule.input = r_.u16(at);
        rule.input_at = at + 2;
        at = rule.input_at + 2 * (rule.input ? rule.input - 1 : 0);
        rule.ahead = r_.u16(at);
        rule.ahead_at = at + 2;
        at = rule.ahead_at + 2 * rule.ahead;
        rule.calls = r_.u16(at);
        rule.calls_from = at + 2;
        return rule;
    }

    // Format 1: rules of glyphs, by their first glyph.
    void context_glyphs(bool chain, std::size_t st, const std::vector<std::uint8_t>* cur, int depth) {
        for (const auto& [first, i] : coverage(r_.off16(st, st + 2))) {
            if (!current(cur, first) || i >= r_.u16(st + 4)) continue;
            const std::size_t set = r_.off16(st, st + 6 + 2 * i);
            if (!set) continue;
            for (unsigned k = 0, n = r_.u16(set); k < n; ++k) {
                const std::size_t at = r_.off16(set, set + 2 + 2 * k);
                if (!at) continue;
                const Rule rule = rule_at(at, chain);
                bool all = true;
                const auto glyphs = [&](std::size_t from, unsigned count) {
                    for (unsigned j = 0; j < count; ++j) all = all && has(static_cast<GlyphIndex>(r_.u16(from + 2 * j)));
                };
                glyphs(rule.back_at, rule.back);
                glyphs(rule.input_at, rule.input ? rule.input - 1 : 0);
                glyphs(rule.ahead_at, rule.ahead);
                if (!all) continue;
                call(calls_at(rule.calls_from, rule.calls), rule.input, [&](unsigned p) {
                    return p == 0 ? just(first) : just(static_cast<GlyphIndex>(r_.u16(rule.input_at + 2 * (p - 1))));
                }, depth);
            }
        }
    }

    // Format 2: rules of classes, by the class of their first glyph.
    void context_classes(bool chain, std::size_t st, const std::vector<std::uint8_t>* cur, int depth) {
        const std::size_t cov = r_.off16(st, st + 2);
        std::size_t back_def = 0, input_def = 0, ahead_def = 0, sets_at = 0;
        if (chain) {
            back_def = r_.off16(st, st + 4), input_def = r_.off16(st, st + 6), ahead_def = r_.off16(st, st + 8);
            sets_at = st + 10;
        } else {
            input_def = r_.off16(st, st + 4);
            sets_at = st + 6;
        }
        const std::vector<std::uint16_t>& back_cls = classes(back_def);
        const std::vector<std::uint16_t>& input_cls = classes(input_def);
        const std::vector<std::uint16_t>& ahead_cls = classes(ahead_def);
        // The glyphs it is applied to that the coverage holds, and their classes.
        std::vector<std::uint8_t> firsts(in_.size(), 0);
        std::vector<bool> first_classes;
        for (const auto& [g, i] : coverage(cov))
            if (current(cur, g) && g < firsts.size()) {
                firsts[g] = 1;
                if (input_cls[g] >= first_classes.size()) first_classes.resize(input_cls[g] + 1u, false);
                first_classes[input_cls[g]] = true;
            }
        for (unsigned c = 0, n = r_.u16(sets_at); c < n && c < first_classes.size(); ++c) {
            if (!first_classes[c]) continue;
            const std::size_t set = r_.off16(st, sets_at + 2 + 2 * c);
            if (!set) continue;
            for (unsigned k = 0, m = r_.u16(set); k < m; ++k) {
                const std::size_t at = r_.off16(set, set + 2 + 2 * k);
                if (!at) continue;
                const Rule rule = rule_at(at, chain);
                bool all = true;
                const auto meet = [&](const std::vector<std::uint16_t>& cls, std::size_t from, unsigned count) {
                    for (unsigned j = 0; j < count && all; ++j) all = class_meets(cls, r_.u16(from + 2 * j));
                };
                meet(back_cls, rule.back_at, rule.back);
                meet(input_cls, rule.input_at, rule.input ? rule.input - 1 : 0);
                meet(ahead_cls, rule.ahead_at, rule.ahead);
                if (!all) continue;
                call(calls_at(rule.calls_from, rule.calls), rule.input, [&](unsigned p) {
                    return p == 0 ? of_class(input_cls, c, &firsts) : of_class(input_cls, r_.u16(rule.input_at + 2 * (p - 1)));
                }, depth);
            }
        }
    }

    // Format 3: one rule of a coverage at each position.
    void context_coverages(bool chain, std::size_t st, const std::vector<std::uint8_t>* cur, int depth) {
        std::size_t at = st + 2;
        std::vector<std::size_t> input;
        bool all = true;
        const auto coverages = [&](std::size_t from, unsigned count, std::vector<std::size_t>* keep) {
            for (unsigned j = 0; j < count; ++j) {
                const std::size_t c = r_.off16(st, from + 2 * j);
                all = all && c && meets(c);
                if (keep) keep->push_back(c);
            }
        };
        unsigned calls = 0;
        std::size_t calls_from = 0;
        if (chain) {
            const unsigned back = r_.u16(at);
            coverages(at + 2, back, nullptr);
            at += 2 + 2 * back;
            const unsigned n = r_.u16(at);
            coverages(at + 2, n, &input);
            at += 2 + 2 * n;
            const unsigned ahead = r_.u16(at);
            coverages(at + 2, ahead, nullptr);
            at += 2 + 2 * ahead;
            calls = r_.u16(at);
            calls_from = at + 2;
        } else {
            const unsigned n = r_.u16(at);
            calls = r_.u16(at + 2);
            coverages(at + 4, n, &input);
            calls_from = at + 4 + 2 * n;
        }
        if (!all || input.empty()) return;
        std::vector<std::uint8_t> firsts(in_.size(), 0);
        bool any = false;
        for (const auto& [g, i] : coverage(input[0]))
            if (current(cur, g) && g < firsts.size()) firsts[g] = 1, any = true;
        if (!any) return;
        call(calls_at(calls_from, calls), input.size() - 1, [&](unsigned p) {
            if (p == 0) return firsts;
            std::vector<std::uint8_t> out(in_.size(), 0);
            if (p < input.size())
                for (const auto& [g, i] : coverage(input[p]))
                    if (has(g)) out[g] = 1;
            return out;
        }, depth);
    }
};

}  // namespace

void close_over_substitutions(std::span<const std::uint8_t> gsub, std::vector<std::uint8_t>& glyphs) {
    SubstitutionClosure(gsub, glyphs).run();
}

}  // namespace quillery::compile::detail
