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

Feature code may include files by paths relative to the package's folder (the folder that holds
the package); the joined text lives elsewhere, and the peer looks for them beside its own
intermediate sources. Each file included is copied beside the joined text, the statements
fontmake refuses written as it takes them, and the include names the copy by its full path.
fontmake 2.4's feature compiler refuses a class substituted by a sequence ("sub [a b] by [a b] c;",
"sub x @A' by y z;": a multiple substitution of each glyph of the class by the sequence, where a
class in the sequence gives the glyph at the same place): such rules are written glyph by glyph,
each in the rule's context.

An instance of the variable-settings type describes the variable font's export, not an instance,
but glyphsLib 6.0 reads it as one: a static instance under the name of a real instance beside it
(whose file it overwrites) and a named instance of the variable font. Such instances are left out.

A .glyphs file given instead of a package (the .glyphs file written from a package's font) is
prepared alike.

usage: join_glyphspackage.py PACKAGE|FILE OUTPUT
"""
import os
import re
import sys

import openstep_plist


CLASS_DEFINITION = re.compile(r"@([A-Za-z0-9_.\-]+)\s*=\s*\[([^\]]*)\]\s*;")
# A substitution statement: its input (with its context, if any), then its replacement.
SUBSTITUTION = re.compile(r"(?<![A-Za-z0-9_.\-])(sub|substitute)\s+([^;]*?)\s+by\s+([^;]+);")
ITEM = re.compile(r"\[[^\]]*\]'?|[^\s\[]+")


def class_members(item, classes):
    if item.startswith("["):
        return item.strip("[]").split()
    if item.startswith("@"):
        return classes.get(item[1:])
    return None


def sequences_glyph_by_glyph(code, classes):
    """The code with each class substituted by a sequence written as one rule per glyph of the
    class, in the same context."""
    def rule(match):
        verb, source, target = match.group(1), match.group(2), match.group(3)
        inputs, items = ITEM.findall(source), ITEM.findall(target)
        marked = [k for k, item in enumerate(inputs) if item.endswith("'")]
        if len(items) < 2 or len(marked) > 1 or (not marked and len(inputs) != 1):
            return match.group(0)
        at = marked[0] if marked else 0
        glyphs = class_members(inputs[at].rstrip("'"), classes)
        if glyphs is None:
            return match.group(0)
        out = []
        for k, glyph in enumerate(glyphs):
            sequence = []
            for item in items:
                members = class_members(item, classes)
                if members is None:
                    sequence.append(item)
                elif len(members) == len(glyphs):
                    sequence.append(members[k])
                else:
                    return match.group(0)  # not a rule the format defines: left for the peer to refuse
            context = inputs[:at] + [glyph + ("'" if marked else "")] + inputs[at + 1:]
            out.append(f"{verb} {' '.join(context)} by {' '.join(sequence)};")
        return " ".join(out)
    return SUBSTITUTION.sub(rule, code)


def prepared_code(code, base, out_dir, classes, copied):
    """Feature code with its includes copied into out_dir and refused rules rewritten."""
    def include(match):
        path = match.group(1).strip()
        source = path if os.path.isabs(path) else os.path.join(base, path)
        copy = os.path.join(out_dir, "included", os.path.normpath(path).lstrip(os.sep))
        if source not in copied and os.path.exists(source):
            copied.add(source)
            with open(source, encoding="utf-8") as f:
                text = f.read()
            classes.update({name: members.split() for name, members in CLASS_DEFINITION.findall(text)})
            text = prepared_code(text, os.path.dirname(source), out_dir, classes, copied)
            os.makedirs(os.path.dirname(copy), exist_ok=True)
            with open(copy, "w", encoding="utf-8") as f:
                f.write(text)
        return f"include({copy if os.path.exists(source) else source})"
    code = re.sub(r"include\s*\(\s*([^)]*?)\s*\)", include, code)
    return sequences_glyph_by_glyph(code, classes)


def prepare_features(info, base, out_dir):
    classes = {}
    for entry in info.get("classes", []):
        if not entry.get("automatic"):
            classes[str(entry.get("name"))] = str(entry.get("code", "")).split()
    copied = set()
    for key in ("featurePrefixes", "classes", "features"):
        for entry in info.get(key, []):
            if "code" in entry:
                classes.update({n: m.split() for n, m in CLASS_DEFINITION.findall(str(entry["code"]))})
    for key in ("featurePrefixes", "classes", "features"):
        for entry in info.get(key, []):
            if "code" in entry:
                entry["code"] = prepared_code(str(entry["code"]), base, out_dir, classes, copied)


def read_package(package):
    with open(os.path.join(package, "fontinfo.plist"), encoding="utf-8") as f:
        info = openstep_plist.load(f, use_numbers=True)
    glyphs = {}
    folder = os.path.join(package, "glyphs")
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            glyphs.setdefault(str((glyph := openstep_plist.load(f, use_numbers=True))["glyphname"]), glyph)
    order = []
    path = os.path.join(package, "order.plist")
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            order = [str(n) for n in openstep_plist.load(f)]
    listed = [glyphs.pop(n) for n in order if n in glyphs]
    info["glyphs"] = listed + list(glyphs.values())
    return info


def main():
    source, output = sys.argv[1], sys.argv[2]
    if os.path.isdir(source):
        info = read_package(source)
    else:
        with open(source, encoding="utf-8") as f:
            info = openstep_plist.load(f, use_numbers=True)
    for glyph in info.get("glyphs", []):
        for layer in glyph.get("layers", []):
            layer.pop("background", None)
            coordinates = layer.get("attr", {}).get("coordinates")
            if coordinates is not None and "associatedMasterId" in layer:
                layer["name"] = "{" + ", ".join(f"{c:g}" for c in coordinates) + "}"
    kerning_key = "kerningLTR" if info.get(".formatVersion") == 3 else "kerning"
    kerning = info.setdefault(kerning_key, {})
    if kerning:
        encoded = next((str(g["glyphname"]) for g in info["glyphs"] if "unicode" in g), None)
        for master in info.get("fontMaster", []):
            if encoded and not kerning.get(master["id"]):
                kerning[master["id"]] = {encoded: {encoded: 0}}
    out_dir = os.path.dirname(os.path.abspath(output))
    prepare_features(info, os.path.dirname(os.path.abspath(source.rstrip(os.sep))), out_dir)
    info["instances"] = [i for i in info.get("instances", []) if i.get("type") != "variable"]
    with open(output, "w", encoding="utf-8") as f:
        openstep_plist.dump(info, f, indent=0)


if __name__ == "__main__":
    main()
