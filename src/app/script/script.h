// The interface-script player of automated runs: a text file of steps read once at
// start-up, played one input step a frame through the toolkit's input, finding widgets by
// the texts the last frame showed.
//
// The player itself never touches the toolkit: `Player::step` writes synthetic events into
// a `RawInput`, and `deliver` hands them to the toolkit's IO (Dear ImGui 1.86 keeps input
// as state, not as a queue, so the pointer and the button are written again every frame).
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct ImGuiContext;
struct ImGuiIO;

namespace quillery::ui::common {
struct Element;
}

namespace quillery::script {

// ---- Input ----

struct Modifiers {
    bool alt = false;
    bool ctrl = false;
    bool shift = false;
    bool mac_cmd = false;
    bool command = false;
    friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

// A key of the toolkit's key naming ("Enter", "ArrowLeft", "A", "5", ...), as the
// windowing system's key code that the toolkit's key map and `IsKeyPressed` use.
struct Key {
    int code = 0;
    std::string name;
    friend bool operator==(const Key&, const Key&) = default;
};
// The key of a name; none for a name outside the table.
std::optional<Key> key_named(std::string_view name);

struct PointerMoved {
    float x = 0.f, y = 0.f;
};
struct PointerButton {
    bool pressed = false;
    Modifiers modifiers;
    // The secondary (right) button rather than the primary one.
    bool secondary = false;
};
struct KeyEvent {
    Key key;
    bool pressed = false;
    Modifiers modifiers;
};
struct TextEvent {
    std::string text;
};
using Event = std::variant<PointerMoved, PointerButton, KeyEvent, TextEvent>;

// The frame's raw input as the player sees it: the events it adds and the modifier state
// it writes (absent: left as the windowing system gave it).
struct RawInput {
    std::vector<Event> events;
    std::optional<Modifiers> modifiers;
};

// A text painted in a frame with its rectangle in interface points.
struct ScreenText {
    std::string text;
    float min_x = 0.f, min_y = 0.f, max_x = 0.f, max_y = 0.f;
};

// ---- Steps ----

struct Point {
    float x = 0.f, y = 0.f;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Target {
    std::string text;
    std::optional<std::uint32_t> index;  // 1-based occurrence; 0 counts as 1
    friend bool operator==(const Target&, const Target&) = default;
};

namespace step {
struct Move {
    float x = 0.f, y = 0.f;
};
struct Button {
    bool pressed = false;
    // A press after the first of one double (or triple) click.
    bool again = false;
    // The secondary (right) button.
    bool secondary = false;
};
struct Key {
    script::Key key;
    bool pressed = false;
    Modifiers modifiers;
};
struct Text {
    std::string text;
};
struct Action {
    std::string text;
};
struct Directive {
    std::string text;
};
// A run of `frames` waits, played one a frame (a count keeps "wait 1000000000" small).
struct Wait {
    std::uint32_t frames = 1;
};
// Played one move a frame from the pointer position where it starts (`from`, taken then).
struct Glide {
    float x = 0.f, y = 0.f;
    std::uint32_t frames = 1;
    std::optional<Point> from;
    std::uint32_t done = 0;
};
struct Nudge {
    float dx = 0.f, dy = 0.f;
    std::uint32_t frames = 1;
};
struct Pointer {
    Target target;
    float dx = 0.f, dy = 0.f;
    std::uint32_t frames = 0;
    std::uint32_t clicks = 0;  // 0 glide only, 1 click, 2 double click
    std::uint32_t attempts = 0;
    bool secondary = false;  // the clicks press the secondary (right) button
};
// A pointer step in font units of the current glyph, mapped with the canvas's camera of the
// frame before: a move, clicks, or a drag to `to` over `frames` frames.
struct GlyphPointer {
    float x = 0.f, y = 0.f;
    std::optional<Point> to;
    std::uint32_t frames = 6;
    std::uint32_t clicks = 0;
    std::uint32_t attempts = 0;
};
struct WaitFor {
    std::string text;
    std::uint32_t limit = 900;
    std::uint32_t waited = 0;
    bool gone = false;
};
}  // namespace step

using Step = std::variant<step::Move, step::Button, step::Key, step::Text, step::Action, step::Directive, step::Wait,
                          step::Glide, step::Nudge, step::Pointer, step::WaitFor, step::GlyphPointer>;

// The glyph canvas's camera as a frame drew it: points per font unit and the current
// glyph's origin on screen.
struct CanvasCamera {
    float zoom = 1.f;
    float x = 0.f, y = 0.f;
    friend bool operator==(const CanvasCamera&, const CanvasCamera&) = default;
};
// The camera of the frame's glyph canvas, read from its recorded values; none without one.
std::optional<CanvasCamera> canvas_camera(std::span<const ui::common::Element> elements);

// ---- Script reading ----

// The part of a bilingual "Français | English" text for the interface language, trimmed.
std::string pick_language(std::string_view text, bool french);

// A target in double quotes at the start of `text` (after white space), with an optional
// "#N" occurrence; `rest` receives what follows. None without both quotes.
std::optional<Target> parse_target(std::string_view text, std::string_view* rest = nullptr);

// The steps of a whole script text; lines that do not parse are skipped.
std::deque<Step> parse_script(std::string_view text, bool french);

// ---- Finding targets ----

// The centre of the text matching `target` ("|" separates alternatives, "*" at either end
// matches a beginning, an end or a part); the last match without an index.
std::optional<Point> find_target(std::span<const ScreenText> texts, std::string_view target,
                                 std::optional<std::uint32_t> index = std::nullopt);

// The labelled, visible elements of a frame's widget registry as screen texts, layer by
// layer from the bottom (background, then the windows in the toolkit's display order of
// `context` when given, then popups and tooltips), in record order within a window.
std::vector<ScreenText> screen_texts(std::span<const ui::common::Element> elements, ImGuiContext* context = nullptr);

// ---- The player ----

class Player {
public:
    // Frames that pass before the first step is played.
    static constexpr std::uint32_t start_delay = 11;
    // Frames a target is looked for before the step is given up.
    static constexpr std::uint32_t target_attempts = 90;

