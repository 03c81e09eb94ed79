// The edit view's state: the edit line's small operations, the tool choice and the line's
// layout as cells or as a reading line.
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include <unicode/utf8.h>

#include "app/ui/editview/editview.h"
#include "app/ui/editview/shaping.h"
#include "core/align/align.h"
#include "core/glyphdata/glyphdata.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/tables.h"
#include "core/sfnt/sfnt.h"

namespace quillery::ui::editview {

namespace {

// Columns of the side-by-side layout for n entries.
std::size_t columns(std::size_t n, bool square) {
    if (n > 3 && square) return static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(n))));
    return n;
}

double round_half_away(double v) { return std::round(v); }

}  // namespace

std::string_view tool_name(Tool tool) {
    static constexpr std::string_view names[tool_count] = {
        "Select", "Lasso", "Pen", "Brush", "Knife", "Seam", "Spiro", "Eraser", "ShapeBuilder", "Pencil", "Smooth",
        "Rotate", "Scale", "Rect", "Ellipse", "Polygon", "Liquid", "Text", "Note", "Measure", "Hand", "Zoom",
    };
    const auto i = static_cast<std::size_t>(tool);
    return i < std::size(names) ? names[i] : std::string_view();
}

EditView EditView::for_board() {
    EditView view;
    view.board_mode = true;
    return view;
}

void EditView::clear_selection() {
    selected_nodes.clear();
    selected_anchors.clear();
    selected_components.clear();
    selected_contours.clear();
    selected_guide = GuideRef{};
    selected_note.reset();
    pen_contour.reset();
    pen_out_handle.reset();
    pen_first_in_handle.reset();
    drag = DragKind::None;
}

void EditView::set_current(std::size_t index) {
    if (index == current) return;
    current = index;
    clear_selection();
}

void EditView::step(int dx, int dy) {
    const std::size_t n = edit_line.size();
    if (n == 0 || !side_by_side) return;
    const auto k = static_cast<long long>(columns(n, square_grid));
    const auto c = static_cast<long long>(current);
    const auto nn = static_cast<long long>(n);
    long long next = (dx + c % k + k * (dy + c / k)) % nn;
    if (next < 0) next += nn;
    if (static_cast<std::size_t>(next) != current) {
        current = static_cast<std::size_t>(next);
        clear_selection();
    }
    follow_current = true;
}

void EditView::sync_with_font(const model::Font& font) {
    std::erase_if(edit_line, [&](const std::string& name) { return !font.glyph_index(name); });
    current = edit_line.empty() ? 0 : std::min(current, edit_line.size() - 1);
    cursor = std::min(cursor, edit_line.size());
    clear_selection();
}

void EditView::set_glyphs(std::vector<std::string> names) {
    if (side_by_side && names.size() == 1 && !edit_line.empty()) {
        edit_line[std::min(current, edit_line.size() - 1)] = std::move(names.front());
    } else {
        edit_line = std::move(names);
        text_mode = false;
        side_by_side = false;
        current = 0;
        cursor = 0;
        fit_pending = true;
    }
    clear_selection();
}

std::optional<std::size_t> EditView::current_glyph_index(const model::Font& font) const {
    if (current >= edit_line.size()) return std::nullopt;
    return font.glyph_index(edit_line[current]);
}

bool finish_pen_contour(EditView& view, model::Layer* edited) {
    bool changed = false;
    if (view.pen_contour && edited != nullptr && *view.pen_contour < edited->contours.size()) {
        const auto& nodes = edited->contours[*view.pen_contour].nodes;
        const auto on = std::ranges::count_if(nodes, [](const model::Node& n) { return model::is_on_curve(n.kind); });
        if (on < 2) {
            edited->contours.erase(edited->contours.begin() + static_cast<std::ptrdiff_t>(*view.pen_contour));
            changed = true;
        }
    }
    view.pen_contour.reset();
    view.pen_out_handle.reset();
    view.pen_first_in_handle.reset();
    return changed;
}

bool set_tool(EditView& view, Tool tool, model::Layer* edited) {
    const bool changed = finish_pen_contour(view, edited);
    view.tool = tool;
    if (tool == Tool::Text) {
        view.cursor = std::min(view.edit_line.size(), view.current + 1);
        view.selected_nodes.clear();
        view.selected_anchors.clear();
        view.selected_components.clear();
    }
    return changed;
}

// ---- Characters and text ----

namespace {

std::optional<char32_t> valid_char(std::uint32_t v) {
    if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return std::nullopt;
    return static_cast<char32_t>(v);
}

}  // namespace

