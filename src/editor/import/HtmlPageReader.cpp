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
// for the outermost text-only elements their HTML and text. Elements and
// markup are capped so that no page can make the answer unbounded.
const char kWalkerScript[] = R"JS(
(function (never) {
  const MAX_ELEMENTS = 50000, MAX_HTML = 16 * 1024 * 1024, MAX_ATTR = 65536, MAX_OPTIONS = 2000;
  const noText = new Set(never);
  const d = document, body = d.body;
  const out = { url: d.URL, title: null, metas: [], els: [] };
  const title = d.getElementsByTagName('title')[0];
  if (title) out.title = title.text;
  for (const m of d.getElementsByTagName('meta')) {
    if (out.metas.length >= 1000) break;
    out.metas.push([m.getAttribute('name') || '', m.getAttribute('http-equiv') || '',
                    m.getAttribute('content') || '']);
  }
  if (!body) return JSON.stringify(out);
  const scroller = d.scrollingElement || d.documentElement;
  const sx = scroller.scrollLeft, sy = scroller.scrollTop;
  const list = [], index = new Map();
  const walker = d.createTreeWalker(body, NodeFilter.SHOW_ELEMENT);
  for (let n = body; n && list.length < MAX_ELEMENTS; n = walker.nextNode()) {
    index.set(n, list.length);
    list.push(n);
  }
  const textOnly = new Array(list.length);
  for (let i = list.length - 1; i >= 0; --i) {
    const e = list[i];
    let ok = !noText.has(e.localName.toLowerCase());
    if (ok) for (const c of e.children) {
      const j = index.get(c);
      if (j === undefined || !textOnly[j]) { ok = false; break; }
    }
    textOnly[i] = ok;
  }
  const word = (v, low, high) => v === '0%' ? low : v === '50%' ? 'center' : v === '100%' ? high : low;
  let budget = MAX_HTML;
  // The text of the outermost text-only elements is taken. One whose box
  // holds none of it (a body of height 0 whose text is placed absolutely)
  // leaves it to its children; a childless one is taken where its text is drawn.
  const taken = new Array(list.length).fill(false);
  const span = (a, b) => Math.round(a + b) - Math.round(a);
  for (let i = 0; i < list.length; ++i) {
    const e = list[i], tag = e.localName.toLowerCase();
    const r = e.getBoundingClientRect();
    const parent = i === 0 ? -1 : index.get(e.parentElement);
    const o = { t: tag, p: parent === undefined ? 0 : parent, x: r.left + sx, y: r.top + sy,
                w: r.width, h: r.height, a: {} };
    for (const at of e.attributes)
      if (at.value.length <= MAX_ATTR) o.a[at.name.toLowerCase()] = at.value;
    const inTaken = i > 0 && taken[o.p];
    taken[i] = inTaken;
    const shows = span(o.x, r.width) > 1 && span(o.y, r.height) > 1;
    if (textOnly[i] && !inTaken && (shows || e.children.length === 0)) {
      const html = e.outerHTML;
      if (html.length <= budget) {
        budget -= html.length;
        o.html = html;
        o.txt = e.innerText;
        taken[i] = true;
        if (!shows) {
          const range = d.createRange();
          range.selectNodeContents(e);
          const t = range.getBoundingClientRect();
          o.tb = [t.left + sx, t.top + sy, t.width, t.height];
        }
      }
    }
    if (tag === 'div' || tag === 'td' || tag === 'table') {
      const cs = getComputedStyle(e);
      if (cs.backgroundImage && cs.backgroundImage !== 'none') {
        o.bg = cs.backgroundImage;
        o.rep = cs.backgroundRepeat;
        o.pos = word(cs.backgroundPositionY, 'top', 'bottom') + ' ' +
                word(cs.backgroundPositionX, 'left', 'right');
      }
    }
    if (tag === 'img' && (e.currentSrc || e.src)) o.a.src = e.currentSrc || e.src;
    if (tag === 'input' || tag === 'textarea' || tag === 'select') {
      o.chk = !!e.checked;
      o.val = String(e.value || '').slice(0, MAX_ATTR);
      if (typeof e.maxLength === 'number') o.ml = e.maxLength;
    }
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
    out.els.push(o);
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
