// The palettes, the toolkit style of each theme and the interface fonts.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "app/theme/scripts.h"
#include "core/assets/assets.h"
#include "app/theme/theme.h"
#include "support/headless_ui.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using theme::Rgba;

TEST(Palette, EntriesOfBothThemes) {
    struct Row {
        std::size_t index;
        Rgba dark;
        Rgba light;
    };
    const Row rows[] = {
        {0, {0x1f, 0x1f, 0x1f, 255}, {0xe4, 0xe4, 0xe4, 255}},
        {4, {0x2f, 0x3d, 0x33, 255}, {0xd3, 0xec, 0xdb, 255}},
        {10, {0xe8, 0xe8, 0xe8, 255}, {0x11, 0x11, 0x11, 255}},
        {14, {0x4a, 0xde, 0x80, 255}, {0x02, 0x76, 0x32, 255}},
        {15, {0x4a, 0xde, 0x80, 44}, {0x02, 0x76, 0x32, 40}},
        {16, {0x0b, 0x12, 0x0d, 255}, {0xff, 0xff, 0xff, 255}},
        {20, {0xe0, 0xa3, 0x3a, 255}, {0x8b, 0x5c, 0x04, 255}},
    };
    const theme::Palette dark = theme::palette(false);
    const theme::Palette light = theme::palette(true);
    for (const Row& r : rows) {
        EXPECT_EQ(dark[r.index], r.dark) << "dark entry " << r.index;
        EXPECT_EQ(light[r.index], r.light) << "light entry " << r.index;
    }
    for (std::size_t i = 0; i < 21; ++i) {
        if (i == 15) continue;
        EXPECT_EQ(dark[i].a, 255) << i;
        EXPECT_EQ(light[i].a, 255) << i;
    }
}

TEST(Palette, AccentPressedFillIsEachChannelTimesPoint85Rounded) {
    EXPECT_EQ(theme::palette(false)[theme::Accent].scaled(0.85f), (Rgba{63, 189, 109, 255}));
    EXPECT_EQ(theme::palette(true)[theme::Accent].scaled(0.85f), (Rgba{2, 100, 43, 255}));
}

TEST(TextStyles, ExactlyTheFiveOfTheInterface) {
    const auto styles = theme::text_styles();
    ASSERT_EQ(styles.size(), 5u);
    const std::pair<std::string_view, float> expected[] = {
        {"small", 11.5f}, {"body", 12.5f}, {"button", 12.5f}, {"heading", 15.f}, {"monospace", 11.f}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(styles[i].name, expected[i].first);
        EXPECT_EQ(styles[i].size, expected[i].second);
    }
    EXPECT_EQ(styles[3].family, theme::Family::Semibold);
    EXPECT_EQ(styles[4].family, theme::Family::Monospace);
}

