"""Faster stand-ins for pieces of fontmake and its libraries that compute the same.

The tests build many fonts with fontmake, and some pieces of it take a large share of that time
while repeating or calling out work they could keep:

- fontTools' contextual lookup builder compiles each candidate format of a subtable to learn its
  size, then compiles the same candidates again when it picks the smallest; and a family's
  static instances build the same contextual subtables once per instance (their glyphs,
  classes and lookup indices do not move with the location), with a temporary GSUB table of
  each instance's. The sizes are kept for the process, by the candidate's pickled contents and
  the glyph order, so each candidate is compiled once. (A third of Noto Serif Devanagari's
  static build went to those compilations.)
- booleanOperations flattens every curve into short lines before merging overlaps, through
  small functions called tens of millions of times. The stand-ins compute the same expressions,
  in the same order and with the same operators, inline, and work out each curve's coefficients
  once instead of once per point.
- Each point of a flattened curve is tested against the lines of the curve's two handles with
  four square roots; nearly every point is far from both lines, which a cross product shows
  with a margin no rounding can cross, and those points skip the test (its result is known).
  The points near a line, and the curves outside the bounds that margin is worked out for, are
  tested as booleanOperations tests them. (Signika's curves flatten in a third less time.)
- booleanOperations then drops the repeated points of each flattened curve by looking each one
  up in the list of those kept, every point against every point before it; a set beside the
  list answers the same at once. (With both, a quarter less time goes to Signika's overlap
  removal.)

- The same size computation copies each candidate before compiling it (compiling changes it),
  with copy.deepcopy; a pickled copy is the same graph of objects, made several times faster.
- ufo2ft compiles a temporary GSUB table from the feature code to learn which glyphs each
  script reaches, and follows every substitution from each script's characters through it. A
  static build of several instances whose substitutions are the same follows the same table
  from the same glyphs each time: what each closure reached is kept for the build's process,
  keyed by the table's contents (a digest of them pickled) and the glyphs followed.
- fontTools works out a glyph's box from its points by asking for each point in turn, a
  tuple made by a Python method (an integral coordinate turned into an int) for each, twice over.
  The stand-in takes the smallest and largest of the coordinates from the array that holds them:
  the same numbers in the same order, rounded the same way. (Twice per glyph of each instance,
  about a twentieth of a static build.)
- fontmake interpolates each glyph, its kerning and its font info at an instance from the
  masters' deltas, which it works out from the masters again for every instance; the deltas
  depend on the masters alone, and are kept for each of them while fontmake keeps its masters.
  The instance is then made from the same deltas by the same function. (A twelfth of Noto Serif
  Devanagari's static build.)
- fontmake writes each instance UFO it interpolates to disk and then builds the font from the
  one in memory; unless UFOs are among the outputs, or both CFF and TrueType fonts are (the
  second build reads the files back), nothing reads the files. The stand-in then does what
  writing does to the font in memory (its path, its pruned object libs) and writes nothing.

The fonts built are byte for byte the same. Each stand-in replaces a function only while that
function's source is the one it was written from (compared by digest): another version of a
library is run as it is.
"""
import hashlib
import inspect
import math
import os
import pickle
import weakref


def _source_is(function, digest):
    try:
        return hashlib.sha256(inspect.getsource(function).encode()).hexdigest()[:16] == digest
    except (OSError, TypeError):
        return False


class _PerObject:
    """A value worked out once for each live object, dropped with the object."""

    def __init__(self):
        self._values = {}  # id of an object -> (a weak reference to it, its value)

    def get(self, obj, make):
        known = self._values.get(id(obj))
        if known is None or known[0]() is not obj:
            ref = weakref.ref(obj, lambda _, key=id(obj): self._values.pop(key, None))
            known = self._values[id(obj)] = (ref, make())
        return known[1]


def _order_digest(font):
    return hashlib.sha256("\n".join(font.getGlyphOrder()).encode()).digest()


