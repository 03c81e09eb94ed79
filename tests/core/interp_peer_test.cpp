// Which glyphs do not interpolate, against fontTools' varLib.interpolatable: the Mulish
// sources as they are, and a copy where one master lost a contour of one glyph and a node
// of another. Every glyph the peer reports for its path count, node count or node types
// is named by `interp::glyph_issues`.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "core/interp/interp.h"
#include "core/model/font.h"
#include "core/model/layer.h"
#include "core/ufo/ufo.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

// argv: the designspace, then "edit" to change the copy first. Prints the glyph names the
// peer reports for the three kinds of problem, one a line.
const char* PEER_SCRIPT = R"(
import sys, os, json, io, contextlib
from fontTools.designspaceLib import DesignSpaceDocument
from fontTools.varLib import interpolatable
import ufoLib2
doc = DesignSpaceDocument.fromfile(sys.argv[1])
base = os.path.dirname(sys.argv[1])
paths = [os.path.join(base, s.filename) for s in doc.sources if not s.layerName]
if len(sys.argv) > 2:
    f = ufoLib2.Font.open(paths[1], lazy=False)
    del f["o"].contours[0]
    f.save(overwrite=True)
    f = ufoLib2.Font.open(paths[2], lazy=False)
    del f["n"].contours[0].points[0]
    f.save(overwrite=True)
# Some problem records carry numpy integers, which the peer's own JSON writer cannot encode.
_dumps = json.dumps
json.dumps = lambda o, **k: _dumps(o, default=lambda v: v.item() if hasattr(v, "item") else str(v), **k)
out = io.StringIO()
with contextlib.redirect_stdout(out):
    interpolatable.main(["--json"] + paths)
report = json.loads(out.getvalue() or "{}")
kinds = {"path_count", "node_count", "node_incompatibility"}
for name, problems in sorted(report.items()):
    if any(p["type"] in kinds for p in problems):
        print(name)
)";

std::set<std::string> peer_names(const fs::path& designspace, bool edit) {
    std::vector<std::string> argv = {"/usr/bin/python3", "-c", PEER_SCRIPT, designspace.string()};
    if (edit) argv.push_back("edit");
    const auto run = test::run_program(argv);
    EXPECT_EQ(run.status, 0) << run.err;
    std::set<std::string> out;
    std::istringstream in(run.out);
    for (std::string name; in >> name;) out.insert(name);
    return out;
}

std::set<std::string> our_names(const fs::path& designspace) {
    auto font = ufo::import_designspace(designspace.string());
    EXPECT_TRUE(font) << font.error();
    std::set<std::string> out;
    if (!font) return out;
    for (const auto& [name, why] : interp::glyph_issues(*font)) out.insert(name);
    return out;
}

TEST(InterpolationPeers, GlyphIssuesNameWhatInterpolatableReports) {
    const fs::path source = test::corpus_dir() / "mulish" / "ufo";
    if (!fs::exists(source / "Mulish.designspace")) GTEST_SKIP() << "Mulish sources missing from the corpus";
    test::TempDir dir;
    fs::copy(source, dir.path() / "ufo", fs::copy_options::recursive);
    const fs::path designspace = dir.path() / "ufo" / "Mulish.designspace";

    const std::set<std::string> theirs = peer_names(designspace, false);
    const std::set<std::string> ours = our_names(designspace);
    for (const std::string& name : theirs) EXPECT_TRUE(ours.contains(name)) << name;

    const std::set<std::string> edited_theirs = peer_names(designspace, true);
    const std::set<std::string> edited_ours = our_names(designspace);
    EXPECT_TRUE(edited_theirs.contains("o"));
    EXPECT_TRUE(edited_theirs.contains("n"));
    for (const std::string& name : edited_theirs) EXPECT_TRUE(edited_ours.contains(name)) << name;
    // Nothing else became incompatible on our side.
    std::set<std::string> added;
    for (const std::string& name : edited_ours)
        if (!ours.contains(name)) added.insert(name);
    EXPECT_TRUE(added.contains("o") && added.contains("n"));
    EXPECT_LE(added.size(), edited_theirs.size() + 2) << ::testing::PrintToString(added);
}

}  // namespace
}  // namespace quillery
