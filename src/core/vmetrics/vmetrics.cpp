// The measure of a family's vertical reach and the recommendation drawn from it.
#include "core/vmetrics/vmetrics.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>
#include <unicode/uchar.h>

#include "core/brush/brush.h"
#include "core/glyphdata/glyphdata.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::vmetrics {

namespace {

constexpr int max_depth = 8;

struct Range {
    std::uint32_t lo, hi;
    Script script;
};

constexpr Range script_ranges[] = {
    {0x0041, 0x024F, Script::Latin},      {0x1E00, 0x1EFF, Script::Latin},      {0x2C60, 0x2C7F, Script::Latin},
    {0xA720, 0xA7FF, Script::Latin},      {0x0370, 0x03FF, Script::Greek},      {0x1F00, 0x1FFF, Script::Greek},
    {0x0400, 0x052F, Script::Cyrillic},   {0x2DE0, 0x2DFF, Script::Cyrillic},   {0xA640, 0xA69F, Script::Cyrillic},
    {0x0530, 0x058F, Script::Armenian},   {0x0590, 0x05FF, Script::Hebrew},     {0x0600, 0x06FF, Script::Arabic},
    {0x0750, 0x077F, Script::Arabic},     {0x08A0, 0x08FF, Script::Arabic},     {0xFB50, 0xFDFF, Script::Arabic},
    {0xFE70, 0xFEFF, Script::Arabic},     {0x0900, 0x097F, Script::Devanagari}, {0x0980, 0x09FF, Script::Bengali},
    {0x0E00, 0x0E7F, Script::Thai},       {0x10A0, 0x10FF, Script::Georgian},   {0x1100, 0x11FF, Script::Hangul},
    {0x3130, 0x318F, Script::Hangul},     {0xAC00, 0xD7AF, Script::Hangul},     {0x3040, 0x30FF, Script::Kana},
    {0x3400, 0x4DBF, Script::Han},        {0x4E00, 0x9FFF, Script::Han},
};

bool is_scalar(std::uint32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

bool is_combining(std::uint32_t c) {
    const auto t = u_charType(static_cast<UChar32>(c));
    return t == U_NON_SPACING_MARK || t == U_COMBINING_SPACING_MARK || t == U_ENCLOSING_MARK;
}

glyphdata::Category char_category(std::uint32_t c) {
    return glyphdata::category(model::Glyph::make(std::string(), c));
}

bool is_letter(glyphdata::Category c) {
    return c == glyphdata::Category::Uppercase || c == glyphdata::Category::Lowercase;
}

geom::Rect transformed(const geom::Rect& r, const geom::Affine& t) {
    geom::Rect out;
    for (geom::Point p : {geom::Point{r.x0, r.y0}, geom::Point{r.x1, r.y0}, geom::Point{r.x0, r.y1}, geom::Point{r.x1, r.y1}})
        out = out.union_point(t.apply(p));
    return out;
}

double widest_brush(const model::Layer& layer) {
    double widest = layer.ink ? layer.ink->max : 0.0;
    for (const model::Contour& c : layer.contours)
        if (c.ink) widest = std::max(widest, c.ink->max);
    return widest;
}

// The top (or, with `up` false, the bottom) of the master: candidates ranked by their cheap
// box, walked until no later one can beat the best.
using ExactBoxes = std::unordered_map<std::size_t, std::optional<geom::Rect>>;

void walk_extreme(std::vector<std::pair<std::size_t, geom::Rect>> candidates, const model::Font& font,
                  std::string_view master_id, ExactBoxes& exact, bool up, std::string& glyph, double& value) {
    std::stable_sort(candidates.begin(), candidates.end(), [up](const auto& a, const auto& b) {
        return up ? std::strong_order(b.second.y1, a.second.y1) < 0 : std::strong_order(a.second.y0, b.second.y0) < 0;
    });
    std::optional<double> best;
    for (const auto& [index, box] : candidates) {
        const double edge = std::round(up ? box.y1 : box.y0);
        if (best && (up ? *best >= edge : edge >= *best)) break;
        auto cached = exact.find(index);
        if (cached == exact.end()) {
            const model::Glyph& g = font.glyphs[index];
            cached = exact.emplace(index, inked_bounds(font, g.layers.find(std::string(master_id))->second, master_id)).first;
        }
        if (!cached->second) continue;
        const double measured = std::round(up ? cached->second->y1 : cached->second->y0);
        if (!best || (up ? measured > *best : measured < *best)) {
            best = measured;
            glyph = font.glyphs[index].name;
        }
    }
    value = best.value_or(0.0);
}

}  // namespace

std::optional<Script> script_of(std::uint32_t code) {
    for (const Range& r : script_ranges)
        if (code >= r.lo && code <= r.hi) return r.script;
    return std::nullopt;
}

bool is_base_char(std::uint32_t code) {
    if (!is_scalar(code) || is_combining(code)) return false;
    const auto cat = char_category(code);
    if (static_cast<std::uint8_t>(cat) > 3) return false;
    if (code < 0x80) return true;
    int marks = 0;
    for (std::uint32_t c : glyphdata::canonical_decomposition(code))
        if (is_combining(c)) ++marks;
    return marks <= 1;
}

TextFilter TextFilter::make(const model::Font& font) {
    TextFilter filter;
    for (const model::Glyph& g : font.glyphs) {
        if (g.unicodes.empty()) continue;
        const std::uint32_t c = g.unicodes.front();
        if (!is_base_char(c)) continue;
        auto script = script_of(c);
        if (!script || !is_letter(glyphdata::category(g))) continue;
        ++filter.counts[static_cast<std::uint8_t>(*script)];
    }
    return filter;
}

bool TextFilter::keep_char(std::uint32_t code) const {
    if (!is_base_char(code)) return false;
    auto script = script_of(code);
    if (!script) return true;
    auto it = counts.find(static_cast<std::uint8_t>(*script));
    if (it == counts.end()) return false;
    std::uint32_t largest = 0;
    for (const auto& [s, n] : counts) largest = std::max(largest, n);
    return it->second == largest || it->second >= 10;
}

bool TextFilter::keep(const model::Glyph& glyph) const {
    if (!glyph.export_) return false;
    if (!glyph.unicodes.empty()) return keep_char(glyph.unicodes.front());
    std::string_view stem = glyph.name;
    stem = stem.substr(0, stem.find('.'));
    bool any = false;
    while (!stem.empty()) {
        const std::size_t cut = stem.find('_');
        const std::string_view piece = stem.substr(0, cut);
        stem = cut == std::string_view::npos ? std::string_view() : stem.substr(cut + 1);
        if (piece.empty()) continue;
        auto c = glyphdata::char_for_name(piece);
        if (!c || !keep_char(*c)) return false;
        any = true;
    }
    return any;
}

std::optional<geom::Rect> layer_bounds(const model::Font& font, const model::Layer& layer, std::string_view master_id,
                                       int depth) {
    geom::BezPath path;
    for (const model::Contour& c : layer.contours) c.append_to(path);
    std::optional<geom::Rect> box;
    if (!path.elements.empty()) {
        geom::Rect r = geom::bbox(path);
        if (!r.is_empty()) {
            const double grow = 0.5 * widest_brush(layer);
            if (layer.ink || grow > 0) r = {r.x0 - grow, r.y0 - grow, r.x1 + grow, r.y1 + grow};
            box = r;
        }
    }
    if (depth < max_depth) {
        for (const model::Component& comp : layer.components) {
            const model::Glyph* base = font.glyph(comp.base);
            if (!base) continue;
            auto it = base->layers.find(master_id);
            if (it == base->layers.end()) continue;
            auto inner = layer_bounds(font, it->second, master_id, depth + 1);
            if (!inner) continue;
            const geom::Rect moved = transformed(*inner, comp.xform);
            box = box ? box->union_with(moved) : moved;
        }
    }
    return box;
}

bool has_ink(const model::Font& font, const model::Layer& layer, std::string_view master_id, int depth) {
    if (layer.ink) return true;
    if (depth >= max_depth) return false;
    for (const model::Component& comp : layer.components) {
        const model::Glyph* base = font.glyph(comp.base);
        if (!base) continue;
        auto it = base->layers.find(std::string(master_id));
        if (it != base->layers.end() && has_ink(font, it->second, master_id, depth + 1)) return true;
    }
    return false;
}

void append_outline(const model::Font& font, const model::Layer& layer, std::string_view master_id,
                    const geom::Affine& xform, geom::BezPath& out, int depth) {
    geom::BezPath own;
    if (layer.ink) {
        const model::Layer drawn = brush::ink_for_static_checked(layer).first;
        for (const model::Contour& c : drawn.contours) c.append_to(own);
    } else {
        for (const model::Contour& c : layer.contours) c.append_to(own);
    }
    geom::transform_in_place(own, xform);
    out.append(own);
    if (depth >= max_depth) return;
    for (const model::Component& comp : layer.components) {
        const model::Glyph* base = font.glyph(comp.base);
        if (!base) continue;
        auto it = base->layers.find(std::string(master_id));
        if (it == base->layers.end()) continue;
        append_outline(font, it->second, master_id, xform * comp.xform, out, depth + 1);
    }
}

std::optional<geom::Rect> inked_bounds(const model::Font& font, const model::Layer& layer, std::string_view master_id) {
    if (has_ink(font, layer, master_id)) {
        geom::BezPath path;
        append_outline(font, layer, master_id, geom::Affine::identity(), path);
        if (!path.empty()) {
            const geom::Rect r = geom::bbox(path);
            if (!r.is_empty()) return r;
        }
    }
    return layer_bounds(font, layer, master_id);
}

Extent master_extent(const model::Font& font, std::string_view master_id) {
    const TextFilter filter = TextFilter::make(font);
    std::vector<std::pair<std::size_t, geom::Rect>> candidates;
    for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
        const model::Glyph& g = font.glyphs[i];
        if (!filter.keep(g)) continue;
        auto it = g.layers.find(master_id);
        if (it == g.layers.end()) continue;
        if (auto box = layer_bounds(font, it->second, master_id)) candidates.emplace_back(i, *box);
    }
    Extent extent;
    if (candidates.empty()) return extent;
    ExactBoxes exact;
    walk_extreme(candidates, font, master_id, exact, true, extent.top_glyph, extent.top);
    walk_extreme(std::move(candidates), font, master_id, exact, false, extent.bottom_glyph, extent.bottom);
    return extent;
}

