#!/usr/bin/env python3
"""Writes the button data of the program folder: the navigation-bar templates
(data/Component/navbar/all.nav, previews and button pictures as base64 GIFs)
and the four small stock payment buttons (data/Resource/PayPal/*.gif).
Run once; the results are committed."""
import base64
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_component_pictures import lzw  # noqa: E402

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")
CLEAR = None  # a transparent pixel


def gif_bytes(rows):
    """rows: lists of (r, g, b) tuples or CLEAR. Up to 255 colours."""
    height, width = len(rows), len(rows[0])
    colours = sorted({p for r in rows for p in r if p is not CLEAR})
    if len(colours) > 255:
        raise ValueError("too many colours")
    palette = [(255, 0, 255)] + colours  # index 0 is the transparent one
    index = {c: i for i, c in enumerate(palette)}
    bits = 2
    while (1 << bits) < len(palette):
        bits += 1
    pal = b"".join(bytes(c) for c in palette) + b"\0\0\0" * ((1 << bits) - len(palette))
    data = b"GIF89a" + struct.pack("<HHBBB", width, height, 0x80 | (bits - 1), 0, 0) + pal
    data += b"\x21\xf9\x04\x01\x00\x00\x00\x00"
    data += b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0)
    body = lzw([0 if p is CLEAR else index[p] for r in rows for p in r], bits)
    data += bytes([bits]) + b"".join(bytes([len(body[i:i + 255])]) + body[i:i + 255]
                                     for i in range(0, len(body), 255))
    return data + b"\x00\x3b"


