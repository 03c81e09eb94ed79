// The identity of one targeted glyph in the Glyph tab: thumbnail and state, name and code
// points with their proposals, kerning groups, export flag and label.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/draw/draw.h"
#include "app/ui/fontview/fontview.h"
#include "app/ui/inspector/inspector.h"
#include "app/ui/inspector/parts.h"
#include "app/ui/side/side.h"
#include "core/files/files.h"
#include "core/glyphdata/glyphdata.h"
#include "core/model/glyph.h"
#include "core/propose/propose.h"

namespace quillery::ui::inspector {

using theme::Family;

namespace {

// Returns an owned string, so the result does not depend on the field's buffer, which the user may
// go on editing in later frames.
std::string trimmed(std::string_view text) { return std::string(fontview::trim_white(text)); }

std::string utf8(std::uint32_t c) {
    std::string out;
    files::append_utf8(out, static_cast<char32_t>(c));
    return out;
}

// True for a Unicode scalar value: at most 0x10FFFF and outside the surrogates, so 0xD7FF and
// 0xE000 pass while 0xD800 does not.
bool scalar(std::uint32_t c) { return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }

// The glyph's group of that side, its prefix removed; empty without one.
std::string group_name(const model::Font& font, std::string_view glyph, std::string_view prefix) {
    auto group = font.group_of(glyph, prefix);
    // `substr` throws when its start lies past the end, so the start is held to the group's size:
    // a group shorter than the prefix gives an empty name.
    return group ? group->substr(std::min(group->size(), prefix.size())) : std::string();
}

// The glyph's layer in the current master, or null when it has none, which callers must check. The
// pointer goes into the font's own map and is not to be kept once the font changes.
const model::Layer* master_layer(const IdentityContext& c) {
    const model::Glyph& glyph = c.font->glyphs[c.glyph];
    auto it = glyph.layers.find(c.master_id);
    return it == glyph.layers.end() ? nullptr : &it->second;
}

// Lays out buttons left to right, starting a new line when the next one would pass the
// available width; `gap` apart in both directions.
class WrapRow {
public:
    // The right edge is measured once, in screen coordinates, so a row must be constructed while
    // the cursor stands where its first item will go. The pushed spacing sets the gap between
    // wrapped lines and lasts as long as the object.
    explicit WrapRow(float gap) : gap_(gap), right_(ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x) {
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(gap, gap));
    }
    ~WrapRow() { ImGui::PopStyleVar(); }
    // A copy would pop the style variable a second time and unbalance the toolkit's style stack.
    WrapRow(const WrapRow&) = delete;
    WrapRow& operator=(const WrapRow&) = delete;
    // Places the cursor for an item `width` wide.
    void next(float width) {
        // The first item stays where the cursor is; a `SameLine` here would put it beside whatever
        // was drawn before the row.
        if (first_) {
            first_ = false;
        } else {
            ImGui::SameLine(0.f, gap_);
            // After `SameLine` the cursor is where the item would start, so its right end is known
            // before it is drawn. With the edge at 300 and the cursor at 250, a width of 50 stays
            // on the line and 60 wraps. An item wider than the whole row is still placed, on a
            // line of its own.
            if (ImGui::GetCursorScreenPos().x + width > right_) ImGui::NewLine();
        }
    }

private:
    float gap_;
    float right_;
    bool first_ = true;
};

// The width a button will take, known before it is drawn so that `WrapRow::next` can decide on the
// line. `size` has to be the size the button is drawn with, 11.5 for `proposal_button`, or the
// rows would wrap at the wrong place.
float button_width(float size, std::string_view text) {
    ImFont* f = theme::font(Family::Proportional, size);
    return f->CalcTextSizeA(size, FLT_MAX, 0.f, text.data(), text.data() + text.size()).x + 2.f * theme::button_padding.x;
}

// A small text button of the proposal rows.
common::Response proposal_button(const theme::Palette& p, std::string_view text, bool taken) {
    const common::StyledText styled{text, taken ? p[theme::FaintMark] : p[theme::Text], Family::Proportional, 11.5f};
    // A taken name is still shown, in faint, but cannot be clicked.
    ImGui::BeginDisabled(taken);
    const common::Response r = common::custom_button(styled, p[theme::Faint], p[theme::Outline], p[theme::Hover]);
    ImGui::EndDisabled();
    return r;
}

// ---- Header row ----

// The 56-point thumbnail: the drawing (in colour for a colour glyph), else the ghost, else
// the character in faint.
void thumbnail(const IdentityContext& c) {
    const theme::Palette& p = *c.palette;
    const model::Font& font = *c.font;
    const model::Glyph& glyph = font.glyphs[c.glyph];
    const model::Master* master = font.master(c.master_id);
    // A master that is not found leaves usual metrics to scale by, so the thumbnail still draws.
    const double ascender = master ? master->ascender : 800.0;
    const double descender = master ? master->descender : -200.0;
    common::FramedCanvas area(p, ImVec2(56.f, 56.f));
    const float height = area.max.y - area.min.y;
    const double span = ascender - descender;
    // Ascender to descender fills the height less 5 points at the top and at the bottom: 56 points
    // and a span of 1000 give 46 / 1000 = 0.046. A null or negative span gives 0 instead of a
    // division by zero or a flipped drawing.
    const float s = span > 0.0 ? static_cast<float>((height - 10.f) / span) : 0.f;
    const float centre_x = (area.min.x + area.max.x) / 2.f;
    if (!c.empty) {
        const model::Layer* layer = master_layer(c);
        const float w = layer ? static_cast<float>(layer->width) : 0.f;
        const float x0 = centre_x - w * s / 2.f;
        // The baseline, measured down from the top: with an ascender of 800 and a scale of 0.046
        // it lies 5 + 36.8 = 41.8 points below the edge, and a descender of -200 ends at 51.
        const float y0 = area.min.y + 5.f + static_cast<float>(ascender) * s;
        // Stays false when the glyph has colour layers but the cache returns no parts for them, so
        // the plain mesh is drawn instead.
        bool drawn = false;
        if (!glyph.color_layers.empty()) {
            if (auto parts = c.meshes->coloured(font, c.revision, c.glyph, c.master_id)) {
                for (const ui::draw::ColouredMesh& part : **parts)
                    ui::draw::place_mesh(area.painter, part.mesh, part.colour.value_or(p.u32(theme::StrongText)), x0, y0,
                                         s);
                drawn = true;
            }
        }
        if (!drawn) {
            const ui::draw::SharedMesh mesh = c.meshes->plain(font, c.revision, c.glyph, c.master_id);
            if (mesh) ui::draw::place_mesh(area.painter, *mesh, p.u32(theme::StrongText), x0, y0, s);
        }
    } else if (c.ghost) {
        const float w = static_cast<float>(c.ghost->width);
        const float x0 = centre_x - w * s / 2.f;
        const float y0 = area.min.y + 5.f + static_cast<float>(ascender) * s;
        ui::draw::place_mesh(area.painter, c.ghost->mesh, p.u32(theme::FaintMark), x0, y0, s);
    } else if (!glyph.unicodes.empty() && fontview::printable(glyph.unicodes.front())) {
        const std::string text = utf8(glyph.unicodes.front());
        ImFont* f = theme::font(Family::Proportional, 30.f);
        const ImVec2 size = f->CalcTextSizeA(30.f, FLT_MAX, 0.f, text.c_str());
        area.painter->AddText(f, 30.f, ImVec2(centre_x - size.x / 2.f, (area.min.y + area.max.y) / 2.f - size.y / 2.f),
                              p.u32(theme::FaintMark), text.c_str());
    }
}

void glyph_header(const IdentityContext& c) {
    const theme::Palette& p = *c.palette;
    const model::Font& font = *c.font;
    const model::Glyph& glyph = font.glyphs[c.glyph];
    thumbnail(c);
    ImGui::SameLine(0.f, 4.f);
    // The group keeps the name, code points and state stacked to the right of the thumbnail;
    // without it the second line would return to the left edge.
    ImGui::BeginGroup();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(theme::item_spacing.x, 2.f));
    common::strong_label(p, glyph.name);
    common::mono_label(p, side::code_points_caption(c.english, glyph.unicodes));
    std::string state;
    theme::PaletteIndex colour = theme::SecondaryText;
    // The order of the cases matters: an empty glyph is reported as empty, with its ghost's source
    // if there is one, before any interpolation problem is looked at.
    if (c.empty && c.ghost) {
        state = fmt::format("{} \u00b7 {}", lang::tr(c.english, "vide", "empty"),
                            ui::proposal_label(c.english, c.ghost->proposal->source));
        colour = theme::Text;
    } else if (c.empty) {
        state = lang::tr(c.english, "vide", "empty");
    } else if (c.issue) {
        state = *c.issue;
        colour = theme::Warning;
    } else {
        // Compatibility is only mentioned with at least two masters, since a single one has
        // nothing to interpolate with.
        state = font.masters.size() > 1 ? lang::tr(c.english, "dessiné · compatible", "drawn · compatible")
                                        : lang::tr(c.english, "dessiné", "drawn");
    }
    common::wrapped_label(Family::Proportional, 11.5f, p[colour], state);
    ImGui::PopStyleVar();
    ImGui::EndGroup();
}

