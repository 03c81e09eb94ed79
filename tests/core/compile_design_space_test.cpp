// The design space of a variable build: axes of one tag or one name, ranges out of order, tags
// that are no OpenType tags, instances outside their axes or at values that are not numbers
// are refused naming the axis or the instance and the value, before any master is placed,
// never blamed on the masters or on feature code the designer did not write.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

#include <fmt/format.h>

#include "core/compile/compile.h"
#include "core/files/files.h"
#include "core/glyphs/glyphs.h"
#include "core/lang/lang.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/open/open.h"
#include "model_test_util.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

// Two masters on a weight axis of 100 … 900, one instance per case, `change` then applied.
model::Font design_space_font(const std::function<void(model::Font&)>& change) {
    // Builds a design space that is in order, Regular at the default of 100 and Bold at the
    // maximum of 900, so that whatever is refused comes from `change`. That is why `change` runs
    // last: it can overwrite the axis, the masters or the instances already set.
    model::Font font;
    font.info.family = "Space";
    test::add(font, "a", 0x61).layers.begin()->second.contours.push_back(test::square(0, 0, 100));
    font.axes.push_back(model::Axis{"wght", "Weight", 100, 100, 900, {}});
    font.masters[0].location["wght"] = 100;
    font.add_master("Bold", "m02");
    font.masters[1].location["wght"] = 900;
    // Gives Bold the outlines of Regular, so no case can fail for masters that do not match.
    for (auto& g : font.glyphs) g.layers["m02"] = g.layers.at("m01");
    font.reindex();
    change(font);
    return font;
}

// Returns a change that adds one instance at v. The closure copies the pointer and not the text,
// so name must outlive it, as the string literals passed here do. It appends, so calling it twice
// on one font leaves two instances.
auto instance_at(double v, const char* name = "Heavy") {
    return [=](model::Font& f) { f.instances.push_back(model::Instance{name, {{"wght", v}}, "", "", false, false}); };
}

