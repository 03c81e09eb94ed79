// Labels, section titles and headers, and the text measuring shared by the helpers.
#include <cmath>

#include "app/theme/scripts.h"
#include "app/ui/common/internal.h"

namespace quillery::ui::common {

namespace detail {

// With no font the width is 0 and the height still `size`, so `elide` returns the text whole and
// centring code still gets a usable height.
ImVec2 text_size(ImFont* font, float size, std::string_view text) {
    if (font == nullptr) return ImVec2(0.f, size);
    return font->CalcTextSizeA(size, FLT_MAX, 0.f, text.data(), text.data() + text.size());
}

void draw_text(ImDrawList* dl, ImFont* font, float size, ImVec2 pos, ImU32 colour, std::string_view text) {
    if (font == nullptr || text.empty()) return;
    // A script whose fallback is not baked yet is asked for.
    theme::note_text(text);
    // Rounding the corner puts glyphs on whole coordinates, so a centred text at y + 2.5 does not
    // blur.
    dl->AddText(font, size, ImVec2(std::round(pos.x), std::round(pos.y)), colour, text.data(), text.data() + text.size());
}

std::string elide(ImFont* font, float size, std::string_view text, float width, bool* cut) {
    if (cut != nullptr) *cut = false;
    if (text_size(font, size, text).x <= width) return std::string(text);
    if (cut != nullptr) *cut = true;
    // Cut on character boundaries, from the longest beginning down.
    std::size_t end = text.size();
    // Each turn drops one whole character: the inner loop steps back over UTF-8 continuation bytes
    // (10xxxxxx) to a lead byte. "né" that does not fit is tried as "n…", then as "…".
    while (end > 0) {
        do {
            --end;
        } while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80);
        std::string candidate = std::string(text.substr(0, end)) + "…";
        if (text_size(font, size, candidate).x <= width) return candidate;
    }
    // Returned even when wider than `width`, so the result is never empty once something was cut.
    return "…";
}

// Follows the theme in force, not a palette handed to the caller: a fixed grey in the light theme,
// the palette's Hover colour otherwise.
ImU32 hover_fill() {
    if (theme::current_is_light()) return IM_COL32(0xd4, 0xd4, 0xd4, 0xff);
    return theme::current_palette().u32(theme::Hover);
}

// The calls must stay in this order: ItemSize advances the layout, ItemAdd registers the item
// under `id`, and ButtonBehavior then works on that item. It runs for clipped items too, so
// callers skip only the painting when `visible` is false. `changed` and `released` stay false
// here.
Response interact(ImGuiID id, const ImRect& bb, bool& visible) {
    Response r;
    r.id = id;
    r.min = bb.Min;
    r.max = bb.Max;
    ImGui::ItemSize(bb);
    visible = ImGui::ItemAdd(bb, id);
    bool hovered = false;
    bool held = false;
    r.clicked = ImGui::ButtonBehavior(bb, id, &hovered, &held, ImGuiButtonFlags_MouseButtonLeft);
    r.hovered = hovered;
    r.held = held;
    // A mouse click can also leave NavId on the item, so focus counts only while the keyboard
    // highlight is shown.
    r.focused = GImGui->NavId == id && !GImGui->NavDisableHighlight;
    return r;
}

// Splits the text into views on the caller's bytes, sizes one item around them, paints it if
// visible and records it. In a skipped window or without a font it takes no room and records
// nothing.
void label(ImFont* font, float size, ImU32 colour, std::string_view text, Role role, float line_height, float wrap) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems || font == nullptr) return;
    const float line_h = line_height > 0.f ? line_height : size;
    // The wrap function expects a scale relative to the font's baked size, not a point size: a
    // font baked at 25 and drawn at 12.5 gives 0.5.
    const float scale = size / font->FontSize;
    // Lines: split at line breaks, and at the wrap width when one is given.
    std::vector<std::string_view> lines;
    const char* s = text.data();
    const char* end = s + text.size();
    // `<=` gives an empty text one line of height, and lets "a\n" count as two lines.
    while (s <= end) {
        const char* eol = s;
        while (eol < end && *eol != '\n') ++eol;
        if (wrap > 0.f) {
            const char* p = s;
            while (p < eol) {
                const char* cut = font->CalcWordWrapPositionA(scale, p, eol, wrap);
                // Forces progress when nothing fits in `wrap`; a cut equal to `p` would repeat
                // forever.
                if (cut == p) ++cut;
                lines.emplace_back(p, static_cast<std::size_t>(cut - p));
                // Spaces at the break are skipped so the next line starts flush left; those at the
                // start of a source line stay.
                p = cut;
                while (p < eol && *p == ' ') ++p;
            }
            // An empty source line never enters the loop above, so it is added here to keep its
            // height: "a\n\nb" makes three lines.
            if (s == eol) lines.emplace_back(s, 0);
        } else {
            lines.emplace_back(s, static_cast<std::size_t>(eol - s));
        }
        if (eol == end) break;
        s = eol + 1;
    }
    // The item is as wide as its widest line, not as the wrap width, so a following SameLine item
    // sits right after the text.
    float width = 0.f;
    for (std::string_view l : lines) width = std::max(width, text_size(font, size, l).x);
    const ImVec2 pos = window->DC.CursorPos;
    const ImRect bb(pos, ImVec2(pos.x + width, pos.y + line_h * static_cast<float>(lines.size())));
    ImGui::ItemSize(bb);
    // Id 0 makes a passive item that takes neither clicks nor keyboard focus.
    const bool visible = ImGui::ItemAdd(bb, 0);
    if (visible) {
        // Centres the glyphs in the line: 12.5 text on 17.5 lines starts 2.5 down.
        float y = pos.y + (line_h - size) / 2.f;
        for (std::string_view l : lines) {
            draw_text(window->DrawList, font, size, ImVec2(pos.x, y), colour, l);
            y += line_h;
        }
    }
    // Recorded whole, with its line breaks, even when clipped; `visible` tells the two cases
    // apart.
    record(0, role, text, bb, false, false, false, visible);
}

