// The commands that change the drawing of the target glyphs in the current master.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>

#include "core/batch/internal.h"
#include "core/curvature/curvature.h"
#include "core/edit/edit.h"
#include "core/fair/fair.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/redraw/redraw.h"
#include "core/skeletonize/skeletonize.h"
#include "core/threads/threads.h"

namespace quillery::batch::detail {

namespace {

// Reworks the target glyphs' outlines, one function per batch command. Commands that take a number
// or switches read them first and return the error before a layer is touched; the edit then runs
// in place on the layers of c.master, and the answer is a sentence with the counts. Most edits go
// through each_layer, which hands the journal on to the shared loop. The others walk
// target_indices themselves, because they need glyph names, a whole-font call or two passes. Where
// such a loop fills the journal itself, it does so before the edit, since a failed command is
// undone from those copies.
const edit::NodeSelection ALL;  // the empty selection: every node

// Binds the command's master, font, targets and journal, so that a caller supplies the edit alone.
// The op returns nothing, so what it changed inside a layer has to be counted by the caller.
// Callers do that in plain captured variables, which relies on op being called for one layer at a
// time.
std::size_t each_layer(Command& c, const std::function<void(model::Layer&)>& op) {
    return for_each_target_layer(c.master, c.font, c.state.targets, op, c.journal);
}

// The space goes in only once out holds text, so the result never starts with one: "A" and "B"
// give "A B", and an empty list gives an empty string.
std::string join_names(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) {
        if (!out.empty()) out.push_back(' ');
        out.append(n);
    }
    return out;
}

}  // namespace

Result fit_command(Command& c) {
    auto pct = number_arg(c.words, 1, "fit pct", 57, 0, 100);
    if (!pct) return std::unexpected(pct.error());
    // The word is a percentage and fit_curves takes a fraction: 57 becomes 0.57.
    const double ratio = *pct / 100.0;
    const auto n = each_layer(c, [&](model::Layer& l) { edit::fit_curves(l, ALL, ratio); });
    return say(c.english, "{} calque(s) ajusté(s)", "{} layer(s) fitted", n);
}

Result tidy_command(Command& c) {
    const auto n = each_layer(c, [](model::Layer& l) {
        for (auto& contour : l.contours) edit::tidy_contour_with(contour, true);
        // Must stay outside the loop: dropping contours changes the vector that the range-for is
        // walking, which would invalidate its iterators.
        edit::drop_degenerate_contours(l.contours);
    });
    return say(c.english, "{} calque(s) mis au net", "{} layer(s) tidied", n);
}

Result round_command(Command& c) {
    auto radius = number_arg(c.words, 1, lang::tr(c.english, "round rayon", "round radius"), 20, 0, c.upm);
    if (!radius) return std::unexpected(radius.error());
    const auto n = each_layer(c, [&](model::Layer& l) { edit::round_corners(l, ALL, *radius); });
    return say(c.english, "{} calque(s), coins arrondis à {}", "{} layer(s), corners rounded to {}", n, shortest_text(*radius));
}

