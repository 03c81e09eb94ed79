// Reading a specimen card: lines of large signs, their pairing with the lines of the transcription,
// each paired line read sign by sign, and the alphabets of a card without transcription.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

#include "core/fiche/fiche.h"
#include "core/fiche/internal.h"
#include "core/glyphdata/glyphdata.h"

namespace quillery::fiche {

namespace {

using u64 = std::uint64_t;
constexpr double READ_INF = std::numeric_limits<double>::infinity();

double to_real(u64 v) { return static_cast<double>(v); }

std::vector<std::size_t> blobs_of_line(const std::vector<Blob>& blobs, u64 line) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < blobs.size(); ++i)
        if (blobs[i].line == line) out.push_back(i);
    return out;
}

std::vector<double> sign_heights(const std::vector<Sign>& signs) {
    std::vector<double> hs;
    for (const Sign& g : signs) hs.push_back(to_real(g.height()));
    return hs;
}

Sign merged(const std::vector<Sign>& signs, std::size_t first, std::size_t count) {
    Sign out = signs[first];
    for (std::size_t a = first + 1; a < first + count; ++a) {
        const Sign& g = signs[a];
        out.blobs.insert(out.blobs.end(), g.blobs.begin(), g.blobs.end());
        out.x0 = std::min(out.x0, g.x0), out.y0 = std::min(out.y0, g.y0);
        out.x1 = std::max(out.x1, g.x1), out.y1 = std::max(out.y1, g.y1);
    }
    return out;
}

// The box of all the signs: smallest x0, smallest y0, largest x1, largest y1.
void bounding_box(const std::vector<Sign>& signs, u64& x0, u64& y0, u64& x1, u64& y1) {
    x0 = y0 = std::numeric_limits<u64>::max();
    x1 = y1 = 0;
    for (const Sign& g : signs) {
        x0 = std::min(x0, g.x0), y0 = std::min(y0, g.y0);
        x1 = std::max(x1, g.x1), y1 = std::max(y1, g.y1);
    }
    if (signs.empty()) x0 = y0 = 0;
}

NamedSign named_sign(const std::string& text, std::size_t sign) {
    NamedSign n;
    n.text = text;
    n.sign = sign;
    const std::vector<char32_t> cs = detail::chars_of(text);
    if (cs.size() == 1) {
        n.glyph = glyphdata::name_for_char(cs[0]);
        n.ch = cs[0];
    } else {
        for (std::size_t i = 0; i < cs.size(); ++i) {
            if (i) n.glyph += "_";
            n.glyph += glyphdata::name_for_char(cs[i]);
        }
    }
    return n;
}

std::string quoted_list(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        out += "\"" + items[i] + "\"";
    }
    return out + "]";
}

std::string step_name(const AlignStep& s) {
    switch (s.kind) {
    case StepKind::One: return "One";
    case StepKind::Broken: return fmt::format("Broken({})", s.count);
    case StepKind::Fused: return "Fused";
    case StepKind::SkipSign: return "SkipSign";
    case StepKind::SkipChar: return "SkipChar";
    }
    return "";
}

// A qualifying line of signs, ready for pairing.
struct Band {
    LineMeasure measure;
    u64 line = 0;
    u64 top = 0;
    std::size_t tall = 0;
    u64 x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};

struct Pairing {
    std::map<u64, std::size_t> map;  // band line → text line
};

// The kept lines of the transcription: not blank, not starting with "#"; untrimmed.
std::vector<std::string> text_lines(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t nl = text.find('\n', start);
        std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::vector<char32_t> cs = detail::chars_of(line);
        const bool blank = std::all_of(cs.begin(), cs.end(), detail::is_space);
        if (!blank && line.front() != '#') out.emplace_back(line);
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return out;
}

