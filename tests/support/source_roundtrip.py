# What a design source holds, as glyphsLib or ufoLib2 read it, in one form for .glyphs files,
# designspaces and single UFOs, so that a source and the sources exported from it compare line
# by line. Usage:
#   source_roundtrip.py SOURCE MASTER_IDS
#   source_roundtrip.py --converted-anchors SOURCE.glyphs MASTER_IDS
# SOURCE is a .glyphs file, a .designspace or a .ufo; MASTER_IDS the ids of the masters in the
# order the editor holds them ("m02,m01,m03"): "m" and the master's position in the file (for
# a designspace, its position among all source elements). Every master is printed under its
# position in that list, so that a file and its export, whose masters come in that order,
# print the same lines. With --converted-anchors, only the anchor lines of a .glyphs file, as
# glyphsLib's conversion to UFOs writes them (a composite's with those of its components unless
# the file turns "Propagate Anchors" off).
#
# Lines:
#   info KEY VALUE             font information the editor keeps
#   master I KEY VALUE         vertical metrics of master I
#   kern I FIRST SECOND VALUE  the kerning of master I, flattened, group names as public.kern1./2.
#   group NAME MEMBERS         kerning groups with their members in order
#   anchor I GLYPH NAME X Y    anchors of the master layers
#   component I GLYPH BASE T   components of the master layers with their transforms
#   features HEX               the feature code, its UTF-8 bytes in hexadecimal
#   left KIND COUNT            what the editor does not keep, counted as its import counts it
#   dropped KIND COUNT         kerning pairs no export can write (a side names no group, or no glyph)
import os
import sys


def num(v):
    v = round(float(v), 3)
    return repr(0.0 if v == 0 else v)


out = []


def say(*words):
    out.append(" ".join(str(w) for w in words))


def kern_name(name):
    if name.startswith("@MMK_L_"):
        return "public.kern1." + name[7:]
    if name.startswith("@MMK_R_"):
        return "public.kern2." + name[7:]
    return name


def kerning(i, pairs, groups, glyphs):
    """Pairs (first, second, value) of master I: those an export can write are printed, the
    others counted."""
    dropped = {"undefined group": 0, "missing glyph": 0}
    for first, second, value in pairs:
        ok = True
        for side in (first, second):
            if side.startswith("public.kern"):
                if side not in groups:
                    dropped["undefined group"] += 1
                    ok = False
                    break
                if not any(m in glyphs for m in groups[side]):
                    dropped["missing glyph"] += 1
                    ok = False
                    break
            elif side not in glyphs:
                dropped["missing glyph"] += 1
                ok = False
                break
        if ok:
            say("kern", i, first, second, num(value))
    return dropped


# ---- .glyphs ----

def glyphs_source(path, ids):
    import glyphsLib

    font = glyphsLib.GSFont(path)
    v3 = int(getattr(font, "format_version", 2) or 2) == 3
    masters = list(font.masters)
    order = [masters[int(i[1:]) - 1] for i in ids]
    say("info family", repr(font.familyName if font.familyName is not None else os.path.splitext(os.path.basename(path))[0]))
    say("info copyright", repr(font.copyright or ""))
    say("info designer", repr(font.designer or ""))
    say("info upm", int(font.upm))
    say("info versionMajor", max(0, min(65535, int(font.versionMajor or 0))))
    say("info versionMinor", max(0, min(65535, int(font.versionMinor or 0))))
    for i, m in enumerate(order):
        for key in ("ascender", "descender", "xHeight", "capHeight", "italicAngle"):
            say("master", i, key, num(getattr(m, key) or 0))
    glyph_names = [g.name for g in font.glyphs]
    present = set(glyph_names)
    groups = {}
    for g in font.glyphs:
        if g.rightKerningGroup:
            groups.setdefault("public.kern1." + g.rightKerningGroup, []).append(g.name)
        if g.leftKerningGroup:
            groups.setdefault("public.kern2." + g.leftKerningGroup, []).append(g.name)
    for name in sorted(groups):
        say("group", name, " ".join(sorted(groups[name])))
    table = getattr(font, "kerningLTR", None) if v3 else font.kerning
    dropped = {"undefined group": 0, "missing glyph": 0}
    for i, m in enumerate(order):
        pairs = []
        for first, seconds in sorted((table or {}).get(m.id, {}).items()):
            for second, value in sorted(seconds.items()):
                pairs.append((kern_name(first), kern_name(second), value))
        for k, n in kerning(i, sorted(pairs), groups, present).items():
            dropped[k] += n
    for k, n in dropped.items():
        say("dropped", repr(k), n)
    master_ids = [m.id for m in order]
    left = dict.fromkeys(["background layers", "hints", "guides", "metrics keys", "colours", "notes"], 0)
    for g in font.glyphs:
        left["metrics keys"] += sum(1 for k in (g.leftMetricsKey, g.rightMetricsKey, g.widthMetricsKey) if k)
        left["colours"] += 0 if g.color is None else 1
        left["notes"] += 1 if g.note else 0
        for layer in g.layers:
            if layer.layerId in master_ids and layer.associatedMasterId in (None, "", layer.layerId):
                i = master_ids.index(layer.layerId)
                for a in layer.anchors:
                    say("anchor", i, g.name, a.name, num(a.position.x), num(a.position.y))
                for c in layer.components:
                    say("component", i, g.name, c.name, " ".join(num(v) for v in c.transform))
            background = layer._background
            if background is not None and (list(background.paths) or list(background.components) or list(background.anchors)):
                left["background layers"] += 1
            left["hints"] += len(layer.hints)
            left["guides"] += len(layer.guides)
            left["notes"] += len(layer.annotations)
            left["metrics keys"] += sum(1 for k in (layer.leftMetricsKey, layer.rightMetricsKey, layer.widthMetricsKey) if k)
            left["colours"] += 0 if getattr(layer, "color", None) is None else 1
    for m in masters:
        left["guides"] += len(m.guides)
    for k, n in left.items():
        say("left", repr(k), n)
    # The feature code as the editor joins the snippets.
    texts = []
    for c in font.classes:
        if c.disabled:
            continue
        name = c.name if c.name.startswith("@") else "@" + c.name
        text = name + " = [ " + (c.code or "") + "\n];"
        texts.append("# automatic\n" + text if c.automatic else text)
    for p in font.featurePrefixes:
        if p.disabled:
            continue
        texts.append("# Prefix: " + (p.name or "") + "\n" + ("# automatic\n" if p.automatic else "") + (p.code or ""))
    for f in font.features:
        if f.disabled:
            continue
        labels = ""
        if getattr(f, "labels", None):
            labels = "featureNames {\n" + "".join('  name "%s";\n' % l["value"].replace('"', '\\"') for l in f.labels) + "};\n"
        texts.append("feature " + f.name + " {\n" + labels + ("# automatic\n" if f.automatic else "") + (f.code or "") +
                     "\n} " + f.name + ";")
    say("features", "\n".join(texts).encode("utf-8").hex())


