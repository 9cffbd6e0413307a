#!/usr/bin/env python3
"""Checks File > Import > HTML Page on real pages against headless Chromium.

For each page: the import runs through tavolin-htmlimport (one process per
page; --tool names it, or an older build of it), which writes the imported
page's preview; Chromium then reads the
original page and the preview and this script compares them:

  words     the words Chromium shows on the original page (body.innerText)
  kept      how many of them the preview shows in the same order (diff's
            longest common subsequence); words are runs of letters and
            digits, compared without case
  objects   objects the import made
  overlaps  pairs of objects of the preview whose drawn parts cover each
            other: a line of text or a picture of one over a line of text
            or a picture of the other (clipped to the objects' boxes)
  changed   link addresses of the preview that no link of the original has
            (attribute values as the browser reads them)
  ms, MB    the import's time and the importing process's peak memory

  pageimport_check.py --tool PATH --work DIR [--list FILE] [PAGE.html ...]

The original pages are read from copies written beside them (their scripts
removed, the check added), so their folders must be writable; nothing is
fetched from the network (every host name fails to resolve).
"""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
import urllib.parse

CHECK = r"""
<script>
window.addEventListener('load', function () {
  var r = {};
  var b = document.body;
  r.text = b ? b.innerText : '';
  r.links = [];
  document.querySelectorAll('a[href]').forEach(function (a) { r.links.push(a.getAttribute('href')); });
  if (%(objects)s && b) {
    // Drawn parts of each object: its lines of text and its pictures, clipped to its box.
    var parts = [];
    var objs = [].filter.call(b.children, function (e) { return getComputedStyle(e).position === 'absolute'; });
    var range = document.createRange();
    objs.forEach(function (o, k) {
      var box = o.getBoundingClientRect();
      var add = function (q) {
        var l = Math.max(q.left, box.left), t = Math.max(q.top, box.top);
        var rr = Math.min(q.right, box.right), bb = Math.min(q.bottom, box.bottom);
        if (rr - l > 2 && bb - t > 2) parts.push([l + scrollX, t + scrollY, rr + scrollX, bb + scrollY, k]);
      };
      var w = document.createTreeWalker(o, NodeFilter.SHOW_TEXT);
      for (var t = w.nextNode(); t; t = w.nextNode()) {
        if (!/\S/.test(t.data)) continue;
        range.selectNodeContents(t);
        [].forEach.call(range.getClientRects(), add);
      }
      if (o.localName === 'img') add(box);
      o.querySelectorAll('img').forEach(function (i) { add(i.getBoundingClientRect()); });
    });
    var rows = {}, pairs = {};
    parts.forEach(function (p, n) {
      for (var y = Math.floor(p[1] / 40); y <= Math.floor(p[3] / 40); ++y) (rows[y] = rows[y] || []).push(n);
    });
    Object.keys(rows).forEach(function (y) {
      var row = rows[y];
      for (var i = 0; i < row.length; ++i)
        for (var j = i + 1; j < row.length; ++j) {
          var p = parts[row[i]], q = parts[row[j]];
          if (p[4] === q[4]) continue;
          if (Math.min(p[2], q[2]) - Math.max(p[0], q[0]) > 2 && Math.min(p[3], q[3]) - Math.max(p[1], q[1]) > 2)
            pairs[Math.min(p[4], q[4]) + ' ' + Math.max(p[4], q[4])] = 1;
        }
    });
    r.overlaps = Object.keys(pairs).length;
    r.objects = objs.length;
  }
  document.title = encodeURIComponent(JSON.stringify(r));
});
</script>
"""

SCRIPT = re.compile(r"<script\b.*?</script\s*>", re.I | re.S)