    // The player of a script file; none when it cannot be read as UTF-8 text.
    static std::optional<Player> load(const std::filesystem::path& path, bool french);
    static Player from_text(std::string_view text, bool french);

    // One frame: may add events to `input` and write its modifiers, and may queue actions.
    // `texts` are the screen texts of the previous frame. Reports of targets never found
    // and of waits that ran out go to `errors` (standard error when null).
    void step(RawInput& input, std::span<const ScreenText> texts, std::string* errors = nullptr);

    // The action texts produced since the last call, in order; the list is left empty.
    std::vector<std::string> take_actions();

    bool has_steps() const { return !steps.empty(); }

    std::deque<Step> steps;
    std::vector<std::string> actions;
    std::string description;
    std::vector<std::string> directives;
    Point pointer;
    std::uint32_t frame_counter = 0;
    Modifiers held;
    // What a window recording reads: the primary button is held; it went down this frame;
    // the descriptions of the steps that ended this frame.
    bool button_held = false;
    bool went_down = false;
    // The secondary button is held (a right click's press).
    bool secondary_held = false;
    // This frame's press continues a double click: the toolkit counts it with the one before
    // however long the frames between took (a loaded machine, a sanitizer build).
    bool click_again = false;
    std::vector<std::string> step_labels;
    // Whether a pointer step ever ran: from then on the synthetic pointer is the toolkit's.
    bool pointer_active = false;
    // The glyph canvas's camera of the last frame, for the steps in font units.
    std::optional<CanvasCamera> canvas;

private:
    enum class Front { Expanded, Held, Played };
    Front expand_front(std::span<const ScreenText> texts, std::string& errors);
};

// Hands the events of `input` to the toolkit's IO in order and keeps the synthetic pointer
// and button of `player` in force (the windowing backend resets them every frame).
void deliver(const RawInput& input, const Player& player, ImGuiIO& io);

// The timeout report of a text that did not appear (or, `gone`, did not go away).
std::string wait_timeout_report(std::string_view expected, bool gone, std::span<const ScreenText> texts);

}  // namespace quillery::script
