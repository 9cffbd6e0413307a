/*
 * Keeps a web engine view showing the design document: the program's mirror of the page is sent to
 * it as batches of operations, and the page reports its scroll position and client size back. The
 * constructor builds a private profile and a page that turns away navigation, injects the runtime
 * script into the application world, and loads a blank page through reload. When the load
 * finishes, the document requeues its whole state. The document's operationsPending signal
 * schedules a zero-delay flush, which takes the batch, adds the content extent while the grid
 * shows, and runs it as a call to window.__tv.apply in that same world. View reports arrive as
 * console messages that carry a prefix, and are parsed into the document's setViewState.
 */
#include "editor/design/DesignView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>

#include "editor/design/DesignDocument.h"

#include <cmath>

namespace tavolin {

namespace {

// The runtime's report() logs this prefix followed by a JSON array [scrollX, scrollY, clientW,
// clientH]; javaScriptConsoleMessage keeps only messages that start with it.
constexpr char kViewPrefix[] = "tavolin-view:";

// The program's side of the page: applies operation batches and reports the
// scroll position and the client size. It lives in the program's own script
// world, so the page cannot see or call it.
const char kRuntime[] = R"JS(
(function () {
  if (window.__tv) return;
  const els = new Map();
  // Contents of objects far from the view, by key, with the object's box:
  // [html, left, top, width, height]. They go into the page before the
  // object comes near enough to be drawn.
  const later = new Map();
  const sheets = [];
  let grid = null;
  let last = '';
  function body() { return document.body; }
  function report() {
    const d = document.documentElement;
    clientW = d.clientWidth;
    clientH = d.clientHeight;
    scrollX = Math.round(window.scrollX);
    scrollY = Math.round(window.scrollY);
    const s = JSON.stringify([scrollX, scrollY, clientW, clientH]);
    if (s !== last) { last = s; console.log('tavolin-view:' + s); }
  }
  // The grid covers the view and the objects' extent, which the program
  // sends with the batches: sizing it reads nothing from the layout.
  let extentW = 0, extentH = 0, clientW = 0, clientH = 0, scrollX = 0, scrollY = 0;
  // Near: within one view's width and height of the view, further than the
  // browser itself starts drawing objects ahead. The view as last reported:
  // asking now could make the browser lay out the page in the middle of a
  // batch.
  function near(l, t, w, h) {
    return l + w > scrollX - clientW && l < scrollX + 2 * clientW &&
           t + h > scrollY - clientH && t < scrollY + 2 * clientH;
  }
  function fill(key) {
    const c = later.get(key);
    if (!c) return;
    later.delete(key);
    const e = els.get(key);
    if (e) e.innerHTML = c[0];
  }
  function fillNear() {
    for (const [k, c] of later) if (near(c[1], c[2], c[3], c[4])) fill(k);
  }
  function fillAll() { for (const k of Array.from(later.keys())) fill(k); }
  const keepsBox = new Set(['cursor', 'zIndex', 'borderWidth', 'borderStyle', 'borderColor',
                            'backgroundColor']);
  function sizeGrid() {
    if (!grid) return;
    grid.style.width = (Math.max(extentW, clientW) - 1) + 'px';
    grid.style.height = (Math.max(extentH, clientH) - 1) + 'px';
  }
  function setGrid(on, size, color) {
    if (!on) { if (grid) { grid.remove(); grid = null; } return; }
    if (!grid) {
      grid = document.createElement('div');
      grid.className = 'DESIGNGRID';
      grid.style.cssText = 'position:absolute;left:1px;top:1px;z-index:-2147483647;' +
                           'pointer-events:none;margin:0;padding:0;border:0';
      document.documentElement.appendChild(grid);
    }
    // The tile starts one pixel in, so its last column falls on size, 2*size...
    // and no line is drawn along the left or top edge.
    const v = 'linear-gradient(to right, transparent ' + (size - 1) + 'px, ' + color + ' ' +
              (size - 1) + 'px)';
    const h = 'linear-gradient(to bottom, transparent ' + (size - 1) + 'px, ' + color + ' ' +
              (size - 1) + 'px)';
    grid.style.backgroundImage = v + ', ' + h;
    grid.style.backgroundSize = size + 'px ' + size + 'px';
    sizeGrid();
  }
  function clearBody() {
    body().replaceChildren();
    els.clear();
    later.clear();
  }
  function setStyle(e, name, value) {
    if (value === '' || value === null) e.style.removeProperty(
        name.replace(/[A-Z]/g, m => '-' + m.toLowerCase()));
    else e.style[name] = value;
  }
  function pos(e, l, t, w, h) {
    e.style.left = l + 'px'; e.style.top = t + 'px';
    e.style.width = w + 'px'; e.style.height = h + 'px';
  }
  const run = {
    clear() {
      clearBody();
      for (const s of sheets) s.remove();
      sheets.length = 0;
      setGrid(false);
      document.documentElement.style.removeProperty('cursor');
      const b = body();
      for (const a of ['text', 'bgcolor', 'link', 'vlink', 'alink', 'background'])
        b.removeAttribute(a);
    },
    reset() {
      clearBody();
      body().removeAttribute('background');
      body().removeAttribute('bgcolor');
    },
    add(key, where, tag, id, cls, styles, attrs, html, r) {
      later.delete(key);
      const old = els.get(key);
      if (old) old.remove();
      const e = document.createElement(tag);
      if (id) e.id = id;
      if (cls) e.className = cls;
      pos(e, r[0], r[1], r[2], r[3]);
      for (const k in styles) setStyle(e, k, styles[k]);
      for (const k in attrs) e.setAttribute(k, attrs[k]);
      e.innerHTML = html;
      els.set(key, e);
      body().insertAdjacentElement(where, e);
    },
    // Many new elements at the end of the body, parsed as one piece of HTML.
    // Each element's own content comes in a template, so nothing it leaves
    // open reaches the next one. A part that swallowed the rest (an unclosed
    // comment or text area) leaves fewer elements than sent: then every part
    // is parsed on its own. Contents held back (objects far from the view)
    // come in later: [index, html, left, top, width, height].
    adds(keys, html, lengths, extras, held) {
      const b = body();
      for (const k of keys) {
        later.delete(k);
        const o = els.get(k);
        if (o) { o.remove(); els.delete(k); }
      }
      const last = b.lastChild;
      b.insertAdjacentHTML('beforeend', html);
      const made = [];
      for (let n = last ? last.nextSibling : b.firstChild; n; n = n.nextSibling) made.push(n);
      let whole = made.length === keys.length;
      for (let i = 0; whole && i < made.length; ++i) whole = made[i].nodeType === 1;
      if (!whole) {
        for (const n of made) n.remove();
        made.length = 0;
        const t = document.createElement('template');
        let at = 0;
        for (const n of lengths) {
          t.innerHTML = html.substr(at, n);
          at += n;
          const e = t.content.firstElementChild || document.createElement('div');
          b.appendChild(e);
          made.push(e);
        }
      }
      for (let i = 0; i < keys.length; ++i) {
        const e = made[i];
        const t = e.firstChild;
        if (t && t.nodeName === 'TEMPLATE') e.replaceChildren(t.content);
        els.set(keys[i], e);
      }
      for (const [i, kind, name, value] of extras) {
        try {
          if (kind === 's') setStyle(made[i], name, value); else made[i].setAttribute(name, value);
        } catch (err) { console.log('tavolin-error:' + err); }
      }
      if (held) for (const [i, h, l, t, w, hh] of held) later.set(keys[i], [h, l, t, w, hh]);
    },
    pos(key, l, t, w, h) {
      const e = els.get(key);
      if (!e) return;
      pos(e, l, t, w, h);
      const c = later.get(key);
      if (c) { c[1] = l; c[2] = t; c[3] = w; c[4] = h; }
    },
    // An object being changed gets its content first, unless the change
    // leaves its box where it is (selecting many far objects stays cheap).
    style(key, name, value) {
      const e = els.get(key);
      if (!e) return;
      if (!keepsBox.has(name)) fill(key);
      setStyle(e, name, value);
    },
    attr(key, name, value) {
      const e = els.get(key);
      if (!e) return;
      fill(key);
      if (value === null) e.removeAttribute(name); else e.setAttribute(name, value);
    },
    html(key, html) { later.delete(key); const e = els.get(key); if (e) e.innerHTML = html; },
    id(key, id) {
      const e = els.get(key);
      if (e) { fill(key); if (id) e.id = id; else e.removeAttribute('id'); }
    },
    scroll(key, top) { const e = els.get(key); if (e) { fill(key); e.scrollIntoView(top); } },
    remove(key) { later.delete(key); const e = els.get(key); if (e) { e.remove(); els.delete(key); } },
    // Every content into the page (before printing).
    fillAll() { fillAll(); },
    body(attrs, style) {
      const b = body();
      for (const k in attrs) {
        if (attrs[k]) b.setAttribute(k, attrs[k]); else b.removeAttribute(k);
      }
      for (const k in style) setStyle(b, k, style[k]);
      b.style.margin = '0';
      b.style.borderWidth = '1px';
    },
    sheet(index, text) {
      while (sheets.length <= index) {
        const s = document.createElement('style');
        document.head.appendChild(s);
        sheets.push(s);
      }
      sheets[index].textContent = text;
    },
    grid(on, size, color) { setGrid(on, size, color); },
    extent(w, h) { extentW = w; extentH = h; sizeGrid(); },
    // The body is as high as nothing (its children are all positioned): the
    // root element covers the whole view.
    cursor(v) { setStyle(document.documentElement, 'cursor', v); }
  };
  // A batch reads nothing from the layout, so it forces none.
  window.__tv = {
    apply(ops) {
      for (const op of ops) {
        try { run[op[0]].apply(null, op.slice(1)); } catch (e) { console.log('tavolin-error:' + e); }
      }
      // A change may have brought objects near the view.
      if (later.size) fillNear();
      return ops.length;
    },
    key(e) { for (const [k, v] of els) if (v === e) return k; return ''; }
  };
  // The view's size and scroll position are read when they change: on scroll,
  // on resize, and when the root's box changes (scroll bars come and go).
  // Scrolling runs before the browser draws the new position: contents
  // that came near are there in time.
  window.addEventListener('scroll', () => { report(); fillNear(); }, {passive: true});
  window.addEventListener('resize', () => { sizeGrid(); report(); fillNear(); });
  window.addEventListener('beforeprint', fillAll);
  if (window.ResizeObserver)
    new ResizeObserver(() => { sizeGrid(); report(); fillNear(); }).observe(document.documentElement);
  report();
})();
)JS";

// Lets only local files and inline data load.
class LocalOnlyInterceptor : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    // Any scheme other than file, data, about and blob is blocked, so an http or https picture
    // named in a page's HTML never loads.
    const QString scheme = info.requestUrl().scheme();
    if (scheme != QLatin1String("file") && scheme != QLatin1String("data") &&
        scheme != QLatin1String("about") && scheme != QLatin1String("blob"))
      info.block(true);
  }
};

