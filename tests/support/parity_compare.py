# Compares our font with fontmake's build of the same source the way a designer would notice a
# difference: axes, named instances and STAT of a variable font, naming, weight and width
# classes, style bits, line metrics, and at each named instance (or the one style of a static
# font) every glyph's advance, box (within one unit) and area (within 0.5 %), and the shaping
# of a text in several scripts. Prints one line per difference ("topic: detail"), nothing when
# the fonts agree.
#
#   parity_compare.py OURS PEER TEXT
import subprocess
import sys
from collections import defaultdict

from fontTools.pens.areaPen import AreaPen
from fontTools.pens.boundsPen import BoundsPen
from fontTools.ttLib import TTFont

ours_path, peer_path, text = sys.argv[1], sys.argv[2], sys.argv[3]
ours, peer = TTFont(ours_path), TTFont(peer_path)
diffs = defaultdict(list)


def check(topic, what, a, b):
    if a != b:
        diffs[topic].append(f"{what}: ours {a!r} peer {b!r}")


def name(font, nid):
    return font["name"].getDebugName(nid)


# --- the variable font's axes, instances and STAT ---
def axes(font):
    if "fvar" not in font:
        return []
    return [(a.axisTag, round(a.minValue, 2), round(a.defaultValue, 2), round(a.maxValue, 2)) for a in font["fvar"].axes]


def named_instances(font):
    if "fvar" not in font:
        return []
    out = []
    for i in font["fvar"].instances:
        out.append((name(font, i.subfamilyNameID), tuple(sorted((k, round(v, 2)) for k, v in i.coordinates.items()))))
    return out


def stat(font):
    if "STAT" not in font or not font["STAT"].table:
        return None
    t = font["STAT"].table
    tags = [r.AxisTag for r in t.DesignAxisRecord.Axis] if t.DesignAxisRecord else []
    values = []
    for v in (t.AxisValueArray.AxisValue if t.AxisValueArray else []):
        label = name(font, v.ValueNameID)
        if v.Format in (1, 3):
            values.append((tags[v.AxisIndex], label, round(v.Value, 2), v.Flags))
        elif v.Format == 2:
            values.append((tags[v.AxisIndex], label, round(v.NominalValue, 2), v.Flags))
        else:
            values.append(("*", label, tuple(sorted((tags[r.AxisIndex], round(r.Value, 2)) for r in v.AxisValueRecord)), v.Flags))
    return tags, sorted(values)


check("fvar", "axes", axes(ours), axes(peer))
check("fvar", "named instances", named_instances(ours), named_instances(peer))
check("STAT", "STAT", stat(ours), stat(peer))

# --- naming, classes, style bits, line metrics ---
for nid in (1, 2, 4, 6, 11, 12, 13, 14, 16, 17):
    check("name", f"name {nid}", name(ours, nid), name(peer, nid))
for field in ("usWeightClass", "usWidthClass", "fsSelection", "sTypoAscender", "sTypoDescender", "sTypoLineGap",
              "usWinAscent", "usWinDescent"):
    check("OS/2", f"OS/2 {field}", getattr(ours["OS/2"], field), getattr(peer["OS/2"], field))
for field in ("ascent", "descent", "lineGap"):
    check("hhea", f"hhea {field}", getattr(ours["hhea"], field), getattr(peer["hhea"], field))

# --- glyphs and shaping at each location ---
# Both binaries name their glyphs by production names: a glyph is the peer's glyph of the same
# name, else the peer's glyph of the same character (the two names derived apart), and is
# reported under the peer's name.
def peer_names(ours, peer):
    ours_names, peer_names = set(ours.getGlyphOrder()), set(peer.getGlyphOrder())
    ours_cmap, peer_cmap = ours.getBestCmap() or {}, peer.getBestCmap() or {}
    out = {g: g for g in ours_names & peer_names}
    for cp, g in ours_cmap.items():
        other = peer_cmap.get(cp)
        if g not in out and other in peer_names - ours_names and other not in out.values():
            out[g] = other
    return out


as_peer = peer_names(ours, peer)
locations = [dict(c) for _, c in named_instances(peer)] or [{}]
common = [g for g in peer.getGlyphOrder() if g in set(as_peer.values())]
ours_of = {p: o for o, p in as_peer.items()}
check("glyphs", "glyph set", sorted(set(ours.getGlyphOrder()) - set(as_peer)),
      sorted(set(peer.getGlyphOrder()) - set(as_peer.values())))


def glyph_facts(font, location, own_name=lambda g: g):
    gs = font.getGlyphSet(location=location, normalized=False) if location else font.getGlyphSet()
    out = {}
    for g in common:
        glyph = gs[own_name(g)]
        bounds, area = BoundsPen(gs), AreaPen(gs)
        glyph.draw(bounds)
        glyph.draw(area)
        out[g] = (glyph.width, bounds.bounds, abs(area.value))
    return out


def shaped(path, location):
    argv = ["hb-shape", path, "--no-glyph-names", "--no-clusters", "--text=" + text]
    if location:
        argv.append("--variations=" + ",".join(f"{k}={v}" for k, v in location.items()))
    gids = subprocess.run(argv, capture_output=True, text=True).stdout.strip()
    return gids


# Each shaped glyph by name, its offset and advance after it ("a@0,0+500", "b+500"), so that two
# fonts that order their glyphs differently shape alike.
def by_name(font, line, peer_name=lambda g: g):
    order = font.getGlyphOrder()
    out = []
    for item in line.strip("[]").split("|"):
        digits = len(item) - len(item.lstrip("0123456789"))
        gid, rest = item[:digits], item[digits:]
        out.append((peer_name(order[int(gid)]) if gid and int(gid) < len(order) else gid) + rest)
    return out


for loc in locations:
    where = ",".join(f"{k}={v}" for k, v in loc.items()) or "default"
    a, b = glyph_facts(ours, loc, lambda g: ours_of[g]), glyph_facts(peer, loc)
    for g in common:
        (wa, ba, aa), (wb, bb, ab) = a[g], b[g]
        if round(wa) != round(wb):
            diffs["advance"].append(f"advance {g} @{where}: ours {wa} peer {wb}")
        if (ba is None) != (bb is None) or (ba and any(abs(x - y) > 1 for x, y in zip(ba, bb))):
            diffs["box"].append(f"box {g} @{where}: ours {ba} peer {bb}")
        if abs(aa - ab) > max(0.005 * ab, 1.0):
            diffs["area"].append(f"area {g} @{where}: ours {round(aa)} peer {round(ab)}")
    check("shaping", f"shaping @{where}", by_name(ours, shaped(ours_path, loc), lambda g: as_peer.get(g, g)),
          by_name(peer, shaped(peer_path, loc)))

for topic, lines in diffs.items():
    for line in lines:
        print(f"{topic}: {line}")
