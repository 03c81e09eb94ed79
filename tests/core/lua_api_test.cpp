// The script functions over glyphs, layers and outlines, called from scripts on a small font
// in both languages: what each returns or raises, whether the run counts as a change, the
// font that comes back, and the order in which the checks meet a call.
#include <gtest/gtest.h>

#include <cmath>

#include "core/curvature/curvature.h"
#include "core/ink/ink.h"
#include "core/lang/lang.h"
#include "core/lua/lua.h"
#include "core/model/board.h"
#include "core/model/glyph.h"
#include "core/seam/seam.h"
#include "lua_api_support.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using namespace std::chrono_literals;
using namespace lua_test;
namespace fs = std::filesystem;

TEST(LuaApi, FontAndGlyphQueries) {
    const model::Font font = small_font();
    check_rows(font, {
        {"show(glyph('A'))", R"({color=false,export=true,layers={1="m01",2="m02"},name="A",note="",unicode=65})"},
        {"show(glyph('aacute'), glyph('zz'))", "nil nil"},
        {"try(glyph)", "error: argument #1: wrong type: nil given, string expected",
         "error: argument n° 1 : mauvais type : nil reçu, chaîne attendue"},
        {"show(glyph('a', 'ignored').layers)", R"({1="m01"})"},
        {"show(layer('a', 'm02'), layer('a', 'm09'), layer('zz', 'm01'))", "nil nil nil"},
        {"local l = layer('a', 'm01') show(l.width, l.empty, #l.contours, l.anchors, l.ink)",
         R"(500.0 false 1 {1={name="top",x=250.0,y=500.0}} nil)"},
        {"show(layer('a', 'm01').contours[1].nodes[2])", R"({kind="line",smooth=false,star=false,x=400.0,y=0.0})"},
        // Components only: not empty, no contours. Reading it places the aligned accent on
        // the anchors without making the run a change.
        {"local l = layer('Aacute', 'm01') show(l.empty, #l.contours, l.width)", "false 0 600.0"},
        {"show(font_info().family, font_info().upm, font_info().version_major)", R"("Essai" 1000 1)"},
        {"show(features(), selection(), current_master())", R"("" {} "m01")"},
        {"add_glyph('b') show(glyph('b') ~= nil, #font.glyphs)", "true 6", "", true},
    });
}

TEST(LuaApi, LayerPlacesAlignedComponentsWithoutAChange) {
    model::Font font = small_font();
    font.glyphs[*font.glyph_index("Aacute")].layers["m02"].components[1].xform = {};
    const Ran r = run(font, "local c = components('Aacute', 'm02') show(c[2].dx, c[2].dy)");
    // The acute's "_top" at (0, 700) lands on the "top" of A in m02 at (320, 700).
    EXPECT_EQ(r.output, "320.0 0.0\n");
    EXPECT_FALSE(r.changed);
}

