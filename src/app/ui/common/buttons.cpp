// Buttons, chips, icon buttons and toggles, tooltips.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/ui/common/internal.h"
#include "app/ui/common/measure.h"

namespace quillery::ui::common {

namespace {

using theme::Family;

// A button's size: its text within the padding, at least the height of a control.
ImVec2 button_size(ImFont* font, float size, std::string_view text) {
    const ImVec2 ts = detail::text_size(font, size, text);
    return ImVec2(ts.x + 2.f * theme::button_padding.x, std::max(ts.y + 2.f * theme::button_padding.y, theme::interact_height));
}

// Several functions below fill this by position, and stroke, hover and text have the same type:
// reordering the members would swap colours without an error. An empty fill leaves the background
// bare, and a fully transparent stroke draws no outline at rest.
struct ButtonLook {
    std::optional<ImU32> fill;
    ImU32 stroke = 0;
    ImU32 hover = 0;
    ImU32 text = 0;
    bool stroke_follows_state = true;  // hovered and pressed outlines take the theme's
};

// The common path of the text buttons: take the id, measure, ask detail::interact for the state,
// paint if visible, then record. The functions below differ in the look, the role and the selected
// state they pass.
Response button(std::string_view text, ImFont* font, float size, const ButtonLook& look, Role role,
                std::optional<bool> selected) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    Response r;
    // A collapsed or hidden window skips its items: the caller gets an empty response and nothing
    // is recorded.
    if (window->SkipItems) return r;
    // As with the toolkit's own widgets, "##" and what follows only tell apart buttons of
    // the same text; it is not shown.
    const ImGuiID id = window->GetID(text.data(), text.data() + text.size());
    // Must come after the id is taken from the whole text, or two buttons with the same caption
    // would share an id. Without "##", find returns npos and the text stays whole.
    text = text.substr(0, text.find("##"));
    const ImVec2 ts = detail::text_size(font, size, text);
    const ImVec2 pos = window->DC.CursorPos;
    const ImVec2 extent = button_size(font, size, text);
    const float w = extent.x, h = extent.y;
    const ImRect bb(pos, ImVec2(pos.x + w, pos.y + h));
    bool visible = false;
    r = detail::interact(id, bb, visible);
    if (visible) {
        const theme::Palette& p = theme::current_palette();
        ImDrawList* dl = window->DrawList;
        // Our colours go through the style's alpha, so a button inside a disabled block fades
        // as the toolkit's own widgets do instead of looking ready to click.
        const auto faded = [](ImU32 c) { return ImGui::GetColorU32(c); };
        const bool lit = r.hovered || r.held;
        // The hover colour replaces the fill, it is not laid over it. A look that should keep its
        // fill under the pointer passes the same colour for both, as the selected chips do.
        if (lit) {
            dl->AddRectFilled(bb.Min, bb.Max, faded(look.hover), theme::corner_radius);
        } else if (look.fill) {
            dl->AddRectFilled(bb.Min, bb.Max, faded(*look.fill), theme::corner_radius);
        }
        ImU32 stroke = look.stroke;
        // Pressed comes before hovered, because a held button is usually hovered too and would
        // otherwise never take the accent outline.
        if (look.stroke_follows_state && r.held) {
            stroke = p.u32(theme::Accent);
        } else if (look.stroke_follows_state && r.hovered) {
            stroke = p.u32(theme::SecondaryText);
        }
        // The top byte of the colour is its alpha. An unselected selectable_button passes 0 and so
        // has no outline at rest, but gains one when hovered or held, as the stroke was replaced
        // above. The half-point inset keeps the 1-point line inside the button.
        if ((stroke >> 24) != 0) {
            dl->AddRect(ImVec2(bb.Min.x + 0.5f, bb.Min.y + 0.5f), ImVec2(bb.Max.x - 0.5f, bb.Max.y - 0.5f),
                        faded(stroke), theme::corner_radius, 0, 1.f);
        }
        detail::draw_text(dl, font, size, ImVec2(bb.Min.x + (w - ts.x) / 2.f, bb.Min.y + (h - ts.y) / 2.f),
                          faded(look.text), text);
        if (r.focused) ImGui::RenderNavHighlight(bb, id);
    }
    // Outside the visible test, so a button scrolled out of sight is still listed, with its
    // visibility noted.
    detail::record(id, role, text, bb, true, false, true, visible, selected);
    return r;
}

// Reserves a square at the cursor and hands its rectangle and visibility back through bb and
// visible, which the callers need for painting and recording.
Response square(ImGuiID id, float side, ImRect& bb, bool& visible) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 pos = window->DC.CursorPos;
    bb = ImRect(pos, ImVec2(pos.x + side, pos.y + side));
    return detail::interact(id, bb, visible);
}

