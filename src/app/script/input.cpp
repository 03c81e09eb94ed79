// The player's side of the toolkit: key names, handing synthetic input to the toolkit's
// IO, and the texts of a frame read from the widget registry.
#include <algorithm>
#include <array>
#include <cstdio>

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/script/internal.h"
#include "app/script/script.h"
#include "app/ui/common/common.h"

namespace quillery::script {

namespace {

struct NamedKey {
    std::string_view name;
    int code;
};

// The wheel's notches, played as keys: a press of "WheelUp" ("WheelDown") turns the wheel one
// notch up (down) in its frame, with the modifiers of the line; the release does nothing.
constexpr int wheel_up_code = -2;
constexpr int wheel_down_code = -3;

// The toolkit's key names; the window backend indexes its key state by GLFW key codes.
constexpr std::array named_keys = {
    NamedKey{"ArrowDown", GLFW_KEY_DOWN},       NamedKey{"ArrowLeft", GLFW_KEY_LEFT},
    NamedKey{"ArrowRight", GLFW_KEY_RIGHT},     NamedKey{"ArrowUp", GLFW_KEY_UP},
    NamedKey{"Escape", GLFW_KEY_ESCAPE},        NamedKey{"Tab", GLFW_KEY_TAB},
    NamedKey{"Backspace", GLFW_KEY_BACKSPACE},  NamedKey{"Enter", GLFW_KEY_ENTER},
    NamedKey{"Space", GLFW_KEY_SPACE},          NamedKey{"Insert", GLFW_KEY_INSERT},
    NamedKey{"Delete", GLFW_KEY_DELETE},        NamedKey{"Home", GLFW_KEY_HOME},
    NamedKey{"End", GLFW_KEY_END},              NamedKey{"PageUp", GLFW_KEY_PAGE_UP},
    NamedKey{"PageDown", GLFW_KEY_PAGE_DOWN},   NamedKey{"Minus", GLFW_KEY_MINUS},
    NamedKey{"Plus", GLFW_KEY_EQUAL},           NamedKey{"PlusEquals", GLFW_KEY_EQUAL},
    NamedKey{"Equals", GLFW_KEY_EQUAL},         NamedKey{"Comma", GLFW_KEY_COMMA},
    NamedKey{"Period", GLFW_KEY_PERIOD},        NamedKey{"Semicolon", GLFW_KEY_SEMICOLON},
    NamedKey{"Slash", GLFW_KEY_SLASH},          NamedKey{"Backslash", GLFW_KEY_BACKSLASH},
    NamedKey{"OpenBracket", GLFW_KEY_LEFT_BRACKET}, NamedKey{"CloseBracket", GLFW_KEY_RIGHT_BRACKET},
    NamedKey{"Backtick", GLFW_KEY_GRAVE_ACCENT}, NamedKey{"Quote", GLFW_KEY_APOSTROPHE},
};

int layer_rank(ui::common::Layer layer) {
    switch (layer) {
        case ui::common::Layer::Background: return 0;
        case ui::common::Layer::Middle: return 1;
        case ui::common::Layer::Foreground: return 2;
        case ui::common::Layer::Tooltip: return 3;
    }
    return 1;
}

// The place of an element's top window in the toolkit's display order, back to front.
int window_rank(ImGuiContext* context, const std::string& name) {
    if (context == nullptr || name.empty()) return 0;
    ImGuiContext& g = *context;
    const ImGuiWindow* window = nullptr;
    for (const ImGuiWindow* w : g.Windows) {
        if (w->Name != nullptr && name == w->Name) {
            window = w;
            break;
        }
    }
    if (window == nullptr) return 0;
    if (window->RootWindow != nullptr) window = window->RootWindow;
    for (int i = 0; i < g.Windows.Size; ++i) {
        if (g.Windows[i] == window) return i;
    }
    return 0;
}

// What a screen shows of an element: its painted text, else its name.
std::string_view shown(const ui::common::Element& e) { return e.painted.empty() ? e.label : e.painted; }

}  // namespace

std::optional<Key> key_named(std::string_view name) {
    if (name == "WheelUp") return Key{wheel_up_code, std::string(name)};
    if (name == "WheelDown") return Key{wheel_down_code, std::string(name)};
    for (const NamedKey& k : named_keys) {
        if (k.name == name) return Key{k.code, std::string(name)};
    }
    if (name.size() == 1) {
        const char c = name[0];
        if (c >= 'A' && c <= 'Z') return Key{GLFW_KEY_A + (c - 'A'), std::string(name)};
        if (c >= 'a' && c <= 'z') return Key{GLFW_KEY_A + (c - 'a'), std::string(1, static_cast<char>(c - 'a' + 'A'))};
        if (c >= '0' && c <= '9') return Key{GLFW_KEY_0 + (c - '0'), std::string(name)};
    }
    if (name.size() == 4 && name.starts_with("Num") && name[3] >= '0' && name[3] <= '9') {
        return Key{GLFW_KEY_0 + (name[3] - '0'), std::string(name)};
    }
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
        int n = 0;
        for (char c : name.substr(1)) {
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + (c - '0');
        }
        if (n >= 1 && n <= 20 && name[1] != '0') return Key{GLFW_KEY_F1 + n - 1, std::string(name)};
    }
    return std::nullopt;
}