// Checks each refusal three ways: its kind, its text in English and in French, and the absence of
// wording that would send the designer to the masters or to feature code. A broken axis easily
// causes such later faults, so the cause must be found first.
TEST(CompileDesignSpace, AxesAndInstancesAreRefusedForWhatIsWrongWithThem) {
    using K = compile::Error::Kind;
    struct Case {
        const char* name;
        K kind;  // other: compiles
        // Cases hold a change and not a finished font, so each starts from a fresh design space
        // when its turn comes in the loop.
        std::function<void(model::Font&)> change;
        std::string english, french;  // empty: compiles
    };
    // NaN compares false with everything, so a plain test for below the minimum or above the
    // maximum would let it through. That is why values that are not finite have a kind of their
    // own. Infinity belongs to it too, although it does lie outside the axis, while 1e308 is
    // finite and is refused as outside.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The ends of an axis belong to it: 100 and 900 are accepted and 99 is refused. A map must
    // rise strictly on both sides: 500 giving 900 and then 900 giving 100 falls in what it gives,
    // and 500 listed twice does not rise in what it takes, even though 300 and 400 do.
    const Case cases[] = {
        {"an instance at wght 5,000", K::instance_outside_axis, instance_at(5000),
         "instance Heavy: its value 5000 on the axis Weight (wght) lies outside the axis (100 to 900)",
         "instance Heavy : sa valeur 5000 sur l’axe Weight (wght) est hors de l’axe (100 à 900)"},
        {"an instance at wght 99", K::instance_outside_axis, instance_at(99), "instance Heavy: its value 99 on the axis Weight (wght) lies outside the axis",
         "instance Heavy : sa valeur 99 sur l’axe Weight (wght) est hors de l’axe"},
        {"an instance at 1e308", K::instance_outside_axis, instance_at(1e308), "instance Heavy: its value 1e+308 on the axis Weight (wght) lies outside the axis",
         "sa valeur 1e+308"},
        {"an instance at −1e308", K::instance_outside_axis, instance_at(-1e308), "instance Heavy: its value -1e+308 on the axis Weight (wght) lies outside",
         "sa valeur -1e+308"},
        {"an instance at NaN", K::instance_value_not_finite, instance_at(nan), "instance Heavy: its value nan on the axis Weight (wght) is not a finite number",
         "instance Heavy : sa valeur nan sur l’axe Weight (wght) n’est pas un nombre fini"},
        {"an instance at infinity", K::instance_value_not_finite, instance_at(inf), "instance Heavy: its value inf on the axis Weight (wght) is not a finite number",
         "sa valeur inf"},
        {"an unnamed instance at 5,000", K::instance_outside_axis, instance_at(5000, ""), "instance (unnamed): its value 5000", "instance (sans nom) : sa valeur 5000"},
        {"instances at the ends of the axis", K::other, [](model::Font& f) {
             // Calls each returned change on the spot, which puts Thin at 100 and Heavy at 900 in
             // the same font.
             instance_at(100, "Thin")(f);
             instance_at(900)(f);
         }, "", ""},
        {"two axes tagged wght", K::axes_same_tag, [](model::Font& f) { f.axes.push_back(model::Axis{"wght", "Weight 2", 100, 100, 900, {}}); },
         "the axes Weight and Weight 2 share the tag wght", "les axes Weight et Weight 2 portent la même étiquette wght"},
        {"two axes named Weight", K::axes_same_name, [](model::Font& f) { f.axes.push_back(model::Axis{"wdth", "Weight", 50, 100, 100, {}}); },
         "the axes wght and wdth share the name Weight", "les axes wght et wdth portent le même nom Weight"},
        {"a minimum above the maximum", K::axis_range_inverted, [](model::Font& f) { f.axes[0].min = 900, f.axes[0].max = 100; },
         "axis Weight (wght): its minimum 900 is above its maximum 100", "axe Weight (wght) : son minimum 900 dépasse son maximum 100"},
        {"a default outside the range", K::axis_default_outside, [](model::Font& f) { f.axes[0].default_ = 1000; },
         "axis Weight (wght): its default 1000 lies outside its range (100 to 900)",
         "axe Weight (wght) : sa valeur par défaut 1000 est hors de son étendue (100 à 900)"},
        {"a maximum at infinity", K::axis_value_not_finite, [](model::Font& f) { f.axes[0].max = std::numeric_limits<double>::infinity(); }, "axis Weight (wght): the maximum inf is not a finite number",
         "axe Weight (wght) : le maximum inf n’est pas un nombre fini"},
        // A map that turns back put the two masters at one place, which was all the build said.
        {"a map that turns back", K::axis_map_not_rising, [](model::Font& f) { f.axes[0].map = {{100, 100}, {500, 900}, {900, 100}}; },
         "axis Weight (wght): its map does not rise: 500 gives 900, then 900 gives 100",
         "axe Weight (wght) : sa correspondance ne croît pas : 500 donne 900, puis 900 donne 100"},
        {"a map giving one user value two places", K::axis_map_not_rising, [](model::Font& f) { f.axes[0].map = {{100, 100}, {500, 300}, {500, 400}, {900, 900}}; },
         "its map does not rise: 500 gives 300, then 500 gives 400", "500 donne 300, puis 500 donne 400"},
        {"a map that rises", K::other, [](model::Font& f) { f.axes[0].map = {{100, 100}, {500, 300}, {900, 900}}; }, "", ""},
        {"a tag of five letters", K::axis_tag_invalid, [](model::Font& f) { f.axes[0].tag = "wghtt"; },
         "axis Weight: the tag wghtt is not an OpenType tag", "axe Weight : l’étiquette wghtt n’est pas une étiquette OpenType"},
        {"a tag with a space inside", K::axis_tag_invalid, [](model::Font& f) { f.axes[0].tag = "w ht"; }, "the tag w ht is not an OpenType tag",
         "l’étiquette w ht n’est pas"},
        {"an empty tag", K::axis_tag_invalid, [](model::Font& f) { f.axes[0].tag = ""; }, "the tag  is not an OpenType tag", "l’étiquette  n’est pas"},
        {"a tag padded with a space", K::other, [](model::Font& f) {
             // An OpenType tag may end in spaces but not hold one between letters, so "wg " passes
             // where "w ht" does not. The locations of the masters are keyed by tag and must move
             // to the new one, or neither master would have a place on the axis.
             f.axes[0].tag = "wg ";
             for (auto& m : f.masters) m.location = {{"wg ", m.location.at("wght")}};
         }, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = compile::compile(design_space_font(c.change));
        if (c.english.empty()) {
            // Nothing is left to compare for a font that compiles, and error() has no meaning
            // then; hence the continue.
            EXPECT_TRUE(r.has_value()) << r.error();
            continue;
        }
        ASSERT_FALSE(r.has_value());
        // The kind is compared apart from the text, so a refusal of the wrong sort fails even if
        // its words happen to contain the expected ones.
        EXPECT_EQ(r.error().kind, c.kind) << r.error();
        for (const bool english : {true, false}) {
            const std::string text = r.error().message_in(english);
            EXPECT_NE(text.find(english ? c.english : c.french), std::string::npos) << text;
            // The cause is named, not a fault of the masters or of feature code.
            for (const char* wrong : {"features.fea", "same location", "default location", "même emplacement", "emplacement par défaut"})
                EXPECT_EQ(text.find(wrong), std::string::npos) << text;
        }
    }
}

// A designspace of two UFOs (Regular at 400, Bold at 700) with one instance: the build of the
// file itself refuses an instance its fvar could not hold, as the build of the font it opens to.
void write_space_ufo(const fs::path& path, const std::string& style) {
    // Creating the glyphs folder creates the UFO folder above it as well, so the files below have
    // somewhere to go.
    fs::create_directories(path / "glyphs");
    test::write_file(path / "metainfo.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>creator</key><string>test</string><key>formatVersion</key><integer>3</integer></dict></plist>
)");
    test::write_file(path / "layercontents.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array><array><string>public.default</string><string>glyphs</string></array></array></plist>
)");
    // The style name is the one thing that differs between the two UFOs. The text goes through
    // fmt, so a literal brace added to this plist would have to be doubled. add_info, further
    // down, inserts its keys before the last </dict> written here.
    test::write_file(path / "fontinfo.plist", fmt::format(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>familyName</key><string>Space</string><key>styleName</key><string>{}</string>
<key>unitsPerEm</key><integer>1000</integer></dict></plist>
)",
                                                          style));
    test::write_file(path / "glyphs" / "contents.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>a</key><string>a.glif</string></dict></plist>
)");
    // Both UFOs get this same triangle, which keeps the masters compatible. A later case searches
    // this text for width="500", so the attribute must keep exactly that spelling.
    test::write_file(path / "glyphs" / "a.glif", R"(<?xml version="1.0" encoding="UTF-8"?>
<glyph name="a" format="2"><advance width="500"/><unicode hex="0061"/><outline><contour>
<point x="0" y="0" type="line"/><point x="0" y="100" type="line"/><point x="100" y="100" type="line"/>
</contour></outline></glyph>
)");
}