std::optional<char32_t> char_for_glyph_name(const EditView& view, const model::Font& font, std::string_view name) {
    if (const model::Glyph* g = font.glyph(name); g != nullptr && !g->unicodes.empty()) {
        if (auto c = valid_char(g->unicodes.front())) return c;
    }
    if (auto it = view.glyph_chars.find(name); it != view.glyph_chars.end()) return it->second;
    if (auto it = view.glyph_char_lists.find(name); it != view.glyph_char_lists.end() && !it->second.empty()) {
        return it->second.front();
    }
    const std::string_view base = name.substr(0, name.find('.'));
    if (base != name) {
        if (const model::Glyph* g = font.glyph(base); g != nullptr && !g->unicodes.empty()) {
            if (auto c = valid_char(g->unicodes.front())) return c;
        }
    }
    // "uniXXXX": the four characters after "uni" in hexadecimal, a leading "+" skipped.
    if (base.size() >= 7 && base.starts_with("uni")) {
        std::string_view digits = base.substr(3, 4);
        if (digits.starts_with('+')) digits.remove_prefix(1);
        if (digits.empty()) return std::nullopt;
        std::uint32_t v = 0;
        for (char c : digits) {
            const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (d < 0) return std::nullopt;
            v = v * 16 + static_cast<std::uint32_t>(d);
        }
        return valid_char(v);
    }
    return std::nullopt;
}

std::vector<std::string> glyph_names_for_text(std::string_view text, const model::Font& font) {
    std::vector<std::string> out;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) continue;
        if (auto g = font.glyph_for_char(static_cast<std::uint32_t>(c))) out.push_back(font.glyphs[*g].name);
    }
    return out;
}

// ---- Layout ----

Metrics master_metrics(const model::Font& font, std::string_view master_id) {
    Metrics m;
    if (const model::Master* master = font.master(master_id)) {
        m.ascender = master->ascender;
        m.descender = master->descender;
        m.x_height = master->x_height;
        m.cap_height = master->cap_height;
        m.italic_angle = master->italic_angle;
    }
    return m;
}

