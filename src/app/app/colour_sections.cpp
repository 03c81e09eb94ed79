// The colour sections of the inspector: a glyph's colour layers (list, actions, fallback), the
// form that makes a colour glyph, the add-layer menu and the palette section the font-info
// window shares; and the weight axis drawn from the brush.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/app/inspector.h"
#include "app/lang/lang.h"
#include "app/plantage/plantage.h"
#include "app/ui/common/common.h"
#include "app/ui/fontview/fontview.h"
#include "app/ui/icons/icons.h"
#include "app/ui/side/side.h"
#include "core/color/color.h"
#include "core/derive/derive.h"
#include "core/project/project.h"

namespace quillery::ui::side {

namespace common = ui::common;
using app::App;
using theme::Family;

namespace {

const char* colour_label() { return lang::tr("Couleur", "Colour"); }

theme::Rgba as_theme(const model::Rgba& c) { return theme::Rgba{c[0], c[1], c[2], c[3]}; }

void hover_tooltip(std::string_view text, bool disabled = false) {
    if (ImGui::IsItemHovered(disabled ? ImGuiHoveredFlags_AllowWhenDisabled : 0))
        ImGui::SetTooltip("%.*s", static_cast<int>(text.size()), text.data());
}

void swatch_here(const theme::Palette& p, std::optional<theme::Rgba> colour, ImVec2 size) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(size);
    common::colour_swatch(ImGui::GetWindowDrawList(), at, ImVec2(at.x + size.x, at.y + size.y), colour, p);
}

std::vector<model::Rgba> first_palette(const model::Font& font) {
    return font.palettes.empty() ? std::vector<model::Rgba>{} : font.palettes.front();
}

// A frame with a fill, a 1-pixel border and rounded corners, painted behind `body` once it is laid out.
template <class F>
void framed_group(const theme::Palette& p, theme::PaletteIndex fill, theme::PaletteIndex border, ImVec2 margin,
                  F&& body) {
    ImDrawList* painter = ImGui::GetWindowDrawList();
    // A splitter of its own, so that a frame may sit inside another.
    ImDrawListSplitter splitter;
    splitter.Split(painter, 2);
    splitter.SetCurrentChannel(painter, 1);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    ImGui::Dummy(ImVec2(0.f, margin.y));
    ImGui::Indent(margin.x);
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const float work = window->WorkRect.Max.x;
    const float content = window->ContentRegionRect.Max.x;
    window->WorkRect.Max.x = start.x + width - margin.x;
    window->ContentRegionRect.Max.x = start.x + width - margin.x;
    ImGui::BeginGroup();
    body();
    ImGui::EndGroup();
    window->WorkRect.Max.x = work;
    window->ContentRegionRect.Max.x = content;
    ImGui::Unindent(margin.x);
    ImGui::Dummy(ImVec2(0.f, margin.y));
    const ImVec2 end(start.x + width, ImGui::GetItemRectMax().y);
    splitter.SetCurrentChannel(painter, 0);
    painter->AddRectFilled(start, end, p.u32(fill), 3.f);
    painter->AddRect(start, end, p.u32(border), 3.f, 0, 1.f);
    splitter.Merge(painter);
}

// "The selection (2 contours)": the count and its noun, singular below 2 in French and for 1
// in English.
std::string contour_count(std::size_t n) { return common::count_noun(n, "contour", "contours", "contour", "contours"); }

void open_glyph_in_edit(App& app, const std::string& name) {
    if (!app.doc().font.glyph_index(name)) return;
    app.doc().edit_view.set_glyphs({name});
    app.doc().view = app::View::Edit;
}

// ---- The make-colour-glyph form ----

void make_color_form_row(const theme::Palette& p, std::optional<theme::Rgba> colour, const std::string& first,
                         const std::string& second) {
    ImGui::BeginGroup();
    const float top = ImGui::GetCursorPosY();
    swatch_here(p, colour, ImVec2(13.f, 13.f));
    ImGui::SameLine(0.f, 7.f);
    ImGui::SetCursorPosY(top);
    ImGui::BeginGroup();
    common::styled_label({first, p[theme::Text], Family::Proportional, 12.5f});
    ImGui::Dummy(ImVec2(0.f, 1.f));
    common::styled_label({second, p[theme::SecondaryText], Family::Monospace, 10.f});
    ImGui::EndGroup();
    ImGui::EndGroup();
}

void make_color_buttons(App& app, std::size_t g, const std::set<std::size_t>& selection) {
    const theme::Palette& p = app.palette;
    ColourState& state = app.colour;
    const theme::Rgba accent = p[theme::Accent];
    const auto darker = [](std::uint8_t c) { return static_cast<std::uint8_t>(std::lround(c * 0.85)); };
    const theme::Rgba pressed{darker(accent.r), darker(accent.g), darker(accent.b), darker(accent.a)};
    const bool create =
        common::custom_button({lang::tr("Créer", "Create"), p[theme::OnAccent], Family::Proportional, 12.5f}, accent,
                              accent, pressed)
            .clicked;
    ImGui::SameLine();
    const bool cancel = common::palette_button(p, lang::tr("Annuler", "Cancel")).clicked;
    if (cancel) state.form_open = false;
    if (!create) return;
    plantage::set_last_action(fmt::format("panneau › {}", lang::tr("Créer", "Create")));
    std::string message;
    bool made_it = false;
    const bool fallback = state.fallback_components;
    colour_step(app, colour_label(), [&](model::Font& font) {
        const std::string name = font.glyphs[g].name;
        auto made = color::make_color_glyph(font, g, selection, fallback);
        if (!made) {
            message = made.error();
            return;
        }
        made_it = true;
        message = fmt::format("{}{} {} {} + {}", name, lang::tr("\u00a0:", ":"),
                              lang::tr("glyphe couleur,", "colour glyph,"), made->first, made->second);
    });
    app.status = message;
    if (made_it) app.doc().edit_view.clear_selection();
    state.form_open = false;
}

}  // namespace

