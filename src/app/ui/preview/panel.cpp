// The row of settings of the Preview view in the options bar: size, specimen sheet and
// paper, tracking, direction, screen rendering with its pixel sizes, waterfall, named
// instances, and the build status on the right. The row measures itself every frame and
// gives up slider and drop-down width by a remembered amount when it overflows.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/ui/common/common.h"
#include "app/ui/preview/preview.h"
#include "core/lang/lang.h"
#include "core/model/font.h"

namespace quillery::ui::preview {

// An empty location matches at once, even without axis values. Otherwise each axis the location
// names must be present in `values`. Axes that only `values` holds are ignored, so an instance
// naming only wght matches whatever wdth is.
bool instance_matches(const model::Location& location, const AxisValues& values) {
    if (location.empty()) return true;
    if (values.empty()) return false;
    for (const auto& [tag, value] : location) {
        const auto it = std::find_if(values.begin(), values.end(), [&](const auto& e) { return e.first == tag; });
        if (it == values.end()) return false;
        // The negated comparison also turns a NaN difference into a mismatch. For an instance at
        // 400, a preview at 400.4 matches and one at 400.5 does not.
        if (!(std::fabs(it->second - static_cast<float>(value)) < 0.5f)) return false;
    }
    return true;
}

// Overflow is positive when the row runs past its edge and negative when room is left. Between -60
// and 0.5 nothing changes; that dead band keeps the row from narrowing and widening on alternate
// frames.
std::optional<Squeeze> next_squeeze(float overflow, float squeeze) {
    if (overflow > 0.5f) {
        // The overflow was measured with the current squeeze already applied, so the two add up,
        // plus 4 points of slack: 30 over at squeeze 20 gives 54. At the cap of 260 the value no
        // longer changes and none is returned, which ends the discarding of frames even if the row
        // still overflows.
        const float value = std::min(overflow + squeeze + 4.f, 260.f);
        if (value != squeeze) return Squeeze{value, true};
        return std::nullopt;
    }
    if (overflow < -60.f && squeeze > 0.f) {
        // Gives back only the room beyond 60 spare points: an overflow of -100 at squeeze 50 gives
        // 10, and at squeeze 30 it stops at 0. The frame is kept, since a row that is too narrow
        // still displays properly.
        const float value = std::max(overflow + squeeze + 60.f, 0.f);
        if (value != squeeze) return Squeeze{value, false};
    }
    return std::nullopt;
}

namespace {

// Sets an 18-point line between two controls, centred on the frame height. The dummy item reserves
// its place in the row, and the closing SameLine keeps the next control on the same row.
void vertical_divider(const theme::Palette& p) {
    ImGui::SameLine();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float mid = ImGui::GetFrameHeight() * 0.5f;
    ImGui::Dummy(ImVec2(1.f, 18.f));
    // The half point puts the one-point line on the middle of its column rather than on the
    // boundary between two.
    ImGui::GetWindowDrawList()->AddLine(ImVec2(at.x + 0.5f, at.y + mid - 9.f), ImVec2(at.x + 0.5f, at.y + mid + 9.f),
                                        p.u32(theme::Border));
    ImGui::SameLine();
}

// Refers to the item submitted last, so it has to be called before another item is drawn. The
// explicit length is needed because a string_view need not end in a null, and going through a
// format keeps a percent sign in the text literal.
void hover(std::string_view text) {
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%.*s", static_cast<int>(text.size()), text.data());
}

std::string_view dir_label(bool english, Dir dir) {
    switch (dir) {
        case Dir::Ltr: return lang::tr(english, "Gauche à droite", "Left to right");
        case Dir::Rtl: return lang::tr(english, "Droite à gauche", "Right to left");
        default: return "Auto";
    }
}

common::Response chip_with_hover(const theme::Palette& p, std::string_view text, bool selected, std::string_view tip) {
    const common::Response r = common::chip(p, text, selected);
    hover(tip);
    return r;
}

// Writes straight into `value` and returns true only in frames where it changed. The item is
// recorded right after the slider, while it is still the last one.
bool slider(const char* id, std::string_view label, float& value, float min, float max, const char* format, float width) {
    ImGui::SetNextItemWidth(width);
    // AlwaysClamp holds typed input within the limits too; without it, a number entered by
    // keyboard could leave the range.
    const bool changed = ImGui::SliderFloat(id, &value, min, max, format, ImGuiSliderFlags_AlwaysClamp);
    common::record_last_item(common::Role::TextField, label, true, true, true);
    return changed;
}

// Tracking, a spacing test added to every advance, with a button back to zero.
void tracking_control(bool english, const theme::Palette& p, PreviewState& state, float slider_w) {
    common::tinted_label(p, lang::tr(english, "Interlettrage", "Tracking"));
    ImGui::SameLine();
    slider("##preview-tracking", lang::tr(english, "Interlettrage", "Tracking"), state.tracking, -100.f, 300.f, "%.0f\u00a0u",
           slider_w);
    hover(lang::tr(english, "Essai d’espacement\u00a0: ajouté à chaque avance dans l’aperçu seulement",
                   "Spacing test: added to every advance, in the preview only"));
    // Tested after the slider has run, so the reset button appears in the same frame as the first
    // non-zero value. It adds to the row's width, which the fitting in `specimen_panel` then
    // measures.
    if (state.tracking != 0.f) {
        ImGui::SameLine();
        const common::Response zero = common::palette_button(p, "0");
        // The button's face is only "0", so the latest registry entry is announced with a wording
        // that says what it resets.
        if (auto* e = common::registry().latest()) common::announce(*e, lang::tr(english, "Interlettrage à zéro", "Tracking to zero"));
        if (zero.clicked) state.tracking = 0.f;
    }
}

// The direction of the lines: automatic, left to right or right to left.
void direction_control(bool english, const theme::Palette& p, PreviewState& state, float s) {
    common::tinted_label(p, "Direction");
    ImGui::SameLine();
    // Second stage of narrowing: the full 120 points last until the squeeze reaches 140, where the
    // sliders hit their minimum. A squeeze of 160 gives 100, and from 184 on the width stays at
    // 76.
    ImGui::SetNextItemWidth(std::max(120.f - std::max(s - 140.f, 0.f), 76.f));
    // Copied into a string because ImGui takes null-terminated text and `dir_label` returns a
    // view.
    const std::string shown(dir_label(english, state.direction));
    if (ImGui::BeginCombo("##preview-direction", shown.c_str())) {
        for (Dir d : {Dir(Dir::Auto), Dir(Dir::Ltr), Dir(Dir::Rtl)}) {
            const std::string label(dir_label(english, d));
            if (ImGui::Selectable(label.c_str(), state.direction == d)) state.direction = d;
        }
        ImGui::EndCombo();
    }
    common::record_last_item(common::Role::Button, "Direction", true, false, true);
    hover(lang::tr(english, "Auto\u00a0: chaque ligne prend la direction de son premier caractère fort (arabe, hébreu\u00a0: droite "
                            "à gauche)\u00a0; les segments de l’autre direction se retournent",
                   "Auto: each line takes the direction of its first strong character (Arabic, Hebrew: right to left); "
                   "runs in the other direction are reversed"));
}

// Screen rendering, and the pixel sizes it shows while on.
void screen_rendering_controls(bool english, const theme::Palette& p, PreviewState& state, float s) {
    if (chip_with_hover(p, lang::tr(english, "Rendu écran", "Screen rendering"), state.screen_rendering, lang::tr(english, "Le texte rastérisé aux petits corps, un pixel de la fonte pour un pixel de l’écran, "
                                                                                                                           "sans et avec hinting",
                                                                                                                  "The text rasterised at small sizes, one font pixel per screen pixel, unhinted and "
                                                                                                                  "hinted"))
            .clicked) {
        state.screen_rendering = !state.screen_rendering;
    }
    if (state.screen_rendering) {
        // Fills in default sizes before the field is drawn, both on first use and after the user
        // has cleared it, so the list is not empty when this block ends unless the field was
        // cleared in this very frame.
        if (state.pixel_sizes.empty()) state.pixel_sizes = "9 11 13 16";
        ImGui::SameLine();
        common::tinted_label(p, lang::tr(english, "Corps", "Sizes"));
        ImGui::SameLine();
        // Last stage of narrowing, starting where the direction drop-down reaches its minimum: 80
        // points up to a squeeze of 184, 64 at 200, and 60 from 204 on.
        ImGui::SetNextItemWidth(std::max(80.f - std::max(s - 184.f, 0.f), 60.f));
        char buffer[256];
        // ImGui edits a fixed buffer in place. A list longer than 255 bytes is shown cut, and the
        // state keeps its full text until an edit copies the buffer back.
        std::snprintf(buffer, sizeof buffer, "%s", state.pixel_sizes.c_str());
        if (ImGui::InputText("##preview-pixel-sizes", buffer, sizeof buffer)) state.pixel_sizes = buffer;
        common::record_last_item(common::Role::TextField, lang::tr(english, "Corps", "Sizes"), true, false, true);
        hover(lang::tr(english, "Pixels par em, séparés par des espaces", "Pixels per em, separated by spaces"));
    }
}

// The named instances: one chip each where the row has room for them all, a drop-down
// otherwise; choosing one moves the axes to its location.
void instance_controls(bool english, const theme::Palette& p, PreviewState& state, const std::vector<model::Instance>& instances,
                       float edge) {
    const ImGuiStyle& style = ImGui::GetStyle();
    ImFont* button_font = theme::font(theme::Family::Proportional, 12.5f);
    // Estimates the width of all chips before drawing any, since the choice between chips and
    // drop-down must come first. Each one counts its text, padding on both sides, spacing and 2
    // points: a 40-point name with padding 8 and spacing 6 takes 64. Without a font the text
    // counts as zero.
    float total = 8.f;
    for (const model::Instance& instance : instances) {
        const float w = button_font ? button_font->CalcTextSizeA(12.5f, FLT_MAX, 0.f, instance.name.c_str()).x : 0.f;
        total += w + 2.f * style.FramePadding.x + style.ItemSpacing.x + 2.f;
    }
    const float room = edge - ImGui::GetCursorScreenPos().x;
    const model::Instance* chosen = nullptr;
    if (room >= total) {
        // Identified by their place as well: a name may be empty or shared.
        for (std::size_t i = 0; i < instances.size(); ++i) {
            const model::Instance& instance = instances[i];
            if (i > 0) ImGui::SameLine();
            const std::string label = fmt::format("{}##instance-{}", instance.name, i);
            if (common::chip(p, label, instance_matches(instance.location, state.axis_values)).clicked) chosen = &instance;
        }
    } else {
        common::tinted_label(p, "Instance");
        ImGui::SameLine();
        const float left = edge - ImGui::GetCursorScreenPos().x;
        // Leaves 34 points free after the drop-down, within 70 to 130: with 150 left it is 116
        // wide, with 90 left it stays at 70.
        ImGui::SetNextItemWidth(std::min(std::max(left - 34.f, 70.f), 130.f));
        std::string face = lang::tr(english, "position libre", "free position");
        // The first match gives the closed drop-down its text, even if several instances share the
        // location. With no match it keeps the "free position" wording.
        for (const model::Instance& instance : instances) {
            if (instance_matches(instance.location, state.axis_values)) {
                face = instance.name;
                break;
            }
        }
        if (ImGui::BeginCombo("##preview-instance", face.c_str())) {
            for (std::size_t i = 0; i < instances.size(); ++i) {
                const model::Instance& instance = instances[i];
                const std::string label = fmt::format("{}##instance-{}", instance.name, i);
                if (common::selectable_button(instance_matches(instance.location, state.axis_values), label).clicked)
                    chosen = &instance;
            }
            ImGui::EndCombo();
        }
        common::record_last_item(common::Role::Button, "Instance", true, false, true);
        hover(fmt::format("{} {}", instances.size(), lang::tr(english, "instances nommées", "named instances")));
    }
    // Applied after the loops, so every entry in this frame is compared with the same location;
    // the highlight moves on the next frame.
    if (chosen) {
        // Changes only axes the preview already has, and adds none. Axes the instance does not
        // name keep their value: wght 400 and wdth 100 with an instance at wght 700 become 700 and
        // 100.
        for (auto& [tag, value] : state.axis_values) {
            if (auto it = chosen->location.find(tag); it != chosen->location.end()) value = static_cast<float>(it->second);
        }
    }
}

// The build status, aligned to the right: compiling, failed, or what was built (shortened,
// then left out, as room runs short).
void build_status(bool english, const theme::Palette& p, const PreviewState& state, float edge) {
    ImGui::SameLine();
    const float room = edge - ImGui::GetCursorScreenPos().x;
    ImFont* mono = theme::font(theme::Family::Monospace, 11.f);
    auto width_of = [&](const std::string& text) {
        return mono ? mono->CalcTextSizeA(11.f, FLT_MAX, 0.f, text.c_str()).x : 0.f;
    };
    auto right_align = [&](float w) {
        // Never moves left of the cursor, so a text too wide for the room starts after the
        // controls instead of covering them.
        const float x = std::max(edge - w, ImGui::GetCursorScreenPos().x);
        ImGui::SetCursorScreenPos(ImVec2(x, ImGui::GetCursorScreenPos().y));
    };
    // The order sets the priority: a running build hides an earlier error, and an error hides the
    // summary of a compiled font that is still installed.
    if (state.build) {
        const std::string text = lang::tr(english, "compilation…", "compiling…");
        // The extra 22 points hold the gap and the spinner drawn after the text.
        right_align(width_of(text) + 22.f);
        common::mono_label(p, text);
        ImGui::SameLine();
        common::spinner(12.f, p[theme::SecondaryText]);
    } else if (state.build_error) {
        const std::string text = lang::tr(english, "échec de la compilation", "build failed");
        right_align(width_of(text));
        common::colored_label(p[theme::Error], text);
        hover(*state.build_error);
    } else if (state.compiled) {
        const std::string full = build_status_text(english, state);
        const std::string brief = build_status_short(english, state);
        // Keeps 8 points clear of the controls: with 200 of room, the text may take 192. When the
        // short form is used, the full one moves to its tooltip; when neither fits, nothing is
        // drawn.
        if (width_of(full) <= room - 8.f) {
            right_align(width_of(full));
            common::mono_label(p, full);
        } else if (width_of(brief) <= room - 8.f) {
            right_align(width_of(brief));
            common::mono_label(p, brief);
            hover(full);
        }
    }
}

}  // namespace

// Draws the row from left to right with widths taken from the remembered squeeze, measures where
// it ended, and stores a new squeeze for the next layout. Most settings are written directly to
// `state`; the size and the frame requests go back to the caller in the result. Without a palette
// or a font it draws nothing and returns an empty result.
PanelActions specimen_panel(const PanelContext& context, PreviewState& state) {
    PanelActions actions;
    if (!context.palette || !context.font) return actions;
    const theme::Palette& p = *context.palette;
    const bool english = context.english;
    // Comes before any drawing so that the axes test and the build status below see the build as
    // it stands this frame.
    follow_build(english, state, *context.font, context.revision, context.repaint, context.compile);

    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const float edge = std::min(window->WorkRect.Max.x, window->ClipRect.Max.x);
    const float s = std::min(std::max(state.bar_squeeze, 0.f), 260.f);
    // The size and tracking sliders each give up half the squeeze, so together they yield all of
    // it: 80 makes each 80 wide. Both reach 50 at a squeeze of 140, after which the direction
    // drop-down starts to shrink.
    const float slider_w = std::max(120.f - s / 2.f, 50.f);
    ImGui::AlignTextToFramePadding();

    // Size.
    common::tinted_label(p, lang::tr(english, "Corps", "Size"));
    ImGui::SameLine();
    // The size belongs to the caller, so the slider works on a copy and a new value is reported
    // only when it changed.
    float size = context.size;
    if (slider("##preview-size", lang::tr(english, "Corps", "Size"), size, 8.f, 400.f, "%.0f\u00a0px", slider_w)) actions.size = size;
    vertical_divider(p);

    // Specimen sheet and paper.
    if (chip_with_hover(p, lang::tr(english, "Spécimen", "Specimen"), state.specimen_sheet, lang::tr(english, "Planche typographique\u00a0: titre, alphabets, phrases d’essai à plusieurs corps, "
                                                                                                              "paragraphe",
                                                                                                     "Type specimen sheet: title, alphabets, test sentences at several sizes, paragraph"))
            .clicked) {
        state.specimen_sheet = !state.specimen_sheet;
    }
    if (state.specimen_sheet) {
        ImGui::SameLine();
        // The chip is lit when interface colours are off, so the flag is negated for display.
        if (common::chip(p, lang::tr(english, "Papier", "Paper"), !state.interface_colours).clicked) {
            state.interface_colours = !state.interface_colours;
        }
    }
    vertical_divider(p);

    tracking_control(english, p, state, slider_w);
    vertical_divider(p);

    direction_control(english, p, state, s);
    vertical_divider(p);

    screen_rendering_controls(english, p, state, s);

    // Waterfall and instances, with a compiled font that has axes.
    if (state.compiled && !state.compiled->axes().empty()) {
        vertical_divider(p);
        if (chip_with_hover(p, lang::tr(english, "Cascade", "Waterfall"), state.waterfall, lang::tr(english, "La première ligne répétée du minimum au maximum du premier axe",
                                                                                                    "The first line repeated from the minimum to the maximum of the first axis"))
                .clicked) {
            state.waterfall = !state.waterfall;
        }
        // Instances come from the open font while the axes come from the compiled one, which may
        // be older; matching and choosing therefore look axes up by tag.
        const auto& instances = context.font->instances;
        if (!instances.empty()) {
            vertical_divider(p);
            instance_controls(english, p, state, instances, edge);
        }
    }

    // Row fitting.
    const float cursor = ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x;
    // Measured before the build status is drawn: that text aligns itself to the edge and would
    // otherwise count as part of the row's width.
    const float overflow = cursor - edge;
    if (context.trace) std::fprintf(stderr, "barre : bord %g droite %g reprise %g\n", cursor, edge, s);
    // Starts from the clamped squeeze that laid out this frame, not the stored value, because the
    // overflow belongs to those widths. A repaint is requested with each change, so the new widths
    // show without waiting for input.
    if (auto next = next_squeeze(overflow, s)) {
        state.bar_squeeze = next->value;
        actions.discard_frame = next->discard;
        actions.repaint = true;
    }

    build_status(english, p, state, edge);
    return actions;
}

}  // namespace quillery::ui::preview
