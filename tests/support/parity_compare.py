# Compares our font with fontmake's build of the same source the way a designer would notice a
# difference: every field of the font-wide tables (head, hhea, OS/2, post, name, fvar, STAT and
# gasp), GDEF's class of every glyph and the marks of the mark lookups, and at each named
# instance (or the one style of a static font) every glyph's advance, box (within one unit) and
# area (within 0.5 %), the ligature carets, what MVAR adds to the metrics, and the shaping of a
# text in several scripts.
# Prints one line per difference ("topic: detail"), nothing when the fonts agree.
#
#   parity_compare.py OURS PEER TEXT [FACTS]
#
# FACTS, a folder, keeps each font's glyph facts at each location, named by the font's bytes,
# the location and this script's own text: a font that several comparisons of a run read (our
# variable font, fontmake's) is drawn once.
import gc
import hashlib
import operator
import os
import pickle
import subprocess
import sys
import tempfile
from collections import defaultdict

# A variable font's glyph facts are many small objects kept to the end: the collector's walks
# over them were a fifth of the run (tests/support/fontmake_run.py says the same of fontmake).
gc.set_threshold(200_000, 50, 1000)

from fontTools.misc.roundTools import otRound
from fontTools.misc.bezierTools import calcQuadraticBounds
from fontTools.misc.transform import Transform
from fontTools.pens.areaPen import AreaPen
from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.recordingPen import RecordingPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._g_l_y_f import GlyphCoordinates, flagOnCurve
from fontTools.varLib.iup import iup_delta
from fontTools.varLib.models import normalizeLocation, piecewiseLinearMap, supportScalar
from fontTools.varLib.varStore import VarStoreInstancer

from glyph_match import renamed_glyphs
from gpos_lookups import gpos_subtables
from hb_batch import Shaper

ours_path, peer_path, text = sys.argv[1], sys.argv[2], sys.argv[3]
facts_dir = sys.argv[4] if len(sys.argv) > 4 else None
ours, peer = TTFont(ours_path), TTFont(peer_path)
diffs = defaultdict(list)


def check(topic, what, a, b):
    if a != b:
        diffs[topic].append(f"{what}: ours {a!r} peer {b!r}")


def name(font, nid):
    return font["name"].getDebugName(nid)


# --- the font-wide tables, every field ---
def named_instances(font):
    if "fvar" not in font:
        return []
    out = []
    for i in font["fvar"].instances:
        out.append((name(font, i.subfamilyNameID), tuple(sorted((k, round(v, 2)) for k, v in i.coordinates.items()))))
    return out


# Fields of a table as fontTools reads them; the glyph names of post are the glyph set's
# comparison (below), not this one's.
NOT_FIELDS = {"tableTag", "glyphOrder", "extraNames", "mapping", "data"}


def fields(font, tag):
    if tag not in font:
        return {}
    out = {}
    for key, value in vars(font[tag]).items():
        if key in NOT_FIELDS or key.startswith("_"):
            continue
        if hasattr(value, "__dict__"):
            for sub, v in vars(value).items():
                out[f"{key}.{sub}"] = v
        else:
            out[key] = value
    return out


def name_records(font):
    """Records below 256 by their key; the axis and instance names above, whose numbers each
    compiler gives in its own order, as the sorted list of their texts."""
    if "name" not in font:
        return {}, []
    by_key, allotted = {}, []
    for r in font["name"].names:
        text = r.toUnicode() if r.isUnicode() or r.platformID in (1, 3) else repr(r.string)
        if r.nameID < 256:
            by_key[(r.nameID, r.platformID, r.platEncID, r.langID)] = text
        else:
            allotted.append((r.platformID, r.langID, text))
    return by_key, sorted(allotted)


