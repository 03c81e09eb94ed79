// Axis arithmetic: user-to-design mapping, normalisation, distances, brace keys of
// intermediate layers, and substitution rules applied for one location.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <unordered_map>

#include "core/model/detail.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"

namespace quillery::model {

namespace detail {

std::size_t decode_utf8_at(std::string_view s, std::size_t i, char32_t& cp) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    if (i + len > s.size()) len = 1;
    if (len == 1) {
        cp = b;
        return 1;
    }
    cp = b & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return len;
}

bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

}  // namespace detail

namespace {

std::vector<std::pair<double, double>> finite_pairs_by_user(const std::vector<std::pair<double, double>>& map) {
    std::vector<std::pair<double, double>> pairs;
    for (const auto& p : map) {
        if (std::isfinite(p.first) && std::isfinite(p.second)) pairs.push_back(p);
    }
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return pairs;
}

// Keeps NaN as it is instead of the undefined behaviour of std::clamp.
double clamp_keep_nan(double v, double lo, double hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

}  // namespace

double Axis::to_design(double user) const {
    const auto pairs = finite_pairs_by_user(map);
    if (pairs.size() < 2) return user;
    if (user <= pairs.front().first) return pairs.front().second;
    for (std::size_t i = 1; i < pairs.size(); ++i) {
        const auto& p = pairs[i - 1];
        const auto& q = pairs[i];
        if (user <= q.first) {
            const double t = q.first > p.first ? (user - p.first) / (q.first - p.first) : 0.0;
            return p.second + (q.second - p.second) * t;
        }
    }
    return pairs.back().second;
}

double Axis::to_user(double design) const {
    auto pairs = finite_pairs_by_user(map);
    if (pairs.size() < 2) return design;
    for (auto& p : pairs) std::swap(p.first, p.second);
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    if (design <= pairs.front().first) return pairs.front().second;
    for (std::size_t i = 1; i < pairs.size(); ++i) {
        const auto& p = pairs[i - 1];
        const auto& q = pairs[i];
        if (design <= q.first) {
            const double t = q.first > p.first ? (design - p.first) / (q.first - p.first) : 0.0;
            return p.second + (q.second - p.second) * t;
        }
    }
    return pairs.back().second;
}

double Axis::normalize(double user) const {
    // An axis stored with its bounds swapped still normalises instead of failing.
    const double lo_user = min <= max ? min : max;
    const double hi_user = min <= max ? max : min;
    const double v = to_design(clamp_keep_nan(user, lo_user, hi_user));
    const double lo = to_design(lo_user);
    const double d = to_design(default_);
    const double hi = to_design(hi_user);
    double r = 0.0;
    if (v < d && lo < d) {
        r = -(d - v) / (d - lo);
    } else if (v > d && hi > d) {
        r = (v - d) / (hi - d);
    }
    return std::isfinite(r) ? r : 0.0;
}

double location_distance_sq(const std::vector<Axis>& axes, const Master& master, const Location& location) {
    double sum = 0.0;
    for (const auto& axis : axes) {
        auto value_in = [&](const Location& loc) {
            auto it = loc.find(axis.tag);
            return it != loc.end() ? it->second : axis.default_;
        };
        const double a = axis.normalize(value_in(master.location));
        const double b = axis.normalize(value_in(location));
        sum += (a - b) * (a - b);
    }
    return sum;
}

std::string brace_key(const Location& location) {
    std::string out = "{";
    bool first = true;
    for (const auto& [tag, value] : location) {
        if (!first) out += ',';
        first = false;
        out += tag;
        out += '=';
        char buf[512];
        // Shortest text that reads back as the same number, never with an exponent.
        const double v = value == 0.0 ? 0.0 : value;
        auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
        out.append(buf, res.ptr);
    }
    out += '}';
    return out;
}

namespace {

std::string_view trim_unicode_space(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        char32_t cp;
        const std::size_t len = detail::decode_utf8_at(s, i, cp);
        if (!detail::is_unicode_space(cp)) break;
        i += len;
    }
    s.remove_prefix(i);
    // Walk forward to find where the trailing run of spaces begins.
    std::size_t end = 0;
    for (std::size_t j = 0; j < s.size();) {
        char32_t cp;
        const std::size_t len = detail::decode_utf8_at(s, j, cp);
        j += len;
        if (!detail::is_unicode_space(cp)) end = j;
    }
    return s.substr(0, end);
}

// The standard decimal reader: optional sign, digits, point, exponent, "inf", "nan".
std::optional<double> parse_decimal(std::string_view text) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('+') || text.starts_with('-')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    double v = 0.0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // Overflow reads as an infinity and underflow as zero, as the standard reader does.
        const bool negative = text.starts_with('-');
        const auto exp = text.find_first_of("eE");
        const bool tiny = exp != std::string_view::npos && text.find('-', exp) != std::string_view::npos;
        if (res.ptr != text.data() + text.size()) return std::nullopt;
        v = tiny ? (negative ? -0.0 : 0.0) : (negative ? -HUGE_VAL : HUGE_VAL);
        return v;
    }
    if (res.ec != std::errc{} || res.ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

}  // namespace

