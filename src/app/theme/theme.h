// The look of the interface: the dark and light palettes, the toolkit style and the
// interface fonts with their fallbacks.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

namespace quillery::theme {

// An interface colour, 8 bits a channel. Alpha is straight, as the toolkit's own colours
// are: entry 15 of the palette is the accent at alpha 44 (dark) or 40 (light).
struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    friend constexpr bool operator==(Rgba, Rgba) = default;
    constexpr ImU32 u32() const {
        return static_cast<ImU32>(r) | static_cast<ImU32>(g) << 8 | static_cast<ImU32>(b) << 16 |
               static_cast<ImU32>(a) << 24;
    }
    ImVec4 vec4() const { return ImVec4(r / 255.f, g / 255.f, b / 255.f, a / 255.f); }
    // The colour with each of red, green and blue multiplied by `f` and rounded
    // (hover and pressed fills of accent buttons use 0.85).
    Rgba scaled(float f) const;
};

// Roles of the palette entries, by index.
enum PaletteIndex : std::size_t {
    TabStrip = 0, WorkArea = 1, Panel = 2, Faint = 3, SelectedRow = 4, Field = 5, Rule = 6,
    Border = 7, StrongLine = 8, Outline = 9, StrongText = 10, Text = 11, SecondaryText = 12,
    FaintMark = 13, Accent = 14, AccentTint = 15, OnAccent = 16, Hover = 17, Green = 18,
    Error = 19, Warning = 20,
};

// The 21 interface colours of one theme, held once by the application state and handed to
// every widget helper.
struct Palette {
    std::array<Rgba, 21> colours{};
    const Rgba& operator[](std::size_t i) const { return colours[i]; }
    ImU32 u32(std::size_t i) const { return colours[i].u32(); }
    friend bool operator==(const Palette&, const Palette&) = default;
};

// The palette of the light theme when `light`, else of the dark one. Pure.
Palette palette(bool light);

// Installs the theme in the toolkit context: colours, corner radii, spacing, widget
// heights, scroll bars. Records which theme is in force for `current_palette`.
void apply(ImGuiContext* context, bool light);

// The palette of the theme last applied (dark before any).
const Palette& current_palette();
bool current_is_light();

// Lengths the theme fixes and the widget helpers follow, in points.
inline constexpr float interact_height = 22.f;
inline const ImVec2 button_padding{8.f, 3.f};
inline const ImVec2 item_spacing{6.f, 4.f};
inline constexpr float corner_radius = 3.f;
inline constexpr float slider_width = 120.f;
inline constexpr float combo_width = 90.f;

// ---- Fonts ----

// Font families: ordered lists of faces; a character missing from one face is taken from
// the next.
enum class Family : std::uint8_t { Proportional, Monospace, Semibold, MonoMedium, MonoBold };
std::string_view family_name(Family family);

// The named text styles and their sizes in points.
enum class TextStyle : std::uint8_t { Small, Body, Button, Heading, Monospace };
struct TextStyleEntry {
    TextStyle style;
    std::string_view name;
    float size;
    Family family;
};
// Exactly the five text styles of the interface.
std::span<const TextStyleEntry> text_styles();

// One face of the font table: its bytes are one or more files (a face split by script
// subsets is one face in several files, merged in order).
struct Face {
    std::string name;
    std::vector<std::span<const unsigned char>> files;
    // The characters taken from it (zero-ended pairs of first and last); null: the whole
    // interface's, `glyph_ranges`. A script's fallback gives its script's characters only.
    const ImWchar* ranges = nullptr;
};

struct FontTable {
    std::vector<Face> faces;
    // Face names of each family, in lookup order; indexed by `Family`.
    std::array<std::vector<std::string>, 5> families;
    const Face* face(std::string_view name) const;
};

// A script's system fallback: the face's name in the font table, where it is looked for
// (first usable wins) and the characters taken from it.
struct ScriptFallback {
    std::string face;
    std::vector<std::filesystem::path> candidates;
    const ImWchar* ranges = nullptr;
};
// Where the system fallbacks for Arabic and Hebrew, and for the other scripts the interface
// writes (the Indic scripts, Thai, Lao, Khmer, Myanmar, ...), are looked for.
struct FallbackCandidates {
    std::vector<std::filesystem::path> arabic;
    std::vector<std::filesystem::path> hebrew;
    std::vector<ScriptFallback> scripts;
};
FallbackCandidates system_fallback_candidates();

// Bytes of the first candidate that reads whole and is a font with a family name;
// absent when none is. Missing or broken files are skipped silently.
std::optional<std::vector<unsigned char>> first_usable_font(std::span<const std::filesystem::path> candidates);

// The family name (name ID 1) of the first face in a font file's bytes; absent when the
// bytes are not a font FreeType can open or carry no family name.
std::optional<std::string> family_name_of(std::span<const unsigned char> bytes);

// The font table with the embedded faces and the fallbacks found among `candidates`.
// The fallback bytes are kept in `fallback_storage`, which must outlive the table.
FontTable build_font_table(const FallbackCandidates& candidates,
                           std::vector<std::vector<unsigned char>>& fallback_storage);

// Builds the font table, bakes every (family, size) the interface uses at `pixel_scale`
// pixels per point into the context's font atlas, and makes the Body style the default.
// Run once before the first frame; run again (with the renderer's font texture rebuilt)
// when the interface zoom or the display scale changes. The fallbacks are looked for among
// `candidates`, the system's (`system_fallback_candidates`) when none are given; of those,
// only the scripts that text shown on this atlas wrote (`note_text`) are baked.
void install_fonts(ImGuiContext* context, float pixel_scale = 1.f, const FallbackCandidates* candidates = nullptr);

// The baked font of a family closest to `size` points (drawing at `size` scales it);
// the toolkit's default font when none was baked.
ImFont* font(Family family, float size);
ImFont* font(TextStyle style);
float size_of(TextStyle style);

// The characters baked into the atlas: the scripts the interface writes and reads.
const ImWchar* glyph_ranges();
// Those of the two script fallbacks: every block of the Arabic script (its supplement,
// extensions and presentation forms included), and Hebrew with its presentation forms.
const ImWchar* arabic_ranges();
const ImWchar* hebrew_ranges();

}  // namespace quillery::theme
