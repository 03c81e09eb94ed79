// The proof strip and the spacing table above the glyph editor's canvas.
#include "app/app/witness.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/app/app.h"
#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "core/edit/edit.h"
#include "core/model/model.h"

namespace quillery::ui::witness {

namespace {

using theme::Family;
using theme::Palette;

constexpr float strip_min = 90.f;
constexpr float strip_max = 420.f;

float strip_height(float stored) {
    if (!std::isfinite(stored)) return 150.f;
    return std::min(std::max(stored, strip_min), strip_max);
}

void save_settings(app::App& app) {
    if (!app.automation.run() && !app::automation_mode.load()) (void)app.settings.save();
}

float button_width(std::string_view text) {
    ImFont* f = theme::font(Family::Proportional, 12.5f);
    return f->CalcTextSizeA(12.5f, FLT_MAX, 0.f, text.data(), text.data() + text.size()).x + 2.f * theme::button_padding.x;
}

// A single-line field on `text`; true when it lost the keyboard focus this frame.
bool proof_field(const Palette& p, const char* id, std::string_view name, std::string& text, std::string_view hint,
                 float width) {
    ImGui::SetNextItemWidth(width);
    ImGui::PushStyleColor(ImGuiCol_TextDisabled, p.u32(theme::FaintMark));
    const std::string hint_text(hint);
    char buffer[1024];
    const std::size_t n = std::min(text.size(), sizeof buffer - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = '\0';
    if (ImGui::InputTextWithHint(id, hint_text.c_str(), buffer, sizeof buffer)) text = buffer;
    ImGui::PopStyleColor();
    common::record_last_item(common::Role::TextField, name, true, false, true);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", std::string(lang::tr("/? désigne le glyphe en cours, /nom un glyphe par son nom. Vide : "
                                                     "les témoins d’office.",
                                                     "/? is the current glyph, /name a glyph by its name. Empty: the "
                                                     "built-in proofs."))
                                    .c_str());
    return ImGui::IsItemDeactivated();
}

// The proof lines around the current glyph, each fitted to its share of the strip's height.
void draw_proof_lines(app::App& app, std::size_t current, std::optional<char32_t> c, ImVec2 area_min,
                      ImVec2 area_max, ImDrawList* dl) {
    const Palette& p = app.palette;
    const settings::Settings& s = app.settings;
    const model::Font& font = app.doc().font;
    const std::string& master_id = app.doc().master_id;
    const std::string edited = app.edit_layer_id();
    std::vector<ProofLine> lines;
    double widest = 1.0;
    for (const auto& tokens : shown_lines(font, s.witness, s.witness_word, current)) {
        lines.push_back(layout(font, tokens, master_id, edited));
        widest = std::max(widest, lines.back().width);
    }
    double top = 875.0, descender = -200.0;
    if (const model::Master* m = font.master(master_id)) {
        descender = m->descender;
        top = 1.25 * (std::isnan(m->cap_height) ? m->x_height : std::max(m->x_height, m->cap_height));
    }
    const double extent = top + std::max(-descender, 0.0);
    const ImVec2 box_min(area_min.x + 20.f, area_min.y + 4.f), box_max(area_max.x - 20.f, area_max.y - 4.f);
    const double box_w = box_max.x - box_min.x, box_h = box_max.y - box_min.y;
    if (!lines.empty() && box_w > 0 && box_h > 0) {
        const double line_h = box_h / static_cast<double>(lines.size());
        const double scale = std::min(box_w / widest, line_h / std::max(extent, 1.0));
        const bool rtl = right_to_left(c);
        dl->PushClipRect(area_min, area_max, true);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const ProofLine& line = lines[i];
            const double baseline =
                box_min.y + static_cast<double>(i) * line_h + (line_h - extent * scale) / 2.0 + top * scale;
            const double start = rtl ? box_max.x - line.width * scale : box_min.x;
            for (std::size_t t = 0; t < line.tokens.size(); ++t) {
                const ProofToken& token = line.tokens[t];
                if (token.kind != ProofToken::Kind::GlyphRef) continue;
                const model::Glyph& g = font.glyphs[token.glyph];
                const std::string& layer = token.current && g.layers.contains(edited) ? edited : master_id;
                const float x = static_cast<float>(start + line.positions[t] * scale);
                const float y = static_cast<float>(baseline);
                const float k = static_cast<float>(scale);
                if (auto coloured = app.glyph_meshes.coloured(font, app.revision, token.glyph, layer)) {
                    for (const draw::ColouredMesh& m : **coloured)
                        if (m.mesh.vertex_count() > 0)
                            draw::place_mesh(dl, m.mesh, m.colour.value_or(p.u32(theme::StrongText)), x, y, k);
                } else if (auto mesh = app.glyph_meshes.plain(font, app.revision, token.glyph, layer)) {
                    draw::place_mesh(dl, *mesh, p.u32(theme::StrongText), x, y, k);
                }
            }
        }
        dl->PopClipRect();
    }
}