def _keep_contextual_sizes():
    try:
        from fontTools.otlLib import builder
    except ImportError:
        return
    cls = builder.ChainContextualBuilder
    if not (_source_is(cls.getCompiledSize_, "422e4c649531e693") and _source_is(cls.build, "58601891b3957073")):
        return
    build = cls.build
    OTTableWriter, CountReference = builder.OTTableWriter, builder.CountReference

    # Each candidate's size, for the process: the builds of a family's static instances compile
    # the same contextual subtables (their glyphs, classes and lookup indices do not move with
    # the location) once per instance, and their temporary GSUB tables once more. Keyed by the
    # glyph order (glyph ids are what a subtable's coverage and classes compile to) and the
    # candidate's pickled contents.
    known_sizes = {}

    def size_of(self, subtables):
        # fontTools' getCompiledSize_, the deep copy made by pickling
        order = self.__dict__.get("_quillery_order") or _order_digest(self.font)
        size = 0
        for st in subtables:
            data = pickle.dumps(st, pickle.HIGHEST_PROTOCOL)
            key = (order, hashlib.sha256(data).digest())
            known = known_sizes.get(key)
            if known is None:
                w = OTTableWriter()
                w["LookupType"] = CountReference({"LookupType": st.LookupType}, "LookupType")
                pickle.loads(data).compile(w, self.font)
                known = known_sizes[key] = len(w.getAllData())
            size += known
        return size

    def getCompiledSize_(self, subtables):
        sizes = self.__dict__.get("_quillery_sizes")
        if sizes is None:
            return size_of(self, subtables)
        # Keyed by the candidate list itself, kept alive with its size for the build's length.
        known = sizes.get(id(subtables))
        if known is None or known[0] is not subtables:
            known = sizes[id(subtables)] = (subtables, size_of(self, subtables))
        return known[1]

    def build_(self):
        self._quillery_sizes = {}
        self._quillery_order = _order_digest(self.font)
        try:
            return build(self)
        finally:
            del self._quillery_sizes
            del self._quillery_order

    cls.getCompiledSize_ = getCompiledSize_
    cls.build = build_


