#!/usr/bin/python3
"""Runs fontmake, its own code unchanged, with Python's garbage-collection thresholds raised and
its slowest pieces and its libraries' replaced by stand-ins that compute the same
(fontmake_speedups.py).

fontmake builds large graphs of objects that live until the font is written, and Python's
collector walks them again and again: on Signika's ten static instances it took a fifth of the
build's time. Raised thresholds change when memory is freed, never what is built: the fonts are
byte for byte the same (with SOURCE_DATE_EPOCH fixed).

usage: fontmake_run.py FONTMAKE-ARGUMENTS...
       fontmake_run.py --each FONTMAKE-ARGUMENTS... [--then FONTMAKE-ARGUMENTS...]...

With --each, the builds joined by --then run one after the other in this one process: Python's and
fontmake's start-up, most of a small source's build, are paid once for all of them. Each is
fontmake's main() on its own arguments, with a new FontProject, as a separate run would make it;
one line per build, "ok" or "failed", is printed after it, the failures' messages going to the
error stream. The status is 1 when a build failed.
"""
import gc
import sys
import traceback

import fontmake_speedups


def raise_thresholds():
    # A young collection every 200,000 allocations instead of 700; the old generation almost never.
    gc.set_threshold(200_000, 50, 1000)


def prepare():
    """Sets the thresholds and installs the stand-ins, before fontmake is imported."""
    raise_thresholds()
    fontmake_speedups.install()


def split_runs(argv):
    runs = [[]]
    for arg in argv:
        if arg == "--then":
            runs.append([])
        else:
            runs[-1].append(arg)
    return runs


def run_each(runs, main):
    failed = False
    for run in runs:
        try:
            status = main(run)
        except SystemExit as e:
            status = e.code
        except Exception:
            traceback.print_exc()
            status = 1
        if status not in (None, 0):
            if isinstance(status, str):
                print(status, file=sys.stderr)
            failed = True
        print("ok" if status in (None, 0) else "failed", flush=True)
    return 1 if failed else 0

if __name__ == "__main__":
    prepare()
    from fontmake.__main__ import main

    sys.argv[0] = "fontmake"
    if sys.argv[1:2] == ["--each"]:
        sys.exit(run_each(split_runs(sys.argv[2:]), main))
    sys.exit(main())
