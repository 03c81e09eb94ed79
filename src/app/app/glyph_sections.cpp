// The glyph sections of the inspector: the identity of one targeted glyph (thumbnail, name,
// code points, groups, export flag, label), its components and anchors, and the batch
// commands offered when several glyphs are targeted.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "app/app/font_edit.h"
#include "app/app/inspector.h"
#include "core/compile/compile.h"
#include "app/lang/lang.h"
#include "app/plantage/plantage.h"
#include "app/ui/common/common.h"
#include "app/ui/draw/draw.h"
#include "app/ui/fontview/fontview.h"
#include "app/ui/side/side.h"
#include "core/edit/edit.h"
#include "core/files/files.h"
#include "core/glyphdata/glyphdata.h"
#include "core/interp/interp.h"
#include "core/propose/propose.h"

namespace quillery::ui::side {

namespace common = ui::common;
using app::App;
using theme::Family;

namespace {



// Halves away from zero; never a negative zero.
double round_away(double v) { return std::round(v) + 0.0; }

// Returns an owned string, so the result stays valid when the field it was read from is rewritten
// later in the same frame.
std::string trimmed(std::string_view text) { return std::string(fontview::trim_white(text)); }

std::string utf8(std::uint32_t c) {
    std::string out;
    files::append_utf8(out, static_cast<char32_t>(c));
    return out;
}

// True for 0 to 10FFFF outside the surrogates: D7FF and E000 pass, D800 and DFFF do not. Code
// points deduced from a name go through this test before they are given to a glyph.
bool scalar(std::uint32_t c) { return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }

// The glyph's group of that side, its prefix removed; empty without one.
std::string group_name(const model::Font& font, std::string_view glyph, std::string_view prefix) {
    // The cut is capped at the group's own length because substr throws when its start lies past
    // the end; a group shorter than the prefix gives an empty name instead.
    auto group = font.group_of(glyph, prefix);
    return group ? group->substr(std::min(group->size(), prefix.size())) : std::string();
}

// Finds the glyph's layer for the current master; null when the index is past the end or the glyph
// has no layer for that master. The pointer leads into the document, so the sections ask for it
// again after a checkpoint instead of keeping it.
const model::Layer* master_layer(const App& app, std::size_t glyph_index) {
    const model::Font& font = app.doc().font;
    if (glyph_index >= font.glyphs.size()) return nullptr;
    const model::Glyph& glyph = font.glyphs[glyph_index];
    auto it = glyph.layers.find(app.doc().master_id);
    return it == glyph.layers.end() ? nullptr : &it->second;
}

// The lookup is written once, in the const overload; the cast only takes away the const that
// as_const added for the call.
model::Layer* master_layer(App& app, std::size_t glyph_index) {
    return const_cast<model::Layer*>(master_layer(std::as_const(app), glyph_index));
}

// Names the panel command about to run: its undo step takes the name.
void panel_action(std::string_view label) { plantage::set_last_action(fmt::format("panneau › {}", label)); }

// Applies to the last submitted item, so it must directly follow it. Disabled items count as
// hovered too, which lets a proposal whose name is taken still show its code point. The length is
// passed with the text because a string_view need not end in a zero byte.
void hover_tooltip(std::string_view text) {
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%.*s", static_cast<int>(text.size()), text.data());
}

// Lays out buttons left to right, starting a new line when the next one would pass the
// available width; `gap` apart in both directions.
class WrapRow {
public:
    // The right edge is measured once, while the cursor is at the start of the row: the available
    // width shrinks as the cursor moves right, but the edge stays put.
    explicit WrapRow(float gap) : gap_(gap), right_(ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x) {
        // Lasts as long as the object, so the row must live in a block that ends before items with
        // normal spacing are drawn. The vertical part sets the distance between wrapped lines.
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(gap, gap));
    }
    ~WrapRow() { ImGui::PopStyleVar(); }
    // A copy would run the destructor a second time and pop a style variable that was pushed once.
    WrapRow(const WrapRow&) = delete;
    WrapRow& operator=(const WrapRow&) = delete;
    // Places the cursor for an item `width` wide.
    void next(float width) {
        // The first item keeps the cursor where it is; calling SameLine for it would attach it to
        // whatever was drawn before the row.
        if (first_) {
            first_ = false;
        } else {
            // Moves to the same line first, so that the cursor shows where the item would start,
            // then breaks if it does not fit. With the edge at 300 and the cursor at 250, a width
            // of 50 stays and a width of 60 goes to a new line.
            ImGui::SameLine(0.f, gap_);
            if (ImGui::GetCursorScreenPos().x + width > right_) ImGui::NewLine();
        }
    }

private:
    float gap_;
    float right_;
    bool first_ = true;
};

// Predicts the width of a button before it is drawn, for WrapRow: the unwrapped text plus the
// padding on both sides. The size has to match the drawn one; callers pass 11.5, the size
// proposal_button uses.
float button_width(float size, std::string_view text) {
    ImFont* f = theme::font(Family::Proportional, size);
    return f->CalcTextSizeA(size, FLT_MAX, 0.f, text.data(), text.data() + text.size()).x + 2.f * theme::button_padding.x;
}

// A small text button of the proposal rows.
common::Response proposal_button(const theme::Palette& p, std::string_view text, bool taken) {
    const common::StyledText styled{text, taken ? p[theme::FaintMark] : p[theme::Text], Family::Proportional, 11.5f};
    // The disabled block keeps a taken name from being clicked while leaving it visible in the
    // row, so the user sees why it cannot be chosen.
    ImGui::BeginDisabled(taken);
    const common::Response r = common::custom_button(styled, p[theme::Faint], p[theme::Outline], p[theme::Hover]);
    ImGui::EndDisabled();
    return r;
}

// Sets the glyph's only code point right after a rename, inside the rename's step.
void set_sole_code_point(App& app, std::size_t glyph_index, std::uint32_t c) {
    // Takes no checkpoint itself and so must run only after rename_glyph has returned true: its
    // checkpoint then covers both changes, and one undo takes back the name and the code point
    // together.
    model::Font& font = app.doc().font;
    font.glyphs[glyph_index].unicodes = {c};
    // Each write to a glyph's code points in these sections is followed by a reindex, before later
    // rows look glyphs up again.
    font.reindex();
    app.doc().inspector.identity_glyph.reset();
    app.touch();
}

// ---- Header row ----

void glyph_header(App& app, const IdentityContext& ctx) {
    const theme::Palette& p = app.palette;
    const model::Font& font = app.doc().font;
    const model::Glyph& glyph = font.glyphs[ctx.glyph];
    const model::Master* master = font.master(ctx.master_id);
    // Without a master of that id the thumbnail falls back to 800 and -200, a span of 1000 units.
    const double ascender = master ? master->ascender : 800.0;
    const double descender = master ? master->descender : -200.0;
    {
        common::FramedCanvas area(p, ImVec2(56.f, 56.f));
        const float height = area.max.y - area.min.y;
        const double span = ascender - descender;
        // Fits the span from descender to ascender into the box with 5 pixels free above and
        // below. A box 56 high and a span of 1000 give 46 / 1000 = 0.046 pixels per unit. A zero
        // or reversed span gives a scale of 0 rather than a division by zero or a flipped drawing.
        const float s = span > 0.0 ? static_cast<float>((height - 10.f) / span) : 0.f;
        const float centre_x = (area.min.x + area.max.x) / 2.f;
        if (!ctx.empty) {
            const model::Layer* layer = master_layer(app, ctx.glyph);
            // A missing layer counts as zero width, which puts the origin on the centre line.
            const float w = layer ? static_cast<float>(layer->width) : 0.f;
            const float x0 = centre_x - w * s / 2.f;
            // The baseline, measured down from the top margin: with an ascender of 800 and a scale
            // of 0.046 it lies 5 + 36.8 = 41.8 below the top, and a descender of -200 then ends at
            // 51, 5 above the bottom of a box of 56.
            const float y0 = area.min.y + 5.f + static_cast<float>(ascender) * s;
            bool drawn = false;
            // Colour layers are tried first. A part without a colour of its own takes the strong
            // text colour, as the plain outline does.
            if (!glyph.color_layers.empty()) {
                if (auto parts = app.glyph_meshes.coloured(font, app.revision, ctx.glyph, ctx.master_id)) {
                    for (const ui::draw::ColouredMesh& part : **parts)
                        ui::draw::place_mesh(area.painter, part.mesh, part.colour.value_or(p.u32(theme::StrongText)), x0,
                                             y0, s);
                    drawn = true;
                }
            }
            // Also reached by a glyph that has colour layers when no coloured meshes came back, so
            // the thumbnail can still show the plain outline.
            if (!drawn) {
                const ui::draw::SharedMesh mesh = app.glyph_meshes.plain(font, app.revision, ctx.glyph, ctx.master_id);
                if (mesh) ui::draw::place_mesh(area.painter, *mesh, p.u32(theme::StrongText), x0, y0, s);
            }
        } else if (ctx.ghost) {
            // The ghost is centred by its own width, as the glyph has no drawing to measure, but
            // shares the scale and baseline of a drawn glyph, so adopting it does not make the
            // thumbnail jump in size.
            const float w = static_cast<float>(ctx.ghost->width);
            const float x0 = centre_x - w * s / 2.f;
            const float y0 = area.min.y + 5.f + static_cast<float>(ascender) * s;
            ui::draw::place_mesh(area.painter, ctx.ghost->mesh, p.u32(theme::FaintMark), x0, y0, s);
        } else if (!glyph.unicodes.empty() && fontview::printable(glyph.unicodes.front())) {
            // With neither drawing nor ghost, the first code point is set in the interface font.
            // It is centred on the box by its text size, not placed on the baseline, since the
            // font's metrics have nothing to do with that face.
            const std::string text = utf8(glyph.unicodes.front());
            ImFont* f = theme::font(Family::Proportional, 30.f);
            const ImVec2 size = f->CalcTextSizeA(30.f, FLT_MAX, 0.f, text.c_str());
            area.painter->AddText(f, 30.f,
                                  ImVec2(centre_x - size.x / 2.f, (area.min.y + area.max.y) / 2.f - size.y / 2.f),
                                  p.u32(theme::FaintMark), text.c_str());
        }
    }
    ImGui::SameLine(0.f, 4.f);
    ImGui::BeginGroup();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(theme::item_spacing.x, 2.f));
    common::strong_label(p, glyph.name);
    common::mono_label(p, code_points_caption(glyph.unicodes));
    std::string state;
    theme::PaletteIndex colour = theme::SecondaryText;
    // The order decides what is shown: an empty glyph reports that it is empty even if an issue
    // was found as well, and the issue text appears only for a drawn glyph.
    if (ctx.empty && ctx.ghost) {
        state = fmt::format("{} \u00b7 {}", lang::tr("vide", "empty"),
                            ui::proposal_label(lang::english(), ctx.ghost->proposal->source));
        colour = theme::Text;
    } else if (ctx.empty) {
        state = lang::tr("vide", "empty");
    } else if (ctx.issue) {
        state = *ctx.issue;
        colour = theme::Warning;
    } else {
        // Compatibility is mentioned only with several masters, because glyph_sections looks for
        // an issue only then; with one master there is nothing to compare.
        state = font.masters.size() > 1 ? lang::tr("dessiné · compatible", "drawn · compatible") : lang::tr("dessiné",
                                                                                                           "drawn");
    }
    common::wrapped_label(Family::Proportional, 11.5f, p[colour], state);
    ImGui::PopStyleVar();
    ImGui::EndGroup();
}