// The lines of signs that look like lines of large letters, top first.
std::vector<Band> find_bands(const std::vector<Blob>& blobs, u64 line_count, double size) {
    std::vector<Band> bands;
    for (u64 L = 0; L < line_count; ++L) {
        const std::vector<Sign> signs = signs_of(blobs, blobs_of_line(blobs, L));
        if (signs.size() < 4) continue;
        std::size_t tall = 0;
        for (const Sign& g : signs) tall += to_real(g.height()) >= 0.6 * size && to_real(g.height()) <= 1.6 * size;
        const double m = median(sign_heights(signs));
        if (!(tall > 2 || m >= 0.45 * size)) continue;
        Band b;
        b.measure = measure_line(signs, blobs);
        b.line = L;
        b.tall = tall;
        u64 x0, y0, x1, y1;
        bounding_box(signs, x0, y0, x1, y1);
        b.x0 = x0, b.y0 = y0, b.x1 = x1, b.y1 = y1;
        b.top = y0;
        bands.push_back(std::move(b));
    }
    std::stable_sort(bands.begin(), bands.end(), [](const Band& a, const Band& b) { return a.top < b.top; });
    return bands;
}

std::size_t plain_signs(const Band& b) {
    return static_cast<std::size_t>(std::count(b.measure.suspect.begin(), b.measure.suspect.end(), false));
}

Pairing pair_lines(const std::vector<Band>& bands, const std::vector<std::string>& texts, CardReading& out) {
    Pairing pairing;
    const std::size_t T = texts.size(), N = bands.size();
    if (T == 0 || N == 0) return pairing;
    std::vector<std::vector<double>> cost(T, std::vector<double>(N));
    for (std::size_t t = 0; t < T; ++t) {
        const std::vector<std::string> units = text_units(texts[t]);
        for (std::size_t b = 0; b < N; ++b) {
            const double p = static_cast<double>(std::max<std::size_t>(plain_signs(bands[b]), 1));
            const double u = static_cast<double>(std::max<std::size_t>(units.size(), 1));
            cost[t][b] = align_line(bands[b].measure, units).cost + std::abs(std::log(p / u));
        }
    }
    if (detail::debug_on()) {
        for (std::size_t t = 0; t < T; ++t) {
            std::string row;
            for (std::size_t b = 0; b < N; ++b) {
                if (b) row += " ";
                row += fmt::format("{}({} signes):{:.2f}", b, bands[b].measure.widths.size(), cost[t][b]);
            }
            std::fputs(fmt::format("appariement texte {} : {}\n", t, row).c_str(), stderr);
        }
    }

    enum Move : std::uint8_t { None, Pair, TextOnly, BandOnly };
    const std::size_t cols = N + 1;
    std::vector<double> D((T + 1) * cols, READ_INF);
    std::vector<Move> from((T + 1) * cols, None);
    D[0] = 0.0;
    const auto relax = [&](std::size_t t, std::size_t b, double c, Move mv) {
        if (c < D[t * cols + b]) D[t * cols + b] = c, from[t * cols + b] = mv;
    };
    for (std::size_t t = 0; t <= T; ++t)
        for (std::size_t b = 0; b <= N; ++b) {
            const double d = D[t * cols + b];
            if (d == READ_INF) continue;
            if (t < T && b < N) relax(t + 1, b + 1, d + cost[t][b], Pair);
            if (t < T) relax(t + 1, b, d + 1.2, TextOnly);
            if (b < N) relax(t, b + 1, d + 0.05, BandOnly);
        }
    for (std::size_t t = T, b = N; t > 0 || b > 0;) {
        const Move mv = from[t * cols + b];
        if (mv == Pair) {
            if (cost[t - 1][b - 1] < 1.2) pairing.map[bands[b - 1].line] = t - 1;
            --t, --b;
        } else if (mv == TextOnly) {
            --t;
        } else {
            --b;
        }
    }

    std::vector<bool> placed(T, false);
    for (const auto& [line, t] : pairing.map) placed[t] = true;
    for (std::size_t t = 0; t < T; ++t)
        if (!placed[t]) out.unplaced_text.emplace_back(t, texts[t]);
    if (!pairing.map.empty()) {
        std::optional<u64> top0;
        for (const Band& b : bands)
            if (pairing.map.contains(b.line)) {
                top0 = b.top;
                break;
            }
        for (const Band& b : bands)
            if (b.top > *top0 && !pairing.map.contains(b.line) && b.tall > 3)
                out.untranscribed.push_back(BandReport{b.measure.widths.size(), b.tall, b.x0, b.y0, b.x1, b.y1});
    }
    return pairing;
}

