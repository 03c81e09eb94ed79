// The script functions over the family: folders, axes, masters, instances, vertical metrics,
// kerning and its groups, spacing, zones and rules, files, palettes, colour layers and
// languages, called from scripts on a small font in both languages.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <array>
#include <csignal>
#include <expected>

#include "core/brush/static_facility.h"
#include "core/files/files.h"
#include "core/geom/geom.h"
#include "core/lua/lua.h"
#include "core/model/glyph.h"
#include "core/project/project.h"
#include "lua_api_support.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using namespace lua_test;
namespace fs = std::filesystem;

// The small font with every glyph drawn in both masters, so that it compiles.
model::Font lua_api_family_compilable_font() {
    // small_font() returns by value, so the edits below touch this copy alone and the tests that
    // need the sparser font still get it.
    model::Font font = small_font();
    for (const char* name : {"a", "o"}) {
        // glyph_index is dereferenced without a check, so both names must exist in small_font();
        // renaming either glyph there breaks this line.
        auto& layers = font.glyphs[*font.glyph_index(name)].layers;
        // The m02 drawing is an exact copy of the m01 one, so the two masters agree point for
        // point and can be interpolated. at() throws if the m01 layer is missing, instead of
        // quietly copying an empty one.
        layers["m02"] = layers.at("m01");
    }
    return font;
}

