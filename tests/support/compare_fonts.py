# Compares two TrueType fonts the way a user would notice a difference: glyph order, character
# map, advances, naming, OS/2 and hhea fields, and glyph boxes (within one unit). Prints one line
# per difference and nothing when the fonts agree. Also fails when fontTools warns while reading.
import io
import logging
import sys

from fontTools.ttLib import TTFont

stream = io.StringIO()
handler = logging.StreamHandler(stream)
handler.setLevel(logging.WARNING)
logging.getLogger("fontTools").addHandler(handler)


def load(path):
    font = TTFont(path)
    for tag in font.keys():
        font[tag]  # decompile every table
    for name in font.getGlyphOrder():
        font["glyf"][name].expand(font["glyf"])
    return font


ours, peer = load(sys.argv[1]), load(sys.argv[2])
diffs = []


def check(what, a, b):
    if a != b:
        diffs.append(f"{what}: ours {a!r} peer {b!r}")


check("glyph order", ours.getGlyphOrder(), peer.getGlyphOrder())
check("cmap", ours.getBestCmap(), peer.getBestCmap())
check("cmap subtables", sorted((t.platformID, t.platEncID, t.format) for t in ours["cmap"].tables),
      sorted((t.platformID, t.platEncID, t.format) for t in peer["cmap"].tables))
for name in peer.getGlyphOrder():
    if name in ours["hmtx"].metrics:
        check(f"advance {name}", ours["hmtx"][name][0], peer["hmtx"][name][0])
for nid in (0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 16, 17):
    check(f"name {nid}", ours["name"].getDebugName(nid), peer["name"].getDebugName(nid))
os2_fields = ["version", "xAvgCharWidth", "usWeightClass", "usWidthClass", "fsType", "ySubscriptXSize",
              "ySubscriptYSize", "ySubscriptXOffset", "ySubscriptYOffset", "ySuperscriptXSize",
              "ySuperscriptYSize", "ySuperscriptXOffset", "ySuperscriptYOffset", "yStrikeoutSize",
              "yStrikeoutPosition", "sFamilyClass", "ulUnicodeRange1", "ulUnicodeRange2", "ulUnicodeRange3",
              "ulUnicodeRange4", "achVendID", "fsSelection", "usFirstCharIndex", "usLastCharIndex",
              "sTypoAscender", "sTypoDescender", "sTypoLineGap", "usWinAscent", "usWinDescent",
              "ulCodePageRange1", "ulCodePageRange2", "sxHeight", "sCapHeight", "usDefaultChar",
              "usBreakChar", "usMaxContext"]
for f in os2_fields:
    check(f"OS/2 {f}", getattr(ours["OS/2"], f), getattr(peer["OS/2"], f))
check("OS/2 panose", vars(ours["OS/2"].panose), vars(peer["OS/2"].panose))
for f in ["ascent", "descent", "lineGap", "advanceWidthMax", "caretSlopeRise", "caretSlopeRun", "caretOffset",
          "numberOfHMetrics"]:
    check(f"hhea {f}", getattr(ours["hhea"], f), getattr(peer["hhea"], f))
for f in ["unitsPerEm", "fontRevision", "macStyle", "flags", "lowestRecPPEM"]:
    check(f"head {f}", getattr(ours["head"], f), getattr(peer["head"], f))
for f in ["italicAngle", "underlinePosition", "underlineThickness", "isFixedPitch", "formatType"]:
    check(f"post {f}", getattr(ours["post"], f), getattr(peer["post"], f))
gs, gp = ours["glyf"], peer["glyf"]
for name in peer.getGlyphOrder():
    if name not in gs:
        continue
    a, b = gs[name], gp[name]
    a.recalcBounds(gs)
    b.recalcBounds(gp)
    ba = (getattr(a, "xMin", 0), getattr(a, "yMin", 0), getattr(a, "xMax", 0), getattr(a, "yMax", 0))
    bb = (getattr(b, "xMin", 0), getattr(b, "yMin", 0), getattr(b, "xMax", 0), getattr(b, "yMax", 0))
    if any(abs(x - y) > 1 for x, y in zip(ba, bb)):
        diffs.append(f"box {name}: ours {ba} peer {bb}")
    check(f"composite {name}", a.isComposite(), b.isComposite())
    if a.isComposite() and b.isComposite():
        check(f"components {name}", [c.glyphName for c in a.components], [c.glyphName for c in b.components])
warnings = stream.getvalue()
if warnings:
    diffs.append("fontTools warnings: " + warnings.strip())
if diffs:
    print("\n".join(diffs))
