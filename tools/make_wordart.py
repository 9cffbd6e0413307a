#!/usr/bin/env python3
"""Writes the WordArt presets (data/Component/arttext/WordArt.Lib) and the
texture pictures they and the effect dialog use (data/Resource/Texture).
Textures are drawn here from sums of waves; each preset is one ArtText
element carrying an art-text object's attributes. Run once; the results are
committed."""
import base64
import math
import os
import sys
from xml.sax.saxutils import quoteattr

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from picturelib import hexrgb, mix, png_bytes  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")
TEXTURES = os.path.join(ROOT, "Resource", "Texture")
LIBRARY = os.path.join(ROOT, "Component", "arttext", "WordArt.Lib")
SIZE = 64


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def wave(x, y, fx, fy, phase=0.0):
    """A wave that tiles seamlessly over SIZE x SIZE (whole periods only)."""
    return math.sin(2 * math.pi * (fx * x + fy * y) / SIZE + phase)


def ramp(a, b):
    a, b = hexrgb(a), hexrgb(b)
    return lambda t: mix(a, b, min(1.0, max(0.0, t)))


def texture_pixels():
    marble = ramp("#F4F1EA", "#8C8C94")
    wood = ramp("#C8904F", "#6B3E1C")
    gold = ramp("#FFF3A6", "#A0700C")
    water = ramp("#BFE8FF", "#1565A8")
    stone = ramp("#D8D4CC", "#6E6A62")
    fire = ramp("#FFE45C", "#C8200E")
    return {
        "marble": lambda x, y: marble(0.5 + 0.5 * math.sin(2 * math.pi * x / SIZE * 2 + 2.5 * wave(x, y, 1, 3) + wave(x, y, 4, 1))),
        "wood": lambda x, y: wood(0.5 + 0.5 * math.sin(2 * math.pi * y / SIZE * 6 + 0.8 * wave(x, y, 1, 0) + 0.3 * wave(x, y, 3, 2))),
        "gold": lambda x, y: gold(0.5 + 0.35 * wave(x, y, 1, 1) + 0.15 * wave(x, y, 3, -2, 1.0)),
        "water": lambda x, y: water(0.5 + 0.3 * wave(x, y, 2, 1) + 0.2 * wave(x, y, -1, 3, 0.5)),
        "stone": lambda x, y: stone(0.5 + 0.2 * wave(x, y, 5, 3) + 0.2 * wave(x, y, -4, 7, 2.0) + 0.1 * wave(x, y, 11, 9)),
        "fire": lambda x, y: fire(y / (SIZE - 1) * 0.8 + 0.2 * wave(x, y, 3, 1)),
    }


def textures():
    files = {}
    for name, colour in texture_pixels().items():
        data = png_bytes(SIZE, SIZE, lambda x, y, c=colour: tuple(c(x, y)) + (255,))
        write(os.path.join(TEXTURES, name + ".png"), data)
        files[name] = data
    return files


def bgr(text):
    """A colour as art text stores it: red in the low byte, decimal."""
    r, g, b = hexrgb(text)
    return str(r | g << 8 | b << 16)


def preset(font="Arial", size=20, colour="#000000", style=1, **effect):
    attrs = {
        "type": "19",
        "text": "WordArt",
        "fontname": font,
        "fontsize": str(size),
        "fontcolor": bgr(colour),
        "fontstyle": str(style),
        "textbgcolor": bgr("#FFFFFF"),
        "Alpha": "100",
        "Blur": "0",
        "Noise": "0",
        "Spray": "0",
        "Angle": "0",
        "Outline": "0",
        "HorzMirror": "0",
        "VertMirror": "0",
        "Shadow": "0",
        "ShadowAlpha": "70",
        "ShadowBlur": "80",
        "ShadowColor": bgr("#444444"),
        "ShadowOffsetX": "2",
        "ShadowOffsetY": "2",
        "Gradual": "0",
        "GradualStyle": "0",
        "GradualStartColor": bgr("#FFFFFF"),
        "GradualEndColor": bgr("#000000"),
        "Texture": "0",
        "TextureMode": "0",
        "TexturePicture": "",
        "PictureData": "",
    }
    for key, value in effect.items():
        attrs[key] = bgr(value) if key.endswith("Color") else str(value)
    return attrs


def presets(files):
    def textured(name, **more):
        return dict(Texture=1, TextureMode=0, TexturePicture=name + ".png",
                    PictureData=base64.b64encode(files[name]).decode("ascii"), **more)

    def solid(top, bottom, style=2):
        # The editor writes the text in its own font colour, so a preset's
        # colour lives in its gradient, which the editor keeps.
        return dict(Gradual=1, GradualStyle=style, GradualStartColor=top, GradualEndColor=bottom)

    return [
        preset(**solid("#2E6DA4", "#1F4E79")),
        preset(font="Times New Roman", size=22, style=3, **solid("#9C27B0", "#6A1B9A")),
        preset(Gradual=1, GradualStartColor="#FF6F00", GradualEndColor="#C62828"),
        preset(Gradual=1, GradualStyle=2, GradualStartColor="#81D4FA", GradualEndColor="#0D47A1"),
        preset(Shadow=1, ShadowColor="#808080", ShadowBlur=40, **solid("#43A047", "#1B5E20")),
        preset(Outline=1, size=18, **solid("#37474F", "#000000")),
        preset(Gradual=1, GradualStyle=4, GradualStartColor="#FFFFFF", GradualEndColor="#6A1B9A",
               Shadow=1, ShadowOffsetX=3, ShadowOffsetY=3),
        preset(Angle=15, **solid("#E53935", "#B71C1C")),
        preset(**textured("marble", Shadow=1, ShadowBlur=30)),
        preset(**textured("wood")),
        preset(font="Times New Roman", size=22, **textured("gold", Shadow=1, ShadowColor="#5D4037")),
        preset(**textured("water")),
        preset(Blur=8, Alpha=80, **solid("#546E7A", "#263238")),
        preset(Noise=60, Shadow=1, ShadowOffsetX=4, ShadowOffsetY=4, ShadowAlpha=50, **solid("#00ACC1", "#006064")),
        preset(Spray=2, **solid("#FB8C00", "#E65100")),
        preset(font="Courier New", size=17, **textured("fire", Shadow=1, ShadowColor="#3E2723", ShadowBlur=20)),
    ]


def library(files):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<Template>"]
    for attrs in presets(files):
        body = " ".join("%s=%s" % (k, quoteattr(v)) for k, v in attrs.items())
        lines.append("  <ArtText %s/>" % body)
    lines.append("</Template>")
    write(LIBRARY, ("\n".join(lines) + "\n").encode("utf-8"))


if __name__ == "__main__":
    library(textures())
