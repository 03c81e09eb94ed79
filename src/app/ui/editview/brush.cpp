// The Brush tool: the pressure and nib angle of each sample of a stroke, the end of a stroke
// (a skeleton of the inked layer or an outline laid into the layer), the row of brush fields
// and the tool's options strip.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include <fmt/format.h>
#include <imgui.h>

#include "app/tablet/tablet.h"
#include "app/lang/lang.h"
#include "app/settings/settings.h"
#include "app/theme/theme.h"
#include "app/ui/common/brush_fields.h"
#include "app/ui/common/common.h"
#include "app/ui/editview/brush.h"
#include "app/ui/editview/editview.h"
#include "app/ui/editview/internal.h"
#include "core/brush/brush.h"
#include "core/edit/edit.h"
#include "core/model/font.h"

namespace quillery::ui::editview {

using detail::edit_layer;
using detail::edited_layer;

namespace {

// A tablet reading at most 300 ms old.
bool fresh(const app::TabletState& state, std::chrono::steady_clock::time_point now) {
    if (!state.last_event_ms) return false;
    // Both times count from the same origin in unsigned milliseconds, so a reading stamped later
    // than `now` must count as age 0; the plain subtraction would wrap to a huge age and drop the
    // reading.
    const std::uint64_t t = app::tablet_ms_since_origin(now);
    const std::uint64_t age = t > *state.last_event_ms ? t - *state.last_event_ms : 0;
    return age <= 300;
}

// A whole number as shown: never "-0".
double whole(double v) {
    const double r = std::round(v);
    // A value such as -0.3 rounds to -0.0, which compares equal to 0.0, so the positive zero is
    // returned and the text reads "0".
    return r == 0.0 ? 0.0 : r;
}

// Folds an angle into the half turn from 0 to 180, since a nib edge turned by 180 degrees lies on
// the same line. `fmod` keeps the sign of its input, hence the added 180: 190 gives 10, and -30
// gives 150.
double half_turn(double degrees) {
    double a = std::fmod(degrees, 180.0);
    if (a < 0.0) a += 180.0;
    return a;
}

// Whether two brushes draw alike: every field but the name.
bool same_drawing(const brush::Brush& a, const brush::Brush& b) {
    // The comparison is exact, with no tolerance. A field added to the brush that alters its
    // strokes belongs in this list, or a stroke drawn with a different value would silently take
    // the layer's brush in finish_brush_stroke.
    return a.nib == b.nib && a.min == b.min && a.max == b.max && a.gamma == b.gamma && a.taper == b.taper &&
           a.angle == b.angle && a.edge == b.edge && a.smoothing == b.smoothing && a.melt == b.melt &&
           a.soft_pressure == b.soft_pressure;
}

}  // namespace

// Runs in three steps: update the remembered touch force, update the speed pressure, then let the
// setting choose between them. The first two run whatever the setting is, so switching it finds
// current values. Each call moves the smoothing and the last pointer on by one frame.
double stroke_pressure(EditView& view, const settings::Settings& settings, const std::vector<TouchSample>& touches,
                       std::optional<ImVec2> pointer, double frame_seconds, std::chrono::steady_clock::time_point now) {
    // Touches are taken in order and the last one decides. A start or move that carries no force
    // clears the remembered one just as an end or a cancel does, which opens the way to the tablet
    // reading.
    for (const TouchSample& t : touches) {
        if (t.phase == TouchSample::Phase::Start || t.phase == TouchSample::Phase::Move) view.touch_force = t.force;
        else view.touch_force.reset();
    }
    std::optional<double> device;
    if (view.touch_force) device = *view.touch_force;
    else if (const app::TabletState state = app::tablet_state(); fresh(state, now)) device = state.pressure;

    // Speed needs two positions, so a frame without a pointer leaves the speed pressure as it was,
    // and the first frame after it only records the position.
    if (view.last_pointer && pointer) {
        const double d = std::hypot(pointer->x - view.last_pointer->x, pointer->y - view.last_pointer->y);
        // A fast pointer means a light stroke. Moving 8 pixels in 0.01 s is 800 pixels per second,
        // so the target is 1 - 800/1600 = 0.5. The floor of one millisecond keeps a zero frame
        // time from dividing by zero.
        double target = 1.0 - d / std::max(frame_seconds, 0.001) / 1600.0;
        target = std::clamp(target, 0.12, 1.0);
        // Only 30% of the gap is closed per call, which evens out jumps between frames: from 1.0
        // towards a target of 0.5 the pressure goes to 0.85, then 0.745.
        view.speed_pressure += (target - view.speed_pressure) * 0.3;
    }
    view.last_pointer = pointer;

    double p = 1.0;
    switch (settings.pressure) {
        case settings::Pressure::Speed:
            p = view.speed_pressure;
            view.pressure_source = PressureSource::Speed;
            break;
        case settings::Pressure::Fixed:
            p = 1.0;
            view.pressure_source = PressureSource::Full;
            break;
        case settings::Pressure::Auto:
            if (device) {
                p = *device;
                view.pressure_source = PressureSource::Tablet;
            } else {
                p = view.speed_pressure;
                view.pressure_source = PressureSource::Speed;
            }
            break;
    }
    // `clamp` lets NaN through, so a non-finite device value is turned into full pressure first.
    if (!std::isfinite(p)) p = 1.0;
    return std::clamp(p, 0.0, 1.0);
}

std::string_view pressure_source_name(bool english, PressureSource source) {
    switch (source) {
        case PressureSource::None: break;
        case PressureSource::Speed: return lang::tr(english, "vitesse", "speed");
        case PressureSource::Full: return lang::tr(english, "pleine", "full");
        case PressureSource::Tablet: return lang::tr(english, "tablette", "tablet");
    }
    return {};
}

// Must be called before the new sample joins `stroke_samples`: an empty list marks the first
// sample of a stroke, which never takes over the angle left by the stroke before it.
std::optional<double> sample_nib_angle(EditView& view, const settings::Settings& settings,
                                       std::chrono::steady_clock::time_point now) {
    const brush::Brush& b = settings.brush;
    if (b.nib != brush::Nib::Broad || settings.nib_source == settings::NibSource::Fixed) return std::nullopt;
    const app::TabletState state = app::tablet_state();
    const bool started = !view.stroke_samples.empty();
    std::optional<double> angle;
    if (fresh(state, now) && settings.nib_source == settings::NibSource::Tilt) {
        angle = app::tilt_angle(state.tilt_x, state.tilt_y, b.angle);
        // An upright pen has no lean direction. In the middle of a stroke the last angle holds so
        // that the edge doesn't jump; on the first sample the result stays empty and the brush's
        // own angle applies.
        if (!angle && started) angle = view.nib_angle;
    } else if (fresh(state, now)) {
        angle = half_turn(b.angle - static_cast<double>(state.rotation));
    } else if (started) {
        // The reading went stale in the middle of a stroke, so the angle is held here as well,
        // whether it came from tilt or from rotation.
        angle = view.nib_angle;
    }
    // Stored even when empty, so that later samples of this stroke hold what this one used and not
    // an older angle.
    view.nib_angle = angle;
    return angle;
}

void finish_brush_stroke(EditView& view, const CanvasContext& ctx, std::size_t glyph, float zoom) {
    // The samples leave the view before any early return, so a stroke that is given up can't leak
    // its points into the next one.
    std::vector<BrushSample> samples = std::exchange(view.stroke_samples, {});
    if (samples.empty() || ctx.host == nullptr || ctx.settings == nullptr) return;
    // An unusable zoom counts as 1, which keeps the division for the snapping distance below
    // valid.
    const double z = std::isfinite(zoom) && zoom > 0.f ? static_cast<double>(zoom) : 1.0;
    if (const model::Layer* layer = edited_layer(ctx, glyph)) {
        // Two indices that can match no contour or node, so that nothing in the layer is left out
        // as a snapping target; the stroke isn't part of the layer yet.
        constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
        for (BrushSample* s : {&samples.front(), &samples.back()}) {
            // The reach is 8 pixels on screen, turned into font units: at zoom 0.5 that is 16
            // units, at zoom 2 it is 4. Only the first and last sample move; those between keep
            // their place.
            if (auto end = edit::snap_end(*layer, none, none, {s->x, s->y}, 8.0 / z)) {
                s->x = end->x;
                s->y = end->y;
            }
        }
    }
    // The extent is measured after snapping, so it is the final stroke that gets tested.
    double x0 = samples.front().x, x1 = x0, y0 = samples.front().y, y1 = y0;
    for (const BrushSample& s : samples) {
        x0 = std::min(x0, s.x);
        x1 = std::max(x1, s.x);
        y0 = std::min(y0, s.y);
        y1 = std::max(y1, s.y);
    }
    // The diagonal of the samples' bounding box must reach half a font unit. Written as a negated
    // `>=` so that a NaN extent is refused too. Returning before edit_layer is what keeps a mere
    // click out of the undo history.
    if (!(std::hypot(x1 - x0, y1 - y0) >= 0.5)) return;

    // The brush and the merge flag are copied before the edit starts, so the callback works with
    // the values the stroke ended with.
    const brush::Brush b = ctx.settings->brush;
    const bool merge = ctx.settings->brush_merge;
    std::vector<brush::StrokeSample> points;
    points.reserve(samples.size());
    for (const BrushSample& s : samples) points.push_back(brush::StrokeSample{s.angle, s.x, s.y, s.pressure});
    const bool changed = edit_layer(ctx, glyph, lang::tr(ctx.english, "Pinceau", "Brush"), [&](model::Layer& l) {
        if (ctx.settings->brush_skeleton) {
            std::optional<model::Contour> stroke = brush::skeleton(b, points);
            // Without a skeleton the callback leaves the layer untouched.
            if (!stroke) return;
            // The first skeleton stroke on a layer without ink gives the layer its brush. A later
            // stroke carries its own brush only if that draws differently; otherwise it stays
            // without one and follows the layer's brush when that is changed.
            if (!l.ink) l.ink = b;
            else if (!same_drawing(*l.ink, b)) stroke->ink = b;
            l.contours.push_back(std::move(*stroke));
        } else {
            brush::add_stroke(l, b, points, merge);
        }
    });
    // Selected nodes are kept as contour and node indices, which may point elsewhere once the
    // stroke has changed the contours.
    if (changed) view.selected_nodes.clear();
}

double preview_smoothing_radius(const brush::Brush& b) {
    // A non-finite smoothing counts as none, and the rest is held to 0..1.
    const double f = std::clamp(std::isfinite(b.smoothing) ? b.smoothing : 0.0, 0.0, 1.0);
    if (!(f > 0.0)) return 0.0;
    // The radius grows with the wider end of the brush: smoothing 0.5 on a brush from 20 to 80
    // gives 0.5 * 0.6 * 80 = 24. Any smoothing above zero gives at least 4 units.
    return std::max(f * 0.6 * std::max(b.min, b.max), 4.0);
}

double stroke_width_at(const brush::Brush& b, double pressure) {
    double p = std::isfinite(pressure) ? pressure : 1.0;
    p = std::clamp(p, 0.0, 1.0);
    // Gamma bends the way from `min` to `max`: with 20, 100 and gamma 2, pressure 0.5 gives 20 +
    // 0.25 * 80 = 40. Gamma is kept at 0.1 or more and the width at 1 unit or more. `min` may
    // exceed `max`; the stroke then thins under pressure.
    return std::max(b.min + std::pow(p, std::max(b.gamma, 0.1)) * (b.max - b.min), 1.0);
}

BrushPanelResult brush_params_panel(bool english, const theme::Palette& p, brush::Brush& b, bool with_smoothing) {
    const common::BrushFieldsResult r = common::brush_fields(english, p, b, with_smoothing);
    return {r.changed, r.started};
}

std::string pen_readout(bool english, const settings::Settings& settings, std::chrono::steady_clock::time_point now) {
    const app::TabletState s = app::tablet_state();
    if (!fresh(s, now)) {
        // Two cases look alike here: a device that has never sent tilt or rotation, and a pen that
        // did but has now been silent for over 300 ms.
        if (!s.tilt_seen && !s.rotation_seen) return lang::tr(english, "aucune inclinaison reçue", "no tilt received");
        return lang::tr(english, "stylet hors de la tablette", "pen away from the tablet");
    }
    const double x = s.tilt_x, y = s.tilt_y;
    // The length of the tilt vector, capped at 1, stands for up to 60 degrees: x 0.3 and y 0.4
    // give 0.5, shown as 30°.
    const double magnitude = whole(std::min(std::hypot(x, y), 1.0) * 60.0);
    // y is negated so that angles run counterclockwise with y up, as in font units: 0 is right and
    // 90 is up. A tilt of x 0, y 0.5 gives -90, which the next line turns into 270.
    double direction = std::atan2(-y, x) * 180.0 / std::numbers::pi;
    if (direction < 0.0) direction += 360.0;
    direction = whole(direction);
    const std::string rotation = s.rotation_seen ? fmt::format("{:.0f}°", whole(s.rotation)) : "\u2014";
    const brush::Brush& b = settings.brush;
    // Stays empty, and is shown as a dash, when the chosen source has no angle to give: an upright
    // pen for tilt, or a pen that has sent no rotation. Unlike sample_nib_angle, the readout holds
    // no earlier angle.
    std::optional<double> nib;
    switch (settings.nib_source) {
        case settings::NibSource::Fixed: nib = b.angle; break;
        case settings::NibSource::Tilt: nib = app::tilt_angle(s.tilt_x, s.tilt_y, b.angle); break;
        case settings::NibSource::Rotation:
            if (s.rotation_seen) nib = half_turn(b.angle - static_cast<double>(s.rotation));
            break;
    }
    const std::string nib_text = nib ? fmt::format("{:.0f}°", whole(*nib)) : "\u2014";
    return fmt::format("{} {:.0f}° {} {:.0f}° · rot. {} · {} {}", lang::tr(english, "incl.", "tilt"), magnitude,
                       lang::tr(english, "vers", "toward"), direction, rotation, lang::tr(english, "tranche", "nib"), nib_text);
}

namespace {

// One pointer per thread, null while nothing is lent. It points into a living LentBrushServices
// and owns nothing.
thread_local const BrushServices* lent_services = nullptr;

}  // namespace

// `previous_` takes the outer lending before the body replaces it, so lendings can nest. The
// pointer aims at this object's own member, which is why copying is deleted.
LentBrushServices::LentBrushServices(BrushServices services)
    : services_(std::move(services)), previous_(lent_services) {
    lent_services = &services_;
}

// Puts back the outer lending, or null. This holds only if lendings end in the reverse order of
// their start, as local objects do.
LentBrushServices::~LentBrushServices() { lent_services = previous_; }

const BrushServices* brush_services() { return lent_services; }

geom::BezPath display_outline(const CanvasContext& ctx, std::size_t glyph, const model::Layer& layer) {
    if (const BrushServices* lent = brush_services(); lent != nullptr && lent->display_layer) {
        // `shown` shares ownership of the layer, so it stays alive while its contours are read. A
        // null result falls through to the layer's own outline, in which inked strokes aren't
        // expanded.
        if (const auto shown = lent->display_layer(glyph, ctx.layer_id)) {
            geom::BezPath path;
            for (const model::Contour& c : shown->contours) c.append_to(path);
            return path;
        }
    }
    return layer.outline();
}

namespace detail {

namespace {

// A combo box of the strip: "Label: value" closed, one row per name.
std::optional<std::size_t> strip_combo(bool english, const char* id, float width, std::string_view label, std::string_view value,
                                       const std::vector<std::string>& rows, std::size_t current) {
    // French typography puts a space before the colon, English doesn't.
    const std::string closed = fmt::format("{}{} {}", label, lang::tr(english, " :", ":"), value);
    std::optional<std::size_t> picked;
    // At least `width`, and wide enough for its closed text beside the arrow.
    const ImGuiStyle& style = ImGui::GetStyle();
    // The arrow button of a combo is a square of the frame's height, so that much is added to the
    // text and its padding on both sides.
    const float needed = ImGui::CalcTextSize(closed.c_str()).x + 2.f * style.FramePadding.x + ImGui::GetFrameHeight();
    ImGui::SetNextItemWidth(std::max(width, std::ceil(needed)));
    if (ImGui::BeginCombo(id, closed.c_str())) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // The index as ID keeps two rows of the same name apart. `current` may equal the
            // number of rows, in which case no row is marked.
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::Selectable(rows[i].c_str(), i == current)) picked = i;
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    common::record_last_item(common::Role::Button, label, true, false, true);
    return picked;
}

}  // namespace

void brush_tool_options(EditView& view, const CanvasContext& ctx) {
    if (ctx.host == nullptr) return;
    const theme::Palette& p = *ctx.palette;
    settings::Settings& s = ctx.host->settings();
    auto divider = [&] {
        ImGui::SameLine();
        common::divider(p);
        ImGui::SameLine();
    };
    const std::vector<brush::Brush> presets = brush::Brush::presets();
    std::vector<std::string> names;
    for (const brush::Brush& b : presets) names.push_back(b.name);
    // A stored index past the end falls back to the last preset. This relies on the preset list
    // not being empty.
    const std::size_t shown = std::min<std::size_t>(s.brush_preset, presets.size() - 1);
    if (auto i = strip_combo(ctx.english, "##brush-preset", 130.f, lang::tr(ctx.english, "Pinceau", "Brush"), names[shown],
                             names, shown)) {
        // Picking a preset replaces the whole brush, including values changed by hand. Editing a
        // field below leaves `brush_preset` alone, so the combo goes on naming the preset the
        // brush started from.
        s.brush = presets[*i];
        s.brush_preset = *i;
    }
    ImGui::SameLine();
    // The fields work on a copy taken after the preset was applied, so they show a fresh pick in
    // the same frame, and the setting is written only when a field has changed.
    brush::Brush edited = s.brush;
    if (brush_params_panel(ctx.english, p, edited, true).changed) s.brush = edited;

    divider();
    common::row_tinted_label(p, lang::tr(ctx.english, "Pression", "Pressure"));
    ImGui::SameLine();
    // The rows must follow the order of the enum's values, because the setting is cast to a row
    // index and the picked row is cast back.
    const std::vector<std::string> sources = {"auto", lang::tr(ctx.english, "vitesse", "speed"),
                                              lang::tr(ctx.english, "fixe", "fixed")};
    const auto current = static_cast<std::size_t>(s.pressure);
    if (auto i = strip_combo(ctx.english, "##brush-pressure", 90.f, lang::tr(ctx.english, "Pression", "Pressure"), sources[current], sources, current)) {
        s.pressure = static_cast<settings::Pressure>(*i);
    }
    if (view.pressure_source != PressureSource::None) {
        ImGui::SameLine();
        common::mono_label(p, pressure_source_name(ctx.english, view.pressure_source));
    }
    if (s.brush.nib == brush::Nib::Broad) {
        divider();
        common::row_tinted_label(p, "Angle");
        ImGui::SameLine();
        const std::vector<std::string> nibs = {lang::tr(ctx.english, "fixe", "fixed"), lang::tr(ctx.english, "inclinaison", "tilt"),
                                               "rotation"};
        // Same rule as for the pressure rows: the order of `nibs` has to match the enum behind
        // `nib_source`.
        const auto nib = static_cast<std::size_t>(s.nib_source);
        if (auto i = strip_combo(ctx.english, "##brush-nib-source", 100.f, lang::tr(ctx.english, "Angle de la plume", "Nib angle"), nibs[nib], nibs, nib)) {
            s.nib_source = static_cast<settings::NibSource>(*i);
        }
        if (ImGui::IsItemHovered()) {
            ImGui::SetTooltip("%s", lang::tr(ctx.english,
                "Fixe\u00a0: l’angle réglé du pinceau. Inclinaison\u00a0: la tranche suit la direction vers laquelle le stylet "
                "penche, comme une vraie plume\u00a0; l’angle réglé est celui d’une main droite qui penche le stylet vers le "
                "bas à droite. Rotation\u00a0: la tranche tourne avec le corps du stylet (Art Pen). Stylet presque droit\u00a0: "
                "l’angle précédent est gardé.",
                "Fixed: the brush’s set angle. Tilt: the nib edge follows the direction the pen leans, like a real pen; the "
                "set angle is that of a right hand leaning the pen down and to the right. Rotation: the edge turns with the "
                "pen barrel (Art Pen). Pen almost upright: the previous angle is kept."));
        }
        ImGui::SameLine();
        common::mono_label(p, pen_readout(ctx.english, s, std::chrono::steady_clock::now()));
    }
    divider();
    const common::Response skeleton = common::with_tooltip(
        common::chip(p, lang::tr(ctx.english, "Squelette", "Skeleton"), s.brush_skeleton), s.brush_skeleton,
        lang::tr(ctx.english, "Le trait reste un squelette modifiable (nœuds, poignées, pression par nœud) et le calque est encré avec "
                              "ce pinceau. Sinon le trait est posé en contour développé.",
                 "The stroke stays an editable skeleton (nodes, handles, per-node pressure) and the layer is inked with "
                 "this brush. Otherwise the stroke is laid down as an expanded contour."));
    if (skeleton.clicked) s.brush_skeleton = !s.brush_skeleton;
    // Merging concerns outline strokes only; finish_brush_stroke ignores the flag when it lays
    // down a skeleton, so the chip is hidden then.
    if (!s.brush_skeleton) {
        ImGui::SameLine();
        const common::Response merge = common::with_tooltip(
            common::chip(p, lang::tr(ctx.english, "Fusion", "Merge"), s.brush_merge), s.brush_merge,
            lang::tr(ctx.english, "Chaque trait est fusionné avec les précédents\u00a0: la lettre reste un seul contour.",
                     "Each stroke is merged with the previous ones: the letter stays a single contour."));
        if (merge.clicked) s.brush_merge = !s.brush_merge;
    }
}

namespace {

// The eight numbers of a brush that inking reads.
bool same_eight(const brush::Brush& a, const brush::Brush& b) {
    // Smoothing and melt are left out, unlike in same_drawing, so a stroke whose brush differs
    // from the layer's in those two alone counts as having the layer's brush.
    return a.min == b.min && a.max == b.max && a.gamma == b.gamma && a.taper == b.taper && a.angle == b.angle &&
           a.edge == b.edge && a.nib == b.nib && a.soft_pressure == b.soft_pressure;
}

// What the brush setting changes: the selected strokes, or the whole layer when strokes carry
// their own brush.
void ink_scope_label(bool english, const theme::Palette& p, const model::Layer& layer, const std::vector<std::size_t>& strokes) {
    const char* scope_tip = lang::tr(english, "Le réglage ne change que les traits sélectionnés\u00a0; chaque trait garde le pinceau "
                                              "avec lequel il a été tracé.",
                                     "The setting changes only the selected strokes; each stroke keeps the brush it was "
                                     "drawn with.");
    auto scope_label = [&](const std::string& text, const char* tip) {
        ImGui::SameLine();
        common::row_tinted_label(p, text);
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tip);
    };
    if (strokes.size() == 1) {
        scope_label(lang::tr(english, "trait sélectionné", "selected stroke"), scope_tip);
    } else if (strokes.size() >= 2) {
        scope_label(fmt::format("{}\u00a0{}", strokes.size(), lang::tr(english, "traits sélectionnés", "selected strokes")), scope_tip);
    } else if (std::ranges::any_of(layer.contours, [&](const model::Contour& c) {
                   return !c.closed && c.ink && !same_eight(*c.ink, *layer.ink);
               })) {
        scope_label(lang::tr(english, "tout le calque", "whole layer"),
                    lang::tr(english, "Des traits de ce calque portent leur propre pinceau\u00a0: un réglage ici les ramène tous à "
                                      "celui du calque. Sélectionnez un nœud d’un trait pour ne régler que lui.",
                             "Some strokes of this layer carry their own brush: a change here brings them all back to "
                             "the layer brush. Select a node of a stroke to adjust only that one."));
    }
}

}  // namespace

