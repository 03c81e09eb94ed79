// Metric keys: parsing, resolving, drift and application; measuring and setting side bearings.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/automate/automate.h"
#include "core/edit/internal.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::edit {

using namespace detail;

namespace {

// Unicode white space, decoded from UTF-8 at the edges of the text.
bool is_space_cp(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}
// Decodes the code point starting at s[i]; returns its length (1 for a stray byte).
std::size_t decode(std::string_view s, std::size_t i, char32_t& cp) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    if (i + n > s.size()) n = 1;
    cp = n == 1 ? b : b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return n;
}
std::string_view trim(std::string_view s) {
    while (!s.empty()) {
        char32_t cp;
        const std::size_t n = decode(s, 0, cp);
        if (!is_space_cp(cp)) break;
        s.remove_prefix(n);
    }
    while (!s.empty()) {
        // Step back to the start of the last code point.
        std::size_t i = s.size() - 1;
        while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
        char32_t cp;
        decode(s, i, cp);
        if (!is_space_cp(cp)) break;
        s = s.substr(0, i);
    }
    return s;
}
std::optional<double> read_number(std::string_view s) {
    if (s.empty()) return std::nullopt;
    const char* b = s.data();
    const char* e = s.data() + s.size();
    if (*b == '+') ++b;  // from_chars takes no leading plus
    if (b == e) return std::nullopt;
    double v = 0;
    const auto r = std::from_chars(b, e, v);
    if (r.ec != std::errc{} || r.ptr != e) return std::nullopt;
    return v;
}
bool is_auto(std::string_view g) {
    if (g.size() != 4) return false;
    for (std::size_t i = 0; i < 4; ++i)
        if (std::tolower(static_cast<unsigned char>(g[i])) != "auto"[i]) return false;
    return true;
}

const model::Layer* layer_of(const model::Font& font, std::string_view glyph, std::string_view master_id) {
    const auto gi = font.glyph_index(glyph);
    if (!gi) return nullptr;
    const auto& layers = font.glyphs[*gi].layers;
    const auto it = layers.find(master_id);
    return it == layers.end() ? nullptr : &it->second;
}

std::optional<geom::Rect> outline_box(const model::Font& font, const model::Layer& layer, std::string_view master_id) {
    const auto path = font.layer_path(layer, master_id);
    if (path.elements.empty()) return std::nullopt;
    const auto box = geom::bbox(path);
    if (box.is_empty()) return std::nullopt;
    return box;
}

double apply_op(const MetricKey& key, double v) {
    if (!key.op) return v;
    switch (*key.op) {
    case '+': return v + key.amount;
    case '-': return v - key.amount;
    default: return v * key.amount;
    }
}

}  // namespace

std::optional<MetricKey> parse_metric_key(std::string_view text) {
    auto rest = trim(text);
    if (rest.empty() || rest.front() != '=') return std::nullopt;
    rest = trim(rest.substr(1));
    if (rest.empty()) return std::nullopt;
    MetricKey key;
    if (rest.front() == '|') {
        key.other_side = true;
        rest = trim(rest.substr(1));
        if (rest.empty()) return std::nullopt;
    }
    const auto at = rest.find_first_of("+-*");
    if (at == std::string_view::npos || at == 0) {
        key.glyph = std::string(rest);
    } else {
        const auto name = trim(rest.substr(0, at));
        if (name.empty()) return std::nullopt;
        const auto number = read_number(trim(rest.substr(at + 1)));
        if (!number) return std::nullopt;
        key.glyph = std::string(name);
        key.op = rest[at];
        key.amount = *number;
    }
    key.auto_ = is_auto(key.glyph);
    return key;
}