TEST(LuaApi, GlyphAndFontRecordEdits) {
    const model::Font font = small_font();
    check_rows(font, {
        // The width is checked before the glyph is looked for.
        {"try(set_width, 'zz', 'm01', -1)", "error: advance width of zz: -1 is negative",
         "error: chasse de zz : -1 est négative"},
        {"try(set_width, 'a', 'm01', 65535.5)", "error: advance width of a: 65535.5 exceeds 65535 (TrueType limit)",
         "error: chasse de a : 65535.5 dépasse 65535 (limite TrueType)"},
        {"try(set_width, 'a', 'm01', 0/0)", "error: advance width of a: non-finite value (NaN)",
         "error: chasse de a : valeur non finie (NaN)"},
        {"try(set_width, 'zz', 'm01', 10)", R"(error: unknown glyph "zz")", "error: glyphe « zz » inconnu"},
        {"try(set_width, 'a', 'm9', 10)", R"(error: unknown master "m9": masters m01, m02)",
         "error: master « m9 » inconnu : masters m01, m02"},
        // No layer there: nothing happens, and the run is no change.
        {"set_width('a', 'm02', 10) show(layer('a', 'm02'))", "nil"},
        {"set_width('a', 'm01', -0.0) set_width('a', 'm01', '65535') show(layer('a', 'm01').width)", "65535.0", "",
         true},
        {"set_contours('a', 'm02', {{nodes = {{x = 1, y = 2}}}}) local l = layer('a', 'm02') "
         "show(l.width, l.contours[1].closed, l.contours[1].nodes[1].kind)",
         "0.0 true \"line\"", "", true},
        {"set_contours('Aacute', 'm01', {}) show(layer('Aacute', 'm01').empty, #components('Aacute', 'm01'))",
         "false 2", "", true},
        {"try(set_contours, 'a', 'm01', {{nodes = {{x = 1, kind = 'off'}}}})",
         "error: contour #1, node #1: fields x and y are required",
         "error: contour n° 1, nœud n° 1 : champs x et y obligatoires"},
        // add_glyph: an existing name answers false before the code point is looked at.
        {"show(add_glyph('A', 0x61))", "false"},
        {"try(add_glyph, 'x', 0x41)", R"(error: U+0041 is already the character of glyph "A")",
         "error: U+0041 est déjà le caractère du glyphe « A »"},
        {"try(add_glyph, '1x')",
         R"(error: invalid glyph name "1x": ASCII letters, digits, period, hyphen and underscore, 63 characters at most, not starting with a digit or a period)",
         "error: nom de glyphe invalide « 1x » : lettres ASCII, chiffres, point, tiret et soulignement, 63 caractères "
         "au plus, ni chiffre ni point en tête"},
        {"show(add_glyph('x', 0x78)) local g = glyph('x') show(g.unicode, g.layers, layer('x', 'm02').width)",
         "true\n120 {1=\"m01\",2=\"m02\"} 500.0", "", true},
        {"try(add_glyph, 'y', 0xD800)", "error: code point U+D800: surrogate (D800 to DFFF), not a character",
         "error: point de code U+D800 : demi-code de substitution (D800 à DFFF), pas un caractère"},
        {"try(set_unicode, 'a', 0x110000)", "error: code point 1114112 outside Unicode (0 to 0x10FFFF)",
         "error: point de code 1114112 hors d'Unicode (0 à 0x10FFFF)"},
        {"show(remove_glyph('zz'))", "false"},
        // Removing a base drops the components built on it.
        {"show(remove_glyph('acutecomb'), glyph('acutecomb'), #components('Aacute', 'm01'))", "true nil 1", "", true},
        {"show(rename_glyph('a', 'a'))", "false"},
        {"try(rename_glyph, 'zz', 'b')", R"(error: unknown glyph "zz")", "error: glyphe « zz » inconnu"},
        {"try(rename_glyph, 'a', 'a b')",
         R"(error: invalid glyph name "a b": ASCII letters, digits, period, hyphen and underscore, 63 characters at most, not starting with a digit or a period)",
         "error: nom de glyphe invalide « a b » : lettres ASCII, chiffres, point, tiret et soulignement, 63 "
         "caractères au plus, ni chiffre ni point en tête"},
        {"show(rename_glyph('A', 'A.alt1'), components('Aacute', 'm01')[1].base)", R"(true "A.alt1")", "", true},
        {"set_unicode('a', nil) show(glyph('a').unicode)", "nil", "", true},
        {"set_unicode('a', 0x61) show(glyph('a').unicode)", "97", "", true},
        {"set_note('a') set_mark('a', 'Rouge') show(glyph('a').note, glyph('a').mark)", R"("" 0)", "", true},
        {"try(set_mark, 'a', 'pink')",
         R"(error: unknown label "pink": red, orange, yellow, green, cyan, blue, purple, gray (or 0 to 7))",
         "error: étiquette « pink » inconnue : rouge, orange, jaune, vert, cyan, bleu, violet, gris (ou 0 à 7)"},
        {"try(set_mark, 'a', 8)", "error: label 8: expected 0 to 7, a colour name, or nil",
         "error: étiquette 8 : attendue entre 0 et 7, un nom de couleur, ou nil"},
        {"try(set_export, 'zz', 1)", "error: set_export: true or false expected, not 1",
         "error: set_export : true ou false attendu, pas 1"},
        {"try(set_export, 'a', 'true')", R"(error: set_export: true or false expected, not "true")",
         "error: set_export : true ou false attendu, pas « true »"},
        {"set_export('a', false) show(glyph('a').export)", "false", "", true},
        {"try(set_font_info, {upm = 2000})",
         R"(error: set_font_info: unknown field "upm" (family, designer, designer_url, manufacturer, manufacturer_url, copyright, license, license_url, description, vendor_id, version_major, version_minor))",
         "error: set_font_info : champ « upm » inconnu (family, designer, designer_url, manufacturer, "
         "manufacturer_url, copyright, license, license_url, description, vendor_id, version_major, version_minor)"},
        {"try(set_font_info, {family = ' \\u{00A0}'})", "error: set_font_info: the family cannot be empty",
         "error: set_font_info : la famille ne peut pas être vide"},
        {"try(set_font_info, {vendor_id = 'ABCDE'})", "error: set_font_info: vendor_id must be 1 to 4 ASCII characters",
         "error: set_font_info : vendor_id de 1 à 4 caractères ASCII"},
        {"try(set_font_info, {designer = 'X', version_major = 70000}) show(font_info().designer)",
         "error: wrong type: integer given, integer in range expected\n\"\"",
         "error: mauvais type : entier reçu, entier dans les bornes attendu\n\"\""},
        {"set_font_info({family = 'Autre', vendor_id = 'QLRY', version_minor = 3}) local i = font_info() "
         "show(i.family, i.vendor_id, i.version_minor)",
         R"("Autre" "QLRY" 3)", "", true},
        {"try(set_features, 'feature liga { sub f i by fi }') show(features())",
         "error: features: line 1, column 30: ", "error: features : ligne 1, colonne 30 : ", false, true},
        {"set_features('include(x.fea)') show(features())", R"x("include(x.fea)")x", "", true},
    });
}

// The quirks chosen on purpose: a width or ink for a missing layer changes nothing, and a
// rename leaves metric keys and rule substitutions on the old name.
TEST(LuaApi, RenameLeavesMetricKeysAndRulesOnTheOldName) {
    model::Font font = small_font();
    font.glyphs[1].layers["m01"].width_key = "=A";
    font.rules.push_back(model::Rule{"heavy", "wght", 600, 900, {{"A", "a"}}});
    const Ran r = run(font, "rename_glyph('A', 'A.alt1') set_ink('a', 'm02', {}) set_width('a', 'm02', 1)");
    ASSERT_TRUE(r.changed);
    EXPECT_EQ(r.font.glyphs[1].layers.at("m01").width_key, "=A");
    EXPECT_EQ(r.font.rules[0].subs[0].first, "A");
    EXPECT_FALSE(r.font.glyphs[1].layers.contains("m02"));
    EXPECT_EQ(r.font.glyphs[0].name, "A.alt1");
}