void pen_ink_options(EditView& view, const CanvasContext& ctx) {
    if (ctx.host == nullptr) return;
    const theme::Palette& p = *ctx.palette;
    const model::Font& font = ctx.host->font();
    const auto glyph = view.current_glyph_index(font);
    if (!glyph) return;
    model::Layer* layer = edited_layer(ctx, *glyph);
    const bool inked = layer != nullptr && layer->ink.has_value();
    const common::Response ink = common::with_tooltip(
        common::chip(p, lang::tr(ctx.english, "Encrer", "Ink"), inked), inked,
        lang::tr(ctx.english, "Les tracés ouverts de ce calque sont des squelettes\u00a0: le pinceau les développe en traits, à l’écran "
                              "et à l’export. La pression se règle nœud par nœud avec l’outil Sélection.",
                 "The open paths of this layer are skeletons: the brush expands them into strokes, on screen and at "
                 "export. Pressure is set node by node with the Select tool."));
    if (ink.clicked) {
        // The undo step is taken before the change, so that it holds the state to return to.
        ctx.host->checkpoint_glyph(*glyph, lang::tr(ctx.english, "Encrer", "Ink"));
        if (layer != nullptr) {
            if (layer->ink) layer->ink.reset();
            else layer->ink = ctx.host->settings().brush;
        }
        ctx.host->touch_glyph(*glyph);
    }
    layer = edited_layer(ctx, *glyph);
    // `inked` is the state from before the click, so the options row appears one frame after ink
    // is turned on. Turning it off is caught by the last test, which also guards the dereferences
    // below.
    if (!inked || layer == nullptr || !layer->ink) return;

    // The selected strokes: open contours holding a selected node.
    std::vector<std::size_t> strokes;
    for (const NodeRef& r : view.selected_nodes) {
        if (r.first < layer->contours.size() && !layer->contours[r.first].closed &&
            (strokes.empty() || strokes.back() != r.first)) {
            strokes.push_back(r.first);
        }
    }
    // The row shows one brush even for several strokes: that of the first selected stroke if it
    // has its own, else the layer's. A change then gives this one brush to all of them.
    brush::Brush shown = *layer->ink;
    if (!strokes.empty() && layer->contours[strokes.front()].ink) shown = *layer->contours[strokes.front()].ink;

    ImGui::SameLine();
    const std::vector<brush::Brush> presets = brush::Brush::presets();
    std::vector<std::string> names;
    // Starts past the last row, which marks none, for a brush whose name matches no preset.
    std::size_t current = presets.size();
    for (std::size_t i = 0; i < presets.size(); ++i) {
        names.push_back(presets[i].name);
        if (presets[i].name == shown.name) current = i;
    }
    bool picked = false;
    if (auto i = strip_combo(ctx.english, "##ink-preset", 130.f, lang::tr(ctx.english, "Pinceau d’encrage", "Inking brush"), shown.name, names, current)) {
        shown = presets[*i];
        picked = true;
    }
    ink_scope_label(ctx.english, p, *layer, strokes);
    ImGui::SameLine();
    const BrushPanelResult edit = brush_params_panel(ctx.english, p, shown, false);
    ImGui::SameLine();
    const common::Response bake = common::with_tooltip(
        common::palette_button(p, lang::tr(ctx.english, "Figer", "Bake")), false,
        lang::tr(ctx.english, "Les squelettes deviennent des contours ordinaires\u00a0; le pinceau est retiré du calque.",
                 "Skeletons become ordinary contours; the brush is removed from the layer."));
    if (bake.clicked) {
        if (const BrushServices* lent = brush_services(); lent != nullptr && lent->bake_ink) lent->bake_ink();
        // Baking may have replaced the layer's contours and ink, so nothing gathered above is used
        // after it.
        return;
    }
    // A step is pushed on a preset pick or at the start of an edit, not on each change, so a drag
    // over many frames is undone as one.
    if (picked || edit.started) ctx.host->checkpoint_glyph(*glyph, lang::tr(ctx.english, "Pinceau du calque", "Layer brush"));
    if (!picked && !edit.changed) return;
    // The layer is looked up again after the checkpoint, and its ink tested again, before anything
    // is written through the pointer.
    layer = edited_layer(ctx, *glyph);
    if (layer == nullptr || !layer->ink) return;
    if (!strokes.empty()) {
        for (std::size_t c : strokes) {
            // A stroke set to the same numbers as the layer drops its own brush, so it follows the
            // layer again from then on.
            if (same_eight(shown, *layer->ink)) layer->contours[c].ink.reset();
            else layer->contours[c].ink = shown;
        }
    } else {
        layer->ink = shown;
        // Clearing every stroke's own brush is what makes the setting reach the whole layer; a
        // brush left on a stroke would still take precedence over the layer's.
        for (model::Contour& c : layer->contours) c.ink.reset();
    }
    ctx.host->touch_glyph(*glyph);
}

}  // namespace detail

}  // namespace quillery::ui::editview