// Goes through build_sources, from a designspace on disk, where the test above hands a model to
// compile. An instance passes through the reading of the document first, so a value that is no
// number can be refused there, quoted as it was written.
TEST(CompileDesignSpace, DesignspaceInstancesOutsideTheirAxesAreRefusedByName) {
    using K = compile::Error::Kind;
    struct Case {
        const char* name;
        // Both strings are pasted into the XML below as they stand: axes is one or more whole
        // elements, dimension a single attribute, either uservalue or xvalue.
        std::string axes, dimension;
        std::string error;  // empty: compiles
        // Stays at `other` for the case that compiles, where the kind is not read.
        K kind = K::other;
        std::string french = {};  // when the case checks it
    };
    // The axis starts at 300 though its lightest master is at 400, the default. The 300 to 700 in
    // the messages is thus the range the axis declares and not the span of its masters.
    const std::string weight = R"(<axis tag="wght" name="Weight" minimum="300" maximum="700" default="400"/>)";
    // The axis has no map, so user and design values are the same numbers and 5000 gives one
    // message for either attribute. Single precision ends near 3.4 × 10^38, so 1e308 would print
    // as infinity if the message used the number read; the expected text quotes 1e308 from the
    // document.
    const Case cases[] = {
        {"a user value of 5,000", weight, R"(uservalue="5000")", "instance Space Heavy: its value 5000 on the axis Weight (wght) lies outside the axis (300 to 700)",
         K::instance_outside_axis},
        {"a design value of 5,000", weight, R"(xvalue="5000")", "instance Space Heavy: its value 5000 on the axis Weight (wght) lies outside the axis (300 to 700)",
         K::instance_outside_axis, "instance Space Heavy : sa valeur 5000 sur l’axe Weight (wght) est hors de l’axe (300 à 700)"},
        // The document's numbers are read at single precision, where 1e308 is infinite: named as written.
        {"a design value of 1e308", weight, R"(xvalue="1e308")", "instance Heavy (Weight 1e308): its value is not a finite number", K::instance_not_a_number},
        {"a design value that is a word", weight, R"(xvalue="bold")", "instance Heavy (Weight bold): its value is not a finite number", K::instance_not_a_number,
         "instance Heavy (Weight bold) : sa valeur n’est pas un nombre fini"},
        {"a user value of NaN", weight, R"(uservalue="nan")", "instance Heavy (Weight nan): its value is not a finite number", K::instance_not_a_number},
        {"a value of 600", weight, R"(xvalue="600")", ""},
        {"two axes tagged wght", weight + R"(<axis tag="wght" name="Boldness" minimum="300" maximum="700" default="400"/>)", R"(xvalue="600")",
         "the axes Weight and Boldness share the tag wght", K::axes_same_tag, "les axes Weight et Boldness portent la même étiquette wght"},
        {"a minimum above the maximum", R"(<axis tag="wght" name="Weight" minimum="700" maximum="300" default="400"/>)", R"(xvalue="600")",
         "axis Weight (wght): its minimum 700 is above its maximum 300", K::axis_range_inverted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so no file of the previous one can be picked up.
        test::TempDir dir;
        write_space_ufo(dir / "Space-Regular.ufo", "Regular");
        write_space_ufo(dir / "Space-Bold.ufo", "Bold");
        // The sources are named relative to the designspace, which is why it is written beside the
        // two UFOs. Regular sits at 400, the default of the axis, and is the default master.
        test::write_file(dir / "Space.designspace", fmt::format(R"(<?xml version="1.0" encoding="UTF-8"?>
<designspace format="5.0">
<axes>{}</axes>
<sources>
<source filename="Space-Regular.ufo" name="Space Regular"><location><dimension name="Weight" xvalue="400"/></location></source>
<source filename="Space-Bold.ufo" name="Space Bold"><location><dimension name="Weight" xvalue="700"/></location></source>
</sources>
<instances><instance name="Space Heavy" familyname="Space" stylename="Heavy"><location><dimension name="Weight" {}/></location></instance></instances>
</designspace>
)",
                                                                c.axes, c.dimension));
        const auto built = compile::build_sources((dir / "Space.designspace").string());
        if (c.error.empty()) {
            EXPECT_TRUE(built.has_value()) << built.error().message_in(true);
            continue;
        }
        ASSERT_FALSE(built.has_value());
        EXPECT_NE(built.error().message_in(true).find(c.error), std::string::npos) << built.error().message_in(true);
        EXPECT_EQ(built.error().kind, c.kind) << built.error().message_in(true);
        // Most cases check the English text alone; an empty string here means there is no French
        // to compare.
        if (!c.french.empty()) {
            EXPECT_NE(built.error().message_in(false).find(c.french), std::string::npos) << built.error().message_in(false);
        }
    }
}

