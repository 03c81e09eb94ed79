// The reading of XInput 2 pen events, over plain data: the devices and the device events
// as the X server describes them, copied out of the library's structures by the source
// (xinput_source.h). Nothing here speaks to a server, so recorded descriptions and events
// of real tablets drive it in the tests.
//
// A pen end (the tip or the eraser of a stylus) is a slave pointer whose valuators carry
// labels the drivers share: "Abs Pressure", "Abs Tilt X", "Abs Tilt Y" and, for the barrel
// rotation of an Art Pen, "Abs Wheel" (xf86-input-wacom, XWayland) or "Abs Rotary Z"
// (xf86-input-libinput). Each value is read against its valuator's range.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/tablet/tablet.h"

namespace quillery::app::xinput {

// A device's place in the hierarchy, with the protocol's numbers.
enum class Use : std::uint8_t { MasterPointer = 1, MasterKeyboard = 2, SlavePointer = 3, SlaveKeyboard = 4, FloatingSlave = 5 };

// One axis of a device: its number in the device's events, the name of its label atom
// (empty when unlabelled), its range, its resolution (counts per metre, as the driver
// declares it) and the last value the server published for it.
struct Valuator {
    int number = 0;
    std::string label;
    double min = 0.0;
    double max = 0.0;
    int resolution = 0;
    double value = 0.0;
};

struct Device {
    int id = 0;
    std::string name;
    Use use = Use::SlavePointer;
    bool enabled = true;
    std::vector<Valuator> valuators;
};

enum class EventKind : std::uint8_t { Motion, Press, Release };

// A device event: the device that sent it, its button (presses and releases), whether
// button 1 was down before it, and its valuators: the mask (bit n of byte n / 8 set when
// valuator n is given) and the values of the set bits, in order.
struct Event {
    EventKind kind = EventKind::Motion;
    int device = 0;
    int button = 0;
    bool button1_down = false;
    std::vector<std::uint8_t> mask;
    std::vector<double> values;
};

inline constexpr std::string_view pressure_label = "Abs Pressure";
inline constexpr std::string_view tilt_x_label = "Abs Tilt X";
inline constexpr std::string_view tilt_y_label = "Abs Tilt Y";
inline constexpr std::string_view wheel_label = "Abs Wheel";
inline constexpr std::string_view rotary_z_label = "Abs Rotary Z";
inline constexpr std::string_view throttle_label = "Abs Throttle";

// The axes of a pen end that carry what the tools read; pressure is always there.
struct PenAxes {
    Valuator pressure;
    std::optional<Valuator> tilt_x;
    std::optional<Valuator> tilt_y;
    std::optional<Valuator> rotation;
};

// The pen axes of a device, or none when it is not a pen end: a master device, a keyboard,
// a disabled device, a device without a pressure axis of positive range (mice, touch
// screens), or a tablet's other tools, named so by their drivers as the last word of the
// device's name ("... Pad pad", "... Pen cursor", "... Mouse (0x1234)",
// "xwayland-tablet cursor:11") or known by their axes (a puck's rotation, throttle or a
// pad's ring without any tilt).
std::optional<PenAxes> pen_axes(const Device& device);

// A raw value read against its valuator's range: pressure in 0 … 1; tilt in −1 … 1, the
// device's zero at 0 when its range holds it; rotation in degrees, a range around zero
// being the half turns either way (−900 … 899 is −180° … 180°), a range from zero one turn.
double pressure_value(const Valuator& axis, double raw);
double tilt_value(const Valuator& axis, double raw);
double rotation_value(const Valuator& axis, double raw);

// The values an event gives, by valuator number.
std::map<int, double> event_values(const Event& event);

// The pens of the last device list and their last values.
class PenDecoder {
public:
    // Takes the server's device list in place of the last one and answers the ids of the
    // pen ends among them, the devices whose events are to be read. Each pen starts from
    // the values the list gives.
    std::vector<int> set_devices(const std::vector<Device>& devices);
    // The tablet event that a device event of a pen is, marked as a tablet point: the tip's
    // press (button 1) is a left-button press, a move with button 1 down a left-button drag,
    // the tip's release a left-button release, a move in the air a mouse move, any other
    // button an other event. A valuator the event leaves out keeps its last value. None for
    // an event of any other device (a mouse, a pen unplugged since the last list).
    std::optional<TabletEvent> decode(const Event& event);

private:
    struct Pen {
        PenAxes axes;
        std::map<int, double> last;
    };
    std::map<int, Pen> pens_;
};

}  // namespace quillery::app::xinput
