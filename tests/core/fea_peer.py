# Compiles feature-code snippets with the peer compiler and compares the tables with ours,
# many snippets in one process (the interpreter and fontTools start once per batch).
#
# Usage: fea_peer.py DIR. DIR holds base.ttf (glyph order, head, maxp, post), and per case
# NAME.fea with, when our compiler accepted it, NAME.ttf (base plus our tables). One report per
# case on standard output: "@@ NAME equal|differ|peer-refused|both-refused|ours-refused", then
# the details, each line starting with "  ". Cases named variable_* or bad_variable_* are compiled
# for a font with two axes, weight 200..1000 and width 100..200, both at their minimum by default.
# When the tables differ but every language system reaches the same set of lookups per feature
# through them (the lookups themselves equal), the details end with the line SAME_LOOKUPS. When
# both tables hold as many lookups of the same types and none of ours is bigger compiled alone,
# they end with the line NO_BIGGER. When they are equal once the extension lookups of both are
# replaced by the lookups they hold, they end with the line SAME_UNWRAPPED.
import difflib
import io
import os
import sys

from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables.otBase import OTTableWriter
from fontTools.ttLib.tables._f_v_a_r import Axis

SKIP = {"GlyphOrder", "maxp", "post", "fvar"}
# Lines of each table's difference shown; QUILLERY_FEA_DIFF_LINES shows more.
DIFF_LINES = int(os.environ.get("QUILLERY_FEA_DIFF_LINES", "40"))
AXES = (("wght", 200, 200, 1000), ("wdth", 100, 100, 200))


def add_axes(font):
    fvar = newTable("fvar")
    fvar.axes, fvar.instances = [], []
    for i, (tag, lo, default, hi) in enumerate(AXES):
        axis = Axis()
        axis.axisTag, axis.minValue, axis.defaultValue, axis.maxValue = tag, lo, default, hi
        axis.axisNameID = 256 + i
        fvar.axes.append(axis)
    font["fvar"] = fvar


def dump(font, tag):
    out = io.StringIO()
    font.saveXML(out, tables=[tag], newlinestr="\n")
    lines = []
    for line in out.getvalue().splitlines():
        s = line.strip()
        if s.startswith("<ttFont") or s.startswith("<checkSumAdjustment") or s.startswith("<modified"):
            continue
        lines.append(line.rstrip())
    return lines


SAME_LOOKUPS = "same lookups for every language system and feature"
NO_BIGGER = "no lookup bigger than the peer's"


def lookup_sizes(font, tag):
    """(type, compiled size) of each lookup of the table, its shared parts counted once."""
    out = []
    for lookup in font[tag].table.LookupList.Lookup if font[tag].table.LookupList else []:
        w = OTTableWriter(tableTag=tag)
        lookup.compile(w, font)
        out.append((lookup.LookupType, len(w.getAllData())))
    return out


def no_bigger(peer, ours, tags):
    for tag in tags:
        if tag not in ("GSUB", "GPOS") or tag not in peer or tag not in ours:
            continue
        a, b = lookup_sizes(peer, tag), lookup_sizes(ours, tag)
        if len(a) != len(b) or any(x[0] != y[0] or y[1] > x[1] for x, y in zip(a, b)):
            return False
    return True


def lookups_by_language(font, tag):
    """The table's dump with its script and feature lists replaced by one line per language
    system and feature: the feature's tag and the set of lookups it holds there."""
    table = font[tag].table
    records = table.FeatureList.FeatureRecord if table.FeatureList else []
    listing = []
    for sr in table.ScriptList.ScriptRecord if table.ScriptList else []:
        systems = [("dflt", sr.Script.DefaultLangSys)]
        systems += [(lr.LangSysTag, lr.LangSys) for lr in sr.Script.LangSysRecord]
        for lang, ls in systems:
            if ls is None:
                continue
            wanted = [("", i) for i in ls.FeatureIndex]
            if ls.ReqFeatureIndex != 0xFFFF:
                wanted.append(("required ", ls.ReqFeatureIndex))
            for kind, i in wanted:
                lookups = sorted(set(records[i].Feature.LookupListIndex))
                listing.append("%s/%s %s%s %s" % (sr.ScriptTag, lang, kind, records[i].FeatureTag, lookups))
    lines = dump(font, tag)
    start = next((k for k, l in enumerate(lines) if l.strip() == "<ScriptList>"), None)
    end = next((k for k, l in enumerate(lines) if l.strip() == "</FeatureList>"), None)
    if start is None or end is None:
        return lines
    return lines[:start] + sorted(listing) + lines[end + 1 :]