// ASSERT_EQ needs a function returning void, and on failure it leaves this helper only: the
// calling test is marked failed but runs on.
void lua_api_family_set_time(const fs::path& path, std::int64_t seconds) {
    // The two entries are the access and the modification time, both set to whole seconds so that
    // the listing's numbers can be compared exactly.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    // AT_SYMLINK_NOFOLLOW stamps a link itself and not the file it points to. Without it, dating
    // link.txt would also move a.txt to 3000 and break the expected order.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Checks which entries list_files keeps, how it matches an extension and how it sorts. The files
// are made first and dated afterwards, since writing sets a fresh time.
TEST(LuaApiFamily, ListFiles) {
    test::TempDir dir;
    const fs::path d = dir.path();
    // The names cover the edge cases of an extension: mixed case, a name that is just the word
    // lua, dot files with and without a second dot, and a name ending in a dot.
    for (const char* name : {"a.lua", "B.Lua", "a.txt", "lua", ".DS_Store", ".config.json", "end.", "B.txt"})
        test::write_file(d / name, "x");
    // A folder with a matching extension must stay out of the results, although its name fits the
    // filter.
    fs::create_directories(d / "x.lua");
    // Of the three links, only this one leads to a regular file and is listed. The link to a
    // folder and the link to nothing are left out.
    fs::create_symlink(d / "a.txt", d / "link.txt");
    fs::create_symlink(d / "x.lua", d / "folder.txt");
    fs::create_symlink(d / "none", d / "broken.txt");
    // Equal times on all these files make the name decide their order; the two calls after the
    // loop then lift B.Lua and link.txt above the rest.
    for (const char* name : {"a.lua", "B.Lua", "a.txt", "lua", ".DS_Store", ".config.json", "end.", "B.txt"})
        lua_api_family_set_time(d / name, 1000);
    lua_api_family_set_time(d / "B.Lua", 2000);
    lua_api_family_set_time(d / "link.txt", 3000);
    // The path is pasted between single quotes in Lua source, so it must hold no quote or
    // backslash.
    const std::string p = d.string();
    // Builds a script that prints name:modified for each entry. ipairs walks the table in order,
    // so the printed line checks the sorting as well as the content.
    const auto names = [&](const std::string& args) {
        return "local t = list_files(" + args + ") local n = {} for i, e in ipairs(t) do n[i] = e.name .. ':' .. "
               "e.modified end print(table.concat(n, ' '))";
    };
    // The newest file comes first and equal times fall back to byte order, where capitals precede
    // small letters: B.txt:1000 stands before a.txt:1000. A filter ignores case and leading dots,
    // so 'LUA' and '..lua' give the same list, while '.' picks only end., whose extension is
    // empty, and not the file lua, which has none. A missing folder, or a path to a file, gives an
    // empty table and no error.
    check_rows(model::Font{}, {
        {names("'" + p + "', 'LUA'"), "B.Lua:2000 a.lua:1000"},
        {names("'" + p + "', '..lua'"), "B.Lua:2000 a.lua:1000"},
        {names("'" + p + "', 'json'"), ".config.json:1000"},
        {names("'" + p + "', '.'"), "end.:1000"},
        {names("'" + p + "', 'txt'"), "link.txt:3000 B.txt:1000 a.txt:1000"},
        {names("'" + p + "'"),
         "link.txt:3000 B.Lua:2000 .DS_Store:1000 .config.json:1000 B.txt:1000 a.lua:1000 a.txt:1000 end.:1000 lua:1000"},
        {names("'" + p + "/missing'") + " print(#list_files('" + p + "/a.txt'))", "\n0"},
        {"print(list_files('" + p + "', 'txt')[1].path)", p + "/link.txt"},
        {"try(list_files, {})", "error: argument #1: wrong type: table given, string expected",
         "error: argument n° 1 : mauvais type : table reçu, chaîne attendue"},
    });
}

// Uses two fonts: a bare one without axes for add_axis and the refusal of instances, and the small
// font, which already has a wght axis, for masters and instances.
TEST(LuaApiFamily, AxesMastersAndInstances) {
    const model::Font font = small_font();
    model::Font bare;
    bare.glyphs.push_back(model::Glyph::make("a", 0x61));
    bare.glyphs[0].layers["m01"].width = 300;
    // The master sits at wght 900 before the axis exists. The first row then adds an axis whose
    // default is 400 and expects 900 still, so adding an axis must not move a master that already
    // has a position on it.
    bare.masters[0].location["wght"] = 900;
    // The glyph was pushed straight into the vector, so the index is rebuilt before scripts look
    // glyphs up by name.
    bare.reindex();
    // Each row starts from the font as passed in: the first adds wght, yet the second still finds
    // no axis. A second axis with the same tag returns false and leaves the first as it was.
    // Checks run in a fixed order: an unknown field is reported before the missing tag, and min =
    // 40000 is reported as out of range before min ≤ default is looked at. An axis without a name
    // takes its tag as its name.
    check_rows(bare, {
        {"show(add_axis{tag = 'wght', min = 100, default = 400, max = 900}, add_axis{tag = 'wght', min = 1, max = 2, "
         "default = 1}) show(axes(), masters()[1].location)",
         "true false\n{1={default=400.0,map={},max=900.0,min=100.0,name=\"wght\",tag=\"wght\"}} {wght=900.0}", "",
         true},
        {"try(add_instance, {name = 'Bold'})",
         "error: add_instance: the font has no axis (instances are interpolated styles: add_axis first)",
         "error: add_instance : la fonte n'a pas d'axe (les instances sont des styles interpolés : add_axis d'abord)"},
        {"try(add_axis, {tag = 'wght', min = 400, default = 400, max = 400})",
         "error: add_axis wght: min ≤ default ≤ max and min < max expected (got 400, 400, 400)",
         "error: add_axis wght : min ≤ défaut ≤ max et min < max attendus (reçu 400, 400, 400)"},
        {"try(add_axis, {tag = 'wght', min = 40000, default = 400, max = 900})",
         "error: add_axis wght, min: 40000 outside \u221232767 to 32767",
         "error: add_axis wght, min : 40000 hors de \u221232767 à 32767"},
        {"try(add_axis, {tag = 'wghts', min = 1, default = 1, max = 2})",
         R"(error: add_axis: invalid tag "wghts" (1 to 4 ASCII characters, e.g. wght, wdth, opsz))",
         "error: add_axis : étiquette « wghts » invalide (1 à 4 caractères ASCII, ex. wght, wdth, opsz)"},
        {"try(add_axis, {minimum = 1})",
         R"(error: add_axis: unknown field "minimum" (tag, name, nom, min, default, defaut, max))",
         "error: add_axis : champ « minimum » inconnu (tag, name, nom, min, default, defaut, max)"},
        {"try(add_axis, {tag = 'x', min = 1, max = 2})", "error: add_axis x: field default missing",
         "error: add_axis x : champ default manquant"},
        {"show(add_axis{tag = 'w', nom = 'Poids', min = 0, defaut = 1, max = 2}, axes()[1].name, axes()[1].default)",
         "true \"Poids\" 1.0", "", true},
    });
    // Masters are addressed by id, never by name: 'Regular' is refused though a master bears that
    // name. A new one takes the next id, m03, and without a position lands at wght 400. In
    // small_font() a has no m02 drawing, so a master made from m02 gets an empty layer of width 0.
    // A blank name is refused but the space in ' Black' is kept. font.masters still counts 2 after
    // add_master, while masters() shows the new one. A duplicate instance name returns false
    // before its position is read, so position = 5 raises nothing.
    check_rows(font, {
        {"show(add_master{name = ' Black', position = {wght = 900}}) local m = masters()[3] "
         "show(m.id, m.name, m.location, layer('A', 'm03').width, #font.masters)",
         "\"m03\"\n\"m03\" \" Black\" {wght=900.0} 600.0 2",
         "", true},
        {"show(add_master{nom = 'Light', from = 'm02'}, masters()[3].location, layer('a', 'm03'))",
         "\"m03\" {wght=400.0} {anchors={},contours={},empty=true,width=0.0}", "", true},
        {"try(add_master, {name = '   '})", "error: add_master: empty name", "error: add_master : nom vide"},
        {"try(add_master, {name = 'X', from = 'Regular'})", R"(error: add_master: unknown source master "Regular")",
         "error: add_master : master source « Regular » inconnu"},
        {"try(add_master, {name = 'X', position = {wght = 1000}})",
         "error: add_master X: wght = 1000 outside the axis (100 to 900)",
         "error: add_master X : wght = 1000 hors de l'axe (100 à 900)"},
        {"set_master('m01', {})", "", "", true},
        {"try(set_master, 'm01', {ascender = 0})",
         "error: set_master m01: ascender > 0, descender ≤ 0, line gap, x-height and cap height ≥ 0 expected (got 0, "
         "-200, 0, 500, 700)",
         "error: set_master m01 : ascendante > 0, descendante ≤ 0, interligne, hauteur d'x et hauteur de capitale ≥ 0 "
         "attendus (reçu 0, -200, 0, 500, 700)"},
        {"try(set_master, 'm01', {ascender = '800'})", "error: set_master m01: ascender must be a number",
         "error: set_master m01 : ascender doit être un nombre"},
        {"try(set_master, 'm01', {descender = -32768})",
         "error: set_master m01: descender = -32768 exceeds 32767 (TrueType limit)",
         "error: set_master m01 : descender = -32768 dépasse 32767 (limite TrueType)"},
        {"try(set_master, 'm01', {italic_angle = 90})", "error: set_master m01: italic angle 90 outside −90° to 90°",
         "error: set_master m01 : angle d'italique 90 hors de −90° à 90°"},
        {"try(set_master, 'Regular', {})", R"(error: set_master: unknown master "Regular")",
         "error: set_master : master « Regular » inconnu"},
        {"try(set_master, 'm01', {width = 3})",
         R"(error: set_master m01: unknown field "width" (name, ascender, descender, x_height, cap_height, line_gap, italic_angle, position))",
         "error: set_master m01 : champ « width » inconnu (name, ascender, descender, x_height, cap_height, line_gap, "
         "italic_angle, position)"},
        {"set_master('m02', {name = 12, italic_angle = 89.5, position = {wght = 800}}) local m = masters()[2] "
         "show(m.name, m.italic_angle, m.location)",
         "\"12\" 89.5 {wght=800.0}", "", true},
        {"show(remove_master('m09'))", "false"},
        {"show(remove_master('m01'), current_master(), #masters(), glyph('A').layers)", "true \"m02\" 1 {1=\"m02\"}", "",
         true},
        {"remove_master('m01') try(remove_master, 'm02')", R"(error: remove_master: "m02" is the font's only master)",
         "error: remove_master : « m02 » est le seul master de la fonte", true},
        {"show(add_instance{name = 'Bold', position = {wght = 700}}, add_instance{name = 'Bold', position = 5}) "
         "show(add_instance{nom = 'Regular'}, instances())",
         "true false\ntrue {1={location={wght=700.0},name=\"Bold\"},2={location={wght=400.0},name=\"Regular\"}}", "",
         true},
        {"try(add_instance, {name = ' '})", "error: add_instance: empty name", "error: add_instance : nom vide"},
        {"show(remove_instance('Bold'))", "false"},
    });
}

// A script that removes the current master: the first one left becomes current.
TEST(LuaApiFamily, RemovingTheCurrentMaster) {
    lua::ScriptHost host;
    // m02 is not the first master, so the first printed line proves that the script starts from
    // the host's choice and not from a default.
    host.current_master = "m02";
    auto r = lua::run_hosted(small_font(), "print(current_master()) remove_master('m02') print(current_master())", "en",
                             10s, host);
    // s points into r, so r has to stay alive and unchanged while s is used.
    auto* s = std::get_if<lua::ScriptSuccess>(&r);
    // A script that failed holds another alternative and leaves s null; the assertion stops the
    // test before the lines below dereference it.
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->output, "m02\nm01\n");
    EXPECT_EQ(s->font.masters.size(), 1u);
}

