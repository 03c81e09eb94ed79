# What glyphsLib reads of a .glyphs file that a build needs from its masters, feature code and
# instances, one fact a line, so that a file and the file written from it compare line by line.
# Usage: glyphs_dump.py FILE.glyphs
#   master ID NAME                         the masters in the file's order
#   origin ID                              the Variable Font Origin parameter
#   class|prefix|feature (NAME, CODE, AUTOMATIC, DISABLED, NOTES, LABELS)
#   instance NAME BOLD ITALIC LINK PROPERTIES
#   component GLYPH MASTER BASE TRANSFORM  the components of the master layers
#   features TEXT                          the feature code glyphsLib writes for the first master
import sys

import glyphsLib

font = glyphsLib.GSFont(sys.argv[1])
for m in font.masters:
    print("master", m.id, m.name)
print("origin", font.customParameters["Variable Font Origin"])
for c in font.classes:
    print("class", repr((c.name, c.code, bool(c.automatic), bool(c.disabled), c.notes or "")))
for p in font.featurePrefixes:
    print("prefix", repr((p.name, p.code, bool(p.automatic), bool(p.disabled), p.notes or "")))
for f in font.features:
    labels = [(l["language"], l["value"]) for l in (getattr(f, "labels", None) or [])]
    print("feature", repr((f.name, f.code, bool(f.automatic), bool(f.disabled), f.notes or "", labels)))
for i in font.instances:
    properties = sorted((p.key, p.value or p.defaultValue) for p in i.properties)
    print("instance", i.name, bool(i.isBold), bool(i.isItalic), i.linkStyle or "", properties)
for g in font.glyphs:
    for layer in g.layers:
        for c in layer.components:
            print("component", g.name, layer.layerId, c.name, " ".join(repr(round(v, 6) + 0.0) for v in c.transform))
designspace = glyphsLib.to_designspace(font, minimal=True)
print("features", repr(designspace.sources[0].font.features.text))
