#!/usr/bin/env python3
"""Writes the toolbar icons of data/Icons (24 x 24 PNG), used where the
desktop's icon theme has no icon of the standard name. Each icon is drawn
here from a few shapes. Run once; the results are committed."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from picturelib import hexrgb, png_bytes  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "Icons")
S = 24
INK, PAPER, BLUE, GREEN, RED, GOLD = (hexrgb(c) for c in ("#3C3C3C", "#FFFFFF", "#2F6FB5", "#3C9A3C", "#C83737", "#E0A81F"))


class Canvas:
    def __init__(self):
        self.px = [[(0, 0, 0, 0)] * S for _ in range(S)]

    def dot(self, x, y, c):
        if 0 <= x < S and 0 <= y < S:
            self.px[y][x] = c + (255,)

    def rect(self, x0, y0, x1, y1, fill=None, line=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                edge = x in (x0, x1) or y in (y0, y1)
                if edge and line:
                    self.dot(x, y, line)
                elif fill:
                    self.dot(x, y, fill)

    def line(self, x0, y0, x1, y1, c, width=1):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            x = x0 + (x1 - x0) * i / n
            y = y0 + (y1 - y0) * i / n
            for dx in range(width):
                for dy in range(width):
                    self.dot(int(round(x)) + dx, int(round(y)) + dy, c)

    def arc(self, cx, cy, r, a0, a1, c, width=2):
        steps = int(abs(a1 - a0) * r) + 1
        for i in range(steps + 1):
            a = math.radians(a0 + (a1 - a0) * i / steps)
            for w in range(width):
                self.dot(int(round(cx + (r - w) * math.cos(a))), int(round(cy - (r - w) * math.sin(a))), c)

    def tri(self, pts, c):
        (ax, ay), (bx, by), (qx, qy) = pts
        for y in range(S):
            for x in range(S):
                d1 = (x - bx) * (ay - by) - (ax - bx) * (y - by)
                d2 = (x - qx) * (by - qy) - (bx - qx) * (y - qy)
                d3 = (x - ax) * (qy - ay) - (qx - ax) * (y - ay)
                neg = d1 < 0 or d2 < 0 or d3 < 0
                pos = d1 > 0 or d2 > 0 or d3 > 0
                if not (neg and pos):
                    self.dot(x, y, c)

    def bytes(self):
        return png_bytes(S, S, lambda x, y: self.px[y][x])


def page(c):
    c.rect(5, 2, 18, 21, PAPER, INK)
    c.tri([(14, 2), (18, 2), (18, 6)], (200, 200, 200))


def icons():
    out = {}
    c = Canvas(); page(c); c.rect(15, 14, 21, 20, GREEN, None); c.line(18, 15, 18, 19, PAPER); c.line(16, 17, 20, 17, PAPER)
    out["document-new"] = c
    c = Canvas(); c.rect(2, 6, 21, 19, GOLD, INK); c.rect(2, 4, 9, 6, GOLD, INK)
    out["document-open"] = c
    c = Canvas(); c.rect(3, 3, 20, 20, BLUE, INK); c.rect(7, 4, 16, 10, PAPER, None); c.rect(7, 14, 16, 20, (200, 200, 200), None)
    out["document-save"] = c
    for name, flip in (("edit-undo", True), ("edit-redo", False)):
        c = Canvas()
        cx = 12
        c.arc(cx, 14, 7, 0 if flip else 180, 180 if flip else 0, BLUE, 3)
        if flip:
            c.tri([(2, 10), (10, 10), (6, 16)], BLUE)
        else:
            c.tri([(14, 10), (22, 10), (18, 16)], BLUE)
        out[name] = c
    c = Canvas(); c.rect(4, 4, 19, 7, INK, None); c.rect(10, 4, 13, 20, INK, None)
    out["insert-text"] = c
    c = Canvas(); c.rect(2, 4, 21, 19, (220, 235, 250), INK); c.tri([(4, 18), (10, 9), (16, 18)], GREEN)
    c.tri([(11, 18), (15, 12), (20, 18)], (90, 150, 90)); c.rect(15, 6, 17, 8, GOLD, None)
    out["insert-image"] = c
    c = Canvas(); c.rect(3, 6, 20, 17, (250, 220, 150), RED)
    out["draw-rectangle"] = c
    c = Canvas()
    for i, col in enumerate((BLUE, GREEN, RED)):
        c.rect(2, 3 + i * 7, 21, 7 + i * 7, col, INK)
    out["view-list-details"] = c
    c = Canvas(); c.arc(9, 12, 5, 0, 360, INK, 2); c.arc(15, 12, 5, 0, 360, BLUE, 2)
    out["insert-link"] = c
    c = Canvas(); c.line(4, 19, 15, 8, INK, 2); c.rect(14, 3, 20, 9, RED, INK)
    out["color-picker"] = c
    c = Canvas(); c.arc(12, 12, 9, 0, 360, BLUE, 2); c.line(3, 12, 21, 12, BLUE); c.line(12, 3, 12, 21, BLUE)
    c.arc(12, 12, 4, 90, 270, BLUE, 1); c.arc(12, 12, 4, 270, 450, BLUE, 1)
    out["document-preview"] = c
    c = Canvas(); c.rect(3, 13, 20, 20, (200, 200, 200), INK); c.tri([(12, 2), (5, 10), (19, 10)], GREEN)
    c.rect(10, 9, 13, 14, GREEN, None)
    out["document-send"] = c
    c = Canvas(); c.arc(12, 12, 9, 0, 360, BLUE, 9); c.rect(11, 10, 12, 17, PAPER, None); c.rect(11, 6, 12, 7, PAPER, None)
    out["help-about"] = c
    c = Canvas(); c.arc(12, 12, 9, 0, 360, GREEN, 9); c.arc(12, 9, 3, -60, 180, PAPER, 2); c.rect(11, 12, 12, 14, PAPER, None)
    c.rect(11, 16, 12, 17, PAPER, None)
    out["help-contents"] = c
    return out


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, canvas in icons().items():
        with open(os.path.join(OUT, name + ".png"), "wb") as f:
            f.write(canvas.bytes())
    return 0


if __name__ == "__main__":
    sys.exit(main())
