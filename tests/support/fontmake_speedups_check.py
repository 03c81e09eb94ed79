#!/usr/bin/python3
"""Checks fontmake_speedups.py's stand-ins against the functions they replace.

The same curves are flattened by booleanOperations' own function and by the stand-in (among them
curves whose points come near their handles' lines, handles shorter and coordinates larger than
the stand-in's bounds), and the same flat points are kept by both; the same
feature code is compiled by fontTools with and without the kept sizes and pickled copies, in two
glyph orders, twice each; the
glyphs each script reaches are followed through GSUB with and without the kept tables and
closures, twice over and for two feature codes; the boxes of glyphs (integral, half, negative
zero and large coordinates, one point, none) are worked out alike; two sets of masters are
interpolated at the same places, each set in turn; an instance UFO kept in memory
is left as writing it leaves it. Every result must be the same, to the last bit and byte. Prints what was compared; the status is 1 when anything
differs, 3 when a library is another version than the stand-ins were written from (so they are
not installed and fontmake runs as it is).
"""
import random
import sys
import tempfile

from booleanOperations import flatten
from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
from fontTools.ttLib import TTFont

import fontmake_speedups

GLYPHS = [".notdef"] + [f"g{i}" for i in range(40)]

# Contextual substitutions and positionings of every format: single glyphs (format 1), classes
# that partition (format 2), overlapping classes (format 3), explicit subtable breaks, and lookups
# that the rules call.
FEATURES = """
@A = [g1 g2 g3];
@B = [g4 g5];
@C = [g2 g6 g7];
lookup one { sub g1 by g10; sub g2 by g11; sub g4 by g12; } one;
lookup two { sub g5 by g13; sub g6 by g14; } two;
lookup pair { pos g1 g4 -30; pos @A @B 12; } pair;
feature calt {
    sub g1' lookup one g2;
    sub g2' lookup one g3 g4;
    sub g4' lookup one g5;
    subtable;
    sub @A' lookup one @B;
    sub @B' lookup two @A @A;
    subtable;
    sub @A' lookup one @C;
    sub g20 @C' lookup two g21;
    sub [g8 g9]' lookup one [g1 g2] g3;
} calt;
feature kern {
    pos g1' lookup pair g4;
    pos @A' lookup pair @B;
    pos g30 @A' lookup pair @B g31;
} kern;
"""


def curves(count):
    rng = random.Random(7)

    def point():
        k = rng.random()
        if k < 0.3:
            return (rng.randint(-300, 300), rng.randint(-300, 300))
        if k < 0.6:
            return (rng.randint(-50, 50) * 0.5, rng.randint(-50, 50) * 0.25)
        return (rng.uniform(-300, 300), rng.uniform(-300, 300))

    out = [
        [(0, 0), (0, 0), (100, 100), (100, 100)],  # off-curves on the on-curves: a line
        [(0, 0), (30, 30), (60, 60), (100, 100)],  # off-curves on the line between
        [(0, 0), (0, 55), (45, 100), (100, 100)],
        [(0, 0), (1, 2), (2, 1), (2.12, 0)],  # short: few steps
        [(0.0, 0.0), (1e-9, 0.0), (2e-9, 0.0), (3e-9, 1e-9)],  # within epsilon everywhere
        [(0, 0), (0, 0.0005), (100, 99.9995), (100, 100)],  # handles shorter than the stand-in's bound
        [(1e5 - 50, 0), (1e5 - 20, 50), (1e5 + 20, 50), (1e5 + 50, 0)],  # coordinates beyond it
        [(0, 0), (33, 33.0000001), (66, 66), (100, 100)],  # an off-curve a hair off the line
        [(0, 0), (40, 1e-7), (60, 100), (100, 100)],  # points that approach the handle's line
    ]
    while len(out) < count:
        a, d = point(), point()
        r = rng.random()
        if r < 0.1:
            b, c = a, d
        elif r < 0.2:
            b, c = (a[0], a[1] + rng.randint(1, 5)), (d[0], d[1] - rng.randint(0, 5))
        elif r < 0.3:
            b, c = ((2 * a[0] + d[0]) / 3, (2 * a[1] + d[1]) / 3), ((a[0] + 2 * d[0]) / 3, (a[1] + 2 * d[1]) / 3)
        elif r < 0.35:
            d, b, c = (a[0] + 1.06, a[1] + 2.12), point(), point()
        elif r < 0.5:
            # off-curves near the line between the on-curves, by a little or a great deal
            off = 10.0 ** rng.randint(-12, 0)
            u, v = rng.random(), rng.random()
            b = (a[0] + u * (d[0] - a[0]) + rng.uniform(-off, off), a[1] + u * (d[1] - a[1]))
            c = (a[0] + v * (d[0] - a[0]), a[1] + v * (d[1] - a[1]) + rng.uniform(-off, off))
        elif r < 0.55:
            # handles a hair long, or moved about the largest coordinates the stand-in bounds
            k = rng.choice([1e-4, 1e-3, 2e-3, 0.1])
            o = rng.choice([0, 0, 99_900, 100_000, -100_100])
            a, d = (a[0] * k + o, a[1] * k), (d[0] * k + o, d[1] * k)
            b, c = (a[0] + 1e-3, a[1]), (d[0], d[1] - 1.0001e-3)
        else:
            b, c = point(), point()
        out.append([a, b, c, d])
    return out