TEST(LuaApi, AnchorsComponentsGuidesAndNotes) {
    const model::Font font = small_font();
    check_rows(font, {
        {"show(anchors('zz', 'm01'), anchors('a', 'm09'), anchors('a', 'm01'))", "{} {} {top={x=250.0,y=500.0}}"},
        {"try(set_anchor, '', 'm01', '', 0, 0)",
         "error: anchor of : empty name (a name such as top, bottom, _top is required)",
         "error: ancre de  : nom vide (un nom comme top, bottom, _top est obligatoire)"},
        {"try(set_anchor, 'a', 'm01', 'to\\u{00A0}p', 0, 0)",
         "error: anchor of a: invalid name \"to\u00A0p\" (not empty, no spaces)",
         "error: ancre de a : nom « to\u00A0p » invalide (non vide, sans espace)"},
        {"try(set_anchor, 'a', 'm01', 'top', 40000, 0)", "error: anchor top of a, x: 40000 outside \u221232767 to 32767",
         "error: ancre top de a, x : 40000 hors de \u221232767 à 32767"},
        {"try(set_anchor, 'a', 'm01', 'top', 0)", "error: argument #5: wrong type: nil given, number expected",
         "error: argument n° 5 : mauvais type : nil reçu, nombre attendu"},
        {"try(set_anchor, 'zz', 'm01', 'top', 0, 0)", R"(error: unknown glyph "zz")", "error: glyphe « zz » inconnu"},
        {"set_anchor('a', 'm01', 'top', 260, '710') set_anchor('a', 'm02', '_top.1', 1, 2) "
         "show(layer('a', 'm01').anchors, anchors('a', 'm02'))",
         R"({1={name="top",x=260.0,y=710.0}} {_top.1={x=1.0,y=2.0}})", "", true},
        // Components: tables in, placement by the alignment, cycles refused.
        {"show(components('zz', 'm01'), components('a', 'm02'))", "{} {}"},
        {"set_components('a', 'm01', {{base = 'A', dx = 30, aligned = false}, {base = 'l', xform = {-1, 0, 0, 1, 10, "
         "20}, dx = 5, aligned = false}}) show(components('a', 'm01'))",
         R"({1={aligned=false,base="A",dx=30.0,dy=0.0},2={aligned=false,base="l",dx=5.0,dy=20.0,xform={1=-1.0,2=0.0,3=0.0,4=1.0,5=5.0,6=20.0}}})",
         "", true},
        {"try(set_components, 'a', 'm01', {{'A'}})", R"(error: component 1 of a: unknown field "1" (base, dx, dy, xform, aligned))",
         "error: composant 1 de a : champ « 1 » inconnu (base, dx, dy, xform, aligned)"},
        {"try(set_components, 'a', 'm01', {{base = true}})", "error: component 1 of a: field base missing",
         "error: composant 1 de a : champ base manquant"},
        {"try(set_components, 'a', 'm01', {{base = 'a'}})", "error: component 1 of a: a glyph cannot contain itself",
         "error: composant 1 de a : un glyphe ne peut pas se contenir"},
        {"try(set_components, 'a', 'm01', {{base = 'A', xform = {1, 0, 0, 1, '5', 0}}})",
         "error: component 1 of a, xform: list of six numbers expected {xx, xy, yx, yy, dx, dy}, e.g. {-1, 0, 0, 1, "
         "500, 0}",
         "error: composant 1 de a, xform : liste de six nombres attendue {xx, xy, yx, yy, dx, dy}, ex. {-1, 0, 0, 1, "
         "500, 0}"},
        {"try(set_components, 'a', 'm01', {{base = 'A', xform = {100.5, 0, 0, 1, 0, 0}}})",
         "error: component 1 of a, xform: 100.5 outside -100 to 100",
         "error: composant 1 de a, xform : 100.5 hors de -100 à 100"},
        {"try(set_components, 'A', 'm02', {{base = 'Aacute'}})",
         "error: components of A: cycle A \u2192 Aacute \u2192 A (a glyph cannot contain itself, even indirectly)",
         "error: composants de A : cycle A \u2192 Aacute \u2192 A (un glyphe ne peut pas se contenir, même de proche en "
         "proche)"},
        {"try(set_components, 'zz', 'm01', {5})", R"(error: unknown glyph "zz")", "error: glyphe « zz » inconnu"},
        {"set_components('a', 'm01', {{base = 'A'}, nil, {base = 'l'}}) show(#components('a', 'm01'))", "1", "", true},
        {"show(align_components('Aacute', false), align_components('Aacute', false))", "4 0", "", true},
        {"show(align_components())", "0"},
        {"try(align_components, 5)", "error: align_components: list of names expected, not integer",
         "error: align_components : liste de noms attendue, pas integer"},
        {"try(align_components, {'Aacute', 'nosuch'})", R"(error: unknown glyph "nosuch")",
         "error: glyphe « nosuch » inconnu"},
        // Guides.
        {"try(guides, 'zz', 'm01')", R"(error: unknown glyph "zz")", "error: glyphe « zz » inconnu"},
        {"show(guides('a', 'm02'))", "{}"},
        {"set_guides('a', 'm02', {{y = 500}, {angle = -90, locked = 1}}) show(guides('a', 'm02'))",
         "{1={angle=0.0,locked=false,x=0.0,y=500.0},2={angle=270.0,locked=true,x=0.0,y=0.0}}", "", true},
        {"try(set_guides, 'zz', 'm01', {{x = 'a'}})", "error: wrong type: string given, number expected",
         "error: mauvais type : chaîne reçu, nombre attendu"},
        {"try(set_guides, 'a', 'm01', {{x = 40000}})", "error: guides of a, guide #1, x: 40000 outside \u221232767 to 32767",
         "error: repères de a, repère n° 1, x : 40000 hors de \u221232767 à 32767"},
        {"try(master_guides, 'Regular')", R"(error: unknown master "Regular")", "error: master « Regular » inconnu"},
        {"set_master_guides('m02', {{x = 10, angle = 720}}) show(master_guides('m02'))",
         "{1={angle=0.0,locked=false,x=10.0,y=0.0}}", "", true},
        // Notes.
        {"show(notes('a', 'm02'))", "{}"},
        {"try(set_notes, 'zz', 'm01', {{}})", "error: notes of zz, note #1: field text missing",
         "error: notes de zz, note n° 1 : champ text manquant"},
        {"try(set_notes, 'a', 'm01', {'hello'})", "error: notes of a, note #1: not a table {x=, y=, text=}",
         "error: notes de a, note n° 1 : pas une table {x=, y=, text=}"},
        {"try(set_notes, 'a', 'm01', {{text = 't', size = 12}})",
         R"(error: notes of a, note #1: unknown field "size" (x, y, text))",
         "error: notes de a, note n° 1 : champ « size » inconnu (x, y, text)"},
        {"set_notes('a', 'm02', {{text = 5, x = 1}}) show(notes('a', 'm02'))", R"({1={text="5",x=1.0,y=0.0}})", "",
         true},
        {"set_notes('a', 'm01', {}) show(notes('a', 'm01'))", "{}", "", true},
    });
}

