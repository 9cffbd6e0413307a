#!/usr/bin/env python3
"""Writes data/Component/JavaScripts/js.dat, the library of ready-made scripts
that "Ready-to-use Java Scripts..." offers. Each entry is one element of the
document with its name, its parameter kind (0 to 5), its templates and a
small picture that stands for the script in the design view.

Rules the templates follow, so that the program can fill them safely:
- kind 1: the text placeholder always stands inside a JavaScript string
  literal; the program escapes the typed text for that place, and the
  scripts show it with textContent, never as markup;
- kinds 2 and 4: the picture placeholder stands inside src="..."; kind 4
  keeps its link as the first "#" in double quotes;
- kind 3: exactly seven "%s" (slots 1 to 7 in order) and no other "%";
- kind 5: "#id#" is the id of the box that holds the script, "#content#"
  the pictures; usediv is 0 because the box is the page writer's.
Run once; the result is committed."""
import base64
import os
import sys
from xml.sax.saxutils import quoteattr

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from picturelib import gif_bytes, hexrgb, mix  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "Component", "JavaScripts",
                   "js.dat")

# 3 x 5 capitals for the labels of the preview pictures.
FONT = {
    "A": ["010", "101", "111", "101", "101"], "B": ["110", "101", "110", "101", "110"],
    "C": ["011", "100", "100", "100", "011"], "D": ["110", "101", "101", "101", "110"],
    "E": ["111", "100", "110", "100", "111"], "F": ["111", "100", "110", "100", "100"],
    "G": ["011", "100", "101", "101", "011"], "H": ["101", "101", "111", "101", "101"],
    "I": ["111", "010", "010", "010", "111"], "K": ["101", "101", "110", "101", "101"],
    "L": ["100", "100", "100", "100", "111"], "M": ["101", "111", "111", "101", "101"],
    "N": ["110", "101", "101", "101", "101"], "O": ["010", "101", "101", "101", "010"],
    "P": ["110", "101", "110", "100", "100"], "R": ["110", "101", "110", "101", "101"],
    "S": ["011", "100", "010", "001", "110"], "T": ["111", "010", "010", "010", "010"],
    "U": ["101", "101", "101", "101", "111"], "W": ["101", "101", "111", "111", "101"],
    "Y": ["101", "101", "010", "010", "010"], " ": ["000", "000", "000", "000", "000"],
}


def label_picture(text, top, bottom, ink=(255, 255, 255), width=104, height=31):
    """A gradient button with a label in doubled pixels, as GIF bytes."""
    scale = 2
    text_w = len(text) * 4 * scale - scale
    x0, y0 = (width - text_w) // 2, (height - 5 * scale) // 2
    lit = set()
    for n, ch in enumerate(text):
        glyph = FONT.get(ch, FONT[" "])
        for gy, row in enumerate(glyph):
            for gx, bit in enumerate(row):
                if bit == "1":
                    for dy in range(scale):
                        for dx in range(scale):
                            lit.add((x0 + (n * 4 + gx) * scale + dx, y0 + gy * scale + dy))
    a, b = hexrgb(top), hexrgb(bottom)

    def pixel(x, y):
        if x in (0, width - 1) or y in (0, height - 1):
            return (40, 40, 40)
        if (x, y) in lit:
            return ink
        return mix(a, b, y / (height - 1))

    return gif_bytes(width, height, pixel)


def b64(data):
    return base64.b64encode(data).decode("ascii")


