// The edit line shaped with a compiled font: Arabic letters opened one by one become the
// joined forms and ligatures the font makes of them, the caret and the current entry stay on
// the same letters, and a line waits while no compiled font is there. The compiled font is
// DejaVu Sans, whose presentation forms are named "uniFExx"; the edited font holds glyphs of
// those names, as a source with joined forms does.
#include <algorithm>
#include <filesystem>
#include <ostream>

#include <gtest/gtest.h>

#include "app/ui/editview/editview.h"
#include "app/ui/editview/shaping.h"
#include "core/compile/compile.h"
#include "core/files/files.h"
#include "core/glyphdata/glyphdata.h"
#include "core/glyphs/glyphs.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/sfnt/sfnt.h"
#include "support/khmer_font.h"
#include "support/naskh_names.h"
#include "support/test_support.h"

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
    std::vector<std::string> order;
    auto bytes = compile::compile(font, {.glyph_order = &order});
    ASSERT_TRUE(bytes) << bytes.error().message_in(true);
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

// The font compiled by our own compiler, its glyphs known by the build's glyph order.
std::optional<sfnt::Compiled> compiled_by_order(const model::Font& font) {
    std::vector<std::string> order;
    auto bytes = compile::compile(font, {.glyph_order = &order});
    if (!bytes) {
        ADD_FAILURE() << bytes.error().message_in(true);
        return std::nullopt;
    }
    auto compiled = sfnt::Compiled::create(*bytes, std::move(order));
    if (!compiled) return std::nullopt;
    return std::move(*compiled);
}

// The text typed letter by letter into an empty line, the line shaped after each.
ev::EditView typed_into_line(const model::Font& font, const sfnt::Compiled& compiled, std::string_view text) {
    ev::EditView view;
    for (const std::string& name : ev::glyph_names_for_text(text, font)) {
        view.edit_line.insert(view.edit_line.begin() + static_cast<std::ptrdiff_t>(view.cursor), name);
        ++view.cursor;
        view.current = view.cursor - 1;
        ev::shape_edit_text(view, font, &compiled);
    }
    return view;
}

// A mark of the laid-out line: its entry, the entry of the glyph it stands on, and its origin
// from that glyph's.
struct MarkPlace {
    std::size_t entry, base;
    double dx, dy;
    friend bool operator==(const MarkPlace&, const MarkPlace&) = default;
};
std::ostream& operator<<(std::ostream& out, const MarkPlace& m) {
    return out << "{" << m.entry << " on " << m.base << ": " << m.dx << ", " << m.dy << "}";
}

std::vector<MarkPlace> marks_laid_out(const std::vector<ev::LineItem>& items, const std::vector<MarkPlace>& expected) {
    std::vector<MarkPlace> out;
    for (const MarkPlace& m : expected) {
        const auto mark = std::ranges::find(items, m.entry, &ev::LineItem::entry);
        const auto base = std::ranges::find(items, m.base, &ev::LineItem::entry);
        if (mark == items.end() || base == items.end()) continue;
        out.push_back({m.entry, m.base, mark->x - base->x, mark->y - base->y});
        EXPECT_EQ(mark->advance, 0.0) << "entry " << m.entry;
    }
    return out;
}