double MasterMetrics::overlap() const { return top_glyph.empty() ? 0.0 : (top - bottom) - leading(); }

double Report::overlap() const {
    if (masters.empty()) return 0.0;
    double worst = masters.front().overlap();
    for (const MasterMetrics& m : masters) worst = std::max(worst, m.overlap());
    return worst;
}

bool Report::uniform() const {
    for (std::size_t i = 1; i < masters.size(); ++i) {
        const MasterMetrics& a = masters[i - 1];
        const MasterMetrics& b = masters[i];
        if (a.ascender != b.ascender || a.descender != b.descender || a.line_gap != b.line_gap) return false;
    }
    return true;
}

bool Report::warns() const { return !masters.empty() && (overlap() > 0 || !uniform()); }

bool Report::applied() const {
    return std::ranges::all_of(masters, [&](const MasterMetrics& m) {
        return m.ascender == recommended.ascender && m.descender == recommended.descender &&
               m.line_gap == recommended.line_gap;
    });
}

Report measure_family(const model::Font& font, const std::vector<const model::Font*>& others, double target) {
    Report report;
    std::optional<double> top, bottom;
    auto enter = [&](const Extent& e, const std::string& top_label, const std::string& bottom_label) {
        if (!top || e.top > *top) {
            top = e.top;
            report.top_glyph = top_label;
        }
        if (!bottom || e.bottom < *bottom) {
            bottom = e.bottom;
            report.bottom_glyph = bottom_label;
        }
    };
    for (const model::Master& m : font.masters) {
        const Extent e = master_extent(font, m.id);
        report.masters.push_back(MasterMetrics{m.id, m.name, e.top_glyph, e.bottom_glyph, e.top, e.bottom, m.ascender,
                                               m.descender, m.line_gap});
        if (e.top_glyph.empty() && e.bottom_glyph.empty()) continue;
        enter(e, e.top_glyph, e.bottom_glyph);
    }
    for (const model::Font* other : others) {
        if (!other) continue;
        for (const model::Master& m : other->masters) {
            const Extent e = master_extent(*other, m.id);
            enter(e, fmt::format("{} ({})", e.top_glyph, m.name), fmt::format("{} ({})", e.bottom_glyph, m.name));
            report.others.push_back(m.name);
        }
    }
    report.top = top.value_or(0.0);
    report.bottom = bottom.value_or(0.0);
    report.upm = font.info.upm;
    report.target = target;
    report.recommended.ascender = std::ceil(report.top / 10.0) * 10.0;
    report.recommended.descender = std::floor(report.bottom / 10.0) * 10.0;
    const double gap =
        std::round(target * report.upm) - (report.recommended.ascender - report.recommended.descender);
    report.recommended.line_gap = gap < 0 ? 0.0 : gap;
    // −0 from ceil of a small negative top reads "-0" in texts.
    report.recommended.ascender += 0.0;
    report.recommended.descender += 0.0;
    report.recommended.line_gap += 0.0;
    return report;
}

