#!/usr/bin/env python3
"""Writes a large site file for benchmarks: PAGES pages with OBJECTS objects
each (text boxes with their three contents, pictures, shapes, a shared text
box on every page, two link styles).

  make_big_site.py OUT.wss [--pages 200] [--objects 40] [--files DIR]

With --files, small real PNG pictures are written into DIR and the pictures
and text boxes refer to them (for benchmarks that export or copy files);
otherwise they refer to paths that do not exist.
"""

import argparse
import base64
import os
import struct
import zlib
from xml.sax.saxutils import quoteattr, escape


def tiny_png(path, shade):
    """A 16 x 16 grey PNG, written without any imaging library."""
    width = height = 16
    raw = b"".join(b"\x00" + bytes([shade, shade, 255 - shade]) * width for _ in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    png = (b"\x89PNG\r\n\x1a\n" +
           chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)


def attrs(pairs):
    return " ".join("%s=%s" % (k, quoteattr(str(v))) for k, v in pairs)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--pages", type=int, default=200)
    ap.add_argument("--objects", type=int, default=40)
    ap.add_argument("--files", default="")
    ap.add_argument("--group", type=int, default=0, help="objects per group (0: none)")
    a = ap.parse_args()

    pictures = []
    if a.files:
        os.makedirs(a.files, exist_ok=True)
        for i in range(8):
            p = os.path.abspath(os.path.join(a.files, "pic%d.png" % i))
            tiny_png(p, 30 * i)
            pictures.append(p)
    else:
        pictures = ["/nonexistent/pictures/pic%d.png" % i for i in range(8)]

    rvf = base64.b64encode(b"-8 1 3\r\n" + b"RVF text of a text box " * 20).decode()
    out = []
    w = out.append
    w('<?xml version="1.0" encoding="UTF-8"?>\n')
    w('<site version="3.0" sitemap="1" siteurl="http://www.example.org/">')
    w('<css>')
    for name, font in (("nav", "Verdana"), ("footer", "Arial")):
        w('<a cssname="%s"><link fontname="%s" fontstyle="" fontsize="12" fontcolor="#0000FF" bgcolor=""/>'
          '<hover fontname="" fontstyle="U" fontsize="0" fontcolor="" bgcolor=""/>'
          '<active fontname="" fontstyle="" fontsize="0" fontcolor="" bgcolor=""/>'
          '<visited fontname="" fontstyle="" fontsize="0" fontcolor="#800080" bgcolor=""/></a>' % (name, font))
    w('</css><components>')
    page_ids = ["p%d" % (100000 + i) for i in range(a.pages)]
    w('<Component %s newcode="1" newhtml="1" newexhtml="1"><rvf>%s</rvf><htmlcode>%s</htmlcode>'
      '<exportcode>%s</exportcode></Component>' % (
          attrs([("type", 2), ("id", "g_text1"), ("left", 10), ("top", 900), ("width", 780),
                 ("height", 40), ("filename", "text9000000"), ("include", ",".join(page_ids))]),
          rvf, escape("<p>Footer of every page</p>"), escape('<div class="tvld">Footer</div>')))
    w('</components>')
    for pi, pid in enumerate(page_ids):
        w('<page %s><body %s>' % (
            attrs([("id", pid), ("name", "index" if pi == 0 else "page%d" % (pi + 1)),
                   ("ext", ".html"), ("pageindex", pi), ("pp", 0), ("cp", 0)]),
            attrs([("title", "Page %d" % pi), ("description", "About page %d\nsecond line" % pi),
                   ("textcolor", "#000000"), ("backgroundcolor", "#FFFFFF"),
                   ("bgimage", pictures[pi % len(pictures)]), ("bgpreview", pictures[pi % len(pictures)])])))
        n_own = a.objects - 1
        for oi in range(n_own):
            kind = (2, 3, 4, 2, 3, 10, 11, 15)[oi % 8]
            base = [("type", kind), ("id", "obj%d" % (oi + 1)), ("zorder", oi),
                    ("left", 10 + 7 * oi), ("top", 20 * oi), ("width", 200), ("height", 60),
                    ("filename", "f%d_%d" % (pi, oi))]
            if a.group > 0:
                base += [("group", 1), ("groupname", "gp%d" % (oi // a.group))]
            if kind in (2, 15):
                pic = pictures[oi % len(pictures)]
                html = '<p>Text %d on page %d <img src="file:///%s"></p>' % (oi, pi, pic)
                exp = '<div class="tvld"><p>Text %d <img src="images:///%s"></p></div>' % (oi, pic)
                w('<Component %s newcode="1" newhtml="1" newexhtml="1"><rvf>%s</rvf><htmlcode>%s</htmlcode>'
                  '<exportcode>%s</exportcode></Component>' % (
                      attrs(base + [("imgcount", 1), ("imgsource0", pic), ("editorbgcolor", "#FFFFFF")]),
                      rvf, escape(html), escape(exp)))
            elif kind == 3:
                pic = pictures[oi % len(pictures)]
                w('<Component %s/>' % attrs(base + [("src", pic), ("previewfile", pic), ("originwidth", 16),
                                                     ("originheight", 16), ("alt", "picture %d" % oi),
                                                     ("linkurl", "page://%s" % page_ids[(pi + 1) % a.pages])]))
            else:
                # Every page's shapes differ, as on a real site.
                w('<Component %s/>' % attrs(base + [("fromcolor", "#%02X%02X00" % (pi % 256, oi * 6)),
                                                     ("tocolor", "#0000FF"),
                                                     ("fillstyle", 5), ("bordercolor", "#000000"),
                                                     ("borderwidth", 1), ("shapetype", kind)]))
        w('<Component %s/>' % attrs([("id", "g_text1"), ("zorder", n_own), ("global", 1)]))
        w('</body><ExtraCode><beforebody>%s</beforebody></ExtraCode></page>' % escape("<!-- page %d -->" % pi))
    w('</site>\n')
    with open(a.out, "w", encoding="utf-8") as f:
        f.write("".join(out))


if __name__ == "__main__":
    main()