// Two routes share the same arguments. With grid, the whole target list goes to offset_on_grid in
// one call; without it, layers are offset one by one and may be scaled back to their old height
// with keep.
Result offset_command(Command& c) {
    // Negative distances are accepted, down to one em: with 1000 units per em the range is -1000
    // to 1000. The same holds for dy.
    auto dx = number_arg(c.words, 1, "offset dx", 10, -c.upm, c.upm);
    if (!dx) return std::unexpected(dx.error());
    auto dy = number_arg(c.words, 2, "offset dy", 10, -c.upm, c.upm);
    if (!dy) return std::unexpected(dy.error());
    // The order of the tests decides when both words are given: contract wins over stroke. With
    // neither, the offset goes outward.
    const auto mode = has_switch(c.words, "contract") ? edit::OffsetMode::Inward
                      : has_switch(c.words, "stroke") ? edit::OffsetMode::Stroke
                                                      : edit::OffsetMode::Outward;
    const bool round_joins = has_switch(c.words, "round");
    const bool keep = has_switch(c.words, "keep");
    const bool grid = has_switch(c.words, "grid");
    // Refused before any layer is touched. The height correction for keep exists only in the
    // per-layer route below, which the grid route never reaches.
    if (grid && keep)
        return std::unexpected(refuse("offset : keep et grid s'excluent", "offset: keep and grid are mutually exclusive"));
    if (grid) {
        const auto targets = target_indices(c.font, c.state.targets);
        // offset_on_grid receives no journal, so the layers are kept here, before the call
        // rewrites them. The lookup uses find rather than an index by key, so a glyph without this
        // master gains no empty layer.
        if (c.journal)
            for (const std::size_t i : targets)
                if (const auto layer = c.font.glyphs[i].layers.find(c.master); layer != c.font.glyphs[i].layers.end())
                    c.journal->keep(c.font, i, c.master, layer->second);
        const auto n = redraw::offset_on_grid(c.font, c.master, targets, mode, *dx, *dy, round_joins);
        return say(c.english, "{} calque(s) décalé(s), grille gardée", "{} layer(s) offset, grid kept", n);
    }
    const auto n = each_layer(c, [&](model::Layer& l) {
        // Has to be read before the offset, which edits the layer in place; afterwards the old top
        // would be lost.
        const double top0 = geom::bbox(l.outline()).y1;
        const bool changed = edit::offset(l, {}, mode, round_joins, *dx, *dy);
        if (!changed || !keep) return;
        const double top1 = geom::bbox(l.outline()).y1;
        // Scales y alone, about the baseline, to bring the top back to where it was. If the top
        // grew from 700 to 710, the factor is 700/710, about 0.986, and a point at y = -10 ends
        // near -9.86. Both tops must exceed 1, which rules out a division by zero and a negative
        // factor that would flip the drawing.
        if (top0 > 1 && top1 > 1) {
            l.transform_all(geom::Affine{1, 0, 0, top0 / top1, 0, 0}, c.state.backdrop_follows);
            // The scaling leaves fractions: with the factor 700/710, a point at 350 lands on about
            // 345.07.
            l.round_coordinates();
        }
    });
    return say(c.english, "{} calque(s) décalé(s)", "{} layer(s) offset", n);
}

Result simplify_command(Command& c) {
    auto tolerance = number_arg(c.words, 1, lang::tr(c.english, "simplify tolérance", "simplify tolerance"), 2, 0, c.upm);
    if (!tolerance) return std::unexpected(tolerance.error());
    const bool curves = has_switch(c.words, "curves");
    edit::SimplifyCounts total;
    std::vector<std::string> skipped, refused;
    std::size_t layers = 0;
    for (std::size_t i : target_indices(c.font, c.state.targets)) {
        auto& glyph = c.font.glyphs[i];
        const auto layer = glyph.layers.find(c.master);
        if (layer == glyph.layers.end()) continue;
        // The copy must precede simplify_with, which changes the layer in place. The journal is
        // null when the command does not run under a journaled guard, hence the test.
        if (c.journal) c.journal->keep(c.font, i, c.master, layer->second);
        const auto counts = edit::simplify_with(layer->second, {}, curves, *tolerance);
        total.simplified += counts.simplified;
        total.unchanged += counts.unchanged;
        total.skipped += counts.skipped;
        total.refused += counts.refused;
        // A name goes in once per layer, however many of its contours were skipped: three skipped
        // contours in one glyph add 3 to the total and one name to the list.
        if (counts.skipped) skipped.push_back(glyph.name);
        if (counts.refused) refused.push_back(glyph.name);
        ++layers;
    }
    std::string message = say(c.english, "{} calque(s) : {} contour(s) simplifié(s), {} laissé(s) sans gain, {} sauté(s)",
                              "{} layer(s): {} contour(s) simplified, {} left (no gain), {} skipped", layers,
                              total.simplified, total.unchanged, total.skipped);
    // Must come before the refused clause is appended, so that the bracketed names stand right
    // after the skipped count they explain.
    if (!skipped.empty()) message = fmt::format("{} ({})", message, join_names(skipped));
    // The limits are printed from the constants of edit and fair, so the sentence follows them if
    // they change. The arguments must keep the order of the placeholders, which is the same in
    // both languages.
    if (!refused.empty())
        message += say(c.english, " ; {} contour(s) trop complexe(s), laissé(s) tel(s) quel(s) : plus de {} points par segment "
                       "ou de {} échantillons à ajuster ({})",
                       "; {} contour(s) too complex, left as they are: over {} points a segment or {} samples to fit ({})",
                       total.refused, edit::SIMPLIFY_POINTS_PER_SEGMENT, fair::MAX_FIT_SAMPLES, join_names(refused));
    return message;
}