// A line read against its text: the new signs, their names, and the reading.
struct PairedLine {
    std::vector<Sign> signs;
    std::vector<std::optional<std::string>> names;
    LineReading reading;
};

std::optional<PairedLine> read_paired(const std::vector<Sign>& signs, std::vector<Blob>& blobs, std::size_t t,
                                      const std::string& text, double size, CardReading& out) {
    const std::vector<std::string> units = text_units(text);
    const LineMeasure measure = measure_line(signs, blobs);
    const Alignment al = align_line(measure, units);

    if (detail::debug_on()) {
        std::vector<std::string> fine, steps, listed;
        for (std::size_t i = 0; i < signs.size(); ++i)
            if (measure.suspect[i])
                fine.push_back(fmt::format("{}@{}x{} {}×{}", i, signs[i].x0, signs[i].y0, signs[i].width(),
                                           signs[i].height()));
        for (const AlignStep& s : al.steps) steps.push_back(step_name(s));
        for (std::size_t i = 20; i < signs.size(); ++i)
            listed.push_back(fmt::format("{}:{}+{} y{}-{} ({})", i, signs[i].x0, signs[i].width(), signs[i].y0,
                                         signs[i].y1, signs[i].blobs.size()));
        std::string steps_text = "[";
        for (std::size_t i = 0; i < steps.size(); ++i) steps_text += (i ? ", " : "") + steps[i];
        steps_text += "]";
        std::fputs(fmt::format("texte {} : signes fins {}\n", t, quoted_list(fine)).c_str(), stderr);
        std::fputs(fmt::format("  pas {}\n", steps_text).c_str(), stderr);
        std::fputs(fmt::format("  signes {}\n", quoted_list(listed)).c_str(), stderr);
    }

    std::size_t skips = 0, used = 0;
    for (const AlignStep& s : al.steps) {
        if (s.kind == StepKind::SkipSign) ++skips;
        else if (s.kind == StepKind::One || s.kind == StepKind::Broken) used += 1;
        else if (s.kind == StepKind::Fused) used += 2;
    }
    if (al.cost > 0.4 && skips > used) {
        BandReport r;
        r.signs = signs.size();
        for (const Sign& g : signs) r.tall += to_real(g.height()) >= 0.6 * size;
        bounding_box(signs, r.x0, r.y0, r.x1, r.y1);
        out.untranscribed.push_back(r);
        out.unplaced_text.emplace_back(t, text);
        return std::nullopt;
    }

    PairedLine p;
    std::size_t s = 0, u = 0;
    for (const AlignStep& step : al.steps) {
        switch (step.kind) {
        case StepKind::One:
            p.signs.push_back(signs[s]);
            p.names.emplace_back(units[u]);
            ++s, ++u;
            break;
        case StepKind::Broken:
            p.signs.push_back(merged(signs, s, step.count));
            p.names.emplace_back(units[u]);
            s += step.count, ++u;
            break;
        case StepKind::Fused: {
            const double p0 = prior_of(units[u]), p1 = prior_of(units[u + 1]);
            if (auto cut = split_sign(blobs, signs[s].blobs, p0 / (p0 + p1))) {
                p.signs.push_back(std::move(cut->first));
                p.names.emplace_back(units[u]);
                p.signs.push_back(std::move(cut->second));
                p.names.emplace_back(units[u + 1]);
                ++out.cuts;
            } else {
                p.signs.push_back(signs[s]);
                p.names.emplace_back(std::nullopt);
            }
            ++s, u += 2;
            break;
        }
        case StepKind::SkipSign:
            p.signs.push_back(signs[s]);
            p.names.emplace_back(std::nullopt);
            ++s;
            break;
        case StepKind::SkipChar:
            p.reading.missing.push_back(units[u]);
            ++u;
            break;
        }
    }
    p.reading.text_line = t;
    p.reading.text = text;
    p.reading.cost = al.cost;
    p.reading.unnamed = static_cast<std::size_t>(std::count(p.names.begin(), p.names.end(), std::nullopt));
    p.reading.flagged = al.cost > 0.25 || !p.reading.missing.empty();
    return p;
}

