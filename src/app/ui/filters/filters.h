// The filter dialogs and the automation window: their forms, what their bodies draw and the
// requests those return. The parts that reach the application state live with it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/theme/theme.h"
#include "core/model/model.h"

namespace quillery::progress {
struct Progress;
}

// ---------------------------------------------------------------------------------
// The automation window (derived masters, glyph sets, spacing, kerning)
// ---------------------------------------------------------------------------------

namespace quillery::ui::filters {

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
std::string_view automation_title(AutomationKind kind, bool english);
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
AutomationBodyReply automation_body(AutomationForm& form, const model::Font& font, const theme::Palette& p,
                                    bool english);

// What the automation task is given: the form at the moment of Apply.
struct AutomationRequest {
    bool english = true;
    AutomationKind kind = AutomationKind::Spacing;
    std::string master;
    AutomationForm form;
    std::vector<std::size_t> glyphs;  // spacing targets; empty: letters and figures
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
