// The dock's font-wide bodies: the summary card of the Font info tab, the masters list with
// its note, and the category list that filters the font overview.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/info/info.h"
#include "app/ui/side/side.h"
#include "core/glyphdata/glyphdata.h"
#include "core/model/glyph.h"

namespace quillery::ui::info {

namespace {

using side::CategoryRow;
using side::MasterRow;
using theme::Family;

using common::framed;
using common::section_frame;

// A colour with every channel, alpha included, times 0.85, rounded.
theme::Rgba darker(theme::Rgba c) {
    // The product is rounded to the nearest whole number: 255 gives 216.75, stored as 217, and 100
    // gives 85. std::clamp needs its three arguments to be of one type, hence the long literals
    // beside lround's long.
    auto channel = [](std::uint8_t v) {
        return static_cast<std::uint8_t>(std::clamp(std::lround(v * 0.85), 0l, 255l));
    };
    // Since alpha shrinks too, an opaque colour comes back with alpha 217 and lets a little of
    // what lies under it show through.
    return theme::Rgba{channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

// Each half of the row is a Dummy that reserves 18 points of height, with its text painted over it
// through the draw list. The key's column is 70 points wide and its text is not cut, so a label
// has to fit there; the value gets the rest of the line.
void summary_row(std::string_view key, std::string_view value, theme::Rgba key_colour, theme::Rgba value_colour) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(70.f, 18.f));
    ImFont* f = theme::font(Family::Proportional, 12.5f);
    // The text starts 2.75 points down, half of what the 18-point row leaves around a 12.5-point
    // font. A string_view need not end in a null character, so the end pointer is passed too.
    ImGui::GetWindowDrawList()->AddText(f, 12.5f, ImVec2(at.x, at.y + (18.f - 12.5f) / 2.f), key_colour.u32(),
                                        key.data(), key.data() + key.size());
    // This describes the item submitted last, so it has to follow its own Dummy before another
    // item is added.
    common::record_last_item(common::Role::Label, key, false, false, false);
    ImGui::SameLine(0.f, theme::item_spacing.x);
    // The value on the key's line, cut to the row.
    const std::string_view shown = value.empty() ? std::string_view("–") : value;
    // Read after SameLine and before the next Dummy, since both move the cursor.
    const ImVec2 from = ImGui::GetCursorScreenPos();
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.f);
    ImGui::Dummy(ImVec2(width, 18.f));
    const std::string cut = common::fit_to_width(f, 12.5f, shown, width);
    ImGui::GetWindowDrawList()->AddText(f, 12.5f, ImVec2(from.x, from.y + (18.f - 12.5f) / 2.f), value_colour.u32(),
                                        cut.c_str());
    // The whole value is recorded, or the dash for an empty one, while the painted text may have
    // been cut.
    common::record_last_item(common::Role::Label, shown, false, false, false);
}

// A master row's geometry: the dot's column, then the name from 26 points in; the location
// 10 points short of the right edge, at least 12 points past the name.
constexpr float row_name_left = 26.f;
constexpr float row_right_margin = 10.f;
constexpr float row_gap = 12.f;
// The masters a key makes current: Ctrl+1 to Ctrl+9, the first nine in the font's order.
constexpr std::size_t masters_with_keys = 9;

// A master row's texts as they are painted, each cut to the room the layout gives it.
struct MasterRowTexts {
    // Worked out from the uncut widths; the two strings below are then cut to its name_width and
    // location_width.
    MasterRowLayout layout;
    std::string name;
    std::string location;
    bool cut = false;  // either text shows less than the whole
};

// Measures both texts whole, lets master_row_layout place them, then cuts each to the width it was
// given. The measuring has to come first, because the choice between one line and two depends on
// the uncut widths.
MasterRowTexts master_row_texts(const MasterRow& row, float width) {
    ImFont* sans = theme::font(Family::Proportional, 12.5f);
    ImFont* mono = theme::font(Family::Monospace, 11.f);
    const float name_w = sans->CalcTextSizeA(12.5f, FLT_MAX, 0.f, row.name.c_str()).x;
    // A width of zero is how master_row_layout learns that the master has no location.
    const float location_w =
        row.location.empty() ? 0.f : mono->CalcTextSizeA(11.f, FLT_MAX, 0.f, row.location.c_str()).x;
    MasterRowTexts out;
    out.layout = master_row_layout(name_w, location_w, width);
    out.name = common::fit_to_width(sans, 12.5f, row.name, out.layout.name_width);
    out.location = row.location.empty() ? std::string()
                                        : common::fit_to_width(mono, 11.f, row.location, out.layout.location_width);
    out.cut = out.name != row.name || out.location != row.location;
    return out;
}

// Paints over a row that master_row has already submitted. It has to run before another item is
// added, because the focus test at its end asks about the last item.
void paint_master_row(const theme::Palette& p, const ImRect& bb, ImGuiID id, const MasterRowTexts& texts, bool selected,
                      bool hovered) {
    ImDrawList* dl = ImGui::GetCurrentWindow()->DrawList;
    // Selection wins over hover: a selected row keeps its own fill under the pointer.
    if (selected) {
        dl->AddRectFilled(bb.Min, bb.Max, p.u32(theme::SelectedRow));
    } else if (hovered) {
        dl->AddRectFilled(bb.Min, bb.Max, p.u32(theme::Faint));
    }
    // Half a point above the bottom edge, the one-point rule lies wholly inside this row and is
    // not covered by the next row's fill.
    dl->AddLine(ImVec2(bb.Min.x, bb.Max.y - 0.5f), ImVec2(bb.Max.x, bb.Max.y - 0.5f), p.u32(theme::Rule), 1.f);
    // One line: everything on the row's middle; two: the name 13 points below the top, the
    // location 16 points under it.
    const bool stacked = texts.layout.stacked;
    // In a 42-point stacked row the name is centred at 13 and the location at 29. In a 26-point
    // row the middle is 13 as well, so the name and its dot keep the same distance from the top in
    // both layouts.
    const float name_y = stacked ? bb.Min.y + 13.f : (bb.Min.y + bb.Max.y) / 2.f;
    const float location_y = stacked ? name_y + 16.f : name_y;
    if (selected) {
        dl->AddCircleFilled(ImVec2(bb.Min.x + 14.f, name_y), 4.f, p.u32(theme::Accent));
    } else {
        // Radius 3.5 plus half of the one-point stroke reaches 4, the radius of the filled dot, so
        // both marks have the same outer size.
        dl->AddCircle(ImVec2(bb.Min.x + 14.f, name_y), 3.5f, p.u32(theme::Outline), 0, 1.f);
    }
    ImFont* sans = theme::font(Family::Proportional, 12.5f);
    // AddText takes the top of the text, so half the font size is taken off the centre line: 6.25
    // here, 5.5 for the 11-point location.
    dl->AddText(sans, 12.5f, ImVec2(bb.Min.x + row_name_left, name_y - 6.25f),
                p.u32(selected ? theme::StrongText : theme::Text), texts.name.c_str());
    if (!texts.location.empty()) {
        ImFont* mono = theme::font(Family::Monospace, 11.f);
        // The cut text is measured again because the one-line layout aligns it by its right edge,
        // which needs the width actually painted.
        const float w = mono->CalcTextSizeA(11.f, FLT_MAX, 0.f, texts.location.c_str()).x;
        const float x = stacked ? bb.Min.x + row_name_left : bb.Max.x - row_right_margin - w;
        dl->AddText(mono, 11.f, ImVec2(x, location_y - 5.5f), p.u32(selected ? theme::Text : theme::SecondaryText),
                    texts.location.c_str());
    }
    if (ImGui::IsItemFocused()) ImGui::RenderNavHighlight(bb, id);
}

// One row of the masters list; true when it was clicked.
bool master_row(const theme::Palette& p, const MasterRow& row, bool selected) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // The ImGui id is built from the master's id, not its name or position, so renaming or
    // reordering masters does not move the row's hover, press or focus state to another row.
    const ImGuiID id = window->GetID(fmt::format("master-row#{}", row.id).c_str());
    const ImVec2 pos = window->DC.CursorPos;
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.f);
    // The texts are laid out before the item is submitted, because the layout decides whether the
    // row is 26 or 42 points high.
    const MasterRowTexts texts = master_row_texts(row, width);
    const ImRect bb(pos, ImVec2(pos.x + width, pos.y + texts.layout.height));
    // ItemSize moves the cursor even for a row scrolled out of view, which keeps the list's scroll
    // height right. ItemAdd then returns false for such a row, and it is neither tested for clicks
    // nor painted.
    ImGui::ItemSize(bb);
    const bool visible = ImGui::ItemAdd(bb, id);
    bool hovered = false;
    bool held = false;
    // ButtonBehavior fills hovered and held, so it has to run before the painting, which picks the
    // fill from hovered.
    const bool pressed = visible && ImGui::ButtonBehavior(bb, id, &hovered, &held);
    if (visible) paint_master_row(p, bb, id, texts, selected, hovered);
    common::Response r;
    r.id = id;
    r.min = bb.Min;
    r.max = bb.Max;
    r.hovered = hovered;
    r.held = held;
    r.focused = ImGui::IsItemFocused();
    r.clicked = pressed;
    common::record_last_item(common::Role::ListRow, row.name, true, false, true);
    // Selection is not among the arguments of the recording call, so it is set afterwards on the
    // newest element, if there is one.
    if (common::Element* e = common::registry().latest()) e->selected = selected;
    // The tooltip says what the row could not show whole, and the key where there is one.
    std::string tip;
    // A cut row named Bold with a location gives "Bold · " and the location; without one the name
    // stands alone.
    if (texts.cut) tip = row.location.empty() ? row.name : fmt::format("{} · {}", row.name, row.location);
    // The index starts at 0 and the keys at 1: index 0 shows Ctrl+1, index 8 shows Ctrl+9, and
    // index 9 gets no key. If nothing was cut, the name is put before the key.
    if (row.index < masters_with_keys)
        tip = fmt::format("{} · {}", tip.empty() ? row.name : tip,
                          common::mac_shortcut(fmt::format("Ctrl+{}", row.index + 1)));
    common::with_tooltip(r, selected, tip);
    return pressed;
}

}  // namespace