def chromium(page, objects):
    """What the check found on a page, read from a copy written beside it."""
    with open(page, "rb") as f:
        html = f.read().decode("utf-8", "replace")
    html = SCRIPT.sub("", html)
    check = CHECK % {"objects": "true" if objects else "false"}
    m = re.search(r"<head[^>]*>", html, re.I)
    html = html[: m.end()] + check + html[m.end():] if m else check + html
    copy = os.path.join(os.path.dirname(page), ".pageimport-check-" + os.path.basename(page))
    with open(copy, "w", encoding="utf-8") as f:
        f.write(html)
    try:
        with tempfile.TemporaryDirectory() as profile:
            out = subprocess.run(
                ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--no-first-run", "--user-data-dir=" + profile, "--allow-file-access-from-files",
                 "--host-resolver-rules=MAP * ~NOTFOUND", "--window-size=1024,768",
                 "--virtual-time-budget=3000", "--dump-dom", "file://" + urllib.parse.quote(copy)],
                capture_output=True, timeout=120).stdout.decode("utf-8", "replace")
    finally:
        os.remove(copy)
    m = re.search(r"<title>(.*?)</title>", out, re.S)
    if not m:
        return None
    try:
        return json.loads(urllib.parse.unquote(m.group(1)))
    except ValueError:
        return None


def words(text):
    return re.findall(r"[^\W_]+", text.lower())


def kept_in_order(shown, kept, work):
    a, b = os.path.join(work, "shown.txt"), os.path.join(work, "kept.txt")
    for path, ws in ((a, shown), (b, kept)):
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(ws) + "\n")
    out = subprocess.run(["diff", a, b], capture_output=True).stdout.decode("utf-8", "replace")
    return len(shown) - sum(1 for line in out.split("\n") if line.startswith("< "))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tool", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--list")
    ap.add_argument("pages", nargs="*")
    args = ap.parse_args()
    pages = list(args.pages)
    if args.list:
        with open(args.list) as f:
            pages += [line.strip() for line in f if line.strip()]
    os.makedirs(args.work, exist_ok=True)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", QTWEBENGINE_DISABLE_SANDBOX="1",
               TMPDIR=args.work)
    total = {"words": 0, "kept": 0, "overlaps": 0, "links": 0, "changed": 0}
    slowest, peak = (0, ""), (0, "")
    print("%-60s %7s %7s %7s %8s %7s %7s %5s" % ("page", "words", "kept%", "objects", "overlaps", "changed",
                                                "ms", "MB"))
    for n, page in enumerate(pages):
        preview = os.path.join(args.work, "preview%d.html" % n)
        # Older builds of the tool read BENCH_PREVIEW.
        run = subprocess.run([args.tool, page], env=dict(env, HTMLIMPORT_PREVIEW=preview, BENCH_PREVIEW=preview),
                             capture_output=True)
        # The tool's table names a page by its last 70 characters.
        line = [l for l in run.stdout.decode().split("\n") if l.startswith(page[-70:])]
        fields = line[0].split() if line else []
        if run.returncode != 0 or len(fields) < 7 or not os.path.exists(preview):
            print("%-60s FAILED" % page[-60:])
            continue
        ms, mb = int(fields[4]), int(fields[5])
        original = chromium(page, False)
        imported = chromium(preview, True)
        if original is None or imported is None:
            print("%-60s NO CHECK" % page[-60:])
            continue
        shown = words(original["text"])
        kept = kept_in_order(shown, words(imported["text"]), args.work)
        links = set(original["links"])
        changed = sum(1 for h in imported["links"] if h not in links)
        print("%-60s %7d %7.2f %7d %8d %7d %7d %5d" % (
            page[-60:], len(shown), 100.0 * kept / len(shown) if shown else 100.0, imported["objects"],
            imported["overlaps"], changed, ms, mb))
        sys.stdout.flush()
        total["words"] += len(shown)
        total["kept"] += kept
        total["overlaps"] += imported["overlaps"]
        total["links"] += len(imported["links"])
        total["changed"] += changed
        slowest = max(slowest, (ms, page))
        peak = max(peak, (mb, page))
    print("\n%d pages: %.2f%% of %d words kept in order; %d overlapping pairs; %d of %d link addresses changed" % (
        len(pages), 100.0 * total["kept"] / max(1, total["words"]), total["words"], total["overlaps"],
        total["changed"], total["links"]))
    print("slowest import %.1f s (%s); peak memory %d MB (%s)" % (slowest[0] / 1000.0, slowest[1], peak[0], peak[1]))


if __name__ == "__main__":
    main()