def _inline_flattening():
    try:
        from booleanOperations import flatten
    except ImportError:
        return
    digests = {
        "_flattenSegment": "6cbaf8ee2b654672",
        "_estimateCubicCurveLength": "03c00b45148a4d24",
        "_getCubicPoint": "ccc09c3366bbc6f2",
        "_pointOnLine": "9daa3aa74caf9b65",
        "_distance": "ddc6d101a8446aa1",
        "_mid": "c675ee035e7c2b65",
    }
    if not all(_source_is(getattr(flatten, name, None), digest) for name, digest in digests.items()):
        return
    epsilon = flatten.epsilon
    sqrt = math.sqrt
    inf = math.inf
    # The test of a point P on the line from A to B, |AP| + |PB| - |AB| < epsilon, cannot hold
    # when P is far from the line: at a distance h, |AP| + |PB| >= sqrt(|AB|^2 + 4 h^2), and with
    # h^2 = c^2 / |AB|^2 (c the cross product of AB with AP, or with BP: the same),
    # c^2 > 1e-6 |AB|^3 makes the sum at least 1.23e-6 above |AB| when |AB| >= 1e-3. With
    # coordinates within 1e5, the rounding of the sum is below 1e-9 and that of c a few
    # millionths of it, so the test computed gives False as surely as the bound: such points
    # skip it. Every other point (c^2 not above the bound or not a number, a shorter line,
    # larger coordinates, where an infinity or an overflow may arise) is tested with flatten's
    # own expression, as the lines of booleanOperations test it.
    off_line_bound = 1e-6
    shortest_line = 1e-3
    coordinate_bound = 1e5

    def _flattenSegment(segment, approximateSegmentLength=flatten._approximateSegmentLength):
        onCurve1, offCurve1, offCurve2, onCurve2 = segment
        x0, y0 = onCurve1[0], onCurve1[1]
        x1, y1 = offCurve1[0], offCurve1[1]
        x2, y2 = offCurve2[0], offCurve2[1]
        x3, y3 = onCurve2[0], onCurve2[1]
        # _pointOnLine(onCurve1, onCurve2, offCurve1) and _pointOnLine(onCurve1, onCurve2, offCurve2)
        across = sqrt((x0 - x3) ** 2 + (y0 - y3) ** 2)
        if (
            abs(sqrt((x0 - x1) ** 2 + (y0 - y1) ** 2) + sqrt((x1 - x3) ** 2 + (y1 - y3) ** 2) - across) < epsilon
            and abs(sqrt((x0 - x2) ** 2 + (y0 - y2) ** 2) + sqrt((x2 - x3) ** 2 + (y2 - y3) ** 2) - across) < epsilon
        ):
            return [onCurve2]
        # _getCubicPoint's coefficients, the same for every t of the curve
        cx = (x1 - x0) * 3.0
        cy = (y1 - y0) * 3.0
        bx = (x2 - x1) * 3.0 - cx
        by = (y2 - y1) * 3.0 - cy
        ax = x3 - x0 - cx - bx
        ay = y3 - y0 - cy - by

        def point(t):
            if t == 0:
                return onCurve1
            if t == 1:
                return onCurve2
            if t == 0.5:
                # _mid of _mid of _mid, as _getCubicPoint splits the curve at its middle
                ax_, ay_ = 0.5 * (x0 + x1), 0.5 * (y0 + y1)
                bx_, by_ = 0.5 * (x1 + x2), 0.5 * (y1 + y2)
                cx_, cy_ = 0.5 * (x2 + x3), 0.5 * (y2 + y3)
                dx_, dy_ = 0.5 * (ax_ + bx_), 0.5 * (ay_ + by_)
                ex_, ey_ = 0.5 * (bx_ + cx_), 0.5 * (by_ + cy_)
                return 0.5 * (dx_ + ex_), 0.5 * (dy_ + ey_)
            t3 = t ** 3
            t2 = t * t
            return ax * t3 + bx * t2 + cx * t + x0, ay * t3 + by * t2 + cy * t + y0

        # _estimateCubicCurveLength(onCurve1, offCurve1, offCurve2, onCurve2), precision 10
        precision = 10
        step = 1.0 / precision
        length = 0
        p = point(0 * step)
        for i in range(1, precision + 1):
            q = point(i * step)
            length += sqrt((p[0] - q[0]) ** 2 + (p[1] - q[1]) ** 2)
            p = q
        est = length / approximateSegmentLength

        flat = []
        minStep = 0.1564
        step = 1.0 / est
        if step > 0.3:
            step = minStep
        near_end = sqrt((x2 - x3) ** 2 + (y2 - y3) ** 2)
        near_start = sqrt((x0 - x1) ** 2 + (y0 - y1) ** 2)
        # A point whose cross product with an off-curve line is this far from nothing is off the
        # line beyond any rounding (see off_line_bound); other points are tested as flatten does.
        far_end = far_start = inf
        if abs(x0) <= coordinate_bound and abs(y0) <= coordinate_bound and abs(x1) <= coordinate_bound \
                and abs(y1) <= coordinate_bound and abs(x2) <= coordinate_bound and abs(y2) <= coordinate_bound \
                and abs(x3) <= coordinate_bound and abs(y3) <= coordinate_bound:
            if near_end >= shortest_line:
                far_end = off_line_bound * near_end * near_end * near_end
            if near_start >= shortest_line:
                far_start = off_line_bound * near_start * near_start * near_start
        end_x, end_y = x3 - x2, y3 - y2
        start_x, start_y = x1 - x0, y1 - y0
        t = step
        while t < 1:
            if t == 0.5:
                pt = point(t)
                x, y = pt[0], pt[1]
            else:
                # point(t), written out: the loop's t is neither 0 nor 1
                t3 = t ** 3
                t2 = t * t
                x = ax * t3 + bx * t2 + cx * t + x0
                y = ay * t3 + by * t2 + cy * t + y0
                pt = x, y
            # ignore when point is in the same direction as the on - off curve line:
            # _pointOnLine(offCurve2, onCurve2, pt) and _pointOnLine(onCurve1, offCurve1, pt)
            across_end = (x - x3) * end_y - (y - y3) * end_x
            across_start = (x - x0) * start_y - (y - y0) * start_x
            if (
                across_end * across_end > far_end
                or not abs(sqrt((x2 - x) ** 2 + (y2 - y) ** 2) + sqrt((x - x3) ** 2 + (y - y3) ** 2) - near_end) < epsilon
            ) and (
                across_start * across_start > far_start
                or not abs(sqrt((x0 - x) ** 2 + (y0 - y) ** 2) + sqrt((x - x1) ** 2 + (y - y1) ** 2) - near_start) < epsilon
            ):
                flat.append(pt)
            t += step
        flat.append(onCurve2)
        return flat

    flatten._flattenSegment = _flattenSegment


