# Prints what glyphsLib reads from a .glyphs file, for the import tests to compare:
# counts first, then the outlines of every step-th glyph's master layers.
import sys

import glyphsLib

path, step = sys.argv[1], int(sys.argv[2])
font = glyphsLib.GSFont(path)
masters = list(font.masters)
ids = [m.id for m in masters]

def axis_values(m):
    return list(getattr(m, "axes", []) or [])

varying = 0
for a in range(len(font.axes)):
    vals = [axis_values(m)[a] for m in masters if a < len(axis_values(m))]
    if len(masters) >= 2 and vals and max(vals) > min(vals):
        varying += 1

def counted(i):
    active = getattr(i, "active", True) and getattr(i, "exports", True)
    kind = str(getattr(i, "type", "") or "").lower()
    return bool(active) and "variable" not in kind

kerning = getattr(font, "kerningLTR", None) or font.kerning
pairs = 0
for mid in ids:
    for second in (kerning.get(mid) or {}).values():
        pairs += len(second)

anchors = 0
for g in font.glyphs:
    for l in g.layers:
        if l.layerId in ids and l.associatedMasterId in (None, "", l.layerId):
            anchors += len(l.anchors)

print("glyphs", len(font.glyphs))
print("masters", len(masters))
print("instances", sum(1 for i in font.instances if counted(i)))
print("axes", varying)
print("kerning", pairs)
print("anchors", anchors)
kinds = {"line": "l", "curve": "c", "offcurve": "o", "qcurve": "q"}
for n, g in enumerate(font.glyphs):
    if n % step:
        continue
    for l in g.layers:
        if l.layerId not in ids:
            continue
        for p in l.paths:
            nodes = [(nd.position.x, nd.position.y, kinds.get(nd.type, "?")) for nd in p.nodes]
            if any(t == "q" for _, _, t in nodes):
                continue
            if p.closed:
                k = next((i for i, t in enumerate(nodes) if t[2] != "o"), 0)
                nodes = nodes[k:] + nodes[:k]
            print("path", g.name, "m%02d" % (ids.index(l.layerId) + 1), int(bool(p.closed)),
                  " ".join("%r %r %s" % t for t in nodes))