// Draws the card from the context and leaves the font untouched. The click on the button is handed
// back as open_info for the caller to carry out.
DockActions font_summary(const DockContext& context) {
    const bool english = context.english;
    DockActions out;
    const theme::Palette& p = *context.palette;
    const model::Font& font = *context.font;
    const model::Info& info = font.info;
    common::strong_label(p, info.family);
    std::string masters;
    // The separator goes before each name but the first, so two masters read "Light, Bold" and a
    // font without masters leaves the string empty, which summary_row shows as a dash.
    for (const model::Master& m : font.masters) masters += (masters.empty() ? "" : ", ") + m.name;
    const std::size_t exported = static_cast<std::size_t>(
        std::count_if(font.glyphs.begin(), font.glyphs.end(), [](const model::Glyph& g) { return g.export_; }));
    // For 120 glyphs of which 115 are exported, the English text is "120 · 115 exported".
    const std::string glyphs =
        fmt::format("{} · {} {}", font.glyphs.size(), exported, lang::tr(english, "exportés", "exported"));
    // The values are owned strings, since summary_row takes views and several of these texts are
    // temporaries.
    const std::pair<const char*, std::string> rows[] = {
        {lang::tr(english, "Dessinateur", "Designer"), info.designer},
        {lang::tr(english, "Fonderie", "Foundry"), info.manufacturer},
        {"Version", side::version_text(info.version_major, info.version_minor)},
        {"UPM", std::to_string(info.upm)},
        {"Masters", masters},
        {"Axes", side::axes_summary(font.axes)},
        {"Instances", std::to_string(font.instances.size())},
        {lang::tr(english, "Glyphes", "Glyphs"), glyphs},
    };
    for (const auto& [key, value] : rows) summary_row(key, value, p[theme::SecondaryText], p[theme::Text]);
    ImGui::Dummy(ImVec2(0.f, 6.f));
    const common::StyledText text{lang::tr(english, "Ouvrir les infos de fonte…", "Open font info…"),
                                  p[theme::OnAccent]};
    const common::Response r = common::custom_button(text, p[theme::Accent], p[theme::Accent], darker(p[theme::Accent]));
    if (r.hovered) ImGui::SetTooltip("%s", common::mac_shortcut("Ctrl+I").c_str());
    if (r.clicked) out.open_info = true;
    common::paragraph(p, lang::tr(english, "Noms, masters et axes, instances, code de features et table de crénage.",
                                  "Names, masters and axes, instances, feature code and kerning table."));
    return out;
}

