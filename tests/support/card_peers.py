#!/usr/bin/python3
"""Specimen cards for the card tests, and the measures of the fonts made from them.

  render FONT DPI OUT.png [--blur] [--noise] [--turn DEG] [--fused] [--broken] [--invert]
      A card: a line of capitals, a line of lower case and a line of digits and signs drawn by hb-view at
      48 points, and a paragraph of 9-point text, at DPI dots per inch. PIL and OpenCV then blur
      it, add noise or turn it; --fused draws the lower-case line letter by letter with the r and
      s pushed into each other; --broken erases thin stripes across some letters; --invert
      gives light ink on dark paper.
  compare BUILT.ttf SOURCE.ttf [--turn DEG]
      For every glyph of BUILT with a character that SOURCE has: the overlap (intersection over
      union) of the two outlines filled on a grid, BUILT scaled by the ratio of the cap heights,
      SOURCE turned as the card was, both set on their baseline and left ink edge. Prints one JSON object: the IoU per
      character, and x-height / cap height of both fonts (measured on x and H).
"""
import json
import math
import subprocess
import sys
import tempfile

import cv2
import numpy as np
from fontTools.pens.basePen import BasePen
from fontTools.ttLib import TTFont
from PIL import Image, ImageDraw, ImageFont

CAPITALS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
LOWER = "abcdefghijklmnopqrstuvwxyz"
DIGITS = "1234567890 &$£+=<>/@"
PARAGRAPH = [
    "Le spécimen montre les lettres de la fonte, en grand puis en petit,",
    "pour que l'on voie leur dessin et leur gris dans le texte courant.",
]


def hb_line(font, text, px):
    """The text drawn by hb-view, black on white, as a grey array."""
    with tempfile.NamedTemporaryFile(suffix=".png") as out:
        subprocess.run(["hb-view", font, text, "--font-size=%d" % px, "--margin=0",
                        "--foreground=000000", "--background=FFFFFF", "-O", "png", "-o", out.name],
                       check=True)
        return np.asarray(Image.open(out.name).convert("L"))


def pil_line(font, text, px, squeeze):
    """The text drawn letter by letter with PIL; the letters of `squeeze` are pushed left into
    the letter before them by a fifth of their advance, so that their boxes overlap."""
    face = ImageFont.truetype(font, px)
    width = int(sum(face.getlength(c) for c in text)) + px
    image = Image.new("L", (width, int(px * 1.4)), 255)
    draw = ImageDraw.Draw(image)
    x = px * 0.1
    for c in text:
        if c in squeeze:
            x -= face.getlength(c) * 0.2
        draw.text((x, px * 0.1), c, font=face, fill=0)
        x += face.getlength(c)
    return np.asarray(image)


def paste(card, line, x, y):
    h, w = line.shape
    h = min(h, card.shape[0] - y)
    w = min(w, card.shape[1] - x)
    card[y:y + h, x:x + w] = np.minimum(card[y:y + h, x:x + w], line[:h, :w])


