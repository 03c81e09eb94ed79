"""Draws SVG files with fontTools' svgLib, an independent reader, for the comparison test.

For each file named on the command line, prints one line: the file name, a tab, then one
"area x0 y0 x1 y1 on-curve-count" group per contour separated by ";" (area signed, y down as in the file,
tight bounds), or "error" when svgLib cannot read it.
"""
import sys

from fontTools.pens.areaPen import AreaPen
from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.recordingPen import RecordingPen
from fontTools.svgLib import SVGPath


def contours(recording):
    current = []
    for op, args in recording.value:
        current.append((op, args))
        if op in ("closePath", "endPath"):
            yield current
            current = []
    if current:
        yield current


def main():
    for name in sys.argv[1:]:
        try:
            with open(name, "rb") as f:
                path = SVGPath.fromstring(f.read())
            rec = RecordingPen()
            path.draw(rec)
        except Exception:  # noqa: BLE001 - any failure of the peer is reported as such
            print(f"{name}\terror")
            continue
        groups = []
        for contour in contours(rec):
            area, bounds = AreaPen(), BoundsPen(None)
            for op, args in contour:
                # A filled open subpath is closed, as the importer closes it.
                op = "closePath" if op == "endPath" else op
                getattr(area, op)(*args)
                getattr(bounds, op)(*args)
            if bounds.bounds is None:
                continue
            # On-curve points: the start and every segment's end, the ends back at the start (within
            # 1e-6, as the importer merges them) not counted again.
            start = contour[0][1][0]
            ends = [args[-1] for op, args in contour if op in ("lineTo", "curveTo", "qCurveTo")]
            while ends and abs(ends[-1][0] - start[0]) < 1e-6 and abs(ends[-1][1] - start[1]) < 1e-6:
                ends.pop()
            on_curve = 1 + len(ends)
            groups.append("{} {} {} {} {} {}".format(area.value, *bounds.bounds, on_curve))
        print(name + "\t" + ";".join(groups))


main()
