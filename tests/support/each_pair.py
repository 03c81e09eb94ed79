#!/usr/bin/env python3
"""Runs a comparison script (parity_compare.py, shaping_compare.py) on several pairs of fonts in
one process: Python starts and imports fontTools once instead of once per pair, which was most of
the time a small static instance's comparison took.

usage: each_pair.py SCRIPT PAIRS [ARGUMENTS...]

PAIRS is a file of one pair a line, our font and the peer's separated by a tab, then any
arguments of that pair's own, each after a tab. The script runs as a program of its own would,
once per pair, with the arguments `OURS PEER ARGUMENTS... OWN-ARGUMENTS...`; its
standard output is written as it stands, followed by a line "\x1e" and the status it exited with
(0 when it ran to its end). Its error stream is this program's.
"""
import contextlib
import io
import runpy
import sys
import traceback


def run(script, ours, peer, arguments):
    out = io.StringIO()
    status = 0
    sys.argv = [script, ours, peer] + arguments
    with contextlib.redirect_stdout(out):
        try:
            runpy.run_path(script, run_name="__main__")
        except SystemExit as e:
            status = e.code if isinstance(e.code, int) else (0 if e.code is None else 1)
            if e.code is not None and not isinstance(e.code, int):
                print(e.code, file=sys.stderr)
        except Exception:
            traceback.print_exc()
            status = 1
    return out.getvalue(), status


def main():
    script, pairs, arguments = sys.argv[1], sys.argv[2], sys.argv[3:]
    sys.path.insert(0, script.rsplit("/", 1)[0])
    with open(pairs, encoding="utf-8") as f:
        todo = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    for ours, peer, *own in todo:
        text, status = run(script, ours, peer, arguments + own)
        sys.stdout.write(text)
        if text and not text.endswith("\n"):
            sys.stdout.write("\n")
        sys.stdout.write(f"\x1e {status}\n")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
