// Board objects sent to glyphs: naming the target, the staff frame, gathering the objects
// into one layer and adding it to a glyph; board guides made glyph or master guides.
#include <cmath>

#include "core/brush/brush.h"
#include "core/glyphdata/glyphdata.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/glyph_names.h"
#include "core/planche/internal.h"
#include "core/planche/planche.h"

namespace quillery::board {

namespace {

bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

std::optional<std::uint32_t> hex_value(std::string_view digits) {
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
        int d = ascii_digit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (d < 0) return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(d);  // at most 6 digits: no overflow
    }
    return value;
}

double round_half_away(double v) { return std::round(v); }

// The inked form of a layer: what its strokes look like, as filled outlines.
model::Layer inked_form(const model::Layer& layer) { return brush::inked(layer); }

model::Layer& layer_for(model::Glyph& glyph, std::string_view master_id) {
    auto it = glyph.layers.find(master_id);
    if (it == glyph.layers.end()) it = glyph.layers.emplace(std::string(master_id), model::Layer{}).first;
    return it->second;
}

bool has_open(const model::Layer& layer) {
    for (const model::Contour& c : layer.contours)
        if (!c.closed) return true;
    return false;
}

}  // namespace

std::optional<char32_t> named_character(std::string_view text) {
    text = detail::trim_space(text);
    const std::u32string chars = detail::decode_utf8(text);
    if (chars.size() == 1) return chars[0];
    if (text.size() < 4 || text.size() > 8) return std::nullopt;
    if (!(text.starts_with("U+") || text.starts_with("u+"))) return std::nullopt;
    const auto value = hex_value(text.substr(2));
    if (!value || *value > 0x10FFFF || (*value >= 0xD800 && *value <= 0xDFFF)) return std::nullopt;
    return static_cast<char32_t>(*value);
}

ResolvedName resolve_glyph_name(std::string_view text) {
    text = detail::trim_space(text);
    if (auto c = named_character(text)) return {glyphdata::name_for_char(static_cast<std::uint32_t>(*c)), *c};
    ResolvedName out{std::string(text), std::nullopt};
    // Suffixed names (small caps, alternates) get no code point.
    if (text.find('.') == std::string_view::npos)
        if (auto c = glyphdata::char_for_name(text)) out.character = static_cast<char32_t>(*c);
    return out;
}

std::optional<std::size_t> target_glyph(const model::Font& font, std::string_view text) {
    text = detail::trim_space(text);
    const ResolvedName resolved = resolve_glyph_name(text);
    if (auto i = font.glyph_index(resolved.name)) return i;
    if (auto c = named_character(text)) return font.glyph_for_char(static_cast<std::uint32_t>(*c));
    return std::nullopt;
}

std::optional<BoardItem> glyph_copy(const model::Font& font, std::string_view text, std::string_view master_id, double x,
                                    double y) {
    const auto index = target_glyph(font, text);
    if (!index || *index >= font.glyphs.size()) return std::nullopt;
    return GlyphCopy{font.glyphs[*index].name, std::string(master_id), x, y, 1.0, false};
}

geom::Affine staff_frame(const std::optional<Staff>& staff, const model::Master& master) {
    if (!staff) return geom::Affine::identity();
    double k = master.cap_height / staff->cap_height;
    if (std::abs(master.cap_height) <= 1e-9 || std::abs(staff->cap_height) <= 1e-9 || !std::isfinite(k)) k = 1.0;
    return {k, 0, 0, k, -k * staff->x, -k * staff->y};
}

bool same_brush(const model::Brush& a, const model::Brush& b) {
    return a.nib == b.nib && a.min == b.min && a.max == b.max && a.gamma == b.gamma && a.taper == b.taper &&
           a.angle == b.angle && a.edge == b.edge && a.soft_pressure == b.soft_pressure;
}

model::Layer collect_layer(const model::Font& font, const Board& board, const std::vector<std::size_t>& positions,
                           const std::optional<Staff>& staff, const model::Master& master) {
    const geom::Affine frame = staff_frame(staff, master);
    model::Layer out;
    for (std::size_t p : positions) {
        if (p >= board.items.size()) continue;
        std::optional<model::Layer> layer = as_layer(board.items[p], font);
        if (!layer) continue;
        if (!out.ink && layer->ink) {
            out.ink = layer->ink;
        } else if (out.ink && layer->ink && !same_brush(*out.ink, *layer->ink)) {
            // Strokes of another brush keep their look as filled outlines.
            layer = inked_form(*layer);
        }
        layer->transform(frame);
        out.contours.insert(out.contours.end(), layer->contours.begin(), layer->contours.end());
        out.components.insert(out.components.end(), layer->components.begin(), layer->components.end());
    }
    if (out.ink && !has_open(out)) out.ink.reset();
    return out;
}

