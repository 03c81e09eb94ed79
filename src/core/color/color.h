// Colour glyphs: the COLR and CPAL version 0 tables written into compiled fonts and read back,
// the painting of a compiled font's colour glyphs (version 0 layers and version 1 paint graphs),
// the editing of colour layers and palettes in the model, and the text forms of colours.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/declarations.h"
#include "core/sfnt/sfnt.h"

namespace quillery::color {

// "#rrggbb", "#rrggbbaa" or "#rgb" (each digit doubled, alpha 255), either letter case.
// Surrounding white space and any number of leading "#" are ignored.
std::optional<model::Rgba> parse_hex(std::string_view text);

// The palettes of a font binary's CPAL table (the first font of a collection), colours as red,
// green, blue, alpha; a palette whose records do not fit is left out. Empty when there are none.
std::vector<std::vector<model::Rgba>> read_palettes(std::span<const std::uint8_t> font);

// The COLR version 0 layers of one glyph: (layer glyph, palette index) in paint order. Nothing
// when the glyph has no version 0 record or its layers do not all fit (never part of a list).
std::optional<std::vector<std::pair<std::uint32_t, std::uint16_t>>> read_layers_v0(std::span<const std::uint8_t> font,
                                                                                   std::uint32_t glyph);

// ---- Tables ----

using Bytes = std::vector<std::uint8_t>;

// One base glyph record for the writer: the colour glyph and its (layer glyph, palette index)
// pairs, in paint order.
struct ColrBaseGlyph {
    std::uint16_t glyph_id = 0;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> layer_pairs;
};

// COLR version 0: records with layers, sorted by glyph, the first of equal glyphs kept. Fails
// when the base glyph or layer records do not fit the table's 16-bit counts.
std::expected<Bytes, lang::Text> colr_v0(std::vector<ColrBaseGlyph> bases);
// CPAL version 0: every palette evened out to the longest (a shorter one repeats its last colour,
// an empty one is opaque black); one black entry when there is nothing. Fails when the colour
// records do not fit the table's 16-bit counts.
std::expected<Bytes, lang::Text> cpal_v0(const std::vector<std::vector<model::Rgba>>& palettes);

// The names of every glyph used as a colour layer, sorted, once each.
std::vector<std::string> layer_glyphs(const model::Font& font);

// The compiled font with COLR and CPAL for the font's colour glyphs, resolved by the glyph
// names the binary carries; the input bytes when no colour glyph has a layer in the binary.
// Fails with the reader's text, the table directory's text, or when the tables overflow, in
// both languages.
// A layer colour past the palettes is written as the text colour and, when `past` is given,
// added to it.
struct PastPalettes {
    std::string glyph;  // the colour glyph
    std::string layer;  // the layer's glyph
    std::uint16_t index = 0;
};
std::expected<Bytes, lang::Text> add_tables(std::span<const std::uint8_t> font_bytes, const model::Font& font,
                                             std::vector<PastPalettes>* past = nullptr);


// ---- Painting ----

// One painted shape: an outline in font units and its colour, absent for the text colour.
struct Shape {
    sfnt::Path path;
    std::optional<model::Rgba> color;
};

// The colour glyph of a compiled font painted into shapes, bottom first: its version 1 paint
// graph when it has one, else its version 0 layers, with palette 0. Nothing when the glyph is
// not a colour glyph, the font cannot be read, or the graph is cyclic, too deep or malformed.
std::optional<std::vector<Shape>> painted(std::span<const std::uint8_t> font, std::uint32_t glyph,
                                          std::span<const sfnt::VariationSetting> variations = {});

// ---- Editing colour layers (no history: the caller records the undo step and touches) ----

// The colour new layers get in an empty palette: 4ADE80, opaque.
inline constexpr model::Rgba DEFAULT_COLOR{0x4A, 0xDE, 0x80, 0xFF};

// Splits the glyph into a base layer (unselected contours and components, text colour) and an
// accent layer (selected contours, palette entry 0); (base name, accent name). With `rebuild`
// the glyph's own drawing becomes the stacked layers.
std::expected<std::pair<std::string, std::string>, std::string> make_color_glyph(model::Font& font, std::size_t glyph,
                                                                                 const std::set<std::size_t>& contours,
                                                                                 bool rebuild);
// A new layer glyph from the selected contours (which stay in the glyph), in palette entry 0.
std::expected<std::string, std::string> add_layer(model::Font& font, std::size_t glyph, const std::set<std::size_t>& contours);
// An existing glyph as a further layer, in palette entry 0.
std::expected<void, std::string> add_existing_layer(model::Font& font, std::size_t glyph, std::string_view name);
// Moves a layer within the glyph's list; out-of-range positions change nothing.
void move_layer(model::Font& font, std::size_t glyph, std::size_t from, std::size_t to);
// The glyph's drawing becomes one component per layer (not itself), for software without colour.
void rebuild_fallback(model::Font& font, std::size_t glyph);
// `wanted`, or `wanted` followed by 2, 3, ... : the first name no glyph bears.
std::string free_name(const model::Font& font, std::string_view wanted);
// Palette index → number of glyphs using it (each glyph counted once per index).
std::map<std::uint16_t, std::size_t> usage(const model::Font& font);
// Layer glyph name → palette index of its first use.
std::map<std::string, std::uint16_t> layer_colors(const model::Font& font);
// A new glyph (not added) with the contours that pass the test in every master layer, and the
// components when asked; same widths and ink, nothing else.
model::Glyph glyph_from_contours(const std::vector<model::Glyph>& glyphs, std::size_t glyph, const std::string& name,
                                 const std::function<bool(std::size_t)>& keep, bool with_components);
// A first palette holding the default colour when the font has none or its first is empty.
void ensure_palette(model::Font& font);

// The colour index that stands for the text colour of wherever the font is used.
inline constexpr std::uint16_t TEXT_COLOR = 0xFFFF;
// The colour a palette of `count` colours gets next: green, amber, blue, red, violet, cyan,
// then green again (all opaque).
model::Rgba new_colour(std::size_t count);
// Appends the next colour to every palette, palette 0 made first when there is none.
void add_colour(model::Font& font);
// Removes colour `index` from every palette that has it; layers of that colour take the text
// colour and layers of a later colour move down by one.
void remove_colour(model::Font& font, std::uint16_t index);
// "#rrggbb", with "aa" added when the colour is not opaque; lower-case digits.
std::string hex_text(const model::Rgba& colour);

}  // namespace quillery::color