namespace {

// One glyph of the line that the font holds. A mark of a shaped cluster (`cluster` set, not
// its first glyph), or a glyph the compiled font set there with no advance (a reph, a
// below-base form), has no advance and sits on an anchor of the glyphs before it.
struct Placed {
    std::size_t glyph;
    std::size_t entry;
    double advance;
    const ClusterSpan* cluster = nullptr;
    bool on_anchor = false;
};

// The anchors each glyph of the list has in the layer under the master: with those its
// components give it where the font's build gives them so.
std::vector<std::vector<model::Anchor>> anchors_of(const model::Font& font, std::string_view master_id,
                                                   const std::vector<std::size_t>& glyphs) {
    if (font.info.tables->propagate_anchors.value_or(false)) return align::propagated_anchors_of(font, master_id, glyphs);
    std::vector<std::vector<model::Anchor>> out;
    for (std::size_t g : glyphs) {
        const auto& layers = font.glyphs[g].layers;
        const auto it = layers.find(master_id);
        out.push_back(it == layers.end() ? std::vector<model::Anchor>{} : it->second.anchors);
    }
    return out;
}

// Whether `name` is `base` or `base` numbered for one part of a ligature ("top_2").
bool anchor_for(std::string_view name, std::string_view base) {
    if (!name.starts_with(base)) return false;
    if (name.size() == base.size()) return true;
    const std::string_view rest = name.substr(base.size());
    return rest.size() > 1 && rest.front() == '_' &&
           std::all_of(rest.begin() + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The origins of the marks of one shaped cluster (glyphs [first, end) of the placed list, the
// first placed on the line already): each mark joins one of its "_name" anchors to an anchor
// "name" (or "name_k" of a ligature) of a glyph before it in the cluster; of all the ways it can,
// the one nearest to where the compiled font put it, so that it follows this master's anchors.
// A mark that finds none stays where the compiled font put it.
void place_cluster_marks(const model::Font& font, std::string_view master_id, const std::vector<Placed>& glyphs,
                         std::size_t first, std::size_t end, std::vector<Vec2d>& origin) {
    std::vector<std::size_t> indices;
    for (std::size_t i = first; i < end; ++i) indices.push_back(glyphs[i].glyph);
    const std::vector<std::vector<model::Anchor>> anchors = anchors_of(font, master_id, indices);
    const ShapedCluster& cluster = *glyphs[first].cluster->cluster;
    for (std::size_t i = first + 1; i < end; ++i) {
        if (!glyphs[i].on_anchor) continue;
        const std::size_t j = glyphs[i].entry - glyphs[first].entry;
        const Vec2d offset = j < cluster.offsets.size() ? cluster.offsets[j] : Vec2d{};
        const Vec2d target{origin[first].x + offset.x, origin[first].y + offset.y};
        std::optional<Vec2d> best;
        double distance = 0.0;
        for (const model::Anchor& mark : anchors[i - first]) {
            if (mark.name.size() < 2 || mark.name.front() != '_') continue;
            const std::string_view name = std::string_view(mark.name).substr(1);
            for (std::size_t k = first; k < i; ++k) {
                for (const model::Anchor& base : anchors[k - first]) {
                    if (!anchor_for(base.name, name)) continue;
                    const Vec2d at{origin[k].x + base.x - mark.x, origin[k].y + base.y - mark.y};
                    const double d = (at.x - target.x) * (at.x - target.x) + (at.y - target.y) * (at.y - target.y);
                    if (!best || d < distance) best = at, distance = d;
                }
            }
        }
        origin[i] = best.value_or(target);
    }
}

std::vector<LineItem> side_by_side_items(const EditView& view, const model::Font& font, const Metrics& m,
                                         const std::vector<Placed>& glyphs) {
    std::vector<LineItem> items;
    items.reserve(glyphs.size());
    const double f = std::max(m.ascender - m.descender, 10.0);
    const double gap = round_half_away(0.08 * f);
    const double row_pitch = 1.45 * f + gap;
    double widest = 0.6 * std::max<double>(font.info.upm, 16.0);
    for (const Placed& p : glyphs) widest = std::max(widest, p.advance);
    const double w = round_half_away(1.3 * widest);
    const std::size_t k = std::max<std::size_t>(columns(glyphs.size(), view.square_grid), 1);
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const double x = static_cast<double>(i % k) * (w + gap);
        const double u = -static_cast<double>(i / k) * row_pitch;
        LineItem item;
        item.kind = LineItem::Kind::Cell;
        item.x0 = x;
        item.x1 = x + w;
        item.y0 = m.descender + u - 0.2 * f;
        item.y1 = m.ascender + u + 0.25 * f;
        item.glyph = glyphs[i].glyph;
        item.entry = glyphs[i].entry;
        item.advance = glyphs[i].advance;
        item.x = round_half_away(x + (w - glyphs[i].advance) / 2.0);
        item.y = u;
        items.push_back(item);
    }
    return items;
}

// The paragraph's direction: as the view says, else as the preview's, else from the first
// strong class.
bool paragraph_rtl(const EditView& view, const LineContext& context, const std::vector<bidi::Class>& classes) {
    if (view.direction == 0) return false;
    if (view.direction == 1) return true;
    if (context.shared_direction == bidi::Dir::Ltr) return false;
    if (context.shared_direction == bidi::Dir::Rtl) return true;
    for (bidi::Class c : classes) {
        if (c == bidi::Class::L) return false;
        if (c == bidi::Class::R || c == bidi::Class::AL) return true;
    }
    return false;
}

std::vector<LineItem> reading_items(const EditView& view, const model::Font& font, const LineContext& context,
                                    const std::vector<Placed>& glyphs) {
    // The bidirectional classes from each glyph's character; the glyphs of a shaped cluster
    // take the class of its first character.
    std::vector<bidi::Class> classes;
    classes.reserve(glyphs.size());
    for (const Placed& p : glyphs) {
        std::optional<char32_t> c;
        if (p.cluster != nullptr && !p.cluster->cluster->chars.empty()) {
            c = p.cluster->cluster->chars.front();
        } else {
            c = char_for_glyph_name(view, font, font.glyphs[p.glyph].name);
        }
        classes.push_back(c ? bidi::class_of(*c) : bidi::Class::ON);
    }
    const std::vector<bidi::Level> levels = bidi::levels(classes, paragraph_rtl(view, context, classes));
    const std::vector<std::size_t> order = bidi::visual_order(levels);
    std::vector<Vec2d> origin(glyphs.size());
    double pen = 0.0;
    std::optional<std::size_t> previous;
    for (std::size_t logical : order) {
        if (glyphs[logical].on_anchor) continue;
        if (previous && levels[logical] == levels[*previous]) {
            const std::string& a = font.glyphs[glyphs[*previous].glyph].name;
            const std::string& b = font.glyphs[glyphs[logical].glyph].name;
            const double k = levels[logical] % 2 == 0 ? font.kern_value(context.master_id, a, b)
                                                       : font.kern_value(context.master_id, b, a);
            if (std::isfinite(k)) pen += k;
        }
        origin[logical].x = pen;
        pen += glyphs[logical].advance;
        previous = logical;
    }
    for (std::size_t i = 0; i < glyphs.size();) {
        std::size_t j = i + 1;
        if (glyphs[i].cluster != nullptr) {
            while (j < glyphs.size() && glyphs[j].cluster == glyphs[i].cluster) ++j;
            place_cluster_marks(font, context.master_id, glyphs, i, j, origin);
        }
        i = j;
    }
    std::vector<LineItem> items;
    items.reserve(glyphs.size());
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        LineItem item;
        item.kind = LineItem::Kind::Glyph;
        item.glyph = glyphs[i].glyph;
        item.entry = glyphs[i].entry;
        item.advance = glyphs[i].advance;
        item.x = origin[i].x;
        item.y = origin[i].y;
        item.rtl = levels[i] % 2 == 1;
        items.push_back(item);
    }
    return items;
}

}  // namespace

std::vector<LineItem> layout_edit_line(const EditView& view, const model::Font& font, const LineContext& context) {
    // The line's shaped clusters, each whole in the font: the marks after its first glyph are
    // set on their anchors with no advance, as the compiled font sets them.
    std::vector<ClusterSpan> spans;
    if (!view.side_by_side) {
        for (const ClusterSpan& span : cluster_spans(view)) {
            bool whole = true;
            for (std::size_t e = span.first; e < span.end && whole; ++e) whole = font.glyph_index(view.edit_line[e]).has_value();
            if (whole) spans.push_back(span);
        }
    }
    std::vector<Placed> glyphs;
    auto span = spans.begin();
    for (std::size_t e = 0; e < view.edit_line.size(); ++e) {
        auto g = font.glyph_index(view.edit_line[e]);
        if (!g) continue;
        while (span != spans.end() && span->end <= e) ++span;
        const ClusterSpan* in = span != spans.end() && span->first <= e ? &*span : nullptr;
        const auto& layers = font.glyphs[*g].layers;
        auto it = layers.find(context.master_id);
        Placed p{*g, e, it == layers.end() ? 0.0 : it->second.width, in, false};
        const std::size_t k = e - (in != nullptr ? in->first : e);
        const bool attached = in != nullptr && k < in->cluster->attached.size() && in->cluster->attached[k] != 0;
        if (in != nullptr && e > in->first && (attached || glyphdata::is_nonspacing_mark(font.glyphs[*g]))) {
            p.on_anchor = true;
            p.advance = 0.0;
        } else if (in != nullptr && k < in->cluster->advances.size()) {
            // What the font's positioning adds to the glyph's width in the cluster, as the
            // compiled font (built at the default master) sets it.
            const auto standard = layers.find(font.default_master().id);
            if (standard != layers.end()) p.advance += in->cluster->advances[k] - standard->second.width;
        }
        glyphs.push_back(p);
    }
    const Metrics m = master_metrics(font, context.master_id);
    if (view.side_by_side) return side_by_side_items(view, font, m, glyphs);
    return reading_items(view, font, context, glyphs);
}

double caret_x(const std::vector<LineItem>& items, std::size_t caret) {
    if (caret < items.size()) {
        const LineItem& it = items[caret];
        return it.rtl ? it.x + it.advance : it.x;
    }
    if (items.empty()) return 0.0;
    const LineItem& last = items.back();
    return last.rtl ? last.x : last.x + last.advance;
}

// ---- Compare ----

std::vector<std::string> compare_glyph_list(const model::Font& font, std::string_view text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    while (i < text.size()) {
        while (i < text.size() && space(text[i])) ++i;
        std::size_t j = i;
        while (j < text.size() && !space(text[j])) ++j;
        if (j > i) {
            const std::string_view piece = text.substr(i, j - i);
            if (font.glyph_index(piece)) {
                out.emplace_back(piece);
            } else {
                for (std::string& name : glyph_names_for_text(piece, font)) out.push_back(std::move(name));
            }
        }
        i = j;
    }
    return out;
}

void insert_compared(EditView& view, const std::vector<std::string>& names) {
    if (names.empty()) return;
    const std::size_t at = view.edit_line.empty() ? 0 : std::min(view.current + 1, view.edit_line.size());
    view.edit_line.insert(view.edit_line.begin() + static_cast<std::ptrdiff_t>(at), names.begin(), names.end());
    view.selected_nodes.clear();
    view.selected_anchors.clear();
    view.selected_components.clear();
    view.drag = DragKind::None;
    view.side_by_side = true;
    view.fit_pending = true;
}

}  // namespace quillery::ui::editview
