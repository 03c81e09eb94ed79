// Finding a filled sheet in a photograph: the four corner squares on a reduced copy, their centres
// refined at full size, the homography of each of the four quarter-turn assignments, and the code
// strip read through it to choose among them.
#include <algorithm>
#include <cmath>

#include "core/grid/grid.h"

namespace quillery::grid {

namespace {

using u64 = std::uint64_t;

// Centres of the printed squares in sheet millimetres: top left, top right, bottom left, bottom
// right. Grid::pdf draws the first square from 10 to 17, hence 13.5, so the two must change
// together. Detection::corners keeps the same order.
constexpr std::array<Point, 4> REFERENCE = {Point{13.5, 13.5}, Point{196.5, 13.5}, Point{13.5, 283.5}, Point{196.5, 283.5}};
constexpr double ACROSS = 183.0, DOWN = 270.0;
// For each rotation, the image quadrant of the top-left, top-right, bottom-left and bottom-right
// squares of the sheet.
constexpr std::array<std::array<int, 4>, 4> ASSIGNMENTS = {{{0, 1, 2, 3}, {1, 3, 0, 2}, {3, 2, 1, 0}, {2, 0, 3, 1}}};
constexpr const char* CORNER_NAMES[4] = {"haut gauche", "haut droit", "bas gauche", "bas droit"};
// The shape score is the absolute logarithm of a ratio, so 0.35 accepts proportions off by a
// factor of up to about 1.42 either way.
constexpr double MAX_SCORE = 0.35;

// The box is half open: x1 and y1 lie one past the last inked pixel, so x1 - x0 is the width.
struct Mark {
    u64 x0, y0, x1, y1;
    u64 count = 0;
    bool border = false;
};

// Breadth-first fill over the four direct neighbours; pixels that touch only at a corner do not
// join. The queue is read by index and never shrinks, and a pixel is flagged as seen when it is
// queued, so it is counted once.
std::vector<Mark> ink_marks(const std::vector<std::uint8_t>& px, u64 w, u64 h, std::uint8_t t) {
    std::vector<Mark> out;
    std::vector<std::uint8_t> seen(px.size(), 0);
    std::vector<u64> queue;
    for (u64 start = 0; start < px.size(); ++start) {
        if (seen[start] || px[start] > t) continue;
        Mark m{start % w, start / w, start % w + 1, start / w + 1};
        seen[start] = 1;
        queue.assign(1, start);
        for (std::size_t head = 0; head < queue.size(); ++head) {
            const u64 p = queue[head], x = p % w, y = p / w;
            ++m.count;
            m.x0 = std::min(m.x0, x), m.y0 = std::min(m.y0, y), m.x1 = std::max(m.x1, x + 1), m.y1 = std::max(m.y1, y + 1);
            m.border = m.border || x == 0 || y == 0 || x + 1 == w || y + 1 == h;
            const auto visit = [&](u64 q) {
                if (!seen[q] && px[q] <= t) {
                    seen[q] = 1;
                    queue.push_back(q);
                }
            };
            if (x > 0) visit(p - 1);
            if (x + 1 < w) visit(p + 1);
            if (y > 0) visit(p - w);
            if (y + 1 < h) visit(p + w);
        }
        out.push_back(m);
    }
    return out;
}

// Gaussian elimination with partial pivoting (the later row on equal magnitudes).
std::optional<Homography> solve(const std::array<Point, 4>& image) {
    // Eight equations for h[0] to h[7], two per corner, with the right-hand side in column 8. They
    // come from multiplying out x = (h0 X + h1 Y + h2) / (h6 X + h7 Y + 1), and likewise for y.
    double a[8][9] = {};
    for (int i = 0; i < 4; ++i) {
        const double X = REFERENCE[i].x, Y = REFERENCE[i].y, x = image[i].x, y = image[i].y;
        const double r1[9] = {X, Y, 1, 0, 0, 0, -x * X, -x * Y, x};
        const double r2[9] = {0, 0, 0, X, Y, 1, -y * X, -y * Y, y};
        std::copy(r1, r1 + 9, a[2 * i]);
        std::copy(r2, r2 + 9, a[2 * i + 1]);
    }
    for (int col = 0; col < 8; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 8; ++r)
            if (std::abs(a[r][col]) >= std::abs(a[pivot][col])) pivot = r;
        // Written as a negation so that a NaN pivot is refused like a vanishing one.
        if (!(std::abs(a[pivot][col]) >= 1e-12)) return std::nullopt;
        std::swap(a[col], a[pivot]);
        // Clearing the column above the pivot as well as below it leaves a diagonal matrix, so no
        // back substitution is needed.
        for (int r = 0; r < 8; ++r) {
            if (r == col) continue;
            const double f = a[r][col] / a[col][col];
            for (int k = col; k < 9; ++k) a[r][k] -= f * a[col][k];
        }
    }
    Homography h{};
    for (int i = 0; i < 8; ++i) h[static_cast<std::size_t>(i)] = a[i][8] / a[i][i];
    h[8] = 1.0;
    return h;
}

struct Strip {
    bool valid = false;
    std::uint16_t value = 0;
};

Strip read_strip(const scan::Specimen& photo, const Homography& h) {
    Strip out;
    // Both references come from the photograph itself: the inside of the top-left square and a
    // patch just below the strip. With less than 40 grey levels between them the strip is not
    // read.
    const double black = sample_mean(photo, h, {12, 12, 15, 15}, 5);
    const double white = sample_mean(photo, h, {93, 17, 117, 19}, 7);
    if (!(white - black >= 40)) return out;
    const double mid = (black + white) / 2.0;
    unsigned bits = 0;
    std::array<bool, 18> dark{};
    for (unsigned k = 0; k <= 17; ++k) {
        // Eighteen modules of 2.5 mm span 82.5 to 127.5. Trimming 0.6 mm from both sides samples
        // the middle 1.3 mm, so a slightly misplaced homography does not pick up the neighbouring
        // module.
        const double x0 = 82.5 + 2.5 * k;
        dark[k] = sample_mean(photo, h, {x0 + 0.6, 12.3, x0 + 2.5 - 0.6, 14.7}, 5) < mid;
        if (k >= 1 && k <= 16) bits = (bits << 1) | (dark[k] ? 1u : 0u);
    }
    // Modules 0 and 17 frame the strip and must be dark; the 16 between them carry the bits, most
    // significant first.
    if (!dark[0] || !dark[17]) return out;
    const unsigned value = bits >> 4, check = bits & 0xFu;
    out.value = static_cast<std::uint16_t>(value);
    // The three hex digits of the value and the check digit must xor to 5: 0x123 needs check 5,
    // since 1 ^ 2 ^ 3 is 0. All-dark or all-light bits xor to 0 and fail. The value is stored
    // before this test, so it counts only when valid is set.
    out.valid = (((value >> 8) ^ (value >> 4) ^ value ^ check) & 0xFu) == 5;
    return out;
}

}  // namespace