// Beh and teh are set by the font as a dotless form and a dot: typed letter by letter, the
// line holds the joined dotless forms with their dots, a fatha with the letter it is typed
// after, and the lam-alef ligature with the fatha typed inside it. Each letter's characters
// are kept with its first glyph, so that shaping again changes nothing; in the reading line
// the marks have no advance and sit on the anchors the compiled font puts them on.
TEST(EditLineShaping, ALetterSetAsSeveralGlyphsTakesThemAllWithItsMarksOnTheirAnchors) {
    const model::Font font = test::naskh_dotted_font();
    const std::optional<sfnt::Compiled> compiled = compiled_by_order(font);
    ASSERT_TRUE(compiled);
    struct Case {
        const char* text;
        EditShapingLine shaped;
        std::vector<std::u32string> texts;
        std::vector<MarkPlace> marks;
    };
    const Case cases[] = {
        // bottom.dot (150, -80) less _bottom.dot (100, 0); top.dot (150, 420) less _top.dot (120, 0).
        {"كتب",
         {"kaf-ar.init", "behDotless-ar.medi", "twodotshorizontalabove-ar", "behDotless-ar.fina", "dotbelow-ar"},
         {U"\u0643", U"\u062A", U"", U"\u0628", U""},
         {{2, 1, 30, 420}, {4, 3, 50, -80}}},
        // The fatha on top (150, 520) less _top (90, 0), the dot below as before.
        {"بَ", {"behDotless-ar", "dotbelow-ar", "fatha-ar"}, {U"\u0628\u064E", U"", U""}, {{1, 0, 50, -80}, {2, 0, 60, 520}}},
        // Typed after the lam, the fatha stands on the ligature's first part, top_1 (400, 700).
        {"لَا", {"lam_alef-ar", "fatha-ar"}, {U"\u0644\u064E\u0627", U""}, {{1, 0, 310, 700}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ev::EditView view = typed_into_line(font, *compiled, c.text);
        EXPECT_EQ(view.edit_line, c.shaped);
        EXPECT_EQ(view.cursor, c.shaped.size());
        EXPECT_EQ(ev::line_texts(view, font), c.texts);
        const EditShapingLine before = view.edit_line;
        ev::shape_edit_text(view, font, &*compiled);
        EXPECT_EQ(view.edit_line, before);
        const std::string master = font.masters.front().id;
        EXPECT_EQ(marks_laid_out(ev::layout_edit_line(view, font, {master}), c.marks), c.marks);
        // Where the compiled font put them, as shaping recorded it.
        for (const ev::ClusterSpan& span : ev::cluster_spans(view))
            for (const MarkPlace& m : c.marks)
                if (m.base == span.first && m.entry < span.end) {
                    EXPECT_EQ(span.cluster->offsets[m.entry - span.first], (ev::Vec2d{m.dx, m.dy})) << m;
                }
    }
}

// A word shaped at once: each letter's entry becomes its glyphs, the caret stays after the
// word and the current entry on the first glyph of its letter. A dot moved in the master
// moves in the line at once, before any new build: the marks follow the anchors drawn.
TEST(EditLineShaping, SeveralGlyphsOfALetterKeepTheCaretAndFollowTheDrawnAnchors) {
    model::Font font = test::naskh_dotted_font();
    const std::optional<sfnt::Compiled> compiled = compiled_by_order(font);
    ASSERT_TRUE(compiled);
    ev::EditView view;
    view.edit_line = {"teh-ar", "beh-ar"};
    view.cursor = 2;
    view.current = 1;
    ev::shape_edit_text(view, font, &*compiled);
    EXPECT_EQ(view.edit_line,
              (EditShapingLine{"behDotless-ar.init", "twodotshorizontalabove-ar", "behDotless-ar.fina", "dotbelow-ar"}));
    EXPECT_EQ(view.cursor, 4u);
    EXPECT_EQ(view.current, 2u);

    const std::string master = font.masters.front().id;
    std::vector<ev::LineItem> items = ev::layout_edit_line(view, font, {master});
    ASSERT_EQ(items.size(), 4u);
    // Right to left: the final beh on the left, the initial one after its advance.
    EXPECT_EQ(items[2].x, 0.0);
    EXPECT_EQ(items[0].x, 560.0);
    EXPECT_EQ(marks_laid_out(items, {{3, 2, 0, 0}}), (std::vector<MarkPlace>{{3, 2, 50, -80}}));
    for (model::Anchor& a : font.glyphs[*font.glyph_index("behDotless-ar.fina")].layers.at(master).anchors)
        if (a.name == "bottom.dot") a = {"bottom.dot", 230, -120};
    items = ev::layout_edit_line(view, font, {master});
    EXPECT_EQ(marks_laid_out(items, {{3, 2, 0, 0}}), (std::vector<MarkPlace>{{3, 2, 130, -120}}));
    // Side by side, every glyph has a cell and its own width.
    view.side_by_side = true;
    items = ev::layout_edit_line(view, font, {master});
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[3].advance, 203.0);
}

// Khmer typed letter by letter: the split vowel oe becomes e before its consonant and ii above
// it, coeng and ro the pre-base ro before ka with the u-sign below; each syllable's glyphs are
// one cluster, laid left to right with its marks on their anchors, which the arrows step over
// and Backspace takes away whole. A Latin word beside them stays as typed.
TEST(EditLineShaping, KhmerSyllablesTakeTheirReorderedGlyphsAndAreEditedWhole) {
    model::Font font = test::khmer_font();
    font.add_glyph(model::Glyph::make("f", 'f'));
    font.add_glyph(model::Glyph::make("i", 'i'));
    font.add_glyph(model::Glyph::make("f_i"));
    font.features += "feature liga { sub f i by f_i; } liga;\n";
    font.reindex();
    const std::optional<sfnt::Compiled> compiled = compiled_by_order(font);
    ASSERT_TRUE(compiled);
    ev::EditView view = typed_into_line(font, *compiled, "fi កើត ក្រុង");
    EXPECT_EQ(view.edit_line, (EditShapingLine{"f", "i", "space", "eSign-khmer", "ka-khmer", "iiSign-khmer", "ta-khmer",
                                               "space", "ro-khmer.pref", "ka-khmer", "uSign-khmer", "nga-khmer"}));
    EXPECT_FALSE(view.awaiting_shaping);
    EXPECT_EQ(view.cursor, view.edit_line.size());
    const std::vector<std::u32string> texts = ev::line_texts(view, font);
    EXPECT_EQ(texts[3], U"\u1780\u17BE");
    EXPECT_EQ(texts[8], U"\u1780\u17D2\u179A\u17BB");
    // Shaping again changes nothing.
    const EditShapingLine before = view.edit_line;
    ev::shape_edit_text(view, font, &*compiled);
    EXPECT_EQ(view.edit_line, before);

    // Left to right: e, then ka after its advance with ii on its top anchor (320 - 100), then ta.
    const std::string master = font.masters.front().id;
    const std::vector<ev::LineItem> items = ev::layout_edit_line(view, font, {master});
    ASSERT_EQ(items.size(), view.edit_line.size());
    EXPECT_EQ(items[4].x - items[3].x, 280.0);
    EXPECT_EQ(marks_laid_out(items, {{5, 4, 0, 0}, {10, 9, 0, 0}}),
              (std::vector<MarkPlace>{{5, 4, 220, 0}, {10, 9, 220, 0}}));
    EXPECT_EQ(items[6].x - items[4].x, 640.0);
    EXPECT_EQ(items[9].x - items[8].x, 300.0);

    EXPECT_EQ(ev::letter_entries(view, 4), (std::pair<std::size_t, std::size_t>{3, 6}));
    EXPECT_EQ(ev::letter_entries(view, 10), (std::pair<std::size_t, std::size_t>{8, 11}));
    EXPECT_EQ(ev::letter_entries(view, 6), (std::pair<std::size_t, std::size_t>{6, 7}));
}

// Noto Naskh Arabic, compiled by our own compiler: its ccmp sets beh, teh, noon and yeh as
// dotless forms and dots. Typed letter by letter, every letter of a word takes its joined form
// followed by its dots and harakat, lam and alef the two joined glyphs the family makes of
// them, and in the reading line each mark stands, with no advance, where the compiled font
// puts it.
TEST(EditLineShaping, NotoNaskhArabicTypedLetterByLetterJoinsWithItsDotsOnTheirLetters) {
    const std::filesystem::path source = test::corpus_dir() / "noto-naskh-arabic/NotoNaskhArabic.glyphspackage";
    if (!std::filesystem::exists(source)) GTEST_SKIP() << source << " is not there";
    auto font = glyphs::import(source.string());
    ASSERT_TRUE(font) << font.error();
    const std::optional<sfnt::Compiled> compiled = compiled_by_order(*font);
    ASSERT_TRUE(compiled);
    const std::string master = font->default_master().id;
    struct Case {
        const char* text;
        EditShapingLine shaped;
    };
    const Case cases[] = {
        // The family joins lam and alef into two glyphs of one cluster, side by side.
        {"كتب لا",
         {"kaf-ar.init", "behDotless-ar.medi.wide", "twodotshorizontalabove-ar", "behDotless-ar.fina", "dotbelow-ar",
          "space", "lam-ar.init.rlig", "alef-ar.fina.rlig"}},
        {"بِسْمِ", {"behDotless-ar.init", "dotbelow-ar", "kasra-ar", "seen-ar.medi", "sukun-ar", "meem-ar.fina", "kasra-ar"}},
        {"يَنْتُ",
         {"behDotless-ar.init.wide", "twodotshorizontalbelow-ar", "fatha-ar", "behDotless-ar.medi", "dotabove-ar",
          "sukun-ar", "behDotless-ar.fina", "twodotshorizontalabove-ar", "damma-ar"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ev::EditView view = typed_into_line(*font, *compiled, c.text);
        EXPECT_EQ(view.edit_line, c.shaped);
        EXPECT_EQ(view.cursor, c.shaped.size());
        const std::vector<ev::LineItem> items = ev::layout_edit_line(view, *font, {master});
        const std::vector<ev::ClusterSpan> spans = ev::cluster_spans(view);
        EXPECT_FALSE(spans.empty());
        for (const ev::ClusterSpan& span : spans) {
            const auto base = std::ranges::find(items, span.first, &ev::LineItem::entry);
            ASSERT_NE(base, items.end());
            for (std::size_t e = span.first + 1; e < span.end; ++e) {
                const auto mark = std::ranges::find(items, e, &ev::LineItem::entry);
                ASSERT_NE(mark, items.end());
                const ev::Vec2d put = span.cluster->offsets[e - span.first];
                if (glyphdata::is_nonspacing_mark(*font->glyph(view.edit_line[e]))) {
                    EXPECT_EQ(mark->advance, 0.0) << view.edit_line[e];
                }
                EXPECT_NEAR(mark->x - base->x, put.x, 1.0) << view.edit_line[e];
                EXPECT_NEAR(mark->y - base->y, put.y, 1.0) << view.edit_line[e];
            }
        }
    }
}

}  // namespace
}  // namespace quillery
