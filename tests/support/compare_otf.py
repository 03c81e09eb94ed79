# Compares two CFF-flavoured OpenType fonts as a user would see them: character map, advances and
# glyph boxes (within one unit, drawn through fontTools' glyph set). Prints one line per
# difference, nothing when the fonts agree.
import sys

from fontTools.pens.boundsPen import BoundsPen
from fontTools.ttLib import TTFont

ours, peer = TTFont(sys.argv[1]), TTFont(sys.argv[2])
diffs = []
if ours.sfntVersion != "OTTO" or peer.sfntVersion != "OTTO":
    diffs.append("not CFF-flavoured")
if ours.getBestCmap() != peer.getBestCmap():
    diffs.append("cmap differs")
gs_ours, gs_peer = ours.getGlyphSet(), peer.getGlyphSet()
for name in peer.getGlyphOrder():
    if name not in gs_ours:
        diffs.append(f"{name}: missing")
        continue
    if ours["hmtx"][name][0] != peer["hmtx"][name][0]:
        diffs.append(f"advance {name}: ours {ours['hmtx'][name][0]} peer {peer['hmtx'][name][0]}")
    boxes = []
    for gs in (gs_ours, gs_peer):
        pen = BoundsPen(gs)
        gs[name].draw(pen)
        boxes.append(pen.bounds or (0, 0, 0, 0))
    if any(abs(a - b) > 1 for a, b in zip(*boxes)):
        diffs.append(f"box {name}: ours {boxes[0]} peer {boxes[1]}")
print("\n".join(diffs[:40]), end="")