// Field by field: the bytes of the record also hold padding, which a copy need not carry.
bool same_style(const ImGuiStyle& a, const ImGuiStyle& b) {
    const auto same2 = [](ImVec2 u, ImVec2 v) { return u.x == v.x && u.y == v.y; };
    const bool scalars =
        a.Alpha == b.Alpha && a.DisabledAlpha == b.DisabledAlpha && same2(a.WindowPadding, b.WindowPadding) &&
        a.WindowRounding == b.WindowRounding && a.WindowBorderSize == b.WindowBorderSize &&
        same2(a.WindowMinSize, b.WindowMinSize) && same2(a.WindowTitleAlign, b.WindowTitleAlign) &&
        a.WindowMenuButtonPosition == b.WindowMenuButtonPosition && a.ChildRounding == b.ChildRounding &&
        a.ChildBorderSize == b.ChildBorderSize && a.PopupRounding == b.PopupRounding &&
        a.PopupBorderSize == b.PopupBorderSize && same2(a.FramePadding, b.FramePadding) &&
        a.FrameRounding == b.FrameRounding && a.FrameBorderSize == b.FrameBorderSize &&
        same2(a.ItemSpacing, b.ItemSpacing) && same2(a.ItemInnerSpacing, b.ItemInnerSpacing) &&
        same2(a.CellPadding, b.CellPadding) && same2(a.TouchExtraPadding, b.TouchExtraPadding) &&
        a.IndentSpacing == b.IndentSpacing && a.ColumnsMinSpacing == b.ColumnsMinSpacing &&
        a.ScrollbarSize == b.ScrollbarSize && a.ScrollbarRounding == b.ScrollbarRounding &&
        a.GrabMinSize == b.GrabMinSize && a.GrabRounding == b.GrabRounding &&
        a.LogSliderDeadzone == b.LogSliderDeadzone && a.TabRounding == b.TabRounding &&
        a.TabBorderSize == b.TabBorderSize && a.TabMinWidthForCloseButton == b.TabMinWidthForCloseButton &&
        a.ColorButtonPosition == b.ColorButtonPosition && same2(a.ButtonTextAlign, b.ButtonTextAlign) &&
        same2(a.SelectableTextAlign, b.SelectableTextAlign) && same2(a.DisplayWindowPadding, b.DisplayWindowPadding) &&
        same2(a.DisplaySafeAreaPadding, b.DisplaySafeAreaPadding) && a.MouseCursorScale == b.MouseCursorScale &&
        a.AntiAliasedLines == b.AntiAliasedLines && a.AntiAliasedLinesUseTex == b.AntiAliasedLinesUseTex &&
        a.AntiAliasedFill == b.AntiAliasedFill && a.CurveTessellationTol == b.CurveTessellationTol &&
        a.CircleTessellationMaxError == b.CircleTessellationMaxError;
    if (!scalars) return false;
    for (int i = 0; i < ImGuiCol_COUNT; ++i) {
        const ImVec4 u = a.Colors[i], v = b.Colors[i];
        if (u.x != v.x || u.y != v.y || u.z != v.z || u.w != v.w) return false;
    }
    return true;
}

TEST(Apply, SwitchingThemesBackAndForthGivesTheStartingStyle) {
    test::HeadlessUi ui(false);
    const ImGuiStyle dark_at_start = ImGui::GetStyle();
    theme::apply(ImGui::GetCurrentContext(), true);
    const ImGuiStyle light_first = ImGui::GetStyle();
    EXPECT_FALSE(same_style(dark_at_start, light_first));
    for (int i = 0; i < 2; ++i) {
        theme::apply(ImGui::GetCurrentContext(), false);
        EXPECT_TRUE(same_style(ImGui::GetStyle(), dark_at_start));
        EXPECT_FALSE(theme::current_is_light());
        theme::apply(ImGui::GetCurrentContext(), true);
        EXPECT_TRUE(same_style(ImGui::GetStyle(), light_first));
        EXPECT_EQ(theme::current_palette(), theme::palette(true));
    }
}

TEST(Apply, StyleFollowsThePaletteAndTheInterfaceLengths) {
    test::HeadlessUi ui(true);
    const ImGuiStyle& s = ImGui::GetStyle();
    const theme::Palette p = theme::palette(true);
    const auto same = [](ImVec4 v, Rgba c) {
        return ImGui::ColorConvertFloat4ToU32(v) == c.u32();
    };
    EXPECT_TRUE(same(s.Colors[ImGuiCol_WindowBg], p[theme::Panel]));
    EXPECT_TRUE(same(s.Colors[ImGuiCol_Text], p[theme::Text]));
    EXPECT_TRUE(same(s.Colors[ImGuiCol_FrameBg], p[theme::Field]));
    EXPECT_TRUE(same(s.Colors[ImGuiCol_Border], p[theme::Border]));
    EXPECT_TRUE(same(s.Colors[ImGuiCol_Button], p[theme::Faint]));
    EXPECT_TRUE(same(s.Colors[ImGuiCol_ButtonHovered], Rgba{0xd4, 0xd4, 0xd4, 255}));
    EXPECT_EQ(s.WindowRounding, 3.f);
    EXPECT_EQ(s.ItemSpacing.x, 6.f);
    EXPECT_EQ(s.ItemSpacing.y, 4.f);
    EXPECT_EQ(s.ScrollbarSize, 10.f);
    // A text field in body text is exactly the interaction height.
    EXPECT_FLOAT_EQ(12.5f + 2.f * s.FramePadding.y, theme::interact_height);
}