// A first word of nearly 26 signs aligned with an alphabet: broken letters merged, touching ones cut.
std::vector<Sign> regularise(std::vector<Sign> signs, std::vector<Blob>& blobs, std::size_t& cuts) {
    const double m = median(sign_heights(signs));
    const auto ranges = word_ranges(signs, 0.6 * m);
    if (ranges.empty()) return signs;
    const auto [a, e] = ranges.front();
    const std::size_t k = e - a;
    if (k < 22 || k > 30 || k == 26) return signs;
    std::vector<double> w, g;
    for (std::size_t i = 0; i < k; ++i) {
        w.push_back(to_real(signs[a + i].width()));
        g.push_back(a + i + 1 < signs.size()
                        ? std::max(0.0, to_real(signs[a + i + 1].x0) - to_real(signs[a + i].x1))
                        : 0.0);
    }
    const auto lower = align_alphabet(w, g, LOWER_WIDTHS);
    const auto capitals = align_alphabet(w, g, CAPITAL_WIDTHS);
    const auto changes = [](const AlphabetAlignment& r) {
        return std::count_if(r.moves.begin(), r.moves.end(), [](std::uint8_t mv) { return mv != 0; });
    };
    const AlphabetAlignment* kept = nullptr;
    if (lower && capitals) kept = changes(*capitals) < changes(*lower) ? &*capitals : &*lower;
    else if (lower) kept = &*lower;
    else if (capitals) kept = &*capitals;
    if (kept == nullptr) return signs;

    const std::array<double, 26>& table = *kept->table;
    std::vector<Sign> out(signs.begin(), signs.begin() + static_cast<std::ptrdiff_t>(a));
    std::size_t j = 0, s = a;
    for (std::uint8_t mv : kept->moves) {
        if (mv == 0) {
            out.push_back(signs[s]);
            ++s, ++j;
        } else if (mv == 1) {
            const double ratio = table[j] / (table[j] + table[j + 1]);
            if (auto cut = split_sign(blobs, signs[s].blobs, ratio)) {
                out.push_back(std::move(cut->first));
                out.push_back(std::move(cut->second));
                ++cuts;
            } else {
                out.push_back(signs[s]);
            }
            ++s, j += 2;
        } else {
            out.push_back(merged(signs, s, 2));
            s += 2, ++j;
        }
    }
    out.insert(out.end(), signs.begin() + static_cast<std::ptrdiff_t>(e), signs.end());
    return out;
}

struct AlphabetFlags {
    bool lower = false;
    bool capitals = false;
    bool digits = false;
};

void name_run(CardLine& line, std::u32string_view letters, std::size_t first) {
    for (std::size_t i = 0; i < letters.size(); ++i) line.named.push_back(named_sign(detail::utf8_of(letters[i]), first + i));
}

