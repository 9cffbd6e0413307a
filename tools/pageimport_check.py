#!/usr/bin/env python3
"""Checks File > Import > HTML Page on real pages against headless Chromium.

For each page the import runs through tavolin-htmlimport (one process per
page; --tool names it, or an older build of it). With --program (the
tavolin executable) the site holding the imported page is saved as File >
Save saves it and exported by `tavolin --export`, and the exported page is
checked; without it, the imported page's preview is. Chromium then draws the
original page and the checked one in a view of the same width, 768 pixels
tall as the import's (a page's media queries may ask for a height), driven
through its DevTools pipe, and this script compares them, the words'
pixels taken from screenshots of the view scrolled down the page (Python's
PIL and numpy: apt-get install python3-pil python3-numpy, and run it with
/usr/bin/python3):

  words     the words Chromium draws on the original page, in document
            order, with the captions of push buttons, but the words its own
            boxes clip, as for seen% below (a link moved off the page or a
            word its box hides by a negative indent is not shown); words are
            runs of letters and digits, compared without case, split where
            the browser draws them apart (pieces of two elements drawn
            touching on one line are one word; "protected" and "virtual"
            drawn apart by a margin are two, so a checked page that glues
            them into "protectedvirtual" loses both); in Chinese and
            Japanese, written without blanks, each character is a word
  kept%     share of them the checked page holds in the same order (diff's
            longest common subsequence), drawn or not
  seen%     share of them the checked page shows in the same order: a word
            counts only when its drawn box lies inside every box that clips
            it (overflow hidden or clip), on the page (not left of or above
            it) and uncovered (see covered)
  cut       words of the checked page drawn partly or wholly outside a box
            that clips them (more than 1 px across, or more than a fifth of
            the word's height up or down)
  covered   words of the checked page that a line of text of another object
            overlaps, or a picture or a box with a background of an object
            drawn above theirs (a fifth of the word's area or more)
  colour    words lost by colour, judged as the web judges readability: a
            word's contrast with its ground is the contrast ratio of the
            relative luminances (WCAG) of its ground (the most common colour
            of its box) and of its pixel that stands furthest from it (the
            lowest over the pieces of a word); a word is lost when the
            original draws it at 3:1 or more and the checked page shows it
            in place (as for seen%) below 3:1, as link blue on near-black;
            the totals also give the words the originals themselves draw
            below 3:1, which count for neither page. Words of a script for
            which this machine has no face (fc-list finds none holding its
            letters: the original itself draws boxes) are left out of the
            colour count, and the run says so
  pic/txt   objects that cover text of another object: pairs (a picture
            over text; text, or a box with a background, over text);
            the totals also give text drawn over a picture of another
            object (pairs), which stays readable
  objects   objects of the checked page
  changed   link addresses of the checked page that no link of the original
            has (attribute values as the browser reads them)
  ms        the import's time (tavolin-htmlimport's figure)
  MB        the peak of the summed resident memory of the importing process
            and its browser's processes, sampled every 100 ms (--json also
            gives the proportional figure)

  pageimport_check.py --tool PATH --work DIR [--program TAVOLIN] [--list FILE]
                      [--jobs N] [--width PX] [--json FILE] [--keep | --recheck]
                      [--originals DIR]
                      [PAGE.html ...]

--keep keeps each page's import, site and export in the work folder;
--recheck checks the kept ones again (with the figures of the import kept
beside them) instead of importing again. --originals DIR keeps what
Chromium found on each original page, for the next run over the same pages.

The original pages are read from copies written beside them (their scripts
removed, the check added), so their folders must be writable; nothing is
fetched from the network (every host name fails to resolve). Pages are
grouped by the package folder they lie in (/usr/share/doc/NAME/...,
/usr/share/gtk-doc/html/NAME/...) for the totals.

Two lists of documentation pages of Debian packages go with it:
pageimport_docpages.txt (apt-get install postgresql-doc-15 git-doc
golang-1.19-doc libxml2-doc gettext-doc gnuplot-doc vim-doc libglib2.0-doc
r-doc-html python-flask-doc libboost1.74-doc qtbase5-doc-html haskell98-report
libjs-jquery-ui-docs docutils-doc python-pandas-doc ghc-doc bash-doc bzip2-doc)
and pageimport_docpages2.txt (python-requests-doc python-click-doc
python-sqlalchemy-doc python-lxml-doc libcairo2-doc libpango1.0-doc
libsoup2.4-doc debian-reference-ja debian-reference-zh-cn maint-guide
autoconf-doc erlang-doc libsfml-doc libassimp-doc nodejs-doc apache2-doc
cmake-doc xapian-doc python-pygments-doc sbcl-doc libtinyxml-doc).
"""

import argparse
import concurrent.futures
import hashlib
import json
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