// Width left from the cursor to the toolkit's wrap position. A negative position means no wrapping
// and returns 0, which `label` reads the same way; zero means the content region's right edge; a
// positive one is relative to the window. With the window at x 100, position 300 and the cursor at
// 120, the result is 280. The floor of 1 keeps a full line from returning 0 and turning wrapping
// off.
float wrap_width_here() {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const float wrap_pos = window->DC.TextWrapPos;
    if (wrap_pos < 0.f) return 0.f;
    const float right = wrap_pos == 0.f ? ImGui::GetContentRegionMaxAbs().x : window->Pos.x + wrap_pos;
    return std::max(right - window->DC.CursorPos.x, 1.f);
}

}  // namespace detail

using detail::label;
using detail::wrap_width_here;
using theme::Family;

void tinted_label(const Palette& p, std::string_view text) {
    label(theme::font(Family::Proportional, 12.5f), 12.5f, p.u32(theme::SecondaryText), text, Role::Label, 0.f,
          wrap_width_here());
}

void row_tinted_label(const Palette& p, std::string_view text) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // With a row 22 high the text moves down 4.75; a row lower than the text moves it by nothing.
    const float drop = std::max((theme::interact_height - 12.5f) / 2.f, 0.f);
    window->DC.CursorPos.y += drop;
    tinted_label(p, text);
    // SameLine returns to this saved y, so taking the drop back puts the next item at the row's
    // top. It has to follow the label, whose ItemSize writes the value.
    window->DC.CursorPosPrevLine.y -= drop;
}

void strong_label(const Palette& p, std::string_view text) {
    label(theme::font(Family::Semibold, 12.5f), 12.5f, p.u32(theme::StrongText), text, Role::Label, 0.f,
          wrap_width_here());
}

void mono_label(const Palette& p, std::string_view text) {
    label(theme::font(Family::Monospace, 11.f), 11.f, p.u32(theme::SecondaryText), text, Role::Label, 0.f,
          wrap_width_here());
}

void small_mono_label(const Palette& p, std::string_view text) {
    label(theme::font(Family::Monospace, 10.f), 10.f, p.u32(theme::SecondaryText), text, Role::Label, 0.f,
          wrap_width_here());
}

// Wraps at the content region even where the toolkit's wrap position turns wrapping off, unlike
// the labels above.
void paragraph(const Palette& p, std::string_view text) {
    label(theme::font(Family::Proportional, 12.5f), 12.5f, p.u32(theme::SecondaryText), text, Role::Paragraph, 17.5f,
          std::max(ImGui::GetContentRegionAvail().x, 1.f));
}

void note_label(Rgba colour, std::string_view text) {
    label(theme::font(Family::Proportional, 11.5f), 11.5f, colour.u32(), text, Role::Label, 0.f, wrap_width_here());
}

void colored_label(Rgba colour, std::string_view text) {
    label(theme::font(Family::Monospace, 11.f), 11.f, colour.u32(), text, Role::Label, 0.f, wrap_width_here());
}

void wrapped_label(Family family, float size, Rgba colour, std::string_view text) {
    // Rounding keeps the line step whole: size 12.5 gives 16.25, hence 16.
    label(theme::font(family, size), size, colour.u32(), text, Role::Label, std::round(size * 1.3f), wrap_width_here());
}

void styled_label(const StyledText& text) {
    label(theme::font(text.family, text.size), text.size, text.colour.u32(), text.text, Role::Label);
}

