// The Brush tool's pieces: the pressure and nib angle of a stroke's samples, the end of a
// stroke, the stroke preview's measures, the row of brush fields and the pen readout; and what
// the application lends the canvas while it draws (its display layers and Bake).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "app/ui/editview/editview.h"
#include "core/model/brush.h"
#include "core/model/declarations.h"

namespace quillery::ui::editview {

// A touch of the pen reported in this frame, with the force it carries (none: no force).
struct TouchSample {
    enum class Phase : std::uint8_t { Start, Move, End, Cancel };
    Phase phase = Phase::Move;
    std::optional<float> force;
};
// The pressure of the next sample of a brush stroke, in [0, 1]: the pen's touch force or a
// tablet reading at most 300 ms old when the `pressure` setting lets them, else the pointer's
// speed. Keeps the last touch force, the speed pressure and the last pointer position in the
// view and records the source in `pressure_source`.
double stroke_pressure(EditView& view, const settings::Settings& settings, const std::vector<TouchSample>& touches,
                       std::optional<ImVec2> pointer, double frame_seconds, std::chrono::steady_clock::time_point now);
// The source's name as the options strip shows it ("speed", "full", "tablet"); empty for none.
std::string_view pressure_source_name(bool english, PressureSource source);
// The nib angle of the next sample of a broad nib that follows the pen's tilt or rotation;
// none: the brush's own angle. Remembered in the view for an upright pen.
std::optional<double> sample_nib_angle(EditView& view, const settings::Settings& settings,
                                       std::chrono::steady_clock::time_point now);
// Ends a brush stroke: the samples (taken from the view) become a skeleton stroke of the inked
// layer or an outline added to the layer, in one undo step "Brush"; a click that covers no
// ground, or a glyph without the edited layer, changes nothing and keeps no step.
void finish_brush_stroke(EditView& view, const CanvasContext& context, std::size_t glyph, float zoom);
// The smoothing radius of the stroke preview (font units; 0 without smoothing) and the width
// of the stroke at a pressure.
double preview_smoothing_radius(const brush::Brush& brush);
double stroke_width_at(const brush::Brush& brush, double pressure);

// One row of fields editing a brush in place: what changed this frame and whether an edit (a
// drag, or a field taking the keyboard) started, so that the caller pushes its step.
struct BrushPanelResult {
    bool changed = false;
    bool started = false;
};
BrushPanelResult brush_params_panel(bool english, const theme::Palette& palette, brush::Brush& brush, bool with_smoothing);
// The Brush tool options' readout of the pen: tilt, direction, rotation and nib angle while
// the tablet speaks, else why there is nothing to show.
std::string pen_readout(bool english, const settings::Settings& settings, std::chrono::steady_clock::time_point now);

// What the application lends the canvas and its options strip while they draw.
struct BrushServices {
    // The glyph's layer as drawn, inked strokes turned into outlines; none: not kept.
    std::function<std::shared_ptr<const model::Layer>(std::size_t glyph, std::string_view layer_id)> display_layer;
    // Bake of the edited layer's ink.
    std::function<void()> bake_ink;
};
// Lends `services` to this thread's canvas until the object goes.
class LentBrushServices {
public:
    explicit LentBrushServices(BrushServices services);
    ~LentBrushServices();
    LentBrushServices(const LentBrushServices&) = delete;
    LentBrushServices& operator=(const LentBrushServices&) = delete;

private:
    BrushServices services_;
    const BrushServices* previous_;
};
// The services lent now; none outside a lending.
const BrushServices* brush_services();
// The outline of the glyph's edited layer as drawn: the lent display layer when there is one,
// else `layer`'s own outline.
geom::BezPath display_outline(const CanvasContext& context, std::size_t glyph, const model::Layer& layer);

}  // namespace quillery::ui::editview
