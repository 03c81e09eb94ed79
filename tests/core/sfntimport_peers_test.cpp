// Opening the corpus's font binaries, checked against fontTools' reading of the same files:
// glyph order, code points, advances, contour and on-curve point counts, areas and components
// at every master's location. fontTools runs here only; without it the test is skipped.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "core/files/files.h"
#include "core/model/font.h"
#include "core/open/open.h"
#include "core/sfntimport/sfntimport.h"
#include "core/fea/fea.h"
#include "core/model/glyph.h"
#include "fea_sfnt.h"
#include "support/test_support.h"

namespace quillery {
namespace {

// A system font read next to the corpus fonts. As a .ttf it is compared with the sign of its areas
// turned, like the corpus's own TrueType files.
const char* const sfntimport_peers_dejavu_path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// One line per glyph and location: name, code points, advance, contour count, on-curve points,
// signed area (y up, counter-clockwise positive) and components as base@dx,dy.
const char* const peer_script = R"PY(
import sys
from fontTools.ttLib import TTFont
from fontTools.pens.basePen import BasePen
from fontTools.pens.areaPen import AreaPen
class CountPen(BasePen):
    # Segments as drawn, implied on-curve points included; a closing point equal to the
    # contour's start is the start itself.
    def __init__(self, gs):
        super().__init__(gs); self.contours = 0; self.on = 0; self.start = None; self.last = None; self.drawn = False
    def _moveTo(self, p): self.contours += 1; self.on += 1; self.start = self.last = p; self.drawn = False
    def _lineTo(self, p): self.on += 1; self.last = p; self.drawn = True
    def _curveToOne(self, a, b, p): self.on += 1; self.last = p; self.drawn = True
    def _qCurveToOne(self, a, p): self.on += 1; self.last = p; self.drawn = True
    def _closePath(self):
        if self.drawn and self.last == self.start: self.on -= 1
path = sys.argv[1]
locations = [dict(kv.split('=') for kv in a.split(',')) if a else {} for a in sys.argv[2:]]
font = TTFont(path, fontNumber=0, lazy=False)
order = font.getGlyphOrder()
cmap = {}
for cp, name in font.getBestCmap().items():
    cmap.setdefault(name, []).append(cp)
glyf = font['glyf'] if 'glyf' in font else None
out = []
for li, loc in enumerate(locations or [{}]):
    loc = {k: float(v) for k, v in loc.items()}
    gs = font.getGlyphSet(location=loc, normalized=True) if loc else font.getGlyphSet()
    for name in order:
        g = gs[name]
        cp = CountPen(gs)
        g.draw(cp)
        contours, on = cp.contours, cp.on
        ap = AreaPen(gs); g.draw(ap)
        comps = ''
        if glyf is not None and not glyf[name].isComposite() and glyf[name].numberOfContours > 0:
            # HarfBuzz draws one more closing line than fontTools when a contour repeats its start
            # as its last point; the point count is not compared there.
            coords, ends, _ = glyf[name].getCoordinates(glyf)
            start = 0
            for end in ends:
                if end > start and coords[start] == coords[end]: on = -1
                start = end + 1
        if glyf is not None and glyf[name].isComposite():
            comps = ' '.join(c.glyphName for c in glyf[name].components)
        cps = ' '.join('%X' % c for c in sorted(cmap.get(name, []))) if li == 0 else ''
        out.append('%d\t%s\t%s\t%d\t%d\t%d\t%.3f\t%s' % (li, name, cps, round(g.width), contours, on, ap.value, comps))
print('\n'.join(out))
)PY";

// One line of the script's output without its location number, which becomes the index of the
// outer vector in peer_reading.
struct PeerGlyph {
    // The code points are in hex, ascending and separated by spaces. The script fills them in for
    // the first location only, since they do not change with the design position.
    std::string name, cps;
    long width;
    // on is -1 where the script found that the point count cannot be compared; compare() then
    // skips that one check.
    int contours, on;
    double area;
    std::string components;
};

std::optional<std::vector<std::vector<PeerGlyph>>> peer_reading(const std::string& path, const std::vector<std::string>& locations) {
    std::vector<std::string> argv = {"/usr/bin/python3", "-c", peer_script, path};
    // Each location is one argument. With none, the script reads the font once at its default.
    argv.insert(argv.end(), locations.begin(), locations.end());
    const auto r = test::run_program(argv);
    if (r.status != 0) {
        ADD_FAILURE() << "fontTools failed: " << r.err;
        // The failure is already recorded here, so the caller only has to stop.
        return std::nullopt;
    }
    // Outer index: location; inner index: glyph order. There is at least one entry, because the
    // script numbers the single reading of a static font 0.
    std::vector<std::vector<PeerGlyph>> out(std::max<std::size_t>(1, locations.size()));
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> f;
        std::size_t start = 0;
        // Runs one step past the end so that the last cell is pushed too, even when it is empty.
        // The components column is empty for a glyph without components, and a getline split would
        // drop it and leave seven cells instead of eight.
        for (std::size_t i = 0; i <= line.size(); ++i)
            if (i == line.size() || line[i] == '\t') {
                f.push_back(line.substr(start, i - start));
                start = i + 1;
            }
        // A line of another shape is passed over. If it stood for a glyph, the glyph count in
        // compare() no longer agrees.
        if (f.size() != 8) continue;
        out[std::stoul(f[0])].push_back({f[1], f[2], std::stol(f[3]), std::stoi(f[4]), std::stoi(f[5]), std::stod(f[6]), f[7]});
    }
    return out;
}