TEST(LuaApi, SeamRecords) {
    const model::Font font = small_font();
    check_rows(font, {
        {"show(seams('o', 'm01'))",
         R"({1={continuity="curvature",contour=1,ease=0.2,id=3,kind="tangent",live=true,node=3,target=2,tension=0.45}})"},
        {"show(seams('o', 'm02'), seams('a', 'm01'))", "{} {}"},
        {"try(seams, 'zz', 'm01')", R"(error: unknown glyph "zz")", "error: glyphe « zz » inconnu"},
    });
}

// A glyph to sew: in m01 a three-node open stroke, a square, a second open stroke, a ring
// far to the right and a square overlapping the first; in m02 a square and a contour with a
// one-handle segment. No seam yet.
model::Font sewing_font() {
    model::Font font = small_font();
    auto& g = font.glyphs.emplace_back(model::Glyph::make("w", 0x77));
    auto open = [](std::initializer_list<std::pair<double, double>> points) {
        model::Contour c = polygon(points);
        c.closed = false;
        return c;
    };
    auto& l = g.layers["m01"];
    l.width = 1400;
    l.contours.push_back(open({{0, 600}, {100, 650}, {200, 600}}));
    l.contours.push_back(polygon({{0, 0}, {200, 0}, {200, 200}, {0, 200}}));
    l.contours.push_back(open({{300, 600}, {400, 600}}));
    const auto ring = *construct::ring(construct::Oval{1100, 250, 200, 250, 0.5523}, 80, 40);
    l.contours.push_back(ring[0]);
    l.contours.push_back(polygon({{100, 100}, {300, 100}, {300, 300}, {100, 300}}));
    g.layers["m02"].contours.push_back(polygon({{0, 0}, {200, 0}, {200, 200}, {0, 200}}));
    // A segment with a single handle, which a spiro cannot take.
    model::Contour one_handle = polygon({{400, 0}, {500, 100}, {600, 0}});
    one_handle.nodes[1].kind = model::NodeKind::Off;
    one_handle.nodes[2].kind = model::NodeKind::Curve;
    g.layers["m02"].contours.push_back(one_handle);
    font.reindex();
    return font;
}

TEST(LuaApi, SewingSeams) {
    const model::Font font = sewing_font();
    const std::string tangent_seam =
        R"({continuity="curvature",contour=2,ease=0.2,id=1,kind="tangent",live=true,node=3,target=4,tension=0.45})";
    check_rows(font, {
        {"show(sew_tangent('w', 'm01', 2, 3, 4), seams('w', 'm01'))", "1 {1=" + tangent_seam + "}", "", true},
        // Ids are per glyph: the next sewing, in another master, takes 2.
        {"sew_tangent('w', 'm01', 2, 3, 4) show(make_spiro('w', 'm02', 1), seams('w', 'm02')[1].kind)",
         R"(2 "spiro")", "", true},
        {"show(sew_tangent('w', 'm01', 2, 0, 4, {continuity = 'tangente', tension = 1, ease = 0, live = 0}), "
         "seams('w', 'm01')[1])",
         R"(1 {continuity="tangent",contour=2,ease=0.0,id=1,kind="tangent",live=true,node=1,target=4,tension=1.0})", "",
         true},
        {"show(sew_tangent('w', 'm01', 2, 1, 4, {live = false}), seams('w', 'm01')[1].live)", "1 false", "", true},
        {"try(sew_tangent, 'w', 'm01', 2, 1, 2)", "error: Tangent: the target must be another contour.",
         "error: Tangence : la cible doit être un autre contour."},
        {"try(sew_tangent, 'w', 'm01', 9, 1, 2)", "error: Tangent: choose an on-curve node.",
         "error: Tangence : choisissez un nœud sur la courbe."},
        // The options are read before the font is looked at.
        {"try(sew_tangent, 'zz', 'm01', 2, 1, 4, {colour = 1})",
         R"(error: options de couture: unknown field "colour" (continuity, tension, ease, live))",
         "error: options de couture : champ « colour » inconnu (continuity, tension, ease, live)"},
        // Options that are not a table (here one argument too many) are refused, not walked.
        {"try(sew_tangent, 'w', 'm01', 2, 3, 1, 1, 1, {tension = 0.3})",
         "error: argument #6: wrong type: integer given, table expected",
         "error: argument n° 6 : mauvais type : entier reçu, table attendue"},
        {"try(sew_bridge, 'zz', 'm01', 1, 1, 3, 1, {continuity = 'smooth'})",
         "error: unknown continuity \u201csmooth\u201d (angle, tangent, curvature)",
         "error: continuité « smooth » inconnue (angle, tangent, curvature)"},
        {"try(sew_edge, 'zz', 'm01', 2, 5, nil, {tension = 2})", "error: tension: 2 outside 0 to 1",
         "error: tension : 2 hors de 0 à 1"},
        {"try(sew_edge, 'zz', 'm01', 2, 5, -1)", "error: radius: -1 outside 0 to 10000",
         "error: radius : -1 hors de 0 à 10000"},
        {"try(sew_edge, 'w', 'm01', 2, 5, 0/0)", "error: radius: non-finite value (NaN)",
         "error: radius : valeur non finie (NaN)"},
        {"try(sew_tangent, 'zz', 'm01', 2, 1, 4)", R"(error: unknown glyph "zz")", "error: glyphe « zz » inconnu"},
        // The two ends of one stroke close it; one end twice or a middle node is refused.
        {"local id = sew_bridge('w', 'm01', 1, 1, 1, 3) local l = layer('w', 'm01') "
         "show(id, #l.contours, l.contours[1].closed, seams('w', 'm01')[1].kind)",
         R"(1 5 true "bridge")", "", true},
        {"try(sew_bridge, 'w', 'm01', 1, 1, 1, 1)", "error: Bridge: the two ends must differ.",
         "error: Pont : les deux bouts doivent être différents."},
        {"try(sew_bridge, 'w', 'm01', 1, 2, 3, 1)",
         "error: Bridge: choose two ends of open paths (for two closed contours, use Edge to edge).",
         "error: Pont : choisissez deux bouts de tracés ouverts (pour deux contours fermés, ce sera Bord à bord)."},
        // Joining stroke 3 onto stroke 1 removes contour 3: the tangent seam aimed at 4 follows to 3.
        {"sew_tangent('w', 'm01', 2, 1, 4) local id = sew_bridge('w', 'm01', 3, 1, 1, 1) "
         "show(id, #layer('w', 'm01').contours, seams('w', 'm01')[1].target)",
         "2 4 3", "", true},
        {"try(sew_edge, 'w', 'm01', 0, 1)", "error: Tangent: the target must be another contour.",
         "error: Tangence : la cible doit être un autre contour."},
        {"try(sew_edge, 'w', 'm01', 1, 2)", "error: Edge to edge: choose two closed contours.",
         "error: Bord à bord : choisissez deux contours fermés."},
        {"try(sew_edge, 'w', 'm01', 2, 4)", "error: Edge to edge: the two contours do not touch.",
         "error: Bord à bord : les deux contours ne se touchent pas."},
        {"show(sew_edge('w', 'm01', 2, 5, 0), #layer('w', 'm01').contours)", "{} 4", "", true},
        // An open stroke can be a spiro; a single-handle segment or a missing contour cannot.
        {"show(make_spiro('w', 'm01', 3), seams('w', 'm01')[1].kind)", R"(1 "spiro")", "", true},
        {"show(make_spiro('w', 'm02', 2), make_spiro('w', 'm01', 9), seams('w', 'm02'))", "nil nil {}"},
        {"sew_tangent('w', 'm01', 2, 1, 4) show(unsew('w', 'm01', 1), unsew('w', 'm01', 1), seams('w', 'm01'))",
         "true false {}", "", true},
        {"show(unsew('w', 'm01', 7), unsew('o', 'm01', 3), seams('o', 'm01'))", "false true {}", "", true},
        {"try(unsew, 'w', 'm01', -1)", "error: argument #3: wrong type: integer given, integer in range expected",
         "error: argument n° 3 : mauvais type : entier reçu, entier dans les bornes attendu"},
        // No layer under the master: the neutral result, no change.
        {"show(sew_tangent('a', 'm02', 1, 1, 2), sew_edge('a', 'm02', 1, 2), make_spiro('a', 'm02', 1), "
         "unsew('a', 'm02', 1))",
         "nil nil nil false"},
    });
}