// ---- Name and its proposals ----

void name_rows(App& app, const IdentityContext& ctx) {
    const theme::Palette& p = app.palette;
    common::text_row(p, lang::tr("Nom", "Name"), app.doc().inspector.name_field);
    // ImGui answers these two questions about the last item, so both are read before any other
    // widget is submitted.
    const bool typing = ImGui::IsItemActive();
    const bool lost = ImGui::IsItemDeactivated();
    const std::string t = trimmed(app.doc().inspector.name_field);
    // Focus alone does not open the proposals: the field must hold a text that is not blank and
    // differs from the current name.
    if (typing && !t.empty() && t != ctx.name) app.doc().inspector.name_suggestions_open = true;

    std::optional<glyphdata::Suggestion> chosen;
    // Tells a loss of focus caused by pressing a proposal from a real one; it is gathered while
    // the buttons are drawn and used after them.
    bool pressing = false;
    if (app.doc().inspector.name_suggestions_open) {
        const std::vector<glyphdata::Suggestion> found = glyphdata::suggest_names(t, 6);
        // Hides the row when nothing matches. While the field stays active, the test above opens
        // it again on the next frame, so further typing can bring proposals back.
        if (found.empty()) app.doc().inspector.name_suggestions_open = false;
        const model::Font& font = app.doc().font;
        WrapRow row(4.f);
        for (const glyphdata::Suggestion& s : found) {
            // The glyph's own name is in the font too, but does not count as taken for the glyph
            // itself.
            const bool taken = s.name != ctx.name && font.glyph_index(s.name).has_value();
            std::string text = s.name;
            if (fontview::printable(s.character)) text += "  " + utf8(s.character);
            row.next(button_width(11.5f, text));
            ImGui::PushID(s.name.c_str());
            const common::Response r = proposal_button(p, text, taken);
            ImGui::PopID();
            hover_tooltip(fontview::code_point_text(s.character));
            pressing = pressing || r.held;
            // Only noted here and applied after the loop, so the document does not change while
            // the row is still being drawn from it.
            if (r.clicked && !taken) chosen = s;
        }
    }

    if (chosen) {
        app.doc().inspector.name_suggestions_open = false;
        const model::Font& font = app.doc().font;
        // The rename must succeed first: it returns false for a refused name and also for the name
        // the glyph already has, and no code point is then added. Existing code points are kept,
        // and one that another glyph holds is not taken over.
        if (rename_glyph(app, ctx.glyph, chosen->name) && font.glyphs[ctx.glyph].unicodes.empty() &&
            scalar(chosen->character) && !font.glyph_for_char(chosen->character))
            set_sole_code_point(app, ctx.glyph, chosen->character);
    } else if (lost && !pressing) {
        // Pressing a proposal takes the focus from the field before its click completes:
        // the typed text waits, and the proposal's click is what commits.
        app.doc().inspector.name_suggestions_open = false;
        // A refused text, a blank one included, is put back to the old name by rename_glyph, which
        // also sets the status line.
        if (t != app.doc().font.glyphs[ctx.glyph].name && rename_glyph(app, ctx.glyph, t)) {
            const model::Font& font = app.doc().font;
            const auto c = glyphdata::char_for_name(t);
            // A name with a dot, such as a.sc, marks a variant and gets no code point, even if the
            // lookup would find one. The optional is tested before it is read.
            if (font.glyphs[ctx.glyph].unicodes.empty() && t.find('.') == std::string::npos && c && scalar(*c) &&
                !font.glyph_for_char(*c)) {
                set_sole_code_point(app, ctx.glyph, *c);
                // The code point was not typed by the user, so the status line announces it;
                // U+0041 is written with at least four digits.
                app.status = fmt::format("Unicode U+{:04X} {}", *c, lang::tr("déduit du nom", "deduced from the name"));
            }
        }
    }
}