def flattened(function, segments):
    out = []
    for segment in segments:
        try:
            out.append(repr(function(segment)))
        except Exception as e:  # the same failure is the same result
            out.append(type(e).__name__)
    return out


def flat_point_lists(segments):
    """Lists of scaled points as the flattening gives them, and others with points repeated."""
    rng = random.Random(11)
    out = [flatten._scalePoints(flatten._flattenSegment(segment), scale=flatten.clipperScale) for segment in segments[:500]]
    for _ in range(500):
        out.append([(rng.randint(0, 6), rng.randint(0, 6)) for _ in range(rng.randint(1, 30))])
    return out


def checked(function, point_lists):
    return [repr(function(list(points))) for points in point_lists]


# The same glyphs in another order, the classes' glyphs scattered: their coverage and class
# definitions compile to other ranges, so the same candidates have other sizes.
SCATTERED = [".notdef"] + random.Random(7).sample(GLYPHS[1:], len(GLYPHS) - 1)


def compiled():
    """The feature code's tables in each glyph order, each compiled twice (the second build of
    the same subtables as a family's next static instance builds them)."""
    tables = []
    for order in (GLYPHS, SCATTERED, GLYPHS, SCATTERED):
        font = TTFont()
        font.setGlyphOrder(order)
        addOpenTypeFeaturesFromString(font, FEATURES)
        tables.append({tag: font[tag].compile(font) for tag in ("GSUB", "GPOS")})
    return tables


# Two feature codes of the same glyphs: the second reaches other glyphs from the same characters.
CLOSURE_FEATURES = [
    "lookup l { sub g1 by g10; } l;\nfeature ccmp { sub g2 by g11 g12; lookup l; } ccmp;\n"
    "feature liga { sub g3 g4 by g13; sub g11 by g14; } liga;\n",
    "feature ccmp { sub g2 by g15; sub g5 by g16; } ccmp;\n",
]
CMAP = {0x41 + i: f"g{i}" for i in range(1, 8)}


def classified(feature_texts):
    """Each code's scripts' glyphs, as the mark and cursive writers classify them, asked twice."""
    from fontTools.feaLib.parser import Parser
    from io import StringIO
    from ufo2ft import util

    out = []
    for text in feature_texts:
        for _ in range(2):
            fea = Parser(StringIO(text), glyphNames=GLYPHS).parse()
            gsub = util.compileGSUB(fea, GLYPHS)
            groups = util.classifyGlyphs(lambda uv: "even" if uv % 2 == 0 else ("odd" if uv < 0x46 else None), CMAP, gsub)
            out.append({k: sorted(v) for k, v in sorted(groups.items())})
    return out


def glyph_boxes():
    """The boxes fontTools gives glyphs of every kind of coordinate, and the empty glyph's."""
    from fontTools.ttLib.tables import _g_l_y_f

    rng = random.Random(7)
    lists = [[], [(3, -4)], [(-0.0, 0.0), (0.0, -0.0)], [(0.5, -0.5), (1.5, 2.5), (-2.5, -1.5)],
             [(1e6 + 0.5, -1e6 - 0.5), (12, 12.0)]]
    for _ in range(300):
        lists.append([(rng.choice([rng.randint(-2000, 2000), rng.randint(-4000, 4000) / 2, rng.uniform(-3000, 3000)]),
                       rng.choice([rng.randint(-2000, 2000), rng.randint(-4000, 4000) / 2, rng.uniform(-3000, 3000)]))
                      for _ in range(rng.randint(1, 40))])
    out = []
    for points in lists:
        glyph = _g_l_y_f.Glyph()
        glyph.numberOfContours = 1 if points else 0
        glyph.coordinates = _g_l_y_f.GlyphCoordinates(points)
        glyph.endPtsOfContours = [len(points) - 1] if points else []
        glyph.flags = bytearray([1] * len(points))
        glyph.recalcBounds(None)
        out.append(repr((glyph.xMin, glyph.yMin, glyph.xMax, glyph.yMax)))
    return out