// The edge-to-edge weld gives what the core gives on the same layer, seams and outline alike.
TEST(LuaApi, SewingEqualsTheDirectCalls) {
    const model::Font font = sewing_font();
    model::Layer want = font.glyphs[*font.glyph_index("w")].layers.at("m01");
    const auto ids = seam::sew_edge(want, 1, 4, 1, seam::Params{seam::Continuity::Tangent, 0.5, 0.3, true}, 20);
    ASSERT_TRUE(ids);
    ASSERT_FALSE(ids->empty());
    const Ran r = run(font, "show(#sew_edge('w', 'm01', 2, 5, 20, {continuity = 'tangent', tension = 0.5, ease = 0.3}))");
    EXPECT_EQ(r.output, std::to_string(ids->size()) + "\n");
    EXPECT_TRUE(r.changed);
    const auto& got = r.font.glyphs[*font.glyph_index("w")].layers.at("m01");
    EXPECT_EQ(got.contours, want.contours);
    EXPECT_EQ(got.seams, want.seams);
}

TEST(LuaApi, CurveTools) {
    const model::Font font = small_font();
    check_rows(font, {
        {"show(curvature_jumps('a', 'm01'), curvature_jumps('a', 'm02'))", "{} {}"},
        {"show(slide_node('o', 'm01', 99, 1, 10), slide_node('o', 'm01', 1, 1, 0), slide_node('a', 'm01', 1, 1, 5))",
         "false false false"},
        {"try(slide_node, 'o', 'm01', 1, 1, 0/0)", "error: dist: non-finite value (NaN)",
         "error: dist : valeur non finie (NaN)"},
        {"try(slide_node, 'o', 'm01', -1, 1, 1)", "error: argument #3: wrong type: integer given, integer in range expected",
         "error: argument n° 3 : mauvais type : entier reçu, entier dans les bornes attendu"},
        {"try(harmonize, 'o', 'm01', 'Nodes')", "error: harmonize: unknown mode \u201cNodes\u201d (nodes or handles)",
         "error: harmonize : mode « Nodes » inconnu (nodes ou handles)"},
        {"try(harmonize, 'zz', 'm01', nil, 1.5)", "error: harmonize: fidelity ranges from 0 to 1",
         "error: harmonize : la fidélité va de 0 à 1"},
        {"show(harmonize('a', 'm01'))", "0 0"},
        {"show(harmonize('a', 'm02', 'poignées', 1), balance_handles('a', 'm02'), curve_to_line('a', 'm01'))",
         "0 0 0 0"},
    });
}

