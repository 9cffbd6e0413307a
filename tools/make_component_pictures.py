#!/usr/bin/env python3
"""Writes the small pictures of data/Component: the gallery's drop shadow
(shadow.png) and the inline frame's default scroll buttons (arrow_*.gif).
Run once; the results are committed."""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "Component")


from picturelib import _lzw as lzw, png_bytes  # noqa: E402


def png(path, width, height, pixel):
    with open(path, "wb") as f:
        f.write(png_bytes(width, height, pixel))


def gif(path, rows, palette):
    height, width = len(rows), len(rows[0])
    pal = b"".join(bytes(c) for c in palette) + b"\0\0\0" * (4 - len(palette))
    data = b"GIF89a" + struct.pack("<HHBBB", width, height, 0x81, 0, 0) + pal
    data += b"\x21\xf9\x04\x01\x00\x00\x00\x00"  # index 0 is transparent
    data += b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0)
    body = lzw([v for r in rows for v in r], 2)
    data += b"\x02" + b"".join(bytes([len(body[i:i + 255])]) + body[i:i + 255] for i in range(0, len(body), 255))
    data += b"\x00\x3b"
    with open(path, "wb") as f:
        f.write(data)


def arrow(direction, size=15):
    # A filled triangle on a light rounded button: 0 transparent, 1 face, 2 arrow, 3 edge.
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            corner = (x in (0, size - 1)) and (y in (0, size - 1))
            edge = x in (0, size - 1) or y in (0, size - 1)
            v = 0 if corner else (3 if edge else 1)
            u, t = {"up": (x, y), "down": (x, size - 1 - y), "left": (y, x), "right": (y, size - 1 - x)}[direction]
            # Triangle pointing toward t = 4, widening to t = 10.
            if 4 <= t <= 10 and abs(u - size // 2) <= t - 4:
                v = 2
            row.append(v)
        rows.append(row)
    return rows


def main():
    os.makedirs(OUT, exist_ok=True)
    size, soft = 640, 6

    def shadow(x, y):
        # Grey that fades out over the last pixels of the right and bottom edges.
        a = min(size - 1 - x, size - 1 - y, soft) / soft
        return (0, 0, 0, int(90 * a))

    png(os.path.join(OUT, "shadow.png"), size, size, shadow)
    palette = [(255, 255, 255), (236, 236, 236), (64, 64, 64), (160, 160, 160)]
    for d in ("up", "down", "left", "right"):
        gif(os.path.join(OUT, "arrow_%s.gif" % d), arrow(d), palette)
    return 0


if __name__ == "__main__":
    sys.exit(main())
