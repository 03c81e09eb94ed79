// Automatic kerning: the white between the right side of one letter and the left side of the
// next, measured at 64 heights, kerned away by a share and held off a minimum gap.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/autokern/autokern.h"
#include "core/automate/automate.h"
#include "core/glyphdata/glyphdata.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/progress/progress.h"
#include "core/threads/threads.h"

namespace quillery::autokern {

namespace {

// Turns letter outlines into kerning values in three stages. units_of first reduces the font to
// one representative glyph per kerning group or ungrouped letter, once for the first side of a
// pair and once for the second. measure_glyph then samples those glyphs into a table shared by the
// workers, and the pairs are computed from it row by row without changing the font. Kerning is
// written last, on the calling thread, so a cancel noticed during the pairs leaves the font as it
// was.
constexpr int HEIGHTS = 64;

// Recesses of the outline behind its own bounding box, per height: 0 where it touches the box
// edge, none where the height misses the outline. The bearings are kept apart because the white is
// measured between the boxes, while the closest approach needs the bearings added.
struct Profile {
    std::array<std::optional<double>, HEIGHTS> left, right;
    double lsb = 0, rsb = 0;
};

struct Unit {
    std::string key;
    std::size_t glyph = 0;
    bool upper = false;
};

struct GlyphData {
    std::optional<Profile> at_x, at_cap;
    bool short_ = false;
    bool open = false;  // open over the x-height on its right side
};

enum class Weighting { Full, Half, Undercut };

std::optional<Profile> profile_at(const geom::BezPath& path, double width, double H) {
    if (path.elements.empty()) return std::nullopt;
    const auto box = geom::bbox(path);
    if (box.is_empty()) return std::nullopt;
    Profile p;
    p.lsb = box.x0;
    p.rsb = width - box.x1;
    double heights[HEIGHTS];
    // Samples sit in the middle of 64 equal bands: for H = 640 they run from 5 to 635.
    for (int j = 0; j < HEIGHTS; ++j) heights[j] = (j + 0.5) / HEIGHTS * H;
    const auto extents = automate::extents_at_heights(path.elements, heights);
    for (int j = 0; j < HEIGHTS; ++j) {
        const auto& ext = extents[j];
        if (!ext) continue;
        // The box is that of the whole outline, parts above H included, so at the x-height a
        // capital with a wide top bar shows a deep recess beside its stem.
        p.left[j] = ext->first - box.x0;
        p.right[j] = box.x1 - ext->second;
    }
    return p;
}

// The first letter in glyph order with a given key becomes the unit's measured shape and decides
// its case; later members of the group are dropped.
std::vector<Unit> units_of(const model::Font& font, std::string_view prefix, bool all_letters) {
    std::vector<Unit> out;
    for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
        const auto& g = font.glyphs[i];
        const auto cat = glyphdata::category(g);
        if (cat != glyphdata::Category::Uppercase && cat != glyphdata::Category::Lowercase) continue;
        if (!all_letters && (g.unicodes.empty() || g.unicodes.front() >= 128)) continue;
        std::string key = font.group_of(g.name, prefix).value_or(g.name);
        if (std::any_of(out.begin(), out.end(), [&](const Unit& u) { return u.key == key; })) continue;
        out.push_back({std::move(key), i, cat == glyphdata::Category::Uppercase});
    }
    return out;
}

struct Measured {
    double white = 0;
    double closest = std::numeric_limits<double>::infinity();
};

Measured measure(const Profile& a, const Profile& b, double H, double depth, Weighting w) {
    const double D = H * depth / 100.0;
    double whites = 0;
    Measured m;
    for (int j = 0; j < HEIGHTS; ++j) {
        // A height without ink on one side counts as a recess of 2D. When it is missing on both
        // sides the height adds 2D - D - D = 0.
        const double av = a.right[j].value_or(2 * D);
        const double bv = b.left[j].value_or(2 * D);
        // Adds the white that one side has beyond D, as far as the pair's joint cap of 2D allows.
        // With H = 500 and depth 15, D is 75: recesses of 100 and 20 give 120 - 75 - 20 = 25,
        // while 60 and 20 give 0.
        whites += std::min(av + bv, 2 * D) - std::min(av, D) - std::min(bv, D);
        // Stays infinite when no height has ink on both sides; the minimum gap then has no say in
        // the pair.
        if (a.right[j] && b.left[j]) m.closest = std::min(m.closest, av + a.rsb + bv + b.lsb);
    }
    switch (w) {
    case Weighting::Full: m.white = whites / HEIGHTS; break;
    case Weighting::Half: m.white = whites / HEIGHTS / 2; break;
    case Weighting::Undercut: {
        double sa = 0, sb = 0;
        int na = 0, nb = 0;
        for (int j = 0; j < HEIGHTS; ++j) {
            if (a.right[j]) sa += *a.right[j], ++na;
            if (b.left[j]) sb += std::min(*b.left[j], D), ++nb;
        }
        m.white = 0.3 * (na ? sa / na : 0) + 0.5 * (nb ? sb / nb : 0);
        break;
    }
    }
    return m;
}

}  // namespace