bool colour_step(App& app, std::string_view label, const std::function<void(model::Font&)>& change) {
    app.cancel_preview();
    auto before = std::make_unique<model::Font>(app.doc().font);
    change(app.doc().font);
    // The project text covers every saved field: a change nobody saves is no change.
    const auto was = project::to_json(*before);
    const auto now = project::to_json(app.doc().font);
    if (was && now && *was == *now) return false;
    app.push_undo(std::string(label), app::FontSnapshot{std::move(before)});
    app.touch();
    return true;
}

void make_color_form(App& app, std::size_t g, const std::set<std::size_t>& selection, std::size_t contours,
                     std::size_t components) {
    const theme::Palette& p = app.palette;
    const model::Font& font = app.doc().font;
    const std::string name = font.glyphs[g].name;
    const std::string accent = color::free_name(font, name + ".accent");
    const std::string base = color::free_name(font, name + ".base");
    const auto colours = first_palette(font);
    const theme::Rgba proposed = colours.empty() ? as_theme(color::DEFAULT_COLOR) : as_theme(colours.front());

    common::strong_label(p, lang::tr("Faire un glyphe couleur", "Make a colour glyph"));
    ImGui::Dummy(ImVec2(0.f, 4.f));
    make_color_form_row(p, proposed,
                        fmt::format("{} ({})", lang::tr("La sélection", "The selection"), contour_count(selection.size())),
                        fmt::format("→ {} · {}", accent, lang::tr("couleur 0", "colour 0")));
    const std::size_t rest = contours > selection.size() ? contours - selection.size() : 0;
    std::string rest_text = fmt::format("{} ({}", lang::tr("Le reste", "The rest"), contour_count(rest));
    if (components != 0)
        rest_text += ", " + common::count_noun(components, "composant", "composants", "component", "components");
    rest_text += ")";
    make_color_form_row(p, std::nullopt, rest_text, fmt::format("→ {} · {}", base, lang::tr("Texte", "Text")));
    common::styled_label({fmt::format("{} {}", name, lang::tr("garde le dessin entier, en repli monochrome.",
                                                              "keeps the whole drawing, as the monochrome fallback.")),
                          p[theme::SecondaryText], Family::Proportional, 11.5f});
    const char* box = lang::tr("Repli en composants des calques", "Fallback as components of the layers");
    ImGui::Checkbox(box, &app.colour.fallback_components);
    common::record_last_item(common::Role::Toggle, box, true, false, true);
    make_color_buttons(app, g, selection);
}

