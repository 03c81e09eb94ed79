// The interface fonts: embedded faces, system fallbacks for Arabic, Hebrew and the other
// scripts the glyph data knows, and the families baked into the toolkit's font atlas.
#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <utility>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <imgui_freetype.h>
#include <imgui_internal.h>

#include "core/assets/assets.h"
#include "app/theme/scripts.h"
#include "app/theme/theme.h"
#include "core/files/files.h"

namespace quillery::theme {

namespace {

constexpr TextStyleEntry styles[] = {
    {TextStyle::Small, "small", 11.5f, Family::Proportional},
    {TextStyle::Body, "body", 12.5f, Family::Proportional},
    {TextStyle::Button, "button", 12.5f, Family::Proportional},
    {TextStyle::Heading, "heading", 15.f, Family::Semibold},
    {TextStyle::Monospace, "monospace", 11.f, Family::Monospace},
};

// Every (family, size) that the text styles and the widget helpers draw with; other sizes
// are drawn by scaling the closest of these.
struct Bake {
    Family family;
    float size;
};
// Every size the interface writes in is baked: a size drawn from another bake is scaled,
// and scaled text looks soft.
constexpr Bake bakes[] = {
    {Family::Proportional, 11.f},  {Family::Proportional, 11.5f}, {Family::Proportional, 12.5f},
    {Family::Proportional, 13.5f}, {Family::Proportional, 15.f},  {Family::Semibold, 12.5f},
    {Family::Semibold, 15.f},      {Family::Monospace, 10.f},     {Family::Monospace, 10.5f},
    {Family::Monospace, 11.f},     {Family::Monospace, 11.5f},    {Family::MonoMedium, 11.f},
    {Family::MonoBold, 12.5f},
};

// Latin with its extensions and Vietnamese, IPA and modifier letters, combining marks,
// Greek, Cyrillic, Hebrew, Arabic, the punctuation, currency, letter-like, arrow,
// mathematical, technical, box and geometric blocks, and the replacement character.
const ImWchar ranges[] = {
    0x0020, 0x02FF, 0x0300, 0x036F, 0x0370, 0x03FF, 0x0400, 0x052F, 0x0590, 0x05FF,
    0x0600, 0x06FF, 0x0750, 0x077F, 0x0870, 0x08FF, 0x1E00, 0x1EFF, 0x2000, 0x206F,
    0x2070, 0x209F, 0x20A0, 0x20CF, 0x2100, 0x214F, 0x2190, 0x21FF, 0x2200, 0x22FF,
    0x2300, 0x23FF, 0x2500, 0x25FF, 0x2700, 0x27BF, 0xFB00, 0xFDFF, 0xFE70, 0xFEFF,
    0xFFFD, 0xFFFD, 0,
};
// The Arabic script's blocks and Hebrew's, for the fallbacks that cover them.
const ImWchar arabic_script[] = {0x0600, 0x06FF, 0x0750, 0x077F, 0x0870, 0x08FF, 0xFB50, 0xFDFF, 0xFE70, 0xFEFF, 0};
const ImWchar hebrew_script[] = {0x0590, 0x05FF, 0xFB1D, 0xFB4F, 0};

// The other scripts the glyph data names glyphs of, each with its blocks and the system's
// Noto face that covers them (fonts-noto-core): what the Preview's text box, the edit line's
// entry and the glyph lists write of a font of those scripts.
struct ScriptFace {
    const char* face;
    const char* file;
    ImWchar ranges[7];
};
constexpr ScriptFace script_faces[] = {
    {"repli-devanagari", "NotoSansDevanagari-Regular.ttf", {0x0900, 0x097F, 0xA8E0, 0xA8FF, 0}},
    {"repli-bengali", "NotoSansBengali-Regular.ttf", {0x0980, 0x09FF, 0}},
    {"repli-gurmukhi", "NotoSansGurmukhi-Regular.ttf", {0x0A00, 0x0A7F, 0}},
    {"repli-gujarati", "NotoSansGujarati-Regular.ttf", {0x0A80, 0x0AFF, 0}},
    {"repli-oriya", "NotoSansOriya-Regular.ttf", {0x0B00, 0x0B7F, 0}},
    {"repli-tamil", "NotoSansTamil-Regular.ttf", {0x0B80, 0x0BFF, 0}},
    {"repli-telugu", "NotoSansTelugu-Regular.ttf", {0x0C00, 0x0C7F, 0}},
    {"repli-kannada", "NotoSansKannada-Regular.ttf", {0x0C80, 0x0CFF, 0}},
    {"repli-malayalam", "NotoSansMalayalam-Regular.ttf", {0x0D00, 0x0D7F, 0}},
    {"repli-sinhala", "NotoSansSinhala-Regular.ttf", {0x0D80, 0x0DFF, 0}},
    {"repli-thai", "NotoSansThai-Regular.ttf", {0x0E00, 0x0E7F, 0}},
    {"repli-lao", "NotoSansLao-Regular.ttf", {0x0E80, 0x0EFF, 0}},
    {"repli-tibetain", "NotoSerifTibetan-Regular.ttf", {0x0F00, 0x0FFF, 0}},
    {"repli-birman", "NotoSansMyanmar-Regular.ttf", {0x1000, 0x109F, 0}},
    {"repli-khmer", "NotoSansKhmer-Regular.ttf", {0x1780, 0x17FF, 0x19E0, 0x19FF, 0}},
    {"repli-armenien", "NotoSansArmenian-Regular.ttf", {0x0530, 0x058F, 0xFB13, 0xFB17, 0}},
    {"repli-georgien", "NotoSansGeorgian-Regular.ttf", {0x10A0, 0x10FF, 0x1C90, 0x1CBF, 0}},
    {"repli-ethiopien", "NotoSansEthiopic-Regular.ttf", {0x1200, 0x139F, 0}},
    {"repli-syriaque", "NotoSansSyriac-Regular.ttf", {0x0700, 0x074F, 0}},
    {"repli-thaana", "NotoSansThaana-Regular.ttf", {0x0780, 0x07BF, 0}},
};

struct Baked {
    Family family;
    float size;
    ImFont* font;
};

// The fallbacks baked once their script is shown: Arabic and Hebrew (into every family),
// then the faces of `script_faces` (into the proportional one), in that order.
constexpr std::size_t arabic_face = 0;
constexpr std::size_t hebrew_face = 1;
constexpr std::size_t first_script_face = 2;
constexpr std::size_t lazy_face_count = first_script_face + std::size(script_faces);

const ImWchar* lazy_ranges(std::size_t k) {
    if (k == arabic_face) return arabic_script;
    if (k == hebrew_face) return hebrew_script;
    return script_faces[k - first_script_face].ranges;
}

// The fallbacks whose script text shown so far wrote: only those are baked (a fallback's bake
// is asked for, with a rebuild of the atlas, the first time its script is shown). Kept
// through the rebuilds of one atlas; a new atlas starts with none.
struct Wanted {
    std::array<bool, lazy_face_count> faces{};
    bool rebake = false;
};
Wanted wanted;

// The entry of the lazy fallbacks whose blocks hold `c`; none for a character of no such script.
std::optional<std::size_t> lazy_face_of(char32_t c) {
    if (c < 0x0530) return std::nullopt;
    for (std::size_t k = 0; k < lazy_face_count; ++k) {
        for (const ImWchar* r = lazy_ranges(k); r[0] != 0; r += 2) {
            if (c >= r[0] && c <= r[1]) return k;
        }
    }
    return std::nullopt;
}

bool wanted_face(std::string_view name) {
    for (std::size_t k = 0; k < std::size(script_faces); ++k) {
        if (name == script_faces[k].face) return wanted.faces[first_script_face + k];
    }
    // A face of no script of the table (a caller's own): baked from the start.
    return true;
}

// What `install_fonts` baked, for `font()` to find; tied to the atlas it lives in.
struct Installed {
    ImFontAtlas* atlas = nullptr;
    std::vector<Baked> fonts;
    FontTable table;
    std::vector<std::vector<unsigned char>> fallback_bytes;
};
Installed installed;

std::vector<std::span<const unsigned char>> embedded(std::initializer_list<std::string_view> names) {
    std::vector<std::span<const unsigned char>> files;
    for (std::string_view n : names) {
        assets::Bytes b = assets::find(n);
        if (!b.empty()) files.push_back(b);
    }
    return files;
}

std::vector<std::span<const unsigned char>> code_pro(std::string_view weight) {
    std::vector<std::span<const unsigned char>> files;
    for (std::string_view subset : {"latin", "latin-ext", "vietnamese", "cyrillic", "greek"}) {
        std::string name = "source-code-pro-" + std::string(subset) + "-" + std::string(weight) + "-normal.woff2";
        assets::Bytes b = assets::find(name);
        if (!b.empty()) files.push_back(b);
    }
    return files;
}

std::vector<std::string>& family(FontTable& t, Family f) { return t.families[static_cast<std::size_t>(f)]; }

}  // namespace

std::string_view family_name(Family f) {
    switch (f) {
        case Family::Proportional: return "proportional";
        case Family::Monospace: return "monospace";
        case Family::Semibold: return "semibold";
        case Family::MonoMedium: return "mono-medium";
        case Family::MonoBold: return "mono-bold";
    }
    return "proportional";
}

std::span<const TextStyleEntry> text_styles() { return styles; }

const ImWchar* glyph_ranges() { return ranges; }
const ImWchar* arabic_ranges() { return arabic_script; }
const ImWchar* hebrew_ranges() { return hebrew_script; }

const Face* FontTable::face(std::string_view name) const {
    for (const Face& f : faces) {
        if (f.name == name) return &f;
    }
    return nullptr;
}

FallbackCandidates system_fallback_candidates() {
    const std::filesystem::path noto = "/usr/share/fonts/truetype/noto";
    return FallbackCandidates{
        {noto / "NotoSansArabic-Regular.ttf", noto / "NotoNaskhArabic-Regular.ttf"},
        {noto / "NotoSansHebrew-Regular.ttf", noto / "NotoSerifHebrew-Regular.ttf"},
        [&] {
            std::vector<ScriptFallback> out;
            for (const ScriptFace& f : script_faces) out.push_back({f.face, {noto / f.file}, f.ranges});
            return out;
        }(),
    };
}

std::optional<std::string> family_name_of(std::span<const unsigned char> bytes) {
    if (bytes.empty()) return std::nullopt;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return std::nullopt;
    std::optional<std::string> name;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) == 0) {
        if (face->family_name != nullptr && face->family_name[0] != '\0') name = face->family_name;
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return name;
}