void section_title(const Palette& p, std::string_view text) {
    ImGui::Dummy(ImVec2(0.f, 8.f));
    label(theme::font(Family::Semibold, 12.5f), 12.5f, p.u32(theme::SecondaryText), text, Role::Heading);
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return;
    const ImVec2 at = window->DC.CursorPos;
    // The half offset centres the 1-thick rule on one pixel row: y 40.3 gives 41.5.
    const float y = std::floor(at.y + 1.f) + 0.5f;
    window->DrawList->AddLine(ImVec2(at.x, y), ImVec2(at.x + ImGui::GetContentRegionAvail().x, y),
                              p.u32(theme::Rule), 1.f);
    // The rule is painted straight into the draw list and takes no room, so this spacer reserves
    // it.
    ImGui::Dummy(ImVec2(0.f, 6.f));
}

bool section_header(const Palette& p, std::string_view title, bool& open) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return open;
    // The id comes from the title, so two headers with the same title in one id scope would share
    // their clicks.
    const ImGuiID id = window->GetID(title.data(), title.data() + title.size());
    const ImVec2 pos = window->DC.CursorPos;
    const ImRect bb(pos, ImVec2(pos.x + std::max(ImGui::GetContentRegionAvail().x, 1.f), pos.y + 26.f));
    bool visible = false;
    const Response r = detail::interact(id, bb, visible);
    // Flipped before painting, so the chevron, the recorded state and the returned value all show
    // the new state in the frame of the click.
    if (r.clicked) open = !open;
    if (visible) {
        ImDrawList* dl = window->DrawList;
        dl->AddRectFilled(bb.Min, bb.Max, r.hovered ? p.u32(theme::Hover) : p.u32(theme::Faint));
        dl->AddLine(ImVec2(bb.Min.x, bb.Max.y - 0.5f), ImVec2(bb.Max.x, bb.Max.y - 0.5f), p.u32(theme::Rule), 1.f);
        const float cy = (bb.Min.y + bb.Max.y) / 2.f;
        icons::paint_icon(dl, ImVec2(bb.Min.x + 6.f, cy - 6.f), ImVec2(bb.Min.x + 18.f, cy + 6.f),
                          open ? icons::Icon::ChevronDown : icons::Icon::ChevronRight, p.u32(theme::SecondaryText));
        ImFont* font = theme::font(Family::Semibold, 12.5f);
        detail::draw_text(dl, font, 12.5f, ImVec2(bb.Min.x + 24.f, cy - 12.5f / 2.f), p.u32(theme::Text), title);
        if (r.focused) ImGui::RenderNavHighlight(bb, id);
    }
    detail::record(id, Role::SectionHeader, title, bb, true, false, true, visible, open);
    return open;
}

ImGuiID field_label(const Palette& p, std::string_view text, float width) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // The suffix keeps this id apart from that of a field named by the same text in the same
    // scope; only `text` is drawn.
    const std::string key = std::string(text) + "##field-label";
    const ImGuiID id = window->GetID(key.c_str());
    // The id is computed before this test, so callers get the same one even when the window is
    // skipped.
    if (window->SkipItems) return id;
    ImFont* font = theme::font(Family::Proportional, 12.5f);
    // A width of 0 or less means as wide as the text itself.
    const float w = width > 0.f ? width : detail::text_size(font, 12.5f, text).x;
    const ImVec2 pos = window->DC.CursorPos;
    const ImRect bb(pos, ImVec2(pos.x + w, pos.y + theme::interact_height));
    ImGui::ItemSize(bb);
    const bool visible = ImGui::ItemAdd(bb, id);
    if (visible) {
        detail::draw_text(window->DrawList, font, 12.5f, ImVec2(pos.x, pos.y + (theme::interact_height - 12.5f) / 2.f),
                          p.u32(theme::SecondaryText), text);
    }
    detail::record(id, Role::Label, text, bb, false, false, false, visible);
    return id;
}

// Centres on the whole window, not on the space left: a title 100 wide in a window 400 wide starts
// 150 in. It is painted without a layout item, so the cursor does not move and the element has to
// be recorded by hand, with the default layer and visibility.
void empty_view(const Palette& p, std::string_view title) {
    ImFont* font = theme::font(theme::TextStyle::Heading);
    const float size = theme::size_of(theme::TextStyle::Heading);
    const ImVec2 ts = detail::text_size(font, size, title);
    const ImVec2 min = ImGui::GetWindowPos();
    const ImVec2 wsize = ImGui::GetWindowSize();
    const ImVec2 at(std::round(min.x + (wsize.x - ts.x) / 2.f), std::round(min.y + (wsize.y - ts.y) / 2.f));
    detail::draw_text(ImGui::GetWindowDrawList(), font, size, at, p.u32(theme::SecondaryText), title);
    Element e;
    e.id = ImGui::GetID("view-title");
    e.role = Role::Heading;
    e.label = std::string(title);
    e.min = at;
    e.max = ImVec2(at.x + ts.x, at.y + ts.y);
    e.window = ImGui::GetCurrentWindow()->Name;
    registry().record(std::move(e));
}

}  // namespace quillery::ui::common
