# Prints GDEF's class of every glyph of a font, one "NAME CLASS" line each in glyph order
# (base, ligature, mark, component, or none), then one "markClass NAME" line per glyph that
# a mark lookup of GPOS attaches as a mark.
#
#   glyph_classes.py FONT
import sys

from fontTools.ttLib import TTFont

from gpos_lookups import gpos_subtables

font = TTFont(sys.argv[1])
names = {1: "base", 2: "ligature", 3: "mark", 4: "component"}
gdef = font["GDEF"].table if "GDEF" in font else None
classes = gdef.GlyphClassDef.classDefs if gdef is not None and gdef.GlyphClassDef else {}
for g in font.getGlyphOrder():
    print(g, names.get(classes.get(g, 0), "none"))
marks = set()
for kind, st in gpos_subtables(font):
    if kind in (4, 5):
        marks |= set(st.MarkCoverage.glyphs)
    elif kind == 6:
        marks |= set(st.Mark1Coverage.glyphs)
for g in sorted(marks):
    print("markClass", g)