Result redraw_command(Command& c) {
    // The default grows with the em, so that it means the same at any size: 4.5 units at 1000
    // units per em, 9.216 at 2048.
    auto tolerance = number_arg_strict(c.words, 1, lang::tr(c.english, "redraw tolérance", "redraw tolerance"),
                                       c.upm / 1000.0 * 4.5, 0, c.upm);
    if (!tolerance) return std::unexpected(tolerance.error());
    redraw::RedrawStats total;
    std::vector<std::string> skipped;
    std::size_t layers = 0;
    for (std::size_t i : target_indices(c.font, c.state.targets)) {
        auto& glyph = c.font.glyphs[i];
        const auto layer = glyph.layers.find(c.master);
        if (layer == glyph.layers.end()) continue;
        const auto stats = redraw::redraw_layer(layer->second, {}, *tolerance, c.upm);
        total.redrawn += stats.redrawn;
        total.left += stats.left;
        total.skipped += stats.skipped;
        // Points are summed over the visited layers, so the message compares the totals before and
        // after, not the figures of one glyph.
        total.points_before += stats.points_before;
        total.points_after += stats.points_after;
        if (stats.skipped) skipped.push_back(glyph.name);
        ++layers;
    }
    std::string message = say(c.english, "{} calque(s) : {} contour(s) refait(s), {} laissé(s) sans gain, {} sauté(s), {} → {} points",
                              "{} layer(s): {} contour(s) redrawn, {} left (no gain), {} skipped, {} → {} points",
                              layers, total.redrawn, total.left, total.skipped, total.points_before,
                              total.points_after);
    if (!skipped.empty()) message = fmt::format("{} ({})", message, join_names(skipped));
    return message;
}

// `skeletonize [pixels] [mode]`: the strokes of every target layer on the font as it stands,
// one brush for all of them, then every layer with strokes rewritten.
Result skeletonize_command(Command& c) {
    const model::Master* master = c.font.master(c.master);
    // With no master found, 800 and -200 stand in for the vertical extent, so the raster scale can
    // still be worked out.
    const double ascender = master ? master->ascender : 800.0;
    const double descender = master ? master->descender : -200.0;
    // A size the line gives is a decimal number above 0 ("0x10", "1_000" or "+-1" are none); a
    // mode may stand in its place.
    const bool mode_first = c.words.size() > 1 && skeletonize::mode_from_word(c.words[1]);
    const auto pixels = mode_first ? std::expected<double, Error>(skeletonize::RASTER_PIXELS)
                                   : number_arg_strict(c.words, 1, "skeletonize", skeletonize::RASTER_PIXELS, 0,
                                                       std::numeric_limits<double>::infinity());
    if (!pixels) return std::unexpected(pixels.error());
    const double scale = skeletonize::raster_scale(ascender, descender, *pixels);
    skeletonize::Mode mode = skeletonize::Mode::Editable;
    // Starts at 1 to pass the command word. The first word that names a mode wins, and other words
    // are passed over without an error, so a pixel count in front does not stop the search. With
    // no mode word, Editable stays.
    for (std::size_t i = 1; i < c.words.size(); ++i)
        if (const auto m = skeletonize::mode_from_word(c.words[i])) {
            mode = *m;
            break;
        }
    const skeletonize::SkeletonParams params = skeletonize::preset(mode);

    // These pointers lead into the layer maps of the glyphs and are used until the rewriting ends,
    // so no glyph or layer may be added or removed in between.
    std::vector<model::Layer*> layers;
    std::vector<std::string> names;
    for (std::size_t i : target_indices(c.font, c.state.targets)) {
        auto& glyph = c.font.glyphs[i];
        const auto layer = glyph.layers.find(c.master);
        if (layer == glyph.layers.end()) continue;
        layers.push_back(&layer->second);
        names.push_back(glyph.name);
    }
    // Each layer is read and then rewritten on its own index only: the result is the serial one.
    std::vector<std::vector<skeletonize::SkeletonStroke>> found(layers.size());
    threads::parallel_for(layers.size(),
                          [&](std::size_t i) { found[i] = skeletonize::layer_strokes(*layers[i], params, scale); });
    // Packs the layers that have strokes and remembers where they came from. If layers 0, 1 and 2
    // give 3, 0 and 2 strokes, jobs holds two entries and job_layer is {0, 2}.
    std::vector<std::vector<skeletonize::SkeletonStroke>> jobs;
    std::vector<std::size_t> job_layer;
    for (std::size_t i = 0; i < found.size(); ++i)
        if (!found[i].empty()) {
            jobs.push_back(std::move(found[i]));
            job_layer.push_back(i);
        }
    // Layers have only been read up to here, so this refusal leaves the drawings as they were.
    if (jobs.empty())
        return std::unexpected(refuse("rien à squelettiser (dessins vides, composites ou déjà encrés)",
                                      "nothing to skeletonise (empty drawings, composites or already inked)"));
    // The brush depends on the widths of all jobs, which is why finding strokes and rewriting
    // layers are two separate passes: the first has to finish before any layer is redrawn.
    const model::Brush brush = skeletonize::brush_from_widths(jobs);
    std::vector<std::size_t> made(jobs.size(), 0);
    // Workers write to layers here, so two jobs must never point to the same one. That relies on
    // target_indices listing a glyph once.
    threads::parallel_for(jobs.size(), [&](std::size_t j) {
        made[j] = skeletonize::apply_to_layer(*layers[job_layer[j]], jobs[j], brush, params);
    });
    std::size_t strokes = 0, rewritten = 0;
    for (auto m : made) {
        strokes += m;
        // The comparison adds 1 or 0. With made = {4, 0, 2}, strokes is 6 and rewritten is 2, and
        // the message then reports 1 layer as not skeletonised.
        rewritten += m > 0;
    }
    std::string message = say(c.english, "{} glyphe(s) squelettisé(s), {} traits, pinceau {:.0f}–{:.0f}",
                              "{} glyph(s) skeletonised, {} strokes, brush {:.0f}–{:.0f}", rewritten, strokes,
                              brush.min, brush.max);
    // A layer that came back unchanged is not counted as skeletonised, and is said.
    if (rewritten < jobs.size())
        message += say(c.english, ", {} non squelettisé(s)", ", {} not skeletonised", jobs.size() - rewritten);
    return message;
}