std::optional<Location> brace_location(std::string_view text) {
    if (text.size() < 2 || text.front() != '{' || text.back() != '}') return std::nullopt;
    std::string_view inner = text.substr(1, text.size() - 2);
    Location loc;
    while (true) {
        const auto comma = inner.find(',');
        std::string_view piece = inner.substr(0, comma);
        if (!piece.empty()) {
            const auto eq = piece.find('=');
            if (eq == std::string_view::npos) return std::nullopt;
            const auto tag = trim_unicode_space(piece.substr(0, eq));
            const auto value = parse_decimal(trim_unicode_space(piece.substr(eq + 1)));
            if (!value) return std::nullopt;
            loc.insert_or_assign(std::string(tag), *value);
        }
        if (comma == std::string_view::npos) break;
        inner.remove_prefix(comma + 1);
    }
    return loc;
}

namespace {

// A box of the design space: a closed user range on each axis of the font, in axis order.
using Box = std::vector<std::pair<double, double>>;

// Samples per axis past which the overlaps of the rules are not worked out (each rule then
// applies alone, in order): far beyond any real family's rules.
constexpr std::size_t MAX_RULE_SAMPLES = 1'000'000;

// The boxes of a rule, one per set of conditions; none when the rule can never hold.
std::vector<Box> rule_boxes(const std::vector<Axis>& axes, const Rule& rule) {
    Box whole;
    for (const auto& a : axes) whole.emplace_back(std::min(a.min, a.max), std::max(a.min, a.max));
    auto index = [&](std::string_view tag) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < axes.size(); ++i)
            if (axes[i].tag == tag) return i;
        return std::nullopt;
    };
    std::vector<std::vector<RuleCondition>> sets = rule.sets;
    if (sets.empty()) sets.push_back({RuleCondition{rule.axis, rule.min, rule.max}});
    std::vector<Box> boxes;
    for (const auto& set : sets) {
        if (set.empty()) continue;
        Box box = whole;
        bool holds = true;
        for (const auto& c : set) {
            auto i = index(c.axis);
            if (!i) {
                holds = false;
                break;
            }
            if (c.min) box[*i].first = std::max(box[*i].first, *c.min);
            if (c.max) box[*i].second = std::min(box[*i].second, *c.max);
            if (!(box[*i].first <= box[*i].second)) holds = false;
        }
        if (holds && std::find(boxes.begin(), boxes.end(), box) == boxes.end()) boxes.push_back(std::move(box));
    }
    std::sort(boxes.begin(), boxes.end());
    return boxes;
}

bool in_box(const Box& box, const std::vector<double>& point) {
    for (std::size_t i = 0; i < box.size(); ++i)
        if (point[i] < box[i].first || point[i] > box[i].second) return false;
    return true;
}

