// A headless application and toolkit context for the inspector's tests: pointer drags over
// frames, typing into a drag field, and a small font to edit.
#pragma once

#include <functional>
#include <string>

#include <imgui.h>

#include "app/app/app.h"
#include "app/ui/common/common.h"
#include "support/headless_ui.h"
#include "app_test_util.h"
#include "core/model/glyph.h"

namespace quillery::test {

// A closed contour through the points, all on-curve lines.
inline model::Contour polygon(std::initializer_list<std::pair<double, double>> points) {
    model::Contour c;
    c.closed = true;
    for (auto [x, y] : points) {
        model::Node n;
        n.x = x;
        n.y = y;
        c.nodes.push_back(n);
    }
    return c;
}

// Glyphs "A" (a square 50..550 × 0..500, width 600), "H" (a square 40..560, width 600),
// "V" and "g" (squares, width 500), "empty" (no drawing); one master.
inline model::Font inspector_font() {
    model::Font font;
    font.info.family = "Inspect";
    const std::string m = font.masters.front().id;
    auto add = [&](const char* name, double x0, double x1, double width) {
        auto g = model::Glyph::make(name);
        model::Layer layer;
        layer.width = width;
        if (x1 > x0) layer.contours.push_back(polygon({{x0, 0}, {x0, 500}, {x1, 500}, {x1, 0}}));
        g.layers.emplace(m, layer);
        font.add_glyph(std::move(g));
    };
    add("A", 50, 550, 600);
    add("H", 40, 560, 600);
    add("V", 30, 470, 500);
    add("g", 20, 480, 500);
    add("empty", 0, 0, 300);
    font.reindex();
    return font;
}

// Frames of a body drawn by a headless toolkit context, with the pointer gestures the
// inspector tests need. Time advances 1/60 s a frame.
struct Frames {
    HeadlessUi ui;
    std::function<void()> body;

    void frame() { ui.frame(body); }
    void idle(int n = 30) {
        for (int i = 0; i < n; ++i) frame();
    }
    const ui::common::Element& element(ui::common::Role role, std::string_view label) {
        const auto* e = ui.element(role, label);
        if (!e)
            throw std::runtime_error("no element " + std::string(label) + " in\n" +
                                     ui::common::dump(ui::common::registry().last_frame()));
        return *e;
    }
    // Presses the primary button on the element, moves `dx` points a frame for `frames`
    // frames, then releases.
    void drag(ui::common::Role role, std::string_view label, int frames, float dx) {
        ImGuiIO& io = ImGui::GetIO();
        ImVec2 at = HeadlessUi::centre(element(role, label));
        io.MousePos = at;
        frame();
        io.MouseDown[0] = true;
        frame();
        for (int i = 0; i < frames; ++i) {
            at.x += dx;
            io.MousePos = at;
            frame();
        }
        io.MouseDown[0] = false;
        frame();
        idle();
    }
    // Double-clicks the drag field to type into it, types `text` over its whole value and
    // presses Enter.
    void type(ui::common::Role role, std::string_view label, std::string_view text) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = HeadlessUi::centre(element(role, label));
        frame();
        for (int i = 0; i < 2; ++i) {
            io.MouseDown[0] = true;
            frame();
            io.MouseDown[0] = false;
            frame();
        }
        io.AddInputCharactersUTF8(std::string(text).c_str());
        frame();
        io.KeysDown[ImGuiKey_Enter] = true;
        frame();
        io.KeysDown[ImGuiKey_Enter] = false;
        frame();
        idle();
    }
    // Clicks the element (pointer press and release).
    void click(ui::common::Role role, std::string_view label) {
        ui.click(HeadlessUi::centre(element(role, label)), body);
        idle(2);
    }
};

}  // namespace quillery::test