void deliver(const RawInput& input, const Player& player, ImGuiIO& io) {
    for (const Event& event : input.events) {
        if (const auto* m = std::get_if<PointerMoved>(&event)) {
            io.MousePos = ImVec2(m->x, m->y);
        } else if (const auto* b = std::get_if<PointerButton>(&event)) {
            io.MouseDown[b->secondary ? 1 : 0] = b->pressed;
        } else if (const auto* k = std::get_if<KeyEvent>(&event)) {
            if (k->pressed && (k->key.code == wheel_up_code || k->key.code == wheel_down_code))
                io.MouseWheel += k->key.code == wheel_up_code ? 1.f : -1.f;
            if (k->key.code >= 0 && k->key.code < static_cast<int>(IM_ARRAYSIZE(io.KeysDown))) io.KeysDown[k->key.code] = k->pressed;
        } else if (const auto* t = std::get_if<TextEvent>(&event)) {
            io.AddInputCharactersUTF8(t->text.c_str());
        }
    }
    // The backend reads the real pointer again every frame; once the script moved it, the
    // synthetic one stays in force.
    if (player.pointer_active) {
        io.MousePos = ImVec2(player.pointer.x, player.pointer.y);
        io.MouseDown[0] = player.button_held;
        io.MouseDown[1] = player.secondary_held;
        // The toolkit's own limit (0.30 s) between the presses of a double click, except for a
        // press the script means as the next of one.
        io.MouseDoubleClickTime = player.click_again ? 3600.f : 0.30f;
    }
    // Command is Ctrl on Linux, and the Mac's Control is Super.
    if (input.modifiers) {
        io.KeyCtrl = input.modifiers->command || input.modifiers->mac_cmd;
        io.KeySuper = input.modifiers->ctrl;
        io.KeyShift = input.modifiers->shift;
        io.KeyAlt = input.modifiers->alt;
    }
}

std::vector<ScreenText> screen_texts(std::span<const ui::common::Element> elements, ImGuiContext* context) {
    struct Ranked {
        int layer;
        int window;
        std::size_t order;
        const ui::common::Element* element;
    };
    std::vector<Ranked> ranked;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const ui::common::Element& e = elements[i];
        if (!e.visible || detail::trim(shown(e)).empty()) continue;
        ranked.push_back({layer_rank(e.layer), window_rank(context, e.window), i, &e});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        return a.layer != b.layer ? a.layer < b.layer : a.window < b.window;
    });
    std::vector<ScreenText> out;
    out.reserve(ranked.size());
    for (const Ranked& r : ranked) {
        const ui::common::Element& e = *r.element;
        out.push_back({std::string(shown(e)), e.min.x, e.min.y, e.max.x, e.max.y});
    }
    return out;
}

}  // namespace quillery::script

namespace quillery::script {

std::optional<CanvasCamera> canvas_camera(std::span<const ui::common::Element> elements) {
    for (const ui::common::Element& e : elements) {
        if (e.role != ui::common::Role::Canvas || e.values.empty()) continue;
        CanvasCamera cam;
        float ox = 0.f, oy = 0.f;
        if (std::sscanf(e.values.c_str(), "zoom=%f origin=%f,%f glyph=%f,%f", &cam.zoom, &ox, &oy, &cam.x, &cam.y) == 5) {
            return cam;
        }
    }
    return std::nullopt;
}

}  // namespace quillery::script