TEST(Fonts, EmbeddedFacesAreRealFonts) {
    const std::pair<std::string_view, std::string_view> faces[] = {
        {"Inter-Regular.otf", "Inter"},
        {"Inter-SemiBold.otf", "Inter"},
        {"DejaVuSans.ttf", "DejaVu Sans"},
        {"source-code-pro-latin-400-normal.woff2", "Source Code Pro"},
        {"source-code-pro-greek-500-normal.woff2", "Source Code Pro"},
        {"space-mono-latin-700-normal.woff2", "Space Mono"},
    };
    for (const auto& [file, family] : faces) {
        auto name = theme::family_name_of(assets::find(file));
        ASSERT_TRUE(name.has_value()) << file;
        EXPECT_TRUE(name->starts_with(family)) << file << ": " << *name;
    }
    EXPECT_FALSE(theme::family_name_of({}).has_value());
    EXPECT_TRUE(assets::find("no-such-file.ttf").empty());
}

TEST(Fonts, FallbackIsTheFirstCandidateThatIsAFont) {
    test::TempDir dir;
    test::write_file(dir / "empty.ttf", "");
    test::write_file(dir / "text.ttf", "not a font at all, only words");
    const auto dejavu = assets::find("DejaVuSans.ttf");
    test::write_file(dir / "good.ttf", std::string(dejavu.begin(), dejavu.end()));

    const std::vector<std::filesystem::path> skip_broken = {dir / "missing.ttf", dir / "empty.ttf", dir / "text.ttf",
                                                            dir / "good.ttf"};
    auto found = theme::first_usable_font(skip_broken);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->size(), dejavu.size());

    const std::vector<std::filesystem::path> none_usable = {dir / "missing.ttf", dir / "empty.ttf"};
    EXPECT_FALSE(theme::first_usable_font(none_usable).has_value());
}

TEST(Fonts, FamiliesInLookupOrderWithFallbacksAtTheEnd) {
    test::TempDir dir;
    const auto dejavu = assets::find("DejaVuSans.ttf");
    test::write_file(dir / "arabic.ttf", std::string(dejavu.begin(), dejavu.end()));
    std::vector<std::vector<unsigned char>> storage;

    const theme::FontTable bare = theme::build_font_table({{dir / "none.ttf"}, {}}, storage);
    using F = theme::Family;
    const auto fam = [](const theme::FontTable& t, F f) { return t.families[static_cast<std::size_t>(f)]; };
    EXPECT_EQ(fam(bare, F::Proportional), (std::vector<std::string>{"sans", "sans-repli", "toolkit-sans"}));
    EXPECT_EQ(fam(bare, F::Monospace), (std::vector<std::string>{"mono", "toolkit-mono"}));
    EXPECT_EQ(fam(bare, F::Semibold), (std::vector<std::string>{"sans-semibold", "sans"}));
    EXPECT_EQ(fam(bare, F::MonoMedium), (std::vector<std::string>{"mono-medium", "mono"}));
    EXPECT_EQ(fam(bare, F::MonoBold), (std::vector<std::string>{"mono-bold", "mono"}));
    EXPECT_EQ(bare.face("repli-arabe"), nullptr);
    for (const char* face : {"sans", "sans-semibold", "mono", "mono-medium", "mono-bold", "sans-repli"}) {
        ASSERT_NE(bare.face(face), nullptr) << face;
        EXPECT_FALSE(bare.face(face)->files.empty()) << face;
    }

    const theme::FontTable with_arabic = theme::build_font_table({{dir / "arabic.ttf"}, {dir / "none.ttf"}}, storage);
    ASSERT_NE(with_arabic.face("repli-arabe"), nullptr);
    EXPECT_EQ(with_arabic.face("repli-hebreu"), nullptr);
    for (const auto& list : with_arabic.families) EXPECT_EQ(list.back(), "repli-arabe");
}