bool valid_glyph_name(std::string_view name) {
    if (name == ".notdef") return true;
    if (!model::portable_letters(name)) return false;
    const char first = name.front();
    return first == '_' || (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z');
}

std::optional<std::size_t> send_to_glyph(model::Font& font, std::size_t board_position,
                                         const std::vector<std::size_t>& positions, std::string_view target,
                                         std::string_view master_id, const std::optional<Staff>& staff, bool replace) {
    const model::Master* master = font.master(master_id);
    if (!master || board_position >= font.boards.size()) return std::nullopt;
    model::Layer sent = collect_layer(font, font.boards[board_position], positions, staff, *master);
    std::optional<std::size_t> index = target_glyph(font, target);
    if (!index) {
        const ResolvedName resolved = resolve_glyph_name(target);
        if (!valid_glyph_name(resolved.name)) return std::nullopt;
        std::optional<std::uint32_t> code;
        if (resolved.character && !font.glyph_for_char(static_cast<std::uint32_t>(*resolved.character)))
            code = static_cast<std::uint32_t>(*resolved.character);
        index = font.add_glyph(model::Glyph::make(resolved.name, code));
        font.reindex();
    }
    // Measured before any inking below.
    const std::optional<geom::Rect> rect = path_rect(sent.outline());
    model::Layer& glyph_layer = layer_for(font.glyphs[*index], master_id);
    bool inked = false;
    if (replace) {
        glyph_layer.contours = std::move(sent.contours);
        glyph_layer.components = std::move(sent.components);
        glyph_layer.ink = sent.ink;
    } else {
        if (!glyph_layer.ink && sent.ink) {
            if (has_open(glyph_layer)) {
                sent = inked_form(sent);
                inked = true;
            } else {
                glyph_layer.ink = sent.ink;
            }
        } else if (glyph_layer.ink && sent.ink && !same_brush(*glyph_layer.ink, *sent.ink)) {
            sent = inked_form(sent);
            inked = true;
        }
        glyph_layer.contours.insert(glyph_layer.contours.end(), sent.contours.begin(), sent.contours.end());
        glyph_layer.components.insert(glyph_layer.components.end(), sent.components.begin(), sent.components.end());
    }
    if (glyph_layer.width <= 0 && rect && std::isfinite(rect->x1) && (inked || rect->width() * rect->height() > 0))
        glyph_layer.width = round_half_away(std::fmax(rect->x1 + 50.0, 0.0));
    return index;
}

std::vector<model::Guide> guides_relative(const std::optional<Staff>& staff, const std::vector<model::Guide>& guides,
                                          const model::Master& master) {
    const geom::Affine frame = staff_frame(staff, master);
    std::vector<model::Guide> out;
    out.reserve(guides.size());
    for (const model::Guide& g : guides) {
        const geom::Point p = frame.apply({g.x, g.y});
        out.push_back({p.x, p.y, g.angle, g.locked});
    }
    return out;
}

std::size_t apply_guides(model::Font& font, const std::optional<Staff>& staff, const std::vector<model::Guide>& guides,
                         std::string_view master_id, const std::optional<std::string>& glyph_name) {
    model::Master* master = font.master_mut(master_id);
    if (!master) return 0;
    const std::vector<model::Guide> mapped = guides_relative(staff, guides, *master);
    model::Glyph* glyph = nullptr;
    if (glyph_name) {
        glyph = font.glyph(*glyph_name);
        if (!glyph) return 0;
    }
    // The glyph's layer is only made when a guide goes into it: nothing placed, nothing changed.
    auto existing = [&]() -> const std::vector<model::Guide>* {
        if (!glyph) return &master->guides;
        auto it = glyph->layers.find(master_id);
        return it == glyph->layers.end() ? nullptr : &it->second.guides;
    };
    std::size_t added = 0;
    for (const model::Guide& g : mapped) {
        const std::vector<model::Guide>* list = existing();
        bool present = false;
        if (list)
            for (const model::Guide& o : *list)
                if (std::abs(o.x - g.x) <= 0.5 && std::abs(o.y - g.y) <= 0.5 && std::abs(o.angle - g.angle) <= 0.5) {
                    present = true;
                    break;
                }
        if (present) continue;
        if (glyph) layer_for(*glyph, master_id).guides.push_back(g);
        else master->guides.push_back(g);
        ++added;
    }
    return added;
}

}  // namespace quillery::board