Point to_image(const Homography& h, Point s) {
    const double d = h[6] * s.x + h[7] * s.y + h[8];
    return {(h[0] * s.x + h[1] * s.y + h[2]) / d, (h[3] * s.x + h[4] * s.y + h[5]) / d};
}

double grey_at(const scan::Specimen& photo, Point p) {
    const double u = p.x - 0.5, v = p.y - 0.5;
    // The strict upper bounds guarantee that the pixels to the right and below exist. The negated
    // form also turns NaN coordinates into white before they are cast to integers.
    if (!(u >= 0 && u < static_cast<double>(photo.w) - 1 && v >= 0 && v < static_cast<double>(photo.h) - 1)) return 255.0;
    const double fu = std::floor(u), fv = std::floor(v);
    const double fx = u - fu, fy = v - fv;
    const u64 at = static_cast<u64>(fv) * photo.w + static_cast<u64>(fu);
    const double p00 = photo.pixels[at], p10 = photo.pixels[at + 1];
    const double p01 = photo.pixels[at + photo.w], p11 = photo.pixels[at + photo.w + 1];
    return (1 - fy) * ((1 - fx) * p00 + fx * p10) + fy * ((1 - fx) * p01 + fx * p11);
}

// Samples sit at the centres of n × n equal parts: n = 5 over 12 to 15 reads 12.3, 12.9, 13.5,
// 14.1 and 14.7. Those that fall outside the photograph count as white.
double sample_mean(const scan::Specimen& photo, const Homography& h, const Rect& r, unsigned n) {
    if (n == 0) return 255.0;
    double sum = 0.0;
    for (unsigned i = 0; i < n; ++i)
        for (unsigned j = 0; j < n; ++j)
            sum += grey_at(photo, to_image(h, {r.x0 + (j + 0.5) * (r.x1 - r.x0) / n, r.y0 + (i + 0.5) * (r.y1 - r.y0) / n}));
    return sum / (static_cast<double>(n) * n);
}

