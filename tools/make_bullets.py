#!/usr/bin/env python3
"""Writes the picture bullets of data/Resource/bullet (12 x 12 and 16 x 16 GIF
and PNG): round, square, diamond, arrow, check and star shapes in a few
colours, drawn here. PNGs get soft edges; GIFs have a hard edge and a
see-through background. Run once; the results are committed."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from picturelib import gif_bytes, hexrgb, mix, png_bytes  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "Resource", "bullet")
SUB = 4  # subsamples per pixel side
CLEAR = (255, 0, 255)  # the GIFs' see-through colour: no bullet uses it


def round_shape(s):
    c, r = s / 2.0, s / 2.0 - 0.5
    return lambda x, y: (x - c) ** 2 + (y - c) ** 2 <= r * r


def square_shape(s):
    return lambda x, y: 1 <= x <= s - 1 and 1 <= y <= s - 1


def diamond_shape(s):
    c = s / 2.0
    return lambda x, y: abs(x - c) + abs(y - c) <= c - 0.5


def arrow_shape(s):
    # A shaft and a head pointing right.
    def inside(x, y):
        c = s / 2.0
        if s * 0.15 <= x <= s * 0.55 and abs(y - c) <= s * 0.14:
            return True
        return s * 0.45 <= x <= s * 0.9 and abs(y - c) <= (s * 0.9 - x) * 0.95
    return inside


def check_shape(s):
    # Two thick strokes: down to the bottom point, then up to the right.
    def near(x, y, ax, ay, bx, by, w):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        return (x - ax - t * dx) ** 2 + (y - ay - t * dy) ** 2 <= w * w
    k = s / 16.0
    return lambda x, y: near(x, y, 2.5 * k, 8.5 * k, 6.5 * k, 12.5 * k, 1.6 * k) or \
        near(x, y, 6.5 * k, 12.5 * k, 13.5 * k, 3.5 * k, 1.6 * k)


def star_shape(s):
    c = s / 2.0
    outer, inner = c - 0.3, (c - 0.3) * 0.45
    pts = []
    for i in range(10):
        a = math.radians(-90 + 36 * i)
        r = outer if i % 2 == 0 else inner
        pts.append((c + r * math.cos(a), c + 0.6 + r * math.sin(a)))

    def inside(x, y):
        hit = False
        for i in range(10):
            (ax, ay), (bx, by) = pts[i], pts[(i + 1) % 10]
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                hit = not hit
        return hit
    return inside


def coverage(shape, px, py):
    n = 0
    for j in range(SUB):
        for i in range(SUB):
            if shape(px + (i + 0.5) / SUB, py + (j + 0.5) / SUB):
                n += 1
    return n / float(SUB * SUB)


def shade(base, s, x, y):
    # Lit from the top left: lighter there, darker towards the bottom right.
    t = ((x + y) / (2.0 * s))
    return mix(mix(base, (255, 255, 255), 0.55), mix(base, (0, 0, 0), 0.3), t)


def draw(shape_of, size, colour, kind):
    shape, base = shape_of(size), hexrgb(colour)
    if kind == "png":
        def pixel(x, y):
            a = coverage(shape, x, y)
            return shade(base, size, x, y) + (int(round(255 * a)),)
        return png_bytes(size, size, pixel)

    def gif_pixel(x, y):
        if coverage(shape, x, y) < 0.5:
            return CLEAR
        # Four shades keep the palette small.
        t = round(((x + y) / (2.0 * size)) * 3) / 3.0
        return mix(mix(base, (255, 255, 255), 0.5), mix(base, (0, 0, 0), 0.3), t)
    return gif_bytes(size, size, gif_pixel, transparent=CLEAR)


BULLETS = [
    ("round_blue", round_shape, 12, "#2F6FB5", "gif"),
    ("round_red", round_shape, 12, "#C83737", "gif"),
    ("round_green", round_shape, 16, "#3C9A3C", "png"),
    ("square_navy", square_shape, 12, "#1F3B73", "gif"),
    ("square_orange", square_shape, 12, "#E07B1F", "png"),
    ("diamond_purple", diamond_shape, 12, "#7B3FA0", "gif"),
    ("diamond_teal", diamond_shape, 16, "#1F8A8A", "png"),
    ("arrow_blue", arrow_shape, 16, "#2F6FB5", "png"),
    ("arrow_green", arrow_shape, 12, "#3C9A3C", "gif"),
    ("check_green", check_shape, 16, "#2E8B2E", "png"),
    ("star_gold", star_shape, 16, "#E0A81F", "png"),
    ("star_red", star_shape, 12, "#C83737", "gif"),
]


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, shape_of, size, colour, kind in BULLETS:
        with open(os.path.join(OUT, name + "." + kind), "wb") as f:
            f.write(draw(shape_of, size, colour, kind))
    return 0


if __name__ == "__main__":
    sys.exit(main())
