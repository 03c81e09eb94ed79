// Recognition of marks: each mark's silhouette compared with the letters and digits of a font
// drawn at several weights, on small square rasters.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/files/files.h"
#include "core/scan/scan.h"

namespace quillery::scan {

namespace {

// The order settles ties: templates are built in this sequence and a later one must score strictly
// higher, so a capital wins over an equally scored small letter.
constexpr std::u32string_view ALPHABET = U"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// The letters g, j, p, q and y are in neither this set nor the next, so the height of a mark never
// counts against them.
constexpr std::u32string_view X_HEIGHT_LETTERS = U"aceimnorsuvwxz";
constexpr std::u32string_view ASCENDER_LETTERS = U"bdfhklt";

// One letter at one weight. The raster holds side × side cells and the profile twice side values,
// the same layout as for a mark, since score() pairs them index by index.
struct Template {
    std::vector<float> raster;
    std::vector<float> profile;
    char32_t ch = 0;
    double aspect = 1.0;
};

// The outline fitted, proportions kept, into the centre of the square; each cell the share of its
// four sample points inside by the non-zero rule.
std::vector<float> outline_raster(const geom::BezPath& path, const geom::Rect& box, std::uint64_t n) {
    const double w = box.width(), h = box.height();
    const double nd = static_cast<double>(n);
    // The caller has already skipped boxes thinner than 1e-6, so the divisor is not zero. A 500 ×
    // 700 box on 32 cells gives s ≈ 0.0457, a width of about 22.9 cells, ox ≈ 4.57 and oy = 0.
    const double s = nd / std::max(w, h);
    const double ox = (nd - w * s) / 2.0, oy = (nd - h * s) / 2.0;
    std::vector<float> raster(n * n, 0.0f);
    for (std::uint64_t r = 0; r < n; ++r)
        for (std::uint64_t c = 0; c < n; ++c) {
            int inside = 0;
            for (double dy : {0.25, 0.75})
                for (double dx : {0.25, 0.75}) {
                    // Maps a sample point from the raster back to font units. Rows run downwards
                    // while font y runs upwards, hence the subtraction from the top edge y1.
                    const geom::Point p{(static_cast<double>(c) + dx - ox) / s + box.x0,
                                        box.y1 - (static_cast<double>(r) + dy - oy) / s};
                    inside += geom::winding(path, p) != 0;
                }
            raster[r * n + c] = static_cast<float>(inside) * 0.25f;
        }
    return raster;
}

std::vector<float> mark_raster(const Blob& mark, std::uint64_t n) {
    const double w = static_cast<double>(mark.width()), h = static_cast<double>(mark.height());
    const double nd = static_cast<double>(n);
    const double v = nd / std::max(w, h);
    const double ox = (nd - v * w) / 2.0, oy = (nd - v * h) / 2.0;
    // An ink pixel's area measured in cells. A mark 64 pixels on its longer side gives v = 0.5 on
    // 32 cells, so each pixel adds 0.25 and four of them fill a cell.
    const float area = static_cast<float>(v * v);
    std::vector<float> raster(n * n, 0.0f);
    const auto cell = [&](std::uint64_t k, double o) {
        const double at = std::floor((static_cast<double>(k) + 0.5) * v + o);
        return static_cast<std::uint64_t>(std::clamp(at, 0.0, nd - 1.0));
    };
    for (std::uint64_t r = 0; r < mark.height(); ++r)
        for (std::uint64_t c = 0; c < mark.width(); ++c)
            if (mark.mask[r * mark.width() + c] != 0) raster[cell(r, oy) * n + cell(c, ox)] += area;
    for (float& x : raster) x = std::min(x, 1.0f);
    return raster;
}

bool one_of(std::u32string_view set, char32_t c) { return set.find(c) != std::u32string_view::npos; }

// Higher is better, and the result can be negative. With the default settings, likeness 0.8 and
// overlap 0.6 give 0.12 + 0.51 = 0.63; an aspect off by a factor of two takes away about 0.21, and
// a height that does not suit the letter another 0.25.
double score(const std::vector<float>& m, const std::vector<float>& m_profile, double m_aspect, std::uint64_t m_height,
             double limit, const Template& g, const RecognizeParams& params) {
    float low = 0.0f, high = 0.0f;
    for (std::size_t i = 0; i < m.size(); ++i) {
        low += std::min(m[i], g.raster[i]);
        high += std::max(m[i], g.raster[i]);
    }
    // The shared ink over the combined ink, cell by cell: 1 for identical rasters, 0 when they
    // share nothing or both are blank.
    const double overlap = high > 0.0f ? static_cast<double>(low / high) : 0.0;
    float d = 0.0f;
    for (std::size_t k = 0; k < m_profile.size(); ++k) d += std::fabs(m_profile[k] - g.profile[k]);
    // The row and column shares each sum to 1 unless the raster is blank, so d can reach 4; the
    // likeness is already 0 from d = 2 on.
    const double likeness = std::max(0.0, 1.0 - static_cast<double>(d) / 2.0);
    // The logarithm makes the aspect cost symmetric: twice as wide costs as much as half as wide.
    double out = params.profile_weight * likeness + (1.0 - params.profile_weight) * overlap -
                 params.aspect_weight * std::fabs(std::log(m_aspect / g.aspect));
    const double height = static_cast<double>(m_height);
    const bool tall_letter = (g.ch >= U'A' && g.ch <= U'Z') || (g.ch >= U'0' && g.ch <= U'9') ||
                             one_of(ASCENDER_LETTERS, g.ch);
    if ((tall_letter && height < limit) || (one_of(X_HEIGHT_LETTERS, g.ch) && height >= limit))
        out -= params.case_penalty;
    return out;
}

}  // namespace

std::vector<float> blur3(const std::vector<float>& raster, std::uint64_t side) {
    std::vector<float> out(raster.size(), 0.0f);
    // Signed indices, so that r - 1 and c - 1 at the first row and column become -1 and are
    // clamped instead of wrapping round.
    const auto n = static_cast<std::int64_t>(side);
    for (std::int64_t r = 0; r < n; ++r)
        for (std::int64_t c = 0; c < n; ++c) {
            float sum = 0.0f;
            int count = 0;
            for (std::int64_t rr = std::max<std::int64_t>(r - 1, 0); rr <= std::min(r + 1, n - 1); ++rr)
                for (std::int64_t cc = std::max<std::int64_t>(c - 1, 0); cc <= std::min(c + 1, n - 1); ++cc) {
                    sum += raster[static_cast<std::size_t>(rr * n + cc)];
                    ++count;
                }
            // Divides by the cells actually visited, 4 in a corner and 9 inside for a side of 3 or
            // more, so the border is not darkened or lightened by missing neighbours.
            out[static_cast<std::size_t>(r * n + c)] = sum / static_cast<float>(count);
        }
    return out;
}

std::vector<float> profiles(const std::vector<float>& raster, std::uint64_t side) {
    std::vector<float> rows(side, 0.0f), cols(side, 0.0f);
    for (std::uint64_t r = 0; r < side; ++r)
        for (std::uint64_t c = 0; c < side; ++c) {
            rows[r] += raster[r * side + c];
            cols[c] += raster[r * side + c];
        }
    const auto normalise = [](std::vector<float>& group) {
        float total = 0.0f;
        for (float x : group) total += x;
        // A blank raster yields zeros instead of a division by zero. For the 2 × 2 raster 1, 0, 1,
        // 1 the result is 1/3, 2/3 for the rows, then 2/3, 1/3 for the columns.
        total = std::max(total, 1e-6f);
        for (float& x : group) x /= total;
    };
    normalise(rows);
    normalise(cols);
    rows.insert(rows.end(), cols.begin(), cols.end());
    return rows;
}

// Builds all the templates once, then scores each mark against every one of them. Marks and
// templates must go through the same raster size, blur and profile steps, or their scores mean
// nothing.
std::optional<std::string> recognize_progress(const std::vector<Blob>& marks, const LetterOutline& letters,
                                              const RecognizeParams& params, const MarkProgress& progress) {
    const std::uint64_t n = params.side;
    std::vector<Template> templates;
    for (char32_t ch : ALPHABET) {
        std::vector<float> used;
        for (float weight : params.weights) {
            // A weight listed twice is drawn once; a repeat would only add an identical template
            // that cannot win.
            if (std::find(used.begin(), used.end(), weight) != used.end()) continue;
            used.push_back(weight);
            const std::optional<geom::BezPath> outline = letters ? letters(ch, weight) : std::nullopt;
            if (!outline || outline->empty()) continue;
            const geom::Rect box = geom::bbox(*outline);
            if (box.is_empty() || box.width() < 1e-6 || box.height() < 1e-6) continue;
            Template t;
            t.raster = outline_raster(*outline, box, n);
            if (params.blur) t.raster = blur3(t.raster, n);
            t.profile = profiles(t.raster, n);
            t.ch = ch;
            t.aspect = box.width() / box.height();
            templates.push_back(std::move(t));
        }
    }
    std::string text;
    if (marks.empty() || templates.empty()) return text;

    std::uint64_t last_line = 0;
    for (const Blob& m : marks) last_line = std::max(last_line, m.line);
    // The tallest mark of each line, indexed by line number, which is why the highest number is
    // looked up first.
    std::vector<std::uint64_t> line_height(last_line + 1, 0);
    for (const Blob& m : marks) line_height[m.line] = std::max(line_height[m.line], m.height());

    std::uint64_t line = 0;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        // First asked before the second mark, with the number of marks done, and not asked again
        // after the last one. Stopping discards the text read so far.
        if (i > 0 && progress && !progress(i)) return std::nullopt;
        const Blob& mark = marks[i];
        // One line feed per change, however far the number jumps. Marks of one line must be
        // adjacent in the list, or the line is broken up.
        if (mark.line != line) {
            text += '\n';
            line = mark.line;
        }
        std::vector<float> raster = mark_raster(mark, n);
        if (params.blur) raster = blur3(raster, n);
        const std::vector<float> profile = profiles(raster, n);
        // The height dividing small from tall marks in this line. If the tallest mark is 50 pixels
        // high the limit is about 41: a mark of 30 counts against capitals, digits and ascenders,
        // one of 45 against x-height letters.
        const double limit = 0.82 * static_cast<double>(line_height[mark.line]);
        // Needs a mark with a non-empty box, as the height divides here and the logarithm of the
        // ratio is taken in score().
        const double aspect = static_cast<double>(mark.width()) / static_cast<double>(mark.height());
        char32_t best = U'?';
        // Starts below any finite score, because penalties can push even the best match under
        // zero.
        double best_score = std::numeric_limits<double>::lowest();
        for (const Template& t : templates) {
            const double s = score(raster, profile, aspect, mark.height(), limit, t, params);
            if (s > best_score) {
                best_score = s;
                best = t.ch;
            }
        }
        files::append_utf8(text, best);
    }
    return text;
}

}  // namespace quillery::scan