CHECK = r"""
<script>
var pageimportCheck = function () {
  var r = {};
  var b = document.body;
  r.links = [];
  document.querySelectorAll('a[href]').forEach(function (a) { r.links.push(a.getAttribute('href')); });
  r.words = []; r.seenWords = [];
  if (!b) { window.__pageimportCheck = JSON.stringify(r); return; }
  var objectsToo = %(objects)s;
  var styleOf = function (e) { return getComputedStyle(e); };
  // An object is the outermost absolutely placed element holding a node.
  var objectOf = new Map();
  var objects = [];
  var findObject = function (e) {
    if (objectOf.has(e)) return objectOf.get(e);
    var o = -1;
    if (e !== b && e.parentElement && e !== document.documentElement) {
      o = findObject(e.parentElement);
      if (o < 0 && styleOf(e).position === 'absolute') { o = objects.length; objects.push(e); }
    }
    objectOf.set(e, o);
    return o;
  };
  // The rectangle a node's boxes clip it to: the padding boxes of every
  // element up to the root whose overflow hides.
  var all = b.querySelectorAll('*');
  all.forEach(findObject);
  var clips = new Map();
  var clipOf = function (e) {
    if (!e || e === document.documentElement) return {l: -1e9, t: -1e9, r: 1e9, b: 1e9, by: null};
    if (clips.has(e)) return clips.get(e);
    var c = Object.assign({}, clipOf(e.parentElement));
    var s = styleOf(e);
    var hx = s.overflowX === 'hidden' || s.overflowX === 'clip';
    var hy = s.overflowY === 'hidden' || s.overflowY === 'clip';
    if ((hx || hy) && e !== b) {
      var q = e.getBoundingClientRect();
      var bl = parseFloat(s.borderLeftWidth) || 0, br = parseFloat(s.borderRightWidth) || 0;
      var bt = parseFloat(s.borderTopWidth) || 0, bb = parseFloat(s.borderBottomWidth) || 0;
      if (hx) { c.l = Math.max(c.l, q.left + bl); c.r = Math.min(c.r, q.right - br); }
      if (hy) { c.t = Math.max(c.t, q.top + bt); c.b = Math.min(c.b, q.bottom - bb); }
      c.by = e;
    }
    clips.set(e, c);
    return c;
  };
  var describe = function (e) {
    if (!e) return '';
    var q = e.getBoundingClientRect();
    return e.localName + (e.id ? '#' + e.id : '') + (e.className && e.className.baseVal === undefined && e.className ? '.' + String(e.className).split(' ')[0] : '') +
      ' ' + Math.round(q.left + scrollX) + ',' + Math.round(q.top + scrollY) + ' ' + Math.round(q.width) + 'x' + Math.round(q.height);
  };
  var range = document.createRange();
  var re = /[\p{L}\p{N}]+/gu;
  var words = [];
  // Text and push buttons in document order: a button's caption is its value,
  // read where the button is drawn.
  var w = document.createTreeWalker(b, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT, {
    acceptNode: function (n) {
      if (n.nodeType === 3) return NodeFilter.FILTER_ACCEPT;
      return n.localName === 'input' && /^(submit|button|reset)$/.test(n.type) && n.value
          ? NodeFilter.FILTER_ACCEPT : NodeFilter.FILTER_SKIP;
    }});
  for (var t = w.nextNode(); t; t = w.nextNode()) {
    var button = t.nodeType === 1;
    var el = button ? t : t.parentElement;
    var data = button ? t.value : t.data;
    if (!el || !/[\p{L}\p{N}]/u.test(data)) continue;
    var s = styleOf(el);
    if (s.visibility !== 'visible' || s.display === 'none') continue;
    // Not drawn though laid out: inside a closed <details> (but its summary)
    // or another subtree whose content the browser keeps hidden.
    if (el.checkVisibility && !el.checkVisibility()) continue;
    var clip = clipOf(button ? el.parentElement : el), obj = findObject(el), m;
    var box = button ? el.getBoundingClientRect() : null;
    re.lastIndex = 0;
    while ((m = re.exec(data))) {
      var rs;
      if (button) {
        rs = [box];
      } else {
        range.setStart(t, m.index);
        range.setEnd(t, m.index + m[0].length);
        rs = range.getClientRects();
      }
      var u = null;
      for (var i = 0; i < rs.length; ++i) {
        var q = rs[i];
        if (q.width <= 0 || q.height <= 0) continue;
        u = u ? {l: Math.min(u.l, q.left), t: Math.min(u.t, q.top), r: Math.max(u.r, q.right), b: Math.max(u.b, q.bottom)}
              : {l: q.left, t: q.top, r: q.right, b: q.bottom};
      }
      // Whether the word starts or ends its text: only there can the next
      // text's word continue it.
      var joins = {first: !button && m.index === 0, last: !button && m.index + m[0].length === data.length};
      if (!u) { words.push({drawn: false, text: m[0], joins: joins}); continue; }
      var h = u.b - u.t;
      var cut = u.l < clip.l - 1 || u.r > clip.r + 1 || u.t < clip.t - h / 5 || u.b > clip.b + h / 5 ||
                u.l + scrollX < -1 || u.t + scrollY < -h / 5;
      words.push({el: el, drawn: true, u: u, obj: obj, cut: cut, clip: clip, text: m[0], joins: joins});
    }
  }
  // What may cover a word: other objects' words, and pictures and boxes with
  // a background drawn above it, each clipped as it is drawn. A box over
  // text counts with the text boxes.
  r.pictureOverText = 0; r.textOverText = 0; r.textOverPicture = 0; r.coveredSamples = [];
  if (objectsToo) {
    var rank = objects.map(function (o, k) {
      var z = parseInt(styleOf(o).zIndex, 10);
      return [isNaN(z) ? 0 : z, k];
    });
    var above = function (a, c) {
      if (a < 0 || c < 0) return false;
      return rank[a][0] !== rank[c][0] ? rank[a][0] > rank[c][0] : a > c;
    };
    var parts = [];
    var clipped = function (q, c) {
      var l = Math.max(q.left, c.l), tt = Math.max(q.top, c.t), rr = Math.min(q.right, c.r), bb = Math.min(q.bottom, c.b);
      return rr - l > 0 && bb - tt > 0 ? {l: l, t: tt, r: rr, b: bb} : null;
    };
    words.forEach(function (x, n) {
      if (!x.drawn || x.obj < 0) return;
      var c = clipped({left: x.u.l, top: x.u.t, right: x.u.r, bottom: x.u.b}, x.clip);
      if (c) parts.push({q: c, obj: x.obj, kind: 'text', word: n});
    });
    all.forEach(function (e) {
      var o = findObject(e);
      if (o < 0) return;
      var s = styleOf(e);
      if (s.visibility !== 'visible') return;
      var pic = /^(img|svg|canvas|object|embed|video|iframe)$/.test(e.localName) ||
                (e.localName === 'input' && e.type === 'image');
      var box = !pic && (s.backgroundImage !== 'none' || !/rgba\(.*, 0\)$|transparent/.test(s.backgroundColor));
      if (!pic && !box) return;
      var c = clipped(e.getBoundingClientRect(), clipOf(e.parentElement));
      if (c) parts.push({q: c, obj: o, kind: pic ? 'picture' : 'box', el: e});
    });
    var rows = {};
    parts.forEach(function (p, n) {
      for (var y = Math.floor(p.q.t / 40); y <= Math.floor(p.q.b / 40); ++y) (rows[y] = rows[y] || []).push(n);
    });
    var pairs = {}, under = {};
    words.forEach(function (x, n) {
      if (!x.drawn || x.cut || x.obj < 0) return;
      var area = (x.u.r - x.u.l) * (x.u.b - x.u.t), seen = {};
      for (var y = Math.floor(x.u.t / 40); y <= Math.floor(x.u.b / 40); ++y) (rows[y] || []).forEach(function (k) {
        if (seen[k] || x.covered) return;
        seen[k] = 1;
        var p = parts[k];
        if (p.obj === x.obj) return;
        var iw = Math.min(p.q.r, x.u.r) - Math.max(p.q.l, x.u.l), ih = Math.min(p.q.b, x.u.b) - Math.max(p.q.t, x.u.t);
        if (iw <= 0 || ih <= 0 || iw * ih < area / 5) return;
        if (p.kind !== 'text' && !above(p.obj, x.obj)) {
          // Drawn over a picture: still read, but not where it stood.
          if (p.kind === 'picture') under[p.obj + ' ' + x.obj] = 1;
          return;
        }
        x.covered = true;
        var key = p.kind === 'text' ? 'text ' + Math.min(p.obj, x.obj) + ' ' + Math.max(p.obj, x.obj)
                                    : p.kind + ' ' + p.obj + ' ' + x.obj;
        if (!pairs[key]) {
          pairs[key] = 1;
          if (r.coveredSamples.length < 12)
            r.coveredSamples.push({word: x.text, by: p.kind, over: describe(objects[x.obj]),
                                   coverer: p.kind === 'text' ? describe(objects[p.obj]) + ' "' + words[p.word].text + '"'
                                                              : describe(p.el) + ' ' + (p.el.getAttribute('src') || '').slice(-60)});
        }
      });
    });
    r.pictureOverText = Object.keys(pairs).filter(function (k) { return k[0] === 'p'; }).length;
    r.textOverText = Object.keys(pairs).length - r.pictureOverText;
    r.textOverPicture = Object.keys(under).length;
  }
  r.cut = 0; r.covered = 0; r.undrawn = 0;
  r.cutSamples = [];
  var cutBy = {};
  words.forEach(function (x) {
    if (!x.drawn) { ++r.undrawn; return; }
    if (x.cut) {
      ++r.cut;
      var by = x.clip.by ? describe(x.clip.by) : 'the page edge';
      if (!cutBy[by]) {
        cutBy[by] = 1;
        if (r.cutSamples.length < 12)
          r.cutSamples.push({word: x.text, at: Math.round(x.u.l + scrollX) + ',' + Math.round(x.u.t + scrollY), by: by,
                             font: styleOf(x.el).fontSize + ' ' + styleOf(x.el).fontFamily.slice(0, 30)});
      }
    } else if (x.covered) ++r.covered;
  });
  r.cutBoxes = Object.keys(cutBy).length;
  r.objects = objects.length;
  // The words as a reader sees them: pieces in texts next to each other are
  // one word only where the browser draws them touching on one line (or
  // draws neither); pieces it draws apart (a margin, padding or border
  // between them, or another line) are two words, as the reader sees them.
  var touching = function (x, y) {
    if (!x.joins.last || !y.joins.first) return false;
    if (!x.drawn || !y.drawn) return !x.drawn && !y.drawn;
    var h = Math.min(x.u.b - x.u.t, y.u.b - y.u.t);
    return Math.abs(x.u.t - y.u.t) < h / 2 && Math.abs(y.u.l - x.u.r) <= 1;
  };
  // With each word seen, the boxes of its pieces on the page, for judging
  // whether its pixels stand apart from its ground.
  r.words = []; r.seenWords = []; r.seenBoxes = [];
  var whole = null;
  var finish = function () {
    if (!whole) return;
    r.words.push(whole.text);
    if (whole.seen) { r.seenWords.push(whole.text); r.seenBoxes.push(whole.boxes); }
  };
  var boxOf = function (x) {
    if (!x.drawn) return null;
    var c = x.clip;
    return [Math.max(x.u.l, c.l) + scrollX, Math.max(x.u.t, c.t) + scrollY,
            Math.min(x.u.r, c.r) + scrollX, Math.min(x.u.b, c.b) + scrollY];
  };
  words.forEach(function (x, k) {
    var seen = x.drawn && !x.cut && !x.covered;
    if (whole && k > 0 && touching(words[k - 1], x)) {
      whole.text += x.text;
      whole.seen = whole.seen && seen;
      whole.boxes.push(boxOf(x));
      return;
    }
    finish();
    whole = {text: x.text, seen: seen, boxes: [boxOf(x)]};
  });
  finish();
  window.__pageimportCheck = JSON.stringify(r);
};
// Judged once the page's fonts are in: the words' boxes are those drawn.
window.addEventListener('load', function () {
  (document.fonts ? document.fonts.ready : Promise.resolve()).then(pageimportCheck, pageimportCheck);
});
</script>
"""

