// The edit line shaped with a compiled font: Arabic letters opened one by one become the
// joined forms and ligatures the font makes of them, the caret and the current entry stay on
// the same letters, and a line waits while no compiled font is there. The compiled font is
// DejaVu Sans, whose presentation forms are named "uniFExx"; the edited font holds glyphs of
// those names, as a source with joined forms does.
#include <filesystem>

#include <gtest/gtest.h>

#include "app/ui/editview/editview.h"
#include "app/ui/editview/shaping.h"
#include "core/compile/compile.h"
#include "core/files/files.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/sfnt/sfnt.h"
#include "support/naskh_names.h"

namespace quillery {
namespace {

namespace ev = ui::editview;
using EditShapingLine = std::vector<std::string>;

const sfnt::Compiled* dejavu() {
    static const std::optional<sfnt::Compiled> compiled = []() -> std::optional<sfnt::Compiled> {
        auto bytes = files::read_bytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        if (!bytes) return std::nullopt;
        auto made = sfnt::Compiled::create(sfnt::Bytes(bytes->begin(), bytes->end()));
        if (!made) return std::nullopt;
        return std::move(*made);
    }();
    return compiled ? &*compiled : nullptr;
}

// beh, yeh, teh, lam, alef, meem and seen with their code points; the joined forms and the
// lam-alef ligatures without any, as in a source. No glyph of the final beh form (uniFE90).
model::Font arabic_font() {
    model::Font font;
    for (auto [name, code] : std::initializer_list<std::pair<const char*, std::uint32_t>>{
             {"uni0628", 0x0628}, {"uni064A", 0x064A}, {"uni062A", 0x062A}, {"uni0644", 0x0644},
             {"uni0627", 0x0627}, {"uni0645", 0x0645}, {"uni0633", 0x0633}, {"H", 'H'}, {"o", 'o'}})
        font.add_glyph(model::Glyph::make(name, code));
    for (const char* name : {"uniFE91", "uniFEF4", "uniFE96", "uniFEFB", "uniFEFC", "uniFEB3", "uniFEE3"})
        font.add_glyph(model::Glyph::make(name));
    font.reindex();
    return font;
}

struct EditShapingCase {
    const char* what;
    EditShapingLine line;
    std::size_t cursor, current;
    EditShapingLine shaped;
    std::size_t cursor_after, current_after;
};

TEST(EditLineShaping, ArabicRunsBecomeTheFontsJoinedFormsAndLigatures) {
    ASSERT_NE(dejavu(), nullptr);
    const model::Font font = arabic_font();
    const EditShapingCase cases[] = {
        // بيت: initial beh, medial yeh, final teh; the caret after the last letter stays there.
        {"word", {"uni0628", "uni064A", "uni062A"}, 3, 2, {"uniFE91", "uniFEF4", "uniFE96"}, 3, 2},
        // لا: two entries become one; the caret after them moves back by one.
        {"lam-alef", {"uni0644", "uni0627"}, 2, 1, {"uniFEFB"}, 1, 0},
        // سلام: the ligature in the middle of a word; the caret between lam and alef falls
        // after the ligature, the current entry after it moves back by one.
        {"ligature inside a word", {"uni0633", "uni0644", "uni0627", "uni0645"}, 2, 3,
         {"uniFEB3", "uniFEFC", "uni0645"}, 2, 2},
        // Latin letters around the run are left alone, their positions kept.
        {"runs between Latin letters", {"H", "uni0644", "uni0627", "o"}, 4, 3, {"H", "uniFEFB", "o"}, 3, 2},
        // بب: the initial form is in the font, the final form uniFE90 is not: that entry stays.
        {"a form the font lacks", {"uni0628", "uni0628"}, 2, 0, {"uniFE91", "uni0628"}, 2, 0},
        {"Latin only", {"H", "o"}, 1, 0, {"H", "o"}, 1, 0},
    };
    for (const EditShapingCase& c : cases) {
        SCOPED_TRACE(c.what);
        ev::EditView view;
        view.edit_line = c.line;
        view.cursor = c.cursor;
        view.current = c.current;
        view.awaiting_shaping = true;
        ev::shape_edit_text(view, font, dejavu());
        EXPECT_EQ(view.edit_line, c.shaped);
        EXPECT_EQ(view.cursor, c.cursor_after);
        EXPECT_EQ(view.current, c.current_after);
        EXPECT_FALSE(view.awaiting_shaping);
    }
}

TEST(EditLineShaping, NewNamesRememberTheirCharactersSoShapingAgainChangesNothing) {
    ASSERT_NE(dejavu(), nullptr);
    const model::Font font = arabic_font();
    ev::EditView view;
    view.edit_line = {"uni0633", "uni0644", "uni0627", "uni0645"};
    view.cursor = 4;
    ev::shape_edit_text(view, font, dejavu());
    ASSERT_EQ(view.edit_line, (EditShapingLine{"uniFEB3", "uniFEFC", "uni0645"}));
    EXPECT_EQ(view.glyph_chars.at("uniFEB3"), U'\u0633');
    EXPECT_EQ(view.glyph_char_lists.at("uniFEFC"), U"\u0644\u0627");
    EXPECT_EQ(ev::line_texts(view, font), (std::vector<std::u32string>{U"\u0633", U"\u0644\u0627", U"\u0645"}));
    // The canvas classes the new glyphs as Arabic letters through what they stand for.
    EXPECT_EQ(ev::char_for_glyph_name(view, font, "uniFEB3"), U'\u0633');

    const EditShapingLine before = view.edit_line;
    ev::shape_edit_text(view, font, dejavu());
    EXPECT_EQ(view.edit_line, before);
    EXPECT_EQ(view.cursor, 3u);

    // A letter typed after the word is shaped with it: the meem before it takes its initial
    // form; the beh's final form is not in the font, so the beh stays as typed.
    view.edit_line.push_back("uni0628");
    view.cursor = 4;
    ev::shape_edit_text(view, font, dejavu());
    EXPECT_EQ(view.edit_line, (EditShapingLine{"uniFEB3", "uniFEFC", "uniFEE3", "uni0628"}));
    EXPECT_EQ(view.cursor, 4u);
}

TEST(EditLineShaping, WithoutACompiledFontArabicWaitsAndLatinDoesNot) {
    const model::Font font = arabic_font();
    ev::EditView view;
    view.edit_line = {"H", "uni0628", "uni064A"};
    view.cursor = 3;
    ev::shape_edit_text(view, font, nullptr);
    EXPECT_TRUE(view.awaiting_shaping);
    EXPECT_EQ(view.edit_line, (EditShapingLine{"H", "uni0628", "uni064A"}));
    // The road without a font argument is the same wait.
    view.awaiting_shaping = false;
    ev::shape_edit_text(view, font);
    EXPECT_TRUE(view.awaiting_shaping);

    view.edit_line = {"H", "o"};
    ev::shape_edit_text(view, font, nullptr);
    EXPECT_FALSE(view.awaiting_shaping);

    // Once the font is there the waiting word is joined.
    if (dejavu() == nullptr) GTEST_SKIP() << "DejaVu Sans is not installed";
    view.edit_line = {"uni0628", "uni064A", "uni062A"};
    view.cursor = 3;
    ev::shape_edit_text(view, font, nullptr);
    ASSERT_TRUE(view.awaiting_shaping);
    ev::shape_edit_text(view, font, dejavu());
    EXPECT_FALSE(view.awaiting_shaping);
    EXPECT_EQ(view.edit_line, (EditShapingLine{"uniFE91", "uniFEF4", "uniFE96"}));
    EXPECT_EQ(view.cursor, 3u);
}

// A font named as Noto Naskh Arabic names its glyphs, compiled by our own compiler: the binary
// calls "kaf-ar.init" by its production name, and the line finds the font's glyphs through the
// build's glyph order instead. "كتب لا" takes its initial, medial and final forms and the
// lam-alef ligature; the caret after the last letter stays after it.
TEST(EditLineShaping, AFontNamedByItsFamilyIsJoinedThroughTheBuildsGlyphOrder) {
    const model::Font font = test::naskh_named_font();
    compile::GlyphOrderRecord record;
    auto bytes = compile::compile(font);
    ASSERT_TRUE(bytes) << bytes.error().text();
    std::vector<std::string> order = record.take();
    ASSERT_FALSE(order.empty());
    const auto named_by_binary = sfnt::Compiled::create(*bytes);
    auto compiled = sfnt::Compiled::create(*bytes, order);
    ASSERT_TRUE(compiled && named_by_binary);
    const auto init = std::ranges::find(order, "kaf-ar.init");
    ASSERT_NE(init, order.end());
    const auto gid = static_cast<std::uint32_t>(init - order.begin());
    EXPECT_EQ(compiled->own_name(gid), "kaf-ar.init");
    EXPECT_NE(compiled->glyph_names()[gid], "kaf-ar.init");
    EXPECT_EQ(named_by_binary->own_name(gid), compiled->glyph_names()[gid]);

    const EditShapingLine typed = ev::glyph_names_for_text("كتب لا", font);
    ASSERT_EQ(typed, (EditShapingLine{"kaf-ar", "teh-ar", "beh-ar", "space", "lam-ar", "alef-ar"}));
    struct Case {
        const char* what;
        const sfnt::Compiled* compiled;
        EditShapingLine shaped;
        std::size_t cursor_after;
    };
    const Case cases[] = {
        {"through the build's order", &*compiled,
         {"kaf-ar.init", "teh-ar.medi", "beh-ar.fina", "space", "lam_alef-ar"}, 5},
        // The binary's names are not the font's: nothing is found, the line stays as typed.
        {"by the binary's names", &*named_by_binary, typed, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ev::EditView view;
        view.edit_line = typed;
        view.cursor = typed.size();
        ev::shape_edit_text(view, font, c.compiled);
        EXPECT_EQ(view.edit_line, c.shaped);
        EXPECT_EQ(view.cursor, c.cursor_after);
    }
    // Typed letter by letter, the line shaped after each: a form already in the line stands
    // for its letter, not for the presentation form its glyph carries, and the next letters
    // still join it.
    ev::EditView view;
    for (const std::string& name : typed) {
        view.edit_line.push_back(name);
        view.cursor = view.edit_line.size();
        ev::shape_edit_text(view, font, &*compiled);
    }
    EXPECT_EQ(view.edit_line, cases[0].shaped);
    EXPECT_EQ(view.cursor, 5u);
}

}  // namespace
}  // namespace quillery
