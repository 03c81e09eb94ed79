// The filter windows: the operation dialog of the ten path filters (its parameters, its
// body and its rows) and the Automation window.
//
// The dialog draws into the toolkit's current window and edits only what it is handed;
// the application opens the window; the live preview and Apply run on the session (host.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/theme/theme.h"
#include "core/model/font.h"

namespace quillery::progress {
struct Progress;
}

namespace quillery::ui::filters {

// ---------------------------------------------------------------------------------
// The operation dialog of the path filters
// ---------------------------------------------------------------------------------

// The ten path filters; `None` (10) means that no filter dialog is open.
enum class FilterKind : std::uint8_t {
    RoundCorners = 0,
    Offset = 1,
    FitCurve = 2,
    Simplify = 3,
    Redraw = 4,
    Transform = 5,
    Interpolate = 6,
    BgVectorize = 7,
    Warp = 8,
    Envelope = 9,
    None = 10,
};
inline constexpr std::uint8_t filter_kind_count = 10;

enum class OffsetMode : std::uint8_t { Expand = 0, Contract = 1, Stroke = 2 };
enum class VectorEngine : std::uint8_t { Precise = 0, Classic = 1 };
enum class WarpKind : std::uint8_t { Arc = 0, Bulge = 1, Perspective = 2, Wave = 3, Flag = 4 };

// The parameters of every filter, kept by the application between openings of the dialog.
struct Params {
    double radius = 20.0;  // round corners, font units
    double dx = 10.0;      // offset, font units
    double dy = 10.0;
    OffsetMode mode = OffsetMode::Expand;
    bool keep_height = false;  // offset, not in stroke mode
    bool round_joins = false;
    double pct = 57.0;        // fit curve, percent
    double tolerance = 2.0;   // simplify, font units
    bool keep_curves = false;
    double redraw_tolerance = 4.5;  // redraw scan, thousandths of the em
    double angle = 0.0;             // transform, degrees
    double sx = 100.0;              // transform, percent
    double sy = 100.0;
    double slant = 0.0;  // degrees
    std::uint64_t copies = 0;
    double t = 50.0;          // interpolate with background, percent
    double threshold = 0.0;   // trace: below 1, no fixed threshold
    bool invert = false;
    bool replace = true;
    double v_smooth = 1.1;
    double v_corner = 33.0;
    double v_speckle = 0.02;
    double v_close = 0.0;
    VectorEngine v_engine = VectorEngine::Precise;
    WarpKind warp_kind = WarpKind::Arc;
    double warp_amount = 30.0;  // percent
    // The envelope's corner displacements (x, y): bottom left, bottom right, top right, top left.
    std::array<double, 8> env{};

