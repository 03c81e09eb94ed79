// Aligning a measured line of signs with the units of its line of text.
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/fiche/fiche.h"
#include "core/fiche/internal.h"

namespace quillery::fiche {

using detail::chars_of;

const std::array<double, 26> LOWER_WIDTHS = {0.85, 0.95, 0.8, 0.95, 0.85, 0.5, 0.95, 0.9, 0.2, 0.3, 0.85, 0.2, 1.45,
                                             1.0,  0.95, 0.95, 0.95, 0.55, 0.7, 0.5, 0.9, 0.9, 1.35, 0.85, 0.9, 0.8};
const std::array<double, 26> CAPITAL_WIDTHS = {1.05, 0.85, 0.95, 0.95, 0.75, 0.7, 1.0,  1.0, 0.25, 0.55, 0.9, 0.7, 1.2,
                                               1.0,  1.05, 0.8,  1.05, 0.85, 0.8, 0.85, 0.95, 1.0, 1.45, 1.0, 1.0, 0.85};

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

bool contains(std::u32string_view set, char32_t c) { return set.find(c) != std::u32string_view::npos; }

double prior_of_char(char32_t c) {
    if (c >= U'a' && c <= U'z') return LOWER_WIDTHS[c - U'a'];
    if (c >= U'A' && c <= U'Z') return 1.15 * CAPITAL_WIDTHS[c - U'A'];
    switch (c) {
    case U'Ä': return prior_of_char(U'A');
    case U'Ö': return prior_of_char(U'O');
    case U'Ü': return prior_of_char(U'U');
    case U'ſ': return prior_of_char(U'f');
    default: break;
    }
    if (contains(U"àáâä", c)) return prior_of_char(U'a');
    if (c == U'ç') return prior_of_char(U'c');
    if (contains(U"èéêë", c)) return prior_of_char(U'e');
    if (contains(U"òóôö", c)) return prior_of_char(U'o');
    if (contains(U"ùúûü", c)) return prior_of_char(U'u');
    if (contains(U"!',.:;|·‘’‚", c)) return 0.22;
    if (contains(U"()[]‹›", c)) return 0.3;
    if (c == U'-' || c == U'\u2010') return 0.38;
    if (contains(U"\"/1“”„†‡", c)) return 0.45;
    if (c == U'*') return 0.5;
    if (c == U'?' || c == U'§') return 0.55;
    if (contains(U"«»–", c)) return 0.6;
    if (contains(U"023456789£", c)) return 0.75;
    if (c == U'ß') return 0.9;
    if (c == U'&') return 0.95;
    if (c == U'%' || c == U'—') return 1.0;
    if (c == U'æ') return 1.3;
    if (c == U'œ') return 1.4;
    if (c == U'Æ') return 1.5;
    if (c == U'Œ') return 1.6;
    return 0.7;
}

bool is_alnum(char32_t c) {
    const UChar32 u = static_cast<UChar32>(c);
    if (u_isUAlphabetic(u)) return true;
    const int8_t t = u_charType(u);
    return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

struct UnitTraits {
    double prior = 0.7;
    bool named = false;
    bool capital = true;
    bool lower = true;
};

UnitTraits traits_of(std::string_view unit) {
    UnitTraits t;
    t.prior = prior_of(unit);
    for (char32_t c : chars_of(unit)) {
        const UChar32 u = static_cast<UChar32>(c);
        if (is_alnum(c)) t.named = true;
        if (!(u_isUUppercase(u) || (c >= U'0' && c <= U'9'))) t.capital = false;
        if (!((c >= U'a' && c <= U'z') || u_isULowercase(u))) t.lower = false;
    }
    return t;
}

double size_cost(double w, double e) {
    const double r = std::abs(std::log(w / e));
    if (!std::isfinite(r)) return 4.0;
    const double over = std::max(r - 0.2, 0.0);
    return std::min(over * over, 4.0);
}

bool is_quote_like(std::string_view unit) {
    const std::vector<char32_t> cs = chars_of(unit);
    return cs.size() == 1 && (cs[0] == U'"' || contains(U"„“”«»%÷=…", cs[0]));
}

struct Cell {
    StepKind kind = StepKind::One;
    unsigned count = 0;
};

}  // namespace

double prior_of(std::string_view unit) {
    const std::vector<char32_t> cs = chars_of(unit);
    if (cs.empty()) return 0.7;
    if (cs.size() == 1) return prior_of_char(cs[0]);
    double sum = 0.0;
    for (char32_t c : cs) sum += prior_of_char(c);
    return 0.95 * sum;
}

Expectation expectation_of(std::string_view unit) {
    const std::vector<char32_t> cs = chars_of(unit);
    if (cs.size() >= 2) {
        const bool asc = std::any_of(cs.begin(), cs.end(), [](char32_t c) { return contains(U"bdfhklt", c); });
        const bool desc = std::any_of(cs.begin(), cs.end(), [](char32_t c) { return contains(U"gjpqy", c); });
        return {static_cast<std::uint8_t>(asc ? 1 : 0), static_cast<std::uint8_t>(desc ? 1 : 2)};
    }
    if (cs.size() == 1) {
        const char32_t c = cs[0];
        if (c >= U'a' && c <= U'z') {
            const std::uint8_t asc = contains(U"acemnorsuvwxz", c) ? 0 : contains(U"bdhkl", c) ? 1 : 2;
            const std::uint8_t desc = contains(U"gpqy", c) ? 1 : contains(U"abcdehiklmnorstuvwxz", c) ? 0 : 2;
            return {asc, desc};
        }
        if (u_isULowercase(static_cast<UChar32>(c))) {
            return {static_cast<std::uint8_t>(c == U'ß' ? 1 : 2),
                    static_cast<std::uint8_t>(contains(U"äöüß", c) ? 0 : 2)};
        }
    }
    return {2, 2};
}

double shape_cost(std::span<const std::pair<bool, bool>> reach, std::span<const Expectation> units,
                  bool mostly_lower, std::size_t s0, std::size_t s1, std::size_t u0, std::size_t u1) {
    if (!mostly_lower) return 0.0;
    bool above = false, below = false;
    for (std::size_t i = s0; i < s1 && i < reach.size(); ++i) above |= reach[i].first, below |= reach[i].second;
    bool known_asc = true, expects_asc = false, known_desc = true, expects_desc = false;
    for (std::size_t j = u0; j < u1 && j < units.size(); ++j) {
        known_asc &= units[j].ascender != 2;
        expects_asc |= units[j].ascender == 1;
        known_desc &= units[j].descender != 2;
        expects_desc |= units[j].descender == 1;
    }
    double cost = 0.0;
    if (known_asc && above != expects_asc) cost += 0.6;
    if (known_desc && below != expects_desc) cost += 0.6;
    return cost;
}

bool stacked_pieces(std::span<const std::pair<double, double>> ys, std::span<const std::pair<double, double>> xs,
                    std::size_t i, std::size_t k) {
    const auto height = [&](std::size_t a) { return ys[a].second - ys[a].first; };
    std::size_t main = i;
    for (std::size_t a = i + 1; a < i + k; ++a)
        if (height(a) >= height(main)) main = a;
    const double T = ys[main].first, Hm = height(main), L = xs[main].first, R = xs[main].second;
    for (std::size_t a = i; a < i + k; ++a) {
        if (a == main) continue;
        const double centre = (xs[a].first + xs[a].second) / 2.0;
        if (!(height(a) < 0.3 * Hm && ys[a].second <= T + 0.4 * Hm && centre >= L && centre <= R)) return false;
    }
    return true;
}

namespace {

// The pairing of one measured line with its units by dynamic programming: D holds the cheapest
// cost of pairing the first i signs with the first j units, `from` the step that reached it.
// The scale s (sign width per unit of prior width) is re-estimated between passes.
struct Aligner {
    const LineMeasure& measure;
    const std::vector<std::string>& units;
    std::size_t n, m, cols;
    std::vector<UnitTraits> traits;
    std::vector<Expectation> expect;
    std::vector<double> heights;
    double H = 0.0, G = 0.0, s = 0.0;
    bool mostly_lower = false;
    std::vector<double> D;
    std::vector<Cell> from;