// ---- Name and its proposals ----

void name_rows(const IdentityContext& c, side::InspectorState& state, IdentityActions& a) {
    const theme::Palette& p = *c.palette;
    common::text_row(p, lang::tr(c.english, "Nom", "Name"), state.name_field);
    // Both queries concern the toolkit's last item, so they must follow the field at once, before
    // any proposal button is drawn.
    const bool typing = ImGui::IsItemActive();
    const bool lost = ImGui::IsItemDeactivated();
    const std::string t = trimmed(state.name_field);
    // The open state outlives the frame: the proposals remain while the field loses the focus,
    // which leaves their buttons there to receive the click.
    if (typing && !t.empty() && t != c.name) state.name_suggestions_open = true;

    std::optional<glyphdata::Suggestion> chosen;
    bool pressing = false;
    if (state.name_suggestions_open) {
        const std::vector<glyphdata::Suggestion> found = glyphdata::suggest_names(t, 6);
        if (found.empty()) state.name_suggestions_open = false;
        WrapRow row(4.f);
        for (const glyphdata::Suggestion& s : found) {
            // Taken means that another glyph bears the name. The glyph's own name stays available,
            // so choosing it can still bring its character.
            const bool taken = s.name != c.name && c.font->glyph_index(s.name).has_value();
            std::string text = s.name;
            if (fontview::printable(s.character)) text += "  " + utf8(s.character);
            row.next(button_width(11.5f, text));
            ImGui::PushID(s.name.c_str());
            const common::Response r = proposal_button(p, text, taken);
            ImGui::PopID();
            hover_tooltip(fontview::code_point_text(s.character), true);
            // Gathered over all the buttons, because the decision below needs to know whether any
            // one of them is being pressed.
            pressing = pressing || r.held;
            if (r.clicked && !taken) chosen = s;
        }
    }

    if (chosen) {
        state.name_suggestions_open = false;
        a.chosen_name = std::pair{chosen->name, chosen->character};
    } else if (lost && !pressing) {
        // Pressing a proposal takes the focus from the field before its click completes:
        // the typed text waits, and the proposal's click is what commits.
        state.name_suggestions_open = false;
        // Leaving the field without a change asks for nothing. An emptied field does count as a
        // change, so whoever applies the action must expect an empty name.
        if (t != c.font->glyphs[c.glyph].name) a.typed_name = t;
    }
}