// Covers pair kerning, the two sides of kerning groups, compression and spacing classes, including
// which argument is blamed first when several are wrong.
TEST(LuaApiFamily, KerningGroupsAndSpacing) {
    model::Font font = small_font();
    // An existing pair lets the rows tell adding from replacing: the first must keep l=-20 beside
    // the new V=-50, and the second must remove it.
    font.masters[0].kerning["A"]["l"] = -20;
    // The glyph o starts in a group on each side, under different names, so that moving it on one
    // side can be seen to leave the other alone.
    font.groups["public.kern1.C"] = {"o"};
    font.groups["public.kern2.O"] = {"o"};
    // A kern of 0 deletes the pair, and the entry for A goes once its last pair is gone. Within
    // one side a glyph belongs to a single group: putting o in public.kern1.O takes it out of C,
    // which is then empty and disappears, while kern2 keeps its O. Repeated members are kept, so l
    // appears twice. Numeric ranges and field names are checked before the master, hence 'nosuch'
    // with 100000 reports the number. Rows that edit end in true, even compress_kerning on m02,
    // which has no pair to remove.
    check_rows(font, {
        {"kern('m01', 'A', 'V', -50) kern('m01', 'public.kern1.O', 'public.kern2.V', -30) show(kerning('m01'))",
         "{A={V=-50.0,l=-20.0},public.kern1.O={public.kern2.V=-30.0}}", "", true},
        {"kern('m01', 'A', 'l', 0) kern('m01', 'x', 'y', 0) show(kerning('m01'), kerning('nosuch'))", "{} {}", "",
         true},
        {"try(kern, 'nosuch', 'A', 'V', 100000)", "error: kerning A V: 100000 outside \u221232767 to 32767",
         "error: crénage A V : 100000 hors de \u221232767 à 32767"},
        {"try(kern, 'Regular', 'A', 'V', 10)", R"(error: unknown master "Regular": masters m01, m02)",
         "error: master « Regular » inconnu : masters m01, m02"},
        {"try(kern, '{wght=400}', 'A', 'V', 10)", R"(error: kerning: "{wght=400}" is not a master)",
         "error: crénage : « {wght=400} » n'est pas un master"},
        {"try(kern, 'm01', 'A', 'V')", "error: argument #4: wrong type: nil given, number expected",
         "error: argument n° 4 : mauvais type : nil reçu, nombre attendu"},
        {"show(kern_groups('m01'))", R"({kern1={C={1="o"}},kern2={O={1="o"}}})"},
        {"try(kern_groups, {})", "error: argument #1: wrong type: table given, string expected",
         "error: argument n° 1 : mauvais type : table reçu, chaîne attendue"},
        {"set_group('public.kern1.O', {'o', 'l', 'l'}) show(kern_groups())",
         R"({kern1={O={1="o",2="l",3="l"}},kern2={O={1="o"}}})", "", true},
        {"set_group('public.kern1.Z', {}) set_group('mine', {'a'}) show(kern_groups().kern1)", R"({C={1="o"}})", "",
         true},
        {"try(set_group, 'public.kern1.O')", "error: argument #2: wrong type: nil given, table expected",
         "error: argument n° 2 : mauvais type : nil reçu, table attendue"},
        {"try(propose_kern_groups, 'nosuch', 2)", "error: propose_kern_groups, threshold: 2 outside 0 to 1",
         "error: propose_kern_groups, seuil : 2 hors de 0 à 1"},
        {"try(propose_kern_groups, 'nosuch')", R"(error: kerning groups: "nosuch" is not a master)",
         "error: groupes de crénage : « nosuch » n'est pas un master"},
        {"local t = propose_kern_groups('m01') show(type(t.kern1), type(t.kern2))", "\"table\" \"table\""},
        {"try(compress_kerning, 'nosuch', -1)", "error: compress_kerning, threshold: -1 outside 0 to 32767",
         "error: compress_kerning, seuil : -1 hors de 0 à 32767"},
        {"try(compress_kerning, 'nosuch')", R"(error: kerning compression: "nosuch" is not a master)",
         "error: compression du crénage : « nosuch » n'est pas un master"},
        {"show(compress_kerning('m02'))", "{after=0,before=0,classes=0,exceptions=0,removed=0}", "", true},
        {"try(space_classes, 'm01', {value = {}})", R"(error: space_classes: unknown field "value" (values, classes))",
         "error: space_classes : champ « value » inconnu (values, classes)"},
        {"try(space_classes, 'm01', {values = {['lower stem'] = 1/0}})",
         "error: space_classes lower stem: non-finite value (inf)", "error: space_classes lower stem : valeur non finie (inf)"},
        {"try(space_classes, 'm01', {classes = {ab = {'round', 'stem'}}})",
         R"(error: space_classes: "ab" is not a character)", "error: space_classes : « ab » n'est pas un caractère"},
        {"try(space_classes, 'm01', {classes = {a = {'round', 'square'}}})",
         R"(error: space_classes: unknown class "square" (stem, round, arm, oblique))",
         "error: space_classes : classe « square » inconnue (stem, round, arm, oblique)"},
        {"try(space_classes, 'nosuch', {bad = 1})", R"(error: space_classes: unknown field "bad" (values, classes))",
         "error: space_classes : champ « bad » inconnu (values, classes)"},
        {"local r = space_classes('m01', {values = {['lower stem'] = 80}, classes = {a = {'Rond', 'STEM'}}}) "
         "show(r.values['lower stem'], r.spaced > 0)",
         "80.0 true", "", true},
        {"show(space_classes('{wght=500}'))", "{spaced=0,values={}}", "", true},
    });
}

