// The interface-script player: reading scripts, playing them frame by frame against the
// texts of the previous frame, and the reports of targets and waits that fail.
#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "app/script/script.h"
#include "app/ui/common/common.h"
#include "support/headless_ui.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using script::Player;
using script::ScreenText;

// One frame's input as a readable line: "move 10 20", "down", "up", "rdown" and "rup" for
// the secondary button, "key↓S", "text a",
// "action x", "" for a frame without events.
std::string describe(const script::RawInput& input) {
    std::string out;
    for (const auto& e : input.events) {
        if (!out.empty()) out += "; ";
        if (const auto* m = std::get_if<script::PointerMoved>(&e)) {
            out += "move " + std::to_string(std::lround(m->x)) + " " + std::to_string(std::lround(m->y));
        } else if (const auto* b = std::get_if<script::PointerButton>(&e)) {
            out += std::string(b->secondary ? "r" : "") + (b->pressed ? "down" : "up");
        } else if (const auto* k = std::get_if<script::KeyEvent>(&e)) {
            out += std::string("key") + (k->pressed ? "↓" : "↑") + k->key.name;
        } else if (const auto* t = std::get_if<script::TextEvent>(&e)) {
            out += "text " + t->text;
        }
    }
    return out;
}

// Plays `frames` frames with the same screen texts; the events of each frame.
struct Played {
    std::vector<std::string> frames;
    std::vector<script::RawInput> inputs;
    std::string errors;
};
Played play(Player& player, int frames, const std::vector<ScreenText>& texts = {}) {
    Played out;
    for (int i = 0; i < frames; ++i) {
        script::RawInput input;
        player.step(input, texts, &out.errors);
        out.frames.push_back(describe(input));
        out.inputs.push_back(std::move(input));
    }
    return out;
}

// Plays the script past the start delay; returns the frames from the first played one.
Played play_script(std::string_view text, int frames, const std::vector<ScreenText>& texts = {}, bool french = false) {
    Player player = Player::from_text(text, french);
    play(player, static_cast<int>(Player::start_delay));
    return play(player, frames, texts);
}

ScreenText text_at(std::string text, float x, float y, float w = 40.f, float h = 20.f) {
    return {std::move(text), x, y, x + w, y + h};
}

TEST(ScriptPlayer, NothingHappensDuringTheFirstElevenFrames) {
    const std::vector<ScreenText> texts = {text_at("Save", 100, 100)};
    Player player = Player::from_text("click \"Save\"", false);
    const Played early = play(player, 11, texts);
    for (const auto& f : early.frames) EXPECT_EQ(f, "");
    for (const auto& input : early.inputs) EXPECT_FALSE(input.modifiers.has_value());
    const Played later = play(player, 4, texts);
    EXPECT_EQ(later.frames, (std::vector<std::string>{"move 120 110", "down", "up", ""}));
    EXPECT_FALSE(player.has_steps());
}

TEST(ScriptPlayer, TargetsChooseAmongScreenTexts) {
    const std::vector<ScreenText> texts = {text_at("Save", 0, 0), text_at("Enregistrer", 200, 0),
                                           text_at("Save", 100, 0), text_at("Save as…", 300, 0)};
    struct Case {
        const char* target;
        std::optional<std::uint32_t> index;
        std::optional<script::Point> point;
    };
    const Case cases[] = {
        {"Save", std::nullopt, script::Point{120, 10}},   // the one painted last
        {"Save", 1, script::Point{20, 10}},               // the first
        {"Save", 0, script::Point{20, 10}},               // 0 counts as 1
        {"Save", 3, std::nullopt},                        // fewer than 3
        {"Enregistrer|Save", std::nullopt, script::Point{220, 10}},
        {"Nope | Save", 2, script::Point{120, 10}},       // alternatives are trimmed
        {"Save*", std::nullopt, script::Point{320, 10}},  // starts with
        {"*as…", std::nullopt, script::Point{320, 10}},   // ends with
        {"*ave a*", std::nullopt, script::Point{320, 10}},  // contains
        {"save", std::nullopt, std::nullopt},             // case matters
        {"Save as", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(script::find_target(texts, c.target, c.index), c.point) << c.target;
    }
    const std::vector<ScreenText> padded = {text_at("  OK \n", 0, 0)};
    EXPECT_TRUE(script::find_target(padded, "OK").has_value()) << "screen texts are trimmed";
}

TEST(ScriptPlayer, ReadsTargetsWithOccurrencesAndWords) {
    std::string_view rest;
    auto t = script::parse_target("  \"Save\"#2 10 @5,-3", &rest);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->text, "Save");
    EXPECT_EQ(t->index, 2u);
    EXPECT_EQ(rest, " 10 @5,-3");
    t = script::parse_target("\"a b\"#x", &rest);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->text, "a b");
    EXPECT_FALSE(t->index);
    EXPECT_EQ(rest, "#x");
    EXPECT_FALSE(script::parse_target("Save"));
    EXPECT_FALSE(script::parse_target("\"Save"));
    EXPECT_FALSE(script::parse_target("x \"Save\""));
}