// A refusal of the build from files names the file the record at fault is in: the UFO of a
// static build; in a variable build the UFO of the master it names (else the default master's,
// whose tables the font's are), the designspace for its own faults. The information a table
// cannot hold is refused with its key and value, never set to the nearest value the field holds.
TEST(CompileDesignSpace, BuildRefusalsNameTheFileTheRecordIsIn) {
    // Puts the keys just before the last </dict>, the end of the one dictionary in fontinfo.plist.
    // The file must have been written already, as it is read whole, changed and written back.
    auto add_info = [](const fs::path& ufo, const std::string& keys) {
        std::string text = test::read_file(ufo / "fontinfo.plist");
        text.insert(text.rfind("</dict>"), keys);
        test::write_file(ufo / "fontinfo.plist", text);
    };
    // `refusal` is the complete text after the file name, not a part of it. The weight of 400.5
    // lies between 1 and 1000 and is refused all the same: the field holds whole numbers, and the
    // value is not rounded to one.
    struct Static {
        const char* keys;
        const char* refusal;
    } statics[] = {
        {"<key>openTypeOS2WeightClass</key><integer>70000</integer>",
         "openTypeOS2WeightClass: the value 70000 does not fit the OS/2 table (1 to 1000)"},
        {"<key>openTypeOS2WeightClass</key><real>400.5</real>",
         "openTypeOS2WeightClass: the value 400.5 does not fit the OS/2 table (1 to 1000)"},
        {"<key>openTypeOS2WidthClass</key><integer>10</integer>", "openTypeOS2WidthClass: the value 10 does not fit the OS/2 table (1 to 9)"},
        {"<key>openTypeOS2FamilyClass</key><array><integer>256</integer><integer>0</integer></array>",
         "openTypeOS2FamilyClass: the value 256 does not fit the OS/2 table (0 to 255)"},
    };
    for (const auto& c : statics) {
        SCOPED_TRACE(c.keys);
        test::TempDir dir;
        const fs::path ufo = dir / "Space-Regular.ufo";
        write_space_ufo(ufo, "Regular");
        add_info(ufo, c.keys);
        const auto built = compile::build_sources(ufo.string());
        ASSERT_FALSE(built.has_value());
        // Compared for equality and not searched, so the message must begin with the path of the
        // UFO and hold nothing beyond the refusal.
        EXPECT_EQ(built.error().message_in(true), ufo.string() + " : " + c.refusal);
    }
    // The classes at the ends of their fields build.
    {
        // Weight class at its top of 1000, width class at its bottom of 1, and both bytes of the
        // family class at 255: the limits themselves must be accepted, or the ranges quoted in the
        // refusals would be wrong.
        test::TempDir dir;
        const fs::path ufo = dir / "Space-Regular.ufo";
        write_space_ufo(ufo, "Regular");
        add_info(ufo, "<key>openTypeOS2WeightClass</key><integer>1000</integer><key>openTypeOS2WidthClass</key><integer>1</integer>"
                      "<key>openTypeOS2FamilyClass</key><array><integer>255</integer><integer>255</integer></array>");
        const auto built = compile::build_sources(ufo.string());
        EXPECT_TRUE(built.has_value()) << built.error().message_in(true);
    }

    struct Variable {
        const char* what;
        // Receives the folder once the two UFOs and the designspace are in it, so it can edit any
        // of them before the build.
        std::function<void(const fs::path& dir)> change;
        const char* file;  // in the folder
        const char* refusal;
    };
    const Variable variables[] = {
        {"the Bold master's weight class", [&](const fs::path& dir) {
             add_info(dir / "Space-Bold.ufo", "<key>openTypeOS2WeightClass</key><integer>0</integer>");
         }, "Space-Bold.ufo", "openTypeOS2WeightClass: the value 0 does not fit the OS/2 table (1 to 1000)"},
        {"the Bold master's advance", [](const fs::path& dir) {
             std::string glif = test::read_file(dir / "Space-Bold.ufo" / "glyphs" / "a.glif");
             // The 11 is the length of width="500" with its quotes. If the text were not found,
             // find would give npos and replace would throw, so a change to the glyph's advance in
             // write_space_ufo has to be followed here. The new advance of 70,000 is past the
             // 65,535 of an unsigned 16-bit field.
             glif.replace(glif.find("width=\"500\""), 11, "width=\"70000\"");
             test::write_file(dir / "Space-Bold.ufo" / "glyphs" / "a.glif", glif);
         }, "Space-Bold.ufo", "an advance width is negative or does not fit in 16 bits : a (master Space Bold, 70000)"},
        {"the default master's own table", [&](const fs::path& dir) {
             // Regular is the default master, and this refusal names no master in its text; the
             // path in front is what tells the designer which UFO to open.
             add_info(dir / "Space-Regular.ufo", "<key>openTypeOS2WidthClass</key><integer>0</integer>");
         }, "Space-Regular.ufo", "openTypeOS2WidthClass: the value 0 does not fit the OS/2 table (1 to 9)"},
        {"an instance outside its axis", [](const fs::path&) {}, "Space.designspace",
         "instance Space Heavy: its value 5000 on the axis Weight (wght) lies outside the axis (300 to 700)"},
    };
    for (const auto& c : variables) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        write_space_ufo(dir / "Space-Regular.ufo", "Regular");
        write_space_ufo(dir / "Space-Bold.ufo", "Bold");
        // The case that expects the designspace to be named has an empty `change`; its fault is
        // the instance at 5000 chosen from this flag. The other cases get 600, inside 300 to 700,
        // so their one fault is the edit. The string_view makes the comparison one of text and not
        // of pointers.
        const bool outside = std::string_view(c.file) == "Space.designspace";
        test::write_file(dir / "Space.designspace", fmt::format(R"(<?xml version="1.0" encoding="UTF-8"?>
<designspace format="5.0">
<axes><axis tag="wght" name="Weight" minimum="300" maximum="700" default="400"/></axes>
<sources>
<source filename="Space-Regular.ufo" name="Space Regular"><location><dimension name="Weight" xvalue="400"/></location></source>
<source filename="Space-Bold.ufo" name="Space Bold"><location><dimension name="Weight" xvalue="700"/></location></source>
</sources>
<instances><instance name="Space Heavy" familyname="Space" stylename="Heavy"><location><dimension name="Weight" xvalue="{}"/></location></instance></instances>
</designspace>
)",
                                                                outside ? 5000 : 600));
        // Must come after the files are written and before the build reads them.
        c.change(dir.path());
        const auto built = compile::build_sources((dir / "Space.designspace").string());
        ASSERT_FALSE(built.has_value());
        // Expects the full message again, this time with the file chosen by the case: a UFO for a
        // fault of a master, the designspace for a fault of an instance.
        EXPECT_EQ(built.error().message_in(true), (dir / c.file).string() + " : " + c.refusal);
    }
}