# ---- UFO and designspace ----

INFO = ["familyName", "copyright", "openTypeNameDesigner", "openTypeNameDesignerURL", "openTypeNameManufacturer",
        "openTypeNameManufacturerURL", "openTypeNameLicense", "openTypeNameLicenseURL", "openTypeNameDescription",
        "versionMajor", "versionMinor", "unitsPerEm", "trademark", "openTypeNameSampleText", "openTypeNameVersion",
        "openTypeHeadCreated"]
# The font information the editor reads, and what the OS/2 and post tables take from a source.
READ = set(INFO) | {"styleName", "ascender", "descender", "xHeight", "capHeight", "italicAngle", "openTypeOS2VendorID",
                    "openTypeHheaAscender", "openTypeHheaDescender", "openTypeHheaLineGap", "openTypeOS2TypoAscender",
                    "openTypeOS2TypoDescender", "openTypeOS2TypoLineGap", "openTypeOS2WinAscent",
                    "openTypeOS2WinDescent", "openTypeOS2Type", "openTypeOS2Panose", "openTypeOS2Selection",
                    "postscriptUnderlinePosition", "postscriptUnderlineThickness", "postscriptIsFixedPitch",
                    "openTypeNameRecords", "openTypeHeadFlags", "openTypeHeadLowestRecPPEM", "openTypeOS2UnicodeRanges",
                    "openTypeOS2CodePageRanges", "openTypeGaspRangeRecords", "openTypeOS2StrikeoutSize",
                    "openTypeOS2StrikeoutPosition", "openTypeOS2SubscriptXSize", "openTypeOS2SubscriptYSize",
                    "openTypeOS2SubscriptXOffset", "openTypeOS2SubscriptYOffset", "openTypeOS2SuperscriptXSize",
                    "openTypeOS2SuperscriptYSize", "openTypeOS2SuperscriptXOffset", "openTypeOS2SuperscriptYOffset",
                    "openTypeHheaCaretSlopeRise", "openTypeHheaCaretSlopeRun", "openTypeHheaCaretOffset",
                    # made again from the font by the export
                    "openTypeOS2WeightClass", "styleMapFamilyName", "styleMapStyleName", "postscriptFontName"}
ZONES = ("postscriptBlueValues", "postscriptOtherBlues", "postscriptFamilyBlues", "postscriptFamilyOtherBlues")
STEMS = ("postscriptStemSnapH", "postscriptStemSnapV")
GLYPH_LIB = {"com.schriftgestaltung.Glyphs.ComponentInfo", "com.marblecove.quillery.lsbKey",
             "com.marblecove.quillery.rsbKey", "com.marblecove.quillery.widthKey",
             "com.schriftgestaltung.Glyphs.glyph.leftMetricsKey", "com.schriftgestaltung.Glyphs.glyph.rightMetricsKey",
             "com.schriftgestaltung.Glyphs.glyph.widthMetricsKey", "com.schriftgestaltung.Glyphs.category",
             "com.schriftgestaltung.Glyphs.subCategory"}