TEST(Fonts, BakedFamiliesCoverTheirScripts) {
    test::HeadlessUi ui;
    ImFont* body = theme::font(theme::TextStyle::Body);
    ImFont* mono = theme::font(theme::Family::Monospace, 11.f);
    ImFont* bold = theme::font(theme::Family::MonoBold, 12.5f);
    ASSERT_NE(body, nullptr);
    ASSERT_NE(mono, nullptr);
    EXPECT_NE(body, mono);
    EXPECT_EQ(ImGui::GetIO().FontDefault, body);
    EXPECT_FLOAT_EQ(body->FontSize, 12.5f);
    // Latin, Greek and Cyrillic from the faces themselves; arrows and box drawing from
    // the wide-coverage fallback.
    for (ImWchar c : {ImWchar('a'), ImWchar(0x00E9), ImWchar(0x0416), ImWchar(0x03A9), ImWchar(0x2192), ImWchar(0x2500)}) {
        EXPECT_NE(body->FindGlyphNoFallback(c), nullptr) << std::hex << c;
        EXPECT_NE(mono->FindGlyphNoFallback(c), nullptr) << std::hex << c;
    }
    // The monospace faces are monospaced.
    EXPECT_EQ(mono->FindGlyph('i')->AdvanceX, mono->FindGlyph('m')->AdvanceX);
    EXPECT_EQ(bold->FindGlyph('i')->AdvanceX, bold->FindGlyph('W')->AdvanceX);
    EXPECT_NE(body->FindGlyph('i')->AdvanceX, body->FindGlyph('m')->AdvanceX);
}

// The interface writes every character of the scripts it supports: the Arabic letters the
// wide-coverage faces lack (alef wasla U+0671, the supplement and the presentation forms, in
// every family) and Hebrew (in the monospace and semibold families) come from the system's
// Noto faces, merged as fallbacks into every family. Each is baked once text of its script was
// shown, Arabic's alone more than a third of the atlas: the start bakes neither.
TEST(Fonts, ArabicAndHebrewAreCoveredWholeOnceShown) {
    const theme::FallbackCandidates candidates = theme::system_fallback_candidates();
    if (!theme::first_usable_font(candidates.arabic) || !theme::first_usable_font(candidates.hebrew))
        GTEST_SKIP() << "the Noto faces of scripts/install-deps.sh are not installed";
    const std::vector<ImWchar> arabic = {0x0627, 0x0670, 0x0671, 0x06CC, 0x0750, 0x08A0, 0xFB50, 0xFDF2, 0xFEFB};
    const std::vector<ImWchar> hebrew = {0x05D0, 0x05B4, 0xFB2A};
    test::HeadlessUi ui;
    const auto fonts = [] {
        return std::vector<ImFont*>{theme::font(theme::TextStyle::Body), theme::font(theme::Family::Monospace, 11.f),
                                    theme::font(theme::Family::Semibold, 15.f), theme::font(theme::Family::MonoBold, 12.5f)};
    };
    const auto covered = [](ImFont* font, const std::vector<ImWchar>& characters) {
        return std::ranges::all_of(characters, [&](ImWchar c) { return font->FindGlyphNoFallback(c) != nullptr; });
    };
    for (ImFont* font : fonts()) {
        ASSERT_NE(font, nullptr);
        EXPECT_FALSE(covered(font, arabic)) << font->FontSize;
        EXPECT_EQ(font->FindGlyphNoFallback(0x0671), nullptr) << font->FontSize;
    }
    EXPECT_EQ(theme::font(theme::Family::Semibold, 15.f)->FindGlyphNoFallback(0x05D0), nullptr);
    EXPECT_FALSE(theme::take_rebake_request());

    // Hebrew shown (a glyph name, a sample text) asks for its fallback alone, once.
    EXPECT_TRUE(theme::note_text("שלום"));
    EXPECT_FALSE(theme::note_text("א"));
    EXPECT_TRUE(theme::take_rebake_request());
    theme::install_fonts(ImGui::GetCurrentContext(), 1.f);
    for (ImFont* font : fonts()) {
        EXPECT_TRUE(covered(font, hebrew)) << font->FontSize;
        EXPECT_EQ(font->FindGlyphNoFallback(0x0671), nullptr) << font->FontSize;
    }
    // Then Arabic, by a presentation form alone: the whole script in every family.
    EXPECT_TRUE(theme::note_text("ﻻ"));
    EXPECT_TRUE(theme::take_rebake_request());
    theme::install_fonts(ImGui::GetCurrentContext(), 1.f);
    for (ImFont* font : fonts()) {
        EXPECT_TRUE(covered(font, arabic)) << font->FontSize;
        EXPECT_TRUE(covered(font, hebrew)) << font->FontSize;
    }
    EXPECT_FALSE(theme::note_text("كتب א"));
    EXPECT_FALSE(theme::take_rebake_request());
}