def axis_records(font):
    if "fvar" not in font:
        return [], []
    axes = [(a.axisTag, round(a.minValue, 2), round(a.defaultValue, 2), round(a.maxValue, 2), a.flags, name(font, a.axisNameID))
            for a in font["fvar"].axes]
    instances = []
    for i in font["fvar"].instances:
        ps = name(font, i.postscriptNameID) if i.postscriptNameID not in (None, 0xFFFF) else None
        instances.append((name(font, i.subfamilyNameID), ps, i.flags,
                          tuple(sorted((k, round(v, 2)) for k, v in i.coordinates.items()))))
    return axes, instances


def stat_records(font):
    if "STAT" not in font or not font["STAT"].table:
        return None
    t = font["STAT"].table
    axes = [(r.AxisTag, name(font, r.AxisNameID), r.AxisOrdering) for r in t.DesignAxisRecord.Axis] if t.DesignAxisRecord else []
    tags = [a[0] for a in axes]
    values = []
    for v in (t.AxisValueArray.AxisValue if t.AxisValueArray else []):
        label = name(font, v.ValueNameID)
        if v.Format == 1:
            values.append((1, tags[v.AxisIndex], label, round(v.Value, 2), v.Flags))
        elif v.Format == 2:
            values.append((2, tags[v.AxisIndex], label, (round(v.NominalValue, 2), round(v.RangeMinValue, 2),
                                                        round(v.RangeMaxValue, 2)), v.Flags))
        elif v.Format == 3:
            values.append((3, tags[v.AxisIndex], label, (round(v.Value, 2), round(v.LinkedValue, 2)), v.Flags))
        else:
            values.append((4, "*", label, tuple(sorted((tags[r.AxisIndex], round(r.Value, 2)) for r in v.AxisValueRecord)), v.Flags))
    elided = name(font, t.ElidedFallbackNameID) if getattr(t, "ElidedFallbackNameID", None) is not None else None
    return t.Version, elided, axes, sorted(values)


def gasp_ranges(font):
    if "gasp" not in font:
        return None
    return font["gasp"].version, sorted(font["gasp"].gaspRange.items())


def compare_tables():
    """Every field of head, hhea, OS/2, post, name, fvar, STAT and gasp: one line per field that
    differs ("head: head flags: ours 3 peer 11")."""
    for tag in ("head", "hhea", "OS/2", "post"):
        a, b = fields(ours, tag), fields(peer, tag)
        for key in sorted(set(a) | set(b)):
            check(tag, f"{tag} {key}", a.get(key), b.get(key))
    (ka, la), (kb, lb) = name_records(ours), name_records(peer)
    for key in sorted(set(ka) | set(kb)):
        nid, platform, encoding, language = key
        where = f"name {nid}" if (platform, encoding, language) in ((3, 1, 0x409), (3, 10, 0x409)) else \
            f"name {nid} ({platform},{encoding},{language:#x})"
        check("name", where, ka.get(key), kb.get(key))
    check("name", "names from 256", la, lb)
    (axes_a, inst_a), (axes_b, inst_b) = axis_records(ours), axis_records(peer)
    check("fvar", "axes", axes_a, axes_b)
    check("fvar", "named instances", inst_a, inst_b)
    check("STAT", "STAT", stat_records(ours), stat_records(peer))
    check("gasp", "gasp", gasp_ranges(ours), gasp_ranges(peer))


compare_tables()

# --- GDEF's glyph classes and the mark classes ---
CLASS_NAMES = {1: "base", 2: "ligature", 3: "mark", 4: "component"}


def glyph_classes(font):
    if "GDEF" not in font or not font["GDEF"].table.GlyphClassDef:
        return {}
    return {g: CLASS_NAMES.get(c, str(c)) for g, c in font["GDEF"].table.GlyphClassDef.classDefs.items() if c}


# The marks of each mark-to-base, mark-to-ligature and mark-to-mark lookup, as the set of
# (mark glyph, anchor point) pairs its classes hold, so that two fonts that split or name their
# classes differently compare alike.
def mark_classes(font):
    out = set()
    for kind, st in gpos_subtables(font):
        if kind in (4, 5):
            coverage, records = st.MarkCoverage.glyphs, st.MarkArray.MarkRecord
        elif kind == 6:
            coverage, records = st.Mark1Coverage.glyphs, st.Mark1Array.MarkRecord
        else:
            continue
        for g, r in zip(coverage, records):
            out.add((kind, g, r.MarkAnchor.XCoordinate, r.MarkAnchor.YCoordinate))
    return out


