#!/usr/bin/python3
"""Runs fontmake on several argument lists in one process, its code unchanged.

Python's and fontmake's start-up take most of a small source's build; paid once here for all
the builds instead of once each. Each build is fontmake's main() on its own arguments, with a
new FontProject, as a separate run would make it. Prints one line per build, "ok" or "failed";
the failures' messages go to standard error. The collector's thresholds are raised as in
fontmake_run.py.

usage: fontmake_runs.py FONTMAKE-ARGUMENTS... [--then FONTMAKE-ARGUMENTS...]...
"""
import sys
import traceback

from fontmake_run import raise_thresholds


def split_runs(argv):
    runs = [[]]
    for arg in argv:
        if arg == "--then":
            runs.append([])
        else:
            runs[-1].append(arg)
    return runs


if __name__ == "__main__":
    raise_thresholds()
    from fontmake.__main__ import main

    sys.argv[0] = "fontmake"
    failed = False
    for run in split_runs(sys.argv[1:]):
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
    sys.exit(1 if failed else 0)