    friend bool operator==(const Params&, const Params&) = default;
};

// The dialog's title: "Round corners" / "Arrondir les coins", ...; empty for `None`.
std::string_view kind_title(bool english, FilterKind kind);
// A kind from its byte; anything above 9 is `None`.
FilterKind kind_from_byte(std::uint8_t value);

// The identity of a computed preview: the kind, every parameter (bit for bit), the glyph
// and the master. Two previews are the same exactly when their keys are equal.
std::string preview_key(FilterKind kind, const Params& params, std::string_view glyph, std::string_view master_id);

// The parameter a script line or a start option sets with its number: round → radius,
// offset → dx and dy, fit → pct, simplify → tolerance, redraw → redraw_tolerance,
// transform → angle. The kind of a script word ("round", "offset", "fit", "simplify",
// "redraw", "transform"); none for any other word.
std::optional<FilterKind> script_kind(std::string_view word);
// Sets that parameter; a non-finite value leaves it unchanged (false).
bool set_script_value(Params& params, FilterKind kind, double value);

// The dialog's content for `kind`, 290 points wide: the kind's widgets, its hint, the
// live-preview switch, the Apply / Cancel bar and the scope note. `answer` becomes true
// for Apply, false for Cancel.
void dialog_body(bool english, Params& params, bool& preview, const theme::Palette& palette, FilterKind kind,
                 std::optional<bool>& answer);
// The filter dialog: the filter it is open on (None: closed), its parameters and the
// live-preview switch.
struct DialogState {
    FilterKind kind = FilterKind::None;
    Params params;
    bool live_preview = true;
};
// What the dialog's window is handed for one frame.
struct DialogContext {
    const theme::Palette* palette = nullptr;
    bool english = true;
};
// The dialog's window (at the right of the screen when it appears, titled with the kind):
// true for Apply, false for Cancel or its close button, none while it stays open.
std::optional<bool> dialog_window(const DialogContext& context, DialogState& state);
// "Corners: sharp | round".
void corners_row(bool english, bool& round_joins);
// "Arc | Bulge | Perspective | Wave | Flag".
void warp_kind_row(bool english, WarpKind& warp_kind);
// The two tracing engines as chips with their hover texts.
void engine_row(bool english, VectorEngine& v_engine);
// One corner of the envelope: its label, then x and y fields on `env[2·index]`, `env[2·index + 1]`.
void envelope_corner_row(bool english, std::string_view french, std::string_view english_label, std::size_t index,
                         std::array<double, 8>& env, theme::Rgba label_colour);
// "Apply" on the accent, then "Cancel".
void action_bar(bool english, const theme::Palette& palette, std::optional<bool>& result);
// The slider of a real parameter: clamped to [lo, hi] (a NaN brought to lo), moved in
// steps; its accessible name is the label. True when the value changed.
bool number_slider(const theme::Palette& palette, std::string_view label, double& value, double lo, double hi,
                   double step);

// ---------------------------------------------------------------------------------
// The automation window (derived masters, glyph sets, spacing, kerning)
// ---------------------------------------------------------------------------------

enum class AutomationKind : std::uint8_t {
    Weight = 0,
    Italic = 1,
    Width = 2,
    SmallCaps = 3,
    TabularFigures = 4,
    SmallForms = 5,
    Spacing = 6,
    Kerning = 7,
    Closed = 8,
};

// The window's settings, kept for the run of the program (never saved).
struct AutomationForm {
    std::string name;
    std::string source;  // a master identifier
    double wght = 700;
    double dx = 30;
    double dy = 20;
    double slant = 10;
    double width_percent = 80;
    double caps_height_percent = 0;
    double scale_percent = 60;
    double space = 60;
    double depth = 15;
    double strength_percent = 70;
    double min_kern = 12;
    bool keep_height = true;
    bool round_corners = false;
    bool keep_structure = true;
    bool keep_stems = true;
    bool compensate = true;
    bool superiors = true;
    bool inferiors = true;
    bool fractions = true;
    bool keep_up_to_date = false;
    bool upper_upper = true;
    bool lower_lower = true;
    bool upper_lower = true;
    bool all_letters = false;
    bool replace = false;
    AutomationKind kind = AutomationKind::Closed;

    bool open() const { return kind < AutomationKind::Closed; }
};

// The window's title, which is also the task's label.
std::string_view automation_title(bool english, AutomationKind kind);
// The kind an interface script names after `auto`: any other word, or none, is spacing.
AutomationKind automation_kind_named(std::string_view word);
// The presets of opening the window on `kind`, then the kind itself.
void open_presets(AutomationForm& form, const model::Font& font, AutomationKind kind);

// What the body asks of the window in a frame.
struct AutomationBodyReply {
    bool apply = false;
    bool close = false;
    // New (space, depth) from the spacing sliders, with whether the change opens a gesture.
    struct Spacing {
        double space = 0;
        double depth = 0;
        bool new_gesture = false;
    };
    std::optional<Spacing> spacing;
};
// The fields of the form's kind, its help text and the Apply and Close buttons.
AutomationBodyReply automation_body(bool english, AutomationForm& form, const model::Font& font, const theme::Palette& p);

// What the automation window is handed for one frame.
struct AutomationContext {
    const model::Font* font = nullptr;
    const theme::Palette* palette = nullptr;
    bool english = true;
};
// The window while the form's kind is not Closed, 360 points wide; `close` is also set by
// its close button.
AutomationBodyReply automation_window(const AutomationContext& context, AutomationForm& form);

// What the automation task is given: the form at the moment of Apply.
struct AutomationRequest {
    bool english = true;
    AutomationKind kind = AutomationKind::Spacing;
    std::string master;
    AutomationForm form;
    std::vector<std::size_t> glyphs;  // spacing targets; empty: letters and figures
    bool backdrop_follows = true;     // the layers' backdrops move with their drawings
};
// What it sends back: the changed copy, or the failure with its text.
struct AutomationOutcome {
    model::Font font;
    bool failed = false;
    std::string message;
};
// Runs the request's automation on the copy, in the request's language.
AutomationOutcome automation_thread(model::Font font, const AutomationRequest& request, progress::Progress& progress);

}  // namespace quillery::ui::filters