// Takes the uncut widths of the two texts and the row's full width. The margins use 36 points, so
// a 300-point row has room for 264. A name of 100 and a location of 120 need 232 with the gap and
// share one line; a name of 150 needs 282, so the texts are stacked.
MasterRowLayout master_row_layout(float name, float location, float row) {
    // A row narrower than its margins gives a room of zero instead of a negative width.
    const float room = std::max(row - row_name_left - row_right_margin, 0.f);
    MasterRowLayout out;
    // Without a location the row stays on one line however long the name is; master_row_texts then
    // cuts the name to the room.
    if (location <= 0.f || name + row_gap + location <= room) {
        out.height = 26.f;
        out.location_width = location > 0.f ? location : 0.f;
        // The name is given what the location leaves, not its measured width: 264 - 12 - 120 = 132
        // in the example. The test above guarantees that this is at least what the name needs.
        out.name_width = location > 0.f ? room - row_gap - location : room;
        return out;
    }
    // Each text has a line to itself, so both may use the full room, and one is cut only if it is
    // wider than that.
    out.stacked = true;
    out.height = 42.f;
    out.name_width = room;
    out.location_width = room;
    return out;
}

// Draws the list and its note, and reports a click through the returned actions; the current
// master is not changed here.
DockActions masters_list(const DockContext& context) {
    const bool english = context.english;
    DockActions out;
    const theme::Palette& p = *context.palette;
    const model::Font& font = *context.font;
    const std::vector<MasterRow> rows = side::master_rows(font.masters, font.axes);
    std::optional<std::size_t> clicked;
    for (const MasterRow& row : rows) {
        // ImGui sets SkipItems when the window's contents need not be submitted, for instance when
        // it is collapsed, so no row is laid out then.
        if (ImGui::GetCurrentWindow()->SkipItems) break;
        // The current master is recognised by id, while a click is reported as an index into
        // font.masters.
        if (master_row(p, row, row.id == context.master_id)) clicked = row.index;
    }
    if (clicked && *clicked < font.masters.size()) out.master = *clicked;
    section_frame([&] {
        // A font with no master at all gets this text too.
        if (font.masters.size() < 2) {
            common::paragraph(p, lang::tr(english, "Un seul master. Les axes et masters se créent dans Infos de fonte.",
                                          "A single master. Axes and masters are created in Font info."));
        } else {
            const std::string keys = common::mac_shortcut("Ctrl+1, Ctrl+2…");
            common::paragraph(p, lang::tr(english, fmt::format("{}\u00a0: changer de master.", keys),
                                          fmt::format("{}: switch master.", keys)));
            common::colored_label(context.interpolation_issues == 0 ? p[theme::SecondaryText] : p[theme::Warning],
                                  side::interpolation_count_line(english, context.interpolation_issues));
        }
        if (common::palette_button(p, lang::tr(english, "Infos de fonte…", "Font info…")).clicked) out.open_info = true;
    });
    return out;
}

