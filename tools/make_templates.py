#!/usr/bin/env python3
"""Writes the site templates of data/Templates: one folder per category, one
folder per template holding <name>.wss, whose "templatepreview" attribute is
a 134 x 131 GIF drawn here (base64 in lines of 76 characters). Also makes the
empty "MyTemplates" category, under which the user's own templates appear.
Each text box is then given its document by "tavolin-rvf fromhtml" (the path
of the built tool is the one argument), so that a template is a site the
program itself would write. Run once; the results are committed."""
import base64
import os
import subprocess
import sys
from xml.sax.saxutils import escape, quoteattr

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from picturelib import gif_bytes, hexrgb, mix  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "Templates")

# Each template: pages of (name, title, background, text colour, boxes); a
# box is (left, top, width, height, html).
TEMPLATES = {
    ("Business", "Company"): {
        "accent": "#1F4E79",
        "pages": [
            ("index", "Welcome", "#F4F7FB", "#1B1B1B", [
                (20, 20, 760, 70, '<font style="font-size:32px;color:#1F4E79"><b>Your Company</b></font>'),
                (20, 100, 760, 30, '<font style="font-size:14px">Home | Services | Contact</font>'),
                (20, 160, 460, 200, '<font style="font-size:16px">Tell your visitors who you are and what you do. '
                                    'Replace this text with a few friendly sentences about your business.</font>'),
                (520, 160, 260, 200, '<font style="font-size:14px"><b>Opening hours</b><br>Mon-Fri 9:00-17:00'
                                     '<br>Sat 10:00-14:00</font>'),
            ]),
            ("services", "Services", "#F4F7FB", "#1B1B1B", [
                (20, 20, 760, 70, '<font style="font-size:32px;color:#1F4E79"><b>Services</b></font>'),
                (20, 120, 760, 240, '<font style="font-size:16px">Describe each service in a short paragraph: '
                                    'what it is, who it is for and what it costs.</font>'),
            ]),
            ("contact", "Contact", "#F4F7FB", "#1B1B1B", [
                (20, 20, 760, 70, '<font style="font-size:32px;color:#1F4E79"><b>Contact us</b></font>'),
                (20, 120, 500, 160, '<font style="font-size:16px">Street and number<br>Postcode and town<br>'
                                    'Phone: 000 000 000</font>'),
            ]),
        ],
    },
    ("Personal", "Homepage"): {
        "accent": "#B8452B",
        "pages": [
            ("index", "My Homepage", "#FFF8EE", "#3A2A1A", [
                (40, 30, 720, 80, '<font style="font-size:36px;color:#B8452B"><i>Hello, I am ...</i></font>'),
                (40, 130, 420, 240, '<font style="font-size:16px">This is my little corner of the web. '
                                    'Here I write about my hobbies, my travels and the things I make.</font>'),
                (500, 130, 260, 240, '<font style="font-size:14px"><b>Latest news</b><br>A new photo album'
                                     '<br>Notes from my last trip</font>'),
            ]),
            ("about", "About me", "#FFF8EE", "#3A2A1A", [
                (40, 30, 720, 80, '<font style="font-size:36px;color:#B8452B"><i>About me</i></font>'),
                (40, 130, 720, 240, '<font style="font-size:16px">A few words about yourself.</font>'),
            ]),
        ],
    },
    ("Personal", "Journal"): {
        "accent": "#2E7D32",
        "pages": [
            ("index", "Journal", "#FFFFFF", "#202020", [
                (60, 30, 680, 60, '<font style="font-size:30px;color:#2E7D32">My Journal</font>'),
                (60, 110, 680, 120, '<font style="font-size:15px"><b>First entry</b><br>'
                                    'Write what happened today.</font>'),
                (60, 250, 680, 120, '<font style="font-size:15px"><b>Second entry</b><br>'
                                    'And what you plan for tomorrow.</font>'),
            ]),
        ],
    },
}


def site_xml(spec, preview):
    lines = []
    # The preview continues over several lines inside the attribute.
    lines.append('<site version="3.0" templatepreview="%s">' % preview)
    lines.append("  <css/>")
    lines.append("  <components/>")
    for index, (name, title, bg, fg, boxes) in enumerate(spec["pages"]):
        lines.append('  <page id="p%d" name=%s pageindex="%d">' % (1001 + index, quoteattr(name), index))
        # The title is a page property: the body carries it.
        lines.append('    <body title=%s textcolor="%s" backgroundcolor="%s">' % (quoteattr(title), fg, bg))
        # The pages show the export HTML: plain text and markup, the same as
        # the editor's.
        for z, (left, top, width, height, html) in enumerate(boxes):
            lines.append('      <Component type="2" id="text%d" left="%d" top="%d" width="%d" height="%d" '
                         'zorder="%d" newhtml="1" newexhtml="1"><htmlcode>%s</htmlcode>'
                         '<exportcode>%s</exportcode></Component>'
                         % (z + 1, left, top, width, height, z, escape(html), escape(html)))
        lines.append("    </body>")
        lines.append("  </page>")
    lines.append("</site>")
    return '<?xml version="1.0" encoding="UTF-8"?>\n' + "\n".join(lines) + "\n"


def preview_gif(spec):
    # The first page at a sixth of its size: background, then its boxes as
    # a coloured heading bar and grey text lines.
    name, title, bg, fg, boxes = spec["pages"][0]
    w, h, scale = 134, 131, 6.0
    back, accent, ink = hexrgb(bg), hexrgb(spec["accent"]), hexrgb(fg)
    grey = mix(back, ink, 0.35)
    shapes = []
    for i, (left, top, width, height, _) in enumerate(boxes):
        x0, y0 = int(left / scale), int(top / scale)
        x1, y1 = int((left + width) / scale), int((top + height) / scale)
        shapes.append((i, x0, y0, x1, y1))

    def pixel(x, y):
        for i, x0, y0, x1, y1 in shapes:
            if x0 <= x < x1 and y0 <= y < y1:
                if i == 0:
                    return accent if y < y0 + max(3, (y1 - y0) // 2) else back
                return grey if (y - y0) % 4 == 1 and x < x1 - 2 else back
        return back

    data = gif_bytes(w, h, pixel)
    text = base64.b64encode(data).decode("ascii")
    return "&#13;&#10;".join(text[i:i + 76] for i in range(0, len(text), 76))


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: make_templates.py PATH/TO/tavolin-rvf\n")
        return 2
    tool = sys.argv[1]
    for (category, name), spec in TEMPLATES.items():
        folder = os.path.join(OUT, category, name)
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, name + ".wss")
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write(site_xml(spec, preview_gif(spec)))
        subprocess.run([tool, "fromhtml", path, path], check=True)
    mine = os.path.join(OUT, "MyTemplates")
    os.makedirs(mine, exist_ok=True)
    open(os.path.join(mine, ".keep"), "w").close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