def compare_classes(ours, peer, common, as_peer):
    # `as_peer`: our glyph's name → the peer's glyph it is (both binaries carry production names).
    ours_of = {p: o for o, p in as_peer.items()}
    a, b = glyph_classes(ours), glyph_classes(peer)
    for g in common:
        mine = a.get(ours_of.get(g, g), "none")
        if mine != b.get(g, "none"):
            diffs["GDEF"].append(f"class {g}: ours {mine} peer {b.get(g, 'none')}")
    kinds = {4: "base", 5: "ligature", 6: "mark"}
    ma = {(kind, as_peer.get(g, g), x, y) for kind, g, x, y in mark_classes(ours)}
    mb = mark_classes(peer)
    names = set(common)
    for kind, g, x, y in sorted(ma ^ mb, key=lambda t: (t[1], t[0], t[2], t[3])):
        if g not in names:
            continue
        side = "ours" if (kind, g, x, y) in ma else "peer"
        diffs["markClass"].append(f"markClass {g} ({x},{y}) on {kinds[kind]}s: {side} only")


# --- glyphs and shaping at each location ---
# Both binaries name their glyphs by production names: a glyph is the peer's glyph of the same
# name, else the peer's glyph of the same character (the two names derived apart), and is
# reported under the peer's name.
as_peer = {g: g for g in set(ours.getGlyphOrder()) & set(peer.getGlyphOrder())}
as_peer.update(renamed_glyphs(ours, peer))
locations = [dict(c) for _, c in named_instances(peer)] or [{}]
common = [g for g in peer.getGlyphOrder() if g in set(as_peer.values())]
ours_of = {p: o for o, p in as_peer.items()}
check("glyphs", "glyph set", sorted(set(ours.getGlyphOrder()) - set(as_peer)),
      sorted(set(peer.getGlyphOrder()) - set(as_peer.values())))
compare_classes(ours, peer, common, as_peer)


file_keys = {}


def file_key(path):
    """The digest of a file's bytes, read once per run of this script."""
    if path not in file_keys:
        with open(path, "rb") as f:
            file_keys[path] = hashlib.sha256(f.read()).digest()
    return file_keys[path]


def facts_file(path, location):
    if not facts_dir:
        return None
    key = hashlib.sha256()
    for part in (file_key(path), hashlib.sha256(repr(sorted(location.items())).encode()).digest(), file_key(__file__)):
        key.update(part)
    return os.path.join(facts_dir, key.hexdigest() + ".pickle")


def glyph_facts(font, path, location, own_name=lambda g: g):
    """Each common glyph's advance, box and area at the location, by the peer's name."""
    every = font_facts(font, path, location)
    return {g: every[own_name(g)] for g in common}


def font_facts(font, path, location):
    """Each glyph's advance, box and area at the location, kept in FACTS when it is given."""
    kept = facts_file(path, location)
    if kept and os.path.exists(kept):
        with open(kept, "rb") as f:
            return pickle.load(f)
    out = drawn_facts(font, location)
    if kept:
        os.makedirs(facts_dir, exist_ok=True)
        with tempfile.NamedTemporaryFile(dir=facts_dir, delete=False) as f:
            pickle.dump(out, f)
        os.replace(f.name, kept)
    return out