std::optional<double> resolve_metric_key(const model::Font& font, std::string_view master_id,
                                         std::string_view holder, const MetricKey& key, Side side) {
    double base = 0;
    if (key.auto_) {
        const auto gi = font.glyph_index(holder);
        if (!gi) return std::nullopt;
        const auto ans = automate::spacing_for(font, font.glyphs[*gi], master_id,
                                               font.spacing.value_or(model::SpacingParams{}));
        if (!ans) return std::nullopt;
        base = side == Side::Left ? ans->first : ans->second;
    } else {
        const auto* layer = layer_of(font, key.glyph, master_id);
        if (!layer) return std::nullopt;
        const auto sb = sidebearings(font, *layer, master_id);
        if (!sb) return std::nullopt;
        const bool left = (side == Side::Left) != key.other_side;
        base = left ? sb->first : sb->second;
    }
    // An infinite or undefined amount ("=H+inf") would carry the drawing to infinity: such a key
    // has no value, like one whose glyph is missing.
    const double value = round_unit(apply_op(key, base));
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

namespace {

// The drift of one glyph's keys in the master, appended in the order sides are weighed.
void glyph_drift(const model::Font& font, std::string_view master_id, const model::Glyph& g,
                 std::vector<MetricDrift>& out) {
    const auto it = g.layers.find(master_id);
    if (it == g.layers.end()) return;
    const auto& layer = it->second;
    if (!layer.lsb_key && !layer.rsb_key && !layer.width_key) return;
    const auto sb = sidebearings(font, layer, master_id);
    auto side_key = [&](const std::optional<std::string>& text, Side side, const char* name) {
        if (!text) return;
        const auto key = parse_metric_key(*text);
        if (!key) return;
        const auto value = resolve_metric_key(font, master_id, g.name, *key, side);
        if (!sb || !value) return;
        const double now = round_unit(side == Side::Left ? sb->first : sb->second);
        if (std::fabs(*value - now) > 0.5) out.push_back({g.name, name, *value, now});
    };
    side_key(layer.lsb_key, Side::Left, "gauche");
    side_key(layer.rsb_key, Side::Right, "droite");
    if (layer.width_key) {
        const auto key = parse_metric_key(*layer.width_key);
        if (key && !key->auto_) {
            if (const auto* ref = layer_of(font, key->glyph, master_id)) {
                const double target = round_unit(apply_op(*key, ref->width));
                const double now = round_unit(layer.width);
                if (std::isfinite(target) && std::fabs(target - now) > 0.5) out.push_back({g.name, "chasse", target, now});
            }
        }
    }
}

}  // namespace

std::vector<MetricDrift> metric_key_drift_in(const model::Font& font, std::string_view master_id,
                                             std::optional<std::string_view> only) {
    std::vector<MetricDrift> out;
    for (const auto& g : font.glyphs) {
        if (only && g.name != *only) continue;
        glyph_drift(font, master_id, g, out);
    }
    return out;
}

KeysOutcome apply_metric_keys_in(model::Font& font, std::string_view master_id, const std::vector<std::size_t>* glyphs,
                                 bool backdrop_follows) {
    KeysOutcome outcome;
    outcome.settled = false;
    std::vector<MetricDrift> drift;
    for (int pass = 0; pass < 6; ++pass) {
        drift.clear();
        if (glyphs) {
            for (std::size_t gi : *glyphs)
                if (gi < font.glyphs.size()) glyph_drift(font, master_id, font.glyphs[gi], drift);
        } else {
            for (const auto& g : font.glyphs) glyph_drift(font, master_id, g, drift);
        }
        if (drift.empty()) {
            outcome.settled = true;
            break;
        }
        for (std::size_t k = 0; k < drift.size(); ++k) {
            const auto& d = drift[k];
            // Looked up by name as the whole-font road does: the first glyph of that name.
            const auto gi = font.glyph_index(d.glyph);
            if (!gi) continue;
            auto& layers = font.glyphs[*gi].layers;
            const auto it = layers.find(master_id);
            if (it == layers.end()) continue;
            auto& layer = it->second;
            if (d.side == "gauche") set_lsb(font, layer, master_id, d.target, backdrop_follows);
            else if (d.side == "droite") set_rsb(font, layer, master_id, d.target);
            else layer.width = d.target;
            ++outcome.count;
            outcome.changed.push_back(*gi);
        }
    }
    std::sort(outcome.changed.begin(), outcome.changed.end());
    outcome.changed.erase(std::unique(outcome.changed.begin(), outcome.changed.end()), outcome.changed.end());
    return outcome;
}

std::size_t apply_metric_keys(model::Font& font, std::string_view master_id, bool backdrop_follows) {
    return apply_metric_keys_in(font, master_id, nullptr, backdrop_follows).count;
}

std::optional<std::pair<double, double>> sidebearings(const model::Font& font, const model::Layer& layer,
                                                      std::string_view master_id) {
    const auto box = outline_box(font, layer, master_id);
    if (!box) return std::nullopt;
    return std::pair{box->x0, layer.width - box->x1};
}

void set_lsb(const model::Font& font, model::Layer& layer, std::string_view master_id, double value,
             bool backdrop_follows) {
    const auto box = outline_box(font, layer, master_id);
    if (!box) return;
    const double d = value - box->x0;
    layer.transform_all(geom::Affine::translate(d, 0), backdrop_follows);
    layer.width += d;
}

void set_rsb(const model::Font& font, model::Layer& layer, std::string_view master_id, double value) {
    const auto box = outline_box(font, layer, master_id);
    if (!box) return;
    layer.width = value + box->x1;
}

}  // namespace quillery::edit
