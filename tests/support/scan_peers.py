#!/usr/bin/python3
"""Independent image work for the scan and writing-grid tests: files written by PIL with the grey
each should decode to, OpenCV's connected components, potrace's traced areas, and filled
writing-grid photographs drawn from a rendered sheet."""
import json
import os
import subprocess
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFont


def on_white(rgba):
    """The grey of 8-bit RGBA composed on white, rounded half away from zero."""
    rgba = rgba.astype(np.float64)
    r, g, b, a = rgba[..., 0], rgba[..., 1], rgba[..., 2], rgba[..., 3]
    alpha = a / 255.0
    luma = 0.0722 * b + (0.7152 * g + 0.2126 * r)
    return np.clip(np.floor((1.0 - alpha) * 255.0 + luma * alpha + 0.5), 0, 255).astype(np.uint8)


def scale16(v):
    return ((v.astype(np.uint64) * 255 + 32895) >> 16).astype(np.uint8)


def decode_cases(out):
    rng = np.random.default_rng(7)
    w, h = 37, 23
    grey = rng.integers(0, 256, (h, w), dtype=np.uint8)
    grey16 = rng.integers(0, 65536, (h, w), dtype=np.uint16)
    rgb = rng.integers(0, 256, (h, w, 3), dtype=np.uint8)
    alpha = rng.integers(0, 256, (h, w), dtype=np.uint8)
    alpha[0, :5] = 0
    alpha[1, :5] = 255
    rgba = np.dstack([rgb, alpha])
    opaque = np.dstack([rgb, np.full((h, w), 255, np.uint8)])
    cases = []

    def save(name, image, ext, expected=None, **options):
        path = os.path.join(out, name + "." + ext)
        image.save(path, **options)
        if expected is None:
            # What PIL itself decodes from the file, composed on white.
            expected = on_white(np.asarray(Image.open(path).convert("RGBA")))
        expected.tofile(os.path.join(out, name + ".grey"))
        cases.append("%s %s %d %d" % (name, path, w, h))

    save("png_grey8", Image.fromarray(grey, "L"), "png", grey)
    save("png_grey16", Image.fromarray(grey16, "I;16"), "png", scale16(grey16))
    pal = Image.fromarray(rgb).quantize(colors=16)
    pal.info["transparency"] = bytes([0, 128, 255] + [255] * 13)
    save("png_palette", pal, "png", None, transparency=bytes([0, 128, 255] + [255] * 13))
    save("png_grey_alpha", Image.fromarray(np.dstack([grey, alpha]), "LA"), "png")
    save("png_rgba", Image.fromarray(rgba, "RGBA"), "png", on_white(rgba))
    save("tiff_lzw", Image.fromarray(rgb, "RGB"), "tif", on_white(opaque), compression="tiff_lzw")
    save("tiff_grey16", Image.fromarray(grey16, "I;16"), "tif", scale16(grey16))
    save("tiff_rgba", Image.fromarray(rgba, "RGBA"), "tif", on_white(rgba), compression="tiff_lzw")
    # Bilevel and palette images take libtiff's general reader.
    save("tiff_bilevel", Image.fromarray(grey > 128).convert("1"), "tif", None, compression="group4")
    save("tiff_palette", Image.fromarray(rgb).quantize(colors=16), "tif")
    save("bmp_24", Image.fromarray(rgb, "RGB"), "bmp", on_white(opaque))
    save("bmp_32", Image.fromarray(opaque, "RGBA"), "bmp")
    save("jpeg_rgb", Image.fromarray(rgb, "RGB"), "jpg", None, quality=90)
    save("jpeg_grey", Image.fromarray(grey, "L"), "jpg", None, quality=90)
    print("\n".join(cases))


def components(path, threshold):
    import cv2
    img = np.asarray(Image.open(path).convert("L"))
    ink = (img <= threshold).astype(np.uint8)
    n, labels, stats, _ = cv2.connectedComponentsWithStats(ink, connectivity=8)
    rows = sorted((int(s[1]), int(s[0]), int(s[2]), int(s[3]), int(s[4])) for s in stats[1:])
    for y, x, w, h, area in rows:
        print(x, y, w, h, area)


def skimage_otsu(path):
    from skimage.filters import threshold_otsu
    print(int(threshold_otsu(np.asarray(Image.open(path).convert("L")))))


def polygon_area(ring):
    area = 0.0
    for (x0, y0), (x1, y1) in zip(ring, ring[1:] + ring[:1]):
        area += x0 * y1 - x1 * y0
    return area / 2.0


