// The reading of XInput 2 pen events, on the device descriptions and events that real
// tablets' drivers give (as `xinput list --long` and `xinput test-xi2` show them).
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/tablet/tablet.h"
#include "app/tablet/xinput.h"
#include "app/tablet/xinput_source.h"
#include "support/env_guard.h"

namespace quillery {
namespace {

using app::TabletEvent;
using app::TabletEventType;
using app::xinput::Device;
using app::xinput::Event;
using app::xinput::EventKind;
using app::xinput::PenDecoder;
using app::xinput::Use;
using app::xinput::Valuator;

Valuator axis(int number, std::string label, double min, double max, int resolution = 0, double value = 0) {
    return {number, std::move(label), min, max, resolution, value};
}

// xf86-input-wacom: one device per tool of the pen, the tool's kind as the name's last word;
// tilt in degrees, the Art Pen's rotation (or the airbrush wheel) on "Abs Wheel".
std::vector<Valuator> wacom_pen_axes() {
    // The tilt range is lopsided, −64 to 63, and so is the wheel's, −900 to 899; the readers must
    // still give 0 for a raw 0.
    return {axis(0, "Abs X", 0, 44800, 200000), axis(1, "Abs Y", 0, 29600, 200000),
            axis(2, "Abs Pressure", 0, 65535),  axis(3, "Abs Tilt X", -64, 63, 57),
            axis(4, "Abs Tilt Y", -64, 63, 57), axis(5, "Abs Wheel", -900, 899)};
}
Device wacom_stylus() { return {12, "Wacom Intuos Pro M Pen stylus", Use::SlavePointer, true, wacom_pen_axes()}; }
Device wacom_eraser() { return {13, "Wacom Intuos Pro M Pen eraser", Use::SlavePointer, true, wacom_pen_axes()}; }
// The puck has a pressure axis too, so that axis alone must not make a device a pen; the last word
// of the name decides.
Device wacom_cursor() {
    return {14, "Wacom Intuos Pro M Pen cursor", Use::SlavePointer, true,
            {axis(0, "Abs X", 0, 44800), axis(1, "Abs Y", 0, 29600), axis(2, "Abs Pressure", 0, 65535),
             axis(3, "Abs Rotary Z", -900, 899), axis(4, "Abs Throttle", -1023, 1023), axis(5, "Abs Wheel", -900, 899)}};
}
// Valuator 4 is missing here, so a valuator's number is not its index in the list.
Device wacom_pad() {
    return {15, "Wacom Intuos Pro M Pad pad", Use::SlavePointer, true,
            {axis(0, "Abs X", 0, 1), axis(1, "Abs Y", 0, 1), axis(2, "Abs Pressure", 0, 2047), axis(3, "", 0, 4096),
             axis(5, "Abs Wheel", 0, 71)}};
}

// xf86-input-libinput: a device per tool made when the tool first nears the tablet, named
// after the tool and its serial; pressure 0 … 2047, tilt −64 … 64, rotation on "Abs Rotary Z".
std::vector<Valuator> libinput_xy() { return {axis(0, "Abs X", 0, 16777215), axis(1, "Abs Y", 0, 16777215)}; }
// The serial follows the tool's word, so a check of the name's very end would miss this pen.
Device libinput_art_pen() {
    std::vector<Valuator> v = libinput_xy();
    v.push_back(axis(2, "Abs Pressure", 0, 2047));
    v.push_back(axis(3, "Abs Tilt X", -64, 64));
    v.push_back(axis(4, "Abs Tilt Y", -64, 64));
    v.push_back(axis(5, "Abs Rotary Z", -16777215, 16777215));
    return {20, "Wacom Intuos4 6x9 Pen Pen (0x802bde3c)", Use::SlavePointer, true, v};
}
Device libinput_pressure_only_pen() {
    std::vector<Valuator> v = libinput_xy();
    v.push_back(axis(2, "Abs Pressure", 0, 2047));
    return {21, "HUION Huion Tablet_H420 Pen Pen (0x0)", Use::SlavePointer, true, v};
}
// This name holds the word Pen as well, before Lens, so finding Pen somewhere in a name is not
// enough to call it a pen.
Device libinput_lens() {
    std::vector<Valuator> v = libinput_xy();
    v.push_back(axis(2, "Abs Pressure", 0, 16777215));
    v.push_back(axis(3, "Abs Rotary Z", -16777215, 16777215));
    return {22, "Wacom Intuos4 6x9 Pen Lens (0x8a000a01)", Use::SlavePointer, true, v};
}
Device libinput_pad() {
    std::vector<Valuator> v = libinput_xy();
    v.push_back(axis(2, "Abs Pressure", 0, 16777215));
    v.push_back(axis(3, "", 0, 4096));
    v.push_back(axis(4, "", 0, 4096));
    v.push_back(axis(5, "Abs Wheel", 0, 71));
    v.push_back(axis(6, "", 0, 71));
    return {23, "Wacom Intuos4 6x9 Pad", Use::SlavePointer, true, v};
}

// XWayland: the compositor's tablet tools as three devices with xf86-input-wacom's ranges.
Device xwayland_device(int id, std::string name) {
    // The three tools and the pad share these axes in the tests, so only the word before the colon
    // can tell the pen ends from the rest.
    return {id, std::move(name), Use::SlavePointer, true,
            {axis(0, "Abs X", 0, 262143, 10000), axis(1, "Abs Y", 0, 262143, 10000), axis(2, "Abs Pressure", 0, 65535, 1),
             axis(3, "Abs Tilt X", -64, 63, 57), axis(4, "Abs Tilt Y", -64, 63, 57), axis(5, "Abs Wheel", -900, 899, 1)}};
}

Device mouse() {
    return {8, "Logitech USB Optical Mouse", Use::SlavePointer, true,
            {axis(0, "Rel X", -1, -1), axis(1, "Rel Y", -1, -1), axis(2, "Rel Horiz Scroll", 0, -1), axis(3, "Rel Vert Scroll", 0, -1)}};
}
// A master pointer takes on the classes of the slave that last moved it: a pen's axes.
Device core_pointer_after_pen() { return {2, "Virtual core pointer", Use::MasterPointer, true, wacom_pen_axes()}; }

// The ids must stay distinct, because events name their device by id alone. The tests below count
// on 12, 13, 20, 21, 30 and 31 being the pens.
std::vector<Device> every_recorded_device() {
    return {core_pointer_after_pen(), mouse(), wacom_stylus(), wacom_eraser(), wacom_cursor(), wacom_pad(),
            libinput_art_pen(), libinput_pressure_only_pen(), libinput_lens(), libinput_pad(),
            xwayland_device(30, "xwayland-tablet stylus:11"), xwayland_device(31, "xwayland-tablet eraser:11"),
            xwayland_device(32, "xwayland-tablet cursor:11")};
}

TEST(XinputPens, RecordedLayoutsGiveTheirPenEndsAndNothingElse) {
    struct Case {
        Device device;
        bool pen;
        int tilt_x, tilt_y, rotation;  // valuator numbers, −1 for none
    };
    // Three copies that each change one property: a disabled stylus and one without a pressure
    // range are no pens, while a pen detached from its master still is.
    Device disabled = wacom_stylus();
    disabled.enabled = false;
    Device floating = libinput_pressure_only_pen();
    floating.use = Use::FloatingSlave;
    Device flat_pressure = wacom_stylus();
    flat_pressure.valuators[2].max = 0;  // a pressure axis without range reads nothing
    const Case cases[] = {
        {wacom_stylus(), true, 3, 4, 5},
        {wacom_eraser(), true, 3, 4, 5},
        {wacom_cursor(), false, -1, -1, -1},
        {wacom_pad(), false, -1, -1, -1},
        {libinput_art_pen(), true, 3, 4, 5},
        {libinput_pressure_only_pen(), true, -1, -1, -1},
        {libinput_lens(), false, -1, -1, -1},
        {libinput_pad(), false, -1, -1, -1},
        {xwayland_device(30, "xwayland-tablet stylus:11"), true, 3, 4, 5},
        {xwayland_device(31, "xwayland-tablet eraser:11"), true, 3, 4, 5},
        {xwayland_device(32, "xwayland-tablet cursor:11"), false, -1, -1, -1},
        {xwayland_device(33, "xwayland-tablet-pad:12"), false, -1, -1, -1},
        {mouse(), false, -1, -1, -1},
        {core_pointer_after_pen(), false, -1, -1, -1},
        {disabled, false, -1, -1, -1},
        {floating, true, -1, -1, -1},
        {flat_pressure, false, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device.name);
        const auto axes = app::xinput::pen_axes(c.device);
        ASSERT_EQ(axes.has_value(), c.pen);
        if (!axes) continue;
        EXPECT_EQ(axes->pressure.number, 2);
        EXPECT_EQ(axes->tilt_x ? axes->tilt_x->number : -1, c.tilt_x);
        EXPECT_EQ(axes->tilt_y ? axes->tilt_y->number : -1, c.tilt_y);
        EXPECT_EQ(axes->rotation ? axes->rotation->number : -1, c.rotation);
    }
    // The whole list at once: of 13 devices 6 are kept. The master pointer, id 2, is left out
    // although it carries the stylus's axes.
    PenDecoder decoder;
    EXPECT_EQ(decoder.set_devices(every_recorded_device()), (std::vector<int>{12, 13, 20, 21, 30, 31}));
}

TEST(XinputPens, ValuesAreReadAgainstTheirAxisRange) {
    struct Case {
        const char* what;
        double (*read)(const Valuator&, double);
        Valuator axis;
        double raw, expected;
    };
    // Pressure is the share of the range: (150 − 100) / (300 − 100) = 0.25. Tilt divides by the
    // larger side when the range runs below zero, 32 / 64 = 0.5, and is measured from the middle
    // when it starts at zero: (127 − 63.5) / 63.5 = 1. Rotation takes 900 steps as half a turn on
    // the wheel, 450 / 900 × 180 = 90, and a range from zero as a full turn, 900 / 3600 × 360 =
    // 90.
    const Case cases[] = {
        {"wacom pressure, none", app::xinput::pressure_value, axis(2, "Abs Pressure", 0, 65535), 0, 0.0},
        {"wacom pressure, full", app::xinput::pressure_value, axis(2, "Abs Pressure", 0, 65535), 65535, 1.0},
        {"libinput pressure, half", app::xinput::pressure_value, axis(2, "Abs Pressure", 0, 2047), 1023.5, 0.5},
        {"a range not from zero", app::xinput::pressure_value, axis(2, "Abs Pressure", 100, 300), 150, 0.25},
        {"wacom tilt upright", app::xinput::tilt_value, axis(3, "Abs Tilt X", -64, 63), 0, 0.0},
        {"wacom tilt full left", app::xinput::tilt_value, axis(3, "Abs Tilt X", -64, 63), -64, -1.0},
        {"wacom tilt half right", app::xinput::tilt_value, axis(3, "Abs Tilt X", -64, 63), 32, 0.5},
        {"libinput tilt full right", app::xinput::tilt_value, axis(3, "Abs Tilt X", -64, 64), 64, 1.0},
        {"tilt on a range above zero", app::xinput::tilt_value, axis(3, "Abs Tilt X", 0, 127), 127, 1.0},
        {"tilt on a range above zero, its middle", app::xinput::tilt_value, axis(3, "Abs Tilt X", 0, 127), 63.5, 0.0},
        {"art pen straight", app::xinput::rotation_value, axis(5, "Abs Wheel", -900, 899), 0, 0.0},
        {"art pen half a turn back", app::xinput::rotation_value, axis(5, "Abs Wheel", -900, 899), -900, -180.0},
        {"art pen a quarter turn", app::xinput::rotation_value, axis(5, "Abs Wheel", -900, 899), 450, 90.0},
        {"rotation on a range from zero", app::xinput::rotation_value, axis(5, "Abs Rotary Z", 0, 3600), 900, 90.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Tight enough to catch a wrong divisor: 32 / 63 would give about 0.508.
        EXPECT_NEAR(c.read(c.axis, c.raw), c.expected, 1e-9);
    }
}

TEST(XinputPens, EventValuesFollowTheMaskBits) {
    Event e;
    // Valuators 0, 1, 2 and 9 given (a mask of two bytes), the values packed in that order.
    e.mask = {0b0000'0111, 0b0000'0010};
    // Bit 1 of the second byte stands for valuator 8 + 1 = 9. The values have no gaps, so 900, the
    // fourth value, belongs to valuator 9 and not to 3.
    e.values = {100, 200, 300, 900};
    EXPECT_EQ(app::xinput::event_values(e), (std::map<int, double>{{0, 100}, {1, 200}, {2, 300}, {9, 900}}));
    // A short list of values fills the first bits only.
    e.values = {100, 200};
    EXPECT_EQ(app::xinput::event_values(e), (std::map<int, double>{{0, 100}, {1, 200}}));
    // Two values are still in the list, but without mask bits they belong to no valuator.
    e.mask.clear();
    EXPECT_TRUE(app::xinput::event_values(e).empty());
}

// An event of device `id` giving the valuators `numbers` their `values`.
Event pen_event(EventKind kind, int id, int button, bool button1_down, const std::vector<int>& numbers,
                const std::vector<double>& values) {
    Event e;
    e.kind = kind;
    e.device = id;
    e.button = button;
    e.button1_down = button1_down;
    // Two bytes hold valuators 0 to 15, so numbers must stay within that range.
    e.mask.assign(2, 0);
    for (int n : numbers) e.mask[static_cast<std::size_t>(n / 8)] |= static_cast<std::uint8_t>(1u << (n % 8));
    // Packed in the order of the mask bits, so numbers has to be ascending and, for a full event,
    // as long as values.
    e.values = values;
    return e;
}

TEST(XinputPens, AStrokeOfEachPenReachesTheHandlerAsTabletPoints) {
    // One decoder for all steps: it keeps the last known values of each pen, which fill in what an
    // event leaves out.
    PenDecoder decoder;
    (void)decoder.set_devices(every_recorded_device());
    const std::vector<int> all = {0, 1, 2, 3, 4, 5};
    struct Step {
        const char* what;
        Event event;
        std::optional<TabletEventType> type;  // none: not a pen's event
        bool stored;                          // the handler keeps its values
        double pressure, tilt_x, tilt_y, rotation;
    };
    // The steps run in order and lean on each other. Pressure 13107 / 65535 = 0.2 and wheel 450 /
    // 900 × 180 = 90; the harder drag gives neither tilt nor wheel, so 0.5, −0.25 and 90 come from
    // the press before it. The barrel button brings no values at all and repeats the last ones.
    // button1_down is the state before the event: false as the tip goes down, true as it lifts.
    const Step steps[] = {
        {"the wacom stylus in the air", pen_event(EventKind::Motion, 12, 0, false, all, {10, 10, 0, 32, -16, 0}),
         TabletEventType::MouseMoved, false, 0.0, 0.5, -0.25, 0.0},
        {"its tip down", pen_event(EventKind::Press, 12, 1, false, all, {10, 10, 13107, 32, -16, 450}),
         TabletEventType::LeftMouseDown, true, 0.2, 0.5, -0.25, 90.0},
        // The driver leaves out what did not change: only x, y and pressure are given.
        {"drawn harder", pen_event(EventKind::Motion, 12, 0, true, {0, 1, 2}, {20, 12, 65535}),
         TabletEventType::LeftMouseDragged, true, 1.0, 0.5, -0.25, 90.0},
        {"a barrel button", pen_event(EventKind::Press, 12, 2, true, {}, {}), TabletEventType::Other, false,
         1.0, 0.5, -0.25, 90.0},
        {"the tip lifted", pen_event(EventKind::Release, 12, 1, true, {2}, {0}), TabletEventType::LeftMouseUp,
         false, 0.0, 0.5, -0.25, 90.0},
        {"the eraser end down", pen_event(EventKind::Press, 13, 1, false, all, {5, 5, 32767.5, -64, 0, 0}),
         TabletEventType::LeftMouseDown, true, 0.5, -1.0, 0.0, 0.0},
        {"a libinput art pen drawn", pen_event(EventKind::Motion, 20, 0, true, all, {9, 9, 2047, 64, 32, 8388607.5}),
         TabletEventType::LeftMouseDragged, true, 1.0, 1.0, 0.5, 90.0},
        {"a pen without tilt", pen_event(EventKind::Press, 21, 1, false, {0, 1, 2}, {1, 1, 1023.5}),
         TabletEventType::LeftMouseDown, true, 0.5, 0.0, 0.0, 0.0},
        {"a pen in a Wayland session", pen_event(EventKind::Motion, 30, 0, true, all, {1, 1, 65535, 0, 63, -450}),
         TabletEventType::LeftMouseDragged, true, 1.0, 0.0, 63.0 / 64.0, -90.0},
        {"the mouse", pen_event(EventKind::Press, 8, 1, false, {0, 1}, {3, 4}), std::nullopt, false, 0, 0, 0, 0},
        {"the puck", pen_event(EventKind::Press, 14, 1, false, all, {1, 1, 0, 0, 0, 0}), std::nullopt, false,
         0, 0, 0, 0},
    };
    // The tablet state is shared by the whole process, so it is cleared here and again at the end;
    // otherwise values of one test would show up in another.
    app::reset_tablet_state();
    // A fixed time counted from the clock's origin, so the freshness checks below do not depend on
    // how long the test runs.
    const auto now = app::tablet_clock_origin() + std::chrono::seconds(5);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const std::optional<TabletEvent> decoded = decoder.decode(s.event);
        ASSERT_EQ(decoded.has_value(), s.type.has_value());
        // An event of the mouse or the puck ends here and never reaches the handler.
        if (!decoded) continue;
        EXPECT_EQ(decoded->type, *s.type);
        EXPECT_EQ(decoded->subtype, app::tablet_point_subtype);
        EXPECT_NEAR(decoded->pressure, s.pressure, 1e-9);
        EXPECT_NEAR(decoded->tilt_x, s.tilt_x, 1e-9);
        EXPECT_NEAR(decoded->tilt_y, s.tilt_y, 1e-9);
        EXPECT_NEAR(decoded->rotation, s.rotation, 1e-9);
        const app::TabletState before = app::tablet_state();
        (void)app::tablet_event_handler(*decoded, now);
        const app::TabletState after = app::tablet_state();
        // Of the decoded events only a press and a drag of the tip are stored. Hovering, a barrel
        // button and the lift leave the state alone: the lift decodes to pressure 0, yet the state
        // keeps the 1.0 of the drag.
        if (s.stored) {
            EXPECT_FLOAT_EQ(after.pressure, static_cast<float>(s.pressure));
            EXPECT_FLOAT_EQ(after.tilt_x, static_cast<float>(s.tilt_x));
            EXPECT_FLOAT_EQ(after.rotation, static_cast<float>(s.rotation));
            EXPECT_TRUE(after.last_event_ms);
        } else {
            EXPECT_EQ(after.pressure, before.pressure);
            EXPECT_EQ(after.last_event_ms, before.last_event_ms);
        }
    }
    const app::TabletState end = app::tablet_state();
    EXPECT_TRUE(end.tilt_seen);
    EXPECT_TRUE(end.rotation_seen);
    // A stored pressure counts for 300 ms, that limit included; one millisecond later there is
    // none.
    EXPECT_TRUE(app::tablet_pressure(now + std::chrono::milliseconds(300)));
    EXPECT_FALSE(app::tablet_pressure(now + std::chrono::milliseconds(301)));
    app::reset_tablet_state();
}

TEST(XinputPens, APenUnpluggedMidStrokeIsForgotten) {
    PenDecoder decoder;
    (void)decoder.set_devices({mouse(), wacom_stylus()});
    EXPECT_TRUE(decoder.decode(pen_event(EventKind::Motion, 12, 0, true, {2}, {30000})));
    // The tablet goes, and its id comes back as a mouse's: what still arrives for it is no
    // pen's.
    EXPECT_EQ(decoder.set_devices({mouse()}), std::vector<int>{});
    // The same event as above: only the new device list makes the difference.
    EXPECT_FALSE(decoder.decode(pen_event(EventKind::Motion, 12, 0, true, {2}, {30000})));
    Device reused = mouse();
    // A mouse under the pen's old id: what the id stood for earlier must not carry over.
    reused.id = 12;
    EXPECT_EQ(decoder.set_devices({mouse(), reused}), std::vector<int>{});
    EXPECT_FALSE(decoder.decode(pen_event(EventKind::Press, 12, 1, false, {0, 1}, {1, 1})));
    // Plugged in again, the pen starts from the values the list gives.
    Device back = wacom_stylus();
    // Index 3 is Abs Tilt X, and −32 / 64 = −0.5. The press below gives only the pressure, so the
    // tilt it reports can come from nowhere but this list.
    back.valuators[3].value = -32;
    EXPECT_EQ(decoder.set_devices({back}), std::vector<int>{12});
    const auto first = decoder.decode(pen_event(EventKind::Press, 12, 1, false, {2}, {65535}));
    ASSERT_TRUE(first);
    EXPECT_DOUBLE_EQ(first->tilt_x, -0.5);
    EXPECT_DOUBLE_EQ(first->pressure, 1.0);
}

TEST(XinputSource, WithoutAServerThereIsNoSource) {
    const test::EnvGuard guard({"DISPLAY"});
    ::unsetenv("DISPLAY");
    int events = 0;
    const auto count = [&events](const TabletEvent&) { ++events; };
    // The empty name leaves the choice to DISPLAY, which is unset, so there is no server to reach;
    // a null pointer is the answer, not an exception.
    EXPECT_EQ(app::XinputPenSource::start("", 0, count), nullptr);
    // A display name no server answers to.
    EXPECT_EQ(app::XinputPenSource::start(":64999", 0, count), nullptr);
    // The callback counts through a reference, so an event sent by either failed start would show
    // here.
    EXPECT_EQ(events, 0);
}

}  // namespace
}  // namespace quillery
