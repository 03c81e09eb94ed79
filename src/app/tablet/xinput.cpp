/*
 * Turns raw XInput 2 device descriptions and events into the TabletEvent values that the tablet
 * handler takes. PenDecoder::set_devices has to run first: it sorts out which devices are pens,
 * notes their axes and seeds the last known value of each valuator. PenDecoder::decode then merges
 * an event's values into that per-device memory and scales the pen's axes from it. Events of
 * devices that were not accepted as pens give nothing.
 */
#include "app/tablet/xinput.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace quillery::app::xinput {

namespace {

// The scaling functions divide by max - min, so an axis with an empty or reversed range must not
// get that far.
bool usable(const Valuator& axis) { return std::isfinite(axis.min) && std::isfinite(axis.max) && axis.max > axis.min; }

std::optional<Valuator> axis_labelled(const Device& device, std::string_view label) {
    for (const Valuator& v : device.valuators) {
        if (v.label == label && usable(v) && v.number >= 0) return v;
    }
    return std::nullopt;
}

// Unlike axis_labelled, this also counts an axis whose range is unusable: here the label alone
// tells what kind of device it is.
bool has_label(const Device& device, std::string_view label) {
    return std::any_of(device.valuators.begin(), device.valuators.end(),
                       [&](const Valuator& v) { return v.label == label; });
}

// The last word of a device's name, in lower case, once a trailing "(0x…)" (the tool's
// serial, xf86-input-libinput) or ":N" (the seat's number, XWayland) is cut off.
std::string last_word(std::string_view name) {
    std::string_view rest = name;
    while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
    // "Tablet Pad (0x3f)" becomes "Tablet Pad ", and the trimming further down removes the space,
    // leaving "pad" as the last word.
    if (!rest.empty() && rest.back() == ')') {
        if (const auto open = rest.rfind('('); open != std::string_view::npos) rest = rest.substr(0, open);
    }
    if (const auto colon = rest.rfind(':'); colon != std::string_view::npos) {
        const std::string_view after = rest.substr(colon + 1);
        // Only digits after the colon count as a seat number, so a colon inside a name cuts
        // nothing. The cast matters because isdigit is undefined for negative char values.
        if (std::all_of(after.begin(), after.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }))
            rest = rest.substr(0, colon);
    }
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '-' || rest.back() == '_')) rest.remove_suffix(1);
    std::size_t start = rest.size();
    while (start > 0 && rest[start - 1] != ' ' && rest[start - 1] != '-' && rest[start - 1] != '_') --start;
    std::string word(rest.substr(start));
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return word;
}

bool names_other_tool(std::string_view name) {
    static constexpr std::string_view others[] = {"pad", "cursor", "puck", "mouse", "lens", "touch", "finger"};
    const std::string word = last_word(name);
    // The whole last word must match: "Tablet Touchpad" is not caught by "touch" or "pad", and
    // "Pad Pen" passes because it ends in "pen".
    return std::find(std::begin(others), std::end(others), word) != std::end(others);
}

// The bit of valuator `n` in an event's mask.
bool mask_has(const std::vector<std::uint8_t>& mask, int n) {
    // Valuator 10 is bit 2 of byte 1. A mask too short to hold the bit counts as not having it.
    const auto byte = static_cast<std::size_t>(n / 8);
    return byte < mask.size() && (mask[byte] & (1u << (n % 8))) != 0;
}

double read(const std::map<int, double>& last, const Valuator& axis) {
    const auto it = last.find(axis.number);
    return it != last.end() ? it->second : axis.value;
}

TabletEventType event_type(const Event& event) {
    switch (event.kind) {
        case EventKind::Press: return event.button == 1 ? TabletEventType::LeftMouseDown : TabletEventType::Other;
        case EventKind::Release: return event.button == 1 ? TabletEventType::LeftMouseUp : TabletEventType::Other;
        // Motion without button 1 becomes MouseMoved, which the tablet handler passes on without
        // storing its pen values.
        case EventKind::Motion: return event.button1_down ? TabletEventType::LeftMouseDragged : TabletEventType::MouseMoved;
    }
    return TabletEventType::Other;
}

}  // namespace