// Characters typed in a field ask for their script's fallback before the field is drawn,
// whatever the field: the toolkit's input queue is read at the frame's start.
TEST(Fonts, TypedCharactersAskForTheirScript) {
    test::HeadlessUi ui;
    ImGuiIO& io = ImGui::GetIO();
    io.AddInputCharactersUTF8("abc é");
    EXPECT_FALSE(theme::note_typed_characters());
    io.AddInputCharactersUTF8("ك");
    EXPECT_TRUE(theme::note_typed_characters());
    EXPECT_TRUE(theme::take_rebake_request());
    io.InputQueueCharacters.resize(0);
    EXPECT_FALSE(theme::note_typed_characters());
}

// The Preview's text box and the edit line's entry write Bengali, Devanagari, Khmer, Thai and
// the other scripts of the glyph data with the system's Noto faces of those scripts, merged as
// fallbacks into the proportional family, at every size; a face that is not installed leaves
// only its script out. A script's face is baked once text of that script was shown, not at
// start: the start bakes none of them.
TEST(Fonts, TheOtherScriptsAreCoveredByTheirSystemFaces) {
    const theme::FallbackCandidates candidates = theme::system_fallback_candidates();
    test::HeadlessUi ui;
    ImFont* start = theme::font(theme::TextStyle::Body);
    for (ImWchar c : {ImWchar(0x0995), ImWchar(0x0915), ImWchar(0x1780), ImWchar(0x0E01)})
        EXPECT_EQ(start->FindGlyphNoFallback(c), nullptr) << std::hex << c;
    EXPECT_FALSE(theme::take_rebake_request());

    // Latin, Greek, Cyrillic and the scripts already asked for ask for nothing.
    EXPECT_FALSE(theme::note_text("Hamburgefonstiv \u00e9\u0416\u03a9"));
    EXPECT_FALSE(theme::take_rebake_request());
    // Shown text of the other scripts (Bengali, Devanagari, Khmer, Thai, Tamil, Myanmar) asks for
    // their faces, once; the rebuild bakes them.
    EXPECT_TRUE(theme::note_text("\u0995\u09bf \u0915\u093f \u1780\u17be \u0e01 \u0b95 \u1000"));
    EXPECT_FALSE(theme::note_text("\u0995\u09b0"));
    EXPECT_TRUE(theme::take_rebake_request());
    EXPECT_FALSE(theme::take_rebake_request());
    theme::install_fonts(ImGui::GetCurrentContext(), 1.f);
    // A script that only a cut sequence names asks for nothing.
    EXPECT_FALSE(theme::note_text("\xe0\xa8"));
    const std::pair<const char*, std::vector<ImWchar>> scripts[] = {
        {"repli-bengali", {0x0995, 0x09BF, 0x09CD, 0x09B0}}, {"repli-devanagari", {0x0915, 0x093F, 0x094D}},
        {"repli-khmer", {0x1780, 0x17BE, 0x17D2, 0x179A}},   {"repli-thai", {0x0E01, 0x0E33}},
        {"repli-tamil", {0x0B95}},                           {"repli-birman", {0x1000}},
    };
    for (const auto& [face, characters] : scripts) {
        const auto it = std::ranges::find(candidates.scripts, std::string(face), &theme::ScriptFallback::face);
        ASSERT_NE(it, candidates.scripts.end()) << face;
        if (!theme::first_usable_font(it->candidates)) {
            ADD_FAILURE() << face << ": the Noto face of scripts/install-deps.sh is not installed";
            continue;
        }
        for (ImFont* font : {theme::font(theme::TextStyle::Body), theme::font(theme::Family::Proportional, 11.f),
                             theme::font(theme::Family::Proportional, 15.f)})
            for (ImWchar c : characters) EXPECT_NE(font->FindGlyphNoFallback(c), nullptr) << face << " " << std::hex << c;
    }
    // Without those faces the interface still starts, with its other scripts.
    theme::FallbackCandidates without = candidates;
    for (theme::ScriptFallback& s : without.scripts) s.candidates = {"/nonexistent/none.ttf"};
    theme::install_fonts(ImGui::GetCurrentContext(), 1.f, &without);
    ImFont* body = theme::font(theme::TextStyle::Body);
    EXPECT_EQ(body->FindGlyphNoFallback(0x0995), nullptr);
    EXPECT_NE(body->FindGlyphNoFallback('a'), nullptr);
    // A script asked for whose face is missing asks no more: the window does not bake again.
    EXPECT_FALSE(theme::note_text("\u0995"));
    EXPECT_FALSE(theme::take_rebake_request());
}