// Two identical icon widgets in one place need the caller's ImGui::PushID.
ImGuiID icon_id(ImGuiWindow* window, const char* kind, icons::Icon icon, std::string_view extra) {
    // The kind keeps a button and a toggle with the same icon apart, and the extra text does so
    // for two toggles with different tooltips.
    const std::string key = fmt::format("{}#{}#{}", kind, static_cast<int>(icon), extra);
    return window->GetID(key.c_str());
}

}  // namespace

Response custom_button(const StyledText& text, std::optional<Rgba> fill, Rgba stroke, Rgba hover) {
    ButtonLook look;
    if (fill) look.fill = fill->u32();
    look.stroke = stroke.u32();
    look.hover = hover.u32();
    look.text = text.colour.u32();
    return button(text.text, theme::font(text.family, text.size), text.size, look, Role::Button, std::nullopt);
}

ImVec2 chip_size(std::string_view text) {
    // Uses the font, the size and the "##" cut of chip, so a row can be laid out before it is
    // drawn. A change to one must be made in the other.
    return button_size(theme::font(Family::Proportional, 12.5f), 12.5f, text.substr(0, text.find("##")));
}

Response chip(const Palette& p, std::string_view text, bool selected) {
    ButtonLook look;
    if (selected) {
        // Selected, the fill and the hover colour are the same, so pointing at the chip changes
        // just its outline.
        look = {p.u32(theme::Hover), p.u32(theme::Outline), p.u32(theme::Hover), p.u32(theme::StrongText)};
    } else {
        look = {std::nullopt, p.u32(theme::Border), p.u32(theme::Hover), p.u32(theme::SecondaryText)};
    }
    return button(text, theme::font(Family::Proportional, 12.5f), 12.5f, look, Role::Chip, selected);
}

Response accent_chip(const Palette& p, std::string_view text, bool selected) {
    ButtonLook look;
    if (selected) {
        look = {p.u32(theme::Accent), p.u32(theme::Accent), p.u32(theme::Accent), p.u32(theme::OnAccent)};
    } else {
        look = {std::nullopt, p.u32(theme::Border), p.u32(theme::Hover), p.u32(theme::Text)};
    }
    return button(text, theme::font(Family::Proportional, 12.5f), 12.5f, look, Role::Chip, selected);
}

Response palette_button(const Palette& p, std::string_view text) {
    const ButtonLook look{p.u32(theme::Faint), p.u32(theme::Outline), detail::hover_fill(), p.u32(theme::Text)};
    return button(text, theme::font(Family::Proportional, 12.5f), 12.5f, look, Role::Button, std::nullopt);
}

Response accent_button(const Palette& p, std::string_view text) {
    ButtonLook look{p.u32(theme::Accent), p.u32(theme::Accent), p[theme::Accent].scaled(0.85f).u32(),
                    p.u32(theme::OnAccent)};
    // Keeps the accent outline when hovered or held; the feedback is the fill, darkened to 0.85.
    look.stroke_follows_state = false;
    return button(text, theme::font(Family::Proportional, 12.5f), 12.5f, look, Role::Button, std::nullopt);
}

Response selectable_button(bool selected, std::string_view text) {
    const theme::Palette& p = theme::current_palette();
    ButtonLook look;
    if (selected) {
        const ImU32 on_accent = theme::current_is_light() ? IM_COL32(0xff, 0xff, 0xff, 0xff)
                                                          : IM_COL32(0x0b, 0x12, 0x0d, 0xff);
        look = {p.u32(theme::Accent), p.u32(theme::Accent), p.u32(theme::Accent), on_accent};
        look.stroke_follows_state = false;
    } else {
        // The text takes ImGui's current text colour, so a colour the caller has pushed applies to
        // an unselected button. When selected, the colour chosen above for the light or dark theme
        // is used instead.
        look = {std::nullopt, 0, detail::hover_fill(), ImGui::GetColorU32(ImGuiCol_Text)};
    }
    return button(text, theme::font(Family::Proportional, 12.5f), 12.5f, look, Role::Toggle, selected);
}

