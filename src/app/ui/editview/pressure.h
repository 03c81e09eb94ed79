// Pressure and end caps of the skeleton nodes of an inked layer: the width a pressure gives,
// the Alt + wheel step, the cut angle as stored, and the bursts of wheel edits that share one
// undo step.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "core/model/layer.h"

namespace quillery::ui::editview {

// The stroke width at pressure `w` (a fraction; not finite: 1): min + w^max(gamma, 0.1) ·
// (max − min) with `w` kept within 0..1, never below 1.
double pressure_width(const model::Brush& brush, double w);
// A node's pressure after `s` wheel notches: steps of 0.02, one to five of them, kept within
// 0..1 and stored with two decimals.
double wheel_pressure(double w, double s);
// A cut angle as stored: within [0, 180).
double cut_angle(double degrees);
// Whether a wheel edit at `now` starts a new undo step: none before, or the last one more
// than a second ago.
bool starts_burst(std::optional<std::chrono::steady_clock::time_point> last, std::chrono::steady_clock::time_point now);
// "Pressure 60% · width 36 (2 nodes)" in the language asked.
std::string pressure_status(bool english, double w, double width, std::size_t nodes);

}  // namespace quillery::ui::editview