// ---- Unicode and its proposals ----

void unicode_row(App& app, const IdentityContext& ctx) {
    const theme::Palette& p = app.palette;
    // Read once, so that the push and the pop of the text colour depend on the same value.
    const bool flagged = app.doc().inspector.unicode_field_unreadable;
    if (flagged) ImGui::PushStyleColor(ImGuiCol_Text, p[theme::Error].vec4());
    common::mono_text_row(p, "Unicode", app.doc().inspector.unicode_field);
    // The text is read only in the frame in which the field loses its focus; half-typed codes
    // never reach the glyph.
    const bool lost = ImGui::IsItemDeactivated();
    if (flagged) ImGui::PopStyleColor();
    if (!lost) return;
    model::Font& font = app.doc().font;
    const std::vector<std::uint32_t> codes = parse_code_points(app.doc().inspector.unicode_field);
    // A text that reads as nothing while something was typed keeps the glyph's code
    // points: the field keeps the text, in the error style, until it is edited again.
    if (codes.empty() && !trimmed(app.doc().inspector.unicode_field).empty()) {
        app.doc().inspector.unicode_field_unreadable = true;
        return;
    }
    // A blank field also arrives here: it reads as an empty list, and the glyph then loses its
    // code points.
    app.doc().inspector.unicode_field_unreadable = false;
    // Leaving the field without a change makes no undo step. The order counts as a change: the
    // first code point is the one used for the thumbnail character and the proposed name.
    if (codes != font.glyphs[ctx.glyph].unicodes) {
        app.checkpoint_font("Unicode");
        font.glyphs[ctx.glyph].unicodes = codes;
        font.reindex();
        app.touch();
    }
    app.doc().inspector.identity_glyph.reset();
}

