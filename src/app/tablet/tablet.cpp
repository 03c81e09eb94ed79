// The pen's pressure, tilt and rotation, kept process-wide for the drawing tools. The
// toolkit does not pass them on; a source of pen events hands each event to the handler,
// which stores what the tools read and passes the event on unchanged. On Linux the source
// reads the window's XInput 2 pen events on a thread of its own (xinput_source.h): each
// cell is one atomic value, written whole and read whole by the interface's thread.
#include "app/tablet/tablet.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

namespace quillery::app {

namespace {

std::atomic<float> pressure_value{0.f};
std::atomic<float> tilt_x_value{0.f};
std::atomic<float> tilt_y_value{0.f};
std::atomic<float> rotation_value{0.f};
std::atomic<bool> tilt_seen_value{false};
std::atomic<bool> rotation_seen_value{false};
constexpr std::uint64_t no_event = UINT64_MAX;
std::atomic<std::uint64_t> last_event_value{no_event};

float clamp_to(double v, float lo, float hi) {
    const auto f = static_cast<float>(v);
    if (std::isnan(f)) return lo;
    return f < lo ? lo : f > hi ? hi : f;
}

}  // namespace

std::chrono::steady_clock::time_point tablet_clock_origin() {
    static const std::chrono::steady_clock::time_point origin = std::chrono::steady_clock::now();
    return origin;
}

std::uint64_t tablet_ms_since_origin(std::chrono::steady_clock::time_point now) {
    const auto origin = tablet_clock_origin();
    if (now < origin) return 0;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - origin).count());
}

TabletState tablet_state() {
    TabletState s;
    s.pressure = pressure_value.load();
    s.tilt_x = tilt_x_value.load();
    s.tilt_y = tilt_y_value.load();
    s.rotation = rotation_value.load();
    s.tilt_seen = tilt_seen_value.load();
    s.rotation_seen = rotation_seen_value.load();
    const std::uint64_t at = last_event_value.load();
    if (at != no_event) s.last_event_ms = at;
    return s;
}

void reset_tablet_state() {
    pressure_value = 0.f;
    tilt_x_value = 0.f;
    tilt_y_value = 0.f;
    rotation_value = 0.f;
    tilt_seen_value = false;
    rotation_seen_value = false;
    last_event_value = no_event;
}

TabletEvent tablet_event_handler(const TabletEvent& event, std::chrono::steady_clock::time_point now) {
    const bool pen = event.type == TabletEventType::TabletPoint ||
                     ((event.type == TabletEventType::LeftMouseDown || event.type == TabletEventType::LeftMouseDragged) &&
                      event.subtype == tablet_point_subtype);
    if (!pen) return event;
    pressure_value = clamp_to(event.pressure, 0.f, 1.f);
    tilt_x_value = clamp_to(event.tilt_x, -1.f, 1.f);
    tilt_y_value = clamp_to(event.tilt_y, -1.f, 1.f);
    if (std::abs(event.tilt_x) > 0.01 || std::abs(event.tilt_y) > 0.01) tilt_seen_value = true;
    rotation_value = static_cast<float>(event.rotation);
    if (std::abs(event.rotation) > 0.01) rotation_seen_value = true;
    last_event_value = std::min(tablet_ms_since_origin(now), no_event - 1);
    return event;
}

void install_tablet_monitor() {
    // The clock origin is fixed here, at the start of the application. The pen source
    // needs the window, so the window's frame loop starts it once the window is open.
    (void)tablet_clock_origin();
}

std::optional<float> tablet_pressure(std::chrono::steady_clock::time_point now) {
    const std::uint64_t at = last_event_value.load();
    if (at == no_event) return std::nullopt;
    const std::uint64_t t = tablet_ms_since_origin(now);
    if (t > at && t - at > 300) return std::nullopt;
    return pressure_value.load();
}

std::optional<double> tilt_angle(float tilt_x, float tilt_y, double offset) {
    const double x = tilt_x;
    const double y = tilt_y;
    if (!(std::hypot(x, y) >= 0.12)) return std::nullopt;
    double a = std::fmod(std::atan2(-y, x) * 180.0 / std::numbers::pi + 45.0 + offset, 180.0);
    if (a < 0.0) a += 180.0;
    if (!std::isfinite(a)) return std::nullopt;
    return a;
}

}  // namespace quillery::app
