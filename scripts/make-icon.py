#!/usr/bin/env python3
"""Draws the application icon (data/icon/quillery.png): a green Q on a dark rounded square.

Run once by hand when the design changes; the PNG is committed and embedded in the program.
Signed distances give anti-aliased edges without supersampling.
"""
import math
import struct
import sys
import zlib

SIZE = 512
BACK = (0x26, 0x26, 0x26)
ACCENT = (0x4A, 0xDE, 0x80)


def rounded_square(x, y):
    half, radius = 232.0, 104.0
    qx = abs(x - 256.0) - (half - radius)
    qy = abs(y - 256.0) - (half - radius)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def ring(x, y):
    return abs(math.hypot(x - 244.0, y - 240.0) - 132.0) - 26.0


def capsule(x, y, ax, ay, bx, by, r):
    px, py, dx, dy = x - ax, y - ay, bx - ax, by - ay
    t = max(0.0, min(1.0, (px * dx + py * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - dx * t, py - dy * t) - r


def coverage(d):
    return max(0.0, min(1.0, 0.5 - d))


def pixel(x, y):
    back = coverage(rounded_square(x, y))
    if back <= 0.0:
        return (0, 0, 0, 0)
    mark = coverage(min(ring(x, y), capsule(x, y, 300.0, 300.0, 404.0, 410.0, 26.0)))
    rgb = [round(b * (1.0 - mark) + a * mark) for b, a in zip(BACK, ACCENT)]
    return (*rgb, round(255 * back))


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main(path):
    rows = []
    for j in range(SIZE):
        row = []
        for i in range(SIZE):
            row.extend(pixel(i + 0.5, j + 0.5))
        rows.append(row)
    with open(path, "wb") as out:
        out.write(png(SIZE, SIZE, rows))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "data/icon/quillery.png")
