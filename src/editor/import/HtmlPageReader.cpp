#include "editor/import/HtmlPageReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <QWidget>

#include <atomic>
#include <exception>
#include <memory>

#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/FileUtil.h"
#include "publish/gwFlash.h"

namespace tavolin {

namespace {

int g_loadTimeoutMs = 40000;

// Walks the loaded page in the program's own script world and returns its
// elements as JSON: box, attributes, computed background, form state, and
// for the outermost text-only elements their HTML and text. Text that sits
// loose in an element beside pictures, forms or blocks comes as runs ("#text"
// entries in their place among the element's children): the text nodes and
// inline text-only elements between its other children, with the box the
// browser draws them in. An inline SVG drawing comes as its markup, its
// computed styles written into it. Elements and markup are capped so that no
// page can make the answer unbounded; what the caps cut is counted.
const char kWalkerScript[] = R"JS(
(function (never) {
  const MAX_ELEMENTS = 250000, MAX_HTML = 32 * 1024 * 1024, MAX_ATTR = 65536, MAX_OPTIONS = 2000;
  const MAX_SVG = 2 * 1024 * 1024, MAX_SVG_PARTS = 5000;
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
  const d = document, body = d.body;
  const out = { url: d.URL, title: null, metas: [], els: [], cut: { els: 0, html: 0 } };
  const title = d.getElementsByTagName('title')[0];
  if (title) out.title = title.text;
  for (const m of d.getElementsByTagName('meta')) {
    if (out.metas.length >= 1000) break;
    out.metas.push([m.getAttribute('name') || '', m.getAttribute('http-equiv') || '',
                    m.getAttribute('content') || '']);
  }
  if (!body) return JSON.stringify(out);
  // Every part is laid out, also what the page leaves undrawn until it is
  // scrolled to: the import takes all of it.
  const unskip = d.createElement('style');
  unskip.textContent = '* { content-visibility: visible !important; }';
  (d.head || d.documentElement).appendChild(unskip);
  const scroller = d.scrollingElement || d.documentElement;
  const sx = scroller.scrollLeft, sy = scroller.scrollTop;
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
  // Text-only elements (every child text-only too), and the last element of
  // each element's subtree; the elements that hold what the cap cut are
  // neither whole nor text-only.
  const textOnly = new Array(list.length), last = new Array(list.length);
  for (let i = 0; i < list.length; ++i) {
    textOnly[i] = !noText.has(list[i].localName.toLowerCase());
    last[i] = i;
  }
  for (let a = firstCut ? firstCut.parentElement : null; a; a = a.parentElement) {
    const j = index.get(a);
    if (j === undefined) break;
    textOnly[j] = false;
    last[j] = list.length;
  }
  for (let i = list.length - 1; i > 0; --i) {
    const p = up[i];
    if (!textOnly[i]) textOnly[p] = false;
    if (last[i] > last[p]) last[p] = last[i];
  }
  const word = (v, low, high) => v === '0%' ? low : v === '50%' ? 'center' : v === '100%' ? high : low;
  let budget = MAX_HTML;
  const span = (a, b) => Math.round(a + b) - Math.round(a);
  // Never drawn, wherever they stand.
  const hidden = new Set(['script', 'style', 'template', 'link', 'meta']);
  const esc = t => t.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  const blank = t => !/\S/.test(t);

  // ---- loose text ----
  const outIndex = new Map();
  const hosts = [];
  const flush = h => {
    const run = h.run;
    h.run = [];
    const shows = x => x.nodeType === 3 ? !blank(x.data) : x.localName !== 'br' && !blank(x.textContent);
    let a = 0, b = run.length - 1;
    while (a <= b && !shows(run[a])) ++a;
    while (b >= a && !shows(run[b])) --b;
    if (a > b) return;
    const range = d.createRange();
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
    let html = '', txt = '';
    for (let k = a; k <= b; ++k) {
      const x = run[k];
      if (x.nodeType === 3) { html += esc(x.data); txt += x.data; }
      else { html += x.outerHTML; txt += x.textContent; }
    }
    const host = h.e, tag = host.localName.toLowerCase();
    let open = '', close = '';
    if (keepTag.has(tag)) {
      const copy = host.cloneNode(false).outerHTML;
      const at = copy.lastIndexOf('</');
      if (at > 0) { open = copy.slice(0, at); close = copy.slice(at); }
    }
    if (!open) { open = '<div>'; close = '</div>'; }
    if (tag !== 'pre' && preformatted[h.i]) {
      open = '<pre>' + open;
      close += '</pre>';
    }
    html = open + html + close;
    if (html.length > budget) { out.cut.html += txt.length; return; }
    budget -= html.length;
    out.els.push({ t: '#text', p: outIndex.get(host), x: r.left + sx, y: r.top + sy, w: r.width, h: r.height,
                   a: {}, html: html, txt: txt });
  };
  // Takes the host's child nodes up to the given one (to the end for null).
  const advance = (h, upTo) => {
    const nodes = h.e.childNodes;
    while (h.k < nodes.length && nodes[h.k] !== upTo) {
      const x = nodes[h.k++];
      if (x.nodeType === 3) h.run.push(x);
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
    copy.setAttribute('width', String(w));
    copy.setAttribute('height', String(h));
    if (!copy.hasAttribute('viewBox')) copy.setAttribute('viewBox', '0 0 ' + w + ' ' + h);
    const text = new XMLSerializer().serializeToString(copy);
    return text.length <= MAX_SVG ? text : null;
  };

  // Styles are all read before any box: reading a style between boxes would
  // have the browser lay the page out again for the next box.
  const display = new Array(list.length), background = new Array(list.length);
  const preformatted = new Array(list.length);
  for (let i = 0; i < list.length; ++i) {
    const e = list[i], tag = e.localName.toLowerCase();
    if (last[i] > i) preformatted[i] = getComputedStyle(e).whiteSpace.startsWith('pre');
    if (i === 0) continue;
    if (textOnly[i] && !textOnly[up[i]]) display[i] = getComputedStyle(e).display;
    if (tag === 'div' || tag === 'td' || tag === 'table') {
      const cs = getComputedStyle(e);
      if (cs.backgroundImage && cs.backgroundImage !== 'none')
        background[i] = [cs.backgroundImage, cs.backgroundRepeat,
                         word(cs.backgroundPositionY, 'top', 'bottom') + ' ' +
                         word(cs.backgroundPositionX, 'left', 'right')];
    }
  }
  const drawings = [];
  const taken = new Array(list.length).fill(false);
  const skipped = new Array(list.length).fill(false);
  for (let i = 0; i < list.length; ++i) {
    const e = list[i], tag = e.localName.toLowerCase();
    const pi = up[i];
    if (pi >= 0 && skipped[pi]) { skipped[i] = true; continue; }
    while (hosts.length && last[hosts[hosts.length - 1].i] < i) {
      const h = hosts.pop();
      advance(h, null);
      flush(h);
    }
    const host = hosts.length ? hosts[hosts.length - 1] : null;
    if (host && host.i === pi) {
      advance(host, e);
      ++host.k;
      // Only a text-only element can join the run; of the others only those
      // never drawn let it go on.
      const shown = !textOnly[i] ? (hidden.has(tag) ? 'none' : 'block')
                  : display[i] !== undefined ? display[i] : getComputedStyle(e).display;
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
    const parent = i === 0 ? -1 : outIndex.get(e.parentElement);
    const inTaken = i > 0 && taken[pi];
    taken[i] = inTaken;
    // Inside a text already taken only box backgrounds are looked for.
    if (inTaken && background[i] === undefined) {
      outIndex.set(e, out.els.length);
      out.els.push({ t: tag, p: parent === undefined ? 0 : parent });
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
    if (textOnly[i] && !inTaken && (shows || e.children.length === 0)) {
      const html = e.outerHTML;
      if (html.length <= budget) {
        budget -= html.length;
        o.html = html;
        o.txt = e.textContent;
        taken[i] = true;
        if (!shows) {
          const range = d.createRange();
          range.selectNodeContents(e);
          const t = range.getBoundingClientRect();
          o.tb = [t.left + sx, t.top + sy, t.width, t.height];
        }
      } else {
        out.cut.html += e.textContent.length;
      }
    }
    if (background[i] !== undefined) [o.bg, o.rep, o.pos] = background[i];
    if (tag === 'img' && (e.currentSrc || e.src)) o.a.src = e.currentSrc || e.src;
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
  // Drawings last: their styles are read once every box is.
  for (const [o, e, w, h] of drawings) {
    const markup = drawing(e, w, h);
    if (markup !== null && markup.length <= budget) {
      budget -= markup.length;
      o.svg = markup;
    }
  }
  return JSON.stringify(out);
})
)JS";

bool webScheme(const QString& scheme) {
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

}  // namespace

// Lets the page read only what it may: web addresses, inline data, and for
// a local page the files of its own folder.
class ParserRequestFilter : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void setLocalFolder(const QString& folder) {
    QMutexLocker lock(&mutex_);
    folder_ = folder;
  }
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    const QUrl url = info.requestUrl();
    const QString scheme = url.scheme().toLower();
    bool allowed = webScheme(scheme) || scheme == QLatin1String("data") ||
                   scheme == QLatin1String("blob") || scheme == QLatin1String("about");
    if (scheme == QLatin1String("file")) {
      QMutexLocker lock(&mutex_);
      const QString path = QDir::cleanPath(url.toLocalFile());
      allowed = !folder_.isEmpty() && !path.isEmpty() && IsPathInside(folder_, path);
    }
    if (!allowed) {
      info.block(true);
      ++refused_;
    }
  }
  int refused() const { return refused_; }

 private:
  QMutex mutex_;
  QString folder_;
  std::atomic<int> refused_{0};
};

// Never opens another window.
class ParserPage : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
};

void HtmlPageReader::SetLoadTimeout(int milliseconds) { g_loadTimeoutMs = std::max(100, milliseconds); }
int HtmlPageReader::LoadTimeout() { return g_loadTimeoutMs; }

HtmlPageReader::HtmlPageReader(QObject* parent) : QObject(parent) {
  // A profile of its own, kept in memory: nothing of the imported page stays.
  profile_ = new QWebEngineProfile(this);
  profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  filter_ = new ParserRequestFilter(this);
  profile_->setUrlRequestInterceptor(filter_);
  // Laid out as a browser window of 1024 x 768 would be, inside a window
  // that is never shown: a window of its own would appear on the desktop
  // once the browser draws into it, and would keep the program running
  // after its last real window closed.
  holder_ = new QWidget();
  holder_->setAttribute(Qt::WA_DontShowOnScreen);
  holder_->setAttribute(Qt::WA_QuitOnClose, false);
  holder_->resize(1024, 768);
  view_ = new QWebEngineView(holder_);
  view_->resize(1024, 768);
  newPage();
}

HtmlPageReader::~HtmlPageReader() {
  // The view goes before the page and the page before its profile.
  delete holder_;
  delete page_;
}

void HtmlPageReader::newPage() {
  // Each load gets a fresh page, so that nothing an earlier one still does
  // (a stop, a blank page) can answer for it.
  ParserPage* old = page_;
  page_ = new ParserPage(profile_, this);
  QWebEngineSettings* s = page_->settings();
  s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
  s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  s->setAttribute(QWebEngineSettings::AutoLoadImages, true);
  s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
  s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
  s->setAttribute(QWebEngineSettings::ShowScrollBars, false);
  s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
  s->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
  view_->setPage(page_);
  delete old;
}

int HtmlPageReader::refusedRequests() const { return filter_->refused(); }
QString HtmlPageReader::url() const { return page_->url().toString(); }

void HtmlPageReader::clear() {
  filter_->setLocalFolder(QString());
  page_->setUrl(QUrl(QStringLiteral("about:blank")));
}

HtmlPageReader::LoadResult HtmlPageReader::load(const QString& address,
                                                const std::function<bool()>& cancelled,
                                                const std::function<void(const QString&)>& status) {
  QUrl url;
  if (!address.contains(QLatin1String("://")) && QFileInfo(address).isAbsolute())
    url = QUrl::fromLocalFile(address);
  else
    url = QUrl(address, QUrl::TolerantMode);
  if (url.isLocalFile())
    filter_->setLocalFolder(QFileInfo(url.toLocalFile()).absolutePath());
  else
    filter_->setLocalFolder(QString());
  if (!url.isValid() || !(url.isLocalFile() || webScheme(url.scheme().toLower()))) return LoadResult::Failed;
  newPage();

  bool finished = false, ok = false;
  QEventLoop loop;
  // Only our own load counts: the blank page an earlier import or a cancel
  // asked for may still report its end.
  const auto done = connect(page_, &QWebEnginePage::loadingChanged, this, [&](const QWebEngineLoadingInfo& info) {
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) return;
    if (info.url().scheme() == QLatin1String("about")) return;
    finished = true;
    ok = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus;
    loop.quit();
  });
  bool broken = false;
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
  QTimer tick;
  tick.setInterval(50);
  connect(&tick, &QTimer::timeout, &loop, [&] {
    if (cancelled && cancelled()) {
      wasCancelled = true;
      loop.quit();
      return;
    }
    // A page that never finishes is stopped and imported as far as it got;
    // a browser that does not even stop is given up on.
    if (!stopped && clock.elapsed() > g_loadTimeoutMs) {
      stopped = true;
      page_->triggerAction(QWebEnginePage::Stop);
    }
    if (stopped && clock.elapsed() > qint64(g_loadTimeoutMs) + g_loadTimeoutMs / 4) loop.quit();
  });
  tick.start();
  page_->load(url);
  if (!finished && !wasCancelled && !broken) loop.exec();
  // The end of the page's process may be told just after the failed load.
  if (finished && !ok && !broken && !wasCancelled) {
    QTimer settle;
    settle.setSingleShot(true);
    connect(&settle, &QTimer::timeout, &loop, &QEventLoop::quit);
    settle.start(200);
    loop.exec();
  }
  tick.stop();
  disconnect(done);
  disconnect(ended);
  disconnect(progress);
  // Cancel sends the browser to a blank page, whose loading ends the wait too.
  if (wasCancelled || (cancelled && cancelled())) {
    page_->triggerAction(QWebEnginePage::Stop);
    return LoadResult::Cancelled;
  }
  if (broken) {
    newPage();
    return LoadResult::Broken;
  }
  if (stopped) return LoadResult::Stopped;
  return finished && ok ? LoadResult::Loaded : LoadResult::Failed;
}

QByteArray HtmlPageReader::snapshot(bool* unanswered) {
  if (unanswered) *unanswered = false;
  const QStringList& never = TextNodeTags();
  QStringList quoted;
  for (const QString& tag : never) {
    QString t = tag;
    t.remove(QRegularExpression(QStringLiteral("[^a-z0-9-]")));
    if (!t.isEmpty()) quoted << QLatin1Char('"') + t + QLatin1Char('"');
  }
  const QString script = QString::fromUtf8(kWalkerScript).trimmed() + QStringLiteral("([") +
                         quoted.join(QLatin1Char(',')) + QStringLiteral("])");
  // The answer may come after this call has given up on it (at the latest
  // when the page goes): it owns what it writes to, and the wait's loop is
  // only reached while it runs.
  struct Answer {
    QByteArray json;
    bool done = false;
    QPointer<QEventLoop> loop;
  };
  const auto answer = std::make_shared<Answer>();
  QEventLoop loop;
  answer->loop = &loop;
  page_->runJavaScript(script, QWebEngineScript::ApplicationWorld, [answer](const QVariant& v) {
    answer->json = v.toString().toUtf8();
    answer->done = true;
    if (answer->loop) answer->loop->quit();
  });
  // A page the browser cannot lay out in time is given as long as its load.
  QTimer limit;
  limit.setSingleShot(true);
  connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
  limit.start(g_loadTimeoutMs);
  const auto ended = connect(page_, &QWebEnginePage::renderProcessTerminated, &loop, &QEventLoop::quit);
  if (!answer->done) loop.exec();
  disconnect(ended);
  answer->loop = nullptr;
  if (answer->done) return answer->json;
  if (unanswered) *unanswered = true;
  // The page still busy with the walk is let go: a fresh one answers for
  // whatever comes next.
  filter_->setLocalFolder(QString());
  newPage();
  return QByteArray();
}

// ---- downloads ----------------------------------------------------------------------------

namespace {
QString seconds(int milliseconds) {
  const int s = (milliseconds + 999) / 1000;
  return s == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(s);
}
}  // namespace

int ImportDownloader::FileTimeLimit() { return std::max(100, g_loadTimeoutMs / 2); }
int ImportDownloader::TotalTimeLimit() { return g_loadTimeoutMs; }

ImportDownloader::ImportDownloader(std::function<bool()> cancelled,
                                   std::function<void(const QString&)> status)
    : cancelled_(std::move(cancelled)), status_(std::move(status)) {
  manager_ = new QNetworkAccessManager();
  manager_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
  manager_->setTransferTimeout(StallTimeoutMs);
  clock_.start();
}

ImportDownloader::~ImportDownloader() { delete manager_; }

void ImportDownloader::Pump() { QCoreApplication::processEvents(); }

void ImportDownloader::LeftOut(const QString& what) {
  if (!leftOut_.contains(what)) leftOut_ << what;
}

QString ImportDownloader::FlashPreview(const QString& movie, int width, int height) {
  try {
    const QString picture = GenerateName(IncludeTrailingSlash(TempFolder), QStringLiteral("swf"),
                                         QStringLiteral(".gif"));
    return SaveFlashPreview(movie, picture, width, height) ? picture : QString();
  } catch (const std::exception&) {
    return QString();
  }
}

bool ImportDownloader::Download(const QString& address, const QString& file) {
  const QUrl url(address, QUrl::StrictMode);
  if (!url.isValid() || !webScheme(url.scheme().toLower())) return false;
  if (cancelled_ && cancelled_()) return false;
  const QString shown = url.toDisplayString();
  if (total_ >= MaxTotalBytes) {
    LeftOut(shown + QStringLiteral(" (the import's 256 MB were used up)"));
    return false;
  }
  // The whole import's time is shared by its files; each gets its own limit too.
  const qint64 totalLeft = TotalTimeLimit() - clock_.elapsed();
  if (totalLeft <= 0) {
    LeftOut(shown + QStringLiteral(" (not loaded: the import's %1 for files were up)").arg(seconds(TotalTimeLimit())));
    return false;
  }
  const qint64 limit = std::min<qint64>(FileTimeLimit(), totalLeft);
  // Gathered here (a file has at most 32 MB) and written beside the target
  // and renamed only when whole: a failed download leaves what was there.
  QByteArray out;
  if (status_) status_(shown);
  QNetworkRequest request(url);
  request.setMaximumRedirectsAllowed(5);
  QNetworkReply* reply = manager_->get(request);
  bool failed = false;
  QString why;
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
    const QByteArray chunk = reply->readAll();
    if (out.size() + chunk.size() > MaxFileBytes || total_ + chunk.size() > MaxTotalBytes) {
      failed = true;
      why = out.size() + chunk.size() > MaxFileBytes ? QStringLiteral("larger than 32 MB")
                                                      : QStringLiteral("the import's 256 MB were used up");
      reply->abort();
      return;
    }
    out += chunk;
    total_ += chunk.size();
  });
  QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (announced > MaxFileBytes) {
      failed = true;
      why = QStringLiteral("larger than 32 MB");
      reply->abort();
    }
  });
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QElapsedTimer started;
  started.start();
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
    if (cancelled_ && cancelled_()) {
      failed = true;
      reply->abort();
    } else if (started.elapsed() > limit) {
      // However steadily it comes in, a file has its time.
      failed = true;
      why = QStringLiteral("not loaded within %1").arg(seconds(int(limit)));
      reply->abort();
    }
  });
  tick.start(50);
  if (!reply->isFinished()) loop.exec();
  tick.stop();
  if (!failed && reply->bytesAvailable() > 0) {
    const QByteArray rest = reply->readAll();
    if (out.size() + rest.size() > MaxFileBytes) {
      failed = true;
      why = QStringLiteral("larger than 32 MB");
    } else {
      out += rest;
      total_ += rest.size();
    }
  }
  const int httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  bool ok = !failed && reply->error() == QNetworkReply::NoError && httpStatus >= 200 && httpStatus < 300 &&
            webScheme(reply->url().scheme().toLower());
  QString writeError;
  if (ok && !WriteFileAtomic(file, out, &writeError)) {
    ok = false;
    why = QStringLiteral("could not be written: ") + writeError;
  }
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