std::optional<std::vector<unsigned char>> first_usable_font(std::span<const std::filesystem::path> candidates) {
    for (const std::filesystem::path& path : candidates) {
        auto bytes = files::read_bytes(path);
        if (!bytes) continue;
        std::vector<unsigned char> data(bytes->begin(), bytes->end());
        if (family_name_of(data)) return data;
    }
    return std::nullopt;
}

FontTable build_font_table(const FallbackCandidates& candidates,
                           std::vector<std::vector<unsigned char>>& fallback_storage) {
    FontTable t;
    t.faces.push_back({"sans", embedded({"Inter-Regular.otf"})});
    t.faces.push_back({"sans-semibold", embedded({"Inter-SemiBold.otf"})});
    t.faces.push_back({"mono", code_pro("400")});
    t.faces.push_back({"mono-medium", code_pro("500")});
    t.faces.push_back({"mono-bold", embedded({"space-mono-latin-700-normal.woff2", "space-mono-latin-ext-700-normal.woff2",
                                              "space-mono-vietnamese-700-normal.woff2"})});
    // Debian ships Inter's static faces only; the Regular serves as the wide-coverage
    // fallback, referenced in place like every embedded face.
    t.faces.push_back({"sans-repli", embedded({"Inter-Regular.otf"})});
    // The toolkit's own default faces: wide coverage (Greek, Cyrillic, arrows,
    // mathematical and box-drawing signs) behind the interface faces.
    t.faces.push_back({"toolkit-sans", embedded({"DejaVuSans.ttf"})});
    t.faces.push_back({"toolkit-mono", embedded({"DejaVuSansMono.ttf"})});

    family(t, Family::Proportional) = {"sans", "sans-repli", "toolkit-sans"};
    family(t, Family::Monospace) = {"mono", "toolkit-mono"};
    family(t, Family::Semibold) = {"sans-semibold", "sans"};
    family(t, Family::MonoMedium) = {"mono-medium", "mono"};
    family(t, Family::MonoBold) = {"mono-bold", "mono"};

    fallback_storage.clear();
    // The faces keep spans of the stored bytes: the storage never grows past this.
    fallback_storage.reserve(2 + candidates.scripts.size());
    std::vector<std::tuple<std::string, const std::vector<std::filesystem::path>*, const ImWchar*>> fallbacks = {
        {"repli-arabe", &candidates.arabic, arabic_script}, {"repli-hebreu", &candidates.hebrew, hebrew_script}};
    for (const ScriptFallback& s : candidates.scripts) fallbacks.emplace_back(s.face, &s.candidates, s.ranges);
    for (std::size_t k = 0; k < fallbacks.size(); ++k) {
        const auto& [name, paths, script] = fallbacks[k];
        auto bytes = first_usable_font(*paths);
        if (!bytes) continue;
        fallback_storage.push_back(std::move(*bytes));
        t.faces.push_back({name, {std::span<const unsigned char>(fallback_storage.back())}, script});
        // Arabic and Hebrew go into every family; the other scripts into the proportional one
        // only, where text fields and labels write them: baked into every size of every family
        // they would double the atlas's bake at start.
        if (k < 2) {
            for (auto& list : t.families) list.push_back(name);
        } else {
            family(t, Family::Proportional).push_back(name);
        }
    }
    return t;
}

