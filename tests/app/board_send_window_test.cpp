// The send-to-glyph window's texts and preview frame: what it says of the typed name, the
// extent it shows and the summary under the preview, in both languages.
#include <cmath>

#include <gtest/gtest.h>

#include "app/ui/board/panels.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery {
namespace {

namespace ub = ui::board;

model::Font font_with_a() {
    model::Font font;
    font.glyphs.clear();
    font.add_glyph(model::Glyph::make("a", 'a'));
    font.reindex();
    return font;
}

TEST(BoardSendWindow, NameStatusForExistingNewAndRefusedNames) {
    const model::Font font = font_with_a();
    struct Case {
        const char* typed;
        bool english;
        const char* line;
        bool acceptable;
    };
    const Case cases[] = {
        {"a", true, "a · exists", true},
        {"a", false, "a · existe", true},
        // The character of an existing glyph designates that glyph.
        {"U+0061", true, "a · exists", true},
        // A character no glyph maps: its name and code point, in one line.
        {"é", true, "eacute U+00E9 · new glyph", true},
        {"eacute", true, "eacute U+00E9 · new glyph", true},
        {"U+00E9", false, "eacute U+00E9 · nouveau glyphe", true},
        {"b.alt", true, "b.alt · new glyph", true},
        {"", true, "", false},
        {"1abc", true, "Invalid glyph name: an ASCII letter or _ first, then letters, digits, period, hyphen, underscore.",
         false},
        {"1abc", false,
         "Nom de glyphe invalide\u00a0: une lettre ASCII ou _ en tête, puis lettres, chiffres, point, tiret, "
         "soulignement.",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const ub::SendNameStatus s = ub::send_name_status(c.english, font, c.typed);
        EXPECT_EQ(s.line, c.line);
        EXPECT_EQ(s.acceptable, c.acceptable);
    }
}

TEST(BoardSendWindow, CodePointIsLeftOutWhenAGlyphAlreadyMapsIt) {
    model::Font font = font_with_a();
    // A glyph under another name already carries U+00E9: a new "eacute" would not take it.
    font.add_glyph(model::Glyph::make("e_acute_alt", 0xE9));
    font.reindex();
    const auto s = ub::send_name_status(true, font, "eacute");
    EXPECT_EQ(s.line, "eacute · new glyph");
}

TEST(BoardSendWindow, PreviewExtentHoldsTheMasterLinesAndTheOutline) {
    model::Master m;
    m.ascender = 800;
    m.descender = -200;
    m.cap_height = 700;
    const double nan = std::nan("");
    struct Case {
        std::optional<geom::Rect> bounds;
        geom::Rect want;
    };
    const Case cases[] = {
        // Nothing to send: the origin, 0.6 × cap height and the vertical metrics.
        {std::nullopt, {0, -200, 420, 800}},
        // An outline inside the lines changes nothing; one beyond them widens the frame.
        {geom::Rect{50, 0, 300, 600}, {0, -200, 420, 800}},
        {geom::Rect{-100, -350, 900, 1200}, {-100, -350, 900, 1200}},
        // A bound that is not a number yields to the other value.
        {geom::Rect{nan, nan, 900, nan}, {0, -200, 900, 800}},
    };
    for (const Case& c : cases) {
        const geom::Rect e = ub::send_preview_extent(c.bounds, m);
        EXPECT_EQ(e.x0, c.want.x0);
        EXPECT_EQ(e.y0, c.want.y0);
        EXPECT_EQ(e.x1, c.want.x1);
        EXPECT_EQ(e.y1, c.want.y1);
    }
}

TEST(BoardSendWindow, SummaryNounsAndBrush) {
    struct Case {
        std::size_t contours;
        bool brush;
        bool english;
        const char* want;
    };
    const Case cases[] = {
        {0, false, true, "Regular · 0\u00a0contours"},  {0, false, false, "Regular · 0\u00a0contour"},
        {1, false, true, "Regular · 1\u00a0contour"},   {1, false, false, "Regular · 1\u00a0contour"},
        {2, true, true, "Regular · 2\u00a0contours · brush kept"},
        {2, true, false, "Regular · 2\u00a0contours · pinceau gardé"},
    };
    for (const Case& c : cases) EXPECT_EQ(ub::send_preview_summary(c.english, "Regular", c.contours, c.brush), c.want);
}

}  // namespace
}  // namespace quillery
