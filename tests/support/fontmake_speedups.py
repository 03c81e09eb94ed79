"""Faster stand-ins for two pieces of fontmake's libraries that do the same arithmetic.

The tests build many fonts with fontmake, and two pieces of its libraries take a large share of
that time while repeating or calling out work they could keep:

- fontTools' contextual lookup builder compiles each candidate format of a subtable to learn its
  size, then compiles the same candidates again when it picks the smallest. The sizes are kept
  for the one build here, so each candidate is compiled once. (A third of Noto Serif
  Devanagari's static build went to those compilations.)
- booleanOperations flattens every curve into short lines before merging overlaps, through
  small functions called tens of millions of times. The stand-ins compute the same expressions,
  in the same order and with the same operators, inline, and work out each curve's coefficients
  once instead of once per point.

The fonts built are byte for byte the same. Each stand-in replaces a function only while that
function's source is the one it was written from (compared by digest): another version of a
library is run as it is.
"""
import hashlib
import inspect
import math


def _source_is(function, digest):
    try:
        return hashlib.sha256(inspect.getsource(function).encode()).hexdigest()[:16] == digest
    except (OSError, TypeError):
        return False


def _keep_contextual_sizes():
    try:
        from fontTools.otlLib import builder
    except ImportError:
        return
    cls = builder.ChainContextualBuilder
    if not (_source_is(cls.getCompiledSize_, "422e4c649531e693") and _source_is(cls.build, "58601891b3957073")):
        return
    size_of, build = cls.getCompiledSize_, cls.build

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
        try:
            return build(self)
        finally:
            del self._quillery_sizes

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
            if not (
                abs(sqrt((x2 - x) ** 2 + (y2 - y) ** 2) + sqrt((x - x3) ** 2 + (y - y3) ** 2) - near_end) < epsilon
            ) and not (
                abs(sqrt((x0 - x) ** 2 + (y0 - y) ** 2) + sqrt((x - x1) ** 2 + (y - y1) ** 2) - near_start) < epsilon
            ):
                flat.append(pt)
            t += step
        flat.append(onCurve2)
        return flat

    flatten._flattenSegment = _flattenSegment


def install():
    _keep_contextual_sizes()
    _inline_flattening()