Result align_zones_command(Command& c) {
    // The default margin follows the em: 14 units at 1000 units per em, 28.672 at 2048.
    auto margin = number_arg(c.words, 1, lang::tr(c.english, "align-zones marge", "align-zones margin"), c.upm * 14 / 1000, 0,
                             c.upm);
    if (!margin) return std::unexpected(margin.error());
    // Measured once, before any layer moves. Measuring inside the loop would read glyphs already
    // aligned, and the zones could shift from one layer to the next.
    const auto zones = redraw::measure_zones(c.font, c.master);
    std::size_t nodes = 0;
    const auto n = each_layer(c, [&](model::Layer& l) { nodes += redraw::align_layer(l, zones, *margin); });
    return say(c.english, "{} calque(s), {} nœud(s) calé(s) sur les zones", "{} layer(s), {} node(s) aligned to the zones", n,
               nodes);
}

Result extremes_command(Command& c) {
    std::size_t layers = 0;
    for (std::size_t i : target_indices(c.font, c.state.targets)) {
        auto& glyph = c.font.glyphs[i];
        const auto layer = glyph.layers.find(c.master);
        if (layer == glyph.layers.end()) continue;
        if (c.journal) c.journal->keep(c.font, i, c.master, layer->second);
        edit::add_extremes(layer->second);
        // Counts the layers visited, whether or not add_extremes had anything to add.
        ++layers;
    }
    return say(c.english, "{} calque(s), extrêmes ajoutés", "{} layer(s), extremes added", layers);
}

Result harmonize_command(Command& c) {
    // Index of the word that holds the fidelity. "harmonize 40" reads it at 1; "harmonize handles
    // 40" reads it at 2 and turns handles on. "nodes" names the default behaviour and just moves
    // the index.
    std::size_t at = 1;
    bool handles = false;
    if (c.word(1) == "nodes") {
        at = 2;
    } else if (c.word(1) == "handles") {
        at = 2;
        handles = true;
    }
    auto fidelity = number_arg(c.words, at, lang::tr(c.english, "harmonize fidélité", "harmonize fidelity"), 0, 0, 100);
    if (!fidelity) return std::unexpected(fidelity.error());
    // Turns the percentage into a fraction held within 0 to 1: 40 gives 0.4.
    const double f = std::min(1.0, std::max(0.0, *fidelity / 100.0));
    std::size_t harmonized = 0;
    std::size_t held_back = 0;
    const auto n = each_layer(c, [&](model::Layer& l) {
        for (std::size_t k = 0; k < l.contours.size(); ++k) {
            const auto count = curvature::harmonize_contour(l.contours[k], k, ALL, handles, f);
            harmonized += count.harmonized;
            held_back += count.held_back;
        }
    });
    return say(c.english, "{} calque(s), {} nœud(s) harmonisé(s), {} retenu(s) par la fidélité",
               "{} layer(s), {} node(s) harmonized, {} held back by fidelity", n, harmonized, held_back);
}