// Covers line metrics, then the measured zones and the stem and shape rules.
TEST(LuaApiFamily, VerticalMetricsZonesAndRules) {
    const model::Font font = small_font();
    // The recommended gap follows from the target: 1.25 gives a leading of 1250, and 1250 − (800 −
    // 0) leaves 450. A missing line gap counts as 0, as the messages ending in 10, 0 and -10, 0
    // show. find is called with plain matching, so punctuation in the searched text is literal.
    // Zone names are sorted because pairs gives no fixed order. Unlike space_classes, rule_check
    // looks up the master before the fields, so 'nosuch' wins over tolerance. rule_check and
    // rule_stems also accept a location such as {wght=500} and return empty results there.
    check_rows(font, {
        {"try(vertical_metrics, 3)", "error: vertical_metrics, target line height: 3 outside 1 to 2",
         "error: vertical_metrics, interligne visé : 3 hors de 1 à 2"},
        {"local v = vertical_metrics() show(v.target, v.top, v.bottom, v.recommended, #v.masters, v.applied)",
         "1.25 800.0 0.0 {ascender=800.0,descender=0.0,leading=1250.0,line_gap=450.0} 2 false"},
        {"local r = vertical_metrics().recommended set_vertical_metrics(r.ascender, r.descender, r.line_gap) "
         "local v = vertical_metrics() show(v.applied, v.uniform, v.report:find('m') ~= nil)",
         "true true true", "", true},
        // The report is written in French whatever the language of the run.
        {"local v = vertical_metrics() local has = function(t) return v.report:find(t, 1, true) ~= nil end "
         "show(has('master Regular : ascendante'), has('entre deux lignes'), "
         "has('recommandé pour tous les masters : ascendante 800 descendante 0 interligne 450'), "
         "has('recommended'), has('déjà appliqué'))",
         "true true true false false"},
        {"local r = vertical_metrics().recommended set_vertical_metrics(r.ascender, r.descender, r.line_gap) "
         "show(vertical_metrics().report:match('recommandé pour tous les masters : [^\\n]*— déjà appliqué\\n$') ~= nil)",
         "true", "", true},
        {"set_vertical_metrics(800, -200)", ""},
        {"try(set_vertical_metrics, 800, 10)",
         "error: vertical metrics: ascender > 0, descender ≤ 0 and line gap ≥ 0 expected (got 800, 10, 0)",
         "error: métriques verticales : ascendante > 0, descendante ≤ 0 et interligne ≥ 0 attendus (reçu 800, 10, 0)"},
        {"try(set_vertical_metrics, 40000, -10)", "error: vertical metrics: at most 32767 (TrueType limit), got 40000, -10, 0",
         "error: métriques verticales : au plus 32767 (limite TrueType), reçu 40000, -10, 0"},
        {"local z = zones('m01') local k = {} for name in pairs(z) do k[#k + 1] = name end table.sort(k) "
         "show(table.concat(k, ' '), z.x.overshoot == z.x.round - z.x.flat)",
         // Zones no glyph of the font measures are left out.
         "\"ascender baseline x\" true"},
        {"try(zones, 'nosuch')", R"(error: unknown master "nosuch": masters m01, m02)",
         "error: master « nosuch » inconnu : masters m01, m02"},
        {"try(zone_check, 'm01', -1)", "error: zone_check tolerance: -1 outside 0 to 1000",
         "error: zone_check tolerance : -1 hors de 0 à 1000"},
        {"show(type(zone_check('m01', 1000)))", "\"table\""},
        {"try(rule_check, 'm01', {min_shape = 1.5})", "error: rule_check min_shape: 1.5 outside 0 to 1",
         "error: rule_check min_shape : 1.5 hors de 0 à 1"},
        {"try(rule_check, 'm01', {tolerance = 3})",
         R"(error: rule_check: unknown field "tolerance" (stem_tol, min_shape))",
         "error: rule_check : champ « tolerance » inconnu (stem_tol, min_shape)"},
        {"try(rule_check, 'nosuch', {tolerance = 3})", R"(error: unknown master "nosuch": masters m01, m02)",
         "error: master « nosuch » inconnu : masters m01, m02"},
        {"show(rule_check('{wght=500}'))", "{shapes={},stems={}}"},
        {"try(rule_stems, 'm01', {lower = 0})", "error: rule_stems lower: 0 outside 1 to 1000",
         "error: rule_stems lower : 0 hors de 1 à 1000"},
        {"show(rule_stems('{wght=500}'))", "{done=0,ok=0,skipped=0}"},
    });
}