// The plan of the rules of one feature.
RulePlan plan_feature(const std::vector<Axis>& axes, const std::vector<const Rule*>& rules, std::string feature) {
    RulePlan plan;
    plan.feature = std::move(feature);
    // Rules of the same region join, the earlier rule's substitution of a glyph first.
    std::vector<std::vector<Box>> regions;
    for (const Rule* rule : rules) {
        std::vector<Box> boxes = rule_boxes(axes, *rule);
        if (boxes.empty() || rule->subs.empty()) continue;
        auto same = std::find(regions.begin(), regions.end(), boxes);
        const auto at = static_cast<std::size_t>(same - regions.begin());
        if (same == regions.end()) {
            regions.push_back(std::move(boxes));
            plan.lists.emplace_back();
        }
        auto& list = plan.lists[at];
        for (const auto& sub : rule->subs)
            if (std::none_of(list.begin(), list.end(), [&](const auto& s) { return s.first == sub.first; })) list.push_back(sub);
    }
    if (plan.lists.empty()) return plan;

    auto record = [&](const Box& box, std::vector<std::size_t> lists) {
        RulePlan::Record r;
        for (std::size_t i = 0; i < axes.size(); ++i) {
            const double lo = std::min(axes[i].min, axes[i].max), hi = std::max(axes[i].min, axes[i].max);
            if (box[i].first > lo || box[i].second < hi) r.box.push_back({axes[i].tag, box[i].first, box[i].second});
        }
        // A box that narrows nothing holds everywhere: it still names one axis.
        if (r.box.empty()) r.box.push_back({axes.front().tag, box.front().first, box.front().second});
        r.lists = std::move(lists);
        plan.records.push_back(std::move(r));
    };

    // The places where the set of lists that hold changes: on each axis, every end of a box and
    // a point between each two; the set is the same all over each cell of that grid.
    std::vector<std::vector<double>> samples(axes.size());
    std::size_t count = 1;
    for (std::size_t i = 0; i < axes.size(); ++i) {
        std::vector<double> ends{std::min(axes[i].min, axes[i].max), std::max(axes[i].min, axes[i].max)};
        for (const auto& boxes : regions)
            for (const Box& b : boxes) ends.insert(ends.end(), {b[i].first, b[i].second});
        std::sort(ends.begin(), ends.end());
        ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
        for (std::size_t k = 0; k < ends.size(); ++k) {
            samples[i].push_back(ends[k]);
            if (k + 1 < ends.size()) samples[i].push_back((ends[k] + ends[k + 1]) / 2);
        }
        count = count > MAX_RULE_SAMPLES / samples[i].size() ? MAX_RULE_SAMPLES + 1 : count * samples[i].size();
    }
    if (count > MAX_RULE_SAMPLES) {
        for (std::size_t l = 0; l < regions.size(); ++l)
            for (const Box& b : regions[l]) record(b, {l});
        return plan;
    }
    std::set<std::vector<std::size_t>> holding;
    std::vector<std::size_t> digit(axes.size(), 0);
    std::vector<double> point(axes.size());
    for (std::size_t n = 0; n < count; ++n) {
        for (std::size_t i = 0; i < axes.size(); ++i) point[i] = samples[i][digit[i]];
        std::vector<std::size_t> set;
        for (std::size_t l = 0; l < regions.size(); ++l)
            if (std::any_of(regions[l].begin(), regions[l].end(), [&](const Box& b) { return in_box(b, point); })) set.push_back(l);
        if (!set.empty()) holding.insert(std::move(set));
        for (std::size_t i = 0; i < axes.size() && ++digit[i] == samples[i].size(); ++i) digit[i] = 0;
    }
    std::vector<std::vector<std::size_t>> order(holding.begin(), holding.end());
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    // The records of a set of lists: where one box of each list meets the others.
    for (const auto& set : order) {
        std::vector<Box> meets{regions[set.front()]};
        for (std::size_t k = 1; k < set.size(); ++k) {
            std::vector<Box> next;
            for (const Box& a : meets)
                for (const Box& b : regions[set[k]]) {
                    Box m = a;
                    bool empty = false;
                    for (std::size_t i = 0; i < m.size(); ++i) {
                        m[i] = {std::max(a[i].first, b[i].first), std::min(a[i].second, b[i].second)};
                        empty = empty || m[i].first > m[i].second;
                    }
                    if (!empty && std::find(next.begin(), next.end(), m) == next.end()) next.push_back(std::move(m));
                }
            meets = std::move(next);
        }
        for (const Box& b : meets) record(b, set);
    }
    return plan;
}

}  // namespace

std::vector<RulePlan> plan_rules(const std::vector<Axis>& axes, const std::vector<Rule>& rules) {
    std::vector<RulePlan> plans;
    if (axes.empty()) return plans;
    std::vector<std::string> features;
    for (const auto& r : rules) {
        const std::string f = r.feature.empty() ? "rvrn" : r.feature;
        if (std::find(features.begin(), features.end(), f) == features.end()) features.push_back(f);
    }
    for (const auto& f : features) {
        std::vector<const Rule*> of;
        for (const auto& r : rules)
            if ((r.feature.empty() ? "rvrn" : r.feature) == f) of.push_back(&r);
        RulePlan plan = plan_feature(axes, of, f);
        if (!plan.records.empty()) plans.push_back(std::move(plan));
    }
    return plans;
}