Response selectable_string(std::string& current, std::string offered, std::string_view caption) {
    const bool selected = current == offered;
    Response r = selectable_button(selected, caption);
    // The selection was read before drawing, so the new choice lights up in the next frame.
    // Clicking the value already chosen leaves changed as the button returned it, and the string
    // untouched.
    if (r.clicked && !selected) {
        current = std::move(offered);
        r.changed = true;
    }
    return r;
}

Response icon_button(icons::Icon icon, Rgba colour) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return {};
    ImRect bb;
    bool visible = false;
    const ImGuiID id = icon_id(window, "icon-button", icon, {});
    const Response r = square(id, 24.f, bb, visible);
    if (visible) {
        // The strong text colour is the toolkit's text of a pressed widget.
        const ImU32 c = (r.hovered || r.focused) ? theme::current_palette().u32(theme::StrongText) : colour.u32();
        const ImVec2 centre = bb.GetCenter();
        icons::paint_icon(window->DrawList, ImVec2(centre.x - 7.5f, centre.y - 7.5f),
                          ImVec2(centre.x + 7.5f, centre.y + 7.5f), icon, c);
        if (r.focused) ImGui::RenderNavHighlight(bb, id);
    }
    // Recorded without a label; passing the response to with_tooltip gives the element its text.
    detail::record(id, Role::IconButton, {}, bb, true, false, true, visible);
    return r;
}

// Leaves 4 points on each side up to a limit of 17: a toggle of 24 has an icon of 16, one of 30
// has 17 instead of 22.
float icon_toggle_icon_side(float size) { return std::min(size - 8.f, 17.f); }

Response icon_toggle(const Palette& p, icons::Icon icon, bool selected, std::string_view tooltip, float size) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return {};
    ImRect bb;
    bool visible = false;
    // The tooltip is part of the id, so a toggle whose tooltip text changes becomes a different
    // widget to ImGui.
    const ImGuiID id = icon_id(window, "icon-toggle", icon, tooltip);
    Response r = square(id, size, bb, visible);
    if (visible) {
        ImDrawList* dl = window->DrawList;
        // The selected fill comes first, so hovering a selected toggle does not change its
        // background.
        if (selected) {
            dl->AddRectFilled(bb.Min, bb.Max, p.u32(theme::Accent), theme::corner_radius);
        } else if (r.hovered) {
            dl->AddRectFilled(bb.Min, bb.Max, p.u32(theme::Hover), theme::corner_radius);
        }
        const float side = icon_toggle_icon_side(size);
        const ImVec2 c = bb.GetCenter();
        icons::paint_icon(dl, ImVec2(c.x - side / 2.f, c.y - side / 2.f), ImVec2(c.x + side / 2.f, c.y + side / 2.f), icon,
                          selected ? p.u32(theme::OnAccent) : p.u32(theme::Text));
        if (r.focused) ImGui::RenderNavHighlight(bb, id);
    }
    detail::record(id, Role::Toggle, {}, bb, true, false, true, visible, selected);
    // Has to follow the record: with_tooltip looks the element up by its id to give it the tooltip
    // as its label.
    return with_tooltip(r, selected, tooltip);
}

// Completes the element recorded under the response's id, then shows the tooltip; the response
// comes back unchanged, so calls can be nested. An empty text still updates the selected state but
// keeps the label and shows nothing.
Response with_tooltip(Response response, bool selected, std::string_view text) {
    if (Element* e = registry().find(response.id)) {
        e->selected = selected;
        if (!text.empty()) e->label = std::string(text);
    }
    if (text.empty()) return response;
    // With keyboard focus the pointer may be anywhere, so the tooltip is placed 4 points below the
    // widget. When the widget is hovered, focused or not, it follows the pointer as usual.
    if (response.focused && !response.hovered) {
        ImGui::SetNextWindowPos(ImVec2(response.min.x, response.max.y + 4.f));
        ImGui::BeginTooltip();
        ImGui::TextUnformatted(text.data(), text.data() + text.size());
        ImGui::EndTooltip();
    } else if (response.hovered) {
        ImGui::BeginTooltip();
        ImGui::TextUnformatted(text.data(), text.data() + text.size());
        ImGui::EndTooltip();
    }
    return response;
}

}  // namespace quillery::ui::common