def _set_for_flat_points():
    try:
        from booleanOperations import flatten
    except ImportError:
        return
    if not (_source_is(flatten._checkFlatPoints, "230f6d58c85ecf12")
            and _source_is(flatten.InputSegment.__init__, "8fe62b3132c43fed")):
        return

    def _checkFlatPoints(points):
        # flatten's own, the points kept so far also held in a set: the same points, each looked
        # up at once instead of compared with every point kept before it. (They are the scaled
        # points, tuples of integers, equal in a set as in a list.)
        _points = []
        kept = set()
        previousX = previousY = None
        for x, y in points:
            if x == previousX:
                continue
            elif y == previousY:
                continue
            point = (x, y)
            if point not in kept:
                kept.add(point)
                _points.append(point)
            previousX, previousY = x, y
        if _points[-1] != points[-1]:
            _points[-1] = points[-1]
        return _points

    flatten._checkFlatPoints = _checkFlatPoints


def _keep_closures():
    try:
        from ufo2ft import util
    except ImportError:
        return
    if not (_source_is(util.closeGlyphsOverGSUB, "a4597f576be7dda7") and _source_is(util.classifyGlyphs, "23546cab660eae1e")):
        return
    close_over = util.closeGlyphsOverGSUB
    contents = _PerObject()  # a table -> the digest of its pickled contents
    closures = {}  # (digest, glyphs followed) -> glyphs reached

    def pickled_digest(gsub):
        try:
            return hashlib.sha256(pickle.dumps(gsub.table, pickle.HIGHEST_PROTOCOL)).digest()
        except Exception:
            return None

    def digest_of(gsub):
        return contents.get(gsub, lambda: pickled_digest(gsub))

    def closeGlyphsOverGSUB(gsub, glyphs):
        digest = digest_of(gsub)
        if digest is None:
            return close_over(gsub, glyphs)
        key = (digest, frozenset(glyphs))
        reached = closures.get(key)
        if reached is None:
            close_over(gsub, glyphs)
            closures[key] = frozenset(glyphs)
        else:
            glyphs.update(reached)

    util.closeGlyphsOverGSUB = closeGlyphsOverGSUB


def _bounds_from_arrays():
    try:
        from fontTools.misc import arrayTools
        from fontTools.ttLib.tables import _g_l_y_f
    except ImportError:
        return
    coordinates = _g_l_y_f.GlyphCoordinates
    if not (_source_is(_g_l_y_f.Glyph.recalcBounds, "e5d2cec95f39a3bf")
            and _g_l_y_f.calcIntBounds is arrayTools.calcIntBounds
            and _source_is(arrayTools.calcIntBounds, "b3fc7b9e3513f796")
            and _source_is(arrayTools.calcBounds, "0b26cb3f80ce2345")
            and _source_is(coordinates.__getitem__, "b5de79761cd8f5d2")
            and _source_is(coordinates.__len__, "f6564b9da1c8e289")):
        return
    calc_int_bounds = arrayTools.calcIntBounds
    default_round = calc_int_bounds.__defaults__[0]

    def calcIntBounds(array, round=default_round):
        # calcBounds takes min and max over the points' coordinates, each given as an int when
        # it is integral: the same values in the same order as the array's own floats, so min
        # and max pick the same value, which the rounding (otRound) turns into the same int.
        if type(array) is not coordinates:
            return calc_int_bounds(array, round)
        a = array._a
        if len(a) < 2:
            return 0, 0, 0, 0
        xs, ys = a[0::2], a[1::2]
        return round(min(xs)), round(min(ys)), round(max(xs)), round(max(ys))

    _g_l_y_f.calcIntBounds = calcIntBounds