// ---- Unicode ----

void unicode_row(const IdentityContext& c, side::InspectorState& state, IdentityActions& a) {
    const theme::Palette& p = *c.palette;
    // Read once before drawing, so that the pushed and popped colours agree. The flag itself
    // changes only further down and shows in the next frame.
    const bool flagged = state.unicode_field_unreadable;
    if (flagged) ImGui::PushStyleColor(ImGuiCol_Text, p[theme::Error].vec4());
    common::mono_text_row(p, "Unicode", state.unicode_field);
    const bool lost = ImGui::IsItemDeactivated();
    if (flagged) ImGui::PopStyleColor();
    if (!lost) return;
    const std::vector<std::uint32_t> codes = side::parse_code_points(state.unicode_field);
    // A text that reads as nothing while something was typed keeps the glyph's code
    // points: the field keeps the text, in the error style, until it is edited again.
    if (codes.empty() && !trimmed(state.unicode_field).empty()) {
        state.unicode_field_unreadable = true;
        return;
    }
    state.unicode_field_unreadable = false;
    // Set whenever a readable field is left, even if the codes are those the glyph already has. An
    // emptied field gives an engaged but empty list, which asks for no code points, unlike an
    // unset value, which asks for nothing.
    a.code_points = codes;
}

// The name the code point gives, or the code point the name gives, when the font lacks it.
void identity_suggestions(const IdentityContext& c, IdentityActions& a) {
    const theme::Palette& p = *c.palette;
    const model::Font& font = *c.font;
    const model::Glyph& glyph = font.glyphs[c.glyph];
    std::optional<std::string> name;
    std::optional<std::uint32_t> code;
    // The two proposals exclude each other: a glyph with code points may get a name, from its
    // first one, and a glyph without any may get a code point.
    if (!glyph.unicodes.empty()) {
        std::string n = glyphdata::name_for_char(glyph.unicodes.front());
        // Names such as "uni0416" only spell out the code point, so they are not worth proposing.
        const bool generated = n.size() >= 3 && n.starts_with("uni");
        if (!n.empty() && n != glyph.name && !generated && !font.glyph_index(n)) name = std::move(n);
    } else if (glyph.name.find('.') == std::string::npos) {
        // Reached only for names without a dot: "a.alt" is a variant, and giving it the code point
        // of "a" would be wrong.
        const auto ch = glyphdata::char_for_name(glyph.name);
        // The code point must be a scalar value that no glyph of the font carries yet.
        if (ch && scalar(*ch) && !font.glyph_for_char(*ch)) code = *ch;
    }
    // Leaves before the row is built, so the caption never appears without a button after it.
    if (!name && !code) return;
    WrapRow row(4.f);
    const std::string caption = lang::tr(c.english, "Proposer\u00a0:", "Suggest:");
    // The caption goes through the row as its first item, so the buttons flow after it and wrap
    // with it.
    row.next(ImGui::CalcTextSize(caption.c_str()).x);
    ImGui::AlignTextToFramePadding();
    common::tinted_label(p, caption);
    if (name) {
        const std::string text =
            lang::tr(c.english, fmt::format("nommer «\u00a0{}\u00a0»", *name), fmt::format("name it “{}”", *name));
        row.next(button_width(11.5f, text));
        if (proposal_button(p, text, false).clicked) a.suggested_name = *name;
    }
    if (code) {
        // At least four digits, more when needed: 0x41 reads U+0041 and 0x1F600 reads U+1F600.
        std::string text = fmt::format("Unicode U+{:04X}", *code);
        if (fontview::printable(*code)) text += " " + utf8(*code);
        row.next(button_width(11.5f, text));
        if (proposal_button(p, text, false).clicked) a.suggested_code = *code;
    }
}

