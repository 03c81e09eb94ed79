# Feature code in a whole font build, checked against the peer compiler: the peer adds the
# feature code to our font built without it, and the tables must dump alike with ours built
# with it.
#
# Usage: fea_build_peer.py DIR. DIR holds per case NAME.fea, NAME.plain.ttf (our build without
# the code) and NAME.ours.ttf (with it). One report per case: "@@ NAME equal|differ|peer-refused",
# then the details, each line starting with "  ".
import difflib
import io
import os
import sys

from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
from fontTools.ttLib import TTFont

TABLES = ("name", "OS/2", "GDEF", "GSUB", "GPOS")


def dump(font, tag):
    out = io.StringIO()
    font.saveXML(out, tables=[tag], newlinestr="\n")
    return [l.rstrip() for l in out.getvalue().splitlines() if not l.strip().startswith("<ttFont")]


def main():
    folder = sys.argv[1]
    for name in sorted(f[:-4] for f in os.listdir(folder) if f.endswith(".fea")):
        path = os.path.join(folder, name)
        with open(path + ".fea", encoding="utf-8") as f:
            text = f.read()
        peer = TTFont(path + ".plain.ttf", recalcTimestamp=False)
        try:
            addOpenTypeFeaturesFromString(peer, text, filename=path + ".fea")
            blob = io.BytesIO()
            peer.save(blob)
            blob.seek(0)
            peer = TTFont(blob, recalcTimestamp=False)
        except Exception as e:
            print("@@ %s peer-refused" % name)
            print("  " + str(e).replace("\n", " "))
            continue
        ours = TTFont(path + ".ours.ttf", recalcTimestamp=False)
        details = []
        for tag in TABLES:
            a = dump(peer, tag) if tag in peer else ["<absent>"]
            b = dump(ours, tag) if tag in ours else ["<absent>"]
            if a != b:
                details.append("table %s differs (--- peer, +++ ours):" % tag)
                details.extend(list(difflib.unified_diff(a, b, lineterm="", n=2))[2:60])
        print("@@ %s %s" % (name, "differ" if details else "equal"))
        for d in details:
            print("  " + d)
    sys.stdout.flush()


main()
