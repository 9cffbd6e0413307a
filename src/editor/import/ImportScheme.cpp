#include "editor/import/ImportScheme.h"

#include <QBuffer>
#include <QSet>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "model/ImportDrawing.h"
#include "model/ImportFiles.h"
#include "model/dwPageImport.h"

namespace tavolin {

void RegisterImportScheme() {
  if (QWebEngineUrlScheme::schemeByName(kImportScheme).name() == kImportScheme) return;
  QWebEngineUrlScheme scheme(kImportScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setDefaultPort(QWebEngineUrlScheme::PortUnspecified);
  // No flags: its pages may read nothing local but its own addresses, and
  // what any page asks of it the handler judges (a web page's import
  // reads no file at all).
  QWebEngineUrlScheme::registerScheme(scheme);
}

ImportSchemeHandler::ImportSchemeHandler(QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), drawnPixels_(NewImportDrawingBudget()) {
  drawingTick_.setInterval(20);
  connect(&drawingTick_, &QTimer::timeout, this, &ImportSchemeHandler::checkDrawings);
}

ImportSchemeHandler::~ImportSchemeHandler() { stopDrawings(); }

void ImportSchemeHandler::close() {
  stopDrawings();
  area_.reset();
  drawn_.clear();
}

void ImportSchemeHandler::stopDrawings() {
  drawingTick_.stop();
  drawingOrder_.clear();
  // Each job waits for its thread to end the strip it draws.
  drawing_.clear();
}

void ImportSchemeHandler::setArea(std::shared_ptr<ImportFileArea> area) {
  stopDrawings();
  area_ = std::move(area);
  refused_.clear();
  counted_.clear();
  pageRefused_.clear();
  drawnPixels_ = NewImportDrawingBudget();
  drawn_.clear();
  styleBytes_ = 0;
  styleRequests_.clear();
}

void ImportSchemeHandler::expectStyleSheet(const QUrl& url) {
  // Bounded: a request that never reaches the handler leaves its address.
  if (styleRequests_.size() < 100000) styleRequests_.insert(url);
}

QString ImportSchemeHandler::styleUsedUp() {
  return QStringLiteral("the %1 MB of style sheets an import reads were used up").arg(kMaxStyleBytes / (1024 * 1024));
}

void ImportSchemeHandler::refuse(const QString& what) {
  constexpr int kMaxLines = 1000;
  if (refused_.size() < kMaxLines && !refused_.contains(what)) refused_ << what;
}

void ImportSchemeHandler::refuseCounted(const QString& key, const std::function<QString(int)>& line) {
  auto it = counted_.find(key);
  if (it == counted_.end()) {
    if (refused_.size() >= 1000) return;
    refused_ << QString();
    it = counted_.insert(key, {refused_.size() - 1, 0});
  }
  refused_[it->first] = line(++it->second);
}

namespace {
// The host of the page the program writes itself.
const char kOwnPageHost[] = "own-page";
}  // namespace

QUrl ImportSchemeHandler::OwnPageUrl() {
  return QUrl(QStringLiteral("%1://%2/page.html").arg(QLatin1String(kImportScheme), QLatin1String(kOwnPageHost)));
}

void ImportSchemeHandler::setOwnPage(QByteArray html) { ownPage_ = std::move(html); }

void ImportSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  if (job->requestUrl().host().compare(QLatin1String(kOwnPageHost), Qt::CaseInsensitive) == 0) {
    // Only the page itself, only while it is there.
    if (ownPage_.isNull() || job->requestUrl() != OwnPageUrl() || job->requestMethod() != "GET") {
      job->fail(QWebEngineUrlRequestJob::RequestDenied);
      return;
    }
    auto* buffer = new QBuffer(job);
    buffer->setData(ownPage_);
    buffer->open(QIODevice::ReadOnly);
    job->reply("text/html; charset=utf-8", buffer);
    return;
  }
  bool picture = false;
  const QString path = ImportPathOfUrl(job->requestUrl(), &picture);
  const bool isPage = !picture && area_ && !path.isEmpty() && path == area_->Page();
  // A style sheet by how the page asks for it, whatever its name says.
  const bool asStyle = styleRequests_.remove(job->requestUrl()) || path.endsWith(QLatin1String(".css"), Qt::CaseInsensitive);
  QString why;
  QByteArray type;
  QByteArray bytes;
  if (path.isEmpty() || job->requestMethod() != "GET") {
    why = QStringLiteral("not a file the import reads");
  } else if (!area_) {
    why = QStringLiteral("a file of this computer, named by a web page");
  } else if (picture) {
    // A drawing the browser lays out as a picture: a PNG the program drew
    // from what draws it, so that the browser parses no XML.
    type = "image/png";
    if (!ImportDrawingAsPicture(path)) {
      why = QStringLiteral("not a file the import reads");
    } else if (drawn_.contains(path)) {
      // Drawn once per import, however often the page asks.
      return answerDrawing(job, path);
    } else {
      Drawing& drawing = drawing_[path];
      if (!drawing.job) {
        QByteArray svg;
        if (!area_->Read(path, &svg, &why, ImportFileArea::kMaxFileBytes)) {
          drawing_.erase(path);
          drawn_.insert(path, {QByteArray(), why});
          return answerDrawing(job, path);
        }
        drawing.job = DrawingAsPictureJob(svg, drawnPixels_);
        drawingOrder_ << path;
      }
      // Answered once drawn; a request the page drops on the way stops it.
      drawing.requests << job;
      connect(job, &QObject::destroyed, this, &ImportSchemeHandler::checkDrawings, Qt::UniqueConnection);
      checkDrawings();
      return;
    }
  } else if ((type = ImportContentType(path, isPage)).isEmpty()) {
    why = ImportXmlRefusal();
  } else if (!asStyle) {
    area_->Serve(path, &bytes, &why);
  } else if (area_->Serve(path, &bytes, &why, kMaxStyleBytes - styleBytes_, styleUsedUp())) {
    // The browser holds a style sheet several times over as it parses it.
    styleBytes_ += bytes.size();
  }
  answer(job, path, isPage, type, bytes, why);
}

void ImportSchemeHandler::answerDrawing(QWebEngineUrlRequestJob* job, const QString& path) {
  const auto& [bytes, drawnWhy] = drawn_.value(path);
  QString why = drawnWhy;
  if (why.isEmpty() && !area_->Spend(bytes.size())) why = ImportFileArea::UsedUp();
  answer(job, path, false, "image/png", bytes, why);
}

void ImportSchemeHandler::checkDrawings() {
  for (auto it = drawing_.begin(); it != drawing_.end();) {
    Drawing& drawing = it->second;
    drawing.requests.removeAll(QPointer<QWebEngineUrlRequestJob>());
    if (!drawing.requests.isEmpty()) {
      ++it;
      continue;
    }
    // The page stopped loading before it was drawn: left out, and named.
    refuse(it->first + QStringLiteral(" (an SVG picture not drawn: the page stopped loading first)"));
    drawingOrder_.removeAll(it->first);
    it = drawing_.erase(it);
  }
  // One at a time: the first asked is under way.
  if (!drawingOrder_.isEmpty()) {
    const QString path = drawingOrder_.first();
    Drawing& drawing = drawing_.at(path);
    if (!drawing.started) {
      drawing.started = true;
      drawing.job->Start();
    } else if (drawing.job->Done()) {
      QByteArray png = drawing.job->Png();
      const QString why = png.isEmpty() ? QStringLiteral("an SVG picture not drawn: ") + drawing.job->Why() : QString();
      drawn_.insert(path, {png, why});
      const QList<QPointer<QWebEngineUrlRequestJob>> requests = drawing.requests;
      drawingOrder_.removeFirst();
      drawing_.erase(path);
      for (const QPointer<QWebEngineUrlRequestJob>& request : requests)
        if (request && area_) answerDrawing(request, path);
      return checkDrawings();
    }
  }
  if (drawing_.empty())
    drawingTick_.stop();
  else if (!drawingTick_.isActive())
    drawingTick_.start();
}

void ImportSchemeHandler::answer(QWebEngineUrlRequestJob* job, const QString& path, bool isPage, QByteArray type,
                                 QByteArray bytes, QString why) {
  if (!why.isEmpty()) {
    const QString shown = path.isEmpty() ? job->requestUrl().toDisplayString().left(300) : path;
    // A missing page is said to be missing by the import.
    if (isPage && why != QStringLiteral("not found")) pageRefused_ = why;
    refuse(shown + QStringLiteral(" (") + why + QLatin1Char(')'));
    job->fail(why == QStringLiteral("not found") ? QWebEngineUrlRequestJob::UrlNotFound
                                                 : QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  if (type == "text/html") {
    // A page that names no character set is read as a browser reads a file.
    if (const QByteArray charset = ImportHtmlCharset(bytes); !charset.isEmpty()) type += "; charset=" + charset;
    // The pictures written into an HTML page are the import's to read.
    if (isPage) bytes = SetAsideInlinePictures(bytes);
  }
  auto* buffer = new QBuffer(job);
  buffer->setData(bytes);
  buffer->open(QIODevice::ReadOnly);
  job->reply(type, buffer);
}

}  // namespace tavolin
