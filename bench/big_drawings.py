#!/usr/bin/python3
"""Writes UFO sources with big but valid drawings, for timing the opening road and the first
frames of the window on them:

  identical   one glyph of 20,000 identical square contours
  contours    one glyph of 200,000 small square contours side by side
  nodes       one glyph with a single contour of 1,000,000 on-curve nodes
  glyphs      200,000 glyphs of one square each

    bench/big_drawings.py OUT_DIR [kind ...]      (every kind by default)
"""
import math
import os
import sys


def write_ufo(path, glyphs):
    """glyphs: a list of (name, glif outline text)."""
    os.makedirs(os.path.join(path, "glyphs"), exist_ok=True)
    with open(os.path.join(path, "metainfo.plist"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict>'
                '<key>creator</key><string>bench</string><key>formatVersion</key><integer>3</integer>'
                '</dict></plist>\n')
    with open(os.path.join(path, "fontinfo.plist"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict>'
                '<key>familyName</key><string>Big</string><key>unitsPerEm</key><integer>1000</integer>'
                '<key>capHeight</key><integer>700</integer><key>xHeight</key><integer>500</integer>'
                '<key>ascender</key><integer>800</integer><key>descender</key><integer>-200</integer>'
                '</dict></plist>\n')
    contents = []
    for i, (name, outline) in enumerate(glyphs):
        file_name = "g%d.glif" % i
        contents.append('<key>%s</key><string>%s</string>' % (name, file_name))
        with open(os.path.join(path, "glyphs", file_name), "w") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n<glyph name="%s" format="2">'
                    '<advance width="1000"/><outline>%s</outline></glyph>\n' % (name, outline))
    with open(os.path.join(path, "glyphs", "contents.plist"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict>%s</dict></plist>\n'
                % "".join(contents))
    with open(os.path.join(path, "layercontents.plist"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><array>'
                '<array><string>public.default</string><string>glyphs</string></array></array></plist>\n')


def square(x, y, size):
    return ('<contour><point x="%d" y="%d" type="line"/><point x="%d" y="%d" type="line"/>'
            '<point x="%d" y="%d" type="line"/><point x="%d" y="%d" type="line"/></contour>'
            % (x, y, x + size, y, x + size, y + size, x, y + size))


def main():
    out = sys.argv[1]
    kinds = sys.argv[2:] or ["identical", "contours", "nodes", "glyphs"]
    for kind in kinds:
        path = os.path.join(out, kind + ".ufo")
        if kind == "identical":
            write_ufo(path, [("A", square(100, 0, 500) * 20000)])
        elif kind == "contours":
            write_ufo(path, [("A", "".join(square((i % 400) * 2, (i // 400) * 2, 1) for i in range(200000)))])
        elif kind == "nodes":
            n = 1000000
            points = "".join('<point x="%.1f" y="%.1f" type="line"/>'
                             % (500 + 400 * math.cos(2 * math.pi * i / n), 350 + 400 * math.sin(2 * math.pi * i / n))
                             for i in range(n))
            write_ufo(path, [("A", "<contour>%s</contour>" % points)])
        elif kind == "glyphs":
            write_ufo(path, [("g%d" % i, square(100, 0, 500)) for i in range(200000)])
        else:
            sys.exit("unknown kind: " + kind)
        print(path)


if __name__ == "__main__":
    main()
