// The texts of the script host, English and French, made through the real readers, checks
// and error descriptions on a real Lua state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>

#include <lua.hpp>

#include "core/lang/lang.h"
#include "core/lua/lua.h"
#include "core/model/glyph.h"

namespace quillery {
namespace {

// A bare state whose stack holds the value of a Lua expression, with the language of the
// texts worded on it.
class State {
public:
    // Opens the state and fixes the language for its whole life. A test that needs both languages
    // makes two States.
    explicit State(bool english_on) : L(luaL_newstate()), english(english_on) {
        // Ties the language to this Lua state, so readers that get only `L`, such as read_label or
        // value_text_quoted, can word their texts in it. It is held in an optional so that the
        // destructor can choose when it ends.
        language.emplace(L, english_on);
        luaL_openlibs(L);
    }
    ~State() {
        // The language object was built on `L`, so it has to go first. Left to ordinary member
        // destruction, it would end after the destructor body, when lua_close has already freed
        // the state.
        language.reset();
        lua_close(L);
    }
    // Evaluates the expression and returns the absolute index of its value. Nothing is popped, so
    // earlier indices stay valid and the stack grows with each call until the State ends.
    int push(const std::string& expression) {
        const std::string chunk = "return " + expression;
        // A broken expression fails the test but doesn't stop it: the Lua error message is then on
        // top of the stack, and its index is what the caller gets.
        if (luaL_dostring(L, chunk.c_str()) != LUA_OK) ADD_FAILURE() << lua_tostring(L, -1);
        return lua_gettop(L);
    }
    lua_State* L;
    bool english;
    std::optional<lua::StateLanguage> language;
};

// Turns a read into comparable text. A read that succeeds gives "<ok>", so a check that expected
// an error shows a plain text mismatch instead of asking a good result for its error.
template <class T>
std::string error_of(const lua::Read<T>& r, bool english) {
    return r ? std::string("<ok>") : lua::describe_error(r.error(), english);
}

// One case with its expected text in each language. What `input` means is up to the `make`
// function given to check_rows: a kind and a Lua expression in some tests, a bare keyword in
// another.
struct TextRow {
    std::string input;
    std::string en;
    std::string fr;
};

// Runs `make` in English then French and compares the texts.
template <class F>
void check_rows(const std::vector<TextRow>& rows, F make) {
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports all the wrong rows, each
    // with its input.
    for (const auto& row : rows) {
        for (const bool english : {true, false}) {
            // A new state for each row and language, so no stack value or language setting carries
            // over from the case before.
            State s(english);
            EXPECT_EQ(make(s, row.input), english ? row.en : row.fr) << row.input;
        }
    }
}

// The opening describe_error gives to runtime, callback and external errors. Syntax, memory,
// argument and conversion errors start with their own words, which is why some rows below leave
// the prefix out.
const std::string en_prefix = "the script stopped on an error: ";
const std::string fr_prefix = "le script s'est arrêté sur une erreur : ";

// A font with two axes, each given as lowest, default and highest value. The texts show the bounds
// ("100 to 900") and read_location falls back on the middle value, so changing a number here
// changes expected results in two tests.
model::Font axis_font() {
    model::Font font;
    font.axes.push_back(model::Axis{"wght", "Weight", 100, 400, 900, {}});
    font.axes.push_back(model::Axis{"wdth", "Width", 50, 100, 200, {}});
    return font;
}

// Refusals of the readers for labels, colours, guides, locations, seams and ellipses. Each input
// is a reader's keyword, a colon and the Lua expression to feed it.
TEST(LuaTexts, SmallValueReaders) {
    const model::Font font = axis_font();
    // Has no axes, so an unknown axis gets the advice to call add_axis first instead of a list of
    // axis names.
    model::Font bare;
    // Details the rows pin down: a label is quoted in lower case ('ROSE' gives "rose") while an
    // axis or continuity name is quoted as typed; a bad colour table is named only as "a table",
    // without the faulty component; and a wrong type inside an ellipse comes out as a bare
    // conversion error, with no prefix or function name.
    check_rows(
        {
            {"label:'ROSE'", en_prefix + "unknown label \"rose\": red, orange, yellow, green, cyan, blue, purple, gray (or 0 to 7)",
             fr_prefix + "étiquette « rose » inconnue : rouge, orange, jaune, vert, cyan, bleu, violet, gris (ou 0 à 7)"},
            {"label:7.5", en_prefix + "label 7.5: expected 0 to 7, a colour name, or nil",
             fr_prefix + "étiquette 7.5 : attendue entre 0 et 7, un nom de couleur, ou nil"},
            {"label:true", en_prefix + "label true: expected 0 to 7, a colour name, or nil",
             fr_prefix + "étiquette true : attendue entre 0 et 7, un nom de couleur, ou nil"},
            {"color:12", en_prefix + "invalid colour: 12 (expected {r, g, b, a} from 0 to 255, or \"#rrggbb\")",
             fr_prefix + "couleur invalide : 12 (attendu {r, g, b, a} de 0 à 255, ou \"#rrggbb\")"},
            {"color:'#ggg'", en_prefix + "invalid colour: \"#ggg\" (expected {r, g, b, a} from 0 to 255, or \"#rrggbb\")",
             fr_prefix + "couleur invalide : « #ggg » (attendu {r, g, b, a} de 0 à 255, ou \"#rrggbb\")"},
            {"color:{256, 0, 0}", en_prefix + "invalid colour: a table (expected {r, g, b, a} from 0 to 255, or \"#rrggbb\")",
             fr_prefix + "couleur invalide : une table (attendu {r, g, b, a} de 0 à 255, ou \"#rrggbb\")"},
            {"guides:{1, 2}", en_prefix + "set_guides: guide #1 is not a table {x=, y=, angle=}",
             fr_prefix + "set_guides : le repère n° 1 n'est pas une table {x=, y=, angle=}"},
            {"guides:{{x = 40000}}", en_prefix + "set_guides, guide #1, x: 40000 outside \u221232767 to 32767",
             fr_prefix + "set_guides, repère n° 1, x : 40000 hors de \u221232767 à 32767"},
            {"guides:{{z = 1}}", en_prefix + "set_guides, guide #1: unknown field \"z\" (x, y, angle, locked)",
             fr_prefix + "set_guides, repère n° 1 : champ « z » inconnu (x, y, angle, locked)"},
            {"location:{WGHT = 700}", en_prefix + "add_master: unknown axis \"WGHT\" (axes wght, wdth)",
             fr_prefix + "add_master : axe « WGHT » inconnu (axes wght, wdth)"},
            {"location:{wght = 1000}", en_prefix + "add_master: wght = 1000 outside the axis (100 to 900)",
             fr_prefix + "add_master : wght = 1000 hors de l'axe (100 à 900)"},
            {"location:{wght = {}}", en_prefix + "add_master: position expected as {wght = 700}",
             fr_prefix + "add_master : position attendue sous la forme {wght = 700}"},
            {"bare:{wght = 700}", en_prefix + "add_master: unknown axis \"wght\" (the font has no axis: add_axis first)",
             fr_prefix + "add_master : axe « wght » inconnu (la fonte n'a pas d'axe : add_axis d'abord)"},
            {"seam:{continuity = 'Tangent'}", en_prefix + "unknown continuity \u201cTangent\u201d (angle, tangent, curvature)",
             fr_prefix + "continuité « Tangent » inconnue (angle, tangent, curvature)"},
            {"seam:{tension = 1.5}", en_prefix + "tension: 1.5 outside 0 to 1", fr_prefix + "tension : 1.5 hors de 0 à 1"},
            {"seam:{x = 1}", en_prefix + "options de couture: unknown field \"x\" (continuity, tension, ease, live)",
             fr_prefix + "options de couture : champ « x » inconnu (continuity, tension, ease, live)"},
            {"ellipse:{rx = 10, cx = 0}", en_prefix + "shape_oval: cy is missing", fr_prefix + "shape_oval : il manque cy"},
            {"ellipse:{rx = 10, ry = 40000, cx = 0, cy = 0}", en_prefix + "shape_oval: 40000 outside \u221232767 to 32767",
             fr_prefix + "shape_oval : 40000 hors de \u221232767 à 32767"},
            {"ellipse:{rx = {}, cx = 0, cy = 0}", "wrong type: table given, number expected",
             "mauvais type : table reçu, nombre attendu"},
        },
        [&](State& s, const std::string& input) {
            // Splits at the first colon only, so the expression may hold others. For
            // "label:'ROSE'" the colon is at 5, the kind is "label" and the expression starts at
            // 6.
            const auto colon = input.find(':');
            const std::string kind = input.substr(0, colon);
            const int at = s.push(input.substr(colon + 1));
            if (kind == "label") return error_of(lua::read_label(s.L, at), s.english);
            if (kind == "color") return error_of(lua::read_color(s.L, at), s.english);
            if (kind == "guides") return error_of(lua::read_guides(s.L, at, "set_guides"), s.english);
            // The last argument is the calling function's name, which the reader puts at the head
            // of its message, as in "add_master: unknown axis".
            if (kind == "location") return error_of(lua::read_location(s.L, font, at, "add_master"), s.english);
            if (kind == "bare") return error_of(lua::read_location(s.L, bare, at, "add_master"), s.english);
            if (kind == "seam") return error_of(lua::read_seam_params(s.L, at), s.english);
            // The remaining kind is "ellipse". A mistyped kind in a new row would land here too
            // and be read as an ellipse.
            return error_of(lua::read_ellipse(s.L, at, "shape_oval"), s.english);
        });
    // Code points are read from a number, without a Lua state, so the language is passed by hand
    // and these cases stay out of the table above.
    for (const bool english : {true, false}) {
        // D800 to DFFF are reserved for UTF-16 surrogate pairs and are not characters. This
        // refusal shows the value in hexadecimal, whereas an out-of-range value such as -1 is
        // shown in decimal.
        EXPECT_EQ(error_of(lua::read_code_point(0xD800, english), english),
                  english ? en_prefix + "code point U+D800: surrogate (D800 to DFFF), not a character"
                          : fr_prefix + "point de code U+D800 : demi-code de substitution (D800 à DFFF), pas un caractère");
        EXPECT_EQ(error_of(lua::read_code_point(-1, english), english),
                  english ? en_prefix + "code point -1 outside Unicode (0 to 0x10FFFF)"
                          : fr_prefix + "point de code -1 hors d'Unicode (0 à 0x10FFFF)");
    }
}

// The accepting side of the same readers: other spellings, defaults and rounding.
TEST(LuaTexts, SmallValuesRead) {
    State s(true);
    const model::Font font = axis_font();
    // Colour names ignore case, and 'Grey' and 'VIOLET' work although the error text lists only
    // gray and purple. A float with a whole value (7.0) counts as an integer; 7.5 is refused in
    // the test above.
    for (const auto& [expr, label] : std::vector<std::pair<std::string, int>>{
             {"'RED'", 0}, {"'Grey'", 7}, {"'VIOLET'", 6}, {"7.0", 7}, {"3", 3}})
        EXPECT_EQ(*lua::read_label(s.L, s.push(expr)), std::optional<std::uint8_t>(label)) << expr;
    // nil is a successful read that holds no label. The outer dereference would fail on an error,
    // and the inner optional is what tells "no label" from label 0.
    EXPECT_EQ(*lua::read_label(s.L, s.push("nil")), std::nullopt);
    // Six spellings of one colour. Spaces around the text and repeated # signs are dropped, and
    // the short form doubles each digit: f80 becomes ff, 88, 00, or 255, 136, 0. Without an alpha,
    // 255 is used.
    for (const auto& expr : {"'#ff8800'", "'ff8800'", "'##FF8800'", "'  #f80 '", "{255, 136, 0}", "{r = 255, g = 136, b = 0}"})
        EXPECT_EQ(*lua::read_color(s.L, s.push(expr)), (model::Rgba{255, 136, 0, 255})) << expr;
    // A fractional component is rounded, here 127.5 to 128, which is also what the hexadecimal
    // pair 80 gives in the next check.
    EXPECT_EQ(*lua::read_color(s.L, s.push("{r = 255, g = 136, b = 0, a = 127.5}")), (model::Rgba{255, 136, 0, 128}));
    EXPECT_EQ(*lua::read_color(s.L, s.push("'#ff880080'")), (model::Rgba{255, 136, 0, 128}));
    // Red and green alone are not enough: blue has no default, unlike alpha.
    EXPECT_FALSE(lua::read_color(s.L, s.push("{255, 136}")));
    // The upper bound belongs to the range: 0x10FFFF is the last Unicode code point.
    EXPECT_EQ(*lua::read_code_point(0x10FFFF, true), std::optional<std::uint32_t>(0x10FFFF));
    // Missing guide fields read as 0 or false, and angles are brought into one turn: -90 + 360 =
    // 270, and 720 - 2 * 360 = 0. `locked = 1` gives true, as Lua counts a number as true.
    const auto guides = *lua::read_guides(s.L, s.push("{{x = 10}, {angle = -90}, {angle = 720, locked = 1}}"), "g");
    // Must stop the test on a wrong size, since the next lines index the vector.
    ASSERT_EQ(guides.size(), 3u);
    EXPECT_EQ(guides[0], (model::Guide{10, 0, 0, false}));
    EXPECT_EQ(guides[1].angle, 270);
    EXPECT_EQ(guides[2], (model::Guide{0, 0, 0, true}));
    // The result names both axes even when the script gives one: wdth is filled in with its
    // default, 100.
    EXPECT_EQ(*lua::read_location(s.L, font, s.push("{wght = 700}"), "c"), (model::Location{{"wdth", 100}, {"wght", 700}}));
    // Index 0 is never a real stack slot and stands for a missing argument, so each axis takes its
    // default.
    EXPECT_EQ(*lua::read_location(s.L, font, 0, "c"), (model::Location{{"wdth", 100}, {"wght", 400}}));
    const auto seam = *lua::read_seam_params(s.L, 0);
    // The values a seam gets when the script passes no options. They are spelled out here, so
    // changing a default in the reader fails this check.
    EXPECT_EQ(seam, (seam::Params{seam::Continuity::Curvature, 0.45, 0.2, true}));
    // 'corner' is accepted as another word for angle, although the error text doesn't list it.
    EXPECT_EQ(lua::read_seam_params(s.L, s.push("{continuity = 'corner', live = 0}"))->continuity, seam::Continuity::Angle);
    // Without `ry` the ellipse takes `rx` for both, 10 here. The extra field `r` is let through,
    // whereas the seam reader refuses fields it doesn't know.
    const auto e = *lua::read_ellipse(s.L, s.push("{rx = 10, cx = 0, cy = 0, r = 5}"), "shape_oval");
    EXPECT_EQ(e.ry, 10);
    EXPECT_EQ(e.k, 0.5523);
}

// Brushes and contours, which meet in a contour's `ink` field: a brush table read by the same
// rules and refused with the same texts.
TEST(LuaTexts, BrushesAndContours) {
    // The rows also fix the order of checks. A width of -1 fails the range first, while 0 is
    // inside the range and fails the separate "must be positive" check. A node with `w = 1.5` and
    // no `y` is reported for `w`, so the required fields are checked after it. A seam of -1 fails
    // as a conversion, which is why the text names integer twice.
    check_rows(
        {
            {"brush:{width = 0}", en_prefix + "brush, field width: 0 must be positive",
             fr_prefix + "pinceau, champ width : 0 doit être positif"},
            {"brush:{width = -1}", en_prefix + "brush, field width: -1 outside 0 to 32767",
             fr_prefix + "pinceau, champ width : -1 hors de 0 à 32767"},
            {"brush:{gamma = 0}", en_prefix + "brush, field gamma: 0 outside 0.05 to 10",
             fr_prefix + "pinceau, champ gamma : 0 hors de 0.05 à 10"},
            {"brush:{nib = 'oval'}", en_prefix + "brush: unknown nib \"oval\" (round or broad)",
             fr_prefix + "pinceau : bec « oval » inconnu (round ou broad)"},
            {"brush:{size = 1}",
             en_prefix + "brush: unknown field \"size\" (name, nib, width, min, max, gamma, taper, angle, edge, "
                         "smoothing, melt, soft_pressure)",
             fr_prefix + "pinceau : champ « size » inconnu (name, nib, width, min, max, gamma, taper, angle, edge, "
                         "smoothing, melt, soft_pressure)"},
            {"contours:{{}}", en_prefix + "contour #1: no node", fr_prefix + "contour n° 1 : aucun nœud"},
            {"contours:{{nodes = {{x = 0, y = 0, kind = 'off'}}}}",
             en_prefix + "contour #1: no on-curve node (only \"off\" nodes)",
             fr_prefix + "contour n° 1 : aucun nœud sur la courbe (que des nœuds « off »)"},
            {"contours:{{nodes = {{x = 0, y = 0, kind = 'Curve'}}}}",
             en_prefix + "unknown node kind \"Curve\": line, curve, off or move",
             fr_prefix + "type de nœud inconnu « Curve » : line, curve, off ou move"},
            {"contours:{{nodes = {{x = 0}}}}", en_prefix + "contour #1, node #1: fields x and y are required",
             fr_prefix + "contour n° 1, nœud n° 1 : champs x et y obligatoires"},
            {"contours:{{nodes = {{x = 0, w = 1.5}}}}", en_prefix + "contour #1, node #1, w: 1.5 outside 0 to 1",
             fr_prefix + "contour n° 1, nœud n° 1, w : 1.5 hors de 0 à 1"},
            {"contours:{{nodes = {{x = 0, y = 0}}, ink = {width = 0}}}", en_prefix + "brush, field width: 0 must be positive",
             fr_prefix + "pinceau, champ width : 0 doit être positif"},
            {"contours:{{nodes = {{x = 0, y = 0, seam = -1}}}}", "wrong type: integer given, integer expected",
             "mauvais type : entier reçu, entier attendu"},
        },
        [](State& s, const std::string& input) {
            const auto colon = input.find(':');
            const int at = s.push(input.substr(colon + 1));
            // Only the start of the input is tested, so each row that doesn't begin with "brush"
            // is read as a list of contours.
            if (input.starts_with("brush")) return error_of(lua::read_brush(s.L, at), s.english);
            return error_of(lua::read_contours(s.L, at), s.english);
        });

    State s(true);
    // An empty table is a valid brush. With no width, min or max it gets 60 for both, so its
    // stroke has one constant width.
    const auto b = *lua::read_brush(s.L, s.push("{}"));
    EXPECT_EQ(b.name, "Script");
    EXPECT_EQ(b.min, 60);
    EXPECT_EQ(b.max, 60);
    EXPECT_EQ(b.gamma, 1);
    EXPECT_EQ(b.taper, 0);
    // How the widths combine: `width` sets both ends; a max below min is raised to it (20 and 10
    // give 20 and 20); and values under 1 are raised to 1, so a width of 0.5 gives 1 and 1, while
    // a min of 0.5 gives 1 and leaves max at 60.
    for (const auto& [expr, min, max] : std::vector<std::tuple<std::string, double, double>>{
             {"{width = 10}", 10, 10}, {"{min = 20, max = 10}", 20, 20}, {"{width = 0.5}", 1, 1}, {"{min = 0.5}", 1, 60}}) {
        const auto r = *lua::read_brush(s.L, s.push(expr));
        EXPECT_EQ(r.min, min) << expr;
        EXPECT_EQ(r.max, max) << expr;
    }
    // Nib names ignore case, unlike node kinds, where 'Curve' is refused above.
    EXPECT_EQ(lua::read_brush(s.L, s.push("{nib = 'BROAD'}"))->nib, brush::Nib::Broad);
    // The first contour leaves out `closed` and `kind` and must come out closed, with line nodes.
    // The second sets both, and its empty `ink` table still means a brush, the default one, and
    // not the absence of ink.
    const auto contours = *lua::read_contours(s.L, s.push("{{nodes = {{x = 0, y = 0}, {x = 10, y = 0}, {x = 0, y = 10}}}, "
                                                          "{closed = false, nodes = {{x = 1, y = 2, kind = 'move'}}, ink = {}}}"));
    ASSERT_EQ(contours.size(), 2u);
    EXPECT_TRUE(contours[0].closed);
    EXPECT_EQ(contours[0].nodes.size(), 3u);
    EXPECT_EQ(contours[0].nodes[1].kind, model::NodeKind::Line);
    EXPECT_FALSE(contours[1].closed);
    // Stops the test if the ink is empty, because the next line dereferences it.
    ASSERT_TRUE(contours[1].ink);
    EXPECT_EQ(contours[1].ink->name, "Script");
}

// Lookups and checks that mostly work on plain C++ values. The input here is a keyword that picks
// a call, not a Lua expression.
TEST(LuaTexts, ChecksAndLookups) {
    model::Font font;
    font.glyphs.push_back(model::Glyph::make("a", 0x41));
    // Shares U+0041 with "a" on purpose: the "owner" row expects the first of the two to be named.
    font.glyphs.push_back(model::Glyph::make("b", 0x41));
    font.glyphs.push_back(model::Glyph::make("c", 0x42));
    // Comes after the last push_back so that it takes in all three glyphs. A glyph added later
    // would need another call.
    font.reindex();
    model::Font no_masters;
    // A new Font already holds the master m01, so the list has to be emptied to get the message
    // that ends right after "masters ".
    no_masters.masters.clear();
    check_rows(
        {
            {"glyph", en_prefix + "unknown glyph \"x\"", fr_prefix + "glyphe « x » inconnu"},
            {"master", en_prefix + "unknown master \"Regular\": masters m01",
             fr_prefix + "master « Regular » inconnu : masters m01"},
            {"no-master", en_prefix + "unknown master \"x\": masters ", fr_prefix + "master « x » inconnu : masters "},
            {"finite", en_prefix + "ink_cut x: -40000 outside \u221232767 to 32767",
             fr_prefix + "ink_cut x : -40000 hors de \u221232767 à 32767"},
            {"nan", en_prefix + "ink_cut x: non-finite value (NaN)", fr_prefix + "ink_cut x : valeur non finie (NaN)"},
            {"range", en_prefix + "r: 1.5 outside 0 to 1", fr_prefix + "r : 1.5 hors de 0 à 1"},
            {"range-inf", en_prefix + "r: non-finite value (inf)", fr_prefix + "r : valeur non finie (inf)"},
            {"name", en_prefix + "invalid glyph name \"1a\": ASCII letters, digits, period, hyphen and underscore, 63 "
                                 "characters at most, not starting with a digit or a period",
             fr_prefix + "nom de glyphe invalide « 1a » : lettres ASCII, chiffres, point, tiret et soulignement, 63 "
                         "caractères au plus, ni chiffre ni point en tête"},
            {"owner", en_prefix + "U+0041 is already the character of glyph \"a\"",
             fr_prefix + "U+0041 est déjà le caractère du glyphe « a »"},
            {"fields", en_prefix + "t: unknown field \"1.5\" (x)", fr_prefix + "t : champ « 1.5 » inconnu (x)"},
            {"missing", en_prefix + "shape_oval: rx is missing", fr_prefix + "shape_oval : il manque rx"},
        },
        [&](State& s, const std::string& input) -> std::string {
            if (input == "glyph") return error_of(lua::find_glyph(font, "x", s.english), s.english);
            if (input == "master") return error_of(lua::find_master(font, "Regular", s.english), s.english);
            if (input == "no-master") return error_of(lua::find_master(no_masters, "x", s.english), s.english);
            // finite_number also applies the coordinate limits of 32767 either way, which is why a
            // finite value such as -40000 is refused.
            if (input == "finite") return error_of(lua::finite_number("ink_cut x", -40000, s.english), s.english);
            if (input == "nan") return error_of(lua::finite_number("ink_cut x", std::nan(""), s.english), s.english);
            if (input == "range") return error_of(lua::check_range("r", 1.5, 0, 1, s.english), s.english);
            // Infinity is outside 0 to 1 as well, but the finiteness check comes first and gives
            // the clearer text.
            if (input == "range-inf") return error_of(lua::check_range("r", INFINITY, 0, 1, s.english), s.english);
            if (input == "name") return error_of(lua::check_glyph_name("1a", s.english), s.english);
            // "c" asks for a character that belongs to "a". Asking for its own U+0042 is accepted
            // further down, so a glyph never conflicts with itself.
            if (input == "owner") return error_of(lua::unicode_owner(font, 0x41, "c", s.english), s.english);
            // A key that isn't a string still has to be named in the message: the number 1.5 is
            // written out as text.
            if (input == "fields") return error_of(lua::check_fields(s.L, s.push("{[1.5] = 0}"), {"x"}, "t"), s.english);
            return error_of(lua::require_field(s.L, s.push("{}"), "rx", "shape_oval"), s.english);
        });
    EXPECT_TRUE(lua::find_master(font, "m01", true));
    // A master can also be found by a location written in braces, not only by its id.
    EXPECT_TRUE(lua::find_master(font, "{wght=300}", true));
    EXPECT_TRUE(lua::unicode_owner(font, 0x42, "c", true));
    // The limit itself is accepted, and half a unit more is refused.
    EXPECT_TRUE(lua::finite_number("x", 32767, true));
    EXPECT_FALSE(lua::finite_number("x", 32767.5, true));
    // .notdef and .null are let through although a leading period is otherwise refused, as ".alt"
    // shows below. The 63-letter name is the longest allowed and the 64-letter one is the first
    // too long.
    for (const std::string& name : std::vector<std::string>{".notdef", ".null", "a", "A.sc", "uni0041_alt-2",
                                                            std::string(63, 'a')})
        EXPECT_TRUE(lua::check_glyph_name(name, true)) << name;
    // The bytes c3 a9 are an accented letter in UTF-8: a letter, but not an ASCII one.
    for (const std::string& name : std::vector<std::string>{"", ".alt", "1a", "a b", "\xc3\xa9", std::string(64, 'a')})
        EXPECT_FALSE(lua::check_glyph_name(name, true)) << name;
    State s(true);
    // A numeric string is taken as a number, following Lua's own conversion.
    EXPECT_EQ(*lua::require_field(s.L, s.push("{rx = '12'}"), "rx", "l"), 12);
    EXPECT_TRUE(lua::check_fields(s.L, s.push("{}"), {}, "t"));
    // Lua stores a float key with a whole value as an integer, so [1.0] is reported as "1". With
    // no allowed fields the list is an empty pair of parentheses.
    EXPECT_EQ(error_of(lua::check_fields(s.L, s.push("{[1.0] = 0}"), {}, "t"), true), en_prefix + "t: unknown field \"1\" ()");
    // A key that is neither text nor number is named by its type, so `true` gives "boolean".
    EXPECT_EQ(error_of(lua::check_fields(s.L, s.push("{[true] = 0}"), {}, "t"), true),
              en_prefix + "t: unknown field \"boolean\" ()");
}

// Builds errors directly, without a Lua state, to check the wording of each kind and of errors
// nested in others.
TEST(LuaTexts, ErrorDescriptions) {
    using E = lua::ScriptError;
    // Serves as the cause inside the callback row. It stays in English in the French text too:
    // only wordings known to come from Lua or the conversions are translated.
    const E unknown = E::external("unknown glyph \"x\"");
    struct Row {
        E error;
        std::string en;
        std::string fr;
    };
    // Argument errors wrap a cause: the argument's name is preferred to its number, and the
    // function is mentioned only when given. In a conversion, an "expected ..." note wins over the
    // target type, and the French ending follows the noun (attendu, attendue). A conversion error
    // buried in an external text is found and reworded in place, with the words around it kept. A
    // callback puts its cause first and the traceback after it.
    const std::vector<Row> rows = {
        {E::syntax("script:1: unexpected symbol"), "syntax error in the script: script:1: unexpected symbol",
         "erreur de syntaxe dans le script : script:1: unexpected symbol"},
        {E::runtime("attempt to call a nil value (global 'foo')"),
         en_prefix + "attempt to call a nil value (global 'foo')",
         fr_prefix + "appel d'une valeur nil (fonction inconnue ?) (globale « foo »)"},
        {E::runtime("attempt to index a nil value (field 'x')"), en_prefix + "attempt to index a nil value (field 'x')",
         fr_prefix + "indexation d'une valeur nil (variable ou champ absent ?) (champ « x »)"},
        {E::memory(), "script stopped: more than 1 GB of memory", "script arrêté : plus de 1 Go de mémoire"},
        {E::argument(std::nullopt, 3, std::nullopt, E::external("boom")), "argument #3: boom", "argument n° 3 : boom"},
        {E::argument("set_width", 2, std::nullopt, E::conversion("nil", "f64")),
         "argument #2 of set_width: wrong type: nil given, number expected",
         "argument n° 2 de set_width : mauvais type : nil reçu, nombre attendu"},
        {E::argument(std::nullopt, 1, "name", E::conversion("table", "String")),
         "argument \"name\": wrong type: table given, string expected",
         "argument « name » : mauvais type : table reçu, chaîne attendue"},
        {E::conversion("boolean", "Table", "expected table or function"),
         "wrong type: boolean given, table or function expected",
         "mauvais type : booléen reçu, table ou fonction attendue"},
        {E::conversion("boolean", "x", "expected number or string"), "wrong type: boolean given, number or string expected",
         "mauvais type : booléen reçu, nombre ou chaîne attendu"},
        {E::callback("stack traceback:\n\t[C]: in ?", unknown), en_prefix + "unknown glyph \"x\"\nstack traceback:\n\t[C]: in ?",
         fr_prefix + "unknown glyph \"x\"\npile des appels :\n\t[C]: dans ?"},
        {E::runtime("script:2: boom\nstack traceback:\n\t[C]: in function 'error'\n\tscript:2: in local 'f'\n\t"
                    "script:4: in function <script:3>\n\t(...tail calls...)\n\tscript:5: in main chunk\n\t[C]: in ?"),
         en_prefix + "script:2: boom\nstack traceback:\n\t[C]: in function 'error'\n\tscript:2: in local 'f'\n\t"
                     "script:4: in function <script:3>\n\t(...tail calls...)\n\tscript:5: in main chunk\n\t[C]: in ?",
         fr_prefix + "script:2: boom\npile des appels :\n\t[C]: dans la fonction « error »\n\tscript:2: dans la locale « f »\n\t"
                     "script:4: dans la fonction <script:3>\n\t(… appels terminaux …)\n\tscript:5: dans le bloc principal\n\t[C]: dans ?"},
        {E::external("error converting Lua nil to f64"), en_prefix + "wrong type: nil given, number expected",
         fr_prefix + "mauvais type : nil reçu, nombre attendu"},
        {E::external("x: error converting Lua table to Table (expected table or function) done"),
         en_prefix + "x: wrong type: table given, table or function expected done",
         fr_prefix + "x: mauvais type : table reçu, table ou fonction attendue done"},
        {E::external("error converting Lua nil to i64 (expected nothing"),
         en_prefix + "wrong type: nil given, integer expected(expected nothing",
         fr_prefix + "mauvais type : nil reçu, entier attendu(expected nothing"},
    };
    for (const auto& row : rows) {
        for (const bool english : {true, false}) {
            EXPECT_EQ(lua::describe_error(row.error, english), english ? row.en : row.fr);
        }
    }
}

// Lua's own texts, made by a real state, read in French: every frame of a traceback is
// rendered, a metamethod's and an upvalue's included, and a quote in Lua's text stays as Lua
// wrote it (a syntax error's "')' expected", a message quoting a parenthesis).
TEST(LuaTexts, LuasOwnTextsInFrench) {
    struct Row {
        const char* chunk;
        // True when the chunk must fail to load, false when it must load and then fail as it runs.
        bool syntax;
        std::vector<std::string> said;  // in the French text
        std::vector<std::string> unsaid;  // nowhere in it
    };
    // Each chunk provokes one wording: a missing parenthesis, a quoted parenthesis in a message,
    // an error inside an __index metamethod, a call through a nil upvalue and a call of a nil
    // global.
    const std::vector<Row> rows = {
        {"print((1)", true, {"script:1: ')' expected near <eof>"}, {"»"}},
        {"error(\"near ')' here\")", false, {"script:1: near ')' here\n"}, {"»)"}},
        {"local t = setmetatable({}, {__index = function(_, k) error('no ' .. k) end})\nreturn t.x", false,
         {"script:1: no x\n", "dans la métaméthode « index »", "dans le bloc principal"}, {"in metamethod"}},
        {"local u\nlocal function f() u() end\nf()", false,
         {"appel d'une valeur nil (fonction inconnue ?) (valeur externe « u »)", "dans la locale « f »"}, {"'u'"}},
        {"foo()", false, {"(globale « foo »)"}, {"'foo'"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.chunk);
        // Only the wording is French: Lua still writes its messages in English, and describe_error
        // does the translating.
        State s(false);
        // The "=" tells Lua to use the rest of the name as it is, so positions read "script:1:",
        // as the rows expect. Without it they would quote the chunk's source.
        const int loaded = luaL_loadbuffer(s.L, row.chunk, std::strlen(row.chunk), "=script");
        // Checks both ways: a syntax row must fail here and a runtime row must load. Going on
        // after a surprise would treat a function as a message, or the reverse.
        ASSERT_EQ(loaded != LUA_OK, row.syntax) << lua_tostring(s.L, -1);
        std::string message;
        if (row.syntax) {
            message = lua::describe_error(lua::ScriptError::syntax(lua_tostring(s.L, -1)), false);
        } else {
            // A message handler runs at the point of the error, before the stack is unwound, so
            // the failed calls are still there to list. Level 1 leaves the handler itself out of
            // the traceback.
            lua_pushcfunction(s.L, [](lua_State* L) {
                luaL_traceback(L, L, lua_tostring(L, 1), 1);
                return 1;
            });
            // Moves the handler below the chunk, as lua_pcall needs the function on top when there
            // are no arguments. The handler is then at -2, the index passed to the call.
            lua_insert(s.L, -2);
            ASSERT_NE(lua_pcall(s.L, 0, 0, -2), LUA_OK);
            message = lua::describe_error(lua::ScriptError::runtime(lua_tostring(s.L, -1)), false);
            EXPECT_NE(message.find("pile des appels :"), std::string::npos) << message;
            // Looks for English left in the traceback: the frame word and the heading must both
            // have been translated.
            for (const char* english : {": in ", "stack traceback"}) EXPECT_EQ(message.find(english), std::string::npos) << message;
        }
        for (const std::string& part : row.said) EXPECT_NE(message.find(part), std::string::npos) << message;
        for (const std::string& part : row.unsaid) EXPECT_EQ(message.find(part), std::string::npos) << message;
    }
}

// Two ways to show a Lua value: plain, as the script would print it, and quoted, as error messages
// name it.
TEST(LuaTexts, ValueTexts) {
    State s(false);
    struct Row {
        std::string expression;
        std::string plain;
        std::string quoted;
    };
    // The plain form snaps a number very close to an integer (2.9999999999 gives 3) and caps huge
    // ones at the largest 64-bit integer; the quoted form keeps the digits. nil is empty when
    // plain, and only the quoted form puts "table" into the state's language. A byte that isn't
    // valid UTF-8 becomes U+FFFD in both.
    const std::vector<Row> rows = {
        {"nil", "", "nil"},
        {"2.9999999999", "3", "2.9999999999"},
        {"2.5", "2.5", "2.5"},
        {"1e300", "9223372036854775807", "1" + std::string(300, '0')},
        {"-0.0", "0", "0"},
        {"7", "7", "7"},
        {"'a'", "a", "« a »"},
        {"{}", "table", "une table"},
        {"print", "function", "function"},
        {"true", "true", "true"},
        {"'\\xff'", "\xEF\xBF\xBD", "« \xEF\xBF\xBD »"},
    };
    for (const auto& row : rows) {
        const int at = s.push(row.expression);
        EXPECT_EQ(lua::value_text(s.L, at), row.plain) << row.expression;
        EXPECT_EQ(lua::value_text_quoted(s.L, at), row.quoted) << row.expression;
    }
    // Only the exact message gets the text with the memory limit. With anything after it, the
    // known words are replaced and the rest is kept.
    EXPECT_EQ(*lua::error_message(s.L, s.push("'not enough memory'")), "mémoire insuffisante (plus de 1 Go)");
    EXPECT_EQ(*lua::error_message(s.L, s.push("'not enough memory!'")), "mémoire insuffisante!");
    // A table carries no message, and the caller is told so with an empty optional instead of a
    // made-up text.
    EXPECT_EQ(lua::error_message(s.L, s.push("{}")), std::nullopt);
}

// The two number formats differ here only for negative zero: plain_number keeps its sign and
// integer_number drops it. Neither uses an exponent, so 1e-7 is written out in full. Digits stop
// once they identify the double, then zeros fill in: 9223372036854775808 ends in 6000.
TEST(LuaTexts, NumberRules) {
    const std::vector<std::tuple<double, std::string, std::string>> rows = {
        {2, "2", "2"},           {0.5, "0.5", "0.5"},        {-0.0, "-0", "0"},
        {NAN, "NaN", "NaN"},     {INFINITY, "inf", "inf"},   {-INFINITY, "-inf", "-inf"},
        {1e-7, "0.0000001", "0.0000001"},                     {1e15, "1000000000000000", "1000000000000000"},
        {9223372036854775808.0, "9223372036854776000", "9223372036854776000"},
        {999999999999999.0, "999999999999999", "999999999999999"}, {-1.25e-3, "-0.00125", "-0.00125"},
    };
    for (const auto& [x, plain, integer] : rows) {
        EXPECT_EQ(lua::plain_number(x), plain) << x;
        EXPECT_EQ(lua::integer_number(x), integer) << x;
    }
}

// The opposite direction: model values written as Lua tables, then inspected by a script as a user
// would see them.
TEST(LuaTexts, ModelTables) {
    State s(true);
    model::Contour c;
    c.closed = true;
    // Leaves the four optional fields empty. The script's sorted key list must then hold only
    // kind, smooth, star, x and y, so empty fields are left out of the table.
    c.nodes.push_back(model::Node{100, -20, model::NodeKind::Curve, true, false, {}, {}, {}, {}});
    // Fills in all the optional fields, with a different value in each, so that two swapped fields
    // would show in the joined text.
    c.nodes.push_back(model::Node{0, 0, model::NodeKind::Off, false, true, 0.5, 10, 7u, 1});
    model::Contour inked = c;
    inked.ink = brush::Brush{};
    lua::contours_table(s.L, {c, inked});
    // Takes the new table off the stack and makes it reachable by name from the script below. The
    // other tables go the same way.
    lua_setglobal(s.L, "cs");
    lua::zones_table(s.L, redraw::ZoneMeasure{500, 490, 3, 4});
    lua_setglobal(s.L, "z");
    model::Master m;
    lua::master_table(s.L, m);
    lua_setglobal(s.L, "m");
    // An empty list must give an empty table and not nil, or `#g` in the script would raise an
    // error.
    lua::guide_table(s.L, {});
    lua_setglobal(s.L, "g");
    // The keys are sorted because pairs has no fixed order. tostring is needed around nil and
    // booleans, which table.concat refuses, and math.type tells a float from an integer where the
    // printed value alone isn't checked.
    const char* check = R"(
local n = cs[1].nodes[1]
local keys = {} for k in pairs(n) do keys[#keys + 1] = k end table.sort(keys)
local n2 = cs[1].nodes[2]
return table.concat({tostring(n.x), tostring(n.y), math.type(n.x), n.kind, tostring(n.smooth), table.concat(keys, ','),
  n2.kind, tostring(n2.w), tostring(n2.cap), math.type(n2.seam), tostring(n2.a), tostring(cs[1].ink), cs[2].ink.nib,
  tostring(cs[2].ink.width), tostring(z.overshoot), math.type(z.n_flat), m.id, tostring(next(m.location)), tostring(#g)}, ' '))";
    ASSERT_EQ(luaL_dostring(s.L, check), LUA_OK) << lua_tostring(s.L, -1);
    // The second nil is the width of the inked contour's brush, a field the table doesn't have.
    // The overshoot of -10.0 is derived from the measure: 490 - 500.
    EXPECT_STREQ(lua_tostring(s.L, -1), "100.0 -20.0 float curve true kind,smooth,star,x,y off 0.5 10.0 integer 1.0 nil "
                                        "round nil -10.0 integer m01 nil 0");
    // Written back, a brush table keeps its own min and max.
    lua::brush_table(s.L, brush::Brush{});
    // brush_table leaves its table on top of the stack, hence -1. The whole brush is compared, so
    // a field that is written but not read back, or the reverse, shows up once its default differs
    // from the reader's.
    EXPECT_EQ(*lua::read_brush(s.L, -1), brush::Brush{});
}

}  // namespace
}  // namespace quillery
