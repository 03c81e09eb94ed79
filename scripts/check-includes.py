#!/usr/bin/env python3
"""Checks every quoted #include of the sources against the module graph of README.md.

The table between the module-graph markers of README.md is the one list of modules: each row
gives a module's level, its name (core/<name>, app/<name>, or app/ui/<name> for each folder of the
interface's views and widgets) and the modules of the same library it may use. A module may include its own headers and those of every module it reaches through
its "may use" entries; an application module may also include every core module. Core sources,
tests/core and fuzz may not include the application. A row may only name modules of a lower
level, which keeps the graph free of cycles.

Usage: check-includes.py [--root DIR]     (DIR defaults to the repository holding this script)
Exit status 0 when the graph holds, 1 with one line per fault on standard error otherwise.
"""

import argparse
import os
import re
import sys

BEGIN = "<!-- module-graph:begin -->"
END = "<!-- module-graph:end -->"
INCLUDE = re.compile(r'^\s*#\s*include\s*"((core|app)/([A-Za-z0-9_]+)/(?:([A-Za-z0-9_]+)/)?[^"]+)"')
MODULE_NAME = re.compile(r"(core|app)/[A-Za-z0-9_]+|app/ui/[A-Za-z0-9_]+")
# The interface's folders are modules of their own, so that its views cannot use each other
# in a circle; every other folder of the application is one module with its subfolders.
SPLIT_FOLDERS = ("app/ui",)
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c", ".inc")


class GraphError(Exception):
    pass


def read_table(readme_path):
    """Returns {module: (level, [used modules])} from the README table, in row order."""
    with open(readme_path, encoding="utf-8") as f:
        text = f.read()
    if BEGIN not in text or END not in text:
        raise GraphError(f"{readme_path}: no module table between {BEGIN} and {END}")
    body = text.split(BEGIN, 1)[1].split(END, 1)[0]
    modules = {}
    faults = []
    for number, line in enumerate(body.splitlines(), 1):
        line = line.strip()
        if not line.startswith("|"):
            continue
        cells = [c.strip() for c in line.strip("|").split("|")]
        if len(cells) != 3 or cells[0] in ("level", "") or set(cells[0]) <= set("-: "):
            continue
        level_text, name, uses_text = cells
        if not level_text.isdigit() or not MODULE_NAME.fullmatch(name):
            faults.append(f"README.md module table: row `{line}` is not `| level | core/name | uses |`")
            continue
        part = name.split("/")[0]
        uses = [f"{part}/{u.strip()}" for u in uses_text.split(",") if u.strip()]
        if name in modules:
            faults.append(f"README.md module table: {name} is listed twice")
        modules[name] = (int(level_text), uses)
    for name, (level, uses) in modules.items():
        for used in uses:
            if used not in modules:
                faults.append(f"README.md module table: {name} uses {used}, which has no row")
            elif modules[used][0] >= level:
                faults.append(
                    f"README.md module table: {name} (level {level}) uses {used} (level {modules[used][0]}); "
                    "a module may only use modules of a lower level")
    if faults:
        raise GraphError("\n".join(faults))
    return modules


def reachable(modules):
    """Each module with every module it may include (itself, and what its uses reach)."""
    allowed = {}

    def walk(name):
        if name not in allowed:
            seen = {name}
            for used in modules[name][1]:
                seen |= walk(used)
            allowed[name] = seen
        return allowed[name]

    for name in modules:
        walk(name)
    core = {m for m in modules if m.startswith("core/")}
    for name in modules:
        if name.startswith("app/"):
            allowed[name] = allowed[name] | core
    return allowed


def owner(rel_path):
    """The module a file belongs to, or the kind of file ('top', 'core-only') that is checked."""
    parts = rel_path.split("/")
    if parts[0] == "src" and len(parts) >= 4 and parts[1] in ("core", "app"):
        module = f"{parts[1]}/{parts[2]}"
        if module in SPLIT_FOLDERS and len(parts) >= 5:
            module += f"/{parts[3]}"
        return module
    if parts[0] == "src":
        return "top"  # the program entry may use everything
    return "core-only"  # tests/core and fuzz link the core library alone


def source_files(root):
    for top in ("src", os.path.join("tests", "core"), "fuzz"):
        base = os.path.join(root, top)
        for folder, dirs, files in os.walk(base):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def check(root):
    """Returns the list of faults of the tree at `root` (empty when the graph holds)."""
    try:
        modules = read_table(os.path.join(root, "README.md"))
    except GraphError as e:
        return str(e).splitlines()
    allowed = reachable(modules)
    faults = []
    unlisted = set()
    for rel in source_files(root):
        source = owner(rel)
        if source.startswith(("core/", "app/")) and source not in modules:
            unlisted.add(source)
            continue
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = f"{m.group(2)}/{m.group(3)}"
                if target in SPLIT_FOLDERS and m.group(4):
                    target += f"/{m.group(4)}"
                if target not in modules:
                    unlisted.add(target)
                    continue
                if source == "top":
                    continue
                if source == "core-only":
                    if target.startswith("app/"):
                        faults.append(f"{rel}:{number}: includes {m.group(1)}, but only the core library may be used here")
                    continue
                if source.startswith("core/") and target.startswith("app/"):
                    faults.append(f"{rel}:{number}: {source} includes {m.group(1)}, but only the core library may be used here")
                    continue
                if target not in allowed[source]:
                    faults.append(
                        f"{rel}:{number}: {source} (level {modules[source][0]}) may not include {m.group(1)}: "
                        f"{target} (level {modules[target][0]}) is not among the modules it may use")
    for name in sorted(unlisted):
        faults.append(
            f"{name} is not in the module table of README.md: add a row `| level | {name} | modules it uses |`")
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    args = parser.parse_args()
    faults = check(args.root)
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"module graph: {len(faults)} fault(s)", file=sys.stderr)
        return 1
    print("module graph: every include keeps to README.md's module table")
    return 0


if __name__ == "__main__":
    sys.exit(main())