    Aligner(const LineMeasure& lm, const std::vector<std::string>& us)
        : measure(lm), units(us), n(lm.widths.size()), m(us.size()), cols(us.size() + 1) {
        std::size_t lower_units = 0;
        for (const std::string& u : units) {
            traits.push_back(traits_of(u));
            expect.push_back(expectation_of(u));
            lower_units += traits.back().lower;
        }
        for (const auto& [top, bottom] : measure.ys) heights.push_back(bottom - top);
        H = median(heights);
        G = median(measure.gaps);
        mostly_lower = measure.reach.size() == n && 2 * lower_units > m;
        std::vector<double> ratios;
        for (std::size_t k = 0; k < std::min(n, m); ++k) ratios.push_back(measure.widths[k] / traits[k].prior);
        s = median(ratios);
        D.resize((n + 1) * cols);
        from.resize((n + 1) * cols);
    }

    bool is_short(std::size_t i) const { return heights[i] < H / 2.0; }
    double shape(std::size_t s0, std::size_t s1, std::size_t u0, std::size_t u1) const {
        return shape_cost(measure.reach, expect, mostly_lower, s0, s1, u0, u1);
    }
    // Two pieces that look like one letter: little vertical overlap and close together.
    bool small_overlap(std::size_t i) const {
        const auto& ys = measure.ys;
        const double overlap =
            std::max(0.0, std::min(ys[i].second, ys[i + 1].second) - std::max(ys[i].first, ys[i + 1].first));
        return overlap < 0.15 * std::min(heights[i], heights[i + 1]) &&
               measure.gaps[i] < 0.6 * std::max(heights[i], heights[i + 1]);
    }
    void relax(std::size_t i, std::size_t j, double cost, StepKind kind, unsigned count) {
        double& d = D[i * cols + j];
        if (cost < d) {
            d = cost;
            from[i * cols + j] = Cell{kind, count};
        }
    }