std::string number_text(double value) {
    if (!std::isfinite(value)) return value != value ? "NaN" : value > 0 ? "∞" : "-∞";
    if (value == 0) return "0";
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

std::string describe(const Report& report) {
    std::string out;
    auto em = [&](double leading) { return fmt::format("{:.2f}", report.upm != 0 ? leading / report.upm : 0.0); };
    for (const MasterMetrics& m : report.masters) {
        const double reach = m.top_glyph.empty() ? 0.0 : m.top - m.bottom;
        std::string clause =
            !m.top_glyph.empty() && reach > m.leading()
                ? fmt::format("chevauchement de {} unités entre deux lignes", number_text(reach - m.leading()))
                : fmt::format("air de {} unités entre deux lignes",
                              m.top_glyph.empty() ? std::string("0") : number_text(m.leading() - reach));
        out += fmt::format("  master {} : ascendante {} descendante {} interligne {} ({} em) ; sommet {} ({}), bas {} ({}) ; {}\n",
                           m.name, number_text(m.ascender), number_text(m.descender), number_text(m.line_gap),
                           em(m.leading()), number_text(m.top), m.top_glyph, number_text(m.bottom), m.bottom_glyph,
                           clause);
    }
    if (!report.uniform())
        out += "  les masters ne déclarent pas les mêmes valeurs : les styles sautent quand ils se mélangent\n";
    if (!report.others.empty()) {
        std::string names;
        for (const std::string& n : report.others) names += (names.empty() ? "" : ", ") + n;
        out += fmt::format("  autres styles de la famille pris en compte : {}\n", names);
    }
    const Recommended& r = report.recommended;
    out += fmt::format("  recommandé pour tous les masters : ascendante {} descendante {} interligne {} ({} em){}\n",
                       number_text(r.ascender), number_text(r.descender), number_text(r.line_gap), em(r.leading()),
                       report.applied() ? " — déjà appliqué" : "");
    return out;
}

}  // namespace quillery::vmetrics