void add_layer_menu(App& app, std::size_t g, const std::string& name) {
    const theme::Palette& p = app.palette;
    ColourState& state = app.colour;
    const char* fresh = lang::tr("Nouveau glyphe vide", "New empty glyph");
    if (ImGui::MenuItem(fresh)) {
        std::string added;
        colour_step(app, colour_label(), [&](model::Font& font) {
            if (auto made = color::add_layer(font, g, {})) added = *made;
        });
        if (!added.empty()) app.status = fmt::format("{} {}", lang::tr("Calque ajouté\u00a0:", "Layer added:"), added);
        ImGui::CloseCurrentPopup();
    }
    common::record_last_item(common::Role::Button, fresh, true, false, true);
    ImGui::Dummy(ImVec2(0.f, 3.f));
    ImGui::Separator();
    ImGui::Dummy(ImVec2(0.f, 3.f));
    common::styled_label({lang::tr("Glyphe existant\u00a0:", "Existing glyph:"), p[theme::SecondaryText],
                          Family::Proportional, 11.5f});
    // The field and its button.
    ImGui::SetNextItemWidth(110.f);
    ImGui::InputText("##existing-layer", &state.existing_layer_name);
    common::record_last_item(common::Role::TextField, lang::tr("Glyphe existant", "Existing glyph"), true, false, true);
    ImGui::SameLine();
    const std::string wanted(fontview::trim_white(state.existing_layer_name));
    const bool can_add = !wanted.empty() && wanted != name && app.doc().font.glyph_index(wanted).has_value();
    ImGui::BeginDisabled(!can_add);
    const bool add = common::palette_button(p, lang::tr("Ajouter", "Add")).clicked;
    ImGui::EndDisabled();
    if (common::Element* e = common::registry().latest()) e->enabled = can_add;
    if (add && can_add) {
        colour_step(app, colour_label(), [&](model::Font& font) { (void)color::add_existing_layer(font, g, wanted); });
        state.existing_layer_name.clear();
        ImGui::CloseCurrentPopup();
    }
}