def star_picture(width, height, back, star):
    """The default picture of the picture scripts: a five-pointed star."""
    import math
    cx, cy, r = width / 2, height / 2, min(width, height) * 0.45
    pts = []
    for i in range(10):
        ang = -math.pi / 2 + i * math.pi / 5
        rad = r if i % 2 == 0 else r * 0.45
        pts.append((cx + rad * math.cos(ang), cy + rad * math.sin(ang)))

    def inside(x, y):
        c = False
        j = len(pts) - 1
        for i in range(len(pts)):
            xi, yi = pts[i]
            xj, yj = pts[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                c = not c
            j = i
        return c

    bk, st = hexrgb(back), hexrgb(star)
    return gif_bytes(width, height, lambda x, y: st if inside(x + 0.5, y + 0.5) else bk)


CLOCK = """<span style="font:bold 14px Arial,Helvetica,sans-serif">--:--:--</span>
<script type="text/javascript">
(function () {
  var s = document.currentScript, e = s && s.previousElementSibling;
  if (!e) return;
  function two(n) { return (n < 10 ? '0' : '') + n; }
  function tick() {
    var d = new Date();
    e.textContent = two(d.getHours()) + ':' + two(d.getMinutes()) + ':' + two(d.getSeconds());
  }
  tick();
  setInterval(tick, 1000);
})();
</script>"""

DATE = """<span style="font:14px Arial,Helvetica,sans-serif"></span>
<script type="text/javascript">
(function () {
  var s = document.currentScript, e = s && s.previousElementSibling;
  if (!e) return;
  var days = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];
  var months = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August',
                'September', 'October', 'November', 'December'];
  var d = new Date();
  e.textContent = days[d.getDay()] + ', ' + months[d.getMonth()] + ' ' + d.getDate() + ', ' + d.getFullYear();
})();
</script>"""

TYPEWRITER = """<font %fontname% %fontsize% %fontcolor%><span></span></font>
<script type="text/javascript">
(function () {
  var s = document.currentScript, f = s && s.previousElementSibling, e = f && f.firstElementChild;
  if (!e) return;
  var text = '%text%', i = 0;
  function step() {
    e.textContent = text.substring(0, i);
    i = i > text.length ? 0 : i + 1;
    setTimeout(step, i === 0 ? 1500 : 120);
  }
  step();
})();
</script>"""

BLINK = """<font %fontname% %fontsize% %fontcolor%><span></span></font>
<script type="text/javascript">
(function () {
  var s = document.currentScript, f = s && s.previousElementSibling, e = f && f.firstElementChild;
  if (!e) return;
  e.textContent = '%text%';
  var on = true;
  setInterval(function () { on = !on; e.style.visibility = on ? 'visible' : 'hidden'; }, 600);
})();
</script>"""

FADE_IN = """<img src="%image%" alt="" border="0" style="opacity:0;transition:opacity 1.5s">
<script type="text/javascript">
(function () {
  var s = document.currentScript, m = s && s.previousElementSibling;
  if (!m) return;
  function show() { m.style.opacity = 1; }
  if (m.complete) setTimeout(show, 50); else m.onload = show;
})();
</script>"""

FLOAT = """<img src="%image%" alt="" border="0" style="position:fixed;left:0;top:0;z-index:1000">
<script type="text/javascript">
(function () {
  var s = document.currentScript, m = s && s.previousElementSibling;
  if (!m) return;
  var x = 10, y = 10, dx = 2, dy = 1;
  setInterval(function () {
    var w = window.innerWidth - (m.width || 0), h = window.innerHeight - (m.height || 0);
    x += dx; y += dy;
    if (x < 0 || x > w) { dx = -dx; x = Math.max(0, Math.min(x, w)); }
    if (y < 0 || y > h) { dy = -dy; y = Math.max(0, Math.min(y, h)); }
    m.style.left = x + 'px';
    m.style.top = y + 'px';
  }, 40);
})();
</script>"""

SCROLLBARS = """<style type="text/css">
::-webkit-scrollbar { width: 16px; height: 16px; }
::-webkit-scrollbar-thumb { background-color: %s; border-top: 2px solid %s; border-bottom: 2px solid %s; }
::-webkit-scrollbar-button { background-color: %s; color: %s; }
::-webkit-scrollbar-track { background-color: %s; }
::-webkit-scrollbar-corner { background-color: %s; }
</style>"""

SCROLL_TEXT = "<p>" + "<br>".join("Line %d of the sample text that makes the page scroll." % i
                                  for i in range(1, 41)) + "</p>"


def glow(start, end):
    return ('<a href="#"><img src="%image%" border="0" style="opacity:{0};transition:opacity .3s" '
            'onmouseover="this.style.opacity={1}" onmouseout="this.style.opacity={0}"></a>').format(start, end)


def scroller(axis, forward):
    """The picture scroller for one direction: the pictures run round in a
    loop inside the box and stop while the mouse is over them."""
    wrap = "white-space:nowrap" if axis == "x" else "white-space:normal"
    prop = "scrollLeft" if axis == "x" else "scrollTop"
    size = "scrollWidth" if axis == "x" else "scrollHeight"
    step = ("box.{p} += 1; if (box.{p} >= inner.{s} / 2) box.{p} = 0;" if forward else
            "box.{p} -= 1; if (box.{p} <= 0) box.{p} = inner.{s} / 2;").format(p=prop, s=size)
    start = "" if forward else "box.{p} = inner.{s} / 2;".format(p=prop, s=size)
    return """<div style="{wrap}">#content#</div>
<script type="text/javascript">
(function () {{
  var box = document.getElementById('#id#');
  if (!box) return;
  var inner = box.getElementsByTagName('div')[0];
  if (!inner) return;
  box.style.overflow = 'hidden';
  inner.innerHTML += inner.innerHTML;
  var paused = false;
  box.onmouseover = function () {{ paused = true; }};
  box.onmouseout = function () {{ paused = false; }};
  {start}
  setInterval(function () {{ if (paused) return; {step} }}, 40);
}})();
</script>""".format(wrap=wrap, start=start, step=step)


def entries():
    star = b64(star_picture(88, 31, "#203060", "#FFD040"))
    star_big = b64(star_picture(120, 60, "#FFFFFF", "#D03020"))
    yield dict(jsname="Live Clock", jspaser="0", usediv="1", script=CLOCK,
               previewdata=b64(label_picture("CLOCK", "#4070B0", "#203860")), paramname="", paramdata="")
    yield dict(jsname="Today's Date", jspaser="0", usediv="1", script=DATE,
               previewdata=b64(label_picture("DATE", "#4070B0", "#203860")), paramname="", paramdata="")
    yield dict(jsname="Typewriter Text", jspaser="1", usediv="1", script=TYPEWRITER,
               previewdata=b64(label_picture("TYPE", "#40A060", "#205030")), paramname="%text%",
               paramdata="Welcome to my web site!")
    yield dict(jsname="Blinking Text", jspaser="1", usediv="1", script=BLINK,
               previewdata=b64(label_picture("BLINK", "#40A060", "#205030")), paramname="%text%",
               paramdata="New!")
    yield dict(jsname="Fade-in Picture", jspaser="2", usediv="1", script=FADE_IN,
               previewdata=b64(label_picture("FADE IN", "#B07030", "#603810")), paramname="%image%",
               paramdata=star)
    yield dict(jsname="Floating Picture", jspaser="2", usediv="0", script=FLOAT,
               previewdata=b64(label_picture("FLOAT", "#B07030", "#603810")), paramname="%image%",
               paramdata=star)
    colours = dict(color1="#6699CC", color2="#FFFFFF", color3="#336699", color4="#99CCFF",
                   color5="#FFFFFF", color6="#E0E8F0", color7="#003366")
    yield dict(jsname="Coloured Scroll Bars", jspaser="3", usediv="0", script=SCROLLBARS,
               previewdata=b64(label_picture("SCROLL", "#8050A0", "#402060")), paramname="",
               paramdata=SCROLL_TEXT, **colours)
    yield dict(jsname="Glowing Picture Link", jspaser="4", usediv="1", script=glow("0.5", "1"),
               script2=glow("1", "0.5"), previewdata=b64(label_picture("GLOW", "#A03040", "#501820")),
               paramname="%image%", paramdata=star_big)
    yield dict(jsname="Picture Scroller", jspaser="5", usediv="0", script=scroller("y", True),
               script2=scroller("y", False), script3=scroller("x", True), script4=scroller("x", False),
               previewdata=b64(label_picture("SCROLLER", "#307080", "#183840")), paramname="", paramdata="")


def main():
    order = ["jsname", "jspaser", "usediv", "script", "script2", "script3", "script4", "previewdata",
             "paramname", "paramdata"] + ["color%d" % i for i in range(1, 8)]
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<JavaScripts>"]
    for e in entries():
        attrs = " ".join("%s=%s" % (k, quoteattr(e[k], {"\n": "&#10;", "\r": "&#13;", "\t": "&#9;"}))
                         for k in order if k in e)
        lines.append("  <Script %s/>" % attrs)
    lines.append("</JavaScripts>")
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
