// The ten path filters on a layer, the filter dialog's live preview and its Apply.
//
// While a preview is shown the font holds a filtered layer that no undo step knows and
// `modified` does not count. The unfiltered layer is kept aside under the document id,
// the glyph name and the layer id, and put back before anything saves, copies or
// replaces the font for good.
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "app/lang/lang.h"
#include "app/plantage/plantage.h"
#include "app/session/font_edit.h"
#include "app/session/session.h"
#include "app/ui/filters/host.h"
#include "core/edit/edit.h"
#include "core/geom/geom.h"
#include "core/redraw/redraw.h"
#include "core/scan/scan.h"

namespace quillery::ui::filters {

namespace {

using Selection = std::set<std::pair<std::size_t, std::size_t>>;

// Into [lo, hi]; NaN gives lo.
double limited(double v, double lo, double hi) {
    // Written as a negated comparison because every comparison with NaN is false: `v < lo` would
    // let a NaN through.
    if (!(v >= lo)) return lo;
    return v > hi ? hi : v;
}

// The top of the layer's own outline; none when it draws nothing.
std::optional<double> outline_top(const model::Layer& layer) {
    // An inverted box counts as nothing drawn. A flat one, with equal edges, still has a top.
    const geom::Rect box = geom::bbox(layer.outline());
    if (box.x0 > box.x1 || box.y0 > box.y1) return std::nullopt;
    return box.y1;
}

edit::OffsetMode core_mode(OffsetMode mode) {
    switch (mode) {
        case OffsetMode::Expand: return edit::OffsetMode::Outward;
        case OffsetMode::Contract: return edit::OffsetMode::Inward;
        case OffsetMode::Stroke: break;
    }
    // `Stroke`, and any value outside the enum, ends here.
    return edit::OffsetMode::Stroke;
}

std::string glyph_count(bool english, std::size_t n) {
    // The two languages differ at zero: English takes the plural ("0 glyphs changed"), French the
    // singular ("0 glyphe modifié"). The no-break space keeps the number on the line of its noun.
    if (english) return fmt::format("{}\u00a0{}", n, n == 1 ? "glyph changed" : "glyphs changed");
    return fmt::format("{}\u00a0{}", n, n < 2 ? "glyphe modifié" : "glyphes modifiés");
}

std::string titled(bool english, FilterKind kind, std::string_view text) {
    return fmt::format("{}{} {}", kind_title(english, kind), lang::colon(english), text);
}

// The placed image of the layer traced; the outlines replace the layer's or follow them.
void trace_background(const Params& p, model::Layer& layer) {
    // Without an image the layer keeps its contours, even when `replace` is set.
    if (!layer.image) return;
    scan::VecParams v;
    v.engine = p.v_engine == VectorEngine::Classic ? scan::VecEngine::Classic : scan::VecEngine::Precise;
    v.close = p.v_close;
    v.speckle = p.v_speckle;
    v.smooth = p.v_smooth;
    v.corner = p.v_corner;
    std::optional<std::uint8_t> threshold;
    // The value is limited before the cast, since converting a double that does not fit in a byte
    // is undefined: 300 gives 255, 127.9 gives 127, and 0.5 sets no threshold.
    if (p.threshold >= 1) threshold = static_cast<std::uint8_t>(limited(p.threshold, 0, 255));
    std::vector<model::Contour> traced = scan::trace_placed_image(*layer.image, threshold, p.invert, v);
    if (p.replace) layer.contours.clear();
    for (model::Contour& c : traced) layer.contours.push_back(std::move(c));
}

}  // namespace


void apply_filter(FilterKind kind, const Params& p, model::Layer& layer, const std::optional<Selection>& selection,
                  double upm, bool backdrop_follows) {
    const Selection sel = selection.value_or(Selection{});
    std::set<std::size_t> contours;
    // The filters that work on whole contours get every contour with at least one selected node:
    // nodes (0, 2), (0, 5) and (3, 1) give contours 0 and 3.
    for (const auto& [contour, node] : sel) contours.insert(contour);
    switch (kind) {
        case FilterKind::Offset: {
            // Measured before the offset, which changes the layer in place.
            const auto old_top = outline_top(layer);
            edit::offset(layer, contours, core_mode(p.mode), p.round_joins, p.dx, p.dy);
            if (p.mode == OffsetMode::Stroke || !p.keep_height) return;
            const auto new_top = outline_top(layer);
            // The tops are divided below, so both must exist and lie above 1 unit; a zero or
            // negative top would give an endless or mirroring scale. The offset itself stays in
            // the layer.
            if (!old_top || !new_top || !(*old_top > 1.0) || !(*new_top > 1.0)) return;
            // Scales the height only, from the baseline: a top that went from 700 to 710 is
            // multiplied by 700/710, about 0.986, and comes back to 700.
            layer.transform_all(model::Affine::scale(1.0, *old_top / *new_top), backdrop_follows);
            layer.round_coordinates();
            return;
        }
        // The default of 57 percent is passed as 0.57; the limits keep the factor between 0.01 and
        // 2, and a NaN gives 0.01.
        case FilterKind::FitCurve: edit::fit_curves(layer, sel, limited(p.pct / 100.0, 0.01, 2.0)); return;
        case FilterKind::Simplify: edit::simplify_with(layer, contours, p.keep_curves, p.tolerance); return;
        case FilterKind::Redraw:
            // The tolerance is set in thousandths of the em.
            redraw::redraw_layer(layer, contours, p.redraw_tolerance * upm / 1000.0, upm);
            return;
        case FilterKind::BgVectorize: trace_background(p, layer); return;
        case FilterKind::Transform: {
            const auto bounds = edit::selection_bounds(layer, sel);
            if (!bounds || bounds->x0 > bounds->x1 || bounds->y0 > bounds->y1) return;
            // The centre of the bounds is the fixed point of the transform: a box from x 100 to
            // 500 turns and scales around x 300.
            const double cx = (bounds->x0 + bounds->x1) / 2.0;
            const double cy = (bounds->y0 + bounds->y1) / 2.0;
            const double deg = std::numbers::pi / 180.0;
            const model::Affine skew{1.0, 0.0, std::tan(p.slant * deg), 1.0, 0.0, 0.0};
            // The product applies from right to left: scale, then slant, then rotation. These do
            // not commute, so another order would give another shape for the same parameters.
            const model::Affine m = model::Affine::rotate(p.angle * deg) * skew *
                                    model::Affine::scale(p.sx / 100.0, p.sy / 100.0);
            // Moves the centre to the origin, applies `m`, then moves it back; without the two
            // translations the drawing would also drift away from its place.
            const model::Affine about = model::Affine::translate(cx, cy) * m * model::Affine::translate(-cx, -cy);
            if (p.copies > 0) {
                std::set<std::size_t> chosen = contours;
                // Copies are made of whole contours, and no selection means all of them. The
                // branch without copies hands over the node selection itself.
                if (chosen.empty())
                    for (std::size_t i = 0; i < layer.contours.size(); ++i) chosen.insert(i);
                // The count is capped before the narrowing cast, which would otherwise wrap: with
                // a 32-bit `unsigned`, 4294967296 copies would become 0.
                edit::transform_copies(layer, chosen, about,
                                       static_cast<unsigned>(std::min<std::uint64_t>(p.copies, UINT_MAX)));
            } else {
                edit::transform(layer, sel, about, backdrop_follows);
                layer.round_nodes();
            }
            return;
        }
        case FilterKind::Interpolate: edit::interpolate_with_background(layer, p.t / 100.0); return;
        case FilterKind::Warp:
            // The style is converted by number, so `WarpKind` and `edit::WarpStyle` must keep the
            // same order. The remainder brings a byte outside the enum back into 0 to 4, for
            // instance 7 to 2.
            edit::warp(layer, sel, static_cast<edit::WarpStyle>(static_cast<std::uint8_t>(p.warp_kind) % 5),
                       p.warp_amount / 100.0);
            return;
        case FilterKind::Envelope: edit::envelope(layer, sel, p.env); return;
        case FilterKind::RoundCorners:
        case FilterKind::None: break;
    }
    // Every other case returns inside the switch, so only `RoundCorners`, `None` and values
    // outside the enum get here.
    edit::round_corners(layer, sel, p.radius);
}

void cancel_preview(const Host& host) {
    // Emptied even when no preview is held, because `filter_step` also stores a key for a glyph it
    // chose not to preview.
    host.preview_key.clear();
    if (!host.preview) return;
    FilterPreview saved = std::move(*host.preview);
    // The preview is taken out of the host before the lookups, so each early return below leaves
    // none behind and a second call finds nothing to restore.
    host.preview.reset();
    app::Document* d = host.session.document_with_id(saved.document);
    if (!d) return;
    // The glyph and the layer are searched again by name and id, since either may have gone since
    // the preview began; then the kept layer is simply dropped.
    if (model::Glyph* glyph = d->font.glyph(saved.glyph)) {
        if (auto it = glyph->layers.find(saved.layer_id); it != glyph->layers.end()) it->second = std::move(saved.layer);
    }
    // The selection and the revision are touched only if the previewed document is the current
    // one. Its layer and its modified flag are restored in both cases.
    if (d == &host.session.doc()) {
        d->edit_view.selected_nodes = std::move(saved.selection);
        ++host.session.revision;
    }
    d->modified = saved.modified;
}

void open_filter(const Host& host, FilterKind kind) {
    // Comes before the new kind is set, so the next `filter_step` starts from the unfiltered
    // drawing and not from the result of the previous filter.
    cancel_preview(host);
    host.dialog.kind = kind;
    host.preview_key.clear();
}

void filter_step(const Host& host, std::optional<bool> answer) {
    app::Session& session = host.session;
    if (host.dialog.kind == FilterKind::None) return;
    if (answer) {
        if (*answer) {
            // `apply_pending_filter` reads the kind from the dialog, so the dialog is set to
            // `None` only afterwards.
            apply_pending_filter(host);
        } else {
            cancel_preview(host);
        }
        host.dialog.kind = FilterKind::None;
        host.preview_key.clear();
        return;
    }
    app::Document& d = session.doc();
    const auto glyph = session.open_glyph();
    // Off, another view, or nothing to show: the drawing is the unfiltered one.
    if (!host.dialog.live_preview || d.view != app::View::Edit || !glyph) {
        // With neither a preview nor a key there is nothing to undo, and the call is spared on
        // every idle frame.
        if (host.preview || !host.preview_key.empty()) cancel_preview(host);
        return;
    }
    const std::string layer_id = session.edit_layer_id();
    const std::string& name = d.font.glyphs[*glyph].name;
    std::string key = preview_key(host.dialog.kind, host.dialog.params, name, layer_id);
    // An equal key means that the picture shown is current, or that this state was already passed
    // over below. Frames without a change therefore cost one key and no filtering.
    if (key == host.preview_key) return;
    if (host.preview && (host.preview->document != d.backup_id || host.preview->glyph != name || host.preview->layer_id != layer_id)) {
        // Another glyph: it gets its preview at the next change of a parameter.
        cancel_preview(host);
        // Stored after `cancel_preview`, which empties the key. It makes the following frames
        // return early until a parameter, the glyph or the layer changes.
        host.preview_key = std::move(key);
        return;
    }
    model::Glyph& g = d.font.glyphs[*glyph];
    auto it = g.layers.find(layer_id);
    if (it == g.layers.end()) {
        // Remembered although nothing was computed, so that the missing layer is not looked up
        // again until the key changes.
        host.preview_key = std::move(key);
        return;
    }
    if (!host.preview) {
        // Taken once, before the first filtered layer goes into the font. Later changes of a
        // parameter keep this copy, with the selection and the modified flag of that moment.
        host.preview = FilterPreview{it->second, d.backup_id, name, layer_id, d.edit_view.selected_nodes, d.modified};
    }
    // Each preview starts from the kept layer, so results do not pile up: a radius moved from 20
    // to 30 rounds the original by 30, not the drawing already rounded by 20.
    model::Layer filtered = host.preview->layer;
    const double upm = d.font.info.upm == 0 ? 1.0 : static_cast<double>(d.font.info.upm);
    apply_filter(host.dialog.kind, host.dialog.params, filtered, host.preview->selection, upm,
                 session.settings.backdrop_follows);
    it->second = std::move(filtered);
    ++session.revision;
    host.preview_key = std::move(key);
}

void apply_pending_filter(const Host& host) {
    app::Session& session = host.session;
    const FilterKind kind = host.dialog.kind;
    const Params params = host.dialog.params;
    // The unfiltered layer goes back first; otherwise the filter would run a second time on its
    // own preview, and the command would start from a drawing that no undo step knows. The
    // selection is copied beforehand because `cancel_preview` moves the kept one away.
    if (host.preview) {
        Selection before = host.preview->selection;
        cancel_preview(host);
        session.doc().edit_view.selected_nodes = std::move(before);
    }
    const std::vector<std::size_t> chosen = session.targets();
    if (chosen.empty()) {
        session.status = lang::tr(session.english, "Aucun glyphe choisi.", "No glyph selected.");
        return;
    }
    app::Document& d = session.doc();
    const std::string layer_id = session.edit_layer_id();
    const double upm = d.font.info.upm == 0 ? 1.0 : static_cast<double>(d.font.info.upm);
    // Only the glyph shown in the editor gets the node selection.
    std::optional<std::size_t> selected_glyph;
    if (d.view == app::View::Edit) selected_glyph = session.open_glyph();
    // A copy, since the selection in the view is cleared at the end while a background task may
    // still need it.
    const Selection selection = d.edit_view.selected_nodes;
    const bool follows = session.settings.backdrop_follows;
    // The task words its outcome in the language it was started in.
    const bool english = session.english;
    const std::string title(kind_title(english, kind));
    plantage::set_last_action(title);

    // 149 targets are filtered at once in the session; 150 go to the task.
    if (chosen.size() >= filter_task_threshold) {
        // Everything is captured by value because the task can outlive this call. It works on the
        // `font` it is given, never on the open document.
        session.start_task(title, [=](model::Font font, progress::Progress& progress) -> std::expected<app::AutomationResult, std::string> {
            std::size_t changed = 0;
            progress.total.store(chosen.size());
            for (std::size_t n = 0; n < chosen.size(); ++n) {
                // Checked before each glyph. Leaving with an error hands back no font, so the
                // glyphs already filtered are dropped with it.
                if (progress.cancelled()) return std::unexpected(std::string("annulé"));
                const std::size_t g = chosen[n];
                if (g < font.glyphs.size()) {
                    auto it = font.glyphs[g].layers.find(layer_id);
                    if (it != font.glyphs[g].layers.end()) {
                        model::Layer copy = it->second;
                        apply_filter(kind, params, copy,
                                     selected_glyph == g ? std::optional<Selection>(selection) : std::nullopt, upm,
                                     follows);
                        // Only layers that really differ are written back and counted, so the
                        // message tells the glyphs changed, not the glyphs chosen.
                        if (!(copy == it->second)) {
                            it->second = std::move(copy);
                            ++changed;
                        }
                    }
                }
                // Also counts targets that were skipped or left unchanged, so that the progress
                // reaches its total.
                progress.step();
            }
            app::AutomationResult result{std::move(font), false, titled(english, kind, glyph_count(english, changed)),
                                         changed == 0};
            return result;
        });
        // The selection holds contour and node numbers of the outline before the filter; once
        // nodes are added or removed they could point at others.
        d.edit_view.clear_selection();
        return;
    }

    std::size_t changed = 0;
    // Shared by both commands below: filters the layer in place and compares it with a copy from
    // before to keep `changed`.
    auto filter_one = [&](std::size_t g, model::Layer& layer) {
        const model::Layer before = layer;
        apply_filter(kind, params, layer, selected_glyph == g ? std::optional<Selection>(selection) : std::nullopt, upm,
                     follows);
        if (!(before == layer)) ++changed;
    };
    if (chosen.size() == 1) {
        const std::size_t g = chosen.front();
        session.run_glyph_command(
            g,
            [&](model::Layer& layer) -> std::expected<std::string, std::string> {
                filter_one(g, layer);
                return titled(english, kind, glyph_count(english, changed));
            },
            title);
    } else {
        // All targets go through a single font command rather than one glyph command each, which
        // keeps them together as one step.
        session.run_font_command([&](app::FontEdit& edit) -> std::expected<std::string, std::string> {
            for (std::size_t g : chosen)
                if (model::Layer* layer = edit.layer(g, layer_id)) filter_one(g, *layer);
            return titled(english, kind, glyph_count(english, changed));
        });
    }
    d.edit_view.clear_selection();
}

void filter_command(const Host& host, const std::vector<std::string>& words) {
    if (words.empty()) return;
    const auto kind = script_kind(words[0]);
    // An unknown word ends here, with the open dialog and its preview untouched.
    if (!kind) return;
    if (words.size() > 1) {
        // A number that does not read, or is not finite, leaves the parameter as it was.
        std::string_view text = words[1];
        // `std::from_chars` accepts a minus sign but no plus sign, so "+12" is read as "12".
        if (text.starts_with('+')) text.remove_prefix(1);
        double value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole word must be a number: "12px" stops before its end and is ignored. "inf" does
        // parse, and is then refused by `set_script_value`.
        if (!text.empty() && ec == std::errc() && end == text.data() + text.size())
            (void)set_script_value(host.dialog.params, *kind, value);
    }
    // The dialog opens even when the number was missing or refused, then with the parameter as it
    // stood.
    open_filter(host, *kind);
}

void filter_dialog(const Host& host) {
    if (host.dialog.kind == FilterKind::None) return;
    // The window is drawn before `filter_step` runs, so a slider moved in this frame is already in
    // the parameters when the key is built.
    filter_step(host, dialog_window({.palette = &host.session.palette, .english = host.session.english}, host.dialog));
}

}  // namespace quillery::ui::filters