class GlyphVariations:
    """A variable font's glyphs as its glyph set at a location draws them, worked out the way
    fontTools does: each glyph's points and variations are read once per font, each variation's
    deltas interpolated once (they do not depend on the location), and at a location the points
    are the default ones plus each variation's deltas times its scalar, in the same order and
    with the same float arithmetic, so that every number drawn is the glyph set's own."""

    def __init__(self, font):
        global numpy  # loaded for variable fonts only: a static font's comparison is spared it
        import numpy
        self.glyf, self.gvar = font["glyf"], font["gvar"]
        self.hmtx = font["hmtx"].metrics
        self.vmtx = getattr(font.get("vmtx"), "metrics", None)
        self.read = {}

    def prepared(self, name):
        if name in self.read:
            return self.read[name]
        glyf = self.glyf
        coordinates, control = glyf._getCoordinatesAndControls(name, self.hmtx, self.vmtx)
        end_points = control[1] if control[0] >= 1 else list(range(len(control[1])))
        base = numpy.array(coordinates.array, dtype=numpy.float64).reshape(-1, 2)
        variations = []
        for var in self.gvar.variations[name]:
            delta = var.coordinates
            if None in delta:
                delta = iup_delta(delta, coordinates, end_points)
            variations.append((tuple(sorted(var.axes.items())), var.axes,
                               numpy.array(GlyphCoordinates(delta).array, dtype=numpy.float64).reshape(-1, 2)))
        glyph = glyf[name]
        if glyph.isComposite():
            if not all(hasattr(c, "x") for c in glyph.components):
                kept = None  # placed by points: drawn by the glyph set itself
            else:
                kept = ("composite", [(c.glyphName, c.transform if hasattr(c, "transform") else None)
                                      for c in glyph.components])
        elif glyph.numberOfContours > 0:
            count = len(glyph.coordinates)
            kept = ("simple", count, contour_template(count, list(glyph.endPtsOfContours),
                                                      [flagOnCurve & f for f in glyph.flags]))
        else:
            kept = ("empty",)
        self.read[name] = (kept, base, variations)
        return self.read[name]

    def drawing(self, name, location, scalars):
        """The glyph's width from its phantom points and its recording, as _TTGlyphGlyf's draw
        gives them at the (normalized) location; None when the glyph set must draw it."""
        kept, base, variations = self.prepared(name)
        if kept is None:
            return None
        coords = base.copy()
        for key, axes, delta in variations:
            scalar = scalars.get(key)
            if scalar is None:
                scalar = scalars[key] = supportScalar(location, axes)
            if not scalar:
                continue
            coords += delta * scalar
        left, right = as_point(coords[-4, 0]), as_point(coords[-3, 0])
        width = otRound(right - left)
        value = []
        if kept[0] == "composite":
            for (component, transform), (x, y) in zip(kept[1], coords[:-4].tolist()):
                x, y = as_point(x), as_point(y)
                if transform is not None:
                    [[xx, xy], [yx, yy]] = transform
                    value.append(("addComponent", (component, (xx, xy, yx, yy, x, y))))
                else:
                    value.append(("addComponent", (component, (1, 0, 0, 1, x, y))))
        elif kept[0] == "simple":
            _, count, template = kept
            x_min = otRound(coords[:count, 0].min())
            offset = otRound(x_min - left) - x_min
            if offset:
                coords[:count, 0] += offset
            points = as_points(coords[:count])
            points.append(None)
            value = [(op, at(points)) for op, at in template]
        return width, value


def as_point(v):
    """A coordinate as GlyphCoordinates hands it out: an int when it is whole."""
    v = float(v)
    return int(v) if v.is_integer() else v


def as_points(coords):
    """Points as GlyphCoordinates hands them out, (x, y) with an int for a whole number."""
    whole = numpy.trunc(coords) == coords
    if whole.all():
        coords = coords.astype(numpy.int64)
    elif whole.any():
        coords = numpy.where(whole, coords.astype(numpy.int64).astype(object), coords.astype(object))
    return list(zip(coords[:, 0].tolist(), coords[:, 1].tolist()))


