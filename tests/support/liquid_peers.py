#!/usr/bin/env python3
"""Independent answers for the liquid and inflate tests, from SciPy, scikit-image and Shapely.

  liquid_peers.py edt W H mask.bin out.bin       distances to the nearest set pixel (float64)
  liquid_peers.py label W H mask.bin out.bin     4-connected labels of the unset pixels (int32)
  liquid_peers.py contours NX NY field.bin       zero-level points, one "x y" line each
  liquid_peers.py buffer-iou R stroke.txt rings.txt
      stroke.txt: "x y" lines of a polyline; rings.txt: our outline, rings separated by blank
      lines. Prints the IoU of our filled outline with the polyline buffered by R.
Masks are W × H bytes row by row; fields (NX + 1) × (NY + 1) float64, row j = grid row j.
"""

import sys

import numpy as np


def read_mask(w, h, path):
    return np.fromfile(path, dtype=np.uint8).reshape(h, w)


def main(argv):
    what = argv[1]
    if what == "edt":
        from scipy import ndimage
        w, h = int(argv[2]), int(argv[3])
        mask = read_mask(w, h, argv[4])
        ndimage.distance_transform_edt(mask == 0).astype(np.float64).tofile(argv[5])
    elif what == "label":
        from scipy import ndimage
        w, h = int(argv[2]), int(argv[3])
        mask = read_mask(w, h, argv[4])
        labels, _ = ndimage.label(mask == 0, structure=[[0, 1, 0], [1, 1, 1], [0, 1, 0]])
        labels.astype(np.int32).tofile(argv[5])
    elif what == "contours":
        from skimage import measure
        nx, ny = int(argv[2]), int(argv[3])
        field = np.fromfile(argv[4], dtype=np.float64).reshape(ny + 1, nx + 1)
        for contour in measure.find_contours(field, 0.0):
            for row, col in contour:
                print(f"{col!r} {row!r}")
    elif what == "buffer-iou":
        from shapely.geometry import LineString, Point, Polygon
        from shapely.ops import unary_union
        radius = float(argv[2])
        with open(argv[3]) as f:
            pts = [tuple(map(float, line.split())) for line in f if line.strip()]
        theirs = (LineString(pts) if len(pts) > 1 else Point(pts[0])).buffer(radius, resolution=64)
        rings, current = [], []
        with open(argv[4]) as f:
            for line in f:
                if line.strip():
                    current.append(tuple(map(float, line.split())))
                elif current:
                    rings.append(current)
                    current = []
        if current:
            rings.append(current)
        # Even-odd filling of our rings: a counter is a ring inside another.
        ours = None
        for ring in rings:
            poly = Polygon(ring).buffer(0)
            ours = poly if ours is None else ours.symmetric_difference(poly)
        inter = ours.intersection(theirs).area
        union = unary_union([ours, theirs]).area
        print(inter / union)
    else:
        raise SystemExit(f"unknown request {what}")


if __name__ == "__main__":
    main(sys.argv)