def break_letters(line, count):
    """White stripes, two pixels high or more, across the ink of a few letters, cutting them."""
    ink_cols = np.where((line < 128).any(axis=0))[0]
    if len(ink_cols) == 0:
        return line
    out = line.copy()
    rows = np.where((line < 128).any(axis=1))[0]
    mid = (rows[0] + rows[-1]) // 2
    stripe = max(2, (rows[-1] - rows[0]) // 30)
    span = ink_cols[-1] - ink_cols[0]
    for k in range(count):
        x0 = ink_cols[0] + span * (2 * k + 1) // (2 * count + 1)
        out[mid:mid + stripe, x0:x0 + span // (4 * count)] = 255
    return out


def render(args):
    font, dpi, out = args[0], int(args[1]), args[2]
    opts = args[3:]
    big = round(48 * dpi / 72)
    small = round(9 * dpi / 72)
    lines = [hb_line(font, CAPITALS, big),
             pil_line(font, LOWER, big, "s") if "--fused" in opts else hb_line(font, LOWER, big),
             hb_line(font, DIGITS, big)]
    if "--broken" in opts:
        lines[0] = break_letters(lines[0], 2)
    para = [hb_line(font, t, small) for t in PARAGRAPH]
    margin = big
    width = max(max(l.shape[1] for l in lines), max(p.shape[1] for p in para)) + 2 * margin
    height = margin * 2 + sum(l.shape[0] for l in lines) + big // 2 * len(lines) + sum(p.shape[0] for p in para) + big
    card = np.full((height, width), 255, np.uint8)
    y = margin
    for l in lines:
        paste(card, l, margin, y)
        y += l.shape[0] + big // 2
    y += big // 2
    for p in para:
        paste(card, p, margin, y)
        y += p.shape[0]
    if "--turn" in opts:
        deg = float(opts[opts.index("--turn") + 1])
        m = cv2.getRotationMatrix2D((width / 2, height / 2), deg, 1.0)
        card = cv2.warpAffine(card, m, (width, height), flags=cv2.INTER_LINEAR, borderValue=255)
    if "--blur" in opts:
        card = cv2.GaussianBlur(card, (0, 0), dpi / 150.0)
    if "--noise" in opts:
        rng = np.random.default_rng(11)
        card = np.clip(card.astype(np.float64) + rng.normal(0, 12, card.shape), 0, 255).astype(np.uint8)
    if "--invert" in opts:
        card = 255 - card
    Image.fromarray(card, "L").save(out)
    print(json.dumps({"text": "\n".join([CAPITALS, LOWER, DIGITS]), "width": width, "height": height},
                     ensure_ascii=False))


class Polygons(BasePen):
    """The outline as closed polygons, curves cut into short straight pieces."""

    def __init__(self, glyphset):
        super().__init__(glyphset)
        self.polys, self.cur = [], []

    def _moveTo(self, p):
        self.cur = [p]

    def _lineTo(self, p):
        self.cur.append(p)

    def _curveToOne(self, p1, p2, p3):
        p0 = self.cur[-1]
        for i in range(1, 17):
            t = i / 16
            a = (1 - t) ** 3
            b = 3 * (1 - t) ** 2 * t
            c = 3 * (1 - t) * t * t
            d = t ** 3
            self.cur.append((a * p0[0] + b * p1[0] + c * p2[0] + d * p3[0],
                             a * p0[1] + b * p1[1] + c * p2[1] + d * p3[1]))

    def _qCurveToOne(self, p1, p2):
        p0 = self.cur[-1]
        for i in range(1, 17):
            t = i / 16
            self.cur.append(((1 - t) ** 2 * p0[0] + 2 * (1 - t) * t * p1[0] + t * t * p2[0],
                             (1 - t) ** 2 * p0[1] + 2 * (1 - t) * t * p1[1] + t * t * p2[1]))

    def _closePath(self):
        if len(self.cur) > 2:
            self.polys.append(self.cur)
        self.cur = []

    _endPath = _closePath


def polygons(font, name, scale, turn=0.0):
    """The glyph's polygons scaled, then turned by `turn` degrees (counter-clockwise, y up) about
    the middle of its ink on the baseline, as a card turned by that much turns its signs."""
    glyphset = font.getGlyphSet()
    pen = Polygons(glyphset)
    glyphset[name].draw(pen)
    polys = [[(x * scale, y * scale) for x, y in poly] for poly in pen.polys]
    if turn and polys:
        xs = [x for p in polys for x, _ in p]
        cx = (min(xs) + max(xs)) / 2
        c, s = math.cos(math.radians(turn)), math.sin(math.radians(turn))
        polys = [[(cx + (x - cx) * c - y * s, (x - cx) * s + y * c) for x, y in p] for p in polys]
    return polys


def fill(polys, x0, size=400, cell=4.0):
    """The polygons filled (even-odd) on a grid of `cell` units, their ink edge at x0 moved to 0."""
    mask = np.zeros((size, size), np.uint8)
    for poly in polys:
        pts = np.array([[(x - x0) / cell + 20, size - 100 - y / cell] for x, y in poly], np.int32)
        one = np.zeros_like(mask)
        cv2.fillPoly(one, [pts], 1)
        mask ^= one
    return mask


def cap_and_x(font, cmap):
    glyphset = font.getGlyphSet()

    def top(ch):
        name = cmap.get(ord(ch))
        if name is None:
            return None
        polys = polygons(font, name, 1.0)
        return max(y for poly in polys for _, y in poly) if polys else None

    return top("H"), top("x")


def compare(args):
    built, source = TTFont(args[0]), TTFont(args[1])
    turn = float(args[args.index("--turn") + 1]) if "--turn" in args else 0.0
    bcmap, scmap = built.getBestCmap(), source.getBestCmap()
    bcap, bx = cap_and_x(built, bcmap)
    scap, sx = cap_and_x(source, scmap)
    scale = scap / bcap
    ious = {}
    for code, name in sorted(bcmap.items()):
        if code == 0x20 or code not in scmap:
            continue
        a = polygons(built, name, scale)
        b = polygons(source, scmap[code], 1.0, turn)
        if not a or not b:
            continue
        ma = fill(a, min(x for p in a for x, _ in p))
        mb = fill(b, min(x for p in b for x, _ in p))
        union = np.logical_or(ma, mb).sum()
        ious[chr(code)] = float(np.logical_and(ma, mb).sum() / union) if union else 0.0
    print(json.dumps({"iou": ious, "built_ratio": bx / bcap, "source_ratio": sx / scap}))


if __name__ == "__main__":
    {"render": render, "compare": compare}[sys.argv[1]](sys.argv[2:])