    // The costs of k pieces (2 or 3) from sign i read as unit j, the size left aside: the base
    // cost of breaking and the penalty of a capital made of doubtful pieces.
    std::pair<double, double> broken_cost(std::size_t i, std::size_t j, unsigned k) const {
        const auto& ys = measure.ys;
        const bool stacked = stacked_pieces(ys, measure.xs, i, k);
        const bool one_letter = (k == 2 && small_overlap(i)) || stacked;
        double base = 0.0;
        if (one_letter) base = 0.02;
        else if (is_quote_like(units[j])) base = k == 2 ? 0.0 : units[j] == "%" ? 0.0 : 0.8;
        else base = (k - 1) * 0.7;
        double p = 0.0;
        if (traits[j].capital) {
            double top = INF, bottom = -INF;
            bool suspect = false, short_piece = false;
            for (std::size_t a = i; a < i + k; ++a) {
                top = std::min(top, ys[a].first);
                bottom = std::max(bottom, ys[a].second);
                suspect |= measure.suspect[a];
                short_piece |= is_short(a);
            }
            if (bottom - top < H / 2.0 || suspect || (short_piece && !one_letter)) p = 1.5;
        }
        return {base, p};
    }

    // Every step out of the cell (i, j) of cost c: one sign for one unit, two or three pieces for
    // one unit, one sign for two fused units, a sign or a unit skipped.
    void steps_from(std::size_t i, std::size_t j, double c) {
        const auto& W = measure.widths;
        if (i < n && j < m) {
            double p = 0.0;
            if (measure.suspect[i] && traits[j].named) p = 1.5;
            else if (is_short(i) && traits[j].capital) p = 1.5;
            relax(i + 1, j + 1, c + size_cost(W[i], traits[j].prior * s) + shape(i, i + 1, j, j + 1) + p, StepKind::One, 1);
        }
        for (unsigned k = 2; k <= 3; ++k) {
            if (!(j < m && i + k <= n)) continue;
            double width = 0.0;
            for (std::size_t a = i; a < i + k; ++a) width += W[a];
            for (std::size_t a = i; a + 1 < i + k; ++a) width += measure.gaps[a];
            const auto [base, p] = broken_cost(i, j, k);
            relax(i + k, j + 1, c + size_cost(width, traits[j].prior * s) + base + p + shape(i, i + k, j, j + 1),
                  StepKind::Broken, k);
        }
        if (i < n && j + 1 < m) {
            relax(i + 1, j + 2,
                  c + size_cost(W[i], (traits[j].prior + traits[j + 1].prior) * s + G) + 0.7 + shape(i, i + 1, j, j + 2),
                  StepKind::Fused, 1);
        }
        if (i < n) relax(i + 1, j, c + (measure.suspect[i] ? 0.03 : 1.2), StepKind::SkipSign, 1);
        if (j < m) relax(i, j + 1, c + 1.5, StepKind::SkipChar, 1);
    }