bool box_holds(const std::vector<Axis>& axes, const std::vector<RuleCondition>& box, const Location& location) {
    return std::all_of(box.begin(), box.end(), [&](const RuleCondition& c) {
        auto axis = std::find_if(axes.begin(), axes.end(), [&](const Axis& a) { return a.tag == c.axis; });
        if (axis == axes.end()) return false;
        auto it = location.find(axis->tag);
        const double x = it != location.end() ? it->second : axis->default_;
        return (!c.min || x >= *c.min) && (!c.max || x <= *c.max);
    });
}

namespace {

// The names of the font permuted: glyph `i` takes what glyph `from[i]` held (its layers), and
// every reference to a glyph (components, color layers, kerning, group members) follows the
// drawing it names to the glyph that now holds it. Code points, export flags and stated
// categories stay with the names.
void permute_glyphs(Font& font, const std::vector<std::size_t>& from) {
    std::unordered_map<std::string, std::string> renamed;  // old holder → new holder
    for (std::size_t i = 0; i < from.size(); ++i)
        if (from[i] != i) renamed.emplace(font.glyphs[from[i]].name, font.glyphs[i].name);
    auto follow = [&](std::string& name) {
        if (auto it = renamed.find(name); it != renamed.end()) name = it->second;
    };
    std::vector<NameMap<Layer>> layers(font.glyphs.size());
    for (std::size_t i = 0; i < from.size(); ++i)
        if (from[i] != i) layers[i] = std::move(font.glyphs[from[i]].layers);
    for (std::size_t i = 0; i < from.size(); ++i)
        if (from[i] != i) font.glyphs[i].layers = std::move(layers[i]);
    for (auto& g : font.glyphs) {
        for (auto& [key, layer] : g.layers)
            for (auto& c : layer.components) follow(c.base);
        for (auto& cl : g.color_layers) follow(cl.glyph);
    }
    for (auto& [group, members] : font.groups)
        for (auto& m : members) follow(m);
    for (auto& m : font.masters) {
        KerningMap kerning;
        for (auto& [first, row] : m.kerning) {
            std::string left = first;
            follow(left);
            for (auto& [second, value] : row) {
                std::string right = second;
                follow(right);
                kerning[left][right] = value;
            }
        }
        m.kerning = std::move(kerning);
    }
}

}  // namespace

void Font::apply_rules(const Location& location) {
    // The rules belong to the variable design: a static style made from it keeps none.
    std::vector<Rule> taken = std::move(rules);
    rules.clear();
    if (taken.empty() || axes.empty()) return;
    // A substitution exchanges the two glyphs' places, as a designspace's instances apply
    // rules: the glyph substituted takes the drawing, advance and anchors of its substitute and
    // its place in kerning, groups and components, and the substitute takes the glyph's, so
    // that the static style shapes as the variable font does there. `held[i]`: the glyph whose
    // drawing glyph i holds; `holder[j]`: the glyph holding glyph j's drawing. A list applies
    // to what the lists before it made: its substitution of x by y exchanges the glyphs that
    // held x's and y's drawings when the list began.
    std::vector<std::size_t> held(glyphs.size()), holder(glyphs.size());
    for (std::size_t i = 0; i < held.size(); ++i) held[i] = holder[i] = i;
    bool any = false;
    for (const RulePlan& plan : plan_rules(axes, taken)) {
        auto record = std::find_if(plan.records.begin(), plan.records.end(),
                                   [&](const RulePlan::Record& r) { return box_holds(axes, r.box, location); });
        if (record == plan.records.end()) continue;
        for (std::size_t l : record->lists) {
            const std::vector<std::size_t> began = holder;
            for (const auto& [x, y] : plan.lists[l]) {
                auto f = glyph_index(x);
                auto t = glyph_index(y);
                if (!f || !t || *f == *t) continue;
                const std::size_t a = began[*f], b = began[*t];
                std::swap(held[a], held[b]);
                holder[held[a]] = a, holder[held[b]] = b;
                any = true;
            }
        }
    }
    if (any) permute_glyphs(*this, held);
}

}  // namespace quillery::model