namespace {

// A glyph's profiles at the x-height and at the cap height, whether it stays short, and whether
// its right side stays open at the x-height.
void measure_glyph(const model::Font& font, const model::Layer& layer, std::string_view master_id, double xh, double cap,
                   GlyphData& d) {
    const auto path = automate::drawn_outline(font, layer, master_id);
    d.at_x = profile_at(path, layer.width, xh);
    d.at_cap = profile_at(path, layer.width, cap);
    if (!path.elements.empty()) {
        const auto box = geom::bbox(path);
        // For an x-height of 500 a top at 575 still counts as short.
        d.short_ = !box.is_empty() && box.y1 <= 1.15 * xh;
    }
    if (d.at_x) {
        int present = 0;
        bool wide = true;
        for (const auto& r : d.at_x->right) {
            if (!r) continue;
            ++present;
            wide = wide && *r >= 0.2 * xh;
        }
        // At least half of the 64 heights must have ink, and a single recess under a fifth of the
        // x-height, 100 units for 500, is enough to deny openness.
        d.open = present >= 32 && wide;
    }
}

}  // namespace

AutoKernReport auto_kern_p(model::Font& font, std::string_view master_id, const AutoKernParams& params,
                           progress::Progress& progress, unsigned workers) {
    const model::Master* master = font.master(master_id);
    // The negated comparisons also turn away a NaN height.
    if (!master || !(master->x_height > 1) || !(master->cap_height > 1)) return {};
    const double xh = master->x_height, cap = master->cap_height;
    const double s = (font.info.upm == 0 ? 1.0 : font.info.upm) / 1000.0;
    // A negative limit would hand std::clamp a lower bound above its upper one, which is undefined
    // behaviour.
    const double max_kern = std::max(params.max_kern, 0.0);

    const auto firsts = units_of(font, model::KERN1_PREFIX, params.all_letters);
    const auto seconds = units_of(font, model::KERN2_PREFIX, params.all_letters);

    // Every glyph that stands for a unit is measured once per height, before the pairs.
    std::vector<std::size_t> glyphs;
    for (const auto* list : {&firsts, &seconds})
        for (const auto& u : *list) glyphs.push_back(u.glyph);
    std::sort(glyphs.begin(), glyphs.end());
    // A glyph can stand for a unit on both sides; without this, two tasks could write the same
    // element of data at once.
    glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());
    std::vector<GlyphData> data(font.glyphs.size());
    threads::parallel_for(glyphs.size(), [&](std::size_t k) {
        const auto& g = font.glyphs[glyphs[k]];
        const auto it = g.layers.find(master_id);
        // The entry keeps its empty profiles, and the pairs of this glyph are passed over later.
        if (it == g.layers.end()) return;
        const auto& layer = it->second;
        if (layer.contours.empty() && layer.components.empty()) return;
        measure_glyph(font, layer, master_id, xh, cap, data[glyphs[k]]);
    }, {.workers = workers});

    progress.total.store(firsts.size(), std::memory_order_relaxed);
    std::atomic<bool> stopped{false};
    // A task fills the row of its own index and no other, so rows need no lock, and the serial
    // pass below reads them in a fixed order.
    std::vector<std::vector<std::optional<double>>> rows(firsts.size());
    threads::parallel_for(firsts.size(), [&](std::size_t ia) {
        if (progress.cancelled()) {
            // Records that a row was really skipped: a cancel that comes after the last row's
            // check does not discard finished work.
            stopped.store(true, std::memory_order_relaxed);
            return;
        }
        progress.step();
        const Unit& A = firsts[ia];
        const GlyphData& da = data[A.glyph];
        auto& row = rows[ia];
        row.assign(seconds.size(), std::nullopt);
        for (std::size_t ib = 0; ib < seconds.size(); ++ib) {
            const Unit& B = seconds[ib];
            const GlyphData& db = data[B.glyph];
            double H;
            Weighting w;
            const std::optional<Profile>* pa;
            const std::optional<Profile>* pb;
            if (!A.upper) {
                // A lowercase letter before an uppercase one is not kerned; its cell stays empty
                // and is not counted as measured.
                if (B.upper || !params.lower_lower) continue;
                H = xh, w = Weighting::Full, pa = &da.at_x, pb = &db.at_x;
            } else if (B.upper) {
                if (!params.upper_upper) continue;
                H = cap, w = Weighting::Full, pa = &da.at_cap, pb = &db.at_cap;
            } else {
                if (!params.upper_lower) continue;
                // A short letter can reach under an open capital, so that pair is compared over
                // the x-height. A taller second letter is compared up to the cap height, with half
                // the white if the capital is open.
                if (db.short_ && da.open) H = xh, w = Weighting::Undercut, pa = &da.at_x, pb = &db.at_x;
                else H = cap, w = da.open ? Weighting::Half : Weighting::Full, pa = &da.at_cap, pb = &db.at_cap;
            }
            if (!*pa || !*pb) continue;
            const auto m = measure(**pa, **pb, H, params.depth, w);
            // The larger value wins, so the gap limits the tightening. With strength 0.7, white
            // 40, a minimum gap of 25 and a closest approach of 45, max(-28, -20) gives -20; a
            // closest approach of 10 gives +15 and pushes the letters apart.
            double k = std::max(-params.strength * m.white, params.min_gap * s - m.closest);
            k = std::clamp(k, -max_kern * s, max_kern * s);
            k = std::round(k);
            if (std::fabs(k) < params.min_kern * s) k = 0;
            row[ib] = k;
        }
    }, {.workers = workers});
    if (stopped.load()) return {};

    AutoKernReport report;
    for (std::size_t ia = 0; ia < firsts.size(); ++ia) {
        for (std::size_t ib = 0; ib < seconds.size(); ++ib) {
            if (!rows[ia][ib]) continue;
            ++report.measured;
            const double k = *rows[ia][ib];
            const auto& first = firsts[ia].key;
            const auto& second = seconds[ib].key;
            const auto* m = font.master(master_id);
            const auto row = m->kerning.find(first);
            const bool exists = row != m->kerning.end() && row->second.contains(second);
            if (exists && !params.replace) {
                ++report.kept;
            } else if (exists && k == 0) {
                font.set_kern(master_id, first, second, 0);
                ++report.cleared;
            } else if (k != 0) {
                font.set_kern(master_id, first, second, k);
                ++report.written;
            }
        }
    }
    return report;
}

}  // namespace quillery::autokern
