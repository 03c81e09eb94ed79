#!/usr/bin/python3
"""Runs fontmake, its own code unchanged, with Python's garbage-collection thresholds raised.

fontmake builds large graphs of objects that live until the font is written, and Python's
collector walks them again and again: on Signika's ten static instances it took a fifth of the
build's time. Raised thresholds change when memory is freed, never what is built: the fonts are
byte for byte the same (with SOURCE_DATE_EPOCH fixed).

usage: fontmake_run.py FONTMAKE-ARGUMENTS...
"""
import gc
import sys


def raise_thresholds():
    # A young collection every 200,000 allocations instead of 700; the old generation almost never.
    gc.set_threshold(200_000, 50, 1000)


if __name__ == "__main__":
    raise_thresholds()
    from fontmake.__main__ import main

    sys.argv[0] = "fontmake"
    sys.exit(main())
