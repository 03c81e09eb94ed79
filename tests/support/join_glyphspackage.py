#!/usr/bin/env python3
"""Joins a .glyphspackage folder into the text of one .glyphs file, for peers that read only
files: fontinfo.plist with a `glyphs` list of the glyph files in the order order.plist gives
(the glyphs it leaves out follow in file-name order).

An intermediate layer is located by its coordinates, but glyphsLib makes one designspace source
per layer name: two names for one location ("{599}" and "{599.99}" both at 599.99) give two
sources at the same place, which fontTools refuses. Such layers are renamed after their
coordinates, so that the peer sees the intermediate sources the coordinates define.

fontmake 2.4 builds a variable font by merging the layout tables of its masters: a master with
no kerning has no kern feature and stops the merge. Each such master is given one pair of
zero (the first encoded glyph against itself), which shapes as no pair at all.

Background drawings take no part in a build, but glyphsLib decomposes their components and
refuses one that names a glyph the font lacks (the Italic package's iogonek uses i.original):
they are left out of the joined text.

usage: join_glyphspackage.py PACKAGE OUTPUT
"""
import os
import sys

import openstep_plist


def main():
    package, output = sys.argv[1], sys.argv[2]
    with open(os.path.join(package, "fontinfo.plist"), encoding="utf-8") as f:
        info = openstep_plist.load(f, use_numbers=True)
    glyphs = {}
    folder = os.path.join(package, "glyphs")
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            glyph = openstep_plist.load(f, use_numbers=True)
        for layer in glyph.get("layers", []):
            layer.pop("background", None)
            coordinates = layer.get("attr", {}).get("coordinates")
            if coordinates is not None and "associatedMasterId" in layer:
                layer["name"] = "{" + ", ".join(f"{c:g}" for c in coordinates) + "}"
        glyphs.setdefault(str(glyph["glyphname"]), glyph)
    order = []
    path = os.path.join(package, "order.plist")
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            order = [str(n) for n in openstep_plist.load(f)]
    listed = [glyphs.pop(n) for n in order if n in glyphs]
    info["glyphs"] = listed + list(glyphs.values())
    kerning_key = "kerningLTR" if info.get(".formatVersion") == 3 else "kerning"
    kerning = info.setdefault(kerning_key, {})
    if kerning:
        encoded = next((str(g["glyphname"]) for g in info["glyphs"] if "unicode" in g), None)
        for master in info.get("fontMaster", []):
            if encoded and not kerning.get(master["id"]):
                kerning[master["id"]] = {encoded: {encoded: 0}}
    with open(output, "w", encoding="utf-8") as f:
        openstep_plist.dump(info, f, indent=0)


if __name__ == "__main__":
    main()