// A value as a script literal, written straight into the script: a page's
// batch is mostly long HTML, which needs no detour through UTF-8 text.
void appendScriptLiteral(const QJsonValue& v, QString* out) {
  // Builds the literal by hand instead of serialising to JSON text first. Each case appends to
  // *out, and arrays and objects recurse into their members.
  switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
      *out += QLatin1String("null");
      break;
    case QJsonValue::Bool:
      *out += v.toBool() ? QLatin1String("true") : QLatin1String("false");
      break;
    case QJsonValue::Double: {
      const double d = v.toDouble();
      // NaN and the infinities have no JSON form and become null. Whole numbers below 2^53 are
      // written without a fraction, so 20.0 becomes "20"; other values get 17 significant digits
      // so they read back as the same double.
      if (!std::isfinite(d))
        *out += QLatin1String("null");
      else if (d == std::floor(d) && std::abs(d) < 9007199254740992.0)
        *out += QString::number(qint64(d));
      else
        *out += QString::number(d, 'g', 17);
      break;
    }
    case QJsonValue::String: {
      const QString s = v.toString();
      *out += QLatin1Char('"');
      for (const QChar c : s) {
        const ushort u = c.unicode();
        if (u == '"' || u == '\\') {
          *out += QLatin1Char('\\');
          *out += c;
        } else if (u < 0x20 || u == 0x2028 || u == 0x2029) {
          *out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        } else {
          *out += c;
        }
      }
      *out += QLatin1Char('"');
      break;
    }
    case QJsonValue::Array: {
      *out += QLatin1Char('[');
      bool first = true;
      for (const QJsonValue& x : v.toArray()) {
        if (!first) *out += QLatin1Char(',');
        first = false;
        appendScriptLiteral(x, out);
      }
      *out += QLatin1Char(']');
      break;
    }
    case QJsonValue::Object: {
      *out += QLatin1Char('{');
      const QJsonObject o = v.toObject();
      bool first = true;
      for (auto it = o.begin(); it != o.end(); ++it) {
        if (!first) *out += QLatin1Char(',');
        first = false;
        // Keys go through the string case, so an object key is always quoted and escaped like any
        // other string.
        appendScriptLiteral(QJsonValue(it.key()), out);
        *out += QLatin1Char(':');
        appendScriptLiteral(it.value(), out);
      }
      *out += QLatin1Char('}');
      break;
    }
  }
}

}  // namespace

