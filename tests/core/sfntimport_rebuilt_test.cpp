// A variable font binary opened and compiled again keeps what the model does not rebuild from
// its masters: its fsSelection bits, its own naming, and a BASE table the feature code can say
// again (or the report names the table). Binaries made here by our compiler, and Source Sans 3.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "core/cff/cff.h"
#include "core/compile/compile.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/tables.h"
#include "core/sfnt/sfnt.h"
#include "core/sfntimport/sfntimport.h"
#include "model_test_util.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Compiles a font, opens the binary with the importer, compiles the result a second time and
// compares chosen parts of the two binaries. The table of cases supplies the first binary, either
// from the small Light to Bold fixture or from a corpus file, and says whether its BASE table
// should survive. Small readers pull raw tables out of a binary, so the checks rest on bytes and
// not on the model in between. A BASE table that does not survive has to be named in the import
// report.
const char* const REBUILT_BASE = "table BASE {\n    HorizAxis.BaseTagList ideo romn;\n"
                                 "    HorizAxis.BaseScriptList DFLT romn -120 0, latn romn -120 0;\n} BASE;\n";
// The MinMax line is what sets this table apart: its case expects BASE to be reported as lost,
// where the plain baselines above come back byte for byte.
const char* const REBUILT_BASE_EXTENTS = "table BASE {\n    HorizAxis.BaseTagList romn;\n    HorizAxis.BaseScriptList latn romn 0;\n"
                                         "    HorizAxis.MinMax latn dflt -300, 900;\n} BASE;\n";

// A variable font whose default master is its Light and whose feature code names it on its
// own, as a binary made elsewhere would: the family "Rebuilt" alone, without ids 16 and 17.
model::Font rebuilt_fixture(const char* base_code) {
    model::Font f;
    f.info.family = "Rebuilt";
    f.info.tables->selection = 0;  // no typographic metrics
    // The default equals the minimum, 300, so the default location falls on the Light master and
    // the axis extends to one side only.
    f.axes = {model::Axis{"wght", "Weight", 300, 300, 700, {}}};
    f.masters = {model::Master{}, model::Master{}};
    f.masters[0].id = "m01", f.masters[0].name = "Light", f.masters[0].location = {{"wght", 300}};
    f.masters[1].id = "m02", f.masters[1].name = "Bold", f.masters[1].location = {{"wght", 700}};
    auto& a = test::add(f, "a", 'a');
    a.layers["m01"].contours = {test::square(100, 0, 300)};
    a.layers["m01"].width = 500;
    a.layers["m02"].contours = {test::square(100, 0, 400)};
    a.layers["m02"].width = 600;
    f.instances = {{"Light", {{"wght", 300}}}, {"Bold", {{"wght", 700}}}};
    f.features = std::string("table name {\n    nameid 1 \"Rebuilt\";\n    nameid 2 \"Regular\";\n    nameid 4 \"Rebuilt\";\n} name;\n") +
                 base_code;
    f.reindex();
    return f;
}

Bytes rebuilt_corpus_bytes(const char* file) {
    const std::string s = test::read_file(test::corpus_dir() / "source-sans" / file);
    return Bytes(s.begin(), s.end());
}

// The parameter is a reference to five chars, four letters and the terminator, so a tag of another
// length does not compile. The bytes are copied, so the result does not depend on the reader
// opened here.
std::optional<Bytes> rebuilt_table(const Bytes& font, const char (&tag)[5]) {
    auto ref = sfnt::FontRef::open(font);
    if (!ref) return std::nullopt;
    auto t = ref->table(cff::make_tag(tag));
    if (!t) return std::nullopt;
    return Bytes(t->begin(), t->end());
}

// Reads fsSelection at bytes 62 and 63 of OS/2 and keeps bits 7 to 9 (mask 0x380). A missing or
// short table gives 0xFFFF, a value the mask cannot produce.
unsigned rebuilt_selection(const Bytes& font) {
    auto os2 = rebuilt_table(font, "OS/2");
    return os2 && os2->size() >= 64 ? ((*os2)[62] << 8 | (*os2)[63]) & 0x380u : 0xFFFFu;
}

struct RebuiltCase {
    const char* what;
    // A function, so that the compile and its expectations run inside the test and not while
    // static data is set up. A failed compile returns no bytes, which the test's first assertion
    // catches.
    std::function<Bytes()> original;
    bool base_kept;
};

const RebuiltCase REBUILT_CASES[] = {
    {"a variable font of ours with a BASE table",
     [] {
         auto b = compile::compile(rebuilt_fixture(REBUILT_BASE));
         EXPECT_TRUE(b) << b.error();
         return b.value_or(Bytes{});
     },
     true},
    {"the same with extents in its BASE table",
     [] {
         auto b = compile::compile(rebuilt_fixture(REBUILT_BASE_EXTENTS));
         EXPECT_TRUE(b) << b.error();
         return b.value_or(Bytes{});
     },
     false},
    {"Source Sans 3 VF", [] { return rebuilt_corpus_bytes("SourceSans3VF-Upright.ttf"); }, true},
};

TEST(SfntimportRebuilt, KeepsFlagsNamesAndBase) {
    for (const RebuiltCase& c : REBUILT_CASES) {
        SCOPED_TRACE(c.what);
        const Bytes original = c.original();
        ASSERT_FALSE(original.empty());
        // Without this check a source that had no BASE table would make the comparison further
        // down dereference an empty optional.
        ASSERT_TRUE(rebuilt_table(original, "BASE"));
        auto font = sfntimport::import(original);
        ASSERT_TRUE(font) << font.error();
        ASSERT_GE(font->masters.size(), 2u);
        auto rebuilt = compile::compile(*font);
        ASSERT_TRUE(rebuilt) << rebuilt.error();
        // The second binary must still be variable; a static font could match the names and flags
        // and hide the loss.
        ASSERT_TRUE(rebuilt_table(*rebuilt, "fvar"));
        EXPECT_EQ(rebuilt_selection(*rebuilt), rebuilt_selection(original));
        // Both sides are read from binaries, so the expected names follow the source font and need
        // no fixed texts here.
        for (std::uint16_t id : {1, 2, 4, 6, 16, 17})
            EXPECT_EQ(sfnt::name_string(*rebuilt, id), sfnt::name_string(original, id)) << "name " << id;
        ASSERT_TRUE(font->import_report);
        const std::string lost = font->import_report->lost_text(false);
        if (c.base_kept) {
            auto base = rebuilt_table(*rebuilt, "BASE");
            ASSERT_TRUE(base);
            // Byte equality is the strict form of the rule: the same baselines written in another
            // layout would fail.
            EXPECT_EQ(*base, *rebuilt_table(original, "BASE"));
            EXPECT_EQ(lost.find("BASE"), std::string::npos) << lost;
        } else {
            EXPECT_NE(lost.find("BASE"), std::string::npos) << lost;
        }
    }
}

}  // namespace
}  // namespace quillery
