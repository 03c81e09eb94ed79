// Glyph-pair kerning folded into class kerning, with exceptions and explicit zeros.
#include <algorithm>
#include <cmath>
#include <map>

#include "core/kern/kern.h"
#include "core/model/font.h"

namespace quillery::kern {

namespace {

// Returns a pointer so that a stored 0 can be told from no entry at all. The plan depends on this,
// since explicit zeros are meaningful exceptions.
const double* entry(const model::KerningMap& k, std::string_view first, std::string_view second) {
    const auto row = k.find(first);
    if (row == k.end()) return nullptr;
    const auto cell = row->second.find(second);
    return cell == row->second.end() ? nullptr : &cell->second;
}

struct Pair {
    std::string first, second;
    double value;
};

}  // namespace

// A plain glyph counts as a side with itself as sole member. A group the font does not have gives
// an empty list, so it contributes no missing pairs.
std::vector<std::string> side_members(const model::Font& font, std::string_view side) {
    if (is_group_name(side)) {
        const auto it = font.groups.find(side);
        return it == font.groups.end() ? std::vector<std::string>{} : it->second;
    }
    return {std::string(side)};
}

// Tells whether an entry pairing one glyph with the other side's group covers this pair. For
// groups L and R, that is (a, R) or (L, b). The plan neither absorbs such a pair nor counts it as
// missing. An unknown master gives false.
bool mixed_override(const model::Font& font, std::string_view master_id, std::string_view a, std::string_view b,
                    std::string_view left_side, std::string_view right_side) {
    const auto* m = font.master(master_id);
    if (!m) return false;
    return (is_group_name(right_side) && entry(m->kerning, a, right_side)) ||
           (is_group_name(left_side) && entry(m->kerning, left_side, b));
}

namespace {

// The value a class pair takes when the kerning has none: the value of the glyph pairs that the
// most others lie within `threshold` of (missing pairs counting against a value that is not
// about zero), then the one of the side's key glyphs, then the one nearest the median.
double chosen_class_value(const std::vector<Pair>& pairs, const std::vector<bool>& candidate, const std::vector<PairRef>& missing,
                          const std::vector<std::string>& left_members, const std::vector<std::string>& right_members,
                          double threshold) {
    double class_value = 0;
    std::vector<double> values;
    for (const auto& p : pairs) values.push_back(p.value);
    std::sort(values.begin(), values.end());
    // Needs at least one pair, which holds because a side is created in the plan by adding its
    // first pair. With an even count this is the upper middle value: -40 and -20 give -20.
    const double median = values[values.size() / 2];
    const std::string* first_left = left_members.empty() ? nullptr : &left_members.front();
    const std::string* first_right = right_members.empty() ? nullptr : &right_members.front();
    long best_score = 0;
    int best_key = 0;
    double best_distance = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const double v = pairs[i].value;
        long score = 0;
        for (std::size_t j = 0; j < pairs.size(); ++j)
            if (candidate[j] && std::fabs(pairs[j].value - v) <= threshold) ++score;
        // Each missing pair would need an explicit zero under such a class value, so the score is
        // pairs absorbed less zeros added. With threshold 5, values -40, -42 and -10 and two
        // missing pairs, all three candidates, the scores are 0, 0 and -1; the median -40 then
        // breaks the tie.
        if (std::fabs(v) > threshold) score -= static_cast<long>(missing.size());
        const int key = (first_left && pairs[i].first == *first_left ? 1 : 0) +
                        (first_right && pairs[i].second == *first_right ? 1 : 0);
        const double dist = std::fabs(v - median);
        // The first pair is taken unconditionally because scores may be negative. On a full tie
        // the earlier pair stays, so the result follows the order of the pairs.
        if (i == 0 || score > best_score || (score == best_score && key > best_key) ||
            (score == best_score && key == best_key && dist < best_distance)) {
            best_score = score;
            best_key = key;
            best_distance = dist;
            class_value = v;
        }
    }
    return class_value;
}

}  // namespace

