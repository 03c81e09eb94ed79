// The edit view's state: the edit line's small operations, the tool choice and the line's
// layout as cells or as a reading line.
#include <algorithm>
#include <cmath>
#include <map>

#include <unicode/utf8.h>

#include "app/ui/editview/editview.h"
#include "app/ui/editview/shaping.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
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

namespace {

bool arabic_char(char32_t c) {
    return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x0870 && c <= 0x08FF) ||
           (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) || (c >= 0x10EC0 && c <= 0x10EFF) ||
           (c >= 0x1EE00 && c <= 0x1EEFF);
}

}  // namespace

std::vector<std::u32string> line_texts(const EditView& view, const model::Font& font) {
    std::vector<std::u32string> out;
    out.reserve(view.edit_line.size());
    for (const std::string& name : view.edit_line) {
        // What shaping put in the line stands for the letters it was shaped from, before the
        // glyph's own code point: a contextual form may carry its presentation form
        // ("kaf-ar.init" U+FEDB), which joins nothing when the line is shaped again.
        if (auto it = view.glyph_char_lists.find(name); it != view.glyph_char_lists.end()) {
            out.push_back(it->second);
        } else if (auto one = view.glyph_chars.find(name); one != view.glyph_chars.end()) {
            out.emplace_back(1, one->second);
        } else if (auto c = char_for_glyph_name(view, font, name)) {
            out.emplace_back(1, *c);
        } else {
            out.emplace_back();
        }
    }
    return out;
}

void shape_edit_text(EditView& view, const model::Font& font) { shape_edit_text(view, font, nullptr); }

void shape_edit_text(EditView& view, const model::Font& font, const sfnt::Compiled* compiled) {
    const std::vector<std::u32string> texts = line_texts(view, font);
    // The Arabic runs: maximal sequences of entries whose first character is Arabic, as
    // [first, end) entry ranges.
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t e = 0; e < texts.size(); ++e) {
        if (texts[e].empty() || !arabic_char(texts[e].front())) continue;
        if (!runs.empty() && runs.back().second == e) {
            runs.back().second = e + 1;
        } else {
            runs.emplace_back(e, e + 1);
        }
    }
    if (runs.empty() || compiled == nullptr) {
        view.awaiting_shaping = !runs.empty();
        return;
    }
    view.awaiting_shaping = false;

    struct Replacement {
        std::string name;
        std::size_t first = 0, end = 0;
        std::u32string chars;
    };
    std::vector<Replacement> replacements;
    for (const auto& run : runs) {
        const std::size_t first = run.first, end = run.second;
        std::string text;
        std::vector<std::size_t> starts;  // byte offset of each entry of the run
        for (std::size_t e = first; e < end; ++e) {
            starts.push_back(text.size());
            for (char32_t c : texts[e]) {
                char bytes[4];
                std::int32_t n = 0;
                UBool error = false;
                U8_APPEND(reinterpret_cast<std::uint8_t*>(bytes), n, 4, static_cast<UChar32>(c), error);
                if (!error) text.append(bytes, static_cast<std::size_t>(n));
            }
        }
        const sfnt::ShapedLine shaped = compiled->shape_line(text, {}, {}, std::nullopt, bidi::Dir::Rtl);
        // Glyphs by cluster, the clusters in increasing order; the text's end closes the last.
        std::map<std::uint32_t, std::vector<std::uint32_t>> clusters;
        for (const sfnt::ShapedGlyph& g : shaped.glyphs) clusters[g.cluster].push_back(g.glyph);
        auto entry_at = [&](std::size_t offset) -> std::optional<std::size_t> {
            if (offset == text.size()) return end;
            const auto it = std::find(starts.begin(), starts.end(), offset);
            if (it == starts.end()) return std::nullopt;
            return first + static_cast<std::size_t>(it - starts.begin());
        };
        for (auto it = clusters.begin(); it != clusters.end(); ++it) {
            if (it->second.size() != 1) continue;
            const auto next = std::next(it);
            const std::size_t next_offset = next == clusters.end() ? text.size() : next->first;
            const auto a = entry_at(it->first);
            const auto b = entry_at(next_offset);
            if (!a || !b || *a >= *b) continue;
            // The glyph is found in the font by its id, through the build's own glyph order:
            // the binary names its glyphs by their production names.
            const std::string& name = compiled->own_name(it->second.front());
            if (name.empty() || !font.glyph_index(name)) continue;
            Replacement r{name, *a, *b, {}};
            for (std::size_t e = *a; e < *b; ++e) r.chars += texts[e];
            replacements.push_back(std::move(r));
        }
    }
    // The last first, so that the entries of the others keep their positions.
    std::sort(replacements.begin(), replacements.end(),
              [](const Replacement& x, const Replacement& y) { return x.first > y.first; });
    for (const Replacement& r : replacements) {
        if (r.end - r.first == 1 && view.edit_line[r.first] == r.name) continue;
        if (r.chars.size() == 1) {
            view.glyph_chars[r.name] = r.chars.front();
        } else {
            view.glyph_char_lists[r.name] = r.chars;
        }
        const auto at = view.edit_line.begin() + static_cast<std::ptrdiff_t>(r.first);
        view.edit_line.erase(at, view.edit_line.begin() + static_cast<std::ptrdiff_t>(r.end));
        view.edit_line.insert(view.edit_line.begin() + static_cast<std::ptrdiff_t>(r.first), r.name);
        const std::size_t removed = r.end - r.first;
        if (view.cursor > r.first && view.cursor < r.end) {
            view.cursor = r.first + 1;
        } else if (view.cursor >= r.end) {
            view.cursor = view.cursor - removed + 1;
        }
        if (view.current >= r.first && view.current < r.end) {
            view.current = r.first;
        } else if (view.current >= r.end) {
            view.current = view.current - removed + 1;
        }
    }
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

