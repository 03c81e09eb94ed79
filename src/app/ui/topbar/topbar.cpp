// The top bar's drawing, its document-tab labels and its view-tab plan.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/draw/logo.h"
#include "app/ui/icons/icons.h"
#include "app/ui/topbar/topbar.h"

namespace quillery::ui::topbar {

using theme::Palette;

namespace {

// Lays out the bar from left to right in one pass: wordmark, menus, document tabs, the plus
// button, then the view tabs pushed to the right edge. `draw` plans the view tabs before it draws
// the document tabs, because these share the width the plan leaves over. Custom areas go through
// `clickable`, which places them and reads the input, and mostly through `record`, which registers
// them. User requests are gathered in `Actions` for the caller to carry out; the remembered menu
// width is the one figure stored here between frames.
std::vector<std::string> split_words(const std::string& label) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (true) {
        const std::size_t space = label.find(' ', start);
        words.push_back(label.substr(start, space == std::string::npos ? std::string::npos : space - start));
        if (space == std::string::npos) break;
        start = space + 1;
    }
    return words;
}

// An empty text is blank too, since no other character is found in it.
bool is_blank(std::string_view text) {
    return text.find_first_not_of(" \t\n\r\f\v") == std::string_view::npos;
}

// Counts the bytes that are not UTF-8 continuation bytes (binary 10xxxxxx), so "é…" counts 2
// although it takes 5 bytes. The text must be valid UTF-8 for this to equal its characters.
std::size_t scalar_count(std::string_view text) {
    std::size_t n = 0;
    for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

// Pops continuation bytes until the lead byte has gone too: "é" loses both its bytes in one call,
// so a cut never leaves half a character. Empty text stays empty.
void drop_last_scalar(std::string& text) {
    while (!text.empty()) {
        const bool continuation = (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80;
        text.pop_back();
        if (!continuation) break;
    }
}

// Rounds to a 32nd of a point: 15.6 becomes 499/32 = 15.59375.
float round32(float v) { return std::round(v * 32.f) / 32.f; }

// The cursor must stay on the bar's row, so `SameLine` is called even when the width is zero or
// negative and no spacer is placed.
void space(float width) {
    if (width > 0.f) ImGui::Dummy(ImVec2(round32(width), 0.f));
    ImGui::SameLine(0.f, 0.f);
}

}  // namespace

std::vector<std::string> disambiguated_labels(const std::vector<NamedDocument>& documents) {
    std::vector<std::string> labels;
    labels.reserve(documents.size());
    for (std::size_t i = 0; i < documents.size(); ++i) {
        const NamedDocument& d = documents[i];
        // A qualifier is added only where it tells two documents apart: "Foo" with "Bold" and
        // "Foo" with "Italic" become "Foo Bold" and "Foo Italic", while two that agree in both
        // stay "Foo". A missing qualifier differs from a present one, but the document without it
        // keeps its bare name.
        bool qualify = false;
        if (d.qualifier && !is_blank(*d.qualifier)) {
            for (std::size_t j = 0; j < documents.size() && !qualify; ++j) {
                if (j != i && documents[j].name == d.name && documents[j].qualifier != d.qualifier) qualify = true;
            }
        }
        labels.push_back(qualify ? d.name + " " + *d.qualifier : d.name);
    }
    return labels;
}

std::string short_tab_label(const std::string& label, const std::vector<std::string>& labels) {
    // Drops the leading words a label shares with every other label that starts with the same
    // word: beside "Foo Sans Italic", "Foo Sans Bold" becomes "Bold". With no such neighbour the
    // label is returned whole.
    const std::vector<std::string> words = split_words(label);
    std::vector<std::vector<std::string>> others;
    for (const std::string& other : labels) {
        if (other == label) continue;
        std::vector<std::string> w = split_words(other);
        if (w.front() == words.front()) others.push_back(std::move(w));
    }
    if (others.empty()) return label;
    std::size_t smallest = words.size();
    for (const auto& w : others) {
        // A neighbour made of the shared word alone leaves nothing to compare after it, so the
        // label stays whole.
        if (w.size() < 2) return label;
        smallest = std::min(smallest, w.size());
    }
    if (smallest == 1) return label;
    std::size_t k = 0;
    // Stopping one short of the smallest word count keeps at least one word of the label: "Foo
    // Sans" beside "Foo Sans Bold" becomes "Sans", not an empty text.
    while (k < smallest - 1) {
        const bool shared = std::all_of(others.begin(), others.end(), [&](const auto& w) { return w[k] == words[k]; });
        if (!shared) break;
        ++k;
    }
    std::string out;
    for (std::size_t i = k; i < words.size(); ++i) {
        if (i > k) out += ' ';
        out += words[i];
    }
    return out;
}

Plan plan_view_tabs(const std::vector<float>& label_widths, float p0, float ellipsis, float available,
                    std::size_t documents) {
    Plan plan;
    const std::size_t n = label_widths.size();
    const auto d = static_cast<float>(documents);
    // The room to leave for the rest: 60 points for each document tab (at least one), 30 for the
    // plus button, 16 spare and the 2-point gaps. Two documents need 120 + 30 + 16 + 8 = 174.
    const float dmin = std::max(d, 1.f) * 60.f + 30.f + 16.f + 2.f * (d + 2.f);
    // Reads `plan.padding` by reference at the time of the call, so measuring again after the
    // padding changes gives the compact width.
    auto width_of = [&](std::size_t i) { return label_widths[i] + 2.f * plan.padding; };
    auto measure_all = [&] {
        float w = 0.f;
        for (std::size_t i = 0; i < n; ++i) w += width_of(i);
        return w + 2.f * (static_cast<float>(n) - 1.f) + 10.f;
    };
    plan.padding = p0;
    plan.visible = n;
    plan.needed = measure_all();
    // First resort: all tabs stay visible but their side padding shrinks to 3. Tabs are hidden
    // only if that is not enough.
    if (dmin > available - plan.needed) {
        plan.compact = true;
        plan.padding = 3.f;
        plan.needed = measure_all();
    }
    if (n >= 4) {
        const float m = ellipsis + 2.f * p0 + 8.f;
        // Hides tabs from the right, never below three, so `needed` may still be too wide at the
        // end. Five 40-wide labels with `p0` 8, `ellipsis` 10, one document and 350 available: 298
        // full and 248 compact both leave less than the 112 wanted; hiding one gives 184 + 8 + 34
        // + 10 = 236, which leaves 114.
        while (dmin > available - plan.needed && plan.visible > 3) {
            --plan.visible;
            // Inserted at the front, so the indices stay in ascending order for the menu and the
            // tooltip.
            plan.hidden.insert(plan.hidden.begin(), plan.visible);
            float w = 0.f;
            for (std::size_t i = 0; i < plan.visible; ++i) w += width_of(i);
            plan.needed = w + 2.f * static_cast<float>(plan.visible) + m + 10.f;
        }
    }
    return plan;
}

namespace {

// A custom-drawn clickable area of the bar, registered for automation and the survey.
struct Hit {
    ImGuiID id = 0;
    ImRect bb;
    // False when the area is clipped away: callers then skip painting but still record it.
    bool visible = false;
    bool hovered = false;
    bool held = false;
    bool clicked = false;
    bool focused = false;
};

Hit clickable(ImGuiID id, ImVec2 size) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    Hit h;
    h.id = id;
    const ImVec2 pos = window->DC.CursorPos;
    h.bb = ImRect(pos, ImVec2(pos.x + size.x, pos.y + size.y));
    // The toolkit wants this order: `ItemSize` moves the layout cursor, `ItemAdd` registers the id
    // and tests clipping, `ButtonBehavior` reads the mouse and keys. Callers must follow up with
    // `SameLine` or set the cursor, as it has moved to the next row.
    ImGui::ItemSize(h.bb);
    h.visible = ImGui::ItemAdd(h.bb, id);
    h.clicked = ImGui::ButtonBehavior(h.bb, id, &h.hovered, &h.held, ImGuiButtonFlags_MouseButtonLeft);
    // Focus counts only while the keyboard highlight is on show, so an area last clicked with the
    // mouse does not look focused.
    h.focused = GImGui->NavId == id && !GImGui->NavDisableHighlight;
    if (h.focused) ImGui::ScrollToRect(window, h.bb);
    return h;
}

void record(const Hit& h, common::Role role, std::string_view label, std::optional<bool> selected) {
    common::Element e;
    e.id = h.id;
    e.role = role;
    e.label = std::string(label);
    e.min = h.bb.Min;
    e.max = h.bb.Max;
    e.click = true;
    e.focus = true;
    e.visible = h.visible;
    e.selected = selected;
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    // Tells an area inside a popup from one in the bar by the flags of the current window, so this
    // must run while that window is still open.
    const bool popup = (window->Flags & (ImGuiWindowFlags_Popup | ImGuiWindowFlags_Modal)) != 0;
    e.layer = popup ? common::Layer::Foreground : common::Layer::Middle;
    if (window->Name != nullptr) e.window = window->Name;
    common::registry().record(std::move(e));
}

void tooltip(const Hit& h, std::string_view text) {
    if (!h.hovered && !h.focused) return;
    // A tooltip follows the mouse by default; for an area reached by keyboard it is pinned 4
    // points below instead.
    if (!h.hovered) ImGui::SetNextWindowPos(ImVec2(h.bb.Min.x, h.bb.Max.y + 4.f));
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::EndTooltip();
}

ImVec2 text_size(ImFont* font, float size, std::string_view text) {
    // Passing the end pointer lets a view without a terminating zero be measured; FLT_MAX and 0
    // switch off clipping and wrapping.
    return font->CalcTextSizeA(size, FLT_MAX, 0.f, text.data(), text.data() + text.size());
}

// The wordmark, about 100 points wide from the area's left edge, its baseline 7.5 points
// below the bar's middle: the second letter in the accent.
void logo(const Palette& p, const std::vector<draw::LogoLetter>* letters) {
    // The area is taken even when the letters are missing, so the rest of the bar does not shift.
    const Hit h = clickable(ImGui::GetID("logo"), ImVec2(110.027176f, 50.f));
    if (!h.visible || letters == nullptr) return;
    draw::place_wordmark(ImGui::GetWindowDrawList(), *letters, h.bb.Min.x, h.bb.GetCenter().y + 7.5f,
                         0.11645962f, p.u32(theme::StrongText), p.u32(theme::Accent));
}

std::string close_tooltip(bool english, std::string_view label) {
    return lang::tr(english, fmt::format("Fermer la fonte «\u00a0{}\u00a0»", label),
                    fmt::format("Close the font “{}”", label));
}

// Fits a tab text into `budget`: shortened by words, then cut letter by letter.
std::string fit_tab_text(ImFont* font, const std::string& label, const std::vector<std::string>& labels,
                         std::string_view marker, float budget) {
    // The 44 points are 14 before the text and 30 after it, where the 24-point close button sits
    // with 4 beyond it. `document_tab_strip` adds the same 44, and the two must agree.
    auto width = [&](const std::string& t) { return text_size(font, 12.5f, t).x + 44.f; };
    std::string t = label + std::string(marker);
    if (width(t) <= budget) return t;
    std::string shorter = short_tab_label(label, labels);
    t = shorter + std::string(marker);
    // Stops at one remaining character, so a very small budget can still be exceeded; the marker
    // is never cut. "Sans" goes through "San…" and "Sa…" to "S…".
    while (scalar_count(shorter) >= 2 && width(t) > budget) {
        drop_last_scalar(shorter);
        std::string cut = shorter;
        while (!cut.empty() && cut.back() == ' ') cut.pop_back();
        t = cut + "…" + std::string(marker);
    }
    return t;
}

void document_tab_strip(bool english, const Tabs& bar, const Palette& p, float budget, Actions& actions) {
    const std::vector<DocumentTab>& tabs = bar.documents;
    std::vector<std::string> labels;
    for (const auto& t : tabs) labels.push_back(t.label);
    ImFont* font = theme::font(theme::Family::Proportional, 12.5f);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Document tabs are listed in the order of `documents`.
    const std::size_t active_index = bar.active_document;
    // `budget` is an upper aim for one tab, not its width: a short label makes a narrower tab. The
    // index reported in `actions` is the position in `bar.documents`.
    for (std::size_t k = 0; k < tabs.size(); ++k) {
        const bool active = k == active_index;
        const std::string marker = tabs[k].modified ? " •" : "";
        const std::string shown = fit_tab_text(font, tabs[k].label, labels, marker, budget);
        const float w = text_size(font, 12.5f, shown).x + 44.f;
        // Scopes the ids by position, so the repeated "doc-tab" and "doc-close" names, and
        // documents with equal labels, stay apart.
        ImGui::PushID(static_cast<int>(k));
        const Hit tab = clickable(ImGui::GetID("doc-tab"), ImVec2(w, 50.f));
        ImGui::SameLine(0.f, 0.f);
        if (tab.visible) {
            if (active) {
                dl->AddRectFilled(tab.bb.Min, tab.bb.Max, p.u32(theme::TabStrip));
                dl->AddRectFilled(ImVec2(tab.bb.Min.x, tab.bb.Min.y + 1.f), ImVec2(tab.bb.Max.x, tab.bb.Min.y + 3.f),
                                  p.u32(theme::Accent));
            } else if (tab.hovered) {
                dl->AddRectFilled(tab.bb.Min, tab.bb.Max, p.u32(theme::Hover));
            }
            // The first tab alone draws a left edge; each tab draws its right one, so neighbours
            // share a single line.
            if (k == 0) {
                dl->AddLine(ImVec2(tab.bb.Min.x + 0.5f, tab.bb.Min.y), ImVec2(tab.bb.Min.x + 0.5f, tab.bb.Max.y),
                            p.u32(theme::Border));
            }
            dl->AddLine(ImVec2(tab.bb.Max.x - 0.5f, tab.bb.Min.y), ImVec2(tab.bb.Max.x - 0.5f, tab.bb.Max.y),
                        p.u32(theme::Border));
            const ImU32 colour = active ? p.u32(theme::StrongText)
                                        : tab.hovered ? p.u32(theme::Text) : p.u32(theme::SecondaryText);
            const float text_h = text_size(font, 12.5f, shown).y;
            dl->AddText(font, 12.5f, ImVec2(tab.bb.Min.x + 14.f, tab.bb.GetCenter().y - text_h / 2.f), colour,
                        shown.c_str());
        }
        const std::string tab_tip =
            tabs[k].label + (tabs[k].modified ? lang::tr(english, " (modifiée)", " (modified)") : "");
        record(tab, common::Role::Tab, tabs[k].label, active);
        // The close button sits over the tab's right end and takes the click before it.
        const ImVec2 after = ImGui::GetCursorScreenPos();
        // The cursor was saved above because the close button is placed by hand; without restoring
        // it afterwards, the next tab would start from the button instead of the tab's right edge.
        const ImVec2 centre(tab.bb.Max.x - 16.f, tab.bb.GetCenter().y);
        ImGui::SetCursorScreenPos(ImVec2(centre.x - 12.f, centre.y - 12.f));
        // Applies to the last item submitted, so it must stand after the tab and before the close
        // button. Without it the tab would keep the hover and the click.
        ImGui::SetItemAllowOverlap();
        const Hit close = clickable(ImGui::GetID("doc-close"), ImVec2(24.f, 24.f));
        if (close.visible) {
            const bool lit = close.hovered || close.focused;
            ui::icons::paint_icon(dl, ImVec2(centre.x - 6.f, centre.y - 6.f), ImVec2(centre.x + 6.f, centre.y + 6.f),
                                  ui::icons::Icon::Close, p.u32(lit ? theme::StrongText : theme::SecondaryText));
        }
        const std::string close_tip = close_tooltip(english, tabs[k].label);
        record(close, common::Role::IconButton, close_tip, std::nullopt);
        tooltip(close, close_tip);
        if (!close.hovered) tooltip(tab, tab_tip);
        ImGui::SetCursorScreenPos(after);
        // Close is looked at first, so one click cannot both close a tab and switch to it. A click
        // on the active tab asks for nothing.
        if (close.clicked) {
            actions.close = k;
        } else if (tab.clicked && !active) {
            actions.switch_to = k;
        }
        ImGui::PopID();
    }
}

void plus_button(const Context& context, const Palette& p, Actions& actions) {
    const Hit plus = clickable(ImGui::GetID("plus"), ImVec2(30.f, 50.f));
    ImGui::SameLine(0.f, 0.f);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (plus.visible) {
        if (plus.hovered) dl->AddRectFilled(plus.bb.Min, plus.bb.Max, p.u32(theme::Hover));
        dl->AddLine(ImVec2(plus.bb.Max.x - 0.5f, plus.bb.Min.y), ImVec2(plus.bb.Max.x - 0.5f, plus.bb.Max.y),
                    p.u32(theme::Border));
        const ImVec2 c = plus.bb.GetCenter();
        ui::icons::paint_icon(dl, ImVec2(c.x - 6.f, c.y - 6.f), ImVec2(c.x + 6.f, c.y + 6.f), ui::icons::Icon::Plus,
                              p.u32(plus.hovered || plus.focused ? theme::StrongText : theme::Text));
    }
    const std::string_view tip = lang::tr(context.english, "Ouvrir une autre fonte", "Open another font");
    record(plus, common::Role::IconButton, tip, std::nullopt);
    tooltip(plus, tip);
    if (plus.clicked) {
        if (ImGui::IsPopupOpen("new-or-open")) {
            ImGui::CloseCurrentPopup();
        } else {
            ImGui::OpenPopup("new-or-open");
        }
    }
    // Position and size limits apply to the next window begun, so they must come right before
    // `BeginPopup`. The popup hangs from the button's lower left corner.
    ImGui::SetNextWindowPos(ImVec2(plus.bb.Min.x, plus.bb.Max.y));
    ImGui::SetNextWindowSizeConstraints(ImVec2(220.f, 0.f), ImVec2(FLT_MAX, FLT_MAX));
    if (ImGui::BeginPopup("new-or-open")) {
        // `open_font_popup` writes a path only when a recent file is chosen, so an empty string
        // means that none was.
        std::string path;
        open_font_popup(context.english, actions.new_font, actions.open, *context.settings, path);
        if (!path.empty()) actions.recent = std::move(path);
        if (actions.new_font || actions.open || actions.recent) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
}

// A view tab: its label in the button font, selected on the hover fill.
bool view_button(const Palette& p, std::string_view label, bool selected, float padding, float min_width) {
    ImFont* font = theme::font(theme::TextStyle::Button);
    const float size = theme::size_of(theme::TextStyle::Button);
    const ImVec2 ts = text_size(font, size, label);
    const float w = std::max(min_width, ts.x + 2.f * padding);
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // Centre the 24-high tab in the bar's row.
    const float top = window->DC.CursorPos.y;
    // (50 - 24) / 2 = 13 points down from the row's top.
    ImGui::SetCursorScreenPos(ImVec2(window->DC.CursorPos.x, top + 13.f));
    // The id comes from the label, so two views in the bar must not have the same label.
    const std::string key = fmt::format("view-tab#{}", label);
    const Hit h = clickable(ImGui::GetID(key.c_str()), ImVec2(w, 24.f));
    // The 2-point gap is the one `plan_view_tabs` counts between tabs. `SameLine` returns to the
    // tab's own height, so the cursor is then put back to the row's top; otherwise each tab would
    // sit 13 points lower than the last.
    ImGui::SameLine(0.f, 2.f);
    ImGui::SetCursorScreenPos(ImVec2(window->DC.CursorPos.x, top));
    if (h.visible) {
        ImDrawList* dl = window->DrawList;
        if (selected || h.hovered || h.held) dl->AddRectFilled(h.bb.Min, h.bb.Max, p.u32(theme::Hover), theme::corner_radius);
        dl->AddText(font, size, ImVec2(h.bb.Min.x + (w - ts.x) / 2.f, h.bb.GetCenter().y - ts.y / 2.f),
                    p.u32(selected ? theme::StrongText : theme::Text), label.data(), label.data() + label.size());
        if (h.focused) ImGui::RenderNavHighlight(h.bb, h.id);
    }
    record(h, common::Role::Tab, label, selected);
    return h.clicked;
}

// The menu bar in a row of its own, as wide as it was last frame: the toolkit's menu-bar
// container, vertically centred in the bar, without a background of its own.
void menu_strip(const Context& context) {
    // The width is known only after the menus are drawn, so it is kept in the window's storage and
    // used one frame later; -1 stands for nothing remembered yet.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID key = ImGui::GetID("menus-w");
    const float remembered = storage->GetFloat(key, -1.f);
    // Before any width is remembered, the titles' own widths: the first frame then lays the
    // tabs out where the next ones will, and a click aimed from it lands.
    float w = remembered;
    if (w <= 0.f) {
        w = 0.f;
        if (context.menu_titles) {
            for (const std::string& title : context.menu_titles()) w += ImGui::CalcTextSize(title.c_str()).x + 16.f;
        }
        // The last resort, when no titles are supplied or they measure nothing.
        if (w <= 0.f) w = 330.f;
    }
    const float bar_h = ImGui::GetFrameHeight();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Rounded down to a whole point: a 23-point menu bar starts floor(13.5) = 13 points below the
    // row's top.
    ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + std::floor((50.f - bar_h) / 2.f)));
    ImGui::PushStyleColor(ImGuiCol_MenuBarBg, ImVec4(0.f, 0.f, 0.f, 0.f));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0.f, 0.f, 0.f, 0.f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.f, 0.f));
    float used = w;
    const bool shown = ImGui::BeginChild("##menu-strip", ImVec2(w, bar_h), false,
                                         ImGuiWindowFlags_MenuBar | ImGuiWindowFlags_NoScrollbar |
                                             ImGuiWindowFlags_NoScrollWithMouse);
    // The child reads the zero padding when it begins, so the override ends here and does not
    // reach the menus' popups.
    ImGui::PopStyleVar();
    if (shown) {
        // The menus' popups take the usual spacing and padding.
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.f, 6.f));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8.f, 8.f));
        if (ImGui::BeginMenuBar()) {
            const float start = ImGui::GetCursorScreenPos().x;
            if (context.menu_bar) context.menu_bar();
            used = ImGui::GetCursorScreenPos().x - start;
            ImGui::EndMenuBar();
        }
        ImGui::PopStyleVar(2);
    }
    ImGui::EndChild();
    ImGui::PopStyleColor(2);
    // Differences up to half a point are ignored, so the layout does not jitter. At least 1 is
    // stored, because zero would be taken above for no width at all.
    if (remembered < 0.f || std::abs(used - remembered) > 0.5f) storage->SetFloat(key, std::max(used, 1.f));
    ImGui::SameLine(0.f, 0.f);
    // Leaves the cursor at the right edge of the width used this frame, on the row's original
    // height, whatever the child did to it.
    ImGui::SetCursorScreenPos(ImVec2(at.x + w, at.y));
}

}  // namespace