// Our reading of one layer, in the peer's terms (components drawn flat).
struct Ours {
    // Running totals over a glyph's own contours and those of its components at every depth. They
    // only ever grow, so each glyph needs a fresh object.
    int contours = 0, on = 0;
    double area = 0;
};

// Walks a layer and, through its components, the layers of the same master in the base glyphs,
// adding to out. xform carries the placement of all enclosing components, and the outermost call
// passes the identity.
void draw(const model::Font& font, const model::Layer& layer, const std::string& master, const geom::Affine& xform, Ours& out,
          int depth = 0) {
    for (const auto& c : layer.contours) {
        ++out.contours;
        model::Contour moved = c;
        for (auto& n : moved.nodes) {
            // Off-curve points are moved as well: an affine map of all the control points gives
            // exactly the mapped curve.
            const auto p = xform.apply({n.x, n.y});
            n.x = p.x;
            n.y = p.y;
            if (model::is_on_curve(n.kind)) ++out.on;
        }
        // Measured after the move, so scaling counts, and a mirrored component turns the sign of
        // its area just as it does for the peer.
        out.area += moved.area();
    }
    // Ends the recursion for components that refer to each other in a circle. The contours above
    // are already added by then, so layers down to depth 9 are counted.
    if (depth > 8) return;
    for (const auto& comp : layer.components) {
        const model::Glyph* base = font.glyph(comp.base);
        // A missing base, or a base without a layer for this master, adds nothing. The contour
        // count or the area then differs from the peer's and reports it.
        if (!base) continue;
        const auto it = base->layers.find(master);
        // The order of the product matters: the component's own transform applies within the frame
        // of the components around it.
        if (it != base->layers.end()) draw(font, it->second, master, xform * comp.xform, out, depth + 1);
    }
}

// Must produce the same text as the script's '%X' join. The script sorts its code points and this
// function does not, so the glyph's list has to be in ascending order already for the two to
// match.
std::string hex_list(const std::vector<std::uint32_t>& cps) {
    std::string s;
    for (auto c : cps) s += (s.empty() ? "" : " ") + fmt::format("{:X}", c);
    return s;
}