std::vector<LineItem> layout_edit_line(const EditView& view, const model::Font& font, const LineContext& context) {
    struct Placed {
        std::size_t glyph;
        std::size_t entry;
        double advance;
    };
    std::vector<Placed> glyphs;
    for (std::size_t e = 0; e < view.edit_line.size(); ++e) {
        auto g = font.glyph_index(view.edit_line[e]);
        if (!g) continue;
        const auto& layers = font.glyphs[*g].layers;
        auto it = layers.find(context.master_id);
        glyphs.push_back({*g, e, it == layers.end() ? 0.0 : it->second.width});
    }
    std::vector<LineItem> items;
    items.reserve(glyphs.size());
    const Metrics m = master_metrics(font, context.master_id);

    if (view.side_by_side) {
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

    // The reading line: bidirectional classes from each glyph's character.
    std::vector<bidi::Class> classes;
    classes.reserve(glyphs.size());
    for (const Placed& p : glyphs) {
        auto c = char_for_glyph_name(view, font, font.glyphs[p.glyph].name);
        classes.push_back(c ? bidi::class_of(*c) : bidi::Class::ON);
    }
    bool rtl = false;
    if (view.direction == 0) {
        rtl = false;
    } else if (view.direction == 1) {
        rtl = true;
    } else if (context.shared_direction == bidi::Dir::Ltr) {
        rtl = false;
    } else if (context.shared_direction == bidi::Dir::Rtl) {
        rtl = true;
    } else {
        for (bidi::Class c : classes) {
            if (c == bidi::Class::L) break;
            if (c == bidi::Class::R || c == bidi::Class::AL) {
                rtl = true;
                break;
            }
        }
    }
    const std::vector<bidi::Level> levels = bidi::levels(classes, rtl);
    const std::vector<std::size_t> order = bidi::visual_order(levels);
    std::vector<double> origin(glyphs.size(), 0.0);
    double pen = 0.0;
    std::optional<std::size_t> previous;
    for (std::size_t logical : order) {
        if (previous && levels[logical] == levels[*previous]) {
            const std::string& a = font.glyphs[glyphs[*previous].glyph].name;
            const std::string& b = font.glyphs[glyphs[logical].glyph].name;
            const double k = levels[logical] % 2 == 0 ? font.kern_value(context.master_id, a, b)
                                                       : font.kern_value(context.master_id, b, a);
            if (std::isfinite(k)) pen += k;
        }
        origin[logical] = pen;
        pen += glyphs[logical].advance;
        previous = logical;
    }
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        LineItem item;
        item.kind = LineItem::Kind::Glyph;
        item.glyph = glyphs[i].glyph;
        item.entry = glyphs[i].entry;
        item.advance = glyphs[i].advance;
        item.x = origin[i];
        item.y = 0.0;
        item.rtl = levels[i] % 2 == 1;
        items.push_back(item);
    }
    return items;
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