TEST(ScriptPlayer, GlidesMovesAndClicksOverTheirFrames) {
    const std::vector<ScreenText> texts = {text_at("OK", 100, 100)};  // centre (120, 110)

    Played p = play_script("glide \"OK\"", 21, texts);
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(p.frames[i].starts_with("move ")) << i;
    EXPECT_EQ(p.frames[19], "move 120 110");
    EXPECT_EQ(p.frames[20], "");

    p = play_script("glide \"OK\" 0", 2, texts);
    EXPECT_EQ(p.frames, (std::vector<std::string>{"move 120 110", ""}));

    p = play_script("click \"OK\" 10 @5,-3", 17, texts);
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(p.frames[i].starts_with("move ")) << i;
    EXPECT_EQ(p.frames[9], "move 125 107");
    EXPECT_EQ(std::vector<std::string>(p.frames.begin() + 10, p.frames.end()),
              (std::vector<std::string>{"", "", "", "", "down", "up", ""}));

    p = play_script("dbl \"OK\"", 6, texts);
    EXPECT_EQ(p.frames, (std::vector<std::string>{"move 120 110", "down", "up", "down", "up", ""}));

    p = play_script("glide 100 200\nclick 10 20\ndbl 5 5 2", 12);
    EXPECT_EQ(p.frames, (std::vector<std::string>{"move 100 200", "move 10 20", "down", "up", "move 8 13", "move 5 5",
                                                  "", "", "", "", "down", "up"}));
}

// On a loaded machine a frame can take a quarter of a second, longer than the toolkit allows
// between the presses of a double click: a scripted double click still counts as one, and two
// scripted single clicks still do not.
TEST(ScriptPlayer, ADoubleClickCountsHoweverSlowTheFrames) {
    struct Case {
        const char* script;
        bool double_click;
    };
    const Case cases[] = {{"dbl 100 100", true}, {"gdbl 0 0", true}, {"click 100 100\nclick 100 100", false}};
    for (const Case& c : cases) {
        test::HeadlessUi ui;
        ImGuiIO& io = ImGui::GetIO();
        Player player = Player::from_text(c.script, false);
        player.canvas = script::CanvasCamera{1.f, 100.f, 100.f};
        bool seen = false;
        for (int frame = 0; frame < 40; ++frame) {
            io.DeltaTime = 0.25f;
            script::RawInput input;
            player.step(input, {});
            script::deliver(input, player, io);
            ui.frame([&] { seen |= ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left); });
        }
        EXPECT_EQ(seen, c.double_click) << c.script;
    }
}