// Offers to complete one half of the identity from the other: a glyph with code points may get a
// name, one without may get a code point. The two cases exclude each other, so at most one button
// appears.
void identity_suggestions(App& app, const IdentityContext& ctx) {
    const theme::Palette& p = app.palette;
    const model::Font& font = app.doc().font;
    const model::Glyph& glyph = font.glyphs[ctx.glyph];
    std::optional<std::string> name;
    std::optional<std::uint32_t> code;
    if (!glyph.unicodes.empty()) {
        std::string n = glyphdata::name_for_char(glyph.unicodes.front());
        // Names beginning with uni, such as uni0416, merely spell out the code point and are not
        // worth proposing. The test looks at these three letters alone, so a name like union is
        // left out as well.
        const bool generated = n.size() >= 3 && n.starts_with("uni");
        // Nothing is proposed when the lookup gives no name, when the glyph already bears it, or
        // when another glyph does, as the rename would be refused.
        if (!n.empty() && n != glyph.name && !generated && !font.glyph_index(n)) name = std::move(n);
    } else if (glyph.name.find('.') == std::string::npos) {
        const auto c = glyphdata::char_for_name(glyph.name);
        // A code point already held by another glyph is not offered, so pressing the button cannot
        // give two glyphs the same one.
        if (c && scalar(*c) && !font.glyph_for_char(*c)) code = *c;
    }
    if (!name && !code) return;
    // The clicks are kept until the row is finished: the buttons read the name and code from
    // locals, and the change comes after the row's spacing has been popped.
    std::optional<std::string> rename;
    bool encode = false;
    {
        WrapRow row(4.f);
        const std::string caption = lang::tr("Proposer\u00a0:", "Suggest:");
        row.next(ImGui::CalcTextSize(caption.c_str()).x);
        ImGui::AlignTextToFramePadding();
        common::tinted_label(p, caption);
        if (name) {
            const std::string text = lang::tr(fmt::format("nommer «\u00a0{}\u00a0»", *name),
                                              fmt::format("name it “{}”", *name));
            row.next(button_width(11.5f, text));
            if (proposal_button(p, text, false).clicked) rename = *name;
        }
        if (code) {
            std::string text = fmt::format("Unicode U+{:04X}", *code);
            if (fontview::printable(*code)) text += " " + utf8(*code);
            row.next(button_width(11.5f, text));
            if (proposal_button(p, text, false).clicked) encode = true;
        }
    }
    // Goes through rename_glyph, which brings its own checks and checkpoint.
    if (rename) rename_glyph(app, ctx.glyph, *rename);
    if (encode) {
        // There is no rename here to share a step with, so this path takes its own checkpoint,
        // unlike set_sole_code_point.
        app.checkpoint_font("Unicode");
        app.doc().font.glyphs[ctx.glyph].unicodes = {*code};
        app.doc().font.reindex();
        app.doc().inspector.identity_glyph.reset();
        app.touch();
    }
}

// ---- Kerning groups ----

void group_row(App& app, const IdentityContext& ctx, bool left) {
    const theme::Palette& p = app.palette;
    // The sides cross over: a glyph's left side meets its neighbour when it is the second of a
    // kerning pair, as V does in AV, so the left group carries the second prefix and the right
    // group the first.
    const std::string_view prefix = left ? model::KERN2_PREFIX : model::KERN1_PREFIX;
    common::hinted_text_row(p, left ? lang::tr("Groupe G",
                                               "Left grp") : lang::tr("Groupe D", "Right grp"), left ? 1 : 2,
                            app.doc().inspector.left_group_field, app.doc().inspector.right_group_field);
    if (!ImGui::IsItemDeactivated()) return;
    model::Font& font = app.doc().font;
    // A copy of the name as it stands now, read from the font and not from the context, since the
    // name row above may have renamed the glyph in this same frame.
    const std::string name = font.glyphs[ctx.glyph].name;
    const std::string v = trimmed(left ? app.doc().inspector.left_group_field : app.doc().inspector.right_group_field);
    // Both sides are compared without the prefix, as the field shows it. An unchanged text ends
    // here and leaves no undo step.
    if (v == group_name(font, name, prefix)) return;
    app.checkpoint_font(lang::tr("Groupe de crénage", "Kerning group"));
    font.set_kern_group(name, prefix, v);
    app.touch();
}

// ---- Export flag and label ----

void export_label_row(App& app, const IdentityContext& ctx) {
    const theme::Palette& p = app.palette;
    model::Font& font = app.doc().font;
    // The checkbox writes to a local copy, so the checkpoint below still records the old flag
    // before the document takes the new one.
    bool exported = font.glyphs[ctx.glyph].export_;
    const char* export_text = lang::tr("Exporter", "Export");
    ImGui::AlignTextToFramePadding();
    const bool toggled = ImGui::Checkbox(export_text, &exported);
    common::record_last_item(common::Role::Toggle, export_text, true, false, true);
    if (toggled) {
        app.checkpoint_font(lang::tr("Exporter le glyphe", "Export glyph"));
        font.glyphs[ctx.glyph].export_ = exported;
        app.touch();
    }
    ImGui::SameLine(0.f, 10.f);
    // Copied before the swatches are drawn; a click is only noted in the loop and handled after
    // the whole row.
    const std::optional<std::uint8_t> mark = font.glyphs[ctx.glyph].mark;
    std::optional<std::size_t> clicked;
    const auto& table = label_colours();
    // Centred on the row's line of text; each one is placed from the row's top, or the
    // offsets would add up along the row.
    const float swatch_y = ImGui::GetCursorPosY() + (theme::interact_height - 14.f) / 2.f;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (i > 0) ImGui::SameLine(0.f, 10.f);
        ImGui::SetCursorPosY(swatch_y);
        const std::string name = fmt::format("{} {}", lang::tr("Étiquette", "Label"), lang::tr(table[i].french,
                                                                                              table[i].english));
        // The swatches share one widget name; the pushed index is what makes their IDs differ.
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::InvisibleButton("##label-swatch", ImVec2(14.f, 14.f))) clicked = i;
        ImGui::PopID();
        const bool current = mark && *mark == i;
        const ImVec2 a = ImGui::GetItemRectMin();
        const ImVec2 b = ImGui::GetItemRectMax();
        ImDrawList* dl = ImGui::GetWindowDrawList();
        // The fill is inset by one pixel, so the outline of the current label, drawn on the full
        // square, stays visible around it.
        dl->AddRectFilled(ImVec2(a.x + 1.f, a.y + 1.f), ImVec2(b.x - 1.f, b.y - 1.f), table[i].colour.u32(), 2.f);
        if (current) dl->AddRect(a, b, p.u32(theme::StrongText), 2.f, 0, 1.5f);
        // An invisible button draws nothing for itself, so the mark of keyboard focus is drawn by
        // hand.
        if (ImGui::IsItemFocused()) ImGui::RenderNavHighlight(ImRect(a, b), ImGui::GetItemID());
        common::record_last_item(common::Role::Swatch, name, true, false, true);
        if (common::Element* e = common::registry().latest()) e->selected = current;
        hover_tooltip(name);
    }
    if (!clicked) return;
    std::optional<std::uint8_t> wanted;
    // Clicking the label the glyph already has removes it: with mark 3, a click on 3 leaves no
    // value, while a click on 5 stores 5.
    if (!(mark && *mark == *clicked)) wanted = static_cast<std::uint8_t>(*clicked);
    app.checkpoint_font(lang::tr("Étiquette", "Label"));
    font.glyphs[ctx.glyph].mark = wanted;
    app.touch();
}

}  // namespace

