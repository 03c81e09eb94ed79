// The frame's element registry: the toolkit keeps no accessibility tree, so the helpers
// record what a screen reader, the interface-script player and the state dump need.
#include <fmt/format.h>

#include "app/theme/scripts.h"
#include "app/ui/common/internal.h"

namespace quillery::ui::common {

namespace {

// Collects one Element per recorded widget in a single process-wide list that is rebuilt each
// frame. Between begin_frame and end_frame the widgets append through detail::record, or
// record_last_item for the toolkit's own items, and a caller may then fetch an entry with find or
// latest and rename it with announce. end_frame publishes the finished list as the last one. dump
// turns any span of elements into text, one line for each.
Registry the_registry;

Layer layer_of(const ImGuiWindow* window) {
    if (window == nullptr) return Layer::Middle;
    // The root window decides, so a child window inside a popup counts as Foreground like the
    // popup itself. Tooltip is tested first and wins if both kinds of flag are set.
    const ImGuiWindowFlags flags = window->RootWindow != nullptr ? window->RootWindow->Flags : window->Flags;
    if ((flags & ImGuiWindowFlags_Tooltip) != 0) return Layer::Tooltip;
    if ((flags & (ImGuiWindowFlags_Popup | ImGuiWindowFlags_Modal)) != 0) return Layer::Foreground;
    return Layer::Middle;
}

}  // namespace

std::string quoted_text(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20)
                    out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(c));
                else
                    out += c;
        }
    }
    return out + "\"";
}

std::string_view role_name(Role role) {
    switch (role) {
        case Role::Label: return "label";
        case Role::Heading: return "heading";
        case Role::Paragraph: return "paragraph";
        case Role::Button: return "button";
        case Role::Chip: return "chip";
        case Role::Toggle: return "toggle";
        case Role::IconButton: return "icon-button";
        case Role::SectionHeader: return "section-header";
        case Role::TextField: return "text-field";
        case Role::ListRow: return "list-row";
        case Role::Tab: return "tab";
        case Role::TabStrip: return "tab-strip";
        case Role::Divider: return "divider";
        case Role::Canvas: return "canvas";
        case Role::Swatch: return "swatch";
    }
    // Reached only by a value outside the enumeration, which reads as a plain label.
    return "label";
}

std::string_view layer_name(Layer layer) {
    switch (layer) {
        case Layer::Background: return "Background";
        case Layer::Middle: return "Middle";
        case Layer::Foreground: return "Foreground";
        case Layer::Tooltip: return "Tooltip";
    }
    return "Middle";
}

void Registry::begin_frame() { current_.clear(); }

void Registry::end_frame() {
    // The swap hands over the finished frame without copying elements. The clear then drops the
    // older frame, so find and latest return null until something new is recorded.
    last_.swap(current_);
    current_.clear();
}

void Registry::record(Element element) { current_.push_back(std::move(element)); }

Element* Registry::find(ImGuiID id) {
    // 0 means no identifier, and labels and canvases are recorded with it, so a lookup by 0 would
    // return an arbitrary one of them.
    if (id == 0) return nullptr;
    // Searching from the back makes the newest record win when an identifier was recorded twice in
    // the frame. Use the result before recording anything else, since the list is still growing.
    for (auto it = current_.rbegin(); it != current_.rend(); ++it) {
        if (it->id == id) return &*it;
    }
    return nullptr;
}

Element* Registry::latest() { return current_.empty() ? nullptr : &current_.back(); }

Registry& registry() { return the_registry; }

void announce(Element& element, std::string_view name, std::optional<Role> role) {
    theme::note_text(name);
    // Must run before the label is overwritten. A button recorded as "x" and announced as "Close"
    // keeps "x" in `painted`; a second announcement changes the label again but leaves "x", the
    // text really on screen.
    if (element.painted.empty() && element.label != name) element.painted = element.label;
    element.label = std::string(name);
    if (role) element.role = *role;
}

// Writes position and size, not two corners. A current tab 64 by 28 at 10, 20 gives: tab "Files"
// 10 20 64 28 click focus selected. Common states are left out, so only disabled, hidden and
// layers other than Middle are spelled out.
std::string dump(std::span<const Element> elements) {
    std::string out;
    for (const Element& e : elements) {
        out += fmt::format("{} {} {:.0f} {:.0f} {:.0f} {:.0f}", role_name(e.role), quoted_text(e.label), e.min.x, e.min.y,
                           e.max.x - e.min.x, e.max.y - e.min.y);
        if (!e.painted.empty()) out += " shows=" + quoted_text(e.painted);
        if (e.click) out += " click";
        if (e.drag) out += " drag";
        if (e.focus) out += " focus";
        if (!e.enabled) out += " disabled";
        if (!e.visible) out += " hidden";
        // Three cases: an element without a selection state prints nothing, which differs from one
        // that has a state and is unselected.
        if (e.selected) out += *e.selected ? " selected" : " unselected";
        if (e.layer != Layer::Middle) out += fmt::format(" layer={}", layer_name(e.layer));
        if (!e.values.empty()) out += " " + e.values;
        out += '\n';
    }
    return out;
}

// Reads the toolkit's last item, so call it straight after the widget, before another item
// replaces that data. Visibility is worked out here from the overlap with the window's clip
// rectangle.
void record_last_item(Role role, std::string_view label, bool click, bool drag, bool focus) {
    const ImGuiContext& g = *GImGui;
    detail::record(g.LastItemData.ID, role, label, g.LastItemData.Rect, click, drag, focus,
                   g.CurrentWindow != nullptr && g.CurrentWindow->ClipRect.Overlaps(g.LastItemData.Rect));
}

namespace detail {

void record(ImGuiID id, Role role, std::string_view label, const ImRect& bb, bool click, bool drag, bool focus,
            bool visible, std::optional<bool> selected) {
    const ImGuiContext& g = *GImGui;
    const ImGuiWindow* window = g.CurrentWindow;
    // Every text a widget shows passes here: a script the interface fonts have not baked yet
    // is asked for.
    theme::note_text(label);
    Element e;
    e.id = id;
    e.role = role;
    e.label = std::string(label);
    e.min = bb.Min;
    e.max = bb.Max;
    e.click = click;
    e.drag = drag;
    e.focus = focus;
    // Takes the flags in force at the moment of the call, so a disabled widget has to be recorded
    // before its disabled scope ends.
    e.enabled = (g.CurrentItemFlags & ImGuiItemFlags_Disabled) == 0;
    e.visible = visible;
    e.selected = selected;
    e.layer = layer_of(window);
    if (window != nullptr && window->Name != nullptr) e.window = window->Name;
    the_registry.record(std::move(e));
}

}  // namespace detail

}  // namespace quillery::ui::common
