// Names of the UFO module: glyph file names, folding, style maps, weight classes, and the names
// and numbers of the font information as its one reader takes them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "core/model/font.h"
#include "core/model/glyph_names.h"
#include "core/ufo/ufo.h"

namespace quillery {
namespace {

// Every row goes through with an empty prefix and ".glif" as suffix. The reserved-name check looks
// at each part between dots, so "con.alt" and "alt.con" each get an underscore only before the
// reserved part.
TEST(UfoNames, UserNameToFileNameFollowsTheUfo3Rules) {
    struct Case {
        std::string name;
        // Names already taken, held in lower case because clashes ignore case: "A" turns into
        // "A_.glif", whose lower-case form is the taken "a_.glif", so a counter of fifteen digits
        // is added. The counter goes up until the name is free, as the two rows before it show.
        std::set<std::string> existing;
        std::string file;
    } cases[] = {
        {"a", {}, "a.glif"},
        {"A", {}, "A_.glif"},
        {"AE", {}, "A_E_.glif"},
        {"Étoile", {}, "É_toile.glif"},
        {".notdef", {}, "_notdef.glif"},
        {"con", {}, "_con.glif"},
        {"con.alt", {}, "_con.alt.glif"},
        {"alt.CON", {}, "alt.C_O_N_.glif"},  // capitals are marked before the reserved check
        {"alt.con", {}, "alt._con.glif"},
        {"a:", {}, "a_.glif"},
        {"a/b\\c*d", {}, "a_b_c_d.glif"},
        {"a", {"a.glif"}, "a000000000000001.glif"},
        {"a", {"a.glif", "a000000000000001.glif"}, "a000000000000002.glif"},
        {"A", {"a_.glif"}, "A_000000000000001.glif"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ufo::user_name_to_file_name(c.name, c.existing, "", ".glif"), c.file) << c.name;
    }
    // Only the first dot is replaced, as in ".notdef", and both slashes become underscores; the
    // inner dots stay. The result is therefore one path component and cannot climb out of the
    // glyph directory.
    std::string dotted = ufo::user_name_to_file_name("../../etc", {}, "", ".glif");
    EXPECT_EQ(dotted.find('/'), std::string::npos);
    EXPECT_EQ(dotted, "_._.._etc.glif");

    // A very long name is cut so that the file name stays within 255 bytes, even with a clash.
    std::string longname(400, 'x');
    // The five bytes of ".glif" count towards the limit, so 250 of the 400 letters are left.
    std::string file = ufo::user_name_to_file_name(longname, {}, "", ".glif");
    EXPECT_EQ(file.size(), 255u);
    std::string lower = file;
    // The taken name can go in unchanged because it has no capitals. The fifteen digits need room
    // too, so the base has to shrink to 235 letters; adding them to the already cut name would
    // give 270 bytes.
    std::string clash = ufo::user_name_to_file_name(longname, {lower}, "", ".glif");
    EXPECT_EQ(clash.size(), 255u);
    EXPECT_NE(clash, file);
    // Multi-byte characters are never cut in half.
    std::string accents;
    // Each "é" is two bytes in UTF-8, so this makes 400 bytes, well over the limit.
    for (int i = 0; i < 200; ++i) accents += "é";
    std::string cut = ufo::user_name_to_file_name(accents, {}, "", ".glif");
    // An upper bound and not an exact size, since backing up to a whole character may leave a byte
    // unused.
    EXPECT_LE(cut.size(), 255u);
    EXPECT_TRUE(model::valid_glyph_name(cut));
}

TEST(UfoNames, FoldingAndFileParts) {
    // Folding drops the space as well as replacing letters, and one letter may become two.
    EXPECT_EQ(ufo::ascii_fold("Ærø Sans"), "AeroSans");
    EXPECT_EQ(ufo::ascii_fold("\xE1\xBA\x9E"), "Ss");  // capital sharp s
    EXPECT_EQ(ufo::ascii_fold("Œuvre ÉTÉ"), "OeuvreETE");
    EXPECT_EQ(ufo::file_part("Ma Fonte"), "MaFonte");
    EXPECT_EQ(ufo::file_part("Gras étroit"), "Grasetroit");
    // The hyphen is kept, while the space, underscore, dot and slash in the neighbouring rows are
    // dropped.
    EXPECT_EQ(ufo::file_part("Sans-Serif"), "Sans-Serif");
    EXPECT_EQ(ufo::file_part("a_b.c/d"), "abcd");
    // A symbol without an ASCII form leaves nothing, so callers must be ready for an empty part;
    // postscript_name puts "Fonte" in its place.
    EXPECT_EQ(ufo::file_part("★"), "");
    EXPECT_EQ(ufo::postscript_name("★", "Bold"), "Fonte-Bold");
    EXPECT_EQ(ufo::postscript_name("Sans", "Bold Italic"), "Sans-BoldItalic");
    // 40 + 1 + 40 would be 81 characters; the joined name is cut to 63.
    EXPECT_EQ(ufo::postscript_name(std::string(40, 'F'), std::string(40, 'S')).size(), 63u);
    // An empty style leaves no hyphen at the end.
    EXPECT_EQ(ufo::postscript_name("Sans", ""), "Sans");
    // The result is four characters long whether the input is shorter or longer: spaces fill it
    // up, the surplus is cut, and a control character does not survive.
    EXPECT_EQ(ufo::clean_vendor_id("AB\x01"), "AB  ");
    EXPECT_EQ(ufo::clean_vendor_id("ABCDE"), "ABCD");
}

TEST(UfoNames, StyleMapAndWeightClass) {
    struct Case {
        std::string style;
        std::string family;
        // Flags inside the style-mapped family, not a measure of weight. "Extra Bold" moves into
        // the family name and leaves bold false although its weight is 800; only a plain "Bold"
        // sets the flag. In "Semi Bold Italic" the family takes "Semi Bold" and italic alone stays
        // a flag.
        bool bold, italic;
        int weight;
    } cases[] = {
        {"Bold Italic", "Sans", true, true, 700},
        {"Extra Bold", "Sans Extra Bold", false, false, 800},
        {"Semi Bold Italic", "Sans Semi Bold", false, true, 600},
        {"SemiBold", "Sans SemiBold", false, false, 600},
        {"Semi Light", "Sans Semi Light", false, false, 300},
        {"", "Sans", false, false, 400},
        {"Regular", "Sans", false, false, 400},
        {"Italic", "Sans", false, true, 400},
        {"Black", "Sans Black", false, false, 900},
    };
    for (const auto& c : cases) {
        auto sm = ufo::style_map("Sans", c.style);
        EXPECT_EQ(sm.family, c.family) << c.style;
        EXPECT_EQ(sm.bold, c.bold) << c.style;
        EXPECT_EQ(sm.italic, c.italic) << c.style;
        // No location is set here, so the weight can come only from the words of the name.
        model::Master m;
        m.name = c.style;
        EXPECT_EQ(ufo::weight_class(m), c.weight) << c.style;
    }
    struct Loc {
        double wght;
        int weight;
    } locs[] = {{1200, 1000}, {0.3, 1}, {449.5, 450}, {-20, 1}, {700, 700}};
    // A "wght" location wins over the name "Thin". It is rounded and held within 1 to 1000: 449.5
    // gives 450, 0.3 gives 1 and 1200 gives 1000.
    for (const auto& l : locs) {
        model::Master m;
        m.name = "Thin";
        m.location["wght"] = l.wght;
        EXPECT_EQ(ufo::weight_class(m), l.weight) << l.wght;
    }
}

// Each key is taken as its type states it, whichever road asks: a value of another type is as if
// left out, a number is kept as written (finite or not) for the road to judge.
TEST(UfoStatedInfo, EachKeyAsItsTypeStatesIt) {
    using ufo::Plist;
    struct Case {
        const char* key;
        Plist value;
        // The fields differ in type, so each row brings its own check instead of an expected
        // value.
        std::function<bool(const ufo::StatedInfo&)> holds;
    };
    // The italicAngle row captures this by reference, so it has to be declared before the table
    // and outlive it.
    const double inf = std::numeric_limits<double>::infinity();
    // For the family class, an array of two is kept even if one element has the wrong type, and
    // only that element is empty; an array of three is dropped as a whole.
    const std::vector<Case> cases{
        {"familyName", Plist::string("Sans"), [](const auto& s) { return s.family == "Sans"; }},
        {"familyName", Plist::integer(7), [](const auto& s) { return !s.family; }},
        {"openTypeNameWWSSubfamilyName", Plist::string("Bold"), [](const auto& s) { return s.wws_subfamily == "Bold"; }},
        {"unitsPerEm", Plist::string("1000"), [](const auto& s) { return !s.units_per_em; }},
        {"unitsPerEm", Plist::integer(2048), [](const auto& s) { return s.units_per_em == 2048; }},
        {"italicAngle", Plist::real(inf), [&](const auto& s) { return s.italic_angle == inf; }},
        {"openTypeOS2WeightClass", Plist::real(450.5), [](const auto& s) { return s.weight_class == 450.5; }},
        {"openTypeOS2FamilyClass", Plist::array({Plist::integer(8), Plist::string("x")}),
         [](const auto& s) { return s.family_class && (*s.family_class)[0] == 8 && !(*s.family_class)[1]; }},
        {"openTypeOS2FamilyClass", Plist::array({Plist::integer(8), Plist::integer(1), Plist::integer(2)}),
         [](const auto& s) { return !s.family_class; }},
    };
    for (const Case& c : cases) {
        // A fresh dictionary for each row, so that no key of an earlier row can influence the
        // result.
        Plist info = Plist::dictionary();
        info.set(c.key, c.value);
        EXPECT_TRUE(c.holds(ufo::stated_info(info))) << c.key;
    }
    // The import takes the same reading: a family name of another type is its own fallback.
    ufo::UfoFont ufo;
    ufo.info = Plist::dictionary();
    ufo.info.set("familyName", Plist::integer(7));
    ufo.info.set("styleName", Plist::string("Bold"));
    ufo.info.set("unitsPerEm", Plist::string("2048"));
    model::Font font;
    // Both wrongly typed values fall back: the integer family name to "Sans titre", the string
    // "2048" to 1000 units.
    ufo::read_info(font, ufo);
    EXPECT_EQ(font.info.family, "Sans titre");
    EXPECT_EQ(font.info.upm, 1000);
    EXPECT_EQ(ufo::master_from_info(ufo, "m01").name, "Bold");
}

}  // namespace
}  // namespace quillery
