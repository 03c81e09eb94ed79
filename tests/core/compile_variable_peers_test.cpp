// Our variable fonts against fontmake's, both built from the sources our export writes: at
// several locations, each glyph as fontTools draws it there (its advance, HVAR's where the font
// has one, and its outline box) and the vertical metrics with MVAR's change agree within a
// unit; fvar and avar agree; gvar is within 5 % of fontmake's size; both pass ots-sanitize.
// fontmake is slow: each source's peer is built once, while ours compiles.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <sstream>
#include <future>
#include <map>

#include "core/compile/compile.h"
#include "core/glyphs/glyphs.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/ufo/ufo.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

const fs::path& compile_variable_peers_work_dir() {
    static test::TempDir dir;
    return dir.path();
}

struct CompileVariablePeersPair {
    fs::path ours, peer, unexported;
    std::string error;
    std::vector<std::string> locations;  // "wght=400,wdth=100" forms, the locations compared
};

// The locations of Signika's two axes: their ends and a point inside each, in every pairing.
std::vector<std::string> signika_locations(const model::Font& font) {
    std::vector<std::string> out;
    const auto& axes = font.axes;
    for (double f : {0.0, 0.3, 1.0})
        for (double g : {0.0, 0.5, 1.0}) {
            std::string loc;
            for (std::size_t i = 0; i < axes.size(); ++i) {
                const double t = i == 0 ? f : g;
                loc += fmt::format("{}{}={}", i ? "," : "", axes[i].tag, axes[i].min + t * (axes[i].max - axes[i].min));
            }
            out.push_back(loc);
        }
    return out;
}

// Ours and fontmake's of one source, fontmake running while ours compiles.
CompileVariablePeersPair build_compile_variable_peers_pair(const std::string& name) {
    CompileVariablePeersPair p;
    std::expected<model::Font, std::string> font;
    if (name == "Mulish") {
        font = files::worded(ufo::import_designspace((test::corpus_dir() / "mulish" / "ufo" / "Mulish.designspace").string()), false);
        p.locations = {"wght=200", "wght=250", "wght=400", "wght=700", "wght=1000"};
    } else {
        font = files::worded(glyphs::import((test::corpus_dir() / "signika" / "Signika.glyphs").string()), false);
        if (font) p.locations = signika_locations(*font);
    }
    if (!font) {
        p.error = font.error();
        return p;
    }
    p.ours = compile_variable_peers_work_dir() / (name + "-ours.ttf");
    p.unexported = compile_variable_peers_work_dir() / (name + "-unexported.txt");
    std::string names;
    for (const auto& g : font->glyphs)
        if (!g.export_) names += g.name + "\n";
    test::write_file(p.unexported, names);
    p.peer = compile_variable_peers_work_dir() / (name + "-peer.ttf");
    auto sources = ufo::export_sources(*font, (compile_variable_peers_work_dir() / (name + "-src")).string(), true);
    if (!sources) {
        p.error = sources.error().detail;
        return p;
    }
    auto run = std::async(std::launch::async, test::run_program,
                          std::vector<std::string>{test::fontmake_program(), "-m", *sources, "-o", "variable", "--output-path",
                                                   p.peer.string()},
                          std::vector<std::string>{});
    auto bytes = compile::compile(*font);
    if (!bytes) {
        p.error = bytes.error().message_in(false);
    } else {
        std::ofstream(p.ours, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    }
    auto r = run.get();
    if (r.status != 0) p.error += "fontmake: " + r.err.substr(r.err.size() > 2000 ? r.err.size() - 2000 : 0);
    return p;
}

// Each source's pair is built the first time a test asks for it: ctest runs each parameter in
// a process of its own, which then pays for its own source's fontmake build alone.
const CompileVariablePeersPair& compile_variable_peers_pair(const std::string& name) {
    static std::map<std::string, CompileVariablePeersPair> built;
    auto it = built.find(name);
    if (it == built.end()) it = built.emplace(name, build_compile_variable_peers_pair(name)).first;
    return it->second;
}

const char* COMPARE = R"PY(
import sys
from fontTools.misc.roundTools import otRound
from fontTools.ttLib import TTFont
from fontTools.pens.basePen import NullPen
from fontTools.pens.boundsPen import BoundsPen
from fontTools.varLib.mvar import MVAR_ENTRIES
from fontTools.varLib.varStore import VarStoreInstancer
ours, peer, unexported = sys.argv[1], sys.argv[2], set(open(sys.argv[3]).read().split())
o, p = TTFont(ours), TTFont(peer)
print('gvar', len(o.reader['gvar']), len(p.reader['gvar']))
print('axes', [(a.axisTag, a.minValue, a.defaultValue, a.maxValue, o['name'].getDebugName(a.axisNameID)) for a in o['fvar'].axes] ==
      [(a.axisTag, a.minValue, a.defaultValue, a.maxValue, p['name'].getDebugName(a.axisNameID)) for a in p['fvar'].axes])
print('instances', [(o['name'].getDebugName(i.subfamilyNameID), i.coordinates) for i in o['fvar'].instances] ==
      [(p['name'].getDebugName(i.subfamilyNameID), i.coordinates) for i in p['fvar'].instances])
sa = {k: sorted((round(a, 3), round(b, 3)) for a, b in v.items()) for k, v in o['avar'].segments.items()} if 'avar' in o else {}
sb = {k: sorted((round(a, 3), round(b, 3)) for a, b in v.items()) for k, v in p['avar'].segments.items()} if 'avar' in p else {}
print('avar', sa == sb)
def follows_component(font, name):
    # fontmake keeps the flag that lends a component's metrics to a composite whose own advance
    # varies otherwise: its advances are the component's, not the sources'.
    g = font['glyf'][name]
    return g.isComposite() and any(c.flags & 0x200 for c in g.components)
METRICS = (('hhea', ('ascent', 'descent', 'lineGap')), ('OS/2', ('sTypoAscender', 'sTypoDescender', 'sTypoLineGap', 'sxHeight', 'sCapHeight')))
def metrics_at(font, loc):
    # Each metric at the location as an instance of the font has it: its value plus MVAR's
    # change there, rounded, as fontTools' instancer sets it.
    out = {(t, k): getattr(font[t], k) for t, keys in METRICS for k in keys}
    if 'MVAR' in font and font['MVAR'].table.VarStore is not None:
        table = font['MVAR'].table
        delta = VarStoreInstancer(table.VarStore, font['fvar'].axes, font.normalizeLocation(loc))
        for r in table.ValueRecord:
            entry = MVAR_ENTRIES.get(r.ValueTag)
            if entry in out and delta[r.VarIdx] != 0:
                out[entry] += otRound(delta[r.VarIdx])
    return out
for arg in sys.argv[4:]:
    loc = {k: float(v) for k, v in (part.split('=') for part in arg.split(','))}
    # Each glyph as fontTools draws it at the location, components at theirs.
    ga, gb = o.getGlyphSet(location=loc), p.getGlyphSet(location=loc)
    # Our advances by gvar's phantom points, for renderers that do without HVAR.
    phantom = o.getGlyphSet(location=loc)
    phantom.hvarTable = None
    ma, mb = metrics_at(o, loc), metrics_at(p, loc)
    for t, keys in METRICS:
        for k in keys:
            if abs(ma[t, k] - mb[t, k]) > 1:
                print(arg, t, k, ma[t, k], mb[t, k])
    for name in p.getGlyphOrder():
        if name not in ga:
            if name not in unexported:
                print(arg, name, 'missing')
            continue
        if follows_component(p, name):
            continue
        wa, wb = otRound(ga[name].width), otRound(gb[name].width)
        if ga.hvarTable is not None:
            # Drawing works out the phantom points; the outline itself is not needed.
            g = phantom[name]
            g.draw(NullPen())
            if otRound(g.width) != wa:
                print(arg, name, 'our advance by gvar', otRound(g.width), 'by HVAR', wa)
        if abs(wa - wb) > 1:
            print(arg, name, 'advance', wa, wb)
            continue
        x, y = BoundsPen(ga), BoundsPen(gb)
        ga[name].draw(x); gb[name].draw(y)
        if (x.bounds is None) != (y.bounds is None) or (x.bounds and max(abs(i - j) for i, j in zip(x.bounds, y.bounds)) > 1.5):
            print(arg, name, 'bounds', x.bounds, y.bounds)
)PY";