// "rclick" presses the secondary button on its target, and the toolkit sees a right click,
// not a left one.
TEST(ScriptPlayer, ARightClickPressesTheSecondaryButton) {
    const std::vector<ScreenText> texts = {text_at("Row", 100, 100)};  // centre (120, 110)
    Played p = play_script("rclick \"Row\" @5,0\nclick \"Row\"", 7, texts);
    EXPECT_EQ(p.frames, (std::vector<std::string>{"move 125 110", "rdown", "rup", "move 120 110", "down", "up", ""}));

    test::HeadlessUi ui;
    ImGuiIO& io = ImGui::GetIO();
    Player player = Player::from_text("move 5 5\nwait 2\nrclick \"Row\"", false);
    int right = 0;
    int left = 0;
    bool held = false;
    for (int frame = 0; frame < 30; ++frame) {
        script::RawInput input;
        player.step(input, texts);
        script::deliver(input, player, io);
        ui.frame([&] {
            right += ImGui::IsMouseReleased(ImGuiMouseButton_Right) ? 1 : 0;
            left += ImGui::IsMouseClicked(ImGuiMouseButton_Left) || ImGui::IsMouseReleased(ImGuiMouseButton_Left) ? 1 : 0;
            held |= ImGui::IsMouseDown(ImGuiMouseButton_Right) && io.MousePos.x == 120.f;
        });
    }
    EXPECT_EQ(right, 1);
    EXPECT_EQ(left, 0);
    EXPECT_TRUE(held);
    EXPECT_FALSE(player.button_held);
    EXPECT_FALSE(player.secondary_held);
}