    // One pass over the table.
    void fill() {
        std::fill(D.begin(), D.end(), INF);
        D[0] = 0.0;
        for (std::size_t i = 0; i <= n; ++i)
            for (std::size_t j = 0; j <= m; ++j) {
                const double c = D[i * cols + j];
                if (c == INF) continue;
                steps_from(i, j, c);
            }
    }

    // The steps of the cheapest pairing in reading order, and the width ratios of its one-for-one
    // steps.
    std::vector<AlignStep> trace_back(std::vector<double>& one_ratios) const {
        const auto& W = measure.widths;
        std::vector<AlignStep> steps;
        for (std::size_t i = n, j = m; i > 0 || j > 0;) {
            const Cell cell = from[i * cols + j];
            steps.push_back(AlignStep{cell.kind, cell.kind == StepKind::Broken ? cell.count : 1});
            switch (cell.kind) {
            case StepKind::One:
                one_ratios.push_back(W[i - 1] / traits[j - 1].prior);
                --i, --j;
                break;
            case StepKind::Broken: i -= cell.count, --j; break;
            case StepKind::Fused: --i, j -= 2; break;
            case StepKind::SkipSign: --i; break;
            case StepKind::SkipChar: --j; break;
            }
        }
        std::reverse(steps.begin(), steps.end());
        std::reverse(one_ratios.begin(), one_ratios.end());
        return steps;
    }
};

}  // namespace

Alignment align_line(const LineMeasure& measure, const std::vector<std::string>& units) {
    const std::size_t n = measure.widths.size(), m = units.size();
    Alignment out;
    if (n == 0 || m == 0) {
        out.steps.assign(n, AlignStep{StepKind::SkipSign, 1});
        out.steps.insert(out.steps.end(), m, AlignStep{StepKind::SkipChar, 1});
        out.cost = m > 0 ? 1.5 : 0.0;
        return out;
    }
    Aligner a(measure, units);
    double best = INF;
    // Up to three passes, each with the scale of the previous one's one-for-one steps.
    for (int pass = 0; pass < 3; ++pass) {
        a.fill();
        std::vector<double> one_ratios;
        std::vector<AlignStep> steps = a.trace_back(one_ratios);
        const double cost = a.D[n * a.cols + m] / static_cast<double>(m);
        if (cost < best) {
            best = cost;
            out.steps = std::move(steps);
            out.cost = cost;
        }
        if (one_ratios.empty()) break;
        a.s = median(std::move(one_ratios));
    }
    return out;
}

}  // namespace quillery::fiche