std::string recent_label(std::string_view path) {
    const std::filesystem::path file(path);
    const std::filesystem::path last = file.filename();
    // A root, or a last component that only names the current or the parent folder, says
    // nothing on its own: the whole path is shown.
    if (last.empty() || last == "." || last == "..") return settings::lossy_utf8(std::string(path));
    return settings::lossy_utf8(last.string());
}

void open_font_popup(bool english, bool& new_font, bool& open, const settings::Settings& settings, std::string& path) {
    // The results are set but never cleared here, so the caller must start with both flags false
    // and `path` empty.
    ImGui::PushItemWidth(220.f);
    auto entry = [&](std::string_view label, std::string_view shortcut) {
        const std::string text = fmt::format("{}##menu", label);
        const bool chosen = ImGui::Selectable(text.c_str(), false, 0, ImVec2(220.f, 0.f));
        common::record_last_item(common::Role::Button, label, true, false, true);
        ImGui::SameLine(150.f);
        const std::string keys = common::mac_shortcut(shortcut);
        ImGui::TextDisabled("%s", keys.c_str());
        return chosen;
    };
    if (entry(lang::tr(english, "Nouvelle fonte", "New font"), "Ctrl+N")) new_font = true;
    if (entry(lang::tr(english, "Ouvrir…", "Open…"), "Ctrl+O")) open = true;
    const auto& list = settings.recent;
    if (!list.empty()) {
        ImGui::Dummy(ImVec2(0.f, 3.f));
        ImGui::Separator();
        ImGui::Dummy(ImVec2(0.f, 3.f));
        for (std::size_t i = 0; i < list.size() && i < 6; ++i) {
            const std::string& full = list[i];
            const std::string name = recent_label(full);
            // Two files with the same name in different folders need different ids, which the
            // position supplies.
            ImGui::PushID(static_cast<int>(i));
            const bool chosen = ImGui::Selectable(name.c_str(), false, 0, ImVec2(220.f, 0.f));
            common::record_last_item(common::Role::Button, name, true, false, true);
            if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", settings::lossy_utf8(full).c_str());
            ImGui::PopID();
            // The stored path is returned, not the text made for display, so a name that is not
            // valid UTF-8 still leads to its file.
            if (chosen) path = full;
        }
    }
    ImGui::PopItemWidth();
}