TEST(ScriptPlayer, NudgeFollowsTheSmoothCurveToTheExactEnd) {
    Player player = Player::from_text("move 3 4\nnudge 10 0 5", false);
    play(player, static_cast<int>(Player::start_delay) + 1);
    std::vector<float> xs;
    for (int i = 0; i < 5; ++i) {
        script::RawInput input;
        player.step(input, {});
        ASSERT_EQ(input.events.size(), 1u);
        const auto& m = std::get<script::PointerMoved>(input.events[0]);
        xs.push_back(m.x);
        EXPECT_EQ(m.y, 4.f);
    }
    // s(t) = t²(3 − 2t) at t = 1/5 … 5/5.
    const float expected[] = {3.f + 1.04f, 3.f + 3.52f, 3.f + 6.48f, 3.f + 8.96f, 13.f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(xs[i], expected[i], 1e-4f) << i;
    EXPECT_EQ(xs[4], 13.f);
    EXPECT_EQ(player.pointer, (script::Point{13.f, 4.f}));
}

TEST(ScriptPlayer, TypingWaitingAndKeys) {
    Played p = play_script("type abc", 10);
    EXPECT_EQ(p.frames, (std::vector<std::string>{"text a", "", "", "text b", "", "", "text c", "", "", ""}));

    p = play_script("type Bonjour | Hello", 20, {}, true);
    std::string typed;
    for (const auto& f : p.frames) {
        if (f.starts_with("text ")) typed += f.substr(5);
    }
    EXPECT_EQ(typed, "Bonjour");
    p = play_script("type é€", 4);
    EXPECT_EQ(p.frames[0], "text é");
    EXPECT_EQ(p.frames[3], "text €");

    struct WaitCase {
        const char* line;
        std::size_t waits;
    };
    const WaitCase waits[] = {{"wait 2.9", 2}, {"wait -1", 0}, {"wait x", 0}, {"wait", 0}, {"wait 3", 3}};
    for (const WaitCase& c : waits) {
        Player counted = Player::from_text(std::string(c.line) + "\naction done", false);
        play(counted, static_cast<int>(Player::start_delay));
        std::size_t frames_before_action = 0;
        for (;;) {
            script::RawInput input;
            counted.step(input, {});
            if (!counted.take_actions().empty()) break;
            ++frames_before_action;
            ASSERT_LT(frames_before_action, 10u) << c.line;
        }
        EXPECT_EQ(frames_before_action, c.waits) << c.line;
    }

    p = play_script("key S cmd shift\nkeydown Space\nkeyup Space", 4);
    EXPECT_EQ(p.frames, (std::vector<std::string>{"key↓S", "key↑S", "key↓Space", "key↑Space"}));
    const auto& press = std::get<script::KeyEvent>(p.inputs[0].events[0]);
    EXPECT_EQ(press.modifiers, (script::Modifiers{.shift = true, .mac_cmd = true, .command = true}));
    EXPECT_EQ(*p.inputs[0].modifiers, press.modifiers);
    EXPECT_EQ(*p.inputs[1].modifiers, press.modifiers) << "the release carries its modifiers";
    EXPECT_EQ(*p.inputs[2].modifiers, script::Modifiers{}) << "keydown holds none";
    EXPECT_EQ(std::get<script::KeyEvent>(p.inputs[2].events[0]).modifiers, script::Modifiers{});

    p = play_script("key NoSuchKey\nkey\nkey a alt", 2);
    EXPECT_EQ(p.frames, (std::vector<std::string>{"key↓A", "key↑A"}));
    EXPECT_TRUE(std::get<script::KeyEvent>(p.inputs[0].events[0]).modifiers.alt);
}

TEST(ScriptPlayer, ModifiersHeldByAKeyPressReachTheButtons) {
    Player player = Player::from_text("keydown Enter\nkey A shift\ndown", false);
    play(player, static_cast<int>(Player::start_delay));
    const Played p = play(player, 4);
    // The press of A holds shift; its release lets go.
    EXPECT_TRUE(p.inputs[1].modifiers->shift);
    EXPECT_FALSE(p.inputs[3].modifiers->shift);
    EXPECT_FALSE(std::get<script::PointerButton>(p.inputs[3].events[0]).modifiers.shift);
    EXPECT_TRUE(player.button_held);
}

// The wheel's notches are played as keys: a press turns the wheel one notch with the line's
// modifiers held; the release turns nothing, and no key of the toolkit goes down.
TEST(ScriptPlayer, WheelNotchesArePlayedAsKeys) {
    const Played p = play_script("key WheelUp alt\nkey WheelDown\nkey WheelUp", 6);
    EXPECT_EQ(p.frames, (std::vector<std::string>{"key↓WheelUp", "key↑WheelUp", "key↓WheelDown", "key↑WheelDown",
                                                  "key↓WheelUp", "key↑WheelUp"}));
    test::HeadlessUi ui;
    ImGuiIO& io = ImGui::GetIO();
    const Player player = Player::from_text("", false);
    struct Case {
        std::size_t frame;
        float wheel;
        bool alt;
    };
    for (const Case& c : {Case{0, 1.f, true}, Case{1, 0.f, true}, Case{2, -1.f, false}, Case{3, 0.f, false}}) {
        SCOPED_TRACE(p.frames[c.frame]);
        io.MouseWheel = 0.f;
        script::deliver(p.inputs[c.frame], player, io);
        EXPECT_FLOAT_EQ(io.MouseWheel, c.wheel);
        EXPECT_EQ(io.KeyAlt, c.alt);
        for (bool down : io.KeysDown) EXPECT_FALSE(down);
    }
}

TEST(ScriptPlayer, ActionsAndDirectivesAreCollectedInOrder) {
    Player player = Player::from_text(
        "caption ^Bonjour | Hello\naction view font\ncamera zoom 2\nspeed 0.5\nstart now\naction  a11y  \n# comment\nbogus",
        true);
    play(player, static_cast<int>(Player::start_delay));
    script::RawInput input;
    player.step(input, {});
    EXPECT_EQ(player.take_actions(), (std::vector<std::string>{"view font"}));
    EXPECT_EQ(player.description, "action view font");
    player.step(input, {});
    EXPECT_EQ(player.take_actions(), (std::vector<std::string>{"a11y"}));
    EXPECT_TRUE(player.take_actions().empty());
    EXPECT_EQ(player.directives, (std::vector<std::string>{"caption ^ Bonjour", "camera zoom 2", "speed 0.5", "start"}));
    EXPECT_FALSE(player.has_steps());

    Player english = Player::from_text("caption ^Bonjour | Hello\ncaption Salut", false);
    play(english, static_cast<int>(Player::start_delay) + 1);
    EXPECT_EQ(english.directives, (std::vector<std::string>{"caption ^ Hello", "caption Salut"}));
}

TEST(ScriptPlayer, WaitsHoldTheQueueUntilTheTextComesOrGoes) {
    Player player = Player::from_text("waitfor \"Done\"\naction after", false);
    play(player, static_cast<int>(Player::start_delay));
    Played p = play(player, 5);
    EXPECT_EQ(player.description, "attente de « Done »");
    EXPECT_TRUE(player.take_actions().empty());
    p = play(player, 1, {text_at("Done", 0, 0)});
    EXPECT_EQ(player.take_actions(), (std::vector<std::string>{"after"}));
    EXPECT_TRUE(p.errors.empty());

    Player gone = Player::from_text("waitgone \"Busy*\" 3\naction after", false);
    play(gone, static_cast<int>(Player::start_delay));
    p = play(gone, 3, {text_at("Busy now", 0, 0)});
    EXPECT_TRUE(gone.take_actions().empty());
    p = play(gone, 1, {});
    EXPECT_EQ(gone.take_actions(), (std::vector<std::string>{"after"}));
}

TEST(ScriptPlayer, AWaitThatRunsOutReportsWhatWasOnScreen) {
    const std::vector<ScreenText> texts = {text_at("Exporting the family", 0, 0, 100, 20), text_at("Cancel", 200, 0),
                                           text_at("Family", 300, 40)};
    Player player = Player::from_text("waitfor \"Done: family exported\" 0\naction next", false);
    play(player, static_cast<int>(Player::start_delay));
    const Played p = play(player, 1, texts);
    EXPECT_EQ(player.take_actions(), (std::vector<std::string>{"next"})) << "the script goes on";
    EXPECT_EQ(p.errors,
              "texte attendu introuvable : « Done: family exported »\n"
              "  3 textes relevés, dont : [\"Family\", \"Cancel\", \"Exporting the family\"]\n"
              "  à l'écran : \"Exporting the family\" en 50,10\n");
}

TEST(ScriptPlayer, ATargetNeverShownIsGivenUpAfterNinetyFrames) {
    Player player = Player::from_text("click \"Missing\"\naction next", false);
    play(player, static_cast<int>(Player::start_delay));
    Played p = play(player, 90);
    EXPECT_TRUE(p.errors.empty());
    EXPECT_EQ(player.description, "cible « Missing »");
    p = play(player, 1);
    EXPECT_EQ(p.errors, "cible introuvable : « Missing »\n");
    EXPECT_EQ(player.take_actions(), (std::vector<std::string>{"next"}));
}

TEST(ScriptPlayer, GlyphStepsMapFontUnitsWithTheCanvasCamera) {
    Player player = Player::from_text("gclick 50 350\ngdrag 0 0 100 -100 2\ngdbl 10 10\ngmove 0 100", false);
    player.canvas = script::CanvasCamera{0.5f, 400.f, 600.f};
    play(player, static_cast<int>(Player::start_delay));
    const Played p = play(player, 13);
    EXPECT_EQ(p.frames, (std::vector<std::string>{"move 425 425", "down", "up",                  // gclick
                                                  "move 400 600", "down", "move 425 625", "move 450 650", "up",  // gdrag over 2
                                                  "move 405 595", "down", "up", "down", "up"}))  // gdbl
        << testing::PrintToString(p.frames);
    // The camera of the frame before is read at the step's turn.
    player.canvas = script::CanvasCamera{1.f, 0.f, 0.f};
    EXPECT_EQ(play(player, 1).frames, std::vector<std::string>{"move 0 -100"});
}

TEST(ScriptPlayer, GlyphStepsWithoutACanvasAreGivenUpLikeMissingTargets) {
    Player player = Player::from_text("gclick 1 2\naction next", false);
    play(player, static_cast<int>(Player::start_delay));
    Played p = play(player, 90);
    EXPECT_TRUE(p.errors.empty());
    p = play(player, 1);
    EXPECT_EQ(p.errors, "cible introuvable : « canevas du glyphe »\n");
    EXPECT_EQ(player.take_actions(), (std::vector<std::string>{"next"}));
}

TEST(ScriptPlayer, TheCanvasCameraIsReadFromTheRegistry) {
    ui::common::Element label;
    label.label = "x";
    ui::common::Element canvas;
    canvas.role = ui::common::Role::Canvas;
    canvas.values = "zoom=0.46 origin=445.000,565.000 glyph=500.500,565.000";
    EXPECT_EQ(script::canvas_camera(std::vector{label}), std::nullopt);
    const auto cam = script::canvas_camera(std::vector{label, canvas});
    ASSERT_TRUE(cam);
    EXPECT_EQ(*cam, (script::CanvasCamera{0.46f, 500.5f, 565.f}));
}

TEST(ScriptPlayer, HugeCountsStaySmall) {
    // A billion waits or glide frames are counted, not queued one by one.
    Player player = Player::from_text("wait 1e9\nglide 10 10 4000000000", false);
    EXPECT_EQ(player.steps.size(), 2u);
    play(player, static_cast<int>(Player::start_delay) + 3);
    EXPECT_EQ(player.description, "wait");
    Player coords = Player::from_text("move inf nan\nmove 1e39 5", false);
    const Played p = [&] {
        play(coords, static_cast<int>(Player::start_delay));
        return play(coords, 2);
    }();
    EXPECT_EQ(p.frames, (std::vector<std::string>{"move 0 0", "move 0 5"})) << "non-finite numbers count as 0";
}

TEST(ScriptPlayer, LoadsUtf8FilesOnly) {
    test::TempDir dir;
    test::write_file(dir / "ok.txt", "move 1 2\r\nclick \"Éditer\"\r\n");
    test::write_file(dir / "empty.txt", "");
    test::write_file(dir / "latin1.txt", "click \"\xC9" "diter\"\n");
    const auto ok = Player::load(dir / "ok.txt", true);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->steps.size(), 2u);
    ASSERT_TRUE(std::holds_alternative<script::step::Pointer>(ok->steps[1]));
    EXPECT_EQ(std::get<script::step::Pointer>(ok->steps[1]).target.text, "Éditer");
    const auto empty = Player::load(dir / "empty.txt", false);
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->has_steps());
    EXPECT_FALSE(Player::load(dir / "latin1.txt", false));
    EXPECT_FALSE(Player::load(dir / "missing.txt", false));
}