// Covers palettes, the layers that refer to them by index, and the addition of the characters a
// language needs.
TEST(LuaApiFamily, PalettesColourLayersAndLanguages) {
    const model::Font font = small_font();
    // Palettes are numbered from 1 but the colours inside them from 0: with three colours, 0 to 2
    // are valid and 3 is refused. A colour without alpha gets 255, and a layer without a colour
    // gets 65535, which is 0xFFFF, the text colour. The French word TEXTE is accepted in capitals,
    // the English 'text' is not. Layer colours are parsed before the glyph is looked up, so 'zz'
    // with a bad colour reports the colour. language_coverage lists what is still lacking: it
    // drops to 0 after add_language, and adding the same language again as pl adds 0.
    check_rows(font, {
        {"show(palette(), palette(0))", "nil nil"},
        {"set_palette({'#ff0000', {0, 128, 255}, {r = 1, g = 2, b = 3, a = 4}}) show(palette())",
         "{1={1=255,2=0,3=0,4=255},2={1=0,2=128,3=255,4=255},3={1=1,2=2,3=3,4=4}}", "", true},
        {"try(set_palette, {}, 3)", "error: palette 3: palettes follow each other, the next one is 1",
         "error: palette 3 : les palettes se suivent, la suivante est la 1"},
        {"try(set_palette, {}, 0)", "error: palette 0: palettes are numbered from 1",
         "error: palette 0 : les palettes se comptent à partir de 1"},
        {"try(set_palette, {'red'})",
         R"(error: invalid colour: "red" (expected {r, g, b, a} from 0 to 255, or "#rrggbb"))",
         "error: couleur invalide : « red » (attendu {r, g, b, a} de 0 à 255, ou \"#rrggbb\")"},
        {"set_palette({'#000000', '#ffffff'}) set_color_layers('A', {{glyph = 'a', color = 1}, {glyphe = 'l', couleur "
         "= 'TEXTE'}, {glyph = 'o'}}) show(color_layers('A'), glyph('A').color)",
         R"({1={couleur=1,glyphe="a"},2={couleur=65535,glyphe="l"},3={couleur=65535,glyphe="o"}} true)", "", true},
        {"show(color_layers('zz'), color_layers('a'))", "nil {}"},
        {"try(set_color_layers, 'zz', {{glyph = 'a', color = 'text'}})",
         R"(error: invalid layer colour: "text" (palette index, or 0xFFFF for the text colour))",
         "error: couleur de calque invalide : « text » (indice de palette, ou 0xFFFF pour la couleur du texte)"},
        {"try(set_color_layers, 'zz', {})", R"(error: unknown glyph "zz")", "error: glyphe « zz » inconnu"},
        {"try(set_color_layers, 'A', {{color = 1}})", R"(error: colour layer of A: field "glyph" missing)",
         "error: calque couleur de A : champ « glyphe » manquant"},
        {"try(set_color_layers, 'A', {{glyph = 'A'}})", "error: A cannot be its own layer",
         "error: A ne peut pas être son propre calque"},
        {"try(set_color_layers, 'A', {{glyph = 'a', color = 1}})",
         "error: A: colour 1 without a palette (set_palette first, or 0xFFFF for the text colour)",
         "error: A : couleur 1 sans palette (set_palette d'abord, ou 0xFFFF pour la couleur du texte)"},
        {"set_palette({'#000000', '#111111', '#222222'}) try(set_color_layers, 'A', {{glyph = 'a', color = 3}})",
         "error: A: colour 3 outside the palette (indices 0 to 2, or 0xFFFF for the text colour)",
         "error: A : couleur 3 hors de la palette (indices 0 à 2, ou 0xFFFF pour la couleur du texte)", true},
        {"set_color_layers('A')", "", "", true},
        {"try(add_language, 'polski')", R"(error: unknown language: "polski" (e.g. polish, pl, polonais))",
         "error: langue inconnue : « polski » (ex. polish, pl, polonais)"},
        {"local c = language_coverage() show(#c.polish > 0, c.polish[1]) local n = add_language('POLISH') "
         "show(n > 0, #language_coverage().polish, add_language('pl'))",
         "true \"b\"\ntrue 0 0", "", true},
    });
}