// ---------------------------------------------------------------------------------
// The sections
// ---------------------------------------------------------------------------------

bool rename_glyph(App& app, std::size_t glyph_index, std::string_view text) {
    // The one way these sections rename a glyph, whether typed or proposed. It returns true only
    // when the name really changed, and has then taken a checkpoint that the caller may go on
    // using for a code point.
    model::Font& font = app.doc().font;
    if (glyph_index >= font.glyphs.size()) return false;
    // Both names are copies: the refusals below rewrite the name field, and the rename changes the
    // glyph's name while the old one is still needed for the edit line.
    const std::string wanted = trimmed(text);
    const std::string old = font.glyphs[glyph_index].name;
    // An unchanged name is no error, so the status line is left alone.
    if (wanted == old) return false;
    // The field gets the old name back on each refusal, so it shows the name the glyph really has.
    if (wanted.empty() || font.glyph_index(wanted)) {
        app.doc().inspector.name_field = old;
        app.status = lang::tr("Nom vide ou déjà utilisé.", "Empty or already used name.");
        return false;
    }
    // Checked before the checkpoint, so a name the compiler would refuse leaves no trace in the
    // undo history.
    if (auto refusal = compile::glyph_name_refusal(wanted)) {
        app.doc().inspector.name_field = old;
        app.status = *refusal;
        return false;
    }
    app.checkpoint_font(lang::tr("Renommer le glyphe", "Rename glyph"));
    if (!font.rename_glyph(old, wanted)) {
        // The checkpoint was taken for a change that did not happen; left in place, it would be an
        // undo step that does nothing.
        app.drop_last_checkpoint();
        app.doc().inspector.name_field = old;
        app.status = lang::tr("Nom vide ou déjà utilisé.", "Empty or already used name.");
        return false;
    }
    // The edit line refers to glyphs by name, so each occurrence follows the rename: A B A becomes
    // Alpha B Alpha when A is renamed to Alpha. Without this the line would go on asking for the
    // old name.
    for (std::string& entry : app.doc().edit_view.edit_line)
        if (entry == old) entry = wanted;
    app.doc().inspector.identity_glyph.reset();
    app.touch();
    return true;
}

// The rows run in order on one document, and each may change it. The context was filled before the
// first row, so after a rename its name is out of date; the later rows read the name from the font
// by index.
void glyph_identity(App& app, const IdentityContext& ctx) {
    const theme::Palette& p = app.palette;
    glyph_header(app, ctx);
    ImGui::Dummy(ImVec2(0.f, 6.f));
    name_rows(app, ctx);
    unicode_row(app, ctx);
    identity_suggestions(app, ctx);
    group_row(app, ctx, true);
    group_row(app, ctx, false);
    export_label_row(app, ctx);
    ImGui::Dummy(ImVec2(0.f, 4.f));
    if (app.doc().view != app::View::Edit && common::palette_button(p, lang::tr("Ouvrir en édition",
                                                                                "Open in edit")).clicked) {
        const std::string name = app.doc().font.glyphs[ctx.glyph].name;
        app.doc().edit_view.set_glyphs({name});
        app.doc().view = app::View::Edit;
    }
    if (ctx.empty && ctx.ghost) {
        // The button above exists only outside the edit view; inside it there is nothing to stand
        // beside.
        if (app.doc().view != app::View::Edit) ImGui::SameLine();
        const theme::Rgba accent = p[theme::Accent];
        // Darkens a channel to 85 percent; the half added before the cast rounds to nearest, so
        // 255 gives 217 and 200 gives 170. The alpha goes through it too.
        const auto shade = [](std::uint8_t c) {
            return static_cast<std::uint8_t>(std::clamp(static_cast<double>(c) * 0.85 + 0.5, 0.0, 255.0));
        };
        const theme::Rgba hover{shade(accent.r), shade(accent.g), shade(accent.b), shade(accent.a)};
        if (common::custom_button({lang::tr("Adopter le fantôme", "Adopt the ghost"), p[theme::OnAccent]}, accent, accent,
                                  hover)
                .clicked) {
            // Adopting changes the document, while the context still describes the glyph as empty
            // with its ghost, so the description below is skipped for this frame.
            app.adopt_ghosts();
            return;
        }
        common::wrapped_label(Family::Proportional, 11.5f, p[theme::SecondaryText],
                              fmt::format("{} {} \u00b7 {:.0f} {}", lang::tr("Fantôme\u00a0:", "Ghost:"),
                                          ui::proposal_label(lang::english(), ctx.ghost->proposal->source),
                                          ctx.ghost->width,
                                          lang::tr("de chasse. Un point de départ à retravailler.",
                                                   "advance width. A starting point to rework.")));
    }
}