void install_fonts(ImGuiContext* context, float pixel_scale, const FallbackCandidates* candidates) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context);
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    // A fresh atlas (a new context) bakes the scripts of the text it shows from then on.
    if (atlas->Fonts.empty()) wanted = Wanted{};
    wanted.rebake = false;
    atlas->Clear();
    atlas->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    atlas->FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;

    // The script fallbacks are read and baked once text of their script was shown: each adds
    // its share to the bake (Arabic's, in every family, more than a third of the whole), and
    // most fonts never show most scripts. The wide-coverage faces still write the Arabic and
    // Hebrew letters they have before that.
    FallbackCandidates baked = candidates != nullptr ? *candidates : system_fallback_candidates();
    if (!wanted.faces[arabic_face]) baked.arabic.clear();
    if (!wanted.faces[hebrew_face]) baked.hebrew.clear();
    std::erase_if(baked.scripts, [](const ScriptFallback& s) { return !wanted_face(s.face); });
    installed = Installed{};
    installed.atlas = atlas;
    installed.table = build_font_table(baked, installed.fallback_bytes);

    const float scale = std::isfinite(pixel_scale) && pixel_scale > 0.f ? pixel_scale : 1.f;
    for (const Bake& bake : bakes) {
        ImFont* font = nullptr;
        for (const std::string& face_name : installed.table.families[static_cast<std::size_t>(bake.family)]) {
            const Face* face = installed.table.face(face_name);
            if (face == nullptr) continue;
            for (std::span<const unsigned char> file : face->files) {
                ImFontConfig config;
                config.FontDataOwnedByAtlas = false;  // embedded bytes are referenced in place
                config.MergeMode = font != nullptr;
                config.GlyphRanges = face->ranges != nullptr ? face->ranges : ranges;
                config.PixelSnapH = true;
                ImFont* added = atlas->AddFontFromMemoryTTF(const_cast<unsigned char*>(file.data()),
                                                            static_cast<int>(file.size()), bake.size * scale, &config);
                if (font == nullptr) font = added;
            }
        }
        if (font != nullptr) installed.fonts.push_back({bake.family, bake.size, font});
    }
    if (installed.fonts.empty()) atlas->AddFontDefault();
    atlas->Build();
    // Glyphs are rasterised at the pixel scale but laid out in points.
    for (const Baked& b : installed.fonts) b.font->Scale = 1.f / scale;
    ImGui::GetIO().FontDefault = font(TextStyle::Body);
    ImGui::SetCurrentContext(previous);
}

