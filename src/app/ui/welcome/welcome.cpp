// The welcome screen's layout and drawing.
#include "app/lang/lang.h"
#include "app/ui/welcome/welcome.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/ui/common/common.h"
#include "app/ui/draw/logo.h"
#include "app/ui/icons/icons.h"

namespace quillery::ui::welcome {

namespace {

using theme::Family;

// One action card in both languages. The views point at string literals, so nothing is owned; an
// empty `shortcut` means that none is drawn and the tooltip is the title alone.
struct Card {
    std::string_view title_en, title_fr, text_en, text_fr, shortcut;
    icons::Icon icon;
};
// The position in this table is what `actions.card` reports on a click, so reordering the entries
// changes what the caller receives. The loops in action_cards count to 3 and must follow any
// change of size.
constexpr Card cards[3] = {
    {"New empty font", "Nouvelle fonte vide",
     "The Latin set, ready to draw. Empty glyphs show a grey ghost to adopt or redraw.",
     "Le jeu latin, prêt à dessiner. Les glyphes vides montrent un fantôme gris à adopter ou à redessiner.", "Ctrl+N",
     icons::Icon::Plus},
    {"Handwritten font\u2026", "Fonte manuscrite\u2026",
     "Heights, slant, character set and brush: the assistant prepares everything, you draw with the pen.",
     "Hauteurs, pente, jeu de caractères et pinceau\u00a0: l\u2019assistant prépare tout, on trace au stylet.", "",
     icons::Icon::Brush},
    {"Open\u2026", "Ouvrir\u2026", "Glyphs, UFO, designspace, TTF, OTF, WOFF; or drop the file on the window.",
     "Glyphs, UFO, designspace, TTF, OTF, WOFF\u00a0; ou glissez le fichier sur la fenêtre.", "Ctrl+O", icons::Icon::Picture},
};
// Both tables share one index, which is also the value reported in `actions.chip`: entry 2 is the
// writing grid in either language. Keep their order and length in step with each other and with
// the loops to 4.
constexpr std::string_view chips_en[4] = {"Demo font", "Import a scanned specimen\u2026", "Writing grid\u2026", "Lab"};
constexpr std::string_view chips_fr[4] = {"Fonte de démonstration", "Importer un spécimen scanné\u2026",
                                          "Grille d\u2019écriture\u2026", "Labo"};

// A paragraph at 13.5 points with 18.5-point lines, wrapped at `width`: its lines and size.
struct Paragraph {
    std::vector<std::string> lines;
    ImVec2 size;
};
// Cuts the text line by line at ImGui's wrap position and measures each piece. The height is the
// line count times 18.5, so three lines give 55.5 and an empty text gives no lines and height 0.
// Measuring apart from drawing lets callers reserve room before they paint.
Paragraph paragraph_galley(std::string_view text, float width) {
    ImFont* font = theme::font(Family::Proportional, 13.5f);
    Paragraph out;
    const char* s = text.data();
    const char* end = text.data() + text.size();
    while (s < end) {
        // The wrap function wants the ratio of the drawn size to the font's loaded size. The floor
        // of 8 keeps the wrap width positive in a very narrow column.
        const char* cut = font->CalcWordWrapPositionA(13.5f / font->FontSize, s, end, std::max(width, 8.f));
        // When not even one character fits, the cut stays at the start; moving on regardless keeps
        // the loop from running forever.
        if (cut == s) ++cut;
        std::string line(s, cut);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        // Measured after the trailing spaces are gone, so they don't widen the paragraph.
        const float w = font->CalcTextSizeA(13.5f, FLT_MAX, 0.f, line.c_str()).x;
        out.size.x = std::max(out.size.x, w);
        out.lines.push_back(std::move(line));
        s = cut;
        while (s < end && *s == ' ') ++s;
    }
    out.size.y = static_cast<float>(out.lines.size()) * 18.5f;
    return out;
}

// Uses the same font, size and line step as paragraph_galley, so the drawn text fills the measured
// height. The 2 points push each line down within its 18.5-point slot.
void draw_paragraph(ImDrawList* dl, const Paragraph& p, ImVec2 at, ImU32 colour) {
    ImFont* font = theme::font(Family::Proportional, 13.5f);
    for (std::size_t i = 0; i < p.lines.size(); ++i)
        dl->AddText(font, 13.5f, ImVec2(at.x, at.y + 18.5f * static_cast<float>(i) + 2.f), colour, p.lines[i].c_str());
}

// An interactive rectangle: clicked (or activated from the keyboard), hovered, focused.
struct Hit {
    bool clicked = false, hovered = false, focused = false;
};
// Turns a rectangle in screen coordinates into an ImGui item without painting it; the caller draws
// the looks from the result. It moves the layout cursor, so whatever follows must set its own
// position.
Hit area(ImGuiID id, ImVec2 min, ImVec2 max) {
    ImGui::SetCursorScreenPos(min);
    const ImRect bb(min, max);
    ImGui::ItemSize(bb);
    Hit hit;
    // ItemAdd refuses an item that is clipped away; the result then stays all false and the caller
    // still paints as usual.
    if (!ImGui::ItemAdd(bb, id)) return hit;
    bool held = false;
    hit.clicked = ImGui::ButtonBehavior(bb, id, &hit.hovered, &held);
    hit.focused = GImGui->NavId == id;
    // Scrolls only in the frame when keyboard navigation arrives here. Doing so for as long as the
    // item has focus would fight the user's own scrolling.
    if (hit.focused && GImGui->NavJustMovedToId == id) ImGui::ScrollToRect(ImGui::GetCurrentWindow(), bb);
    return hit;
}

}  // namespace

// Centres a column that leaves 32 points on each side, held between 320 and 760. A 1000 by 700
// area at the origin gives a column of 760 starting at x 120, with the top at 77. The 32 taken off
// before dividing by three are the two 16-point gaps between cards.
Layout layout(float left, float top, float right, float bottom) {
    Layout l;
    const float w = right - left;
    const float h = bottom - top;
    l.column_width = std::clamp(w - 64.f, 320.f, 760.f);
    l.x0 = (left + right) / 2.f - l.column_width / 2.f;
    l.y0 = top + std::clamp(0.11f * h, 32.f, 96.f);
    l.card_width = (l.column_width - 32.f) / 3.f;
    return l;
}

// How many 34-point rows fit above the chips and the hint, at most six. The 20 is the heading and
// the 28 the gap below the list, as show() places them. With y 400, bottom 700, a hint of 37 and
// chips of 40, 145 points remain, hence 4 rows.
std::size_t recent_rows(float y, float bottom, float hint_height, float chip_block) {
    const float available = bottom - y - (hint_height + 14.f + chip_block + 16.f) - 20.f - 28.f;
    // Written as a negation so that a NaN also gives 0; it keeps negative values away from the
    // unsigned cast too.
    if (!(available >= 34.f)) return 0;
    return std::min<std::size_t>(6, static_cast<std::size_t>(std::floor(available / 34.f)));
}

// Keeps the order of the list and skips missing files without counting them, so older entries move
// up to fill the `n` places. With `n` at 0 the disk is not touched.
std::vector<std::string> existing_recent(const std::vector<std::string>& recent, std::size_t n) {
    std::vector<std::string> out;
    for (const std::string& path : recent) {
        if (out.size() >= n) break;
        std::error_code ec;
        // The error_code overload reports a file system failure as absence, where the other one
        // would throw in the middle of a frame.
        if (std::filesystem::exists(std::filesystem::path(path), ec)) out.push_back(path);
    }
    return out;
}

// Drops the folder and the last extension: "/fonts/Sans.ttf" gives "Sans". A path ending in a
// separator has no file name and is returned whole, so the row is not left blank.
std::string recent_name(std::string_view path) {
    const std::filesystem::path p{std::string(path)};
    if (!p.has_filename()) return std::string(path);
    return p.stem().string();
}

// Empty for a bare file name, which has no parent.
std::string recent_folder(std::string_view path) {
    const std::filesystem::path p{std::string(path)};
    return p.has_parent_path() ? p.parent_path().string() : std::string();
}

namespace {

// The three cards side by side at `yc`, each with its icon, shortcut, title and text; their
// height, which the tallest text sets.
float action_cards(bool english, const theme::Palette& p, ImDrawList* dl, const Layout& l, float yc, Actions& actions) {
    // A first pass wraps all three texts, because the common height must be known before the first
    // card is painted.
    const float c = l.card_width;
    Paragraph texts[3];
    float tallest = 0.f;
    for (int i = 0; i < 3; ++i) {
        texts[i] = paragraph_galley(lang::tr(english, cards[i].text_fr, cards[i].text_en), c - 32.f);
        tallest = std::max(tallest, texts[i].size.y);
    }
    // The text starts 68 points down and keeps 16 below it, which makes 84: three lines of 55.5
    // give a card of 139.5. The minimum of 110 holds for texts up to 26 points tall.
    const float card_h = std::max(110.f, tallest + 84.f);
    for (int i = 0; i < 3; ++i) {
        const Card& card = cards[i];
        const float x = l.x0 + static_cast<float>(i) * (c + 16.f);
        // The loop index goes into the ID, since the three cards share one label and would
        // otherwise answer as a single item.
        ImGui::PushID(i);
        const ImGuiID id = ImGui::GetID("welcome-card");
        ImGui::PopID();
        const bool enabled = true;
        ImGui::BeginDisabled(!enabled);
        const Hit hit = area(id, ImVec2(x, yc), ImVec2(x + c, yc + card_h));
        ImGui::EndDisabled();
        const std::string_view title = lang::tr(english, card.title_fr, card.title_en);
        const std::string tip = card.shortcut.empty() ? std::string(title)
                                                      : fmt::format("{} ({})", title, common::mac_shortcut(card.shortcut));
        // Must directly follow the card's item, as it records the last one. The recorded name
        // carries the shortcut, so the title actually painted is stored separately below.
        common::record_last_item(common::Role::Button, tip, true, false, true);
        if (common::Element* e = common::registry().latest()) {
            e->painted = std::string(title);
            e->enabled = enabled;
        }
        // Passed through "%s" so that a percent sign in the text is not read as a format; the file
        // rows do the same with paths.
        if (hit.hovered) ImGui::SetTooltip("%s", tip.c_str());
        const bool lit = enabled && (hit.hovered || hit.focused);
        dl->AddRectFilled(ImVec2(x, yc), ImVec2(x + c, yc + card_h), p.u32(lit ? theme::Faint : theme::Panel), 3.f);
        dl->AddRect(ImVec2(x, yc), ImVec2(x + c, yc + card_h),
                    p.u32(hit.hovered && enabled ? theme::Accent : i == 0 ? theme::Outline : theme::Border), 3.f);
        const ImU32 ink = enabled ? p.u32(theme::StrongText) : p.u32(theme::FaintMark);
        icons::paint_icon(dl, ImVec2(x + 16.f, yc + 14.f), ImVec2(x + 34.f, yc + 32.f), card.icon, ink);
        if (!card.shortcut.empty()) {
            const std::string s = common::mac_shortcut(card.shortcut);
            ImFont* mono = theme::font(Family::Monospace, 11.f);
            // Measured first because the shortcut is right-aligned, ending 16 points from the
            // card's edge.
            const float w = mono->CalcTextSizeA(11.f, FLT_MAX, 0.f, s.c_str()).x;
            dl->AddText(mono, 11.f, ImVec2(x + c - 16.f - w, yc + 16.f), p.u32(theme::SecondaryText), s.c_str());
        }
        dl->AddText(theme::font(Family::Semibold, 15.f), 15.f, ImVec2(x + 16.f, yc + 44.f), ink,
                    std::string(title).c_str());
        draw_paragraph(dl, texts[i], ImVec2(x + 16.f, yc + 68.f), p.u32(theme::SecondaryText));
        if (hit.clicked && enabled) actions.card = i;
    }
    return card_h;
}

// The rows the chips take in a column this wide.
int chip_rows(bool english, float column_width) {
    const ImGuiStyle& style = ImGui::GetStyle();
    ImFont* chip_font = theme::font(Family::Proportional, 12.5f);
    float row_x = 0.f;
    int rows = 1;
    for (int i = 0; i < 4; ++i) {
        const std::string_view label = lang::tr(english, chips_fr[i], chips_en[i]);
        // Text, padding on both sides and the 8-point gap after the chip. In a column of 320,
        // extents of 100, 180, 120 and 50 break before the third, since 280 + 120 exceeds 320: two
        // rows.
        const float extent =
            chip_font->CalcTextSizeA(12.5f, FLT_MAX, 0.f, label.data(), label.data() + label.size()).x + 2.f * style.FramePadding.x + 8.f;
        if (i > 0 && row_x + extent > column_width) {
            ++rows;
            row_x = 0.f;
        }
        row_x += extent;
    }
    return rows;
}

// The recent fonts from `ry` down, one row each (name, folder as room allows); where the
// list ends.
float recent_list(const theme::Palette& p, ImDrawList* dl, const Layout& l, const std::vector<std::string>& shown,
                  float ry, Actions& actions) {
    ImFont* name_font = theme::font(Family::Proportional, 13.5f);
    ImFont* mono = theme::font(Family::Monospace, 11.f);
    // The width of one monospaced character, used to count how many fit; at least 1 because it is
    // a divisor below.
    const float zero = std::max(mono->CalcTextSizeA(11.f, FLT_MAX, 0.f, "0").x, 1.f);
    for (const std::string& path : shown) {
        // The path is part of the ID, so a row keeps its identity when files above it appear or
        // vanish.
        const ImGuiID id = ImGui::GetID(("welcome-recent" + path).c_str());
        const Hit hit = area(id, ImVec2(l.x0, ry), ImVec2(l.x0 + l.column_width, ry + 34.f));
        const std::string name = recent_name(path);
        common::record_last_item(common::Role::ListRow, path, true, false, true);
        if (common::Element* e = common::registry().latest()) e->painted = name;
        // Painted before the rule and the texts, which would otherwise be covered.
        if (hit.hovered || hit.focused) dl->AddRectFilled(ImVec2(l.x0, ry), ImVec2(l.x0 + l.column_width, ry + 34.f), p.u32(theme::Faint));
        if (hit.hovered) ImGui::SetTooltip("%s", path.c_str());
        dl->AddLine(ImVec2(l.x0, ry + 33.5f), ImVec2(l.x0 + l.column_width, ry + 33.5f), p.u32(theme::Rule));
        const common::Galley g = common::elided_galley(0.6f * l.column_width, false, name, 0.6f * l.column_width);
        const float name_w = name_font->CalcTextSizeA(13.5f, FLT_MAX, 0.f, g.text.c_str()).x;
        dl->AddText(name_font, 13.5f, ImVec2(l.x0 + 10.f, ry + 17.f - 8.f), p.u32(theme::Text), g.text.c_str());
        // The 44 are the margins of 10 on each side and 24 between name and folder. A column of
        // 760, a name of 100 and characters of 6.6 leave room for 93.
        const float k = std::floor((l.column_width - 44.f - name_w) / zero);
        // Under 8 characters the folder is left out. The test also stops a negative count from
        // reaching the unsigned cast.
        if (k >= 8.f) {
            const std::string folder = common::truncate_chars(recent_folder(path), static_cast<std::size_t>(k));
            const float fw = mono->CalcTextSizeA(11.f, FLT_MAX, 0.f, folder.c_str()).x;
            dl->AddText(mono, 11.f, ImVec2(l.x0 + l.column_width - 10.f - fw, ry + 17.f - 7.f), p.u32(theme::SecondaryText),
                        folder.c_str());
        }
        if (hit.clicked) actions.recent = path;
        ry += 34.f;
    }
    return ry;
}

// The chips, wrapped to the column as chip_rows counts them.
void chips(bool english, const theme::Palette& p, float column_width, Actions& actions) {
    const ImGuiStyle& style = ImGui::GetStyle();
    ImFont* chip_font = theme::font(Family::Proportional, 12.5f);
    float row_x = 0.f;
    for (int i = 0; i < 4; ++i) {
        const std::string_view label = lang::tr(english, chips_fr[i], chips_en[i]);
        const float extent =
            chip_font->CalcTextSizeA(12.5f, FLT_MAX, 0.f, label.data(), label.data() + label.size()).x + 2.f * style.FramePadding.x + 8.f;
        // ImGui starts a new line after each item by default, so a chip that fits asks for
        // SameLine and one that wraps merely resets the running width.
        if (i > 0) {
            if (row_x + extent > column_width) {
                row_x = 0.f;
            } else {
                ImGui::SameLine();
            }
        }
        row_x += extent;
        if (common::chip(p, label, false).clicked) actions.chip = i;
    }
}

}  // namespace

// Lays out the screen from top to bottom for one frame and returns what was clicked. Each block's
// height sets where the next begins, except that the hint and the chips are measured before the
// recent list, which only gets the room they leave. `palette` must be set; `wordmark` and `recent`
// may be null.
Actions show(const Context& cx) {
    Actions actions;
    const theme::Palette& p = *cx.palette;
    const bool english = cx.english;
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // The inner rectangle is in screen coordinates, as the draw list and area() expect.
    const ImVec2 min = window->InnerRect.Min;
    const ImVec2 max = window->InnerRect.Max;
    const Layout l = layout(min.x, min.y, max.x, max.y);
    ImDrawList* dl = ImGui::GetWindowDrawList();

    // The wordmark, its capitals about 34 points tall, drawn from its outlines at this size.
    if (cx.wordmark != nullptr)
        draw::place_wordmark(dl, *cx.wordmark, l.x0, l.y0 + 40.f, 0.26f, p.u32(theme::StrongText),
                             p.u32(theme::Accent));
    dl->AddText(theme::font(Family::Proportional, 15.f), 15.f, ImVec2(l.x0, l.y0 + 60.f), p.u32(theme::SecondaryText),
                lang::tr(english, "Dessiner, espacer, créner et exporter des fontes.", "Draw, space, kern and export fonts."));

    // Cards.
    const float yc = l.y0 + 60.f + 48.f;
    const float card_h = action_cards(english, p, dl, l, yc, actions);
    float y = yc + card_h + 36.f;

    // What the recent list leaves room for: the chips and the hint.
    const std::string_view hint_text =
        lang::tr(english, "Glissez un fichier de fonte sur la fenêtre pour l\u2019ouvrir. L\u2019accueil s\u2019efface à la première "
                          "action\u00a0; Aide › Écran d\u2019accueil le rouvre.",
                 "Drop a font file on the window to open it. The welcome screen goes away at the first action; Help › "
                 "Welcome screen brings it back.");
    // Wrapped here but drawn last: its height decides how many recent files fit.
    const Paragraph hint = paragraph_galley(hint_text, l.column_width);
    const float chip_block = static_cast<float>(chip_rows(english, l.column_width)) * (theme::interact_height + 8.f);

    const std::size_t n = recent_rows(y, max.y, hint.size.y, chip_block);
    const std::vector<std::string> shown = cx.recent ? existing_recent(*cx.recent, n) : std::vector<std::string>{};
    // Without files to show, the heading goes too and `y` stays put, so the chips move up into the
    // space.
    if (!shown.empty()) {
        dl->AddText(theme::font(Family::Monospace, 10.f), 10.f, ImVec2(l.x0, y), p.u32(theme::SecondaryText),
                    lang::tr(english, "RÉCENTS", "RECENT"));
        dl->AddLine(ImVec2(l.x0, y + 20.5f), ImVec2(l.x0 + l.column_width, y + 20.5f), p.u32(theme::Rule));
        // The rows start 20 points below the heading, and the 28 after them are the same ones
        // recent_rows sets aside.
        y = recent_list(p, dl, l, shown, y + 20.f, actions) + 28.f;
    }

    // Chips.
    ImGui::SetCursorScreenPos(ImVec2(l.x0, y));
    // These 8 points are the gap that chip_rows and `chip_block` count on, so the three must
    // change together.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.f, 8.f));
    chips(english, p, l.column_width, actions);
    ImGui::PopStyleVar();
    // Placed from the computed chip height, not from ImGui's cursor, which keeps it where
    // recent_rows reserved its room.
    draw_paragraph(dl, hint, ImVec2(l.x0, y + 14.f + chip_block), p.u32(theme::SecondaryText));
    return actions;
}

}  // namespace quillery::ui::welcome