SCRIPT = re.compile(rb"<script\b.*?</script\s*>", re.I | re.S)


# The import lays a page out in a view this tall; pages whose media queries
# ask for a height (min-height: 720px) must be drawn at the same one.
VIEW_HEIGHT = 768
_window_extra = None

# The contrast ratio below which a word does not stand apart from its
# ground (WCAG's least for large text and for parts of a page).
READABLE = 3.0


class Browser:
    """A headless Chromium driven through its DevTools pipe (fds 3 and 4), so
    that one load of a page gives both what the check found and the pixels
    drawn where it found the words. Nothing is fetched from the network."""

    def __init__(self, width, height, timeout=300):
        self.profile = tempfile.mkdtemp(prefix="pageimport-browser-")
        to_browser, self._out = os.pipe()
        self._in, from_browser = os.pipe()
        cmd = ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--no-first-run", "--user-data-dir=" + self.profile, "--allow-file-access-from-files",
               "--host-resolver-rules=MAP * ~NOTFOUND", "--window-size=%d,%d" % (width, height),
               "--force-device-scale-factor=1", "--remote-debugging-pipe", "about:blank"]
        self.proc = subprocess.Popen(["bash", "-c", 'exec "$@" 3<&%d 4>&%d' % (to_browser, from_browser), "chromium"]
                                     + cmd, pass_fds=(to_browser, from_browser),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(to_browser)
        os.close(from_browser)
        self.deadline = time.monotonic() + timeout
        self.buf = b""
        self.next_id = 0
        self.events = []
        self.session = None
        targets = self.call("Target.getTargets", session=False)["targetInfos"]
        pages = [t["targetId"] for t in targets if t["type"] == "page"]
        target = pages[0] if pages else self.call("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True},
                                 session=False)["sessionId"]
        self.call("Page.enable")

    def close(self):
        # The browser and every process it started (a group of their own).
        try:
            self.call("Browser.close", session=False)
            self.proc.wait(timeout=30)
        except (OSError, EOFError, TimeoutError, RuntimeError, ValueError, subprocess.TimeoutExpired):
            pass
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except OSError:
            pass
        self.proc.wait()
        for fd in (self._in, self._out):
            try:
                os.close(fd)
            except OSError:
                pass
        shutil.rmtree(self.profile, ignore_errors=True)

    def _message(self):
        while b"\0" not in self.buf:
            left = self.deadline - time.monotonic()
            if left <= 0 or not select.select([self._in], [], [], left)[0]:
                raise TimeoutError("the browser did not answer in time")
            chunk = os.read(self._in, 1 << 20)
            if not chunk:
                raise EOFError("the browser ended")
            self.buf += chunk
        at = self.buf.index(b"\0")
        message = json.loads(self.buf[:at])
        self.buf = self.buf[at + 1:]
        return message

    def call(self, method, params=None, session=True):
        self.next_id += 1
        m = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            m["sessionId"] = self.session
        os.write(self._out, json.dumps(m).encode() + b"\0")
        while True:
            answer = self._message()
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise RuntimeError("%s: %s" % (method, answer["error"].get("message")))
                return answer.get("result", {})
            if "method" in answer:
                self.events.append(answer["method"])

    def load(self, address):
        self.events = []
        self.call("Page.navigate", {"url": address})
        while "Page.loadEventFired" not in self.events:
            answer = self._message()
            if "method" in answer:
                self.events.append(answer["method"])

    def evaluate(self, expression):
        got = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True, "awaitPromise": True})
        if "exceptionDetails" in got:
            raise RuntimeError("the page's script failed: %s" % got["exceptionDetails"].get("text"))
        return got["result"].get("value")

    def shot(self):
        """The view as drawn: an array of rows of RGB pixels."""
        import base64
        import io
        import numpy
        from PIL import Image
        data = base64.b64decode(self.call("Page.captureScreenshot", {"format": "png", "optimizeForSpeed": True})["data"])
        return numpy.asarray(Image.open(io.BytesIO(data)).convert("RGB")).astype(numpy.int16)


