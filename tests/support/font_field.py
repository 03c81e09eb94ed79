# Prints one field of each font, one line per font, as fontTools reads it:
#   font_field.py FIELD FONT...
# FIELD: "head flags", "OS/2 yStrikeoutSize" (any attribute of head, hhea, OS/2 or post),
# "name 7" (the Windows English record), "name 10 3 1 1036" (a record by its platform, encoding
# and language), "gasp" (version and ranges), "axes" (the fvar axes' names and the STAT axes').
import sys

from fontTools.ttLib import TTFont


def field(font, what):
    words = what.split()
    if words[0] in ("head", "hhea", "OS/2", "post"):
        return getattr(font[words[0]], words[1]) if words[0] in font else None
    if words[0] == "name":
        ids = [int(w) for w in words[1:]]
        record = font["name"].getName(*ids) if len(ids) == 4 else font["name"].getName(ids[0], 3, 1, 0x409)
        return record.toUnicode() if record else None
    if words[0] == "gasp":
        return (font["gasp"].version, sorted(font["gasp"].gaspRange.items())) if "gasp" in font else None
    if words[0] == "axes":
        name = font["name"].getDebugName
        fvar = [name(a.axisNameID) for a in font["fvar"].axes] if "fvar" in font else None
        stat = [name(a.AxisNameID) for a in font["STAT"].table.DesignAxisRecord.Axis] if "STAT" in font else None
        return fvar, stat
    raise SystemExit(f"unknown field {what}")


for path in sys.argv[2:]:
    print(repr(field(TTFont(path), sys.argv[1])))