namespace {

// Asks for the lazy face that covers `c`, if it is not baked yet; true when it asks.
bool ask_for(char32_t c) {
    const std::optional<std::size_t> face = lazy_face_of(c);
    if (!face || wanted.faces[*face]) return false;
    wanted.faces[*face] = true;
    wanted.rebake = true;
    return true;
}

}  // namespace

bool note_text(std::string_view text) {
    bool asked = false;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lazy scripts begin at U+0530: two-byte sequences from 0xD4 on, and longer.
        if (lead < 0xD4) {
            ++i;
            continue;
        }
        unsigned int c = 0;
        const int length = ImTextCharFromUtf8(&c, text.data() + i, text.data() + text.size());
        if (length <= 0) break;
        i += static_cast<std::size_t>(length);
        asked = ask_for(static_cast<char32_t>(c)) || asked;
    }
    return asked;
}

bool note_typed_characters() {
    if (ImGui::GetCurrentContext() == nullptr) return false;
    bool asked = false;
    for (const ImWchar c : ImGui::GetIO().InputQueueCharacters) asked = ask_for(static_cast<char32_t>(c)) || asked;
    return asked;
}

bool take_rebake_request() { return std::exchange(wanted.rebake, false); }

std::size_t unshown_characters(const ImFont* font, std::string_view text) {
    if (font == nullptr) return 0;
    std::size_t count = 0;
    const char* s = text.data();
    const char* end = s + text.size();
    while (s < end) {
        unsigned int c = 0;
        const int length = ImTextCharFromUtf8(&c, s, end);
        if (length <= 0) break;
        s += length;
        if (c == '\n' || c == '\r' || c == '\t') continue;
        if (c > IM_UNICODE_CODEPOINT_MAX || font->FindGlyphNoFallback(static_cast<ImWchar>(c)) == nullptr) ++count;
    }
    return count;
}

