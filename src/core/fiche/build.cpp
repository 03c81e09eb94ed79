// Building glyphs from a read card: the card's measures (baselines, size classes, vertical
// measures and scales), one traced glyph per named sign with a grey crop beneath, the unnamed
// signs as board drawings, and the vertical metrics of the font.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "core/edit/edit.h"
#include "core/fiche/fiche.h"
#include "core/fiche/internal.h"
#include "core/model/glyph.h"

namespace quillery::fiche {

namespace {

using u64 = std::uint64_t;

double as_double(u64 v) { return static_cast<double>(v); }

struct Baseline {
    double alpha = 0.0;
    double beta = 0.0;
    // The baseline under the centre of a box running from `left` to `right`.
    double under(u64 left, u64 right) const { return as_double(left + right) * beta * 0.5 + alpha; }
};

struct LineMeasures {
    Baseline base;
    double height = 1.0;
    double weight = 0.5;
    std::size_t size_class = 0;
};

struct SizeClass {
    double height = 1.0;
    double weight = 0.5;
    std::optional<double> ascender, descender, cap_height, x_height;
};

bool baseline_letter(std::string_view glyph) {
    if (glyph == "zero" || glyph == "one" || glyph == "two") return true;
    return glyph.size() == 1 &&
           std::string_view("abcdefhiklmnrtuvwxzABCDEFGHIKLMNPRTUVWXYZ120").find(glyph[0]) != std::string_view::npos;
}

Baseline line_baseline(const CardLine& line) {
    std::vector<std::pair<double, double>> points;
    for (const NamedSign& n : line.named) {
        if (!baseline_letter(n.glyph)) continue;
        const Sign& g = line.signs[n.sign];
        points.emplace_back(as_double(g.x0 + g.x1) / 2.0, as_double(g.y1));
    }
    if (points.size() <= 2) {
        points.clear();
        for (const Sign& g : line.signs) points.emplace_back(as_double(g.x0 + g.x1) / 2.0, as_double(g.y1));
    }
    const auto [a, b] = fit_base(points);
    return {a, b};
}

double line_height(const CardLine& line, const Baseline& base) {
    if (line.signs.empty()) return 1.0;
    std::vector<double> v;
    for (const Sign& g : line.signs) v.push_back(base.under(g.x0, g.x1) - as_double(g.y0));
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return std::max(v[9 * (std::max<std::size_t>(n, 1) - 1) / 10], 1.0);
}

double line_weight(const CardLine& line, const std::vector<Blob>& blobs) {
    double tallest = 0.0;
    for (const Sign& g : line.signs) tallest = std::max(tallest, as_double(g.height()));
    std::vector<double> weights;
    for (const Sign& g : line.signs) {
        if (!(as_double(g.height()) >= 0.5 * tallest)) continue;
        double w = 0.0;
        for (std::size_t b : g.blobs) w = std::max(w, blobs[b].thickness());
        weights.push_back(w);
    }
    return std::max(median(std::move(weights)), 0.5);
}

struct Measures {
    std::vector<LineMeasures> lines;
    std::vector<SizeClass> classes;
    std::size_t main = 0;
    double scale = 0.0;
    std::vector<double> class_scales;
};

// The class measure from a list of letters: the median of what the first sign of each letter
// gives, among the lines of the class.
std::optional<double> class_measure(const CardReading& reading, const Measures& m, std::size_t cls,
                                    std::string_view letters, bool below) {
    std::vector<double> values;
    for (char letter : letters) {
        const std::string_view name(&letter, 1);
        bool found = false;
        for (std::size_t l = 0; l < reading.lines.size() && !found; ++l) {
            if (m.lines[l].size_class != cls) continue;
            for (const NamedSign& n : reading.lines[l].named) {
                if (n.glyph != name) continue;
                const Sign& g = reading.lines[l].signs[n.sign];
                const double base = m.lines[l].base.under(g.x0, g.x1);
                values.push_back(below ? as_double(g.y1) - base : base - as_double(g.y0));
                found = true;
                break;
            }
        }
    }
    if (values.empty()) return std::nullopt;
    return median(std::move(values));
}

std::optional<double> scale_from(const SizeClass& c) {
    if (c.ascender && c.descender && *c.ascender + *c.descender > 0.0) return 1000.0 / (*c.ascender + *c.descender);
    if (c.cap_height && *c.cap_height > 0.0) return 720.0 / *c.cap_height;
    return std::nullopt;
}

Measures measure_card(const CardReading& reading) {
    Measures m;
    for (const CardLine& line : reading.lines) {
        LineMeasures lm;
        lm.base = line_baseline(line);
        lm.height = line_height(line, lm.base);
        lm.weight = line.signs.empty() ? 0.5 : line_weight(line, reading.blobs);
        m.lines.push_back(lm);
    }
    for (LineMeasures& lm : m.lines) {
        std::optional<std::size_t> joined;
        for (std::size_t c = 0; c < m.classes.size() && !joined; ++c) {
            const double rh = lm.height / m.classes[c].height, rt = lm.weight / m.classes[c].weight;
            const bool apart = (rh >= 2.5 && rt >= 2.5) || (rh <= 0.4 && rt <= 0.4);
            if (!apart) joined = c;
        }
        if (!joined) {
            joined = m.classes.size();
            SizeClass c;
            c.height = lm.height, c.weight = lm.weight;
            m.classes.push_back(c);
        }
        lm.size_class = *joined;
    }
    if (detail::debug_on()) {
        for (std::size_t l = 0; l < m.lines.size(); ++l) {
            const CardLine& line = reading.lines[l];
            std::fputs(fmt::format("ligne {} : {} signes, {} nommés, grands {:.0f} px, graisse {:.1f}, corps {}\n", l,
                                   line.signs.size(), line.named.size(), m.lines[l].height, m.lines[l].weight,
                                   m.lines[l].size_class)
                           .c_str(),
                       stderr);
        }
    }
    if (m.classes.empty()) m.classes.push_back(SizeClass{});
    for (std::size_t c = 0; c < m.classes.size(); ++c) {
        SizeClass& sc = m.classes[c];
        sc.ascender = class_measure(reading, m, c, "bdhkl", false);
        sc.descender = class_measure(reading, m, c, "pq", true);
        sc.cap_height = class_measure(reading, m, c, "EFHILT", false);
        sc.x_height = class_measure(reading, m, c, "xzvwun", false);
    }
    std::vector<std::size_t> named(m.classes.size(), 0);
    for (std::size_t l = 0; l < m.lines.size(); ++l) named[m.lines[l].size_class] += reading.lines[l].named.size();
    for (std::size_t c = 1; c < named.size(); ++c)
        if (named[c] > named[m.main]) m.main = c;

    const SizeClass& main = m.classes[m.main];
    if (auto s = scale_from(main)) {
        m.scale = *s;
    } else {
        std::vector<double> heights;
        for (const CardLine& line : reading.lines)
            for (const Sign& g : line.signs) heights.push_back(as_double(g.height()));
        m.scale = 700.0 / std::max(median(std::move(heights)), 1.0);
    }
    for (std::size_t c = 0; c < m.classes.size(); ++c) {
        if (c == m.main) {
            m.class_scales.push_back(m.scale);
        } else if (auto s = scale_from(m.classes[c])) {
            m.class_scales.push_back(*s);
        } else {
            m.class_scales.push_back(m.scale * main.height / m.classes[c].height);
        }
    }
    return m;
}

// A grey crop of the card around the sign, laid over its outline.
std::optional<scan::ScanImage> crop_of(const Specimen& card, const Sign& g, double c, double lsb, double yb) {
    const u64 H = g.height();
    const u64 m = H < 40 ? 4 : H / 8;
    const u64 bx0 = g.x0 > m ? g.x0 - m : 0, by0 = g.y0 > m ? g.y0 - m : 0;
    const u64 bx1 = std::min(g.x1 + m, card.w), by1 = std::min(g.y1 + m, card.h);
    if (bx1 <= bx0 || by1 <= by0 || card.pixels.size() < card.w * card.h) return std::nullopt;
    scan::GreyImage grey;
    grey.width = static_cast<std::uint32_t>(bx1 - bx0);
    grey.height = static_cast<std::uint32_t>(by1 - by0);
    grey.pixels.reserve((bx1 - bx0) * (by1 - by0));
    for (u64 y = by0; y < by1; ++y)
        for (u64 x = bx0; x < bx1; ++x) {
            const std::uint8_t v = card.pixels[y * card.w + x];
            grey.pixels.push_back(card.dark ? static_cast<std::uint8_t>(255 - v) : v);
        }
    auto png = scan::encode_grey_png(grey);
    if (!png) return std::nullopt;
    scan::ScanImage image;
    image.w = grey.width, image.h = grey.height;
    image.png = std::move(*png);
    image.x = lsb - as_double(g.x0 - bx0) * c;
    image.y = (yb - as_double(by0)) * c;
    image.scale = c;
    return image;
}

}  // namespace

std::pair<double, double> fit_base(const std::vector<std::pair<double, double>>& points) {
    const auto fit = [](const std::vector<std::pair<double, double>>& pts) -> std::pair<double, double> {
        if (pts.empty()) return {0.0, 0.0};
        if (pts.size() == 1) return {pts[0].second, 0.0};
        double mx = 0.0, my = 0.0;
        for (const auto& [x, y] : pts) mx += x, my += y;
        mx /= static_cast<double>(pts.size()), my /= static_cast<double>(pts.size());
        double sxx = 0.0, sxy = 0.0;
        for (const auto& [x, y] : pts) sxx += (x - mx) * (x - mx), sxy += (x - mx) * (y - my);
        const double beta = sxx > 0.0 ? sxy / sxx : 0.0;
        return {my - beta * mx, beta};
    };
    const auto [a, b] = fit(points);
    std::vector<double> residuals;
    for (const auto& [x, y] : points) residuals.push_back(std::abs(y - (a + b * x)));
    const double T = median(residuals) * 2.5 + 1.0;
    std::vector<std::pair<double, double>> kept;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (residuals[i] <= T) kept.push_back(points[i]);
    return fit(kept);
}

namespace {

// The spacing of one line's signs: the word each sign belongs to and the typical gap between
// the signs of a word.
struct LineSpacing {
    std::vector<std::size_t> run_of;
    double gtyp = 0.0;
};

LineSpacing line_spacing(const std::vector<Sign>& signs) {
    std::vector<double> heights;
    for (const Sign& g : signs) heights.push_back(as_double(g.height()));
    const double mh = median(heights);
    const auto ranges = word_ranges(signs, 0.6 * mh);
    LineSpacing sp;
    sp.run_of.assign(signs.size(), 0);
    for (std::size_t r = 0; r < ranges.size(); ++r)
        for (std::size_t i = ranges[r].first; i < ranges[r].second; ++i) sp.run_of[i] = r;
    std::vector<double> small_gaps;
    for (std::size_t j = 1; j < signs.size(); ++j) {
        const double gap = as_double(signs[j].x0) - as_double(signs[j - 1].x1);
        if (gap > 0.0 && gap < 0.6 * mh) small_gaps.push_back(gap);
    }
    sp.gtyp = median(std::move(small_gaps));
    return sp;
}

// The name of sign i of the line, unless its glyph was already built.
const NamedSign* name_of(const CardLine& line, std::size_t i, const std::set<std::string, std::less<>>& used) {
    const NamedSign* name = nullptr;
    for (const NamedSign& n : line.named)
        if (n.sign == i) {
            name = &n;
            break;
        }
    if (name != nullptr && used.contains(name->glyph)) name = nullptr;
    return name;
}

// The layer of sign i: its marks vectorised at c font units per pixel, its left edge at the
// left side bearing (half the gap before it within a word) and its baseline at 0, the width
// taking half the gap after it; none when nothing was traced.
std::optional<model::Layer> sign_layer(const CardReading& reading, const std::vector<Sign>& signs, std::size_t i,
                                       const LineSpacing& sp, const scan::VecParams& params, double c, double yb,
                                       double& lsb) {
    const Sign& g = signs[i];
    double left_gap = sp.gtyp / 2.0, right_gap = sp.gtyp;
    if (i > 0 && sp.run_of[i - 1] == sp.run_of[i]) left_gap = std::max(as_double(g.x0) - as_double(signs[i - 1].x1), 0.0) / 2.0;
    if (i + 1 < signs.size() && sp.run_of[i + 1] == sp.run_of[i]) right_gap = std::max(as_double(signs[i + 1].x0) - as_double(g.x1), 0.0);
    lsb = std::max(std::round(left_gap * c), 5.0);
    model::Layer layer;
    for (std::size_t bi : g.blobs) {
        const Blob& mark = reading.blobs[bi];
        const double dx = as_double(mark.x0) - as_double(g.x0), top = as_double(mark.y0);
        const double left = lsb;
        auto contours = scan::vectorize_with(
            mark, params, [&](geom::Point p) { return geom::Point{(dx + p.x) * c + left, (yb - (top + p.y)) * c}; }, c);
        for (model::Contour& k : contours) layer.contours.push_back(std::move(k));
    }
    if (layer.contours.empty()) return std::nullopt;
    const double rsb = std::max(std::round(right_gap * 0.5 * c), 5.0);
    layer.width = std::round(as_double(g.width()) * c + lsb + rsb);
    edit::correct_directions(layer);
    layer.round_nodes();
    layer.width = std::round(layer.width);
    return layer;
}

// The vertical metrics of the font: cap and x-heights of the main size class, ascender and
// descender covering the named glyphs (A above, D below the baseline), opened up to a line of
// about 1300 units.
void vertical_metrics(Built& out, const Measures& m, double A, double D) {
    const SizeClass& main = m.classes[m.main];
    const double s = m.scale;
    const double a1 = std::ceil(A) + 10.0, d1 = std::ceil(D) + 10.0;
    out.cap_height = main.cap_height ? std::round(*main.cap_height * s) : 720.0;
    out.x_height = main.x_height ? std::round(*main.x_height * s) : std::round(0.66 * out.cap_height);
    const double asc0 = main.ascender ? *main.ascender * s : out.cap_height;
    const double desc0 = main.descender ? *main.descender * s : 200.0;
    double up = std::round(std::max(asc0, a1));
    double down = std::round(std::max({150.0, desc0, d1}));
    if (up + down < 1250.0) {
        const double e = 1300.0 - (up + down);
        up = std::round(up + 0.6 * e);
        down = std::round(down + 0.4 * e);
    }
    out.ascender = up;
    out.descender = -down;
    out.line_gap = 0.0;
    out.scale = s;
}

}  // namespace

std::optional<Built> build_with(const CardReading& reading, const Specimen* card, const scan::VecParams& params,
                                bool named_only, std::uint64_t limit, const Progress& progress) {
    const Measures m = measure_card(reading);
    Built out;
    out.class_scales = m.class_scales;
    for (const LineMeasures& lm : m.lines) out.line_classes.push_back(lm.size_class);

    u64 total = 0, done = 0;
    for (const CardLine& line : reading.lines) total += line.signs.size();
    std::set<std::string, std::less<>> used;
    double A = 0.0, D = 0.0;

    for (std::size_t l = 0; l < reading.lines.size(); ++l) {
        const CardLine& line = reading.lines[l];
        const Baseline& base = m.lines[l].base;
        const double c = m.class_scales[m.lines[l].size_class];
        const std::vector<Sign>& signs = line.signs;
        const LineSpacing sp = line_spacing(signs);

        for (std::size_t i = 0; i < signs.size(); ++i) {
            ++done;
            if (!progress(done, total)) return std::nullopt;
            const Sign& g = signs[i];
            const NamedSign* name = name_of(line, i, used);
            if (named_only) {
                if (out.glyphs.size() >= limit) break;
                if (name == nullptr) continue;
            }
            const double yb = base.under(g.x0, g.x1);
            double lsb = 0.0;
            std::optional<model::Layer> layer = sign_layer(reading, signs, i, sp, params, c, yb, lsb);
            if (!layer) continue;
            if (name != nullptr) {
                // A named sign becomes a glyph.
                used.insert(name->glyph);
                A = std::max(A, c * (yb - as_double(g.y0)));
                D = std::max(D, c * (as_double(g.y1) - yb));
                BuiltGlyph bg;
                bg.name = name->glyph;
                bg.ch = name->ch;
                if (card != nullptr) bg.image = crop_of(*card, g, c, lsb, yb);
                bg.layer = std::move(*layer);
                out.glyphs.push_back(std::move(bg));
            } else {
                // Any other is a loose drawing placed as on the card.
                const double dx = as_double(g.x0) * c - lsb, dy = c * yb;
                for (model::Contour& k : layer->contours)
                    for (model::Node& node : k.nodes) node.x += dx, node.y -= dy;
                out.loose.emplace_back(board::Drawing{fmt::format("ligne {} · signe {}", l + 1, i + 1), std::move(*layer), false});
            }
        }
    }
    vertical_metrics(out, m, A, D);
    return out;
}

}  // namespace quillery::fiche