def window_height(width):
    """The window height that gives headless Chromium, started as the check
    starts it, a view VIEW_HEIGHT tall (its window keeps some for itself)."""
    global _window_extra
    if _window_extra is None:
        _window_extra = 0
        browser = Browser(width, VIEW_HEIGHT, 120)
        try:
            _window_extra = max(0, VIEW_HEIGHT - int(browser.evaluate("innerHeight")))
        finally:
            browser.close()
    return VIEW_HEIGHT + _window_extra


def luminance(rgb):
    """Relative luminances (WCAG) of an array of sRGB pixels (..., 3)."""
    import numpy
    c = rgb.astype(numpy.float64) / 255.0
    c = numpy.where(c <= 0.03928, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)
    return 0.2126 * c[..., 0] + 0.7152 * c[..., 1] + 0.0722 * c[..., 2]


def contrast(region):
    """The contrast ratio of a region's ground (its most common colour) and
    its pixel furthest from it: how well a word drawn there stands apart."""
    import numpy
    flat = region.reshape(-1, 3)
    if flat.shape[0] == 0:
        return 21.0
    packed = (flat[:, 0].astype(numpy.int32) << 16) | (flat[:, 1].astype(numpy.int32) << 8) | flat[:, 2]
    values, counts = numpy.unique(packed, return_counts=True)
    ground = values[counts.argmax()]
    g = luminance(numpy.array([(ground >> 16) & 255, (ground >> 8) & 255, ground & 255]))
    lum = luminance(flat)
    hi, lo = numpy.maximum(lum, g), numpy.minimum(lum, g)
    return float(((hi + 0.05) / (lo + 0.05)).max())


