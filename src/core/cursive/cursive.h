// Connected handwriting: the "entry" and "exit" anchors where each lowercase letter's stroke
// leaves its sides at the connection height, and the setup of a new handwritten font.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/brush.h"

namespace quillery::model {
struct Font;
struct Glyph;
struct Layer;
}  // namespace quillery::model

namespace quillery::cursive {

// The y of the master's first horizontal guide, else half its x-height; the first master's
// when no master has the identifier.
double connect_height(const model::Font& font, std::string_view master_id);

// The leftmost and rightmost crossings of the layer's drawn outline with the line at height y,
// rounded to units; the outline's box edges when the line misses it; none without an outline.
std::optional<std::pair<double, double>> extent_at(const model::Font& font, const model::Layer& layer,
                                                   std::string_view master_id, double y);

// A lowercase letter, or a name whose part before a "." names one (a.init, n.alt; not A.sc).
bool is_lowercase_like(const model::Glyph& glyph);

// Places "entry" and "exit" on the lowercase-like glyphs of the master at the height; returns
// how many glyphs received them.
std::size_t connection_anchors(model::Font& font, std::string_view master_id, double height);
// Places them again, in every layer that has one, at the height of its first; returns how many
// glyphs changed.
std::size_t refresh_connection_anchors(model::Font& font);
// Returns how many glyphs lost at least one.
std::size_t remove_connection_anchors(model::Font& font);
// Glyphs with a layer whose anchors sit more than 40 units off the outline, in glyph order.
std::vector<std::string> stale_connection_anchors(const model::Font& font);

// What a new handwritten font is made from.
struct Setup {
    std::string family;
    std::string charset = "latin1";
    std::optional<brush::Brush> brush;
    double ascender = 780;
    double cap_height = 660;
    double x_height = 430;
    double descender = -240;
    double connect_height = 215;
    double italic_angle = 8;
    bool anchors = false;
    bool forms = false;

    static Setup in_language(bool french);
};

inline constexpr std::string_view FORM_SUFFIXES[] = {"init", "fina"};

model::Font new_font(const Setup& setup);
// Adds, at the end of the glyph order, a copy named "base.suffix" of every exported lowercase
// letter without "." in its name, for each suffix; existing forms are left alone. Returns how
// many were added.
std::size_t add_forms(model::Font& font, const std::vector<std::string>& suffixes);

}  // namespace quillery::cursive