// The kind of a line without reading, and the names of an alphabet or digit line.
void classify(CardLine& line, const std::vector<Blob>& blobs, AlphabetFlags& flags) {
    const double m = median(sign_heights(line.signs));
    const auto ranges = word_ranges(line.signs, 0.6 * m);
    line.kind = KIND_OTHER;
    if (ranges.empty()) return;
    const auto [a, e] = ranges.front();
    if (e <= a) return;
    if (e - a == 26) {
        // Bottoms are measured from a line through the bottoms of the baseline letters, so that a
        // card photographed a little turned does not make its capitals look like lower case.
        const auto centre = [&](std::size_t p) { return to_real(line.signs[a + p].x0 + line.signs[a + p].x1) / 2.0; };
        std::vector<std::pair<double, double>> feet;
        for (std::size_t p : {0, 1, 2, 3, 7, 11, 12, 13, 20, 23}) feet.emplace_back(centre(p), to_real(line.signs[a + p].y1));
        const auto [alpha, beta] = fit_base(feet);
        std::vector<double> base, desc;
        for (const auto& [x, y] : feet) base.push_back(y - (alpha + beta * x));
        for (std::size_t p : {6, 15, 16, 24}) desc.push_back(to_real(line.signs[a + p].y1) - (alpha + beta * centre(p)));
        const bool lower = median(desc) - median(base) > 0.12 * m;
        if (lower ? flags.lower : flags.capitals) return;
        (lower ? flags.lower : flags.capitals) = true;
        line.kind = lower ? KIND_LOWER : KIND_CAPITALS;
        name_run(line, lower ? U"abcdefghijklmnopqrstuvwxyz" : U"ABCDEFGHIJKLMNOPQRSTUVWXYZ", a);
        if (ranges.size() > 1 && ranges[1].second - ranges[1].first == 3)
            name_run(line, lower ? U"äöü" : U"ÄÖÜ", ranges[1].first);
        return;
    }
    if (flags.capitals && !flags.digits && e - a >= 10 &&
        std::all_of(line.signs.begin() + static_cast<std::ptrdiff_t>(a),
                    line.signs.begin() + static_cast<std::ptrdiff_t>(a + 10),
                    [](const Sign& g) { return g.blobs.size() == 1; })) {
        flags.digits = true;
        line.kind = KIND_DIGITS;
        name_run(line, U"1234567890", a);
    }
    (void)blobs;
}

}  // namespace

std::optional<AlphabetAlignment> align_alphabet(const std::vector<double>& w, const std::vector<double>& g,
                                                const std::array<double, 26>& e) {
    const std::size_t n = w.size();
    if (n == 0) return std::nullopt;
    std::vector<double> ratios;
    for (std::size_t i = 0; i < std::min<std::size_t>(n, 26); ++i) ratios.push_back(w[i] / e[i]);
    const double v = median(ratios);
    const double G = median(g) / v;
    constexpr std::size_t cols = 27;
    std::vector<double> D((n + 1) * cols, READ_INF);
    std::vector<std::uint8_t> from((n + 1) * cols, 0);
    D[0] = 0.0;
    const auto sq = [](double x) { return x * x; };
    const auto relax = [&](std::size_t i, std::size_t j, double c, std::uint8_t mv) {
        if (c < D[i * cols + j]) D[i * cols + j] = c, from[i * cols + j] = mv;
    };
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < 26; ++j) {
            const double d = D[i * cols + j];
            if (d == READ_INF) continue;
            relax(i + 1, j + 1, d + sq(std::log(w[i] / (v * e[j]))), 0);
            if (j <= 24) relax(i + 1, j + 2, d + sq(std::log(w[i] / ((e[j] + e[j + 1] + G) * v))) + 0.35, 1);
            if (i + 1 < n) relax(i + 2, j + 1, d + sq(std::log((w[i] + w[i + 1] + g[i]) / (v * e[j]))) + 0.35, 2);
        }
    if (!(D[n * cols + 26] < READ_INF)) return std::nullopt;
    AlphabetAlignment out;
    out.table = &e;
    for (std::size_t i = n, j = 26; i > 0 || j > 0;) {
        const std::uint8_t mv = from[i * cols + j];
        out.moves.push_back(mv);
        if (mv == 0) --i, --j;
        else if (mv == 1) --i, j -= 2;
        else i -= 2, --j;
    }
    std::reverse(out.moves.begin(), out.moves.end());
    return out;
}