void strip_contents(app::App& app) {
    const Palette& p = app.palette;
    settings::Settings& s = app.settings;
    const model::Font& font = app.doc().font;
    const std::optional<std::size_t> current = app.doc().edit_view.current_glyph_index(font);
    const std::optional<char32_t> c = current ? glyph_char(font, *current) : std::nullopt;
    const ProofClass cls = current ? proof_class(c) : ProofClass::Others;
    const std::string_view title = class_title(cls);
    bool changed = false;

    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.f, 0.f));
    ImGui::Dummy(ImVec2(0.f, 6.f));
    // The header row.
    ImGui::SetCursorPosX(16.f);
    // The labels sit on the line of the fields' text.
    const float row_y = ImGui::GetCursorPosY();
    const auto label = [&](std::string_view text) {
        ImGui::SetCursorPosY(row_y + ImGui::GetStyle().FramePadding.y);
        common::tinted_label(p, text);
        ImGui::SameLine();
        ImGui::SetCursorPosY(row_y);
    };
    label(title);
    const float after_title = ImGui::GetContentRegionAvail().x;
    const float field_w = std::min(std::max((after_title - 320.f) * 0.6f, 160.f), 420.f);
    changed |= proof_field(p, "##witness-text", title, s.witness[static_cast<std::size_t>(cls)],
                           BUILT_IN_PROOFS[static_cast<std::size_t>(cls)], field_w);
    ImGui::SameLine();
    const std::string_view word = lang::tr("Mot", "Word");
    label(word);
    changed |= proof_field(p, "##witness-word", word, s.witness_word, "Hamburg/?", 160.f);
    // The right end, from the right edge leftwards.
    const std::string_view spacing = lang::tr("Approches", "Spacing");
    const float right = ImGui::GetWindowContentRegionMax().x - 12.f;
    const float close_w = button_width("×");
    const float chip_w = button_width(spacing);
    ImGui::SameLine(std::max(right - close_w - 8.f - chip_w, ImGui::GetCursorPosX()));
    const common::Response chip = common::with_tooltip(
        common::chip(p, std::string(spacing) + "##witness-spacing", s.witness_table), s.witness_table,
        lang::tr("Tableau des approches et des chasses des lettres de la bande",
                 "Table of sidebearings and widths of the letters in the band"));
    if (chip.clicked) {
        s.witness_table = !s.witness_table;
        changed = true;
    }
    ImGui::SameLine();
    if (common::palette_button(p, "×##witness-close").clicked) {
        s.show_witness = false;
        changed = true;
    }
    if (common::Element* e = common::registry().latest())
        common::announce(*e, lang::tr("Fermer les témoins", "Close the proofs"));
    ImGui::PopStyleVar();
    if (changed) save_settings(app);

    // The drawing area: the rest of the strip.
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 area_min(window->Pos.x, ImGui::GetCursorScreenPos().y);
    const ImVec2 area_max(window->Pos.x + window->Size.x, window->Pos.y + window->Size.y);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (current && area_max.y > area_min.y) draw_proof_lines(app, *current, c, area_min, area_max, dl);
    dl->AddLine(ImVec2(area_min.x, area_max.y - 0.5f), ImVec2(area_max.x, area_max.y - 0.5f), p.u32(theme::Border));
}

// The fields' background inside the table: the accent with every channel × 0.22.
ImU32 field_fill(const Palette& p) {
    const theme::Rgba a = p[theme::Accent];
    const auto k = [](std::uint8_t v) {
        return static_cast<std::uint8_t>(std::min(std::max(static_cast<float>(v) * 0.22f + 0.5f, 0.f), 255.f));
    };
    return theme::Rgba{k(a.r), k(a.g), k(a.b), k(a.a)}.u32();
}

