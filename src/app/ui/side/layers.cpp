// The canvas-layer switches of the Edit view's dock, the axis position fields and the rows
// of the intermediate-layer list.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/icons/icons.h"
#include "app/ui/side/side.h"
#include "core/model/font.h"
#include "core/model/layer.h"

namespace quillery::ui::side {

namespace common = ui::common;

namespace {

// Draws straight into the draw list without creating an item, so it neither moves the layout
// cursor nor takes input. Without a font for the family and size nothing is drawn. Both ends of
// the text are passed, so the view needs no terminating null.
void text_at(ImDrawList* dl, float size, theme::Family family, ImVec2 pos, ImU32 colour, std::string_view text) {
    ImFont* font = theme::font(family, size);
    if (font == nullptr) return;
    dl->AddText(font, size, pos, colour, text.data(), text.data() + text.size());
}

// Measures on one line, without a width limit or wrapping. Right-aligned text needs the same size
// and family here as in `text_at`, or its right edge drifts. A missing font gives 0, matching the
// text that is then not drawn.
float text_width(float size, theme::Family family, std::string_view text) {
    ImFont* font = theme::font(family, size);
    if (font == nullptr) return 0.f;
    return font->CalcTextSizeA(size, FLT_MAX, 0.f, text.data(), text.data() + text.size()).x;
}

}  // namespace

// Rows and switches do not share an index: the components row, third in the list, has no switch,
// so each row after it uses the switch one below its own index. The scan row is index 5 and takes
// `sw(4)`. Inserting or moving a row means checking these numbers against the order of `show`.
std::vector<CanvasLayerRow> canvas_layer_rows(bool english, const CanvasLayerCounts& c, const std::vector<bool*>& show) {
    // A list that is too short gives null instead of reading past the end; the row then behaves
    // like one that cannot be hidden.
    auto sw = [&](std::size_t i) { return i < show.size() ? show[i] : nullptr; };
    std::vector<CanvasLayerRow> rows;
    rows.push_back({common::contour_node_counts(english, c.contours, c.nodes), lang::tr(english, "Dessin", "Drawing"), theme::StrongText, sw(0)});
    rows.push_back({c.colour_layers == 0 ? std::string(lang::tr(english, "aucune", "none"))
                                         : common::count_noun(english, c.colour_layers, "calque", "calques", "layer", "layers"),
                    lang::tr(english, "Couleur", "Colour"), theme::Accent, sw(1)});
    rows.push_back({std::to_string(c.components), lang::tr(english, "Composants", "Components"), theme::SecondaryText, nullptr});
    rows.push_back({lang::tr(english, "glyphe vide", "empty glyph"), lang::tr(english, "Fantôme", "Ghost"), theme::Warning, sw(2)});
    rows.push_back({lang::tr(english, "Édition, Labo", "Edit, Lab"), lang::tr(english, "Fantôme pendant le dessin", "Ghost while drawing"),
                    theme::Warning, sw(3)});
    rows.push_back({c.scan ? lang::tr(english, "morceau du spécimen", "specimen piece") : lang::tr(english, "aucun", "none"), "Scan",
                    theme::FaintMark, sw(4)});
    // The current master is not counted: 4 masters show 3. The test keeps 0 from wrapping around
    // to a huge unsigned number.
    rows.push_back({std::to_string(c.masters > 0 ? c.masters - 1 : 0), lang::tr(english, "Autres masters", "Other masters"),
                    theme::Outline, sw(5)});
    rows.push_back({common::contours_text(english, c.background),
                    lang::tr(english, "Arrière-plan", "Background"), theme::Warning, sw(6)});
    rows.push_back({fmt::format("{} + {}", c.master_guides, c.layer_guides), lang::tr(english, "Repères", "Guides"),
                    theme::Accent, sw(7)});
    rows.push_back({std::string(), lang::tr(english, "Métriques et règles", "Metrics and rulers"), theme::StrongLine, sw(8)});
    rows.push_back({lang::tr(english, "nœud sélectionné", "selected node"), lang::tr(english, "Coordonnées", "Coordinates"),
                    theme::SecondaryText, sw(9)});
    return rows;
}

// Each row is laid out by hand in two layers: the full strip of 28 units reserves the space and
// decides whether to draw, and the eye square inside it takes the mouse and keyboard. The switches
// are flipped through the pointers held by the rows, so those flags must outlive the call.
bool canvas_layer_list(bool english, const theme::Palette& p, const std::vector<CanvasLayerRow>& rows) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return false;
    bool changed = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const CanvasLayerRow& row = rows[i];
        const ImVec2 pos = window->DC.CursorPos;
        // At least 1 wide, so that a dock squeezed to nothing still gives a valid rectangle.
        const float width = std::max(ImGui::GetContentRegionAvail().x, 1.f);
        const ImRect bb(pos, ImVec2(pos.x + width, pos.y + 28.f));
        // Advances the layout cursor by the whole strip. The eye is added below without an
        // `ItemSize` of its own, so it takes no extra space.
        ImGui::ItemSize(bb);
        const bool row_visible = ImGui::ItemAdd(bb, 0);
        // The eye's square is the row's only interactive part.
        const ImRect eye(ImVec2(bb.Min.x + 4.f, bb.Min.y + 2.f), ImVec2(bb.Min.x + 28.f, bb.Min.y + 26.f));
        // The ID comes from the row's position and not from its label, so it stays the same when
        // the language or the counts change.
        const std::string key = fmt::format("canvas-layer#{}", i);
        const ImGuiID id = window->GetID(key.c_str());
        ImGuiItemFlags flags = row.shown ? 0 : ImGuiItemFlags_NoNav;
        // Pushed for each row so that the pop below is always matched. With a switch the flag
        // value is 0 and nothing changes; without one, keyboard navigation skips the eye.
        ImGui::PushItemFlag(flags, row.shown == nullptr);
        // The item has to be added under its ID before the button or hover test, since both work
        // on the item just submitted.
        const bool eye_visible = ImGui::ItemAdd(eye, id);
        ImGui::PopItemFlag();
        bool hovered = false;
        bool held = false;
        bool clicked = false;
        if (row.shown) {
            clicked = ImGui::ButtonBehavior(eye, id, &hovered, &held, ImGuiButtonFlags_MouseButtonLeft);
        } else {
            // A row without a switch still lights up under the mouse, but `clicked` stays false.
            hovered = ImGui::ItemHoverable(eye, id);
        }
        const bool focused = GImGui->NavId == id && !GImGui->NavDisableHighlight;
        // Scrolls only in the frame in which navigation arrives here. Doing it whenever the eye
        // has focus would pull the list back each time the user scrolls away.
        if (focused && row.shown && GImGui->NavJustMovedToId == id) ImGui::ScrollToRect(window, eye);
        // Read before the click is handled, so the icon, the tooltip and the recorded element all
        // describe the same state; a flip made below shows from the next frame.
        const bool shown = row.shown == nullptr || *row.shown;
        // Only painting is skipped for a row scrolled out of view. Its layout, its input and its
        // records are still handled.
        if (row_visible) {
            ImDrawList* dl = window->DrawList;
            dl->AddLine(ImVec2(bb.Min.x, bb.Max.y - 0.5f), ImVec2(bb.Max.x, bb.Max.y - 0.5f), p.u32(theme::Rule), 1.f);
            const ImU32 eye_colour = (hovered || focused)            ? p.u32(theme::StrongText)
                                     : (row.shown != nullptr && shown) ? p.u32(theme::Text)
                                                                       : p.u32(theme::SecondaryText);
            const float cy = (bb.Min.y + bb.Max.y) / 2.f;
            dl->PushClipRect(window->ClipRect.Min, window->ClipRect.Max, true);
            // A 15 by 15 icon centred at x + 16 and y + 14, which is also the centre of the eye
            // square (4 to 28 across, 2 to 26 down). Moving one without the other would separate
            // the picture from its click area.
            icons::paint_icon(dl, ImVec2(bb.Min.x + 16.f - 7.5f, cy - 7.5f), ImVec2(bb.Min.x + 16.f + 7.5f, cy + 7.5f),
                              shown ? icons::Icon::Eye : icons::Icon::EyeHidden, eye_colour);
            dl->PopClipRect();
            dl->AddRectFilled(ImVec2(bb.Min.x + 33.f, cy - 7.f), ImVec2(bb.Min.x + 47.f, cy + 7.f), p.u32(row.swatch),
                              2.f);
            text_at(dl, 12.5f, theme::Family::Proportional, ImVec2(bb.Min.x + 54.f, cy - 6.25f),
                    shown ? p.u32(theme::Text) : p.u32(theme::SecondaryText), row.label);
            if (!row.detail.empty()) {
                // The detail ends 10 units before the right edge: in a row 300 wide, a text 60
                // wide starts at 230. The label is not shortened to make room for it.
                const float w = text_width(11.5f, theme::Family::Proportional, row.detail);
                text_at(dl, 11.5f, theme::Family::Proportional, ImVec2(bb.Max.x - 10.f - w, cy - 5.75f),
                        p.u32(theme::SecondaryText), row.detail);
            }
            if (focused) ImGui::RenderNavHighlight(eye, id);
        }
        // The row's text is recorded as one label, followed by the detail when there is one. This
        // happens for hidden rows too, with `visible` false.
        common::registry().record(common::Element{.id = 0,
                                                  .role = common::Role::Label,
                                                  .label = row.detail.empty() ? row.label
                                                                              : fmt::format("{} {}", row.label, row.detail),
                                                  .min = bb.Min,
                                                  .max = bb.Max,
                                                  .visible = row_visible,
                                                  .window = window->Name});
        if (row.shown) {
            const std::string quoted = lang::tr(english, fmt::format("«\u00a0{}\u00a0»", row.label),
                                                fmt::format("“{}”", row.label));
            // Names what a click will do, not the present state: a layer that is shown offers to
            // hide it.
            const std::string hint = fmt::format(
                "{} {}", shown ? lang::tr(english, "Masquer le calque", "Hide the layer") : lang::tr(english, "Afficher le calque",
                                                                                                     "Show the layer"),
                quoted);
            common::Element e{.id = id, .role = common::Role::Toggle, .label = hint, .min = eye.Min, .max = eye.Max,
                              .click = true, .focus = true, .visible = eye_visible, .selected = shown,
                              .window = window->Name};
            // Moving `e` does not touch `hint`, which was copied into it and is still needed for
            // the tooltip.
            common::registry().record(std::move(e));
            if (hovered) ImGui::SetTooltip("%s", hint.c_str());
            if (clicked) {
                *row.shown = !*row.shown;
                changed = true;
            }
        }
    }
    return changed;
}