def contour_template(count, end_points, on_curve):
    """The ops Glyph.draw sends for a simple glyph's contours, each with what picks its points
    out of the glyph's points (count stands for None): a list of none or one point, a tuple of
    several."""
    value = []
    draw_contours(value, list(range(count)), end_points, on_curve)
    template = []
    for op, args in value:
        if len(args) < 2:
            at = operator.itemgetter(slice(args[0], args[0] + 1) if args else slice(0, 0))
        else:
            at = operator.itemgetter(*[count if i is None else i for i in args])
        template.append((op, at))
    return template


def draw_contours(value, coordinates, endPts, flags):
    """A simple glyph's contours recorded as Glyph.draw sends them to a pen."""
    start = 0
    for end in endPts:
        end = end + 1
        contour = coordinates[start:end]
        cFlags = flags[start:end]
        start = end
        if 1 not in cFlags:
            contour.append(None)
            value.append(("qCurveTo", tuple(contour)))
        else:
            firstOnCurve = cFlags.index(1) + 1
            contour = contour[firstOnCurve:] + contour[:firstOnCurve]
            cFlags = cFlags[firstOnCurve:] + cFlags[:firstOnCurve]
            value.append(("moveTo", (contour[-1],)))
            while contour:
                nextOnCurve = cFlags.index(1) + 1
                if nextOnCurve == 1:
                    if len(contour) > 1:
                        value.append(("lineTo", (contour[0],)))
                else:
                    value.append(("qCurveTo", tuple(contour[:nextOnCurve])))
                contour = contour[nextOnCurve:]
                cFlags = cFlags[nextOnCurve:]
        value.append(("closePath", ()))


glyph_variations = {}


def drawn_facts(font, location):
    """Each glyph is drawn once at the location, its components replayed from their own
    drawings; a variable font's glyphs are worked out by GlyphVariations."""
    gs = font.getGlyphSet(location=location, normalized=False) if location else font.getGlyphSet()
    varied = getattr(gs, "glyfTable", None) is not None and gs.location and gs.gvarTable is not None
    if varied and id(font) not in glyph_variations:
        glyph_variations[id(font)] = GlyphVariations(font)
    scalars = {}
    drawn = {}

    def drawing(name):
        if name not in drawn:
            made = glyph_variations[id(font)].drawing(name, gs.location, scalars) if varied else None
            if made is None:
                glyph = gs[name]
                pen = RecordingPen()
                glyph.draw(pen)
                drawn[name] = (glyph.width, pen.value)
            else:
                width, value = made
                if gs.hvarTable is not None:
                    width = gs[name].width
                drawn[name] = (width, value)
        return drawn[name]

    def replay(name, pen, depth=0):
        for op, args in drawing(name)[1]:
            if op == "addComponent":
                if depth < 64 and args[0] in gs:
                    replay(args[0], TransformPen(pen, args[1]), depth + 1)
            else:
                getattr(pen, op)(*args)

    def flattened(name, out, transforms=(), depth=0):
        """The glyph's contours with its components in place, each point moved by the
        components' transforms innermost first, as the replay's TransformPens move it."""
        for op, args in drawing(name)[1]:
            if op == "addComponent":
                if depth < 64 and args[0] in gs:
                    flattened(args[0], out, (Transform(*args[1]).transformPoint,) + transforms, depth + 1)
            elif not transforms or op == "closePath":
                out.append((op, args))
            else:
                moved = []
                for pt in args:
                    if pt is not None:
                        for move in transforms:
                            pt = move(pt)
                    moved.append(pt)
                out.append((op, tuple(moved)))
        return out

    out = {}
    for g in font.getGlyphOrder():
        ops = drawing(g)[1]
        if any(op == "addComponent" for op, _ in ops):
            ops = flattened(g, [])
        facts = bounds_and_area(ops)
        if facts is None:
            bounds, area = BoundsPen(None), AreaPen(None)
            replay(g, bounds)
            replay(g, area)
            facts = bounds.bounds, area.value
        out[g] = (drawing(g)[0], facts[0], abs(facts[1]))
    return out