def a_font():
    import ufoLib2

    font = ufoLib2.Font()
    font.info.familyName = "Check"
    font.appendGuideline({"x": 10, "identifier": "kept"})
    font.lib["public.objectLibs"] = {"kept": {"a": 1}, "gone": {"b": 2}, "empty-but-kept": {}}
    glyph = font.newGlyph("a")
    glyph.appendGuideline({"y": 5, "identifier": "g1"})
    glyph.lib["public.objectLibs"] = {"g1": {"c": 3}, "stale": {"d": 4}}
    font.newLayer("background").newGlyph("a").lib["public.objectLibs"] = {"x": {}}
    return font


def variators():
    """Two sets of masters on two axes (the corners, a middle and an intermediate master), each a
    number per glyph, as fontmake's interpolation holds them."""
    from fontmake.instantiator import Variator

    r = random.Random(11)
    locations = [{}, {"wght": 1.0}, {"wdth": -1.0}, {"wght": 1.0, "wdth": -1.0}, {"wght": 0.4}, {"wght": 0.5, "wdth": -0.3}]
    return [Variator.from_masters([(loc, r.uniform(-500, 1500)) for loc in locations], ["wght", "wdth"]) for _ in range(2)]


def interpolated(variators, locations):
    """Each variator at each location, taken in turn."""
    return [repr(v.instance_at(loc)) for loc in locations for v in variators]


def state(font):
    return (font.path, dict(font.lib), [(layer.name, [(g.name, dict(g.lib)) for g in layer]) for layer in font.layers])


def main():
    segments = curves(4000)
    own_flat = flattened(flatten._flattenSegment, segments)
    point_lists = flat_point_lists(segments)
    own_checked = checked(flatten._checkFlatPoints, point_lists)
    own_tables = compiled()
    own_classes = classified(CLOSURE_FEATURES)
    own_boxes = glyph_boxes()
    masters = variators()
    r = random.Random(5)
    places = [{"wght": 1.0}, {}] + [{"wght": r.uniform(0, 1), "wdth": r.uniform(-1, 0)} for _ in range(40)]
    own_instances = interpolated(masters, places)
    own_function = flatten._flattenSegment
    from fontmake.font_project import FontProject
    with tempfile.TemporaryDirectory() as folder:
        written_path = folder + "/./instance.ufo"
        written = a_font()
        FontProject().save_ufo_as(written, written_path)
        written_state = state(written)
    fontmake_speedups.install()
    if flatten._flattenSegment is own_function:
        print("the stand-ins are not installed: booleanOperations or fontTools is another version")
        return 3
    differ = [i for i, (a, b) in enumerate(zip(own_flat, flattened(flatten._flattenSegment, segments))) if a != b]
    for i in differ[:5]:
        print(f"curve {segments[i]} flattens otherwise")
    checked_alike = own_checked == checked(flatten._checkFlatPoints, point_lists)
    tables = compiled()
    for i, (own, kept_sizes) in enumerate(zip(own_tables, tables)):
        for tag in own:
            if own[tag] != kept_sizes[tag]:
                print(f"{tag} compiles otherwise (build {i + 1})")
    classes = classified(CLOSURE_FEATURES)
    boxes_alike = own_boxes == glyph_boxes()
    instances_alike = own_instances == interpolated(masters, places) == interpolated(masters, places)
    kept = a_font()
    fontmake_speedups.keep_instance_in_memory(kept, written_path)
    written_alike = state(kept) == written_state
    print(f"{len(segments)} curves, {len(segments) - len(differ)} flattened alike; "
          f"{len(point_lists)} lists of flat points kept alike: {checked_alike}; "
          f"the contextual lookups of calt and kern compiled alike: {own_tables == tables}; "
          f"the scripts' glyphs followed alike: {own_classes == classes}; "
          f"{len(own_boxes)} glyphs' boxes alike: {boxes_alike}; "
          f"{len(own_instances)} values at instances interpolated alike: {instances_alike}; "
          f"an instance kept in memory as written: {written_alike}")
    return 1 if differ or not checked_alike or own_tables != tables or own_classes != classes or not boxes_alike or not instances_alike or not written_alike else 0


if __name__ == "__main__":
    sys.exit(main())