// A Glyphs 3 file of two masters at 300 and 700 on the axes it declares, one instance. A
// .glyphs file declares no range: its axes span the masters and the exported instances.
std::string space_glyphs(const std::string& axes, const std::string& values, const std::string& instance) {
    // `values` is itself a format string, needed when the file declares more than one axis:
    // "{0},{0}" with 300 becomes "300,300". Empty, it stands for the single number v. fmt::runtime
    // is required because the string is not known when the code is compiled.
    const auto master = [&](const char* id, const char* name, int v) {
        return fmt::format("{{axesValues = ({});id = {};metricValues = ({{pos = 700;}},{{pos = -200;}});name = {};}}", values.empty() ? std::to_string(v) : fmt::format(fmt::runtime(values), v), id, name);
    };
    // Both masters draw the same closed triangle with the same advance, so they are compatible.
    const auto layer = [](const char* id) {
        return fmt::format("{{layerId = {};shapes = ({{closed = 1;nodes = ((0,0,l),(0,100,l),(100,100,l));}});width = 500;}}", id);
    };
    // Doubled braces come out as the single ones of the file format. The masters are fixed at 300
    // and 700, so the range of the axis can change only through the instance a case passes in.
    return fmt::format(R"({{
.appVersion = "3260";
.formatVersion = 3;
axes = ({});
familyName = Space;
fontMaster = ({},{});
glyphs = ({{glyphname = a;layers = ({},{});unicode = 97;}});
instances = ({});
metrics = ({{type = ascender;}},{{type = descender;}});
unitsPerEm = 1000;
}}
)",
                       axes, master("m01", "Regular", 300), master("m02", "Bold", 700), layer("m01"), layer("m02"), instance);
}