def bounds_and_area(ops):
    """What BoundsPen's bounds and AreaPen's value come to once the ops are drawn on them, by the
    same arithmetic in the same order (None for an op they are not written out for here)."""
    bounds, area = None, 0
    current = p0 = start = None
    for op, args in ops:
        if op == "qCurveTo":
            points = args
            if points[-1] is None:
                x, y = points[-2]
                nx, ny = points[0]
                current = p0 = start = implied = (0.5 * (x + nx), 0.5 * (y + ny))
                x, y = implied
                if bounds:
                    xMin, yMin, xMax, yMax = bounds
                    bounds = (x if x < xMin else xMin, y if y < yMin else yMin,
                              x if x > xMax else xMax, y if y > yMax else yMax)
                else:
                    bounds = (x, y, x, y)
                points = tuple(points[:-1]) + (implied,)
            if len(points) == 1:
                op, args = "lineTo", points
            else:
                xMin, yMin, xMax, yMax = bounds
                last = len(points) - 1
                for i in range(last):
                    bcp = points[i]
                    if i < last - 1:
                        x, y = bcp
                        nx, ny = points[i + 1]
                        pt = (0.5 * (x + nx), 0.5 * (y + ny))
                    else:
                        pt = points[-1]
                    x, y = pt
                    if x < xMin:
                        xMin = x
                    if y < yMin:
                        yMin = y
                    if x > xMax:
                        xMax = x
                    if y > yMax:
                        yMax = y
                    bx, by = bcp
                    if not ((xMin <= bx <= xMax) and (yMin <= by <= yMax)):
                        qxMin, qyMin, qxMax, qyMax = calcQuadraticBounds(current, bcp, pt)
                        xMin, yMin = min(xMin, qxMin), min(yMin, qyMin)
                        xMax, yMax = max(xMax, qxMax), max(yMax, qyMax)
                    x0, y0 = p0[0], p0[1]
                    x1, y1 = bx - x0, by - y0
                    x2, y2 = x - x0, y - y0
                    area -= (x2 * y1 - x1 * y2) / 3
                    area -= (x - x0) * (y + y0) * .5
                    current = p0 = pt
                bounds = (xMin, yMin, xMax, yMax)
                continue
        if op == "moveTo":
            pt = args[0]
            x, y = pt
            if bounds:
                xMin, yMin, xMax, yMax = bounds
                bounds = (x if x < xMin else xMin, y if y < yMin else yMin,
                          x if x > xMax else xMax, y if y > yMax else yMax)
            else:
                bounds = (x, y, x, y)
            current = p0 = start = pt
        elif op == "lineTo":
            pt = args[0]
            x, y = pt
            xMin, yMin, xMax, yMax = bounds
            bounds = (x if x < xMin else xMin, y if y < yMin else yMin,
                      x if x > xMax else xMax, y if y > yMax else yMax)
            x0, y0 = p0
            area -= (x - x0) * (y + y0) * .5
            current = p0 = pt
        elif op == "closePath":
            x0, y0 = p0
            x1, y1 = start
            area -= (x1 - x0) * (y1 + y0) * .5
            current = p0 = start = None
        else:
            return None
    return bounds, area


# The text is shaped at each location in each font, by one hb-shape process per font
# (hb_batch.py), from a file of its one line (a text of several lines is given as it stands).
shaper = Shaper()
text_dir = tempfile.TemporaryDirectory()
text_file = os.path.join(text_dir.name, "text.txt")
with open(text_file, "w", encoding="utf-8") as f:
    f.write(text + "\n")


def shaped(path, location):
    argv = ["hb-shape", path, "--no-glyph-names", "--no-clusters"]
    if location:
        argv.append("--variations=" + ",".join(f"{k}={v}" for k, v in location.items()))
    if "\n" in text or "\r" in text:
        return subprocess.run(argv + ["--text=" + text], capture_output=True, text=True).stdout.strip()
    return shaper.run(argv[1:] + ["--text-file=" + text_file], text_file).strip()