// The curve tools give what the library gives when called directly on the same layer.
TEST(LuaApi, CurveToolsEqualTheDirectCalls) {
    model::Font font = small_font();
    auto& o = font.glyphs[*font.glyph_index("o")].layers["m01"];
    // Uneven handles, so that every tool has something to do.
    o.contours[0].nodes[0].y += 30;
    o.contours[0].nodes[1].y += 12;
    font.glyphs[*font.glyph_index("o")].layers["m02"] = o;

    model::Layer want = o;
    const auto jumps = curvature::collect_jumps(want.contours);
    const std::size_t balanced = curvature::balance(want, {});
    const auto harmonized = curvature::harmonize(want.contours, {}, false, 0.0);
    model::Layer slid = o;
    const bool moved = curvature::slide_node(slid.contours[0], 3, 15.0);

    const Ran r = run(font, "show(#curvature_jumps('o', 'm01')) show(balance_handles('o', 'm01')) "
                            "show(harmonize('o', 'm01')) show(slide_node('o', 'm02', 1, 4, 15))");
    EXPECT_EQ(r.output, std::to_string(jumps.size()) + "\n" + std::to_string(balanced) + "\n" +
                            std::to_string(harmonized.harmonized) + " " + std::to_string(harmonized.held_back) + "\n" +
                            (moved ? "true" : "false") + "\n");
    EXPECT_EQ(r.font.glyphs[*font.glyph_index("o")].layers.at("m01").contours, want.contours);
    EXPECT_EQ(r.font.glyphs[*font.glyph_index("o")].layers.at("m02").contours, slid.contours);
    EXPECT_EQ(r.changed, balanced > 0 || harmonized.harmonized + harmonized.held_back > 0 || moved);
}

TEST(LuaApi, ConstructedShapes) {
    const model::Font font = small_font();
    check_rows(font, {
        {"local c = shape_oval{cx = 0, cy = 0, rx = 100} local n = c[1].nodes "
         "show(#c, c[1].closed, #n, n[4].x, n[4].y, n[4].kind, n[7].x, n[7].y)",
         "1 true 12 0.0 100.0 \"curve\" -100.0 0.0"},
        {"try(shape_oval, {cx = 0, cy = 0, rx = 100, ry = 40000})", "error: shape_oval: 40000 outside \u221232767 to 32767",
         "error: shape_oval : 40000 hors de \u221232767 à 32767"},
        {"try(shape_oval, {cx = 0, cy = 0, rx = 100, k = 1.3})", "error: tension out of range (0.1 to 1.2)",
         "error: tension hors bornes (0,1 à 1,2)"},
        {"try(shape_oval, {cx = 0, cy = 0, rx = 100, color = 1})",
         R"(error: shape_oval: unknown field "color" (cx, cy, rx, ry, k))",
         "error: shape_oval : champ « color » inconnu (cx, cy, rx, ry, k)"},
        {"try(shape_oval)", "error: argument #1: wrong type: nil given, table expected",
         "error: argument n° 1 : mauvais type : nil reçu, table attendue"},
        {"try(shape_ring, {rx = 0, cx = 0, cy = 0})", "error: shape_ring: flank is missing",
         "error: shape_ring : il manque flank"},
        {"try(shape_ring, {cx = 0, cy = 0, rx = 100, flank = 100})",
         "error: flank and head must be positive and smaller than the radii",
         "error: flanc et tête doivent être positifs et plus petits que les rayons"},
        {"local c = shape_ring{cx = 0, cy = 0, rx = 100, flank = 20} show(#c, c[2].nodes[1].x)", "2 80.0"},
        {"try(shape_ring_arc, {cx = 0, cy = 0, rx = 100, flank = 20, a0 = 0, a1 = 360})",
         "error: empty arc, or more than one turn", "error: arc vide ou de plus d'un tour"},
        {"show(#shape_ring_arc{cx = 0, cy = 0, rx = 100, flank = 20, a0 = 90, a1 = 0})", "1"},
        {"try(shape_band, {ax = 0, ay = 0, bx = 0, by = 100, wb = 20})", "error: shape_band: give width, or wa and wb",
         "error: shape_band : donnez width, ou wa et wb"},
        {"try(shape_band, {ax = 0, ay = 0, bx = 0, by = 100, width = 40000})",
         "error: shape_band wa: 40000 outside \u221232767 to 32767",
         "error: shape_band wa : 40000 hors de \u221232767 à 32767"},
        {"local n = shape_band{ax = 0, ay = 0, bx = 0, by = 100, wa = 20}[1].nodes show(#n, n[1].x, n[2].x, n[3].x)",
         "4 10.0 10.0 -10.0"},
        {"try(shape_band, {ax = 0, ay = 0, bx = 0, by = 100, width = 10, cut_a = 90})",
         "error: cut almost parallel to the stroke", "error: coupe presque parallèle au trait"},
        {"try(shape_stroke, {width = 20, path = {}})", "error: empty skeleton", "error: squelette vide"},
        {"try(shape_stroke, {width = 20})", "error: wrong type: nil given, table expected",
         "error: mauvais type : nil reçu, table attendue"},
        {"show(#shape_stroke{width = 20, path = {{x0 = 0, y0 = 0, x1 = 0, y1 = 100, rx = 5}, {x0 = 0, y0 = 100.4, x1 "
         "= 0, y1 = 200}}})",
         "1"},
        {"try(shape_stroke, {width = 20, path = {{x0 = 0, y0 = 0, x1 = 0, y1 = 100}, {x0 = 0, y0 = 101, x1 = 0, y1 = "
         "200}}})",
         "error: skeleton: pieces 1 and 2 do not touch", "error: squelette : les morceaux 1 et 2 ne se touchent pas"},
        {"try(shape_stroke, {width = 20, path = {{cx = 0, cy = 0, rx = 50, a0 = 0}}})",
         "error: shape_stroke: a1 is missing", "error: shape_stroke : il manque a1"},
        // An arc of many turns is refused before the core draws it.
        {"try(shape_stroke, {width = 20, path = {{cx = 0, cy = 0, rx = 50, a0 = 0, a1 = 3601}}})",
         "error: arc sweep too large (3600° at most)", "error: balayage d\u2019arc trop grand (3600° au plus)"},
        {"local t = tangent_ovals{cx1 = 0, cy1 = 0, rx1 = 50, cx2 = 200, cy2 = 0, rx2 = 50} "
         "show(math.floor(t.p1.x + 0.5), math.floor(t.p1.y + 0.5), math.floor(t.p2.x + 0.5), math.floor(t.a1 + 0.5), "
         "math.floor(t.a2 + 0.5))",
         "0 -50 200 -90 -90"},
        {"show(tangent_ovals{cx1 = 0, cy1 = 0, rx1 = 50, cx2 = 0, cy2 = 0, rx2 = 100})", "nil"},
        {"try(tangent_ovals, {rx1 = 0, rx2 = 10})", "error: tangent_ovals: radii must be positive",
         "error: tangent_ovals : rayons positifs"},
    });
}

