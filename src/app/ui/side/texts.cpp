// The texts of the inspector's sections and the pruning of glyph-name lists.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/ui/common/common.h"
#include "app/ui/side/side.h"

namespace quillery::ui::side {

namespace {

// Byte offset of the character after the first `count` characters.
std::size_t byte_after(std::string_view text, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (seen == count) return i;
        ++seen;
    }
    return text.size();
}

// Round half to even, as guide coordinates are shown.
long long even_round(double v) { return static_cast<long long>(std::nearbyint(v)); }

}  // namespace

void retain_existing_glyphs(std::vector<std::string>& names, const model::Font& font) {
    std::erase_if(names, [&](const std::string& name) { return !font.glyph_index(name).has_value(); });
}

std::string layout_group_text(ImFont* font, float size, std::string_view text, float field_width, float wrap_width) {
    const float zero = font ? font->CalcTextSizeA(size, FLT_MAX, 0.f, "0").x : 0.f;
    const float width = std::isfinite(wrap_width) ? std::min(field_width, wrap_width) : field_width;
    std::size_t keep = 5;
    if (zero > 0.f) keep = std::max<std::size_t>(5, static_cast<std::size_t>(std::max(0.f, std::floor((width - 2.f) / zero))));
    const std::size_t cut = byte_after(text, keep);
    if (cut >= text.size()) return std::string(text);
    return std::string(text.substr(0, cut)) + "…";
}

std::string guides_header(bool english, std::size_t master_guides, std::size_t layer_guides) {
    return fmt::format("{} ({} + {})", english ? "Guides" : "Repères", master_guides, layer_guides);
}

std::string guide_row_text(const model::Guide& guide) {
    if (std::abs(guide.angle) < 0.000001) return fmt::format("Horizontal · y {}", even_round(guide.y));
    if (std::abs(guide.angle - 90.0) < 0.000001) return fmt::format("Vertical · x {}", even_round(guide.x));
    return fmt::format("{:.1f}° · {}, {}", guide.angle, even_round(guide.x), even_round(guide.y));
}

std::string guide_row_secondary(bool global, bool locked, bool english) {
    std::string out = global ? "global" : (english ? "this glyph" : "ce glyphe");
    if (locked) out += english ? " · locked" : " · verrouillé";
    return out;
}

std::string curvature_summary(bool english, std::size_t kinks, std::size_t joins) {
    if (kinks == 0 && joins == 0)
        return english ? "Continuous curvature everywhere." : "Courbure continue partout.";
    return fmt::format("{} · {}",
                       common::count_noun(english, kinks, "à-coup de courbure", "à-coups de courbure",
                                          "curvature kink", "curvature kinks"),
                       common::count_noun(english, joins, "jonction droite → courbe", "jonctions droite → courbe",
                                          "line → curve join", "line → curve joins"));
}

std::string harmonize_label(bool english, std::size_t kinks) {
    const std::string_view word = english ? "Harmonize" : "Harmoniser";
    if (kinks == 0) return std::string(word);
    const std::string_view noun = english ? (kinks == 1 ? "kink" : "kinks") : (kinks == 1 ? "à-coup" : "à-coups");
    return fmt::format("{} ({}\u00a0{})", word, kinks, noun);
}

std::string line_curve_label(bool english, std::size_t joins) {
    const std::string_view word = english ? "Curve to line without a kink" : "Courbe vers droite sans à-coup";
    if (joins == 0) return std::string(word);
    return fmt::format("{} ({})", word, joins);
}

std::string contour_node_counts(bool english, std::size_t contours, std::size_t nodes) {
    return fmt::format("{} · {}", common::count_noun(english, contours, "contour", "contours", "contour", "contours"),
                       common::count_noun(english, nodes, "nœud", "nœuds", "node", "nodes"));
}

}  // namespace quillery::ui::side