// Chooses by the number of targets: none gives a hint, two or more the batch commands, and exactly
// one the full set of sections for that glyph.
void glyph_sections(App& app) {
    const theme::Palette& p = app.palette;
    const std::vector<std::size_t> targets = app.targets();
    if (targets.empty()) {
        section_frame([&] {
            common::tinted_label(p, lang::tr("Aucun glyphe sélectionné\u00a0: cliquez une case de la grille.",
                                             "No glyph selected: click a cell in the grid."));
        });
        return;
    }
    if (targets.size() >= 2) {
        section_frame([&] { multi_selection(app, targets.size()); });
        return;
    }
    const std::size_t g = targets.front();
    // Must come before the rows, which edit the text held in these fields rather than the glyph
    // itself.
    load_identity_fields(app, g);
    const model::Font& font = app.doc().font;
    IdentityContext ctx;
    ctx.glyph = g;
    ctx.name = font.glyphs[g].name;
    ctx.master_id = app.doc().master_id;
    const model::Layer* layer = master_layer(app, g);
    // A layer that has only anchors or a width still counts as empty; a contour or a component is
    // what makes it drawn.
    ctx.empty = !layer || (layer->contours.empty() && layer->components.empty());
    // A ghost is asked for only when the glyph is empty, so a drawn glyph never shows the button
    // to adopt one.
    if (ctx.empty) ctx.ghost = app.ghost_of(g, false);
    if (font.masters.size() > 1) ctx.issue = interp::glyph_issue_in(font, font.glyphs[g], !lang::english());
    // The identity rows can rename the glyph or adopt a ghost. The layer pointer taken above is
    // not used after this call; the sections that follow get the index and look the layer up
    // themselves.
    section_frame([&] { glyph_identity(app, ctx); });
    colour_section(app, g);
    components_section(app, g);
    anchors_section(app, g);
}

// ---------------------------------------------------------------------------------
// Several glyphs
// ---------------------------------------------------------------------------------

void master_layers_command(App& app, std::uint8_t command) {
    // Runs one command over each target in every master, inside a single font command. The codes
    // are 0 for contour directions, 1 for rounding, 2 for default anchors and 3 for placing
    // components on anchors again.
    const std::vector<std::size_t> chosen = app.targets();
    if (chosen.empty()) return;
    const std::vector<std::string> masters = model::master_ids(app.doc().font.masters);
    // Kept so that the status line can be put back after a run that changed something.
    const std::string before = app.status;
    const bool changed = app.run_font_command([&](app::FontEdit& edit) -> std::expected<std::string, std::string> {
        for (std::size_t g : chosen) {
            for (const std::string& id : masters) {
                model::Layer* layer = edit.layer(g, id);
                // A glyph need not have a layer in each master; a missing one is passed over and
                // the others are still handled.
                if (!layer) continue;
                // The work is done on a copy, moved back at the end. Commands 2 and 3 read the
                // font while they work, and so see this layer as it was before and not half
                // changed.
                model::Layer copy = *layer;
                switch (command) {
                    case 0: edit::correct_directions(copy); break;
                    case 1:
                        for (model::Contour& contour : copy.contours)
                            for (model::Node& node : contour.nodes) {
                                // Halves move away from zero: 10.5 becomes 11 and -10.5 becomes
                                // -11, while -0.3 becomes a plain 0. Nodes, anchors and the width
                                // are rounded; the offsets of components are not touched.
                                node.x = round_away(node.x);
                                node.y = round_away(node.y);
                            }
                        for (model::Anchor& anchor : copy.anchors) {
                            anchor.x = round_away(anchor.x);
                            anchor.y = round_away(anchor.y);
                        }
                        copy.width = round_away(copy.width);
                        break;
                    case 2:
                        for (model::Anchor& proposed :
                             glyphdata::default_anchors(edit.font(), edit.font().glyphs[g], id)) {
                            // Anchors are matched by name, and one that exists keeps its position.
                            // The search runs over the growing copy, so a name proposed twice is
                            // added once.
                            const bool present = std::any_of(copy.anchors.begin(), copy.anchors.end(),
                                                             [&](const model::Anchor& a) { return a.name == proposed.name; });
                            if (!present) copy.anchors.push_back(std::move(proposed));
                        }
                        break;
                    // Takes 3 and any other number, so a new command needs its own case above this
                    // line.
                    default: edit::place_marks(edit.font(), copy, id); break;
                }
                *layer = std::move(copy);
            }
        }
        return std::string();
    });
    // No message of their own: a change leaves the status line as it was.
    if (changed) app.status = before;
    app.doc().edit_view.clear_selection();
}

void multi_selection(App& app, std::size_t count) {
    const theme::Palette& p = app.palette;
    common::strong_label(p, fmt::format("{} {}", count, lang::tr("glyphes sélectionnés", "glyphs selected")));
    ImGui::Dummy(ImVec2(0.f, 6.f));
    // Both of these commands belong to the application and pick their own glyphs; only the count
    // is handed to this function, for the title.
    if (common::palette_button(p, lang::tr("Construire les composites",
                                           "Build composites")).clicked) app.build_composites(false);
    if (common::palette_button(p, lang::tr("Adopter les fantômes", "Adopt the ghosts")).clicked) app.adopt_ghosts();
    // The loop value is at once the choice of label and the code passed to master_layers_command,
    // so the two must stay in step.
    for (std::uint8_t command : {0, 1}) {
        const char* label = command == 0 ? lang::tr("Corriger le sens des contours", "Correct contour direction")
                                         : lang::tr("Arrondir les coordonnées", "Round coordinates");
        if (common::palette_button(p, label).clicked) {
            // The name has to be set before the command runs, as the undo step made by the run
            // takes it.
            panel_action(label);
            master_layers_command(app, command);
        }
    }
}

// ---------------------------------------------------------------------------------
// Anchors
// ---------------------------------------------------------------------------------

