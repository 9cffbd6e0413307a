#include "editor/import/HtmlPageReader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>
#include <time.h>

#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <QWidget>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <exception>
#include <memory>

#include "editor/import/ImportScheme.h"
#include "model/ImportFiles.h"
#include "model/PagePublication.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/FileUtil.h"
#include "publish/gwFlash.h"

namespace tavolin {

namespace {

// The load time T that every wait here is derived from, 40 s unless SetLoadTimeout changes it. A
// load is stopped at T and given up at T + T/4 (50 s by default). The whole import gets T + T/2
// (60 s), one download T/2 (20 s), all downloads together T, and a browser answer at most T.
int g_loadTimeoutMs = 40000;
// Busy-wait in milliseconds put in front of the whole walker script by snapshot; set only through
// SetWalkPauseForTest, and 0 adds nothing.
int g_walkPauseMs = 0;
// Busy-wait per element, written into the walker as WALK_PAUSE_EACH. When it is positive, the
// walker also checks its stop moments at every element instead of at every 256th.
int g_walkEachPauseMs = 0;
// Largest JSON answer the walker may return, written into it as MAX_ANSWER_CHARS. A larger answer
// comes back as a small {url, tooLarge} object carrying the length instead.
qint64 g_maxAnswerChars = HtmlPageReader::MaxAnswerChars;

// Runs in the program's own script world before the page's first element:
// references of drawings (<use>, <image>, <feImage>) and drawings written
// into a picture's address are set aside as the parser brings them, before
// the browser lays anything out. A few bytes of nested references expand to
// billions of parts, which the browser would try to draw until its memory
// runs out; the import draws the drawings itself, each within its own limits.
// A picture held back shows an empty drawing of its own size meanwhile.
const char kGuardScript[] = R"JS(
(function () {
  // A frame nested deeper than the import loads, or past the number it
  // loads, stops before it is read (its own frames never start) and is
  // named. Frames of every kind count, whether or not they ask for an address
  // (a page written into the frame, a blank one, an object's or embed's
  // page): the outermost frame this one reaches keeps the count of its tree
  // and the list of those stopped, which the program reads; each frame is
  // counted once however many pages it holds. A frame cut off from the frames
  // above it was counted by the request filter when it asked for its
  // address; one that asked for none cannot be counted, and is not loaded:
  // it goes to an address the filter refuses and names.
  // A frame sealed off from the page that holds it (sandboxed, or of a data:
  // address) could not be counted: that page empties it before it loads.
  let frames = null;
  {
    if (location.href.startsWith('FRAME_REFUSED') || location.protocol === 'chrome-error:') return;
    let depth = 0;
    for (let w = window; w !== w.parent && depth <= MAX_FRAME_DEPTH; w = w.parent) ++depth;
    let root = window;
    try {
      for (let up = window.parent; ; up = up.parent) {
        void up.tavolinFrames;
        root = up;
        if (up === up.parent) break;
      }
    } catch (err) {
    }
    const count = depth > 0 && root === window
                      ? null : root.tavolinFrames || (root.tavolinFrames = { n: 0, seen: new WeakSet(), stopped: [] });
    frames = count;
    if (depth > 0) {
      const owner = window.frameElement;
      const refuse = why => {
        let address = location.href;
        try {
          const src = owner && owner.getAttribute(owner.localName === 'object' ? 'data' : 'src');
          if (src !== null && src !== undefined && !owner.hasAttribute('srcdoc')) address = new URL(src, document.baseURI).href;
        } catch (err) {
        }
        window.stop();
        if (count !== null) {
          if (count.stopped.length < 2000) count.stopped.push([why, address, document.baseURI]);
        } else {
          location.replace('FRAME_REFUSED' + why + '?frame=' + encodeURIComponent(address) + '&in=' +
                           encodeURIComponent(document.baseURI));
        }
      };
      if (depth > MAX_FRAME_DEPTH) {
        refuse('deep');
        return;
      }
      if (count === null) {
        if (/^(about:srcdoc|data:)/i.test(location.href)) {
          refuse('sealed');
          return;
        }
      } else {
        const key = owner || window;
        if (!count.seen.has(key)) {
          count.seen.add(key);
          ++count.n;
        }
        if (count.n > MAX_FRAMES) {
          refuse('many');
          return;
        }
        // A page written into the frame that would bring frames past the
        // cap is not read: its frames never start (the browser would make
        // each before it could be stopped).
        const written = owner && owner.getAttribute('srcdoc');
        if (written && count.n + (written.match(/<(iframe|frame|object|embed)\b/gi) || []).length > MAX_FRAMES) {
          refuse('full');
          return;
        }
      }
    }
  }
  const SVG = 'http://www.w3.org/2000/svg', XLINK = 'http://www.w3.org/1999/xlink';
  const MAX_SRC = 48 * 1024 * 1024;
  const refs = new Set(['use', 'image', 'feImage']);
  const holdRef = e => {
    const x = e.getAttributeNS(XLINK, 'href');
    if (x !== null) { e.setAttribute('data-tavolin-xlink-href', x); e.removeAttributeNS(XLINK, 'href'); }
    const h = e.getAttribute('href');
    if (h !== null) { e.setAttribute('data-tavolin-href', h); e.removeAttribute('href'); }
  };
  const sized = /\b(width|height|viewBox)\s*=\s*("[^"]*"|'[^']*')/g;
  // The first bytes of a picture written into an address.
  const head = (src, chars) => {
    const comma = src.indexOf(',');
    const body = src.slice(comma + 1, comma + 1 + chars);
    return /;base64/i.test(src.slice(0, comma))
        ? atob((b => b.slice(0, b.length - b.length % 4))(body.replace(/%3D/gi, '=').replace(/[^A-Za-z0-9+\/]/g, '')))
        : unescape(body);
  };
  // A picture's size in pixels from its first bytes (PNG, GIF, BMP, JPEG).
  const pixels = bytes => {
    const b = i => bytes.charCodeAt(i) & 255;
    const be = (i, n) => { let v = 0; for (let k = 0; k < n; ++k) v = v * 256 + b(i + k); return v; };
    const le = (i, n) => { let v = 0; for (let k = n - 1; k >= 0; --k) v = v * 256 + b(i + k); return v; };
    if (bytes.startsWith('\x89PNG') && bytes.length >= 24) return [be(16, 4), be(20, 4)];
    if (bytes.startsWith('GIF8') && bytes.length >= 10) return [le(6, 2), le(8, 2)];
    if (bytes.startsWith('BM') && bytes.length >= 26) return [le(18, 4), Math.abs(le(22, 4) | 0)];
    if (b(0) === 0xFF && b(1) === 0xD8) {
      for (let i = 2; i + 9 < bytes.length && b(i) === 0xFF; i += 2 + be(i + 2, 2)) {
        const m = b(i + 1);
        if (m >= 0xC0 && m <= 0xCF && m !== 0xC4 && m !== 0xC8 && m !== 0xCC) return [be(i + 7, 2), be(i + 5, 2)];
      }
    }
    return null;
  };
  // An empty picture of a size: a transparent GIF, the same address for the
  // same size, so that the browser keeps one picture for all of them.
  const le16 = v => String.fromCharCode(v & 255, v >> 8);
  const emptyGif = (w, h) => 'data:image/gif;base64,' +
      btoa('GIF89a' + le16(w) + le16(h) + '\x80\x00\x00\x00\x00\x00\xff\xff\xff' +
           '\x21\xf9\x04\x01\x00\x00\x00\x00\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00' +
           '\x02\x02\x44\x01\x00\x3b');
  const shown = new WeakMap();
  // Pictures written into the page are read by the import itself: the
  // browser gets an empty picture of the same size (thousands of distinct
  // ones would each take it memory, and a drawing may expand without end).
  const holdPicture = e => {
    let src = e.getAttribute('src');
    const early = src === null;
    if (early) {
      // Set aside already as the program handed the page over.
      src = e.getAttribute('data-tavolin-src');
      if (src === null || shown.has(e) || !/^\s*data:/i.test(src)) return;
      // Sized by the page: the browser needs no picture to lay it out.
      if (e.hasAttribute('width') && e.hasAttribute('height') && src.length <= MAX_SRC) return;
    } else if (shown.get(e) === src || !/^\s*data:/i.test(src)) {
      return;
    }
    const drawing = /^\s*data:image\/svg/i.test(src), long = src.length > MAX_SRC;
    let empty = null;
    try {
      if (drawing) {
        let root = '';
        const tag = /<svg\b[^>]*>/i.exec(head(src, 65536 * 4));
        if (tag) for (const m of tag[0].matchAll(sized)) root += ' ' + m[1] + '=' + m[2];
        empty = 'data:image/svg+xml,' + encodeURIComponent('<svg xmlns="http://www.w3.org/2000/svg"' + root + '/>');
      } else {
        const size = pixels(head(src, 65536 * 4));
        // A vast size is no GIF: the browser would hold all its pixels.
        if (size && size[0] > 0 && size[1] > 0)
          empty = size[0] <= 4096 && size[1] <= 4096 ? emptyGif(size[0], size[1])
                : 'data:image/svg+xml,' + encodeURIComponent('<svg xmlns="http://www.w3.org/2000/svg" width="' +
                                                             size[0] + '" height="' + size[1] + '"/>');
      }
    } catch (err) {
    }
    if (empty === null && !drawing && !long) {
      // Of a kind the import does not size: the browser shows it itself.
      if (early) {
        shown.set(e, src);
        e.setAttribute('src', src);
      }
      return;
    }
    if (empty === null) empty = 'data:image/svg+xml,' + encodeURIComponent('<svg xmlns="http://www.w3.org/2000/svg"/>');
    // A picture too large to import keeps only its kind and length.
    e.setAttribute('data-tavolin-src', long ? src.slice(0, Math.min(200, src.indexOf(',') + 1)) : src);
    if (long) e.setAttribute('data-tavolin-src-length', String(src.length));
    shown.set(e, empty);
    e.setAttribute('src', empty);
  };
  const frameTags = new Set(['iframe', 'frame', 'object', 'embed']);
  const sealOff = e => {
    const name = e.localName === 'object' ? 'data' : 'src', address = e.getAttribute(name);
    const data = address !== null && /^\s*data:/i.test(address);
    if ((!data && !e.hasAttribute('sandbox')) || address === 'about:blank') return;
    e.removeAttribute('srcdoc');
    e.setAttribute(name, 'about:blank');
    if (frames !== null && frames.stopped.length < 2000)
      frames.stopped.push(['sealed', data ? 'data:' : 'about:srcdoc', document.baseURI]);
  };
  const hold = e => {
    if (e.namespaceURI === SVG && refs.has(e.localName)) holdRef(e);
    else if (e.localName === 'img') holdPicture(e);
    else if (frameTags.has(e.localName)) sealOff(e);
  };
  const visit = n => {
    if (n.nodeType !== 1) return;
    hold(n);
    if (n.firstElementChild)
      for (const e of n.querySelectorAll('use, image, feImage, img, iframe, frame, object, embed')) hold(e);
  };
  new MutationObserver(records => {
    for (const r of records) {
      if (r.type === 'attributes') hold(r.target);
      else for (const n of r.addedNodes) visit(n);
    }
  }).observe(document, { childList: true, subtree: true, attributes: true,
                         attributeFilter: ['href', 'src', 'data', 'sandbox', 'srcdoc'] });
})();
)JS";

// Walks the loaded page in the program's own script world and returns its
// elements as JSON: box, attributes, computed background, form state, and
// for the outermost text-only elements their HTML and text with the
// rectangle of the text. Text that sits loose in an element beside pictures,
// forms or blocks comes as runs ("#text" entries in their place among the
// element's children): the text nodes and inline text-only elements between
// its other children, with the box the browser draws them in; a run whose
// box would cover what the browser shows apart from it comes in pieces of
// whole lines. What the browser does not show is left out, and inline
// elements the page makes blocks stay on lines of their own. An inline SVG
// drawing comes as its markup, its computed styles written into it. Elements
// and markup are capped so that no page can make the answer unbounded; what
// the caps cut is counted.
const char kWalkerScript[] = R"JS(
(function (never) {
  const MAX_ELEMENTS = 250000, MAX_HTML = 32 * 1024 * 1024, MAX_ATTR = 65536, MAX_OPTIONS = 2000;
  const MAX_ANSWER = MAX_ANSWER_CHARS;
  // The moment (Date.now()) the walk hands over what it has read, the
  // elements past it named as cut by the time; past STOP_STYLES the styles
  // read so far decide where the page is cut.
  const STOP_AT = WALK_STOP_AT, STOP_STYLES = WALK_STOP_STYLES, PAUSE_EACH = WALK_PAUSE_EACH;
  const pause = () => { if (PAUSE_EACH > 0) { const t = Date.now(); while (Date.now() - t < PAUSE_EACH); } };
  const MAX_SVG = 2 * 1024 * 1024, MAX_SVG_PARTS = 5000, MAX_SRC = 48 * 1024 * 1024;
  const XLINK = 'http://www.w3.org/1999/xlink';
  const noText = new Set(never);
  // Elements whose own text nodes are never shown as text of the page (what
  // else the browser does not draw has no box and is passed over).
  const noLoose = new Set(['script', 'style', 'select', 'textarea', 'option', 'optgroup', 'datalist', 'svg',
                           'iframe', 'video', 'audio', 'canvas', 'template', 'head', 'title', 'map',
                           'frameset', 'applet', 'embed', 'button']);
  // A run inside one of these keeps its formatting (a copy of the element's tag).
  const keepTag = new Set(['p', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'pre', 'blockquote', 'center', 'address',
                           'dt', 'dd', 'a', 'b', 'i', 'u', 'em', 'strong', 'font', 'span', 'code', 'tt', 'small',
                           'big', 'sub', 'sup', 's', 'strike', 'label', 'nobr', 'kbd', 'var', 'samp', 'cite', 'q',
                           'abbr', 'mark', 'del', 'ins']);
  // Tags a text box reads as part of a line: where the page's style makes
  // one a block, its markup is set in a block of its own, so that its line
  // stays apart as the browser shows it.
  const inlineTag = new Set(['a', 'abbr', 'acronym', 'b', 'bdi', 'bdo', 'big', 'cite', 'code', 'data', 'del',
                             'dfn', 'em', 'font', 'i', 'ins', 'kbd', 'label', 'mark', 'nobr', 'q', 's', 'samp',
                             'small', 'span', 'strike', 'strong', 'sub', 'sup', 'time', 'tt', 'u', 'var']);
  // Tags a text box reads as blocks, and those of lists.
  const lineTag = new Set(['li', 'div', 'p', 'dt', 'dd', 'center', 'address', 'blockquote', 'section', 'article',
                           'nav', 'header', 'footer', 'aside', 'main', 'figure', 'figcaption', 'ul', 'ol', 'menu',
                           'dir', 'dl']);
  const listTag = new Set(['ul', 'ol', 'menu', 'dir']);
  // Lists and tables: a text box draws their indents and frames itself, so
  // their whole box is where their text goes.
  const ownBox = new Set(['ul', 'ol', 'menu', 'dir', 'table']);
  // Kept whatever the page's style: a form's data, and frames (named, never drawn).
  const kept = e => e.localName === 'form' || e.localName === 'frame' || e.localName === 'frameset' ||
                    (e.localName === 'input' && String(e.type).toLowerCase() === 'hidden');
  const d = document, body = d.body;
  const out = { url: d.URL, title: null, metas: [], els: [], cut: { els: 0, html: 0, bg: 0, sharedLooks: 0, lostLooks: 0 } };
  const title = d.getElementsByTagName('title')[0];
  if (title) out.title = title.text;
  for (const m of d.getElementsByTagName('meta')) {
    if (out.metas.length >= 1000) break;
    out.metas.push([m.getAttribute('name') || '', m.getAttribute('http-equiv') || '',
                    m.getAttribute('content') || '']);
  }
  if (!body) return JSON.stringify(out);
  const list = [], index = new Map(), up = [];
  const walker = d.createTreeWalker(body, NodeFilter.SHOW_ELEMENT);
  let n = body;
  for (; n && list.length < MAX_ELEMENTS; n = walker.nextNode()) {
    index.set(n, list.length);
    up.push(list.length ? index.get(n.parentElement) : -1);
    list.push(n);
  }
  const firstCut = n;
  for (; n; n = walker.nextNode()) ++out.cut.els;
  let count = list.length;
  // The last element of each element's subtree; the elements that hold what
  // the cap cut are neither whole nor text-only.
  const last = new Array(count), textOnly = new Array(count);
  for (let i = 0; i < count; ++i) last[i] = i;
  const cutHolders = new Set();
  for (let a = firstCut ? firstCut.parentElement : null; a; a = a.parentElement) {
    const j = index.get(a);
    if (j === undefined) break;
    cutHolders.add(j);
    last[j] = count;
  }
  for (let i = count - 1; i > 0; --i) if (last[i] > last[up[i]]) last[up[i]] = last[i];
  const word = (v, low, high) => v === '0%' ? low : v === '50%' ? 'center' : v === '100%' ? high : low;

  // A face list whose face the browser takes is one of fixed width.
  const fixedWidth = family => {
    for (const part of family.split(',')) {
      const f = part.trim().replace(/^["']|["']$/g, '').toLowerCase();
      if (/^(monospace|ui-monospace)$|\bmono\b|courier|consolas|menlo|monaco|lucida console|\bcode\b|^fixed/.test(f))
        return true;
      if (/^(serif|sans-serif|cursive|fantasy|system-ui|ui-serif|ui-sans-serif)$/.test(f)) return false;
    }
    return false;
  };
  // The largest size in points whose pixels, as a text box writes them,
  // are no more than px: a word is then no wider than the page draws it.
  const pointsFor = px => {
    let pt = Math.max(1, Math.ceil(px * 0.75) + 1);
    while (pt > 1 && Math.round(pt * 4 / 3) > px + 0.01) --pt;
    return pt;
  };
  // The style a copy of element j gets for its face and white space.
  const ownStyle = j => (fixedSize[j] !== undefined ? 'font-family:monospace;' : '') +
                        (fixedSize[j] > 0 ? 'font-size:' + fixedSize[j] + 'pt;' : '') +
                        (keptSpace[j] !== undefined ? 'white-space:' + keptSpace[j] + ';' : '');

  // ---- styles ----
  // All read before any box (and before the page is laid out whole below):
  // reading a style between boxes would have the browser lay the page out
  // again for the next box.
  const disp = new Array(count), background = new Array(count), preformatted = new Array(count);
  const wrapsPre = new Array(count), keepsLines = new Array(count).fill(false);
  // Code set in a fixed-width face keeps that face and the page's size for
  // it (in points a text box draws no larger): the size where the face
  // starts or its size changes. Blocks and spans whose white space the page
  // keeps say how, where that starts.
  // (In a heading, which a text box sets in its own size, code takes the
  // face alone.)
  const fixedSize = new Array(count), fixedFace = new Array(count).fill(false), keptSpace = new Array(count);
  const inHeading = new Array(count).fill(false);
  const veiled = new Array(count), contentHidden = new Array(count), boxed = new Array(count);
  const floatItem = new Array(count).fill(false), marked = new Array(count).fill(true);
  // Boxes set in a row of flexible boxes, and those that set their children so.
  const inRow = new Array(count).fill(false), flexRow = new Array(count).fill(false);
  const closedSummary = new Map(), scrolls = [], scrollsX = [];
  // The colour each box paints behind its content ('' for none), and the
  // box it paints it within (background-clip) as insets from its border box.
  const colour = new Array(count).fill(''), colourClip = new Array(count);
  // The colour of each box's text.
  const ink = new Array(count);
  const painted = c => !!c && !/^rgba\(.*,\s*0\)$|^transparent$/.test(c);
  // Inline boxes whose margins, borders or padding set their words apart
  // from the words beside them: [left, right, font size] in pixels.
  const roomOf = new Array(count);
  for (let i = 0; i < count; ++i) {
    pause();
    if (i > 0 && (PAUSE_EACH > 0 || (i & 255) === 0) && Date.now() > STOP_STYLES) {
      // The rest is cut: the elements that hold it are neither whole nor
      // text-only, as for the cap.
      out.cut.els += count - i;
      out.cut.late = true;
      for (let a = list[i].parentElement; a; a = a.parentElement) {
        const j = index.get(a);
        if (j === undefined) break;
        cutHolders.add(j);
      }
      count = i;
      for (let j = 0; j < count; ++j) if (last[j] > count) last[j] = count;
      break;
    }
    const e = list[i], tag = e.localName.toLowerCase(), cs = getComputedStyle(e);
    disp[i] = cs.display;
    ink[i] = cs.color;
    if (i > 0 && cs.display.startsWith('inline')) {
      const f = v => parseFloat(v) || 0;
      const l = f(cs.marginLeft) + f(cs.borderLeftWidth) + f(cs.paddingLeft);
      const r = f(cs.marginRight) + f(cs.borderRightWidth) + f(cs.paddingRight);
      // A border drawn between two words sets them apart whatever its width.
      if (l !== 0 || r !== 0)
        roomOf[i] = [l, r, f(cs.fontSize), f(cs.borderLeftWidth) > 0, f(cs.borderRightWidth) > 0];
    }
    flexRow[i] = /flex$/.test(cs.display) && !cs.flexDirection.startsWith('column');
    inRow[i] = i > 0 && flexRow[up[i]];
    floatItem[i] = tag === 'li' && (cs.cssFloat !== 'none' || inRow[i]);
    if (tag === 'li') marked[i] = cs.listStyleType !== 'none' || cs.listStyleImage !== 'none';
    if (cs.overflowY === 'auto' || cs.overflowY === 'scroll') scrolls.push(i);
    if (i > 0 && (cs.overflowX === 'auto' || cs.overflowX === 'scroll')) scrollsX.push(i);
    veiled[i] = cs.visibility !== 'visible';
    contentHidden[i] = cs.contentVisibility === 'hidden';
    // Only these can be hidden by their box: clipped to nothing, or put
    // outside the page.
    boxed[i] = cs.position !== 'static' || cs.overflowX !== 'visible' || cs.overflowY !== 'visible' ||
               cs.clip !== 'auto';
    if (last[i] > i) preformatted[i] = cs.whiteSpace.startsWith('pre');
    fixedFace[i] = fixedWidth(cs.fontFamily);
    inHeading[i] = /^h[1-6]$/.test(tag) || (i > 0 && inHeading[up[i]]);
    if (fixedFace[i]) {
      const px = parseFloat(cs.fontSize) || 13;
      if (i === 0 || !fixedFace[up[i]] || px !== parseFloat(getComputedStyle(list[up[i]]).fontSize))
        fixedSize[i] = inHeading[i] ? 0 : pointsFor(px);
    }
    if (tag !== 'pre' && /^(pre|pre-wrap|pre-line|break-spaces)$/.test(cs.whiteSpace) &&
        (i === 0 || !/^inline/.test(cs.display) || getComputedStyle(list[up[i]]).whiteSpace !== cs.whiteSpace))
      keptSpace[i] = cs.whiteSpace;
    // A text box keeps the lines of a <pre> unwrapped, as a browser does,
    // unless its style wraps them: one the page's style sheet makes wrap
    // says so in its markup.
    if (tag === 'pre' && !/^(pre|nowrap)$/.test(cs.whiteSpace)) wrapsPre[i] = cs.whiteSpace;
    // A block whose lines never wrap says so in its markup, as a <pre> does.
    if ((tag === 'div' || tag === 'p') && cs.whiteSpace === 'nowrap' &&
        (i === 0 || getComputedStyle(e.parentElement).whiteSpace !== 'nowrap'))
      keepsLines[i] = true;
    if (painted(cs.backgroundColor) && (i === 0 || !/^(inline|contents|none)/.test(cs.display))) {
      colour[i] = cs.backgroundColor;
      const f = v => parseFloat(v) || 0, clip = cs.backgroundClip;
      const inset = clip === 'border-box' ? [0, 0, 0, 0]
          : [f(cs.borderLeftWidth), f(cs.borderTopWidth), f(cs.borderRightWidth), f(cs.borderBottomWidth)];
      if (clip === 'content-box')
        [f(cs.paddingLeft), f(cs.paddingTop), f(cs.paddingRight), f(cs.paddingBottom)].forEach((v, k) => inset[k] += v);
      colourClip[i] = inset;
    }
    if (tag === 'details' && !e.open) {
      let s = null;
      for (const c of e.children) if (c.localName === 'summary') { s = c; break; }
      closedSummary.set(i, s);
    }
    // Boxes drawn with a background picture (cells and tables, and blocks of
    // any tag: headings and list items are drawn with strips as often as
    // divs), with the colour beneath it.
    if (i > 0 && (tag === 'div' || tag === 'td' || tag === 'table' ||
                  (/url\(/.test(cs.backgroundImage) && !/^(inline|contents|none)$/.test(cs.display)))) {
      if (cs.backgroundImage && cs.backgroundImage !== 'none') {
        // Where the picture is placed: the box its background-origin names,
        // as insets from the border box, and the position within it; and
        // the box it is drawn within (background-clip), likewise.
        const f = v => parseFloat(v) || 0;
        const insetOf = box => {
          const inset = box === 'border-box' ? [0, 0, 0, 0]
              : [f(cs.borderLeftWidth), f(cs.borderTopWidth), f(cs.borderRightWidth), f(cs.borderBottomWidth)];
          if (box === 'content-box')
            [f(cs.paddingLeft), f(cs.paddingTop), f(cs.paddingRight), f(cs.paddingBottom)].forEach((v, k) => inset[k] += v);
          return inset;
        };
        background[i] = [cs.backgroundImage, cs.backgroundRepeat,
                         word(cs.backgroundPositionY, 'top', 'bottom') + ' ' +
                         word(cs.backgroundPositionX, 'left', 'right'),
                         cs.backgroundPositionX, cs.backgroundPositionY, insetOf(cs.backgroundOrigin),
                         cs.backgroundSize, insetOf(cs.backgroundClip),
                         /^rgba\(.*,\s*0\)$|^transparent$/.test(cs.backgroundColor) ? '' : cs.backgroundColor];
      }
    }
  }
  // ---- how links look ----
  // The colour the page draws each link in, under the mouse and once
  // visited, where its style gives one, and the colour its own box paints
  // behind it and under the mouse: [normal, hover, visited, ground, hover
  // ground] ('' for what the page leaves as it is), one entry per look in
  // out.links. A
  // link in the colour the browser gives links of itself (or the body's
  // link colour) looks as the site's own links do. The page's rules for a
  // link under the mouse or visited are read by writing them, for a moment,
  // as rules of attributes set on the links (of the same weight), then put
  // back as they were.
  const lookOf = new Array(count);
  out.links = [];
  let makeLooks = null;
  {
    const MAX_LOOKS = 200, MAX_OWN_LOOKS = 50, MAX_RULES = 200000;
    const links = [];
    for (let i = 1; i < count; ++i)
      if (list[i].localName === 'a' && list[i].hasAttribute('href')) links.push(i);
    if (links.length) {
      const rgbOnly = c => /^rgb\(/.test(c) ? c : '';
      const defaults = new Set(['rgb(0, 0, 238)']);
      const own = body.getAttribute('link');
      if (own) {
        const probe = d.createElement('span');
        probe.style.color = own;
        if (probe.style.color) {
          body.appendChild(probe);
          defaults.add(getComputedStyle(probe).color);
          probe.remove();
        }
      }
      const HOVER = 'data-tavolin-hover', SEEN = 'data-tavolin-seen';
      const rewritten = [];
      let seen = 0;
      const visit = rules => {
        for (const r of rules) {
          if (++seen > MAX_RULES) return;
          const s = r.selectorText;
          if (typeof s === 'string' && /:(hover|visited|link)(?![\w-])/i.test(s)) {
            const as = s.replace(/:hover(?![\w-])/gi, '[' + HOVER + ']')
                        .replace(/:visited(?![\w-])/gi, '[' + SEEN + ']')
                        .replace(/:link(?![\w-])/gi, ':link:where(:not([' + SEEN + ']))');
            try {
              r.selectorText = as;
              if (r.selectorText !== s) rewritten.push([r, s]);
            } catch (err) {
            }
          }
          let inner = null;
          try {
            // A sheet the page imports is read as its own rules.
            inner = r.styleSheet ? r.styleSheet.cssRules : r.cssRules;
          } catch (err) {
          }
          if (inner && inner.length) visit(inner);
        }
      };
      for (const sheet of d.styleSheets) {
        try {
          visit(sheet.cssRules);
        } catch (err) {
        }
      }
      const hover = new Array(links.length).fill(''), visited = new Array(links.length).fill('');
      // The colour a link's own box paints behind its words (the current
      // page's entry of a dark side bar, light on dark), and under the mouse.
      const paper = links.map(i => getComputedStyle(list[i]).backgroundColor), hoverPaper = paper.slice();
      if (rewritten.length) {
        // Under the mouse: the link and every box that holds it.
        const marked = new Set();
        for (const i of links)
          for (let a = list[i]; a && !marked.has(a); a = a.parentElement) {
            marked.add(a);
            a.setAttribute(HOVER, '');
          }
        links.forEach((i, k) => {
          const cs = getComputedStyle(list[i]);
          hover[k] = cs.color;
          hoverPaper[k] = cs.backgroundColor;
        });
        for (const a of marked) a.removeAttribute(HOVER);
        for (const i of links) list[i].setAttribute(SEEN, '');
        links.forEach((i, k) => { visited[k] = getComputedStyle(list[i]).color; });
        for (const i of links) list[i].removeAttribute(SEEN);
        for (const [r, s] of rewritten) {
          try {
            r.selectorText = s;
          } catch (err) {
          }
        }
      }
      // Made once the boxes whose colours the import keeps are known.
      makeLooks = lostGround => {
      const index = new Map(), over = [];
      links.forEach((i, k) => {
        const n = rgbOnly(ink[i]);
        if (!n) return;
        const h = hover[k] && hover[k] !== n ? rgbOnly(hover[k]) : '';
        const v = visited[k] && visited[k] !== n && !defaults.has(visited[k]) ? rgbOnly(visited[k]) : '';
        const b = rgbOnly(paper[k]) || lostGround(i), hb = hoverPaper[k] !== paper[k] ? rgbOnly(hoverPaper[k]) : '';
        const plain = defaults.has(n);
        if (plain && !h && !v && !b && !hb) return;
        // A coloured link the page gives no colour of its own once visited
        // keeps its colour then (the browser's own would not show on the
        // ground the page chose for it).
        const entry = [plain ? '' : n, h, v || (plain ? '' : n), b, hb], key = entry.join('|');
        let look = index.get(key);
        if (look === undefined) {
          if (out.links.length >= MAX_LOOKS) {
            over.push([i, entry, key]);
            return;
          }
          look = out.links.length;
          out.links.push(entry);
          index.set(key, look);
        }
        lookOf[i] = look;
      });
      // Past the looks a page keeps, a link is drawn as the nearest look
      // kept that reads as well on its ground (a light link on a dark page
      // stays light), and only where none does gets one of its own, from a
      // few kept for that; what is drawn otherwise is counted and told.
      if (over.length) {
        const rgbOf = c => {
          const m = /^rgba?\(\s*([\d.]+)[,\s]+([\d.]+)[,\s]+([\d.]+)/.exec(c || '');
          return m ? [+m[1], +m[2], +m[3]] : null;
        };
        const lum = c => {
          const ch = v => (v /= 255) <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4);
          return 0.2126 * ch(c[0]) + 0.7152 * ch(c[1]) + 0.0722 * ch(c[2]);
        };
        const ratio = (a, b) => {
          const x = lum(a), y = lum(b);
          return (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05);
        };
        const apart = (a, b) => {
          const p = rgbOf(a), q = rgbOf(b);
          if (!p || !q) return a === b ? 0 : 3 * 255 * 255;
          return (p[0] - q[0]) ** 2 + (p[1] - q[1]) ** 2 + (p[2] - q[2]) ** 2;
        };
        const blue = [0, 0, 238];
        const nearest = new Map();
        for (const [i, entry, key] of over) {
          let look = nearest.get(key);
          if (look === undefined) {
            const ground = rgbOf(entry[3]) || rgbOf(under[i]) || [255, 255, 255];
            const own = rgbOf(entry[0]) || blue;
            const needs = Math.min(3, ratio(own, ground));
            let best = -1, bestApart = Infinity;
            out.links.forEach((kept, l) => {
              if (l >= MAX_LOOKS) return;
              const shown = rgbOf(kept[0]) || blue, on = rgbOf(kept[3]) || ground;
              if (ratio(shown, on) < needs) return;
              // Alike in every state, and on a ground painted alike.
              const d = apart(kept[0] || 'rgb(0, 0, 238)', entry[0] || 'rgb(0, 0, 238)') +
                        apart(kept[1] || kept[0], entry[1] || entry[0]) + apart(kept[2], entry[2]) +
                        4 * apart(kept[3], entry[3]) + apart(kept[4], entry[4]);
              if (d < bestApart) {
                bestApart = d;
                best = l;
              }
            });
            if (best >= 0) {
              ++out.cut.sharedLooks;
              look = best;
            } else if (out.links.length < MAX_LOOKS + MAX_OWN_LOOKS) {
              look = out.links.length;
              out.links.push(entry);
            } else {
              look = -1;
            }
            nearest.set(key, look);
            if (look >= 0) {
              lookOf[i] = look;
              continue;
            }
          } else if (look >= 0) {
            if (look < MAX_LOOKS) ++out.cut.sharedLooks;
            lookOf[i] = look;
            continue;
          }
          ++out.cut.lostLooks;
        }
      }
      };
    }
  }
  // Text a style sheet puts before or after an element's own (a separator
  // such as ".classifier:before{content:':'; margin:0 .5em}" drawn between
  // two words): per element [before, after], each [text, left room, right
  // room, font size, on a line of its own] or null. Only elements that a
  // rule of such text may reach are looked at; a sheet the page may not read
  // has every element looked at, up to a cap.
  const generated = new Map();
  {
    const MAX_GENERATED = 20000;
    const pseudo = /::?(before|after)\b/i;
    const bases = [];
    let unread = false, rulesSeen = 0;
    const visitRules = rules => {
      for (const r of rules) {
        if (++rulesSeen > 200000 || bases.length > 2000) return;
        if (typeof r.selectorText === 'string') {
          // Only a rule that gives text can make any (an empty string only
          // clears floats).
          const c = r.style ? r.style.getPropertyValue('content').trim() : '';
          if (c && !/^(none|normal|""|'')$/.test(c) && pseudo.test(r.selectorText))
            for (const part of r.selectorText.split(','))
              if (pseudo.test(part)) bases.push(part.replace(/::?(before|after)\b/gi, '').trim() || '*');
        } else if (r.cssRules) {
          visitRules(r.cssRules);
        }
      }
    };
    for (const sheet of d.styleSheets) {
      try {
        visitRules(sheet.cssRules);
      } catch (err) {
        unread = true;
      }
    }
    const candidates = new Set();
    if (unread) {
      for (let i = 1; i < count && i <= MAX_GENERATED; ++i) candidates.add(i);
    } else {
      for (const base of bases) {
        let found;
        try {
          found = body.querySelectorAll(base);
        } catch (err) {
          continue;
        }
        for (const e of found) {
          const i = index.get(e);
          if (i !== undefined && i > 0) candidates.add(i);
          if (candidates.size >= MAX_GENERATED) break;
        }
        if (candidates.size >= MAX_GENERATED) break;
      }
    }
    // A quoted string or several; counters, quotes, attributes and pictures
    // are no text of the page's.
    const textOf = content => {
      if (!content || content === 'none' || content === 'normal') return null;
      let text = '', rest = content.trim();
      while (rest.length) {
        const m = /^"((?:[^"\\]|\\.)*)"\s*/.exec(rest);
        if (!m) return null;
        text += m[1].replace(/\\([0-9a-fA-F]{1,6})\s?|\\(.)/g,
                             (all, hex, c) => hex ? String.fromCodePoint(Math.min(parseInt(hex, 16), 0xFFFD)) : c);
        rest = rest.slice(m[0].length);
      }
      return text;
    };
    const f = v => parseFloat(v) || 0;
    for (const i of candidates) {
      const pair = [null, null];
      for (const [k, which] of [[0, '::before'], [1, '::after']]) {
        const ps = getComputedStyle(list[i], which);
        const text = textOf(ps.content);
        if (text === null || ps.display === 'none' || ps.visibility !== 'visible' ||
            /^(absolute|fixed)$/.test(ps.position))
          continue;
        // Letters of an icon font stand for pictures: only their room counts.
        const shown = text.replace(/[\uE000-\uF8FF]|[\uDB80-\uDBFF][\uDC00-\uDFFF]/g, '');
        const l = f(ps.marginLeft) + f(ps.borderLeftWidth) + f(ps.paddingLeft);
        const r = f(ps.marginRight) + f(ps.borderRightWidth) + f(ps.paddingRight);
        const icon = shown !== text ? f(ps.fontSize) : 0;
        if (!shown && !icon && l === 0 && r === 0) continue;
        pair[k] = [shown, l + icon, r, f(ps.fontSize), !/^inline/.test(ps.display)];
      }
      if (pair[0] || pair[1]) generated.set(i, pair);
    }
  }
  // Boxes a reader scrolls sideways to reach the ends of lines the page
  // keeps whole (a block of code wider than its box): their text boxes
  // scroll the same way in the export. Read before anything is unrolled.
  const sideways = new Array(count).fill(false);
  for (const i of scrollsX) sideways[i] = list[i].scrollWidth > list[i].clientWidth + 1;
  // A box that scrolls down is unrolled: what a reader reaches by scrolling
  // it is laid out in full and what follows it moves below, so that a text
  // box need scroll no more than sideways. Sizes are read first, then all
  // written.
  const unroll = scrolls.filter(i => list[i].scrollHeight > list[i].clientHeight + 1).map(i => {
    const e = list[i], cs = getComputedStyle(e), pcs = e.parentElement ? getComputedStyle(e.parentElement) : null;
    return [i, cs.height, cs.display === 'block', pcs && /flex$/.test(pcs.display) && pcs.flexDirection.startsWith('column'),
            cs.position !== 'static' || cs.clip !== 'auto'];
  });
  for (const [i, height, block, column, placed] of unroll) {
    const st = list[i].style, set = (k, v) => st.setProperty(k, v, 'important');
    set('overflow', 'visible');
    set('height', 'auto');
    set('max-height', 'none');
    set('min-height', height);
    // Still holding its floats, and grown rather than squeezed in a column.
    if (block) set('display', 'flow-root');
    if (column) { set('flex-basis', 'auto'); set('flex-shrink', '0'); }
    boxed[i] = placed;
  }
  // The boxes that hold one so unrolled grow with it where their own height
  // ends above it (a side bar as tall as the window holding a list of links
  // that scrolls): what follows them moves below its last link, as it does
  // below the box itself. Read once the unrolled boxes are laid out, then
  // all written.
  if (unroll.length) {
    const grow = new Map();
    for (const [i] of unroll) {
      const bottom = list[i].getBoundingClientRect().bottom;
      for (let a = list[i].parentElement; a && a !== d.documentElement; a = a.parentElement) {
        if (grow.has(a)) continue;
        const q = a.getBoundingClientRect();
        // A box folded away to nothing hides what it holds, unrolled or not.
        if (q.height <= 1) break;
        if (q.bottom < bottom - 1) {
          const pcs = a.parentElement ? getComputedStyle(a.parentElement) : null;
          grow.set(a, [q.height, pcs && /flex$/.test(pcs.display) && pcs.flexDirection.startsWith('column')]);
        }
      }
    }
    for (const [a, [height, column]] of grow) {
      const set = (k, v) => a.style.setProperty(k, v, 'important');
      set('height', 'auto');
      set('max-height', 'none');
      set('min-height', height + 'px');
      if (column) { set('flex-basis', 'auto'); set('flex-shrink', '0'); }
    }
  }
  // What the browser does not show, whole subtrees: display none, the body
  // of a closed <details>, what content-visibility hides, and what is
  // invisible with nothing visible inside. mute: the element's own text is
  // not shown (its children may be).
  const seenBelow = new Array(count).fill(false);
  for (let i = count - 1; i > 0; --i) if (!veiled[i] || seenBelow[i]) seenBelow[up[i]] = true;
  const hid = new Array(count).fill(false), mute = new Array(count).fill(false);
  for (let i = 0; i < count; ++i) {
    const e = list[i], p = up[i];
    mute[i] = veiled[i] || contentHidden[i] || closedSummary.has(i);
    if (i === 0) continue;
    // What a page says to readers without scripts: the import reads the page
    // with scripts off, but the pages it makes run theirs.
    hid[i] = hid[p] || contentHidden[p] || (closedSummary.has(p) && closedSummary.get(p) !== e) ||
             e.localName.toLowerCase() === 'noscript' ||
             (!kept(e) && (disp[i] === 'none' || (veiled[i] && !seenBelow[i])));
  }
  // Text-only elements (every child text-only too; a hidden one as well, so
  // that a page's parts come in as separately as the ones beside them). One
  // invisible with something visible inside has its own text left out.
  for (let i = 0; i < count; ++i)
    textOnly[i] = !noText.has(list[i].localName.toLowerCase()) && !cutHolders.has(i) && !(veiled[i] && seenBelow[i]);
  // A block with a background picture keeps its text apart, in its content
  // box, clear of the picture and on its strip; cells stay in their table.
  const tablePart = new Set(['td', 'th', 'tr', 'thead', 'tbody', 'tfoot', 'caption', 'table', 'col', 'colgroup']);
  // The colour the page shows where no box paints one, and the colour each
  // box paints over: its nearest painted box's, else the page's. A box's
  // colour counts where it differs from that (a white note on a white page
  // paints nothing to see) and the browser draws it.
  const pageColour = colour[0] || (painted(getComputedStyle(d.documentElement).backgroundColor)
                                       ? getComputedStyle(d.documentElement).backgroundColor : 'rgb(255, 255, 255)');
  const under = new Array(count), boxColour = new Array(count).fill('');
  under[0] = pageColour;
  for (let i = 1; i < count; ++i) {
    const p = up[i];
    // A box the page hides paints nothing, whatever its colour.
    under[i] = p > 0 && colour[p] && !veiled[p] ? colour[p] : under[p];
    if (colour[i] && colour[i] !== under[i] && !veiled[i]) boxColour[i] = colour[i];
  }
  // Boxes in a table cell or a list item stay in the text of their table or
  // list (which sets its cells, items and numbers itself); cells, rows and
  // tables bring their colour in their markup, other boxes there are named
  // as left out.
  const heldIn = new Array(count).fill(false);
  for (let i = 1; i < count; ++i) {
    const p = up[i];
    heldIn[i] = heldIn[p] || (p > 0 && (/^(td|th|caption|li)$/.test(list[p].localName.toLowerCase()) ||
                                        /^(table-cell|table-caption|list-item)$/.test(disp[p])));
  }
  // The colour the browser paints right behind a box's text: its own, its
  // nearest painted box's or the page's; '' where a picture or a colour
  // that lets what lies below show through may be there instead.
  const groundOf = i => {
    for (let j = i; j > 0; j = up[j]) {
      if (background[j] !== undefined) return '';
      if (colour[j] && !veiled[j]) return /^rgb\(/.test(colour[j]) ? colour[j] : '';
    }
    return /^rgb\(/.test(pageColour) ? pageColour : '';
  };
  const inMarkup = i => boxColour[i] && /^(td|th|tr|table)$/.test(list[i].localName.toLowerCase()) &&
                        /^rgb\(/.test(boxColour[i]);
  const colourApart = i => boxColour[i] !== '' && !hid[i] && !heldIn[i] && !tablePart.has(list[i].localName.toLowerCase()) &&
                           !/^(table|list-item)/.test(disp[i]) && list[i].localName.toLowerCase() !== 'li';
  // A box that scrolls sideways is a text box of its own, which scrolls as it
  // does, unless it stands in the text of a table or list (then that text's
  // box scrolls).
  const scrollsApart = i => sideways[i] && !heldIn[i] && !tablePart.has(list[i].localName.toLowerCase()) &&
                            !/^(table|inline)/.test(disp[i]);
  const keptApart = i => (background[i] !== undefined && !tablePart.has(list[i].localName.toLowerCase()) &&
                          !/^table/.test(disp[i])) || colourApart(i) || scrollsApart(i);
  for (let i = count - 1; i > 0; --i)
    if (!textOnly[i] || keptApart(i)) textOnly[up[i]] = false;
  // Blocks the page's style sets in a line (a bar of links made of a list)
  // are written as spans, and a list that shows no item marks as a block:
  // the tag to write instead, or null.
  const hasItem = new Array(count).fill(false);
  for (let i = 1; i < count; ++i) if (disp[i] === 'list-item' && !floatItem[i] && marked[i]) hasItem[up[i]] = true;
  const retag = j => {
    const tag = list[j].localName.toLowerCase(), dj = disp[j];
    if (!lineTag.has(tag) || dj === 'contents' || dj === 'none' || dj === 'inline-table') return null;
    // Items floated side by side stand in a line as inline ones do.
    if (dj.startsWith('inline') || floatItem[j]) return 'span';
    if (tag === 'li' && (dj !== 'list-item' || !marked[j])) return 'div';
    if (listTag.has(tag) && !hasItem[j]) return 'div';
    return null;
  };
  // A link's ground that the import leaves out (a list item's colour
  // behind the current entry of a side bar) goes with the link: the nearest
  // box painted behind it, unless that box's colour comes in by itself.
  if (makeLooks)
    makeLooks(i => {
      for (let j = up[i]; j > 0; j = up[j]) {
        if (background[j] !== undefined) return '';
        if (boxColour[j]) return colourApart(j) || inMarkup(j) || !/^rgb\(/.test(boxColour[j]) ? '' : boxColour[j];
      }
      return '';
    });
  // Subtrees whose markup needs more than outerHTML: below[i] for the
  // element's descendants, dirty[i] with the element itself.
  const dirty = new Array(count).fill(false), below = new Array(count).fill(false);
  for (let i = count - 1; i >= 0; --i) {
    const tag = list[i].localName.toLowerCase();
    if (hid[i] || mute[i] || boxed[i] || (inlineTag.has(tag) && !/^(inline|contents|none)/.test(disp[i])) ||
        retag(i) !== null || roomOf[i] !== undefined || inMarkup(i) || generated.has(i) || wrapsPre[i] ||
        lookOf[i] !== undefined || keepsLines[i] || fixedSize[i] !== undefined || keptSpace[i] !== undefined)
      dirty[i] = true;
    if (below[i]) dirty[i] = true;
    if (i > 0 && dirty[i]) below[up[i]] = true;
  }

  // Every part is laid out, also what the page leaves undrawn until it is
  // scrolled to: the import takes all of it.
  const unskip = d.createElement('style');
  unskip.textContent = '* { content-visibility: visible !important; }';
  (d.head || d.documentElement).appendChild(unskip);
  const scroller = d.scrollingElement || d.documentElement;
  const sx = scroller.scrollLeft, sy = scroller.scrollTop;
  let budget = MAX_HTML;
  const span = (a, b) => Math.round(a + b) - Math.round(a);
  // Never drawn, wherever they stand.
  const hidden = new Set(['script', 'style', 'template', 'link', 'meta']);
  const esc = t => t.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  // "rgb(1, 2, 3)" as "#010203".
  const hex = c => '#' + c.match(/\d+/g).slice(0, 3).map(v => (+v).toString(16).padStart(2, '0')).join('');
  const blank = t => !/\S/.test(t);
  const boxGone = new Map();
  // Not shown: hidden by style, or a box clipped to nothing or wholly
  // outside the page.
  const gone = j => {
    if (hid[j]) return true;
    if (!boxed[j] || j === 0 || disp[j] === 'contents' || kept(list[j])) return false;
    let g = boxGone.get(j);
    if (g === undefined) {
      const r = list[j].getBoundingClientRect(), cs = getComputedStyle(list[j]);
      const clips = cs.overflowX !== 'visible' || cs.overflowY !== 'visible' || cs.clip !== 'auto';
      g = (r.width > 0 && r.height > 0 && (r.right + sx <= 0 || r.bottom + sy <= 0)) ||
          (clips && (span(r.left + sx, r.width) <= 1 || span(r.top + sy, r.height) <= 1));
      boxGone.set(j, g);
    }
    return g;
  };

  // ---- markup of what is shown ----
  // Markup as outerHTML writes it, less what the browser does not show, with
  // inline elements the page makes blocks set in blocks; of the text only the
  // characters from..to, counted over the shown text nodes in order.
  // gap: the room the boxes passed since the last text leave, em: the
  // largest font size among them. Words that room sets apart get a blank.
  const sr = { pos: 0, from: 0, to: Infinity, txt: '', gap: 0, em: 0, line: false };
  const apartBlank = text => {
    if (text.length === 0) return '';
    const b = (sr.line || (sr.gap > 0 && sr.gap >= 0.2 * sr.em)) && sr.txt.length > 0 &&
              !/\s/.test(sr.txt[sr.txt.length - 1]) && !/\s/.test(text[0]) ? ' ' : '';
    sr.gap = 0;
    sr.em = 0;
    sr.line = false;
    return b;
  };
  // Text a style sheet puts before (0) or after (1) an element, where the
  // element stands in the characters from..to.
  const putGenerated = (g, after) => {
    if (!g || (after ? !((sr.pos > sr.from || sr.from === 0) && sr.pos <= sr.to)
                     : !(sr.pos >= sr.from && sr.pos < sr.to)))
      return '';
    sr.gap += g[1];
    sr.em = Math.max(sr.em, g[3]);
    sr.line = sr.line || g[4];
    let html = '';
    if (g[0]) {
      html = apartBlank(g[0]) + esc(g[0]);
      sr.txt += g[0];
    }
    sr.gap += g[2];
    sr.em = Math.max(sr.em, g[3]);
    sr.line = sr.line || g[4];
    return html;
  };
  const put = (x, top) => {
    if (x.nodeType === 3) {
      const s = x.data, a = sr.pos;
      sr.pos += s.length;
      const f = Math.max(0, sr.from - a), t = Math.min(s.length, sr.to - a);
      if (t <= f) return '';
      const part = f === 0 && t === s.length ? s : s.slice(f, t);
      const b = apartBlank(part);
      sr.txt += part;
      return b + esc(part);
    }
    if (x.nodeType !== 1) return '';
    const j = index.get(x);
    if (!top && j !== undefined && gone(j)) return '';
    // A taken element whose own text is not shown (a closed <details>)
    // is written without it, like any other.
    if (j === undefined ||
        !(top ? below[j] || mute[j] || wrapsPre[j] || keepsLines[j] || generated.has(j) || lookOf[j] !== undefined ||
                fixedSize[j] !== undefined || keptSpace[j] !== undefined
              : dirty[j])) {
      const text = x.textContent, a = sr.pos;
      const inside = text.length === 0 ? (a > sr.from || (a === 0 && sr.from === 0)) && a <= sr.to
                                        : a >= sr.from && a + text.length <= sr.to;
      if (inside) {
        const b = apartBlank(text);
        sr.pos += text.length;
        sr.txt += text;
        return b + x.outerHTML;
      }
      if (text.length === 0 || a + text.length <= sr.from || a >= sr.to) {
        sr.pos += text.length;
        return '';
      }
    }
    const copy = x.cloneNode(false), as0 = j !== undefined ? retag(j) : null;
    // A cell, row or table inside the text brings the colour the page paints it.
    if (!top && j !== undefined && inMarkup(j)) copy.setAttribute('bgcolor', hex(boxColour[j]));
    if (j !== undefined && wrapsPre[j]) copy.setAttribute('style', 'white-space:' + wrapsPre[j]);
    // A link keeps how the page draws it: its look by number, and its colour.
    if (j !== undefined && lookOf[j] !== undefined) {
      const look = out.links[lookOf[j]];
      copy.setAttribute('data-tavolin-link', String(lookOf[j]));
      if (look[0]) copy.setAttribute('style', (copy.getAttribute('style') || '') + ';color:' + look[0]);
    }
    // A list written as blocks keeps the indent the page gives it.
    if (as0 === 'div' && (listTag.has(x.localName.toLowerCase()) || x.localName.toLowerCase() === 'li')) {
      const cs = getComputedStyle(x), px = v => parseFloat(v) || 0;
      const indent = Math.round(px(cs.marginLeft) + px(cs.borderLeftWidth) + px(cs.paddingLeft));
      copy.setAttribute('style', indent > 0 ? 'margin-left:' + indent + 'px' : '');
    }
    if (j !== undefined && keepsLines[j]) copy.style.setProperty('white-space', 'nowrap');
    if (j !== undefined && ownStyle(j)) copy.setAttribute('style', (copy.getAttribute('style') || '') + ';' + ownStyle(j));
    const shallow = copy.outerHTML, at = shallow.lastIndexOf('</');
    let open = at > 0 ? shallow.slice(0, at) : shallow, close = at > 0 ? shallow.slice(at) : '';
    const as = at > 0 ? as0 : null;
    if (as) {
      open = '<' + as + open.slice(1 + x.localName.length);
      // Floated items stand apart by their padding: a blank keeps their words apart.
      close = '</' + as + '>' + (floatItem[j] ? ' ' : '');
    }
    const had = sr.txt.length, own = !(j !== undefined && mute[j]);
    const room = j !== undefined && !top ? roomOf[j] : undefined;
    if (room) {
      sr.gap += room[0];
      sr.em = Math.max(sr.em, room[2]);
      sr.line = sr.line || room[3];
    }
    const gen = j !== undefined && own ? generated.get(j) : undefined;
    let inner = gen ? putGenerated(gen[0], false) : '';
    for (let c = x.firstChild; c; c = c.nextSibling)
      if (own || c.nodeType !== 3) inner += put(c, false);
    if (gen) inner += putGenerated(gen[1], true);
    if (room) {
      sr.gap += room[1];
      sr.em = Math.max(sr.em, room[2]);
      sr.line = sr.line || room[4];
    }
    if (!top && !inner && sr.txt.length === had) return '';
    const html = open + inner + close;
    if (!top && j !== undefined && inlineTag.has(x.localName.toLowerCase()) &&
        !/^(inline|contents|none)/.test(disp[j]))
      // Links set side by side in a row stay in its line, their words apart.
      return inRow[j] ? html + ' ' : '<div>' + html + '</div>';
    return html;
  };
  const markupOf = (nodes, from, to, top) => {
    sr.pos = 0;
    sr.from = from;
    sr.to = to;
    sr.txt = '';
    sr.gap = 0;
    sr.em = 0;
    sr.line = false;
    let html = '';
    for (const x of nodes) html += put(x, top);
    return [html, sr.txt];
  };
  // Markup too long for what is left of the budget (with around more
  // characters): that of as much of the start of its text as fits, as
  // [html, txt]; null when none does.
  const fit = (nodes, from, top, around, html, txt) => {
    let keep = txt.length;
    while (keep > 0 && html.length + around > budget) {
      keep = Math.floor(keep * Math.max(0, budget - around) / html.length) - 1;
      if (keep <= 0) return null;
      [html, txt] = markupOf(nodes, from, from + keep, top);
    }
    return keep > 0 && !blank(txt) ? [html, txt] : null;
  };
  // The shown text nodes of nodes, in the order markupOf counts them: [node, position].
  const textsOf = nodes => {
    const found = [];
    let pos = 0;
    const visit = (x, own) => {
      if (x.nodeType === 3) {
        if (own) {
          found.push([x, pos]);
          pos += x.data.length;
        }
        return;
      }
      if (x.nodeType !== 1) return;
      const j = index.get(x);
      if (j !== undefined && gone(j)) return;
      const o = !(j !== undefined && mute[j]);
      for (let c = x.firstChild; c; c = c.nextSibling) visit(c, o);
    };
    for (const x of nodes) visit(x, true);
    return found;
  };

  // ---- where text is ----
  const box = (j, inner) => {
    const q = list[j].getBoundingClientRect();
    let l = q.left + sx, t = q.top + sy, r = q.right + sx, b = q.bottom + sy;
    if (inner) {
      const cs = getComputedStyle(list[j]), f = v => parseFloat(v) || 0;
      l += f(cs.borderLeftWidth) + f(cs.paddingLeft);
      t += f(cs.borderTopWidth) + f(cs.paddingTop);
      r -= f(cs.borderRightWidth) + f(cs.paddingRight);
      b -= f(cs.borderBottomWidth) + f(cs.paddingBottom);
    }
    return [l, t, Math.max(l, r), Math.max(t, b)];
  };
  const union = (u, q) => !u ? q : !q ? u : [Math.min(u[0], q[0]), Math.min(u[1], q[1]), Math.max(u[2], q[2]),
                                             Math.max(u[3], q[3])];
  const inlineLevel = j => /^(inline|contents)/.test(disp[j]);
  // The rectangle of a text-only element's text: the content box of each
  // block that holds text; an element that only wraps blocks is as large as
  // they are. Lists and tables keep their whole box. Null without text.
  const textPlace = j => {
    const e = list[j];
    if (ownBox.has(e.localName.toLowerCase()) || /table$/.test(disp[j])) return box(j, false);
    let holds = false, u = null;
    const blocks = [];
    for (let c = e.firstChild; c && !holds; c = c.nextSibling) {
      if (c.nodeType === 3) {
        if (!mute[j] && !blank(c.data)) holds = true;
      } else if (c.nodeType === 1) {
        const k = index.get(c);
        if (k === undefined) holds = !blank(c.textContent);
        else if (!gone(k)) {
          if (inlineLevel(k)) holds = !blank(c.textContent);
          else blocks.push(k);
        }
      }
    }
    if (holds) return box(j, true);
    for (const k of blocks) u = union(u, textPlace(k));
    // A box drawn with a background picture sets its text in its content
    // box, whatever margins its blocks have (a title pulled out over the
    // picture beside the note): the text stays clear of the picture.
    if (u && background[j] !== undefined) {
      const c = box(j, true), l = Math.max(u[0], c[0]);
      u = [l, u[1], Math.max(l, Math.min(u[2], c[2])), u[3]];
    }
    return u;
  };

  // The right edge of the lines that a <pre> in element i keeps unwrapped
  // past its box and that the page shows there (no box clips them); null
  // when there are none. A text box is as wide as they are drawn.
  const unwrappedRight = i => {
    let right = null;
    for (let k = i; k < count && k <= last[i]; ++k) {
      const pe = list[k];
      if (pe.localName.toLowerCase() !== 'pre' || wrapsPre[k] || hid[k] || pe.scrollWidth <= pe.clientWidth + 1) continue;
      range.selectNodeContents(pe);
      let r = range.getBoundingClientRect().right + sx;
      for (let a = pe, m = k; a && m !== undefined && m >= i; a = a.parentElement, m = index.get(a)) {
        const cs = getComputedStyle(a);
        if (cs.overflowX !== 'visible' || cs.clip !== 'auto' || sideways[m]) r = Math.min(r, box(m, true)[2]);
        if (m === i) break;
      }
      if (right === null || r > right) right = r;
    }
    return right;
  };

  // ---- loose text ----
  const outIndex = new Map();
  const hosts = [], runs = [], takenAt = new Map();
  // The line boxes of text nodes, in order: [left, top, right, bottom].
  const range = d.createRange();
  const lineOf = (lines, q) => {
    const t = q.top + sy, b = q.bottom + sy;
    const cur = lines[lines.length - 1];
    if (cur && Math.min(cur[3], b) - Math.max(cur[1], t) > 0.5 * Math.min(cur[3] - cur[1], b - t)) {
      cur[0] = Math.min(cur[0], q.left + sx);
      cur[1] = Math.min(cur[1], t);
      cur[2] = Math.max(cur[2], q.right + sx);
      cur[3] = Math.max(cur[3], b);
    } else {
      lines.push([q.left + sx, t, q.right + sx, b]);
    }
    return lines.length - 1;
  };
  const flush = h => {
    const run = h.run;
    h.run = [];
    const shows = x => x.nodeType === 3 ? !blank(x.data) : x.localName !== 'br' && !blank(x.textContent);
    let a = 0, b = run.length - 1;
    while (a <= b && !shows(run[a])) ++a;
    while (b >= a && !shows(run[b])) --b;
    if (a > b) return;
    const first = run[a], end = run[b];
    if (first.nodeType === 3) range.setStart(first, first.data.search(/\S/));
    else range.setStartBefore(first);
    if (end.nodeType === 3) {
      let k = end.data.length;
      while (k > 0 && /\s/.test(end.data[k - 1])) --k;
      range.setEnd(end, k);
    } else {
      range.setEndAfter(end);
    }
    const r = range.getBoundingClientRect();
    if (span(r.left + sx, r.width) <= 1 || span(r.top + sy, r.height) <= 1) return;
    const host = h.e, tag = host.localName.toLowerCase();
    let open = '', close = '';
    if (keepTag.has(tag)) {
      const copy = host.cloneNode(false).outerHTML;
      const at = copy.lastIndexOf('</');
      if (at > 0) { open = copy.slice(0, at); close = copy.slice(at); }
    }
    if (!open) { open = '<div>'; close = '</div>'; }
    if (tag === 'pre' && wrapsPre[h.i]) {
      open = open.replace(/^<pre\b/i, '<pre style="white-space:' + wrapsPre[h.i] + '"');
    } else if (tag !== 'pre' && preformatted[h.i]) {
      const space = getComputedStyle(host).whiteSpace;
      open = (space === 'pre' ? '<pre>' : '<pre style="white-space:' + space + '">') + open;
      close += '</pre>';
    }
    if (fixedFace[h.i]) {
      open += '<span style="font-family:monospace' + (inHeading[h.i] ? '' : ';font-size:' +
              pointsFor(parseFloat(getComputedStyle(host).fontSize) || 13) + 'pt') + '">';
      close = '</span>' + close;
    }
    // Its lines, first roughly (a run on one line is done with); a run of
    // several lines by its text nodes, each knowing its lines.
    let lines = [];
    for (const q of range.getClientRects()) if (q.width > 0) lineOf(lines, q);
    let texts = null;
    if (lines.length > 1) {
      lines = [];
      texts = textsOf(run.slice(a, b + 1));
      for (const t of texts) {
        range.selectNodeContents(t[0]);
        let lo = -1, hi = -1;
        for (const q of range.getClientRects()) {
          if (q.width <= 0) continue;
          hi = lineOf(lines, q);
          if (lo < 0) lo = hi;
        }
        t.push(lo, hi);
      }
    }
    const o = { t: '#text', p: outIndex.get(host), x: r.left + sx, y: r.top + sy, w: r.width, h: r.height, a: {} };
    out.els.push(o);
    runs.push({ o, nodes: run.slice(a, b + 1), open, close, lines: lines.length > 1 ? lines : null, texts });
  };
  // Takes the host's child nodes up to the given one (to the end for null).
  const advance = (h, upTo) => {
    const nodes = h.e.childNodes;
    while (h.k < nodes.length && nodes[h.k] !== upTo) {
      const x = nodes[h.k++];
      if (x.nodeType === 3) { if (!mute[h.i]) h.run.push(x); }
      else if (x.nodeType === 1) flush(h);   // an element past the cap
    }
  };

  // ---- inline drawings ----
  const styled = ['fill', 'fill-opacity', 'fill-rule', 'stroke', 'stroke-width', 'stroke-opacity',
                  'stroke-dasharray', 'stroke-linecap', 'stroke-linejoin', 'opacity', 'font-family', 'font-size',
                  'font-weight', 'font-style', 'text-anchor', 'visibility'];
  const drawing = (e, w, h) => {
    if (e.getElementsByTagName('*').length > MAX_SVG_PARTS) return null;
    const copy = e.cloneNode(true);
    const from = [e, ...e.getElementsByTagName('*')], to = [copy, ...copy.getElementsByTagName('*')];
    for (let k = 0; k < from.length && k < to.length; ++k) {
      const cs = getComputedStyle(from[k]);
      let s = cs.display === 'none' ? 'display:none;' : '';
      for (const p of styled) s += p + ':' + cs.getPropertyValue(p) + ';';
      to[k].setAttribute('style', s);
    }
    // The references set aside while the page loaded are the drawing's own.
    for (const c of to) {
      const x = c.getAttribute('data-tavolin-xlink-href'), h = c.getAttribute('data-tavolin-href');
      if (x !== null) { c.setAttributeNS(XLINK, 'xlink:href', x); c.removeAttribute('data-tavolin-xlink-href'); }
      if (h !== null) { c.setAttribute('href', h); c.removeAttribute('data-tavolin-href'); }
    }
    copy.setAttribute('width', String(w));
    copy.setAttribute('height', String(h));
    if (!copy.hasAttribute('viewBox')) copy.setAttribute('viewBox', '0 0 ' + w + ' ' + h);
    const text = new XMLSerializer().serializeToString(copy);
    return text.length <= MAX_SVG ? text : null;
  };

  // Background pictures left out (strips of headings inside a table taken
  // whole), counted by their address so that each is named with how many
  // boxes it was drawn in; past 100 addresses only counted.
  const cutPictures = Object.create(null);
  let cutAddresses = 0;
  const cutPicture = image => {
    const m = /url\(\s*(["']?)(.*?)\1\s*\)/.exec(image || '');
    let address = m ? m[2] : '';
    if (address.length > 2000) address = address.slice(0, Math.max(0, address.indexOf(',') + 1)).slice(0, 200);
    if (!address || (!(address in cutPictures) && cutAddresses >= 100)) {
      ++out.cut.bg;
      return;
    }
    if (!(address in cutPictures)) {
      ++cutAddresses;
      cutPictures[address] = 0;
    }
    ++cutPictures[address];
  };
  out.cut.pics = cutPictures;
  const drawings = [];
  // Boxes painted with a colour alone, and the boxes whose colour comes in
  // as a shape of its own.
  const paintedOut = [], shaped = new Array(count).fill(false);
  const taken = new Array(count).fill(false);
  const skipped = new Array(count).fill(false);
  for (let i = 0; i < count; ++i) {
    pause();
    if (i > 0 && (PAUSE_EACH > 0 || (i & 255) === 0) && Date.now() > STOP_AT) {
      // What is read so far is handed over; the rest is named as cut.
      out.cut.els += count - i;
      out.cut.late = true;
      break;
    }
    const e = list[i], tag = e.localName.toLowerCase();
    const pi = up[i];
    if (pi >= 0 && skipped[pi]) { skipped[i] = true; continue; }
    while (hosts.length && last[hosts[hosts.length - 1].i] < i) {
      const h = hosts.pop();
      advance(h, null);
      flush(h);
    }
    const host = hosts.length ? hosts[hosts.length - 1] : null;
    // What is not shown is passed over; the run around it goes on.
    const notShown = i > 0 && gone(i);
    if (host && host.i === pi) {
      advance(host, e);
      ++host.k;
      // Only a text-only element can join the run; of the others only those
      // never drawn let it go on.
      const shown = notShown ? 'none' : !textOnly[i] ? (hidden.has(tag) ? 'none' : 'block') : disp[i];
      if (shown !== 'none') {
        if (textOnly[i] && (shown === 'inline' || tag === 'br')) {
          // Part of the run: its text comes with the run.
          host.run.push(e);
          skipped[i] = true;
          continue;
        }
        flush(host);
      }
    }
    if (notShown) {
      skipped[i] = true;
      continue;
    }
    const parent = i === 0 ? -1 : outIndex.get(e.parentElement);
    const inTaken = i > 0 && taken[pi];
    taken[i] = inTaken;
    // Inside a text already taken only box backgrounds are looked for; the
    // colours of boxes there come in with the text's cells or not at all.
    if (inTaken && background[i] === undefined) {
      if (boxColour[i] && !inMarkup(i)) ++out.cut.bg;
      continue;
    }
    // Other boxes there (a heading cell's strip) would be drawn where the
    // page draws them, apart from their text as the text box sets it: they
    // are counted as left out.
    if (inTaken && !/^(div|td|table)$/.test(tag)) {
      cutPicture(background[i][0]);
      continue;
    }
    const r = e.getBoundingClientRect();
    const o = { t: tag, p: parent === undefined ? 0 : parent, x: r.left + sx, y: r.top + sy,
                w: r.width, h: r.height, a: {} };
    for (const at of e.attributes)
      if (at.value.length <= MAX_ATTR) o.a[at.name.toLowerCase()] = at.value;
    const shows = span(o.x, r.width) > 1 && span(o.y, r.height) > 1;
    // The text of the outermost text-only elements is taken. One whose box
    // holds none of it (a body of height 0 whose text is placed absolutely)
    // leaves it to its children; a childless one is taken where its text is drawn.
    // A table's row or row group comes in with its table or as its cells,
    // each where the browser sets it with its own colour: alone, a text box
    // would set its cells as lines and lose their colours.
    const rowPart = /^(tr|thead|tbody|tfoot)$/.test(tag) || /^table-(row|row-group|header-group|footer-group)$/.test(disp[i]);
    if (textOnly[i] && !inTaken && !rowPart && (shows || e.children.length === 0)) {
      let [html, txt] = markupOf([e], 0, Infinity, true);
      if (html.length > budget) {
        // The start of its text that fits is kept; nothing inside it is
        // counted again.
        const part = fit([e], 0, true, 0, html, txt);
        out.cut.html += txt.length - (part ? part[1].length : 0);
        taken[i] = true;
        if (part) [html, txt] = part;
      }
      if (html.length <= budget) {
        budget -= html.length;
        o.html = html;
        o.txt = txt;
        taken[i] = true;
        takenAt.set(o, i);
        let t = null;
        if (!shows) {
          range.selectNodeContents(e);
          const q = range.getBoundingClientRect();
          t = [q.left + sx, q.top + sy, q.width, q.height];
        } else {
          const q = textPlace(i) || box(i, true);
          if (Math.abs(q[0] - o.x) > 0.5 || Math.abs(q[1] - o.y) > 0.5 || Math.abs(q[2] - q[0] - o.w) > 0.5 ||
              Math.abs(q[3] - q[1] - o.h) > 0.5)
            t = [q[0], q[1], q[2] - q[0], q[3] - q[1]];
        }
        const right = unwrappedRight(i);
        if (right !== null) {
          const u = t || [o.x, o.y, o.w, o.h];
          // A little wider: the text box's own face may draw them wider.
          if (right > u[0] + u[2] + 1) t = [u[0], u[1], (right - u[0]) * 1.1, u[3]];
        }
        if (t) o.tb = t;
        for (let j = i; j <= last[i] && j < count; ++j) {
          if (hid[j]) { j = last[j]; continue; }
          if (sideways[j]) { o.sc = true; break; }
        }
        // A table whose cells paint their own colours has no one ground.
        let paints = false;
        for (let j = i + 1; j <= last[i] && j < count && !paints; ++j) paints = !!inMarkup(j);
        const g = paints ? '' : groundOf(i);
        if (g) o.gc = g;
        // Text the page's style colours apart from the page's own text (light
        // words in a dark side bar) keeps that colour: its markup does not
        // carry it.
        if (i > 0 && ink[i] !== ink[0] && /^rgb\(/.test(ink[i])) o.fc = ink[i];
      }
    }
    if (background[i] !== undefined) {
      [o.bg, o.rep, o.pos, o.bgx, o.bgy, o.bga, o.bgs, o.bgk, o.bgc] = background[i];
      // Beneath the picture only a colour that shows.
      if (!boxColour[i]) o.bgc = '';
    } else if (i === 0 ? pageColour !== 'rgb(255, 255, 255)' : boxColour[i] && !inTaken) {
      // A box painted with a colour alone (the page's own for the body).
      o.bgc = i === 0 ? pageColour : boxColour[i];
      o.bgk = i === 0 ? [0, 0, 0, 0] : colourClip[i];
      if (i > 0) paintedOut.push([o, i]);
    }
    if (i > 0 && o.bgc && /^rgb\(/.test(o.bgc)) shaped[i] = true;
    if (tag === 'img') {
      const held = e.getAttribute('data-tavolin-src'), length = e.getAttribute('data-tavolin-src-length');
      // An empty address stays empty (the browser would name the page itself).
      const own = e.getAttribute('src');
      const src = held !== null ? held.trim()
                : own !== null && !/\S/.test(own) && !e.getAttribute('srcset') ? '' : e.currentSrc || e.src;
      // An address too long for any picture the import takes is named by its length.
      if (length !== null) {
        o.a.src = src;
        o.sl = Number(length);
      } else if (src && src.length > MAX_SRC && /^data:/i.test(src)) {
        o.a.src = src.slice(0, Math.min(200, src.indexOf(',') + 1));
        o.sl = src.length;
      } else if (src) {
        o.a.src = src;
      }
    }
    if (tag === 'input' || tag === 'textarea' || tag === 'select') {
      o.chk = !!e.checked;
      o.val = String(e.value || '').slice(0, MAX_ATTR);
      if (typeof e.maxLength === 'number') o.ml = e.maxLength;
    }
    if (tag === 'button') o.val = String(e.textContent || '').slice(0, MAX_ATTR);
    if (tag === 'select') {
      o.mul = !!e.multiple;
      o.opts = [];
      for (const opt of e.options) {
        if (o.opts.length >= MAX_OPTIONS) break;
        o.opts.push([opt.text, opt.value]);
      }
    }
    if (tag === 'object' && !o.a.movie) {
      for (const p of e.querySelectorAll('param'))
        if ((p.getAttribute('name') || '').toLowerCase() === 'movie') { o.a.movie = p.getAttribute('value') || ''; break; }
    }
    outIndex.set(e, out.els.length);
    out.els.push(o);
    if (tag === 'svg') {
      // One picture: its parts are no elements of the page.
      if (!inTaken && shows) drawings.push([o, e, span(o.x, r.width), span(o.y, r.height)]);
      skipped[i] = true;
      continue;
    }
    if (!inTaken && !taken[i] && e.children.length > 0 && !noLoose.has(tag))
      hosts.push({ e: e, i: i, k: 0, run: [] });
  }
  while (hosts.length) {
    const h = hosts.pop();
    advance(h, null);
    flush(h);
  }

  // ---- where a box's colour shows ----
  // A box's colour shows only where the boxes it holds paint none of their
  // own: a black table one pixel larger than the tables it holds is their
  // frame. Boxes with shapes of their own cover it by stacking above; the
  // cells of a table taken whole, which its text box paints only where it
  // sets them, are cut out of its shape, which becomes the parts that show
  // (o.bgr: [left, top, width, height]), and come as shapes of their own
  // colour where the browser paints them (o.bgm: [left, top, width,
  // height, colour]), so that no colour of the frame lies where the browser
  // shows another. A box cut in too many pieces keeps its whole area.
  const MAX_COVER = 400, MAX_PARTS = 64, MAX_GRID = 40000;
  const paintedArea = j => {
    const q = list[j].getBoundingClientRect(), k = colourClip[j] || [0, 0, 0, 0];
    return [q.left + sx + k[0], q.top + sy + k[1], q.right + sx - k[2], q.bottom + sy - k[3]];
  };
  for (const [o, i] of paintedOut) {
    const a = paintedArea(i);
    if (a[2] - a[0] < 1 || a[3] - a[1] < 1) continue;
    const cover = [], cells = [];
    let many = false;
    for (let j = i + 1; j <= last[i] && j < count && !many;) {
      // The nearest boxes inside that paint a colour of their own.
      // Boxes with shapes of their own stack above this one's. A cell in a
      // text's markup is looked into for the cells it holds.
      const cell = !shaped[j] && taken[j] && !!inMarkup(j);
      if (!hid[j] && cell) {
        const q = paintedArea(j);
        const b = [Math.max(a[0], q[0]), Math.max(a[1], q[1]), Math.min(a[2], q[2]), Math.min(a[3], q[3])];
        if (b[2] > b[0] && b[3] > b[1]) {
          if (cover.length >= MAX_COVER) many = true;
          cover.push(b);
          cells.push([b[0], b[1], b[2] - b[0], b[3] - b[1], boxColour[j]]);
        }
      }
      j = hid[j] || shaped[j] ? last[j] + 1 : j + 1;
    }
    if (many || cover.length === 0) continue;
    const axis = (lo, hi) => {
      const v = [a[lo], a[hi]];
      for (const b of cover) v.push(b[lo], b[hi]);
      const sorted = [...new Set(v)].sort((p, q) => p - q);
      return [sorted, new Map(sorted.map((x, n) => [x, n]))];
    };
    const [xs, ix] = axis(0, 2), [ys, iy] = axis(1, 3);
    const nx = xs.length - 1, ny = ys.length - 1;
    if (nx * ny > MAX_GRID) continue;
    const covered = new Uint8Array(nx * ny);
    for (const b of cover)
      for (let y = iy.get(b[1]); y < iy.get(b[3]); ++y)
        for (let x = ix.get(b[0]); x < ix.get(b[2]); ++x) covered[y * nx + x] = 1;
    // Runs of what shows along each band, each part grown down while the
    // band below shows the same run.
    const parts = [];
    let open = new Map();
    for (let y = 0; y < ny; ++y) {
      const next = new Map();
      for (let x = 0; x < nx;) {
        if (covered[y * nx + x]) { ++x; continue; }
        let e = x;
        while (e < nx && !covered[y * nx + e]) ++e;
        const key = x + ',' + e, p = open.get(key);
        if (p !== undefined) parts[p][3] = ys[y + 1];
        else parts.push([xs[x], ys[y], xs[e], ys[y + 1]]);
        next.set(key, p !== undefined ? p : parts.length - 1);
        x = e;
      }
      open = next;
    }
    // Slivers of less than half a pixel are what rounding leaves.
    const shown = parts.filter(p => p[2] - p[0] >= 0.5 && p[3] - p[1] >= 0.5);
    if (shown.length > MAX_PARTS) continue;
    o.bgr = shown.map(p => [p[0], p[1], p[2] - p[0], p[3] - p[1]]);
    if (cells.length) o.bgm = cells;
  }

  // ---- texts of several lines ----
  // A run's box holds all its lines. Where that box would cover something
  // the browser shows apart from the run's text (a picture inside its first
  // or last line, the text before or after it on those lines, a float
  // beside it), the run is cut into pieces of whole lines whose boxes cover
  // nothing of it; so is a text taken whole.
  const ROW = 32;
  const things = [], rows = new Map();
  const thing = (q, owner) => {
    if (!(q[2] - q[0] > 1 && q[3] - q[1] > 1)) return;
    const id = things.length;
    things.push([q, owner]);
    for (let y = Math.floor(q[1] / ROW), yEnd = Math.floor(q[3] / ROW); y <= yEnd; ++y) {
      let row = rows.get(y);
      if (!row) rows.set(y, row = []);
      row.push(id);
    }
  };
  const drawn = new Set(['img', 'svg', 'input', 'textarea', 'select', 'button', 'iframe', 'object', 'embed',
                         'video', 'canvas', 'hr', 'applet']);
  const runOf = new Map();
  for (const run of runs) runOf.set(run.o, run);
  for (const o of out.els) {
    const run = runOf.get(o);
    if (run) {
      if (run.lines) for (const q of run.lines) thing(q, run);
      else thing([o.x, o.y, o.x + o.w, o.y + o.h], run);
    } else if (o.html !== undefined) {
      const t = o.tb || [o.x, o.y, o.w, o.h];
      thing([t[0], t[1], t[0] + t[2], t[1] + t[3]], o);
    } else if (drawn.has(o.t)) {
      thing([o.x, o.y, o.x + o.w, o.y + o.h], o);
    }
  }
  const meets = (p, q) => Math.min(p[2], q[2]) - Math.max(p[0], q[0]) > 1 && Math.min(p[3], q[3]) - Math.max(p[1], q[1]) > 1;
  // Where line k of a run begins, as a position of markupOf.
  const lineStart = (run, k) => {
    const lines = run.lines;
    const at = (t, i) => {
      // The line of the character at i, or of the next one drawn.
      for (let c = i; c < t.data.length && c < i + 16; ++c) {
        range.setStart(t, c);
        range.setEnd(t, c + 1);
        for (const q of range.getClientRects()) {
          if (q.width <= 0) continue;
          const m = (q.top + q.bottom) / 2 + sy;
          let lo = 0, hi = lines.length - 1;
          while (lo < hi) {
            const mid = (lo + hi) >> 1;
            if (m > lines[mid][3]) lo = mid + 1; else hi = mid;
          }
          return lo;
        }
      }
      return -1;
    };
    // Asked for its lines in order: the search goes on where it stopped.
    for (let n = run.next || 0; n < run.texts.length; ++n) {
      const [t, pos, lo, hi] = run.texts[n];
      if (lo < 0 || hi < k) continue;
      run.next = n;
      if (lo >= k) return pos;
      let a = 1, b = t.data.length - 1;
      while (a < b) {
        const m = (a + b) >> 1;
        if (at(t, m) >= k) b = m; else a = m + 1;
      }
      return pos + a;
    }
    return Infinity;
  };
  // What the browser shows apart from a text whose lines are given: the
  // things that meet the box of all its lines but none of its lines (with
  // one line, the things that meet it).
  const apartFrom = (owner, lines) => {
    const all = lines.reduce(union, null), seen = new Set(), apart = [];
    if (lines.length === 1) lines = [];
    for (let y = Math.floor(all[1] / ROW), yEnd = Math.floor(all[3] / ROW); y <= yEnd; ++y)
      for (const id of rows.get(y) || []) {
        if (seen.has(id)) continue;
        seen.add(id);
        const [q, o] = things[id];
        if (o !== owner && meets(q, all) && !lines.some(l => meets(l, q))) apart.push(q);
      }
    return apart;
  };
  // Pieces of whole lines whose boxes meet none of apart: [from, to, box].
  const cut = (run, apart) => {
    const parts = [];
    let s = 0, u = run.lines[0];
    for (let k = 1; k <= run.lines.length; ++k) {
      const next = k < run.lines.length ? union(u, run.lines[k]) : null;
      if (next && !apart.some(q => meets(q, next))) {
        u = next;
        continue;
      }
      parts.push([s, k, u]);
      s = k;
      if (next) u = run.lines[k];
    }
    let from = 0;
    return parts.map(([a, b, q]) => {
      const to = b < run.lines.length ? lineStart(run, b) : Infinity;
      const piece = [from, to, q];
      from = to;
      return piece;
    });
  };
  const piecesOf = (run, parts, parent) => {
    const made = [];
    for (const [from, to, q] of parts) {
      let [inner, txt] = markupOf(run.nodes, from, to, false);
      if (blank(txt)) continue;
      const around = run.open.length + run.close.length;
      if (inner.length + around > budget) {
        const part = fit(run.nodes, from, false, around, inner, txt);
        out.cut.html += txt.length - (part ? part[1].length : 0);
        if (part) [inner, txt] = part;
      }
      const html = run.open + inner + run.close;
      const o = { t: '#text', p: parent, x: q[0], y: q[1], w: q[2] - q[0], h: q[3] - q[1], a: {} };
      if (html.length <= budget) {
        budget -= html.length;
        o.html = html;
        o.txt = txt;
      }
      made.push(o);
    }
    return made;
  };
  // The box of text whose lines (all: their box) stand beside what its box
  // t ([x, y, w, h]) would cover: as wide as the room the lines have
  // between those things, else as high as the lines only, else the lines'
  // own box.
  const besideAll = (t, all, covered) => {
    let l = t[0], r = t[0] + t[2];
    for (const q of covered) {
      if (q[0] >= all[2] - 1) r = Math.min(r, q[0]);
      else if (q[2] <= all[0] + 1) l = Math.max(l, q[2]);
    }
    for (const q of [[l, t[1], r, t[1] + t[3]], [l, all[1], r, all[3]], all])
      if (q === all || (q[2] - q[0] >= all[2] - all[0] - 1 && !covered.some(c => meets(c, q))))
        return [q[0], q[1], q[2] - q[0], q[3] - q[1]];
  };
  // A run's pieces take its place.
  const pieces = new Map();
  for (const run of runs) {
    let parts = [[0, Infinity, [run.o.x, run.o.y, run.o.x + run.o.w, run.o.y + run.o.h]]];
    if (run.lines) {
      const apart = apartFrom(run, run.lines);
      if (apart.length) parts = cut(run, apart);
    }
    pieces.set(run.o, piecesOf(run, parts, run.o.p));
  }
  // A text taken whole whose box covers something shown apart from its lines
  // (a picture floated beside a paragraph) comes as pieces inside its element.
  const inside = new Map();
  for (const [o, i] of takenAt) {
    if (ownBox.has(o.t) || /table$/.test(disp[i])) continue;
    const t = o.tb || [o.x, o.y, o.w, o.h];
    if (!apartFrom(o, [[t[0], t[1], t[0] + t[2], t[1] + t[3]]]).length) continue;
    const texts = textsOf([list[i]]), lines = [];
    let ordered = true;
    for (const x of texts) {
      range.selectNodeContents(x[0]);
      let lo = -1, hi = -1;
      for (const q of range.getClientRects()) {
        if (q.width <= 0) continue;
        const had = lines.length;
        hi = lineOf(lines, q);
        if (had && lines.length > had && lines[hi][1] < lines[had - 1][1] - 1) ordered = false;
        if (lo < 0) lo = hi;
      }
      x.push(lo, hi);
    }
    // Lines out of order (a part placed elsewhere) cannot be cut.
    if (!lines.length || !ordered) continue;
    const apart = lines.length > 1 ? apartFrom(o, lines) : [];
    if (!apart.length) {
      // Every line stands beside what the box would cover (a picture floated
      // beside the whole paragraph, in a cell or a column): the text box
      // keeps to the side the lines are on.
      o.tb = besideAll(t, lines.reduce(union, null), apartFrom(o, [[t[0], t[1], t[0] + t[2], t[1] + t[3]]]));
      continue;
    }
    const run = { o, nodes: [list[i]], open: '', close: '', lines, texts };
    budget += o.html.length;
    inside.set(o, piecesOf(run, cut(run, apart), -1));
    delete o.html;
    delete o.txt;
    delete o.tb;
  }
  // Later elements name their parents anew.
  const moved = new Array(out.els.length);
  const els = [];
  out.els.forEach((o, i) => {
    const made = pieces.get(o);
    moved[i] = els.length;
    if (made) {
      for (const m of made) {
        m.p = moved[m.p];
        els.push(m);
      }
      return;
    }
    if (i > 0) o.p = moved[o.p];
    els.push(o);
    for (const m of inside.get(o) || []) {
      m.p = moved[i];
      els.push(m);
    }
  });
  out.els = els;
  // Drawings last: their styles are read once every box is.
  for (const [o, e, w, h] of drawings) {
    const markup = drawing(e, w, h);
    if (markup !== null && markup.length <= budget) {
      budget -= markup.length;
      o.svg = markup;
    }
  }
  // Control characters show nothing, and the answer would carry each as six:
  // they are left out of what is handed over.
  const control = /[\u0000-\u0008\u000B\u000E-\u001F\u007F]/, controls = new RegExp(control.source, 'g');
  const clean = v => {
    if (typeof v === 'string') return control.test(v) ? v.replace(controls, '') : v;
    if (Array.isArray(v)) return v.map(clean);
    if (v !== null && typeof v === 'object') {
      for (const k of Object.keys(v)) v[k] = clean(v[k]);
      return v;
    }
    return v;
  };
  clean(out);
  // An answer larger than the program takes gives its size instead.
  const json = JSON.stringify(out);
  return json.length <= MAX_ANSWER ? json : JSON.stringify({ url: d.URL, tooLarge: json.length });
})
)JS";

// The host of the address a frame the import does not load is sent to; its
// path says why ("deep", "many", "full", "sealed"), its query the frame's address
// ("frame") and the address of the page that holds it ("in").
const char kFrameRefusedHost[] = "frame-refused";

// An address as the message shows it: a local file by its path.
QString ShownAddress(const QUrl& url) {
  // An empty path from ImportPathOfUrl falls back to the display string. That string is cut to 300
  // characters, so that a long data: address cannot swamp the message.
  const QString path = ImportPathOfUrl(url);
  return path.isEmpty() ? url.toDisplayString().left(300) : path;
}

// Names a frame the guard script stopped: why ("deep", "many", "full", "sealed"),
// its address and that of the page holding it. A frame of no address of its
// own is told by that page; many such frames are one line with their number.
void NameStoppedFrame(ImportSchemeHandler* files, const QString& why, const QUrl& frame, const QUrl& in) {
  // The page holding the frame, as the message shows it; it also forms the key of the counted line
  // below.
  const QString holder = ShownAddress(in);
  // A frame the guard reports with an about: or data: address had no address of its own to show (a
  // srcdoc page, a blank one, or a data: page emptied by the guard). It is therefore told by the
  // page that holds it.
  const bool written = frame.scheme() == QLatin1String("about") || frame.scheme() == QLatin1String("data");
  // The guard writes one of four words. 'deep', 'many' and 'full' each have a text of their own;
  // any other word falls to the last text, the one written for 'sealed'.
  const QString reason = why == QLatin1String("deep")
                             ? QStringLiteral("nested deeper than %1 frames").arg(HtmlPageReader::MaxFrameDepth)
                         : why == QLatin1String("many")
                             ? QStringLiteral("past the %1 an import loads").arg(HtmlPageReader::MaxFrames)
                         : why == QLatin1String("full")
                             ? QStringLiteral("holding more frames than the %1 an import loads").arg(HtmlPageReader::MaxFrames)
                             : QStringLiteral("sealed off from the page: sandboxed, or of a data: address, "
                                              "which the import does not load");
  // A frame with an address of its own gets a line of its own, for example 'sub/page.html (an
  // inline frame nested deeper than N frames)'.
  if (!written) {
    files->refuse(QStringLiteral("%1 (an inline frame %2)").arg(ShownAddress(frame), reason));
    return;
  }
  // Frames without an address of their own are counted under the holder plus the reason word. The
  // lambda turns that count n into the line: one frame gives the singular form, fifty stopped for
  // 'many' in one page give '50 inline frames written into page.html (...)'.
  files->refuseCounted(holder + QLatin1Char('\n') + why, [holder, reason](int n) {
    return n == 1 ? QStringLiteral("an inline frame written into %1 (%2)").arg(holder, reason)
                  : QStringLiteral("%1 inline frames written into %2 (%3)").arg(n).arg(holder, reason);
  });
}

// The comparison is case-sensitive; each caller in this file lowers the scheme before asking.
bool webScheme(const QString& scheme) {
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// The resident size of a process, 0 when it cannot be read.
qint64 residentBytes(qint64 pid) {
  // Reads /proc/<pid>/statm, whose second field is the resident set in pages, and multiplies it by
  // the page size. For example, '51200 25600 …' on 4096-byte pages gives 104857600 bytes. A pid of
  // 0 or less (no render process yet) or an unreadable file gives 0, which no positive limit
  // exceeds.
  if (pid <= 0) return 0;
  QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  // The first 200 bytes reach well past the second field, the only one used; a line with fewer
  // than two fields gives 0 below.
  const QList<QByteArray> fields = statm.read(200).split(' ');
  // Read once, on the first call, and kept for every later one.
  static const qint64 pageBytes = ::sysconf(_SC_PAGESIZE);
  return fields.size() > 1 ? fields[1].toLongLong() * pageBytes : 0;
}

}  // namespace

// Lets the page read only what it may: web addresses, inline data, and the
// program's own addresses (whose handler judges every file); never a file
// address. Nor what a style sheet's document() and imports ask for (besides
// scripts, which never run): the browser's XSLT engine parses those itself
// and would load the local files their entities name, past every filter.
class ParserRequestFilter : public QWebEngineUrlRequestInterceptor {
 public:
  // Keeps the scheme handler, which it does not own. Refused frames and files are reported to it,
  // import-scheme style sheets are announced to it, and the current page's file area is reached
  // through it.
  ParserRequestFilter(ImportSchemeHandler* files, QObject* parent)
      : QWebEngineUrlRequestInterceptor(parent), files_(files) {}
  // A new import: its frames are counted afresh.
  void startImport() { frames_ = 0; }
  // While set, that address alone is read (a page the program wrote).
  void keepTo(const QUrl& only) { only_ = only; }
  // Decides each request before the browser sends it. While keepTo is set, only that one address
  // passes. Otherwise the scheme and resource type are checked, frames are counted and held to the
  // page's folder, import-scheme style sheets are announced to the handler, and local drawings
  // requested as pictures are redirected.
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    // This mode serves layOut: the page is program-written HTML whose pictures and style sheets
    // play no part in the layout asked for. Blocked requests here are not added to refused_.
    if (!only_.isEmpty()) {
      // What the page names (pictures by their files) is no part of its layout.
      if (info.requestUrl() != only_) info.block(true);
      return;
    }
    const QString scheme = info.requestUrl().scheme().toLower();
    const auto type = info.resourceType();
    // These are the only two resource types refused whatever their scheme. They count in refused_
    // like a refused scheme.
    const bool parsed = type == QWebEngineUrlRequestInfo::ResourceTypeSubResource ||
                        type == QWebEngineUrlRequestInfo::ResourceTypeXhr;
    const bool allowed = !parsed && (webScheme(scheme) || scheme == QLatin1String("data") ||
                                     scheme == QLatin1String("blob") || scheme == QLatin1String("about") ||
                                     scheme == QLatin1String(kImportScheme));
    if (!allowed) {
      info.block(true);
      // Counted so that refusedRequests can report how many requests the page lost, alongside the
      // files the handler refused by name.
      ++refused_;
      return;
    }
    // A page shown by an object or embed is a frame too.
    if ((type == QWebEngineUrlRequestInfo::ResourceTypeSubFrame || type == QWebEngineUrlRequestInfo::ResourceTypeObject) &&
        !allowFrame(info.requestUrl())) {
      // In each of the three cases where allowFrame refuses, it has already named the frame;
      // blocking the request leaves the frame empty.
      info.block(true);
      ++refused_;
      return;
    }
    // The handler learns that this address will be read as a style sheet before it is asked to
    // serve it.
    if (type == QWebEngineUrlRequestInfo::ResourceTypeStylesheet && scheme == QLatin1String(kImportScheme))
      files_->expectStyleSheet(info.requestUrl());
    // A local drawing asked for as a picture is laid out at its own size
    // from a picture the program draws; asked for as anything else it is
    // refused, its XML never reaching the browser.
    if (type == QWebEngineUrlRequestInfo::ResourceTypeImage && scheme == QLatin1String(kImportScheme)) {
      // Only import-scheme picture requests reach here. ImportDrawingAsPicture decides per path,
      // and the redirect sends the browser to the address ImportPictureUrlOfFile gives, so the
      // drawing's own markup is never parsed by the browser.
      const QString path = ImportPathOfUrl(info.requestUrl());
      if (!path.isEmpty() && ImportDrawingAsPicture(path)) info.redirect(ImportPictureUrlOfFile(path));
    }
  }
  // Counts the requests this filter blocked; refusedRequests adds the handler's own refusals to
  // it.
  int refused() const { return refused_; }

 private:
  // Frames never come in with their content, but every frame the browser
  // loads may load more (a link to its own folder gives each level new
  // addresses): a local page's frames are held to its folder, and the frames
  // of one import are capped in number here and in depth by the guard script,
  // which sends a frame nested too deep to the address kFrameTooDeep names.
  bool allowFrame(const QUrl& url) {
    // The guard script's refused frames arrive as import-scheme addresses on the frame-refused
    // host. They are named from their path and query, then blocked, and they return before frames_
    // is counted, so they never use up MaxFrames.
    if (url.scheme().compare(QLatin1String(kImportScheme), Qt::CaseInsensitive) == 0 &&
        url.host().compare(QLatin1String(kFrameRefusedHost), Qt::CaseInsensitive) == 0) {
      refuseFrame(url);
      return false;
    }
    // Counted per import (startImport resets the count), for web frames as well as local ones, and
    // before the folder check. With MaxFrames at N, the (N+1)th subframe or object page request is
    // refused and named.
    if (++frames_ > HtmlPageReader::MaxFrames) {
      files_->refuse(QStringLiteral("%1 (an inline frame past the %2 an import loads)")
                         .arg(ShownAddress(url))
                         .arg(HtmlPageReader::MaxFrames));
      return false;
    }
    // Frames with no import path (web frames), and frames of an import without a local area, pass
    // once they are counted; only local pages are checked against the area.
    const QString path = ImportPathOfUrl(url);
    ImportFileArea* area = files_->area();
    if (path.isEmpty() || !area || area->IsEmpty()) return true;
    // What the handler would give, but outside the page's folder: refused
    // as the import refuses such a frame.
    QString why;
    // Take is asked twice. A path it gives plainly but not with its third argument set is one the
    // handler could serve, yet this frame may not load it. The message carries the why Take wrote.
    // A path Take refuses both ways passes this check.
    if (area->Take(path, &why).IsValid() && !area->Take(path, &why, true).IsValid()) {
      files_->refuse(QStringLiteral("%1 (an inline frame's page: %2)").arg(path, why));
      return false;
    }
    return true;
  }

  // Names a frame the guard script sent to the address of refused frames.
  void refuseFrame(const QUrl& url) {
    const QUrlQuery query(url);
    NameStoppedFrame(files_, url.path().mid(1), QUrl(query.queryItemValue(QStringLiteral("frame"), QUrl::FullyDecoded)),
                     QUrl(query.queryItemValue(QStringLiteral("in"), QUrl::FullyDecoded)));
  }

  // Not owned; the reader that owns both creates the handler before this filter.
  ImportSchemeHandler* files_;
  // Requests blocked for their scheme, type or frame rules; startImport resets only frames_, not
  // this count.
  std::atomic<int> refused_{0};
  // Frame requests seen in this import, checked against MaxFrames.
  int frames_ = 0;
  // Empty except during layOut; a non-empty address switches interceptRequest to letting that
  // address alone through.
  QUrl only_;
};

// Never opens another window, and keeps what the browser says of the page
// to itself (the files it did not read are named in the import's message).
class ParserPage : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  // Returning null refuses every new window or tab the page asks for, so nothing leaves the hidden
  // view.
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
};

// Clamped to at least 100 ms. Every limit in this file is derived from it when next read: 1000 ms
// gives a stop at 1 s, a give-up at 1.25 s and an import limit of 1.5 s.
void HtmlPageReader::SetLoadTimeout(int milliseconds) { g_loadTimeoutMs = std::max(100, milliseconds); }
int HtmlPageReader::LoadTimeout() { return g_loadTimeoutMs; }

namespace {
// Process-wide list of the latest waits, shared by every reader and downloader in the program.
QList<HtmlPageReader::Wait>& notedWaits() {
  static QList<HtmlPageReader::Wait> waits;
  return waits;
}
// The earlier of two moments.
QDeadlineTimer earlier(QDeadlineTimer a, QDeadlineTimer b) { return a.deadline() <= b.deadline() ? a : b; }
}  // namespace

// Records the step, the moment the wait began and its end moment (a forever deadline gives the
// largest value). Once MaxNotedWaits entries are held, the oldest is dropped first, so the list
// ends with the latest wait.
void HtmlPageReader::NoteWait(const QString& step, QDeadlineTimer endsBy) {
  QList<Wait>& waits = notedWaits();
  if (waits.size() >= MaxNotedWaits) waits.removeFirst();
  waits.append({step, QDeadlineTimer::current().deadline(), endsBy.deadline()});
}
QList<HtmlPageReader::Wait> HtmlPageReader::NotedWaits() { return notedWaits(); }
void HtmlPageReader::ClearNotedWaits() { notedWaits().clear(); }
// One and a half load times: 60000 ms by default, 1500 ms for a 1000 ms load time.
int HtmlPageReader::ImportTimeLimit() { return g_loadTimeoutMs + g_loadTimeoutMs / 2; }
void HtmlPageReader::SetWalkPauseForTest(int milliseconds) { g_walkPauseMs = std::max(0, milliseconds); }
void HtmlPageReader::SetWalkElementPauseForTest(int milliseconds) { g_walkEachPauseMs = std::max(0, milliseconds); }
// Zero or a negative value restores MaxAnswerChars.
void HtmlPageReader::SetMaxAnswerCharsForTest(qint64 chars) { g_maxAnswerChars = chars > 0 ? chars : MaxAnswerChars; }
qint64 HtmlPageReader::MaxAnswer() { return g_maxAnswerChars; }

HtmlPageReader::HtmlPageReader(QObject* parent) : QObject(parent) {
  // A profile of its own, kept in memory: nothing of the imported page stays.
  profile_ = new QWebEngineProfile(this);
  // A profile made with a parent and no storage name is off the record. The memory cache and
  // session-only cookies keep what the page fetches out of any disk store.
  profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  // The handler serves kImportScheme addresses from the current file area. It and the filter are
  // children of this reader and go with it.
  files_ = new ImportSchemeHandler(this);
  profile_->installUrlSchemeHandler(kImportScheme, files_);
  filter_ = new ParserRequestFilter(files_, this);
  profile_->setUrlRequestInterceptor(filter_);
  // Laid out as a desktop browser's window would be, inside a window that
  // is never shown: a window of its own would appear on the desktop once
  // the browser draws into it, and would keep the program running after its
  // last real window closed. Narrower, many style sheets switch to a
  // tablet's layout and hide parts of the page.
  holder_ = new QWidget();
  holder_->setAttribute(Qt::WA_DontShowOnScreen);
  holder_->setAttribute(Qt::WA_QuitOnClose, false);
  view_ = new QWebEngineView(holder_);
  // The view needs its width before any page loads: the page's media queries and percentage widths
  // are computed from it.
  setLayoutWidth(DesktopWidth);
  // A page exists from the start, so url, release and clear work before the first load.
  newPage();
}

// holder_ has no parent, so it is deleted by hand, and deleting it deletes the view. The page is
// deleted next while its profile still exists; the profile, filter and handler go afterwards as
// QObject children of this reader.
HtmlPageReader::~HtmlPageReader() {
  // The view goes before the page and the page before its profile.
  delete holder_;
  delete page_;
}

void HtmlPageReader::newPage() {
  // Each load gets a fresh page, so that nothing an earlier one still does
  // (a stop, a blank page) can answer for it.
  ParserPage* old = page_;
  // The old page is kept in 'old' until the view has the new one, then deleted at the end.
  page_ = new ParserPage(profile_, this);
  QWebEngineSettings* s = page_->settings();
  // The page's own scripts never run. The guard and walker are the program's, run in
  // ApplicationWorld, which this setting does not stop.
  s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
  s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  // Pictures are loaded so that the page lays out at their real sizes; the guard script holds back
  // inline data: pictures and gives the browser empty ones instead.
  s->setAttribute(QWebEngineSettings::AutoLoadImages, true);
  // With no error page, a failed load stays a failed load rather than becoming a page the walker
  // would read.
  s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
  s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
  // Without scroll bars, the view's whole width belongs to the page; layOut turns them back on for
  // the page it lays out.
  s->setAttribute(QWebEngineSettings::ShowScrollBars, false);
  s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
  s->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
  QWebEngineScript guard;
  guard.setName(QStringLiteral("tavolin-guard"));
  guard.setSourceCode(QString::fromUtf8(kGuardScript)
                          .replace(QStringLiteral("MAX_FRAME_DEPTH"), QString::number(MaxFrameDepth))
                          .replace(QStringLiteral("MAX_FRAMES"), QString::number(MaxFrames))
                          .replace(QStringLiteral("FRAME_REFUSED"), QStringLiteral("%1://%2/")
                                                                       .arg(QLatin1String(kImportScheme),
                                                                            QLatin1String(kFrameRefusedHost))));
  // DocumentCreation runs the guard before the parser adds the first element, so its observer sees
  // each drawing, picture and frame as it arrives. setRunsOnSubFrames gives each frame its own
  // copy, and those copies count themselves on the outermost frame they can reach.
  guard.setInjectionPoint(QWebEngineScript::DocumentCreation);
  // ApplicationWorld keeps the guard's globals apart from the page's, and lets the guard run while
  // the page's scripts are off. window.tavolinFrames lives in this world, and snapshot reads it
  // back in the same world.
  guard.setWorldId(QWebEngineScript::ApplicationWorld);
  guard.setRunsOnSubFrames(true);
  // The values the guard holds back stay in data-tavolin-* attributes (href, xlink-href, src,
  // src-length), which the walker reads. Drawings get their references back in their copied
  // markup. Pictures report the held address, and one over 48 MB keeps only its head plus its
  // length.
  page_->scripts().insert(guard);
  // An end the program did not ask for is told as what it was.
  connect(page_, &QWebEnginePage::renderProcessTerminated, this,
          [this](QWebEnginePage::RenderProcessTerminationStatus how, int code) {
            // A process that overMemory killed is not recorded as a crash: processEnd_ is left as
            // it was, and the memory limit tells what happened.
            if (overMemory_) return;
            processExitCode_ = code;
            // Any status other than crashed or killed, a normal exit included, is reported as
            // Failed; the exit code is kept beside it.
            processEnd_ = how == QWebEnginePage::CrashedTerminationStatus  ? ProcessEnd::Crashed
                          : how == QWebEnginePage::KilledTerminationStatus ? ProcessEnd::Killed
                                                                           : ProcessEnd::Failed;
          });
  // The view switches to the new page before the old one is deleted, so it never holds a deleted
  // page; the old page's connections go with it.
  view_->setPage(page_);
  delete old;
}

// Once over, every later check says so until load or layOut resets overMemory_. With a 1 GB limit,
// a render process at 1.2 GB resident is killed at once, and one at 0.9 GB is left alone. An
// unreadable statm reads as 0 and is never over.
bool HtmlPageReader::overMemory(qint64 limit) {
  if (overMemory_) return true;
  if (residentBytes(page_->renderProcessPid()) <= limit) return false;
  // Ended at once: left alone it would grow until the system runs short.
  overMemory_ = true;
  // Kept with the flag: the limit that the page ran past.
  overMemoryLimit_ = limit;
  ::kill(pid_t(page_->renderProcessPid()), SIGKILL);
  return true;
}

// The requests the filter blocked, plus the files the handler refused by name.
int HtmlPageReader::refusedRequests() const { return filter_->refused() + int(files_->refused().size()); }
const QStringList& HtmlPageReader::refusedFiles() const { return files_->refused(); }
const QString& HtmlPageReader::refusedPage() const { return files_->pageRefused(); }
std::shared_ptr<ImportFileArea> HtmlPageReader::localFiles() const { return area_; }
QString HtmlPageReader::url() const { return page_->url().toString(); }

void HtmlPageReader::setLayoutWidth(int pixels) {
  // At least DesktopWidth and at most 8192 pixels wide, and always 768 high; a request for 20000
  // is laid out at 8192. The holder and the view are both resized, so layoutWidth reads back the
  // width actually used.
  const int width = std::clamp(pixels, DesktopWidth, 8192);
  holder_->resize(width, 768);
  view_->resize(width, 768);
}

int HtmlPageReader::layoutWidth() const { return view_->width(); }

// newPage replaces and deletes the loaded page, and with it anything it was still doing. area_
// itself is kept, so localFiles still answers after release.
void HtmlPageReader::release() {
  newPage();
  // Nothing reads the page's files for the browser any more.
  if (area_) area_->DropHeld();
}

void HtmlPageReader::clear() {
  // Unlike release, this keeps the page and sends it to about:blank, an address load's
  // loadingChanged handler ignores. The handler is closed first, so nothing more is served for the
  // old page.
  files_->close();
  if (area_) area_->DropHeld();
  page_->setUrl(QUrl(QStringLiteral("about:blank")));
}

HtmlPageReader::LoadResult HtmlPageReader::load(const QString& address,
                                                const std::function<bool()>& cancelled,
                                                const std::function<void(const QString&)>& status,
                                                QDeadlineTimer stopBy, QDeadlineTimer giveUp) {
  // Every per-load report is reset first, so a value read after this load never comes from an
  // earlier one.
  processEnd_ = ProcessEnd::None;
  processExitCode_ = 0;
  unansweredStep_ = Unanswered::None;
  answerChars_ = 0;
  QUrl url;
  if (!address.contains(QLatin1String("://")) && QFileInfo(address).isAbsolute())
    url = QUrl::fromLocalFile(address);
  else
    url = QUrl(address, QUrl::TolerantMode);
  // A local page is read through the program's own addresses, from the
  // files its area holds; a web page reads no local file.
  area_ = url.isLocalFile() ? std::make_shared<ImportFileArea>(url.toLocalFile()) : nullptr;
  // Set before any check, so a web load, or one that fails, also takes the previous import's area
  // away from the handler.
  files_->setArea(area_);
  // Only file, http and https are loaded; a malformed address or any other scheme (ftp:, data:)
  // fails before any page is made.
  if (!url.isValid() || !(url.isLocalFile() || webScheme(url.scheme().toLower()))) return LoadResult::Failed;
  if (url.isLocalFile()) {
    // An area with no page in it fails. Otherwise the page is loaded through the handler's address
    // for the area's page, so its relative files resolve to import addresses the filter passes.
    if (area_->IsEmpty()) return LoadResult::Failed;
    url = ImportUrlOfFile(area_->Page());
  }
  // A fresh page for each load. The memory flag and the frame count are reset before the load
  // starts, so nothing of the last import counts in this one.
  newPage();
  overMemory_ = false;
  filter_->startImport();

  bool finished = false, ok = false;
  QEventLoop loop;
  // Only our own load counts: the blank page an earlier import or a cancel
  // asked for may still report its end.
  const auto done = connect(page_, &QWebEnginePage::loadingChanged, this, [&](const QWebEngineLoadingInfo& info) {
    // A started report carries no result, and about: addresses are blank pages such as clear's.
    // The first other report ends the wait; a load refused at connection, for example, sets
    // finished with ok false.
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) return;
    if (info.url().scheme() == QLatin1String("about")) return;
    finished = true;
    ok = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus;
    loop.quit();
  });
  bool broken = false;
  // A render process that ends during the load (a crash, a kill, or overMemory's SIGKILL) ends the
  // wait as broken, whatever loadingChanged says afterwards.
  const auto ended = connect(page_, &QWebEnginePage::renderProcessTerminated, this, [&] {
    broken = true;
    loop.quit();
  });
  const auto progress = connect(page_, &QWebEnginePage::loadProgress, this, [&](int percent) {
    if (status) status(QStringLiteral("%1 (%2%)").arg(url.toDisplayString()).arg(percent));
  });
  bool stopped = false, wasCancelled = false;
  QElapsedTimer clock;
  clock.start();
  // Stopped by its own time or stopBy, given up a quarter of its time later
  // or at giveUp.
  const QDeadlineTimer loadEnd = earlier(QDeadlineTimer(qint64(g_loadTimeoutMs) + g_loadTimeoutMs / 4), giveUp);
  // Noted with the give-up moment rather than the stop moment: 50 s ahead by default, or giveUp if
  // that is sooner.
  NoteWait(QStringLiteral("the page's load"), loadEnd);
  QTimer tick;
  // MemoryCheckMs is also how often cancellation, the deadlines and giving up are checked, so each
  // is noticed at most that late.
  tick.setInterval(MemoryCheckMs);
  connect(&tick, &QTimer::timeout, &loop, [&] {
    if (cancelled && cancelled()) {
      wasCancelled = true;
      loop.quit();
      return;
    }
    // MaxLoadingBytes bounds the render process while it loads; past it the process is killed and
    // the load is reported as Broken.
    if (overMemory(MaxLoadingBytes)) {
      broken = true;
      loop.quit();
      return;
    }
    // A page that never finishes is stopped and imported as far as it got;
    // a browser that does not even stop is given up on.
    if (!stopped && (clock.elapsed() > g_loadTimeoutMs || stopBy.hasExpired() || giveUp.hasExpired())) {
      // Stop fires once: at the load time, at stopBy or at giveUp, whichever comes first. If the
      // browser then reports the load's end, the wait ends and the result is still Stopped.
      stopped = true;
      page_->triggerAction(QWebEnginePage::Stop);
    }
    // After stopping, the reader waits a quarter of the load time more. With 40 s, the loop quits
    // 50 s after the start if the browser has not ended the load, or at giveUp if that is sooner.
    if (stopped && (clock.elapsed() > qint64(g_loadTimeoutMs) + g_loadTimeoutMs / 4 || giveUp.hasExpired()))
      loop.quit();
  });
  tick.start();
  page_->load(url);
  // The flags are checked before entering the loop, so a wait already decided is not entered.
  if (!finished && !wasCancelled && !broken) loop.exec();
  // The end of the page's process may be told just after the failed load.
  if (finished && !ok && !broken && !wasCancelled) {
    QTimer settle;
    settle.setSingleShot(true);
    connect(&settle, &QTimer::timeout, &loop, &QEventLoop::quit);
    const QDeadlineTimer settled = earlier(QDeadlineTimer(200), giveUp);
    NoteWait(QStringLiteral("the end of the page's process"), settled);
    // Clamped at 0: an expired giveUp makes a zero timer that quits at once.
    settle.start(int(std::max<qint64>(0, settled.remainingTime())));
    loop.exec();
  }
  tick.stop();
  // All three connections capture this call's locals by reference, so they are dropped before the
  // call returns.
  disconnect(done);
  disconnect(ended);
  disconnect(progress);
  // Cancel sends the browser to a blank page, whose loading ends the wait too.
  if (wasCancelled || (cancelled && cancelled())) {
    // Checked again after the loop, so a cancel that came during the settle wait, or just as the
    // load finished, still wins over every other result.
    page_->triggerAction(QWebEnginePage::Stop);
    return LoadResult::Cancelled;
  }
  if (broken) {
    // The dead page is replaced at once, so the next load or clear has a live process to talk to.
    newPage();
    return LoadResult::Broken;
  }
  // Stopped wins even when the load reported its end after the Stop; the caller imports as much as
  // was read.
  if (stopped) return LoadResult::Stopped;
  // Loaded needs a success report as the load's end; a failure report, or no report at all, gives
  // Failed.
  return finished && ok ? LoadResult::Loaded : LoadResult::Failed;
}

QByteArray HtmlPageReader::snapshot(bool* unanswered, QDeadlineTimer until) {
  if (unanswered) *unanswered = false;
  // TextNodeTags names tags whose elements are never taken as text-only. Each name keeps only
  // lowercase letters, digits and '-', and is then quoted, so 'td' becomes "td" and nothing in a
  // name can end the string or the list.
  const QStringList& never = TextNodeTags();
  QStringList quoted;
  for (const QString& tag : never) {
    QString t = tag;
    t.remove(QRegularExpression(QStringLiteral("[^a-z0-9-]")));
    if (!t.isEmpty()) quoted << QLatin1Char('"') + t + QLatin1Char('"');
  }
  // The walker is a function expression, and appending '([...])' calls it with the tag list as its
  // 'never' parameter. MAX_ANSWER_CHARS is filled in once here; the time placeholders are filled
  // in by walkScript on each call, since they are absolute moments.
  QString script = QString::fromUtf8(kWalkerScript)
                       .trimmed()
                       .replace(QStringLiteral("MAX_ANSWER_CHARS"), QString::number(g_maxAnswerChars)) +
                   QStringLiteral("([") + quoted.join(QLatin1Char(',')) + QStringLiteral("])");
  // The test pause goes in front as an expression joined by a comma, so it runs first and the
  // script's value is still the walker's JSON.
  if (g_walkPauseMs > 0)
    script = QStringLiteral("(() => { const t = Date.now(); while (Date.now() - t < %1); })(), ").arg(g_walkPauseMs) +
             script;
  // A page the browser cannot lay out in time is given as long as its
  // load, within what is left of the import's time. It is laid out first
  // within what a page may take while it loads: the walk's own objects take
  // the rest.
  const QDeadlineTimer end(until.isForever() ? g_loadTimeoutMs
                                             : std::clamp<qint64>(until.remainingTime(), 0, g_loadTimeoutMs));
  // The walk hands over what it has read once most of the time left after
  // the layout is gone, so that a page the browser reads slowly still comes
  // in as far as it was read, with the rest named; the rest of the time
  // carries its answer over.
  const auto walkScript = [&] {
    // These are absolute Date.now() moments. With 10 s left when the walk starts, styles stop
    // being read at now + 4.5 s and boxes at now + 7 s, leaving 3 s for the answer to travel back.
    // They are computed only when the walk starts, after the layout step has used its share of the
    // time.
    const qint64 left = std::max<qint64>(0, end.remainingTime()), now = QDateTime::currentMSecsSinceEpoch();
    return QString(script)
        .replace(QStringLiteral("WALK_STOP_AT"), QString::number(now + left * 7 / 10))
        .replace(QStringLiteral("WALK_STOP_STYLES"), QString::number(now + left * 45 / 100))
        .replace(QStringLiteral("WALK_PAUSE_EACH"), QString::number(g_walkEachPauseMs));
  };
  QByteArray json;
  unansweredStep_ = Unanswered::None;
  answerChars_ = 0;
  // Laid out first; the frames the guard script stopped come with it.
  const bool laidOut =
      answer(QStringLiteral("(document.documentElement ? document.documentElement.getBoundingClientRect().height : 0, "
                            "JSON.stringify(window.tavolinFrames ? window.tavolinFrames.stopped : []))"),
             MaxLoadingBytes, end, &json);
  // The layout expression reads the page's height to make the browser lay the page out, and the
  // comma operator drops that value. What comes back is the guard's list of stopped frames, read
  // in the same ApplicationWorld where the guard kept window.tavolinFrames.
  if (laidOut) nameStoppedFrames(json);
  // Which step went unanswered is kept for the caller: the layout, the walk, or an answer over
  // g_maxAnswerChars.
  if (!laidOut) {
    unansweredStep_ = Unanswered::Layout;
  } else if (!answer(walkScript(), MaxBrowserBytes, end, &json)) {
    unansweredStep_ = Unanswered::Walk;
  } else if (json.size() < 4096 && json.contains("\"tooLarge\"")) {
    unansweredStep_ = Unanswered::TooLarge;
    answerChars_ = qint64(QJsonDocument::fromJson(json).object().value(QLatin1String("tooLarge")).toDouble());
  } else {
    // The walker's JSON carries url, title, metas, the element list 'els', the link looks 'links'
    // and the 'cut' counts; it is returned as is.
    return json;
  }
  if (unanswered) *unanswered = true;
  // The page still busy with the walk is let go: a fresh one answers for
  // whatever comes next.
  files_->close();
  newPage();
  return QByteArray();
}

// Parses the layout step's JSON: an array of [why, frame address, page address] triples, at most
// 2000 from the guard. Unparsable JSON gives an empty array, and any entry that is not three long
// is skipped.
void HtmlPageReader::nameStoppedFrames(const QByteArray& json) {
  for (const QJsonValue& v : QJsonDocument::fromJson(json).array()) {
    const QJsonArray frame = v.toArray();
    if (frame.size() == 3)
      NameStoppedFrame(files_, frame[0].toString(), QUrl(frame[1].toString()), QUrl(frame[2].toString()));
  }
}

QByteArray HtmlPageReader::layOut(const QByteArray& html, const QString& script,
                                  const std::function<bool()>& cancelled, QDeadlineTimer until) {
  // No longer than a page's load, within the import's time.
  until = earlier(QDeadlineTimer(g_loadTimeoutMs), until);
  // At most one load time (40 s by default), or less when until is nearer; the same moment bounds
  // both the load and the answer.
  NoteWait(QStringLiteral("the page laid out as the export writes it"), until);
  // A fresh page, so the settings change below affects only this layout, and the next newPage
  // turns scroll bars off again.
  newPage();
  // Laid out as a reader's browser lays it out, with its scroll bars.
  page_->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, true);
  // The handler serves the HTML at its own-page address and keepTo blocks every other request, so
  // the page lays out from its markup alone.
  const QUrl url = ImportSchemeHandler::OwnPageUrl();
  files_->setOwnPage(html);
  filter_->keepTo(url);
  overMemory_ = false;
  bool finished = false, ok = false, broken = false, stop = false;
  QEventLoop loop;
  const auto done = connect(page_, &QWebEnginePage::loadingChanged, this, [&](const QWebEngineLoadingInfo& info) {
    // Only the own page's end counts; a started report, or a report for any other address, is
    // ignored.
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus || info.url() != url) return;
    finished = true;
    ok = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus;
    loop.quit();
  });
  const auto ended = connect(page_, &QWebEnginePage::renderProcessTerminated, this, [&] {
    broken = true;
    loop.quit();
  });
  QTimer tick;
  tick.setInterval(MemoryCheckMs);
  connect(&tick, &QTimer::timeout, &loop, [&] {
    // Cancellation, the deadline and memory all stop the wait the same way; in each case the
    // result is empty.
    if ((cancelled && cancelled()) || until.hasExpired() || overMemory(MaxLoadingBytes)) {
      stop = true;
      loop.quit();
    }
  });
  tick.start();
  page_->load(url);
  if (!finished && !broken && !stop) loop.exec();
  tick.stop();
  disconnect(done);
  disconnect(ended);
  QByteArray json;
  // The script runs only on a page that loaded completely and whose wait was not stopped. It gets
  // MaxBrowserBytes and the same until, and can be cancelled as well.
  const bool answered = finished && ok && !broken && !stop && answer(script, MaxBrowserBytes, until, &json, cancelled);
  // The own page and the filter are reset whatever happened, so the next load is filtered normally
  // and the handler holds no copy of the HTML.
  files_->setOwnPage(QByteArray());
  filter_->keepTo(QUrl());
  // The page and the process that held it go.
  newPage();
  return answered ? json : QByteArray();
}

bool HtmlPageReader::answer(const QString& script, qint64 memoryLimit, QDeadlineTimer until, QByteArray* json,
                            const std::function<bool()>& cancelled) {
  // The answer may come after this call has given up on it (at the latest
  // when the page goes): it owns what it writes to, and the wait's loop is
  // only reached while it runs.
  struct Answer {
    QByteArray json;
    bool done = false;
    // A QPointer, so the callback can tell that the loop is gone; it is cleared below before this
    // call returns.
    QPointer<QEventLoop> loop;
  };
  // Shared between this call and the callback, and kept alive by whichever lasts longer. A late
  // answer is written into it and dropped with it.
  const auto answer = std::make_shared<Answer>();
  QEventLoop loop;
  answer->loop = &loop;
  // ApplicationWorld: the walker and the layout expression run in the guard's world, so they see
  // its globals and run while the page's scripts are off.
  page_->runJavaScript(script, QWebEngineScript::ApplicationWorld, [answer](const QVariant& v) {
    answer->json = v.toString().toUtf8();
    answer->done = true;
    if (answer->loop) answer->loop->quit();
  });
  QTimer limit;
  limit.setSingleShot(true);
  connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
  // At most one load time, or sooner if until is nearer. An until 12 s away gives a 12 s limit; an
  // expired one gives a 0 ms timer that ends the wait at once.
  const QDeadlineTimer answerBy = earlier(QDeadlineTimer(g_loadTimeoutMs), until);
  NoteWait(QStringLiteral("the browser's answer"), answerBy);
  limit.start(int(std::clamp<qint64>(answerBy.remainingTime(), 0, g_loadTimeoutMs)));
  // A renderer that dies ends the wait at once; its answer then never comes, and the call returns
  // false.
  const auto ended = connect(page_, &QWebEnginePage::renderProcessTerminated, &loop, &QEventLoop::quit);
  QTimer watch;
  // memoryLimit differs by step: MaxLoadingBytes for the layout step, MaxBrowserBytes for the walk
  // and for layOut's script. overMemory kills the renderer past it; cancelled is optional.
  connect(&watch, &QTimer::timeout, &loop, [this, &loop, memoryLimit, &cancelled] {
    if (overMemory(memoryLimit) || (cancelled && cancelled())) loop.quit();
  });
  watch.start(MemoryCheckMs);
  // The flag is checked first, so the loop is entered only while the answer is still outstanding.
  if (!answer->done) loop.exec();
  watch.stop();
  disconnect(ended);
  // Cleared while the local loop still exists, so an answer arriving later cannot quit a destroyed
  // loop.
  answer->loop = nullptr;
  // No answer by the deadline, or a crash, kill or cancel first, gives false and leaves *json
  // untouched.
  if (!answer->done) return false;
  *json = std::move(answer->json);
  return true;
}

// ---- downloads ----------------------------------------------------------------------------

namespace {
// Rounded up to whole seconds: 1 ms and 1000 ms give '1 second', 1001 ms gives '2 seconds', and 0
// gives '0 seconds'.
QString seconds(int milliseconds) {
  const int s = (milliseconds + 999) / 1000;
  return s == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(s);
}
}  // namespace

// Half the load time, but at least 100 ms: 20 s by default, 100 ms for a 150 ms load time.
int ImportDownloader::FileTimeLimit() { return std::max(100, g_loadTimeoutMs / 2); }
// The time for all downloads together, measured from the downloader's creation by clock_.
int ImportDownloader::TotalTimeLimit() { return g_loadTimeoutMs; }

ImportDownloader::ImportDownloader(std::function<bool()> cancelled,
                                   std::function<void(const QString&)> status)
    : cancelled_(std::move(cancelled)), status_(std::move(status)) {
  // No parent: owned by the downloader and deleted in its destructor.
  manager_ = new QNetworkAccessManager();
  // Redirects are followed unless they go from https to http; fetch also caps them at 5 per
  // request.
  manager_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
  // A transfer that goes StallTimeoutMs without data is aborted by the manager; fetch then names
  // the file as stalled.
  manager_->setTransferTimeout(StallTimeoutMs);
  // Starts the clock that TotalTimeLimit is measured against; every fetch of this downloader
  // shares it.
  clock_.start();
}

ImportDownloader::~ImportDownloader() { delete manager_; }

// Lets queued events run, such as status repaints between files, without waiting for any.
void ImportDownloader::Pump() { QCoreApplication::processEvents(); }

// end is the whole import's deadline; seconds only names it in messages, so the two are set
// together.
void ImportDownloader::setDeadline(QDeadlineTimer end, int seconds) {
  end_ = end;
  endSeconds_ = seconds;
}

// Empty while there is time left. With 60 seconds set and end past, it gives 'the import's 60
// seconds were up'.
QString ImportDownloader::OutOfTime() {
  if (!end_.hasExpired()) return QString();
  return QStringLiteral("the import's %1 were up").arg(seconds(endSeconds_ * 1000));
}

// Names files that would have arrived too late to be shown before the import's deadline, using the
// same endSeconds_ as OutOfTime.
QString ImportDownloader::OutOfTimeAhead() {
  return QStringLiteral("the import's %1 would have been up before they were shown").arg(seconds(endSeconds_ * 1000));
}

QString ImportDownloader::KeptForText() {
  return QStringLiteral("the rest of the import's %1 was kept for the page's text").arg(seconds(endSeconds_ * 1000));
}

namespace {
// CPU time used by the calling thread, in nanoseconds. A clock that cannot be read gives 0, which
// leaves busyCpuNs_ at 0 and the factor in ShowingMs at 1.
qint64 threadCpuNs() {
  timespec t{};
  return clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) == 0 ? qint64(t.tv_sec) * 1000000000 + t.tv_nsec : 0;
}
}  // namespace

// Starts the sampling ShowingMs does: from here on, each call adds the wall and CPU time since the
// previous call. While lastWallNs_ is negative, ShowingMs uses the at-rest estimate alone.
void ImportDownloader::BeginMaking() {
  lastWallNs_ = QDeadlineTimer::current().deadlineNSecs();
  lastCpuNs_ = threadCpuNs();
  busyWallNs_ = busyCpuNs_ = 0;
}

qint64 ImportDownloader::ShowingMs(int objects, qint64 textChars) const {
  // At rest: most of a second, a fifth of a millisecond an object and 20 ns
  // a character of text (the page's objects in the design view and the
  // object tree). A busy machine gives this thread less of the processor:
  // its work since the making began says how much less, once it has gone on
  // long enough to tell.
  double slower = 1;
  if (lastWallNs_ >= 0) {
    const qint64 wall = QDeadlineTimer::current().deadlineNSecs(), cpu = threadCpuNs();
    // A gap of a quarter second or more between calls is not counted as work, so idle time between
    // calls does not read as a slow processor.
    if (wall - lastWallNs_ < 250'000'000) {
      busyWallNs_ += double(wall - lastWallNs_);
      busyCpuNs_ += double(cpu - lastCpuNs_);
    }
    lastWallNs_ = wall;
    lastCpuNs_ = cpu;
    // The ratio is trusted only after 200 ms of counted work. Then 300 ms of wall time for 100 ms
    // of CPU gives 3 and triples the estimate; the factor always stays between 1 and 8.
    if (busyWallNs_ > 200e6 && busyCpuNs_ > 0) slower = std::clamp(busyWallNs_ / busyCpuNs_, 1.0, 8.0);
  }
  // For example, 5000 objects and 2 000 000 characters at rest give 800 + 1000 + 40 = 1840 ms, or
  // 3680 ms with a factor of 2.
  return qint64(slower * (800.0 + objects / 5.0 + double(textChars) * 20e-6));
}

qint64 ImportDownloader::TimeLeftMs(int objects, qint64 textChars) {
  // No deadline gives kNoTimeLimit. Otherwise the result is the time left minus the estimated time
  // to show the page, which is negative when the import has no time left to show it.
  if (end_.isForever()) return kNoTimeLimit;
  return end_.remainingTime() - ShowingMs(objects, textChars);
}

void ImportDownloader::LeftOut(const QString& what) {
  leftOut_.add(what);
}

void ImportDownloader::Renamed(const QString& name, const QString& kept) {
  // Both names go through ShownFileName, giving a line such as 'a.png as a-1.png'.
  renamed_.add(ShownFileName(name) + QStringLiteral(" as ") + ShownFileName(kept));
}

void ImportDownloader::BrowserLeftOut(const QString& what) {
  // Added to both lists: the general one for the message, and browserLeftOut_, the one Named
  // searches.
  LeftOut(what);
  browserLeftOut_.add(what);
}

bool ImportDownloader::Named(const QString& file) {
  if (file.isEmpty()) return false;
  // A match is a line starting with the name's first 300 characters and ' ('. 'pic.svg (…)'
  // matches, but 'pic.svg (' followed by ImportXmlRefusal's text does not, and an empty name never
  // matches.
  const QString named = file.left(300) + QStringLiteral(" (");
  // Only the browser's own lines tell of a picture it could not draw; a file
  // it refused as a document (an <iframe> of a drawing) may still be shown
  // as a picture.
  const QString asDocument = named + ImportXmlRefusal();
  for (const QString& line : browserLeftOut_.lines)
    if (line.startsWith(named) && !line.startsWith(asDocument)) return true;
  return false;
}

QString ImportDownloader::FlashPreview(const QString& movie, int width, int height) {
  // An empty result means no preview, whether the save failed or a step threw.
  try {
    const QString picture = GenerateName(IncludeTrailingSlash(TempFolder), QStringLiteral("swf"),
                                         QStringLiteral(".gif"));
    return SaveFlashPreview(movie, picture, width, height) ? picture : QString();
  } catch (const std::exception&) {
    return QString();
  }
}

// With a local file area, its byte count is the one that is shared with what the browser reads;
// without one, total_ is this downloader's own.
qint64 ImportDownloader::spent() const { return files_ ? files_->Spent() : total_; }

bool ImportDownloader::spend(qint64 bytes) {
  // Checked before counting: with an area, its Spend decides; without one, total_ plus the bytes
  // may not pass MaxTotalBytes. At MaxTotalBytes - 10, a chunk of 20 is refused and nothing is
  // counted. total_ grows in both cases.
  if (files_ ? !files_->Spend(bytes) : total_ + bytes > MaxTotalBytes) return false;
  total_ += bytes;
  return true;
}

QString ImportDownloader::usedUp() const {
  return files_ ? ImportFileArea::UsedUp() : QStringLiteral("the import's 256 MB were used up");
}

bool ImportDownloader::Download(const QString& address, const QString& file) {
  QByteArray out;
  // A failed fetch has already named the file, except when the import was cancelled or the address
  // was not a web one.
  if (!fetch(address, out, {}, nullptr)) return false;
  QString writeError;
  // A failed write is named here with the writer's reason, after the bytes have already been
  // counted as spent.
  if (WriteFileAtomic(file, out, &writeError)) return true;
  LeftOut(QUrl(address, QUrl::StrictMode).toDisplayString() + QStringLiteral(" (could not be written: ") + writeError +
          QLatin1Char(')'));
  return false;
}

QByteArray ImportDownloader::Read(const QString& address, const std::function<bool(qint64)>& stopAt, bool* stopped,
                                  bool* overSize, bool* silent) {
  // stopped and overSize start false, and a failed fetch empties out, so a partial body from a
  // failed fetch is never returned.
  QByteArray out;
  if (stopped) *stopped = false;
  if (overSize) *overSize = false;
  if (!fetch(address, out, stopAt, stopped, overSize, silent)) out.clear();
  return out;
}

bool ImportDownloader::fetch(const QString& address, QByteArray& out, const std::function<bool(qint64)>& stopAt,
                             bool* stopped, bool* overSize, bool* silent) {
  // overSize also works as the caller's request to keep the first MaxFileBytes of a larger file
  // rather than fail it.
  if (overSize) *overSize = false;
  if (silent) *silent = false;
  const QUrl url(address, QUrl::StrictMode);
  // Only http and https are fetched; a malformed address or any other scheme fails without being
  // named.
  if (!url.isValid() || !webScheme(url.scheme().toLower())) return false;
  // A cancelled import fails quietly: nothing is named.
  if (cancelled_ && cancelled_()) return false;
  const QString shown = url.toDisplayString();
  // Once the budget is spent, each further file is named as left out without any request being
  // made.
  if (spent() >= (files_ ? ImportFileArea::MaxServedBytes() : MaxTotalBytes)) {
    LeftOut(shown + QStringLiteral(" (") + usedUp() + QLatin1Char(')'));
    return false;
  }
  // The whole import's time is shared by its files; each gets its own limit too.
  const qint64 totalLeft = TotalTimeLimit() - clock_.elapsed();
  if (totalLeft <= 0) {
    LeftOut(shown + QStringLiteral(" (not loaded: the import's %1 for files were up)").arg(seconds(TotalTimeLimit())));
    return false;
  }
  if (const QString late = OutOfTime(); !late.isEmpty()) {
    LeftOut(shown + QStringLiteral(" (not loaded: ") + late + QLatin1Char(')'));
    return false;
  }
  // The file's limit is the smaller of FileTimeLimit and the time left for files, then the
  // import's deadline if that is sooner. byImport records which limit applied, so a time-out names
  // the right one.
  const QDeadlineTimer ownEnd(std::min<qint64>(FileTimeLimit(), totalLeft));
  const QDeadlineTimer fileEnd = earlier(ownEnd, end_);
  const bool byImport = fileEnd.deadline() < ownEnd.deadline();
  const qint64 limit = std::max<qint64>(0, fileEnd.remainingTime());
  // Gathered here (a file has at most 32 MB); Download writes it beside the
  // target and renames it only when whole.
  bool cutShort = false;
  if (status_) status_(shown);
  QNetworkRequest request(url);
  // Five redirects at most; past that the reply ends with an error, and the file is named with
  // that error's text.
  request.setMaximumRedirectsAllowed(5);
  QNetworkReply* reply = manager_->get(request);
  bool failed = false;
  QString why;
  QEventLoop loop;
  // Takes what came; false once the file can take no more.
  const auto keepFirst = [&](const QByteArray& chunk) {
    // room is what is left of MaxFileBytes. With MaxFileBytes - 100 bytes held and a 4096-byte
    // chunk, 100 bytes are spent and kept. Only that part counts against the budget, and a refused
    // spend keeps nothing.
    const qint64 room = MaxFileBytes - out.size();
    if (!spend(std::min<qint64>(room, chunk.size()))) return false;
    out += chunk.left(room);
    // The first MaxFileBytes are all that is read of a larger answer.
    cutShort = *overSize = true;
    return true;
  };
  // Whether the server sent anything at all.
  bool heard = false, timedOut = false;
  // Chunks are taken as they arrive, so size and budget are checked per chunk rather than once at
  // the end.
  QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
    heard = true;
    const QByteArray chunk = reply->readAll();
    // A caller that passes overSize takes the first part of an oversized file: what fits is kept,
    // the transfer stops, and overSize reports it. Failing the budget at that point fails the
    // file.
    if (overSize && out.size() + chunk.size() > MaxFileBytes) {
      if (!keepFirst(chunk)) {
        failed = true;
        why = usedUp();
      }
      reply->abort();
      return;
    }
    // Otherwise an oversized file or an exhausted budget fails it: the size message when size is
    // the cause, the budget's message when the spend was refused.
    if (out.size() + chunk.size() > MaxFileBytes || !spend(chunk.size())) {
      failed = true;
      why = out.size() + chunk.size() > MaxFileBytes ? QStringLiteral("larger than 32 MB") : usedUp();
      reply->abort();
      return;
    }
    out += chunk;
  });
  // A status code in the headers means the server answered, even with no body. A Content-Length
  // over MaxFileBytes fails the file before any body arrives, unless the caller takes the first
  // part.
  QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) heard = true;
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (announced > MaxFileBytes && !overSize) {
      failed = true;
      why = QStringLiteral("larger than 32 MB");
      reply->abort();
    }
  });
  // The aborts above end in finished too, so every path leaves the loop here.
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // Noted with the file's address, cut to 300 characters, and the file's own end.
  HtmlPageReader::NoteWait(shown.left(300), fileEnd);
  QTimer tick;
  // Every 50 ms, in this order: a cancel fails the file, stopAt may cut it short and keep what has
  // come, and the file's time fails it. A cancel therefore wins over a cut.
  QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
    if (cancelled_ && cancelled_()) {
      failed = true;
      reply->abort();
    } else if (stopAt && !out.isEmpty() && stopAt(out.size())) {
      // What came is kept: the rest of the import needs the time.
      cutShort = true;
      reply->abort();
    } else if (fileEnd.hasExpired()) {
      // However steadily it comes in, a file has its time.
      failed = timedOut = true;
      why = byImport ? QStringLiteral("not loaded: ") + OutOfTime()
                     : QStringLiteral("not loaded within %1").arg(seconds(int(limit)));
      reply->abort();
    }
  });
  tick.start(50);
  if (!reply->isFinished()) loop.exec();
  tick.stop();
  // Bytes that arrived with the finished signal, after the last readyRead, get the same size and
  // budget checks.
  if (!failed && !cutShort && reply->bytesAvailable() > 0) {
    const QByteArray rest = reply->readAll();
    if (overSize && out.size() + rest.size() > MaxFileBytes) {
      if (!keepFirst(rest)) {
        failed = true;
        why = usedUp();
      }
    } else if (out.size() + rest.size() > MaxFileBytes || !spend(rest.size())) {
      failed = true;
      why = out.size() + rest.size() > MaxFileBytes ? QStringLiteral("larger than 32 MB") : usedUp();
    } else {
      out += rest;
    }
  }
  const int httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // A status code read only at the end still counts as heard.
  if (httpStatus != 0) heard = true;
  // Given up on for its time with nothing heard (a refused connection or an
  // unknown name is no silence).
  if (silent)
    *silent = !heard && !(cancelled_ && cancelled_()) &&
              (timedOut || reply->error() == QNetworkReply::TimeoutError ||
               reply->error() == QNetworkReply::OperationCanceledError);
  // whole means the transfer ended without error, or with the cancel error of an abort made here
  // after a stopAt cut or after keeping the first part of an oversized file.
  const bool whole = reply->error() == QNetworkReply::NoError ||
                     (cutShort && reply->error() == QNetworkReply::OperationCanceledError);
  // ok also needs a 2xx status and a final address, after redirects, that is still http or https.
  // A 404 page's body is refused even though it arrived whole.
  bool ok = !failed && whole && httpStatus >= 200 && httpStatus < 300 && webScheme(reply->url().scheme().toLower());
  // stopped tells of a stopAt cut only; a cut for size is reported through overSize instead.
  if (ok && cutShort && stopped && !(overSize && *overSize)) *stopped = true;
  // A failed file reports no overSize, so the caller never takes a failure for a usable first
  // part.
  if (!ok && overSize) *overSize = false;
  // A reason is looked for only when none was set and the import is not cancelled. A cancelled or
  // timed-out reply is then told as stalled for StallTimeoutMs, the manager's transfer limit.
  if (!ok && why.isEmpty() && !(cancelled_ && cancelled_())) {
    if (reply->error() == QNetworkReply::OperationCanceledError ||
        reply->error() == QNetworkReply::TimeoutError)
      why = QStringLiteral("stalled for %1").arg(seconds(StallTimeoutMs));
    else if (reply->error() != QNetworkReply::NoError)
      why = reply->errorString();
    else if (httpStatus != 0 && (httpStatus < 200 || httpStatus >= 300))
      why = QStringLiteral("the server answered %1").arg(httpStatus);
    else
      why = QStringLiteral("could not be written");
  }
  if (!ok && !why.isEmpty()) LeftOut(shown + QStringLiteral(" (") + why + QLatin1Char(')'));
  reply->deleteLater();
  return ok;
}

}  // namespace tavolin