std::expected<Detection, std::string> detect(const scan::Specimen& photo) {
    const u64 W = photo.w, H = photo.h;
    const u64 longest = std::max(W, H);
    if (longest == 0 || photo.pixels.size() < W * H) return std::unexpected(std::string("image trop petite"));
    // Rounded up, so the reduced copy is at most 1400 pixels long: 4000 gives n = 3 and a length
    // of 1333. Leftover rows and columns at the right and bottom are not averaged.
    const u64 n = (longest + 1399) / 1400;
    const u64 w = W / n, h = H / n;
    if (w < 50 || h < 50) return std::unexpected(std::string("image trop petite"));
    std::vector<std::uint8_t> small(w * h);
    for (u64 y = 0; y < h; ++y) {
        for (u64 x = 0; x < w; ++x) {
            u64 sum = 0;
            for (u64 dy = 0; dy < n; ++dy)
                for (u64 dx = 0; dx < n; ++dx) sum += photo.pixels[(y * n + dy) * W + x * n + dx];
            small[y * w + x] = static_cast<std::uint8_t>(sum / (n * n));
        }
    }
    std::array<std::uint64_t, 256> hist{};
    for (std::uint8_t p : small) ++hist[p];
    // The same cut serves the reduced copy and the full-size refinement of the centres.
    const std::uint8_t t = std::min<std::uint8_t>(scan::otsu_of(hist), 165);

    const double D = static_cast<double>(std::max(w, h));
    std::array<std::optional<Mark>, 4> quadrant;
    for (const Mark& m : ink_marks(small, w, h, t)) {
        if (m.border) continue;
        const double bw = static_cast<double>(m.x1 - m.x0), bh = static_cast<double>(m.y1 - m.y0);
        const double side = std::max(bw, bh);
        if (side < 0.006 * D || side > 0.09 * D) continue;
        if (!(bw / bh > 0.7 && bw / bh < 1.4)) continue;
        // A solid square tilted by an angle a fills 1 / (1 + sin 2a) of its box, so 0.75 admits a
        // tilt of nearly 10 degrees while rejecting outlines and thin strokes.
        if (static_cast<double>(m.count) < 0.75 * bw * bh) continue;
        const bool right = static_cast<double>(m.x0 + m.x1) / 2.0 >= static_cast<double>(w) / 2.0;
        const bool bottom = static_cast<double>(m.y0 + m.y1) / 2.0 >= static_cast<double>(h) / 2.0;
        auto& kept = quadrant[2 * static_cast<int>(bottom) + static_cast<int>(right)];
        // The mark with the most ink wins its quadrant; on equal counts the first one found stays.
        if (!kept || m.count > kept->count) kept = m;
    }
    std::array<Point, 4> centres{};
    for (int q = 0; q < 4; ++q) {
        if (!quadrant[q]) return std::unexpected("repère manquant dans le coin " + std::string(CORNER_NAMES[q]));
        const Mark& m = *quadrant[q];
        // The window is the box grown by one reduced pixel, back at full size, to recover edge
        // pixels that averaging had lightened. All dark pixels in it count, connected or not.
        const u64 x0 = n * (m.x0 > 0 ? m.x0 - 1 : 0), x1 = std::min(W, n * (m.x1 + 1));
        const u64 y0 = n * (m.y0 > 0 ? m.y0 - 1 : 0), y1 = std::min(H, n * (m.y1 + 1));
        double sx = 0, sy = 0;
        u64 count = 0;
        for (u64 y = y0; y < y1; ++y)
            for (u64 x = x0; x < x1; ++x)
                if (photo.pixels[y * W + x] <= t) {
                    sx += static_cast<double>(x) + 0.5, sy += static_cast<double>(y) + 0.5;
                    ++count;
                }
        if (count < 4) return std::unexpected(std::string("repère illisible"));
        centres[static_cast<std::size_t>(q)] = {sx / static_cast<double>(count), sy / static_cast<double>(count)};
    }

    std::optional<Detection> best;
    double best_score = 0.0;
    for (unsigned rot = 0; rot < 4; ++rot) {
        std::array<Point, 4> p{};
        // p[i] is where corner i of the sheet lies in the image under this turn. For rot = 1 the
        // sheet's top left is taken from the image's top right.
        for (int i = 0; i < 4; ++i) p[static_cast<std::size_t>(i)] = centres[static_cast<std::size_t>(ASSIGNMENTS[rot][i])];
        const auto hom = solve(p);
        if (!hom) continue;
        const double across = (geom::distance(p[0], p[1]) + geom::distance(p[2], p[3])) / 2.0;
        const double down = (geom::distance(p[0], p[2]) + geom::distance(p[1], p[3])) / 2.0;
        // Zero for the printed proportions, and symmetric for too wide and too tall. An
        // undistorted sheet tried a quarter turn off gives 2 ln(270 / 183), about 0.78, which is
        // over MAX_SCORE.
        const double shape = std::abs(std::log(across / down / (ACROSS / DOWN)));
        const Strip strip = read_strip(photo, *hom);
        // A valid strip outweighs the shape, which cannot tell a sheet from the same sheet upside
        // down: both give the same distances. Without a valid strip the earlier turn of such a
        // pair is kept.
        const double score = strip.valid ? shape - 10.0 : shape;
        if (best && !(score < best_score)) continue;
        Detection d;
        d.homography = *hom;
        d.corners = p;
        d.rotation = rot;
        d.code_ok = strip.valid;
        d.code = strip.value;
        best = d;
        best_score = score;
    }
    if (!best) return std::unexpected(std::string("repères alignés : pas de calage possible"));
    // A score that is not a number (squares on top of each other) fits no sheet either.
    if (!(best_score <= MAX_SCORE)) return std::unexpected(std::string("les quatre carrés trouvés ne forment pas une feuille A4"));
    const auto& c = best->corners;
    best->px_per_mm = (geom::distance(c[0], c[1]) / ACROSS + geom::distance(c[0], c[2]) / DOWN) / 2.0;
    // Taken from the whole photograph for reading the cells, separately from the cut t used to
    // find the squares.
    best->threshold = std::min<std::uint8_t>(photo.otsu(), 150);
    return *best;
}

}  // namespace quillery::grid