void anchors_section(App& app, std::size_t glyph_index) {
    const theme::Palette& p = app.palette;
    const model::Layer* layer = master_layer(app, glyph_index);
    if (!layer) return;
    // The rows are drawn from a copy, so editing or deleting an anchor cannot disturb the loop.
    // The indices are the same in both lists until a deletion, which therefore waits for the end
    // of the loop.
    const std::vector<model::Anchor> anchors = layer->anchors;
    const std::string master = app.doc().master_id;
    const std::string title = fmt::format("{} ({})", lang::tr("Ancres", "Anchors"), anchors.size());
    ImGui::PushID("anchors-section");
    header_section(app, title, app.inspector_layout.anchors_open, [&] {
        std::optional<std::size_t> doomed;
        for (std::size_t i = 0; i < anchors.size(); ++i) {
            const model::Anchor& anchor = anchors[i];
            ImGui::PushID(static_cast<int>(i));
            // The name, 64 × 18, at 11 points.
            {
                // Taken before the placeholder is submitted, which moves the cursor. The
                // placeholder gives each name the same width, so the fields line up, and the text
                // is cut to 62 of its 64 pixels.
                const ImVec2 at = ImGui::GetCursorScreenPos();
                ImGui::Dummy(ImVec2(64.f, theme::interact_height));
                ImFont* f = theme::font(Family::Proportional, 11.f);
                const std::string shown = fit_to_width(f, 11.f, anchor.name, 62.f);
                ImGui::GetWindowDrawList()->AddText(f, 11.f, ImVec2(at.x, at.y + (theme::interact_height - 11.f) / 2.f),
                                                    p.u32(theme::Warning), shown.c_str());
                common::record_last_item(common::Role::Label, anchor.name, false, false, false);
            }
            // The fields change these locals and not the layer, so the old position is still in
            // the document when the checkpoint is taken.
            double x = anchor.x;
            double y = anchor.y;
            // Measured with the cursor back at the left edge, so the name's 64 is taken off along
            // with the button's 24 and three gaps. With 264 available and gaps of 8 this leaves
            // 152, or 76 for each field; narrow panels stop at 36.
            const float field = std::max(std::floor((ImGui::GetContentRegionAvail().x - 64.f - 24.f - 3.f * theme::item_spacing.x) / 2.f), 36.f);
            ImGui::SameLine(0.f, theme::item_spacing.x);
            const common::Response xr = common::drag_value(anchor.name + " x", "##anchor-x", x, 1.f, "%g", 0.0, 0.0, field);
            ImGui::SameLine(0.f, theme::item_spacing.x);
            const common::Response yr = common::drag_value(anchor.name + " y", "##anchor-y", y, 1.f, "%g", 0.0, 0.0, field);
            const char* label = lang::tr("Ancre", "Anchor");
            // The step keeps the layer that changes: the current master's, even while
            // another layer is edited in the canvas.
            checkpoint_field(app, xr, glyph_index, label, master);
            checkpoint_field(app, yr, glyph_index, label, master);
            // The order matters: checkpoint first, then the write, then the end of the field. Both
            // coordinates are written even if one moved, the other keeping the value it was drawn
            // with.
            if (xr.changed || yr.changed) {
                // Looked up again, with the index checked, because the copy being drawn does not
                // prove that the layer still has this anchor.
                model::Layer* target = master_layer(app, glyph_index);
                if (target && i < target->anchors.size()) {
                    target->anchors[i].x = x;
                    target->anchors[i].y = y;
                }
                // Follows the write, so that it is called with the new position already in the
                // layer.
                field_edited(app);
            }
            end_field(app, xr);
            end_field(app, yr);
            ImGui::SameLine(0.f, theme::item_spacing.x);
            const std::string tip = fmt::format("{} {}", lang::tr("Supprimer l’ancre",
                                                                  "Delete the anchor"), anchor.name);
            if (common::with_tooltip(common::icon_button(icons::Icon::Close, p[theme::SecondaryText]), false, tip).clicked)
                doomed = i;
            ImGui::PopID();
        }
        // Done after the loop, since erasing shifts the later anchors down: with three of them,
        // removing number 1 turns number 2 into number 1.
        if (doomed) {
            app.checkpoint_layer(glyph_index, master, lang::tr("Supprimer une ancre", "Delete anchor"));
            model::Layer* target = master_layer(app, glyph_index);
            if (target && *doomed < target->anchors.size())
                target->anchors.erase(target->anchors.begin() + static_cast<std::ptrdiff_t>(*doomed));
            // The removed anchor may have been part of the selection, so the selection is dropped
            // as a whole.
            app.doc().edit_view.selected_anchors.clear();
            app.touch();
        }

        // The add row.
        const char* field_name = lang::tr("Nom de la nouvelle ancre", "New anchor name");
        ImGui::SetNextItemWidth(70.f);
        // The padding shares out what the 12.5 of text leaves of the common control height, making
        // the field as tall as its neighbours.
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4.f, (theme::interact_height - 12.5f) / 2.f));
        ImGui::InputText("##new-anchor", &app.doc().inspector.new_anchor_field);
        ImGui::PopStyleVar();
        common::record_last_item(common::Role::TextField, field_name, true, false, true);
        ImGui::SameLine(0.f, theme::item_spacing.x);
        const common::Response add = common::with_tooltip(common::icon_button(icons::Icon::Plus, p[theme::SecondaryText]),
                                                          false, lang::tr("Ajouter l’ancre de ce nom",
                                                                          "Add the anchor with this name"));
        if (add.clicked) {
            const std::string name = trimmed(app.doc().inspector.new_anchor_field);
            // Both conditions are tested before the checkpoint, so a blank name or a missing layer
            // makes no undo step.
            if (!name.empty() && master_layer(app, glyph_index)) {
                app.checkpoint_layer(glyph_index, master, lang::tr("Ajouter une ancre", "Add anchor"));
                model::Layer* target = master_layer(app, glyph_index);
                model::Anchor anchor;
                anchor.name = name;
                // A new anchor starts on the baseline in the middle of the advance width, on a
                // whole unit: a width of 501 gives 250.5, rounded to 251.
                anchor.x = round_away(target->width / 2.0);
                anchor.y = 0.0;
                target->anchors.push_back(std::move(anchor));
                app.touch();
            }
        }
        ImGui::SameLine(0.f, theme::item_spacing.x);
        if (common::palette_button(p, lang::tr("Usuelles", "Defaults")).clicked) {
            panel_action(lang::tr("Ancres usuelles", "Default anchors"));
            // Reaches all masters of the targets, whereas the rows above change the current master
            // alone.
            master_layers_command(app, 2);
        }
    });
    ImGui::PopID();
}

// ---------------------------------------------------------------------------------
// Components
// ---------------------------------------------------------------------------------