// A colour-layer chain that leads back to its glyph is accepted, and compiling such a font
// ends.
TEST(LuaApiFamily, ColourLayerCyclesCompile) {
    // compile() needs the glyphs drawn in both masters, which small_font() alone does not offer.
    const model::Font font = lua_api_family_compilable_font();
    // The palette comes first because colour 0 would be refused without one. Only a glyph naming
    // itself directly is rejected by set_color_layers, so the loop from A to a and back to A gets
    // through, and it is the compiler that must not follow it forever.
    const Ran r = run(font, "set_palette({'#ff0000'}) set_color_layers('A', {{glyph = 'a', color = 0}}) "
                            "set_color_layers('a', {{glyph = 'A', color = 0}}) print(#compile() > 0)");
    EXPECT_EQ(r.output, "true\n");
    // The palette and the layers are edits, so the run has to report the font as changed even
    // though its last step only compiles.
    EXPECT_TRUE(r.changed);
}

// A layer colour left past a shortened palette compiles as the text colour, and each
// compilation that does so says it in the run's output, in both languages.
TEST(LuaApiFamily, AColourPastAShortenedPaletteIsLogged) {
    test::TempDir dir;
    const std::string d = dir.path().string();
    const std::string note = "colour 2 of the layer l of A is not in the palettes: the text colour";
    const std::string note_fr = "couleur 2 du calque l de A absente des palettes : couleur du texte";
    // set_color_layers refuses an index outside the palette, so the layers are set while three
    // colours exist and the palette is cut to one afterwards. Index 2 is then stale and index 0
    // still valid, which is why one note is expected, for l, and none for o.
    const std::string shortened = "set_palette({'#ff0000', '#00ff00', '#0000ff'}) "
                                  "set_color_layers('A', {{glyph = 'l', color = 2}, {glyph = 'o', color = 0}}) "
                                  "set_palette({'#ff0000'}) ";
    // The note appears once per compilation: one for compile(), two when a TTF and an OTF are
    // exported in turn. It comes before the printed true because the compilation runs while
    // print's argument is being worked out.
    check_rows(lua_api_family_compilable_font(), {
        {shortened + "print(#compile() > 0)", note + "\ntrue", note_fr + "\ntrue", true},
        {shortened + "print(export_ttf('" + d + "/a.ttf') > 0) print(export_otf('" + d + "/a.otf') > 0)",
         note + "\ntrue\n" + note + "\ntrue", note_fr + "\ntrue\n" + note_fr + "\ntrue", true},
        // A failed write still says what the compilation did.
        {shortened + "try(export_ttf, '" + d + "/missing/a.ttf')",
         note + "\nerror: cannot write \"" + d + "/missing/a.ttf\": folder or file not found",
         note_fr + "\nerror: impossible d'écrire « " + d + "/missing/a.ttf » : dossier ou fichier introuvable", true},
        // Indices still inside the palette, and the text colour, say nothing.
        {"set_palette({'#ff0000'}) set_color_layers('A', {{glyph = 'l', color = 0xFFFF}, {glyph = 'o', color = 0}}) "
         "print(#compile() > 0)",
         "true", "", true},
    });
}