// ---- Kerning groups ----

void group_row(const IdentityContext& c, side::InspectorState& state, bool left, IdentityActions& a) {
    const theme::Palette& p = *c.palette;
    // The sides look crossed but are not: a glyph's left side meets its neighbour when it is the
    // second of a kerning pair, hence kern2 for the left group and kern1 for the right.
    const std::string_view prefix = left ? model::KERN2_PREFIX : model::KERN1_PREFIX;
    common::hinted_text_row(
        p, left ? lang::tr(c.english, "Groupe G", "Left grp") : lang::tr(c.english, "Groupe D", "Right grp"),
        left ? 1 : 2, state.left_group_field, state.right_group_field);
    if (!ImGui::IsItemDeactivated()) return;
    const std::string v = trimmed(left ? state.left_group_field : state.right_group_field);
    // Compared without the prefix, as the field shows it. Clearing the field of a grouped glyph
    // therefore differs and returns an empty name, while leaving an empty field of an ungrouped
    // glyph returns nothing.
    if (v == group_name(*c.font, c.font->glyphs[c.glyph].name, prefix)) return;
    a.group = std::pair{prefix, v};
}

// ---- Export flag and label ----

void export_label_row(const IdentityContext& c, IdentityActions& a) {
    const theme::Palette& p = *c.palette;
    const model::Glyph& glyph = c.font->glyphs[c.glyph];
    // The checkbox works on a copy; the glyph keeps its flag until the returned action is applied.
    bool exported = glyph.export_;
    const char* export_text = lang::tr(c.english, "Exporter", "Export");
    ImGui::AlignTextToFramePadding();
    const bool toggled = ImGui::Checkbox(export_text, &exported);
    common::record_last_item(common::Role::Toggle, export_text, true, false, true);
    if (toggled) a.exported = exported;
    ImGui::SameLine(0.f, 10.f);
    const std::optional<std::uint8_t> mark = glyph.mark;
    std::optional<std::size_t> clicked;
    const auto& table = side::label_colours();
    // Centred on the row's line of text; each one is placed from the row's top, or the
    // offsets would add up along the row.
    const float swatch_y = ImGui::GetCursorPosY() + (theme::interact_height - 14.f) / 2.f;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (i > 0) ImGui::SameLine(0.f, 10.f);
        ImGui::SetCursorPosY(swatch_y);
        const std::string name = fmt::format("{} {}", lang::tr(c.english, "Étiquette", "Label"),
                                             lang::tr(c.english, table[i].french, table[i].english));
        // The swatches share one label, so the index is what gives each its own identifier.
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::InvisibleButton("##label-swatch", ImVec2(14.f, 14.f))) clicked = i;
        ImGui::PopID();
        // A mark is an index into the label table; one beyond its end leaves every swatch without
        // an outline.
        const bool current = mark && *mark == i;
        const ImVec2 lo = ImGui::GetItemRectMin();
        const ImVec2 hi = ImGui::GetItemRectMax();
        ImDrawList* dl = ImGui::GetWindowDrawList();
        dl->AddRectFilled(ImVec2(lo.x + 1.f, lo.y + 1.f), ImVec2(hi.x - 1.f, hi.y - 1.f), table[i].colour.u32(), 2.f);
        if (current) dl->AddRect(lo, hi, p.u32(theme::StrongText), 2.f, 0, 1.5f);
        // An invisible button draws nothing itself, so the keyboard focus has to be shown by hand.
        if (ImGui::IsItemFocused()) ImGui::RenderNavHighlight(ImRect(lo, hi), ImGui::GetItemID());
        common::record_last_item(common::Role::Swatch, name, true, false, true);
        if (common::Element* e = common::registry().latest()) e->selected = current;
        hover_tooltip(name, true);
    }
    if (!clicked) return;
    std::optional<std::uint8_t> wanted;
    // Clicking the current label removes it: with mark 3, a click on 3 leaves `wanted` empty and a
    // click on 5 makes it 5.
    if (!(mark && *mark == *clicked)) wanted = static_cast<std::uint8_t>(*clicked);
    // This engages the outer optional even when `wanted` is empty, which is how removing the label
    // is told apart from no click at all.
    a.mark = wanted;
}