void color_section(App& app, std::size_t g, const std::set<std::size_t>& selection, std::size_t contours,
                   std::size_t components) {
    const theme::Palette& p = app.palette;
    ColourState& state = app.colour;
    const model::Font& font = app.doc().font;
    const std::vector<model::ColorLayer> layers = font.glyphs[g].color_layers;
    const std::vector<model::Rgba> colours = first_palette(font);
    const std::string name = font.glyphs[g].name;

    if (!layers.empty()) {
        common::tinted_label(p, lang::tr("Calques, du dessus vers le fond", "Layers, top to bottom"));
        ImGui::Dummy(ImVec2(0.f, 2.f));
        ColourRowRequests requests;
        ImGui::PushID("colour-layers");
        framed_group(p, theme::Field, theme::Border, ImVec2(0.f, 0.f), [&] {
            color_layer_rows(p, g, layers, colours, font, state.selected_layer, requests);
        });
        ImGui::PopID();
        if (requests.move && requests.move->first != requests.move->second) {
            const auto [from, to] = *requests.move;
            if (colour_step(app, colour_label(), [&](model::Font& f) { color::move_layer(f, g, from, to); }))
                state.selected_layer = to;
        }
        if (requests.colour) {
            const auto [row, index] = *requests.colour;
            colour_step(app, colour_label(), [&](model::Font& f) {
                if (row < f.glyphs[g].color_layers.size()) f.glyphs[g].color_layers[row].color = index;
            });
        }
        if (requests.remove) {
            const std::size_t row = *requests.remove;
            colour_step(app, colour_label(), [&](model::Font& f) {
                auto& list = f.glyphs[g].color_layers;
                if (row < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(row));
            });
            state.selected_layer.reset();
        }

        // The actions row.
        ImGui::Dummy(ImVec2(0.f, 6.f));
        const char* plus = lang::tr("+ Calque", "+ Layer");
        ImGui::PushStyleColor(ImGuiCol_Text, p.u32(theme::StrongText));
        const bool menu_open = ImGui::Button(plus);
        ImGui::PopStyleColor();
        common::record_last_item(common::Role::Button, plus, true, false, true);
        if (menu_open) ImGui::OpenPopup("add-layer-menu");
        if (ImGui::BeginPopup("add-layer-menu")) {
            add_layer_menu(app, g, name);
            ImGui::EndPopup();
        }
        const float actions_right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
        // The next button of the row, on a new line when it would pass the right edge.
        auto next_button = [&](std::string_view text) {
            ImGui::SameLine();
            const float width = ImGui::CalcTextSize(text.data(), text.data() + text.size()).x +
                                2.f * ImGui::GetStyle().FramePadding.x;
            if (ImGui::GetCursorScreenPos().x + width > actions_right) ImGui::NewLine();
        };
        next_button(lang::tr("Sélection → calque", "Selection → layer"));
        const bool can_copy = !selection.empty();
        ImGui::BeginDisabled(!can_copy);
        const bool copy = common::palette_button(p, lang::tr("Sélection → calque", "Selection → layer")).clicked;
        ImGui::EndDisabled();
        if (common::Element* e = common::registry().latest()) e->enabled = can_copy;
        hover_tooltip(can_copy ? lang::tr("Copie les contours sélectionnés dans un nouveau calque, couleur 0",
                                          "Copies the selected contours into a new layer, colour 0")
                               : lang::tr("Sélectionner des contours du glyphe en édition",
                                          "Select contours of the glyph in Edit"),
                      true);
        if (copy && can_copy) {
            std::string added;
            colour_step(app, colour_label(), [&](model::Font& f) {
                if (auto made = color::add_layer(f, g, selection)) added = *made;
            });
            if (!added.empty())
                app.status = fmt::format("{} {}", lang::tr("Calque ajouté\u00a0:", "Layer added:"), added);
        }
        next_button(lang::tr("Ouvrir le calque", "Open the layer"));
        const bool can_open = state.selected_layer && *state.selected_layer < layers.size();
        ImGui::BeginDisabled(!can_open);
        const bool open = common::palette_button(p, lang::tr("Ouvrir le calque", "Open the layer")).clicked;
        ImGui::EndDisabled();
        if (common::Element* e = common::registry().latest()) e->enabled = can_open;
        if (!can_open) hover_tooltip(lang::tr("Choisir un calque dans la liste", "Pick a layer in the list"), true);
        if (open && can_open) requests.open = layers[*state.selected_layer].glyph;
        if (requests.open) open_glyph_in_edit(app, *requests.open);

        // The fallback.
        ImGui::Dummy(ImVec2(0.f, 8.f));
        {
            const ImVec2 at = ImGui::GetCursorScreenPos();
            const float width = ImGui::GetContentRegionAvail().x;
            ImGui::GetWindowDrawList()->AddLine(at, ImVec2(at.x + width, at.y), p.u32(theme::Rule), 1.f);
            ImGui::Dummy(ImVec2(width, 1.f));
        }
        ImGui::Dummy(ImVec2(0.f, 6.f));
        const float row_right = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
        common::styled_label({lang::tr("Repli monochrome", "Monochrome fallback"), p[theme::Text],
                              Family::Proportional, 12.5f});
        const std::string summary = fallback_summary(contours, components);
        ImGui::PushFont(theme::font(Family::Monospace, 11.f));
        const float summary_width = ImGui::CalcTextSize(summary.c_str()).x;
        ImGui::PopFont();
        ImGui::SameLine(std::max(0.f, row_right - summary_width - 2.f));
        common::mono_label(p, summary);
        common::paragraph(p, lang::tr("Le dessin du glyphe, pour les logiciels sans couleur.",
                                      "The glyph’s own drawing, for apps without colour."));
        ImGui::Dummy(ImVec2(0.f, 4.f));
        const bool rebuild = common::palette_button(p, lang::tr("Refaire depuis les calques", "Rebuild from the layers")).clicked;
        hover_tooltip(lang::tr("Le repli devient les calques réunis, en composants",
                               "The fallback becomes the layers together, as components"));
        ImGui::SameLine();
        const bool mono = common::palette_button(p, "Monochrome").clicked;
        hover_tooltip(lang::tr("Retire les calques couleur\u00a0; les glyphes calques restent",
                               "Removes the colour layers; the layer glyphs stay"));
        if (rebuild) colour_step(app, colour_label(), [&](model::Font& f) { color::rebuild_fallback(f, g); });
        if (mono) {
            colour_step(app, "Monochrome", [&](model::Font& f) { f.glyphs[g].color_layers.clear(); });
            state.selected_layer.reset();
        }
        return;
    }

    // A glyph used as a layer by a colour glyph: the first one in glyph order names it.
    for (const model::Glyph& c : font.glyphs)
        for (const model::ColorLayer& layer : c.color_layers) {
            if (layer.glyph != name) continue;
            std::optional<theme::Rgba> swatch;
            if (layer.color != 0xFFFF)
                swatch = layer.color < colours.size() ? as_theme(colours[layer.color]) : theme::Rgba{0, 0, 0, 255};
            const std::string user = c.name;
            swatch_here(p, swatch, ImVec2(13.f, 13.f));
            ImGui::SameLine(0.f, 7.f);
            common::styled_label({fmt::format("{} {} · {}", lang::tr("Calque de", "Layer of"), user,
                                              palette_index_label(colours, layer.color)),
                                  p[theme::Text], Family::Proportional, 12.5f});
            ImGui::Dummy(ImVec2(0.f, 4.f));
            if (common::palette_button(p, fmt::format("{} {}", lang::tr("Ouvrir", "Open"), user)).clicked)
                open_glyph_in_edit(app, user);
            return;
        }

    common::tinted_label(p, lang::tr("Glyphe monochrome.", "Monochrome glyph."));
    ImGui::Dummy(ImVec2(0.f, 4.f));
    if (!state.form_open) {
        if (common::palette_button(p, lang::tr("Faire un glyphe couleur…", "Make a colour glyph…")).clicked)
            state.form_open = true;
        return;
    }
    ImGui::PushID("make-colour-form");
    framed_group(p, theme::WorkArea, theme::Accent, ImVec2(8.f, 8.f),
                 [&] { make_color_form(app, g, selection, contours, components); });
    ImGui::PopID();
    ImGui::Dummy(ImVec2(0.f, 4.f));
    common::paragraph(p, lang::tr("Sans sélection\u00a0: tout le dessin devient la base, et l’accent part vide.",
                                  "Without a selection: the whole drawing becomes the base, and the accent starts empty."));
}

