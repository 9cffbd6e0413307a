#!/usr/bin/env python3
"""Writes the picture library of data/Resource: page backgrounds (tiles),
bars, banners and buttons, drawn here from simple shapes and gradients.
Run once; the results are committed."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from picturelib import gif_bytes, hexrgb, mix, png_bytes  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "Resource")


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def rounded_inside(x, y, w, h, r):
    cx = min(max(x, r), w - 1 - r)
    cy = min(max(y, r), h - 1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def backgrounds():
    tiles = {
        "paper": lambda x, y: mix(hexrgb("#FBF7EE"), hexrgb("#EFE6D2"), ((x * 7 + y * 13) % 17) / 40.0),
        "checks": lambda x, y: hexrgb("#EEF3FA") if ((x // 16) + (y // 16)) % 2 else hexrgb("#FFFFFF"),
        "stripes": lambda x, y: hexrgb("#E8F5E9") if (x + y) % 16 < 8 else hexrgb("#F6FBF6"),
        "dots": lambda x, y: hexrgb("#D6E4F0") if (x % 16 - 8) ** 2 + (y % 16 - 8) ** 2 <= 6 else hexrgb("#FFFFFF"),
    }
    for name, colour in tiles.items():
        write(os.path.join(OUT, "Backgrounds", name + ".gif"), gif_bytes(64, 64, colour))


def bars():
    specs = {"blue_bar": ("#1F4E79", "#6FA8DC"), "green_bar": ("#2E7D32", "#A5D6A7"), "red_bar": ("#8E1B1B", "#F28B82")}
    w, h = 600, 12
    for name, (a, b) in specs.items():
        ca, cb = hexrgb(a), hexrgb(b)

        def pixel(x, y, ca=ca, cb=cb):
            # Light in the middle, dark at the edges; ends fade out.
            t = 1.0 - abs(y - (h - 1) / 2.0) / ((h - 1) / 2.0)
            alpha = int(255 * min(1.0, min(x, w - 1 - x) / 40.0))
            return mix(ca, cb, t) + (alpha,)
        write(os.path.join(OUT, "Bars", name + ".png"), png_bytes(w, h, pixel))


def banners():
    specs = {"sunrise": ("#FF9A3C", "#FFE29A"), "ocean": ("#0B3D91", "#4FC3F7"), "forest": ("#1B5E20", "#9CCC65")}
    w, h = 468, 60
    for name, (a, b) in specs.items():
        ca, cb = hexrgb(a), hexrgb(b)

        def pixel(x, y, ca=ca, cb=cb):
            wave = 0.5 + 0.5 * math.sin(x / 30.0 + y / 12.0)
            c = mix(ca, cb, 0.7 * x / (w - 1) + 0.3 * wave)
            if y in (0, h - 1) or x in (0, w - 1):
                c = mix(c, (0, 0, 0), 0.3)
            return c + (255,)
        write(os.path.join(OUT, "Banners", name + ".png"), png_bytes(w, h, pixel))


def buttons():
    specs = {"blue": "#2F6FB5", "green": "#3C9A3C", "orange": "#E07B1F", "grey": "#7A7A7A"}
    w, h, r = 120, 32, 8
    for name, base in specs.items():
        c = hexrgb(base)
        light, dark = mix(c, (255, 255, 255), 0.45), mix(c, (0, 0, 0), 0.25)

        def pixel(x, y, light=light, dark=dark, c=c):
            if not rounded_inside(x, y, w, h, r):
                return (0, 0, 0, 0)
            edge = not rounded_inside(x, y, w, h, r) or not (1 <= x < w - 1 and 1 <= y < h - 1) \
                or not rounded_inside(x - 1 if x > w // 2 else x + 1, y - 1 if y > h // 2 else y + 1, w, h, r)
            if edge:
                return dark + (255,)
            t = y / (h - 1)
            return (mix(light, c, t * 2) if t < 0.5 else mix(c, dark, (t - 0.5) * 2)) + (255,)
        write(os.path.join(OUT, "Buttons", "button_" + name + ".png"), png_bytes(w, h, pixel))


def main():
    backgrounds()
    bars()
    banners()
    buttons()
    return 0


if __name__ == "__main__":
    sys.exit(main())