// The page of the design view. It allows only the one main-frame load that reload asks for, counts
// every navigation and window it refuses, and turns the runtime's view reports into calls on the
// document.
class DesignPage : public QWebEnginePage {
 public:
  DesignPage(QWebEngineProfile* profile, DesignDocument* doc, QObject* parent)
      : QWebEnginePage(profile, parent), doc_(doc) {}

  // A one-shot permission: reload sets it, and the first main-frame request uses it up.
  bool allowNavigation = false;
  // Counts refused navigations and refused new windows; refusedNavigations reads it.
  int refused = 0;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    Q_UNUSED(url);
    Q_UNUSED(type);
    // Clearing the flag here means a link followed or a script-driven location change after the
    // load is refused.
    if (isMainFrame && allowNavigation) {
      allowNavigation = false;
      return true;
    }
    ++refused;
    return false;
  }
  // Returning null keeps any new window from opening; each attempt is counted like a navigation.
  QWebEnginePage* createWindow(WebWindowType) override {
    ++refused;
    return nullptr;
  }
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                const QString&) override {
    if (!message.startsWith(QLatin1String(kViewPrefix))) return;
    // sizeof counts the terminating NUL, so the 13 characters of "tavolin-view:" are skipped with
    // sizeof minus 1. Text that is not a JSON array gives an empty array here.
    const QJsonArray a =
        QJsonDocument::fromJson(message.mid(int(sizeof(kViewPrefix)) - 1).toUtf8()).array();
    // An array of any other length, including the empty one from bad text, is ignored.
    if (a.size() == 4)
      doc_->setViewState(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt());
  }

 private:
  DesignDocument* doc_;
};