TEST(LuaApi, BrushInk) {
    const model::Font font = small_font();
    check_rows(font, {
        {"set_ink('a', 'm01', {nib = 'BROAD', min = 0.5}) local i = layer('a', 'm01').ink "
         "show(i.name, i.nib, i.min, i.max)",
         R"("Script" "broad" 1.0 60.0)", "", true},
        {"try(set_ink, 'a', 'm01', {min = 0})", "error: brush, field min: 0 must be positive",
         "error: pinceau, champ min : 0 doit être positif"},
        {"try(set_ink, 'a', 'm01', {gamma = 20})", "error: brush, field gamma: 20 outside 0.05 to 10",
         "error: pinceau, champ gamma : 20 hors de 0.05 à 10"},
        {"try(set_ink, 'nosuch', 'm01', {nib = 'pencil'})", R"(error: brush: unknown nib "pencil" (round or broad))",
         "error: pinceau : bec « pencil » inconnu (round ou broad)"},
        // Removing ink a layer never had still counts as a change; a missing layer does not.
        {"set_ink('a', 'm01')", "", "", true},
        {"set_ink('a', 'm02', nil)", ""},
        {"show(ink_cut('o', 'm01', {x = 250}))",
         "{1={a=0.0,b=40.0,width=40.0},2={a=460.0,b=500.0,width=40.0}}"},
        {"try(ink_cut, 'o', 'm01', {x = 250, y = 0})", "error: ink_cut: give either x or y",
         "error: ink_cut : donnez soit x, soit y"},
        {"try(ink_cut, 'o', 'm01', {z = 1})", R"(error: ink_cut: unknown field "z" (x, y))",
         "error: ink_cut : champ « z » inconnu (x, y)"},
        {"show(ink_cut('a', 'm02', {y = 10}))", "{}"},
        {"local t = ink_thickness('l', 'm01', 140, 300) show(math.floor(t.value + 0.5), math.floor(t.angle + 0.5))",
         "80 0"},
        {"show(ink_thickness('l', 'm01', 500, 300))", "nil"},
        {"try(ink_corners, 'a', 'm01', 0)", "error: ink_corners angle: 0 outside 1 to 179",
         "error: ink_corners angle : 0 hors de 1 à 179"},
        {"local c = ink_corners('a', 'm01') show(#c, c[1].contour, c[1].angle > 80)", "4 1 true"},
        {"show(ink_stroke_end('o', 'm01', 250, 0))", "nil"},
        {"local e = ink_stroke_end('l', 'm01', 140, 0) show(math.floor(e.width + 0.5), math.floor(e.skew + 0.5))",
         "80 0"},
        {"try(ink_thickness, 'zz', 'm01', 1, 1)", R"(error: unknown glyph "zz")", "error: glyphe « zz » inconnu"},
    });
}

// The ink measurements read the layer with its components placed.
TEST(LuaApi, InkMeasuresComponentsInPlace) {
    const model::Font font = small_font();
    const auto path = lua::inked_layer(font, "Aacute", "m01", true);
    ASSERT_TRUE(path.has_value());
    const auto spans = ink::cut(*path, true, 10.0);
    const Ran r = run(font, "show(#ink_cut('Aacute', 'm01', {x = 10}))");
    EXPECT_EQ(r.output, std::to_string(spans.size()) + "\n");
    EXPECT_FALSE(lua::inked_layer(font, "zz", "m01", true).has_value());
}

// The path the ink functions measure: the glyph is named before the master, a missing layer
// measures nothing, and a brush layer is measured on its ink, never its skeleton.
TEST(LuaApi, InkedLayerLooksUpGlyphThenMasterAndDrawsTheInk) {
    model::Font font = small_font();
    model::Layer& stroke = font.glyphs[*font.glyph_index("a")].layers["m02"];
    stroke.ink = model::Brush::presets()[0];
    stroke.ink->min = stroke.ink->max = 60;
    model::Contour line;
    line.nodes.resize(2);
    line.nodes[0].kind = model::NodeKind::Move;
    line.nodes[0].x = line.nodes[1].x = 100;
    line.nodes[1].y = 500;
    stroke.contours = {line};
    struct Case {
        const char* glyph;
        const char* master;
        const char* error;  // empty: a path
    };
    const Case cases[] = {
        {"zz", "m09", "unknown glyph \"zz\""},
        {"zz", "m01", "unknown glyph \"zz\""},
        {"a", "m09", "m09"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.glyph) + " " + c.master);
        const auto path = lua::inked_layer(font, c.glyph, c.master, true);
        ASSERT_FALSE(path.has_value());
        EXPECT_NE(path.error().message.find(c.error), std::string::npos) << path.error().message;
    }
    font.glyphs[*font.glyph_index("A")].layers.erase("m02");
    const auto empty = lua::inked_layer(font, "A", "m02", true);
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
    const auto ink = lua::inked_layer(font, "a", "m02", true);
    ASSERT_TRUE(ink.has_value());
    ASSERT_FALSE(ink->empty());
    const geom::Rect box = geom::bbox(*ink);
    EXPECT_NEAR(box.x0, 70, 1);
    EXPECT_NEAR(box.x1, 130, 1);
    EXPECT_NEAR(box.y1, 530, 1);
}