// Draws the categories, then the scripts that have glyphs. A click is returned in out.filter as a
// kind and sub pair; the context's own filter stays as it is for this frame.
DockActions category_filter(const DockContext& context) {
    const bool english = context.english;
    DockActions out;
    const theme::Palette& p = *context.palette;
    const model::Font& font = *context.font;
    // One glyph with colour layers is enough to count the font as a colour font for category_rows.
    const bool colour = std::any_of(font.glyphs.begin(), font.glyphs.end(),
                                    [](const model::Glyph& g) { return !g.color_layers.empty(); });
    const std::vector<CategoryRow> rows = side::category_rows(font.masters.size(), colour, context.glyph_filter);
    const auto& scripts = side::script_rows();
    // The pointer is followed without a test, so the caller has to supply the counts, computed for
    // this same number of masters.
    const std::vector<std::size_t>& counts = *context.category_counts;
    // The counts are laid out as the full table (every conditional row), then the scripts.
    const std::vector<CategoryRow> full = side::category_rows(font.masters.size(), true, 7);
    // Finds a row's count by its place in the full table, not in the visible list, where hidden
    // rows would shift the positions. A row that is not in that table is taken for a script: with
    // 20 rows in the table, the script with sub 3 reads counts[23].
    auto count_of = [&](const CategoryRow& row) -> std::size_t {
        for (std::size_t i = 0; i < full.size(); ++i)
            if (full[i].kind == row.kind && full[i].sub == row.sub) return counts[i];
        return counts[full.size() + row.sub];
    };
    auto draw = [&](const CategoryRow& row) {
        // Makes one number of the pair: kind 1, sub 3 gives 19. The numbers stay distinct while
        // sub is below 16, as kind 1, sub 16 would equal kind 2, sub 0.
        ImGui::PushID(row.kind * 16 + row.sub);
        const bool selected = side::category_selected(row, context.glyph_filter, context.glyph_filter_arg);
        const std::string count = std::to_string(count_of(row));
        if (common::list_row(p, selected, lang::tr(english, row.french, row.english), count).clicked)
            out.filter = std::pair{row.kind, row.sub};
        ImGui::PopID();
    };
    // The letters of scripts without case are listed in a font that has some.
    for (const CategoryRow& row : rows) {
        const bool caseless = row.kind == 1 && row.sub == static_cast<std::uint8_t>(glyphdata::Category::Letter);
        // An empty row stays listed while it is the active filter, so the selection remains
        // visible.
        if (caseless && count_of(row) == 0 && !side::category_selected(row, context.glyph_filter, context.glyph_filter_arg))
            continue;
        draw(row);
    }
    // The same test as in the loop below, so the heading does not appear above an empty list.
    const bool any_script = std::any_of(scripts.begin(), scripts.end(), [&](const CategoryRow& r) { return count_of(r) > 0; });
    if (any_script) {
        framed(10.f, 10.f, 4.f, [&] { common::small_mono_label(p, lang::tr(english, "ÉCRITURES", "SCRIPTS")); });
        for (const CategoryRow& row : scripts)
            if (count_of(row) > 0) draw(row);
    }
    section_frame([&] {
        common::paragraph(p, lang::tr(english, "Un point ambre marque un fantôme\u00a0: le dessin proposé pour un glyphe encore vide.",
                                      "An amber dot marks a ghost: the drawing proposed for a still empty glyph."));
    });
    return out;
}

}  // namespace quillery::ui::info