struct Columns {
    app::App& app;
    const std::vector<std::size_t>& glyphs;
    std::size_t current;
    std::string edited;
    std::string master;
};

// The value of the cell as the layer now holds it, rounded; `fallback` when it cannot be read.
double read_back(const model::Font& font, std::size_t glyph, SpacingSide side, const std::string& layer_id,
                 double fallback) {
    const SpacingCell cell = spacing_cell(font, glyph, side, layer_id);
    return cell.value ? rounded_value(*cell.value) : fallback;
}

void editable_cell(Columns& c, std::size_t column, SpacingSide side, ImVec2 min, double shown) {
    app::App& app = c.app;
    TableState& table = app.witness_table;
    const model::Font& font = app.doc().font;
    const std::size_t glyph = c.glyphs[column];
    const std::string name = font.glyphs[glyph].name;
    const std::string layer_id = column_layer_id(glyph, c.current, c.edited, c.master);
    const std::string label = fmt::format("##cell\x1f{}\x1f{}", name, static_cast<int>(side));
    const ImGuiID id = ImGui::GetID(label.c_str());

    CellEdit edit{value_text(shown), rounded_value(shown), false};
    const bool had_focus = ImGui::GetActiveID() == id;
    // The text the field is to take although it has the focus: a stepped value, or the
    // glyph's value when it changed by other means during the edit.
    std::optional<std::string> replace;
    if (auto it = table.edits.find(id); it != table.edits.end()) {
        if (it->second.base_value == rounded_value(shown)) edit = it->second;
        else if (had_focus) replace = edit.text;
    }

    bool enter = false, escape = false;
    if (had_focus) {
        const bool shift = ImGui::GetIO().KeyShift;
        const int up = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_UpArrow)) ? 1 : 0;
        const int down = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_DownArrow)) ? 1 : 0;
        const int step = (shift ? 10 : 1) * (up - down);
        enter = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)) ||
                ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter));
        escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape));
        if (step != 0) {
            const double from = parse_value(edit.text).value_or(rounded_value(shown));
            set_side(app, glyph, layer_id, side, edit.undo_taken, from + step);
            const double now = read_back(app.doc().font, glyph, side, layer_id, rounded_value(shown));
            edit.text = value_text(now);
            edit.base_value = now;
            replace = edit.text;
        }
    }
    const std::string before = edit.text;

    if (table.focus_next && table.focus_next->first == name && table.focus_next->second == side) {
        ImGui::SetKeyboardFocusHere();
        table.focus_next.reset();
    }
    ImGui::SetCursorScreenPos(min);
    ImGui::SetNextItemWidth(54.f);
    char buffer[64];
    const std::size_t n = std::min(edit.text.size(), sizeof buffer - 1);
    std::copy_n(edit.text.data(), n, buffer);
    buffer[n] = '\0';
    // While the field has the focus the toolkit edits a text of its own: a new text goes in
    // through its callback, selected whole as when the field gains the focus.
    const auto take = [](ImGuiInputTextCallbackData* data) {
        auto* text = static_cast<std::optional<std::string>*>(data->UserData);
        if (*text) {
            data->DeleteChars(0, data->BufTextLen);
            data->InsertChars(0, (*text)->c_str());
            data->SelectAll();
            text->reset();
        }
        return 0;
    };
    if (ImGui::InputText(label.c_str(), buffer, sizeof buffer,
                         ImGuiInputTextFlags_AutoSelectAll | ImGuiInputTextFlags_CallbackAlways, take, &replace))
        edit.text = buffer;
    common::record_last_item(common::Role::TextField, fmt::format("{}, {}", name, side_label(side)), true, false, true);
    const bool focused = ImGui::GetActiveID() == id;
    if (focused) {
        // The arrows step the value: they must not move the keyboard focus.
        ImGui::GetCurrentContext()->ActiveIdUsingNavDirMask |= (1 << ImGuiDir_Up) | (1 << ImGuiDir_Down);
    }
    if (ImGui::IsItemActivated())
        ImGui::ScrollToBringRectIntoView(ImGui::GetCurrentWindow(), ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()));

    if (escape) {
        edit.text = value_text(edit.base_value);
        if (focused) ImGui::ClearActiveID();
    } else if (enter) {
        if (const auto v = parse_value(edit.text)) set_side(app, glyph, layer_id, side, edit.undo_taken, *v);
        if (ImGui::GetActiveID() == id) ImGui::ClearActiveID();
        const auto cells = editable_cells(app.doc().font, c.glyphs, c.current, c.edited, c.master);
        const auto here = std::find(cells.begin(), cells.end(), std::pair{glyph, side});
        if (!cells.empty()) {
            const auto next = (here == cells.end() || here + 1 == cells.end()) ? cells.begin() : here + 1;
            table.focus_next = std::pair{app.doc().font.glyphs[next->first].name, next->second};
        }
    } else if (had_focus && !focused) {
        if (const auto v = parse_value(before)) set_side(app, glyph, layer_id, side, edit.undo_taken, *v);
    }
    if (ImGui::GetActiveID() == id && !escape) table.edits[id] = std::move(edit);
    else table.edits.erase(id);
}