// The sizes the panels write in (the console's 11.5-point monospace, the status bar's 11,
// the welcome screen's 13.5 and 15) come from a bake of their own, never scaled from a
// neighbour; a size without a bake takes the nearest, the larger one on a tie.
TEST(Fonts, EverySizeInUseHasItsOwnBake) {
    test::HeadlessUi ui;
    using theme::Family;
    const std::pair<Family, float> used[] = {
        {Family::Monospace, 11.5f},    {Family::Monospace, 11.f},     {Family::Monospace, 10.f},
        {Family::Proportional, 11.f},  {Family::Proportional, 11.5f}, {Family::Proportional, 12.5f},
        {Family::Proportional, 13.5f}, {Family::Proportional, 15.f},  {Family::Semibold, 15.f},
    };
    for (const auto& [family, size] : used) {
        ImFont* f = theme::font(family, size);
        ASSERT_NE(f, nullptr);
        EXPECT_FLOAT_EQ(f->FontSize * f->Scale, size) << static_cast<int>(family) << " " << size;
    }
    EXPECT_FLOAT_EQ(theme::font(Family::Monospace, 10.25f)->FontSize, 10.5f);
}

TEST(Fonts, PixelScaleSharpensGlyphsWithoutGrowingTheLayout) {
    test::HeadlessUi ui;
    ImFont* body = theme::font(theme::TextStyle::Body);
    const float width_at_1 = body->CalcTextSizeA(12.5f, FLT_MAX, 0.f, "Quillery").x;
    theme::install_fonts(ImGui::GetCurrentContext(), 2.f);
    body = theme::font(theme::TextStyle::Body);
    EXPECT_FLOAT_EQ(body->FontSize, 25.f);
    EXPECT_FLOAT_EQ(body->FontSize * body->Scale, 12.5f);
    EXPECT_NEAR(body->CalcTextSizeA(12.5f, FLT_MAX, 0.f, "Quillery").x, width_at_1, 2.f);
    // Nonsense scales fall back to 1.
    theme::install_fonts(ImGui::GetCurrentContext(), std::nanf(""));
    EXPECT_FLOAT_EQ(theme::font(theme::TextStyle::Body)->FontSize, 12.5f);
}

}  // namespace
}  // namespace quillery
