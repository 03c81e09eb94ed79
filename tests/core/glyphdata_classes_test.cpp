// Glyph categories in the glyph data's words, told from names and code points, and the layout
// class they give, against glyphsLib's glyph data where it is installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/glyphdata/glyphdata.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "support/test_support.h"

namespace quillery::glyphdata {
namespace {

struct GlyphdataClassesCase {
    const char* name;
    std::vector<std::uint32_t> unicodes;
    DataCategory expected;
};

const std::vector<GlyphdataClassesCase>& glyphdata_classes_cases() {
    static const std::vector<GlyphdataClassesCase> cases = {
        {"acutecomb", {0x301}, {"Mark", "Nonspacing"}},
        {"hungarumlautcomb", {0x2DD}, {"Mark", "Nonspacing"}},  // the name's character first
        {"dieresiscomb.case", {}, {"Mark", "Nonspacing"}},
        {"brevecomb-cy", {}, {"Mark", "Nonspacing"}},
        {"brevecomb_acutecomb", {}, {"Mark", "Nonspacing"}},
        {"tonos", {0x384}, {"Mark", "Spacing"}},
        {"uni02BB", {}, {"Mark", "Modifier"}},
        {"uni0903", {}, {"Mark", "Spacing Combining"}},
        {"uni20DD", {}, {"Mark", "Enclosing"}},
        {"A", {0x41}, {"Letter", "Uppercase"}},
        {"IJ", {0x132}, {"Letter", "Uppercase"}},
        {"oe", {0x153}, {"Letter", "Lowercase"}},
        {"fi", {0xFB01}, {"Letter", "Ligature"}},
        {"uniFB00", {}, {"Letter", "Ligature"}},
        {"vavvav-hb", {0x5F0}, {"Letter", "Ligature"}},
        {"f_f_i", {}, {"Letter", "Ligature"}},
        {"I_J.loclNLD", {}, {"Letter", "Ligature"}},
        {"A_acutecomb", {}, {"Letter", "Uppercase"}},
        {"one", {0x31}, {"Number", "Decimal Digit"}},
        {"_part", {}, {}},
        {"strokecomb.obarred", {}, {}},
    };
    return cases;
}

TEST(GlyphDataClasses, CategoriesFromNamesAndCodePoints) {
    for (const GlyphdataClassesCase& c : glyphdata_classes_cases()) {
        model::Glyph g = model::Glyph::make(c.name);
        g.unicodes = c.unicodes;
        EXPECT_EQ(data_category(g), c.expected) << c.name;
    }
    // A part or a variant the system does not know by name is read from the font's glyph of that name.
    const std::vector<std::uint32_t> hataf{0x05B2}, stroke{0x0335};
    const CodePoints font = [&](std::string_view name) -> const std::vector<std::uint32_t>* {
        return name == "hatafpatah-hb" ? &hataf : name == "strokeshortcomb" ? &stroke : nullptr;
    };
    EXPECT_EQ(data_category(model::Glyph::make("hatafpatah_zerowidthjoiner_siluqleft-hb"), font), (DataCategory{"Mark", "Nonspacing"}));
    EXPECT_EQ(data_category(model::Glyph::make("strokeshortcomb.case"), font), (DataCategory{"Mark", "Nonspacing"}));
    EXPECT_EQ(data_category(model::Glyph::make("strokeshortcomb.case")), DataCategory{});

    // glyphsLib's data classes these glyphs alike: a mark, a ligature, or neither.
    if (!std::filesystem::exists("/usr/bin/python3") ||
        test::run_program({"/usr/bin/python3", "-c", "import glyphsLib.glyphdata"}).status != 0)
        return;
    std::string script = "from glyphsLib.glyphdata import get_glyph\nfor n, u in [";
    for (const GlyphdataClassesCase& c : glyphdata_classes_cases())
        script += "(\"" + std::string(c.name) + "\", " + (c.unicodes.empty() ? std::string("None") : "[\"%04X\" % " + std::to_string(c.unicodes[0]) + "]") + "),";
    script += "]:\n    i = get_glyph(n, unicodes=u)\n"
              "    print('mark' if i.category == 'Mark' and i.subCategory in ('Nonspacing', 'Spacing Combining') else "
              "'ligature' if i.subCategory == 'Ligature' else 'other')\n";
    auto run = test::run_program({"/usr/bin/python3", "-c", script});
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    for (const GlyphdataClassesCase& c : glyphdata_classes_cases()) {
        std::string theirs;
        lines >> theirs;
        model::Glyph g = model::Glyph::make(c.name);
        g.unicodes = c.unicodes;
        const LayoutClass ours = layout_class(g, true);
        const std::string verdict = ours == LayoutClass::mark ? "mark" : ours == LayoutClass::ligature ? "ligature" : "other";
        // Spacing combining marks of the Indic scripts are not all told apart (the glyph data's
        // own list): uni0903 is spacing there.
        if (std::string_view(c.name) == "uni0903") continue;
        EXPECT_EQ(verdict, theirs) << c.name;
    }
}

TEST(GlyphDataClasses, StatedCategoryAndClassWin) {
    model::Glyph g = model::Glyph::make("acutecomb", 0x301);
    EXPECT_EQ(layout_class(g, false), LayoutClass::mark);
    g.stated.category = "Letter";
    EXPECT_EQ(layout_class(g, false), LayoutClass::none);
    EXPECT_EQ(layout_class(g, true), LayoutClass::base);
    g.stated.sub_category = "Ligature";
    EXPECT_EQ(layout_class(g, true), LayoutClass::ligature);
    EXPECT_EQ(layout_class(g, false), LayoutClass::none);
    g.stated.opentype = "component";
    EXPECT_EQ(layout_class(g, false), LayoutClass::component);
    for (LayoutClass c : {LayoutClass::none, LayoutClass::base, LayoutClass::ligature, LayoutClass::mark, LayoutClass::component})
        EXPECT_EQ(layout_class_of_word(layout_class_word(c)), c);
    EXPECT_EQ(layout_class_of_word("spacing"), std::nullopt);
}

}  // namespace
}  // namespace quillery::glyphdata