std::optional<PenAxes> pen_axes(const Device& device) {
    if (device.use != Use::SlavePointer && device.use != Use::FloatingSlave) return std::nullopt;
    if (!device.enabled || names_other_tool(device.name)) return std::nullopt;
    // Pressure is the one axis a pen must have; tilt and rotation stay empty when the device lacks
    // them.
    const std::optional<Valuator> pressure = axis_labelled(device, pressure_label);
    if (!pressure) return std::nullopt;
    PenAxes axes;
    axes.pressure = *pressure;
    axes.tilt_x = axis_labelled(device, tilt_x_label);
    axes.tilt_y = axis_labelled(device, tilt_y_label);
    const bool tilt = axes.tilt_x || axes.tilt_y;
    // A puck turns (its rotation on "Abs Rotary Z") and may have a throttle; a pad has a
    // ring on "Abs Wheel"; neither tilts, which every stylus that turns does.
    if (!tilt && (has_label(device, rotary_z_label) || has_label(device, throttle_label) || has_label(device, wheel_label)))
        return std::nullopt;
    axes.rotation = axis_labelled(device, rotary_z_label);
    // The wheel axis serves as rotation only on a device that tilts, since one without tilt has
    // been turned away above if it carries this label.
    if (!axes.rotation) axes.rotation = axis_labelled(device, wheel_label);
    return axes;
}

// Maps the range to 0..1: on an axis of 0..1000, a raw 250 gives 0.25. Values outside the range
// are not clamped here; the tablet handler does that.
double pressure_value(const Valuator& axis, double raw) { return (raw - axis.min) / (axis.max - axis.min); }

double tilt_value(const Valuator& axis, double raw) {
    // Dividing by the larger side keeps raw 0 at tilt 0 even when the range is lopsided: on
    // -64..63, a raw 32 gives 0.5. A range that does not straddle zero has its middle taken as
    // upright, so on 0..100 a raw 75 also gives 0.5.
    if (axis.min < 0.0 && axis.max > 0.0) return raw / std::max(-axis.min, axis.max);
    return 2.0 * (raw - axis.min) / (axis.max - axis.min) - 1.0;
}

double rotation_value(const Valuator& axis, double raw) {
    // A range around zero gives signed degrees, so -900..899 turns a raw 450 into 90. Other ranges
    // span a full turn from their minimum: on 0..1000, a raw 250 is 90 as well.
    if (axis.min < 0.0 && axis.max > 0.0) return raw / std::max(-axis.min, axis.max) * 180.0;
    return (raw - axis.min) / (axis.max - axis.min) * 360.0;
}

std::map<int, double> event_values(const Event& event) {
    std::map<int, double> values;
    std::size_t next = 0;
    const int bits = static_cast<int>(event.mask.size() * 8);
    for (int n = 0; n < bits && next < event.values.size(); ++n) {
        // The values are packed, one for each set bit in rising order, so `next` moves on only at
        // a set bit. Bits 0 and 3 with the values 5 and 9 give {0: 5, 3: 9}.
        if (mask_has(event.mask, n)) values[n] = event.values[next++];
    }
    return values;
}

std::vector<int> PenDecoder::set_devices(const std::vector<Device>& devices) {
    // The new list replaces the old one entirely, remembered axis values included.
    pens_.clear();
    std::vector<int> ids;
    for (const Device& device : devices) {
        std::optional<PenAxes> axes = pen_axes(device);
        // When an id comes twice, the first accepted device keeps it and the id is returned once.
        if (!axes || pens_.contains(device.id)) continue;
        Pen pen;
        for (const Valuator& v : device.valuators) {
            // An event may carry only some of the valuators, so the rest need a starting value
            // from the device description.
            if (std::isfinite(v.value)) pen.last[v.number] = v.value;
        }
        pen.axes = std::move(*axes);
        pens_.emplace(device.id, std::move(pen));
        ids.push_back(device.id);
    }
    return ids;
}

std::optional<TabletEvent> PenDecoder::decode(const Event& event) {
    const auto it = pens_.find(event.device);
    if (it == pens_.end()) return std::nullopt;
    Pen& pen = it->second;
    for (const auto& [number, value] : event_values(event)) {
        // Axes missing from this event, or reported as not finite, keep their earlier value. This
        // happens for every event kind, so hovering keeps the memory current too.
        if (std::isfinite(value)) pen.last[number] = value;
    }
    TabletEvent out;
    out.type = event_type(event);
    // The handler takes a left press or drag for a pen event only with this subtype.
    out.subtype = tablet_point_subtype;
    out.pressure = pressure_value(pen.axes.pressure, read(pen.last, pen.axes.pressure));
    // An axis the pen does not have leaves its output at 0.
    if (pen.axes.tilt_x) out.tilt_x = tilt_value(*pen.axes.tilt_x, read(pen.last, *pen.axes.tilt_x));
    if (pen.axes.tilt_y) out.tilt_y = tilt_value(*pen.axes.tilt_y, read(pen.last, *pen.axes.tilt_y));
    if (pen.axes.rotation) out.rotation = rotation_value(*pen.axes.rotation, read(pen.last, *pen.axes.rotation));
    return out;
}

}  // namespace quillery::app::xinput