# Whether this machine has a face for a script, by script (the first word
# of the Unicode names of its letters: CJK, HIRAGANA, HANGUL, THAI...).
_faces = {}
_faces_lock = threading.Lock()


def script_of(ch):
    import unicodedata
    name = unicodedata.name(ch, "")
    return name.split(" ")[0] if name else ""


def has_face(ch):
    """Whether fontconfig finds a face that holds the letter's script (asked
    once a script, with the first letter of it met)."""
    script = script_of(ch)
    if not script or script in ("LATIN", "DIGIT"):
        return True
    with _faces_lock:
        if script not in _faces:
            try:
                out = subprocess.run(["fc-list", ":charset=%x" % ord(ch), "family"], capture_output=True,
                                     timeout=60).stdout
                _faces[script] = (bool(out.strip()), ord(ch))
            except (OSError, subprocess.SubprocessError):
                _faces[script] = (True, ord(ch))
        return _faces[script][0]


def faceless(word):
    """Whether a word holds a letter of a script this machine has no face for."""
    return any(not ch.isascii() and not has_face(ch) for ch in word)


def judge_colour(browser, found):
    """For each seen word of what the check found, whether the browser draws
    it apart from its ground: every piece of it holds pixels that differ from
    the most common colour of its box. The view is scrolled down the page
    and drawn once for each stretch that holds words; a word wholly outside
    the view across (a page wider than the window) is taken as apart.
    Adds seenApart (a flag for each seen word: drawn at READABLE or more),
    seenContrast and colourSamples."""
    boxes = found.get("seenBoxes") or []
    view = browser.evaluate("[innerWidth, innerHeight, document.documentElement.scrollHeight]")
    view_w, view_h = int(view[0]), int(view[1])
    pieces = []
    for n, parts in enumerate(boxes):
        for q in parts:
            if q is None:
                continue
            l, t, r, b = int(q[0]), int(q[1]), int(-(-q[2] // 1)), int(-(-q[3] // 1))
            if r > l and b > t:
                pieces.append((t, b, l, r, n))
    pieces.sort()
    flags = [True] * len(boxes)
    ratios = [21.0] * len(boxes)
    samples = []
    k = 0
    while k < len(pieces):
        top = max(0, pieces[k][0] - 1)
        at = int(round(browser.evaluate(
            "window.scrollTo(0, %d); new Promise(function (done) { requestAnimationFrame(function () {"
            " requestAnimationFrame(function () { done(scrollY); }); }); })" % top)))
        pixels = browser.shot()
        rows, cols = pixels.shape[0], min(pixels.shape[1], view_w)
        first = True
        while k < len(pieces):
            t, b, l, r, n = pieces[k]
            # The stretch ends at the first word it does not hold whole; the
            # first is judged on what the view holds of it (a word taller
            # than the view), or taken as apart when the view cannot reach it.
            if not first and (t < at or b > at + rows):
                break
            first = False
            k += 1
            l, r = max(0, l), min(cols, r)
            t0, b0 = max(0, t - at), min(rows, b - at)
            if r <= l or b0 <= t0:
                continue
            region = pixels[t0:b0, l:r]
            ratio = contrast(region)
            ratios[n] = min(ratios[n], ratio)
            if ratio < READABLE and flags[n]:
                flags[n] = False
                if len(samples) < 12:
                    g = region.reshape(-1, 3)[0]
                    samples.append({"word": found["seenWords"][n], "at": "%d,%d" % (l, t),
                                    "ground": "#%02x%02x%02x" % tuple(int(v) for v in g),
                                    "contrast": round(ratio, 2)})
    found["seenApart"] = flags
    found["seenContrast"] = [round(r, 2) for r in ratios]
    found["colourSamples"] = samples
    return found


def chromium(page, objects, width):
    """What the check found on a page, read from a copy written beside it,
    with whether each word it sees is drawn apart from its ground.

    The copy keeps the page's own bytes, so Chromium reads it in the page's
    own encoding (a Latin-1 page with its charset=ISO-8859-1 as a reader's
    browser reads it); the check, plain ASCII, goes at the end, where it
    moves no charset declaration out of the part browsers look at first."""
    with open(page, "rb") as f:
        html = f.read()
    wide = None
    for mark, codec in ((b"\xff\xfe", "utf-16-le"), (b"\xfe\xff", "utf-16-be")):
        if html.startswith(mark):
            wide = (mark, codec)
            html = html[len(mark):].decode(codec, "replace").encode("utf-8")
    html = SCRIPT.sub(b"", html)
    html += (CHECK % {"objects": "true" if objects else "false"}).encode("ascii")
    if wide:
        html = wide[0] + html.decode("utf-8").encode(wide[1])
    # A name of its own: two checks of one page never share a copy.
    fd, copy = tempfile.mkstemp(prefix=".pageimport-check-", suffix=".html", dir=os.path.dirname(page))
    with os.fdopen(fd, "wb") as f:
        f.write(html)
    browser = None
    try:
        browser = Browser(width, window_height(width))
        browser.load("file://" + urllib.parse.quote(copy))
        found = json.loads(browser.evaluate(
            "new Promise(function (done) { (function wait() { if (window.__pageimportCheck) "
            "done(window.__pageimportCheck); else setTimeout(wait, 50); })(); })"))
        return judge_colour(browser, found)
    except (OSError, EOFError, TimeoutError, RuntimeError, ValueError, IndexError, KeyError) as e:
        sys.stderr.write("%s: not checked: %s\n" % (page, e))
        return None
    finally:
        if browser:
            browser.close()
        os.remove(copy)


# Scripts written without blanks between words: where a line breaks or an
# element ends in them says nothing of a word, so each character is a word.
UNSPACED = re.compile("([\u2e80-\u2fdf\u3005-\u3007\u3021-\u3029\u3031-\u303c\u3040-\u30ff\u3100-\u312f"
                      "\u31a0-\u31ff\u3400-\u4dbf\u4e00-\u9fff\uf900-\ufaff\uff66-\uff9f"
                      "\U00020000-\U0003ffff])")


def words(text):
    return re.findall(r"[^\W_]+", UNSPACED.sub(r" \1 ", text.lower()))


def kept_in_order(shown, kept, work):
    a, b = os.path.join(work, "shown.txt"), os.path.join(work, "kept.txt")
    for path, ws in ((a, shown), (b, kept)):
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(ws) + "\n")
    out = subprocess.run(["diff", a, b], capture_output=True).stdout.decode("utf-8", "replace")
    return len(shown) - sum(1 for line in out.split("\n") if line.startswith("< "))


def descendants(root):
    """The processes below root (not root itself)."""
    children = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                stat = f.read()
        except OSError:
            continue
        # The name in parentheses may hold blanks.
        fields = stat[stat.rfind(")") + 2:].split()
        children.setdefault(int(fields[1]), []).append(int(name))
    found, todo = [], [root]
    while todo:
        for c in children.get(todo.pop(), []):
            found.append(c)
            todo.append(c)
    return found


def memory_of(pids):
    """Summed resident and proportional memory of the processes, in kB."""
    rss = pss = 0
    for pid in pids:
        try:
            with open("/proc/%d/smaps_rollup" % pid) as f:
                for line in f:
                    if line.startswith("Rss:"):
                        rss += int(line.split()[1])
                    elif line.startswith("Pss:"):
                        pss += int(line.split()[1])
        except OSError:
            pass
    return rss, pss


def importing(pids):
    """Of the processes below tavolin-htmlimport, those of the step that imports (--one) and its browser."""
    steps = []
    for pid in pids:
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                if b"\0--one\0" in f.read():
                    steps.append(pid)
        except OSError:
            pass
    return [p for s in steps for p in [s] + descendants(s)] if steps else pids


def run_sampled(cmd, env, timeout, itself):
    """Runs cmd; returns (completed process, peak summed RSS MB, peak PSS MB) of the importing step below
    it and its browser, or of itself and all below it when itself is true."""
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    peak = [0, 0]
    done = threading.Event()

    def sample():
        while not done.is_set():
            rss, pss = memory_of(descendants(proc.pid) + [proc.pid] if itself else importing(descendants(proc.pid)))
            peak[0], peak[1] = max(peak[0], rss), max(peak[1], pss)
            done.wait(0.1)

    sampler = threading.Thread(target=sample)
    sampler.start()
    try:
        out, err = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        out, err = proc.communicate()
    done.set()
    sampler.join()
    return subprocess.CompletedProcess(cmd, proc.returncode, out, err), peak[0] // 1024, peak[1] // 1024


def package_of(page):
    m = re.match(r"/usr/share/(?:doc|gtk-doc/html|devhelp/books)/([^/]+)/", page)
    if m:
        return m.group(1)
    m = re.match(r"/usr/share/([^/]+)/", page)
    return m.group(1) if m else os.path.dirname(page)


def check_page(n, page, args):
    """Imports, exports and checks one page; a dict of its figures, or of why it failed."""
    work = os.path.join(args.work, "page%d" % n)
    home = os.path.join(work, "home")
    kept = os.path.join(work, "import.json")
    if args.recheck:
        with open(kept) as f:
            result = json.load(f)
        if result.get("page") != page:
            return {"page": page, "package": package_of(page), "failed": "no kept import"}
        if "failed" in result:
            return result
        return check(result, work, args)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(home)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", QTWEBENGINE_DISABLE_SANDBOX="1", TMPDIR=work,
               HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local/share"), XDG_CACHE_HOME=os.path.join(home, ".cache"))
    result = {"page": page, "package": package_of(page)}
    preview = os.path.join(work, "preview.html")
    site = os.path.join(work, "site.wss")
    tool_env = dict(env, HTMLIMPORT_PREVIEW=preview, BENCH_PREVIEW=preview)
    if args.program:
        tool_env["HTMLIMPORT_SITE"] = site
    run, rss, pss = run_sampled([args.tool, page], tool_env, 600, False)
    result["stderr"] = run.stderr.decode("utf-8", "replace")[-4000:]
    # The tool's table names a page by its last 70 characters.
    line = [l for l in run.stdout.decode().split("\n") if l.startswith(page[-70:])]
    fields = line[0].split() if line else []
    # The tool also ends with 1 for an import past its time or under its own
    # share of words; what it imported and saved is still measured here.
    if len(fields) < 7 or fields[1] == "FAILED" or not os.path.exists(preview) or \
            (args.program and not os.path.exists(site)):
        result["failed"] = "import"
        return remember(result, kept, args)
    result.update(ms=int(fields[4]), toolMB=int(fields[5]), MB=rss, pssMB=pss, toolStatus=run.returncode)
    result["checked"] = preview
    if args.program:
        out = os.path.join(work, "export")
        started = time.monotonic()
        ex, ex_rss, _ = run_sampled([args.program, "--export", site, out], env, 600, True)
        result.update(exportMs=int(1000 * (time.monotonic() - started)), exportMB=ex_rss,
                      exportSays=ex.stderr.decode("utf-8", "replace")[-2000:])
        pages = [os.path.join(out, f) for f in os.listdir(out) if f.endswith(".html")] if os.path.isdir(out) else []
        if ex.returncode != 0 or not pages:
            result["failed"] = "export (%d)" % ex.returncode
            return remember(result, kept, args)
        # The imported page: a site the import adds a page to keeps its empty first one.
        result["checked"] = max(pages, key=os.path.getsize)
    return check(remember(result, kept, args), work, args)


def remember(result, kept, args):
    """Keeps what the import and export gave for --recheck."""
    if args.keep:
        with open(kept, "w") as f:
            json.dump(result, f)
    return result


def original_of(page, args):
    """What the check found on the original page, from --originals when it was found before (the same page
    file, width and check)."""
    if not args.originals:
        return chromium(page, False, args.width)
    st = os.stat(page)
    key = hashlib.sha256(repr((page, st.st_size, st.st_mtime_ns, args.width, window_height(args.width), CHECK,
                                "contrast", READABLE)).encode()).hexdigest()
    cached = os.path.join(args.originals, key + ".json")
    if os.path.exists(cached):
        with open(cached) as f:
            return json.load(f)
    found = chromium(page, False, args.width)
    if found is not None:
        os.makedirs(args.originals, exist_ok=True)
        with open(cached, "w") as f:
            json.dump(found, f)
    return found


def check(result, work, args):
    """Draws the original and the checked page and adds the comparison to result."""
    page, checked = result["page"], result["checked"]
    original = original_of(page, args)
    imported = chromium(checked, True, args.width)
    if original is None or imported is None:
        result["failed"] = "check"
        return result
    # What the original shows: its words but those its own boxes clip.
    shown = words(" ".join(original["seenWords"]))
    links = set(original["links"])
    result.update(words=len(shown), kept=kept_in_order(shown, words(" ".join(imported["words"])), work),
                  seen=kept_in_order(shown, words(" ".join(imported["seenWords"])), work),
                  changed=sum(1 for h in imported["links"] if h not in links), links=len(imported["links"]))
    # Lost by colour: words the original draws at 3:1 or more against their
    # ground that the checked page shows in place, in order, but below 3:1.
    # Words of a script the machine has no face for count for neither.
    with_face = [w for w in shown if not faceless(w)]
    shown_apart = [w for w in apart_words(original) if not faceless(w)]
    result.update(onOwnColour=len(with_face) - len(shown_apart), noFace=len(shown) - len(with_face),
                  lostByColour=kept_in_order(shown_apart, words(" ".join(imported["seenWords"])), work) -
                  kept_in_order(shown_apart, apart_words(imported), work),
                  colourSamples=imported.get("colourSamples", []))
    result["clippedInOriginal"] = original["cut"]
    for key in ("objects", "cut", "covered", "undrawn", "pictureOverText", "textOverText", "textOverPicture",
                "cutBoxes",
                "cutSamples", "coveredSamples"):
        result[key] = imported[key]
    if not args.keep and not args.recheck:
        shutil.rmtree(work, ignore_errors=True)
    return result


def apart_words(found):
    """The words of those the check saw that the browser draws apart from their ground."""
    flags = found.get("seenApart") or [True] * len(found["seenWords"])
    return words(" ".join(w for w, f in zip(found["seenWords"], flags) if f))


def share(part, whole):
    return 100.0 * part / whole if whole else 100.0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tool", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--program", help="the tavolin executable: check the exported page")
    ap.add_argument("--list")
    ap.add_argument("--jobs", type=int, default=1)
    ap.add_argument("--width", type=int, default=1280)
    ap.add_argument("--json", help="writes every page's figures and samples to this file")
    ap.add_argument("--keep", action="store_true", help="keeps each page's import, site and export")
    ap.add_argument("--recheck", action="store_true", help="checks the kept imports and exports again")
    ap.add_argument("--originals", help="a folder keeping what the check found on each original page, for "
                                         "later runs over the same pages")
    ap.add_argument("pages", nargs="*")
    args = ap.parse_args()
    pages = list(args.pages)
    if args.list:
        with open(args.list) as f:
            pages += [line.strip() for line in f if line.strip() and not line.startswith("#")]
    os.makedirs(args.work, exist_ok=True)
    args.work = os.path.abspath(args.work)
    head = "%-58s %7s %7s %7s %6s %7s %6s %4s %4s %7s %7s %6s %5s" % (
        "page", "words", "kept%", "seen%", "cut", "covered", "colour", "pic", "txt", "objects", "changed", "ms", "MB")
    print(head)
    results = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for r in pool.map(lambda np: check_page(np[0], np[1], args), enumerate(pages)):
            results.append(r)
            if "failed" in r:
                print("%-58s FAILED (%s)" % (r["page"][-58:], r["failed"]))
            else:
                print("%-58s %7d %7.2f %7.2f %6d %7d %6d %4d %4d %7d %7d %6d %5d" % (
                    r["page"][-58:], r["words"], share(r["kept"], r["words"]), share(r["seen"], r["words"]),
                    r["cut"], r["covered"], r["lostByColour"], r["pictureOverText"], r["textOverText"],
                    r["objects"], r["changed"],
                    r["ms"], r["MB"]))
            sys.stdout.flush()
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=1)
    packages = {}
    for r in results:
        packages.setdefault(r["package"], []).append(r)
    packages["all"] = results
    print("\n%-24s %5s %6s %8s %7s %7s %7s %7s %6s %4s %4s %7s %6s" % (
        "package", "pages", "failed", "words", "kept%", "seen%", "cut", "covered", "colour", "pic", "txt", "max ms",
        "max MB"))
    for name, rs in packages.items():
        ok = [r for r in rs if "failed" not in r]
        total = lambda k: sum(r[k] for r in ok)
        print("%-24s %5d %6d %8d %7.2f %7.2f %7d %7d %6d %4d %4d %7d %6d" % (
            name[:24], len(rs), len(rs) - len(ok), total("words"), share(total("kept"), total("words")),
            share(total("seen"), total("words")), total("cut"), total("covered"), total("lostByColour"),
            total("pictureOverText"),
            total("textOverText"), max([r["ms"] for r in ok] or [0]), max([r["MB"] for r in ok] or [0])))
    ok = [r for r in results if "failed" not in r]
    if ok:
        slowest = max(ok, key=lambda r: r["ms"])
        biggest = max(ok, key=lambda r: r["MB"])
        print("text over a picture of another object: %d pairs" % sum(r["textOverPicture"] for r in ok))
        print("words seen %d; lost by colour (below %g:1 where the original is at %g:1 or more) %d (%.3f%%); "
              "words the originals draw below %g:1 %d" % (
                  sum(r["seen"] for r in ok), READABLE, READABLE, sum(r["lostByColour"] for r in ok),
                  share(sum(r["lostByColour"] for r in ok), sum(r["words"] for r in ok)), READABLE,
                  sum(r["onOwnColour"] for r in ok)))
        missing = sorted((s, c) for s, (found, c) in _faces.items() if not found)
        if missing:
            print("this machine has no face for %s: %d words in them are left out of the colour count" % (
                ", ".join("%s (U+%04X)" % (s.lower(), c) for s, c in missing),
                sum(r.get("noFace", 0) for r in ok)))
        print("slowest import %.1f s (%s); peak memory %d MB program and browser, %d MB proportional (%s)" % (
            slowest["ms"] / 1000.0, slowest["page"], biggest["MB"], biggest["pssMB"], biggest["page"]))
        if args.program:
            print("slowest export %.1f s; export's peak memory %d MB" % (
                max(r["exportMs"] for r in ok) / 1000.0, max(r["exportMB"] for r in ok)))
    return 1 if len(ok) != len(results) else 0


if __name__ == "__main__":
    sys.exit(main())