// Builds the linear part of the matrix from the words, once, then completes it per layer with the
// shift that keeps that layer's centre in place.
Result transform_command(Command& c) {
    geom::Affine m;
    const std::string_view kind = c.word(1);
    if (kind == "scale") {
        // The lower bound of 1 percent keeps the matrix from collapsing the drawing to a point.
        auto pct = number_arg(c.words, 2, "transform scale pct", 100, 1, 10000);
        if (!pct) return std::unexpected(pct.error());
        const double s = *pct / 100.0;
        m = {s, 0, 0, s, 0, 0};
    } else if (kind == "rotate") {
        auto degrees = number_arg(c.words, 2, lang::tr(c.english, "transform rotate degrés", "transform rotate degrees"), 0,
                                  -360, 360);
        if (!degrees) return std::unexpected(degrees.error());
        const double t = *degrees * std::numbers::pi / 180.0;
        // With y pointing up, a positive angle turns counterclockwise: at 90 degrees the point (1,
        // 0) goes to (0, 1).
        m = {std::cos(t), std::sin(t), -std::sin(t), std::cos(t), 0, 0};
    } else if (kind == "slant") {
        auto degrees = number_arg_strict(c.words, 2, lang::tr(c.english, "transform slant degrés", "transform slant degrees"),
                                         0, -60, 60);
        if (!degrees) return std::unexpected(degrees.error());
        // Moves x in proportion to y, so a positive angle leans to the right: at 10 degrees a
        // point 100 units above the centre moves about 17.6. The limit of 60 degrees keeps the
        // tangent at or below about 1.73, far from its pole at 90.
        m = {1, 0, std::tan(*degrees * std::numbers::pi / 180.0), 1, 0, 0};
    } else {
        return std::unexpected(refuse("transform rotate|scale|slant valeur", "transform rotate|scale|slant value"));
    }
    const auto n = each_layer(c, [&](model::Layer& l) {
        const auto bounds = edit::selection_bounds(l, ALL);
        // Without bounds there is no centre to turn about, so the layer is left as it is.
        if (!bounds) return;
        const double cx = (bounds->x0 + bounds->x1) / 2;
        const double cy = (bounds->y0 + bounds->y1) / 2;
        // The shift is the centre minus its image under the matrix, so the centre maps to itself.
        // At 50 percent, a box from (100, 0) to (300, 700) has its centre at (200, 350) and the
        // shift is (100, 175); the corner (100, 0) goes to (150, 175).
        edit::transform(l, ALL,
                        geom::Affine{m.a, m.b, m.c, m.d, m.e + cx - (m.a * cx + m.c * cy),
                                     m.f + cy - (m.b * cx + m.d * cy)},
                        c.state.backdrop_follows);
        l.round_coordinates();
    });
    return say(c.english, "{} calque(s) transformé(s)", "{} layer(s) transformed", n);
}

Result smooth_command(Command& c) {
    const auto n = each_layer(c, [](model::Layer& l) { edit::smooth_nodes(l, ALL); });
    return say(c.english, "{} calque(s) lissé(s)", "{} layer(s) smoothed", n);
}

Result balance_command(Command& c) {
    std::size_t segments = 0;
    const auto n = each_layer(c, [&](model::Layer& l) { segments += curvature::balance(l, ALL); });
    return say(c.english, "{} calque(s), {} segment(s) équilibré(s)", "{} layer(s), {} segment(s) balanced", n, segments);
}

Result overlap_command(Command& c) {
    const auto n = each_layer(c, [](model::Layer& l) { edit::remove_overlap(l); });
    return say(c.english, "{} calque(s), chevauchements fusionnés", "{} layer(s), overlaps removed", n);
}

Result correct_command(Command& c) {
    const auto n = each_layer(c, [](model::Layer& l) { edit::correct_directions(l); });
    return say(c.english, "{} calque(s), sens corrigé", "{} layer(s), direction corrected", n);
}

Result curvetoline_command(Command& c) {
    std::size_t joins = 0;
    // curve_to_line returns a record of counts; the message uses its smoothed field alone.
    const auto n = each_layer(c, [&](model::Layer& l) { joins += curvature::curve_to_line(l, ALL).smoothed; });
    return say(c.english, "{} calque(s), {} jonction(s) droite → courbe adoucie(s)", "{} layer(s), {} line → curve join(s) smoothed", n,
               joins);
}

}  // namespace quillery::batch::detail