# Each shaped glyph by name, its offset and advance after it ("a@0,0+500", "b+500"), so that two
# fonts that order their glyphs differently shape alike.
def by_name(font, line, peer_name=lambda g: g):
    order = font.getGlyphOrder()
    out = []
    for item in line.strip("[]").split("|"):
        digits = len(item) - len(item.lstrip("0123456789"))
        gid, rest = item[:digits], item[digits:]
        out.append((peer_name(order[int(gid)]) if gid and int(gid) < len(order) else gid) + rest)
    return out


# --- what varies with the location beside the glyphs: the ligature carets and MVAR ---
def normalized(font, location):
    if "fvar" not in font:
        return {}
    axes = {a.axisTag: (a.minValue, a.defaultValue, a.maxValue) for a in font["fvar"].axes}
    out = normalizeLocation({k: v for k, v in location.items() if k in axes}, axes)
    if "avar" in font:
        for tag, segments in font["avar"].segments.items():
            if tag in out and segments:
                out[tag] = piecewiseLinearMap(out[tag], segments)
    return out


def store_values(font, store, location):
    if store is None or "fvar" not in font:
        return lambda index: 0
    instancer = VarStoreInstancer(store, font["fvar"].axes, normalized(font, location))
    return lambda index: instancer[index]


# Each ligature's carets at the location, in font units, by the peer's glyph name.
def ligature_carets(font, location, peer_name=lambda g: g):
    if "GDEF" not in font or not font["GDEF"].table.LigCaretList:
        return {}
    table = font["GDEF"].table
    delta = store_values(font, getattr(table, "VarStore", None), location)
    out = {}
    for g, lig in zip(table.LigCaretList.Coverage.glyphs, table.LigCaretList.LigGlyph):
        carets = []
        for c in lig.CaretValue:
            if c.Format == 2:
                carets.append(f"point {c.CaretValuePoint}")
                continue
            d = c.DeviceTable if c.Format == 3 else None
            moved = delta((d.StartSize << 16) + d.EndSize) if d is not None and d.DeltaFormat == 0x8000 else 0
            carets.append(round(c.Coordinate + moved))
        out[peer_name(g)] = carets
    return out


# MVAR's change of each metric at the location (the metrics themselves are compared above).
def metric_variations(font, location):
    if "MVAR" not in font or font["MVAR"].table.VarStore is None:
        return {}
    table = font["MVAR"].table
    delta = store_values(font, table.VarStore, location)
    return {r.ValueTag: round(delta(r.VarIdx)) for r in table.ValueRecord if round(delta(r.VarIdx)) != 0}


for loc in locations:
    where = ",".join(f"{k}={v}" for k, v in loc.items()) or "default"
    check("carets", f"ligature carets @{where}", ligature_carets(ours, loc, lambda g: as_peer.get(g, g)),
          ligature_carets(peer, loc))
    check("MVAR", f"metric variations @{where}", metric_variations(ours, loc), metric_variations(peer, loc))
    a, b = glyph_facts(ours, ours_path, loc, lambda g: ours_of[g]), glyph_facts(peer, peer_path, loc)
    for g in common:
        (wa, ba, aa), (wb, bb, ab) = a[g], b[g]
        if round(wa) != round(wb):
            diffs["advance"].append(f"advance {g} @{where}: ours {wa} peer {wb}")
        if (ba is None) != (bb is None) or (ba and any(abs(x - y) > 1 for x, y in zip(ba, bb))):
            diffs["box"].append(f"box {g} @{where}: ours {ba} peer {bb}")
        if abs(aa - ab) > max(0.005 * ab, 1.0):
            diffs["area"].append(f"area {g} @{where}: ours {round(aa)} peer {round(ab)}")
    check("shaping", f"shaping @{where}", by_name(ours, shaped(ours_path, loc), lambda g: as_peer.get(g, g)),
          by_name(peer, shaped(peer_path, loc)))

shaper.close()
text_dir.cleanup()

for topic, lines in diffs.items():
    for line in lines:
        print(f"{topic}: {line}")