DesignView::DesignView(QWidget* parent) : QWebEngineView(parent) {
  doc_ = new DesignDocument(this);
  // A private in-memory profile: no cookies or cache on disk, and its own
  // request filter.
  profile_ = new QWebEngineProfile(this);
  // The interceptor is parented to the profile, so it lives exactly as long as the profile that
  // uses it.
  profile_->setUrlRequestInterceptor(new LocalOnlyInterceptor(profile_));
  page_ = new DesignPage(profile_, doc_, this);
  QWebEngineSettings* s = page_->settings();
  // This turns off the page's own scripts. The runtime still runs, because it is injected into and
  // called in the application world.
  s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  s->setAttribute(QWebEngineSettings::AutoLoadImages, true);
  s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);

  QWebEngineScript runtime;
  runtime.setName(QStringLiteral("tavolin-runtime"));
  runtime.setSourceCode(QString::fromUtf8(kRuntime));
  runtime.setWorldId(QWebEngineScript::ApplicationWorld);
  // The runtime is injected when the document is ready. Its window.__tv guard makes the copy that
  // flush may send along with the first batch do nothing if this one ran first.
  runtime.setInjectionPoint(QWebEngineScript::DocumentReady);
  runtime.setRunsOnSubFrames(false);
  page_->scripts().insert(runtime);
  setPage(page_);
  setContextMenuPolicy(Qt::NoContextMenu);

  loadTimer_ = new QTimer(this);
  loadTimer_->setSingleShot(true);
  // A load that finishes in time has already set ready_, so a late timeout emits nothing.
  connect(loadTimer_, &QTimer::timeout, this, [this] {
    if (!ready_) emit loadTimedOut();
  });
  connect(page_, &QWebEnginePage::loadFinished, this, &DesignView::onLoadFinished);
  // The document emits this only for the first operation of each batch, and scheduleFlush merges
  // repeats, so a batch costs one flush.
  connect(doc_, &DesignDocument::operationsPending, this, &DesignView::scheduleFlush);
  reload();
}