TEST(ScriptPlayer, ScreenTextsGoFromTheBottomLayerUp) {
    using ui::common::Element;
    using ui::common::Layer;
    auto element = [](std::string label, Layer layer, bool visible = true, std::string painted = {}) {
        Element e;
        e.label = std::move(label);
        e.painted = std::move(painted);
        e.layer = layer;
        e.visible = visible;
        e.min = ImVec2(1, 2);
        e.max = ImVec2(3, 4);
        return e;
    };
    const std::vector<Element> elements = {
        element("tip", Layer::Tooltip),           element("panel", Layer::Middle),
        element("popup", Layer::Foreground),      element("back", Layer::Background),
        element("clipped", Layer::Middle, false), element("  ", Layer::Middle),
        element("Cancel Export", Layer::Middle, true, "Cancel"),  // named for screen readers, shows "Cancel"
        element("panel 2", Layer::Middle),
    };
    std::vector<std::string> order;
    for (const ScreenText& t : script::screen_texts(elements)) order.push_back(t.text);
    EXPECT_EQ(order, (std::vector<std::string>{"back", "panel", "Cancel", "panel 2", "popup", "tip"}));
    EXPECT_EQ(script::screen_texts(elements)[0].max_y, 4.f);
}

TEST(ScriptPlayer, KeyNamesFollowTheToolkit) {
    for (const char* name : {"Enter", "Escape", "Space", "Tab", "Backspace", "Delete", "ArrowLeft", "PageDown", "A", "z",
                             "5", "F12"}) {
        EXPECT_TRUE(script::key_named(name)) << name;
    }
    for (const char* name : {"", "enter", "F0", "F21", "AB", "Ctrl"}) EXPECT_FALSE(script::key_named(name)) << name;
    EXPECT_EQ(script::key_named("a")->code, script::key_named("A")->code);
}

}  // namespace
}  // namespace quillery
