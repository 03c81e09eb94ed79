/*
 * Draws one frame of the paste window from a prepared `Content` and returns what the user did as
 * `Actions`, changing neither the drawing nor the settings itself. `draw` opens the window and
 * passes one `Actions` through the body, which may fill in a scale, and then the buttons, which
 * may fill in the outcome. The text helpers build the summary lines, and `ignored_summary` also
 * serves the status messages.
 */
#include "app/lang/lang.h"
#include "app/ui/svgimport/svgimport.h"

#include <cmath>

#include <fmt/format.h>
#include <imgui.h>

#include "app/theme/theme.h"
#include "app/ui/common/common.h"
#include "core/model/layer.h"

namespace quillery::ui::svgimport {

namespace {

void dialog_body(bool english, const Content& c, const theme::Palette& p, Actions& actions) {
    ImGui::PushItemWidth(330.f);
    ImGui::PushTextWrapPos(0.f);  // long lines wrap at the window's edge
    common::colored_label(p[theme::Text], summary_line(english, c.source, c.contours, c.width, c.height));
    if (!c.ignored.empty()) {
        common::tinted_label(p, fmt::format("{} {}", lang::tr(english, "Ignoré\u00a0:", "Ignored:"),
                                            ignored_summary(c.ignored, !english)));
    }
    ImGui::Dummy(ImVec2(0.f, 6.f));
    common::note_label(p[theme::SecondaryText], lang::tr(english, "Échelle", "Scale"));
    const char* choices[3] = {lang::tr(english, "1 unité SVG = 1 unité de fonte", "1 SVG unit = 1 font unit"),
                              lang::tr(english, "Ajuster à la hauteur de capitale", "Fit to cap height"),
                              lang::tr(english, "Ajuster à la hauteur d\u2019x", "Fit to x-height")};
    // The index is the scale value itself, so the order of `choices` must match `fit_for`: 0
    // units, 1 cap height, 2 x-height. A click on the current choice reports nothing, which spares
    // a needless save.
    for (std::uint8_t i = 0; i < 3; ++i) {
        if (common::selectable_button(c.scale == i, choices[i]).clicked && c.scale != i) actions.scale = i;
    }
    common::tinted_label(p,
                         lang::tr(english,
                                  "Le dessin est posé sur la ligne de base, à gauche de l\u2019origine\u00a0; les sens "
                                  "des contours sont redressés.",
                                  "The drawing sits on the baseline at the origin; contour directions are corrected."));
    ImGui::Dummy(ImVec2(0.f, 8.f));
    ImGui::PopTextWrapPos();
    ImGui::PopItemWidth();
}

void dialog_buttons(bool english, const theme::Palette& p, Actions& actions) {
    const theme::Rgba accent = p[theme::Accent];
    // Darkens a channel to 85 percent, rounded: 200 gives 170 and 255 gives 217, so the result
    // fits a byte.
    auto scaled = [](std::uint8_t v) { return static_cast<std::uint8_t>(std::lround(v * 0.85)); };
    const theme::Rgba hover{scaled(accent.r), scaled(accent.g), scaled(accent.b), scaled(accent.a)};
    const common::StyledText paste_text{lang::tr(english, "Coller", "Paste"), p[theme::OnAccent]};
    // The toolkit maps its named keys to the window system's codes.
    const bool enter = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
                       ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
    if (common::custom_button(paste_text, accent, accent, hover).clicked || enter) actions.outcome = Outcome::Paste;
    ImGui::SameLine();
    // Tested after Paste so that its assignment overwrites that outcome. As with Enter, the
    // `false` turns off key repeat, so a held key counts once.
    const bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
    if (common::palette_button(p, lang::tr(english, "Annuler", "Cancel")).clicked || escape)
        actions.outcome = Outcome::Cancel;
}

}  // namespace

std::string ignored_summary(const std::vector<svg::Ignored>& items, bool french) {
    // A vector searched in order rather than a map, because a map would lose the order of first
    // appearance. Items of groups A, B, A give "A ×2, B".
    std::vector<std::pair<std::string, std::size_t>> groups;
    for (const svg::Ignored& item : items) {
        std::string g = item.group(french);
        bool found = false;
        for (auto& [name, count] : groups) {
            if (name == g) {
                ++count;
                found = true;
                break;
            }
        }
        if (!found) groups.emplace_back(std::move(g), 1);
    }
    std::string out;
    for (const auto& [name, count] : groups) {
        if (!out.empty()) out += ", ";
        out += name;
        if (count > 1) out += fmt::format(" \u00d7{}", count);
    }
    return out;
}

std::string size_text(double value) {
    const double whole = std::round(value);  // halves away from zero
    // 12.04 gives "12", 12.96 gives "13" and 12.5 stays "12.5". The integer cast also turns a
    // rounded -0.02 into "0" instead of "-0".
    if (std::fabs(value - whole) <= 0.05) return fmt::format("{}", static_cast<long long>(whole));
    return fmt::format("{:.1f}", value);
}

std::string summary_line(bool english, std::string_view source, std::size_t contours, double width, double height) {
    return fmt::format("{}{} {} · {} × {}", source, lang::colon(english),
                       common::contours_text(english, contours), size_text(width), size_text(height));
}

Actions draw(bool english, const Content& content, const theme::Palette& p) {
    Actions actions;
    bool open = true;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    // The width is fixed, and a height of 0 lets the window fit its content, which changes with
    // the skipped items and the language.
    ImGui::SetNextWindowSize(ImVec2(340.f, 0.f), ImGuiCond_Always);
    // The toolkit takes the window's identity from the part after "###", so it stays the same
    // window when the language changes the visible title.
    const std::string title = std::string(lang::tr(english, "Coller un SVG", "Paste an SVG")) + "###svg-paste-window";
    if (ImGui::Begin(title.c_str(), &open, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings)) {
        dialog_body(english, content, p, actions);
        dialog_buttons(english, p, actions);
    }
    // `End` must be called even when `Begin` returned false, as it does for a window with nothing
    // to draw.
    ImGui::End();
    actions.closed = !open;
    return actions;
}

}  // namespace quillery::ui::svgimport