// Works out the changes without touching the font. An unknown master gives an empty plan.
CompressPlan plan_compress(const model::Font& font, std::string_view master_id, double threshold) {
    CompressPlan plan;
    const auto* m = font.master(master_id);
    if (!m) return plan;
    // NaN, infinite and negative thresholds become 0, so just exactly equal values are folded.
    if (!(std::isfinite(threshold) && threshold > 0)) threshold = 0;
    const auto& kerning = m->kerning;
    for (const auto& [first, row] : kerning) plan.report.before += row.size();
    // The first group of each side that lists a glyph, as `model::Font::group_of` finds it.
    const auto lookup = font.kern_lookup(master_id);
    // A glyph in no group stands for itself, so a side is either a group name or a glyph name.
    auto side_of = [](const auto& groups, const std::string& glyph) {
        const auto it = groups.find(glyph);
        return it == groups.end() ? glyph : it->second;
    };

    // Glyph pairs gathered by the sides they would be kerned by as classes.
    std::map<std::pair<std::string, std::string>, std::vector<Pair>> sides;
    for (const auto& [first, row] : kerning) {
        if (is_group_name(first)) continue;
        const std::string left = side_of(lookup.first_groups, first);
        for (const auto& [second, value] : row) {
            if (is_group_name(second)) continue;
            std::string right = side_of(lookup.second_groups, second);
            // With no group on either side there is no class entry to fold the pair into.
            if (!is_group_name(left) && !is_group_name(right)) continue;
            sides[{left, std::move(right)}].push_back({first, second, value});
        }
    }

    std::uint64_t zeros = 0, stored_classes = 0;
    for (const auto& [side, pairs] : sides) {
        const auto& [L, R] = side;
        const double* class_entry = entry(kerning, L, R);
        const auto left_members = side_members(font, L);
        const auto right_members = side_members(font, R);
        // Gathers the member combinations with neither an entry of their own nor a half-class one.
        // A new class value would start to apply to them.
        std::vector<PairRef> missing;
        for (const auto& a : left_members)
            for (const auto& b : right_members)
                if (!entry(kerning, a, b) && !mixed_override(font, master_id, a, b, L, R)) missing.push_back({a, b});
        std::vector<bool> candidate(pairs.size());
        for (std::size_t i = 0; i < pairs.size(); ++i)
            candidate[i] = !mixed_override(font, master_id, pairs[i].first, pairs[i].second, L, R);

        // An existing class value is kept, because other pairs may already depend on it.
        const double class_value =
            class_entry ? *class_entry : chosen_class_value(pairs, candidate, missing, left_members, right_members, threshold);

        std::vector<bool> absorbed(pairs.size());
        std::size_t absorbed_count = 0;
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            // With a class value of -40 and a threshold of 5, -43 is absorbed and -50 stays as an
            // exception.
            absorbed[i] = candidate[i] && std::fabs(pairs[i].value - class_value) <= threshold;
            absorbed_count += absorbed[i] ? 1 : 0;
        }
        std::vector<PairRef> zero;
        // An existing class already reaches the missing pairs, so zeros are needed just for a new
        // one, and then just if its value is further from zero than the threshold.
        if (!class_entry) {
            if (std::fabs(class_value) > threshold) zero = missing;
            // A new class must absorb more pairs than the zeros it needs. Three absorbed against
            // three zeros is skipped, leaving the pairs as they are; three against two is
            // accepted, although the class entry itself makes the count break even.
            if (absorbed_count == 0 || zero.size() >= absorbed_count) continue;
        }
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            // Exceptions are already stored with their own value, so applying the plan does not
            // write them; they are listed with the class value they depart from.
            if (absorbed[i]) plan.removed_pairs.push_back({pairs[i].first, pairs[i].second});
            else plan.exception_pairs.push_back({pairs[i].first, pairs[i].second, pairs[i].value, class_value});
        }
        for (auto& z : zero) {
            // This copy has to come before the move below, which empties the names in z.
            plan.exception_pairs.push_back({z.first, z.second, 0.0, class_value});
            plan.zero_pairs.push_back(std::move(z));
            ++zeros;
        }
        if (!class_entry) {
            plan.class_kerns.push_back({L, R, class_value});
            // A class value of 0 is never stored (`set_kern` deletes it), so it adds no entry.
            if (class_value != 0.0) ++stored_classes;
        }
    }
    plan.report.classes = stored_classes;
    plan.report.exceptions = plan.exception_pairs.size();
    plan.report.removed = plan.removed_pairs.size();
    // For example, 10 entries plus one class and one zero, less 4 removed pairs, leave 8.
    plan.report.after = plan.report.before + stored_classes + zeros - plan.report.removed;
    return plan;
}

// The plan must come from the same font and master in their present state. The returned report is
// the plan's own and is not recounted after the changes.
CompressReport apply_compress(model::Font& font, std::string_view master_id, const CompressPlan& plan) {
    for (const auto& c : plan.class_kerns) font.set_kern(master_id, c.left, c.right, c.value);
    // A value of 0 makes set_kern delete the entry, so these pairs fall back to the class value.
    for (const auto& p : plan.removed_pairs) font.set_kern(master_id, p.first, p.second, 0.0);
    // Explicit zeros keep these pairs out of the class value; `set_kern` would delete them.
    if (auto* m = font.master_mut(master_id))
        for (const auto& z : plan.zero_pairs) m->kerning[z.first].insert_or_assign(z.second, 0.0);
    return plan.report;
}

// The plan is complete before the first write, so the edits cannot affect how pairs are grouped or
// scored.
CompressReport compress_kerning(model::Font& font, std::string_view master_id, double threshold) {
    return apply_compress(font, master_id, plan_compress(font, master_id, threshold));
}

}  // namespace quillery::kern
