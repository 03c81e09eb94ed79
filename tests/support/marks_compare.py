# Shapes every composite of a font followed by each combining mark, in our font and in a peer's
# build of the same source, at the default and at each end of every axis, and prints one line
# per text that shapes differently ("marks: TEXT @where: ours … peer …"), then a last line with
# the mark-to-base bases of each font ("bases: ours N peer M"). The composites are the peer's
# glyphs drawn with components that a character reaches; the marks are the characters of
# general category Mn that both fonts map.
#
#   marks_compare.py OURS PEER
import subprocess
import sys
import tempfile
import unicodedata

from fontTools.ttLib import TTFont

from gpos_lookups import gpos_subtables

ours_path, peer_path = sys.argv[1], sys.argv[2]
ours, peer = TTFont(ours_path), TTFont(peer_path)


def bases(font):
    out = set()
    for kind, st in gpos_subtables(font):
        if kind == 4:
            out |= set(st.BaseCoverage.glyphs)
    return out


peer_cmap, ours_cmap = peer.getBestCmap(), ours.getBestCmap()
glyf = peer["glyf"] if "glyf" in peer else None
composites = sorted(cp for cp, name in peer_cmap.items()
                    if glyf is not None and glyf[name].isComposite() and cp in ours_cmap)
marks = sorted(cp for cp in peer_cmap if cp in ours_cmap and unicodedata.category(chr(cp)) == "Mn")
texts = [chr(c) + chr(m) for c in composites for m in marks]

locations = [{}]
if "fvar" in peer:
    for a in peer["fvar"].axes:
        for v in (a.minValue, a.maxValue):
            if v != a.defaultValue:
                locations.append({a.axisTag: v})


# Both binaries name their glyphs by production names: one of ours whose name the peer lacks is
# the peer's glyph of the same character, and is shown under the peer's name.
def peer_names(ours, peer):
    ours_names, peer_names = set(ours.getGlyphOrder()), set(peer.getGlyphOrder())
    out = {}
    for cp, g in (ours.getBestCmap() or {}).items():
        other = (peer.getBestCmap() or {}).get(cp)
        if g not in peer_names and other in peer_names - ours_names and other not in out.values():
            out[g] = other
    return out


as_peer = peer_names(ours, peer)


def renamed(line):
    items = []
    for item in line.strip("[]").split("|"):
        cut = min((i for i in (item.find("@"), item.find("+")) if i >= 0), default=len(item))
        items.append(as_peer.get(item[:cut], item[:cut]) + item[cut:])
    return "[" + "|".join(items) + "]"


def shaped(path, location, text_file):
    argv = ["hb-shape", path, "--text-file=" + text_file, "--no-clusters"]
    if location:
        argv.append("--variations=" + ",".join(f"{k}={v}" for k, v in location.items()))
    return subprocess.run(argv, capture_output=True, text=True, env={"LANG": "C.UTF-8"}).stdout.splitlines()


with tempfile.NamedTemporaryFile("w", suffix=".txt", encoding="utf-8") as f:
    f.write("".join(t + "\n" for t in texts))
    f.flush()
    for loc in locations:
        where = ",".join(f"{k}={v}" for k, v in loc.items()) or "default"
        a, b = [renamed(x) for x in shaped(ours_path, loc, f.name)], shaped(peer_path, loc, f.name)
        for text, x, y in zip(texts, a, b):
            if x != y:
                print(f"marks: {' '.join(f'U+{ord(c):04X}' for c in text)} @{where}: ours {x} peer {y}")
        if len(a) != len(texts) or len(b) != len(texts):
            print(f"marks: @{where}: shaped {len(a)} and {len(b)} of {len(texts)} texts")
print(f"bases: ours {len(bases(ours))} peer {len(bases(peer))}")