// Inked strokes whose union fails are exported as their pieces, and each compilation that
// leaves them so says the glyph in the run's output, in both languages.
TEST(LuaApiFamily, AGlyphLeftUnmergedIsLogged) {
    model::Font font;
    font.info.family = "Crossed";
    // The id is read from the font's own first master, so the layers below are attached to a
    // master that exists.
    const std::string m = font.masters.front().id;
    model::Glyph x = model::Glyph::make("x", 'x');
    x.layers[m].width = 500;
    // With a brush set, the contours are treated as strokes to be inked, and their outlines are
    // what has to be merged.
    x.layers[m].ink = model::Brush::presets()[0];
    // Two diagonals of the same box, from (50, 0) to (450, 500) and from (50, 500) to (450, 0).
    // They cross at (250, 250), so their inked shapes overlap and a union is needed.
    for (const auto& [x0, y0, x1, y1] : {std::array{50.0, 0.0, 450.0, 500.0}, std::array{50.0, 500.0, 450.0, 0.0}}) {
        model::Contour stroke;
        // One Move and one Line make an open stroke of two points, which has no area until the
        // brush gives it some.
        stroke.nodes = {{x0, y0, model::NodeKind::Move}, {x1, y1, model::NodeKind::Line}};
        x.layers[m].contours.push_back(stroke);
    }
    // x is moved from here and must not be used afterwards.
    font.add_glyph(std::move(x));
    font.reindex();
    // Stands in for the boolean operations for as long as this object lives, so it has to be
    // declared before check_rows and stay in scope through it.
    const brush::LentStaticFacility no_union([](const geom::BezPath& a, const geom::BezPath& b, geom::FillRule f, geom::BoolOp op)
                                                 -> std::expected<std::vector<geom::BezPath>, geom::BoolFailure> {
        // Only Union fails; every other operation goes on to the real geom::boolean_op, so the
        // note can be put down to the failed merge and nothing else.
        if (op == geom::BoolOp::Union) return std::unexpected(geom::BoolFailure{"refused", "refused"});
        return geom::boolean_op(a, b, f, op);
    });
    test::TempDir dir;
    const std::string d = dir.path().string();
    const std::string note = "exported without merging overlaps (overlapping contours, the union failed) : x";
    const std::string note_fr = "exporté sans fusion des chevauchements (contours superposés, l’union a échoué) : x";
    // The failed union does not stop the compilation: the font still has bytes and each export
    // still returns a positive size. As in the palette test, each compilation writes its own note,
    // so two exports give two.
    check_rows(font, {
        {"print(#compile() > 0)", note + "\ntrue", note_fr + "\ntrue"},
        {"print(export_ttf('" + d + "/a.ttf') > 0) print(export_otf('" + d + "/a.otf') > 0)",
         note + "\ntrue\n" + note + "\ntrue", note_fr + "\ntrue\n" + note_fr + "\ntrue"},
    });
}

