// A toolkit context without a window, for testing the interface pieces frame by frame.
#pragma once

#include <functional>

#include <imgui.h>

#include "app/theme/theme.h"
#include "app/ui/common/common.h"

namespace quillery::test {

class HeadlessUi {
public:
    explicit HeadlessUi(bool light = false) {
        context_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(800.f, 600.f);
        io.DeltaTime = 1.f / 60.f;
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
        for (int k = 0; k < ImGuiKey_COUNT; ++k) io.KeyMap[k] = k;  // keyboard navigation needs a map
        theme::install_fonts(context_);
        theme::apply(context_, light);
        unsigned char* pixels = nullptr;
        int w = 0;
        int h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    ~HeadlessUi() { ImGui::DestroyContext(context_); }
    HeadlessUi(const HeadlessUi&) = delete;
    HeadlessUi& operator=(const HeadlessUi&) = delete;

    // One frame with `body` drawn inside a window covering the display; the registry holds
    // the frame's elements afterwards (as its last frame).
    void frame(const std::function<void()>& body) {
        ImGui::NewFrame();
        ui::common::registry().begin_frame();
        ImGui::SetNextWindowPos(ImVec2(0.f, 0.f));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("test", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        body();
        ImGui::End();
        ui::common::registry().end_frame();
        ImGui::Render();
    }

    // Presses and releases the primary button at `at` over three frames of `body`.
    void click(ImVec2 at, const std::function<void()>& body) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = at;
        frame(body);
        io.MouseDown[0] = true;
        frame(body);
        io.MouseDown[0] = false;
        frame(body);
    }

    const ui::common::Element* element(ui::common::Role role, std::string_view label) const {
        for (const auto& e : ui::common::registry().last_frame()) {
            if (e.role == role && e.label == label) return &e;
        }
        return nullptr;
    }

    static ImVec2 centre(const ui::common::Element& e) {
        return ImVec2((e.min.x + e.max.x) / 2.f, (e.min.y + e.max.y) / 2.f);
    }

private:
    ImGuiContext* context_ = nullptr;
};

}  // namespace quillery::test