// Compares every glyph of every master; returns the number of mismatches (at most a few shown).
// TrueType contours are reversed on import, so their areas change sign.
int compare(const model::Font& font, const std::vector<std::vector<PeerGlyph>>& peer, double sign) {
    int bad = 0;
    // The size checks are not fatal. The loops stop at the shorter side, so glyphs present in both
    // are still compared without indexing past either list.
    EXPECT_EQ(peer.size(), font.masters.size());
    for (std::size_t m = 0; m < peer.size() && m < font.masters.size(); ++m) {
        const std::string id = font.masters[m].id;
        EXPECT_EQ(peer[m].size(), font.glyphs.size());
        for (std::size_t g = 0; g < peer[m].size() && g < font.glyphs.size(); ++g) {
            const PeerGlyph& p = peer[m][g];
            const model::Glyph& ours = font.glyphs[g];
            const auto layer = ours.layers.find(id);
            // A glyph without a layer for this master counts as a mismatch but prints no message
            // of its own.
            if (layer == ours.layers.end()) {
                ++bad;
                continue;
            }
            // Starts from zero for each glyph and master, since draw() only adds.
            Ours o;
            draw(font, layer->second, id, geom::Affine::identity(), o);
            // Names only the layer's direct components, in their order, as the script does. Nested
            // ones show up in the contour count and the area.
            std::string comps;
            for (const auto& c : layer->second.components) comps += (comps.empty() ? "" : " ") + c.base;
            // Code points are checked at the first master only, where the script writes them. The
            // sign brings both areas to one direction: with -1, a peer area of 1000 matches ours
            // of -1000, and half a square unit of difference is allowed.
            const bool same = p.name == ours.name && (m != 0 || p.cps == hex_list(ours.unicodes)) &&
                              p.width == std::lround(layer->second.width) && p.contours == o.contours && (p.on < 0 || p.on == o.on) &&
                              std::abs(p.area - sign * o.area) <= 0.5 && p.components == comps;
            // ++bad runs only when the glyph differs, so every mismatch is counted while messages
            // stop once the total passes five. The total runs on across masters.
            if (!same && ++bad <= 5)
                ADD_FAILURE() << "master " << id << " glyph " << g << ": peer " << p.name << " [" << p.cps << "] " << p.width << " "
                              << p.contours << "/" << p.on << " area " << p.area << " {" << p.components << "}; ours "
                              << ours.name << " [" << hex_list(ours.unicodes) << "] " << layer->second.width << " " << o.contours
                              << "/" << o.on << " area " << o.area << " {" << comps << "}";
        }
    }
    return bad;
}

// Builds one location argument such as "wght=0", with commas between axes. The values are
// normalised because the script calls getGlyphSet with normalized=True; a design value such as 200
// would be misread there. Each master must have a value for every axis, since at() throws
// otherwise.
std::string location_arg(const model::Font& font, const model::Master& master) {
    std::string s;
    for (const auto& axis : font.axes) {
        const double n = axis.normalize(master.location.at(axis.tag));
        s += fmt::format("{}{}={}", s.empty() ? "" : ",", axis.tag, n);
    }
    return s;
}