// The rows write real files into the folder, and the checks after them read those files back, so
// the save and both exports must succeed before the end of the test means anything.
TEST(LuaApiFamily, SavingCompilingAndExporting) {
    test::TempDir dir;
    const std::string d = dir.path().string();
    model::Font font = lua_api_family_compilable_font();
    // An aligned component away from its place: the saved file holds it resolved.
    font.glyphs[*font.glyph_index("Aacute")].layers["m01"].components[1].xform = {};
    // export_ttf returns the number of bytes written, hence the comparison with the length of
    // compile(). A missing folder, an empty path and a path ending in a slash each raise a message
    // naming the path as the script gave it.
    check_rows(font, {
        {"save('" + d + "/a.quillery') print(#compile() == export_ttf('" + d + "/a.ttf'))", "true"},
        {"try(save, '" + d + "/missing/a.quillery')", "error: cannot save \"" + d + "/missing/a.quillery\": folder or file not found",
         "error: impossible d'enregistrer « " + d + "/missing/a.quillery » : dossier ou fichier introuvable"},
        {"try(export_ttf, '" + d + "/missing/a.ttf')", "error: cannot write \"" + d + "/missing/a.ttf\": folder or file not found",
         "error: impossible d'écrire « " + d + "/missing/a.ttf » : dossier ou fichier introuvable"},
        {"print(export_otf('" + d + "/a.otf') > 0)", "true"},
        {"try(save)", "error: argument #1: wrong type: nil given, string expected",
         "error: argument n° 1 : mauvais type : nil reçu, chaîne attendue"},
        // A path that names no file writes nothing, not even a temporary.
        {"try(save, '')", "error: cannot save \"\": the path names no file",
         "error: impossible d'enregistrer «  » : le chemin ne nomme aucun fichier"},
        {"try(save, '" + d + "/')", "error: cannot save \"" + d + "/\": the path names no file",
         "error: impossible d'enregistrer « " + d + "/ » : le chemin ne nomme aucun fichier"},
    });
    // Reads back what the first row saved.
    auto saved = project::load(dir / "a.quillery");
    ASSERT_TRUE(saved) << saved.error();
    // The component's transform was cleared in the font handed to the scripts, so the 300 found
    // here was worked out on the way to the file.
    EXPECT_EQ(saved->glyph("Aacute")->layers.at("m01").components[1].xform.e, 300.0);
    ASSERT_TRUE(fs::exists(dir / "a.otf") && fs::exists(dir / "a.ttf"));
    // The first four bytes tell the two formats apart: OTTO marks an OpenType font with CFF
    // outlines, and 0, 1, 0, 0 one with TrueType outlines.
    EXPECT_EQ(files::read_bytes(dir / "a.otf")->substr(0, 4), "OTTO");
    // The explicit length 4 is needed: the first byte is zero, and a string built from the bare
    // literal would be empty.
    EXPECT_EQ(files::read_bytes(dir / "a.ttf")->substr(0, 4), std::string("\0\1\0\0", 4));
    // Looks at the whole folder once all rows are done, so a temporary left by any save or export
    // into it would be found, whichever call made it.
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_FALSE(entry.path().filename().native().ends_with(".tmp")) << entry.path();
}

// An export over an existing font goes through a temporary file: a write cut short (here by
// the file-size limit) leaves the old file whole and raises the decided message.
TEST(LuaApiFamily, AWriteCutShortLeavesTheOldFile) {
    test::TempDir dir;
    const fs::path target = dir / "font.ttf";
    // The old content is short and is no font, so any byte of a new export that reached the target
    // would show in the final comparison.
    test::write_file(target, "old bytes");
    const std::string path = target.string();
    // The limits belong to the whole process, so the current ones are kept to be put back after
    // the run.
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignoring it turns the
    // overrun into an ordinary failed write, which the export can report.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    // Starting from a copy leaves the hard limit alone. An unprivileged process may raise its soft
    // limit again only up to the hard one, so lowering both would make the restoration fail.
    rlimit small = before;
    // 512 bytes must stay well below the size of the compiled font, or the exports would succeed
    // and the test would check nothing.
    small.rlim_cur = 512;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // Only the run happens under the lowered limit, and the expectations wait until it is lifted,
    // since the limit would also apply to any file the test framework writes. Both export
    // functions aim at the same target.
    const Ran r = run(lua_api_family_compilable_font(), "try(export_ttf, '" + path + "') try(export_otf, '" + path + "')");
    ::setrlimit(RLIMIT_FSIZE, &before);
    // The handler comes back after the limit is lifted, so no write can meet the small limit with
    // the default action in place.
    std::signal(SIGXFSZ, old_handler);
    // Stops at the colon: the reason that follows is left unchecked, and the whole output is shown
    // on failure.
    const std::string message = "error: cannot write \"" + path + "\": ";
    EXPECT_TRUE(r.output.starts_with(message)) << r.output;
    // The leading newline makes this match the second line of the output, so export_otf has to
    // fail in the same way as export_ttf.
    EXPECT_NE(r.output.find("\n" + message), std::string::npos) << r.output;
    EXPECT_EQ(*files::read_bytes(target), "old bytes");
    // A single entry means that the target is alone in the folder and both failed exports removed
    // their temporary files.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace quillery