// ---------------------------------------------------------------------------------
// Palettes
// ---------------------------------------------------------------------------------

namespace {

// The colour button and its picker: a drag in the picker is one step, taken once the colour
// has changed. The toolkit's picker edits straight alpha, so its bytes are stored as they are.
void palette_picker(App& app, std::size_t palette, std::size_t index, const model::Rgba& colour) {
    float value[4] = {colour[0] / 255.f, colour[1] / 255.f, colour[2] / 255.f, colour[3] / 255.f};
    const std::string tip = fmt::format("{} {}", colour_label(), index + 1);
    const ImGuiID id = ImGui::GetID("picker");
    const bool changed = ImGui::ColorEdit4("##picker", value,
                                           ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoLabel |
                                               ImGuiColorEditFlags_AlphaBar | ImGuiColorEditFlags_AlphaPreviewHalf);
    common::record_last_item(common::Role::Button, tip, true, false, true);
    hover_tooltip(tip);
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
    const model::Rgba picked{byte(value[0]), byte(value[1]), byte(value[2]), byte(value[3])};
    if (changed && picked != colour) {
        // The first change of a gesture takes the step; the rest of the drag joins it.
        if (app.undo_field != id) {
            app.cancel_preview();
            app.push_undo("Palette", app::FontSnapshot{std::make_unique<model::Font>(app.doc().font)});
            app.undo_field = id;
        }
        app.doc().font.palettes[palette][index] = picked;
        app.colour.hex_edit.reset();
        app.touch();
    } else if (app.undo_field == id && !ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        app.end_field_gesture(id);
    }
}

// The hexadecimal field: typed text is kept aside and read when the field loses the focus.
void palette_hex_field(App& app, std::size_t palette, std::size_t index, const model::Rgba& colour) {
    ColourState& state = app.colour;
    const bool editing = state.hex_edit && state.hex_edit->palette == palette && state.hex_edit->index == index;
    std::string text = editing ? state.hex_edit->text : color::hex_text(colour);
    ImGui::SetNextItemWidth(78.f);
    ImGui::PushFont(theme::font(Family::Monospace, 11.f));
    const bool changed = ImGui::InputText("##hex", &text);
    ImGui::PopFont();
    const std::string tip = fmt::format("{} {}", lang::tr("Couleur hexadécimale", "Hex colour"), index + 1);
    common::record_last_item(common::Role::TextField, tip, true, false, true);
    hover_tooltip(tip);
    if (changed) state.hex_edit = ColourState::HexEdit{palette, index, text};
    if (!ImGui::IsItemDeactivated()) return;
    const std::string typed = state.hex_edit && state.hex_edit->palette == palette && state.hex_edit->index == index
                                  ? state.hex_edit->text
                                  : text;
    state.hex_edit.reset();
    const auto parsed = color::parse_hex(typed);
    if (!parsed || *parsed == colour) return;
    colour_step(app, "Palette", [&](model::Font& f) { f.palettes[palette][index] = *parsed; });
}

// The chooser row: a chip per palette, a new palette, and the current one deleted (never the first).
void palette_chooser(App& app) {
    const theme::Palette& p = app.palette;
    ColourState& state = app.colour;
    const model::Font& font = app.doc().font;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4.f, 4.f));
    for (std::size_t i = 0; i < font.palettes.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        const std::string text = i == 0 ? fmt::format("Palette 1 · {}", lang::tr("défaut", "default"))
                                        : fmt::format("Palette {}", i + 1);
        if (i) ImGui::SameLine();
        if (common::chip(p, text, state.current_palette == i).clicked) state.current_palette = i;
        ImGui::PopID();
    }
    ImGui::SameLine();
    const common::Response add_palette = common::with_tooltip(
        common::icon_button(icons::Icon::Plus, p[theme::SecondaryText]), false,
        lang::tr("Nouvelle palette, copie de la première", "New palette, a copy of the first"));
    bool drop_palette = false;
    if (state.current_palette != 0) {
        ImGui::SameLine();
        drop_palette = common::with_tooltip(common::icon_button(icons::Icon::Close, p[theme::SecondaryText]), false,
                                            lang::tr("Supprimer cette palette", "Delete this palette"))
                           .clicked;
    }
    ImGui::PopStyleVar();
    if (add_palette.clicked &&
        colour_step(app, "Palette", [](model::Font& f) { f.palettes.push_back(f.palettes.front()); }))
        state.current_palette = app.doc().font.palettes.size() - 1;
    if (drop_palette) {
        const std::size_t doomed = state.current_palette;
        if (colour_step(app, "Palette", [&](model::Font& f) {
                f.palettes.erase(f.palettes.begin() + static_cast<std::ptrdiff_t>(doomed));
            }))
            state.current_palette = doomed - 1;
    }
}