# The font lib keys the reader takes: the glyph order, the glyphs kept out of the binary, the
# production names and the flag that turns them off, the glyphs' layout classes, the feature
# writers (the export writes each one's class and mode alone, which the reader keeps whole) and
# the variable font's names.
FONT_LIB = {"public.glyphOrder", "public.skipExportGlyphs", "public.postscriptNames",
            "com.github.googlei18n.ufo2ft.useProductionNames", "public.openTypeCategories",
            "com.github.googlei18n.ufo2ft.featureWriters", "com.marblecove.quillery.variableNames"}


def ufo_source(path, ids):
    import ufoLib2

    if path.endswith(".ufo"):
        ufos, layers_read = [ufoLib2.Font.open(path, lazy=True)], [set()]
    else:
        from fontTools.designspaceLib import DesignSpaceDocument

        doc = DesignSpaceDocument.fromfile(path)
        base = os.path.dirname(path)
        sources = [doc.sources[int(i[1:]) - 1] for i in ids]
        ufos = [ufoLib2.Font.open(os.path.join(base, s.filename), lazy=True) for s in sources]
        layers_read = [{o.layerName for o in doc.sources if o.layerName and o.filename == s.filename} for s in sources]
    first = ufos[0]
    common = {"familyName": "family", "copyright": "copyright", "openTypeNameDesigner": "designer", "unitsPerEm": "upm",
              "versionMajor": "versionMajor", "versionMinor": "versionMinor"}
    for key in INFO:
        v = getattr(first.info, key)
        if key in ("unitsPerEm", "versionMajor", "versionMinor"):
            v = int(v if v is not None else {"unitsPerEm": 1000, "versionMajor": 1, "versionMinor": 0}[key])
            if key != "unitsPerEm":
                v = max(0, v) & 0xFFFF
        elif v is None:
            v = "Sans titre" if key == "familyName" else ""
        if key in common:
            say("info", common[key], v if isinstance(v, int) else repr(v))
        else:
            say("infox", key, repr(v))
    for i, u in enumerate(ufos):
        for key in ("ascender", "descender", "xHeight", "capHeight", "italicAngle"):
            say("master", i, key, num(getattr(u.info, key) or 0))
    # Groups: the first source's, then those later sources add.
    groups = {}
    for u in ufos:
        for name, members in u.groups.items():
            groups.setdefault(name, list(members))
    for name in sorted(groups):
        if name.startswith("public.kern"):
            say("group", name, " ".join(sorted(groups[name])))
    glyphs = set()
    for u in ufos:
        glyphs |= set(u.keys())
    dropped = {"undefined group": 0, "missing glyph": 0}
    for i, u in enumerate(ufos):
        pairs = sorted((a, b, v) for (a, b), v in u.kerning.items())
        for k, n in kerning(i, pairs, groups, glyphs).items():
            dropped[k] += n
    for k, n in dropped.items():
        say("dropped", repr(k), n)
    left = dict.fromkeys(["guides", "alignment zones", "stems", "font lib keys", "glyph lib keys", "images",
                          "other layers", "font information keys"], 0)
    for i, (u, read) in enumerate(zip(ufos, layers_read)):
        for name in sorted(u.keys()):
            g = u[name]
            for a in g.anchors:
                say("anchor", i, name, a.name, num(a.x), num(a.y))
            for c in g.components:
                say("component", i, name, c.baseGlyph, " ".join(num(v) for v in c.transformation))
            left["guides"] += len(g.guidelines)
            left["images"] += 1 if g.image.fileName else 0
            left["glyph lib keys"] += sum(1 for k in g.lib if k not in GLYPH_LIB)
        left["guides"] += len(u.info.guidelines or [])
        for key in ZONES:
            left["alignment zones"] += len(getattr(u.info, key) or []) // 2
        for key in STEMS:
            left["stems"] += len(getattr(u.info, key) or [])
        left["font lib keys"] += sum(1 for k in u.lib if k not in FONT_LIB)
        left["other layers"] += sum(1 for l in u.layers if l is not u.layers.defaultLayer and l.name != "public.background"
                                    and l.name not in read)
        from fontTools.ufoLib import fontInfoAttributesVersion3
        for key in fontInfoAttributesVersion3:
            if key in READ or key in ZONES or key in STEMS or key == "guidelines":
                continue
            if getattr(u.info, key, None) is not None:
                left["font information keys"] += 1
    for k, n in left.items():
        say("left", repr(k), n)
    say("features", (first.features.text or "").encode("utf-8").hex())


def converted_anchors(path, ids):
    import glyphsLib

    font = glyphsLib.GSFont(path)
    masters = [m.id for m in font.masters]
    ufos = glyphsLib.to_ufos(font)
    for i, position in enumerate(ids):
        ufo = ufos[masters.index(masters[int(position[1:]) - 1])]
        for g in sorted(ufo, key=lambda g: g.name):
            for a in g.anchors:
                say("anchor", i, g.name, a.name, num(a.x), num(a.y))


def main():
    if sys.argv[1] == "--converted-anchors":
        converted_anchors(sys.argv[2], sys.argv[3].split(","))
        print("\n".join(out))
        return
    path, ids = sys.argv[1], sys.argv[2].split(",")
    if path.endswith(".glyphs"):
        glyphs_source(path, ids)
    else:
        ufo_source(path, ids)
    print("\n".join(out))


main()
