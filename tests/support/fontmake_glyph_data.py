#!/usr/bin/env python3
"""Runs fontmake on a .glyphs source with a family's own glyph data (a GlyphData.xml kept beside
its sources), which fontmake 2.4 does not read on its own: glyphsLib's conversion to a
designspace takes the data as its `glyph_data` argument, and fontmake's call leaves it out.
It runs as fontmake_run.py runs fontmake (its collector's thresholds, the stand-ins).

usage: fontmake_glyph_data.py GLYPHDATA.xml FONTMAKE-ARGUMENTS...
"""
import functools
import sys

from fontmake_run import prepare

prepare()

import glyphsLib
from fontmake.__main__ import main as fontmake_main


def run():
    glyph_data, arguments = sys.argv[1], sys.argv[2:]
    glyphsLib.to_designspace = functools.partial(glyphsLib.to_designspace, glyph_data=[glyph_data])
    return fontmake_main(arguments)


if __name__ == "__main__":
    sys.exit(run())
