"""Reads a CFF-flavoured OpenType font with fontTools and compares it with what the test expects.

Usage: check_otf.py font.otf expected.json
The JSON holds the glyph order with each glyph's unrounded outline and stems, and the font-wide
hint values. Every charstring is drawn into a recording pen and compared, point for point, with
the outline rounded here (halves away from zero, quadratics raised to cubics from the rounded
current point); the Private DICT and every glyph's hstem/vstem operands are compared with the
hint values. Differences are printed one per line; nothing is printed when all agree.
"""
import json
import math
import sys

from fontTools.pens.recordingPen import RecordingPen
from fontTools.ttLib import TTFont


def rnd(v):
    return int(math.copysign(math.floor(abs(v) + 0.5), v))


def expected_ops(path):
    ops = []
    cur = (0, 0)
    open_path = False
    for el in path:
        kind, pts = el[0], el[1:]
        if kind == "M":
            if open_path:
                ops.append(("closePath", ()))
            p = (rnd(pts[0]), rnd(pts[1]))
            ops.append(("moveTo", (p,)))
            cur = p
            open_path = True
        elif kind == "L":
            p = (rnd(pts[0]), rnd(pts[1]))
            if p != cur:
                ops.append(("lineTo", (p,)))
                cur = p
        elif kind in ("Q", "C"):
            if kind == "Q":
                t = 0.6666666666666666
                qx, qy, ex, ey = pts
                c1 = (cur[0] + t * (qx - cur[0]), cur[1] + t * (qy - cur[1]))
                c2 = (ex + t * (qx - ex), ey + t * (qy - ey))
                raw = [c1, c2, (ex, ey)]
            else:
                raw = [(pts[0], pts[1]), (pts[2], pts[3]), (pts[4], pts[5])]
            pr = tuple((rnd(x), rnd(y)) for x, y in raw)
            ops.append(("curveTo", pr))
            cur = pr[2]
    if open_path:
        ops.append(("closePath", ()))
    return ops


def stems_of(charstring):
    charstring.decompile()
    h, v = [], []
    args = []
    first_clearing = True
    for token in charstring.program:
        if isinstance(token, str):
            if token in ("hstem", "vstem", "hstemhm", "vstemhm"):
                if first_clearing and len(args) % 2 == 1:
                    args = args[1:]
                end = 0
                out = h if token.startswith("h") else v
                for i in range(0, len(args), 2):
                    pos = end + args[i]
                    out.append([pos, args[i + 1]])
                    end = pos + args[i + 1]
            first_clearing = False
            args = []
        else:
            args.append(token)
    return h, v


def absolute_zones(zones):
    out = []
    for bottom, top in zones:
        out += [bottom, top]
    return out


def main():
    font = TTFont(sys.argv[1])
    with open(sys.argv[2], encoding="utf-8") as f:
        expected = json.load(f)
    problems = []
    cff = font["CFF "].cff
    top = cff.topDictIndex[0]
    priv = top.Private
    order = font.getGlyphOrder()
    names = [g["name"] for g in expected["glyphs"]]
    if order != names:
        problems.append("glyph order differs")
    want = expected["private"]
    got_blues = list(getattr(priv, "BlueValues", []) or [])
    if got_blues != absolute_zones(want["blue_values"]):
        problems.append(f"BlueValues {got_blues} != {want['blue_values']}")
    got_other = list(getattr(priv, "OtherBlues", []) or [])
    if got_other != absolute_zones(want["other_blues"]):
        problems.append(f"OtherBlues {got_other} != {want['other_blues']}")
    for key, field in (("StdHW", "std_hw"), ("StdVW", "std_vw")):
        got = getattr(priv, key, None) if key in priv.rawDict else None
        if got != want[field]:
            problems.append(f"{key} {got} != {want[field]}")
    for key, field in (("StemSnapH", "stem_snap_h"), ("StemSnapV", "stem_snap_v")):
        got = list(priv.rawDict.get(key, []) and getattr(priv, key))
        wanted = want[field] if len(want[field]) >= 2 else []
        if got != wanted:
            problems.append(f"{key} {got} != {wanted}")
    charstrings = top.CharStrings
    for glyph in expected["glyphs"]:
        name = glyph["name"]
        if name not in charstrings:
            problems.append(f"{name}: no charstring")
            continue
        cs = charstrings[name]
        pen = RecordingPen()
        cs.draw(pen)
        ops = [(op, tuple(tuple(int(c) for c in p) for p in pts)) for op, pts in pen.value]
        if ops != expected_ops(glyph["path"]):
            problems.append(f"{name}: outline differs")
        h, v = stems_of(cs)
        if h != glyph["h"] or v != glyph["v"]:
            problems.append(f"{name}: stems {h} {v} != {glyph['h']} {glyph['v']}")
    # The comparison proves nothing about hints when there are none to compare.
    if not any(g["h"] or g["v"] for g in expected["glyphs"]) or want["std_vw"] is None:
        problems.append("no stems to compare")
    for p in problems[:40]:
        print(p)


main()