// Opens each font through the normal import, checks its master names and its report in both
// languages, and then has fontTools draw every glyph at the location of each master. The peer's
// locations are built from font->masters in order, so index m means the same master on both sides
// in compare().
TEST(SfntImportPeers, CorpusFontsMatchFontToolsAtEveryMaster) {
    struct Case {
        std::string path;
        std::vector<std::string> master_names;
        std::string summary_en, summary_fr;
    };
    const std::filesystem::path src = test::corpus_dir() / "source-sans";
    // The expected texts hold counts taken from these exact font files, so replacing a font means
    // updating them in both languages. The same family has three masters in the variable .ttf and
    // two in the .otf, so the two are listed separately.
    const Case cases[] = {
        {(src / "SourceSans3-Regular.ttf").string(),
         {"Regular"},
         "read: 2478 glyphs, kerning 6093 pairs, 304 groups, 1324 anchors, GSUB 60 lookups (aalt, c2sc, case, ccmp, cv01, cv02…) — not read: GSUB chained contextual: 10 lookup(s) (c2sc, ccmp, dlig, frac, smcp); TrueType hinting (redo it on export); localized names (3 language(s)) — free licence: changes allowed under its terms",
         "relu\u00a0: 2478 glyphes, crénage 6093 paires, 304 groupes, 1324 ancres, GSUB 60 lookups (aalt, c2sc, case, ccmp, cv01, cv02…) — non relu\u00a0: GSUB contextuel chaîné : 10 lookup(s) (c2sc, ccmp, dlig, frac, smcp) ; hinting TrueType (à refaire à l’export) ; noms localisés (3 langue(s)) — licence libre : modifications permises dans ses conditions"},
        {(src / "SourceSans3-Regular.otf").string(),
         {"Regular"},
         "read: 2478 glyphs, kerning 6093 pairs, 304 groups, 1324 anchors, GSUB 60 lookups (aalt, c2sc, case, ccmp, cv01, cv02…) — not read: GSUB chained contextual: 10 lookup(s) (c2sc, ccmp, dlig, frac, smcp); PostScript hints (recomputed on export); localized names (3 language(s)) — free licence: changes allowed under its terms",
         "relu\u00a0: 2478 glyphes, crénage 6093 paires, 304 groupes, 1324 ancres, GSUB 60 lookups (aalt, c2sc, case, ccmp, cv01, cv02…) — non relu\u00a0: GSUB contextuel chaîné : 10 lookup(s) (c2sc, ccmp, dlig, frac, smcp) ; hints PostScript (recalculés à l’export) ; noms localisés (3 langue(s)) — licence libre : modifications permises dans ses conditions"},
        {(src / "SourceSans3VF-Upright.ttf").string(),
         {"ExtraLight", "Semibold", "Black"},
         "read: 2478 glyphs, 3 masters (wght), 7 instances, kerning 6117 pairs, 304 groups, 1334 anchors, GSUB 60 lookups (aalt, c2sc, case, ccmp, cv01, cv02…) — not read: GSUB chained contextual: 10 lookup(s) (c2sc, ccmp, dlig, frac, smcp); localized names (3 language(s)) — free licence: changes allowed under its terms",
         "relu\u00a0: 2478 glyphes, 3 masters (wght), 7 instances, crénage 6117 paires, 304 groupes, 1334 ancres, GSUB 60 lookups (aalt, c2sc, case, ccmp, cv01, cv02…) — non relu\u00a0: GSUB contextuel chaîné : 10 lookup(s) (c2sc, ccmp, dlig, frac, smcp) ; noms localisés (3 langue(s)) — licence libre : modifications permises dans ses conditions"},
        {(src / "SourceSans3VF-Upright.otf").string(),
         {"ExtraLight", "Black"},
         "read: 2478 glyphs, 2 masters (wght), 7 instances, kerning 6117 pairs, 304 groups, 1334 anchors, GSUB 60 lookups (aalt, c2sc, case, ccmp, cv01, cv02…) — not read: GSUB chained contextual: 10 lookup(s) (c2sc, ccmp, dlig, frac, smcp); PostScript hints (recomputed on export); localized names (3 language(s)) — free licence: changes allowed under its terms",
         "relu\u00a0: 2478 glyphes, 2 masters (wght), 7 instances, crénage 6117 paires, 304 groupes, 1334 ancres, GSUB 60 lookups (aalt, c2sc, case, ccmp, cv01, cv02…) — non relu\u00a0: GSUB contextuel chaîné : 10 lookup(s) (c2sc, ccmp, dlig, frac, smcp) ; hints PostScript (recalculés à l’export) ; noms localisés (3 langue(s)) — licence libre : modifications permises dans ses conditions"},
        {sfntimport_peers_dejavu_path,
         {"Book"},
         "read: 6253 glyphs, kerning 805 pairs, 66 groups, 3068 anchors, GSUB 27 lookups (aalt, case, ccmp, dlig, fina, hlig…) — not read: GPOS MarkToLigature: 3 lookup(s) (mark); GSUB chained contextual: 3 lookup(s) (ccmp); TrueType hinting (redo it on export); MATH tables — free licence: changes allowed under its terms",
         "relu\u00a0: 6253 glyphes, crénage 805 paires, 66 groupes, 3068 ancres, GSUB 27 lookups (aalt, case, ccmp, dlig, fina, hlig…) — non relu\u00a0: GPOS MarkToLigature : 3 lookup(s) (mark) ; GSUB contextuel chaîné : 3 lookup(s) (ccmp) ; hinting TrueType (à refaire à l’export) ; tables MATH — licence libre : modifications permises dans ses conditions"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto font = open::open_font(c.path);
        ASSERT_TRUE(font) << font.error();
        std::vector<std::string> names;
        for (const auto& m : font->masters) names.push_back(m.name);
        EXPECT_EQ(names, c.master_names);
        // The flag chooses the language of the report: false for English, true for French.
        EXPECT_EQ(font->import_report->summary(false), c.summary_en);
        EXPECT_EQ(font->import_report->summary(true), c.summary_fr);
        // Stays empty for a font without axes. The peer then returns a single reading, which pairs
        // with the font's one master.
        std::vector<std::string> locations;
        if (!font->axes.empty())
            for (const auto& m : font->masters) locations.push_back(location_arg(*font, m));
        // The peer draws CFF2 outlines and gvar instances at normalised locations directly.
        const auto peer = peer_reading(c.path, locations);
        ASSERT_TRUE(peer);
        // The .otf outlines keep their direction on import, while the .ttf contours are reversed,
        // hence the factor of -1.
        EXPECT_EQ(compare(*font, *peer, c.path.ends_with(".otf") ? 1.0 : -1.0), 0);
    }
}

// The first glyph's advance as hb-shape gives it for two characters, substitutions off.
std::optional<long> shaped_advance(const std::string& path, const std::string& text, const std::string& variations) {
    // Glyph substitutions are switched off so that two characters stay two glyphs and the first is
    // the one its code point maps to. Kerning is not in the list and stays on, as it is what the
    // test measures.
    std::vector<std::string> argv = {"/usr/bin/hb-shape", "--no-glyph-names", "--no-clusters",
                                     "--features=-ccmp,-locl,-liga,-clig,-calt,-rlig,-dlig", path, text};
    if (!variations.empty()) argv.push_back("--variations=" + variations);
    const auto r = test::run_program(argv);
    // Without names and clusters the output looks like "[36+1180|57+1300]". The number after the
    // first plus is the first glyph's advance, here 1180, and stol stops at the bar.
    const auto plus = r.out.find('+');
    if (r.status != 0 || plus == std::string::npos) return std::nullopt;
    return std::stol(r.out.substr(plus + 1));
}

// For pairs the kern lookups touch, the original's shaped advance of the first glyph equals its
// advance plus the kerning our model gives the pair, at every master.
TEST(SfntImportPeers, KerningMatchesShapingAtEveryMaster) {
    if (!std::filesystem::exists("/usr/bin/hb-shape")) GTEST_SKIP() << "hb-shape is not installed";
    const std::filesystem::path src = test::corpus_dir() / "source-sans";
    // One static font with PostScript outlines, one variable font with several masters, and one
    // font from outside the corpus family.
    for (const std::string& path : {(src / "SourceSans3-Regular.otf").string(), (src / "SourceSans3VF-Upright.ttf").string(),
                                   std::string(sfntimport_peers_dejavu_path)}) {
        SCOPED_TRACE(path);
        auto font = open::open_font(path);
        ASSERT_TRUE(font) << font.error();
        // A glyph with a code point for every side of the default master's kerning.
        auto encoded = [&](const std::string& side) -> const model::Glyph* {
            // A side of a kerning pair is either a glyph name or a group name. For a group, its
            // members are tried in order and the first usable one stands for all of them.
            std::vector<std::string> names = {side};
            if (const auto g = font->groups.find(side); g != font->groups.end()) names = g->second;
            for (const auto& n : names)
                if (const model::Glyph* glyph = font->glyph(n); glyph && !glyph->unicodes.empty() && glyph->unicodes[0] > 0x20 &&
                                                               glyph->unicodes[0] < 0x2000)
                    return glyph;
            // No member can be typed as a character in the accepted range, so the pair is left out
            // by the caller.
            return nullptr;
        };
        std::vector<std::pair<const model::Glyph*, const model::Glyph*>> pairs;
        // The pairs come from the default master alone, and the same pairs are then measured at
        // every master.
        for (const auto& [left, row] : font->default_master().kerning) {
            for (const auto& [right, value] : row) {
                const model::Glyph *a = encoded(left), *b = encoded(right);
                if (a && b) pairs.emplace_back(a, b);
                // Leaves the row when the list holds 6, 13, 20 or 27 pairs, and so on. A left side
                // with many partners thus gives at most seven pairs and cannot fill the list
                // alone.
                if (pairs.size() % 7 == 6) break;  // a spread of pairs, not every one
            }
            // Checked between rows, so the list can run a little over 30; the break inside the row
            // stops it at 34.
            if (pairs.size() >= 30) break;
        }
        // With too few pairs the comparison below would prove little, and with none it would pass
        // without measuring anything.
        ASSERT_GE(pairs.size(), 10u);
        int bad = 0;
        for (const auto& master : font->masters) {
            std::string variations;
            // These are design values such as wght=600, which is what hb-shape's --variations
            // expects, unlike the normalised ones in location_arg().
            for (const auto& axis : font->axes)
                variations += fmt::format("{}{}={}", variations.empty() ? "" : ",", axis.tag, master.location.at(axis.tag));
            for (const auto& [a, b] : pairs) {
                std::string text;
                // encoded() returned only glyphs with a code point, so the first entry of unicodes
                // exists for both.
                files::append_utf8(text, a->unicodes[0]);
                files::append_utf8(text, b->unicodes[0]);
                const auto shaped = shaped_advance(path, text, variations);
                ASSERT_TRUE(shaped) << text;
                // Pair kerning is applied to the advance of the first glyph, so its shaped advance
                // should be its own width in this master plus the pair's value. The lookup is by
                // the two glyph names, even where the pair was found through a group.
                const double ours = a->layers.at(master.id).width + font->kern_value(master.id, a->name, b->name);
                // hb-shape prints whole units, so our sum is rounded before the comparison. As in
                // compare(), all mismatches are counted and only the first five are printed.
                if (*shaped != std::lround(ours) && ++bad <= 5)
                    ADD_FAILURE() << master.name << " " << text << ": hb-shape " << *shaped << ", ours " << ours;
            }
        }
        EXPECT_EQ(bad, 0);
    }
}

// Single, multiple, alternate and ligature mappings per feature and language system, as
// fontTools reads them from a GSUB table: one sorted line per mapping. Contextual lookups and
// aalt (made of other features) are left out.
const char* const gsub_script = R"PY(
import sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1])
gsub = f['GSUB'].table
lookups = gsub.LookupList.Lookup
def mappings(index):
    out = []
    for st in lookups[index].SubTable:
        if lookups[index].LookupType == 7: st = st.ExtSubTable
        kind = type(st).__name__
        if kind == 'SingleSubst':
            out += ['sub %s by %s' % kv for kv in st.mapping.items()]
        elif kind == 'MultipleSubst':
            out += ['sub %s by %s' % (k, ' '.join(v)) for k, v in st.mapping.items()]
        elif kind == 'AlternateSubst':
            out += ['sub %s from %s' % (k, ' '.join(v)) for k, v in st.alternates.items()]
        elif kind == 'LigatureSubst':
            for first, ligs in st.ligatures.items():
                out += ['sub %s %s by %s' % (first, ' '.join(l.Component), l.LigGlyph) for l in ligs]
    return out