// A colour added to every palette, and the colour glyphs shown in the Font view.
void palette_actions(App& app) {
    const theme::Palette& p = app.palette;
    ImGui::Dummy(ImVec2(0.f, 6.f));
    if (common::palette_button(p, lang::tr("+ Couleur", "+ Colour")).clicked)
        colour_step(app, "Palette", [](model::Font& f) { color::add_colour(f); });
    const bool any_colour_glyph = std::ranges::any_of(app.doc().font.glyphs, [](const model::Glyph& g) {
        return !g.color_layers.empty();
    });
    if (any_colour_glyph) {
        ImGui::SameLine();
        if (common::palette_button(p, lang::tr("Voir les glyphes couleur", "Show the colour glyphs")).clicked) {
            app.doc().fontview_state.glyph_filter = 8;
            app.doc().view = app::View::Font;
        }
    }
    ImGui::Dummy(ImVec2(0.f, 4.f));
    common::paragraph(p, lang::tr("«\u00a0Texte\u00a0» suit la couleur du texte de la page ou du logiciel\u00a0; il n’est pas "
                                  "dans la palette. Les autres palettes ont autant de couleurs que la première.",
                                  "“Text” follows the text colour of the page or app; it is not in the palette. Other "
                                  "palettes have as many colours as the first."));
}

}  // namespace