CardReading read(std::vector<Blob> blobs, std::string_view text, std::optional<double> size) {
    CardReading out;

    // Lines, and the small marks that the line finder set apart put back on their line.
    scan::relines(blobs);
    u64 line_count = 0;
    for (const Blob& b : blobs) line_count = std::max(line_count, b.line + 1);
    std::vector<std::size_t> per_line(line_count, 0);
    for (const Blob& b : blobs) ++per_line[b.line];
    struct Span {
        u64 line;
        double top, bottom;
    };
    std::vector<Span> spans;
    for (u64 L = 0; L < line_count; ++L) {
        if (per_line[L] <= 14) continue;
        std::vector<double> y0s, y1s;
        double least = READ_INF;
        for (const Blob& b : blobs)
            if (b.line == L) y0s.push_back(to_real(b.y0)), y1s.push_back(to_real(b.y1)), least = std::min(least, to_real(b.y0));
        const double my0 = median(y0s), my1 = median(y1s), h = my1 - my0;
        spans.push_back(Span{L, std::min(least, my0 - 0.6 * h), my1 + 0.45 * h});
    }
    for (Blob& b : blobs) {
        if (per_line[b.line] >= 15) continue;
        const double cy = (to_real(b.y0) + to_real(b.y1)) * 0.5;
        for (const Span& sp : spans)
            if (sp.top <= cy && cy <= sp.bottom) {
                b.line = sp.line;
                break;
            }
    }

    // The size of the large signs.
    if (size && *size > 0.0) {
        out.size = *size;
    } else {
        double best_long = 0.0, best_any = 0.0;
        for (u64 L = 0; L < line_count; ++L) {
            const std::vector<Sign> signs = signs_of(blobs, blobs_of_line(blobs, L));
            const double m = median(sign_heights(signs));
            if (signs.size() >= 15 && m > best_long) best_long = m;
            if (signs.size() >= 4 && m > best_any) best_any = m;
        }
        out.size = best_long > 0.0 ? best_long : best_any;
    }

    const std::vector<std::string> texts = text_lines(text);
    out.has_text = !texts.empty();

    const std::vector<Band> bands = find_bands(blobs, line_count, out.size);
    const Pairing pairing = pair_lines(bands, texts, out);

    std::vector<std::vector<Sign>> line_signs(line_count);
    std::vector<std::optional<PairedLine>> readings(line_count);
    for (u64 L = 0; L < line_count; ++L) {
        std::vector<Sign> signs = signs_of(blobs, blobs_of_line(blobs, L));
        if (auto it = pairing.map.find(L); it != pairing.map.end()) {
            readings[L] = read_paired(signs, blobs, it->second, texts[it->second], out.size, out);
            if (readings[L]) signs = readings[L]->signs;
        } else if (!out.has_text && signs.size() >= 15) {
            signs = regularise(std::move(signs), blobs, out.cuts);
        }
        line_signs[L] = std::move(signs);
    }

    std::vector<u64> chosen;
    for (u64 L = 0; L < line_count; ++L) {
        if (out.has_text ? readings[L].has_value()
                         : line_signs[L].size() > 14 && median(sign_heights(line_signs[L])) >= 0.45 * out.size)
            chosen.push_back(L);
    }
    const auto top_of = [&](u64 L) {
        if (line_signs[L].empty()) return u64{0};
        u64 top = std::numeric_limits<u64>::max();
        for (const Sign& g : line_signs[L]) top = std::min(top, g.y0);
        return top;
    };
    std::stable_sort(chosen.begin(), chosen.end(), [&](u64 a, u64 b) { return top_of(a) < top_of(b); });

    AlphabetFlags flags;
    for (u64 L : chosen) {
        CardLine line;
        line.signs = std::move(line_signs[L]);
        if (readings[L]) {
            line.kind = KIND_TRANSCRIBED;
            for (std::size_t k = 0; k < readings[L]->names.size(); ++k)
                if (readings[L]->names[k]) line.named.push_back(named_sign(*readings[L]->names[k], k));
            line.reading = std::move(readings[L]->reading);
        } else {
            classify(line, blobs, flags);
        }
        out.lines.push_back(std::move(line));
    }
    out.blobs = std::move(blobs);
    return out;
}

}  // namespace quillery::fiche
