// The guide editor: a small popup beside the guide being edited, where its position, angle,
// scope and lock are typed, and the canvas's write-back of what the popup asked for.
#include <algorithm>
#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/lang/lang.h"
#include "app/theme/theme.h"
#include "app/ui/common/common.h"
#include "app/ui/editview/editview.h"
#include "app/ui/editview/internal.h"
#include "core/model/font.h"

namespace quillery::ui::editview {

using detail::edited_layer;

namespace {

// Content width in pixels, shared by the window's content size, the text wrap and the right
// alignment of a row's last item.
constexpr float popup_width = 230.f;

// Kind 0 reads the layer's guides and kind 1 those of the master with this id. Any other kind, a
// null layer or an unknown id gives null, so callers test the result. The pointer leads into the
// font itself, which is why the write-back looks the list up again after a checkpoint instead of
// keeping it.
std::vector<model::Guide>* guides_of(model::Font& font, std::string_view master_id, model::Layer* layer, std::uint8_t kind) {
    if (kind == 0) return layer != nullptr ? &layer->guides : nullptr;
    if (kind != 1) return nullptr;
    for (model::Master& m : font.masters) {
        if (m.id == master_id) return &m.guides;
    }
    return nullptr;
}

// Called before the change it covers, so the undo step holds the state from before it. A master
// guide belongs to the font and takes a font step; a layer guide takes a step for its glyph alone.
void guide_step(const CanvasContext& ctx, bool master, std::size_t glyph) {
    if (master) {
        ctx.host->checkpoint_font(lang::tr(ctx.english, "Repère de master", "Master guide"));
    } else {
        ctx.host->checkpoint_glyph(glyph, lang::tr(ctx.english, "Repère", "Guide"));
    }
}

// The next item at the right end of the popup's row, `width` wide.
void to_right_end(float row_start, float width) {
    ImGui::SameLine();
    // With a row starting at 10 and an item 20 wide, the item goes to 10 + 230 - 20 = 220. When
    // the row already reaches past that point, the cursor stays where it is, so the item follows
    // the others instead of covering them.
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), row_start + popup_width - width));
}

// Right alignment needs the width before the button is drawn, so it is worked out from the text
// plus the padding on both sides.
float button_width(std::string_view text) {
    return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x + 2.f * theme::button_padding.x;
}

}  // namespace

// The flag is set on a click and never cleared here, so the caller supplies it as false. The
// horizontal padding of 6 on each side is the 12 that the title row adds to the glyph's width when
// placing this button.
void close_button(bool english, bool& flag) {
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(6.f, 2.f));
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.f, 0.f, 0.f, 0.f));
    if (ImGui::Button("\u00d7##guide-close")) flag = true;
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    common::record_last_item(common::Role::Button, lang::tr(english, "Fermer", "Close"), true, false, true);
    if (common::Element* e = common::registry().latest()) e->painted = "\u00d7";
}

void delete_button(bool english, const theme::Rgba& colour, bool& flag) {
    const theme::Palette& p = theme::current_palette();
    const common::StyledText text{lang::tr(english, "Supprimer", "Delete"), colour};
    if (common::custom_button(text, std::nullopt, p[theme::Border], p[theme::Hover]).clicked) flag = true;
}

// Turns a slant measured from the vertical into a guide angle measured from the horizontal: an
// italic angle of -12 gives 78. An unknown master or a slant outside 0.05 to 60 degrees gives
// nothing, and the popup then shows no italic button.
std::optional<double> guide_italic_direction(const model::Font& font, std::string_view master_id) {
    const model::Master* m = font.master(master_id);
    if (m == nullptr) return std::nullopt;
    const double a = std::fabs(m->italic_angle);
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(a >= 0.05 && a <= 60.0)) return std::nullopt;
    return 90.0 - a;
}

// Rounds to the tenth that the angle field displays: 77.75 becomes 77.8.
double italic_button_angle(double direction) { return std::round(direction * 10.0) / 10.0; }

// Starts 10 pixels from the guide's point. A horizontal guide takes its x from the canvas's left
// edge and a vertical one its y from the top edge, since the guide's own point may lie far along
// the line or out of view.
ImVec2 guide_popup_anchor(const model::Guide& guide, ImVec2 at, ImVec2 min, ImVec2 max) {
    ImVec2 a(at.x + 10.f, at.y + 10.f);
    if (std::fabs(guide.angle) < 1e-6) {
        a = ImVec2(min.x + 60.f, at.y + 10.f);
    } else if (std::fabs(guide.angle - 90.0) < 1e-6) {
        a = ImVec2(at.x + 10.f, min.y + 60.f);
    }
    // On a canvas too small for both bounds the near edges win.
    a.x = std::max(min.x + 20.f, std::min(a.x, max.x - 260.f));
    a.y = std::max(min.y + 20.f, std::min(a.y, max.y - 170.f));
    return a;
}