// "Open in edit" outside the Edit view; for an empty glyph with a ghost, its adoption.
void identity_buttons(const IdentityContext& c, IdentityActions& a) {
    const theme::Palette& p = *c.palette;
    // In the Edit view the test stops before the call, so the button is not drawn at all.
    if (!c.edit_view && common::palette_button(p, lang::tr(c.english, "Ouvrir en édition", "Open in edit")).clicked)
        a.open_in_edit = true;
    if (!c.empty || !c.ghost) return;
    // Only joins the line of the button above when that one was drawn.
    if (!c.edit_view) ImGui::SameLine();
    const theme::Rgba accent = p[theme::Accent];
    // Darkens a channel to 85 percent, the added half rounding to the nearest whole value: 255
    // gives 216.75, kept as 217.
    const auto shade = [](std::uint8_t v) {
        return static_cast<std::uint8_t>(std::clamp(static_cast<double>(v) * 0.85 + 0.5, 0.0, 255.0));
    };
    const theme::Rgba hover{shade(accent.r), shade(accent.g), shade(accent.b), shade(accent.a)};
    if (common::custom_button({lang::tr(c.english, "Adopter le fantôme", "Adopt the ghost"), p[theme::OnAccent]},
                              accent, accent, hover)
            .clicked) {
        a.adopt_ghost = true;
        // The ghost's caption is left out on the frame of the click.
        return;
    }
    common::wrapped_label(Family::Proportional, 11.5f, p[theme::SecondaryText],
                          fmt::format("{} {} \u00b7 {:.0f} {}", lang::tr(c.english, "Fantôme\u00a0:", "Ghost:"),
                                      ui::proposal_label(c.english, c.ghost->proposal->source), c.ghost->width,
                                      lang::tr(c.english, "de chasse. Un point de départ à retravailler.",
                                               "advance width. A starting point to rework.")));
}

}  // namespace

// Draws the rows from top to bottom, each adding its requests to the same `a`. The font is only
// read, so the rows below a field still show the model as it was before the actions of this frame.
static IdentityActions identity_body(const IdentityContext& c, side::InspectorState& state) {
    IdentityActions a;
    glyph_header(c);
    ImGui::Dummy(ImVec2(0.f, 6.f));
    name_rows(c, state, a);
    unicode_row(c, state, a);
    identity_suggestions(c, a);
    group_row(c, state, true, a);
    group_row(c, state, false, a);
    export_label_row(c, a);
    ImGui::Dummy(ImVec2(0.f, 4.f));
    identity_buttons(c, a);
    return a;
}

IdentityActions draw_identity(const IdentityContext& c, side::InspectorState& state) {
    IdentityActions a;
    // The frame runs the body as a callable, so the actions come out through the captured `a`.
    section_frame([&] { a = identity_body(c, state); });
    return a;
}

}  // namespace quillery::ui::inspector
