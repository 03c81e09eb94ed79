# Prints what the peer readers find in a font source or binary, one fact a line, for the
# `--inspect` test to compare: "glyphs N", "upm N", then per master in file order
# "master ASC CAP X DESC PAIRS" (numbers as Python's shortest form, whole values without ".0").
import sys


def num(v):
    v = float(v)
    return str(int(v)) if v.is_integer() else repr(v)


def glyphs_file(path):
    import glyphsLib

    font = glyphsLib.GSFont(path)
    print("glyphs", len(font.glyphs))
    print("upm", font.upm)
    kerning = getattr(font, "kerningLTR", None) or font.kerning
    for m in font.masters:
        pairs = sum(len(second) for second in (kerning.get(m.id) or {}).values())
        print("master", num(m.ascender), num(m.capHeight), num(m.xHeight), num(m.descender), pairs)


def designspace_file(path):
    import ufoLib2
    from fontTools.designspaceLib import DesignSpaceDocument

    doc = DesignSpaceDocument.fromfile(path)
    names = None
    for i, source in enumerate(doc.sources):
        if source.layerName:
            continue
        ufo = ufoLib2.Font.open(source.path)
        if names is None:
            names = set(ufo.keys())
            print("upm", num(ufo.info.unitsPerEm))
        else:
            names |= set(ufo.keys())
        info = ufo.info
        print("master", num(info.ascender), num(info.capHeight), num(info.xHeight), num(info.descender),
              len(ufo.kerning))
    print("glyphs", len(names))


def binary_file(path):
    from fontTools.ttLib import TTFont

    font = TTFont(path)
    print("glyphs", len(font.getGlyphOrder()))
    print("upm", font["head"].unitsPerEm)
    os2 = font["OS/2"]
    if os2.fsSelection & (1 << 7):
        asc, desc = os2.sTypoAscender, os2.sTypoDescender
    else:
        asc, desc = font["hhea"].ascent, font["hhea"].descent
    print("master", num(asc), num(os2.sCapHeight), num(os2.sxHeight), num(desc), "-")


path = sys.argv[1]
if path.endswith(".glyphs"):
    glyphs_file(path)
elif path.endswith(".designspace"):
    designspace_file(path)
else:
    binary_file(path)