// Draws the rows and changes only `popup`: values are edited in place, while move, delete and
// close are left as requests for apply_guide_popup to carry out.
void guide_popup(bool english, GuidePopup& popup, const theme::Palette& p) {
    // Both are taken before any field is drawn, so an angle edited in this frame changes the
    // choice of position fields only in the next. A slanted guide is neither and shows both y and
    // x.
    const bool horizontal = std::fabs(popup.angle) < 1e-6;
    const bool vertical = std::fabs(popup.angle - 90.0) < 1e-6;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(theme::item_spacing.x, 6.f));
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + popup_width);
    const float start = ImGui::GetCursorPosX();

    // Title and close.
    ImGui::AlignTextToFramePadding();
    common::strong_label(p, lang::tr(english, "Repère", "Guide"));
    to_right_end(start, ImGui::CalcTextSize("\u00d7").x + 12.f);
    close_button(english, popup.close_request);

    // Position: y alone for a horizontal guide, x alone for a vertical one.
    ImGui::AlignTextToFramePadding();
    common::tinted_label(p, "Position");
    if (!vertical) {
        ImGui::SameLine();
        common::drag_value("Position y", "##guide-y", popup.y, 1.f, "y %.0f", 0.0, 0.0, 80.f);
        // Asks about the item just submitted, so it must stay directly after its field. It is true
        // only in the frame the field becomes active, which gives one undo step per gesture, not
        // one per frame.
        if (ImGui::IsItemActivated()) popup.edit_started = true;
    }
    if (!horizontal) {
        ImGui::SameLine();
        common::drag_value("Position x", "##guide-x", popup.x, 1.f, "x %.0f", 0.0, 0.0, 80.f);
        if (ImGui::IsItemActivated()) popup.edit_started = true;
    }

    // Angle, and the master's italic direction when it has one.
    ImGui::AlignTextToFramePadding();
    common::tinted_label(p, "Angle");
    ImGui::SameLine();
    common::drag_value("Angle", "##guide-angle", popup.angle, 0.5f, "%.1f\u00b0", 0.0, 179.9, 80.f);
    if (ImGui::IsItemActivated()) popup.edit_started = true;
    if (popup.italic_direction) {
        ImGui::SameLine();
        const common::Response italic = common::with_tooltip(common::palette_button(p, lang::tr(english, "Italique",
                                                                                                "Italic")), false,
                                                             lang::tr(english, "Angle d\u2019italique du master",
                                                                      "The master\u2019s italic angle"));
        if (italic.clicked) {
            popup.angle = italic_button_angle(*popup.italic_direction);
            // A click sets the value at once, with no field activation before it, so the button
            // marks the start of the edit itself.
            popup.edit_started = true;
        }
    }

    // Scope: a click on the chip not chosen asks for the move.
    ImGui::AlignTextToFramePadding();
    common::tinted_label(p, lang::tr(english, "Portée", "Scope"));
    ImGui::SameLine();
    if (common::accent_chip(p, lang::tr(english, "Ce glyphe", "This glyph"), !popup.is_global).clicked && popup.is_global) {
        // The request has three states: empty for no move, false for the glyph, true for the
        // master. `is_global` stays as it was, since the move may be refused.
        popup.scope_request = false;
    }
    ImGui::SameLine();
    if (common::accent_chip(p, "Global", popup.is_global).clicked && !popup.is_global) popup.scope_request = true;

    // Lock and delete.
    const char* locked = lang::tr(english, "Verrouillé", "Locked");
    if (ImGui::Checkbox((std::string(locked) + "##guide-lock").c_str(), &popup.locked)) popup.edit_started = true;
    common::record_last_item(common::Role::Toggle, locked, true, false, true);
    if (common::Element* e = common::registry().latest()) e->selected = popup.locked;
    const char* remove = lang::tr(english, "Supprimer", "Delete");
    to_right_end(start, button_width(remove));
    delete_button(english, p[theme::Error], popup.delete_request);

    common::paragraph(p, expand_key_placeholders(
                             lang::tr(english, "Glisser le repère le déplace, {alt} + glisser le duplique, le lâcher sur une règle le retire.",
                                      "Drag moves the guide, {alt} + drag duplicates it, dropping it on a ruler removes it.")));
    ImGui::PopTextWrapPos();
    ImGui::PopStyleVar();
}