def mix(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def canvas(width, height, fill=CLEAR):
    return [[fill] * width for _ in range(height)]


def paste(dst, src, left, top):
    for y, row in enumerate(src):
        for x, p in enumerate(row):
            if p is not CLEAR:
                dst[top + y][left + x] = p


# ---- button faces ------------------------------------------------------------------------

def face(w, h, top, bottom, edge, radius=0, glass=False, tab=False, underline=None):
    """A gradient face with a one-pixel edge and rounded corners."""
    rows = canvas(w, h)
    for y in range(h):
        t = y / max(1, h - 1)
        colour = mix(top, bottom, t)
        if glass and y < h // 2:
            colour = mix(colour, (255, 255, 255), 0.35)
        for x in range(w):
            r = radius
            # Outside the rounded corners stays clear; a tab rounds its top only.
            cx = r - x if x < r else x - (w - 1 - r) if x > w - 1 - r else 0
            cy = r - y if y < r else (y - (h - 1 - r) if y > h - 1 - r and not tab else 0)
            if r and cx > 0 and cy > 0:
                d2 = cx * cx + cy * cy
                if d2 > r * r:
                    continue
                if d2 > (r - 1) * (r - 1):
                    rows[y][x] = edge
                    continue
            on_edge = x in (0, w - 1) or y == 0 or (y == h - 1 and not tab)
            rows[y][x] = edge if on_edge else colour
    if underline:
        for y in range(h - 3, h):
            for x in range(w):
                rows[y][x] = underline
    return rows


def flat_line(w, h, line):
    rows = canvas(w, h)
    for y in range(h - 3, h):
        for x in range(4, w - 4):
            rows[y][x] = line
    return rows


W, H = 130, 28

# Categories, templates ("style" false: horizontal bar), and per item its
# normal and mouse-over picture.
TEMPLATES = [
    ("Classic", [
        ("Silver", "true", [
            ("silver_plain",
             face(W, H, (250, 250, 250), (200, 200, 204), (128, 128, 136)),
             face(W, H, (236, 244, 255), (170, 196, 236), (70, 100, 160))),
            ("silver_round",
             face(W, H, (246, 246, 246), (196, 196, 200), (120, 120, 128), radius=8),
             face(W, H, (255, 246, 220), (240, 196, 110), (160, 110, 30), radius=8)),
        ]),
        ("Tabs", "false", [
            ("tab_blue",
             face(W, H, (222, 234, 250), (150, 180, 226), (60, 90, 150), radius=7, tab=True),
             face(W, H, (255, 255, 255), (200, 218, 246), (60, 90, 150), radius=7, tab=True)),
            ("tab_green",
             face(W, H, (226, 246, 222), (150, 206, 140), (60, 120, 50), radius=7, tab=True),
             face(W, H, (255, 255, 255), (206, 240, 196), (60, 120, 50), radius=7, tab=True)),
        ]),
    ]),
    ("Modern", [
        ("Glass", "true", [
            ("glass_blue",
             face(W, H, (80, 130, 210), (20, 60, 140), (10, 30, 80), radius=5, glass=True),
             face(W, H, (110, 180, 250), (30, 100, 200), (10, 40, 100), radius=5, glass=True)),
            ("glass_orange",
             face(W, H, (250, 170, 70), (200, 100, 10), (120, 60, 0), radius=5, glass=True),
             face(W, H, (255, 210, 120), (230, 140, 30), (140, 80, 0), radius=5, glass=True)),
            ("glass_black",
             face(W, H, (90, 90, 90), (20, 20, 20), (0, 0, 0), radius=5, glass=True),
             face(W, H, (140, 140, 140), (50, 50, 50), (0, 0, 0), radius=5, glass=True)),
        ]),
        ("Underline", "false", [
            ("line_grey", flat_line(W, H, (190, 190, 190)), flat_line(W, H, (40, 110, 200))),
            ("line_red", flat_line(W, H, (230, 190, 190)), flat_line(W, H, (200, 30, 40))),
        ]),
    ]),
]


def preview(items):
    """The items side by side on white; returns the picture and each item's region."""
    gap = 12
    width = gap + len(items) * (W + gap)
    rows = canvas(width, H * 2 + 3 * gap, (255, 255, 255))
    regions = []
    for i, (_, normal, over) in enumerate(items):
        left = gap + i * (W + gap)
        paste(rows, normal, left, gap)
        paste(rows, over, left, 2 * gap + H)
        regions.append((left - 4, gap - 4, left + W + 4, 2 * gap + 2 * H + 4))
    return rows, regions


def b64(data):
    text = base64.b64encode(data).decode("ascii")
    return "\n".join(text[i:i + 76] for i in range(0, len(text), 76))


def write_templates():
    out = ['<?xml version="1.0" encoding="UTF-8"?>', "<NavBar>"]
    for category, templates in TEMPLATES:
        out.append('  <Category name="%s">' % category)
        for name, style, items in templates:
            out.append('    <Template name="%s" style="%s">' % (name, style))
            pic, regions = preview(items)
            out.append("      <PreviewData>%s</PreviewData>" % b64(gif_bytes(pic)))
            for (item_id, normal, over), (l, t, r, b) in zip(items, regions):
                out.append('      <Item id="%s" maskleft="%d" masktop="%d" maskright="%d" maskbottom="%d">'
                           % (item_id, l, t, r, b))
                out.append("        <inActive>%s</inActive>" % b64(gif_bytes(normal)))
                out.append("        <MouseOver>%s</MouseOver>" % b64(gif_bytes(over)))
                out.append("      </Item>")
            out.append("    </Template>")
        out.append("  </Category>")
    out.append("</NavBar>")
    folder = os.path.join(DATA, "Component", "navbar")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "all.nav"), "w", newline="\n") as f:
        f.write("\n".join(out) + "\n")


# ---- payment buttons -----------------------------------------------------------------------

# 5 x 7 capitals, one string of five bits per row.
GLYPHS = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "W": ["10001", "10001", "10001", "10101", "10101", "10101", "01010"],
    "Y": ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    " ": ["000"] * 7,
}


def text_width(text):
    return sum(len(GLYPHS[c][0]) + 1 for c in text) - 1


def draw_text(rows, text, left, top, colour):
    x = left
    for c in text:
        glyph = GLYPHS[c]
        for y, bits in enumerate(glyph):
            for dx, bit in enumerate(bits):
                if bit == "1":
                    rows[top + y][x + dx] = colour
        x += len(glyph[0]) + 1


def payment_button(text):
    w, h = text_width(text) + 16, 21
    rows = face(w, h, (255, 226, 150), (246, 176, 50), (170, 110, 20), radius=6)
    draw_text(rows, text, 8, 7, (20, 40, 90))
    return rows


def write_payment_buttons():
    folder = os.path.join(DATA, "Resource", "PayPal")
    os.makedirs(folder, exist_ok=True)
    for name, text in (("btn_buynow_SM.gif", "BUY NOW"), ("btn_cart_SM.gif", "ADD TO CART"),
                       ("btn_viewcart_SM.gif", "VIEW CART"), ("btn_donate_SM.gif", "DONATE")):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(gif_bytes(payment_button(text)))


def main():
    write_templates()
    write_payment_buttons()
    return 0


if __name__ == "__main__":
    sys.exit(main())