ImFont* font(Family f, float size) {
    ImGuiContext* context = ImGui::GetCurrentContext();
    if (context == nullptr) return nullptr;
    if (installed.atlas != ImGui::GetIO().Fonts) return ImGui::GetIO().Fonts->Fonts.empty() ? nullptr : ImGui::GetIO().Fonts->Fonts[0];
    // The nearest bake, a larger one before a smaller one at the same distance: text made
    // smaller stays sharper than text made larger.
    ImFont* best = nullptr;
    float best_gap = 0.f;
    for (const Baked& b : installed.fonts) {
        if (b.family != f) continue;
        const float gap = std::fabs(b.size - size) - (b.size >= size ? 0.001f : 0.f);
        if (best == nullptr || gap < best_gap) {
            best = b.font;
            best_gap = gap;
        }
    }
    if (best == nullptr && !installed.fonts.empty()) best = installed.fonts.front().font;
    return best;
}

float size_of(TextStyle style) {
    for (const TextStyleEntry& s : styles) {
        if (s.style == style) return s.size;
    }
    return 12.5f;
}

ImFont* font(TextStyle style) {
    for (const TextStyleEntry& s : styles) {
        if (s.style == style) return font(s.family, s.size);
    }
    return font(Family::Proportional, 12.5f);
}

}  // namespace quillery::theme