DesignView::~DesignView() {
  // The page must go before its profile.
  setPage(nullptr);
  // Deleting the page now, ahead of the QObject child cleanup that would also free profile_, keeps
  // the required order. Deleting a child removes it from its parent, so it is not freed twice.
  delete page_;
  page_ = nullptr;
}

int DesignView::refusedNavigations() const { return page_->refused; }

bool DesignView::hasPendingWork() const {
  // This is true while the page is loading, while any batch waits for its callback, or while
  // operations are queued but not yet taken.
  return !ready_ || inFlight_ > 0 || doc_->hasPendingOperations();
}

void DesignView::reload() {
  ready_ = false;
  // Each new document needs the runtime sent again with its first batch. The invalid QSize()
  // matches no content extent, so the first flush with the grid on always sends one.
  runtimeSent_ = false;
  sentExtent_ = QSize();
  page_->allowNavigation = true;
  // A document in quirks mode, like the blank document the design HTML was
  // written for; its base is the file root so that stored paths resolve.
  page_->setHtml(QStringLiteral("<html><head><style>") + DesignDocument::baseStyleSheet() +
                     QStringLiteral("</style></head><body></body></html>"),
                 QUrl(QStringLiteral("file:///")));
  // The timer runs until onLoadFinished stops it; if it fires first, loadTimedOut is emitted.
  loadTimer_->start(LoadTimeoutMs);
}

void DesignView::onLoadFinished(bool ok) {
  // A failed load still marks the view ready, so queued work goes out and is not held forever.
  Q_UNUSED(ok);
  loadTimer_->stop();
  ready_ = true;
  // The freshly loaded page is empty, so the queue is replaced by the document's whole state:
  // clear, body, cursor, sheets, grid, then every element in order.
  doc_->requeueAll();
  // requeueAll's first queued operation has already asked for a flush; the flushScheduled_ flag
  // absorbs this second request.
  scheduleFlush();
  emit ready();
}

void DesignView::scheduleFlush() {
  if (flushScheduled_) return;
  flushScheduled_ = true;
  // A zero-delay timer runs after the current work, so every change made in the same turn of the
  // event loop joins one batch.
  QTimer::singleShot(0, this, [this] {
    flushScheduled_ = false;
    flush();
  });
}

void DesignView::flush() {
  // Before the load finishes, operations stay queued; onLoadFinished replaces them with the full
  // state anyway.
  if (!ready_ || !doc_->hasPendingOperations()) return;
  QJsonArray ops = doc_->takePendingOperations();
  // While the grid shows, it must reach the farthest object.
  if (doc_->gridVisible()) {
    const QSize extent = doc_->contentExtent();
    // The extent is sent only when it changed since the last one sent, and only while the grid
    // shows, since the runtime uses it only to size the grid.
    if (extent != sentExtent_) {
      ops.append(QJsonArray{QStringLiteral("extent"), extent.width(), extent.height()});
      sentExtent_ = extent;
    }
  }
  // The runtime goes with the first batch of each document only (in case it
  // runs before the injected copy); it keeps the first copy that ran.
  QString script;
  if (!runtimeSent_) {
    // The runtime's source goes ahead of the apply call, in case the injected copy has not run
    // yet.
    script = QString::fromUtf8(kRuntime) + QLatin1Char('\n');
    runtimeSent_ = true;
  }
  // Reserving room up front helps, since a batch is mostly long HTML and appendScriptLiteral
  // appends it piece by piece.
  script.reserve(script.size() + 64 * 1024);
  script += QStringLiteral("window.__tv.apply(");
  appendScriptLiteral(ops, &script);
  script += QStringLiteral(");");
  // inFlight_ rises for each batch sent and falls in its callback, which keeps hasPendingWork true
  // until the page has run the batch.
  ++inFlight_;
  page_->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                       [this](const QVariant&) {
                         --inFlight_;
                         emit batchApplied();
                       });
}

// Runs a script in the same world as the runtime, so it can call window.__tv, for example key(e)
// to map a page element back to its key.
void DesignView::runInProgramWorld(const QString& script,
                                   std::function<void(const QVariant&)> done) {
  page_->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                       [done](const QVariant& v) {
                         // done may be an empty std::function, so it is called only when it holds
                         // a target.
                         if (done) done(v);
                       });
}

}  // namespace tavolin