// Works in two steps, import and then compile. Each file must open: an instance at no number is
// left out with a note, while a shared tag or a value past the tables is refused by the compile.
TEST(CompileDesignSpace, GlyphsAxesOfOneTagAndInstancesPastTheirTablesAreRefused) {
    struct Case {
        const char* name;
        std::string axes, values, instance;
        std::string error;  // empty: compiles
        // Set for the cases whose instance is dropped. The text gives the instance, the axis and
        // the value as the file spells it.
        std::string left = "";  // the note of an instance left out on opening
    };
    const std::string weight = "{name = Weight;tag = wght;}";
    // An instance at 5,000 compiles here, unlike in a designspace, because no range is declared
    // and the axis stretches to 300 to 5000. At 1e308 it does not stretch: the axis stays at 300
    // to 700 and the compile refuses the instance as outside it.
    const Case cases[] = {
        {"two axes tagged wght", weight + ",{name = Boldness;tag = wght;}", "{0},{0}", "{name = Medium;axesValues = (500,500);}",
         "the axes Weight and Boldness share the tag wght"},
        {"an instance at 5,000", weight, "", "{name = Heavy;axesValues = (5000);}", ""},
        // Neither read as 0, which stretched the axis down to it, nor moved to the default.
        {"an instance at a text", weight, "", "{name = Odd;axesValues = (bold);}", "", "Odd (Weight bold)"},
        {"an instance at NaN", weight, "", "{name = Odd;axesValues = (nan);}", "", "Odd (Weight nan)"},
        {"an instance at infinity", weight, "", "{name = Odd;axesValues = (\"-inf\");}", "", "Odd (Weight -inf)"},
        {"an instance at 1e308", weight, "", "{name = Odd;axesValues = (1e308);}",
         "instance Odd: its value 1e+308 on the axis Weight (wght) lies outside the axis (300 to 700)"},
        {"an instance at 500", weight, "", "{name = Medium;axesValues = (500);}", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        test::write_file(dir / "Space.glyphs", space_glyphs(c.axes, c.values, c.instance));
        auto font = files::worded(glyphs::import((dir / "Space.glyphs").string()), true);
        ASSERT_TRUE(font.has_value()) << font.error();
        // The axis spans the masters and the instances it can hold, never a value the file lacks.
        ASSERT_FALSE(font->axes.empty());
        // The lighter master is at 300, and no instance may pull the minimum lower. Reading "bold"
        // as 0, or taking -inf as it stands, would fail here.
        EXPECT_EQ(font->axes.front().min, 300);
        // The loose bound covers every case: 700 from the Bold master, or 5000 where the instance
        // stretches the axis. An axis stretched to 1e308 would exceed it.
        EXPECT_LE(font->axes.front().max, 5000);
        if (!c.left.empty()) {
            // Each file has one instance, so leaving it out empties the list. The font itself is
            // still good and goes on to the compile below, where these cases expect no error.
            EXPECT_TRUE(font->instances.empty());
            EXPECT_EQ(font->load_notes.left_instances, std::vector<std::string>{c.left});
            EXPECT_NE(open::notes_summary(font->load_notes, true).find("Instances left out, at a value that is not a number: " + c.left),
                      std::string::npos);
            // An instance left out is reported under its own heading and does not count as a
            // repair as well.
            EXPECT_EQ(font->load_notes.repaired, 0u);
        }
        const auto r = compile::compile(*font);
        if (c.error.empty()) {
            EXPECT_TRUE(r.has_value()) << r.error();
            continue;
        }
        ASSERT_FALSE(r.has_value());
        EXPECT_NE(r.error().message_in(true).find(c.error), std::string::npos) << r.error().message_in(true);
    }
}

}  // namespace
}  // namespace quillery
