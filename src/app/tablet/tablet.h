// Tablet pen values for the drawing tools (not part of the module's interface).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace quillery::app {

// The last pen event's values; `last_event_ms` is none before the first one.
struct TabletState {
    float pressure = 0.f;  // 0 … 1
    float tilt_x = 0.f;    // −1 … 1
    float tilt_y = 0.f;    // −1 … 1
    float rotation = 0.f;  // degrees, as the system reports it
    bool tilt_seen = false;      // set for good once a tilt above 0.01 came
    bool rotation_seen = false;  // set for good once a rotation above 0.01 came
    std::optional<std::uint64_t> last_event_ms;  // since the clock origin
};

// The event types of the system's numbering; only the first three carry pen values.
enum class TabletEventType : std::uint8_t {
    LeftMouseDown = 1,
    LeftMouseDragged = 6,
    TabletPoint = 23,
    LeftMouseUp = 2,
    MouseMoved = 5,
    Other = 0
};
inline constexpr std::uint16_t tablet_point_subtype = 1;

// A pen or mouse event as a pen source hands it over.
struct TabletEvent {
    TabletEventType type = TabletEventType::Other;
    std::uint16_t subtype = 0;
    double pressure = 0.0;
    double tilt_x = 0.0;
    double tilt_y = 0.0;
    double rotation = 0.0;
};

// Stores the values of a pen event (a tablet point, or a left-button press or drag marked
// as a tablet point) and returns the event unchanged; other events are passed on untouched.
TabletEvent tablet_event_handler(const TabletEvent& event, std::chrono::steady_clock::time_point now);
// Fixes the clock origin. The window's pen events reach the handler through the XInput 2
// source (xinput_source.h), which the window starts once it is open.
void install_tablet_monitor();
TabletState tablet_state();
void reset_tablet_state();
// Whole milliseconds from the origin (fixed the first time it is needed); 0 before it.
std::uint64_t tablet_ms_since_origin(std::chrono::steady_clock::time_point now);
std::chrono::steady_clock::time_point tablet_clock_origin();
// The pen pressure while the last pen event is at most 300 ms old; none otherwise.
std::optional<float> tablet_pressure(std::chrono::steady_clock::time_point now);
// The nib angle a pen's tilt gives, in [0, 180): the direction it leans plus 45° and `offset`
// (degrees); none for a pen almost upright (tilt under 0.12).
std::optional<double> tilt_angle(float tilt_x, float tilt_y, double offset);

}  // namespace quillery::app