def same_lookups(peer, ours, tags):
    for tag in tags:
        if (tag in peer) != (tag in ours):
            return False
        if tag in ("GSUB", "GPOS"):
            if lookups_by_language(peer, tag) != lookups_by_language(ours, tag):
                return False
        elif dump(peer, tag) != dump(ours, tag):
            return False
    return True


SAME_UNWRAPPED = "same lookups once the extensions are unwrapped"


def unwrap_extensions(font):
    for tag in ("GSUB", "GPOS"):
        if tag not in font or not font[tag].table.LookupList:
            continue
        for lookup in font[tag].table.LookupList.Lookup:
            if lookup.LookupType == (7 if tag == "GSUB" else 9):
                lookup.LookupType = lookup.SubTable[0].ExtensionLookupType
                lookup.SubTable = [st.ExtSubTable for st in lookup.SubTable]


def same_unwrapped(peer, ours, tags):
    unwrap_extensions(peer)
    unwrap_extensions(ours)
    return all((tag in peer) == (tag in ours) and (tag not in peer or dump(peer, tag) == dump(ours, tag)) for tag in tags)


def report(name, status, details=()):
    print("@@ %s %s" % (name, status))
    for d in details:
        print("  " + d)


def main():
    folder = sys.argv[1]
    base = os.path.join(folder, "base.ttf")
    names = sorted(f[:-4] for f in os.listdir(folder) if f.endswith(".fea"))
    for name in names:
        with open(os.path.join(folder, name + ".fea"), encoding="utf-8") as f:
            text = f.read()
        ours_path = os.path.join(folder, name + ".ttf")
        peer = TTFont(base, recalcTimestamp=False)
        if name.removeprefix("bad_").startswith("variable_"):
            add_axes(peer)
        try:
            addOpenTypeFeaturesFromString(peer, text, filename=os.path.join(folder, name + ".fea"))
            blob = io.BytesIO()
            peer.save(blob)
            blob.seek(0)
            peer = TTFont(blob, recalcTimestamp=False)
        except Exception as e:  # the peer refused the code
            msg = str(e).replace("\n", " ")
            report(name, "both-refused" if not os.path.exists(ours_path) else "peer-refused", [msg])
            continue
        if not os.path.exists(ours_path):
            report(name, "ours-refused")
            continue
        ours = TTFont(ours_path, recalcTimestamp=False)
        tags = sorted((set(peer.keys()) | set(ours.keys())) - SKIP)
        details = []
        for tag in tags:
            a = dump(peer, tag) if tag in peer else ["<absent>"]
            b = dump(ours, tag) if tag in ours else ["<absent>"]
            if a != b:
                details.append("table %s differs (--- peer, +++ ours):" % tag)
                diff = list(difflib.unified_diff(a, b, lineterm="", n=2))[2:]
                details.extend(diff[:DIFF_LINES])
                if len(diff) > DIFF_LINES:
                    details.append("... %d more lines" % (len(diff) - DIFF_LINES))
        if details and same_lookups(peer, ours, tags):
            details.append(SAME_LOOKUPS)
        if details and no_bigger(peer, ours, tags):
            details.append(NO_BIGGER)
        if details and same_unwrapped(peer, ours, tags):
            details.append(SAME_UNWRAPPED)
        report(name, "differ" if details else "equal", details)
    sys.stdout.flush()


main()