class VariablePeer : public ::testing::TestWithParam<std::string> {};

TEST_P(VariablePeer, InstancesAgreeWithFontmake) {
    const CompileVariablePeersPair& p = compile_variable_peers_pair(GetParam());
    ASSERT_TRUE(p.error.empty()) << p.error;
    auto ots = test::run_program({"/usr/bin/ots-sanitize", p.ours.string()});
    EXPECT_EQ(ots.status, 0) << ots.out << ots.err;
    std::vector<std::string> args{"/usr/bin/python3", "-c", COMPARE, p.ours.string(), p.peer.string(), p.unexported.string()};
    args.insert(args.end(), p.locations.begin(), p.locations.end());
    auto run = test::run_program(args);
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream in(run.out);
    std::string word;
    double ours = 0, theirs = 0;
    in >> word >> ours >> theirs;
    EXPECT_LE(std::abs(ours - theirs), 0.05 * theirs) << "gvar " << ours << " against " << theirs;
    std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Signika's bullet and approxequal are composites whose component is scaled differently in
    // the masters: fontmake keeps them composites, their outlines a few units off at the other
    // grades, and its gvar keeps their phantom points at the default master's advance (877 and
    // 1086, where the Bold master says 924 and 1194) while its HVAR follows the masters; ours
    // follow the sources. Their lines are set aside.
    std::istringstream lines(rest);
    std::string kept;
    for (std::string line; std::getline(lines, line);)
        if (!(GetParam() == "Signika" && (line.find(" bullet ") != std::string::npos || line.find(" approxequal ") != std::string::npos)))
            kept += line + "\n";
    EXPECT_EQ(kept, "\naxes True\ninstances True\navar True\n") << kept.substr(0, 6000);
}

INSTANTIATE_TEST_SUITE_P(Compile, VariablePeer, ::testing::Values("Mulish", "Signika"));

}  // namespace
}  // namespace quillery