void palette_section(App& app) {
    const theme::Palette& p = app.palette;
    ColourState& state = app.colour;
    const model::Font& font = app.doc().font;
    if (font.palettes.empty()) {
        common::tinted_label(p, lang::tr("Aucune couleur\u00a0: la fonte est monochrome.",
                                         "No colour: the font is monochrome."));
        ImGui::Dummy(ImVec2(0.f, 4.f));
        if (common::palette_button(p, lang::tr("+ Couleur", "+ Colour")).clicked)
            colour_step(app, colour_label(), [](model::Font& f) { color::ensure_palette(f); });
        return;
    }
    state.current_palette = std::min(state.current_palette, font.palettes.size() - 1);

    palette_chooser(app);

    // The colours of the current palette, then the text colour.
    ImGui::Dummy(ImVec2(0.f, 4.f));
    const std::size_t shown = state.current_palette;
    const std::vector<model::Rgba> colours = app.doc().font.palettes[shown];
    const auto usage = color::usage(app.doc().font);
    auto used = [&](std::uint16_t index) {
        const auto it = usage.find(index);
        return fmt::format("{} gl.", it == usage.end() ? 0 : it->second);
    };
    std::optional<std::size_t> remove;
    ImGui::PushID("palette-colours");
    framed_group(p, theme::Field, theme::Border, ImVec2(6.f, 2.f), [&] {
        const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
        for (std::size_t i = 0; i < colours.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            const float x0 = ImGui::GetCursorPosX();
            const float y0 = ImGui::GetCursorPosY();
            // The texts of the row sit on the middle of its 24-point controls.
            ImGui::SetCursorPosY(y0 + 6.f);
            common::styled_label({std::to_string(i), p[theme::SecondaryText], Family::Monospace, 11.f});
            ImGui::SameLine(x0 + 30.f);
            ImGui::SetCursorPosY(y0 + 1.f);
            palette_picker(app, shown, i, colours[i]);
            ImGui::SameLine();
            palette_hex_field(app, shown, i, colours[i]);
            const std::string count = used(static_cast<std::uint16_t>(i));
            const float count_width = ImGui::CalcTextSize(count.c_str()).x + 8.f;
            ImGui::SameLine();
            ImGui::SetCursorScreenPos(ImVec2(right - 24.f - count_width, ImGui::GetCursorScreenPos().y));
            if (common::with_tooltip(common::icon_button(icons::Icon::Close, p[theme::SecondaryText]), false,
                                     lang::tr("Retirer cette couleur de toutes les palettes\u00a0; ses calques passent à "
                                              "la couleur du texte",
                                              "Remove this colour from every palette; its layers switch to the text "
                                              "colour"))
                    .clicked)
                remove = i;
            ImGui::SameLine();
            ImGui::SetCursorPosY(y0 + 6.f);
            common::mono_label(p, count);
            ImGui::PopID();
        }
        const float x0 = ImGui::GetCursorPosX();
        const float y0 = ImGui::GetCursorPosY();
        ImGui::SetCursorPosY(y0 + 5.f);
        common::styled_label({"—", p[theme::SecondaryText], Family::Monospace, 11.f});
        ImGui::SameLine(x0 + 30.f);
        ImGui::SetCursorPosY(y0 + 2.f);
        swatch_here(p, std::nullopt, ImVec2(22.f, 18.f));
        ImGui::SameLine();
        ImGui::SetCursorPosY(y0 + 4.f);
        common::styled_label({lang::tr("Texte", "Text"), p[theme::StrongText], Family::Proportional, 12.5f});
        const std::string count = used(0xFFFF);
        ImGui::SameLine();
        ImGui::SetCursorScreenPos(ImVec2(right - ImGui::CalcTextSize(count.c_str()).x - 8.f,
                                         ImGui::GetWindowPos().y - ImGui::GetScrollY() + y0 + 5.f));
        common::mono_label(p, count);
        ImGui::Dummy(ImVec2(0.f, 2.f));
    });
    ImGui::PopID();
    if (remove) {
        const auto index = static_cast<std::uint16_t>(*remove);
        colour_step(app, "Palette", [&](model::Font& f) { color::remove_colour(f, index); });
        state.hex_edit.reset();
    }

    palette_actions(app);
}

}  // namespace quillery::ui::side

namespace quillery::app {

void App::weight_axis_from_brush() {
    // The step is kept only when the derivation made its masters; a refusal leaves the font
    // and both histories as they were.
    cancel_preview();
    auto before = std::make_unique<model::Font>(doc().font);
    const std::string master = doc().master_id;
    auto made = automate::weight_axis_from_brush(doc().font, master, true, true, 0.6, 1.6);
    if (!made) {
        doc().font = *before;
        report_error(made.error());
        return;
    }
    push_undo(step_label(), FontSnapshot{std::move(before)});
    touch();
    std::vector<std::string> names;
    for (const std::string& id : *made)
        if (const model::Master* m = doc().font.master(id)) names.push_back(m->name);
    std::string joined;
    for (std::size_t i = 0; i < names.size(); ++i) joined += (i ? ", " : "") + names[i];
    status = fmt::format("{} {} · {}", lang::tr("Axe de graisse\u00a0: masters", "Weight axis: masters"), joined,
                         lang::tr("la fonte se compile en variable\u00a0; Aperçu › Axes et features pour la graisse",
                                  "the font compiles as variable; Preview › Axes and features for the weight"));
}

}  // namespace quillery::app