void spacing_columns(Columns& c) {
    app::App& app = c.app;
    const Palette& p = app.palette;
    const model::Font& font = app.doc().font;
    const std::size_t n = c.glyphs.size();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float X = origin.x, T = origin.y + 3.f;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImFont* mono10 = theme::font(Family::Monospace, 10.f);
    ImFont* mono11 = theme::font(Family::Monospace, 11.f);
    ImGui::PushFont(mono11);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(2.f, std::max((18.f - 11.f) / 2.f, 0.f)));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, field_fill(p));
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t glyph = c.glyphs[k];
        const float x = X + 58.f * static_cast<float>(k);
        const std::string head = common::truncate_chars(font.glyphs[glyph].name, 8);
        const ImVec2 ts = mono10->CalcTextSizeA(10.f, FLT_MAX, 0.f, head.c_str());
        const bool is_current = glyph == c.current;
        dl->AddText(mono10, 10.f, ImVec2(x + 27.f - ts.x / 2.f, T + 10.f - ts.y / 2.f),
                    p.u32(is_current ? theme::StrongText : theme::SecondaryText), head.c_str());
        if (is_current) dl->AddLine(ImVec2(x, T + 19.f), ImVec2(x + 54.f, T + 19.f), p.u32(theme::Accent), 2.f);
        const std::string layer_id = column_layer_id(glyph, c.current, c.edited, c.master);
        for (const SpacingSide side : SPACING_SIDES) {
            const float r = static_cast<float>(static_cast<int>(side));
            const ImVec2 min(x, T + 20.f * (r + 1.f)), max(x + 54.f, T + 20.f * (r + 1.f) + 18.f);
            const SpacingCell cell = spacing_cell(font, glyph, side, layer_id);
            if (!cell.has_layer || !cell.value) continue;
            if (cell.holder) {
                const std::string text = value_text(*cell.value);
                const ImVec2 vs = mono11->CalcTextSizeA(11.f, FLT_MAX, 0.f, text.c_str());
                dl->AddText(mono11, 11.f, ImVec2((min.x + max.x - vs.x) / 2.f, (min.y + max.y - vs.y) / 2.f),
                            p.u32(theme::SecondaryText), text.c_str());
                const std::string held = fmt::format("{} {}", lang::tr("Valeur tenue par", "Value held by"), *cell.holder);
                common::Element e;
                e.role = common::Role::Label;
                e.label = text;
                e.values = "held=" + *cell.holder;
                e.min = min;
                e.max = max;
                e.window = ImGui::GetCurrentWindow()->Name;
                common::registry().record(std::move(e));
                if (ImGui::IsMouseHoveringRect(min, max) && ImGui::IsWindowHovered()) ImGui::SetTooltip("%s", held.c_str());
                continue;
            }
            editable_cell(c, k, side, min, *cell.value);
        }
    }
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    ImGui::PopFont();
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(static_cast<float>(n) * 58.f + 12.f, 84.f));
}