// Applies one frame of the popup in a fixed order: typed values, move, delete, close. The later
// steps therefore act on the guide as the earlier ones left it.
void apply_guide_popup(EditView& view, const CanvasContext& ctx, std::size_t glyph, const GuidePopup& popup) {
    if (ctx.host == nullptr || view.edited_guide.kind > 1) return;
    // A copy, because a move below overwrites `view.edited_guide` while the old place is still
    // needed.
    const GuideRef ref = view.edited_guide;
    const bool master = ref.kind == 1;
    model::Font& font = ctx.host->font();
    auto list = [&](std::uint8_t kind) { return guides_of(font, ctx.master_id, edited_layer(ctx, glyph), kind); };
    if (list(ref.kind) == nullptr || ref.index >= list(ref.kind)->size()) {
        view.edited_guide = GuideRef{};
        view.guide_step_pending = false;
        return;
    }
    // Remembered in the view because the value often changes some frames after the field is
    // pressed. Pressed in frame 1 and first changed in frame 5, the guide gets its step in frame
    // 5, and later frames of the drag write without another. A press that changes nothing records
    // no step.
    if (popup.edit_started) view.guide_step_pending = true;
    const model::Guide worked{popup.x, popup.y, popup.angle, popup.locked};

    // The typed values: the gesture's step at its first change, then the guide every frame.
    if (!(worked == (*list(ref.kind))[ref.index])) {
        if (view.guide_step_pending) {
            guide_step(ctx, master, glyph);
            view.guide_step_pending = false;
        }
        if (auto* l = list(ref.kind); l != nullptr && ref.index < l->size()) (*l)[ref.index] = worked;
        if (master) ctx.host->touch();
        else ctx.host->touch_glyph(glyph);
    }

    // Between the glyph and the master. A glyph without the edited layer cannot take the
    // guide: it stays where it is rather than being lost.
    if (popup.scope_request) {
        const std::uint8_t target = *popup.scope_request ? 1 : 0;
        // Both lists must exist before the step is recorded, so a refused move leaves no undo
        // entry.
        if (target != ref.kind && list(target) != nullptr) {
            guide_step(ctx, master, glyph);
            ctx.host->checkpoint_last_action();
            auto* from = list(ref.kind);
            if (from != nullptr && ref.index < from->size()) {
                from->erase(from->begin() + static_cast<std::ptrdiff_t>(ref.index));
                auto* to = list(target);
                to->push_back(worked);
                // The moved guide goes last: added to a list of three, it has index 3. Editing and
                // selection both follow it there, so the popup stays open on the same guide.
                view.edited_guide = GuideRef{target, to->size() - 1};
                view.selected_guide = view.edited_guide;
            }
            view.guide_step_pending = false;
            ctx.host->touch();
        }
    }

    if (popup.delete_request && view.edited_guide.kind <= 1) {
        // Read afresh rather than from `ref`, since a move in this same frame may have changed the
        // kind and index.
        const GuideRef now = view.edited_guide;
        if (auto* l = list(now.kind); l != nullptr && now.index < l->size()) {
            guide_step(ctx, now.kind == 1, glyph);
            l = list(now.kind);
            l->erase(l->begin() + static_cast<std::ptrdiff_t>(now.index));
            if (now.kind == 1) ctx.host->touch();
            else ctx.host->touch_glyph(glyph);
        }
        view.edited_guide = GuideRef{};
        view.selected_guide = GuideRef{};
        view.guide_step_pending = false;
    }
    if (popup.close_request) {
        // Closing ends the editing but leaves `selected_guide` alone, whereas deleting clears
        // both.
        view.edited_guide = GuideRef{};
        view.guide_step_pending = false;
    }
}

// Runs once per frame while a guide is being edited: the popup is filled from the model, drawn,
// then written back, so no typed value is kept between frames outside the guide itself.
void guide_editor(EditView& view, const CanvasContext& ctx, std::size_t glyph, ImVec2 min, ImVec2 max, Vec2d origin) {
    if (ctx.host == nullptr || view.edited_guide.kind > 1) return;
    model::Font& font = ctx.host->font();
    const auto* list = guides_of(font, ctx.master_id, edited_layer(ctx, glyph), view.edited_guide.kind);
    if (list == nullptr || view.edited_guide.index >= list->size()) {
        // The guide went (undo, another glyph or master): the popup closes silently.
        view.edited_guide = GuideRef{};
        view.guide_step_pending = false;
        return;
    }
    const model::Guide guide = (*list)[view.edited_guide.index];
    GuidePopup popup;
    popup.x = guide.x;
    popup.y = guide.y;
    popup.angle = guide.angle;
    popup.locked = guide.locked;
    popup.italic_direction = guide_italic_direction(font, ctx.master_id);
    popup.is_global = view.edited_guide.kind == 1;

    const ImVec2 at = font_to_screen(view, min, guide.x + origin.x, guide.y + origin.y);
    // Set again every frame, so the popup follows its guide as the position is edited or the view
    // moves.
    ImGui::SetNextWindowPos(guide_popup_anchor(guide, at, min, max));
    ImGui::SetNextWindowContentSize(ImVec2(popup_width, 0.f));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::GetStyleColorVec4(ImGuiCol_PopupBg));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(10.f, 8.f));
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                       ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize |
                                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar;
    if (ImGui::Begin("guide-edit", nullptr, flags)) {
        // The canvas's window comes forward on every press: the popup stays above it.
        ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
        guide_popup(ctx.english, popup, *ctx.palette);
    }
    // ImGui requires End whatever Begin returned, so it stays outside the condition, and the pops
    // match the one colour and two variables pushed above. When the body is skipped, `popup` still
    // has the guide's own values.
    ImGui::End();
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor();
    apply_guide_popup(view, ctx, glyph, popup);
}

}  // namespace quillery::ui::editview