def _keep_deltas():
    try:
        from fontmake import instantiator
        from fontTools.varLib import models
    except ImportError:
        return
    variator, model = instantiator.Variator, models.VariationModel
    if not (_source_is(variator.instance_at, "3c78a501c70d79d6")
            and _source_is(model.interpolateFromMasters, "237c60c1038c73ff")
            and _source_is(model.getDeltas, "a5487929e3741d76")
            and _source_is(model.interpolateFromDeltas, "d3de224a982f29cc")):
        return
    instance_at = variator.instance_at
    location_to_key = instantiator.location_to_key
    deltas_of = _PerObject()  # a variator -> its masters' deltas

    def kept_instance_at(self, normalized_location):
        if location_to_key(normalized_location) in self.location_to_master:
            return instance_at(self, normalized_location)
        deltas = deltas_of.get(self, lambda: self.model.getDeltas(self.masters))
        return self.model.interpolateFromDeltas(normalized_location, deltas)

    variator.instance_at = kept_instance_at


# What fontmake's interpolation does with each instance UFO in place of writing it, once installed.
keep_instance_in_memory = None


def _instance_ufos_in_memory():
    try:
        from fontmake.font_project import FontProject
        from ufoLib2.objects import font as font_module, layer as layer_module, layerSet as layer_set_module
        from ufoLib2.objects.misc import _prune_object_libs
    except ImportError:
        return
    if not (_source_is(FontProject.interpolate_instance_ufos, "4413152e2466dc38")
            and _source_is(FontProject.save_ufo_as, "a627558bdf689b82")
            and _source_is(FontProject._run_from_designspace_static, "deaa7f0621554739")
            and _source_is(FontProject.run_from_ufos, "ce2012d285981dd8")
            and _source_is(font_module.Font.save, "dcff073c9da6f046") and _source_is(font_module.Font.write, "86318e890b282011")
            and _source_is(layer_module.Layer.write, "38bb5c856dbc7ef4")
            and _source_is(layer_set_module.LayerSet.write, "f9153c2d4571d7e5")):
        return
    interpolate, run_static = FontProject.interpolate_instance_ufos, FontProject._run_from_designspace_static
    fetch_glyph_identifiers = layer_module._fetch_glyph_identifiers

    def kept_in_memory(font, path):
        # What Font.save changes in the font it writes, a new one to a new path: its libs'
        # object libs pruned, font and glyphs, and the path remembered.
        _prune_object_libs(font.lib, {g.identifier for g in font.guidelines if g.identifier is not None})
        for layer in font.layers:
            for glyph in layer:
                _prune_object_libs(glyph.lib, fetch_glyph_identifiers(glyph))
            layer._glyphSet = None
        font._path = os.path.normpath(os.fspath(path))

    global keep_instance_in_memory
    keep_instance_in_memory = kept_in_memory

    def _run_from_designspace_static(self, designspace, outputs, *args, **kwargs):
        # The files are read when they are asked for ("ufo"), or read back when the instances
        # are built a second time (run_from_ufos reloads them for TrueType after CFF).
        outputs_read = "ufo" in outputs or ("ttf" in outputs and ("otf" in outputs or "otf-cff2" in outputs))
        self._quillery_in_memory = not outputs_read
        try:
            return run_static(self, designspace, outputs, *args, **kwargs)
        finally:
            del self._quillery_in_memory

    def interpolate_instance_ufos(self, *args, **kwargs):
        if not getattr(self, "_quillery_in_memory", False):
            yield from interpolate(self, *args, **kwargs)
            return
        self.save_ufo_as = kept_in_memory
        try:
            yield from interpolate(self, *args, **kwargs)
        finally:
            del self.save_ufo_as

    FontProject._run_from_designspace_static = _run_from_designspace_static
    FontProject.interpolate_instance_ufos = interpolate_instance_ufos


def install():
    _keep_contextual_sizes()
    _inline_flattening()
    _set_for_flat_points()
    _keep_closures()
    _bounds_from_arrays()
    _instance_ufos_in_memory()
    _keep_deltas()