void components_section(App& app, std::size_t glyph_index) {
    const theme::Palette& p = app.palette;
    const model::Layer* layer = master_layer(app, glyph_index);
    // Without components there is no section at all. The anchors section differs: it stays even
    // when empty, because its last row is where the first anchor is added.
    if (!layer || layer->components.empty()) return;
    // A copy for the same reason as in the anchors section: the rows go on reading it while
    // changes wait for the end of the loop.
    const std::vector<model::Component> components = layer->components;
    const std::string master = app.doc().master_id;
    const std::string title = fmt::format("{} ({})", lang::tr("Composants", "Components"), components.size());
    ImGui::PushID("components-section");
    header_section(app, title, app.inspector_layout.components_open, [&] {
        // Holds the index of the component and its new state; like the removal, it is applied once
        // all rows are drawn.
        std::optional<std::pair<std::size_t, bool>> align;
        std::optional<std::size_t> doomed;
        const char* aligned_text = lang::tr("Aligné", "Aligned");
        for (std::size_t i = 0; i < components.size(); ++i) {
            const model::Component& c = components[i];
            ImGui::PushID(static_cast<int>(i));
            // Taken at the start of the row, before any item moves the cursor, since the controls
            // on the right are placed back from this edge.
            const float row_right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
            ImGui::AlignTextToFramePadding();
            common::styled_label({c.base, p[theme::Text], Family::Proportional, 11.f});
            ImGui::SameLine(0.f, theme::item_spacing.x);
            // Rounds for display alone: an offset of 12.5 is shown as 13 and stays 12.5 in the
            // layer.
            const auto whole = [](double v) { return static_cast<long long>(std::llround(v)); };
            common::mono_label(p, fmt::format("{}, {}", whole(c.xform.e), whole(c.xform.f)));
            // From the right: the remove button, then the alignment box.
            const float box = ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x + ImGui::CalcTextSize(aligned_text).x;
            // With the edge at 300, gaps of 8 and a box of 70, the box starts at 300 - 24 - 8 - 70
            // = 198.
            const float start = row_right - 24.f - theme::item_spacing.x - box;
            ImGui::SameLine(0.f, theme::item_spacing.x);
            // The cursor only ever moves right. When a long base name already reaches past the
            // start, the box follows the text instead of being drawn over it.
            if (ImGui::GetCursorScreenPos().x < start) ImGui::SetCursorScreenPos(ImVec2(start, ImGui::GetCursorScreenPos().y));
            // A local copy for the checkbox; align_component makes the actual change.
            bool aligned = c.aligned;
            const std::string box_id = fmt::format("{}##aligned", aligned_text);
            if (ImGui::Checkbox(box_id.c_str(), &aligned)) align = std::pair{i, aligned};
            common::record_last_item(common::Role::Toggle, fmt::format("{} {}", aligned_text, c.base), true, false, true);
            hover_tooltip(lang::tr("Suit les ancres de la base\u00a0; un glisser le désaligne",
                                   "Follows the anchors of the base; dragging it unaligns it"));
            ImGui::SameLine(0.f, theme::item_spacing.x);
            const std::string tip = fmt::format("{} {}", lang::tr("Retirer le composant",
                                                                  "Remove the component"), c.base);
            if (common::with_tooltip(common::icon_button(icons::Icon::Close, p[theme::SecondaryText]), false, tip).clicked)
                doomed = i;
            ImGui::PopID();
        }
        // Comes before the removal, which would shift the index held here.
        if (align) app.align_component(glyph_index, align->first, align->second);
        if (doomed) {
            app.checkpoint_layer(glyph_index, master, lang::tr("Supprimer un composant", "Delete component"));
            // Fetched after the checkpoint and tested against its own size, as the index comes
            // from the copy that was drawn.
            model::Layer* target = master_layer(app, glyph_index);
            if (target && *doomed < target->components.size())
                target->components.erase(target->components.begin() + static_cast<std::ptrdiff_t>(*doomed));
            app.doc().edit_view.selected_components.clear();
            app.touch();
        }
        // The tools row.
        if (common::palette_button(p, lang::tr("Replacer sur les ancres", "Snap to anchors")).clicked) {
            panel_action(lang::tr("Replacer sur les ancres", "Snap to anchors"));
            // Code 3 is handled by the default branch and works on all targets in all masters, not
            // just on the component list shown here.
            master_layers_command(app, 3);
        }
        ImGui::SameLine(0.f, theme::item_spacing.x);
        if (common::palette_button(p, lang::tr("Décomposer", "Decompose")).clicked) {
            panel_action(lang::tr("Décomposer", "Decompose"));
            const std::vector<std::size_t> chosen = app.targets();
            // Decomposing concerns a single layer id, the one being edited, unlike the commands
            // above, which go through every master.
            const std::string layer_id = app.edit_layer_id();
            const std::string before = app.status;
            // Shared by the two branches below. The components are resolved in a copy that
            // replaces the target at the end, so the target is not half rewritten while the font
            // is being read.
            auto decompose = [&](model::Layer& target) {
                model::Layer copy = target;
                edit::decompose(app.doc().font, copy, layer_id);
                target = std::move(copy);
            };
            bool changed = false;
            // One target goes through the glyph command and several through the font command, so
            // that a batch is a single run.
            if (chosen.size() == 1) {
                changed = app.run_glyph_command(chosen.front(), [&](model::Layer& target) -> std::expected<std::string, std::string> {
                    decompose(target);
                    return std::string();
                });
            } else if (chosen.size() > 1) {
                changed = app.run_font_command([&](app::FontEdit& edit) -> std::expected<std::string, std::string> {
                    // Targets that lack this layer are passed over.
                    for (std::size_t g : chosen)
                        if (model::Layer* target = edit.layer(g, layer_id)) decompose(*target);
                    return std::string();
                });
            }
            // As in master_layers_command, a successful change gives the earlier status back, and
            // otherwise the message of the run stays.
            if (changed) app.status = before;
            if (!chosen.empty()) app.doc().edit_view.clear_selection();
        }
    });
    ImGui::PopID();
}

}  // namespace quillery::ui::side