def potrace_areas(folder):
    """The filled area of potrace's tracing of every PBM file of the folder, and how many pixels of
    its tracing filled back (potrace's own renderer, half coverage) differ from the PBM's ink."""
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".pbm"):
            continue
        path = os.path.join(folder, name)
        run = subprocess.run(["potrace", "-b", "geojson", "-o", "-", path], check=True, capture_output=True)
        doc = json.loads(run.stdout)
        total = 0.0
        for feature in doc["features"]:
            geometry = feature["geometry"]
            polygons = [geometry["coordinates"]] if geometry["type"] == "Polygon" else geometry["coordinates"]
            for polygon in polygons:
                for ring in polygon:
                    total += polygon_area([tuple(p) for p in ring[:-1]])
        out = os.path.join(folder, name[:-4] + ".pgm")
        subprocess.run(["potrace", "-b", "pgm", "-o", out, path], check=True)
        filled = np.asarray(Image.open(out).convert("L")) < 128
        ink = np.asarray(Image.open(path).convert("L")) < 128
        print(name[:-4], abs(total), int((filled != ink).sum()))


def grid_photo(pdf, font, cells, out, rotation, warp, dpi=150):
    """The sheet rendered, the cells' letters drawn on their baselines, turned by
    `rotation` quarter turns clockwise and warped in perspective when `warp` is set (at `dpi`, 150
    unless given). Prints the
    homography from sheet millimetres to the photograph's pixels."""
    import cv2
    base = out + ".page"
    subprocess.run(["pdftoppm", "-r", str(dpi), "-png", "-singlefile", pdf, base], check=True)
    page = Image.open(base + ".png").convert("L")
    px = dpi / 25.4
    draw = ImageDraw.Draw(page)
    with open(cells) as f:
        for line in f:
            code, x0, baseline, em = line.split()
            face = ImageFont.truetype(font, size=max(1, int(round(float(em) * px))))
            draw.text((float(x0) * px, float(baseline) * px), chr(int(code)), fill=0, font=face, anchor="ls")
    W, H = page.size
    # Continuous pixel coordinates of the page onto those of the turned image.
    turns = {1: Image.Transpose.ROTATE_270, 2: Image.Transpose.ROTATE_180, 3: Image.Transpose.ROTATE_90}
    turn = [np.eye(3), np.array([[0, -1, H], [1, 0, 0], [0, 0, 1.0]]), np.array([[-1, 0, W], [0, -1, H], [0, 0, 1.0]]),
            np.array([[0, 1, 0], [-1, 0, W], [0, 0, 1.0]])][rotation]
    if rotation:
        page = page.transpose(turns[rotation])
    sheet = np.array([[px, 0, 0], [0, px, 0], [0, 0, 1.0]])
    total = turn @ sheet
    if warp:
        w, h = page.size
        src = np.float32([[0, 0], [w, 0], [0, h], [w, h]])
        dst = np.float32([[0.04 * w, 0.02 * h], [0.97 * w, 0.05 * h], [0.01 * w, 0.96 * h], [0.93 * w, 0.99 * h]])
        # OpenCV works on pixel centres: the same map between continuous coordinates.
        m = cv2.getPerspectiveTransform(src - 0.5, dst - 0.5)
        centred = np.array([[1, 0, 0.5], [0, 1, 0.5], [0, 0, 1.0]]) @ m @ np.array([[1, 0, -0.5], [0, 1, -0.5], [0, 0, 1.0]])
        page = Image.fromarray(cv2.warpPerspective(np.asarray(page), m, (w, h), flags=cv2.INTER_LINEAR,
                                                   borderValue=255))
        total = centred @ total
        # The reference map through the four square centres, as the detection pairs them.
        ref = np.float32([[13.5, 13.5], [196.5, 13.5], [13.5, 283.5], [196.5, 283.5]])
        landed = cv2.perspectiveTransform(ref.reshape(-1, 1, 2).astype(np.float64), total).reshape(-1, 2)
        total = cv2.getPerspectiveTransform(ref, landed.astype(np.float32))
    page.save(out)
    total = total / total[2, 2]
    print(" ".join("%.9g" % v for v in total.reshape(-1)))


if __name__ == "__main__":
    command = sys.argv[1]
    if command == "decode":
        decode_cases(sys.argv[2])
    elif command == "components":
        components(sys.argv[2], int(sys.argv[3]))
    elif command == "otsu":
        skimage_otsu(sys.argv[2])
    elif command == "potrace-areas":
        potrace_areas(sys.argv[2])
    elif command == "grid-photo":
        grid_photo(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5], int(sys.argv[6]), sys.argv[7] == "1",
                   int(sys.argv[8]) if len(sys.argv) > 8 else 150)
    else:
        sys.exit("unknown command " + command)
