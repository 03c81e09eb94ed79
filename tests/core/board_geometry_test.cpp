// Board items' geometry, hit-testing, sending to glyphs and boards as posters, on a small
// hand-made font: labels, kerned text lines, glyph copies, rectangles, the staff frame,
// guides, pages of 120, 21 × 21 and 320 × 120 mm; and the mounting of a board.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/board/board.h"
#include "core/clip/clip.h"
#include "core/lang/lang.h"
#include "core/brush/brush.h"
#include "core/json/json.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/glyph_names.h"
#include "core/planche/planche.h"
#include "core/project/board_items.h"
#include "core/project/project.h"

namespace quillery {
namespace {

using board::BoardItem;
using board::Drawing;
using board::GlyphCopy;
using board::Picture;
using board::Staff;
using board::TextLine;
using geom::Point;
using geom::Rect;

// A NaN compares unequal even to itself, so a record holding it could not be matched with
// EXPECT_EQ. The tests therefore compare what comes out after the fallback, never the NaN field
// itself.
constexpr double BoardGeometryNaN = std::numeric_limits<double>::quiet_NaN();

// Starts at (x0, y0) and takes the corners counter-clockwise with y pointing up. The order matters
// wherever two boxes are nested: the inner one has to be reversed to run against the outer one.
model::Contour rect_contour(double x0, double y0, double x1, double y1, bool closed = true) {
    model::Contour c;
    for (Point p : {Point{x0, y0}, Point{x1, y0}, Point{x1, y1}, Point{x0, y1}}) c.nodes.push_back({p.x, p.y});
    c.closed = closed;
    return c;
}

// Leaves `closed` at the contour's own default, which the tests take to be open: the stroke tests
// expect such a line to come back with `closed` false.
model::Contour line_contour(Point a, Point b) {
    model::Contour c;
    c.nodes = {{a.x, a.y}, {b.x, b.y}};
    return c;
}

// A (width 600, a 500-wide box), V (width 600), O (a ring with a hole), C made of a
// component of A moved by 100 with an anchor, a second master "m02"; A–V kerned by −80.
model::Font fixture_font() {
    // The first master keeps its default ascender and descender. The expected boxes from −200 to
    // 800 rest on those defaults, so a change to them moves many numbers below.
    model::Font font;
    font.masters[0].cap_height = 700;
    model::Master second;
    second.id = "m02";
    second.name = "Bold";
    second.cap_height = 720;
    second.ascender = 900;
    font.masters.push_back(second);
    // Both masters get the same width and contours, so any difference between results for "m01"
    // and "m02" comes from master metrics, kerning, or an edit made after this call.
    auto glyph = [&](std::string name, std::uint32_t code, double width, std::vector<model::Contour> contours) {
        auto g = model::Glyph::make(std::move(name), code);
        for (const char* id : {"m01", "m02"}) {
            model::Layer l;
            l.width = width;
            l.contours = contours;
            g.layers.emplace(id, l);
        }
        font.glyphs.push_back(std::move(g));
    };
    glyph("A", 'A', 600, {rect_contour(50, 0, 550, 700)});
    glyph("V", 'V', 600, {rect_contour(0, 0, 600, 700)});
    glyph("O", 'O', 700, {rect_contour(0, 0, 700, 700), rect_contour(100, 100, 600, 600)});
    // `back()` is O only because nothing has been pushed since. Reversing the inner box makes the
    // two windings cancel inside it, which gives a hole. Just the "m01" layer is changed, so tests
    // that need the hole must read that layer.
    font.glyphs.back().layers["m01"].contours[1].reverse();
    glyph("C", 'C', 650, {});
    // C has no contours of its own, so every outline it shows must come from its component. The
    // anchor and guide are there to tell operations that drop them from those that keep them.
    for (auto& [id, l] : font.glyphs.back().layers) {
        l.components = {{"A", geom::Affine::translate(100, 0), false}};
        l.anchors = {{"top", 300, 700}};
        l.guides = {{0, 500, 0, false}};
    }
    // The glyphs were pushed straight into the list, so the lookup index is rebuilt once they are
    // all present. A test that later changes names or code points by hand calls this again.
    font.reindex();
    // Stored for "m01" alone, and for the pair in this order: neither "VA" nor the second master
    // is kerned.
    font.set_kern("m01", "A", "V", -80);
    return font;
}

// Covers the order in which a label is chosen: an item's own name or text when it has one,
// otherwise a generic description in the language asked for.
TEST(BoardGeometry, Labels) {
    const model::Font font = fixture_font();
    model::Layer one;
    one.contours = {rect_contour(0, 0, 1, 1)};
    struct Row {
        BoardItem item;
        const char* english;
        const char* french;
    };
    // French uses the singular for zero, hence "0 contour". The long text is trimmed and cut to 24
    // characters, while the twelve accented letters, 24 bytes in UTF-8, stay whole. A staff shows
    // its master's name, or the stored id if no master has it. Guide positions show 120.5 as 120,
    // −7.5 as −8 and −0.3 as 0 without a sign. An angle of 90.0000001 counts as vertical, but 89.9
    // does not and is shown as a rounded angle.
    const Row rows[] = {
        {Drawing{"Logo", {}, false}, "Logo", "Logo"},
        {Drawing{"", one, false}, "Drawing · 1 contour", "Dessin · 1 contour"},
        {Drawing{"", {}, false}, "Drawing · 0 contours", "Dessin · 0 contour"},
        {TextLine{"  Hamburgefonstiv and more words  "}, "Hamburgefonstiv and more", "Hamburgefonstiv and more"},
        {TextLine{"   "}, "Text", "Texte"},
        {TextLine{"éèêëàâäôöûüç"}, "éèêëàâäôöûüç", "éèêëàâäôöûüç"},
        {Picture{}, "Image", "Image"},
        {Staff{0, 0, 1000, "m02"}, "Staff Bold", "Portée Bold"},
        {Staff{}, "Staff", "Portée"},
        {Staff{0, 0, 1000, "gone"}, "Staff gone", "Portée gone"},
        {model::Guide{3, 120.5, 0, false}, "Guide y 120", "Repère y 120"},
        {model::Guide{-7.5, 0, 90.0000001, false}, "Guide x -8", "Repère x -8"},
        {model::Guide{0, 0, 89.9, false}, "Guide 90°", "Repère 90°"},
        {model::Guide{0, -0.3, 0, false}, "Guide y 0", "Repère y 0"},
        {GlyphCopy{"A"}, "Glyph A", "Glyphe A"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(board::label(row.item, font, false), row.english);
        EXPECT_EQ(board::label(row.item, font, true), row.french);
    }
}

TEST(BoardGeometry, TextLayoutKernsAcrossMissingCharacters) {
    const model::Font font = fixture_font();
    struct Row {
        const char* text;
        std::vector<double> xs;
    };
    // Each line starts at x = 10. In "AV" the second glyph stands at 10 + 600 − 80 = 530. The x in
    // "AxV" has no glyph and, unlike the space, takes no room, so the pair still kerns. "VA" has
    // no kerning pair and gives the plain 10 + 600 = 610.
    const Row rows[] = {
        {"AV", {10, 530}},               // V closer by the kerning
        {"A V", {10, 610 + 1000.0 / 3}},  // no glyph for the space: a third of an em, no kerning
        {"A\u200bV", {10, 530}},         // zero-width space without a glyph: kerning joins A and V
        {"AxV", {10, 530}},
        {"VA", {10, 610}},
    };
    for (const Row& row : rows) {
        const auto placed = board::layout(TextLine{row.text, "", 1000, 10, 20}, font);
        // Characters without a glyph yield no placed entry, so "A V" has two positions, not three.
        // The assertion must stop the test on a mismatch, since the loop indexes `row.xs` by the
        // placed count.
        ASSERT_EQ(placed.size(), row.xs.size()) << row.text;
        for (std::size_t i = 0; i < placed.size(); ++i) {
            EXPECT_NEAR(placed[i].x, row.xs[i], 1e-9) << row.text << " #" << i;
            EXPECT_EQ(placed[i].y, 20);
        }
    }
    // Scale: size 500 halves everything, kerning included; 0, −5 and NaN mean scale 1.
    const auto half = board::layout(TextLine{"AV", "", 500, 0, 0}, font);
    // The advance and the kerning are scaled together: (600 − 80) × 0.5 = 260. Scaling the advance
    // alone would give 300 − 80 = 220.
    EXPECT_DOUBLE_EQ(half[1].x, (600 - 80) * 0.5);
    for (double size : {0.0, -5.0, BoardGeometryNaN}) EXPECT_EQ(board::text_scale(TextLine{"A", "", size}, font), 1.0);
    model::Font odd = fixture_font();
    odd.info.upm = 0;
    // With an em of 0 the division is made by 1 instead, so size 20 gives scale 20 and not
    // infinity.
    EXPECT_EQ(board::text_scale(TextLine{"A", "", 20}, odd), 20.0);
    // The second master has no kerning: A and V stand a full advance apart.
    EXPECT_EQ(board::layout(TextLine{"AV", "m02"}, font)[1].x, 600);
}

// Bounds and outline answer different questions: the bounds are the line's advance by its ascender
// and descender, the outline is the ink. For the empty line at size 2000 the scale is 2, so half
// of 700 becomes 700 wide and −200 to 800 becomes −400 to 1600.
TEST(BoardGeometry, TextBoundsAndOutline) {
    const model::Font font = fixture_font();
    // Empty text: half a cap height wide, descender to ascender.
    EXPECT_EQ(board::bounds(TextLine{"", "", 2000, 10, 0}, font), (Rect{10, -400, 10 + 700, 1600}));
    // A line of C follows its component one level: A's box moved by 100.
    const TextLine c{"C", "", 1000, 0, 0};
    // A's ink runs from 50 to 550, and the component's shift of 100 takes it to 150 to 650.
    EXPECT_EQ(geom::bbox(board::outline(c, font)), (Rect{150, 0, 650, 700}));
    // The same line measured as a box starts at 0 and is 650 wide, C's advance, whatever the side
    // bearings of the ink.
    EXPECT_EQ(board::bounds(c, font), (Rect{0, -200, 650, 800}));
    const auto layer = board::as_layer(BoardItem{c}, font);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->contours.size(), 1u);
    EXPECT_EQ(layer->width, 0);
    // No character of "zz" has a glyph, so there is nothing to draw and the result is empty rather
    // than a layer without contours.
    EXPECT_FALSE(board::as_layer(BoardItem{TextLine{"zz"}}, font));
}

TEST(BoardGeometry, GlyphCopies) {
    const model::Font font = fixture_font();
    // Components decomposed, anchors and guides gone, scaled about the origin then moved.
    const model::Layer c = board::layer(GlyphCopy{"C", "m01", 1000, 0, 2}, font);
    EXPECT_TRUE(c.components.empty());
    EXPECT_TRUE(c.anchors.empty());
    EXPECT_TRUE(c.guides.empty());
    ASSERT_EQ(c.contours.size(), 1u);
    // A's ink inside C spans 150 to 650. Doubled and then moved by 1000 it spans 1300 to 2300, and
    // the height 700 becomes 1400. Moving before scaling would have put the left edge at 2300.
    EXPECT_EQ(geom::bbox(c.contours[0].path()), (Rect{1300, 0, 2300, 1400}));
    // A missing glyph: empty, 50 × scale wide between descender and ascender.
    EXPECT_EQ(board::bounds(GlyphCopy{"nope", "m01", 0, 0, 3}, font), (Rect{0, -600, 150, 2400}));
    EXPECT_TRUE(board::layer(GlyphCopy{"nope"}, font).contours.empty());
    // A master id naming no master: the first master's drawing, but the width under the
    // stored key is missing, so the box is 50 wide unless the ink is wider.
    const GlyphCopy stray{"A", "zz", 0, 0, 1};
    // Compares whole contours, not just their box, so the fallback must take the first master's
    // layer unchanged. At scale 1 and position (0, 0) the copy adds no change of its own.
    EXPECT_EQ(board::layer(stray, font).contours, font.glyph("A")->layers.at("m01").contours);
    // The 50-unit fallback would end at x = 50, but A's ink reaches 550, so the box is widened to
    // hold it. The left edge stays at 0 although the ink starts at 50.
    EXPECT_EQ(board::bounds(stray, font), (Rect{0, -200, 550, 800}));
    // A bad scale is 1.
    EXPECT_EQ(board::copy_scale(GlyphCopy{"A", "", 0, 0, -2}), 1);
}

TEST(BoardGeometry, ItemAndBoardRectangles) {
    const model::Font font = fixture_font();
    struct Row {
        BoardItem item;
        std::optional<Rect> rect;
    };
    model::Layer open_line;
    open_line.contours = {line_contour({0, 5}, {40, 5})};
    // The staff's last four numbers are ascender, cap height, x-height and descender. The first
    // staff spans 20 − 200 = −180 to 20 + 800 = 820. With a descender of +50 the lower edge stays
    // on the baseline. A picture is placed by its top-left corner: 300 × 150 pixels at scale 2 are
    // 600 × 300 units, so from y = 200 it reaches down to −100. An open horizontal line still has
    // a rectangle, of height 0, whereas an empty drawing has none.
    const Row rows[] = {
        {Staff{10, 20, 0}, Rect{10, -180, 11, 820}},                           // width 0 is 1 unit
        {Staff{0, 0, 100, "", 800, 700, 500, 50}, Rect{0, 0, 100, 800}},       // positive descender
        {Staff{0, 0, 100, "", BoardGeometryNaN, 300, 200, -10}, Rect{0, -10, 100, 300}},    // ascender NaN: cap height
        {Picture{{300, 150, {}, 100, 200, 2.0, std::nullopt}}, Rect{100, -100, 700, 200}},
        {model::Guide{}, std::nullopt},
        {Drawing{"", {}, false}, std::nullopt},
        {Drawing{"", open_line, false}, Rect{0, 5, 40, 5}},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(board::bounds(rows[i].item, font), rows[i].rect) << i;
    board::Board b;
    b.items = {model::Guide{}, model::Guide{0, 0, 90, false}};
    EXPECT_FALSE(board::bounds(b, font)) << "a board of guides has no rectangle";
    // The canvas counts towards the board's rectangle as the items do: its box supplies the left
    // edge −50, the staff supplies −200, 100 and 800, and the two guides add nothing.
    b.canvas.contours = {rect_contour(-50, -50, 0, 0)};
    b.items.push_back(Staff{0, 0, 100});
    EXPECT_EQ(board::bounds(b, font), (Rect{-50, -200, 100, 800}));
}

TEST(BoardGeometry, SplitOpenInksAndSorts) {
    model::Layer layer;
    // The open line sits between the two boxes, so the split has to look at each contour rather
    // than cut the list at one place.
    layer.contours = {rect_contour(0, 0, 10, 10), line_contour({0, 0}, {100, 0}), rect_contour(20, 0, 30, 10)};
    auto [closed, open] = board::split_open(layer);
    EXPECT_EQ(geom::bbox(closed), (Rect{0, 0, 30, 10}));
    EXPECT_EQ(geom::bbox(open), (Rect{0, 0, 100, 0}));
    // With ink the strokes come inked: only closed outlines, wider than the line.
    model::Brush round;
    // Equal minimum and maximum with no taper give a stroke of even width, which makes the result
    // predictable enough to bound.
    round.min = round.max = 20;
    round.taper = 0;
    layer.ink = round;
    auto [inked_closed, inked_open] = board::split_open(layer);
    EXPECT_TRUE(inked_open.empty());
    const Rect r = geom::bbox(inked_closed);
    // Without ink the shapes stop at y = 0 and x = 100, so passing both limits shows that the line
    // itself got a body. The bounds are loose on purpose, to leave room for how the outline is
    // approximated.
    EXPECT_LT(r.y0, -5);
    EXPECT_GT(r.x1, 100);
}

// `item_at` returns an index into the list it is given, so a lone item answers 0 whatever its
// place in `items`. The reach `t` is in board units and several checks sit exactly on it, which
// fixes whether the limit is included.
TEST(BoardHit, ItemsAndPaths) {
    const model::Font font = fixture_font();
    const double t = 4;
    model::Layer ring;
    ring.contours = font.glyph("O")->layers.at("m01").contours;
    model::Layer stroke;
    stroke.contours = {line_contour({0, 0}, {6, 0})};
    std::vector<BoardItem> items = {
        Drawing{"ring", ring, false},                      // 0
        Drawing{"box", {{}, {rect_contour(0, 0, 300, 300)}}, false},  // 1, over the ring's corner
        model::Guide{0, 100, 0, false},                    // 2
        model::Guide{50, 0, 90, false},                    // 3
        Staff{2000, 0, 1000},                              // 4
        Drawing{"dot", stroke, false},                     // 5
    };
    // Table of the Part's cases, each on the smallest list that shows it.
    EXPECT_EQ(board::item_at(font, {items[0], items[1]}, {50, 50}, t), 1u) << "inside both: the higher index";
    // The same box as before, now locked. The click at (50, 50) passes through it to the ring
    // below, so a locked item does not block what lies under it.
    items[1] = Drawing{"box", {{}, {rect_contour(0, 0, 300, 300)}}, true};
    EXPECT_EQ(board::item_at(font, {items[0], items[1]}, {50, 50}, t), 0u) << "locked items are never hit";
    // The centre of the hole is 250 units from the nearest edge, far beyond the reach of 4, so it
    // tests the fill alone.
    EXPECT_EQ(board::item_at(font, {items[0]}, {350, 350}, t), std::nullopt) << "a hole far from the edges";
    EXPECT_EQ(board::item_at(font, {items[0]}, {350, 600 + t}, t), 0u) << "the hole's edge";
    // A guide is an endless line: x = 5000 is as good as x = 0. A distance of exactly `t` still
    // hits, and twice that misses.
    EXPECT_EQ(board::item_at(font, {items[2]}, {5000, 100 + t}, t), 0u);
    EXPECT_EQ(board::item_at(font, {items[2]}, {0, 100 + 2 * t}, t), std::nullopt);
    EXPECT_EQ(board::item_at(font, {items[3]}, {50 + t, -3000}, t), 0u);
    // The staff starts at x = 2000, so unlike a guide its lines have ends: 8 units before the
    // start is out of reach.
    EXPECT_EQ(board::item_at(font, {items[4]}, {2000 - 2 * t, 0}, t), std::nullopt);
    // The point is 4 above the x-height line at y = 500 and far from the other lines, so it shows
    // that each rule of the staff can be grabbed, not just the baseline.
    EXPECT_EQ(board::item_at(font, {items[4]}, {2500, 500 + t}, t), 0u);
    EXPECT_EQ(board::item_at(font, {items[5]}, {3, -t}, t), 0u) << "along the stroke";
    // The point is (9.6, 3.6), about 5.1 from the stroke's end at (6, 0) and so beyond the reach
    // of 4. It hits because the small drawing's box, grown by 4, extends to x = 10 and y = 4.
    EXPECT_EQ(board::item_at(font, {items[5]}, {6 + t * 0.9, t * 0.9}, t), 0u) << "tiny: its box grown by t";
    EXPECT_EQ(board::item_at(font, {}, {0, 0}, t), std::nullopt);
    // Text lines, pictures and copies: their box grown by t / 2.
    EXPECT_EQ(board::item_at(font, {GlyphCopy{"A", "m01"}}, {600 + t / 2 - 0.01, 0}, t), 0u);
    // The box of A ends at 600 and is grown by 2. A point at 601.99 is inside and one at exactly
    // 602 is not: here the right edge is excluded, whereas the distance checks above include their
    // limit.
    EXPECT_EQ(board::item_at(font, {GlyphCopy{"A", "m01"}}, {600 + t / 2, 0}, t), std::nullopt);

    // A path with a starting point and no segment has nothing to be near, even at that very point.
    geom::BezPath move_only;
    move_only.move_to({0, 0});
    EXPECT_FALSE(board::path_near(move_only, {0, 0}, 10));
    geom::BezPath curve;
    curve.move_to({0, 0});
    // The curve peaks at its middle, at x = 50 and y = ¾ × 100 = 75. The two checks lie 1.9 and 3
    // above that peak, either side of the reach of 2. The control points at y = 100 are not on the
    // curve.
    curve.curve_to({0, 100}, {100, 100}, {100, 0});
    EXPECT_TRUE(board::path_near(curve, {50, 75 + 1.9}, 2));
    EXPECT_FALSE(board::path_near(curve, {50, 75 + 3}, 2));
}

TEST(BoardSend, TargetNames) {
    model::Font font = fixture_font();
    struct Row {
        const char* text;
        const char* name;
        std::optional<char32_t> character;
    };
    // Typed text may be a character, a U+ code in either case with spaces around it, or a glyph
    // name. Seven hex digits, or the surrogate D800, do not make a character, and the text is then
    // kept as a plain name. A known name such as "eacute" also yields its character.
    const Row rows[] = {
        {"é", "eacute", U'é'},         {"U+E9", "eacute", U'é'},   {"u+00e9", "eacute", U'é'},
        {" U+1F600 ", "uni1F600", U'\U0001F600'}, {"U+0000041", "U+0000041", std::nullopt},
        {"a.sc", "a.sc", std::nullopt}, {"eacute", "eacute", U'é'}, {"U+D800", "U+D800", std::nullopt},
    };
    for (const Row& row : rows) {
        const auto r = board::resolve_glyph_name(row.text);
        EXPECT_EQ(r.character, row.character) << row.text;
        // Where a character is found, the name must merely be non-empty. Where none is found, the
        // text must come back exactly as the name.
        if (row.character) EXPECT_FALSE(r.name.empty()) << row.text;
        else EXPECT_EQ(r.name, row.name) << row.text;
    }
    EXPECT_EQ(board::resolve_glyph_name("é").name, "eacute");
    // The board names the glyphs it makes by the portable rule.
    for (const char* bad : {"1a", "a b", "é", ".a", "-a", "", ".null"}) EXPECT_FALSE(board::valid_glyph_name(bad)) << bad;
    for (const char* good : {".notdef", "_x", "a.sc-2_b"}) EXPECT_TRUE(board::valid_glyph_name(good)) << good;
    EXPECT_FALSE(board::valid_glyph_name(std::string(64, 'a')));
    // 63 characters is the longest accepted length; the line above has one more and is refused.
    EXPECT_TRUE(board::valid_glyph_name(std::string(63, 'a')));
    // The character A finds the font's glyph for U+0041 under its own name.
    font.rename_glyph("A", "Alpha_custom");
    font.reindex();
    // After the renaming no glyph is called "A", so the text can be matched only through the
    // character U+0041. The copy must store the glyph's real name, because that is what later
    // lookups use.
    auto copy = board::glyph_copy(font, "A", "m01", 5, 6);
    ASSERT_TRUE(copy);
    EXPECT_EQ(std::get<GlyphCopy>(*copy), (GlyphCopy{"Alpha_custom", "m01", 5, 6, 1, false}));
    EXPECT_EQ(board::target_glyph(font, "U+41"), font.glyph_index("Alpha_custom"));
    // Neither a glyph name nor a character of this font, so no copy is made, rather than one
    // pointing at a missing glyph.
    EXPECT_FALSE(board::glyph_copy(font, "zz9", "m01", 0, 0));
}

TEST(BoardSend, StaffFrameWidthAndBrushes) {
    model::Font font = fixture_font();
    board::Board b;
    model::Layer drawing;
    drawing.contours = {rect_contour(100, 50, 270.2, 400)};
    b.items = {Drawing{"", drawing, false}, Staff{100, 50, 1000, "", 800, 350, 500, -200}};
    // The board is copied into the font, so the sends read `font.boards[0]`. Later changes to the
    // drawing must be made there; `b` still serves as the source of the staff.
    font.boards = {b};
    // Cap height 350 on the staff, 700 in the master: doubled, the staff's start at the origin.
    auto index = board::send_to_glyph(font, 0, {0}, "n", "m01", std::get<Staff>(b.items[1]), true);
    ASSERT_TRUE(index);
    // `n` and `nl` refer into the font's glyph list, which may move its elements when a send adds
    // a glyph. They are used up before the next send, and later checks look the glyph up again by
    // index.
    const model::Glyph& n = font.glyphs[*index];
    EXPECT_EQ(n.unicodes, std::vector<std::uint32_t>{'n'});
    const model::Layer& nl = n.layers.at("m01");
    // Relative to the staff at (100, 50) the box is 170.2 × 350, and the factor 700 / 350 = 2
    // makes it 340.4 × 700. Coordinates are not rounded.
    EXPECT_EQ(geom::bbox(nl.contours[0].path()), (Rect{0, 0, 340.4, 700}));
    EXPECT_EQ(nl.width, 600) << "a new glyph has the font's default width";
    // Cap height 0: only moved.
    Staff flat{100, 50, 1000, "", 800, 0};
    index = board::send_to_glyph(font, 0, {0}, "m", "m01", flat, true);
    EXPECT_EQ(geom::bbox(font.glyphs[*index].layers.at("m01").contours[0].path()), (Rect{0, 0, 170.2, 350}));
    // 420.4 → 470 into a glyph of width 0; a glyph that has a width keeps it.
    font.boards[0].items[0] = Drawing{"", {{}, {rect_contour(0, 0, 420.4, 10)}}, false};
    // The width is computed only for a layer whose width is 0, so V is cleared first. The result
    // is the ink's right edge, 420.4, plus 50, brought to a whole unit: 470.
    font.glyph("V")->layers.at("m01").width = 0;
    EXPECT_EQ(font.glyphs[*board::send_to_glyph(font, 0, {0}, "V", "m01", std::nullopt, true)].layers.at("m01").width, 470);
    EXPECT_EQ(font.glyph("A")->layers.at("m01").width, 600);
    // The last argument is false here, so the drawing is added to A's own box instead of replacing
    // it, and the contour count goes from 1 to 2.
    board::send_to_glyph(font, 0, {0}, "A", "m01", std::nullopt, false);
    EXPECT_EQ(font.glyph("A")->layers.at("m01").width, 600);
    EXPECT_EQ(font.glyph("A")->layers.at("m01").contours.size(), 2u) << "added";
    // A straight open line without brush (zero area) leaves the width at 0.
    font.boards[0].items[0] = Drawing{"", {{}, {line_contour({0, 0}, {300, 0})}}, false};
    font.glyph("O")->layers.at("m01").width = 0;
    EXPECT_EQ(font.glyphs[*board::send_to_glyph(font, 0, {0}, "O", "m01", std::nullopt, true)].layers.at("m01").width, 0);
    // Refusals: no such master, no such board, a bad new name; the font is untouched.
    const auto glyph_count = font.glyphs.size();
    EXPECT_FALSE(board::send_to_glyph(font, 0, {0}, "q", "nope", std::nullopt, true));
    EXPECT_FALSE(board::send_to_glyph(font, 5, {0}, "q", "m01", std::nullopt, true));
    EXPECT_FALSE(board::send_to_glyph(font, 0, {0}, "9q", "m01", std::nullopt, true));
    EXPECT_FALSE(board::send_to_glyph(font, 0, {0}, "a b", "m01", std::nullopt, true));
    EXPECT_FALSE(board::send_to_glyph(font, 0, {0}, ".null", "m01", std::nullopt, true));
    EXPECT_EQ(font.glyphs.size(), glyph_count);
    // A new glyph whose character another glyph carries gets no code point.
    font.glyphs[0].unicodes.push_back(0xE9);
    font.reindex();
    font.boards[0].items[0] = Drawing{"", drawing, false};
    index = board::send_to_glyph(font, 0, {0}, "eacute", "m01", std::nullopt, true);
    EXPECT_EQ(font.glyphs[*index].name, "eacute");
    EXPECT_TRUE(font.glyphs[*index].unicodes.empty()) << "U+00E9 is already carried by A";
    index = board::send_to_glyph(font, 0, {0}, "a.sc", "m01", std::nullopt, true);
    EXPECT_TRUE(font.glyphs[*index].unicodes.empty());
    // Replacing keeps anchors and guides and removes former contours and components.
    index = board::send_to_glyph(font, 0, {0}, "C", "m01", std::nullopt, true);
    const model::Layer& cl = font.glyphs[*index].layers.at("m01");
    EXPECT_TRUE(cl.components.empty());
    EXPECT_EQ(cl.contours.size(), 1u);
    EXPECT_EQ(cl.anchors.size(), 1u);
    EXPECT_EQ(cl.guides.size(), 1u);
}

// A layer holds one brush, so strokes of two brushes cannot both stay live in it. The brush
// already there wins, and strokes of the other are turned into closed outlines before they are
// added.
TEST(BoardSend, StrokesOfTwoBrushes) {
    model::Font font = fixture_font();
    model::Brush a, b;
    a.min = a.max = 20;
    a.taper = 0;
    // Copied from `a` so that the two brushes differ in just their maximum width and their name.
    b = a;
    b.max = 40;
    b.name = "other";
    model::Layer la, lb;
    la.ink = a;
    la.contours = {line_contour({0, 0}, {200, 0})};
    lb.ink = b;
    lb.contours = {line_contour({0, 300}, {200, 300})};
    board::Board board;
    board.items = {Drawing{"", la, false}, Drawing{"", lb, false}};
    font.boards = {board};
    // There is no glyph "s" yet. Its new layer has no brush, so it takes over the drawing's and
    // the line stays an open, editable stroke.
    auto i = board::send_to_glyph(font, 0, {0}, "s", "m01", std::nullopt, false);
    ASSERT_TRUE(i);
    const model::Layer& s = font.glyphs[*i].layers.at("m01");
    EXPECT_EQ(s.ink, a);
    ASSERT_EQ(s.contours.size(), 1u);
    EXPECT_FALSE(s.contours[0].closed);
    board::send_to_glyph(font, 0, {1}, "s", "m01", std::nullopt, false);
    // The layer is looked up again after the second send instead of trusting the earlier
    // reference.
    const model::Layer& s2 = font.glyphs[*i].layers.at("m01");
    EXPECT_EQ(s2.ink, a) << "brush A kept";
    // Inking one stroke may give more than one outline, so the test asks for at least two contours
    // and then checks every one after the first.
    ASSERT_GE(s2.contours.size(), 2u);
    for (std::size_t k = 1; k < s2.contours.size(); ++k) EXPECT_TRUE(s2.contours[k].closed) << "B's stroke inked";
    // Collecting both: the first brush is kept, the second stroke comes inked; names do not count.
    b.name = "renamed";
    // The copy also has a different `melt`, so that field does not separate two brushes either.
    // The next check differs in maximum width, 20 against 40, and that does.
    EXPECT_TRUE(board::same_brush(a, [&] { auto c = a; c.name = "x"; c.melt = 3; return c; }()));
    EXPECT_FALSE(board::same_brush(a, b));
    // Index 7 is past the board's two items and is skipped without spoiling the other two.
    const model::Layer both = board::collect_layer(font, font.boards[0], {0, 1, 7}, std::nullopt, font.masters[0]);
    EXPECT_EQ(both.ink, a);
    EXPECT_FALSE(both.contours[0].closed);
    // Closed contours only: the brush goes.
    board::Board closed;
    model::Layer inked_box;
    inked_box.ink = a;
    inked_box.contours = {rect_contour(0, 0, 10, 10)};
    closed.items = {Drawing{"", inked_box, false}};
    // A closed box gives the brush no stroke to draw, so keeping it would only tie the glyph to a
    // brush it does not use.
    EXPECT_FALSE(board::collect_layer(font, closed, {0}, std::nullopt, font.masters[0]).ink);
}

TEST(BoardSend, GuidesAddedOnce) {
    model::Font font = fixture_font();
    const std::vector<model::Guide> guides = {{0, 100, 0, false}, {300, 0, 90, true}};
    // The staff's cap height of 350 against the master's 700 gives a factor of 2, measured from
    // the staff's start at (100, 50).
    const Staff staff{100, 50, 1000, "", 800, 350};
    EXPECT_EQ(board::apply_guides(font, staff, guides, "m01", std::string("V")), 2u);
    const auto& vg = font.glyph("V")->layers.at("m01").guides;
    ASSERT_EQ(vg.size(), 2u);
    // (0 − 100) × 2 = −200 and (100 − 50) × 2 = 100; the second guide likewise goes from (300, 0)
    // to (400, −100). Angle and lock pass through unchanged.
    EXPECT_EQ(vg[0], (model::Guide{-200, 100, 0, false}));
    EXPECT_EQ(vg[1], (model::Guide{400, -100, 90, true}));
    // The same call again adds nothing, since the comparison is made with the guides after they
    // are moved and scaled. The return value counts guides added, not guides given.
    EXPECT_EQ(board::apply_guides(font, staff, guides, "m01", std::string("V")), 0u);
    // Without a glyph name the guides go to the master itself, and without a staff they keep their
    // board coordinates.
    EXPECT_EQ(board::apply_guides(font, std::nullopt, guides, "m01", std::nullopt), 2u);
    EXPECT_EQ(font.masters[0].guides.size(), 2u);
    // Off by 0.4 in both position and angle, this guide counts as the one already at y = 100, so
    // tiny differences do not pile up near-identical guides.
    EXPECT_EQ(board::apply_guides(font, std::nullopt, {{0.4, 100.4, 0.4, false}}, "m01", std::nullopt), 0u);
    EXPECT_EQ(board::apply_guides(font, std::nullopt, guides, "nope", std::nullopt), 0u);
    EXPECT_EQ(board::apply_guides(font, std::nullopt, guides, "m01", std::string("missing")), 0u);
    // Nothing placed in a glyph without a layer for the master: no empty layer is left.
    model::Font other = fixture_font();
    other.glyph("V")->layers.erase("m02");
    EXPECT_EQ(board::apply_guides(other, std::nullopt, {}, "m02", std::string("V")), 0u);
    EXPECT_FALSE(other.glyph("V")->layers.contains("m02"));
}

// A poster takes 0.1 mm per board unit and leaves 10 mm around the content: 3000 × 1000 units
// become 300 × 100 mm, and with both sides added the page is 320 × 120. An empty board still gets
// a page, of 120 × 120.
TEST(BoardPoster, Pages) {
    const model::Font font = fixture_font();
    board::Board empty;
    auto p = board::to_poster(font, empty);
    EXPECT_EQ(p.width, 120);
    EXPECT_EQ(p.height, 120);
    EXPECT_TRUE(p.items.empty());
    EXPECT_EQ(p.margins, (std::array<double, 4>{0, 0, 0, 0}));
    board::Board small;
    small.canvas.contours = {rect_contour(0, 0, 5, 5)};
    p = board::to_poster(font, small);
    EXPECT_EQ(p.width, 21);
    EXPECT_EQ(p.height, 21);
    board::Board wide;
    model::Layer content;
    content.contours = {rect_contour(0, 0, 3000, 1000), line_contour({0, 500}, {10, 500})};
    // The guides do not enlarge the page. The one at y = 500 crosses it and is drawn; the one at y
    // = 50000 lies far above it and is dropped.
    wide.items = {Drawing{"", content, false}, model::Guide{0, 500, 0, false}, model::Guide{0, 50000, 0, false}};
    p = board::to_poster(font, wide);
    EXPECT_DOUBLE_EQ(p.width, 320);
    EXPECT_DOUBLE_EQ(p.height, 120);
    // Stops here on a wrong count, because the next checks index the three items in this order.
    // One drawing yields two shapes, its closed contours filled and its open ones stroked.
    ASSERT_EQ(p.items.size(), 3u) << "fill, stroke, the near guide; the far one gives nothing";
    const auto& fill = std::get<poster::ShapeItem>(p.items[0]);
    EXPECT_EQ(fill.fill, (poster::Rgb{0x11, 0x11, 0x11}));
    EXPECT_FALSE(fill.stroke);
    EXPECT_DOUBLE_EQ(fill.x, 10);  // the content's top-left corner lands at (10, 10)
    EXPECT_DOUBLE_EQ(fill.y, 10);
    const auto& open = std::get<poster::ShapeItem>(p.items[1]);
    EXPECT_EQ(open.stroke, (poster::Rgb{0x11, 0x11, 0x11}));
    // One board unit, at 0.1 mm per unit.
    EXPECT_EQ(open.stroke_width, 0.1);
    const auto& guide = std::get<poster::ShapeItem>(p.items[2]);
    EXPECT_EQ(guide.stroke, (poster::Rgb{0x4A, 0xC8, 0xDE}));
    // The guide runs through the margins from edge to edge, unlike the drawing, which begins at
    // 10.
    EXPECT_NEAR(guide.x, 0, 1e-9);
    EXPECT_NEAR(guide.w, 320, 1e-9) << "the whole page width";
    // A staff gives five rules, descender first.
    board::Board staff;
    staff.items = {Staff{0, 0, 1000}};
    p = board::to_poster(font, staff);
    // Poster y grows downwards while board y grows upwards. The ascender at 800 lands on the top
    // margin, 10, and a height h on 10 + (800 − h) / 10: the descender at −200 gives 110, the
    // baseline 90, the x-height 40 and the cap height 20.
    std::vector<double> ys;
    for (std::size_t i = 0; i < p.items.size(); ++i) {
        const auto& s = std::get<poster::ShapeItem>(p.items[i]);
        EXPECT_EQ(s.stroke, (poster::Rgb{0x78, 0x78, 0x78}));
        ys.push_back(s.y);
    }
    EXPECT_EQ(ys, (std::vector<double>{110, 90, 40, 20, 10}));
    // A picture keeps its bytes and opacity, sized 0.1 mm per unit.
    board::Board pic;
    pic.items = {Picture{{20, 10, {1, 2, 3}, 0, 100, 5, std::nullopt}, 0.6, true}};
    p = board::to_poster(font, pic);
    ASSERT_EQ(p.images.size(), 1u);
    // 20 × 10 pixels at scale 5 are 100 × 50 units, hence 10 × 5 mm, placed at the margins.
    EXPECT_EQ(p.images[0], (poster::ImageItem{10, 10, 10, 5, {1, 2, 3}, 0.6}));
}

TEST(BoardPoster, SelectionLeavesGuidesOut) {
    board::Board b;
    b.name = "Sel";
    b.items = {model::Guide{}, TextLine{"A"}, Staff{}};
    model::Brush ink;
    b.canvas.ink = ink;
    b.canvas.guides = {{}};
    b.canvas.contours = {rect_contour(0, 0, 1, 1), rect_contour(2, 2, 3, 3)};
    // Item 0 is a guide and is left out even though it was selected. Item 9 and contour 4 do not
    // exist and are ignored. The staff is absent because it was not selected.
    const board::Board s = board::selection(b, {0, 1, 9}, {1, 4});
    EXPECT_EQ(s.name, "Sel");
    ASSERT_EQ(s.items.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<TextLine>(s.items[0]));
    EXPECT_EQ(s.canvas.contours, std::vector<model::Contour>{b.canvas.contours[1]});
    EXPECT_TRUE(s.canvas.guides.empty());
    EXPECT_EQ(s.canvas.ink, ink);
    // An empty selection means nothing, not the whole board.
    EXPECT_TRUE(board::selection(b, {}, {}).canvas.contours.empty());
}

TEST(BoardClip, AcceptAndRejectTable) {
    const std::string copy = clip::write_board_clip({rect_contour(0, 0, 1, 1)},
                                                    {TextLine{"A"}, Drawing{"logo <svg>", {}, false}, Staff{}});
    // Builds arrays nested to the given depth, so `nested(2)` is "[[]]".
    auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    struct Case {
        std::string text;
        clip::PasteKind kind;
        std::size_t items = 0;
    };
    using clip::PasteKind;
    // A clip may be an object or an array of one to four elements, with missing tail elements
    // allowed. The version must be the number 1. Unknown members are skipped, even 300 levels deep
    // inside a guide, but deep nesting in a known member such as "contours" is refused. A repeated
    // member, a null board, an unknown item kind or a drawing without its layer makes the whole
    // text unreadable as a clip; valid items beside it are not rescued.
    const Case cases[] = {
        {copy, PasteKind::Clip, 3},  // "<svg" in a drawing's name: still the clip
        {copy + "\r\n\t ", PasteKind::Clip, 3},
        {"[1]", PasteKind::Clip},
        {R"([1,[],[],[{"Text":{}}]])", PasteKind::Clip, 1},
        {R"({"quillery_clip":1})", PasteKind::Clip},
        {R"({"quillery_board":[{"Guide":{"x":1,"y":2,"angle":0,"zz":)" + nested(300) + R"(}}],"quillery_clip":1})",
         PasteKind::Clip, 1},
        {R"({"quillery_clip":1,"contours":[],"components":[],"extra":)" + nested(126) + "}", PasteKind::Clip},
        {"[]", PasteKind::Ignored},
        {"[1,[],[],[],[]]", PasteKind::Ignored},
        {"[1,[],[],]", PasteKind::Ignored},
        {R"({"quillery_clip":2,"quillery_board":[{"Text":{}}]})", PasteKind::Ignored},
        {R"({"quillery_clip":"1"})", PasteKind::Ignored},
        {R"({"quillery_board":[{"Text":{}}]})", PasteKind::Ignored},
        {R"({"quillery_clip":1,"quillery_board":null})", PasteKind::Ignored},
        {R"({"quillery_clip":1,"quillery_board":[],"quillery_board":[]})", PasteKind::Ignored},
        {R"({"quillery_clip":1,"quillery_board":["Drawing"]})", PasteKind::Ignored},
        {R"({"quillery_clip":1,"quillery_board":[{"Drawing":{"name":"x"}}]})", PasteKind::Ignored},
        {R"({"quillery_clip":1,"quillery_board":[{"Sticker":{}}]})", PasteKind::Ignored},
        {R"({"quillery_clip":1,"contours":)" + nested(200) + "}", PasteKind::Ignored},
        // A text that does not read as a clip goes on to the SVG test, which "<svg" passes.
        {copy + "x", PasteKind::Svg},
        {copy + copy, PasteKind::Svg},
        {R"({"quillery_clip":1} x)", PasteKind::Ignored},
        {"<svg xmlns='http://www.w3.org/2000/svg'/>", PasteKind::Svg},
    };
    for (const Case& c : cases) {
        const clip::PasteRequest r = clip::classify_board_paste(c.text);
        EXPECT_EQ(r.kind, c.kind) << c.text;
        // For a text that is ignored or passed on as SVG the expected count is 0, so a failed read
        // must leave no items behind in the request.
        EXPECT_EQ(r.clip.quillery_board.size(), c.items) << c.text;
    }
    // Read back equal; the glyph reader takes the same text and skips the objects.
    auto back = clip::parse_board_clip(copy);
    ASSERT_TRUE(back) << back.error();
    // Compares the written text instead of the records, which covers every written field at once
    // and also requires the output to be stable.
    EXPECT_EQ(clip::write_board_clip(back->contours, back->quillery_board), copy);
    auto glyph = clip::parse_clip(copy);
    ASSERT_TRUE(glyph) << glyph.error();
    EXPECT_TRUE(glyph->quillery_board.empty());
    EXPECT_EQ(glyph->contours.size(), 1u);
    // Without objects no "quillery_board" member is written.
    EXPECT_EQ(clip::write_board_clip({}, {}), R"({"quillery_clip":1,"contours":[],"components":[]})");
    // Searches for a part of the message, so any text around it may change without breaking the
    // check.
    EXPECT_NE(clip::parse_board_clip("[]").error().message_in(true).find("invalid length 0, expected struct Clip with 4 elements"),
              std::string::npos);
}

// Mounting lends a board's canvas to a temporary glyph so that it can be edited like one;
// unmounting gives the layer back and removes the glyph.
TEST(BoardMount, MountEditUnmount) {
    model::Font font = fixture_font();
    const std::size_t glyphs = font.glyphs.size();
    font.boards.resize(3);
    font.boards[0].canvas.contours = {rect_contour(0, 0, 10, 10)};
    // There are three boards, so index 3 is one past the end. The refusal must come before any
    // glyph is added, which the count confirms.
    EXPECT_FALSE(board::mount(font, 3, "m01"));
    EXPECT_EQ(font.glyphs.size(), glyphs);
    auto name = board::mount(font, 0, "m02");
    ASSERT_TRUE(name);
    // The name ends in the board's index, which is how unmounting can tell where each canvas
    // belongs.
    EXPECT_EQ(*name, std::string(board::MOUNT_PREFIX) + "0");
    ASSERT_EQ(font.glyphs.size(), glyphs + 1);
    const model::Glyph& g = font.glyphs.back();
    // While mounted the glyph is one of the font's own, so it is kept out of exports and carries
    // no code point that text could reach.
    EXPECT_FALSE(g.export_);
    EXPECT_TRUE(g.unicodes.empty());
    EXPECT_EQ(g.layer_ids(), std::vector<std::string>{"m02"});
    EXPECT_TRUE(font.boards[0].canvas.contours.empty()) << "lent, not copied";
    // The new glyph is found by name at once, without the test rebuilding the index itself.
    EXPECT_EQ(font.glyph_index(*name), glyphs);
    // The editor draws, and another master's layer appears while mounted (its id sorts first).
    font.glyph(*name)->layers.at("m02").contours.push_back(rect_contour(5, 5, 6, 6));
    // This layer would be met first when going through them in order, so unmounting has to
    // remember the master it was mounted with. Its contour must not end up on the board.
    font.glyph(*name)->layers["m01"].contours = {rect_contour(0, 0, 1, 1)};
    // A second board mounted too, and a lookalike that is an ordinary glyph.
    ASSERT_TRUE(board::mount(font, 2, "m01"));
    // "-1" after the prefix names no board, so this glyph must survive the unmounting.
    font.glyphs.push_back(model::Glyph::make(std::string(board::MOUNT_PREFIX) + "-1"));
    EXPECT_TRUE(board::unmount_all(font));
    // Both mounted glyphs are gone, and the one left over the starting count is the lookalike.
    EXPECT_EQ(font.glyphs.size(), glyphs + 1);
    ASSERT_EQ(font.boards[0].canvas.contours.size(), 2u) << "the mount master's layer comes back";
    EXPECT_EQ(font.boards[0].canvas.contours[1], rect_contour(5, 5, 6, 6));
    model::Font plain;
    // The result tells whether anything was unmounted, and a font with nothing mounted gives
    // false.
    EXPECT_FALSE(board::unmount_all(plain));
    // Saving a mounted font writes no reserved-name glyph and the board holds the edit.
    model::Font saved = fixture_font();
    saved.boards.resize(1);
    name = board::mount(saved, 0, "m01");
    // The edit goes to the glyph while the board's own canvas is empty. Writing the board as it
    // stands would lose it, so saving has to bring the canvas back first.
    saved.glyph(*name)->layers.at("m01").contours = {rect_contour(0, 0, 40, 40)};
    auto text = project::to_json(saved);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->find("planche-"), std::string::npos);
    auto back = project::from_json(*text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->boards[0].canvas.contours, std::vector<model::Contour>{rect_contour(0, 0, 40, 40)});
}

TEST(BoardRecords, EdgeCasesOfTheFileForm) {
    auto read = [](std::string_view text) {
        return json::read_document<std::vector<BoardItem>>(
            text, [](json::Reader& r, std::vector<BoardItem>& v) { return project::read_board_items(r, v); });
    };
    // These four kinds can be read from an empty object, each missing member taking its default.
    auto items = read(R"([{"Image":{}},{"GlyphCopy":{}},{"Text":{}},{"Staff":{}}])");
    ASSERT_TRUE(items) << items.error();
    EXPECT_TRUE(board::item_locked((*items)[0])) << "a picture read without its lock is locked";
    EXPECT_FALSE(board::item_locked((*items)[1]));
    EXPECT_EQ(std::get<TextLine>((*items)[2]), TextLine{});
    EXPECT_EQ(std::get<Staff>((*items)[3]), Staff{});
    // In turn: a bare kind name without its data, a drawing without a layer, a guide without an
    // angle, an unknown kind, and a repeated member. Each one fails the whole read.
    for (const char* bad : {R"(["Staff"])", R"([{"Drawing":{"name":"x"}}])", R"([{"Guide":{"x":1,"y":2}}])",
                            R"([{"Nope":{}}])", R"([{"Text":{"x":1,"x":2}}])"})
        EXPECT_FALSE(read(bad)) << bad;
    // A canvas holding only an anchor, or only a component, is kept (not an empty board).
    for (int which = 0; which < 2; ++which) {
        board::Board b;
        b.name = "Planche 1";
        if (which == 0) b.canvas.anchors = {{"top", 1, 2}};
        else b.canvas.components = {{"A", {}, false}};
        // The canvas has no contours in either round, so a check for emptiness that looked at
        // contours alone would take these boards for blank ones.
        EXPECT_FALSE(board::all_empty({b})) << which;
    }
    // Seven NaN fields of a staff count seven repairs; master and lock stay.
    board::Board b;
    b.items = {Staff{BoardGeometryNaN, BoardGeometryNaN, BoardGeometryNaN, "m02", BoardGeometryNaN, BoardGeometryNaN, BoardGeometryNaN, BoardGeometryNaN, true}};
    // Each field is repaired on its own to the staff's default, and the count is per field, not
    // per item.
    EXPECT_EQ(b.sanitize(), 7u);
    EXPECT_EQ(std::get<Staff>(b.items[0]), (Staff{0, 0, 1000, "m02", 800, 700, 500, -200, true}));
    // is_finite looks at a copy: the board tested is left as it was.
    board::Board inf;
    inf.canvas.contours = {line_contour({0, 0}, {std::numeric_limits<double>::infinity(), 0})};
    const board::Board before = inf;
    // Checks the board afterwards as well: a repair made in place would drop or replace the
    // infinite node, and merely asking the question would have changed the drawing.
    EXPECT_FALSE(inf.is_finite());
    EXPECT_EQ(inf.canvas.contours.size(), before.canvas.contours.size());
    EXPECT_TRUE(std::isinf(inf.canvas.contours[0].nodes[1].x));
}

}  // namespace
}  // namespace quillery