// Drawing alone can change `position`: an axis without an entry receives one on its first frame,
// even if the user never touches the field. Entries for tags that are not in `axes` are left as
// they are.
void axis_position_fields(const std::vector<model::Axis>& axes, std::map<std::string, double>& position,
                          const std::optional<model::Location>& fallback, theme::Rgba label_colour) {
    for (const model::Axis& axis : axes) {
        auto it = position.find(axis.tag);
        if (it == position.end()) {
            double start = axis.default_;
            // The starting value is chosen in two steps. With a default of 400 and a fallback of
            // 650 for the tag, the field starts at 650; with a fallback that lacks the tag it
            // starts at 400.
            if (fallback) {
                if (auto f = fallback->find(axis.tag); f != fallback->end()) start = f->second;
            }
            it = position.emplace(axis.tag, start).first;
        }
        const std::string name = axis.name.empty() ? axis.tag : axis.name;
        common::note_label(label_colour, name);
        // The field's own ID is built from the displayed name, which two axes may share; the tag
        // pushed here keeps them apart.
        ImGui::PushID(axis.tag.c_str());
        double value = it->second;
        // Sorted because an axis may carry its limits in reverse order, while the clamp needs the
        // lower one first.
        const double lo = std::min(axis.min, axis.max);
        const double hi = std::max(axis.min, axis.max);
        // The "##" prefix keeps the name in the ID without displaying it, as the label above
        // already shows it.
        const std::string field = "##" + name;
        ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x - 10.f, 40.f));
        // The clamp flag also covers numbers typed into the field, which the toolkit would
        // otherwise accept outside the limits.
        if (common::drag_scalar(field.c_str(), ImGuiDataType_Double, &value, 1.0f, &lo, &hi, "%.0f",
                              ImGuiSliderFlags_AlwaysClamp)) {
            // Rounded only on an edit. A stored 412.5 is displayed without decimals but keeps its
            // fraction until the user changes it.
            it->second = std::round(value);
        }
        common::record_last_item(common::Role::TextField, name, true, true, true);
        ImGui::PopID();
    }
}

// Deletes nothing itself: the key goes into `delete_request` and `layer_override` keeps its value,
// even when it names the layer to be deleted. The caller has to act on both.
void intermediate_layer_row(bool english, std::optional<std::string>& layer_override, const std::string& key,
                            theme::Rgba label_colour, std::optional<std::string>& delete_request) {
    // The close buttons of all rows look alike, so the layer's key is what gives each its own ID.
    ImGui::PushID(key.c_str());
    // An empty override equals no key, so no row appears selected then. Clicking the selected row
    // sets the same key again and does not clear it.
    if (common::selectable_button(layer_override == key, key).clicked) layer_override = key;
    ImGui::SameLine(0.f, 4.f);
    const std::string hint = fmt::format("{} {}", lang::tr(english, "Supprimer le calque", "Delete the layer"), key);
    common::Response r = common::with_tooltip(common::icon_button(icons::Icon::Close, label_colour), false, hint);
    if (r.clicked) delete_request = key;
    ImGui::PopID();
}

}  // namespace quillery::ui::side