void more_views_menu(const std::vector<MoreViewsEntry>& entries, std::optional<std::size_t> current,
                     std::optional<std::size_t>& chosen) {
    for (const MoreViewsEntry& entry : entries) {
        // `entry.tab` is the view's index in the full list, not its place in this menu. `chosen`
        // is left alone when nothing is clicked.
        if (common::selectable_button(current == entry.tab, entry.label).clicked) {
            chosen = entry.tab;
            ImGui::CloseCurrentPopup();
        }
    }
}

Actions draw(const Context& context) {
    const Palette& p = *context.palette;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(2.f, 0.f));
    const float gap = ImGui::GetContentRegionAvail().x < 1250.f ? 12.f : 26.f;
    Actions actions;

    // The window manager draws the title bar and its buttons on Linux, so the bar starts
    // with one gap rather than the room a hidden title bar's buttons would need.
    space(gap);
    logo(p, context.wordmark);
    ImGui::SameLine(0.f, 0.f);
    space(0.6f * gap);
    {
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const ImVec2 at = ImGui::GetCursorScreenPos();
        // Measured from the window's top, not the cursor: 14 to 36 centres the 22-point line in
        // the 50-point bar.
        const float top = ImGui::GetWindowPos().y;
        dl->AddLine(ImVec2(std::floor(at.x) + 0.5f, top + 14.f), ImVec2(std::floor(at.x) + 0.5f, top + 36.f),
                    p.u32(theme::StrongLine));
    }
    space(gap);
    menu_strip(context);
    space(gap);

    // View-tab measurement, compact mode and overflow.
    const Tabs bar = context.tabs();
    const std::vector<std::string>& tabs = bar.views;
    ImFont* button_font = theme::font(theme::TextStyle::Button);
    const float button_size = theme::size_of(theme::TextStyle::Button);
    const float p0 = ImGui::GetStyle().FramePadding.x;
    std::vector<float> label_widths;
    for (const std::string& label : tabs) label_widths.push_back(text_size(button_font, button_size, label).x);
    const float ellipsis = text_size(button_font, button_size, "…").x;
    const std::size_t d = bar.documents.size();
    const float available = ImGui::GetContentRegionAvail().x;
    const Plan plan = plan_view_tabs(label_widths, p0, ellipsis, available, d);

    // Shares what the plan leaves over among the documents, with the same allowances as
    // `plan_view_tabs`: 350 available, 236 needed and one document give 350 - 236 - 30 - 16 - 6 =
    // 62. It never goes below 0, and the divisor is at least 1 when no document is open.
    const float budget = std::max(available - plan.needed - 30.f - 16.f - 2.f * (static_cast<float>(d) + 2.f), 0.f) /
                         std::max(static_cast<float>(d), 1.f);
    if (d > 0) document_tab_strip(context.english, bar, p, budget, actions);
    plus_button(context, p, actions);

    // Fills the gap up to the planned width plus 2 points, which pushes the view tabs to the
    // right; when there is no room left they follow on directly.
    space(std::max(ImGui::GetContentRegionAvail().x - plan.needed - 2.f, 0.f));
    for (std::size_t i = 0; i < plan.visible; ++i) {
        if (view_button(p, tabs[i], bar.current_view == i, plan.padding, 0.f)) actions.view = i;
    }
    if (!plan.hidden.empty()) {
        bool hidden_current = false;
        std::string names;
        for (std::size_t i : plan.hidden) {
            // The "…" button is drawn as selected when the current view is among the hidden ones,
            // so the bar still shows where the user is.
            hidden_current = hidden_current || bar.current_view == i;
            if (!names.empty()) names += ", ";
            names += tabs[i];
        }
        // Must match the width `plan_view_tabs` reserves for this button, which uses the normal
        // padding even when the tabs are compact.
        const float m = ellipsis + 2.f * p0 + 8.f;
        const ImVec2 at = ImGui::GetCursorScreenPos();
        if (view_button(p, "…", hidden_current, p0, m - 8.f)) {
            ImGui::OpenPopup("more-views");
        }
        if (ImGui::IsItemHovered()) {
            const std::string tip =
                fmt::format("{} {}", lang::tr(context.english, "Autres vues\u00a0:", "More views:"), names);
            ImGui::SetTooltip("%s", tip.c_str());
        }
        // `at` was taken before the button moved the cursor. The button ends 13 + 24 = 37 points
        // below it, so the popup opens 3 points lower.
        ImGui::SetNextWindowPos(ImVec2(at.x, at.y + 40.f));
        if (ImGui::BeginPopup("more-views")) {
            std::vector<MoreViewsEntry> entries;
            for (std::size_t i : plan.hidden) entries.push_back({i, tabs[i]});
            std::optional<std::size_t> chosen;
            more_views_menu(entries, bar.current_view, chosen);
            // Choosing the view already shown closes the menu without asking for a change.
            if (chosen && chosen != bar.current_view) actions.view = chosen;
            ImGui::EndPopup();
        }
    }
    ImGui::PopStyleVar();

    return actions;
}

}  // namespace quillery::ui::topbar