void spacing_contents(app::App& app) {
    const Palette& p = app.palette;
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 rmin = window->Pos, rmax(window->Pos.x + window->Size.x, window->Pos.y + window->Size.y);
    const model::Font& font = app.doc().font;
    const std::optional<std::size_t> current = app.doc().edit_view.current_glyph_index(font);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (current) {
        const auto lines = shown_lines(font, app.settings.witness, app.settings.witness_word, current);
        const std::vector<std::size_t> glyphs = table_glyphs(font, *current, lines);
        ImFont* f = theme::font(Family::Proportional, 11.5f);
        for (const SpacingSide side : SPACING_SIDES) {
            const std::string_view text = side_label(side);
            const float cy = rmin.y + 33.f + 20.f * static_cast<float>(static_cast<int>(side));
            const ImVec2 ts = f->CalcTextSizeA(11.5f, FLT_MAX, 0.f, text.data(), text.data() + text.size());
            dl->AddText(f, 11.5f, ImVec2(rmin.x + 20.f, cy - ts.y / 2.f), p.u32(theme::SecondaryText), text.data(),
                        text.data() + text.size());
        }
        ImGui::SetCursorScreenPos(ImVec2(rmin.x + 86.f, rmin.y));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.f, 0.f));
        ImGui::BeginChild("##witness-columns", ImVec2(std::max(rmax.x - rmin.x - 86.f, 1.f), rmax.y - rmin.y), false,
                          ImGuiWindowFlags_HorizontalScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
        Columns c{app, glyphs, *current, app.edit_layer_id(), app.doc().master_id};
        spacing_columns(c);
        ImGui::EndChild();
        ImGui::PopStyleVar();
    }
    dl->AddLine(ImVec2(rmin.x, rmax.y - 0.5f), ImVec2(rmax.x, rmax.y - 0.5f), p.u32(theme::Border));
}

}  // namespace

bool set_side(app::App& app, std::size_t glyph, const std::string& layer_id, SpacingSide side, bool& undo_taken,
              double value) {
    model::Font& font = app.doc().font;
    if (glyph >= font.glyphs.size()) return false;
    auto& layers = font.glyphs[glyph].layers;
    const auto it = layers.find(layer_id);
    if (it == layers.end()) return false;
    double present = 0.0;
    if (side == SpacingSide::Width) {
        present = it->second.width;
    } else {
        const auto sb = edit::sidebearings(font, it->second, layer_id);
        if (!sb) return false;
        present = side == SpacingSide::Left ? sb->first : sb->second;
    }
    const double target = side == SpacingSide::Width ? std::max(value, 0.0) : value;
    if (std::fabs(rounded_value(present) - target) < 0.000001) return false;
    model::Layer copy = it->second;
    if (!undo_taken) {
        app.checkpoint_layer(glyph, layer_id, std::string(side_undo_label(side)));
        undo_taken = true;
    }
    switch (side) {
        case SpacingSide::Left: edit::set_lsb(font, copy, layer_id, target); break;
        case SpacingSide::Right: edit::set_rsb(font, copy, layer_id, target); break;
        case SpacingSide::Width: copy.width = target; break;
    }
    font.glyphs[glyph].layers.insert_or_assign(layer_id, std::move(copy));
    app.touch();
    return true;
}

void proof_strip(app::App& app) {
    const Palette& p = app.palette;
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID id = ImGui::GetID("##witness-strip-height");
    float h = strip_height(storage->GetFloat(id, strip_height(app.settings.witness_h)));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, p.u32(theme::Panel));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.f, 0.f));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.f, 0.f));
    ImGui::BeginChild("##witness-strip", ImVec2(0.f, h), false, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::PopStyleVar();
    strip_contents(app);
    ImGui::EndChild();
    // The lower edge drags the height.
    const float w = ImGui::GetItemRectSize().x;
    ImGui::InvisibleButton("##witness-resize", ImVec2(std::max(w, 1.f), 4.f));
    if (ImGui::IsItemHovered() || ImGui::IsItemActive()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS);
    if (ImGui::IsItemActive()) h = strip_height(h + ImGui::GetIO().MouseDelta.y);
    const ImVec2 edge = ImGui::GetItemRectMin();
    ImGui::GetWindowDrawList()->AddLine(ImVec2(edge.x, edge.y + 0.5f), ImVec2(edge.x + w, edge.y + 0.5f),
                                        p.u32(theme::Border));
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
    storage->SetFloat(id, h);
    if (!(std::fabs(h - app.settings.witness_h) <= 0.5f)) {
        app.settings.witness_h = h;
        save_settings(app);
    }
}

void spacing_panel(app::App& app) {
    const Palette& p = app.palette;
    ImGui::PushStyleColor(ImGuiCol_ChildBg, p.u32(theme::Panel));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.f, 0.f));
    ImGui::BeginChild("##witness-table", ImVec2(0.f, 90.f), false, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    spacing_contents(app);
    ImGui::EndChild();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
}

}  // namespace quillery::ui::witness