lines = set()
for sr in gsub.ScriptList.ScriptRecord:
    systems = [('dflt', sr.Script.DefaultLangSys)] + [(l.LangSysTag.strip(), l.LangSys) for l in sr.Script.LangSysRecord]
    for lang, ls in systems:
        if ls is None: continue
        for fi in ls.FeatureIndex:
            rec = gsub.FeatureList.FeatureRecord[fi]
            if rec.FeatureTag == 'aalt': continue
            seen = {}
            for li in rec.Feature.LookupListIndex:
                for m in mappings(li):
                    key = m.split(' by ')[0].split(' from ')[0]
                    if key not in seen: seen[key] = m
            for m in seen.values(): lines.add('%s %s %s: %s' % (rec.FeatureTag, sr.ScriptTag.strip(), lang, m))
print('\n'.join(sorted(lines)))
)PY";

// The imported feature code, compiled again by our own compiler, gives the original's mappings.
TEST(SfntImportPeers, SubstitutionsCompileBackToTheOriginalMappings) {
    for (const std::string& path : {(test::corpus_dir() / "source-sans" / "SourceSans3-Regular.otf").string(), std::string(sfntimport_peers_dejavu_path)}) {
        SCOPED_TRACE(path);
        auto font = open::open_font(path);
        ASSERT_TRUE(font) << font.error();
        // This order serves twice: it gives the feature compiler its glyph ids, and it names the
        // glyphs of the small font below. With two different orders, fontTools would print wrong
        // names for the compiled ids.
        std::vector<std::string> order;
        for (const auto& g : font->glyphs) order.push_back(g.name);
        // Compiles the feature text that the import produced, not the original table, so an error
        // in either the import or the compiler shows up as a difference.
        const auto compiled = fea::compile_text(font->features, "import.fea", fea::GlyphMap::from_names(order));
        ASSERT_TRUE(compiled) << compiled.error().text;
        test::TempDir dir;
        const std::string ours = (dir / "ours.ttf").string();
        // The script can only read a GSUB table inside a font, so the compiled table is wrapped in
        // a minimal one that also carries the glyph names.
        test::write_file(ours, test::minimal_sfnt(order, {{"GSUB", compiled->tables.at("GSUB")}}, nullptr));
        // The same script reads both fonts and sorts its lines. Lookups may therefore be split or
        // numbered differently, as long as each feature, script and language ends up with the same
        // mappings.
        const auto theirs = test::run_program({"/usr/bin/python3", "-c", gsub_script, path});
        const auto again = test::run_program({"/usr/bin/python3", "-c", gsub_script, ours});
        ASSERT_EQ(theirs.status, 0) << theirs.err;
        ASSERT_EQ(again.status, 0) << again.err;
        // Two empty outputs would be equal too, so the original has to yield a substantial list.
        EXPECT_GT(theirs.out.size(), 1000u);
        if (theirs.out != again.out) {
            // Name the first differing lines rather than two dumps of thousands of lines.
            std::istringstream a(theirs.out), b(again.out);
            std::string la, lb;
            int shown = 0;
            // Reads both outputs in step until five differences are shown or both have ended. A
            // line missing on one side shifts everything after it, which makes the first
            // difference reported the most telling.
            while (shown < 5) {
                const bool more_a = static_cast<bool>(std::getline(a, la)), more_b = static_cast<bool>(std::getline(b, lb));
                if (!more_a && !more_b) break;
                // At the end of its stream, getline leaves the string as it was. Cleared, the
                // ended side compares as an empty line instead of repeating its last one.
                if (!more_a) la.clear();
                if (!more_b) lb.clear();
                if (la != lb) {
                    ADD_FAILURE() << "original: " << la << "\nimported: " << lb;
                    ++shown;
                }
            }
        }
    }
}

}  // namespace
}  // namespace quillery
