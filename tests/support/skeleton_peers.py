#!/usr/bin/python3
"""Independent raster measures for the skeletoniser's tests: scipy's exact Euclidean distance
transform at given pixels, and scikit-image's skeleton of the same mask. `edt MASK POINTS` prints one distance per line of
POINTS ("x y" pixel coordinates, centres at whole numbers); `skeleton MASK` prints the skeleton pixels, "x y" per line.

The mask file holds its width and height on the first line, then one line of 0/1 characters per
row, top row first."""
import sys

import numpy as np
from scipy import ndimage
from skimage.morphology import skeletonize


def read_mask(path):
    with open(path, encoding="ascii") as f:
        w, h = (int(v) for v in f.readline().split())
        rows = [f.readline().strip() for _ in range(h)]
    return np.array([[c == "1" for c in row[:w]] for row in rows], dtype=bool)


def main():
    mode, path = sys.argv[1], sys.argv[2]
    mask = read_mask(path)
    if mode == "edt":
        # Distance from each ink pixel centre to the nearest background pixel centre.
        dist = ndimage.distance_transform_edt(np.pad(mask, 1))[1:-1, 1:-1]
        with open(sys.argv[3], encoding="ascii") as f:
            points = f.read().splitlines()
        xs, ys = [], []
        for line in points:
            x, y = (float(v) for v in line.split())
            xs.append(x)
            ys.append(y)
        # Between pixel centres the distance is interpolated linearly.
        values = ndimage.map_coordinates(dist, [ys, xs], order=1, mode="constant", cval=0.0)
        for v in values:
            print(f"{v:.4f}")
    elif mode == "skeleton":
        ys, xs = np.nonzero(skeletonize(mask))
        for x, y in zip(xs, ys):
            print(x, y)


if __name__ == "__main__":
    main()
