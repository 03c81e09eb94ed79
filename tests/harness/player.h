// Shared by the window harnesses: scripted clicks on registry elements found by their
// label in the last frame, typed text, and the median of frame times.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include <imgui.h>

#include "app/ui/common/common.h"

namespace harness {

namespace common = quillery::ui::common;

// Scripted input through the raw-input hook: clicks on registry elements found by their
// label in the last frame, and typed text, one step after another.
// A Hook step hands its text to the harness (`take_hook`) at its place in the sequence.
// A Key step presses and releases a combination such as "ctrl+shift+z" (letters, digits,
// "[" and "]", whose window-system key codes are their ASCII upper-case codes).
struct Step {
    enum class Kind { Click, Type, Hook, Key } kind;
    std::string text;
};

class Player {
public:
    explicit Player(std::vector<Step> steps) : steps_(std::move(steps)) {}
    bool done() const { return next_ >= steps_.size() && settle_ == 0; }
    bool failed() const { return failed_; }
    const std::string& error() const { return error_; }
    std::string take_hook() {
        std::string h;
        h.swap(hook_);
        return h;
    }

    void raw_input() {
        ImGuiIO& io = ImGui::GetIO();
        if (has_pointer_) io.MousePos = pointer_;
        io.MouseDown[0] = phase_ == 2;
        if (settle_ > 0) {
            --settle_;
            return;
        }
        if (next_ >= steps_.size() || failed_) return;
        const Step& step = steps_[next_];
        if (step.kind == Step::Kind::Hook) {
            hook_ = step.text;
            finish_step();
            return;
        }
        if (step.kind == Step::Kind::Key) {
            press_key(io, step.text);
            return;
        }
        if (step.kind == Step::Kind::Type) {
            for (char c : step.text) io.AddInputCharacter(static_cast<unsigned char>(c));
            finish_step();
            return;
        }
        switch (phase_) {
            case 0: {
                const common::Element* target = find(step.text);
                if (target == nullptr) {
                    if (++waited_ > 60) {
                        failed_ = true;
                        error_ = "no element named \"" + step.text + "\"";
                    }
                    return;
                }
                pointer_ = ImVec2((target->min.x + target->max.x) / 2.f, (target->min.y + target->max.y) / 2.f);
                has_pointer_ = true;
                io.MousePos = pointer_;
                phase_ = 1;
                break;
            }
            case 1:
                phase_ = 2;
                io.MouseDown[0] = true;
                break;
            default:
                io.MouseDown[0] = false;
                finish_step();
        }
    }

private:
    // Phase 0 presses the combination, the next frame releases it.
    void press_key(ImGuiIO& io, const std::string& combination) {
        std::string rest = combination;
        bool ctrl = false, shift = false, alt = false;
        for (std::size_t plus; (plus = rest.find('+')) != std::string::npos && plus + 1 < rest.size();) {
            const std::string mod = rest.substr(0, plus);
            ctrl = ctrl || mod == "ctrl";
            shift = shift || mod == "shift";
            alt = alt || mod == "alt";
            rest = rest.substr(plus + 1);
        }
        const int key = rest.size() == 1 ? std::toupper(static_cast<unsigned char>(rest[0])) : -1;
        if (key < 0) {
            failed_ = true;
            error_ = "no key \"" + combination + "\"";
            return;
        }
        const bool down = phase_ == 0;
        io.KeysDown[key] = down;
        io.KeyCtrl = down && ctrl;
        io.KeyShift = down && shift;
        io.KeyAlt = down && alt;
        if (down) {
            phase_ = 1;
        } else {
            finish_step();
        }
    }

    static const common::Element* find(const std::string& label) {
        for (const auto& e : common::registry().last_frame()) {
            if (e.label == label && e.click && e.visible) return &e;
        }
        return nullptr;
    }
    void finish_step() {
        ++next_;
        phase_ = 0;
        waited_ = 0;
        settle_ = 2;
    }

    std::vector<Step> steps_;
    std::size_t next_ = 0;
    int phase_ = 0;
    int waited_ = 0;
    int settle_ = 0;
    bool failed_ = false;
    std::string error_;
    std::string hook_;
    ImVec2 pointer_;
    bool has_pointer_ = false;
};

inline double median_ms(std::vector<double> samples) {
    if (samples.empty()) return 0.0;
    std::sort(samples.begin(), samples.end());
    const std::size_t n = samples.size();
    return n % 2 == 1 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2.0;
}

}  // namespace harness