TEST(LuaApi, SvgImport) {
    test::TempDir dir;
    const fs::path square = dir / "square.svg";
    test::write_file(square, R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 400 400">
<path d="M 10 10 L 360 10 L 360 360 L 10 360 Z"/></svg>)");
    const fs::path line = dir / "line.svg";
    test::write_file(line, R"(<svg xmlns="http://www.w3.org/2000/svg"><path d="M 0 0 L 100 0" stroke="black"/></svg>)");
    const std::string sq = square.string();
    model::Font font = small_font();
    const std::string bounds =
        "local function box(g, m) local x0, y0, x1, y1 = 1e9, 1e9, -1e9, -1e9 "
        "for _, c in ipairs(layer(g, m).contours) do for _, n in ipairs(c.nodes) do "
        "x0 = math.min(x0, n.x) y0 = math.min(y0, n.y) x1 = math.max(x1, n.x) y1 = math.max(y1, n.y) end end "
        "return x0, y0, x1, y1 end ";
    check_rows(font, {
        // 350 units high into a cap height of 700: twice as large, lower left at the origin.
        {bounds + "show(import_svg('a', 'm01', '" + sq + "')) show(box('a', 'm01'))", "1\n0.0 0.0 700.0 700.0", "",
         true},
        {bounds + "show(import_svg('a', 'm02', '" + sq + "', 'x'), import_svg('a', 'm02', '" + sq +
             "', 0.5)) show(#layer('a', 'm02').contours)",
         "1 1\n2", "", true},
        {"show(import_svg('a', '{wght=700}', '" + sq + "', 'units'), glyph('a').layers[1])", "1 \"m01\"", "", true},
        {"try(import_svg, 'zz', 'm01', '" + (dir / "missing.svg").string() + "')",
         "error: import_svg \"" + (dir / "missing.svg").string() + "\": ",
         "error: import_svg « " + (dir / "missing.svg").string() + " » : ", false, true},
        {"try(import_svg, 'a', 'm01', '" + sq + "', 'Cap')",
         R"(error: import_svg: unknown mode "Cap" (cap, x, units or factor))",
         "error: import_svg : mode inconnu « Cap » (cap, x, units ou facteur)"},
        {"try(import_svg, 'a', 'm01', '" + sq + "', '2')",
         R"(error: import_svg: unknown mode "2" (cap, x, units or factor))",
         "error: import_svg : mode inconnu « 2 » (cap, x, units ou facteur)"},
        {"try(import_svg, 'a', 'm01', '" + sq + "', true)", "error: import_svg: mode cap, x, units or factor",
         "error: import_svg : mode cap, x, units ou facteur"},
        {"try(import_svg, 'a', 'm01', '" + sq + "', 1000.5)", "error: import_svg, facteur: 1000.5 outside 0.001 to 1000",
         "error: import_svg, facteur : 1000.5 hors de 0.001 à 1000"},
        // Nothing usable in the drawing: no contour, still a change.
        {"show(import_svg('a', 'm01', '" + line.string() + "'))", "0", "", true},
    });
}

}  // namespace
}  // namespace quillery

namespace quillery {
namespace {

using namespace lua_test;

TEST(LuaApi, BoardsAndTheirItems) {
    model::Font font = small_font();
    model::Contour square;
    square.closed = true;
    for (auto [x, y] : {std::pair{0.0, 0.0}, {100.0, 0.0}, {100.0, 100.0}}) square.nodes.push_back({x, y});
    model::Layer two;
    two.contours = {square, square};
    board::Board ideas;
    ideas.name = "Idées";
    ideas.items = {board::Drawing{"", two, false}, board::Drawing{"", {}, false}, model::Guide{0, 500, 0, false},
                   board::GlyphCopy{"A", "m01", 0, 0, 1, true}, board::TextLine{"  Hello  ", "m02", 500, 0, 0},
                   board::Staff{0, 0, 1200, "m01"}};
    board::Board twin;
    twin.name = "Idées";
    twin.items = {model::Guide{}};
    board::Board empty;
    empty.name = "Vide";
    font.boards = {ideas, twin, empty};
    check_rows(font, {
        {"local b = boards() show(#b, b[1] == 'Idées', b[3])", R"(3 true "Vide")"},
        {"show(board_items('nope'), board_items('Vide'))", "{} {}"},
        // The first of two boards of one name; labels are French whatever the language.
        {"local i = board_items('Idées') show(#i, i[1].kind, i[1].label == 'Dessin · 2 contours', i[1].contours, "
         "i[1].inked, i[1].w, i[1].h)",
         R"(6 "drawing" true 2 false 100.0 100.0)"},
        {"local d = board_items('Idées')[2] show(d.label == 'Dessin · 0 contour', d.contours, d.x, d.w)",
         "true 0 nil nil"},
        {"local g = board_items('Idées')[3] show(g.kind, g.label == 'Repère y 500', g.x, g.y, g.angle, g.w, g.h)",
         R"("guide" true 0.0 500.0 0.0 nil nil)"},
        {"local c = board_items('Idées')[4] show(c.kind, c.label, c.glyph, c.master, c.locked, c.w ~= nil)",
         R"("glyph" "Glyphe A" "A" "m01" true true)"},
        {"local t = board_items('Idées')[5] show(t.kind, t.label, t.text, t.size, t.master)",
         R"("text" "Hello" "  Hello  " 500.0 "m02")"},
        {"local s = board_items('Idées')[6] show(s.kind, s.master, s.width, s.w)", R"("staff" "m01" 1200.0 1200.0)"},
        {"try(board_items)", "error: argument #1: wrong type: nil given, string expected",
         "error: argument n° 1 : mauvais type : nil reçu, chaîne attendue"},
    });
}

}  // namespace
}  // namespace quillery
